// Gauge arrays and files from which no direction can follow are refused before any estimate,
// with a text naming the gauges; a truncated data file is analysed as far as it goes and marked
// critical. A single point of pressure and both horizontal velocities (PUV) stays valid.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>

#include "analysis/directional/directional_test_sea.h"
#include "analysis/directional/directional_worker.h"
#include "analysis/directional/gauge_geometry.h"
#include "datafiles/kvx_channel_files.h"
#include "testing/test_support.h"

namespace {

using namespace directional_test;
using marelog::testing::TempDir;
// Degrees per radian. Dividing by it turns degrees into radians, so 60.0 / kDeg is about 1.047; no
// line here multiplies by it.
constexpr double kDeg = 180.0 / std::numbers::pi;
using TWorker = TCalcSingleFileInSeparateThread3DWaveAnalysis;

// The KVX set of a 60 degree sea (4096 samples at 10 Hz) at the gauges, channels 1, 2, ...;
// with `kept` > 0 every channel file is then cut to that many samples.
std::string WriteSea(const TempDir& dir, const std::string& name, WaveGaugeRecordArray& gauges,
                     ChannelArray& channels, std::uintmax_t kept = 0) {
  // The sea and its seed are the same for each case, so the cases differ by gauges, depth and file
  // length and not by the waves.
  TSea sea;
  sea.Samples = 4096;
  sea.Theta0 = 60.0 / kDeg;
  sea.S = 10.0;
  sea.Seed = 7;
  const TDynamicMatrix signals = Synthesise(sea, gauges);
  channels.assign(gauges.size(), ChannelRecord());
  // The caller's gauges are changed here: gauge g gets channel g + 1 and a calibration that leaves
  // the value as it is. The channel records repeat those numbers, and the cut below finds the
  // files by them, so this loop must run before the write.
  for (std::size_t g = 0; g < gauges.size(); ++g) {
    gauges[g].ChannelNo = static_cast<std::int32_t>(g + 1);
    gauges[g].CalibFunction = "1.0*X";
    channels[g].ChannelNo = gauges[g].ChannelNo;
    channels[g].RangeVolt = 1.0;
    channels[g].Range = 32768;
  }
  const std::string file = (dir / name).string();
  bool clipped = false;
  std::atomic<double> progress{0.0};
  WriteKVXDataFile(file, "converted", sea.SampleFreq, {}, channels, signals, clipped, progress);
  // A clipped signal would distort the sea the estimates are compared with, so the range of 1 V
  // has to hold all samples.
  EXPECT_FALSE(clipped);
  // A sample takes two bytes, hence 2 * kept: 2048 samples leave 4096 bytes, half of what was
  // written. All channels are cut alike. The cut comes after the write, so whatever else was
  // written with the set still belongs to 4096 samples.
  if (kept > 0)
    for (const auto& c : channels)
      std::filesystem::resize_file(FindKVXChannelFile(file, c.ChannelNo), 2 * kept);
  return file;
}

// The settings shared by all cases; the caller then sets depth and methods. 36 directions make the
// BDM bins 10 degrees wide. The first MLM range is in radians and runs from -30 to 150 degrees, so
// the 60 degree sea lies well inside it.
T3DWaveAnalysisResultsInputRecord Input(const std::string& file, const WaveGaugeRecordArray& g,
                                        const ChannelArray& channels) {
  T3DWaveAnalysisResultsInputRecord in = SeaAnalysisInput(file, "BinaerGWK16BitMarelog", g, 10.0);
  in.Channel = channels;
  in.BDMDirNo = 36;
  in.MLM_Range = {{-30.0 / kDeg, 150.0 / kDeg, 0.0}, {2, 40, 0.0}, {0, 1, 0.0}};
  return in;
}

// An array that passes the geometry check, for the cases where something else is at fault: with
// depth 0 the depth text must appear, and not a text about gauges.
WaveGaugeRecordArray SixGauges() {
  WaveGaugeRecordArray g = StarArray();
  g.push_back(Gauge(0, -0.5, 0.3));
  return g;
}

// Runs the whole worker for each case, from files on disk to the picked results. An expected error
// text sends a case down the refusal branch; otherwise the BDM must succeed, and the flags and the
// comment text choose the further checks.
TEST(DirectionalDegenerateInputs, RefusedOrWarnedNeverSound) {
  TempDir dir;
  // The worker puts this in front of the reason. GeometryRule below calls the check directly and
  // so expects the bare text.
  const std::string refusedText = "Error in input parameters. ";
  struct TCase {
    const char* what;
    WaveGaugeRecordArray gauges;
    std::uintmax_t kept;  // samples left in each channel file (0: all)
    double depth;
    std::string error;    // both error texts; empty: analysed
    std::string comment;  // a text both comments hold
    bool mlm = false;     // the MLM runs too (the slower estimator: only where it tells more)
    bool direction = true;
  } cases[] = {
      // (A sound array is the worker test's six-gauge sea; here the truncated set shows it.)
      {"six gauges at one point", WaveGaugeRecordArray(6, Gauge(0, 0.2, 0.1)), 0, 0.5,
       refusedText +
           "Gauges 1, 2, 3, 4, 5 and 6 are at one position: without both horizontal velocities "
           "(u and v) there the array cannot resolve wave directions.",
       ""},
      {"five gauges on one line",
       {Gauge(0, 0, 0), Gauge(0, 0.3, 0.15), Gauge(0, 0.5, 0.25), Gauge(0, -0.4, -0.2),
        Gauge(0, 1.2, 0.6)},
       0,
       0.5,
       refusedText +
           "Gauges 1, 2, 3, 4 and 5 lie on one line: an array of surface elevation, pressure or "
           "vertical velocity gauges only cannot tell a wave from its mirror image in that line.",
       ""},
      {"PUV at one point",
       {Gauge(1, 0.1, 0.1, 0.3), Gauge(2, 0.1, 0.1, 0.3), Gauge(3, 0.1, 0.1, 0.3)},
       0,
       0.5,
       "",
       "",
       false,
       false},
      {"depth 0", SixGauges(), 0, 0.0, refusedText + "The water depth must be positive.", ""},
      {"truncated KVX", SixGauges(), 2048, 0.5, "", ": 2048 samples missing", true},
  };
  // Numbers the files, so that no case writes over the channel files of an earlier one in the
  // shared folder.
  int fileNo = 0;
  // Not a const reference, because WriteSea stores channel numbers and calibration in the case's
  // gauges.
  for (TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ChannelArray channels;
    const std::string file =
        WriteSea(dir, "sea" + std::to_string(++fileNo) + ".kvx", c.gauges, channels, c.kept);
    T3DWaveAnalysisResultsInputRecord in = Input(file, c.gauges, channels);
    in.WaterDepth = c.depth;
    // Refused cases ask for the MLM as well, since both methods must report the same error. This
    // costs little time, as the refusal comes before any estimate.
    in.DoMLMAnalysis = c.mlm || !c.error.empty();
    auto w = MakeWorker<TWorker>();
    w->PassParametersToThread(in);
    w->Start();
    // The wait is bounded, so a worker that hangs fails the test after 300 seconds. The results
    // are picked after it has finished, and ResultsPicked is set once they have been taken.
    ASSERT_TRUE(marelog::testing::WaitUntil([&] { return w->IsFinished(); },
                                            "the analysis to finish", std::chrono::seconds(300)));
    T3DWaveAnalysisResultsOutputRecord out;
    w->PickResultsFromThread(out);
    w->ResultsPicked = true;
    // A refusal leaves no half result: neither method counts as successful, both carry the
    // identical text, and both get reliability 3.
    if (!c.error.empty()) {
      EXPECT_FALSE(w->CalcSuccesFull.load());
      EXPECT_FALSE(out.SuccesfullBDM || out.SuccesfullMLM);
      EXPECT_EQ(out.ErrorStrBDM, c.error);
      EXPECT_EQ(out.ErrorStrMLM, c.error);
      EXPECT_EQ(out.ReliabillityBDM, 3);
      EXPECT_EQ(out.ReliabillityMLM, 3);
      continue;
    }
    ASSERT_TRUE(out.SuccesfullBDM) << out.ErrorStrBDM;
    // The direction is the sea's, not the centre of the incident sector (30 degrees).
    if (c.direction) {
      // The remainder brings the difference into -180 to 180 degrees, so the same direction one
      // turn away still passes: for 421 degrees, 361 becomes 1. The tolerance of 8 degrees is less
      // than one BDM bin.
      EXPECT_NEAR(std::remainder(out.BDM_teta_I1 - 60.0, 360.0), 0.0, 8.0);
    }
    if (c.mlm) {
      ASSERT_TRUE(out.SuccesfullMLM) << out.ErrorStrMLM;
      EXPECT_NEAR(std::remainder(out.MLM_teta_I1 - 60.0, 360.0), 0.0, 8.0);
    }
    // An untruncated file must not be reported as short. Such a case has nothing further to check.
    if (c.comment.empty()) {
      EXPECT_EQ(out.CommentsBDM.find("missing"), std::string::npos) << out.CommentsBDM;
      continue;
    }
    // For the truncated set this ends in ": 2048 samples missing", the 4096 written less the 2048
    // kept. Channel 1 stands for the others, which were cut by the same amount.
    const std::string told = "Channel 1 of " + file + c.comment;
    EXPECT_NE(out.CommentsBDM.find(told), std::string::npos) << out.CommentsBDM;
    EXPECT_NE(out.CommentsMLM.find(told), std::string::npos) << out.CommentsMLM;
    // The analysis succeeded, but the missing samples must still lower the verdict: at least 2,
    // where a refusal gives 3.
    EXPECT_GE(out.ReliabillityBDM, 2);
    EXPECT_GE(out.ReliabillityMLM, 2);
  }
}

// Checks the geometry rule alone, without files or a worker. An empty text means that the array is
// accepted.
TEST(DirectionalDegenerateInputs, GeometryRule) {
  // Both endings begin with a space because the list of gauges, such as "Gauges 1 and 2", is put
  // in front of them.
  const std::string point =
      " are at one position: without both horizontal velocities (u and v) there the array "
      "cannot resolve wave directions.";
  const std::string line =
      " lie on one line: an array of surface elevation, pressure or vertical velocity gauges only "
      "cannot tell a wave from its mirror image in that line.";
  struct {
    const char* what;
    WaveGaugeRecordArray gauges;
    std::string text;
  } cases[] = {
      {"star", StarArray(), ""},
      {"triangle", {Gauge(0, 0, 0), Gauge(0, 1, 0), Gauge(4, 0, 1)}, ""},
      {"two points", {Gauge(0, 0, 0), Gauge(0, 1, 0)}, "Gauges 1 and 2" + line},
      {"points on the y axis with a velocity",
       {Gauge(0, 0, 0), Gauge(1, 0, 2), Gauge(2, 0, 1)},
       ""},
      {"eta, pd at one point and u",
       {Gauge(0, 3, 3), Gauge(1, 3, 3, 0.2), Gauge(2, 3, 3, 0.2)},
       "Gauges 1 and 2" + point},
      {"PUV", {Gauge(1, 3, 3, 0.2), Gauge(2, 3, 3, 0.2), Gauge(3, 3, 3, 0.2)}, ""},
      {"eta, u, v", {Gauge(2, 0, 0), Gauge(0, 0, 0), Gauge(3, 0, 0)}, ""},
      {"one eta and u",
       {Gauge(0, 0, 0), Gauge(2, 0, 0)},
       "Gauge 1 is the only surface elevation, pressure or vertical velocity gauge: without both "
       "horizontal velocities (u and v) there the array cannot resolve wave directions."},
      {"velocities only",
       {Gauge(2, 0, 0), Gauge(3, 0, 0)},
       "The gauge array holds no surface elevation, pressure or vertical velocity gauge."},
      {"coincident but for a nanometre fraction",
       {Gauge(0, 1, 1), Gauge(0, 1 + 1e-12, 1), Gauge(0, 1, 1 - 1e-12)},
       "Gauges 1, 2 and 3" + point},
      {"a millimetre off the line",
       {Gauge(0, 0, 0), Gauge(0, 1, 0), Gauge(0, 2, 0.001), Gauge(0, 3, 0)},
       ""},
      {"not a number",
       {Gauge(0, 0, 0), Gauge(0, NAN, 1), Gauge(0, 1, 0)},
       "The coordinates of gauge 2 are not finite numbers."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckGaugeArrayGeometry(c.gauges), c.text) << c.what;
  }
}

}  // namespace
