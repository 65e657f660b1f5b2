#include "types/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <system_error>
#include <vector>

#include "types/errors.h"

namespace {

constexpr int kMaxLinkHops = 40;
constexpr int kMaxTempNameTries = 100;
// Temporary names are ".<target>" + kTempInfix + kSuffixLength letters or digits.
constexpr std::size_t kSuffixLength = 6;
constexpr std::string_view kTempInfix = ".tmp";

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
// one, and none of a process started later, can have made them.
const std::filesystem::file_time_type kProcessStart = std::filesystem::file_time_type::clock::now();

bool IsSuffixChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The target name of a temporary name ".<target>.tmpXXXXXX", or empty for any other name.
std::string TargetOfTempName(const std::string& name) {
  const std::size_t fixed = 1 + kTempInfix.size() + kSuffixLength;
  if (name.size() <= fixed || name[0] != '.') return {};
  const std::size_t infix = name.size() - kSuffixLength - kTempInfix.size();
  if (name.compare(infix, kTempInfix.size(), kTempInfix) != 0) return {};
  for (std::size_t i = name.size() - kSuffixLength; i < name.size(); ++i)
    if (!IsSuffixChar(name[i])) return {};
  return name.substr(1, infix - 1);
}

bool IsStaleTemp(const std::filesystem::path& file) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(file, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return false;
  const auto written = std::filesystem::last_write_time(file, ec);
  return !ec && written < kProcessStart;
}

// The stale temporary files of each folder, listed once per folder and process (a later stale
// file cannot appear: it would be younger than the process), handed out per target.
class TStaleTemps {
 public:
  std::vector<std::filesystem::path> Take(const std::filesystem::path& dir,
                                          const std::string& target) {
    const std::lock_guard<std::mutex> lock(mutex_);
    auto [folder, added] = folders_.try_emplace(dir.string());
    if (added) {
      std::error_code ec;
      std::filesystem::directory_iterator it(
          dir, std::filesystem::directory_options::skip_permission_denied, ec);
      for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string of = TargetOfTempName(name);
        if (!of.empty() && IsStaleTemp(it->path())) folder->second[of].push_back(it->path());
      }
    }
    std::vector<std::filesystem::path> files;
    const auto found = folder->second.find(target);
    if (found != folder->second.end()) {
      files.swap(found->second);
      folder->second.erase(found);
    }
    return files;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::map<std::string, std::vector<std::filesystem::path>>> folders_;
};

void RemoveStaleTemps(const std::filesystem::path& replaced) {
  static TStaleTemps stale;
  std::filesystem::path dir = replaced.parent_path();
  if (dir.empty()) dir = ".";
  for (const std::filesystem::path& file : stale.Take(dir, replaced.filename().string())) {
    // Checked again: the file may have gone or been replaced since the folder was listed.
    std::error_code ec;
    if (IsStaleTemp(file)) std::filesystem::remove(file, ec);
  }
}

// The full name of a file as the prefixes of TRegularFilesOnly are compared.
std::string ComparedName(const std::filesystem::path& p) {
  std::error_code ec;
  const std::filesystem::path a = std::filesystem::absolute(p, ec);
  return (ec ? p : a).lexically_normal().string();
}

std::mutex& RegularOnlyMutex() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& RegularOnlyPrefixes() {
  static std::vector<std::string> prefixes;
  return prefixes;
}

bool RegularFileOnly(const std::filesystem::path& target) {
  const std::string name = ComparedName(target);
  const std::lock_guard<std::mutex> lock(RegularOnlyMutex());
  const auto& prefixes = RegularOnlyPrefixes();
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const std::string& p) { return name.rfind(p, 0) == 0; });
}

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

TRegularFilesOnly::TRegularFilesOnly(const std::filesystem::path& Prefix)
    : prefix_(ComparedName(Prefix)) {
  const std::lock_guard<std::mutex> lock(RegularOnlyMutex());
  RegularOnlyPrefixes().push_back(prefix_);
}

TRegularFilesOnly::~TRegularFilesOnly() {
  const std::lock_guard<std::mutex> lock(RegularOnlyMutex());
  auto& prefixes = RegularOnlyPrefixes();
  const auto at = std::find(prefixes.begin(), prefixes.end(), prefix_);
  if (at != prefixes.end()) prefixes.erase(at);
}

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

std::vector<std::string> RemoveStaleTemporaryFiles(
    const std::filesystem::path& Folder, const std::function<bool(const std::string&)>& Of) {
  std::vector<std::string> removed;
  std::error_code ec;
  std::filesystem::directory_iterator it(
      Folder, std::filesystem::directory_options::skip_permission_denied, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string of = TargetOfTempName(it->path().filename().string());
    std::error_code removeError;
    if (!of.empty() && Of(of) && IsStaleTemp(it->path()) &&
        std::filesystem::remove(it->path(), removeError)) {
      removed.push_back(it->path().string());
    }
  }
  return removed;
}

TAtomicFileWriter::TAtomicFileWriter(const std::filesystem::path& target, TLinkTarget links)
    : target_(target) {
  if (links == TLinkTarget::Follow && RegularFileOnly(target)) links = TLinkTarget::Refuse;
  replace_ = links == TLinkTarget::Follow ? FileToReplace(target) : target;
  std::filesystem::path dir = replace_.parent_path();
  if (dir.empty()) dir = ".";
  name_ = replace_.filename().string();
  if (name_.empty() || name_ == "." || name_ == "..")
    throw EFileIOError("Cannot create file " + target.string() + ": " + Reason(EISDIR));
  // The folder is held open: the temporary file is made and renamed in it, whatever its name
  // comes to stand for meanwhile.
  dir_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) throw EFileIOError("Cannot create file " + target.string() + ": " + Reason(errno));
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
  for (int i = 0; i < kMaxTempNameTries && fd < 0; ++i) {
    name = "." + name_ + std::string(kTempInfix) + RandomSuffix();
    fd = ::openat(dir_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    error = errno;
    if (fd < 0 && error != EEXIST) break;
  }
  if (fd < 0) {
    ::close(dir_);
    dir_ = -1;
    throw EFileIOError("Cannot create file " + target.string() + ": " + Reason(error));
  }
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

void TAtomicFileWriter::Commit() {
  if (file_ == nullptr)
    throw EFileIOError("Error writing file " + target_.string() + ": the file is closed");
  int error = 0;
  if (std::fflush(file_) != 0 || ::fsync(fileno(file_)) != 0) error = errno != 0 ? errno : EIO;
  if (std::fclose(file_) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  file_ = nullptr;
  if (error != 0) {
    Discard();
    throw EFileIOError("Error writing file " + target_.string() + ": " + Reason(error));
  }
  // What came to stand at the name meanwhile is checked again; the rename itself replaces the
  // entry of the folder and never follows a link.
  try {
    CheckEntry(true);
  } catch (...) {
    Discard();
    throw;
  }
  if (::renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) {
    error = errno;
    Discard();
    throw EFileIOError("Cannot rename temporary file to " + target_.string() + ": " +
                       Reason(error));
  }
  temp_.clear();
  Discard();
  RemoveStaleTemps(replace_);
}

void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         TLinkTarget links) {
  TAtomicFileWriter writer(target, links);
  writer.Write(bytes);
  writer.Commit();
}
