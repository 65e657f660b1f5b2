#pragma once
// Test support: gauge records of a directional sea synthesised from linear wave theory. Every
// frequency line of a record of n samples carries one long-crested wave whose direction is drawn
// from a cos-2s distribution about Theta0; with a reflection line, each wave also has its mirror
// image reflected with coefficient Kr (the reflected wave at a point has the phase of the
// incident wave at the point's mirror image). Gauges measure eta, pd, u, v or w by linear theory.
// The signals are built by one inverse FFT per gauge, so long records stay cheap.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "analysis/directional/directional_records.h"
#include "analysis/directional/wave_gauge_record.h"
#include "numeric/complex_fft.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/standard_spectra.h"
#include "types/dynamic_arrays.h"

namespace directional_test {

struct TSea {
  double SampleFreq = 10.0;
  std::int32_t Samples = 16384;  // a power of two
  double WaterDepth = 0.5;
  double Hs = 0.1, Tp = 1.5, Gamma = 3.3;
  double FMin = 0.3, FMax = 2.0;
  double Theta0 = 0.0;  // radians
  double S = 10.0;      // cos-2s parameter; 1e9 means one direction only
  bool Reflection = false;
  double Kr = 0.0;
  TDynamicVector Line;  // (a, b, c), used when Reflection
  std::uint32_t Seed = 1;
};

inline WaveGaugeRecord Gauge(std::int32_t type, double x, double y, double z = 0.0) {
  WaveGaugeRecord g;
  g.GaugeType = type;
  g.XCoord = x;
  g.YCoord = y;
  g.ZCoord = z;
  return g;
}

// Five elevation gauges with unequal spacings of 0.3 to 0.9 m.
inline WaveGaugeRecordArray StarArray() {
  return {Gauge(0, 0.0, 0.0), Gauge(0, 0.4, 0.0), Gauge(0, 0.0, 0.6), Gauge(0, -0.3, -0.35),
          Gauge(0, 0.45, -0.5)};
}

// The complex factor (time convention exp(+i w t)) of a gauge for a wave of direction theta.
inline TComplex PhysicalTransfer(const WaveGaugeRecord& g, double omega, double k, double h,
                                 double theta) {
  const double kh = k * h, kz = k * g.ZCoord;
  switch (g.GaugeType) {
    case 1:
      return {std::cosh(kz) / std::cosh(kh), 0.0};
    case 2:
      return {omega * std::cosh(kz) / std::sinh(kh) * std::cos(theta), 0.0};
    case 3:
      return {omega * std::cosh(kz) / std::sinh(kh) * std::sin(theta), 0.0};
    case 4:
      return {0.0, omega * std::sinh(kz) / std::sinh(kh)};
    default:
      return {1.0, 0.0};
  }
}

// Directions drawn from the cos-2s distribution about theta0 by its tabulated inverse CDF.
class TDirectionDraw {
 public:
  TDirectionDraw(double theta0, double s) : theta0_(theta0), single_(s >= 1e8), cdf_(kGrid + 1) {
    if (single_) return;
    for (int i = 0; i < kGrid; ++i) {
      const double d = -std::numbers::pi + (i + 0.5) * 2.0 * std::numbers::pi / kGrid;
      cdf_[i + 1] = cdf_[i] + std::pow(std::fabs(std::cos(d / 2.0)), 2.0 * s);
    }
  }
  double operator()(std::mt19937& rng) const {
    if (single_) return theta0_;
    const double u = std::uniform_real_distribution<double>(0.0, cdf_[kGrid])(rng);
    int lo = 0, hi = kGrid;
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      (cdf_[mid] <= u ? lo : hi) = mid;
    }
    const double frac = (u - cdf_[lo]) / (cdf_[hi] - cdf_[lo]);
    return theta0_ - std::numbers::pi + (lo + frac) * 2.0 * std::numbers::pi / kGrid;
  }

 private:
  static constexpr int kGrid = 7200;
  double theta0_;
  bool single_;
  std::vector<double> cdf_;
};

