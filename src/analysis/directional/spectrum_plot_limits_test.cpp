#include "analysis/directional/spectrum_plot_limits.h"

#include <gtest/gtest.h>

namespace {
T3DWaveAnalysisResultsInputRecord Input(bool down, double fs, double target, double lambda = 1.0) {
  T3DWaveAnalysisResultsInputRecord in;
  in.EnableDownSampling = down;
  in.SampleFreq = fs;
  in.DownSamplingFrequency = target;
  in.LengthScale = lambda;
  return in;
}

T3DWaveAnalysisResultsOutputRecord Output(std::int32_t N) {
  T3DWaveAnalysisResultsOutputRecord out;
  out.SuccesfullBDM = out.SuccesfullMLM = true;
  out.DataNoInFFTBlock = N;
  out.SeriesIncidentSpectraBDMArray.assign(N / 2, 0.0f);
  out.SeriesReflectedSpectraBDMArray.assign(N / 2, 0.0f);
  out.SeriesIncidentSpectraMLMArray.assign(N / 2, 0.0f);
  out.SeriesReflectedSpectraMLMArray.assign(N / 2, 0.0f);
  return out;
}

TEST(SpectrumPlotLimits, DownSamplingSteps) {
  EXPECT_EQ(DownSamplingStepOf(true, 100.0, 40.0), 2);
  EXPECT_EQ(DownSamplingStepOf(true, 100.0, 50.0), 1);
  EXPECT_EQ(DownSamplingStepOf(true, 20.0, 40.0), 0);
  EXPECT_EQ(DownSamplingStepOf(false, 100.0, 40.0), 0);
  EXPECT_EQ(DownSamplingStepOf(true, 100.0, 0.0), 0);
}

TEST(SpectrumPlotLimits, PeakAndCumulativeEnergy) {
  // 100 Hz down-sampled to 50 Hz (step 1), lambda 4, N 64: bin i is i * 50 / 2 / 64 Hz.
  const auto in = Input(true, 100.0, 50.0, 4.0);
  const double df = 50.0 / 2.0 / 64.0;
  std::int32_t step = -1;
  double fmax = -1, smax = -1;
  {
    auto out = Output(64);
    out.SeriesIncidentSpectraBDMArray[10] = 2.0f;  // all energy in one bin
    EXPECT_TRUE(GetBDMSpectrumPlotLimits(in, out, step, fmax, smax));
    EXPECT_EQ(step, 1);
    EXPECT_DOUBLE_EQ(fmax, 3.0 * 10 * df);
    EXPECT_EQ(smax, 2.0);
  }
  {
    // Two equal peaks, the lower bin sets fp; a long flat tail sets f99 beyond 3 fp.
    auto out = Output(64);
    out.SeriesReflectedSpectraMLMArray[2] = 5.0f;
    out.SeriesIncidentSpectraMLMArray[4] = 5.0f;
    for (int i = 5; i < 32; ++i) out.SeriesIncidentSpectraMLMArray[i] = 0.5f;
    EXPECT_TRUE(GetMLMSpectrumPlotLimits(in, out, step, fmax, smax));
    EXPECT_EQ(smax, 5.0);
    // total 23.5; 99 % is reached at bin 31 (cumulative before bin 31 is 23.0 < 23.265)
    EXPECT_DOUBLE_EQ(fmax, 31 * df);
  }
}

TEST(SpectrumPlotLimits, FailedMethodAndSpectraWithoutEnergy) {
  const auto in = Input(false, 20.0, 0.0);
  std::int32_t step = -1;
  double fmax = -1, smax = -1;
  auto out = Output(64);
  out.SuccesfullBDM = false;
  EXPECT_TRUE(GetBDMSpectrumPlotLimits(in, out, step, fmax, smax));
  EXPECT_EQ(fmax, 1.0);
  EXPECT_EQ(smax, 0.0);
  // All zero: no usable axis, which the caller must show as no energy.
  EXPECT_FALSE(GetMLMSpectrumPlotLimits(in, out, step, fmax, smax));
  EXPECT_EQ(fmax, 0.0);
  EXPECT_EQ(smax, 0.0);
  // Spectra shorter than N/2 are read only as far as they go.
  out.SeriesIncidentSpectraMLMArray.resize(3);
  out.SeriesIncidentSpectraMLMArray[1] = 1.0f;
  EXPECT_TRUE(GetMLMSpectrumPlotLimits(in, out, step, fmax, smax));
  EXPECT_DOUBLE_EQ(fmax, 3.0 * 20.0 / 64.0);
}
}  // namespace
