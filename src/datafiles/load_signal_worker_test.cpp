/*
 * Runs the worker against real files. The fixture writes a KVX set, or the test an ASCII file,
 * into a temporary folder; FindFileFormat describes it, and Worker passes that description to a
 * new thread object. Each test then starts the worker and waits for IsFinished before it looks at
 * the results, because the thread writes them without a lock.
 */
#include "datafiles/load_signal_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "datafiles/ascii_samples.h"
#include "datafiles/file_recognition.h"
#include "datafiles/kvx_channel_files.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;
using namespace marelog::testing;

namespace {

::testing::AssertionResult WaitFinished(const TWorkerThread& w) {
  return WaitUntil([&] { return w.IsFinished(); }, "the worker to finish");
}

class LoadSignal : public ::testing::Test {
 protected:
  LoadSignal() {
    fs::create_directory(dir / "tmp");
    settings.TempDir = (dir / "tmp").string() + "/";
    // Differs from convention 0, which applies to sets written by this program. A worker given
    // this setting for such a set would miss the values expected in ReadsAKVXSetAndIsPickedOnce.
    settings.KVXFormat = 1;  // the user's choice for sets of other origin
  }
  // A KVX set of channels 1..3 with values 0.001 (i + 1) * channel, i = 0..99, written by this
  // program and described by the recognition.
  TDataFileTestParameters KVXSet() {
    ChannelArray channels(3);
    TDynamicMatrix data(3);
    for (int k = 0; k < 3; ++k) {
      channels[k].ChannelNo = k + 1;
      channels[k].RangeVolt = 10.0;
      channels[k].CalibFunction = "X";
      // The largest value is at k = 2, i = 99: 0.01 * 100 * 3 = 3.0, well inside the RangeVolt of
      // 10.
      for (int i = 0; i < 100; ++i) data[k].push_back(0.01 * (i + 1) * (k + 1));
    }
    bool clipped = false;
    std::atomic<double> progress{0};
    WriteKVXDataFile((dir / "set.kvx").string(), "converted", 10.0, {}, channels, data, clipped,
                     progress);
    TDataFileTestParameters p;
    FindFileFormat((dir / "set.kvx").string(), p, settings);
    return p;
  }
  // Returns the worker with its parameters set but not started, so a test can still change its own
  // arrays or request a stop first. Every requested channel gets the calibration 2*X, hence
  // expected values are twice the stored ones.
  TWorkerPtr<TCalcSingleFileLoadSignal> Worker(const TDataFileTestParameters& p,
                                               TDynamicVectorInteger channels) {
    auto w = MakeWorker<TCalcSingleFileLoadSignal>(settings);
    const TDynamicVectorString calib(channels.size(), "2*X");
    w->PassParametersToThread(p.FileName, p.FormatDataFile,
                              KVXFormatForDataFile(p.FormatDataFile, settings), p.HeadLineNo,
                              p.Channel, channels, calib, false, {});
    return w;
  }
  // The workers are locals of the test bodies and end before the fixture does, so this folder
  // outlives every thread that reads from it.
  TempDir dir;
  TMainSettings settings;
};

}  // namespace

TEST_F(LoadSignal, ReadsAKVXSetAndIsPickedOnce) {
  const TDataFileTestParameters p = KVXSet();
  ASSERT_EQ(p.FormatDataFile, "BinaerGWK16BitMarelog");
  // Rows come back in the order requested, not by channel number: data[0] belongs to channel 3 and
  // data[1] to channel 1.
  TDynamicVectorInteger channels = {3, 1};
  auto w = Worker(p, channels);
  channels.clear();  // the worker has its own copy
  w->Start();
  ASSERT_TRUE(WaitFinished(*w));
  EXPECT_EQ(w->Job(), "Reading Data");
  EXPECT_EQ(w->ProgressThisFileRead.load(), 1.0);
  TDynamicMatrix data;
  bool success = false;
  std::string error = "x";
  ASSERT_TRUE(w->PickResults(data, success, error));
  EXPECT_TRUE(success);
  EXPECT_EQ(error, "");
  ASSERT_EQ(data.size(), 2u);
  ASSERT_EQ(data[0].size(), 100u);
  // Read in volts (convention 0) although the user's setting says counts.
  EXPECT_NEAR(data[0][99], 2 * 3.0, 10.0 / 32768);
  // The first sample of channel 1 is 0.01, doubled to 0.02. The tolerance of about 0.0003 is one
  // step of a 10 V range split into 32768 parts.
  EXPECT_NEAR(data[1][0], 2 * 0.01, 10.0 / 32768);
  TDynamicMatrix again;
  // The second call returns before the move, so it must leave its target matrix untouched.
  EXPECT_FALSE(w->PickResults(again, success, error));
  EXPECT_TRUE(again.empty());
}

