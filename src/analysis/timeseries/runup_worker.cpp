#include "analysis/timeseries/runup_worker.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "analysis/timeseries/channel_preparation.h"
#include "analysis/timeseries/elevation_worker.h"
#include "numeric/signal_checks.h"
#include "numeric/statistics.h"
#include "numeric/zero_crossing.h"
#include "types/errors.h"
#include "types/rounding.h"

using TRunUpWorker = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown;

TRunUpStatistics CalcRunUpStatistics(const TDynamicMatrix& Rows, std::int32_t N) {
  if (N < 1 || static_cast<std::size_t>(N) > Rows.size()) throw EMarelogError(kDivisionByZero);
  TRunUpStatistics s;
  for (std::int32_t k = 0; k < N; ++k) s.Ave += Rows[static_cast<std::size_t>(k)][0] / N;
  s.Max = Rows[static_cast<std::size_t>(N - 1)][0];
  s.P1 = ExceededByFraction(0.01, N, 0, Rows);
  s.P2 = ExceededByFraction(0.02, N, 0, Rows);
  s.P10 = ExceededByFraction(0.1, N, 0, Rows);
  s.P50 = ExceededByFraction(0.5, N, 0, Rows);
  const std::int32_t first = RoundToInt(2.0 * N / 3.0);
  if (N - first < 1) throw EMarelogError(kDivisionByZero);
  double sum = 0.0;
  for (std::int32_t k = first; k < N; ++k) sum += Rows[static_cast<std::size_t>(k)][0];
  s.Significant = sum / (N - first);
  return s;
}

TRunUpWorker::TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown(
    const TMainSettings& Settings)
    : settings_(Settings) {
  ChannelResults.assign(1, TTimeSeriesAnalysisResultsOutputRunUpDownRecord());
}

TRunUpWorker::~TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown() { Join(); }

void TRunUpWorker::PassParametersToThread(
    const TTimeSeriesAnalysisResultsInputRunUpDownRecord& InputRecord) {
  Input = InputRecord;
  const std::size_t n = ChannelCount();
  ProgressThisFileRead.Resize(n);
  ProgressThisFileBandPassFilt.Resize(n);
  ProgressThisFileTimeDomainAnalysis.Resize(n);
  BeginFile();
}

void TRunUpWorker::BeginFile() {
  TTimeSeriesAnalysisResultsOutputRunUpDownRecord cleared;
  cleared.CutOffTopBound = 1e99;
  ChannelResults.assign(ChannelCount(), cleared);
  ProgressThisFileRead.Reset();
  ProgressThisFileBandPassFilt.Reset();
  ProgressThisFileTimeDomainAnalysis.Reset();
  DownSampleSkip = Input.EnableDownSamplingRunUp
                       ? ElevationDownSampleSkip(Input.SampleFreq, Input.DownSamplingFrequencyRunUp)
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
  setup.Scale = Input.LengthScale;
  setup.ChannelNos = Input.Gauge1ChannelNo;
  setup.CalibFunctions = Input.Gauge1CalibFunction;
  setup.Offsets = Input.Offset;
  reader_ = std::make_unique<TChannelReader>(std::move(setup), settings_);
}

void TRunUpWorker::CalcSingleFile() {
  BeginFile();
  for (std::size_t i = 0; i < ChannelCount(); ++i) {
    if (!CalcChannel(i)) {
      MarkCalcFailed();
      return;
    }
  }
  CalcSuccesFull.store(true);
}

double TRunUpWorker::PrototypeSampleFreq() const {
  return Input.SampleFreq / (DownSampleSkip + 1) / std::sqrt(Input.LengthScale);
}

void TRunUpWorker::FailChannel(std::size_t i, const std::string& Text) {
  ChannelResults[i].ErrorStrTimeDomain = Text;
  ChannelResults[i].ReliabillityTimeDomain = 3;
}

void TRunUpWorker::SetChannelJob(std::size_t i, const char* Step) {
  SetJob(ChannelJobText(i, ChannelCount(), Step));
}

bool TRunUpWorker::CalcChannel(std::size_t i) {
  ChannelResults[i].CommentsTimeDomain.clear();
  if (StopRequested()) return false;
  try {
    TDynamicVector series;
    ReadAndFilterChannelRunUpDown(i, series);
    if (StopRequested()) return false;
    if (ChannelResults[i].ErrorStrTimeDomain.empty()) CalcRunUpDownStatisticsChannel(i, series);
  } catch (const std::exception& e) {
    FailChannel(i, std::string(kErrorTimeDomain) + e.what());
  }
  return !StopRequested();
}

