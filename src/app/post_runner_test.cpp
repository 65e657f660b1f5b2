#include "automation/post_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/post_test_support.h"
#include "automation/forms/acquisition_post_analysis.h"
#include "datafiles/binary_test_support.h"
#include "types/atomic_file.h"
#include "types/console_text.h"
#include "types/number_text.h"

using namespace marelog::testing;
namespace fs = std::filesystem;

namespace {

struct TRun {
  TempDir dir;
  TStubWorkers workers;
  TPostStepKinds kinds = StubStepKinds(workers);
  TStubReports reports;
  std::vector<std::pair<std::string, std::vector<std::string>>> programs;
  std::string data = (dir / "t001.dat").string();
  std::string out = (dir / "out").string();
  bool confirmPrograms = true;
  TRun() {
    fs::create_directories(out);
    WriteFileBytes(data, "samples\n");
  }
  std::shared_ptr<TPostProcessDataAcquisition> Runner(
      const TDynamicVectorDataAcqPostAnalysisOptions& steps) {
    auto runner = TPostProcessDataAcquisition::Create(
        steps, kinds, &reports, [this](const TPostProgramLaunch& l) {
          programs.emplace_back(l.Program, l.Arguments);
          return true;
        });
    if (confirmPrograms) runner->AllowPrograms(PermitPostPrograms(steps));
    return runner;
  }
};

// An irregular-elevation step of Project whose frequency-domain table is exported to the file
// that Name gives.
TDataAcqPostAnalysisOptions FreqDomainExportStep(const fs::path& project, const std::string& name) {
  auto s = Step(project, post_step::kElevationIrregular);
  s.ExportFreqDomain1 = true;
  s.ExportFreqDomainFileName1 = name;
  return s;
}

// The runner of a series of one irregular-elevation step whose workers hold, made by an
// acquisition post-analysis service as the program makes it; the lines of its log are kept.
struct TPostRunnerHeldSeries {
  explicit TPostRunnerHeldSeries(TRun& t)
      : service(t.kinds, &t.reports, [](const TPostProgramLaunch&) { return true; }) {
    WriteElevationProject(t.dir / "ts.MGP", OneGaugeElevation());
    t.workers.Hold = true;
    series = service.Service().CreateRunner(
        {Step(t.dir / "ts.MGP", post_step::kElevationIrregular)}, [this](const std::string& line) {
          std::lock_guard lock(linesMutex);
          lines.push_back(line);
        });
  }
  bool Logged(const std::string& text) {
    std::lock_guard lock(linesMutex);
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }
  // The last line logged; "" before the first.
  std::string LastLine() {
    std::lock_guard lock(linesMutex);
    return lines.empty() ? std::string() : lines.back();
  }

  TAcquisitionPostAnalysis service;
  std::vector<std::string> lines;
  std::mutex linesMutex;
  std::shared_ptr<TPostAnalysisSeries> series;
};

}  // namespace

TEST(PostRunner, FilteringAndPressureOutputsAreNamedAfterTheDataFile) {
  TRun t;
  WriteFilteringProject(t.dir / "filt.MGP", t.out);
  WritePressureProject(t.dir / "p2e.MGP", t.out);
  auto runner = t.Runner({Step(t.dir / "filt.MGP", post_step::kFiltering),
                          Step(t.dir / "p2e.MGP", post_step::kPressureToElevation)});
  const TPostFileOutcome r = runner->RunPostAnalyses(t.data);
  ASSERT_TRUE(r.Succeeded()) << r.Error;
  EXPECT_EQ(r.Steps[0].Output, t.out + "/t001.dat.Filt.dat");
  EXPECT_EQ(r.Steps[1].Output, t.out + "/t001.dat.Conv");
  EXPECT_TRUE(fs::exists(t.out + "/t001.dat.Filt.dat"));
  EXPECT_TRUE(fs::exists(t.out + "/t001.dat.Conv"));
}

TEST(PostRunner, ChainTakesTheOutputsAndExportsKeepTheDataFileName) {
  TRun t;
  WriteModifyProject(t.dir / "mod.MGP", ".mod.dat");
  WriteFilteringProject(t.dir / "filt.MGP", t.out);
  WriteElevationProject(t.dir / "ts.MGP", OneGaugeElevation());
  auto ts = Step(t.dir / "ts.MGP", post_step::kElevationIrregular, 2);
  ts.ExportFreqDomain1 = true;
  ts.ExportFreqDomainFileName1 = "[FILENAME].fd.txt";
  ts.ExportReport = true;
  ts.ExportReportFormat = 1;
  ts.ExportReportFileNameExtension = ".PDF";
  auto runner = t.Runner({Step(t.dir / "mod.MGP", post_step::kModifySignals),
                          Step(t.dir / "filt.MGP", post_step::kFiltering, 1), ts});
  const TPostFileOutcome r = runner->RunPostAnalyses(t.data);
  ASSERT_TRUE(r.Succeeded()) << r.Error;
  EXPECT_EQ(t.workers.Inputs,
            (std::vector<std::string>{"modify:" + t.data, "filtering:" + t.data + ".mod.dat",
                                      "elevation:" + t.out + "/t001.dat.Filt.dat"}));
  EXPECT_EQ(ReadFileBytes(t.out + "/t001.dat.Filt.dat"), "samples\nmodify\nfiltering\n");
  EXPECT_EQ(ReadFileBytes(t.data + ".fd.txt").substr(0, t.data.size() + 3), t.data + " 1 ");
  ASSERT_EQ(t.reports.Requests.size(), 1u);
  EXPECT_EQ(t.reports.Requests[0].ReportExportFileName, t.data + ".PDF");
  EXPECT_EQ(t.reports.Requests[0].Kind, TPostReportKind::TimeSeries);
  EXPECT_TRUE(t.reports.Requests[0].FailureText.empty());
  // The step's records hold the chained input.
  EXPECT_EQ(t.reports.ElevationInputs, (std::vector<std::string>{t.out + "/t001.dat.Filt.dat"}));
}

