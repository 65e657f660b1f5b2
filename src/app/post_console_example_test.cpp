// The console example shipped in testdata/automation/console_example: a Post Analyses project
// whose two Modify Signals steps name their step projects relative to it, made for
// testdata/ascii/marelog1.dat (three channels, 200 Hz). The shipped files are what this code
// writes; MARELOG_WRITE_CONSOLE_EXAMPLE=1 writes them anew into the source tree. The program
// runs the README's console line on a copy of them; and every queued file is checked against the
// layout each step project was made for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "acquisition/acquisition_run.h"
#include "acquisition/demo_run_test_support.h"
#include "app/built_post_steps.h"
#include "app/post_test_support.h"
#include "automation/forms/acquisition_post_analysis.h"
#include "automation/post_step_fit.h"
#include "datafiles/file_recognition.h"
#include "datafiles/zip_members.h"
#include "testing/comma_locale.h"
#include "testing/scripted_prompt.h"
#include "types/number_text.h"

using namespace marelog::testing;
namespace fs = std::filesystem;

namespace {

// The README's console line, run from the source root.
const char* const kConsoleLine[] = {"testdata/automation/console_example/console_example.mgp",
                                    "testdata/ascii/marelog1.dat"};

fs::path ExampleDir() { return TestDataDir() / "automation" / "console_example"; }
fs::path ExampleData() { return TestDataDir() / "ascii" / "marelog1.dat"; }

// The example's files by name.
std::vector<std::pair<std::string, std::string>> ExampleFiles() {
  const std::string data = ExampleData().string();
  TDynamicVectorDataAcqPostAnalysisOptions steps = {
      NewPostAnalysisStep("sum.MGP", post_step::kModifySignals),
      NewPostAnalysisStep("difference.MGP", post_step::kModifySignals)};
  return {
      {"console_example.mgp", PostAnalysisProjectBytes(steps, 0, MarelogVersion)},
      {"sum.MGP",
       ModifyProjectBytes(ModifyRecordFor(data, {1, 2}, "X1+X2", ".Sum.dat"), "sum.MGP")},
      {"difference.MGP",
       ModifyProjectBytes(ModifyRecordFor(data, {2, 3}, "X3-X2", ".Difference.dat"),
                          "difference.MGP")},
  };
}

// The numbers of a Modify Signals output's lines after its 16 header lines.
std::vector<double> SamplesIn(const std::string& bytes) {
  std::vector<double> v;
  std::size_t from = 0;
  for (int line = 0; from < bytes.size(); ++line) {
    std::size_t end = bytes.find('\n', from);
    if (end == std::string::npos) end = bytes.size();
    std::string text = bytes.substr(from, end - from);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (line >= 16 && !text.empty()) v.push_back(StrToFloatPrefix(text));
    from = end + 1;
  }
  return v;
}

std::vector<double> Samples(const fs::path& file) { return SamplesIn(ReadFileBytes(file)); }

}  // namespace

TEST(PostConsoleExample, TheShippedFilesAreWhatTheirGeneratorWrites) {
  const bool write = std::getenv("MARELOG_WRITE_CONSOLE_EXAMPLE") != nullptr;
  if (write) fs::create_directories(ExampleDir());
  for (const auto& [name, bytes] : ExampleFiles()) {
    if (write) WriteFileBytes(ExampleDir() / name, bytes);
    ASSERT_TRUE(fs::exists(ExampleDir() / name)) << name;
    EXPECT_EQ(ReadFileBytes(ExampleDir() / name), bytes) << name << " differs from its generator";
  }
}

