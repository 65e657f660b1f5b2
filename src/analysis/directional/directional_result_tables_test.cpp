/*
 * Checks the cell texts, the row layout, the row selection and the rebuilding of a record without
 * any window. Each test starts from an empty table, adds two rows for each file and then fills or
 * filters them, the order the table functions need. Expected values are literal strings, so a
 * change in rounding, in column order or in the comments cell shows up here. The last test goes
 * the other way and reads numbers back from stored texts.
 */
#include "analysis/directional/directional_result_tables.h"

#include <gtest/gtest.h>

#include "types/errors.h"

namespace {

// The two formats round differently: 123.456 keeps four digits as "123.5" in the general format,
// but becomes 123 and then "123.00" in the fixed one. 999.6 rounds to 1000 at three digits, which
// has four integer digits, so the fixed format turns to "1E3".
TEST(DirectionalResultTables, CellFormats) {
  struct TCase {
    double Value;
    const char* General;
    const char* Fixed;
  };
  const TCase cases[] = {
      {1.23456, "1.235", "1.23"},
      {123.456, "123.5", "123.00"},
      {12.345, "12.35", "12.30"},
      {12345.6, "1.235E4", "1.23E4"},
      {0.5, "0.5", "0.50"},
      {-7.891, "-7.891", "-7.89"},
      {999.6, "999.6", "1E3"},
      {0.0, "0", "0.00"},
      {0.000001234, "1.234E-6", "0.00"},
  };
  // The value is streamed into each expectation because all cases share the same two lines and a
  // failure would not tell them apart.
  for (const TCase& c : cases) {
    EXPECT_EQ(DirectionalGeneralCell(c.Value), c.General) << c.Value;
    EXPECT_EQ(DirectionalFixedCell(c.Value), c.Fixed) << c.Value;
  }
}

// BDM is set as succeeded, while SuccesfullMLM keeps its default and only gets an error text. The
// tests below therefore get a filled table and an "ERR" table from one record.
T3DWaveAnalysisResultsOutputRecord SampleRecord() {
  T3DWaveAnalysisResultsOutputRecord r;
  r.SuccesfullBDM = true;
  r.BDM_TotalReflectionCoef = 0.31234;
  r.BDM_Hm0_I = 0.1;
  r.BDM_Hm0_R = 0.03;
  r.BDM_teta_I1 = 29.876;
  r.BDM_teta_I2 = 30.444;
  r.BDM_teta_R2 = 150.6;
  r.BDM_sigma_I3 = 25.4;
  r.BDM_SI3 = 3.2;
  r.CommentsBDM = "No warnings.";
  r.ErrorStrMLM = "The MLM failed.";
  return r;
}

TEST(DirectionalResultTables, RowsOfAFileAndOfAFailedMethod) {
  TDirectionalTable bdm, mlm;
  ClearDirectionalTable(bdm);
  ClearDirectionalTable(mlm);
  ASSERT_EQ(bdm.Columns.size(), 19u);
  EXPECT_EQ(bdm.Columns[13], "Dir. - L3");
  PrepareDirectionalRows(bdm, "/data/a.txt");
  PrepareDirectionalRows(mlm, "/data/a.txt");
  const T3DWaveAnalysisResultsOutputRecord r = SampleRecord();
  FillDirectionalRows(bdm, 0, r, TDirectionalMethod::BDM);
  FillDirectionalRows(mlm, 0, r, TDirectionalMethod::MLM);
  ASSERT_EQ(bdm.Rows.size(), 2u);
  const auto& inc = bdm.Rows[0].SubItems;
  ASSERT_EQ(inc.size(), 18u);  // "Dir." and columns 3 to 19
  EXPECT_EQ(inc[0], "Incident");
  EXPECT_EQ(inc[1], "0.3123");
  EXPECT_EQ(inc[2], "0.1");
  // Three significant digits come first: 29.876 becomes 29.9 and then "29.90", and 30.444 becomes
  // 30.4 and then "30.40".
  EXPECT_EQ(inc[10], "29.90");
  EXPECT_EQ(inc[11], "30.40");
  EXPECT_EQ(inc[12], inc[11]);  // level 3 shows the level-2 direction
  EXPECT_EQ(inc[15], "25.40");
  EXPECT_EQ(inc[16], "3.20");
  EXPECT_EQ(inc[17], "No warnings.");
  EXPECT_EQ(bdm.Rows[1].SubItems[0], "Reflected");
  EXPECT_EQ(bdm.Rows[1].SubItems[2], "0.03");
  // The reflected level 3 also shows the level-2 direction: BDM_teta_R2 is 150.6, which rounds to
  // 151.
  EXPECT_EQ(bdm.Rows[1].SubItems[12], "151.00");
  // The failed MLM: ERR in columns 3 to 18, its error text in Comments, both rows alike.
  for (const auto& row : mlm.Rows) {
    ASSERT_EQ(row.SubItems.size(), 18u);
    // Sub-item c is table column c + 2, as the caption is column 1. Index 0 keeps "Dir." and index
    // 17 is the comments cell, so neither may read "ERR".
    for (std::size_t c = 1; c <= 16; ++c) EXPECT_EQ(row.SubItems[c], "ERR");
    EXPECT_EQ(row.SubItems[17], "The MLM failed.");
  }
  // File 1 needs rows 2 and 3, but only rows 0 and 1 were prepared, so filling must throw.
  EXPECT_THROW(FillDirectionalRows(bdm, 1, r, TDirectionalMethod::BDM), EMarelogError);

  // With the run's direction convention: it leads the comments of a method that succeeded; the
  // error text of a failed one stays alone.
  TDirectionalTable withSystem, failed;
  ClearDirectionalTable(withSystem);
  ClearDirectionalTable(failed);
  PrepareDirectionalRows(withSystem, "/data/a.txt");
  PrepareDirectionalRows(failed, "/data/a.txt");
  // The bytes C2 B0 are the degree sign in UTF-8.
  const std::string system =
      "System 1 (incident 0\xC2\xB0 to 180\xC2\xB0, reflected 180\xC2\xB0 to 360\xC2\xB0)";
  FillDirectionalRows(withSystem, 0, r, TDirectionalMethod::BDM, system);
  FillDirectionalRows(failed, 0, r, TDirectionalMethod::MLM, system);
  for (const auto& row : withSystem.Rows) EXPECT_EQ(row.SubItems[17], system + ". No warnings.");
  for (const auto& row : failed.Rows) EXPECT_EQ(row.SubItems[17], "The MLM failed.");
  // With no comment of its own, the cell ends at the full stop after the direction text, without a
  // trailing space.
  T3DWaveAnalysisResultsOutputRecord quiet = r;
  quiet.CommentsBDM.clear();
  TDirectionalTable q;
  ClearDirectionalTable(q);
  PrepareDirectionalRows(q, "/data/a.txt");
  FillDirectionalRows(q, 0, quiet, TDirectionalMethod::BDM, system);
  EXPECT_EQ(q.Rows[0].SubItems[17], system + ".");
}

TEST(DirectionalResultTables, HideStateSelectsRowsAndColoursFollowReliability) {
  TDirectionalTable t;
  ClearDirectionalTable(t);
  PrepareDirectionalRows(t, "a");
  PrepareDirectionalRows(t, "b");
  EXPECT_EQ(VisibleDirectionalRows(t, true, true).size(), 4u);
  // One row is left for each file, so index 1 is the incident row of "b" and not the reflected row
  // of "a".
  const auto inc = VisibleDirectionalRows(t, true, false);
  ASSERT_EQ(inc.size(), 2u);
  EXPECT_EQ(inc[1].Caption, "b");
  EXPECT_TRUE(VisibleDirectionalRows(t, false, false).empty());
  EXPECT_EQ(DirectionalReliabilityColour(0), 0x00FF00u);
  EXPECT_EQ(DirectionalReliabilityColour(1), 0xFFFF00u);
  EXPECT_EQ(DirectionalReliabilityColour(3), 0xFA3A00u);
  EXPECT_FALSE(DirectionalReliabilityColour(-1).has_value());
  EXPECT_EQ(DirectionalSelectFileItem("C:\\x\\f.dat", true), "f.dat (ERR)");
}

// A stored table in the layout of old projects: a "Wave power" column, the level-3 spreading and
// s in one cell.
TDirectionalTable StoredTable(const std::string& name, const std::string& hm0I,
                              const std::string& level3) {
  TDirectionalTable t;
  // These 18 captions match the caption plus 17 sub-items of each row pushed below; both must
  // change together.
  t.Columns = {"File name",
               "Dir.",
               "Amp. refl. coef.",
               "Hm0",
               "Tp",
               "T-1,0",
               "T0,1",
               "T0,2",
               "eps4",
               "eps2",
               "Wave power",
               "Dir. - L1",
               "Dir. - L2",
               "Dir. - L3",
               "Spreading - L1",
               "Spreading - L2",
               "Spreading - L3",
               "Comments"};
  // Only the incident Hm0 and level-3 spreading come from the arguments, so a test can spoil one
  // cell and keep the rest readable.
  t.Rows.push_back({name,
                    {"Incident", "0.25", hm0I, "1.5", "1.4", "1.2", "1.1", "0.6", "0.4", "0",
                     "30.5", "31.5", "31.5", "20", "21", level3, "ok"}});
  t.Rows.push_back({name,
                    {"Reflected", "0.25", "0.025", "1.6", "1.5", "1.3", "1.2", "0.7", "0.5", "0",
                     "150", "151", "151", "22", "23", "24.00 (s = 4.50)", "ok"}});
  return t;
}

TEST(DirectionalResultTables, BDMRecordRebuiltFromStoredCells) {
  T3DWaveAnalysisResultsOutputRecord r;
  RebuildBDMRecordFromTable(StoredTable("f", "0.1", "25.40 (s = 3.20)"), "f", true, r);
  EXPECT_TRUE(r.SuccesfullBDM);
  EXPECT_DOUBLE_EQ(r.BDM_TotalReflectionCoef, 0.25);
  EXPECT_DOUBLE_EQ(r.BDM_Hm0_I, 0.1);
  EXPECT_DOUBLE_EQ(r.BDM_teta_I1, 30.5);
  EXPECT_DOUBLE_EQ(r.BDM_sigma_I2, 21.0);
  EXPECT_DOUBLE_EQ(r.BDM_sigma_I3, 25.4);
  // One stored cell feeds two fields: "25.40 (s = 3.20)" gives 25.4 for the spreading and 3.2 for
  // s.
  EXPECT_DOUBLE_EQ(r.BDM_SI3, 3.2);
  EXPECT_DOUBLE_EQ(r.BDM_Hm0_R, 0.025);
  EXPECT_DOUBLE_EQ(r.BDM_teta_R1, 150.0);
  EXPECT_DOUBLE_EQ(r.BDM_sigma_R3, 24.0);
  EXPECT_DOUBLE_EQ(r.BDM_SR3, 4.5);

  // "ERR" leaves its fields and turns the method off; the other cells are still parsed.
  T3DWaveAnalysisResultsOutputRecord e;
  // Negative marks tell a field left alone from one overwritten with 0.
  e.BDM_Hm0_I = -1.0;
  e.BDM_sigma_I3 = -2.0;
  RebuildBDMRecordFromTable(StoredTable("f", "ERR", "ERR"), "f", true, e);
  EXPECT_FALSE(e.SuccesfullBDM);
  EXPECT_DOUBLE_EQ(e.BDM_Hm0_I, -1.0);
  EXPECT_DOUBLE_EQ(e.BDM_sigma_I3, -2.0);
  EXPECT_DOUBLE_EQ(e.BDM_Tp_I, 1.5);
  EXPECT_DOUBLE_EQ(e.BDM_SR3, 4.5);

  // A cell that is no number or a row that is too short is an error, not a silent 0.
  T3DWaveAnalysisResultsOutputRecord bad;
  // The level-3 cell is readable here, so the exception comes from "x1" alone.
  EXPECT_THROW(RebuildBDMRecordFromTable(StoredTable("f", "x1", "1 (s = 2)"), "f", true, bad),
               EMarelogError);
  EXPECT_THROW(RebuildBDMRecordFromTable(TDirectionalTable{}, "f", true, bad), EMarelogError);
}

}  // namespace
