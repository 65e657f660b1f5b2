#include "automation/forms/console_post_analysis.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "analysis/shared/post_step_protocol.h"
#include "analysis/timeseries/elevation_test_support.h"
#include "app/built_post_steps.h"
#include "app/forms/built_post_reports.h"
#include "app/forms/program_start.h"
#include "app/post_test_support.h"
#include "automation/post_analysis_project.h"
#include "automation/post_programs.h"
#include "automation/reports/post_reports.h"
#include "processing/modify_signals_worker.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/number_text.h"
#include "types/termination_signals.h"
#include "ui/report/report_document.h"

using namespace marelog::testing;
namespace fs = std::filesystem;

namespace {

// The command-line mode with the program's step kinds and reports.
int RunConsole(const std::string& project, const std::string& data,
               const TConsoleProgramPolicy& programs = {}) {
  return RunCommandLinePostAnalysis(project, data, BuiltPostStepKinds(), &BuiltPostReportExporter(),
                                    {}, programs);
}

QString Tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// The last line of a captured output.
std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const std::size_t at = t.find_last_of('\n');
  return at == std::string::npos ? t : t.substr(at + 1);
}

QString RunTool(const char* name, const QStringList& args) {
  QProcess p;
  p.start(Tool(name), args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

int PdfPages(const std::string& pdf) {
  const QString info = RunTool("pdfinfo", {QString::fromStdString(pdf)});
  for (const QString& line : info.split('\n'))
    if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
  return -1;
}

QString PdfText(const std::string& pdf, int page) {
  return RunTool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page),
                               QString::fromStdString(pdf), "-"});
}

// A two-channel irregular sea at 20 Hz and the time series step project that analyses it.
struct TConsoleCase {
  TempDir dir;
  std::string data = (dir / "run12.dat").string();
  std::string project = (dir / "steps.mgp").string();
  explicit TConsoleCase(TDynamicVectorInteger channels = {1, 2}) {
    const std::size_t n = 8192;
    WriteBinaryDataFile(
        data, {SumOfCosines(n, 20.0, {{0.05, 0.5, 0.0}, {0.03, 0.7, 1.0}, {0.02, 0.9, 2.0}}),
               SumOfCosines(n, 20.0, {{0.04, 0.6, 0.5}, {0.02, 0.8, 1.5}})});
    auto in = IrregularInput("/elsewhere/original.dat", 20.0, 2);
    in.Gauge1ChannelNo = channels;
    WriteElevationProject(dir / "ts.MGP", in);
  }
  TDataAcqPostAnalysisOptions ElevationStep(std::int32_t reportFormat,
                                            const std::string& extension) const {
    auto s = Step(dir / "ts.MGP", post_step::kElevationIrregular);
    s.ExportFreqDomain1 = true;
    s.ExportFreqDomainFileName1 = "[FILENAME].fd.txt";
    s.ExportTimeDomain1 = true;
    s.ExportTimeDomainFileName1 = (dir / "collect.txt").string();
    s.ExportReport = true;
    s.ExportReportFormat = reportFormat;
    s.ExportReportFileNameExtension = extension;
    return s;
  }
};

}  // namespace

