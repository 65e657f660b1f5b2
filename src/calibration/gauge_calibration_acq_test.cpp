/*
 * Feeds hand-made channel lists and position means to the acquisition gauge calibration and checks
 * what comes out: the rows with their texts, one rating per measured channel, the model data for
 * the report and the fit plot. Most tests follow one path: channels, then their measured indices,
 * then CalcAcqCalibrations, whose result goes on to ReportRefusal, CalibrationReportPageCount or
 * MakeAcqFitPlot. The transfer test starts from row texts instead and writes into a channel list.
 * Expected functions are compared as text or evaluated at a voltage, so a change in the number of
 * digits shows up here as well.
 */
#include "calibration/gauge_calibration_acq.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "numeric/calibration_expression.h"
#include "numeric/expression_parser.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

// A wave gauge gets MeasOffset whatever the offset argument says, so a channel made with both
// flags false is the one kind that MeasuredChannels leaves out. The starting CalibFunction is
// deliberately different in form from a fitted text, which lets the transfer test tell a kept
// function from a written one.
TChannelsElement Gauge(const std::string& name, bool wave, bool offset, std::int32_t board = 0,
                       std::int32_t point = 0) {
  TChannelsElement c;
  c.Name = name;
  c.WaveGauge = wave;
  c.MeasOffset = offset || wave;
  c.BoardNo = board;
  c.InterfacePoint = point;
  c.CalibFunction = "1.0*X+0.0";
  c.XPos = 1.5;
  c.YPos = -2.5;
  return c;
}

// Runs a one-element vector through the expression calibration, which replaces the voltage in
// place by the position. The check on the error text is not fatal, so v[0] is returned after a
// failed parse too, and the caller's own comparison may then fail as a follow-up.
double Eval(const std::string& f, double x) {
  TDynamicVector v{x};
  std::string error;
  CalibrateVectorByExpression(f, 0.0, false, v, error);
  EXPECT_EQ(error, "") << f;
  return v[0];
}

// Inputs of one gauge (channel 0) measured at the given positions with the given means.
TAcqCalibInputs OneGauge(const std::vector<double>& positions, const std::vector<double>& means,
                         double variance, const std::string& order = "1") {
  TAcqCalibInputs in;
  in.Channels = {Gauge("G1", true, true)};
  in.Measured = MeasuredChannels(in.Channels);
  in.WaveGauges = true;
  // Each pass adds one position, a row holding a single channel. The vector of means must be at
  // least as long as the one of positions, because it is indexed without a check.
  for (std::size_t p = 0; p < positions.size(); ++p) {
    in.MeanPos.push_back({means[p]});
    in.VarPos.push_back({variance});
    // Positions travel as text, as they would from the edits, and keep six decimals.
    in.PositionTexts.push_back(FloatToStrFixed(positions[p], 6));
  }
  in.OrderText = order;
  return in;
}

TEST(AcqGaugeFit, TwoPointsGiveTheLineThroughThem) {
  TAcqCalibInputs in = OneGauge({0.0, 0.1}, {1.0, 2.0}, 0.0);
  TDynamicVectorInteger rel;
  TAcqCalibResult out;
  CalcAcqCalibrations(in, rel, out);
  ASSERT_TRUE(out.Complete);
  ASSERT_EQ(out.Rows.size(), 1u);
  EXPECT_EQ(out.Rows[0].ChannelNo, "1");
  EXPECT_EQ(out.Rows[0].Name, "G1");
  // The points are (1 V, 0 m) and (2 V, 0.1 m): slope 0.1 / 1 = 0.1 and constant 0 - 0.1 * 1 =
  // -0.1.
  EXPECT_EQ(out.Rows[0].Calib, "0.1*X-0.1");
  EXPECT_EQ(out.Rows[0].Ra2, "1.0000");
  // The offset is the mean voltage of position 1, here 1.0 V, and not the constant of the fitted
  // function.
  EXPECT_EQ(out.Rows[0].Offset, "1");
  ASSERT_EQ(out.ModelData.size(), 1u);
  EXPECT_EQ(out.ModelData[0].Calib, "0.1*X-0.1");
  EXPECT_EQ(out.ModelData[0].ChannelName, "G1");
  EXPECT_DOUBLE_EQ(out.ModelData[0].ChannelXCoord, 1.5);
  EXPECT_DOUBLE_EQ(out.ModelData[0].ChannelYCoord, -2.5);
  ASSERT_EQ(out.ModelData[0].GaugeData.size(), 2u);
  EXPECT_NEAR(out.ModelData[0].GaugeData[1].FittedValue, 0.1, 1e-12);
  EXPECT_EQ(rel, (TDynamicVectorInteger{kNoWarning}));
}

