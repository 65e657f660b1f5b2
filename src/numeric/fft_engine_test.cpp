#include "numeric/fft_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <random>
#include <thread>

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

// Every kernel set (portable and, where the processor has them, AVX2 and AVX-512) over lengths
// that use every radix with K = 1, K odd, K even and K a multiple of 4 (the AVX-512 passes: odd
// factors before 4 and 8 in 1536, 2000, 960, 1152), the radices 7, 11 and 13 (compiled for their
// radix in the AVX-512 set) along k with K a multiple of 4 (676, 1144, 4004), with a part-filled
// last register (77, 98, 286) and across j1 (77, 98, 286, 1001), scaled and unscaled, in both
// directions.
TEST(FFTEngine, EveryKernelSetMatchesTheDirectSum) {
  std::vector<const fft_engine::kernels::TKernels*> sets = {&fft_engine::kernels::Portable()};
  if (fft_engine::kernels::Avx2()) sets.push_back(fft_engine::kernels::Avx2());
  if (fft_engine::kernels::Avx512()) sets.push_back(fft_engine::kernels::Avx512());
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> d(-1, 1);
  for (std::size_t n :
       {1u,   2u,    3u,    5u,    6u,   8u,    16u,          45u,  64u,   125u,  128u,
        200u, 243u,  256u,  384u,  512u, 1024u, 210u,         98u,  77u,   183u,  286u,
        61u,  2048u, 1536u, 2000u, 960u, 1152u, 4u * 7u * 3u, 676u, 1144u, 4004u, 1001u}) {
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

namespace {

// Bin j of the transform of x with exp(sign * 2 pi i j k / N), summed directly in long double.
TComplex DirectBin(const TDynamicVectorComplex& x, std::size_t j, int sign) {
  const std::size_t n = x.size();
  const long double pi = 3.14159265358979323846264338327950288L;
  long double re = 0, im = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t m = static_cast<std::size_t>((static_cast<unsigned long long>(j) * k) % n);
    const long double a = sign * 2 * pi * static_cast<long double>(m) / static_cast<long double>(n);
    const long double c = std::cos(a), s = std::sin(a);
    re += x[k].re * c - x[k].im * s;
    im += x[k].re * s + x[k].im * c;
  }
  return TComplex{static_cast<double>(re), static_cast<double>(im)};
}

TDynamicVectorComplex RandomComplex(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1, 1);
  TDynamicVectorComplex x(n);
  for (auto& v : x) v = TComplex{d(gen), d(gen)};
  return x;
}

// The largest error of the bins against the direct sums, relative to the root mean square of
// the exact spectrum (sqrt(N) times that of x).
double RelativeError(const TDynamicVectorComplex& x, const TDynamicVectorComplex& got,
                     const std::vector<std::size_t>& bins, int sign) {
  double power = 0;
  for (const auto& v : x) power += v.re * v.re + v.im * v.im;
  const double rms = std::sqrt(power);  // = rms of the spectrum for a unitary scale of sqrt(N)
  double err = 0;
  for (std::size_t j : bins) {
    const TComplex want = DirectBin(x, j, sign);
    err = std::max(err, std::hypot(got[j].re - want.re, got[j].im - want.im));
  }
  return err / rms;
}

}  // namespace

