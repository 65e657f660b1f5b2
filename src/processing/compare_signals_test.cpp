// Compare Signals: resampling, block products against the plain eight-transform form, the rules
// that choose lags, block length and smoothing, and comparisons of synthetic signals whose delay,
// coherency and phase are known.
#include "processing/compare_signals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "numeric/complex_fft.h"
#include "numeric/tapering.h"

namespace {

constexpr double kPi = std::numbers::pi;

TDynamicVector Ramp(int n) {
  TDynamicVector v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
  return v;
}

TDynamicVector Sine(std::size_t n, double fs, double f, double amplitude, double delay = 0.0,
                    double phase = 0.0) {
  TDynamicVector v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = amplitude * std::sin(2.0 * kPi * f * (static_cast<double>(i) / fs - delay) + phase);
  return v;
}

// Band-limited noise: a sum of sines with random phases (the same every run).
TDynamicVector Noise(std::size_t n, double fs, std::uint32_t seed, double delay = 0.0,
                     double df = 0.05) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 2.0 * kPi);
  TDynamicVector v(n, 0.0);
  for (int k = 1; k <= 40; ++k) {
    const double f = df * k, ph = u(gen);
    for (std::size_t i = 0; i < n; ++i)
      v[i] += std::sin(2.0 * kPi * f * (static_cast<double>(i) / fs - delay) + ph);
  }
  return v;
}

}  // namespace

// ---- InterpolateSignal ----------------------------------------------------------------------

TEST(InterpolateSignal, LengthsAndPositionsOfTheStopRule) {
  struct TCase {
    double In, Out, Start;
    int N;
    std::size_t Expected;
    double First, Last;
  };
  const TCase cases[] = {
      {8, 8, 0.0, 10, 9, 0.0, 8.0},     // the last input sample is never output
      {8, 16, 0.0, 10, 17, 0.0, 8.0},   // a time equal to the limit (1.0 s) is still taken
      {10, 20, 0.0, 10, 16, 0.0, 7.5},  // 0.05 added up drifts past 0.8: 16, last at 0.75 s
      {8, 8, 0.3125, 10, 6, 2.5, 7.5},  // position 2.5: halfway between samples 2 and 3
      {8, 8, 1.0, 10, 1, 8.0, 8.0},     // a start at (N - 2)/fs gives X[N - 2] only
  };
  for (const TCase& c : cases) {
    TDynamicVector v = Ramp(c.N);
    InterpolateSignal(c.In, c.Out, c.Start, v);
    ASSERT_EQ(v.size(), c.Expected) << c.In << " -> " << c.Out << " from " << c.Start;
    EXPECT_DOUBLE_EQ(v.front(), c.First);
    EXPECT_NEAR(v.back(), c.Last, 1e-12);
  }
}

TEST(InterpolateSignal, ARampStaysARampAtAnyRate) {
  // A straight line is reproduced exactly by straight-line interpolation.
  TDynamicVector v(200);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = 3.0 + 0.25 * static_cast<double>(i) / 7.0;
  InterpolateSignal(7.0, 23.0, 0.41, v);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = 0.41 + static_cast<double>(i) / 23.0;
    EXPECT_NEAR(v[i], 3.0 + 0.25 * t, 1e-9);
  }
}

TEST(InterpolateSignal, StartsOutsideTheSignalAreRefused) {
  for (const double start : {-0.01, 1.01, 100.0}) {
    TDynamicVector v = Ramp(10);
    try {
      InterpolateSignal(8.0, 8.0, start, v);
      ADD_FAILURE() << start;
    } catch (const ECompareError& e) {
      EXPECT_STREQ(e.what(), kTimeDelayExceedsSignal);
    }
  }
  TDynamicVector one{1.0};
  EXPECT_THROW(InterpolateSignal(8.0, 8.0, 0.0, one), ECompareError);
}

// ---- CrossSpectrum --------------------------------------------------------------------------

