/*
 * Switches analog and digital outputs by rules while scans are taken, and records the state of
 * each enabled rule beside the channels in the ring. Reset has to run first, because the status
 * vectors share the index of the rule list. WriteInitialOff writes the off values and leaves the
 * states undecided (-1). Each ApplyOutputRules call then decides start, stop and forced off in
 * that order, writes changes through WriteOutputs, fills the rule columns and publishes the scan
 * number. It takes over the new states only when the writes succeeded.
 */
#include "acquisition/output_rules.h"

#include <cmath>
#include <tuple>

namespace {
constexpr std::int32_t kDefaultPortLines = 8;

// Falls back to 8 lines when the board reports no positive resolution for the port, so a port
// known only from a rule still has lines to set.
std::int32_t PortLines(const TBoardRecord& Board, std::int32_t Port) {
  const auto& res = Board.DigitalOutputCapabilities.Resolution;
  if (Port >= 0 && static_cast<std::size_t>(Port) < res.size() && res[Port] > 0) return res[Port];
  return kDefaultPortLines;
}
}  // namespace

void TOutputRuleEngine::Reset(const TOutputRuleContext& Context) {
  c_ = Context;
  const std::size_t n = c_.Rules ? c_.Rules->size() : 0;
  OldPumpStatus_.assign(n, 0);
  SampleNoStartPump_.assign(n, 0);
  PumpHasBeenStarted_.assign(n, false);
  AllowStartPumpAfterSamleProcess_.assign(n, true);
  newStatus_.assign(n, 0);
  OldDigitalOutputValues_.clear();
  if (c_.Boards) {
    OldDigitalOutputValues_.resize(c_.Boards->size());
    for (std::size_t b = 0; b < c_.Boards->size(); ++b) {
      const TBoardRecord& board = (*c_.Boards)[b];
      std::int32_t ports = board.DigitalOutputCapabilities.NumberOfSubSystems;
      // Ports a rule names beyond the capabilities still get their lines.
      for (const auto& rule : *c_.Rules) {
        if (rule.Enabled && rule.OutputCtrlMethod == 1 && rule.BoardNo == static_cast<int>(b)) {
          // A rule on port 2 of a board that reports one port gives 3 ports here.
          ports = std::max(ports, rule.SubSystemNo + 1);
        }
      }
      OldDigitalOutputValues_[b].resize(std::max(ports, 0));
      for (std::int32_t p = 0; p < ports; ++p) {
        OldDigitalOutputValues_[b][p].assign(PortLines(board, p), 0);
      }
    }
  }
  OldBufferPlaceOutputRule_ = kBeforeFirstRow;
  lastUpdated_ = 0;
  writeError_.clear();
  writeFailures_ = 0;
}

bool TOutputRuleEngine::WriteInitialOff() {
  std::vector<std::int32_t> off(OldPumpStatus_.size(), 0);
  bool ok = true;
  if (!off.empty()) ok = WriteOutputs(off);
  // With -1 as the old state, the first decision of 0 or 1 counts as a change and is written.
  // Until then the stop conditions skip the rule and WriteOutputs leaves it out.
  std::fill(OldPumpStatus_.begin(), OldPumpStatus_.end(), -1);
  // Lines the start wrote are 0; a line no rule ever sets keeps that 0 in later port words.
  return ok;
}

bool TOutputRuleEngine::AnyOutputOn() const {
  for (std::size_t i = 0; i < OldPumpStatus_.size(); ++i) {
    if ((*c_.Rules)[i].Enabled && OldPumpStatus_[i] == 1) return true;
  }
  return false;
}

// Writes the stop values whatever the known states are. After a failed write the states stay as
// they were, so AnyOutputOn still reports an output that was on and the call can be repeated.
bool TOutputRuleEngine::ForceAllOff() {
  std::vector<std::int32_t> off(OldPumpStatus_.size(), 0);
  if (off.empty()) return true;
  if (!WriteOutputs(off)) return false;
  OldPumpStatus_ = off;
  return true;
}

std::string TOutputRuleEngine::TakeWriteError() {
  std::string text;
  // The swap leaves the member empty, so each failure text is handed out once.
  text.swap(writeError_);
  return text;
}

