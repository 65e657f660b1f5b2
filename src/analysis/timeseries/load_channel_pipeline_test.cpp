#include "analysis/timeseries/load_channel_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "numeric/fir_filter.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

TEST(LoadChannelPipeline, ThresholdsByType) {
  struct TCase {
    int type;
    double value, factor, expected;
  };
  for (const TCase c : {TCase{0, 5.0, 1000.0, 0.0}, TCase{1, 5.0, 1000.0, 5000.0},
                        TCase{2, 5.0, 1000.0, 5.0}, TCase{1, -2.0, 10000.0, -20000.0}}) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(LoadThreshold(c.type, c.value, c.factor), c.expected);
  }
}

TEST(LoadChannelPipeline, PeakCountRemarks) {
  const std::string head =
      "Not enough peaks to give reliable estimates on forces with a low exceedance probabillity (<";
  struct TCase {
    int nMin, nMax;
    std::string comment;
    int level;
  };
  for (const TCase& c : {TCase{400, 2000, head + "0.5%).", 1}, TCase{2000, 500, head + "0.4%).", 1},
                         TCase{1000, 1000, "", 0}, TCase{999, 5000, head + "0.2%).", 1},
                         TCase{3, 3, head + "66.7%).", 1}}) {
    SCOPED_TRACE(c.nMin);
    const TLoadRemark r = CheckLoadPeakCount("forces", c.nMin, c.nMax);
    EXPECT_EQ(r.Comment, c.comment);
    EXPECT_EQ(r.Level, c.level);
  }
  EXPECT_EQ(CheckLoadPeakCount("moments", 500, 5000).Comment,
            "Not enough peaks to give reliable estimates on moments with a low exceedance "
            "probabillity (<0.4%).");
  // No minima (thresholds above every trough): the share of two peaks among none.
  EXPECT_THROW(CheckLoadPeakCount("forces", 0, 5000), EMarelogError);
}

TEST(LoadChannelPipeline, RunUpWaveCountRemarks) {
  const std::string head =
      "Not enough run-ups/run-downs to give reliable estimates on tbhose with a low exceedance "
      "probabillity (<";
  EXPECT_EQ(CheckRunUpWaveCount(99).Comment, head + "2%).");
  EXPECT_EQ(CheckRunUpWaveCount(99).Level, 1);
  EXPECT_EQ(CheckRunUpWaveCount(50).Comment, head + "4%).");
  EXPECT_EQ(CheckRunUpWaveCount(100).Comment, "");
  EXPECT_EQ(CheckRunUpWaveCount(100).Level, 0);
  EXPECT_THROW(CheckRunUpWaveCount(0), EMarelogError);
}

TEST(LoadChannelPipeline, BandPassEnergyRemarks) {
  struct TCase {
    double ratio;
    std::string comment;
    int level;
  };
  const std::string tail = " % of the energy is removed by bandpass filter.";
  for (const TCase& c :
       {TCase{0.925, "7.5" + tail, 1}, TCase{0.9, "10.0" + tail, 1}, TCase{0.8, "20.0" + tail, 2},
        TCase{0.96, "", 0}, TCase{0.95, "", 0}, TCase{0.85, "15.0" + tail, 1}}) {
    SCOPED_TRACE(c.ratio);
    const TLoadRemark r = CheckLoadBandPassEnergy(c.ratio);
    EXPECT_EQ(r.Comment, c.comment);
    EXPECT_EQ(r.Level, c.level);
  }
  EXPECT_THROW(CheckLoadBandPassEnergy(std::nan("")), EMarelogError);
}

TEST(LoadChannelPipeline, SpectrumBlockLength) {
  struct TCase {
    double fs;
    int skip;
    long long n;
    int expected;
  };
  // 50 s of model time per block at least, then 4 to 40 blocks advanced by 0.8 B.
  for (const TCase c : {TCase{20.0, 0, 36000, 2048},   // 1024 gives 43 blocks -> 2048: 21
                        TCase{20.0, 0, 33000, 1024},   // 1024 gives 40 blocks
                        TCase{100.0, 0, 10000, 2048},  // 8192 -> 1 block -> halved to 2048: 5
                        TCase{100.0, 3, 10000, 2048},  // 25 Hz: 2048 (82 s) gives 5 blocks
                        TCase{10.0, 0, 4, 1}, TCase{10.0, 0, 7, 1}, TCase{10.0, 0, 8, 2}}) {
    SCOPED_TRACE(c.n);
    const int B = LoadSpectrumBlockLength(c.fs, c.skip, c.n);
    EXPECT_EQ(B, c.expected);
    const double blocks = std::floor(static_cast<double>(c.n - B) / std::nearbyint(0.8 * B) + 1);
    EXPECT_GE(blocks, 4);
  }
  for (const long long n : {0LL, 1LL, 3LL}) {
    try {
      LoadSpectrumBlockLength(20.0, 0, n);
      ADD_FAILURE() << n;
    } catch (const EMarelogError& e) {
      EXPECT_STREQ(e.what(), "Too few samples.");
    }
  }
}

