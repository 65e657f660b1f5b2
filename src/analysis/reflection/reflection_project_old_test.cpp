// Hand-made projects of old versions, written item by item in the layouts those versions used.
#include "analysis/reflection/reflection_project_old.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "types/extended80.h"
#include "types/number_text.h"
#include "types/text_project.h"

namespace {

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

// Binary (8-bit texts, 10-byte reals) or text form of files of 3.2 and below.
struct TOldWriter {
  // Selects the sink for the item methods: lines of t for the text form, bytes of s for the binary
  // form. Both members exist in either mode, but Bytes() returns just the selected one, so a
  // direct Line call in binary mode would be lost from the result.
  bool text;
  double v;
  TMyFileStream s;
  TTextFile t;
  void Line(const std::string& x) { t.WriteLine(x); }
  void Str(const std::string& x) { text ? Line(x) : s.WriteAnsiString(x); }
  // The binary form stores a real as a 10-byte extended, so the double is widened first. The text
  // form writes the same value as one line, which lets a single sequence of calls describe both
  // layouts.
  void Real(double x) {
    text ? Line(FloatToTextField(x)) : s.WriteExtended80(DoubleToExtended80(x));
  }
  void Int(std::int32_t x) { text ? Line(IntToStr(x)) : s.WriteInteger(x); }
  void Bool(bool x) { text ? Line(x ? "TRUE" : "FALSE") : s.WriteBoolean(x); }
  void Single(float x) { text ? Line(FloatToTextField(x)) : s.WriteSingle(x); }
  // Array lengths are 64-bit integers in the binary form, unlike the items written by Int.
  // Swapping the two shifts every byte behind them, although the text form would look the same.
  void Count(std::size_t n) {
    text ? Line(IntToStr(static_cast<std::int64_t>(n)))
         : s.WriteInt64(static_cast<std::int64_t>(n));
  }
  void Strs(const std::vector<std::string>& a) {
    Count(a.size());
    for (const auto& x : a) Str(x);
  }
  void Ints(const std::vector<std::int32_t>& a) {
    Count(a.size());
    for (auto x : a) Int(x);
  }
  void Reals(const std::vector<double>& a) {
    Count(a.size());
    for (auto x : a) Real(x);
  }
  void Bools(const std::vector<bool>& a) {
    Count(a.size());
    for (bool x : a) Bool(x);
  }
  // Each row carries its own length behind the row count. For {{1, 2}} the items are 1, 2, 1.0,
  // 2.0.
  void Matrix(const std::vector<std::vector<float>>& m) {
    Count(m.size());
    for (const auto& row : m) {
      Count(row.size());
      for (float x : row) Single(x);
    }
  }
  // The stored row count leaves out the caption row, while the cells that follow include it: a
  // caption row with two result rows and 11 columns gives 2, 11 and then 33 cells. Without
  // withSize the caller must have written both numbers earlier, because other items stand between
  // them and the cells. At least the caption row must be present.
  void Table(const std::vector<std::vector<std::string>>& rows, bool withSize) {
    if (withSize) {
      Int(static_cast<std::int32_t>(rows.size() - 1));
      Int(static_cast<std::int32_t>(rows[0].size()));
    }
    for (const auto& r : rows)
      for (const auto& c : r) Str(c);
  }
  std::string Bytes() const { return text ? t.Bytes() : s.Bytes(); }
};

// Deviations from the normal one-file project. The defaults give a file in which both domains read
// as successful, so a test changes just the member it is about.
struct TOldFile {
  bool missingReflectedTimeRow = false;
  bool errInFreqRow = false;
  std::string calib0 = "0.5", calib1 = "1; 2";
  std::int32_t gaugeFlag = 1;  // 3 gauges
};

// A project of one data file with both output blocks, versions above 2.55 up to 3.2.
std::string Old320(double v, bool text, const TOldFile& o = {}) {
  // The braces start both sinks empty. The items below must keep their order: the layout has no
  // tags, so a reader knows an item by its position and the version alone.
  TOldWriter w{text, v, {}, {}};
  if (text) {
    w.Line("Marelog3 Project");
    w.Line("Version: " + FloatToStrGeneral(v));
    w.Line("Reflection");
  } else {
    w.s.WriteAnsiString("Marelog3 Project");
    w.s.WriteExtended80(DoubleToExtended80(v));
    w.Str("Reflection");
  }
  w.Int(text ? 1 : 0);
  // The project's own path is stored from 2.67 on, which is what makes re-basing of the data file
  // names possible from that version.
  if (v >= 2.67) w.Str("/old/p.MGP");
  const std::string file = "/old/f1.asc";
  w.Int(1);
  w.Str(file);
  w.Str(file);         // F4
  w.Str("2");          // F5
  // The flag is two less than the gauge count, so 1 stands for three gauges and 0 for two. The
  // items of the third gauge are written below in either case, and the reader has to consume them
  // even when it drops them.
  w.Int(o.gaugeFlag);  // F6: k, gauges k + 2
  for (const char* c : {"1", "2", "3"}) w.Str(c);
  w.Str("20");
  w.Str(o.calib0);
  w.Str(o.calib1);
  w.Str("See Details");
  w.Str("0.3");
  w.Str("0.7");
  w.Str("0.5");  // F11
  w.Str("1");    // F13
  w.Str("0");
  w.Str("0");
  w.Strs({"ASCII"});
  w.Strs({""});
  w.Ints({2});
  w.Bools({false});
  // L4: one channel
  w.Count(1);
  w.Int(1);
  w.Str("Gauge 1");
  w.Int(2048);
  // From 2.78 on a calibration is a formula text; before that it is a bare factor. The reader has
  // to turn the factor 0.0125 into "0.0125*X" to give both the same meaning.
  if (v >= 2.78) {
    w.Str("0.01*X");
  } else {
    w.Real(0.0125);
  }
  w.Real(0.0);
  w.Real(1.5);
  w.Real(0.0);
  // These lists are stored per gauge with one entry per file, the transpose of GaugeChannelNo,
  // which is indexed by file first. Here {1}, {2}, {3} must come back as {1, 2, 3} for file 0.
  for (std::int32_t c : {1, 2, 3}) w.Ints({c});
  w.Reals({20.0});
  for (double c : {0.5, 1.0, 2.0}) {
    // The gauge calibrations change from reals to formula texts at the same version as the
    // channel's. With 0.5 both branches have to read back as "0.5*X".
    if (v >= 2.78) {
      w.Strs({FloatToStrGeneral(c) + "*X"});
    } else {
      w.Reals({c});
    }
  }
  w.Reals({0.3});
  w.Reals({0.7});
  w.Reals({0.5});  // A8
  w.Reals({1.0});  // A10
  w.Ints({0});
  w.Ints({0});
  w.Strs({"Title"});
  w.Strs({"By"});
  w.Strs({"Date"});
  w.Strs({"Remarks"});
  w.Ints({3});  // L13
  // Options
  w.Bool(true);  // O1
  w.Bool(true);  // O2
  w.Bool(true);  // O3
  // From here on each version test adds items in the middle of the options. A wrong gate in the
  // reader would not stop at the item itself but misread what follows, which is why the tests use
  // versions on both sides of these gates.
  if (v >= 2.71) {
    w.Bool(false);
    w.Real(50.0);
  }
  if (v >= 2.98) w.Real(1025.0);
  if (v >= 2.6) w.Bool(false);
  w.Bool(true);  // O8
  w.Int(1);
  w.Int(0);
  for (int k = 0; k < 4; ++k) w.Bool(k % 2 == 0);
  w.Int(1);
  w.Int(1);
  for (double d : {0.3, 0.05, 3.0, 0.5}) w.Real(d);
  w.Int(512);
  w.Real(0.1);
  w.Real(0.5);
  if (v >= 2.77) w.Int(0);
  w.Int(0);
  w.Bool(false);
  w.Real(0.0);
  w.Int(4);  // O25
  for (int k = 0; k < 3; ++k) w.Bool(false);
  w.Int(64);  // O26
  w.Int(32);  // O29
  w.Int(16);  // O30
  w.Bool(true);
  w.Bool(false);
  if (v >= 2.68) {
    w.Real(1.25);
    w.Bool(false);
  }
  for (int k = 0; k < 4; ++k) w.Bool(true);
  // X1 to X10
  w.Reals({0.1});
  w.Reals({2.0});
  w.Ints({7});
  for (int k = 0; k < 3; ++k) w.Bools({false});
  // The per-file block length, expected back as DataNoInFFTBlock. It equals the option value
  // written earlier, so this project does not tell the two sources apart.
  w.Ints({512});
  w.Ints({0});
  w.Ints({4});
  w.Ints({64});
  w.Ints({32});
  w.Ints({16});
  // Frequency block
  w.Bool(true);  // D1
  w.Int(2);      // D2
  w.Int(1);
  w.Str("f1.asc");  // X11
  w.Int(0);         // D15
  // Five flags are stored for the chart's series, all TRUE. The test still expects series 3 to be
  // off, so the reader must not copy the flags straight into consecutive places.
  for (int k = 0; k < 5; ++k) w.Bool(true);
  w.Int(1);
  w.Single(0.1f);
  w.Single(0.2f);  // D4
  // The caption row, then one row per direction. Hm0 differs between the directions (0.1 and
  // 0.025), so a reader that takes the wrong row is noticed; "ERR" can replace the reflected value
  // to imitate a failed result.
  std::vector<std::vector<std::string>> freq{
      {"File name", "Dir.", "Amp. refl. coef.", "Hm0", "Tp", "T-1,0", "T0,1", "T0,2",
       "eps4 (Broadness Factor)", "eps2 (Narrowness Par.)", "Comments"},
      {file, "Incident", "0.25", "0.1", "2", "1.8", "1.6", "1.5", "0.6", "0.4", ""},
      {file, "Reflected", "0.25", o.errInFreqRow ? "ERR" : "0.025", "2.1", "1.9", "1.7", "1.55",
       "0.65", "0.45", ""}};
  // Row and column counts for the first copy of the table. They stand apart from the cells, with
  // an index list and two integers between them, hence the call of Table without sizes below; the
  // second copy brings its own.
  w.Int(2);
  w.Int(11);    // X12
  w.Ints({1});  // X13
  w.Int(-1);
  w.Int(0);              // D5
  w.Table(freq, false);  // X14
  w.Table(freq, true);   // X15
  w.Str("Hide &Incident");
  w.Str("Hide &Reflected");
  // Matrices have one row per data file. This row must become the file's IncidentArray {1.0, 2.0}.
  w.Matrix({{1.0f, 2.0f}});
  w.Matrix({{0.5f, 0.25f}});
  w.Matrix({{0.01f, 0.02f}});
  // Time block
  w.Bool(true);  // D6
  w.Int(1);
  w.Int(1);
  w.Str("f1.asc");
  w.Int(0);  // D16
  w.Int(1);  // D8
  if (v >= 2.65) w.Int(1);
  if (v >= 2.57) {
    w.Bool(true);
    w.Str("0.5");
    w.Str("0.01");
  }
  // Each comparison adds 0 or 1, so the number of series flags grows with the version: 7 below
  // 2.57, 8 from 2.57 and 9 from 2.6.
  const int series = 7 + (v >= 2.57) + (v >= 2.6);
  for (int k = 0; k < series; ++k) w.Bool(true);
  for (int k = 0; k < 3; ++k) w.Bool(false);
  if (v >= 2.57) w.Str("Glukhovskiy");
  if (v >= 2.6) w.Str("Battjes & Groenendijk");
  if (v >= 2.57) w.Int(0);
  if (v >= 2.6) w.Int(0);
  // The captions must match the cells of the row lambda one for one. Four leading columns, 20
  // values and the comment make 25; the two columns added at 2.64 make 27.
  std::vector<std::string> caps{"File name", "Dir.", "No. waves", "Amp. refl. coef."};
  for (int k = 0; k < 20; ++k) caps.push_back("c" + IntToStr(k));
  if (v >= 2.64) {
    caps.push_back("Skewness");
    caps.push_back("Kurtosis");
  }
  caps.push_back("Comments");
  auto row = [&](const char* kind) {
    std::vector<std::string> r{file, kind, "12", "0.3"};
    // Rising values make a shifted column visible. The last one, k = 19, is 0.2, and the test
    // looks for exactly that in GFTimeDomain.
    for (int k = 0; k < 20; ++k) r.push_back(FloatToStrGeneral(0.01 * (k + 1)));
    if (v >= 2.64) {
      r.push_back("0.5");
      r.push_back("3.1");
    }
    r.push_back("");
    return r;
  };
  std::vector<std::vector<std::string>> time{caps, row("Incident")};
  // Without this row the table has the incident row alone, and the count written next falls from 2
  // to 1. The file stays well formed, so the reader has to notice the gap by searching for the
  // direction.
  if (!o.missingReflectedTimeRow) time.push_back(row("Reflected"));
  w.Int(static_cast<std::int32_t>(time.size() - 1));
  w.Int(static_cast<std::int32_t>(caps.size()));
  w.Ints({0});  // X19
  w.Int(-1);
  w.Int(0);  // D13
  w.Table(time, false);
  w.Table(time, true);
  w.Str("Hide &Incident");
  w.Str("Hide &Reflected");
  w.Matrix({{0.1f, 0.2f, 0.3f}});
  w.Matrix({{0.05f, 0.1f, 0.15f}});
  w.Matrix({{0.3f, 0.3f, 0.3f}});
  // The distributions have one more level than the other series: a count of files, then for each
  // file a matrix of pairs. Two pairs give two entries in ArrayWaveDistribution.
  w.Count(1);
  w.Matrix({{1.5f, 0.2f}, {1.6f, 0.3f}});  // X23: one distribution
  w.Matrix({{0.7f, 0.8f, 0.9f}});
  return w.Bytes();
}

// The re-basing callback returns the stored name unchanged, so the tests can compare with
// "/old/f1.asc" although the project is opened as "/new/p.MGP".
TReflectionProject Read320(const std::string& bytes, bool text) {
  TReflectionProject P;
  ReadReflectionProject320AndBelow(bytes, text ? 1 : 0, P, "/new/p.MGP",
                                   [](const std::string&, const std::string& n) { return n; });
  return P;
}

TEST(ReflectionOldProjects, BinaryAndTextFilesOfVersionsAbove255) {
  // 2.6 lies below the gates from 2.64 to 2.98, 2.77 just below the change to formula texts at
  // 2.78, 2.98 on the last gate, and 3.2 is the upper end of this reader's range.
  for (double v : {2.6, 2.77, 2.98, 3.2})
    for (bool text : {false, true}) {
      SCOPED_TRACE(testing::Message() << v << " text " << text);
      const TReflectionProject P = Read320(Old320(v, text), text);
      ASSERT_EQ(P.Inputs.NoDataFiles, 1);
      EXPECT_EQ(P.Inputs.NoGauges, 3);
      EXPECT_EQ(P.EditNoGauges, "3");
      EXPECT_EQ(P.Inputs.FileNames[0], "/old/f1.asc");
      EXPECT_EQ(P.Inputs.GaugeChannelNo[0], (TDynamicVectorInteger{1, 2, 3}));
      EXPECT_EQ(P.Inputs.GaugeCalibFunction[0][0], "0.5*X");
      EXPECT_EQ(P.Inputs.FilesTestParameters[0].ExtendedFileFormatInfo, "ASCII");
      EXPECT_EQ(P.Inputs.FilesTestParameters[0].Channel[0].CalibFunction,
                v >= 2.78 ? "0.01*X" : "0.0125*X");
      // Calibration edits of files below 2.78 are converted.
      EXPECT_EQ(P.EditGaugeCalib[0], v < 2.78 ? "0.5*X" : "0.5");
      EXPECT_EQ(P.EditGaugeCalib[1], v < 2.78 ? "1*X;2*X" : "1; 2");
      EXPECT_EQ(P.EditGaugeCalib[2], "See Details");
      EXPECT_EQ(P.Options.DensityDefault, v >= 2.98 ? 1025.0 : TReflectionOptions{}.DensityDefault);
      // The wave type of the x coordinate is not among the written items by name; the expected
      // value is 3 once the items added at 2.68 are present and 0 before.
      EXPECT_EQ(P.Options.TimeDomainCustomXCoordTypeDefault, v >= 2.68 ? 3 : 0);
      EXPECT_TRUE(P.Options.ForceUniformWeightsDefault);
      ASSERT_EQ(P.IrregularArray.size(), 1u);
      const auto& r = P.IrregularArray[0];
      EXPECT_TRUE(r.SuccesfullFreqDomain);
      EXPECT_TRUE(r.SuccesfullTimeDomain);
      EXPECT_DOUBLE_EQ(r.TotalReflectionCoef, 0.25);
      EXPECT_DOUBLE_EQ(r.SpectralR.Hm0, 0.025);
      EXPECT_DOUBLE_EQ(r.SpectralI.SpectrumWidth2, 0.4);
      EXPECT_EQ(r.StatisticsI.NumOfWaves, 12);
      EXPECT_DOUBLE_EQ(r.ReflectionCoefTimeDomain, 0.3);
      EXPECT_DOUBLE_EQ(r.StatisticsR.GFTimeDomain, 0.2);
      EXPECT_DOUBLE_EQ(r.StatisticsI.Skewness_beta1,
                       v >= 2.64 ? 0.5 : 0.0);  // "??" leaves the field
      EXPECT_EQ(r.IncidentArray, (TDynamicVector{1.0, 2.0}));
      EXPECT_EQ(r.ErrorArray.size(), 2u);
      EXPECT_EQ(r.EtaArray.size(), 3u);
      EXPECT_EQ(r.ArrayWaveDistribution.size(), 2u);
      EXPECT_EQ(r.DataNoInFFTBlock, 512);
      EXPECT_EQ(r.ReliabillityFreqDomain, 1);
      EXPECT_DOUBLE_EQ(r.CutOffTopBound, 2.0);
      ASSERT_EQ(P.InputArray.size(), 1u);
      EXPECT_EQ(P.InputArray[0].FileName, "/old/f1.asc");
      EXPECT_EQ(P.InputArray[0].NoGauges, 3);
      EXPECT_EQ(P.InputArray[0].MarelogResultVersion, 0.0);
      EXPECT_TRUE(P.InputArray[0].ForceUniformWeights);
      EXPECT_EQ(P.InputArray[0].Channel.size(), 1u);
      EXPECT_TRUE(P.Display.FreqShown);
      EXPECT_EQ(P.Display.FreqPage, 2);
      EXPECT_FALSE(P.Display.FreqSeriesActive[3]);  // cross modes off
      ASSERT_EQ(P.FreqTemp.Rows.size(), 2u);
      // A 2.6 file stores 25 columns, yet 27 are expected. The reader has to add the two later
      // columns so that the rebuilt table has the current shape.
      EXPECT_EQ(P.TimeTemp.Columns.size(), v >= 2.64 ? 27u : 27u);
      EXPECT_EQ(P.StoredFreqFiles, (std::vector<std::string>{"f1.asc"}));
    }
}

TEST(ReflectionOldProjects, TwoGaugesDropTheThirdEntries) {
  // The writer still puts three channels and both distances into the file. The reader must step
  // over channel 3 and distance 0.7 to stay aligned, and the stored error series must not reach
  // the result of a two-gauge project.
  TOldFile o;
  o.gaugeFlag = 0;
  const TReflectionProject P = Read320(Old320(2.6, false, o), false);
  EXPECT_EQ(P.Inputs.NoGauges, 2);
  EXPECT_EQ(P.EditGaugeChannel.size(), 2u);
  EXPECT_EQ(P.Inputs.GaugeChannelNo[0], (TDynamicVectorInteger{1, 2}));
  EXPECT_EQ(P.Inputs.DistanceGauges1N[0], (TDynamicVector{0.3}));
  EXPECT_TRUE(P.IrregularArray[0].ErrorArray.empty());
}

TEST(ReflectionOldProjects, MissingRowOrErrCellGivesAnUnsuccessfulDomain) {
  // Each domain gets its own kind of damage in one file. The read itself must succeed: a bad
  // result is reported through the success flags, not by an exception.
  TOldFile o;
  o.missingReflectedTimeRow = true;
  o.errInFreqRow = true;
  const TReflectionProject P = Read320(Old320(3.2, false, o), false);
  const auto& r = P.IrregularArray[0];
  EXPECT_FALSE(r.SuccesfullFreqDomain);
  EXPECT_DOUBLE_EQ(r.SpectralR.Hm0, 0.0);  // "ERR" leaves the field
  EXPECT_DOUBLE_EQ(r.SpectralR.Tp, 2.1);   // the other cells are still stored
  EXPECT_FALSE(r.SuccesfullTimeDomain);
  EXPECT_EQ(r.StatisticsR.NumOfWaves, 0);  // never another file's or the incident row
}

TEST(ReflectionOldProjects, TruncatedOldFilesGiveTheFormatError) {
  // Binary files at every byte; text files at every line end (a cut inside a number's line can
  // leave a shorter number that reads).
  for (bool text : {false, true}) {
    const std::string bytes = Old320(2.98, text);
    // The loop stops one short of the full size, since the whole file is valid. Each cut gets a
    // fresh project, so nothing read from a longer or shorter piece can carry over.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      if (text && (cut == 0 || bytes[cut - 1] != '\n')) continue;
      TReflectionProject P;
      EXPECT_THROW(ReadReflectionProject320AndBelow(bytes.substr(0, cut), text ? 1 : 0, P, "x", {}),
                   EMarelogError)
          << cut << " of " << bytes.size() << (text ? " text" : " binary");
    }
  }
}

