#include "automation/post_protected_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>

#include "analysis/shared/post_step_protocol.h"
#include "automation/post_analysis_project.h"
#include "datafiles/file_recognition.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/zip_members.h"
#include "types/number_text.h"

namespace {

namespace fs = std::filesystem;
using TId = TPostProtectedFiles::TId;

TId IdOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

TId IdOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? IdOf(st) : TId{};
}

// The name of a path after its folder.
std::string_view FileNameOf(std::string_view path) { return path.substr(path.rfind('/') + 1); }

std::string FolderOf(const std::string& path) {
  const std::string folder = fs::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

// The data file whose run made a step output, kept as a number (never 0).
std::uint64_t Hashed(const std::string& name) {
  const std::uint64_t h = std::hash<std::string>{}(name);
  return h == 0 ? 1 : h;
}

std::string WhatItIs(TPostProtectedKind Kind, std::int32_t Step, const std::string& StepTitle) {
  switch (Kind) {
    case TPostProtectedKind::SeriesDataFile:
      return "a data file of the running series";
    case TPostProtectedKind::Project:
      return "the post-analysis project";
    case TPostProtectedKind::StepProject:
      return "the project of step " + IntToStr(Step);
    case TPostProtectedKind::ProgramSettings:
      return "the program's settings file";
    case TPostProtectedKind::Approvals:
      return "the store of the approved post-analysis projects";
    case TPostProtectedKind::AnalysedDataFile:
      return kAnalysedDataFile;
    case TPostProtectedKind::AcquisitionLog:
      return "the log of the acquisition";
    case TPostProtectedKind::OutputRecord:
      return "the program's record of the post analyses' outputs";
    case TPostProtectedKind::StepOutput: {
      // "Step 1 (Filtering)" reads "the output of step 1 (Filtering)".
      std::string title = StepTitle.empty() ? "step " + IntToStr(Step) : StepTitle;
      if (title.rfind("Step ", 0) == 0) title[0] = 's';
      return "the output of " + title;
    }
  }
  return "a file of the run";
}

bool IsDataFileKind(TPostProtectedKind Kind) {
  return Kind == TPostProtectedKind::SeriesDataFile ||
         Kind == TPostProtectedKind::AnalysedDataFile || Kind == TPostProtectedKind::StepOutput;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Whether Name is the header of a KVX/DTX set: by its extension (a series file that is being
// stored may not hold its header yet), or by its content.
bool IsKVXSetHeader(const std::string& Name) {
  std::string ext = std::filesystem::path(Name).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), LowerAscii);
  if (ext == ".kvx" || ext == ".dtx") return true;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(Name, ec)) return false;
  try {
    bool kvx = false, own = false;
    IsKVXHeaderFile(Name, kvx, own);
    return kvx;
  } catch (const std::exception&) {
    return false;
  }
}

// The resolutions that file systems and file-sharing protocols keep modification times in,
// coarsest first: FAT 2 s; SFTP (and so sshfs), ext3 and HFS+ 1 s; exFAT 10 ms; NFSv2, UDF and
// a time set through utimes() 1 us; SMB and NTFS 100 ns. Each is a multiple of the next.
constexpr long kTimeResolutionsNs[] = {2'000'000'000, 1'000'000'000, 10'000'000, 1'000, 100};

// The coarsest of those resolutions that the time t is a whole multiple of (1 ns if none): what
// the place that shows t may have cut it to. A time of a finer file system may look coarser by
// chance; that only widens its comparison to the coarser step.
long ResolutionNsOf(const timespec& t) {
  for (const long r : kTimeResolutionsNs)
    if (r >= 1'000'000'000 ? t.tv_nsec == 0 && t.tv_sec % (r / 1'000'000'000) == 0
                           : t.tv_nsec % r == 0)
      return r;
  return 1;
}

// Whether the modification times a and b can be one file's, each seen through a place that
// truncates or rounds times to its resolution (sshfs shows 06:33:05.113163162 as 06:33:05): they
// lie less than the coarser of their two resolutions apart. Two times of the same resolution
// agree only when they are equal, so that two nanosecond times must be equal to the nanosecond.
bool TimesAgree(const timespec& a, const timespec& b) {
  const bool aLater = a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
  const timespec& later = aLater ? a : b;
  const timespec& earlier = aLater ? b : a;
  // Whole seconds apart, without overflow for any two times.
  const auto seconds =
      static_cast<std::uint64_t>(later.tv_sec) - static_cast<std::uint64_t>(earlier.tv_sec);
  if (seconds > 2) return false;
  const long apart = static_cast<long>(seconds) * 1'000'000'000 + later.tv_nsec - earlier.tv_nsec;
  return apart < std::max(ResolutionNsOf(a), ResolutionNsOf(b));
}

