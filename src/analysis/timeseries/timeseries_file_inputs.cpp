/*
 * Moves values between the edits of the time series window and the per-file input vectors of the
 * run model. An exit handler parses one edit's text, stores it for the files and returns a
 * TEditExit with the text to show, messages, a focus request and texts for other edits;
 * RunEditExit picks the handler and applies that result. When the file list changes,
 * MergeAddedFiles first brings the vectors into the new file order, and ButtonAddFilesOKClick then
 * rebuilds the texts from them and runs the exits so that model and edits agree. Channel lists
 * have to be settled before calibrations and offsets, because those are stored per channel
 * position.
 */
#include "analysis/timeseries/timeseries_file_inputs.h"

#include <algorithm>
#include <utility>

#include "datafiles/zip_members.h"
#include "presentation/channel_hints.h"
#include "presentation/edit_rules.h"
#include "presentation/list_rules.h"
#include "presentation/per_file_values.h"
#include "types/number_text.h"

namespace {

constexpr const char* kTimeColumnStart = "You have selected channel 1 for the file: ";

// The see-details text stands for values that differ between files. It is not a value itself, so
// handlers must not store it over the per-file ones.
bool IsSeeDetails(const std::string& t) { return t == kSeeDetails; }
bool IsDataType3(const TTimeSeriesRunModel& m) {
  return m.Choices.DataType == kDataTypeForcesAndMoments;
}
std::int32_t Count(const TTimeSeriesRunModel& m) { return m.Inputs.NoDataFiles; }

// Turns the outcome of a single-value check into an exit result. The focus is requested only when
// the text was refused.
TEditExit FromCheck(const TEditCheck& c) {
  TEditExit e;
  e.Text = c.Text;
  if (!c.Accepted()) {
    e.Messages.push_back({c.Message, TPromptKind::Warning});
    e.Focus = true;
  }
  return e;
}
// Same for list texts, which can give several messages; one message is enough to request the
// focus.
TEditExit FromList(const TListEditResult& r) {
  TEditExit e;
  e.Text = r.Text;
  for (const auto& m : r.Messages) e.Messages.push_back({m, TPromptKind::Warning});
  e.Focus = !r.Messages.empty();
  return e;
}
// Adds a refusal found after the text was parsed. It touches only the result, so a value the
// parser has already stored in the model is not taken back here.
void Fail(TEditExit& e, const std::string& message, TPromptKind kind = TPromptKind::Warning) {
  e.Messages.push_back({message, kind});
  e.Focus = true;
}

template <class T>
T First(const std::vector<T>& v) {
  // An empty vector reads as zero. The sample frequency and length scale checks would refuse that
  // zero, which is why they also ask for a file count above zero.
  return v.empty() ? T{} : v.front();
}

bool AsciiWithTimeColumn(const TDataFileTestParameters& P) {
  return P.FormatDataFile == "ASCII" && P.FirstColumnTime;
}

std::string FileNameAt(const TTimeSeriesRunModel& m, std::size_t f) {
  // The name is used only in messages, so a file list shorter than the parameter list gives an
  // empty name instead of a read past the end.
  return f < m.Inputs.Files.size() ? m.Inputs.Files[f] : std::string();
}

// Collects what the channel list parser needs to know about each file: the channel count, the
// format and the channel numbers in its table.
std::vector<TChannelListFile> ChannelListFiles(const TTimeSeriesRunModel& m) {
  std::vector<TChannelListFile> files;
  for (const auto& P : m.Inputs.FilesTestParameters) {
    TChannelListFile f;
    f.TotalChanNo = P.TotalChanNo;
    f.FormatDataFile = P.FormatDataFile;
    for (const auto& ch : P.Channel) f.TableChannelNos.push_back(ch.ChannelNo);
    files.push_back(std::move(f));
  }
  return files;
}

// Searches by channel number, not by position in the table, and returns the first match. The
// pointer refers into P and must not outlive a change of its channel table.
const ChannelRecord* FindChannel(const TDataFileTestParameters& P, std::int32_t No) {
  for (const auto& ch : P.Channel)
    if (ch.ChannelNo == No) return &ch;
  return nullptr;
}

TEditExit ApplyFloat(TTimeSeriesRunModel& m, const std::string& text, TDynamicVector& v) {
  return FromCheck(ApplyFloatTextToFiles(text, Count(m), v));
}
TEditExit ApplyFloatList(TTimeSeriesRunModel& m, const std::string& text, TDynamicMatrix& v) {
  // Returned unchanged and accepted, so the differing lists of the files survive a visit to the
  // edit.
  if (IsSeeDetails(text)) return TEditExit{text, {}, false, {}};
  return FromList(ApplyFloatListText(text, Count(m), v));
}

// Shared by the start and end edits. The text is stored first, and the range is then judged on the
// first file's value.
TEditExit PointsToSkipExit(TTimeSeriesRunModel& m, const std::string& text,
                           TDynamicVectorInteger& v) {
  TEditExit e = FromCheck(ApplyIntegerTextToFiles(text, Count(m), v));
  if (!e.Accepted() || text.empty() || v.empty() || Count(m) < 1) return e;
  // The value -1 asks for automatic skipping and is accepted only for elevation data, measured
  // directly or from pressure, with irregular waves. There -1 passes and -2 is refused; for forces
  // -1 is refused too.
  const bool automaticAllowed = (m.Choices.DataType == kDataTypeElevation ||
                                 m.Choices.DataType == kDataTypeElevationFromPressure) &&
                                m.Choices.WaveType == kWaveTypeIrregular;
  if (automaticAllowed && v[0] < -1)
    Fail(e, "Number of points must be greater than or equel to zero (or -1 for automatic)!");
  if (!automaticAllowed && v[0] < 0)
    Fail(e, "Number of points must be greater than or equel to zero (automatic not allowed)!");
  return e;
}

}  // namespace

