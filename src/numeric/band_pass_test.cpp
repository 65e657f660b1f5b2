#include "numeric/band_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "numeric/complex_fft.h"
#include "numeric/tapering.h"
#include "types/errors.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct TOptions {
  double lengthScale = 1.0;
  bool hpDep = false, hpFix = false, lpDep = false, lpFix = false;
  double lowLimit = 0, topLimit = 0, lowFactor = 0, topFactor = 0;
  int lpScale = 1, hpScale = 1, lpMinMax = 0, hpMinMax = 0;
};

void CutOffs(const TDynamicVector& spectrum, double fs, const TOptions& o, double& low,
             double& top) {
  CalcBandPassCutOffFrequencies(
      spectrum, fs,
      {o.lengthScale, o.hpDep, o.hpFix, o.lpDep, o.lpFix, o.lowLimit, o.topLimit, o.lowFactor,
       o.topFactor, o.lpScale, o.hpScale, o.lpMinMax, o.hpMinMax},
      low, top);
}

// 100 values of a Welch spectrum with block length 200 at 100 Hz: bin i at i / 2 Hz.
TDynamicVector PeakAt(int bin) {
  TDynamicVector s(100, 0.01);
  s[bin] = 5.0;
  return s;
}

}  // namespace

TEST(BandPass, CutOffFrequencies) {
  double low = -1, top = -1;
  TOptions o;
  CutOffs(PeakAt(1), 100.0, o, low, top);
  EXPECT_EQ(low, 0.0);
  EXPECT_EQ(top, 1e99);

  // Fixed limits on the prototype scale: divided by sqrt(25).
  o = TOptions{};
  o.lengthScale = 25;
  o.hpFix = o.lpFix = true;
  o.lowLimit = 0.05;
  o.topLimit = 2.0;
  o.hpScale = o.lpScale = 0;
  CutOffs(PeakAt(1), 100.0, o, low, top);
  EXPECT_DOUBLE_EQ(low, 0.01);
  EXPECT_DOUBLE_EQ(top, 0.4);

  // Peak at 0.5 Hz (bin 1), factors 0.5 and 3.
  o = TOptions{};
  o.hpDep = o.lpDep = true;
  o.lowFactor = 0.5;
  o.topFactor = 3.0;
  CutOffs(PeakAt(1), 100.0, o, low, top);
  EXPECT_DOUBLE_EQ(low, 0.25);
  EXPECT_DOUBLE_EQ(top, 1.5);

  // Peak-dependent 0.25 Hz combined with a fixed 0.3 Hz: the smaller or the larger.
  o.hpFix = true;
  o.lowLimit = 0.3;
  o.hpMinMax = 0;
  // The fixed lower bound 0.3 Hz lies below the peak at 0.5 Hz: the peak is still found.
  CutOffs(PeakAt(1), 100.0, o, low, top);
  EXPECT_DOUBLE_EQ(low, 0.25);
  o.hpMinMax = 1;
  CutOffs(PeakAt(1), 100.0, o, low, top);
  EXPECT_DOUBLE_EQ(low, 0.3);

  // The search keeps to the fixed bounds: a larger value below the lower limit is ignored.
  TDynamicVector s = PeakAt(10);  // 5 Hz
  s[2] = 50.0;                    // 1 Hz, below the limit
  o = TOptions{};
  o.hpFix = true;
  o.lowLimit = 2.0;
  o.lpDep = true;
  o.topFactor = 2.0;
  CutOffs(s, 100.0, o, low, top);
  EXPECT_DOUBLE_EQ(low, 2.0);
  EXPECT_DOUBLE_EQ(top, 10.0);
}

TEST(BandPass, MissingPeakIsAnError) {
  // No positive value: the upper cut-off would be 0 and leave nothing but the mean.
  double low = -1, top = -1;
  TOptions o;
  o.lpDep = true;
  o.topFactor = 3.0;
  std::string message;
  try {
    CutOffs(TDynamicVector(100, 0.0), 100.0, o, low, top);
  } catch (const EMarelogError& e) {
    message = e.Message();
  }
  EXPECT_EQ(message,
            "No spectral peak found between the cut-off limits (no positive spectral value), so "
            "the cut-off frequencies that follow the peak frequency cannot be set");
  // Positive values only outside the fixed bounds count as none either.
  TDynamicVector lowPeakOnly(100, 0.0);
  lowPeakOnly[1] = 5.0;
  o.hpFix = true;
  o.lowLimit = 40.0;
  EXPECT_THROW(CutOffs(lowPeakOnly, 100.0, o, low, top), EMarelogError);
  // A fixed limit that wins over the peak-dependent value needs no peak.
  o = TOptions{};
  o.lpDep = o.lpFix = true;
  o.topLimit = 8.0;
  o.topFactor = 3.0;
  o.lpMinMax = 1;
  CutOffs(TDynamicVector(100, 0.0), 100.0, o, low, top);
  EXPECT_EQ(top, 8.0);
  // A length scale of 0 cannot scale anything.
  o = TOptions{};
  o.lengthScale = 0.0;
  o.hpDep = true;
  EXPECT_THROW(CutOffs(PeakAt(1), 100.0, o, low, top), EMarelogError);
}

