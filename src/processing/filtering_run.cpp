/*
 * Turns the texts and per-file arrays of a filtering window into checked settings and one input
 * record per file. Exit handlers parse an edit, store the values in the arrays of
 * `TBatchFileArrays` and hand back a `TFilteringCheck`, whose empty message means accepted.
 * Changing the channel list also refreshes offsets and calibration functions, because those are
 * held per selected channel. Before a run, `CheckFilteringInputs` repeats the relevant handlers,
 * stops at the first refusal and writes the parsed numbers into the model. `FillInputRecord`
 * copies those numbers, so it belongs after a check that passed.
 */
#include "processing/filtering_run.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "datafiles/file_utilities.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/zip_members.h"
#include "numeric/calibration_expression.h"
#include "numeric/filter_files.h"
#include "numeric/fir_filter.h"
#include "presentation/edit_rules.h"
#include "presentation/list_rules.h"
#include "presentation/per_file_values.h"
#include "types/number_text.h"
#include "types/project_stream.h"

namespace fs = std::filesystem;

// An empty result means the folder is there when the call returns, since a missing one is created
// with its parents. The error_code overloads keep file system failures from being thrown, so they
// come back as text.
std::string OutputFolderProblem(const std::string& Folder) {
  const std::string lead = "Output folder not valid: ";
  if (Folder.empty()) return lead + "no folder is given";
  std::error_code ec;
  const fs::path out(Folder);
  if (fs::is_directory(out, ec)) return {};
  // Reached when the path is not a directory, so anything that exists under this name would block
  // the creation below.
  if (fs::exists(out, ec)) return lead + Folder + " is a file, not a folder";
  ec.clear();
  fs::create_directories(out, ec);
  if (ec) return lead + Folder + " cannot be created (" + ec.message() + ")";
  // A second look at the disk decides, not the return value of `create_directories`, which is
  // false also when nothing new was made.
  if (!fs::is_directory(out, ec)) return lead + Folder + " cannot be created";
  return {};
}

namespace {

// The kind defaults to Information, which most refusals of the run check use; the exit handlers
// pass Warning for a badly typed value.
TFilteringCheck Refuse(std::string Message, std::string Focus,
                       TPromptKind Kind = TPromptKind::Information) {
  return {std::move(Message), Kind, std::move(Focus)};
}

// Passes on only the message. The adjusted text in `c.Text` is dropped here, so a handler that
// wants it in the edit copies it itself, as `BatchHeadLinesExit` does.
TFilteringCheck FromEdit(const TEditCheck& c, const char* Focus) {
  if (c.Accepted()) return {};
  return Refuse(c.Message, Focus, TPromptKind::Warning);
}

TFilteringCheck FloatAtLeast(const std::string& Text, double Min, const char* Focus) {
  return FromEdit(CheckFloatEditText(Text, false, true, false, true, false, Min, 0.0), Focus);
}

// The folder part of a file name (of the archive for a zip member), canonical where it exists.
fs::path CanonicalFolderOf(const std::string& FileName) {
  std::string archive, member;
  SplitZipMemberName(FileName, archive, member);
  // For a zip member the archive is the file on disk, so the folder that counts is the one holding
  // the archive, not a path inside it.
  const fs::path file = archive.empty() ? fs::path(FileName) : fs::path(archive);
  std::error_code ec;
  // The path is made absolute before its parent is taken; a bare name such as "x.dat" would
  // otherwise have an empty parent instead of the current folder.
  fs::path folder = fs::weakly_canonical(fs::absolute(file, ec).parent_path(), ec);
  return folder;
}

// Gives the output folder the same form as `CanonicalFolderOf` gives a data file's folder, so the
// two can be compared with ==. `weakly_canonical` accepts a path whose last parts do not exist.
fs::path CanonicalFolder(const std::string& Folder) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(Folder), ec), ec);
  // "a/b/" and "a/b" name the same folder.
  if (p.has_filename() == false && p.has_parent_path()) p = p.parent_path();
  return p;
}

bool IsAscii(const TDataFileTestParameters& P) { return P.FormatDataFile == "ASCII"; }

}  // namespace

// `ApplyMethod` is settled first because the last test reads it. Clearing `FilterLoaded` makes
// `CheckFilteringInputs` refuse type 4 until a filter is loaded again. The emptied length is not
// missed in the frequency domain, where it is not shown, but the check asks for it once the time
// domain is chosen.
void FilterTypeChanged(TFilteringModel& M) {
  if (M.FilterType == 0 || M.FilterType == 1) M.ApplyMethod = 1;
  M.FilterLoaded = 0;
  if (M.FilterType == 4 && M.ApplyMethod == 0) M.EditFilterLength.clear();
}

