/*
 * Turns gauge records into averaged cross spectra and supplies the linear-theory factors that tie
 * those spectra to the surface elevation. CalcCrossSpectra transforms one block for the whole
 * gauge array before it adds the pair products, so the phases between gauges come from the same
 * time window. The two factor routines work on a single frequency and share CheckedFactor, which
 * turns an undefined ratio into an exception. Nothing is kept between calls.
 */
#include "analysis/directional/cross_spectra.h"

#include <cmath>
#include <cstddef>

#include "numeric/complex_fft.h"
#include "numeric/tapering.h"
#include "types/errors.h"
#include "types/rounding.h"

void CalcCrossSpectra(const TDynamicMatrix& Signals, double SampleFreq, std::int32_t N,
                      double TaperWidth, double Overlap, double LengthScale,
                      const WaveGaugeRecordArray& Gauges, std::int32_t& SubSeriesNo,
                      TDynamic3DMatrixComplex_& CrossSpectra, const std::atomic<bool>& Stop) {
  const std::size_t M = Gauges.size();
  if (!IsPowerOfTwo(N)) throw EMarelogError("FFT block length must be a power of two");
  if (Signals.size() != M) throw EMarelogError("One signal per gauge is needed");
  if (!(SampleFreq > 0.0) || !(LengthScale > 0.0)) {
    throw EMarelogError("Sample frequency and length scale must be positive");
  }
  const std::int32_t shift = RoundToInt((1.0 - Overlap) * N);
  if (shift < 1) throw EMarelogError("Overlap leaves no shift between blocks");
  const std::size_t half = static_cast<std::size_t>(N / 2);
  // Sized and zeroed before the early returns, so a caller gets the complete zero-filled layout
  // when the signals are too short or Stop is already set.
  CrossSpectra.assign(half, std::vector<std::vector<Tcomplex_>>(M, std::vector<Tcomplex_>(M)));
  if (M == 0) {
    SubSeriesNo = 0;
    return;
  }
  const std::size_t n = Signals[0].size();
  for (const TDynamicVector& s : Signals) {
    // Longer signals pass; their samples beyond n are ignored.
    if (s.size() < n) throw EMarelogError("All gauge signals must have the same length");
  }
  // With n = 2048, N = 512 and shift = 256 this gives 1536 / 256 + 1 = 7. With n = 100 it gives
  // -1, and the return below keeps D from dividing by such a count.
  SubSeriesNo = static_cast<std::int32_t>(
      std::floor((static_cast<double>(n) - N) / static_cast<double>(shift) + 1.0));
  if (SubSeriesNo < 1) return;

  const double D = N / (SampleFreq / std::sqrt(LengthScale)) / SubSeriesNo;
  const double f = 4.0 * D;
  std::vector<TDynamicVectorComplex> X(M, TDynamicVectorComplex(static_cast<std::size_t>(N)));
  // Sums of the pair (j, k) at bin m kept contiguously over m while the blocks are added, then
  // moved into the [m][j][k] layout.
  std::vector<Tcomplex_> acc(M * M * half);
  bool stopped = false;
  for (std::int32_t b = 0; b < SubSeriesNo && !stopped; ++b) {
    const std::size_t start = static_cast<std::size_t>(b) * static_cast<std::size_t>(shift);
    for (std::size_t g = 0; g < M; ++g) {
      // A stop in mid-block drops that block whole, because X would mix its spectra with those of
      // the previous block. Blocks already added are still copied out, scaled by the planned
      // SubSeriesNo.
      if (Stop.load(std::memory_order_relaxed)) {
        stopped = true;
        break;
      }
      TDynamicVectorComplex& x = X[g];
      const double* s = Signals[g].data() + start;
      for (std::int32_t i = 0; i < N; ++i) x[i] = TComplex{s[i], 0.0};
      CosineTaperComplex(N, TaperWidth, x);
      FFTRadix2(x, N, +1);
    }
    if (stopped) break;
    for (std::size_t j = 0; j < M; ++j) {
      const TComplex* xj = X[j].data();
      for (std::size_t k = j; k < M; ++k) {
        const TComplex* xk = X[k].data();
        Tcomplex_* a = acc.data() + (j * M + k) * half;
        // The product Xj conj(Xk) is recovered from the four sums as (aa + bb) + i (ba - ab).
        for (std::size_t m = 0; m < half; ++m) {
          a[m].aa += xj[m].re * xk[m].re * f;
          a[m].ab += xj[m].re * xk[m].im * f;
          a[m].ba += xj[m].im * xk[m].re * f;
          a[m].bb += xj[m].im * xk[m].im * f;
        }
      }
    }
  }
  for (std::size_t j = 0; j < M; ++j) {
    for (std::size_t k = j; k < M; ++k) {
      const Tcomplex_* a = acc.data() + (j * M + k) * half;
      for (std::size_t m = 0; m < half; ++m) CrossSpectra[m][j][k] = a[m];
    }
  }
}

