/*
 * Checks the peak paper functions against data with known answers. Samples are built by putting
 * peaks at the exact quantiles of their plotting positions, so the transformed points must fall on
 * the theoretical line and on the fitted curve. Further tests cover the signs of the min side, the
 * refit and its refusals, left-out points, messages, titles and the sides built from records.
 */
#include "analysis/timeseries/timeseries_peak_papers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "types/number_text.h"

namespace {

// Magnitudes placed at the quantiles of their plotting positions: the j-th largest has
// exceedance probability j/(n+1) under the given inverse.
template <typename Inverse>
TDynamicVector QuantileSample(int n, Inverse Q) {
  TDynamicVector m;
  // P falls from n/(n+1) to 1/(n+1), so a Q that decreases with P yields ascending magnitudes; n =
  // 4 gives 0.8, 0.6, 0.4 and 0.2.
  for (int j = n; j >= 1; --j) m.push_back(Q(static_cast<double>(j) / (n + 1)));
  return m;  // ascending
}

TPeakSide MaxSide(TDynamicVector m) {
  // Min and Fits keep their defaults, which makes this a max side without a failed fit.
  TPeakSide s;
  s.Magnitudes = std::move(m);
  return s;
}

TEST(PeakPapers, WeibullSampleIsAStraightLineOfSlopeKOnWeibullPaper) {
  const double xm = 0.5, A = 2.0, k = 1.7;
  // The inverse solves P = exp(-((x - xm)/A)^k) for x. On the paper this gives ln y = k ln(x - xm)
  // - k ln A, a line of slope k.
  TPeakSide side =
      MaxSide(QuantileSample(20, [&](double P) { return xm + A * std::pow(-std::log(P), 1 / k); }));
  const TXYSeries pts = PeakPaperPoints(side, TPlotPaper::Weibull, xm);
  ASSERT_EQ(pts.Count(), 20u);
  for (std::size_t i = 1; i < pts.Count(); ++i) {
    // Strictly rising x also keeps the divisor of the slope from being zero.
    EXPECT_LT(pts.x[i - 1], pts.x[i]);
    const double slope = (std::log(pts.y[i]) - std::log(pts.y[i - 1])) /
                         (std::log(pts.x[i]) - std::log(pts.x[i - 1]));
    EXPECT_NEAR(slope, k, 1e-9);
  }
  // The curve of the same parameters runs through every point.
  const TXYSeries c =
      FittedCurvePoints(side, TPlotPaper::Weibull, TShownDistribution::Weibull, {k, A, xm}, xm);
  ASSERT_EQ(c.Count(), 20u);
  for (std::size_t i = 0; i < c.Count(); ++i) {
    EXPECT_DOUBLE_EQ(c.x[i], pts.x[i]);
    EXPECT_NEAR(c.y[i], pts.y[i], 1e-12);
  }
}

TEST(PeakPapers, ExponentialAndGumbelPaperTransforms) {
  TPeakSide side = MaxSide({1.0, 2.0, 3.0, 4.0});
  // Exponential paper: the largest peak gets 100/(n+1) %.
  const TXYSeries e = PeakPaperPoints(side, TPlotPaper::Exponential, 0.0);
  // These are 4/5, 3/5, 2/5 and 1/5 in percent, the smallest peak first.
  const double expected[] = {80.0, 60.0, 40.0, 20.0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(e.x[i], i + 1.0);
    EXPECT_NEAR(e.y[i], expected[i], 1e-12);
  }
  // Gumbel sample on Gumbel paper: Y = (x - B)/A.
  const double B = 3.0, A = 0.8;
  TPeakSide g =
      MaxSide(QuantileSample(15, [&](double P) { return B - A * std::log(-std::log(1 - P)); }));
  const TXYSeries gp = PeakPaperPoints(g, TPlotPaper::Gumbel, 0.0);
  // The braces fill K, A and Threshold in that order; the Gumbel curve does not use K, hence the
  // 0.
  const TXYSeries gc =
      FittedCurvePoints(g, TPlotPaper::Gumbel, TShownDistribution::Gumbel, {0, A, B}, 0.0);
  ASSERT_EQ(gp.Count(), 15u);
  ASSERT_EQ(gc.Count(), 15u);
  for (std::size_t i = 0; i < gp.Count(); ++i) {
    EXPECT_NEAR(gp.y[i], (gp.x[i] - B) / A, 1e-9);
    EXPECT_NEAR(gc.y[i], gp.y[i], 1e-9);
  }
}

TEST(PeakPapers, MinSideTextsNegatedAndReadBack) {
  TPeakSide side;
  side.Min = true;
  // The logarithms are 0, 1 and 2, which makes the log-normal values below easy to follow.
  side.Magnitudes = {1.0, std::exp(1.0), std::exp(2.0)};
  side.Fits.XMark = -0.25;
  side.Fits.K = 1.5;
  side.Fits.AWeibull = -1.234567;
  auto t = StoredParameterTexts(side, TShownDistribution::Weibull, {});
  EXPECT_EQ(t.Threshold, "-0.25");
  EXPECT_EQ(t.K, "1.5");
  EXPECT_EQ(t.A, "-1.2346");  // 5 significant digits
  const TPeakParameters p = ReadBackParameters(side, t);
  EXPECT_DOUBLE_EQ(p.Threshold, 0.25);
  // Reading back returns the rounded text, not the stored 1.234567.
  EXPECT_DOUBLE_EQ(p.A, 1.2346);
  // Passing Gumbel makes the shift come from the stored -0.25 instead of from p.
  EXPECT_DOUBLE_EQ(WeibullPaperShift(side, TShownDistribution::Gumbel, p), 0.25);
  // Log-normal: mean of ln = 1, sample std dev = 1; shown negated on the min side.
  auto ln = LogNormalParameters(side.Magnitudes);
  ASSERT_TRUE(ln.has_value());
  EXPECT_NEAR(ln->Mu, 1.0, 1e-12);
  EXPECT_NEAR(ln->Sigma, 1.0, 1e-12);
  auto lt = LogNormalParameterTexts(side, *ln, {});
  EXPECT_EQ(lt.Threshold, "-1");
  EXPECT_EQ(lt.A, "-1");
  EXPECT_FALSE(LogNormalParameters({0.0, 1.0}).has_value());
}

TEST(PeakPapers, RefitRecoversParametersAndRefusesBadThreshold) {
  const double xm = 1.0, A = 2.0, k = 2.0;
  TPeakSide side = MaxSide(
      QuantileSample(200, [&](double P) { return xm + A * std::pow(-std::log(P), 1 / k); }));
  TPeakParameterTexts t;
  // The smallest peak is 1 + 2 * sqrt(-ln(200/201)), about 1.14, so a threshold of 1 lies below
  // the whole sample and 1.5 does not.
  t.Threshold = "1";
  auto r = RefitWeibull(side, t);
  ASSERT_TRUE(r.has_value());
  // Evenly placed quantiles give estimates near the true parameters, not equal to them, hence the
  // wide tolerances.
  EXPECT_NEAR(StrToFloatPrefix(r->K), k, 0.15);
  EXPECT_NEAR(StrToFloatPrefix(r->A), A, 0.1);
  EXPECT_EQ(r->Threshold, "1");
  // A threshold not below every magnitude gives the refit failure.
  t.Threshold = "1.5";
  EXPECT_FALSE(RefitWeibull(side, t).has_value());
  EXPECT_FALSE(RefitWeibull(MaxSide({}), TPeakParameterTexts{}).has_value());
  // The min side takes its location from the negated threshold.
  TPeakSide minSide = side;
  minSide.Min = true;
  t.Threshold = "-1";
  auto rm = RefitWeibull(minSide, t);
  ASSERT_TRUE(rm.has_value());
  // Both refits see the same magnitudes and L = 1, so the texts agree digit for digit apart from
  // the sign of A.
  EXPECT_EQ(rm->K, r->K);
  EXPECT_EQ(rm->A, "-" + r->A);
}

TEST(PeakPapers, UndefinedCurvePointsAreLeftOutAndFailedWeibullHidesPeaks) {
  TPeakSide side = MaxSide({0.5, 1.0, 2.0, 3.0});
  // x' = 1: the peaks at and below x' have no Weibull value.
  const TXYSeries c = FittedCurvePoints(side, TPlotPaper::Exponential, TShownDistribution::Weibull,
                                        {1.0, 1.0, 1.0}, 0.0);
  // (x - x')/A is -0.5, 0, 1 and 2 for the four peaks, so two remain and the first of them has
  // exponent 1.
  ASSERT_EQ(c.Count(), 2u);
  EXPECT_NEAR(c.y[0], 100.0 * std::exp(-1.0), 1e-12);
  side.Fits.WeibullFailed = true;
  EXPECT_EQ(PeakPaperPoints(side, TPlotPaper::Weibull, 0.0).Count(), 0u);
  // Gumbel paper does not use x', so the same flag leaves its points in place.
  EXPECT_EQ(PeakPaperPoints(side, TPlotPaper::Gumbel, 0.0).Count(), 4u);
}

TEST(PeakPapers, MessagesAndAxes) {
  // count is the expected number of messages. Failed fits that neither paper nor distribution uses
  // give none, Weibull paper reports its fit even without a curve, and the third row gets one
  // Weibull and one Gumbel message.
  struct Case {
    TPlotPaper paper;
    TShownDistribution dist;
    bool minW, maxW, minG, maxG;
    std::size_t count;
  } cases[] = {
      {TPlotPaper::Exponential, TShownDistribution::None, true, true, true, true, 0},
      {TPlotPaper::Weibull, TShownDistribution::None, true, false, false, false, 1},
      {TPlotPaper::Weibull, TShownDistribution::Gumbel, false, true, true, true, 2},
      {TPlotPaper::Gumbel, TShownDistribution::Gumbel, false, false, false, true, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailedFitMessages(c.paper, c.dist, c.minW, c.maxW, c.minG, c.maxG).size(), c.count);
  }
  EXPECT_NE(
      FailedFitMessages(TPlotPaper::Weibull, TShownDistribution::None, true, false, false, false)[0]
          .find("minimum peaks"),
      std::string::npos);
  auto a = PeakPaperAxes(TPlotPaper::Weibull, TPeakGraph::MomentOfForceMoment);
  EXPECT_EQ(a.Bottom, "Moment-x' [Nm]");
  EXPECT_TRUE(a.BottomLogarithmic && a.LeftLogarithmic);
  auto e = PeakPaperAxes(TPlotPaper::Exponential, TPeakGraph::RunUpDown);
  EXPECT_EQ(e.Left, "Exceedance prob. [%]");
  EXPECT_EQ(e.Bottom, "Run-Up / -Run-Down [m]");
  EXPECT_TRUE(e.LeftFixed);
}

TEST(PeakPapers, SidesOfRecords) {
  TTimeSeriesAnalysisResultsOutputForceRecord r;
  // The second column must not reach the magnitudes.
  r.MinForceArray = {{-1.0, 0.1}, {-2.0, 0.2}};
  r.MaxForceArray = {{3.0, 0.3}};
  r.XMarkWeibullBestFitForceMinExtremes = -0.5;
  r.WeibullFitForceMaxExtremesError = true;
  const TPeakSides s = PeakSidesOfForce(r);
  EXPECT_EQ(s.MinSide.Magnitudes, (TDynamicVector{1.0, 2.0}));
  EXPECT_TRUE(s.MinSide.Min);
  EXPECT_DOUBLE_EQ(s.MinSide.Fits.XMark, -0.5);
  EXPECT_TRUE(s.MaxSide.Fits.WeibullFailed);
  TTimeSeriesAnalysisResultsOutputRunUpDownRecord u;
  u.LineRunDownArray = {{0.4, 1.0}};
  // The run-down stays 0.4 although it forms the min side.
  EXPECT_EQ(PeakSidesOfRunUpDown(u).MinSide.Magnitudes, (TDynamicVector{0.4}));
}

}  // namespace
