/*
 * Builds the text tables of a wave reflection analysis, in a frequency and a time version with two
 * rows per file, incident then reflected. Column builders derive the headers from wave type and
 * order, while the cell builders turn a result record into strings in that same sequence, so a
 * change to one side needs the matching change in the other. TReflectionResultTables holds the
 * state: Clear fixes type, order and headers, PrepareFile adds the row pair of a file, and an
 * Update method then fills it. Failed analyses keep their row width but show "ERR", with the error
 * text in the last column.
 */
#include "analysis/reflection/reflection_results_tables.h"

#include "types/errors.h"
#include "types/mode_codes.h"
#include "types/number_text.h"

namespace {

constexpr const char* kErr = "ERR";

// Built once on first use and shared by reference. The sequence must match the first 22 values
// returned by TimeStatistics, since headers and cells are paired by position alone.
const std::vector<std::string>& IrregularTimeValueColumns() {
  static const std::vector<std::string> c{"No. waves", "Amp. refl. coef.",
                                          "Hm",        "Tm",
                                          "Hs",        "T_H1/3",
                                          "T1/3",      "Hmax",
                                          "THmax",     "H_1/10",
                                          "H_1/20",    "H_1/50",
                                          "H_1/100",   "H_1/250",
                                          "H_1/500",   "H_1/1000",
                                          "H_10%",     "H_5%",
                                          "H_2%",      "H_1%",
                                          "H_0.1%",    "GF"};
  return c;
}

// These five follow the type-specific time columns for every wave type, so the time cell builders
// end their values with skewness, kurtosis, atiltness, minimum and maximum.
const std::vector<std::string>& MomentColumns() {
  static const std::vector<std::string> c{"Skewness (b1)", "Kurtosis (b2)", "Atiltness (b3)",
                                          "Min. Eta", "Max. Eta"};
  return c;
}

// Element k of a vector, 0 when it holds fewer.
double Element(const TDynamicVector& v, std::size_t k) { return k < v.size() ? v[k] : 0.0; }

// A cell of row r, element k of a matrix: "ERR" when the row is missing.
std::string MatrixCell(const TDynamicMatrix& m, std::size_t r, std::size_t k) {
  // A missing row gives "ERR", whereas a row that exists but is too short gives 0 through Element.
  if (r >= m.size()) return kErr;
  return ReflectionCell(Element(m[r], k));
}

// The cells of one row: the values, or "ERR" for each when the analysis failed; then comments.
std::vector<std::string> RowCells(bool ok, std::vector<std::string> values,
                                  const std::string& comments, const std::string& error) {
  // Overwriting the values in place keeps their count, so a failed row still lines up with the
  // headers and its error text lands under "Comments".
  if (!ok)
    for (std::string& v : values) v = kErr;
  values.push_back(ok ? comments : error);
  return values;
}

// Shared by the irregular and bichromatic records, which both offer StatisticsI and StatisticsR.
// The coefficient is passed in because the two records keep it in different fields. Returns 27
// values: 22 for IrregularTimeValueColumns, then 5 for MomentColumns.
template <typename R>
std::vector<std::string> TimeStatistics(const R& r, bool incident, double coef) {
  auto c = [](double v) { return ReflectionCell(v); };
  const TWaveStatistics& s = incident ? r.StatisticsI : r.StatisticsR;
  return {IntToStr(s.NumOfWaves),
          c(coef),
          c(s.Hm),
          c(s.Tm),
          c(s.Hs),
          c(s.T_H13),
          c(s.Ts),
          c(s.Hmax),
          c(s.THmax),
          c(s.H_1_10),
          c(s.H_1_20),
          c(s.H_1_50),
          c(s.H_1_100),
          c(s.H_1_250),
          c(s.H_1_500),
          c(s.H_1_1000),
          c(s.H_10procent),
          c(s.H_5procent),
          c(s.H_2procent),
          c(s.H_1procent),
          c(s.H_0_1procent),
          c(s.GFTimeDomain),
          c(s.Skewness_beta1),
          c(s.Kutosis_beta2),
          c(s.Atiltness_beta3),
          c(s.EtaMin),
          c(s.EtaMax)};
}

}  // namespace