TEST(LoadChannelPipeline, PeakSpacing) {
  EXPECT_EQ(LoadPeakSpacing(true, 7, 10.0, 0.5), 6);  // 0.3 of a 20-sample period
  EXPECT_EQ(LoadPeakSpacing(true, 7, 10.0, 0.0), 0);
  EXPECT_EQ(LoadPeakSpacing(false, 7, 10.0, 0.5), 7);
}

// Gaussian-like sea of 40 components: a share Below of the variance between 0.3 and 1 Hz, the
// rest between 2.5 and 4 Hz (a sum of many phases has no plateau at its extremes that the
// clipping check would flag).
TDynamicVector Sea(std::size_t n, double fs, double Below, TDynamicVector* LowPart = nullptr) {
  TDynamicVector x(n, 0.0);
  if (LowPart) LowPart->assign(n, 0.0);
  std::uint64_t state = 12345;
  const auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (int c = 0; c < 40; ++c) {
    const bool low = c < 20;
    const double f = low ? 0.3 + 0.7 * next() : 2.5 + 1.5 * next();
    const double a = std::sqrt(2.0 * (low ? Below : 1.0 - Below) / 20.0);
    const double phi = 2 * std::numbers::pi * next();
    for (std::size_t k = 0; k < n; ++k) {
      const double v = a * std::cos(2 * std::numbers::pi * f * static_cast<double>(k) / fs + phi);
      x[k] += v;
      if (low && LowPart) (*LowPart)[k] += v;
    }
  }
  return x;
}

TLoadPipelineSettings LowPassAt(double fs, double top) {
  TLoadPipelineSettings s;
  s.SampleFreq = fs;
  s.LengthScale = 1.0;
  s.HasCorrectionStep = false;
  s.DoBandPass = true;
  s.BandPass.DoLowPassFiltfpIndependent = true;
  s.BandPass.CutOffTopBoundLimit = top;
  s.BandPass.LowPassFiltfpIndependentScale = 1;
  return s;
}

// What a run of the pipeline on one series tells through its comment and reliability hooks.
struct THookedRun {
  std::string Comments;
  std::int32_t Reliability = 0;
  TLoadPipelineOutcome Out;
};

// Runs the pipeline on x (filtered in place) with hooks on one comment and one reliability.
THookedRun RunHooked(TDynamicVector& x, const TLoadPipelineSettings& s) {
  THookedRun run;
  TLoadPipelineHooks hooks;
  hooks.Comments = {&run.Comments};
  hooks.Reliabilities = {&run.Reliability};
  RunLoadChannelPipeline({&x}, s, hooks, run.Out);
  return run;
}

TEST(LoadChannelPipeline, BandPassKeepsTheBandAndReportsTheEnergyRemoved) {
  struct TCase {
    double keptShare;  // of the variance, in the component below the cut-off
    int level;
  };
  for (const TCase c : {TCase{0.9, 1}, TCase{0.8, 2}, TCase{0.97, 0}}) {
    SCOPED_TRACE(c.keptShare);
    TDynamicVector low;
    TDynamicVector x = Sea(20000, 20.0, c.keptShare, &low);
    auto [comments, reliability, out] = RunHooked(x, LowPassAt(20.0, 1.5));
    ASSERT_FALSE(out.Failed()) << out.ErrorText;
    EXPECT_EQ(out.CutOffLowBound, 0.0);
    EXPECT_EQ(out.CutOffTopBound, 1.5);
    EXPECT_GE(out.PeakFrequency, 0.25);
    EXPECT_LE(out.PeakFrequency, 1.05);
    EXPECT_NEAR(out.EnergyRatio, c.keptShare, 0.01);
    EXPECT_EQ(reliability, c.level);
    EXPECT_EQ(comments, CheckLoadBandPassEnergy(out.EnergyRatio).Comment);
    EXPECT_EQ(comments.empty(), c.level == 0);
    // The high components are gone from the filtered series (middle part, away from the taper).
    double maxAbs = 0.0;
    for (std::size_t k = 5000; k < 15000; ++k) maxAbs = std::max(maxAbs, std::fabs(x[k] - low[k]));
    EXPECT_LT(maxAbs, 0.02);
  }
}

