/*
 * Drives the elevation analysis worker over small generated wave files and checks the results and
 * states it hands back. A test builds an input, passes it to the worker, then either starts the
 * thread, waits for it and picks the results, or runs it synchronously and reads the worker's own
 * arrays. Expected heights follow from the cosine amplitudes written to the file. Where two ways
 * of running must agree, such as shared against single reads or a kept against a new worker,
 * values are compared for exact equality.
 */
#include "analysis/timeseries/elevation_worker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/timeseries/elevation_test_support.h"
#include "datafiles/kvx_channel_files.h"

namespace {

using marelog::testing::IrregularInput;
using marelog::testing::RunSynchronously;
using marelog::testing::SumOfCosines;
using marelog::testing::TElevationWorker;
using marelog::testing::TTempFolder;
using marelog::testing::WaitFinished;
using marelog::testing::WriteBinaryDataFile;

// Three channels: waves of amplitude 0.02, 0.04 and 0.06 m at 0.5 Hz, 20 Hz, 30 min.
struct ThreeChannelFile {
  // Declared before the path because members are initialised in this order and the path is built
  // from the folder.
  TTempFolder folder;
  std::string file = folder.File("three.bin");
  ThreeChannelFile() {
    // At 20 Hz a 0.5 Hz wave has 40 samples per period, and 36000 samples hold 900 whole periods.
    WriteBinaryDataFile(file, {SumOfCosines(36000, 20.0, {{0.02, 0.5, 0.0}}),
                               SumOfCosines(36000, 20.0, {{0.04, 0.5, 0.5}}),
                               SumOfCosines(36000, 20.0, {{0.06, 0.5, 1.0}})});
  }
};

TEST(ElevationWorker, ProgressIsSizedBeforeStart) {
  TElevationWorker w;
  // Before the parameters: one value, readable.
  EXPECT_EQ(w.ProgressThisFileRead.size(), 1u);
  EXPECT_EQ(w.ProgressThisFileRead.Value(0), 0.0);
  TTempFolder folder;
  // No x.bin is written here: passing the parameters must size the per-channel arrays by itself,
  // so that a display can index them before the thread runs.
  w.PassParametersToThread(IrregularInput(folder.File("x.bin"), 20.0, 5));
  for (const TChannelProgress* p :
       {&w.ProgressThisFileRead, &w.ProgressThisFileBandPassFilt,
        &w.ProgressThisFileFreqDomainAnalysis, &w.ProgressThisFileTimeDomainAnalysis}) {
    EXPECT_EQ(p->size(), 5u);
  }
  EXPECT_EQ(w.ErrorStrTimeDomain.size(), 5u);
}

TEST(ElevationWorker, RunsAllChannelsInTheirOrderAndReadsTheFileOnce) {
  ThreeChannelFile f;
  auto in = IrregularInput(f.file, 20.0, 3);
  // The results must follow this requested order and not the order in the file, hence the expected
  // amplitudes 0.06, 0.02, 0.04.
  in.Gauge1ChannelNo = {3, 1, 2};
  TElevationWorker w;
  w.PassParametersToThread(in);
  w.Start();
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_TRUE(w.CalcSuccesFull.load());
  EXPECT_EQ(w.FilePasses(), 1);
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh results;
  w.PickResultsFromThreadIrregular(results);
  // Set only after the results have been copied out.
  w.ResultsPicked.store(true);
  ASSERT_EQ(results.size(), 3u);
  const double amplitude[] = {0.06, 0.02, 0.04};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(results[k].SuccesfullFreqDomain);
    EXPECT_TRUE(results[k].SuccesfullTimeDomain);
    // A cosine of amplitude a has height 2a. A crest missed by half a sample step (pi/40 rad)
    // loses about 0.3 percent, or 0.0004 m at 0.12 m, which is inside the tolerance.
    EXPECT_NEAR(results[k].Statistics.Hm, 2.0 * amplitude[k], 1e-3);
    // Hm0 is four standard deviations, and a cosine's is a/sqrt(2): for a = 0.06 this gives 0.170
    // with a tolerance of 0.0024.
    EXPECT_NEAR(results[k].Hm0, 4.0 * amplitude[k] / std::sqrt(2.0), 0.01 * amplitude[k] * 4);
    EXPECT_EQ(results[k].EtaArray.size(), 36000u);
  }
  // The text of the last step stays after the end. It counts positions in the request, so Ch 3
  // here is channel number 2.
  EXPECT_EQ(w.Job(), "Ch 3/3: Groupiness Factor");
}

