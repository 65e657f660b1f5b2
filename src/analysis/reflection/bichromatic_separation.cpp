/*
 * Splits a two-period wave record into incident and reflected, bound and free parts. The component
 * periods are derived first, then each component's harmonics are measured and separated, the
 * primaries before the interactions because the interaction wave lengths follow from theirs. Each
 * component adds to the shared output series and is subtracted from a copy of the records, and
 * what remains feeds the noise check and the error spectrum. Warnings gather in one comment string
 * and one reliability level along the way. Sharpening the two periods beforehand is a separate
 * search that maximises the energy of a two-sinusoid fit.
 */
#include "analysis/reflection/bichromatic_separation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/reflection/irregular_separation.h"
#include "analysis/reflection/nonlinear_regular.h"
#include "analysis/reflection/regular_separation.h"
#include "analysis/reflection/separation_condition.h"
#include "analysis/shared/single_gauge_analysis.h"
#include "numeric/signal_checks.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The level can rise but not fall: a 1 arriving after a 2 leaves 2, so the order of the checks
// does not matter.
void RaiseTo(int Level, int& Reliability) { Reliability = std::max(Reliability, Level); }

double Abs(const TComplex& a) { return std::hypot(a.re, a.im); }

// Wave length of interaction component c from the primaries' wave lengths.
double InteractionWaveLength(int c, double L0, double L1) {
  // Wave numbers combine as the frequencies do in BichromaticComponentPeriods, and the case
  // numbers are the indices of its result, so the two must change together. With lengths 6 and 4
  // the sum gives 1 / (1/6 + 1/4) = 2.4 and the difference 12.
  const double k0 = kTwoPi / L0, k1 = kTwoPi / L1;
  switch (c) {
    case 2:
      return kTwoPi / (k0 + k1);
    case 3:
      return kTwoPi / std::fabs(k1 - k0);
    case 4:
      return kTwoPi / (k0 + 2.0 * k1);
    case 5:
      return kTwoPi / (2.0 * k0 + k1);
    case 6:
      return kTwoPi / std::fabs(k1 - 2.0 * k0);
    default:
      return kTwoPi / std::fabs(k0 - 2.0 * k1);
  }
}

}  // namespace

namespace {

// Energy of the gauges' records that the joint fit of two sinusoids of f1 and f2 explains.
double TwoFrequencyFitEnergy(const TDynamicMatrix& Series, int NGauges, int NData,
                             double SampleFreq, double f1, double f2) {
  // Angles per sample. The sines and cosines are advanced by rotation in the time loop, so the
  // trigonometric functions are called once per frequency and not once per sample.
  const double w1 = kTwoPi * f1 / SampleFreq, w2 = kTwoPi * f2 / SampleFreq;
  const double cw1 = std::cos(w1), sw1 = std::sin(w1), cw2 = std::cos(w2), sw2 = std::sin(w2);
  // Normal matrix of the basis (cos w1 t, sin w1 t, cos w2 t, sin w2 t) and the projections of
  // every gauge; at most 64 gauges are summed at once (the rest in further sweeps).
  double g[4][4] = {};
  constexpr int kBlock = 64;
  double total = 0.0;
  for (int first = 0; first < NGauges; first += kBlock) {
    const int count = std::min(kBlock, NGauges - first);
    double b[kBlock][4] = {};
    double c1 = 1.0, s1 = 0.0, c2 = 1.0, s2 = 0.0;
    for (int t = 0; t < NData; ++t) {
      const double v[4] = {c1, s1, c2, s2};
      // The normal matrix depends on the sample times alone, so the first sweep builds it and
      // later sweeps reuse it. Just its upper triangle is filled, which is the part the
      // factorisation reads as g[j][i].
      if (first == 0) {
        for (int i = 0; i < 4; ++i)
          for (int j = i; j < 4; ++j) g[i][j] += v[i] * v[j];
      }
      for (int k = 0; k < count; ++k) {
        const double x = Series[first + k][t];
        for (int i = 0; i < 4; ++i) b[k][i] += x * v[i];
      }
      // The new cosines are held back because the sine updates below still need the old ones.
      const double n1 = c1 * cw1 - s1 * sw1, n2 = c2 * cw2 - s2 * sw2;
      s1 = s1 * cw1 + c1 * sw1;
      s2 = s2 * cw2 + c2 * sw2;
      c1 = n1;
      c2 = n2;
    }
    // Cholesky factor of the normal matrix, then sum over the gauges of b' G^-1 b.
    double l[4][4] = {};
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j <= i; ++j) {
        double sum = g[j][i];
        for (int k = 0; k < j; ++k) sum -= l[i][k] * l[j][k];
        if (i == j) {
          // Written as a negation so that NaN fails as well as zero. The result -1 lies below any
          // real fit energy, which is a sum of squares, so the search turns away from such a
          // frequency.
          if (!(sum > 0.0)) return -1.0;
          l[i][i] = std::sqrt(sum);
        } else {
          l[i][j] = sum / l[j][j];
        }
      }
    }
    // Forward substitution solves L y = b for each gauge. Since G = L L', the sum of y squared
    // equals b' G^-1 b, and no back substitution is needed.
    for (int k = 0; k < count; ++k) {
      double y[4];
      for (int i = 0; i < 4; ++i) {
        double sum = b[k][i];
        for (int j = 0; j < i; ++j) sum -= l[i][j] * y[j];
        y[i] = sum / l[i][i];
        total += y[i] * y[i];
      }
    }
  }
  return total;
}

}  // namespace

