/*
 * Carries the setup of sampling as plain structs: what each board can do and how it is set, which
 * outputs to switch, when to begin, and which tests to run in turn. A run works on its own copy of
 * the configuration, and each batch job overwrites that copy's file, rate, duration, channel
 * count, description and break as its test starts. Many integers are codes that decide which
 * neighbouring fields count, so a new code needs its case wherever the run branches on it.
 */
#pragma once
// Records of data acquisition: detected boards, output rules, the delayed start and test
// batches; the sampled channels and the analyses run on each stored file, which other components
// read too, are in types/. All are values: assignment is a deep copy, and the copy routines below
// are that assignment.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "types/dynamic_arrays.h"
#include "types/post_analysis_options.h"
#include "types/sampled_channels.h"

// Holds what is common to a board's analog inputs; what differs between voltage and current inputs
// is in the record after it.
struct TGeneralAnalogInputCapabilitiesRecord {
  double MinSampleFreq = 0.0;
  double MaxThrougput = 0.0;
  std::int32_t NumberOfSubSystems = 0;
  std::int32_t NumberOfDMAChannelsSupported = 0;
  bool SupportsSingleShot = false;
  bool SupportsContinousMode = false;
  bool SupportDifferentRangesForEachChannel = false;
  bool SupportSyncDigitalOutput = false;
  bool SupportsSimutanousStart = false;
};

// One kind of analog input (voltage or current).
struct TAnalogInputCapabilitiesRecord {
  bool SupportsReferencedSingleEnded = false;
  bool SupportsNonReferencedSingleEnded = false;
  bool SupportsDifferential = false;
  bool SupportsPseudodifferential = false;
  std::uint8_t Resolution = 0;  // bits
  // One list for each of the four channel configurations, in the order of the codes 0 to 3 given
  // below for the settings.
  TDynamicVectorAnsiString ChannelsReferencedSingleEnded;
  TDynamicVectorAnsiString ChannelsNonReferencedSingleEnded;
  TDynamicVectorAnsiString ChannelsDifferential;
  TDynamicVectorAnsiString ChannelsPseudodifferential;
  TDynamicVectorInteger NoChannelsReferencedSingleEnded;
  TDynamicVectorInteger NoChannelsNonReferencedSingleEnded;
  TDynamicVectorInteger NoChannelsDifferential;
  TDynamicVectorInteger NoChannelsPseudodifferential;
  bool SupportsUnipolar = false;
  bool SupportsBipolar = false;
  double LowerRange = 0.0;
  double UpperRange = 0.0;
  TDynamicVector Gains;
  TDynamicVector Filters;
  bool SupportsFilterPerChannel = false;
};

// Channel configuration codes: 0 referenced single-ended, 1 non-referenced single-ended,
// 2 differential, 3 pseudo-differential.
struct TAnalogInputSettingsRecord {
  // The braces matter: without them the integers of a default-constructed record would be
  // indeterminate. With them both kinds start as 0, referenced single-ended.
  std::array<std::int32_t, 2> ChannelType{};  // 0 voltage inputs, 1 current inputs
  std::int32_t UseDMA = 0;
};

// Used for both directions: a board holds one such record for its digital inputs and another for
// its outputs.
struct TDigitalCapabilitiesRecord {
  std::int32_t NumberOfSubSystems = 0;
  std::int32_t NumberOfDMAChannelsSupported = 0;
  bool SupportsSingleShot = false;
  bool SupportsContinousMode = false;
  TDynamicVectorByte Resolution;  // lines per port
  double MaxThrougput = 0.0;
  // The outer index is the port and the inner one the line, so ports may differ in their number of
  // lines.
  TDynamicMatrixAnsiString Channels;  // line names per port
};

struct TDigitalSettingsRecord {
  std::int32_t UseDMA = 0;
};

