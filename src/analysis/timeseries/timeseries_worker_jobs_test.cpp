// The driver with the real workers on small synthetic files: every data kind runs to its end
// and fills its rows; a second run reuses every file without a worker.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

#include "analysis/timeseries/timeseries_driver.h"
#include "analysis/timeseries/timeseries_test_support.h"
#include "testing/test_support.h"

namespace marelog::testing {
namespace {

// Ticks in 10 ms steps until the run ends, within a generous deadline.
::testing::AssertionResult RunRealToEnd(TTimeSeriesDriver& d) {
  if (d.Begin()) return ::testing::AssertionSuccess();
  return StepUntil([&] { return d.Tick(); },
                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); },
                   "the run to end");
}

// Two channels of a wave train with a slow modulation, 20 Hz for 10 minutes.
void WriteSeaFiles(const TTimeSeriesRunModel& m) {
  const std::size_t n = 12000;
  for (std::size_t f = 0; f < m.Inputs.Files.size(); ++f) {
    TDynamicMatrix rows(2, TDynamicVector(n));
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / 20.0;
      const double a = 0.05 * (1.0 + 0.5 * std::sin(2 * std::numbers::pi * t / 60.0));
      rows[0][i] = a * std::sin(2 * std::numbers::pi * t / 2.0) + 0.01 * std::sin(3.3 * t);
      rows[1][i] = 0.8 * rows[0][i] + 0.02 * std::sin(2 * std::numbers::pi * t / 1.3);
    }
    WriteBinaryDataFile(m.Inputs.Files[f], rows);
  }
}

TEST(TimeSeriesRealWorkers, EveryDataKindRunsToItsEnd) {
  for (std::int32_t dataType :
       {kDataTypeElevation, kDataTypeForces, kDataTypeForcesAndMoments, kDataTypeRunUpDown}) {
    TTempFolder folder;
    auto m = MakeElevationModel(folder, 2);
    m.Choices.DataType = dataType;
    m.Choices.Pos1 = 0.1;
    m.Choices.Pos2 = 0.5;
    m.Choices.MomentPosDirection = 1;
    m.Inputs.SampleFreq.assign(2, 20.0);
    m.Options.EnableDownSamplingElevationsDefault = false;
    WriteSeaFiles(m);
    TTimeSeriesRunEnvironment env;
    env.NumberOfProcessors = 2;
    TTimeSeriesDriver d(m, env);
    ASSERT_TRUE(RunRealToEnd(d)) << dataType;
    EXPECT_TRUE(d.FailureMessage().empty()) << dataType << ": " << d.FailureMessage();
    const auto& rows = m.Tables.TimeDomain.Rows;
    ASSERT_EQ(rows.size(), dataType == kDataTypeForcesAndMoments ? 2u : 4u) << dataType;
    for (const auto& row : rows) EXPECT_GT(row.Cells.size(), 3u) << dataType;
    for (const auto& line : m.Tables.ErrorStrList) ADD_FAILURE() << dataType << ": " << line;

    TTimeSeriesDriver again(m, env);
    EXPECT_TRUE(again.Begin()) << dataType;  // nothing changed: no worker
    EXPECT_EQ(again.FilesToCalc(), 0) << dataType;
    EXPECT_EQ(m.Tables.TimeDomain.Rows.size(), rows.size());
  }
}

}  // namespace
}  // namespace marelog::testing
