#include "automation/post_env_model.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/test_support.h"

using marelog::testing::ReadFileIfAny;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;

// Runs Argv with the environment Envp and its standard output into Out; the exit status.
int RunWithOutput(const Words& Argv, const Words& Envp, const fs::path& Out) {
  std::vector<std::string> args = Argv, env = Envp;
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(PostEnvModel, TheFirstLineIsSplitAsTheKernelSplitsIt) {
  const struct {
    std::string Head;
    bool Valid;
    std::string Name;
    std::optional<std::string> Argument;
  } cases[] = {
      {"#!/bin/sh\nexit 0\n", true, "/bin/sh", std::nullopt},
      {"#!  /bin/sh  -e -u  \n", true, "/bin/sh", "-e -u"},  // one argument, outer blanks off
      {"#!/bin/sh\t-x\t\n", true, "/bin/sh", "-x"},
      {"#!/bin/sh -x\r\n", true, "/bin/sh", "-x\r"},  // only blanks and tabs are trimmed
      {std::string("#!/bin/sh a\0b\n", 14), true, "/bin/sh", "a"},  // a NUL ends the argument
      {std::string("#!/usr/bin/env\0sh\n", 18), true, "/usr/bin/env", std::nullopt},
      // No end of line within the 256 bytes the kernel reads: the argument is cut there.
      {"#!/bin/sh " + std::string(300, 'x'), true, "/bin/sh", std::string(245, 'x')},
      {"#!/" + std::string(300, 'a'), false, "", std::nullopt},  // the name itself is cut
      {"#! \t \n", false, "", std::nullopt},
      {"#!", false, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Head.substr(0, 40));
    const post_env::TShebang line = post_env::ParseShebang(c.Head);
    EXPECT_EQ(line.Valid, c.Valid);
    if (!c.Valid) continue;
    EXPECT_EQ(line.Name, c.Name);
    EXPECT_EQ(line.Argument, c.Argument);
  }
}

TEST(PostEnvModel, SplitStringTextIsSplitAsEnvSplitsIt) {
  // Each text is split by the model and, after /usr/bin/printf, by env itself, which prints
  // every word it gives printf in brackets: both must give the words of the table.
  const Words environment = {"MARELOG_T=from the environment", "MARELOG_E="};
  const struct {
    std::string Text;
    Words Expected;
  } cases[] = {
      {"a  b\tc", {"a", "b", "c"}},
      {"'a b' \"c\\td\"", {"a b", "c\td"}},
      {"e\\_f \"g\\_h\"", {"e", "f", "g h"}},  // \_ separates outside quotes, a blank inside
      {"'' x", {"", "x"}},                     // quotes make a word, an empty one too
      {"a # a comment", {"a"}},
      {"a#b", {"a#b"}},  // # only at the start of a word begins a comment
      {"${MARELOG_T}x \"${MARELOG_NONE}\" ${MARELOG_NONE} ${MARELOG_E}",
       {"from the environmentx", "", ""}},  // a variable set empty makes an empty word
      {"'${MARELOG_T}' 'it\\'s' '\\\\'", {"${MARELOG_T}", "it's", "\\"}},  // '...' keeps $
      {"a\\$b\\#c \\\"q\\\"", {"a$b#c", "\"q\""}},
      {"\"a\\nb\" \"\\f\\r\\v\"", {"a\nb", "\f\r\v"}},
      {"x \\c ignored", {"x"}},  // \c ends the text
  };
  TempDir dir;
  const fs::path out = dir / "out.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Words words;
    EXPECT_EQ(post_env::SplitAsEnv(c.Text, environment, words), "");
    EXPECT_EQ(words, c.Expected);
    // env appends the arguments after its -S text: "END" shows where the text's words end.
    ASSERT_EQ(RunWithOutput({"/usr/bin/env", "-S", "/usr/bin/printf [%s] " + c.Text, "END"},
                            environment, out),
              0);
    std::string expected;
    for (const auto& w : c.Expected) expected += "[" + w + "]";
    EXPECT_EQ(ReadFileIfAny(out), expected + "[END]");
  }
}

