// Board detection on the simulated board libraries: Data Translation boards through the
// simulated Open Layers backend, National Instruments devices through the simulated NI-DAQmx
// library, and the settings each writes on first use.
#include "acquisition/board_detection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "acquisition/boards/nidaqmx_binding.h"
#include "acquisition/boards/simulated_nidaqmx_test_fixture.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "testing/scripted_prompt.h"

namespace {

namespace fs = std::filesystem;

using TMemorySettings = TMemoryAcquisitionSettings;

TEST(DTDetection, ElevenBoardsGiveAMessageAndTenRecordsWithTheirFirstUseSettings) {
  std::string text;
  for (int i = 0; i < 11; ++i)
    text += "board DT" + std::to_string(i) + " drv\nsubsystem AD\nsubsystem DA\nsubsystem DOUT\n";
  TSimulatedOpenLayers backend(text);
  TMemorySettings settings;
  TScriptedPrompt prompt;
  TBoardArray boards;
  DetectDTBoards(boards, settings, prompt, backend);
  ASSERT_EQ(boards.size(), 10u);
  ASSERT_FALSE(prompt.Messages.empty());
  EXPECT_EQ(prompt.Messages[0],
            "11 boards detected. Marelog support up to 10 Data Translation boards only");
  EXPECT_EQ(boards[9].Name, "DT9");
  EXPECT_TRUE(boards[0].Enabled);
  EXPECT_EQ(boards[0].Driver, "drv");
  // Inputs: 16 single-ended / 8 differential by default, the first-use message, the default type.
  EXPECT_EQ(boards[0].GeneralAnalogInputCapabilities.NumberOfSubSystems, 1);
  EXPECT_EQ(ChannelCountOfType(boards[0].AnalogInputCapabilities[0], 0), 16);
  EXPECT_EQ(ChannelCountOfType(boards[0].AnalogInputCapabilities[0], 2), 8);
  EXPECT_EQ(boards[0].AnalogInputSettings.ChannelType[0], 0);
  EXPECT_EQ(settings.Values["DataAcquisition/DTBoards/DT0/AnalogInputSettings/ChannelType"], "0");
  EXPECT_FALSE(settings.Values.count("DataAcquisition/DTBoards/DT0/Enabled"));
  EXPECT_EQ(boards[0].DigitalOutputCapabilities.NumberOfSubSystems, 1);
  // A stored 1 is taken as 2 and the store keeps 1; a disabled board stays disabled.
  settings.Values["DataAcquisition/DTBoards/DT1/AnalogInputSettings/ChannelType"] = "1";
  settings.Values["DataAcquisition/DTBoards/DT2/Enabled"] = "0";
  prompt.Messages.clear();
  DetectDTBoards(boards, settings, prompt, backend);
  EXPECT_EQ(boards[1].AnalogInputSettings.ChannelType[0], 2);
  EXPECT_EQ(settings.Values["DataAcquisition/DTBoards/DT1/AnalogInputSettings/ChannelType"], "1");
  EXPECT_FALSE(boards[2].Enabled);
  EXPECT_EQ(prompt.Messages.size(), 1u);  // only the count message: no board is new now
}

TEST(DTDetection, ASubsystemInUseAsksToRetryAndCancelLeavesTheBoardOut) {
  TSimulatedOpenLayers backend("board A drv\nsubsystem AD\nboard B drv\nsubsystem AD\n");
  TMemorySettings settings;
  TScriptedPrompt prompt;
  TBoardArray boards;
  backend.FailCall("olDaGetDASS", 401, 1);
  DetectDTBoards(boards, settings, prompt, backend);  // OK: the second attempt opens it
  ASSERT_EQ(boards.size(), 2u);
  ASSERT_GE(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].rfind("Analog input subsystem in use on A", 0), 0u);
  prompt.Messages.clear();
  backend.FailCall("olDaGetDASS", 401, -1);
  prompt.Answers = {TPromptAnswer::Cancel, TPromptAnswer::Cancel};
  DetectDTBoards(boards, settings, prompt, backend);
  EXPECT_TRUE(boards.empty());
  backend.ClearFailures();
}

