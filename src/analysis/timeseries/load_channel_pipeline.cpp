/*
 * Carries the series of a load or run-up channel from reading to peak statistics. The pipeline
 * changes the series in place: it tests them for finite values and clipping, optionally corrects
 * dynamic amplification, picks a spectrum block length, finds the spectral peak and optionally
 * band-pass filters. Numbers go to the outcome, while remarks and reliability levels go through
 * the hooks to all strings and levels registered there. A failing stage throws a prefixed text
 * that ends up as the outcome's error text; a stop request ends the run with the stopped flag
 * instead. The remaining functions read a channel, find its peaks, and compute statistics and
 * extreme-value fits from them.
 */
#include "analysis/timeseries/load_channel_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <string_view>

#include "analysis/shared/worker_status.h"
#include "analysis/timeseries/channel_preparation.h"
#include "analysis/timeseries/channel_reader.h"
#include "analysis/timeseries/elevation_worker.h"
#include "analysis/timeseries/extreme_value_fits.h"
#include "numeric/band_pass.h"
#include "numeric/fir_filter.h"
#include "numeric/signal_checks.h"
#include "numeric/spectrum.h"
#include "numeric/statistics.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {

// 2^30 is the largest power of two a 32-bit signed integer holds. Block lengths are doubled in 64
// bits and cast at the end, so stopping here keeps the cast in range.
constexpr std::int64_t kLargestBlock = std::int64_t{1} << 30;

// A stage's failure: its prefix and the cause.
struct TStageFailure {
  // The complete text, prefix included. The type does not derive from std::exception, so handlers
  // for that base let it pass and no second prefix is added.
  std::string Text;
};

// Runs one step and turns its exceptions into a failure with the step's prefix; a failure already
// prefixed inside the body passes unchanged. A return inside the body leaves only the body, so
// callers must test for a stop again after the stage.
template <typename F>
void Stage(const char* Prefix, F&& Body) {
  try {
    Body();
  } catch (const TStageFailure&) {
    throw;
  } catch (const std::exception& e) {
    throw TStageFailure{StepErrorText(Prefix, e.what())};
  }
}

// Levels only go up here: a later, milder remark never hides an earlier, graver one.
void RaiseLevel(const TLoadPipelineHooks& Hooks, std::int32_t Level) {
  for (std::int32_t* r : Hooks.Reliabilities) *r = std::max(*r, Level);
}

void Remark(const TLoadPipelineHooks& Hooks, const std::string& Text) {
  for (std::string* c : Hooks.Comments) AppendComment(Text, *c);
}

// The hook is optional; without it the run cannot be stopped this way.
bool Stop(const TLoadPipelineHooks& Hooks) { return Hooks.StopRequested && Hooks.StopRequested(); }

void Job(const TLoadPipelineHooks& Hooks, const char* Step) {
  if (Hooks.Job) Hooks.Job(Step);
}

// The sum of bins 1 .. B div 2 - 1.
double BandSum(const TDynamicVector& S, std::int32_t B) {
  // Bin 0, the mean, is left out so that an offset does not count as energy. With B = 16 the bins
  // are 1 to 7. The size test covers a spectrum shorter than half a block.
  double sum = 0.0;
  for (std::int32_t j = 1; j < B / 2 && static_cast<std::size_t>(j) < S.size(); ++j) {
    sum += S[static_cast<std::size_t>(j)];
  }
  return sum;
}

// Estimates the spectrum of one series at the prototype frequency. The block length is the
// caller's, so spectra before and after filtering have the same bins and their sums can be
// compared.
void Welch(const TDynamicVector& Series, double fsP, std::int32_t B,
           const TLoadPipelineHooks& Hooks, TDynamicVector& S) {
  // Stands in when the hooks hold no cancel flag; being static and constant, one object serves all
  // calls and threads.
  static const std::atomic<bool> kNever{false};
  bool failed = false;
  CalcSpectrumWelch({false, fsP, 0.2, 0.2, 0.0, 1e99, static_cast<std::int32_t>(Series.size()), B},
                    Series, S, failed, Hooks.Cancel ? *Hooks.Cancel : kNever);
  // Filling up with zeros guarantees B / 2 bins, which the peak search indexes without testing the
  // size.
  if (S.size() < static_cast<std::size_t>(B / 2)) S.resize(static_cast<std::size_t>(B / 2), 0.0);
}

