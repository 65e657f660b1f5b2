/*
 * Turns directional wave analysis results into a text table and reads BDM results back out of a
 * stored table. A table is built in order: clearing sets the headings, preparing appends an
 * incident and a reflected row for a file, and filling appends the result cells to those two rows.
 * A file is found by position alone, so rows must be prepared in file order. Display takes a
 * filtered copy of the rows, while reading back searches by file name and row kind and converts
 * the cells to numbers.
 */
#include "analysis/directional/directional_result_tables.h"

#include <cmath>

#include "analysis/directional/directional_file_list.h"
#include "types/errors.h"
#include "types/number_text.h"

// The first heading belongs to the row caption and the others to SubItems in order, so heading k
// stands over SubItems[k - 1]. A change of order here must be matched in DirectionalResultCells.
const std::vector<std::string>& DirectionalTableColumns() {
  static const std::vector<std::string> columns = {"File name",
                                                   "Dir.",
                                                   "Amp. refl. coef.",
                                                   "Hm0",
                                                   "Tp",
                                                   "T-1,0",
                                                   "T0,1",
                                                   "T0,2",
                                                   "eps4 (Broadness Factor)",
                                                   "eps2 (Narrowness Par.)",
                                                   "Wave power",
                                                   "Dir. - L1",
                                                   "Dir. - L2",
                                                   "Dir. - L3",
                                                   "Spreading - L1",
                                                   "Spreading - L2",
                                                   "Spreading - L3",
                                                   "s - L3",
                                                   "Comments"};
  return columns;
}

std::string DirectionalGeneralCell(double v) { return FloatToStrGeneral(v, 4); }

// Gives two decimals but only three significant digits: 25.44 becomes 25.4 and is shown as
// "25.40". The size test uses the rounded value, so 999.6, which rounds to 1000, already keeps the
// general text.
std::string DirectionalFixedCell(double v) {
  // NaN and infinities leave here, before their text would have to be parsed back into a number.
  if (!std::isfinite(v)) return FloatToStrGeneral(v, 3);
  // Rounded to 3 significant digits first: the general text with 3 digits is that value.
  const std::string general = FloatToStrGeneral(v, 3);
  const double rounded = StrToFloat(general);
  if (std::fabs(rounded) >= 1000.0) return general;  // more than 3 integer digits
  return FloatToStrFixed(rounded, 2);
}

// Returns the 17 cells that follow the "Incident" or "Reflected" cell of a row: 16 values and,
// last, the comment or error text.
std::vector<std::string> DirectionalResultCells(const T3DWaveAnalysisResultsOutputRecord& R,
                                                TDirectionalMethod Method, bool Reflected) {
  const bool bdm = Method == TDirectionalMethod::BDM;
  const bool ok = bdm ? R.SuccesfullBDM : R.SuccesfullMLM;
  std::vector<std::string> cells;
  cells.reserve(17);
  if (!ok) {
    // A failed method gives the same number of cells as a successful one, so the error text lands
    // in the comments column.
    cells.assign(16, "ERR");
    cells.push_back(bdm ? R.ErrorStrBDM : R.ErrorStrMLM);
    return cells;
  }
  auto g = [&](double v) { cells.push_back(DirectionalGeneralCell(v)); };
  auto f = [&](double v) { cells.push_back(DirectionalFixedCell(v)); };
  if (bdm) {
    g(R.BDM_TotalReflectionCoef);
    if (!Reflected) {
      // The comma operator evaluates left to right, so the cells are appended in the order
      // written, which must be that of the headings.
      g(R.BDM_Hm0_I), g(R.BDM_Tp_I), g(R.BDM_T_10_I), g(R.BDM_T01_I), g(R.BDM_T02_I);
      g(R.BDM_SpectrumWidth4_I), g(R.BDM_SpectrumWidth2_I), g(R.BDM_WavePower_I);
      // The record has no level 3 mean direction, so the level 2 value is repeated to fill the
      // "Dir. - L3" column.
      f(R.BDM_teta_I1), f(R.BDM_teta_I2), f(R.BDM_teta_I2);
      f(R.BDM_sigma_I1), f(R.BDM_sigma_I2), f(R.BDM_sigma_I3), f(R.BDM_SI3);
    } else {
      g(R.BDM_Hm0_R), g(R.BDM_Tp_R), g(R.BDM_T_10_R), g(R.BDM_T01_R), g(R.BDM_T02_R);
      g(R.BDM_SpectrumWidth4_R), g(R.BDM_SpectrumWidth2_R), g(R.BDM_WavePower_R);
      f(R.BDM_teta_R1), f(R.BDM_teta_R2), f(R.BDM_teta_R2);
      f(R.BDM_sigma_R1), f(R.BDM_sigma_R2), f(R.BDM_sigma_R3), f(R.BDM_SR3);
    }
    cells.push_back(R.CommentsBDM);
  } else {
    g(R.MLM_TotalReflectionCoef);
    if (!Reflected) {
      g(R.MLM_Hm0_I), g(R.MLM_Tp_I), g(R.MLM_T_10_I), g(R.MLM_T01_I), g(R.MLM_T02_I);
      g(R.MLM_SpectrumWidth4_I), g(R.MLM_SpectrumWidth2_I), g(R.MLM_WavePower_I);
      f(R.MLM_teta_I1), f(R.MLM_teta_I2), f(R.MLM_teta_I2);
      f(R.MLM_sigma_I1), f(R.MLM_sigma_I2), f(R.MLM_sigma_I3), f(R.MLM_SI3);
    } else {
      g(R.MLM_Hm0_R), g(R.MLM_Tp_R), g(R.MLM_T_10_R), g(R.MLM_T01_R), g(R.MLM_T02_R);
      g(R.MLM_SpectrumWidth4_R), g(R.MLM_SpectrumWidth2_R), g(R.MLM_WavePower_R);
      f(R.MLM_teta_R1), f(R.MLM_teta_R2), f(R.MLM_teta_R2);
      f(R.MLM_sigma_R1), f(R.MLM_sigma_R2), f(R.MLM_sigma_R3), f(R.MLM_SR3);
    }
    cells.push_back(R.CommentsMLM);
  }
  return cells;
}

