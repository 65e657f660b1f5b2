/*
 * Checks when a file of a time series run may keep the results of the previous run, and how the
 * input records behind that decision are filled. The reuse tests build a record from a model,
 * change one input, build the record again and search the old one, so record building and
 * comparison are tested together. The remaining tests look at single steps: the depth overrides
 * per channel position and the sources of a record's fields. The models use files in a temporary
 * folder, because building an elevation record reads the file's size and time stamps from the
 * disk.
 */
#include "analysis/timeseries/timeseries_jobs.h"

#include <gtest/gtest.h>

#include <functional>

#include "analysis/timeseries/timeseries_test_support.h"

namespace marelog::testing {
namespace {

// One input change between two runs, and whether the file is calculated again.
struct TReuseCase {
  const char* Name;
  std::int32_t DataType;
  std::function<void(TTimeSeriesRunModel&)> Before;  // the settings of both runs
  // Has to be callable even when a case changes nothing, because it is called without a check and
  // an empty std::function throws. Before may be empty.
  std::function<void(TTimeSeriesRunModel&)> Change;  // the one change before the second run
  bool Calculated;
};

// Searches a list that holds only the record from before the change: 0 means the results are kept,
// -1 that the file is calculated again. KindOfDataType picks the record type and with it the pair
// of functions under test.
std::int32_t ReuseIndexAfter(const TReuseCase& c, const TTempFolder& folder) {
  auto m = MakeElevationModel(folder, 1);
  m.Choices.DataType = c.DataType;
  if (c.Before) c.Before(m);
  const auto kind = KindOfDataType(c.DataType);
  switch (kind) {
    case TTimeSeriesKind::Elevation: {
      // The old record must be built before Change runs, since both records come from the same
      // model. It holds copies, so the change does not reach it. The other kinds keep the same
      // order.
      const TTimeSeriesAnalysisResultsInputWaveElevationArray old{MakeInputRecordElevation(m, 0)};
      c.Change(m);
      return FindEqualOldInputElevation(MakeInputRecordElevation(m, 0), old);
    }
    case TTimeSeriesKind::Force: {
      const TTimeSeriesAnalysisResultsInputForceArray old{MakeInputRecordForce(m, 0)};
      c.Change(m);
      return FindEqualOldInputForce(MakeInputRecordForce(m, 0), old);
    }
    case TTimeSeriesKind::ForceMoment: {
      const TTimeSeriesAnalysisResultsInputForceMomentArray old{MakeInputRecordForceMoment(m, 0)};
      c.Change(m);
      return FindEqualOldInputForceMoment(MakeInputRecordForceMoment(m, 0), old);
    }
    case TTimeSeriesKind::RunUpDown: {
      const TTimeSeriesAnalysisResultsInputRunUpDownArray old{MakeInputRecordRunUpDown(m, 0)};
      c.Change(m);
      return FindEqualOldInputRunUpDown(MakeInputRecordRunUpDown(m, 0), old);
    }
  }
  // Reached when no case matched the kind. Neither expected value is -2, so such a row fails
  // instead of passing as reused or recalculated.
  return -2;
}

// Some changes appear twice with opposite expectations: the offset edit counts with adjustment 2
// but not with 0, and the eigen frequency counts only while the dynamic correction is on. A
// comparison that ignored these switches would fail one half of such a pair.
TEST(TimeSeriesReuse, OneChangeRecalculatesOrReuses) {
  const auto none = [](TTimeSeriesRunModel&) {};
  const auto offset = [](TTimeSeriesRunModel& m) { m.Inputs.Offset[0][0] = 0.25; };
  const auto adjust2 = [](TTimeSeriesRunModel& m) { m.Choices.OffsetAdjustment = 2; };
  const auto dynOn = [](TTimeSeriesRunModel& m) { m.Choices.DynamicalAmpCorrection = true; };
  const auto eigen = [](TTimeSeriesRunModel& m) { m.Inputs.EigenFreq[0] = 3.5; };
  const auto damping = [](TTimeSeriesRunModel& m) { m.Inputs.DampingRatio[0] = 0.05; };
  const std::vector<TReuseCase> cases = {
      {"nothing changed", 0, nullptr, none, false},
      {"file touched", 0, nullptr, [](TTimeSeriesRunModel& m) { TouchFile(m.Inputs.Files[0]); },
       true},
      {"wave type switched", 0, nullptr,
       [](TTimeSeriesRunModel& m) { m.Choices.WaveType = kWaveTypeRegular; }, true},
      {"offset, adjustment 0", 0, nullptr, offset, false},
      {"offset, adjustment 1", 0, [](TTimeSeriesRunModel& m) { m.Choices.OffsetAdjustment = 1; },
       offset, false},
      {"offset, adjustment 2", 0, adjust2, offset, true},
      {"force offset, adjustment 2", 2, adjust2, offset, true},
      {"force offset, adjustment 0", 2, nullptr, offset, false},
      {"eigen frequency, correction off", 2, nullptr, eigen, false},
      {"eigen frequency, correction on", 2, dynOn, eigen, true},
      {"damping ratio, correction off", 2, nullptr, damping, false},
      {"damping ratio, correction on", 2, dynOn, damping, true},
      {"moments: eigen frequency, correction off", 3, nullptr, eigen, false},
      {"moments: eigen frequency, correction on", 3, dynOn, eigen, true},
      {"moments: transducer set-up", 3, nullptr,
       [](TTimeSeriesRunModel& m) { m.Choices.Pos2 = 0.3; }, true},
      {"sea bed slope", 0, nullptr,
       [](TTimeSeriesRunModel& m) { m.Inputs.SeaBedSlope[0][1] = 0.02; }, false},
      {"pressure: transducer elevation", 1, nullptr,
       [](TTimeSeriesRunModel& m) { m.Inputs.ElevationPressure[0][0] = 0.1; }, true},
      {"pressure: density", 1, nullptr,
       [](TTimeSeriesRunModel& m) { m.Options.DensityDefault = 1025.0; }, true},
      {"pressure: cut-off", 1, nullptr,
       [](TTimeSeriesRunModel& m) { m.Options.PresConvCutOffHValueDefault = 12.0; }, true},
      {"elevation: cut-off value ignored off band-pass", 0,
       [](TTimeSeriesRunModel& m) { m.Options.DoBandPassFiltElevationDefault = false; },
       [](TTimeSeriesRunModel& m) { m.Options.CutOffTopBoundLimitFactorElevationDefault = 4.0; },
       false},
      {"force high-pass independent limit", 2,
       [](TTimeSeriesRunModel& m) {
         // Makes the fp-independent high-pass limit the one in use: band-pass on, both
         // fp-dependent limits off. Without this set-up the change of that limit to 0.07 need not
         // count.
         m.Options.DoBandPassFiltForcesDefault = true;
         m.Options.DoHighPassFiltfpDependentForcesDefault = false;
         m.Options.DoLowPassFiltfpDependentForcesDefault = false;
         m.Options.DoHighPassFiltfpIndependentForcesDefault = true;
       },
       [](TTimeSeriesRunModel& m) { m.Options.CutOffLowBoundLimitForcesDefault = 0.07; }, true},
      {"run-up filter constant, automatic", 4, nullptr,
       [](TTimeSeriesRunModel& m) { m.Options.FilterConstRunUpDownDefault = 9; }, false},
      {"run-up filter constant, given", 4,
       [](TTimeSeriesRunModel& m) { m.Options.AutomaticFilterConstRunUpDownDefault = false; },
       [](TTimeSeriesRunModel& m) { m.Options.FilterConstRunUpDownDefault = 9; }, true},
  };
  for (const auto& c : cases) {
    // A new folder per case keeps a touched file of one case from reaching the next.
    TTempFolder folder;
    const std::int32_t index = ReuseIndexAfter(c, folder);
    // The old list has one record, so a reused file can only give index 0.
    EXPECT_EQ(index, c.Calculated ? -1 : 0) << c.Name;
  }
}

TEST(TimeSeriesReuse, FirstQualifyingRecordAndResultVersion) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 1);
  const auto rec = MakeInputRecordElevation(m, 0);
  auto other = rec;
  // Differs from rec in the file name alone, which is enough to disqualify it.
  other.FileName += "x";
  auto oldVersion = rec;
  oldVersion.MarelogResultVersion = 3.85;
  // Index 0 is passed over for its name; of the two equal records at 1 and 2 the first one is
  // returned.
  EXPECT_EQ(FindEqualOldInputElevation(rec, {other, rec, rec}), 1);
  // The file and settings are equal here, but a result stored under 3.85 is not reused for a
  // record of version 3.853.
  EXPECT_EQ(FindEqualOldInputElevation(rec, {oldVersion}), -1);
  EXPECT_EQ(FindEqualOldInputElevation(rec, {}), -1);
  auto missing = rec;
  missing.FileSize = -1;  // a file that cannot be read never matches
  // Both records are identical, size -1 included, so comparing the fields alone would report a
  // match.
  auto oldMissing = missing;
  EXPECT_EQ(FindEqualOldInputElevation(missing, {oldMissing}), -1);
}