// A positive requested order wins for any wave type; zero or negative selects the default, 3 for
// bichromatic and 5 for the rest. The result sets both the number of headers and the number of
// cells.
std::int32_t ReflectionAnalysisOrder(std::int32_t WaveType, std::int32_t RegularAnalysisOrder) {
  if (RegularAnalysisOrder > 0) return RegularAnalysisOrder;
  return WaveTypeOf(WaveType) == TWaveType::Bichromatic ? 3 : 5;
}

std::string ReflectionCell(double Value) {
  // The table's general form writes magnitudes below 0.0001 in scientific notation; the shared
  // general form switches only below 0.00001, so its fixed text of the decade between is turned
  // into the scientific one ("0.00005" -> "5E-5").
  std::string t = FloatToStrGeneral(Value, 4);
  // Skipping a leading minus lets one prefix test serve both signs; "-0.000012" is examined from
  // its "0".
  const std::size_t sign = (!t.empty() && t[0] == '-') ? 1 : 0;
  // Text shorter than the prefix, such as "0" or "1.5", compares unequal and is returned
  // unchanged.
  if (t.compare(sign, 6, "0.0000") != 0) return t;
  const std::string digits = t.substr(sign + 6);
  // The first digit left must be the fifth decimal and nonzero, or the fixed exponent -5 would be
  // wrong.
  if (digits.empty() || digits[0] == '0') return t;
  // The first digit goes before the point and the rest after it: "-0.000012" leaves digits "12"
  // and becomes "-1.2E-5".
  std::string out = t.substr(0, sign) + digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  return out + "E-5";
}

// K adds columns only for regular and bichromatic waves. With K = 3 a regular table has 12 columns
// and a bichromatic one 39, counting file name, direction and comments.
std::vector<std::string> ReflectionFreqColumns(std::int32_t WaveType, std::int32_t K) {
  std::vector<std::string> c{"File name", "Dir.", "Amp. refl. coef."};
  if (WaveTypeOf(WaveType) == TWaveType::Irregular) {
    c.insert(c.end(), {"Hm0", "Tp", "T-1,0", "T0,1", "T0,2", "eps4 (Broadness Factor)",
                       "eps2 (Narrowness Par.)", "Wave power"});
  } else if (WaveTypeOf(WaveType) == TWaveType::Regular) {
    c.insert(c.end(), {"N", "a1"});
    for (std::int32_t j = 2; j <= K; ++j)
      for (const char* part : {" bound", " free", " total"}) c.push_back("a" + IntToStr(j) + part);
  } else {
    c.insert(c.end(), {"N", "Tn", "Tm", "an"});
    for (std::int32_t j = 2; j <= K; ++j) {
      c.push_back("a" + IntToStr(j) + "n bound");
      c.push_back("a," + IntToStr(j) + "n free");
      c.push_back("a," + IntToStr(j) + "n total");
    }
    c.push_back("am");
    for (std::int32_t j = 2; j <= K; ++j)
      for (const char* part : {"m bound", "m free", "m total"})
        c.push_back("a," + IntToStr(j) + part);
    // Appends the bound, free and total headers of one interaction term, the order in which
    // BichromaticFreqCells writes its cells.
    auto three = [&](const std::string& a) {
      for (const char* part : {" bound", " free", " total"}) c.push_back(a + part);
    };
    // These thresholds pair with lastRow in BichromaticFreqCells: two terms from order 2, four
    // more from order 3, and none beyond that however large K is.
    if (K >= 2) {
      three("an+m");
      three("am-n");
    }
    if (K >= 3) {
      three("an+2m");
      three("a2n+m");
      three("am-2n");
      three("an-2m");
    }
  }
  c.push_back("Comments");
  return c;
}

