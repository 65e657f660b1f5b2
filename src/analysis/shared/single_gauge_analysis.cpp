/*
 * Estimates the periods of regular and bichromatic waves in one signal, fits harmonics at given
 * periods and rates the fit. The estimators work from zero crossings and a spectrum; the analysis
 * functions take periods as input, fit Fourier coefficients over whole periods or groups, subtract
 * the fitted wave and pass the residual to ResidualSpectrum. Findings go out in two ways:
 * Reliability rises and Comments grows for doubtful quality, while Failed marks a result that
 * could not be obtained. Invalid arguments throw instead. A cancelled estimator returns early, and
 * its periods are then not final.
 */
#include "analysis/shared/single_gauge_analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numeric/complex_fft.h"
#include "numeric/signal_checks.h"
#include "numeric/spectrum.h"
#include "numeric/statistics.h"
#include "numeric/zero_crossing.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kProfilePoints = 1000;
constexpr int kMinPeriodSpectrumLength = 262144;
constexpr int kAutomaticOrderLimit = 50;

// The level only rises, so a milder finding made later cannot hide a worse one.
void RaiseTo(int Level, int& Reliability) { Reliability = std::max(Reliability, Level); }

// Block length of the period spectra: at least 262144 points.
int PeriodSpectrumLength(int NData) {
  return FindFFTLengthWithMostFactors(std::max(NData, kMinPeriodSpectrumLength), 1.0, false);
}

// The bin of the largest value among 1 .. L/2 - 1 (the first on ties); 0 when there is none.
int PeakBin(const TDynamicVector& Spectrum, int L) {
  const int last = std::min(L / 2 - 1, static_cast<int>(Spectrum.size()) - 1);
  int k = 0;
  double best = 0.0;
  for (int i = 1; i <= last; ++i) {
    // The test for k == 0 accepts bin 1 whatever its value, so 0 is returned only when the range
    // is empty.
    if (k == 0 || Spectrum[i] > best) {
      best = Spectrum[i];
      k = i;
    }
  }
  return k;
}

// Quotient a / b for the quality checks: 0 when both are 0, infinite when only b is.
double CheckRatio(double a, double b) {
  if (b > 0.0) return a / b;
  // Infinity exceeds every threshold, so a vanished reference value leads to the highest level.
  return a > 0.0 ? HUGE_VAL : 0.0;
}

void CheckArguments(int NData, double SampleFreq, const TDynamicVector& Signal) {
  // Written as a negated comparison so that NaN is refused as well.
  if (!(SampleFreq > 0.0) || !std::isfinite(SampleFreq)) {
    throw EMarelogError("Sample frequency must be greater than 0");
  }
  // The lower bound is tested first, so a negative count never reaches the unsigned cast.
  if (NData < 2 || static_cast<std::size_t>(NData) > Signal.size()) {
    throw EMarelogError("Number of samples to analyse does not match the record");
  }
}

}  // namespace

void ResidualSpectrum(double SampleFreq, int NData, double MinStep, const TDynamicVector& Residual,
                      TDynamicVector& ErrorSpectrum, bool& Failed,
                      const std::atomic<bool>& Cancel) {
  // The step is never finer than the record allows. With 50 Hz, 10000 samples and MinStep 0.02 the
  // record would allow 0.005, so 0.02 holds and a block length of about 2500 samples is asked for.
  const double df = std::max(MinStep, SampleFreq / NData);
  const int L = FindFFTLengthWithMostFactors(RoundToInt(SampleFreq / df), 1.0, false);
  CalcSpectrumWelch({false, SampleFreq, 0.05, 0.05, 0.0, 1e99, NData, L}, Residual, ErrorSpectrum,
                    Failed, Cancel);
}

double SpectralMeanPeriod(double SampleFreq, int L, int FirstBin, int LastBin,
                          const TDynamicVector& Spectrum) {
  if (L / 2 < 2) return 0.0;
  const int first = std::max(1, FirstBin);
  const int last = std::min({L / 2 - 1, LastBin, static_cast<int>(Spectrum.size()) - 1});
  double s0 = 0.0, s1 = 0.0;
  for (int k = first; k <= last; ++k) {
    s0 += Spectrum[k];
    s1 += k * SampleFreq / L * Spectrum[k];
  }
  return s1 > 0.0 ? s0 / s1 : 0.0;
}

