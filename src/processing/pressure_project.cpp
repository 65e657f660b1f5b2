/*
 * Saves and restores the state of the pressure window as one section of a project. The section has
 * no field tags, so the writer and the reader must handle the fields in the same order, and the
 * reader follows older layouts by comparing the file's version with the gates below. Binary and
 * text projects share one reader through TOldSectionSource. The values read are then fitted to the
 * number of files and checked against each other.
 */
#include "processing/pressure_project.h"

#include "analysis/shared/old_project_text.h"
#include "presentation/edit_rules.h"
#include "processing/batch_project_sections.h"
#include "processing/processing_streams.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/shared_record_streams.h"

namespace {
// From this version the section starts with the result records and also holds the store-data flag
// and the output folder.
constexpr double kRecordsVersion = 3.3;
// From this version the offset mode is stored and calibrations are expressions in X; before it
// they are plain factors.
constexpr double kOffsetModeVersion = 2.78;
constexpr double kDownSamplingVersion = 2.71;
constexpr double kTestParametersVersion = 3.855;  // newer files store the headers whole
constexpr double kFileNameRebaseVersion = 2.67;
// Version numbers are stored as 80-bit reals; the gates compare with a little slack.
bool AtLeast(double V, double Gate) { return V >= Gate - 1e-9; }
}  // namespace

// Turns each coefficient of a semicolon-separated list into an expression in X: "2;3" becomes
// "2*X;3*X". The loop adds the suffix at each semicolon, so the last entry gets its own after the
// loop.
std::string OldCalibCoefficientsAsFunctions(const std::string& Text) {
  std::string out;
  for (const char c : Text) {
    if (c == ';')
      out += "*X;";
    else
      out += c;
  }
  out += "*X";
  return RemoveBlanks(out);
}

// Writes the newest layout only. A field added, removed or moved here needs the same change in
// ReadPressureSection, behind a version gate so that existing projects still open.
void WritePressureSection(TMyFileStream& s, const TPressureProject& P) {
  const TPressureModel& M = P.Model;
  const TBatchFileArrays& F = M.Files;
  WriteTPressureToElevationResultsInputArray(s, P.ResultsVisible, P.Records);
  const std::int32_t n = F.NoDataFiles();
  s.WriteInteger(n);
  // With a single file the text of the edit is stored as its name; the reader does the reverse and
  // sets the edit from the first name.
  for (std::int32_t i = 0; i < n; ++i)
    s.WriteString(n < 2 ? M.EditDataFiles : F.FileNames[static_cast<std::size_t>(i)]);
  s.WriteString(M.EditDataFiles);
  s.WriteBoolean(M.CheckBoxStoreData);
  s.WriteString(M.EditOutputFolder);
  s.WriteString(M.EditNoHeadlines);
  s.WriteString(M.EditGauge1CoulumnNo);
  s.WriteString(M.EditSampleFreq);
  s.WriteInteger(M.OffsetAdjustment);
  s.WriteString(M.EditOffset);
  s.WriteString(M.EditGauge1CalibCoef);
  s.WriteString(M.EditElevationPressureTransducer);
  s.WriteBoolean(M.CheckBoxAutomaticWaterDepth);
  s.WriteString(M.EditWaterDepth);
  WriteFilesTestParameters(s, F.FilesTestParameters);
  s.WriteArrayOfInteger(F.HeadLineNo);
  s.WriteArrayOfArrayOfInteger(F.Gauge1ChannelNo);
  s.WriteArrayOfExtended(F.SampleFreq);
  s.WriteArrayOfArrayOfExtended(F.Offset);
  s.WriteArrayOfArrayOfString(F.Gauge1CalibFunction);
  s.WriteArrayOfArrayOfExtended(M.WaterDepth);
  s.WriteArrayOfArrayOfExtended(M.ElevationPressure);
  s.WriteExtended(M.Options.PresConvDensity);
  s.WriteExtended(M.Options.PresConvCutOffHValue);
  s.WriteBoolean(M.Options.DoPresConvCutOff);
  s.WriteBoolean(M.Options.EnableDownSampling);
  s.WriteExtended(M.Options.DownSamplingFrequency);
  s.WriteBoolean(P.ResultsVisible);
  // Without visible results the section ends here, and the reader uses the flag just written to
  // know that nothing follows.
  if (!P.ResultsVisible) return;
  s.WriteInteger(static_cast<std::int32_t>(P.ResultItems.size()));
  for (const std::string& t : P.ResultItems) s.WriteString(t);
  s.WriteInteger(P.SelectedItem);
  s.WriteBoolean(P.TransferFunctionActive);
  s.WriteBoolean(P.SurfaceSpectrumActive);
  s.WriteBoolean(P.TargetActive);
  s.WriteBoolean(P.EtaActive);
  s.WriteInteger(static_cast<std::int32_t>(P.TargetPoints.size()));
  for (const auto& [x, y] : P.TargetPoints) {
    s.WriteSingle(x);
    s.WriteSingle(y);
  }
  s.WriteArrayOfArrayOfSingle(P.EtaArray);
}

