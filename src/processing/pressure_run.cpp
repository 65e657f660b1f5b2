/*
 * Turns the texts of the window's edits into per-file arrays, checks them and copies them into one
 * input record per file. PressureAddFilesOK merges a new file list and rebuilds the texts, the
 * exit handlers carry a text's values into the arrays, and CheckPressureInputs brings the lists to
 * one entry per selected channel. PressureFillInputRecord relies on that shape, so it comes after
 * an accepted check. An edit showing kSeeDetails stands for values held only in the arrays, and
 * its text is not written over them. The last functions number the result items across files and
 * pick the decimation and the spectrum's block length.
 */
#include "processing/pressure_run.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

#include "datafiles/file_utilities.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/zip_members.h"
#include "numeric/calibration_expression.h"
#include "presentation/edit_rules.h"
#include "presentation/list_rules.h"
#include "presentation/per_file_values.h"
#include "processing/pressure_worker.h"
#include "types/number_text.h"
#include "types/project_stream.h"

namespace fs = std::filesystem;

namespace {
constexpr double kPressureResultVersion = 3.2;
}  // namespace

namespace {

// Focus names the edit that is to get the focus. The check before a run uses the default kind,
// while a refused number list is raised as a warning.
TPressureCheck Refuse(std::string Message, std::string Focus,
                      TPromptKind Kind = TPromptKind::Information) {
  // The braces follow the member order of the result, which puts the kind before the focus, unlike
  // the parameters.
  return {std::move(Message), Kind, std::move(Focus)};
}

// The folder as the file system names it ("a/b/", "a/./b" and "a/b" alike).
fs::path CanonicalFolder(const fs::path& Folder) {
  // The error code overloads keep a file system error from throwing. weakly_canonical resolves the
  // part of the path that exists and normalises the rest, so a folder that is not there yet can
  // still be compared.
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(Folder, ec), ec);
  // "a/b/" ends in an empty file name; its parent is "a/b". A root has itself as parent and stays
  // as it is.
  if (!p.has_filename() && p.has_parent_path()) p = p.parent_path();
  return p;
}

// A member of a zip archive counts as lying in the folder of the archive, because that is the
// folder on disk.
fs::path CanonicalFolderOf(const std::string& FileName) {
  std::string archive, member;
  SplitZipMemberName(FileName, archive, member);
  const fs::path file = archive.empty() ? fs::path(FileName) : fs::path(archive);
  std::error_code ec;
  return CanonicalFolder(fs::absolute(file, ec).parent_path());
}

bool IsAscii(const TDataFileTestParameters& P) { return P.FormatDataFile == "ASCII"; }

// A one-value edit: text other than "See Details" without ";".
bool SingleValue(const std::string& Text) {
  return !Text.empty() && Text != kSeeDetails && Text.find(';') == std::string::npos;
}

// The one list of setting names and their fields, used for reading and for writing so that the two
// cannot drift apart. A new option needs a line here. F must accept both bool and double fields.
template <typename F>
void VisitPressureOptions(TPressureOptions& o, F f) {
  f("PresConvDensity", o.PresConvDensity);
  f("DoPresConvCutOff", o.DoPresConvCutOff);
  f("PresConvCutOffHValue", o.PresConvCutOffHValue);
  f("EnableDownSampling", o.EnableDownSampling);
  f("DownSamplingFrequency", o.DownSamplingFrequency);
}

std::string ToText(bool v) { return v ? "1" : "0"; }
std::string ToText(double v) { return FloatToStrGeneral(v); }
// Just "0" and "1" are booleans; any other text returns false and leaves v as it was, which makes
// the caller fall back to the default.
bool FromText(const std::string& t, bool& v) {
  if (t != "0" && t != "1") return false;
  v = t == "1";
  return true;
}
bool FromText(const std::string& t, double& v) {
  const auto r = TryStrToFloat(t);
  // An infinite or NaN value counts as unreadable, like text that is no number.
  if (!r || !std::isfinite(*r)) return false;
  v = *r;
  return true;
}

std::string CheckAbove(const std::string& Text, double Bound) {
  return CheckFloatEditText(Text, false, true, false, false, false, Bound, 0.0).Message;
}

}  // namespace