std::int64_t TOutputRuleEngine::NewestRowOfBoard(std::int32_t Board) const {
  const auto& places = *c_.SampleBufferPlace;
  std::int64_t row = (Board >= 0 && static_cast<std::size_t>(Board) < places.size())
                         ? places[Board]
                         : (places.empty() ? 0 : places[0]);
  // The stored place is taken as the row after the newest one, hence one step back round the ring.
  TAcquisitionRunState::InvBitCycle(row, c_.State->SoftwareBufferSize);
  return row;
}

double TOutputRuleEngine::ChannelAverage(std::int32_t Channel, std::int32_t FilterLength,
                                         bool Calibrated) const {
  const TAcquisitionRunState& s = *c_.State;
  if (Channel < 0 || Channel >= s.NumberOfChannels) return std::nan("");
  const std::int64_t taken = s.ReadSampleNo();
  // The ring holds no older scans: a longer filter averages the whole ring (it would otherwise
  // wrap and count rows twice, at a cost growing with the scans taken).
  const std::int64_t n = std::min<std::int64_t>({static_cast<std::int64_t>(FilterLength), taken - 1,
                                                 static_cast<std::int64_t>(s.SoftwareBufferSize)});
  // With 41 scans taken, a filter of 100 averages at most 40 rows; with one scan or a filter of 0
  // nothing is left. The NaN makes both threshold comparisons false, so the rule neither starts
  // nor stops on it.
  if (n <= 0) return std::nan("");
  const TScanRing& ring = Calibrated ? s.DataBufferIncludingCalibFunction : s.DataBuffer;
  std::int64_t row = NewestRowOfBoard(s.Channels[Channel].BoardNo);
  double sum = 0.0;
  for (std::int64_t k = 0; k < n; ++k) {
    sum += ring.Load(row, Channel);
    TAcquisitionRunState::InvBitCycle(row, s.SoftwareBufferSize);
  }
  return sum / static_cast<double>(n);
}

