/*
 * Checks the joining of error texts and the status object that a worker hands to its steps, both
 * with all members empty and with all members connected.
 */
#include "analysis/shared/worker_status.h"

#include <gtest/gtest.h>

namespace {

TEST(StepErrorText, JoinsTitleAndCauseWithOneSeparator) {
  // Causes come with and without a leading blank; the text has one separator either way.
  EXPECT_EQ(StepErrorText("Error in bandpass filtering",
                          " The filtered series is shorter than one FFT block."),
            "Error in bandpass filtering. The filtered series is shorter than one FFT block.");
  EXPECT_EQ(StepErrorText("Error in reading data", "Cannot open file /a"),
            "Error in reading data. Cannot open file /a");
}

TEST(WorkerStatus, EmptyMembersReportNothingAndNeverStop) {
  const TWorkerStatus quiet;
  EXPECT_FALSE(quiet.StopRequested());
  quiet.SetJob("Reading Data");
  quiet.SetProgress(0.5);
  std::atomic<bool> stop{false};
  std::atomic<double> progress{0.0};
  std::string job;
  // The members are filled in declaration order: Stop, Job, Progress. The object holds pointers
  // and a reference to the locals above, which must outlive it.
  const TWorkerStatus s{&stop, [&job](const std::string& t) { job = t; }, &progress};
  s.SetJob("Cross Spectral Analysis");
  s.SetProgress(0.25);
  EXPECT_EQ(job, "Cross Spectral Analysis");
  EXPECT_EQ(progress.load(), 0.25);
  EXPECT_FALSE(s.StopRequested());
  // The change is seen through the stored pointer, although s was built earlier.
  stop = true;
  EXPECT_TRUE(s.StopRequested());
}

}  // namespace
