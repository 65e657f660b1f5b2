/*
 * Splits a periodic wave record from three or more gauges into incident and reflected, bound and
 * free harmonics, and grades how far the result can be relied on. Data runs from Fourier
 * coefficients per order and gauge through SeparateBoundFreeHarmonics, once or in repeated passes
 * that feed the last heights back in, to one-period profiles, heights and residuals. The grading
 * follows the last pass because it needs the final amplitudes. The checks share Reliability, which
 * is only raised, and Comments, which is appended to, so their order sets the order of the
 * sentences. The helpers keep no state between calls.
 */
#include "analysis/reflection/regular_separation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/reflection/irregular_separation.h"
#include "analysis/reflection/nonlinear_regular.h"
#include "analysis/reflection/separation_condition.h"
#include "analysis/shared/single_gauge_analysis.h"
#include "numeric/complex_fft.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/signal_checks.h"
#include "numeric/statistics.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kAutomaticOrders = 50;
// Tail shared by the free-energy and error/noise sentences. It begins with a comma because it is
// joined straight onto a list of order or gauge numbers.
const char* const kCheckInputs =
    ", check that all inputs are correct and signal part analysed is stationary.";

// Taking the maximum makes the grade independent of the order of the checks: level 1 after level 2
// leaves 2.
void RaiseTo(int Level, int& Reliability) { Reliability = std::max(Reliability, Level); }

double Abs(const TComplex& a) { return std::hypot(a.re, a.im); }

}  // namespace

// Averages the moduli, not the complex values: the phase differs from gauge to gauge, so 0.05 and
// -0.05 would average to 0 although both gauges see 0.05. An empty row gives 0 instead of a
// division by zero.
double MeanHarmonicAmplitude(const TDynamicVectorComplex& Coef) {
  if (Coef.empty()) return 0.0;
  double a = 0.0;
  for (const TComplex& c : Coef) a += Abs(c);
  return a / static_cast<double>(Coef.size());
}

// An infinite ratio exceeds the warning thresholds, so a disturbance over a zero reference is
// flagged, while 0 over 0 passes as nothing to report. A negative or NaN b takes the same path as
// zero.
double SafeRatio(double a, double b) {
  if (b > 0.0) return a / b;
  return a > 0.0 ? HUGE_VAL : 0.0;
}

void MeasureHarmonics(const TDynamicMatrix& Series, int NGauges, int NHarm, double Period,
                      double SampleFreq, int NUsed, TDynamicMatrixComplex& FourierCoef) {
  FourierCoef.assign(NHarm, TDynamicVectorComplex(NGauges));
  for (int n = 1; n <= NHarm; ++n) {
    for (int g = 0; g < NGauges; ++g) {
      double a = 0.0, b = 0.0;
      FourierCoefficientsAtFrequencyRange(Series[g], n / Period, SampleFreq, 0, NUsed - 1, a, b);
      // The minus sign makes the real part of coefficient times e^(i theta) equal a cos(theta) + b
      // sin(theta), the convention with which HarmonicSeries and SubtractModelledHarmonics rebuild
      // a signal.
      FourierCoef[n - 1][g] = {a, -b};
    }
  }
}

// Evaluates cosine and sine once per sample and reaches the higher orders by the angle addition
// formulas, which spares two trigonometric calls per order. Amp must hold at least NOrders
// entries.
void HarmonicSeries(const TDynamicVectorComplex& Amp, int NOrders, double SamplesPerPeriod,
                    int NSamples, TDynamicVector& Series) {
  Series.assign(NSamples, 0.0);
  const double w = kTwoPi / SamplesPerPeriod;
  for (int t = 0; t < NSamples; ++t) {
    const double c1 = std::cos(w * t), s1 = std::sin(w * t);
    double c = c1, s = s1, sum = 0.0;
    for (int n = 0; n < NOrders; ++n) {
      sum += Amp[n].re * c - Amp[n].im * s;
      // The new cosine waits in cn because the sine update still needs the old one. At 90 degrees
      // c = 0 and s = 1 become -1 and 0, the values at 180 degrees; overwriting c first would give
      // s = -1.
      const double cn = c * c1 - s * s1;
      s = s * c1 + c * s1;
      c = cn;
    }
    Series[t] = sum;
  }
}

