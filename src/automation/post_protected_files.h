#pragma once
// The files that no export, report or output of a post-analysis runner may replace, whatever
// the user confirmed: the data files of its series, the projects it reads and the program's own
// settings. A file is matched by its name with every link followed and, where it exists, by its
// device and inode, so that another spelling, a linked folder or a hard link is caught too.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

enum class TPostProtectedKind {
  SeriesDataFile,   // a data file of the running series (stored, queued or being stored)
  Project,          // the post-analysis project
  StepProject,      // the project of a step
  ProgramSettings,  // the program's settings file
  Approvals,        // the store of the remembered post-analysis approvals
};

class TPostProtectedFiles {
 public:
  // A series without end keeps the names of its latest files (the oldest are let go).
  static constexpr std::size_t kKeptSeriesFiles = 4096;

  // Adds Name (empty names and names already held are ignored); Step is the 1-based step of a
  // step project. Any thread.
  void Add(const std::string& Name, TPostProtectedKind Kind, std::int32_t Step = 0);
  // What Path would replace, as PostReplacedFile names it ("the post-analysis project
  // /p/x.mgp"); empty when it replaces none of the files. Any thread.
  std::string Replaced(const std::string& Path) const;

 private:
  struct TEntry {
    std::string Name;
    std::string What;
    std::string Resolved;  // Name with every link followed, when it was added
    TPostProtectedKind Kind;
    // The identity seen last (series files, whose names stay while their number grows).
    mutable bool Known = false;
    mutable dev_t Device = 0;
    mutable ino_t Inode = 0;
  };
  mutable std::mutex mutex_;
  std::vector<TEntry> fixed_;  // projects and settings: few, looked at anew each time
  std::deque<TEntry> series_;  // in the order they were added
};
