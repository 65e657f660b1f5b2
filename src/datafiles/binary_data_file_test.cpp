/*
 * GoogleTest cases that check how ReadBinarySamples picks, thins, calibrates and shifts samples
 * from small binary files, and how it reports failures. The fixture writes bytes built by
 * BinaryFileBytes into a temporary folder, and its Read helper turns short argument lists into the
 * full request. Results come back through a TRead, whose fields stay readable after an exception.
 * Record r of channel c holds 10 r + c, so the expected numbers follow from record and channel
 * numbers alone.
 */
#include "datafiles/binary_data_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "datafiles/binary_test_support.h"
#include "numeric/calibration_expression.h"
#include "testing/test_support.h"
#include "types/errors.h"

namespace fs = std::filesystem;
using namespace marelog::testing;

namespace {

// Three lines, matching the default headLines of 3 in Read; a case that changes one must change
// the other.
const std::vector<std::string> kHeader = {"Marelog 3.863 Binary", "Sample frequency: 100 Hz",
                                          "Digital Signal" + std::string(44, '-')};

// Owns what one read fills. Result is built from Data and Offset, and N and Error are references
// into Result, so these members must be declared in this order. The atomics make the struct
// non-copyable, which also keeps the references from pointing into another object.
struct TRead {
  TDynamicMatrix Data;
  TDynamicVector Offset;
  TSampleReadResult Result{.Data = Data, .Offset = Offset};
  std::int32_t& N = Result.N;
  bool& Error = Result.Error;
  std::atomic<double> Progress{0.0};
  std::atomic<bool> Stop{false};
};

// Gives each test its own folder, with the temporary files in a subfolder apart from the data
// files, so that a test can check that nothing is left there.
class BinarySamples : public ::testing::Test {
 protected:
  BinarySamples() {
    fs::create_directory(dir / "tmp");
    settings.TempDir = (dir / "tmp").string() + "/";
  }
  std::string Make(const std::string& name, const std::string& bytes) {
    WriteFileBytes(dir / name, bytes);
    return (dir / name).string();
  }
  // Runs one read with defaults that select the whole file unchanged: no skipping, no thinning, no
  // point limit, scale 1 and no shift. An exception from the reader passes through to the test.
  void Read(const std::string& file, TRead& r, TDynamicVectorInteger channels,
            std::int32_t headLines = 3, std::int32_t skipS = 0, std::int32_t skipE = 0,
            std::int32_t every = 0, std::int32_t maxPoints = 0, bool removeMean = false,
            TDynamicVectorString calib = {}, double scale = 1.0, bool customOffset = false) {
    // One formula is needed per requested channel; an empty list becomes the identity "X" for
    // each, so channels {3, 1} get {"X", "X"}.
    if (calib.empty()) calib.assign(channels.size(), "X");
    ReadBinarySamples({.FileName = file,
                       .ChannelNos = channels,
                       .CalibFunctions = calib,
                       .HeadLineNo = headLines,
                       .PointsToSkipStart = skipS,
                       .PointsToSkipEnd = skipE,
                       .SkipEveryXXPoints = every,
                       .MaxPoints = maxPoints,
                       .Scale = scale,
                       .RemoveMean = removeMean,
                       .SubtractCustomOffset = customOffset,
                       .Settings = settings},
                      r.Result, r.Progress, r.Stop);
  }
  TempDir dir;
  TMainSettings settings;
};

// Value of record r, channel c in the fixtures: 10 r + c.
double V(std::int64_t r, int c) { return static_cast<double>(r * 10 + c); }

}  // namespace

// Rows of Data follow the request, not the channel order in the file: row 0 holds channel 3 and
// row 1 channel 1.
TEST_F(BinarySamples, ChannelsComeInTheRequestedOrder) {
  const auto file = Make("a.dat", BinaryFileBytes(kHeader, 1, 3, 1000));
  TRead r;
  Read(file, r, {3, 1});
  ASSERT_FALSE(r.Error);
  ASSERT_EQ(r.N, 1000);
  ASSERT_EQ(r.Data.size(), 2u);
  ASSERT_EQ(r.Data[0].size(), 1000u);
  // The first two, a middle and the last record. Exact comparison works because whole numbers this
  // small are stored in a float without rounding.
  for (int i : {0, 1, 500, 999}) {
    EXPECT_EQ(r.Data[0][i], V(i, 3));
    EXPECT_EQ(r.Data[1][i], V(i, 1));
  }
  // With two rows the final progress is 0.95, not 1.
  EXPECT_DOUBLE_EQ(r.Progress.load(), 0.9 + 0.1 * 1 / 2);
}

