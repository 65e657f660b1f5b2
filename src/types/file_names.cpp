#include "types/file_names.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "types/main_settings.h"

bool IsValidFileName(const std::string& fileName) {
  std::string stem = fileName;
  const std::size_t dot = stem.rfind('.');
  if (dot != std::string::npos) stem.erase(dot);
  if (stem.empty() || stem == ".") return false;
  if (fileName.find_first_of("\"*/:<>?\\|") != std::string::npos) return false;
  if (fileName.size() == 3 || fileName.size() == 4) {
    std::string head = fileName.substr(0, 3);
    for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* word : {"CON", "COM", "LPT", "NUL", "PRN", "AUX"})
      if (head == word) return false;
  }
  return true;
}

std::string GetTempDir() {
  std::string dir = MainSettings().TempDir;
  if (dir.empty()) {
    std::error_code ec;
    dir = std::filesystem::temp_directory_path(ec).string();
    if (ec || dir.empty()) dir = "/tmp";
  }
  if (dir.back() != '/') dir += '/';
  return dir;
}
