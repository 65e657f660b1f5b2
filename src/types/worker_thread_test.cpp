#include "types/worker_thread.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "testing/test_support.h"

namespace {

// A worker whose body runs until told to stop or until it has counted to `steps`.
class TCountingWorker : public TWorkerThread {
 public:
  explicit TCountingWorker(int steps, bool fail = false) : steps_(steps), fail_(fail) {}
  int Result = 0;

 protected:
  void CalcSingleFile() override {
    SetJob("Counting");
    for (int i = 0; i < steps_; ++i) {
      if (StopRequested()) {
        MarkCalcFailed();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++Result;
    }
    if (fail_) throw std::runtime_error("Error reading file");
    CalcSuccesFull = true;
  }

 private:
  int steps_;
  bool fail_;
};

::testing::AssertionResult WaitFinished(const TWorkerThread& w) {
  return marelog::testing::WaitUntil([&] { return w.IsFinished(); }, "the worker to finish");
}

// Records the scheduling of its own thread.
class TPriorityWorker : public TWorkerThread {
 public:
  int Policy = -1;
  int Nice = -100;

 protected:
  void CalcSingleFile() override {
    Policy = sched_getscheduler(0);
    errno = 0;
    Nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    CalcSuccesFull = true;
  }
};

}  // namespace

// A worker runs below the windows' thread but keeps a fair share of a busy core: the normal
// policy (never SCHED_IDLE), at most four nice steps below the main thread (at least about a
// quarter of a core against one program at the main thread's priority).
TEST(WorkerThread, RunsUnderTheNormalPolicyAFewNiceStepsBelowTheMainThread) {
  const int main = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  ASSERT_LT(main, 19) << "the tests run at the lowest priority already";
  TPriorityWorker w;
  w.Start();
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_EQ(w.Policy, SCHED_OTHER);
  EXPECT_GT(w.Nice, main);
  EXPECT_LE(w.Nice, main + 4);
}

TEST(WorkerThread, SuccessIsPickedOnce) {
  TCountingWorker w(5);
  w.Start();
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_TRUE(w.CalcSuccesFull);
  EXPECT_EQ(w.Result, 5);
  EXPECT_EQ(w.Job(), "Counting");
  w.ResultsPicked = true;
}

TEST(WorkerThread, ExceptionMarksFailureAndStillHandsOver) {
  TCountingWorker w(1, /*fail=*/true);
  w.Start();
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_FALSE(w.CalcSuccesFull);
  w.ResultsPicked = true;
}

TEST(WorkerThread, GiveUpEndsARunningWorker) {
  auto w = MakeWorker<TCountingWorker>(1000000);
  w->Start();
  w->GiveUp();
  ASSERT_TRUE(WaitFinished(*w));
  EXPECT_FALSE(w->CalcSuccesFull);
  EXPECT_LT(w->Result, 1000000);
  w.reset();  // joins the thread before the worker goes

  // Dropping a running worker without giving it up first is safe too.
  auto running = MakeWorker<TCountingWorker>(1000000);
  running->Start();
  running.reset();
}

TEST(WorkerThread, ResultsPickedEarlyStillFinishes) {
  TCountingWorker w(3);
  w.ResultsPicked = true;
  w.Start();
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_TRUE(w.CalcSuccesFull);
}

namespace {

// A worker whose body adds its input to a buffer that it keeps from file to file, and records
// the thread it ran on.
class TKeptWorker : public TWorkerThread {
 public:
  int Input = 0;
  bool Fail = false;
  std::vector<int> Buffer;
  int Sum = 0;
  std::thread::id Thread;

 protected:
  void CalcSingleFile() override {
    Thread = std::this_thread::get_id();
    if (Fail) throw std::runtime_error("bad file");
    Buffer.assign(static_cast<std::size_t>(Input), 1);
    Sum = 0;
    for (int v : Buffer) Sum += v;
    CalcSuccesFull = true;
  }
};

}  // namespace

// One kept worker runs a sequence of files on one thread: each file's result is its own (a
// failed file in the middle does not leak into the next), the buffer keeps its capacity, the
// finish callback runs once per file, and dropping the waiting worker ends its thread.
TEST(WorkerThread, KeptWorkerRunsFileAfterFileOnOneThread) {
  struct TFile {
    int Input;
    bool Fail;
  };
  const std::vector<TFile> files = {{1000, false}, {10, false}, {5, true}, {300, false}};
  std::mutex m;
  std::condition_variable cv;
  int finishedCalls = 0;
  auto w = MakeWorker<TKeptWorker>();
  w->KeepForNextFile();
  w->SetOnFinished([&] {
    const std::lock_guard<std::mutex> lock(m);
    ++finishedCalls;
    cv.notify_all();
  });
  std::thread::id first;
  for (std::size_t k = 0; k < files.size(); ++k) {
    w->Input = files[k].Input;
    w->Fail = files[k].Fail;
    if (k == 0) {
      w->Start();
    } else {
      w->StartNextFile();
    }
    {
      std::unique_lock<std::mutex> lock(m);
      ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10),
                              [&] { return finishedCalls == static_cast<int>(k) + 1; }));
    }
    ASSERT_TRUE(w->IsFinished());
    EXPECT_EQ(w->CalcSuccesFull.load(), !files[k].Fail) << "file " << k;
    if (!files[k].Fail) {
      EXPECT_EQ(w->Sum, files[k].Input) << "file " << k;
    }
    EXPECT_GE(w->Buffer.capacity(), 1000u) << "file " << k;
    if (k == 0) first = w->Thread;
    EXPECT_EQ(w->Thread, first) << "file " << k;
    w->MarkResultsPicked();
  }
  const auto t0 = std::chrono::steady_clock::now();
  w.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

// A kept worker given up in the middle of a file ends on Join, like any other.
TEST(WorkerThread, KeptWorkerGivenUpEnds) {
  auto w = MakeWorker<TCountingWorker>(1000000);
  w->KeepForNextFile();
  w->Start();
  w->GiveUp();
  ASSERT_TRUE(WaitFinished(*w));
  EXPECT_FALSE(w->CalcSuccesFull);
  w.reset();
}

namespace {

// Points the system bus at an address for one test.
class TSystemBus {
 public:
  explicit TSystemBus(const std::string& address) {
    if (const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) old_ = old;
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
  }
  ~TSystemBus() {
    if (old_) {
      ::setenv("DBUS_SYSTEM_BUS_ADDRESS", old_->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
  }

 private:
  std::optional<std::string> old_;
};

}  // namespace

// Without a bus, and with a bus that never answers, keeping awake does nothing, and does it
// within its short timeout; the worker runs as always.
TEST(KeepAwake, NoAnsweringBusDoesNothing) {
  marelog::testing::TempDir dir;
  {
    const TSystemBus bus("unix:path=" + (dir / "none").string());
    const TKeepAwake awake;
    EXPECT_FALSE(awake.Active());
    TCountingWorker w(3);
    w.Start();
    ASSERT_TRUE(WaitFinished(w));
    EXPECT_TRUE(w.CalcSuccesFull);
    w.ResultsPicked = true;
  }
  // A socket that accepts the connection and then stays silent.
  const std::string path = (dir / "silent").string();
  const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(server, 4), 0);
  {
    const TSystemBus bus("unix:path=" + path);
    const TKeepAwake awake;
    EXPECT_FALSE(awake.Active());
  }
  ::close(server);
}