// A channel whose depth differs from the reference depth gets a one-element override; a channel
// with the reference depth keeps whatever it had.
TEST(TimeSeriesJobs, WaterDepthOverrides) {
  TDataFileTestParameters P;
  P.TestSpecPar.WaterDepth = 1.0;
  P.TestSpecPar.WaveHeight = 0.1;
  // More slots than the three channels passed below, to show that the array is not shortened and
  // that slot 4 is left alone.
  P.ChannelSpecParOverride.resize(5);
  P.ChannelSpecParOverride[1] = {TSpecParameters{}};
  P.ChannelSpecParOverride[1][0].WaterDepth = 9.0;
  P.ChannelSpecParOverride[4] = {TSpecParameters{}};
  // Overrides are indexed by position in the channel list, not by channel number: channel 1 is
  // slot 0. Its 1.2 differs from the reference 1.0 and creates an override, while slot 1 has 1.0
  // and keeps its old 9.0.
  ApplyWaterDepthOverrides(P, {1, 2, 3}, {1.2, 1.0, 1.0});
  ASSERT_EQ(P.ChannelSpecParOverride.size(), 5u);
  ASSERT_EQ(P.ChannelSpecParOverride[0].size(), 1u);
  EXPECT_EQ(P.ChannelSpecParOverride[0][0].WaterDepth, 1.2);
  // The wave height shows that the override is a full copy of TestSpecPar with only the depth
  // replaced.
  EXPECT_EQ(P.ChannelSpecParOverride[0][0].WaveHeight, 0.1);
  EXPECT_EQ(P.ChannelSpecParOverride[1][0].WaterDepth, 9.0);  // equal depth: kept
  EXPECT_EQ(P.ChannelSpecParOverride[4].size(), 1u);          // others survive

  TDataFileTestParameters Q;
  Q.TestSpecPar.WaterDepth = 1.0;
  Q.WaterDepthRef = 0.8;  // the reference depth wins over the test's depth
  // Position 0 equals the test's depth of 1.0 but not the reference 0.8, so it gets an override.
  // Position 1 equals 0.8 and gets none, so the array grows to one slot only.
  ApplyWaterDepthOverrides(Q, {1, 2}, {1.0, 0.8});
  ASSERT_EQ(Q.ChannelSpecParOverride.size(), 1u);
  EXPECT_EQ(Q.ChannelSpecParOverride[0][0].WaterDepth, 1.0);
}

