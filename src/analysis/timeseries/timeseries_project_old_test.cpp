/*
 * Generates old Time Series Analysis files in memory, reads them back and compares the rebuilt
 * project with numbers that tell where they were stored. Files above 2.55 come from
 * WriteOldTestFile and older ones from Old255 below; both number the result cells by channel and
 * sub-item, so a value taken from a wrong row or column shows at once. The layout tests walk
 * tables of versions, while the others cover failed cells, absent rows, damaged or cut input and
 * opening from disk. A version gate lives in the reader, in the generator and in the expected
 * values here, so the three must change together.
 */
#include "analysis/timeseries/timeseries_project_old.h"

#include <gtest/gtest.h>

#include <fstream>

#include "analysis/timeseries/timeseries_project_old_test_writer.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/errors.h"

namespace {

using marelog::testing::TempDir;

// Exceptions pass through, so the helper serves both the tests that expect a good read and those
// that expect EFileFormatError. The form number has to follow f.Text, since the reader is told the
// form by its caller.
TTimeSeriesProject Read320(const TOldTestFile& f) {
  TTimeSeriesProject P;
  ReadTimeSeriesProject320AndBelow(WriteOldTestFile(f), f.Text ? 1 : 0, P, {});
  return P;
}

// One row per version whose layout changes, binary, plus text twins: every gate must line up
// with the items so the whole section reads, and the rebuilt records carry the stored cells.
TEST(TimeSeriesProjectOld, EveryLayoutFrom256To32ReadsAndRebuilds) {
  // storedType is the code written to the file and type the data type expected after reading. They
  // differ where the old numbering differs: code 3 in a 2.6 file must open as type 4, while in a
  // 2.7 file it stays 3.
  struct Case {
    double v;
    bool text;
    std::int32_t storedType, type;
  };
  const Case cases[] = {
      {2.56, false, 0, 0}, {2.6, false, 3, 4},  {2.6, false, 2, 2},   {2.67, false, 0, 0},
      {2.7, false, 3, 3},  {2.7, false, 1, 1},  {2.74, false, 2, 2},  {2.78, false, 4, 4},
      {2.91, false, 2, 2}, {2.91, false, 0, 0}, {2.961, false, 4, 4}, {3.2, false, 3, 3},
      {3.2, false, 0, 0},  {3.2, true, 0, 0},   {2.7, true, 2, 2},    {2.961, true, 4, 4},
  };
  // The expected values below depend on the version through the same gates as the writer, so a new
  // row needs no new expectations as long as its version falls between gates already covered.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.v << (c.text ? " text" : " binary") << " type " << c.storedType);
    TOldTestFile f;
    f.Version = c.v;
    f.Text = c.text;
    f.StoredDataType = c.storedType;
    TTimeSeriesProject P;
    ASSERT_NO_THROW(P = Read320(f));
    const TTimeSeriesRunModel& M = P.Model;
    EXPECT_EQ(M.Choices.DataType, c.type);
    // Below 2.78 the file holds the plain factors "1.5; 2", from 2.78 on the formulas "1.5*X;2*X".
    // Both must end as the same formula text, in the edit field here and in the calibration
    // functions of the model below.
    EXPECT_EQ(P.Edits.Gauge1CalibCoef, "1.5*X;2*X");
    EXPECT_EQ(P.Edits.Offset, "0");  // stored "AUTOMATIC"
    ASSERT_EQ(M.Inputs.Gauge1CalibFunction.size(), 1u);
    EXPECT_EQ(M.Inputs.Gauge1CalibFunction[0], (TDynamicVectorString{"1.5*X", "2*X"}));
    // The choice is stored from 2.78 on, where the writer puts 1. For older files the reader has
    // to derive it: 1 for data type 0 and 2 for the other types.
    EXPECT_EQ(M.Choices.OffsetAdjustment, c.v >= 2.78 ? 1 : (c.type == 0 ? 1 : 2));
    // These three defaults lie at different depths of the option section, behind different version
    // gates, and the 7 is the last option stored. An item too many or too few in front of them
    // would shift the values.
    EXPECT_EQ(M.Options.DataNoInFFTBlockDefault, 256);
    EXPECT_EQ(M.Options.FilterConstRunUpDownDefault, 7);
    EXPECT_EQ(M.Options.RegularAnalysisOrderDefault, 5);
    EXPECT_EQ(M.Inputs.FilesTestParameters.at(0).ExtendedFileFormatInfo, "ASCII");
    const auto& R = M.Results;
    switch (c.type) {
      case 0:
      case 1: {
        // Tables of data type 1 have one more sub-item in front of the values, which moves each of
        // them up by one. Hm0 of channel 2 is therefore cell 201 for type 0 and cell 202 for type
        // 1.
        const std::size_t a = c.type == 1 ? 1 : 0;
        ASSERT_EQ(R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray.at(0).size(), 2u);
        // Index 1 is channel 2, so the cells read here lie in the 200s. Checking the second
        // channel also shows that the rows were matched to the right channel and that the first
        // row was not used twice.
        const auto& o = R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[0][1];
        EXPECT_TRUE(o.SuccesfullFreqDomain);
        EXPECT_TRUE(o.SuccesfullTimeDomain);
        EXPECT_EQ(o.Hm0, 200 + a + 1);
        EXPECT_EQ(o.Statistics.NumOfWaves, static_cast<std::int32_t>(200 + a + 1));
        EXPECT_EQ(o.Statistics.Hs, 200 + a + 4);
        EXPECT_EQ(o.DataNoInFFTBlock, 9);
        EXPECT_EQ(o.WaterDepth, 0.5);
        EXPECT_EQ(o.SpectraArray, (TDynamicVector{1, 2}));
        EXPECT_EQ(o.ArrayWaveDistribution, (TDynamicMatrix{{1, 2}}));
        ASSERT_EQ(R.TimeSeriesAnalysisResultsInputWaveElevationArray.size(), 1u);
        // The input record takes the default of the options, 256, whereas the output record above
        // keeps the 9 stored per channel. Different numbers make a mix-up of the two sources
        // visible.
        EXPECT_EQ(R.TimeSeriesAnalysisResultsInputWaveElevationArray[0].DataNoInFFTBlock, 256);
        break;
      }
      case 2: {
        const auto& o = R.TimeSeriesAnalysisResultsOutputForceArray.at(0).at(1);
        EXPECT_TRUE(o.SuccesfullTimeDomain);
        EXPECT_EQ(o.NumOfMinPeaks, 201);
        EXPECT_EQ(o.FTimeAve, 203);
        // Sub-item 35 is the last of the 36 in a force table, so this also proves that the whole
        // row was read.
        EXPECT_EQ(o.F01pMax, 235);
        EXPECT_EQ(o.ForceDynAmpCorFilterLength, c.v >= 2.75 ? 9 : 0);
        EXPECT_EQ(o.XMarkWeibullBestFitForceMinExtremes, c.v >= 2.91 ? 1 : 0);
        // The writer fills its 30 lists of fit values with 1 to 30 in stored order, so 22 means
        // the 22nd list. The same holds for the 1 above and for the 12 and 29 expected for the
        // other data types.
        EXPECT_EQ(o.AGumbelBestFitForceMaxExtremes, c.v >= 2.91 ? 22 : 0);
        // The error flags came with 2.911, one step after the fit values. A 2.91 file therefore
        // has the fit values but leaves this flag false.
        EXPECT_EQ(o.GumbelFitForceMinExtremesError, c.v >= 2.911);
        // Below 2.961 a row of singles opens as a one-column matrix.
        const TDynamicMatrix lines =
            c.v >= 2.961 ? TDynamicMatrix{{1, 0.5}, {2, 1.5}} : TDynamicMatrix{{1}, {2}};
        EXPECT_EQ(o.MinForceArray, lines);
        const auto& in = R.TimeSeriesAnalysisResultsInputForceArray.at(0);
        EXPECT_EQ(in.EigenFreq, c.v >= 2.75 ? 1.0 : 0.0);  // files below 2.75 store none
        break;
      }
      case 3: {
        // Data type 3 has one record per data file and not one per channel, hence a single index.
        // Its one row is written for channel 1, so its cells start at 100.
        const auto& o = R.TimeSeriesAnalysisResultsOutputForceMomentArray.at(0);
        EXPECT_TRUE(o.SuccesfullTimeDomain);
        EXPECT_EQ(o.NumOfMinPeaksForces, 100);
        EXPECT_EQ(o.FTimeAve, 102);
        // Force and moment values come from two separate tables that the writer fills with the
        // same numbers, so 102 is right for both averages.
        EXPECT_EQ(o.MTimeAve, 102);
        EXPECT_EQ(o.ReliabillityMoments, 1);
        // The force series is written as 3, 4 and the moment series as 5, 6, so swapped series
        // would fail here.
        EXPECT_EQ(o.TimeSeriesForceArray, (TDynamicVectorSingle{3.f, 4.f}));
        EXPECT_EQ(o.TimeSeriesMomentArray, (TDynamicVectorSingle{5.f, 6.f}));
        EXPECT_EQ(o.AWeibullBestFitMomentMaxExtremes, c.v >= 2.91 ? 12 : 0);
        break;
      }
      case 4: {
        const auto& o = R.TimeSeriesAnalysisResultsOutputRunUpDownArray.at(0).at(0);
        EXPECT_TRUE(o.SuccesfullTimeDomain);
        EXPECT_EQ(o.NumOfWaves, 101);
        EXPECT_EQ(o.Rds, 115);
        EXPECT_EQ(o.FilterConstRunUpDown, 9);
        EXPECT_EQ(o.BGumbelBestFitRunUp, c.v >= 2.91 ? 29 : 0);
        break;
      }
      default:
        FAIL();
    }
  }
}