TEST(CrossSpectrum, StepAndBlockCount) {
  EXPECT_EQ(CrossSpectrumStep(1024, 0.2), 819);
  EXPECT_EQ(CrossSpectrumStep(16, 0.999), 1);  // never a step of 0
  EXPECT_EQ(CrossSpectrumBlocks(1024, 1024, 0.2), 1);
  EXPECT_EQ(CrossSpectrumBlocks(1024 + 819, 1024, 0.2), 2);
  EXPECT_EQ(CrossSpectrumBlocks(1024 + 818, 1024, 0.2), 1);
  EXPECT_EQ(CrossSpectrumBlocks(1023, 1024, 0.2), 0);
  const TDynamicVector a(1000, 1.0);
  std::int32_t nb = -1;
  TDynamic4DMatrixComplex_ s;
  try {
    CrossSpectrum(a, a, 10.0, 1024, 0.1, 0.2, nb, s);
    ADD_FAILURE();
  } catch (const ECompareError& e) {
    EXPECT_STREQ(e.what(), kNotEnoughSamplesForBlock);
  }
}

TEST(CrossSpectrum, ProductsEqualTheEightTransformForm) {
  // Independent form: every pair's two blocks tapered with CosineTaperComplex and transformed
  // with FFTRadix2 anew, as the products are defined.
  const double fs = 10.0;
  const std::int32_t M = 64;
  const TDynamicVector A = Noise(300, fs, 1), B = Noise(280, fs, 2, 0.3);
  std::int32_t nb = 0;
  TDynamic4DMatrixComplex_ s;
  CrossSpectrum(A, B, fs, M, 0.15, 0.3, nb, s);
  const std::int32_t step = CrossSpectrumStep(M, 0.3);
  ASSERT_EQ(nb, static_cast<std::int32_t>(std::floor((280.0 - M) / step + 1)));
  const double F = static_cast<double>(M) / fs / nb;
  const TDynamicVector* sig[2] = {&A, &B};
  for (std::int32_t b = 0; b < nb; ++b) {
    for (int j = 0; j < 2; ++j) {
      for (int k = 0; k < 2; ++k) {
        TDynamicVectorComplex X(M), Y(M);
        for (std::int32_t l = 0; l < M; ++l) {
          X[l] = {(*sig[j])[b * step + l], 0.0};
          Y[l] = {(*sig[k])[b * step + l], 0.0};
        }
        CosineTaperComplex(M, 0.15, X);
        CosineTaperComplex(M, 0.15, Y);
        FFTRadix2(X, M, +1);
        FFTRadix2(Y, M, +1);
        for (std::int32_t m = 0; m < M; ++m) {
          const Tcomplex_& p = s[b][m][j][k];
          if (m >= M / 2) {
            EXPECT_EQ(p.aa + p.ab + p.ba + p.bb, 0.0);
            continue;
          }
          EXPECT_NEAR(p.aa, 4 * F * X[m].re * Y[m].re, 1e-9);
          EXPECT_NEAR(p.ab, 4 * F * X[m].re * Y[m].im, 1e-9);
          EXPECT_NEAR(p.ba, 4 * F * X[m].im * Y[m].re, 1e-9);
          EXPECT_NEAR(p.bb, 4 * F * X[m].im * Y[m].im, 1e-9);
        }
      }
    }
  }
}

TEST(CrossSpectrum, EqualSignalsHaveNoQuadTermAndTheAveragedFormMatches) {
  const double fs = 20.0;
  const TDynamicVector A = Noise(2000, fs, 7);
  std::int32_t nb = 0;
  TDynamic4DMatrixComplex_ s;
  CrossSpectrum(A, A, fs, 256, 0.2, 0.2, nb, s);
  const TCrossSpectra avg = AveragedCrossSpectrum(A, A, fs, 256, 0.2, 0.2);
  ASSERT_EQ(avg.NumBlocks, nb);
  for (std::size_t m = 0; m < 128; ++m) {
    double s11 = 0.0, c = 0.0, q = 0.0;
    for (std::int32_t b = 0; b < nb; ++b) {
      const Tcomplex_& cross = s[b][m][0][1];
      const Tcomplex_& autoA = s[b][m][0][0];
      EXPECT_NEAR(cross.ab, cross.ba, 1e-12);
      EXPECT_NEAR(cross.aa + cross.bb, autoA.aa + autoA.bb, 1e-12);
      s11 += 0.5 * std::sqrt(autoA.aa * autoA.aa + autoA.ab * autoA.ab + autoA.ba * autoA.ba +
                             autoA.bb * autoA.bb);
      c += 0.5 * (cross.aa + cross.bb);
      q += 0.5 * (cross.ab - cross.ba);
    }
    EXPECT_NEAR(avg.S11[m], s11, 1e-9 * (1 + s11));
    EXPECT_NEAR(avg.C[m], c, 1e-9 * (1 + s11));
    EXPECT_NEAR(avg.Q[m], q, 1e-9 * (1 + s11));
    EXPECT_NEAR(avg.Q[m], 0.0, 1e-9 * (1 + s11));
  }
}

