/*
 * Holds the calls as one macro table from which the declarations are generated, together with the
 * constants that travel through them. A user defines a macro with three parameters, hands it to
 * the list and undefines it again: below this gives a function pointer type per call, and in
 * nidaqmx_binding.h an entry variable and a wrapper. A function added to the list therefore gets
 * all of these at once. The constants are plain integers, so the compiler does not notice one that
 * is passed for the wrong parameter.
 */
#pragma once
// The 44 NI-DAQmx C functions the program calls, with their C argument lists: a status result
// (0 success, negative error, positive warning), an opaque pointer-sized task handle, and names
// as NUL-ended 8-bit strings. One list, so that the binding (nidaqmx_binding.h) and the
// simulated library of the tests declare exactly the same calls.
//
// MARELOG_NIDAQMX_CALLS(X) expands X(Name, (parameters), (arguments)) once per function; the C
// name of the function is "DAQmx" followed by Name.
#include <cstdint>

using TNITaskHandle = void*;
using TNIBool32 = std::uint32_t;

// Values the program passes.
namespace nidaqmx {
// The four terminal configurations go into terminalConfig of CreateAIVoltageChan and
// CreateAICurrentChan. They cross the C interface as bare numbers, so they must equal the
// library's own; the "terminals" lines of the tests' device description use the same numbers.
inline constexpr std::int32_t Val_RSE = 10083;         // referenced single-ended
// A channel need not support each configuration, and creating it with an unsupported one returns a
// nonzero status. Dev1/ai1 of the tests lists 10083 and 10106, so this value is refused there.
inline constexpr std::int32_t Val_NRSE = 10078;        // non-referenced single-ended
// The one configuration that Dev1/ai2 of the tests accepts, so code that picks a configuration
// cannot count on a single-ended one being there.
inline constexpr std::int32_t Val_Diff = 10106;        // differential
// In the tests' description just Dev1/ai0 lists this one.
inline constexpr std::int32_t Val_PseudoDiff = 12529;  // pseudo-differential
// Units of voltage channels, for input and output alike: minVal and maxVal are then in volts, for
// example -10.0 and 10.0.
inline constexpr std::int32_t Val_Volts = 10348;
// Units for CreateAICurrentChan. The limits are then in amperes, not milliamperes: a range of 20
// mA is passed as -0.02 and 0.02, the form in which GetDevAICurrentRngs reports it.
inline constexpr std::int32_t Val_Amps = 10342;
// Goes into shuntResistorLoc, a parameter that CreateAICurrentChan alone has; the voltage call has
// no counterpart, so the two argument lists are not interchangeable.
inline constexpr std::int32_t Val_Internal = 10200;  // internal shunt resistor
// An edge, for activeEdge of CfgSampClkTiming as well as for triggerEdge of CfgDigEdgeStartTrig.
inline constexpr std::int32_t Val_Rising = 10280;
// For sampleMode of CfgSampClkTiming: the task acquires until it is stopped, so the reader has to
// keep up with the input buffer. With 300 samples per channel at 1000 per second, a pause of more
// than 0.3 s between reads ends in ErrorBufferOverwritten.
inline constexpr std::int32_t Val_ContSamps = 10123;
// For fillMode of the array reads: the samples of one scan lie side by side. With two channels,
// scan k is at indexes 2k and 2k + 1, so scan 3 is at 6 and 7. The parameter is unsigned; the
// value 1 converts unchanged.
inline constexpr std::int32_t Val_GroupByScanNumber = 1;
inline constexpr std::int32_t Val_ChanForAllLines = 0;
// For signalID of ExportSignal: one task puts its start trigger on a terminal, and another that
// names this terminal as triggerSource in CfgDigEdgeStartTrig starts with it.
inline constexpr std::int32_t Val_StartTrigger = 12491;
inline constexpr std::int32_t Val_SampleClock = 12484;
// For numSampsPerChan: a read from a continuous task takes what is waiting and does not wait for a
// fixed number. That may be nothing, with status 0, as directly after the start, so go by
// sampsPerChanRead and not by the status. The array needs room for the pending samples times the
// channels.
inline constexpr std::int32_t Val_ReadAllAvailable = -1;

// Status codes the program tells apart.
inline constexpr std::int32_t ErrorBufferOverwritten = -200279;  // samples overwritten
// Compare with the exact value: being negative says just that a call failed, not why.
inline constexpr std::int32_t ErrorDeviceGone = -200220;
// The tests return it from GetSysDevNames, the first query of a detection, where the name buffer
// then holds no usable list.
inline constexpr std::int32_t ErrorDetection = -200106;
// The first of three codes for a start without synchronisation. They are not neighbours, so a
// caller that treats them alike has to compare with each of the three.
inline constexpr std::int32_t ErrorNoSyncStart1 = -201426;
// Lies between ErrorNoSyncStart1 and ErrorDeviceGone in value, so a range that spans several codes
// would mix different causes.
inline constexpr std::int32_t ErrorNoSyncStart2 = -200558;
// Far from the other two, which are below -200000; a check limited to that region would miss it.
inline constexpr std::int32_t ErrorNoSyncStart3 = -89125;
}  // namespace nidaqmx