TEST(ElevationWorker, SharedReadGivesTheSamplesOfSingleReads) {
  ThreeChannelFile f;
  auto all = IrregularInput(f.file, 20.0, 3);
  all.OffsetAdjustment = 1;
  // A different function for each channel makes a mix-up between channels visible in the samples.
  all.Gauge1CalibFunction = {"2*X+1", "X", "0.5*X-3"};
  TElevationWorker shared;
  shared.PassParametersToThread(all);
  RunSynchronously(shared);
  EXPECT_EQ(shared.FilePasses(), 1);
  for (int k = 0; k < 3; ++k) {
    // Same settings as the shared run, with the channel and calibration lists cut down to entry k.
    auto one = all;
    one.Gauge1ChannelNo = {all.Gauge1ChannelNo[k]};
    one.Gauge1CalibFunction = {all.Gauge1CalibFunction[k]};
    TElevationWorker single;
    single.PassParametersToThread(one);
    RunSynchronously(single);
    // Compared exactly: the shared pass must give identical samples, not merely close ones.
    EXPECT_EQ(single.EtaArray[0], shared.EtaArray[k]) << k;
    EXPECT_EQ(single.Hm0[0], shared.Hm0[k]) << k;
  }
}

TEST(ElevationWorker, KVXSetIsReadInOnePassWithTheSamplesOfSingleReads) {
  TTempFolder folder;
  const std::string file = folder.File("set.kvx");
  ChannelArray channels(2);
  // Numbers that are neither consecutive nor positions in the set, so a channel has to be found by
  // its number.
  channels[0].ChannelNo = 7;
  channels[1].ChannelNo = 123;
  for (auto& c : channels) {
    c.RangeVolt = 10.0;
    c.Range = 32768;
  }
  bool clipped = false;
  std::atomic<double> progress{0.0};
  WriteKVXDataFile(
      file, "converted", 20.0, {}, channels,
      {SumOfCosines(36000, 20.0, {{0.5, 0.5, 0.0}}), SumOfCosines(36000, 20.0, {{0.25, 0.5, 1.0}})},
      clipped, progress);
  auto in = IrregularInput(file, 20.0, 2);
  in.FormatDataFile = "BinaerGWK16BitMarelog";
  in.Channel = channels;
  // Reverse of the stored order: 123 was written with amplitude 0.25 and 7 with 0.5, so the
  // heights below are 0.5 and then 1.0.
  in.Gauge1ChannelNo = {123, 7};
  TElevationWorker shared;
  shared.PassParametersToThread(in);
  RunSynchronously(shared);
  EXPECT_EQ(shared.FilePasses(), 1);
  ASSERT_EQ(shared.ErrorStrTimeDomain[0], "");
  ASSERT_EQ(shared.ErrorStrTimeDomain[1], "");
  EXPECT_NEAR(shared.Hm[0], 0.5, 1e-3);
  EXPECT_NEAR(shared.Hm[1], 1.0, 1e-3);
  for (int k = 0; k < 2; ++k) {
    auto one = in;
    one.Gauge1ChannelNo = {in.Gauge1ChannelNo[k]};
    TElevationWorker single;
    single.PassParametersToThread(one);
    RunSynchronously(single);
    EXPECT_EQ(single.FilePasses(), 1);
    EXPECT_EQ(single.EtaArray[0], shared.EtaArray[k]) << k;
  }
}

