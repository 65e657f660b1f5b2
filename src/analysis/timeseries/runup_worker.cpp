/*
 * Supplies the run-up specific steps of a channel worker whose life cycle sits in its base class.
 * The settings functions tell the shared pipeline how to thin, scale and filter a series, and the
 * peak frequency it reports fixes the event spacing of the channel. The statistics step then
 * splits the series into waves and fills the channel's result with sorted events, statistics and
 * distribution fits. An exception in that step fails the channel it belongs to and does not leave
 * the function.
 */
#include "analysis/timeseries/runup_worker.h"

#include <algorithm>
#include <exception>
#include <string>

#include "analysis/shared/worker_status.h"
#include "analysis/timeseries/channel_preparation.h"
#include "analysis/timeseries/elevation_worker.h"
#include "numeric/signal_checks.h"
#include "numeric/statistics.h"
#include "numeric/zero_crossing.h"
#include "types/errors.h"
#include "types/rounding.h"

using TRunUpWorker = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown;

TRunUpStatistics CalcRunUpStatistics(const TDynamicMatrix& Rows, std::int32_t N) {
  // The second condition keeps the row accesses below within bounds when the count and the matrix
  // disagree.
  if (N < 1 || static_cast<std::size_t>(N) > Rows.size()) throw EMarelogError(kDivisionByZero);
  TRunUpStatistics s;
  for (std::int32_t k = 0; k < N; ++k) s.Ave += Rows[static_cast<std::size_t>(k)][0] / N;
  // The ascending order makes the last row the maximum; unsorted rows would spoil this value and
  // the highest third alike.
  s.Max = Rows[static_cast<std::size_t>(N - 1)][0];
  s.P1 = ExceededByFraction(0.01, N, 0, Rows);
  s.P2 = ExceededByFraction(0.02, N, 0, Rows);
  s.P10 = ExceededByFraction(0.1, N, 0, Rows);
  s.P50 = ExceededByFraction(0.5, N, 0, Rows);
  // For N = 300 this is 200, so rows 200 to 299 are averaged. For N = 1 it is round(0.67) = 1,
  // which leaves no row and raises the error below. 2N/3 never ends in one half, so the tie rule
  // of the rounding does not matter.
  const std::int32_t first = RoundToInt(2.0 * N / 3.0);
  if (N - first < 1) throw EMarelogError(kDivisionByZero);
  double sum = 0.0;
  for (std::int32_t k = first; k < N; ++k) sum += Rows[static_cast<std::size_t>(k)][0];
  s.Significant = sum / (N - first);
  return s;
}

TRunUpWorker::TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown(
    const TMainSettings& Settings)
    : TLoadChannelWorker(Settings) {}

TRunUpWorker::~TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown() {
  // The thread calls this kind's functions: it must have ended before they go.
  Join();
}

// A skip of n keeps one sample in n + 1, so 0 leaves the file's sample frequency unchanged.
std::int32_t TRunUpWorker::FileDownSampleSkip() const {
  return Input.EnableDownSampling
             ? ElevationDownSampleSkip(Input.SampleFreq, Input.DownSamplingFrequency)
             : 0;
}

TLoadPipelineSettings TRunUpWorker::PipelineSettings() const {
  TLoadPipelineSettings s;
  s.SampleFreq = Input.SampleFreq;
  s.DownSampleSkip = DownSampleSkip;
  s.LengthScale = Input.LengthScale;
  s.HasCorrectionStep = false;
  s.DoBandPass = Input.DoBandPassFiltRunUpDown;
  s.AllowPointsToBeSkipped = Input.BandpassAllowPointsToBeSkippedRunUpDown;
  s.BandPass = BandPassOptionsOf(Input, kRunUpDownBandPassFields);
  s.PeakInsideBand = false;
  s.TaperFromPeakPeriod = false;

  return s;
}

void TRunUpWorker::TakePipelineOutcome(std::size_t i, const TLoadPipelineOutcome& Out) {
  // Without a known peak frequency no spacing can be derived, and the channel's value stays as it
  // was.
  if (Out.PeakFrequencyKnown) {
    ChannelResults[i].FilterConstRunUpDown =
        LoadPeakSpacing(Input.AutomaticFilterConstRunUpDown, Input.FilterConstRunUpDown,
                        PrototypeSampleFreq(), Out.PeakFrequency);
  }
}