TEST(ConsolePostAnalysis, RunsTheStepsWritesTablesAndReportsAndExitsZero) {
  TConsoleCase c;
  SavePostAnalysisProject(c.project, 0, {c.ElevationStep(1, ".PDF"), c.ElevationStep(0, ".QRP")});
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(RunConsole(c.project, c.data), kPostAnalysisExitOk);
  // The last line agrees with the exit code.
  EXPECT_EQ(LastLine(::testing::internal::GetCapturedStdout()),
            "Post analyses finished: 1 file analysed");

  // Two channels: two rows in the file table, two rows per step in the collecting table.
  const std::string table = ReadFileBytes(c.data + ".fd.txt");
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2);
  const std::string collected = ReadFileBytes(c.dir / "collect.txt");
  EXPECT_EQ(std::count(collected.begin(), collected.end(), '\n'), 4);
  EXPECT_EQ(collected.substr(0, c.data.size() + 3), c.data + " 1 ");

  ASSERT_TRUE(fs::exists(c.data + ".PDF"));
  // Kept for a person to look at when asked for.
  if (const char* keep = std::getenv("MARELOG_KEEP_TEST_ARTEFACTS")) {
    std::error_code ec;
    fs::create_directories(keep, ec);
    fs::copy_file(c.data + ".PDF", fs::path(keep) / "post_analysis_report.pdf",
                  fs::copy_options::overwrite_existing, ec);
    // The step project, the data file and a project of one step, to run the program on.
    const fs::path k(keep);
    fs::copy_file(c.dir / "ts.MGP", k / "ts.MGP", fs::copy_options::overwrite_existing, ec);
    fs::copy_file(c.data, k / "run12.dat", fs::copy_options::overwrite_existing, ec);
    auto step = c.ElevationStep(1, ".PDF");
    step.MGPFileName = (k / "ts.MGP").string();
    step.ExportTimeDomainFileName1 = "[FILENAME].td.txt";
    SavePostAnalysisProject(k / "steps.mgp", 0, {step});
  }
  if (Tool("pdfinfo").isEmpty() || Tool("pdftotext").isEmpty())
    GTEST_SKIP() << "pdfinfo or pdftotext is not installed";
  EXPECT_EQ(PdfPages(c.data + ".PDF"), 2);  // one page per analysed channel
  const QString page1 = PdfText(c.data + ".PDF", 1);
  EXPECT_TRUE(page1.contains("Time Series Analysis - Wave Elevations")) << page1.toStdString();
  EXPECT_TRUE(page1.contains("1 of 2")) << page1.toStdString();
  EXPECT_FALSE(page1.contains("Analysis failed"));
  EXPECT_EQ(LoadReportFile(c.data + ".QRP").Pages.size(), 2u);
}

namespace {

// Pages of a PDF as pdftoppm renders them (one picture per page), -1 without the tool.
int RenderedPages(const std::string& pdf, const fs::path& folder) {
  if (Tool("pdftoppm").isEmpty()) return -1;
  fs::create_directories(folder);
  RunTool("pdftoppm", {"-r", "30", "-png", QString::fromStdString(pdf),
                       QString::fromStdString((folder / "page").string())});
  int pages = 0;
  for (const auto& e : fs::directory_iterator(folder)) pages += e.path().extension() == ".png";
  return pages;
}

}  // namespace

