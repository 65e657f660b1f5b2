/*
 * Checks how a position measurement gathers a fixed number of scans from a sampler and reduces
 * them to a mean and a variance per measured channel. Helpers build channels and a board set,
 * MakeAcqCalibSampler turns the set into a sampler, and TPositionMeasurement drives it through
 * Start, Tick, Results and Finish. Demo values, a throwing sampler, simulated Open Layers boards
 * and, where compiled in, a simulated NI-DAQmx driver supply the scans. Most tests call Tick
 * themselves, so they need no timing; one lets the timer's thread read. Results follow the order
 * of the measured channels, not that of the boards.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "acquisition/boards/nidaqmx_binding.h"
#include "acquisition/boards/simulated_nidaqmx_test_fixture.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/position_samplers.h"
#include "testing/test_support.h"
#include "types/errors.h"

namespace {

// A wave gauge gets MeasOffset even when offset is false, so Gauge("a", true, false) is still
// measured. The calibration is the identity, which leaves the expected values in plain volts or
// amperes.
TChannelsElement Gauge(const std::string& name, bool wave, bool offset, std::int32_t board = 0,
                       std::int32_t point = 0) {
  TChannelsElement c;
  c.Name = name;
  c.WaveGauge = wave;
  c.MeasOffset = offset || wave;
  c.BoardNo = board;
  c.InterfacePoint = point;
  c.CalibFunction = "1.0*X+0.0";
  return c;
}

// Lists channel indices in ascending order. Entry k names the channel behind mean[k] and var[k]:
// with channels 0 and 2 measured, mean[1] belongs to channel 2.
TDynamicVectorInteger MeasuredChannels(const TChannelsArray& Channels) {
  TDynamicVectorInteger out;
  for (std::size_t i = 0; i < Channels.size(); ++i)
    if (Channels[i].WaveGauge || Channels[i].MeasOffset)
      out.push_back(static_cast<std::int32_t>(i));
  return out;
}

// ---- measuring ------------------------------------------------------------------------------

TAcqCalibBoards Boards(std::int32_t manufacturer, const TChannelsArray& ch, std::int32_t pos) {
  // Measured is derived from the same channels that are stored, so the two agree here. A test that
  // later edits the channels' WaveGauge or MeasOffset would have to derive it again.
  TAcqCalibBoards s;
  s.Manufacturer = manufacturer;
  s.Channels = ch;
  s.Measured = MeasuredChannels(ch);
  s.Pos = pos;
  s.Seed = 7;
  return s;
}

TEST(AcqGaugeMeasuring, DemoMeansLieAboveThePositionIndex) {
  // Channel b has neither flag, so two of the three channels are measured; the 2 passed to the
  // measurement below must match that count.
  const TChannelsArray ch = {Gauge("a", true, true), Gauge("b", false, false),
                             Gauge("c", false, true)};
  for (std::int32_t pos : {0, 1, 3}) {
    TPositionMeasurement m(MakeAcqCalibSampler(Boards(kManufacturerDemo, ch, pos)), 2);
    m.Start(false);
    // Five ticks beyond the needed scans show that late ticks neither fail the measurement nor
    // spoil its results.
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
        // The bounds hold for each single sample too, since a mean inside them could hide outliers
        // on both sides.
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
  struct TThrowing : TPositionSampler {
    // Selects what ReadScan throws: a std::runtime_error, or an int that a handler for
    // std::exception would not catch.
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
    // Set before the sampler is moved into the measurement, because s is empty afterwards.
    s->Std = std;
    TPositionMeasurement m(std::move(s), 1);
    // With true the reads come from the timer's thread, so the test never calls Tick and has to
    // wait for Done.
    m.Start(true, 1);
    ASSERT_TRUE(marelog::testing::StepUntil([&] { return m.Done(); },
                                            [] { std::this_thread::yield(); },
                                            "the failed measurement to end"));
    // Finish returns an empty text although the read failed: the failure is told by Failed and
    // Error, which still hold after Finish.
    EXPECT_EQ(m.Finish(), "");
    EXPECT_TRUE(m.Failed());
    EXPECT_EQ(m.SampleNo(), 0);
    EXPECT_FALSE(m.Error().empty());
  }
}

// Each board's signal depends on the channel number and has its own sign, so a value read from the
// wrong board or input cannot pass for the right one.
TEST(AcqGaugeMeasuring, DataTranslationReadsEveryBoardAtTheInterfacePoint) {
  TSimulatedOpenLayers ol("board DT-A sim\nsubsystem AD\nboard DT-B sim\nsubsystem AD\n");
  ol.SetSignal("DT-A", [](std::uint32_t c, std::int64_t) { return 1.0 + 0.5 * c; });
  ol.SetSignal("DT-B", [](std::uint32_t c, std::int64_t) { return -2.0 - 0.25 * c; });
  // The first channel sits on the second board: a reads DT-B at point 3, -2.0 - 0.25 * 3 = -2.75,
  // and b reads DT-A at point 2, 1.0 + 0.5 * 2 = 2.0.
  TChannelsArray ch = {Gauge("a", true, true, 1, 3), Gauge("b", false, true, 0, 2),
                       Gauge("c", false, false, 0, 0)};
  TAcqCalibBoards set = Boards(kManufacturerDT, ch, 0);
  TBoardArray boards(2);
  boards[0].Name = "DT-A";
  boards[1].Name = "DT-B";
  boards[0].Enabled = boards[1].Enabled = true;
  boards[1].AnalogInputSettings.ChannelType[0] = 2;
  set.Boards = AcqCalibBoardSet(boards);
  TPositionMeasurement m(MakeAcqCalibSampler(set, &ol), 2);
  m.Start(false);
  for (int i = 0; i < kPositionSamples; ++i) m.Tick();
  ASSERT_FALSE(m.Failed()) << m.Error();
  TDynamicVector mean, var;
  ASSERT_TRUE(m.Results(mean, var));
  EXPECT_NEAR(mean[0], -2.75, 1e-3);  // board B, channel 3
  EXPECT_NEAR(mean[1], 2.0, 1e-3);    // board A, channel 2
  EXPECT_EQ(m.Finish(), "");

  // A channel on a board that is not enabled is refused before anything opens.
  boards[1].Enabled = false;
  // The board set is built again from the changed array. Channel a lies on board 1, now disabled,
  // so Start has to throw.
  set.Boards = AcqCalibBoardSet(boards);
  TPositionMeasurement n(MakeAcqCalibSampler(set, &ol), 2);
  EXPECT_THROW(n.Start(false), EMarelogError);
}

#ifdef MARELOG_SIMULATED_NIDAQMX
// Provides two simulated devices and matching board records. Dev1 offers voltage and current
// inputs and Dev2 voltage only, so one measurement can mix boards, wiring and measuring types.
class AcqGaugeMeasuringNI : public TSimulatedNIDAQmxTest {
 protected:
  void SetUp() override {
    LoadDevices(
        "device Dev1\nai Dev1/ai0 Dev1/ai1 Dev1/ai2\n"
        "ai_voltage_ranges -10 10\nai_current_ranges -0.02 0.02\n"
        "signal Dev1/ai1 1.5 0 0\nsignal Dev1/ai2 0.01 0 0\n"
        "device Dev2\nai Dev2/ai0 Dev2/ai1\nai_voltage_ranges -5 5\n"
        "signal Dev2/ai0 -0.75 0 0\n");
    ASSERT_TRUE(NIDAQmxLoaded);
    ASSERT_EQ(Reload(), 0);
    TBoardRecord b1;
    b1.Name = "Dev1";
    b1.Enabled = true;
    // Capability index 0 holds the voltage inputs and index 1 the current inputs, as the ranges
    // set here show; a channel's MeasType picks between them.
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
    // Goes with the differential list above: Dev2 fills no referenced single-ended list, unlike
    // Dev1, which keeps the default channel type.
    b2.AnalogInputSettings.ChannelType[0] = 2;
    b2.AnalogInputCapabilities[0].LowerRange = -5;
    b2.AnalogInputCapabilities[0].UpperRange = 5;
    boards_ = {b1, b2};
  }
  TAcqCalibBoards Set() {
    // Channel a is on Dev2 while b and c are on Dev1, so simply joining the boards' values in
    // board order would put them in the wrong places.
    TChannelsArray ch = {Gauge("a", true, true, 1, 0), Gauge("b", false, true, 0, 1),
                         Gauge("c", false, true, 0, 2)};
    // Makes c a current channel, read in the range of 0.02 A. Without it the
    // DAQmxCreateAICurrentChan failure below would never be reached.
    ch[2].MeasType = 1;
    TAcqCalibBoards s = Boards(kManufacturerNI, ch, 0);
    s.Boards = AcqCalibBoardSet(boards_);
    return s;
  }
  TBoardArray boards_;
};

// One task per board; each value lands at its channel's place.
TEST_F(AcqGaugeMeasuringNI, ReadsEveryBoardIntoTheChannelPlaces) {
  TPositionMeasurement m(MakeAcqCalibSampler(Set()), 3);
  m.Start(false);
  // Three channels give two tasks: the voltage and the current channel of Dev1 share one.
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
  for (const char* f :
       {"DAQmxCreateTask", "DAQmxCreateAIVoltageChan", "DAQmxCreateAICurrentChan"}) {
    ASSERT_EQ(Reload(), 0);
    // Both tasks exist before a channel creation fails.
    Fail(f, -200170, 1);
    TPositionMeasurement m(MakeAcqCalibSampler(Set()), 3);
    EXPECT_THROW(m.Start(false), EMarelogError) << f;
    // Finish must be callable after a Start that threw.
    m.Finish();
    EXPECT_EQ(OpenTasks(), 0) << f;
  }
  // A physical channel the board does not have.
  TAcqCalibBoards s = Set();
  // Dev1 lists three inputs, points 0 to 2, so point 7 has no physical channel.
  s.Channels[1].InterfacePoint = 7;
  TPositionMeasurement m(MakeAcqCalibSampler(s), 3);
  EXPECT_THROW(m.Start(false), EMarelogError);
  // Counted without a call to Finish, so the failed Start itself must have cleared its tasks.
  EXPECT_EQ(OpenTasks(), 0);
}

// Three good scans come before the failing read. The count stays at 3 through the ten further
// ticks, so a failed measurement does not resume.
TEST_F(AcqGaugeMeasuringNI, AFailingReadEndsWithTheDriversText) {
  TPositionMeasurement m(MakeAcqCalibSampler(Set()), 3);
  m.Start(false);
  for (int i = 0; i < 3; ++i) m.Tick();
  Fail("DAQmxReadAnalogF64", -200279, 1);
  for (int i = 0; i < 10; ++i) m.Tick();
  EXPECT_TRUE(m.Failed());
  EXPECT_EQ(m.SampleNo(), 3);
  std::string text;
  // The expected text is fetched from the driver for the same code, so the test does not depend on
  // its wording.
  GetNIDAQmxErrorString(-200279, text);
  EXPECT_EQ(m.Error(), text);
  EXPECT_EQ(m.Finish(), "");
  EXPECT_EQ(OpenTasks(), 0);
}
#endif

}  // namespace
