// Records in the layouts of older program versions, from byte fixtures built here item by item
// after the documented file layouts (independently of the readers' field tables). Each case
// reads its fixture into a record that already holds values, so that fields a version lacks are
// seen to be kept or set, and requires the reader to end exactly at the end of the fixture.
#include <gtest/gtest.h>

#include <cassert>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "analysis/directional/directional_streams.h"
#include "analysis/reflection/reflection_streams.h"
#include "analysis/timeseries/load_streams.h"
#include "analysis/timeseries/timeseries_streams.h"
#include "tools/cylinder_streams.h"
#include "types/errors.h"

namespace {

// Bytes of project items as a file of `version` holds them.
class TFixture {
 public:
  // The version is fixed for the whole fixture because it decides the width of Real and Str and
  // the items of a gauge. The methods append to one buffer and return *this, so the order of a
  // call chain is the order of the bytes.
  explicit TFixture(double version) : version_(version) {}

  TFixture& Bool(bool v) {
    bytes_.push_back(v ? '\1' : '\0');
    return *this;
  }
  TFixture& Int32(std::int32_t v) { return Raw(v); }
  TFixture& Int64(std::int64_t v) { return Raw(v); }
  // Stays at 8 bytes in each version, unlike Real. A date added with Real to a 3.4 fixture would
  // take 10 bytes and shift the items behind it by two.
  TFixture& Time(double v) { return Raw(v); }
  // A Double: 8 bytes, or the exact 10-byte x87 widening in files older than 3.8.
  TFixture& Real(double v) {
    if (version_ >= 3.8) return Raw(v);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    // Takes the double apart into 1 sign bit, 11 exponent bits and 52 fraction bits, to be put
    // together again in the wider format without rounding.
    const std::uint64_t sign = bits >> 63;
    const std::uint64_t exponent = (bits >> 52) & 0x7FF;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    std::uint64_t significand = 0;
    std::uint16_t top = 0;
    // Zero has neither exponent nor fraction bits, so it skips this block and keeps a zero
    // significand; only its sign is added below.
    if (exponent != 0 || fraction != 0) {
      assert(exponent != 0 && exponent != 0x7FF);  // fixtures use normal numbers only
      // The x87 format stores the leading 1 that a double implies, and has 63 bits behind it
      // instead of 52, hence the shift by 11.
      significand = (std::uint64_t{1} << 63) | (fraction << 11);
      // Changes the exponent bias from 1023 to 16383. For 1.0 the exponent 1023 becomes 16383
      // (0x3FFF); for -0.5 it is 1022, which gives 16382 and, with the sign bit, 0xBFFE.
      top = static_cast<std::uint16_t>(exponent - 1023 + 16383);
    }
    // The cast matters for the layout: Raw writes as many bytes as its argument's type has, so top
    // has to remain a 16-bit value to add exactly 2 bytes.
    top = static_cast<std::uint16_t>(top | (sign << 15));
    // The significand goes first because the format holds its low bytes first, with sign and
    // exponent in the last two.
    Raw(significand);
    return Raw(top);
  }
  // Writes rising values, so a reader that is off by one field gets a different number. Reals(3,
  // 1.0) gives 1, 2, 3, and a check for 3.0 can only match the third.
  TFixture& Reals(int n, double first) {
    for (int i = 0; i < n; ++i) Real(first + i);
    return *this;
  }
  TFixture& Ints(int n, std::int32_t first) {
    for (int i = 0; i < n; ++i) Int32(first + i);
    return *this;
  }
  // The flags of one run are equal, so a check on one of them does not show a mix-up within the
  // run; the numbers around them show a shift.
  TFixture& Bools(int n, bool v) {
    for (int i = 0; i < n; ++i) Bool(v);
    return *this;
  }
  // An ASCII text: 8-bit in files older than 3.8, UTF-16 from 3.8 on.
  TFixture& Str(const std::string& v) {
    // The count is in characters and not in bytes: "ASCII" has the count 5 in both forms, followed
    // by 5 bytes before 3.8 and by 10 from 3.8 on.
    Int64(static_cast<std::int64_t>(v.size()));
    for (char c : v) {
      bytes_.push_back(c);
      // The zero is the high byte of a UTF-16 unit, stored after the low one. This holds for ASCII
      // only; other characters would need a real conversion.
      if (version_ >= 3.8) bytes_.push_back('\0');
    }
    return *this;
  }
  TFixture& Strs(int n, const std::string& v) {
    for (int i = 0; i < n; ++i) Str(v);
    return *this;
  }
  TFixture& Vec(const std::vector<double>& v) {
    // A vector is a 64-bit count followed by its elements, so an empty one still takes 8 bytes.
    // The elements go through Real and change their width with the version.
    Int64(static_cast<std::int64_t>(v.size()));
    for (double x : v) Real(x);
    return *this;
  }
  TFixture& Vecs(int n, const std::vector<double>& v) {
    for (int i = 0; i < n; ++i) Vec(v);
    return *this;
  }
  TFixture& VecSingle(const std::vector<float>& v) {
    Int64(static_cast<std::int64_t>(v.size()));
    // Singles are written as they are, 4 bytes in each version; the widening applies to doubles
    // only.
    for (float x : v) Raw(x);
    return *this;
  }
  TFixture& VecSingles(int n, const std::vector<float>& v) {
    for (int i = 0; i < n; ++i) VecSingle(v);
    return *this;
  }
  TFixture& VecInt(const std::vector<std::int32_t>& v) {
    Int64(static_cast<std::int64_t>(v.size()));
    for (std::int32_t x : v) Int32(x);
    return *this;
  }
  TFixture& VecStr(const std::vector<std::string>& v) {
    Int64(static_cast<std::int64_t>(v.size()));
    for (const std::string& x : v) Str(x);
    return *this;
  }
  TFixture& Matrix(const std::vector<std::vector<double>>& m) {
    Int64(static_cast<std::int64_t>(m.size()));
    // Each row carries its own count, so rows may differ in length, as in {{0.1}, {0.2, 0.3}}.
    for (const auto& row : m) Vec(row);
    return *this;
  }
  TFixture& Matrices(int n, const std::vector<std::vector<double>>& m) {
    for (int i = 0; i < n; ++i) Matrix(m);
    return *this;
  }
  TFixture& MatrixSingle(const std::vector<std::vector<float>>& m) {
    Int64(static_cast<std::int64_t>(m.size()));
    for (const auto& row : m) VecSingle(row);
    return *this;
  }
  // A table without channels is just its 64-bit count of zero, with no entries behind it.
  TFixture& EmptyChannelTable() { return Int64(0); }
  // One gauge: channel, type (from 3.64), x, y, z (from 3.64), calibration.
  TFixture& OneGauge(std::int32_t channel, double x, double y, const std::string& calib) {
    // The leading 1 is the number of gauges in the setup, and the channel belongs to the first
    // gauge.
    Int32(1).Int32(channel);
    if (version_ >= 3.64) Int32(2);
    Real(x).Real(y);
    if (version_ >= 3.64) Real(-0.5);
    return Str(calib);
  }
  const std::string& Bytes() const { return bytes_; }
  double Version() const { return version_; }