// Maps a control to its text and returns a reference, so the same lookup serves for reading and
// for writing back. A new edit needs a case here as well as in RunEditExit.
std::string& TTimeSeriesEditTexts::Text(TTimeSeriesControl Control) {
  switch (Control) {
    case TTimeSeriesControl::EditDataFiles:
      return DataFiles;
    case TTimeSeriesControl::EditNoHeadlines:
      return NoHeadlines;
    case TTimeSeriesControl::EditSampleFreq:
      return SampleFreq;
    case TTimeSeriesControl::EditLengthScale:
      return LengthScale;
    case TTimeSeriesControl::EditGauge1CoulumnNo:
      return Gauge1CoulumnNo;
    case TTimeSeriesControl::EditGauge2CoulumnNo:
      return Gauge2CoulumnNo;
    case TTimeSeriesControl::EditGauge1CalibCoef:
      return Gauge1CalibCoef;
    case TTimeSeriesControl::EditGauge2CalibCoef:
      return Gauge2CalibCoef;
    case TTimeSeriesControl::EditOffset:
      return Offset;
    case TTimeSeriesControl::EditOffset2:
      return Offset2;
    case TTimeSeriesControl::EditPointsToSkipStart:
      return PointsToSkipStart;
    case TTimeSeriesControl::EditPointsToSkipEnd:
      return PointsToSkipEnd;
    case TTimeSeriesControl::EditRegularWavePeriod1:
      return RegularWavePeriod1;
    case TTimeSeriesControl::EditRegularWavePeriod2:
      return RegularWavePeriod2;
    case TTimeSeriesControl::EditElevationPressureTransducer:
      return ElevationPressureTransducer;
    case TTimeSeriesControl::EditWaterDepth:
      return WaterDepth;
    case TTimeSeriesControl::EditSeaBedSlope:
      return SeaBedSlope;
    case TTimeSeriesControl::EditMinForceThreshold:
      return MinForceThreshold;
    case TTimeSeriesControl::EditMaxForceThreshold:
      return MaxForceThreshold;
    case TTimeSeriesControl::EditMinMomentThreshold:
      return MinMomentThreshold;
    case TTimeSeriesControl::EditMaxMomentThreshold:
      return MaxMomentThreshold;
    case TTimeSeriesControl::EditEigenFreq:
      return EigenFreq;
    case TTimeSeriesControl::EditDampingRatio:
      return DampingRatio;
    case TTimeSeriesControl::None:
      break;
  }
  // A control without a text gets this shared scratch string. It is emptied at each request, so
  // whatever was written to it earlier is gone.
  static std::string none;
  none.clear();
  return none;
}

TEditExit EditNoHeadlinesExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  auto& v = Model.Inputs.HeadLineNo;
  TEditExit e = FromCheck(ApplyIntegerTextToFiles(Text, Count(Model), v));
  // Zero headlines is valid; only a negative number is refused. An empty edit is left without a
  // complaint here.
  if (e.Accepted() && !Text.empty() && Count(Model) > 0 && First(v) < 0)
    Fail(e, "Number of headlines must be greater than or equel to zero!");
  return e;
}

TEditExit EditSampleFreqExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  auto& v = Model.Inputs.SampleFreq;
  TEditExit e = ApplyFloat(Model, Text, v);
  // The range test is skipped for the see-details text, where no single number was entered, and
  // without files, where First would return 0 and raise a false warning.
  if (e.Accepted() && !Text.empty() && !IsSeeDetails(Text) && Count(Model) > 0 && First(v) <= 0.0)
    Fail(e, "Sample frequency must be greater than zero!");
  return e;
}

TEditExit EditLengthScaleExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  auto& v = Model.Inputs.LengthScale;
  TEditExit e = ApplyFloat(Model, Text, v);
  // Zero is refused along with negative values, under the same exceptions as for the sample
  // frequency.
  if (e.Accepted() && !Text.empty() && !IsSeeDetails(Text) && Count(Model) > 0 && First(v) <= 0.0)
    Fail(e, "Length scale must be greater than zero!");
  return e;
}

TEditExit EditPointsToSkipStartExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  return PointsToSkipExit(Model, Text, Model.Inputs.PointsToSkipStart);
}
TEditExit EditPointsToSkipEndExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  return PointsToSkipExit(Model, Text, Model.Inputs.PointsToSkipEnd);
}
TEditExit EditRegularWavePeriod1Exit(TTimeSeriesRunModel& Model, const std::string& Text) {
  return ApplyFloat(Model, Text, Model.Inputs.WavePeriod1);
}
TEditExit EditRegularWavePeriod2Exit(TTimeSeriesRunModel& Model, const std::string& Text) {
  return ApplyFloat(Model, Text, Model.Inputs.WavePeriod2);
}

TEditExit EditGauge1CalibCoefExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  if (IsSeeDetails(Text)) return TEditExit{Text, {}, false, {}};
  auto& in = Model.Inputs;
  // Forces and moments have one function per file and gauge. The other data types have one per
  // channel, so that parser also gets the channel numbers, which must already be up to date.
  if (IsDataType3(Model))
    return FromCheck(
        ApplyCalibrationTextToFiles(Text, Count(Model), in.Gauge1CalibFunctionForcesAndMoments));
  return FromList(
      ApplyCalibrationListText(Text, Count(Model), in.Gauge1ChannelNo, in.Gauge1CalibFunction));
}

TEditExit EditGauge2CalibCoefExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  if (IsSeeDetails(Text)) return TEditExit{Text, {}, false, {}};
  return FromCheck(ApplyCalibrationTextToFiles(Text, Count(Model),
                                               Model.Inputs.Gauge2CalibFunctionForcesAndMoments));
}

TEditExit EditOffsetExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  if (IsSeeDetails(Text)) return TEditExit{Text, {}, false, {}};
  // Forces and moments keep a single offset per file in a vector of their own, while the other
  // data types keep a list per channel. The force thresholds below are divided in the same way.
  if (IsDataType3(Model)) return ApplyFloat(Model, Text, Model.Inputs.Offset1ForcesAndMoments);
  return ApplyFloatList(Model, Text, Model.Inputs.Offset);
}
TEditExit EditOffset2Exit(TTimeSeriesRunModel& Model, const std::string& Text) {
  return ApplyFloat(Model, Text, Model.Inputs.Offset2ForcesAndMoments);
}
TEditExit EditMinForceThresholdExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  if (IsDataType3(Model))
    return ApplyFloat(Model, Text, Model.Inputs.MinForceThresholdForcesAndMoments);
  return ApplyFloatList(Model, Text, Model.Inputs.MinForceThreshold);
}
TEditExit EditMaxForceThresholdExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  if (IsDataType3(Model))
    return ApplyFloat(Model, Text, Model.Inputs.MaxForceThresholdForcesAndMoments);
  return ApplyFloatList(Model, Text, Model.Inputs.MaxForceThreshold);
}
TEditExit EditMinMomentThresholdExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  return ApplyFloat(Model, Text, Model.Inputs.MinMomentThresholdForcesAndMoments);
}
TEditExit EditMaxMomentThresholdExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  return ApplyFloat(Model, Text, Model.Inputs.MaxMomentThresholdForcesAndMoments);
}
TEditExit EditWaterDepthExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  return ApplyFloatList(Model, Text, Model.Inputs.WaterDepth);
}
TEditExit EditElevationPressureTransducerExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  return ApplyFloatList(Model, Text, Model.Inputs.ElevationPressure);
}
TEditExit EditSeaBedSlopeExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  return ApplyFloatList(Model, Text, Model.Inputs.SeaBedSlope);
}
TEditExit EditEigenFreqExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  return ApplyFloat(Model, Text, Model.Inputs.EigenFreq);
}
TEditExit EditDampingRatioExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  return ApplyFloat(Model, Text, Model.Inputs.DampingRatio);
}