// Relies on TakePipelineOutcome having set the channel's event spacing. The order matters: the
// wave split yields the count and the sorted events on which the statistics and both fits depend.
void TRunUpWorker::CalcStatisticsChannel(std::size_t i, const TDynamicVector& Series) {
  auto& r = ChannelResults[i];
  ProgressThisFileTimeDomainAnalysis.Set(i, 0.0);
  SetChannelJob(i, elevation_jobs::kJobZeroDownCrossing);
  try {
    // Event times in model-scale seconds: the effective sample frequency of the file.
    TDynamicMatrix crests, troughs;
    int count = 0;
    bool cancel = StopRequested();
    // A file sampled at 100 Hz with a skip of 1 is passed as 50 Hz, which keeps the event times
    // right after thinning.
    ZeroDownCrossingPeaks(Series, Input.SampleFreq / (DownSampleSkip + 1), r.FilterConstRunUpDown,
                          crests, troughs, count, cancel);
    // A stop during the search may leave partial events, so nothing of them is stored.
    if (StopRequested()) return;
    r.NumOfWaves = count;
    const TLoadRemark remark = CheckRunUpWaveCount(count);
    if (remark.Level > 0) {
      // Taking the maximum keeps a worse level that an earlier step has already set.
      r.ReliabillityTimeDomain = std::max(r.ReliabillityTimeDomain, remark.Level);
      AppendComment(remark.Comment, r.CommentsTimeDomain);
    }
    r.LineRunUpArray = crests;
    r.LineRunDownArray = troughs;
    ProgressThisFileTimeDomainAnalysis.Set(i, 0.7);

    const TRunUpStatistics up = CalcRunUpStatistics(crests, count);
    r.RuAve = up.Ave;
    r.RuMax = up.Max;
    r.Ru1percent = up.P1;
    r.Ru2percent = up.P2;
    r.Ru10percent = up.P10;
    r.Ru50percent = up.P50;
    r.Rus = up.Significant;
    ProgressThisFileTimeDomainAnalysis.Set(i, 0.75);
    const TRunUpStatistics down = CalcRunUpStatistics(troughs, count);
    r.RdAve = down.Ave;
    r.RdMax = down.Max;
    r.Rd1percent = down.P1;
    r.Rd2percent = down.P2;
    r.Rd10percent = down.P10;
    r.Rd50percent = down.P50;
    r.Rds = down.Significant;

    SetChannelJob(i, kJobFittingDistributions);
    ProgressThisFileTimeDomainAnalysis.Set(i, 0.8);
    // Run-downs: the depths in descending order, location and scale stored with reversed signs.
    TExtremeValueFits fits;
    TDynamicVector x = ReversedPeakValues(troughs, count, false);
    // The Weibull fit comes before the Gumbel fit on the same vector, since the second takes the
    // values in the order the first leaves them.
    FitWeibullPeakSet(x, true, fits);
    r.XMarkWeibullBestFitRunDown = fits.XMarkWeibull;
    r.kWeibullBestFitRunDown = fits.kWeibull;
    r.AWeibullBestFitRunDown = fits.AWeibull;
    r.WeibullFitRunDownError = fits.WeibullError;
    FitGumbelPeakSet(x, true, fits);
    r.AGumbelBestFitRunDown = fits.AGumbel;
    r.BGumbelBestFitRunDown = fits.BGumbel;
    r.GumbelFitRunDownError = fits.GumbelError;
    ProgressThisFileTimeDomainAnalysis.Set(i, 0.9);
    // Run-ups: ascending as found; the Weibull fit sorts them descending for the Gumbel fit.
    fits = TExtremeValueFits();
    // The vector still holds the run-down values; it is sized to the count and overwritten in
    // full.
    x.resize(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < x.size(); ++k) x[k] = crests[k][0];
    FitWeibullPeakSet(x, false, fits);
    r.XMarkWeibullBestFitRunUp = fits.XMarkWeibull;
    r.kWeibullBestFitRunUp = fits.kWeibull;
    r.AWeibullBestFitRunUp = fits.AWeibull;
    r.WeibullFitRunUpError = fits.WeibullError;
    FitGumbelPeakSet(x, false, fits);
    r.AGumbelBestFitRunUp = fits.AGumbel;
    r.BGumbelBestFitRunUp = fits.BGumbel;
    r.GumbelFitRunUpError = fits.GumbelError;
    ProgressThisFileTimeDomainAnalysis.Set(i, 1.0);
  } catch (const std::exception& e) {
    // Results stored before the exception are left to FailChannel to deal with.
    FailChannel(i, StepErrorText(kErrorTimeDomain, e.what()));
  }
}

void TRunUpWorker::KeepOfFailedChannel(const TTimeSeriesAnalysisResultsOutputRunUpDownRecord& c,
                                       TTimeSeriesAnalysisResultsOutputRunUpDownRecord& r) const {
  // The event spacing is the one run-up specific value carried over from a failed channel; events,
  // statistics and fits are not.
  r.FilterConstRunUpDown = c.FilterConstRunUpDown;
}
