/*
 * Decides whether a calculation may start, and on the way brings the model's inputs into the shape
 * the calculation expects. The texts of the edits are tested for presence first; single values are
 * then written into the per-file vectors and rows, and the range and channel checks after that
 * read the model instead of the texts. Per-channel lists come late because their length is
 * compared with the channel rows, which must have been accepted by then. The first refusal returns
 * at once, and whatever was written into the model before it stays there.
 */
#include "analysis/timeseries/timeseries_validation.h"

#include <exception>
#include <filesystem>
#include <string>

#include "datafiles/zip_members.h"
#include "presentation/edit_rules.h"
#include "presentation/list_rules.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

using C = TTimeSeriesControl;

// Builds a refusal. An empty message with a control means that the user has already seen or
// answered something, so the caller only has to move the focus.
TTimeSeriesCheck Failed(const std::string& message, C control,
                        TPromptKind kind = TPromptKind::Information) {
  TTimeSeriesCheck c;
  c.Passed = false;
  c.Message = message;
  c.Control = control;
  c.Kind = kind;
  return c;
}

// An exact, case-sensitive comparison. It decides whether the headline count and the channel range
// checks apply to a file.
bool IsAscii(const TDataFileTestParameters& P) { return P.FormatDataFile == "ASCII"; }

// The refusal of a channel beyond the file's column count, with the file, the channel and the
// count so the user knows which entry to correct.
std::string ChannelAbove(const char* message, const TDataFileTestParameters& P, std::int32_t ch) {
  // Channel 9 in a file of 8 columns adds a second line such as "waves.txt: channel 9, the file
  // has 8"; the folder is left out of the name.
  return std::string(message) + "\n" + std::filesystem::path(P.FileName).filename().string() +
         ": channel " + std::to_string(ch) + ", the file has " + std::to_string(P.TotalChanNo);
}
// A semicolon anywhere makes the text a list, so "1;2" is never handed to the single-number
// conversions.
bool IsList(const std::string& t) { return t.find(';') != std::string::npos; }
// Finds the word in any mixture of cases and anywhere in the text, so "All" and "all channels"
// both count.
bool HasAll(const std::string& t) { return UpperCaseAscii(t).find("ALL") != std::string::npos; }

// Only grows the vector. Entries from n onwards keep their old values and are not removed.
template <class T>
void SetVector(std::vector<T>& v, std::size_t n, T value) {
  if (v.size() < n) v.resize(n);
  for (std::size_t f = 0; f < n; ++f) v[f] = value;
}
// Overwrites the values that a row already has and never changes the length of a row. A row of two
// channels given 0 becomes {0, 0}, while an empty or newly added row stays empty.
template <class T>
void SetMatrix(std::vector<std::vector<T>>& m, std::size_t n, T value) {
  if (m.size() < n) m.resize(n);
  for (std::size_t f = 0; f < n; ++f)
    for (auto& x : m[f]) x = value;
}

// Looks the number up among the channel records, since it need not equal a position in the list.
bool HasChannel(const TDataFileTestParameters& P, std::int32_t no) {
  for (const auto& ch : P.Channel)
    if (ch.ChannelNo == no) return true;
  return false;
}

// Lengthens one-value rows to the file's channel count; then the index of the first file whose
// row does not hold its channel count, or -1.
template <class T>
std::int32_t LengthenAndCount(std::vector<std::vector<T>>& m, const TDynamicMatrixInteger& channels,
                              std::size_t n) {
  // Rows added here are empty, so a file without any values fails the count below as soon as it
  // has a channel.
  if (m.size() < n) m.resize(n);
  for (std::size_t f = 0; f < n; ++f) {
    const std::size_t count = f < channels.size() ? channels[f].size() : 0;
    if (m[f].size() == 1) m[f].assign(count, m[f][0]);
  }
  // A separate pass, so that the one-value rows of all files are lengthened even when an early
  // file fails. Two values against three channels are a mismatch; only a single value is repeated.
  for (std::size_t f = 0; f < n; ++f) {
    const std::size_t count = f < channels.size() ? channels[f].size() : 0;
    if (m[f].size() != count) return static_cast<std::int32_t>(f);
  }
  return -1;
}

}  // namespace

