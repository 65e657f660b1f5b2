#include "analysis/timeseries/force_worker.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "analysis/timeseries/channel_preparation.h"
#include "analysis/timeseries/elevation_worker.h"
#include "numeric/signal_checks.h"
#include "numeric/statistics.h"

using TForceWorker = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces;

TForceWorker::TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces(const TMainSettings& Settings)
    : settings_(Settings) {
  ChannelResults.assign(1, TTimeSeriesAnalysisResultsOutputForceRecord());
}

TForceWorker::~TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces() {
  // The thread uses this object's fields: it must have ended before they go.
  Join();
}

void TForceWorker::PassParametersToThread(
    const TTimeSeriesAnalysisResultsInputForceRecord& InputRecord) {
  Input = InputRecord;
  // The owner reads these while the thread runs: they get their final size now.
  const std::size_t n = ChannelCount();
  ProgressThisFileRead.Resize(n);
  ProgressThisFileBandPassFilt.Resize(n);
  ProgressThisFileTimeDomainAnalysis.Resize(n);
  BeginFile();
}

void TForceWorker::BeginFile() {
  const std::size_t n = ChannelCount();
  TTimeSeriesAnalysisResultsOutputForceRecord cleared;
  cleared.CutOffTopBound = 1e99;
  ChannelResults.assign(n, cleared);
  ProgressThisFileRead.Reset();
  ProgressThisFileBandPassFilt.Reset();
  ProgressThisFileTimeDomainAnalysis.Reset();
  DownSampleSkip =
      Input.EnableDownSamplingForces
          ? ElevationDownSampleSkip(Input.SampleFreq, Input.DownSamplingFrequencyForces)
          : 0;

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
  setup.Scale = Input.LengthScale * Input.LengthScale * Input.LengthScale;
  setup.ChannelNos = Input.Gauge1ChannelNo;
  setup.CalibFunctions = Input.Gauge1CalibFunction;
  setup.Offsets = Input.Offset;
  reader_ = std::make_unique<TChannelReader>(std::move(setup), settings_);
}

void TForceWorker::CalcSingleFile() {
  BeginFile();
  for (std::size_t i = 0; i < ChannelCount(); ++i) {
    if (!CalcChannel(i)) {
      MarkCalcFailed();
      return;
    }
  }
  CalcSuccesFull.store(true);
}

double TForceWorker::PrototypeSampleFreq() const {
  return Input.SampleFreq / (DownSampleSkip + 1) / std::sqrt(Input.LengthScale);
}

bool TForceWorker::CalcChannel(std::size_t i) {
  try {
    TDynamicVector series;
    ReadAndFilterChannelForces(i, series);
    if (StopRequested()) return false;
    if (ChannelResults[i].ErrorStrTimeDomain.empty()) CalcForcePeakStatisticsChannel(i, series);
  } catch (const std::exception& e) {
    // Outside the guarded stages (memory): the channel fails, the file goes on.
    FailChannel(i, std::string(kErrorTimeDomain) + e.what());
  }
  return !StopRequested();
}

void TForceWorker::FailChannel(std::size_t i, const std::string& Text) {
  ChannelResults[i].ErrorStrTimeDomain = Text;
  ChannelResults[i].ReliabillityTimeDomain = 3;
}

void TForceWorker::SetChannelJob(std::size_t i, const char* Step) {
  SetJob(ChannelJobText(i, ChannelCount(), Step));
}

void TForceWorker::ReadAndFilterChannelForces(std::size_t i, TDynamicVector& Series) {
  auto& r = ChannelResults[i];
  r.CommentsTimeDomain.clear();
  SetChannelJob(i, kJobReadingData);

  if (!ReadLoadChannel(
          *reader_, i, Series, ProgressThisFileRead[i], StopWhenPossible,
          [this] { return StopRequested(); },
          [this, i](const std::string& Text) { FailChannel(i, Text); }))
    return;
  ProgressThisFileRead.Set(i, 1.0);

  const TLoadPipelineSettings s = ForcePipelineSettings(Input, DownSampleSkip);

  TLoadPipelineHooks hooks;
  hooks.Comments = {&r.CommentsTimeDomain};
  hooks.Reliabilities = {&r.ReliabillityTimeDomain};
  hooks.Job = [this, i](const char* Step) { SetChannelJob(i, Step); };
  hooks.BandPassProgress = [this, i](double v) {
    if (v >= 1.0) ProgressThisFileBandPassFilt.Set(i, v);
  };
  hooks.StopRequested = [this] { return StopRequested(); };
  hooks.Cancel = &StopWhenPossible;

  NoteMissingSamples(reader_->MissingSamples(i), hooks);
  TLoadPipelineOutcome out;
  RunLoadChannelPipeline({&Series}, s, hooks, out);
  r.ForceDynAmpCorFilterLength = out.FilterLength;
  r.CutOffLowBound = out.CutOffLowBound;
  r.CutOffTopBound = out.CutOffTopBound;
  if (out.PeakFrequencyKnown) {
    const double fsP = PrototypeSampleFreq();
    r.MinForceFilterConst = LoadPeakSpacing(Input.AutomaticMinForceFilterConst,
                                            Input.MinForceFilterConst, fsP, out.PeakFrequency);
    r.MaxForceFilterConst = LoadPeakSpacing(Input.AutomaticMaxForceFilterConst,
                                            Input.MaxForceFilterConst, fsP, out.PeakFrequency);
  }
  if (out.Failed()) FailChannel(i, out.ErrorText);
}