struct TAnalogOutputCapabilitiesRecord {
  std::int32_t NumberOfSubSystems = 0;
  std::int32_t NumberOfDMAChannelsSupported = 0;
  bool SupportsSingleShot = false;
  bool SupportsContinousMode = false;
  bool SupportsReferencedSingleEnded = false;
  bool SupportsNonReferencedSingleEnded = false;
  bool SupportsDifferential = false;
  bool SupportsPseudodifferential = false;
  std::uint8_t Resolution = 0;
  TDynamicVectorAnsiString ChannelsReferencedSingleEnded;
  TDynamicVectorAnsiString ChannelsNonReferencedSingleEnded;
  TDynamicVectorAnsiString ChannelsDifferential;
  TDynamicVectorAnsiString ChannelsPseudodifferential;
  TDynamicVectorInteger NoChannelsReferencedSingleEnded;
  TDynamicVectorInteger NoChannelsNonReferencedSingleEnded;
  TDynamicVectorInteger NoChannelsDifferential;
  TDynamicVectorInteger NoChannelsPseudodifferential;
  bool SupportsUnipolar = false;
  bool SupportsBipolar = false;
  double LowerRange = 0.0;
  double UpperRange = 0.0;
  TDynamicVector Gains;
  bool SupportsSimutanousStart = false;
  bool SupportDifferentRangesForEachChannel = false;
  double MaxThrougput = 0.0;
};

struct TAnalogOutputSettingsRecord {
  std::int32_t ChannelType = 0;
  std::int32_t UseDMA = 0;
};

// A board has no number field of its own: a channel's BoardNo is the position in the board array,
// so reordering or removing boards redirects channels to other hardware. The run refuses a channel
// whose BoardNo lies outside the array.
struct TBoardRecord {
  std::string Name;
  std::string Driver;
  std::string ProductType;
  std::int32_t SerialNumber = 0;
  bool Enabled = false;
  TGeneralAnalogInputCapabilitiesRecord GeneralAnalogInputCapabilities;
  std::array<TAnalogInputCapabilitiesRecord, 2> AnalogInputCapabilities;  // 0 voltage, 1 current
  TAnalogInputSettingsRecord AnalogInputSettings;
  TDigitalCapabilitiesRecord DigitalInputCapabilities;
  TDigitalSettingsRecord DigitalInputSettings;
  TAnalogOutputCapabilitiesRecord AnalogOutputCapabilities;
  TAnalogOutputSettingsRecord AnalogOutputSettings;
  TDigitalCapabilitiesRecord DigitalOutputCapabilities;
  TDigitalSettingsRecord DigitalOutputSettings;
};
using TBoardArray = std::vector<TBoardRecord>;

// An output rule that starts and stops external equipment during sampling.
struct TOutputRulePumpCtrlRecord {
  // Only enabled rules count. Each one adds a column to the sample ring and to the stored file,
  // and a single one makes a continuous series stop its boards between files.
  bool Enabled = false;
  std::string RuleName;
  std::int32_t BoardNo = 0;
  std::string BoardName;
  std::int32_t OutputCtrlMethod = 0;  // 0 analog, 1 digital
  std::int32_t SubSystemNo = 0;
  std::int32_t ChanNo = 0;
  std::int32_t BitNo = 0;
  double AnalogStartValue = 0.0;
  double AnalogStopValue = 0.0;
  std::int32_t DigitalStartValue = 0;
  std::int32_t DigitalStopValue = 0;
  std::int32_t PumpStartCtrlMethod = 0;  // 0 time, 1 input channel
  double PumpStartTime = 0.0;
  // Mode 1 needs a known end, so the run refuses it when the sample duration is 0 (run till
  // aborted).
  std::int32_t PumpStartTimeMode = 0;  // 0 after start, 1 before end, 2 after end of sampling
  // Counts from 1, unlike a vector index: 3 means Channels[2]. It is checked only when
  // PumpStartCtrlMethod is 1, and must then lie within the channels sampled.
  std::int32_t PumpStartInpChannelNo = 0;
  std::int32_t PumpStartInpChannelMode = 0;  // 0 lower than, 1 higher than
  double PumpStartInpChannelValue = 0.0;
  std::int32_t PumpStartInpChannelValueUnit = 0;  // 0 volt, 1 calibrated unit
  std::int32_t PumpStartFilterLength = 0;
  // The stop fields mirror the start fields and the run's checks read them with the same codes.
  // Start and stop are independent, so a rule may start by time and stop by an input channel.
  std::int32_t PumpStopCtrlMethod = 0;
  double PumpStopTime = 0.0;
  std::int32_t PumpStopTimeMode = 0;
  std::int32_t PumpStopInpChannelNo = 0;
  std::int32_t PumpStopInpChannelMode = 0;
  double PumpStopInpChannelValue = 0.0;
  std::int32_t PumpStopInpChannelValueUnit = 0;
  std::int32_t PumpStopFilterLength = 0;
};
using TOutputRulePumpCtrlArray = std::vector<TOutputRulePumpCtrlRecord>;