// 2.56: the frequency table gains "eps2 (Narrowness Par.)" filled with "??"; the "??" is no value.
TEST(TimeSeriesProjectOld, Version256ShowsTheAddedColumnAndOpens) {
  TOldTestFile f;
  f.Version = 2.56;
  const TTimeSeriesProject P = Read320(f);
  const TResultTable& t = P.Model.Tables.FreqDomain;
  EXPECT_EQ(t.Columns.at(6), "eps4 (Broadness Factor)");
  EXPECT_EQ(t.Columns.at(7), "eps2 (Narrowness Par.)");
  ASSERT_EQ(t.Rows.size(), 2u);
  EXPECT_EQ(t.Rows[0].Cells.at(6), "??");
  EXPECT_TRUE(t.RefillRequested);
  const auto& o = P.Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[0][0];
  EXPECT_TRUE(o.SuccesfullFreqDomain);
  EXPECT_EQ(o.SpectrumWidth4, 0.0);
  EXPECT_EQ(o.SpectrumWidth2, 106);  // the stored cell moved behind the added one
  // Below 2.64 the time table gets skewness and kurtosis of "??".
  const TResultTable& time = P.Model.Tables.TimeDomain;
  const std::size_t C = time.Columns.size();
  // The string is cut in two because a hex escape has no fixed length in C++: written in one
  // piece, the digit 2 would be taken as part of the escape \x9F.
  EXPECT_EQ(time.Columns.at(C - 2),
            "Kurtosis (\xC3\x9F"
            "2)");
  EXPECT_TRUE(o.SuccesfullTimeDomain);
  EXPECT_EQ(o.Statistics.Skewness_beta1, 0.0);
}

