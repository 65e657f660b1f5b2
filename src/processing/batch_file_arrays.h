#pragma once
// The per-file arrays of a window that runs a list of data files through a worker each
// (filtering, pressure to elevation, modify signals): the file list with the files' headers and
// per-file head lines, sample frequencies and per-channel lists, how an edited file list from the
// add-files dialog keeps each old file's values with it (OldPosition), and what the edits show.
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/file_list.h"
#include "presentation/list_rules.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"

struct TBatchFileArrays {
  TDynamicVectorString FileNames;  // full names in list order (a zip member "archive\member")
  TDynamicVectorDataFileTestParameters FilesTestParameters;
  TDynamicVectorInteger HeadLineNo;
  TDynamicVector SampleFreq;
  TDynamicMatrixInteger Gauge1ChannelNo;
  TDynamicMatrixString Gauge1CalibFunction;
  TDynamicMatrix Offset;

  std::int32_t NoDataFiles() const { return static_cast<std::int32_t>(FileNames.size()); }
  // What the channel rules need of each file.
  std::vector<TChannelListFile> ChannelListFiles() const;
};

// Takes over the dialog's list: kept files (OldPosition >= 0) bring their values along, new files
// take head lines and sample frequency from their header and start with empty lists. Extra
// per-file matrices of a window (water depths ...) are carried along the same way through
// `Extra`. Returns the first kept position, or -1 when every file is new.
std::int32_t MergeAddedFiles(TBatchFileArrays& A, const TDataFileList& List,
                             std::vector<TDynamicMatrix*> Extra = {});

// The rows of `Rows` rearranged so that entry m holds the old entry OldPosition[m], or `Fresh`
// for a new file (negative OldPosition or an old position beyond the old list).
template <typename T>
std::vector<T> ReorderByOldPosition(const std::vector<T>& Rows,
                                    const TDynamicVectorInteger& OldPosition, const T& Fresh) {
  std::vector<T> out;
  out.reserve(OldPosition.size());
  for (const std::int32_t o : OldPosition)
    out.push_back(o >= 0 && static_cast<std::size_t>(o) < Rows.size()
                      ? Rows[static_cast<std::size_t>(o)]
                      : Fresh);
  return out;
}

// The text of the data-file edit: empty, the one name, or "<n> files selected".
std::string DataFilesEditText(const TDynamicVectorString& FileNames);
// The head-line edit after a merge: the common number or "See Details".
std::string HeadLinesEditText(const TDynamicVectorInteger& HeadLineNo);
// The sample-frequency edit after a merge: files agree unless a kept file, or a new file whose
// header gave a frequency, differs from the base file (the first kept one, else file 0). Empty
// for a base value of 0.
std::string SampleFreqEditText(const TDynamicVector& SampleFreq,
                               const TDynamicVectorInteger& OldPosition, std::int32_t FirstKept);
// A list edit after a merge: the first kept file's list (joined by ";") when every kept file's
// list joins to the same text, else "See Details"; `None` when no file is kept.
std::string KeptListsEditText(const std::vector<std::string>& JoinedLists,
                              const TDynamicVectorInteger& OldPosition, std::int32_t FirstKept,
                              const std::string& None);

// The per-channel values of a file joined by ";" as the edits show them.
std::string JoinIntegers(const TDynamicVectorInteger& V);
std::string JoinFloats(const TDynamicVector& V);
std::string JoinStrings(const TDynamicVectorString& V);

// A file name without its folder (for a zip member, the member's name).
std::string FilePartOfName(const std::string& FileName);