#ifdef MARELOG3_PROGRAM
namespace {

// What the README's console line leaves: its exit code, its messages and the two outputs.
struct TConsoleRun {
  int exitCode = -1;
  std::string messages, sum, difference;
};

// Runs the line in Root on a copy of the source root's files that it names (its outputs go beside
// the data file), with LC_ALL set to Locale when one is given; the data file is named DataName.
TConsoleRun RunConsoleLine(const TempDir& root, const char* Locale,
                           const std::string& DataName = "marelog1.dat") {
  fs::remove_all(root / "testdata");
  fs::create_directories(root / "testdata" / "automation");
  fs::create_directories(root / "testdata" / "ascii");
  fs::copy(ExampleDir(), root / "testdata" / "automation" / "console_example",
           fs::copy_options::recursive);
  fs::copy_file(ExampleData(), root / "testdata" / "ascii" / DataName);
  for (const char* sub : {"home", "config", "runtime"}) fs::create_directories(root / sub);
  fs::permissions(root / "runtime", fs::perms::owner_all);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("LANG");
  env.remove("LC_NUMERIC");
  env.insert("HOME", QString::fromStdString((root / "home").string()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString((root / "runtime").string()));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  if (Locale) env.insert("LC_ALL", Locale);
  QProcess program;
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(QString::fromStdString(root.path().string()));
  program.start(MARELOG3_PROGRAM,
                {kConsoleLine[0], QString::fromStdString("testdata/ascii/" + DataName)});
  TConsoleRun run;
  if (!program.waitForStarted(60000)) {
    run.messages = "the program did not start";
    return run;
  }
  if (!program.waitForFinished(240000)) {
    program.kill();
    program.waitForFinished(10000);
    run.messages = "the program did not end";
    return run;
  }
  run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
  run.messages =
      program.readAllStandardOutput().toStdString() + program.readAllStandardError().toStdString();
  const fs::path data = root / "testdata" / "ascii" / DataName;
  run.sum = ReadFileIfAny(data.string() + ".Sum.dat");
  run.difference = ReadFileIfAny(data.string() + ".Difference.dat");
  return run;
}

// An output without the line of its writing time, which differs from run to run.
std::string WithoutTimeStamp(const std::string& bytes) {
  const std::size_t at = bytes.find("The data is sampled on ");
  if (at == std::string::npos) return bytes;
  const std::size_t end = bytes.find('\n', at);
  return bytes.substr(0, at) + (end == std::string::npos ? "" : bytes.substr(end + 1));
}

}  // namespace

TEST(PostConsoleExample, TheReadmeConsoleLineRunsToExitZeroAndWritesBesideTheDataFile) {
  TempDir root;
  const TConsoleRun run = RunConsoleLine(root, "C");
  ASSERT_EQ(run.exitCode, 0) << run.messages;
  // The rows of marelog1.dat are 1 2 3 and 4 5 6 (calibration X, no offset).
  EXPECT_EQ(SamplesIn(run.sum), (std::vector<double>{3.0, 9.0}));
  EXPECT_EQ(SamplesIn(run.difference), (std::vector<double>{1.0, 1.0}));

  // A German or French locale (the program takes it from LANG, LC_ALL or LC_NUMERIC) changes
  // no byte of the outputs but those of the writing time.
  for (const char* locale : marelog::testing::kCommaLocales) {
    const TConsoleRun comma = RunConsoleLine(root, locale);
    EXPECT_EQ(comma.exitCode, 0) << locale << "\n" << comma.messages;
    EXPECT_EQ(WithoutTimeStamp(comma.sum), WithoutTimeStamp(run.sum)) << locale;
    EXPECT_EQ(WithoutTimeStamp(comma.difference), WithoutTimeStamp(run.difference)) << locale;
  }
}

// An unconfirmed project writes no hidden file that it names itself; an output named after the
// data file is as hidden as that file, no more: a hidden data file ".m1.dat" gets
// ".m1.dat.Sum.dat" and ".m1.dat.Difference.dat" beside it without a confirmation.
TEST(PostConsoleExample, OutputsNamedAfterAHiddenDataFileAreWrittenBesideIt) {
  TempDir root;
  const TConsoleRun run = RunConsoleLine(root, "C", ".m1.dat");
  ASSERT_EQ(run.exitCode, 0) << run.messages;
  EXPECT_EQ(SamplesIn(run.sum), (std::vector<double>{3.0, 9.0})) << run.messages;
  EXPECT_EQ(SamplesIn(run.difference), (std::vector<double>{1.0, 1.0})) << run.messages;
}
#endif

// The example's post analyses on a zipped continuous series: every completed file is analysed
// from its data (kept beside its archive until its analyses ended), its outputs lie beside it
// as they would without zip, and then only the archive and the outputs remain. The step projects
// are the example's, made for a file of the series' layout (a first test of the same set-up).
TEST(PostConsoleExample, AZippedContinuousSeriesIsAnalysedFileByFileBesideItsArchives) {
  TempDir root;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TAcquisitionPostAnalysis post(BuiltPostStepKinds(), nullptr,
                                [](const TPostProgramLaunch&) { return false; });
  TAcquisitionServices sv = UnattendedAcquisitionServices(&prompt);
  sv.PostAnalyses = post.Service();
  TAcquisitionRunConfig cfg = SoftwarePacedDemoTest(root.path(), 200.0, 0.5, 3);
  for (int c = 0; c < 3; ++c) {
    TChannelsElement e;
    e.Name = "Gauge " + std::to_string(c + 1);
    e.InterfacePoint = c;  // a wave, a sine and a constant
    e.Gain = 1.0;
    e.CalibFunction = "X";
    cfg.Channels.push_back(e);
  }
  // The file the step projects are made for.
  const fs::path first = root / "first.dat";
  {
    TAcquisitionRun run(sv);
    cfg.DataFile = first.string();
    ASSERT_TRUE(run.Start(cfg)) << run.RefusalText();
    ASSERT_TRUE(DriveAcquisitionUntil(run, [&] { return run.Idle(); }));
    ASSERT_TRUE(fs::exists(first));
  }
  const fs::path project = root / "post" / "console_example.mgp";
  fs::create_directories(project.parent_path());
  fs::copy_file(ExampleDir() / "console_example.mgp", project);
  WriteFileBytes(
      project.parent_path() / "sum.MGP",
      ModifyProjectBytes(ModifyRecordFor(first.string(), {1, 2}, "X1+X2", ".Sum.dat"), "sum.MGP"));
  WriteFileBytes(
      project.parent_path() / "difference.MGP",
      ModifyProjectBytes(ModifyRecordFor(first.string(), {2, 3}, "X3-X2", ".Difference.dat"),
                         "difference.MGP"));

  const fs::path series = root / "series";
  cfg.Mode = 2;
  cfg.ZipCompressFiles = true;
  cfg.DataFile = series.string() + "/";
  cfg.PostAnalysesProject = project.string();
  TAcquisitionRun run(sv);
  ASSERT_TRUE(run.Start(cfg)) << run.RefusalText();
  ASSERT_TRUE(DriveAcquisitionUntil(run, [&] { return run.PostProgress().Done >= 3; }));
  run.Stop();
  ASSERT_TRUE(DriveAcquisitionUntil(run, [&] { return run.Idle() && run.PostProgress().Ended; }));
  const std::string log = ReadFileBytes(cfg.LogFileName);
  EXPECT_EQ(log.find("Cannot open"), std::string::npos) << log;

  std::size_t analysed = 0, archives = 0;
  for (const auto& e : fs::directory_iterator(series)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".zip") continue;
    ++archives;
    const fs::path data = fs::path(e.path()).replace_extension(".dat");
    EXPECT_FALSE(fs::exists(data)) << name << ": the data file is left beside its archive";
    // The data as the archive holds it, through the program's zip reader.
    std::string folder, local;
    ExtractZipMember(e.path().string() + "\\" + data.filename().string(), folder, local,
                     MainSettings());
    ASSERT_FALSE(folder.empty()) << name;
    TDataFileTestParameters p;
    FindFileFormat(local, p, MainSettings());
    std::vector<double> sum, difference;
    {
      std::istringstream in(ReadFileBytes(local));
      std::string line;
      for (int l = 0; std::getline(in, line); ++l) {
        if (l < p.HeadLineNo) continue;
        std::istringstream row(line);
        double a = 0, b = 0, c = 0;
        if (!(row >> a >> b >> c)) continue;
        sum.push_back(a + b);
        difference.push_back(c - b);
      }
    }
    fs::remove_all(folder);
    ASSERT_FALSE(sum.empty()) << name;
    const fs::path sumFile = data.string() + ".Sum.dat";
    if (!fs::exists(sumFile)) continue;  // the file the stop ended is not analysed
    ++analysed;
    const std::vector<double> gotSum = Samples(sumFile);
    const std::vector<double> gotDifference = Samples(data.string() + ".Difference.dat");
    ASSERT_EQ(gotSum.size(), sum.size()) << name;
    ASSERT_EQ(gotDifference.size(), difference.size()) << name;
    for (std::size_t i = 0; i < sum.size(); ++i) {
      ASSERT_NEAR(gotSum[i], sum[i], 1e-4) << name << " row " << i;
      ASSERT_NEAR(gotDifference[i], difference[i], 1e-4) << name << " row " << i;
    }
  }
  EXPECT_GE(analysed, 3u);
  EXPECT_EQ(analysed, run.PostProgress().Done);
  EXPECT_LE(archives - analysed, 1u);
}