// A linear gauge (0.8 V per 0.1 m about 2.3 V) at -0.1, 0 and 0.1 m: its function, evaluated at
// each mean voltage, gives the position back.
TEST(AcqGaugeFit, ALinearGaugeReproducesItsPositions) {
  const std::vector<double> pos{-0.1, 0.0, 0.1};
  std::vector<double> means;
  // The means are 1.5, 2.3 and 3.1 V, so the inverse function is 0.125*X - 0.2875. Both
  // coefficients fit into five significant digits, hence the tight tolerance when the text is
  // evaluated.
  for (double p : pos) means.push_back(2.3 + 8.0 * p);
  TAcqCalibInputs in = OneGauge(pos, means, 1e-8);
  TDynamicVectorInteger rel;
  TAcqCalibResult out;
  CalcAcqCalibrations(in, rel, out);
  ASSERT_EQ(out.Rows.size(), 1u);
  const std::string f = out.Rows[0].Calib;
  for (std::size_t p = 0; p < pos.size(); ++p) EXPECT_NEAR(Eval(f, means[p]), pos[p], 1e-5) << f;
  EXPECT_EQ(out.Rows[0].Ra2, "1.0000");
}

// Function texts: 5 significant digits, the exponent form for small values, a minus sign in
// place of the plus; every text passes the calibration check.
TEST(AcqGaugeFit, FunctionTextsReparse) {
  const struct {
    std::vector<double> c;
    std::string text;
  } cases[] = {
      {{0.0000123456, 1.0}, "1.2346E-5*X+1"},
      {{2.0, -0.5}, "2*X-0.5"},
      {{-1.5, 0.25, -3.0}, "-1.5*X^2+0.25*X-3"},
      {{1.0, 0.0, 0.0, 2.0}, "1*X^3+0*X^2+0*X+2"},
      {{123456.0, -0.0000123456}, "1.2346E5*X-1.2346E-5"},
  };
  for (const auto& c : cases) {
    // Coefficients run from the highest power down to the constant, so their count less one is the
    // order.
    const std::string t = CalibrationText(c.c);
    EXPECT_EQ(t, c.text);
    std::string error;
    ValidateCalibFunction(t, error);
    EXPECT_EQ(error, "") << t;
    // The text gives the polynomial's value back at a few voltages.
    for (double x : {-2.0, 0.5, 3.0}) {
      double y = 0.0;
      // Horner's scheme, which matches the order of the coefficients, highest power first.
      for (double a : c.c) y = y * x + a;
      // Rounding to five digits changes a coefficient by up to 5e-5 of its size, so the tolerance
      // grows with the value. For 123456 the text holds 123460; at 3 V that is 12 off, where about
      // 37 is allowed.
      EXPECT_NEAR(Eval(t, x), y, 1e-4 * std::max(1.0, std::abs(y))) << t;
    }
  }
}

// With N positions the order must lie in 1 to N - 1. Two positions therefore allow order 1 alone:
// "2" and "3" are too high, "0" is too low and "x" is no number.
TEST(AcqGaugeFit, AnOrderNotBelowThePositionsLeavesTheListEmpty) {
  for (const char* order : {"2", "3", "0", "x"}) {
    TAcqCalibInputs in = OneGauge({0.0, 0.1}, {1.0, 2.0}, 0.0, order);
    TDynamicVectorInteger rel;
    TAcqCalibResult out;
    CalcAcqCalibrations(in, rel, out);
    EXPECT_FALSE(out.Shown) << order;
    EXPECT_FALSE(out.Complete) << order;
    EXPECT_TRUE(out.Rows.empty()) << order;
  }
}

