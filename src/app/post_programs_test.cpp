#include "automation/post_programs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "app/built_post_steps.h"
#include "app/post_test_support.h"
#include "automation/post_analysis_project.h"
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

TEST(PostPrograms, TheProgramStartedIsTheFileThatWasCheckedEvenWhenReplacedInBetween) {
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
      // A script: its interpreter reads it through the descriptor that was hashed.
      {"a script", dir / "tool.sh", "[FILENAME]"},
      // A compiled program (the shell itself, copied), started through its descriptor.
      {"a compiled program", dir / "shell", "-c \"echo confirmed > '" + marker.string() + "'\""},
  };
  WriteFileBytes(cases[0].Program, script("confirmed"));
  fs::permissions(cases[0].Program, fs::perms::owner_all);
  fs::copy_file(fs::canonical("/bin/sh"), cases[1].Program);
  fs::permissions(cases[1].Program, fs::perms::owner_all);
  for (const auto& c : cases) {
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
    EXPECT_TRUE(replaced) << c.What << ": " << r.Steps[0].Text;
    EXPECT_TRUE(r.Steps[0].Succeeded) << c.What << ": " << r.Steps[0].Text << " " << error;
    EXPECT_EQ(WaitForText(marker), "confirmed") << c.What;
  }
  // A program that cannot be started says so.
  std::string error;
  EXPECT_FALSE(StartPostProgram(TPostProgramLaunch{"/nonexistent", -1, false, {}}, &error));
  EXPECT_FALSE(error.empty());
}