// The order parameter is unnamed because time columns do not depend on it. Bichromatic waves share
// the irregular layout, as both get their cells from TimeStatistics.
std::vector<std::string> ReflectionTimeColumns(std::int32_t WaveType, std::int32_t) {
  std::vector<std::string> c{"File name", "Dir."};
  if (WaveTypeOf(WaveType) == TWaveType::Regular) {
    c.insert(c.end(), {"Amp. refl. coef.", "T", "H total", "H bound", "H free"});
  } else {
    const auto& v = IrregularTimeValueColumns();
    c.insert(c.end(), v.begin(), v.end());
  }
  const auto& m = MomentColumns();
  c.insert(c.end(), m.begin(), m.end());
  c.push_back("Comments");
  return c;
}

// Both rows carry the same total coefficient and comments; only the spectral values differ between
// incident and reflected.
TReflectionRowCells IrregularFreqCells(const TReflectionAnalysisIrregularResultsOutputRecord& r) {
  auto c = [](double v) { return ReflectionCell(v); };
  const bool ok = r.SuccesfullFreqDomain;
  const std::string coef = c(r.TotalReflectionCoef);
  return {RowCells(ok,
                   {coef, c(r.SpectralI.Hm0), c(r.SpectralI.Tp), c(r.SpectralI.T_10),
                    c(r.SpectralI.T01), c(r.SpectralI.T02), c(r.SpectralI.SpectrumWidth4),
                    c(r.SpectralI.SpectrumWidth2), c(r.SpectralI.WavePower)},
                   r.CommentsFreqDomain, r.ErrorStrFreqDomain),
          RowCells(ok,
                   {coef, c(r.SpectralR.Hm0), c(r.SpectralR.Tp), c(r.SpectralR.T_10),
                    c(r.SpectralR.T01), c(r.SpectralR.T02), c(r.SpectralR.SpectrumWidth4),
                    c(r.SpectralR.SpectrumWidth2), c(r.SpectralR.WavePower)},
                   r.CommentsFreqDomain, r.ErrorStrFreqDomain)};
}

// Uses the time domain's own success flag, comments and error, so this table can show "ERR" for a
// file whose frequency row is valid, and the reverse.
TReflectionRowCells IrregularTimeCells(const TReflectionAnalysisIrregularResultsOutputRecord& r) {
  const bool ok = r.SuccesfullTimeDomain;
  return {RowCells(ok, TimeStatistics(r, true, r.ReflectionCoefTimeDomain), r.CommentsTimeDomain,
                   r.ErrorStrTimeDomain),
          RowCells(ok, TimeStatistics(r, false, r.ReflectionCoefTimeDomain), r.CommentsTimeDomain,
                   r.ErrorStrTimeDomain)};
}

TReflectionRowCells RegularFreqCells(const TReflectionAnalysisRegularResultsOutputRecord& r,
                                     std::int32_t K) {
  // N is the length of the incident bound vector in both rows. Cells are built even when the
  // analysis failed; Element turns absent amplitudes into 0 and RowCells then replaces them with
  // "ERR".
  auto row = [&](const TDynamicVector& bound, const TDynamicVector& freeA,
                 const TDynamicVector& total) {
    std::vector<std::string> v{ReflectionCell(r.ReflectionCoefBoundWave),
                               IntToStr(static_cast<std::int64_t>(r.AmpBoundIFreqDomain.size())),
                               ReflectionCell(Element(bound, 0))};
    for (std::int32_t k = 2; k <= K; ++k) {
      // Component k sits at index k - 1, so a2 is read from element 1. The first component has a
      // bound value only.
      const std::size_t e = static_cast<std::size_t>(k - 1);
      v.push_back(ReflectionCell(Element(bound, e)));
      v.push_back(ReflectionCell(Element(freeA, e)));
      v.push_back(ReflectionCell(Element(total, e)));
    }
    return RowCells(r.Succesfull, std::move(v), r.Comments, r.ErrorStr);
  };
  return {row(r.AmpBoundIFreqDomain, r.AmpFreeIFreqDomain, r.AmpTotalIFreqDomain),
          row(r.AmpBoundRFreqDomain, r.AmpFreeRFreqDomain, r.AmpTotalRFreqDomain)};
}

