#include "automation/post_program_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "testing/test_support.h"

using marelog::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// PATH for the scope (none: unset).
class TProcessPath {
 public:
  explicit TProcessPath(const std::optional<std::string>& Value) {
    if (const char* old = std::getenv("PATH")) old_ = old;
    if (Value)
      setenv("PATH", Value->c_str(), 1);
    else
      unsetenv("PATH");
  }
  ~TProcessPath() {
    if (old_)
      setenv("PATH", old_->c_str(), 1);
    else
      unsetenv("PATH");
  }
  TProcessPath(const TProcessPath&) = delete;
  TProcessPath& operator=(const TProcessPath&) = delete;

 private:
  std::optional<std::string> old_;
};

std::vector<std::string> PathEntries(const std::vector<std::string>& Environment) {
  std::vector<std::string> entries;
  std::copy_if(Environment.begin(), Environment.end(), std::back_inserter(entries),
               [](const std::string& e) { return e.starts_with("PATH="); });
  return entries;
}

}  // namespace

TEST(PostProgramStart, OnlyFoldersThatNobodyElseMayWriteStayOnPath) {
  TempDir dir;
  const fs::path ok = dir / "ok", group = dir / "group", world = dir / "world";
  const fs::path sticky = dir / "sticky", open = dir / "open", inOpen = open / "sub";
  const fs::path other = dir / "other";
  for (const auto& d : {ok, group, world, sticky, inOpen, other}) fs::create_directories(d);
  ASSERT_EQ(::chmod(group.c_str(), 0775), 0);
  ASSERT_EQ(::chmod(world.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);  // anyone may add a file of that name
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  fs::create_symlink(ok, dir / "link");
  fs::create_symlink(ok, open / "link");  // a link that others may replace
  const bool root = geteuid() == 0;
  if (root) ASSERT_EQ(::lchown(other.c_str(), 65534, 65534), 0);
  const std::string o = ok.string();
  const struct {
    std::string Path, Kept;
  } cases[] = {
      {o, o},
      {o + ":" + group.string() + ":" + world.string() + ":" + sticky.string() + ":/usr/bin",
       o + ":/usr/bin"},
      {inOpen.string() + ":" + o, o},
      {(dir / "link").string() + ":" + (open / "link").string(), (dir / "link").string()},
      {other.string() + ":" + o, root ? o : other.string() + ":" + o},
      // The current folder, by any spelling, and folders that are not there.
      {":" + o + "::.:ok:" + (dir / "none").string() + ":", o},
      {world.string(), ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(PostAcceptedPath(c.Path), c.Kept);
  }

  // The environment a step starts with: PATH so kept, the rest as it is.
  setenv("MARELOG_KEPT", "1", 1);
  const struct {
    std::optional<std::string> Path;
    std::vector<std::string> Expected;
  } environments[] = {
      {world.string() + ":" + o + ":/usr/bin", {"PATH=" + o + ":/usr/bin"}},
      // Without PATH, or with none of its folders kept: the folders execvp searches then.
      {std::nullopt, {"PATH=/bin:/usr/bin"}},
      {world.string(), {"PATH=/bin:/usr/bin"}},
  };
  for (const auto& e : environments) {
    SCOPED_TRACE(e.Path.value_or("(no PATH)"));
    const TProcessPath path(e.Path);
    const std::vector<std::string> environment = PostProgramEnvironment();
    EXPECT_EQ(PathEntries(environment), e.Expected);
    EXPECT_NE(std::find(environment.begin(), environment.end(), "MARELOG_KEPT=1"),
              environment.end());
    // The program env starts gets the same PATH, or the one its line sets or none after -i.
    TPostLaunchInterpreter byEnv;
    byEnv.FoundByEnv = true;
    EXPECT_EQ(PathEntries(EnvironmentAt({byEnv}, 0)), e.Expected);
    byEnv.Env.Assignments = {"PATH=" + world.string()};
    EXPECT_EQ(PathEntries(EnvironmentAt({byEnv}, 1)),
              std::vector<std::string>{"PATH=" + world.string()});
    byEnv.Env = {};
    byEnv.Env.IgnoreEnvironment = true;
    EXPECT_TRUE(EnvironmentAt({byEnv}, 0).empty());
  }
  unsetenv("MARELOG_KEPT");

  // An environment that holds PATH twice: the first is the one lookups read, and none of them
  // may stay as it was.
  std::string first = "PATH=" + world.string() + ":" + o, second = "PATH=" + world.string();
  char* twice[] = {first.data(), second.data(), nullptr};
  char** const own = environ;
  environ = twice;
  const std::vector<std::string> environment = PostProgramEnvironment();
  environ = own;
  EXPECT_EQ(environment, std::vector<std::string>{"PATH=" + o});
}

TEST(PostProgramStart, TheFoldersLeftOutOfPathAreNamedOnceWithTheirReason) {
  TempDir dir;
  const fs::path ok = dir / "ok", group = dir / "group", open = dir / "open", inOpen = open / "sub";
  for (const auto& d : {ok, group, inOpen}) fs::create_directories(d);
  ASSERT_EQ(::chmod(group.c_str(), 0775), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const std::string g = group.string(), s = inOpen.string();
  const std::string groupWhy =
      "the folder " + g + " can be written by others than you and root (mode 0775)";
  const std::string inOpenWhy = "the folder " + open.string() + ", in which the folder " + s +
                                " lies, can be written by others than you and root (mode 0777)";
  const std::string empty = "the empty entry, which stands for whatever folder is current";
  const struct {
    std::string Path;
    std::vector<std::string> Why;  // of the entries left out, in order
  } cases[] = {
      {ok.string() + ":/usr/bin", {}},
      {g + ":" + ok.string() + ":" + g, {groupWhy}},
      {s + "::" + g + ":", {inOpenWhy, empty, groupWhy}},
      {".:" + ok.string(),
       {"the relative entry ., which stands for a folder of whatever folder is current"}},
      // A folder that is not there holds no tool: nothing of it is left out.
      {(dir / "none").string() + ":" + (open / "none").string(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    std::vector<std::string> why;
    for (const auto& f : PostLeftOutPathFolders(c.Path)) why.push_back(f.Why);
    EXPECT_EQ(why, c.Why);
  }

  const TProcessPath path(g + ":" + ok.string());
  EXPECT_EQ(
      PostLeftOutPathText(),
      "The PATH it was given leaves out, so that no tool is looked up there: " + groupWhy + ".");
  const TProcessPath safe(ok.string());
  EXPECT_EQ(PostLeftOutPathText(), "");
}