// Ratings by the fit and by the spread: the function 0.1*X - 0.1 has the slope 0.1 m/V, so the
// spread at a position is 0.1 times its variance.
TEST(AcqGaugeRatings, SpreadAndAdjustedR2) {
  // The values sit close to both limits on the spread, 2e-5 and 4e-6. A variance of 2.1e-4 gives
  // 2.1e-5, critical; 4.1e-5 gives 4.1e-6, a warning; 3.9e-5 gives 3.9e-6, which passes.
  const struct {
    double variance;
    std::int32_t level;
  } spread[] = {{3e-4, kCriticalWarning}, {2.1e-4, kCriticalWarning}, {1e-4, kWarning},
                {4.1e-5, kWarning},       {3.9e-5, kNoWarning},       {1e-6, kNoWarning}};
  for (const auto& s : spread) {
    TAcqCalibInputs in = OneGauge({0.0, 0.1}, {1.0, 2.0}, s.variance);
    TDynamicVectorInteger rel;
    TAcqCalibResult out;
    CalcAcqCalibrations(in, rel, out);
    ASSERT_EQ(rel.size(), 1u);
    EXPECT_EQ(rel[0], s.level) << s.variance;
  }
  // The limits themselves belong to the better level: 0.95 is a warning and no longer critical,
  // 0.985 is no warning.
  const struct {
    double ra2;
    std::int32_t level;
  } fit[] = {{0.5, kCriticalWarning}, {0.9499, kCriticalWarning}, {0.95, kWarning},
             {0.9849, kWarning},      {0.985, kNoWarning},        {1.0, kNoWarning}};
  for (const auto& f : fit) EXPECT_EQ(LevelFromRa2(f.ra2, kNoWarning), f.level) << f.ra2;
  // A good fit does not lower a level that was already critical.
  EXPECT_EQ(LevelFromRa2(0.99, kCriticalWarning), kCriticalWarning);

  // Three scattered points, each counted once: R² = 0.75 and R²a = 1 - 0.25 (3 - 1) / (3 - 2) =
  // 0.5, critical.
  TAcqCalibInputs in = OneGauge({0.0, 0.5, 1.0}, {0.0, 1.0, 1.0}, 0.0);
  TDynamicVectorInteger rel;
  TAcqCalibResult out;
  CalcAcqCalibrations(in, rel, out);
  ASSERT_EQ(out.Rows.size(), 1u);
  EXPECT_EQ(out.Rows[0].Ra2, "0.5000");
  EXPECT_EQ(rel[0], kCriticalWarning);
}

// Offset channels: the variance of position 1 rates them; the offset shows 4 digits.
TEST(AcqGaugeRatings, OffsetChannelsByTheirVariance) {
  TAcqCalibInputs in;
  in.Channels = {Gauge("A", false, true), Gauge("B", false, false), Gauge("C", false, true),
                 Gauge("D", false, true)};
  in.Measured = MeasuredChannels(in.Channels);
  // The values are indices into Channels, counted from 0. B has neither flag, so index 1 is
  // missing.
  ASSERT_EQ(in.Measured, (TDynamicVectorInteger{0, 2, 3}));
  in.WaveGauges = HasWaveGauges(in.Channels);
  EXPECT_FALSE(in.WaveGauges);
  // The columns follow all channels and not the measured ones, so B keeps a column although
  // nothing reads a row for it.
  in.MeanPos = {{0.0123456, 0.0, -1.5, 2.0}};
  in.VarPos = {{0.02, 0.0, 0.005, 0.0005}};
  in.PositionTexts = {"0.0"};
  // Without a wave gauge nothing is fitted, and the list is made although no order is given.
  in.OrderText = "";
  TDynamicVectorInteger rel;
  TAcqCalibResult out;
  CalcAcqCalibrations(in, rel, out);
  ASSERT_TRUE(out.Complete);
  ASSERT_EQ(out.Rows.size(), 3u);
  // Ratings are indexed by measured channel: the second one belongs to C, channel index 2. The
  // variances 0.02, 0.005 and 0.0005 are compared with the limits 0.01 and 0.001.
  EXPECT_EQ(rel, (TDynamicVectorInteger{kCriticalWarning, kWarning, kNoWarning}));
  EXPECT_EQ(out.Rows[0].Offset, "0.01235");
  // The shown number is the channel index plus one, so C at index 2 becomes "3".
  EXPECT_EQ(out.Rows[1].ChannelNo, "3");
  EXPECT_EQ(out.Rows[1].Offset, "-1.5");
  for (const TAcqCalibRow& r : out.Rows) {
    EXPECT_EQ(r.Calib, kNoValue);
    EXPECT_EQ(r.Ra2, kNoValue);
  }
  EXPECT_EQ(ReportRefusal(in.MeanPos), kOnlyOffsetsMeasured);
  EXPECT_EQ(CalibrationReportPageCount(out.ModelData), 0);
}