TEST(CrossSpectrum, ASineOnALineHoldsHalfItsSquaredAmplitude) {
  // Without taper a sine of amplitude a at line m0 gives S11[m0] fs/M = a^2/2 and nothing else.
  const double fs = 16.0;
  const std::int32_t M = 128, m0 = 10;
  const double a = 1.7;
  const TDynamicVector A = Sine(M * 4, fs, m0 * fs / M, a);
  const TCrossSpectra cs = AveragedCrossSpectrum(A, A, fs, M, 0.0, 0.0);
  EXPECT_EQ(cs.NumBlocks, 4);
  EXPECT_NEAR(cs.S11[m0] * fs / M, a * a / 2.0, 1e-9);
  for (std::size_t m = 0; m < cs.S11.size(); ++m)
    if (m != m0) {
      EXPECT_NEAR(cs.S11[m], 0.0, 1e-9);
    }
}

// ---- Rules ----------------------------------------------------------------------------------

TEST(CompareRules, LagRangeBlockLengthSmoothingAndTimeWindow) {
  const TCompareSignalsOptions o;
  EXPECT_EQ(CompareLagRange(10000, o), std::make_pair(-500, 500));
  EXPECT_EQ(CompareLagRange(100, o), std::make_pair(-20, 20));
  TCompareSignalsOptions fixed;
  fixed.AutomaticMinDelay = false;
  fixed.DefaultMinDelay = -100;
  try {
    CompareLagRange(80, fixed);
    ADD_FAILURE();
  } catch (const ECompareError& e) {
    EXPECT_STREQ(e.what(), kMinDelayTooLarge);
  }
  fixed = {};
  fixed.AutomaticMaxDelay = false;
  fixed.DefaultMaxDelay = 80;
  EXPECT_THROW(CompareLagRange(80, fixed), ECompareError);

  // 20 Hz, 72000 samples: 1024 after the first rule, 2048 after the second (43 blocks).
  EXPECT_EQ(AutomaticBlockLength(72000, 20.0, 0.2), 2048);
  EXPECT_EQ(CrossSpectrumBlocks(72000, 2048, 0.2), 43);
  // 100 Hz, 30000: 8192, then halved to 4096 (8 blocks).
  EXPECT_EQ(AutomaticBlockLength(30000, 100.0, 0.2), 4096);
  EXPECT_EQ(CrossSpectrumBlocks(30000, 4096, 0.2), 8);

  // Automatic smoothing makes up for few blocks only: 16 estimates in all, odd lengths, at most
  // M / 64 lines.
  const struct {
    std::int32_t M, NB, L;
  } smoothing[] = {{8192, 43, 1}, {1024, 16, 1}, {1024, 8, 3}, {1024, 5, 5},
                   {1024, 1, 15}, {256, 1, 3},   {64, 1, 1}};
  for (const auto& s : smoothing)
    EXPECT_EQ(CoherencySmoothingLength(s.M, s.NB, o), s.L) << s.M << " " << s.NB;
  TCompareSignalsOptions fixedL;
  fixedL.AutomaticFilterLengthCoherency = false;
  fixedL.DefaultFilterLengthCoherency = 2;
  EXPECT_EQ(CoherencySmoothingLength(1024, 8, fixedL), 2);

  const TSampleWindow w = TimeWindowSamples(100.0, 200.0, 0.0, 10.0);
  EXPECT_EQ(w.S, 1000);
  EXPECT_EQ(w.E, 2000);
  EXPECT_EQ(TimeWindowSamples(0.0, std::numeric_limits<double>::max(), 0.0, 10.0).E, -1);
}

