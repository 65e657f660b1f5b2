/*
 * Checks the column lists, cell texts and row bookkeeping of the result tables with small
 * hand-made records. The cell functions are tried first on their own; then a
 * TReflectionResultTables is driven as a run would drive it: Clear, PrepareFile for each file in
 * turn, then one update per file. The expectations rest on fixed positions: a cell index is its
 * column index minus 2, since "File name" and "Dir." are not among the cells, while SubItems still
 * begins with "Dir.".
 */
#include "analysis/reflection/reflection_results_tables.h"

#include <gtest/gtest.h>

#include "types/errors.h"

namespace {

// The counts follow from the order K. Regular waves have 4 leading columns, a1, three (bound,
// free, total) for each higher harmonic and the comments: K = 5 gives 4 + 1 + 4 * 3 + 1 = 18.
// Bichromatic waves at K = 2 give 4 + 2 periods + 2 * (1 + 3) + 6 + 1 = 21.
TEST(ReflectionResultTables, ColumnCountsOfEveryWaveTypeAndOrder) {
  struct TCase {
    int waveType, order;
    std::size_t freq, time;
  } cases[] = {
      {0, 0, 12, 30},  // irregular: the fixed lists
      {1, 0, 18, 13},  // regular, automatic order 5
      {1, 1, 6, 13},   // File name, Dir., Amp. refl. coef., N, a1, Comments
      {2, 0, 39, 30},  // bichromatic, automatic order 3
      {2, 1, 9, 30},   // ..., Tn, Tm, an, am, Comments
      {2, 2, 21, 30},  // the six combination columns of step 4, none of step 5
  };
  for (const TCase& c : cases) {
    const int K = ReflectionAnalysisOrder(c.waveType, c.order);
    EXPECT_EQ(ReflectionFreqColumns(c.waveType, K).size(), c.freq) << c.waveType << c.order;
    EXPECT_EQ(ReflectionTimeColumns(c.waveType, K).size(), c.time) << c.waveType << c.order;
  }
  // At K = 3 the n harmonics fill columns 6 to 12, the m harmonics 13 to 19 and the combinations
  // 20 to 37, so an inserted column shifts every index checked below.
  const auto b = ReflectionFreqColumns(2, 3);
  EXPECT_EQ(b[7], "a2n bound");
  EXPECT_EQ(b[8], "a,2n free");
  EXPECT_EQ(b[14], "a,2m bound");
  EXPECT_EQ(b[20], "an+m bound");
  EXPECT_EQ(b[37], "an-2m total");
  EXPECT_EQ(b.back(), "Comments");
  const auto r = ReflectionFreqColumns(1, 5);
  EXPECT_EQ(r[5], "a2 bound");
  EXPECT_EQ(r[16], "a5 total");
}

TEST(ReflectionResultTables, GeneralFourDigitCells) {
  // Exponent form starts when the whole part needs more than 4 digits: 1234.56 rounds to 1235, but
  // 12345.6 becomes 1.235E4. On the small side 0.000123 stays plain and 0.00004567 does not.
  EXPECT_EQ(ReflectionCell(12345.6), "1.235E4");
  EXPECT_EQ(ReflectionCell(0.00001), "1E-5");
  EXPECT_EQ(ReflectionCell(0.000123), "0.000123");
  EXPECT_EQ(ReflectionCell(-0.00004567), "-4.567E-5");
  EXPECT_EQ(ReflectionCell(1.5e-7), "1.5E-7");
  EXPECT_EQ(ReflectionCell(1234.56), "1235");
  EXPECT_EQ(ReflectionCell(100), "100");
  EXPECT_EQ(ReflectionCell(0), "0");
}

TEST(ReflectionResultTables, BichromaticCellsCountsAndMissingRows) {
  TReflectionAnalysisBichromaticResultsOutputRecord r;
  r.Succesfull = true;
  // The rows differ in length on purpose: row 0 has 3 harmonics, row 1 has 2, and there is no row
  // 4. A short row must read as "0", an absent row as "ERR".
  r.AmpBoundIFreqDomain = {{0.1, 0.02, 0.003}, {0.2, 0.01}, {0.5}, {0.6}};
  r.AmpFreeIFreqDomain = r.AmpTotalIFreqDomain = r.AmpBoundIFreqDomain;
  r.AmpBoundRFreqDomain = r.AmpFreeRFreqDomain = r.AmpTotalRFreqDomain = {{0.05}, {0.04}};
  r.Comments = "ok";
  const auto cells = BichromaticFreqCells(r, 3);
  ASSERT_EQ(cells.Incident.size(), 37u);  // 36 values and the comments
  EXPECT_EQ(cells.Incident[1], "3;2");
  // The reflected rows hold one value each, yet the count is still 3;2, because both table rows
  // show the counts of the incident matrices.
  EXPECT_EQ(cells.Reflected[1], "3;2");
  EXPECT_EQ(cells.Incident[4], "0.1");    // an
  EXPECT_EQ(cells.Incident[8], "0.003");  // a3n bound
  EXPECT_EQ(cells.Incident[15], "0");     // a,3m bound: row 1 holds 2 harmonics
  EXPECT_EQ(cells.Incident[17], "0");
  EXPECT_EQ(cells.Incident[18], "0.5");   // an+m bound, row 2
  EXPECT_EQ(cells.Incident[24], "ERR");   // an+2m: the record has no row 4
  EXPECT_EQ(cells.Reflected[18], "ERR");  // no row 2 in the reflected matrices
  EXPECT_EQ(cells.Incident.back(), "ok");

  // The amplitudes stay filled, so the flag alone must turn every value cell into "ERR" and put
  // the error text in the comments cell.
  r.Succesfull = false;
  r.ErrorStr = "failed";
  const auto failed = BichromaticFreqCells(r, 3);
  const auto time = BichromaticTimeCells(r);
  ASSERT_EQ(failed.Incident.size(), 37u);
  ASSERT_EQ(time.Reflected.size(), 28u);
  for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(failed.Incident[i], "ERR") << i;
  for (std::size_t i = 0; i < 27; ++i) EXPECT_EQ(time.Reflected[i], "ERR") << i;
  EXPECT_EQ(failed.Incident.back(), "failed");
  EXPECT_EQ(time.Reflected.back(), "failed");
}

TEST(ReflectionResultTables, RegularHarmonicsBeyondTheVectorReadZeroAndHTotalNeedsIncident) {
  TReflectionAnalysisRegularResultsOutputRecord r;
  r.Succesfull = true;
  r.AmpBoundIFreqDomain = {0.1, 0.01, 0.001};
  r.AmpBoundRFreqDomain = r.AmpFreeIFreqDomain = r.AmpFreeRFreqDomain = r.AmpTotalIFreqDomain =
      r.AmpTotalRFreqDomain = r.AmpBoundIFreqDomain;
  // Cell 2 is a1 and each higher harmonic takes three cells, so a4 and a5 are cells 9 to 14. They
  // lie past the 3 stored amplitudes and read "0", not "ERR".
  const auto f = RegularFreqCells(r, 5);
  ASSERT_EQ(f.Incident.size(), 16u);
  EXPECT_EQ(f.Incident[1], "3");
  for (std::size_t i = 9; i < 15; ++i) EXPECT_EQ(f.Incident[i], "0") << i;  // a4, a5
  // A zero incident Htotal puts "ERR" in cell 2 of both rows, even though the reflected Htotal is
  // 0.2; the cell after it still shows a number.
  r.StatisticsI.Htotal = 0.0;
  r.StatisticsR.Htotal = 0.2;
  const auto t = RegularTimeCells(r);
  EXPECT_EQ(t.Incident[2], "ERR");
  EXPECT_EQ(t.Reflected[2], "ERR");
  EXPECT_EQ(t.Reflected[3], "0");
}

TEST(ReflectionResultTables, FailedDomainsMarkTheirSelectorAndErrorList) {
  TReflectionResultTables T;
  T.Clear(0, 0, true, true);
  T.PrepareFile(0, "/d/a.asc");
  T.PrepareFile(1, "/d/b.asc");
  // Two files are prepared, so the next number must be 2; 3 would leave a gap in the row pairs.
  EXPECT_THROW(T.PrepareFile(3, "/d/c.asc"), EMarelogError);
  TReflectionAnalysisIrregularResultsOutputRecord ok, bad;
  ok.SuccesfullFreqDomain = ok.SuccesfullTimeDomain = true;
  ok.TotalReflectionCoef = 0.25;
  bad.SuccesfullTimeDomain = true;
  bad.ErrorStrFreqDomain = "too short";
  // File 1 is updated before file 0: updates may come in any order, because file f owns rows 2f
  // (incident) and 2f + 1 (reflected).
  T.UpdateIrregular(1, bad);
  T.UpdateIrregular(0, ok);
  EXPECT_THROW(T.UpdateIrregular(0, ok), EMarelogError);  // updated twice
  EXPECT_THROW(T.UpdateIrregular(2, ok), EMarelogError);  // never prepared
  EXPECT_EQ(T.FreqFiles, (std::vector<std::string>{"a.asc", "b.asc (ERR)"}));
  EXPECT_EQ(T.TimeFiles, (std::vector<std::string>{"a.asc", "b.asc"}));
  EXPECT_EQ(T.ErrorStrList, (std::vector<std::string>{"Freq. Domain b.asc: too short"}));
  ASSERT_EQ(T.FreqRows.size(), 4u);
  EXPECT_EQ(T.FreqRows[0].SubItems[1], "0.25");
  EXPECT_EQ(T.FreqRows[1].SubItems[1], "0.25");  // the same coefficient in both rows
  // SubItems[0] is "Dir.", 1 to 9 are the values and the last one holds the comments or the error
  // text.
  for (std::size_t c = 1; c <= 9; ++c) EXPECT_EQ(T.FreqRows[3].SubItems[c], "ERR");
  EXPECT_EQ(T.FreqRows[3].SubItems.back(), "too short");
  EXPECT_NE(T.TimeRows[3].SubItems[2], "ERR");
  // Regular and bichromatic failures: only the time pass lists them.
  TReflectionAnalysisRegularResultsOutputRecord reg;
  // One ErrorStr serves both domains here, so with both switched on the list must hold one line,
  // not two, and the frequency selector keeps its plain name.
  reg.ErrorStr = "no waves";
  T.Clear(1, 0, true, true);
  T.PrepareFile(0, "c:\\d\\r.asc");
  T.UpdateRegular(0, reg);
  EXPECT_EQ(T.ErrorStrList, (std::vector<std::string>{"r.asc: no waves"}));
  EXPECT_EQ(T.FreqFiles[0], "r.asc");
  TReflectionAnalysisBichromaticResultsOutputRecord bic;
  bic.ErrorStr = "no waves";
  T.Clear(2, 0, true, false);
  T.PrepareFile(0, "/b.asc");
  T.UpdateBichromatic(0, bic);
  EXPECT_TRUE(T.ErrorStrList.empty());  // time domain switched off
}

TEST(ReflectionResultTables, VisibleRowsFollowTheHideState) {
  TReflectionResultTables T;
  T.Clear(0, 0, true, false);
  for (int f = 0; f < 3; ++f) T.PrepareFile(f, "/f" + std::to_string(f));
  EXPECT_EQ(VisibleReflectionRows(T.FreqRows, true, true).size(), 6u);
  // Hiding one direction leaves one row per file, still in file order, so index 2 is the third
  // file.
  const auto reflected = VisibleReflectionRows(T.FreqRows, false, true);
  ASSERT_EQ(reflected.size(), 3u);
  EXPECT_EQ(reflected[2].Caption, "/f2");
  EXPECT_EQ(reflected[2].SubItems[0], "Reflected");
  EXPECT_TRUE(VisibleReflectionRows(T.FreqRows, false, false).empty());
  EXPECT_TRUE(T.TimeRows.empty());
}

}  // namespace
