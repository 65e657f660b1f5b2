#include "acquisition/unique_file_name.h"

#include <filesystem>
#include <system_error>

std::string UniqueDataFileName(const std::string& Path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(Path, ec)) return Path;
  const fs::path p(Path);
  const std::string stem = (p.parent_path() / p.stem()).string();
  const std::string ext = p.extension().string();
  for (int k = 2;; ++k) {
    const std::string candidate = stem + "_" + std::to_string(k) + ext;
    if (!fs::exists(candidate, ec)) return candidate;
  }
}