TEST(BandPass, FFTFilterKeepsTheBand) {
  // 1000 samples at 100 Hz: bins of 0.1 Hz. In band 2 Hz, out of band 0.3 Hz and 7 Hz.
  const int n = 1000;
  const double fs = 100.0;
  TDynamicVector x(n), keep(n);
  for (int i = 0; i < n; ++i) {
    const double t = i / fs;
    keep[i] = std::cos(2.0 * kPi * 2.0 * t + 0.2);
    x[i] = 1.5 + keep[i] + 0.7 * std::sin(2.0 * kPi * 0.3 * t) + 0.4 * std::cos(2.0 * kPi * 7 * t);
  }
  bool cancel = false;
  BandPassFilterFFT(x, 0, true, fs, 1.0, 5.0, cancel);
  ASSERT_EQ(x.size(), 1000u);
  for (int i = 0; i < n; ++i) ASSERT_NEAR(x[i], 1.5 + keep[i], 1e-9) << i;

  // No band limits: the tapered (and shortened) series comes back.
  TDynamicVector y(1031);
  for (int i = 0; i < 1031; ++i) y[i] = std::sin(0.37 * i) + 0.01 * i;
  TDynamicVector expected(y.begin(), y.begin() + 1026);
  LinearTaper(1026, 30.0 / 1026.0, expected);
  BandPassFilterFFT(y, 30, true, fs, 0.0, 60.0, cancel);
  ASSERT_EQ(y.size(), 1026u);
  for (int i = 0; i < 1026; ++i) ASSERT_NEAR(y[i], expected[i], 1e-9);

  // A prime length that is not shortened is filtered at its full length.
  TDynamicVector p(101);
  for (int i = 0; i < 101; ++i)
    p[i] = std::cos(2.0 * kPi * 5 * i / 101.0) + std::cos(2.0 * kPi * 30 * i / 101.0);
  BandPassFilterFFT(p, 0, false, 101.0, 0.0, 10.0, cancel);
  ASSERT_EQ(p.size(), 101u);
  for (int i = 0; i < 101; ++i) ASSERT_NEAR(p[i], std::cos(2.0 * kPi * 5 * i / 101.0), 1e-9);
}

// What the filter cuts is what it reports, so that the caller's note tells the samples lost.
TEST(BandPass, ShortenReportsTheSamplesCut) {
  struct Case {
    std::size_t Length;
    bool Shorten;
  };
  for (const Case& c :
       {Case{1031, true}, Case{1031, false}, Case{1024, true}, Case{359999, true}}) {
    SCOPED_TRACE(c.Length);
    TDynamicVector x(c.Length);
    for (std::size_t i = 0; i < c.Length; ++i) x[i] = std::sin(0.37 * static_cast<double>(i));
    bool cancel = false;
    const int cut = BandPassFilterFFT(x, 0, c.Shorten, 100.0, 0.0, 60.0, cancel);
    EXPECT_EQ(static_cast<std::size_t>(cut) + x.size(), c.Length);
    if (!c.Shorten) {
      EXPECT_EQ(cut, 0);
    }
    // Within the half per cent the shortening may take.
    EXPECT_LE(cut, static_cast<int>(c.Length / 200 + 1));
    const std::string note = ShortenedSeriesNote(cut, c.Length);
    if (cut == 0) {
      EXPECT_TRUE(note.empty());
    } else {
      EXPECT_NE(note.find(std::to_string(cut) + " of " + std::to_string(c.Length)),
                std::string::npos)
          << note;
    }
  }
}

