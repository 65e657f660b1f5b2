/*
 * Turns table cells into sorted, exported and pasted text, working on plain values without
 * touching a control. A sort needs the answer of IsNumericColumn for the whole column before its
 * first CompareListCells call, so that one sort never mixes numeric and text order. A paste goes
 * through SplitClipboardText into PlanGridPaste, which returns either a list of writes or a
 * message and leaves applying it to the caller. No state is kept between calls.
 */
#include "presentation/table_text.h"

#include <algorithm>

#include "types/number_text.h"
#include "types/text_codec.h"

const char* const kPasteBeyondColumns =
    "Data to paste extend beyond the number of colums in the grid";
const char* const kPasteDoesNotFit = "Data does not fit into selected area";
const char* const kNoItemsInTable = "No items in table";
const char* const kNoItemsSelected = "No items selected";

// A column of blanks alone, or with no cells, counts as numeric, because only a failed conversion
// returns false.
bool IsNumericColumn(const std::vector<std::string>& cells) {
  for (const std::string& c : cells) {
    if (c == " ") continue;
    if (!TryStrToFloat(c)) return false;
  }
  return true;
}

int CompareListCells(const std::string& a, const std::string& b, bool numeric, int AscDesc) {
  if (numeric) {
    // Equal texts are settled first, so two blanks compare as 0; otherwise each would come before
    // the other and break the strict ordering a sort needs.
    if (a == b) return 0;
    if (a == " ") return -1;
    if (b == " ") return 1;
    // The direction multiplies the values only after the blanks have returned, so it cannot move
    // them. With AscDesc -1, 2 against 10 compares -2 with -10 and gives 1, placing 10 first.
    const double d = AscDesc;
    const double va = TryStrToFloat(a).value_or(0.0);
    const double vb = TryStrToFloat(b).value_or(0.0);
    if (d * vb > d * va) return -1;
    if (d * va > d * vb) return 1;
    return 0;
  }
  const std::u16string ua = Utf8ToUtf16(a);
  const std::u16string ub = Utf8ToUtf16(b);
  int c = ua.compare(ub);
  c = c < 0 ? -1 : (c > 0 ? 1 : 0);
  return AscDesc < 0 ? -c : c;
}

int ListViewColumnWidth(int column, int widestCell, int captionWidth) {
  if (column == 0) return std::min(std::max(widestCell + 13, captionWidth + 50), 170);
  return std::max(widestCell + 16, captionWidth + 50);
}

std::string FixedWidthTableBytes(const std::vector<std::string>& captions,
                                 const std::vector<std::vector<std::string>>& rows) {
  const std::size_t cols = captions.size();
  std::vector<std::string> head(cols);
  std::vector<std::size_t> width(cols, 0);
  for (std::size_t c = 0; c < cols; ++c) {
    // Widths are measured after the conversion, since an accented letter takes two bytes in UTF-8
    // but one in Windows-1252.
    head[c] = Utf8ToCp1252(captions[c]);
    width[c] = head[c].size();
  }
  std::vector<std::vector<std::string>> body(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    body[r].resize(cols);
    for (std::size_t c = 0; c < cols && c < rows[r].size(); ++c) {
      body[r][c] = Utf8ToCp1252(rows[r][c]);
      width[c] = std::max(width[c], body[r][c].size());
    }
  }
  std::string out;
  auto line = [&](const std::vector<std::string>& cells) {
    out += "\r\n";
    for (std::size_t c = 0; c < cols; ++c) {
      out += cells[c];
      // width[c] is the maximum over caption and body, so the unsigned subtraction cannot wrap.
      // With width 5, a 3-character cell gets 6 blanks, the last column included.
      out.append(width[c] + 4 - cells[c].size(), ' ');
    }
  };
  line(head);
  for (const auto& r : body) line(r);
  return out;
}

std::string TabLinesText(const std::vector<std::vector<std::string>>& lines) {
  std::string out;
  for (const auto& l : lines) {
    for (std::size_t c = 0; c < l.size(); ++c) {
      if (c > 0) out += '\t';
      out += l[c];
    }
    out += "\r\n";
  }
  return out;
}

