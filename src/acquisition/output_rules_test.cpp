/*
 * Runs TOutputRuleEngine without hardware: a bench plays a one-board, one-channel test scan by
 * scan, and a fake writer records what the engine switches. A new bench resets the engine and
 * writes the all-off state; each scan then stores a value, publishes the new sample number and
 * calls the engine, in that order. Time passes in scans only, so a rule time in seconds times the
 * sample rate gives the expected scan.
 */
#include "acquisition/output_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Outputs that record what was written; a write can be made to fail.
struct TFakeOutputs : TOutputWriter {
  std::map<std::tuple<int, int, int>, double> analog;
  std::map<std::pair<int, int>, std::uint32_t> ports;
  std::vector<std::uint32_t> words;
  bool fail = false;
  bool WriteAnalog(std::int32_t b, std::int32_t e, std::int32_t ch, double v,
                   std::string& err) override {
    if (fail) {
      err = "device gone";
      return false;
    }
    analog[{b, e, ch}] = v;
    return true;
  }
  bool WriteDigitalPort(std::int32_t b, std::int32_t p, std::uint32_t word,
                        const std::vector<std::int32_t>&, std::string& err) override {
    if (fail) {
      err = "device gone";
      return false;
    }
    ports[{b, p}] = word;
    words.push_back(word);
    return true;
  }
};

// A one-board test sampled scan by scan, with the rings fed by a value function.
struct TRuleBench {
  // The engine's context points at these members, so a bench must stay where it was built and not
  // be copied or moved.
  TAcquisitionRunState s;
  TBoardArray boards{TBoardRecord{}};
  std::vector<std::int64_t> counts{0};
  std::vector<std::int64_t> places{0};
  std::vector<bool> used{true};
  bool stopped = false;
  TFakeOutputs out;
  TOutputRuleEngine engine;

  TRuleBench(double fs, std::int64_t scans, const TOutputRulePumpCtrlArray& rules) {
    boards[0].DigitalOutputCapabilities.NumberOfSubSystems = 1;
    boards[0].DigitalOutputCapabilities.Resolution = {8};
    s.SampleFreq = fs;
    s.NumberOfSamples = scans;
    s.NumberOfChannels = 1;
    s.Channels.resize(1);
    s.OutputRulesPumpControl = rules;
    std::int32_t enabled = 0;
    for (const auto& r : rules) enabled += r.Enabled;
    s.NumberOfOutputRulesToStore = enabled;
    s.SoftwareBufferSize = 64;
    s.AllocateRings();
    s.Error = 0;
    TOutputRuleContext c;
    c.State = &s;
    c.Rules = &s.OutputRulesPumpControl;
    c.Boards = &boards;
    c.SampleNoBoards = &counts;
    c.SampleBufferPlace = &places;
    c.BoardADSystemNeedsToBeUsed = &used;
    c.AllBoardsStopped = &stopped;
    c.Writer = &out;
    // Reset hands over the context WriteInitialOff works with. Afterwards a rule's state is -1,
    // not 0, although its stop value is already on the output.
    engine.Reset(c);
    engine.WriteInitialOff();
  }
  // One scan with channel 0 at v, then the engine.
  void Scan(double v) {
    // The row is filled before its sample number is published. The calibrated ring gets twice the
    // value, which lets a test tell the two rings apart.
    s.DataBuffer.Store(places[0], 0, v);
    s.DataBufferIncludingCalibFunction.Store(places[0], 0, 2 * v);
    counts[0] = s.ReadSampleNo() + 1;
    TAcquisitionRunState::BitCycle(places[0], s.SoftwareBufferSize);
    s.PublishSampleNo(counts[0]);
    engine.ApplyOutputRules();
  }
};

TOutputRulePumpCtrlRecord AnalogRule() {
  TOutputRulePumpCtrlRecord r;
  r.Enabled = true;
  r.OutputCtrlMethod = 0;
  r.AnalogStartValue = 5.0;
  r.AnalogStopValue = 0.5;
  r.PumpStopTime = 1e9;
  return r;
}