// Takes offset and calibration function of each selected channel from the files' channel tables,
// stores them in the model and returns the new edit texts in OtherTexts. Nothing happens without
// files, without a channel text or while a calculation runs.
TEditExit SetChannelCalibrationsFromFiles(TTimeSeriesRunModel& Model,
                                          const std::string& Gauge1ChannelText) {
  TEditExit e;
  auto& in = Model.Inputs;
  const std::int32_t n = Count(Model);
  if (n < 1 || Model.Choices.Calculating || Gauge1ChannelText.empty()) return e;
  const std::size_t un = static_cast<std::size_t>(n);
  // Only grows the vectors; entries beyond the current file count are kept.
  in.Offset.resize(std::max(in.Offset.size(), un));
  in.Gauge1CalibFunction.resize(std::max(in.Gauge1CalibFunction.size(), un));
  for (std::size_t f = 0; f < un; ++f) {
    // The conditional yields a temporary, a copy of the row or an empty list, and the reference
    // keeps it alive for this pass of the loop.
    const auto& chans =
        f < in.Gauge1ChannelNo.size() ? in.Gauge1ChannelNo[f] : TDynamicVectorInteger{};
    // One offset per selected channel: with channels {2, 5}, position 0 belongs to channel 2 and
    // position 1 to channel 5. Positions added here start at 0.0 and with an empty function.
    in.Offset[f].resize(chans.size(), 0.0);
    in.Gauge1CalibFunction[f].resize(chans.size());
    if (f >= in.FilesTestParameters.size()) continue;
    for (std::size_t c = 0; c < chans.size(); ++c) {
      // A channel missing from the table keeps what its position already held.
      if (const ChannelRecord* ch = FindChannel(in.FilesTestParameters[f], chans[c])) {
        in.Offset[f][c] = ch->ZeroVolt;
        in.Gauge1CalibFunction[f][c] = ch->CalibFunction;
      }
    }
  }
  // The vectors can be longer than the file count, so only the first n rows go into the texts.
  const TDynamicMatrix offsets(in.Offset.begin(), in.Offset.begin() + n);
  const TDynamicMatrixString calibs(in.Gauge1CalibFunction.begin(),
                                    in.Gauge1CalibFunction.begin() + n);
  // For elevation data the offsets are stored in the model as well, but the offset edit is not
  // given a new text.
  if (Model.Choices.DataType != kDataTypeElevation)
    e.OtherTexts.emplace_back(TTimeSeriesControl::EditOffset, ShowFloatListsText(offsets));
  e.OtherTexts.emplace_back(TTimeSeriesControl::EditGauge1CalibCoef, ShowStringListsText(calibs));
  return e;
}

namespace {
// One moment gauge from the channel tables: its offset and function per file, and the edits.
void MomentGaugeFromFiles(TTimeSeriesRunModel& m, const TDynamicVectorInteger& channels,
                          TDynamicVector& offsets, TDynamicVectorString& calibs,
                          TTimeSeriesControl offsetEdit, TTimeSeriesControl calibEdit,
                          TEditExit& e) {
  // The caller has made sure that there is at least one file, which the reads of element 0 further
  // down rely on.
  const std::size_t n = static_cast<std::size_t>(Count(m));
  offsets.resize(std::max(offsets.size(), n), 0.0);
  calibs.resize(std::max(calibs.size(), n));
  for (std::size_t f = 0; f < n && f < m.Inputs.FilesTestParameters.size(); ++f) {
    // A file without a channel entry, or whose channel is not in its table, keeps its present
    // offset and function.
    if (f >= channels.size()) continue;
    if (const ChannelRecord* ch = FindChannel(m.Inputs.FilesTestParameters[f], channels[f])) {
      offsets[f] = ch->ZeroVolt;
      calibs[f] = ch->CalibFunction;
    }
  }
  // Offset and function are compared separately. Offsets 0.1, 0.1, 0.2 with equal functions show
  // see-details in the offset edit but the common function in the other.
  bool sameOffset = true, sameCalib = true;
  for (std::size_t f = 1; f < n; ++f) {
    sameOffset = sameOffset && offsets[f] == offsets[0];
    sameCalib = sameCalib && calibs[f] == calibs[0];
  }
  e.OtherTexts.emplace_back(offsetEdit, sameOffset ? FloatToStrGeneral(offsets[0]) : kSeeDetails);
  e.OtherTexts.emplace_back(calibEdit, sameCalib ? calibs[0] : std::string(kSeeDetails));
}
}  // namespace

// Handles each gauge only when its channel text is not empty. A caller that changed one gauge
// passes an empty text for the other, which leaves that gauge's values and edits alone.
TEditExit SetMomentGaugeCalibrationsFromFiles(TTimeSeriesRunModel& Model,
                                              const std::string& Gauge1ChannelText,
                                              const std::string& Gauge2ChannelText) {
  TEditExit e;
  auto& in = Model.Inputs;
  if (Count(Model) < 1 || Model.Choices.Calculating) return e;
  if (!Gauge1ChannelText.empty())
    MomentGaugeFromFiles(Model, in.Gauge1ChannelNoForcesAndMoments, in.Offset1ForcesAndMoments,
                         in.Gauge1CalibFunctionForcesAndMoments, TTimeSeriesControl::EditOffset,
                         TTimeSeriesControl::EditGauge1CalibCoef, e);
  if (!Gauge2ChannelText.empty())
    MomentGaugeFromFiles(Model, in.Gauge2ChannelNoForcesAndMoments, in.Offset2ForcesAndMoments,
                         in.Gauge2CalibFunctionForcesAndMoments, TTimeSeriesControl::EditOffset2,
                         TTimeSeriesControl::EditGauge2CalibCoef, e);
  return e;
}

