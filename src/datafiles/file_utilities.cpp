#include "datafiles/file_utilities.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "numeric/statistics.h"
#include "types/date_time.h"
#include "types/errors.h"

namespace {

// Opens a file for reading without blocking on FIFOs or devices; -1 on failure.
int OpenForStat(const std::string& fileName) {
  if (fileName.empty()) return -1;
  return ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

bool StatxOfFd(int fd, struct statx& sx) {
  const unsigned mask = STATX_TYPE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;
  return ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, mask, &sx) == 0;
}

TDateTime StampToDateTime(const struct statx_timestamp& ts) {
  return UnixSecondsToDateTime(static_cast<double>(ts.tv_sec) +
                               static_cast<double>(ts.tv_nsec) * 1e-9);
}

// Deepest folder nesting that DeleteFolderTree descends into; deeper trees are left in place.
constexpr int kMaxFolderDepth = 256;

// Removes the contents of the folder open as dirFd (which it closes). Entries are examined with
// the no-follow variants so that a link is removed as a link and never descended into.
void RemoveFolderContents(int dirFd, int depth) {
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return;
  }
  // Every removal changes the folder; reading continues from the position the stream holds, and
  // the number of entries examined is bounded by what the folder held.
  for (int guard = 0; guard < 10'000'000; ++guard) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth < kMaxFolderDepth) {
        const int sub =
            ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) RemoveFolderContents(sub, depth + 1);
      }
      ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    } else {
      ::unlinkat(dirFd, name.c_str(), 0);
    }
  }
  ::closedir(dir);
}

}  // namespace

std::int64_t GetFileSizeByName(const std::string& FileName) {
  const int fd = OpenForStat(FileName);
  if (fd < 0) return -1;
  struct statx sx {};
  std::int64_t size = -1;
  if (StatxOfFd(fd, sx) && (sx.stx_mask & STATX_TYPE) && S_ISREG(sx.stx_mode) &&
      (sx.stx_mask & STATX_SIZE)) {
    size = static_cast<std::int64_t>(sx.stx_size);
  }
  ::close(fd);
  return size;
}

bool GetFileDateTimes(const std::string& FileName, TDateTime& Created, TDateTime& LastAccess,
                      TDateTime& LastWrite) {
  const int fd = OpenForStat(FileName);
  if (fd < 0) return false;
  struct statx sx {};
  const bool ok = StatxOfFd(fd, sx);
  ::close(fd);
  if (!ok || !(sx.stx_mask & STATX_MTIME) || !(sx.stx_mask & STATX_ATIME)) return false;
  LastWrite = StampToDateTime(sx.stx_mtime);
  LastAccess = StampToDateTime(sx.stx_atime);
  // No birth time on this file system: the last write time stands in (stable between runs).
  Created = (sx.stx_mask & STATX_BTIME) ? StampToDateTime(sx.stx_btime) : LastWrite;
  return true;
}

bool DeleteFolderTree(const std::string& Folder) {
  if (Folder.empty()) return true;
  std::string path = Folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return true;
  if (!S_ISDIR(st.st_mode)) {
    // A link (or a file) in the folder's place is removed itself; its target is not touched.
    if (S_ISLNK(st.st_mode)) ::unlink(path.c_str());
    return true;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) RemoveFolderContents(fd, 1);
  ::rmdir(path.c_str());
  return true;
}

double MeanOfVector(const TDynamicVector& V) {
  if (V.empty()) throw EMarelogError("Mean of an empty vector");
  double sum = 0.0;
  for (double v : V) sum += v;
  return sum / static_cast<double>(V.size());
}

double MaxOfVector(const TDynamicVector& V) {
  if (V.empty()) throw EMarelogError("Maximum of an empty vector");
  double m = V[0];
  for (std::size_t i = 1; i < V.size(); ++i) {
    if (V[i] > m) m = V[i];
  }
  return m;
}

double MinOfVector(const TDynamicVector& V) {
  if (V.empty()) throw EMarelogError("Minimum of an empty vector");
  double m = V[0];
  for (std::size_t i = 1; i < V.size(); ++i) {
    if (V[i] < m) m = V[i];
  }
  return m;
}

void SortStringList(TDynamicVectorString& Strings) {
  if (Strings.size() < 2) return;
  QuickSortStrings(Strings, 0, static_cast<int>(Strings.size()) - 1);
}
