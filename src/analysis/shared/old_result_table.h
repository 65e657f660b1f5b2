#pragma once
// The stored result tables of projects of 3.2 and below, which the Reflection and Time Series
// readers share: a caption row and Rows rows of Columns texts each; the first cell of a row names
// its file by its stored name. Tables of older versions lack columns that later ones have; the
// reader adds them with "??" cells, so every table has the columns of the current layout.
#include <cstdint>
#include <string>
#include <vector>

#include "types/dynamic_arrays.h"
#include "types/errors.h"
#include "types/project_section_reader.h"

struct TOldTableLayout {
  std::int32_t Rows = 0, Columns = 0;
  // Column renamed "eps4 (Broadness Factor)", with "eps2 (Narrowness Par.)" added after it;
  // -1 for none.
  std::int32_t Eps4Column = -1;
  // Skewness and kurtosis added after the last column but one.
  bool SkewnessKurtosis = false;
};

// Reads the table into Columns and Rows; each row gets the file of StoredNames' position in Files
// as its caption and its cells in Row::*Cells. Raises EFileFormatError for a size out of range and
// for a row of a file that is not in the list.
template <typename Row>
void ReadOldResultTable(TOldSectionSource& r, const TOldTableLayout& L,
                        const TDynamicVectorString& StoredNames, const TDynamicVectorString& Files,
                        std::vector<std::string>& Columns, std::vector<Row>& Rows,
                        std::vector<std::string> Row::*Cells) {
  const std::int32_t R = L.Rows, C = L.Columns;
  if (R < 0 || C < 1) throw EFileFormatError("Error in file format: table size out of range");
  r.CheckCount(static_cast<std::int64_t>(R + 1) * C);
  const std::int32_t eps2 = L.Eps4Column >= 0 ? L.Eps4Column + 1 : -1;
  const bool moments = L.SkewnessKurtosis;
  Columns.clear();
  Rows.clear();
  Rows.reserve(static_cast<std::size_t>(R));
  for (std::int32_t c = 0; c < C; ++c) {
    std::string caption = r.Str();
    if (c == L.Eps4Column) caption = "eps4 (Broadness Factor)";
    if (c == eps2) Columns.push_back("eps2 (Narrowness Par.)");
    Columns.push_back(caption);
    if (moments && c == C - 2) {
      Columns.push_back(
          "Skewness (\xC3\x9F"
          "1)");
      Columns.push_back(
          "Kurtosis (\xC3\x9F"
          "2)");
    }
  }
  for (std::int32_t row = 0; row < R; ++row) {
    Row tr;
    std::vector<std::string>& cells = tr.*Cells;
    for (std::int32_t c = 0; c < C; ++c) {
      std::string cell = r.Str();
      if (c == 0) {
        std::size_t k = 0;
        while (k < StoredNames.size() && StoredNames[k] != cell) ++k;
        if (k >= StoredNames.size() || k >= Files.size())
          throw EFileFormatError(
              "Error in file format: table row of a file that is not in the list");
        tr.Caption = Files[k];
        continue;
      }
      if (c == eps2) cells.push_back("??");
      cells.push_back(std::move(cell));
      if (moments && c == C - 2) {
        cells.push_back("??");
        cells.push_back("??");
      }
    }
    Rows.push_back(std::move(tr));
  }
}
