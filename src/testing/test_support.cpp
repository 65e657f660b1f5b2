/*
 * Gives tests scratch folders, whole-file byte access and comparison with stored fixtures.
 * Creating a folder, ReadFileBytes and WriteFileBytes throw on failure, so a broken setup shows at
 * once, while cleanup and ReadFileIfAny stay silent. SameAsFixture builds on the others and leaves
 * differing bytes under the system temporary folder.
 */
#include "testing/test_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace marelog::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "marelog-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so path_ is taken from pattern only after the call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TestDataDir() {
#ifdef MARELOG_TESTDATA_DIR
  return MARELOG_TESTDATA_DIR;
#else
  return "testdata";
#endif
}

std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFileIfAny(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

bool SameAsFixture(const std::string& Bytes, const std::filesystem::path& Fixture) {
  const std::filesystem::path file = TestDataDir() / Fixture;
  std::error_code ec;
  // The existence test comes first because ReadFileBytes throws on a missing file.
  if (std::filesystem::exists(file, ec) && ReadFileBytes(file) == Bytes) return true;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "marelog-fixture-actual";
  std::filesystem::create_directories(folder, ec);
  WriteFileBytes(folder / Fixture.filename(), Bytes);
  return false;
}

}  // namespace marelog::testing