// A refusal ends the file's steps, as every other error of a step does: no later step runs.
TEST(PostRunner, AStepThatWouldWriteItsOwnInputOrAnEarlierOutputIsRefused) {
  TRun t;
  WriteFilteringProject(t.dir / "filt.MGP", t.out);
  WriteModifyProject(t.dir / "same.MGP", "");
  const auto filtering = Step(t.dir / "filt.MGP", post_step::kFiltering);
  const struct {
    TDynamicVectorDataAcqPostAnalysisOptions Steps;
    std::string Refusal;  // of step 2
  } rows[] = {
      {{filtering, Step(t.dir / "filt.MGP", post_step::kFiltering, 1),
        Step(t.dir / "filt.MGP", post_step::kFiltering, 2)},
       "Step 2 (Filtering) would write its own input file"},
      {{filtering, Step(t.dir / "same.MGP", post_step::kModifySignals),
        Step(t.dir / "filt.MGP", post_step::kFiltering, 2)},
       "Step 2 (Modify Signals)"},  // Modify Signals without an extension
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Refusal);
    t.workers.Inputs.clear();
    const TPostFileOutcome r = t.Runner(row.Steps)->RunPostAnalyses(t.data);
    ASSERT_EQ(r.Steps.size(), 2u) << "step 3 is not run";
    EXPECT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text;
    EXPECT_FALSE(r.Steps[1].Succeeded);
    EXPECT_NE(r.Steps[1].Text.find(row.Refusal), std::string::npos) << r.Steps[1].Text;
    EXPECT_FALSE(r.Completed);
    EXPECT_NE(r.Error.find("a file of the step was refused, so no later step was run"),
              std::string::npos)
        << r.Error;
    EXPECT_EQ(t.workers.Inputs, (std::vector<std::string>{"filtering:" + t.data}));
    EXPECT_FALSE(r.Succeeded());
  }
}

// No export or output replaces a data file of the running series (handed over before, queued
// behind the file in work, or being stored), by name or, through a hard link, by identity.
TEST(PostRunner, NoExportOrOutputReplacesADataFileOfTheSeries) {
  TRun t;
  WriteElevationProject(t.dir / "ts.MGP", OneGaugeElevation());
  const auto file = [&](const std::string& name) { return (t.dir / name).string(); };
  for (const char* name : {"t000.dat", "t002.dat"}) WriteFileBytes(file(name), name);
  fs::create_hard_link(file("t002.dat"), file("link.dat"));
  const struct {
    const char* Template;
    std::string Replaced;
  } rows[] = {
      {"t000.dat", "a data file of the running series " + file("t000.dat")},  // analysed before
      {"t002.dat", "a data file of the running series " + file("t002.dat")},  // queued
      {"t003.dat", "a data file of the running series " + file("t003.dat")},  // being stored
      {"link.dat", "a data file of the running series " + file("t002.dat")},
      {"./t001.dat", "the data file being analysed " + t.data},
      {"[FILENAME].fd.txt", ""},  // written
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Template);
    auto runner = t.Runner({FreqDomainExportStep(t.dir / "ts.MGP", row.Template)});
    for (const auto& name : {file("t000.dat"), t.data, file("t002.dat")})
      ASSERT_TRUE(runner->AddFile(name));
    runner->ProtectFiles({file("t003.dat")}, TPostProtectedKind::SeriesDataFile);
    const TPostFileOutcome r = runner->RunPostAnalyses(t.data);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_EQ(r.Steps[0].Succeeded, row.Replaced.empty()) << r.Steps[0].Text;
    if (!row.Replaced.empty())
      EXPECT_NE(r.Steps[0].Text.find("would replace " + row.Replaced), std::string::npos)
          << r.Steps[0].Text;
  }
  EXPECT_EQ(ReadFileBytes(file("t000.dat")), "t000.dat");
  EXPECT_EQ(ReadFileBytes(file("t002.dat")), "t002.dat");
  EXPECT_EQ(ReadFileBytes(t.data), "samples\n");
  EXPECT_FALSE(fs::exists(file("t003.dat")));
  EXPECT_TRUE(fs::exists(t.data + ".fd.txt"));
}

