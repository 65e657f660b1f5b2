#include "types/worker_thread.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>

#include "types/atomic_file.h"
#include "types/vector_state.h"

TWorkerThread::~TWorkerThread() {
  // Derived workers must have been joined (TWorkerPtr does it); this is the last safety net for
  // a worker that never started or already ended.
  Join();
}

void TWorkerThread::Join() {
  if (!thread_.joinable()) return;
  if (!ResultsPicked.load()) GiveUp();
  {
    const std::lock_guard<std::mutex> lock(pickedMutex_);
    quit_ = true;
  }
  picked_.notify_all();
  thread_.join();
}

void TWorkerThread::StartNextFile() {
  if (!thread_.joinable()) {
    Start();
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(pickedMutex_);
    ThreadFinishedCalc.store(false);
    CalcSuccesFull.store(false);
    StopWhenPossible.store(false);
    Terminated.store(false);
    ResultsPicked.store(false);
    FailureMessage.clear();
    ++file_;
  }
  SetJob(std::string());  // the last file's step text is not the new file's
  picked_.notify_all();
}

void TWorkerThread::WakeFinished() {
  // Taking the lock orders the flag before the worker's test of it, so no wake-up is lost.
  { const std::lock_guard<std::mutex> lock(pickedMutex_); }
  picked_.notify_all();
}

void TWorkerThread::MarkResultsPicked() {
  ResultsPicked.store(true);
  WakeFinished();
}

void TWorkerThread::Start() {
  if (thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(pickedMutex_);
    quit_ = false;
  }
  // A worker started for a post-analysis step writes as the step does (TRegularFilesOnly).
  // It begins with clean vector registers: a thread inherits them from the one that starts it,
  // and a window thread's drawing leaves their upper halves in use (see vector_state.h).
  thread_ = std::thread([this, scopes = TWriterScopeCarrier()] {
    ClearUpperVectorState();
    scopes.Run([this] { Execute(); });
  });
}

void TWorkerThread::GiveUp() {
  Terminate();
  StopWhenPossible.store(true);
  ResultsPicked.store(true);
  WakeFinished();
}

std::string TWorkerThread::Job() const {
  std::lock_guard<std::mutex> lock(jobMutex_);
  return job_;
}

void TWorkerThread::SetJob(std::string job) {
  std::lock_guard<std::mutex> lock(jobMutex_);
  job_ = std::move(job);
}

namespace {

// logind answers within milliseconds; a bus that does not is given up quickly so that a worker
// never waits on it.
constexpr std::uint64_t kInhibitTimeoutUsec = 2'000'000;

// Waits until the bus connection is authenticated, no longer than the timeout (sd-bus itself
// would wait for its own, much longer, authentication timeout).
bool BusReady(sd_bus* bus) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::microseconds(kInhibitTimeoutUsec);
  for (;;) {
    const int ready = sd_bus_is_ready(bus);
    if (ready != 0) return ready > 0;
    const int processed = sd_bus_process(bus, nullptr);
    if (processed < 0) return false;
    if (processed > 0) continue;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (sd_bus_wait(bus, static_cast<std::uint64_t>(left.count())) < 0) return false;
  }
}

}  // namespace

TKeepAwake::TKeepAwake() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) {
    sd_bus_unref(bus);
    return;
  }
  if (!BusReady(bus)) {
    sd_bus_close_unref(bus);
    return;
  }
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  if (sd_bus_message_new_method_call(bus, &call, "org.freedesktop.login1",
                                     "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                     "Inhibit") >= 0 &&
      sd_bus_message_append(call, "ssss", "sleep:idle", "Marelog3", "A long analysis is running",
                            "block") >= 0 &&
      sd_bus_call(bus, call, kInhibitTimeoutUsec, &error, &reply) >= 0) {
    int fd = -1;
    // The descriptor belongs to the reply: a copy of it is kept.
    if (sd_bus_message_read(reply, "h", &fd) >= 0 && fd >= 0) {
      fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    }
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_flush_close_unref(bus);
}

TKeepAwake::~TKeepAwake() {
  if (fd_ >= 0) ::close(fd_);
}

void LowerThisThreadBelowTheMainThread() {
  sched_param param{};
  param.sched_priority = 0;
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), TWorkerThread::WorkerNice());
}

int TWorkerThread::WorkerNice() {
  // The main thread's own value (its thread id is the process id), whichever thread starts the
  // worker: a worker started by the post-analysis runner sits where one from a window does.
  errno = 0;
  const int main = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  const int base = (main == -1 && errno != 0) ? 0 : main;
  return std::min(19, base + kWorkerNiceSteps);
}

void TWorkerThread::MarkCalcFailed() {
  CalcSuccesFull.store(false);
  ThreadFinishedCalc.store(true, std::memory_order_release);
}

void TWorkerThread::Execute() {
  // Below the windows but with a fair share of a busy core (see kWorkerNiceSteps): the normal
  // policy, a few nice steps below the main thread (SCHED_IDLE would run the work only on an
  // otherwise idle core). A refusal leaves the priority the thread was started with.
  if (idlePriority_.load()) LowerThisThreadBelowTheMainThread();
  [[maybe_unused]] TKeepAwake keepAwake;
  std::uint64_t file = 0;
  for (;;) {
    try {
      CalcSingleFile();
    } catch (const std::exception& e) {
      FailureMessage = e.what();
      MarkCalcFailed();
    } catch (...) {
      FailureMessage = "Unknown error";
      MarkCalcFailed();
    }
    {
      // A body that failed early may already have been picked and restarted: the flag then
      // belongs to the next file.
      const std::lock_guard<std::mutex> lock(pickedMutex_);
      if (file_ == file) ThreadFinishedCalc.store(true, std::memory_order_release);
    }
    if (onFinished_) onFinished_();
    if (!WaitForNextFile(file)) return;
  }
}

bool TWorkerThread::WaitForNextFile(std::uint64_t& File) {
  // The owner may take any time to pick; the wait ends as soon as it has (or gave the file up).
  std::unique_lock<std::mutex> lock(pickedMutex_);
  while (!ResultsPicked.load() && file_ == File && !quit_)
    picked_.wait_for(lock, std::chrono::milliseconds(100));
  if (!keep_) return false;
  // A kept thread waits for the next file, or for Join.
  picked_.wait(lock, [&] { return file_ != File || quit_; });
  if (quit_) return false;
  File = file_;
  return true;
}
