#include "numeric/hilbert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "numeric/complex_fft.h"
#include "numeric/fft_engine.h"
#include "numeric/fir_filter.h"
#include "numeric/statistics.h"
#include "types/errors.h"

void DesignHilbertFilter(TDynamicVector& Kernel, int L) {
  if (L < 2) throw EMarelogError("The Hilbert filter length must be at least 2");
  // The kernel is the real part of an inverse transform: that of the Hermitian part of the
  // spectrum, whose bins 0 .. L div 2 go through the real inverse transform.
  const auto plan = fft_engine::GetRealPlan(static_cast<std::size_t>(L));
  TDynamicVectorComplex y(static_cast<std::size_t>(L / 2 + 1), TComplex{0.0, 0.0});
  Kernel.assign(static_cast<std::size_t>(L), 0.0);
  if (IsPowerOfTwo(L)) {
    // -i for positive frequencies, the factor (-1)^i centring the kernel at L/2.
    const double pi = std::numbers::pi;
    for (int i = 1; i < L / 2; ++i) {
      const double angle = -pi / 2.0 - i * pi;
      y[i] = {std::cos(angle), -std::sin(angle)};
    }
    fft_engine::ExecuteRealInverse(*plan, y.data(), Kernel.data(), 1.0 / L);
    return;
  }
  // A spectrum in natural order (-i at the bins 1 .. half, +i at their mirrors) read as
  // centred: the value at signed frequency f is x[(f + c) mod L], c = L div 2. The real part of
  // its inverse is still an antisymmetric Hilbert kernel.
  const int half = L % 2 == 1 ? (L - 1) / 2 : L / 2;
  TDynamicVectorComplex x(static_cast<std::size_t>(L), TComplex{0.0, 0.0});
  for (int i = 1; i <= half; ++i) {
    x[i] = {0.0, -1.0};
    x[L - i] = {0.0, 1.0};
  }
  if (L % 2 == 0) x[L / 2] = {0.0, 0.0};
  const int c = L / 2;
  for (int f = 0; f <= L / 2; ++f) {
    const TComplex a = x[(f + c) % L], b = x[(c - f + L) % L];
    y[f] = {0.5 * (a.re + b.re), 0.5 * (a.im - b.im)};
  }
  TDynamicVector natural(static_cast<std::size_t>(L));
  fft_engine::ExecuteRealInverse(*plan, y.data(), natural.data(), 1.0 / L);
  for (int n = 0; n < L; ++n) Kernel[n] = natural[(n - c + L) % L];
}

void HilbertTransform(const TDynamicVector& Series, TDynamicVector& H, int FilterLength, int N,
                      bool& Cancel) {
  if (N < 0 || static_cast<std::size_t>(N) > Series.size()) {
    throw EMarelogError("The Hilbert transform is asked for more samples than the record holds");
  }
  TDynamicVector kernel;
  DesignHilbertFilter(kernel, FilterLength);
  const int d = (FilterLength - 1) / 2;
  // The running filter over the record with zeros before it; the last d outputs, which would
  // need samples after the record, are dropped.
  H.assign(Series.begin(), Series.begin() + N);
  ApplyFIRFilter(kernel, 0.0, 0.0, H, Cancel);
  H.resize(static_cast<std::size_t>(std::max(N - d, 0)));
}

void CalcGroupinessFactorTimeSeries(const TDynamicVector& Series, TDynamicVector& HilbertThenGF,
                                    double& GF, int Window, int N, bool& Cancel) {
  GF = 0.0;
  if (N < 2 || static_cast<std::size_t>(N) > Series.size()) {
    throw EMarelogError("The groupiness factor needs at least two samples of the record");
  }
  const double s = VectorStdDev(Series, N);
  const double v = s * s;
  if (Cancel) return;
  // The envelope energy in a buffer of the thread, kept from record to record (a run's workers
  // keep their threads): it only grows, so later records neither allocate nor clear it.
  thread_local TDynamicVector e;
  if (e.size() < static_cast<std::size_t>(N)) e.resize(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) {
    const double h = static_cast<std::size_t>(i) < HilbertThenGF.size() ? HilbertThenGF[i] : 0.0;
    e[i] = (Series[i] * Series[i] + h * h) / 2.0;
  }
  GF = v > 0.0 ? VectorStdDev(e, N) / v : 0.0;
  if (!std::isfinite(GF)) throw EMarelogError("The groupiness factor is not a finite number");
  if (Cancel) return;

  HilbertThenGF.assign(static_cast<std::size_t>(N), 0.0);
  if (Window >= N) return;
  if (Window < 2) throw EMarelogError("The groupiness window must hold at least two samples");
  const double mE = VectorMean(e, N);
  // The squared deviation of sample i, computed where the sliding sum takes and drops it.
  const auto dev = [&](int i) { return (e[i] - mE) * (e[i] - mE); };
  double sum = 0.0;
  for (int i = 0; i < Window; ++i) sum += dev(i);
  const int half = Window / 2;
  for (int l = Window - 1; l < N; ++l) {
    if (Cancel) return;
    if (l > Window - 1) sum = sum - dev(l - Window) + dev(l);
    // The spread about the mean energy of the whole record, not about the window's own mean.
    HilbertThenGF[l - half] = v > 0.0 ? std::sqrt(std::max(sum, 0.0) / (Window - 1)) / v : 0.0;
  }
  for (int i = N - half; i < N; ++i) HilbertThenGF[i] = 0.0;
}

void CalcReflectionCoefficientTimeSeries(const TDynamicVector& Incident,
                                         const TDynamicVector& Reflected, int Window,
                                         TDynamicVector& Kr) {
  const int n = static_cast<int>(Incident.size());
  if (Reflected.size() < Incident.size()) {
    throw EMarelogError("The reflected wave is shorter than the incident wave");
  }
  Kr.assign(static_cast<std::size_t>(n), 0.0);
  if (Window > n) return;
  if (Window < 2) {
    throw EMarelogError("The reflection coefficient window must hold at least two samples");
  }
  double si = 0.0, sr = 0.0;
  for (int i = 0; i < Window; ++i) {
    si += Incident[i] * Incident[i];
    sr += Reflected[i] * Reflected[i];
  }
  const int c = Window / 2;
  for (int m = Window - 1; m < n; ++m) {
    if (m > Window - 1) {
      si = si - Incident[m - Window] * Incident[m - Window] + Incident[m] * Incident[m];
      sr = sr - Reflected[m - Window] * Reflected[m - Window] + Reflected[m] * Reflected[m];
    }
    // Without incident energy in the window the ratio is undefined: it stays 0.
    const double rmsI = std::sqrt(std::max(si, 0.0) / (Window - 1));
    const double rmsR = std::sqrt(std::max(sr, 0.0) / (Window - 1));
    Kr[m - c] = rmsI > 0.0 ? rmsR / rmsI : 0.0;
  }
  for (int i = n - c; i < n; ++i) Kr[i] = 0.0;
}