TEST(OutputRules, TimedStartAndStopAfterStartEquipmentSwitchAtTheirScans) {
  auto r = AnalogRule();
  r.PumpStartTime = 5.0;  // s after start
  r.PumpStopTimeMode = 3;
  r.PumpStopTime = 10.0;  // s after start equipment
  // At 100 scans per second the start at 5 s is scan 500. The stop counts from the switch-on: 5 +
  // 10 = 15 s, scan 1500.
  TRuleBench t(100.0, 3000, {r});
  EXPECT_EQ((t.out.analog[{0, 0, 0}]), 0.5) << "the start writes the stop value";
  std::int64_t onAt = -1, offAt = -1;
  for (int i = 0; i < 3000; ++i) {
    t.Scan(0.0);
    const int st = t.engine.OldPumpStatus()[0];
    if (st == 1 && onAt < 0) onAt = t.s.ReadSampleNo();
    if (st == 0 && onAt >= 0 && offAt < 0) offAt = t.s.ReadSampleNo();
    if (offAt >= 0) {
      EXPECT_NE(st, 1) << "turned on again at scan " << t.s.ReadSampleNo();
    }
  }
  EXPECT_EQ(onAt, 500);
  EXPECT_EQ(offAt, 1500);
  EXPECT_EQ((t.out.analog[{0, 0, 0}]), 0.5);
  // Rule column: 1 exactly for the scans taken while on (rows of scans 500..1499 held the
  // state before the call that changed it).
  EXPECT_EQ(t.engine.LastUpdatedOutputRuleSamleNo(), 3000);
}

TEST(OutputRules, TwoThresholdSwitchingOnTheFilteredInput) {
  auto r = AnalogRule();
  // The output starts below 0.2 and stops above 0.8; in between it keeps its state. Channel
  // numbers in a rule count from 1, so 1 is the bench's channel 0.
  r.PumpStartCtrlMethod = 1;
  r.PumpStartInpChannelNo = 1;
  r.PumpStartInpChannelMode = 0;
  r.PumpStartInpChannelValue = 0.2;
  r.PumpStartFilterLength = 1;
  r.PumpStopCtrlMethod = 1;
  r.PumpStopInpChannelNo = 1;
  r.PumpStopInpChannelMode = 1;
  r.PumpStopInpChannelValue = 0.8;
  r.PumpStopFilterLength = 1;
  TRuleBench t(100.0, 1000, {r});
  struct Step {
    double v;
    int state;
  };
  const std::vector<Step> steps = {{0.5, -1}, {0.1, 1}, {0.5, 1}, {0.9, 0}, {0.5, 0}, {0.1, 1}};
  t.Scan(0.0);  // first scan: no average yet
  EXPECT_EQ(t.engine.OldPumpStatus()[0], -1);
  for (const auto& st : steps) {
    t.Scan(st.v);
    t.Scan(st.v);  // the average of the newest value is the value itself
    EXPECT_EQ(t.engine.OldPumpStatus()[0], st.state) << "at input " << st.v;
  }
}

TEST(OutputRules, DigitalWordsFromBitNoAndMergedLines) {
  struct Case {
    const char* name;
    std::int32_t bitA, startA, bitB, startB;
    std::uint32_t word;
  };
  const std::vector<Case> cases = {
      {"whole port, value 5 drives lines 0 and 2", -1, 5, -2, 0, 5u},
      {"lines 0 and 1 of two rules", 0, 1, 1, 1, 3u},
  };
  for (const auto& c : cases) {
    TOutputRulePumpCtrlArray rules;
    for (int k = 0; k < 2; ++k) {
      const std::int32_t bit = k == 0 ? c.bitA : c.bitB;
      if (bit == -2) continue;
      TOutputRulePumpCtrlRecord r;
      r.Enabled = true;
      r.OutputCtrlMethod = 1;
      r.BitNo = bit;
      r.DigitalStartValue = k == 0 ? c.startA : c.startB;
      r.DigitalStopValue = 0;
      r.PumpStopTime = 1e9;
      rules.push_back(r);
    }
    TRuleBench t(10.0, 100, rules);
    t.Scan(0.0);
    EXPECT_EQ((t.out.ports[{0, 0}]), c.word) << c.name;
  }
}

