/*
 * Builds a complete project file in memory from a small description and returns its bytes.
 * WriteOldTestFile walks the items once, and TOldTestSink turns each of them into the binary or
 * the text form, so both forms share one sequence and one set of version gates. The order of the
 * calls is the file format itself: an item moved or given a wrong gate shifts all that follows.
 * Values are chosen to be recognisable, so a test can tell from a number where it was stored.
 */
#pragma once
// Test-side writer of Time Series Analysis sections of versions above 2.55 up to 3.2, binary or
// text form, item by item in the stored order with every version gate. One data file with two
// analysed channels (1 and 2; data type 3: one record per file). Result cells are
// channel * 100 + sub-item index, so a field read from sub-item s of channel c must be c*100 + s.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "types/extended80.h"
#include "types/number_text.h"
#include "types/project_stream.h"
#include "types/text_project.h"

struct TOldTestFile {
  double Version = 3.2;
  bool Text = false;
  std::int32_t StoredDataType = 0;
  // Below 2.61 the result blocks are written whatever this says. From 2.61 on a false value leaves
  // them out, and just the flag itself is stored.
  bool Shown = true;
  // Rows of the tables by channel (data type 3: one row if 1 is listed).
  std::vector<std::int32_t> RowsFor{1, 2};
  // Cell overrides: (channel, table 0 freq / 1 time, sub-item, text).
  struct TOverride {
    // Table 0 is the first result table and 1 the time table. Sub-items count from 0 behind the
    // file name, and sub-item 0 is the channel number except for data type 3.
    std::int32_t Channel, Table;
    std::size_t SubItem;
    std::string Text;
  };
  std::vector<TOverride> Overrides;
  std::string FileName = "/data/a.dat";
};

// Offers one call per stored item and hides which form is written. Both streams exist, but the
// flag given at construction decides for good which of them is filled and returned by Bytes.
class TOldTestSink {
 public:
  explicit TOldTestSink(bool text) : text_(text) {}
  void Str(const std::string& s) {
    if (text_) {
      TextWriteString(t_, s);
    } else {
      b_.WriteAnsiString(s);
    }
  }
  void Real(double d) {
    if (text_) {
      TextWriteExtended(t_, d);
    } else {
      b_.WriteExtended80(DoubleToExtended80(d));
    }
  }
  void Int(std::int32_t i) {
    if (text_) {
      TextWriteInteger(t_, i);
    } else {
      b_.WriteInteger(i);
    }
  }
  void Bool(bool v) {
    if (text_) {
      TextWriteBoolean(t_, v);
    } else {
      b_.WriteBoolean(v);
    }
  }
  void Single(float f) {
    if (text_) {
      TextWriteSingle(t_, f);
    } else {
      b_.WriteSingle(f);
    }
  }
  // Array lengths differ from ordinary integers in the binary form: they take 64 bits there, while
  // the text form writes both alike. Using Int for a length would put the binary reader out of
  // step.
  void Count(std::size_t n) {
    if (text_) {
      TextWriteInteger(t_, static_cast<std::int32_t>(n));
    } else {
      b_.WriteInt64(static_cast<std::int64_t>(n));
    }
  }
  template <typename T, typename F>
  void Array(const std::vector<T>& a, F each) {
    Count(a.size());
    for (const T& x : a) each(x);
  }
  void Strs(const std::vector<std::string>& a) {
    Array(a, [&](const std::string& s) { Str(s); });
  }
  void Ints(const std::vector<std::int32_t>& a) {
    Array(a, [&](std::int32_t i) { Int(i); });
  }
  void Bools(const std::vector<bool>& a) {
    Count(a.size());
    for (bool x : a) Bool(x);
  }
  void Reals(const std::vector<double>& a) {
    Array(a, [&](double d) { Real(d); });
  }
  // Each row carries its own length after the number of rows, so rows may differ in length and an
  // empty matrix is a single zero count.
  void RealMatrix(const std::vector<std::vector<double>>& m) {
    Array(m, [&](const std::vector<double>& r) { Reals(r); });
  }
  void Singles(const std::vector<float>& a) {
    Array(a, [&](float f) { Single(f); });
  }
  void SingleMatrix(const std::vector<std::vector<float>>& m) {
    Array(m, [&](const std::vector<float>& r) { Singles(r); });
  }
  // Does nothing in the binary form, whose header is written through Binary() as typed items
  // instead of lines.
  void Line(const std::string& s) {  // text header lines
    if (text_) t_.WriteLine(s);
  }
  std::string Bytes() const { return text_ ? t_.Bytes() : b_.Bytes(); }
  bool IsText() const { return text_; }
  TMyFileStream& Binary() { return b_; }

