/*
 * Checks the transforms against a slow reference sum in long double, and the helpers against
 * values worked out by hand. NaiveDFT takes the exponent sign and the scaling as arguments, so
 * each test spells out the convention it expects from the routine under test. Inputs come from
 * seeded generators, and RelError reduces a comparison to one number that is held against a
 * tolerance. Further cases cover aliased buffers, rejected arguments, cancellation, missing
 * samples and the choice of a transform length.
 */
#include "numeric/complex_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "types/errors.h"

namespace {

// Reference transform in long double: X[k] = scale * sum x[n] exp(sign * 2 pi i k n / N).
TDynamicVectorComplex NaiveDFT(const TDynamicVectorComplex& x, int sign, bool scaled) {
  const std::size_t n = x.size();
  std::vector<long double> c(n), s(n);
  const long double pi = std::numbers::pi_v<long double>;
  // The n roots of unity are tabulated once, since the exponent k * j matters only modulo n.
  for (std::size_t m = 0; m < n; ++m) {
    const long double a = sign * 2 * pi * static_cast<long double>(m) / n;
    c[m] = std::cos(a);
    s[m] = std::sin(a);
  }
  TDynamicVectorComplex out(n);
  for (std::size_t k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    std::size_t m = 0;  // k * j mod n
    for (std::size_t j = 0; j < n; ++j) {
      re += x[j].re * c[m] - x[j].im * s[m];
      im += x[j].re * s[m] + x[j].im * c[m];
      m += k;
      // Both m and k are below n, so their sum is below 2n and one subtraction brings it back into
      // range. This avoids the large product k * j.
      if (m >= n) m -= n;
    }
    // The scale is applied in long double, before the result is rounded to double.
    const long double f = scaled ? 1.0L / n : 1.0L;
    out[k] = TComplex{static_cast<double>(re * f), static_cast<double>(im * f)};
  }
  return out;
}

// A fixed seed gives the same signal on every run of a build, so a failure can be repeated. Both
// parts lie between -1 and 1.
TDynamicVectorComplex RandomSignal(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  TDynamicVectorComplex x(n);
  for (auto& v : x) v = TComplex{d(gen), d(gen)};
  return x;
}

// Largest error relative to the largest magnitude of the reference.
double RelError(const TDynamicVectorComplex& got, const TDynamicVectorComplex& want) {
  double err = 0, mag = 0;
  // The loop runs over the reference, so got must hold at least as many values.
  for (std::size_t i = 0; i < want.size(); ++i) {
    err = std::max(err, std::hypot(got[i].re - want[i].re, got[i].im - want[i].im));
    mag = std::max(mag, std::hypot(want[i].re, want[i].im));
  }
  // With a reference of zeros there is nothing to divide by, and the absolute error is returned
  // instead.
  return mag > 0 ? err / mag : err;
}

// Relative bound for comparing double results with the long double reference; some checks on short
// inputs use tighter limits.
constexpr double kTol = 1e-12;

}  // namespace

// By hand, (1 + 2i)(3 - 4i) = 3 + 8 + (6 - 4)i = 11 + 2i. Adding b to that gives 14 - 2i, and
// subtracting b again returns to 11 + 2i, so the later steps depend on the aliased results being
// right.
TEST(ComplexFFT, ComplexArithmeticAllowsAliasedOutput) {
  TComplex a{1, 2}, b{3, -4}, c;
  ComplexMultiply(a, b, c);
  EXPECT_DOUBLE_EQ(c.re, 11);
  EXPECT_DOUBLE_EQ(c.im, 2);
  ComplexMultiply(a, b, a);  // output is an input
  EXPECT_DOUBLE_EQ(a.re, 11);
  EXPECT_DOUBLE_EQ(a.im, 2);
  ComplexAdd(a, b, a);
  EXPECT_DOUBLE_EQ(a.re, 14);
  ComplexSubtract(a, b, c);
  EXPECT_DOUBLE_EQ(c.re, 11);
  EXPECT_DOUBLE_EQ(c.im, 2);
}