TTimeSeriesCheck ValidateCalcInputs(TTimeSeriesRunModel& Model, TTimeSeriesEditTexts& Texts,
                                    TUserPrompt& Prompt,
                                    const TSpecifyNewDirectory& SpecifyNewDirectory) {
  auto& in = Model.Inputs;
  const std::int32_t DT = Model.Choices.DataType;
  const std::int32_t WT = Model.Choices.WaveType;
  // A negative file count is taken as zero; converted directly to the unsigned type it would
  // become a huge loop limit.
  const std::size_t n = static_cast<std::size_t>(std::max(in.NoDataFiles, 0));
  const std::string& Error = kTimeSeriesInputsNotValid;

  // 1.
  if (Texts.DataFiles.empty()) return Failed(Error, C::EditDataFiles);

  // 2. Missing files, each looked for again after the user named a new folder.
  for (std::size_t f = 0; f < n && f < in.Files.size();) {
    // The index moves on only when the file is found. After a new folder was given, the same index
    // is tested again, so the question is repeated until the file exists or the user gives up.
    if (FileOrZipMemberExists(in.Files[f])) {
      ++f;
      continue;
    }
    const TPromptAnswer a = Prompt.Ask(
        "The file: " + in.Files[f] + " no longer exists\r\r" + "Specify new directory for file?",
        TPromptKind::Error, TPromptButtons::YesNo);
    // The user has just answered the question, so the refusal carries no message of its own.
    if (a != TPromptAnswer::Yes) return Failed("", C::EditDataFiles);
    TDynamicVectorString newNames;
    // The callback is optional and calling an empty std::function would throw, hence the test
    // before the call. A list of another length is refused because the names are matched by index
    // with the headers and the other per-file inputs.
    if (!SpecifyNewDirectory ||
        !SpecifyNewDirectory(in.Files, static_cast<std::int32_t>(f), newNames) ||
        newNames.size() != in.Files.size())
      return Failed("", C::EditDataFiles);
    in.Files = newNames;
    // The headers are not read again; they only follow their files' new names (the add-files
    // dialog lists the files by them).
    for (std::size_t k = 0; k < in.Files.size() && k < in.FilesTestParameters.size(); ++k)
      in.FilesTestParameters[k].FileName = in.Files[k];
    // With one file the edit shows the file name itself, so both the text and the stored choice
    // must follow the new name.
    if (in.NoDataFiles == 1) Texts.DataFiles = Model.Choices.EditDataFiles = in.Files[0];
  }

  // One ASCII file among the selected ones is enough to make the headline count a required input.
  bool anyAscii = false;
  for (std::size_t f = 0; f < n && f < in.FilesTestParameters.size(); ++f)
    anyAscii = anyAscii || IsAscii(in.FilesTestParameters[f]);

  // 3. Texts that must not be empty.
  const bool thresholdForce = (DT == 2 || DT == 3) && Model.Choices.ThresholdForce != 0;
  const bool thresholdMoment = DT == 3 && Model.Choices.ThresholdMoments != 0;
  const bool dynamic = (DT == 2 || DT == 3) && Model.Choices.DynamicalAmpCorrection;
  // The order of the rows decides which empty edit gets the focus when several are empty. Water
  // depth appears twice with conditions that exclude each other: it is required for data type 0,
  // and for data type 1 only without the automatic depth.
  const struct {
    C control;
    bool condition;
  } required[] = {
      {C::EditNoHeadlines, anyAscii},
      {C::EditGauge1CoulumnNo, true},
      {C::EditGauge2CoulumnNo, DT == 3},
      {C::EditSampleFreq, true},
      {C::EditOffset, DT > 0},
      {C::EditOffset2, DT == 3},
      {C::EditGauge1CalibCoef, true},
      {C::EditGauge2CalibCoef, DT == 3},
      {C::EditLengthScale, true},
      {C::EditPointsToSkipStart, true},
      {C::EditPointsToSkipEnd, true},
      {C::EditRegularWavePeriod1, DT == 0 && WT > 0},
      {C::EditRegularWavePeriod2, DT == 0 && WT == 2},
      {C::EditElevationPressureTransducer, DT == 1},
      {C::EditWaterDepth, DT == 0},
      {C::EditWaterDepth, DT == 1 && !Model.Choices.AutomaticWaterDepth},
      {C::EditSeaBedSlope, DT <= 1 && WT == 0},
      {C::EditMinForceThreshold, thresholdForce},
      {C::EditMaxForceThreshold, thresholdForce},
      {C::EditMinMomentThreshold, thresholdMoment},
      {C::EditMaxMomentThreshold, thresholdMoment},
      {C::EditEigenFreq, dynamic},
      {C::EditDampingRatio, dynamic},
  };
  for (const auto& r : required)
    if (r.condition && Texts.Text(r.control).empty()) return Failed(Error, r.control);

  // 4. Single values into every file.
  try {
    // The See Details text stands for values kept per file, so the model already holds them and
    // nothing may overwrite them. For per-channel inputs a semicolon list is left out as well.
    const auto single = [](const std::string& t) { return t != kSeeDetails; };
    const auto noList = [&](const std::string& t) { return single(t) && !IsList(t); };
    if (anyAscii && single(Texts.NoHeadlines))
      SetVector(in.HeadLineNo, n, StrToInt(Texts.NoHeadlines));
    // Neither a list nor the word for all channels is a number, so in both cases the channel rows
    // already in the model are used as they stand.
    if (noList(Texts.Gauge1CoulumnNo) && !HasAll(Texts.Gauge1CoulumnNo))
      SetMatrix(in.Gauge1ChannelNo, n, StrToInt(Texts.Gauge1CoulumnNo));
    if (single(Texts.SampleFreq)) SetVector(in.SampleFreq, n, TypedStrToFloat(Texts.SampleFreq));
    if (DT > 0 && noList(Texts.Offset)) SetMatrix(in.Offset, n, TypedStrToFloat(Texts.Offset));
    if (noList(Texts.Gauge1CalibCoef)) SetMatrix(in.Gauge1CalibFunction, n, Texts.Gauge1CalibCoef);
    if (single(Texts.LengthScale)) SetVector(in.LengthScale, n, TypedStrToFloat(Texts.LengthScale));
    if (single(Texts.PointsToSkipStart))
      SetVector(in.PointsToSkipStart, n, StrToInt(Texts.PointsToSkipStart));
    // A typed -1 is written here like any other number; whether it is allowed is decided in step
    // 5.
    if (single(Texts.PointsToSkipEnd))
      SetVector(in.PointsToSkipEnd, n, StrToInt(Texts.PointsToSkipEnd));
    // The text of a hidden edit is ignored, and the periods in the model stay as they are.
    if (Texts.RegularWavePeriod1Visible && single(Texts.RegularWavePeriod1))
      SetVector(in.WavePeriod1, n, TypedStrToFloat(Texts.RegularWavePeriod1));
    if (Texts.RegularWavePeriod2Visible && single(Texts.RegularWavePeriod2))
      SetVector(in.WavePeriod2, n, TypedStrToFloat(Texts.RegularWavePeriod2));
    if (DT == 1 && noList(Texts.ElevationPressureTransducer))
      SetMatrix(in.ElevationPressure, n, TypedStrToFloat(Texts.ElevationPressureTransducer));
    if (DT <= 1 && Texts.WaterDepthEnabled && noList(Texts.WaterDepth))
      SetMatrix(in.WaterDepth, n, TypedStrToFloat(Texts.WaterDepth));
    if (DT <= 1 && WT == 0 && noList(Texts.SeaBedSlope))
      SetMatrix(in.SeaBedSlope, n, TypedStrToFloat(Texts.SeaBedSlope));
    if (thresholdForce && noList(Texts.MinForceThreshold))
      SetMatrix(in.MinForceThreshold, n, TypedStrToFloat(Texts.MinForceThreshold));
    if (thresholdForce && noList(Texts.MaxForceThreshold))
      SetMatrix(in.MaxForceThreshold, n, TypedStrToFloat(Texts.MaxForceThreshold));
    if (dynamic && single(Texts.EigenFreq))
      SetVector(in.EigenFreq, n, TypedStrToFloat(Texts.EigenFreq));
    if (dynamic && single(Texts.DampingRatio))
      SetVector(in.DampingRatio, n, TypedStrToFloat(Texts.DampingRatio));
  } catch (const EMarelogError& e) {
    // The text of the conversion error is shown unchanged. No control is named, because the
    // exception does not tell which of the conversions above raised it.
    return Failed(e.what(), C::None, TPromptKind::Error);
  }

  // 5. Ranges and channel numbers against the files.
  const auto& files = in.FilesTestParameters;
  // The checks that depend on the file format need a header, so they stop at the shorter of the
  // two counts.
  const std::size_t nf = std::min(n, files.size());
  // A missing entry reads as zero or as an empty row or text, which the checks below then judge
  // like a typed value: a missing sample frequency is 0 and is refused. The result is a copy, so
  // the loops over a row do not depend on a reference into the model.
  const auto at = [](const auto& v, std::size_t f) {
    return f < v.size() ? v[f] : typename std::decay_t<decltype(v)>::value_type{};
  };
  for (std::size_t f = 0; f < nf; ++f)
    if (IsAscii(files[f]) && at(in.HeadLineNo, f) < 0)
      return Failed("The number of headlines must be greater or equal to zero", C::EditNoHeadlines);
  // Minus one stands for automatic skipping and passes only for data types 0 and 1 with wave type
  // 0. With wave type 1 the lowest value is 0 and -1 is refused; -2 is refused in both cases.
  const bool automaticSkip = DT <= 1 && WT == 0;
  const std::int32_t lowest = automaticSkip ? -1 : 0;
  const char* skipMessage =
      automaticSkip
          ? "Number of points must be greater than or equel to zero (or -1 for automatic)!"
          : "Number of points must be greater than or equel to zero (automatic not allowed)!";
  for (std::size_t f = 0; f < n; ++f)
    if (at(in.PointsToSkipStart, f) < lowest) return Failed(skipMessage, C::EditPointsToSkipStart);
  for (std::size_t f = 0; f < n; ++f)
    if (at(in.PointsToSkipEnd, f) < lowest) return Failed(skipMessage, C::EditPointsToSkipEnd);
  const char* below = "The given channel no. is less or equal to zero.";
  const char* above = "The given channel no. is greater than the total channel no.";
  const char* invalid = "The given channel no. is not valid.";
  // The length of each row is also the channel count that the lists of step 6 are measured
  // against.
  const TDynamicMatrixInteger& rows = in.Gauge1ChannelNo;
  // Data type 3 keeps one channel number per gauge and file, the others a row of channels per
  // file. Each check passes over all files before the next begins, so a channel 0 in the second
  // file is reported ahead of a channel too high in the first.
  if (DT != 3) {
    for (std::size_t f = 0; f < nf; ++f)
      if (IsAscii(files[f]))
        for (std::int32_t ch : at(rows, f))
          if (ch < 1) return Failed(below, C::EditGauge1CoulumnNo);
  } else {
    for (std::size_t f = 0; f < nf; ++f)
      if (IsAscii(files[f]) && at(in.Gauge1ChannelNoForcesAndMoments, f) < 1)
        return Failed(below, C::EditGauge1CoulumnNo);
    for (std::size_t f = 0; f < nf; ++f)
      if (IsAscii(files[f]) && at(in.Gauge2ChannelNoForcesAndMoments, f) < 1)
        return Failed(below, C::EditGauge2CoulumnNo);
  }
  if (DT != 3) {
    for (std::size_t f = 0; f < nf; ++f)
      if (IsAscii(files[f]))
        for (std::int32_t ch : at(rows, f))
          if (ch > files[f].TotalChanNo)
            return Failed(ChannelAbove(above, files[f], ch), C::EditGauge1CoulumnNo);
  } else {
    for (std::size_t f = 0; f < nf; ++f)
      if (IsAscii(files[f]) && at(in.Gauge1ChannelNoForcesAndMoments, f) > files[f].TotalChanNo)
        return Failed(ChannelAbove(above, files[f], at(in.Gauge1ChannelNoForcesAndMoments, f)),
                      C::EditGauge1CoulumnNo);
    for (std::size_t f = 0; f < nf; ++f)
      if (IsAscii(files[f]) && at(in.Gauge2ChannelNoForcesAndMoments, f) > files[f].TotalChanNo)
        return Failed(ChannelAbove(above, files[f], at(in.Gauge2ChannelNoForcesAndMoments, f)),
                      C::EditGauge2CoulumnNo);
  }
  // These formats are checked against the channel numbers in the header instead of a range from 1
  // to the column count.
  if (DT != 3) {
    for (std::size_t f = 0; f < nf; ++f)
      if (IsKVXFormat(files[f].FormatDataFile))
        for (std::int32_t ch : at(rows, f))
          if (!HasChannel(files[f], ch)) return Failed(invalid, C::EditGauge1CoulumnNo);
    // Applies to every format. An empty row must be refused before step 6, where a one-value list
    // would shrink to zero values and count as matching.
    for (std::size_t f = 0; f < n; ++f)
      if (at(rows, f).empty())
        return Failed("Channels to analyse not specified", C::EditGauge1CoulumnNo);
  } else {
    for (std::size_t f = 0; f < nf; ++f)
      if (IsKVXFormat(files[f].FormatDataFile) &&
          !HasChannel(files[f], at(in.Gauge1ChannelNoForcesAndMoments, f)))
        return Failed(invalid, C::EditGauge1CoulumnNo);
    for (std::size_t f = 0; f < nf; ++f)
      if (IsKVXFormat(files[f].FormatDataFile) &&
          !HasChannel(files[f], at(in.Gauge2ChannelNoForcesAndMoments, f)))
        return Failed(invalid, C::EditGauge2CoulumnNo);
  }
  // Written as a negated comparison so that a value that is not a number is refused too.
  for (std::size_t f = 0; f < n; ++f)
    if (!(at(in.SampleFreq, f) > 0.0))
      return Failed("The sample frequency must be greater than zero", C::EditSampleFreq);

  // 6. Per-channel lists: parsed by their exit handlers, lengthened, counted.
  const auto exit = [&](C c) { return RunEditExit(Model, c, Texts, Prompt); };
  // Data type 0 is not checked for offsets, and data type 3 holds its offsets per gauge instead of
  // in channel rows.
  if (DT == 1 || DT == 2 || DT == 4) {
    exit(C::EditOffset);
    if (LengthenAndCount(in.Offset, rows, n) >= 0)
      return Failed("The number of offsets do not match the number of given channels",
                    C::EditOffset);
  }
  // A focus request means that the edit's own check refused the text and told the user, so no
  // second message is returned.
  if (exit(C::EditGauge1CalibCoef).Focus) return Failed("", C::EditGauge1CalibCoef);
  const auto calibError = [](const std::string& fn) { return !CheckCalibFunction(fn).empty(); };
  if (DT != 3) {
    // The count must come first: it also guarantees a row for each file, which the loop below
    // indexes without a bounds test.
    if (LengthenAndCount(in.Gauge1CalibFunction, rows, n) >= 0)
      return Failed("The number of calibration functions do not match the number of given channels",
                    C::EditGauge1CalibCoef);
    for (std::size_t f = 0; f < n; ++f)
      for (const auto& fn : in.Gauge1CalibFunction[f])
        if (calibError(fn))
          return Failed("Error in calibration function: " + fn, C::EditGauge1CalibCoef);
  } else {
    for (std::size_t f = 0; f < n; ++f) {
      const std::string fn = at(in.Gauge1CalibFunctionForcesAndMoments, f);
      if (calibError(fn))
        return Failed("Error in calibration function: " + fn, C::EditGauge1CalibCoef);
    }
    // The second gauge's edit is handled only after the first gauge's functions were accepted in
    // every file, so the focus goes to the first gauge when both are wrong.
    if (exit(C::EditGauge2CalibCoef).Focus) return Failed("", C::EditGauge2CalibCoef);
    for (std::size_t f = 0; f < n; ++f) {
      const std::string fn = at(in.Gauge2CalibFunctionForcesAndMoments, f);
      if (calibError(fn))
        return Failed("Error in calibration function: " + fn, C::EditGauge2CalibCoef);
    }
  }
  if (DT == 1) {
    exit(C::EditElevationPressureTransducer);
    if (LengthenAndCount(in.ElevationPressure, rows, n) >= 0)
      return Failed("The number of elevations do not match the number of given channels",
                    C::EditElevationPressureTransducer);
  }
  // With the automatic depth the typed depths are neither parsed nor counted, matching the
  // condition under which the edit may be empty.
  if (DT == 0 || (DT == 1 && !Model.Choices.AutomaticWaterDepth)) {
    exit(C::EditWaterDepth);
    if (LengthenAndCount(in.WaterDepth, rows, n) >= 0)
      return Failed("The number of water depths do not match the number of given channels",
                    C::EditWaterDepth);
  }
  if (DT <= 1 && WT == 0) {
    exit(C::EditSeaBedSlope);
    if (LengthenAndCount(in.SeaBedSlope, rows, n) >= 0)
      return Failed("The number of sea bed slopes do not match the number of given channels",
                    C::EditSeaBedSlope);
  }
  if (Model.Choices.ThresholdForce != 0) {
    const char* count = "The number of threshold values do not match the number of given channels";
    exit(C::EditMinForceThreshold);
    // For data type 3 the edit is still handled, but there is no row per channel to count.
    if (DT != 3 && LengthenAndCount(in.MinForceThreshold, rows, n) >= 0)
      return Failed(count, C::EditMinForceThreshold);
    exit(C::EditMaxForceThreshold);
    if (DT != 3 && LengthenAndCount(in.MaxForceThreshold, rows, n) >= 0)
      return Failed(count, C::EditMaxForceThreshold);
  }

  // 7. Forces and moments need the transducer set-up.
  if (DT == 3 &&
      (Model.Choices.Pos1 == Model.Choices.Pos2 || Model.Choices.MomentPosDirection == 0)) {
    // Equal positions or a direction of 0 mean that the set-up was not filled in. Being the last
    // check, it opens the set-up dialog only once all other inputs have passed.
    TTimeSeriesCheck c =
        Failed("You have not defined transducer setup", C::None, TPromptKind::Error);
    c.ShowTransducerSetup = true;
    return c;
  }
  // A default result is a pass with no message and no control.
  return {};
}
