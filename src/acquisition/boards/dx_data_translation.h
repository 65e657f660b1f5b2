#pragma once
// TDXDataTranslation: one subsystem (an element of one subsystem type) of one Data Translation
// board, on a TOpenLayersBackend. It opens the device by name and the subsystem by type and
// element, keeps a cached copy of every setting and pushes the cached settings to the board
// whenever a subsystem is open, reading back what the board accepted. Running: buffered input
// (buffers queued to the board, each finished buffer split into per-channel volts and handed to
// OnBufferDone), single analog and digital values, frequency measurement, buffered output.
//
// Opening road: construct; SetDevice(name) opens the device; optionally set cached settings;
// SetSubSystem(type) opens the subsystem and applies everything cached; from then on each
// setter reaches the board at once (and has been configured when it returns). Board errors
// raise EDXOpenLayers with the board's code and text.
//
// Threads: configuration and every event run on the owner's thread. Board notifications are
// handed to the dispatcher given at construction, which runs them on the owner's thread one at
// a time (WndProc). GetSingleValue, SetSingleValue, GetDigitalValue and SetDigitalValue may be
// called from a pacing thread while the owner's thread handles notifications; the owner does
// not reconfigure the component meanwhile.
//
// Blocks handed to events are valid during the event only: their value blocks are reused for
// the next buffer. Channels above 64 are refused ("Not Supported", code 10000): the per-channel
// tables end at 64.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/boards/component_stream.h"
#include "acquisition/boards/dispatcher.h"
#include "acquisition/boards/measure_source.h"
#include "acquisition/boards/open_layers_backend.h"
#include "types/dynamic_arrays.h"
#include "types/errors.h"
#include "types/mm_timer.h"

class EDXOpenLayers : public EMarelogError {
 public:
  EDXOpenLayers(std::uint32_t code, const std::string& text) : EMarelogError(text), FCode(code) {}
  std::uint32_t code() const { return FCode; }

 private:
  std::uint32_t FCode;
};

inline constexpr std::uint32_t kDXUnsupportedDataWidth = 9;  // "Unsupported data width"
inline constexpr std::uint32_t kDXNotSupported = 10000;      // "Not Supported"

enum class TDXSubSystem { susNone, susAd, susDa, susDin, susDout, susSRL, susCT, susFrequency };
enum class TDXCTMode { ctmCount, ctmRate, ctmOneShot, ctmOneShotRpt };
enum class TDXCascadeMode { camCascade, camSingle };
enum class TDXCTGateType {
  ctgNone,
  ctgHighLevel,
  ctgLowLevel,
  ctgHighEdge,
  ctgLowEdge,
  ctgLevel,
  ctgHighLevelDebounce,
  ctgLowLevelDebounce,
  ctgHighEdgeDebounce,
  ctgLowEdgeDebounce,
  ctgLevelDebounce
};
enum class TDXCTPulseType { ctpHigh2Low, ctpLow2High };
enum class TDXTriggerMode {
  trmSoft,
  trmExtern,
  trmThreshPos,
  trmThreshNeg,
  trmAnalogEvent,
  trmDigitalEvent,
  trmTimerEvent,
  trmExtra1,
  trmExtra2,
  trmExtra3,
  trmExtra4
};
enum class TDXRetriggerMode { rtmDefault, rtmInternal, rtmScanPerTrigger };
enum class TDXClockSource {
  clsDefault,
  clsInternal,
  clsExternal,
  clsExtra1,
  clsExtra2,
  clsExtra3,
  clsExtra4
};
enum class TDXEncoding { encDefault, encBinary, enc2scomp };
enum class TDXChannelType { chtDefault, chtSingle, chtDifferential };
enum class TDXDataFlow {
  dafDefault,
  dafContinuous,
  dafSingleValue,
  dafConnectContinous,
  dafConnectBurst
};
enum class TDXWrapMode { wrpNone, wrpMultiple, wrpSingle };

