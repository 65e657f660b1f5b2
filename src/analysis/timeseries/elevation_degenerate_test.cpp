// Inputs that cannot give some or all of the elevation results: each is refused with its text,
// or the results it cannot give stay empty with a warning, never reported as sound.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "analysis/timeseries/elevation_test_support.h"
#include "analysis/timeseries/elevation_worker.h"
#include "datafiles/kvx_channel_files.h"

namespace {

using marelog::testing::IrregularInput;
using marelog::testing::RunSynchronously;
using marelog::testing::SumOfCosines;
using marelog::testing::TElevationWorker;
using marelog::testing::TTempFolder;
using marelog::testing::WriteBinaryDataFile;

// Three waves of incommensurate periods (a pure cosine dwells at its extremes and reads as a
// clipped signal); Hm0 = 4 sqrt(sum a^2 / 2).
TDynamicVector Waves(double scale, std::size_t n = 36000) {
  return SumOfCosines(
      n, 20.0, {{0.05 * scale, 0.5, 0.0}, {0.03 * scale, 0.37, 1.0}, {0.02 * scale, 0.71, 2.0}});
}
double WavesHm0(double scale) {
  return 4.0 * scale * std::sqrt((0.05 * 0.05 + 0.03 * 0.03 + 0.02 * 0.02) / 2.0);
}

// Two KVX channels (7 and 123) of waves at 20 Hz, 36000 samples each; channel 123's file
// is then cut to `kept` samples while the header still declares 36000.
std::string WriteTruncatedKVX(const TTempFolder& folder, ChannelArray& channels,
                              std::uintmax_t kept) {
  const std::string file = folder.File("cut.kvx");
  channels.assign(2, ChannelRecord());
  channels[0].ChannelNo = 7;
  channels[1].ChannelNo = 123;
  for (auto& c : channels) {
    c.RangeVolt = 10.0;
    c.Range = 32768;
  }
  bool clipped = false;
  std::atomic<double> progress{0.0};
  WriteKVXDataFile(file, "converted", 20.0, {}, channels, {Waves(10.0), Waves(5.0)}, clipped,
                   progress);
  std::filesystem::resize_file(FindKVXChannelFile(file, 123), 2 * kept);
  return file;
}

TEST(ElevationDegenerateInputs, RefusedOrWarnedNeverSound) {
  TTempFolder folder;
  const std::string binary = folder.File("waves.bin");
  WriteBinaryDataFile(binary, {Waves(1.0)});
  ChannelArray kvxChannels;
  const std::string kvx = WriteTruncatedKVX(folder, kvxChannels, 8192);

  struct TCase {
    const char* what;
    std::function<void(TTimeSeriesAnalysisResultsInputWaveElevationRecord&)> change;
    std::string error;    // both domains' error text; empty: the channel is analysed
    std::string comment;  // a text both comments must hold (frequency domain only: power)
    int freqLevel;        // the least frequency-domain reliability
    int timeLevel;        // the least time-domain reliability
    bool wavePower;       // a positive wave power is reported
  } cases[] = {
      {"sound", [](auto&) {}, "", "", 0, 0, true},
      {"elevation, depth 0", [](auto& in) { in.WaterDepth = {0.0}; }, "",
       kNoWavePowerWithoutDepthText, 1, 0, false},
      {"elevation, depth -2", [](auto& in) { in.WaterDepth = {-2.0}; }, "",
       kNoWavePowerWithoutDepthText, 1, 0, false},
      {"pressure, depth 0",
       [](auto& in) {
         in.DataType = 1;
         in.WaterDepth = {0.0};
       },
       kWaterDepthNotPositiveText, "", 3, 3, false},
      {"pressure, no depth given",
       [](auto& in) {
         in.DataType = 1;
         in.WaterDepth.clear();
       },
       kWaterDepthNotPositiveText, "", 3, 3, false},
      {"truncated KVX",
       [&](auto& in) {
         in.FileName = kvx;
         in.FormatDataFile = "BinaerGWK16BitMarelog";
         in.Channel = kvxChannels;
         in.Gauge1ChannelNo = {123};
       },
       "", "Channel 123 of " + kvx + ": 27808 samples missing", 2, 2, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto in = IrregularInput(binary, 20.0, 1);
    c.change(in);
    TElevationWorker w;
    w.PassParametersToThread(in);
    RunSynchronously(w);
    EXPECT_TRUE(w.CalcSuccesFull.load());
    TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh results;
    w.PickResultsFromThreadIrregular(results);
    ASSERT_EQ(results.size(), 1u);
    const auto& r = results[0];
    EXPECT_EQ(r.ErrorStrFreqDomain, c.error);
    EXPECT_EQ(r.ErrorStrTimeDomain, c.error);
    EXPECT_EQ(r.SuccesfullFreqDomain, c.error.empty());
    EXPECT_EQ(r.SuccesfullTimeDomain, c.error.empty());
    EXPECT_GE(r.ReliabillityFreqDomain, c.freqLevel);
    EXPECT_GE(r.ReliabillityTimeDomain, c.timeLevel);
    if (c.comment.empty()) {
      // No word of depth or missing samples (other checks of the signal may speak).
      EXPECT_EQ(r.CommentsFreqDomain.find(kNoWavePowerWithoutDepthText), std::string::npos);
      EXPECT_EQ(r.CommentsFreqDomain.find("missing"), std::string::npos);
    }
    if (!c.comment.empty()) {
      EXPECT_NE(r.CommentsFreqDomain.find(c.comment), std::string::npos) << r.CommentsFreqDomain;
      if (c.timeLevel > 0) {
        EXPECT_NE(r.CommentsTimeDomain.find(c.comment), std::string::npos) << r.CommentsTimeDomain;
      } else {
        EXPECT_EQ(r.CommentsTimeDomain.find(c.comment), std::string::npos);
      }
    }
    if (!c.error.empty()) continue;
    // What the channel can give is still given.
    const double hm0 = WavesHm0(in.FileName == kvx ? 5.0 : 1.0);
    EXPECT_NEAR(r.Hm0, hm0, 0.02 * hm0);
    EXPECT_EQ(r.WavePower > 0.0, c.wavePower) << r.WavePower;
    if (!c.wavePower) {
      EXPECT_EQ(r.Te, 0.0);
    }
  }
}

// The untouched channel of a truncated set gets no word; the cut one is told in both domains.
TEST(ElevationDegenerateInputs, OnlyTheTruncatedChannelIsTold) {
  TTempFolder folder;
  ChannelArray channels;
  const std::string kvx = WriteTruncatedKVX(folder, channels, 20000);
  auto in = IrregularInput(kvx, 20.0, 2);
  in.FormatDataFile = "BinaerGWK16BitMarelog";
  in.Channel = channels;
  in.Gauge1ChannelNo = {7, 123};
  TElevationWorker w;
  w.PassParametersToThread(in);
  RunSynchronously(w);
  ASSERT_EQ(w.CommentsFreqDomain.size(), 2u);
  // Each channel is read to its own end: the cut file does not shorten the other.
  EXPECT_EQ(w.EtaArray[0].size(), 36000u);
  EXPECT_EQ(w.EtaArray[1].size(), 20000u);
  EXPECT_EQ(w.CommentsFreqDomain[0].find("missing"), std::string::npos) << w.CommentsFreqDomain[0];
  EXPECT_LT(w.ReliabillityFreqDomain[0], 2);
  const std::string told = "Channel 123 of " + kvx + ": 16000 samples missing";
  EXPECT_NE(w.CommentsFreqDomain[1].find(told), std::string::npos) << w.CommentsFreqDomain[1];
  EXPECT_NE(w.CommentsTimeDomain[1].find(told), std::string::npos) << w.CommentsTimeDomain[1];
  EXPECT_EQ(w.ReliabillityFreqDomain[1], 2);
  EXPECT_EQ(w.ReliabillityTimeDomain[1], 2);
}

}  // namespace