TEST(CompareRules, BestLagOfTheCorrelationFunction) {
  // All negative: no lag wins, the first lag is taken with 0.
  TBestLag b = FindBestLag({-0.5, -0.2, -0.9}, true);
  EXPECT_EQ(b.Position, 0.0);
  EXPECT_EQ(b.Rmax, 0.0);
  // Peak at the first and at the second to last lag: no parabola.
  EXPECT_EQ(FindBestLag({0.9, 0.5, 0.2, 0.1}, true).Position, 0.0);
  EXPECT_EQ(FindBestLag({0.1, 0.2, 0.9, 0.5}, true).Position, 2.0);
  // A parabola through samples of r(x) = 0.8 - 0.1 (x - 2.3)^2 finds its top exactly.
  TDynamicVector R;
  for (int x = 0; x < 6; ++x) R.push_back(0.8 - 0.1 * (x - 2.3) * (x - 2.3));
  b = FindBestLag(R, true);
  EXPECT_NEAR(b.Position, 2.3, 1e-12);
  EXPECT_NEAR(b.Rmax, 0.8, 1e-12);
  EXPECT_EQ(FindBestLag(R, false).Position, 2.0);
  // A top above 1 is shown as 1.
  EXPECT_EQ(FindBestLag({0.5, 0.99, 0.98, 0.1, 0.0}, true).Rmax, 1.0);
}

TEST(CompareRules, SpectrumExportMovesStairsToTheirCentres) {
  const TSeriesPoints s{{0.0, 1.0}, {0.05, 2.0}, {0.1, 3.0}};
  const TSeriesPoints shifted = ShiftedSpectrumForExport(s, 0);
  ASSERT_EQ(shifted.size(), 3u);
  EXPECT_DOUBLE_EQ(shifted[0].first, 0.025);
  EXPECT_DOUBLE_EQ(shifted[1].first, 0.075);
  EXPECT_EQ(ShiftedSpectrumForExport(s, 2)[1].first, 0.05);
  EXPECT_TRUE(ShiftedSpectrumForExport({{0.0, 1.0}}, 0).empty());
}

// ---- The comparison ---------------------------------------------------------------------------

TEST(CompareSignals, ADelayedCopyIsFoundWithCoherencyOneAndItsPhase) {
  // Components every second line of 1024 at 20.48 Hz; no smoothing along frequency.
  const double fs = 20.48, tau = 0.35, df = 0.04;
  TCompareInput in;
  in.Signal1 = Noise(8000, fs, 3, 0.0, df);
  in.Signal2 = Noise(8000, fs, 3, tau, df);  // signal 2 lags signal 1 by tau
  in.SampleFreq1 = in.SampleFreq2 = fs;
  in.SpectraPlotMode = 2;
  TCompareSignalsOptions o;
  o.AutomaticFilterLengthCoherency = false;
  o.DefaultFilterLengthCoherency = 1;
  const TCompareResult r = CompareSignals(in, o);
  ASSERT_TRUE(r.CorrelationDone);
  EXPECT_NEAR(r.TimeDelayForMaxr, tau, 0.01);
  EXPECT_GT(r.Rmax, 0.97);
  ASSERT_TRUE(r.SpectrumDone);
  ASSERT_EQ(r.BlockLength, 1024);
  // At the lines of the noise's components the coherency is 1 and the phase 2 pi f tau.
  int checked = 0;
  for (std::size_t m = 0; m < r.Series[5].size(); ++m) {
    const double f = r.Series[5][m].first;
    if (m % 2 != 0 || f < 0.1 || f > 1.5) continue;
    const double expected = 2.0 * kPi * f * tau;
    EXPECT_NEAR(std::remainder(r.Series[5][m].second - expected, 2.0 * kPi), 0.0, 0.03) << f;
    ++checked;
  }
  EXPECT_GT(checked, 20);
  for (const auto& [f, coh] : r.Series[4]) {
    const double line = f / (fs / 1024);
    if (f >= 0.1 && f <= 1.5 && std::lround(line) % 2 == 0) {
      EXPECT_NEAR(coh, 1.0, 0.01) << f;
    }
  }
  // Aligning signal 2 by the delay found leaves a difference far below the signal.
  TCompareInput aligned = in;
  aligned.TimeDelay = r.TimeDelayForMaxr;
  const TCompareResult r2 = CompareSignals(aligned, o);
  EXPECT_LT(r2.Difference.RMS, 0.1 * r2.Signal1.RMS);
  EXPECT_NEAR(r2.TimeDelayForMaxr, 0.0, 0.01);
}

