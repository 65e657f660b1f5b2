#include "analysis/directional/directional_charts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "datafiles/waf_file.h"
#include "presentation/series_text.h"
#include "testing/test_support.h"
#include "types/errors.h"

namespace {

TEST(DirectionalCharts, RoseRingStep) {
  struct TCase {
    double Fmax, H;
    std::int32_t K;
  };
  const TCase cases[] = {{0.35, 0.1, 3}, {1.5, 0.5, 3},   {2.5, 1.0, 2},
                         {6.0, 1.0, 6},  {45.0, 20.0, 2}, {0.012, 0.005, 2}};
  for (const TCase& c : cases) {
    double h = 0;
    std::int32_t K = 0;
    ASSERT_TRUE(RoseRingStep(c.Fmax, h, K)) << c.Fmax;
    EXPECT_NEAR(h, c.H, 1e-12 * c.H) << c.Fmax;
    EXPECT_EQ(K, c.K) << c.Fmax;
  }
  // No frequency limit: no rings, and the search ends.
  for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    double h = 1;
    std::int32_t K = 1;
    EXPECT_FALSE(RoseRingStep(bad, h, K));
    EXPECT_EQ(K, 0);
  }
}

// A BDM result of N = 1024 at 10 Hz, 72 directions, a peak at 87.5 degrees.
struct TResult {
  T3DWaveAnalysisResultsInputRecord In;
  T3DWaveAnalysisResultsOutputRecord Out;
  TResult(std::int32_t N, std::size_t peakDir = 17) {
    In.SampleFreq = 10.0;
    In.LengthScale = 1.0;
    In.BDMDirNo = 72;
    Out.SuccesfullBDM = true;
    Out.DataNoInFFTBlock = N;
    Out.CutOffLowBound = 0.2;
    Out.CutOffTopBound = 2.0;
    const std::size_t half = static_cast<std::size_t>(N / 2);
    Out.Series3DSpectraBDMArray.assign(half, TDynamicVectorSingle(72, 0.0f));
    Out.SeriesIncidentSpectraBDMArray.assign(half, 0.0f);
    Out.SeriesReflectedSpectraBDMArray.assign(half, 0.0f);
    for (TDynamicVectorSingle* v :
         {&Out.SeriesRefCoefBDMArray, &Out.SeriesMainDirectionIncidentLevel1BDMArray,
          &Out.SeriesMainDirectionIncidentLevel2BDMArray,
          &Out.SeriesMainDirectionReflectedLevel1BDMArray,
          &Out.SeriesMainDirectionReflectedLevel2BDMArray,
          &Out.SeriesSpreadingIncidentLevel1BDMArray, &Out.SeriesSpreadingIncidentLevel2BDMArray,
          &Out.SeriesSpreadingIncidentLevel3BDMArray, &Out.SeriesSpreadingReflectedLevel1BDMArray,
          &Out.SeriesSpreadingReflectedLevel2BDMArray, &Out.SeriesSpreadingReflectedLevel3BDMArray})
      v->assign(half, 0.5f);
    const double df = 10.0 / N;
    for (std::size_t i = 0; i < half; ++i) {
      const double f = static_cast<double>(i) * df;
      const float s = f > 0.3 && f < 1.5 ? 1.0f : 0.0f;
      Out.SeriesIncidentSpectraBDMArray[i] = s;
      Out.SeriesReflectedSpectraBDMArray[i] = 0.1f * s;
      Out.Series3DSpectraBDMArray[i][peakDir] = 0.05f * s;
      Out.SeriesMainDirectionIncidentLevel2BDMArray[i] = static_cast<float>(i);
    }
    Out.SeriesNormalisedSpreadingFunctionBDMArray.assign(72, 0.25f);
  }
};