// Lengths with a prime factor beyond the direct passes go through the chirp-z transform: every
// bin of the small ones and a spread of bins of the large ones against long-double sums, both
// directions, and the round trip. The convolution is at least 2N - 1 long, or a power of two at
// most 64 below (67, 71, 134, 131, 4099, 8209, 16411: up to 53 lags wrap around, and every
// output they touch, the first ones, is among the bins checked); a long one may be any length of
// factors 2, 3 and 5 at most 64 below (100003: 200000, 5 lags).
TEST(FFTEngine, ChirpLengthsMatchTheDirectSum) {
  const std::vector<std::size_t> lengths = {67,     71,    97,        127,      2 * 67,
                                            3 * 71, 131,   1009,      4099,     8209,
                                            16411,  10007, 2 * 10007, 3 * 4099, 100003};
  for (std::size_t n : lengths) {
    const auto plan = fft_engine::GetPlan(n);
    ASSERT_TRUE(plan->Convolution) << n;
    const std::size_t m = plan->Convolution->N;
    const bool wraps = m < 2 * n - 1;
    std::size_t rest = m;
    for (std::size_t f : {2u, 3u, 5u}) {
      while (rest % f == 0) rest /= f;
    }
    EXPECT_EQ(rest, 1u) << n;
    // Short wrapped convolutions are powers of two, long ones any length of factors 2, 3, 5.
    EXPECT_TRUE(!wraps ||
                ((std::has_single_bit(m) || m >= (1u << 16)) && m + 64 >= 2 * n - 1 && m >= n))
        << n;
    if (n == 4099 || n == 8209 || n == 67 || n == 100003) {
      EXPECT_TRUE(wraps) << n;
    }
    const auto x = RandomComplex(n, static_cast<unsigned>(n));
    std::vector<std::size_t> bins;
    if (n <= 300) {
      for (std::size_t j = 0; j < n; ++j) bins.push_back(j);
    } else {
      for (std::size_t j = 0; j < 70; ++j) bins.push_back(j);
      for (std::size_t j : {n / 3, n / 2, n / 2 + 1, n - 2, n - 1}) bins.push_back(j);
    }
    TDynamicVectorComplex out(n), back(n), work(n);
    for (int sign : {-1, +1}) {
      ASSERT_TRUE(fft_engine::Execute(*plan, x.data(), out.data(), work.data(), sign > 0, 1.0));
      EXPECT_LT(RelativeError(x, out, bins, sign), 2e-15) << "n=" << n << " sign=" << sign;
    }
    // Every kernel set, forward with a scale (the chirp products go through the set's
    // products), against the direct sum as well.
    std::vector<const fft_engine::kernels::TKernels*> sets = {&fft_engine::kernels::Portable()};
    if (fft_engine::kernels::Avx2()) sets.push_back(fft_engine::kernels::Avx2());
    if (fft_engine::kernels::Avx512()) sets.push_back(fft_engine::kernels::Avx512());
    for (const auto* set : sets) {
      if (n > 4099) break;
      TDynamicVectorComplex scaled(n);
      ASSERT_TRUE(
          fft_engine::Execute(*plan, x.data(), scaled.data(), work.data(), false, 0.5, {}, set));
      for (auto& v : scaled) v = TComplex{2 * v.re, 2 * v.im};
      EXPECT_LT(RelativeError(x, scaled, bins, -1), 2e-15) << set->Name << " n=" << n;
    }
    // Forward then inverse with the 1/N scale returns the input.
    fft_engine::Execute(*plan, x.data(), out.data(), work.data(), false, 1.0);
    fft_engine::Execute(*plan, out.data(), back.data(), work.data(), true,
                        1.0 / static_cast<double>(n));
    double err = 0;
    for (std::size_t i = 0; i < n; ++i)
      err = std::max(err, std::hypot(back[i].re - x[i].re, back[i].im - x[i].im));
    EXPECT_LT(err, 1e-14) << n;
  }
}

namespace {

// Bins j of the transform of x with exp(sign * 2 pi i j k / N), summed directly in long double
// with a table of the N roots.
TDynamicVectorComplex DirectBins(const TDynamicVectorComplex& x,
                                 const std::vector<std::size_t>& bins, int sign) {
  const std::size_t n = x.size();
  std::vector<long double> c(n), s(n);
  for (std::size_t m = 0; m < n; ++m) {
    const long double a = sign * 2 * 3.14159265358979323846264338327950288L *
                          static_cast<long double>(m) / static_cast<long double>(n);
    c[m] = std::cos(a);
    s[m] = std::sin(a);
  }
  TDynamicVectorComplex out;
  for (std::size_t j : bins) {
    long double re = 0, im = 0;
    std::size_t m = 0;  // j k mod n
    for (std::size_t k = 0; k < n; ++k) {
      re += x[k].re * c[m] - x[k].im * s[m];
      im += x[k].re * s[m] + x[k].im * c[m];
      m += j;
      if (m >= n) m -= n;
    }
    out.push_back(TComplex{static_cast<double>(re), static_cast<double>(im)});
  }
  return out;
}

// The largest error of got at the bins against want (in the order of bins), relative to the root
// of the sum of |x|^2 (the root mean square of the exact spectrum).
double BinError(const TDynamicVectorComplex& x, const TDynamicVectorComplex& got,
                const std::vector<std::size_t>& bins, const TDynamicVectorComplex& want,
                double gotScale = 1.0) {
  double power = 0;
  for (const auto& v : x) power += v.re * v.re + v.im * v.im;
  double err = 0;
  for (std::size_t i = 0; i < bins.size(); ++i) {
    const TComplex g = got[bins[i]];
    err = std::max(err, std::hypot(gotScale * g.re - want[i].re, gotScale * g.im - want[i].im));
  }
  return err / std::sqrt(power);
}

}  // namespace