// Testing the quotient catches a zero divisor whatever the numerator, as x / 0 gives an infinity
// and 0 / 0 a NaN, and an overflow as well.
double Divide(double a, double b) {
  const double q = a / b;
  if (!std::isfinite(q)) throw EMarelogError(kDivisionByZero);
  return q;
}

}  // namespace

// Under Froude scaling time grows with the square root of the length scale, so frequencies shrink
// by it: 100 Hz at scale 25 becomes 20 Hz.
double TLoadPipelineSettings::PrototypeSampleFreq() const {
  return EffectiveSampleFreq() / std::sqrt(LengthScale);
}

// Takes the smallest power of two, at least 16, that covers SampleFreq * 50 / (DownSampleSkip + 1)
// samples: 100 Hz without skipping gives 5000, hence 8192. It is then doubled while there are more
// than 40 blocks and halved while there are fewer than 4. The halving comes last, so a short
// series can end below 16.
std::int32_t LoadSpectrumBlockLength(double SampleFreq, std::int32_t DownSampleSkip,
                                     std::int64_t N) {
  const double perBlock = SampleFreq * 50.0 / (DownSampleSkip + 1);
  // A NaN would fail the comparison in the first loop and quietly leave 16; an infinity would
  // double up to the limit.
  if (!std::isfinite(perBlock)) throw EMarelogError("the sample frequency is not a number");
  if (N < 4) throw EMarelogError(kTooFewSamples);
  std::int64_t B = 16;
  while (perBlock > static_cast<double>(B) && B < kLargestBlock) B *= 2;
  const auto blocks = [&](std::int64_t b) {
    return WelchBlockCount(N, static_cast<std::int32_t>(b), 0.2);
  };
  while (blocks(B) > 40 && B < kLargestBlock) B *= 2;
  while (blocks(B) < 4) {
    // Halving 1 would give a block length of 0, so a series that still lacks four blocks is
    // rejected here.
    if (B <= 1) throw EMarelogError(kTooFewSamples);
    B /= 2;
  }
  return static_cast<std::int32_t>(B);
}

// Type 0 means no threshold, type 1 a value to be scaled with ModelToPrototype; for other types
// the value is used as given.
double LoadThreshold(std::int32_t ThresholdType, double Value, double ModelToPrototype) {
  if (ThresholdType == 0) return 0.0;
  return ThresholdType == 1 ? Value * ModelToPrototype : Value;
}

// 2 / Count as a percentage with one decimal: the ratio times 1000 is rounded, then divided by 10.
// A count of 300 gives 6.67, then 7, then 0.7 %.
double LowExceedanceLimitPercent(std::int32_t Count) {
  if (Count < 1) throw EMarelogError(kDivisionByZero);
  return RoundHalfEven(2.0 / Count * 1000.0) / 10.0;
}

// Both counts must reach 1000 to stay silent, and the smaller one sets the percentage: 1200 minima
// and 400 maxima give 0.5 %. No peaks on one side raises from the percentage instead of returning
// a remark.
TLoadRemark CheckLoadPeakCount(const std::string& Quantity, std::int32_t NumOfMinPeaks,
                               std::int32_t NumOfMaxPeaks) {
  TLoadRemark remark;
  if (NumOfMinPeaks >= 1000 && NumOfMaxPeaks >= 1000) return remark;
  const double q = LowExceedanceLimitPercent(std::min(NumOfMinPeaks, NumOfMaxPeaks));
  remark.Level = 1;
  remark.Comment = "Not enough peaks to give reliable estimates on " + Quantity +
                   " with a low exceedance probabillity (<" + FloatToStrGeneral(q) + "%).";
  return remark;
}

