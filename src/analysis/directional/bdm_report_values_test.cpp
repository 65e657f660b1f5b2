/*
 * Checks the report pages as data, before any layout: page ranges, ring spacing, captions, rose
 * geometry, chart points and the rejection of bad requests. The tests change a TTwoFiles fixture
 * where needed, wrap it with Request and look at the pages MakeBDMReport returns. The first file
 * of the fixture is a successful analysis and the second a failed one, so a two-page report covers
 * both outcomes. The last test also compares the report's rose with the chart data built for the
 * window.
 */
#include "analysis/directional/bdm_report_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/directional/bdm_report_test_support.h"
#include "analysis/directional/directional_charts.h"
#include "types/errors.h"

namespace {

using bdm_report_test::TTwoFiles;

// Stores pointers to the arrays of t, so t must stay alive until the request has been built.
// Changes made to t after this call are still seen by a later build.
TBDMReportRequest Request(const TTwoFiles& t, int start, int pages) {
  TBDMReportRequest r;
  r.InputArray = &t.In;
  r.OutputArray = &t.Out;
  r.StartPageIndex = start;
  r.NoPages = pages;
  r.ProjectInfo = t.Info;
  return r;
}

TEST(BDMReportValues, RangeIsClampedAndAnEmptyRangeBuildsNothing) {
  struct Case {
    // The first three numbers go in, one-based and inclusive; the last two are the expected
    // zero-based start and page count. The case 1..9 of 4 clamps the end, and 0..2 of 3 clamps the
    // start to the first file.
    int Start, End, Files, StartPageIndex, NoPages;
  } cases[] = {
      {1, 6, 6, 0, 6}, {3, 5, 6, 2, 3},
      {1, 9, 4, 0, 4}, {5, 6, 3, 3, 0},  // start beyond the end after a shorter file list
      {1, 0, 0, 0, 0}, {0, 2, 3, 0, 2},
  };
  for (const Case& c : cases) {
    const TBDMReportRange r = BDMReportRange(c.Start, c.End, c.Files);
    EXPECT_EQ(r.StartPageIndex, c.StartPageIndex) << c.Start << ".." << c.End;
    EXPECT_EQ(r.NoPages, c.NoPages) << c.Start << ".." << c.End;
  }
}

TEST(BDMReportValues, RoseRingSpacing) {
  struct Case {
    double MaxFreq, R;
    // Traced for 7: the quotient 7 doubles the spacing from 1 to 2, then 3.5 is accepted and
    // rounds down to 3 rings. For 0.55 the spacing goes from 1 to 0.2 and then 0.1, where 5.5
    // gives 5 rings. 2.5 is accepted at once, with 2 rings.
    int Rings;
  } cases[] = {{0.55, 0.1, 5}, {0.9, 0.2, 4}, {2.5, 1, 2},
               {7, 2, 3},      {45, 20, 2},   {1.5625, 0.5, 3}};
  for (const Case& c : cases) {
    double R = 0;
    int rings = 0;
    ASSERT_TRUE(BDMRoseRingSpacing(c.MaxFreq, R, rings)) << c.MaxFreq;
    // The spacing comes from repeated divisions, so it may differ from the decimal value in the
    // last binary places.
    EXPECT_NEAR(R, c.R, 1e-12) << c.MaxFreq;
    EXPECT_EQ(rings, c.Rings) << c.MaxFreq;
  }
  // Starting from 1 shows that a failed call really resets the ring count.
  double R = 1;
  int rings = 1;
  for (double bad : {0.0, -1.0, std::nan(""), static_cast<double>(INFINITY)}) {
    EXPECT_FALSE(BDMRoseRingSpacing(bad, R, rings));
    EXPECT_EQ(rings, 0);
  }
  // The extreme magnitudes need hundreds of passes and must still end within the pass limit.
  EXPECT_TRUE(BDMRoseRingSpacing(1e-300, R, rings));
  EXPECT_TRUE(BDMRoseRingSpacing(1e300, R, rings));
}

TEST(BDMReportValues, InputCaptions) {
  TTwoFiles t;
  const TBDMReport rep = MakeBDMReport(Request(t, 0, 2));
  ASSERT_EQ(rep.Pages.size(), 2u);
  const TReportCaptions& a = rep.Pages[0].Captions;
  // Caption names carry the zero-based gauge index, so "[1]" is the second gauge.
  const std::pair<const char*, const char*> expected[] = {
      {"QRLabelInputSampleFreqValue", "100 Hz (Downsampled to 33.333 Hz)"},
      {"QRLabelInputWaterDepthValue", "0.5 m"},
      {"QRLabelInputOverlapSubseriesValue", "20%"},
      {"QRLabelInputSkipValue", "Header: 5     Start: 250     End: 0"},
      {"QRLabelInputFreqLowerBoundValue", "0.050 Hz"},
      {"QRLabelInputFreqUpperBoundValue", "1.250 Hz"},
      {"QRLabelInputGauge[1]", "Gauge 2 (u)"},
      {"QRLabelInputPosZValue[1]", "0.35"},
      {"QRLabelInputPosZValue[2]", "-"},  // pd keeps the placeholder
      {"QRLabelInputPosYValue[1]", "1E-5"},
      {"QRLabelInputGaugeCalibCoefValue[1]", "(2.5*X)/sqrt(25)"},
      {"QRLabelInputBDMWeightValue", "Si * Sr"},
      {"QRLabelBDMOverallReflCoefValue", "23.5%"},
      {"QRLabelBDMHmoIncidentValue", "0.1234"},
      {"QRLabelBDMMainDirL1IncidentValue", "185.00"},
      {"QRLabelBDMMainDirL3ReflectedValue", "0.00"},
      {"QRLabelBDMSpreadingL3IncidentValue", "23.50 (s = 4.50)"},
  };
  for (const auto& [name, caption] : expected) EXPECT_EQ(a.Caption(name), caption) << name;
  const TReportCaptions& b = rep.Pages[1].Captions;
  EXPECT_EQ(b.Caption("QRLabelInputSkipValue"), "Start: 10     End: 20");
  EXPECT_EQ(b.Caption("QRLabelInputFreqLowerBoundValue"), "");
  EXPECT_FALSE(b.Enabled("QRLabelInputFreqUpperBoundValue"));
  EXPECT_EQ(b.Caption("QRLabelInputBDMWeightValue"), "Si + Sr");
  EXPECT_EQ(b.Caption("QRLabelInputDataNoInFFTValue"), "512");
  // Counts the result captions by their name prefix: the overall coefficient plus 13 rows of two
  // values make 27. The input captions have another prefix and must not read "ERR" for the count
  // to be meaningful.
  int errs = 0;
  for (const std::string& n : b.Names())
    if (n.rfind("QRLabelBDM", 0) == 0) errs += b.Caption(n) == "ERR";
  EXPECT_EQ(errs, 27);

  // Down-sampling steps: ratio 2 gives step 1, a target at or above the sample rate none.
  struct Case {
    bool Enable;
    double Target;
    const char* Caption;
  } cases[] = {{true, 50, "100 Hz (Downsampled to 50 Hz)"},
               {true, 100, "100 Hz"},
               {true, 150, "100 Hz"},
               {false, 40, "100 Hz"}};
  for (const Case& c : cases) {
    // The fixture is changed in place and the report built anew for each case, because the
    // captions are fixed texts once a page exists.
    t.In[0].EnableDownSampling = c.Enable;
    t.In[0].DownSamplingFrequency = c.Target;
    EXPECT_EQ(
        MakeBDMReport(Request(t, 0, 1)).Pages[0].Captions.Caption("QRLabelInputSampleFreqValue"),
        c.Caption);
  }
}

// Follows one successful file from its frequency step to the rose and charts, then checks that the
// failed file has the same styling without points.
TEST(BDMReportValues, RoseAndChartsOfASuccessfulFile) {
  TTwoFiles t;
  const TBDMReport rep = MakeBDMReport(Request(t, 0, 2));
  const TBDMReportPage& p = rep.Pages[0];
  const double pi = std::numbers::pi;
  const double df = 100.0 / 3 / 256;  // down-sampling step 2, 256 points per block
  EXPECT_TRUE(p.ResultsShown);
  EXPECT_NEAR(p.MaxFreq, 12 * df, 1e-12);  // three times the peak frequency (bin 4)
  // Two cells above 0.5 % of the peak; direction 3 of 36 at bin 4.
  ASSERT_EQ(p.Rose.Cells.size(), 2u);
  // The first edge of direction bin 3 lies 2.5 bins of 10 degrees clockwise from up, which is 65
  // degrees as a mathematical angle.
  const double a1 = pi / 2 - 2.5 * 2 * pi / 36;
  EXPECT_NEAR(p.Rose.Cells[0].Corners[0].X, 4 * df * std::cos(a1), 1e-12);
  EXPECT_NEAR(p.Rose.Cells[0].Corners[0].Y, 4 * df * std::sin(a1), 1e-12);
  // Corner 2 is diagonally opposite corner 0: the outer radius of bin 4 at the other edge of the
  // direction bin.
  EXPECT_NEAR(p.Rose.Cells[0].Corners[2].X, 5 * df * std::cos(a1 - 2 * pi / 36), 1e-12);
  // A cell keeps the value per direction bin; the division by the bin width affects DensityMax,
  // not Z.
  EXPECT_EQ(p.Rose.Cells[0].Z, 1.0);
  // The axis ends at 12 x 100 / 768 = 1.5625 Hz, which leads to a spacing of 0.5 Hz and three
  // rings.
  ASSERT_EQ(p.Rose.Rings.size(), 3u);
  EXPECT_EQ(p.Rose.Rings[0].Label, "0.5Hz");
  EXPECT_EQ(p.Rose.Rings[2].Label, "1.5Hz");
  EXPECT_TRUE(p.Rose.LabelsAlignLeft);  // main direction 30 degrees: labels left and top
  EXPECT_TRUE(p.Rose.LabelsAlignTop);
  ASSERT_EQ(p.Rose.Arrows.size(), 12u);
  EXPECT_EQ(p.Rose.Arrows[1].Label, "30\xC2\xB0");
  EXPECT_NEAR(p.Rose.Arrows[0].From.Y, 1.1 * 3 * 0.5, 1e-12);  // north arrow
  EXPECT_NEAR(p.Rose.Arrows[3].From.X, 1.65, 1e-12);           // 90 degrees points right
  EXPECT_NEAR(p.Rose.AxisLimit, 1.2 * p.MaxFreq, 1e-12);
  // Spectrum: plot mode 0 shifts by half a bin; the coefficient only where the incident
  // density exceeds 1 % of the largest within the cut-offs.
  ASSERT_EQ(p.Spectrum.Series.size(), 4u);
  EXPECT_EQ(p.Spectrum.Series[0].Kind, TReportSeriesKind::Area);
  EXPECT_TRUE(p.Spectrum.Series[0].Stairs);
  EXPECT_EQ(p.Spectrum.Series[0].X.size(), 128u);
  EXPECT_NEAR(p.Spectrum.Series[0].X[4], 3.5 * df, 1e-12);
  const TReportSeriesModel& coef = p.Spectrum.Series[2];
  // Bins 1 to 9 lie between the cut-offs of 0.05 and 1.25 Hz, and the 1 % threshold leaves six of
  // them.
  ASSERT_EQ(coef.X.size(), 6u);
  EXPECT_TRUE(coef.OnRightAxis);
  for (double y : coef.Y) EXPECT_NEAR(y, 0.5, 1e-6);
  // The largest density of 0.01 plus 10 % headroom; no test data is set, so no target can raise
  // it.
  EXPECT_NEAR(p.Spectrum.Left.Max, 0.011, 1e-9);
  ASSERT_EQ(p.MainDirections.Series.size(), 4u);
  EXPECT_EQ(p.MainDirections.Series[1].X.size(), 6u);
  // Bin 2 is the first one kept. Unlike the spectrum, this chart has no half-bin shift.
  EXPECT_NEAR(p.MainDirections.Series[1].X[0], 2 * df, 1e-12);
  EXPECT_EQ(p.Spreading.Series.size(), 6u);
  // The axis is not narrowed below 100 degrees when the spreading values are smaller.
  EXPECT_EQ(p.Spreading.Left.Max, 100);
  EXPECT_EQ(p.Spectrum.Bottom.Max, p.MaxFreq);
  // The failed file: styled charts without data, axes to 1 Hz.
  const TBDMReportPage& q = rep.Pages[1];
  EXPECT_FALSE(q.ResultsShown);
  EXPECT_TRUE(q.Rose.Cells.empty());
  EXPECT_TRUE(q.Rose.Rings.empty());
  EXPECT_TRUE(q.Spectrum.Series[0].X.empty());
  EXPECT_EQ(q.Spectrum.Bottom.Max, 1.0);
  EXPECT_EQ(q.Spectrum.Series[2].Title, "Refl. coef.");
}

TEST(BDMReportValues, SpectraWithoutEnergyGiveAnEmptyRoseAndERR) {
  TTwoFiles t;
  auto& o = t.Out[0];
  // Just the spectra are cleared and the success flag is left alone, so it is the energy check
  // that has to turn the results off.
  std::fill(o.SeriesIncidentSpectraBDMArray.begin(), o.SeriesIncidentSpectraBDMArray.end(), 0.f);
  std::fill(o.SeriesReflectedSpectraBDMArray.begin(), o.SeriesReflectedSpectraBDMArray.end(), 0.f);
  for (auto& row : o.Series3DSpectraBDMArray) std::fill(row.begin(), row.end(), 0.f);
  const TBDMReport rep = MakeBDMReport(Request(t, 0, 1));
  const TBDMReportPage& p = rep.Pages[0];
  EXPECT_FALSE(p.ResultsShown);
  EXPECT_TRUE(p.Rose.Cells.empty());
  EXPECT_TRUE(p.Rose.Rings.empty());
  // The compass is missing as well, because the rose is not built at all for such a page.
  EXPECT_TRUE(p.Rose.Arrows.empty());
  EXPECT_EQ(p.Captions.Caption("QRLabelBDMHmoIncidentValue"), "ERR");
  // The input section does not depend on the results and still prints.
  EXPECT_EQ(p.Captions.Caption("QRLabelInputSampleFreqValue"), "100 Hz (Downsampled to 33.333 Hz)");
}

TEST(BDMReportValues, PlotModesAndRangeErrors) {
  TTwoFiles t;
  TBDMReportRequest r = Request(t, 0, 1);
  const struct {
    int Mode;
    TReportSeriesKind Kind;
    double Shift;
  } modes[] = {{1, TReportSeriesKind::Area, 0},
               {2, TReportSeriesKind::Line, 0},
               {3, TReportSeriesKind::Points, 0}};
  for (const auto& m : modes) {
    r.Settings.SpectraPlotMode = m.Mode;
    const TBDMReportPage p = MakeBDMReport(r).Pages[0];
    EXPECT_EQ(p.Spectrum.Series[1].Kind, m.Kind);
    EXPECT_FALSE(p.Spectrum.Series[1].Stairs);
    // Outside mode 0 the spectra are not shifted, so bin 4 stands at exactly 4 df.
    EXPECT_NEAR(p.Spectrum.Series[1].X[4], 4 * 100.0 / 3 / 256, 1e-12);
  }
  // A start at the second file with no pages is a valid, empty request, while two pages from there
  // run past the end of the list and a negative start is refused.
  EXPECT_TRUE(MakeBDMReport(Request(t, 1, 0)).Pages.empty());
  EXPECT_THROW(MakeBDMReport(Request(t, 1, 2)), EMarelogError);
  EXPECT_THROW(MakeBDMReport(Request(t, -1, 1)), EMarelogError);
  TBDMReportRequest noInfo = Request(t, 1, 1);
  // The page shows the second file, which needs a second title; one entry does not cover it
  // although the report has one page.
  noInfo.ProjectInfo.Title = {"only one"};
  EXPECT_THROW(MakeBDMReport(noInfo), EMarelogError);
}

}  // namespace