// Loops over the gauges inside the sample loop, so the harmonics of one instant are computed once
// and shared. A row of ModelAmp needs an entry for every gauge in Residuals; samples from NData
// onwards stay as they were.
void SubtractModelledHarmonics(const TDynamicMatrixComplex& ModelAmp, int NOrders,
                               double SamplesPerPeriod, int NData, TDynamicMatrix& Residuals) {
  const int nGauges = static_cast<int>(Residuals.size());
  const double w = kTwoPi / SamplesPerPeriod;
  for (int t = 0; t < NData; ++t) {
    const double c1 = std::cos(w * t), s1 = std::sin(w * t);
    double c = c1, s = s1;
    for (int n = 0; n < NOrders; ++n) {
      const TDynamicVectorComplex& row = ModelAmp[n];
      for (int g = 0; g < nGauges; ++g) Residuals[g][t] -= row[g].re * c - row[g].im * s;
      const double cn = c * c1 - s * s1;
      s = s * c1 + c * s1;
      c = cn;
    }
  }
}

double SeriesHeight(const TDynamicVector& Series) {
  if (Series.empty()) return 0.0;
  const auto [lo, hi] = std::minmax_element(Series.begin(), Series.end());
  return *hi - *lo;
}

// Both flag arrays are indexed by the order itself, so element 0 is unused and they need NOrders +
// 1 elements.
void AppendSeparationFlagComments(const TDynamicVectorBoolean& CannotSeparate,
                                  const TDynamicVectorBoolean& PartlySeparated, int NOrders,
                                  std::string& Comments) {
  std::string cannot, partly;
  for (int n = 1; n <= NOrders; ++n) {
    if (PartlySeparated[n]) {
      partly +=
          (partly.empty() ? "Will not separate into all components for order " : ",") + IntToStr(n);
    } else if (CannotSeparate[n]) {
      cannot += (cannot.empty() ? "Cannot separate bound/free for order " : ",") + IntToStr(n);
    }
  }
  if (!cannot.empty()) AppendComment(cannot + " due to long waves.", Comments);
  if (!partly.empty()) AppendComment(partly + " due to unrealistic results.", Comments);
}

// A reflected height of 0.03 over an incident 0.10 is 0.3 and gives level 1. A zero incident
// height with some reflection counts as infinite and gives level 2.
void ThreeGaugeReflectionCheck(double HBoundR, double HBoundI, int& Reliability,
                               std::string& Comments) {
  const double r = SafeRatio(HBoundR, HBoundI);
  if (r > 0.5) {
    RaiseTo(2, Reliability);
    AppendComment("Reflection is very high and no bound reflected energy assumed (only 3 gauges).",
                  Comments);
  } else if (r > 0.25) {
    RaiseTo(1, Reliability);
    AppendComment("Reflection is high and no bound reflected energy assumed (only 3 gauges).",
                  Comments);
  }
}

void ErrorNoiseCheck(const TDynamicMatrix& Residuals, int NData, double HBoundI, int& Reliability,
                     std::string& Comments) {
  std::string list;
  for (std::size_t g = 0; g < Residuals.size(); ++g) {
    // A standard deviation of 0.001 with an incident height of 0.1 gives 0.04, so level 1. Four
    // standard deviations is the usual estimate of a significant wave height, which makes the
    // residual comparable with HBoundI.
    const double e = SafeRatio(4.0 * VectorStdDev(Residuals[g], NData), HBoundI);
    int level = 0;
    if (e > 0.1) {
      level = 2;
    } else if (e > 0.02) {
      level = 1;
    }
    if (level == 0) continue;
    RaiseTo(level, Reliability);
    // The first flagged gauge picks the wording for the whole list; a worse gauge later on shows
    // in Reliability, not in the text.
    if (list.empty()) {
      list = level == 2 ? "Error/noise energy is high for gauge "
                        : "Error/noise energy is above normal for gauge ";
    } else {
      list += ",";
    }
    list += IntToStr(static_cast<std::int64_t>(g) + 1);
  }
  if (!list.empty()) AppendComment(list + kCheckInputs, Comments);
}