using TDeviceCapabilities = std::array<std::uint32_t, 6>;
using TSubSystemCapabilities = std::array<std::uint32_t, 95>;
using TExtendedSubsystemCapabilities = std::array<double, 7>;  // capability indexes 61 to 67

// One entry of the channel-gain list; mul and add scale its codes (set when a subsystem starts).
struct TDXCGLEntry {
  std::int32_t Channel = 0;
  double Gain = 1.0;
  std::int32_t Inhibit = 0;  // 0 False, -1 True
  float mul = 0.0f;
  float add = 0.0f;
};

// A channel-gain list line "channel gain inhibit" (fields separated by blanks). Only "false"
// (trimmed, any letter case) means not inhibited. Raises EMarelogError for a line that does not
// hold three fields or whose numbers do not parse.
TDXCGLEntry ParseCGLLine(const std::string& Line);

class TDXDataTranslation;
using TDXComponentNotifyData =
    std::function<void(TDXDataTranslation* Sender, TDXDescArraySingle& data)>;
using TDXComponentNotifyEvent = std::function<void(TDXDataTranslation* Sender)>;
using TDXMeasureNotify = std::function<void(TDXDataTranslation* Sender, float Frequency)>;

// The dispatcher board components use when none is given: the one installed by
// SetDefaultNotificationDispatcher (the forms layer installs a queued one), else a process-wide
// TManualDispatcher that the owner runs.
TNotificationDispatcher& DefaultNotificationDispatcher();
void SetDefaultNotificationDispatcher(TNotificationDispatcher* Dispatcher);

class TDXDataTranslation : public TDXMeasureSource {
 public:
  static constexpr int kChannels = 65;  // channels 0 to 64

  explicit TDXDataTranslation(
      TOpenLayersBackend& Backend = DefaultOpenLayersBackend(),
      TNotificationDispatcher& Dispatcher = DefaultNotificationDispatcher());
  // Stops the subsystem, takes back and frees its buffers, releases subsystem and device.
  ~TDXDataTranslation() override;

  // ---- device and subsystem
  const std::string& Device() const { return FDevice; }
  void SetDevice(const std::string& Value);
  TDXSubSystem SubSystem() const { return FSubSystem; }
  void SetSubSystem(TDXSubSystem Value);
  std::uint32_t SubSystemElement() const { return FSubSystemElement; }
  void SetSubSystemElement(std::uint32_t Value);
  TOLHandle HandleDevice() const { return HDev; }
  TOLHandle HandleDass() const { return HDass; }
  std::string Version() const { return FVersion; }
  std::string Copyright() const { return FCopyright; }
  std::string DriverVersion();
  std::string SDKVersion();

