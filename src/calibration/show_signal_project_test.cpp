/*
 * Checks that a plot project survives writing and reading, and that damaged or older data ends in
 * the right result. Most tests build one sample project, turn it into bytes in memory, sometimes
 * alter those bytes, and open them again with a scripted prompt that records the messages shown.
 * The save test works on a real file in a temporary directory. An old text project is written out
 * line by line, since the program itself only saves the binary form.
 */
#include "calibration/show_signal_project.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/extended80.h"
#include "types/shared_record_streams.h"
#include "types/text_project.h"

using namespace marelog::testing;

namespace {

// The values differ from the defaults where it matters, so a field lost on the way shows up as a
// mismatch.
TShowSignalProject ProjectWithPlot() {
  TShowSignalProject P;
  TShowSignalModel& M = P.Model;
  M.FileName = "/data/run.dat";
  M.In.EditDataFiles = "/data/run.dat";
  M.In.EditNoHeadlines = "2";
  M.In.EditGauge1CoulumnNo = "1;3";
  M.In.EditSampleFreq = "50";
  M.In.CheckBoxIncludeCalib = true;
  M.In.EditGauge1CalibCoef = "0.5*X;2*X";
  M.In.EditNoDataPerPage = "1000";
  M.HeadlineNo = 2;
  M.SampleFreq = 50;
  M.FileTestParameters.FormatDataFile = "ASCII";
  M.FileTestParameters.TotalChanNo = 3;
  M.FileTestParameters.Channel.resize(3);
  for (int c = 0; c < 3; ++c) M.FileTestParameters.Channel[c].ChannelNo = c + 1;
  // Two channels are selected because the reader refuses more series than selected channels, and
  // the plot below has two.
  M.Gauge1ChannelNo = {{1, 3}};
  M.Gauge1CalibFunction = {{"0.5*X", "2*X"}};
  M.Offset = {{0.0, 0.25}};
  P.OutputVisible = true;
  P.Chart.Title = "Run 3";
  P.Chart.Left.Title = "m";
  P.Chart.Bottom.Title = "Time [s]";
  P.Chart.Bottom.Automatic = false;
  P.Chart.Bottom.Minimum = 1.5;
  P.Chart.Bottom.Maximum = 4.0;
  P.Chart.Series.resize(2);
  // The top bit of this colour is set, so it also tests that the bits pass unchanged through the
  // signed integer in the file.
  P.Chart.Series[1].Color = 0xFF00FF00u;
  P.Chart.Series[1].Width = 2.5;
  P.Chart.Series[1].Visible = false;
  // Flags, sample rows and chart series must all number two, or the writer throws. The rows have
  // three and two samples, so a reader that assumed equal lengths would fail.
  P.SeriesVisible = {true, false};
  P.Data = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f}};
  P.PlotPageNo = 1;
  P.NoDataPerPage = 1000;
  return P;
}

std::string Bytes(const TShowSignalProject& P) {
  // Joins header and content directly, without the save routine, so no file and no question is
  // involved.
  TMyFileStream s;
  WriteProjectHeader(s, kShowSignalProjectType, 0, "/data/p.mgp");
  WriteShowSignalContent(s, P);
  return s.Bytes();
}