// The limit here is 100 waves: 80 give the remark with 2.5 % and level 1. A count of zero raises,
// like in the peak rule.
TLoadRemark CheckRunUpWaveCount(std::int32_t NumOfWaves) {
  TLoadRemark remark;
  if (NumOfWaves >= 100) return remark;
  const double q = LowExceedanceLimitPercent(NumOfWaves);
  remark.Level = 1;
  remark.Comment =
      "Not enough run-ups/run-downs to give reliable estimates on tbhose with a low exceedance "
      "probabillity (<" +
      FloatToStrGeneral(q) + "%).";
  return remark;
}

TLoadRemark CheckLoadBandPassEnergy(double Ratio) {
  // A NaN compares false with 0.95 and would otherwise pass as a series that lost no energy.
  if (std::isnan(Ratio)) throw EMarelogError(kDivisionByZero);
  TLoadRemark remark;
  if (Ratio < 0.95) {
    remark.Comment = FloatToStrFixed((1.0 - Ratio) * 100.0, 1) +
                     " % of the energy is removed by bandpass filter.";
    // A ratio of 0.9 prints 10.0 % at level 1, and 0.8 prints 20.0 % at level 2; exactly 0.85 is
    // still level 1.
    remark.Level = Ratio < 0.85 ? 2 : 1;
  }
  return remark;
}

// With one gain serving as both applied and ideal there is no ripple, so the remark speaks of
// 1/|H| alone.
TLoadRemark CheckDynamicAmplificationGain(double Gain, double Ratio) {
  return CheckDynamicAmplificationGain(Gain, Ratio, Gain, Ratio);
}

TLoadRemark CheckDynamicAmplificationGain(double Gain, double Ratio, double IdealGain,
                                          double IdealRatio) {
  TLoadRemark remark;
  // The applied gain is reported only when it exceeds the ideal one visibly at one decimal. 8.04
  // against 8.01 both print 8.0, so the ideal gain and its frequency ratio are used and the text
  // does not contrast two equal numbers.
  const bool ripple = Gain > IdealGain && FloatToStrFixed(Gain, 1) != FloatToStrFixed(IdealGain, 1);
  if (!ripple) {
    Gain = IdealGain;
    Ratio = IdealRatio;
  }
  // Written as a negation so that a NaN gain also returns without a remark.
  if (!(Gain > kDynamicEnhancementGainBound)) return remark;
  const std::string what = ripple
                               ? "the correction filter's gain; 1/|H| of the load cell is " +
                                     FloatToStrFixed(IdealGain, 1) + " at " +
                                     FloatToStrGeneral(IdealRatio, 3) + " times the eigenfrequency"
                               : std::string("1/|H| of the load cell");
  remark.Comment = "The dynamic amplification correction multiplies the load at " +
                   FloatToStrGeneral(Ratio, 3) + " times the eigenfrequency by " +
                   FloatToStrFixed(Gain, 1) + " (" + what +
                   "): noise in the measured load grows as much. A lower cut-off level limits it.";
  remark.Level = Gain > 20.0 ? 2 : 1;
  return remark;
}

TLoadRemark CheckEnergyAboveCorrectionCutOff(double Share, double Factor) {
  TLoadRemark remark;
  // A share under 1 %, or a NaN, gives no remark. From there 0.034 prints 3.4 % at level 1, and
  // 0.15 or more is level 2.
  if (!(Share >= 0.01)) return remark;
  remark.Comment = FloatToStrFixed(Share * 100.0, 1) +
                   " % of the load's energy lies above the cut-off of the dynamic amplification "
                   "correction (" +
                   FloatToStrGeneral(Factor, 3) +
                   " times the eigenfrequency) and is removed by it.";
  remark.Level = Share >= 0.15 ? 2 : 1;
  return remark;
}