TEST(LoadChannelPipeline, TwoSeriesTakeTheWorseEnergyAndTheSummedPeak) {
  // Series 1 keeps all its energy, series 2 only 80 %: the worse one counts for both comments.
  TDynamicVector a = Sea(20000, 20.0, 1.0);
  TDynamicVector b = Sea(20000, 20.0, 0.8);
  std::string cF, cM;
  std::int32_t rF = 0, rM = 0;
  TLoadPipelineHooks hooks;
  hooks.Comments = {&cF, &cM};
  hooks.Reliabilities = {&rF, &rM};
  TLoadPipelineOutcome out;
  RunLoadChannelPipeline({&a, &b}, LowPassAt(20.0, 1.5), hooks, out);
  ASSERT_FALSE(out.Failed()) << out.ErrorText;
  EXPECT_NEAR(out.EnergyRatio, 0.8, 0.01);
  EXPECT_EQ(rF, 2);
  EXPECT_EQ(rM, 2);
  EXPECT_EQ(cF, cM);
  EXPECT_FALSE(cF.empty());
}

TEST(LoadChannelPipeline, NoPeakInsideTheBandFailsTheBandPass) {
  // A silent series under fixed cut-offs: no positive bin, so the taper of five peak periods
  // divides by zero. The spacings can still be derived (the peak pass has run).
  TDynamicVector x(4000, 0.0);
  TLoadPipelineSettings s = LowPassAt(20.0, 9.0);
  std::int32_t rel = 0;
  TLoadPipelineHooks hooks;
  hooks.Reliabilities = {&rel};
  TLoadPipelineOutcome out;
  RunLoadChannelPipeline({&x}, s, hooks, out);
  EXPECT_EQ(out.ErrorText, "Error in bandpass filtering. Division by zero.");
  EXPECT_TRUE(out.PeakFrequencyKnown);
  EXPECT_EQ(out.PeakFrequency, 0.0);
  // The run-up taper does not follow the peak: the same series is filtered.
  s.TaperFromPeakPeriod = false;
  s.PeakInsideBand = false;
  RunLoadChannelPipeline({&x}, s, hooks, out);
  EXPECT_EQ(out.ErrorText, "Error in bandpass filtering. Division by zero.")
      << "no energy before filtering: the energy ratio is 0/0";
}

TEST(LoadChannelPipeline, TooFewSamplesForTheBlockOrTheCorrectionFilter) {
  for (const std::size_t n : {0u, 3u}) {
    TDynamicVector x(n, 1.0);
    TLoadPipelineSettings s;
    s.SampleFreq = 20.0;
    TLoadPipelineHooks hooks;
    TLoadPipelineOutcome out;
    RunLoadChannelPipeline({&x}, s, hooks, out);
    EXPECT_EQ(out.ErrorText, "Error in time domain analysis. Too few samples.");
  }
  // Nine samples: an automatic correction filter length of 0.
  TDynamicVector x = {1, 2, 3, 4, 5, 4, 3, 2, 1};
  TLoadPipelineSettings s;
  s.SampleFreq = 20.0;
  s.DynamicalAmpCorrection = true;
  s.AutomaticFilterLength = true;
  s.EigenFreq = 5.0;
  s.DampingRatio = 0.05;
  s.CutOffFactor = 0.8;
  TLoadPipelineHooks hooks;
  TLoadPipelineOutcome out;
  RunLoadChannelPipeline({&x}, s, hooks, out);
  EXPECT_EQ(out.ErrorText, "Error in time domain analysis. Too few samples.");
  EXPECT_EQ(out.FilterLength, 0);
  // Without the correction the same series passes (the length is only stored).
  s.DynamicalAmpCorrection = false;
  RunLoadChannelPipeline({&x}, s, hooks, out);
  EXPECT_FALSE(out.Failed()) << out.ErrorText;
}