struct TDelayedStartConfig {
  bool Enabled = false;
  // When false, every test of a series waits for the trigger again, which also keeps a continuous
  // series from splitting its files while the boards run.
  bool UseOnlyFirstTestBatchMode = false;
  std::int32_t BoardNo = 0;
  // Any other value ends the test with a hardware error when the wait begins.
  std::int32_t TriggerType = 0;  // 0 analog voltage, 1 digital
  std::int32_t SubSystemNo = 0;
  std::int32_t InterfacePoint = 0;
  std::int32_t TriggerModeAnalog = 0;  // 0 lower than, 1 higher than
  double TriggerValueAnalog = 0.0;
  std::int32_t TriggerValueDigital = 0;
};

// One test of a batch; the job owns its description lines.
struct DataAcqBatchRecord {
  // The run stores 2 as KVX and other values as ASCII; for 1 it takes the file names from its own
  // configuration instead of DataFileName.
  std::int32_t DataFileFormat = 0;  // 0 ASCII, otherwise KVX
  std::string DataFileName;
  // Must be above 0. Under the multimedia timer the run's copy is changed to a whole-millisecond
  // period: 300 Hz gives 3.33 ms, rounded to 3 ms, thus 333.33 Hz.
  double SampleFrequency = 0.0;
  // Seconds; 0 runs till aborted. Otherwise the scans are duration times frequency, rounded: 60 s
  // at 100 Hz gives 6000. A result below one scan is refused.
  double SampleDuration = 0.0;
  std::int32_t NumberOfChannels = 0;
  TDynamicVectorString TestDescription;
  // Seconds between this test's planned end and the next start: a 60 s test begun at 12:00:00 with
  // a break of 5 makes the next due at 12:01:05.
  double AfterTestBreak = 0.0;
};
using DataAcqBatchArray = std::vector<DataAcqBatchRecord>;

void CopyBoardArray(const TBoardArray& Source, TBoardArray& Dest);
void CopyChannelsElement(const TChannelsElement& Source, TChannelsElement& Dest);
void CopyChannelsArray(const TChannelsArray& Source, TChannelsArray& Dest);
void CopyOutputRulePumpCtrlRecord(const TOutputRulePumpCtrlRecord& Source,
                                  TOutputRulePumpCtrlRecord& Dest);
void CopyOutputRulePumpCtrlArray(const TOutputRulePumpCtrlArray& Source,
                                 TOutputRulePumpCtrlArray& Dest);
void CopyDelayedStartConfig(const TDelayedStartConfig& Source, TDelayedStartConfig& Dest);
void CopyDataAcqBatchArray(const DataAcqBatchArray& Source, DataAcqBatchArray& Dest);
void CopyDataAcqPostAnalysisOptions(const TDataAcqPostAnalysisOptions& Source,
                                    TDataAcqPostAnalysisOptions& Dest);
void CopyDynamicVectorDataAcqPostAnalysisOptions(
    const TDynamicVectorDataAcqPostAnalysisOptions& Source,
    TDynamicVectorDataAcqPostAnalysisOptions& Dest);