// "ERR" fails only its own domain of its own channel; a channel without a row gets no other
// channel's numbers.
TEST(TimeSeriesProjectOld, ErrCellsAndMissingRowsFailOnlyTheirChannel) {
  struct Case {
    std::vector<std::int32_t> rows;
    std::vector<TOldTestFile::TOverride> overrides;
    bool freq1, time1, freq2, time2;
  };
  // An override reads as channel, table, sub-item, text. The first row spoils Hm0 of channel 1 in
  // the frequency table, the second spoils Hs of channel 2 in the time table, and the third stores
  // no row for channel 2 in either table.
  const Case cases[] = {
      {{1, 2}, {{1, 0, 1, "ERR"}}, false, true, true, true},
      {{1, 2}, {{2, 1, 4, "ERR"}}, true, true, true, false},
      {{1}, {}, true, true, false, false},
  };
  for (const Case& c : cases) {
    TOldTestFile f;
    f.Version = 3.2;
    f.RowsFor = c.rows;
    f.Overrides = c.overrides;
    const TTimeSeriesProject P = Read320(f);
    const auto& o = P.Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[0];
    EXPECT_EQ(o[0].SuccesfullFreqDomain, c.freq1);
    EXPECT_EQ(o[0].SuccesfullTimeDomain, c.time1);
    EXPECT_EQ(o[1].SuccesfullFreqDomain, c.freq2);
    EXPECT_EQ(o[1].SuccesfullTimeDomain, c.time2);
    if (!c.freq1) {
      EXPECT_EQ(o[0].Hm0, 0.0);
      // Tp is sub-item 2 of channel 1, right behind the failed Hm0 cell. A domain marked
      // unsuccessful still keeps the readable cells of its row.
      EXPECT_EQ(o[0].Tp, 102);  // the other cells of the row are read
    }
    // With no row for channel 2, its fields must stay 0 instead of taking over the 100s of channel
    // 1, and both domains carry the fixed text.
    if (c.rows.size() == 1) {
      EXPECT_EQ(o[1].Hm0, 0.0);
      EXPECT_EQ(o[1].ErrorStrFreqDomain, kNoStoredResultsText);
      EXPECT_EQ(o[1].ErrorStrTimeDomain, kNoStoredResultsText);
    }
  }
}