// The text goes into the per-file array first, and the sign test then reads the stored number of
// the first file. An empty edit passes here; the run check refuses it when one of the files is
// ASCII.
TFilteringCheck BatchHeadLinesExit(TBatchFileArrays& F, std::string& Edit) {
  const TEditCheck c = ApplyIntegerTextToFiles(Edit, F.NoDataFiles(), F.HeadLineNo);
  if (!c.Accepted()) return FromEdit(c, "EditNoHeadlines");
  Edit = c.Text;
  if (!Edit.empty() && Edit != kSeeDetails && !F.HeadLineNo.empty() && F.HeadLineNo[0] < 0)
    return Refuse("Number of headlines must be greater than or equal to zero!", "EditNoHeadlines",
                  TPromptKind::Warning);
  return {};
}

TFilteringCheck BatchSampleFreqExit(TBatchFileArrays& F, std::string& Edit) {
  const TEditCheck c = ApplyFloatTextToFiles(Edit, F.NoDataFiles(), F.SampleFreq);
  if (!c.Accepted()) return FromEdit(c, "EditSampleFreq");
  Edit = c.Text;
  // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
  // The text `kSeeDetails` is a placeholder and not a number, so it skips the test.
  if (!Edit.empty() && Edit != kSeeDetails && !F.SampleFreq.empty() && !(F.SampleFreq[0] > 0.0))
    return Refuse("Sample frequency must be greater than zero!", "EditSampleFreq",
                  TPromptKind::Warning);
  return {};
}

TFilteringCheck BatchGauge1CalibCoefExit(TBatchFileArrays& F, std::string& Edit) {
  // With the placeholder in the edit, the array already holds the values and is left as it stands.
  if (Edit == kSeeDetails) return {};
  // The list function gets one row per file, also for files that had no calibration row yet.
  F.Gauge1CalibFunction.resize(F.FileNames.size());
  const TListEditResult r =
      ApplyCalibrationListText(Edit, F.NoDataFiles(), F.Gauge1ChannelNo, F.Gauge1CalibFunction);
  // The text is written back before the result is judged, so the edit shows what the list function
  // returned even on a refusal. Only the first message is reported, which needs a refused result
  // to carry at least one.
  Edit = r.Text;
  if (!r.Accepted()) return Refuse(r.Messages.front(), "EditGauge1CalibCoef", TPromptKind::Warning);
  return {};
}

// This handler and the next two bind the batch checks, which take only the arrays and one edit, to
// the fields of this model.
TFilteringCheck EditNoHeadlinesExit(TFilteringModel& M) {
  return BatchHeadLinesExit(M.Files, M.EditNoHeadlines);
}

TFilteringCheck EditSampleFreqExit(TFilteringModel& M) {
  return BatchSampleFreqExit(M.Files, M.EditSampleFreq);
}

TFilteringCheck EditGauge1CalibCoefExit(TFilteringModel& M) {
  return BatchGauge1CalibCoefExit(M.Files, M.EditGauge1CalibCoef);
}

// Follows the same steps as the calibration handler: placeholder left alone, one row per file,
// text written back, first message reported.
TFilteringCheck EditOffsetExit(TFilteringModel& M) {
  if (M.EditOffset == kSeeDetails) return {};
  TBatchFileArrays& F = M.Files;
  F.Offset.resize(F.FileNames.size());
  const TListEditResult r = ApplyFloatListText(M.EditOffset, F.NoDataFiles(), F.Offset);
  M.EditOffset = r.Text;
  if (!r.Accepted()) return Refuse(r.Messages.front(), "EditOffset", TPromptKind::Warning);
  return {};
}

// Only tests the text; the number is stored later by `CheckFilteringInputs`. Empty passes because
// that check has its own message for it. A length of 2 is refused and 3 is accepted.
TFilteringCheck EditFilterLengthExit(const TFilteringModel& M) {
  if (M.EditFilterLength.empty()) return {};
  std::int32_t n = 0;
  if (!TryEntryToInt(M.EditFilterLength, n))
    return Refuse("Not a valid integer", "EditFilterLength", TPromptKind::Warning);
  if (n < 3)
    return Refuse("Filter length must at least be three!", "EditFilterLength",
                  TPromptKind::Warning);
  return {};
}

