/*
 * Checks the gauge calibration from the fit to the boards. The first tests hand made-up means and
 * variances to CalcAcqCalibrations and compare rows, ratings, plot points and the texts written
 * back into the channels. The measuring tests run the samplers inside a TPositionMeasurement, on
 * the demo board or on simulated drivers. There Start(false) leaves the timer out and the test
 * calls Tick itself, one call per scan, so results do not depend on timing.
 */
#include "acquisition/gauge_calibration_acq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <dlfcn.h>
#include <unistd.h>

#include "acquisition/boards/nidaqmx_binding.h"
#include "acquisition/boards/simulated_nidaqmx_test_fixture.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "numeric/calibration_expression.h"
#include "numeric/expression_parser.h"
#include "types/errors.h"

namespace {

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

// Evaluates a function text at one voltage: the single element of v is replaced in place by the
// result. An error text fails the calling test and names the function.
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
  for (std::size_t p = 0; p < positions.size(); ++p) {
    in.MeanPos.push_back({means[p]});
    in.VarPos.push_back({variance});
    in.PositionTexts.push_back(std::to_string(positions[p]));
  }
  in.OrderText = order;
  return in;
}

// The voltages 1 and 2 belong to the positions 0 and 0.1, so the slope is 0.1 and the constant
// -0.1. Two points leave no degree of freedom for an adjusted R², which is expected as 1.0000 all
// the same. The offset is the mean at the first position, 1.
TEST(AcqGaugeFit, TwoPointsGiveTheLineThroughThem) {
  TAcqCalibInputs in = OneGauge({0.0, 0.1}, {1.0, 2.0}, 0.0);
  TDynamicVectorInteger rel;
  TAcqCalibResult out;
  CalcAcqCalibrations(in, rel, out);
  ASSERT_TRUE(out.Complete);
  ASSERT_EQ(out.Rows.size(), 1u);
  EXPECT_EQ(out.Rows[0].ChannelNo, "1");
  EXPECT_EQ(out.Rows[0].Name, "G1");
  EXPECT_EQ(out.Rows[0].Calib, "0.1*X-0.1");
  EXPECT_EQ(out.Rows[0].Ra2, "1.0000");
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
  // The means are 1.5, 2.3 and 3.1 V, so the fit should come near 0.125*X-0.2875. The comparison
  // allows 1e-5 because the function text keeps only five significant digits.
  const std::vector<double> pos{-0.1, 0.0, 0.1};
  std::vector<double> means;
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
  // Coefficients run from the highest power down to the constant. 123456 becomes 1.2346E5, which
  // is 123460; zero coefficients keep their term, as in 0*X^2.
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
    const std::string t = CalibrationText(c.c);
    EXPECT_EQ(t, c.text);
    std::string error;
    ValidateCalibFunction(t, error);
    EXPECT_EQ(error, "") << t;
    // The text gives the polynomial's value back at a few voltages.
    for (double x : {-2.0, 0.5, 3.0}) {
      // Horner's scheme gives the value from the unrounded coefficients. The tolerance is relative
      // for large values: in the last case at x = 3 the rounding makes a difference of about 12,
      // and about 37 is allowed.
      double y = 0.0;
      for (double a : c.c) y = y * x + a;
      EXPECT_NEAR(Eval(t, x), y, 1e-4 * std::max(1.0, std::abs(y))) << t;
    }
  }
}