TEST(CompareSignals, CrossAmplitudeDoesNotShrinkWithTheNumberOfBlocks) {
  // Two sines of amplitudes 2 and 3 on line 32 of 256: the cross amplitude there is the same
  // whether 4 or 40 blocks are averaged.
  const double fs = 25.6;
  TCompareSignalsOptions o;
  o.AutomaticDataNoInFFTBlock = false;
  o.DefaultDataNoInFFTBlock = 256;
  o.Overlap = 0.0;
  o.TaperWidth = 0.0;
  o.AutomaticFilterLengthCoherency = false;
  o.DefaultFilterLengthCoherency = 1;
  double amplitudes[2] = {};
  const int blocks[2] = {4, 40};
  for (int k = 0; k < 2; ++k) {
    TCompareInput in;
    const std::size_t n = static_cast<std::size_t>(256 * blocks[k]);
    in.Signal1 = Sine(n, fs, 32 * fs / 256, 2.0);
    in.Signal2 = Sine(n, fs, 32 * fs / 256, 3.0, 0.0, 0.4);
    in.SampleFreq1 = in.SampleFreq2 = fs;
    in.SpectraPlotMode = 2;
    const TCompareResult r = CompareSignals(in, o);
    ASSERT_EQ(r.NumBlocks, blocks[k]);
    // Series 3 starts at line 1.
    amplitudes[k] = r.Series[3][31].second;
    EXPECT_NEAR(r.Series[3][31].first, 32 * fs / 256, 1e-12);
    // One-sided density of the cross product: 2 M/fs |X1||X2| = 2 M/fs (2/2)(3/2).
    EXPECT_NEAR(amplitudes[k], 2.0 * 256 / fs * 1.0 * 1.5, 1e-6);
    // Signal 2 leads by 0.4 rad; under the exp(+i) kernel the phase of conj(X1) X2 is -0.4.
    EXPECT_NEAR(r.Series[5][32].second, -0.4, 1e-9);
  }
  EXPECT_NEAR(amplitudes[0], amplitudes[1], 1e-9);
}

TEST(CompareSignals, ResamplingAndDelaysLineTheSignalsUp) {
  // Signal 1 at 10 Hz, signal 2 the same wave at 20 Hz: 20 Hz common rate, signal 1 resampled.
  TCompareInput in;
  in.Signal1 = Noise(2000, 10.0, 5, 0.0, 0.005);
  in.Signal2 = Noise(4000, 20.0, 5, 0.0, 0.005);
  in.SampleFreq1 = 10.0;
  in.SampleFreq2 = 20.0;
  TCompareSignalsOptions o;
  o.DoCrossSpectralAnalysis = false;
  TCompareResult r = CompareSignals(in, o);
  EXPECT_EQ(r.SampleFreq, 20.0);
  EXPECT_TRUE(r.Series[3].empty());
  EXPECT_EQ(r.MaxXSpectrum, 0.0);
  // The straight-line resampling of a slow signal differs from it by little.
  EXPECT_LT(r.Difference.RMS, 0.01 * r.Signal1.RMS);
  EXPECT_NEAR(r.TimeDelayForMaxr, 0.0, 0.01);
  ASSERT_EQ(r.TimeDomainEdits.size(), 21u);

  // A delay of +0.5 s shifts series 1 half a second to the left; -0.5 s starts the difference at
  // 0.5 s.
  TCompareInput shifted;
  shifted.Signal1 = Sine(400, 10.0, 0.2, 1.0);
  shifted.Signal2 = Sine(400, 10.0, 0.2, 1.0);
  shifted.SampleFreq1 = shifted.SampleFreq2 = 10.0;
  shifted.TimeDelay = 0.5;
  r = CompareSignals(shifted, o);
  EXPECT_DOUBLE_EQ(r.Series[1].front().first, 0.0);  // the first at -0.5 s lies before 0 only
  shifted.TimeDelay = -0.5;
  r = CompareSignals(shifted, o);
  EXPECT_DOUBLE_EQ(r.Series[2].front().first, 0.5);
}

