#pragma once
// What an analysis worker reports while it runs (the job text and the progress of the file,
// read by the window while it polls) and the stop request its steps obey: one feedback object
// per worker, handed to every step. Every member may be left empty: then nothing is reported,
// and no stop is ever requested. A step that shares its work between threads still calls SetJob
// from one thread at a time.
//
// A step is a function that returns a TStepStatus: done, stopped, or failed with the text that
// joins the step's title and its cause (StepErrorText).
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

struct TWorkerStatus {
  const std::atomic<bool>* Stop = nullptr;
  std::function<void(const std::string&)> Job;
  std::atomic<double>* Progress = nullptr;

  bool StopRequested() const { return Stop != nullptr && Stop->load(std::memory_order_relaxed); }
  void SetJob(const std::string& text) const {
    if (Job) Job(text);
  }
  void SetProgress(double value) const {
    if (Progress != nullptr) Progress->store(value, std::memory_order_relaxed);
  }
};

// The error text of a failed step: its title and the cause joined by ". " (blanks that begin
// the cause are dropped), as in "Error in reading data. Cannot open file ...".
std::string StepErrorText(std::string_view Title, std::string_view Cause);

// The outcome of one step of a worker.
enum class TStepOutcome { Done, Stopped, Failed };
struct TStepStatus {
  TStepOutcome Outcome = TStepOutcome::Done;
  std::string Error;       // Failed: the text for the results (StepErrorText)
  bool WorstLevel = true;  // Failed: the results get reliability 3

  static TStepStatus Ok() { return {}; }
  static TStepStatus Stopped() { return {TStepOutcome::Stopped, {}, false}; }
  static TStepStatus Fail(std::string Text, bool Worst = true) {
    return {TStepOutcome::Failed, std::move(Text), Worst};
  }
  bool Continue() const { return Outcome == TStepOutcome::Done; }
};