namespace {
// The time-column notice of a moment channel: true when shown (the handler stops).
bool MomentTimeColumnNotice(const TTimeSeriesRunModel& m, const TDynamicVectorInteger& channels,
                            TEditExit& e) {
  const auto& files = m.Inputs.FilesTestParameters;
  // Stops at the first file concerned, so one notice is given even if several files have the same
  // problem.
  for (std::size_t f = 0; f < files.size() && f < static_cast<std::size_t>(Count(m)); ++f) {
    if (AsciiWithTimeColumn(files[f]) && f < channels.size() && channels[f] == 1) {
      e.Messages.push_back(
          {kTimeColumnStart + FileNameAt(m, f) + " which is autodetected to be time!",
           TPromptKind::Information});
      return true;
    }
  }
  return false;
}
}  // namespace

// Stores the channel selection, deals with time columns and then refreshes calibrations and
// offsets from the channel tables. For forces and moments there is one channel per file; otherwise
// each file has a list, and the user is asked about channels that hold the time. An early return
// leaves the calibrations as they were, although the channel numbers are already stored.
TEditExit EditGauge1CoulumnNoExit(TTimeSeriesRunModel& Model, const std::string& Text,
                                  TUserPrompt& Prompt) {
  auto& in = Model.Inputs;
  const std::int32_t n = Count(Model);
  if (IsDataType3(Model)) {
    TEditExit e = FromCheck(ApplyIntegerTextToFiles(Text, n, in.Gauge1ChannelNoForcesAndMoments));
    if (!e.Accepted()) return e;
    if (!Text.empty() && n > 0 && First(in.Gauge1ChannelNoForcesAndMoments) < 1) {
      Fail(e, "Column number must be greater than zero!");
      return e;
    }
    // Here the channel is only reported, not removed, since a gauge has just the one. The
    // calibration of a time column is not read.
    if (MomentTimeColumnNotice(Model, in.Gauge1ChannelNoForcesAndMoments, e)) return e;
    TEditExit cal = SetMomentGaugeCalibrationsFromFiles(Model, Text, "");
    // Only the texts for the other edits are taken over; the text and messages of this edit stay
    // as found above.
    e.OtherTexts = std::move(cal.OtherTexts);
    return e;
  }
  TEditExit e{Text, {}, false, {}};
  // With the see-details text the stored lists are kept, but they still pass through the
  // time-column and channel checks below.
  if (!IsSeeDetails(Text)) {
    e = FromList(ApplyChannelListText(Text, n, ChannelListFiles(Model), in.Gauge1ChannelNo));
    if (!e.Accepted()) return e;
  }
  // The loops below index the parameters and the channel rows together, so the shortest of them
  // sets the limit. A negative count is raised to 0 before the cast, which would otherwise make it
  // huge.
  const std::size_t un =
      std::min(static_cast<std::size_t>(std::max(n, 0)),
               std::min(in.FilesTestParameters.size(), in.Gauge1ChannelNo.size()));
  // For all channels the time column is dropped without a question. The first entry of the row is
  // taken to be that column: {1, 2, 3} becomes {2, 3}, and the question loop then finds no channel
  // 1. Blanks and letter case in the text do not matter.
  if (UpperCaseAscii(RemoveBlanks(Text)) == "ALL") {
    for (std::size_t f = 0; f < un; ++f)
      if (AsciiWithTimeColumn(in.FilesTestParameters[f]) && !in.Gauge1ChannelNo[f].empty())
        in.Gauge1ChannelNo[f].erase(in.Gauge1ChannelNo[f].begin());
  }
  bool removed = false;
  for (std::size_t f = 0; f < un; ++f) {
    if (!AsciiWithTimeColumn(in.FilesTestParameters[f])) continue;
    auto& row = in.Gauge1ChannelNo[f];
    // The index moves on only when an entry is kept, because an erase shifts the next entry into
    // position k. For {1, 2, 1}, a Yes at k = 0 leaves {2, 1}, and the second 1 is asked about at
    // k = 1.
    for (std::size_t k = 0; k < row.size();) {
      if (row[k] != 1) {
        ++k;
        continue;
      }
      const TPromptAnswer a =
          Prompt.Ask(kTimeColumnStart + FileNameAt(Model, f) + " which is autodetected to be time" +
                         kTwoReturns + "Do you want to exclude this channel?",
                     TPromptKind::Information, TPromptButtons::YesNo);
      if (a == TPromptAnswer::Yes) {
        row.erase(row.begin() + static_cast<std::ptrdiff_t>(k));
        removed = true;
      } else {
        ++k;
      }
    }
  }
  // The typed text still names the removed channels, so it is rebuilt from the lists. After the
  // silent removal for all channels it stays as typed.
  if (removed) {
    e.Text = ShowIntegerListsText(TDynamicMatrixInteger(
        in.Gauge1ChannelNo.begin(), in.Gauge1ChannelNo.begin() + static_cast<std::ptrdiff_t>(un)));
  }
  for (std::size_t f = 0; f < un; ++f) {
    const auto& P = in.FilesTestParameters[f];
    // Only files of this format have their channel numbers looked up in the table here. The first
    // unknown number ends the handler and puts the focus back on the edit.
    if (!IsKVXFormat(P.FormatDataFile)) continue;
    for (std::int32_t no : in.Gauge1ChannelNo[f]) {
      if (!FindChannel(P, no)) {
        e.Messages.push_back({"Channel " + IntToStr(no) + " is not a valid channel number.",
                              TPromptKind::Information});
        e.Focus = true;
        return e;
      }
    }
  }
  // Must follow the removals: offsets and functions are matched to channels by position, so rows
  // read earlier would be shifted against the final lists.
  TEditExit cal = SetChannelCalibrationsFromFiles(Model, e.Text);
  e.OtherTexts = std::move(cal.OtherTexts);
  return e;
}

