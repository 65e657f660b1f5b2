#pragma once
// The board layer under the Data Translation board component: one virtual call for each board
// library call the component (and the acquisition run's simultaneous start) makes. Every call
// returns an error code, 0 for success. Handles are opaque pointer-sized values, 0 for none.
//
// Notifications of a running subsystem (buffer done, queue stopped, errors) are posted to the
// target registered with olDaSetWndHandle, from whatever thread the backend runs its clock on;
// the target hands them on to its owner's thread (TNotificationDispatcher).
//
// The program's backend is a simulated one (simulated_open_layers.h); TDXDataTranslation takes
// any backend, so a driver binding can take its place.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using TOLError = std::uint32_t;
using TOLHandle = std::uintptr_t;

namespace ol {
// Error codes the program tells apart.
inline constexpr TOLError NoError = 0;
inline constexpr TOLError BadName = 1;              // no board of that name
inline constexpr TOLError BadCapability = 3;        // capability index out of range
inline constexpr TOLError BadElement = 5;           // no such subsystem element
inline constexpr TOLError SubsystemInUse = 6;       // the element is held by another handle
inline constexpr TOLError BadChannel = 10;          // channel outside the subsystem
inline constexpr TOLError BadListEntry = 11;        // channel-gain list entry outside the list
inline constexpr TOLError BadValue = 12;            // value outside what the subsystem takes
inline constexpr TOLError AlreadyRunning = 22;      // OLALREADYRUNNING
inline constexpr TOLError NotConfigured = 26;       // OLNOTCONFIGURED
inline constexpr TOLError DataFlowMismatch = 27;    // OLDATAFLOWMISMATCH
inline constexpr TOLError NotSupported = 36;        // OLNOTSUPPORTED
inline constexpr TOLError BadSubsystemHandle = 40;  // OLBADSSHANDLE
inline constexpr TOLError BadDeviceHandle = 41;
inline constexpr TOLError BadBufferHandle = 42;
inline constexpr TOLError NoReadyBuffers = 64;     // OLNOREADYBUFFERS
inline constexpr TOLError BadSSListHandle = 102;   // OLBADSSLISTHANDLE
inline constexpr TOLError NoSSHandleOnList = 104;  // OLNOSSHANDLEONLIST
inline constexpr TOLError NotPrestarted = 107;     // OLNOTPRESTARTED
inline constexpr TOLError NoMemory = 209;
inline constexpr TOLError DeviceRemoved = 300;

// Subsystem types (TDXSubSystem ordinal - 1).
inline constexpr std::uint32_t SubsystemAD = 0, SubsystemDA = 1, SubsystemDIN = 2,
                               SubsystemDOUT = 3, SubsystemSRL = 4, SubsystemCT = 5;
inline constexpr int SubsystemTypes = 6;

// Notification messages posted to a subsystem's target.
inline constexpr std::uint32_t MsgTriggerError = 1124;
inline constexpr std::uint32_t MsgUnderrunError = 1125;
inline constexpr std::uint32_t MsgOverrunError = 1126;
inline constexpr std::uint32_t MsgBufferDone = 1127;
inline constexpr std::uint32_t MsgQueueDone = 1128;
inline constexpr std::uint32_t MsgBufferReused = 1129;
inline constexpr std::uint32_t MsgQueueStopped = 1130;
inline constexpr std::uint32_t MsgEventError = 1131;
inline constexpr std::uint32_t MsgMeasureDone = 1132;
inline constexpr std::uint32_t MsgDTConnectDone = 1133;
inline constexpr std::uint32_t MsgDTConnectStopped = 1134;
inline constexpr std::uint32_t MsgEventDone = 1135;
inline constexpr std::uint32_t MsgIoComplete = 1136;
inline constexpr std::uint32_t MsgDeviceRemoval = 1137;

// Capability enumerations of olDaEnumSSCaps.
inline constexpr std::uint32_t EnumFilters = 100;
inline constexpr std::uint32_t EnumGains = 102;
}  // namespace ol

// Where a subsystem's notifications go. Post is thread-safe and returns at once.
class TOLNotifyTarget {
 public:
  virtual ~TOLNotifyTarget() = default;
  // Message is one of ol::Msg...; Dass the subsystem; LParam the message's value (the bits of a
  // single-precision frequency for MsgMeasureDone, 0 otherwise).
  virtual void PostNotification(std::uint32_t Message, TOLHandle Dass, std::int64_t LParam) = 0;
};

// Board enumeration callback: board name, driver name, the caller's value; true goes on.
using TOLEnumBoardProc =
    std::function<bool(const std::string& Name, const std::string& Driver, std::uintptr_t User)>;
