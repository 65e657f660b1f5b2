#pragma once
// The file list that the add-files dialog edits: one file description and one old position per
// row, always in row order. Every operation keeps the two vectors paired entry by entry, so that
// the window that receives the list can carry each old file's settings to its new place.
#include <cstdint>
#include <string>
#include <vector>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"

struct TDataFileList {
  TDynamicVectorDataFileTestParameters FileTestParameters;
  // The index a file had in the opening window's list (0, 1, ...), or -(k+1) for a file added
  // while the list had k rows.
  TDynamicVectorInteger OldPosition;

  std::size_t Count() const { return FileTestParameters.size(); }
};

// The cells of a row: file name, format description, number of channels, sample frequency
// (6 significant digits, a blank for 0), water depth (a blank unless above 0), header lines and
// first-column-time flag (both blank unless the format is "ASCII").
std::vector<std::string> DataFileRowCells(const TDataFileTestParameters& P);
// The column captions of the rows above.
const std::vector<std::string>& DataFileListColumns();

// The list of an opening window: its files in order, old positions 0, 1, 2, ...
void InitDataFileList(TDataFileList& List, const TDynamicVectorDataFileTestParameters& Files);

// Index of the row with exactly this file name, or -1.
std::int32_t FindDataFileRow(const TDataFileList& List, const std::string& FileName);

// Appends a described file unless a row of the same name exists (AllReadyInList then true and
// nothing added). Its old position is -(k+1), k the rows before.
void AppendDataFile(TDataFileList& List, const TDataFileTestParameters& P, bool& AllReadyInList);
// Appends a row that keeps a given old position (the opening window's own files).
void AppendDataFileWithPosition(TDataFileList& List, const TDataFileTestParameters& P,
                                std::int32_t OldPosition, bool& AllReadyInList);

// Removes the rows whose Selected flag is set (flags beyond the list are ignored); Selected is
// shortened to the rows that remain, all false.
void RemoveSelectedDataFiles(TDataFileList& List, std::vector<bool>& Selected);
void RemoveAllDataFiles(TDataFileList& List);

// Moves each selected row whose upper neighbour is not selected up by one, rows in ascending
// order; a block at the top stays. Selected moves with the rows.
void MoveSelectedDataFilesUp(TDataFileList& List, std::vector<bool>& Selected);
// The mirror image: rows last-1 down to 0, each selected row whose lower neighbour is not.
void MoveSelectedDataFilesDown(TDataFileList& List, std::vector<bool>& Selected);

// Puts the entries into the order Order (Order[r] is the index of the entry that becomes row r,
// a permutation of 0 ... Count-1). Raises EMarelogError when Order is no such permutation.
void ReorderDataFiles(TDataFileList& List, const std::vector<std::int32_t>& Order);

// The filter text of the data-file open dialogs: "All Files (*.*)|*.*|All Data File Types (M)|M'"
// with M' the masks joined by "; ", then "|mask|mask" for each mask of AllFileMask.
std::string DataFileOpenDialogFilter(const std::string& UsedFileMask,
                                     const std::string& AllFileMask);
// The single masks of a mask list: each from a '*' up to the next '*', a trailing blank removed.
TDynamicVectorString SplitFileMasks(const std::string& Masks);

// The progress label of a folder scan after the k-th of Total files.
std::string AddDirectoryProgressText(const std::string& FileName, std::int32_t k,
                                     std::int32_t Total, std::int32_t Invalid,
                                     std::int32_t AlreadyInList);

// True when a format name is a KVX/DTX set that this program did not write, for which the
// calibration-convention information box is shown.
bool NeedsKVXDTXInfo(const std::string& FormatDataFile);