// Picks the two correction remarks out of a longer comment text, the gain remark first. The search
// strings repeat pieces of the sentences built in the two check functions above; if wording
// changes there but not here, the remark silently drops out of the result.
std::string DynamicAmplificationRemarks(const std::string& Comments) {
  constexpr std::string_view kGainStart = "The dynamic amplification correction multiplies";
  constexpr std::string_view kGainEnd = "cut-off level limits it.";
  constexpr std::string_view kShareMiddle = " % of the load's energy lies above the cut-off";
  constexpr std::string_view kShareEnd = "and is removed by it.";
  std::string out;
  // Copies from the given position through the end phrase, with a blank between two remarks.
  // Without the end phrase nothing is taken, so a cut-off sentence is not passed on.
  const auto take = [&](std::size_t from, std::string_view end) {
    const std::size_t stop = Comments.find(end, from);
    if (stop == std::string::npos) return;
    if (!out.empty()) out += ' ';
    out += Comments.substr(from, stop + end.size() - from);
  };
  if (const std::size_t g = Comments.find(kGainStart); g != std::string::npos) take(g, kGainEnd);
  // This sentence opens with a number that varies, so its fixed middle is sought and the start
  // found backwards from there.
  if (const std::size_t m = Comments.find(kShareMiddle); m != std::string::npos) {
    // The share is the number before the middle part, back to the blank (or start) before it.
    const std::size_t blank = Comments.rfind(' ', m == 0 ? 0 : m - 1);
    take(blank == std::string::npos ? 0 : blank + 1, kShareEnd);
  }
  return out;
}

// The automatic spacing is 0.3 peak periods in samples: at 20 Hz with a peak at 0.1 Hz that is 60.
// Without a peak frequency it is 0 rather than a division by zero.
std::int32_t LoadPeakSpacing(bool Automatic, std::int32_t Default, double PrototypeSampleFreq,
                             double PeakFrequency) {
  if (!Automatic) return Default;
  return PeakFrequency > 0.0 ? RoundToInt(0.3 * PrototypeSampleFreq / PeakFrequency) : 0;
}

