#include "acquisition/data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The folder at which the file system that holds Real (a real path, no links) is mounted: the
// nearest folder from Real up whose parent lies on another device, or the root.
std::string MountOf(const fs::path& Real, dev_t Device) {
  fs::path at = Real;
  while (at.has_relative_path()) {
    const fs::path parent = at.parent_path();
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0 || st.st_dev != Device) break;
    at = parent;
  }
  return at.string();
}

}  // namespace

std::optional<TDataFolder> FindDataFolder(const std::string& Path) {
  const fs::path path = Path.empty() ? fs::path(".") : fs::path(Path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  TDataFolder folder;
  folder.Path = Path;
  folder.Device = st.st_dev;
  folder.Inode = st.st_ino;
  folder.Mount = MountOf(real, st.st_dev);
  return folder;
}

std::string DataFolderLost(const TDataFolder& Folder) {
  const std::string gone = "the data folder " + Folder.Path + " no longer exists";
  const fs::path path = Folder.Path.empty() ? fs::path(".") : fs::path(Folder.Path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Another reason (no right to look) is the file's own failure to be made.
    return errno == ENOENT || errno == ENOTDIR ? gone : std::string();
  }
  if (!S_ISDIR(st.st_mode)) return gone;
  if (st.st_dev == Folder.Device && st.st_ino == Folder.Inode) return {};
  // Another folder at the path: the user's when it lies on the file system mounted where the
  // series' folder's was; on another (the one beneath an unmounted disk) it is not the series'.
  const std::optional<TDataFolder> now = FindDataFolder(Folder.Path);
  if (now && now->Mount == Folder.Mount) return {};
  return gone + " (a folder of another file system stands at its path)";
}