TEST(LoadChannelPipeline, DynamicAmplificationCorrectionGivesTheLoadBack) {
  // A load cell of 10 Hz and damping 0.2 at 200 Hz (model scale) under a unit load at 5, 7 and
  // 10 Hz reads the closed-form steady state of a single-degree-of-freedom system,
  // |H| cos(w t - atan2(2 zeta r, 1 - r^2)) with |H| = 1 / sqrt((1 - r^2)^2 + (2 zeta r)^2).
  // The correction (cut-off twice the eigenfrequency) must give the load back within 2 % of its
  // amplitude, whatever length scale the frequencies are given on.
  const double fs = 200.0, fn = 10.0, zeta = 0.2;
  const int n = 6000, L = 401;
  for (const double scale : {1.0, 25.0}) {
    for (const double f : {5.0, 7.0, 10.0}) {
      SCOPED_TRACE(scale);
      SCOPED_TRACE(f);
      const double r = f / fn, a = 1.0 - r * r, b = 2.0 * zeta * r;
      const double gain = 1.0 / std::sqrt(a * a + b * b), lag = std::atan2(b, a);
      const double w = 2.0 * std::numbers::pi * f / fs;
      TDynamicVector x(n);
      for (int i = 0; i < n; ++i) x[i] = gain * std::cos(w * i - lag);
      TLoadPipelineSettings s;
      s.SampleFreq = fs;
      s.LengthScale = scale;
      s.DynamicalAmpCorrection = true;
      s.FilterLengthDefault = L;
      s.EigenFreq = fn;
      s.DampingRatio = zeta;
      s.CutOffFactor = 2.0;
      TLoadPipelineHooks hooks;
      TLoadPipelineOutcome out;
      RunLoadChannelPipeline({&x}, s, hooks, out);
      ASSERT_FALSE(out.Failed()) << out.ErrorText;
      double worst = 0.0;
      for (int i = L; i < n - L; ++i) worst = std::max(worst, std::fabs(x[i] - std::cos(w * i)));
      EXPECT_LE(worst, 0.02);
    }
  }
}