// A data file stands for its whole set: no export or report replaces the header of a KVX/DTX
// set, any of its channel files (any name a reader would take as one, in any letter case, also
// one that does not exist yet), nor the zip archive it comes from (a member name's archive, or
// the archive beside which a zipped series keeps its data files); the same holds for the sets
// of the other data files of the series.
TEST(PostRunner, NoExportReplacesAFileOfTheAnalysedSetOrItsArchive) {
  TRun t;
  auto record = OneGaugeElevation();
  record.SampleFreq = 50.0;  // of the sets
  WriteElevationProject(t.dir / "ts.MGP", record);
  const auto file = [&](const std::string& name) { return (t.dir / name).string(); };
  TDynamicMatrix rows(2, TDynamicVector(3000, 0.25));
  // A DTX set of another program: its channel files named with the header's letter.
  WriteKVXSetOf(file("messung.dtx"), rows);
  for (const char* n : {"1", "2"})
    fs::rename(file(std::string("messung.K0") + n), file(std::string("messung.d0") + n));
  WriteKVXSetOf(file("t000.kvx"), rows);
  WriteFileBytes(file("t002.zip"), "archive");
  WriteFileBytes(file("a.zip"), "archive");
  const std::string header = file("messung.dtx");
  const auto bytesOf = [&] {
    std::map<std::string, std::string> bytes;
    for (const char* name :
         {"messung.dtx", "messung.d01", "messung.d02", "t000.kvx", "t000.k01", "t002.zip"})
      bytes[name] = ReadFileBytes(file(name));
    return bytes;
  };
  const auto before = bytesOf();
  ASSERT_EQ(before.at("messung.d01").size(), 6000u) << "3000 samples of 2 bytes";
  const std::string analysed = "the data file being analysed " + header;
  const std::string series = "a data file of the running series ";
  const struct {
    const char* Template;
    std::string Replaced;  // empty: written
  } cases[] = {
      {"messung.d01", "a channel file of " + analysed},
      {"./messung.d02", "a channel file of " + analysed},
      {"MESSUNG.D02", "a channel file of " + analysed},
      {"messung.d07", "a channel file of " + analysed},  // not there yet
      {"messung.007", "a channel file of " + analysed},
      {"messung.123", "a channel file of " + analysed},
      {"messung.K03", "a channel file of " + analysed},  // as this program writes it
      {"messung.dtx", analysed},
      {"t000.k01", "a channel file of " + series + file("t000.kvx")},
      {"t000.kvx", series + file("t000.kvx")},
      {"t002.zip", "the zip archive " + file("t002.zip") + " of " + series + file("t002.dat")},
      {"messung.d1", ""},
      {"messung.x01", ""},
      {"messung.d01.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Template);
    auto runner = t.Runner({FreqDomainExportStep(t.dir / "ts.MGP", c.Template)});
    ASSERT_TRUE(runner->AddFile(file("t000.kvx")));
    ASSERT_TRUE(runner->AddFile(file("t002.dat"), false, {}, file("t002.zip")));
    const TPostFileOutcome r = runner->RunPostAnalyses(header);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_EQ(r.Steps[0].Succeeded, c.Replaced.empty()) << r.Steps[0].Text;
    if (!c.Replaced.empty())
      EXPECT_NE(r.Steps[0].Text.find("the export " + file(c.Template) + " would replace " +
                                     c.Replaced + ", which"),
                std::string::npos)
          << r.Steps[0].Text;
  }
  EXPECT_EQ(bytesOf(), before);
  EXPECT_FALSE(fs::exists(file("messung.d07")));
  EXPECT_TRUE(fs::exists(file("messung.x01")));

  // A zip member: the archive it is read from.
  auto step = FreqDomainExportStep(t.dir / "ts.MGP", "a.zip");
  const std::string member = file("a.zip") + "\\messung.dtx";
  const TPostFileOutcome z = t.Runner({step})->RunPostAnalyses(member);
  ASSERT_EQ(z.Steps.size(), 1u);
  EXPECT_NE(z.Steps[0].Text.find("would replace the zip archive " + file("a.zip") + " of " +
                                 "the data file being analysed " + member),
            std::string::npos)
      << z.Steps[0].Text;
  EXPECT_EQ(ReadFileBytes(file("a.zip")), "archive");
}

// The acquisition's log, which the series' lines go to, is no export of a confirmed project
// either, by its name or a hard link; a read-only file is replaced by none.
TEST(PostRunner, NoExportReplacesTheAcquisitionsLogOrAReadOnlyFile) {
  TRun t;
  WriteElevationProject(t.dir / "ts.MGP", OneGaugeElevation());
  const std::string log = (t.dir / "Marelog3DataAcq.Log").string();
  WriteFileBytes(log, "2026-12-27 08:00:00: Information: series started\r\n");
  fs::create_hard_link(log, t.dir / "log-link.txt");
  WriteFileBytes(t.dir / "ro.txt", "keep\n");
  fs::permissions(t.dir / "ro.txt", fs::perms::owner_read);
  const struct {
    const char* Template;
    std::string Replaced;
  } rows[] = {
      {"Marelog3DataAcq.Log", "the log of the acquisition " + log},
      {"log-link.txt", "the log of the acquisition " + log},
      {"ro.txt", "the read-only file " + (t.dir / "ro.txt").string()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Template);
    auto runner = t.Runner({FreqDomainExportStep(t.dir / "ts.MGP", row.Template)});
    runner->ProtectFiles({log}, TPostProtectedKind::AcquisitionLog);
    const TPostFileOutcome r = runner->RunPostAnalyses(t.data);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_FALSE(r.Steps[0].Succeeded);
    EXPECT_NE(r.Steps[0].Text.find("would replace " + row.Replaced), std::string::npos)
        << r.Steps[0].Text;
  }
  EXPECT_EQ(ReadFileBytes(log), "2026-12-27 08:00:00: Information: series started\r\n");
  EXPECT_EQ(ReadFileBytes(t.dir / "ro.txt"), "keep\n");
}

// A data file that a step wrote is out of reach of every other export, report and output of
// the run from then on: an export or report named like an earlier step's output (the file a
// later step reads) fails naming both, and the later step reads what the output step wrote. The
// same holds for the runs of later files; a run of the same file again writes its outputs anew.
TEST(PostRunner, NoExportOrReportReplacesADataFileThatAStepWrote) {
  TRun t;
  WriteFilteringProject(t.dir / "filt.MGP", t.dir.path().string());
  WriteElevationProject(t.dir / "ts.MGP", OneGaugeElevation());
  const std::string filtered = t.data + ".Filt.dat";
  const std::string output = "the output of step 1 (Filtering) " + filtered;
  auto table = FreqDomainExportStep(t.dir / "ts.MGP", "[FILENAME].Filt.dat");
  auto report = Step(t.dir / "ts.MGP", post_step::kElevationIrregular, 1);
  report.ExportReport = true;
  report.ExportReportFormat = 1;
  report.ExportReportFileNameExtension = ".Filt.dat";
  auto own = Step(t.dir / "ts.MGP", post_step::kElevationIrregular, 1);
  own.ExportTimeDomain1 = true;
  own.ExportTimeDomainFileName1 = "t001.dat.Filt.dat";
  const auto reader = Step(t.dir / "ts.MGP", post_step::kElevationIrregular, 1);
  const struct {
    TDataAcqPostAnalysisOptions Step;
    std::string Input;  // of the refused step
    std::string Text;
  } refused[] = {
      {table, t.data,
       "Export Result Table (Frequency Domain Results): the export " + filtered +
           " would replace " + output},
      {report, filtered, "Export Report: the export " + filtered + " would replace " + output},
      {own, filtered,
       "Export Result Table (Time Domain Results): the export " + filtered + " would replace " +
           output},
  };
  for (const auto& x : refused) {
    SCOPED_TRACE(x.Text);
    auto runner = t.Runner({Step(t.dir / "filt.MGP", post_step::kFiltering), x.Step, reader});
    for (int pass = 1; pass <= 2; ++pass) {
      SCOPED_TRACE(pass);
      t.workers.Inputs.clear();
      const TPostFileOutcome r = runner->RunPostAnalyses(t.data);
      ASSERT_EQ(r.Steps.size(), 2u) << "the refusal ends the file's steps";
      EXPECT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text;
      EXPECT_FALSE(r.Steps[1].Succeeded);
      EXPECT_NE(r.Steps[1].Text.find(x.Text), std::string::npos) << r.Steps[1].Text;
      EXPECT_EQ(ReadFileBytes(filtered), "samples\nfiltering\n");
      EXPECT_EQ(t.workers.Inputs,
                (std::vector<std::string>{"filtering:" + t.data, "elevation:" + x.Input}));
    }
  }
  EXPECT_TRUE(t.reports.Requests.empty());
  // The later step reads what the output step wrote.
  t.workers.Inputs.clear();
  ASSERT_TRUE(t.Runner({Step(t.dir / "filt.MGP", post_step::kFiltering), reader})
                  ->RunPostAnalyses(t.data)
                  .Succeeded());
  EXPECT_EQ(t.workers.Inputs,
            (std::vector<std::string>{"filtering:" + t.data, "elevation:" + filtered}));

  // The run of a later file of the series: its export named like the first file's output.
  const std::string second = (t.dir / "t002.dat").string();
  WriteFileBytes(second, "second\n");
  auto fixed = FreqDomainExportStep(t.dir / "ts.MGP", "t001.dat.Filt.dat");
  auto series = t.Runner({Step(t.dir / "filt.MGP", post_step::kFiltering), fixed});
  ASSERT_TRUE(series->RunPostAnalyses(t.data).Steps[0].Succeeded);
  const TPostFileOutcome later = series->RunPostAnalyses(second);
  ASSERT_EQ(later.Steps.size(), 2u);
  EXPECT_TRUE(later.Steps[0].Succeeded);
  EXPECT_NE(later.Steps[1].Text.find("would replace " + output), std::string::npos)
      << later.Steps[1].Text;
  EXPECT_EQ(ReadFileBytes(filtered), "samples\nfiltering\n");
}

TEST(PostRunner, ExternalProgramGetsEachSubstitutionAsOneArgument) {
  TRun t;
  const std::string spaced = (t.dir / "my data.dat").string();
  WriteFileBytes(spaced, "x");
  // The program is bound to its file and content, so it must exist.
  fs::create_directories(t.dir / "bin");
  WriteFileBytes(t.dir / "bin" / "prog", "#!/bin/sh\n");
  fs::permissions(t.dir / "bin" / "prog", fs::perms::owner_all);
  const std::string prog = fs::canonical(t.dir / "bin" / "prog").string();
  auto exe = Step(prog, post_step::kExternalProgram);
  exe.ExeArguments = "-i [FILENAME] --again=[FILENAME] \"two words\" plain";
  auto runner = t.Runner({exe});
  std::vector<std::string> log;
  runner->OnLog = [&](const std::string& l) { log.push_back(l); };
  const auto r = runner->RunPostAnalyses(spaced);
  ASSERT_TRUE(r.Succeeded());
  ASSERT_EQ(t.programs.size(), 1u);
  EXPECT_EQ(t.programs[0].first, prog);
  EXPECT_EQ(t.programs[0].second,
            (std::vector<std::string>{"-i", spaced, "--again=" + spaced, "two words", "plain"}));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
    return l.find("starting " + prog) != std::string::npos;
  }));
  EXPECT_EQ(PostProgramArguments("a \"b \"\"c\"\"\" d", "F"),
            (std::vector<std::string>{"a", "b \"c\"", "d"}));
  EXPECT_TRUE(PostProgramArguments("   ", "F").empty());
}

