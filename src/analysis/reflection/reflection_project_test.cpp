/*
 * Builds reflection projects in memory, writes them with ReflectionProjectBytes and reads them
 * back, to hold the writer and the reader to the same layout for the current and for older
 * versions. MakeProject supplies the data, ReadBack runs the header and section readers over the
 * bytes, and the Expect helpers compare the outcome with the source. Further tests damage the
 * bytes or the project and expect the format error, or go through the save and open frames with a
 * scripted prompt and real files. Stored fixtures pin the bytes themselves, so a change made to
 * writer and reader alike is still noticed.
 */
#include "analysis/reflection/reflection_project.h"

#include <gtest/gtest.h>

#include <fstream>

#include "analysis/reflection/reflection_project_old.h"
#include "analysis/reflection/reflection_streams.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "types/record_test_values.h"
#include "types/shared_record_streams.h"

namespace {

using marelog::testing::TempDir;

// Wave type 0 fills the irregular, 1 the regular and 2 the bichromatic results. Values are chosen
// to differ between files and gauges where possible, so swapped indexes or lost items show up. The
// fixture test writes these projects too: any changed value here changes its bytes and needs new
// fixtures.
TReflectionProject MakeProject(int waveType, bool results, int files, int gauges) {
  TReflectionProject P;
  TReflectionInputs& In = P.Inputs;
  In.NoDataFiles = files;
  In.NoGauges = gauges;
  // The loop below indexes the per-file and per-gauge lists without growing them, so all the
  // sizing has to be done first, with the file and gauge counts already set.
  SizeReflectionInputs(In, static_cast<std::size_t>(files));
  In.FileNames.resize(static_cast<std::size_t>(files));
  In.FilesTestParameters.resize(static_cast<std::size_t>(files));
  SizeGaugeEdits(P, gauges);
  for (int i = 0; i < files; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    In.FileNames[u] = "/data/run" + std::to_string(i) + ".asc";
    In.HeadLineNo[u] = i + 1;
    In.SampleFreq[u] = 40.0 + i;
    In.WaterDepth[u] = 0.5 + 0.1 * i;
    In.SeaBedSlope[u] = 0.02;
    In.LengthScale[u] = 25.0;
    In.PointsToSkipStart[u] = 10 * i;
    // A negative number of points goes with the edit text "Automatic" set further down.
    In.PointsToSkipEnd[u] = -1;
    In.WavePeriod1[u] = 1.5;
    In.WavePeriod2[u] = 1.25;
    for (int g = 0; g < gauges; ++g) {
      In.GaugeChannelNo[u][static_cast<std::size_t>(g)] = g + 1;
      In.GaugeCalibFunction[u][static_cast<std::size_t>(g)] = "0.0" + std::to_string(g + 1) + "*X";
      // Distances are measured from the first gauge, so there is one fewer than there are gauges.
      // Three gauges get 0.3 and 0.6.
      if (g > 0) In.DistanceGauges1N[u][static_cast<std::size_t>(g - 1)] = 0.3 * g;
    }
    In.ProjectInfoTitle[u] = "Title " + std::to_string(i);
    In.ProjectInfoDrawnBy[u] = "JD";
    In.ProjectInfoDate[u] = "1.2.2026";
    // The two escaped bytes are one UTF-8 letter, which checks that text outside ASCII survives
    // the round trip.
    In.ProjectInfoRemarks[u] = "r\xC3\xA9mark";
    In.ProjectInfoSampleTime[u] = "10:00";
    TDataFileTestParameters& tp = In.FilesTestParameters[u];
    tp.FileName = In.FileNames[u];
    tp.FormatDataFile = "ASCII";
    tp.ExtendedFileFormatInfo = "ASCII";
    tp.TotalChanNo = 3;
    tp.HeadLineNo = i + 1;
    tp.SampleFreq = 40.0 + i;
    tp.LengthScale = 25.0;
    tp.TestSpecPar.Spectrum = 2;
    tp.TestSpecPar.WaveHeight = 0.1;
    tp.TestSpecPar.WavePeriod = 1.5;
    record_test_values::Fill(tp.Channel, i);
  }
  P.WaveType = waveType;
  P.EditDataFiles = files == 1 ? In.FileNames[0] : std::to_string(files) + " files selected";
  P.EditNoHeadlines = "1";
  P.EditNoGauges = std::to_string(gauges);
  for (int g = 0; g < gauges; ++g) {
    P.EditGaugeChannel[static_cast<std::size_t>(g)] = std::to_string(g + 1);
    // The edit texts are stored separately from the per-file values. A text such as "See Details"
    // has to come back as it is and must not be rebuilt from the lists.
    P.EditGaugeCalib[static_cast<std::size_t>(g)] = "See Details";
    if (g > 0) P.EditGaugeDistance[static_cast<std::size_t>(g - 1)] = std::to_string(g) + ".5";
  }
  P.EditSampleFreq = "40";
  P.EditWaterDepth = "See Details";
  P.EditSeabedSlope = "0.02";
  P.EditLengthScale = "25";
  P.EditPointsToSkipStart = "0";
  P.EditPointsToSkipEnd = "Automatic";
  P.EditRegularWavePeriod1 = "1.5";
  P.EditRegularWavePeriod2 = "1.25";
  // Depends on the gauge count: off for two gauges and on from three, so the round trip meets both
  // values.
  P.CrossModeSeparation = gauges >= 3;
  P.NonLinearOptimized = true;
  P.Options.OverlapDefault = 0.3;
  P.Options.RegularAnalysisOrderDefault = 4;
  P.Options.TimeDomainCustomXCoordTypeDefault = 2;
  P.ShowExtraTimeSeriesPageInReports = true;
  P.ShowGlukhovskyDistInReports = true;
  P.ProjectReportRangeEnd = files;
  if (results) {
    P.InputArray.resize(static_cast<std::size_t>(files));
    for (auto& r : P.InputArray) record_test_values::FillAllFields(r);
    // At most one result array gets a size. The three filling loops below run over all of them,
    // and the two that stayed empty do nothing.
    if (waveType == 0) P.IrregularArray.resize(static_cast<std::size_t>(files));
    if (waveType == 1) P.RegularArray.resize(static_cast<std::size_t>(files));
    if (waveType == 2) P.BichromaticArray.resize(static_cast<std::size_t>(files));
    for (auto& r : P.IrregularArray) record_test_values::FillAllFields(r);
    for (auto& r : P.RegularArray) record_test_values::FillAllFields(r);
    for (auto& r : P.BichromaticArray) record_test_values::FillAllFields(r);
    // The display values are set away from a uniform pattern, with mixed flags, a negative sort
    // direction and changed captions, so that an item the reader skips or takes from its neighbour
    // makes the comparison fail.
    TReflectionDisplayState& d = P.Display;
    d.FreqShown = true;
    d.TimeShown = true;
    d.FreqPage = 2;
    d.FreqSeriesActive = {true, false, true, false, true, true};
    d.TargetPoints = {{0.0f, 0.0f}, {0.1f, 0.25f}};
    d.FreqSortColumn = 3;
    d.FreqSortAscDesc = -1;
    d.TimePage = 1;
    d.TimeGraphType = 1;
    d.TimeXAxis = 1;
    d.AutomaticGridSize = false;
    d.PeriodInc = "0.5";
    d.HeightInc = "0.01";
    d.TimeSeriesActive[6] = false;
    d.GlukhovskiyPoints = {{1.0f, 2.0f}};
    d.HideCaptions[0] = "Show &Incident";
    // Chart file indexes count from 0, and -1 means no file. The last and the first file are used
    // here, which are the two ends of the valid range.
    d.FreqFile = files - 1;
    d.TimeFile = files > 0 ? 0 : -1;
  }
  return P;
}

// Compares the per-file lists in full, but of the test parameters just the name, the channels and
// the spectrum. Other fields of those are covered by the byte comparison in the round-trip test.
void ExpectInputsEqual(const TReflectionInputs& a, const TReflectionInputs& b) {
  EXPECT_EQ(a.NoDataFiles, b.NoDataFiles);
  EXPECT_EQ(a.NoGauges, b.NoGauges);
  EXPECT_EQ(a.FileNames, b.FileNames);
  EXPECT_EQ(a.HeadLineNo, b.HeadLineNo);
  EXPECT_EQ(a.SampleFreq, b.SampleFreq);
  EXPECT_EQ(a.WaterDepth, b.WaterDepth);
  EXPECT_EQ(a.SeaBedSlope, b.SeaBedSlope);
  EXPECT_EQ(a.LengthScale, b.LengthScale);
  EXPECT_EQ(a.PointsToSkipStart, b.PointsToSkipStart);
  EXPECT_EQ(a.PointsToSkipEnd, b.PointsToSkipEnd);
  EXPECT_EQ(a.WavePeriod1, b.WavePeriod1);
  EXPECT_EQ(a.WavePeriod2, b.WavePeriod2);
  EXPECT_EQ(a.GaugeChannelNo, b.GaugeChannelNo);
  EXPECT_EQ(a.GaugeCalibFunction, b.GaugeCalibFunction);
  EXPECT_EQ(a.DistanceGauges1N, b.DistanceGauges1N);
  EXPECT_EQ(a.ProjectInfoTitle, b.ProjectInfoTitle);
  EXPECT_EQ(a.ProjectInfoDrawnBy, b.ProjectInfoDrawnBy);
  EXPECT_EQ(a.ProjectInfoDate, b.ProjectInfoDate);
  EXPECT_EQ(a.ProjectInfoRemarks, b.ProjectInfoRemarks);
  EXPECT_EQ(a.ProjectInfoSampleTime, b.ProjectInfoSampleTime);
  // A failed ASSERT leaves this helper alone, not the calling test. It is needed here because the
  // loop indexes both arrays by the size of the first.
  ASSERT_EQ(a.FilesTestParameters.size(), b.FilesTestParameters.size());
  for (std::size_t i = 0; i < a.FilesTestParameters.size(); ++i) {
    EXPECT_EQ(a.FilesTestParameters[i].FileName, b.FilesTestParameters[i].FileName);
    EXPECT_TRUE(
        CompareChannelArray(a.FilesTestParameters[i].Channel, b.FilesTestParameters[i].Channel));
    EXPECT_EQ(a.FilesTestParameters[i].TestSpecPar.Spectrum,
              b.FilesTestParameters[i].TestSpecPar.Spectrum);
  }
}

// Works for the input records and the three kinds of result records. The size check comes first so
// that a lost record is reported instead of being read past the end.
template <class A>
void ExpectRecordsEqual(const A& a, const A& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(RecordFieldsEqual(a[i], b[i])) << i;
}

void ExpectProjectsEqual(const TReflectionProject& a, const TReflectionProject& b) {
  ExpectInputsEqual(a.Inputs, b.Inputs);
  ExpectRecordsEqual(a.InputArray, b.InputArray);
  ExpectRecordsEqual(a.IrregularArray, b.IrregularArray);
  ExpectRecordsEqual(a.RegularArray, b.RegularArray);
  ExpectRecordsEqual(a.BichromaticArray, b.BichromaticArray);
  EXPECT_EQ(a.WaveType, b.WaveType);
  EXPECT_EQ(a.EditDataFiles, b.EditDataFiles);
  EXPECT_EQ(a.EditNoGauges, b.EditNoGauges);
  EXPECT_EQ(a.EditGaugeChannel, b.EditGaugeChannel);
  EXPECT_EQ(a.EditGaugeCalib, b.EditGaugeCalib);
  EXPECT_EQ(a.EditGaugeDistance, b.EditGaugeDistance);
  EXPECT_EQ(a.EditPointsToSkipEnd, b.EditPointsToSkipEnd);
  EXPECT_EQ(a.EditRegularWavePeriod2, b.EditRegularWavePeriod2);
  EXPECT_EQ(a.CrossModeSeparation, b.CrossModeSeparation);
  EXPECT_EQ(a.NonLinearOptimized, b.NonLinearOptimized);
  EXPECT_TRUE(a.Options == b.Options);
  EXPECT_TRUE(a.Display == b.Display);
  EXPECT_EQ(a.ShowExtraTimeSeriesPageInReports, b.ShowExtraTimeSeriesPageInReports);
  EXPECT_EQ(a.ShowGlukhovskyDistInReports, b.ShowGlukhovskyDistInReports);
  EXPECT_EQ(a.ProjectReportRangeEnd, b.ProjectReportRangeEnd);
}

// The header must be read first: it moves the stream to the section and supplies the version that
// decides which items the section reader expects. No bytes may be left afterwards, so a reader
// that stops early fails even when the values it did read are right. The empty callback leaves the
// file names without re-basing.
TReflectionProject ReadBack(const std::string& bytes) {
  TMyFileStream s(bytes);
  const TProjectHeader h = ReadProjectHeader(s);
  TReflectionProject Q;
  ReadReflectionSection(s, Q, h.Version, h.ProjectFileName, {});
  EXPECT_EQ(s.BytesLeft(), 0);
  return Q;
}

TEST(ReflectionProject, RoundTripOfEveryWaveTypeFileCountAndGaugeCount) {
  for (int waveType : {0, 1, 2})
    for (bool results : {false, true})
      for (int files : {0, 1, 3})
        for (int gauges : {2, 3, 5}) {
          SCOPED_TRACE(testing::Message() << waveType << results << files << gauges);
          // Results are requested only together with files, so the empty project is tested without
          // any result records. The combinations include a single file, where the data file edit
          // holds the name and not a count.
          const TReflectionProject P = MakeProject(waveType, results && files > 0, files, gauges);
          const std::string bytes = ReflectionProjectBytes(P, MarelogVersion, "/p/x.MGP");
          const TReflectionProject Q = ReadBack(bytes);
          ExpectProjectsEqual(P, Q);
          // Saving what was opened writes the same bytes again.
          EXPECT_EQ(ReflectionProjectBytes(Q, MarelogVersion, "/p/x.MGP"), bytes);
        }
}

TEST(ReflectionProject, InvalidatedResultsAreStoredAsEmptyArrays) {
  TReflectionProject P = MakeProject(0, true, 2, 3);
  // The arrays of P still hold two records each. With both charts marked as not shown the writer
  // has to treat the results as outdated and store none.
  P.Display.FreqShown = P.Display.TimeShown = false;
  const TReflectionProject Q = ReadBack(ReflectionProjectBytes(P, MarelogVersion, "x"));
  EXPECT_TRUE(Q.InputArray.empty());
  EXPECT_TRUE(Q.IrregularArray.empty());
}

// Written as an older version, every gate of the reader must consume exactly what the writer of
// that version put there, and the items the version lacks take their documented values.
TEST(ReflectionProject, WriterAsOlderVersionsOverTheGates) {
  // The values lie on or close to the layout changes, such as 3.49 and 3.5 or 3.855, 3.856 and
  // 3.857. A new gate needs a version on each side of it here.
  const double versions[] = {3.21,  3.49,  3.5,   3.57,  3.58,  3.59,  3.61,  3.664,
                             3.666, 3.668, 3.669, 3.69,  3.693, 3.697, 3.701, 3.712,
                             3.8,   3.809, 3.844, 3.855, 3.856, 3.857, 3.862};
  for (double v : versions) {
    SCOPED_TRACE(v);
    // The source values differ from what the reader supplies for absent items, for example wave
    // type 1 against 0 and coordinate type 2 against 3. Equal values would hide whether an item
    // was read or filled in.
    TReflectionProject P = MakeProject(1, true, 2, 3);
    TReflectionProject Q;
    // ReadBack also demands that no bytes are left, so this one statement finds a gate that is
    // open in the writer and closed in the reader, or the reverse.
    ASSERT_NO_THROW(Q = ReadBack(ReflectionProjectBytes(P, v, "/p/x.MGP")));
    EXPECT_EQ(Q.Inputs.NoGauges, 3);
    EXPECT_EQ(Q.EditNoGauges, "3");
    EXPECT_EQ(Q.Inputs.GaugeCalibFunction, P.Inputs.GaugeCalibFunction);
    EXPECT_EQ(Q.WaveType, v >= 3.57 ? 1 : 0);
    // Both arms come to true from 3.57 on, and below that the result is false: 3.58 gives true,
    // 3.5 gives false.
    EXPECT_EQ(Q.NonLinearOptimized, v >= 3.69 ? true : v >= 3.57);
    EXPECT_EQ(Q.CrossModeSeparation, v >= 3.5);
    EXPECT_EQ(Q.Options.RegularAnalysisOrderDefault, v >= 3.59 ? 4 : 0);
    EXPECT_EQ(Q.Options.TimeDomainCustomXCoordTypeDefault, v >= 3.693 ? 2 : 3);
    // Runs opposite to most of the checks: older projects must open with the option on, while from
    // 3.5 on the value of P, which is off, is expected.
    EXPECT_EQ(Q.Options.ForceUniformWeightsDefault, v < 3.5);
    EXPECT_EQ(Q.Options.BandpassOnlyForPeriodCalcDefault, v >= 3.61);
    EXPECT_EQ(Q.Inputs.SeaBedSlope[1], v >= 3.697 ? 0.02 : 0.0);
    EXPECT_EQ(Q.Inputs.WavePeriod2[1], v >= 3.809 ? 1.25 : 0.0);
    EXPECT_EQ(Q.Inputs.ProjectInfoSampleTime[0], v >= 3.668 ? "10:00" : "");
    EXPECT_EQ(Q.ShowExtraTimeSeriesPageInReports, v >= 3.669);
    EXPECT_EQ(Q.ShowGlukhovskyDistInReports, v >= 3.844);
    // Below 3.5 this series has to be off if the time chart is shown. If the chart is not shown,
    // the flag must keep its on state.
    EXPECT_EQ(Q.Display.TimeSeriesActive[3], v >= 3.5 || !Q.Display.TimeShown);
    // Test parameters: rebuilt from the per-file lists up to 3.855; the names are the file
    // list's below the current version.
    ASSERT_EQ(Q.Inputs.FilesTestParameters.size(), 2u);
    EXPECT_EQ(Q.Inputs.FilesTestParameters[1].FileName, P.Inputs.FileNames[1]);
    // The spectrum is stored from 3.666 on. Without it the value must be -1 and not 0, so that it
    // does not look like a chosen spectrum.
    EXPECT_EQ(Q.Inputs.FilesTestParameters[1].TestSpecPar.Spectrum, v >= 3.666 ? 2 : -1);
    EXPECT_EQ(Q.Inputs.FilesTestParameters[1].TestSpecPar.WavePeriod, v >= 3.666 ? 1.5 : 0.0);
    // MakeProject sets the sample time in the per-file list and leaves the test parameters' own
    // text empty. Up to 3.855 the parameters are rebuilt from the list and get "10:00"; above that
    // they are read as stored and stay empty.
    EXPECT_EQ(Q.Inputs.FilesTestParameters[1].SampleTimeStr,
              v >= 3.668 && v <= 3.855 ? "10:00" : "");
    // Of the listed versions 3.856 alone gives an override, the one whose layout holds a second
    // test parameter array.
    EXPECT_EQ(Q.Inputs.FilesTestParameters[0].ChannelSpecParOverride.size(),
              v > 3.855 && v < 3.857 ? 1u : 0u);
  }
}

TEST(ReflectionProject, BelowThreeFiveTheGaugeCountIsStoredAsKAndOpensAsKPlusTwo) {
  // Only two and three gauges are used, the counts of the old flag: three gauges are stored as 1
  // and must open as 3 again, with all channels and distances in place.
  for (int gauges : {2, 3}) {
    TReflectionProject P = MakeProject(0, false, 2, gauges);
    const TReflectionProject Q = ReadBack(ReflectionProjectBytes(P, 3.4, "x"));
    EXPECT_EQ(Q.Inputs.NoGauges, gauges);
    EXPECT_EQ(Q.EditGaugeChannel.size(), static_cast<std::size_t>(gauges));
    EXPECT_EQ(Q.Inputs.GaugeChannelNo, P.Inputs.GaugeChannelNo);
    EXPECT_EQ(Q.Inputs.DistanceGauges1N, P.Inputs.DistanceGauges1N);
  }
}

TEST(ReflectionProject, SecondTestParameterArrayGivesTheTargetOverride) {
  TReflectionProject P = MakeProject(0, false, 2, 3);
  // Changes one field of the second file, so the override can be told from the first file's
  // values. The other expected values, 2 and 1.5, come from MakeProject.
  P.Inputs.FilesTestParameters[1].TestSpecPar.Gamma = 3.3;
  const TReflectionProject Q = ReadBack(ReflectionProjectBytes(P, 3.856, "x"));
  const auto& o = Q.Inputs.FilesTestParameters[1].ChannelSpecParOverride;
  ASSERT_EQ(o.size(), 1u);
  ASSERT_EQ(o[0].size(), 1u);
  EXPECT_EQ(o[0][0].Spectrum, 2);
  EXPECT_DOUBLE_EQ(o[0][0].Gamma, 3.3);
  EXPECT_DOUBLE_EQ(o[0][0].WavePeriod, 1.5);
}

TEST(ReflectionProject, EmptyExtendedFormatOfOldFilesBecomesAsciiOrBinaer) {
  TReflectionProject P = MakeProject(0, false, 2, 3);
  P.Inputs.FilesTestParameters[0].ExtendedFileFormatInfo = "";
  P.Inputs.FilesTestParameters[1].ExtendedFileFormatInfo = "";
  // The replacement depends on the stored data format: the first file keeps "ASCII" and gets
  // "ASCII", while any other format, here "KVX", is expected to give "Binaer".
  P.Inputs.FilesTestParameters[1].FormatDataFile = "KVX";
  const TReflectionProject Q = ReadBack(ReflectionProjectBytes(P, 3.7, "x"));
  EXPECT_EQ(Q.Inputs.FilesTestParameters[0].ExtendedFileFormatInfo, "ASCII");
  EXPECT_EQ(Q.Inputs.FilesTestParameters[1].ExtendedFileFormatInfo, "Binaer");
}

TEST(ReflectionProject, EveryTruncationGivesTheFormatError) {
  // One version for each of three layouts: the current one, one from between, and one below 3.5
  // with the old gauge flag.
  for (double v : {MarelogVersion, 3.7, 3.4}) {
    // One file keeps the data short. The section is read again for every possible length, so the
    // work grows with the square of its size.
    const TReflectionProject P = MakeProject(0, true, 1, 3);
    const std::string bytes = ReflectionProjectBytes(P, v, "x");
    TMyFileStream head(bytes);
    ReadProjectHeader(head);
    // The position behind the header is the first cut, which leaves a section of no bytes at all.
    // Shorter cuts would fail in ReadProjectHeader, outside the checked statement.
    const std::size_t start = static_cast<std::size_t>(head.Position());
    for (std::size_t cut = start; cut < bytes.size(); ++cut) {
      TMyFileStream s(bytes.substr(0, cut));
      const TProjectHeader h = ReadProjectHeader(s);
      TReflectionProject Q;
      EXPECT_THROW(ReadReflectionSection(s, Q, h.Version, "", {}), EFileFormatError)
          << v << " " << cut;
    }
  }
}

TEST(ReflectionProject, BadCountsAndIndexesGiveTheFormatError) {
  TReflectionProject P = MakeProject(0, true, 2, 3);
  struct TCase {
    const char* name;
    std::function<void(TReflectionProject&)> spoil;
  };
  // Each case puts one value just outside its range. With two files the valid chart indexes are
  // -1, 0 and 1, so 2 and -2 must be refused. The gauge count is spoilt through its edit text,
  // once with a number too large and once with a word.
  const TCase cases[] = {
      {"gauges", [](TReflectionProject& p) { p.EditNoGauges = "101"; }},
      {"gauges text", [](TReflectionProject& p) { p.EditNoGauges = "three"; }},
      {"frequency chart file", [](TReflectionProject& p) { p.Display.FreqFile = 2; }},
      {"time chart file", [](TReflectionProject& p) { p.Display.TimeFile = -2; }},
      {"graph type", [](TReflectionProject& p) { p.Display.TimeGraphType = 4; }},
      {"wave type", [](TReflectionProject& p) { p.WaveType = 3; }},
  };
  for (const TCase& c : cases) {
    // Every case starts from its own copy of the good project, so an error can come from that one
    // change alone.
    TReflectionProject Q = P;
    c.spoil(Q);
    EXPECT_THROW(ReadBack(ReflectionProjectBytes(Q, MarelogVersion, "x")), EFileFormatError)
        << c.name;
  }
  // A per-file list of another length than the file count.
  TReflectionProject Q = P;
  // Three sample frequencies for two files. Here the writer has to refuse, before there are any
  // bytes to read, and it does so with the more general error type.
  Q.Inputs.SampleFreq.push_back(1.0);
  EXPECT_THROW(ReflectionProjectBytes(Q, MarelogVersion, "x"), EMarelogError);
}

TEST(ReflectionProject, SaveAndOpenThroughTheFrames) {
  TempDir dir;
  const auto file = dir / "r.MGP";
  TScriptedPrompt prompt;
  TProjectFileState state;
  // The bichromatic case with several files and five gauges, so that the path through real files
  // also carries the longer per-gauge lists.
  const TReflectionProject P = MakeProject(2, true, 3, 5);
  ASSERT_TRUE(SaveReflectionProject(file, 0, P, state, prompt));
  EXPECT_EQ(state.ProjectVersion, MarelogVersion);
  // The frame must leave no temporary file beside the project after a successful save.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
  TReflectionProject Q;
  TProjectFileState opened;
  EXPECT_EQ(OpenReflectionProject(file, 0, Q, opened, prompt, {}), TReflectionOpenResult::Opened);
  EXPECT_EQ(opened.ProjectVersion, MarelogVersion);
  ExpectProjectsEqual(P, Q);
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST(ReflectionProject, DamagedFileShowsTheFormatErrorAndNewerFileAsksToKeep) {
  TempDir dir;
  TScriptedPrompt prompt;
  const TReflectionProject P = MakeProject(0, true, 2, 3);
  for (double v : {MarelogVersion, 3.9}) {
    std::string bytes = ReflectionProjectBytes(P, v, "x");
    // Losing three bytes leaves the header and the inputs whole, so the error comes late and most
    // of the project has been read by then.
    bytes.resize(bytes.size() - 3);
    const auto file = dir / "cut.MGP";
    std::ofstream(file, std::ios::binary) << bytes;
    // Both answers are tried for both versions. A damaged file of the current version must fail
    // either way, as it shows an error and asks nothing that could change the result; for the
    // newer one the answer decides.
    for (TPromptAnswer answer : {TPromptAnswer::Yes, TPromptAnswer::No}) {
      prompt.Messages.clear();
      prompt.Answer = answer;
      TReflectionProject Q;
      TProjectFileState state;
      const auto result = OpenReflectionProject(file, 0, Q, state, prompt, {});
      // One message and no more, and the checks below index the list, so the test has to stop here
      // if it is empty.
      ASSERT_EQ(prompt.Messages.size(), 1u);
      if (v > MarelogVersion) {
        EXPECT_NE(prompt.Messages[0].find("newer version"), std::string::npos);
        EXPECT_EQ(result, answer == TPromptAnswer::Yes ? TReflectionOpenResult::OpenedPartly
                                                       : TReflectionOpenResult::Failed);
        // Holds for both answers: even when the result is Failed, the project object keeps what
        // was read before the error.
        EXPECT_EQ(Q.Inputs.NoDataFiles, 2);  // kept as far as it was read
      } else {
        EXPECT_EQ(prompt.Messages[0], ProjectFormatErrorMessage());
        EXPECT_EQ(result, TReflectionOpenResult::Failed);
        EXPECT_TRUE(state.CloseWithoutSave);
      }
    }
  }
}

TEST(ReflectionProject, PartlyReadNewerProjectSavesOnlyUnderANewName) {
  TempDir dir;
  const auto file = dir / "newer.MGP";
  // The content need not be a project. It is a marker that shows whether the refused save touched
  // the file.
  std::ofstream(file, std::ios::binary) << "original";
  TScriptedPrompt prompt;
  TProjectFileState state;
  state.ProjectVersion = 3.9;
  const TReflectionProject P = MakeProject(0, false, 1, 3);
  // The last argument names the file the project was opened from. With a newer version in the
  // state, saving to that same path would lose the items that could not be read, so it must raise
  // before writing.
  EXPECT_THROW(SaveReflectionProject(file, 0, P, state, prompt, file.string()), EMarelogError);
  std::ifstream in(file, std::ios::binary);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "original");
  // The same project and state are accepted under another name, where no newer content can be
  // overwritten.
  EXPECT_TRUE(SaveReflectionProject(dir / "other.MGP", 0, P, state, prompt, file.string()));
}

TEST(ReflectionProject, MovedProjectRebasesTheDataFileNames) {
  const TReflectionProject P = MakeProject(0, false, 2, 3);
  TMyFileStream s(ReflectionProjectBytes(P, MarelogVersion, "/old/place/x.MGP"));
  const TProjectHeader h = ReadProjectHeader(s);
  EXPECT_EQ(h.ProjectFileName, "/old/place/x.MGP");
  TReflectionProject Q;
  // The callback gets the project path stored in the header and one data file name, and what it
  // returns replaces the name. Here "/data/run1.asc" becomes "/new/data/run1.asc".
  ReadReflectionSection(s, Q, h.Version, h.ProjectFileName,
                        [](const std::string& stored, const std::string& name) {
                          EXPECT_EQ(stored, "/old/place/x.MGP");
                          return "/new" + name;
                        });
  EXPECT_EQ(Q.Inputs.FileNames[1], "/new/data/run1.asc");
  // The name inside the test parameters is expected to stay as stored, so after a move it may
  // differ from the name in the file list.
  EXPECT_EQ(Q.Inputs.FilesTestParameters[1].FileName, P.Inputs.FilesTestParameters[1].FileName);
}

// The bytes of every wave type in the current layout and of the older layouts the writer can
// give, against files written by an earlier build of the writer: a rework of the section must
// not change one byte.
TEST(ReflectionProject, WrittenBytesEqualTheStoredFixtures) {
  struct Case {
    const char* File;
    int WaveType, Files, Gauges;
    double Version;
  };
  const Case cases[] = {
      {"reflection_irregular_current.mgp", 0, 2, 3, MarelogVersion},
      {"reflection_regular_current.mgp", 1, 3, 5, MarelogVersion},
      {"reflection_bichromatic_current.mgp", 2, 1, 2, MarelogVersion},
      {"reflection_regular_3.856.mgp", 1, 2, 3, 3.856},
      {"reflection_regular_3.855.mgp", 1, 2, 3, 3.855},
      {"reflection_regular_3.7.mgp", 1, 2, 3, 3.7},
      {"reflection_regular_3.49.mgp", 1, 2, 3, 3.49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    // Results are switched on in every case, so the fixtures also fix the bytes of the result
    // records and the display state.
    const TReflectionProject P = MakeProject(c.WaveType, true, c.Files, c.Gauges);
    // The project path is part of the written bytes, so it must stay the same as when the fixtures
    // were made.
    EXPECT_TRUE(marelog::testing::SameAsFixture(ReflectionProjectBytes(P, c.Version, "/p/x.MGP"),
                                                std::string("projects/") + c.File));
  }
}

}  // namespace