// The order matters: the correction precedes the spectra, so cut-offs, peak and energies describe
// the corrected load. After the call the outcome holds either an error text, the stopped flag or
// neither. In the first two cases series may already have been changed and earlier results stay in
// the outcome.
void RunLoadChannelPipeline(const std::vector<TDynamicVector*>& Series,
                            const TLoadPipelineSettings& Settings, const TLoadPipelineHooks& Hooks,
                            TLoadPipelineOutcome& Outcome) {
  Outcome = TLoadPipelineOutcome();
  const double fsE = Settings.EffectiveSampleFreq();
  const double fsP = Settings.PrototypeSampleFreq();
  // The shortest series decides, so the block length fits each of them. An empty list leaves 0,
  // which is rejected at the block length step before the first spectrum is indexed.
  std::int64_t N = 0;
  for (std::size_t s = 0; s < Series.size(); ++s) {
    const auto n = static_cast<std::int64_t>(Series[s]->size());
    N = s == 0 ? n : std::min(N, n);
  }
  try {
    // A calibration can turn a sample into an infinity or a NaN, which no later step may pass on.
    for (const TDynamicVector* x : Series) {
      for (const double v : *x) {
        if (!std::isfinite(v)) {
          throw TStageFailure{StepErrorText(
              kErrorReadingData, "The series holds a value that is not a finite number.")};
        }
      }
    }

    // Clipping.
    Stage(kErrorSignalQuality, [&] {
      Job(Hooks, elevation_jobs::kJobSignalQuality);
      for (const TDynamicVector* x : Series) {
        int level = 0;
        std::string warnings;
        CheckSignalClipping(*x, level, warnings);
        Remark(Hooks, warnings);
        RaiseLevel(Hooks, level);
      }
    });

    // Correction filter length and the correction.
    if (Settings.HasCorrectionStep) {
      const bool automatic = Settings.AutomaticFilterLength;
      // The length is recorded even when the correction itself is switched off.
      Outcome.FilterLength =
          automatic ? AutomaticHilbertFilterLength(Settings.SampleFreq, Settings.DownSampleSkip, N)
                    : Settings.FilterLengthDefault;
      if (Settings.DynamicalAmpCorrection) {
        if (automatic && Outcome.FilterLength < 1) {
          throw TStageFailure{StepErrorText(kErrorTimeDomain, kTooFewSamples)};
        }
        Stage(kErrorDynamicAmplification, [&] {
          Job(Hooks, kJobDynamicAmplification);
          // The eigenfrequency and the cut-off are given at model scale, while the filter is
          // designed at the prototype frequency. A 50 Hz eigenfrequency with a cut-off factor of 2
          // at scale 25 becomes 10 and 20 Hz.
          const double root = std::sqrt(Settings.LengthScale);
          const double eigenP = Settings.EigenFreq / root;
          const double cutOffP = Settings.EigenFreq * Settings.CutOffFactor / root;
          TDynamicVector kernel;
          DesignDynamicEnhancementFilter(Outcome.FilterLength, Settings.TaperFilter,
                                         Settings.TaperWidth, fsP, eigenP, Settings.DampingRatio,
                                         cutOffP, kernel);
          // The correction's gain grows with frequency above the resonance, and noise with it;
          // what lies above its cut-off it drops. Both are told, as the corrected load hides them.
          // The kernel overshoots 1 / |H| just below the cut-off (its ripple): the larger of the
          // two is what noise is multiplied by.
          const TDynamicEnhancementGain ideal =
              DynamicEnhancementLargestGain(fsP, eigenP, Settings.DampingRatio, cutOffP);
          const TDynamicEnhancementGain applied = KernelLargestGain(kernel, fsP);
          Outcome.CorrectionLargestGain = std::max(applied.Gain, ideal.Gain);
          const TLoadRemark gainRemark = CheckDynamicAmplificationGain(
              applied.Gain, applied.Frequency / eigenP, ideal.Gain, ideal.Frequency / eigenP);
          if (!gainRemark.Comment.empty()) Remark(Hooks, gainRemark.Comment);
          RaiseLevel(Hooks, gainRemark.Level);
          const int h = static_cast<int>(kernel.size() / 2);
          std::int32_t B = 0;
          try {
            B = LoadSpectrumBlockLength(Settings.SampleFreq, Settings.DownSampleSkip, N);
          } catch (const std::exception&) {
            B = 0;  // too short for a spectrum: the block-length step below says so
          }
          TDynamicVector spectrum;
          for (TDynamicVector* x : Series) {
            const int n = static_cast<int>(x->size());
            // The end mean below starts at n - 1 - h, so at least h + 1 samples are needed; with h
            // = 50 a series of 51 just passes.
            if (h < 1 || n - 1 - h < 0) {
              throw EMarelogError("The correction filter of " + IntToStr(kernel.size()) +
                                  " coefficients is longer than the series.");
            }
            // A cut-off at or above the Nyquist frequency has no energy above it to report. The
            // measurement must come before the filter, which removes that very energy.
            if (B >= 4 && cutOffP < fsP / 2.0) {
              // The share is the load's: the reading's spectrum weighted by 1 / |H|^2.
              Welch(*x, fsP, B, Hooks, spectrum);
              if (Stop(Hooks)) return;
              Outcome.EnergyAboveCorrectionCutOff =
                  std::max(Outcome.EnergyAboveCorrectionCutOff,
                           LoadEnergyShareAbove(spectrum, B / 2, fsP / B, eigenP,
                                                Settings.DampingRatio, cutOffP));
            }
            // Mean levels of the first h and the last h + 1 samples, taken now because the filter
            // overwrites the series.
            const double startPad = VectorMeanRange(*x, 0, h - 1);
            const double endPad = VectorMeanRange(*x, n - 1 - h, n - 1);
            bool cancel = Stop(Hooks);
            ApplyFIRFilter(kernel, startPad, endPad, *x, cancel);
            if (Stop(Hooks)) return;
          }
        });
        // The returns inside the stage left only its body, so the stop is recorded here.
        if (Stop(Hooks)) {
          Outcome.Stopped = true;
          return;
        }
        // The outcome holds the largest share over the series, so several series give one remark,
        // not one each.
        const TLoadRemark shareRemark = CheckEnergyAboveCorrectionCutOff(
            Outcome.EnergyAboveCorrectionCutOff, Settings.CutOffFactor);
        if (!shareRemark.Comment.empty()) Remark(Hooks, shareRemark.Comment);
        RaiseLevel(Hooks, shareRemark.Level);
      }
    }

    // Block length: the series must hold at least a few samples.
    try {
      Outcome.BlockLength =
          LoadSpectrumBlockLength(Settings.SampleFreq, Settings.DownSampleSkip, N);
    } catch (const std::exception& e) {
      throw TStageFailure{StepErrorText(kErrorTimeDomain, e.what())};
    }
    const std::int32_t B = Outcome.BlockLength;

    // Band energies before filtering, kept outside the stage because the filter step divides by
    // them later.
    std::vector<double> energy(Series.size(), 0.0);
    Stage(kErrorBandpass, [&] {
      // Spectra.
      std::vector<TDynamicVector> spectra(Series.size());
      for (std::size_t s = 0; s < Series.size(); ++s) {
        Welch(*Series[s], fsP, B, Hooks, spectra[s]);
        if (Stop(Hooks)) return;
      }

      // Cut-offs from the first series' spectrum.
      if (Settings.DoBandPass) {
        Job(Hooks, elevation_jobs::kJobCutOffFrequencies);
        // The options are copied so that the settings stay untouched; the length scale is always
        // the pipeline's. The cut-offs found here are applied to all series, so that these remain
        // comparable.
        TBandPassOptions options = Settings.BandPass;
        options.LengthScale = Settings.LengthScale;
        CalcBandPassCutOffFrequencies(spectra[0], fsE, options, Outcome.CutOffLowBound,
                                      Outcome.CutOffTopBound);
      }

      // Band energies and the spectral peak of the summed spectra.
      const double low = Outcome.CutOffLowBound;
      const double top = Outcome.CutOffTopBound;
      double maximum = 0.0;
      for (std::int32_t j = 1; j < B / 2; ++j) {
        double sum = 0.0;
        for (const TDynamicVector& S : spectra) sum += S[static_cast<std::size_t>(j)];
        const double f = j * fsP / B;
        // The bin at 51 of a 2048 block at 20 Hz is 0.498 Hz. As the comparison is strict, the
        // lowest frequency wins between equal sums, and a spectrum of zeros leaves the peak
        // frequency as it was.
        const bool inside = !Settings.PeakInsideBand || (low <= f && f <= top);
        if (sum > maximum && inside) {
          maximum = sum;
          Outcome.PeakFrequency = f;
        }
      }
      for (std::size_t s = 0; s < Series.size(); ++s) energy[s] = BandSum(spectra[s], B);
      // Not reached after a stop, so the flag tells a completed search from an interrupted one.
      Outcome.PeakFrequencyKnown = true;
    });
    if (Stop(Hooks)) {
      Outcome.Stopped = true;
      return;
    }
    if (!Settings.DoBandPass) return;

    // Band-pass filter and its energy check.
    Stage(kErrorBandpass, [&] {
      Job(Hooks, elevation_jobs::kJobBandpassFiltering);
      if (Hooks.BandPassProgress) Hooks.BandPassProgress(0.0);
      const double fp = Outcome.PeakFrequency;
      for (std::size_t s = 0; s < Series.size(); ++s) {
        TDynamicVector& x = *Series[s];
        // The taper is 2 % of the series, or five peak periods if that is shorter: at 20 Hz and a
        // 0.5 Hz peak 200 samples, against 720 for a series of 36000. A peak frequency of zero
        // raises and fails the stage.
        const double twoPercent = 0.02 * static_cast<double>(x.size());
        const double taper =
            Settings.TaperFromPeakPeriod ? std::min(Divide(5.0 * fsP, fp), twoPercent) : twoPercent;
        bool cancel = Stop(Hooks);
        // The filter may drop samples when skipping points is allowed, so the note needs the
        // length from before.
        const std::size_t before = x.size();
        const int cut =
            BandPassFilterFFT(x, RoundToInt(taper), Settings.AllowPointsToBeSkipped, fsP,
                              Outcome.CutOffLowBound, Outcome.CutOffTopBound, cancel);
        if (cut > 0) Remark(Hooks, ShortenedSeriesNote(cut, before));
        if (Stop(Hooks)) return;
        if (Series.size() > 1 && s + 1 < Series.size() && Hooks.BandPassProgress) {
          Hooks.BandPassProgress(0.5);
        }
      }
      // The series that lost most decides: ratios of 0.97 and 0.90 give 0.90, hence one remark of
      // 10.0 % at level 1. A series without energy raises in the division.
      double ratio = 0.0;
      for (std::size_t s = 0; s < Series.size(); ++s) {
        TDynamicVector filtered;
        Welch(*Series[s], fsP, B, Hooks, filtered);
        if (Stop(Hooks)) return;
        const double r = Divide(BandSum(filtered, B), energy[s]);
        ratio = s == 0 ? r : std::min(ratio, r);
      }
      Outcome.EnergyRatio = ratio;
      const TLoadRemark remark = CheckLoadBandPassEnergy(ratio);
      if (!remark.Comment.empty()) Remark(Hooks, remark.Comment);
      if (remark.Level == 2) {
        for (std::int32_t* r : Hooks.Reliabilities) *r = 2;
      } else {
        RaiseLevel(Hooks, remark.Level);
      }
      if (Hooks.BandPassProgress) Hooks.BandPassProgress(1.0);
    });
    if (Stop(Hooks)) Outcome.Stopped = true;
  } catch (const TStageFailure& f) {
    Outcome.ErrorText = f.Text;
  }
}

