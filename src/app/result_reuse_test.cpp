/*
 * Checks when stored analysis results may be used again for a file, by calling FindReusableResults
 * with an array of stored input records, a fresh record, the current result version and a
 * comparison of the settings. The answer is the index of a matching record, or -1. The tests vary
 * one stored field at a time, search among several records, pass a comparison that leaves out a
 * setting, and send a record through the project stream before the search.
 */
#include "types/result_reuse.h"

#include <gtest/gtest.h>

#include <functional>

#include "analysis/directional/directional_streams.h"
#include "analysis/reflection/reflection_streams.h"
#include "analysis/timeseries/timeseries_streams.h"

namespace {

using TInput = TTimeSeriesAnalysisResultsInputWaveElevationRecord;

// The common starting point of the time series cases. Stored and fresh records both come from
// here, so they differ only in what a test changes afterwards.
TInput StoredInput() {
  TInput r;
  r.MarelogResultVersion = TimeSeriesResultVersion;
  r.FileName = "C:\\Data\\Test01.dat";
  r.FileCreated = 45000.25;
  r.FileLastModified = 45001.5;
  r.FileSize = 1048576;
  r.DoFreqDomainAnalysisElevation = true;
  r.WaterDepth = {0.8, 0.8};
  r.Gauge1ChannelNo = {1, 2};
  r.Gauge1CalibFunction = {"0.01*X", "0.02*X"};
  return r;
}

// Gives the field comparison one fixed signature, so that it can be passed by name as the settings
// comparison.
bool AllStoredFieldsEqual(const TInput& a, const TInput& b) { return RecordFieldsEqual(a, b); }

// Each case changes the stored record against the fresh record of the file as it is now.
TEST(ResultReuse, AFileKeepsItsResultsOnlyWhenIdentityVersionAndSettingsMatch) {
  struct TCase {
    const char* Name;
    std::function<void(TInput&)> ChangeStored;
    int Expected;
  };
  // Each change is applied to the stored record alone. Expected is 0, the index of the only stored
  // record, or -1 when it must not be used. The time case moves the value by just 1e-6, so a match
  // within a coarser tolerance would fail here.
  const TCase cases[] = {
      {"unchanged file and settings", [](TInput&) {}, 0},
      {"stored by an older result version", [](TInput& r) { r.MarelogResultVersion = 3.85; }, -1},
      {"file rewritten since: other modification time",
       [](TInput& r) { r.FileLastModified -= 1e-6; }, -1},
      {"other creation time", [](TInput& r) { r.FileCreated = 45000.0; }, -1},
      {"other size", [](TInput& r) { r.FileSize -= 1; }, -1},
      {"name differs in case only", [](TInput& r) { r.FileName = "C:\\Data\\test01.dat"; }, -1},
      {"a setting changed", [](TInput& r) { r.WaterDepth[1] = 0.81; }, -1},
      {"a calibration changed", [](TInput& r) { r.Gauge1CalibFunction[0] = "0.01*x"; }, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new array for each case keeps one change from reaching the next.
    std::vector<TInput> stored = {StoredInput()};
    c.ChangeStored(stored[0]);
    EXPECT_EQ(
        FindReusableResults(stored, StoredInput(), TimeSeriesResultVersion, AllStoredFieldsEqual),
        c.Expected);
  }
}

TEST(ResultReuse, FindsTheStoredRecordOfTheFileAmongOthers) {
  TInput other = StoredInput();
  other.FileName = "C:\\Data\\Test02.dat";
  TInput sameFileOldSettings = StoredInput();
  sameFileOldSettings.DoFreqDomainAnalysisElevation = false;
  // Index 0 has another file name and index 1 the right file with one switch changed, so the
  // search must go past both and return 2. Finding the right name is not enough to end it.
  const std::vector<TInput> stored = {other, sameFileOldSettings, StoredInput()};
  EXPECT_EQ(
      FindReusableResults(stored, StoredInput(), TimeSeriesResultVersion, AllStoredFieldsEqual), 2);
  EXPECT_EQ(FindReusableResults(std::vector<TInput>{}, StoredInput(), TimeSeriesResultVersion,
                                AllStoredFieldsEqual),
            -1);
}

// The component chooses which settings count: a setting that only matters under a switch that
// is off does not stop the reuse.
TEST(ResultReuse, SettingsOutsideTheComponentsComparisonDoNotMatter) {
  // Stored and current records differ only in the frequency, 10 against 20, while the switch is
  // off in both.
  TInput stored = StoredInput();
  stored.EnableDownSampling = false;
  stored.DownSamplingFrequency = 10.0;
  TInput current = stored;
  current.DownSamplingFrequency = 20.0;
  // Different switches never match. With both off the frequencies are not looked at, and with both
  // on they must be equal.
  auto downSamplingUnderItsSwitch = [](const TInput& a, const TInput& b) {
    if (a.EnableDownSampling != b.EnableDownSampling) return false;
    return !a.EnableDownSampling || a.DownSamplingFrequency == b.DownSamplingFrequency;
  };
  const std::vector<TInput> storedArray = {stored};
  EXPECT_EQ(FindReusableResults(storedArray, current, TimeSeriesResultVersion,
                                downSamplingUnderItsSwitch),
            0);
  // Now the same 10 against 20 counts, because both switches are on.
  current.EnableDownSampling = stored.EnableDownSampling = true;
  // A second array is needed, since storedArray holds a copy made while the switch was still off.
  const std::vector<TInput> storedOn = {stored};
  EXPECT_EQ(
      FindReusableResults(storedOn, current, TimeSeriesResultVersion, downSamplingUnderItsSwitch),
      -1);
}

// A stored record that went through the project file matches the fresh record again, so results
// survive saving and reopening. A gauge set-up that differs in one gauge's z makes the stored
// directional results unusable.
TEST(ResultReuse, RecordsReopenedFromAProjectStillMatch) {
  T3DWaveAnalysisResultsInputRecord fresh;
  fresh.MarelogResultVersion = WaveAnalysis3DResultVersion;
  fresh.FileName = "C:\\basin\\run7.dat";
  fresh.FileCreated = 44000.0;
  fresh.FileLastModified = 44000.5;
  fresh.FileSize = 77;
  fresh.WaveGaugeSetup.assign(3, WaveGaugeRecord{});
  fresh.WaveGaugeSetup[2].ZCoord = -0.25;
  fresh.MLM_Range = {{0.0, 360.0}};

  // The record is written to one stream, and a second stream is built from its bytes, so the
  // reopened array owes nothing to the objects in memory.
  TMyFileStream out;
  // The flag must be true here; with false, the array writers write a count of zero and no
  // records.
  WriteT3DWaveAnalysisResultsInputArray(out, true, {fresh});
  TMyFileStream in(out.Bytes());
  T3DWaveAnalysisResultsInputArray reopened;
  ReadT3DWaveAnalysisResultsInputArray(in, reopened, MarelogVersion);

  auto allFields = [](const T3DWaveAnalysisResultsInputRecord& a,
                      const T3DWaveAnalysisResultsInputRecord& b) {
    return RecordFieldsEqual(a, b);
  };
  // All fields are compared, so a field that came back changed from the stream would give -1.
  EXPECT_EQ(FindReusableResults(reopened, fresh, WaveAnalysis3DResultVersion, allFields), 0);
  // Only the fresh record changes, from -0.25 to -0.26 in the third gauge, which shows that the
  // comparison reaches into the elements of the gauge list.
  fresh.WaveGaugeSetup[2].ZCoord = -0.26;
  EXPECT_EQ(FindReusableResults(reopened, fresh, WaveAnalysis3DResultVersion, allFields), -1);
}

}  // namespace