TEST(ElevationWorker, ReadFailureOfOneChannelLeavesTheOthers) {
  ThreeChannelFile f;
  auto in = IrregularInput(f.file, 20.0, 3);
  // An incomplete expression, which makes the reading of the second channel alone fail.
  in.Gauge1CalibFunction[1] = "X+";
  TElevationWorker w;
  w.PassParametersToThread(in);
  w.Start();
  ASSERT_TRUE(WaitFinished(w));
  // The run as a whole still counts as successful when one channel fails; the failure shows only
  // in that channel's own flags and texts.
  EXPECT_TRUE(w.CalcSuccesFull.load());
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh results;
  w.PickResultsFromThreadIrregular(results);
  w.ResultsPicked.store(true);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(results[1].ErrorStrFreqDomain.starts_with(
      "Error in reading data. Error in applying calibration function for channel number 2"))
      << results[1].ErrorStrFreqDomain;
  // The data are missing for both analyses, so both carry the same message and the same
  // reliability of 3.
  EXPECT_EQ(results[1].ErrorStrTimeDomain, results[1].ErrorStrFreqDomain);
  EXPECT_EQ(results[1].ReliabillityFreqDomain, 3);
  EXPECT_EQ(results[1].ReliabillityTimeDomain, 3);
  EXPECT_FALSE(results[1].SuccesfullFreqDomain);
  EXPECT_FALSE(results[1].SuccesfullTimeDomain);
  for (const int k : {0, 2}) {
    EXPECT_TRUE(results[k].SuccesfullFreqDomain) << k;
    EXPECT_TRUE(results[k].SuccesfullTimeDomain) << k;
    EXPECT_EQ(results[k].ErrorStrFreqDomain, "");
  }
  EXPECT_NEAR(results[2].Statistics.Hm, 0.12, 1e-3);
  // The shared pass failed, so every channel was read on its own.
  EXPECT_EQ(w.FilePasses(), 4);
}

TEST(ElevationWorker, StopEndsTheFileAsNotSuccessful) {
  ThreeChannelFile f;
  TElevationWorker w;
  w.PassParametersToThread(IrregularInput(f.file, 20.0, 3));
  // The stop arrives while the first channel is read (the reader sees it at its first poll).
  w.Terminate();
  // Requested before the start, so the outcome does not depend on how fast the thread runs.
  w.StopWhenPossible.store(true);
  w.Start();
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_FALSE(w.CalcSuccesFull.load());
  // The job text stays at the step where the stop took effect, which shows that no analysis was
  // begun.
  EXPECT_EQ(w.Job(), "Ch 1/3: Reading Data");
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh results;
  w.PickResultsFromThreadIrregular(results);
  // A stopped run still hands back one entry per channel, with both success flags false.
  ASSERT_EQ(results.size(), 3u);
  for (const auto& r : results) {
    EXPECT_FALSE(r.SuccesfullFreqDomain);
    EXPECT_FALSE(r.SuccesfullTimeDomain);
  }
  w.ResultsPicked.store(true);
}

TEST(ElevationWorker, GiveUpWhileRunningEnds) {
  ThreeChannelFile f;
  auto w = MakeWorker<TElevationWorker>();
  w->PassParametersToThread(IrregularInput(f.file, 20.0, 3));
  w->Start();
  w->GiveUp();
  // The deleter joins: the worker must end without being picked.
  w.reset();
  // The check is that the reset above returned; a worker still waiting to be picked would hang the
  // test there.
  SUCCEED();
}

TEST(ElevationWorker, RegularAndBichromaticRunsNeverDownSample) {
  TTempFolder folder;
  for (const int waveType : {1, 2}) {
    auto in = IrregularInput(folder.File("x.bin"), 100.0, 1);
    in.WaveType = waveType;
    in.EnableDownSampling = true;
    in.DownSamplingFrequency = 25.0;
    TElevationWorker w;
    w.PassParametersToThread(in);
    // The same rates give a skip of 3 in the last case below, so here the wave type alone turns
    // the request off.
    EXPECT_EQ(w.DownSampleSkip, 0);
  }
  auto in = IrregularInput(folder.File("x.bin"), 100.0, 1);
  in.EnableDownSampling = true;
  in.DownSamplingFrequency = 25.0;
  TElevationWorker w;
  w.PassParametersToThread(in);
  // 100 Hz down to 25 Hz keeps one sample in four, so three are skipped between kept ones.
  EXPECT_EQ(w.DownSampleSkip, 3);
}

}  // namespace

namespace {

// The results of one file on a fresh worker.
TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh FreshResults(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In, int& Passes) {
  TElevationWorker w;
  w.PassParametersToThread(In);
  w.Start();
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_TRUE(WaitFinished(w));
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh out;
  w.PickResultsFromThreadIrregular(out);
  Passes = w.FilePasses();
  w.MarkResultsPicked();
  return out;
}

}  // namespace