// The second gauge has one channel per file. The number is stored for any data type, but
// calibration and offset are read from the files only for forces and moments.
TEditExit EditGauge2CoulumnNoExit(TTimeSeriesRunModel& Model, const std::string& Text) {
  auto& in = Model.Inputs;
  TEditExit e =
      FromCheck(ApplyIntegerTextToFiles(Text, Count(Model), in.Gauge2ChannelNoForcesAndMoments));
  if (!e.Accepted()) return e;
  if (!Text.empty() && Count(Model) > 0 && First(in.Gauge2ChannelNoForcesAndMoments) <= 0) {
    Fail(e, "Column number must be greater than zero!");
    return e;
  }
  if (MomentTimeColumnNotice(Model, in.Gauge2ChannelNoForcesAndMoments, e)) return e;
  if (IsDataType3(Model)) {
    // The empty first argument leaves the first gauge's calibration and offset untouched.
    TEditExit cal = SetMomentGaugeCalibrationsFromFiles(Model, "", Text);
    e.OtherTexts = std::move(cal.OtherTexts);
  }
  return e;
}

// Runs the handler of one control on its current text and applies the result: texts are written
// back, then messages are shown. Callers get the result too, for example to react to a focus
// request.
TEditExit RunEditExit(TTimeSeriesRunModel& Model, TTimeSeriesControl Control,
                      TTimeSeriesEditTexts& Texts, TUserPrompt& Prompt) {
  const std::string text = Texts.Text(Control);
  TEditExit e;
  using C = TTimeSeriesControl;
  switch (Control) {
    case C::EditNoHeadlines:
      e = EditNoHeadlinesExit(Model, text);
      break;
    case C::EditSampleFreq:
      e = EditSampleFreqExit(Model, text);
      break;
    case C::EditLengthScale:
      e = EditLengthScaleExit(Model, text);
      break;
    case C::EditGauge1CoulumnNo:
      e = EditGauge1CoulumnNoExit(Model, text, Prompt);
      break;
    case C::EditGauge2CoulumnNo:
      e = EditGauge2CoulumnNoExit(Model, text);
      break;
    case C::EditGauge1CalibCoef:
      e = EditGauge1CalibCoefExit(Model, text);
      break;
    case C::EditGauge2CalibCoef:
      e = EditGauge2CalibCoefExit(Model, text);
      break;
    case C::EditOffset:
      e = EditOffsetExit(Model, text);
      break;
    case C::EditOffset2:
      e = EditOffset2Exit(Model, text);
      break;
    case C::EditPointsToSkipStart:
      e = EditPointsToSkipStartExit(Model, text);
      break;
    case C::EditPointsToSkipEnd:
      e = EditPointsToSkipEndExit(Model, text);
      break;
    case C::EditRegularWavePeriod1:
      e = EditRegularWavePeriod1Exit(Model, text);
      break;
    case C::EditRegularWavePeriod2:
      e = EditRegularWavePeriod2Exit(Model, text);
      break;
    case C::EditElevationPressureTransducer:
      e = EditElevationPressureTransducerExit(Model, text);
      break;
    case C::EditWaterDepth:
      e = EditWaterDepthExit(Model, text);
      break;
    case C::EditSeaBedSlope:
      e = EditSeaBedSlopeExit(Model, text);
      break;
    case C::EditMinForceThreshold:
      e = EditMinForceThresholdExit(Model, text);
      break;
    case C::EditMaxForceThreshold:
      e = EditMaxForceThresholdExit(Model, text);
      break;
    case C::EditMinMomentThreshold:
      e = EditMinMomentThresholdExit(Model, text);
      break;
    case C::EditMaxMomentThreshold:
      e = EditMaxMomentThresholdExit(Model, text);
      break;
    case C::EditEigenFreq:
      e = EditEigenFreqExit(Model, text);
      break;
    case C::EditDampingRatio:
      e = EditDampingRatioExit(Model, text);
      break;
    // These have no exit handler here. Returning before the write-back matters, since the empty
    // result would otherwise erase the file edit.
    case C::EditDataFiles:
    case C::None:
      return e;
  }
  // The edit's own text comes first, then those of other edits. Messages follow last, so the texts
  // are already up to date while a message is shown.
  Texts.Text(Control) = e.Text;
  for (const auto& [control, t] : e.OtherTexts) Texts.Text(control) = t;
  for (const auto& m : e.Messages) Prompt.Tell(m.Text, m.Kind);
  return e;
}

// ---- the file list ----

namespace {

// Calls f on every per-file vector except ProjectInfoDate.
template <class F>
void ForEachPerFileVector(TTimeSeriesFileInputs& in, F&& f) {
  // A new per-file vector has to be added to this list. If left out, it is neither resized nor
  // moved with its file, and its values end up with the wrong one. The dates are handled apart
  // because merging sets them all to the same day.
  f(in.HeadLineNo);
  f(in.SampleFreq);
  f(in.LengthScale);
  f(in.Gauge1ChannelNo);
  f(in.Gauge1ChannelNoForcesAndMoments);
  f(in.Gauge2ChannelNoForcesAndMoments);
  f(in.Gauge1CalibFunction);
  f(in.Gauge1CalibFunctionForcesAndMoments);
  f(in.Gauge2CalibFunctionForcesAndMoments);
  f(in.Offset);
  f(in.Offset1ForcesAndMoments);
  f(in.Offset2ForcesAndMoments);
  f(in.WaterDepth);
  f(in.ElevationPressure);
  f(in.SeaBedSlope);
  f(in.PointsToSkipStart);
  f(in.PointsToSkipEnd);
  f(in.WavePeriod1);
  f(in.WavePeriod2);
  f(in.MinForceThreshold);
  f(in.MaxForceThreshold);
  f(in.MinForceThresholdForcesAndMoments);
  f(in.MaxForceThresholdForcesAndMoments);
  f(in.MinMomentThresholdForcesAndMoments);
  f(in.MaxMomentThresholdForcesAndMoments);
  f(in.EigenFreq);
  f(in.DampingRatio);
  f(in.ProjectInfoTitle);
  f(in.ProjectInfoRemarks);
  f(in.ProjectInfoDrawnBy);
  f(in.ProjectInfoSampleTime);
}

}  // namespace

// Changes only the lengths of the value vectors. The file names, the file parameters and the file
// count are left to the caller.
void ResizeFileInputs(TTimeSeriesFileInputs& In, std::size_t Count) {
  ForEachPerFileVector(In, [Count](auto& v) { v.resize(Count); });
  In.ProjectInfoDate.resize(Count);
}

std::string DataFilesEditText(const TTimeSeriesFileInputs& In) {
  if (In.NoDataFiles <= 0) return {};
  if (In.NoDataFiles == 1) return In.Files.empty() ? std::string() : In.Files[0];
  // EditDataFilesExitAction recognises this summary by the word after the number, so the two
  // wordings have to change together.
  return IntToStr(In.NoDataFiles) + " files selected";
}

