/*
 * Checks the exports by comparing the written files byte for byte, with inputs small enough to
 * work out by hand. Each test writes into its own temporary folder and reuses one output path, so
 * a later export also shows that it replaces the earlier content. The matrix test fills a run
 * model directly, without running a calculation.
 */
#include "analysis/timeseries/timeseries_exports.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analysis/timeseries/elevation_test_support.h"

namespace {

// Binary mode keeps the carriage returns, which the expected texts contain.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TXYSeries Series(TDynamicVector x, TDynamicVector y) {
  TXYSeries s;
  s.x = std::move(x);
  s.y = std::move(y);
  return s;
}

TEST(TsExports, WAFLinesScaleAndRatioBounds) {
  marelog::testing::TTempFolder dir;
  const auto out = std::filesystem::path(dir.File("waf.txt"));
  // Factor 1.2 at 0.05 Hz: target / measured = 1.44; bin 0 never enters.
  const TXYSeries spec = Series({0.0, 0.05}, {1.0, 1.0});
  // The target has no point at 0.05 Hz; it is interpolated between 0 and 0.1 Hz, where it is flat
  // at 1.44. The factor is the square root of 1.44 / 1.0, thus 1.2.
  const TXYSeries target = Series({0.0, 0.1}, {1.44, 1.44});
  ASSERT_EQ(ExportTimeSeriesWAF(out, spec, target, 2, 1.0, ""), TWAFExportResult::Written);
  const std::string text = ReadAll(out);
  EXPECT_EQ(text, " 5.00000000000000E-0002   1.20000000000000E+0000\r\n");
  // Two 23-character fields with two blanks between them: 23 + 2 + 23 = 48. The matrix rows below
  // use one blank.
  EXPECT_EQ(text.find("\r\n"), 48u);
  // Scale 25 writes the chart frequency 0.1 Hz as 0.5 Hz.
  const TXYSeries spec2 = Series({0.0, 0.1}, {1.0, 1.0});
  // The frequency is multiplied by the square root of the scale, 0.1 * 5 = 0.5, and the factor is
  // the square root of 4 / 1 = 2.
  ASSERT_EQ(ExportTimeSeriesWAF(out, spec2, Series({0.0, 0.2}, {4.0, 4.0}), 2, 25.0, ""),
            TWAFExportResult::Written);
  EXPECT_EQ(ReadAll(out), " 5.00000000000000E-0001   2.00000000000000E+0000\r\n");
  // Ratios of exactly 0.05 and 20 leave no line.
  for (double ratio : {0.05, 20.0}) {
    // Binary-exact frequencies, so that the interpolated target is exactly the ratio.
    ASSERT_EQ(ExportTimeSeriesWAF(out, Series({0.0, 0.5}, {1.0, 1.0}),
                                  Series({0.0, 0.5, 1.0}, {ratio, ratio, ratio}), 2, 1.0, ""),
              TWAFExportResult::Written);
    EXPECT_EQ(ReadAll(out), "");
  }
  // The target has two points, so the single spectrum point alone causes the refusal.
  EXPECT_EQ(ExportTimeSeriesWAF(out, Series({0.1}, {1.0}), target, 2, 1.0, ""),
            TWAFExportResult::TooFewPoints);
}

TEST(TsExports, EmptyPreviousWAFFileWritesNothing) {
  marelog::testing::TTempFolder dir;
  const auto prev = std::filesystem::path(dir.File("prev.txt"));
  { std::ofstream(prev, std::ios::binary); }
  const auto out = std::filesystem::path(dir.File("out.txt"));
  EXPECT_EQ(ExportTimeSeriesWAF(out, Series({0.0, 0.05}, {1.0, 1.0}),
                                Series({0.0, 0.1}, {1.44, 1.44}), 2, 1.0, prev.string()),
            TWAFExportResult::EmptyPrevious);
  // The previous file is checked before the writer is called, so no output file appears.
  EXPECT_FALSE(std::filesystem::exists(out));
  // A previous factor of 2 everywhere doubles the factor.
  { std::ofstream(prev, std::ios::binary) << "0.01 2\r\n1.0 2\r\n"; }
  // Spectrum and target are equal, so the new factor is 1 and the written 2 comes from the
  // previous file alone.
  ASSERT_EQ(ExportTimeSeriesWAF(out, Series({0.0, 0.5}, {1.0, 1.0}), Series({0.0, 1.0}, {1.0, 1.0}),
                                2, 1.0, prev.string()),
            TWAFExportResult::Written);
  EXPECT_EQ(ReadAll(out), " 5.00000000000000E-0001   2.00000000000000E+0000\r\n");
}

TEST(TsExports, SpectrumStairsAndMatrixRows) {
  marelog::testing::TTempFolder dir;
  const auto out = std::filesystem::path(dir.File("s.txt"));
  // Stairs: drawn at -0.25, 0.25 with bins of 0.5 Hz: written at 0 and 0.5.
  ASSERT_TRUE(ExportTimeSeriesSpectrum(out, Series({-0.25, 0.25}, {1.0, 2.0}), 0));
  EXPECT_EQ(ReadAll(out),
            " 0.00000000000000E+0000   1.00000000000000E+0000\r\n"
            " 5.00000000000000E-0001   2.00000000000000E+0000\r\n");
  EXPECT_FALSE(ExportTimeSeriesSpectrum(out, Series({0.0}, {1.0}), 0));

  TTimeSeriesRunModel m;
  m.Choices.DataType = kDataTypeForces;
  m.Inputs.Gauge1ChannelNo = {{1, 2}};
  m.Results.TimeSeriesAnalysisResultsOutputForceArray.resize(1);
  m.Results.TimeSeriesAnalysisResultsOutputForceArray[0].resize(2);
  m.Results.TimeSeriesAnalysisResultsOutputForceArray[0][1].MinForceArray = {{-300.0, 0.125}};
  // One file with two channels: entry 1 is file 0, channel index 1, the only one given peaks.
  const auto* M = SelectedResultMatrix(m, 1, TResultMatrixKind::MinForcePeaks);
  ASSERT_NE(M, nullptr);
  ExportResultMatrix(out, M);
  EXPECT_EQ(ReadAll(out), "-3.00000000000000E+0002  1.25000000000000E-0001\r\n");
  // Moment peaks come from the per-file forces-and-moments records, and this model has none.
  EXPECT_EQ(SelectedResultMatrix(m, 1, TResultMatrixKind::MinMomentPeaks), nullptr);
  ExportResultMatrix(out, nullptr);
  EXPECT_EQ(ReadAll(out), "");
}

}  // namespace