// Cuts the record to whole periods, because a partial one would let the harmonics leak into each
// other's coefficients. For 1000 samples at 20 Hz and a period of 3 s, 50 s hold 16 whole periods,
// which is 960 samples.
int WholePeriodLength(int NSamples, double SampleFreq, double Period) {
  if (!(Period > 0.0) || !std::isfinite(Period)) return NSamples;
  const double periods = std::floor(NSamples / SampleFreq / Period);
  const double m = std::nearbyint(periods * SampleFreq * Period);
  // A record shorter than one period gives m = 0 and is then used in full.
  if (!(m >= 1.0) || m > NSamples) return NSamples;
  return static_cast<int>(m);
}

// Scans 1001 values between the shortest and longest period for the smallest sum of absolute
// deviations, which lands near the median and so resists outliers. For 1.0, 2.0, 2.0 and 2.1 the
// mean is 1.775, the 1.0 falls below 85 % of it and is ignored, and the result is about 2.0.
double ConsensusWavePeriod(const TDynamicVector& Periods) {
  if (Periods.empty()) return 0.0;
  double lo = 1e99, hi = 0.0, sum = 0.0;
  for (double p : Periods) {
    lo = std::min(lo, p);
    hi = std::max(hi, p);
    sum += p;
  }
  const double mean = sum / static_cast<double>(Periods.size());
  double best = hi, bestSum = 1e99;
  for (int j = 0; j <= 1000; ++j) {
    const double x = lo + j / 1000.0 * (hi - lo);
    double s = 0.0;
    for (double p : Periods) {
      if (p > 0.85 * mean) s += std::fabs(p - x);
    }
    // On an exact tie the shorter period stays, as the scan runs upwards.
    if (s < bestSum) {
      bestSum = s;
      best = x;
    }
  }
  return best;
}

// Climbs towards the period with the highest correlation by comparing the centre with one step t
// to either side. The step shrinks by 1.5 when the centre is best or the direction turns round;
// otherwise the period moves by half a step. d holds the direction of the last move, 0 after a
// shrink. From t = 1 % of the period, about 23 shrinks reach the 1e-6 limit.
void RefinePeriodByCorrelation(
    double& Period,
    const std::function<void(double P, double t, double& C, double& Cm, double& Cp)>& Correlations,
    bool& Failed, const std::atomic<bool>& Cancel) {
  double t = 0.01 * Period;
  int d = 0;
  double c = 0.0, cm = 0.0, cp = 0.0;
  for (int pass = 0;; ++pass) {
    // Cancelling leaves Period where the search stood and does not set Failed.
    if (Cancel.load(std::memory_order_relaxed)) return;
    if (pass >= MaxPeriodRefinementPasses || !(Period > 0.0) || !std::isfinite(Period)) {
      Failed = true;
      return;
    }
    // c starts at 0, so the first pass skips the move and only evaluates the three correlations.
    if (c > 0.0) {
      if (c > cm && c > cp) {
        d = 0;
        t /= 1.5;
      } else if (cp > cm) {
        // The last move went the other way, so the maximum is already bracketed; moving back at
        // the same step could swing for ever.
        if (d == -1) {
          d = 0;
          t /= 1.5;
        } else {
          Period += t / 2.0;
          d = 1;
        }
      } else if (d == 1) {
        d = 0;
        t /= 1.5;
      } else {
        Period -= t / 2.0;
        d = -1;
      }
    }
    Correlations(Period, t, c, cm, cp);
    if (t / Period < 1e-6) return;
  }
}