// One worker kept for a run's files (its reader's rows and its channel arrays carried from file to
// file) gives every file what a new worker gives it, for longer and shorter files, fewer
// channels, a file that cannot be read and a channel read on its own.
TEST(ElevationWorker, KeptWorkerGivesEveryFileTheResultsOfANewWorker) {
  ThreeChannelFile a;
  const std::string shorter = a.folder.File("shorter.bin");
  WriteBinaryDataFile(shorter, {SumOfCosines(12000, 20.0, {{0.03, 0.4, 0.2}}),
                                SumOfCosines(12000, 20.0, {{0.05, 0.6, 0.7}})});
  auto reordered = IrregularInput(a.file, 20.0, 3);
  reordered.Gauge1ChannelNo = {3, 1, 2};
  reordered.OffsetAdjustment = 1;
  auto single = IrregularInput(a.file, 20.0, 1);
  single.Gauge1ChannelNo = {2};
  // The order matters: the second file shrinks both length and channel count, the third cannot be
  // read, and the fourth must show no trace of that error while growing back to three channels.
  // The last repeats the second after a one-channel file.
  const std::vector<TTimeSeriesAnalysisResultsInputWaveElevationRecord> files = {
      IrregularInput(a.file, 20.0, 3),
      IrregularInput(shorter, 20.0, 2),
      IrregularInput(a.folder.File("missing.bin"), 20.0, 2),
      reordered,
      single,
      IrregularInput(shorter, 20.0, 2)};
  TElevationWorker kept;
  // Asked for before the first start, so that the worker expects another file after this one.
  kept.KeepForNextFile();
  for (std::size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(k);
    kept.PassParametersToThread(files[k]);
    // The thread is started once; each later file goes to the same worker through StartNextFile,
    // after its parameters were passed.
    if (k == 0) {
      kept.Start();
    } else {
      kept.StartNextFile();
    }
    ASSERT_TRUE(WaitFinished(kept));
    TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh reused;
    kept.PickResultsFromThreadIrregular(reused);
    // Read before the results are marked as picked, as FreshResults does, so both counts are taken
    // at the same stage.
    const int keptPasses = kept.FilePasses();
    kept.MarkResultsPicked();
    int freshPasses = 0;
    const auto fresh = FreshResults(files[k], freshPasses);
    EXPECT_EQ(keptPasses, freshPasses);
    ASSERT_EQ(reused.size(), fresh.size());
    for (std::size_t c = 0; c < fresh.size(); ++c) {
      SCOPED_TRACE(c);
      const auto &r = reused[c], &f = fresh[c];
      // Exact comparison of flags, texts and arrays reveals anything left over from the previous
      // file, such as an old message or a tail of longer data.
      EXPECT_EQ(r.SuccesfullFreqDomain, f.SuccesfullFreqDomain);
      EXPECT_EQ(r.SuccesfullTimeDomain, f.SuccesfullTimeDomain);
      EXPECT_EQ(r.ErrorStrFreqDomain, f.ErrorStrFreqDomain);
      EXPECT_EQ(r.ErrorStrTimeDomain, f.ErrorStrTimeDomain);
      EXPECT_EQ(r.CommentsFreqDomain, f.CommentsFreqDomain);
      EXPECT_EQ(r.CommentsTimeDomain, f.CommentsTimeDomain);
      EXPECT_EQ(r.ReliabillityFreqDomain, f.ReliabillityFreqDomain);
      EXPECT_EQ(r.ReliabillityTimeDomain, f.ReliabillityTimeDomain);
      EXPECT_EQ(r.DataNoInFFTBlock, f.DataNoInFFTBlock);
      EXPECT_EQ(r.PointsToSkipStart, f.PointsToSkipStart);
      EXPECT_EQ(r.PointsToSkipEnd, f.PointsToSkipEnd);
      EXPECT_EQ(r.SpectraArray, f.SpectraArray);
      EXPECT_EQ(r.EtaArray, f.EtaArray);
      EXPECT_EQ(r.GFArray, f.GFArray);
      EXPECT_EQ(r.Hm0, f.Hm0);
      EXPECT_EQ(r.Tp, f.Tp);
      EXPECT_EQ(r.Statistics.Hm, f.Statistics.Hm);
      EXPECT_EQ(r.Statistics.Hs, f.Statistics.Hs);
      EXPECT_EQ(r.Statistics.NumOfWaves, f.Statistics.NumOfWaves);
    }
    // The files that can be read are analysed, with their own lengths.
    if (k != 2) {
      // Index 2 is the file that was never written; there the comparison with the new worker is
      // the whole check.
      ASSERT_FALSE(reused.empty());
      EXPECT_TRUE(reused[0].SuccesfullTimeDomain);
      EXPECT_EQ(reused[0].EtaArray.size(), files[k].FileName == shorter ? 12000u : 36000u);
    }
  }
}