TEST(TimeSeriesProjectOld, DamagedOldSectionsGiveTheFormatError) {
  TOldTestFile bad;
  // There is no data type 7, so the code itself has to be refused before any table is interpreted
  // by it.
  bad.StoredDataType = 7;
  EXPECT_THROW(Read320(bad), EFileFormatError);
  TOldTestFile cell;
  cell.Overrides = {{1, 1, 3, "1,5"}};
  EXPECT_THROW(Read320(cell), EFileFormatError);
  // Truncation anywhere, both forms.
  for (bool text : {false, true}) {
    TOldTestFile f;
    f.Version = 2.961;
    f.Text = text;
    f.StoredDataType = 2;
    // The bytes are built once and cut at growing lengths, every 3rd byte for the binary and every
    // 7th for the text form, to keep the run short. A fresh project is used for each cut, so no
    // earlier partial read can influence the result.
    const std::string bytes = WriteOldTestFile(f);
    // A text cut inside the last line may still read as a truth value.
    for (std::size_t cut = 0; cut + (text ? 8 : 1) < bytes.size(); cut += text ? 7 : 3) {
      TTimeSeriesProject P;
      EXPECT_THROW(ReadTimeSeriesProject320AndBelow(bytes.substr(0, cut), text ? 1 : 0, P, {}),
                   EMarelogError)
          << cut;
    }
  }
}

void WriteFile(const std::filesystem::path& f, const std::string& bytes) {
  // Binary mode keeps the bytes unchanged on platforms that translate line ends. The stream is a
  // temporary, so the file is flushed and closed when the statement ends, before the test opens
  // it.
  std::ofstream(f, std::ios::binary) << bytes;
}

// The open dispatch: old layouts open, a binary 2.5 and a text 3.5 file give the format error.
TEST(TimeSeriesProjectOld, OpenDispatchesByVersionAndForm) {
  TempDir dir;
  const auto file = dir.path() / "p.MGP";
  struct Case {
    std::string bytes;
    std::int32_t format;
    TTimeSeriesOpenResult result;
  };
  TOldTestFile b;
  TOldTestFile t;
  t.Text = true;
  TOldTestFile b25;
  b25.Version = 2.5;
  TOldTestFile t35;
  t35.Version = 3.5;
  t35.Text = true;
  const Case cases[] = {
      {WriteOldTestFile(b), 0, TTimeSeriesOpenResult::Opened},
      {WriteOldTestFile(t), 1, TTimeSeriesOpenResult::Opened},
      {WriteOldTestFile(b25), 0, TTimeSeriesOpenResult::Failed},
      {WriteOldTestFile(t35), 1, TTimeSeriesOpenResult::Failed},
  };
  for (const Case& c : cases) {
    // The same path is used for each case, and opening the output stream truncates the previous
    // content. Project, state and prompt are new in each round, so message counts do not add up
    // over the cases.
    WriteFile(file, c.bytes);
    TTimeSeriesProject P;
    TProjectFileState st;
    TScriptedPrompt prompt;
    EXPECT_EQ(OpenTimeSeriesProject(file, c.format, P, st, prompt, {}), c.result);
    if (c.result == TTimeSeriesOpenResult::Failed) {
      ASSERT_EQ(prompt.Messages.size(), 1u);
      // A search backwards from position 0 can match just at the start, so this checks the
      // beginning of the message and leaves the rest of its text open.
      EXPECT_EQ(prompt.Messages[0].rfind("Error in file format.", 0), 0u);
      EXPECT_TRUE(st.CloseWithoutSave);
    } else {
      EXPECT_EQ(st.ProjectVersion, 3.2);
      EXPECT_EQ(P.Model.Inputs.NoDataFiles, 1);
    }
  }
}

