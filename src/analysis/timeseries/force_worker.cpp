/*
 * Supplies what is particular to forces in the analysis of one data file, while the base class
 * runs the thread and goes through the channels. For each channel the outcome of the loading
 * pipeline goes into the channel's record first, because the peak search reads its filter
 * constants from there. The peak search then fills the same record step by step with counts,
 * statistics and fits. A stop request ends the work between two steps, and an exception fails only
 * the channel it came from.
 */
#include "analysis/timeseries/force_worker.h"

#include <algorithm>
#include <exception>
#include <string>

#include "analysis/shared/worker_status.h"
#include "analysis/timeseries/channel_preparation.h"
#include "analysis/timeseries/elevation_worker.h"
#include "numeric/signal_checks.h"
#include "numeric/statistics.h"

using TForceWorker = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces;

TForceWorker::TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces(const TMainSettings& Settings)
    : TLoadChannelWorker(Settings) {}

TForceWorker::~TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces() {
  // The thread calls this kind's functions: it must have ended before they go.
  Join();
}

// Zero means that no sample is skipped, which is also the answer when down-sampling is off. At 100
// Hz a target of 25 Hz gives 3, and so does 30 Hz, while a target of 100 Hz gives 0.
std::int32_t TForceWorker::FileDownSampleSkip() const {
  return Input.EnableDownSampling
             ? ElevationDownSampleSkip(Input.SampleFreq, Input.DownSamplingFrequency)
             : 0;
}

// Forces grow with the cube of the length scale: at a scale of 4 the readings are multiplied by
// 64, at 10 by 1000.
double TForceWorker::ReadingScale() const {
  return Input.LengthScale * Input.LengthScale * Input.LengthScale;
}

TLoadPipelineSettings TForceWorker::PipelineSettings() const {
  return ForcePipelineSettings(Input, DownSampleSkip);
}

void TForceWorker::TakePipelineOutcome(std::size_t i, const TLoadPipelineOutcome& Out) {
  auto& r = ChannelResults[i];
  r.ForceDynAmpCorFilterLength = Out.FilterLength;
  // Without a known peak frequency both filter constants keep what the record already holds.
  if (Out.PeakFrequencyKnown) {
    // The spacing counts samples in prototype time. With a length scale of 4, 40 Hz becomes 20 Hz
    // and a 1 s wave lasts 2 s, or 40 samples; the automatic spacing is 0.3 of that, 12 samples.
    const double fsP = PrototypeSampleFreq();
    r.MinForceFilterConst = LoadPeakSpacing(Input.AutomaticMinForceFilterConst,
                                            Input.MinForceFilterConst, fsP, Out.PeakFrequency);
    r.MaxForceFilterConst = LoadPeakSpacing(Input.AutomaticMaxForceFilterConst,
                                            Input.MaxForceFilterConst, fsP, Out.PeakFrequency);
  }
}

void TForceWorker::CalcStatisticsChannel(std::size_t i, const TDynamicVector& Series) {
  auto& r = ChannelResults[i];
  ProgressThisFileTimeDomainAnalysis.Set(i, 0.0);
  SetChannelJob(i, kJobPeakAnalysis);
  try {
    const double lambda3 = Input.LengthScale * Input.LengthScale * Input.LengthScale;
    const std::int32_t type = Input.ThresholdForceScaleType;
    // A threshold list shorter than the channel count gives 0 for the channels beyond its end.
    // With type 1 and a length scale of 10, a threshold of 1.25 acts as 1250.
    const double thrMin = LoadThreshold(
        type, i < Input.MinForceThreshold.size() ? Input.MinForceThreshold[i] : 0.0, lambda3);
    const double thrMax = LoadThreshold(
        type, i < Input.MaxForceThreshold.size() ? Input.MaxForceThreshold[i] : 0.0, lambda3);
    TLoadPeakAnalysis p;
    // The filter constants are passed maximum first, the thresholds minimum first; all are plain
    // numbers, so the compiler would not notice a swap.
    FindLoadPeaks(Series, PrototypeSampleFreq(), r.MaxForceFilterConst, r.MinForceFilterConst, type,
                  thrMin, thrMax, StopRequested(), p);
    // Leaves before anything is taken from p, so a search cut short by the stop stores no counts.
    if (StopRequested()) return;
    r.NumOfMinPeaks = p.NumOfMinPeaks;
    r.NumOfMaxPeaks = p.NumOfMaxPeaks;
    const TLoadRemark remark = CheckLoadPeakCount("forces", p.NumOfMinPeaks, p.NumOfMaxPeaks);
    if (remark.Level > 0) {
      // Keeps the worst level so far, so a mild remark here cannot hide a graver one from an
      // earlier step.
      r.ReliabillityTimeDomain = std::max(r.ReliabillityTimeDomain, remark.Level);
      AppendComment(remark.Comment, r.CommentsTimeDomain);
    }

    ProgressThisFileTimeDomainAnalysis.Set(i, 0.7);
    LoadPeakStatistics(p.MinDistribution, p.NumOfMinPeaks, p.Min);
    if (StopRequested()) return;
    LoadPeakStatistics(p.MaxDistribution, p.NumOfMaxPeaks, p.Max);
    if (StopRequested()) return;
    // The time average is taken over the whole series, not over the peaks.
    p.TimeAve = VectorMean(Series, static_cast<int>(Series.size()));
    StoreForceStatistics(p, r);
    r.MinForceArray = p.MinDistribution;
    r.MaxForceArray = p.MaxDistribution;

    ProgressThisFileTimeDomainAnalysis.Set(i, 0.9);
    SetChannelJob(i, kJobFittingDistributions);
    // Minima as negated magnitudes in descending order; location and scale stored negated.
    TDynamicVector v = ReversedPeakValues(p.MinDistribution, p.NumOfMinPeaks, true);
    FitWeibullPeakSet(v, true, p.MinFits);
    // Stored after every single fit, so a stop or an exception in a later fit leaves the finished
    // ones in the record.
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
    // Ends the exception here, so the remaining channels are still analysed. A threshold above
    // every crest, for example, ends as the time domain error "Division by zero."
    FailChannel(i, StepErrorText(kErrorTimeDomain, e.what()));
  }
}

// Carries over only the filter length, the filter constants and the fit parameters with their
// error flags. Peak counts, force statistics and peak arrays are left as they are in r, so a
// failed channel does not hand on half-finished peaks.
void TForceWorker::KeepOfFailedChannel(const TTimeSeriesAnalysisResultsOutputForceRecord& c,
                                       TTimeSeriesAnalysisResultsOutputForceRecord& r) const {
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
}