// Capability value enumeration: the value; true goes on.
using TOLEnumCapProc = std::function<bool(double Value, std::uintptr_t User)>;

class TOpenLayersBackend {
 public:
  virtual ~TOpenLayersBackend() = default;

  // Library and errors.
  virtual TOLError olDaGetVersion(std::string& Version) = 0;
  // The text of Code into Buffer (Size bytes, NUL-ended, cut to fit).
  virtual TOLError olDaGetErrorString(TOLError Code, char* Buffer, std::uint32_t Size) = 0;
  virtual TOLError olDaEnumBoards(const TOLEnumBoardProc& Proc, std::uintptr_t User) = 0;

  // Devices.
  virtual TOLError olDaInitialize(const std::string& Name, TOLHandle& Dev) = 0;
  virtual TOLError olDaTerminate(TOLHandle Dev) = 0;
  virtual TOLError olDaGetDriverVersion(TOLHandle Dev, std::string& Version) = 0;
  virtual TOLError olDaGetDevCaps(TOLHandle Dev, std::uint32_t Cap, std::uint32_t& Value) = 0;
  virtual TOLError olDaGetDASS(TOLHandle Dev, std::uint32_t Type, std::uint32_t Element,
                               TOLHandle& Dass) = 0;
  virtual TOLError olDaReleaseDASS(TOLHandle Dass) = 0;
  // Target may be null (no notifications).
  virtual TOLError olDaSetWndHandle(TOLHandle Dass, std::shared_ptr<TOLNotifyTarget> Target,
                                    std::uintptr_t User) = 0;

  // Subsystem capabilities.
  virtual TOLError olDaGetSSCaps(TOLHandle Dass, std::uint32_t Cap, std::uint32_t& Value) = 0;
  virtual TOLError olDaGetSSCapsEx(TOLHandle Dass, std::uint32_t Cap, double& Value) = 0;
  virtual TOLError olDaEnumSSCaps(TOLHandle Dass, std::uint32_t Cap, const TOLEnumCapProc& Proc,
                                  std::uintptr_t User) = 0;