TEST(LoadChannelPipeline, CorrectionGainAboveTheBoundIsToldAndNoiseGrowsWithIt) {
  // A load cell of 5 Hz, damping 0.05, sampled at 100 Hz, under a slow load (0.3 to 1 Hz) with
  // white sensor noise of 1 % of the load's RMS. The correction's largest gain is the closed form
  // sqrt((1 - r^2)^2 + (2 zeta r)^2) at the top of the corrected band, r = min(cut-off, fs / 2)
  // / fn, or the kernel's overshoot just below the cut-off where that is higher (within 15 % of
  // it); white noise leaves it with the RMS gain sqrt(mean of G^2 over 0 .. fs / 2), here many
  // times the input noise. A cut-off of twice the eigenfrequency (gain 3) says nothing of the
  // gain; four times (15) raises level 1; no cut-off (1e99, gain 24 at Nyquist) level 2. The
  // noise above a cut-off counts as load there: its share is the closed form of white noise
  // weighted by G^2 against the load's energy.
  const double fs = 100.0, fn = 5.0, zeta = 0.05;
  const std::size_t n = 40000;
  const TDynamicVector load = Sea(n, fs, 1.0);
  TDynamicVector noise(n);
  std::uint64_t state = 99;
  for (double& v : noise) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    v = 0.01 * std::sqrt(12.0) * (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5);
  }
  struct TCase {
    double factor;
    int level;
  };
  for (const TCase c : {TCase{2.0, 0}, TCase{4.0, 1}, TCase{1e99 / fn, 2}}) {
    SCOPED_TRACE(c.factor);
    const double r = std::min(c.factor * fn, fs / 2) / fn;
    const double closed = std::hypot(1 - r * r, 2 * zeta * r);
    TLoadPipelineSettings s;
    s.SampleFreq = fs;
    s.DynamicalAmpCorrection = true;
    s.FilterLengthDefault = 401;
    s.EigenFreq = fn;
    s.DampingRatio = zeta;
    s.CutOffFactor = c.factor;
    TDynamicVector clean = load, noisy = load;
    for (std::size_t k = 0; k < n; ++k) noisy[k] += noise[k];
    auto [comments, reliability, out] = RunHooked(noisy, s);
    ASSERT_FALSE(out.Failed()) << out.ErrorText;
    EXPECT_GE(out.CorrectionLargestGain, closed * (1 - 1e-9));
    EXPECT_LE(out.CorrectionLargestGain, 1.15 * closed);
    EXPECT_EQ(comments.find("1/|H| of the load cell") != std::string::npos, c.level > 0)
        << comments;
    // G^2 of the noise (variance 1e-4, flat to fs / 2) below and above the cut-off, against the
    // load's (variance 1 at 0.3 to 1 Hz, where G^2 is 0.92 to 1).
    double noiseBelow = 0.0, noiseAbove = 0.0, loadG2 = 0.0;
    for (int b = 0; b < 2000; ++b) {
      const double f = (b + 0.5) * (fs / 2) / 2000, q = f / fn;
      const double g2 = std::pow(1 - q * q, 2) + std::pow(2 * zeta * q, 2);
      (f < c.factor * fn ? noiseBelow : noiseAbove) += 1e-4 * g2 / 2000;
      const double fl = 0.3 + 0.7 * (b + 0.5) / 2000, ql = fl / fn;
      loadG2 += (std::pow(1 - ql * ql, 2) + std::pow(2 * zeta * ql, 2)) / 2000;
    }
    const double share = noiseAbove / (loadG2 + noiseBelow + noiseAbove);
    EXPECT_NEAR(out.EnergyAboveCorrectionCutOff, share, 0.1 * share + 1e-3);
    EXPECT_EQ(reliability,
              std::max(c.level, CheckEnergyAboveCorrectionCutOff(share, c.factor).Level));
    TLoadPipelineHooks quiet;
    RunLoadChannelPipeline({&clean}, s, quiet, out);
    // The corrected noise against the closed-form RMS gain of white noise (to 15 %: the kernel's
    // finite length and the Gibbs ripple at the cut-off).
    double mean2 = 0.0;
    const int bins = 2000;
    for (int b = 0; b < bins; ++b) {
      const double f = (b + 0.5) * (fs / 2) / bins;
      const double q = f / fn;
      if (f < c.factor * fn) mean2 += (std::pow(1 - q * q, 2) + std::pow(2 * zeta * q, 2)) / bins;
    }
    double in2 = 0.0, out2 = 0.0;
    for (std::size_t k = 1000; k < n - 1000; ++k) {
      in2 += noise[k] * noise[k];
      out2 += (noisy[k] - clean[k]) * (noisy[k] - clean[k]);
    }
    EXPECT_NEAR(std::sqrt(out2 / in2), std::sqrt(mean2), 0.15 * std::sqrt(mean2));
  }
}

// A load of known spectrum and the reading a load cell (eigenfrequency fn, damping zeta) gives
// of it: 20 cosines of random phase in each of two bands, the high band carrying the share High
// of the variance. The transducer multiplies a cosine of r = f / fn by
// |H| = 1 / sqrt((1 - r^2)^2 + (2 zeta r)^2) and delays it by atan2(2 zeta r, 1 - r^2).
struct TCellLoad {
  TDynamicVector Load, Reading;
};

TCellLoad LoadThroughCell(std::size_t n, double fs, double fn, double zeta, double Low0,
                          double Low1, double High0, double High1, double High) {
  TCellLoad out{TDynamicVector(n, 0.0), TDynamicVector(n, 0.0)};
  std::uint64_t state = 777;
  const auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (int c = 0; c < 40; ++c) {
    const bool low = c < 20;
    const double f = low ? Low0 + (Low1 - Low0) * next() : High0 + (High1 - High0) * next();
    const double a = std::sqrt(2.0 * (low ? 1.0 - High : High) / 20.0);
    const double phi = 2 * std::numbers::pi * next();
    const double r = f / fn;
    const double h = 1.0 / std::hypot(1 - r * r, 2 * zeta * r);
    const double lag = std::atan2(2 * zeta * r, 1 - r * r);
    const double w = 2 * std::numbers::pi * f / fs;
    for (std::size_t k = 0; k < n; ++k) {
      out.Load[k] += a * std::cos(w * static_cast<double>(k) + phi);
      out.Reading[k] += a * h * std::cos(w * static_cast<double>(k) + phi - lag);
    }
  }
  return out;
}

