/*
 * Checks the inputs of a Modify Signals run, builds the input record of each file and words the
 * closing error message. CheckModifyInputs does more than check: it writes the single texts of the
 * edits into the per-file arrays, which TestModificationFunction and FillModifyInputRecord then
 * read by file index. It therefore has to pass before the records are filled. A refusal travels
 * back as a TFilteringCheck with its message and the control to focus, and a default one means
 * that nothing was found.
 */
#include "processing/modify_signals_run.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "datafiles/file_utilities.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/zip_members.h"
#include "numeric/calibration_expression.h"
#include "numeric/expression_parser.h"
#include "presentation/edit_rules.h"
#include "processing/modify_signals_worker.h"
#include "types/number_text.h"
#include "types/project_stream.h"

namespace {

TFilteringCheck Refuse(std::string Message, std::string Focus) {
  return {std::move(Message), TPromptKind::Information, std::move(Focus)};
}

bool IsAscii(const TDataFileTestParameters& P) { return P.FormatDataFile == "ASCII"; }
// Compares the first 14 characters, so longer format names that begin this way count as well.
bool IsKVX(const TDataFileTestParameters& P) {
  return P.FormatDataFile.compare(0, 14, "BinaerGWK16Bit") == 0;
}
bool HasSemicolon(const std::string& s) { return s.find(';') != std::string::npos; }

}  // namespace

std::int32_t FirstMissingModifyFile(const TModifySignalModel& M) {
  const TDynamicVectorString& names = M.Files().FileNames;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!FileOrZipMemberExists(names[i])) return static_cast<std::int32_t>(i);
  return -1;
}