void TForceWorker::CalcForcePeakStatisticsChannel(std::size_t i, const TDynamicVector& Series) {
  auto& r = ChannelResults[i];
  ProgressThisFileTimeDomainAnalysis.Set(i, 0.0);
  SetChannelJob(i, kJobPeakAnalysis);
  try {
    const double lambda3 = Input.LengthScale * Input.LengthScale * Input.LengthScale;
    const std::int32_t type = Input.ThresholdForceScaleType;
    const double thrMin = LoadThreshold(
        type, i < Input.MinForceThreshold.size() ? Input.MinForceThreshold[i] : 0.0, lambda3);
    const double thrMax = LoadThreshold(
        type, i < Input.MaxForceThreshold.size() ? Input.MaxForceThreshold[i] : 0.0, lambda3);
    TLoadPeakAnalysis p;
    FindLoadPeaks(Series, PrototypeSampleFreq(), r.MaxForceFilterConst, r.MinForceFilterConst, type,
                  thrMin, thrMax, StopRequested(), p);
    if (StopRequested()) return;
    r.NumOfMinPeaks = p.NumOfMinPeaks;
    r.NumOfMaxPeaks = p.NumOfMaxPeaks;
    const TLoadRemark remark = CheckLoadPeakCount("forces", p.NumOfMinPeaks, p.NumOfMaxPeaks);
    if (remark.Level > 0) {
      r.ReliabillityTimeDomain = std::max(r.ReliabillityTimeDomain, remark.Level);
      AppendComment(remark.Comment, r.CommentsTimeDomain);
    }

    ProgressThisFileTimeDomainAnalysis.Set(i, 0.7);
    LoadPeakStatistics(p.MinDistribution, p.NumOfMinPeaks, p.Min);
    if (StopRequested()) return;
    LoadPeakStatistics(p.MaxDistribution, p.NumOfMaxPeaks, p.Max);
    if (StopRequested()) return;
    p.TimeAve = VectorMean(Series, static_cast<int>(Series.size()));
    StoreForceStatistics(p, r);
    r.MinForceArray = p.MinDistribution;
    r.MaxForceArray = p.MaxDistribution;

    ProgressThisFileTimeDomainAnalysis.Set(i, 0.9);
    SetChannelJob(i, kJobFittingDistributions);
    // Minima as negated magnitudes in descending order; location and scale stored negated.
    TDynamicVector v = ReversedPeakValues(p.MinDistribution, p.NumOfMinPeaks, true);
    FitWeibullPeakSet(v, true, p.MinFits);
    StoreForceFits(p, r);
    if (StopRequested()) return;
    FitGumbelPeakSet(v, true, p.MinFits);
    StoreForceFits(p, r);
    if (StopRequested()) return;
    ProgressThisFileTimeDomainAnalysis.Set(i, 0.95);
    v = ReversedPeakValues(p.MaxDistribution, p.NumOfMaxPeaks, false);
    FitWeibullPeakSet(v, false, p.MaxFits);
    StoreForceFits(p, r);
    if (StopRequested()) return;
    FitGumbelPeakSet(v, false, p.MaxFits);
    StoreForceFits(p, r);
    if (StopRequested()) return;
    ProgressThisFileTimeDomainAnalysis.Set(i, 1.0);
  } catch (const std::exception& e) {
    FailChannel(i, std::string(kErrorTimeDomain) + e.what());
  }
}

void TForceWorker::PickResultsFromThread(
    TTimeSeriesAnalysisResultsOutputForceArrayCh& Results) const {
  const std::size_t n = ChannelCount();
  Results.assign(n, TTimeSeriesAnalysisResultsOutputForceRecord());
  const bool success = CalcSuccesFull.load();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& c = ChannelResults[i];
    auto& r = Results[i];
    r.SuccesfullTimeDomain = c.ErrorStrTimeDomain.empty() && success;
    if (r.SuccesfullTimeDomain) {
      r = c;
      r.SuccesfullTimeDomain = true;
      continue;
    }
    r.CutOffLowBound = c.CutOffLowBound;
    r.CutOffTopBound = c.CutOffTopBound;
    r.ReliabillityTimeDomain = c.ReliabillityTimeDomain;
    r.ForceDynAmpCorFilterLength = c.ForceDynAmpCorFilterLength;
    r.MinForceFilterConst = c.MinForceFilterConst;
    r.MaxForceFilterConst = c.MaxForceFilterConst;
    r.XMarkWeibullBestFitForceMinExtremes = c.XMarkWeibullBestFitForceMinExtremes;
    r.kWeibullBestFitForceMinExtremes = c.kWeibullBestFitForceMinExtremes;
    r.AWeibullBestFitForceMinExtremes = c.AWeibullBestFitForceMinExtremes;
    r.XMarkWeibullBestFitForceMaxExtremes = c.XMarkWeibullBestFitForceMaxExtremes;
    r.kWeibullBestFitForceMaxExtremes = c.kWeibullBestFitForceMaxExtremes;
    r.AWeibullBestFitForceMaxExtremes = c.AWeibullBestFitForceMaxExtremes;
    r.BGumbelBestFitForceMinExtremes = c.BGumbelBestFitForceMinExtremes;
    r.AGumbelBestFitForceMinExtremes = c.AGumbelBestFitForceMinExtremes;
    r.BGumbelBestFitForceMaxExtremes = c.BGumbelBestFitForceMaxExtremes;
    r.AGumbelBestFitForceMaxExtremes = c.AGumbelBestFitForceMaxExtremes;
    r.GumbelFitForceMinExtremesError = c.GumbelFitForceMinExtremesError;
    r.GumbelFitForceMaxExtremesError = c.GumbelFitForceMaxExtremesError;
    r.WeibullFitForceMinExtremesError = c.WeibullFitForceMinExtremesError;
    r.WeibullFitForceMaxExtremesError = c.WeibullFitForceMaxExtremesError;
    r.ErrorStrTimeDomain = c.ErrorStrTimeDomain;
  }
}