TEST(ComplexFFT, IntegerHelpers) {
  EXPECT_FALSE(IsPowerOfTwo(1));
  EXPECT_FALSE(IsPowerOfTwo(0));
  EXPECT_FALSE(IsPowerOfTwo(-8));
  EXPECT_FALSE(IsPowerOfTwo(12));
  EXPECT_TRUE(IsPowerOfTwo(2));
  // 2^30 is the largest power of two that a signed 32-bit value can hold.
  EXPECT_TRUE(IsPowerOfTwo(1 << 30));
  EXPECT_EQ(Log2Exponent(8), 3);
  EXPECT_EQ(Log2Exponent(7), 3);
  // The next power after 6 is 8, which is 2 away, so there is no exponent to report; 7 is only 1
  // away and is accepted.
  EXPECT_EQ(Log2Exponent(6), 0);
  EXPECT_EQ(Log2Exponent(1), 1);
  EXPECT_EQ(BitReverse(1, 3), 4);
  // 6 is 110 in three bits and reads 011 = 3 backwards.
  EXPECT_EQ(BitReverse(6, 3), 3);
  EXPECT_EQ(BitReverse(0b1011, 4), 0b1101);
}

TEST(ComplexFFT, PrimeFactorize) {
  // Covers repeated factors, a prime square, primes, and the values 0, 1 and 2 that skip the
  // division loop. The last entry is the largest 32-bit signed value, which is prime, so the
  // division has to run up to its square root.
  const struct {
    int n;
    std::vector<int> factors;
  } cases[] = {{12, {2, 2, 3}},
               {49, {7, 7}},
               {7, {7}},
               {1, {1}},
               {0, {0}},
               {2, {2}},
               {1024, std::vector<int>(10, 2)},
               {1026, {2, 3, 3, 3, 19}},
               {2147483647, {2147483647}}};
  for (const auto& c : cases) {
    TPrimeFactors f{};
    int count = 0;
    PrimeFactorize(c.n, f, count);
    // A wrong count ends the test here, before the loop would compare beyond the expected factors.
    ASSERT_EQ(count, static_cast<int>(c.factors.size())) << c.n;
    for (int i = 0; i < count; ++i) EXPECT_EQ(f[i], c.factors[i]) << c.n;
  }
}

TEST(ComplexFFT, Radix2AgainstNaiveDFT) {
  for (int n = 2; n <= 64; n *= 2) {
    // The transform works in place, so x stays untouched as input for the reference, and each
    // direction starts from its own copy.
    const auto x = RandomSignal(n, n);
    auto plus = x;
    FFTRadix2(plus, n, +1);  // exp(+), 1/N
    EXPECT_LT(RelError(plus, NaiveDFT(x, +1, true)), kTol) << n;
    auto minus = x;
    FFTRadix2(minus, n, -1);  // exp(-), unscaled
    EXPECT_LT(RelError(minus, NaiveDFT(x, -1, false)), kTol) << n;
  }
  // The reference costs n * n steps, about 16.8 million for 4096, so the larger sizes are tried in
  // one direction.
  for (int n : {1 << 11, 1 << 12}) {
    const auto x = RandomSignal(n, 7);
    auto y = x;
    FFTRadix2(y, n, -1);
    EXPECT_LT(RelError(y, NaiveDFT(x, -1, false)), kTol) << n;
  }
}

TEST(ComplexFFT, Radix2RoundTripAndConstant) {
  const auto x = RandomSignal(8, 3);
  auto y = x;
  // Sign +1 carries the 1/N scale and -1 carries none, so applying both restores the input without
  // further scaling.
  FFTRadix2(y, 8, +1);
  FFTRadix2(y, 8, -1);
  EXPECT_LT(RelError(y, x), 1e-15);
  TDynamicVectorComplex ones(8, TComplex{1, 0});
  FFTRadix2(ones, 8, +1);
  // Eight ones sum to 8, and the 1/8 scale makes index 0 equal to 1. At the other indices the
  // roots cancel.
  EXPECT_NEAR(ones[0].re, 1.0, 1e-15);
  for (int i = 1; i < 8; ++i) EXPECT_NEAR(std::hypot(ones[i].re, ones[i].im), 0.0, 1e-15);
  // Only the first N values take part.
  TDynamicVectorComplex longer(6, TComplex{1, 1});
  FFTRadix2(longer, 4, -1);
  // Four values of 1 + i add up to 4 + 4i without scaling, while index 4 lies outside the
  // transformed part and keeps its 1.
  EXPECT_DOUBLE_EQ(longer[0].re, 4);
  EXPECT_DOUBLE_EQ(longer[4].re, 1);
}

