#include "automation/post_protected_files.h"

#include <sys/stat.h>

#include <algorithm>

#include "analysis/shared/post_step_protocol.h"
#include "types/number_text.h"

namespace {

std::string WhatItIs(TPostProtectedKind Kind, std::int32_t Step) {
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
  }
  return "a file of the run";
}

bool SameIdentity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void TPostProtectedFiles::Add(const std::string& Name, TPostProtectedKind Kind, std::int32_t Step) {
  if (Name.empty()) return;
  TEntry e;
  e.Name = Name;
  e.What = WhatItIs(Kind, Step);
  e.Resolved = ResolvedPostPath(Name);
  e.Kind = Kind;
  if (Kind == TPostProtectedKind::SeriesDataFile) {
    struct stat st {};
    if (::stat(Name.c_str(), &st) == 0) {
      e.Known = true;
      e.Device = st.st_dev;
      e.Inode = st.st_ino;
    }
  }
  const auto same = [&](const TEntry& x) { return x.Name == Name; };
  std::lock_guard<std::mutex> lock(mutex_);
  if (Kind != TPostProtectedKind::SeriesDataFile) {
    if (std::none_of(fixed_.begin(), fixed_.end(), same)) fixed_.push_back(std::move(e));
    return;
  }
  if (std::any_of(series_.begin(), series_.end(), same)) return;
  series_.push_back(std::move(e));
  while (series_.size() > kKeptSeriesFiles) series_.pop_front();
}

std::string TPostProtectedFiles::Replaced(const std::string& Path) const {
  if (Path.empty()) return {};
  const std::string resolved = ResolvedPostPath(Path);
  struct stat target {};
  const bool exists = ::stat(Path.c_str(), &target) == 0;
  const auto found = [](const TEntry& e) { return e.What + " " + e.Name; };
  std::lock_guard<std::mutex> lock(mutex_);
  // The projects and settings may have been saved anew (another inode): looked at now.
  for (const TEntry& e : fixed_) {
    if (!resolved.empty() && resolved == ResolvedPostPath(e.Name)) return found(e);
    struct stat now {};
    if (exists && ::stat(e.Name.c_str(), &now) == 0 && SameIdentity(now, target)) return found(e);
  }
  // A series file is looked at again only when its last identity matches or is not known: its
  // inode may have gone to another file since it was deleted (the data files of a zip archive).
  for (auto it = series_.rbegin(); it != series_.rend(); ++it) {
    const TEntry& e = *it;
    if (!resolved.empty() && resolved == e.Resolved) return found(e);
    if (!exists || (e.Known && (e.Device != target.st_dev || e.Inode != target.st_ino))) continue;
    struct stat now {};
    if (::stat(e.Name.c_str(), &now) != 0) continue;
    e.Known = true;
    e.Device = now.st_dev;
    e.Inode = now.st_ino;
    if (SameIdentity(now, target)) return found(e);
  }
  return {};
}