// The count must lie between 1 and the number of rows. Each statistic is tested, so a NaN or an
// infinity raises here instead of reaching a result.
void LoadPeakStatistics(const TDynamicMatrix& Peaks, std::int32_t N, TPeakStatistics& s) {
  if (N < 1 || static_cast<std::size_t>(N) > Peaks.size()) throw EMarelogError(kDivisionByZero);
  s = CalcPeakStatistics(Peaks, N);
  for (const double v : {s.Ave, s.RMS, s.Max, s.F1_3, s.F1_10, s.F1_20, s.F1_50, s.F1_100, s.F1_250,
                         s.F1_500, s.F1_1000, s.F10p, s.F5p, s.F2p, s.F1p, s.F01p}) {
    if (!std::isfinite(v)) throw EMarelogError("A peak statistic is not a finite number.");
  }
}

// Takes the first column of the first N rows in reverse order: 5, 3, 2 become 2, 3, 5. With
// Negate, minima -5, -3, -2 give the same magnitudes. A negative count gives an empty vector and
// one beyond the rows is reduced to their number.
TDynamicVector ReversedPeakValues(const TDynamicMatrix& Rows, std::int32_t N, bool Negate) {
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(N, 0)), Rows.size());
  TDynamicVector v(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double x = Rows[n - 1 - k][0];
    v[k] = Negate ? -x : x;
  }
  return v;
}