TReflectionRowCells RegularTimeCells(const TReflectionAnalysisRegularResultsOutputRecord& r) {
  auto c = [](double v) { return ReflectionCell(v); };
  // Governs just the H total cell, in both rows: zero, negative or NaN gives "ERR" there while the
  // other cells keep their values.
  const bool hOk = r.StatisticsI.Htotal > 0.0;
  return {
      RowCells(r.Succesfull,
               {c(r.ReflectionCoefBoundWave), c(r.WavePeriod), hOk ? c(r.StatisticsI.Htotal) : kErr,
                c(r.StatisticsI.Hbound), c(r.StatisticsI.Hfree), c(r.StatisticsI.Skewness_beta1),
                c(r.StatisticsI.Kutosis_beta2), c(r.StatisticsI.Atiltness_beta3),
                c(r.StatisticsI.EtaMin), c(r.StatisticsI.EtaMax)},
               r.Comments, r.ErrorStr),
      RowCells(r.Succesfull,
               {c(r.ReflectionCoefBoundWave), c(r.WavePeriod), hOk ? c(r.StatisticsR.Htotal) : kErr,
                c(r.StatisticsR.Hbound), c(r.StatisticsR.Hfree), c(r.StatisticsR.Skewness_beta1),
                c(r.StatisticsR.Kutosis_beta2), c(r.StatisticsR.Atiltness_beta3),
                c(r.StatisticsR.EtaMin), c(r.StatisticsR.EtaMax)},
               r.Comments, r.ErrorStr)};
}

TReflectionRowCells BichromaticFreqCells(const TReflectionAnalysisBichromaticResultsOutputRecord& r,
                                         std::int32_t K) {
  // Length of one amplitude row as text, "0" when the matrix lacks that row. Rows of 5 and 7
  // elements give the N cell "5;7".
  auto count = [&](std::size_t row) {
    return row < r.AmpBoundIFreqDomain.size()
               ? IntToStr(static_cast<std::int64_t>(r.AmpBoundIFreqDomain[row].size()))
               : std::string("0");
  };
  const std::string n = count(0) + ";" + count(1);
  auto row = [&](const TDynamicMatrix& bound, const TDynamicMatrix& freeA,
                 const TDynamicMatrix& total) {
    std::vector<std::string> v{ReflectionCell(r.ReflectionCoefBoundWave), n,
                               ReflectionCell(r.WavePeriod1), ReflectionCell(r.WavePeriod2)};
    // Matrix row 0 fills the "an" columns and row 1 the "am" columns, each with its bound first
    // component followed by bound, free and total for components 2 to K.
    for (std::size_t series = 0; series < 2; ++series) {
      v.push_back(MatrixCell(bound, series, 0));
      for (std::int32_t k = 2; k <= K; ++k) {
        const std::size_t e = static_cast<std::size_t>(k - 1);
        v.push_back(MatrixCell(bound, series, e));
        v.push_back(MatrixCell(freeA, series, e));
        v.push_back(MatrixCell(total, series, e));
      }
    }
    // Interaction terms occupy matrix rows 2 onwards, one per row in element 0. K = 2 reads rows 2
    // and 3 (an+m, am-n), K = 3 or more reads rows 2 to 7, and K = 1 skips the loop because
    // lastRow is 1.
    const std::size_t lastRow = K >= 3 ? 7 : (K >= 2 ? 3 : 1);
    for (std::size_t rr = 2; rr <= lastRow; ++rr) {
      v.push_back(MatrixCell(bound, rr, 0));
      v.push_back(MatrixCell(freeA, rr, 0));
      v.push_back(MatrixCell(total, rr, 0));
    }
    return RowCells(r.Succesfull, std::move(v), r.Comments, r.ErrorStr);
  };
  return {row(r.AmpBoundIFreqDomain, r.AmpFreeIFreqDomain, r.AmpTotalIFreqDomain),
          row(r.AmpBoundRFreqDomain, r.AmpFreeRFreqDomain, r.AmpTotalRFreqDomain)};
}