TEST(OutputRules, AStopCodeTurnsEveryOutputOffAlsoRulesThatNeverRan) {
  auto on = AnalogRule();  // on from the first scan
  auto never = AnalogRule();
  never.ChanNo = 1;
  never.PumpStartTime = 1000.0;
  TRuleBench t(10.0, 100000, {on, never});
  // Forgets the values written at the start, so the 0.5 expected below must come from the stop
  // itself, also for the rule whose start at 1000 s is not reached.
  t.out.analog.clear();
  t.Scan(0.0);
  ASSERT_EQ(t.engine.OldPumpStatus()[0], 1);
  t.s.RaiseError(acquisition_error::UserStop);
  t.stopped = true;
  t.engine.ApplyOutputRules();
  EXPECT_EQ(t.engine.OldPumpStatus()[0], 0);
  EXPECT_EQ(t.engine.OldPumpStatus()[1], 0);
  EXPECT_EQ((t.out.analog[{0, 0, 0}]), 0.5);
  EXPECT_EQ((t.out.analog[{0, 0, 1}]), 0.5);
  EXPECT_FALSE(t.engine.AnyOutputOn());
}

TEST(OutputRules, AFailedWriteKeepsTheOldStateAndIsReportedAndRetried) {
  TRuleBench t(10.0, 100, {AnalogRule()});
  t.Scan(0.0);
  ASSERT_EQ(t.engine.OldPumpStatus()[0], 1);
  t.out.fail = true;
  t.s.RaiseError(acquisition_error::HardwareError);
  t.engine.ApplyOutputRules();
  EXPECT_EQ(t.engine.OldPumpStatus()[0], 1) << "the window must not show off while it is on";
  EXPECT_EQ(t.engine.TakeWriteError(), "device gone");
  EXPECT_TRUE(t.engine.AnyOutputOn());
  t.out.fail = false;
  // The retry needs no more than another call: the kept state 1 still differs from the wanted 0.
  t.engine.ApplyOutputRules();
  EXPECT_EQ(t.engine.OldPumpStatus()[0], 0);
  EXPECT_EQ((t.out.analog[{0, 0, 0}]), 0.5);
}

TEST(OutputRules, RuleColumnsHoldTheStateWhileEachScanWasTaken) {
  auto r = AnalogRule();
  r.PumpStartTime = 0.3;  // on at scan 3
  TRuleBench t(10.0, 100, {r});
  for (int i = 0; i < 6; ++i) t.Scan(0.0);
  // Rows 0..2 were taken before the rule turned on, rows 3..5 while it was on.
  const std::vector<double> expected = {0, 0, 0, 1, 1, 1};
  // Column 0 is the input channel, so column 1 belongs to the first rule.
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(t.s.DataBuffer.Load(row, 1), expected[row]) << "row " << row;
  }
}

// A filter longer than the ring averages the ring's rows once each: scans 0..199 with value
// equal to their number, 64 ring rows, so the newest n values average 199 - (n - 1) / 2.
TEST(OutputRules, AFilterLongerThanTheRingAveragesTheWholeRingOnce) {
  TRuleBench t(10.0, 1000, {AnalogRule()});
  for (int i = 0; i < 200; ++i) t.Scan(static_cast<double>(i));
  struct TCase {
    std::int32_t length;
    double average;
  };
  // Length 10 averages 190 to 199, which is 194.5; length 64 averages 136 to 199, which is 167.5.
  // Longer filters are cut to the 64 rows, up to the largest 32-bit length.
  for (const TCase c : {TCase{1, 199.0}, TCase{10, 194.5}, TCase{64, 167.5}, TCase{65, 167.5},
                        TCase{20001, 167.5}, TCase{2147483647, 167.5}}) {
    EXPECT_DOUBLE_EQ(t.engine.ChannelAverage(0, c.length, false), c.average) << c.length;
    EXPECT_DOUBLE_EQ(t.engine.ChannelAverage(0, c.length, true), 2 * c.average) << c.length;
  }
}

}  // namespace