TEST(ConsolePostAnalysis, ModifyFilteringAndTimeSeriesChainWritesItsFilesAndReport) {
  TempDir dir;
  const std::string data = (dir / "run7.dat").string();
  const std::string out = (dir / "filtered").string();
  fs::create_directories(out);
  // Two ASCII columns at 20 Hz: a sea split over both, which Modify Signals adds up again.
  const std::size_t n = 8192;
  const TDynamicVector a = SumOfCosines(n, 20.0, {{0.05, 0.5, 0.0}, {0.02, 0.9, 2.0}});
  const TDynamicVector b = SumOfCosines(n, 20.0, {{0.03, 0.7, 1.0}});
  std::string text;
  for (std::size_t i = 0; i < n; ++i)
    text += FloatToStrFixed(a[i], 5) + "\t" + FloatToStrFixed(b[i], 5) + "\r\n";
  WriteFileBytes(data, text);

  {
    TMyFileStream s;
    WriteProjectHeader(s, "Modify Signals", 0, (dir / "mod.MGP").string());
    TModifySignalResultsInputRecord r;
    r.DataFileOutExtension = ".sum.dat";
    r.FormatDataFile = "ASCII";
    r.Gauge1ChannelNo = {1, 2};
    r.Gauge1CalibFunction = {"X", "X"};
    r.Offset = {0.0, 0.0};
    r.SampleFreq = 20.0;
    r.ModificationFunction = "X1+X2";
    WriteTModifySignalResultsInputArray(s, {r});
    WriteFileBytes(dir / "mod.MGP", s.Bytes());
  }
  {
    // A short average on the modified file (one column after its header).
    auto r = MovingAverageRecord(1, 20.0, 1, 3, out + "/original.dat");
    r.HeadLineNo = static_cast<std::int32_t>(ModifiedSignalHeader(20.0, 1, "X1+X2", "x").size());
    WriteFilteringProject(dir / "filt.MGP", r);
    auto in = IrregularInput("/elsewhere/original.dat", 20.0, 1);
    in.FormatDataFile = "ASCII";
    in.HeadLineNo = r.HeadLineNo;
    WriteElevationProject(dir / "ts.MGP", in);
  }
  auto ts = Step(dir / "ts.MGP", post_step::kElevationIrregular, 2);
  ts.ExportFreqDomain1 = true;
  ts.ExportFreqDomainFileName1 = "[FILENAME].fd.txt";
  ts.ExportReport = true;
  ts.ExportReportFormat = 1;
  ts.ExportReportFileNameExtension = ".PDF";
  const std::string project = (dir / "steps.mgp").string();
  SavePostAnalysisProject(project, 0,
                          {Step(dir / "mod.MGP", post_step::kModifySignals),
                           Step(dir / "filt.MGP", post_step::kFiltering, 1), ts});
  ASSERT_EQ(RunConsole(project, data), kPostAnalysisExitOk);

  EXPECT_TRUE(fs::exists(data + ".sum.dat"));
  EXPECT_TRUE(fs::exists(out + "/run7.dat.Filt.dat"));
  const std::string table = ReadFileBytes(data + ".fd.txt");
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 1);
  // Its rows carry the data file's name.
  EXPECT_EQ(table.substr(0, data.size() + 3), data + " 1 ");
  ASSERT_TRUE(fs::exists(data + ".PDF"));
  if (Tool("pdftoppm").isEmpty() || Tool("pdftotext").isEmpty())
    GTEST_SKIP() << "pdftoppm or pdftotext is not installed";
  EXPECT_EQ(RenderedPages(data + ".PDF", dir / "pages"), 1);  // one analysed channel
  const QString page = PdfText(data + ".PDF", 1);
  EXPECT_TRUE(page.contains("Time Series Analysis - Wave Elevations")) << page.toStdString();
  EXPECT_TRUE(page.contains("run7.dat.Filt.dat")) << page.toStdString();
  EXPECT_FALSE(page.contains("Analysis failed"));
}

