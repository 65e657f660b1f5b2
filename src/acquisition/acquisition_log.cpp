#include "acquisition/acquisition_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>

#include "types/console_text.h"
#include "types/text_codec.h"

namespace acquisition_log {
namespace {

// What could not be written yet to one log, as the bytes of whole lines (a write cut short
// keeps the rest of its line), and how many older lines were dropped to bound it.
struct TKept {
  std::string Bytes;
  std::size_t Lines = 0;
  std::size_t Dropped = 0;
};

constexpr std::size_t kKeptBytes = std::size_t{1} << 20;

std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, TKept>& Kept() {
  static std::map<std::string, TKept> kept;
  return kept;
}

std::size_t CountLines(const std::string& Bytes) {
  return static_cast<std::size_t>(std::count(Bytes.begin(), Bytes.end(), '\n'));
}

// Appends Bytes to the file; the count of bytes written (the file is closed again).
std::size_t WriteAppending(const std::string& FileName, const std::string& Bytes) {
  const int fd = ::open(FileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return 0;
  std::size_t done = 0;
  while (done < Bytes.size()) {
    const ssize_t n = ::write(fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done;
}

void Keep(TKept& K, std::string Bytes) {
  K.Bytes += Bytes;
  K.Lines = CountLines(K.Bytes);
  if (K.Bytes.size() <= kKeptBytes) return;
  // The oldest whole lines go.
  std::size_t cut = K.Bytes.find('\n', K.Bytes.size() - kKeptBytes);
  cut = cut == std::string::npos ? K.Bytes.size() : cut + 1;
  K.Dropped += CountLines(K.Bytes.substr(0, cut));
  K.Bytes.erase(0, cut);
  K.Lines = CountLines(K.Bytes);
}

}  // namespace

bool AppendLines(const std::string& FileName, const std::vector<std::string>& Lines,
                 TOnFailure OnFailure) {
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
  auto& all = Kept();
  const auto found = all.find(FileName);
  std::string pending;
  if (found != all.end()) {
    if (found->second.Dropped > 0) {
      pending = Utf8ToCp1252(MessageLine(std::chrono::system_clock::now(), "Warning: ",
                                         std::to_string(found->second.Dropped) +
                                             " older lines of this log could not be written "
                                             "and were dropped")) +
                "\r\n";
    }
    pending += found->second.Bytes;
  }
  const std::string out = pending + bytes;
  const std::size_t written = out.empty() ? 0 : WriteAppending(FileName, out);
  if (written == out.size()) {
    if (found != all.end()) all.erase(found);
    return true;
  }
  if (OnFailure == TOnFailure::Drop && written <= pending.size()) {
    // The new lines are not kept; what was kept before stays.
    if (found != all.end()) {
      TKept& k = found->second;
      k.Dropped = 0;
      k.Bytes = pending.substr(written);
      k.Lines = CountLines(k.Bytes);
    }
    return false;
  }
  TKept& k = all[FileName];
  k.Dropped = 0;
  k.Bytes.clear();
  Keep(k, out.substr(written));
  return false;
}

std::size_t KeptLines(const std::string& FileName) {
  std::lock_guard<std::mutex> lock(LogMutex());
  const auto found = Kept().find(FileName);
  return found == Kept().end() ? 0 : found->second.Lines + found->second.Dropped;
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