  // ---- settings (getters ask the board while open; a board error gives the fallback)
  TDXCascadeMode CTCascadeMode();
  void SetCTCascadeMode(TDXCascadeMode Value);
  TDXCTMode CTMode();
  void SetCTMode(TDXCTMode Value);
  TDXCTPulseType CTPulseType();
  void SetCTPulseType(TDXCTPulseType Value);
  double CTPulseWidth();
  void SetCTPulseWidth(double Value);
  TDXCTGateType CTGateType();
  void SetCTGateType(TDXCTGateType Value);
  std::int32_t Channel() const { return FChannel; }
  void SetChannel(std::int32_t Value) { FChannel = Value; }
  double ChannelFilter();
  void SetChannelFilter(double Value);
  double ChannelRangeMin();
  void SetChannelRangeMin(double Value);
  double ChannelRangeMax();
  void SetChannelRangeMax(double Value);
  TDXChannelType ChannelType();
  void SetChannelType(TDXChannelType Value);
  std::uint8_t Resolution();
  void SetResolution(std::uint8_t Value);
  TDXEncoding Encoding();
  void SetEncoding(TDXEncoding Value);
  bool DmaUsage();
  void SetDmaUsage(bool Value);
  TDXDataFlow DataFlow();
  void SetDataFlow(TDXDataFlow Value);
  TDXWrapMode WrapMode();
  void SetWrapMode(TDXWrapMode Value);
  std::uint32_t BufferCount() const { return FBufferCount; }
  void SetBufferCount(std::uint32_t Value) { FBufferCount = Value; }
  std::uint32_t BufferSize() const { return FBufferSize; }
  // Kept a multiple of the list size once a list was written (set it after CGL).
  void SetBufferSize(std::uint32_t Value);
  bool Burst() const { return FBurst; }
  void SetBurst(bool Value) { FBurst = Value; }
  bool HarmonizeData() const { return FHarmonizeData; }
  // The board's own switch; the per-link one of the measure source stays callable beside it.
  using TDXMeasureSource::SetHarmonizeData;
  void SetHarmonizeData(bool Value) { FHarmonizeData = Value; }
  double FrequencyDuration() const { return FFrequencyDuration; }
  void SetFrequencyDuration(double Value);
  double FrequencyInterval() const { return FFrequencyInterval; }
  void SetFrequencyInterval(double Value);
  std::int32_t CGLSize() const { return static_cast<std::int32_t>(FChannelListSize); }
  void SetCGLSize(std::int32_t Value);
  const TDynamicVectorString& CGL() const { return FCGL; }
  void SetCGL(const TDynamicVectorString& Value);
  double ClockFrequency();
  void SetClockFrequency(double Value);
  TDXClockSource ClockSource();
  void SetClockSource(TDXClockSource Value);
  std::uint32_t ExternalClockDivider();
  void SetExternalClockDivider(std::uint32_t Value);
  TDXTriggerMode TriggerMode();
  void SetTriggerMode(TDXTriggerMode Value);
  bool TriggeredScanMode();
  void SetTriggeredScanMode(bool Value);
  TDXRetriggerMode RetriggerMode();
  void SetRetriggerMode(TDXRetriggerMode Value);
  double RetriggerFrequency();
  void SetRetriggerFrequency(double Value);
  std::int32_t MultiScanCount();
  void SetMultiScanCount(std::int32_t Value);
  bool DIOSyncUsage();
  void SetDIOSyncUsage(bool Value);
  std::int32_t ConnectTransferCount();
  void SetConnectTransferCount(std::int32_t Value);
  std::int32_t ConnectTransferSize();
  void SetConnectTransferSize(std::int32_t Value);

  // ---- capabilities and boards
  void GetDeviceCapabilities(TDeviceCapabilities& devcaps);
  void GetSubSystemCapabilities(TSubSystemCapabilities& sscaps);
  void GetExtendedSubsystemCapabilities(TExtendedSubsystemCapabilities& sscaps);
  // Board names and driver names in the board library's order.
  void GetBoards(TDynamicVectorString& namelist, TDynamicVectorString& driverlist);
  const TSubSystemCapabilities& SubSystemCapabilities() const { return FSubSystemCapabilities; }

  // ---- running
  void Start();
  // Everything Start does (buffers queued, conversion prepared, configured) except starting the
  // subsystem: for a simultaneous start of several subsystems through a start list.
  void PrepareStart();
  void Stop();
  void Abort();
  void Pause();
  void Continue();
  void Reset();
  float GetSingleValue(std::int32_t Channel, double Gain);
  void SetSingleValue(float value, std::int32_t Channel, double Gain);
  std::int32_t GetDigitalValue(std::int32_t Channel);
  void SetDigitalValue(std::int32_t Channel, std::int32_t value);
  void MeasureFrequency(double duration);
  std::uint32_t GetCountedEvents();
  void DASetBuffer(TDXDescArraySingle& temppointers);

  // The board's notification handler (runs on the owner's thread through the dispatcher).
  void WndProc(std::uint32_t Message, std::int64_t LParam);

  // ---- measure source
  void GetSettings(TDXMeasureSourceSettings& settings) override;