// ---- 2.55 and below -----------------------------------------------------------------------

struct TLines {
  std::string text;
  // One call adds one line, and in this format one line is one item. Returning the object allows
  // the chains below to list items in stored order.
  TLines& operator<<(const std::string& line) {
    text += line + "\r\n";
    return *this;
  }
};

// A 2.55-and-below text file of one data file with channels 1 and 2 (elevations unless the data
// type says otherwise), written by the item tables.
std::string Old255(double v, const std::string& storedType, const std::string& calib,
                   bool timeCellErr = false) {
  TLines l;
  l << "Marelog2 Project"
    << "Version: " + FloatToStrGeneral(v) << "Time Series Analysis";
  // At exactly 2.5 both the data type and the format code are written. Below it there is no data
  // type, and above it no format code, so a version such as 2.505 has the first and lacks the
  // second.
  if (v >= 2.5) l << storedType;
  if (v <= 2.5) l << "0";  // format code: ASCII
  l << "1"
    << "skipped"
    << "/data/a.dat"
    << "/data/a.dat"
    << "0"
    << "1;2"
    << "50";
  if (v >= 2.5) l << "0";
  l << calib << "1";
  if (v >= 2.5)
    l << "0"
      << "0";
  if (v >= 2.54)
    l << ""
      << "FALSE"
      << "0.5";
  if (v >= 2.52)
    l << "0"
      << "0"
      << "0";
  if (v >= 2.51)
    l << "ASCII"
      << "";
  // A version between 2.5 and 2.51 stores neither a format code nor a format text, and no header
  // line count either. The reader has to take such a file as "Binaer", which the 2.505 row of the
  // layout test checks.
  if (v <= 2.5 || v >= 2.51) {   // first file ASCII or from 2.51
    l << "0";                    // header lines
    if (v >= 2.5) l << "FALSE";  // time column flag
  }
  if (v >= 2.5) l << "0";  // channel table: no channels
  l << "2"
    << "1"
    << "2"
    << "50";
  if (v >= 2.5)
    l << "2"
      << "0"
      << "0";
  l << "2"
    << "1.5"
    << "2";
  if (v >= 2.54) {
    l << "2"
      << "0.5"
      << "0.5";
  } else if (v >= 2.51) {
    l << "0.5";
  }
  l << "1";
  if (v >= 2.5)
    l << "0"
      << "0";
  l << "Title"
    << "me"
    << "today"
    << "remarks"
    << "3";
  // The 4 is stored once for the file and just for 2.5 up to below 2.53. From 2.53 on, the lists
  // of 9s written further down supply the number per channel, so the expected SubSeriesNo changes
  // from 4 to 9 there.
  if (v >= 2.5 && v < 2.53) l << "4";  // sub-series number of the file
  if (v >= 2.54)
    l << "2"
      << "0"
      << "0";
  if (v >= 2.52)
    l << "2"
      << "0"
      << "0"
      << "2"
      << "0"
      << "0";
  for (int k = 0; k < 7; ++k) l << (k < 3 ? "TRUE" : "FALSE");
  l << "0"
    << "0"
    << "0.5"
    << "0.5"
    << "0.5"
    << "0.5"
    << "256"
    << "10"
    << "50"
    << "3"
    << "64"
    << "128";
  if (v >= 2.51)
    l << "FALSE"
      << "FALSE"
      << "FALSE"
      << "FALSE";
  if (v >= 2.53)
    for (int k = 0; k < 10; ++k)
      l << "2"
        << "9"
        << "9";
  if (v >= 2.52) {
    for (int k = 0; k < 5; ++k) l << "TRUE";
    l << "0"
      << "0"
      << "0.5"
      << "0.5"
      << "0.5"
      << "0.5"
      << "TRUE"
      << "TRUE"
      << "5"
      << "6";
    for (int k = 0; k < 5; ++k) l << "TRUE";
    l << "0"
      << "0"
      << "0.5"
      << "0.5"
      << "0.5"
      << "0.5"
      << "TRUE"
      << "7";
  }
  // Below 2.5 no data type is stored and the file always holds elevations, whatever storedType
  // says.
  const bool elevation = storedType == "0" || v < 2.5;
  // Frequency block (elevations): 8 stored columns from 2.51 (File, Ch., 6 values).
  l << "TRUE";
  const auto cell = [](int ch, int s) { return IntToStr(ch * 100 + s); };
  if (elevation) {
    l << "1"
      << "2"
      << "a Ch 1"
      << "a Ch 2"
      << "0"
      << "TRUE"
      << "TRUE"
      << "0";
    // From 2.51 on, file and channel are two cells, giving 2 + 6 = 8 columns. Before that they
    // share one cell such as "a.dat Ch: 1", giving 7, and the reader must split it to find the
    // channel.
    l << "2" << (v >= 2.51 ? "8" : "7");
    if (v >= 2.51)
      l << "0"
        << "0";
    for (int c = 0; c < (v >= 2.51 ? 8 : 7); ++c) l << "H" + IntToStr(c);
    for (int ch = 1; ch <= 2; ++ch) {
      if (v >= 2.51) {
        l << "/data/a.dat" << IntToStr(ch);
      } else {
        l << "a.dat Ch: " + IntToStr(ch);
      }
      for (int s = 1; s <= 6; ++s) l << cell(ch, s);
    }
    l << "2";
    for (int ch = 0; ch < 2; ++ch) {
      l << "2";
      for (int k = 0; k < 2; ++k) {
        if (v < 2.54) l << "skip";
        l << "1";
      }
    }
  }
  // Time block.
  l << "TRUE";
  l << "3"
    << "2"
    << "a Ch 1"
    << "a Ch 2"
    << "0"
    << "0";
  if (v < 2.54)
    l << "x"
      << "y";
  for (int k = 0; k < 4; ++k) l << "TRUE";
  if (v >= 2.51)
    l << "TRUE"
      << "TRUE"
      << "TRUE"
      << "TRUE";
  // Stored time columns: File, Ch., NumOfWaves and values up to the stored layout; the reader's
  // inserted "T_H1/3" (below 2.55) and skewness/kurtosis (data type 0) fill the rest to 24.
  int stored = 24;  // sub-items wanted
  // For elevations 24 - 2 = 22 sub-items are stored at 2.55, and 21 below it. The other types
  // start from 36 for forces or 16 for run-up and lose just the one column below 2.55.
  if (elevation) stored -= 2;
  if (v < 2.55) stored -= 1;
  // The type codes were renumbered at 2.54: forces are "1" before it and "2" from then on. Code
  // "2" in a 2.53 file therefore means run-up.
  const bool force = (v < 2.54 && storedType == "1") || (v >= 2.54 && storedType == "2");
  if (!elevation) stored = (force ? 36 : 16) - (v < 2.55 ? 1 : 0);
  l << "2" << IntToStr(stored + (v >= 2.51 ? 1 : 0));
  if (v >= 2.51)
    l << "1"
      << "1";
  for (int c = 0; c < stored + (v >= 2.51 ? 1 : 0); ++c) l << "T" + IntToStr(c);
  for (int ch = 1; ch <= 2; ++ch) {
    if (v >= 2.51) {
      l << "/data/a.dat" << IntToStr(ch);
    } else {
      l << "a.dat Ch: " + IntToStr(ch);
    }
    // Sub-item 0 is the channel already written above, so the values start at 1. The optional
    // "ERR" hits sub-item 3 of channel 1 and leaves channel 2 intact.
    for (int s = 1; s < stored; ++s) l << (timeCellErr && ch == 1 && s == 3 ? "ERR" : cell(ch, s));
  }
  l << "2";  // wave height distributions
  for (int ch = 0; ch < 2; ++ch) {
    l << "1";
    if (v >= 2.54) {
      l << "0.5"
        << "0.25";
    } else {
      // Below 2.54 the stored number is the square of the height, so 4 must be read as 2.0, and
      // the line after it is passed over.
      l << "4"
        << "skip";
    }
  }
  if (v < 2.54)
    l << "1"
      << "1"
      << "a"
      << "b";
  for (int list = 0; list < 2; ++list) {  // elevation and groupiness series
    l << "2";
    for (int ch = 0; ch < 2; ++ch) {
      l << "1";
      if (v < 2.54) l << "skip";
      l << "0.5";
    }
  }
  if (v >= 2.51)
    for (int list = 0; list < 4; ++list) {
      l << "2";
      for (int ch = 0; ch < 2; ++ch) {
        l << "1"
          << "3";
        if (v < 2.54) l << "skip";
      }
    }
  if (v >= 2.54)
    l << "1025"
      << "10";
  if (v >= 2.55) l << "TRUE";
  l << "TRUE";
  if (v >= 2.52)
    l << "TRUE"
      << "TRUE";
  if (v >= 2.54)
    l << "1"
      << "0"
      << "1"
      << "0"
      << "1"
      << "0";
  return l.text;
}