TEST(PostConsoleExample, AStepMadeForAnotherFileFailsByNameAndTheStepsThatFitStillRun) {
  TempDir dir;
  const fs::path data = dir / "run.dat";
  fs::copy_file(ExampleData(), data);
  const std::string name = data.string();
  struct TCase {
    const char* What;
    std::function<void(TModifySignalResultsInputRecord&)> Change;
    std::string Difference;  // empty: fits
  };
  const TCase cases[] = {
      {"made for this file", [](auto&) {}, ""},
      {"made at 2000 Hz", [](auto& r) { r.SampleFreq = 2000.0; },
       "sample frequency 2000 Hz, the data file has 200 Hz"},
      {"made for a KVX set", [](auto& r) { r.FormatDataFile = "BinaerGWK16BitMarelog"; },
       "format KVX (Marelog), the data file is ASCII"},
      {"made for four channels", [](auto& r) { r.Channel.resize(4); },
       "4 channels, the data file has 3"},
  };
  TDynamicVectorDataAcqPostAnalysisOptions steps;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto r = ModifyRecordFor(name, {1, 2}, "X1+X2", ".Out" + IntToStr(i) + ".dat");
    cases[i].Change(r);
    const fs::path project = dir / ("step" + IntToStr(i) + ".MGP");
    WriteFileBytes(project, ModifyProjectBytes(r, project.string()));
    steps.push_back(Step(project, post_step::kModifySignals));
  }

  // The check of a series start: every step that does not fit, by name.
  const auto layout = DataFileLayoutOfFile(name);
  ASSERT_TRUE(layout);
  const auto mismatches = PostStepsNotFitting(steps, BuiltPostStepKinds(), *layout);
  ASSERT_EQ(mismatches.size(), 3u);

  // The run of a queued file (the console mode runs the same): those steps fail with that text
  // and write nothing; the step that fits runs.
  auto runner = TPostProcessDataAcquisition::Create(steps, BuiltPostStepKinds(), nullptr, {});
  const auto outcome = runner->RunPostAnalyses(name);
  ASSERT_TRUE(outcome.Completed) << outcome.Error;
  ASSERT_EQ(outcome.Steps.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const auto& s = outcome.Steps[i];
    const std::string output = name + ".Out" + IntToStr(i) + ".dat";
    if (c.Difference.empty()) {
      EXPECT_TRUE(s.Succeeded) << c.What << ": " << s.Text;
      EXPECT_EQ(Samples(output), (std::vector<double>{3.0, 9.0})) << c.What;
      continue;
    }
    EXPECT_FALSE(s.Succeeded) << c.What;
    const std::string title = "Step " + IntToStr(i + 1) + " (Modify Signals)";
    EXPECT_EQ(s.Text.rfind(title, 0), 0u) << s.Text;
    EXPECT_NE(s.Text.find(c.Difference), std::string::npos) << s.Text;
    EXPECT_FALSE(fs::exists(output)) << c.What << ": no numbers from the wrong settings";
    ASSERT_LT(i - 1, mismatches.size());
    EXPECT_EQ(mismatches[i - 1].Index, i);
    // The series start names the same mismatch before anything ran: it tells no outcome.
    EXPECT_EQ(mismatches[i - 1].Text + "; the step was not run", s.Text);
    EXPECT_EQ(mismatches[i - 1].Text.find("not run"), std::string::npos) << mismatches[i - 1].Text;
  }
  EXPECT_FALSE(outcome.Succeeded());
}