// Chooses the method by the number of waves found: up to 5 keep the mean crossing period, 6 to 19
// take a spectral estimate refined by correlation, and 20 or more take the spectral estimate
// alone.
void EstimateRegularWavePeriod(int NData, int MinSamples, double SampleFreq,
                               const TDynamicVector& Signal, double& Period, bool& Failed,
                               const std::atomic<bool>& Cancel) {
  CheckArguments(NData, SampleFreq, Signal);
  TDynamicMatrix waves;
  int nWaves = 0;
  // The crossing analysis gets a snapshot of the atomic flag, so a cancel that arrives meanwhile
  // is noticed by the check after the call.
  bool cancelCopy = Cancel.load(std::memory_order_relaxed);
  ZeroDownCrossingAnalysis(Signal, Signal, SampleFreq, MinSamples, waves, nWaves, cancelCopy);
  if (Cancel.load(std::memory_order_relaxed)) return;

  // Mean period of the waves higher than 10 % of the highest (rows ascend by height).
  Period = 0.0;
  if (nWaves > 0) {
    const double limit = 0.1 * waves[nWaves - 1][wcHeight];
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < nWaves; ++i) {
      if (waves[i][wcHeight] > limit) {
        sum += waves[i][wcPeriod];
        ++count;
      }
    }
    if (count > 0) Period = sum / count;
  }
  if (nWaves <= 5) {
    // Too few waves for a spectral estimate; a record without waves has no period at all.
    if (!(Period > 0.0)) Failed = true;
    return;
  }

  const int L = PeriodSpectrumLength(NData);
  TDynamicVector spectrum;
  CalcSpectrumWelch({false, SampleFreq, 0.0, 0.2, 0.0, 1e99, NData, L}, Signal, spectrum, Failed,
                    Cancel);
  if (Cancel.load(std::memory_order_relaxed)) return;

  const int k = PeakBin(spectrum, L);
  const double binWidth = SampleFreq / L;
  double fp = k * binWidth;
  // A strong harmonic may stand above the fundamental: take the first clear peak below it.
  for (int j = 16; j <= k && j + 1 < static_cast<int>(spectrum.size()); ++j) {
    // The candidate must be a local peak above a quarter of the largest bin and more than 16 bins
    // below it. With the largest at bin 800, a local peak of 0.3 times its value at bin 400 is
    // taken, and the break keeps the lowest one.
    if (spectrum[j] > 0.25 * spectrum[k] && k - j > 16 && spectrum[j] > spectrum[j - 1] &&
        spectrum[j] > spectrum[j + 1]) {
      fp = j * binWidth;
      break;
    }
  }
  // Averaging over 0.7 to 1.3 times the peak frequency gives a period finer than one bin; for a
  // peak at bin 400 that is roughly bins 280 to 520. Without a peak fp is 0, the range is empty
  // and the result 0 leads to Failed.
  Period = SpectralMeanPeriod(SampleFreq, L, static_cast<int>(std::ceil(0.7 * fp / binWidth)),
                              static_cast<int>(std::floor(1.3 * fp / binWidth)), spectrum);
  if (!(Period > 0.0)) {
    Failed = true;
    return;
  }
  if (nWaves >= 20) return;

  const int n = static_cast<int>(Signal.size());
  auto correlations = [&](double P, double t, double& C, double& Cm, double& Cp) {
    // The length follows from the centre period and serves all three trials, so their correlations
    // compare the same samples.
    const int m = WholePeriodLength(n, SampleFreq, P);
    auto at = [&](double period) {
      double a = 0.0, b = 0.0;
      // Amplitude and phase are fitted anew at each trial period, so the correlation depends on
      // the period alone.
      FourierCoefficientsAtFrequencyRange(Signal, 1.0 / period, SampleFreq, 0, m - 1, a, b);
      return CorrelationWithHarmonic(Signal, 1.0 / period, SampleFreq, 0, m - 1, a, b);
    };
    C = at(P);
    Cm = at(P - t);
    Cp = at(P + t);
  };
  RefinePeriodByCorrelation(Period, correlations, Failed, Cancel);
}

// Takes the largest spectral bin and the highest local peak well away from it, then refines each
// by the mean over 8 bins to either side. Period1 ends up as the longer of the two, not as the
// stronger.
void EstimateBichromaticWavePeriods(int NData, int /*MinSamples*/, double SampleFreq,
                                    const TDynamicVector& Signal, double& Period1, double& Period2,
                                    bool& Failed, const std::atomic<bool>& Cancel) {
  CheckArguments(NData, SampleFreq, Signal);
  const int L = PeriodSpectrumLength(NData);
  TDynamicVector spectrum;
  CalcSpectrumWelch({false, SampleFreq, 0.0, 0.2, 0.0, 1e99, NData, L}, Signal, spectrum, Failed,
                    Cancel);
  if (Cancel.load(std::memory_order_relaxed)) return;

  const int k1 = PeakBin(spectrum, L);
  Period1 = SpectralMeanPeriod(SampleFreq, L, k1 - 8, k1 + 8, spectrum);

  // Stops one bin before the end of the spectrum, as the peak test reads bin i + 1.
  const int last = std::min(L / 2 - 1, static_cast<int>(spectrum.size()) - 2);
  int k2 = 1;
  double best = 0.0;
  bool found = false;
  for (int i = 2; i <= last; ++i) {
    // More than 16 bins apart keeps the two averaging windows separate: around bin 100 the first
    // covers 92 to 108, and the nearest candidate, 117, covers 109 to 125.
    if (std::abs(i - k1) > 16 && spectrum[i] > spectrum[i - 1] && spectrum[i] > spectrum[i + 1] &&
        (!found || spectrum[i] > best)) {
      best = spectrum[i];
      k2 = i;
      found = true;
    }
  }
  Period2 = SpectralMeanPeriod(SampleFreq, L, k2 - 8, k2 + 8, spectrum);
  if (Period2 > Period1) std::swap(Period1, Period2);
  // Both periods are needed: a missing second peak would give a group period of zero.
  if (!(Period1 > 0.0) || !(Period2 > 0.0)) Failed = true;
}