TEST(ShowSignalProject, RoundTripKeepsThePlot) {
  const TShowSignalProject P = ProjectWithPlot();
  TShowSignalProject Q;
  TProjectFileState state;
  TScriptedPrompt prompt{TPromptAnswer::No};
  ASSERT_EQ(OpenShowSignalProjectBytes(Bytes(P), 0, Q, state, prompt), TOpenProjectResult::Opened);
  // The prompt would record a question or an error text; an empty list shows that the project
  // opened silently.
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_EQ(Q.StoredProjectFileName, "/data/p.mgp");
  EXPECT_EQ(Q.Model.In.EditGauge1CoulumnNo, "1;3");
  EXPECT_EQ(Q.Model.In.EditGauge1CalibCoef, "0.5*X;2*X");
  EXPECT_TRUE(Q.Model.In.CheckBoxIncludeCalib);
  EXPECT_EQ(Q.Model.Gauge1ChannelNo, P.Model.Gauge1ChannelNo);
  EXPECT_EQ(Q.Model.Offset, P.Model.Offset);
  EXPECT_EQ(Q.Model.FileTestParameters.TotalChanNo, 3);
  ASSERT_TRUE(Q.OutputVisible && Q.ChartRead);
  EXPECT_EQ(Q.Chart.Title, "Run 3");
  EXPECT_EQ(Q.Chart.Left.Title, "m");
  EXPECT_FALSE(Q.Chart.Bottom.Automatic);
  EXPECT_EQ(Q.Chart.Bottom.Minimum, 1.5);
  EXPECT_EQ(Q.Chart.Bottom.Maximum, 4.0);
  ASSERT_EQ(Q.Chart.Series.size(), 2u);
  EXPECT_EQ(Q.Chart.Series[1].Color, 0xFF00FF00u);
  EXPECT_EQ(Q.Chart.Series[1].Width, 2.5);
  EXPECT_EQ(Q.SeriesVisible, (TDynamicVectorBoolean{true, false}));
  EXPECT_EQ(Q.Data, P.Data);
  EXPECT_EQ(Q.PlotPageNo, 1);
  EXPECT_EQ(Q.NoDataPerPage, 1000);
}

TEST(ShowSignalProject, WithoutAPlotNothingFollowsTheFlag) {
  TShowSignalProject P = ProjectWithPlot();
  P.OutputVisible = false;
  const std::string withFlag = Bytes(P);
  ASSERT_FALSE(withFlag.empty());
  EXPECT_EQ(withFlag.back(), '\0');  // item 27 false is the last byte
  TShowSignalProject Q;
  TProjectFileState state;
  TScriptedPrompt prompt{TPromptAnswer::No};
  ASSERT_EQ(OpenShowSignalProjectBytes(withFlag, 0, Q, state, prompt), TOpenProjectResult::Opened);
  EXPECT_FALSE(Q.OutputVisible);
  EXPECT_TRUE(Q.Data.empty());
}

TEST(ShowSignalProject, CutShortGivesTheFormatErrorAndCloses) {
  // The page number and page size take the last 8 bytes, 4 each. Cutting 9 therefore reaches the
  // last byte of the samples, while cutting 1 damages only the page size.
  const std::string all = Bytes(ProjectWithPlot());
  // Cut inside the samples (and at a few other places): the format error, close without saving.
  for (std::size_t cut : {all.size() - 9, all.size() - 1, all.size() / 2, std::size_t{40}}) {
    TShowSignalProject Q;
    TProjectFileState state;
    TScriptedPrompt prompt{TPromptAnswer::No};
    EXPECT_EQ(OpenShowSignalProjectBytes(all.substr(0, cut), 0, Q, state, prompt),
              TOpenProjectResult::Failed)
        << cut;
    // The version is not newer than the program's, so there is one error message and no offer to
    // keep what was read.
    ASSERT_EQ(prompt.Messages.size(), 1u);
    // A find that may only match at position 0 is a test for the beginning of the text.
    EXPECT_EQ(prompt.Messages[0].rfind("Error in file format.", 0), 0u);
    EXPECT_TRUE(state.CloseWithoutSave);
  }
}

// The chart block of a project, located by the position after the output flag.
std::size_t ChartBlockStart(const std::string& bytes) {
  const char magic[] = {'M', 'L', 'G', 'C'};
  // Finds the first place with these four bytes, so no text of the sample project stored before
  // the block may contain them.
  const std::size_t at = bytes.find(std::string(magic, 4));
  EXPECT_NE(at, std::string::npos);
  return at;
}