// ---- 2.55 and below ---------------------------------------------------------------------------

std::string Old255(double v, int freqPage = 2) {
  TTextFile t;
  auto L = [&](const std::string& s) { t.WriteLine(s); };
  auto R = [&](double d) { L(FloatToTextField(d)); };
  const std::string file = "/old/f1.asc";
  // From 2.51 on the direction has a column of its own. Before that, file and direction share one
  // cell, such as "f1.asc - Incident", and the reader has to split it and find the full path
  // again.
  const bool dirStored = v >= 2.51;
  L("Marelog3 Project");
  L("Version: " + FloatToStrGeneral(v));
  L("Reflection");
  if (v <= 2.5) L("0");
  L("1");
  L(file);
  L(file);
  L("2");
  L("1");  // 3 gauges
  for (const char* c : {"1", "2", "3"}) L(c);
  L("20");
  L("0.5");
  L("1; 2");
  L("See Details");
  L("0.3");
  L("0.7");
  L("0.5");
  L("1");
  if (v >= 2.5) {
    L("0");
    L("0");
  }
  if (v >= 2.51) {
    L("ASCII");
    L("");
  }
  L("2");                // T20
  if (v >= 2.5) L("0");  // T21
  if (v >= 2.5) {        // T22
    // One channel behind its count. Version 2.4 has no such list, so its project must open with no
    // channels.
    L("1");
    for (const char* c : {"1", "Gauge 1", "2048", "0.0125", "0", "1.5", "0"}) L(c);
  }
  for (const char* c : {"1", "2", "3"}) L(c);  // T23
  R(20.0);
  for (double c : {0.5, 1.0, 2.0}) R(c);
  R(0.3);
  R(0.7);
  R(0.5);  // T27
  R(1.0);
  if (v >= 2.5) {
    L("0");
    L("0");
  }
  for (const char* c : {"Title", "By", "Date", "Remarks"}) L(c);
  R(0.1);
  R(2.0);
  L("3");
  if (v >= 2.5) L("7");
  // Mixed spellings of the booleans: "True", "1" and "TRUE" must read as true, the other four as
  // false.
  for (const char* b : {"True", "1", "TRUE", "false", "0", "FALSE", "False"}) L(b);  // T39-T45
  L("1");
  L("1");
  for (double d : {0.3, 0.05, 3.0, 0.5}) R(d);
  L("512");
  R(0.1);
  R(0.5);
  for (int k = 0; k < 3; ++k) L("x");
  L("4  points");  // a number, a blank and a unit
  for (int k = 0; k < 3; ++k) L("x");
  if (v >= 2.52)
    for (int k = 0; k < 3; ++k) L("x");
  L("");  // an empty line: the number comes from the next one
  L("64");
  L("32");
  L("16");
  if (v >= 2.51)
    for (const char* b : {"TRUE", "x", "TRUE", "TRUE", "TRUE", "TRUE"}) L(b);
  // Six per-file lists, each a count of 1 and a value. The first gives 256 as the file's block
  // length; below 2.53 the record has to fall back on the 512 written among the options.
  if (v >= 2.53)
    for (int k = 0; k < 6; ++k) {
      L("1");
      L(k == 0 ? "256" : "9");
    }
  // Frequency block
  L("TRUE");  // T64
  if (v >= 2.51) L("1");
  L(IntToStr(freqPage));
  L("0");
  if (v < 2.54)
    for (int k = 0; k < 4; ++k) L("x");
  for (int k = 0; k < 5; ++k) L("TRUE");
  L("0");  // T70
  auto table = [&](const std::vector<std::vector<std::string>>& rows) {
    L(IntToStr(static_cast<std::int64_t>(rows.size() - 1)));
    L(IntToStr(static_cast<std::int64_t>(rows[0].size())));
    for (const auto& r : rows)
      for (const auto& c : r) L(c);
  };
  auto label = [&](const char* kind) {
    return dirStored ? std::vector<std::string>{file, kind}
                     : std::vector<std::string>{"f1.asc - " + std::string(kind)};
  };
  // The label takes one or two cells, so the same result stands one column further right from 2.51
  // on. The reader has to find its columns by version, not by a fixed index.
  auto freqRow = [&](const char* kind, const char* hm0) {
    std::vector<std::string> r = label(kind);
    for (const char* c : {"0.25", hm0, "2", "1.8", "1.6", "1.5", "0.4", ""}) r.push_back(c);
    return r;
  };
  std::vector<std::string> fcaps = dirStored ? std::vector<std::string>{"File name", "Dir."}
                                             : std::vector<std::string>{"File name"};
  for (const char* c : {"coef", "Hm0", "Tp", "T-1,0", "T0,1", "T0,2", "eps", "Comments"})
    fcaps.push_back(c);
  const std::vector<std::vector<std::string>> freq{fcaps, freqRow("Incident", "0.1"),
                                                   freqRow("Reflected", "0.025")};
  table(freq);
  table(freq);
  L("Show &Incident");
  L("Hide &Reflected");
  // Writes a matrix of a single row. Below 2.54 each value has another item in front of it, so {1,
  // 2} takes six lines instead of four, and the reader must drop every other one.
  auto matrix = [&](const std::vector<float>& row) {
    L("1");
    L(IntToStr(static_cast<std::int64_t>(row.size())));
    for (float x : row) {
      if (v < 2.54) L("x");
      R(x);
    }
  };
  matrix({1.0f, 2.0f});
  matrix({0.5f, 0.25f});
  matrix({0.01f, 0.02f});
  // Time block
  L("TRUE");
  if (v >= 2.51) L("0");
  L("3");
  L("0");
  L("0");
  if (v < 2.54)
    for (int k = 0; k < 4; ++k) L("x");
  for (int k = 0; k < 7; ++k) L("TRUE");
  for (int k = 0; k < 3; ++k) L("x");
  // Versions below 2.55 have one value column less: 21 instead of 22, with the wave count included
  // in both.
  const bool th13 = v < 2.55;
  std::vector<std::string> tcaps = fcaps;
  // Keeps just the label columns of the frequency captions. The time table then gets its own value
  // captions, so the width matches the rows built by timeRow.
  tcaps.resize(dirStored ? 2 : 1);
  const int values = th13 ? 21 : 22;
  for (int k = 0; k < values; ++k) tcaps.push_back("t" + IntToStr(k));
  auto timeRow = [&](const char* kind) {
    std::vector<std::string> r = label(kind);
    r.push_back("12");
    for (int k = 1; k < values; ++k) r.push_back(FloatToStrGeneral(0.01 * k));
    return r;
  };
  const std::vector<std::vector<std::string>> time{tcaps, timeRow("Incident"),
                                                   timeRow("Reflected")};
  table(time);
  table(time);
  L("Hide &Incident");
  L("Hide &Reflected");
  matrix({0.1f, 0.2f, 0.3f});
  matrix({0.05f, 0.1f, 0.15f});
  // A further matrix of one row and one value in the layout of these versions. Its value is "x",
  // so the reader has to pass over it without converting it.
  if (v < 2.54) {
    L("1");
    L("1");
    L("x");
    L("x");
  }
  matrix({0.3f, 0.3f, 0.3f});
  L("1");  // T90
  // Two pairs of numbers. They are written for every version, so below 2.54 the reader must
  // consume them although the distribution stays empty.
  L("2");
  for (double d : {1.5, 0.2, 1.6, 0.3}) R(d);
  if (v < 2.54) {
    L("0");
  }
  matrix({0.7f, 0.8f, 0.9f});
  L("TRUE");
  // The closing lines exist from 2.54 on. The test expects HighpassMinMaxDefault to be 0 with them
  // and 1 without.
  if (v >= 2.54) {
    L("0");
    L("1");
  }
  return t.Bytes();
}