void MeanResidualSpectrum(const TDynamicMatrix& Residuals, double SampleFreq, int NData,
                          double MinStep, TDynamicVector& Spectrum,
                          const std::atomic<bool>& Cancel) {
  Spectrum.clear();
  TDynamicVector s;
  bool failed = false;
  for (std::size_t g = 0; g < Residuals.size(); ++g) {
    ResidualSpectrum(SampleFreq, NData, MinStep, Residuals[g], s, failed, Cancel);
    // The first gauge fixes the length; the second bound on j below keeps a shorter spectrum of a
    // later gauge from being read past its end.
    if (g == 0) Spectrum.assign(s.size(), 0.0);
    for (std::size_t j = 0; j < Spectrum.size() && j < s.size(); ++j) Spectrum[j] += s[j];
  }
  for (double& v : Spectrum) v /= static_cast<double>(Residuals.size());
}

// R is written during the passes, before the spacing refusal can throw. After that exception it
// holds numbers that are not a result, and Reliability and Comments may already have changed.
void AnalyseRegularWaveReflection(const TRegularSeparationInput& In, double T,
                                  const TDynamicMatrix& Series, int& Reliability,
                                  std::string& Comments, TRegularSeparationResults& R,
                                  const std::atomic<bool>& Cancel) {
  const int UOrQ = In.UOrQ, Order = In.Order, NData = In.NData;
  const bool Nonlinear = In.Nonlinear;
  const double SampleFreq = In.SampleFreq, h = In.h, Slope = In.Slope, xOut = In.xOut;
  const TDynamicVector& Distances = In.Distances;
  // Gauge 1 is the origin and has no entry in Distances: two distances mean three gauges.
  const int nGauges = static_cast<int>(Distances.size()) + 1;
  if (nGauges < 3) {
    throw EMarelogError("Minimum 3 probes for separation in bound and free superharmonics");
  }
  // The negated comparisons also reject NaN, which a test such as SampleFreq <= 0.0 would let
  // through.
  if (static_cast<int>(Series.size()) < nGauges || !(SampleFreq > 0.0) || !(T > 0.0) ||
      !std::isfinite(T) || NData < 2) {
    throw EMarelogError("Gauge records or wave period missing for the separation");
  }
  for (int g = 0; g < nGauges; ++g) {
    if (static_cast<int>(Series[g].size()) < NData) {
      throw EMarelogError("Gauge records shorter than the samples to analyse");
    }
  }
  const int n0 = static_cast<int>(Series[0].size());
  const int nUsed = WholePeriodLength(n0, SampleFreq, T);
  const int nHarm = Order > 0 ? Order : kAutomaticOrders;

  TDynamicMatrixComplex fourierCoef;
  MeasureHarmonics(Series, nGauges, nHarm, T, SampleFreq, nUsed, fourierCoef);
  // Measured amplitude of order 1, the yardstick for which orders are negligible, which join the
  // spacing check and how much a left-out second harmonic matters.
  const double a1 = MeanHarmonicAmplitude(fourierCoef[0]);

  // Nonlinear wave lengths depend on the heights, which are themselves results. Six passes at
  // gauge 1 refine the heights and the seventh moves to the output point.
  const int passes = Nonlinear ? 7 : 1;
  int nh = nHarm;
  TBoundFreeHarmonicsResult core;
  // These references point into core, which is handed to SeparateBoundFreeHarmonics again on each
  // pass, so they show the latest pass without copying.
  const TDynamicVectorComplex& ampBI = core.AmpBoundI;
  const TDynamicVectorComplex& ampBR = core.AmpBoundR;
  const TDynamicVectorComplex& ampFI = core.AmpFreeI;
  const TDynamicVectorComplex& ampFR = core.AmpFreeR;
  const TDynamicMatrixComplex& modelAmp = core.ModelAmp;
  TBoundFreeHarmonicsInput in;
  in.UOrQ = UOrQ;
  in.Nonlinear = Nonlinear;
  in.T = T;
  in.h = h;
  in.Slope = Slope;
  in.NGauges = nGauges;
  in.NHarm = nHarm;
  in.Distances = Distances;
  in.NegligibleAmplitude = NegligibleOrderFraction * a1;
  TDynamicMatrix residuals;
  R.Hbound_I = R.Hbound_R = 0.0;
  bool linearFallback = false;
  for (int p = 0; p < passes; ++p) {
    const bool lastPass = p == passes - 1;
    const double x = lastPass ? xOut : 0.0;
    int refIndex = 0;
    double dxOut = 0.0;
    FindNearestGaugePosition(x, Distances, refIndex, dxOut);
    // The first pass has no heights to build on, and after the linear fallback the stored ones
    // must not steer the wave lengths.
    in.UsePreviousH = p > 0 && !linearFallback;
    in.RefIndex = refIndex;
    in.HIncPrev = R.Hbound_I;
    in.HReflPrev = R.Hbound_R;
    in.xOut = x;
    in.dxOut = dxOut;
    SeparateBoundFreeHarmonics(in, fourierCoef, core, Cancel);
    if (!lastPass && in.Nonlinear && SpacingConditionLevel(core.Condition[0]) == 2) {
      // The incident and reflected waves cannot be told apart: their heights are no base for
      // nonlinear wave lengths. The last pass separates linearly at the output point.
      in.Nonlinear = false;
      linearFallback = true;
      // The loop increment still follows: 5 becomes 6, so the next round is the last pass.
      p = passes - 2;
      continue;
    }
    // Taking messages from the last pass alone keeps the same sentence from appearing once per
    // pass.
    if (lastPass) {
      RaiseTo(core.Reliability, Reliability);
      if (!core.Comments.empty()) AppendComment(core.Comments, Comments);
    }
    if (Order <= 0) {
      // Starts again from all orders, since the previous pass may have cut nh. With a first
      // amplitude of 0.05 the limit is 0.00005; if order 3 (k = 2) is the first at or below it, nh
      // becomes 2 and the orders above are dropped too, whatever their size.
      nh = nHarm;
      const double a1 = Abs(ampBI[0]);
      for (int k = 1; k < nHarm; ++k) {
        if (Abs(ampBI[k]) <= 0.001 * a1) {
          nh = k;
          break;
        }
      }
    }
    if (lastPass)
      AppendSeparationFlagComments(core.CannotSeparate, core.PartlySeparated, nh, Comments);
    HarmonicSeries(ampBI, nh, RegularProfilePoints, RegularProfilePoints, R.EtaBoundIArray);
    HarmonicSeries(ampBR, nh, RegularProfilePoints, RegularProfilePoints, R.EtaBoundRArray);
    HarmonicSeries(ampFI, nh, RegularProfilePoints, RegularProfilePoints, R.EtaFreeIArray);
    HarmonicSeries(ampFR, nh, RegularProfilePoints, RegularProfilePoints, R.EtaFreeRArray);
    if (lastPass) {
      // Only the last pass's residuals are reported.
      residuals.assign(Series.begin(), Series.begin() + nGauges);
      // Here a period is counted in record samples, 100 for 2 s at 50 Hz, not in the 1000 profile
      // points.
      SubtractModelledHarmonics(modelAmp, nh, T * SampleFreq, NData, residuals);
    }
    // The next pass reads these heights as HIncPrev and HReflPrev.
    R.Hbound_I = SeriesHeight(R.EtaBoundIArray);
    R.Hbound_R = SeriesHeight(R.EtaBoundRArray);
  }

  // Bound and free parts are added point by point before the height is taken: their crests need
  // not coincide, so the sum of the two heights could overstate the total.
  TDynamicVector totalI(RegularProfilePoints), totalR(RegularProfilePoints);
  for (int j = 0; j < RegularProfilePoints; ++j) {
    totalI[j] = R.EtaBoundIArray[j] + R.EtaFreeIArray[j];
    totalR[j] = R.EtaBoundRArray[j] + R.EtaFreeRArray[j];
  }
  R.Hfree_I = SeriesHeight(R.EtaFreeIArray);
  R.Hfree_R = SeriesHeight(R.EtaFreeRArray);
  R.Htotal_I = SeriesHeight(totalI);
  R.Htotal_R = SeriesHeight(totalR);
  R.AmpBoundIFreqDomain.assign(nh, 0.0);
  R.AmpBoundRFreqDomain.assign(nh, 0.0);
  R.AmpFreeIFreqDomain.assign(nh, 0.0);
  R.AmpFreeRFreqDomain.assign(nh, 0.0);
  R.AmpTotalIFreqDomain.assign(nh, 0.0);
  R.AmpTotalRFreqDomain.assign(nh, 0.0);
  for (int k = 0; k < nh; ++k) {
    R.AmpBoundIFreqDomain[k] = Abs(ampBI[k]);
    R.AmpBoundRFreqDomain[k] = Abs(ampBR[k]);
    R.AmpFreeIFreqDomain[k] = Abs(ampFI[k]);
    R.AmpFreeRFreqDomain[k] = Abs(ampFR[k]);
    // Adding the complex values keeps the phase: 0.003 and -0.003 cancel to 0, where adding moduli
    // would give 0.006.
    R.AmpTotalIFreqDomain[k] = Abs({ampBI[k].re + ampFI[k].re, ampBI[k].im + ampFI[k].im});
    R.AmpTotalRFreqDomain[k] = Abs({ampBR[k].re + ampFR[k].re, ampBR[k].im + ampFR[k].im});
  }

  // Gauges that cannot tell the incident from the reflected primary wave leave the separated
  // heights and the reflection coefficient at the mercy of any fault of the record (a spacing
  // of half a wave length gave an incident height 57 % off and Kr 1.01): no number is given.
  if (!Cancel.load(std::memory_order_relaxed) && !core.Condition.empty() &&
      SpacingConditionLevel(core.Condition[0]) == 2) {
    const double L = LinearWaveLength(T, h);
    std::string spacings;
    for (const double x : Distances) {
      if (!spacings.empty()) spacings += ", ";
      spacings += FloatToStrGeneral(x / L, 3);
    }
    throw EMarelogError(
        "Wave gauge spacings not configured for this wave period: incident and reflected waves "
        "cannot be told apart (condition number " +
        (std::isfinite(core.Condition[0]) && core.Condition[0] < 1e15
             ? FloatToStrGeneral(core.Condition[0], 3)
             : std::string("infinite")) +
        " at order 1, above " + FloatToStrGeneral(SpacingConditionCriticalLimit(), 3) +
        "). Gauges 2.." + IntToStr(nGauges) + " lie " + spacings +
        " linear wave lengths (L = " + FloatToStrGeneral(L, 4) +
        " m) from gauge 1: every spacing is close to a multiple of half a wave length or all are "
        "a small part of it. Move a gauge by about a quarter wave length.");
  }

  // The gauge spacing: order 1 always, the higher orders that carry a tenth of its amplitude.
  std::vector<TSpacingCondition> conditions;
  // With a1 = 0.05 a higher order joins the check from a mean measured amplitude of 0.005.
  for (int k = 0; k < nh; ++k) {
    if (k == 0 || MeanHarmonicAmplitude(fourierCoef[k]) >= SignificantOrderFraction * a1)
      conditions.push_back({0, k + 1, core.Condition[k]});
  }
  SpacingConditionCheck(conditions, Reliability, Comments);

  // For T = 2 s, a record of 4 s is under the 6 s limit and gives level 2, 8 s lies between 6 and
  // 10 and gives level 1, and exactly 10 s passes.
  const double duration = NData / SampleFreq;
  if (3.0 * T > duration) {
    RaiseTo(2, Reliability);
    AppendComment("Time series too short (less than 3 periods).", Comments);
  } else if (5.0 * T > duration) {
    RaiseTo(1, Reliability);
    AppendComment("Time series is recommended to include minimum 5 wave periods.", Comments);
  }
  if (nGauges == 3) ThreeGaugeReflectionCheck(R.Hbound_R, R.Hbound_I, Reliability, Comments);
  if (nh > 1) {
    // The highest order kept should be small beside the first; if it is not, the series was cut
    // off too early.
    const double ratio = SafeRatio(R.AmpBoundIFreqDomain[nh - 1], R.AmpBoundIFreqDomain[0]);
    if (const int level = OrderCheckLevel(ratio); level > 0) {
      RaiseTo(level, Reliability);
      AppendComment("Order (N=" + IntToStr(nh) +
                        ") is not large enough as aN/a1 = " + OrderRatioText(ratio) + ".",
                    Comments);
    }
  } else {
    // With one order aN/a1 is 1 by definition and says nothing; what order 1 leaves out is the
    // second harmonic the gauges measure.
    TDynamicMatrixComplex second;
    // Order 2 is already measured when the automatic choice cut nh to 1. With Order = 1 it is not,
    // so two orders are measured and the first is erased, leaving order 2 at index 0 either way.
    if (nHarm >= 2) {
      second.assign(1, fourierCoef[1]);
    } else {
      MeasureHarmonics(Series, nGauges, 2, T, SampleFreq, nUsed, second);
      second.erase(second.begin());
    }
    const double ratio = SafeRatio(MeanHarmonicAmplitude(second[0]), a1);
    if (const int level = OrderCheckLevel(ratio); level > 0) {
      RaiseTo(level, Reliability);
      AppendComment("Order (N=1) is not large enough as a2/a1 = " + OrderRatioText(ratio) + ".",
                    Comments);
    }
  }
  std::string freeList;
  for (int k = 1; k < nh; ++k) {
    // Both ratios must be exceeded: r1 compares the free wave with the bound one of its order, and
    // r0 keeps tiny harmonics from being flagged. Free 0.003 with r1 = 0.7 and a first order of
    // 0.05 gives r0 = 0.06, hence level 1.
    const double r1 = SafeRatio(R.AmpFreeIFreqDomain[k], R.AmpBoundIFreqDomain[k]);
    const double r0 = SafeRatio(R.AmpFreeIFreqDomain[k], R.AmpBoundIFreqDomain[0]);
    int level = 0;
    if (r1 > 1.0 && r0 > 0.05) {
      level = 2;
    } else if (r1 > 0.4 && r0 > 0.02) {
      level = 1;
    }
    if (level == 0) continue;
    RaiseTo(level, Reliability);
    freeList +=
        (freeList.empty() ? "Free incident energy is high at order " : ",") + IntToStr(k + 1);
  }
  if (!freeList.empty()) AppendComment(freeList + kCheckInputs, Comments);
  ErrorNoiseCheck(residuals, NData, R.Hbound_I, Reliability, Comments);

  // A step of 0.04 / T puts 25 steps between zero and the wave frequency.
  MeanResidualSpectrum(residuals, SampleFreq, NData, 0.04 / T, R.SpecErrorFreqDomain, Cancel);
}
