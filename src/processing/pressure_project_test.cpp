// The Convert Pressure to Elevation project: a round trip with results, old versions (offset
// mode and calibration coefficients before 2.78) and damaged files.
#include "processing/pressure_project.h"

#include <gtest/gtest.h>

#include "types/errors.h"
#include "types/versioned_writer.h"

namespace {

// Two files with two and one selected channels, three in all, so ResultItems and EtaArray have
// three entries each. The refusal test at the end breaks exactly this match.
TPressureProject Sample() {
  TPressureProject P;
  TPressureModel& M = P.Model;
  M.Files.FileNames = {"/d/a.txt", "/d/b.txt"};
  M.Files.FilesTestParameters.resize(2);
  M.Files.FilesTestParameters[0].FileName = "/d/a.txt";
  M.Files.FilesTestParameters[0].FormatDataFile = "ASCII";
  M.Files.FilesTestParameters[1].FileName = "/d/b.txt";
  M.Files.HeadLineNo = {1, 2};
  M.Files.SampleFreq = {100.0, 50.0};
  M.Files.Gauge1ChannelNo = {{1, 2}, {3}};
  M.Files.Offset = {{0.1, 0.2}, {0.3}};
  M.Files.Gauge1CalibFunction = {{"X", "2*X"}, {"1000*X"}};
  M.WaterDepth = {{0.6, 0.61}, {0.7}};
  M.ElevationPressure = {{0.1, 0.1}, {0.05}};
  M.EditDataFiles = "2 files selected";
  M.EditNoHeadlines = "See Details";
  M.EditGauge1CoulumnNo = "See Details";
  M.EditSampleFreq = "See Details";
  M.EditOffset = "See Details";
  // Item 1 of the offset combo makes UserOffset() true.
  M.OffsetAdjustment = 1;
  M.CheckBoxStoreData = true;
  M.EditOutputFolder = "/out";
  M.CheckBoxAutomaticWaterDepth = false;
  M.EditWaterDepth = "See Details";
  M.Options.PresConvDensity = 1025.0;
  M.Options.DoPresConvCutOff = false;
  M.Options.DownSamplingFrequency = 50.0;
  P.ResultsVisible = true;
  // The first record stays at its defaults; the round trip looks into the second one.
  P.Records.resize(2);
  P.Records[1].FileName = "/d/b.txt";
  P.Records[1].WaterDepth = {0.7};
  P.ResultItems = {"a.txt Ch: 1", "a.txt Ch: 2 (ERR)", "b.txt Ch: 3"};
  // Counted from zero over all files: 2 is "b.txt Ch: 3".
  P.SelectedItem = 2;
  P.TargetActive = true;
  P.TargetPoints = {{0.1f, 0.5f}, {0.2f, 0.25f}};
  // The empty row belongs to the failed item "a.txt Ch: 2 (ERR)" and must come back as an empty
  // row, not vanish. 1e-7f would be lost by a store with few decimals.
  P.EtaArray = {{0.5f, -0.25f, 1e-7f}, {}, {3.5f}};
  return P;
}

}  // namespace

TEST(PressureProject, RoundTripKeepsInputsOptionsAndResults) {
  const TPressureProject P = Sample();
  const std::string bytes = PressureProjectBytes(P, 0, "/p/x.mgp");
  TPressureProject Q;
  TPressureOpen o;
  ReadPressureProject(bytes, 0, Q, o);
  EXPECT_NEAR(o.Version, MarelogVersion, 1e-12);
  // Newer() allows a margin of 1e-9, so the 1e-12 checked above is tight enough for the running
  // version not to count as newer.
  EXPECT_FALSE(o.Newer());
  EXPECT_EQ(o.StoredProjectName, "/p/x.mgp");
  EXPECT_EQ(Q.Model.Files.FileNames, P.Model.Files.FileNames);
  EXPECT_EQ(Q.Model.Files.Gauge1ChannelNo, P.Model.Files.Gauge1ChannelNo);
  EXPECT_EQ(Q.Model.Files.Gauge1CalibFunction, P.Model.Files.Gauge1CalibFunction);
  EXPECT_EQ(Q.Model.Files.Offset, P.Model.Files.Offset);
  EXPECT_EQ(Q.Model.Files.SampleFreq, P.Model.Files.SampleFreq);
  EXPECT_EQ(Q.Model.WaterDepth, P.Model.WaterDepth);
  EXPECT_EQ(Q.Model.ElevationPressure, P.Model.ElevationPressure);
  EXPECT_EQ(Q.Model.Options, P.Model.Options);
  EXPECT_EQ(Q.Model.OffsetAdjustment, 1);
  EXPECT_FALSE(Q.Model.CheckBoxAutomaticWaterDepth);
  EXPECT_TRUE(Q.Model.CheckBoxStoreData);
  EXPECT_EQ(Q.Model.EditOutputFolder, "/out");
  EXPECT_EQ(Q.Model.EditDataFiles, "2 files selected");
  EXPECT_EQ(Q.Records.size(), 2u);
  EXPECT_EQ(Q.Records[1].WaterDepth, TDynamicVector{0.7});
  EXPECT_EQ(Q.ResultItems, P.ResultItems);
  EXPECT_EQ(Q.SelectedItem, 2);
  EXPECT_TRUE(Q.TargetActive);
  EXPECT_EQ(Q.TargetPoints, P.TargetPoints);
  EXPECT_EQ(Q.EtaArray, P.EtaArray);
  EXPECT_EQ(Q.Model.Files.FilesTestParameters[0].FormatDataFile, "ASCII");
  // The same project written again gives the same bytes.
  EXPECT_EQ(PressureProjectBytes(Q, 0, "/p/x.mgp"), bytes);
}

