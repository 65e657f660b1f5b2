#pragma once
// An in-process simulated board library behind TOpenLayersBackend: boards come from a small text
// description, analog inputs draw demo-board signals (or a code source a test gives), and the
// subsystems run in one of two modes:
//   - step mode (the default): nothing happens by itself; ProduceBuffers(dass, k) fills the next
//     k queued buffers now and posts their notifications;
//   - real-time mode: a clock thread per running subsystem fills the queued buffers at the
//     subsystem's clock rate.
// Faults are injected on request (an error code on a named call, overrun, trigger error, queue
// exhaustion, device removal, a bad valid-sample count), and every call is written to a call
// log, in order, with its arguments.
//
// Board description, one statement a line ('#' starts a comment):
//   board <name> <driver>            starts a board
//   subsystem <AD|DA|DIN|DOUT|SRL|CT> [elements]   starts a subsystem type of the board
//   cap <index> <value>              subsystem capability (olDaGetSSCaps), index 0 to 94
//   capex <index> <value>            extended capability (olDaGetSSCapsEx), index 61 to 67
//   range <min> <max>                input or output range in volts
//   resolution <bits>                converter resolution (8 to 32)
//   encoding binary|twoscomplement
//   gains <g1> <g2> ...              the gains the list takes (the nearest one is used)
//   filters <f1> ...                 selectable filter cut-offs, Hz
//   maxclock <Hz>                    the highest clock frequency
//   frequency <Hz>                   what a frequency measurement reports (counter/timers)
// A subsystem starts with capabilities that fit its type (see the source); cap lines change
// them. Analog inputs default to 16 single-ended / 8 differential channels, a 16-entry list,
// gains 1 2 4 8, continuous operation, ±10 V, 16 bits binary.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/boards/demo_board.h"
#include "acquisition/boards/open_layers_backend.h"
#include "types/errors.h"

struct TSimSubsystemDescription {
  std::uint32_t Type = ol::SubsystemAD;
  std::uint32_t Elements = 1;
  std::array<std::uint32_t, 95> Caps{};
  std::array<double, 7> CapsEx{};  // indexes 61 to 67
  double RangeMin = -10.0, RangeMax = 10.0;
  std::uint32_t Resolution = 16;
  bool TwosComplement = false;
  std::vector<double> Gains{1.0};
  std::vector<double> Filters;
  double MaxClock = 1.0e6;
  double Frequency = 100.0;
};

struct TSimBoardDescription {
  std::string Name, Driver;
  std::vector<TSimSubsystemDescription> Subsystems;
};

// Raises EMarelogError naming the line of a statement it cannot read.
std::vector<TSimBoardDescription> ParseSimulatedBoards(const std::string& Text);

struct TOLCall {
  std::string Name;
  std::string Args;
};

class TSimulatedOpenLayers : public TOpenLayersBackend {
 public:
  TSimulatedOpenLayers() = default;
  explicit TSimulatedOpenLayers(const std::string& Description) { SetBoards(Description); }
  ~TSimulatedOpenLayers() override;

  // Replaces the boards (no handle may be open).
  void SetBoards(const std::string& Description);

  // Volts of an analog input channel at a scan; by default each board's demo board.
  using TSignal = std::function<double(std::uint32_t Channel, std::int64_t Scan)>;
  void SetSignal(const std::string& Board, TSignal Signal);
  // Raw codes instead of volts for the named board's inputs: entry of the list, channel and
  // the index of the sample since the start (single values: the call count).
  using TCodeSource =
      std::function<std::int64_t(std::uint32_t Entry, std::uint32_t Channel, std::int64_t Sample)>;
  void SetCodeSource(const std::string& Board, TCodeSource Source);

  // Modes.
  void SetRealTime(bool RealTime);
  // Step mode: fills up to Count queued buffers of a running input subsystem (or takes back
  // output buffers) and posts one notification each; with no buffer queued it posts "queue
  // exhausted" and stops. Returns the number of buffers done.
  int ProduceBuffers(TOLHandle Dass, int Count);