// The default written back is the value Options holds on entry, so pass a freshly constructed
// TPressureOptions to get the declared defaults.
int ReadPressureOptions(TOptionsStore& Store, TPressureOptions& Options) {
  int written = 0;
  VisitPressureOptions(Options, [&](const char* name, auto& field) {
    const std::optional<std::string> text = Store.Read(name);
    // The copy has the field's own type, and that selects the bool or the double overload of
    // FromText.
    auto value = field;
    if (text && FromText(*text, value)) {
      field = value;
    } else {
      Store.Write(name, ToText(field));
      ++written;
    }
  });
  return written;
}

void WritePressureOptions(TOptionsStore& Store, const TPressureOptions& Options) {
  // The visitor hands out non-const references, so it works on a copy.
  TPressureOptions o = Options;
  VisitPressureOptions(o, [&](const char* name, auto& field) {
    // A frequency changed while down-sampling is off does not replace the stored one.
    if (std::string(name) == "DownSamplingFrequency" && !o.EnableDownSampling) return;
    Store.Write(name, ToText(field));
  });
}

std::string CheckDensityText(const std::string& Text) { return CheckAbove(Text, 0.0); }
std::string CheckCutOffText(const std::string& Text) { return CheckAbove(Text, 1.0); }
std::string CheckDownSamplingText(const std::string& Text) { return CheckAbove(Text, 0.0); }

// ---- edits ----------------------------------------------------------------------------------

TPressureCheck PressureEditNoHeadlinesExit(TPressureModel& M) {
  return BatchHeadLinesExit(M.Files, M.EditNoHeadlines);
}

TPressureCheck PressureEditSampleFreqExit(TPressureModel& M) {
  return BatchSampleFreqExit(M.Files, M.EditSampleFreq);
}

TPressureCheck PressureEditGauge1CalibCoefExit(TPressureModel& M) {
  if (M.EditGauge1CalibCoef == kSeeDetails) return {};
  // Gives the batch handler one channel row per file, empty for a file without a selection yet.
  M.Files.Gauge1ChannelNo.resize(M.Files.FileNames.size());
  return BatchGauge1CalibCoefExit(M.Files, M.EditGauge1CalibCoef);
}

namespace {
// Shared by the offset, elevation and water depth edits. Text goes in as typed and comes back as
// the list rules have rewritten it; Values receives the numbers, one row per file.
TPressureCheck FloatListExit(std::string& Text, std::int32_t Files, TDynamicMatrix& Values,
                             const char* Focus) {
  // Returning before the resize leaves the per-file values untouched.
  if (Text == kSeeDetails) return {};
  Values.resize(static_cast<std::size_t>(Files));
  const TListEditResult r = ApplyFloatListText(Text, Files, Values);
  // Set before the acceptance test, so a refused entry also shows the rewritten text. Only the
  // first message is reported.
  Text = r.Text;
  if (!r.Accepted()) return Refuse(r.Messages.front(), Focus, TPromptKind::Warning);
  return {};
}
}  // namespace

TPressureCheck PressureEditOffsetExit(TPressureModel& M) {
  return FloatListExit(M.EditOffset, M.Files.NoDataFiles(), M.Files.Offset, "EditOffset");
}
TPressureCheck PressureEditElevationExit(TPressureModel& M) {
  return FloatListExit(M.EditElevationPressureTransducer, M.Files.NoDataFiles(),
                       M.ElevationPressure, "EditElevationPressureTransducer");
}
TPressureCheck PressureEditWaterDepthExit(TPressureModel& M) {
  return FloatListExit(M.EditWaterDepth, M.Files.NoDataFiles(), M.WaterDepth, "EditWaterDepth");
}

// Lends the arrays to the Filtering window's rule by moving them into a temporary model and back,
// which saves copying them. The channel text is input only; the offset and calibration texts may
// change and are taken back.
void PressureUpdateOffsetAndCalibFromChannels(TPressureModel& M) {
  TFilteringModel tmp;
  tmp.Files = std::move(M.Files);
  tmp.EditGauge1CoulumnNo = M.EditGauge1CoulumnNo;
  tmp.EditOffset = M.EditOffset;
  tmp.EditGauge1CalibCoef = M.EditGauge1CalibCoef;
  UpdateOffsetAndCalibFromChannels(tmp);
  M.Files = std::move(tmp.Files);
  M.EditOffset = tmp.EditOffset;
  M.EditGauge1CalibCoef = tmp.EditGauge1CalibCoef;
}

