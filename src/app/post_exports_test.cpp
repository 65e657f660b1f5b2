/*
 * Feeds hand-filled result records to the post-analysis export functions and checks what they
 * leave in a temporary folder: the bytes of the tables, which files exist, and the list of
 * failures. A test sets options on a fixture, builds an input record and one or more result
 * records, calls an export, then reads the files back by the name the template should produce. A
 * problem confined to one table is expected as text in the failure list while the other tables go
 * on; a folder that does not exist is expected as an exception. Expected texts are spelled out in
 * full where the number format or the column spacing matters.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "analysis/directional/directional_post_steps.h"
#include "analysis/reflection/reflection_post_steps.h"
#include "analysis/timeseries/timeseries_post_steps.h"
#include "testing/test_support.h"
#include "types/errors.h"

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

// Returns the complete lines without their CR LF. Text after the last CR LF is not returned but
// fails the check below, and an empty input gives an empty vector, so a caller that takes [0] or
// back() relies on the table having a row.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  // The assignment in the condition finds the next break, and the step moves past both of its
  // characters. For "a\r\nb\r\n" from goes 0, 3, 6 and ends equal to the size, which is what the
  // check after the loop requires.
  for (std::size_t at; (at = bytes.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(bytes.substr(from, at - from));
  EXPECT_EQ(from, bytes.size()) << "every line ends with CR LF";
  return lines;
}

// Counts blanks plus one, so a trailing blank counts as one more, empty item: "a b " gives 3. The
// counts expected in the tests include the empty comment in that way. It suits only tables with
// single blanks between items, and a blank in the data path would raise the count too.
std::size_t Items(const std::string& line) {
  std::size_t n = 1;
  for (char c : line) n += c == ' ';
  return n;
}

// The context made by Ctx() reports into this object's own failures list, so the fixture must
// outlive it, and a test that exports in a loop clears the list between passes.
struct TFixture {
  TempDir dir;
  TDataAcqPostAnalysisOptions options;
  std::vector<std::string> failures;
  // Built from dir, so dir has to stay declared above it. It is a name only: no file is created
  // here, and a test that needs the data file on disk writes it first.
  std::string data = (dir / "run12.dat").string();
  TPostExportContext Ctx() { return {options, data, failures}; }
  std::string File(const std::string& name) const { return (dir / name).string(); }
};

// Tests pass 0 with irregular results, 1 with regular and 2 with bichromatic ones, along with the
// matching result pointer. The length scale of 1 keeps sqrt(scale) out of the expected times and
// frequencies.
TTimeSeriesAnalysisResultsInputWaveElevationRecord ElevationInput(std::int32_t waveType) {
  TTimeSeriesAnalysisResultsInputWaveElevationRecord in;
  in.WaveType = waveType;
  in.SampleFreq = 100.0;
  in.LengthScale = 1.0;
  // Result record i belongs to entry i here, so out[0] is written as channel 3 and out[1] as
  // channel 5.
  in.Gauge1ChannelNo = {3, 5};
  return in;
}

// A channel that succeeded in both domains. Its values are picked to reach the different forms of
// the number text, so changing one means changing the byte-exact row expected below.
TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord IrregularChannel() {
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord r;
  r.SuccesfullFreqDomain = r.SuccesfullTimeDomain = true;
  r.DataNoInFFTBlock = 8;
  r.SpectraArray = {0.0, 1.5, -0.025};
  // Four significant digits are kept: 1.23456 becomes 1.235 and 12346 becomes 1.235E4. 0.0000123
  // turns into 1.23E-5, while 0.0001234 and 1200 in the next line stay in plain notation.
  r.Hm0 = 1.23456, r.Tp = 12346, r.T_10 = 0.0000123, r.T01 = 0.00001, r.T02 = 0.5;
  r.SpectrumWidth4 = -0.0012, r.SpectrumWidth2 = 1200, r.WavePower = 0.0001234;
  r.CommentsFreqDomain = "Good signal";
  // One wave of six values, hence one row of six columns in the wave table.
  r.ArrayWaveDistribution = {{1.0, 2.0, 3.0, 4.0, -0.5, 0.25}};
  return r;
}

}  // namespace

TEST(PostExports, FileNamePlaceholderAndDownSamplingStep) {
  EXPECT_EQ(ReplaceFileNamePlaceholder("[FILENAME]_x[FILENAME]", "a b"), "a b_xa b");
  // The placeholder is matched with its case, so the lower-case spelling stays in the name as
  // ordinary text.
  EXPECT_EQ(ReplaceFileNamePlaceholder("[filename].txt", "a"), "[filename].txt");
  // 100 Hz: 50 Hz gives 2, 40 Hz (2.5) 3, 200 Hz (0.5) 1; off gives 1; 200/60 gives 4.
  EXPECT_EQ(PostDownSamplingStep(true, 100, 50), 2);
  EXPECT_EQ(PostDownSamplingStep(true, 100, 40), 3);
  EXPECT_EQ(PostDownSamplingStep(true, 100, 200), 1);
  EXPECT_EQ(PostDownSamplingStep(false, 100, 40), 1);
  // 200 / 60 = 3.33 is the case that tells rounding up from rounding to the nearest, which would
  // give 3; the 2.5 and 0.5 above come out the same either way.
  EXPECT_EQ(PostDownSamplingStep(true, 200, 60), 4);
  // A zero target frequency must not be divided by; it counts as no down-sampling.
  EXPECT_EQ(PostDownSamplingStep(true, 100, 0), 1);
}

// The first frequency-domain table is one file per data file with a row per succeeded channel,
// whereas the spectrum and the wave table are one file per channel, with Ch and the channel number
// put after the data file's name.
TEST(PostExports, IrregularTablesByteExact) {
  TFixture f;
  f.options.ExportFreqDomain1 = true;
  f.options.ExportFreqDomainFileName1 = "[FILENAME].fd.txt";
  f.options.ExportFreqDomain2 = true;
  f.options.ExportFreqDomainFileName2 = "[FILENAME]_spec.txt";
  f.options.ExportTimeDomain2 = true;
  f.options.ExportTimeDomainFileName2 = "[FILENAME]_waves.txt";
  auto in = ElevationInput(0);
  in.EnableDownSampling = true;
  // 100 / 40 = 2.5 goes up to 3, so the effective rate is 33.33 Hz and spectrum line i lies at i *
  // 33.33 / 8: 0, 4.1667 and 8.3333 Hz.
  in.DownSamplingFrequency = 40.0;  // step 3
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh out(2, IrregularChannel());
  out[1].SuccesfullFreqDomain = false;  // channel 5: no frequency-domain row or file
  out[1].CommentsFreqDomain.clear();
  ExportElevationResults(f.Ctx(), in, &out, nullptr, nullptr);
  EXPECT_TRUE(f.failures.empty());

  // A single row is expected because channel 5 failed in this domain. Comparing the whole file
  // also catches a header or a stray second row.
  EXPECT_EQ(ReadFileBytes(f.data + ".fd.txt"),
            f.data + " 3 1.235 1.235E4 1.23E-5 1E-5 0.5 -0.0012 1200 0.0001234 Good signal\r\n");
  // run12.dat channel 3 -> run12.datCh3_spec.txt; df = 100 / 3 / 1 / 8.
  // df = 100 Hz / 3 / sqrt(1) / 8.
  EXPECT_EQ(Lines(ReadFileBytes(f.data + "Ch3_spec.txt")),
            (std::vector<std::string>{" 0.00000000000000E+0000  0.00000000000000E+0000",
                                      " 4.16666666666667E+0000  1.50000000000000E+0000",
                                      " 8.33333333333333E+0000 -2.50000000000000E-0002"}));
  EXPECT_FALSE(std::filesystem::exists(f.data + "Ch5_spec.txt"));
  // The two domains are judged by separate flags: channel 5 lost its spectrum above but still gets
  // its wave table.
  EXPECT_EQ(ReadFileBytes(f.data + "Ch5_waves.txt"),
            " 1.00000000000000E+0000  2.00000000000000E+0000  3.00000000000000E+0000"
            "  4.00000000000000E+0000 -5.00000000000000E-0001  2.50000000000000E-0001\r\n");
}

// A table is never written onto the data file, in any spelling or through a hard link, nor onto
// a file that the run's predicate protects; the refusal names the file and the other tables of
// the step are still written.
TEST(PostExports, NoTableReplacesTheDataFileOrAFileTheRunProtects) {
  TFixture f;
  WriteFileBytes(f.data, "samples");
  // A second name for the same file, which comparing path texts cannot detect. The link needs an
  // existing target, so the data file is written first.
  std::filesystem::create_hard_link(f.data, f.File("copy.dat"));
  const std::string project = f.File("project.mgp");
  WriteFileBytes(project, "steps");
  const auto in = ElevationInput(0);
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh out(2, IrregularChannel());
  f.options.ExportFreqDomain1 = true;
  f.options.ExportTimeDomain1 = true;
  // This second table is the witness that refusing the first one does not stop the rest of the
  // step.
  f.options.ExportTimeDomainFileName1 = "[FILENAME].td.txt";
  // Replaced is the description of the protected file that the refusal must quote, not the path
  // the template leads to.
  const struct {
    std::string Template;
    std::string Replaced;
  } rows[] = {
      {"run12.dat", "the data file being analysed " + f.data},
      {"[FILENAME]", "the data file being analysed " + f.data},
      {"./run12.dat", "the data file being analysed " + f.data},
      {"copy.dat", "the data file being analysed " + f.data},
      {f.data, "the data file being analysed " + f.data},
      {"project.mgp", "the post-analysis project " + project},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Template);
    f.options.ExportFreqDomainFileName1 = row.Template;
    f.failures.clear();
    // Removed before each pass, otherwise the table from the previous row would satisfy the
    // existence check at the end.
    std::filesystem::remove(f.data + ".td.txt");
    // The last member is the run's predicate, and it is given the project file only. The five rows
    // that lead to the data file therefore have to be refused by the export itself.
    const TPostExportContext ctx{
        f.options, f.data, f.failures, {}, {}, [&](const std::string& path) {
          return PostReplacedFile(path, project, "the post-analysis project");
        }};
    ExportElevationResults(ctx, in, &out, nullptr, nullptr);
    // One failure although two channels succeeded: this table is refused once as a whole, not once
    // per row. The assertion stops the test here because the next check reads element 0.
    ASSERT_EQ(f.failures.size(), 1u);
    EXPECT_EQ(f.failures[0],
              std::string("Export Result Table (Frequency Domain Results): the export ") +
                  PostExportPath(row.Template, f.data, f.data) + " would replace " + row.Replaced +
                  ", which no export, report or output of the post analyses may replace; "
                  "nothing was written there");
    EXPECT_TRUE(std::filesystem::exists(f.data + ".td.txt"));
  }
  // The contents are compared after all rows, so a write made through any of the spellings would
  // show.
  EXPECT_EQ(ReadFileBytes(f.data), "samples");
  EXPECT_EQ(ReadFileBytes(f.File("copy.dat")), "samples");
  EXPECT_EQ(ReadFileBytes(project), "steps");
}

// A name without the placeholder is shared by several data files, so rows are added to it; a name
// with the placeholder belongs to one data file and is replaced by each export.
TEST(PostExports, ResultTablesAppendOnlyWithoutPlaceholderAndEndInABlankForEmptyComments) {
  TFixture f;
  f.options.ExportTimeDomain1 = true;
  const auto in = ElevationInput(0);
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh out(2, IrregularChannel());
  out[0].CommentsTimeDomain = "";
  // Leaves one row per export, which makes the line counts below depend only on appending or
  // replacing.
  out[1].SuccesfullTimeDomain = false;
  for (const std::string& tmpl : {f.File("collect.txt"), std::string("[FILENAME].td.txt")}) {
    f.options.ExportTimeDomainFileName1 = tmpl;
    const std::string name = ReplaceFileNamePlaceholder(tmpl, f.data);
    WriteFileBytes(name, "old line\r\n");
    ExportElevationResults(f.Ctx(), in, &out, nullptr, nullptr);
    ExportElevationResults(f.Ctx(), in, &out, nullptr, nullptr);
    const auto lines = Lines(ReadFileBytes(name));
    const bool collects = tmpl == f.File("collect.txt");
    // The file starts with one old line and is exported to twice: appending gives 1 + 2 = 3 lines,
    // replacing leaves only the row of the last export.
    ASSERT_EQ(lines.size(), collects ? 3u : 1u) << tmpl;
    EXPECT_EQ(lines[0] == "old line", collects);
    // The 29 items include the empty one after the final blank, where the comment would stand.
    EXPECT_EQ(Items(lines.back()), 29u);
    EXPECT_EQ(lines.back().back(), ' ');
  }
}

// A failed analysis leaves no empty table that would pass for a result: the table of the data
// file is not created, and one that exists (an earlier run, a collecting table) keeps its bytes.
TEST(PostExports, NoSucceededChannelWritesNoFileTable) {
  TFixture f;
  f.options.ExportFreqDomain1 = true;
  f.options.ExportFreqDomainFileName1 = "[FILENAME].fd.txt";
  f.options.ExportTimeDomain1 = true;
  f.options.ExportTimeDomainFileName1 = f.File("collect.txt");
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh out(2, IrregularChannel());
  for (auto& r : out) r.SuccesfullFreqDomain = r.SuccesfullTimeDomain = false;
  ExportElevationResults(f.Ctx(), ElevationInput(0), &out, nullptr, nullptr);
  EXPECT_FALSE(std::filesystem::exists(f.data + ".fd.txt"));
  EXPECT_FALSE(std::filesystem::exists(f.File("collect.txt")));
  // A failed analysis is not a failed export, so nothing is reported.
  EXPECT_TRUE(f.failures.empty());

  // The second half starts from existing files. The placeholder name would normally be replaced,
  // yet with no row to write its earlier content has to stay.
  WriteFileBytes(f.data + ".fd.txt", "earlier run\r\n");
  WriteFileBytes(f.File("collect.txt"), "row of another file\r\n");
  ExportElevationResults(f.Ctx(), ElevationInput(0), &out, nullptr, nullptr);
  EXPECT_EQ(ReadFileBytes(f.data + ".fd.txt"), "earlier run\r\n");
  EXPECT_EQ(ReadFileBytes(f.File("collect.txt")), "row of another file\r\n");
}

TEST(PostExports, RegularLineSpectrumOnItsGrid) {
  // 100 Hz, scale 1: fN = 50 Hz over 50 bins gives df0 = 1 Hz; T = 0.25 s gives f0 = 4 Hz, n = 4.
  TDynamicMatrix rows;
  // Three amplitudes at multiples of n = 4 fill 3 * 4 = 12 rows. Amplitude k stands in row 4k as a
  // * a / 2, giving 0.5, 2 and 4.5 in rows 4, 8 and 12, and the rows between hold 0.
  ASSERT_TRUE(PostLineSpectrum({1.0, 2.0, 3.0}, 0.25, 100.0, 1.0, 50, rows));
  ASSERT_EQ(rows.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_DOUBLE_EQ(rows[i][0], static_cast<double>(i + 1));
    // The integer division is intended: at i = 7 it gives 8 / 4 = 2, the second amplitude. In rows
    // that are no multiple of 4 the value is not used.
    const double a = static_cast<double>((i + 1) / 4);
    EXPECT_DOUBLE_EQ(rows[i][1], (i + 1) % 4 == 0 ? a * a / 2.0 : 0.0) << i;
  }
  // A wave frequency below half the resolution, and an empty error spectrum: no spectrum.
  EXPECT_FALSE(PostLineSpectrum({1.0}, 10.0, 100.0, 1.0, 50, rows));
  // The 12 rows of the successful call must not survive a refused one.
  EXPECT_TRUE(rows.empty());
  EXPECT_FALSE(PostLineSpectrum({1.0}, 0.25, 100.0, 1.0, 0, rows));

  TFixture f;
  f.options.ExportFreqDomain2 = true;
  f.options.ExportFreqDomainFileName2 = "[FILENAME]_spec.txt";
  f.options.ExportTimeDomain1 = true;
  f.options.ExportTimeDomainFileName1 = "[FILENAME]_td.txt";
  f.options.ExportTimeDomain2 = true;
  f.options.ExportTimeDomainFileName2 = "[FILENAME]_eta.txt";
  TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord r;
  r.Succesfull = true;
  r.WavePeriod = 10.0;  // n rounds to 0 on this grid
  r.ErrorSpectrum.assign(50, 0.0);
  r.AmpFreqDomain = {1.0};
  r.EtaArray = {0.5, -0.25};
  // One record against two channel numbers: it is written as channel 3, and the tests expect
  // nothing for channel 5.
  TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh out{r};
  ExportElevationResults(f.Ctx(), ElevationInput(1), nullptr, &out, nullptr);
  ASSERT_EQ(f.failures.size(), 1u);
  EXPECT_NE(f.failures[0].find("channel 3"), std::string::npos);
  // The refusal comes before a file is made, so no empty spectrum is left behind.
  EXPECT_FALSE(std::filesystem::exists(f.data + "Ch3_spec.txt"));
  // The other exports went on: period before height, the elevation back to back.
  EXPECT_EQ(Lines(ReadFileBytes(f.data + "Ch3_td.txt"))[0], f.data + " 3 10 0 0 0 0 0 0 ");
  // No blank separates these two columns. What looks like one in the first row is the sign place
  // of 0.5, and in the second row the minus takes it. The time advances by 1 / 100 = 0.01 s.
  EXPECT_EQ(Lines(ReadFileBytes(f.data + "Ch3_eta.txt")),
            (std::vector<std::string>{" 0.00000000000000E+0000 5.00000000000000E-0001",
                                      " 1.00000000000000E-0002-2.50000000000000E-0001"}));
}

// The number of columns grows with the order N, so each order gets a fresh fixture and its own
// expected count.
TEST(PostExports, BichromaticAmplitudeColumnsByOrder) {
  for (const std::size_t N : {1u, 2u, 3u}) {
    TFixture f;
    f.options.ExportFreqDomain1 = true;
    f.options.ExportFreqDomainFileName1 = "[FILENAME].txt";
    f.options.ExportFreqDomain2 = true;  // no spectrum is written for bichromatic waves
    f.options.ExportFreqDomainFileName2 = "[FILENAME]_spec.txt";
    TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord r;
    r.Succesfull = true;
    r.AmpFreqDomain.assign(8, TDynamicVector(N, 0.0));
    for (std::size_t i = 0; i < N; ++i) r.AmpFreqDomain[0][i] = 1.0 + static_cast<double>(i);
    // For N = 2 the row holds 7 and is written as 7 0; for N = 3 it holds 7 7 and is written as 7
    // 7 0. Both contain the " 7 0 " looked for below. For N = 1 it stays full, so that there is no
    // gap to fill.
    r.AmpFreqDomain[1].assign(N > 1 ? N - 1 : N, 7.0);  // shorter row 1 writes 0
    r.Comments = "c";
    TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh out{r};
    ExportElevationResults(f.Ctx(), ElevationInput(2), nullptr, nullptr, &out);
    const auto line = Lines(ReadFileBytes(f.data + "Ch3.txt"))[0];
    const std::size_t extra = N >= 3 ? 6 : N == 2 ? 2 : 0;
    // Gives 5 + 2 + 0 + 1 = 8 items for N = 1, 5 + 4 + 2 + 1 = 12 for N = 2 and 5 + 6 + 6 + 1 = 18
    // for N = 3; the final 1 is the comment.
    EXPECT_EQ(Items(line), 5 + 2 * N + extra + 1) << N;
    // The 5 characters after the path are " 3 " followed by the one-digit order and a blank.
    EXPECT_EQ(line.substr(0, f.data.size() + 5), f.data + " 3 " + std::to_string(N) + " ");
    if (N > 1) {
      EXPECT_NE(line.find(" 7 0 "), std::string::npos) << line;
    }
    EXPECT_FALSE(std::filesystem::exists(f.data + "Ch3_spec.txt"));
  }
}

// Three kinds of load results go through one fixture and the same templates. Each export replaces
// the _res.txt of the one before, so every check must read the file before the next export runs.
TEST(PostExports, LoadTablesItemsPerLineAndPeakFilesPerChannel) {
  TFixture f;
  f.options.ExportTimeDomain1 = f.options.ExportTimeDomain2 = f.options.ExportTimeDomain3 = true;
  f.options.ExportTimeDomainFileName1 = "[FILENAME]_res.txt";
  f.options.ExportTimeDomainFileName2 = "[FILENAME]_min.txt";
  f.options.ExportTimeDomainFileName3 = "[FILENAME]_max.txt";
  f.options.ExportFreqDomain1 = true;
  f.options.ExportFreqDomainFileName1 = "[FILENAME]_mom.txt";
  TTimeSeriesAnalysisResultsInputForceRecord in;
  in.Gauge1ChannelNo = {2, 5};
  TTimeSeriesAnalysisResultsOutputForceRecord c;
  c.SuccesfullTimeDomain = true;
  c.MinForceArray = {{-1.0, 0.5}};
  c.MaxForceArray = {};
  c.CommentsTimeDomain = "ok";
  ExportForceResults(f.Ctx(), in, {c, c});
  const auto lines = Lines(ReadFileBytes(f.data + "_res.txt"));
  // Both channels share the result table, a row each, while the peak tables checked below are one
  // file per channel.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Items(lines[0]), 38u);
  EXPECT_EQ(lines[1].substr(f.data.size(), 3), " 5 ");
  EXPECT_EQ(ReadFileBytes(f.data + "Ch2_min.txt"),
            "-1.00000000000000E+0000  5.00000000000000E-0001\r\n");
  EXPECT_EQ(ReadFileBytes(f.data + "Ch5_max.txt"), "");  // a channel without peaks

  TTimeSeriesAnalysisResultsOutputForceMomentRecord fm;
  // This flag alone is enough for both tables, including the one named by the frequency-domain
  // option; clearing it further down suppresses that table.
  fm.SuccesfullTimeDomain = true;
  fm.CommentsMoments = "m";
  fm.CommentsForces = "f";
  ExportForceMomentResults(f.Ctx(), fm);
  EXPECT_EQ(Items(Lines(ReadFileBytes(f.data + "_mom.txt"))[0]), 37u);
  EXPECT_EQ(Items(Lines(ReadFileBytes(f.data + "_res.txt"))[0]), 37u);
  // A failed force-and-moment analysis writes no file.
  std::filesystem::remove(f.data + "_mom.txt");
  fm.SuccesfullTimeDomain = false;
  ExportForceMomentResults(f.Ctx(), fm);
  EXPECT_FALSE(std::filesystem::exists(f.data + "_mom.txt"));

  TTimeSeriesAnalysisResultsInputRunUpDownRecord rin;
  rin.Gauge1ChannelNo = {1};
  TTimeSeriesAnalysisResultsOutputRunUpDownRecord ru;
  ru.SuccesfullTimeDomain = true;
  ru.LineRunUpArray = {{2.0, 1.0}};
  ru.LineRunDownArray = {{-3.0, 1.0}};
  ExportRunUpDownResults(f.Ctx(), rin, {ru});
  EXPECT_EQ(Items(Lines(ReadFileBytes(f.data + "_res.txt"))[0]), 18u);
  // "Min peaks" are the run-down events, "max peaks" the run-up events.
  EXPECT_EQ(ReadFileBytes(f.data + "Ch1_min.txt").substr(0, 23), "-3.00000000000000E+0000");
  // One number takes 23 characters: the sign place, 16 for the digits and point, and 6 for the
  // exponent. The comparison therefore covers exactly the first column.
  EXPECT_EQ(ReadFileBytes(f.data + "Ch1_max.txt").substr(0, 23), " 2.00000000000000E+0000");
}

// Separates two outcomes: an export without a name is noted in the failure list and the next one
// still runs, whereas a file that cannot be created ends the call with an exception.
TEST(PostExports, EmptyNameFailsOnlyThatExportAndAMissingFolderRaises) {
  TFixture f;
  f.options.ExportTimeDomain1 = true;
  f.options.ExportTimeDomainFileName1 = "";
  f.options.ExportTimeDomain2 = true;
  f.options.ExportTimeDomainFileName2 = "[FILENAME]_min.txt";
  TTimeSeriesAnalysisResultsInputForceRecord in;
  in.Gauge1ChannelNo = {1};
  TTimeSeriesAnalysisResultsOutputForceRecord c;
  c.SuccesfullTimeDomain = true;
  ExportForceResults(f.Ctx(), in, {c});
  ASSERT_EQ(f.failures.size(), 1u);
  EXPECT_NE(f.failures[0].find("no file name"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(f.data + "Ch1_min.txt"));

  // The path stays inside the data folder, so the missing subfolder is the reason for the error.
  // The export does not create folders.
  f.options.ExportTimeDomainFileName1 = f.File("missing/table.txt");
  EXPECT_THROW(ExportForceResults(f.Ctx(), in, {c}), EFileIOError);
}

TEST(PostExports, ReflectionTablesHaveNoChannelAndFollowTheirSuccessFlags) {
  TFixture f;
  f.options.ExportFreqDomain1 = f.options.ExportFreqDomain2 = true;
  f.options.ExportFreqDomainFileName1 = "[FILENAME]_fd.txt";
  f.options.ExportFreqDomainFileName2 = "[FILENAME]_inc.txt";
  f.options.ExportTimeDomain1 = f.options.ExportTimeDomain3 = true;
  f.options.ExportTimeDomainFileName1 = "[FILENAME]_td.txt";
  f.options.ExportTimeDomainFileName3 = "[FILENAME]_ts.txt";
  TReflectionAnalysisResultsInputRecord in;
  in.SampleFreq = 200.0;
  in.LengthScale = 25.0;
  in.EnableDownSampling = true;
  in.DownSamplingFrequency = 100.0;  // s = 2
  TReflectionAnalysisIrregularResultsOutputRecord r;
  // Both frequency-domain tables are switched on in the options, so their absence below comes from
  // this flag alone.
  r.SuccesfullFreqDomain = false;
  r.SuccesfullTimeDomain = true;
  // These values are exact in single precision, so the 15 digits in the expected text show no
  // conversion noise. The reflected column is 1.5 - 1 = 0.5 and 1 - 2 = -1.
  r.EtaiArray = {1.0f, 2.0f};
  r.EtaArray = {1.5f, 1.0f};
  r.CommentsTimeDomain = "";
  ExportReflectionResults(f.Ctx(), in, &r, nullptr, nullptr);
  EXPECT_FALSE(std::filesystem::exists(f.data + "_fd.txt"));
  EXPECT_FALSE(std::filesystem::exists(f.data + "_inc.txt"));
  const auto td = Lines(ReadFileBytes(f.data + "_td.txt"))[0];
  EXPECT_EQ(Items(td), 29u);
  // The tables keep the channel column of the other exports, with 0 in it.
  EXPECT_EQ(td.substr(f.data.size(), 3), " 0 ");
  // The time advances by s sqrt(25) / 200 = 0.05 s; reflected = total - incident.
  EXPECT_EQ(Lines(ReadFileBytes(f.data + "_ts.txt")),
            (std::vector<std::string>{
                " 0.00000000000000E+0000  1.00000000000000E+0000  5.00000000000000E-0001",
                " 5.00000000000000E-0002  2.00000000000000E+0000 -1.00000000000000E+0000"}));
}

// The first frequency-domain option names the BDM table and the first time-domain option the MLM
// table. Each follows its own success flag, so only one of the two files appears.
TEST(PostExports, DirectionalBdmLineEndsWithTheLevelThreeSpreading) {
  TFixture f;
  f.options.ExportFreqDomain1 = true;
  f.options.ExportFreqDomainFileName1 = "[FILENAME]_bdm.txt";
  f.options.ExportTimeDomain1 = true;
  f.options.ExportTimeDomainFileName1 = "[FILENAME]_mlm.txt";
  T3DWaveAnalysisResultsInputRecord in;
  T3DWaveAnalysisResultsOutputRecord r;
  r.SuccesfullBDM = true;
  r.SuccesfullMLM = false;
  r.BDM_teta_I1 = 12.345;
  r.BDM_teta_I2 = 1234.5;
  r.BDM_sigma_I1 = 0.1234;
  r.BDM_sigma_I2 = 25.3456;
  r.BDM_sigma_I3 = 25.4;
  // Printed in the brackets between the last sigma and the comment, as (s = 3.20).
  r.BDM_SI3 = 3.2;
  r.CommentsBDM = "fine";
  Export3DWaveAnalysisResults(f.Ctx(), in, r);
  EXPECT_EQ(
      ReadFileBytes(f.data + "_bdm.txt"),
      f.data + " 0 0 0 0 0 0 0 0 0 12.30 1.23E03 1.23E03 0.12 25.3 25.40 (s = 3.20) fine\r\n");
  EXPECT_FALSE(std::filesystem::exists(f.data + "_mlm.txt"));
}

TEST(PostExports, AnExportThatLeavesTheDataFolderIsWrittenOnlyWhenConfirmed) {
  TFixture f;
  // A second temporary folder, so the target exists and is writable; only the rule about leaving
  // the data folder can keep the table out of it.
  TempDir elsewhere;
  const std::string thesis = (elsewhere / "thesis.tex").string();
  WriteFileBytes(thesis, "\\chapter{Results}\n");
  const auto in = ElevationInput(0);
  const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh out(1, IrregularChannel());
  const struct {
    const char* What;
    std::string Template;
    std::string Written;  // the file the export writes; empty: refused
  } cases[] = {
      {"absolute, elsewhere", thesis, ""},
      {"climbs out of the folder", "[FILENAME]/../../thesis.tex", ""},
      {"relative: in the data file's folder", "res.txt", f.File("res.txt")},
      {"beside the data file", "[FILENAME].fd.txt", f.data + ".fd.txt"},
      {"absolute, in the data file's folder", f.File("fixed.txt"), f.File("fixed.txt")},
  };
  for (const auto& c : cases) {
    f.failures.clear();
    f.options.ExportFreqDomain1 = true;
    f.options.ExportFreqDomainFileName1 = c.Template;
    // MayLeaveDataFolder is left unset, and that has to count as no permission. HowToPermit is
    // only text, which the refusal must carry so the user learns what to do.
    TPostExportContext ctx = f.Ctx();
    ctx.HowToPermit = "Confirm it";
    ExportElevationResults(ctx, in, &out, nullptr, nullptr);
    if (c.Written.empty()) {
      ASSERT_EQ(f.failures.size(), 1u) << c.What;
      EXPECT_NE(f.failures[0].find("lies outside the folder of the data file"), std::string::npos)
          << f.failures[0];
      EXPECT_NE(f.failures[0].find("Confirm it"), std::string::npos) << f.failures[0];
    } else {
      // The streamed failures[0] is evaluated only when the check fails, which is when the list
      // has an element.
      EXPECT_TRUE(f.failures.empty()) << c.What << ": " << f.failures[0];
      EXPECT_NE(ReadFileBytes(c.Written).find(" 3 1.235 "), std::string::npos) << c.What;
    }
  }
  EXPECT_EQ(ReadFileBytes(thesis), "\\chapter{Results}\n") << "nothing was written there";
  // The climbing template drops the file name with its first step and the data folder with the
  // second, so it would land beside the temporary folder.
  EXPECT_FALSE(std::filesystem::exists(f.dir.path().parent_path() / "thesis.tex"));

  // Confirmed for its template, the fixed table outside collects the rows.
  f.failures.clear();
  f.options.ExportFreqDomainFileName1 = thesis;
  TPostExportContext ctx = f.Ctx();
  // Permission is tied to this one string, not given to outside paths in general. The lambda holds
  // thesis by reference, so thesis must outlive the context.
  ctx.MayLeaveDataFolder = [&](const std::string& t) { return t == thesis; };
  ExportElevationResults(ctx, in, &out, nullptr, nullptr);
  EXPECT_TRUE(f.failures.empty());
  // Looks for the row instead of comparing the whole file, because a name without the placeholder
  // is appended to and the existing text stays in front.
  EXPECT_NE(ReadFileBytes(thesis).find(f.data + " 3 1.235 "), std::string::npos);
}