// The width is typed in percent and checked with the bounds 0 and 50. `CheckFilteringInputs`
// divides it by 100 for the model.
TFilteringCheck EditTaperWidthExit(const TFilteringModel& M) {
  return FromEdit(CheckFloatEditText(M.EditTaperWidth, false, true, true, true, false, 0.0, 50.0),
                  "EditTaperWidth");
}
TFilteringCheck EditCutOffLowBoundExit(const TFilteringModel& M) {
  return FloatAtLeast(M.EditCutOffLowBound, 0.0, "EditCutOffLowBound");
}
// Looks at this edit alone. Whether the top bound lies above the low one is decided in
// `CheckFilteringInputs`, once both are numbers.
TFilteringCheck EditCutOffTopBoundExit(const TFilteringModel& M) {
  return FromEdit(
      CheckFloatEditText(M.EditCutOffTopBound, false, true, false, false, false, 0.0, 0.0),
      "EditCutOffTopBound");
}
TFilteringCheck EditEigenFreqExit(const TFilteringModel& M) {
  return FloatAtLeast(M.EditEigenFreq, 0.0, "EditEigenFreq");
}
TFilteringCheck EditDampingRatioExit(const TFilteringModel& M) {
  return FloatAtLeast(M.EditDampingRatio, 0.0, "EditDampingRatio");
}

// Looks up each selected channel in its file's table and takes over the zero voltage and
// calibration function of the first match. A channel without a match keeps the value it had, or
// 0.0 and an empty function if its place is new. Both edits are then rewritten from the arrays, so
// typed values for matched channels are replaced.
void UpdateOffsetAndCalibFromChannels(TFilteringModel& M) {
  TBatchFileArrays& F = M.Files;
  if (F.FileNames.empty() || M.EditGauge1CoulumnNo.empty()) return;
  F.Offset.resize(F.FileNames.size());
  F.Gauge1CalibFunction.resize(F.FileNames.size());
  for (std::size_t f = 0; f < F.FileNames.size(); ++f) {
    // `Gauge1ChannelNo` and `FilesTestParameters` must already have an entry for this file, as
    // neither is resized here.
    const TDynamicVectorInteger& nos = F.Gauge1ChannelNo[f];
    F.Offset[f].resize(nos.size(), 0.0);
    F.Gauge1CalibFunction[f].resize(nos.size());
    const TDataFileTestParameters& p = F.FilesTestParameters[f];
    // Limits the search to channels that are both counted and present in the table. A negative
    // `TotalChanNo` is raised to 0 before the cast, since -1 as an unsigned size would be a huge
    // number and lift the limit.
    const std::size_t n = std::min<std::size_t>(
        p.Channel.size(), static_cast<std::size_t>(std::max(p.TotalChanNo, 0)));
    for (std::size_t k = 0; k < nos.size(); ++k) {
      for (std::size_t c = 0; c < n; ++c) {
        if (p.Channel[c].ChannelNo != nos[k]) continue;
        F.Offset[f][k] = p.Channel[c].ZeroVolt;
        F.Gauge1CalibFunction[f][k] = p.Channel[c].CalibFunction;
        break;
      }
    }
  }
  M.EditOffset = ShowFloatListsText(F.Offset);
  M.EditGauge1CalibCoef = ShowStringListsText(F.Gauge1CalibFunction);
}