// The report's rose scale and the window's rose read the same density per radian. A spectrum
// spread evenly over all directions with E0 per radian holds E0·dθ in every direction bin; both
// must show E0, and the bins summed over the circle give the frequency density 2π·E0.
TEST(BDMReportValues, RoseScaleAndWindowRoseAgreeOnTheDensityPerRadian) {
  const double E0 = 0.02;
  // Two bin widths tell a density per radian from a value per bin: the bins hold about 0.0035 for
  // 36 directions and 0.0017 for 72, yet both must read 0.02.
  for (int D : {36, 72}) {
    TTwoFiles t;
    t.In[0].BDMDirNo = D;
    const double dtheta = 2 * std::numbers::pi / D;
    auto& S = t.Out[0].Series3DSpectraBDMArray;
    // The rows are rebuilt with D columns to agree with the changed BDMDirNo. The incident and
    // reflected spectra keep the fixture's values, so the page still has energy.
    S.assign(S.size(), TDynamicVectorSingle(static_cast<std::size_t>(D), 0.0f));
    // Filling a single frequency bin makes the window's rose hold exactly D cells, one per
    // direction.
    for (int d = 0; d < D; ++d) S[4][static_cast<std::size_t>(d)] = static_cast<float>(E0 * dtheta);
    const TBDMReportPage p = MakeBDMReport(Request(t, 0, 1)).Pages[0];
    EXPECT_NEAR(p.Rose.DensityMax, E0, 1e-7) << D;
    const TDirectionalChartData w =
        BuildDirectionalChartData(TDirectionalMethod::BDM, t.In[0], t.Out[0], false);
    ASSERT_EQ(w.Rose.size(), static_cast<std::size_t>(D));
    double sum = 0, zmax = 0;
    // A0 - A1 is the angular width of a cell, so the sum integrates the density over the circle:
    // 2π x 0.02 is about 0.126.
    for (const TRoseCell& c : w.Rose) sum += c.Z * (c.A0 - c.A1), zmax = std::max(zmax, c.Z);
    EXPECT_NEAR(zmax, E0, 1e-7) << D;
    EXPECT_NEAR(sum, 2 * std::numbers::pi * E0, 1e-6) << D;
  }
}
