/*
 * Works through the channels of one data file in order: each is read into one reused series,
 * prepared by the pipeline and handed to the kind's statistics. An empty ErrorStrTimeDomain is the
 * signal between the stages: it lets the statistics run and later lets the whole record be handed
 * out. A stop request takes a separate path that ends the file before CalcSuccesFull is set. The
 * input must be in place before BeginFile, which builds the reader's setup from it.
 */
#include "analysis/timeseries/load_channel_worker.h"

#include <cmath>
#include <exception>
#include <utility>

#include "analysis/shared/worker_status.h"
#include "analysis/timeseries/channel_preparation.h"
#include "analysis/timeseries/elevation_worker.h"
#include "analysis/timeseries/load_records.h"

template <typename TInput, typename TOutput>
TLoadChannelWorker<TInput, TOutput>::TLoadChannelWorker(const TMainSettings& Settings)
    : settings_(Settings) {
  ChannelResults.assign(1, TOutput());
}

template <typename TInput, typename TOutput>
void TLoadChannelWorker<TInput, TOutput>::PassParametersToThread(const TInput& InputRecord) {
  Input = InputRecord;
  // The owner reads these while the thread runs: they get their final size now.
  const std::size_t n = ChannelCount();
  // Sized only here; BeginFile resets the values but does not resize them.
  ProgressThisFileRead.Resize(n);
  ProgressThisFileBandPassFilt.Resize(n);
  ProgressThisFileTimeDomainAnalysis.Resize(n);
  // CalcSingleFile calls this again; doing it here too gives a caller of CalcChannel its reader
  // and result records.
  BeginFile();
}

template <typename TInput, typename TOutput>
void TLoadChannelWorker<TInput, TOutput>::BeginFile() {
  TOutput cleared;
  // A channel whose reading fails never reaches the pipeline's cut-offs, so it hands out this
  // bound.
  cleared.CutOffTopBound = 1e99;
  ChannelResults.assign(ChannelCount(), cleared);
  ProgressThisFileRead.Reset();
  ProgressThisFileBandPassFilt.Reset();
  ProgressThisFileTimeDomainAnalysis.Reset();
  // Must come before the setup below, and before PrototypeSampleFreq is used, since both depend on
  // it.
  DownSampleSkip = FileDownSampleSkip();

  TChannelReadSetup setup;
  setup.FileName = Input.FileName;
  setup.FormatDataFile = Input.FormatDataFile;
  setup.KVXFormat = Input.KVXFormat;
  setup.HeadLineNo = Input.HeadLineNo;
  setup.PointsToSkipStart = Input.PointsToSkipStart;
  setup.PointsToSkipEnd = Input.PointsToSkipEnd;
  setup.DownSampleSkip = DownSampleSkip;
  setup.Channel = Input.Channel;
  setup.OffsetAdjustment = Input.OffsetAdjustment;
  setup.Scale = ReadingScale();
  setup.ChannelNos = Input.Gauge1ChannelNo;
  setup.CalibFunctions = Input.Gauge1CalibFunction;
  setup.Offsets = Input.Offset;
  if (reader_) {
    reader_->NextFile(std::move(setup));
  } else {
    reader_ = std::make_unique<TChannelReader>(std::move(setup), settings_);
  }
}

template <typename TInput, typename TOutput>
void TLoadChannelWorker<TInput, TOutput>::CalcSingleFile() {
  BeginFile();
  for (std::size_t i = 0; i < ChannelCount(); ++i) {
    // False means a stop, not a failed channel, so the remaining channels are left unread.
    if (!CalcChannel(i)) {
      MarkCalcFailed();
      return;
    }
  }
  CalcSuccesFull.store(true);
}

template <typename TInput, typename TOutput>
double TLoadChannelWorker<TInput, TOutput>::PrototypeSampleFreq() const {
  // Froude scaling: time grows with the square root of length, so frequency shrinks by it. With
  // 100 Hz, a skip of 3 and a length scale of 25 this gives 100 / 4 / 5 = 5 Hz.
  return Input.SampleFreq / (DownSampleSkip + 1) / std::sqrt(Input.LengthScale);
}

template <typename TInput, typename TOutput>
bool TLoadChannelWorker<TInput, TOutput>::CalcChannel(std::size_t i) {
  ChannelResults[i].CommentsTimeDomain.clear();
  if (StopRequested()) return false;
  try {
    // The series keeps its capacity from channel to channel and file to file.
    series_.clear();
    ReadAndFilterChannel(i, series_);
    // ReadAndFilterChannel returns nothing, so a stop and a failure are told apart here, by the
    // flag and by the error text.
    if (StopRequested()) return false;
    if (ChannelResults[i].ErrorStrTimeDomain.empty()) CalcStatisticsChannel(i, series_);
  } catch (const std::exception& e) {
    // Outside the guarded stages (memory): the channel fails, the file goes on.
    FailChannel(i, StepErrorText(kErrorTimeDomain, e.what()));
  }
  return !StopRequested();
}

