#include "acquisition/series_leftovers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "datafiles/ascii_header.h"
#include "datafiles/kvx_channel_files.h"
#include "types/atomic_file.h"

namespace {

namespace fs = std::filesystem;

// The mark of a series file: the identity of the file it was set on.
constexpr const char* kMarkName = "user.marelog3.series";

// A KVX data set's header holds a few lines per channel; anything far larger is no header.
constexpr std::uintmax_t kLargestHeader = std::uintmax_t{4} << 20;

// The identity of the open file: its inode number and, where the file system keeps it, its
// birth time. A copy is a new file with another identity, whatever times it keeps.
std::string Identity(int fd) {
  struct statx st {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0 ||
      (st.stx_mask & STATX_INO) == 0)
    return {};
  std::string id = std::to_string(st.stx_ino);
  if ((st.stx_mask & STATX_BTIME) != 0)
    id += ":" + std::to_string(st.stx_btime.tv_sec) + "." + std::to_string(st.stx_btime.tv_nsec);
  return id;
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

bool IsRegular(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(file, ec));
}

bool EntryExists(const fs::path& file) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(file, ec));
}

std::string ReadSmall(const fs::path& file) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > kLargestHeader) return {};
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool AsciiWithoutScans(const fs::path& file) {
  // Only the file's end is read: whether it is the header's closing line.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const std::string end = kMarelogAsciiClosingLine + "\r\n";
  std::string tail(end.size(), '\0');
  bool without = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size == 0) {
      without = true;
    } else if (size >= end.size() && size <= kLargestHeader) {
      const off_t at = st.st_size - static_cast<off_t>(end.size());
      ssize_t n;
      do {
        n = ::pread(fd, tail.data(), tail.size(), at);
      } while (n < 0 && errno == EINTR);
      without = n == static_cast<ssize_t>(tail.size()) && tail == end;
    }
  }
  ::close(fd);
  return without;
}

// The scans a KVX header declares, per channel; nullopt when a channel's count cannot be read.
std::optional<std::vector<std::int64_t>> DeclaredScans(const std::string& text) {
  const std::string key = "N/Min/Max/Mean/Zero";
  std::vector<std::int64_t> declared;
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    std::size_t p = at + key.size();
    while (p < text.size() && text[p] == ' ') ++p;
    std::int64_t n = 0;
    std::size_t digits = 0;
    for (; p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])) && digits < 18;
         ++p, ++digits)
      n = n * 10 + (text[p] - '0');
    if (digits == 0 || (p < text.size() && text[p] != ' ')) return std::nullopt;
    declared.push_back(n);
  }
  return declared;
}

// A descriptor of File that holds its lock, or -1 when another holds it or it cannot be opened.
// An NFS folder carries the lock as a write lock, which needs the file opened for writing
// (nothing is written); elsewhere it is opened for reading only.
int LockedForTest(const char* file) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(file, O_RDONLY | kFlags);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  const int error = errno;
  ::close(fd);
  if (error != EBADF) return -1;
  fd = ::open(file, O_RDWR | kFlags);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// A file opened to test whether a writer holds it. When nobody does, this holds the lock until
// it is destroyed, so that no writer takes the file up while it is looked at and removed.
class TTestedFile {
 public:
  explicit TTestedFile(const fs::path& file) : name_(file) {
    fd_ = LockedForTest(file.c_str());
    // A file that cannot be opened (another account's) cannot be tested: it counts as held.
    free_ = fd_ >= 0;
  }
  ~TTestedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  TTestedFile(const TTestedFile&) = delete;
  TTestedFile& operator=(const TTestedFile&) = delete;
  TTestedFile(TTestedFile&& other) noexcept
      : name_(std::move(other.name_)), fd_(other.fd_), free_(other.free_) {
    other.fd_ = -1;
  }

