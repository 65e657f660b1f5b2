#pragma once
// The private temporary folder of one benchmark program: a new folder with a unique name under
// the system's temporary folder, removed with everything in it when the program ends. Benchmarks
// that run at the same time, or a run that was cut off, never see each other's files.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline const std::filesystem::path& BenchTempFolder() {
  struct TFolder {
    std::filesystem::path Path;
    TFolder() {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "marelog-bench-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) std::abort();
      Path = pattern;
    }
    ~TFolder() {
      std::error_code ec;
      std::filesystem::remove_all(Path, ec);
    }
  };
  static const TFolder folder;
  return folder.Path;
}