std::string OrderRatioText(double Ratio) { return FloatToStrFixed(Ratio, 3); }

// The limits themselves belong to the lower level: 0.05 gives 1 and 0.015 gives 0.
int OrderCheckLevel(double Ratio) {
  if (Ratio > 0.05) return 2;
  if (Ratio > 0.015) return 1;
  return 0;
}

// Fits harmonics of one period, builds a profile of a single wave from them, and rates the fit by
// record length, by the size of the harmonics at the cut-off and by what remains in the signal.
void AnalyseRegularWaveTimeSeries(const THarmonicFit& Fit, double Period, bool PeriodEstimated,
                                  const TDynamicVector& Signal, const TRegularFitResult& Out,
                                  const std::atomic<bool>& Cancel) {
  const int Order = Fit.Order, NData = Fit.NData;
  const double SampleFreq = Fit.SampleFreq;
  // Out is const, but results are written through the references it holds. Reliability and
  // Comments build on what the caller left in them, whereas Failed is reset here.
  int& Reliability = Out.Reliability;
  std::string& Comments = Out.Comments;
  TDynamicVector &Eta = Out.Eta, &Amplitudes = Out.Amplitudes, &ErrorSpectrum = Out.ErrorSpectrum;
  double& H = Out.H;
  bool& Failed = Out.Failed;
  CheckArguments(NData, SampleFreq, Signal);
  if (!(Period > 0.0) || !std::isfinite(Period)) {
    throw EMarelogError("Wave period must be greater than 0");
  }
  Failed = false;
  const int n = static_cast<int>(Signal.size());
  const int m = WholePeriodLength(n, SampleFreq, Period);
  // Without a given order all 50 harmonics are fitted first and the series is cut afterwards.
  const int nHarm = Order > 0 ? Order : kAutomaticOrderLimit;

  TDynamicVector a(nHarm), b(nHarm);
  for (int j = 1; j <= nHarm; ++j) {
    FourierCoefficientsAtFrequencyRange(Signal, j / Period, SampleFreq, 0, m - 1, a[j - 1],
                                        b[j - 1]);
  }
  int nh = nHarm;
  if (Order <= 0) {
    const double a1 = std::hypot(a[0], b[0]);
    for (int k = 1; k < nHarm; ++k) {
      // Index k holds harmonic k + 1, so the first one at or below 0.1 % of the first harmonic is
      // dropped with all above it. If a[4] is the first such, nh is 4; if there is none, all stay.
      if (std::hypot(a[k], b[k]) <= 0.001 * a1) {
        nh = k;
        break;
      }
    }
  }

  // Eta is one period over phase, independent of the sample rate; the point at a full turn is left
  // out because it equals the first.
  Eta.assign(kProfilePoints, 0.0);
  for (int k = 0; k < kProfilePoints; ++k) {
    const double theta = kTwoPi * k / kProfilePoints;
    double s = 0.0;
    for (int j = 1; j <= nh; ++j)
      s += a[j - 1] * std::cos(j * theta) + b[j - 1] * std::sin(j * theta);
    Eta[k] = s;
  }

  // Residual: the fitted wave removed sample by sample, its harmonics by complex rotation.
  TDynamicVector residual = Signal;
  const double w = kTwoPi / (SampleFreq * Period);
  for (int i = 0; i < NData; ++i) {
    const double c1 = std::cos(w * i), s1 = std::sin(w * i);
    double cj = c1, sj = s1, fit = 0.0;
    for (int j = 1; j <= nh; ++j) {
      fit += a[j - 1] * cj + b[j - 1] * sj;
      // Angle addition steps from harmonic j to j + 1 without another cos or sin call. cn is held
      // back because the line for sj still needs the old cj.
      const double cn = cj * c1 - sj * s1;
      sj = sj * c1 + cj * s1;
      cj = cn;
    }
    residual[i] -= fit;
  }

  // The height is crest to trough of the fitted profile, so noise in the signal enters only
  // through the coefficients.
  H = VectorMax(Eta, kProfilePoints) - VectorMin(Eta, kProfilePoints);
  Amplitudes.assign(nh, 0.0);
  for (int j = 0; j < nh; ++j) Amplitudes[j] = std::hypot(a[j], b[j]);

  const double duration = NData / SampleFreq;
  if (!PeriodEstimated && Period > duration) {
    RaiseTo(2, Reliability);
    AppendComment("Time series too short (less than 1 period).", Comments);
  }
  // An estimated period needs five periods of record to be reliable, a given one only has to fit
  // in once.
  if (PeriodEstimated && 5.0 * Period > duration) {
    RaiseTo(1, Reliability);
    AppendComment(
        "Time series too short to accurately estimate wave period (less than 5 wave periods).",
        Comments);
  }
  if (nh > 1) {
    const double ratio = CheckRatio(Amplitudes[nh - 1], Amplitudes[0]);
    if (const int level = OrderCheckLevel(ratio); level > 0) {
      AppendComment("Order (N=" + IntToStr(nh) +
                        ") is not large enough as aN/a1 = " + OrderRatioText(ratio) + ".",
                    Comments);
      RaiseTo(level, Reliability);
    }
  } else {
    // With one order aN/a1 is 1 by definition and says nothing; what order 1 leaves out is the
    // second harmonic in the record.
    double a2 = 0.0, b2 = 0.0;
    // The automatic order has already fitted the second harmonic before cutting it; a given order
    // of 1 has not, so it is fitted here for the check only.
    if (nHarm >= 2) {
      a2 = a[1];
      b2 = b[1];
    } else {
      FourierCoefficientsAtFrequencyRange(Signal, 2.0 / Period, SampleFreq, 0, m - 1, a2, b2);
    }
    const double ratio = CheckRatio(std::hypot(a2, b2), Amplitudes[0]);
    if (const int level = OrderCheckLevel(ratio); level > 0) {
      AppendComment("Order (N=1) is not large enough as a2/a1 = " + OrderRatioText(ratio) + ".",
                    Comments);
      RaiseTo(level, Reliability);
    }
  }
  // Four standard deviations are the usual measure of significant wave height, so the residual is
  // compared with H as height to height. A deviation of 0.002 with H = 0.2 gives 0.04 and level 1.
  const double e = CheckRatio(4.0 * VectorStdDev(residual, NData), H);
  if (e > 0.1) {
    RaiseTo(2, Reliability);
    AppendComment("Error/noise energy is high, check that signal part analysed is stationary.",
                  Comments);
  } else if (e > 0.02) {
    RaiseTo(1, Reliability);
    AppendComment(
        "Error/noise energy is above normal, check that signal part analysed is stationary.",
        Comments);
  }

  // A step of at least 0.04 / Period asks for blocks of at most about 25 wave periods.
  ResidualSpectrum(SampleFreq, NData, 0.04 / Period, residual, ErrorSpectrum, Failed, Cancel);
}