TEST(TimeSeriesProjectOld, EveryLayoutUpTo255ReadsAndRebuilds) {
  struct Case {
    double v;
    std::string storedType;
    std::int32_t type;
  };
  // The pairs around 2.54 cover both numberings: codes 1 and 2 at 2.53 and codes 2 and 3 at 2.55
  // must give the same two types, 2 and 4. The row for 2.4 has an empty code because nothing is
  // written for it.
  const Case cases[] = {{2.4, "", 0},   {2.5, "0", 0},  {2.505, "0", 0}, {2.52, "0", 0},
                        {2.53, "0", 0}, {2.53, "1", 2}, {2.53, "2", 4},  {2.55, "0", 0},
                        {2.55, "3", 4}, {2.55, "2", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v << " type " << c.storedType);
    TTimeSeriesProject P;
    ASSERT_NO_THROW(ReadTimeSeriesProject255AndBelow(Old255(c.v, c.storedType, "1.5; 2"), P));
    const TTimeSeriesRunModel& M = P.Model;
    EXPECT_EQ(M.Choices.DataType, c.type);
    EXPECT_EQ(P.Edits.Gauge1CalibCoef, "1.5*X;2*X");
    EXPECT_EQ(M.Inputs.Gauge1CalibFunction.at(0), (TDynamicVectorString{"1.5*X", "2*X"}));
    EXPECT_EQ(M.Options.DataNoInFFTBlockDefault, 256);
    const auto& fp = M.Inputs.FilesTestParameters.at(0);
    EXPECT_EQ(fp.ExtendedFileFormatInfo, c.v > 2.5 && c.v < 2.51 ? "Binaer" : "ASCII");
    if (c.type == 0) {
      const auto& o = M.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray.at(0);
      ASSERT_EQ(o.size(), 2u);
      EXPECT_TRUE(o[1].SuccesfullFreqDomain);
      EXPECT_TRUE(o[1].SuccesfullTimeDomain);
      EXPECT_EQ(o[1].Hm0, 201);
      EXPECT_EQ(o[1].Statistics.NumOfWaves, 201);
      EXPECT_EQ(o[1].Statistics.Hm, 202);
      // Below 2.54 a distribution point is sqrt(value) with scale factor 1.
      const TDynamicMatrix distribution =
          c.v >= 2.54 ? TDynamicMatrix{{0.5, 0.25}} : TDynamicMatrix{{0.0, 2.0}};
      EXPECT_EQ(o[1].ArrayWaveDistribution, distribution);
      // Below 2.53 no block length is stored per channel, so the record falls back to the default
      // option of 256.
      EXPECT_EQ(o[1].DataNoInFFTBlock, c.v >= 2.53 ? 9 : 256);
      EXPECT_EQ(o[1].SubSeriesNo, c.v >= 2.53 ? 9 : (c.v >= 2.5 ? 4 : 0));
      const std::size_t C = M.Tables.TimeDomain.Columns.size();
      if (c.v < 2.55) {
        EXPECT_NE(std::find(M.Tables.TimeDomain.Columns.begin(), M.Tables.TimeDomain.Columns.end(),
                            "T_H1/3"),
                  M.Tables.TimeDomain.Columns.end());
      }
      EXPECT_EQ(M.Tables.TimeDomain.Columns.at(C - 2),
                "Kurtosis (\xC3\x9F"
                "2)");
      EXPECT_EQ(M.Results.TimeSeriesAnalysisResultsInputWaveElevationArray.size(), 1u);
    } else if (c.type == 4) {
      const auto& o = M.Results.TimeSeriesAnalysisResultsOutputRunUpDownArray.at(0).at(1);
      EXPECT_TRUE(o.SuccesfullTimeDomain);
      EXPECT_EQ(o.NumOfWaves, 201);
      // The file stores a single value, 3, per line. It fills the first column, and the run-up
      // record has a second column of 0, while the force record below has one column.
      EXPECT_EQ(o.LineRunUpArray, (TDynamicMatrix{{3, 0}}));
    } else {
      const auto& o = M.Results.TimeSeriesAnalysisResultsOutputForceArray.at(0).at(1);
      EXPECT_TRUE(o.SuccesfullTimeDomain);
      EXPECT_EQ(o.NumOfMinPeaks, 201);
      EXPECT_EQ(o.MinForceArray, (TDynamicMatrix{{3}}));
    }
  }
}