TPressureCheck PressureEditGauge1CoulumnNoExit(TPressureModel& M, TUserPrompt& Prompt) {
  // The channel rules are the Filtering window's: run them on the shared arrays.
  TFilteringModel tmp;
  // M.Files is in a moved-from state until it is moved back, so nothing reached through Prompt may
  // use it meanwhile.
  tmp.Files = std::move(M.Files);
  tmp.EditGauge1CoulumnNo = M.EditGauge1CoulumnNo;
  tmp.EditOffset = M.EditOffset;
  tmp.EditGauge1CalibCoef = M.EditGauge1CalibCoef;
  const TFilteringCheck c = EditGauge1CoulumnNoExit(tmp, Prompt);
  M.Files = std::move(tmp.Files);
  // Unlike in PressureUpdateOffsetAndCalibFromChannels, the channel text is taken back too, since
  // this handler may rewrite it.
  M.EditGauge1CoulumnNo = tmp.EditGauge1CoulumnNo;
  M.EditOffset = tmp.EditOffset;
  M.EditGauge1CalibCoef = tmp.EditGauge1CalibCoef;
  return c;
}

// Works in three stages: the arrays are merged, the edit texts are rebuilt from them, and the exit
// handlers run on the new texts so that both agree. A refusal does not stop the sequence; the
// messages are collected in order.
std::vector<TPressureCheck> PressureAddFilesOK(TPressureModel& M, const TDataFileList& List,
                                               TUserPrompt& Prompt) {
  TBatchFileArrays& F = M.Files;
  std::vector<TPressureCheck> messages;
  // Water depths and elevations are handed over as well, so that their rows move with their files
  // when the list changes order.
  const std::int32_t kept = MergeAddedFiles(F, List, {&M.WaterDepth, &M.ElevationPressure});
  M.EditDataFiles = DataFilesEditText(F.FileNames);
  // With an emptied list only the data file text is refreshed; the other edits keep what they
  // show.
  if (F.FileNames.empty()) return messages;
  M.WaterDepth.resize(F.FileNames.size());
  M.ElevationPressure.resize(F.FileNames.size());
  // New files: one water depth from the header, no elevations.
  for (std::size_t m = 0; m < F.FileNames.size(); ++m) {
    // A file is new when its old position is negative or when the position list does not reach it.
    const bool fresh = m >= List.OldPosition.size() || List.OldPosition[m] < 0;
    if (!fresh) continue;
    // A list of one value is enough here; CheckPressureInputs later repeats it for each selected
    // channel.
    M.WaterDepth[m] = {F.FilesTestParameters[m].TestSpecPar.WaterDepth};
    M.ElevationPressure[m].clear();
  }
  M.EditNoHeadlines = HeadLinesEditText(F.HeadLineNo);
  M.EditSampleFreq = SampleFreqEditText(F.SampleFreq, List.OldPosition, kept);
  // The lists are turned into text before the channel handler runs, because that step may change
  // offsets and calibrations. The texts saved here are put back into the edits afterwards.
  std::vector<std::string> channels, calibs, offsets, elevations, depths;
  for (std::size_t f = 0; f < F.FileNames.size(); ++f) {
    channels.push_back(JoinIntegers(F.Gauge1ChannelNo[f]));
    calibs.push_back(JoinStrings(F.Gauge1CalibFunction[f]));
    offsets.push_back(JoinFloats(F.Offset[f]));
    elevations.push_back(JoinFloats(M.ElevationPressure[f]));
    depths.push_back(JoinFloats(M.WaterDepth[f]));
  }
  // "All", in any letter case, stays as it is, since it covers the channels of the new files as
  // well.
  if (UpperCaseAscii(M.EditGauge1CoulumnNo) != "ALL")
    M.EditGauge1CoulumnNo = KeptListsEditText(channels, List.OldPosition, kept, "All");
  M.EditElevationPressureTransducer = KeptListsEditText(elevations, List.OldPosition, kept, "0");
  {
    const std::string d = KeptListsEditText(depths, List.OldPosition, kept, "");
    // A depth of 0 cannot be used for a conversion, so the edit keeps its former text instead of
    // showing it.
    if (d != "0") M.EditWaterDepth = d;
  }
  TPressureCheck c = PressureEditGauge1CoulumnNoExit(M, Prompt);
  // A refused channel text is cleared and the handler run again, so that the arrays match the
  // empty edit. The second result is dropped because the message is already recorded.
  if (c.Error()) {
    messages.push_back(c);
    M.EditGauge1CoulumnNo.clear();
    PressureEditGauge1CoulumnNoExit(M, Prompt);
  }
  // Has to precede the next lines: the rule may rewrite the calibration and offset edits, which
  // then receive the texts saved from the arrays.
  PressureUpdateOffsetAndCalibFromChannels(M);
  M.EditGauge1CalibCoef = KeptListsEditText(calibs, List.OldPosition, kept, "1.0*X");
  if (auto e = PressureEditGauge1CalibCoefExit(M); e.Error()) messages.push_back(e);
  M.EditOffset = KeptListsEditText(offsets, List.OldPosition, kept, "0");
  if (auto e = PressureEditOffsetExit(M); e.Error()) messages.push_back(e);
  // The marked edits' exit handlers, in their order (enabled ones only).
  if (auto e = PressureEditNoHeadlinesExit(M); e.Error()) messages.push_back(e);
  if (auto e = PressureEditSampleFreqExit(M); e.Error()) messages.push_back(e);
  if (auto e = PressureEditGauge1CoulumnNoExit(M, Prompt); e.Error()) messages.push_back(e);
  if (auto e = PressureEditGauge1CalibCoefExit(M); e.Error()) messages.push_back(e);
  if (auto e = PressureEditElevationExit(M); e.Error()) messages.push_back(e);
  // An automatic depth leaves the water depth edit out of use, so its text is not judged. The user
  // offset below is treated the same way.
  if (!M.CheckBoxAutomaticWaterDepth)
    if (auto e = PressureEditWaterDepthExit(M); e.Error()) messages.push_back(e);
  if (M.UserOffset())
    if (auto e = PressureEditOffsetExit(M); e.Error()) messages.push_back(e);
  return messages;
}