// Long lengths with a prime factor beyond the direct passes and other factors have chirp-z passes
// for those primes: one column per block of a long convolution (3 x 29989), blocks of columns
// with K = 1 and a last block that is partial (4 x 29 x 587, 11 x 59 x 113), two such passes,
// the first over runs of K (67 x 1009, 127^2 x 5). Primes P whose P - 1 has the factors 2, 3
// and 5 only have Rader passes instead: 97 after passes of 4 and 8, 193 and 401 (the first over
// runs of K), 101 before a chirp-z pass of 677, and the prime 65537 alone. A spread of bins
// against long-double sums, both directions, scaled (forward for every kernel set), in place,
// and the round trip.
TEST(FFTEngine, ChirpPassesMatchTheDirectSum) {
  struct TCase {
    std::size_t N;
    std::vector<std::size_t> ChirpRadices, RaderRadices;
  };
  const std::vector<TCase> cases = {
      {3 * 29989, {29989}, {}},    {4 * 29 * 587, {587}, {}},       {11 * 59 * 113, {113}, {}},
      {67 * 1009, {67, 1009}, {}}, {127 * 127 * 5, {127, 127}, {}}, {1024 * 97, {}, {97}},
      {193 * 401, {}, {193, 401}}, {101 * 677, {677}, {101}},       {65537, {}, {65537}}};
  std::vector<const fft_engine::kernels::TKernels*> sets = {&fft_engine::kernels::Portable()};
  if (fft_engine::kernels::Avx2()) sets.push_back(fft_engine::kernels::Avx2());
  if (fft_engine::kernels::Avx512()) sets.push_back(fft_engine::kernels::Avx512());
  for (const TCase& c : cases) {
    const std::size_t n = c.N;
    const auto plan = fft_engine::GetPlan(n);
    EXPECT_FALSE(plan->Convolution) << n;
    std::vector<std::size_t> chirps, raders;
    std::size_t product = 1;
    for (const auto& pass : plan->Passes) {
      product *= static_cast<std::size_t>(pass.Radix);
      if (pass.Chirp) {
        (pass.Chirp->RaderIn.empty() ? chirps : raders)
            .push_back(static_cast<std::size_t>(pass.Radix));
      }
      EXPECT_EQ(pass.Chirp != nullptr,
                static_cast<std::size_t>(pass.Radix) > fft_engine::kLargestDirectRadix)
          << n;
    }
    EXPECT_EQ(product, n);
    EXPECT_EQ(chirps, c.ChirpRadices) << n;
    EXPECT_EQ(raders, c.RaderRadices) << n;
    const auto x = RandomComplex(n, static_cast<unsigned>(n));
    std::vector<std::size_t> bins;
    for (std::size_t j = 0; j < 12; ++j) bins.push_back(j);
    for (std::size_t j : {n / 7, n / 3, n / 2, n / 2 + 1, n - 587, n - 2, n - 1}) bins.push_back(j);
    TDynamicVectorComplex out(n), work(n);
    for (int sign : {-1, +1}) {
      const auto want = DirectBins(x, bins, sign);
      for (const auto* set : sets) {
        if (sign > 0 && set != &fft_engine::kernels::Select()) continue;
        ASSERT_TRUE(
            fft_engine::Execute(*plan, x.data(), out.data(), work.data(), sign > 0, 0.5, {}, set));
        EXPECT_LT(BinError(x, out, bins, want, 2.0), 2e-15)
            << set->Name << " n=" << n << " sign=" << sign;
      }
    }
    // In place, then back with the 1/N scale.
    auto y = x;
    ASSERT_TRUE(fft_engine::Execute(*plan, y.data(), y.data(), work.data(), false, 1.0));
    ASSERT_TRUE(fft_engine::Execute(*plan, x.data(), out.data(), work.data(), false, 1.0));
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(y[i].re, out[i].re) << n;
      EXPECT_EQ(y[i].im, out[i].im) << n;
    }
    ASSERT_TRUE(fft_engine::Execute(*plan, y.data(), y.data(), work.data(), true,
                                    1.0 / static_cast<double>(n)));
    double err = 0;
    for (std::size_t i = 0; i < n; ++i)
      err = std::max(err, std::hypot(y[i].re - x[i].re, y[i].im - x[i].im));
    EXPECT_LT(err, 1e-14) << n;
  }
}