TEST(PostRunner, OldStepProjectEndsTheFileAndAnUnreadableOneLetsTheNextFileRun) {
  TRun t;
  WriteFilteringProject(t.dir / "filt.MGP", t.out);
  WriteOldProjectHeader(t.dir / "old.MGP", 3.2);
  auto runner = t.Runner({Step(t.dir / "filt.MGP", post_step::kFiltering),
                          Step(t.dir / "old.MGP", post_step::kElevationIrregular),
                          Step(t.dir / "filt.MGP", post_step::kFiltering, 1)});
  auto r = runner->RunPostAnalyses(t.data);
  EXPECT_FALSE(r.Completed);
  ASSERT_EQ(r.Steps.size(), 1u);  // earlier steps keep their results, later ones do not run
  EXPECT_TRUE(r.Steps[0].Succeeded);
  EXPECT_NE(r.Error.find("version 3.2"), std::string::npos) << r.Error;

  // Missing and damaged step projects, on the runner's thread with two queued files.
  WriteFileBytes(t.dir / "bad.MGP", "garbage");
  for (const char* project : {"missing.MGP", "bad.MGP"}) {
    auto threaded = t.Runner({Step(t.dir / project, post_step::kFiltering)});
    const std::string second = (t.dir / "t002.dat").string();
    WriteFileBytes(second, "x");
    threaded->AddFile(t.data);
    threaded->AddFile(second, true);
    threaded->Start();
    ASSERT_TRUE(
        marelog::testing::WaitUntil([&] { return threaded->Ended(); }, "the runner to end"));
    const auto outcomes = threaded->FileOutcomes();
    ASSERT_EQ(outcomes.size(), 2u) << project;
    EXPECT_EQ(outcomes[1].DataFileName, second);
    for (const auto& o : outcomes) {
      EXPECT_FALSE(o.Completed);
      EXPECT_NE(o.Error.find("Step 1 (Filtering)"), std::string::npos) << o.Error;
    }
  }
}

