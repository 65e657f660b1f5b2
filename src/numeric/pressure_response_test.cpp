#include "numeric/pressure_response.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "numeric/linear_wave_theory.h"
#include "types/errors.h"
#include "types/main_settings.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Rho = 1000.0;

struct TCollect : TPointSeriesSink {
  std::vector<std::pair<double, double>> Points;
  void AddXY(double x, double y) override { Points.emplace_back(x, y); }
};

// Pressure (Pa) and elevation of a sum of linear waves at a sensor at level z.
struct TRecord {
  TDynamicVector Pressure, Elevation;
};

TRecord LinearRecord(int n, double fs, double h, double z, const std::vector<int>& lines,
                     const std::vector<double>& heights) {
  TRecord r{TDynamicVector(n, 0.0), TDynamicVector(n, 0.0)};
  for (int i = 0; i < n; ++i) {
    r.Pressure[i] = -Rho * GravityAcc * z;
    for (std::size_t c = 0; c < lines.size(); ++c) {
      const double T = n / (lines[c] * fs);
      const TWaveKinematics k =
          LinearKinematics({heights[c], T, 0.0, h, 0.0, Rho, 0}, {0.0, 0.0, z, i / fs + 0.3 * c});
      r.Pressure[i] += k.pd;
      r.Elevation[i] += k.Eta;
    }
  }
  return r;
}

}  // namespace

TEST(PressureResponse, FactorLimits) {
  const double scale = Rho * GravityAcc;
  // At the still-water level, and for very long waves, pressure is hydrostatic.
  for (double f : {0.05, 0.3, 1.0}) {
    EXPECT_NEAR(PressureToElevationFactor(f, scale, 5.0, 0.0, 10.0, false), 1.0 / scale,
                1e-12 / scale);
  }
  EXPECT_NEAR(PressureToElevationFactor(0.001, scale, 5.0, -5.0, 10.0, false), 1.0 / scale,
              1e-4 / scale);
  // Deeper sensors see shorter waves attenuated: the linear depth function.
  const double f = 0.4, h = 10.0, z = -4.0;
  const double k = 2 * Pi / LinearWaveLength(1.0 / f, h);
  EXPECT_NEAR(PressureToElevationFactor(f, scale, h, z, 10.0, false) * scale,
              std::cosh(k * h) / std::cosh(k * (z + h)), 1e-9);
  // Deep water uses the exponential form.
  const double kd = 2 * Pi / LinearWaveLength(1.0, 1000.0);
  EXPECT_NEAR(PressureToElevationFactor(1.0, 1.0, 1000.0, -0.5, 10.0, false), std::exp(0.5 * kd),
              1e-9);
  // With the cut-off on, amplifications above it become 0.
  TCollect curve;
  PlotPressureTransferFunction(2.0, scale, h, z, 10.0, true, curve);
  ASSERT_EQ(curve.Points.size(), 10000u);
  EXPECT_DOUBLE_EQ(curve.Points.back().first, 2.0);
  bool cut = false;
  for (const auto& [x, y] : curve.Points) {
    EXPECT_LE(y, 10.0);
    if (y == 0.0) cut = true;
    if (!cut) {
      EXPECT_GE(y, 1.0);
    }
  }
  EXPECT_TRUE(cut);
}

TEST(PressureResponse, LinearWavePressureConvertsBackToItsElevation) {
  // The cut-off keeps rounding noise at high frequencies from being amplified without bound.
  const double fs = 4.0, h = 8.0, z = -1.0, scale = Rho * GravityAcc;
  for (int n : {1024, 1000, 999}) {  // a power of two, an even and an odd mixed-radix length
    const TRecord r = LinearRecord(n, fs, h, z, {7, 23, 61}, {0.4, 0.3, 0.05});
    TDynamicVector series = r.Pressure;
    const bool cancel = false;
    ConvertPressureSeriesToElevation(series, 0, false, fs, scale, z, h, 10.0, true, cancel);
    ASSERT_EQ(series.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) EXPECT_NEAR(series[i], r.Elevation[i], 1e-5) << n << " " << i;
  }
}

TEST(PressureResponse, HighestLineOfOddLengthKeepsBothHalves) {
  const int n = 201;
  const double fs = 4.0, h = 2.0, z = -0.2, scale = Rho * GravityAcc;
  const TRecord r = LinearRecord(n, fs, h, z, {100}, {0.02});  // line (n - 1)/2
  TDynamicVector series = r.Pressure;
  const std::atomic<bool> cancel{false};
  ConvertPressureSeriesToElevation(series, 0, false, fs, scale, z, h, 1000.0, false, cancel);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(series[i], r.Elevation[i], 1e-5) << i;
}

TEST(PressureResponse, EvenLengthLosesMeanAndNyquist) {
  const int n = 64;
  TDynamicVector series(n);
  for (int i = 0; i < n; ++i) series[i] = 5.0 + (i % 2 == 0 ? 1.0 : -1.0);
  const bool cancel = false;
  ConvertPressureSeriesToElevation(series, 0, false, 10.0, 1.0, 0.0, 5.0, 10.0, false, cancel);
  for (double v : series) EXPECT_NEAR(v, 0.0, 1e-6);
}