TEST(ConsolePostAnalysis, AFailedStepExitsFourAndItsReportSaysSo) {
  TConsoleCase c({1, 7});  // the file has no channel 7
  SavePostAnalysisProject(c.project, 0, {c.ElevationStep(1, ".PDF")});
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunConsole(c.project, c.data), kPostAnalysisExitStepFailed);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Step 1 failed"), std::string::npos) << err;
  // The file with a failed step is not counted as analysed, and the closing line comes once,
  // last, after the failures.
  EXPECT_NE(out.find(c.data + ": post analyses failed"), std::string::npos) << out;
  EXPECT_EQ(LastLine(out),
            "Post analyses finished: 0 files analysed, 1 with failed steps (see the log)");
  EXPECT_EQ(out.find("Post analyses finished"), out.rfind("Post analyses finished")) << out;
  ASSERT_TRUE(fs::exists(c.data + ".PDF"));
  if (const char* keep = std::getenv("MARELOG_KEEP_TEST_ARTEFACTS")) {
    std::error_code ec;
    fs::create_directories(keep, ec);
    fs::copy_file(c.data + ".PDF", fs::path(keep) / "post_analysis_failed_report.pdf",
                  fs::copy_options::overwrite_existing, ec);
  }
  if (Tool("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  EXPECT_TRUE(PdfText(c.data + ".PDF", 1).contains("Analysis failed: "));
}

// A termination signal while a step is in work: the step completes (its worker is not told to
// stop), the program exits with 128 + the signal, and the last line says the analyses stopped.
TEST(ConsolePostAnalysis, ASignalLetsTheStepInWorkCompleteAndTheLastLineSaysWhatItLeft) {
  struct THeld : TStubWorkers {
    std::atomic<bool> held{false}, release{false}, toldToStop{false};
    std::atomic<int> polls{0};
    bool RunElevations(const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
                       const TElevationResults& Out) override {
      const std::atomic<bool>* stop = PostRunStopFlag();
      held = true;
      const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
      // As the program's workers do, it looks at the stop flag while it works.
      while (!release && std::chrono::steady_clock::now() < limit) {
        ++polls;
        if (stop != nullptr && stop->load()) {
          toldToStop = true;
          return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return TStubWorkers::RunElevations(In, Out);
    }
  } workers;
  const TPostStepKinds kinds = StubStepKinds(workers);
  TConsoleCase c;
  auto step = c.ElevationStep(1, ".PDF");
  step.ExportReport = false;
  SavePostAnalysisProject(c.project, 0, {step});
  // Once the step is in work and the program listens for signals: SIGTERM, then the step goes
  // on to its end.
  std::thread signaller([&] {
    const bool listening = static_cast<bool>(WaitUntil(
        [&] {
          struct sigaction now {};
          ::sigaction(SIGTERM, nullptr, &now);
          return workers.held.load() && now.sa_handler != SIG_DFL;
        },
        "the step in work and the signal handler"));
    if (listening) {
      ::kill(::getpid(), SIGTERM);
      // The program has taken the signal from its pipe (and stopped the runner) once the pipe
      // is empty; the worker then looks at its stop flag twice more before it is let go.
      WaitUntil(
          [&] {
            pollfd p{termination_signals::ReadFd(), POLLIN, 0};
            return ::poll(&p, 1, 0) == 0;
          },
          "the program to take the signal");
      const int seen = workers.polls.load();
      WaitUntil([&] { return workers.polls.load() >= seen + 2 || workers.toldToStop.load(); },
                "the worker to look at its stop flag");
    }
    workers.release = true;
  });
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = RunCommandLinePostAnalysis(c.project, c.data, kinds, nullptr);
  signaller.join();
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 128 + SIGTERM) << err;
  EXPECT_FALSE(workers.toldToStop.load()) << "the step in work was cut";
  EXPECT_NE(out.find(c.data + ": post analyses done"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(c.data + ".fd.txt"));
  // The step in work was the file's only one: the stop left nothing unanalysed.
  EXPECT_EQ(LastLine(out),
            "Post analyses finished: 1 file analysed (the stop left no file unanalysed)")
      << out;
}

TEST(ConsolePostAnalysis, UnusableProjectOrDataFileExitsOne) {
  TConsoleCase c;
  SavePostAnalysisProject(c.project, 0, {c.ElevationStep(1, ".PDF")});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunConsole(c.project, c.data + ".missing"), kPostAnalysisExitUnusable);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Data file: " + c.data +
                                                          ".missing does not exist"),
            std::string::npos);
  // The text form is accepted only by the window.
  SavePostAnalysisProject(c.project, 1, {c.ElevationStep(1, ".PDF")});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunConsole(c.project, c.data), kPostAnalysisExitUnusable);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error opening post analysis project: " +
                                                          c.project),
            std::string::npos);
  EXPECT_FALSE(fs::exists(c.data + ".PDF"));
}

