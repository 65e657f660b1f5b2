#include "types/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <system_error>

#include "types/errors.h"

namespace {

constexpr int kMaxLinkHops = 40;
constexpr int kMaxTempNameTries = 100;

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
    if (ec) throw EFileIOError("Cannot create file " + target.string());
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  throw EFileIOError("Cannot create file " + target.string() + " (too many links)");
}

std::string RandomSuffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
  std::string s(6, 'x');
  for (char& c : s) c = kChars[pick(random)];
  return s;
}

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(const std::filesystem::path& target) : target_(target) {
  replace_ = FileToReplace(target);
  std::filesystem::path dir = replace_.parent_path();
  if (dir.empty()) dir = ".";
  // A file that is replaced keeps its permission bits; a new one gets what the umask leaves of
  // 0666, as any other program's new file would (the kernel applies the umask on create).
  struct stat old {};
  const bool replacing = ::stat(replace_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  int fd = -1;
  std::string name;
  for (int i = 0; i < kMaxTempNameTries && fd < 0; ++i) {
    name = (dir / ("." + replace_.filename().string() + ".tmp" + RandomSuffix())).string();
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw EFileIOError("Cannot create file " + target.string());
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
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    std::remove(name.c_str());
    throw EFileIOError("Cannot create file " + target.string());
  }
  temp_ = name;
}

TAtomicFileWriter::~TAtomicFileWriter() { Discard(); }

void TAtomicFileWriter::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
    temp_.clear();
  }
}

void TAtomicFileWriter::Write(const void* data, std::size_t size) {
  if (file_ == nullptr) throw EFileIOError("Error writing file " + target_.string());
  if (size == 0) return;
  if (std::fwrite(data, 1, size, file_) != size) {
    Discard();
    throw EFileIOError("Error writing file " + target_.string());
  }
  written_ += size;
}

void TAtomicFileWriter::Commit() {
  if (file_ == nullptr) throw EFileIOError("Error writing file " + target_.string());
  const bool flushed = std::fflush(file_) == 0 && ::fsync(fileno(file_)) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed) {
    Discard();
    throw EFileIOError("Error writing file " + target_.string());
  }
  std::error_code ec;
  std::filesystem::rename(temp_, replace_, ec);
  if (ec) {
    Discard();
    throw EFileIOError("Cannot rename temporary file to " + target_.string());
  }
  temp_.clear();
}

void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  TAtomicFileWriter writer(target);
  writer.Write(bytes);
  writer.Commit();
}