// Real transforms of long lengths with large prime factors: even ones whose half-length
// transform has chirp-z passes (2 x 68092, 2 x 80645), odd ones split with a smallest factor
// beyond the direct passes (67 x 1009, 101 x 9901) or not split (5 x 7 x 10343 reaches
// 10343, prime, after two levels). A spread of bins against long-double sums, the inverse of a
// Hermitian spectrum against its direct sum at a spread of samples, and the round trip.
TEST(FFTEngine, LongRealLengthsWithLargePrimesMatchTheDirectSum) {
  struct TCase {
    std::size_t N;
    std::size_t Radix;  // of the odd split
  };
  for (const TCase& c : std::vector<TCase>{{2 * 68092, 0},
                                           {2 * 80645, 0},
                                           {67 * 1009, 67},
                                           {101 * 9901, 101},
                                           {5 * 7 * 10343, 5}}) {
    const std::size_t n = c.N;
    const auto plan = fft_engine::GetRealPlan(n);
    EXPECT_EQ(plan->Radix, c.Radix) << n;
    std::mt19937 gen(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> d(-1, 1);
    std::vector<double> x(n);
    TDynamicVectorComplex cx(n);
    for (std::size_t k = 0; k < n; ++k) {
      x[k] = d(gen);
      cx[k] = TComplex{x[k], 0.0};
    }
    const std::size_t bins = n / 2 + 1;
    std::vector<std::size_t> check;
    for (std::size_t j = 0; j < 8; ++j) check.push_back(j);
    for (std::size_t j : {n / 101, n / 7, n / 3, bins - 2, bins - 1}) check.push_back(j);
    TDynamicVectorComplex spec(bins);
    ASSERT_TRUE(fft_engine::ExecuteRealForward(*plan, x.data(), spec.data(), 0.5));
    EXPECT_LT(BinError(cx, spec, check, DirectBins(cx, check, -1), 2.0), 2e-15) << n;
    EXPECT_EQ(spec[0].im, 0.0);

    // The inverse: sample k of a Hermitian spectrum's full form is its direct sum.
    TDynamicVectorComplex h(bins), full(n);
    for (auto& v : h) v = TComplex{d(gen), d(gen)};
    h[0].im = 0.0;
    if (n % 2 == 0) h[n / 2].im = 0.0;
    for (std::size_t j = 0; j < bins; ++j) full[j] = h[j];
    for (std::size_t j = 1; j < bins; ++j) full[n - j] = TComplex{h[j].re, -h[j].im};
    std::vector<double> r(n);
    ASSERT_TRUE(fft_engine::ExecuteRealInverse(*plan, h.data(), r.data(), 1.0));
    TDynamicVectorComplex rc(n);
    for (std::size_t k : check) rc[k] = TComplex{r[k], 0.0};
    EXPECT_LT(BinError(full, rc, check, DirectBins(full, check, +1)), 2e-15) << n;

    ASSERT_TRUE(fft_engine::ExecuteRealForward(*plan, x.data(), spec.data(), 1.0));
    ASSERT_TRUE(
        fft_engine::ExecuteRealInverse(*plan, spec.data(), r.data(), 1.0 / static_cast<double>(n)));
    double worst = 0;
    for (std::size_t k = 0; k < n; ++k) worst = std::max(worst, std::abs(r[k] - x[k]));
    EXPECT_LT(worst, 1e-14) << n;
  }
}

// The largest direct radix stays a direct pass and keeps the accuracy of the direct sum.
TEST(FFTEngine, LargestDirectRadixMatchesTheDirectSum) {
  for (std::size_t n : {fft_engine::kLargestDirectRadix, 2 * fft_engine::kLargestDirectRadix}) {
    const auto plan = fft_engine::GetPlan(n);
    EXPECT_FALSE(plan->Convolution);
    const auto x = RandomComplex(n, 5);
    std::vector<std::size_t> bins(n);
    for (std::size_t j = 0; j < n; ++j) bins[j] = j;
    TDynamicVectorComplex out(n), work(n);
    fft_engine::Execute(*plan, x.data(), out.data(), work.data(), false, 1.0);
    EXPECT_LT(RelativeError(x, out, bins, -1), 2e-15) << n;
  }
}

TEST(FFTEngine, NextSmoothLength) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {
      {1, 1}, {2, 2}, {7, 8}, {11, 12}, {13, 15}, {17, 18}, {49, 50}, {20013, 20250}, {97, 100}};
  for (const auto& [n, want] : cases) EXPECT_EQ(fft_engine::NextSmoothLength(n), want) << n;
}