// The binary stream is null for text projects. Records and whole file headers are read directly
// from it, so a text project new enough to contain them is refused. The code after each Fail
// relies on the call not returning.
void ReadPressureSection(TOldSectionSource& src, TMyFileStream* binary, double V,
                         TPressureProject& P,
                         const std::function<std::string(const std::string&)>& Rebase) {
  TPressureModel& M = P.Model;
  TBatchFileArrays& F = M.Files;
  if (AtLeast(V, kRecordsVersion)) {
    if (!binary) src.Fail("text-form project of version 3.3 or later");
    ReadTPressureToElevationResultsInputArray(*binary, P.Records, V);
  }
  const std::int32_t n = ReadBatchFileNames(src, F, AtLeast(V, kFileNameRebaseVersion), Rebase);
  const std::string dataFiles = src.Str();
  // With one file the edit takes the name from the list, which has been through the rebasing,
  // instead of the stored text.
  M.EditDataFiles = n == 1 ? F.FileNames[0] : dataFiles;
  if (AtLeast(V, kRecordsVersion)) {
    M.CheckBoxStoreData = src.Bool();
    M.EditOutputFolder = src.Str();
  }
  M.EditNoHeadlines = src.Str();
  M.EditGauge1CoulumnNo = src.Str();
  M.EditSampleFreq = src.Str();
  if (AtLeast(V, kOffsetModeVersion)) {
    const std::int32_t mode = src.Int();
    if (mode < 0 || mode > 1) src.Fail("offset mode out of range");
    M.OffsetAdjustment = mode;
  } else {
    // Projects from before the mode was stored are given mode 1.
    M.OffsetAdjustment = 1;
  }
  M.EditOffset = src.Str();
  M.EditGauge1CalibCoef = src.Str();
  // The kSeeDetails marker stands for differing rows and is not a coefficient, so it must stay
  // unconverted.
  if (!AtLeast(V, kOffsetModeVersion) && M.EditGauge1CalibCoef != kSeeDetails)
    M.EditGauge1CalibCoef = OldCalibCoefficientsAsFunctions(M.EditGauge1CalibCoef);
  M.EditElevationPressureTransducer = src.Str();
  M.CheckBoxAutomaticWaterDepth = src.Bool();
  M.EditWaterDepth = src.Str();
  // The gate itself still counts as old: 3.855 takes the old branch and only later versions take
  // the new one.
  const bool oldHeaders = V <= kTestParametersVersion + 1e-9;
  TOldFileHeaderLists old;
  if (!oldHeaders) {
    if (!binary) src.Fail("text-form project with file headers");
    ReadFilesTestParameters(*binary, F.FilesTestParameters, V);
  } else {
    // The old layout scatters the header data among the other fields: formats here, first-time
    // flags and channel tables after the head lines, channel counts after the water depths. They
    // are gathered in old until FinishBatchFileHeaders can use them together.
    old.Formats = src.Strs();
    old.Extended = src.Strs();
  }
  F.HeadLineNo = src.Ints();
  if (oldHeaders) {
    old.FirstTime = src.Bools();
    src.CheckCount(n);
    for (std::int32_t i = 0; i < n; ++i) old.Tables.push_back(src.Channels(V));
  }
  F.Gauge1ChannelNo = src.IntMatrix();
  F.SampleFreq = src.Reals();
  F.Offset = src.RealMatrix();
  if (AtLeast(V, kOffsetModeVersion)) {
    F.Gauge1CalibFunction = src.StrMatrix();
  } else {
    const TDynamicMatrix factors = src.RealMatrix();
    F.Gauge1CalibFunction.clear();
    for (const TDynamicVector& row : factors) {
      TDynamicVectorString fns;
      // A stored factor of 2.5 becomes the function "2.5*X", giving old files the same form as new
      // ones.
      for (const double f : row) fns.push_back(FloatToStrGeneral(f) + "*X");
      F.Gauge1CalibFunction.push_back(std::move(fns));
    }
  }
  M.WaterDepth = src.RealMatrix();
  if (oldHeaders) old.ChanCount = src.Ints();
  M.ElevationPressure = src.RealMatrix();
  M.Options.PresConvDensity = src.Real();
  M.Options.PresConvCutOffHValue = src.Real();
  M.Options.DoPresConvCutOff = src.Bool();
  // For older projects both down-sampling options keep the values that P had on entry.
  if (AtLeast(V, kDownSamplingVersion)) {
    M.Options.EnableDownSampling = src.Bool();
    M.Options.DownSamplingFrequency = src.Real();
  }
  P.ResultsVisible = src.Bool();
  if (P.ResultsVisible) {
    const std::int32_t m = src.Int();
    if (m < 0) src.Fail("negative number of result items");
    src.CheckCount(m);
    P.ResultItems.clear();
    for (std::int32_t i = 0; i < m; ++i) P.ResultItems.push_back(src.Str());
    P.SelectedItem = src.Int();
    P.TransferFunctionActive = src.Bool();
    P.SurfaceSpectrumActive = src.Bool();
    P.TargetActive = src.Bool();
    P.EtaActive = src.Bool();
    P.TargetPoints = src.Points();
    P.EtaArray = src.SingleMatrix();
    // A selection outside the list falls back to the first item, or to -1 when there is none: with
    // 3 items, 5 becomes 0.
    if (P.SelectedItem < -1 || P.SelectedItem >= m) P.SelectedItem = m > 0 ? 0 : -1;
    if (P.EtaArray.size() > static_cast<std::size_t>(m))
      src.Fail("more elevation rows than result items");
    // Fewer rows than items are allowed; the missing ones are added empty so that each item has a
    // row.
    P.EtaArray.resize(static_cast<std::size_t>(m));
  }

  const auto un = static_cast<std::size_t>(n);
  // Checked before the old header lists are used, as there must be an entry for each file.
  if (oldHeaders && old.Extended.size() < un)
    src.Fail("extended format infos without one entry per file");
  FinishBatchFileHeaders(F, oldHeaders, old, M.WaterDepth, V);
  FitBatchFileLists(src, F);
  FitPerFileList(src, M.WaterDepth, un, "water depths");
  FitPerFileList(src, M.ElevationPressure, un, "elevations");
  // The result rows must be the channels of the files.
  if (P.ResultsVisible &&
      P.ResultItems.size() != static_cast<std::size_t>(TotalResultItems(F.Gauge1ChannelNo)))
    src.Fail("result items that do not match the channels");
}