  // Nobody holds the file, and this does.
  bool Free() const { return free_; }
  // The file carries the mark that this program set on it when it made it.
  bool Marked() const {
    if (fd_ < 0) return false;
    char value[128];
    const ssize_t n = ::fgetxattr(fd_, kMarkName, value, sizeof value);
    const std::string id = Identity(fd_);
    return n > 0 && !id.empty() && std::string(value, static_cast<std::size_t>(n)) == id;
  }
  // The size of the file tested, -1 when unknown.
  std::int64_t Size() const {
    struct stat st {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
  }
  // Removes the file when its name still stands for the file tested.
  bool Remove() const {
    struct stat held {};
    struct stat named {};
    if (!free_ || ::fstat(fd_, &held) != 0 || ::lstat(name_.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino)
      return false;
    return ::unlink(name_.c_str()) == 0;
  }
  const fs::path& Name() const { return name_; }

 private:
  fs::path name_;
  int fd_ = -1;
  bool free_ = false;
};

// "<header>.XXXXXX" (six letters or digits) beside an existing header "<header>": the name of a
// header rewrite's temporary file in older versions, and as well of a user's copy of a header.
bool OlderVersionTemporary(const fs::path& file) {
  const std::string name = file.filename().string();
  if (name.size() <= 7 || name[name.size() - 7] != '.') return false;
  const std::string header = name.substr(0, name.size() - 7);
  for (std::size_t i = name.size() - 6; i < name.size(); ++i)
    if (std::isalnum(static_cast<unsigned char>(name[i])) == 0) return false;
  return EndsWithNoCase(header, ".kvx") && IsRegular(file.parent_path() / header) &&
         IsRegular(file);
}

std::string Names(const std::vector<std::string>& files) {
  std::string names;
  for (const std::string& file : files)
    names += (names.empty() ? "" : ", ") + fs::path(file).filename().string();
  return names;
}

struct TFindings {
  std::vector<std::string> held;        // files without a scan that a live writer holds
  std::vector<std::string> unproven;    // files without a scan not proven to be this program's
  std::vector<std::string> unfinished;  // log lines of sets with scans left unfinished
};

void LookAtAscii(const fs::path& file, TSeriesLeftovers& out, TFindings& found) {
  if (!IsRegular(file) || !AsciiWithoutScans(file)) return;
  const TTestedFile tested(file);
  if (!tested.Free()) {
    found.held.push_back(file.string());
  } else if (!tested.Marked()) {
    found.unproven.push_back(file.string());
  } else if (AsciiWithoutScans(file) && tested.Remove()) {  // checked again under the lock
    out.Removed.push_back(file.string());
  }
}

void LookAtKvx(const fs::path& header, bool Continuous, bool Zip, TSeriesLeftovers& out,
               TFindings& found) {
  if (!IsRegular(header)) return;
  const auto declared = DeclaredScans(ReadSmall(header));
  if (!declared || declared->empty()) return;
  std::vector<fs::path> channels;
  std::int64_t whole = -1;  // the scans every channel file holds
  bool emptyChannels = true;
  for (std::size_t k = 0; k < declared->size(); ++k) {
    channels.emplace_back(
        KVXChannelFileNameWritten(header.string(), static_cast<std::int32_t>(k) + 1));
    std::error_code ec;
    const bool exists = EntryExists(channels.back());
    if (exists && !IsRegular(channels.back())) return;  // no set of this program's
    const std::uintmax_t size = exists ? fs::file_size(channels.back(), ec) : 0;
    if (ec) return;
    emptyChannels = emptyChannels && size == 0;
    const auto scans = static_cast<std::int64_t>(size / 2);
    whole = whole < 0 ? scans : std::min(whole, scans);
  }
  const bool noScans = emptyChannels && std::all_of(declared->begin(), declared->end(),
                                                    [](std::int64_t n) { return n == 0; });
  // Every file of the set is tested; one that a live writer holds keeps the whole set.
  std::vector<TTestedFile> tested;
  tested.emplace_back(header);
  for (const fs::path& channel : channels)
    if (EntryExists(channel)) tested.emplace_back(channel);
  const bool free = std::all_of(tested.begin(), tested.end(),
                                [](const TTestedFile& file) { return file.Free(); });
  if (noScans) {
    if (!Continuous) return;
    if (!free) {
      found.held.push_back(header.string());
      return;
    }
    // The channel files were made with the set and never replaced; the header is replaced at
    // each rewrite, so it proves the set only while it has no channel file.
    const bool proven = tested.size() > 1
                            ? std::all_of(tested.begin() + 1, tested.end(),
                                          [](const TTestedFile& file) { return file.Marked(); })
                            : tested.front().Marked();
    if (!proven) {
      found.unproven.push_back(header.string());
      return;
    }
    // Checked again under the locks; the header goes last, and only after every channel file.
    if (!std::all_of(tested.begin() + 1, tested.end(),
                     [](const TTestedFile& file) { return file.Size() == 0; }))
      return;
    bool all = true;
    for (std::size_t i = 1; i < tested.size(); ++i) {
      const bool removed = tested[i].Remove();
      if (removed) out.Removed.push_back(tested[i].Name().string());
      all = all && removed;
    }
    if (all && tested.front().Remove()) out.Removed.push_back(header.string());
    return;
  }
  if (!free || whole <= 0) return;  // in work, or nothing to tell of
  const std::int64_t says = *std::min_element(declared->begin(), declared->end());
  fs::path archive = header;
  archive.replace_extension(".zip");
  if (says == whole && (!Zip || EntryExists(archive))) return;  // a finished set
  // A header that does not declare what the files hold never got its final form: the recording
  // was cut short, and the set was handed to nothing after it. One that does may have ended
  // whole and only missed its archive.
  const std::string counts = ": its header declares " + std::to_string(says) +
                             " scans, its channel files hold " + std::to_string(whole) +
                             " whole scans; it is left as it is";
  found.unfinished.push_back("The data set " + header.string() + " of an earlier series " +
                             (says != whole
                                  ? "was left unfinished" + counts +
                                        (Zip ? ", not zipped and not analysed" : ", not analysed")
                                  : "has no archive" + counts));
}

}  // namespace

bool HoldSeriesFile(int Fd, bool Mark) {
  if (Fd < 0) return false;
  const bool locked = ::flock(Fd, LOCK_EX | LOCK_NB) == 0;
  if (Mark) {
    const std::string id = Identity(Fd);
    // Without the mark (a file system without such attributes) the file is only never proven
    // ours: a later start leaves it and names it.
    if (!id.empty()) (void)::fsetxattr(Fd, kMarkName, id.data(), id.size(), 0);
  }
  return locked;
}

TSeriesLeftovers ClearSeriesLeftovers(const std::string& Folder, bool Kvx, bool Continuous,
                                      bool Zip) {
  TSeriesLeftovers out;
  const fs::path folder = Folder.empty() ? fs::path(".") : fs::path(Folder);
  if (Kvx) {
    for (std::string& file : RemoveStaleTemporaryFiles(
             folder, [](const std::string& target) { return EndsWithNoCase(target, ".kvx"); }))
      out.Removed.push_back(std::move(file));
  }
  std::vector<fs::path> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::directory_iterator(); it.increment(ec))
    entries.push_back(it->path());
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> olderTemporaries;
  TFindings found;
  for (const fs::path& file : entries) {
    const std::string name = file.filename().string();
    if (Continuous && SeriesName(name, ".dat")) {
      LookAtAscii(file, out, found);
    } else if (Kvx && SeriesName(name, ".KVX")) {
      LookAtKvx(file, Continuous, Zip, out, found);
    } else if (Kvx && OlderVersionTemporary(file)) {
      olderTemporaries.push_back(file.string());
    }
  }
  const std::string in = " in " + folder.string();
  if (!out.Removed.empty())
    out.Lines.push_back("Removed what an earlier series left unfinished" + in +
                        " (temporary header files, files without a scan): " + Names(out.Removed));
  if (!olderTemporaries.empty())
    out.Lines.push_back("Left as they are" + in +
                        ": files named as older versions named the temporary file of a header "
                        "rewrite, which may be copies of a header: " +
                        Names(olderTemporaries));
  if (!found.held.empty())
    out.Lines.push_back(
        "Left as they are" + in +
        ": files without a scan that a running program holds: " + Names(found.held));
  if (!found.unproven.empty())
    out.Lines.push_back(
        "Left as they are" + in +
        ": files without a scan that this program cannot prove it made: " + Names(found.unproven));
  out.Lines.insert(out.Lines.end(), found.unfinished.begin(), found.unfinished.end());
  return out;
}