// The real transforms of odd and even lengths against the complex transform of the same
// series, the inverse against the real part of the complex inverse of the Hermitian spectrum
// (stray imaginary parts in bin 0 and the Nyquist bin included), and the round trip.
TEST(FFTEngine, RealTransformsMatchTheComplexPath) {
  for (std::size_t n : {1u,  2u,  3u,  4u,  5u,  6u,   7u,   8u,    9u,    10u,   12u,
                        15u, 16u, 30u, 62u, 64u, 100u, 134u, 1026u, 4099u, 4100u, 20014u}) {
    std::mt19937 gen(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> d(-1, 1);
    std::vector<double> x(n);
    for (double& v : x) v = d(gen);
    TDynamicVectorComplex cx(n), cy(n), work(n);
    for (std::size_t k = 0; k < n; ++k) cx[k] = TComplex{x[k], 0.0};
    fft_engine::Execute(*fft_engine::GetPlan(n), cx.data(), cy.data(), work.data(), false, 0.5);
    const auto plan = fft_engine::GetRealPlan(n);
    const std::size_t bins = n / 2 + 1;
    TDynamicVectorComplex spec(bins);
    ASSERT_TRUE(fft_engine::ExecuteRealForward(*plan, x.data(), spec.data(), 0.5));
    const double tol = 1e-15 * std::sqrt(static_cast<double>(n)) * 8;
    for (std::size_t j = 0; j < bins; ++j) {
      EXPECT_NEAR(spec[j].re, cy[j].re, tol) << "n=" << n << " j=" << j;
      EXPECT_NEAR(spec[j].im, cy[j].im, tol) << "n=" << n << " j=" << j;
    }
    EXPECT_EQ(spec[0].im, 0.0);
    // Two series at once give each one's transform.
    {
      std::vector<double> x2(n);
      for (double& v : x2) v = d(gen);
      TDynamicVectorComplex s1(bins), s2(bins), single(bins);
      ASSERT_TRUE(fft_engine::ExecuteRealForwardPair(*plan, x.data(), x2.data(), s1.data(),
                                                     s2.data(), 0.5));
      fft_engine::ExecuteRealForward(*plan, x2.data(), single.data(), 0.5);
      for (std::size_t j = 0; j < bins; ++j) {
        EXPECT_NEAR(s1[j].re, spec[j].re, tol) << "pair n=" << n;
        EXPECT_NEAR(s1[j].im, spec[j].im, tol) << "pair n=" << n;
        EXPECT_NEAR(s2[j].re, single[j].re, tol) << "pair n=" << n;
        EXPECT_NEAR(s2[j].im, single[j].im, tol) << "pair n=" << n;
      }
    }
    if (n % 2 == 0) {
      EXPECT_EQ(spec[n / 2].im, 0.0);
    }

    // Inverse of a spectrum with stray imaginary parts where a real series has none.
    TDynamicVectorComplex h(bins);
    for (auto& v : h) v = TComplex{d(gen), d(gen)};
    TDynamicVectorComplex full(n);
    for (std::size_t j = 0; j < bins; ++j) full[j] = h[j];
    for (std::size_t j = 1; j < bins; ++j) full[n - j] = TComplex{h[j].re, -h[j].im};
    if (n % 2 == 0) full[n / 2] = h[n / 2];
    fft_engine::Execute(*fft_engine::GetPlan(n), full.data(), cy.data(), work.data(), true, 1.0);
    // Bin 0 and the Nyquist bin have no partner: the complex inverse's real part sees their
    // real parts only, as does the Hermitian part of full.
    std::vector<double> r(n);
    ASSERT_TRUE(fft_engine::ExecuteRealInverse(*plan, h.data(), r.data(), 1.0));
    for (std::size_t k = 0; k < n; ++k) EXPECT_NEAR(r[k], cy[k].re, tol) << "n=" << n;

    ASSERT_TRUE(fft_engine::ExecuteRealForward(*plan, x.data(), spec.data(), 1.0));
    ASSERT_TRUE(
        fft_engine::ExecuteRealInverse(*plan, spec.data(), r.data(), 1.0 / static_cast<double>(n)));
    for (std::size_t k = 0; k < n; ++k) EXPECT_NEAR(r[k], x[k], 1e-15 * 8 * std::log2(n + 1.0));
  }
}

// Workers transforming chirp-z and real lengths at once get the results of a lone thread.
TEST(FFTEngine, ConcurrentWorkersGetTheSingleThreadResults) {
  const std::vector<std::size_t> lengths = {4099, 2 * 10007, 4100, 1031};
  std::vector<TDynamicVectorComplex> inputs, want;
  for (std::size_t n : lengths) {
    inputs.push_back(RandomComplex(n, 11));
    TDynamicVectorComplex out(n), work(n);
    fft_engine::Execute(*fft_engine::GetPlan(n), inputs.back().data(), out.data(), work.data(),
                        false, 1.0);
    want.push_back(out);
  }
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 6; ++round) {
        const std::size_t i = static_cast<std::size_t>(t + round) % lengths.size();
        const std::size_t n = lengths[i];
        TDynamicVectorComplex out(n), work(n);
        fft_engine::Execute(*fft_engine::GetPlan(n), inputs[i].data(), out.data(), work.data(),
                            false, 1.0);
        for (std::size_t k = 0; k < n; ++k) {
          if (out[k].re != want[i][k].re || out[k].im != want[i][k].im) {
            ++mismatches;
            break;
          }
        }
        std::vector<double> re(n);
        for (std::size_t k = 0; k < n; ++k) re[k] = inputs[i][k].re;
        TDynamicVectorComplex spec(n / 2 + 1);
        fft_engine::ExecuteRealForward(*fft_engine::GetRealPlan(n), re.data(), spec.data(), 1.0);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// Odd composite lengths split into real series: every smallest factor (3, 5, 7, the generic
// radices 11 to 61), several levels of splitting, a chirp-z length below (3 * 67, 3 * 263), and
// 67 * 71, whose smallest factor is beyond a direct pass. Against the direct sum, both
// directions, scaled, and the round trip.
TEST(FFTEngine, OddCompositeRealLengthsMatchTheDirectSum) {
  for (std::size_t n : {9u,
                        15u,
                        21u,
                        25u,
                        27u,
                        35u,
                        45u,
                        49u,
                        77u,
                        81u,
                        99u,
                        121u,
                        143u,
                        169u,
                        183u,
                        201u,
                        225u,
                        243u,
                        343u,
                        3u * 5u * 7u * 11u,
                        3u * 61u * 5u,
                        41u * 43u,
                        59u * 61u,
                        625u,
                        729u,
                        67u * 71u,
                        3u * 4099u}) {
    std::mt19937 gen(static_cast<unsigned>(n) + 7u);
    std::uniform_real_distribution<double> d(-1, 1);
    std::vector<double> x(n);
    TDynamicVectorComplex cx(n);
    for (std::size_t k = 0; k < n; ++k) {
      x[k] = d(gen);
      cx[k] = TComplex{x[k], 0.0};
    }
    const auto want = Direct(cx, -1);
    const auto plan = fft_engine::GetRealPlan(n);
    EXPECT_EQ(plan->Radix > 0, n != 67u * 71u) << n;  // split, or the complex transform
    const std::size_t bins = n / 2 + 1;
    TDynamicVectorComplex spec(bins);
    ASSERT_TRUE(fft_engine::ExecuteRealForward(*plan, x.data(), spec.data(), 0.25));
    const double tol = 4e-16 * std::sqrt(static_cast<double>(n)) * std::log2(n);
    for (std::size_t j = 0; j < bins; ++j) {
      EXPECT_NEAR(spec[j].re, 0.25 * want[j].re, tol) << "n=" << n << " j=" << j;
      EXPECT_NEAR(spec[j].im, 0.25 * want[j].im, tol) << "n=" << n << " j=" << j;
    }
    EXPECT_EQ(spec[0].im, 0.0);

    // Inverse of a Hermitian spectrum (a stray imaginary part in bin 0 is not used) against the
    // direct sum of its full form.
    TDynamicVectorComplex h(bins), full(n);
    for (auto& v : h) v = TComplex{d(gen), d(gen)};
    full[0] = TComplex{h[0].re, 0.0};
    for (std::size_t j = 1; j < bins; ++j) {
      full[j] = h[j];
      full[n - j] = TComplex{h[j].re, -h[j].im};
    }
    const auto back = Direct(full, +1);
    std::vector<double> r(n);
    ASSERT_TRUE(fft_engine::ExecuteRealInverse(*plan, h.data(), r.data(), 0.5));
    for (std::size_t k = 0; k < n; ++k) EXPECT_NEAR(r[k], 0.5 * back[k].re, tol) << "n=" << n;

    ASSERT_TRUE(fft_engine::ExecuteRealForward(*plan, x.data(), spec.data(), 1.0));
    ASSERT_TRUE(
        fft_engine::ExecuteRealInverse(*plan, spec.data(), r.data(), 1.0 / static_cast<double>(n)));
    for (std::size_t k = 0; k < n; ++k) EXPECT_NEAR(r[k], x[k], 1e-15 * 8 * std::log2(n + 1.0));
  }
}

// Long odd lengths against a closed form: a sum of cosines at whole bins f with amplitude A and
// phase phi has bin f = n A exp(i phi) / 2 and nothing elsewhere.
TEST(FFTEngine, LongOddRealLengthsGiveTheBinsOfCosines) {
  struct TTone {
    std::size_t F;
    double A, Phi;
  };
  for (std::size_t n : {1048575u, 3u * 100003u, 99225u, 177147u}) {
    const std::vector<TTone> tones = {{1, 1.0, 0.3}, {n / 7, 0.5, -1.1}, {n / 2, 0.25, 2.0}};
    std::vector<double> x(n, 0.0);
    for (const TTone& t : tones) {
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t m = (t.F * k) % n;  // exact phase index
        x[k] += t.A * static_cast<double>(
                          std::cos(2 * 3.14159265358979323846264338327950288L * m / n + t.Phi));
      }
    }
    const auto plan = fft_engine::GetRealPlan(n);
    const std::size_t bins = n / 2 + 1;
    TDynamicVectorComplex spec(bins);
    ASSERT_TRUE(fft_engine::ExecuteRealForward(*plan, x.data(), spec.data(), 2.0 / n));
    std::vector<TComplex> want(bins, TComplex{0.0, 0.0});
    for (const TTone& t : tones) want[t.F] = TComplex{t.A * std::cos(t.Phi), t.A * std::sin(t.Phi)};
    double worst = 0.0;
    for (std::size_t j = 0; j < bins; ++j) {
      worst = std::max(worst, std::hypot(spec[j].re - want[j].re, spec[j].im - want[j].im));
    }
    EXPECT_LT(worst, 1e-13) << "n=" << n;
    // And back to the series.
    std::vector<double> r(n);
    ASSERT_TRUE(fft_engine::ExecuteRealInverse(*plan, spec.data(), r.data(), 0.5));
    double worstBack = 0.0;
    for (std::size_t k = 0; k < n; ++k) worstBack = std::max(worstBack, std::abs(r[k] - x[k]));
    EXPECT_LT(worstBack, 1e-13) << "n=" << n;
  }
}