// With two positions, orders 2 and 3 are too high and 0 is too low; x is not a number and counts
// as 0. The list is not even Shown, unlike after a faulty position text.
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
  const struct {
    double variance;
    std::int32_t level;
  } spread[] = {{3e-4, kCriticalWarning}, {2.1e-4, kCriticalWarning}, {1e-4, kWarning},
                {4.1e-5, kWarning},       {3.9e-5, kNoWarning},       {1e-6, kNoWarning}};
  // The variances 2.1e-4 and 1e-4 give spreads of 2.1e-5 and 1e-5 on either side of the critical
  // limit; 4.1e-5 and 3.9e-5 give 4.1e-6 and 3.9e-6 around the warning limit. The two points lie
  // exactly on a line, so the spread alone decides.
  for (const auto& s : spread) {
    TAcqCalibInputs in = OneGauge({0.0, 0.1}, {1.0, 2.0}, s.variance);
    TDynamicVectorInteger rel;
    TAcqCalibResult out;
    CalcAcqCalibrations(in, rel, out);
    ASSERT_EQ(rel.size(), 1u);
    EXPECT_EQ(rel[0], s.level) << s.variance;
  }
  const struct {
    double ra2;
    std::int32_t level;
  } fit[] = {{0.5, kCriticalWarning}, {0.9499, kCriticalWarning}, {0.95, kWarning},
             {0.9849, kWarning},      {0.985, kNoWarning},        {1.0, kNoWarning}};
  // A value equal to a limit belongs to the better level: 0.95 is a warning, 0.985 is none. The
  // line after it shows that a good fit does not lower a rating that is already critical.
  for (const auto& f : fit) EXPECT_EQ(LevelFromRa2(f.ra2, kNoWarning), f.level) << f.ra2;
  EXPECT_EQ(LevelFromRa2(0.99, kCriticalWarning), kCriticalWarning);

  // Three scattered points, each counted once: R² = 0.75 and R²a = 1 - 0.25 (3 - 1) / (3 - 2) =
  // 0.5, critical.
  TAcqCalibInputs in = OneGauge({0.0, 0.5, 1.0}, {0.0, 1.0, 1.0}, 0.0);
  // The least-squares line is 0.75*X with the residuals 0, -0.25 and 0.25. Their squares add up to
  // 0.125 against a total of 0.5, which gives the R² of 0.75.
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
  ASSERT_EQ(in.Measured, (TDynamicVectorInteger{0, 2, 3}));
  in.WaveGauges = HasWaveGauges(in.Channels);
  EXPECT_FALSE(in.WaveGauges);
  // The columns follow the channel index, not the place in Measured, so channel B keeps a column
  // although it is not measured. Reading by place would give C the values of B.
  in.MeanPos = {{0.0123456, 0.0, -1.5, 2.0}};
  in.VarPos = {{0.02, 0.0, 0.005, 0.0005}};
  in.PositionTexts = {"0.0"};
  // An empty order is no obstacle here, because the order is checked only when there are wave
  // gauges.
  in.OrderText = "";
  TDynamicVectorInteger rel;
  TAcqCalibResult out;
  CalcAcqCalibrations(in, rel, out);
  ASSERT_TRUE(out.Complete);
  ASSERT_EQ(out.Rows.size(), 3u);
  EXPECT_EQ(rel, (TDynamicVectorInteger{kCriticalWarning, kWarning, kNoWarning}));
  EXPECT_EQ(out.Rows[0].Offset, "0.01235");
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
  // The empty second row marks the position not measured. G2 gets its warning from the variance
  // 0.002 in column 1 of the first row; G3 has 0 there and gets none.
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
  EXPECT_EQ(rel, (TDynamicVectorInteger{kWarning, kNoWarning}));
  EXPECT_EQ(ReportRefusal(in.MeanPos), kNotAllPositionsMeasured);

  in.MeanPos[1] = {0.0, 2.0, 6.0};
  in.VarPos[1] = {0.0, 0.0, 0.0};
  // The ratings are put back first, since the update starts from the levels it is handed and the
  // earlier warning could remain.
  rel.assign(2, 0);
  CalcAcqCalibrations(in, rel, out);
  ASSERT_EQ(out.Rows.size(), 2u);
  // G3 has the means 5, 6 and 7 V at 0, 0.1 and 0.2 m, so its function is 0.1*X-0.5 and gives 0.1
  // at 6 V.
  EXPECT_NEAR(Eval(out.Rows[1].Calib, 6.0), 0.1, 1e-12);
  EXPECT_EQ(ReportRefusal(in.MeanPos), "");
  EXPECT_EQ(CalibrationReportPageCount(out.ModelData), 2);
  EXPECT_TRUE(out.ModelData[0].GaugeData.empty());
  const TAcqFitPlot plot = MakeAcqFitPlot(in, 2, out.Rows[1].Calib);
  EXPECT_EQ(plot.PointX, (std::vector<double>{5.0, 6.0, 7.0}));
  EXPECT_EQ(plot.PointY, (std::vector<double>{0.0, 0.1, 0.2}));
  ASSERT_EQ(plot.CurveX.size(), 1001u);
  EXPECT_NEAR(plot.CurveX.front(), 5.0 - 0.7, 1e-12);
  EXPECT_NEAR(plot.CurveX.back(), 7.0 + 0.7, 1e-12);
  // The curve runs past the measured points on both sides, from 4.3 to 7.7 V, and at its right end
  // the function gives 0.27. A text that is no function, such as Fit Error, gives no curve.
  EXPECT_NEAR(plot.CurveY.back(), 0.1 * 7.7 - 0.5, 1e-9);
  EXPECT_TRUE(MakeAcqFitPlot(in, 2, kFitError).CurveX.empty());
}

