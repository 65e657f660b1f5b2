#include "acquisition/acquisition_log.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "types/console_text.h"
#include "types/text_codec.h"

namespace acquisition_log {
namespace {
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

bool AppendLines(const std::string& FileName, const std::vector<std::string>& Lines) {
  if (FileName.empty()) return false;
  std::string bytes;
  for (const std::string& line : Lines) bytes += Utf8ToCp1252(line) + "\r\n";
  std::lock_guard<std::mutex> lock(LogMutex());
  // The log's folder (by default under the user's data folder) is made on first use.
  const std::filesystem::path folder = std::filesystem::path(FileName).parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
  }
  std::FILE* f = std::fopen(FileName.c_str(), "ab");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  return written && closed;
}

std::string DateTimeText(std::chrono::system_clock::time_point When) {
  const std::time_t t = std::chrono::system_clock::to_time_t(When);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[32];
  if (tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0) {
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
  } else {
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
  }
  return buffer;
}

std::string MessageLine(std::chrono::system_clock::time_point When, const std::string& KindWord,
                        const std::string& Text) {
  std::string text = Text;
  for (char& ch : text) {
    if (ch == '\r') ch = ' ';
  }
  return DateTimeText(When) + ": " + KindWord + ControlCharactersEscaped(text);
}

}  // namespace acquisition_log
