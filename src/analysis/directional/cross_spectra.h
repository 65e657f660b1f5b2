#pragma once
// Cross spectra of a gauge array and the linear-theory transfer functions of its gauges.
//
// Gauge types: 0 eta (surface elevation), 1 pd (dynamic pressure head), 2 u, 3 v (horizontal
// velocities along x and y), 4 w (vertical velocity); ZCoord is the height above the bed.
// Frequencies and wave numbers are at prototype scale, depth and coordinates at model scale, so
// k h lambda and k z lambda are the prototype kh and kz.
#include <atomic>
#include <cstdint>

#include "analysis/directional/wave_gauge_record.h"
#include "types/dynamic_arrays.h"

// Welch cross spectra of all gauge pairs: blocks of N samples advanced by
// Round((1 - Overlap) N), cosine-tapered (TaperWidth, a fraction), transformed by FFTRadix2 with
// the kernel exp(+2 pi i k n / N) and scaled by 1/N. CrossSpectra is sized [N/2][M][M]; element
// [m][j][k], j <= k, holds 4 D times the block sums of Re Xj Re Xk (aa), Re Xj Im Xk (ab),
// Im Xj Re Xk (ba) and Im Xj Im Xk (bb), D = N / (SampleFreq / sqrt(LengthScale)) / SubSeriesNo;
// the elements below the diagonal are 0. Each block of each gauge is transformed once.
// SubSeriesNo = Floor((n - N) / shift + 1) with n the length of the first signal; with fewer
// samples than one block all sums are 0. Stop ends the routine at once (sums incomplete).
// Raises EMarelogError when N is not a power of two, the shift is below 1, a signal is shorter
// than the first or the signal count differs from the gauge count.
void CalcCrossSpectra(const TDynamicMatrix& Signals, double SampleFreq, std::int32_t N,
                      double TaperWidth, double Overlap, double LengthScale,
                      const WaveGaugeRecordArray& Gauges, std::int32_t& SubSeriesNo,
                      TDynamic3DMatrixComplex_& CrossSpectra, const std::atomic<bool>& Stop);

// Per gauge the complex factor from surface elevation to the gauge's quantity and the powers of
// cos(theta) and sin(theta) of its direction factor (1, 0 for u; 0, 1 for v; 0, 0 otherwise).
// Magnitudes not above 0.1 become 0.1; deep-water forms from kh >= 500. Raises EMarelogError
// when a factor is not finite (zero frequency).
void CalcGaugeTransferFunctions(double Omega, double WaterDepth, double WaveNumber,
                                double LengthScale, const WaveGaugeRecordArray& Gauges,
                                TDynamicVectorComplex& H, TDynamicVector& CosExponent,
                                TDynamicVector& SinExponent);

// The factor that turns a gauge's auto-spectrum into a surface elevation spectrum: 1/Kp^2 for
// pd, 1/Kw^2 for w (deep-water forms from kh >= 250), at most 100; 1 for eta, u and v. Raises
// EMarelogError when the factor is undefined (zero frequency).
double CalcGaugeSpectrumWeight(double Omega, double WaterDepth, double WaveNumber,
                               double LengthScale, const WaveGaugeRecord& Gauge);

// Gauges whose auto-spectra estimate the surface elevation spectrum: eta, pd and w.
inline bool IsElevationLikeGauge(const WaveGaugeRecord& Gauge) {
  return Gauge.GaugeType == 0 || Gauge.GaugeType == 1 || Gauge.GaugeType == 4;
}
