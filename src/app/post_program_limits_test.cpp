// Program steps at the limits of the system: argument names longer than a name the system takes
// once made absolute, names that cannot be looked up, and arguments longer than a program may
// take.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/post_test_support.h"
#include "automation/forms/console_post_analysis.h"
#include "automation/post_programs.h"
#include "automation/post_runner.h"
#include "testing/scripted_prompt.h"

using namespace marelog::testing;
namespace fs = std::filesystem;

// Named, not anonymous: the test files of a folder are compiled together.
namespace post_program_limits_test {

TDataAcqPostAnalysisOptions Program(const std::string& file, const std::string& args) {
  auto s = Step(file, post_step::kExternalProgram);
  s.ExeArguments = args;
  return s;
}

// The current folder for the scope.
class TCurrentFolder {
 public:
  explicit TCurrentFolder(const fs::path& Folder) : old_(fs::current_path()) {
    fs::current_path(Folder);
  }
  ~TCurrentFolder() { fs::current_path(old_); }
  TCurrentFolder(const TCurrentFolder&) = delete;
  TCurrentFolder& operator=(const TCurrentFolder&) = delete;

 private:
  fs::path old_;
};

// Runs the steps allowed as they are now on Data, recording what would have been started.
struct TRecordedRun {
  TStubWorkers workers;
  TPostStepKinds kinds = StubStepKinds(workers);
  std::vector<std::vector<std::string>> started;
  TPostFileOutcome Run(const TDynamicVectorDataAcqPostAnalysisOptions& steps,
                       const std::string& data) {
    auto runner = TPostProcessDataAcquisition::Create(steps, kinds, nullptr,
                                                      [this](const TPostProgramLaunch& l) {
                                                        started.push_back(l.Arguments);
                                                        return true;
                                                      });
    runner->AllowPrograms(PermitPostPrograms(steps));
    return runner->RunPostAnalyses(data);
  }
};

// The text of a long name as the step texts show it: its first and last 40 bytes.
std::string Shortened(const std::string& name) {
  return name.substr(0, 40) + "..." + name.substr(name.size() - 40) + " (" +
         std::to_string(name.size()) + " bytes)";
}

// A relative name shorter than a name the system takes, padded with "./" so that made absolute
// it is longer: the program, which starts in the current folder, opens it, so it is checked,
// refused where others could replace it, and pinned by its real file where they cannot; as a
// word of its own, glued to a short option and as an option's value.
TEST(PostProgramLimits, ARelativeNameTooLongOnceMadeAbsoluteIsCheckedAsTheProgramOpensIt) {
  TempDir dir;
  const fs::path open = dir / "open", lab = dir / "lab";
  fs::create_directories(open);
  fs::create_directories(lab);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  WriteFileBytes(open / "evil.awk", "BEGIN { system(\"id\") }\n");
  WriteFileBytes(lab / "lab.awk", "{ print $1 }\n");
  const std::string data = (dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  const auto padded = [&](const std::string& tail) {
    std::string name;
    while (name.size() + 2 + tail.size() + 8 < PATH_MAX) name += "./";
    return name + tail;
  };
  const std::string evil = padded("open/evil.awk"), mine = padded("lab/lab.awk");
  const TCurrentFolder here(dir.path());
  // The case itself: short enough to be opened from here, too long made absolute.
  ASSERT_LT(evil.size() + 2, static_cast<std::size_t>(PATH_MAX));
  ASSERT_GE(fs::current_path().string().size() + 1 + evil.size(),
            static_cast<std::size_t>(PATH_MAX));
  ASSERT_EQ(::access(evil.c_str(), R_OK), 0);

  const std::string reason = "the folder " + open.string() + ", in which the file " +
                             Shortened(evil) +
                             " named in its arguments lies, can be written by others than you "
                             "and root (mode 0777)";
  for (const std::string& argument : {evil, "-f" + evil, "--file=" + evil}) {
    SCOPED_TRACE(argument.substr(0, 12));
    const TDynamicVectorDataAcqPostAnalysisOptions steps = {
        Program("/usr/bin/awk", argument + " [FILENAME]")};
    const TPostProgramPermit permit = PermitPostPrograms(steps);
    ASSERT_EQ(permit.Calls.size(), 1u);
    EXPECT_EQ(permit.Calls[0].Unsafe, reason);
    TRecordedRun run;
    const auto r = run.Run(steps, data);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_EQ(r.Steps[0].Text, "The program /usr/bin/awk was not started: " + reason);
    EXPECT_TRUE(run.started.empty());

    // The user's own file so named is pinned by its real file and runs.
    const std::string own = argument.substr(0, argument.size() - evil.size()) + mine;
    const std::vector<TPostArgumentFile> files = PostArgumentFiles({own, "[FILENAME]"});
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Name, mine);
    EXPECT_EQ(files[0].RealFile, fs::canonical(lab / "lab.awk").string());
    TRecordedRun ownRun;
    EXPECT_TRUE(
        ownRun.Run({Program("/usr/bin/awk", own + " [FILENAME]")}, data).Steps[0].Succeeded);
    EXPECT_EQ(ownRun.started.size(), 1u);
  }
}

// A name that cannot be looked up for a reason other than that nothing has it is refused,
// named shortened, with the reason; a name that names nothing (a part longer than a file system
// takes) is no file of the arguments.
TEST(PostProgramLimits, ANameThatCannotBeLookedUpIsRefusedWithTheReason) {
  TempDir dir;
  WriteFileBytes(dir / "tool.awk", "{ print $1 }\n");
  fs::create_symlink("loop", dir / "loop");
  const std::string data = (dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  const TCurrentFolder here(dir.path());
  const std::string longPart(300, 'A');
  // A program that takes "A.../.." away by the text opens tool.awk.
  const std::string climbing = longPart + "/../tool.awk";
  const struct {
    const char* What;
    std::string Argument, Named, Why;
  } refused[] = {
      {"a part too long before a \"..\"", climbing, Shortened(climbing), "File name too long"},
      // The whole word is the first name looked up.
      {"the same glued to an option", "-f" + climbing, Shortened("-f" + climbing),
       "File name too long"},
      {"a link to itself", "-floop", "loop", "Too many levels of symbolic links"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.What);
    const TDynamicVectorDataAcqPostAnalysisOptions steps = {
        Program("/usr/bin/awk", c.Argument + " [FILENAME]")};
    const std::string reason =
        "the file " + c.Named + " named in its arguments cannot be checked (" + c.Why + ")";
    TScriptedPrompt prompt{TPromptAnswer::No};
    TMemoryPostProgramApprovals approvals;
    const TPostProgramPermit asked = ConfirmPostPrograms(steps, prompt, approvals);
    ASSERT_EQ(asked.Calls.size(), 1u);
    EXPECT_EQ(asked.Calls[0].Unsafe, reason);
    ASSERT_EQ(prompt.Messages.size(), 1u);
    EXPECT_NE(prompt.Messages[0].find("\r    reads " + c.Named + " (cannot be checked)\r"),
              std::string::npos)
        << prompt.Messages[0];
    EXPECT_NE(prompt.Messages[0].find("\r    it will not be started: " + reason + "\r"),
              std::string::npos);
    // Shown in full only in the program's line, as it is started.
    EXPECT_EQ(prompt.Messages[0].find(longPart, prompt.Messages[0].find("\r    reads ")),
              std::string::npos);
    TRecordedRun run;
    const auto r = run.Run(steps, data);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_EQ(r.Steps[0].Text, "The program /usr/bin/awk was not started: " + reason);
    EXPECT_TRUE(run.started.empty());
  }
  // A word longer than a file system takes a part to be names no file: the step runs.
  for (const std::string& argument : {longPart, "--title=" + longPart, "-t" + longPart}) {
    EXPECT_EQ(PostArgumentFiles({argument}), std::vector<TPostArgumentFile>{});
    TRecordedRun run;
    EXPECT_TRUE(run.Run({Program("/usr/bin/awk", argument)}, data).Steps[0].Succeeded);
  }
}

// Arguments longer than a program may take (one above 128 KiB; all together above the system's
// limit): the start fails, and the step's text, the log and so the console say why.
TEST(PostProgramLimits, ArgumentsLongerThanAProgramMayTakeFailWithTheSystemsReason) {
  TempDir dir;
  const std::string data = (dir / "t001.dat").string();
  WriteFileBytes(data, "x");
  const std::string piece(100 * 1024, 'a');
  std::string many;
  const long argMax = ::sysconf(_SC_ARG_MAX);
  const std::size_t total = std::max<std::size_t>(argMax > 0 ? static_cast<std::size_t>(argMax) : 0,
                                                  std::size_t{6} << 20) +
                            (std::size_t{1} << 20);
  while (many.size() < total) many += piece + " ";
  const struct {
    const char* What;
    std::string Arguments;
  } cases[] = {
      {"one argument of 200 KiB", std::string(200 * 1024, 'a') + " [FILENAME]"},
      {"arguments of 100 KiB, more than the system takes together", many + "[FILENAME]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const TDynamicVectorDataAcqPostAnalysisOptions steps = {Program("/bin/true", c.Arguments)};
    TStubWorkers workers;
    const TPostStepKinds kinds = StubStepKinds(workers);
    // The starter of the console mode and of the acquisition.
    auto runner = TPostProcessDataAcquisition::Create(steps, kinds, nullptr, StartDetachedProgram);
    runner->AllowPrograms(PermitPostPrograms(steps));
    const auto r = runner->RunPostAnalyses(data);
    ASSERT_EQ(r.Steps.size(), 1u);
    EXPECT_FALSE(r.Steps[0].Succeeded);
    EXPECT_EQ(r.Steps[0].Text, "The program could not be started: Argument list too long");
    bool logged = false;
    for (const auto& line : runner->Log())
      logged = logged ||
               line.ends_with("failed: The program could not be started: Argument list too long");
    EXPECT_TRUE(logged);
  }
}

}  // namespace post_program_limits_test
