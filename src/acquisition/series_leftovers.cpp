#include "acquisition/series_leftovers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "datafiles/ascii_header.h"
#include "datafiles/kvx_channel_files.h"
#include "types/atomic_file.h"
#include "types/file_mark.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {

namespace fs = std::filesystem;

// Set with the mark on a series file while its writer records it, taken off when the writer
// closes it: a file that still carries it, of its own identity, was left by a writer that was
// killed. A file of an earlier version, or on a file system without user attributes, carries
// none.
constexpr const char* kRecordingName = "user.marelog3.recording";

// A KVX data set's header holds a few lines per channel; anything far larger is no header.
constexpr std::uintmax_t kLargestHeader = std::uintmax_t{4} << 20;
// The part of a text data file in which its header is looked for.
constexpr std::size_t kLargestAsciiHead = std::size_t{1} << 20;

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

// What giving back the room beyond a file's end came to: the bytes given back, or why none could
// be.
struct TRoomGivenBack {
  std::int64_t Bytes = 0;
  int Error = 0;
  TRoomGivenBack& operator+=(const TRoomGivenBack& other) {
    Bytes += other.Bytes;
    if (Error == 0) Error = other.Error;
    return *this;
  }
};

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
  // The file carries the mark that this program set on it when it made it, and is this user's.
  bool Marked() const { return FileProvenOurs(fd_); }
  // A series writer of this program recorded the file and never closed it.
  bool LeftRecording() const { return HasIdentityAttribute(fd_, kRecordingName); }
  int Descriptor() const { return fd_; }
  // The size of the file tested, -1 when unknown.
  std::int64_t Size() const {
    struct stat st {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
  }
  // Gives back the room that a killed writer reserved beyond the file's end (fallocate with the
  // size kept, see TStoringThread): a file proven this program's, held by this start. None of its
  // bytes and not its modification time change.
  TRoomGivenBack GiveBackRoom() const;
  // Removes the file when its name still stands for the file tested.
  bool Remove() const {
    return free_ && NameStandsFor(fd_, name_.c_str()) && ::unlink(name_.c_str()) == 0;
  }
  const fs::path& Name() const { return name_; }

 private:
  fs::path name_;
  int fd_ = -1;
  bool free_ = false;
};

TRoomGivenBack TTestedFile::GiveBackRoom() const {
  struct stat st {};
  if (!free_ || !Marked() || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const off_t block = st.st_blksize > 0 ? st.st_blksize : 4096;
  const off_t allocated = static_cast<off_t>(st.st_blocks) * 512;
  // The blocks that the data needs, with a block of the file system's own records: a file that
  // has no more keeps no reserve.
  if (allocated <= (st.st_size + block - 1) / block * block + block) return {};
  // The descriptor held is read-only; the same file is opened for writing, and only when its
  // name still stands for it.
  const int fd = ::open(name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {0, errno};
  struct stat opened {};
  TRoomGivenBack out;
  if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
    ::close(fd);
    return {};
  }
  out.Error = GiveBackRoomBeyondEnd(fd, -1);
  // Punching and truncating set the modification time, which is to stay the time of the last
  // scan written.
  const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  (void)::futimens(fd, times);
  struct stat after {};
  if (out.Error == 0 && ::fstat(fd, &after) == 0 && after.st_blocks < st.st_blocks)
    out.Bytes = static_cast<std::int64_t>(st.st_blocks - after.st_blocks) * 512;
  ::close(fd);
  return out;
}

// What a log line adds of the room given back beyond the end of a file (Files: "its files").
std::string RoomText(const TRoomGivenBack& room, const char* files) {
  if (room.Error != 0)
    return std::string("; the room reserved beyond the end of ") + files +
           " cannot be given back: " + std::strerror(room.Error);
  if (room.Bytes <= 0) return {};
  return "; the room reserved beyond the end of " + std::string(files) + " (" +
         std::to_string((room.Bytes + 1023) / 1024) + " kB) is given back, its bytes unchanged";
}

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

// The value of the header line "<Key> <number> <unit>", when the header has it and it is a
// number.
std::optional<double> HeaderValue(const std::string& header, const std::string& key) {
  for (std::size_t at = header.find(key); at != std::string::npos; at = header.find(key, at + 1)) {
    if (at > 0 && header[at - 1] != '\n') continue;
    std::size_t from = at + key.size();
    while (from < header.size() && header[from] == ' ') ++from;
    std::size_t to = from;
    while (to < header.size() && header[to] != ' ' && header[to] != '\r' && header[to] != '\n')
      ++to;
    return TryStrToFloat(std::string_view(header).substr(from, to - from));
  }
  return std::nullopt;
}

// What a text data file of a series holds: the scans its header declares (its duration at its
// sample frequency; unknown without a header, or for a test run till aborted) and the whole
// lines after its header, each a scan. Read through Fd in one buffer, whatever its size.
struct TAsciiScans {
  std::optional<std::int64_t> Declared;
  std::int64_t Whole = 0;
};
std::optional<TAsciiScans> AsciiScans(int fd) {
  std::string head(kLargestAsciiHead, '\0');
  const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
  if (got < 0) return std::nullopt;
  head.resize(static_cast<std::size_t>(got));
  TAsciiScans scans;
  const std::string closing = kMarelogAsciiClosingLine + "\r\n";
  const std::size_t end = head.find(closing);
  off_t data = 0;
  if (end != std::string::npos) {
    head.resize(end);
    data = static_cast<off_t>(end + closing.size());
    const auto duration = HeaderValue(head, "Sample duration:");
    const auto frequency = HeaderValue(head, "Sample frequency:");
    if (duration && frequency) {
      const double n = RoundHalfEven(*duration * *frequency);
      if (std::isfinite(n) && n >= 0.0 && n < 9.0e15) scans.Declared = static_cast<std::int64_t>(n);
    }
  }
  std::vector<char> buffer(std::size_t{1} << 16);
  for (off_t at = data;;) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    scans.Whole += std::count(buffer.data(), buffer.data() + n, '\n');
    at += n;
  }
  return scans;
}