TEST(DirectionalCharts, SeriesOfOneFileAndTheirExports) {
  const TResult r(1024);
  const TDirectionalChartData d =
      BuildDirectionalChartData(TDirectionalMethod::BDM, r.In, r.Out, true);
  ASSERT_FALSE(d.Failed);
  const double df = 10.0 / 1024;
  EXPECT_DOUBLE_EQ(d.df, df);
  EXPECT_DOUBLE_EQ(d.ThetaPeak, 17.5 * 2 * std::numbers::pi / 72);
  EXPECT_TRUE(d.LabelsLeft);  // peak at 87.5 degrees: left and top
  EXPECT_TRUE(d.LabelsTop);
  EXPECT_EQ(d.Series[bdm_series::Surface].Count(), 512u * 72u);
  EXPECT_EQ(d.Series[bdm_series::Spreading].Count(), 72u);
  EXPECT_DOUBLE_EQ(d.Series[bdm_series::Spreading].X[0], 2.5);
  // Stairs: the spectrum point i sits at (i - 0.5) df; the export puts it back at i df.
  EXPECT_DOUBLE_EQ(d.Series[0].X[0], 0.5 * df);
  const TSeriesPoints inc = DirectionalExportPoints(d, TDirectionalMethod::BDM, 0);
  const TDirectionalChartData lines =
      BuildDirectionalChartData(TDirectionalMethod::BDM, r.In, r.Out, false);
  EXPECT_EQ(inc.X, DirectionalExportPoints(lines, TDirectionalMethod::BDM, 0).X);
  EXPECT_DOUBLE_EQ(inc.X[0], df);
  EXPECT_EQ(inc.Count(), 511u);
  // The band series only inside the cut-off band where the incident density is above 1 %.
  for (double f : d.Series[bdm_series::RefCoef].X) {
    EXPECT_GT(f, 0.3);
    EXPECT_LT(f, 1.5);
  }
  // Level 3 main directions are those of level 2.
  EXPECT_EQ(d.Series[bdm_series::MainDirInc1 + 2].Y, d.Series[bdm_series::MainDirInc1 + 1].Y);
  // The 3D export: one line per frequency row and direction.
  marelog::testing::TempDir dir;
  const TSeriesPoints s3 = DirectionalExportPoints(d, TDirectionalMethod::BDM, 15);
  WriteSeries3DPointsToFile(s3.X, s3.Y, s3.Z, dir / "s.txt");
  const std::string text = marelog::testing::ReadFileBytes(dir / "s.txt");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 36864);
  // N = 8192 draws 2000 surface rows only.
  const TResult big(8192);
  EXPECT_EQ(BuildDirectionalChartData(TDirectionalMethod::BDM, big.In, big.Out, true)
                .Series[bdm_series::Surface]
                .Count(),
            2000u * 72u);
}

TEST(DirectionalCharts, RoseRingsLabelsAndRays) {
  struct TCase {
    std::size_t PeakDir;
    bool Left, Top;
  };
  for (const TCase& c : {TCase{17, true, true}, TCase{36, false, false}, TCase{54, false, true}}) {
    const TResult r(1024, c.PeakDir);
    const TDirectionalChartData d =
        BuildDirectionalChartData(TDirectionalMethod::BDM, r.In, r.Out, true);
    EXPECT_EQ(d.LabelsLeft, c.Left) << c.PeakDir;
    EXPECT_EQ(d.LabelsTop, c.Top) << c.PeakDir;
    ASSERT_GT(d.Rings, 0);
    EXPECT_EQ(d.RingLabels.size(), static_cast<std::size_t>(d.Rings));
    EXPECT_EQ(d.RayLabels.size(), 12u);
    EXPECT_EQ(d.RayLabels[3], "90\xC2\xB0");
    EXPECT_NEAR(d.RayX[3], 1.1 * d.RingStep * d.Rings, 1e-12);  // 90 degrees points right
    for (const TRoseCell& cell : d.Rose) {
      EXPECT_GT(cell.R0, 0.2);
      EXPECT_LT(cell.R0, 2.0);
    }
  }
  // A failed method: no series, no rings.
  TResult failed(1024);
  failed.Out.Series3DSpectraBDMArray.clear();
  EXPECT_TRUE(
      BuildDirectionalChartData(TDirectionalMethod::BDM, failed.In, failed.Out, true).Failed);
}

