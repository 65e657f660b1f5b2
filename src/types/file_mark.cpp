/*
 * Ties a file to attributes that describe it, so that a later process can tell whether an open
 * file is the one that was marked. Setters compute an identity or stamp from the descriptor and
 * store it; the matching checks compute it afresh and compare it with the stored text.
 * HoldAndMarkFile joins this to locking: it takes the advisory lock first and writes the mark only
 * afterwards. Failures come back as false or an empty string, which the checks count as no proof.
 */
#include "types/file_mark.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace {

// How long a lock that another holds is tried again. A series start holds a file's lock only
// while it looks at the file (well under a millisecond); anyone who holds it longer keeps it.
constexpr auto kLockPatience = std::chrono::seconds(1);
constexpr auto kFirstLockWait = std::chrono::milliseconds(1);
constexpr auto kLongestLockWait = std::chrono::milliseconds(20);

void CallBusyHook(int fd) {
  if (const auto hook = FileLockBusyTestHook().Get()) (*hook)(fd);
}

}  // namespace

// A link is not followed, so its own inode is compared and a link to the held file does not match.
bool NameStandsFor(int Fd, const char* Name, int DirFd) {
  struct stat held {};
  struct stat named {};
  return ::fstat(Fd, &held) == 0 && ::fstatat(DirFd, Name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

std::string FileIdentity(int Fd) {
  struct statx st {};
  // statx can succeed without supplying every requested field, so the mask is tested too; only the
  // inode is required.
  if (Fd < 0 || ::statx(Fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0 ||
      (st.stx_mask & STATX_INO) == 0)
    return {};
  std::string id = std::to_string(st.stx_ino);
  // With a birth time the text looks like "42:1700000000.5", without one just "42". A mark
  // therefore stops matching if the birth time is available at one moment and not at the other.
  if ((st.stx_mask & STATX_BTIME) != 0)
    id += ":" + std::to_string(st.stx_btime.tv_sec) + "." + std::to_string(st.stx_btime.tv_nsec);
  return id;
}

namespace {

// The stamp of Fd (FileStamp) and the file's owner; an empty stamp when it cannot be had.
std::string StampOf(int Fd, uid_t& Owner) {
  constexpr unsigned kNeeded = STATX_INO | STATX_SIZE | STATX_MTIME | STATX_UID;
  struct statx st {};
  if (Fd < 0 || ::statx(Fd, "", AT_EMPTY_PATH, kNeeded | STATX_BTIME, &st) != 0 ||
      (st.stx_mask & kNeeded) != kNeeded)
    return {};
  Owner = st.stx_uid;
  const auto time = [](const struct statx_timestamp& t) {
    return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec);
  };
  std::string stamp = "dev=" + std::to_string(st.stx_dev_major) + ":" +
                      std::to_string(st.stx_dev_minor) + " ino=" + std::to_string(st.stx_ino) +
                      " size=" + std::to_string(st.stx_size) + " mtime=" + time(st.stx_mtime);
  if ((st.stx_mask & STATX_BTIME) != 0) stamp += " btime=" + time(st.stx_btime);
  // This is the user of the running process, not the file's owner, which goes back separately
  // through Owner.
  return stamp + " uid=" + std::to_string(::geteuid());
}

}  // namespace

std::string FileStamp(int Fd) {
  uid_t owner = 0;
  return StampOf(Fd, owner);
}

bool SetStampAttribute(int Fd, const char* Name) {
  const std::string stamp = FileStamp(Fd);
  return !stamp.empty() && ::fsetxattr(Fd, Name, stamp.data(), stamp.size(), 0) == 0;
}

bool HasOwnStampAttribute(int Fd, const char* Name) {
  if (Fd < 0) return false;
  char value[256];
  // An attribute longer than the buffer makes the call fail with -1, so it counts as no match
  // rather than being cut short.
  const ssize_t n = ::fgetxattr(Fd, Name, value, sizeof value);
  uid_t owner = 0;
  const std::string stamp = StampOf(Fd, owner);
  return n > 0 && !stamp.empty() && owner == ::geteuid() &&
         std::string_view(value, static_cast<std::size_t>(n)) == stamp;
}

bool SetIdentityAttribute(int Fd, const char* Name) {
  const std::string id = FileIdentity(Fd);
  return !id.empty() && ::fsetxattr(Fd, Name, id.data(), id.size(), 0) == 0;
}

bool HasIdentityAttribute(int Fd, const char* Name) {
  if (Fd < 0) return false;
  char value[128];
  const ssize_t n = ::fgetxattr(Fd, Name, value, sizeof value);
  const std::string id = FileIdentity(Fd);
  return n > 0 && !id.empty() && std::string(value, static_cast<std::size_t>(n)) == id;
}

void RemoveIdentityAttribute(int Fd, const char* Name) {
  if (Fd >= 0) (void)::fremovexattr(Fd, Name);
}

bool FileProvenOurs(int Fd) {
  struct stat st {};
  // A matching identity alone is not enough, since a marked file can change owner and keep its
  // attribute.
  return HasIdentityAttribute(Fd) && ::fstat(Fd, &st) == 0 && st.st_uid == ::geteuid();
}

bool HoldAndMarkFile(int Fd, bool Mark) {
  if (Fd < 0) return false;
  // The steady clock keeps the time limit unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  auto wait = kFirstLockWait;
  for (;;) {
    if (::flock(Fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    // Checked only after a failed attempt, so the lock is tried at least once; errors other than a
    // busy lock end the wait at once.
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return false;
    CallBusyHook(Fd);
    std::this_thread::sleep_for(wait);
    // Waits grow 1, 2, 4, 8, 16 and then stay at 20 ms; the cast gives std::min two arguments of
    // one type.
    wait = std::min(wait * 2, std::chrono::duration_cast<decltype(wait)>(kLongestLockWait));
  }
  // Without the mark (a file system without such attributes) the file is only never proven
  // ours: a later start leaves it and names it.
  if (Mark) (void)SetIdentityAttribute(Fd);
  return true;
}

TTestHook<void(int Fd)>& FileLockBusyTestHook() {
  // Allocated once and never deleted, so the reference stays valid even while static objects are
  // being destroyed at exit.
  static auto* hook = new TTestHook<void(int Fd)>;
  return *hook;
}