// The example with its first step project replaced by one that cannot run: the series start
// reads every step project as its step would and refuses the series, naming the step, its kind
// and why, in the log, the status and the box, before anything is sampled; the run of a file
// would have ended on that same text.
TEST(PostConsoleExample, AStepProjectThatCannotRunRefusesTheSeriesStartAsItsRunWouldEnd) {
  TempDir root;
  const fs::path post = root / "post";
  fs::copy(ExampleDir(), post);
  const fs::path project = post / "console_example.mgp";
  const fs::path sum = post / "sum.MGP";
  const std::string shipped = ReadFileBytes(sum);
  std::string random(100, '\0');
  {
    std::mt19937 gen(127);
    std::uniform_int_distribution<int> byte(0, 255);
    for (char& c : random) c = static_cast<char>(byte(gen));
  }
  const std::string title = "Step 1 (Modify Signals): ";
  struct TCase {
    const char* What;
    std::function<void()> Make;  // puts the step project in place
    std::string Why;             // part of the step's text after its title
  };
  std::vector<TCase> cases = {
      {"a project of another kind",
       [&] {
         WriteFileBytes(
             sum, ReadFileBytes(TestDataDir() / "projects" / "timeseries_elevation_current.mgp"));
       },
       "the step project " + sum.string() +
           " is not a \"Modify Signals\" project of this kind of step (it is the project of a "
           "Time Series Analysis - Wave Elevations step)"},
      {"100 random bytes", [&] { WriteFileBytes(sum, random); },
       "the header of the step project " + sum.string() + " cannot be read"},
      {"a missing file", [] {},
       "the step project cannot be opened. Cannot open file " + sum.string() + ": " +
           std::strerror(ENOENT)},
      {"a folder in its place", [&] { fs::create_directory(sum); },
       "the step project cannot be opened. " + sum.string() + " is not a regular file"},
      {"a truncated file", [&] { WriteFileBytes(sum, shipped.substr(0, shipped.size() / 2)); },
       "the settings of the step project cannot be read. Error in file format"},
      {"a project of version 3.2", [&] { WriteOldProjectHeader(sum, 3.2); },
       "the step project " + sum.string() + " is of version " + FloatToStrGeneral(3.2) +
           "; projects of version 3.2 or older cannot be run"},
  };
  if (geteuid() != 0) {  // root reads a file whatever its mode
    cases.push_back({"a file that may not be read",
                     [&] {
                       WriteFileBytes(sum, shipped);
                       fs::permissions(sum, fs::perms::none);
                     },
                     "the step project cannot be opened. Cannot open file " + sum.string() + ": " +
                         std::strerror(EACCES)});
  }

  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TAcquisitionPostAnalysis service(BuiltPostStepKinds(), nullptr,
                                   [](const TPostProgramLaunch&) { return false; });
  TAcquisitionServices sv = UnattendedAcquisitionServices(&prompt);
  sv.PostAnalyses = service.Service();
  TDynamicVectorDataAcqPostAnalysisOptions steps;
  ASSERT_TRUE(ReadAcquisitionPostAnalysisProject(project.string(), steps));
  ASSERT_EQ(steps.size(), 2u);
  // The example as shipped can run.
  EXPECT_TRUE(sv.PostAnalyses.CheckStepRuns(steps).empty());
  const fs::path data = root / "run.dat";
  fs::copy_file(ExampleData(), data);

  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::error_code ec;
    fs::remove_all(sum, ec);
    c.Make();
    const fs::path series = root / c.What;
    TAcquisitionRunConfig cfg = SoftwarePacedDemoTest(series, 200.0, 0.5, 3);
    for (int ch = 0; ch < 3; ++ch) {
      TChannelsElement e;
      e.Name = "Gauge " + std::to_string(ch + 1);
      e.InterfacePoint = ch;
      e.Gain = 1.0;
      e.CalibFunction = "X";
      cfg.Channels.push_back(e);
    }
    cfg.Mode = 2;
    cfg.DataFile = (series / "night").string() + "/";
    cfg.PostAnalysesProject = project.string();
    fs::create_directories(series);
    TAcquisitionRun run(sv);
    EXPECT_FALSE(run.Start(cfg));
    EXPECT_TRUE(run.Idle());
    EXPECT_TRUE(service.Runners().empty()) << "no runner is made";
    EXPECT_FALSE(fs::exists(series / "night") && !fs::is_empty(series / "night"))
        << "nothing may be sampled";

    // One step is named, with its kind and why; the step that can run is not.
    const std::string& text = run.RefusalText();
    const std::string step = title + c.Why;
    EXPECT_EQ(text.rfind("The post analysis project " + project.string() +
                             " cannot analyse the files of this series:\r\r" + step,
                         0),
              0u)
        << text;
    EXPECT_EQ(text.find("Step 2"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\rNothing was sampled."), std::string::npos) << text;
    ASSERT_FALSE(prompt.Messages.empty());
    EXPECT_EQ(prompt.Messages.back(), text);
    EXPECT_EQ(prompt.Kinds.back(), TPromptKind::Error);
    const std::string line = ": Sampling not started: The post analysis project " +
                             project.string() +
                             " cannot analyse the files of this series:  " + step;
    const std::string log = ReadFileBytes(cfg.LogFileName);
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("post analyses"), std::string::npos) << log;
    EXPECT_EQ(run.StatusText().rfind("Sampling not started: The post analysis project", 0), 0u)
        << run.StatusText();

    // The run of a file reads the project the same way and ends on the same text.
    const std::size_t end = text.find(".\r", text.find(step));
    ASSERT_NE(end, std::string::npos) << text;
    const std::string said = text.substr(text.find(step), end - text.find(step));
    auto runner = TPostProcessDataAcquisition::Create(steps, BuiltPostStepKinds(), nullptr, {});
    const TPostFileOutcome outcome = runner->RunPostAnalyses(data.string());
    EXPECT_FALSE(outcome.Completed);
    EXPECT_TRUE(outcome.Steps.empty());
    EXPECT_EQ(outcome.Error, said);
  }
}