TEST(ReflectionOldProjects, TextFilesOfVersion255AndBelow) {
  // The versions lie around the layout changes: 2.4 lacks the channel list, 2.5 has it but keeps
  // the joined label, 2.51 has the direction column, and 2.55 has the wider time table.
  for (double v : {2.4, 2.5, 2.51, 2.55}) {
    SCOPED_TRACE(v);
    TReflectionProject P;
    ASSERT_NO_THROW(ReadReflectionProject255AndBelow(Old255(v), P, "x"));
    EXPECT_EQ(P.Inputs.NoGauges, 3);
    EXPECT_EQ(P.EditGaugeCalib[1], "1*X;2*X");
    EXPECT_EQ(P.EditGaugeCalib[2], "See Details");
    EXPECT_EQ(P.Inputs.GaugeCalibFunction[0][1], "1*X");
    // Versions 2.4 and 2.5 store no format text, so "ASCII" has to be supplied by the reader
    // there.
    EXPECT_EQ(P.Inputs.FilesTestParameters[0].FormatDataFile, "ASCII");
    EXPECT_EQ(P.Inputs.FilesTestParameters[0].ExtendedFileFormatInfo, "ASCII");
    EXPECT_EQ(P.Inputs.FilesTestParameters[0].Channel.size(), v >= 2.5 ? 1u : 0u);
    EXPECT_EQ(P.Inputs.HeadLineNo[0], 2);
    EXPECT_EQ(P.Options.FilterConstDefault, 4);
    EXPECT_EQ(P.Options.RefCoefTimeDomainWindowSizeDefault, 64);
    EXPECT_TRUE(P.Options.DoBandPassFiltDefault);
    EXPECT_TRUE(P.Options.DoFreqDomainAnalysisDefault);       // "1"
    EXPECT_FALSE(P.Options.DoLowPassFiltfpDependentDefault);  // "0"
    EXPECT_EQ(P.Options.HighpassMinMaxDefault, v >= 2.54 ? 0 : 1);
    EXPECT_EQ(P.Display.FreqPage, 2);  // T66 = 2: the table page
    EXPECT_EQ(P.Display.TimePage, 1);  // T77 = 3: the graph page
    EXPECT_EQ(P.Display.HideCaptions[0], "Show &Incident");
    const auto& r = P.IrregularArray.at(0);
    EXPECT_TRUE(r.SuccesfullFreqDomain);
    EXPECT_TRUE(r.SuccesfullTimeDomain);
    EXPECT_DOUBLE_EQ(r.SpectralR.Hm0, 0.025);
    EXPECT_DOUBLE_EQ(r.SpectralI.T02, 1.5);
    // The "??" column of these files stands where their own width column is not.
    EXPECT_DOUBLE_EQ(r.SpectralI.SpectrumWidth2, v >= 2.51 ? 0.4 : 0.0);
    EXPECT_DOUBLE_EQ(r.SpectralI.SpectrumWidth4, v >= 2.51 ? 0.0 : 0.4);
    EXPECT_EQ(r.StatisticsI.NumOfWaves, 12);
    EXPECT_EQ(r.DataNoInFFTBlock, v >= 2.53 ? 256 : 512);
    EXPECT_EQ(r.IncidentArray, (TDynamicVector{1.0, 2.0}));
    // Distributions of files below 2.54 store no periods: they stay empty.
    EXPECT_EQ(r.ArrayWaveDistribution.size(), v >= 2.54 ? 2u : 0u);
    ASSERT_EQ(P.FreqTemp.Rows.size(), 2u);
    // For 2.4 and 2.5 this shows that the joined label was split: the caption is the full path and
    // the direction has moved to the first sub-item.
    EXPECT_EQ(P.FreqTemp.Rows[1].Caption, "/old/f1.asc");
    EXPECT_EQ(P.FreqTemp.Rows[1].SubItems[0], "Reflected");
    EXPECT_EQ(P.FreqTemp.Columns[v >= 2.51 ? 7 : 8], "eps4 (Broadness Factor)");
    ASSERT_EQ(P.InputArray.size(), 1u);
    EXPECT_EQ(P.InputArray[0].FileName, "/old/f1.asc");
    EXPECT_EQ(P.InputArray[0].TimeDomainXCoord, 0.0);
  }
}