// Brings the per-file values into the order of the new list, fills in those of new files and
// returns the position of the first file that was already there, or -1 if there is none. Old files
// A, B, C and the new list C, X give old positions 2 and -1: entries 0 and 2 are swapped, position
// 1 is reset for X, the vectors are cut to two and the result is 0.
std::int32_t MergeAddedFiles(TTimeSeriesRunModel& Model, const TDataFileList& List,
                             const std::string& Today, std::vector<bool>& IsNew) {
  auto& in = Model.Inputs;
  const std::size_t n = List.Count();
  // Has to be read before the names are cleared below; it tells which old positions are valid.
  const std::size_t oldCount = in.Files.size();
  // The vectors first get the longer of both lengths, so no old entry is cut off before it has
  // been moved.
  const std::size_t m = std::max(oldCount, n);
  in.NoDataFiles = static_cast<std::int32_t>(n);
  in.Files.clear();
  for (const auto& p : List.FileTestParameters) in.Files.push_back(p.FileName);
  Model.Choices.EditDataFiles = DataFilesEditText(in);
  IsNew.assign(n, true);
  // An emptied list changes only the count, the names, the edit text and the flags; the value
  // vectors keep their content.
  if (n == 0) return -1;
  in.FilesTestParameters = List.FileTestParameters;
  ForEachPerFileVector(in, [m](auto& v) { v.resize(m); });
  // Files that were already listed get today's date too.
  in.ProjectInfoDate.assign(n, Today);
  in.ProjectReportRangeEnd = static_cast<std::int32_t>(n);
  // P[k] is the old position of the entries now at k.
  std::vector<std::int32_t> P(m);
  for (std::size_t k = 0; k < m; ++k) P[k] = static_cast<std::int32_t>(k);
  for (std::size_t l = 0; l < n; ++l) {
    const std::int32_t c = l < List.OldPosition.size() ? List.OldPosition[l] : -1;
    // A position outside the old list is treated like no position, and the file stays marked as
    // new.
    if (c < 0 || static_cast<std::size_t>(c) >= oldCount) continue;
    IsNew[l] = false;
    // Earlier swaps may have moved the entry, so it is searched for in P. With A, B reordered to
    // B, A, the first step swaps both; the second finds A already at 1 and does nothing, whereas a
    // swap by old position would undo the first.
    const std::size_t k = static_cast<std::size_t>(std::find(P.begin(), P.end(), c) - P.begin());
    if (k == l || k >= m) continue;
    ForEachPerFileVector(in, [l, k](auto& v) { std::swap(v[l], v[k]); });
    std::swap(P[l], P[k]);
  }
  for (std::size_t l = 0; l < n; ++l) {
    // After the swaps a new file's place may hold values of a removed file, so each vector in the
    // list above is set again here. Title, depth, period and the like come from the file's own
    // header, the rest gets neutral starting values.
    if (!IsNew[l]) continue;
    const TDataFileTestParameters& h = in.FilesTestParameters[l];
    in.SampleFreq[l] = h.SampleFreq;
    in.WavePeriod1[l] = h.TestSpecPar.WavePeriod;
    in.WaterDepth[l] = {h.TestSpecPar.WaterDepth};
    in.LengthScale[l] = h.LengthScale;
    in.HeadLineNo[l] = h.HeadLineNo;
    in.ProjectInfoTitle[l] = h.ProjectTitle;
    in.ProjectInfoRemarks[l] = h.TestDescription;
    in.ProjectInfoSampleTime[l] = h.SampleTimeStr;
    in.ProjectInfoDrawnBy[l].clear();
    in.Gauge1ChannelNo[l].clear();
    in.Offset[l].clear();
    in.Gauge1CalibFunction[l].clear();
    in.ElevationPressure[l].clear();
    in.SeaBedSlope[l] = {0.0};  // a flat bed until the user gives a slope
    in.MinForceThreshold[l].clear();
    in.MaxForceThreshold[l].clear();
    // Zero means that no channel is chosen yet; the channel edits refuse numbers below 1.
    in.Gauge1ChannelNoForcesAndMoments[l] = in.Gauge2ChannelNoForcesAndMoments[l] = 0;
    in.Offset1ForcesAndMoments[l] = in.Offset2ForcesAndMoments[l] = 0.0;
    in.MinForceThresholdForcesAndMoments[l] = in.MaxForceThresholdForcesAndMoments[l] = 0.0;
    in.MinMomentThresholdForcesAndMoments[l] = in.MaxMomentThresholdForcesAndMoments[l] = 0.0;
    in.PointsToSkipStart[l] = in.PointsToSkipEnd[l] = 0;
    in.EigenFreq[l] = in.DampingRatio[l] = 0.0;
    in.WavePeriod2[l] = 0.0;
    // The identity function: the reading is used as it is.
    in.Gauge1CalibFunctionForcesAndMoments[l] = in.Gauge2CalibFunctionForcesAndMoments[l] = "1.0*X";
  }
  // The surplus is cut only now, when the entries still needed have moved to the front.
  ForEachPerFileVector(in, [n](auto& v) { v.resize(n); });
  for (std::size_t l = 0; l < n; ++l)
    if (!IsNew[l]) return static_cast<std::int32_t>(l);
  return -1;
}

namespace {

// The overloads let ListText and the refill lambdas treat numbers and function texts alike.
std::string NumberText(double v) { return FloatToStrGeneral(v); }
std::string NumberText(std::int32_t v) { return IntToStr(v); }
std::string NumberText(const std::string& v) { return v; }
template <class T>
std::string ListText(const std::vector<T>& row) {
  std::string s;
  // A row {1, 2, 3} becomes 1;2;3 and an empty row an empty text.
  for (std::size_t i = 0; i < row.size(); ++i) s += (i ? ";" : "") + NumberText(row[i]);
  return s;
}

// The refill rule: the reference entry's text unless a counted file's text differs.
template <class Text, class Counts>
std::string Refill(std::size_t n, std::size_t ref, Text text, Counts counts) {
  const std::string value = text(ref);
  // The counts test decides which files may disagree with the reference. Texts 10, 10, 20 give
  // see-details, but if the third file is new and does not count, the result is 10.
  for (std::size_t f = 0; f < n; ++f)
    if (f != ref && counts(f) && text(f) != value) return kSeeDetails;
  return value;
}

}  // namespace

