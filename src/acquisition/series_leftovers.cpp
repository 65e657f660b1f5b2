#include "acquisition/series_leftovers.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "datafiles/ascii_header.h"
#include "datafiles/kvx_channel_files.h"
#include "types/atomic_file.h"

namespace {

namespace fs = std::filesystem;

// Files written before this process began.
const fs::file_time_type kProcessStart = fs::file_time_type::clock::now();

// A KVX data set's header holds a few lines per channel; anything far larger is no header.
constexpr std::uintmax_t kLargestHeader = std::uintmax_t{4} << 20;

bool OlderThanProcess(const fs::path& file) {
  std::error_code ec;
  const auto status = fs::symlink_status(file, ec);
  if (ec || !fs::is_regular_file(status)) return false;
  const auto written = fs::last_write_time(file, ec);
  return !ec && written < kProcessStart;
}

bool EndsWithNoCase(const std::string& s, const std::string& end) {
  if (s.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[s.size() - end.size() + i])) !=
        std::tolower(static_cast<unsigned char>(end[i])))
      return false;
  }
  return true;
}

bool Digits(const std::string& s, std::size_t from, std::size_t count) {
  if (from + count > s.size()) return false;
  for (std::size_t i = from; i < from + count; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// "yymmdd-hhnnss" + optional "_<digits>" + Ext.
bool SeriesName(const std::string& name, const std::string& ext) {
  if (name.size() < 13 + ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
    return false;
  if (!Digits(name, 0, 6) || name[6] != '-' || !Digits(name, 7, 6)) return false;
  const std::string rest = name.substr(13, name.size() - 13 - ext.size());
  return rest.empty() || (rest.size() > 1 && rest[0] == '_' && Digits(rest, 1, rest.size() - 1));
}

std::string ReadSmall(const fs::path& file) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > kLargestHeader) return {};
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool AsciiWithoutScans(const fs::path& file) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return false;
  if (size == 0) return true;
  const std::string end = kMarelogAsciiClosingLine + "\r\n";
  if (size < end.size() || size > kLargestHeader) return false;
  const std::string text = ReadSmall(file);
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The channel files of a KVX header that declares no scan in any channel; empty when it
// declares some, or is no such header.
std::vector<fs::path> KvxWithoutScans(const fs::path& header) {
  const std::string text = ReadSmall(header);
  const std::string key = "N/Min/Max/Mean/Zero";
  std::vector<fs::path> channels;
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    std::size_t p = at + key.size();
    while (p < text.size() && text[p] == ' ') ++p;
    if (p >= text.size() || text[p] != '0' || (p + 1 < text.size() && text[p + 1] != ' '))
      return {};
    channels.emplace_back(
        KVXChannelFileNameWritten(header.string(), static_cast<std::int32_t>(channels.size()) + 1));
  }
  for (const fs::path& channel : channels) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(channel, ec)) &&
        (!fs::is_regular_file(fs::symlink_status(channel, ec)) || fs::file_size(channel, ec) != 0))
      return {};
  }
  return channels;
}

}  // namespace

std::vector<std::string> StaleKVXHeaderTemporaries(const std::string& Folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(Folder, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // "<header>.XXXXXX" of older versions: the header is there, the suffix six letters or digits.
    if (name.size() <= 7 || name[name.size() - 7] != '.') continue;
    const std::string header = name.substr(0, name.size() - 7);
    bool suffix = true;
    for (std::size_t i = name.size() - 6; i < name.size(); ++i)
      suffix = suffix && std::isalnum(static_cast<unsigned char>(name[i])) != 0;
    std::error_code headerError;
    if (suffix && EndsWithNoCase(header, ".kvx") &&
        fs::is_regular_file(it->path().parent_path() / header, headerError) &&
        OlderThanProcess(it->path()))
      found.push_back(it->path().string());
  }
  return found;
}

std::vector<std::string> EmptySeriesDataFiles(const std::string& Folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(Folder, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path file = it->path();
    const std::string name = file.filename().string();
    if (SeriesName(name, ".dat")) {
      if (OlderThanProcess(file) && AsciiWithoutScans(file)) found.push_back(file.string());
    } else if (SeriesName(name, ".KVX") && OlderThanProcess(file)) {
      const std::vector<fs::path> channels = KvxWithoutScans(file);
      if (channels.empty()) continue;
      for (const fs::path& channel : channels) {
        std::error_code existsError;
        if (fs::exists(fs::symlink_status(channel, existsError))) found.push_back(channel.string());
      }
      found.push_back(file.string());
    }
  }
  return found;
}

std::vector<std::string> RemoveSeriesLeftovers(const std::string& Folder, bool Kvx,
                                               bool Continuous) {
  std::vector<std::string> removed;
  auto remove = [&removed](const std::string& file) {
    std::error_code ec;
    if (fs::remove(file, ec)) removed.push_back(file);
  };
  if (Kvx) {
    for (const std::string& file : StaleKVXHeaderTemporaries(Folder)) remove(file);
    for (const std::string& file : RemoveStaleTemporaryFiles(
             Folder, [](const std::string& target) { return EndsWithNoCase(target, ".kvx"); }))
      removed.push_back(file);
  }
  if (Continuous) {
    for (const std::string& file : EmptySeriesDataFiles(Folder)) remove(file);
  }
  return removed;
}