// The filter through the real transforms equals the complex transforms of the same series, for
// odd and even lengths.
TEST(BandPass, FFTFilterMatchesTheComplexPath) {
  for (int n : {999, 1000, 4099}) {
    TDynamicVector series(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      series[i] = std::sin(0.37 * i) + 0.3 * std::cos(1.9 * i + 0.2 * i * i);
    auto got = series;
    bool cancel = false;
    BandPassFilterFFT(got, 10, false, 10.0, 0.5, 2.0, cancel);
    auto tapered = series;
    LinearTaper(n, 10.0 / n, tapered);
    TDynamicVectorComplex x(static_cast<std::size_t>(n)), y(x.size()), work(x.size());
    for (int i = 0; i < n; ++i) x[i] = {tapered[i], 0.0};
    MixedRadixFFT(x, y, work, n, cancel);
    for (int j = 1; j <= n / 2; ++j) {
      const double f = j * 10.0 / n;
      if (f < 0.5 || f > 2.0) y[j] = y[n - j] = {0.0, 0.0};
    }
    MixedRadixFFT(y, x, work, -n, cancel);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(got[i], x[i].re, 1e-13) << "n=" << n << " i=" << i;
  }
}

// The bins kept are those at FLow <= f <= FHigh, bounds on a bin frequency, between two,
// inverted, infinite or not numbers (a NaN bound removes nothing on its side); the mean always
// stays. An impulse has every bin at 1: after the filter each bin is 1 or 0.
TEST(BandPass, FFTFilterKeepsTheBinsWithinTheBounds) {
  const int n = 1000;
  const double fs = 100.0;  // bins of 0.1 Hz, bin j at j / 10 Hz
  struct Case {
    double Low, High;
    int First, Last;  // bins kept, 1 .. 500
  };
  const double inf = INFINITY;
  for (const Case& c :
       {Case{1.0, 5.0, 10, 50}, Case{1.0000001, 4.9999999, 11, 49}, Case{0.95, 5.05, 10, 50},
        Case{5.0, 1.0, 1, 0}, Case{0.0, 0.0, 1, 0}, Case{NAN, 2.0, 1, 20}, Case{2.0, NAN, 20, 500},
        Case{NAN, NAN, 1, 500}, Case{-inf, inf, 1, 500}, Case{inf, inf, 1, 0},
        Case{-5.0, 0.1, 1, 1}, Case{49.95, 60.0, 500, 500}, Case{50.0, 50.0, 500, 500}}) {
    SCOPED_TRACE(std::to_string(c.Low) + " .. " + std::to_string(c.High));
    TDynamicVector x(n, 0.0);
    x[0] = 1.0;
    bool cancel = false;
    BandPassFilterFFT(x, 0, false, fs, c.Low, c.High, cancel);
    TDynamicVectorComplex z(n), y(n), work(n);
    for (int i = 0; i < n; ++i) z[i] = {x[i], 0.0};
    MixedRadixFFT(z, y, work, n, cancel);  // scaled by 1/n: bin j of the filtered impulse
    EXPECT_NEAR(n * y[0].re, 1.0, 1e-10);
    for (int j = 1; j <= n / 2; ++j) {
      const double expected = (j >= c.First && j <= c.Last) ? 1.0 : 0.0;
      ASSERT_NEAR(n * y[j].re, expected, 1e-10) << j;
      ASSERT_NEAR(n * y[j].im, 0.0, 1e-10) << j;
    }
  }
}

// Filtered results stand while every switch is the same and every value a switch of the new
// options uses is the same.
TEST(BandPass, ResultsReusableComparesWhatTheNewSwitchesUse) {
  using O = TBandPassOptions;
  struct TCase {
    const char* Name;
    void (*Switches)(O&);  // the new options' switches, from all four on
    void (*Change)(O&);    // what the old options hold differently
    bool Reusable;
  };
  const TCase cases[] = {
      {"nothing changed", [](O&) {}, [](O&) {}, true},
      {"length scale", [](O&) {}, [](O& o) { o.LengthScale = 50.0; }, true},
      {"high-pass switch", [](O&) {}, [](O& o) { o.DoHighPassFiltfpDependent = false; }, false},
      {"low-pass switch", [](O&) {}, [](O& o) { o.DoLowPassFiltfpIndependent = false; }, false},
      {"fixed high-pass limit", [](O&) {}, [](O& o) { o.CutOffLowBoundLimit = 0.2; }, false},
      {"fixed high-pass limit unused", [](O& o) { o.DoHighPassFiltfpIndependent = false; },
       [](O& o) { o.CutOffLowBoundLimit = 0.2; }, true},
      {"high-pass scale", [](O&) {}, [](O& o) { o.HighPassFiltfpIndependentScale = 0; }, false},
      {"fixed low-pass limit", [](O&) {}, [](O& o) { o.CutOffTopBoundLimit = 0.9; }, false},
      {"low-pass scale unused", [](O& o) { o.DoLowPassFiltfpIndependent = false; },
       [](O& o) { o.LowPassFiltfpIndependentScale = 0; }, true},
      {"high-pass factor", [](O&) {}, [](O& o) { o.CutOffLowBoundLimitFactor = 0.5; }, false},
      {"high-pass factor unused", [](O& o) { o.DoHighPassFiltfpDependent = false; },
       [](O& o) { o.CutOffLowBoundLimitFactor = 0.5; }, true},
      {"low-pass factor", [](O&) {}, [](O& o) { o.CutOffTopBoundLimitFactor = 2.0; }, false},
      {"low-pass min/max", [](O&) {}, [](O& o) { o.LowPassMinMax = 0; }, false},
      {"low-pass min/max with one cut-off", [](O& o) { o.DoLowPassFiltfpDependent = false; },
       [](O& o) { o.LowPassMinMax = 0; }, true},
      {"high-pass min/max", [](O&) {}, [](O& o) { o.HighPassMinMax = 1; }, false},
      {"high-pass min/max with one cut-off", [](O& o) { o.DoHighPassFiltfpIndependent = false; },
       [](O& o) { o.HighPassMinMax = 1; }, true},
  };
  for (const TCase& c : cases) {
    O New{1.0, true, true, true, true, 0.05, 0.5, 0.3333, 3.0, 1, 1, 1, 0};
    c.Switches(New);
    O Old = New;
    c.Change(Old);
    EXPECT_EQ(BandPassResultsReusable(Old, New), c.Reusable) << c.Name;
  }
}