 private:
  bool text_;
  TMyFileStream b_;
  TTextFile t_;
};

// Channel 2 and sub-item 35 give "235". The number can be traced back as long as a table has no
// more than 100 sub-items; the largest here has 36.
inline std::string OldTestCell(std::int32_t ch, std::size_t s) { return IntToStr(ch * 100 + s); }

inline std::string WriteOldTestFile(const TOldTestFile& F) {
  const double v = F.Version;
  TOldTestSink s(F.Text);
  if (F.Text) {
    s.Line("Marelog3 Project");
    s.Line("Version: " + FloatToStrGeneral(v));
    s.Line("Time Series Analysis");
  } else {
    s.Binary().WriteAnsiString("Marelog3 Project");
    s.Binary().WriteExtended80(DoubleToExtended80(v));
    s.Binary().WriteAnsiString("Time Series Analysis");
  }
  s.Int(0);
  if (v >= 2.67) s.Str("/old/p.MGP");
  std::int32_t type = F.StoredDataType;
  // Below 2.69 the code 3 stands for what later versions call type 4. The file still gets the code
  // as given, while the layout of the tables below follows the translated type.
  if (v < 2.69 && type == 3) type = 4;
  const bool fm = type == 3;
  s.Int(F.StoredDataType);
  s.Int(1);
  s.Str(F.FileName);
  s.Str(F.FileName);
  s.Str("0");
  s.Str("1;2");
  if (v >= 2.69) s.Str("");
  s.Str("50");
  s.Str("AUTOMATIC");
  if (v >= 2.69) s.Str("");
  // The edit text and the calibration values further down describe the same polynomial and change
  // form at the same version: numbers below 2.78, formulas from then on.
  s.Str(v < 2.78 ? "1.5; 2" : "1.5*X;2*X");
  if (v >= 2.69) s.Str("3");
  s.Str("1");
  s.Str("0");
  s.Str("0");
  s.Str("");
  s.Bool(false);
  s.Str("0.5");
  s.Int(0);
  s.Str("0");
  s.Str("0");
  if (v >= 2.69) {
    s.Int(0);
    s.Str("0");
    s.Str("0");
  }
  if (v >= 2.75) {
    s.Bool(false);
    s.Str("1");
    s.Str("0.05");
  }
  s.Strs({"ASCII"});
  s.Strs({""});
  s.Ints({0});
  s.Bools({false});
  s.Count(0);  // channel table of the file: no channels
  s.Array(std::vector<std::vector<std::int32_t>>{{1, 2}},
          [&](const std::vector<std::int32_t>& r) { s.Ints(r); });
  if (v >= 2.69) {
    s.Ints({1});
    s.Ints({2});
  }
  s.Reals({50});
  s.RealMatrix({{0, 0}});
  if (v >= 2.69) {
    s.Reals({0});
    s.Reals({0});
  }
  if (v >= 2.78) {
    s.Array(std::vector<std::vector<std::string>>{{"1.5*X", "2*X"}},
            [&](const std::vector<std::string>& r) { s.Strs(r); });
  } else {
    s.RealMatrix({{1.5, 2}});
  }
  if (v >= 2.78) {
    s.Strs({"1*X"});
    s.Strs({"1*X"});
  } else if (v >= 2.69) {
    s.Reals({1});
    s.Reals({1});
  }
  s.RealMatrix({{0.5, 0.5}});
  s.Reals({1});
  s.Ints({0});
  s.Ints({0});
  s.Strs({"Title"});
  s.Strs({"me"});
  s.Strs({"today"});
  s.Strs({"remarks"});
  s.Ints({3});
  s.RealMatrix({{0, 0}});
  s.RealMatrix({{0, 0}});
  s.RealMatrix({{0, 0}});
  if (v >= 2.69) {
    for (int k = 0; k < 4; ++k) s.Reals({0});
    s.Real(0);
    s.Real(0);
    s.Real(0);
    s.Int(1);
  }
  if (v >= 2.75) {
    s.Reals({1});
    s.Reals({0.05});
  }
  // This is the offset choice, present from 2.78 on. Without it the reader must derive the choice
  // from the data type.
  if (v >= 2.78) s.Int(1);
  // Options 66 to 139.
  s.Bool(true);
  s.Bool(true);
  s.Bool(true);
  // The flag and the number behind it are repeated in each of the three option groups, so this
  // gate appears three times and must be kept equal in all of them.
  if (v >= 2.71) {
    s.Bool(true);
    s.Real(100);
  }
  s.Real(1025);
  s.Real(10);
  s.Bool(true);
  s.Bool(true);
  s.Int(1);
  s.Int(0);
  for (int k = 0; k < 4; ++k) s.Bool(false);
  s.Int(0);
  s.Int(0);
  for (int k = 0; k < 4; ++k) s.Real(0.5);
  s.Int(256);
  s.Real(10);
  s.Real(50);
  s.Int(3);
  s.Int(64);
  s.Int(128);
  for (int k = 0; k < 4; ++k) s.Bool(false);
  s.Bool(true);
  if (v >= 2.71) {
    s.Bool(true);
    s.Real(100);
  }
  s.Bool(true);
  s.Int(1);
  s.Int(0);
  for (int k = 0; k < 4; ++k) s.Bool(false);
  s.Int(0);
  s.Int(0);
  for (int k = 0; k < 4; ++k) s.Real(0.5);
  if (v >= 2.75) {
    s.Bool(true);
    s.Int(16);
    s.Bool(true);
    s.Real(0.1);
    s.Real(2);
  }
  s.Bool(true);
  s.Bool(true);
  s.Int(5);
  s.Int(6);
  s.Bool(true);
  if (v >= 2.71) {
    s.Bool(true);
    s.Real(100);
  }
  s.Bool(true);
  s.Int(1);
  s.Int(0);
  for (int k = 0; k < 4; ++k) s.Bool(false);
  s.Int(0);
  s.Int(0);
  for (int k = 0; k < 4; ++k) s.Real(0.5);
  s.Bool(true);
  s.Int(7);

  // Result blocks.
  const std::size_t calcs = fm ? 1 : 2;
  const std::vector<double> reals(calcs, 0.25);
  const std::vector<std::int32_t> ints(calcs, 9);
  s.Reals(reals);
  s.Reals(reals);
  s.Ints(ints);
  s.Ints(ints);
  s.Ints(ints);
  // This list holds the filter length of the force correction. In older files it is absent, and
  // the field stays 0.
  if (v >= 2.75) s.Ints(ints);
  for (int k = 0; k < 5; ++k) s.Ints(ints);
  auto table = [&](std::int32_t which, std::size_t subItems) {
    std::vector<std::int32_t> rows;
    for (std::int32_t ch : F.RowsFor)
      if (!fm || ch == 1) rows.push_back(ch);
    s.Int(static_cast<std::int32_t>(rows.size()));
    // The column count includes the leading file name, which is why it is one more than the number
    // of sub-items and why "File" comes first in the headings.
    s.Int(static_cast<std::int32_t>(subItems + 1));
    s.Ints(std::vector<std::int32_t>(calcs, 1));
    s.Int(-1);
    s.Int(0);
    s.Str("File");
    for (std::size_t k = 0; k < subItems; ++k) s.Str("C" + IntToStr(k));
    for (std::int32_t ch : rows) {
      s.Str(F.FileName);
      for (std::size_t k = 0; k < subItems; ++k) {
        // Sub-item 0 must be the real channel number, because the reader finds the channel of a
        // row by it. Data type 3 has no channel column, so its first cell is an ordinary value,
        // 100.
        std::string cell = (k == 0 && !fm) ? IntToStr(ch) : OldTestCell(ch, k);
        for (const auto& o : F.Overrides)
          if (o.Channel == ch && o.Table == which && o.SubItem == k) cell = o.Text;
        s.Str(cell);
      }
    }
  };
  const bool elevation = type == 0 || type == 1;
  const std::size_t a = type == 1 ? 1 : 0;
  s.Bool(F.Shown);
  // The gate on the type stands beside the one on the version: other types store the flag above
  // but no frequency block.
  if (elevation && (v < 2.61 || F.Shown)) {
    s.Int(1);
    s.Int(2);
    s.Str("a Ch 1");
    s.Str("a Ch 2");
    s.Int(0);
    s.Bool(true);
    s.Bool(true);
    s.Int(0);
    table(0, a + (v < 2.57 ? 7 : 8));
    s.SingleMatrix(std::vector<std::vector<float>>(calcs, {1.f, 2.f}));
  }
  // For data type 3 the first table follows the flag directly, without the list and plot settings
  // that elevations have.
  if (fm) table(0, 35);
  s.Bool(F.Shown);
  if (v < 2.61 || F.Shown) {
    s.Int(1);
    s.Int(2);
    s.Str("a Ch 1");
    s.Str("a Ch 2");
    s.Int(0);
    s.Int(0);
    if (v >= 2.65) s.Int(0);
    if (v >= 2.91) {
      s.Int(0);
      s.Int(0);
    }
    if (v >= 2.57) {
      s.Bool(true);
      s.Str("0.1");
      s.Str("0.01");
    }
    if (v >= 2.69) {
      s.Bool(false);
      s.Str("0");
    }
    // The number of flags grows with the version: 8 for 2.56, 10 for 2.6, 14 for 2.7 and 16 for
    // 3.2. They alternate between true and false.
    std::size_t flags = 3 + 5;
    if (v >= 2.57) ++flags;
    if (v >= 2.6) ++flags;
    if (v >= 2.69) flags += 4;
    if (v >= 2.91) flags += 2;
    for (std::size_t k = 0; k < flags; ++k) s.Bool(k % 2 == 0);
    if (v >= 2.57) {
      s.Str("x");
      if (v >= 2.6) s.Str("y");
      s.Int(1);
      s.Single(1.f);
      s.Single(2.f);
      if (v >= 2.6) s.Int(0);
    }
    std::size_t cols = 0;
    // Type 0 below 2.64 lacks two columns and has 22, which the reader fills up to 24. Type 1 has
    // one extra sub-item, which makes 25.
    if (elevation) cols = a + (v < 2.64 && type == 0 ? 22 : 24);
    if (type == 2) cols = 36;
    if (type == 3) cols = 35;
    if (type == 4) cols = 16;
    table(1, cols);
    s.Array(std::vector<std::vector<std::vector<float>>>(calcs, {{1.f, 2.f}}),
            [&](const std::vector<std::vector<float>>& m) { s.SingleMatrix(m); });
    s.SingleMatrix(std::vector<std::vector<float>>(calcs, {0.5f, -0.5f}));
    s.SingleMatrix(std::vector<std::vector<float>>(calcs, {1.f}));
    // With four arrays k never reaches 4, so files below 2.69 also lack the two series written
    // inside the loop.
    const int lineArrays = v >= 2.69 ? 6 : 4;
    for (int k = 0; k < lineArrays; ++k) {
      if (k == 4) {  // T25, T26 come before T27, T28
        s.SingleMatrix(std::vector<std::vector<float>>(calcs, {3.f, 4.f}));
        s.SingleMatrix(std::vector<std::vector<float>>(calcs, {5.f, 6.f}));
      }
      // From 2.961 on a line point is a row of two reals; before that it is one single, so {1, 2}
      // is two points of one value.
      if (v >= 2.961) {
        s.Array(std::vector<std::vector<std::vector<double>>>(calcs, {{1.0, 0.5}, {2.0, 1.5}}),
                [&](const std::vector<std::vector<double>>& m) { s.RealMatrix(m); });
      } else {
        s.SingleMatrix(std::vector<std::vector<float>>(calcs, {1.f, 2.f}));
      }
    }
    // Each list is filled with its position, counted from 1, so a test can name the list a field
    // must come from. The flags after it have their own gate, 2.911, and a 2.91 file ends before
    // them.
    if (v >= 2.91)
      for (int k = 0; k < 30; ++k) s.Reals(std::vector<double>(calcs, k + 1));
    if (v >= 2.911)
      for (int k = 0; k < 12; ++k) s.Bools(std::vector<bool>(calcs, true));
  }
  return s.Bytes();
}