// Position 2 of 3 not measured: no gauge is fitted, every row rated by position 1; with the
// channel 1 not measured, rows carry the numbers 2 and 3 and plot their own means.
TEST(AcqGaugeFit, MissingPositionsAndChannelNumbers) {
  TAcqCalibInputs in;
  in.Channels = {Gauge("off", false, false), Gauge("G2", true, true), Gauge("G3", true, true)};
  in.Measured = MeasuredChannels(in.Channels);
  in.WaveGauges = true;
  // The empty second row marks position 2 as not measured. One such gap is enough to keep both
  // gauges from being fitted.
  in.MeanPos = {{0.0, 1.0, 5.0}, {}, {0.0, 3.0, 7.0}};
  in.VarPos = {{0.0, 0.002, 0.0}, {}, {0.0, 0.0, 0.0}};
  in.PositionTexts = {"0", "0.1", "0.2"};
  in.OrderText = "1";
  TDynamicVectorInteger rel;
  TAcqCalibResult out;
  CalcAcqCalibrations(in, rel, out);
  ASSERT_EQ(out.Rows.size(), 2u);
  EXPECT_EQ(out.Rows[0].ChannelNo, "2");
  EXPECT_EQ(out.Rows[1].ChannelNo, "3");
  EXPECT_EQ(out.Rows[0].Calib, kNoValue);
  // Only the variances of position 1 count here: 0.002 for G2 lies above 0.001 and gives a
  // warning, 0 for G3 gives none.
  EXPECT_EQ(rel, (TDynamicVectorInteger{kWarning, kNoWarning}));
  EXPECT_EQ(ReportRefusal(in.MeanPos), kNotAllPositionsMeasured);

  in.MeanPos[1] = {0.0, 2.0, 6.0};
  in.VarPos[1] = {0.0, 0.0, 0.0};
  // The ratings are passed in as well as out, so they are set back before the second update.
  rel.assign(2, 0);
  CalcAcqCalibrations(in, rel, out);
  ASSERT_EQ(out.Rows.size(), 2u);
  // G3 now has 5, 6 and 7 V at 0, 0.1 and 0.2 m, which is 0.1*X - 0.5, and 6 V gives 0.1 m.
  EXPECT_NEAR(Eval(out.Rows[1].Calib, 6.0), 0.1, 1e-12);
  EXPECT_EQ(ReportRefusal(in.MeanPos), "");
  EXPECT_EQ(CalibrationReportPageCount(out.ModelData), 2);
  // The unmeasured channel keeps its element in ModelData, so the indices still match Channels,
  // but without points it gets no report page.
  EXPECT_TRUE(out.ModelData[0].GaugeData.empty());
  // The plot takes the channel index 2, whereas the same gauge is row 1 of the list.
  const TAcqFitPlot plot = MakeAcqFitPlot(in, 2, out.Rows[1].Calib);
  EXPECT_EQ(plot.PointX, (std::vector<double>{5.0, 6.0, 7.0}));
  EXPECT_EQ(plot.PointY, (std::vector<double>{0.0, 0.1, 0.2}));
  ASSERT_EQ(plot.CurveX.size(), 1001u);
  // The curve runs past the points by 35 % of their range on either side: the range is 7 - 5 = 2
  // V, so 0.7 V.
  EXPECT_NEAR(plot.CurveX.front(), 5.0 - 0.7, 1e-12);
  EXPECT_NEAR(plot.CurveX.back(), 7.0 + 0.7, 1e-12);
  EXPECT_NEAR(plot.CurveY.back(), 0.1 * 7.7 - 0.5, 1e-9);
  EXPECT_TRUE(MakeAcqFitPlot(in, 2, kFitError).CurveX.empty());
}

