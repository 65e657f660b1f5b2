#include "types/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "types/errors.h"
#include "types/file_mark.h"

namespace {

constexpr int kMaxLinkHops = 40;
constexpr int kMaxTempNameTries = 100;
// Temporary names are ".<target>" + kTempInfix + kSuffixLength letters or digits.
constexpr std::size_t kSuffixLength = 6;
constexpr std::string_view kTempInfix = ".tmp";
// The longest part of the target's name that a temporary name holds, so that it fits NAME_MAX.
constexpr std::size_t kMaxTempStem = NAME_MAX - 1 - kTempInfix.size() - kSuffixLength;

std::string Reason(int error) { return std::strerror(error); }

// The part of a target's name that its temporary names hold: the whole name, or as many whole
// UTF-8 characters of its beginning as fit.
std::string TempStem(const std::string& name) {
  if (name.size() <= kMaxTempStem) return name;
  std::size_t cut = kMaxTempStem;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut > 0 ? cut : kMaxTempStem);
}

// The file a name stands for: a symbolic link is followed (each hop relative to the link's own
// folder), so that saving through a link replaces the file it names in that file's folder and
// the link stays. A chain of links that does not end is an error.
std::filesystem::path FileToReplace(const std::filesystem::path& target) {
  std::filesystem::path path = target;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::is_symlink(status)) return path;
    const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) throw EFileIOError("Cannot create file " + target.string() + ": " + ec.message());
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  throw EFileIOError("Cannot create file " + target.string() + " (too many links)");
}

std::string RandomSuffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
  std::string s(kSuffixLength, 'x');
  for (char& c : s) c = kChars[pick(random)];
  return s;
}

// Temporary files older than this are left by a writer of an earlier process: no writer of this
// one, and none of a process started later, can have made them. The kernel stamps files with its
// coarse clock, which lags the fine one by up to a tick: read from the fine clock, a file made in
// the first milliseconds of this process could look older than it.
const timespec kProcessStart = [] {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}();

bool IsSuffixChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The target's stem (TempStem) of a temporary name ".<stem>.tmpXXXXXX", or empty for any other
// name.
std::string StemOfTempName(const std::string& name) {
  const std::size_t fixed = 1 + kTempInfix.size() + kSuffixLength;
  if (name.size() <= fixed || name[0] != '.') return {};
  const std::size_t infix = name.size() - kSuffixLength - kTempInfix.size();
  if (name.compare(infix, kTempInfix.size(), kTempInfix) != 0) return {};
  for (std::size_t i = name.size() - kSuffixLength; i < name.size(); ++i)
    if (!IsSuffixChar(name[i])) return {};
  return name.substr(1, infix - 1);
}

// Whether the entry Name of the folder Dir is a regular file written before this process began.
bool IsStaleTemp(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
    return false;
  return st.st_mtim.tv_sec < kProcessStart.tv_sec ||
         (st.st_mtim.tv_sec == kProcessStart.tv_sec && st.st_mtim.tv_nsec < kProcessStart.tv_nsec);
}

struct TStaleTemp {
  std::string Name;
  std::string Stem;  // of its target (StemOfTempName)
};

// The stale temporary files in the folder Dir. Listed through a description of its own: the
// writer's descriptor may be shared with other writers.
std::vector<TStaleTemp> ListStaleTemps(int dir) {
  std::vector<TStaleTemp> found;
  const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (entries == nullptr && listed >= 0) ::close(listed);
  for (const dirent* e; entries != nullptr && (e = ::readdir(entries)) != nullptr;) {
    std::string name = e->d_name;
    std::string of = StemOfTempName(name);
    if (!of.empty() && IsStaleTemp(dir, name)) found.push_back({std::move(name), std::move(of)});
  }
  if (entries != nullptr) ::closedir(entries);
  return found;
}

