/*
 * Checks the gauge calibration whose signals are named by data file and channel number. The larger
 * part drives CalcCalibrations from position means, variances and edit texts to list rows, warning
 * levels and the model data of the report, including input that cannot be fitted. The rest covers
 * the helpers around it: the coefficient texts, the three rating functions, the fit plot, the mean
 * and variance of a stretch of samples, and the checks made before a calculation from files. Most
 * cases start from one valid set of inputs and change a single thing, so a failure points at that
 * change.
 */
#include "calibration/gauge_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "types/errors.h"

namespace {

// A valid straight-line case: 0 m at 1 V and 0.1 m at 2 V, for channel 3 of one file. MeanPos,
// VarPos and PositionTexts have one entry per position; inside a row the columns run parallel to
// FileNameVector and ChannelNoVec. A test that adds a position or a column has to extend all of
// the matching vectors.
TCalibrationInputs TwoPositions() {
  TCalibrationInputs in;
  in.MeanPos = {{1.0}, {2.0}};
  in.VarPos = {{1e-8}, {1e-8}};
  in.PositionTexts = {"0.0", "0.1"};
  in.OrderText = "1";
  in.FileNameVector = {"/data/run1.dat"};
  in.ChannelNoVec = {3};
  return in;
}

TEST(GaugeCalibration, StraightLineThroughTwoPositions) {
  TCalibrationInputs in = TwoPositions();
  TDynamicVectorInteger rel{kCriticalWarning};  // an earlier level is replaced by a fit
  TCalibrationResult out;
  CalcCalibrations(in, rel, out);
  ASSERT_TRUE(out.Shown);
  ASSERT_EQ(out.Rows.size(), 1u);
  EXPECT_EQ(out.Rows[0].File, "/data/run1.dat");
  EXPECT_EQ(out.Rows[0].ChannelNo, "3");
  EXPECT_EQ(out.Rows[0].Calib, "0.1*X-0.1");
  EXPECT_EQ(out.Rows[0].Offset, "1");
  EXPECT_EQ(out.Rows[0].Ra2, "1.0000");
  EXPECT_EQ(rel[0], kNoWarning);
  ASSERT_EQ(out.ModelData.size(), 1u);
  const TGaugeFitData& g = out.ModelData[0];
  // The report name drops the directory of the file, while the list row keeps the full path.
  EXPECT_EQ(g.ChannelName, "run1.dat - Ch. 3");
  EXPECT_EQ(g.Calib, "0.1*X-0.1");
  // The mean of position 1 in volts; the constant of the fitted line, -0.1, is another quantity.
  EXPECT_DOUBLE_EQ(g.Offset, 1.0);
  ASSERT_EQ(g.GaugeData.size(), 2u);
  EXPECT_NEAR(g.GaugeData[1].FittedValue, 0.1, 1e-12);
  // The noise is the root of the variance: sqrt(1e-8) = 1e-4 V.
  EXPECT_NEAR(g.GaugeData[1].MeasuredRMS, 1e-4, 1e-12);
  EXPECT_DOUBLE_EQ(g.GaugeData[1].Position, 0.1);
}

// A parabola through three positions is fitted exactly by order 2; the text names the powers.
TEST(GaugeCalibration, SecondOrderTextAndExactFit) {
  TCalibrationInputs in;
  // position = 0.05 v^2 - 0.2 v + 0.1 at v = 0, 1, 3
  in.MeanPos = {{0.0}, {1.0}, {3.0}};
  in.VarPos = {{0.0}, {0.0}, {0.0}};
  in.PositionTexts = {"0.1", "-0.05", "-0.05"};
  // Order 2 is the highest that three positions allow, and the parabola then passes through all of
  // them. At 3 V: 0.45 - 0.6 + 0.1 = -0.05.
  in.OrderText = "2";
  in.FileNameVector = {"b"};
  in.ChannelNoVec = {1};
  TDynamicVectorInteger rel{0};
  TCalibrationResult out;
  CalcCalibrations(in, rel, out);
  ASSERT_EQ(out.Rows.size(), 1u);
  EXPECT_EQ(out.Rows[0].Calib, "0.05*X^2-0.2*X+0.1");
}

TEST(GaugeCalibration, CoefficientTexts) {
  // Coefficients are written with five significant digits, and small ones in exponent form.
  EXPECT_EQ(CalibrationText({0.0000123456, 0.5}), "1.2346E-5*X+0.5");
  EXPECT_EQ(CalibrationText({0.12345, -0.0021}), "0.12345*X-0.0021");
  EXPECT_EQ(CalibrationText({1.0, 2.0, 3.0, 4.0}), "1*X^3+2*X^2+3*X+4");
  // Offsets have four significant digits, whereas Ra² has four decimals.
  EXPECT_EQ(OffsetText(1.23456), "1.235");
  EXPECT_EQ(Ra2Text(0.99987), "0.9999");
}

// Puts the three rating functions through one table. They share a signature, the value and the
// level before it, and return the level after it, where 0 is no warning, 1 a warning and 2
// critical.
TEST(GaugeCalibration, WarningLevels) {
  struct Case {
    const char* what;
    std::int32_t (*f)(double, std::int32_t);
    double value;
    std::int32_t before, after;
  };
  // Ra² and the spread only raise a level: a spread of 5e-6 would be a warning but leaves an
  // earlier 2 alone. The offset variance sets its level once it passes a limit, so 0.005 turns an
  // earlier 2 into 1; below both limits, as with 0.0005, the earlier level stays.
  const Case cases[] = {
      {"Ra2 below 0.95", LevelFromRa2, 0.90, 0, 2},
      {"Ra2 below 0.985", LevelFromRa2, 0.97, 0, 1},
      {"Ra2 good", LevelFromRa2, 0.999, 0, 0},
      {"Ra2 keeps critical", LevelFromRa2, 0.97, 2, 2},
      {"spread above 2e-5", LevelFromSpread, 3e-5, 0, 2},
      {"spread above 4e-6", LevelFromSpread, 5e-6, 0, 1},
      {"spread keeps critical", LevelFromSpread, 5e-6, 2, 2},
      {"small spread", LevelFromSpread, 1e-6, 1, 1},
      {"offset variance above 0.01", LevelFromOffsetVariance, 0.02, 0, 2},
      {"offset variance above 0.001", LevelFromOffsetVariance, 0.005, 2, 1},
      {"small offset variance keeps", LevelFromOffsetVariance, 0.0005, 2, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f(c.value, c.before), c.after) << c.what;
}

TEST(GaugeCalibration, SpreadAndFitRaiseTheRowsLevel) {
  // Slope 0.1 m/V: a variance of 3e-4 V² gives s = 3e-5 (critical), 1e-4 gives 1e-5 (warning).
  for (const auto& [var, level] : {std::pair{3e-4, kCriticalWarning}, std::pair{1e-4, kWarning},
                                   std::pair{1e-6, kNoWarning}}) {
    TCalibrationInputs in = TwoPositions();
    // Position 1 stays far below the limits, so the level comes from position 2 alone: one noisy
    // position is enough to rate the whole row.
    in.VarPos = {{1e-9}, {var}};
    TDynamicVectorInteger rel{0};
    TCalibrationResult out;
    CalcCalibrations(in, rel, out);
    EXPECT_EQ(rel[0], level) << var;
  }
  // Three positions off a line: Ra² below 0.95 is critical.
  TCalibrationInputs in;
  // The four points zigzag between 0 and 1 m. The best line has the slope 0.2 and R² = 0.2, so Ra²
  // = 1 - 0.8 * 3 / 2 = -0.2; the adjusted value can be negative and is still rated as critical.
  in.MeanPos = {{0.0}, {1.0}, {2.0}, {3.0}};
  in.VarPos = {{0.0}, {0.0}, {0.0}, {0.0}};
  in.PositionTexts = {"0", "1", "0", "1"};
  in.OrderText = "1";
  in.FileNameVector = {"a"};
  in.ChannelNoVec = {1};
  TDynamicVectorInteger rel{0};
  TCalibrationResult out;
  CalcCalibrations(in, rel, out);
  EXPECT_EQ(rel[0], kCriticalWarning);
}

TEST(GaugeCalibration, UnmeasuredPositionsAndOrders) {
  TCalibrationInputs in = TwoPositions();
  // Two columns at three positions, the last of them empty and so not measured. The list still
  // appears because position 1 is there, but it shows offsets only.
  in.MeanPos = {{1.0, 1.5}, {2.0, 2.5}, {}};
  in.VarPos = {{0.02, 0.005}, {0, 0}, {}};
  in.PositionTexts = {"0", "0.1", "0.2"};
  in.FileNameVector = {"a", "a"};
  in.ChannelNoVec = {1, 2};
  TDynamicVectorInteger rel{0, 0};
  TCalibrationResult out;
  CalcCalibrations(in, rel, out);
  ASSERT_TRUE(out.Shown);
  ASSERT_EQ(out.Rows.size(), 2u);
  for (const auto& r : out.Rows) {
    EXPECT_EQ(r.Calib, kNoValue);
    EXPECT_EQ(r.Ra2, kNoValue);
  }
  EXPECT_EQ(out.Rows[1].Offset, "1.5");
  // Without a fit the rows are rated by the variances of position 1: 0.02 is critical and 0.005 a
  // warning.
  EXPECT_EQ(rel, (TDynamicVectorInteger{2, 1}));
  EXPECT_TRUE(out.ModelData[0].GaugeData.empty());

  // Position 1 not measured, or an order outside 1 .. N-1: no list at all.
  for (const auto& [order, first] :
       {std::pair{"1", false}, std::pair{"2", true}, std::pair{"0", true}, std::pair{"x", true}}) {
    TCalibrationInputs o = TwoPositions();
    o.OrderText = order;
    // The one pair without a first position has a valid order, so the missing measurement alone
    // keeps the list away. In the other pairs the order is at fault, since two positions allow
    // only order 1.
    if (!first) o.MeanPos[0].clear();
    TDynamicVectorInteger r{0};
    // The result still holds the two rows from above, so this also shows that a refused update
    // clears an earlier list.
    CalcCalibrations(o, r, out);
    EXPECT_FALSE(out.Shown) << order;
    EXPECT_TRUE(out.Rows.empty());
  }
}

TEST(GaugeCalibration, EqualSignalsAreAFitErrorAndBadPositionsRaise) {
  TCalibrationInputs in = TwoPositions();
  // Equal means leave the slope undefined. The row is still made, so the list shows which channel
  // could not be fitted.
  in.MeanPos = {{1.0}, {1.0}};
  TDynamicVectorInteger rel{0};
  TCalibrationResult out;
  CalcCalibrations(in, rel, out);
  ASSERT_EQ(out.Rows.size(), 1u);
  EXPECT_EQ(out.Rows[0].Calib, kFitError);
  EXPECT_EQ(out.Rows[0].Ra2, kNoValue);
  EXPECT_EQ(rel[0], kCriticalWarning);

  in = TwoPositions();
  in.PositionTexts[1] = "abc";
  // A position that is not a number ends the whole update with an exception, whereas a fit that
  // fails affects only its own row.
  EXPECT_THROW(CalcCalibrations(in, rel, out), EMarelogError);
}

TEST(GaugeCalibration, FitPlotSpansThirtyFivePercentWithinTenVolts) {
  TCalibrationInputs in = TwoPositions();
  TFitPlot plot = MakeFitPlot(in, 0, "0.1*X-0.1");
  ASSERT_EQ(plot.PointX.size(), 2u);
  ASSERT_EQ(plot.CurveX.size(), 1001u);
  // The points span 1 V, and the curve goes 35 % of that beyond them on each side.
  EXPECT_NEAR(plot.CurveX.front(), 1.0 - 0.35, 1e-12);
  EXPECT_NEAR(plot.CurveX.back(), 2.0 + 0.35, 1e-12);
  EXPECT_NEAR(plot.CurveY.back(), 0.1 * 2.35 - 0.1, 1e-12);
  // The range of 18.5 V would extend the curve by 6.475 V to about -15.5 and 16 V, so both ends
  // are cut at 10 V.
  in.MeanPos = {{-9.0}, {9.5}};
  plot = MakeFitPlot(in, 0, "X");
  EXPECT_DOUBLE_EQ(plot.CurveX.front(), -10.0);
  EXPECT_DOUBLE_EQ(plot.CurveX.back(), 10.0);
  // A text that is not a function leaves the measured points in the plot and drops only the curve.
  plot = MakeFitPlot(in, 0, kNoValue);
  EXPECT_EQ(plot.PointX.size(), 2u);
  EXPECT_TRUE(plot.CurveX.empty());
}

TEST(GaugeCalibration, StretchesOfDataFiles) {
  std::int32_t a = 0, b = 0;
  StretchSamples(2.25, 4.75, 2.0, a, b);
  // 2.25 s at 2 Hz is sample 4.5 and 4.75 s is sample 9.5. Halves go to the even number, giving 4
  // and 10; cutting off would give 9 for the end, and rounding halves up 5 for the start.
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 10);
  TDynamicVector s{0, 1, 2, 3, 4, 5};
  double mean = 0, var = 0;
  // Both ends belong to the stretch: samples 1 to 4 are four values with the mean 2.5.
  StretchMeanAndVariance(s, 1, 4, mean, var);
  EXPECT_DOUBLE_EQ(mean, 2.5);
  // The sum of squares is divided by the number of samples less one, which is why one sample alone
  // is refused below.
  EXPECT_DOUBLE_EQ(var, (2.25 + 0.25 + 0.25 + 2.25) / 3.0);
  EXPECT_THROW(StretchMeanAndVariance(s, 5, 5, mean, var), EMarelogError);
  // The last valid index is 5, so an end at 6 reaches past the data.
  EXPECT_THROW(StretchMeanAndVariance(s, 4, 6, mean, var), EMarelogError);
}

TEST(GaugeCalibration, FileCalculationChecks) {
  TCalibFileValues ascii{"ASCII", 0, 3, {}, {1, 2}, 2.0, "a.dat"};
  // This format carries its own list of channel numbers, here 1, 2 and 5. Channel 5 passes
  // although the total is 3, because the list decides and not the total.
  TCalibFileValues kvx{"BinaerGWK16BitMarelog", 0, 3, {1, 2, 5}, {2, 5}, 2.0, "k.kvx"};
  // The outer index is the position, the inner one the file, so each file has its own stretch for
  // every position.
  const TDynamicMatrix start{{0.0, 0.0}, {20.0, 20.0}}, end{{10.0, 10.0}, {30.0, 30.0}};
  EXPECT_TRUE(CheckFileCalculation({ascii, kvx}, start, end).Passed());

  // Besides the message, a failed check names the edit and the position it belongs to. The
  // position counts from 0, while the message texts count from 1.
  struct Case {
    const char* what;
    std::vector<TCalibFileValues> files;
    TDynamicMatrix start, end;
    std::string message;
    TCalibEdit edit;
    std::int32_t position;
  };
  // Takes the file values by copy, so the valid base entries stay unchanged for the next case.
  auto with = [](TCalibFileValues f, auto change) {
    change(f);
    return f;
  };
  // Two cases lie on a limit. Stretches that touch, ending and starting at 10 s, already count as
  // overlapping. From 2.3 to 2.4 s at 2 Hz both ends round to sample 5 (4.6 and 4.8), which leaves
  // a single sample.
  const Case cases[] = {
      {"negative head lines",
       {with(ascii, [](auto& f) { f.HeadLineNo = -1; })},
       {{0}, {20}},
       {{10}, {30}},
       "The number of headlines must be greater or equal to zero",
       TCalibEdit::NoHeadlines,
       0},
      {"channel 0",
       {with(ascii, [](auto& f) { f.Channels = {0}; })},
       {{0}, {20}},
       {{10}, {30}},
       "The given channel no. is less or equal to zero.",
       TCalibEdit::GaugeChannelNo,
       0},
      {"channel above total",
       {with(ascii, [](auto& f) { f.Channels = {4}; })},
       {{0}, {20}},
       {{10}, {30}},
       "The given channel no. is greater than the total channel no.",
       TCalibEdit::GaugeChannelNo,
       0},
      {"KVX channel 3",
       {with(kvx,
             [](auto& f) {
               // Channel 3 is within the total of 3 but not in the file's own list, so it gets a
               // message of its own.
               f.Channels = {2, 3};
             })},
       {{0}, {20}},
       {{10}, {30}},
       "The given channel no. is not valid.",
       TCalibEdit::GaugeChannelNo,
       0},
      {"no channels",
       {with(ascii, [](auto& f) { f.Channels = {}; })},
       {{0}, {20}},
       {{10}, {30}},
       "Channels to analyse not specified",
       TCalibEdit::GaugeChannelNo,
       0},
      {"frequency 0",
       {with(ascii, [](auto& f) { f.SampleFreq = 0; })},
       {{0}, {20}},
       {{10}, {30}},
       "The sample frequency must be greater than zero",
       TCalibEdit::SampleFreq,
       0},
      {"negative end",
       {ascii},
       {{0}, {20}},
       {{10}, {-1}},
       "Negative time not allowed",
       TCalibEdit::PosEnd,
       1},
      {"start after end",
       {ascii},
       {{0}, {30}},
       {{10}, {20}},
       "Start time must be less than end time",
       TCalibEdit::PosStart,
       1},
      {"touching stretches",
       {ascii},
       {{0}, {10}},
       {{10}, {20}},
       "Time intervals for position 1 and 2 overlap",
       TCalibEdit::PosStart,
       0},
      {"one sample",
       {ascii},
       {{0}, {2.3}},
       {{1}, {2.4}},
       "The time interval of position 2 holds fewer than two samples of the data file a.dat. "
       "Make the interval longer.",
       TCalibEdit::PosStart,
       1},
  };
  for (const Case& c : cases) {
    const TCalibCheck check = CheckFileCalculation(c.files, c.start, c.end);
    EXPECT_EQ(check.Message, c.message) << c.what;
    EXPECT_EQ(check.Edit, c.edit) << c.what;
    EXPECT_EQ(check.Position, c.position) << c.what;
  }
}

}  // namespace