// Two positions at one mean voltage cannot be fitted: "Fit Error", critical, no model data.
TEST(AcqGaugeFit, AFailedFitIsCriticalAndGetsNoPage) {
  // Both means are 1 V, so the points lie above each other and no slope can be solved for.
  TAcqCalibInputs in = OneGauge({0.0, 0.1}, {1.0, 1.0}, 0.0);
  TDynamicVectorInteger rel;
  TAcqCalibResult out;
  CalcAcqCalibrations(in, rel, out);
  ASSERT_EQ(out.Rows.size(), 1u);
  EXPECT_EQ(out.Rows[0].Calib, kFitError);
  EXPECT_EQ(out.Rows[0].Ra2, kNoValue);
  EXPECT_EQ(rel[0], kCriticalWarning);
  EXPECT_EQ(CalibrationReportPageCount(out.ModelData), 0);
}

// Rows are matched by their channel number, since their order is that of the sorted list. Numbers
// 4 (not measured) and 9 (no such channel) are passed over without a message.
TEST(AcqGaugeTransfer, FunctionsOfFittedGaugesAndEveryOffset) {
  TChannelsArray ch = {Gauge("G1", true, true), Gauge("O2", false, true), Gauge("G3", true, true),
                       Gauge("N4", false, false)};
  // As the sorted list shows them: by name descending.
  const std::vector<TAcqCalibListTexts> rows = {{"3", kFitError, "0.5"},
                                                {"2", kNoValue, "0.01235"},
                                                {"1", "0.1*X-0.1", "-0.002"},
                                                {"4", "2*X", "9"},
                                                {"9", "2*X", "9"}};
  EXPECT_TRUE(TransferCalibrations(rows, ch).empty());
  EXPECT_EQ(ch[0].CalibFunction, "0.1*X-0.1");
  EXPECT_DOUBLE_EQ(ch[0].Offset, -0.002);
  EXPECT_EQ(ch[1].CalibFunction, "1.0*X+0.0");
  EXPECT_DOUBLE_EQ(ch[1].Offset, 0.01235);
  EXPECT_EQ(ch[2].CalibFunction, "1.0*X+0.0") << "a gauge with Fit Error keeps its function";
  EXPECT_DOUBLE_EQ(ch[2].Offset, 0.5);
  EXPECT_DOUBLE_EQ(ch[3].Offset, 0.0) << "a channel that is not measured is not written";

  const std::vector<TAcqCalibListTexts> bad = {{"1", "5", "x"}};
  // One message per refused text: the function "5" and the offset "x". The values written by the
  // first transfer stay as they were.
  EXPECT_EQ(TransferCalibrations(bad, ch).size(), 2u);
  EXPECT_EQ(ch[0].CalibFunction, "0.1*X-0.1");
  EXPECT_DOUBLE_EQ(ch[0].Offset, -0.002);
}

TEST(AcqGaugeTexts, Progress) {
  EXPECT_EQ(CalibProgress(1), 0);
  EXPECT_EQ(CalibProgress(2), 0);  // 0.5 rounds to the even 0
  EXPECT_EQ(CalibProgress(4), 2);  // 1.5 rounds to 2
  EXPECT_EQ(CalibProgress(6), 2);  // 2.5 rounds to 2
  // Scan n of 200 stands at (n - 1) / 2 percent before rounding, so the last scan is at 99.5 and
  // is shown as 100.
  EXPECT_EQ(CalibProgress(200), 100);
}

}  // namespace