// FilesTestParameters must hold an entry for each file name, since the loops index it up to n. The
// model is changed along the way, and a refusal leaves the changes made up to that point.
TFilteringCheck CheckModifyInputs(TModifySignalModel& M) {
  TFilteringModel& in = M.In;
  TBatchFileArrays& F = in.Files;
  const std::size_t n = F.FileNames.size();
  if (in.EditDataFiles.empty() || n == 0) return Refuse(kModifyInvalidInput, "EditDataFiles");
  // The number of head lines matters just for ASCII files, so a batch without one passes with that
  // edit empty.
  const bool anyAscii =
      std::any_of(F.FilesTestParameters.begin(), F.FilesTestParameters.end(), IsAscii);
  if (anyAscii && in.EditNoHeadlines.empty()) return Refuse(kModifyInvalidInput, "EditDataFiles");
  if (in.EditGauge1CoulumnNo.empty()) return Refuse(kModifyInvalidInput, "EditGauge1CoulumnNo");
  if (in.EditSampleFreq.empty()) return Refuse(kModifyInvalidInput, "EditSampleFreq");
  if (in.CheckBoxCustomOffset && in.EditOffset.empty())
    return Refuse(kModifyInvalidInput, "EditOffset");
  if (in.CheckBoxIncludeCalib && in.EditGauge1CalibCoef.empty())
    return Refuse(kModifyInvalidInput, "EditGauge1CalibCoef");

  // The single texts for every file.
  F.HeadLineNo.resize(n, 0);
  // Growing the list keeps the values already there and gives new files 0.0, which the frequency
  // test further down refuses unless the edit supplies a number.
  F.SampleFreq.resize(n, 0.0);
  F.Gauge1ChannelNo.resize(n);
  F.Offset.resize(n);
  F.Gauge1CalibFunction.resize(n);
  std::int32_t i32 = 0;
  double d = 0.0;
  // Where the edit holds kSeeDetails the files have their own values, and these must not be
  // overwritten by one number.
  if (anyAscii && in.EditNoHeadlines != kSeeDetails) {
    if (!TryEntryToInt(in.EditNoHeadlines, i32)) return Refuse(kMustBeInteger, "EditNoHeadlines");
    std::fill(F.HeadLineNo.begin(), F.HeadLineNo.end(), i32);
  }
  // Just a plain number is spread here; a list with semicolons or a text with "ALL" leaves the
  // channel lists as they are. The fill changes values and not lengths, so an empty list stays
  // empty and is refused below.
  const std::string channels = in.EditGauge1CoulumnNo;
  if (channels != kSeeDetails && !HasSemicolon(channels) &&
      UpperCaseAscii(channels).find("ALL") == std::string::npos) {
    if (!TryEntryToInt(RemoveBlanks(channels), i32))
      return Refuse(RemoveBlanks(channels) + " is not a valid integer", "EditGauge1CoulumnNo");
    for (auto& list : F.Gauge1ChannelNo) std::fill(list.begin(), list.end(), i32);
  }
  if (in.EditSampleFreq != kSeeDetails) {
    if (!TryEntryToFloat(ReplaceCommas(in.EditSampleFreq), d))
      return Refuse(kNotValidFloat, "EditSampleFreq");
    std::fill(F.SampleFreq.begin(), F.SampleFreq.end(), d);
  }
  // A list such as "0.1;0.2;0.3" is not parsed at this point but left to EditOffsetExit further
  // down.
  if (in.CheckBoxCustomOffset && in.EditOffset != kSeeDetails && !HasSemicolon(in.EditOffset)) {
    if (!TryEntryToFloat(ReplaceCommas(RemoveBlanks(in.EditOffset)), d))
      return Refuse(kNotValidFloat, "EditOffset");
    for (auto& list : F.Offset) std::fill(list.begin(), list.end(), d);
  }
  if (in.CheckBoxIncludeCalib && in.EditGauge1CalibCoef != kSeeDetails &&
      !HasSemicolon(in.EditGauge1CalibCoef)) {
    for (auto& list : F.Gauge1CalibFunction)
      std::fill(list.begin(), list.end(), in.EditGauge1CalibCoef);
  }

  for (std::size_t f = 0; f < n; ++f)
    if (IsAscii(F.FilesTestParameters[f]) && F.HeadLineNo[f] < 0)
      return Refuse("The number of headlines must be greater or equal to zero", "EditNoHeadlines");
  // An ASCII file's channel numbers are measured against its total, so channel 4 of a file with 3
  // channels is refused. The KVX files are matched against their channel records in the next loop
  // instead.
  for (std::size_t f = 0; f < n; ++f) {
    const TDataFileTestParameters& p = F.FilesTestParameters[f];
    if (F.Gauge1ChannelNo[f].empty())
      return Refuse("No channels are selected for the file " + F.FileNames[f],
                    "EditGauge1CoulumnNo");
    if (!IsAscii(p)) continue;
    for (const std::int32_t c : F.Gauge1ChannelNo[f])
      if (c > p.TotalChanNo)
        return Refuse("The given channel no. is greater than the total channel no.",
                      "EditGauge1CoulumnNo");
  }
  for (std::size_t f = 0; f < n; ++f) {
    const TDataFileTestParameters& p = F.FilesTestParameters[f];
    if (!IsKVX(p)) continue;
    // The search covers the smaller of the stored records and the stated total, with a negative
    // total taken as 0, so the end iterator stays inside the array. Five records with a total of 3
    // give a search of the first three.
    const std::size_t count = std::min<std::size_t>(
        p.Channel.size(), static_cast<std::size_t>(std::max(p.TotalChanNo, 0)));
    for (const std::int32_t c : F.Gauge1ChannelNo[f]) {
      const bool found =
          std::any_of(p.Channel.begin(), p.Channel.begin() + static_cast<std::ptrdiff_t>(count),
                      [c](const ChannelRecord& r) { return r.ChannelNo == c; });
      if (!found) return Refuse("The given channel no. is not valid.", "EditGauge1CoulumnNo");
    }
  }
  // Written as a negated comparison so that a frequency that is not a number is refused too; a
  // test for "<= 0" would let it pass.
  for (std::size_t f = 0; f < n; ++f)
    if (!(F.SampleFreq[f] > 0.0))
      return Refuse("The sample frequency must be greater than zero", "EditSampleFreq");

  if (in.CheckBoxCustomOffset) {
    if (auto e = EditOffsetExit(in); e.Error()) return e;
    // Sized again after EditOffsetExit has worked on the model, because the loop indexes the list
    // up to n.
    F.Offset.resize(n);
    for (std::size_t f = 0; f < n; ++f) {
      if (F.Offset[f].size() == 1) F.Offset[f].assign(F.Gauge1ChannelNo[f].size(), F.Offset[f][0]);
      // After this test offset j belongs to channel j of the same file. Three offsets for two
      // channels end here.
      if (F.Offset[f].size() != F.Gauge1ChannelNo[f].size())
        return Refuse("The number of offsets do not match the number of given channels",
                      "EditOffset");
    }
  }
  if (in.CheckBoxIncludeCalib) {
    if (auto e = EditGauge1CalibCoefExit(in); e.Error()) return e;
    F.Gauge1CalibFunction.resize(n);
    for (std::size_t f = 0; f < n; ++f) {
      auto& list = F.Gauge1CalibFunction[f];
      if (list.size() == 1) list.assign(F.Gauge1ChannelNo[f].size(), list[0]);
      if (list.size() != F.Gauge1ChannelNo[f].size())
        return Refuse(
            "The number of calibration functions do not match the number of given channels",
            "EditGauge1CalibCoef");
    }
    for (const auto& list : F.Gauge1CalibFunction) {
      for (const std::string& fn : list) {
        // Declared inside the loop so that the message of one function cannot be taken for that of
        // the next.
        std::string error;
        ValidateCalibFunction(fn, error);
        if (!error.empty())
          return Refuse("Error in calibration function: " + fn, "EditGauge1CalibCoef");
      }
    }
  } else {
    // Without calibration each channel gets the identity "X", which replaces functions left over
    // from an earlier setting, such as "2*X".
    for (std::size_t f = 0; f < n; ++f)
      F.Gauge1CalibFunction[f].assign(F.Gauge1ChannelNo[f].size(), "X");
  }

  // Comes after the channel checks because the trial defines one variable for each selected
  // channel.
  if (auto e = TestModificationFunction(M); e.Error()) return e;

  // The outputs: an empty extension would write over the inputs themselves, and no output may
  // name a listed data file.
  for (const std::string& name : F.FileNames) {
    const std::string why = CheckModifiedSignalOutput(name, M.EditDataFilesOut, F.FileNames);
    if (!why.empty()) return Refuse(why, "EditDataFilesOut");
  }
  return {};
}