// The text must not be empty, or the channel would still count as successful. A later failure
// replaces an earlier text.
template <typename TInput, typename TOutput>
void TLoadChannelWorker<TInput, TOutput>::FailChannel(std::size_t i, const std::string& Text) {
  ChannelResults[i].ErrorStrTimeDomain = Text;
  ChannelResults[i].ReliabillityTimeDomain = 3;
}

template <typename TInput, typename TOutput>
void TLoadChannelWorker<TInput, TOutput>::SetChannelJob(std::size_t i, const char* Step) {
  SetJob(ChannelJobText(i, ChannelCount(), Step));
}

template <typename TInput, typename TOutput>
void TLoadChannelWorker<TInput, TOutput>::ReadAndFilterChannel(std::size_t i,
                                                               TDynamicVector& Series) {
  auto& r = ChannelResults[i];
  SetChannelJob(i, elevation_jobs::kJobReadingData);
  if (!ReadLoadChannel(
          *reader_, i, Series, ProgressThisFileRead[i], StopWhenPossible,
          [this] { return StopRequested(); },
          [this, i](const std::string& Text) { FailChannel(i, Text); }))
    return;
  ProgressThisFileRead.Set(i, 1.0);

  const TLoadPipelineSettings s = PipelineSettings();
  TLoadPipelineHooks hooks;
  // The hooks point into this channel's record, so ChannelResults must not be resized while the
  // pipeline runs.
  hooks.Comments = {&r.CommentsTimeDomain};
  hooks.Reliabilities = {&r.ReliabillityTimeDomain};
  hooks.Job = [this, i](const char* Step) { SetChannelJob(i, Step); };
  const bool atEndOnly = BandPassProgressAtEndOnly();
  hooks.BandPassProgress = [this, i, atEndOnly](double v) {
    // With atEndOnly a value of 0.4 is dropped and 1.0 is stored; otherwise both are stored.
    if (!atEndOnly || v >= 1.0) ProgressThisFileBandPassFilt.Set(i, v);
  };
  hooks.StopRequested = [this] { return StopRequested(); };
  hooks.Cancel = &StopWhenPossible;

  NoteMissingSamples(reader_->MissingSamples(i), hooks);
  TLoadPipelineOutcome out;
  RunLoadChannelPipeline({&Series}, s, hooks, out);
  // Stored before the failure check, so that a channel failing in the pipeline still hands out its
  // cut-offs.
  r.CutOffLowBound = out.CutOffLowBound;
  r.CutOffTopBound = out.CutOffTopBound;
  TakePipelineOutcome(i, out);
  if (out.Failed()) FailChannel(i, out.ErrorText);
}

template <typename TInput, typename TOutput>
void TLoadChannelWorker<TInput, TOutput>::PickResultsFromThread(
    std::vector<TOutput>& Results) const {
  const std::size_t n = ChannelCount();
  Results.assign(n, TOutput());
  const bool success = CalcSuccesFull.load();
  for (std::size_t i = 0; i < n; ++i) {
    const TOutput& c = ChannelResults[i];
    TOutput& r = Results[i];
    // If channel 1 of three fails, 0 and 2 are copied whole and 1 is reduced. After a stop all
    // three are reduced, even finished ones, whose error text stays empty.
    if (c.ErrorStrTimeDomain.empty() && success) {
      r = c;
      r.SuccesfullTimeDomain = true;
      continue;
    }
    r.SuccesfullTimeDomain = false;
    r.CutOffLowBound = c.CutOffLowBound;
    r.CutOffTopBound = c.CutOffTopBound;
    r.ReliabillityTimeDomain = c.ReliabillityTimeDomain;
    r.ErrorStrTimeDomain = c.ErrorStrTimeDomain;
    KeepOfFailedChannel(c, r);
  }
}

// The member definitions live in this source file, so a further kind needs its own instantiation
// here to link.
template class TLoadChannelWorker<TTimeSeriesAnalysisResultsInputForceRecord,
                                  TTimeSeriesAnalysisResultsOutputForceRecord>;
template class TLoadChannelWorker<TTimeSeriesAnalysisResultsInputRunUpDownRecord,
                                  TTimeSeriesAnalysisResultsOutputRunUpDownRecord>;