// A regular file open for reading, for a comparison of contents; closed when it goes.
struct TReadFile {
  int Fd = -1;
  struct stat St {};
  explicit TReadFile(const char* name)
      : Fd(::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
    if (Fd >= 0 && (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode))) {
      ::close(Fd);
      Fd = -1;
    }
  }
  ~TReadFile() {
    if (Fd >= 0) ::close(Fd);
  }
  TReadFile(const TReadFile&) = delete;
  TReadFile& operator=(const TReadFile&) = delete;
  // Fills Into up to its size, or to the end of the file; the bytes read, -1 on an error.
  ssize_t Fill(char* Into, std::size_t Size) const {
    std::size_t got = 0;
    while (got < Size) {
      const ssize_t n = ::read(Fd, Into + got, Size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
  }
};

// Whether the regular files A and B hold the same Size bytes, read block by block into Buffer
// (two blocks of half its size), never the whole file at once.
bool SameContent(const char* A, const char* B, off_t Size, std::vector<char>& Buffer) {
  const TReadFile a(A), b(B);
  if (a.Fd < 0 || b.Fd < 0 || a.St.st_size != Size || b.St.st_size != Size) return false;
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  Buffer.resize(2 * kBlock);
  char* const x = Buffer.data();
  char* const y = x + kBlock;
  for (;;) {
    const ssize_t n = a.Fill(x, kBlock);
    if (n < 0 || b.Fill(y, kBlock) != n) return false;
    if (n == 0) return true;
    if (std::memcmp(x, y, static_cast<std::size_t>(n)) != 0) return false;
  }
}

// The names under which the file Target lies in the folder Folder (its hard links there).
std::vector<std::string> NamesOfFileIn(const std::string& Folder, const TId& Target) {
  std::vector<std::string> names;
  const int dir = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = dir >= 0 ? ::fdopendir(dir) : nullptr;
  if (entries == nullptr) {
    if (dir >= 0) ::close(dir);
    return names;
  }
  for (const dirent* d; (d = ::readdir(entries)) != nullptr;) {
    struct stat st {};
    if (::fstatat(::dirfd(entries), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && IdOf(st) == Target)
      names.emplace_back(d->d_name);
  }
  ::closedir(entries);
  return names;
}

}  // namespace

// The file an export or output names, as every entry is compared with it.
struct TPostProtectedFiles::TTarget {
  std::string Path;       // as named
  std::string Resolved;   // every link followed; empty for a chain of links without end
  std::string_view Name;  // of Resolved, after its folder
  TId Folder;             // of Resolved
  bool Exists = false;
  struct stat St {};
  // A file with hard links: its names in each folder of a KVX set looked at, each folder listed
  // once per comparison.
  mutable std::vector<std::pair<TId, std::vector<std::string>>> NamesIn;
  const std::vector<std::string>& NamesInFolderOf(const std::string& Header,
                                                  const TId& Folder) const {
    for (const auto& [folder, names] : NamesIn)
      if (folder == Folder) return names;
    NamesIn.emplace_back(Folder, NamesOfFileIn(FolderOf(Header), IdOf(St)));
    return NamesIn.back().second;
  }
};

std::string TPostProtectedFiles::Text(const TEntry& e) const {
  std::string title;
  if (e.Kind == TPostProtectedKind::StepOutput && e.Step > 0 &&
      static_cast<std::size_t>(e.Step) <= stepTitles_.size())
    title = stepTitles_[static_cast<std::size_t>(e.Step) - 1];
  return WhatItIs(e.Kind, e.Step, title) + " " + e.Name;
}

std::string TPostProtectedFiles::TEntry::ArchiveName() const {
  if (ArchiveBeside) return fs::path(Name).replace_extension(".zip").string();
  return Extra ? Extra->Archive : std::string();
}

void TPostProtectedFiles::TEntry::See(const struct stat& St) const {
  SeenSize = St.st_size;
  SeenSec = St.st_mtim.tv_sec;
  SeenNs = static_cast<std::int32_t>(St.st_mtim.tv_nsec);
}

bool TPostProtectedFiles::TEntry::SeenAs(const struct stat& St) const {
  return SeenSize >= 0 && St.st_size == SeenSize && TimesAgree({SeenSec, SeenNs}, St.st_mtim);
}

std::string TPostProtectedFiles::Match(const TEntry& e, const TTarget& t) const {
  const std::string_view own =
      e.Extra && !e.Extra->Linked.empty() ? std::string_view(e.Extra->Linked) : FileNameOf(e.Name);
  const auto archiveText = [&] { return "the zip archive " + e.ArchiveName() + " of " + Text(e); };
  // By the place: the same folder, whatever its spelling, and the same name.
  if (!t.Resolved.empty()) {
    if (e.Folder.Known()) {
      if (e.Folder == t.Folder) {
        if (own == t.Name) return Text(e);
        if (e.KVXSet && IsKVXChannelFileName(std::string(own), std::string(t.Name)))
          return "a channel file of " + Text(e);
        if (e.ArchiveBeside && FileNameOf(e.ArchiveName()) == t.Name) return archiveText();
      }
    } else if (ResolvedPostPath(e.Name) == t.Resolved) {  // its folder did not exist when added
      return Text(e);
    }
    if (e.Extra && !e.Extra->Archive.empty() && e.Extra->ArchiveFolder.Known() &&
        e.Extra->ArchiveFolder == t.Folder && FileNameOf(e.Extra->Archive) == t.Name)
      return archiveText();
  }
  if (!t.Exists) return {};
  // By the file itself: a hard link, or a name that reaches it otherwise.
  const TId target = IdOf(t.St);
  if (e.HasArchive()) {
    if (!e.ArchiveFile.Known()) e.ArchiveFile = IdOf(e.ArchiveName());
    if (e.ArchiveFile == target) return archiveText();
  }
  if (!IsDataFileKind(e.Kind))  // projects and settings may have been saved anew: looked at now
    return IdOf(e.Name) == target ? Text(e) : std::string();
  // A data file is looked at again only when its last identity matches or is not known: its
  // inode may have gone to another file since it was deleted (the data files of a zip archive).
  if (!e.File.Known() || e.File == target) {
    struct stat st {};
    const TId now = ::stat(e.Name.c_str(), &st) == 0 ? IdOf(st) : TId{};
    if (now.Known()) {
      e.File = now;
      e.See(st);
    }
    if (now.Known() && now == target) return Text(e);
  }
  // A hard link of one of its channel files.
  if (e.KVXSet && t.St.st_nlink > 1 && e.Folder.Known())
    for (const std::string& name : t.NamesInFolderOf(e.Name, e.Folder))
      if (IsKVXChannelFileName(std::string(own), name)) return "a channel file of " + Text(e);
  return {};
}

std::string TPostProtectedFiles::SameAs(const TEntry& e, const TTarget& t,
                                        std::vector<char>& buffer) const {
  const TId target = IdOf(t.St);
  const std::string_view name = FileNameOf(t.Path);
  // Size and modification time first (one stat of the protected file), the content only then.
  const auto same = [&](const std::string& file, bool see) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (see) e.See(st);
    return st.st_size == t.St.st_size && TimesAgree(st.st_mtim, t.St.st_mtim) &&
           (IdOf(st) == target || SameContent(file.c_str(), t.Path.c_str(), t.St.st_size, buffer));
  };
  // The file itself: looked at when it has the target's name (another mount shows the same
  // names; the file may have grown since it was seen), or the size and time it had when last
  // seen; projects and settings each time.
  const bool linked = e.Extra && !e.Extra->Linked.empty();
  const std::string_view own = linked ? std::string_view(e.Extra->Linked) : FileNameOf(e.Name);
  const bool data = IsDataFileKind(e.Kind);
  if ((!data || e.SeenAs(t.St) || own == name || (linked && FileNameOf(e.Name) == name)) &&
      same(e.Name, data))
    return Text(e);
  // Its archive and the channel files of its set, by the target's name (they come and go
  // beside the data file, so what was seen of them tells nothing).
  if (e.HasArchive() && FileNameOf(e.ArchiveName()) == name && same(e.ArchiveName(), false))
    return "the zip archive " + e.ArchiveName() + " of " + Text(e);
  if (e.KVXSet && IsKVXChannelFileName(std::string(own), std::string(name)) &&
      same(FolderOf(linked ? ResolvedPostPath(e.Name) : e.Name) + "/" + std::string(name), false))
    return "a channel file of " + Text(e);
  return {};
}

