/*
 * Replaces the workers with a log, so each test can compare the exact order of hook calls. A test
 * marks files as finished by hand and calls Poll itself, which makes every scheduling step
 * repeatable without threads or timers.
 */
#include "analysis/shared/run_scheduler.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(RunScheduler, ElapsedTimeUsesAMonotonicDurationModuloOneDay) {
  using namespace std::chrono;
  EXPECT_EQ(ElapsedTimeText(seconds(3725)), "01:02:05");
  EXPECT_EQ(ElapsedTimeText(hours(25) + seconds(1)), "01:00:01");
  EXPECT_EQ(ElapsedTimeText(seconds(0)), "00:00:00");
}

// The hooks capture this, so the log has to outlive the scheduler and must not be moved.
struct TLog {
  std::vector<std::string> Events;
  std::set<int> Finished;
  TRunScheduler::THooks Hooks() {
    // The order of these lambdas must match the member order of THooks, since several share one
    // signature and a swap would still compile.
    return {[this](int f) { Events.push_back("start " + std::to_string(f)); },
            [this](int f) { return Finished.count(f) > 0; },
            [this](int f) { Events.push_back("pick " + std::to_string(f)); },
            [this](int f) { Events.push_back("reuse " + std::to_string(f)); },
            [this](int f) { Events.push_back("give up " + std::to_string(f)); },
            [this] { Events.push_back("slot freed"); }};
  }
};

TEST(RunScheduler, OneProcessorFourFilesSecondUnchanged) {
  TLog log;
  TRunScheduler s({-1, 0, -1, -1}, 1, log.Hooks());
  EXPECT_EQ(s.Slots(), 1);
  EXPECT_FALSE(s.Begin());
  EXPECT_EQ(log.Events, (std::vector<std::string>{"start 0"}));
  EXPECT_FALSE(s.Poll(false));  // nothing finished yet
  log.Finished.insert(0);
  EXPECT_FALSE(s.Poll(false));
  // Re-using file 1 takes no slot, so the one freed by file 0 goes on to file 2 in the same poll.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"start 0", "pick 0", "reuse 1", "start 2"}));
  log.Finished.insert(2);
  EXPECT_FALSE(s.Poll(false));
  log.Finished.insert(3);
  EXPECT_TRUE(s.Poll(false));
  EXPECT_EQ(log.Events, (std::vector<std::string>{"start 0", "pick 0", "reuse 1", "start 2",
                                                  "pick 2", "start 3", "pick 3", "slot freed"}));
}

TEST(RunScheduler, SlotsFillInOrderAndTrailingUnchangedFilesAreReused) {
  TLog log;
  TRunScheduler s({1, -1, -1, -1, 0}, 2, log.Hooks());
  s.Begin();
  EXPECT_EQ(log.Events, (std::vector<std::string>{"reuse 0", "start 1", "start 2"}));
  // File 2 ends before file 1; its slot goes to file 3 while file 1 keeps running.
  log.Finished = {2};
  s.Poll(false);
  log.Finished = {1, 2, 3};
  EXPECT_TRUE(s.Poll(false));
  // Picking file 1 finds only file 4 to re-use, so its slot is freed before file 3 is picked in
  // the same poll.
  EXPECT_EQ(log.Events,
            (std::vector<std::string>{"reuse 0", "start 1", "start 2", "pick 2", "start 3",
                                      "pick 1", "reuse 4", "slot freed", "pick 3", "slot freed"}));
  // Without files to calculate everything is re-used at once.
  TLog all;
  TRunScheduler none({0, 1}, 8, all.Hooks());
  EXPECT_EQ(none.Slots(), 0);
  EXPECT_TRUE(none.Begin());
  EXPECT_EQ(all.Events, (std::vector<std::string>{"reuse 0", "reuse 1"}));
}

TEST(RunScheduler, StopGivesUpEveryRunningFile) {
  TLog log;
  TRunScheduler s({-1, -1, -1}, 2, log.Hooks());
  s.Begin();
  EXPECT_TRUE(s.Poll(true));
  // File 2 was never started, so it gets no give-up call.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"start 0", "start 1", "give up 0", "give up 1"}));
}

}  // namespace