TEST(CompareSignals, ComparisonsThatCannotBeMadeSayWhy) {
  const auto message = [](TCompareInput in, TCompareSignalsOptions o) -> std::string {
    try {
      CompareSignals(std::move(in), o);
    } catch (const ECompareError& e) {
      return e.what();
    }
    return "no error";
  };
  TCompareInput in;
  in.Signal1 = Noise(500, 10.0, 1);
  in.Signal2 = Noise(500, 10.0, 2);
  in.SampleFreq1 = in.SampleFreq2 = 10.0;
  TCompareSignalsOptions o;

  TCompareInput delayed = in;
  delayed.TimeDelay = 60.0;  // beyond the 50 s of signal 2
  EXPECT_EQ(message(delayed, o), kTimeDelayExceedsSignal);
  delayed.TimeDelay = -60.0;
  EXPECT_EQ(message(delayed, o), kTimeDelayExceedsSignal);

  TCompareSignalsOptions block = o;
  block.AutomaticDataNoInFFTBlock = false;
  block.DefaultDataNoInFFTBlock = 1024;
  EXPECT_EQ(message(in, block), kNotEnoughSamplesForBlock);

  TCompareInput window = in;
  window.SelectedTimeWindowOnly = true;
  window.Start = 70.0;
  window.End = 80.0;
  EXPECT_EQ(message(window, o), kTimeWindowEmpty);
  window.Start = 20.0;
  window.End = 20.05;
  EXPECT_EQ(message(window, o), kTimeWindowEmpty);

  // A narrow window with automatic blocks keeps to the samples it holds.
  window.Start = 10.0;
  window.End = 20.0;
  const TCompareResult r = CompareSignals(window, o);
  EXPECT_EQ(r.Series[0].front().first, 10.0);
  EXPECT_EQ(r.Series[0].back().first, 20.0);
  EXPECT_LE(r.BlockLength, 100);
}

TEST(CompareSignals, ProgressWeightsFollowTheChosenParts) {
  TCompareSignalsOptions o;
  TCompareProgress p;
  p.Read = 1.0;
  EXPECT_EQ(CompareTotalProgress(p, o), 20);  // 5 of 25
  p.Convert = p.CrossSpectrum = 1.0;
  EXPECT_EQ(CompareTotalProgress(p, o), 48);  // 12 of 25
  o.DoCrossCorrelationAnalysis = false;
  EXPECT_EQ(CompareTotalProgress(p, o), 92);  // 12 of 13
}

TEST(CompareSignals, DefaultSmoothingKeepsThePhaseOfADelayAndTheCoherencyOfNoise) {
  // Two hours at 20 Hz of a sea of 400 components between 0.4 and 3 Hz; gauge 2 sees it 0.35 s
  // later. Both carry independent white noise. With the default options the phase is 2 pi f tau
  // (positive: signal 2 lags), the coherency is 1 in the sea's band and low below it, where
  // only the noise is.
  const double fs = 20.0, tau = 0.35;
  const std::size_t n = static_cast<std::size_t>(2 * 3600 * fs);
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> freq(0.4, 3.0), phase(0.0, 2.0 * kPi);
  std::normal_distribution<double> noise(0.0, 0.3);
  TCompareInput in;
  in.Signal1.assign(n, 0.0);
  in.Signal2.assign(n, 0.0);
  for (int k = 0; k < 400; ++k) {
    const double w = 2.0 * kPi * freq(gen), ph = phase(gen);
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / fs;
      in.Signal1[i] += std::cos(w * t + ph);
      in.Signal2[i] += std::cos(w * (t - tau) + ph);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    in.Signal1[i] += noise(gen);
    in.Signal2[i] += noise(gen);
  }
  in.SampleFreq1 = in.SampleFreq2 = fs;
  in.SpectraPlotMode = 2;
  const TCompareSignalsOptions o;  // the defaults
  const TCompareResult r = CompareSignals(in, o);
  ASSERT_TRUE(r.SpectrumDone);
  const auto at = [&](const TSeriesPoints& s, double f) {
    std::size_t best = 0;
    for (std::size_t m = 0; m < s.size(); ++m)
      if (std::fabs(s[m].first - f) < std::fabs(s[best].first - f)) best = m;
    return s[best];
  };
  for (const double f : {0.5, 1.0, 2.0, 2.8}) {
    const auto [line, ph] = at(r.Series[5], f);
    EXPECT_NEAR(std::remainder(ph - 2.0 * kPi * line * tau, 2.0 * kPi), 0.0, 0.02) << f;
    EXPECT_GT(at(r.Series[4], f).second, 0.99) << f;
  }
  double noiseCoherency = 0.0;
  int lines = 0;
  for (const auto& [f, coh] : r.Series[4]) {
    if (f < 0.05 || f > 0.25) continue;
    noiseCoherency += coh;
    ++lines;
  }
  ASSERT_GT(lines, 10);
  EXPECT_LT(noiseCoherency / lines, 0.15) << "smoothing over " << r.SmoothingLength << " lines";
}