TEST(ShowSignalProject, OurChartBlockWithABadLengthOrCountIsRefused) {
  const std::string good = Bytes(ProjectWithPlot());
  const std::size_t at = ChartBlockStart(good);
  // Returns a changed copy and leaves the good bytes alone, so each case has a single fault.
  // Offsets count from the magic: the length is at 4 and the body starts at 12.
  const auto patched = [&](std::size_t offset, const void* v, std::size_t n) {
    std::string b = good;
    std::memcpy(b.data() + at + offset, v, n);
    return b;
  };
  // The first length runs past the end of the stream; the second is one byte too short for the
  // version integer.
  const std::int64_t hugeLength = std::int64_t{1} << 40, shortLength = 3;
  // The series count sits after version, title, and two axes.
  TMyFileStream body;
  // Rebuilds the front of the body only to measure it. The titles must equal those of the sample
  // project, bottom axis first, while the numbers and flags may differ because their size is
  // fixed.
  body.WriteInteger(1);
  body.WriteString("Run 3");
  for (const char* t : {"Time [s]", "m"}) {
    body.WriteString(t);
    body.WriteBoolean(false);
    body.WriteExtended(0);
    body.WriteExtended(0);
    body.WriteBoolean(false);
  }
  // The 12 bytes are the magic (4) and the length (8).
  const std::size_t countAt = 12 + body.Bytes().size();
  // One count needs far more bytes than the block has left, the other is below zero; they reach
  // the two halves of the same check.
  const std::int32_t badCount = 1000000, negative = -1;
  const std::string cases[] = {patched(4, &hugeLength, 8), patched(4, &shortLength, 8),
                               patched(countAt, &badCount, 4), patched(countAt, &negative, 4)};
  for (const std::string& b : cases) {
    TShowSignalProject Q;
    TProjectFileState state;
    TScriptedPrompt prompt{TPromptAnswer::No};
    EXPECT_EQ(OpenShowSignalProjectBytes(b, 0, Q, state, prompt), TOpenProjectResult::Failed);
    EXPECT_TRUE(state.CloseWithoutSave);
  }
}

TEST(ShowSignalProject, AnEarlierChartBlockOpensTheInputsAndAsksForANewPlot) {
  // A block that is not ours stands where the chart block belongs.
  std::string b = Bytes(ProjectWithPlot());
  const std::size_t at = ChartBlockStart(b);
  // The replacement is also four bytes long, so everything behind it stays in place and only the
  // magic is wrong.
  b.replace(at, 4, "TPF0");
  TShowSignalProject Q;
  TProjectFileState state;
  TScriptedPrompt prompt{TPromptAnswer::No};
  ASSERT_EQ(OpenShowSignalProjectBytes(b, 0, Q, state, prompt), TOpenProjectResult::Opened);
  EXPECT_TRUE(Q.PlotLost);
  // The flag in the file is true; the reader clears it because the samples behind the unknown
  // block cannot be reached.
  EXPECT_FALSE(Q.OutputVisible);
  EXPECT_EQ(Q.Model.In.EditGauge1CoulumnNo, "1;3");
  EXPECT_EQ(Q.Model.Gauge1ChannelNo[0], (TDynamicVectorInteger{1, 3}));
}

TEST(ShowSignalProject, SavingOverAnOlderVersionAsks) {
  TempDir dir;
  const auto file = dir / "p.mgp";
  WriteFileBytes(file, "old");
  TScriptedPrompt prompt{TPromptAnswer::No};
  TProjectFileState state;
  // The question depends on the version remembered in the state; the file itself holds just "old"
  // and is no project.
  state.ProjectVersion = 3.8;
  prompt.Answer = TPromptAnswer::No;
  EXPECT_FALSE(SaveShowSignalProject(file, 0, ProjectWithPlot(), state, prompt));
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("saved with version 3.8 of Marelog"), std::string::npos);
  // Declining must leave the file on disk as it was.
  EXPECT_EQ(ReadFileBytes(file), "old");
  prompt.Answer = TPromptAnswer::Yes;
  EXPECT_TRUE(SaveShowSignalProject(file, 0, ProjectWithPlot(), state, prompt));
  // A successful save updates the state, and that is what keeps the next save from asking.
  EXPECT_EQ(state.ProjectVersion, MarelogVersion);
  // Saved by this version: no question the next time.
  prompt.Messages.clear();
  EXPECT_TRUE(SaveShowSignalProject(file, 0, ProjectWithPlot(), state, prompt));
  EXPECT_TRUE(prompt.Messages.empty());
  TShowSignalProject Q;
  TProjectFileState read;
  ASSERT_EQ(OpenShowSignalProject(file, 0, Q, read, prompt), TOpenProjectResult::Opened);
  EXPECT_EQ(Q.Data, ProjectWithPlot().Data);
}