TEST(PostReports, EveryKindBuildsFromOneFileAndMarksAFailure) {
  TempDir dir;
  TTimeSeriesPostRecords R;
  TReflectionPostRecords F;
  TWaveAnalysis3DPostRecords D;
  R.TimeSeriesAnalysisResultsInputWaveElevationArray = {IrregularInput("a.dat", 20.0, 1)};
  R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray.assign(1, {{}});
  R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray.assign(1, {{}});
  R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray.assign(1, {{}});
  R.TimeSeriesAnalysisResultsInputForceArray.resize(1);
  R.TimeSeriesAnalysisResultsInputForceArray[0].Gauge1ChannelNo = {1};
  R.TimeSeriesAnalysisResultsInputForceArray[0].Gauge1CalibFunction = {"X"};
  R.TimeSeriesAnalysisResultsOutputForceArray.assign(1, {{}});
  R.TimeSeriesAnalysisResultsInputForceMomentArray.resize(1);
  R.TimeSeriesAnalysisResultsOutputForceMomentArray.resize(1);
  R.TimeSeriesAnalysisResultsInputRunUpDownArray.resize(1);
  R.TimeSeriesAnalysisResultsInputRunUpDownArray[0].Gauge1ChannelNo = {1};
  R.TimeSeriesAnalysisResultsInputRunUpDownArray[0].Gauge1CalibFunction = {"X"};
  R.TimeSeriesAnalysisResultsOutputRunUpDownArray.assign(1, {{}});
  F.ReflectionAnalysisResultsInputArray.resize(1);
  F.ReflectionAnalysisIrregularResultsOutputArray.resize(1);
  F.ReflectionAnalysisRegularResultsOutputArray.resize(1);
  F.ReflectionAnalysisBichromaticResultsOutputArray.resize(1);
  D.WaveAnalysis3DResultsInputArray.resize(1);
  D.WaveAnalysis3DResultsOutputArray.resize(1);
  const TPostReportKind kinds[] = {TPostReportKind::TimeSeries,
                                   TPostReportKind::TimeSeriesRegular,
                                   TPostReportKind::TimeSeriesBichromatic,
                                   TPostReportKind::Force,
                                   TPostReportKind::ForcesAndMoments,
                                   TPostReportKind::RunUp,
                                   TPostReportKind::Reflection,
                                   TPostReportKind::ReflectionRegular,
                                   TPostReportKind::ReflectionBichromatic,
                                   TPostReportKind::WaveAnalysis3D};
  for (const auto kind : kinds) {
    TPostReportRequest q;
    q.Kind = kind;
    q.Records =
        kind >= TPostReportKind::Reflection && kind <= TPostReportKind::ReflectionBichromatic
            ? static_cast<const TPostStepRecords*>(&F)
        : kind == TPostReportKind::WaveAnalysis3D ? static_cast<const TPostStepRecords*>(&D)
                                                  : &R;
    q.FailureText = "no data";
    q.ReportExportFileName = (dir / "r.QRP").string();
    q.ExportReportFormat = 0;
    ASSERT_NO_THROW(SavePostAnalysisReport(BuiltPostReportBuilders(), q)) << static_cast<int>(kind);
    const TPreparedReport loaded = LoadReportFile(q.ReportExportFileName);
    ASSERT_FALSE(loaded.Pages.empty());
    bool marked = false;
    for (const auto& e : loaded.Pages[0].Elements)
      marked = marked || e.Text == QString("Analysis failed: no data");
    EXPECT_TRUE(marked) << static_cast<int>(kind);
    // Any other format builds the report and saves nothing.
    fs::remove(q.ReportExportFileName);
    q.ExportReportFormat = 2;
    SavePostAnalysisReport(BuiltPostReportBuilders(), q);
    EXPECT_FALSE(fs::exists(q.ReportExportFileName));
  }
}

// A program step started for real: every argument arrives as one literal word (no shell ever
// sees `;`, `$()` or backticks), when the command line allows the project's programs.
TEST(ConsolePostAnalysis, ProgramStepsGetTheirArgumentsLiterallyWithoutAShell) {
  TempDir dir;
  const fs::path script = dir / "record args";
  const fs::path out = dir / "args.txt";
  WriteFileBytes(script,
                 "#!/bin/sh\nout=$1\nshift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                 "\"$out.tmp\"\nmv \"$out.tmp\" \"$out\"\n");
  fs::permissions(script, fs::perms::owner_all);
  const std::string data = (dir / "-x.dat").string();
  WriteFileBytes(data, "x");
  auto step = Step(script, post_step::kExternalProgram);
  step.ExeArguments = "\"" + out.string() +
                      "\" [FILENAME] \";touch pwned1\" \"$(touch pwned2)\" \"`touch pwned3`\"";
  const std::string project = (dir / "steps.mgp").string();
  SavePostAnalysisProject(project, 0, {step});
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  const int code = RunConsole(project, "-x.dat", {.AllowAll = true});
  fs::current_path(cwd);
  EXPECT_EQ(code, kPostAnalysisExitOk);

  ASSERT_TRUE(marelog::testing::WaitUntil([&] { return fs::exists(out); },
                                          "the program to write its output"))
      << "the program did not run";
  EXPECT_EQ(ReadFileBytes(out), data + "\n;touch pwned1\n$(touch pwned2)\n`touch pwned3`\n");
  for (const char* f : {"pwned1", "pwned2", "pwned3"}) EXPECT_FALSE(fs::exists(dir / f)) << f;
}