TEST(PressureResponse, TrimTaperAndCancel) {
  TDynamicVector series(1031, 1.0);
  for (std::size_t i = 0; i < series.size(); ++i) series[i] += std::sin(0.1 * i);
  TDynamicVector trimmed = series;
  const bool cancel = true;
  // Cancelled: trimmed to the length with the most factors and tapered, but not converted.
  ConvertPressureSeriesToElevation(trimmed, 100, true, 10.0, 1.0, 0.0, 5.0, 10.0, false, cancel);
  ASSERT_EQ(trimmed.size(), 1026u);
  EXPECT_NE(trimmed[0], series[0]);
  EXPECT_EQ(trimmed[500], series[500]);
  TDynamicVector power(1024, 0.5);
  const bool go = false;
  ConvertPressureSeriesToElevation(power, 0, true, 10.0, 1.0, 0.0, 5.0, 10.0, false, go);
  EXPECT_EQ(power.size(), 1024u);
  TDynamicVector empty;
  ConvertPressureSeriesToElevation(empty, 10, true, 10.0, 1.0, 0.0, 5.0, 10.0, false, go);
  EXPECT_TRUE(empty.empty());
}

TEST(PressureResponse, WavesAboveTheCutOffVanishAndTheOthersConvert) {
  // Three linear waves: one amplified less than the cut-off of 10, one between 10 and 20 times,
  // one far above; only the first remains in the elevation.
  const int n = 1024;
  const double fs = 4.0, h = 8.0, z = -1.0, scale = Rho * GravityAcc, cutOff = 10.0;
  const std::vector<int> lines{61, 205, 400};
  const auto amplification = [&](int line) {
    const double k = 2 * Pi / LinearWaveLength(n / (line * fs), h);
    return std::cosh(k * h) / std::cosh(k * (z + h));
  };
  ASSERT_LT(amplification(61), cutOff);
  ASSERT_GT(amplification(205), cutOff);
  ASSERT_LT(amplification(205), 2 * cutOff);
  ASSERT_GT(amplification(400), 2 * cutOff);
  const TRecord all = LinearRecord(n, fs, h, z, lines, {0.3, 0.02, 0.001});
  const TRecord kept = LinearRecord(n, fs, h, z, {61}, {0.3});
  for (const bool atomicCancel : {false, true}) {
    TDynamicVector series = all.Pressure;
    if (atomicCancel) {
      const std::atomic<bool> cancel{false};
      ConvertPressureSeriesToElevation(series, 0, false, fs, scale, z, h, cutOff, true, cancel);
    } else {
      const bool cancel = false;
      ConvertPressureSeriesToElevation(series, 0, false, fs, scale, z, h, cutOff, true, cancel);
    }
    for (int i = 0; i < n; ++i) EXPECT_NEAR(series[i], kept.Elevation[i], 1e-5) << i;
  }
  // Without the cut-off every wave comes back.
  TDynamicVector series = all.Pressure;
  const bool cancel = false;
  ConvertPressureSeriesToElevation(series, 0, false, fs, scale, z, h, cutOff, false, cancel);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(series[i], all.Elevation[i], 1e-5) << i;
}

namespace {

// Linear waves of any frequency (not on transform lines): pressure at level z and elevation.
TRecord WavesAtFrequencies(int n, double fs, double h, double z, const std::vector<double>& f,
                           const std::vector<double>& heights) {
  TRecord r{TDynamicVector(n, 0.0), TDynamicVector(n, 0.0)};
  for (int i = 0; i < n; ++i) {
    r.Pressure[i] = -Rho * GravityAcc * z;
    for (std::size_t c = 0; c < f.size(); ++c) {
      const TWaveKinematics k = LinearKinematics({heights[c], 1.0 / f[c], 0.0, h, 0.0, Rho, 0},
                                                 {0.0, 0.0, z, i / fs + 0.3 * c});
      r.Pressure[i] += k.pd;
      r.Elevation[i] += k.Eta;
    }
  }
  return r;
}

TPressureConversion Conversion(double fs, double h, double z, double cutOff, bool useCutOff,
                               std::int32_t step = 0) {
  TPressureConversion c;
  c.SampleFreq = fs;
  c.Scale = Rho * GravityAcc;
  c.Elevation = z;
  c.Depth = h;
  c.CutOff = cutOff;
  c.UseCutOff = useCutOff;
  c.DecimationStep = step;
  return c;
}

}  // namespace