void RefineBichromaticPeriods(const TDynamicMatrix& Series, int NGauges, int NData,
                              double SampleFreq, double& T1, double& T2,
                              const std::atomic<bool>& Cancel) {
  // The negated comparisons also catch NaN. Each gauge row must hold at least NData samples, as
  // the fit reads that many.
  if (!(T1 > 0.0) || !(T2 > 0.0) || !std::isfinite(T1) || !std::isfinite(T2) || NData < 8 ||
      !(SampleFreq > 0.0) || static_cast<int>(Series.size()) < NGauges)
    return;
  const double resolution = SampleFreq / NData;
  double f[2] = {1.0 / T1, 1.0 / T2};
  // Two frequencies within two resolutions of each other cannot be fitted apart reliably.
  if (std::fabs(f[0] - f[1]) < 2.0 * resolution) return;
  // Estimates at least two resolutions apart stay distinct: each frequency moves at most 0.3 per
  // round, so after two rounds the gap is still at least 0.8 resolutions.
  const double reach = 0.3 * resolution;
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  // The best value of one frequency depends on the other, so both are searched again, now centred
  // on the values of the first round.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 2; ++i) {
      if (Cancel.load(std::memory_order_relaxed)) return;
      auto energy = [&](double x) {
        return i == 0 ? TwoFrequencyFitEnergy(Series, NGauges, NData, SampleFreq, x, f[1])
                      : TwoFrequencyFitEnergy(Series, NGauges, NData, SampleFreq, f[0], x);
      };
      // A golden-section search for the maximum. The interval starts 0.6 resolutions wide and
      // shrinks by 0.618 per step, so it passes the limit of 1e-4 after 19 steps.
      double a = f[i] - reach, b = f[i] + reach;
      double x1 = b - ratio * (b - a), x2 = a + ratio * (b - a);
      double e1 = energy(x1), e2 = energy(x2);
      // A ten-thousandth of the resolution leaves a phase drift of 0.0006 rad over the record.
      while (b - a > 1e-4 * resolution) {
        // The higher energy lies at x2, so the maximum is sought between x1 and b. The golden
        // ratio puts the old x2 where the new x1 belongs, which leaves one new energy to compute
        // per step.
        if (e1 < e2) {
          a = x1;
          x1 = x2;
          e1 = e2;
          x2 = a + ratio * (b - a);
          e2 = energy(x2);
        } else {
          b = x2;
          x2 = x1;
          e2 = e1;
          x1 = b - ratio * (b - a);
          e1 = energy(x1);
        }
      }
      const double best = 0.5 * (a + b);
      // Keep the estimate unless the search improved on it.
      if (energy(best) >= energy(f[i])) f[i] = best;
    }
  }
  T1 = 1.0 / f[0];
  T2 = 1.0 / f[1];
}

