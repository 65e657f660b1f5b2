/*
 * Stores a Filtering project as a plain sequence of items and reads it back. An item is known by
 * its position alone, so ReadFilteringSection must follow the order of WriteFilteringSection and
 * test the file's version wherever older files lack an item or hold another one.
 * ReadFilteringProject reads the header, turns away versions that are too old, and picks the
 * binary or the text source for the section. FilteringProjectBytes puts the header in front of the
 * section.
 */
#include "processing/filtering_project.h"

#include "analysis/shared/old_project_text.h"
#include "processing/batch_project_sections.h"
#include "processing/processing_streams.h"
#include "types/errors.h"
#include "types/shared_record_streams.h"

namespace {
constexpr double kRecordsVersion = 3.299;
constexpr double kEigenVersion = 2.75;
constexpr double kCalibVersion = 2.951;
constexpr double kTestParametersVersion = 3.855;  // newer files store the headers whole
constexpr double kFileNameRebaseVersion = 2.67;
}  // namespace

void WriteFilteringSection(TMyFileStream& s, const TFilteringProject& P) {
  const TFilteringModel& M = P.Model;
  const TBatchFileArrays& F = M.Files;
  WriteTFilteringResultsInputArray(s, P.ResultsVisible, P.Records);
  const std::int32_t n = F.NoDataFiles();
  s.WriteInteger(n);
  // For a single file the edit's text is stored as its name, so EditDataFiles has to hold the full
  // file name then. With several files the edit holds some other text and the names come from the
  // list.
  for (std::int32_t i = 0; i < n; ++i)
    s.WriteString(n <= 1 ? M.EditDataFiles : F.FileNames[static_cast<std::size_t>(i)]);
  s.WriteString(M.EditDataFiles);
  s.WriteBoolean(M.CheckBoxStoreData);
  s.WriteString(M.EditOutputFolder);
  s.WriteString(M.EditNoHeadlines);
  s.WriteString(M.EditGauge1CoulumnNo);
  s.WriteString(M.EditSampleFreq);
  s.WriteInteger(M.FilterType);
  s.WriteInteger(M.ApplyMethod);
  s.WriteString(M.EditTaperWidth);
  s.WriteString(M.EditFilterLength);
  s.WriteBoolean(M.CheckBoxLowBound);
  s.WriteString(M.EditCutOffLowBound);
  s.WriteBoolean(M.CheckBoxTopBound);
  s.WriteString(M.EditCutOffTopBound);
  s.WriteString(M.EditEigenFreq);
  s.WriteString(M.EditDampingRatio);
  s.WriteString(M.EditGauge1CalibCoef);
  s.WriteString(M.EditOffset);
  s.WriteBoolean(M.CheckBoxIncludeCalib);
  s.WriteBoolean(M.CheckBoxCustomOffset);
  WriteFilesTestParameters(s, F.FilesTestParameters);
  s.WriteArrayOfInteger(F.HeadLineNo);
  s.WriteArrayOfExtended(F.SampleFreq);
  s.WriteArrayOfExtended(M.FilterCoefs);
  s.WriteArrayOfExtended(M.Gain);
  s.WriteArrayOfExtended(M.Phase);
  s.WriteExtended(M.LowerBound);
  s.WriteExtended(M.UpperBound);
  s.WriteInteger(M.FilterLength);
  s.WriteBoolean(M.CosineTaperFilter);
  s.WriteExtended(M.TaperWidth);
  s.WriteInteger(M.FilterLoaded);
  s.WriteArrayOfArrayOfExtended(M.FreqRespFileData);
  s.WriteArrayOfArrayOfInteger(F.Gauge1ChannelNo);
  s.WriteArrayOfArrayOfExtended(F.Offset);
  s.WriteArrayOfArrayOfString(F.Gauge1CalibFunction);
  s.WriteBoolean(P.ResultsVisible);
  s.WriteInteger(static_cast<std::int32_t>(P.PlotItems.size()));
  for (const std::string& t : P.PlotItems) s.WriteString(t);
  s.WriteInteger(P.PlotIndex);
  s.WriteArrayOfArrayOfArrayOfExtended(P.Data);
  s.WriteArrayOfArrayOfArrayOfExtended(P.FiltData);
}