 private:
  // The type of the argument sets the number of bytes, so callers pass values of an exact width: 4
  // for an int32 or a float, 8 for an int64 or a double. The bytes are copied in the order the
  // host holds them.
  template <class T>
  TFixture& Raw(const T& v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    bytes_.append(b, sizeof(T));
    return *this;
  }
  double version_;
  std::string bytes_;
};

// ---- Layouts, one builder per record, with the version conditions of the file format ----

std::string TimeSeriesInputBytes(double v) {
  TFixture f(v);
  // The 3.5 is the version number stored inside the record as MarelogResultVersion. It is
  // independent of v, which alone decides the layout.
  f.Real(3.5).Int32(1);
  // The same place holds an integer from 3.845 on, one Boolean byte from 3.591 on, and nothing
  // before, so a wrong limit in the reader shifts the rest of the record.
  if (v >= 3.845) {
    f.Int32(2);
  } else if (v >= 3.591) {
    f.Bool(true);
  }
  f.Bools(3, true).Str("C:\\ts.dat").Str("ASCII").Time(40000.5).Time(40001.25).Int64(123456);
  // Ints gives 10 to 13, the last being PointsToSkipEnd; Reals gives 1 to 3, the last being
  // Density.
  f.Ints(4, 10).Bool(true).Real(50.0).EmptyChannelTable().Reals(3, 1.0);
  f.Vec({0.5}).Vec({0.25});
  // The three conditions stand apart because the items were added at different versions: a 3.7
  // file has none of them, a 3.844 file has the first two.
  if (v >= 3.844) f.Vec({0.02});
  if (v >= 3.712) f.Real(1.5);
  if (v >= 3.845) f.Real(2.5);
  f.VecInt({1}).VecStr({"X"}).Int32(2).Vec({0.125}).Bool(true).Real(2.5).Bools(2, true);
  if (v >= 3.61) f.Bool(true);
  f.Bools(4, true).Reals(4, 0.5).Ints(4, 20).Bool(true).Int32(1024).Real(50.0).Real(10.0);
  // Ends the part common to the versions with 30, 31 and 32. The last is HilbertFilterLength,
  // which comes out right only if the optional items before it were read correctly.
  f.Bools(3, true).Ints(3, 30);
  if (v >= 3.591) f.Int32(5);
  if (v >= 3.855) f.Int32(1);
  return f.Bytes();
}

// Optional items stand at three places: near the front, in the middle, and just before the two
// closing texts. Reading "te" as the last text therefore depends on handling each of them
// correctly.
std::string TimeSeriesIrregularBytes(double v) {
  TFixture f(v);
  f.Bools(2, true);
  if (v >= 3.63) f.Ints(2, 7);
  // The seven integers run from 100 to 106, and FilterConstElevation is the last.
  f.Reals(2, 0.05).Ints(7, 100).Real(0.8).Vec({1.0, 2.0}).VecSingle({0.5f}).VecSingle({1.5f});
  f.Matrix({{1.0}, {2.0}}).Reals(8, 1.0);
  if (v >= 3.5) f.Real(4.75);
  // The 23 reals run from 10 to 32, so Atiltness_beta3 is 32. The wave count 321 in front of them
  // lies outside that range and cannot be mistaken for one of them.
  f.Str("fc").Str("").Int32(321).Reals(23, 10.0);
  if (v >= 3.845) f.Real(0.33);
  if (v >= 3.821) f.Real(-0.4).Real(0.6);
  f.Str("tc").Str("te");
  return f.Bytes();
}

// The RMS elevation stands at two places in this layout. Both are parameters, so a case can make
// them differ to see which one the reader keeps, or make them equal for the comparison of written
// bytes.
std::string TimeSeriesBichromaticBytes(double v, double firstEtaRms, double secondEtaRms) {
  TFixture f(v);
  // The 22 reals end at 22, the value of GFTimeDomain directly before the first RMS copy. The runs
  // from 30 and from 40 then enclose the second copy.
  f.Bool(true).Ints(4, 1).Matrix({{0.1, 0.2}}).Vec({0.3}).Reals(22, 1.0).Real(firstEtaRms);
  f.Reals(3, 30.0).Real(secondEtaRms).Reals(2, 40.0).Int32(77).Vec({}).Str("c").Str("");
  return f.Bytes();
}

// This layout has no optional items; the version changes only the width of reals and texts. In a
// 3.7 file the 45 reals outside the matrices take 10 bytes each.
std::string ForceResultBytes(double v) {
  TFixture f(v);
  f.Bool(true).Reals(2, 0.5).Ints(4, 3).Reals(10, 1.0).Bools(4, true);
  // The filled matrix is the minimum forces and the empty one the maximum forces, so exchanging
  // the two would be noticed. The 33 reals end at 132, the value of F01pMax.
  f.Matrix({{1.0, 2.0}}).Matrix({}).Int32(12).Int32(13).Reals(33, 100.0).Str("peaks").Str("");
  return f.Bytes();
}

// The gauge count is a parameter so that a test can store an impossible one; the default of 4
// suits the four channels of the newer layout.
std::string ReflectionInputBytes(double v, const std::string& fileName, std::int32_t noGauges = 4) {
  TFixture f(v);
  f.Real(3.4);
  if (v >= 3.701) {
    f.Int32(2);
  } else if (v >= 3.56) {
    f.Bool(true);
  }
  f.Bools(3, true).Str(fileName).Str("ASCII").Time(39000.0).Time(39001.0).Int64(4096);
  f.Ints(4, 0).Bool(false).Real(25.0).EmptyChannelTable().Real(1.0).Real(40.0).Real(0.8);
  if (v >= 3.697) f.Real(0.02);
  f.Real(1000.0);
  if (v >= 3.5) {
    // From 3.5 on the gauges are vectors with their own counts, here four channels, four
    // calibration texts and three distances.
    f.VecInt({1, 2, 3, 4}).VecStr({"a", "b", "c", "d"}).Vec({0.3, 0.6, 1.0});
  } else {
    // Before 3.5 there are exactly three gauges with two distances, written one by one without any
    // count.
    f.Int32(1).Int32(2).Int32(3).Str("a").Str("b").Str("c").Real(0.3).Real(0.6);
  }
  if (v >= 3.712) f.Real(1.75);
  if (v >= 3.809) f.Real(2.25);
  f.Bool(true);
  if (v >= 3.61) f.Bool(true);
  f.Bools(4, true).Reals(4, 0.5).Ints(4, 0).Bool(true).Int32(512).Real(50.0).Real(10.0);
  f.Int32(noGauges);
  // Items marked as dropped exist in the old file but have no field in the record. The reader has
  // to step over them, and values such as 777 and 9.5 would stand out if they landed in a field.
  if (v < 3.5) f.Bool(true);  // dropped
  f.Bools(4, true);
  if (v < 3.5) f.Int32(777).Bools(8, true).Real(9.5);  // dropped
  f.Real(-1.25);                                       // TimeDomainXCoord
  // The three flags follow the order of the file and not of the versions: a 3.6 file holds the
  // middle one only.
  if (v >= 3.664) f.Bool(true);
  if (v >= 3.5) f.Bool(true);
  if (v >= 3.69) f.Bool(true);
  if (v < 3.5) f.Int32(888);  // dropped
  // Gives 40 to 43: FilterConst is the first and RefCoefTimeDomainWindowSize the last.
  f.Ints(4, 40);
  if (v >= 3.59) f.Int32(6);
  if (v >= 3.855) f.Int32(1);
  return f.Bytes();
}

// Each vector has its own value, 1 to 8, so that one read into the wrong field can be told apart.
std::string ReflectionRegularBytes(double v) {
  TFixture f(v);
  f.Bool(true).Int32(1).Vec({1.0, 2.0}).Vec({3.0}).Vec({4.0}).Vec({5.0});
  // Older files lack these two vectors, and the 8.0 of SpecErrorFreqDomain follows the 5.0
  // directly.
  if (v >= 3.692) f.Vec({6.0}).Vec({7.0});
  f.Vec({8.0}).Real(0.4).Real(2.0);
  if (v >= 3.6991) f.Real(0.11);
  f.Reals(5, 1.0);
  if (v >= 3.821) f.Real(-0.2).Real(0.2);
  if (v >= 3.6991) f.Real(0.05);
  // The second block of statistics runs from 10 to 14 where the first runs from 1 to 5, which
  // separates the StatisticsR values from the StatisticsI ones.
  f.Reals(5, 10.0);
  if (v >= 3.821) f.Real(-0.1).Real(0.1);
  f.Vecs(4, {0.5}).Str("c").Str("");
  return f.Bytes();
}

std::string ReflectionBichromaticBytes(double v) {
  TFixture f(v);
  // Files before 3.703 hold nothing for this record, not even a flag, so the fixture is empty and
  // the reader must not consume a byte.
  if (v < 3.703) return f.Bytes();
  f.Bool(true).Ints(5, 1).Matrices(6, {{0.1}, {0.2, 0.3}});
  // The limit is strict: 3.825 still has the matrix, 3.826 the vector. The nines of the matrix
  // must be read past without reaching SpecErrorFreqDomain.
  if (v > 3.825) {
    f.Vec({0.7, 0.8});
  } else {
    f.Matrix({{9.0, 9.0}, {9.0}});
  }
  // ReflectionCoefBoundWave is the first of the 27 values, 1.0. The wave counts 55 and 44 further
  // on differ, so the two statistics blocks cannot be exchanged unseen.
  f.Reals(27, 1.0);
  if (v >= 3.821) f.Real(-0.3).Real(0.3);
  f.Int32(55).Reals(24, 100.0);
  if (v >= 3.821) f.Real(-0.03).Real(0.03);
  f.Int32(44).Vecs(4, {0.5}).Str("c").Str("e");
  return f.Bytes();
}

std::string Directional3DInputBytes(double v) {
  TFixture f(v);
  f.Real(3.6).Bools(3, true).Str("C:\\3d.dat").Str("ASCII").Time(38000.0).Time(38000.5);
  f.Int64(999).Ints(4, 0).Bool(true).Real(20.0).EmptyChannelTable().Real(1.0).Real(25.0);
  // Before 3.64 this gauge is written without type and z, and the reader has to supply both.
  f.OneGauge(3, 1.25, 2.5, "0.1*X").Real(0.6).Real(1025.0).Bools(5, true).Reals(4, 0.5);
  f.Ints(4, 0).Bool(true).Int32(256).Real(50.0).Real(10.0).Int32(2).Reals(4, 0.0);
  // The coordinates of the reflection line, from 7.0 upwards; older files have nothing here.
  if (v >= 3.65) f.Reals(4, 7.0);
  f.Int32(0).Int32(72).Real(0.015);
  // Old and new items alternate around this place, so the conditions stay separate and keep the
  // order of the file. Before 3.65 six integers are skipped in all, 501 to 503 and 601 to 603.
  if (v < 3.65) f.Ints(3, 501);  // dropped
  if (v >= 3.65) f.Int32(1);
  if (v < 3.65) f.Ints(3, 601);  // dropped
  f.Real(1.001).Matrix({{0.0, 360.0}, {1.0, 50.0}});
  return f.Bytes();
}

// The two Te values are parameters with different numbers, so that a reader which stores one of
// them in both fields fails.
std::string Directional3DOutputBytes(double v, double teI, double teR) {
  TFixture f(v);
  f.Bools(2, true);
  if (v >= 3.63) f.Int32(11).Int32(12);
  f.Reals(2, 0.05).Ints(4, 1).MatrixSingle({{1.0f, 2.0f}}).Reals(15, 1.0);
  f.VecSingles(14, {0.5f}).Reals(7, 20.0);
  if (v >= 3.5) f.Real(teI);
  // Runs from 30 to 36: BDM_Tp_R is the first and BDM_WavePower_R the last, directly before the
  // optional Te.
  f.Reals(7, 30.0);
  if (v >= 3.5) f.Real(teR);
  if (v >= 3.65) f.MatrixSingle({{3.0f}});
  // The vectors 1, 3 and 5 are in each version, while 2, 4 and 6 come in between from 3.65 on. An
  // old file thus goes from 1 straight to 3.
  f.VecSingle({1.0f});
  if (v >= 3.65) f.VecSingle({2.0f});
  f.VecSingle({3.0f});
  if (v >= 3.65) f.VecSingle({4.0f});
  f.VecSingles(3, {5.0f});
  if (v >= 3.65) f.VecSingle({6.0f});
  if (v >= 3.65) f.Reals(12, 40.0);
  // Starts with MLM_TotalReflectionCoef at 60.0. The Te values 8.5 and 9.5 each follow a complete
  // run.
  f.Reals(9, 60.0);
  if (v >= 3.5) f.Real(8.5);
  f.Reals(8, 70.0);
  if (v >= 3.5) f.Real(9.5);
  f.Str("b").Str("m").Str("").Str("");
  return f.Bytes();
}

// FmaxIndex is the integer 42 near the front and M01p the real 42.0 at the end of the run from 1
// to 42; they are two separate items.
std::string CylinderOutputBytes(double v) {
  TFixture f(v);
  f.Bool(true).Real(0.05).Int32(3).Int32(42).Vecs(4, {0.1, 0.2}).MatrixSingle({{1.0f}, {2.0f}});
  f.Real(123.0).Matrices(3, {{1.0, 2.0}}).Ints(3, 9).Reals(42, 1.0);
  // Strictly above 3.8, while the 8-byte reals start at 3.8 itself. A 3.8 file therefore has the
  // new number width but not yet these two closing items.
  if (v > 3.8) f.Int32(2).Str("slamming");
  return f.Bytes();
}

// ---- Cases ----

struct TLegacyCase {
  const char* Name;
  // Handed to ReadAndCheck as the reader's version; it must equal the one Bytes was built for, or
  // reader and fixture follow different layouts.
  double Version;
  std::string Bytes;
  // Reads the fixture from the stream and checks the record.
  std::function<void(TMyFileStream&, double)> ReadAndCheck;
};

// Fills the fields that some versions lack with values other than the fixture's, such as order 7
// against the stored 5. Afterwards 7 means kept, 0 means reset and 5 means read from the file.
TTimeSeriesAnalysisResultsInputWaveElevationRecord PresetTimeSeriesInput() {
  TTimeSeriesAnalysisResultsInputWaveElevationRecord r;
  r.WaveType = 9;
  r.SeaBedSlope = {0.9};
  r.RegularWavePeriod1 = 8.0;
  r.RegularWavePeriod2 = 8.0;
  r.BandpassOnlyForPeriodCalcElevation = true;
  r.RegularAnalysisOrder = 7;
  r.RegularUOrQ_Zero = 7;
  return r;
}

// Checks fields from the front to the end of the record that each version has. Exact comparison
// works for the old files too, since widening a double to 10 bytes and back loses nothing.
void CheckTimeSeriesInputCommon(const TTimeSeriesAnalysisResultsInputWaveElevationRecord& r) {
  EXPECT_EQ(r.MarelogResultVersion, 3.5);
  EXPECT_EQ(r.DataType, 1);
  EXPECT_EQ(r.FileName, "C:\\ts.dat");
  EXPECT_EQ(r.FileCreated, 40000.5);
  EXPECT_EQ(r.FileSize, 123456);
  EXPECT_EQ(r.PointsToSkipEnd, 13);
  EXPECT_EQ(r.Density, 3.0);
  EXPECT_EQ(r.Offset, TDynamicVector({0.125}));
  EXPECT_EQ(r.DataNoInFFTBlock, 1024);
  EXPECT_EQ(r.TaperWidth, 10.0);
  EXPECT_EQ(r.HilbertFilterLength, 32);
}

// Builds fixtures and checks anew on each call. The checks create their own record and capture
// nothing, so both tests below can run the same cases independently.
std::vector<TLegacyCase> Cases() {
  std::vector<TLegacyCase> cases;

  cases.push_back(
      {"time series input 3.59", 3.59, TimeSeriesInputBytes(3.59), [](TMyFileStream& s, double v) {
         auto r = PresetTimeSeriesInput();
         ReadTTimeSeriesAnalysisResultsInputWaveElevationRecord(s, r, v);
         CheckTimeSeriesInputCommon(r);
         // 3.59 lies just below 3.591, so neither the wave type nor the analysis order is in the
         // file. The reader sets the first to 0 but leaves the second alone.
         EXPECT_EQ(r.WaveType, 0);
         EXPECT_EQ(r.SeaBedSlope, TDynamicVector({0.9}));  // kept
         EXPECT_EQ(r.RegularWavePeriod1, 0.0);
         EXPECT_EQ(r.RegularWavePeriod2, 0.0);
         EXPECT_FALSE(r.BandpassOnlyForPeriodCalcElevation);
         EXPECT_EQ(r.RegularAnalysisOrder, 7);  // kept
         EXPECT_EQ(r.RegularUOrQ_Zero, 7);      // kept
       }});
  cases.push_back(
      {"time series input 3.7", 3.7, TimeSeriesInputBytes(3.7), [](TMyFileStream& s, double v) {
         auto r = PresetTimeSeriesInput();
         ReadTTimeSeriesAnalysisResultsInputWaveElevationRecord(s, r, v);
         CheckTimeSeriesInputCommon(r);
         EXPECT_EQ(r.WaveType, 1);  // from the Boolean byte
         EXPECT_EQ(r.SeaBedSlope, TDynamicVector({0.9}));
         EXPECT_EQ(r.RegularWavePeriod1, 0.0);
         EXPECT_EQ(r.RegularWavePeriod2, 0.0);
         EXPECT_TRUE(r.BandpassOnlyForPeriodCalcElevation);
         EXPECT_EQ(r.RegularAnalysisOrder, 5);
         EXPECT_EQ(r.RegularUOrQ_Zero, 7);
       }});
  cases.push_back({"time series input 3.845", 3.845, TimeSeriesInputBytes(3.845),
                   [](TMyFileStream& s, double v) {
                     auto r = PresetTimeSeriesInput();
                     ReadTTimeSeriesAnalysisResultsInputWaveElevationRecord(s, r, v);
                     CheckTimeSeriesInputCommon(r);
                     EXPECT_EQ(r.WaveType, 2);
                     EXPECT_EQ(r.SeaBedSlope, TDynamicVector({0.02}));
                     EXPECT_EQ(r.RegularWavePeriod1, 1.5);
                     EXPECT_EQ(r.RegularWavePeriod2, 2.5);
                     EXPECT_EQ(r.RegularAnalysisOrder, 5);
                     EXPECT_EQ(r.RegularUOrQ_Zero, 7);  // from 3.855 only
                   }});
  cases.push_back({"force results 3.7", 3.7, ForceResultBytes(3.7), [](TMyFileStream& s, double v) {
                     TTimeSeriesAnalysisResultsOutputForceRecord r;
                     ReadTTimeSeriesAnalysisResultsOutputForceRecord(s, r, v);
                     // The second of the two reals that start at 0.5.
                     EXPECT_EQ(r.CutOffTopBound, 1.5);
                     EXPECT_EQ(r.MaxForceFilterConst, 6);
                     EXPECT_EQ(r.AGumbelBestFitForceMaxExtremes, 10.0);
                     EXPECT_TRUE(r.WeibullFitForceMaxExtremesError);
                     EXPECT_EQ(r.MinForceArray, TDynamicMatrix({{1.0, 2.0}}));
                     EXPECT_TRUE(r.MaxForceArray.empty());
                     EXPECT_EQ(r.NumOfMaxPeaks, 13);
                     EXPECT_EQ(r.F01pMax, 132.0);
                     EXPECT_EQ(r.CommentsTimeDomain, "peaks");
                   }});
  cases.push_back({"irregular output 3.62", 3.62, TimeSeriesIrregularBytes(3.62),
                   [](TMyFileStream& s, double v) {
                     TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord r;
                     r.Statistics.eta_RMS = r.Statistics.EtaMin = r.Statistics.EtaMax = 5.0;
                     ReadTTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord(s, r, v);
                     // 3.62 lies below 3.63, so the points to skip are not in the file and the
                     // reader stores -2 in both fields.
                     EXPECT_EQ(r.PointsToSkipStart, -2);
                     EXPECT_EQ(r.PointsToSkipEnd, -2);
                     EXPECT_EQ(r.Statistics.eta_RMS, 0.0);
                     EXPECT_EQ(r.Statistics.EtaMin, 0.0);
                     EXPECT_EQ(r.Statistics.EtaMax, 0.0);
                     EXPECT_EQ(r.FilterConstElevation, 106);
                     EXPECT_EQ(r.Te, 4.75);
                     EXPECT_EQ(r.Statistics.NumOfWaves, 321);
                     EXPECT_EQ(r.Statistics.Atiltness_beta3, 32.0);
                     EXPECT_EQ(r.ErrorStrTimeDomain, "te");
                   }});
  cases.push_back({"bichromatic elevation output, two differing eta_RMS", 3.863,
                   TimeSeriesBichromaticBytes(3.863, 1.5, 2.5), [](TMyFileStream& s, double v) {
                     TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord r;
                     ReadTTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord(s, r, v);
                     // The copies are 1.5 and 2.5, and the one read last stays in the record.
                     EXPECT_EQ(r.Statistics.eta_RMS, 2.5);
                     EXPECT_EQ(r.Statistics.GFTimeDomain, 22.0);
                     EXPECT_EQ(r.Statistics.Atiltness_beta3, 32.0);
                     EXPECT_EQ(r.Statistics.EtaMax, 41.0);
                     EXPECT_EQ(r.Statistics.NumOfWaves, 77);
                   }});

  // Two records in an array, so that the second shows where the first ended.
  std::string reflection34;
  {
    // An array starts with a 32-bit count of its records, which then follow one another without
    // separators.
    TFixture count(3.4);
    count.Int32(2);
    reflection34 = count.Bytes() + ReflectionInputBytes(3.4, "C:\\first.dat") +
                   ReflectionInputBytes(3.4, "C:\\second.dat");
  }
  cases.push_back({"reflection input 3.4", 3.4, reflection34, [](TMyFileStream& s, double v) {
                     TReflectionAnalysisResultsInputArray a;
                     ReadTReflectionAnalysisResultsInputArray(s, a, v);
                     // A failed ASSERT leaves this function only, which is enough to keep the
                     // indexing below from running on a short array; the loop over the cases goes
                     // on.
                     ASSERT_EQ(a.size(), 2u);
                     EXPECT_EQ(a[1].FileName, "C:\\second.dat");
                     for (const auto& r : a) {
                       EXPECT_EQ(r.WaveType, 0);
                       EXPECT_EQ(r.SeaBedSlope, 0.0);
                       EXPECT_EQ(r.Density, 1000.0);
                       // The old layout names three channels for a gauge count of 4, so the fourth
                       // gets channel 0, an empty calibration and the distance 0.0.
                       EXPECT_EQ(r.GaugeChannelNo, TDynamicVectorInteger({1, 2, 3, 0}));
                       EXPECT_EQ(r.GaugeCalibFunction, TDynamicVectorString({"a", "b", "c", ""}));
                       EXPECT_EQ(r.DistanceGauges1N, TDynamicVector({0.3, 0.6, 0.0}));
                       EXPECT_EQ(r.NoGauges, 4);
                       EXPECT_EQ(r.TimeDomainXCoord, -1.25);
                       // The expected value for 3.4 is true, whereas the 3.6 case below expects
                       // false over a preset true, so the two old ranges have different defaults.
                       EXPECT_TRUE(r.ForceUniformWeights);
                       EXPECT_FALSE(r.CrossModeSeparation);
                       EXPECT_FALSE(r.NonLinearOptimized);
                       EXPECT_EQ(r.FilterConst, 40);
                       EXPECT_EQ(r.RefCoefTimeDomainWindowSize, 43);
                       EXPECT_EQ(r.RegularAnalysisOrder, 0);
                       EXPECT_EQ(r.RegularUOrQ_Zero, 0);
                     }
                   }});
  cases.push_back({"reflection input 3.6", 3.6, ReflectionInputBytes(3.6, "C:\\r.dat"),
                   [](TMyFileStream& s, double v) {
                     TReflectionAnalysisResultsInputRecord r;
                     r.SeaBedSlope = 0.5;
                     r.RegularWavePeriod1 = 3.0;
                     r.ForceUniformWeights = true;
                     r.NonLinearOptimized = true;
                     ReadTReflectionAnalysisResultsInputRecord(s, r, v);
                     EXPECT_EQ(r.WaveType, 1);
                     EXPECT_FALSE(r.ForceUniformWeights);
                     EXPECT_EQ(r.SeaBedSlope, 0.0);
                     EXPECT_EQ(r.RegularWavePeriod1, 0.0);
                     EXPECT_EQ(r.GaugeChannelNo, TDynamicVectorInteger({1, 2, 3, 4}));
                     EXPECT_EQ(r.DistanceGauges1N, TDynamicVector({0.3, 0.6, 1.0}));
                     EXPECT_TRUE(r.CrossModeSeparation);
                     EXPECT_TRUE(r.NonLinearOptimized);  // kept: from 3.69
                     EXPECT_EQ(r.RegularAnalysisOrder, 6);
                   }});
  cases.push_back({"regular reflection 3.69", 3.69, ReflectionRegularBytes(3.69),
                   [](TMyFileStream& s, double v) {
                     TReflectionAnalysisRegularResultsOutputRecord r;
                     r.StatisticsI.Htotal = r.StatisticsR.Htotal = r.StatisticsI.EtaMin =
                         r.StatisticsR.EtaMax = 5.0;
                     ReadTReflectionAnalysisRegularResultsOutputRecord(s, r, v);
                     EXPECT_EQ(r.AmpTotalIFreqDomain, TDynamicVector({1.0, 2.0}));
                     EXPECT_EQ(r.AmpTotalRFreqDomain, TDynamicVector({3.0}));
                     EXPECT_EQ(r.SpecErrorFreqDomain, TDynamicVector({8.0}));
                     // Changing the total amplitudes and then checking the bound ones shows that
                     // the reader filled the missing vector with a copy of its own and not with a
                     // view of the other.
                     r.AmpTotalIFreqDomain[0] = -1.0;
                     EXPECT_EQ(r.AmpBoundIFreqDomain, TDynamicVector({1.0, 2.0}));
                     EXPECT_EQ(r.StatisticsI.Htotal, 0.0);
                     EXPECT_EQ(r.StatisticsR.Htotal, 0.0);
                     EXPECT_EQ(r.StatisticsI.EtaMin, 0.0);
                     EXPECT_EQ(r.StatisticsR.EtaMax, 0.0);
                     EXPECT_EQ(r.StatisticsR.Atiltness_beta3, 14.0);
                     EXPECT_EQ(r.Comments, "c");
                   }});
  cases.push_back({"bichromatic reflection 3.7", 3.7, ReflectionBichromaticBytes(3.7),
                   [](TMyFileStream& s, double v) {
                     TReflectionAnalysisBichromaticResultsOutputRecord r;
                     r.StatisticsI.Hm = 5.0;
                     r.Comments = "kept";
                     ReadTReflectionAnalysisBichromaticResultsOutputRecord(s, r, v);
                     // With no bytes to read, the preset values have to come through untouched.
                     EXPECT_EQ(r.StatisticsI.Hm, 5.0);
                     EXPECT_EQ(r.Comments, "kept");
                   }});
  cases.push_back({"bichromatic reflection 3.825", 3.825, ReflectionBichromaticBytes(3.825),
                   [](TMyFileStream& s, double v) {
                     TReflectionAnalysisBichromaticResultsOutputRecord r;
                     r.SpecErrorFreqDomain = {4.0};
                     ReadTReflectionAnalysisBichromaticResultsOutputRecord(s, r, v);
                     EXPECT_EQ(r.SpecErrorFreqDomain, TDynamicVector({4.0}));  // kept
                     EXPECT_EQ(r.ReflectionCoefBoundWave, 1.0);
                     EXPECT_EQ(r.StatisticsI.EtaMax, 0.3);
                     EXPECT_EQ(r.StatisticsI.NumOfWaves, 55);
                     EXPECT_EQ(r.ErrorStr, "e");
                   }});
  cases.push_back({"bichromatic reflection 3.826", 3.826, ReflectionBichromaticBytes(3.826),
                   [](TMyFileStream& s, double v) {
                     TReflectionAnalysisBichromaticResultsOutputRecord r;
                     ReadTReflectionAnalysisBichromaticResultsOutputRecord(s, r, v);
                     EXPECT_EQ(r.SpecErrorFreqDomain, TDynamicVector({0.7, 0.8}));
                     EXPECT_EQ(r.AmpTotalRFreqDomain, TDynamicMatrix({{0.1}, {0.2, 0.3}}));
                     EXPECT_EQ(r.StatisticsR.NumOfWaves, 44);
                   }});
  cases.push_back(
      {"3D input 3.6", 3.6, Directional3DInputBytes(3.6), [](TMyFileStream& s, double v) {
         T3DWaveAnalysisResultsInputRecord r;
         r.ReflectionLineX1 = r.ReflectionLineY2 = 5.0;
         r.MLM_NumberOfParameters = 3;
         ReadT3DWaveAnalysisResultsInputRecord(s, r, v);
         ASSERT_EQ(r.WaveGaugeSetup.size(), 1u);
         EXPECT_EQ(r.WaveGaugeSetup[0].ChannelNo, 3);
         EXPECT_EQ(r.WaveGaugeSetup[0].YCoord, 2.5);
         // Type and z are not in a 3.6 file and come out as 0.
         EXPECT_EQ(r.WaveGaugeSetup[0].GaugeType, 0);
         EXPECT_EQ(r.WaveGaugeSetup[0].ZCoord, 0.0);
         EXPECT_EQ(r.ReflectionLineX1, 5.0);
         EXPECT_EQ(r.ReflectionLineY2, 5.0);
         EXPECT_EQ(r.BDMDirNo, 72);
         EXPECT_EQ(r.BDM_u_init, 0.015);
         EXPECT_EQ(r.MLM_NumberOfParameters, 3);
         EXPECT_EQ(r.MLM_PerturbationValue, 1.001);
         EXPECT_EQ(r.MLM_Range, TDynamicMatrix({{0.0, 360.0}, {1.0, 50.0}}));
       }});
  cases.push_back({"3D output 3.863, both Te values", 3.863,
                   Directional3DOutputBytes(3.863, 11.5, 12.75), [](TMyFileStream& s, double v) {
                     T3DWaveAnalysisResultsOutputRecord r;
                     ReadT3DWaveAnalysisResultsOutputRecord(s, r, v);
                     // Within reach of a slip are the neighbours 26.0 and 36.0, the last values of
                     // the runs before each Te.
                     EXPECT_EQ(r.BDM_Te_I, 11.5);
                     EXPECT_EQ(r.BDM_Te_R, 12.75);
                     EXPECT_EQ(r.BDM_WavePower_R, 36.0);
                     EXPECT_EQ(r.MLM_Te_I, 8.5);
                     EXPECT_EQ(r.MLM_Te_R, 9.5);
                     EXPECT_EQ(r.PointsToSkipEnd, 12);
                   }});
  cases.push_back(
      {"3D output 3.49", 3.49, Directional3DOutputBytes(3.49, 11.5, 12.75),
       [](TMyFileStream& s, double v) {
         T3DWaveAnalysisResultsOutputRecord r;
         r.BDM_Te_I = r.BDM_Te_R = 1.25;
         r.MLM_teta_I1 = 1.25;
         ReadT3DWaveAnalysisResultsOutputRecord(s, r, v);
         // The file has no Te before 3.5. The fixture leaves out the 11.5 and 12.75 passed to it,
         // and the preset 1.25 stays.
         EXPECT_EQ(r.BDM_Te_I, 1.25);
         EXPECT_EQ(r.BDM_Te_R, 1.25);
         EXPECT_EQ(r.MLM_teta_I1, 1.25);
         EXPECT_EQ(r.PointsToSkipStart, -2);
         EXPECT_EQ(r.BDM_Tp_R, 30.0);
         EXPECT_EQ(r.SeriesMainDirectionIncidentLevel3MLMArray, TDynamicVectorSingle({1.0f}));
         EXPECT_EQ(r.SeriesSpreadingIncidentLevel3MLMArray, TDynamicVectorSingle({3.0f}));
         EXPECT_EQ(r.MLM_TotalReflectionCoef, 60.0);
         EXPECT_EQ(r.CommentsMLM, "m");
       }});
  cases.push_back(
      {"cylinder results 3.8", 3.8, CylinderOutputBytes(3.8), [](TMyFileStream& s, double v) {
         TCylinderResultsOutputRecord r;
         r.Reliabillity = 5;
         r.Comments = "kept";
         ReadTCylinderOutputRecord(s, r, v);
         EXPECT_EQ(r.FmaxIndex, 42);
         EXPECT_EQ(r.M01p, 42.0);
         // The two missing items are treated differently: the number is reset to 0, the comment
         // keeps its old text.
         EXPECT_EQ(r.Reliabillity, 0);
         EXPECT_EQ(r.Comments, "kept");
       }});
  cases.push_back(
      {"cylinder results 3.863", 3.863, CylinderOutputBytes(3.863), [](TMyFileStream& s, double v) {
         TCylinderResultsOutputRecord r;
         ReadTCylinderOutputRecord(s, r, v);
         EXPECT_EQ(r.M01p, 42.0);
         EXPECT_EQ(r.Reliabillity, 2);
         EXPECT_EQ(r.Comments, "slamming");
       }});
  return cases;
}

TEST(LegacyRecordLayouts, OldFilesReadIntoTheRightFieldsAndEndAtTheRightByte) {
  for (const TLegacyCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    TMyFileStream in(c.Bytes);
    c.ReadAndCheck(in, c.Version);
    // Complements the value checks: a reader that skips a trailing item may still get the checked
    // fields right, but it leaves bytes over.
    EXPECT_EQ(in.BytesLeft(), 0);
  }
}

// The same fixtures cut short raise the format error instead of leaving zeros.
TEST(LegacyRecordLayouts, TruncatedOldRecordsRaiseTheFormatError) {
  for (const TLegacyCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    // The bichromatic reflection record of 3.7 has no bytes, so there is nothing to cut short and
    // no error to expect.
    if (c.Bytes.empty()) continue;
    // Covers a file that ends before the first item, one that ends somewhere in the middle, and
    // one that lacks only the last byte of its last item.
    for (std::size_t cut : {std::size_t{0}, c.Bytes.size() / 2, c.Bytes.size() - 1}) {
      TMyFileStream in(c.Bytes.substr(0, cut));
      // The reader has to throw before the checks that follow it in the same function; otherwise
      // those would run on a half-filled record.
      EXPECT_THROW(c.ReadAndCheck(in, c.Version), EFileFormatError) << "cut at " << cut;
    }
  }
}

// Records of the running version read from the fixtures and written again give the fixtures' bytes:
// the writers keep the file layout item by item, whatever the records hold the values in.
TEST(LegacyRecordLayouts, RecordsWrittenByTheRunningVersionKeepTheFileLayout) {
  // Holds no version, because the writers take none: they write the running layout, and the
  // fixtures are built and read with MarelogVersion to match.
  struct TWriteCase {
    const char* Name;
    std::string Bytes;
    std::function<void(TMyFileStream& in, TMyFileStream& out)> ReadAndWrite;
  };
  const std::vector<TWriteCase> cases = {
      {"irregular elevation output", TimeSeriesIrregularBytes(MarelogVersion),
       [](TMyFileStream& in, TMyFileStream& out) {
         TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord r;
         ReadTTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord(in, r, MarelogVersion);
         WriteTTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord(out, r);
       }},
      // The record stores its RMS elevation twice; both copies are the one value it holds.
      {"bichromatic elevation output", TimeSeriesBichromaticBytes(MarelogVersion, 2.5, 2.5),
       [](TMyFileStream& in, TMyFileStream& out) {
         TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord r;
         ReadTTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord(in, r, MarelogVersion);
         WriteTTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord(out, r);
       }},
  };
  for (const TWriteCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMyFileStream in(c.Bytes);
    TMyFileStream out;
    c.ReadAndWrite(in, out);
    EXPECT_EQ(in.BytesLeft(), 0);
    // Comparing whole buffers also covers fields that no case checks by name, as well as the order
    // and width of the items.
    EXPECT_EQ(out.Bytes(), c.Bytes);
  }
}

TEST(LegacyRecordLayouts, ImpossibleGaugeCountOfAnOldReflectionFileIsAFormatError) {
  // A negative count and the largest 32-bit one must both be refused with the format error, not
  // used as the size of a gauge list.
  for (const std::int32_t noGauges : {-3, 0x7FFFFFFF}) {
    TMyFileStream in(ReflectionInputBytes(3.4, "C:\\x.dat", noGauges));
    TReflectionAnalysisResultsInputRecord r;
    EXPECT_THROW(ReadTReflectionAnalysisResultsInputRecord(in, r, 3.4), EFileFormatError)
        << noGauges;
  }
}

}  // namespace
