#pragma once
// The files that no export, report or output of a post-analysis runner may replace, whatever
// the user confirmed: the data files of its series with every file of their sets, the data files
// its steps wrote, the projects it reads, the acquisition's log and the program's own settings.
// A file is matched by the folder it lies in, known by its device and inode, and its own name
// (every link followed), and, where it exists, by its own device and inode: another spelling, a
// linked folder, a bind mount of the folder or a hard link is caught too. An existing file that
// none of these reach but that has the size, the modification time and the content of a
// protected file is that file seen through another mount (sshfs, NFS, SMB, FUSE show other
// device and inode numbers): refused as it is. A copy with the time kept counts as well. Such a
// mount may cut times to its resolution (SFTP, so sshfs, to whole seconds, SMB to 100 ns, FAT to
// 2 s): two times agree when they lie less than the coarser of their resolutions apart, a time
// taken to have the coarsest of 2 s, 1 s, 10 ms, 1 us and 100 ns that it is a whole multiple of
// (else 1 ns); two nanosecond times must be equal.
// Such a mount shows the same names: a data file (which may still grow), its archive and its
// channel files are compared when the target has their name, a data file under another name
// when it has the size and time the data file had when it was last looked at.
//
// A data file stands for its whole set: the channel files of a KVX/DTX header (every name a
// reader would take as one, in any letter case, whether it exists yet or not) and the zip
// archive it was taken from (a member name "/d/run.zip\run.kvx", or the archive beside which an
// acquisition keeps the data files of a zipped series).

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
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
  AcquisitionLog,    // the log of the acquisition whose series the runner analyses
  OutputRecord,      // the program's record of what the post analyses wrote
};

// The step of a run that writes a file: its own output of the same data file is not held
// against it (a run of the same file again writes it anew).
struct TPostWriter {
  std::string DataFileName;
  std::int32_t Step = 0;  // 1-based
};

class TPostProtectedFiles {
 public:
  // A series without end keeps its latest files (the oldest are let go).
  static constexpr std::size_t kKeptSeriesFiles = 4096;

  TPostProtectedFiles() = default;
  // Keeps the latest KeptSeriesFiles files of the series (at least one), for tests.
  explicit TPostProtectedFiles(std::size_t KeptSeriesFiles)
      : keptSeriesFiles_(KeptSeriesFiles > 0 ? KeptSeriesFiles : 1) {}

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

  // The files held of the series (data files and step outputs), for tests.
  std::size_t SeriesFiles() const;

  // A device and inode; Inode 0 is none known.
  struct TId {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool Known() const { return Inode != 0; }
    bool operator==(const TId&) const = default;
  };

 private:
  // What few entries need: an archive elsewhere than beside the data file, a name that is a link.
  struct TExtra {
    std::string Archive;  // the zip archive of a data file
    TId ArchiveFolder;
    std::string Linked;  // the name that Name's own name stands for, when it is a link
  };
  // One file, kept small: a series without end holds thousands.
  struct TEntry {
    std::string Name;  // as added
    std::unique_ptr<TExtra> Extra;
    TPostProtectedKind Kind = TPostProtectedKind::SeriesDataFile;
    bool KVXSet = false;         // a KVX/DTX header: its channel names are part of it
    bool ArchiveBeside = false;  // its zip archive is Name with the extension ".zip"
    std::int32_t Step = 0;
    // The size and modification time seen last (See), for the comparison by content; SeenSize
    // -1: none. The nanoseconds lie beside Step, where they take no room of their own.
    mutable std::int32_t SeenNs = 0;
    mutable std::int64_t SeenSize = -1;
    mutable std::int64_t SeenSec = 0;
    std::uint64_t Owner = 0;  // a step output: the data file whose run made it (hashed)
    TId Folder;               // the folder of Name, links followed
    // The identities seen last (data files, whose names stay while their content grows).
    mutable TId File;
    mutable TId ArchiveFile;
    bool HasArchive() const { return ArchiveBeside || (Extra && !Extra->Archive.empty()); }
    std::string ArchiveName() const;
    void See(const struct stat& St) const;
    // Whether St has the size and, as far as the resolutions of the two places tell, the
    // modification time seen last.
    bool SeenAs(const struct stat& St) const;
  };
  struct TTarget;
  std::string Text(const TEntry& e) const;
  std::string Match(const TEntry& e, const TTarget& t) const;
  // What the existing regular target t is by its size, modification time and content (a file
  // of e, its archive, a channel file of its set); Buffer is reused for the reads. A data file
  // is looked at when it has the target's name or had its size and time when last seen, its
  // archive and channel files when they have the target's name.
  std::string SameAs(const TEntry& e, const TTarget& t, std::vector<char>& Buffer) const;

  mutable std::mutex mutex_;
  std::vector<TEntry> fixed_;            // projects and settings: few, looked at anew each time
  std::deque<TEntry> series_;            // data files, in the order they were added
  std::vector<std::string> stepTitles_;  // by step, for the texts of step outputs
  std::size_t keptSeriesFiles_ = kKeptSeriesFiles;
};