TReflectionRowCells BichromaticTimeCells(
    const TReflectionAnalysisBichromaticResultsOutputRecord& r) {
  return {RowCells(r.Succesfull, TimeStatistics(r, true, r.ReflectionCoefBoundWave), r.Comments,
                   r.ErrorStr),
          RowCells(r.Succesfull, TimeStatistics(r, false, r.ReflectionCoefBoundWave), r.Comments,
                   r.ErrorStr)};
}

// Returns copies in their original order, leaving the full table untouched so the filter can be
// applied again with other settings.
std::vector<TReflectionTableRow> VisibleReflectionRows(const std::vector<TReflectionTableRow>& Copy,
                                                       bool ShowIncident, bool ShowReflected) {
  std::vector<TReflectionTableRow> out;
  out.reserve(Copy.size());
  for (const TReflectionTableRow& row : Copy) {
    // The conditional yields a temporary string, which the const reference keeps alive for the
    // iteration. A row without sub-items gets an empty direction and is dropped.
    const std::string& dir = row.SubItems.empty() ? std::string() : row.SubItems[0];
    if ((dir == "Incident" && ShowIncident) || (dir == "Reflected" && ShowReflected))
      out.push_back(row);
  }
  return out;
}

// Accepts both slash styles: "a/b\c.txt" gives "c.txt". A path without separators is returned
// whole, one ending in a separator gives an empty name.
std::string ReflectionFileNamePart(const std::string& Path) {
  const std::size_t p = Path.find_last_of("/\\");
  return p == std::string::npos ? Path : Path.substr(p + 1);
}

// Must run before the first PrepareFile, which expects file 0 to meet empty rows. Order is settled
// before the headers because they are built from it, and the Update methods reuse it for the
// cells.
void TReflectionResultTables::Clear(std::int32_t Type, std::int32_t RegularAnalysisOrder, bool Freq,
                                    bool Time) {
  WaveType = Type;
  Order = ReflectionAnalysisOrder(Type, RegularAnalysisOrder);
  DoFreq = Freq;
  DoTime = Time;
  FreqColumns = ReflectionFreqColumns(Type, Order);
  TimeColumns = ReflectionTimeColumns(Type, Order);
  FreqRows.clear();
  TimeRows.clear();
  FreqFiles.clear();
  TimeFiles.clear();
  ErrorStrList.clear();
}

void TReflectionResultTables::PrepareFile(std::int32_t FileNo, const std::string& Path) {
  const std::string name = ReflectionFileNamePart(Path);
  auto add = [&](std::vector<TReflectionTableRow>& rows, std::vector<std::string>& files) {
    // Files must arrive as 0, 1, 2 and so on without gaps or repeats: file 2 is accepted only when
    // 4 rows exist. This is what makes row 2 * FileNo the incident row everywhere else.
    if (FileNo < 0 || static_cast<std::size_t>(FileNo) * 2 != rows.size())
      throw EMarelogError("Result rows of file " + IntToStr(FileNo) + " out of order");
    rows.push_back({Path, {"Incident"}});
    rows.push_back({Path, {"Reflected"}});
    files.push_back(name);
  };
  if (DoFreq) add(FreqRows, FreqFiles);
  if (DoTime) add(TimeRows, TimeFiles);
}