// A received project with a program step: the console mode does not start it unless that content
// was allowed in the Post Analyses window (the remembered answer) or the command line allows it;
// the refused step says how to permit it, and the other steps run.
TEST(ConsolePostAnalysis, ProgramStepsRunOnlyWhenPermitted) {
  TConsoleCase c;
  const fs::path script = c.dir / "touch it";
  const fs::path marker = c.dir / "ran.txt";
  WriteFileBytes(script, "#!/bin/sh\nprintf ran > \"$1.tmp\"\nmv \"$1.tmp\" \"$1\"\n");
  fs::permissions(script, fs::perms::owner_all);
  auto program = Step(script, post_step::kExternalProgram);
  program.ExeArguments = "\"" + marker.string() + "\"";
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {program, c.ElevationStep(1, ".PDF")};
  SavePostAnalysisProject(c.project, 0, steps);

  // Not confirmed: refused with the program's name and the way to permit it.
  TMemoryPostProgramApprovals approvals;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunConsole(c.project, c.data, {.Approvals = &approvals}), kPostAnalysisExitStepFailed);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Step 1 failed: The program " + script.string() +
                     ", as it and the files its arguments name are now, was not confirmed for "
                     "this post-analysis project; it was not started. "
                     "Allow the programs and exports of this project in the Post Analyses "
                     "window, or start with the option --allow-programs to allow them"),
            std::string::npos)
      << err;
  EXPECT_EQ(out.find("starting"), std::string::npos) << out;
  EXPECT_EQ(err.find("Step 2 failed"), std::string::npos) << err;
  EXPECT_TRUE(fs::exists(c.data + ".fd.txt"));  // the analysis step ran
  EXPECT_TRUE(fs::exists(c.data + ".PDF"));

  // Allowed in the window for this content (the question answered Yes): the program runs.
  TScriptedPrompt yes(TPromptAnswer::Yes);
  TDynamicVectorDataAcqPostAnalysisOptions read;
  std::int32_t format = 0;
  bool newer = false, error = false;
  double version = 0.0;
  ReadPostAnalysisOptions(c.project, 0, false, read, format, newer, error, version);
  ASSERT_FALSE(error);
  ASSERT_TRUE(ConfirmPostPrograms(read, yes, approvals).Confirmed);
  ASSERT_EQ(yes.Messages.size(), 1u);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunConsole(c.project, c.data, {.Approvals = &approvals}), kPostAnalysisExitOk);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("starting " + script.string()),
            std::string::npos);
  ASSERT_TRUE(marelog::testing::WaitUntil([&] { return fs::exists(marker); },
                                          "the permitted program to run"));
  EXPECT_EQ(ReadFileBytes(marker), "ran");

  // A changed project is another content: refused again.
  program.ExeArguments += " more";
  SavePostAnalysisProject(c.project, 0, {program});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunConsole(c.project, c.data, {.Approvals = &approvals}), kPostAnalysisExitStepFailed);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("was not confirmed"), std::string::npos);
}