// Takes over a changed file list: merges it into the model, rebuilds the edit texts and runs the
// exits to store them for the files. Values of files already listed take precedence over defaults
// for new ones. The order of the steps matters, because an exit can overwrite both the model and
// the texts of other edits.
void ButtonAddFilesOKClick(TTimeSeriesRunModel& Model, const TDataFileList& List,
                           const std::string& Today, TTimeSeriesEditTexts& Texts,
                           TUserPrompt& Prompt) {
  std::vector<bool> isNew;
  const std::int32_t J = MergeAddedFiles(Model, List, Today, isNew);
  Texts.DataFiles = Model.Choices.EditDataFiles;
  const std::size_t n = static_cast<std::size_t>(Model.Inputs.NoDataFiles);
  // With no files left only the text of the file edit is updated; the other edits keep what they
  // show.
  if (n == 0) return;
  auto& in = Model.Inputs;
  using C = TTimeSeriesControl;
  const bool allNew = J < 0;
  // The reference for most texts is the first file already known, or file 0 when all are new.
  const std::size_t j = allNew ? 0 : static_cast<std::size_t>(J);
  const auto all = [](std::size_t) { return true; };
  const auto old = [&isNew](std::size_t f) { return !isNew[f]; };
  const bool dt3 = IsDataType3(Model);
  auto exit = [&](C c) { return RunEditExit(Model, c, Texts, Prompt); };

  // 1 to 12.
  Texts.NoHeadlines = Refill(
      n, 0, [&](std::size_t f) { return NumberText(in.HeadLineNo[f]); }, all);
  {
    // A new file whose header gives no frequency does not count as different. A known file with
    // 100 and a new one with 0 therefore show 100, which the last pass then stores for both. A
    // result of 0 is shown as an empty edit.
    std::string t = Refill(
        n, j, [&](std::size_t f) { return NumberText(in.SampleFreq[f]); },
        [&](std::size_t f) { return !isNew[f] || in.SampleFreq[f] > 0.0; });
    Texts.SampleFreq = t == "0" ? std::string() : t;
  }
  if (!dt3) {
    // A choice of all channels is kept, so that it also covers the new files.
    if (UpperCaseAscii(Texts.Gauge1CoulumnNo) != "ALL")
      Texts.Gauge1CoulumnNo =
          allNew ? std::string("All")
                 : Refill(
                       n, j, [&](std::size_t f) { return ListText(in.Gauge1ChannelNo[f]); }, old);
    exit(C::EditGauge1CoulumnNo);
  } else {
    // With only new files the edit is emptied. Otherwise it is replaced when the known files
    // differ or the reference has a real channel; a stored 0 leaves the text as it stands.
    const auto channelText = [&](TDynamicVectorInteger& v, std::string& text) {
      if (allNew) {
        text.clear();
        return;
      }
      const std::string t = Refill(
          n, j, [&](std::size_t f) { return NumberText(v[f]); }, old);
      if (t == kSeeDetails || v[j] > 0) text = t;
    };
    channelText(in.Gauge1ChannelNoForcesAndMoments, Texts.Gauge1CoulumnNo);
    exit(C::EditGauge1CoulumnNo);
    channelText(in.Gauge2ChannelNoForcesAndMoments, Texts.Gauge2CoulumnNo);
    exit(C::EditGauge2CoulumnNo);
  }
  Texts.ElevationPressureTransducer =
      allNew ? std::string()
             : Refill(
                   n, j, [&](std::size_t f) { return ListText(in.ElevationPressure[f]); }, old);
  {
    // The depth starts from file 0, new or not. New files without a positive depth in their header
    // do not count as different, and a plain 0 is shown as an empty edit.
    std::string t = Refill(
        n, 0, [&](std::size_t f) { return ListText(in.WaterDepth[f]); },
        [&](std::size_t f) { return !isNew[f] || First(in.WaterDepth[f]) > 0.0; });
    Texts.WaterDepth = t == "0" ? std::string() : t;
    t = Refill(
        n, 0, [&](std::size_t f) { return ListText(in.SeaBedSlope[f]); }, old);
    // A slope of 0 (a flat bed) is a valid value: the edit shows it, so that a run can start
    // without a value typed.
    Texts.SeaBedSlope = t.empty() ? std::string("0") : t;
  }
  Texts.LengthScale = Refill(
      n, 0, [&](std::size_t f) { return NumberText(in.LengthScale[f]); }, all);
  // A negative reference value, such as -1 for automatic, leaves the text as it stands. With only
  // new files the text is 0.
  const auto skipText = [&](TDynamicVectorInteger& v, std::string& text) {
    if (allNew) {
      text = "0";
      return;
    }
    const std::string t = Refill(
        n, j, [&](std::size_t f) { return NumberText(v[f]); }, old);
    if (t == kSeeDetails || v[j] >= 0) text = t;
  };
  skipText(in.PointsToSkipStart, Texts.PointsToSkipStart);
  skipText(in.PointsToSkipEnd, Texts.PointsToSkipEnd);
  Texts.RegularWavePeriod1 = Refill(
      n, 0, [&](std::size_t f) { return NumberText(in.WavePeriod1[f]); }, all);
  Texts.RegularWavePeriod2 = Refill(
      n, 0, [&](std::size_t f) { return NumberText(in.WavePeriod2[f]); }, all);
  // These defaults apply only when all files are new. Otherwise the known files decide, and a new
  // file's zeros do not cause a see-details text.
  const auto listOrZero = [&](TDynamicMatrix& v) {
    return allNew ? std::string("0")
                  : Refill(
                        n, j, [&](std::size_t f) { return ListText(v[f]); }, old);
  };
  const auto numberOrZero = [&](TDynamicVector& v) {
    return allNew ? std::string("0")
                  : Refill(
                        n, j, [&](std::size_t f) { return NumberText(v[f]); }, old);
  };
  if (dt3) {
    Texts.MinForceThreshold = numberOrZero(in.MinForceThresholdForcesAndMoments);
    Texts.MaxForceThreshold = numberOrZero(in.MaxForceThresholdForcesAndMoments);
  } else {
    Texts.MinForceThreshold = listOrZero(in.MinForceThreshold);
    Texts.MaxForceThreshold = listOrZero(in.MaxForceThreshold);
  }
  Texts.MinMomentThreshold = numberOrZero(in.MinMomentThresholdForcesAndMoments);
  Texts.MaxMomentThreshold = numberOrZero(in.MaxMomentThresholdForcesAndMoments);
  // Zero means not given for these two, so it is not written into the edit; an earlier text stays
  // unless all files are new.
  const auto positiveOrStay = [&](TDynamicVector& v, std::string& text) {
    if (allNew) {
      text.clear();
      return;
    }
    const std::string t = Refill(
        n, j, [&](std::size_t f) { return NumberText(v[f]); }, old);
    if (t == kSeeDetails || v[j] > 0.0) text = t;
  };
  positiveOrStay(in.EigenFreq, Texts.EigenFreq);
  positiveOrStay(in.DampingRatio, Texts.DampingRatio);

  // 10.
  if (exit(C::EditGauge1CoulumnNo).Focus) {
    // A refused channel text is dropped and the exit run again with an empty edit, so that the
    // steps below do not build on a selection that was turned down.
    Texts.Gauge1CoulumnNo.clear();
    exit(C::EditGauge1CoulumnNo);
  }
  exit(C::EditGauge1CalibCoef);
  exit(C::EditOffset);
  exit(C::EditGauge2CalibCoef);
  exit(C::EditOffset2);
  // Runs after the four exits above, so the values from the channel tables replace what the old
  // texts have just stored. The refills below read the model and therefore see the table values of
  // the known files.
  TEditExit fromFiles =
      dt3 ? SetMomentGaugeCalibrationsFromFiles(Model, Texts.Gauge1CoulumnNo, Texts.Gauge2CoulumnNo)
          : SetChannelCalibrationsFromFiles(Model, Texts.Gauge1CoulumnNo);
  for (const auto& [control, t] : fromFiles.OtherTexts) Texts.Text(control) = t;
  // 13 and 14.
  if (dt3) {
    // The function text is taken from the known files; when all are new it is the identity
    // function. Each text is followed by its exit, which stores it in the model.
    const auto fn = [&](TDynamicVectorString& v) {
      return allNew ? std::string("1.0*X")
                    : Refill(
                          n, j, [&](std::size_t f) { return v[f]; }, old);
    };
    Texts.Gauge1CalibCoef = fn(in.Gauge1CalibFunctionForcesAndMoments);
    exit(C::EditGauge1CalibCoef);
    Texts.Gauge2CalibCoef = fn(in.Gauge2CalibFunctionForcesAndMoments);
    exit(C::EditGauge2CalibCoef);
    Texts.Offset = numberOrZero(in.Offset1ForcesAndMoments);
    exit(C::EditOffset);
    Texts.Offset2 = numberOrZero(in.Offset2ForcesAndMoments);
    exit(C::EditOffset2);
  } else {
    // The same for the per-channel lists: the text is set first and then stored through the exit.
    Texts.Gauge1CalibCoef =
        allNew ? std::string("1.0*X")
               : Refill(
                     n, j, [&](std::size_t f) { return ListText(in.Gauge1CalibFunction[f]); }, old);
    exit(C::EditGauge1CalibCoef);
    Texts.Offset = listOrZero(in.Offset);
    exit(C::EditOffset);
  }
  // 11: every enabled input edit once, so that every value shown reaches every file. The channel
  // edits come first and their reading of the channel tables does not change the texts shown:
  // the calibration and offset edits, which follow, then store what they show.
  for (C c : {C::EditNoHeadlines,
              C::EditSampleFreq,
              C::EditLengthScale,
              C::EditGauge1CoulumnNo,
              C::EditGauge2CoulumnNo,
              C::EditGauge1CalibCoef,
              C::EditGauge2CalibCoef,
              C::EditOffset,
              C::EditOffset2,
              C::EditPointsToSkipStart,
              C::EditPointsToSkipEnd,
              C::EditRegularWavePeriod1,
              C::EditRegularWavePeriod2,
              C::EditElevationPressureTransducer,
              C::EditWaterDepth,
              C::EditSeaBedSlope,
              C::EditMinForceThreshold,
              C::EditMaxForceThreshold,
              C::EditMinMomentThreshold,
              C::EditMaxMomentThreshold,
              C::EditEigenFreq,
              C::EditDampingRatio}) {
    // The values of a disabled edit are not rewritten, whatever its text shows.
    if (Texts.Disabled.count(c)) continue;
    if (c == C::EditGauge1CoulumnNo || c == C::EditGauge2CoulumnNo) {
      // The exit puts table values into these four edits, so their texts are saved before and put
      // back after. The channel text itself is not restored, since the exit may have removed a
      // time column from it.
      TTimeSeriesEditTexts shown = Texts;
      exit(c);
      for (C kept : {C::EditGauge1CalibCoef, C::EditGauge2CalibCoef, C::EditOffset, C::EditOffset2})
        Texts.Text(kept) = shown.Text(kept);
    } else {
      exit(c);
    }
  }
}

