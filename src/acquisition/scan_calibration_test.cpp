#include "acquisition/scan_calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "types/number_text.h"

namespace {

TChannelsElement Channel(const std::string& Function, bool RemoveOffset = false,
                         double Offset = 0.0) {
  TChannelsElement e;
  e.CalibFunction = Function;
  e.RemoveOffset = RemoveOffset;
  e.Offset = Offset;
  return e;
}

// A ring of Rows rows whose column 0 holds Raw(row).
TScanRing RawRing(std::int64_t Rows, const std::function<double(std::int64_t)>& Raw) {
  TScanRing ring;
  ring.Resize(Rows, 1);
  for (std::int64_t r = 0; r < Rows; ++r) ring.Store(r, 0, Raw(r));
  return ring;
}

bool Same(double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; }

// Rows of a ring calibrated at once hold what the function gives for each raw value, worked out
// here by hand: the offset's value subtracted, results that are no number stored as they are,
// values whose evaluation raises kept raw; the ring's end is passed through to its start.
TEST(ScanCalibration, RowsOfARingHoldEachValueCalibrated) {
  const std::int64_t kRows = 1000;
  // Whole volts from -10 to 10, so that the faulty values below occur.
  const auto raw = [](std::int64_t r) { return static_cast<double>(r % 21) - 10.0; };
  const struct {
    const char* function;
    bool removeOffset;
    double offset;
    std::function<double(double)> expected;
    bool raisesKeepRaw;  // values whose result is no number raise (and stay raw)
    double tolerance;    // relative
  } cases[] = {
      {"2*X+1", false, 0.0, [](double x) { return 2 * x + 1; }, false, 0.0},
      {"2*X+1", true, 0.5, [](double x) { return 2 * x + 1 - 2.0; }, false, 0.0},
      {"0.01234*X^2+1.5*X-0.3", true, -1.0,
       [](double x) { return 0.01234 * x * x + 1.5 * x - 0.3 - (0.01234 - 1.5 - 0.3); }, false,
       1e-14},
      {"sqrt(X)", false, 0.0, [](double x) { return std::sqrt(x); }, false, 0.0},
      {"if(X>2, 1/(X-4), X)", true, 0.0, [](double x) { return x > 2 ? 1 / (x - 4) : x; }, false,
       1e-15},
      {"10 div (X-3)", false, 0.0, [](double x) { return x == 3 ? NAN : std::trunc(10 / (x - 3)); },
       true, 0.0},
  };
  for (const auto& c : cases) {
    for (const std::int64_t first : {std::int64_t{0}, std::int64_t{900}}) {
      TScanCalibration cal;
      cal.Setup({Channel(c.function, c.removeOffset, c.offset)}, 1);
      const TScanRing in = RawRing(kRows, raw);
      TScanRing out;
      out.Resize(kRows, 1);
      const std::int64_t rows = 700;  // from row 900 on: rows 900 .. 999 and 0 .. 599
      const bool ok = cal.CalibrateRows(in, out, first, rows, {0});
      bool anyFailed = false;
      for (std::int64_t k = 0; k < rows; ++k) {
        const std::int64_t r = (first + k) % kRows;
        const double x = in.Load(r, 0);
        double want = c.expected(x);
        const bool fails = !std::isfinite(want);
        anyFailed = anyFailed || fails;
        if (fails && c.raisesKeepRaw) want = x;
        const double got = out.Load(r, 0);
        if (c.tolerance > 0 && std::isfinite(want)) {
          ASSERT_NEAR(got, want, c.tolerance * (1 + std::fabs(want))) << c.function << " row " << r;
        } else {
          ASSERT_TRUE(Same(got, want))
              << c.function << " row " << r << ": " << got << " for " << want;
        }
        // One value at a time gives the same.
        double one = 0.0;
        EXPECT_EQ(cal.Value(0, x, one), !fails) << c.function << " at " << x;
        if (c.tolerance == 0) {
          EXPECT_TRUE(Same(one, got)) << c.function << " at " << x;
        }
      }
      EXPECT_EQ(ok, !anyFailed) << c.function << " from row " << first;
      // Rows outside the run are not touched.
      EXPECT_EQ(out.Load((first + rows) % kRows, 0), 0.0) << c.function;
    }
  }
}

// A function that draws random numbers takes f(offset) with every value; one that does not
// compile fails every value.
TEST(ScanCalibration, FunctionsWithEffectsAndBrokenFunctions) {
  TScanCalibration cal;
  cal.Setup({Channel("X + 0*random", true, 1.0), Channel("X*(2", false)}, 2);
  ASSERT_EQ(cal.Count(), 2u);
  TScanRing in;
  in.Resize(300, 2);
  for (std::int64_t r = 0; r < 300; ++r) {
    in.Store(r, 0, 0.5 * static_cast<double>(r));
    in.Store(r, 1, 1.0);
  }
  TScanRing out;
  out.Resize(300, 2);
  EXPECT_TRUE(cal.CalibrateRows(in, out, 0, 300, {0}));
  for (std::int64_t r = 0; r < 300; ++r)
    ASSERT_EQ(out.Load(r, 0), 0.5 * static_cast<double>(r) - 1.0);
  EXPECT_FALSE(cal.CalibrateRows(in, out, 0, 300, {1}));
  for (std::int64_t r = 0; r < 300; ++r) ASSERT_TRUE(std::isnan(out.Load(r, 1))) << r;
  double v = 0.0;
  EXPECT_FALSE(cal.Value(1, 1.0, v));
}

// Many channels of a wide ring, a list in another order than the ring's columns, runs longer
// than a tile and across the ring's end: every listed value is calibrated as by hand, columns not
// listed and rows outside the run are not touched.
TEST(ScanCalibration, TilesOfManyChannelsAcrossTheRingsEnd) {
  const std::int64_t kRows = 1000;
  const std::int32_t kColumns = 20;
  std::vector<TChannelsElement> channels;
  std::vector<std::function<double(double)>> byHand;
  for (std::int32_t c = 0; c < kColumns; ++c) {
    const double k = 0.5 + c;
    channels.push_back(Channel(FloatToStrGeneral(k) + "*X+" + std::to_string(c), c % 3 == 0, 0.25));
    byHand.push_back([k, c](double x) {
      const double y = k * x + c;
      return c % 3 == 0 ? y - (k * 0.25 + c) : y;
    });
  }
  channels[7] = Channel("sqrt(X)");  // no number for the negative values
  byHand[7] = [](double x) { return std::sqrt(x); };
  TScanCalibration cal;
  cal.Setup(channels, kColumns);
  TScanRing in;
  in.Resize(kRows, kColumns);
  for (std::int64_t r = 0; r < kRows; ++r)
    for (std::int32_t c = 0; c < kColumns; ++c)
      in.Store(r, c, 0.001 * static_cast<double>(r) - 0.3 + 0.01 * c);
  const std::vector<std::int32_t> list{19, 3, 0, 7, 12, 5, 1, 18, 9, 2, 16, 11};
  const auto listed = [&](std::int32_t c) {
    return std::find(list.begin(), list.end(), c) != list.end();
  };
  for (const auto& [first, rows] :
       {std::pair<std::int64_t, std::int64_t>{0, 1000}, {990, 23}, {250, 1750}, {601, 1}}) {
    TScanRing out;
    out.Resize(kRows, kColumns);
    const bool ok = cal.CalibrateRows(in, out, first, rows, list);
    bool anyFailed = false;
    const std::int64_t covered = std::min(rows, kRows);
    for (std::int64_t k = 0; k < kRows; ++k) {
      const std::int64_t r = (first + k) % kRows;
      for (std::int32_t c = 0; c < kColumns; ++c) {
        const double got = out.Load(r, c);
        if (k >= covered || !listed(c)) {
          ASSERT_EQ(got, 0.0) << "row " << r << " column " << c;
          continue;
        }
        const double want = byHand[static_cast<std::size_t>(c)](in.Load(r, c));
        anyFailed = anyFailed || !std::isfinite(want);
        ASSERT_TRUE(Same(got, want))
            << "row " << r << " column " << c << ": " << got << " for " << want;
        // One value at a time gives the same, to the bit.
        double one = 0.0;
        cal.Value(c, in.Load(r, c), one);
        ASSERT_TRUE(Same(one, got)) << "row " << r << " column " << c;
      }
    }
    EXPECT_EQ(ok, !anyFailed) << "from row " << first;
  }
}

}  // namespace