inline TDynamicMatrix Synthesise(const TSea& sea, const WaveGaugeRecordArray& gauges) {
  const std::int32_t n = sea.Samples;
  const double df = sea.SampleFreq / n;
  std::mt19937 rng(sea.Seed);
  const TDirectionDraw draw(sea.Theta0, sea.S);
  std::uniform_real_distribution<double> phaseDist(-std::numbers::pi, std::numbers::pi);
  std::vector<TDynamicVectorComplex> Z(gauges.size(), TDynamicVectorComplex(n));
  for (std::int32_t q = 1; q < n / 2; ++q) {
    const double f = q * df;
    if (f < sea.FMin || f > sea.FMax) continue;
    const double a = std::sqrt(2.0 * JonswapSpectrum(sea.Hs, sea.Tp, sea.Gamma, f) * df);
    const double omega = 2.0 * std::numbers::pi * f;
    const double k = 2.0 * std::numbers::pi / LinearWaveLength(1.0 / f, sea.WaterDepth);
    const double theta = draw(rng);
    const double phase = phaseDist(rng);
    const double ex = std::cos(theta), ey = std::sin(theta);
    double thetaR = 0.0;
    if (sea.Reflection) {
      const double p = ex * sea.Line[0] + ey * sea.Line[1];
      thetaR = std::atan2(ey - 2.0 * p * sea.Line[1], ex - 2.0 * p * sea.Line[0]);
    }
    for (std::size_t g = 0; g < gauges.size(); ++g) {
      const double x = gauges[g].XCoord, y = gauges[g].YCoord;
      // x(t) = Re(sum Z exp(i w t)), Z = a H exp(-i (k e.x + phase))
      auto add = [&](double amp, double dirFactorTheta, double px, double py) {
        const TComplex H = PhysicalTransfer(gauges[g], omega, k, sea.WaterDepth, dirFactorTheta);
        const double alpha = k * (ex * px + ey * py) + phase;
        const TComplex e{std::cos(alpha), -std::sin(alpha)};
        Z[g][q].re += amp * (H.re * e.re - H.im * e.im);
        Z[g][q].im += amp * (H.re * e.im + H.im * e.re);
      };
      add(a, theta, x, y);
      if (sea.Reflection) {
        const double d = sea.Line[0] * x + sea.Line[1] * y + sea.Line[2];
        add(sea.Kr * a, thetaR, x - 2.0 * sea.Line[0] * d, y - 2.0 * sea.Line[1] * d);
      }
    }
  }
  TDynamicMatrix series(gauges.size(), TDynamicVector(n));
  for (std::size_t g = 0; g < gauges.size(); ++g) {
    // Re(sum Z e^{+i..}) = Re(sum conj(Z) e^{-i..}): the unscaled exp(-) transform of conj(Z).
    for (TComplex& z : Z[g]) z.im = -z.im;
    FFTRadix2(Z[g], n, -1);
    for (std::int32_t i = 0; i < n; ++i) series[g][i] = Z[g][i].re;
  }
  return series;
}

// The analysis settings the tests and benchmarks of a synthetic sea start from: both estimators,
// a 0.3 .. 2.0 Hz band pass, 256-sample FFT blocks with half overlap, the default search ranges.
// Callers change what their case is about.
inline T3DWaveAnalysisResultsInputRecord SeaAnalysisInput(const std::string& File,
                                                          const std::string& Format,
                                                          const WaveGaugeRecordArray& Gauges,
                                                          double SampleFreq) {
  T3DWaveAnalysisResultsInputRecord in;
  in.FileName = File;
  in.FormatDataFile = Format;
  in.WaveGaugeSetup = Gauges;
  in.SampleFreq = SampleFreq;
  in.LengthScale = 1.0;
  in.WaterDepth = 0.5;
  in.Density = 1000.0;
  in.DoBDMAnalysis = in.DoMLMAnalysis = true;
  in.DoBandPassFilt = true;
  in.DoHighPassFiltfpIndependent = in.DoLowPassFiltfpIndependent = true;
  in.CutOffLowBoundLimit = 0.3;
  in.CutOffTopBoundLimit = 2.0;
  in.HighPassFiltfpIndependentScale = in.LowPassFiltfpIndependentScale = 1;
  in.DataNoInFFTBlock = 256;
  in.Overlap = 0.5;
  in.TaperWidth = 0.1;
  in.System = 5;
  in.CustomIncLowerBound = -60;
  in.CustomIncUpperBound = 120;
  in.CustomReflLowerBound = 120;
  in.CustomReflUpperBound = 300;
  in.Weight = 1;
  in.BDM_u_init = 1.0;
  in.MLM_NumberOfParameters = 2;
  in.MLM_PerturbationValue = 1.001;
  return in;
}

}  // namespace directional_test