// ---- the check before a run -------------------------------------------------------------------

std::string PressureOutFileName(const std::string& OutputFolder, const std::string& FileName) {
  return FilteringOutFileName(OutputFolder, FileName);
}

namespace {

// A one-item list becomes one item per channel; false when the counts then differ.
template <typename Row>
bool SpreadToChannels(std::vector<Row>& Rows, const TDynamicMatrixInteger& Channels) {
  Rows.resize(Channels.size());
  for (std::size_t f = 0; f < Channels.size(); ++f) {
    Row& row = Rows[f];
    if (row.size() == 1) row.assign(Channels[f].size(), row[0]);
    // An empty row is not filled: it passes only for a file without channels. Two channels with
    // three values fail. Rows ahead of the failing one stay spread.
    if (row.size() != Channels[f].size()) return false;
  }
  return true;
}

// A single number of an edit into every entry of every file's list; false for a non-number.
bool FillSingle(const std::string& Text, TDynamicMatrix& Rows, std::size_t Files) {
  double v = 0.0;
  if (!TryEntryToFloat(ReplaceCommas(Text), v)) return false;
  Rows.resize(Files);
  for (TDynamicVector& row : Rows) {
    // An empty row gets one entry so that the value is not lost; other rows keep their length.
    // With "3", the rows {0.1, 0.2} and {} become {3, 3} and {3}.
    if (row.empty()) row.push_back(v);
    std::fill(row.begin(), row.end(), v);
  }
  return true;
}

}  // namespace