// Lists the two primary frequencies first, which the caller relies on, then their sums and
// differences up to third order. Periods of 2 and 1.6 s give 0.5 and 0.625, then 1.125 and 0.125,
// then 1.75, 1.625, 0.375 and 0.75 Hz. An order of 0 or less means 3.
TDynamicVector BichromaticFrequencies(int Order, double T1, double T2) {
  const int order = Order > 0 ? Order : 3;
  const double f1 = 1.0 / T1, f2 = 1.0 / T2;
  TDynamicVector f{f1, f2};
  if (order >= 2) {
    f.push_back(f1 + f2);
    f.push_back(std::fabs(f2 - f1));
  }
  if (order >= 3) {
    f.push_back(f1 + 2.0 * f2);
    f.push_back(2.0 * f1 + f2);
    f.push_back(std::fabs(f2 - 2.0 * f1));
    f.push_back(std::fabs(f1 - 2.0 * f2));
  }
  return f;
}

// Fits both primaries and their interaction frequencies over whole wave groups, sums them into a
// time series and rates what is left of the signal.
void AnalyseBichromaticWaveTimeSeries(const THarmonicFit& Fit, const TDynamicVector& Periods,
                                      const TDynamicVector& Signal,
                                      const TBichromaticFitResult& Out,
                                      const std::atomic<bool>& Cancel) {
  const int Order = Fit.Order, NData = Fit.NData;
  const double SampleFreq = Fit.SampleFreq;
  int& Reliability = Out.Reliability;
  std::string& Comments = Out.Comments;
  TDynamicVector &Eta = Out.Eta, &ErrorSpectrum = Out.ErrorSpectrum;
  TDynamicMatrix& Amplitudes = Out.Amplitudes;
  bool& Failed = Out.Failed;
  CheckArguments(NData, SampleFreq, Signal);
  // The size is tested first, so the two elements are read only when they exist.
  if (Periods.size() < 2 || !(Periods[0] > 0.0) || !(Periods[1] > 0.0) ||
      !std::isfinite(Periods[0]) || !std::isfinite(Periods[1])) {
    throw EMarelogError("Wave periods must be greater than 0");
  }
  Failed = false;
  const int order = Order > 0 ? Order : 3;
  const double T1 = Periods[0], T2 = Periods[1];
  // The group period is the reciprocal of the frequency difference: 2 and 1.6 s give 1 / 0.125 = 8
  // s. Equal periods make it infinite; the fit then uses the whole record and the group check
  // below raises level 2.
  const double tg = 1.0 / std::fabs(1.0 / T2 - 1.0 / T1);
  const TDynamicVector freqs = BichromaticFrequencies(order, T1, T2);
  const int n = static_cast<int>(Signal.size());
  const int m = WholePeriodLength(n, SampleFreq, tg);

  TDynamicMatrix a(freqs.size()), b(freqs.size());
  Amplitudes.assign(freqs.size(), TDynamicVector());
  for (std::size_t i = 0; i < freqs.size(); ++i) {
    // Only the primaries get higher harmonics of their own, so the rows differ in length: order 3
    // gives two rows of three and six rows of one.
    const int nh = i < 2 ? order : 1;
    a[i].assign(nh, 0.0);
    b[i].assign(nh, 0.0);
    Amplitudes[i].assign(nh, 0.0);
    for (int j = 1; j <= nh; ++j) {
      FourierCoefficientsAtFrequencyRange(Signal, j * freqs[i], SampleFreq, 0, m - 1, a[i][j - 1],
                                          b[i][j - 1]);
      Amplitudes[i][j - 1] = std::hypot(a[i][j - 1], b[i][j - 1]);
    }
  }

  // Eta covers every analysed sample here, not one period, and must start at zero because each
  // frequency adds its part.
  Eta.assign(NData, 0.0);
  for (std::size_t i = 0; i < freqs.size(); ++i) {
    const double w = kTwoPi * freqs[i] / SampleFreq;
    const int nh = static_cast<int>(a[i].size());
    for (int t = 0; t < NData; ++t) {
      const double c1 = std::cos(w * t), s1 = std::sin(w * t);
      double cj = c1, sj = s1, fit = 0.0;
      for (int j = 0; j < nh; ++j) {
        fit += a[i][j] * cj + b[i][j] * sj;
        const double cn = cj * c1 - sj * s1;
        sj = sj * c1 + cj * s1;
        cj = cn;
      }
      Eta[t] += fit;
    }
  }
  TDynamicVector residual(NData);
  for (int t = 0; t < NData; ++t) residual[t] = Signal[t] - Eta[t];

  const double duration = NData / SampleFreq;
  // With groups of 8 s the limits are 24 and 40 s, so a record of 30 s gets level 1.
  if (3.0 * tg > duration) {
    RaiseTo(2, Reliability);
    AppendComment("Time series too short (less than 3 groups).", Comments);
  } else if (5.0 * tg > duration) {
    RaiseTo(1, Reliability);
    AppendComment("Time series is recommended to include minimum 5 wave groups.", Comments);
  }
  // Both sides are standard deviations, as two superposed waves have no single height to compare
  // with.
  const double e = CheckRatio(VectorStdDev(residual, NData), VectorStdDev(Eta, NData));
  if (e > 0.05) {
    RaiseTo(2, Reliability);
    AppendComment(
        "Error/noise energy is high, check that signal part analysed is stationary and order is "
        "sufficient.",
        Comments);
  } else if (e > 0.01) {
    RaiseTo(1, Reliability);
    AppendComment(
        "Error/noise energy is above normal, check that signal part analysed is stationary and "
        "order is sufficient.",
        Comments);
  }

  // A step of at least 0.2 / tg asks for blocks of at most about five groups.
  ResidualSpectrum(SampleFreq, NData, 0.2 / tg, residual, ErrorSpectrum, Failed, Cancel);
}