TEST(PostRunner, WrongTypeDataTypeAndRecordCountEndTheFile) {
  TRun t;
  WriteElevationProject(t.dir / "forces.MGP", OneGaugeElevation(), 2);
  WriteElevationProject(t.dir / "two.MGP", OneGaugeElevation(), 0, 2);
  WriteFilteringProject(t.dir / "filt.MGP", t.out);
  for (const auto& step : {Step(t.dir / "forces.MGP", post_step::kElevationIrregular),
                           Step(t.dir / "two.MGP", post_step::kElevationIrregular),
                           Step(t.dir / "filt.MGP", post_step::kPressureToElevation)}) {
    auto runner = t.Runner({step});
    const auto r = runner->RunPostAnalyses(t.data);
    EXPECT_FALSE(r.Completed) << step.MGPFileName;
    EXPECT_TRUE(r.Steps.empty());
  }
  EXPECT_TRUE(t.workers.Inputs.empty());
}

TEST(PostRunner, FailedAnalysisStillReportsAndAMissingReportFolderFailsTheStep) {
  TRun t;
  t.workers.ElevationSucceeds = false;
  t.workers.ElevationError = "Error in reading data.";
  WriteElevationProject(t.dir / "ts.MGP", OneGaugeElevation());
  auto ts = Step(t.dir / "ts.MGP", post_step::kElevationIrregular);
  ts.ExportReport = true;
  auto noFolder = ts;
  noFolder.ExportReportFileNameExtension = "/nowhere/report.QRP";
  auto runner = t.Runner({ts, noFolder});
  const auto r = runner->RunPostAnalyses(t.data);
  ASSERT_TRUE(r.Completed);
  ASSERT_EQ(t.reports.Requests.size(), 1u);
  EXPECT_EQ(t.reports.Requests[0].ReportExportFileName, t.data + ".QRP");
  EXPECT_EQ(t.reports.Requests[0].FailureText, "Error in reading data.");
  EXPECT_FALSE(r.Steps[0].Succeeded);
  EXPECT_NE(r.Steps[1].Text.find("Output folder does not exist: " + t.data + "/nowhere"),
            std::string::npos)
      << r.Steps[1].Text;
}

TEST(PostRunner, AStepWhoseWorkerRaisesFailsAndTheRunGoesOn) {
  TRun t;
  struct TRaising : TStubWorkers {
    bool RunModifySignals(const TModifySignalResultsInputRecord&, std::string&) override {
      throw EStepNotAvailable("Modify Signals is not available in this version");
    }
  } raising;
  const TPostStepKinds kinds = StubStepKinds(raising);
  WriteModifyProject(t.dir / "mod.MGP", ".mod.dat");
  auto exe = Step("/bin/true", post_step::kExternalProgram);
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {
      Step(t.dir / "mod.MGP", post_step::kModifySignals), exe};
  auto runner = TPostProcessDataAcquisition::Create(steps, kinds, nullptr,
                                                    [](const TPostProgramLaunch&) { return true; });
  runner->AllowPrograms(PermitPostPrograms(steps));
  const auto r = runner->RunPostAnalyses(t.data);
  ASSERT_TRUE(r.Completed);
  EXPECT_FALSE(r.Steps[0].Succeeded);
  EXPECT_EQ(r.Steps[0].Text, "Modify Signals is not available in this version");
  EXPECT_TRUE(r.Steps[1].Succeeded);
}

TEST(PostRunner, QueueKeepsOrderWaitsWithoutALastMarkAndEndsAfterIt) {
  TRun t;
  WriteElevationProject(t.dir / "ts.MGP", OneGaugeElevation());
  t.workers.Hold = true;
  auto runner = t.Runner({Step(t.dir / "ts.MGP", post_step::kElevationIrregular)});
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) {
    files.push_back((t.dir / ("f" + std::to_string(i) + ".dat")).string());
    WriteFileBytes(files.back(), "x");
  }
  runner->AddFile(files[0]);
  runner->Start();
  ASSERT_TRUE(t.workers.WaitUntilHeld());
  // Three more handed over while the first is in work.
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(runner->AddFile(files[i]));
  t.workers.Release();
  // The runner processes all four, then waits for more: it has not ended.
  ASSERT_TRUE(marelog::testing::WaitUntil([&] { return runner->FileOutcomes().size() >= 4; },
                                          "four outcomes"));
  ASSERT_EQ(runner->FileOutcomes().size(), 4u);
  EXPECT_FALSE(runner->Ended());
  EXPECT_EQ(runner->QueueLength(), 0u);
  // A file handed over while it waits is processed; the last mark ends it.
  const std::string last = (t.dir / "last.dat").string();
  WriteFileBytes(last, "x");
  EXPECT_TRUE(runner->AddFile(last, true));
  ASSERT_TRUE(marelog::testing::WaitUntil([&] { return runner->Ended(); }, "the runner to end"));
  EXPECT_FALSE(runner->AddFile(last));  // the series has ended
  const auto outcomes = runner->FileOutcomes();
  ASSERT_EQ(outcomes.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(outcomes[i].DataFileName, files[i]);
  EXPECT_EQ(outcomes[4].DataFileName, last);
  for (const auto& o : outcomes) EXPECT_TRUE(o.Succeeded());
  // The end of the series' post analyses is the runner's last log line.
  const auto log = runner->Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Post analyses finished: 5 files analysed");
}

TEST(PostRunner, TerminateLetsTheRunningStepFinishAndSkipsTheRest) {
  TRun t;
  WriteElevationProject(t.dir / "ts.MGP", OneGaugeElevation());
  WriteFilteringProject(t.dir / "filt.MGP", t.out);
  auto ts = FreqDomainExportStep(t.dir / "ts.MGP", "[FILENAME].fd.txt");
  t.workers.Hold = true;
  auto runner = t.Runner({ts, Step(t.dir / "filt.MGP", post_step::kFiltering)});
  runner->AddFile(t.data);
  runner->AddFile(t.data + ".second", true);
  runner->Start();
  ASSERT_TRUE(t.workers.WaitUntilHeld());
  runner->Terminate();
  t.workers.Release();
  ASSERT_TRUE(marelog::testing::WaitUntil([&] { return runner->Ended(); }, "the runner to end"));
  EXPECT_TRUE(fs::exists(t.data + ".fd.txt"));  // the step in work completed with its exports
  EXPECT_EQ(t.workers.Inputs.size(), 1u);       // no later step, no later file
  const auto outcomes = runner->FileOutcomes();
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_FALSE(outcomes[0].Completed);
  EXPECT_TRUE(outcomes[1].Steps.empty());
}

