/*
 * Carries a comparison of two measured signals from the texts typed in the window to its result.
 * CheckCompareInputs vets the texts first, and CompareRunFromEdits then parses those same texts
 * into a TCompareRun without checking them again, so the order matters. RunCompare reads signal 1
 * and then signal 2 through ReadCompareSignal, which picks a reader by file format, and hands both
 * to CompareSignals. Failures while reading surface as ECompareError naming the signal, and they
 * end the run before anything is compared.
 */
#include "processing/compare_run.h"

#include "datafiles/ascii_samples.h"
#include "datafiles/binary_data_file.h"
#include "datafiles/kvx_channel_files.h"
#include "presentation/edit_rules.h"
#include "types/number_text.h"

// Stops at the first refusal, so signal 1 is checked completely before signal 2, and the delay
// comes last. Focus is the control's base name plus the signal number, e.g. "EditOffset2" for k =
// 1.
TCompareCheck CheckCompareInputs(const TCompareSignalEdits (&Signal)[2],
                                 const TCompareSignalArrays& Arrays,
                                 const std::string& EditTimeDelayInput,
                                 const std::function<bool(const std::string&)>& Exists,
                                 const std::function<std::string(const std::string&)>& CalibError) {
  for (int k = 0; k < 2; ++k) {
    const TCompareSignalEdits& e = Signal[k];
    const std::string n = IntToStr(k + 1);
    const std::string& file = Arrays.FileName[static_cast<std::size_t>(k)];
    // The empty test comes first, so Exists is never called with an empty name.
    if (file.empty() || !Exists(file))
      return {"You must enter a valid filename", "EditDataFiles" + n};
    if (Arrays.FormatDataFile[static_cast<std::size_t>(k)] == "ASCII" && e.EditNoHeadlines.empty())
      return {"You must specify number of headlines", "EditNoHeadlines" + n};
    if (e.EditSampleFreq.empty())
      return {"You must specify the sample frequency", "EditSampleFreq" + n};
    if (e.CheckBoxCustomOffset && e.EditOffset.empty())
      return {"You must specify the offset", "EditOffset" + n};
    if (e.CheckBoxIncludeCalib) {
      if (e.EditGauge1CalibCoef.empty())
        return {"You must specify the calibration function", "EditGauge1CalibCoef" + n};
      if (!CalibError(e.EditGauge1CalibCoef).empty())
        return {"Error in calibration function: " + e.EditGauge1CalibCoef,
                "EditGauge1CalibCoef" + n};
    }
    if (e.EditPointsToSkipStart.empty())
      return {"You must specify the number of data points to skip", "EditPointsToSkipStart" + n};
    if (e.EditPointsToSkipEnd.empty())
      return {"You must specify the number of data points to skip", "EditPointsToSkipEnd" + n};
    // The numbers themselves (the edits' own checks normally keep them numeric).
    std::int32_t i = 0;
    // i and d only receive the parsed values for the range tests and are then dropped;
    // CompareRunFromEdits parses the texts again.
    double d = 0.0;
    if (Arrays.FormatDataFile[static_cast<std::size_t>(k)] == "ASCII" &&
        (!TryEntryToInt(e.EditNoHeadlines, i) || i < 0))
      return {kMustBeInteger, "EditNoHeadlines" + n};
    // Written as !(d > 0.0) rather than d <= 0.0 so that a NaN is refused too.
    if (!TryEntryToFloat(ReplaceCommas(e.EditSampleFreq), d) || !(d > 0.0))
      return {"Must be greater than 0", "EditSampleFreq" + n};
    if (e.CheckBoxCustomOffset && !TryEntryToFloat(ReplaceCommas(e.EditOffset), d))
      return {kNotValidFloat, "EditOffset" + n};
    if (!TryEntryToInt(e.EditPointsToSkipStart, i) || i < 0)
      return {kMustBeInteger, "EditPointsToSkipStart" + n};
    if (!TryEntryToInt(e.EditPointsToSkipEnd, i) || i < 0)
      return {kMustBeInteger, "EditPointsToSkipEnd" + n};
    if (e.ChannelIndex < 0) return {"You must select a channel", "ComboBoxChannelNumber" + n};
  }
  double d = 0.0;
  if (EditTimeDelayInput.empty()) return {"You must specify the delay", "EditTimeDelayInput"};
  if (!TryEntryToFloat(ReplaceCommas(EditTimeDelayInput), d))
    return {kNotValidFloat, "EditTimeDelayInput"};
  // An empty Message means accepted: Error() returns false.
  return {};
}