// Fits magnitudes and then mirrors the result for minima: location and scale change sign, while
// the shape parameter has none to change.
void FitWeibullPeakSet(TDynamicVector& Magnitudes, bool Negate, TExtremeValueFits& Fits) {
  Fits.WeibullError = false;
  bool failed = false;
  FitWeibullML(Magnitudes, Fits.XMarkWeibull, Fits.kWeibull, Fits.AWeibull, failed);
  Fits.WeibullError = failed;
  if (Negate) {
    Fits.XMarkWeibull = -Fits.XMarkWeibull;
    Fits.AWeibull = -Fits.AWeibull;
  }
}

void FitGumbelPeakSet(const TDynamicVector& Magnitudes, bool Negate, TExtremeValueFits& Fits) {
  bool failed = false;
  double A = 0.0;
  FitGumbelScaleML(Magnitudes, A, failed);
  Fits.GumbelError = failed;
  Fits.AGumbel = Negate ? -A : A;
  // The location is computed from the unsigned scale, so signs are set on the stored values only.
  // When the scale fit fails the location is skipped and keeps its former value.
  if (!failed) {
    const double B = CalcGumbelLocationML(Magnitudes, A);
    if (!std::isfinite(B)) throw EMarelogError("The Gumbel location is not a finite number.");
    Fits.BGumbel = Negate ? -B : B;
  }
}