TEST(PostConsoleExample, RelativeStepProjectsAreTakenBesideThePostAnalysisProject) {
  TDynamicVectorDataAcqPostAnalysisOptions steps = {
      NewPostAnalysisStep("sum.MGP", post_step::kModifySignals),
      NewPostAnalysisStep("../shared/filter.MGP", post_step::kFiltering),
      NewPostAnalysisStep("/abs/waves.MGP", post_step::kElevationIrregular),
      NewPostAnalysisStep("convert", post_step::kExternalProgram)};
  ResolveStepProjectPaths(steps, "/lab/projects/post.mgp");
  EXPECT_EQ(steps[0].MGPFileName, "/lab/projects/sum.MGP");
  EXPECT_EQ(steps[1].MGPFileName, "/lab/shared/filter.MGP");
  EXPECT_EQ(steps[2].MGPFileName, "/abs/waves.MGP");
  EXPECT_EQ(steps[3].MGPFileName, "convert") << "a program's bare name is looked up on the path";
}

TEST(PostConsoleExample, AnotherProjectGivenForAPostAnalysisProjectIsNamed) {
  TempDir dir;
  TTimeSeriesAnalysisResultsInputWaveElevationRecord r;
  WriteElevationProject(dir / "waves.MGP", r);
  WriteFileBytes(dir / "text.mgp",
                 "Marelog3 Project\r\nVersion: 3.863\r\nPost Analyses\r\n1\r\n0\r\n");
  WriteFileBytes(dir / "plain.txt", "1 2 3\n");
  const struct {
    const char* File;
    const char* Says;
  } cases[] = {{"waves.MGP", "The file is a Time Series Analysis project; "},
               {"text.mgp", "The file is a Post Analyses project in its text form; "},
               {"plain.txt", "The file is not a Marelog3 project; "}};
  for (const auto& c : cases) {
    const std::string text = PostAnalysisProjectMismatch(dir / c.File);
    EXPECT_EQ(text.rfind(c.Says, 0), 0u) << text;
    EXPECT_NE(text.find("the console mode takes a \"Post Analyses\" project in its binary form"),
              std::string::npos)
        << text;
  }
}

