#include "acquisition/run_state.h"

#include <gtest/gtest.h>

namespace {

TEST(RunState, RingIndexSteps) {
  struct Case {
    std::int64_t index, size, forward, backward;
  };
  for (const Case& c : {Case{-1, 5, 0, -2}, Case{0, 5, 1, 4}, Case{3, 5, 4, 2}, Case{4, 5, 0, 3},
                        Case{0, 1, 0, 0}}) {
    std::int64_t i = c.index;
    TAcquisitionRunState::BitCycle(i, c.size);
    EXPECT_EQ(i, c.forward) << c.index << " of " << c.size;
    if (c.index >= 0) {
      i = c.index;
      TAcquisitionRunState::InvBitCycle(i, c.size);
      EXPECT_EQ(i, c.backward) << c.index << " of " << c.size;
    }
  }
}

// The first failure wins; idle (-1) and running (0) give way to any stop code.
TEST(RunState, FirstStopCodeWins) {
  TAcquisitionRunState s;
  EXPECT_EQ(s.CurrentError(), -1);
  EXPECT_TRUE(s.RaiseError(9));  // a write failure after the normal end is not lost
  EXPECT_FALSE(s.RaiseError(1));
  EXPECT_EQ(s.CurrentError(), 9);
  s.Error = 0;
  EXPECT_TRUE(s.RaiseError(2));
  EXPECT_FALSE(s.RaiseError(3));
  EXPECT_EQ(s.CurrentError(), 2);
  EXPECT_TRUE(s.Stopped());
}

TEST(RunState, RingsAndOverwriteCheck) {
  TAcquisitionRunState s;
  s.NumberOfChannels = 3;
  s.NumberOfOutputRulesToStore = 1;
  s.SoftwareBufferSize = 8;
  s.AllocateRings();
  EXPECT_EQ(s.DataBuffer.Rows(), 8);
  EXPECT_EQ(s.DataBuffer.Columns(), 4);
  s.DataBuffer.Store(7, 3, 2.5);
  double row[4];
  s.DataBuffer.LoadRow(7, 4, row);
  EXPECT_EQ(row[3], 2.5);
  EXPECT_EQ(s.DataBufferIncludingCalibFunction.Load(7, 3), 0.0);
  // Scans from 10 on lie in rows that scan 18 (published 18, next written) overwrites.
  s.PublishSampleNo(17);
  EXPECT_FALSE(s.ScansOverwritten(10));
  s.PublishSampleNo(18);
  EXPECT_TRUE(s.ScansOverwritten(10));
  EXPECT_FALSE(s.ScansOverwritten(11));
  EXPECT_THROW(s.DataBuffer.Resize(-1, 2), std::exception);
}

}  // namespace