TEST(PressureRecord, EverySampleIsKeptAndTheEndsConvertToo) {
  // Waves between lines, records of prime and other lengths: the elevation comes back at every
  // sample, close to it over the first and last 2 % (no taper, no cut).
  const double fs = 10.0, h = 1.0, z = -0.6;
  const std::atomic<bool> cancel{false};
  for (int n : {36007, 36000, 9973}) {
    const TRecord r = WavesAtFrequencies(n, fs, h, z, {0.43, 0.71}, {0.05, 0.02});
    TDynamicVector series = r.Pressure;
    ConvertPressureRecordToElevation(series, Conversion(fs, h, z, 10.0, true), cancel);
    ASSERT_EQ(series.size(), static_cast<std::size_t>(n));
    const int edge = n / 50;
    double ends = 0.0, middle = 0.0;
    for (int i = 0; i < n; ++i) {
      const double e = series[i] - r.Elevation[i];
      if (i < edge || i >= n - edge)
        ends += e * e;
      else
        middle = std::max(middle, std::fabs(e));
    }
    // The rms of the waves is 0.027 m; a taper of the ends would cost all of it there.
    EXPECT_LT(std::sqrt(ends / (2 * edge)), 0.1 * 0.027) << n;
    EXPECT_LT(middle, 5e-4) << n;
  }
}

TEST(PressureRecord, WithoutTheCutOffTheAmplificationIsBoundedAndSaidWhere) {
  // White pressure noise of 1 Pa on a 0.5 Hz wave, 0.7 m below still water in 1 m: without a
  // bound the highest lines would be multiplied beyond any sense.
  const double fs = 50.0, h = 1.0, z = -0.7;
  const int n = 20000;
  TRecord r = WavesAtFrequencies(n, fs, h, z, {0.5}, {0.04});
  std::mt19937 gen(5);
  std::normal_distribution<double> noise(0.0, 1.0);
  for (double& p : r.Pressure) p += noise(gen);
  TDynamicVector series = r.Pressure;
  const std::atomic<bool> cancel{false};
  const TPressureConversionReport report =
      ConvertPressureRecordToElevation(series, Conversion(fs, h, z, 0.0, false), cancel);
  ASSERT_GT(report.BoundedFrom, 0.0);
  EXPECT_EQ(report.CutOffFrom, 0.0);
  // The bound is where 1 / Kp passes kMaxPressureAmplification (linear theory, independently).
  const auto amplification = [&](double f) {
    const double k = 2.0 * Pi / LinearWaveLength(1.0 / f, h);
    return std::cosh(k * h) / std::cosh(k * (z + h));
  };
  EXPECT_GT(amplification(report.BoundedFrom), kMaxPressureAmplification);
  EXPECT_LT(amplification(report.BoundedFrom - fs / 40000.0), kMaxPressureAmplification * 1.01);
  double worst = 0.0;
  for (double v : series) {
    ASSERT_TRUE(std::isfinite(v));
    worst = std::max(worst, std::fabs(v));
  }
  EXPECT_LT(worst, 0.5);  // m: noise amplified at most 100 times, no 1e307
}

TEST(PressureRecord, DownSamplingRemovesWhatWouldAlias) {
  // 200 Hz kept at 20 Hz: a 5 Pa pick-up at 41 Hz would fold onto 1 Hz. It is removed before
  // the decimation; the 0.5 Hz wave is converted at every kept sample.
  const double fs = 200.0, h = 1.0, z = -0.3;
  const int n = 40000;
  TRecord r = WavesAtFrequencies(n, fs, h, z, {0.5}, {0.04});
  for (int i = 0; i < n; ++i) r.Pressure[i] += 5.0 * std::cos(2.0 * Pi * 41.0 * i / fs);
  const std::atomic<bool> cancel{false};
  for (const bool cut : {true, false}) {
    TDynamicVector series = r.Pressure;
    const TPressureConversionReport report =
        ConvertPressureRecordToElevation(series, Conversion(fs, h, z, 1000.0, cut, 9), cancel);
    EXPECT_GE(report.AntiAliasFrom, 10.0);
    EXPECT_LT(report.AntiAliasFrom, 10.01);
    ASSERT_EQ(series.size(), static_cast<std::size_t>((n - 1) / 10 + 1));
    double worst = 0.0;
    for (std::size_t k = n / 50 / 10; k + n / 50 / 10 < series.size(); ++k)
      worst = std::max(worst, std::fabs(series[k] - r.Elevation[10 * k]));
    EXPECT_LT(worst, 5e-4) << cut;  // m; folded, the pick-up gave a 2 mm wave
  }
}

TEST(PressureRecord, ATransducerOutsideTheWaterIsRefused) {
  struct Case {
    double h, z;
    const char* message;
  };
  for (const Case c : {Case{0.2, 0.1, "The pressure transducer lies above the still water level"},
                       Case{1.0, -1.2, "The pressure transducer lies below the bed"},
                       Case{0.0, -0.1, "The water depth must be greater than zero"},
                       Case{-1.0, -0.1, "The water depth must be greater than zero"}}) {
    TDynamicVector series(1000, 5000.0);
    const std::atomic<bool> cancel{false};
    try {
      ConvertPressureRecordToElevation(series, Conversion(10.0, c.h, c.z, 10.0, true), cancel);
      ADD_FAILURE() << c.h << " " << c.z;
    } catch (const EMarelogError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}
