#include "automation/post_output_provenance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "automation/post_programs.h"
#include "types/atomic_file.h"
#include "types/file_mark.h"

namespace fs = std::filesystem;

namespace {

// One file of the record of outputs.
struct TRecorded {
  std::uint64_t Device = 0, Inode = 0, Size = 0;
  std::int64_t MtimeNs = 0;
  bool operator==(const TRecorded&) const = default;
};

TRecorded RecordedOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

constexpr std::string_view kRecordHeading = "Marelog3 post-analysis outputs 1";

// Set while the record itself is written: its own file is no output.
thread_local bool tWritingRecord = false;

// Makes the folders of File that do not exist yet, for the user alone (0700).
void MakePrivateFolders(const fs::path& File) {
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path p = File.parent_path(); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) (void)::mkdir(it->c_str(), 0700);
}

// How long a record writer waits for another instance of the program that holds the record (one
// stopped in a terminal, say) before it leaves the output unrecorded.
constexpr auto kRecordLockWait = std::chrono::seconds(10);

// The longest line of the record: four 20-digit numbers, their blanks and the line's end.
constexpr std::size_t kMaxRecordLine = 84;

template <typename TNumber>
void AppendNumber(std::string& text, TNumber value) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, error == std::errc() ? end : digits);
}

// The entries of a record's text; false when it is no record of outputs (another heading, a
// file of another program): such a file is never written over. An empty file is an empty record
// (as it is made before it is first written). Lines that are no entry are left out.
bool ParseRecord(const std::string& text, std::deque<TRecorded>& entries) {
  entries.clear();
  if (text.empty()) return true;
  if (text.rfind(kRecordHeading, 0) != 0 ||
      (text.size() > kRecordHeading.size() && text[kRecordHeading.size()] != '\n'))
    return false;
  std::size_t at = text.find('\n');
  while (at != std::string::npos && at + 1 < text.size()) {
    const std::size_t end = text.find('\n', at + 1);
    if (end == std::string::npos) break;
    const char* p = text.data() + at + 1;
    const char* const last = text.data() + end;
    TRecorded r;
    bool ok = true;
    const auto field = [&](auto& value) {
      while (p < last && *p == ' ') ++p;
      const auto [next, error] = std::from_chars(p, last, value);
      ok = ok && error == std::errc() && next != p;
      p = next;
    };
    field(r.Device);
    field(r.Inode);
    field(r.Size);
    field(r.MtimeNs);
    if (ok && p == last) entries.push_back(r);
    at = end;
  }
  return true;
}

// The bytes of the open record Fd, at most Limit (false beyond it, or on a read error).
bool ReadRecordBytes(int fd, std::size_t limit, std::string& text) {
  text.clear();
  char buffer[1 << 14];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > limit) return false;
  }
  return true;
}

// Whether the open record is the user's (or root's), a regular file that nobody else may write.
bool OwnRecord(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_uid == ::geteuid() || st.st_uid == 0) &&
         (st.st_mode & 022) == 0;
}

// The record Name of the held folder Dir, opened and locked (flock) for a change: the lock is
// held on the file that the name stands for once it is had (a writer that renamed its new
// record over the name meanwhile has it taken anew there). -1 when the record cannot be opened,
// is not the user's own, or its lock is not had within kRecordLockWait.
int LockRecord(int dir, const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + kRecordLockWait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    // Opened for writing: NFS gives an exclusive lock only on a file open for writing.
    const int fd = ::openat(dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !OwnRecord(held)) {
      ::close(fd);
      return -1;
    }
    bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    while (!locked && (errno == EWOULDBLOCK || errno == EINTR) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(32));
      locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    if (!locked) {
      ::close(fd);
      return -1;
    }
    struct stat named {};
    if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      return fd;
    // Replaced while this waited: the lock is taken on the record that stands there now.
    ::close(fd);
    if (std::chrono::steady_clock::now() >= deadline) return -1;
  }
}