// Works in a fixed order: store the typed list, remove time columns, check the KVX numbers, then
// refresh the offsets and calibration functions. A refusal returns before the refresh, so those
// stay as they were.
TFilteringCheck EditGauge1CoulumnNoExit(TFilteringModel& M, TUserPrompt& Prompt) {
  TBatchFileArrays& F = M.Files;
  F.Gauge1ChannelNo.resize(F.FileNames.size());
  if (M.EditGauge1CoulumnNo != kSeeDetails) {
    const TListEditResult r = ApplyChannelListText(M.EditGauge1CoulumnNo, F.NoDataFiles(),
                                                   F.ChannelListFiles(), F.Gauge1ChannelNo);
    M.EditGauge1CoulumnNo = r.Text;
    if (!r.Accepted())
      return Refuse(r.Messages.front(), "EditGauge1CoulumnNo", TPromptKind::Warning);
  }
  // Read after the edit was rewritten above, so it judges the text now shown. Case does not
  // matter.
  const bool all = UpperCaseAscii(M.EditGauge1CoulumnNo) == "ALL";
  bool asked = false;
  for (std::size_t f = 0; f < F.FileNames.size(); ++f) {
    const TDataFileTestParameters& p = F.FilesTestParameters[f];
    TDynamicVectorInteger& nos = F.Gauge1ChannelNo[f];
    if (!IsAscii(p) || !p.FirstColumnTime) continue;
    // Takes out whatever stands first, which relies on the list starting with the time column. A
    // list of 1, 2, 3 becomes 2, 3, and the loop below then finds no channel 1 to ask about.
    if (all && !nos.empty()) nos.erase(nos.begin());
    // The index moves on only when an entry is kept. After an erase the next entry has slid into
    // place k: with 1, 4 and the answer Yes, the list is 4 and k stays 0, so channel 4 is still
    // looked at.
    for (std::size_t k = 0; k < nos.size();) {
      if (nos[k] != 1) {
        ++k;
        continue;
      }
      const TPromptAnswer a = Prompt.Ask(
          "You have selected channel 1 for the file: " + F.FileNames[f] +
              " which is autodetected to be time\r\rDo you want to exclude this channel?",
          TPromptKind::Information, TPromptButtons::YesNo);
      if (a == TPromptAnswer::Yes) {
        nos.erase(nos.begin() + static_cast<std::ptrdiff_t>(k));
        // Set on a Yes only, so the edit is rewritten just when a question changed a list. An
        // "All" with its time column dropped keeps its wording.
        asked = true;
      } else {
        ++k;
      }
    }
  }
  if (asked) M.EditGauge1CoulumnNo = ShowIntegerListsText(F.Gauge1ChannelNo);
  for (std::size_t f = 0; f < F.FileNames.size(); ++f) {
    const TDataFileTestParameters& p = F.FilesTestParameters[f];
    // KVX channels are identified by the number in their table record, so a number is looked up
    // there and not compared with a range.
    if (!IsKVXFormat(p.FormatDataFile)) continue;
    const std::size_t n = std::min<std::size_t>(
        p.Channel.size(), static_cast<std::size_t>(std::max(p.TotalChanNo, 0)));
    for (const std::int32_t no : F.Gauge1ChannelNo[f]) {
      const bool found =
          std::any_of(p.Channel.begin(), p.Channel.begin() + static_cast<std::ptrdiff_t>(n),
                      [no](const ChannelRecord& c) { return c.ChannelNo == no; });
      if (!found)
        return Refuse("Channel " + IntToStr(no) + " is not a valid channel number.",
                      "EditGauge1CoulumnNo");
    }
  }
  UpdateOffsetAndCalibFromChannels(M);
  return {};
}

// The result can hold several messages, because a refusal by one handler does not stop the
// following ones.
std::vector<TFilteringCheck> ButtonAddFilesOKClick(TFilteringModel& M, const TDataFileList& List,
                                                   TUserPrompt& Prompt) {
  TBatchFileArrays& F = M.Files;
  std::vector<TFilteringCheck> messages;
  const std::int32_t kept = MergeAddedFiles(F, List);
  M.EditDataFiles = DataFilesEditText(F.FileNames);
  // With no files left the other edits keep their texts, and no handler runs.
  if (F.FileNames.empty()) return messages;
  M.EditNoHeadlines = HeadLinesEditText(F.HeadLineNo);
  M.EditSampleFreq = SampleFreqEditText(F.SampleFreq, List.OldPosition, kept);
  // The per-file texts are collected before the channel handler runs, because that handler refills
  // the offset and calibration arrays from the channel tables.
  std::vector<std::string> channels, calibs, offsets;
  for (std::size_t f = 0; f < F.FileNames.size(); ++f) {
    channels.push_back(JoinIntegers(F.Gauge1ChannelNo[f]));
    calibs.push_back(JoinStrings(F.Gauge1CalibFunction[f]));
    offsets.push_back(JoinFloats(F.Offset[f]));
  }
  if (UpperCaseAscii(M.EditGauge1CoulumnNo) != "ALL")
    M.EditGauge1CoulumnNo = KeptListsEditText(channels, List.OldPosition, kept, "All");
  TFilteringCheck c = EditGauge1CoulumnNoExit(M, Prompt);
  // A refused channel list is reported once, then emptied and applied again so that the arrays
  // follow the empty edit. The second result is dropped, as the message is already collected.
  if (c.Error()) {
    messages.push_back(c);
    M.EditGauge1CoulumnNo.clear();
    EditGauge1CoulumnNoExit(M, Prompt);
  }
  M.EditGauge1CalibCoef = KeptListsEditText(calibs, List.OldPosition, kept, "1.0*X");
  if (auto e = EditGauge1CalibCoefExit(M); e.Error()) messages.push_back(e);
  M.EditOffset = KeptListsEditText(offsets, List.OldPosition, kept, "0");
  if (auto e = EditOffsetExit(M); e.Error()) messages.push_back(e);
  // The marked edits' exit handlers, in their order (enabled ones only).
  if (auto e = EditSampleFreqExit(M); e.Error()) messages.push_back(e);
  if (auto e = EditNoHeadlinesExit(M); e.Error()) messages.push_back(e);
  if (auto e = EditGauge1CoulumnNoExit(M, Prompt); e.Error()) messages.push_back(e);
  if (M.CheckBoxCustomOffset)
    if (auto e = EditOffsetExit(M); e.Error()) messages.push_back(e);
  if (M.CheckBoxIncludeCalib)
    if (auto e = EditGauge1CalibCoefExit(M); e.Error()) messages.push_back(e);
  if (M.EigenFreqShown()) {
    if (auto e = EditDampingRatioExit(M); e.Error()) messages.push_back(e);
    if (auto e = EditEigenFreqExit(M); e.Error()) messages.push_back(e);
  }
  return messages;
}

