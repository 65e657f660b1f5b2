/*
 * Computes the frequency-domain and time-domain results of one channel of an irregular elevation
 * record and grades how far they can be trusted. Both steps take the prepared signals from the
 * channel's work record and write to the per-channel result arrays at index i. The free functions
 * turn an energy ratio, a series length or a wave count into a comment and a level, which the
 * steps merge into the channel's reliability. An exception inside a step becomes its error text
 * and level 3. The frequency step also writes to the time-domain comments and reliability, so the
 * two steps of a channel share state.
 */
#include "analysis/timeseries/irregular_elevation.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>

#include "analysis/shared/worker_status.h"
#include "analysis/timeseries/channel_preparation.h"
#include "analysis/timeseries/elevation_worker.h"
#include "numeric/hilbert.h"
#include "numeric/signal_checks.h"
#include "numeric/spectrum.h"
#include "numeric/zero_crossing.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"

// R is the share of energy left after the filter. At R = 0.90 the normal limits give level 1 and
// "10.0 % of the energy is removed"; at 0.80 they give level 2. If the filter serves only the
// period calculation, the limits are looser and 0.80 is still level 1.
TBandPassEnergyCheck CheckBandPassEnergy(double R, bool OnlyForPeriodCalc, double Hm0Low,
                                         double Hm0High) {
  const double critical = OnlyForPeriodCalc ? 0.75 : 0.85;
  const double warning = OnlyForPeriodCalc ? 0.9 : 0.95;
  TBandPassEnergyCheck check;
  if (!(R < warning)) return check;
  const std::string suffix = std::string(OnlyForPeriodCalc ? " for period calculation" : "") +
                             " (Hm0L = " + FloatToStrGeneral(Hm0Low, 3) +
                             " , Hm0H = " + FloatToStrGeneral(Hm0High, 3) + ").";
  check.Comment = FloatToStrFixed((1.0 - R) * 100.0, 1) +
                  " % of the energy is removed by bandpass filter" + suffix;
  check.Level = R < critical ? 2 : 1;
  return check;
}

// Compares the record with 250 and 500 mean periods T02, counted in samples. At 2 Hz and T02 = 8 s
// these are 4000 and 8000 samples, so 6000 samples give level 1. The number of subseries is looked
// at only when the record is long enough.
TLengthCheck CheckSpectrumLength(std::int64_t SampleCount, double PrototypeSampleFreq, double T02,
                                 std::int32_t SubSeriesNo) {
  TLengthCheck check;
  const std::int64_t n250 = RoundToInt64(PrototypeSampleFreq * 250.0 * T02);
  const std::int64_t n500 = RoundToInt64(PrototypeSampleFreq * 500.0 * T02);
  if (SampleCount < n250) {
    check = {"Time series too short to give reliable results.", 2};
  } else if (SampleCount < n500) {
    check = {"Time series too short to give reliable results.", 1};
  } else if (SubSeriesNo < 5) {
    check = {"Not enough subseries to give reliable results.", 2};
  } else if (SubSeriesNo < 10) {
    // Level 0 with a text: the caller tests the text, so the remark is shown while the reliability
    // stays as it was.
    check = {"Not enough subseries to give reliable results.", 0};
  }
  return check;
}

TLengthCheck CheckWaveCount(std::int32_t NumOfWaves) {
  // Also keeps the division below from meeting zero.
  if (NumOfWaves < 1) throw EMarelogError("No waves found.");
  TLengthCheck check;
  if (NumOfWaves >= 500) return check;
  // This is 200 / NumOfWaves in percent, rounded to one decimal: 300 waves give 2000 / 300 = 6.67,
  // rounded to 7, so 0.7 %.
  const double p = RoundHalfEven(2000.0 / NumOfWaves) / 10.0;
  check.Comment =
      "Not enough waves to give reliable estimates on waves with a low exceedance probabillity (<" +
      FloatToStrGeneral(p) + "%).";
  check.Level = NumOfWaves < 250 ? 2 : 1;
  return check;
}

