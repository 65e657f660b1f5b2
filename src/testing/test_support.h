#pragma once
// Small helpers shared by the test programs.
#include <chrono>
#include <filesystem>
#include <string>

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
      : end_(std::chrono::steady_clock::now() + Limit) {}
  bool Open() const { return std::chrono::steady_clock::now() < end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

// The folder of the fixtures under testdata/.
std::filesystem::path TestDataDir();

// Whole-file helpers for fixtures.
std::string ReadFileBytes(const std::filesystem::path& file);
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);

// True when Bytes equal the fixture testdata/<Fixture>. Otherwise (also when the fixture is
// missing) the bytes are written to <temporary folder>/marelog-fixture-actual/<file name> for
// comparison, and false is returned.
bool SameAsFixture(const std::string& Bytes, const std::filesystem::path& Fixture);

}  // namespace marelog::testing
