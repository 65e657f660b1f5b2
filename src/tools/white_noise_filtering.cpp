/*
 * Filters one stream of Gaussian noise per direction through the kernels of many output points, so
 * all points respond to the same noise. Both entry points validate the kernels first and overwrite
 * Series with zeros. The FFT route works in overlapping blocks: it transforms each direction's
 * noise segment, multiplies it by the kernel spectra, sums over directions and transforms back
 * once per point. The direct route slides a window along each stream and takes the dot products as
 * they stand. Both consume the generator in an order that matters, since a different order gives
 * different series from the same state.
 */
#include "tools/white_noise_filtering.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "numeric/fft_engine.h"
#include "tools/short_crested_synthesis.h"
#include "types/errors.h"

namespace {

struct TShape {
  std::size_t P = 0, D = 0, F = 0;
};

// Rejects a negative N here because the callers then cast it to an unsigned size. No points at all
// is accepted and gives P = 0, on which the callers return before drawing noise. Otherwise the
// first kernel set fixes D and F, and the rest must match, because the loops index by these sizes
// without further checks.
TShape CheckKernels(const std::vector<TDynamicMatrix>& Kernels, std::int32_t N) {
  if (N < 0) throw EMarelogError("Invalid number of samples: " + std::to_string(N));
  TShape s;
  s.P = Kernels.size();
  if (s.P == 0) return s;
  s.D = Kernels[0].size();
  if (s.D == 0) throw EMarelogError("White noise filtering needs at least one direction");
  s.F = Kernels[0][0].size();
  if (s.F == 0) throw EMarelogError("White noise filtering needs filters of at least one tap");
  for (const auto& k : Kernels) {
    if (k.size() != s.D) throw EMarelogError("The points have different numbers of filters");
    for (const auto& row : k)
      if (row.size() != s.F) throw EMarelogError("The filters have different lengths");
  }
  return s;
}

constexpr std::size_t kSpectraBudget = std::size_t{512} << 20;

}  // namespace