std::string NoWavesText(const TDynamicVector& Crossing, std::int32_t OffsetAdjustment) {
  constexpr const char* kPlain = "No waves found.";
  // Must come first, as minmax_element on an empty range returns end iterators that may not be
  // dereferenced.
  if (Crossing.empty()) return kPlain;
  const auto [lo, hi] = std::minmax_element(Crossing.begin(), Crossing.end());
  // A down-crossing needs a sample at or above 0 followed by one below it.
  const bool oneSide = *lo >= 0.0 || *hi < 0.0;
  // The long text is kept for a series that varies but stays on one side, such as 0.2 to 0.8. A
  // constant series gets the plain text, and so does one that reaches both sides without a wave
  // being found.
  if (!oneSide || !(*hi > *lo)) return kPlain;
  const char* how = OffsetAdjustment == 0   ? "with the offset not modified"
                    : OffsetAdjustment == 2 ? "with the given offset subtracted"
                                            : "with the mean removed";
  return "No waves found: the series lies between " + FloatToStrGeneral(*lo, 4) + " and " +
         FloatToStrGeneral(*hi, 4) + " and never crosses the reference level 0 " + how +
         ". Remove the mean of the signal or subtract an offset inside that range.";
}

// Fills the spectrum, spectral parameters and grading of channel i. A stop request returns without
// an error text, leaving the channel's stored spectrum untouched.
void TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::CalcFreqDomainChannel(
    std::size_t i, TElevationChannelWork& Work) {
  try {
    SetChannelJob(i, elevation_jobs::kJobFrequencyDomain);
    const std::int32_t B = DataNoInFFTBlock[i];
    // Frequencies are in prototype scale from here on, which is why the water depth is multiplied
    // by LengthScale further down.
    const double fsP = PrototypeSampleFreq();
    const double low = CutOffLowBound[i];
    const double top = CutOffTopBound[i];
    SubSeriesNo[i] = WelchBlockCount(Work.SampleCount, B, Overlap);

    TDynamicVector S;
    bool failed = false;
    CalcSpectrumWelch({BandpassOnlyForPeriodCalcElevation, fsP, Overlap, TaperWidth, low, top,
                       Work.SampleCount, B},
                      Work.ChannelSignal, S, failed, StopWhenPossible);
    ProgressThisFileFreqDomainAnalysis.Set(i, 0.9);
    if (StopRequested()) return;

    double sum = 0.0;
    // Leaves out bin 0, the mean, and starts no bin at or above B / 2: with B = 8 it adds bins 1,
    // 2 and 3. The result is divided by CutOffSpectrumEnergy below, so both must be in the same
    // measure.
    for (std::int32_t j = 1; j < B / 2; ++j) sum += S[static_cast<std::size_t>(j)];
    const double analysisEnergy = sum / B;

    // The channel's values are the starting point and take what was computed even when the
    // routine fails part way.
    TSpectralParameters p{
        Hm0[i],       Tp[i], T_10[i], T01[i], T02[i], SpectrumWidth4[i], SpectrumWidth2[i],
        WavePower[i], Te[i]};
    // Called on success and on failure alike. After a failure the exception is passed on to the
    // outer handler, so the partial values stay but are marked with level 3.
    auto store = [&] {
      Hm0[i] = p.Hm0;
      Tp[i] = p.Tp;
      T_10[i] = p.T_10;
      T01[i] = p.T01;
      T02[i] = p.T02;
      SpectrumWidth4[i] = p.SpectrumWidth4;
      SpectrumWidth2[i] = p.SpectrumWidth2;
      WavePower[i] = p.WavePower;
      Te[i] = p.Te;
    };
    try {
      CalcSpectralParametersInto(low, top, B, fsP, WaterDepth[i] * LengthScale, Density, S, p);
    } catch (...) {
      store();
      throw;
    }
    // Has to come before the checks below: the depth check overwrites two of these values and the
    // length check reads T02[i].
    store();
    // Wave power and energy period need the depth: without a positive one they stay empty.
    if (!(WaterDepth[i] > 0.0) || !std::isfinite(WaterDepth[i])) {
      // The negated comparison also catches a NaN depth. The zeros replace whatever the parameter
      // routine made of the unusable depth.
      WavePower[i] = Te[i] = 0.0;
      AppendComment(kNoWavePowerWithoutDepthText, CommentsFreqDomain[i]);
      ReliabillityFreqDomain[i] = std::max(ReliabillityFreqDomain[i], 1);
    }

    if (DoBandPassFiltElevation) {
      // Guards the division below against zero and NaN. The parameters stored above remain, but
      // the channel ends with an error.
      if (!(Work.CutOffSpectrumEnergy > 0.0) || !std::isfinite(Work.CutOffSpectrumEnergy)) {
        throw EMarelogError("the spectrum before filtering holds no energy");
      }
      const TBandPassEnergyCheck check =
          CheckBandPassEnergy(analysisEnergy / Work.CutOffSpectrumEnergy,
                              BandpassOnlyForPeriodCalcElevation, Work.Hm0Low, Work.Hm0High);
      if (!check.Comment.empty()) {
        AppendComment(check.Comment, CommentsFreqDomain[i]);
        // The time-domain results rest on the same filtering, so they get the same remark and
        // grading, provided that analysis was asked for.
        if (DoTimeDomainAnalysisElevation) AppendComment(check.Comment, CommentsTimeDomain[i]);
      }
      if (check.Level == 2) {
        ReliabillityFreqDomain[i] = 2;
        if (DoTimeDomainAnalysisElevation) ReliabillityTimeDomain[i] = 2;
      } else if (check.Level == 1) {
        // Taking the maximum keeps a worse grade from an earlier check from being lowered to 1.
        ReliabillityFreqDomain[i] = std::max(ReliabillityFreqDomain[i], 1);
        if (DoTimeDomainAnalysisElevation) {
          ReliabillityTimeDomain[i] = std::max(ReliabillityTimeDomain[i], 1);
        }
      }
    }

    const TLengthCheck length = CheckSpectrumLength(Work.SampleCount, fsP, T02[i], SubSeriesNo[i]);
    if (!length.Comment.empty()) {
      if (length.Level == 2) {
        ReliabillityFreqDomain[i] = 2;
      } else {
        // Level can be 0 here, in which case the maximum changes nothing.
        ReliabillityFreqDomain[i] = std::max(ReliabillityFreqDomain[i], length.Level);
      }
      AppendComment(length.Comment, CommentsFreqDomain[i]);
    }

    const std::size_t half = static_cast<std::size_t>(B / 2);
    // Keeps bins 0 to B / 2 - 1. It is done last, so a failure in any check above leaves the
    // stored spectrum as it was.
    SpectraArray[i].assign(S.begin(), S.begin() + static_cast<std::ptrdiff_t>(half));
    ProgressThisFileFreqDomainAnalysis.Set(i, 1.0);
  } catch (const std::exception& e) {
    // The exception ends here and is not passed to the caller; error text and level 3 are the only
    // signs of the failure.
    ErrorStrFreqDomain[i] = StepErrorText("Error in frequency domain analysis", e.what());
    ReliabillityFreqDomain[i] = 3;
  }
}