TEST(PostConsoleExample, AStepTextOfSeveralParagraphsIsOneLineOfTheLog) {
  // The step project fits the file, but its calibration cannot be applied to the samples: the
  // worker's text names the file and then, as a paragraph of its own, why.
  TempDir dir;
  const fs::path data = dir / "random.bin";
  WriteFileBytes(data, ReadFileBytes(ExampleData()));
  const fs::path project = dir / "sum.MGP";
  auto record = ModifyRecordFor(data.string(), {1, 2}, "X1+X2", ".Sum.dat");
  record.Gauge1CalibFunction[0] = "div(X,0)";
  WriteFileBytes(project, ModifyProjectBytes(record, project.string()));
  auto runner = TPostProcessDataAcquisition::Create({Step(project, post_step::kModifySignals)},
                                                    BuiltPostStepKinds(), nullptr, {});
  std::vector<std::string> log;
  runner->OnLog = [&](const std::string& line) { log.push_back(line); };
  const auto outcome = runner->RunPostAnalyses(data.string());
  ASSERT_EQ(outcome.Steps.size(), 1u);
  ASSERT_FALSE(outcome.Steps[0].Succeeded);
  const auto failed = std::find_if(log.begin(), log.end(), [](const std::string& l) {
    return l.find("failed: ") != std::string::npos;
  });
  ASSERT_NE(failed, log.end());
  EXPECT_NE(failed->find("random.bin Error"), std::string::npos) << *failed;
  for (const std::string& line : log)
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
}