TEST_F(LoadSignal, ReadsAsciiFiles) {
  std::atomic<double> progress{0};
  bool writeError = false;
  WriteAsciiDataFile((dir / "a.txt").string(), 10.0, false, {},
                     {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, TDynamicVector(12, 0.5)}, progress,
                     writeError);
  ASSERT_FALSE(writeError);
  TDataFileTestParameters p;
  FindFileFormat((dir / "a.txt").string(), p, settings);
  ASSERT_EQ(p.FormatDataFile, "ASCII");
  auto w = Worker(p, {1});
  w->Start();
  ASSERT_TRUE(WaitFinished(*w));
  TDynamicMatrix data;
  bool success = false;
  std::string error;
  ASSERT_TRUE(w->PickResults(data, success, error));
  ASSERT_TRUE(success) << error;
  ASSERT_EQ(data[0].size(), 12u);
  // The last value of the first column is 12, which 2*X turns into 24.
  EXPECT_DOUBLE_EQ(data[0][11], 24.0);
}

TEST_F(LoadSignal, ReadFailuresEndTheWorkerWithTheirMessage) {
  const TDataFileTestParameters p = KVXSet();
  // Removed only after the recognition has described the set, so the table still lists channel 3
  // and the failure arises in the worker's read.
  fs::remove(dir / "set.k03");
  struct Case {
    TDataFileTestParameters p;
    TDynamicVectorInteger channels;
    std::string message;
  };
  TDataFileTestParameters unknown = p;
  unknown.FormatDataFile = "Unknown";
  const Case cases[] = {
      {p, {1, 3}, "Error in reading data from file\r\rBinary file does not exist for channel 3"},
      {p,
       {9},
       "Error in reading data from file\r\rChannel 9 is not in the channel table of the data file"},
      {unknown, {1}, "Error in reading data from file\r\rUnknown data file format Unknown"},
  };
  for (const Case& c : cases) {
    auto w = Worker(c.p, c.channels);
    w->Start();
    ASSERT_TRUE(WaitFinished(*w));
    TDynamicMatrix data;
    // Starts as true so that the check below proves PickResults has written it.
    bool success = true;
    std::string error;
    // True here means that the results were handed over; whether the read succeeded is told by
    // success alone.
    ASSERT_TRUE(w->PickResults(data, success, error));
    EXPECT_FALSE(success);
    EXPECT_EQ(error, c.message);
  }
}

TEST_F(LoadSignal, StopRequestEndsTheWorkerAsFailed) {
  const TDataFileTestParameters p = KVXSet();
  auto w = Worker(p, {1, 2});
  // Requested before Start, so the stop is already pending when the read begins and the outcome
  // does not depend on how fast the file is read.
  w->GiveUp();  // the owner's stop: Terminate, StopWhenPossible, ResultsPicked
  w->Start();
  ASSERT_TRUE(WaitFinished(*w));
  EXPECT_FALSE(w->CalcSuccesFull);
  // The empty text is what distinguishes a stopped read from one that failed with a message.
  EXPECT_EQ(w->ErrorStrPlot, "");
  w.reset();  // joins at once: the results count as picked
}
