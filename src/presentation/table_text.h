#pragma once
// The rules of the shared tables: the numeric-or-text sort of the list view, its fixed-width
// text export, the tab-separated clipboard text, and the string grid's cell clean-up and paste.
#include <cstdint>
#include <string>
#include <vector>

// ---- list view ----

// True when every cell other than a single blank " " converts to a number; so one text cell
// makes the whole column a text column (an empty text is such a cell).
bool IsNumericColumn(const std::vector<std::string>& cells);
// Compares two cells of the sort column: -1, 0 or 1. AscDesc is 1 ascending, -1 descending.
// Blanks (" ") come first in both directions of a numeric column; text columns compare UTF-16
// code units.
int CompareListCells(const std::string& a, const std::string& b, bool numeric, int AscDesc);

// Column widths in pixels from the widest cell and the caption's width.
int ListViewColumnWidth(int column, int widestCell, int captionWidth);

// The fixed-width text of a table (8-bit Windows-1252 bytes): a line break before every line,
// each cell padded with blanks to its column's widest entry (in characters) plus 4; a missing
// cell counts as empty.
std::string FixedWidthTableBytes(const std::vector<std::string>& captions,
                                 const std::vector<std::vector<std::string>>& rows);

// Lines of cells joined by tabs, each line ended by CR LF.
std::string TabLinesText(const std::vector<std::vector<std::string>>& lines);

// ---- string grid ----

// The clean-up of a numeric grid's cell: ',' to '.', only digits, '-', '.', 'e', 'E' kept ('.'
// dropped for whole numbers), then a text that is no typed number (TryTypedStrToFloat: nothing
// beyond double's range) becomes empty ("-" alone stays in a real-number grid).
std::string CleanGridCellText(const std::string& text, bool AllowReals);

// Clipboard text to lines of fields: lines end at CR LF, CR or LF (a final break gives no extra
// line), fields are separated by tabs.
std::vector<std::vector<std::string>> SplitClipboardText(const std::string& text);

struct TGridRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // inclusive
};

struct TGridCellWrite {
  int Col = 0, Row = 0;
  std::string Text;
};

// What a paste does to the grid. When Message is set nothing at all changes.
struct TGridPastePlan {
  std::string Message;
  int NewRowCount = -1;     // -1: unchanged
  bool NumberRows = false;  // column 0 of rows 1.. gets its row number
  std::vector<TGridCellWrite> Writes;
};

extern const char* const
    kPasteBeyondColumns;  // "Data to paste extend beyond the number of colums in the grid"
extern const char* const kPasteDoesNotFit;  // "Data does not fit into selected area"
extern const char* const kNoItemsInTable;   // "No items in table"
extern const char* const kNoItemsSelected;  // "No items selected"

// Plans a paste at the selection. The size check of a single-cell paste comes before anything
// else, so a refused paste never resizes the grid.
TGridPastePlan PlanGridPaste(const std::string& clipboardText, const TGridRect& selection,
                             int colCount, int rowCount, bool AllowIncreaseRowCount);

// Captions of the result tables' hide items (reflection and 3D windows).
inline constexpr const char* kHideIncident = "Hide &Incident";
inline constexpr const char* kShowIncident = "Show &Incident";
inline constexpr const char* kHideReflected = "Hide &Reflected";
inline constexpr const char* kShowReflected = "Show &Reflected";