void ClearDirectionalTable(TDirectionalTable& T) {
  T.Rows.clear();
  T.Columns = DirectionalTableColumns();
}

void PrepareDirectionalRows(TDirectionalTable& T, const std::string& Name) {
  // These two words are compared literally when rows are filtered or searched, and the incident
  // row must come first because filling relies on that order.
  T.Rows.push_back({Name, {"Incident"}});
  T.Rows.push_back({Name, {"Reflected"}});
}

// Appends to the cells already present and replaces none, so each file should be filled once after
// its rows are prepared; a second call would add another 17 cells behind the first.
void FillDirectionalRows(TDirectionalTable& T, std::int32_t FileNo,
                         const T3DWaveAnalysisResultsOutputRecord& R, TDirectionalMethod Method) {
  // File numbers count from 0: file 3 owns rows 6 and 7. The error message counts from 1.
  const std::size_t row = 2 * static_cast<std::size_t>(FileNo);
  if (FileNo < 0 || row + 1 >= T.Rows.size())
    throw EMarelogError("The result table has no rows for file " + IntToStr(FileNo + 1));
  for (int system = 0; system < 2; ++system) {
    std::vector<std::string>& items = T.Rows[row + static_cast<std::size_t>(system)].SubItems;
    for (std::string& c : DirectionalResultCells(R, Method, system == 1))
      items.push_back(std::move(c));
  }
}

void FillDirectionalRows(TDirectionalTable& T, std::int32_t FileNo,
                         const T3DWaveAnalysisResultsOutputRecord& R, TDirectionalMethod Method,
                         const std::string& SystemText) {
  FillDirectionalRows(T, FileNo, R, Method);
  const bool ok = Method == TDirectionalMethod::BDM ? R.SuccesfullBDM : R.SuccesfullMLM;
  // For a failed method the last cell holds the error text, which stays without the prefix.
  if (!ok || SystemText.empty()) return;
  const std::size_t row = 2 * static_cast<std::size_t>(FileNo);
  for (std::size_t r = row; r < row + 2; ++r) {
    std::string& comments = T.Rows[r].SubItems.back();
    // With the system text "A", a comment "B" becomes "A. B" and an empty comment becomes "A.".
    comments = SystemText + "." + (comments.empty() ? "" : " ") + comments;
  }
}

std::vector<TDirectionalTableRow> VisibleDirectionalRows(const TDirectionalTable& Hidden,
                                                         bool ShowIncident, bool ShowReflected) {
  std::vector<TDirectionalTableRow> rows;
  for (const TDirectionalTableRow& r : Hidden.Rows) {
    const std::string kind = r.SubItems.empty() ? std::string() : r.SubItems[0];
    if ((kind == "Incident" && ShowIncident) || (kind == "Reflected" && ShowReflected))
      rows.push_back(r);
  }
  return rows;
}

// Levels of 2 and above share one colour; a negative level has none.
std::optional<std::uint32_t> DirectionalReliabilityColour(std::int32_t Reliability) {
  if (Reliability == 0) return 0x00FF00u;
  if (Reliability == 1) return 0xFFFF00u;
  if (Reliability >= 2) return 0xFA3A00u;
  return std::nullopt;
}

std::string DirectionalSelectFileItem(const std::string& Name, bool Failed) {
  return FileNameWithoutFolder(Name) + (Failed ? " (ERR)" : "");
}

