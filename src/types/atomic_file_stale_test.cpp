// The removal of the temporary files that killed writers left in a folder, for the targets a
// caller names (a series of files that are each written under a new name).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/test_support.h"
#include "types/atomic_file.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(AtomicFileStaleTemporaries, OnlyOldTemporariesOfTheNamedTargetsGo) {
  marelog::testing::TempDir dir;
  // A writer's temporary file of a target, as a kill leaves it.
  const fs::path stale = dir / "a.KVX";
  {
    TAtomicFileWriter writer(stale);
    writer.Write("half");
    // Left as a kill would leave it: the writer's temporary file is copied before it goes.
    for (const auto& e : fs::directory_iterator(dir.path()))
      fs::copy_file(e.path(), dir / ("copy" + e.path().filename().string()));
  }
  std::vector<fs::path> temps;
  for (const auto& e : fs::directory_iterator(dir.path())) temps.push_back(e.path());
  ASSERT_EQ(temps.size(), 1u);
  // The writer's own temporary name of a.KVX, and the same for other targets.
  const std::string name = temps[0].filename().string().substr(4);
  const std::size_t at = name.find("a.KVX");
  ASSERT_NE(at, std::string::npos) << name;
  const auto tempOf = [&](const std::string& target) {
    return std::string(name).replace(at, 5, target);
  };
  fs::remove(temps[0]);
  struct TFile {
    std::string name;
    bool old;
    bool removed;
  };
  const std::vector<TFile> files = {
      {tempOf("a.KVX"), true, true},    // of an accepted target, from an earlier process
      {tempOf("b.KVX"), false, false},  // of an accepted target, but younger than the process
      {tempOf("c.dat"), true, false},   // of a target the caller does not name
      {"a.KVX", true, false},           // a target itself
      {"d.KVX.backup", true, false},    // no temporary name
  };
  for (const TFile& f : files) {
    marelog::testing::WriteFileBytes(dir / f.name, "x");
    if (f.old) fs::last_write_time(dir / f.name, fs::file_time_type::clock::now() - 1h);
  }
  const std::vector<std::string> removed = RemoveStaleTemporaryFiles(
      dir.path(), [](const std::string& target) { return target.ends_with(".KVX"); });
  EXPECT_EQ(removed, std::vector<std::string>{(dir / files[0].name).string()});
  for (const TFile& f : files) EXPECT_EQ(fs::exists(dir / f.name), !f.removed) << f.name;
}

// A writer holds its temporary file until it has replaced the target: a folder's clean-up (here
// of the same process; another process's is the same) leaves it, however old it looks, and the
// writer commits as if nothing had happened.
TEST(AtomicFileStaleTemporaries, ATemporaryFileAWriterHoldsStays) {
  marelog::testing::TempDir dir;
  TAtomicFileWriter writer(dir / "a.KVX");
  writer.Write("whole");
  std::vector<fs::path> temps;
  for (const auto& e : fs::directory_iterator(dir.path())) temps.push_back(e.path());
  ASSERT_EQ(temps.size(), 1u);
  fs::last_write_time(temps[0], fs::file_time_type::clock::now() - 1h);
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path(), [](const std::string&) { return true; }),
            std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(temps[0]));
  writer.Commit();
  EXPECT_EQ(marelog::testing::ReadFileBytes(dir / "a.KVX"), "whole");
}