// Format 0 is read as a binary stream, other values as text. On return r.Format holds the format
// stored in the project itself, not the argument.
void ReadPressureProject(
    const std::string& Bytes, std::int32_t Format, TPressureProject& P, TPressureOpen& r,
    const std::function<std::string(const std::string&, const std::string&)>& Rebase) {
  r.Format = Format;
  // The lambda looks up r.StoredProjectName when it is called, so that name must be set before the
  // section is read. Without a Rebase function, names stay as stored.
  const auto rebase = [&](const std::string& name) {
    return Rebase ? Rebase(r.StoredProjectName, name) : name;
  };
  if (Format == 0) {
    TMyFileStream s(Bytes);
    const TProjectHeader h = ReadProjectHeader(s);
    r.Version = h.Version;
    r.Format = h.Format;
    r.StoredProjectName = h.ProjectFileName;
    TBinaryOldSectionSource src(s, r.Version);
    ReadPressureSection(src, &s, r.Version, P, rebase);
  } else {
    TOldProjectSource old(Bytes, Format);
    r.Version = old.Version();
    TOldSectionSource& src = old.Source();
    r.Format = src.Int();
    if (AtLeast(r.Version, kFileNameRebaseVersion)) r.StoredProjectName = src.Str();
    ReadPressureSection(src, nullptr, r.Version, P, rebase);
  }
}

// Builds the whole project in memory, header first, in the order the binary branch of
// ReadPressureProject expects.
std::string PressureProjectBytes(const TPressureProject& P, std::int32_t Format,
                                 const std::string& ProjectFileName) {
  TMyFileStream s;
  WriteProjectHeader(s, kPressureProjectType, Format, ProjectFileName);
  WritePressureSection(s, P);
  return s.Bytes();
}