namespace directional_test {

// The expected raw cross-spectral sums (aa = bb = Re C, ab = -Im C, ba = Im C, the means of
// the Fourier products of a circular Gaussian sea) of a cos-2s sea, for the bins First .. Last
// of an N-block: C_jk = S(f) * integral of D(theta) Z_j conj(Z_k) with
// Z_j = conj(H_j(theta)) exp(i k e.x_j) (+ Kr conj(H_j(theta_R)) exp(i k e.x'_j) at the mirror
// image x'_j with reflection), H_j the gauge's linear-theory factor (1 for elevation gauges).
// The other bins are 0. No sampling noise: the estimators must find the sea's parameters
// exactly.
inline TDynamic3DMatrixComplex_ ExpectedCrossSpectra(const TSea& sea,
                                                     const WaveGaugeRecordArray& gauges,
                                                     std::int32_t N, std::int32_t First,
                                                     std::int32_t Last) {
  const std::size_t M = gauges.size();
  TDynamic3DMatrixComplex_ raw(N / 2,
                               std::vector<std::vector<Tcomplex_>>(M, std::vector<Tcomplex_>(M)));
  constexpr int kDirections = 720;
  const double pi = std::numbers::pi;
  std::vector<double> D(kDirections), ex(kDirections), ey(kDirections);
  double norm = 0.0;
  for (int q = 0; q < kDirections; ++q) {
    const double t = (q + 0.5) * 2.0 * pi / kDirections;
    D[q] = std::pow(std::fabs(std::cos((t - sea.Theta0) / 2.0)), 2.0 * sea.S);
    ex[q] = std::cos(t);
    ey[q] = std::sin(t);
    norm += D[q];
  }
  std::vector<double> xm(M), ym(M);
  for (std::size_t g = 0; g < M; ++g) {
    xm[g] = gauges[g].XCoord, ym[g] = gauges[g].YCoord;
    if (sea.Reflection) {
      const double d = sea.Line[0] * xm[g] + sea.Line[1] * ym[g] + sea.Line[2];
      xm[g] -= 2.0 * sea.Line[0] * d;
      ym[g] -= 2.0 * sea.Line[1] * d;
    }
  }
  const double kr = sea.Reflection ? sea.Kr : 0.0;
  std::vector<TComplex> Z(M);
  for (std::int32_t m = std::max(First, 1); m <= Last && m < N / 2; ++m) {
    const double f = m * sea.SampleFreq / N;
    const double S = JonswapSpectrum(sea.Hs, sea.Tp, sea.Gamma, f);
    const double k = 2.0 * pi / LinearWaveLength(1.0 / f, sea.WaterDepth);
    const double omega = 2.0 * pi * f;
    for (int q = 0; q < kDirections; ++q) {
      const double theta = (q + 0.5) * 2.0 * pi / kDirections;
      double thetaR = 0.0;
      if (sea.Reflection) {
        const double p = ex[q] * sea.Line[0] + ey[q] * sea.Line[1];
        thetaR = std::atan2(ey[q] - 2.0 * p * sea.Line[1], ex[q] - 2.0 * p * sea.Line[0]);
      }
      for (std::size_t g = 0; g < M; ++g) {
        const double a = k * (ex[q] * gauges[g].XCoord + ey[q] * gauges[g].YCoord);
        const double b = k * (ex[q] * xm[g] + ey[q] * ym[g]);
        const TComplex hi = PhysicalTransfer(gauges[g], omega, k, sea.WaterDepth, theta);
        const TComplex hr = PhysicalTransfer(gauges[g], omega, k, sea.WaterDepth, thetaR);
        // conj(H) e^{i a} + Kr conj(H_R) e^{i b}
        Z[g] = {hi.re * std::cos(a) + hi.im * std::sin(a) +
                    kr * (hr.re * std::cos(b) + hr.im * std::sin(b)),
                hi.re * std::sin(a) - hi.im * std::cos(a) +
                    kr * (hr.re * std::sin(b) - hr.im * std::cos(b))};
      }
      const double w = S * D[q] / norm;
      for (std::size_t j = 0; j < M; ++j) {
        for (std::size_t l = j; l < M; ++l) {
          const double re = Z[j].re * Z[l].re + Z[j].im * Z[l].im;
          const double im = Z[j].im * Z[l].re - Z[j].re * Z[l].im;
          Tcomplex_& c = raw[m][j][l];
          c.aa += w * re;
          c.bb += w * re;
          c.ab -= w * im;
          c.ba += w * im;
        }
      }
    }
  }
  return raw;
}

}  // namespace directional_test
