#pragma once
// Reuse of stored results when an analysis starts again.
//
// Every results-input record carries the identity of its data file (FileName, FileCreated,
// FileLastModified, FileSize) and the result version of the analysis that computed the results
// kept with it. When a run starts, the component builds a fresh input record per file from the
// current settings and the file as it is now; a file keeps its stored results when a stored
// record has the same identity, the analysis's result version, and equal settings. Which settings
// take part (and under which switches) is the component's choice, passed as `settingsEqual`.
#include <cstddef>
#include <vector>

// The stored record is of the same file as it is now: the name with case, both time stamps and
// the size are equal.
template <class InputRecord>
bool SameDataFileIdentity(const InputRecord& stored, const InputRecord& current) {
  return stored.FileName == current.FileName && stored.FileCreated == current.FileCreated &&
         stored.FileLastModified == current.FileLastModified && stored.FileSize == current.FileSize;
}

// The index of the stored record whose results the file of `current` keeps, or -1 when the file
// must be analysed again. A stored record matches when it is of the same file as it is now, was
// computed by `resultVersion` of the analysis, and `settingsEqual(stored, current)` holds.
template <class InputRecord, class SettingsEqual>
int FindReusableResults(const std::vector<InputRecord>& stored, const InputRecord& current,
                        double resultVersion, SettingsEqual&& settingsEqual) {
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const InputRecord& candidate = stored[i];
    if (!SameDataFileIdentity(candidate, current)) continue;
    if (!(candidate.MarelogResultVersion == resultVersion)) continue;
    if (settingsEqual(candidate, current)) return static_cast<int>(i);
  }
  return -1;
}