// The record of outputs on file systems without user attributes: read when its file changed
// (another instance of the program adds to it too), written whole through a temporary file.
// Instances of the program (the window's acquisition and a console run, say) add to one record
// at once: a writer holds the record's lock, reads it as it is then, adds its entry and renames
// the new record over it, so that no instance's entries are lost; a failure leaves the record
// as it was.
// It counts only while nobody but the user (and root) can change it: it and every folder above
// it belong to the user or root and can be written by neither group nor others, as a program
// that a step runs must be (PostUnsafePathReason). Else it proves nothing and is not written:
// a colleague who may write it could list the user's files in it.
class TOutputRecord {
 public:
  void SetFile(const std::string& file, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    file_ = file;
    size_ = std::max<std::size_t>(size, 1);
    entries_.clear();
    seen_ = {};
  }
  std::string File() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return file_;
  }
  bool Holds(const TRecorded& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_.empty() || !Safe()) return false;
    Load();
    return std::find(entries_.begin(), entries_.end(), r) != entries_.end();
  }
  void Add(const TRecorded& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_.empty()) return;
    // A new record and its new folders are the user's alone, whatever the umask.
    MakePrivateFolders(file_);
    const int made =
        ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made >= 0) ::close(made);
    if (!Safe()) return;
    // What is read as it stands now, not as this instance saw it last.
    seen_ = {};
    tWritingRecord = true;
    try {
      const fs::path file = fs::absolute(file_).lexically_normal();
      const auto folder = std::make_shared<const TOpenedFolder>(file.parent_path());
      const int fd = LockRecord(folder->Descriptor(), file.filename().string());
      if (fd >= 0) {
        std::string text;
        std::deque<TRecorded> entries;
        const bool read = ReadRecordBytes(fd, Limit(), text) && ParseRecord(text, entries);
        if (read) {
          // An inode given to a new file replaces what was recorded of the old one.
          std::erase_if(entries, [&](const TRecorded& x) {
            return x.Device == r.Device && x.Inode == r.Inode;
          });
          entries.push_back(r);
          while (entries.size() > size_) entries.pop_front();
          text.assign(kRecordHeading);
          text += '\n';
          for (const TRecorded& x : entries) {
            AppendNumber(text, x.Device);
            text += ' ';
            AppendNumber(text, x.Inode);
            text += ' ';
            AppendNumber(text, x.Size);
            text += ' ';
            AppendNumber(text, x.MtimeNs);
            text += '\n';
          }
          try {
            // Made and renamed in the folder that was locked in.
            const TRegularFilesOnly held(file, folder);
            WriteFileAtomically(file, text, TLinkTarget::Refuse);
          } catch (const std::exception&) {
            // Not recorded: the output is then only never proven the post analyses', and a
            // project nobody confirmed does not replace it.
          }
        }
        ::close(fd);
      }
    } catch (const std::exception&) {
      // The record's folder cannot be opened: the output is not recorded.
    }
    tWritingRecord = false;
  }

 private:
  bool Safe() const { return PostUnsafePathReason(file_, "the record").empty(); }
  // The most bytes read of a record: one of Size entries, or one that a version keeping many
  // more entries wrote (its latest entries are taken).
  std::size_t Limit() const {
    return kRecordHeading.size() + 1 + std::max(size_, 16 * kPostOutputRecordSize) * kMaxRecordLine;
  }
  struct TSeen {
    TRecorded File;  // of the record file; all 0: not read
    bool operator==(const TSeen&) const = default;
  };
  TSeen Seen() const {
    struct stat st {};
    return ::stat(file_.c_str(), &st) == 0 ? TSeen{RecordedOf(st)} : TSeen{};
  }
  void Load() {
    const TSeen now = Seen();
    if (now == seen_) return;
    seen_ = now;
    entries_.clear();
    const int fd = ::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    // The file read is the one whose name was found safe, and is itself the user's or root's
    // and written by nobody else.
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && RecordedOf(st) == now.File && OwnRecord(st) &&
        ReadRecordBytes(fd, Limit(), text))
      (void)ParseRecord(text, entries_);
    ::close(fd);
    while (entries_.size() > size_) entries_.pop_front();
  }

  mutable std::mutex mutex_;
  std::string file_;
  std::size_t size_ = kPostOutputRecordSize;
  std::deque<TRecorded> entries_;
  TSeen seen_;
};

TOutputRecord& Record() {
  static auto* record = new TOutputRecord;
  return *record;
}

}  // namespace

void MarkPostOutput(int Fd) {
  if (Fd < 0 || tWritingRecord) return;
  if (SetStampAttribute(Fd, kPostOutputMarkName)) return;
  struct stat st {};
  if (::fstat(Fd, &st) == 0 && S_ISREG(st.st_mode)) Record().Add(RecordedOf(st));
}

bool WrittenByPostAnalyses(const std::string& Path) {
  return WrittenByPostAnalyses(AT_FDCWD, Path);
}

bool WrittenByPostAnalyses(int DirFd, const std::string& Name) {
  const int fd = ::openat(DirFd, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Another user's file is never this user's output, whatever proof it carries.
  const bool own = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  const bool marked = own && HasOwnStampAttribute(fd, kPostOutputMarkName);
  ::close(fd);
  return marked || (own && Record().Holds(RecordedOf(st)));
}

bool ReadOnlyFile(const std::string& Path) { return ReadOnlyFile(AT_FDCWD, Path); }

bool ReadOnlyFile(int DirFd, const std::string& Name) {
  struct stat st {};
  if (::fstatat(DirFd, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
    return false;
  if (::geteuid() == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  return ::faccessat(DirFd, Name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

void SetPostOutputRecordFile(const std::string& File, std::size_t Size) {
  Record().SetFile(File, Size);
}

std::string PostOutputRecordFile() { return Record().File(); }