TEST(LoadChannelPipeline, LoadShareAboveTheCorrectionCutOffIsTheLoadsNotTheReadings) {
  // Loads of known spectrum read through the load cell: the comment gives the load's share
  // above the cut-off (the reading's own is a small part of it above the resonance), and that
  // share is what the corrected load misses: its relative RMS error squared. A load below the
  // cut-off says nothing.
  struct TCase {
    double fs, fn, zeta, factor, low0, low1, high0, high1, high;
    int level;
  };
  for (const TCase& c : {
           TCase{200, 10, 0.2, 2, 1, 8, 22, 40, 0.206, 2},  // 0.3 % of the reading's energy
           TCase{200, 10, 0.2, 2, 1, 8, 22, 40, 0.67, 2},   // 2 % of the reading's
           TCase{200, 10, 0.2, 2, 1, 8, 22, 40, 0.0, 0},    // below the cut-off only
           TCase{200, 10, 0.2, 2, 1, 8, 22, 40, 0.05, 1},   // level 1 below 15 %
           TCase{20, 1, 0.1, 2, 0.3, 1, 2.5, 4, 0.3, 2},    // a slow cell, a slow load
           TCase{20, 1, 0.1, 2, 0.3, 1, 2.5, 4, 0.0, 0},
       }) {
    SCOPED_TRACE(testing::Message() << c.fn << " Hz cell, share " << c.high);
    const std::size_t n = static_cast<std::size_t>(200 * c.fs);
    TCellLoad x = LoadThroughCell(n, c.fs, c.fn, c.zeta, c.low0, c.low1, c.high0, c.high1, c.high);
    TLoadPipelineSettings s;
    s.SampleFreq = c.fs;
    s.DynamicalAmpCorrection = true;
    s.FilterLengthDefault = 1001;
    s.EigenFreq = c.fn;
    s.DampingRatio = c.zeta;
    s.CutOffFactor = c.factor;
    auto [comments, reliability, out] = RunHooked(x.Reading, s);
    ASSERT_FALSE(out.Failed()) << out.ErrorText;
    EXPECT_NEAR(out.EnergyAboveCorrectionCutOff, c.high, 0.01);
    EXPECT_EQ(reliability, c.level);
    EXPECT_EQ(comments,
              CheckEnergyAboveCorrectionCutOff(out.EnergyAboveCorrectionCutOff, c.factor).Comment);
    if (c.level > 0) {
      EXPECT_NE(comments.find(FloatToStrFixed(100 * out.EnergyAboveCorrectionCutOff, 1) +
                              " % of the load's energy lies above the cut-off"),
                std::string::npos)
          << comments;
    }
    double e2 = 0.0, l2 = 0.0;
    for (std::size_t k = 1000; k < n - 1000; ++k) {
      e2 += (x.Reading[k] - x.Load[k]) * (x.Reading[k] - x.Load[k]);
      l2 += x.Load[k] * x.Load[k];
    }
    EXPECT_NEAR(e2 / l2, c.high, 0.02);
  }
}