// The stale temporary files of each folder, listed once per folder and process (a later stale
// file cannot appear: it would be younger than the process), handed out per target stem. The
// folder is the one the writer holds, whatever its name stands for meanwhile; it is known by its
// name and its identity (a folder of the same name made later is another).
class TStaleTemps {
 public:
  std::vector<std::string> Take(int dir, const std::string& dirName, const std::string& stem) {
    struct stat st {};
    if (::fstat(dir, &st) != 0) return {};
    const std::lock_guard<std::mutex> lock(mutex_);
    auto [folder, added] = folders_.try_emplace(dirName + '\n' + std::to_string(st.st_dev) + ":" +
                                                std::to_string(st.st_ino));
    if (added)
      for (TStaleTemp& temp : ListStaleTemps(dir))
        folder->second[temp.Stem].push_back(std::move(temp.Name));
    std::vector<std::string> files;
    const auto found = folder->second.find(stem);
    if (found != folder->second.end()) {
      files.swap(found->second);
      folder->second.erase(found);
    }
    return files;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::map<std::string, std::vector<std::string>>> folders_;
};

// What became of a stale temporary file that a clean-up looked at.
enum class TStaleOutcome {
  Removed,   // its writer's mark, nobody holds it: a writer of this user was killed writing it
  Held,      // a writer (or anyone) holds it
  Gone,      // no longer there, or no longer a stale temporary file
  Unproven,  // not proven a writer's of this program and this user: left, and named where told
};

// Removes the stale temporary file Name of the folder Dir when it is proven a writer's of this
// program that is gone: nobody holds it (a writer of a program that began earlier and writes it
// still holds it, see TAtomicFileWriter), it carries the mark of its own identity (a user's file
// of such a name, or a copy of a temporary file, carries none that matches) and it is this
// user's. It is checked again under a lock of its own, as it may have gone or been replaced since
// the folder was listed.
TStaleOutcome RemoveUnheldStaleTemp(int dir, const std::string& name) {
  if (!IsStaleTemp(dir, name)) return TStaleOutcome::Gone;
  // An NFS folder carries the lock as a write lock, which needs the file opened for writing
  // (nothing is written); elsewhere it is opened for reading only.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::openat(dir, name.c_str(), O_RDONLY | kFlags);
  if (fd < 0) return TStaleOutcome::Unproven;  // another user's that this one may not read
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error != EBADF) return TStaleOutcome::Held;
    fd = ::openat(dir, name.c_str(), O_RDWR | kFlags);
    if (fd < 0) return TStaleOutcome::Unproven;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return TStaleOutcome::Held;
    }
  }
  const bool same = NameStandsFor(fd, name.c_str(), dir);
  TStaleOutcome outcome = TStaleOutcome::Gone;
  if (same) {
    outcome = FileProvenOurs(fd) && ::unlinkat(dir, name.c_str(), 0) == 0 ? TStaleOutcome::Removed
                                                                          : TStaleOutcome::Unproven;
  }
  ::close(fd);
  return outcome;
}

void RemoveStaleTemps(int dir, const std::string& dirName, const std::string& name) {
  static TStaleTemps stale;
  for (const std::string& file : stale.Take(dir, dirName, TempStem(name)))
    RemoveUnheldStaleTemp(dir, file);
}

// The full name of a file as the prefixes of TRegularFilesOnly are compared.
std::string ComparedName(const std::filesystem::path& p) {
  std::error_code ec;
  const std::filesystem::path a = std::filesystem::absolute(p, ec);
  return (ec ? p : a).lexically_normal().string();
}

// The folder name of a path as TOpenedFolder compares it: absolute, normal, no trailing slash.
std::string FolderName(const std::filesystem::path& p) {
  std::string name = ComparedName(p.empty() ? std::filesystem::path(".") : p);
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

}  // namespace

struct TRegularFilesOnly::TScope {
  std::string Prefix;
  std::shared_ptr<const TOpenedFolder> Folder;
  std::shared_ptr<const TScope> Outer;
  std::function<void(int)> Written;
  TRegularFilesOnly::TChecks Checks;
};

namespace {

thread_local std::shared_ptr<const TRegularFilesOnly::TScope> tWriterScope;
// Set while a Written handler runs: what it writes itself is not asked
// (TRegularFilesOnly::TChecks::Ask).
thread_local bool tInWritten = false;

bool RegularFileOnly(const std::filesystem::path& target) {
  const std::string name = ComparedName(target);
  for (const auto* s = tWriterScope.get(); s != nullptr; s = s->Outer.get())
    if (name.rfind(s->Prefix, 0) == 0) return true;
  return false;
}

// The opened folder in which a scope of this thread has Target written (the one held when it
// was checked, else the scope's own folder when Target lies directly in it), or null.
std::shared_ptr<const TOpenedFolder> HeldFolder(const std::filesystem::path& target) {
  const std::filesystem::path name = ComparedName(target);
  const std::string folder = FolderName(name.parent_path());
  for (const auto* s = tWriterScope.get(); s != nullptr; s = s->Outer.get()) {
    if (name.string().rfind(s->Prefix, 0) != 0) continue;
    if (s->Checks.FolderOf)
      if (auto held = s->Checks.FolderOf(name)) return held;
    if (s->Folder && s->Folder->Name() == folder) return s->Folder;
  }
  return nullptr;
}

// The Ask of the innermost scope of this thread that takes Target and has one, or null.
const TRegularFilesOnly::TChecks* AskingScope(const std::filesystem::path& target) {
  if (tInWritten) return nullptr;
  const std::string name = ComparedName(target);
  for (const auto* s = tWriterScope.get(); s != nullptr; s = s->Outer.get())
    if (s->Checks.Ask && name.rfind(s->Prefix, 0) == 0) return &s->Checks;
  return nullptr;
}

// The Written of the innermost scope of this thread that takes Target and has one, or null.
const std::function<void(int)>* WrittenHandler(const std::filesystem::path& target) {
  const std::string name = ComparedName(target);
  for (const auto* s = tWriterScope.get(); s != nullptr; s = s->Outer.get())
    if (s->Written && name.rfind(s->Prefix, 0) == 0) return &s->Written;
  return nullptr;
}

void CallHook(TAtomicWriterStage stage, const std::filesystem::path& target) {
  if (const auto hook = AtomicWriterTestHook().Get()) (*hook)(stage, target);
}

}  // namespace

