// The board service of the gauge calibration windows over the acquisition's boards: what the
// Wave Gauge Calibration window lists for each source, and that its samplers read the boards.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "acquisition/board_detection.h"
#include "acquisition/boards/nidaqmx_binding.h"
#include "acquisition/boards/simulated_nidaqmx_test_fixture.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/position_samplers.h"

namespace {

TEST(GaugeBoardService, DataTranslationBoardsAndTheirInputTypes) {
  TSimulatedOpenLayers ol("board DT-A sim\nsubsystem AD\nboard DT-B sim\nsubsystem AD\n");
  const TGaugeBoardService s = AcquisitionGaugeBoardService(&ol);
  const TGaugeBoardList found = s.DetectBoards(kManufacturerDT);
  EXPECT_FALSE(found.DriverMissing);
  EXPECT_EQ(found.Names, (TDynamicVectorString{"DT-A", "DT-B"}));
  // The analog inputs default to 16 single-ended and 8 differential channels.
  const TGaugeBoardInputs in = s.BoardInputs(kManufacturerDT, "DT-B");
  EXPECT_EQ(in.InputTypes, (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(in.NoInputChannels, (std::array<std::int32_t, 4>{16, 0, 8, 0}));

  // The sampler reads the board's channel n - 1 for channel number n.
  ol.SetSignal("DT-B", [](std::uint32_t Channel, std::int64_t) { return 0.5 * Channel; });
  TPositionMeasurement m(s.MakeDTSampler("DT-B", false, {3}, 16), 1);
  m.Start(false);
  for (int i = 0; i < kPositionSamples; ++i) m.Tick();
  TDynamicVector mean, var;
  ASSERT_TRUE(m.Results(mean, var)) << m.Error();
  EXPECT_NEAR(mean[0], 1.0, 1e-3);
  EXPECT_EQ(m.Finish(), "");
}

TEST(GaugeBoardService, NoBoardLibraryFindsNoBoards) {
  TSimulatedOpenLayers ol("");
  EXPECT_TRUE(DetectGaugeBoards(kManufacturerDT, &ol).Names.empty());
  // A source that is not a board source finds nothing.
  EXPECT_TRUE(DetectGaugeBoards(kManufacturerDemo, &ol).Names.empty());
}

TEST(GaugeBoardService, WithoutTheNationalInstrumentsLibraryTheDriverIsMissing) {
  ASSERT_FALSE(NIDAQmxLoaded);
  const TGaugeBoardList found = DetectGaugeBoards(kManufacturerNI);
  EXPECT_TRUE(found.DriverMissing);
  EXPECT_TRUE(found.Names.empty());
}

#ifdef MARELOG_SIMULATED_NIDAQMX
class GaugeBoardServiceNI : public TSimulatedNIDAQmxTest {};

TEST_F(GaugeBoardServiceNI, DevicesRangesAndThePhysicalChannelsOfEveryInputType) {
  LoadDevices(
      "device Dev1\nproduct PCI-Sim\nserial 4000000000\nai Dev1/ai0 Dev1/ai1 Dev1/ai2\n"
      "terminals Dev1/ai2 10083\nai_voltage_ranges -5 5 -10 10\n");
  ASSERT_TRUE(NIDAQmxLoaded);
  const TGaugeBoardService s = AcquisitionGaugeBoardService();
  const TGaugeBoardList found = s.DetectBoards(kManufacturerNI);
  ASSERT_EQ(found.Names, (TDynamicVectorString{"Dev1"}));
  EXPECT_EQ(found.ProductType[0], "PCI-Sim");
  // The serial number keeps its 32 bits as the signed value of the settings key.
  EXPECT_EQ(found.SerialNumber[0], static_cast<std::int32_t>(4000000000u));
  EXPECT_DOUBLE_EQ(found.LowerRange[0], -10.0);
  EXPECT_DOUBLE_EQ(found.UpperRange[0], 10.0);

  // ai2 takes only the referenced single-ended configuration.
  const TGaugeBoardInputs in = s.BoardInputs(kManufacturerNI, "Dev1");
  EXPECT_EQ(in.InputTypes, (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(in.NoInputChannels, (std::array<std::int32_t, 4>{3, 2, 2, 2}));
  EXPECT_EQ(in.NIChannels[0], (TDynamicVectorString{"Dev1/ai0", "Dev1/ai1", "Dev1/ai2"}));
  EXPECT_EQ(in.NIChannels[2], (TDynamicVectorString{"Dev1/ai0", "Dev1/ai1"}));

  // An input type outside the four is refused.
  EXPECT_THROW(s.MakeNISampler(in.NIChannels[0], 4, -10, 10, {1}), EMarelogError);
}
#endif

}  // namespace