TEST(LoadChannelPipeline, CorrectionGainIsTheAppliedKernelsLargest) {
  // A kernel cut off sharply overshoots 1 / |H| just below its cut-off. Its gain, from the
  // kernel's own response summed directly on a fine grid, is told: here 1 / |H| is 4.7 at the
  // cut-off (under the bound of 5) while the kernel multiplies by more than 5. Tapered, the
  // kernel stays under 1 / |H| and the larger of the two is 1 / |H|.
  const double fs = 200.0, fn = 10.0, zeta = 0.2, factor = 2.36;
  const double ideal = std::hypot(1 - factor * factor, 2 * zeta * factor);
  for (const bool taper : {false, true}) {
    SCOPED_TRACE(taper);
    TLoadPipelineSettings s;
    s.SampleFreq = fs;
    s.DynamicalAmpCorrection = true;
    s.FilterLengthDefault = 401;
    s.TaperFilter = taper;
    s.TaperWidth = 0.5;
    s.EigenFreq = fn;
    s.DampingRatio = zeta;
    s.CutOffFactor = factor;
    TDynamicVector kernel;
    DesignDynamicEnhancementFilter(401, taper, 0.5, fs, fn, zeta, factor * fn, kernel);
    double largest = 0.0, at = 0.0;
    for (int g = 0; g <= 20000; ++g) {
      const double w = std::numbers::pi * g / 20000;
      double re = 0.0, im = 0.0;
      for (std::size_t k = 0; k < kernel.size(); ++k) {
        re += kernel[k] * std::cos(w * static_cast<double>(k));
        im -= kernel[k] * std::sin(w * static_cast<double>(k));
      }
      if (std::hypot(re, im) > largest) {
        largest = std::hypot(re, im);
        at = w / (2 * std::numbers::pi) * fs;
      }
    }
    TDynamicVector x = LoadThroughCell(20000, fs, fn, zeta, 1, 8, 22, 40, 0.0).Reading;
    auto [comments, reliability, out] = RunHooked(x, s);
    ASSERT_FALSE(out.Failed()) << out.ErrorText;
    if (!taper) {
      ASSERT_GT(largest, 5.0);
      EXPECT_NEAR(out.CorrectionLargestGain, largest, 1e-4 * largest);
      EXPECT_LT(at, factor * fn);
      EXPECT_EQ(reliability, 1);
      EXPECT_NE(comments.find("by " + FloatToStrFixed(largest, 1) +
                              " (the correction filter's gain; 1/|H| of the load cell is " +
                              FloatToStrFixed(ideal, 1) + " at 2.36 times the eigenfrequency)"),
                std::string::npos)
          << comments;
    } else {
      ASSERT_LT(largest, ideal);
      EXPECT_NEAR(out.CorrectionLargestGain, ideal, 1e-9 * ideal);
      EXPECT_EQ(reliability, 0);
      EXPECT_EQ(comments, "");
    }
  }
}

TEST(LoadChannelPipeline, CorrectionRemarksAreFoundAmongTheComments) {
  // The reports take the correction's two sentences out of a channel's comments, whatever else
  // the comments hold and in whichever order the sentences stand.
  const std::string gain = CheckDynamicAmplificationGain(15.0, 4.0).Comment;
  const std::string share = CheckEnergyAboveCorrectionCutOff(0.125, 2.0).Comment;
  const struct {
    std::string comments, expected;
  } cases[] = {
      {"", ""},
      {"Not enough peaks to give reliable estimates.", ""},
      {"Clipped. " + gain + " Few peaks.", gain},
      {share, share},
      {"A. " + share + " B. " + gain + " C.", gain + " " + share},
  };
  for (const auto& c : cases) EXPECT_EQ(DynamicAmplificationRemarks(c.comments), c.expected);
}

TEST(LoadChannelPipeline, PeakStatisticsOfNoPeaksRaise) {
  TPeakStatistics s;
  EXPECT_THROW(LoadPeakStatistics({}, 0, s), EMarelogError);
  LoadPeakStatistics({{1.0, 0.0}, {3.0, 1.0}}, 2, s);
  EXPECT_DOUBLE_EQ(s.Ave, 2.0);
  EXPECT_DOUBLE_EQ(s.Max, 3.0);
}

TEST(LoadChannelPipeline, FitsOfPeakSets) {
  // Minima rows run from -1 down to -10 (lowest last): magnitudes 10 .. 1, descending.
  TDynamicMatrix rows;
  for (int k = 1; k <= 10; ++k) rows.push_back({-static_cast<double>(k), 0.1 * k});
  TDynamicVector v = ReversedPeakValues(rows, 10, true);
  ASSERT_EQ(v.size(), 10u);
  EXPECT_EQ(v.front(), 10.0);
  EXPECT_EQ(v.back(), 1.0);
  TExtremeValueFits f;
  FitWeibullPeakSet(v, true, f);
  ASSERT_FALSE(f.WeibullError);
  // Stored negated: the location lies above the highest minimum magnitude's negation.
  EXPECT_GT(f.XMarkWeibull, -1.0);
  EXPECT_LT(f.AWeibull, 0.0);
  FitGumbelPeakSet(v, true, f);
  ASSERT_FALSE(f.GumbelError);
  EXPECT_LT(f.AGumbel, 0.0);
  EXPECT_LT(f.BGumbel, 0.0);
  // One peak: the Weibull fit fails with zeros, the Gumbel start value raises.
  TDynamicVector one = {2.0};
  TExtremeValueFits g;
  FitWeibullPeakSet(one, true, g);
  EXPECT_TRUE(g.WeibullError);
  EXPECT_EQ(g.XMarkWeibull, 0.0);
  EXPECT_THROW(FitGumbelPeakSet(one, true, g), EMarelogError);
}

}  // namespace