void TOutputRuleEngine::ApplyOutputRules() {
  TAcquisitionRunState& s = *c_.State;
  const auto& rules = *c_.Rules;
  const std::int32_t error = s.CurrentError();
  const std::int64_t sampleNo = s.ReadSampleNo();
  const double fs = s.SampleFreq;

  // The newest complete row: that of the slowest board in use.
  std::int64_t M = 0;
  std::int64_t N = 0;
  {
    std::int32_t slowest = -1;
    const auto& counts = *c_.SampleNoBoards;
    // Boards may be at different scans, so the lowest count among those in use sets the row up to
    // which rule columns are filled. On a tie the lower index wins.
    for (std::size_t b = 0; b < counts.size(); ++b) {
      if (b < c_.BoardADSystemNeedsToBeUsed->size() && (*c_.BoardADSystemNeedsToBeUsed)[b] &&
          (slowest < 0 || counts[b] < counts[slowest])) {
        slowest = static_cast<std::int32_t>(b);
      }
    }
    if (slowest >= 0) {
      M = counts[slowest];
      N = NewestRowOfBoard(slowest);
    } else {
      M = sampleNo;
      N = NewestRowOfBoard(0);
    }
  }

  // Starting from the old states lets a rule whose conditions don't hold keep its state.
  newStatus_ = OldPumpStatus_;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const TOutputRulePumpCtrlRecord& r = rules[i];
    if (!r.Enabled) continue;
    // Start condition.
    if (r.PumpStartCtrlMethod == 0) {
      bool on = false;
      // Modes 0 and 1 start a rule once: the time condition stays true afterwards, and without the
      // flag it would undo a later stop. In mode 1, with 6000 samples at 100 Hz and a start time
      // of 10, the rule starts at scan 5000.
      if (r.PumpStartTimeMode == 0) {
        on = error < 1 && r.PumpStartTime <= sampleNo / fs && !PumpHasBeenStarted_[i];
      } else if (r.PumpStartTimeMode == 1) {
        on = error < 1 && (s.NumberOfSamples - sampleNo) / fs <= r.PumpStartTime &&
             !PumpHasBeenStarted_[i];
      } else if (r.PumpStartTimeMode == 2) {
        on = error == -1 && AllowStartPumpAfterSamleProcess_[i];
      }
      if (on) {
        newStatus_[i] = 1;
        PumpHasBeenStarted_[i] = true;
        // Only a change from off or undecided sets the start scan; a start condition that keeps
        // holding must not push back the timed stop.
        if (OldPumpStatus_[i] < 1) SampleNoStartPump_[i] = sampleNo;
      }
    } else if (error == 0) {
      // Rules number channels from 1, the ring from 0. This start has no once-only flag, so the
      // rule can start again after a stop.
      const double a = ChannelAverage(r.PumpStartInpChannelNo - 1, r.PumpStartFilterLength,
                                      r.PumpStartInpChannelValueUnit == 1);
      if ((r.PumpStartInpChannelMode == 0 && a < r.PumpStartInpChannelValue) ||
          (r.PumpStartInpChannelMode == 1 && a > r.PumpStartInpChannelValue)) {
        newStatus_[i] = 1;
        if (OldPumpStatus_[i] < 1) SampleNoStartPump_[i] = sampleNo;
      }
    }
    // Stop condition.
    if (newStatus_[i] == -1) continue;
    // The stop is decided after the start, so it wins when both hold in one call.
    if (r.PumpStopCtrlMethod == 0) {
      bool off = false;
      switch (r.PumpStopTimeMode) {
        case 0:
          off = r.PumpStopTime <= sampleNo / fs;
          break;
        case 1:
          off = (s.NumberOfSamples - sampleNo) / fs <= r.PumpStopTime;
          break;
        case 2:
          off = sampleNo >= s.NumberOfSamples;
          break;
        case 3:
          // A rule started at scan 1000 with a stop time of 5 at 100 Hz goes off at scan 1500.
          off = sampleNo >= SampleNoStartPump_[i] + r.PumpStopTime * fs;
          break;
        default:
          break;
      }
      if (off) newStatus_[i] = 0;
    } else {
      const bool calibrated = r.PumpStopInpChannelValueUnit == 1;
      double a = ChannelAverage(r.PumpStopInpChannelNo - 1, r.PumpStopFilterLength, calibrated);
      // Once all boards have stopped, the ring average no longer follows the input, so a live
      // reading replaces it for a rule that is on. If that reading fails, the average stands.
      if (error != 0 && *c_.AllBoardsStopped && newStatus_[i] == 1 && c_.LiveValue) {
        double live = 0.0;
        if (c_.LiveValue(r.PumpStopInpChannelNo - 1, calibrated, live)) a = live;
      }
      if ((r.PumpStopInpChannelMode == 0 && a < r.PumpStopInpChannelValue) ||
          (r.PumpStopInpChannelMode == 1 && a > r.PumpStopInpChannelValue)) {
        newStatus_[i] = 0;
        // Without this, a rule with start mode 2 would be switched on again by the next call.
        if (error != 0) AllowStartPumpAfterSamleProcess_[i] = false;
      }
    }
  }
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (!rules[i].Enabled) continue;
    // Overrides the decisions above: a positive error turns off every enabled rule, and -1 spares
    // only those with time start mode 2. Undecided states become 0 here too.
    if (error > 0) {
      newStatus_[i] = 0;
    } else if (error == -1 &&
               !(rules[i].PumpStartCtrlMethod == 0 && rules[i].PumpStartTimeMode == 2)) {
      newStatus_[i] = 0;
    }
  }
  bool changed = false;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (rules[i].Enabled && newStatus_[i] != OldPumpStatus_[i]) changed = true;
  }
  bool written = true;
  if (changed) written = WriteOutputs(newStatus_);

  // Rule columns of the rows taken since the last call, with the states that held meanwhile.
  if (s.NumberOfOutputRulesToStore > 0 && s.SoftwareBufferSize > 0) {
    std::int64_t guard = 0;
    // Catches up row by row to N; the guard ends the loop after one ring's worth of rows should N
    // not be met. OldPumpStatus_ must not be replaced before this loop, as these rows were taken
    // under the old states.
    while (OldBufferPlaceOutputRule_ != N && guard++ < s.SoftwareBufferSize) {
      TAcquisitionRunState::BitCycle(OldBufferPlaceOutputRule_, s.SoftwareBufferSize);
      std::int32_t k = 0;
      for (std::size_t i = 0; i < rules.size(); ++i) {
        if (!rules[i].Enabled) continue;
        // Disabled rules take no column: with 4 channels and only rules 0 and 2 enabled, their
        // states go to columns 4 and 5.
        s.DataBuffer.Store(OldBufferPlaceOutputRule_, s.NumberOfChannels + k,
                           OldPumpStatus_[i] == 1 ? 1.0 : 0.0);
        ++k;
      }
    }
  }
  lastUpdated_ = M;
  // Published after the columns are stored, so a reader going by this number finds them filled.
  s.PublishOutputRuleSampleNo(M);
  // A failed write keeps the old states, so the next call writes the outputs again.
  if (written) OldPumpStatus_ = newStatus_;
}