// The range test comes first so that the additions cannot overflow on a huge stored value. The
// result may still exceed 5: a stored 5 of version 2.74 becomes 7, so callers check the range
// again.
std::int32_t RenumberedFilterType(std::int32_t t, double V) {
  // A stored value outside the known types is handed back as it is, for the caller to refuse.
  if (t < 0 || t > 5) return t;
  // The first step leaves index 2 free and the second leaves index 1 free. For version 2.74, 1
  // becomes 2 and 2 becomes 3 and then 4. Swapping the steps would turn 1 into 3.
  if (V < 2.75 && t > 1) t += 1;
  if (V < 3.854 && t > 0) t += 1;
  return t;
}

void ReadFilteringSection(TOldSectionSource& src, TMyFileStream* binary, double V,
                          const std::string& StoredProjectName, TFilteringProject& P,
                          const std::function<std::string(const std::string&)>& Rebase) {
  TFilteringModel& M = P.Model;
  TBatchFileArrays& F = M.Files;
  (void)StoredProjectName;
  // The input records come first in the section and are read from the binary stream directly, so a
  // text file of such a version is refused.
  if (V >= kRecordsVersion) {
    if (!binary) src.Fail("text-form project of version 3.299 or later");
    ReadTFilteringResultsInputArray(*binary, P.Records, V);
  }
  const std::int32_t n = ReadBatchFileNames(src, F, V >= kFileNameRebaseVersion, Rebase);
  M.EditDataFiles = src.Str();
  M.CheckBoxStoreData = src.Bool();
  M.EditOutputFolder = src.Str();
  M.EditNoHeadlines = src.Str();
  M.EditGauge1CoulumnNo = src.Str();
  M.EditSampleFreq = src.Str();
  const std::int32_t type = RenumberedFilterType(src.Int(), V);
  if (type < 0 || type > 5) src.Fail("filter type out of range");
  M.FilterType = type;
  const std::int32_t method = src.Int();
  if (method < 0 || method > 1) src.Fail("apply method out of range");
  M.ApplyMethod = method;
  M.EditTaperWidth = src.Str();
  M.EditFilterLength = src.Str();
  M.CheckBoxLowBound = src.Bool();
  M.EditCutOffLowBound = src.Str();
  M.CheckBoxTopBound = src.Bool();
  M.EditCutOffTopBound = src.Str();
  // For an older file these edits keep what P held before the call; the same goes for the
  // calibration and offset fields below.
  if (V >= kEigenVersion) {
    M.EditEigenFreq = src.Str();
    M.EditDampingRatio = src.Str();
  }
  if (V >= kCalibVersion) {
    M.EditGauge1CalibCoef = src.Str();
    M.EditOffset = src.Str();
    M.CheckBoxIncludeCalib = src.Bool();
    M.CheckBoxCustomOffset = src.Bool();
  }
  // Version 3.855 itself still has the old lists, hence <= here where the other limits use >=.
  const bool oldHeaders = V <= kTestParametersVersion;
  // Older files scatter the header data between the other items. The parts are collected here and
  // in depths, and become headers only at the end, when the formats have been read as well.
  TOldFileHeaderLists old;
  TDynamicMatrix depths;
  if (oldHeaders) {
    old.ChanCount = src.Ints();
  } else {
    if (!binary) src.Fail("text-form project with file headers");
    ReadFilesTestParameters(*binary, F.FilesTestParameters, V);
  }
  F.HeadLineNo = src.Ints();
  F.SampleFreq = src.Reals();
  if (oldHeaders) {
    src.CheckCount(n);
    for (std::int32_t i = 0; i < n; ++i) old.Tables.push_back(src.Channels(V));
    depths = src.RealMatrix();
    old.FirstTime = src.Bools();
  }
  M.FilterCoefs = src.Reals();
  M.Gain = src.Reals();
  M.Phase = src.Reals();
  M.LowerBound = src.Real();
  M.UpperBound = src.Real();
  M.FilterLength = src.Int();
  M.CosineTaperFilter = src.Bool();
  M.TaperWidth = src.Real();
  M.FilterLoaded = src.Int();
  M.FreqRespFileData = src.RealMatrix();
  F.Gauge1ChannelNo = src.IntMatrix();
  if (oldHeaders) {
    old.Formats = src.Strs();
    old.Extended = src.Strs();
  }
  if (V >= kCalibVersion) {
    F.Offset = src.RealMatrix();
    F.Gauge1CalibFunction = src.StrMatrix();
  }
  P.ResultsVisible = src.Bool();
  const std::int32_t m = src.Int();
  if (m < 0) src.Fail("negative number of plot items");
  src.CheckCount(m);
  // The loop appends, and P may arrive with items from an earlier project.
  P.PlotItems.clear();
  for (std::int32_t i = 0; i < m; ++i) P.PlotItems.push_back(src.Str());
  P.PlotIndex = src.Int();
  P.Data = src.Real3D();
  P.FiltData = src.Real3D();

  FinishBatchFileHeaders(F, oldHeaders, old, depths, V);
  FitBatchFileLists(src, F);
  // An index outside the list falls back to the first item, or to -1 for an empty list: with 2
  // items, 5 becomes 0. A stored -1 is kept.
  if (P.PlotIndex < -1 || P.PlotIndex >= m) P.PlotIndex = m > 0 ? 0 : -1;
}

