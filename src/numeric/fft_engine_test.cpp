#include "numeric/fft_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "numeric/fft_kernels.h"

namespace {

// Direct DFT with exp(sign * 2 pi i k n / N), in long double.
TDynamicVectorComplex Direct(const TDynamicVectorComplex& x, int sign) {
  const std::size_t n = x.size();
  std::vector<long double> c(n), s(n);
  for (std::size_t m = 0; m < n; ++m) {
    const long double a = sign * 2 * 3.14159265358979323846264338327950288L * m / n;
    c[m] = std::cos(a);
    s[m] = std::sin(a);
  }
  TDynamicVectorComplex out(n);
  for (std::size_t k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t m = (k * j) % n;
      re += x[j].re * c[m] - x[j].im * s[m];
      im += x[j].re * s[m] + x[j].im * c[m];
    }
    out[k] = TComplex{static_cast<double>(re), static_cast<double>(im)};
  }
  return out;
}

}  // namespace

// Both kernel sets (portable and, where the processor has it, AVX2) over lengths that use every
// radix with K = 1, K odd and K even, scaled and unscaled, in both directions.
TEST(FFTEngine, EveryKernelSetMatchesTheDirectSum) {
  std::vector<const fft_engine::kernels::TKernels*> sets = {&fft_engine::kernels::Portable()};
  if (fft_engine::kernels::Avx2()) sets.push_back(fft_engine::kernels::Avx2());
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> d(-1, 1);
  for (std::size_t n : {1u, 2u, 3u, 5u, 6u, 8u, 16u, 45u, 64u, 125u, 128u, 200u, 243u, 256u, 384u,
                        512u, 1024u, 210u, 98u}) {
    TDynamicVectorComplex x(n);
    for (auto& v : x) v = TComplex{d(gen), d(gen)};
    for (int sign : {-1, +1}) {
      const auto want = Direct(x, sign);
      for (const auto* set : sets) {
        for (double scale : {1.0, 0.5}) {
          TDynamicVectorComplex out(n), work(n);
          const auto plan = fft_engine::GetPlan(n);
          ASSERT_TRUE(fft_engine::Execute(*plan, x.data(), out.data(), work.data(), sign > 0, scale,
                                          {}, set));
          double err = 0, mag = 0;
          for (std::size_t i = 0; i < n; ++i) {
            err = std::max(
                err, std::hypot(out[i].re - scale * want[i].re, out[i].im - scale * want[i].im));
            mag = std::max(mag, std::hypot(want[i].re, want[i].im) * scale);
          }
          EXPECT_LT(err, 1e-13 * mag) << set->Name << " n=" << n << " sign=" << sign;
          // In place, through the scratch buffer.
          auto inplace = x;
          fft_engine::Execute(*plan, inplace.data(), inplace.data(), work.data(), sign > 0, scale,
                              {}, set);
          for (std::size_t i = 0; i < n; ++i) {
            EXPECT_DOUBLE_EQ(inplace[i].re, out[i].re) << n;
            EXPECT_DOUBLE_EQ(inplace[i].im, out[i].im) << n;
          }
        }
      }
    }
  }
}

TEST(FFTEngine, PlansAreSharedPerLength) {
  const auto a = fft_engine::GetPlan(360);
  const auto b = fft_engine::GetPlan(360);
  EXPECT_EQ(a.get(), b.get());
  std::size_t product = 1;
  for (const auto& p : a->Passes) product *= static_cast<std::size_t>(p.Radix);
  EXPECT_EQ(product, 360u);
}