  // ---- component stream (form files; the program itself never streams a board component)
  // The component's name in a stream.
  std::string Name;
  // Writes the component: class name, Name, the published properties (empty texts and zero
  // reals left out, as defaults), "Channelsettings" (lower limit, upper limit and filter cutoff
  // of channels 0 to 64), then the ends of its property and child lists.
  void WriteState(TComponentStreamWriter& Writer);
  // Reads the properties and child list that follow the class name and name. Meanwhile the
  // setters only store their values: nothing reaches the board until Loaded. Raises
  // EComponentStreamError on a property it does not know or a value of the wrong kind, and
  // EMarelogError on a 66th channel of "Channelsettings".
  void ReadState(TComponentStreamReader& Reader);
  // After reading: (re)opens the device read and, when the board has an element of the
  // subsystem type read, the subsystem, applying every setting read. A board error closes
  // everything, empties Device and passes on as EDXOpenLayers.
  void Loaded();
  bool Loading() const { return loading_; }

  // Entries of the channel-gain list per channel slot (set when the subsystem starts).
  std::array<std::int32_t, kChannels> ChannelCount{};
  const std::vector<TDXCGLEntry>& Entries() const { return FPCGL; }

  // Events, all on the owner's thread.
  TDXComponentNotifyData OnTriggerError, OnUnderrunError, OnOverrunError, OnBufferDone,
      OnDABufferRequest;
  TDXComponentNotifyEvent OnQueueDone, OnBufferReused, OnQueueStopped, OnEventError,
      OnDTConnectDone, OnDTConnectStopped, OnEventDone, OnDeviceRemoval;
  TDXMeasureNotify OnMeasureDone;

  // Splits one finished input buffer into Block and hands it to the links (exposed for
  // benchmarks and tests). Without a waiting event and without links only the block's times are
  // set. Raises EDXOpenLayers code 9 for a sample width other than 2 or 4 bytes and for a valid
  // sample count beyond the buffer's allocation.
  void ConvertBuffer(TOLHandle Buffer, TDXDescArraySingle& Block);
  void ConvertBuffer(TOLHandle Buffer, TDXDescArraySingle& Block, bool EventWaiting);
  // Computes the per-entry scale and offset and the slot counts (done by Start).
  void PrepareConvert();

 private:
  class THiddenWindow;

  // Both handles held and not in the middle of being read from a stream.
  bool Open() const { return HDev != 0 && HDass != 0 && !loading_; }
  void WriteChannelSettings(TComponentStreamWriter& Writer) const;
  void ReadChannelSettings(TComponentStreamReader& Reader);
  void ReadProperty(TComponentStreamReader& Reader, const std::string& Property);
  // Start's preparation; true when the subsystem runs buffered and olDaStart is to follow.
  bool PrepareStartRun();
  void CheckError(TOLError error);
  void CloseDevice();
  void ReleaseSubsystem();
  void OpenSubsystem();
  void ApplySettings();
  void ReadBackSettings();
  void UpdateCapabilities();
  void ResizeCGLTable(std::size_t Size);
  void ConfigChecked();
  std::uint32_t ChannelsOfType();
  void CheckChannelSelected() const;
  double ChannelRangeEnd(bool Max);
  void SetChannelRangeEnd(bool Max, double Value);
  void PrepareBlock(TDXDescArraySingle& Block);
  void ClearBlock(TDXDescArraySingle& Block);
  void DeliverToLinks(TDXDescArraySingle& Block);
  // Gets the oldest finished buffer, converts it, requeues or frees it. False when none.
  bool TakeBuffer(TDXDescArraySingle& Block, bool EventWaiting);
  // Capability i counts as present when its low byte is not 0.
  bool CapPresent(std::size_t i) const;
  void GiveBack(TOLHandle Buffer);
  void TakeBackAllBuffers(bool Deliver);
  bool FillOutputBuffer(TDXDescArraySingle& Block, TOLHandle& Buffer);
  void SingleValueScale(std::int32_t Channel, double Gain, double& lo, double& hi);
  void Timer1Timer();
  bool IsAnalog() const {
    return FSubSystem == TDXSubSystem::susAd || FSubSystem == TDXSubSystem::susDa;
  }
  std::uint32_t SubsystemType() const;
  template <typename T, typename Setter>
  void SetCached(T& field, T Value, Setter&& send);