void TPostProtectedFiles::Add(const std::string& Name, TPostProtectedKind Kind, std::int32_t Step,
                              const std::string& Archive, const std::string& StepTitle,
                              const std::string& DataFile) {
  if (Name.empty()) return;
  TEntry e;
  e.Name = Name;
  e.Kind = Kind;
  e.Step = Step;
  if (!DataFile.empty()) e.Owner = Hashed(DataFile);
  if (const std::string resolved = ResolvedPostPath(Name); !resolved.empty()) {
    e.Folder = IdOf(FolderOf(resolved));
    if (e.Folder.Known() && FileNameOf(resolved) != FileNameOf(Name)) {
      e.Extra = std::make_unique<TExtra>();
      e.Extra->Linked = std::string(FileNameOf(resolved));
    }
  }
  const bool data = IsDataFileKind(Kind);
  if (data) {
    if (struct stat st{}; ::stat(Name.c_str(), &st) == 0) {
      e.File = IdOf(st);
      e.See(st);
    }
    e.KVXSet = IsKVXSetHeader(Name);
    std::string archive = Archive;
    if (archive.empty()) {
      std::string member;
      SplitZipMemberName(Name, archive, member);
    }
    if (!archive.empty()) {
      e.ArchiveFile = IdOf(archive);
      e.ArchiveBeside = !e.Extra && fs::path(Name).replace_extension(".zip").string() == archive;
      if (!e.ArchiveBeside) {
        if (!e.Extra) e.Extra = std::make_unique<TExtra>();
        if (const std::string resolved = ResolvedPostPath(archive); !resolved.empty())
          e.Extra->ArchiveFolder = IdOf(FolderOf(resolved));
        e.Extra->Archive = std::move(archive);
      }
    }
  }
  const auto same = [&](const TEntry& x) { return x.Name == Name && x.Kind == Kind; };
  std::lock_guard<std::mutex> lock(mutex_);
  if (Step > 0 && Step <= kMaxPostAnalysisSteps && !StepTitle.empty()) {
    if (stepTitles_.size() < static_cast<std::size_t>(Step)) stepTitles_.resize(Step);
    stepTitles_[static_cast<std::size_t>(Step) - 1] = StepTitle;
  }
  if (!data) {
    if (std::none_of(fixed_.begin(), fixed_.end(), same)) fixed_.push_back(std::move(e));
    return;
  }
  if (std::any_of(series_.begin(), series_.end(), same)) return;
  series_.push_back(std::move(e));
  while (series_.size() > keptSeriesFiles_) series_.pop_front();
}