bool TOutputRuleEngine::WriteOutputs(const std::vector<std::int32_t>& States) {
  const auto& rules = *c_.Rules;
  // Without a writer or boards this counts as success, so the rule states still advance and are
  // recorded.
  if (!c_.Writer || !c_.Boards) return true;
  const std::size_t boards = c_.Boards->size();
  std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, double>> analog;
  // Lines set by the rules in this call, -1 not set; same shape as the known values.
  auto lines = OldDigitalOutputValues_;
  for (auto& b : lines) {
    for (auto& p : b) std::fill(p.begin(), p.end(), -1);
  }
  for (std::size_t i = 0; i < rules.size() && i < States.size(); ++i) {
    const TOutputRulePumpCtrlRecord& r = rules[i];
    if (!r.Enabled || (States[i] != 0 && States[i] != 1)) continue;
    if (r.BoardNo < 0 || static_cast<std::size_t>(r.BoardNo) >= boards) continue;
    if (r.OutputCtrlMethod == 0) {
      const double v = States[i] == 1 ? r.AnalogStartValue : r.AnalogStopValue;
      bool replaced = false;
      // When several rules name the same analog output, the last one in the list decides and the
      // output is written once.
      for (auto& a : analog) {
        if (std::get<0>(a) == r.BoardNo && std::get<1>(a) == r.SubSystemNo &&
            std::get<2>(a) == r.ChanNo) {
          std::get<3>(a) = v;
          replaced = true;
        }
      }
      if (!replaced) analog.emplace_back(r.BoardNo, r.SubSystemNo, r.ChanNo, v);
    } else {
      if (r.SubSystemNo < 0 || static_cast<std::size_t>(r.SubSystemNo) >= lines[r.BoardNo].size()) {
        continue;
      }
      auto& port = lines[r.BoardNo][r.SubSystemNo];
      const std::int32_t value = States[i] == 1 ? r.DigitalStartValue : r.DigitalStopValue;
      if (r.BitNo < 0) {
        for (std::size_t k = 0; k < port.size(); ++k) port[k] = (value >> k) & 1;
      } else if (static_cast<std::size_t>(r.BitNo) < port.size()) {
        port[r.BitNo] = value;
      }
    }
  }
  bool ok = true;
  for (const auto& [b, e, ch, v] : analog) {
    std::string text;
    if (!c_.Writer->WriteAnalog(b, e, ch, v, text)) {
      // A failure doesn't stop the remaining writes. The text kept is that of the latest failure,
      // while the counter adds up all of them.
      ok = false;
      writeError_ = text;
      ++writeFailures_;
    }
  }
  for (std::size_t b = 0; b < lines.size(); ++b) {
    for (std::size_t p = 0; p < lines[b].size(); ++p) {
      auto& port = lines[b][p];
      bool changes = false;
      for (std::int32_t v : port) changes = changes || v != -1;
      if (!changes) continue;
      auto& known = OldDigitalOutputValues_[b][p];
      std::uint32_t word = 0;
      for (std::size_t k = 0; k < port.size(); ++k) {
        if (port[k] == -1) port[k] = known[k] < 0 ? 0 : known[k];
        if (port[k] > 0) word += static_cast<std::uint32_t>(port[k]) << k;
      }
      std::string text;
      if (c_.Writer->WriteDigitalPort(static_cast<std::int32_t>(b), static_cast<std::int32_t>(p),
                                      word, port, text)) {
        // Known values change only after a successful write, since later words are built from
        // them.
        known = port;
      } else {
        ok = false;
        writeError_ = text;
        ++writeFailures_;
      }
    }
  }
  return ok;
}