TEST(DirectionalCharts, StandardSpreadingDistribution) {
  const TSeriesPoints g = StandardSpreadingPoints(0, 30.0, 20.0);
  ASSERT_EQ(g.Count(), 183u);
  EXPECT_DOUBLE_EQ(g.X[0], 300.0);
  EXPECT_EQ(g.Y[0], 0.0);
  EXPECT_DOUBLE_EQ(g.X[91], 30.0);
  EXPECT_DOUBLE_EQ(g.Y[91], 1.0);
  EXPECT_DOUBLE_EQ(g.X[182], 120.0);
  EXPECT_EQ(g.Y[182], 0.0);
  // Gaussian at one sigma from the peak: exp(-1/2).
  EXPECT_NEAR(g.Y[91 + 20], std::exp(-0.5), 1e-12);
  const TSeriesPoints w = StandardSpreadingPoints(1, 350.0, 10.0);
  EXPECT_DOUBLE_EQ(w.X[0], 260.0);
  EXPECT_DOUBLE_EQ(w.X[101], 360.0);
  EXPECT_DOUBLE_EQ(w.X[102], 1.0);  // 361 reduced once
  EXPECT_DOUBLE_EQ(w.X[182], 80.0);
  EXPECT_EQ(SpreadingParameterLabel(3), "Spreading Parameter A");
  EXPECT_THROW(StandardSpreadingPoints(3, 0.0, 1e6), EMarelogError);  // exp overflows
}

// The spreading dialog's start values: nothing without two files, a valid selection and a
// successful result of the chart's method; no parameter where the spreading is wider than the
// type reaches (a uniform half range); the numbers with two decimals.
TEST(DirectionalCharts, StandardSpreadingPrefillNeedsAResultOfTheMethod) {
  T3DWaveAnalysisResultsOutputArray out(2);
  for (auto& r : out) {
    r.SuccesfullBDM = true;
    r.BDM_teta_I2 = 87.456;
    r.BDM_sigma_I2 = 20.0;
    r.BDM_SI3 = 7.0;
  }
  const auto bdm = TDirectionalMethod::BDM;
  EXPECT_FALSE(StandardSpreadingPrefill(1, bdm, 1, out, 0));   // one file
  EXPECT_FALSE(StandardSpreadingPrefill(1, bdm, 2, out, -1));  // no selection
  EXPECT_FALSE(StandardSpreadingPrefill(1, bdm, 2, out, 2));
  EXPECT_FALSE(StandardSpreadingPrefill(1, TDirectionalMethod::MLM, 2, out, 0));  // no MLM result
  out[1].SuccesfullBDM = false;
  EXPECT_FALSE(StandardSpreadingPrefill(1, bdm, 2, out, 1));
  const auto f = StandardSpreadingPrefill(0, bdm, 2, out, 0);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->MainDir, "87.46");
  EXPECT_EQ(f->SpreadingPar, "20.00");
  // 60 degrees is wider than cos^(2 s1) reaches (52 degrees) but not than exp(A cos) (104).
  out[0].BDM_sigma_I2 = 60.0;
  const auto s1 = StandardSpreadingPrefill(2, bdm, 2, out, 0);
  ASSERT_TRUE(s1);
  EXPECT_EQ(s1->MainDir, "87.46");
  EXPECT_EQ(s1->SpreadingPar, "");
  const auto A = StandardSpreadingPrefill(3, bdm, 2, out, 0);
  ASSERT_TRUE(A);
  EXPECT_NE(A->SpreadingPar, "");
}