// A project of version 2.7 in the text form: calibration factors, no header block, samples per
// series after their visibility.
std::string OldTextProject() {
  // Version 2.7 lies between 2.67 and 2.78: the project file name is present, but calibration is
  // still stored as factors. The order of the lines is the order in which the reader takes its
  // items, so a line added or left out shifts all that follow.
  TTextFile f;
  f.WriteLine("Marelog3 Project");
  f.WriteLine("Version: 2.7");
  f.WriteLine("Show Sampled Signal");
  const auto line = [&](const std::string& s) { f.WriteLine(s); };
  line("0");             // format
  line("/old/p.mgp");    // project file name (2.67 on)
  line("/old/run.dat");  // FileName
  line("/old/run.dat");  // EditDataFiles
  line("0");             // head lines
  line("1;2");           // channels
  line("20");            // sample frequency
  line("skipped");       // item 11 (before 3.53)
  line("TRUE");          // include calibration (also the offset box before 2.78)
  line("0");             // offset
  // The spaces around the semicolon check that the conversion drops them.
  line("0.5 ; 0.3");     // calibration factors
  line("ASCII");         // format
  // Left empty so that the reader has to derive the description from the format line above.
  line("");              // extended format description
  line("0");             // head lines
  line("FALSE");         // first column is time
  // the channel table in its oldest layout: none
  line("0");
  // Lists start with their count: this 2 announces the channel numbers 1 and 2.
  line("2");  // channel numbers
  line("1");
  line("2");
  line("2.0000000000000000E+0001");  // sample frequency
  line("2");                         // factors
  line("5.0000000000000000E-0001");
  line("3.0000000000000000E-0001");
  line("2");  // offsets
  line("0.0000000000000000E+0000");
  line("0.0000000000000000E+0000");
  line("2");  // TotalChanNo
  line("0");
  line("0");
  line("0");     // three skipped integers
  line("TRUE");  // output visible
  // No chart block comes before this count, as the version is below 3.731.
  line("2");     // series
  line("TRUE");
  // Three samples belong to the first series; its count and values come before the flag of the
  // second.
  line("3");
  line("1.0");
  line("2.0");
  line("3.0");
  line("FALSE");
  line("1");
  line("4.0");
  return f.Bytes();
}

TEST(ShowSignalProject, AnOldTextProjectConvertsFactorsAndShowsOnePage) {
  TShowSignalProject Q;
  TProjectFileState state;
  TScriptedPrompt prompt{TPromptAnswer::No};
  // Any format other than 0 selects the text reader.
  ASSERT_EQ(OpenShowSignalProjectBytes(OldTextProject(), 1, Q, state, prompt),
            TOpenProjectResult::Opened)
      << (prompt.Messages.empty() ? "" : prompt.Messages[0]);
  EXPECT_EQ(Q.Model.In.EditGauge1CalibCoef, "0.5*X;0.3*X");
  // The file has one TRUE for both boxes, and the reader copies it to this one.
  EXPECT_TRUE(Q.Model.In.CheckBoxCustomOffset);
  // These come from the stored numbers, whereas the edit text above is converted from "0.5 ; 0.3";
  // two separate conversions must agree.
  EXPECT_EQ(Q.Model.Gauge1CalibFunction[0], (TDynamicVectorString{"0.5*X", "0.3*X"}));
  EXPECT_EQ(Q.Model.FileTestParameters.ExtendedFileFormatInfo, "ASCII");
  EXPECT_EQ(Q.Model.FileTestParameters.TotalChanNo, 2);
  ASSERT_TRUE(Q.OutputVisible);
  EXPECT_FALSE(Q.ChartRead);
  EXPECT_EQ(Q.Data, (TDynamicMatrixSingle{{1, 2, 3}, {4}}));
  EXPECT_EQ(Q.SeriesVisible, (TDynamicVectorBoolean{true, false}));
  EXPECT_EQ(Q.PlotPageNo, 0);
  EXPECT_EQ(Q.NoDataPerPage, kAllDataPerPage);  // older than 3.8: all samples on one page
}

TEST(ShowSignalProject, OldFactorsBecomeFunctions) {
  EXPECT_EQ(OldCalibrationFactorsAsFunctions("0.5;0.3"), "0.5*X;0.3*X");
  // With no semicolon the whole text is one factor, closed after the loop.
  EXPECT_EQ(OldCalibrationFactorsAsFunctions(" 2 "), "2*X");
  EXPECT_EQ(OldCalibrationFactorsAsFunctions("See Details"), "See Details");
}

}  // namespace
