/*
 * Analyses one channel of a regular or bichromatic wave elevation record and leaves the results in
 * the worker's slots at index i. Both paths first settle the filter constant and the wave periods,
 * given or estimated, and then fit harmonics to the channel signal. The statistics that follow are
 * taken from the reconstructed elevation in EtaArray, not from the measured signal. The
 * bichromatic path also counts individual waves and measures groupiness. A stop request ends a
 * channel early without an error text, while a caught exception becomes a text and reliability 3.
 */
#include "analysis/timeseries/regular_elevation.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>

#include "analysis/shared/single_gauge_analysis.h"
#include "analysis/shared/worker_status.h"
#include "analysis/timeseries/channel_preparation.h"
#include "analysis/timeseries/elevation_worker.h"
#include "numeric/hilbert.h"
#include "numeric/zero_crossing.h"
#include "types/errors.h"
#include "types/rounding.h"

namespace {

// Used by both analyses and stored as it is, without the prefix that StepErrorText puts on caught
// exceptions.
constexpr const char* kPeriodEstimationError = "Error in wave period estimation";

// Throws at the first NaN or infinity, and the catch of the calling analysis turns that into a
// channel error. The message names the group of values, not the one that failed.
void CheckFinite(std::initializer_list<double> values, const char* what) {
  for (const double v : values) {
    if (!std::isfinite(v)) throw EMarelogError(std::string(what) + " is not a finite number");
  }
}

}  // namespace

// Taking the longer period makes the order of the arguments irrelevant: 4 × 20 × max(1.0, 1.25)
// gives 100 samples either way round.
std::int32_t BichromaticGFWindowSize(double PrototypeSampleFreq, double Period1, double Period2) {
  return RoundToInt(4.0 * PrototypeSampleFreq * std::max(Period1, Period2));
}

// The steps build on each other: Tm goes into the fit, the fit fills EtaArray, and the shape
// statistics read EtaArray.
void TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::CalcRegularChannel(
    std::size_t i, TElevationChannelWork& Work) {
  // The harmonic analysis has no failure handler of its own: an error in any step fails the
  // channel's time domain and the file goes on.
  try {
    ProgressThisFileTimeDomainAnalysis.Set(i, 0.0);
    FilterConstElevation[i] = AutomaticFilterConstElevation ? 0 : FilterConstElevationDefault;
    const double fsP = PrototypeSampleFreq();
    // A period of zero or less asks for an estimate. The flag is kept because the fit is also told
    // whether the period was estimated.
    const bool estimated = MeanWavePeriod1 <= 0.0;
    if (estimated) {
      SetChannelJob(i, elevation_jobs::kJobWavePeriodEstimation);
      bool failed = false;
      EstimateRegularWavePeriod(Work.SampleCount, FilterConstElevation[i], fsP, Work.ChannelSignal,
                                Tm[i], failed, StopWhenPossible);
      // The stop is tested before the failure, so an interrupted estimation is not reported as an
      // estimation error.
      if (StopRequested()) return;
      // Written as !(x > 0) so that NaN fails too; infinity passes that test and needs isfinite.
      if (failed || !(Tm[i] > 0.0) || !std::isfinite(Tm[i])) {
        ErrorStrTimeDomain[i] = kPeriodEstimationError;
        ReliabillityTimeDomain[i] = 3;
        return;
      }
    } else {
      // The period is given at model scale, and time scales with the square root of length: 1.2 s
      // at scale 25 becomes 1.2 × 5 = 6 s.
      Tm[i] = MeanWavePeriod1 * std::sqrt(LengthScale);
      CheckFinite({Tm[i]}, "the wave period");
    }

    ProgressThisFileTimeDomainAnalysis.Set(i, 0.4);
    SetChannelJob(i, elevation_jobs::kJobCalculateComponents);
    // The fit receives row 0 itself, so the row has to exist before the call.
    if (AmpFreqDomain[i].empty()) AmpFreqDomain[i].resize(1);
    bool failed = false;
    AnalyseRegularWaveTimeSeries({RegularAnalysisOrder, Work.SampleCount, fsP}, Tm[i], estimated,
                                 Work.ChannelSignal,
                                 {ReliabillityTimeDomain[i], CommentsTimeDomain[i], EtaArray[i],
                                  AmpFreqDomain[i][0], SpectraArray[i], Hm[i], failed},
                                 StopWhenPossible);
    if (StopRequested()) return;
    // Thrown rather than returned, so that the handler below sets the text and the reliability for
    // this case too.
    if (failed) throw EMarelogError("The harmonic analysis failed.");

    ProgressThisFileTimeDomainAnalysis.Set(i, 0.7);
    SetChannelJob(i, elevation_jobs::kJobSkewnessKurtosisAtiltness);
    // EtaArray holds one reconstructed period in 1000 samples, so its sample frequency is 1000 /
    // Tm, not fsP: about 166.7 Hz for a period of 6 s.
    CalcElevationStatistics(1000.0 / Tm[i], EtaArray[i], EtaMin[i], EtaMax[i], Eta_RMS[i],
                            Skewness_beta1[i], Kutosis_beta2[i], Atiltness_beta3[i]);
    CheckFinite({Hm[i], EtaMin[i], EtaMax[i], Eta_RMS[i], Skewness_beta1[i], Kutosis_beta2[i],
                 Atiltness_beta3[i]},
                "a result of the harmonic analysis");
    ProgressThisFileTimeDomainAnalysis.Set(i, 1.0);
  } catch (const std::exception& e) {
    ErrorStrTimeDomain[i] = StepErrorText("Error in regular wave analysis", e.what());
    ReliabillityTimeDomain[i] = 3;
  }
}