TEST(ReflectionOldProjects, OpenFrameDispatchesByVersionAndForm) {
  TempDir dir;
  TScriptedPrompt prompt;
  struct TCase {
    std::string bytes;
    int format;
    TReflectionOpenResult result;
    double version;
  } cases[] = {{Old255(2.55), 1, TReflectionOpenResult::Opened, 2.55},
               {Old320(2.77, true), 1, TReflectionOpenResult::Opened, 2.77},
               {Old320(3.2, false), 0, TReflectionOpenResult::Opened, 3.2},
               {Old320(3.2, false).substr(0, 300), 0, TReflectionOpenResult::Failed, 3.2}};
  for (const TCase& c : cases) {
    const auto file = dir / "p.MGP";
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // complete before it is opened. Each case overwrites the one before.
    std::ofstream(file, std::ios::binary) << c.bytes;
    TReflectionProject P;
    TProjectFileState state;
    prompt.Clear();
    EXPECT_EQ(OpenReflectionProject(file, c.format, P, state, prompt, {}), c.result) << c.version;
    // The cut file fails too, but its first 300 bytes still hold the header, so the version must
    // be known. The comparison has a tolerance because the version passes through text or an
    // extended.
    EXPECT_NEAR(state.ProjectVersion, c.version, 1e-12);
    EXPECT_EQ(prompt.Messages.size(), c.result == TReflectionOpenResult::Failed ? 1u : 0u);
  }
}