  // Settings: set/get pairs. Enumerated settings carry the board library's constants.
  virtual TOLError olDaSetCascadeMode(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetCascadeMode(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetCTMode(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetCTMode(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetGateType(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetGateType(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetPulseType(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetPulseType(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetPulseWidth(TOLHandle Dass, double Value) = 0;
  virtual TOLError olDaGetPulseWidth(TOLHandle Dass, double& Value) = 0;
  virtual TOLError olDaSetTrigger(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetTrigger(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetTriggeredScanUsage(TOLHandle Dass, std::int32_t Value) = 0;
  virtual TOLError olDaGetTriggeredScanUsage(TOLHandle Dass, std::int32_t& Value) = 0;
  virtual TOLError olDaSetRetriggerMode(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetRetriggerMode(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetRetriggerFrequency(TOLHandle Dass, double Value) = 0;
  virtual TOLError olDaGetRetriggerFrequency(TOLHandle Dass, double& Value) = 0;
  virtual TOLError olDaSetMultiscanCount(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetMultiscanCount(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetClockSource(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetClockSource(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetClockFrequency(TOLHandle Dass, double Value) = 0;
  virtual TOLError olDaGetClockFrequency(TOLHandle Dass, double& Value) = 0;
  virtual TOLError olDaSetExternalClockDivider(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetExternalClockDivider(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetEncoding(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetEncoding(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetResolution(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetResolution(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetChannelType(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetChannelType(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetChannelFilter(TOLHandle Dass, std::uint32_t Channel, double Cutoff) = 0;
  virtual TOLError olDaGetChannelFilter(TOLHandle Dass, std::uint32_t Channel, double& Cutoff) = 0;
  virtual TOLError olDaSetChannelRange(TOLHandle Dass, std::uint32_t Channel, double Max,
                                       double Min) = 0;
  virtual TOLError olDaGetChannelRange(TOLHandle Dass, std::uint32_t Channel, double& Max,
                                       double& Min) = 0;
  virtual TOLError olDaSetRange(TOLHandle Dass, double Max, double Min) = 0;
  virtual TOLError olDaGetRange(TOLHandle Dass, double& Max, double& Min) = 0;
  virtual TOLError olDaSetDataFlow(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetDataFlow(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetDmaUsage(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetDmaUsage(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetWrapMode(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetWrapMode(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetSynchronousDigitalIOUsage(TOLHandle Dass, std::int32_t Value) = 0;
  virtual TOLError olDaGetSynchronousDigitalIOUsage(TOLHandle Dass, std::int32_t& Value) = 0;
  virtual TOLError olDaSetDTConnectTransferCount(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetDTConnectTransferCount(TOLHandle Dass, std::uint32_t& Value) = 0;
  virtual TOLError olDaSetDTConnectTransferSize(TOLHandle Dass, std::uint32_t Value) = 0;
  virtual TOLError olDaGetDTConnectTransferSize(TOLHandle Dass, std::uint32_t& Value) = 0;
  // Makes the settings written so far take effect.
  virtual TOLError olDaConfig(TOLHandle Dass) = 0;

  // Channel-gain list.
  virtual TOLError olDaSetChannelListSize(TOLHandle Dass, std::uint32_t Size) = 0;
  virtual TOLError olDaGetChannelListSize(TOLHandle Dass, std::uint32_t& Size) = 0;
  virtual TOLError olDaSetChannelListEntry(TOLHandle Dass, std::uint32_t Entry,
                                           std::uint32_t Channel) = 0;
  virtual TOLError olDaSetChannelListEntryInhibit(TOLHandle Dass, std::uint32_t Entry,
                                                  std::int32_t Inhibit) = 0;
  virtual TOLError olDaSetGainListEntry(TOLHandle Dass, std::uint32_t Entry, double Gain) = 0;
  virtual TOLError olDaGetGainListEntry(TOLHandle Dass, std::uint32_t Entry, double& Gain) = 0;

  // Running.
  virtual TOLError olDaStart(TOLHandle Dass) = 0;
  virtual TOLError olDaStop(TOLHandle Dass) = 0;
  virtual TOLError olDaAbort(TOLHandle Dass) = 0;
  virtual TOLError olDaPause(TOLHandle Dass) = 0;
  virtual TOLError olDaContinue(TOLHandle Dass) = 0;
  virtual TOLError olDaReset(TOLHandle Dass) = 0;
  virtual TOLError olDaFlushBuffers(TOLHandle Dass) = 0;
  // Queues a buffer on the subsystem's ready queue.
  virtual TOLError olDaPutBuffer(TOLHandle Dass, TOLHandle Buffer) = 0;
  // The oldest finished buffer (Buffer 0 and success when there is none).
  virtual TOLError olDaGetBuffer(TOLHandle Dass, TOLHandle& Buffer) = 0;
  virtual TOLError olDaMeasureFrequency(TOLHandle Dass, std::shared_ptr<TOLNotifyTarget> Target,
                                        double Duration) = 0;
  virtual TOLError olDaReadEvents(TOLHandle Dass, std::uint32_t& Events) = 0;
  // Single values: a raw code (analog) or port value (digital).
  virtual TOLError olDaGetSingleValue(TOLHandle Dass, std::int32_t& Value, std::uint32_t Channel,
                                      double Gain) = 0;
  virtual TOLError olDaPutSingleValue(TOLHandle Dass, std::int32_t Value, std::uint32_t Channel,
                                      double Gain) = 0;

  // Simultaneous start of several subsystems.
  virtual TOLError olDaGetSSList(TOLHandle& List) = 0;
  virtual TOLError olDaPutDassToSSList(TOLHandle List, TOLHandle Dass) = 0;
  virtual TOLError olDaSimultaneousPrestart(TOLHandle List) = 0;
  virtual TOLError olDaSimultaneousStart(TOLHandle List) = 0;
  virtual TOLError olDaReleaseSSList(TOLHandle List) = 0;

  // Buffers.
  virtual TOLError olDmCallocBuffer(std::uint32_t Flags1, std::uint32_t Flags2,
                                    std::uint32_t Samples, std::uint32_t BytesPerSample,
                                    TOLHandle& Buffer) = 0;
  virtual TOLError olDmFreeBuffer(TOLHandle Buffer) = 0;
  virtual TOLError olDmGetDataWidth(TOLHandle Buffer, std::uint32_t& Bytes) = 0;
  virtual TOLError olDmGetBufferPtr(TOLHandle Buffer, void*& Samples) = 0;
  virtual TOLError olDmGetValidSamples(TOLHandle Buffer, std::uint32_t& Samples) = 0;
  virtual TOLError olDmSetValidSamples(TOLHandle Buffer, std::uint32_t Samples) = 0;
  // The number of samples the buffer was allocated for.
  virtual TOLError olDmGetMaxSamples(TOLHandle Buffer, std::uint32_t& Samples) = 0;
};

// The backend the program's board components use when none is given: a process-wide simulated
// backend (created on first use) unless SetDefaultOpenLayersBackend installed another. The
// backend passed must outlive every component made while it is the default.
TOpenLayersBackend& DefaultOpenLayersBackend();
void SetDefaultOpenLayersBackend(TOpenLayersBackend* Backend);