void TRunUpWorker::ReadAndFilterChannelRunUpDown(std::size_t i, TDynamicVector& Series) {
  auto& r = ChannelResults[i];
  SetChannelJob(i, kJobReadingData);
  if (!ReadLoadChannel(
          *reader_, i, Series, ProgressThisFileRead[i], StopWhenPossible,
          [this] { return StopRequested(); },
          [this, i](const std::string& Text) { FailChannel(i, Text); }))
    return;
  ProgressThisFileRead.Set(i, 1.0);

  TLoadPipelineSettings s;
  s.SampleFreq = Input.SampleFreq;
  s.DownSampleSkip = DownSampleSkip;
  s.LengthScale = Input.LengthScale;
  s.HasCorrectionStep = false;
  s.DoBandPass = Input.DoBandPassFiltRunUpDown;
  s.AllowPointsToBeSkipped = Input.BandpassAllowPointsToBeSkippedRunUpDown;
  s.DoHighPassFiltfpDependent = Input.DoHighPassFiltfpDependentRunUpDown;
  s.DoHighPassFiltfpIndependent = Input.DoHighPassFiltfpIndependentRunUpDown;
  s.DoLowPassFiltfpDependent = Input.DoLowPassFiltfpDependentRunUpDown;
  s.DoLowPassFiltfpIndependent = Input.DoLowPassFiltfpIndependentRunUpDown;
  s.CutOffLowBoundLimit = Input.CutOffLowBoundLimitRunUpDown;
  s.CutOffTopBoundLimit = Input.CutOffTopBoundLimitRunUpDown;
  s.CutOffLowBoundLimitFactor = Input.CutOffLowBoundLimitFactorRunUpDown;
  s.CutOffTopBoundLimitFactor = Input.CutOffTopBoundLimitFactorRunUpDown;
  s.LowPassFiltfpIndependentScale = Input.LowPassFiltfpIndependentScaleRunUpDown;
  s.HighPassFiltfpIndependentScale = Input.HighPassFiltfpIndependentScaleRunUpDown;
  s.LowPassMinMax = Input.LowPassMinMaxRunUpDown;
  s.HighPassMinMax = Input.HighPassMinMaxRunUpDown;
  s.PeakInsideBand = false;
  s.TaperFromPeakPeriod = false;

  TLoadPipelineHooks hooks;
  hooks.Comments = {&r.CommentsTimeDomain};
  hooks.Reliabilities = {&r.ReliabillityTimeDomain};
  hooks.Job = [this, i](const char* Step) { SetChannelJob(i, Step); };
  hooks.BandPassProgress = [this, i](double v) { ProgressThisFileBandPassFilt.Set(i, v); };
  hooks.StopRequested = [this] { return StopRequested(); };
  hooks.Cancel = &StopWhenPossible;

  NoteMissingSamples(reader_->MissingSamples(i), hooks);
  TLoadPipelineOutcome out;
  RunLoadChannelPipeline({&Series}, s, hooks, out);
  r.CutOffLowBound = out.CutOffLowBound;
  r.CutOffTopBound = out.CutOffTopBound;
  if (out.PeakFrequencyKnown) {
    r.FilterConstRunUpDown =
        LoadPeakSpacing(Input.AutomaticFilterConstRunUpDown, Input.FilterConstRunUpDown,
                        PrototypeSampleFreq(), out.PeakFrequency);
  }
  if (out.Failed()) FailChannel(i, out.ErrorText);
}

void TRunUpWorker::CalcRunUpDownStatisticsChannel(std::size_t i, const TDynamicVector& Series) {
  auto& r = ChannelResults[i];
  ProgressThisFileTimeDomainAnalysis.Set(i, 0.0);
  SetChannelJob(i, kJobZeroDownCrossing);
  try {
    // Event times in model-scale seconds: the effective sample frequency of the file.
    TDynamicMatrix crests, troughs;
    int count = 0;
    bool cancel = StopRequested();
    ZeroDownCrossingPeaks(Series, Input.SampleFreq / (DownSampleSkip + 1), r.FilterConstRunUpDown,
                          crests, troughs, count, cancel);
    if (StopRequested()) return;
    r.NumOfWaves = count;
    const TLoadRemark remark = CheckRunUpWaveCount(count);
    if (remark.Level > 0) {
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
    FailChannel(i, std::string(kErrorTimeDomain) + e.what());
  }
}

void TRunUpWorker::PickResultsFromThread(
    TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& Results) const {
  const std::size_t n = ChannelCount();
  Results.assign(n, TTimeSeriesAnalysisResultsOutputRunUpDownRecord());
  const bool success = CalcSuccesFull.load();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& c = ChannelResults[i];
    auto& r = Results[i];
    if (c.ErrorStrTimeDomain.empty() && success) {
      r = c;
      r.SuccesfullTimeDomain = true;
      continue;
    }
    r.SuccesfullTimeDomain = false;
    r.CutOffLowBound = c.CutOffLowBound;
    r.CutOffTopBound = c.CutOffTopBound;
    r.ReliabillityTimeDomain = c.ReliabillityTimeDomain;
    r.FilterConstRunUpDown = c.FilterConstRunUpDown;
    r.ErrorStrTimeDomain = c.ErrorStrTimeDomain;
  }
}