// Goes from cheap tests to costly ones: empty inputs, files on disk, output folder, then parsing
// and value checks. It returns at the first refusal, and by then earlier steps may already have
// written to the arrays of M.
TPressureCheck CheckPressureInputs(TPressureModel& M, const TPressureMissingFile& MissingFile) {
  TBatchFileArrays& F = M.Files;
  const std::int32_t n = F.NoDataFiles();
  if (n == 0) return Refuse(kNoDataFilesSpecified, "EditDataFiles");
  const bool anyAscii =
      std::any_of(F.FilesTestParameters.begin(), F.FilesTestParameters.end(), IsAscii);
  // The number of head lines is required only when at least one file is ASCII; otherwise the edit
  // may stay empty.
  if (anyAscii && M.EditNoHeadlines.empty()) return Refuse(kInputsNotValid, "EditDataFiles");
  // A missing file may be looked for elsewhere: the same file is checked again after the list
  // changed, then the next.
  for (std::size_t f = 0; f < F.FileNames.size();) {
    if (FileOrZipMemberExists(F.FileNames[f])) {
      ++f;
      continue;
    }
    if (!MissingFile)
      return Refuse("The file: " + F.FileNames[f] + " no longer exists", "EditDataFiles");
    if (!MissingFile(f)) {
      // The user has already been asked, so the run ends with the flag and without a message.
      TPressureCheck ended;
      ended.Ended = true;
      ended.Focus = "EditDataFiles";
      return ended;
    }
  }
  if (M.CheckBoxStoreData) {
    const fs::path out(M.EditOutputFolder);
    if (const std::string why = OutputFolderProblem(M.EditOutputFolder); !why.empty())
      return Refuse(why, "EditOutputFolder");
    // Compared as the file system names them: another spelling of the same folder is refused.
    const fs::path outCanonical = CanonicalFolder(out);
    for (const std::string& name : F.FileNames)
      if (CanonicalFolderOf(name) == outCanonical)
        return Refuse("Output folder cannot be identical to the folder of any of the data files",
                      "EditOutputFolder");
    // Outputs are named by the file part: two files of one name would write one output.
    std::map<std::string, std::string> outputs;
    for (const std::string& name : F.FileNames) {
      // emplace keeps the first entry, so it->second still names the earlier file for the message.
      // "/a/x.txt" and "/b/x.txt" share the key "x.txt" and are refused.
      const auto [it, fresh] = outputs.emplace(FilePartOfName(name), name);
      if (!fresh)
        return Refuse("The data files " + it->second + " and " + name +
                          " would both be stored as " +
                          PressureOutFileName(M.EditOutputFolder, name),
                      "EditDataFiles");
    }
  }
  if (M.EditGauge1CoulumnNo.empty()) return Refuse(kInputsNotValid, "EditGauge1CoulumnNo");
  if (M.EditSampleFreq.empty()) return Refuse(kInputsNotValid, "EditSampleFreq");
  if (M.EditGauge1CalibCoef.empty()) return Refuse(kInputsNotValid, "EditGauge1CalibCoef");
  if (M.EditElevationPressureTransducer.empty())
    return Refuse(kInputsNotValid, "EditElevationPressureTransducer");
  if (!M.CheckBoxAutomaticWaterDepth && M.EditWaterDepth.empty())
    return Refuse(kInputsNotValid, "EditWaterDepth");

  // Single values into the per-file arrays.
  const auto un = static_cast<std::size_t>(n);
  F.HeadLineNo.resize(un);
  F.SampleFreq.resize(un);
  F.Gauge1ChannelNo.resize(un);
  F.Gauge1CalibFunction.resize(un);
  F.Offset.resize(un);
  M.WaterDepth.resize(un);
  M.ElevationPressure.resize(un);
  // An empty text, accepted when no file is ASCII, and "See Details" both leave the numbers
  // already in the array.
  if (!M.EditNoHeadlines.empty() && M.EditNoHeadlines != kSeeDetails) {
    std::int32_t v = 0;
    if (!TryEntryToInt(M.EditNoHeadlines, v))
      return Refuse("'" + M.EditNoHeadlines + "' is not a valid integer value", "EditNoHeadlines");
    std::fill(F.HeadLineNo.begin(), F.HeadLineNo.end(), v);
  }
  if (M.EditSampleFreq != kSeeDetails) {
    double v = 0.0;
    if (!TryEntryToFloat(ReplaceCommas(M.EditSampleFreq), v))
      return Refuse("'" + M.EditSampleFreq + "' is not a valid floating point value",
                    "EditSampleFreq");
    std::fill(F.SampleFreq.begin(), F.SampleFreq.end(), v);
  }
  // Only a plain channel number is written here. "All" and lists with ";" are left to the arrays,
  // which the channel edit's exit handler has filled.
  if (SingleValue(M.EditGauge1CoulumnNo) &&
      UpperCaseAscii(M.EditGauge1CoulumnNo).find("ALL") == std::string::npos) {
    std::int32_t v = 0;
    if (!TryEntryToInt(M.EditGauge1CoulumnNo, v))
      return Refuse("'" + M.EditGauge1CoulumnNo + "' is not a valid integer value",
                    "EditGauge1CoulumnNo");
    for (TDynamicVectorInteger& row : F.Gauge1ChannelNo) row.assign(1, v);
  }
  // Stored unchecked as a one-item list; it is repeated per channel and validated further down.
  if (SingleValue(M.EditGauge1CalibCoef))
    for (TDynamicVectorString& row : F.Gauge1CalibFunction) row.assign(1, M.EditGauge1CalibCoef);
  if (M.UserOffset() && SingleValue(M.EditOffset) && !FillSingle(M.EditOffset, F.Offset, un))
    return Refuse("'" + M.EditOffset + "' is not a valid floating point value", "EditOffset");
  if (SingleValue(M.EditElevationPressureTransducer) &&
      !FillSingle(M.EditElevationPressureTransducer, M.ElevationPressure, un))
    return Refuse("'" + M.EditElevationPressureTransducer + "' is not a valid floating point value",
                  "EditElevationPressureTransducer");
  // With automatic depth the condition stops at its first term, so a leftover text in the edit can
  // neither be refused nor used.
  if (!M.CheckBoxAutomaticWaterDepth && SingleValue(M.EditWaterDepth) &&
      !FillSingle(M.EditWaterDepth, M.WaterDepth, un))
    return Refuse("'" + M.EditWaterDepth + "' is not a valid floating point value",
                  "EditWaterDepth");

  // Value checks and list normalisation.
  for (const std::int32_t h : F.HeadLineNo)
    if (h < 0)
      return Refuse("The number of headlines must be greater or equal to zero", "EditNoHeadlines");
  for (std::size_t f = 0; f < un; ++f) {
    const TDataFileTestParameters& p = F.FilesTestParameters[f];
    if (F.Gauge1ChannelNo[f].empty()) return Refuse(kInputsNotValid, "EditGauge1CoulumnNo");
    for (const std::int32_t no : F.Gauge1ChannelNo[f]) {
      // Other formats number their channels from 1 to TotalChanNo. KVX channels carry their own
      // numbers, so those are looked up in the channel records instead of being compared with the
      // count.
      if (!IsKVXFormat(p.FormatDataFile) && (no > p.TotalChanNo || no < 1))
        return Refuse("The given channel no. is greater than the total channel no.",
                      "EditGauge1CoulumnNo");
      if (IsKVXFormat(p.FormatDataFile) &&
          std::none_of(p.Channel.begin(), p.Channel.end(),
                       [no](const ChannelRecord& c) { return c.ChannelNo == no; }))
        return Refuse("The given channel no. is not valid.", "EditGauge1CoulumnNo");
    }
  }
  if (M.UserOffset()) {
    // Runs the exit handler once more so that a list typed in the edit is in the array before its
    // length is compared with the channels. Without the user offset no offset is checked at all.
    if (auto e = PressureEditOffsetExit(M); e.Error()) return e;
    if (!SpreadToChannels(F.Offset, F.Gauge1ChannelNo))
      return Refuse("The number of offsets do not match the number of given channels",
                    "EditOffset");
  }
  // Written as a negated comparison so that NaN is refused together with zero and negative
  // frequencies.
  for (const double fs : F.SampleFreq)
    if (!(fs > 0.0))
      return Refuse("The sample frequency must be greater than zero", "EditSampleFreq");
  if (!SpreadToChannels(F.Gauge1CalibFunction, F.Gauge1ChannelNo))
    return Refuse("The number of calibration functions do not match the number of given channels",
                  "EditGauge1CalibCoef");
  for (const TDynamicVectorString& row : F.Gauge1CalibFunction) {
    for (const std::string& fn : row) {
      std::string error;
      // The verdict is read from the error text; empty means the function is valid.
      ValidateCalibFunction(fn, error);
      if (!error.empty())
        return Refuse("Error in calibration function: " + fn, "EditGauge1CalibCoef");
    }
  }
  if (!SpreadToChannels(M.ElevationPressure, F.Gauge1ChannelNo))
    return Refuse("The number of elevations do not match the number of given channels",
                  "EditElevationPressureTransducer");
  if (M.CheckBoxAutomaticWaterDepth) {
    // Automatic mode overwrites earlier depths with zeros. They only give the list one entry per
    // channel and are not tested as depths below.
    for (std::size_t f = 0; f < un; ++f) M.WaterDepth[f].assign(F.Gauge1ChannelNo[f].size(), 0.0);
  } else if (!SpreadToChannels(M.WaterDepth, F.Gauge1ChannelNo)) {
    return Refuse("The number of water depths do not match the number of given channels",
                  "EditWaterDepth");
  }
  // A transducer that is not in the water converts to nothing: refused before the run.
  for (std::size_t f = 0; f < un; ++f) {
    for (std::size_t j = 0; j < M.ElevationPressure[f].size(); ++j) {
      const double elevation = M.ElevationPressure[f][j];
      // In automatic mode no depth is known yet, so the elevation is tested against an assumed one
      // that is at least 1 m and not below the elevation: 0.1 gives 1, 3 gives 3. An unknown depth
      // therefore causes no refusal by being zero.
      const double depth =
          M.CheckBoxAutomaticWaterDepth ? std::max(elevation, 1.0) : M.WaterDepth[f][j];
      const std::string problem = PressureGeometryProblem(depth, elevation);
      if (problem.empty()) continue;
      // The depth edit gets the focus only when the entered depth itself is not positive. A depth
      // of 0 points there; a problem with depth 0.5 and elevation 0.7 points to the elevation
      // edit.
      const bool depthAtFault = !M.CheckBoxAutomaticWaterDepth && !(depth > 0.0);
      return Refuse((un > 1 ? FilePartOfName(F.FileNames[f]) + ": " : std::string()) + problem,
                    depthAtFault ? "EditWaterDepth" : "EditElevationPressureTransducer");
    }
  }
  return {};
}