// What waits for the end of a file's analyses (the deletion of a zipped file's data) runs once
// per file: after its steps, also for a file a stop left unanalysed, and at once for a file the
// ended series refuses; a text it returns goes to the log.
TEST(PostRunner, WhatWaitsForTheEndOfAFilesAnalysesRunsAfterItOncePerFile) {
  TRun t;
  WriteElevationProject(t.dir / "ts.MGP", OneGaugeElevation());
  auto ts = FreqDomainExportStep(t.dir / "ts.MGP", "[FILENAME].fd.txt");
  std::mutex mutex;
  std::vector<std::string> after;
  t.workers.Hold = true;
  auto runner = t.Runner({ts});
  const auto record = [&](const std::string& file, const std::string& text) {
    return [&, file, text] {
      const std::lock_guard<std::mutex> lock(mutex);
      // The step's exports are written before.
      after.push_back(file + (fs::exists(file + ".fd.txt") ? " analysed" : ""));
      return text;
    };
  };
  const std::string second = t.data + ".second";
  ASSERT_TRUE(runner->AddFile(t.data, false, record(t.data, "")));
  ASSERT_TRUE(runner->AddFile(second, true, record(second, "cannot delete it")));
  runner->Start();
  ASSERT_TRUE(t.workers.WaitUntilHeld());
  {
    const std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(after.empty()) << "the first file is still in work";
  }
  runner->Terminate();
  t.workers.Release();
  ASSERT_TRUE(marelog::testing::WaitUntil([&] { return runner->Ended(); }, "the runner to end"));
  EXPECT_FALSE(runner->AddFile(t.data, false, record("refused", "")));
  EXPECT_EQ(after, (std::vector<std::string>{t.data + " analysed", second, "refused"}));
  const auto log = runner->Log();
  EXPECT_NE(std::find(log.begin(), log.end(), second + ": cannot delete it"), log.end());
}

// While files wait the runner tells the file in work, its step and the files behind it; a stop
// lets the step in work complete and names in the log every file left unanalysed.
TEST(PostRunner, ProgressShowsTheFileInWorkAndAStopNamesEveryFileLeft) {
  TRun t;
  WriteElevationProject(t.dir / "ts.MGP", OneGaugeElevation());
  WriteFilteringProject(t.dir / "filt.MGP", t.out);
  t.workers.Hold = true;
  auto runner = t.Runner({Step(t.dir / "ts.MGP", post_step::kElevationIrregular),
                          Step(t.dir / "filt.MGP", post_step::kFiltering)});
  std::vector<std::string> lines;
  std::mutex linesMutex;
  runner->OnLog = [&](const std::string& line) {
    std::lock_guard lock(linesMutex);
    lines.push_back(line);
  };
  const std::string second = t.data + ".second", third = t.data + ".third";
  runner->AddFile(t.data);
  runner->AddFile(second);
  runner->AddFile(third);
  runner->Start();
  ASSERT_TRUE(t.workers.WaitUntilHeld());
  TPostRunnerProgress p = runner->Progress();
  EXPECT_EQ(p.Current, t.data);
  EXPECT_EQ(p.Step, 1);
  EXPECT_EQ(p.Steps, 2);
  EXPECT_EQ(p.Queued, (std::vector<std::string>{second, third}));
  EXPECT_EQ(p.Done, 0u);
  EXPECT_FALSE(p.Ended);
  runner->Terminate();
  t.workers.Release();
  ASSERT_TRUE(marelog::testing::WaitUntil([&] { return runner->Ended(); }, "the runner to end"));
  p = runner->Progress();
  EXPECT_TRUE(p.Ended);
  EXPECT_TRUE(p.Terminated);
  EXPECT_EQ(p.Done, 3u);
  EXPECT_EQ(p.Unanalysed, 3u);
  EXPECT_EQ(p.Pending(), 0u);
  auto logged = [&](const std::string& text) {
    std::lock_guard lock(linesMutex);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l == text; });
  };
  EXPECT_TRUE(logged(t.data + ": Post analyses stopped before Step 2 (Filtering) of 2: the file is "
                              "left partly analysed"));
  EXPECT_TRUE(logged(second + ": left unanalysed: the post analyses were stopped"));
  EXPECT_TRUE(logged(third + ": left unanalysed: the post analyses were stopped"));
  // The closing line gives the figures the status shows: the file cut after its first step
  // apart from the two that never began.
  EXPECT_EQ(p.PartlyAnalysed, 1u);
  std::lock_guard lock(linesMutex);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(),
            "Post analyses stopped: 0 files analysed, 2 left unanalysed, 1 partly analysed");
}

// The program's quit (also after a termination signal) stops the runners of its acquisition
// series without waiting for their queues: the step in work completes, every file still queued
// is named in the log as left unanalysed, and the closing line gives the figures.
TEST(PostRunner, AQuitLetsTheStepInWorkCompleteAndLogsTheFilesLeft) {
  TRun t;
  TPostRunnerHeldSeries held(t);
  const std::string second = t.data + ".second", third = t.data + ".third";
  held.series->AddFile(t.data, false);
  held.series->AddFile(second, false);
  held.series->AddFile(third, false);
  ASSERT_TRUE(t.workers.WaitUntilHeld());
  // The held step goes on once the stop has been seen.
  std::thread releaser([&] {
    marelog::testing::WaitUntil([&] { return held.series->Progress().Terminated; }, "the stop");
    t.workers.Release();
  });
  EXPECT_TRUE(held.service.Shutdown(std::chrono::seconds(60)));
  releaser.join();
  const TPostRunnerProgress p = held.series->Progress();
  EXPECT_TRUE(p.Ended);
  EXPECT_EQ(p.Done, 3u);
  EXPECT_EQ(p.Unanalysed, 2u);
  EXPECT_TRUE(held.Logged(t.data + ": post analyses done"));
  EXPECT_TRUE(held.Logged(second + ": left unanalysed: the post analyses were stopped"));
  EXPECT_TRUE(held.Logged(third + ": left unanalysed: the post analyses were stopped"));
  EXPECT_EQ(held.LastLine(), "Post analyses stopped: 1 file analysed, 2 left unanalysed");
}