  TOpenLayersBackend& FBackend;
  TNotificationDispatcher& FDispatcher;
  std::shared_ptr<THiddenWindow> FHiddenWnd;

  std::string FVersion = "2016.1";
  std::string FCopyright = "Marelog3 board component";
  TDXCascadeMode FCTDXCascadeMode = TDXCascadeMode::camSingle;
  TDXCTMode FCTMode = TDXCTMode::ctmCount;
  TDXCTPulseType FCTPulseType = TDXCTPulseType::ctpHigh2Low;
  TDXCTGateType FCTGateType = TDXCTGateType::ctgNone;
  double FCTPulseWidth = 0.0;
  std::int32_t FChannel = 0;
  std::int32_t FMultiScanCount = 0;
  std::array<double, kChannels> FChannelFrequency{};
  std::array<double, kChannels> FChannelRangeMin{};
  std::array<double, kChannels> FChannelRangeMax{};
  TDXChannelType FChannelType = TDXChannelType::chtDefault;
  TDXEncoding FEncoding = TDXEncoding::encDefault;
  TDXDataFlow FDataFlow = TDXDataFlow::dafDefault;
  TDXWrapMode FWrapMode = TDXWrapMode::wrpNone;
  std::uint8_t FResolution = 0;
  bool FDmaUsage = true;
  std::uint32_t FChannelListSize = 0;
  TDynamicVectorString FCGL{"0 1 false"};
  double FClockFrequency = 1.0;
  TDXClockSource FClockSource = TDXClockSource::clsDefault;
  std::uint32_t FExternalClockDivider = 1;
  TDXTriggerMode FTriggerMode = TDXTriggerMode::trmSoft;
  bool FTriggeredScanMode = false;
  TDXRetriggerMode FRetriggerMode = TDXRetriggerMode::rtmDefault;
  double FRetriggerFrequency = 0.0;
  bool FDIOSyncUsage = false;
  std::int32_t FConnectTransferCount = 0, FConnectTransferSize = 0;
  std::string FDevice;
  TDXSubSystem FSubSystem = TDXSubSystem::susNone;
  std::uint32_t FSubSystemElement = 0;
  bool FBurst = false, FHarmonizeData = false;
  std::uint32_t FBufferCount = 3, FBufferSize = 1024;
  double FFrequencyDuration = 0.9, FFrequencyInterval = 1.0;
  std::unique_ptr<TMMTimer> Timer1;
  TOLHandle HDev = 0, HDass = 0;
  std::vector<TDXCGLEntry> FPCGL;
  TDeviceCapabilities FDeviceCapabilities{};
  TSubSystemCapabilities FSubSystemCapabilities{};
  TExtendedSubsystemCapabilities FExtendedSubsystemCapabilities{};
  bool init = false, validss = false, setrangemin = false, setrangemax = false;
  bool destroying_ = false;
  bool donereading = false;
  bool loading_ = false;  // from the start of ReadState to Loaded
  std::uint32_t bytesPerSample_ = 0;

  // Conversion tables, set by PrepareConvert: per entry its slot (-1 inhibited) and scale.
  std::vector<std::int32_t> entrySlot_;
  std::vector<double> entryMul_, entryAdd_;
  std::vector<std::size_t> entryRank_, entryStride_;  // place among its slot's entries; their count
  std::vector<float*> entryDst_;
  std::array<std::int32_t, kChannels> keptCount_{};
  bool twosComplement_ = false;
  // Value blocks, reused from buffer to buffer.
  std::array<std::vector<float>, kChannels> values_;
  TDXDescArraySingle block_;
};

// A root stream of one board component: "TPF0", then the component (WriteState).
std::string WriteDXComponentStream(TDXDataTranslation& Component);
// Reads such a stream into Component (ReadState, then Loaded, as a form reader does). Raises
// EComponentStreamError for bytes of another layout, EDXOpenLayers when the board read cannot
// be opened.
void ReadDXComponentStream(std::string_view Bytes, TDXDataTranslation& Component);