constexpr const char* kNIDevices = R"(
device Dev1
product PCIe-6321
serial 4026531840
ai Dev1/ai0 Dev1/ai1 Dev1/ai2
ai_voltage_ranges -10 10 -5 5 -1 1 -0.2 0.2
ai_current_ranges -0.02 0.02
ai_cutoffs 100 1000
ai_resolution 16
ao Dev1/ao0 Dev1/ao1
ao_voltage_ranges -10 10
ao_resolution 16
di_ports Dev1/port0 Dev1/port0_32 Dev1/port1
di_lines Dev1/port0/line0 Dev1/port0/line1 Dev1/port1/line0 Dev1/port1/line1 Dev1/port1/line2
port_width Dev1/port0 2
port_width Dev1/port0_32 32
port_width Dev1/port1 3
)";

class NIDetection : public TSimulatedNIDAQmxTest {
 protected:
  void SetUp() override { LoadDevices(kNIDevices); }
};

TEST_F(NIDetection, RangesGainsPortsAndTheSettingsKey) {
  ASSERT_TRUE(NIDAQmxLoaded);
  TMemorySettings settings;
  TScriptedPrompt prompt;
  TBoardArray boards;
  DetectNIBoards(boards, settings, prompt);
  ASSERT_EQ(boards.size(), 1u);
  const TBoardRecord& b = boards[0];
  const auto& v = b.AnalogInputCapabilities[0];
  EXPECT_DOUBLE_EQ(v.LowerRange, -10);
  EXPECT_DOUBLE_EQ(v.UpperRange, 10);
  EXPECT_TRUE(v.SupportsBipolar);
  EXPECT_FALSE(v.SupportsUnipolar);
  EXPECT_EQ(v.Gains, (TDynamicVector{50, 10, 2, 1}));
  EXPECT_EQ(v.Filters, (TDynamicVector{0, 100, 1000}));
  EXPECT_EQ(v.ChannelsReferencedSingleEnded.size(), 3u);
  EXPECT_EQ(v.Resolution, 16);
  EXPECT_EQ(b.DigitalInputCapabilities.NumberOfSubSystems, 2);
  EXPECT_EQ(b.DigitalInputCapabilities.Resolution, (TDynamicVectorByte{2, 3}));
  ASSERT_EQ(b.DigitalInputCapabilities.Channels.size(), 2u);
  EXPECT_EQ(b.DigitalInputCapabilities.Channels[1],
            (TDynamicVectorAnsiString{"Dev1/port1/line0", "Dev1/port1/line1", "Dev1/port1/line2"}));
  EXPECT_EQ(b.AnalogOutputCapabilities.ChannelsDifferential.size(), 2u);
  // The serial above 2^31 keeps its sign in the key; the first use asks twice and writes three
  // connection types, not Enabled.
  EXPECT_EQ(NIBoardKey(b), "PCIe-6321_-268435456");
  EXPECT_EQ(prompt.Messages.size(), 2u);
  const std::string key = "DataAcquisition/NIBoards/PCIe-6321_-268435456";
  EXPECT_TRUE(settings.Values.count(key + "/AnalogInputSettings/ChannelType"));
  EXPECT_TRUE(settings.Values.count(key + "/AnalogInputSettings/ChannelTypeCurrent"));
  EXPECT_TRUE(settings.Values.count(key + "/AnalogOutputSettings/ChannelType"));
  EXPECT_FALSE(settings.Values.count(key + "/Enabled"));
  // Default channels: three voltage inputs, then current ones up to the larger count.
  TChannelsArray ch;
  DefaultChannelsConfig(ch, boards, AcquisitionDefaultSeriesColors());
  ASSERT_EQ(ch.size(), 3u);
  EXPECT_EQ(ch[2].Name, "Channel 03");
  EXPECT_DOUBLE_EQ(ch[0].Gain, 50);
}

}  // namespace