// A quit whose step in work neither completes nor stops in time returns all the same: the log
// and stderr say so, naming the file and its step, and the runner is left to its thread
// (released here so that the test's workers outlive it). A file name with a terminal's control
// sequences reaches neither escaped.
TEST(PostRunner, AQuitThatTimesOutSaysSoAndDoesNotWait) {
  TRun t;
  t.data = (t.dir / "t\x1b]0;x\x07\x1b[2J\xc3\xa4.dat").string();
  WriteFileBytes(t.data, "samples\n");
  const std::string shown = ControlCharactersEscaped(t.data);
  ASSERT_EQ(shown, (t.dir / "t\\x1b]0;x\\x07\\x1b[2J\xc3\xa4.dat").string());
  TPostRunnerHeldSeries held(t);
  held.series->AddFile(t.data, false);
  ASSERT_TRUE(t.workers.WaitUntilHeld());
  std::ostringstream stderrText;
  std::streambuf* const stderrBuffer = std::cerr.rdbuf(stderrText.rdbuf());
  const bool ended = held.service.Shutdown(std::chrono::milliseconds(50));
  std::cerr.rdbuf(stderrBuffer);
  EXPECT_FALSE(ended);
  const std::string line = "The post analyses did not end in time at the shutdown: " + shown +
                           " is still in step 1/1; the program ends without them";
  EXPECT_EQ(stderrText.str(), line + "\n");
  EXPECT_TRUE(held.Logged(line));
  t.workers.Release();
  EXPECT_TRUE(marelog::testing::WaitUntil([&] { return held.series->Progress().Ended; },
                                          "the released step to end"));
}

// A runner of a series without end keeps a bounded record of its files: the latest outcomes and
// log lines only (its owner's log has every line).
TEST(PostRunner, ARunnerWithoutEndKeepsABoundedRecord) {
  TRun t;
  auto runner = t.Runner({});
  std::size_t seen = 0;
  runner->OnLog = [&](const std::string&) { ++seen; };
  // Each file of no steps logs two lines.
  const std::size_t files = std::max(TPostProcessDataAcquisition::kKeptOutcomes,
                                     TPostProcessDataAcquisition::kKeptLogLines / 2) +
                            40;
  for (std::size_t i = 0; i < files; ++i) runner->AddFile(t.data, i + 1 == files);
  runner->Start();
  runner->WaitUntilEnded();
  EXPECT_EQ(runner->Progress().Done, files);
  EXPECT_EQ(runner->FileOutcomes().size(), TPostProcessDataAcquisition::kKeptOutcomes);
  EXPECT_LE(runner->Log().size(), TPostProcessDataAcquisition::kKeptLogLines);
  EXPECT_GT(seen, TPostProcessDataAcquisition::kKeptLogLines) << "every line reaches the owner";
}

TEST(PostRunner, DroppingTheOwnerEndsASeriesWithoutLastMark) {
  TRun t;
  std::weak_ptr<TPostProcessDataAcquisition> weak;
  std::shared_ptr<TPostProcessDataAcquisition> watch;
  {
    TPostRunnerOwner owner(t.Runner({}));
    owner->AddFile(t.data);
    owner->Start();
    watch = owner.get();
    weak = owner.get();
  }
  ASSERT_TRUE(marelog::testing::WaitUntil([&] { return watch->Ended(); }, "the runner to end"));
  EXPECT_EQ(watch->FileOutcomes().size(), 1u);
  watch.reset();
  // The thread holds no reference: the last owner's goes, and the thread is joined.
  EXPECT_TRUE(weak.expired());
}

TEST(PostRunner, OwnersAppendingFromSeveralThreadsLoseNoFile) {
  TRun t;
  WriteModifyProject(t.dir / "mod.MGP", ".m");
  auto runner = t.Runner({Step(t.dir / "mod.MGP", post_step::kModifySignals)});
  runner->Start();
  constexpr int kThreads = 4, kFiles = 25;
  std::vector<std::thread> owners;
  for (int k = 0; k < kThreads; ++k)
    owners.emplace_back([&, k] {
      for (int i = 0; i < kFiles; ++i)
        runner->AddFile((t.dir / ("o" + std::to_string(k) + "_" + std::to_string(i))).string());
    });
  for (auto& o : owners) o.join();
  runner->EndSeries();
  ASSERT_TRUE(marelog::testing::WaitUntil([&] { return runner->Ended(); }, "the runner to end"));
  const auto outcomes = runner->FileOutcomes();
  ASSERT_EQ(outcomes.size(), static_cast<std::size_t>(kThreads * kFiles));
  // Each owner's files keep their order.
  for (int k = 0; k < kThreads; ++k) {
    int next = 0;
    for (const auto& o : outcomes) {
      const std::string name = fs::path(o.DataFileName).filename().string();
      if (name.rfind("o" + std::to_string(k) + "_", 0) == 0) {
        EXPECT_EQ(name, "o" + std::to_string(k) + "_" + std::to_string(next++));
      }
    }
    EXPECT_EQ(next, kFiles);
  }
  EXPECT_EQ(runner->QueueLength(), 0u);
}