TEST(PostEnvModel, SplitStringTextThatEnvRefusesGivesEnvsReason) {
  const struct {
    std::string Text, Why;
  } cases[] = {
      {"'a", "no terminating quote in -S string"},
      {"\"a", "no terminating quote in -S string"},
      {"a\\q", "invalid sequence '\\q' in -S"},
      {"a\\", "invalid backslash at end of string in -S"},
      {"\"a\\cb\"", "'\\c' must not appear in double-quoted -S string"},
      {"a $HOME", "only ${VARNAME} expansion is supported, error at: $HOME"},
      {"a ${1x}", "only ${VARNAME} expansion is supported, error at: ${1x}"},
      {"a ${X", "only ${VARNAME} expansion is supported, error at: ${X"},
      {"a ${}", "only ${VARNAME} expansion is supported, error at: ${}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Words words;
    EXPECT_EQ(post_env::SplitAsEnv(c.Text, {}, words), c.Why);
    // env refuses it too.
    TempDir dir;
    EXPECT_EQ(RunWithOutput({"/usr/bin/env", "-S", "/usr/bin/printf x " + c.Text}, {}, dir / "o"),
              125);
  }
}

TEST(PostEnvModel, AnEnvLineIsTakenApartIntoEnvironmentChangesAndAProgram) {
  const Words environment = {"MARELOG_T=tool", "HOME=/home/lab"};
  const struct {
    std::optional<std::string> Argument;
    bool Ignore;
    Words Unset, Assignments, Arguments;
  } cases[] = {
      {"tool", false, {}, {}, {"tool"}},
      // Without -S the whole argument is one word: the name of the program, blanks and all.
      {"tool -i", false, {}, {}, {"tool -i"}},
      {"-S tool --quiet", false, {}, {}, {"tool", "--quiet"}},
      {"-S -i A=1 tool x", true, {}, {"A=1"}, {"tool", "x"}},
      {"-iS tool q", true, {}, {}, {"tool", "q"}},
      {"-S --ignore-env tool", true, {}, {}, {"tool"}},  // a long option by any unique prefix
      {"-S - B=4 tool", true, {}, {"B=4"}, {"tool"}},
      {"-S -u MARELOG_T B=2 B=3 tool", false, {"MARELOG_T"}, {"B=2", "B=3"}, {"tool"}},
      {"-S -uMARELOG_T --unset=HOME --u B tool", false, {"MARELOG_T", "HOME", "B"}, {}, {"tool"}},
      {"--split-string=tool -- y", false, {}, {}, {"tool", "--", "y"}},
      {"-S -- tool z", false, {}, {}, {"tool", "z"}},
      {"-S -- -tool", false, {}, {}, {"-tool"}},  // after "--" a word with "-" is the program
      {"-S -S tool\\_nested", false, {}, {}, {"tool", "nested"}},
      {"-S PATH=/opt/lab tool", false, {}, {"PATH=/opt/lab"}, {"tool"}},
      // ${NAME} is taken from the environment env was given, before -i or -u change it.
      {"-S -i ${MARELOG_T} ${HOME}", true, {}, {}, {"tool", "/home/lab"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Argument.value_or("(none)"));
    TPostEnvStart start;
    ASSERT_EQ(post_env::TakeApartEnvLine(c.Argument, environment, start), "");
    EXPECT_EQ(start.IgnoreEnvironment, c.Ignore);
    EXPECT_EQ(start.Unset, c.Unset);
    EXPECT_EQ(start.Assignments, c.Assignments);
    EXPECT_EQ(start.Arguments, c.Arguments);
  }
}

TEST(PostEnvModel, AnEnvLineThatEnvWouldRefuseOrThatStartsNoProgramIsRefused) {
  const std::string noProgram = "it gives env no program to start";
  const struct {
    std::optional<std::string> Argument;
    std::string Why;
  } cases[] = {
      {"-i tool", "invalid option -- ' ' (use -S to pass options in a first line)"},
      {"-S -q tool", "invalid option -- 'q'"},
      {"-S --bogus tool", "unrecognized option '--bogus'"},
      {"-S --i tool", "option '--i' is ambiguous"},
      {"-S --ignore-environment=x tool", "option '--ignore-environment' doesn't allow an argument"},
      {"-S -u", "option requires an argument -- 'u'"},
      {"-S --unset", "option '--unset' requires an argument"},
      {"-S -u A=B tool", "cannot unset 'A=B': Invalid argument"},
      {"-S 'tool", "no terminating quote in -S string"},
      // Options that change what runs, where, or what env does instead.
      {"-C /tmp tool", "env's option -C is not taken apart here"},
      {"-S --chdir=/ tool", "env's option --chdir is not taken apart here"},
      {"-S -a name tool", "env's option -a is not taken apart here"},
      {"-S -0 tool", "env's option -0 is not taken apart here"},
      {"-vS tool", "env's option -v is not taken apart here"},
      {"-S --ignore-signal=PIPE tool", "env's option --ignore-signal is not taken apart here"},
      {"-S --block-signal tool", "env's option --block-signal is not taken apart here"},
      {"-S --def tool", "env's option --default-signal is not taken apart here"},
      {"--help", "env's option --help is not taken apart here"},
      {"--version", "env's option --version is not taken apart here"},
      // Lines after which env would start the script itself or print its environment.
      {std::nullopt, noProgram},
      {"X=1", noProgram},
      {"-S -i", noProgram},
      {"-S X=1 Y=2", noProgram},
      {"-S --", noProgram},
      {"-S # tool", noProgram},
      {"-S -", noProgram},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Argument.value_or("(none)"));
    TPostEnvStart start;
    EXPECT_EQ(post_env::TakeApartEnvLine(c.Argument, {}, start), c.Why);
  }
}

TEST(PostEnvModel, EnvStartedAsAStepChangesToTheFolderItsChdirGives) {
  // env itself says where it changes to: the folder its program (pwd) starts in.
  TempDir dir;
  const std::string one = (dir / "one").string(), two = (dir / "two").string();
  fs::create_directories(one);
  fs::create_directories(two);
  const struct {
    Words Arguments;
    std::string Folder;
    Words Assignments;
  } cases[] = {
      {{"-C", one, "/bin/pwd"}, one, {}},
      {{"-C" + one, "/bin/pwd"}, one, {}},
      {{"-iC", one, "/bin/pwd"}, one, {}},
      {{"--chdir=" + one, "/bin/pwd"}, one, {}},
      {{"--ch", one, "/bin/pwd"}, one, {}},  // a long option by any unique prefix
      {{"-S-C " + one + " X=1 /bin/pwd"}, one, {"X=1"}},
      {{"-C", one, "-S", "-C " + two + " /bin/pwd"}, two, {}},  // the last one given
  };
  const fs::path out = dir / "out.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments.front());
    TPostEnvStart start;
    ASSERT_EQ(post_env::TakeApartEnvArguments(c.Arguments, {}, start), "");
    EXPECT_EQ(start.Chdir, c.Folder);
    EXPECT_EQ(start.Assignments, c.Assignments);
    EXPECT_EQ(start.Arguments, Words{"/bin/pwd"});
    Words argv = {"/usr/bin/env"};
    argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
    ASSERT_EQ(RunWithOutput(argv, {}, out), 0);
    EXPECT_EQ(ReadFileIfAny(out), fs::canonical(c.Folder).string() + "\n");
  }
  // An env line's program is started by the launch, which changes no folder: -C refuses it.
  TPostEnvStart start;
  EXPECT_EQ(post_env::TakeApartEnvLine("-S -C " + one + " /bin/pwd", {}, start),
            "env's option -C is not taken apart here");
}