std::string MissingEquationChannel(const std::string& Equation,
                                   const TDynamicVectorInteger& Channels) {
  // Decides where a name starts and ends. The x in "exp(" follows an e and the X in "MAX(" follows
  // an A, so neither is taken for a channel.
  const auto isWordChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  };
  for (std::size_t i = 0; i < Equation.size(); ++i) {
    if ((Equation[i] != 'X' && Equation[i] != 'x') || (i > 0 && isWordChar(Equation[i - 1])))
      continue;
    // Runs j to the first character behind the digits, so "X12" is read as channel 12 and not as
    // channel 1 followed by a 2.
    std::size_t j = i + 1;
    while (j < Equation.size() && std::isdigit(static_cast<unsigned char>(Equation[j])) != 0) ++j;
    // A bare X or a name such as "X1a" is no channel name and is left for the parser to judge.
    if (j == i + 1 || (j < Equation.size() && isWordChar(Equation[j]))) continue;
    const std::string digits = Equation.substr(i + 1, j - i - 1);
    std::int32_t no = 0;
    // Nine digits fit in 32 bits, as 999999999 is below 2147483647. Longer numbers are not
    // converted and count as missing, and the message prints the digits as text, so "X99999999999"
    // appears in full.
    const bool fits = digits.size() <= 9 && TryEntryToInt(digits, no);
    if (fits && std::find(Channels.begin(), Channels.end(), no) != Channels.end()) continue;
    std::string given;
    for (std::size_t k = 0; k < Channels.size(); ++k)
      given += (k ? ", " : "") + IntToStr(Channels[k]);
    return "Error in modification equation: " + Equation.substr(i, j - i) + " names channel " +
           digits + ", which is not among the channels given (" + given + ")";
  }
  return {};
}

