#pragma once
// Small helpers shared by the test programs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

namespace marelog::testing {

// A fresh folder under the system temporary folder, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The wall-clock bound of a wait on a condition: generous, so that neither a fast nor a slow
// build ends the wait before the condition holds.
class TDeadline {
 public:
  explicit TDeadline(std::chrono::seconds Limit = std::chrono::seconds(60))
      : limit_(Limit), end_(std::chrono::steady_clock::now() + Limit) {}
  bool Open() const { return std::chrono::steady_clock::now() < end_; }
  std::chrono::seconds Limit() const { return limit_; }

 private:
  std::chrono::seconds limit_;
  std::chrono::steady_clock::time_point end_;
};

// The bound of the waits below when a test gives none.
inline constexpr std::chrono::seconds kWaitLimit{120};

// Calls Step until Holds is true or Limit has passed. Success when Holds is true at the end,
// otherwise a failure that names What, so that a fault fails its case instead of hanging the
// test program:  ASSERT_TRUE(StepUntil([&] { return run.Idle(); }, [&] { run.Tick(); },
// "the run to end"));
template <class Condition, class Stepper>
::testing::AssertionResult StepUntil(Condition&& Holds, Stepper&& Step, std::string_view What,
                                     std::chrono::seconds Limit = kWaitLimit) {
  for (const TDeadline deadline(Limit); !Holds();) {
    if (!deadline.Open()) {
      return ::testing::AssertionFailure()
             << "still waiting for " << What << " after " << Limit.count() << " s";
    }
    Step();
  }
  return ::testing::AssertionSuccess();
}

// Sleeps in short pauses until Holds is true or Limit has passed; the outcome as StepUntil's.
// For conditions that other threads make true.
template <class Condition>
::testing::AssertionResult WaitUntil(Condition&& Holds, std::string_view What,
                                     std::chrono::seconds Limit = kWaitLimit) {
  return StepUntil(
      Holds, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, What, Limit);
}

// The folder of the fixtures under testdata/.
std::filesystem::path TestDataDir();

// Whole-file helpers for fixtures.
std::string ReadFileBytes(const std::filesystem::path& file);
// The file's bytes, or "" while it does not exist (a log not yet written).
std::string ReadFileIfAny(const std::filesystem::path& file);
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);

// True when Bytes equal the fixture testdata/<Fixture>. Otherwise (also when the fixture is
// missing) the bytes are written to <temporary folder>/marelog-fixture-actual/<file name> for
// comparison, and false is returned.
bool SameAsFixture(const std::string& Bytes, const std::filesystem::path& Fixture);

}  // namespace marelog::testing