// The parentheses around the second and third argument let their commas through as part of one
// macro argument. The third repeats the parameter names in the same order without types, so that a
// wrapper can forward its call; keep both in step. GetSysDevNames, for instance, yields
// TDAQmxGetSysDevNames, DAQmxGetSysDevNames and ni::GetSysDevNames. Sizes count bytes for text and
// elements for numbers. Put no // comment between the entries: the backslash at the line's end
// would draw the following lines into it.
#define MARELOG_NIDAQMX_CALLS(X)                                                                   \
  X(GetSysDevNames, (char* data, std::uint32_t bufferSize), (data, bufferSize))                    \
  X(GetDevProductType, (const char* device, char* data, std::uint32_t bufferSize),                 \
    (device, data, bufferSize))                                                                    \
  X(GetDevSerialNum, (const char* device, std::uint32_t* data), (device, data))                    \
  X(GetDevAIPhysicalChans, (const char* device, char* data, std::uint32_t bufferSize),             \
    (device, data, bufferSize))                                                                    \
  X(GetDevAIMinRate, (const char* device, double* data), (device, data))                           \
  X(GetDevAIMaxSingleChanRate, (const char* device, double* data), (device, data))                 \
  X(GetDevAISimultaneousSamplingSupported, (const char* device, TNIBool32* data), (device, data))  \
  X(GetDevAIVoltageRngs, (const char* device, double* data, std::uint32_t arraySizeInElements),    \
    (device, data, arraySizeInElements))                                                           \
  X(GetDevAICurrentRngs, (const char* device, double* data, std::uint32_t arraySizeInElements),    \
    (device, data, arraySizeInElements))                                                           \
  X(GetDevAILowpassCutoffFreqDiscreteVals,                                                         \
    (const char* device, double* data, std::uint32_t arraySizeInElements),                         \
    (device, data, arraySizeInElements))                                                           \
  X(GetDevAOPhysicalChans, (const char* device, char* data, std::uint32_t bufferSize),             \
    (device, data, bufferSize))                                                                    \
  X(GetDevAOVoltageRngs, (const char* device, double* data, std::uint32_t arraySizeInElements),    \
    (device, data, arraySizeInElements))                                                           \
  X(GetDevAOMaxRate, (const char* device, double* data), (device, data))                           \
  X(GetDevDIPorts, (const char* device, char* data, std::uint32_t bufferSize),                     \
    (device, data, bufferSize))                                                                    \
  X(GetDevDILines, (const char* device, char* data, std::uint32_t bufferSize),                     \
    (device, data, bufferSize))                                                                    \
  X(GetDevDIMaxRate, (const char* device, double* data), (device, data))                           \
  X(GetDevDOPorts, (const char* device, char* data, std::uint32_t bufferSize),                     \
    (device, data, bufferSize))                                                                    \
  X(GetDevDOLines, (const char* device, char* data, std::uint32_t bufferSize),                     \
    (device, data, bufferSize))                                                                    \
  X(GetDevDOMaxRate, (const char* device, double* data), (device, data))                           \
  X(GetPhysicalChanDIPortWidth, (const char* physicalChannel, std::uint32_t* data),                \
    (physicalChannel, data))                                                                       \
  X(GetPhysicalChanDOPortWidth, (const char* physicalChannel, std::uint32_t* data),                \
    (physicalChannel, data))                                                                       \
  X(CreateTask, (const char* taskName, TNITaskHandle* taskHandle), (taskName, taskHandle))         \
  X(StartTask, (TNITaskHandle taskHandle), (taskHandle))                                           \
  X(StopTask, (TNITaskHandle taskHandle), (taskHandle))                                            \
  X(ClearTask, (TNITaskHandle taskHandle), (taskHandle))                                           \
  X(CreateAIVoltageChan,                                                                           \
    (TNITaskHandle taskHandle, const char* physicalChannel, const char* nameToAssignToChannel,     \
     std::int32_t terminalConfig, double minVal, double maxVal, std::int32_t units,                \
     const char* customScaleName),                                                                 \
    (taskHandle, physicalChannel, nameToAssignToChannel, terminalConfig, minVal, maxVal, units,    \
     customScaleName))                                                                             \
  X(CreateAICurrentChan,                                                                           \
    (TNITaskHandle taskHandle, const char* physicalChannel, const char* nameToAssignToChannel,     \
     std::int32_t terminalConfig, double minVal, double maxVal, std::int32_t units,                \
     std::int32_t shuntResistorLoc, double extShuntResistorVal, const char* customScaleName),      \
    (taskHandle, physicalChannel, nameToAssignToChannel, terminalConfig, minVal, maxVal, units,    \
     shuntResistorLoc, extShuntResistorVal, customScaleName))                                      \
  X(GetAIResolution, (TNITaskHandle taskHandle, const char* channel, double* data),                \
    (taskHandle, channel, data))                                                                   \
  X(GetAOResolution, (TNITaskHandle taskHandle, const char* channel, double* data),                \
    (taskHandle, channel, data))                                                                   \
  X(SetAILowpassEnable, (TNITaskHandle taskHandle, const char* channel, TNIBool32 data),           \
    (taskHandle, channel, data))                                                                   \
  X(SetAILowpassCutoffFreq, (TNITaskHandle taskHandle, const char* channel, double data),          \
    (taskHandle, channel, data))                                                                   \
  X(CreateAOVoltageChan,                                                                           \
    (TNITaskHandle taskHandle, const char* physicalChannel, const char* nameToAssignToChannel,     \
     double minVal, double maxVal, std::int32_t units, const char* customScaleName),               \
    (taskHandle, physicalChannel, nameToAssignToChannel, minVal, maxVal, units, customScaleName))  \
  X(CreateDIChan,                                                                                  \
    (TNITaskHandle taskHandle, const char* lines, const char* nameToAssignToLines,                 \
     std::int32_t lineGrouping),                                                                   \
    (taskHandle, lines, nameToAssignToLines, lineGrouping))                                        \
  X(CreateDOChan,                                                                                  \
    (TNITaskHandle taskHandle, const char* lines, const char* nameToAssignToLines,                 \
     std::int32_t lineGrouping),                                                                   \
    (taskHandle, lines, nameToAssignToLines, lineGrouping))                                        \
  X(CfgSampClkTiming,                                                                              \
    (TNITaskHandle taskHandle, const char* source, double rate, std::int32_t activeEdge,           \
     std::int32_t sampleMode, std::uint64_t sampsPerChan),                                         \
    (taskHandle, source, rate, activeEdge, sampleMode, sampsPerChan))                              \
  X(CfgInputBuffer, (TNITaskHandle taskHandle, std::uint32_t bufferSize),                          \
    (taskHandle, bufferSize))                                                                      \
  X(ExportSignal, (TNITaskHandle taskHandle, std::int32_t signalID, const char* outputTerminal),   \
    (taskHandle, signalID, outputTerminal))                                                        \
  X(CfgDigEdgeStartTrig,                                                                           \
    (TNITaskHandle taskHandle, const char* triggerSource, std::int32_t triggerEdge),               \
    (taskHandle, triggerSource, triggerEdge))                                                      \
  X(ReadAnalogF64,                                                                                 \
    (TNITaskHandle taskHandle, std::int32_t numSampsPerChan, double timeout, TNIBool32 fillMode,   \
     double* readArray, std::uint32_t arraySizeInSamps, std::int32_t* sampsPerChanRead,            \
     TNIBool32* reserved),                                                                         \
    (taskHandle, numSampsPerChan, timeout, fillMode, readArray, arraySizeInSamps,                  \
     sampsPerChanRead, reserved))                                                                  \
  X(ReadAnalogScalarF64,                                                                           \
    (TNITaskHandle taskHandle, double timeout, double* value, TNIBool32* reserved),                \
    (taskHandle, timeout, value, reserved))                                                        \
  X(ReadDigitalLines,                                                                              \
    (TNITaskHandle taskHandle, std::int32_t numSampsPerChan, double timeout, TNIBool32 fillMode,   \
     std::uint8_t* readArray, std::uint32_t arraySizeInBytes, std::int32_t* sampsPerChanRead,      \
     std::int32_t* numBytesPerSamp, TNIBool32* reserved),                                          \
    (taskHandle, numSampsPerChan, timeout, fillMode, readArray, arraySizeInBytes,                  \
     sampsPerChanRead, numBytesPerSamp, reserved))                                                 \
  X(WriteAnalogScalarF64,                                                                          \
    (TNITaskHandle taskHandle, TNIBool32 autoStart, double timeout, double value,                  \
     TNIBool32* reserved),                                                                         \
    (taskHandle, autoStart, timeout, value, reserved))                                             \
  X(WriteDigitalLines,                                                                             \
    (TNITaskHandle taskHandle, std::int32_t numSampsPerChan, TNIBool32 autoStart, double timeout,  \
     TNIBool32 dataLayout, const std::uint8_t* writeArray, std::int32_t* sampsPerChanWritten,      \
     TNIBool32* reserved),                                                                         \
    (taskHandle, numSampsPerChan, autoStart, timeout, dataLayout, writeArray, sampsPerChanWritten, \
     reserved))                                                                                    \
  X(GetErrorString, (std::int32_t errorCode, char* errorString, std::uint32_t bufferSize),         \
    (errorCode, errorString, bufferSize))

// Function pointer types TDAQmx<Name>.
#define MARELOG_NIDAQMX_TYPE(Name, Params, Args) using TDAQmx##Name = std::int32_t(*) Params;
// The parenthesised parameters serve directly as the parameter list: StartTask becomes using
// TDAQmxStartTask = std::int32_t(*)(TNITaskHandle taskHandle). A symbol looked up at run time
// carries no type, so neither compiler nor loader reports a parameter that differs from the
// library's; the list itself has to be right.
MARELOG_NIDAQMX_CALLS(MARELOG_NIDAQMX_TYPE)
#undef MARELOG_NIDAQMX_TYPE
