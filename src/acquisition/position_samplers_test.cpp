/*
 * Drives the samplers through TPositionMeasurement against simulated drivers: Start, one Tick per
 * sample, then Results, Error and Finish. The Data Translation case judges by the driver's call
 * log, the NI-DAQmx cases by the measured mean and by injected failures. The NI-DAQmx cases are
 * built only with MARELOG_SIMULATED_NIDAQMX.
 */
#include "acquisition/position_samplers.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "acquisition/boards/nidaqmx_binding.h"
#include "acquisition/boards/simulated_nidaqmx_test_fixture.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "types/errors.h"

namespace {

// The list 2;5 on a Data Translation board reads the board's channels 1 and 4.
TEST(PositionMeasurement, DataTranslationChannelsCountFromZero) {
  TSimulatedOpenLayers board("board DT-Test sim\nsubsystem AD\n");
  TPositionMeasurement m(MakeDTPositionSampler("DT-Test", false, {2, 5}, 16, &board), 2);
  m.Start(false);
  for (int i = 0; i < kPositionSamples; ++i) m.Tick();
  ASSERT_FALSE(m.Failed()) << m.Error();
  EXPECT_EQ(m.SampleNo(), kPositionSamples);
  std::vector<std::string> reads;
  // The log covers all ticks; the first two single-value reads are those of the first scan, one
  // per listed channel.
  for (const TOLCall& c : board.CallLog())
    if (c.Name == "olDaGetSingleValue" && reads.size() < 2) reads.push_back(c.Args);
  ASSERT_EQ(reads.size(), 2u);
  // The space after the number keeps a channel such as 10 from passing as 1.
  EXPECT_EQ(reads[0].substr(0, 2), "1 ");
  EXPECT_EQ(reads[1].substr(0, 2), "4 ");
  EXPECT_EQ(m.Finish(), "");

  // A channel beyond the board's count is refused before anything runs.
  TPositionMeasurement bad(MakeDTPositionSampler("DT-Test", false, {17}, 16, &board), 1);
  EXPECT_THROW(bad.Start(false), EMarelogError);
}

#ifdef MARELOG_SIMULATED_NIDAQMX
class PositionMeasurementNI : public TSimulatedNIDAQmxTest {
 protected:
  void SetUp() override {
    LoadDevices(
        "device Dev1\nai Dev1/ai0 Dev1/ai1 Dev1/ai2\n"
        "ai_voltage_ranges -10 10\nsignal Dev1/ai1 1.5 0 0\n");
    // A fatal failure in SetUp makes gtest skip the test body, so no case runs without a loaded
    // driver.
    ASSERT_TRUE(NIDAQmxLoaded);
    ASSERT_EQ(Reload(), 0);
  }
};

TEST_F(PositionMeasurementNI, ReadsTheChannelsOfTheInputType) {
  TPositionMeasurement m(
      MakeNIPositionSampler({"Dev1/ai0", "Dev1/ai1", "Dev1/ai2"}, nidaqmx::Val_RSE, -10, 10, {2}),
      1);
  m.Start(false);
  for (int i = 0; i < kPositionSamples; ++i) m.Tick();
  ASSERT_FALSE(m.Failed()) << m.Error();
  TDynamicVector mean, var;
  ASSERT_TRUE(m.Results(mean, var));
  // Channel 2 is the second listed name, Dev1/ai1, the one given the 1.5 signal; an index off by
  // one would read another input.
  EXPECT_NEAR(mean[0], 1.5, 1e-9);
  EXPECT_EQ(m.Finish(), "");
}

// An injected read error ends the measurement with the driver's text; nothing is stored.
TEST_F(PositionMeasurementNI, AReadErrorEndsTheMeasurementWithItsText) {
  TPositionMeasurement m(
      MakeNIPositionSampler({"Dev1/ai0", "Dev1/ai1"}, nidaqmx::Val_RSE, -10, 10, {1, 2}), 2);
  m.Start(false);
  for (int i = 0; i < 5; ++i) m.Tick();
  Fail("DAQmxReadAnalogF64", -200279, 1);
  for (int i = 0; i < 10; ++i) m.Tick();
  EXPECT_TRUE(m.Failed());
  // The five good ticks count; the ten after the injected error add nothing.
  EXPECT_EQ(m.SampleNo(), 5);
  std::string text;
  GetNIDAQmxErrorString(-200279, text);
  EXPECT_EQ(m.Error(), text);
  TDynamicVector mean, var;
  EXPECT_FALSE(m.Results(mean, var));
  EXPECT_EQ(m.Finish(), "");
}

// A channel the input type does not have, or a failing channel creation, stops the start.
TEST_F(PositionMeasurementNI, ATaskMissingAChannelDoesNotStart) {
  TPositionMeasurement m(MakeNIPositionSampler({"Dev1/ai0"}, nidaqmx::Val_RSE, -10, 10, {1, 2}), 2);
  EXPECT_THROW(m.Start(false), EMarelogError);
  Fail("DAQmxCreateAIVoltageChan", -200170, 1);
  // Channel 1 exists in this list, so the throw must come from the injected creation failure.
  TPositionMeasurement n(MakeNIPositionSampler({"Dev1/ai0"}, nidaqmx::Val_RSE, -10, 10, {1}), 1);
  EXPECT_THROW(n.Start(false), EMarelogError);
}
#endif

}  // namespace