TFilteringOpen ReadFilteringProject(
    const std::string& Bytes, std::int32_t Format, TFilteringProject& P,
    const std::function<std::string(const std::string&, const std::string&)>& Rebase) {
  TFilteringOpen r;
  r.Format = Format;
  // The lambda holds r by reference, so StoredProjectName must be filled in before the section is
  // read; a name rebased earlier would be passed with an empty project name.
  const auto rebase = [&](const std::string& name) {
    return Rebase ? Rebase(r.StoredProjectName, name) : name;
  };
  if (Format == 0) {
    TMyFileStream s(Bytes);
    const TProjectHeader h = ReadProjectHeader(s);
    r.Version = h.Version;
    // This return comes before the section is read, so P stays untouched while Version already
    // tells the caller what was found.
    if (r.Version < kOldestFilteringProject) {
      r.TooOld = true;
      return r;
    }
    r.Format = h.Format;
    r.StoredProjectName = h.ProjectFileName;
    TBinaryOldSectionSource src(s, r.Version);
    // The section needs both: src for the plain items, and s itself for the input records and
    // whole file headers.
    ReadFilteringSection(src, &s, r.Version, r.StoredProjectName, P, rebase);
  } else {
    TOldProjectSource old(Bytes, Format);
    r.Version = old.Version();
    if (r.Version < kOldestFilteringProject) {
      r.TooOld = true;
      return r;
    }
    TOldSectionSource& src = old.Source();
    // In the text form the format and project name are read as ordinary items, and they must be
    // consumed before the section starts.
    r.Format = src.Int();
    if (r.Version >= kFileNameRebaseVersion) r.StoredProjectName = src.Str();
    ReadFilteringSection(src, nullptr, r.Version, r.StoredProjectName, P, rebase);
  }
  return r;
}

// Format only goes into the header; the items are written to the binary stream whatever its value.
std::string FilteringProjectBytes(const TFilteringProject& P, std::int32_t Format,
                                  const std::string& ProjectFileName) {
  TMyFileStream s;
  WriteProjectHeader(s, kFilteringProjectType, Format, ProjectFileName);
  WriteFilteringSection(s, P);
  return s.Bytes();
}