TEST(PostEnvModel, TheEnvironmentIsChangedAsEnvChangesIt) {
  const Words environment = {"A=1", "AB=2", "B=3"};
  const struct {
    const char* What;
    TPostEnvStart Start;
    Words Expected;
  } cases[] = {
      {"nothing", {}, environment},
      {"-u removes the variable of that very name",
       {"env", false, {"A", "C"}, {}, {}},
       {"AB=2", "B=3"}},
      {"NAME=value replaces in place, adds at the end, the last one wins",
       {"env", false, {}, {"B=4", "D=5", "D=6"}, {}},
       {"A=1", "AB=2", "B=4", "D=6"}},
      {"-i empties it, then the settings", {"env", true, {"A"}, {"C=7"}, {}}, {"C=7"}},
      {"-u, then a setting of the same name",
       {"env", false, {"A"}, {"A=8"}, {}},
       {"AB=2", "B=3", "A=8"}},
      {"a value with '='", {"env", false, {}, {"AB=x=y"}, {}}, {"A=1", "AB=x=y", "B=3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Words changed = environment;
    ApplyPostEnvStart(c.Start, changed);
    EXPECT_EQ(changed, c.Expected);
  }
}

TEST(PostEnvModel, TheProgramIsFoundAsEnvsExecvpFindsIt) {
  TempDir dir;
  const fs::path one = dir / "one", two = dir / "two", cwd = dir / "cwd";
  for (const auto& d : {one, two, cwd}) fs::create_directories(d);
  const auto executable = [](const fs::path& f, fs::perms p) {
    WriteFileBytes(f, "#!/bin/sh\n");
    fs::permissions(f, p);
  };
  executable(one / "plain", fs::perms::owner_read | fs::perms::owner_write);  // not executable
  executable(two / "plain", fs::perms::owner_all);
  fs::create_directories(one / "folder");  // a folder of the name is no program
  executable(two / "folder", fs::perms::owner_all);
  executable(two / "tool", fs::perms::owner_all);
  executable(cwd / "local", fs::perms::owner_all);
  const std::string a = one.string(), b = two.string();
  const struct {
    std::string Name;
    std::optional<std::string> Path;
    std::string Expected;
  } cases[] = {
      {"tool", a + ":" + b, b + "/tool"},
      {"plain", a + ":" + b, b + "/plain"},
      {"folder", a + ":" + b, b + "/folder"},
      {"missing", a + ":" + b, ""},
      {"sub/tool", a, "sub/tool"},  // a name with a folder: as it is
      {"", a, ""},
      {"sh", std::nullopt, "/bin/sh"},  // no PATH: /bin, then /usr/bin
      // An empty entry is the current folder, where the name is taken as it is.
      {"local", a + "::" + b, "local"},
      {"local", "", "local"},
      {"local", a, ""},
  };
  const fs::path old = fs::current_path();
  fs::current_path(cwd);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name + " on " + c.Path.value_or("(no PATH)"));
    EXPECT_EQ(post_env::FindAsEnvWould(c.Name, c.Path), c.Expected);
  }
  fs::current_path(old);
  EXPECT_EQ(post_env::PathFolders(a + "::" + b + ":"), (Words{a, "", b, ""}));
  EXPECT_EQ(post_env::VariableOf({"PATHX=1", "PATH=/p", "PATH=/q"}, "PATH"), "/p");
  EXPECT_EQ(post_env::VariableOf({"PATHX=1"}, "PATH"), std::nullopt);
}

