#pragma once
// The output-rule engine: switches analog outputs and digital output ports of the boards on and
// off by time or by input thresholds while a test runs and after it ends, and writes each
// rule's state into its column of the raw ring.
//
// The engine runs on the thread of its caller (a pacing thread or the main thread) and only one
// caller is active at a time. Outputs are written through a TOutputWriter; a write that fails
// keeps the rule's previous state, so the next call writes it again, and the failure text is
// kept for the owner to report.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "acquisition/acquisition_records.h"
#include "acquisition/run_state.h"

// Where rule outputs go: the boards' analog output channels and digital output ports.
class TOutputWriter {
 public:
  virtual ~TOutputWriter() = default;
  // False with a text when the value could not be written.
  virtual bool WriteAnalog(std::int32_t Board, std::int32_t Element, std::int32_t Channel,
                           double Value, std::string& ErrorText) = 0;
  // Lines holds one value (0 or 1) per line of the port; Word is their sum of value * 2^line.
  virtual bool WriteDigitalPort(std::int32_t Board, std::int32_t Port, std::uint32_t Word,
                                const std::vector<std::int32_t>& Lines, std::string& ErrorText) = 0;
};

// The per-test context the engine reads; filled by the run before the first call.
struct TOutputRuleContext {
  TAcquisitionRunState* State = nullptr;
  const TOutputRulePumpCtrlArray* Rules = nullptr;
  const TBoardArray* Boards = nullptr;  // the boards of the chosen manufacturer
  const std::vector<std::int64_t>* SampleNoBoards = nullptr;
  const std::vector<std::int64_t>* SampleBufferPlace = nullptr;
  const std::vector<bool>* BoardADSystemNeedsToBeUsed = nullptr;
  const bool* AllBoardsStopped = nullptr;
  TOutputWriter* Writer = nullptr;
  // A live value of a channel (raw volts, or calibrated when Calibrated) once the inputs are
  // stopped; false when it cannot be read (the ring's average is used then).
  std::function<bool(std::int32_t Channel, bool Calibrated, double& Value)> LiveValue;
};

class TOutputRuleEngine {
 public:
  static constexpr std::int64_t kBeforeFirstRow = std::numeric_limits<std::int64_t>::max();

  // Sizes the per-rule state: -1 nothing written yet, start state as a new test has it.
  void Reset(const TOutputRuleContext& Context);

  // Writes every enabled rule's stop value (the all-off state) and then marks every rule and
  // every digital line as not yet written. False when a write failed.
  bool WriteInitialOff();

  void ApplyOutputRules();

  // True when some enabled rule's last written state is on.
  bool AnyOutputOn() const;
  // Switches every enabled rule's output to its stop value, whatever its state; false when a
  // write failed. Used when the run ends without the engine's own end-of-test pass.
  bool ForceAllOff();

  const std::vector<std::int32_t>& OldPumpStatus() const { return OldPumpStatus_; }
  std::int64_t LastUpdatedOutputRuleSamleNo() const { return lastUpdated_; }
  // The text of the last failed write since the last call (empty when none), cleared by reading.
  std::string TakeWriteError();
  std::int32_t WriteFailures() const { return writeFailures_; }

  // Average of the newest Count values of a column, as a condition uses it (NaN when Count is 0).
  double ChannelAverage(std::int32_t Channel, std::int32_t FilterLength, bool Calibrated) const;

 private:
  bool WriteOutputs(const std::vector<std::int32_t>& States);
  std::int64_t NewestRowOfBoard(std::int32_t Board) const;

  TOutputRuleContext c_;
  std::vector<std::int32_t> OldPumpStatus_;
  std::vector<std::int64_t> SampleNoStartPump_;
  std::vector<bool> PumpHasBeenStarted_;
  std::vector<bool> AllowStartPumpAfterSamleProcess_;
  // [board][port][line]: last value written, -1 not known.
  std::vector<std::vector<std::vector<std::int32_t>>> OldDigitalOutputValues_;
  std::int64_t OldBufferPlaceOutputRule_ = kBeforeFirstRow;
  std::int64_t lastUpdated_ = 0;
  std::string writeError_;
  std::int32_t writeFailures_ = 0;
  std::vector<std::int32_t> newStatus_;  // reused by every call
};