TTestHook<void(TAtomicWriterStage, const std::filesystem::path&)>& AtomicWriterTestHook() {
  static auto* hook = new TTestHook<void(TAtomicWriterStage, const std::filesystem::path&)>;
  return *hook;
}

TOpenedFolder::TOpenedFolder(const std::filesystem::path& Folder) {
  const std::filesystem::path given = Folder.empty() ? std::filesystem::path(".") : Folder;
  name_ = FolderName(given);
  const auto fail = [&](const std::string& why) {
    throw EFileIOError("Cannot open folder " + given.string() + ": " + why);
  };
  char* real = ::realpath(given.c_str(), nullptr);
  if (real == nullptr) fail(Reason(errno));
  const std::filesystem::path path(real);
  std::free(real);
  // From the root down, no part is followed if it is a link: a folder swapped for a link after
  // the real path was taken is refused, not entered.
  int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail(Reason(errno));
  for (const auto& part : path.relative_path()) {
    const int next = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    ::close(fd);
    if (next < 0)
      fail(error == ELOOP ? std::string("a part of it was replaced by a symbolic link meanwhile")
                          : Reason(error));
    fd = next;
  }
  fd_ = fd;
}

TOpenedFolder::TOpenedFolder(const std::filesystem::path& Folder, const TOpenedFolder& Above,
                             const std::filesystem::path& Below) {
  name_ = FolderName(Folder);
  int fd = ::fcntl(Above.Descriptor(), F_DUPFD_CLOEXEC, 0);
  const auto fail = [&](int error) {
    if (fd >= 0) ::close(fd);
    throw EFileIOError("Cannot open folder " + Folder.string() + ": " +
                       (error == ELOOP || error == ENOTDIR
                            ? std::string("a part of it is a symbolic link")
                            : Reason(error)));
  };
  if (fd < 0) fail(errno);
  for (const auto& part : Below) {
    if (part.empty() || part == ".") continue;
    const int next = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    if (next < 0) fail(error);
    ::close(fd);
    fd = next;
  }
  fd_ = fd;
}

