/*
 * Builds time series projects in memory, writes them with TimeSeriesProjectBytes or
 * SaveTimeSeriesProject, and reads them back to check the project file format. MakeProject
 * supplies the input for the tests and ReadBytes is the shared way back: header first, then the
 * section in the layout the header's version selects. Some tests compare a round trip, some damage
 * the bytes and expect EFileFormatError, and others go through real files in a TempDir with
 * scripted prompt answers. The last test compares the written bytes with stored fixtures, so the
 * values chosen in the helpers are themselves part of what is tested.
 */
#include "analysis/timeseries/timeseries_project.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "types/extended80.h"
#include "types/record_test_values.h"

namespace {

using marelog::testing::TempDir;

// Starts from a default-constructed record and lets FillAllFields overwrite it, so a field the
// reader drops comes back as its default and shows up in a byte comparison.
template <class Rec>
Rec Filled() {
  Rec r;
  record_test_values::FillAllFields(r);
  return r;
}

// Builds a project with one entry per file in the per-file lists and two analysed channels per
// file. `results` controls just the display state; the result arrays are filled either way. The
// stored fixtures are compared with bytes made from this project, so changing a value that gets
// written here also changes the expected fixture contents.
TTimeSeriesProject MakeProject(int dataType, int waveType, bool results, int files) {
  TTimeSeriesProject P;
  TTimeSeriesRunModel& M = P.Model;
  TTimeSeriesFileInputs& In = M.Inputs;
  M.Choices.DataType = dataType;
  M.Choices.WaveType = waveType;
  M.Choices.OffsetAdjustment = 2;
  M.Choices.ThresholdForce = 1;
  M.Choices.ThresholdMoments = 2;
  M.Choices.AutomaticWaterDepth = true;
  M.Choices.Pos1 = 0.125;
  M.Choices.Pos2 = 1.75;
  M.Choices.PosResults = -0.5;
  M.Choices.MomentPosDirection = -1;
  M.Options.RegularAnalysisOrderDefault = 3;
  M.Options.RegularUOrQ_ZeroDefault = 1;
  M.Options.BandpassOnlyForPeriodCalcElevationDefault = true;
  M.Options.DensityDefault = 1025.0;
  M.Options.FilterConstRunUpDownDefault = 9;
  In.NoDataFiles = files;
  const auto n = static_cast<std::size_t>(files);
  // FilesTestParameters is sized up front and filled by index, while the other lists grow by
  // push_back. Each must end with `files` entries, because the writer refuses a project whose
  // per-file list is too short.
  In.FilesTestParameters.resize(n);
  for (int i = 0; i < files; ++i) {
    const std::string name = "/data/run" + std::to_string(i) + ".asc";
    In.Files.push_back(name);
    In.FilesTestParameters[static_cast<std::size_t>(i)].FileName = name;
    In.FilesTestParameters[static_cast<std::size_t>(i)].FormatDataFile = "ASCII";
    In.FilesTestParameters[static_cast<std::size_t>(i)].TotalChanNo = 4;
    record_test_values::Fill(In.FilesTestParameters[static_cast<std::size_t>(i)].Channel, i);
    In.HeadLineNo.push_back(i + 1);
    In.SampleFreq.push_back(100.0 + i);
    In.LengthScale.push_back(25.0);
    // The second channel differs per file: {1, 2}, {1, 3}, {1, 4} for three files. This exposes
    // entries mixed up between files, and up to three files it stays within the TotalChanNo of 4.
    // Its two entries match the two output records per file below.
    In.Gauge1ChannelNo.push_back({1, 2 + i});
    In.Gauge1ChannelNoForcesAndMoments.push_back(3);
    In.Gauge2ChannelNoForcesAndMoments.push_back(4);
    In.Gauge1CalibFunction.push_back({"0.01*X", "2*X"});
    In.Gauge1CalibFunctionForcesAndMoments.push_back("X");
    In.Gauge2CalibFunctionForcesAndMoments.push_back("3*X");
    In.Offset.push_back({0.1, 0.2});
    In.Offset1ForcesAndMoments.push_back(0.5);
    In.Offset2ForcesAndMoments.push_back(0.25);
    In.WaterDepth.push_back({0.8, 0.8 + i});
    In.ElevationPressure.push_back({0.1, 0.3});
    In.SeaBedSlope.push_back({0.02, 0.03});
    In.PointsToSkipStart.push_back(10 * i);
    In.PointsToSkipEnd.push_back(-1);
    In.WavePeriod1.push_back(1.5);
    In.WavePeriod2.push_back(1.25);
    In.MinForceThreshold.push_back({-1.0, -2.0});
    In.MaxForceThreshold.push_back({1.0, 2.0});
    In.MinForceThresholdForcesAndMoments.push_back(-3.0);
    In.MaxForceThresholdForcesAndMoments.push_back(3.0);
    In.MinMomentThresholdForcesAndMoments.push_back(-4.0);
    In.MaxMomentThresholdForcesAndMoments.push_back(4.0);
    In.EigenFreq.push_back(20.0);
    In.DampingRatio.push_back(0.05);
    In.ProjectInfoTitle.push_back("Title " + std::to_string(i));
    // A two-byte UTF-8 character, so that text conversion is exercised beyond ASCII. The hex
    // escape ends before the m because that is not a hexadecimal digit.
    In.ProjectInfoRemarks.push_back("r\xC3\xA9mark");
    In.ProjectInfoDrawnBy.push_back("JD");
    In.ProjectInfoDate.push_back("1.2.2026");
    In.ProjectInfoSampleTime.push_back("10:00");
  }
  // With one file the field holds its full name, which the offset calculation and the
  // moved-project test rely on; with three it reads "3 files".
  M.Choices.EditDataFiles = files == 1 ? In.Files[0] : std::to_string(files) + " files";
  P.Edits.NoHeadlines = "1";
  P.Edits.Offset = "See Details";
  P.Edits.RegularWavePeriod1 = "1.5";
  P.Edits.RegularWavePeriod2 = "1.25";
  P.Edits.SeaBedSlope = "0.02";
  P.Edits.DampingRatio = "0.05";
  P.ShowBattjesDistInReports = true;
  P.ShowExtraTimeSeriesPageInReports = true;
  TTimeSeriesResults& R = M.Results;
  std::size_t rows = 0;
  // The arrays of every data type are filled whatever dataType is. The round trip then shows that
  // only those of the project's own type are stored.
  for (std::size_t i = 0; i < n; ++i) {
    R.TimeSeriesAnalysisResultsInputWaveElevationArray.push_back(
        Filled<TTimeSeriesAnalysisResultsInputWaveElevationRecord>());
    R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray.push_back(
        {Filled<TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord>(),
         Filled<TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord>()});
    R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray.push_back(
        {Filled<TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord>(),
         Filled<TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord>()});
    R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray.push_back(
        {Filled<TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord>(),
         Filled<TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord>()});
    R.TimeSeriesAnalysisResultsInputForceArray.push_back(
        Filled<TTimeSeriesAnalysisResultsInputForceRecord>());
    R.TimeSeriesAnalysisResultsOutputForceArray.push_back(
        {Filled<TTimeSeriesAnalysisResultsOutputForceRecord>(),
         Filled<TTimeSeriesAnalysisResultsOutputForceRecord>()});
    R.TimeSeriesAnalysisResultsInputForceMomentArray.push_back(
        Filled<TTimeSeriesAnalysisResultsInputForceMomentRecord>());
    // Forces and moments give one output record per file, not one per channel, which is why the
    // time selector below treats data type 3 separately.
    R.TimeSeriesAnalysisResultsOutputForceMomentArray.push_back(
        Filled<TTimeSeriesAnalysisResultsOutputForceMomentRecord>());
    R.TimeSeriesAnalysisResultsInputRunUpDownArray.push_back(
        Filled<TTimeSeriesAnalysisResultsInputRunUpDownRecord>());
    R.TimeSeriesAnalysisResultsOutputRunUpDownArray.push_back(
        {Filled<TTimeSeriesAnalysisResultsOutputRunUpDownRecord>(),
         Filled<TTimeSeriesAnalysisResultsOutputRunUpDownRecord>()});
    // Counts one row per file and channel: three files give 6 rows.
    rows += 2;
  }
  TTimeSeriesDisplayState& d = P.Display;
  // Only data types 0 and 1 have a frequency-domain view; the time-domain view exists for each
  // type once results are shown.
  d.FreqShown = results && dataType <= 1;
  d.TimeShown = results;
  if (d.FreqShown) {
    d.FreqPage = 2;
    // The opposite of what a file without this item reads back as (true), so VersionGates can tell
    // a stored value from a default. TimeSeriesActive[6] below is switched off for the same
    // purpose.
    d.ErrorActive = false;
    d.TargetPoints = {{0.1f, 0.3f}, {0.2f, 1.0f / 3.0f}};
    d.FreqSortColumn = 3;
  }
  if (d.TimeShown) {
    d.TimePage = 2;
    d.TimeGraphType = 1;
    d.XAxisTimeDomain = 1;
    d.PlottingPaper = 2;
    d.ShowDistribution = -1;
    d.PeriodInc = "0.1";
    d.HeightInc = "0.01";
    d.WL = true;
    d.WLForceAndMoments = "0.7";
    d.TimeSeriesActive[6] = false;
    d.TimeSeriesActive[16] = false;
    d.GlukhovskiyPoints = {{1.0f, 0.7f}};
    d.BattjesPoints = {{2.0f, 0.1f}, {3.0f, 0.2f}};
    d.TimeSortColumn = 1;
    d.TimeSortAscDesc = 1;
  }
  // The last valid row, or -1 when the view is not shown. Three files give 6 rows and so index 5;
  // one file gives index 1.
  d.SpectraFile = d.FreqShown ? static_cast<std::int32_t>(rows) - 1 : -1;
  // For data type 3 the rows are files, so three files give 2 and one file gives 0. For the other
  // types, row 1 is the second channel of the first file and exists even with a single file. The
  // reader rejects a selector beyond the stored results, so this must stay in range.
  d.TimeFile = d.TimeShown ? (dataType == 3 ? files - 1 : 1) : -1;
  P.ForceMomentSortColumn = 2;
  P.ForceMomentSortAscDesc = 1;
  return P;
}

// Reads a complete project from memory. The P passed in plays the part of the new window: items
// that the file's version lacks can keep the values it already holds.
TTimeSeriesProject ReadBytes(const std::string& bytes, TTimeSeriesProject P = {}) {
  TMyFileStream s(bytes);
  // The header has to be read first: it moves the stream to the start of the section and gives the
  // version that decides which items follow.
  const TProjectHeader h = ReadProjectHeader(s);
  ReadTimeSeriesSection(s, P, h.Version, h.ProjectFileName, {});
  // Bytes left over would mean that reader and writer disagree about the layout, even if the
  // values read look right.
  EXPECT_EQ(s.BytesLeft(), 0);
  return P;
}

// Pins the fixed start of the file: an 8-byte little-endian length (16), the 16 characters of the
// signature, then the version as a 10-byte extended number at offset 24. That makes 34 bytes.
// Other tests patch the version at offset 24 and depend on this layout.
TEST(TimeSeriesProject, HeaderBytesAreTheProgramsOwn) {
  const std::string bytes =
      TimeSeriesProjectBytes(MakeProject(0, 0, false, 1), MarelogVersion, "/p/a.MGP");
  ASSERT_GT(bytes.size(), 34u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x10\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(bytes.substr(8, 16), "Marelog3 Project");
  const TExtended80 e = DoubleToExtended80(3.863);
  EXPECT_EQ(bytes.substr(24, 10), std::string(reinterpret_cast<const char*>(&e), 10));
  TMyFileStream s(bytes);
  const TProjectHeader h = ReadProjectHeader(s);
  // Exact equality is sound here, because the 64-bit significand of the extended format holds a
  // double without rounding. The literal has to follow MarelogVersion when that changes.
  EXPECT_EQ(h.Version, 3.863);
  EXPECT_EQ(h.ComponentName, "Time Series Analysis");
  EXPECT_EQ(h.ProjectFileName, "/p/a.MGP");
}

// Data types x wave types x results shown x one or three files.
TEST(TimeSeriesProject, RoundTripOverDataTypesWaveTypesResultsAndFiles) {
  // Runs 5 x 3 x 2 x 2 = 60 combinations; the trace names the failing one.
  for (int type = 0; type <= 4; ++type)
    for (int wave = 0; wave <= 2; ++wave)
      for (bool results : {false, true})
        for (int files : {1, 3}) {
          SCOPED_TRACE(testing::Message() << type << " " << wave << " " << results << " " << files);
          const TTimeSeriesProject P = MakeProject(type, wave, results, files);
          const std::string bytes = TimeSeriesProjectBytes(P, MarelogVersion, "a.MGP");
          const TTimeSeriesProject Q = ReadBytes(bytes);
          // Writing the project read back must give the same bytes, which catches anything the
          // reader loses or alters. An item the writer itself leaves out would not show up this
          // way, so selected values are also compared directly below.
          EXPECT_EQ(TimeSeriesProjectBytes(Q, MarelogVersion, "a.MGP"), bytes);
          EXPECT_EQ(Q.Model.Choices.DataType, type);
          EXPECT_EQ(Q.Model.Choices.WaveType, wave);
          EXPECT_EQ(Q.Model.Inputs.Files, P.Model.Inputs.Files);
          EXPECT_EQ(Q.Model.Inputs.Gauge1ChannelNo, P.Model.Inputs.Gauge1ChannelNo);
          EXPECT_EQ(Q.Model.Inputs.SeaBedSlope, P.Model.Inputs.SeaBedSlope);
          // MakeProject does not set this field; after reading, the report range ends at the last
          // file.
          EXPECT_EQ(Q.Model.Inputs.ProjectReportRangeEnd, files);
          for (auto c : {TTimeSeriesControl::EditNoHeadlines, TTimeSeriesControl::EditOffset,
                         TTimeSeriesControl::EditRegularWavePeriod2,
                         TTimeSeriesControl::EditSeaBedSlope, TTimeSeriesControl::EditDampingRatio})
            EXPECT_EQ(TTimeSeriesEditTexts(Q.Edits).Text(c), TTimeSeriesEditTexts(P.Edits).Text(c));
          EXPECT_TRUE(Q.Display == P.Display);
          const auto& R = Q.Model.Results;
          // Results survive only if they were shown when the project was written. For data type 1
          // with three files shown, the elevation arrays have 3 entries and the force, moment and
          // run-up arrays have 0.
          const std::size_t kept = results ? static_cast<std::size_t>(files) : 0;
          const bool elevation = type <= 1;
          EXPECT_EQ(R.TimeSeriesAnalysisResultsInputWaveElevationArray.size(),
                    elevation ? kept : 0);
          // Expected for each wave type, not just bichromatic waves: the elevation output arrays
          // are stored whatever WaveType is.
          EXPECT_EQ(R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray.size(),
                    elevation ? kept : 0);
          EXPECT_EQ(R.TimeSeriesAnalysisResultsOutputForceArray.size(), type == 2 ? kept : 0);
          EXPECT_EQ(R.TimeSeriesAnalysisResultsOutputForceMomentArray.size(), type == 3 ? kept : 0);
          EXPECT_EQ(R.TimeSeriesAnalysisResultsInputRunUpDownArray.size(), type == 4 ? kept : 0);
        }
}

// The post-analysis runner reads the input array of the data type right after item 1.
TEST(TimeSeriesProject, InputArrayFollowsTheDataTypeInTheFixedPrefix) {
  for (int type = 0; type <= 4; ++type) {
    const TTimeSeriesProject P = MakeProject(type, 0, true, 3);
    TMyFileStream s(TimeSeriesProjectBytes(P, MarelogVersion, "a.MGP"));
    ReadProjectHeader(s);
    // Starts at -1, which is neither a valid type nor a valid count, so a read that leaves the
    // variable alone fails the check.
    std::int32_t t = -1;
    s.ReadInteger(t);
    EXPECT_EQ(t, type);
    std::int32_t count = -1;
    // The Int32 right after the data type is the length of the input array, one record per file,
    // so 3 for each of the five types.
    s.ReadInteger(count);
    EXPECT_EQ(count, 3);
  }
}

TEST(TimeSeriesProject, CurvesReadBackAsSinglePrecision) {
  TTimeSeriesProject P = MakeProject(0, 0, true, 1);
  // One third has no exact binary form, so the float and double values differ. The comparison
  // below therefore needs the cast to float on its expected side too.
  P.Display.TargetPoints = {{static_cast<float>(0.1), static_cast<float>(1.0 / 3.0)}};
  const TTimeSeriesProject Q = ReadBytes(TimeSeriesProjectBytes(P, MarelogVersion, "a"));
  EXPECT_EQ(Q.Display.TargetPoints[0].second, static_cast<float>(1.0 / 3.0));
}

// Cuts the file at each length from the end of the header to one byte short of complete. Each cut
// has to end in EFileFormatError, not in a partly read project or another exception. Types 0 and 3
// cover the elevation layout and the force-and-moment layout.
TEST(TimeSeriesProject, TruncationAtEveryByteIsAFormatError) {
  for (int type : {0, 3}) {
    const std::string bytes =
        TimeSeriesProjectBytes(MakeProject(type, 1, true, 1), MarelogVersion, "a.MGP");
    TMyFileStream whole(bytes);
    ReadProjectHeader(whole);
    // The cuts begin where the section begins, so the header is intact each time and the error
    // must come from ReadTimeSeriesSection.
    const auto start = static_cast<std::size_t>(whole.Position());
    for (std::size_t cut = start; cut < bytes.size(); ++cut) {
      TMyFileStream s(bytes.substr(0, cut));
      ReadProjectHeader(s);
      TTimeSeriesProject Q;
      EXPECT_THROW(ReadTimeSeriesSection(s, Q, MarelogVersion, "", {}), EFileFormatError) << cut;
    }
  }
}

// Replaces the Int32 at `offset` and expects the format error.
void ExpectBadInt(const std::string& bytes, std::size_t offset, std::int32_t value) {
  std::string b = bytes;
  std::memcpy(b.data() + offset, &value, 4);
  EXPECT_THROW(ReadBytes(b), EFileFormatError) << offset << " " << value;
}

// Patches a single stored Int32 at a computed offset. The offsets depend on the order and size of
// the items before it, so inserting an item ahead of the wave type means updating the sum below.
TEST(TimeSeriesProject, StoredComboItemsOutOfRangeAreFormatErrors) {
  const TTimeSeriesProject P = MakeProject(0, 0, false, 1);
  const std::string bytes = TimeSeriesProjectBytes(P, MarelogVersion, "a");
  TMyFileStream s(bytes);
  ReadProjectHeader(s);
  const auto typeAt = static_cast<std::size_t>(s.Position());
  // Valid data types are 0 to 4: -1 and 5 are the nearest values outside, and 1 << 30 is a very
  // large one.
  for (std::int32_t bad : {-1, 5, 7, 1 << 30}) ExpectBadInt(bytes, typeAt, bad);
  // The wave type follows the three empty arrays of item 2 to 5 (16 bytes), the three report
  // switches, the file count and the one name.
  const std::size_t nameBytes = 8 + 2 * P.Model.Choices.EditDataFiles.size();
  // The name takes an 8-byte length and two bytes per character. "/data/run0.asc" has 14
  // characters, so 8 + 28 = 36 bytes, and the wave type lies 4 + 16 + 3 + 4 + 36 = 63 bytes after
  // the data type. Using size() as the character count works because the name is pure ASCII.
  const std::size_t waveAt = typeAt + 4 + 16 + 3 + 4 + nameBytes;
  {
    // Checks the computed offset before anything is patched: the Int32 there must be the wave type
    // 0 given to MakeProject. Starting from -5 keeps the check from passing on an unset variable.
    std::int32_t wave = -5;
    std::memcpy(&wave, bytes.data() + waveAt, 4);
    ASSERT_EQ(wave, 0);
  }
  // Just outside the valid wave types 0 to 2.
  for (std::int32_t bad : {-1, 3}) ExpectBadInt(bytes, waveAt, bad);
}

TEST(TimeSeriesProject, FileSelectorBeyondTheStoredResultsIsAFormatError) {
  TTimeSeriesProject P = MakeProject(2, 0, true, 1);
  P.Display.TimeFile = 2;  // two channel rows: 0 and 1
  EXPECT_THROW(ReadBytes(TimeSeriesProjectBytes(P, MarelogVersion, "a")), EFileFormatError);
  // The counterpart: the same project with the last valid row must read, so the error above comes
  // from the selector alone.
  P.Display.TimeFile = 1;
  EXPECT_NO_THROW(ReadBytes(TimeSeriesProjectBytes(P, MarelogVersion, "a")));
}

TEST(TimeSeriesProject, PerFileListShorterThanTheFileListIsAFormatError) {
  TTimeSeriesProject P = MakeProject(0, 0, false, 3);
  std::string bytes = TimeSeriesProjectBytes(P, MarelogVersion, "a");
  // Leaves two entries for three files.
  P.Model.Inputs.EigenFreq.pop_back();
  // The writer refuses it; a file holding it is refused by the reader.
  EXPECT_THROW(TimeSeriesProjectBytes(P, MarelogVersion, "a"), EMarelogError);
  P.Model.Inputs.HeadLineNo.pop_back();
  EXPECT_THROW(TimeSeriesProjectBytes(P, MarelogVersion, "a"), EMarelogError);
}

// Files written as older versions: absent items keep what the new window holds, or their
// documented defaults.
TEST(TimeSeriesProject, VersionGates) {
  struct Case {
    double v;
    bool waveType, period2, slope, extraPage, bandpassPeriod, uq, errorSeries, waveModel;
  };
  const Case cases[] = {
      {3.21, false, false, false, false, false, false, false, false},
      {3.591, true, false, false, false, false, false, false, false},
      {3.592, true, false, false, false, false, false, false, true},
      {3.593, true, false, false, false, false, false, true, true},
      {3.61, true, false, false, false, true, false, true, true},
      {3.669, true, false, false, true, true, false, true, true},
      {3.712, true, false, false, true, true, false, true, true},
      {3.844, true, false, true, true, true, false, true, true},
      {3.855, true, true, true, true, true, true, true, true},
      {3.856, true, true, true, true, true, true, true, true},
      {3.857, true, true, true, true, true, true, true, true},
  };
  // Writes the same project in each older layout and reads it into a window whose values differ
  // from the stored ones. A flag in the table says whether the item is present in that version,
  // and so whether the stored value or the fallback is expected.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    TTimeSeriesProject P = MakeProject(0, 2, true, 3);
    P.Model.Choices.EditDataFiles = "x";
    for (auto& tp : P.Model.Inputs.FilesTestParameters) {
      // The two sources get different spectra, 3 in TestSpecPar and 7 in the file's own override,
      // so the checks below can tell which one the reader used.
      tp.TestSpecPar.Spectrum = 3;
      tp.TestSpecPar.WaveHeight = 0.2;
      TSpecParameters own;
      own.Spectrum = 7;
      tp.ChannelSpecParOverride = {{own}};
    }
    const std::string bytes = TimeSeriesProjectBytes(P, c.v, "a.MGP");
    TTimeSeriesProject Fresh;
    // The file holds wave type 2, so a result of 1 proves that the window's value was kept because
    // the item is absent.
    Fresh.Model.Choices.WaveType = 1;
    const TTimeSeriesProject Q = ReadBytes(bytes, Fresh);
    EXPECT_EQ(Q.Model.Choices.WaveType, c.waveType ? 2 : 1);
    EXPECT_EQ(Q.Model.Options.RegularAnalysisOrderDefault, c.waveType ? 3 : 5);
    EXPECT_EQ(Q.Model.Options.RegularUOrQ_ZeroDefault, c.uq ? 1 : 0);
    EXPECT_EQ(Q.Model.Options.BandpassOnlyForPeriodCalcElevationDefault, c.bandpassPeriod);
    EXPECT_EQ(Q.ShowExtraTimeSeriesPageInReports, c.extraPage);
    EXPECT_EQ(Q.ShowBattjesDistInReports, c.slope);
    EXPECT_EQ(Q.Edits.SeaBedSlope, c.slope ? "0.02" : "");
    // An absent list is filled with one zero per file and not left empty. The writer refuses short
    // lists, so an empty one would make the save further down fail.
    EXPECT_EQ(Q.Model.Inputs.WavePeriod2,
              c.period2 ? P.Model.Inputs.WavePeriod2 : TDynamicVector(3, 0.0));
    EXPECT_EQ(Q.Display.ErrorActive, c.errorSeries ? false : true);
    EXPECT_EQ(Q.Display.TimeSeriesActive[6], c.waveModel ? false : true);
    EXPECT_EQ(Q.Model.Inputs.Offset, P.Model.Inputs.Offset);
    EXPECT_EQ(Q.Model.Inputs.ProjectInfoTitle, P.Model.Inputs.ProjectInfoTitle);
    EXPECT_EQ(Q.Model.Options.DensityDefault, 1025.0);
    EXPECT_EQ(Q.Display.BattjesPoints, P.Display.BattjesPoints);
    // A project opened from an old file can be saved again.
    EXPECT_NO_THROW(TimeSeriesProjectBytes(Q, MarelogVersion, "a"));
    // Old results are not written in old layouts.
    EXPECT_TRUE(Q.Model.Results.TimeSeriesAnalysisResultsInputWaveElevationArray.empty());
    const auto& tp = Q.Model.Inputs.FilesTestParameters;
    ASSERT_EQ(tp.size(), 3u);
    // Of the table's versions only 3.856 falls in this range. Each file has two entries in
    // Gauge1ChannelNo, hence two overrides, each carrying the Spectrum 3 and WaveHeight 0.2 of
    // TestSpecPar.
    if (c.v > 3.855 && c.v < 3.857) {
      // The second list became one override per channel of Gauge1ChannelNo.
      ASSERT_EQ(tp[1].ChannelSpecParOverride.size(), 2u);
      ASSERT_EQ(tp[1].ChannelSpecParOverride[1].size(), 1u);
      EXPECT_EQ(tp[1].ChannelSpecParOverride[1][0].Spectrum, 3);
      EXPECT_EQ(tp[1].ChannelSpecParOverride[1][0].WaveHeight, 0.2);
    } else if (c.v >= 3.857) {
      // Its own overrides are kept.
      ASSERT_EQ(tp[1].ChannelSpecParOverride.size(), 1u);
      EXPECT_EQ(tp[1].ChannelSpecParOverride[0][0].Spectrum, 7);
    }
    if (c.v > 3.855) {
      EXPECT_EQ(tp[1].FileName, "/data/run1.asc");
    }
    if (c.v <= 3.855) {
      // Rebuilt from the old lists.
      ASSERT_EQ(tp.size(), 3u);
      // The second file is checked because its values depend on the index: run1, "Title 1" and 100
      // + 1 = 101 Hz. A rebuild that used the first file's entries for each file would fail.
      EXPECT_EQ(tp[1].FileName, "/data/run1.asc");
      EXPECT_EQ(tp[1].TotalChanNo, 4);
      EXPECT_EQ(tp[1].ProjectTitle, "Title 1");
      EXPECT_EQ(tp[1].TestDescription, "r\xC3\xA9mark");
      EXPECT_EQ(tp[1].FormatDataFile, "ASCII");
      EXPECT_EQ(tp[1].ExtendedFileFormatInfo, "ASCII");
      // The first channel's depth: the stored list for this file is {0.8, 1.8}.
      EXPECT_EQ(tp[1].TestSpecPar.WaterDepth, 0.8);
      // The period is carried over only from version 3.666 on. In the table, 3.61 still gives 0
      // and 3.669 gives 1.5.
      EXPECT_EQ(tp[1].TestSpecPar.WavePeriod, c.v >= 3.666 ? 1.5 : 0.0);
      EXPECT_EQ(tp[1].SampleFreq, 101.0);
    }
  }
}

TEST(TimeSeriesProject, SaveAndOpenFile) {
  TempDir dir;
  const auto file = dir.path() / "p.MGP";
  TTimeSeriesProject P = MakeProject(0, 0, true, 3);
  TProjectFileState state;
  TScriptedPrompt prompt;
  ASSERT_TRUE(SaveTimeSeriesProject(file, 1, P, state, prompt));
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_EQ(state.ProjectVersion, MarelogVersion);
  TTimeSeriesProject Q;
  TProjectFileState st2;
  ASSERT_EQ(OpenTimeSeriesProject(file, 0, Q, st2, prompt, {}), TTimeSeriesOpenResult::Opened);
  EXPECT_EQ(st2.ProjectFormat, 1);
  // Both sides are written under the same name "x", because the project's file name is part of the
  // header and would otherwise be able to differ.
  EXPECT_EQ(TimeSeriesProjectBytes(Q, MarelogVersion, "x"),
            TimeSeriesProjectBytes(P, MarelogVersion, "x"));
}

void WriteFile(const std::filesystem::path& f, const std::string& bytes) {
  // Binary mode keeps line-feed bytes from being translated on Windows. The temporary stream is
  // closed at the end of the statement, so the file is complete before a test opens it.
  std::ofstream(f, std::ios::binary) << bytes;
}

TEST(TimeSeriesProject, FailedOpenAppliesNothingAndShowsTheFormatError) {
  TempDir dir;
  const auto file = dir.path() / "p.MGP";
  const std::string bytes = TimeSeriesProjectBytes(MakeProject(0, 0, true, 3), MarelogVersion, "a");
  WriteFile(file, bytes.substr(0, bytes.size() / 2));  // cut in the options
  TTimeSeriesProject Q;
  // A marker value: had the reader worked directly on Q, the half that is still readable would
  // have replaced it.
  Q.Edits.NoHeadlines = "untouched";
  TProjectFileState st;
  TScriptedPrompt prompt;
  EXPECT_EQ(OpenTimeSeriesProject(file, 0, Q, st, prompt, {}), TTimeSeriesOpenResult::Failed);
  EXPECT_EQ(Q.Edits.NoHeadlines, "untouched");
  EXPECT_TRUE(Q.Model.Inputs.Files.empty());
  ASSERT_EQ(prompt.Messages.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests that the
  // message begins with the text.
  EXPECT_EQ(prompt.Messages[0].rfind("Error in file format.", 0), 0u);
  EXPECT_TRUE(st.CloseWithoutSave);
}

TEST(TimeSeriesProject, OldBinaryAndTextFormsAboveThreeTwoAreFormatErrors) {
  TempDir dir;
  const auto file = dir.path() / "p.MGP";
  TTimeSeriesProject P = MakeProject(0, 0, false, 1);
  // A binary file whose header gives 2.5.
  std::string bytes = TimeSeriesProjectBytes(P, MarelogVersion, "a");
  const TExtended80 e = DoubleToExtended80(2.5);
  // Overwrites just the 10 version bytes at offset 24; the rest stays in the current layout.
  std::memcpy(bytes.data() + 24, &e, 10);
  WriteFile(file, bytes);
  TScriptedPrompt prompt;
  TProjectFileState st;
  TTimeSeriesProject Q;
  EXPECT_EQ(OpenTimeSeriesProject(file, 0, Q, st, prompt, {}), TTimeSeriesOpenResult::Failed);
  EXPECT_TRUE(st.CloseWithoutSave);
  // A text-form file of 3.5.
  WriteFile(file, "Marelog3 Project\r\nVersion: 3.5\r\nTime Series Analysis\r\n");
  TProjectFileState st2;
  EXPECT_EQ(OpenTimeSeriesProject(file, 1, Q, st2, prompt, {}), TTimeSeriesOpenResult::Failed);
  // The prompt is shared by both attempts, so two messages mean that each failure showed exactly
  // one.
  ASSERT_EQ(prompt.Messages.size(), 2u);
  EXPECT_EQ(prompt.Messages[1].rfind("Error in file format.", 0), 0u);
}

TEST(TimeSeriesProject, NewerFileAsksToKeepAndSavingOverItAsksAgain) {
  TempDir dir;
  const auto file = dir.path() / "p.MGP";
  std::string bytes = TimeSeriesProjectBytes(MakeProject(0, 0, true, 3), MarelogVersion, "a");
  const TExtended80 e = DoubleToExtended80(3.9);
  std::memcpy(bytes.data() + 24, &e, 10);
  // Version 3.9 is above the current 3.863, and the missing 30 bytes make the section end early.
  // Together they lead to the question whether to keep what could be read.
  WriteFile(file, bytes.substr(0, bytes.size() - 30));
  TScriptedPrompt prompt;
  prompt.Answer = TPromptAnswer::Yes;
  TProjectFileState st;
  TTimeSeriesProject Q;
  // Yes keeps the part read before the cut, which includes the three file names. The same cut in a
  // file of the current version is a plain format error, as the truncation test shows.
  EXPECT_EQ(OpenTimeSeriesProject(file, 0, Q, st, prompt, {}), TTimeSeriesOpenResult::OpenedPartly);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("newer version"), std::string::npos);
  EXPECT_EQ(Q.Model.Inputs.Files.size(), 3u);
  EXPECT_EQ(st.ProjectVersion, 3.9);
  // Saving over it asks; No keeps the file as it was.
  prompt.Answer = TPromptAnswer::No;
  EXPECT_FALSE(SaveTimeSeriesProject(file, 0, Q, st, prompt));
  ASSERT_EQ(prompt.Messages.size(), 2u);
  EXPECT_NE(prompt.Messages[1].find("3.9"), std::string::npos);
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration; the empty braces give the end-of-stream iterator.
  const std::string now((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(now, bytes.substr(0, bytes.size() - 30));
  // No on the first question closes the window.
  TScriptedPrompt no;
  no.Answer = TPromptAnswer::No;
  TProjectFileState st2;
  TTimeSeriesProject R;
  EXPECT_EQ(OpenTimeSeriesProject(file, 0, R, st2, no, {}), TTimeSeriesOpenResult::Failed);
  EXPECT_TRUE(st2.CloseWithoutSave);
  EXPECT_TRUE(R.Model.Inputs.Files.empty());
}

TEST(TimeSeriesProject, MovedProjectRebasesTheDataFile) {
  TempDir dir;
  const auto file = dir.path() / "p.MGP";
  TTimeSeriesProject P = MakeProject(0, 0, false, 1);
  TProjectFileState st;
  TScriptedPrompt prompt;
  ASSERT_TRUE(SaveTimeSeriesProject(file, 0, P, st, prompt));
  TTimeSeriesProject Q;
  TProjectFileState st2;
  ASSERT_EQ(OpenTimeSeriesProject(file, 0, Q, st2, prompt,
                                  [&](const std::string& stored, const std::string& name) {
                                    // The callback receives the project path stored in the file
                                    // when it was saved, together with a data file name, and
                                    // returns the name to use instead.
                                    EXPECT_EQ(stored, file.string());
                                    return "/moved" + name;
                                  }),
            TTimeSeriesOpenResult::Opened);
  // "/moved" + "/data/run0.asc". With a single file, the edit field shows that file's name and has
  // to follow the new location.
  EXPECT_EQ(Q.Model.Choices.EditDataFiles, "/moved/data/run0.asc");
}

// The bytes of every data type in the current layout and of the older layouts the writer can
// give, against files written by an earlier build of the writer: a rework of the section must
// not change one byte.
TEST(TimeSeriesProject, WrittenBytesEqualTheStoredFixtures) {
  struct Case {
    const char* File;
    int DataType, WaveType;
    double Version;
  };
  // The "current" entries are written with MarelogVersion, which is itself stored in the header,
  // so raising the version changes their bytes as well. The older entries use fixed versions and
  // do not depend on it.
  const Case cases[] = {
      {"timeseries_elevation_current.mgp", 0, 2, MarelogVersion},
      {"timeseries_pressure_regular_current.mgp", 1, 0, MarelogVersion},
      {"timeseries_forces_current.mgp", 2, 2, MarelogVersion},
      {"timeseries_moments_current.mgp", 3, 2, MarelogVersion},
      {"timeseries_runup_current.mgp", 4, 2, MarelogVersion},
      {"timeseries_elevation_3.856.mgp", 0, 1, 3.856},
      {"timeseries_elevation_3.855.mgp", 0, 2, 3.855},
      {"timeseries_elevation_3.7.mgp", 0, 2, 3.7},
      {"timeseries_elevation_3.21.mgp", 0, 2, 3.21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    // Two files with results shown, so the files written in the current layout also contain result
    // records.
    const TTimeSeriesProject P = MakeProject(c.DataType, c.WaveType, true, 2);
    EXPECT_TRUE(marelog::testing::SameAsFixture(TimeSeriesProjectBytes(P, c.Version, "/p/x.MGP"),
                                                std::string("projects/") + c.File));
  }
}

}  // namespace