// Positions or signals no gauge gives are a fit error rated critical, never a function of INF
// and NAN coefficients with "1.0000" as its rating.
TEST(GaugeCalibration, AbsurdPositionsAndSignalsAreAFitError) {
  // Only some of these values overflow when squared. The position 1e7 is well within the range of
  // a double and is refused all the same, so a finite result alone does not make a fit acceptable.
  const struct {
    const char* position;
    double mean;
  } cases[] = {{"1e308", 2.0},
               {"-1e308", 2.0},
               {"1e7", 2.0},
               {"0.1", 1e300},
               {"0.1", std::numeric_limits<double>::infinity()}};
  for (const auto& c : cases)
    for (const char* order : {"1", "2"}) {
      // A third position at 3 V and 0.2 m makes order 2 permissible, so the inner loop reaches the
      // fit for both orders instead of stopping at the order check.
      TCalibrationInputs in = TwoPositions();
      in.MeanPos.push_back({3.0});
      in.VarPos.push_back({1e-8});
      in.PositionTexts.push_back("0.2");
      // The odd value replaces the middle point and leaves the outer two sound, so one bad point
      // must be enough to reject the fit.
      in.PositionTexts[1] = c.position;
      in.MeanPos[1] = {c.mean};
      in.OrderText = order;
      TDynamicVectorInteger rel{0};
      TCalibrationResult out;
      CalcCalibrations(in, rel, out);
      ASSERT_EQ(out.Rows.size(), 1u);
      EXPECT_EQ(out.Rows[0].Calib, kFitError) << c.position << " " << c.mean;
      EXPECT_EQ(out.Rows[0].Ra2, kNoValue);
      EXPECT_EQ(rel[0], kCriticalWarning);
    }
}