// Apart from the offsets, the per-file lists are read with at(), which throws when a file has no
// row. CheckPressureInputs gives them one row per file, so call it first.
TPressureToElevationResultsInputRecord PressureFillInputRecord(const TPressureModel& M,
                                                               std::int32_t f,
                                                               const TMainSettings& Settings) {
  const TBatchFileArrays& F = M.Files;
  const auto i = static_cast<std::size_t>(f);
  const TDataFileTestParameters& p = F.FilesTestParameters.at(i);
  TPressureToElevationResultsInputRecord r;
  r.MarelogResultVersion = kPressureResultVersion;
  r.FileName = F.FileNames.at(i);
  r.FormatDataFile = p.FormatDataFile;
  r.KVXFormat = KVXFormatForDataFile(p.FormatDataFile, Settings);
  TDateTime access = 0.0;
  // The access time is required by the call and then dropped.
  GetFileDateTimes(r.FileName, r.FileCreated, access, r.FileLastModified);
  r.FileSize = GetFileSizeByName(r.FileName);
  r.HeadLineNo = F.HeadLineNo.at(i);
  r.TotalChanNo = p.TotalChanNo;
  r.Channel = p.Channel;
  r.Gauge1ChannelNo = F.Gauge1ChannelNo.at(i);
  r.Gauge1CalibFunction = F.Gauge1CalibFunction.at(i);
  // Offsets are the one list that may be shorter than the file list; such a file gets an empty
  // row.
  r.Offset = i < F.Offset.size() ? F.Offset[i] : TDynamicVector{};
  r.ElevationPressure = M.ElevationPressure.at(i);
  r.WaterDepth = M.WaterDepth.at(i);
  r.OffsetAdjustment = M.OffsetAdjustment;
  r.SampleFreq = F.SampleFreq.at(i);
  r.EnableDownSampling = M.Options.EnableDownSampling;
  r.DownSamplingFrequency = M.Options.DownSamplingFrequency;
  r.PresConvDensity = M.Options.PresConvDensity;
  r.PresConvCutOffHValue = M.Options.PresConvCutOffHValue;
  r.DoPresConvCutOff = M.Options.DoPresConvCutOff;
  r.AutomaticWaterDepth = M.CheckBoxAutomaticWaterDepth;
  r.StoreData = M.CheckBoxStoreData;
  // Filled in even when StoreData is false, so the name alone does not tell that an output is
  // wanted.
  r.OutFileName = PressureOutFileName(M.EditOutputFolder, r.FileName);
  return r;
}

