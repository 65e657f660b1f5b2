/*
 * Edits newest-first lists in place, a fixed array of optional slots for projects and a growing
 * vector for data files, and works out the captions and visibility of the project items. The
 * containers belong to the caller; nothing is kept between calls.
 */
#include "app/recent_files.h"

#include <algorithm>

void UpdateMostRecentFiles(TRecentProjects& entries, const std::string& FileName) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i] && *entries[i] == FileName) {
      found = i;
      break;
    }
  if (found && *found == 0) return;
  std::size_t last = found ? *found : entries.size() - 1;
  if (found) {
    // Goes from the bottom up so that each entry is read before it is overwritten.
    for (std::size_t c = last; c >= 1; --c) entries[c] = entries[c - 1];
  } else {
    // A missing value copies nothing, so a gap stays where it was.
    for (std::size_t c = last; c >= 1; --c)
      if (entries[c - 1]) entries[c] = entries[c - 1];
  }
  entries[0] = FileName;
}

std::string RecentProjectCaption(std::size_t index, const std::string& FileName) {
  return std::to_string(index + 1) + ": " + FileName;
}

std::array<bool, kRecentProjectCount> VisibleRecentProjects(const TRecentProjects& entries,
                                                            std::int32_t ShowRecentOpenedFiles) {
  std::array<bool, kRecentProjectCount> visible{};
  // The index is compared as a signed number, so a negative setting hides all items.
  for (std::size_t i = 0; i < entries.size(); ++i)
    visible[i] = static_cast<std::int64_t>(i) < ShowRecentOpenedFiles && entries[i].has_value();
  return visible;
}

void AddRecentDataFile(std::vector<std::string>& files, const std::string& FileName) {
  files.insert(files.begin(), FileName);
  // The search starts behind the new first element, which would otherwise be removed with its
  // copies.
  files.erase(std::remove(files.begin() + 1, files.end(), FileName), files.end());
  if (files.size() > kRecentDataFileCount) files.resize(kRecentDataFileCount);
}