TEST(DirectionalCharts, WAFCorrectionFromTheChartsSpectrum) {
  // Bars from 0.1 Hz, 0.02 Hz wide, drawn as stairs; lambda 25.
  const TDynamicVector x = {0.1, 0.12, 0.14};
  struct TCase {
    const char* Name;
    TDynamicVector Measured;
    const TDynamicMatrix* Previous;
    std::vector<std::pair<double, double>> Expected;
  };
  const TDynamicMatrix previous = {{0.0, 1.0}, {0.5, 2.0}, {1.0, 4.0}};
  const TDynamicVector tx = {0.0, 1.0};
  const TDynamicVector ty = {1.0, 1.0};
  const double shift = SpectrumSeriesShift(x, true);
  const TCase cases[] = {
      {"equal", {1.0, 1.0, 1.0}, nullptr, {{0.55, 1.0}, {0.65, 1.0}, {0.75, 1.0}}},
      {"four times", {4.0, 4.0, 4.0}, nullptr, {{0.55, 0.5}, {0.65, 0.5}, {0.75, 0.5}}},
      {"ratio bounds excluded", {20.0, 1.0 / 0.05, 1.0}, nullptr, {{0.75, 1.0}}},
      {"chained", {1.0, 1.0, 1.0}, &previous, {{0.55, 2.2}, {0.65, 2.6}, {0.75, 3.0}}},
  };
  for (const TCase& c : cases) {
    const TWAFCorrection w = MakeWAFCorrection(x, c.Measured, shift, tx, ty, 25.0, c.Previous);
    ASSERT_EQ(w.Frequency.size(), c.Expected.size()) << c.Name;
    for (std::size_t k = 0; k < c.Expected.size(); ++k) {
      EXPECT_NEAR(w.Frequency[k], c.Expected[k].first, 1e-12) << c.Name;
      EXPECT_NEAR(w.Factor[k], c.Expected[k].second, 1e-12) << c.Name;
    }
  }
  // Below the first row of the previous table: between (0, 1.0) and (0.5, 2.0).
  const TDynamicVector low = {0.04, 0.06};
  const TWAFCorrection w = MakeWAFCorrection(low, {1.0, 1.0}, 0.0, tx, ty, 25.0, &previous);
  ASSERT_EQ(w.Frequency.size(), 2u);
  EXPECT_NEAR(w.Frequency[0], 0.2, 1e-12);
  EXPECT_NEAR(w.Factor[0], 1.4, 1e-12);
}

// Ring labels stand between two compass rays where the rose holds the least energy: not over a
// sea drawn in the lower right, and on the lower right when that is empty.
TEST(DirectionalCharts, RoseRingLabelsAvoidTheData) {
  constexpr double deg = std::numbers::pi / 180.0;
  auto sea = [&](double centreDeg, double halfWidthDeg) {
    std::vector<TRoseCell> cells;
    for (double a = centreDeg - halfWidthDeg; a < centreDeg + halfWidthDeg; a += 5.0) {
      for (double r = 0.2; r < 1.0; r += 0.1)
        cells.push_back({r, r + 0.1, a * deg, (a + 5) * deg, 1.0});
    }
    return cells;
  };
  EXPECT_NEAR(QuietestRoseAngle(std::vector<TRoseCell>{}) / deg, 315.0, 1e-9);
  EXPECT_NEAR(QuietestRoseAngle(sea(60.0, 40.0)) / deg, 315.0, 1e-9);
  // A sea across the lower right and the upper right quadrants leaves the lower left.
  EXPECT_NEAR(QuietestRoseAngle(sea(0.0, 80.0)) / deg, 225.0, 1e-9);
  // Everywhere but one sector: that sector.
  std::vector<TRoseCell> ring;
  for (double a = 0.0; a < 360.0; a += 5.0) {
    if (a >= 90.0 && a < 120.0) continue;
    ring.push_back({0.3, 0.4, a * deg, (a + 5) * deg, 2.0});
  }
  EXPECT_NEAR(QuietestRoseAngle(ring) / deg, 105.0, 1e-9);
}

}  // namespace