void AppendComponentFlagComments(const std::vector<TComponentFlags>& Flags, std::string& Comments) {
  // Per kind: the order list of every component, then one sentence per distinct list naming
  // the components that share it, in the order of their first appearance.
  auto sentences = [&](bool partly, const std::string& opening, const std::string& closing) {
    std::vector<std::pair<std::string, std::string>> groups;  // order list, components
    for (std::size_t c = 0; c < Flags.size(); ++c) {
      const TComponentFlags& f = Flags[c];
      std::string orders;
      // Orders count from 1, and index 0 is skipped. The length of PartlySeparated bounds the loop
      // for both lists, so CannotSeparate must be at least as long.
      for (int n = 1; n <= f.NOrders && n < static_cast<int>(f.PartlySeparated.size()); ++n) {
        // Partly separated wins: an order flagged both ways appears in the second kind of sentence
        // and not in the first.
        const bool flagged = partly ? f.PartlySeparated[n] != 0
                                    : (f.CannotSeparate[n] != 0 && !f.PartlySeparated[n]);
        if (flagged) orders += (orders.empty() ? "" : ",") + IntToStr(n);
      }
      if (orders.empty()) continue;
      const std::string component = IntToStr(static_cast<std::int64_t>(c) + 1);
      // A linear search over a vector keeps the groups in order of first appearance, where a map
      // would sort them by their text.
      auto g = std::find_if(groups.begin(), groups.end(),
                            [&](const auto& x) { return x.first == orders; });
      if (g == groups.end()) {
        groups.push_back({orders, component});
      } else {
        g->second += "," + component;
      }
    }
    for (const auto& [orders, components] : groups) {
      AppendComment(opening + orders + " of component no. " + components + closing, Comments);
    }
  };
  sentences(false, "Cannot separate bound/free for order ", " due to long waves.");
  sentences(true, "Will not separate into all components for order ",
            " due to unrealistic results.");
}

TDynamicVector BichromaticComponentPeriods(int Order, double T1, double T2) {
  // The caller applies the same rule to its own order, so that the component count and the number
  // of harmonics agree.
  const int order = Order >= 1 ? Order : 3;
  const double f1 = 1.0 / T1, f2 = 1.0 / T2;
  TDynamicVector p{T1, T2};
  // The position in this list is the component number less one, used by InteractionWaveLength and
  // in the warnings. Periods 2.0 and 1.6 (0.5 and 0.625 Hz) give 0.889 for the sum and 8 for the
  // difference.
  if (order >= 2) {
    p.push_back(1.0 / (f1 + f2));
    p.push_back(1.0 / std::fabs(f2 - f1));
  }
  if (order >= 3) {
    p.push_back(1.0 / (f1 + 2.0 * f2));
    p.push_back(1.0 / (2.0 * f1 + f2));
    // Infinite when one frequency is twice the other, as for periods 2 and 1.
    // AnalyseBichromaticWaveReflection refuses such a pair.
    p.push_back(1.0 / std::fabs(f2 - 2.0 * f1));
    p.push_back(1.0 / std::fabs(f1 - 2.0 * f2));
  }
  return p;
}