// The seeds of the fuzz corpus fuzz_reflection_project: projects of versions 2.4 to 3.2 in both
// forms, written by this file's own writers. With MARELOG_WRITE_FUZZ_SEEDS set the seeds are
// written into the source tree's corpus; always every seed there must still read as a project, so
// the corpus keeps reaching past the format checks.
TEST(ReflectionOldProjects, FuzzCorpusSeedsAreReadableProjects) {
  const std::filesystem::path corpus =
      marelog::testing::TestDataDir() / ".." / "fuzz" / "corpus" / "fuzz_reflection_project";
  // Each seed is a name and its content: one selector byte followed by the project. The selector
  // must be removed before the rest is given to a reader.
  const std::vector<std::pair<std::string, std::string>> seeds = [] {
    std::vector<std::pair<std::string, std::string>> v;
    // The first byte picks the reader: 1 binary and 2 text forms up to 3.2, 3 text up to 2.55.
    for (double version : {2.6, 2.77, 2.98, 3.2})
      for (bool text : {false, true})
        v.emplace_back("old320-" + FloatToStrGeneral(version) + (text ? "-text" : "-binary"),
                       std::string(1, text ? '\x02' : '\x01') + Old320(version, text));
    for (double version : {2.4, 2.5, 2.51, 2.55})
      v.emplace_back("old255-" + FloatToStrGeneral(version), "\x03" + Old255(version));
    return v;
  }();
  if (std::getenv("MARELOG_WRITE_FUZZ_SEEDS") != nullptr) {
    std::filesystem::create_directories(corpus);
    for (const auto& [name, bytes] : seeds) WriteFileBytes(corpus / name, bytes);
  }
  std::size_t found = 0;
  for (const auto& seed : seeds) {
    const std::string& name = seed.first;
    SCOPED_TRACE(name);
    // An absent seed does not end the loop; the count after it reports the shortfall once. Present
    // seeds are not compared with the newly written bytes, just read.
    if (!std::filesystem::exists(corpus / name)) continue;
    ++found;
    const std::string stored = ReadFileBytes(corpus / name);
    ASSERT_GE(stored.size(), 1u);
    const std::string body = stored.substr(1);
    TReflectionProject P;
    if (stored[0] == '\x03') {
      EXPECT_NO_THROW(ReadReflectionProject255AndBelow(body, P, "/new/p.MGP"));
    } else {
      EXPECT_NO_THROW(P = Read320(body, stored[0] == '\x02'));
    }
    EXPECT_EQ(P.Inputs.NoGauges, 3);
  }
  EXPECT_EQ(found, seeds.size()) << "regenerate with MARELOG_WRITE_FUZZ_SEEDS=1";
}

}  // namespace