void TReflectionResultTables::Append(std::vector<TReflectionTableRow>& Rows, std::int32_t FileNo,
                                     const TReflectionRowCells& Cells) {
  const std::size_t r = static_cast<std::size_t>(FileNo) * 2;
  // A prepared row holds just its direction, so a size of 1 means not yet filled; a second update
  // of the same file throws. The test runs before either row is changed, and a negative number is
  // caught here before the index is used.
  if (FileNo < 0 || r + 1 >= Rows.size() || Rows[r].SubItems.size() != 1 ||
      Rows[r + 1].SubItems.size() != 1)
    throw EMarelogError("Result rows of file " + IntToStr(FileNo) + " not prepared");
  Rows[r].SubItems.insert(Rows[r].SubItems.end(), Cells.Incident.begin(), Cells.Incident.end());
  Rows[r + 1].SubItems.insert(Rows[r + 1].SubItems.end(), Cells.Reflected.begin(),
                              Cells.Reflected.end());
}

// Tags the file's entry in the name list and records the error line. An index beyond the list
// skips the tag but still keeps the line.
void TReflectionResultTables::MarkFailed(std::vector<std::string>& Files, std::int32_t FileNo,
                                         const std::string& Line) {
  const std::size_t i = static_cast<std::size_t>(FileNo);
  if (i < Files.size()) Files[i] += " (ERR)";
  ErrorStrList.push_back(Line);
}

// The two domains are judged separately, so one file can add two lines to ErrorStrList.
void TReflectionResultTables::UpdateIrregular(
    std::int32_t FileNo, const TReflectionAnalysisIrregularResultsOutputRecord& R) {
  if (DoFreq) {
    Append(FreqRows, FileNo, IrregularFreqCells(R));
    if (!R.SuccesfullFreqDomain) {
      // Append has already thrown for a bad file number, so this index is valid. The caption holds
      // the full path, which is shortened for the message.
      const std::string name = ReflectionFileNamePart(FreqRows[2 * FileNo].Caption);
      MarkFailed(FreqFiles, FileNo, "Freq. Domain " + name + ": " + R.ErrorStrFreqDomain);
    }
  }
  if (DoTime) {
    Append(TimeRows, FileNo, IrregularTimeCells(R));
    if (!R.SuccesfullTimeDomain) {
      const std::string name = ReflectionFileNamePart(TimeRows[2 * FileNo].Caption);
      MarkFailed(TimeFiles, FileNo, "Time Domain " + name + ": " + R.ErrorStrTimeDomain);
    }
  }
}

// Expects Clear to have been called with the regular type, since the cell layout follows this
// method while the headers follow the stored type.
void TReflectionResultTables::UpdateRegular(
    std::int32_t FileNo, const TReflectionAnalysisRegularResultsOutputRecord& R) {
  if (DoFreq) Append(FreqRows, FileNo, RegularFreqCells(R, Order));
  if (DoTime) {
    Append(TimeRows, FileNo, RegularTimeCells(R));
    if (!R.Succesfull) {
      const std::string name = ReflectionFileNamePart(TimeRows[2 * FileNo].Caption);
      MarkFailed(TimeFiles, FileNo, name + ": " + R.ErrorStr);
    }
  }
}

void TReflectionResultTables::UpdateBichromatic(
    std::int32_t FileNo, const TReflectionAnalysisBichromaticResultsOutputRecord& R) {
  // Passing the stored Order gives the row as many cells as Clear made headers for.
  if (DoFreq) Append(FreqRows, FileNo, BichromaticFreqCells(R, Order));
  if (DoTime) {
    Append(TimeRows, FileNo, BichromaticTimeCells(R));
    if (!R.Succesfull) {
      const std::string name = ReflectionFileNamePart(TimeRows[2 * FileNo].Caption);
      MarkFailed(TimeFiles, FileNo, "Time Domain " + name + ": " + R.ErrorStr);
    }
  }
}