// ---- results ----------------------------------------------------------------------------------

TResultItem ResultItemOf(const TDynamicMatrixInteger& Gauge1ChannelNo, std::int32_t q) {
  if (q < 0) return {};
  std::int64_t sum = 0;
  for (std::size_t f = 0; f < Gauge1ChannelNo.size(); ++f) {
    const auto len = static_cast<std::int64_t>(Gauge1ChannelNo[f].size());
    if (sum + len > q) return {static_cast<std::int32_t>(f), static_cast<std::int32_t>(q - sum)};
    sum += len;
  }
  return {};
}

// The reverse of ResultItemOf for a file's first entry: with {{1, 2}, {3}}, file 1 starts at item
// 2. An f at or past the end gives the total count, which TotalResultItems uses; a negative f
// gives 0.
std::int32_t FirstResultItemOf(const TDynamicMatrixInteger& Gauge1ChannelNo, std::int32_t f) {
  std::int32_t q = 0;
  for (std::int32_t k = 0; k < f && static_cast<std::size_t>(k) < Gauge1ChannelNo.size(); ++k)
    q += static_cast<std::int32_t>(Gauge1ChannelNo[static_cast<std::size_t>(k)].size());
  return q;
}

std::int32_t TotalResultItems(const TDynamicMatrixInteger& Gauge1ChannelNo) {
  return FirstResultItemOf(Gauge1ChannelNo, static_cast<std::int32_t>(Gauge1ChannelNo.size()));
}

