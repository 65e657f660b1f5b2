#pragma once
// The files that no export, report or output of a post-analysis runner may replace, whatever
// the user confirmed: the data files of its series with every file of their sets, the data files
// its steps wrote, the projects it reads and the program's own settings. A file is matched by
// its name with every link followed and, where it exists, by its device and inode, so that
// another spelling, a linked folder or a hard link is caught too.
//
// A data file stands for its whole set: the channel files of a KVX/DTX header (every name a
// reader would take as one, in any letter case, whether it exists yet or not) and the zip
// archive it was taken from (a member name "/d/run.zip\run.kvx", or the archive beside which an
// acquisition keeps the data files of a zipped series).
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

enum class TPostProtectedKind {
  SeriesDataFile,    // a data file of the running series (stored, queued or being stored)
  Project,           // the post-analysis project
  StepProject,       // the project of a step
  ProgramSettings,   // the program's settings file
  Approvals,         // the store of the remembered post-analysis approvals
  AnalysedDataFile,  // the data file being analysed
  StepOutput,        // the data file a step wrote, which later steps may read
};

// The step of a run that writes a file: its own output of the same data file is not held
// against it (a run of the same file again writes it anew).
struct TPostWriter {
  std::string DataFileName;
  std::int32_t Step = 0;  // 1-based
};

class TPostProtectedFiles {
 public:
  // A series without end keeps the names of its latest files (the oldest are let go).
  static constexpr std::size_t kKeptSeriesFiles = 4096;

  // Adds Name (empty names and names already held are ignored); Step is the 1-based step of a
  // step project or a step output, StepTitle that step's title ("Step 1 (Filtering)"), DataFile
  // the data file whose run made a step output. Archive: the zip archive the data file was taken
  // from (a member name's archive is found by itself). The content of a data file is looked at
  // once, here. Any thread.
  void Add(const std::string& Name, TPostProtectedKind Kind, std::int32_t Step = 0,
           const std::string& Archive = {}, const std::string& StepTitle = {},
           const std::string& DataFile = {});
  // What Path would replace, as PostReplacedFile names it ("the post-analysis project
  // /p/x.mgp", "a channel file of the data file being analysed /d/run.kvx"); empty when it
  // replaces none of the files. Writer: the step that writes Path, when it is a step's output.
  // Any thread.
  std::string Replaced(const std::string& Path, const TPostWriter* Writer = nullptr) const;

 private:
  struct TEntry {
    std::string Name;
    std::string Text;      // how a refusal names it ("the post-analysis project /p/x.mgp")
    std::string Resolved;  // Name with every link followed, when it was added
    TPostProtectedKind Kind;
    bool KVXSet = false;  // a KVX/DTX header: its channel names are part of it
    std::string Folder;   // of Resolved, for a KVX/DTX header
    std::string Archive;
    std::string ArchiveResolved;
    bool ArchiveKnown = false;
    dev_t ArchiveDevice = 0;
    ino_t ArchiveInode = 0;
    TPostWriter Owner;  // a step output: the step and data file that made it
    // The identity seen last (data files, whose names stay while their content grows).
    mutable bool Known = false;
    mutable dev_t Device = 0;
    mutable ino_t Inode = 0;
  };
  mutable std::mutex mutex_;
  std::vector<TEntry> fixed_;  // projects and settings: few, looked at anew each time
  std::deque<TEntry> series_;  // data files, in the order they were added
};