// P still holds its two records and three elevation rows; only the flag is cleared. Q starts
// empty, so the checks show that nothing was read into it.
TEST(PressureProject, HiddenResultsStoreNoRecords) {
  TPressureProject P = Sample();
  P.ResultsVisible = false;
  TPressureProject Q;
  TPressureOpen o;
  ReadPressureProject(PressureProjectBytes(P, 0, "/p/x.mgp"), 0, Q, o);
  EXPECT_TRUE(Q.Records.empty());
  EXPECT_FALSE(Q.ResultsVisible);
  EXPECT_TRUE(Q.EtaArray.empty());
}

// The stream is put together item by item in the order the reader expects for 2.7. One item too
// many or too few here would shift all that follow.
TEST(PressureProject, Version27TakesUserOffsetAndCoefficientsAsFunctions) {
  TMyFileStream s;
  const double v = 2.7;
  TVersionedWriter w{s, v};
  s.WriteAnsiString("Marelog2 Project");
  s.WriteExtended80(DoubleToExtended80(v));
  w.Str("Convert Pressure to Elevation");
  w.Int(0);             // format
  w.Str("/old/p.mgp");  // project name
  // With no files the per-file lists further down are empty too.
  w.Int(0);             // files
  w.Str("");            // data file edit
  w.Str("0");           // head lines
  w.Str("All");
  w.Str("100");
  w.Str("0.01");      // offset
  w.Str("2.5; 1.2");  // calibration coefficients
  w.Str("0.1");
  w.Bool(true);
  w.Str("");
  w.Strs({});  // formats
  w.Strs({});  // extended infos
  w.Ints({});  // head lines
  s.WriteArrayOfBoolean({});
  s.WriteArrayOfArrayOfInteger({});
  w.Reals({});
  w.RealMatrix({});  // offsets
  w.RealMatrix({});  // factors
  w.RealMatrix({});  // depths
  w.Ints({});        // channel counts
  w.RealMatrix({});  // elevations
  w.Real(1000.0);
  w.Real(10.0);
  w.Bool(true);
  // Nothing follows this flag, since a project without shown results has no result items to read.
  w.Bool(false);  // no results
  TPressureProject P;
  TPressureOpen o;
  ReadPressureProject(s.Bytes(), 0, P, o);
  // No offset mode was written above, so the 1 is set by the reader and the old offset 0.01 goes
  // on being applied as a user offset.
  EXPECT_EQ(P.Model.OffsetAdjustment, 1);
  EXPECT_EQ(P.Model.EditGauge1CalibCoef, "2.5*X;1.2*X");
  EXPECT_EQ(P.Model.EditOffset, "0.01");
  // A single coefficient has no separator, and gets its "*X" as well.
  EXPECT_EQ(OldCalibCoefficientsAsFunctions("3"), "3*X");
}

TEST(PressureProject, EveryTruncationIsAFormatError) {
  const std::string bytes = PressureProjectBytes(Sample(), 0, "/p/x.mgp");
  // Starts with the empty file and stops short of the complete one. Since 7 has no factor in
  // common with 4 or 8, the cuts fall at varying places inside numbers of those sizes.
  for (std::size_t cut = 0; cut < bytes.size(); cut += 7) {
    TPressureProject P;
    TPressureOpen o;
    EXPECT_THROW(ReadPressureProject(bytes.substr(0, cut), 0, P, o), EFileFormatError) << cut;
  }
}

TEST(PressureProject, ResultItemsThatDoNotMatchTheChannelsAreRefused) {
  TPressureProject P = Sample();
  // Items and rows are shortened together to two, so they still agree with each other, and the
  // three selected channels are what they fail to match.
  P.ResultItems.pop_back();
  P.EtaArray.pop_back();
  TPressureProject Q;
  TPressureOpen o;
  EXPECT_THROW(ReadPressureProject(PressureProjectBytes(P, 0, "/p/x.mgp"), 0, Q, o),
               EFileFormatError);
}