TEST(PostRunner, WarningsOfAWrittenStepGoToTheStepAndTheLog) {
  TRun t;
  struct TWarning : TStubWorkers {
    bool RunPressureToElevation(const TPressureToElevationResultsInputRecord& In,
                                std::string& Warnings) override {
      Warnings =
          "Ch 1: with the cut-off switched off the pressure is amplified more than 100 "
          "times from 2.5 Hz on; those frequencies were left out of the elevation.";
      return TStubWorkers::RunPressureToElevation(In, Warnings);
    }
  } warning;
  const TPostStepKinds kinds = StubStepKinds(warning);
  WritePressureProject(t.dir / "p2e.MGP", t.out);
  auto runner = TPostProcessDataAcquisition::Create(
      {Step(t.dir / "p2e.MGP", post_step::kPressureToElevation)}, kinds, nullptr,
      [](const TPostProgramLaunch&) { return true; });
  const TPostFileOutcome r = runner->RunPostAnalyses(t.data);
  ASSERT_TRUE(r.Succeeded()) << r.Error;
  EXPECT_NE(r.Steps[0].Text.find("from 2.5 Hz on"), std::string::npos) << r.Steps[0].Text;
  bool logged = false;
  for (const std::string& line : runner->Log())
    logged = logged || (line.find("done") != std::string::npos &&
                        line.find("amplified more than 100 times") != std::string::npos);
  EXPECT_TRUE(logged);
}

TEST(PostRunner, AStepOfAKindTheTableDoesNotHoldFailsAndTheRunGoesOn) {
  TRun t;
  WriteFilteringProject(t.dir / "filt.MGP", t.out);
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {
      Step(t.dir / "filt.MGP", post_step::kFiltering),
      Step("/bin/true", post_step::kExternalProgram)};
  const TPostStepKinds programsOnly;  // the external program alone
  auto runner = TPostProcessDataAcquisition::Create(steps, programsOnly, nullptr,
                                                    [](const TPostProgramLaunch&) { return true; });
  runner->AllowPrograms(PermitPostPrograms(steps));
  const auto r = runner->RunPostAnalyses(t.data);
  ASSERT_TRUE(r.Completed) << r.Error;
  ASSERT_EQ(r.Steps.size(), 2u);
  EXPECT_FALSE(r.Steps[0].Succeeded);
  EXPECT_EQ(r.Steps[0].Text, "Unknown kind of step 7");
  EXPECT_TRUE(r.Steps[1].Succeeded) << r.Steps[1].Text;
  const auto log = runner->Log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      t.data + ": Step 1 (Unknown Step) failed: Unknown kind of step 7"),
            log.end());
  EXPECT_TRUE(t.workers.Inputs.empty());
}

TEST(PostStepKinds, AKindReplacesTheOneOfItsCodesAndLeavesItsOtherCodes) {
  TStubWorkers workers;
  TPostStepKinds kinds = StubStepKinds(workers);
  ASSERT_NE(kinds.Find(post_step::kReflectionRegular), nullptr);
  TPostStepKind regular = *kinds.Find(post_step::kReflectionRegular);
  regular.Types = {post_step::kReflectionRegular};
  regular.Name = "Regular Reflection";
  kinds.Add(regular);
  EXPECT_EQ(kinds.Find(post_step::kReflectionRegular)->Name, "Regular Reflection");
  ASSERT_NE(kinds.Find(post_step::kReflectionIrregular), nullptr);
  EXPECT_EQ(kinds.Find(post_step::kReflectionIrregular)->Name, "Reflection");
  // A table of its own holds the external program alone.
  const TPostStepKinds fresh;
  EXPECT_NE(fresh.Find(post_step::kExternalProgram), nullptr);
  EXPECT_EQ(fresh.Find(post_step::kElevationIrregular), nullptr);
  EXPECT_TRUE(kinds.HasDataType(kTimeSeriesStepProjectType));
  EXPECT_FALSE(kinds.HasDataType(kReflectionStepProjectType));
  EXPECT_FALSE(fresh.HasDataType(kTimeSeriesStepProjectType));
}

namespace {

// Writes the report through the atomic writer after the folder of the data file has been renamed
// and replaced by a link to Outside while the report was being made.
class TSwappingReports : public TPostReportExporter {
 public:
  TSwappingReports(fs::path data, fs::path outside)
      : data_(std::move(data)), outside_(std::move(outside)) {}
  void SaveReport(const TPostReportRequest& Request) override {
    fs::rename(data_, data_.string() + ".moved");
    fs::create_symlink(outside_, data_);
    WriteFileAtomically(Request.ReportExportFileName, "report");
  }

 private:
  fs::path data_, outside_;
};

}  // namespace

// A step's report is written into the folder that was checked for it, through that folder's
// opening: the data folder swapped for a link while the report is made does not take the report
// outside, and the step says so.
TEST(PostRunner, AReportFolderSwappedForALinkWhileTheReportIsMadeKeepsTheReport) {
  TempDir root;
  const fs::path data = root / "data", outside = root / "outside";
  fs::create_directories(data);
  fs::create_directories(outside);
  WriteFileBytes(data / "t001.dat", "samples\n");
  WriteFileBytes(outside / "t001.dat.PDF", "the user's own file");
  TStubWorkers workers;
  const TPostStepKinds kinds = StubStepKinds(workers);
  WriteElevationProject(root / "ts.MGP", OneGaugeElevation());
  auto ts = Step(root / "ts.MGP", post_step::kElevationIrregular);
  ts.ExportReport = true;
  ts.ExportReportFormat = 1;
  ts.ExportReportFileNameExtension = ".PDF";
  TSwappingReports reports(data, outside);
  auto runner = TPostProcessDataAcquisition::Create({ts}, kinds, &reports, {});
  const TPostFileOutcome r = runner->RunPostAnalyses((data / "t001.dat").string());
  ASSERT_EQ(r.Steps.size(), 1u);
  EXPECT_EQ(ReadFileBytes(outside / "t001.dat.PDF"), "the user's own file");
  EXPECT_EQ(ReadFileIfAny(root / "data.moved" / "t001.dat.PDF"), "report");
  EXPECT_FALSE(r.Steps[0].Succeeded);
  EXPECT_NE(r.Steps[0].Text.find("Export Report: the folder " + data.string() +
                                 " was replaced while the report was written; the report is in "
                                 "the folder it was before"),
            std::string::npos)
      << r.Steps[0].Text;
}