  // Faults.
  // The next Times calls of Function (Times < 0: every call) return Code.
  void FailCall(const std::string& Function, TOLError Code, int Times = 1);
  void ClearFailures();
  // Posts a notification to the subsystem's target as the board would.
  void InjectNotification(TOLHandle Dass, std::uint32_t Message, std::int64_t LParam = 0);
  // The next buffer the subsystem fills reports this many valid samples.
  void SetNextValidSamples(TOLHandle Dass, std::uint32_t Samples);
  // The board disappears: every subsystem of it stops, gets "device removed", and every later
  // call on its handles fails with ol::DeviceRemoved.
  void RemoveDevice(const std::string& Board);

  // What happened.
  std::vector<TOLCall> CallLog() const;
  std::vector<std::string> CallNames() const;
  void ClearCallLog();
  // Last value written with olDaPutSingleValue to a channel of the subsystem.
  std::int32_t OutputValue(TOLHandle Dass, std::uint32_t Channel) const;
  std::size_t BuffersAllocated() const;  // allocated and not freed
  std::size_t QueuedBuffers(TOLHandle Dass) const;
  bool Running(TOLHandle Dass) const;
  std::uint32_t ChannelListSize(TOLHandle Dass) const;

  // TOpenLayersBackend.
  TOLError olDaGetVersion(std::string& Version) override;
  TOLError olDaGetErrorString(TOLError Code, char* Buffer, std::uint32_t Size) override;
  TOLError olDaEnumBoards(const TOLEnumBoardProc& Proc, std::uintptr_t User) override;
  TOLError olDaInitialize(const std::string& Name, TOLHandle& Dev) override;
  TOLError olDaTerminate(TOLHandle Dev) override;
  TOLError olDaGetDriverVersion(TOLHandle Dev, std::string& Version) override;
  TOLError olDaGetDevCaps(TOLHandle Dev, std::uint32_t Cap, std::uint32_t& Value) override;
  TOLError olDaGetDASS(TOLHandle Dev, std::uint32_t Type, std::uint32_t Element,
                       TOLHandle& Dass) override;
  TOLError olDaReleaseDASS(TOLHandle Dass) override;
  TOLError olDaSetWndHandle(TOLHandle Dass, std::shared_ptr<TOLNotifyTarget> Target,
                            std::uintptr_t User) override;
  TOLError olDaGetSSCaps(TOLHandle Dass, std::uint32_t Cap, std::uint32_t& Value) override;
  TOLError olDaGetSSCapsEx(TOLHandle Dass, std::uint32_t Cap, double& Value) override;
  TOLError olDaEnumSSCaps(TOLHandle Dass, std::uint32_t Cap, const TOLEnumCapProc& Proc,
                          std::uintptr_t User) override;
  TOLError olDaSetCascadeMode(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetCascadeMode(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetCTMode(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetCTMode(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetGateType(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetGateType(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetPulseType(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetPulseType(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetPulseWidth(TOLHandle Dass, double Value) override;
  TOLError olDaGetPulseWidth(TOLHandle Dass, double& Value) override;
  TOLError olDaSetTrigger(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetTrigger(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetTriggeredScanUsage(TOLHandle Dass, std::int32_t Value) override;
  TOLError olDaGetTriggeredScanUsage(TOLHandle Dass, std::int32_t& Value) override;
  TOLError olDaSetRetriggerMode(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetRetriggerMode(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetRetriggerFrequency(TOLHandle Dass, double Value) override;
  TOLError olDaGetRetriggerFrequency(TOLHandle Dass, double& Value) override;
  TOLError olDaSetMultiscanCount(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetMultiscanCount(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetClockSource(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetClockSource(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetClockFrequency(TOLHandle Dass, double Value) override;
  TOLError olDaGetClockFrequency(TOLHandle Dass, double& Value) override;
  TOLError olDaSetExternalClockDivider(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetExternalClockDivider(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetEncoding(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetEncoding(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetResolution(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetResolution(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetChannelType(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetChannelType(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetChannelFilter(TOLHandle Dass, std::uint32_t Channel, double Cutoff) override;
  TOLError olDaGetChannelFilter(TOLHandle Dass, std::uint32_t Channel, double& Cutoff) override;
  TOLError olDaSetChannelRange(TOLHandle Dass, std::uint32_t Channel, double Max,
                               double Min) override;
  TOLError olDaGetChannelRange(TOLHandle Dass, std::uint32_t Channel, double& Max,
                               double& Min) override;
  TOLError olDaSetRange(TOLHandle Dass, double Max, double Min) override;
  TOLError olDaGetRange(TOLHandle Dass, double& Max, double& Min) override;
  TOLError olDaSetDataFlow(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetDataFlow(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetDmaUsage(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetDmaUsage(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetWrapMode(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetWrapMode(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetSynchronousDigitalIOUsage(TOLHandle Dass, std::int32_t Value) override;
  TOLError olDaGetSynchronousDigitalIOUsage(TOLHandle Dass, std::int32_t& Value) override;
  TOLError olDaSetDTConnectTransferCount(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetDTConnectTransferCount(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaSetDTConnectTransferSize(TOLHandle Dass, std::uint32_t Value) override;
  TOLError olDaGetDTConnectTransferSize(TOLHandle Dass, std::uint32_t& Value) override;
  TOLError olDaConfig(TOLHandle Dass) override;
  TOLError olDaSetChannelListSize(TOLHandle Dass, std::uint32_t Size) override;
  TOLError olDaGetChannelListSize(TOLHandle Dass, std::uint32_t& Size) override;
  TOLError olDaSetChannelListEntry(TOLHandle Dass, std::uint32_t Entry,
                                   std::uint32_t Channel) override;
  TOLError olDaSetChannelListEntryInhibit(TOLHandle Dass, std::uint32_t Entry,
                                          std::int32_t Inhibit) override;
  TOLError olDaSetGainListEntry(TOLHandle Dass, std::uint32_t Entry, double Gain) override;
  TOLError olDaGetGainListEntry(TOLHandle Dass, std::uint32_t Entry, double& Gain) override;
  TOLError olDaStart(TOLHandle Dass) override;
  TOLError olDaStop(TOLHandle Dass) override;
  TOLError olDaAbort(TOLHandle Dass) override;
  TOLError olDaPause(TOLHandle Dass) override;
  TOLError olDaContinue(TOLHandle Dass) override;
  TOLError olDaReset(TOLHandle Dass) override;
  TOLError olDaFlushBuffers(TOLHandle Dass) override;
  TOLError olDaPutBuffer(TOLHandle Dass, TOLHandle Buffer) override;
  TOLError olDaGetBuffer(TOLHandle Dass, TOLHandle& Buffer) override;
  TOLError olDaMeasureFrequency(TOLHandle Dass, std::shared_ptr<TOLNotifyTarget> Target,
                                double Duration) override;
  TOLError olDaReadEvents(TOLHandle Dass, std::uint32_t& Events) override;
  TOLError olDaGetSingleValue(TOLHandle Dass, std::int32_t& Value, std::uint32_t Channel,
                              double Gain) override;
  TOLError olDaPutSingleValue(TOLHandle Dass, std::int32_t Value, std::uint32_t Channel,
                              double Gain) override;
  TOLError olDaGetSSList(TOLHandle& List) override;
  TOLError olDaPutDassToSSList(TOLHandle List, TOLHandle Dass) override;
  TOLError olDaSimultaneousPrestart(TOLHandle List) override;
  TOLError olDaSimultaneousStart(TOLHandle List) override;
  TOLError olDaReleaseSSList(TOLHandle List) override;
  TOLError olDmCallocBuffer(std::uint32_t Flags1, std::uint32_t Flags2, std::uint32_t Samples,
                            std::uint32_t BytesPerSample, TOLHandle& Buffer) override;
  TOLError olDmFreeBuffer(TOLHandle Buffer) override;
  TOLError olDmGetDataWidth(TOLHandle Buffer, std::uint32_t& Bytes) override;
  TOLError olDmGetBufferPtr(TOLHandle Buffer, void*& Samples) override;
  TOLError olDmGetValidSamples(TOLHandle Buffer, std::uint32_t& Samples) override;
  TOLError olDmSetValidSamples(TOLHandle Buffer, std::uint32_t Samples) override;
  TOLError olDmGetMaxSamples(TOLHandle Buffer, std::uint32_t& Samples) override;

 private:
  struct TBuffer {
    std::vector<std::uint8_t> Bytes;
    std::uint32_t Samples = 0, Width = 0, Valid = 0;
  };
  struct TListEntry {
    std::uint32_t Channel = 0;
    double Gain = 1.0;
    bool Inhibit = false;
  };
  struct TDevice;
  struct TSubsystem {
    TDevice* Device = nullptr;
    const TSimSubsystemDescription* Desc = nullptr;
    std::uint32_t Element = 0;
    TOLHandle Handle = 0;
    bool Held = false;
    bool Dirty = false;  // settings written since the last olDaConfig
    std::map<std::string, std::uint32_t> Enums;
    std::map<std::string, double> Reals;
    std::vector<double> Filters, RangeMins, RangeMaxs;
    double RangeMin = -10.0, RangeMax = 10.0;
    std::vector<TListEntry> List;
    bool Running = false, Prestarted = false;
    std::deque<TOLHandle> Ready, Done;
    std::shared_ptr<TOLNotifyTarget> Target;
    std::int64_t SampleCounter = 0, SingleCounter = 0;
    std::uint32_t NextValid = 0;
    bool NextValidSet = false;
    std::map<std::uint32_t, std::int32_t> Outputs;
    std::jthread Clock;
  };
  struct TDevice {
    const TSimBoardDescription* Desc = nullptr;
    TOLHandle Handle = 0;
    bool Open = false;
    std::int32_t Opens = 0;  // olDaInitialize calls not yet terminated
    bool Removed = false;
    std::vector<std::unique_ptr<TSubsystem>> Subsystems;
    std::unique_ptr<TDemoBoard> Demo;
    TSignal Signal;
    TCodeSource Codes;
  };
  struct TPost {
    std::shared_ptr<TOLNotifyTarget> Target;
    std::uint32_t Message;
    TOLHandle Dass;
    std::int64_t LParam;
  };

  // Logs the call and answers an injected failure; caller holds mutex_.
  TOLError Enter(const char* Name, const std::string& Args);
  TSubsystem* Find(TOLHandle Dass, TOLError& Error);
  TDevice* FindDevice(TOLHandle Dev, TOLError& Error);
  TBuffer* FindBuffer(TOLHandle Buffer);
  TOLError SetEnum(const char* Name, TOLHandle Dass, std::uint32_t Value);
  TOLError GetEnum(const char* Name, TOLHandle Dass, std::uint32_t& Value);
  TOLError SetReal(const char* Name, TOLHandle Dass, double Value);
  TOLError GetReal(const char* Name, TOLHandle Dass, double& Value);
  std::uint32_t ChannelCount(const TSubsystem& s) const;
  std::int64_t CodeOf(TSubsystem& s, std::uint32_t Entry, std::uint32_t Channel, double Gain,
                      std::int64_t Sample);
  TOLError StartLocked(TSubsystem& s, std::vector<TPost>& posts);
  // Stops the clock thread of s; releases and re-takes the lock while joining.
  void StopClock(TSubsystem& s, std::unique_lock<std::mutex>& lock);
  // Fills or takes back one buffer; false when the queue was empty (exhaustion posted).
  bool ProduceOne(TSubsystem& s, std::vector<TPost>& posts);
  void ClockLoop(std::stop_token Stop, TSubsystem* s);
  static void Deliver(std::vector<TPost>& posts);
  void ResetDevices();

  mutable std::mutex mutex_;
  std::condition_variable_any clockWake_;
  std::vector<TSimBoardDescription> boards_;
  std::vector<std::unique_ptr<TDevice>> devices_;
  std::map<TOLHandle, TSubsystem*> dass_;
  std::map<TOLHandle, std::unique_ptr<TBuffer>> buffers_;
  std::map<TOLHandle, std::vector<TOLHandle>> lists_;
  std::map<std::string, std::pair<TOLError, int>> failures_;
  std::vector<TOLCall> log_;
  TOLHandle nextHandle_ = 0x1000;
  bool realTime_ = false;
};
