#pragma once
// The protocol every per-file worker follows.
//
// The owner creates a worker, hands it its input (a deep copy), calls Start, polls
// ThreadFinishedCalc, copies the results with the worker's Pick routine, then sets ResultsPicked.
// To give a running file up it calls GiveUp (Terminate, StopWhenPossible, ResultsPicked, in that
// order) and does not pick. The owner keeps the worker alive until then: the worker never frees
// itself. Owners hold workers in a TWorkerPtr (MakeWorker), whose deleter gives a still running
// worker up and joins its thread before the derived object is destroyed. A finished worker
// waits for ResultsPicked: MarkResultsPicked, GiveUp and Join wake it at once; an owner that
// only sets the flag is seen within 100 ms.
//
// A run keeps one worker per slot for its whole length: the owner calls KeepForNextFile before
// Start, and after each pick passes the next file's input and calls StartNextFile; the thread
// waits between files instead of ending, and the worker object keeps the capacity of its arrays.
// Join (or the deleter) ends a waiting thread at once. OnFinished, when set before Start, runs on
// the worker's thread as soon as a file's body has ended, so that the owner can pick and hand
// the slot its next file without waiting for a timer.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Puts the calling thread under the normal scheduling policy, TWorkerThread::kWorkerNiceSteps
// nice steps below the main thread: below the windows, with a fair share of a busy core. A thread
// that the program waits for (a worker, the update check at the end) must not be SCHED_IDLE,
// which runs it only when a core is otherwise idle. A refusal leaves the thread as it was.
void LowerThisThreadBelowTheMainThread();

class TWorkerThread {
 public:
  TWorkerThread() = default;
  virtual ~TWorkerThread();
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  // How far a worker's thread sits below the program's main thread, in nice steps (normal
  // scheduling policy). The scheduler shares a busy core by weight, 1.25 times less per step:
  // four steps give a worker about 29 % of a core that one program at the main thread's priority
  // also wants (3.4 times its time alone). The price: the windows' thread gets about 71 % of a
  // core a worker fills, not all of it, so drawing that takes 10 ms alone takes up to 14 ms
  // while the workers fill every core. Lower priorities starve the analyses whenever anything
  // else runs (nice 15: 3.4 % of such a core, 29 times the time alone). bench_worker_priority
  // measures both: a 3D analysis 3.3 times as long beside a busy loop on its core (33 times at
  // nice 15), and the main thread woken at most 21 ms late with eight workers on its core.
  static constexpr int kWorkerNiceSteps = 4;
  // The nice value of a worker's thread: the main thread's plus kWorkerNiceSteps, at most 19.
  static int WorkerNice();
  // Begins Execute in a new thread at low priority. Calling it twice has no effect.
  void Start();
  // Whether workers started from now on lower their thread to WorkerNice (under the normal
  // policy; the default). Benchmarks on a shared machine turn it off so that their clocks
  // measure the analysis, not the other processes that lower threads give way to.
  static void UseIdlePriority(bool Idle) { idlePriority_.store(Idle); }
  // Owner, before Start: the thread waits for StartNextFile after each pick instead of ending.
  void KeepForNextFile() { keep_ = true; }
  // Owner, before Start: called on the worker's thread when a file's body has ended (it must
  // only wake the owner, e.g. notify a condition variable or post a queued call).
  void SetOnFinished(std::function<void()> Callback) { onFinished_ = std::move(Callback); }
  // Owner, after the pick (ResultsPicked set) and after passing the next input: clears the
  // flags and runs the body again on the kept thread (starts the thread when it never started).
  void StartNextFile();
  // Sets the Terminated flag that the body tests between steps.
  void Terminate() { Terminated.store(true); }
  // Terminate, StopWhenPossible, ResultsPicked: the worker ends without being picked.
  void GiveUp();
  // Sets ResultsPicked after the owner's pick and wakes the finished worker.
  void MarkResultsPicked();
  bool Started() const { return thread_.joinable(); }
  // Gives the worker up unless its results were picked, then waits for its thread to end.
  void Join();

  // Worker-written: the body has ended (success or failure). Stored with release semantics,
  // so every result field written before it is visible to an owner that loads it (acquire).
  bool IsFinished() const { return ThreadFinishedCalc.load(std::memory_order_acquire); }

  std::atomic<bool> ThreadFinishedCalc{false};
  std::atomic<bool> CalcSuccesFull{false};
  // Owner-written.
  std::atomic<bool> ResultsPicked{false};
  std::atomic<bool> StopWhenPossible{false};
  std::atomic<bool> Terminated{false};

  // The text of the current step, shown beside the file's progress bar.
  std::string Job() const;
  void SetJob(std::string job);

 protected:
  // The per-file body. Exceptions that escape it mark the calculation failed and their message
  // becomes FailureMessage.
  virtual void CalcSingleFile() = 0;
  // The body's error exit: CalcSuccesFull false, ThreadFinishedCalc true.
  void MarkCalcFailed();
  // True when the owner asked the body to stop.
  bool StopRequested() const { return Terminated.load() || StopWhenPossible.load(); }
  // Set by Execute when an exception escaped the body.
  std::string FailureMessage;

 private:
  void Execute();
  // After a file: waits for the pick; a kept thread then waits for the next file (true) or
  // for Join (false).
  bool WaitForNextFile(std::uint64_t& File);
  void WakeFinished();
  mutable std::mutex jobMutex_;
  std::mutex pickedMutex_;
  std::condition_variable picked_;
  std::uint64_t file_ = 0;  // counts StartNextFile calls (under pickedMutex_)
  bool quit_ = false;       // Join: a waiting thread ends (under pickedMutex_)
  bool keep_ = false;
  std::function<void()> onFinished_;
  static inline std::atomic<bool> idlePriority_{true};
  std::string job_;
  std::thread thread_;
};

struct TWorkerDeleter {
  void operator()(TWorkerThread* worker) const {
    worker->Join();
    delete worker;
  }
};
template <typename T>
using TWorkerPtr = std::unique_ptr<T, TWorkerDeleter>;

template <typename T, typename... Args>
TWorkerPtr<T> MakeWorker(Args&&... args) {
  return TWorkerPtr<T>(new T(std::forward<Args>(args)...));
}

// Keeps the machine from sleeping while it lives: takes a logind "sleep:idle" inhibitor over the
// system bus and releases it when it goes. Where no bus or logind answers (within a short
// time), or the inhibitor is refused, it does nothing; it never raises.
class TKeepAwake {
 public:
  TKeepAwake();
  ~TKeepAwake();
  TKeepAwake(const TKeepAwake&) = delete;
  TKeepAwake& operator=(const TKeepAwake&) = delete;
  // True while the inhibitor is held.
  bool Active() const { return fd_ >= 0; }

 private:
  int fd_ = -1;  // the inhibitor: held open, closed to release
};
