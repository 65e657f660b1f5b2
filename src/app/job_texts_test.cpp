// The filtering and the elevation workers name their steps alike: each names its texts in its own
// namespace, so one unit can hold both and each keeps its text.
#include <gtest/gtest.h>

#include "analysis/timeseries/elevation_worker.h"
#include "processing/filtering_worker.h"

namespace {

TEST(JobTexts, EachWorkerKeepsItsOwnTextBesideTheOther) {
  EXPECT_STREQ(filtering_jobs::kJobReadingData, "Reading data");
  EXPECT_STREQ(elevation_jobs::kJobReadingData, ": Reading Data");
}

}  // namespace