// Gauge1ChannelNo must have an entry for each file name. The names are tested before the parser
// runs, so that a missing channel is reported by its number and not by a parser message.
TFilteringCheck TestModificationFunction(const TModifySignalModel& M) {
  const TBatchFileArrays& F = M.Files();
  for (std::size_t f = 0; f < F.FileNames.size(); ++f) {
    const TDynamicVectorInteger& nos = F.Gauge1ChannelNo[f];
    if (const std::string missing = MissingEquationChannel(M.EditModificationEq, nos);
        !missing.empty())
      return Refuse(missing, "EditModificationEq");
    try {
      // The parser is given the addresses of these values, so the vector must not be resized after
      // the variables are defined and has to outlive the parser.
      TDynamicVector values(nos.size(), 1.0);
      // A new parser for each file, because the selected channels and with them the defined names
      // can differ between files.
      TExpressionParser parser;
      for (std::size_t j = 0; j < nos.size(); ++j)
        parser.DefineVariable("X" + IntToStr(nos[j]), &values[j]);
      parser.SetOptimize(true);
      const int index = parser.AddExpression(M.EditModificationEq);
      const double y = parser.GetResults(index);
      // A division by zero can give infinity without an exception, so the value itself is tested.
      // "X1/(X2-1)" is refused here, since X2 - 1 is 0 in the trial.
      if (!std::isfinite(y)) return Refuse("Error in modification equation", "EditModificationEq");
    } catch (const std::exception& e) {
      return Refuse(std::string("Error in modification expression. ") + e.what(),
                    "EditModificationEq");
    }
  }
  return {};
}

// Lists that a record cannot do without are read with at(), which throws on a bad index. Head
// lines, calibration, offset and frequency fall back to 0 or an empty list where the file has no
// entry.
TModifySignalResultsInputRecord FillModifyInputRecord(const TModifySignalModel& M, std::int32_t f,
                                                      const TMainSettings& Settings) {
  const TBatchFileArrays& F = M.Files();
  const auto i = static_cast<std::size_t>(f);
  const TDataFileTestParameters& p = F.FilesTestParameters.at(i);
  TModifySignalResultsInputRecord r;
  r.MarelogResultVersion = kModifyResultVersion;
  r.FileName = F.FileNames.at(i);
  r.DataFileOutExtension = M.EditDataFilesOut;
  r.FormatDataFile = p.FormatDataFile;
  r.KVXFormat = KVXFormatForDataFile(p.FormatDataFile, Settings);
  // The access time is needed as an argument of the call and is then dropped.
  TDateTime access = 0.0;
  GetFileDateTimes(r.FileName, r.FileCreated, access, r.FileLastModified);
  r.FileSize = GetFileSizeByName(r.FileName);
  r.HeadLineNo = i < F.HeadLineNo.size() ? F.HeadLineNo[i] : 0;
  r.Channel = p.Channel;
  r.Gauge1ChannelNo = F.Gauge1ChannelNo.at(i);
  r.Gauge1CalibFunction =
      i < F.Gauge1CalibFunction.size() ? F.Gauge1CalibFunction[i] : TDynamicVectorString{};
  // The offsets are copied whether or not the box is checked, so a reader of the record needs this
  // flag to tell whether they were asked for.
  r.CustomOffset = M.In.CheckBoxCustomOffset;
  r.Offset = i < F.Offset.size() ? F.Offset[i] : TDynamicVector{};
  r.SampleFreq = i < F.SampleFreq.size() ? F.SampleFreq[i] : 0.0;
  r.ModificationFunction = M.EditModificationEq;
  return r;
}

std::string ModifyErrorsMessage(const std::vector<std::string>& ErrorStrList) {
  // A run without errors gives an empty text, which has to be told apart from a message with no
  // lines between its opening and closing sentences.
  if (ErrorStrList.empty()) return {};
  std::string s = "The following errors occurred during calculation:\r\r";
  for (const std::string& line : ErrorStrList) s += line + "\r";
  s += "\rIf you think this is an error in Marelog please send an error report to ";
  s += kSupportEMail;
  return s;
}