bool FilterWhiteNoise(TRandomGenerator& Generator, const std::vector<TDynamicMatrix>& Kernels,
                      std::int32_t N, TDynamicMatrix& Series, const std::function<bool()>& Stop,
                      const std::function<void(std::int32_t)>& Progress) {
  const TShape sh = CheckKernels(Kernels, N);
  Series.assign(sh.P, TDynamicVector(static_cast<std::size_t>(N), 0.0));
  if (sh.P == 0) return true;
  const std::size_t F = sh.F, D = sh.D, P = sh.P;
  // A length of at least 4F keeps over three quarters of every block usable. With F = 1000, L
  // grows from 1024 to 4096 and M is 3097.
  std::size_t L = 1024;
  while (L < 4 * F) L *= 2;
  const std::size_t M = L - F + 1;  // outputs per block
  const std::size_t H = L / 2 + 1;
  const auto plan = fft_engine::GetRealPlan(L);

  // The kernels reversed and zero-padded, transformed: kept, or made again per block.
  const bool keepSpectra = P * D * H * sizeof(TComplex) <= kSpectraBudget;
  std::vector<TDynamicVectorComplex> kept;
  TDynamicVector padded(L, 0.0);
  TDynamicVectorComplex scratch(H);
  // The FFT product gives a convolution, while the wanted sum runs forward through the noise, so
  // the taps are reversed to turn one into the other.
  const auto kernelSpectrum = [&](std::size_t p, std::size_t d, TComplex* out) {
    std::fill(padded.begin(), padded.end(), 0.0);
    const TDynamicVector& h = Kernels[p][d];
    for (std::size_t k = 0; k < F; ++k) padded[k] = h[F - 1 - k];
    fft_engine::ExecuteRealForward(*plan, padded.data(), out, 1.0);
  };
  if (keepSpectra) {
    kept.assign(P * D, TDynamicVectorComplex(H));
    for (std::size_t p = 0; p < P; ++p)
      for (std::size_t d = 0; d < D; ++d) kernelSpectrum(p, d, kept[p * D + d].data());
  }

  // Noise segments: stream values [n0, n0 + L) of each direction.
  std::vector<TDynamicVector> segment(D, TDynamicVector(L, 0.0));
  // Segment places beyond this count are filled with zeros and draw nothing. With F = 3 and N = 10
  // the last output reads values 9 to 11, all below the limit of 13.
  const std::size_t drawn = F + static_cast<std::size_t>(N);  // stream values that are drawn
  for (std::size_t d = 0; d < D; ++d)
    for (std::size_t s = 0; s < F; ++s) segment[d][s] = GaussianWhiteNoise(Generator);
  const auto fill = [&](std::size_t from, std::size_t to, std::size_t n0) {
    for (std::size_t s = from; s < to; ++s)
      for (std::size_t d = 0; d < D; ++d)
        segment[d][s - n0] = s < drawn ? GaussianWhiteNoise(Generator) : 0.0;
  };
  fill(F, L, 0);

  std::vector<TDynamicVectorComplex> acc(P, TDynamicVectorComplex(H));
  TDynamicVectorComplex W(H);
  TDynamicVector y(L);
  const double inverseScale = 1.0 / static_cast<double>(L);
  for (std::size_t n0 = 0; n0 < static_cast<std::size_t>(N); n0 += M) {
    // A stop leaves the finished blocks in Series and zeros after them.
    if (Stop && Stop()) return false;
    for (auto& a : acc) std::fill(a.begin(), a.end(), TComplex{});
    for (std::size_t d = 0; d < D; ++d) {
      fft_engine::ExecuteRealForward(*plan, segment[d].data(), W.data(), 1.0);
      for (std::size_t p = 0; p < P; ++p) {
        const TComplex* g;
        if (keepSpectra) {
          g = kept[p * D + d].data();
        } else {
          kernelSpectrum(p, d, scratch.data());
          g = scratch.data();
        }
        TComplex* a = acc[p].data();
        // Complex product added over the directions; linearity lets one inverse transform per
        // point serve them all.
        for (std::size_t j = 0; j < H; ++j) {
          a[j].re += W[j].re * g[j].re - W[j].im * g[j].im;
          a[j].im += W[j].re * g[j].im + W[j].im * g[j].re;
        }
      }
    }
    for (std::size_t p = 0; p < P; ++p) {
      fft_engine::ExecuteRealInverse(*plan, acc[p].data(), y.data(), inverseScale);
      // The first F - 1 results mix in values wrapped round from the segment's end, so they are
      // skipped; place F - 1 is sample n0.
      for (std::size_t m = F - 1; m < L; ++m) {
        const std::size_t n = n0 + m - (F - 1);
        if (n >= static_cast<std::size_t>(N)) break;
        Series[p][n] = y[m];
      }
    }
    const std::size_t done = std::min<std::size_t>(n0 + M, static_cast<std::size_t>(N));
    if (Progress) Progress(static_cast<std::int32_t>(done));
    if (done >= static_cast<std::size_t>(N)) break;
    // The next block begins M values on: keep the last F - 1, draw the rest in sample order.
    for (auto& seg : segment) std::memmove(seg.data(), seg.data() + M, (F - 1) * sizeof(double));
    // Refills the last M places, using the n0 that the loop step is about to set.
    fill(n0 + M + F - 1, n0 + M + L, n0 + M);
  }
  return true;
}

void FilterWhiteNoiseDirect(TRandomGenerator& Generator, const std::vector<TDynamicMatrix>& Kernels,
                            std::int32_t N, TDynamicMatrix& Series) {
  const TShape sh = CheckKernels(Kernels, N);
  Series.assign(sh.P, TDynamicVector(static_cast<std::size_t>(N), 0.0));
  if (sh.P == 0) return;
  std::vector<TDynamicVector> window(sh.D);
  for (auto& w : window) WhiteNoiseVector(Generator, w, static_cast<std::int32_t>(sh.F));
  for (std::int32_t n = 0; n < N; ++n) {
    for (std::size_t p = 0; p < sh.P; ++p) {
      double sum = 0.0;
      for (std::size_t d = 0; d < sh.D; ++d)
        for (std::size_t k = 0; k < sh.F; ++k) sum += window[d][k] * Kernels[p][d][k];
      Series[p][n] = sum;
    }
    // One new value per direction, in the same order as the block version's fill. The shift
    // overlaps itself, hence memmove.
    for (auto& w : window) {
      std::memmove(w.data(), w.data() + 1, (sh.F - 1) * sizeof(double));
      w[sh.F - 1] = GaussianWhiteNoise(Generator);
    }
  }
}
