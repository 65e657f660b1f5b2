#include "automation/post_output_provenance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string_view>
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

// The record of outputs on file systems without user attributes: read when its file changed
// (another instance of the program adds to it too), written whole through a temporary file.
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
    Load();
    // An inode given to a new file replaces what was recorded of the old one.
    std::erase_if(entries_,
                  [&](const TRecorded& x) { return x.Device == r.Device && x.Inode == r.Inode; });
    entries_.push_back(r);
    while (entries_.size() > size_) entries_.pop_front();
    std::string text(kRecordHeading);
    text += '\n';
    for (const TRecorded& x : entries_)
      text += std::to_string(x.Device) + ' ' + std::to_string(x.Inode) + ' ' +
              std::to_string(x.Size) + ' ' + std::to_string(x.MtimeNs) + '\n';
    tWritingRecord = true;
    try {
      WriteFileAtomically(file_, text, TLinkTarget::Refuse);
    } catch (const std::exception&) {
      // Not recorded: the output is then only never proven the post analyses', and a project
      // nobody confirmed does not replace it.
    }
    tWritingRecord = false;
    seen_ = Seen();
  }

 private:
  bool Safe() const { return PostUnsafePathReason(file_, "the record").empty(); }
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
    if (::fstat(fd, &st) != 0 || RecordedOf(st) != now.File ||
        (st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & 022) != 0) {
      ::close(fd);
      return;
    }
    std::string text;
    char buffer[1 << 14];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 || text.size() > (size_ + 1) * 96) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (text.rfind(kRecordHeading, 0) != 0) return;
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
      if (ok && p == last) entries_.push_back(r);
      at = end;
    }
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