TEST(PostEnvModel, OnlyThisSystemsEnvByAnyNameIsTakenForEnv) {
  TempDir dir;
  fs::create_symlink("/usr/bin/env", dir / "link");
  fs::copy_file("/usr/bin/env", dir / "copy");
  fs::copy_file("/usr/bin/env", dir / "appended");
  WriteFileBytes(dir / "appended", ReadFileIfAny(dir / "appended") + "x");
  const struct {
    fs::path File;
    bool Env;
  } cases[] = {
      {"/usr/bin/env", true}, {"/usr/bin/../bin/env", true}, {dir / "link", true},
      {dir / "copy", true},   {dir / "appended", false},     {"/bin/sh", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const post_programs_detail::THashedFile f = post_programs_detail::OpenAndHash(c.File);
    ASSERT_EQ(f.Error, "");
    EXPECT_EQ(post_env::IsSystemEnv(f), c.Env);
    close(f.Fd);
  }
  // Only "#!/usr/bin/env NAME" (or /bin/env) with a bare name says no more than the name.
  const struct {
    std::string Env;
    std::optional<std::string> Argument;
    bool Plain;
  } lines[] = {
      {"/usr/bin/env", "tool", true},
      {"/bin/env", "tool", true},
      {"/usr/bin/../bin/env", "tool", false},
      {"/usr/bin/env", "-S tool", false},
      {"/usr/bin/env", "A=1", false},
      {"/usr/bin/env", "a b", false},
      {"/usr/bin/env", "", false},
      {"/usr/bin/env", std::nullopt, false},
  };
  for (const auto& l : lines)
    EXPECT_EQ(post_env::PlainEnvLine(l.Env, l.Argument), l.Plain)
        << l.Env << " " << l.Argument.value_or("(none)");
}