// Two positions at one mean voltage cannot be fitted: "Fit Error", critical, no model data.
TEST(AcqGaugeFit, AFailedFitIsCriticalAndGetsNoPage) {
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

TEST(AcqGaugeTransfer, FunctionsOfFittedGaugesAndEveryOffset) {
  TChannelsArray ch = {Gauge("G1", true, true), Gauge("O2", false, true), Gauge("G3", true, true),
                       Gauge("N4", false, false)};
  // As the sorted list shows them: by name descending.
  const std::vector<TAcqCalibListTexts> rows = {
      {"3", kFitError, "0.5"}, {"2", kNoValue, "0.01235"}, {"1", "0.1*X-0.1", "-0.002"},
      {"4", "2*X", "9"}, {"9", "2*X", "9"}};
  // Rows 3 and 2 carry no function and deliver only their offsets; row 1 delivers both. Row 4
  // names a channel that is not measured and row 9 one beyond the four channels, and both are
  // passed over without a message.
  EXPECT_TRUE(TransferCalibrations(rows, ch).empty());
  EXPECT_EQ(ch[0].CalibFunction, "0.1*X-0.1");
  EXPECT_DOUBLE_EQ(ch[0].Offset, -0.002);
  EXPECT_EQ(ch[1].CalibFunction, "1.0*X+0.0");
  EXPECT_DOUBLE_EQ(ch[1].Offset, 0.01235);
  EXPECT_EQ(ch[2].CalibFunction, "1.0*X+0.0") << "a gauge with Fit Error keeps its function";
  EXPECT_DOUBLE_EQ(ch[2].Offset, 0.5);
  EXPECT_DOUBLE_EQ(ch[3].Offset, 0.0) << "a channel that is not measured is not written";

  // Both texts of the row are refused, which gives two messages for one channel and leaves the
  // function and offset from the first transfer in place.
  const std::vector<TAcqCalibListTexts> bad = {{"1", "5", "x"}};
  EXPECT_EQ(TransferCalibrations(bad, ch).size(), 2u);
  EXPECT_EQ(ch[0].CalibFunction, "0.1*X-0.1");
  EXPECT_DOUBLE_EQ(ch[0].Offset, -0.002);
}

TEST(AcqGaugeTexts, Progress) {
  EXPECT_EQ(CalibProgress(1), 0);
  EXPECT_EQ(CalibProgress(2), 0);    // 0.5 rounds to the even 0
  EXPECT_EQ(CalibProgress(4), 2);    // 1.5 rounds to 2
  EXPECT_EQ(CalibProgress(6), 2);    // 2.5 rounds to 2
  EXPECT_EQ(CalibProgress(200), 100);
}

// ---- measuring ------------------------------------------------------------------------------

TAcqCalibBoards Boards(std::int32_t manufacturer, const TChannelsArray& ch, std::int32_t pos) {
  TAcqCalibBoards s;
  s.Manufacturer = manufacturer;
  s.Channels = ch;
  s.Measured = MeasuredChannels(ch);
  s.Pos = pos;
  // A fixed seed other than 0 makes the demo board's numbers repeatable, so the check of the
  // variance does not vary from run to run.
  s.Seed = 7;
  return s;
}

TEST(AcqGaugeMeasuring, DemoMeansLieAboveThePositionIndex) {
  const TChannelsArray ch = {Gauge("a", true, true), Gauge("b", false, false),
                             Gauge("c", false, true)};
  for (std::int32_t pos : {0, 1, 3}) {
    TPositionMeasurement m(MakeAcqCalibSampler(Boards(kManufacturerDemo, ch, pos)), 2);
    m.Start(false);
    // Five ticks more than there are samples: the surplus ones must not disturb the finished
    // measurement.
    for (int i = 0; i < kPositionSamples + 5; ++i) m.Tick();
    TDynamicVector mean, var;
    ASSERT_TRUE(m.Results(mean, var));
    ASSERT_EQ(mean.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_GE(mean[k], pos);
      EXPECT_LT(mean[k], pos + 0.02);
      // A uniform spread of width 0.02 has the variance 0.02² / 12.
      EXPECT_NEAR(var[k], 0.0004 / 12.0, 0.0004 / 12.0 * 0.3);
      for (int s = 0; s < kPositionSamples; ++s) {
        EXPECT_GE(m.Sample(static_cast<std::int32_t>(k), s), pos);
        EXPECT_LT(m.Sample(static_cast<std::int32_t>(k), s), pos + 0.02);
      }
    }
    EXPECT_EQ(m.Finish(), "");
  }
}

// With no measured channel the measurement still runs to its end (and gives empty rows).
TEST(AcqGaugeMeasuring, NoMeasuredChannelStillEnds) {
  const TChannelsArray ch = {Gauge("a", false, false)};
  TPositionMeasurement m(MakeAcqCalibSampler(Boards(kManufacturerDemo, ch, 0)), 0);
  m.Start(false);
  for (int i = 0; i < kPositionSamples; ++i) m.Tick();
  EXPECT_TRUE(m.Done());
  TDynamicVector mean, var;
  EXPECT_TRUE(m.Results(mean, var));
  EXPECT_TRUE(mean.empty());
}

// An exception of any type from a read on the timer's thread is a failed read.
TEST(AcqGaugeMeasuring, AnyExceptionOfAReadFailsTheMeasurement) {
  // Throws on each read, either a std::exception or a plain int, which a handler for
  // std::exception alone would let through.
  struct TThrowing : TPositionSampler {
    bool Std = true;
    void Start() override {}
    void ReadScan(double*) override {
      if (Std) throw std::runtime_error("lost the board");
      throw 42;
    }
    std::string Release() override { return {}; }
  };
  for (bool std : {true, false}) {
    auto s = std::make_unique<TThrowing>();
    s->Std = std;
    TPositionMeasurement m(std::move(s), 1);
    m.Start(true, 1);
    // The wait is bounded, so a measurement that never reports its end fails the test instead of
    // hanging it.
    for (int i = 0; i < 100000 && !m.Done(); ++i) std::this_thread::yield();
    EXPECT_EQ(m.Finish(), "");
    EXPECT_TRUE(m.Failed());
    EXPECT_EQ(m.SampleNo(), 0);
    EXPECT_FALSE(m.Error().empty());
  }
}

TEST(AcqGaugeMeasuring, DataTranslationReadsEveryBoardAtTheInterfacePoint) {
  TSimulatedOpenLayers ol("board DT-A sim\nsubsystem AD\nboard DT-B sim\nsubsystem AD\n");
  ol.SetSignal("DT-A", [](std::uint32_t c, std::int64_t) { return 1.0 + 0.5 * c; });
  ol.SetSignal("DT-B", [](std::uint32_t c, std::int64_t) { return -2.0 - 0.25 * c; });
  // The channels name the boards in the reverse of their order, so swapped places would show.
  // Channel a is point 3 of DT-B: -2 - 0.25 * 3 = -2.75. Channel b is point 2 of DT-A: 1 + 0.5 * 2
  // = 2.
  TChannelsArray ch = {Gauge("a", true, true, 1, 3), Gauge("b", false, true, 0, 2),
                       Gauge("c", false, false, 0, 0)};
  TAcqCalibBoards set = Boards(kManufacturerDT, ch, 0);
  set.Boards.resize(2);
  set.Boards[0].Name = "DT-A";
  set.Boards[1].Name = "DT-B";
  set.Boards[0].Enabled = set.Boards[1].Enabled = true;
  set.Boards[1].AnalogInputSettings.ChannelType[0] = 2;
  set.OpenLayers = &ol;
  TPositionMeasurement m(MakeAcqCalibSampler(set), 2);
  m.Start(false);
  for (int i = 0; i < kPositionSamples; ++i) m.Tick();
  ASSERT_FALSE(m.Failed()) << m.Error();
  TDynamicVector mean, var;
  ASSERT_TRUE(m.Results(mean, var));
  EXPECT_NEAR(mean[0], -2.75, 1e-3);  // board B, channel 3
  EXPECT_NEAR(mean[1], 2.0, 1e-3);    // board A, channel 2
  EXPECT_EQ(m.Finish(), "");

  // A channel on a board that is not enabled is refused before anything opens.
  set.Boards[1].Enabled = false;
  // The sampler copies the set-up when it is made, so a changed set needs a new one. Channel a
  // still points to board 1 and is refused in Start.
  TPositionMeasurement n(MakeAcqCalibSampler(set), 2);
  EXPECT_THROW(n.Start(false), EMarelogError);
}

#ifdef MARELOG_SIMULATED_NIDAQMX
// Two simulated devices with the board records that go with them: Dev1 offers single-ended voltage
// and current inputs, Dev2 differential voltage inputs. The tests take their set-up from Set and
// change their own copy where they need to.
class AcqGaugeMeasuringNI : public TSimulatedNIDAQmxTest {
 protected:
  void SetUp() override {
    LoadDevices("device Dev1\nai Dev1/ai0 Dev1/ai1 Dev1/ai2\n"
                "ai_voltage_ranges -10 10\nai_current_ranges -0.02 0.02\n"
                "signal Dev1/ai1 1.5 0 0\nsignal Dev1/ai2 0.01 0 0\n"
                "device Dev2\nai Dev2/ai0 Dev2/ai1\nai_voltage_ranges -5 5\n"
                "signal Dev2/ai0 -0.75 0 0\n");
    ASSERT_TRUE(NIDAQmxLoaded);
    ASSERT_EQ(Reload(), 0);
    TBoardRecord b1;
    b1.Name = "Dev1";
    b1.Enabled = true;
    b1.AnalogInputCapabilities[0].ChannelsReferencedSingleEnded = {"Dev1/ai0", "Dev1/ai1",
                                                                   "Dev1/ai2"};
    b1.AnalogInputCapabilities[0].LowerRange = -10;
    b1.AnalogInputCapabilities[0].UpperRange = 10;
    b1.AnalogInputCapabilities[1].ChannelsReferencedSingleEnded =
        b1.AnalogInputCapabilities[0].ChannelsReferencedSingleEnded;
    b1.AnalogInputCapabilities[1].LowerRange = -0.02;
    b1.AnalogInputCapabilities[1].UpperRange = 0.02;
    TBoardRecord b2;
    b2.Name = "Dev2";
    b2.Enabled = true;
    b2.AnalogInputCapabilities[0].ChannelsDifferential = {"Dev2/ai0", "Dev2/ai1"};
    b2.AnalogInputSettings.ChannelType[0] = 2;
    b2.AnalogInputCapabilities[0].LowerRange = -5;
    b2.AnalogInputCapabilities[0].UpperRange = 5;
    boards_ = {b1, b2};
  }
  TAcqCalibBoards Set() {
    // Channel a reads Dev2/ai0, b reads Dev1/ai1 and c reads Dev1/ai2 as a current. The task of
    // Dev1 thus fills places 1 and 2 and that of Dev2 place 0, so values stored in plain board
    // order would land wrongly.
    TChannelsArray ch = {Gauge("a", true, true, 1, 0), Gauge("b", false, true, 0, 1),
                         Gauge("c", false, true, 0, 2)};
    ch[2].MeasType = 1;
    TAcqCalibBoards s = Boards(kManufacturerNI, ch, 0);
    s.Boards = boards_;
    return s;
  }
  TBoardArray boards_;
};

// One task per board; each value lands at its channel's place.
TEST_F(AcqGaugeMeasuringNI, ReadsEveryBoardIntoTheChannelPlaces) {
  TPositionMeasurement m(MakeAcqCalibSampler(Set()), 3);
  m.Start(false);
  EXPECT_EQ(OpenTasks(), 2);
  for (int i = 0; i < kPositionSamples; ++i) m.Tick();
  ASSERT_FALSE(m.Failed()) << m.Error();
  TDynamicVector mean, var;
  ASSERT_TRUE(m.Results(mean, var));
  EXPECT_NEAR(mean[0], -0.75, 1e-9);
  EXPECT_NEAR(mean[1], 1.5, 1e-9);
  EXPECT_NEAR(mean[2], 0.01, 1e-9);
  EXPECT_EQ(m.Finish(), "");
  EXPECT_EQ(OpenTasks(), 0);
}

// A failing set-up call at any step leaves no task open.
TEST_F(AcqGaugeMeasuringNI, AFailingSetUpClearsTheTasksMade) {
  for (const char* f : {"DAQmxCreateTask", "DAQmxCreateAIVoltageChan", "DAQmxCreateAICurrentChan"}) {
    ASSERT_EQ(Reload(), 0);
    // Both tasks exist before a channel creation fails.
    Fail(f, -200170, 1);
    TPositionMeasurement m(MakeAcqCalibSampler(Set()), 3);
    EXPECT_THROW(m.Start(false), EMarelogError) << f;
    // Finish has to work after a Start that threw, and must find nothing left to close.
    m.Finish();
    EXPECT_EQ(OpenTasks(), 0) << f;
  }
  // A physical channel the board does not have.
  TAcqCalibBoards s = Set();
  // Point 7 is beyond the three names in the list, so the sampler itself refuses it and not the
  // driver. By then both tasks exist and channel a is already in one of them, and Start has to
  // clear them without help from Finish.
  s.Channels[1].InterfacePoint = 7;
  TPositionMeasurement m(MakeAcqCalibSampler(s), 3);
  EXPECT_THROW(m.Start(false), EMarelogError);
  EXPECT_EQ(OpenTasks(), 0);
}

TEST_F(AcqGaugeMeasuringNI, AFailingReadEndsWithTheDriversText) {
  TPositionMeasurement m(MakeAcqCalibSampler(Set()), 3);
  m.Start(false);
  for (int i = 0; i < 3; ++i) m.Tick();
  Fail("DAQmxReadAnalogF64", -200279, 1);
  // The first of these ticks fails and the rest must change nothing: the count stays at the three
  // scans read before.
  for (int i = 0; i < 10; ++i) m.Tick();
  EXPECT_TRUE(m.Failed());
  EXPECT_EQ(m.SampleNo(), 3);
  std::string text;
  GetNIDAQmxErrorString(-200279, text);
  EXPECT_EQ(m.Error(), text);
  // A failed read is reported by Error; Finish speaks only of stopping and clearing, which succeed
  // here.
  EXPECT_EQ(m.Finish(), "");
  EXPECT_EQ(OpenTasks(), 0);
}
#endif

}  // namespace