// The cases are a length that is no power of two, a valid length beyond the eight values, and a
// zero sign. Length 1 is accepted although IsPowerOfTwo rejects it.
TEST(ComplexFFT, Radix2RejectsInvalidLengths) {
  TDynamicVectorComplex x(8);
  EXPECT_THROW(FFTRadix2(x, 7, 1), EMarelogError);
  EXPECT_THROW(FFTRadix2(x, 16, 1), EMarelogError);
  EXPECT_THROW(FFTRadix2(x, 8, 0), EMarelogError);
  EXPECT_NO_THROW(FFTRadix2(x, 1, 1));
}

TEST(ComplexFFT, MixedRadixAgainstNaiveDFTEveryLengthTo64) {
  const bool cancel = false;
  for (int n = 1; n <= 64; ++n) {
    const auto x = RandomSignal(n, 100 + n);
    TDynamicVectorComplex out(n), work(n);
    // The same output and work vectors serve both directions, so the second call must not depend
    // on what the first left in them.
    MixedRadixFFT(x, out, work, n, cancel);
    EXPECT_LT(RelError(out, NaiveDFT(x, -1, true)), kTol) << n;
    MixedRadixFFT(x, out, work, -n, cancel);
    EXPECT_LT(RelError(out, NaiveDFT(x, +1, false)), kTol) << n;
  }
}

TEST(ComplexFFT, LargeMixedLengthsAgainstNaiveDFT) {
  // Lengths with every pass kind: 8, 4, 2, 3, 5 and generic primes (7, 19, 97).
  const bool cancel = false;
  // 1000 is 2^3 * 5^3, 1026 is 2 * 3^3 * 19 and 1536 is 2^9 * 3. 1031 is prime, and 4097 is 17 *
  // 241, so large generic factors are covered as well.
  for (int n : {1000, 1026, 3000, 1536, 2 * 97 * 7, 1031, 4097}) {
    const auto x = RandomSignal(n, n);
    TDynamicVectorComplex out(n), work(n);
    MixedRadixFFT(x, out, work, n, cancel);
    EXPECT_LT(RelError(out, NaiveDFT(x, -1, true)), kTol) << n;
    auto y = x;
    // Direction -1 without Normalise is the unscaled exp(+) transform, matching the reference
    // arguments used below.
    FFTAnyLength(y, -1, false);
    EXPECT_LT(RelError(y, NaiveDFT(x, +1, false)), kTol) << n;
  }
}

TEST(ComplexFFT, MixedRadixWorkMayBeTheInputAndOutputMayBeLonger) {
  const bool cancel = false;
  for (int n : {12, 30, 49, 64}) {  // even and odd numbers of passes
    const auto x = RandomSignal(n, 5);
    auto input = x;
    TDynamicVectorComplex out(n + 3, TComplex{9, 9});
    // The input doubles as work space and may be overwritten, which is why the reference is
    // computed from x. The output is three values longer than needed and is cut to n before the
    // comparison.
    MixedRadixFFT(input, out, input, n, cancel);
    out.resize(n);
    EXPECT_LT(RelError(out, NaiveDFT(x, -1, true)), kTol) << n;
  }
  TDynamicVectorComplex x = RandomSignal(10, 1), shortOut(9), work(10);
  EXPECT_THROW(MixedRadixFFT(x, shortOut, work, 10, cancel), EMarelogError);
  // Length 0 returns before the size checks, so even the short output is accepted.
  EXPECT_NO_THROW(MixedRadixFFT(x, shortOut, work, 0, cancel));
}

TEST(ComplexFFT, MixedRadixStopsWhenCancelled) {
  const bool cancel = true;
  const auto x = RandomSignal(60, 1);
  // The value 7 is a marker: finding it afterwards shows that no result was written.
  TDynamicVectorComplex out(60, TComplex{7, 7}), work(60);
  MixedRadixFFT(x, out, work, 60, cancel);
  EXPECT_EQ(out[5].re, 7);  // left untouched: cancelled before the first pass
  // Repeats the check through the overload that takes an atomic flag.
  std::atomic<bool> shared{true};
  MixedRadixFFT(x, out, work, 60, shared);
  EXPECT_EQ(out[5].re, 7);
}