// Decides what leaving the file edit should lead to and changes nothing itself. An empty text and
// the summary of several files are not paths, so they ask for no action.
TDataFilesEditAction EditDataFilesExitAction(const TTimeSeriesRunModel& Model,
                                             const std::string& Text) {
  const bool multiList = Text.find(" selected") != std::string::npos;
  if (Text.empty() || multiList) return TDataFilesEditAction::Nothing;
  // The path may also name a member inside a zip archive, for which a plain file test would not be
  // enough.
  if (!FileOrZipMemberExists(Text)) return TDataFilesEditAction::FileMustExist;
  const auto& files = Model.Inputs.Files;
  // The same single file again is no change; reloading it would throw away the values entered for
  // it. With several files listed, a typed path replaces the list even if it names one of them.
  if (Model.Inputs.NoDataFiles == 1 && files.size() >= 1 && files[0] == Text)
    return TDataFilesEditAction::Nothing;
  return TDataFilesEditAction::ReplaceList;
}

std::string Gauge1ChannelHint(const TTimeSeriesRunModel& Model) {
  const std::string base =
      IsDataType3(Model)
          ? "Channel number for 1st moment time series"
          : "Channel numbers to analyse. For multiple channels separate each by semicolon. For all "
            "channels simply type all.";
  const auto& all = Model.Inputs.FilesTestParameters;
  // Only files within the current count contribute to the hint, because the parameter list can be
  // longer, for instance after the file list was emptied.
  const std::size_t n = std::min(all.size(), static_cast<std::size_t>(std::max(Count(Model), 0)));
  const TDynamicVectorDataFileTestParameters files(all.begin(),
                                                   all.begin() + static_cast<std::ptrdiff_t>(n));
  return AvailableChannelsHint(files, base);
}