// A data file that cannot be analysed (empty, one sample, a value that is not a number) fails the
// step with the reader's cause and leaves no empty result file: no table of the data file, no
// collecting table, no filtered data file. The report says that the analysis failed.
TEST(ConsolePostAnalysis, AFailedStepLeavesNoEmptyResultFiles) {
  TempDir dir;
  const std::string out = (dir / "filtered").string();
  fs::create_directories(out);
  WriteFilteringProject(dir / "filt.MGP", MovingAverageRecord(1, 20.0, 1, 3, out + "/x.dat"));
  auto in = IrregularInput("/elsewhere/original.dat", 20.0, 1);
  in.FormatDataFile = "ASCII";
  WriteElevationProject(dir / "ts.MGP", in);
  auto ts = Step(dir / "ts.MGP", post_step::kElevationIrregular);
  ts.ExportFreqDomain1 = ts.ExportFreqDomain2 = ts.ExportTimeDomain1 = ts.ExportTimeDomain2 = true;
  ts.ExportFreqDomainFileName1 = "[FILENAME].fd.txt";
  ts.ExportFreqDomainFileName2 = "[FILENAME].spec.txt";
  ts.ExportTimeDomainFileName1 = (dir / "collect.txt").string();
  ts.ExportTimeDomainFileName2 = "[FILENAME].waves.txt";
  ts.ExportReport = true;
  ts.ExportReportFormat = 0;
  ts.ExportReportFileNameExtension = ".QRP";
  const std::string project = (dir / "steps.mgp").string();
  SavePostAnalysisProject(project, 0, {Step(dir / "filt.MGP", post_step::kFiltering), ts});

  std::string nan;
  for (int i = 0; i < 400; ++i)
    nan += (i == 50 ? std::string("nan") : FloatToStrFixed(i % 7, 1)) + "\r\n";
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Cause;
  } cases[] = {{"empty.dat", "", "is 0. The file holds no data points."},
               {"one.dat", "0.5\r\n", ""},
               {"nan.dat", nan, "Error in file format (line: 51): \"nan\" is not a number"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string data = (dir / c.Name).string();
    WriteFileBytes(data, c.Bytes);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunConsole(project, data), kPostAnalysisExitStepFailed);
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (std::getenv("MARELOG_SHOW_MESSAGES")) std::cout << err;
    EXPECT_NE(err.find("Step 1 failed"), std::string::npos) << err;
    EXPECT_NE(err.find("Step 2 failed"), std::string::npos) << err;
    EXPECT_NE(err.find(c.Cause), std::string::npos) << err;
    for (const char* suffix : {".fd.txt", ".spec.txt", ".waves.txt", "Ch1.spec.txt"})
      EXPECT_FALSE(fs::exists(data + suffix)) << suffix;
    EXPECT_FALSE(fs::exists(dir / "collect.txt"));
    EXPECT_FALSE(fs::exists(out + "/" + c.Name + ".Filt.dat"));
    // The report of the failed analysis is complete and says so.
    ASSERT_TRUE(fs::exists(data + ".QRP"));
    bool marked = false;
    const TPreparedReport report = LoadReportFile(data + ".QRP");
    for (const auto& e : report.Pages.at(0).Elements)
      marked = marked || e.Text.startsWith("Analysis failed: ");
    EXPECT_TRUE(marked);
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      if (e.is_regular_file() &&
          !(e.path().parent_path() == dir.path() && e.path().extension() == ".dat"))
        EXPECT_GT(e.file_size(), 0u) << e.path();
  }
}

namespace {

// Bytes this process has read through read() so far (Linux), -1 when unknown.
std::int64_t BytesReadByProcess() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

}  // namespace

// Hostile inputs on the command line end at once with what they are: a named pipe, a folder or a
// symbolic link that loops, named as the project or as the data file, is told as such (a pipe is
// never opened, so nothing waits for a writer); a 2 GB file of zero bytes given as a text data
// file fails every step at its first line without being read to its end, and leaves no result
// file.
TEST(ConsolePostAnalysis, HostileInputsEndAtOnceWithWhatTheyAre) {
  TConsoleCase c;
  SavePostAnalysisProject(c.project, 0, {c.ElevationStep(1, ".PDF")});
  const fs::path pipe = c.dir / "pipe.mgp";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(c.dir / "folder.dat");
  fs::create_symlink(c.dir / "loop1.dat", c.dir / "loop2.dat");
  fs::create_symlink(c.dir / "loop2.dat", c.dir / "loop1.dat");
  const struct {
    fs::path Name;
    const char* What;
  } names[] = {{pipe, "is a named pipe (FIFO), not a file"},
               {c.dir / "folder.dat", "is a folder, not a file"},
               {c.dir / "loop1.dat", "is a symbolic link that loops"}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.Name.string());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunConsole(n.Name.string(), c.data), kPostAnalysisExitUnusable);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "Post analysis project: " + n.Name.string() + " " + n.What),
              std::string::npos);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunConsole(c.project, n.Name.string()), kPostAnalysisExitUnusable);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Data file: " + n.Name.string() + " " +
                                                            n.What),
              std::string::npos);
  }
  EXPECT_FALSE(fs::exists(c.dir / "collect.txt"));

  // Zero bytes: a filtering step and a time series step on a text data file.
  const std::string out = (c.dir / "filtered").string();
  fs::create_directories(out);
  WriteFilteringProject(c.dir / "filt.MGP", MovingAverageRecord(1, 20.0, 1, 3, out + "/x.dat"));
  auto in = IrregularInput("/elsewhere/original.dat", 20.0, 1);
  in.FormatDataFile = "ASCII";
  WriteElevationProject(c.dir / "ts1.MGP", in);
  auto ts = Step(c.dir / "ts1.MGP", post_step::kElevationIrregular);
  ts.ExportFreqDomain1 = true;
  ts.ExportFreqDomainFileName1 = "[FILENAME].fd.txt";
  SavePostAnalysisProject(c.project, 0, {Step(c.dir / "filt.MGP", post_step::kFiltering), ts});
  const fs::path zeros = c.dir / "zeros.dat";
  {
    const int fd = ::open(zeros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0);  // sparse: no room taken on disk
    ::close(fd);
  }
  const std::int64_t before = BytesReadByProcess();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunConsole(c.project, zeros.string()), kPostAnalysisExitStepFailed);
  ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  if (before >= 0) EXPECT_LT(BytesReadByProcess() - before, std::int64_t{64} << 20);
  for (const char* step : {"Step 1 failed", "Step 2 failed"})
    EXPECT_NE(err.find(step), std::string::npos) << err;
  EXPECT_NE(err.find("the line holds a NUL byte, so the file is no text data file"),
            std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(zeros.string() + ".fd.txt"));
  EXPECT_FALSE(fs::exists(out + "/zeros.dat.Filt.dat"));
}