TEST(TimeSeriesJobs, InputRecordsTakeTheirSources) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 2);
  // Gives the two files different formats, so that the same KVXFormat choice of 2 reaches file 0
  // but becomes 0 for file 1.
  m.Inputs.FilesTestParameters[1].FormatDataFile = "BinaerGWK16BitMarelog";
  m.Choices.KVXFormat = 2;
  m.Inputs.WavePeriod2.resize(1);  // no element for file 1: 0
  m.Inputs.WavePeriod2[0] = 1.5;
  const auto r0 = MakeInputRecordElevation(m, 0);
  const auto r1 = MakeInputRecordElevation(m, 1);
  EXPECT_EQ(r0.MarelogResultVersion, 3.853);
  EXPECT_EQ(r0.FileName, m.Inputs.Files[0]);
  EXPECT_GT(r0.FileSize, 0);
  EXPECT_EQ(r0.KVXFormat, 2);
  EXPECT_EQ(r1.KVXFormat, 0);  // the program's own KVX files
  EXPECT_EQ(r0.RegularWavePeriod2, 1.5);
  EXPECT_EQ(r1.RegularWavePeriod2, 0.0);
  EXPECT_EQ(r0.Overlap, 0.2);
  EXPECT_EQ(r0.LowPassMinMaxElevation, 1);

  // Forces and moments: eigen frequency and damping stay 0 unless the correction is on.
  m.Choices.DataType = kDataTypeForcesAndMoments;
  m.Inputs.EigenFreq = {2.0, 2.0};
  EXPECT_EQ(MakeInputRecordForceMoment(m, 0).EigenFreq, 0.0);
  m.Choices.DynamicalAmpCorrection = true;
  EXPECT_EQ(MakeInputRecordForceMoment(m, 0).EigenFreq, 2.0);
  // Forces always copy them.
  m.Choices.DynamicalAmpCorrection = false;
  // The value is recorded although the correction is off, so the force comparison itself has to
  // ignore it in that state; the reuse case with the correction off depends on this.
  EXPECT_EQ(MakeInputRecordForce(m, 0).EigenFreq, 2.0);
}

}  // namespace
}  // namespace marelog::testing