TEST(ComplexFFT, AnyLengthConventionsAndRoundTrip) {
  for (int n : {1, 2, 15, 60, 64, 97}) {
    const auto x = RandomSignal(n, 9);
    auto a = x;
    // The result in a is scaled by 1/N and is used again at the end of the loop, where the
    // unscaled inverse has to lead back to x.
    FFTAnyLength(a, +1, false);
    EXPECT_LT(RelError(a, NaiveDFT(x, -1, true)), kTol) << n;
    auto b = x;
    FFTAnyLength(b, +1, true);
    EXPECT_LT(RelError(b, NaiveDFT(x, -1, false)), kTol) << n;
    auto c = x;
    FFTAnyLength(c, -1, true);
    EXPECT_LT(RelError(c, NaiveDFT(x, +1, true)), kTol) << n;
    FFTAnyLength(a, -1, false);  // forward scaled, inverse unscaled: back to x
    EXPECT_LT(RelError(a, x), kTol) << n;
  }
  TDynamicVectorComplex empty;
  // An empty vector must return quietly, before 1/N is formed.
  EXPECT_NO_THROW(FFTAnyLength(empty, 1, false));
}

TEST(ComplexFFT, CentredDFTLayoutAndRoundTrip) {
  // Even and odd lengths are both needed because the centre n / 2 splits them differently: 8
  // covers the signed indices -4 to 3, and 9 covers -4 to 4.
  for (int n : {1, 2, 7, 8, 9}) {
    const auto x = RandomSignal(n, 11);
    auto y = x;
    CentredDFT(y, n, +1);
    // Reference: out[f] = sum x[t] exp(-2 pi i f t / N) over signed indices.
    const int h = n / 2;
    for (int fi = 0; fi < n; ++fi) {
      long double re = 0, im = 0;
      for (int ti = 0; ti < n; ++ti) {
        const long double a = -2 * std::numbers::pi_v<long double> * (fi - h) * (ti - h) /
                              static_cast<long double>(n);
        re += x[ti].re * std::cos(a) - x[ti].im * std::sin(a);
        im += x[ti].re * std::sin(a) + x[ti].im * std::cos(a);
      }
      EXPECT_NEAR(y[fi].re, static_cast<double>(re), 1e-13) << n;
      EXPECT_NEAR(y[fi].im, static_cast<double>(im), 1e-13) << n;
    }
    // Sign -1 carries the 1/N scale, so it undoes the unscaled transform above.
    CentredDFT(y, n, -1);
    EXPECT_LT(RelError(y, x), 1e-13) << n;
  }
  // A value at signed index 0 transforms to a constant.
  TDynamicVectorComplex d(5);
  // With N = 5 the centre is index 2, so this is t = 0 and its factor is exp(0) = 1 at every
  // frequency.
  d[2] = TComplex{1, 0};
  CentredDFT(d, 5, +1);
  for (const auto& v : d) EXPECT_NEAR(v.re, 1.0, 1e-15);
}

TEST(ComplexFFT, FindFFTLengthWithMostFactors) {
  // The range is 1031 down to 1026, and 1026 = 2 * 3^3 * 19 has five factors, more than any other
  // even length there. In the next case 4096 has twelve.
  EXPECT_EQ(FindFFTLengthWithMostFactors(1031, 0.5, false), 1026);
  EXPECT_EQ(FindFFTLengthWithMostFactors(4097, 0.5, false), 4096);
  EXPECT_EQ(FindFFTLengthWithMostFactors(1000, 0.5, false), 1000);
  EXPECT_EQ(FindFFTLengthWithMostFactors(7, 0, true), 7);
  // With 0 percent the range is 7 alone, which is odd and therefore skipped, so N itself comes
  // back.
  EXPECT_EQ(FindFFTLengthWithMostFactors(7, 0, false), 7);  // nothing examined
  // Long ranges use a sieve; it must pick what trial division picks.
  for (int n : {100003, 1000003, 360361, 65537}) {
    for (bool odd : {false, true}) {
      TPrimeFactors f{};
      int best = 0, count = 0, want = n;
      // Repeats the lower bound independently. For 65537 it is 65209, a range of 329 lengths, well
      // past the 64 at which the sieve takes over.
      const int lower = static_cast<int>(std::nearbyint(n - 0.5 / 100.0 * n));
      for (int L = n; L >= lower; --L) {
        if (!odd && L % 2 != 0) continue;
        PrimeFactorize(L, f, count);
        if (count > best) {
          best = count;
          want = L;
        }
      }
      EXPECT_EQ(FindFFTLengthWithMostFactors(n, 0.5, odd), want) << n;
    }
  }
}

