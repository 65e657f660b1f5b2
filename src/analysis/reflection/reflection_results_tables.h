#pragma once
// The result tables of the Reflection Analysis window without widgets: the columns of each wave
// type, the cells of a file's incident and reflected rows, the hidden full copies (two rows per
// file, calculation order), the file selector items with their " (ERR)" marks, the error lines,
// and the rows a visible table shows for the hide state.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/reflection/reflection_records.h"
#include "presentation/table_text.h"

// The analysis order K: RegularAnalysisOrderDefault, 0 standing for 5 (regular) or 3
// (bichromatic waves).
std::int32_t ReflectionAnalysisOrder(std::int32_t WaveType, std::int32_t RegularAnalysisOrder);

// Column captions, "File name" and "Dir." first, "Comments" last.
std::vector<std::string> ReflectionFreqColumns(std::int32_t WaveType, std::int32_t Order);
std::vector<std::string> ReflectionTimeColumns(std::int32_t WaveType, std::int32_t Order);

// A value cell: general format with 4 significant digits.
std::string ReflectionCell(double Value);

// The cells after "Dir." of the two rows of one file: value cells, then the comments cell.
struct TReflectionRowCells {
  std::vector<std::string> Incident, Reflected;
};
TReflectionRowCells IrregularFreqCells(const TReflectionAnalysisIrregularResultsOutputRecord& R);
TReflectionRowCells IrregularTimeCells(const TReflectionAnalysisIrregularResultsOutputRecord& R);
TReflectionRowCells RegularFreqCells(const TReflectionAnalysisRegularResultsOutputRecord& R,
                                     std::int32_t Order);
TReflectionRowCells RegularTimeCells(const TReflectionAnalysisRegularResultsOutputRecord& R);
// A record without an amplitude row that a column reads shows "ERR" in that column.
TReflectionRowCells BichromaticFreqCells(const TReflectionAnalysisBichromaticResultsOutputRecord& R,
                                         std::int32_t Order);
TReflectionRowCells BichromaticTimeCells(
    const TReflectionAnalysisBichromaticResultsOutputRecord& R);

// One table row: the caption (the file path) and its sub-items ("Dir." first).
struct TReflectionTableRow {
  std::string Caption;
  std::vector<std::string> SubItems;
  bool operator==(const TReflectionTableRow&) const = default;
};

// The rows of a visible table rebuilt from its full copy for the hide state, in copy order.
std::vector<TReflectionTableRow> VisibleReflectionRows(const std::vector<TReflectionTableRow>& Copy,
                                                       bool ShowIncident, bool ShowReflected);

// The hidden copies, the file selectors and the error lines of one result set.
struct TReflectionResultTables {
  std::int32_t WaveType = 0;
  std::int32_t Order = 0;  // K of regular and bichromatic waves
  bool DoFreq = true, DoTime = true;
  std::vector<std::string> FreqColumns, TimeColumns;
  std::vector<TReflectionTableRow> FreqRows, TimeRows;  // the hidden copies
  std::vector<std::string> FreqFiles, TimeFiles;        // selector items
  std::vector<std::string> ErrorStrList;

  // ClearListViewsAndAddDefaultColumns: empties the copies, builds the columns.
  void Clear(std::int32_t WaveType, std::int32_t RegularAnalysisOrder, bool DoFreq, bool DoTime);
  // PrepareUserInterfaceForNewFile: appends the two rows of the next file (FileNo must be the
  // number of files prepared so far, else EMarelogError) and its selector items.
  void PrepareFile(std::int32_t FileNo, const std::string& Path);
  // The update methods: append the cells to the file's two rows. A FileNo that was not prepared,
  // or a file updated twice, raises EMarelogError.
  void UpdateIrregular(std::int32_t FileNo,
                       const TReflectionAnalysisIrregularResultsOutputRecord& R);
  void UpdateRegular(std::int32_t FileNo, const TReflectionAnalysisRegularResultsOutputRecord& R);
  void UpdateBichromatic(std::int32_t FileNo,
                         const TReflectionAnalysisBichromaticResultsOutputRecord& R);

 private:
  void Append(std::vector<TReflectionTableRow>& Rows, std::int32_t FileNo,
              const TReflectionRowCells& Cells);
  void MarkFailed(std::vector<std::string>& Files, std::int32_t FileNo, const std::string& Line);
};

// The file name part of a path (after the last '/' or '\').
std::string ReflectionFileNamePart(const std::string& Path);