// Each table row gives the expected count along with the first record and the step, so sample i
// must come from record firstRecord + i * step. In the last row 997 records remain after the skip;
// a step of 20 takes records 3, 23, ..., 983, which is 50 points.
TEST_F(BinarySamples, SkipsDecimationAndLimits) {
  const auto file = Make("a.dat", BinaryFileBytes(kHeader, 1, 3, 1000));
  struct Case {
    std::int32_t skipS, skipE, every, maxPoints, n, firstRecord, step;
  };
  const Case cases[] = {
      {10, 10, 0, 0, 980, 10, 1},   // both ends trimmed
      {0, 0, 4, 0, 200, 0, 5},      // records 0, 5, ..., 995
      {0, 12, 4, 0, 198, 0, 5},     // the 4 records after 995 count against the 12
      {0, 0, 0, 100, 100, 0, 1},    // point limit
      {-5, -5, -3, 0, 1000, 0, 1},  // negative counts are 0
      {3, 0, 19, 0, 50, 3, 20},     // coarse down-sampling
  };
  for (const Case& c : cases) {
    TRead r;
    Read(file, r, {2}, 3, c.skipS, c.skipE, c.every, c.maxPoints);
    // The streamed values name the table row that failed; the assertion also stops the loop below
    // from indexing a row of the wrong length.
    ASSERT_EQ(r.N, c.n) << c.skipS << " " << c.skipE << " " << c.every;
    ASSERT_EQ(r.Data[0].size(), static_cast<std::size_t>(c.n));
    for (int i = 0; i < c.n; ++i) ASSERT_EQ(r.Data[0][i], V(c.firstRecord + i * c.step, 2));
  }
}

// The custom offset is given in uncalibrated units: it goes through the same formula and scale as
// the samples before it is subtracted.
TEST_F(BinarySamples, CalibrationScaleOffsetAndMean) {
  const auto file = Make("a.dat", BinaryFileBytes(kHeader, 1, 2, 101));
  TRead r;
  // Set before the read, since here Offset is an input. In the second read below it is an output
  // that receives the removed mean.
  r.Offset = {1.0, 0.0};
  Read(file, r, {1, 2}, 3, 0, 0, 0, 0, false, {"2*X+1", "X"}, 0.5, true);
  ASSERT_FALSE(r.Error);
  // 0.5 * (2 v + 1) - 0.5 * (2 * 1 + 1) = v - 1
  for (int i = 0; i < 101; ++i) EXPECT_DOUBLE_EQ(r.Data[0][i], V(i, 1) - 1.0);
  TRead m;
  Read(file, m, {2}, 3, 0, 0, 0, 0, true);
  EXPECT_DOUBLE_EQ(m.Offset[0], 10.0 * 50 + 2);  // mean of 10 r + 2, r = 0..100
  double sum = 0;
  for (double v : m.Data[0]) sum += v;
  // The sum of the shifted samples is zero only up to rounding, hence the tolerance.
  EXPECT_NEAR(sum, 0.0, 1e-9);
}

// Each case must raise EFileFormatError and also leave Error set, so a caller that looks only at
// the result still sees the failure.
TEST_F(BinarySamples, MalformedFilesRaiseTheFormatError) {
  std::string cut = BinaryFileBytes(kHeader, 1, 3, 10);
  // A record of 3 channels takes 12 bytes, so the tenth record keeps 10 of them.
  cut.resize(cut.size() - 2);  // the last record cut short
  struct Case {
    std::string bytes;
    std::int32_t headLines, channel;
  };
  // The first case asks for 45 header lines where 40 were written. The second has data bytes but a
  // channel count of 0. The channel numbers 4 and 0 lie just outside the valid range 1 to 3.
  const Case cases[] = {
      {BinaryFileBytes(std::vector<std::string>(40, "x"), 1, 3, 10), 45, 1},  // short header
      {BinaryFileBytes(kHeader, 1, 0, 0) + std::string(40, '\1'), 3, 1},      // no channels
      {cut, 3, 1},
      {BinaryFileBytes(kHeader, 1, 3, 10), 3, 4},  // above the channel count
      {BinaryFileBytes(kHeader, 1, 3, 10), 3, 0},
      {"Marelog 3\nx\nDigital\n\x01", 3, 1},  // ends inside the words
  };
  for (const Case& c : cases) {
    const auto file = Make("bad.dat", c.bytes);
    TRead r;
    EXPECT_THROW(Read(file, r, {c.channel}, c.headLines), EFileFormatError);
    EXPECT_TRUE(r.Error);
  }
}

// Failures that are not format errors: skipping more than the file holds, a formula undefined for
// a sample, and a file that does not exist.
TEST_F(BinarySamples, OtherFailures) {
  const auto file = Make("a.dat", BinaryFileBytes(kHeader, 1, 1, 1000));
  TRead r;
  try {
    // The two skips add up to 1200 of 1000 records, and the message reports that sum.
    Read(file, r, {1}, 3, 600, 600);
    // Reached only when no exception came; without it a read that wrongly succeeds would pass the
    // test.
    FAIL();
  } catch (const EMarelogError& e) {
    EXPECT_EQ(e.Message(), "The total data number in the file " + file +
                               " is 1000.\r\rYou have chosen to skip 1200 data points which is "
                               "more than the total data number in the file!");
  }
  EXPECT_TRUE(r.Error);
  TRead c;
  try {
    // The first sample is 1, so the formula asks for the logarithm of -4.
    Read(file, c, {1}, 3, 0, 0, 0, 0, false, {"ln(X-5)"});
    FAIL();
  } catch (const EMarelogError& e) {
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(std::string(e.what()).rfind(
                  "Error in applying calibration function for channel number 1\r\r", 0),
              0u);
  }
  EXPECT_TRUE(c.Error);
  TRead missing;
  EXPECT_THROW(Read((dir / "none.dat").string(), missing, {1}), EFileIOError);
}

