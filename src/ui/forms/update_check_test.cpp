#include "ui/forms/update_check.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "testing/qt_wait.h"
#include "types/worker_thread.h"
#include "ui/forms/update_check_test_support.h"
#include "ui/update_check.h"

namespace {

// Waits until the check has ended and its thread is gone.
::testing::AssertionResult WaitFinished(TThreadCheckUpdates& thread) {
  ::testing::AssertionResult finished = marelog::testing::QtWaitUntil(
      [&] { return thread.ThreadFinished.load(); }, "the update check to end");
  if (finished && !thread.wait(QDeadlineTimer(std::chrono::seconds(120))))
    return ::testing::AssertionFailure() << "the thread of the ended check still runs";
  return finished;
}

// The scheduling policy and nice value of this process's thread whose kernel name is Name, read
// from outside the thread.
std::optional<std::pair<int, int>> SchedulingOfThread(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm != name) continue;
    const auto tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    return std::pair{sched_getscheduler(tid), nice};
  }
  return std::nullopt;
}

TEST(UpdateCheckThread, FetchesANewerVersionFromTheServer) {
  TLoopbackHttpServer server(TLoopbackHttpServer::TMode::Answer, "Version 3.9 (release)\r\n");
  // A generous read time-out: a loaded machine must not turn an answer into a silence.
  TThreadCheckUpdates thread(server.Url(), 60000);
  ASSERT_TRUE(WaitFinished(thread));
  EXPECT_TRUE(thread.SuccesfullyChecked);
  EXPECT_EQ(thread.NewestVersionStr, "3.9");
  EXPECT_TRUE(IsNewerVersion(thread.NewestVersionStr.toStdString(), 3.863));
  EXPECT_EQ(server.Requests, 1);
}

TEST(UpdateCheckThread, TheSameVersionIsNoUpdate) {
  TLoopbackHttpServer server(TLoopbackHttpServer::TMode::Answer, "3.863\n");
  // A generous read time-out: a loaded machine must not turn an answer into a silence.
  TThreadCheckUpdates thread(server.Url(), 60000);
  ASSERT_TRUE(WaitFinished(thread));
  EXPECT_TRUE(thread.SuccesfullyChecked);
  EXPECT_EQ(thread.NewestVersionStr, "3.863");
  EXPECT_FALSE(IsNewerVersion(thread.NewestVersionStr.toStdString(), 3.863));
}

TEST(UpdateCheckThread, ASilentServerEndsAfterTheReadTimeOut) {
  TLoopbackHttpServer server(TLoopbackHttpServer::TMode::Silent);
  TThreadCheckUpdates thread(server.Url(), 300);
  ASSERT_TRUE(WaitFinished(thread));
  EXPECT_FALSE(thread.SuccesfullyChecked);
  EXPECT_TRUE(thread.NewestVersionStr.isEmpty());
}

// The program ends while the server keeps silent: neither quitting the thread nor freeing it waits
// for the (here an hour's) read time-out.
TEST(UpdateCheckThread, QuitOrDestructionEndsAPendingCheck) {
  TLoopbackHttpServer server(TLoopbackHttpServer::TMode::Silent);
  {
    TThreadCheckUpdates thread(server.Url(), 3600 * 1000);
    ASSERT_TRUE(marelog::testing::QtWaitUntil([&] { return server.Requests == 1; }, "the request"));
    thread.quit();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(std::chrono::seconds(120))))
        << "quitting did not end the pending check";
    EXPECT_TRUE(thread.ThreadFinished.load());
    EXPECT_FALSE(thread.SuccesfullyChecked);
    EXPECT_TRUE(thread.NewestVersionStr.isEmpty());
  }
  TThreadCheckUpdates pending(server.Url(), 3600 * 1000);
  ASSERT_TRUE(
      marelog::testing::QtWaitUntil([&] { return server.Requests == 2; }, "the second request"));
}

// A pending check sits below the windows, but is no SCHED_IDLE thread: cores that other programs
// keep busy would hardly run it, and the end of the program waits for it.
TEST(UpdateCheckThread, APendingCheckRunsUnderTheNormalPolicyBelowTheMainThread) {
  TLoopbackHttpServer server(TLoopbackHttpServer::TMode::Silent);
  TThreadCheckUpdates thread(server.Url(), 3600 * 1000);
  ASSERT_TRUE(marelog::testing::QtWaitUntil([&] { return server.Requests == 1; }, "the request"));
  // The kernel keeps 15 characters of the name Qt gives the thread (its class name).
  const auto scheduling = SchedulingOfThread(std::string("TThreadCheckUpdates").substr(0, 15));
  ASSERT_TRUE(scheduling) << "no thread of the check";
  EXPECT_EQ(scheduling->first, SCHED_OTHER);
  EXPECT_EQ(scheduling->second, TWorkerThread::WorkerNice());
}

TEST(UpdateCheckThread, AnErrorStatusOrNoServerFails) {
  {
    TLoopbackHttpServer server(TLoopbackHttpServer::TMode::Answer, "3.9", 404);
    TThreadCheckUpdates thread(server.Url(), 5000);
    ASSERT_TRUE(WaitFinished(thread));
    EXPECT_FALSE(thread.SuccesfullyChecked);
    EXPECT_TRUE(thread.NewestVersionStr.isEmpty());
  }
  // A port nobody listens on: the server that had it is gone.
  QString url;
  {
    TLoopbackHttpServer gone(TLoopbackHttpServer::TMode::Answer);
    url = gone.Url();
  }
  TThreadCheckUpdates thread(url, 2000);
  ASSERT_TRUE(WaitFinished(thread));
  EXPECT_FALSE(thread.SuccesfullyChecked);
}

}  // namespace
