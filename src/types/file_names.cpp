/*
 * Checks names that the user typed and finds the temporary folder. The three functions share no
 * state: IsValidFileName looks at the text alone, while WhyNotARegularFile asks the file system
 * and turns the file type or the error into words for a message.
 */
#include "types/file_names.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "types/main_settings.h"

bool IsValidFileName(const std::string& fileName) {
  std::string stem = fileName;
  const std::size_t dot = stem.rfind('.');
  if (dot != std::string::npos) stem.erase(dot);
  // Only the last extension is cut off, so ".txt" leaves an empty stem and ".." leaves ".", and
  // both are refused.
  if (stem.empty() || stem == ".") return false;
  if (fileName.find_first_of("\"*/:<>?\\|") != std::string::npos) return false;
  if (fileName.size() == 3 || fileName.size() == 4) {
    std::string head = fileName.substr(0, 3);
    // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes.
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

std::string WhyNotARegularFile(const std::string& name) {
  if (name.empty()) return "does not exist";
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
    if (S_ISFIFO(st.st_mode)) return "is a named pipe (FIFO), not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a file";
    if (S_ISSOCK(st.st_mode)) return "is a socket, not a file";
    return "is not a regular file";
  }
  // The lstat below may overwrite errno, so the error of stat is kept first.
  const int error = errno;
  if (error == ELOOP) return "is a symbolic link that loops";
  if (error == EACCES) return "cannot be reached: permission denied";
  struct stat link {};
  // stat follows links and lstat does not: when only lstat succeeds, the link exists and its
  // target does not.
  if (error == ENOENT && ::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
    return "is a symbolic link to a missing file";
  if (error == ENOENT || error == ENOTDIR) return "does not exist";
  return std::string("cannot be opened: ") + std::strerror(error);
}
