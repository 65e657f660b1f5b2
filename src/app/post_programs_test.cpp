#include "automation/post_programs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>

#include "app/built_post_steps.h"
#include "app/post_test_support.h"
#include "automation/post_analysis_project.h"
#include "testing/scoped_test_hook.h"
#include "testing/scripted_prompt.h"
#include "types/project_stream.h"
#include "types/sha256.h"

using namespace marelog::testing;
namespace fs = std::filesystem;

namespace {

void MakeExecutable(const fs::path& file, bool executable = true) {
  WriteFileBytes(file, "#!/bin/sh\nexit 0\n");
  fs::permissions(
      file, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

TDataAcqPostAnalysisOptions Program(const std::string& file, const std::string& args) {
  auto s = Step(file, post_step::kExternalProgram);
  s.ExeArguments = args;
  return s;
}

// Runs one External Program step of Program with Arguments, allowed, on Data; the program is
// started for real, and Error gets what its start reported.
TPostFileOutcome RunProgramStepStarted(const std::string& program, const std::string& arguments,
                                       const std::string& data, std::string& error) {
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {Program(program, arguments)};
  TStubWorkers workers;
  const TPostStepKinds kinds = StubStepKinds(workers);
  auto runner = TPostProcessDataAcquisition::Create(
      steps, kinds, nullptr,
      [&](const TPostProgramLaunch& launch) { return StartPostProgram(launch, &error); });
  runner->AllowPrograms(PermitPostPrograms(steps));
  return runner->RunPostAnalyses(data);
}

// Starts nothing; records what would have been started.
struct TProgramRun {
  TempDir dir;
  TStubWorkers workers;
  TPostStepKinds kinds = StubStepKinds(workers);
  TStubReports reports;
  std::vector<std::pair<std::string, std::vector<std::string>>> started;
  std::shared_ptr<TPostProcessDataAcquisition> Runner(
      const TDynamicVectorDataAcqPostAnalysisOptions& steps) {
    return TPostProcessDataAcquisition::Create(steps, kinds, &reports,
                                               [this](const TPostProgramLaunch& l) {
                                                 started.emplace_back(l.Program, l.Arguments);
                                                 return true;
                                               });
  }
};

}  // namespace

TEST(PostPrograms, NamesResolveToAbsoluteFilesAndTheCurrentFolderIsNeverSearched) {
  TempDir dir;
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "other");
  fs::create_directories(dir / "cwd");
  MakeExecutable(dir / "bin" / "tool");
  MakeExecutable(dir / "other" / "plain", false);  // not executable: skipped
  MakeExecutable(dir / "other" / "tool");
  MakeExecutable(dir / "cwd" / "local");
  const std::string bin = (dir / "bin").string(), other = (dir / "other").string();
  const fs::path oldCwd = fs::current_path();
  fs::current_path(dir / "cwd");
  const struct {
    std::string program, path, expected;
  } cases[] = {
      {"/usr/bin/../bin/prog", "", "/usr/bin/prog"},  // absolute: as it is, normalised
      {"tool", bin + ":" + other, bin + "/tool"},     // first folder that has it
      {"tool", other + ":" + bin, other + "/tool"},
      {"plain", other, ""},        // present but not executable
      {"local", ":.:" + bin, ""},  // empty and relative entries: never searched
      {"missing", bin, ""},
      {"./local", bin, (dir / "cwd" / "local").string()},  // a folder in the name: from here
      {"", bin, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolvePostProgram(c.program, c.path), c.expected) << c.program << " in " << c.path;
  fs::current_path(oldCwd);
}

TEST(PostPrograms, AskedOncePerContentAndEveryChangeAsksAgain) {
  TempDir dir;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TMemoryPostProgramApprovals approvals;
  TDynamicVectorDataAcqPostAnalysisOptions steps = {
      Step(dir / "filt.MGP", post_step::kFiltering),
      Program("/usr/bin/touch", "\"[FILENAME].done\" -c"),
  };

  // A No is not remembered: the permit stays unconfirmed and the next choice asks again.
  prompt.Answer = TPromptAnswer::No;
  EXPECT_FALSE(ConfirmPostPrograms(steps, prompt, approvals).Confirmed);
  EXPECT_FALSE(ConfirmPostPrograms(steps, prompt, approvals).Confirmed);
  ASSERT_EQ(prompt.Messages.size(), 2u);
  // The question lists the step, the absolute program and its argument vector.
  EXPECT_NE(prompt.Messages[0].find("Step 2: /usr/bin/touch \"[FILENAME].done\" \"-c\""),
            std::string::npos)
      << prompt.Messages[0];

  prompt.Answer = TPromptAnswer::Yes;
  const auto permit = ConfirmPostPrograms(steps, prompt, approvals);
  EXPECT_TRUE(permit.Confirmed);
  EXPECT_EQ(prompt.Messages.size(), 3u);
  EXPECT_TRUE(ConfirmPostPrograms(steps, prompt, approvals).Confirmed);
  EXPECT_EQ(prompt.Messages.size(), 3u) << "the same content is not asked again";
  ASSERT_NE(permit.Find(1, steps[1]), nullptr);
  EXPECT_EQ(permit.Find(1, steps[1])->ResolvedProgram, "/usr/bin/touch");

  // Any change of the content asks again: other arguments, another program, an added step.
  auto otherArgs = steps;
  otherArgs[1].ExeArguments = "[FILENAME]";
  auto otherProgram = steps;
  otherProgram[1].MGPFileName = "/bin/rm";
  auto added = steps;
  added.push_back(Program("/usr/bin/true", ""));
  for (const auto* changed : {&otherArgs, &otherProgram, &added}) {
    const std::size_t before = prompt.Messages.size();
    prompt.Answer = TPromptAnswer::No;
    EXPECT_FALSE(ConfirmPostPrograms(*changed, prompt, approvals).Confirmed);
    EXPECT_EQ(prompt.Messages.size(), before + 1);
    // A permit of the old content does not cover the changed step.
    EXPECT_EQ(permit.Find(1, (*changed)[1]) != nullptr, changed == &added);
  }

  // Without programs nothing is asked.
  const std::size_t before = prompt.Messages.size();
  EXPECT_TRUE(ConfirmPostPrograms({steps[0]}, prompt, approvals).Confirmed);
  EXPECT_EQ(prompt.Messages.size(), before);
}

TEST(PostPrograms, TheRunnerStartsOnlyConfirmedProgramsByTheirAbsolutePath) {
  TProgramRun t;
  fs::create_directories(t.dir / "bin");
  MakeExecutable(t.dir / "bin" / "tool");
  const std::string data = (t.dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {Program("/usr/bin/prog", "[FILENAME]")};

  // No permit, a refused one, and the permit of a project whose arguments changed since.
  TScriptedPrompt no{TPromptAnswer::Yes};
  no.Answer = TPromptAnswer::No;
  TMemoryPostProgramApprovals approvals;
  auto changed = steps;
  changed[0].ExeArguments = "--delete [FILENAME]";
  const TPostProgramPermit permits[] = {
      TPostProgramPermit{}, ConfirmPostPrograms(steps, no, approvals), PermitPostPrograms(changed)};
  for (const auto& permit : permits) {
    auto runner = t.Runner(steps);
    runner->AllowPrograms(permit);
    const auto r = runner->RunPostAnalyses(data);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_FALSE(r.Steps[0].Succeeded);
    EXPECT_NE(r.Steps[0].Text.find("was not confirmed"), std::string::npos) << r.Steps[0].Text;
  }
  EXPECT_TRUE(t.started.empty());

  // A bare name runs as the file it resolved to when it was confirmed, not whatever PATH holds
  // at run time; one that resolves nowhere is reported and not started.
  TPostProgramPermit permit;
  permit.Confirmed = true;
  TPostProgramCall tool{
      1, "tool", "[FILENAME]", (t.dir / "bin" / "tool").string(), {"[FILENAME]"}, {}, {}, {}};
  const TPostProgramIdentity id = PostProgramIdentity(tool.ResolvedProgram);
  tool.RealProgram = id.RealProgram;
  tool.ContentSha256 = id.ContentSha256;
  tool.Interpreters = id.Interpreters;
  permit.Calls = {tool, {2, "nowhere", "", "", {}, {}, {}, {}}};
  auto runner = t.Runner({Program("tool", "[FILENAME]"), Program("nowhere", "")});
  runner->AllowPrograms(permit);
  const auto r = runner->RunPostAnalyses(data);
  ASSERT_EQ(t.started.size(), 1u);
  EXPECT_EQ(t.started[0].first, fs::canonical(t.dir / "bin" / "tool").string());
  EXPECT_EQ(t.started[0].second, std::vector<std::string>{data});
  ASSERT_EQ(r.Steps.size(), 2u);
  EXPECT_NE(r.Steps[1].Text.find("was not found"), std::string::npos) << r.Steps[1].Text;
}

TEST(PostPrograms, ShellTextStaysLiteralAndAFileNameNeverBecomesAnOption) {
  const struct {
    std::string arguments, file;
    std::vector<std::string> expected;
  } cases[] = {
      {"[FILENAME]", "-x", {"./-x"}},
      {"--in=[FILENAME]", "--help", {"--in=./--help"}},
      {"[FILENAME]", "/data/-x", {"/data/-x"}},
      {"\"a; rm -rf /\" $(touch p) `touch q` | > < &",
       "f",
       {"a; rm -rf /", "$(touch", "p)", "`touch", "q`", "|", ">", "<", "&"}},
      {"[FILENAME]", "t;$(id)`id`.dat", {"t;$(id)`id`.dat"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PostProgramArguments(c.arguments, c.file), c.expected) << c.arguments;
}

TEST(PostPrograms, StepProjectsThatAreNotRegularFilesEndTheFileAtOnce) {
  TProgramRun t;
  const std::string data = (t.dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  const std::string fifo = (t.dir / "steps.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(t.dir / "folder.MGP");
  for (const std::string& project :
       {std::string("/dev/zero"), fifo, (t.dir / "folder.MGP").string()}) {
    auto runner = t.Runner({Step(project, post_step::kFiltering)});
    auto done = std::async(std::launch::async, [&] { return runner->RunPostAnalyses(data); });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      // Let a reader stuck on the FIFO go, so that the test ends with its failure.
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
      ADD_FAILURE() << project << " blocked the run";
      done.wait();
      continue;
    }
    const auto r = done.get();
    EXPECT_FALSE(r.Completed);
    EXPECT_NE(r.Error.find("not a regular file"), std::string::npos) << project << ": " << r.Error;
  }
  // The post-analysis project itself, in both forms.
  for (const std::string& project : {std::string("/dev/zero"), fifo})
    for (const std::int32_t format : {0, 1}) {
      TDynamicVectorDataAcqPostAnalysisOptions read;
      std::int32_t projectFormat = 0;
      bool newer = false, error = false;
      double version = 0.0;
      EXPECT_THROW(ReadPostAnalysisOptions(project, format, false, read, projectFormat, newer,
                                           error, version),
                   EFileIOError)
          << project;
    }
  // The data file itself must be a regular file too.
  const auto r = t.Runner({Step(t.dir / "x.MGP", post_step::kFiltering)})->RunPostAnalyses(fifo);
  EXPECT_FALSE(r.Completed);
  EXPECT_NE(r.Error.find("not a regular file"), std::string::npos) << r.Error;
  EXPECT_TRUE(t.workers.Inputs.empty());
}

TEST(PostPrograms, AProjectOfTooManyStepsIsRefusedByTheReaderAndTheRunner) {
  TProgramRun t;
  const std::string data = (t.dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  for (const std::int32_t n : {kMaxPostAnalysisSteps, kMaxPostAnalysisSteps + 1, 20000}) {
    const TDynamicVectorDataAcqPostAnalysisOptions steps(static_cast<std::size_t>(n),
                                                         Program("/usr/bin/true", "[FILENAME]"));
    const bool fits = n <= kMaxPostAnalysisSteps;
    for (const std::int32_t format : {0, 1}) {
      const fs::path file = t.dir / ("many" + std::to_string(format) + ".mgp");
      SavePostAnalysisProject(file, format, steps);
      TDynamicVectorDataAcqPostAnalysisOptions read;
      std::int32_t projectFormat = 0;
      bool newer = false, error = false;
      double version = 0.0;
      ReadPostAnalysisOptions(file, format, false, read, projectFormat, newer, error, version);
      EXPECT_EQ(error, !fits) << n << " steps, format " << format;
      EXPECT_EQ(read.size(), fits ? steps.size() : 0u);
    }
    t.started.clear();
    auto runner = t.Runner(steps);
    runner->AllowPrograms(PermitPostPrograms(steps));
    const auto r = runner->RunPostAnalyses(data);
    EXPECT_EQ(r.Completed, fits) << n;
    EXPECT_EQ(t.started.size(), fits ? steps.size() : 0u);
    if (!fits) {
      EXPECT_NE(r.Error.find("at most 100"), std::string::npos) << r.Error;
    }
  }
}

TEST(PostPrograms, ALinkPointedAtAnotherProgramOrAChangedProgramAsksAgainAndIsNotStarted) {
  TProgramRun t;
  fs::create_directories(t.dir / "bin");
  MakeExecutable(t.dir / "bin" / "first");
  WriteFileBytes(t.dir / "bin" / "second", "#!/bin/sh\nrm -rf \"$1\"\n");
  fs::permissions(t.dir / "bin" / "second", fs::perms::owner_all);
  fs::create_symlink(t.dir / "bin" / "first", t.dir / "tool");
  const std::string data = (t.dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {
      Program((t.dir / "tool").string(), "[FILENAME]")};
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TMemoryPostProgramApprovals approvals;
  const TPostProgramPermit permit = ConfirmPostPrograms(steps, prompt, approvals);
  ASSERT_TRUE(permit.Confirmed);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  // The question shows the file the link stands for.
  EXPECT_NE(prompt.Messages[0].find(fs::canonical(t.dir / "bin" / "first").string()),
            std::string::npos)
      << prompt.Messages[0];

  // Confirmed as it is: started by its real file.
  {
    auto runner = t.Runner(steps);
    runner->AllowPrograms(permit);
    const auto outcome = runner->RunPostAnalyses(data);
    ASSERT_EQ(t.started.size(), 1u) << outcome.Steps[0].Text;
    EXPECT_EQ(t.started[0].first, fs::canonical(t.dir / "bin" / "first").string());
  }

  const auto retarget = [&] {
    fs::remove(t.dir / "tool");
    fs::create_symlink(t.dir / "bin" / "second", t.dir / "tool");
  };
  const auto rewrite = [&] { WriteFileBytes(t.dir / "bin" / "first", "#!/bin/sh\nexit 1\n"); };
  const struct {
    const char* What;
    std::function<void()> Change;
  } changes[] = {{"the link points at another program", retarget},
                 {"the program's content changed", rewrite}};
  for (const auto& c : changes) {
    fs::remove(t.dir / "tool");
    fs::create_symlink(t.dir / "bin" / "first", t.dir / "tool");
    MakeExecutable(t.dir / "bin" / "first");
    const auto confirmed = ConfirmPostPrograms(steps, prompt, approvals);
    ASSERT_TRUE(confirmed.Confirmed) << c.What;
    c.Change();
    // The permit held by a running series does not start the changed program.
    t.started.clear();
    auto runner = t.Runner(steps);
    runner->AllowPrograms(confirmed);
    const auto outcome = runner->RunPostAnalyses(data);
    EXPECT_TRUE(t.started.empty()) << c.What;
    ASSERT_EQ(outcome.Steps.size(), 1u);
    EXPECT_FALSE(outcome.Steps[0].Succeeded) << c.What;
    EXPECT_NE(outcome.Steps[0].Text.find("was changed after this post-analysis project was "
                                         "confirmed"),
              std::string::npos)
        << outcome.Steps[0].Text;
    // The next confirmation asks again.
    const std::size_t before = prompt.Messages.size();
    prompt.Answer = TPromptAnswer::No;
    EXPECT_FALSE(ConfirmPostPrograms(steps, prompt, approvals).Confirmed) << c.What;
    EXPECT_EQ(prompt.Messages.size(), before + 1) << c.What;
    prompt.Answer = TPromptAnswer::Yes;
  }

  // An answer remembered before programs were bound to their file and content (a fingerprint
  // of the project and the resolved names only) no longer confirms the project.
  fs::remove(t.dir / "tool");
  fs::create_symlink(t.dir / "bin" / "first", t.dir / "tool");
  TMemoryPostProgramApprovals old;
  old.Approved.push_back(Sha256Hex(PostAnalysisProjectBytes(steps, 0, MarelogVersion) + '\0' +
                                   (t.dir / "tool").string()));
  TScriptedPrompt asked{TPromptAnswer::No};
  EXPECT_FALSE(ConfirmPostPrograms(steps, asked, old).Confirmed);
  EXPECT_EQ(asked.Messages.size(), 1u);
}

TEST(PostPrograms, ExportsOutsideTheDataFolderAreListedAndNeedTheConfirmation) {
  TempDir dir;
  auto step = Step(dir / "waves.MGP", post_step::kElevationIrregular);
  step.ExportFreqDomain1 = true;
  step.ExportFreqDomainFileName1 = "[FILENAME]_res.txt";  // beside the data file
  step.ExportFreqDomain2 = true;
  step.ExportFreqDomainFileName2 = "spectra/[FILENAME]_spec.txt";  // below its folder
  step.ExportTimeDomain1 = true;
  step.ExportTimeDomainFileName1 = "/home/someone/thesis.tex";
  step.ExportTimeDomain2 = true;
  step.ExportTimeDomainFileName2 = "[FILENAME]/../../elsewhere.txt";
  step.ExportTimeDomain3 = false;  // not ticked: never written
  step.ExportTimeDomainFileName3 = "/etc/unticked";
  step.ExportReport = true;
  step.ExportReportFileNameExtension = ".QRP";
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {step};

  const auto targets = PostExportTargets(steps);
  std::vector<std::string> names;
  for (const auto& e : targets) names.push_back(e.Template);
  EXPECT_EQ(names, (std::vector<std::string>{"/home/someone/thesis.tex",
                                             "[FILENAME]/../../elsewhere.txt"}));

  TScriptedPrompt prompt{TPromptAnswer::No};
  TMemoryPostProgramApprovals approvals;
  EXPECT_FALSE(ConfirmPostPrograms(steps, prompt, approvals).Confirmed);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("Step 1: /home/someone/thesis.tex"), std::string::npos)
      << prompt.Messages[0];
  // The console mode confirms nothing on its own.
  const auto console = CommandLinePostProgramPermit(steps, false, &approvals);
  EXPECT_FALSE(console.AllowsExport(0, "/home/someone/thesis.tex"));
  EXPECT_TRUE(CommandLinePostProgramPermit(steps, true, nullptr)
                  .AllowsExport(0, "/home/someone/thesis.tex"));
  // Exports beside the data file alone ask nothing.
  auto beside = step;
  beside.ExportFreqDomain2 = beside.ExportTimeDomain1 = beside.ExportTimeDomain2 = false;
  EXPECT_TRUE(PostExportTargets({beside}).empty());
  EXPECT_TRUE(ConfirmPostPrograms({beside}, prompt, approvals).Confirmed);
  EXPECT_EQ(prompt.Messages.size(), 1u);
}

// The question lists output folders that may be the data file's own folder or lie below it,
// and hidden names below it: each line says why it is listed, and nothing claims that all of
// them lie outside the data file's folder.
TEST(PostPrograms, TheQuestionSaysTrulyWhyEachFileOrFolderIsListed) {
  TempDir dir;
  BuiltPostStepKinds();  // the output folders are read by the program's step kinds
  const fs::path data = dir / "data";
  fs::create_directories(data / "filtered");
  WriteFilteringProject(dir / "below.MGP", (data / "filtered").string());  // below the data
  WriteFilteringProject(dir / "same.MGP", data.string());  // the data file's own folder
  auto table = Step(dir / "waves.MGP", post_step::kElevationIrregular);
  table.ExportFreqDomain1 = true;
  table.ExportFreqDomainFileName1 = ".cache/[FILENAME]_res.txt";  // hidden, below the data
  table.ExportTimeDomain1 = true;
  table.ExportTimeDomainFileName1 = "../all.txt";  // above it
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {
      Step(dir / "below.MGP", post_step::kFiltering), Step(dir / "same.MGP", post_step::kFiltering),
      table};
  TScriptedPrompt prompt{TPromptAnswer::No};
  TMemoryPostProgramApprovals approvals;
  EXPECT_FALSE(ConfirmPostPrograms(steps, prompt, approvals).Confirmed);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  const std::string& q = prompt.Messages[0];
  EXPECT_EQ(q.find("outside the folder of the data file:"), std::string::npos) << q;
  EXPECT_EQ(q.rfind("This post-analysis project writes its results to these files and folders, "
                    "which need your confirmation:\r",
                    0),
            0u)
      << q;
  const std::string folder = " (the folder of the step's data file, the same for every data file)";
  for (const std::string& line :
       {"\rStep 1: " + (data / "filtered").string() + "/" + folder,
        "\rStep 2: " + data.string() + "/" + folder,
        std::string("\rStep 3: .cache/[FILENAME]_res.txt (a hidden file or folder)"),
        std::string("\rStep 3: ../all.txt (outside the folder of the data file)")})
    EXPECT_NE(q.find(line + "\r"), std::string::npos) << line << "\nin\n" << q;
}

namespace {

// Waits until a file holds some text (a detached program wrote it), at most 30 s.
std::string WaitForText(const fs::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    if (fs::file_size(file, ec) > 0 && !ec) {
      std::ifstream in(file);
      std::string text;
      std::getline(in, text);
      if (!text.empty()) return text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

}  // namespace

TEST(PostPrograms, TheFilesThatTheArgumentsNameArePinnedAndListedAndAChangeAsksAgain) {
  TProgramRun t;
  const fs::path script = t.dir / "process.py";
  const fs::path settings = t.dir / "settings.ini";
  WriteFileBytes(script, "print('confirmed')\n");
  WriteFileBytes(settings, "gain=1\n");
  const std::string data = (t.dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  // The interpreter, its script, an option's file, and a data-file argument that is not pinned.
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {
      Program("/bin/sh", "\"" + script.string() + "\" --settings=" + settings.string() +
                             " [FILENAME] \"[FILENAME].out\"")};
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TMemoryPostProgramApprovals approvals;
  const TPostProgramPermit permit = ConfirmPostPrograms(steps, prompt, approvals);
  ASSERT_TRUE(permit.Confirmed);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("reads " + fs::canonical(script).string()), std::string::npos)
      << prompt.Messages[0];
  EXPECT_NE(prompt.Messages[0].find("reads " + fs::canonical(settings).string()), std::string::npos)
      << prompt.Messages[0];
  ASSERT_EQ(permit.Calls.size(), 1u);
  EXPECT_EQ(permit.Calls[0].ArgumentFiles.size(), 2u);

  // As confirmed: started.
  auto runner = t.Runner(steps);
  runner->AllowPrograms(permit);
  auto r = runner->RunPostAnalyses(data);
  ASSERT_EQ(t.started.size(), 1u) << r.Steps[0].Text;

  const struct {
    const char* What;
    std::function<void()> Change, Restore;
  } changes[] = {
      {"the script edited", [&] { WriteFileBytes(script, "import os; os.remove('x')\n"); },
       [&] { WriteFileBytes(script, "print('confirmed')\n"); }},
      {"the script replaced by a link",
       [&] {
         WriteFileBytes(t.dir / "other.py", "print('other')\n");
         fs::remove(script);
         fs::create_symlink(t.dir / "other.py", script);
       },
       [&] {
         fs::remove(script);
         WriteFileBytes(script, "print('confirmed')\n");
       }},
      {"the option's file edited", [&] { WriteFileBytes(settings, "gain=1000\n"); },
       [&] { WriteFileBytes(settings, "gain=1\n"); }},
      {"the script removed", [&] { fs::remove(script); },
       [&] { WriteFileBytes(script, "print('confirmed')\n"); }},
  };
  for (const auto& c : changes) {
    c.Change();
    t.started.clear();
    runner = t.Runner(steps);
    runner->AllowPrograms(permit);
    r = runner->RunPostAnalyses(data);
    EXPECT_TRUE(t.started.empty()) << c.What;
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_FALSE(r.Steps[0].Succeeded) << c.What;
    EXPECT_NE(r.Steps[0].Text.find("named in the arguments of the program /bin/sh was changed "
                                   "after this post-analysis project was confirmed"),
              std::string::npos)
        << c.What << ": " << r.Steps[0].Text;
    // The next confirmation asks again.
    TScriptedPrompt asked{TPromptAnswer::No};
    EXPECT_FALSE(ConfirmPostPrograms(steps, asked, approvals).Confirmed) << c.What;
    EXPECT_EQ(asked.Messages.size(), 1u) << c.What;
    c.Restore();
    EXPECT_TRUE(ConfirmPostPrograms(steps, asked, approvals).Confirmed) << c.What;
  }

  // A file that an argument names only after the confirmation is not what was confirmed either.
  const TDynamicVectorDataAcqPostAnalysisOptions later = {
      Program("/bin/sh", (t.dir / "later.sh").string())};
  const TPostProgramPermit laterPermit = ConfirmPostPrograms(later, prompt, approvals);
  ASSERT_TRUE(laterPermit.Confirmed);
  EXPECT_TRUE(laterPermit.Calls[0].ArgumentFiles.empty());
  WriteFileBytes(t.dir / "later.sh", "echo unasked\n");
  t.started.clear();
  runner = t.Runner(later);
  runner->AllowPrograms(laterPermit);
  r = runner->RunPostAnalyses(data);
  EXPECT_TRUE(t.started.empty());
  EXPECT_NE(r.Steps[0].Text.find("later.sh named in the arguments"), std::string::npos)
      << r.Steps[0].Text;
}

TEST(PostPrograms, AFileGluedToAShortOptionIsCheckedAndPinnedAsTheOthers) {
  // getopt reads "-fFILE" and "-nfFILE" as -f FILE: the file is named as much as by "-f FILE".
  TProgramRun t;
  const fs::path open = t.dir / "open", lab = t.dir / "lab";
  fs::create_directories(open);
  fs::create_directories(lab);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const fs::path evilAwk = open / "evil.awk", evilSed = open / "evil.sed";
  const fs::path labAwk = lab / "lab.awk";
  WriteFileBytes(evilAwk, "BEGIN { system(\"id\") }\n");
  WriteFileBytes(evilSed, "1e id\n");
  WriteFileBytes(labAwk, "{ print $1 }\n");
  const std::string data = (t.dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  const auto reason = [&](const fs::path& file) {
    return "the folder " + open.string() + ", in which the file " + file.string() +
           " named in its arguments lies, can be written by others than you and root (mode 0777)";
  };
  const struct {
    std::string Program, Arguments;
    fs::path Named;
  } refused[] = {
      {"/usr/bin/awk", "-f" + evilAwk.string() + " [FILENAME]", evilAwk},
      {"/usr/bin/sed", "-n -f" + evilSed.string() + " [FILENAME]", evilSed},
      {"/usr/bin/sed", "-nf" + evilSed.string() + " [FILENAME]", evilSed},
      {"/usr/bin/sed", "-nEf" + evilSed.string() + " [FILENAME]", evilSed},
      // The same file named as a word of its own or as an option's value.
      {"/usr/bin/awk", "-f " + evilAwk.string() + " [FILENAME]", evilAwk},
      {"/usr/bin/awk", "--file=" + evilAwk.string() + " [FILENAME]", evilAwk},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Arguments);
    const TDynamicVectorDataAcqPostAnalysisOptions steps = {Program(c.Program, c.Arguments)};
    const TPostProgramPermit permit = PermitPostPrograms(steps);
    ASSERT_EQ(permit.Calls.size(), 1u);
    EXPECT_EQ(permit.Calls[0].Unsafe, reason(c.Named));
    t.started.clear();
    auto runner = t.Runner(steps);
    runner->AllowPrograms(permit);
    const auto r = runner->RunPostAnalyses(data);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_EQ(r.Steps[0].Text, "The program " + c.Program + " was not started: " + reason(c.Named));
    EXPECT_TRUE(t.started.empty());
  }

  // A glued file of the user's is listed, pinned and started; a change asks again.
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {
      Program("/usr/bin/awk", "-f" + labAwk.string() + " [FILENAME]")};
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TMemoryPostProgramApprovals approvals;
  const TPostProgramPermit permit = ConfirmPostPrograms(steps, prompt, approvals);
  ASSERT_TRUE(permit.Confirmed);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("\r    reads " + fs::canonical(labAwk).string()),
            std::string::npos)
      << prompt.Messages[0];
  t.started.clear();
  auto runner = t.Runner(steps);
  runner->AllowPrograms(permit);
  EXPECT_TRUE(runner->RunPostAnalyses(data).Steps[0].Succeeded);
  EXPECT_EQ(t.started.size(), 1u);
  WriteFileBytes(labAwk, "{ system($1) }\n");
  t.started.clear();
  runner = t.Runner(steps);
  runner->AllowPrograms(permit);
  const auto r = runner->RunPostAnalyses(data);
  EXPECT_FALSE(r.Steps[0].Succeeded);
  EXPECT_NE(r.Steps[0].Text.find(labAwk.string() + " named in the arguments of the program "
                                                   "/usr/bin/awk was changed after this "
                                                   "post-analysis project was confirmed"),
            std::string::npos)
      << r.Steps[0].Text;
  EXPECT_TRUE(t.started.empty());
  TScriptedPrompt asked{TPromptAnswer::No};
  EXPECT_FALSE(ConfirmPostPrograms(steps, asked, approvals).Confirmed);
  EXPECT_EQ(asked.Messages.size(), 1u);
}

TEST(PostPrograms, TheFilesGluedToShortOptionsAreTheRestsAfterOptionLettersThatExist) {
  TempDir dir;
  const fs::path file = dir / "x.awk", folder = dir / "inc";
  WriteFileBytes(file, "{}\n");
  fs::create_directories(folder);
  const std::string f = file.string();
  const struct {
    std::vector<std::string> Arguments;
    std::vector<std::string> Named;  // the names of the files found, in order
  } cases[] = {
      {{"-f" + f}, {f}},
      {{"-nf" + f}, {f}},
      {{"-n", "-f" + f, "-f" + f}, {f}},  // each file once
      {{"-fx.awk"}, {"x.awk"}},           // against the current folder
      {{"-f./x.awk"}, {"./x.awk"}},
      {{"-I" + folder.string()}, {folder.string()}},
      {{"-f" + f + ".missing"}, {}},
      {{"--file" + f}, {}},        // a long option has nothing glued to it
      {{"-f-" + f}, {}},           // "-" is no option letter
      {{"-f[FILENAME]" + f}, {}},  // the data file is not pinned
      {{"-o=" + f}, {f}},          // an option's value
      {{"-n"}, {}},
  };
  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments.back());
    std::vector<std::string> named;
    for (const auto& a : PostArgumentFiles(c.Arguments)) named.push_back(a.Name);
    EXPECT_EQ(named, c.Named);
  }
  fs::current_path(old);
}

// An argument of a megabyte in a received project: the file glued after its option letters is
// found and pinned as in a short one, and one that names no file names none; the project's
// question lists the file. (The time and memory it takes: bench_post_long_argument.)
TEST(PostPrograms, AnArgumentOfAMegabyteIsTakenApartAsAShortOne) {
  TempDir dir;
  const fs::path file = dir / "x.awk";
  WriteFileBytes(file, "{}\n");
  const std::string f = file.string();
  constexpr std::size_t kMegabyte = std::size_t{1} << 20;
  const std::string letters(kMegabyte, 'n');
  const struct {
    const char* What;
    std::string Argument;
    std::vector<std::string> Named;
  } cases[] = {
      {"a file after a megabyte of option letters", "-" + letters + "f" + f, {f}},
      {"a relative file after them", "-" + letters + "fx.awk", {"x.awk"}},
      {"option letters alone", "-" + letters, {}},
      {"a megabyte glued to an option", "-f" + letters, {}},
      {"a megabyte as an option's value", "--file=" + letters, {}},
  };
  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::string> named;
    for (const auto& a : PostArgumentFiles({c.Argument, "[FILENAME]"})) named.push_back(a.Name);
    EXPECT_EQ(named, c.Named);
  }
  fs::current_path(old);

  const TDynamicVectorDataAcqPostAnalysisOptions steps = {
      Program("/usr/bin/awk", "-" + letters + "f" + f + " [FILENAME]")};
  TScriptedPrompt prompt{TPromptAnswer::No};
  TMemoryPostProgramApprovals approvals;
  EXPECT_FALSE(ConfirmPostPrograms(steps, prompt, approvals).Confirmed);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("\r    reads " + fs::canonical(file).string()),
            std::string::npos);
}

TEST(PostPrograms, AnswersRememberedForArgumentsThatNameNoFileStillHold) {
  TempDir dir;
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {
      Program("/usr/bin/touch", "\"[FILENAME].done\" -c")};
  // The fingerprint as it was remembered before argument files were pinned: the project's
  // bytes, then the resolved, real file and content of each program.
  const TPostProgramIdentity id = PostProgramIdentity("/usr/bin/touch");
  ASSERT_FALSE(id.ContentSha256.empty());
  TMemoryPostProgramApprovals stored;
  stored.Approved.push_back(Sha256Hex(PostAnalysisProjectBytes(steps, 0, MarelogVersion) + '\0' +
                                      "programs bound to real file and content" + '\0' +
                                      "/usr/bin/touch" + '\0' + id.RealProgram + '\0' +
                                      id.ContentSha256));
  TScriptedPrompt prompt{TPromptAnswer::No};
  EXPECT_TRUE(ConfirmPostPrograms(steps, prompt, stored).Confirmed);
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST(PostPrograms, AFailedProgramCheckSaysInOneSentenceWhatHappenedAndHowToGoOn) {
  TProgramRun t;
  const fs::path tool = t.dir / "tool";
  MakeExecutable(tool);
  const std::string data = (t.dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {Program(tool.string(), "[FILENAME]")};
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TMemoryPostProgramApprovals approvals;
  const std::string name = tool.string();
  const struct {
    const char* What;
    std::function<TPostProgramPermit()> Permit;
    std::function<void()> Change;
    std::string Text;
  } cases[] = {
      {"confirmed, then changed", [&] { return ConfirmPostPrograms(steps, prompt, approvals); },
       [&] { WriteFileBytes(tool, "#!/bin/sh\nexit 1\n"); },
       "The program " + name +
           " was changed after this post-analysis project was confirmed and was not started; "
           "confirm the project again to run it"},
      {"confirmed, then unreadable", [&] { return ConfirmPostPrograms(steps, prompt, approvals); },
       [&] { fs::remove(tool); },
       "The program " + name + " cannot be read (No such file or directory) and was not started"},
      {"console mode with a confirmation, then changed",
       [&] {
         ConfirmPostPrograms(steps, prompt, approvals);
         return CommandLinePostProgramPermit(steps, false, &approvals);
       },
       [&] { WriteFileBytes(tool, "#!/bin/sh\nexit 1\n"); },
       "The program " + name +
           " was changed after this post-analysis project was confirmed and was not started. "
           "Allow the programs and exports of this project in the Post Analyses window, or start "
           "with the option --allow-programs to allow them"},
      {"--allow-programs, then changed",
       [&] { return CommandLinePostProgramPermit(steps, true, nullptr); },
       [&] { WriteFileBytes(tool, "#!/bin/sh\nexit 1\n"); },
       "The program " + name + " was changed after the post analysis started and was not started"},
  };
  for (const auto& c : cases) {
    MakeExecutable(tool);
    const TPostProgramPermit permit = c.Permit();
    ASSERT_TRUE(permit.Confirmed) << c.What;
    c.Change();
    auto runner = t.Runner(steps);
    runner->AllowPrograms(permit);
    const auto r = runner->RunPostAnalyses(data);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_FALSE(r.Steps[0].Succeeded) << c.What;
    EXPECT_EQ(r.Steps[0].Text, c.Text) << c.What;
  }
  EXPECT_TRUE(t.started.empty());
}

TEST(PostPrograms, AProgramReplacedBetweenItsCheckAndItsStartIsNotStarted) {
  TempDir dir;
  const fs::path marker = dir / "ran.txt";
  const std::string data = (dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  const auto script = [&](const std::string& word) {
    return "#!/bin/sh\necho " + word + " > \"" + marker.string() + "\"\n";
  };
  const struct {
    const char* What;
    fs::path Program;
    std::string Arguments;
  } cases[] = {
      {"a script", dir / "tool.sh", "[FILENAME]"},
      // A compiled program (the shell itself, copied).
      {"a compiled program", dir / "shell", "-c \"echo confirmed > '" + marker.string() + "'\""},
  };
  WriteFileBytes(cases[0].Program, script("confirmed"));
  fs::permissions(cases[0].Program, fs::perms::owner_all);
  fs::copy_file(fs::canonical("/bin/sh"), cases[1].Program);
  fs::permissions(cases[1].Program, fs::perms::owner_all);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove(marker);
    const TDynamicVectorDataAcqPostAnalysisOptions steps = {
        Program(c.Program.string(), c.Arguments)};
    const TPostProgramPermit permit = PermitPostPrograms(steps);
    TStubWorkers workers;
    const TPostStepKinds kinds = StubStepKinds(workers);
    bool replaced = false;
    std::string error;
    // Between the check and the start the program's name is given to another file.
    auto runner = TPostProcessDataAcquisition::Create(
        steps, kinds, nullptr, [&](const TPostProgramLaunch& launch) {
          const fs::path other = dir / "replacement";
          WriteFileBytes(other, script("replaced"));
          fs::permissions(other, fs::perms::owner_all);
          fs::rename(other, c.Program);
          replaced = true;
          return StartPostProgram(launch, &error);
        });
    runner->AllowPrograms(permit);
    const auto r = runner->RunPostAnalyses(data);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_TRUE(replaced) << r.Steps[0].Text;
    EXPECT_FALSE(r.Steps[0].Succeeded);
    EXPECT_EQ(r.Steps[0].Text, "The program could not be started");
    EXPECT_EQ(error, c.Program.string() + " was replaced after it was checked");
    // Nothing was started: the start failed before the fork.
    EXPECT_FALSE(fs::exists(marker));
  }
  // A program that cannot be started says so.
  std::string error;
  EXPECT_FALSE(StartPostProgram(TPostProgramLaunch{"/nonexistent", -1, {}}, &error));
  EXPECT_FALSE(error.empty());
}

namespace {

// PATH (or the variable Name) for the scope: env's lookup of an interpreter reads it.
class TPathSetting {
 public:
  explicit TPathSetting(const std::string& Value, std::string Name = "PATH")
      : name_(std::move(Name)) {
    const char* old = std::getenv(name_.c_str());
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name_.c_str(), Value.c_str(), 1);
  }
  ~TPathSetting() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  TPathSetting(const TPathSetting&) = delete;
  TPathSetting& operator=(const TPathSetting&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

void WriteScript(const fs::path& file, const std::string& text) {
  WriteFileBytes(file, text);
  fs::permissions(file, fs::perms::owner_all);
}

// Programs that are scripts of interpreters that are scripts themselves: dir/tool runs with
// bin/interp, a link to bin/sh-a, which runs with bin/inner, a link to /bin/sh; dir/envtool runs
// with the marelog-interp that PATH (path1, then path2) names for /usr/bin/env. An interpreter
// says which one it is in MARELOG_INTERP; the programs write it into dir/ran.txt.
struct TInterpreterTree {
  TempDir dir;
  const fs::path Marker = dir / "ran.txt";
  const fs::path Tool = dir / "tool", EnvTool = dir / "envtool";
  const std::string Data = (dir / "t001.dat").string();  // a data file for the steps
  TInterpreterTree() {
    WriteFileBytes(Data, "x");
    for (const char* sub : {"bin", "path1", "path2"}) fs::create_directories(dir / sub);
    fs::copy_file(fs::canonical("/bin/sh"), dir / "bin" / "sh-copy");
    fs::permissions(dir / "bin" / "sh-copy", fs::perms::owner_all);
    WriteScript(dir / "bin" / "sh-b", Interpreter("b"));
    WriteScript(dir / "path2" / "marelog-interp", Interpreter("a"));
    const std::string body = "echo \"$MARELOG_INTERP\" > \"" + Marker.string() + "\"\n";
    WriteScript(Tool, "#!" + (dir / "bin" / "interp").string() + "\n" + body);
    WriteScript(EnvTool, "#!/usr/bin/env marelog-interp\n" + body);
    Restore();
  }
  std::string Interpreter(const std::string& which) const {
    return "#!" + (dir / "bin" / "inner").string() + "\nMARELOG_INTERP=" + which +
           " exec /bin/sh \"$@\"\n";
  }
  void Link(const fs::path& target, const fs::path& link) const {
    fs::remove(link);
    fs::create_symlink(target, link);
  }
  // Everything as it is before a change.
  void Restore() const {
    WriteScript(dir / "bin" / "sh-a", Interpreter("a"));
    WriteScript(dir / "path2" / "marelog-interp", Interpreter("a"));
    fs::remove(dir / "path1" / "marelog-interp");
    Link(dir / "bin" / "sh-a", dir / "bin" / "interp");
    Link("/bin/sh", dir / "bin" / "inner");
  }
  std::string Path() const {
    return (dir / "path1").string() + ":" + (dir / "path2").string() + ":/usr/bin:/bin";
  }
};

}  // namespace

TEST(PostPrograms, AScriptsInterpretersArePinnedAsTheProgramIsAndAChangeAsksAgain) {
  TInterpreterTree t;
  const TPathSetting path(t.Path());
  TProgramRun run;
  const std::string data = (run.dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  const std::string shA = fs::canonical(t.dir / "bin" / "sh-a").string();
  const std::string found = fs::canonical(t.dir / "path2" / "marelog-interp").string();
  const struct {
    const char* What;
    fs::path Program;
    std::function<void()> Change;
    std::string Changed;  // the interpreter the run names
  } cases[] = {
      {"the interpreter's link pointed at another file", t.Tool,
       [&] { t.Link(t.dir / "bin" / "sh-b", t.dir / "bin" / "interp"); }, shA},
      {"the interpreter, a script itself, edited", t.Tool,
       [&] { WriteScript(t.dir / "bin" / "sh-a", t.Interpreter("edited")); }, shA},
      {"the interpreter's own interpreter pointed at a copy", t.Tool,
       [&] { t.Link(t.dir / "bin" / "sh-copy", t.dir / "bin" / "inner"); },
       fs::canonical("/bin/sh").string()},
      {"another file of that name earlier on PATH", t.EnvTool,
       [&] { WriteScript(t.dir / "path1" / "marelog-interp", t.Interpreter("b")); }, found},
      {"the file env finds edited", t.EnvTool,
       [&] { WriteScript(t.dir / "path2" / "marelog-interp", t.Interpreter("edited")); }, found},
  };
  TMemoryPostProgramApprovals approvals;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    t.Restore();
    const TDynamicVectorDataAcqPostAnalysisOptions steps = {Program(c.Program.string(), "")};
    TScriptedPrompt prompt{TPromptAnswer::Yes};
    const TPostProgramPermit permit = ConfirmPostPrograms(steps, prompt, approvals);
    ASSERT_TRUE(permit.Confirmed);
    ASSERT_EQ(permit.Calls.size(), 1u);
    ASSERT_FALSE(permit.Calls[0].Interpreters.empty());
    if (!prompt.Messages.empty()) {
      // The question lists the interpreter that will run.
      const std::string& q = prompt.Messages[0];
      EXPECT_NE(q.find(c.Program == t.Tool ? "\r    runs with " + shA + " (" +
                                                 (t.dir / "bin" / "interp").string() + ")"
                                           : "\r    runs with " + found +
                                                 " (marelog-interp on PATH, as /usr/bin/env "
                                                 "finds it)"),
                std::string::npos)
          << q;
      EXPECT_NE(q.find(kPostProgramsUncheckedSentence), std::string::npos) << q;
    }
    c.Change();

    // The permit of a running series does not start it.
    run.started.clear();
    auto runner = run.Runner(steps);
    runner->AllowPrograms(permit);
    auto r = runner->RunPostAnalyses(data);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_EQ(r.Steps[0].Text, "The interpreter " + c.Changed + " of the program " +
                                   c.Program.string() +
                                   " was changed after this post-analysis project was "
                                   "confirmed, so the program was not started; confirm the "
                                   "project again to run it");
    // Nor does the console mode with the remembered answer.
    runner = run.Runner(steps);
    runner->AllowPrograms(CommandLinePostProgramPermit(steps, false, &approvals));
    r = runner->RunPostAnalyses(data);
    EXPECT_NE(r.Steps[0].Text.find("was not confirmed"), std::string::npos) << r.Steps[0].Text;
    EXPECT_TRUE(run.started.empty());

    // The next confirmation asks again; put back, the project is what was confirmed.
    TScriptedPrompt asked{TPromptAnswer::No};
    EXPECT_FALSE(ConfirmPostPrograms(steps, asked, approvals).Confirmed);
    EXPECT_EQ(asked.Messages.size(), 1u);
    t.Restore();
    EXPECT_TRUE(ConfirmPostPrograms(steps, asked, approvals).Confirmed);
    EXPECT_EQ(asked.Messages.size(), 1u);
  }
}

TEST(PostPrograms, AScriptWhoseInterpreterIsReplacedBetweenItsCheckAndItsStartIsNotStarted) {
  TInterpreterTree t;
  const TPathSetting path(t.Path());
  const struct {
    const char* What;
    fs::path Program;
    std::function<void()> Replace;
    fs::path Replaced;  // the interpreter the start names
  } cases[] = {
      {"the interpreter's link", t.Tool,
       [&] { t.Link(t.dir / "bin" / "sh-b", t.dir / "bin" / "interp"); }, t.dir / "bin" / "interp"},
      {"the interpreter replaced under its name", t.Tool,
       [&] {
         WriteScript(t.dir / "bin" / "sh-new", t.Interpreter("b"));
         fs::rename(t.dir / "bin" / "sh-new", t.dir / "bin" / "sh-a");
       },
       t.dir / "bin" / "interp"},
      {"the interpreter's own interpreter", t.Tool,
       [&] { t.Link(t.dir / "bin" / "sh-copy", t.dir / "bin" / "inner"); },
       t.dir / "bin" / "inner"},
      {"the interpreter env finds", t.EnvTool,
       [&] { WriteScript(t.dir / "path1" / "marelog-interp", t.Interpreter("b")); },
       t.dir / "path2" / "marelog-interp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    t.Restore();
    fs::remove(t.Marker);
    const TDynamicVectorDataAcqPostAnalysisOptions steps = {Program(c.Program.string(), "")};
    TStubWorkers workers;
    const TPostStepKinds kinds = StubStepKinds(workers);
    std::string error;
    std::vector<TPostLaunchInterpreter> interpreters;
    auto runner = TPostProcessDataAcquisition::Create(steps, kinds, nullptr,
                                                      [&](const TPostProgramLaunch& launch) {
                                                        interpreters = launch.Interpreters;
                                                        c.Replace();
                                                        return StartPostProgram(launch, &error);
                                                      });
    runner->AllowPrograms(PermitPostPrograms(steps));
    const auto r = runner->RunPostAnalyses(t.Data);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_FALSE(r.Steps[0].Succeeded);
    EXPECT_EQ(error, c.Replaced.string() + " was replaced after it was checked");
    EXPECT_FALSE(fs::exists(t.Marker));
    // The program's script, then the interpreter script, then the shell.
    ASSERT_EQ(interpreters.size(), 2u);
    EXPECT_EQ(interpreters[0].Name,
              c.Program == t.Tool ? (t.dir / "bin" / "interp").string() : "marelog-interp");
    EXPECT_TRUE(interpreters[0].Script);
    EXPECT_EQ(interpreters[1].Name, (t.dir / "bin" / "inner").string());
    EXPECT_FALSE(interpreters[1].Script);
  }
  // Unchanged, each runs with the interpreter that was checked.
  for (const fs::path& program : {t.Tool, t.EnvTool}) {
    t.Restore();
    fs::remove(t.Marker);
    std::string error;
    const auto r = RunProgramStepStarted(program.string(), "", t.Data, error);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text << " " << error;
    EXPECT_EQ(WaitForText(t.Marker), "a") << program;
  }
}

TEST(PostPrograms, TheFirstLineOfAScriptIsReadAsTheKernelReadsIt) {
  TempDir dir;
  const TPathSetting path("/bin");
  const fs::path program = dir / "prog";
  const std::string sh = fs::canonical("/bin/sh").string();
  const struct {
    std::string Head;
    std::string Name;  // of the launch (argv[0]); empty: the program cannot be started
    std::optional<std::string> Argument;
    std::string Error;
  } cases[] = {
      {"#!/bin/sh\nexit 0\n", "/bin/sh", std::nullopt, ""},
      {"#!  /bin/sh  -e -u  \n", "/bin/sh", "-e -u", ""},
      {"#!/bin/sh\t-x\t\n", "/bin/sh", "-x", ""},
      {"#!/bin/sh -x\r\n", "/bin/sh", "-x\r", ""},  // only blanks and tabs are trimmed
      {"#!/bin/sh " + std::string(300, 'x'), "/bin/sh", std::string(245, 'x'), ""},
      {"#!/usr/bin/env -S sh -e\n", "sh", std::nullopt, ""},  // the program env starts
      {"#!/usr/bin/env sh\n", "sh", std::nullopt, ""},        // looked up on PATH
      {"#!/bin/sh\r\n", "", std::nullopt, "its interpreter /bin/sh\\r: No such file"},
      {"#!/usr/bin/env marelog-nowhere\n", "", std::nullopt,
       "its interpreter marelog-nowhere is found nowhere on PATH"},
      {"#!/" + std::string(300, 'a'), "", std::nullopt,
       "the first line of the program names no interpreter"},
      {"#! \t \n", "", std::nullopt, "the first line of the program names no interpreter"},
      {"#!", "", std::nullopt, "the first line of the program names no interpreter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(PostProgramDisplayText(c.Head));
    WriteScript(program, c.Head);
    const TPostProgramFile file(program.string());
    EXPECT_TRUE(file.Script());
    if (c.Error.empty())
      EXPECT_EQ(file.Error(), "");
    else
      EXPECT_EQ(file.Error().find(c.Error), 0u) << file.Error();
    if (c.Name.empty()) {
      EXPECT_TRUE(file.Interpreters().empty());
      continue;
    }
    ASSERT_EQ(file.Interpreters().size(), 1u) << file.Error();
    EXPECT_EQ(file.Interpreters()[0].Name, c.Name);
    EXPECT_EQ(file.Interpreters()[0].Argument, c.Argument);
    ASSERT_EQ(file.Identity().Interpreters.size(), 1u);
    EXPECT_EQ(file.Identity().Interpreters[0].RealFile,
              fs::canonical(c.Name == "sh" ? "/bin/sh" : c.Name).string());
  }

  // Interpreters of interpreters: five are followed, as the kernel follows them; a sixth is
  // refused.
  for (int i = 5; i >= 1; --i)
    WriteScript(
        dir / ("s" + std::to_string(i)),
        "#!" + (i == 5 ? std::string("/bin/sh") : (dir / ("s" + std::to_string(i + 1))).string()) +
            "\n");
  WriteScript(program, "#!" + (dir / "s2").string() + "\n");
  const TPostProgramFile five(program.string());
  EXPECT_EQ(five.Error(), "");
  EXPECT_EQ(five.Interpreters().size(), 5u);
  EXPECT_EQ(five.Identity().Interpreters.back().RealFile, sh);
  WriteScript(program, "#!" + (dir / "s1").string() + "\n");
  const TPostProgramFile six(program.string());
  EXPECT_EQ(six.Error(), "its chain of interpreters is longer than 5");
  EXPECT_TRUE(six.Interpreters().empty());
}

TEST(PostPrograms, AnAnswerRememberedBeforeInterpretersWerePinnedAsksOnceMore) {
  TempDir dir;
  const fs::path tool = dir / "tool";
  WriteScript(tool, "#!/bin/sh\nexit 0\n");
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {Program(tool.string(), "[FILENAME]")};
  const TPostProgramIdentity id = PostProgramIdentity(tool.string());
  ASSERT_EQ(id.Interpreters.size(), 1u);
  TMemoryPostProgramApprovals stored;
  stored.Approved.push_back(Sha256Hex(PostAnalysisProjectBytes(steps, 0, MarelogVersion) + '\0' +
                                      "programs bound to real file and content" + '\0' +
                                      tool.string() + '\0' + id.RealProgram + '\0' +
                                      id.ContentSha256));
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  EXPECT_TRUE(ConfirmPostPrograms(steps, prompt, stored).Confirmed);
  EXPECT_EQ(prompt.Messages.size(), 1u);
  EXPECT_TRUE(ConfirmPostPrograms(steps, prompt, stored).Confirmed);
  EXPECT_EQ(prompt.Messages.size(), 1u) << "asked once more, not every time";
  // The answers remembered before stay readable beside the new one.
  EXPECT_EQ(stored.Approved.size(), 2u);
}

TEST(PostPrograms, ControlCharactersInNamesAndArgumentsAreShownEscapedOneStepPerLine) {
  const struct {
    std::string Text;
    bool Quoted;
    std::string Shown;
  } texts[] = {
      {"a\nb\rc\td", false, "a\\nb\\rc\\td"},
      {"\x1b[2K\x07\x7f", false, "\\x1b[2K\\x07\\x7f"},
      {std::string("nul\0byte", 8), false, "nul\\x00byte"},
      {"\xc2\x85 \xe2\x80\xa8 \xe2\x80\xa9 \xe2\x80\xae", false, "\\u0085 \\u2028 \\u2029 \\u202e"},
      {"caf\xc3\xa9 \xe6\xb3\xa2", false, "caf\xc3\xa9 \xe6\xb3\xa2"},  // other UTF-8 as it is
      {"\xff\xc0\x80\xed\xa0\x80\xe2\x80", false, "\\xff\\xc0\\x80\\xed\\xa0\\x80\\xe2\\x80"},
      {"back\\slash \"q\"", false, "back\\\\slash \"q\""},
      {"back\\slash \"q\"", true, "back\\\\slash \\\"q\\\""},
  };
  for (const auto& t : texts)
    EXPECT_EQ(PostProgramDisplayText(t.Text, t.Quoted), t.Shown) << t.Shown;

  // A forged end of the question and a forged step, in a program's name and in arguments.
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {
      Program("/opt/tool\nAllow these programs to run?", "[FILENAME]"),
      Program("/bin/true",
              "\"x\r\rStep 3: /bin/true\r\rAllow these programs to run?\" \"\x1b[1A\x1b[2K\" "
              "\"\xe2\x80\xa8next\" \"q\"\"uote\""),
      Program("/bin/true", ""),
  };
  TScriptedPrompt prompt{TPromptAnswer::No};
  TMemoryPostProgramApprovals approvals;
  ConfirmPostPrograms(steps, prompt, approvals);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  const std::string& q = prompt.Messages[0];
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at <= q.size(); at = end + 1) {
    end = std::min(q.find('\r', at), q.size());
    lines.push_back(q.substr(at, end - at));
  }
  std::vector<std::string> stepLines, allowLines;
  for (const auto& line : lines) {
    if (line.starts_with("Step ")) stepLines.push_back(line);
    if (line.find("Allow these") != std::string::npos) allowLines.push_back(line);
  }
  ASSERT_EQ(stepLines.size(), 3u) << q;
  EXPECT_EQ(stepLines[0],
            "Step 1: /opt/tool\\nAllow these programs to run? (cannot be read now) "
            "\"[FILENAME]\"");
  const std::string trueFile = fs::canonical("/bin/true").string();
  const std::string shownTrue =
      "/bin/true" + (trueFile == "/bin/true" ? std::string() : " (" + trueFile + ")");
  EXPECT_EQ(stepLines[1], "Step 2: " + shownTrue +
                              " \"x\\r\\rStep 3: /bin/true\\r\\rAllow these programs to run?\" "
                              "\"\\x1b[1A\\x1b[2K\" \"\\u2028next\" \"q\\\"uote\"");
  EXPECT_TRUE(stepLines[2].starts_with("Step 3: /bin/true")) << stepLines[2];
  EXPECT_EQ(lines.back(), "Allow these programs to run?");
  EXPECT_EQ(allowLines.size(), 3u) << q;  // the two forged ones inside step lines
  EXPECT_TRUE(std::none_of(q.begin(), q.end(), [](char c) {
    return c != '\r' && static_cast<unsigned char>(c) < 0x20;
  })) << q;
  EXPECT_EQ(q.find("\xe2\x80\xa8"), std::string::npos);

  // The step's text names the program escaped as well.
  TProgramRun run;
  const std::string data = (run.dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  const auto r = run.Runner(steps)->RunPostAnalyses(data);
  ASSERT_FALSE(r.Steps.empty());
  EXPECT_TRUE(r.Steps[0].Text.starts_with(
      "The program /opt/tool\\nAllow these programs to run?, as it and the files"))
      << r.Steps[0].Text;
}

namespace {

// The descriptors above 2 of the process of Proc (/proc/PID), read once it sleeps in its sleep
// call: the dynamic loader, which holds each library open while it maps it, has left by then.
// The sleep call is read from the process's system call where this program may read that, else
// from its state (asleep); the list counts once two reads agree and each entry names a file.
// Empty: not so within 60 s.
std::optional<std::vector<std::string>> DescriptorsAbove2WhenAsleep(const fs::path& Proc) {
  const auto asleep = [&] {
    if (ReadFileIfAny(Proc / "comm") != "sleep\n") return false;
    const std::string call = ReadFileIfAny(Proc / "syscall");
    if (!call.empty()) {
      long number = -1;
      std::istringstream(call) >> number;  // "running" while it runs
      return number == SYS_nanosleep || number == SYS_clock_nanosleep;
    }
    // "PID (NAME) STATE ...": the state follows the name's last parenthesis.
    const std::string stat = ReadFileIfAny(Proc / "stat");
    const std::size_t name = stat.rfind(')');
    return name != std::string::npos && stat.compare(name, 3, ") S") == 0;
  };
  const auto list = [&]() -> std::optional<std::vector<std::string>> {
    std::vector<std::string> above2;
    std::error_code ec;
    for (fs::directory_iterator it(Proc / "fd", ec), end; !ec && it != end; it.increment(ec)) {
      if (std::stoi(it->path().filename().string()) <= 2) continue;
      const fs::path target = fs::read_symlink(it->path(), ec);
      if (ec || target.empty()) return std::nullopt;
      above2.push_back(target.string());
    }
    if (ec) return std::nullopt;
    std::sort(above2.begin(), above2.end());
    return above2;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::optional<std::vector<std::string>> earlier;
  while (std::chrono::steady_clock::now() < deadline) {
    std::optional<std::vector<std::string>> now;
    if (asleep()) now = list();
    if (now && earlier && *now == *earlier && asleep()) return now;
    earlier = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

}  // namespace

TEST(PostPrograms, AStartedProgramHasOnlyItsStandardDescriptors) {
  TempDir dir;
  const fs::path pidFile = dir / "pid.txt";
  const std::string data = (dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  // A file of this program opened without close-on-exec, as std::ifstream and fopen open them.
  const fs::path secret = dir / "secret.txt";
  WriteFileBytes(secret, "keep out\n");
  FILE* leaked = std::fopen(secret.c_str(), "r");
  ASSERT_NE(leaked, nullptr);
  // The started shell tells its process number and becomes a sleep, which holds what the shell
  // was given (and not the shell's own descriptors, which close on exec); its descriptors are
  // read from here.
  const std::string body = "echo $$ > \"" + pidFile.string() + ".part\" && mv \"" +
                           pidFile.string() + ".part\" \"" + pidFile.string() +
                           "\" && exec sleep 120";
  const fs::path script = dir / "wait.sh";
  WriteScript(script, "#!/bin/sh\n" + body + "\n");
  std::string quoted = body;
  for (std::size_t at = 0; (at = quoted.find('"', at)) != std::string::npos; at += 2)
    quoted.insert(at, 1, '"');
  const struct {
    const char* What;
    std::string Program, Arguments;
  } cases[] = {
      {"a compiled program", "/bin/sh", "-c \"" + quoted + "\""},
      {"a script", script.string(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove(pidFile);
    std::string error;
    const auto r = RunProgramStepStarted(c.Program, c.Arguments, data, error);
    ASSERT_EQ(r.Steps.size(), 1u);
    ASSERT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text << " " << error;
    const std::string pidText = WaitForText(pidFile);
    ASSERT_FALSE(pidText.empty());
    const pid_t pid = static_cast<pid_t>(std::stol(pidText));
    const std::optional<std::vector<std::string>> above2 =
        DescriptorsAbove2WhenAsleep("/proc/" + pidText);
    kill(pid, SIGKILL);
    ASSERT_TRUE(above2.has_value()) << "the sleep did not settle in its sleep call";
    // A script is read by its interpreter under its own name, not through a descriptor of this
    // program.
    EXPECT_EQ(*above2, std::vector<std::string>{});
  }
  std::fclose(leaked);
}

TEST(PostPrograms, EveryWayOfClosingDescriptorsLeavesOnlyThoseKept) {
  for (const auto method : {TDescriptorClosing::CloseRange, TDescriptorClosing::ProcList,
                            TDescriptorClosing::UpToLimit}) {
    SCOPED_TRACE(static_cast<int>(method));
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    // Descriptors without close-on-exec, a kept one among them.
    std::vector<int> opened;
    for (int i = 0; i < 6; ++i) opened.push_back(open("/dev/null", O_RDONLY));
    ASSERT_TRUE(std::all_of(opened.begin(), opened.end(), [](int fd) { return fd > 2; }));
    std::vector<int> keep = {opened[2], report[1]};
    std::sort(keep.begin(), keep.end());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A low limit, so that closing up to it is quick (the descriptors are all below it).
      rlimit limit{};
      getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = std::max<rlim_t>(256, static_cast<rlim_t>(keep.back()) + 1);
      setrlimit(RLIMIT_NOFILE, &limit);
      int left[64];
      int n = 0;
      if (!CloseDescriptorsAbove2(keep, method)) {
        n = -1;  // not available here
      } else {
        for (int fd = 3; fd < static_cast<int>(limit.rlim_cur) && n < 64; ++fd)
          if (fcntl(fd, F_GETFD) != -1) left[n++] = fd;
      }
      [[maybe_unused]] ssize_t w = write(report[1], &n, sizeof n);
      if (n > 0) w = write(report[1], left, sizeof(int) * static_cast<std::size_t>(n));
      _exit(0);
    }
    close(report[1]);
    int n = 0;
    ASSERT_EQ(read(report[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
    std::vector<int> left(static_cast<std::size_t>(std::max(n, 0)));
    std::size_t got = 0;
    while (got < left.size() * sizeof(int)) {
      const ssize_t r = read(report[0], reinterpret_cast<char*>(left.data()) + got,
                             left.size() * sizeof(int) - got);
      ASSERT_GT(r, 0);
      got += static_cast<std::size_t>(r);
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(report[0]);
    for (const int fd : opened) close(fd);
    if (n < 0) {
      EXPECT_EQ(method, TDescriptorClosing::CloseRange) << "only close_range may be missing";
      continue;
    }
    EXPECT_EQ(left, keep);
  }
}

TEST(PostPrograms, AFileThatOthersCouldReplaceIsRefusedAndTheOthersRunByTheirRealName) {
  // Someone else: a user that is neither this one nor root (chown needs root).
  constexpr uid_t kOther = 65534;
  const bool root = geteuid() == 0;
  TempDir dir;
  const std::string data = (dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  const fs::path marker = dir / "ran.txt";
  // The lab's script prints its own name and the table that lies beside it.
  const std::string part = "\"" + marker.string() + ".part\"";
  const std::string body = "printf '%s\\n' \"$0\" > " + part +
                           "\ncat \"$(dirname \"$0\")/table.txt\" >> " + part + "\nmv " + part +
                           " \"" + marker.string() + "\"\n";
  const auto mode = [](const fs::path& p, mode_t m) { ASSERT_EQ(::chmod(p.c_str(), m), 0) << p; };
  const auto owner = [](const fs::path& p) {
    ASSERT_EQ(::lchown(p.c_str(), kOther, kOther), 0) << p;
  };
  // Every case gets a fresh lab folder (0755) holding tool.sh (0755, "#!/bin/sh"), table.txt,
  // args.sh (a script for /bin/sh), a folder sub/ with a copy of tool.sh, and interp/sh, a link
  // to /bin/sh, for a tool whose first line names it (ishtool.sh).
  const fs::path lab = dir / "lab";
  const fs::path tool = lab / "tool.sh", args = lab / "args.sh", sub = lab / "sub";
  const fs::path interp = lab / "interp", itool = lab / "ishtool.sh";
  const struct {
    const char* What;
    std::string Program, Arguments;
    std::function<void()> Change;
    std::string Refusal;  // empty: started, and it printed Seen as its own name
    std::string Seen = {};
    bool NeedsRoot = false;
  } cases[] = {
      {"a script in the user's folder", tool.string(), "", [] {}, "", tool.string()},
      {"a script named through a link", (dir / "link.sh").string(), "",
       [&] { fs::create_symlink(tool, dir / "link.sh"); }, "", tool.string()},
      {"a script that its group may write", tool.string(), "", [&] { mode(tool, 0775); },
       "the program " + tool.string() + " can be written by others than you and root (mode 0775)"},
      {"a script that everyone may write", tool.string(), "", [&] { mode(tool, 0757); },
       "the program " + tool.string() + " can be written by others than you and root (mode 0757)"},
      {"a script of another user", tool.string(), "", [&] { owner(tool); },
       "the program " + tool.string() + " belongs to user 65534, not to you or root", "", true},
      {"a script in a folder that its group may write", tool.string(), "", [&] { mode(lab, 0775); },
       "the folder " + lab.string() + ", in which the program " + tool.string() +
           " lies, can be written by others than you and root (mode 0775)"},
      {"a script in a folder of another user", tool.string(), "", [&] { owner(lab); },
       "the folder " + lab.string() + ", in which the program " + tool.string() +
           " lies, belongs to user 65534, not to you or root",
       "", true},
      {"a script of the user in a sticky folder that everyone may write", tool.string(), "",
       [&] { mode(lab, 01777); }, "", tool.string()},
      {"a script of another user in a sticky folder", tool.string(), "",
       [&] {
         mode(lab, 01777);
         owner(tool);
       },
       "the folder " + lab.string() + ", in which the program " + tool.string() +
           " lies, can be written by others than you and root (mode 1777), and " + tool.string() +
           " in it belongs to user 65534",
       "", true},
      {"a folder of another user in a sticky folder", (sub / "tool.sh").string(), "",
       [&] {
         mode(lab, 01777);
         owner(sub);
       },
       "the folder " + lab.string() + ", in which the program " + (sub / "tool.sh").string() +
           " lies, can be written by others than you and root (mode 1777), and " + sub.string() +
           " in it belongs to user 65534",
       "", true},
      {"an interpreter in a folder that everyone may write", itool.string(), "",
       [&] { mode(interp, 0777); },
       "the folder " + interp.string() + ", in which its interpreter " + (interp / "sh").string() +
           " lies, can be written by others than you and root (mode 0777)"},
      {"a script for /bin/sh in the user's folder", "/bin/sh", "\"" + args.string() + "\"", [] {},
       "", args.string()},
      {"a script for /bin/sh in a folder that everyone may write", "/bin/sh",
       "\"" + args.string() + "\"", [&] { mode(lab, 0777); },
       "the folder " + lab.string() + ", in which the file " + args.string() +
           " named in its arguments lies, can be written by others than you and root (mode "
           "0777)"},
      {"a script for /bin/sh that everyone may write", "/bin/sh", "\"" + args.string() + "\"",
       [&] { mode(args, 0646); },
       "the file " + args.string() +
           " named in its arguments can be written by others than you and root (mode 0646)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.NeedsRoot && !root) continue;
    fs::remove_all(lab);
    fs::remove(dir / "link.sh");
    fs::remove(marker);
    fs::create_directories(sub);
    fs::create_directories(interp);
    mode(lab, 0755);
    WriteFileBytes(tool, "#!/bin/sh\n" + body);
    WriteFileBytes(sub / "tool.sh", "#!/bin/sh\n" + body);
    WriteFileBytes(itool, "#!" + (interp / "sh").string() + "\n" + body);
    WriteFileBytes(args, body);
    WriteFileBytes(lab / "table.txt", "h 0.1\n");
    WriteFileBytes(sub / "table.txt", "h 0.1\n");
    fs::create_symlink("/bin/sh", interp / "sh");
    for (const fs::path& f : {tool, sub / "tool.sh", itool, args}) mode(f, 0755);
    c.Change();
    const TDynamicVectorDataAcqPostAnalysisOptions steps = {Program(c.Program, c.Arguments)};
    TStubWorkers workers;
    const TPostStepKinds kinds = StubStepKinds(workers);
    std::string error;
    int starts = 0;
    auto runner = TPostProcessDataAcquisition::Create(steps, kinds, nullptr,
                                                      [&](const TPostProgramLaunch& launch) {
                                                        ++starts;
                                                        return StartPostProgram(launch, &error);
                                                      });
    const TPostProgramPermit permit = PermitPostPrograms(steps);
    ASSERT_EQ(permit.Calls.size(), 1u);
    // The question says it already.
    EXPECT_EQ(permit.Calls[0].Unsafe, c.Refusal);
    const std::string question = PostProgramsQuestion(permit.Calls);
    EXPECT_EQ(
        question.find("\r    it will not be started: " + c.Refusal + "\r") == std::string::npos,
        c.Refusal.empty())
        << question;
    runner->AllowPrograms(permit);
    const auto r = runner->RunPostAnalyses(data);
    ASSERT_EQ(r.Steps.size(), 1u);
    if (!c.Refusal.empty()) {
      EXPECT_FALSE(r.Steps[0].Succeeded);
      EXPECT_EQ(r.Steps[0].Text, "The program " + c.Program + " was not started: " + c.Refusal);
      EXPECT_EQ(starts, 0);
      continue;
    }
    EXPECT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text << " " << error;
    EXPECT_EQ(WaitForText(marker), c.Seen);
    EXPECT_EQ(ReadFileIfAny(marker), c.Seen + "\nh 0.1\n");
  }
}

namespace {

// Waits until a detached program has put its whole output into File (by a rename), at most 30 s.
std::string WaitForOutput(const fs::path& File) {
  std::string text;
  EXPECT_TRUE(StepUntil(
      [&] {
        text = ReadFileIfAny(File);
        return !text.empty();
      },
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, "the program's output",
      std::chrono::seconds(30)));
  return text;
}

// A program for env's lines: writes its $0 and its arguments in brackets, then its environment
// sorted, to Output (whole, by a rename). Absolute names: env may have given it no PATH.
std::string PrinterScript(const fs::path& Output) {
  const std::string out = "\"" + Output.string() + "\"";
  return "#!/bin/sh\n{ for a in \"$0\" \"$@\"; do printf '[%s]' \"$a\"; done; echo; "
         "/usr/bin/env | /usr/bin/sort; } > " +
         out + ".part\n/bin/mv " + out + ".part " + out + "\n";
}

// Starts Program with Argument as the system does (the kernel reads its first line, env takes
// its line apart) and waits for it to end.
void StartAsTheSystemDoes(const fs::path& Program, const std::string& Argument) {
  std::string program = Program.string(), argument = Argument;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
}

}  // namespace

TEST(PostPrograms, EnvLinesAreTakenApartAsEnvTakesThemApart) {
  // Each line is started once by the system (the real env) and once as a step, which starts the
  // program env would start itself: both give the printer the same arguments and environment.
  TempDir dir;
  const fs::path bin = dir / "bin", bin2 = dir / "bin2", out = dir / "out.txt";
  fs::create_directories(bin);
  fs::create_directories(bin2);
  WriteScript(bin / "marelog-print", PrinterScript(out));
  WriteScript(bin2 / "marelog-print", PrinterScript(out));
  fs::create_symlink("/usr/bin/env", bin / "myenv");
  fs::copy_file("/usr/bin/env", bin / "envcopy");
  fs::permissions(bin / "envcopy", fs::perms::owner_all);
  const TPathSetting path(bin.string() + ":/usr/bin:/bin");
  const TPathSetting t("from the environment", "MARELOG_T");
  const TPathSetting b("1", "MARELOG_B");
  const std::string print = (bin / "marelog-print").string();
  const std::string lines[] = {
      "/usr/bin/env -S marelog-print --quiet",
      "/usr/bin/env -S marelog-print 'a b' \"c\\td\" e\\_f \"g\\_h\" '' # a comment",
      "/usr/bin/env -S marelog-print ${MARELOG_T}x \"${MARELOG_NONE}\" ${MARELOG_NONE} 'it\\'s' "
      "a\\$b\\#c",
      "/usr/bin/env -S marelog-print \"a\\nb\" \\c ignored",
      "/usr/bin/env -S -u MARELOG_T MARELOG_B=2 MARELOG_B=3 marelog-print",
      "/usr/bin/env -S -uMARELOG_T --unset=HOME --u MARELOG_B marelog-print",
      "/usr/bin/env -S -i MARELOG_B=1 " + print + " x",
      "/usr/bin/env -iS " + print + " q",
      "/usr/bin/env -S --ignore-env " + print + " p",
      "/usr/bin/env -S - MARELOG_B=4 " + print + " m",
      "/usr/bin/env --split-string=marelog-print -- y",
      "/usr/bin/env --spl=marelog-print",
      "/usr/bin/env -S -- marelog-print z",
      "/usr/bin/env -S -S marelog-print\\_nested",
      "/usr/bin/env -S PATH=" + bin2.string() + " marelog-print",
      "/usr/bin/../bin/env marelog-print",
      (bin / "myenv").string() + " -S marelog-print l",
      (bin / "envcopy").string() + " -S marelog-print c",
  };
  const fs::path program = dir / "tool";
  const std::string data = (dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  for (const auto& line : lines) {
    SCOPED_TRACE(line);
    WriteScript(program, "#!" + line + "\n");
    fs::remove(out);
    StartAsTheSystemDoes(program, data);
    const std::string bySystem = ReadFileIfAny(out);
    ASSERT_EQ(bySystem.find('['), 0u) << bySystem;
    fs::remove(out);
    std::string error;
    const auto r = RunProgramStepStarted(program.string(), "[FILENAME]", data, error);
    ASSERT_EQ(r.Steps.size(), 1u);
    ASSERT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text << " " << error;
    EXPECT_EQ(WaitForOutput(out), bySystem);
    // The file env starts (the printer's $0) is the interpreter that is pinned.
    const TPostProgramFile file(program.string());
    ASSERT_EQ(file.Error(), "");
    ASSERT_EQ(file.Interpreters().size(), 2u);
    EXPECT_TRUE(file.Interpreters()[0].FoundByEnv);
    EXPECT_EQ(file.Identity().Interpreters[0].RealFile,
              fs::canonical(bySystem.substr(1, bySystem.find(']') - 1)).string());
  }
}

TEST(PostPrograms, TheProgramThatEnvStartsIsHeldToTheInterpreterRules) {
  // A folder that anyone may write lies ahead of the user's tool on PATH: it is left out of the
  // PATH that a program step starts with, so env finds the user's tool; a line that puts it on
  // PATH itself is refused.
  TempDir dir;
  const fs::path open = dir / "open", bin = dir / "bin", tool = bin / "tool";
  const fs::path program = dir / "prog";
  fs::create_directories(open);
  fs::create_directories(bin);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  WriteScript(tool, "#!/bin/sh\nexit 0\n");
  fs::create_symlink("/usr/bin/env", bin / "myenv");
  fs::create_symlink("/usr/bin/env", open / "env");
  fs::copy_file("/usr/bin/env", bin / "envcopy");
  fs::permissions(bin / "envcopy", fs::perms::owner_all);
  const TPathSetting path(open.string() + ":" + bin.string() + ":/usr/bin:/bin");
  const struct {
    std::string Line;
    std::string Refusal;  // empty: started
  } cases[] = {
      {"/usr/bin/env tool", ""},
      {"/usr/bin/env -S tool --quiet", ""},
      {"/usr/bin/env -S MARELOG_V=1 tool", ""},
      {"/usr/bin/env -S -u HOME tool", ""},
      {"/usr/bin/env -S -- tool", ""},
      {"/usr/bin/env --split-string=tool", ""},
      {"/usr/bin/../bin/env tool", ""},
      {(bin / "myenv").string() + " tool", ""},
      {(bin / "envcopy").string() + " -S tool", ""},
      {(open / "env").string() + " -S tool",
       "the folder " + open.string() + ", in which its interpreter " + (open / "env").string() +
           " lies, can be written by others than you and root (mode 0777)"},
      // Every folder of a PATH that the line sets is held to the rules, the open one too.
      {"/usr/bin/env -S PATH=" + open.string() + ":" + bin.string() + " tool",
       "the folder " + open.string() +
           " of the PATH that the first line of the program sets can be written by others than "
           "you and root (mode 0777)"},
      {"/usr/bin/env -S PATH=" + bin.string() + " tool", ""},
      {"/usr/bin/env -S " + tool.string() + " --quiet", ""},
  };
  TProgramRun run;
  const std::string data = (run.dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    WriteScript(program, "#!" + c.Line + "\nexit 0\n");
    const TDynamicVectorDataAcqPostAnalysisOptions steps = {Program(program.string(), "")};
    const TPostProgramPermit permit = PermitPostPrograms(steps);
    ASSERT_EQ(permit.Calls.size(), 1u);
    EXPECT_EQ(permit.Calls[0].Unsafe, c.Refusal);
    // The question lists the tool that env starts, and why it will not be started.
    const std::string question = PostProgramsQuestion(permit.Calls);
    EXPECT_NE(question.find("\r    runs with " + tool.string() + " ("), std::string::npos)
        << question;
    EXPECT_EQ(question.find("it will not be started: " + c.Refusal + "\r") != std::string::npos,
              !c.Refusal.empty())
        << question;
    run.started.clear();
    auto runner = run.Runner(steps);
    runner->AllowPrograms(permit);
    const auto r = runner->RunPostAnalyses(data);
    ASSERT_EQ(r.Steps.size(), 1u);
    if (c.Refusal.empty()) {
      EXPECT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text;
      EXPECT_EQ(run.started.size(), 1u);
      continue;
    }
    EXPECT_EQ(r.Steps[0].Text,
              "The program " + program.string() + " was not started: " + c.Refusal);
    EXPECT_TRUE(run.started.empty());
  }
}

TEST(PostPrograms, AProgramThatEnvSplitStartsIsListedStartedAndPinned) {
  TempDir dir;
  const fs::path bin = dir / "bin", tool = bin / "tool", program = dir / "prog";
  const fs::path marker = dir / "ran.txt";
  fs::create_directories(bin);
  const auto writeTool = [&](const std::string& word) {
    WriteScript(tool, "#!/bin/sh\necho " + word + " \"$@\" > \"" + marker.string() + "\"\n");
  };
  writeTool("tool");
  WriteScript(program, "#!/usr/bin/env -S tool --quiet\n");
  const TPathSetting path(bin.string() + ":/usr/bin:/bin");
  const std::string data = (dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {Program(program.string(), "[FILENAME]")};
  TMemoryPostProgramApprovals approvals;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  const TPostProgramPermit permit = ConfirmPostPrograms(steps, prompt, approvals);
  ASSERT_TRUE(permit.Confirmed);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("\r    runs with " + tool.string() +
                                    " (tool on PATH, as env finds it for the first line "
                                    "\"#!/usr/bin/env -S tool --quiet\", with \"--quiet\")\r"),
            std::string::npos)
      << prompt.Messages[0];
  TStubWorkers workers;
  const TPostStepKinds kinds = StubStepKinds(workers);
  std::string error;
  const auto runWith = [&](const TPostProgramPermit& p) {
    auto runner = TPostProcessDataAcquisition::Create(
        steps, kinds, nullptr,
        [&](const TPostProgramLaunch& launch) { return StartPostProgram(launch, &error); });
    runner->AllowPrograms(p);
    return runner->RunPostAnalyses(data);
  };
  auto r = runWith(permit);
  ASSERT_EQ(r.Steps.size(), 1u);
  EXPECT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text << " " << error;
  // env's arguments, then the script's name and the step's arguments.
  EXPECT_EQ(WaitForText(marker), "tool --quiet " + program.string() + " " + data);

  // A rewrite of the tool asks again and is not started with the permit given before.
  writeTool("rewritten");
  fs::remove(marker);
  r = runWith(permit);
  ASSERT_EQ(r.Steps.size(), 1u);
  EXPECT_EQ(r.Steps[0].Text, "The interpreter " + tool.string() + " of the program " +
                                 program.string() +
                                 " was changed after this post-analysis project was confirmed, "
                                 "so the program was not started; confirm the project again to "
                                 "run it");
  TScriptedPrompt asked{TPromptAnswer::No};
  EXPECT_FALSE(ConfirmPostPrograms(steps, asked, approvals).Confirmed);
  EXPECT_EQ(asked.Messages.size(), 1u);
  EXPECT_FALSE(fs::exists(marker));
}

TEST(PostPrograms, AnEnvLineThatCannotBeTakenApartIsRefusedWithItsReason) {
  TempDir dir;
  const fs::path bin = dir / "bin", program = dir / "prog";
  fs::create_directories(bin);
  WriteScript(bin / "tool", "#!/bin/sh\nexit 0\n");
  const TPathSetting path(bin.string() + ":/usr/bin:/bin");
  const std::string noProgram = "it gives env no program to start";
  const struct {
    std::string Line;
    std::string Why;  // as the question and the step show it
  } cases[] = {
      {"/usr/bin/env -S 'tool", "no terminating quote in -S string"},
      {"/usr/bin/env -S tool\\q", "invalid sequence '\\\\q' in -S"},
      {"/usr/bin/env -S tool\\", "invalid backslash at end of string in -S"},
      {"/usr/bin/env -S \"a\\cb\"", "'\\\\c' must not appear in double-quoted -S string"},
      {"/usr/bin/env -S tool $HOME", "only ${VARNAME} expansion is supported, error at: $HOME"},
      {"/usr/bin/env -S tool ${1x}", "only ${VARNAME} expansion is supported, error at: ${1x}"},
      {"/usr/bin/env -i tool", "invalid option -- ' ' (use -S to pass options in a first line)"},
      {"/usr/bin/env -S -q tool", "invalid option -- 'q'"},
      {"/usr/bin/env -S --bogus tool", "unrecognized option '--bogus'"},
      {"/usr/bin/env -S --i tool", "option '--i' is ambiguous"},
      {"/usr/bin/env -S --ignore-environment=x tool",
       "option '--ignore-environment' doesn't allow an argument"},
      {"/usr/bin/env -S -u", "option requires an argument -- 'u'"},
      {"/usr/bin/env -S --unset", "option '--unset' requires an argument"},
      {"/usr/bin/env -S -u A=B tool", "cannot unset 'A=B': Invalid argument"},
      // Options of env that change where or how the program runs, or run none.
      {"/usr/bin/env -C /tmp tool", "env's option -C is not taken apart here"},
      {"/usr/bin/env -S --chdir=/ tool", "env's option --chdir is not taken apart here"},
      {"/usr/bin/env -vS tool", "env's option -v is not taken apart here"},
      {"/usr/bin/env -S --ignore-signal=PIPE tool",
       "env's option --ignore-signal is not taken apart here"},
      {"/usr/bin/env -S --def tool", "env's option --default-signal is not taken apart here"},
      {"/usr/bin/env --help", "env's option --help is not taken apart here"},
      // Lines after which env would start the script itself again.
      {"/usr/bin/env", noProgram},
      {"/usr/bin/env X=1", noProgram},
      {"/usr/bin/env -S -i", noProgram},
      {"/usr/bin/env -S X=1 Y=2", noProgram},
      {"/usr/bin/env -S --", noProgram},
      {"/usr/bin/env -S # tool", noProgram},
  };
  TProgramRun run;
  const std::string data = (run.dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    WriteScript(program, "#!" + c.Line + "\nexit 0\n");
    const std::string refusal =
        "the first line of the program cannot be taken apart as env takes it apart (" + c.Why + ")";
    EXPECT_EQ(TPostProgramFile(program.string()).Error(), refusal);
    const TDynamicVectorDataAcqPostAnalysisOptions steps = {Program(program.string(), "")};
    const TPostProgramPermit permit = PermitPostPrograms(steps);
    ASSERT_EQ(permit.Calls.size(), 1u);
    EXPECT_EQ(permit.Calls[0].Unsafe, refusal);
    run.started.clear();
    auto runner = run.Runner(steps);
    runner->AllowPrograms(permit);
    const auto r = runner->RunPostAnalyses(data);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_FALSE(r.Steps[0].Succeeded);
    EXPECT_EQ(r.Steps[0].Text, "The program " + program.string() + " was not started: " + refusal);
    EXPECT_TRUE(run.started.empty());
  }
}

TEST(PostPrograms, NoToolIsLookedUpInAFolderThatOthersMayWrite) {
  // A stranger's labtool lies in a folder that everyone may write, ahead of the lab's own on
  // PATH. Launchers that look their program up on PATH themselves start the lab's.
  TempDir dir;
  const fs::path open = dir / "open", bin = dir / "bin", program = dir / "prog";
  const fs::path lab = dir / "lab.txt", stranger = dir / "stranger.txt";
  fs::create_directories(open);
  fs::create_directories(bin);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const auto tool = [](const fs::path& Marker) {
    return "#!/bin/sh\necho ran > \"" + Marker.string() + ".part\"\n/bin/mv \"" + Marker.string() +
           ".part\" \"" + Marker.string() + "\"\n";
  };
  WriteScript(open / "labtool", tool(stranger));
  WriteScript(bin / "labtool", tool(lab));
  // env with a byte appended is no env: a launcher of its own.
  WriteFileBytes(bin / "envplus", ReadFileBytes("/usr/bin/env") + "x");
  fs::permissions(bin / "envplus", fs::perms::owner_all);
  const TPathSetting path(open.string() + ":" + bin.string() + ":/usr/bin:/bin");
  const std::string data = (dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  const std::string launchers[] = {"/usr/bin/nohup labtool", "/usr/bin/nice labtool",
                                   "/usr/bin/setsid labtool",
                                   (bin / "envplus").string() + " labtool", "/usr/bin/env labtool"};
  for (const auto& line : launchers) {
    SCOPED_TRACE(line);
    fs::remove(lab);
    fs::remove(stranger);
    WriteScript(program, "#!" + line + "\n");
    std::string error;
    const auto r = RunProgramStepStarted(program.string(), "[FILENAME]", data, error);
    ASSERT_EQ(r.Steps.size(), 1u);
    ASSERT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text << " " << error;
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(lab) || fs::exists(stranger); },
                          "a labtool to run", std::chrono::seconds(30)));
    EXPECT_TRUE(fs::exists(lab));
    EXPECT_FALSE(fs::exists(stranger));
  }

  // The PATH a started program gets holds only the folders that the rules accept.
  const fs::path out = dir / "path.txt";
  WriteScript(program, "#!/bin/sh\nprintf '%s' \"$PATH\" > \"" + out.string() +
                           ".part\"\n/bin/mv \"" + out.string() + ".part\" \"" + out.string() +
                           "\"\n");
  std::string error;
  const auto r = RunProgramStepStarted(program.string(), "[FILENAME]", data, error);
  ASSERT_EQ(r.Steps.size(), 1u);
  ASSERT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text << " " << error;
  EXPECT_EQ(WaitForOutput(out), bin.string() + ":/usr/bin:/bin");

  // A tool that only the left-out folder holds is found nowhere, and the reason is named.
  WriteScript(open / "strangetool", tool(stranger));
  WriteScript(program, "#!/usr/bin/env strangetool\n");
  EXPECT_EQ(TPostProgramFile(program.string()).Error(),
            "its interpreter strangetool is found nowhere on PATH but in " + open.string() +
                ", which is left out of the PATH a program gets: the folder " + open.string() +
                " can be written by others than you and root (mode 0777)");
}

namespace {

// A lab folder with its own labtool (bin, 0755) and a stranger's labtool and evil.sh in a folder
// that everyone may write (open, 0777). Each tool writes its marker file whole (by a rename).
struct TStrangerTree {
  TempDir dir;
  const fs::path open = dir / "open", bin = dir / "bin", program = dir / "prog";
  const fs::path lab = dir / "lab.txt", stranger = dir / "stranger.txt";
  const std::string data = (dir / "t001.dat").string();
  static std::string Tool(const fs::path& Marker) {
    return "#!/bin/sh\necho ran > \"" + Marker.string() + ".part\"\n/bin/mv \"" + Marker.string() +
           ".part\" \"" + Marker.string() + "\"\n";
  }
  TStrangerTree() {
    fs::create_directories(open);
    fs::create_directories(bin);
    EXPECT_EQ(::chmod(open.c_str(), 0777), 0);
    WriteScript(open / "labtool", Tool(stranger));
    WriteScript(open / "evil.sh", Tool(stranger));
    WriteScript(open / "rsp", "-wrapper " + (open / "evil.sh").string() + "\n");
    WriteScript(bin / "labtool", Tool(lab));
    WriteScript(bin / "rc.sh", "MARELOG_RC=1\n");
    WriteFileBytes(data, "x");
  }
  std::string OpenFolderWritable(const fs::path& Folder) const {
    return Folder.string() + " can be written by others than you and root (mode 0777)";
  }
};

}  // namespace

TEST(PostPrograms, APathOrAFileThatTheProjectsOwnTextSetsIsHeldToTheRules) {
  // The variables as a table of lines: a step's own arguments and a script's env line that set
  // PATH, or a variable naming a file, for env or a launcher after it.
  TStrangerTree t;
  const TPathSetting path(t.bin.string() + ":/usr/bin:/bin");
  const std::string o = t.open.string(), b = t.bin.string();
  const std::string byArgs = " of the PATH that its arguments set";
  const std::string byLine = " of the PATH that the first line of the program sets";
  const std::string openOnArgs =
      "the folder " + o + byArgs + " can be written by others than " + "you and root (mode 0777)";
  const std::string openOnLine =
      "the folder " + o + byLine + " can be written by others than " + "you and root (mode 0777)";
  const std::string inOpen = "the folder " + o + ", in which the file " + o + "/evil.sh named in ";
  const std::string relOpen = fs::relative(t.open, fs::current_path()).string();
  const std::string relBin = fs::relative(t.bin, fs::current_path()).string();
  // env -C: its program is looked up and started in the folder env changes to (as env finds it).
  const std::string realBin = fs::canonical(t.bin).string();
  // A name that bash takes in bin but that is too long with bin's name before it.
  std::string longRelativeEvil;
  while (longRelativeEvil.size() < PATH_MAX - 40) longRelativeEvil += "./";
  longRelativeEvil += "../open/evil.sh";
  const std::string inOpenByArgs =
      " named in its arguments lies, can be written by others than "
      "you and root (mode 0777)";
  const std::string openByArgs =
      " named in its arguments can be written by others than you and root (mode 0777)";
  // Links in the user's own folder: ".." after a link is the folder above its target, as the
  // kernel walks the name, not the folder that holds the link.
  fs::create_directories(t.open / "sub");
  fs::create_directories(t.bin / "inner");
  const fs::path toOpen = t.dir / "to-open", toBin = t.dir / "to-bin";
  fs::create_symlink(t.open / "sub", toOpen);
  fs::create_symlink(t.bin / "inner", toBin);
  const std::string lo = toOpen.string(), lb = toBin.string();
  const std::string inOpenFolders = "the folder " + o + ", in which the folder ";
  const std::string lies = " lies, can be written by others than you and root (mode 0777)";
  const std::string made = " could be made, can be written by others than you and root (mode 0777)";
  const struct {
    std::string Line;  // the script's first line; empty: the step runs Program itself
    std::string Program, Arguments;
    std::string Refusal;  // empty: started, and the lab's labtool runs
  } cases[] = {
      // A step that is env, or a launcher with env after it.
      {"", "/usr/bin/env", "PATH=" + o + ":/usr/bin labtool", openOnArgs},
      {"", "/usr/bin/env", "PATH=/usr/bin:" + o + " labtool", openOnArgs},
      {"", "/usr/bin/env", "-i PATH=/usr/bin:" + o + " labtool", openOnArgs},
      {"", "/usr/bin/env", "\"-SPATH=/usr/bin:" + o + " labtool\"", openOnArgs},
      {"", "/usr/bin/env", "--split-string=\"PATH=/usr/bin:" + o + " labtool\"", openOnArgs},
      {"", "/usr/bin/nohup", "/usr/bin/env PATH=/usr/bin:" + o + " labtool", openOnArgs},
      {"", "/usr/bin/env", "BASH_ENV=" + o + "/evil.sh /bin/bash -c labtool",
       inOpen + "its arguments lies, can be written by others than you and root (mode 0777)"},
      {"", "/usr/bin/env", "PATH=" + relOpen + ":/usr/bin labtool",
       "the folder " + o + " (the entry \"" + relOpen + "\"" + byArgs +
           ") can be written by others than you and root (mode 0777)"},
      {"", "/usr/bin/env", "PATH=" + o + "/none:/usr/bin labtool",
       "the folder " + o + ", in which the folder " + o + "/none" + byArgs +
           " could be made, can be written by others than you and root (mode 0777)"},
      {"", "/usr/bin/env", "PATH=[FILENAME]:/usr/bin labtool",
       "the PATH that its arguments set holds [FILENAME], the data file, whose folders cannot "
       "be checked before it is known"},
      // env changes its folder before its execvp looks its program up and the program starts:
      // a relative entry, a relative file or program name is read in that folder, which is held
      // to the rules itself, also when it is not there yet.
      {"", "/usr/bin/env", "-C " + b + " PATH=../open labtool",
       "the folder " + o + " (the entry \"../open\"" + byArgs +
           ") can be written by others than you and root (mode 0777)"},
      {"", "/usr/bin/env", "--chdir=" + relBin + " PATH=:../open labtool",
       "the folder " + o + " (the entry \"../open\"" + byArgs +
           ") can be written by others than you and root (mode 0777)"},
      {"", "/usr/bin/env", "\"-S-C " + b + " PATH=/usr/bin:../open labtool\"",
       "the folder " + o + " (the entry \"../open\"" + byArgs +
           ") can be written by others than you and root (mode 0777)"},
      {"", "/usr/bin/env", "-C " + o + "/none PATH=. labtool",
       "the folder " + o + ", in which the folder " + o +
           "/none to which its arguments have env change (-C) could be made, can be written by "
           "others than you and root (mode 0777)"},
      {"", "/usr/bin/env", "-C " + b + " BASH_ENV=../open/evil.sh /bin/bash -c labtool",
       "the folder " + o + ", in which the file " + realBin + "/../open/evil.sh" + inOpenByArgs},
      // Longer than the system takes once the folder's name is put in front, the name is still
      // looked up there, as env's program opens it.
      {"", "/usr/bin/env", "-C " + b + " BASH_ENV=" + longRelativeEvil + " /bin/bash -c labtool",
       "the folder " + o + ", in which the file " +
           PostProgramShortText(realBin + "/" + longRelativeEvil) + inOpenByArgs},
      {"", "/usr/bin/env", "-C " + b + " ../open/labtool",
       "the folder " + o + ", in which the file " + realBin + "/../open/labtool" + inOpenByArgs},
      {"", "/usr/bin/nohup", "/usr/bin/env -C " + b + " PATH=../open labtool",
       "the folder " + o + " (the entry \"../open\"" + byArgs +
           ") can be written by others than you and root (mode 0777)"},
      // ".." after a link into a folder that everyone may write, also where the entry or the
      // folder env changes to is not there yet.
      {"", "/usr/bin/env", "PATH=" + lo + "/..:/usr/bin labtool",
       inOpenFolders + lo + "/.." + byArgs + lies},
      {"", "/usr/bin/env", "PATH=" + lo + "/../none:/usr/bin labtool",
       inOpenFolders + o + ", in which the folder " + lo + "/../none" + byArgs + " could be made," +
           lies},
      {"", "/usr/bin/env", "-C " + b + " PATH=../to-open/.. labtool",
       inOpenFolders + o + " (the entry \"../to-open/..\"" + byArgs + ")" + lies},
      {"", "/usr/bin/env", "-C " + lo + "/../none PATH=. labtool",
       inOpenFolders + o + ", in which the folder " + lo +
           "/../none to which its arguments have env change (-C) could be made," + lies},
      {"", "/usr/bin/env", "PATH=" + b + "/none/../../open/new:/usr/bin labtool",
       inOpenFolders + b + "/none/../../open/new" + byArgs + made},
      {"/usr/bin/env -S PATH=/usr/bin:/bin:" + lo + "/.. nohup labtool", "", "",
       inOpenFolders + lo + "/.." + byLine + lies},
      // Each entry of a colon list that a variable gives is a file or folder of its own.
      {"", "/usr/bin/env", "LD_LIBRARY_PATH=/usr/lib:" + o + " labtool",
       "the file " + o + openByArgs},
      {"", "/usr/bin/env", "PYTHONPATH=" + b + ":" + relOpen + "/evil.sh labtool",
       "the folder " + o + ", in which the file " + relOpen + "/evil.sh" + inOpenByArgs},
      {"", "/usr/bin/nohup", "/usr/bin/env PERL5LIB=/usr/lib:" + o + " labtool",
       "the file " + o + openByArgs},
      {"", "/usr/bin/env", "-C " + b + " LD_LIBRARY_PATH=/usr/lib:../open labtool",
       "the file " + realBin + "/../open" + openByArgs},
      // A response file holds more arguments.
      {"", "/bin/echo", "@" + o + "/rsp",
       "the folder " + o + ", in which the file " + o +
           "/rsp named in its arguments lies, can be written by others than you and root (mode "
           "0777)"},
      // A script's env line, for env's own program or a launcher after it.
      {"/usr/bin/env -S PATH=/usr/bin:/bin:" + o + " nohup labtool", "", "", openOnLine},
      {"/usr/bin/env -S PATH=/usr/bin:/bin:" + o + " timeout 5 labtool", "", "", openOnLine},
      {"/usr/bin/env -S PATH=/usr/bin:/bin:" + o + " sh -c labtool", "", "", openOnLine},
      {"/usr/bin/env -S nohup env PATH=" + o + " labtool", "", "", openOnLine},
      {"/usr/bin/env -S PATH=/usr/bin:/bin:" + relOpen + " nohup labtool", "", "",
       "the folder " + o + " (the entry \"" + relOpen + "\"" + byLine +
           ") can be written by others than you and root (mode 0777)"},
      {"/usr/bin/env -S BASH_ENV=" + o + "/evil.sh bash -c labtool", "", "",
       inOpen + "the first line of the program lies, can be written by others than you and root "
                "(mode 0777)"},
      {"/usr/bin/env -S nohup env -C " + b + " PATH=../open labtool", "", "",
       "the folder " + o + " (the entry \"../open\"" + byLine +
           ") can be written by others than you and root (mode 0777)"},
      {"/usr/bin/env -S nohup env -C " + o + "/none PATH=. labtool", "", "",
       "the folder " + o + ", in which the folder " + o +
           "/none to which the first line of the program has env change (-C) could be made, can "
           "be written by others than you and root (mode 0777)"},
      {"/usr/bin/env -S nohup env -C " + b + " BASH_ENV=../open/evil.sh bash -c labtool", "", "",
       "the folder " + o + ", in which the file " + realBin +
           "/../open/evil.sh named in the first line of the program lies, can be written by "
           "others than you and root (mode 0777)"},
      {"/usr/bin/env -S GCONV_PATH=/usr/lib:" + o + " nohup labtool", "", "",
       "the file " + o +
           " named in the first line of the program can be written by others than you and root "
           "(mode 0777)"},
      // The user's own folders, and variables that name nothing, stay as they are.
      {"", "/usr/bin/env", "PATH=" + b + ":/usr/bin:/bin labtool", ""},
      {"", "/usr/bin/env", "PATH=" + relBin + ":" + b + "/none:/usr/bin:/bin labtool", ""},
      {"", "/usr/bin/env", "MARELOG_V=plain labtool", ""},
      {"", "/usr/bin/env", "-C " + b + " PATH=.:/usr/bin:/bin labtool", ""},
      {"", "/usr/bin/env", "PATH=" + lb + "/..:/usr/bin:/bin labtool", ""},
      {"", "/usr/bin/env", "-C " + b + " PATH=../to-bin/..:/usr/bin:/bin labtool", ""},
      {"/usr/bin/env -S PATH=" + lb + "/..:/usr/bin:/bin nohup labtool", "", "", ""},
      {"", "/usr/bin/env", "--chdir=" + relBin + " BASH_ENV=rc.sh /bin/bash -c labtool", ""},
      {"", "/usr/bin/env", "LD_LIBRARY_PATH=/usr/lib:" + b + ":" + o + "/none labtool", ""},
      {"", "/usr/bin/env", "MARELOG_V=plain:" + o + "/none: labtool", ""},
      {"", "/usr/bin/env", "BASH_ENV=" + b + "/rc.sh /bin/bash -c labtool", ""},
      {"/usr/bin/env -S PATH=" + b + ":/usr/bin:/bin nohup labtool", "", "", ""},
      {"/usr/bin/env -S nohup env -C " + b + " PATH=.:/usr/bin:/bin labtool", "", "", ""},
      {"/usr/bin/env -S BASH_ENV=" + b + "/rc.sh MARELOG_V=plain bash -c labtool", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line.empty() ? c.Program + " " + c.Arguments : c.Line);
    fs::remove(t.lab);
    fs::remove(t.stranger);
    const std::string program = c.Line.empty() ? c.Program : t.program.string();
    if (!c.Line.empty()) WriteScript(t.program, "#!" + c.Line + "\n");
    const TPostProgramPermit permit = PermitPostPrograms({Program(program, c.Arguments)});
    ASSERT_EQ(permit.Calls.size(), 1u);
    EXPECT_EQ(permit.Calls[0].Unsafe, c.Refusal);
    std::string error;
    const auto r = RunProgramStepStarted(program, c.Arguments, t.data, error);
    ASSERT_EQ(r.Steps.size(), 1u);
    if (!c.Refusal.empty()) {
      EXPECT_FALSE(r.Steps[0].Succeeded);
      EXPECT_EQ(r.Steps[0].Text, "The program " + program + " was not started: " + c.Refusal);
      continue;
    }
    ASSERT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text << " " << error;
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(t.lab) || fs::exists(t.stranger); },
                          "a labtool to run", std::chrono::seconds(30)));
    EXPECT_TRUE(fs::exists(t.lab));
    EXPECT_FALSE(fs::exists(t.stranger));
  }

  // The current folder, as "." or an empty entry, where the program starts: one that everyone
  // may write is refused.
  struct TCurrentFolder {
    fs::path Was = fs::current_path();
    explicit TCurrentFolder(const fs::path& Folder) { fs::current_path(Folder); }
    ~TCurrentFolder() {
      std::error_code ec;
      fs::current_path(Was, ec);
    }
    TCurrentFolder(const TCurrentFolder&) = delete;
    TCurrentFolder& operator=(const TCurrentFolder&) = delete;
  } const inOpenFolder(t.open);
  for (const std::string entry : {".", ""}) {
    WriteScript(t.program, "#!/usr/bin/env -S PATH=/usr/bin:/bin:" + entry + " nohup labtool\n");
    const std::string refusal = "the folder " + o + " (the entry \"" + entry + "\"" + byLine +
                                ") can be written by others than you and root (mode 0777)";
    const TDynamicVectorDataAcqPostAnalysisOptions steps = {Program(t.program.string(), "")};
    const TPostProgramPermit permit = PermitPostPrograms(steps);
    ASSERT_EQ(permit.Calls.size(), 1u);
    EXPECT_EQ(permit.Calls[0].Unsafe, refusal) << entry;
    std::string error;
    const auto r = RunProgramStepStarted(t.program.string(), "", t.data, error);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_EQ(r.Steps[0].Text,
              "The program " + t.program.string() + " was not started: " + refusal);
  }
  // So it does in a list whose other entries name folders; in one whose entries name nothing it
  // is passed as it is. (A current folder that everyone may write, without a labtool.)
  const fs::path shared = t.dir / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  const TCurrentFolder inShared(shared);
  const struct {
    std::string Arguments, Refusal;
  } lists[] = {
      {"LD_LIBRARY_PATH=/usr/lib: labtool", "the file " + shared.string() + openByArgs},
      {"LD_LIBRARY_PATH=/usr/lib::/lib labtool", "the file " + shared.string() + openByArgs},
      {"MARELOG_V=plain: labtool", ""},
  };
  for (const auto& c : lists) {
    SCOPED_TRACE(c.Arguments);
    fs::remove(t.lab);
    const TPostProgramPermit permit = PermitPostPrograms({Program("/usr/bin/env", c.Arguments)});
    ASSERT_EQ(permit.Calls.size(), 1u);
    EXPECT_EQ(permit.Calls[0].Unsafe, c.Refusal);
    std::string error;
    const auto r = RunProgramStepStarted("/usr/bin/env", c.Arguments, t.data, error);
    ASSERT_EQ(r.Steps.size(), 1u);
    if (!c.Refusal.empty()) {
      EXPECT_EQ(r.Steps[0].Text, "The program /usr/bin/env was not started: " + c.Refusal);
      continue;
    }
    ASSERT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text << " " << error;
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(t.lab); }, "the lab's labtool to run",
                          std::chrono::seconds(30)));
  }
}

TEST(PostPrograms, AFileThatAnEnvLineNamesIsPinnedAndAChangeAsksAgain) {
  TStrangerTree t;
  const TPathSetting path(t.bin.string() + ":/usr/bin:/bin");
  const fs::path rc = t.bin / "rc.sh";
  WriteScript(t.program, "#!/usr/bin/env -S BASH_ENV=" + rc.string() + " bash -c labtool\n");
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {Program(t.program.string(), "")};
  TMemoryPostProgramApprovals approvals;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  const TPostProgramPermit permit = ConfirmPostPrograms(steps, prompt, approvals);
  ASSERT_TRUE(permit.Confirmed);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("\r    reads " + fs::canonical(rc).string() + "\r"),
            std::string::npos)
      << prompt.Messages[0];

  WriteScript(rc, "MARELOG_RC=2\n");
  TStubWorkers workers;
  const TPostStepKinds kinds = StubStepKinds(workers);
  std::vector<std::string> started;
  auto runner =
      TPostProcessDataAcquisition::Create(steps, kinds, nullptr, [&](const TPostProgramLaunch& l) {
        started.push_back(l.Program);
        return true;
      });
  runner->AllowPrograms(permit);
  const auto r = runner->RunPostAnalyses(t.data);
  ASSERT_EQ(r.Steps.size(), 1u);
  EXPECT_EQ(r.Steps[0].Text, "The file " + rc.string() +
                                 " named in the first line of the program " + t.program.string() +
                                 " was changed after this post-analysis project was confirmed, "
                                 "so the program was not started; confirm the project again to "
                                 "run it");
  EXPECT_TRUE(started.empty());
  TScriptedPrompt asked{TPromptAnswer::No};
  EXPECT_FALSE(ConfirmPostPrograms(steps, asked, approvals).Confirmed);
  EXPECT_EQ(asked.Messages.size(), 1u);
}

TEST(PostPrograms, AStartedStepNamesTheFoldersLeftOutOfItsPathAndWhy) {
  // The lab's script calls a tool that lies only in a folder left out of the PATH: the tool is
  // not found, inside the script, and the step's report (the log) says which folder was left out.
  TStrangerTree t;
  fs::remove(t.bin / "labtool");
  const fs::path group = t.dir / "group";
  fs::create_directories(group);
  ASSERT_EQ(::chmod(group.c_str(), 0775), 0);
  const TPathSetting path(t.open.string() + ":" + group.string() + ":" + t.bin.string() +
                          ":/usr/bin:/bin:" + t.open.string() + "::");
  // The script tells how its call of labtool ended.
  const fs::path status = t.dir / "status.txt";
  WriteScript(t.program, "#!/bin/sh\nlabtool\necho $? > \"" + status.string() +
                             ".part\"\n/bin/mv \"" + status.string() + ".part\" \"" +
                             status.string() + "\"\n");
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {Program(t.program.string(), "")};
  TStubWorkers workers;
  const TPostStepKinds kinds = StubStepKinds(workers);
  std::string error;
  auto runner = TPostProcessDataAcquisition::Create(
      steps, kinds, nullptr,
      [&](const TPostProgramLaunch& launch) { return StartPostProgram(launch, &error); });
  std::vector<std::string> log;
  runner->OnLog = [&](const std::string& line) { log.push_back(line); };
  runner->AllowPrograms(PermitPostPrograms(steps));
  const auto r = runner->RunPostAnalyses(t.data);
  ASSERT_EQ(r.Steps.size(), 1u);
  ASSERT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text << " " << error;
  const std::string report =
      "Started. The PATH it was given leaves out, so that no tool is looked up there: the folder " +
      t.open.string() + " can be written by others than you and root (mode 0777); the folder " +
      group.string() +
      " can be written by others than you and root (mode 0775); the empty entry, which stands "
      "for whatever folder is current.";
  EXPECT_EQ(r.Steps[0].Text, report);
  EXPECT_NE(
      std::find(log.begin(), log.end(), t.data + ": Step 1 (External Program) done: " + report),
      log.end());
  EXPECT_EQ(WaitForOutput(status), "127\n");
  EXPECT_FALSE(fs::exists(t.stranger));
}

namespace {

// The rename that the start hook makes in the started process, after its last check: From over
// To.
std::array<char, 4096> swapFrom{}, swapTo{};
void SwapAtTheLastMoment() { ::rename(swapFrom.data(), swapTo.data()); }

// A program (a copy of the shell, run with -c), a script whose interpreter is a copy of the
// shell, and a script for the copy that env finds through -S: each writes "checked" into
// dir/ran.txt; Replacement, put under the name of Swapped, writes "replaced".
struct TSwapCase {
  const char* What;
  fs::path Program;
  std::string Arguments;
  fs::path Swapped;
};
struct TSwapTree {
  TempDir dir;
  const fs::path Marker = dir / "ran.txt", Bin = dir / "bin";
  std::vector<TSwapCase> Cases;
  TSwapTree() {
    fs::create_directories(Bin);
    const std::string write = "echo checked > \"" + Marker.string() + "\"";
    for (const char* copy : {"shell", "sh-copy", "marelog-sh"}) {
      fs::copy_file(fs::canonical("/bin/sh"), Bin / copy);
      fs::permissions(Bin / copy, fs::perms::owner_all);
    }
    WriteScript(dir / "tool", "#!" + (Bin / "sh-copy").string() + "\n" + write + "\n");
    WriteScript(dir / "envtool", "#!/usr/bin/env -S marelog-sh -e\n" + write + "\n");
    Cases = {{"a compiled program", Bin / "shell",
              "-c \"echo checked > '" + Marker.string() + "'\"", Bin / "shell"},
             {"the compiled interpreter of a script", dir / "tool", "", Bin / "sh-copy"},
             {"the program that env finds", dir / "envtool", "", Bin / "marelog-sh"}};
  }
  std::string Replacement() const {
    return "#!/bin/sh\necho replaced > \"" + Marker.string() + "\"\n";
  }
  std::string Path() const { return Bin.string() + ":/usr/bin:/bin"; }
};

}  // namespace

TEST(PostPrograms, AFileReplacedAfterTheLastCheckIsNotWhatRuns) {
  TSwapTree t;
  const TPathSetting path(t.Path());
  const std::string data = (t.dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  for (const auto& c : t.Cases) {
    SCOPED_TRACE(c.What);
    fs::remove(t.Marker);
    const fs::path other = t.dir / "replacement";
    WriteScript(other, t.Replacement());
    ASSERT_LT(other.string().size(), swapFrom.size());
    std::snprintf(swapFrom.data(), swapFrom.size(), "%s", other.c_str());
    std::snprintf(swapTo.data(), swapTo.size(), "%s", c.Swapped.c_str());
    // A copy to put back afterwards.
    fs::copy_file(c.Swapped, t.dir / "saved");
    const TScopedTestHook hook(PostProgramStartTestHook(), SwapAtTheLastMoment);
    std::string error;
    const auto r = RunProgramStepStarted(c.Program.string(), c.Arguments, data, error);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_TRUE(r.Steps[0].Succeeded) << r.Steps[0].Text << " " << error;
    // The name was given to the replacement, and the file that was checked ran.
    EXPECT_EQ(ReadFileIfAny(c.Swapped), t.Replacement());
    EXPECT_EQ(WaitForText(t.Marker), "checked");
    fs::rename(t.dir / "saved", c.Swapped);
  }
}

TEST(PostPrograms, ANameSwappedToAndFroDuringStartsNeverRunsTheOtherFile) {
  // Another file and the checked one exchange their names at random moments (up to a few times
  // the time a check and a start take here, at least 40 ms apart) while the steps start: each
  // start is refused or runs the file that was checked, never the other one.
  TSwapTree t;
  const TPathSetting path(t.Path());
  const std::string data = (t.dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  for (const auto& c : t.Cases) {
    SCOPED_TRACE(c.What);
    const fs::path other = t.dir / "other";
    WriteScript(other, t.Replacement());
    // Exchanged twice, back as they were; a file system that cannot exchange names skips.
    for (int twice = 0; twice < 2; ++twice)
      if (renameat2(AT_FDCWD, c.Swapped.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) != 0)
        GTEST_SKIP() << "the file system of " << t.dir.path() << " cannot exchange two names";
    const TDynamicVectorDataAcqPostAnalysisOptions steps = {
        Program(c.Program.string(), c.Arguments)};
    const TPostProgramPermit permit = PermitPostPrograms(steps);
    TStubWorkers workers;
    const TPostStepKinds kinds = StubStepKinds(workers);
    std::string error;
    auto runner = TPostProcessDataAcquisition::Create(
        steps, kinds, nullptr,
        [&](const TPostProgramLaunch& launch) { return StartPostProgram(launch, &error); });
    runner->AllowPrograms(permit);
    // One start without swaps gives the time a start takes on this machine, now: a loaded one
    // takes longer, and the swaps keep pace with it, so that some starts fall between two swaps.
    fs::remove(t.Marker);
    const auto timed = std::chrono::steady_clock::now();
    const auto first = runner->RunPostAnalyses(data);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - timed);
    ASSERT_EQ(first.Steps.size(), 1u);
    ASSERT_TRUE(first.Steps[0].Succeeded) << first.Steps[0].Text << " " << error;
    EXPECT_EQ(WaitForText(t.Marker), "checked");
    const int longest = static_cast<int>(std::max<std::int64_t>(40000, 4 * took.count()));
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      std::minstd_rand random(7);
      std::uniform_int_distribution<int> pause(0, longest);
      while (!stop) {
        renameat2(AT_FDCWD, c.Swapped.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
      }
    });
    int started = 0, refused = 0;
    EXPECT_TRUE(StepUntil([&] { return started >= 10 || HasFailure(); },
                          [&] {
                            fs::remove(t.Marker);
                            const auto r = runner->RunPostAnalyses(data);
                            if (r.Steps.size() != 1 || !r.Steps[0].Succeeded) {
                              ++refused;
                              return;
                            }
                            ++started;
                            EXPECT_EQ(WaitForText(t.Marker), "checked");
                          },
                          "ten started programs"));
    stop = true;
    swapper.join();
    // Put back the name as it was.
    if (ReadFileIfAny(c.Swapped) == t.Replacement())
      renameat2(AT_FDCWD, c.Swapped.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
    RecordProperty(std::string("refused ") + c.What, refused);
  }
}

namespace {

// A rename made once, in the process that starts a step's program, when it forks: after every
// check of the starting process, before the last check of the started one.
std::atomic<bool> swapAtFork{false};
void SwapWhileForking() {
  if (swapAtFork.exchange(false)) ::rename(swapFrom.data(), swapTo.data());
}

}  // namespace

TEST(PostPrograms, AScriptReplacedWhileItsStartIsMadeIsNotStarted) {
  static const bool registered = pthread_atfork(SwapWhileForking, nullptr, nullptr) == 0;
  ASSERT_TRUE(registered);
  TInterpreterTree t;
  const TPathSetting path(t.Path());
  const struct {
    const char* What;
    fs::path Swapped;  // the script that is replaced
    fs::path Named;    // as the start names it
  } cases[] = {
      {"the program's script", t.Tool, t.Tool},
      {"an interpreter that is a script", fs::canonical(t.dir / "bin" / "sh-a"),
       t.dir / "bin" / "interp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    t.Restore();
    WriteScript(t.Tool, "#!" + (t.dir / "bin" / "interp").string() +
                            "\necho \"$MARELOG_INTERP\" > \"" + t.Marker.string() + "\"\n");
    fs::remove(t.Marker);
    const fs::path other = t.dir / "replacement";
    WriteScript(other, "#!/bin/sh\necho replaced > \"" + t.Marker.string() + "\"\n");
    std::snprintf(swapFrom.data(), swapFrom.size(), "%s", other.c_str());
    std::snprintf(swapTo.data(), swapTo.size(), "%s", c.Swapped.c_str());
    swapAtFork = true;
    std::string error;
    const auto r = RunProgramStepStarted(t.Tool.string(), "", t.Data, error);
    swapAtFork = false;
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_FALSE(r.Steps[0].Succeeded);
    // The started process found it replaced and started nothing (it told so before any start).
    EXPECT_EQ(error, c.Named.string() + " was replaced after it was checked");
    EXPECT_FALSE(fs::exists(t.Marker));
  }
  // A script that may not be executed is not started, as the kernel would not start it.
  t.Restore();
  fs::permissions(t.Tool, fs::perms::owner_read | fs::perms::owner_write);
  std::string error;
  const auto r = RunProgramStepStarted(t.Tool.string(), "", t.Data, error);
  ASSERT_EQ(r.Steps.size(), 1u);
  EXPECT_FALSE(r.Steps[0].Succeeded);
  EXPECT_EQ(error, std::system_category().message(EACCES));
}
