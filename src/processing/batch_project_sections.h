#pragma once
// The pieces the project readers of the batch windows (Filtering, Pressure to Elevation) share:
// the stored file list, the file headers of projects that kept them as separate lists, and the
// per-file lists fitted to one entry per file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "processing/batch_file_arrays.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/project_section_reader.h"

// The Int32 count and the names of the file list into F.FileNames, each through Rebase when
// RebaseNames is set (and Rebase not empty). Returns the count; raises through src for a
// negative or impossible count.
std::int32_t ReadBatchFileNames(TOldSectionSource& src, TBatchFileArrays& F, bool RebaseNames,
                                const std::function<std::string(const std::string&)>& Rebase);

// The header lists of a project that stored no whole file headers, one entry per file where
// present; Depths holds each file's water depths (the first is the file's).
struct TOldFileHeaderLists {
  TDynamicVectorInteger ChanCount;
  std::vector<ChannelArray> Tables;
  TDynamicVectorBoolean FirstTime;
  TDynamicVectorString Formats, Extended;
};

// The file headers after the section was read: rebuilt from the lists of an old project, or,
// for whole headers of a project older than this version, renamed after the (rebased) list.
void FinishBatchFileHeaders(TBatchFileArrays& F, bool OldHeaders, const TOldFileHeaderLists& H,
                            const TDynamicMatrix& Depths, double V);

// Every per-file list of F holds one entry per file: a short one from an old or damaged file gets
// empty entries, a longer one is refused through src.
template <typename List>
void FitPerFileList(TOldSectionSource& src, List& v, std::size_t Files, const char* What) {
  if (v.size() > Files)
    src.Fail(std::string("per-file list ") + What + " longer than the file list");
  v.resize(Files);
}
void FitBatchFileLists(TOldSectionSource& src, TBatchFileArrays& F);
