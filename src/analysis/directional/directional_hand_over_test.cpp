// The 3D rows handed to Filtering: the one file of the rows as a band-pass filter, with the
// cut-offs of the last run only where that run band-pass filtered the file.
#include "analysis/directional/directional_hand_over.h"

#include <gtest/gtest.h>

namespace {

TDirectionalInputs TwoFiles() {
  TDirectionalInputs in;
  in.NoDataFiles = 3;
  in.FileNames = {"/lab/a.dat", "/lab/b.dat", "/lab/a.dat"};
  in.HeadLineNo = {1, 2, 5};
  in.SampleFreq = {20.0, 25.5, 40.0};
  WaveGaugeRecord g1, g2;
  g1.ChannelNo = 3;
  g2.ChannelNo = 7;
  in.WaveGaugeSetup = {{g1}, {g1, g2}, {g2, g1}};
  return in;
}

TEST(DirectionalFilteringHandOver, TheLastFileOfTheCaptionItsGaugesAndTheRunsCutOffs) {
  const TDirectionalInputs in = TwoFiles();
  T3DWaveAnalysisResultsInputArray records(3);
  T3DWaveAnalysisResultsOutputArray results(3);
  records[2].DoBandPassFilt = true;
  results[2].CutOffLowBound = 0.05;
  results[2].CutOffTopBound = 1.25;

  // "/lab/a.dat" names files 0 and 2: the last one counts.
  const TSignalHandOver a = DirectionalFilteringHandOver(in, "/lab/a.dat", records, results);
  EXPECT_TRUE(a.BandpassFilter);
  EXPECT_EQ(a.DataFile, "/lab/a.dat");
  EXPECT_EQ(a.NoHeadlines, "5");
  EXPECT_EQ(a.Channels, "7;3");
  EXPECT_EQ(a.SampleFreq, "40");
  EXPECT_TRUE(a.Calib.empty());  // Filtering takes no calibration functions
  EXPECT_TRUE(a.SetCutOff);
  EXPECT_EQ(a.CutOffLow, "0.05");
  EXPECT_EQ(a.CutOffTop, "1.25");

  // A file the last run did not band-pass filter carries no cut-offs; nor does a run not done.
  const TSignalHandOver b = DirectionalFilteringHandOver(in, "/lab/b.dat", records, results);
  EXPECT_EQ(b.Channels, "3;7");
  EXPECT_EQ(b.SampleFreq, "25.5");
  EXPECT_FALSE(b.SetCutOff);
  EXPECT_FALSE(DirectionalFilteringHandOver(in, "/lab/a.dat", {}, {}).SetCutOff);

  // A caption that names no file hands over nothing.
  EXPECT_TRUE(DirectionalFilteringHandOver(in, "/lab/c.dat", records, results).DataFile.empty());
}

TEST(DirectionalFilteringHandOver, RowsMustNameOneFile) {
  EXPECT_EQ(OneFileOfCaptions({}), "No items selected");
  EXPECT_EQ(OneFileOfCaptions({"/lab/a.dat", "/lab/a.dat"}), "");
  EXPECT_EQ(OneFileOfCaptions({"/lab/a.dat", "/lab/b.dat"}),
            "The items you select must be from the same file");
}

}  // namespace

namespace {

TEST(DirectionalShowSignalHandOver, TheFileItsGaugesAndTheirFunctionsInGaugeOrder) {
  TDirectionalInputs in = TwoFiles();
  in.WaveGaugeSetup[1][0].CalibFunction = "0.5*X";
  in.WaveGaugeSetup[1][1].CalibFunction = "2*X+1";
  const TSignalHandOver h = DirectionalShowSignalHandOver(in, "/lab/b.dat");
  EXPECT_TRUE(h.ListExits);
  EXPECT_EQ(h.DataFile, "/lab/b.dat");
  EXPECT_EQ(h.NoHeadlines, "2");
  EXPECT_EQ(h.SampleFreq, "25.5");
  EXPECT_EQ(h.Channels, "3;7");
  EXPECT_EQ(h.Calib, "0.5*X;2*X+1");
  // A file without gauges leaves the lists empty (the window keeps its own texts).
  in.WaveGaugeSetup[1].clear();
  const TSignalHandOver e = DirectionalShowSignalHandOver(in, "/lab/b.dat");
  EXPECT_TRUE(e.Channels.empty());
  EXPECT_TRUE(e.Calib.empty());
}

}  // namespace