std::string CleanGridCellText(const std::string& text, bool AllowReals) {
  std::string s;
  s.reserve(text.size());
  for (char ch : text) {
    if (ch == ',') ch = '.';
    if (ch == '.' && !AllowReals) continue;
    const bool keep = (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == 'e' || ch == 'E';
    if (keep) s.push_back(ch);
  }
  if (s.empty()) return s;
  // The letter e survives the filter, so 1e3 fails as a whole number and becomes empty instead of
  // turning into 13.
  if (!AllowReals) return TryStrToInt(s) ? s : std::string();
  if (s == "-") return s;
  return TryTypedStrToFloat(s, false) ? s : std::string();
}

std::vector<std::vector<std::string>> SplitClipboardText(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  bool pending = false;  // characters since the last line break
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      lines.push_back(cur);
      cur.clear();
      pending = false;
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur.push_back(ch);
      pending = true;
    }
  }
  if (pending) lines.push_back(cur);
  std::vector<std::vector<std::string>> out;
  out.reserve(lines.size());
  for (const std::string& l : lines) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Each line yields at least one field, even an empty line; PlanGridPaste relies on this when
    // it indexes nFields - 1.
    for (;;) {
      const std::size_t p = l.find('\t', start);
      if (p == std::string::npos) {
        fields.push_back(l.substr(start));
        break;
      }
      fields.push_back(l.substr(start, p - start));
      start = p + 1;
    }
    out.push_back(std::move(fields));
  }
  return out;
}

TGridPastePlan PlanGridPaste(const std::string& clipboardText, const TGridRect& sel, int colCount,
                             int rowCount, bool AllowIncreaseRowCount) {
  TGridPastePlan plan;
  const auto lines = SplitClipboardText(clipboardText);
  if (lines.empty()) return plan;
  const int nLines = static_cast<int>(lines.size());
  if (sel.Left == sel.Right && sel.Top == sel.Bottom) {
    for (const auto& l : lines) {
      if (sel.Left + static_cast<long long>(l.size()) > colCount) {
        plan.Message = kPasteBeyondColumns;
        return plan;
      }
    }
    int rows = rowCount;
    if (AllowIncreaseRowCount) {
      // The new count replaces rowCount even when it is smaller: three lines pasted at row 4 of a
      // 100-row grid give 4 + 3 + 10 = 17 rows.
      rows = sel.Top + nLines + 10;
      plan.NewRowCount = rows;
      plan.NumberRows = true;
    }
    for (int i = 0; i < nLines; ++i) {
      const int row = sel.Top + i;
      if (row >= rows) break;
      for (std::size_t j = 0; j < lines[i].size(); ++j) {
        plan.Writes.push_back({sel.Left + static_cast<int>(j), row, lines[i][j]});
      }
    }
    return plan;
  }
  const int selRows = sel.Bottom - sel.Top + 1;
  const int selCols = sel.Right - sel.Left + 1;
  if (nLines != selRows && nLines != 1) {
    plan.Message = kPasteDoesNotFit;
    return plan;
  }
  bool allMatch = true;
  bool allSingle = true;
  for (const auto& l : lines) {
    allMatch = allMatch && static_cast<int>(l.size()) == selCols;
    allSingle = allSingle && l.size() == 1;
  }
  if (!allMatch && !allSingle) {
    plan.Message = kPasteDoesNotFit;
    return plan;
  }
  for (int i = 0; i < selRows; ++i) {
    // Clamping both indices repeats a single line or field across the selection: one line of three
    // fields over four rows gives 12 writes.
    const auto& l = lines[std::min(i, nLines - 1)];
    const int nFields = static_cast<int>(l.size());
    for (int j = 0; j < selCols; ++j) {
      plan.Writes.push_back({sel.Left + j, sel.Top + i, l[std::min(j, nFields - 1)]});
    }
  }
  return plan;
}