// "out" and "out/" both give "out/x.dat" for a file x.dat. An empty folder gives "/x.dat"; the run
// check refuses an empty folder when data is to be stored.
std::string FilteringOutFileName(const std::string& OutputFolder, const std::string& FileName) {
  std::string folder = OutputFolder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + FilePartOfName(FileName);
}

// Settings are written to the model as their checks pass, so a refusal halfway leaves the earlier
// ones already updated. Several later tests use numbers parsed by earlier ones, so the order
// matters.
TFilteringCheck CheckFilteringInputs(TFilteringModel& M) {
  TBatchFileArrays& F = M.Files;
  const std::int32_t n = F.NoDataFiles();
  if (n == 0) return Refuse("You must select a data file to filter", "EditDataFiles");
  for (const std::string& name : F.FileNames)
    if (!FileOrZipMemberExists(name))
      return Refuse("You must enter a valid filename", "EditDataFiles");
  // Type 5 takes its filter from a file belonging to each data file. Only the exception matters
  // here; the name found is not kept.
  if (M.FilterType == 5) {
    for (const std::string& name : F.FileNames) {
      try {
        FindFilterFileForDataFile(name);
      } catch (const std::exception&) {
        return Refuse("No filters found for the file: " + name, "EditDataFiles");
      }
    }
  }
  if (M.CheckBoxStoreData) {
    // This call may create the folder, and it comes first so that the comparison below resolves a
    // folder that exists.
    if (const std::string why = OutputFolderProblem(M.EditOutputFolder); !why.empty())
      return Refuse(why, "EditOutputFolder");
    // The folders are compared as the file system names them, so that another spelling of the
    // same folder is still refused.
    const fs::path outCanonical = CanonicalFolder(M.EditOutputFolder);
    for (const std::string& name : F.FileNames)
      if (CanonicalFolderOf(name) == outCanonical)
        return Refuse("Output folder cannot be identical to the folder of any of the data files",
                      "EditOutputFolder");
    // Two files of one name would write one output file.
    std::map<std::string, std::string> outputs;
    for (const std::string& name : F.FileNames) {
      const std::string part = FilePartOfName(name);
      // `emplace` leaves an existing entry alone, so on a clash `it->second` is still the first
      // file of that name. For example, a/x.dat and b/x.dat both map to x.dat.
      const auto [it, fresh] = outputs.emplace(part, name);
      if (!fresh)
        return Refuse("The data files " + it->second + " and " + name +
                          " would both be stored as " +
                          FilteringOutFileName(M.EditOutputFolder, name),
                      "EditDataFiles");
    }
  }
  // The number of headlines is demanded only when at least one file is ASCII.
  const bool anyAscii =
      std::any_of(F.FilesTestParameters.begin(), F.FilesTestParameters.end(), IsAscii);
  if (anyAscii && M.EditNoHeadlines.empty())
    return Refuse("You must specify number of headlines", "EditNoHeadlines");
  if (M.EditGauge1CoulumnNo.empty())
    return Refuse("You must specify the channels to filter", "EditGauge1CoulumnNo");
  if (M.EditSampleFreq.empty())
    return Refuse("You must specify the sample frequency", "EditSampleFreq");
  if (M.CheckBoxCustomOffset && M.EditOffset.empty())
    return Refuse("You must specify the offset", "EditOffset");
  if (M.CheckBoxIncludeCalib && M.EditGauge1CalibCoef.empty())
    return Refuse("You must specify the calibration function", "EditGauge1CalibCoef");
  if (M.FilterType == 4 && M.FilterLoaded == 0)
    return Refuse("No user defined filters loaded", "ButtonLoadFilterCoefsFile");
  if (M.FilterLengthShown() && M.EditFilterLength.empty())
    return Refuse("You must specify the filter length", "EditFilterLength");
  if (M.TaperWidthShown() && M.EditTaperWidth.empty())
    return Refuse("You must specify the taper width", "EditTaperWidth");
  if (M.TaperWidthShown()) {
    if (auto e = EditTaperWidthExit(M); e.Error()) return e;
    // An entry of 20 becomes 0.2. An entry of 0 is valid and switches the taper off.
    M.TaperWidth = TypedStrToFloat(ReplaceCommas(M.EditTaperWidth)) / 100.0;
    M.CosineTaperFilter = M.TaperWidth != 0.0;
  } else {
    // When the input is not shown the taper is reset, so a width from an earlier filter type does
    // not reach the input record.
    M.CosineTaperFilter = false;
    M.TaperWidth = 0.0;
  }
  if (M.LowBoundShown() && !M.CheckBoxLowBound && !M.CheckBoxTopBound)
    return Refuse("You have not chosen any filtering", "CheckBoxLowBound");
  if (M.LowBoundShown() && M.CheckBoxLowBound && M.EditCutOffLowBound.empty())
    return Refuse("You must specify the cut-off frequency", "EditCutOffLowBound");
  if (M.TopBoundShown() && M.CheckBoxTopBound && M.EditCutOffTopBound.empty())
    return Refuse("You must specify the cut-off frequency", "EditCutOffTopBound");
  // These handlers must run before the band-pass length test, which reads the sample frequencies
  // they store.
  if (auto e = EditSampleFreqExit(M); e.Error()) return e;
  if (auto e = EditNoHeadlinesExit(M); e.Error()) return e;
  if (M.FilterLengthShown()) {
    if (auto e = EditFilterLengthExit(M); e.Error()) return e;
    M.FilterLength = StrToInt(M.EditFilterLength);
  }
  if (M.LowBoundShown()) {
    if (M.CheckBoxLowBound) {
      if (auto e = EditCutOffLowBoundExit(M); e.Error()) return e;
      M.LowerBound = TypedStrToFloat(ReplaceCommas(M.EditCutOffLowBound));
    } else {
      // Stands for no lower limit. It lies below the cut-off minimum of 0, so the comparison of
      // the bounds still works with one side open.
      M.LowerBound = -1.0;
    }
  }
  if (M.TopBoundShown()) {
    if (M.CheckBoxTopBound) {
      if (auto e = EditCutOffTopBoundExit(M); e.Error()) return e;
      M.UpperBound = TypedStrToFloat(ReplaceCommas(M.EditCutOffTopBound));
    } else {
      M.UpperBound = 1e99;
    }
  }
  // Equal bounds are refused too. An unticked side passes: with only a top bound of 10 the test
  // compares -1 with 10.
  if (M.FilterType == 2 && M.LowerBound >= M.UpperBound)
    return Refuse("Upper bound must be higher than lower bound", "EditCutOffTopBound");
  if (M.FilterType == 2 && M.ApplyMethod == 1) {
    // A kernel too short for its band is a tapered average, not a band-pass.
    const bool oneRate = std::all_of(F.SampleFreq.begin(), F.SampleFreq.end(),
                                     [&](double fs) { return fs == F.SampleFreq.front(); });
    // The test takes the sample frequency as input, so one filter length may suit one file and not
    // another.
    for (std::size_t f = 0; f < F.SampleFreq.size(); ++f) {
      const std::string problem =
          BandPassFilterLengthProblem(M.FilterLength, F.SampleFreq[f], M.LowerBound, M.UpperBound);
      if (!problem.empty())
        return Refuse((oneRate ? std::string() : FilePartOfName(F.FileNames[f]) + ": ") + problem,
                      "EditFilterLength");
    }
  }
  if (M.EigenFreqShown() && M.EditEigenFreq.empty())
    return Refuse("You must specify the eigen frequency", "EditEigenFreq");
  if (M.EigenFreqShown() && M.EditDampingRatio.empty())
    return Refuse("You must specify the damping ratio", "EditDampingRatio");
  if (M.EigenFreqShown()) {
    if (auto e = EditEigenFreqExit(M); e.Error()) return e;
    if (auto e = EditDampingRatioExit(M); e.Error()) return e;
    M.EigenFreq = TypedStrToFloat(ReplaceCommas(M.EditEigenFreq));
    M.DampingRatio = TypedStrToFloat(ReplaceCommas(M.EditDampingRatio));
  }
  // Every file's channels, not only the first file's.
  for (std::int32_t f = 0; f < n; ++f) {
    const TDataFileTestParameters& p = F.FilesTestParameters[static_cast<std::size_t>(f)];
    const TDynamicVectorInteger& nos = F.Gauge1ChannelNo[static_cast<std::size_t>(f)];
    // The edit may hold text while a single file's list is empty, for instance after its only
    // channel was excluded as time.
    if (nos.empty())
      return Refuse("You must specify the channels to filter", "EditGauge1CoulumnNo");
    for (const std::int32_t no : nos) {
      // ASCII channels are column numbers counted from 1, so the valid range is 1 to
      // `TotalChanNo`.
      if (IsAscii(p) && (no > p.TotalChanNo || no < 1))
        return Refuse("The given channel no. is greater than the total channel no.",
                      "EditGauge1CoulumnNo");
      if (IsKVXFormat(p.FormatDataFile) &&
          std::none_of(p.Channel.begin(), p.Channel.end(),
                       [no](const ChannelRecord& c) { return c.ChannelNo == no; }))
        return Refuse("The given channel no. is not valid.", "EditGauge1CoulumnNo");
      if (!IsAscii(p) && !IsKVXFormat(p.FormatDataFile) && (no > p.TotalChanNo || no < 1))
        return Refuse("The given channel no. is greater than the total channel no.",
                      "EditGauge1CoulumnNo");
    }
  }
  F.Offset.resize(F.FileNames.size());
  F.Gauge1CalibFunction.resize(F.FileNames.size());
  // A text without a semicolon, other than the placeholder, is one value for all files and is
  // spread over the existing rows. `fill` keeps each row's length, so an empty row stays empty.
  if (M.CheckBoxCustomOffset && M.EditOffset != kSeeDetails &&
      M.EditOffset.find(';') == std::string::npos) {
    double v = 0.0;
    if (!TryEntryToFloat(ReplaceCommas(M.EditOffset), v))
      return Refuse(kNotValidFloat, "EditOffset", TPromptKind::Warning);
    for (TDynamicVector& row : F.Offset) std::fill(row.begin(), row.end(), v);
  }
  if (M.CheckBoxIncludeCalib && M.EditGauge1CalibCoef != kSeeDetails &&
      M.EditGauge1CalibCoef.find(';') == std::string::npos)
    for (TDynamicVectorString& row : F.Gauge1CalibFunction)
      std::fill(row.begin(), row.end(), M.EditGauge1CalibCoef);
  if (M.CheckBoxCustomOffset) {
    if (auto e = EditOffsetExit(M); e.Error()) return e;
    for (std::int32_t f = 0; f < n; ++f) {
      TDynamicVector& row = F.Offset[static_cast<std::size_t>(f)];
      const std::size_t count = F.Gauge1ChannelNo[static_cast<std::size_t>(f)].size();
      if (row.size() == 1) row.assign(count, row[0]);
      // Offsets belong to channels by position, so the counts must agree: two offsets for three
      // channels are refused.
      if (row.size() != count)
        return Refuse("The number of offsets do not match the number of given channels",
                      "EditOffset");
    }
  }
  if (M.CheckBoxIncludeCalib) {
    if (auto e = EditGauge1CalibCoefExit(M); e.Error()) return e;
    for (std::int32_t f = 0; f < n; ++f) {
      TDynamicVectorString& row = F.Gauge1CalibFunction[static_cast<std::size_t>(f)];
      const std::size_t count = F.Gauge1ChannelNo[static_cast<std::size_t>(f)].size();
      if (row.size() == 1) row.assign(count, row[0]);
      if (row.size() != count)
        return Refuse(
            "The number of calibration functions do not match the number of given channels",
            "EditGauge1CalibCoef");
    }
    // Runs after the counts are settled and parses each function of each file. The error text, not
    // a return value, tells whether a function is valid.
    for (const TDynamicVectorString& row : F.Gauge1CalibFunction) {
      for (const std::string& fn : row) {
        std::string error;
        ValidateCalibFunction(fn, error);
        if (!error.empty())
          return Refuse("Error in calibration function: " + fn, "EditGauge1CalibCoef");
      }
    }
  }
  return {};
}