// A text data file with scans that a killed series writer left: named with the scans its header
// declares and those it holds, and left as it is. A file that its writer closed (finished,
// stopped or cut short by a failure, which the series told of then), that a live writer holds,
// or that nothing proves a writer of this program left, is not named.
void LookAtAsciiWithScans(const fs::path& file, bool Zip, TFindings& found) {
  const TTestedFile tested(file);
  if (!tested.Free() || !tested.LeftRecording()) return;
  const auto scans = AsciiScans(tested.Descriptor());
  if (!scans) return;
  found.unfinished.push_back(
      "The data file " + file.string() + " of an earlier series was left unfinished: " +
      (scans->Declared ? "its header declares " + std::to_string(*scans->Declared) + " scans, "
                       : std::string()) +
      "the file holds " + std::to_string(scans->Whole) + " whole scans; it is left as it is" +
      (Zip ? ", not zipped and not analysed" : ", not analysed") +
      RoomText(tested.GiveBackRoom(), "the file"));
}

void LookAtAscii(const fs::path& file, bool Zip, TSeriesLeftovers& out, TFindings& found) {
  if (!IsRegular(file)) return;
  if (!AsciiWithoutScans(file)) return LookAtAsciiWithScans(file, Zip, found);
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
  TRoomGivenBack room;
  for (const TTestedFile& file : tested) room += file.GiveBackRoom();
  const std::string counts = ": its header declares " + std::to_string(says) +
                             " scans, its channel files hold " + std::to_string(whole) +
                             " whole scans; it is left as it is";
  found.unfinished.push_back("The data set " + header.string() + " of an earlier series " +
                             (says != whole
                                  ? "was left unfinished" + counts +
                                        (Zip ? ", not zipped and not analysed" : ", not analysed")
                                  : "has no archive" + counts) +
                             RoomText(room, "its files"));
}

}  // namespace

bool HoldSeriesFile(int Fd, bool Mark) {
  // Marked only once held: a file marked and held by nobody is one whose writer is gone.
  if (!HoldAndMarkFile(Fd, Mark)) return false;
  if (Mark) (void)SetIdentityAttribute(Fd, kRecordingName);
  return true;
}

int GiveBackRoomBeyondEnd(int Fd, off_t ReservedEnd) {
  struct stat st {};
  if (::fstat(Fd, &st) != 0) return errno;
  const off_t block = st.st_blksize > 0 ? st.st_blksize : 4096;
  const auto allocated = static_cast<off_t>(st.st_blocks) * 512;
  const off_t dataEnd = (st.st_size + block - 1) / block * block;
  // Without a known end, the reserve (which begins at the file's start) ends within the
  // allocated bytes.
  const off_t end = ReservedEnd >= 0 ? ReservedEnd : dataEnd + allocated + block;
  // Nothing to give: no whole block of the reserve beyond the data's last one, or no more blocks
  // than the data takes with one of the file system's own records.
  if (end / block * block <= dataEnd || allocated <= dataEnd + block) return 0;
  if (::fallocate(Fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, st.st_size, end - st.st_size) ==
      0) {
    struct stat after {};
    if (::fstat(Fd, &after) != 0 || after.st_blocks < st.st_blocks) return 0;
  }
  // ext4 punches nothing beyond a file's end (and says so by nothing): a truncation to the
  // file's own size gives back every block beyond it.
  return ::ftruncate(Fd, st.st_size) == 0 ? 0 : errno;
}

void ReleaseSeriesFile(int Fd) { RemoveIdentityAttribute(Fd, kRecordingName); }

TSeriesLeftovers ClearSeriesLeftovers(const std::string& Folder, bool Kvx, bool Continuous,
                                      bool Zip) {
  TSeriesLeftovers out;
  const fs::path folder = Folder.empty() ? fs::path(".") : fs::path(Folder);
  std::vector<std::string> unprovenTemporaries;
  if (Kvx) {
    out.Removed = RemoveStaleTemporaryFiles(
        folder, [](const std::string& target) { return EndsWithNoCase(target, ".kvx"); },
        unprovenTemporaries);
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
      LookAtAscii(file, Zip, out, found);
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
  if (!unprovenTemporaries.empty())
    out.Lines.push_back("Left as they are" + in +
                        ": files named as this program's temporary files that it cannot prove "
                        "it made: " +
                        Names(unprovenTemporaries));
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
