#pragma once
// How the post-analysis drivers of the program wait for a step's worker.
#include <atomic>

#include "types/worker_thread.h"

// Starts Worker and waits for its body to end. The wait wakes at the worker's end (its
// OnFinished, which must not be set elsewhere) and every 50 ms to look at Stop (the run's
// PostRunStopFlag; null: never); once Stop is true the worker is told to stop and the wait goes
// on until its body has ended, which a worker does at its next step. False when it was stopped.
bool StartAndWaitForWorker(TWorkerThread& Worker, const std::atomic<bool>* Stop);
