#pragma once
// The per-file details grid of a batch window ("Show Details"): the cells shown for a quantity,
// and Apply, which checks every row before it stores anything, so that a bad row leaves every
// file as it was. Comma decimals are turned into points only in numeric cells; calibration
// functions keep their commas ("if(X>0, 2*X, 0)") but for decimal commas between two digits.
#include <cstdint>
#include <string>
#include <vector>

#include "processing/batch_file_arrays.h"

// The quantity codes of the details buttons.
enum TDetailsVar : std::int32_t {
  dvHeadLines = 1,
  dvChannels = 2,
  dvSampleFreq = 5,
  dvCalibFunctions = 6,
  dvOffsets = 13,
};

// True for the codes whose cells hold numbers (commas become points there).
bool DetailsCellsNumeric(std::int32_t DetailsVar);
// A cell's text after the grid lost the focus.
std::string NormaliseDetailsCell(std::int32_t DetailsVar, const std::string& Cell);

// The value column on show, one cell per file.
std::vector<std::string> DetailsCells(const TBatchFileArrays& A, std::int32_t DetailsVar);

struct TBatchDetailsApply {
  std::string Message;       // the first bad row's message (nothing stored then)
  std::int32_t BadRow = -1;  // that row
  std::string RestoredCell;  // what the bad cell shows again (head lines, sample frequency)
  bool Changed = false;      // the owner's results become stale
  std::string EditText;      // the owner edit's new text: row 0's cell or "See Details"
  bool Error() const { return !Message.empty(); }
};

// Checks every row, then stores them all. On an error nothing is stored.
TBatchDetailsApply ApplyDetails(TBatchFileArrays& A, std::int32_t DetailsVar,
                                const std::vector<std::string>& Cells);

// A calibration cell: decimal commas to points, blanks removed, other commas kept, items
// separated by ";", each checked.
struct TCalibCell {
  TDynamicVectorString Functions;
  std::string Message;
};
TCalibCell ReadCalibrationCellKeepingCommas(const std::string& Cell);