// Finds the waves of channel i, then their statistics, the statistics of the surface itself and
// the groupiness. Each long step is followed by a stop check that returns without an error text.
void TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::CalcTimeDomainChannel(
    std::size_t i, TElevationChannelWork& Work) {
  try {
    ProgressThisFileTimeDomainAnalysis.Set(i, 0.0);
    SetChannelJob(i, elevation_jobs::kJobZeroDownCrossing);
    const double fsP = PrototypeSampleFreq();
    TDynamicMatrix waves;
    int n = 0;
    // A local copy of the stop state, renewed before each long call. Its value afterwards is not
    // used; StopRequested is asked again instead.
    bool cancel = StopRequested();
    ZeroDownCrossingAnalysis(Work.ChannelSignal, Work.PeriodSignal, fsP, FilterConstElevation[i],
                             waves, n, cancel);
    if (StopRequested()) return;
    // Stored before the test, so a channel without waves reports the count that was found.
    NumOfWaves[i] = n;
    if (n < 1) {
      // A series on one side of its reference level (an offset left in) is the usual cause:
      // the comment names it beside a spectrum that looks sound.
      const std::string reason = NoWavesText(Work.PeriodSignal, OffsetAdjustment);
      // The reason goes into the comments here and, through the exception, into the error text as
      // well.
      AppendComment(reason, CommentsTimeDomain[i]);
      throw EMarelogError(reason);
    }

    // n is at least 1 at this point, so the check's own exception can't occur here.
    const TLengthCheck count = CheckWaveCount(n);
    if (!count.Comment.empty()) {
      ReliabillityTimeDomain[i] = std::max(ReliabillityTimeDomain[i], count.Level);
      AppendComment(count.Comment, CommentsTimeDomain[i]);
    }
    ProgressThisFileTimeDomainAnalysis.Set(i, 0.35);

    TWaveStatistics statistics;
    CalcIndividualWaveStatistics(waves, n, statistics);
    StoreIndividualWaveStatistics(i, statistics);
    if (StopRequested()) return;

    ProgressThisFileTimeDomainAnalysis.Set(i, 0.4);
    SetChannelJob(i, elevation_jobs::kJobSkewnessKurtosis);
    CalcElevationStatistics(fsP, Work.ChannelSignal, EtaMin[i], EtaMax[i], Eta_RMS[i],
                            Skewness_beta1[i], Kutosis_beta2[i], Atiltness_beta3[i]);
    ProgressThisFileTimeDomainAnalysis.Set(i, 0.5);

    SetChannelJob(i, elevation_jobs::kJobGroupiness);
    TDynamicVector h;
    cancel = StopRequested();
    HilbertTransform(Work.ChannelSignal, h, HilbertFilterLength[i], Work.SampleCount, cancel);
    if (StopRequested()) return;
    cancel = StopRequested();
    // h goes in as the Hilbert transform, and what it holds after this call is what is stored as
    // the channel's GFArray.
    CalcGroupinessFactorTimeSeries(Work.ChannelSignal, h, GFTimeDomain[i], GFWindowSize[i],
                                   static_cast<int>(h.size()), cancel);
    if (StopRequested()) return;

    // One value that is NaN or infinite fails the whole step. The test comes before the two arrays
    // are stored, so they are replaced only when every statistic listed is finite; the single
    // values already written stay, under level 3.
    for (const double v : {Hm[i],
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
                           EtaMin[i],
                           EtaMax[i],
                           Eta_RMS[i],
                           Skewness_beta1[i],
                           Kutosis_beta2[i],
                           Atiltness_beta3[i],
                           GFTimeDomain[i]}) {
      if (!std::isfinite(v)) throw EMarelogError("a wave statistic is not a finite number");
    }
    GFArray[i] = std::move(h);
    TDynamicMatrixSingle& rows = ArrayWaveDistribution[i];
    // Sized by the wave count n, so waves must hold at least n rows. Assigning anew also drops the
    // rows of an earlier run.
    rows.assign(static_cast<std::size_t>(n), TDynamicVectorSingle());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      // Copies element by element because the stored rows have another element type than the
      // computed ones.
      rows[r].assign(waves[r].begin(), waves[r].end());
    }
    ProgressThisFileTimeDomainAnalysis.Set(i, 1.0);
  } catch (const std::exception& e) {
    ErrorStrTimeDomain[i] = StepErrorText("Error in time domain analysis", e.what());
    ReliabillityTimeDomain[i] = 3;
  }
}