namespace {
double CheckedFactor(double v) {
  if (!std::isfinite(v)) {
    throw EMarelogError("Gauge transfer function is undefined at this frequency");
  }
  return v;
}
}  // namespace

void CalcGaugeTransferFunctions(double Omega, double WaterDepth, double WaveNumber,
                                double LengthScale, const WaveGaugeRecordArray& Gauges,
                                TDynamicVectorComplex& H, TDynamicVector& CosExponent,
                                TDynamicVector& SinExponent) {
  const std::size_t M = Gauges.size();
  H.resize(M);
  CosExponent.resize(M);
  SinExponent.resize(M);
  const double kl = WaveNumber * LengthScale;
  const double kh = kl * WaterDepth;
  // cosh and sinh overflow a double near 710, where the ratios would become inf / inf and
  // CheckedFactor would throw; the exponential form takes over well before that.
  const bool deep = kh >= 500.0;
  for (std::size_t g = 0; g < M; ++g) {
    const WaveGaugeRecord& gauge = Gauges[g];
    const double Z = gauge.ZCoord;
    const double depthFactor = std::exp(kl * (Z - WaterDepth));
    H[g] = TComplex{1.0, 0.0};
    CosExponent[g] = 0.0;
    SinExponent[g] = 0.0;
    switch (gauge.GaugeType) {
      case 1: {
        const double v = CheckedFactor(deep ? depthFactor : std::cosh(kl * Z) / std::cosh(kh));
        // For pd at the bed with kh = 3, 1 / cosh(3) = 0.0993 is raised to 0.1. The floor is
        // positive whatever the sign of v.
        H[g] = TComplex{std::fabs(v) > 0.1 ? v : 0.1, 0.0};
        break;
      }
      case 2:
      case 3: {
        const double v =
            CheckedFactor(deep ? Omega * depthFactor : Omega * std::cosh(kl * Z) / std::sinh(kh));
        H[g] = TComplex{std::fabs(v) > 0.1 ? v : 0.1, 0.0};
        if (gauge.GaugeType == 2) {
          CosExponent[g] = 1.0;
        } else {
          SinExponent[g] = 1.0;
        }
        break;
      }
      case 4: {
        const double v =
            CheckedFactor(deep ? Omega * depthFactor : Omega * std::sinh(kl * Z) / std::sinh(kh));
        // The factor -i belongs to the exp(+i omega t) kernel of CalcCrossSpectra, under which
        // vertical velocity appears a quarter period from the elevation. Reversing the FFT
        // direction would require the opposite sign here.
        H[g] = TComplex{0.0, -(std::fabs(v) > 0.1 ? v : 0.1)};
        break;
      }
      default:
        break;
    }
  }
}

double CalcGaugeSpectrumWeight(double Omega, double WaterDepth, double WaveNumber,
                               double LengthScale, const WaveGaugeRecord& Gauge) {
  if (Gauge.GaugeType != 1 && Gauge.GaugeType != 4) return 1.0;
  const double kl = WaveNumber * LengthScale;
  const double kh = kl * WaterDepth;
  const double Z = Gauge.ZCoord;
  double K = 0.0;
  if (kh >= 250.0) {
    K = (Gauge.GaugeType == 1 ? 1.0 : Omega) * std::exp(kl * (Z - WaterDepth));
  } else if (Gauge.GaugeType == 1) {
    K = std::cosh(kl * Z) / std::cosh(kh);
  } else {
    K = Omega * std::sinh(kl * Z) / std::sinh(kh);
  }
  K = CheckedFactor(K);
  // 1/K^2 >= 100 exactly when K^2 <= 0.01; tested this way so that K = 0 needs no division.
  const double K2 = K * K;
  if (K2 <= 0.01) return 100.0;
  const double w = 1.0 / K2;
  return w >= 100.0 ? 100.0 : w;
}