// Arrays a run cannot do without are read with `at`, which throws for an index out of range. The
// bounds, taper and filter length come from the model as `CheckFilteringInputs` left them, not
// from the edits.
TFilteringResultsInputRecord FillInputRecord(const TFilteringModel& M, std::int32_t f,
                                             const TMainSettings& Settings) {
  const TBatchFileArrays& F = M.Files;
  const auto i = static_cast<std::size_t>(f);
  const TDataFileTestParameters& p = F.FilesTestParameters.at(i);
  TFilteringResultsInputRecord r;
  r.MarelogResultVersion = MarelogVersion;
  r.FileName = F.FileNames.at(i);
  r.FormatDataFile = p.FormatDataFile;
  // Receives the access time, which the call delivers with the other two but the record does not
  // keep.
  TDateTime access = 0.0;
  GetFileDateTimes(r.FileName, r.FileCreated, access, r.FileLastModified);
  r.FileSize = GetFileSizeByName(r.FileName);
  r.KVXFormat = KVXFormatForDataFile(p.FormatDataFile, Settings);
  r.HeadLineNo = F.HeadLineNo.at(i);
  r.TotalChanNo = p.TotalChanNo;
  r.Channel = p.Channel;
  r.FirstColumnTime = p.FirstColumnTime;
  r.Gauge1ChannelNo = F.Gauge1ChannelNo.at(i);
  // Offsets and calibration functions are optional, so a file without a row gets an empty one
  // instead of an exception.
  r.Gauge1CalibFunction =
      i < F.Gauge1CalibFunction.size() ? F.Gauge1CalibFunction[i] : TDynamicVectorString{};
  r.Offset = i < F.Offset.size() ? F.Offset[i] : TDynamicVector{};
  r.CustomOffset = M.CheckBoxCustomOffset;
  r.IncludeCalib = M.CheckBoxIncludeCalib;
  r.StoreData = M.CheckBoxStoreData;
  r.SampleFreq = F.SampleFreq.at(i);
  r.ApplyMethod = M.ApplyMethod;
  r.FilterType = M.FilterType;
  r.CosineTaperFilter = M.CosineTaperFilter;
  r.TaperWidth = M.TaperWidth;
  r.LowerBound = M.LowerBound;
  r.UpperBound = M.UpperBound;
  r.EigenFreq = M.EigenFreq;
  r.DampingRatio = M.DampingRatio;
  r.FilterLength = M.FilterLength;
  r.FilterLoaded = M.FilterLoaded;
  r.FilterCoefs = M.FilterCoefs;
  r.FreqRespFileData = M.FreqRespFileData;
  // Filled in even when nothing is stored; `StoreData` tells whether the name is to be used.
  r.OutFileName = FilteringOutFileName(M.EditOutputFolder, r.FileName);
  return r;
}

// Dividing by the sum of the weights, 9 or 7, makes the result reach the full value when all parts
// do. With reading at 1, filtering at 0.5 and saving at 0 it gives 4/9, or 4/7 when nothing is
// stored.
double CalcProgressThisFile(double Read, double Filtering, double Save, bool StoreData) {
  return StoreData ? (Read + 6.0 * Filtering + 2.0 * Save) / 9.0 : (Read + 6.0 * Filtering) / 7.0;
}

// Lines end in a bare carriage return, as in the other prompt texts. An empty list still gives the
// heading, so the caller decides whether there is anything to show.
std::string FilteringNotesMessage(const std::vector<std::string>& NoteStrList) {
  std::string m = "Notes on the filters:\r\r";
  for (const std::string& l : NoteStrList) m += l + "\r";
  return m;
}

std::string FilteringErrorsMessage(const std::vector<std::string>& ErrorStrList) {
  std::string m = "The following errors occurred during calculation:\r\r";
  for (const std::string& l : ErrorStrList) m += l + "\r";
  // The last error already ended its line, so the leading carriage return leaves a blank line
  // before the closing sentence.
  m += std::string("\rIf you think this is an error in Marelog please send an error report to ") +
       kSupportEMail;
  return m;
}
