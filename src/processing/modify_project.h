#pragma once
// The Modify Signals project: the input records of the last run (binary form only), the file
// list, the edits and check boxes, and the per-file arrays; binary (Format 0) or text form, read
// back from either, with the gates of older versions.
#include <cstdint>
#include <functional>
#include <string>

#include "processing/modify_signals_run.h"

inline constexpr const char* kModifySignalsProjectType = "Modify Signals";

std::string ModifyProjectBytes(const TModifySignalModel& M, std::int32_t Format,
                               const std::string& ProjectFileName);

struct TModifyProjectOpen {
  double Version = 0.0;
  std::int32_t Format = 0;
  std::string StoredProjectName;
};
// Reads a project file's bytes into M (a new window's model). Rebase(stored project name, data
// file name) gives the name of a data file of a project that moved (from version 2.67 on).
// Raises EFileFormatError on a damaged file; what was read before stays in M.
void ReadModifyProject(
    const std::string& Bytes, std::int32_t Format, TModifySignalModel& M, TModifyProjectOpen& Open,
    const std::function<std::string(const std::string&, const std::string&)>& Rebase = {});