void FindLoadPeaks(const TDynamicVector& Series, double PrototypeSampleFreq,
                   std::int32_t SpacingMax, std::int32_t SpacingMin, std::int32_t ThresholdType,
                   double ThresholdMin, double ThresholdMax, bool Cancel,
                   TLoadPeakAnalysis& Peaks) {
  // The peak arrays are the record's, swapped in and back (also when the search raises).
  TLocalExtremes extremes;
  // Swapping twice restores the arrangement, so the same function lends the arrays to the search
  // and returns them without copying.
  const auto swapArrays = [&] {
    extremes.MinArray.swap(Peaks.MinDistribution);
    extremes.MaxArray.swap(Peaks.MaxDistribution);
  };
  swapArrays();
  try {
    FindLocalExtremes(Series,
                      {PrototypeSampleFreq, SpacingMax, SpacingMin,
                       ThresholdType != 0 ? tmThreshold : tmNone, ThresholdMin, ThresholdMax},
                      extremes, Cancel);
  } catch (...) {
    // The arrays go back before the exception travels on; the counts below are then not updated.
    swapArrays();
    throw;
  }
  swapArrays();
  Peaks.NumOfMinPeaks = extremes.NumOfMinPeaks;
  Peaks.NumOfMaxPeaks = extremes.NumOfMaxPeaks;
}

// An empty text means nothing to report. Otherwise every level is raised to at least 2, and a
// level of 3 stays.
void NoteMissingSamples(const std::string& Text, const TLoadPipelineHooks& Hooks) {
  if (Text.empty()) return;
  for (std::string* c : Hooks.Comments) AppendComment(Text, *c);
  for (std::int32_t* r : Hooks.Reliabilities) *r = std::max(*r, 2);
}

// True means the series is complete. False covers a failure, reported through Fail, and a stop,
// which stays silent; callers needing to tell them apart must look at their own stop state.
bool ReadLoadChannel(TChannelReader& Reader, std::size_t i, TDynamicVector& Series,
                     std::atomic<double>& Progress, const std::atomic<bool>& Stop,
                     const std::function<bool()>& StopRequested,
                     const std::function<void(const std::string&)>& Fail) {
  TChannelReadResult read = TChannelReadResult::Failed;
  try {
    read = Reader.ReadChannel(i, Series, Progress, Stop);
  } catch (const std::exception& e) {
    // An error raised while a stop is requested counts as part of the stop and is not reported.
    if (!StopRequested()) Fail(StepErrorText(kErrorReadingData, e.what()));
    return false;
  }
  // The stop is tested before the result, so an interrupted read is not marked as a failed one.
  if (StopRequested() || read == TChannelReadResult::Stopped) return false;
  if (read != TChannelReadResult::Read) {
    // A failed row must not be drawn as a good one: reliability 3 as for every failure.
    Fail(kErrorReadingData);
    return false;
  }
  return true;
}
