/*
 * Checks the report values against hand-computed texts and numbers: rounding, the span of the
 * fitted curve, the largest error and which gauges get a page. A small builder gives each gauge
 * the same calibration 0.1*X-0.1, so only its points differ.
 */
#include "calibration/calibration_report_values.h"

#include <gtest/gtest.h>

namespace {

TGaugeFitData Gauge(const std::string& name, std::vector<TGaugeData> points) {
  TGaugeFitData g;
  g.ChannelName = name;
  g.Calib = "0.1*X-0.1";
  g.Offset = 0.123456;
  g.R2a = 0.99987;
  g.GaugeData = std::move(points);
  return g;
}

TEST(CalibrationReportValues, TextsOfAPage) {
  // The order in a point is position, measured mean, RMS, fitted value. The first point thus has
  // position 0, signal 1 and an error of 0.000123.
  const TCalibFitData data{
      Gauge("a.dat - Ch. 1", {{0.0, 1.0, 0.001, 0.000123}, {0.1, 2.0, 0.002, 0.1}})};
  const auto pages = MakeCalibrationReportPages(data);
  ASSERT_EQ(pages.size(), 1u);
  const TCalibrationReportPage& p = pages[0];
  EXPECT_EQ(p.Name, "a.dat - Ch. 1");
  EXPECT_EQ(p.XCoord, "0 m");
  // Values are rounded to two significant digits before the four decimals are filled in: 0.123456
  // becomes 0.12 and prints as 0.1200, and 0.99987 becomes 1.0000.
  EXPECT_EQ(p.Offset, "0.1200 V");
  EXPECT_EQ(p.Ra2, "1.0000");
  ASSERT_EQ(p.Rows.size(), 2u);
  EXPECT_EQ(p.Rows[0][0], "1.0000");
  EXPECT_EQ(p.Rows[0][1], "0.0010");
  EXPECT_EQ(p.Rows[0][2], "0");
  EXPECT_EQ(p.Rows[0][4], "0.0001");  // error 0.000123 m
  EXPECT_EQ(p.Rows[1][2], "0.1");
}

// The curve covers the signal range with 1001 points from 12.012 % below the smallest signal to
// 7.988 % above the largest, through the calibration function.
TEST(CalibrationReportValues, CurveSpan) {
  const TCalibFitData data{Gauge("g", {{0.0, 1.0, 0, 0}, {0.1, 2.0, 0, 0.1}, {0.2, 3.0, 0, 0.2}})};
  const TCalibrationReportPage p = MakeCalibrationReportPages(data).at(0);
  ASSERT_EQ(p.CurveX.size(), 1001u);
  ASSERT_EQ(p.CurveY.size(), 1001u);
  // The factor 2.0 is the signal range, 3 - 1, not the position range.
  EXPECT_NEAR(p.CurveX.front(), 1.0 - 0.12012 * 2.0, 1e-12);
  EXPECT_NEAR(p.CurveX.back(), 3.0 + 0.07988 * 2.0, 1e-12);
  EXPECT_NEAR(p.CurveY.back(), 0.1 * p.CurveX.back() - 0.1, 1e-12);
  EXPECT_EQ(p.PointX, (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(CalibrationReportValues, MaxErrorTakesTheLargestMagnitude) {
  struct Case {
    std::vector<double> positions, errors;
    std::string text;
  };
  // In the first case the error of -0.004 over a span of 0.2 gives 2 %; with the sign kept, 0.002
  // would win and give 1 %.
  const Case cases[] = {
      {{0.0, 0.1, 0.2}, {0.001, -0.004, 0.002}, "2.000%"},
      {{0.0, 0.1, 0.2}, {0.001, 0.0, 0.002}, "1.000%"},
      {{0.0, 0.1, 0.2}, {0.0, 0.0, 0.0}, "0.000%"},
      {{0.1, 0.1}, {0.001, 0.001}, ""},  // no position span
  };
  for (const Case& c : cases) {
    std::vector<TGaugeData> pts;
    for (std::size_t i = 0; i < c.positions.size(); ++i)
      pts.push_back({c.positions[i], 1.0 + i, 0.0, c.positions[i] + c.errors[i]});
    EXPECT_EQ(MaxErrorText(pts), c.text);
  }
}

TEST(CalibrationReportValues, GaugesWithFewerThanTwoPointsGetNoPage) {
  // Covers one point and no points at all, with a skipped gauge between two reported ones to show
  // that the order is kept.
  const TCalibFitData data{Gauge("one", {{0, 1, 0, 0}, {0.1, 2, 0, 0.1}}),
                           Gauge("two", {{0, 1, 0, 0}}),
                           Gauge("three", {{0, 1, 0, 0}, {0.1, 2, 0, 0.1}}), TGaugeFitData{}};
  EXPECT_EQ(CalibrationReportPageCount(data), 2);
  const auto pages = MakeCalibrationReportPages(data);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].Name, "one");
  EXPECT_EQ(pages[1].Name, "three");
}

}  // namespace