TDynamicVectorString ChannelComboItems(std::int32_t TotalChanNo, const ChannelArray& Channel) {
  TDynamicVectorString items;
  for (std::int32_t i = 0; i < TotalChanNo; ++i) {
    std::string item = (i + 1 < 10 ? "0" : "") + IntToStr(i + 1);
    // A table shorter than TotalChanNo leaves bare numbers at the end: 3 channels with 2 records
    // give "01: a", "02: b", "03".
    if (!Channel.empty() && static_cast<std::size_t>(i) < Channel.size())
      item += ": " + Channel[static_cast<std::size_t>(i)].ChannelName;
    items.push_back(item);
  }
  return items;
}

TDynamicVector ReadCompareSignal(const TCompareSignalRead& S, int SignalNo,
                                 const TMainSettings& Settings, std::atomic<double>& Progress) {
  const std::string prefix = "Error in reading signal from file no. " + IntToStr(SignalNo) + ". ";
  // Combo items count from 0 and channel numbers from 1: index 3 asks for channel 4.
  const TDynamicVectorInteger nos{S.ChannelIndex + 1};
  // An empty function is replaced by "X", the same text CompareRunFromEdits sets when calibration
  // is switched off.
  const TDynamicVectorString calib{S.CalibFunction.empty() ? std::string("X") : S.CalibFunction};
  TDynamicVector offset{S.Offset};
  TDynamicMatrix data;
  // The reader's samples arrive in data through this result, so data and offset must outlive the
  // read.
  TSampleReadResult read{.Data = data, .Offset = offset};
  // Stays false throughout: a read started here runs until it finishes or fails.
  const std::atomic<bool> stop{false};
  try {
    if (S.FormatDataFile == "ASCII" || S.FormatDataFile == "Binary") {
      const TSampleReadRequest request{.FileName = S.FileName,
                                       .ChannelNos = nos,
                                       .CalibFunctions = calib,
                                       .HeadLineNo = S.HeadLineNo,
                                       .PointsToSkipStart = S.SkipStart,
                                       .PointsToSkipEnd = S.SkipEnd,
                                       .SubtractCustomOffset = S.CustomOffset,
                                       .Settings = Settings};
      if (S.FormatDataFile == "ASCII") {
        ReadAsciiSamples(request, read, Progress, stop);
      } else {
        ReadBinarySamples(request, read, Progress, stop);
      }
    } else if (S.FormatDataFile.compare(0, 14, "BinaerGWK16Bit") == 0) {
      // The channel is the table's entry at ChannelIndex, not looked up by number.
      const std::size_t c = static_cast<std::size_t>(S.ChannelIndex);
      // An index beyond the table, or any index with an empty table, falls back to a default
      // record and to the number ChannelIndex + 1.
      const ChannelRecord r = c < S.Channel.size() ? S.Channel[c] : ChannelRecord{};
      const TDynamicVectorInteger channelNos{c < S.Channel.size() ? r.ChannelNo
                                                                  : S.ChannelIndex + 1};
      // The lists hold one entry apiece, in step with the single number in channelNos.
      const TKVXReadOptions kvx{.SkipStoreXXPoints = {r.SkipStoreXXPoints},
                                .Ranges = {r.Range},
                                .RangeVolts = {r.RangeVolt},
                                .KVXFormat = KVXFormatForDataFile(S.FormatDataFile, Settings)};
      ReadKVXSamples({.FileName = S.FileName,
                      .ChannelNos = channelNos,
                      .CalibFunctions = calib,
                      .PointsToSkipStart = S.SkipStart,
                      .PointsToSkipEnd = S.SkipEnd,
                      .SubtractCustomOffset = S.CustomOffset,
                      .Settings = Settings},
                     kvx, read, Progress, stop);
    } else {
      throw ECompareError(prefix + "Data file format not supported");
    }
  } catch (const ECompareError&) {
    // The unsupported-format error already carries the prefix. This handler must stay ahead of the
    // general one, which would otherwise prepend it a second time.
    throw;
  } catch (const std::exception& e) {
    throw ECompareError(prefix + e.what());
  }
  if (read.Error || data.empty()) throw ECompareError(prefix + "The file could not be read");
  // data[0] is an element, not a local variable, so without the explicit move the whole sample
  // vector would be copied.
  return std::move(data[0]);
}

