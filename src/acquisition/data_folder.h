#pragma once
// The data folder of a running series, known by what it was when the series' first test found
// or made it. Later tests never make it again: a folder moved away or removed, or a disk that was
// unmounted (whose mount point, or a folder made at the path on the file system beneath it, now
// stands at the path), is a folder that no longer exists, and nothing is recorded until it is
// back: the same folder (moved back, or its disk mounted again), or a folder that someone made
// at the path on the file system mounted where the folder's was (the user's folder, as the
// series' own was).
#include <sys/types.h>

#include <optional>
#include <string>

struct TDataFolder {
  std::string Path;  // as the series names it
  dev_t Device = 0;  // the folder's identity when the series found it
  ino_t Inode = 0;
  std::string Mount;  // where the file system that held it is mounted (a real path)
};

// The folder at Path as it is now; nullopt when Path names no folder.
std::optional<TDataFolder> FindDataFolder(const std::string& Path);
// "" when the folder at Folder.Path is the series' folder (or one the user made in its place on
// its file system), else why it is not: "the data folder <path> no longer exists".
std::string DataFolderLost(const TDataFolder& Folder);