TOpenedFolder::~TOpenedFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool TOpenedFolder::NamedBy(const std::filesystem::path& Folder) const {
  struct stat named {};
  struct stat held {};
  const std::filesystem::path given = Folder.empty() ? std::filesystem::path(".") : Folder;
  return ::stat(given.c_str(), &named) == 0 && ::fstat(fd_, &held) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

TRegularFilesOnly::TRegularFilesOnly(const std::filesystem::path& Prefix,
                                     std::shared_ptr<const TOpenedFolder> Folder,
                                     std::function<void(int Fd)> Written,
                                     TRegularFilesOnly::TChecks Checks)
    : outer_(tWriterScope) {
  tWriterScope = std::make_shared<const TScope>(TScope{
      ComparedName(Prefix), std::move(Folder), outer_, std::move(Written), std::move(Checks)});
}

int OpenInWriterFolder(const std::filesystem::path& Target, int Flags) {
  const auto held = HeldFolder(Target);
  const std::string name = Target.filename().string();
  if (held && !name.empty())
    return ::openat(held->Descriptor(), name.c_str(), Flags | O_NOFOLLOW | O_CLOEXEC);
  return ::open(Target.c_str(), Flags | O_NOFOLLOW | O_CLOEXEC);
}

TRegularFilesOnly::~TRegularFilesOnly() { tWriterScope = outer_; }

TWriterScopeCarrier::TWriterScopeCarrier() : scope_(tWriterScope) {}

void TWriterScopeCarrier::Run(const std::function<void()>& Body) const {
  struct TRestore {
    std::shared_ptr<const TRegularFilesOnly::TScope> own;
    ~TRestore() { tWriterScope = std::move(own); }
  } restore{tWriterScope};
  tWriterScope = scope_;
  Body();
}

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

std::vector<std::string> RemoveStaleTemporaryFiles(
    const std::filesystem::path& Folder, const std::function<bool(const std::string&)>& Of,
    std::vector<std::string>& Left) {
  std::vector<std::string> removed;
  const std::filesystem::path dirName = Folder.empty() ? std::filesystem::path(".") : Folder;
  const int dir = ::open(dirName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return removed;
  std::vector<TStaleTemp> temps = ListStaleTemps(dir);
  std::sort(temps.begin(), temps.end(),
            [](const TStaleTemp& a, const TStaleTemp& b) { return a.Name < b.Name; });
  // A long target's temporary names hold only the beginning of its name (TempStem).
  for (const TStaleTemp& temp : temps) {
    if (!Of(temp.Stem)) continue;
    switch (RemoveUnheldStaleTemp(dir, temp.Name)) {
      case TStaleOutcome::Removed:
        removed.push_back((Folder / temp.Name).string());
        break;
      case TStaleOutcome::Unproven:
        Left.push_back((Folder / temp.Name).string());
        break;
      case TStaleOutcome::Held:
      case TStaleOutcome::Gone:
        break;
    }
  }
  ::close(dir);
  return removed;
}

std::vector<std::string> RemoveStaleTemporaryFiles(
    const std::filesystem::path& Folder, const std::function<bool(const std::string&)>& Of) {
  std::vector<std::string> left;
  return RemoveStaleTemporaryFiles(Folder, Of, left);
}

TAtomicFileWriter::TAtomicFileWriter(const std::filesystem::path& target, TLinkTarget links)
    : target_(target) {
  CallHook(TAtomicWriterStage::Begun, target_);
  if (links == TLinkTarget::Follow && RegularFileOnly(target)) links = TLinkTarget::Refuse;
  replace_ = links == TLinkTarget::Follow ? FileToReplace(target) : target;
  std::filesystem::path dir = replace_.parent_path();
  if (dir.empty()) dir = ".";
  name_ = replace_.filename().string();
  if (name_.empty() || name_ == "." || name_ == "..")
    throw EFileIOError("Cannot create file " + target.string() + ": " + Reason(EISDIR));
  // The folder is held open: the temporary file is made and renamed in it, whatever its name
  // comes to stand for meanwhile. A step's output folder was opened before it was checked.
  const auto held = links == TLinkTarget::Refuse ? HeldFolder(target) : nullptr;
  dir_ = held ? ::fcntl(held->Descriptor(), F_DUPFD_CLOEXEC, 0)
              : ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) throw EFileIOError("Cannot create file " + target.string() + ": " + Reason(errno));
  CallHook(TAtomicWriterStage::FolderOpened, target_);
  try {
    CheckEntry(false);
  } catch (...) {
    ::close(dir_);
    dir_ = -1;
    throw;
  }
  // A file that is replaced keeps its permission bits; a new one gets what the umask leaves of
  // 0666, as any other program's new file would (the kernel applies the umask on create).
  struct stat old {};
  const bool replacing =
      ::fstatat(dir_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
  int fd = -1;
  int error = 0;
  std::string name;
  const std::string stem = TempStem(name_);
  for (int i = 0; i < kMaxTempNameTries && fd < 0; ++i) {
    name = "." + stem + std::string(kTempInfix) + RandomSuffix();
    fd = ::openat(dir_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    error = errno;
    if (fd < 0 && error != EEXIST) break;
  }
  if (fd < 0) {
    ::close(dir_);
    dir_ = -1;
    throw EFileIOError("Cannot create file " + target.string() + ": " + Reason(error));
  }
  // Held while it is written and until it has replaced the target, and only then marked as
  // this writer's: a folder's clean-up (of another process, too) leaves a temporary file that
  // someone holds, and removes one only when its mark proves it a killed writer's.
  (void)HoldAndMarkFile(fd);
  if (replacing) {
    // A file on a shared folder stays shared: it keeps its group where this process may set it
    // (a member of that group), and its owner where the process runs as root. Where it may not,
    // the new file is the saver's own, as any other program's would be. The mode comes after,
    // since a change of owner clears the set-id bits.
    const uid_t owner = ::geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1);
    if (::fchown(fd, owner, old.st_gid) != 0 && owner != static_cast<uid_t>(-1))
      (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
  }
  temp_ = name;
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    error = errno;
    ::close(fd);
    Discard();
    throw EFileIOError("Cannot create file " + target.string() + ": " + Reason(error));
  }
}

TAtomicFileWriter::~TAtomicFileWriter() { Discard(); }

void TAtomicFileWriter::CheckEntry(bool atCommit) const {
  struct stat st {};
  if (::fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;  // a new file
  if (S_ISLNK(st.st_mode))
    throw EFileIOError(target_.string() + " is a symbolic link; nothing is written through it");
  if (!S_ISREG(st.st_mode))
    throw EFileIOError(replace_.string() + " is not a regular file; it was left as it is" +
                       (atCommit ? " and nothing was written" : ""));
}

void TAtomicFileWriter::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty() && dir_ >= 0) ::unlinkat(dir_, temp_.c_str(), 0);
  temp_.clear();
  if (lock_ >= 0) {
    ::close(lock_);
    lock_ = -1;
  }
  if (dir_ >= 0) {
    ::close(dir_);
    dir_ = -1;
  }
}

void TAtomicFileWriter::Write(const void* data, std::size_t size) {
  if (file_ == nullptr)
    throw EFileIOError("Error writing file " + target_.string() + ": the file is closed");
  if (size == 0) return;
  errno = 0;
  if (std::fwrite(data, 1, size, file_) != size) {
    const int error = errno != 0 ? errno : EIO;
    Discard();
    throw EFileIOError("Error writing file " + target_.string() + ": " + Reason(error));
  }
  written_ += size;
}

void TAtomicFileWriter::AskAgain() {
  // What came to stand at the name meanwhile is checked again; the rename itself replaces the
  // entry of the folder and never follows a link.
  try {
    CheckEntry(true);
    if (const TRegularFilesOnly::TChecks* checks = AskingScope(target_))
      if (std::string why = checks->Ask(dir_, name_, target_); !why.empty())
        throw EFileIOError(why);
  } catch (...) {
    Discard();
    throw;
  }
}

void TAtomicFileWriter::Commit() {
  if (!complete_)
    Complete();
  else if (file_ == nullptr && !temp_.empty())
    AskAgain();  // other files of a set were completed meanwhile
  if (temp_.empty())
    throw EFileIOError("Error writing file " + target_.string() + ": the file is closed");
  // The target carries no mark of the writer's: only a file marked on purpose (a series file)
  // is ever taken for this program's leftover. Taken off only now, so that a writer killed at
  // any earlier moment (the flush and the sync are most of a write's time) leaves a temporary
  // file that the next clean-up proves its own.
  RemoveIdentityAttribute(lock_);
  if (::renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) {
    const int error = errno;
    Discard();
    throw EFileIOError("Cannot rename temporary file to " + target_.string() + ": " +
                       Reason(error));
  }
  temp_.clear();
  RemoveStaleTemps(dir_, replace_.parent_path().string(), name_);
  Discard();
  CallHook(TAtomicWriterStage::Renamed, target_);
}

void TAtomicFileWriter::Complete() {
  if (file_ == nullptr)
    throw EFileIOError("Error writing file " + target_.string() + ": the file is closed");
  int error = 0;
  if (std::fflush(file_) != 0 || ::fsync(fileno(file_)) != 0) error = errno != 0 ? errno : EIO;
  // The lock stays with a second descriptor of the file until the rename is done; the mark is
  // taken off through it, so without it nothing is renamed.
  lock_ = ::fcntl(fileno(file_), F_DUPFD_CLOEXEC, 0);
  if (lock_ < 0 && error == 0) error = errno;
  if (std::fclose(file_) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  file_ = nullptr;
  if (error != 0) {
    Discard();
    throw EFileIOError("Error writing file " + target_.string() + ": " + Reason(error));
  }
  CallHook(TAtomicWriterStage::BeforeRename, target_);
  AskAgain();
  if (const auto* written = WrittenHandler(target_)) {
    struct TInWritten {
      bool outer = tInWritten;
      TInWritten() { tInWritten = true; }
      ~TInWritten() { tInWritten = outer; }
    } inWritten;
    (*written)(lock_);
  }
  complete_ = true;
}

void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         TLinkTarget links) {
  TAtomicFileWriter writer(target, links);
  writer.Write(bytes);
  writer.Commit();
}