// The program's command line: two arguments run the post analysis with confirmed programs only,
// the option in front allows them all, and "--help" names the option.
TEST(ConsolePostAnalysis, CommandLineOptionReachesTheRun) {
  TempDir dir;
  const std::string project = (dir / "steps.mgp").string(), data = (dir / "run.dat").string();
  WriteFileBytes(project, "x");
  WriteFileBytes(data, "1\r\n");
  std::vector<bool> allowed;
  SetCommandLinePostAnalysisRunner([&](const std::string& p, const std::string& d, bool allow) {
    EXPECT_EQ(p, project);
    EXPECT_EQ(d, data);
    allowed.push_back(allow);
    return 0;
  });
  const auto run = [](std::vector<std::string> args) {
    std::vector<char*> argv;
    static char name[] = "marelog3";
    argv.push_back(name);
    for (auto& a : args) argv.push_back(a.data());
    return RunConsoleMode(static_cast<int>(argv.size()), argv.data());
  };
  EXPECT_EQ(run({project, data}), 0);
  EXPECT_EQ(run({"--allow-programs", project, data}), 0);
  EXPECT_EQ(allowed, (std::vector<bool>{false, true}));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("--allow-programs PROJECT DATAFILE"),
            std::string::npos);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({project, data, "--allow-programs"}), 2);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("incorrect number of arguments (3)"),
            std::string::npos);
  // A folder named as the project is told as such.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({dir.path().string(), data}), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(dir.path().string() +
                                                          " is a folder, not a file"),
            std::string::npos);
  SetCommandLinePostAnalysisRunner({});
  EXPECT_EQ(allowed.size(), 2u);
}

// A received project whose table names a file elsewhere: unconfirmed, the console mode fails that
// export with the path and writes nothing there; the exports beside the data file are written.
TEST(ConsolePostAnalysis, AnExportOutsideTheDataFolderIsRefusedUnlessAllowed) {
  TConsoleCase c;
  TempDir elsewhere;
  const fs::path thesis = elsewhere / "thesis.tex";
  WriteFileBytes(thesis, "\\chapter{Results}\n");
  auto step = c.ElevationStep(1, ".PDF");
  step.ExportTimeDomainFileName1 = thesis.string();
  SavePostAnalysisProject(c.project, 0, {step});
  TMemoryPostProgramApprovals approvals;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunConsole(c.project, c.data, {.Approvals = &approvals}), kPostAnalysisExitStepFailed);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the export " + thesis.string() + " lies outside the folder of the data file"),
            std::string::npos)
      << err;
  EXPECT_EQ(ReadFileBytes(thesis), "\\chapter{Results}\n");
  EXPECT_TRUE(fs::exists(c.data + ".fd.txt"));
  // Allowed on the command line, the table collects its rows there.
  EXPECT_EQ(RunConsole(c.project, c.data, {.AllowAll = true}), kPostAnalysisExitOk);
  EXPECT_NE(ReadFileBytes(thesis).find(c.data + " 1 "), std::string::npos);
}