void AnalyseBichromaticWaveReflection(const TRegularSeparationInput& In,
                                      const TDynamicVector& Periods, const TDynamicMatrix& Series,
                                      int& Reliability, std::string& Comments,
                                      TBichromaticSeparationResults& R,
                                      const std::atomic<bool>& Cancel) {
  const int UOrQ = In.UOrQ, Order = In.Order, NData = In.NData;
  const bool Nonlinear = In.Nonlinear;
  const double SampleFreq = In.SampleFreq, h = In.h, Slope = In.Slope, xOut = In.xOut;
  const TDynamicVector& Distances = In.Distances;
  // Distances start from the first gauge, which has no entry of its own.
  const int nGauges = static_cast<int>(Distances.size()) + 1;
  if (nGauges < 3) {
    throw EMarelogError("Minimum 3 probes for separation in bound and free superharmonics");
  }
  // Equal periods would put a zero difference frequency into the group period below.
  if (Periods.size() < 2 || !(Periods[0] > 0.0) || !(Periods[1] > 0.0) ||
      !std::isfinite(Periods[0]) || !std::isfinite(Periods[1]) || Periods[0] == Periods[1]) {
    throw EMarelogError("The two wave periods must be positive and different");
  }
  if (static_cast<int>(Series.size()) < nGauges || !(SampleFreq > 0.0) || NData < 2) {
    throw EMarelogError("Gauge records missing for the separation");
  }
  for (int g = 0; g < nGauges; ++g) {
    if (static_cast<int>(Series[g].size()) < NData) {
      throw EMarelogError("Gauge records shorter than the samples to analyse");
    }
  }
  const int order = Order >= 1 ? Order : 3;
  const double T1 = Periods[0], T2 = Periods[1];
  const double tg = 1.0 / std::fabs(1.0 / T2 - 1.0 / T1);
  const TDynamicVector tc = BichromaticComponentPeriods(order, T1, T2);
  for (double p : tc) {
    if (!std::isfinite(p)) {
      throw EMarelogError("An interaction of the two wave periods has no finite period");
    }
  }
  const int nComp = static_cast<int>(tc.size());
  const int n0 = static_cast<int>(Series[0].size());
  // The measuring length is derived from the full first record and the group period, whereas the
  // output series hold NData samples.
  const int nUsed = WholePeriodLength(n0, SampleFreq, tg);

  // A working copy of the rows in use. Each component's model is taken off it in turn, while the
  // harmonics are still measured from the untouched Series.
  TDynamicMatrix residuals(Series.begin(), Series.begin() + nGauges);
  TDynamicVector li(nComp, 0.0), lr(nComp, 0.0);
  R.EtaBoundIArray.assign(NData, 0.0);
  R.EtaBoundRArray.assign(NData, 0.0);
  R.EtaFreeIArray.assign(NData, 0.0);
  R.EtaFreeRArray.assign(NData, 0.0);
  for (auto* m : {&R.AmpBoundIFreqDomain, &R.AmpBoundRFreqDomain, &R.AmpFreeIFreqDomain,
                  &R.AmpFreeRFreqDomain, &R.AmpTotalIFreqDomain, &R.AmpTotalRFreqDomain}) {
    m->assign(nComp, TDynamicVector());
  }
  // Nonlinear wave lengths depend on the wave heights, which the separation itself yields, so the
  // passes feed heights back. A linear run needs one pass.
  const int passes = Nonlinear ? 7 : 1;
  int refIndex = 0;
  double dxOut = 0.0;
  FindNearestGaugePosition(xOut, Distances, refIndex, dxOut);

  TDynamicMatrixComplex fourierCoef;
  TBoundFreeHarmonicsResult core;
  // These names refer to fields of core, so after each separation they show its latest result.
  const TDynamicMatrixComplex& modelAmp = core.ModelAmp;
  const TDynamicVectorComplex& ampBI = core.AmpBoundI;
  const TDynamicVectorComplex& ampBR = core.AmpBoundR;
  const TDynamicVectorComplex& ampFI = core.AmpFreeI;
  const TDynamicVectorComplex& ampFR = core.AmpFreeR;
  TBoundFreeHarmonicsInput in;
  in.UOrQ = UOrQ;
  in.Nonlinear = Nonlinear;
  in.RefIndex = refIndex;
  in.xOut = xOut;
  in.dxOut = dxOut;
  in.h = h;
  in.Slope = Slope;
  in.NGauges = nGauges;
  in.Distances = Distances;
  // The primaries' first harmonics measure what is negligible and what is significant.
  double primaryAmp = 0.0;
  // The larger of the two primary amplitudes becomes the common scale, so a weak primary does not
  // lower the thresholds.
  for (int c = 0; c < 2; ++c) {
    MeasureHarmonics(Series, nGauges, 1, tc[c], SampleFreq, nUsed, fourierCoef);
    primaryAmp = std::max(primaryAmp, MeanHarmonicAmplitude(fourierCoef[0]));
  }
  in.NegligibleAmplitude = NegligibleOrderFraction * primaryAmp;
  std::vector<TSpacingCondition> conditions;
  std::vector<TComponentFlags> flags(nComp);

  TDynamicVector bi, br, fi, fr;
  // The primaries must come first: li and lr at 0 and 1 have to be final before the interaction
  // lengths are formed from them.
  for (int c = 0; c < nComp; ++c) {
    const int nHarm = c < 2 ? order : 1;
    const double samplesPerPeriod = tc[c] * SampleFreq;
    MeasureHarmonics(Series, nGauges, nHarm, tc[c], SampleFreq, nUsed, fourierCoef);
    if (c >= 2) {
      li[c] = InteractionWaveLength(c, li[0], li[1]);
      lr[c] = InteractionWaveLength(c, lr[0], lr[1]);
    }
    double hI = 0.0, hR = 0.0;
    // Undoes a linear fallback made for the previous component.
    in.Nonlinear = Nonlinear;
    bool linearFallback = false;
    for (int p = 0; p < passes; ++p) {
      in.PrimaryIsBound = c >= 2;
      // The first pass has no heights yet, and after a fallback none were computed.
      in.UsePreviousH = p > 0 && !linearFallback;
      in.HIncPrev = hI;
      in.HReflPrev = hR;
      in.T = tc[c];
      in.NHarm = nHarm;
      // Wave lengths go in and come out through core: for interactions they are set beforehand,
      // and for primaries they start at 0 and carry over from pass to pass.
      core.LInc = li[c];
      core.LRefl = lr[c];
      SeparateBoundFreeHarmonics(in, fourierCoef, core, Cancel);
      li[c] = core.LInc;
      lr[c] = core.LRefl;
      if (p < passes - 1 && c < 2 && in.Nonlinear &&
          SpacingConditionLevel(core.Condition[0]) == 2) {
        // A primary whose incident and reflected waves cannot be told apart: its heights are no
        // base for nonlinear wave lengths; the last pass is linear.
        in.Nonlinear = false;
        linearFallback = true;
        // With seven passes this sets p to 5, and the loop's increment makes it 6, the last pass.
        // The jump also skips the height calculation below.
        p = passes - 2;
        continue;
      }
      // Warnings, flags and conditions are taken from the final pass alone, otherwise a nonlinear
      // run would repeat them for its trial passes.
      if (p == passes - 1) {
        RaiseTo(core.Reliability, Reliability);
        if (!core.Comments.empty()) AppendComment(core.Comments, Comments);
        flags[c] = {core.CannotSeparate, core.PartlySeparated, nHarm};
        for (int k = 0; k < nHarm; ++k) {
          // A primary's first harmonic is judged whatever its size. Other harmonics count from a
          // set fraction of primaryAmp, so near-empty frequencies raise no spacing warning.
          if ((c < 2 && k == 0) ||
              MeanHarmonicAmplitude(fourierCoef[k]) >= SignificantOrderFraction * primaryAmp)
            conditions.push_back({c + 1, k + 1, core.Condition[k]});
        }
      }
      // Heights come from the bound series with its harmonics summed, and the next pass uses them.
      // The last pass leaves bi and br ready for the totals.
      HarmonicSeries(ampBI, nHarm, samplesPerPeriod, NData, bi);
      HarmonicSeries(ampBR, nHarm, samplesPerPeriod, NData, br);
      hI = SeriesHeight(bi);
      hR = SeriesHeight(br);
    }
    HarmonicSeries(ampFI, nHarm, samplesPerPeriod, NData, fi);
    HarmonicSeries(ampFR, nHarm, samplesPerPeriod, NData, fr);
    for (int t = 0; t < NData; ++t) {
      R.EtaBoundIArray[t] += bi[t];
      R.EtaBoundRArray[t] += br[t];
      R.EtaFreeIArray[t] += fi[t];
      R.EtaFreeRArray[t] += fr[t];
    }
    SubtractModelledHarmonics(modelAmp, nHarm, samplesPerPeriod, NData, residuals);
    for (auto* m : {&R.AmpBoundIFreqDomain, &R.AmpBoundRFreqDomain, &R.AmpFreeIFreqDomain,
                    &R.AmpFreeRFreqDomain, &R.AmpTotalIFreqDomain, &R.AmpTotalRFreqDomain}) {
      (*m)[c].assign(nHarm, 0.0);
    }
    for (int k = 0; k < nHarm; ++k) {
      R.AmpBoundIFreqDomain[c][k] = Abs(ampBI[k]);
      R.AmpBoundRFreqDomain[c][k] = Abs(ampBR[k]);
      R.AmpFreeIFreqDomain[c][k] = Abs(ampFI[k]);
      R.AmpFreeRFreqDomain[c][k] = Abs(ampFR[k]);
      // Total amplitude is the modulus of the complex sum, so phase counts: bound and free parts
      // of 0.003 each in opposite phase give 0, not 0.006.
      R.AmpTotalIFreqDomain[c][k] = Abs({ampBI[k].re + ampFI[k].re, ampBI[k].im + ampFI[k].im});
      R.AmpTotalRFreqDomain[c][k] = Abs({ampBR[k].re + ampFR[k].re, ampBR[k].im + ampFR[k].im});
    }
  }

  R.EtaTotalI.assign(NData, 0.0);
  R.EtaTotalR.assign(NData, 0.0);
  for (int t = 0; t < NData; ++t) {
    R.EtaTotalI[t] = R.EtaBoundIArray[t] + R.EtaFreeIArray[t];
    R.EtaTotalR[t] = R.EtaBoundRArray[t] + R.EtaFreeRArray[t];
  }

  AppendComponentFlagComments(flags, Comments);
  in.Nonlinear = Nonlinear;

  // The checks judge the whole wave: heights of the summed bound series.
  const double hBoundI = SeriesHeight(R.EtaBoundIArray);
  const double hBoundR = SeriesHeight(R.EtaBoundRArray);
  SpacingConditionCheck(conditions, Reliability, Comments);
  const double duration = NData / SampleFreq;
  // With an 8 s group, a 20 s record holds fewer than three groups and gets level 2, a 30 s record
  // gets level 1, and 40 s or more passes.
  if (3.0 * tg > duration) {
    RaiseTo(2, Reliability);
    AppendComment("Time series too short (less than 3 groups).", Comments);
  } else if (5.0 * tg > duration) {
    RaiseTo(1, Reliability);
    AppendComment("Time series is recommended to include minimum 5 wave groups.", Comments);
  }
  if (nGauges == 3) ThreeGaugeReflectionCheck(hBoundR, hBoundI, Reliability, Comments);
  for (int c = 0; c < 2; ++c) {
    std::string list;
    // Index k stands for order k + 1, so the check starts at the second harmonic and does nothing
    // for order 1.
    for (int k = 1; k < order; ++k) {
      const double r1 = SafeRatio(R.AmpFreeIFreqDomain[c][k], R.AmpBoundIFreqDomain[c][k]);
      const double r0 = SafeRatio(R.AmpFreeIFreqDomain[c][k], R.AmpBoundIFreqDomain[c][0]);
      int level = 0;
      // Free energy must be large both against its own bound harmonic and against the first one,
      // so a tiny harmonic does not trip the check. With bound amplitudes 0.04 and 0.002, a free
      // 0.003 gives ratios 1.5 and 0.075, level 2, and a free 0.0012 gives 0.6 and 0.03, level 1.
      if (r1 > 1.0 && r0 > 0.05) {
        level = 2;
      } else if (r1 > 0.4 && r0 > 0.02) {
        level = 1;
      }
      if (level == 0) continue;
      RaiseTo(level, Reliability);
      // The first order found opens the sentence and later ones are added after commas, as in "at
      // order 2,3".
      list += list.empty() ? "Free incident energy is high for component no. " + IntToStr(c + 1) +
                                 " at order " + IntToStr(k + 1)
                           : "," + IntToStr(k + 1);
    }
    if (!list.empty()) {
      AppendComment(
          list + ", check that all inputs are correct and signal part analysed is stationary.",
          Comments);
    }
  }
  ErrorNoiseCheck(residuals, NData, hBoundI, Reliability, Comments);

  // The fourth argument is a fifth of the group frequency, 0.025 Hz for an 8 s group.
  MeanResidualSpectrum(residuals, SampleFreq, NData, 0.2 / tg, R.SpecErrorFreqDomain, Cancel);
}