// Both periods live in WavePeriods[i], which the estimation, the window rule and the fit share
// through one reference.
void TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::CalcBichromaticChannel(
    std::size_t i, TElevationChannelWork& Work) {
  try {
    ProgressThisFileTimeDomainAnalysis.Set(i, 0.0);
    FilterConstElevation[i] = AutomaticFilterConstElevation ? 0 : FilterConstElevationDefault;
    const double fsP = PrototypeSampleFreq();
    TDynamicVector& periods = WavePeriods[i];
    periods.resize(2, 0.0);
    // One missing period is enough to have both estimated; a period that was given is then
    // overwritten.
    if (MeanWavePeriod1 <= 0.0 || MeanWavePeriod2 <= 0.0) {
      bool failed = false;
      EstimateBichromaticWavePeriods(Work.SampleCount, FilterConstElevation[i], fsP,
                                     Work.ChannelSignal, periods[0], periods[1], failed,
                                     StopWhenPossible);
      if (StopRequested()) return;
      if (failed || !(periods[0] > 0.0) || !(periods[1] > 0.0) || !std::isfinite(periods[0]) ||
          !std::isfinite(periods[1])) {
        ErrorStrTimeDomain[i] = kPeriodEstimationError;
        ReliabillityTimeDomain[i] = 3;
        return;
      }
    } else {
      periods[0] = MeanWavePeriod1 * std::sqrt(LengthScale);
      periods[1] = MeanWavePeriod2 * std::sqrt(LengthScale);
      CheckFinite({periods[0], periods[1]}, "a wave period");
    }
    if (StopRequested()) return;
    ProgressThisFileTimeDomainAnalysis.Set(i, 0.4);

    // Comes after the periods are settled, because the automatic window is derived from them.
    GFWindowSize[i] = AutomaticGFWindowSize ? BichromaticGFWindowSize(fsP, periods[0], periods[1])
                                            : GFWindowSizeDefault;

    bool failed = false;
    AnalyseBichromaticWaveTimeSeries({RegularAnalysisOrder, Work.SampleCount, fsP}, periods,
                                     Work.ChannelSignal,
                                     {ReliabillityTimeDomain[i], CommentsTimeDomain[i], EtaArray[i],
                                      AmpFreqDomain[i], SpectraArray[i], failed},
                                     StopWhenPossible);
    if (StopRequested()) return;
    if (failed) throw EMarelogError("The harmonic analysis failed.");
    TDynamicVector& eta = EtaArray[i];

    SetChannelJob(i, elevation_jobs::kJobZeroDownCrossing);
    TDynamicMatrix waves;
    int n = 0;
    // Holds the stop state at this moment; a stop that arrives during the call is caught by the
    // check after it.
    bool cancel = StopRequested();
    ZeroDownCrossingAnalysis(eta, eta, fsP, FilterConstElevation[i], waves, n, cancel);
    if (StopRequested()) return;
    NumOfWaves[i] = n;
    ProgressThisFileTimeDomainAnalysis.Set(i, 0.6);

    TWaveStatistics statistics;
    CalcIndividualWaveStatistics(waves, n, statistics);
    StoreIndividualWaveStatistics(i, statistics);
    if (StopRequested()) return;

    ProgressThisFileTimeDomainAnalysis.Set(i, 0.7);
    SetChannelJob(i, elevation_jobs::kJobSkewnessKurtosis);
    // Here eta covers the whole record at its own sampling, hence fsP instead of the 1000 / Tm of
    // the regular analysis.
    CalcElevationStatistics(fsP, eta, EtaMin[i], EtaMax[i], Eta_RMS[i], Skewness_beta1[i],
                            Kutosis_beta2[i], Atiltness_beta3[i]);

    ProgressThisFileTimeDomainAnalysis.Set(i, 0.8);
    SetChannelJob(i, elevation_jobs::kJobGroupiness);
    HilbertFilterLength[i] = AutomaticHilbertFilterLength
                                 ? ::AutomaticHilbertFilterLength(SampleFreq, 0, Work.SampleCount)
                                 : HilbertFilterLengthDefault;
    TDynamicVector h;
    cancel = StopRequested();
    // The groupiness factor needs both eta and its transform h, so this step has to precede it.
    HilbertTransform(eta, h, HilbertFilterLength[i], static_cast<int>(eta.size()), cancel);
    if (StopRequested()) return;
    cancel = StopRequested();
    CalcGroupinessFactorTimeSeries(eta, h, GFTimeDomain[i], GFWindowSize[i],
                                   static_cast<int>(h.size()), cancel);
    if (StopRequested()) return;
    // Runs after the last calculation, since GFTimeDomain is only then set. A single non-finite
    // value fails the whole channel.
    CheckFinite({Hm[i],
                 Tm[i],
                 Hs[i],
                 T_H13[i],
                 Ts[i],
                 Hmax[i],
                 THmax[i],
                 H_1_10[i],
                 H_1_20[i],
                 H_1_50[i],
                 H_1_100[i],
                 H_1_250[i],
                 H_1_500[i],
                 H_1_1000[i],
                 H_0_1procent[i],
                 H_1procent[i],
                 H_2procent[i],
                 H_5procent[i],
                 H_10procent[i],
                 GFTimeDomain[i],
                 EtaMin[i],
                 EtaMax[i],
                 Eta_RMS[i],
                 Skewness_beta1[i],
                 Kutosis_beta2[i],
                 Atiltness_beta3[i]},
                "a wave statistic");
    ProgressThisFileTimeDomainAnalysis.Set(i, 1.0);
  } catch (const std::exception& e) {
    ErrorStrTimeDomain[i] = StepErrorText("Error in bichromatic wave analysis", e.what());
    ReliabillityTimeDomain[i] = 3;
  }
}
