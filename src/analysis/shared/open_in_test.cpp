/*
 * Drives HandFilesTo through its four hooks, first while they are empty and then with lambdas that
 * record what arrives. A hook accessor returns a reference, so assigning to it installs a target
 * that later calls see. The first loop therefore needs the hooks to be empty on entry.
 */
#include "analysis/shared/open_in.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One file with a single gauge: every per-gauge list holds one entry, and the depth of 0 stands
// for a sender that knows none.
std::vector<TTimeSeriesHandOverFile> OneFile() {
  TTimeSeriesHandOverFile f;
  f.FileName = "/d/run1.dat";
  f.ChannelNo = {2};
  f.CalibFunction = {"X"};
  f.Offset = {0.0};
  f.WaterDepth = {0.0};
  f.SeaBedSlope = {0.0};
  f.ElevationPressure = {0.0};
  f.SampleFreq = 50.0;
  return {f};
}

TEST(HandFilesTo, EachTargetGetsTheFilesAndAMissingOneIsReported) {
  // No hooks: nothing is handed over and the caller learns it.
  for (TFileListTarget t : {TFileListTarget::PressureToElevation, TFileListTarget::TimeSeries,
                            TFileListTarget::Reflection, TFileListTarget::Directional})
    EXPECT_FALSE(HandFilesTo(t, OneFile()));

  std::vector<std::string> got;
  bool automaticDepth = false;
  OpenInPressureToElevationHook() = [&](const TTimeSeriesHandOver& h) {
    got.push_back("p2e " + h.Files.at(0).FileName);
    automaticDepth = h.AutomaticWaterDepth;
  };
  OpenInTimeSeriesAnalysisHook() = [&](const TTimeSeriesHandOver& h) {
    got.push_back("ts " + h.EditSampleFreq);
  };
  OpenInReflectionAnalysisHook() = [&](const TReflectionHandOver& h) {
    got.push_back("refl " + h.Files.at(0).FileName);
  };
  OpenIn3DWaveAnalysisHook() = [&](const T3DHandOver& h) {
    got.push_back("3d " + h.Files.at(0).FileName);
  };
  // The order of the targets here fixes the order of the entries expected in got.
  for (TFileListTarget t : {TFileListTarget::PressureToElevation, TFileListTarget::TimeSeries,
                            TFileListTarget::Reflection, TFileListTarget::Directional})
    EXPECT_TRUE(HandFilesTo(t, OneFile()));
  // The lambdas hold references to got and automaticDepth, which would dangle in a hook left set
  // after the test.
  OpenInPressureToElevationHook() = {};
  OpenInTimeSeriesAnalysisHook() = {};
  OpenInReflectionAnalysisHook() = {};
  OpenIn3DWaveAnalysisHook() = {};

  // The time series entry records the edit text: one file at 50.0 Hz shows as "50".
  EXPECT_EQ(got, (std::vector<std::string>{"p2e /d/run1.dat", "ts 50", "refl /d/run1.dat",
                                           "3d /d/run1.dat"}));
  // The senders know no water depth: Pressure to Elevation derives it from the mean pressure
  // instead of converting with a depth of 0.
  EXPECT_TRUE(automaticDepth);
}

}  // namespace