std::string ResultItemText(const std::string& FileName, std::int32_t Channel, bool Failed) {
  return FilePartOfName(FileName) + " Ch: " + IntToStr(Channel) + (Failed ? " (ERR)" : "");
}

// The time domain part weighs twice as much as reading: 100 read and 50 converted give 200 / 3,
// about 66.7.
double PressureProgressThisFile(double Read, double TimeDomain) {
  return (Read + 2.0 * TimeDomain) / 3.0;
}

std::int32_t DisplayDecimation(bool EnableDownSampling, double SampleFreq,
                               double DownSamplingFrequency) {
  // The step counts from 0, where 0 means no decimation, so the factor is one more and can serve
  // as a divisor.
  return PressureDecimationStep(EnableDownSampling, SampleFreq, DownSamplingFrequency) + 1;
}

std::int64_t WelchBlocks(std::int32_t B, std::int64_t N) {
  if (B <= 0) return 0;
  // Blocks start 0.8 B apart, rounded to whole samples: 16 gives 13, 2 gives 2.
  const double step = std::nearbyint(0.8 * B);
  if (step <= 0.0) return 0;
  // For B = 16 and N = 1000 this is 984 / 13 + 1 = 76.7, hence 76 blocks. A record shorter than B
  // gives zero or a negative number, which WelchBlockLength simply treats as too few.
  return static_cast<std::int64_t>(std::floor(static_cast<double>(N - B) / step + 1.0));
}

// With fs = 100 the 5000 samples of 50 s lead to 8192. A record of 60000 then holds 8 blocks and
// keeps it. With 1000000 samples 152 blocks would fit, so B doubles to 32768 with 37 blocks. With
// only 1000 samples it is halved down to 128, where 9 blocks fit.
std::int32_t WelchBlockLength(double fs, std::int64_t N) {
  // The bound of 1 << 29 in both doubling loops keeps B within 32 bits and ends them even for a
  // huge frequency.
  std::int32_t B = 16;
  while (fs * 50.0 > B && B < (1 << 29)) B *= 2;
  while (WelchBlocks(B, N) > 60 && B < (1 << 29)) B *= 2;
  // Halving stops at 2 samples per block: a spectrum of single samples says nothing.
  while (WelchBlocks(B, N) < 8 && B > 2) B /= 2;
  // Halving has already brought B down to the record's length where it could, so this is reached
  // only by records of 0 or 1 sample.
  if (N < B) return 0;
  return B;
}

std::string PressureErrorsMessage(const std::vector<std::string>& ErrorStrList) {
  return FilteringErrorsMessage(ErrorStrList);
}

double SpectrumChartFrequency(std::int32_t l, double fs, std::int32_t B, bool Stairs) {
  return (static_cast<double>(l) - (Stairs ? 0.5 : 0.0)) * fs / static_cast<double>(B);
}

std::string ShownWaterDepth(double Depth) { return FloatToStrGeneral(Depth, 4); }
