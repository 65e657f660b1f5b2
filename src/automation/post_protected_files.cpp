#include "automation/post_protected_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "analysis/shared/post_step_protocol.h"
#include "datafiles/file_recognition.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/zip_members.h"
#include "types/number_text.h"

namespace {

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

bool SameIdentity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

}  // namespace

void TPostProtectedFiles::Add(const std::string& Name, TPostProtectedKind Kind, std::int32_t Step,
                              const std::string& Archive, const std::string& StepTitle,
                              const std::string& DataFile) {
  if (Name.empty()) return;
  TEntry e;
  e.Name = Name;
  e.Text = WhatItIs(Kind, Step, StepTitle) + " " + Name;
  e.Resolved = ResolvedPostPath(Name);
  e.Kind = Kind;
  e.Owner = {DataFile, Step};
  const bool data = IsDataFileKind(Kind);
  if (data) {
    struct stat st {};
    if (::stat(Name.c_str(), &st) == 0) {
      e.Known = true;
      e.Device = st.st_dev;
      e.Inode = st.st_ino;
    }
    e.KVXSet = IsKVXSetHeader(Name);
    if (e.KVXSet) e.Folder = std::filesystem::path(e.Resolved).parent_path().string();
    e.Archive = Archive;
    if (e.Archive.empty()) {
      std::string member;
      SplitZipMemberName(Name, e.Archive, member);
    }
    if (!e.Archive.empty()) {
      e.ArchiveResolved = ResolvedPostPath(e.Archive);
      struct stat ast {};
      if (::stat(e.Archive.c_str(), &ast) == 0) {
        e.ArchiveKnown = true;
        e.ArchiveDevice = ast.st_dev;
        e.ArchiveInode = ast.st_ino;
      }
    }
  }
  const auto same = [&](const TEntry& x) { return x.Name == Name && x.Kind == Kind; };
  std::lock_guard<std::mutex> lock(mutex_);
  if (!data) {
    if (std::none_of(fixed_.begin(), fixed_.end(), same)) fixed_.push_back(std::move(e));
    return;
  }
  if (std::any_of(series_.begin(), series_.end(), same)) return;
  series_.push_back(std::move(e));
  while (series_.size() > kKeptSeriesFiles) series_.pop_front();
}

std::string TPostProtectedFiles::Replaced(const std::string& Path,
                                          const TPostWriter* Writer) const {
  if (Path.empty()) return {};
  const std::string resolved = ResolvedPostPath(Path);
  const std::string folder = std::filesystem::path(resolved).parent_path().string();
  struct stat target {};
  const bool exists = ::stat(Path.c_str(), &target) == 0;
  std::lock_guard<std::mutex> lock(mutex_);
  // The projects and settings may have been saved anew (another inode): looked at now.
  for (const TEntry& e : fixed_) {
    if (!resolved.empty() && resolved == ResolvedPostPath(e.Name)) return e.Text;
    struct stat now {};
    if (exists && ::stat(e.Name.c_str(), &now) == 0 && SameIdentity(now, target)) return e.Text;
  }
  // A data file is looked at again only when its last identity matches or is not known: its
  // inode may have gone to another file since it was deleted (the data files of a zip archive).
  for (auto it = series_.rbegin(); it != series_.rend(); ++it) {
    const TEntry& e = *it;
    if (Writer && e.Kind == TPostProtectedKind::StepOutput && e.Owner.Step == Writer->Step &&
        e.Owner.DataFileName == Writer->DataFileName)
      continue;
    if (!resolved.empty()) {
      if (resolved == e.Resolved) return e.Text;
      if (e.KVXSet && !e.Resolved.empty() && e.Folder == folder &&
          IsKVXChannelFileName(e.Resolved, resolved))
        return "a channel file of " + e.Text;
      if (!e.ArchiveResolved.empty() && resolved == e.ArchiveResolved)
        return "the zip archive " + e.Archive + " of " + e.Text;
    }
    if (!exists) continue;
    if (e.ArchiveKnown && e.ArchiveDevice == target.st_dev && e.ArchiveInode == target.st_ino)
      return "the zip archive " + e.Archive + " of " + e.Text;
    if (e.Known && (e.Device != target.st_dev || e.Inode != target.st_ino)) continue;
    struct stat now {};
    if (::stat(e.Name.c_str(), &now) != 0) continue;
    e.Known = true;
    e.Device = now.st_dev;
    e.Inode = now.st_ino;
    if (SameIdentity(now, target)) return e.Text;
  }
  return {};
}