TEST(ComplexFFT, FourierCoefficientsOfAHarmonic) {
  const double fs = 20.0, f = 0.5;
  // One period is fs / f = 40 samples, so 400 samples hold ten whole periods. The cosine and sine
  // sums then separate, and the amplitudes come back without leakage.
  TDynamicVector s(400);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double ph = 2 * std::numbers::pi * f * static_cast<double>(i) / fs;
    s[i] = 1.5 * std::cos(ph) - 0.75 * std::sin(ph);
  }
  double c = 0, sn = 0;
  FourierCoefficientsAtFrequency(s, f, fs, c, sn);
  EXPECT_NEAR(c, 1.5, 1e-12);
  EXPECT_NEAR(sn, -0.75, 1e-12);
  // A missing sample takes the previous one's value; a missing first sample adds nothing.
  auto withGap = s;
  withGap[10] = std::nan("");
  double c2 = 0, s2 = 0;
  FourierCoefficientsAtFrequencyRange(withGap, f, fs, 0, 399, c2, s2);
  const double ph10 = 2 * std::numbers::pi * f * 10 / fs;
  // The sum changes in one term only: sample 10 is replaced by sample 9 at the phase of sample 10,
  // with the factor 2 / 400 of the amplitude formula.
  EXPECT_NEAR(c2, c + 2.0 / 400 * (s[9] - s[10]) * std::cos(ph10), 1e-12);
  withGap[0] = std::nan("");
  withGap[11] = std::nan("");  // two in a row: the latest valid sample (9) stands in
  FourierCoefficientsAtFrequencyRange(withGap, f, fs, 0, 399, c2, s2);
  EXPECT_TRUE(std::isfinite(c2));
  // Last below First is an empty range, and the next line has a sample frequency of zero; both
  // must throw.
  EXPECT_THROW(FourierCoefficientsAtFrequencyRange(s, f, fs, 5, 4, c2, s2), EMarelogError);
  EXPECT_THROW(FourierCoefficientsAtFrequencyRange(s, f, 0.0, 0, 4, c2, s2), EMarelogError);
}

TEST(ComplexFFT, CorrelationWithHarmonic) {
  const double fs = 10, f = 0.25;
  TDynamicVector s(200);
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = 3 + 2 * std::cos(2 * std::numbers::pi * f * static_cast<double>(i) / fs);
  }
  // Five whole periods: sum (x-mx)(h-mh) = 200, sum (x-mx)^2 = 400, sum h^2 = 100, and the
  // normalisation carries the extra mean^2 term 9 of the series.
  const double want = 200.0 / std::sqrt((400.0 + 9.0) * 100.0);
  EXPECT_NEAR(CorrelationWithHarmonic(s, f, fs, 0, 199, 1, 0), want, 1e-12);
  // Negating A flips the harmonic but leaves its squares alone, so only the sign of the result
  // changes.
  EXPECT_NEAR(CorrelationWithHarmonic(s, f, fs, 0, 199, -1, 0), -want, 1e-12);
  TDynamicVector zero(50, 0.0);
  // An all-zero series makes its factor of the normalisation zero; in the next line zero
  // amplitudes do the same on the harmonic's side.
  EXPECT_THROW(CorrelationWithHarmonic(zero, f, fs, 0, 49, 1, 0), EMarelogError);
  EXPECT_THROW(CorrelationWithHarmonic(s, f, fs, 0, 199, 0, 0), EMarelogError);
}
