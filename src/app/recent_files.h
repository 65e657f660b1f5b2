#pragma once
// The two lists of recently used files: projects and saved reports (at most nine, stored as
// File0..File8, File0 the newest, a value may be missing) and data files (newest first, at most
// fifteen after any addition).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::size_t kRecentProjectCount = 9;
inline constexpr std::size_t kRecentDataFileCount = 15;

using TRecentProjects = std::array<std::optional<std::string>, kRecentProjectCount>;

// Puts FileName first: an entry found at k > 0 moves to the top and entries 0..k-1 move down one
// place; an entry not found is inserted at the top and the old ninth entry drops out. Comparison
// is exact (case-sensitive); missing entries are skipped when searching.
void UpdateMostRecentFiles(TRecentProjects& entries, const std::string& FileName);

// The menu caption of item `index` ("1: " and the path for item 0).
std::string RecentProjectCaption(std::size_t index, const std::string& FileName);

// Which of the nine items are shown: those below `ShowRecentOpenedFiles` that hold a file.
std::array<bool, kRecentProjectCount> VisibleRecentProjects(const TRecentProjects& entries,
                                                            std::int32_t ShowRecentOpenedFiles);

// Puts a data file on top of the list, removes its later copies and keeps at most fifteen.
void AddRecentDataFile(std::vector<std::string>& files, const std::string& FileName);
