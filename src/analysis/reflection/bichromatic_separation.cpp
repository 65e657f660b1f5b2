#include "analysis/reflection/bichromatic_separation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/reflection/irregular_separation.h"
#include "analysis/reflection/nonlinear_regular.h"
#include "analysis/reflection/regular_separation.h"
#include "analysis/shared/single_gauge_analysis.h"
#include "numeric/signal_checks.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

void RaiseTo(int Level, int& Reliability) { Reliability = std::max(Reliability, Level); }

double Abs(const TComplex& a) { return std::hypot(a.re, a.im); }

// Wave length of interaction component c from the primaries' wave lengths.
double InteractionWaveLength(int c, double L0, double L1) {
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

TDynamicVector BichromaticComponentPeriods(int Order, double T1, double T2) {
  const int order = Order >= 1 ? Order : 3;
  const double f1 = 1.0 / T1, f2 = 1.0 / T2;
  TDynamicVector p{T1, T2};
  if (order >= 2) {
    p.push_back(1.0 / (f1 + f2));
    p.push_back(1.0 / std::fabs(f2 - f1));
  }
  if (order >= 3) {
    p.push_back(1.0 / (f1 + 2.0 * f2));
    p.push_back(1.0 / (2.0 * f1 + f2));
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
  const int nGauges = static_cast<int>(Distances.size()) + 1;
  if (nGauges < 3) {
    throw EMarelogError("Minimum 3 probes for separation in bound and free superharmonics");
  }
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
  const int nUsed = WholePeriodLength(n0, SampleFreq, tg);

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
  const int passes = Nonlinear ? 7 : 1;
  int refIndex = 0;
  double dxOut = 0.0;
  FindNearestGaugePosition(xOut, Distances, refIndex, dxOut);

  TDynamicMatrixComplex fourierCoef;
  TBoundFreeHarmonicsResult core;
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
  TDynamicVector bi, br, fi, fr;
  for (int c = 0; c < nComp; ++c) {
    const int nHarm = c < 2 ? order : 1;
    const double samplesPerPeriod = tc[c] * SampleFreq;
    MeasureHarmonics(Series, nGauges, nHarm, tc[c], SampleFreq, nUsed, fourierCoef);
    if (c >= 2) {
      li[c] = InteractionWaveLength(c, li[0], li[1]);
      lr[c] = InteractionWaveLength(c, lr[0], lr[1]);
    }
    double hI = 0.0, hR = 0.0;
    for (int p = 0; p < passes; ++p) {
      in.PrimaryIsBound = c >= 2;
      in.UsePreviousH = p > 0;
      in.HIncPrev = hI;
      in.HReflPrev = hR;
      in.T = tc[c];
      in.NHarm = nHarm;
      core.LInc = li[c];
      core.LRefl = lr[c];
      SeparateBoundFreeHarmonics(in, fourierCoef, core, Cancel);
      li[c] = core.LInc;
      lr[c] = core.LRefl;
      if (p == passes - 1) {
        RaiseTo(core.Reliability, Reliability);
        if (!core.Comments.empty()) AppendComment(core.Comments, Comments);
        AppendSeparationFlagComments(core.CannotSeparate, core.PartlySeparated, nHarm, Comments);
      }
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

  // The checks judge the whole wave: heights of the summed bound series.
  const double hBoundI = SeriesHeight(R.EtaBoundIArray);
  const double hBoundR = SeriesHeight(R.EtaBoundRArray);
  const double duration = NData / SampleFreq;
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
    for (int k = 1; k < order; ++k) {
      const double r1 = SafeRatio(R.AmpFreeIFreqDomain[c][k], R.AmpBoundIFreqDomain[c][k]);
      const double r0 = SafeRatio(R.AmpFreeIFreqDomain[c][k], R.AmpBoundIFreqDomain[c][0]);
      int level = 0;
      if (r1 > 1.0 && r0 > 0.05) {
        level = 2;
      } else if (r1 > 0.4 && r0 > 0.02) {
        level = 1;
      }
      if (level == 0) continue;
      RaiseTo(level, Reliability);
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

  MeanResidualSpectrum(residuals, SampleFreq, NData, 0.2 / tg, R.SpecErrorFreqDomain, Cancel);
}