// Run is taken by value because its signals are filled in here and then moved on; the caller's
// copy keeps its state.
TCompareResult RunCompare(TCompareRun Run, const TMainSettings& Settings,
                          const std::function<void(const TCompareProgress&)>& Report) {
  std::atomic<double> progress{0.0};
  for (int k = 0; k < 2; ++k) {
    // Report may be empty, and calling an empty std::function throws.
    if (Report) {
      TCompareProgress p;
      // Gives 0 before the first file and 0.5 before the second; CompareSignals sets it to 1. With
      // all three analyses on, CompareTotalProgress turns 0.5 into 5 * 0.5 / 25 = 10 %.
      p.Read = 0.5 * k;
      p.Text = "Reading Signal " + IntToStr(k + 1) + ": " + Run.Signal[k].FileName;
      Report(p);
    }
    (k == 0 ? Run.Input.Signal1 : Run.Input.Signal2) =
        ReadCompareSignal(Run.Signal[k], k + 1, Settings, progress);
  }
  return CompareSignals(std::move(Run.Input), Run.Options, Report);
}

// Parse results are ignored here, so the edits must have passed CheckCompareInputs. Options, time
// window and plot mode keep their defaults until the caller sets them.
TCompareRun CompareRunFromEdits(const TCompareSignalEdits (&Signal)[2],
                                const TCompareSignalArrays& Arrays,
                                const std::string& EditTimeDelayInput) {
  TCompareRun run;
  for (int k = 0; k < 2; ++k) {
    const TCompareSignalEdits& e = Signal[k];
    const auto u = static_cast<std::size_t>(k);
    TCompareSignalRead& s = run.Signal[k];
    s.FileName = Arrays.FileName[u];
    s.FormatDataFile = Arrays.FormatDataFile[u];
    // Only ASCII files use the typed headline count; other formats take the one stored in Arrays.
    if (s.FormatDataFile == "ASCII")
      TryEntryToInt(e.EditNoHeadlines, s.HeadLineNo);
    else
      s.HeadLineNo = Arrays.HeadlineNo[u];
    s.ChannelIndex = e.ChannelIndex;
    s.Channel = Arrays.Channel[k];
    s.CalibFunction = e.CheckBoxIncludeCalib ? RemoveBlanks(e.EditGauge1CalibCoef) : "X";
    s.CustomOffset = e.CheckBoxCustomOffset;
    // With the box unticked the text is not parsed, matching the check that skips it, and Offset
    // stays 0.
    if (e.CheckBoxCustomOffset) TryEntryToFloat(ReplaceCommas(e.EditOffset), s.Offset);
    TryEntryToInt(e.EditPointsToSkipStart, s.SkipStart);
    TryEntryToInt(e.EditPointsToSkipEnd, s.SkipEnd);
    double fs = 0.0;
    TryEntryToFloat(ReplaceCommas(e.EditSampleFreq), fs);
    (k == 0 ? run.Input.SampleFreq1 : run.Input.SampleFreq2) = fs;
  }
  // CompareSignals places sample n of signal 2 at n / fs2 - TimeDelay: at 10 Hz and a delay of 0.5
  // s, its sample 5 falls on time 0.
  TryEntryToFloat(ReplaceCommas(EditTimeDelayInput), run.Input.TimeDelay);
  return run;
}