TEST(TimeSeriesProjectOld, Sections255FaultsAndTruncation) {
  TTimeSeriesProject P;
  // "ERR" fails the time domain of channel 1 only.
  ReadTimeSeriesProject255AndBelow(Old255(2.55, "0", "1", true), P);
  const auto& o = P.Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[0];
  EXPECT_FALSE(o[0].SuccesfullTimeDomain);
  EXPECT_TRUE(o[0].SuccesfullFreqDomain);
  EXPECT_TRUE(o[1].SuccesfullTimeDomain);
  EXPECT_EQ(P.Edits.Gauge1CalibCoef, "1*X");
  TTimeSeriesProject Q;
  EXPECT_THROW(ReadTimeSeriesProject255AndBelow(Old255(2.55, "7", "1"), Q), EFileFormatError);
  // A 2.55 file cut in its last integers opens with zeros there.
  std::string cut = Old255(2.55, "0", "1");
  // Each round removes the last line: the search starts in front of the final line end, finds the
  // one before it and erases everything behind that. After three rounds the last three integers
  // are gone.
  for (int k = 0; k < 3; ++k) cut.erase(cut.rfind("\r\n", cut.size() - 3) + 2);
  TTimeSeriesProject Z;
  // Both fields start at 5, so the zeros expected below prove that the reader sets them and does
  // not just leave them as they were.
  Z.Model.Options.LowpassMinMaxRunUpDownDefault = 5;
  Z.Model.Options.HighpassMinMaxRunUpDownDefault = 5;
  ASSERT_NO_THROW(ReadTimeSeriesProject255AndBelow(cut, Z));
  EXPECT_EQ(Z.Model.Options.HighpassMinMaxRunUpDownDefault, 0);
  EXPECT_EQ(Z.Model.Options.LowpassMinMaxRunUpDownDefault, 0);
  // Cut anywhere: a clean error or a project, never a crash.
  const std::string whole = Old255(2.52, "0", "1");
  // Some cuts still give a readable file, so no result is demanded. Only EMarelogError is caught;
  // an exception of another type would leave the loop and fail the test.
  for (std::size_t n = 0; n < whole.size(); n += 5) {
    TTimeSeriesProject T;
    try {
      ReadTimeSeriesProject255AndBelow(whole.substr(0, n), T);
    } catch (const EMarelogError&) {
    }
  }
}

}  // namespace