namespace {

// The search runs to the end, so the last matching row wins. Without a match the fallback is used,
// then the first row of the table whatever its name; only an empty table throws. The returned
// reference points into the table or to the fallback.
const TDirectionalTableRow& FindSystemRow(const TDirectionalTable& T, const std::string& Name,
                                          const char* Kind, const TDirectionalTableRow* Fallback) {
  const TDirectionalTableRow* found = nullptr;
  for (const TDirectionalTableRow& r : T.Rows)
    if (r.Caption == Name && !r.SubItems.empty() && r.SubItems[0] == Kind) found = &r;
  if (found) return *found;
  if (Fallback) return *Fallback;
  if (T.Rows.empty()) throw EMarelogError("The stored result table has no rows");
  return T.Rows[0];
}

const std::string& Cell(const TDirectionalTableRow& r, std::size_t i) {
  if (i >= r.SubItems.size()) throw EMarelogError("A stored result table row is too short");
  return r.SubItems[i];
}

// "ERR" leaves the field and turns the method off; any other cell is a number.
void Take(const TDirectionalTableRow& r, std::size_t i, double& field, bool& ok) {
  const std::string& c = Cell(r, i);
  if (c == "ERR") {
    ok = false;
    return;
  }
  if (c == "??") return;  // the placeholder of a value the oldest tables did not hold
  field = StrToFloat(c);
}

// The level-3 cell "25.40 (s = 3.20)": spreading before the character preceding the first "(",
// s from the fourth character after "(" up to the first ")".
void TakeLevel3(const TDirectionalTableRow& r, std::size_t i, double& sigma, double& s, bool& ok) {
  const std::string& c = Cell(r, i);
  if (c == "ERR") {
    ok = false;
    return;
  }
  const std::size_t open = c.find('(');
  const std::size_t close = c.find(')');
  // These tests also keep the unsigned subtractions below from wrapping. In "25.40 (s = 3.20)" the
  // brackets are at 6 and 15, so the texts cut out are "25.40" and " 3.20".
  if (open == std::string::npos || open < 1 || close == std::string::npos || close < open + 4)
    throw EMarelogError("Error in file format: level-3 spreading cell '" + c + "'");
  sigma = StrToFloat(c.substr(0, open - 1));
  s = StrToFloat(c.substr(open + 4, close - (open + 4)));
}

}  // namespace

// Overwrites only the fields it reads; wave power, Te, comments and series keep what R held. If a
// cell is missing or malformed the exception leaves R partly updated, with its success flag
// untouched.
void RebuildBDMRecordFromTable(const TDirectionalTable& Temp, const std::string& Name,
                               bool WavePowerColumn, T3DWaveAnalysisResultsOutputRecord& R) {
  // Tables with a wave power column have it at index 9, which moves the directions and spreadings
  // one place on.
  const std::size_t wp = WavePowerColumn ? 1 : 0;
  const TDirectionalTableRow& inc = FindSystemRow(Temp, Name, "Incident", nullptr);
  // A table without a reflected row for this file gives the reflected fields the values of the
  // incident row.
  const TDirectionalTableRow& ref = FindSystemRow(Temp, Name, "Reflected", &inc);
  bool ok = true;
  Take(inc, 1, R.BDM_TotalReflectionCoef, ok);
  Take(inc, 2, R.BDM_Hm0_I, ok);
  Take(inc, 3, R.BDM_Tp_I, ok);
  Take(inc, 4, R.BDM_T_10_I, ok);
  Take(inc, 5, R.BDM_T01_I, ok);
  Take(inc, 6, R.BDM_T02_I, ok);
  Take(inc, 7, R.BDM_SpectrumWidth4_I, ok);
  Take(inc, 8, R.BDM_SpectrumWidth2_I, ok);
  Take(inc, wp + 9, R.BDM_teta_I1, ok);
  Take(inc, wp + 10, R.BDM_teta_I2, ok);
  // Index wp + 11, the level 3 direction, is passed over because the record has no field for it.
  Take(inc, wp + 12, R.BDM_sigma_I1, ok);
  Take(inc, wp + 13, R.BDM_sigma_I2, ok);
  // Spreading and s are expected together in one cell here, unlike the two separate cells that
  // DirectionalResultCells writes.
  TakeLevel3(inc, wp + 14, R.BDM_sigma_I3, R.BDM_SI3, ok);
  Take(ref, 2, R.BDM_Hm0_R, ok);
  Take(ref, 3, R.BDM_Tp_R, ok);
  Take(ref, 4, R.BDM_T_10_R, ok);
  Take(ref, 5, R.BDM_T01_R, ok);
  Take(ref, 6, R.BDM_T02_R, ok);
  Take(ref, 7, R.BDM_SpectrumWidth4_R, ok);
  Take(ref, 8, R.BDM_SpectrumWidth2_R, ok);
  Take(ref, wp + 9, R.BDM_teta_R1, ok);
  Take(ref, wp + 10, R.BDM_teta_R2, ok);
  Take(ref, wp + 12, R.BDM_sigma_R1, ok);
  Take(ref, wp + 13, R.BDM_sigma_R2, ok);
  TakeLevel3(ref, wp + 14, R.BDM_sigma_R3, R.BDM_SR3, ok);
  // One "ERR" among the cells read from either row is enough to mark the BDM result as failed,
  // though the other cells are still read.
  R.SuccesfullBDM = ok;
}