std::string TPostProtectedFiles::Replaced(const std::string& Path,
                                          const TPostWriter* Writer) const {
  if (Path.empty()) return {};
  TTarget t;
  t.Path = Path;
  t.Resolved = ResolvedPostPath(Path);
  if (!t.Resolved.empty()) {
    t.Name = FileNameOf(t.Resolved);
    t.Folder = IdOf(FolderOf(t.Resolved));
  }
  t.Exists = ::stat(Path.c_str(), &t.St) == 0;
  const std::uint64_t writer = Writer ? Hashed(Writer->DataFileName) : 0;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto own = [&](const TEntry& e) {
    return Writer && e.Kind == TPostProtectedKind::StepOutput && e.Step == Writer->Step &&
           e.Owner == writer;
  };
  for (const TEntry& e : fixed_)
    if (std::string m = Match(e, t); !m.empty()) return m;
  for (auto it = series_.rbegin(); it != series_.rend(); ++it)
    if (!own(*it))
      if (std::string m = Match(*it, t); !m.empty()) return m;
  // Not known by its place or identity: a file that another mount of a folder (FUSE, NFS, SMB)
  // shows under other device and inode numbers is known by its size, modification time and
  // content. A copy made with its time kept is taken for the file itself.
  if (!t.Exists || !S_ISREG(t.St.st_mode)) return {};
  std::vector<char> buffer;
  for (const TEntry& e : fixed_)
    if (std::string m = SameAs(e, t, buffer); !m.empty()) return m;
  for (auto it = series_.rbegin(); it != series_.rend(); ++it)
    if (!own(*it))
      if (std::string m = SameAs(*it, t, buffer); !m.empty()) return m;
  return {};
}

std::size_t TPostProtectedFiles::SeriesFiles() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return series_.size();
}
