#include "types/worker_thread.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <exception>

TWorkerThread::~TWorkerThread() {
  // Derived workers must have been joined (TWorkerPtr does it); this is the last safety net for
  // a worker that never started or already ended.
  Join();
}

void TWorkerThread::Join() {
  if (!thread_.joinable()) return;
  if (!ResultsPicked.load()) GiveUp();
  thread_.join();
}

void TWorkerThread::Start() {
  if (thread_.joinable()) return;
  thread_ = std::thread([this] { Execute(); });
}

void TWorkerThread::GiveUp() {
  Terminate();
  StopWhenPossible.store(true);
  ResultsPicked.store(true);
}

std::string TWorkerThread::Job() const {
  std::lock_guard<std::mutex> lock(jobMutex_);
  return job_;
}

void TWorkerThread::SetJob(std::string job) {
  std::lock_guard<std::mutex> lock(jobMutex_);
  job_ = std::move(job);
}

void TWorkerThread::MarkCalcFailed() {
  CalcSuccesFull.store(false);
  ThreadFinishedCalc.store(true, std::memory_order_release);
}

void TWorkerThread::Execute() {
  // Idle priority keeps the windows responsive; a refusal leaves the normal priority.
  sched_param param{};
  param.sched_priority = 0;
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
  [[maybe_unused]] TKeepAwake keepAwake;
  try {
    CalcSingleFile();
  } catch (const std::exception& e) {
    FailureMessage = e.what();
    MarkCalcFailed();
  } catch (...) {
    FailureMessage = "Unknown error";
    MarkCalcFailed();
  }
  WaitForResultsPicked();
}

void TWorkerThread::WaitForResultsPicked() {
  ThreadFinishedCalc.store(true, std::memory_order_release);
  // The owner may take any time to pick; the loop ends as soon as it has (or gave the file up).
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (!ResultsPicked.load());
}
