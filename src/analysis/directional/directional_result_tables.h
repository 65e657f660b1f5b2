#pragma once
// The result tables of the 3D Wave Analysis window without widgets: the 19 columns, the cell
// formats, the two rows of each file (incident and reflected), the "ERR" rows of a failed method,
// the hidden complete table and the visible rows it lets through, the warning colours, and the
// rebuilding of a BDM output record from the cells of a stored table.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/directional/directional_records.h"
#include "presentation/table_text.h"

enum class TDirectionalMethod { BDM, MLM };

// The 19 column captions, "File name" to "Comments".
const std::vector<std::string>& DirectionalTableColumns();

// General format with 4 significant digits ("1.235"; scientific above 4 integer digits).
std::string DirectionalGeneralCell(double v);
// Fixed with 2 decimals after rounding to 3 significant digits ("123.00", "12.30"; general with 3
// digits, thus scientific, above 3 integer digits).
std::string DirectionalFixedCell(double v);

// One table row: the caption (the file name) and its sub-items (columns 2 to 19).
struct TDirectionalTableRow {
  std::string Caption;
  std::vector<std::string> SubItems;
};
struct TDirectionalTable {
  std::vector<std::string> Columns;
  std::vector<TDirectionalTableRow> Rows;
  std::int32_t SortColumn = -1;
  std::int32_t SortColumnAscDesc = 0;
};

// The cells of columns 3 to 19 of one system of a file, or "ERR" and the error text when the
// method failed.
std::vector<std::string> DirectionalResultCells(const T3DWaveAnalysisResultsOutputRecord& R,
                                                TDirectionalMethod Method, bool Reflected);

// ClearListViewsAndAddDefaultColumns for one hidden table: no rows, the 19 columns.
void ClearDirectionalTable(TDirectionalTable& T);
// PrepareUserInterfaceForNewFile: the two rows of a file (caption and "Dir." only).
void PrepareDirectionalRows(TDirectionalTable& T, const std::string& Name);
// UpdateUserInterfaceFromOutputRecordArray: appends the cells to rows 2 FileNo and 2 FileNo + 1.
void FillDirectionalRows(TDirectionalTable& T, std::int32_t FileNo,
                         const T3DWaveAnalysisResultsOutputRecord& R, TDirectionalMethod Method);
// The same with the direction convention of the run (DirectionalSystemText): it leads the
// comments cell of a method that succeeded, so every row says how incident and reflected waves
// were told apart.
void FillDirectionalRows(TDirectionalTable& T, std::int32_t FileNo,
                         const T3DWaveAnalysisResultsOutputRecord& R, TDirectionalMethod Method,
                         const std::string& SystemText);
// FillListViewFromTemp's selection: the hidden rows that the hide state lets through, in order.
std::vector<TDirectionalTableRow> VisibleDirectionalRows(const TDirectionalTable& Hidden,
                                                         bool ShowIncident, bool ShowReflected);

// Text colour of a row by its file's reliability (0x00RRGGBB): 0 lime, 1 yellow, 2 or more red;
// nothing for other values.
std::optional<std::uint32_t> DirectionalReliabilityColour(std::int32_t Reliability);

// Item of the select-file combo: the name without folder, " (ERR)" appended when it failed.
std::string DirectionalSelectFileItem(const std::string& Name, bool Failed);

// The BDM output record of a file rebuilt from the cells of a stored hidden table (old projects):
// the last incident and reflected rows captioned Name; "ERR" turns SuccesfullBDM off and leaves
// its field; WavePowerColumn: the table has the "Wave power" column. Raises EFileFormatError-like
// EMarelogError when a needed cell is missing or no number.
void RebuildBDMRecordFromTable(const TDirectionalTable& Temp, const std::string& Name,
                               bool WavePowerColumn, T3DWaveAnalysisResultsOutputRecord& R);