// A stop request is no failure: the call returns normally with fewer points. The exact count is
// left open, as it depends on where the request is noticed.
TEST_F(BinarySamples, StopReturnsWithoutError) {
  const auto file = Make("a.dat", BinaryFileBytes(kHeader, 1, 1, 1000));
  TRead r;
  r.Stop = true;
  Read(file, r, {1});
  EXPECT_FALSE(r.Error);
  EXPECT_LT(r.N, 1000);
}

TEST_F(BinarySamples, ZipMemberIsReadThroughATemporaryCopy) {
  const std::string bytes = BinaryFileBytes(kHeader, 1, 2, 20);
  MakeZipArchive(dir / "set.zip", {{"a.dat", bytes}});
  TRead r;
  // A backslash separates the archive's path from the member name.
  Read((dir / "set.zip").string() + "\\a.dat", r, {2});
  ASSERT_EQ(r.N, 20);
  EXPECT_EQ(r.Data[0][19], V(19, 2));
  // The unpacked copy must be gone once the read returns.
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

TEST_F(BinarySamples, RowsCalibratedWhileReadingOverManyBlocks) {
  // 5000 records: many sub-blocks per row, the last one partly filled.
  const auto file = Make("long.dat", BinaryFileBytes(kHeader, 1, 3, 5000));
  TRead r;
  // Only the first row has a nonzero offset, and its formula gives 0.5 * 4 - 2 = 0 there, so the
  // expected values contain no shift.
  r.Offset = {2.0, 0.0, 0.0};
  Read(file, r, {3, 1, 2}, 3, 0, 0, 0, 0, false, {"0.5*X^2-X", "1*(X)", "sqrt(X)"}, 2.0, true);
  ASSERT_FALSE(r.Error);
  ASSERT_EQ(r.N, 5000);
  for (const auto& row : r.Data) ASSERT_EQ(row.size(), 5000u);
  for (int i = 0; i < 5000; ++i) {
    // For record 0, v3 is 3 and the first row expects 2 * (4.5 - 3) = 3, the same as 9 - 6. That
    // row gets a relative tolerance because its products round for large values; the other two are
    // compared exactly, as doubling adds no rounding.
    const double v3 = V(i, 3), v1 = V(i, 1), v2 = V(i, 2);
    // 2 * (v^2 / 2 - v) - 2 * (2 - 2) at the offset 2
    ASSERT_NEAR(r.Data[0][i], v3 * v3 - 2.0 * v3, 1e-15 * v3 * v3) << i;
    ASSERT_EQ(r.Data[1][i], 2.0 * v1) << i;
    ASSERT_EQ(r.Data[2][i], 2.0 * std::sqrt(v2)) << i;
  }
}

TEST_F(BinarySamples, CalibrationFailuresAreReportedForTheFirstRowAfterReading) {
  const auto file = Make("long.dat", BinaryFileBytes(kHeader, 1, 2, 5000));
  // Returns the text of the error a two-channel read raises, or "no error", so each expectation
  // below is one comparison.
  auto message = [&](TDynamicVectorString calib, bool customOffset) {
    TRead r;
    // Matters only when customOffset is true: sqrt(-1) is then no number, although the samples
    // themselves have real roots.
    r.Offset = {-1.0, -1.0};
    try {
      Read(file, r, {1, 2}, 3, 0, 0, 0, 0, false, calib, 1.0, customOffset);
    } catch (const EMarelogError& e) {
      EXPECT_TRUE(r.Error);
      return e.Message();
    }
    return std::string("no error");
  };
  // The first row fails late in the file, the second early: the first row is named, as when
  // rows are calibrated one after the other.
  EXPECT_EQ(message({"if(X>40000, X div 0, X)", "X div (X-52)"}, false),
            "Error in applying calibration function for channel number 1\r\r"
            "Error in math expression: Division by zero in div");
  // Channel 2 holds 52 at record 5, where the divisor becomes 0.
  EXPECT_EQ(message({"X", "X div (X-52)"}, false),
            "Error in applying calibration function for channel number 2\r\r"
            "Error in math expression: Division by zero in div");
  // A formula that cannot be parsed is reported under its channel number too, just like one that
  // fails on a sample.
  EXPECT_EQ(message({"X", "2*("}, false),
            "Error in applying calibration function for channel number 2\r\rUnequal brackets");
  // An offset whose calibrated value is no number.
  EXPECT_EQ(message({"X", "sqrt(X)"}, true),
            std::string("Error in applying calibration function for channel number 2\r\r") +
                kCalibrationNotANumber);
  // The same formulas and offsets without the custom offset succeed, which shows that the error
  // above came from the offset.
  EXPECT_EQ(message({"X", "sqrt(X)"}, false), "no error");
}
