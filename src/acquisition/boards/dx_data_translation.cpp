/*
 * Drives one subsystem of an Open Layers board and turns its sample codes into volts and back.
 * Setters store a value first and send it only while a subsystem is open; opening one sends the
 * stored settings and then reads back what the board made of them. Board notifications pass from
 * the hidden window through the dispatcher to WndProc, which takes the finished buffer, converts
 * it, queues it again and calls the owner's handler. The device has to be opened before the
 * subsystem, and the channel-gain list set before the buffer size.
 */
#include "acquisition/boards/dx_data_translation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "types/number_text.h"
#include "types/rounding.h"

namespace {

// Not owned: whoever sets it keeps the dispatcher alive while objects use it. Atomic, so it can be
// read and set from different threads.
std::atomic<TNotificationDispatcher*> gDefaultDispatcher{nullptr};

// Board constants of one setting are consecutive, so the ordinal is the distance from base. With
// base 300 and count 11, 302 gives ordinal 2 and 311 gives the fallback. The test against base
// comes first because the unsigned subtraction would wrap for smaller values.
template <typename E>
E FromBoard(std::uint32_t v, std::uint32_t base, std::uint32_t count, E fallback) {
  if (v < base || v - base >= count) return fallback;
  return static_cast<E>(v - base);
}

// The inverse of FromBoard. Where base lies one below the first board constant, ordinal 0 is a
// default without a constant of its own, and callers skip the board call for it.
template <typename E>
std::uint32_t ToBoard(E value, std::uint32_t base) {
  return base + static_cast<std::uint32_t>(value);
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

[[noreturn]] void NotSupported() { throw EDXOpenLayers(kDXNotSupported, "Not Supported"); }

void CheckChannelIndex(std::int32_t channel) {
  if (channel < 0 || channel >= TDXDataTranslation::kChannels)
    throw EMarelogError("Channel " + std::to_string(channel) + " is outside 0 to 64");
}

// Codes of one buffer into the slots. Entry e of the list writes the value of scan s to
// dst[e][s * stride[e]] (null dst: the entry's samples are dropped), as code * mul[e] + add[e]
// computed in double and stored as single. The place of a value follows from its scan and
// entry, so the loop carries no write cursors from sample to sample.
// Column e of a row-major block of m scans x n entries to dst[e] from scan s0 on: four scans of
// four entries at a time through registers where the processor has them.
inline void DealOut(const float* block, std::size_t m, std::size_t n, float* const* dst,
                    std::size_t s0) {
  std::size_t s = 0;
#if defined(__SSE__)
  // The registers take four entries at a time, so a list length that is no multiple of four goes
  // through the plain loop below.
  if (n % 4 == 0) {
    for (; s + 4 <= m; s += 4) {
      for (std::size_t e = 0; e < n; e += 4) {
        __m128 r0 = _mm_loadu_ps(block + (s + 0) * n + e);
        __m128 r1 = _mm_loadu_ps(block + (s + 1) * n + e);
        __m128 r2 = _mm_loadu_ps(block + (s + 2) * n + e);
        __m128 r3 = _mm_loadu_ps(block + (s + 3) * n + e);
        // Before this each register holds four entries of one scan; afterwards each holds one
        // entry over four scans, ready to be stored in that channel's run.
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_storeu_ps(dst[e + 0] + s0 + s, r0);
        _mm_storeu_ps(dst[e + 1] + s0 + s, r1);
        _mm_storeu_ps(dst[e + 2] + s0 + s, r2);
        _mm_storeu_ps(dst[e + 3] + s0 + s, r3);
      }
    }
  }
#endif
  // Carries on where the register loop stopped: with 22 scans it has done 20 and this loop does
  // the last 2. Without that loop it starts at 0.
  for (; s < m; ++s)
    for (std::size_t e = 0; e < n; ++e) dst[e][s0 + s] = block[s * n + e];
}

// The usual list: every entry kept, one entry per channel (all strides 1). Blocks of scans are
// converted in one straight pass into a small row-major block, which is then dealt out to the
// channels. N is the list length when it is known at compile time (0: n).
template <std::size_t N, typename Code>
void ConvertPlain(const Code* src, std::size_t scans, std::size_t n, float* const* dst,
                  const double* mul, const double* add) {
  // Replacing n by the constant gives the compiler fixed bounds for the inner loops.
  if constexpr (N != 0) n = N;
  constexpr std::size_t kBlock = 64;
  // Room for 64 scans of 64 entries, 16 KiB of floats on the stack. Longer lists must not come
  // here, and ConvertCodes sees to that.
  float block[kBlock * 64];
  for (std::size_t s0 = 0; s0 < scans; s0 += kBlock) {
    // The last block may be shorter: 150 scans are done as 64, 64 and 22.
    const std::size_t m = std::min(kBlock, scans - s0);
    const Code* rows = src + s0 * n;
    for (std::size_t s = 0; s < m; ++s)
      for (std::size_t e = 0; e < n; ++e)
        block[s * n + e] =
            static_cast<float>(static_cast<double>(rows[s * n + e]) * mul[e] + add[e]);
    DealOut(block, m, n, dst, s0);
  }
}

// Splits the codes into complete scans and a remainder: 10 valid codes with a list of 4 are 2
// scans and 2 extra codes. The list length n must not be 0. The destinations need room for one
// scan more than the complete ones whenever there is a remainder.
template <typename Code>
void ConvertCodes(const Code* src, std::uint32_t valid, std::size_t n, float* const* dst,
                  const std::size_t* stride, const double* mul, const double* add) {
  const std::size_t scans = valid / n;
  // An inhibited entry has stride 0 and a channel listed twice has stride 2, so all strides being
  // 1 also means that no destination is null. That is why ConvertPlain does not test for it.
  const bool plain = std::all_of(stride, stride + n, [](std::size_t k) { return k == 1; });
  if (plain && n <= 64) {
    switch (n) {
      case 1:
        ConvertPlain<1>(src, scans, n, dst, mul, add);
        break;
      case 2:
        ConvertPlain<2>(src, scans, n, dst, mul, add);
        break;
      case 4:
        ConvertPlain<4>(src, scans, n, dst, mul, add);
        break;
      case 8:
        ConvertPlain<8>(src, scans, n, dst, mul, add);
        break;
      case 16:
        ConvertPlain<16>(src, scans, n, dst, mul, add);
        break;
      case 32:
        ConvertPlain<32>(src, scans, n, dst, mul, add);
        break;
      default:
        ConvertPlain<0>(src, scans, n, dst, mul, add);
        break;
    }
  } else {
    for (std::size_t s = 0; s < scans; ++s) {
      const Code* row = src + s * n;
      for (std::size_t e = 0; e < n; ++e) {
        if (dst[e] == nullptr) continue;
        dst[e][s * stride[e]] = static_cast<float>(static_cast<double>(row[e]) * mul[e] + add[e]);
      }
    }
  }
  // The remainder belongs to the first entries of the list and is stored as scan number scans,
  // right after the complete ones.
  const Code* row = src + scans * n;
  const std::size_t rest = valid - scans * n;
  for (std::size_t e = 0; e < rest; ++e) {
    if (dst[e] == nullptr) continue;
    dst[e][scans * stride[e]] = static_cast<float>(static_cast<double>(row[e]) * mul[e] + add[e]);
  }
}

}  // namespace

// Without a dispatcher set, notifications gather in a TManualDispatcher shared by the process and
// wait there until someone calls its RunOne or RunPending.
TNotificationDispatcher& DefaultNotificationDispatcher() {
  if (TNotificationDispatcher* d = gDefaultDispatcher.load()) return *d;
  static TManualDispatcher manual;
  return manual;
}

void SetDefaultNotificationDispatcher(TNotificationDispatcher* Dispatcher) {
  gDefaultDispatcher.store(Dispatcher);
}

// Reads channel, gain and inhibit flag separated by blanks: "3 2 false" gives channel 3, gain 2
// and Inhibit 0. The flag is compared without regard to case, and any text other than false
// inhibits the entry with -1.
TDXCGLEntry ParseCGLLine(const std::string& Line) {
  const std::string line = Trim(Line);
  const auto sp1 = line.find(' ');
  const std::string channelText = line.substr(0, sp1);
  std::string rest = sp1 == std::string::npos ? std::string() : Trim(line.substr(sp1));
  const auto sp2 = rest.find(' ');
  const std::string gainText = rest.substr(0, sp2);
  const std::string inhibitText = sp2 == std::string::npos ? std::string() : Trim(rest.substr(sp2));
  TDXCGLEntry entry;
  entry.Channel = StrToInt(channelText);
  entry.Gain = StrToFloat(gainText);
  if (sp2 == std::string::npos) StrToFloat(inhibitText);  // a line of fewer than three fields
  std::string flag = inhibitText;
  std::transform(flag.begin(), flag.end(), flag.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  entry.Inhibit = flag == "false" ? 0 : -1;
  return entry;
}

// ---------------------------------------------------------------- the notification window

class TDXDataTranslation::THiddenWindow : public TOLNotifyTarget,
                                          public std::enable_shared_from_this<THiddenWindow> {
 public:
  THiddenWindow(TDXDataTranslation* Owner, TNotificationDispatcher& Dispatcher)
      : owner_(Owner), dispatcher_(Dispatcher) {}

  // May run on a driver or timer thread. The queued call holds just a weak reference, so it
  // neither keeps the window alive nor touches it once it is gone. After Detach nothing more is
  // posted.
  void PostNotification(std::uint32_t Message, TOLHandle Dass, std::int64_t LParam) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (owner_ == nullptr) return;
    std::weak_ptr<THiddenWindow> self = weak_from_this();
    dispatcher_.Post([self, Message, Dass, LParam] {
      if (auto window = self.lock()) window->Deliver(Message, Dass, LParam);
    });
  }

  // After this, calls still queued find no owner and are dropped. Deliver uses its copy of the
  // owner pointer outside the lock, so this has to be called on the thread that runs the queued
  // calls.
  void Detach() {
    const std::lock_guard<std::mutex> lock(mutex_);
    owner_ = nullptr;
  }

 private:
  // Runs on the owner's thread, where the owner is also destroyed.
  void Deliver(std::uint32_t Message, TOLHandle Dass, std::int64_t LParam) {
    TDXDataTranslation* owner = nullptr;
    {
      // The pointer is copied under the lock but WndProc is called without it: a handler may make
      // the board post again, and PostNotification takes the same mutex.
      const std::lock_guard<std::mutex> lock(mutex_);
      owner = owner_;
    }
    // A notification of a subsystem released meanwhile is dropped.
    if (owner != nullptr && owner->HDass == Dass && Dass != 0) owner->WndProc(Message, LParam);
  }

  std::mutex mutex_;
  // Null once detached; read and written under mutex_.
  TDXDataTranslation* owner_;
  TNotificationDispatcher& dispatcher_;
};

// ---------------------------------------------------------------- construction

TDXDataTranslation::TDXDataTranslation(TOpenLayersBackend& Backend,
                                       TNotificationDispatcher& Dispatcher)
    : FBackend(Backend), FDispatcher(Dispatcher) {
  FChannelFrequency.fill(0.0);
  // The ranges start at -10 to 10 V for each channel, until the board or a setter gives others.
  FChannelRangeMin.fill(-10.0);
  FChannelRangeMax.fill(10.0);
  // Held by a shared pointer because PostNotification makes weak references to the window, which
  // works only for an object under shared ownership.
  FHiddenWnd = std::make_shared<THiddenWindow>(this, FDispatcher);
  Timer1 = std::make_unique<TMMTimer>();
  // Runs during a frequency measurement, when PrepareStartRun switches the timer on.
  Timer1->OnTimer = [this](TMMTimer*) { Timer1Timer(); };
}

// The order matters: the timer stops first so that it asks for no further measurement, then the
// window is detached, then the run is aborted so that its buffers can be freed, and last the
// subsystem is released before its device. Board errors are ignored here, since nothing may leave
// a destructor.
TDXDataTranslation::~TDXDataTranslation() {
  destroying_ = true;
  try {
    Timer1->SetEnabled(false);
  } catch (...) {
  }
  FHiddenWnd->Detach();
  if (HDass != 0) {
    FBackend.olDaAbort(HDass);
    if (IsAnalog()) {
      FBackend.olDaFlushBuffers(HDass);
      TakeBackAllBuffers(false);
    }
    FBackend.olDaReleaseDASS(HDass);
  }
  if (HDev != 0) FBackend.olDaTerminate(HDev);
  HDass = HDev = 0;
  FSubSystem = TDXSubSystem::susNone;
  FDevice.clear();
}

// Turns a board status into an exception carrying the board's own text, or "Board error" with the
// number when there is none. While a stream is being read (loading_) errors are passed over,
// because the settings are only collected then.
void TDXDataTranslation::CheckError(TOLError error) {
  if (error == ol::NoError || loading_) return;
  char text[256] = {};
  std::string message;
  if (FBackend.olDaGetErrorString(error, text, sizeof text) == ol::NoError) {
    // Ends the text in any case, also when the board filled all 256 bytes.
    text[sizeof text - 1] = '\0';
    message = text;
  }
  if (message.empty()) message = "Board error " + std::to_string(error);
  throw EDXOpenLayers(error, message);
}

// The board counts its subsystem types from 0 while ordinal 0 here is susNone, hence the shift:
// susAd gives 0 and susDa gives 1. Frequency measurement runs on the counter/timer subsystem. Not
// to be called for susNone, where the subtraction would wrap.
std::uint32_t TDXDataTranslation::SubsystemType() const {
  if (FSubSystem == TDXSubSystem::susFrequency) return ol::SubsystemCT;
  return static_cast<std::uint32_t>(FSubSystem) - 1;
}

// ---------------------------------------------------------------- device and subsystem

void TDXDataTranslation::ReleaseSubsystem() {
  // The subsystem is stopped before its handle is given up. FSubSystem and the cached settings
  // stay, so that SetSubSystemElement can open the same type again. Clearing init keeps
  // ReadBackSettings from overwriting the cache before ApplySettings has sent it.
  if (HDass != 0) {
    FBackend.olDaAbort(HDass);
    FBackend.olDaReleaseDASS(HDass);
  }
  HDass = 0;
  init = validss = false;
}

// Releases from the inside out, since the subsystem belongs to the device. Type and element are
// reset, so a new device starts without a subsystem and SetSubSystem has to be called again.
void TDXDataTranslation::CloseDevice() {
  ReleaseSubsystem();
  if (HDev != 0) FBackend.olDaTerminate(HDev);
  HDev = 0;
  FSubSystem = TDXSubSystem::susNone;
  FSubSystemElement = 0;
}

// Opens the board of that name after closing the one before; an empty name only closes. While
// loading, the name is just stored and Loaded opens the device. If opening fails the name is
// cleared again, so that a second try with the same name is not taken for "no change".
void TDXDataTranslation::SetDevice(const std::string& Value) {
  if (Value == FDevice) return;
  FDevice = Value;
  if (loading_) return;
  if (HDev != 0) CloseDevice();
  if (Value.empty()) return;
  try {
    // Names are cut to 119 characters before they go to the board layer.
    CheckError(FBackend.olDaInitialize(Value.substr(0, 119), HDev));
    GetDeviceCapabilities(FDeviceCapabilities);
  } catch (...) {
    if (HDev != 0) FBackend.olDaTerminate(HDev);
    HDev = 0;
    FDevice.clear();
    throw;
  }
  UpdateCapabilities();
}

// Expects an open device, a type it has and no subsystem still open. Both callers have just
// released the old one, so init is false and ReadBackSettings changes nothing yet; ApplySettings
// then sends the cache. Settings made earlier therefore win over those the board starts with. On
// failure the type falls back to susNone.
void TDXDataTranslation::OpenSubsystem() {
  try {
    CheckError(FBackend.olDaGetDASS(HDev, SubsystemType(), FSubSystemElement, HDass));
    CheckError(
        FBackend.olDaSetWndHandle(HDass, FHiddenWnd, reinterpret_cast<std::uintptr_t>(this)));
    ReadBackSettings();
  } catch (...) {
    if (HDass != 0) FBackend.olDaReleaseDASS(HDass);
    HDass = 0;
    FSubSystem = TDXSubSystem::susNone;
    init = validss = false;
    throw;
  }
  validss = true;
  ApplySettings();
  UpdateCapabilities();
}

// Without an open device the type is only stored. A type of which the device has no element raises
// no error: FSubSystem goes back to susNone, so a caller can tell by reading it.
void TDXDataTranslation::SetSubSystem(TDXSubSystem Value) {
  if (Value == FSubSystem) return;
  FSubSystem = Value;
  if (loading_ || HDev == 0) return;
  ReleaseSubsystem();
  if (Value == TDXSubSystem::susNone) return;
  try {
    GetDeviceCapabilities(FDeviceCapabilities);
  } catch (...) {
    FSubSystem = TDXSubSystem::susNone;
    throw;
  }
  if (FDeviceCapabilities[SubsystemType()] == 0) {
    FSubSystem = TDXSubSystem::susNone;
    return;
  }
  OpenSubsystem();
}

// Opens the same subsystem type again on another element. A number beyond the device's count is
// limited to the last element: with 2 elements, 5 becomes 1. When the type is missing altogether,
// type and element are both reset.
void TDXDataTranslation::SetSubSystemElement(std::uint32_t Value) {
  if (Value == FSubSystemElement) return;
  FSubSystemElement = Value;
  if (loading_ || HDev == 0) return;
  ReleaseSubsystem();
  if (FSubSystem == TDXSubSystem::susNone) return;
  GetDeviceCapabilities(FDeviceCapabilities);
  const std::uint32_t n = FDeviceCapabilities[SubsystemType()];
  if (n == 0) {
    FSubSystem = TDXSubSystem::susNone;
    FSubSystemElement = 0;
    return;
  }
  if (FSubSystemElement >= n) FSubSystemElement = n - 1;
  OpenSubsystem();
}

std::string TDXDataTranslation::DriverVersion() {
  std::string v;
  if (HDev == 0 || FBackend.olDaGetDriverVersion(HDev, v) != ol::NoError) return {};
  return v.substr(0, 99);
}

std::string TDXDataTranslation::SDKVersion() {
  std::string v;
  if (FBackend.olDaGetVersion(v) != ol::NoError) return {};
  return v.substr(0, 99);
}

// ---------------------------------------------------------------- settings

void TDXDataTranslation::ConfigChecked() { CheckError(FBackend.olDaConfig(HDass)); }

// The common path of the simple setters. The field changes before the board is asked and keeps the
// new value if the board refuses it, so setting the same value again sends nothing. ConfigChecked
// follows the send because Open Layers puts settings into effect with olDaConfig.
template <typename T, typename Setter>
void TDXDataTranslation::SetCached(T& field, T Value, Setter&& send) {
  if (field == Value) return;
  field = Value;
  if (!Open()) return;
  CheckError(send());
  ConfigChecked();
}

// Makes a getter and a setter from one line. The getter asks the board rather than the cache and
// returns the fallback when no subsystem is open, the call fails or the constant is out of range.
// The setter goes through SetCached; with base 700, for instance, ctmRate is sent as 701.
#define DX_ENUM_PROPERTY(Prop, Type, Field, Call, Base, Count, Fallback)                          \
  Type TDXDataTranslation::Prop() {                                                               \
    std::uint32_t v = 0;                                                                          \
    if (!Open() || FBackend.olDaGet##Call(HDass, v) != ol::NoError) return Fallback;              \
    return FromBoard<Type>(v, Base, Count, Fallback);                                             \
  }                                                                                               \
  void TDXDataTranslation::Set##Prop(Type Value) {                                                \
    SetCached(Field, Value, [&] { return FBackend.olDaSet##Call(HDass, ToBoard(Value, Base)); }); \
  }

DX_ENUM_PROPERTY(CTCascadeMode, TDXCascadeMode, FCTDXCascadeMode, CascadeMode, 900, 2,
                 TDXCascadeMode::camSingle)
DX_ENUM_PROPERTY(CTMode, TDXCTMode, FCTMode, CTMode, 700, 4, TDXCTMode::ctmCount)
DX_ENUM_PROPERTY(CTPulseType, TDXCTPulseType, FCTPulseType, PulseType, 600, 2,
                 TDXCTPulseType::ctpHigh2Low)
DX_ENUM_PROPERTY(CTGateType, TDXCTGateType, FCTGateType, GateType, 500, 11, TDXCTGateType::ctgNone)
DX_ENUM_PROPERTY(WrapMode, TDXWrapMode, FWrapMode, WrapMode, 1000, 3, TDXWrapMode::wrpNone)
DX_ENUM_PROPERTY(TriggerMode, TDXTriggerMode, FTriggerMode, Trigger, 300, 11,
                 TDXTriggerMode::trmSoft)
DX_ENUM_PROPERTY(RetriggerMode, TDXRetriggerMode, FRetriggerMode, RetriggerMode, 1299, 3,
                 TDXRetriggerMode::rtmDefault)

double TDXDataTranslation::CTPulseWidth() {
  double v = 0.0;
  if (!Open() || FBackend.olDaGetPulseWidth(HDass, v) != ol::NoError) return 0.0;
  // A width outside 0 to 100 is reported as 50.
  return v >= 0.0 && v <= 100.0 ? v : 50.0;
}
void TDXDataTranslation::SetCTPulseWidth(double Value) {
  SetCached(FCTPulseWidth, Value, [&] { return FBackend.olDaSetPulseWidth(HDass, Value); });
}

// Settings with a default member that is never sent: the board call is skipped for it.
#define DX_DEFAULTED_PROPERTY(Prop, Type, Field, Call, Base, Count, Fallback, Default)             \
  Type TDXDataTranslation::Prop() {                                                                \
    std::uint32_t v = 0;                                                                           \
    if (!Open() || FBackend.olDaGet##Call(HDass, v) != ol::NoError) return Fallback;               \
    return FromBoard<Type>(v, Base, Count, Fallback);                                              \
  }                                                                                                \
  void TDXDataTranslation::Set##Prop(Type Value) {                                                 \
    SetCached(Field, Value, [&] {                                                                  \
      return Value == Default ? ol::NoError : FBackend.olDaSet##Call(HDass, ToBoard(Value, Base)); \
    });                                                                                            \
  }

// Base 99 leaves ordinal 0 to chtDefault, so chtSingle becomes 100 and chtDifferential 101.
// Setting a default changes the cache and runs the configuration, but leaves the board's own
// setting as it is.
DX_DEFAULTED_PROPERTY(ChannelType, TDXChannelType, FChannelType, ChannelType, 99, 3,
                      TDXChannelType::chtDefault, TDXChannelType::chtDefault)
DX_DEFAULTED_PROPERTY(Encoding, TDXEncoding, FEncoding, Encoding, 199, 3, TDXEncoding::encDefault,
                      TDXEncoding::encDefault)
DX_DEFAULTED_PROPERTY(DataFlow, TDXDataFlow, FDataFlow, DataFlow, 799, 5, TDXDataFlow::dafDefault,
                      TDXDataFlow::dafDefault)
DX_DEFAULTED_PROPERTY(ClockSource, TDXClockSource, FClockSource, ClockSource, 399, 7,
                      TDXClockSource::clsDefault, TDXClockSource::clsDefault)

std::uint8_t TDXDataTranslation::Resolution() {
  std::uint32_t v = 0;
  // A resolution that does not fit the byte returned counts as unknown, like a failed call.
  if (!Open() || FBackend.olDaGetResolution(HDass, v) != ol::NoError || v > 255) return 0;
  return static_cast<std::uint8_t>(v);
}
void TDXDataTranslation::SetResolution(std::uint8_t Value) {
  SetCached(FResolution, Value, [&] { return FBackend.olDaSetResolution(HDass, Value); });
}

bool TDXDataTranslation::DmaUsage() {
  std::uint32_t v = 0;
  if (!Open() || FBackend.olDaGetDmaUsage(HDass, v) != ol::NoError) return false;
  return v != 0;
}
void TDXDataTranslation::SetDmaUsage(bool Value) {
  if (FDmaUsage == Value) return;
  FDmaUsage = Value;
  if (!Open()) return;
  CheckError(FBackend.olDaSetDmaUsage(HDass, Value ? 1 : 0));
  // Takes the place of the plain configuration call: it configures the subsystem and then reads
  // the settings back, so FDmaUsage ends up as what the board accepted.
  ReadBackSettings();
}

std::uint32_t TDXDataTranslation::ExternalClockDivider() {
  std::uint32_t v = 0;
  if (!Open() || FBackend.olDaGetExternalClockDivider(HDass, v) != ol::NoError) return 1;
  return v;
}
void TDXDataTranslation::SetExternalClockDivider(std::uint32_t Value) {
  SetCached(FExternalClockDivider, Value,
            [&] { return FBackend.olDaSetExternalClockDivider(HDass, Value); });
}

bool TDXDataTranslation::TriggeredScanMode() {
  std::int32_t v = 0;
  if (!Open() || FBackend.olDaGetTriggeredScanUsage(HDass, v) != ol::NoError) return false;
  return v != 0;
}
void TDXDataTranslation::SetTriggeredScanMode(bool Value) {
  SetCached(FTriggeredScanMode, Value,
            [&] { return FBackend.olDaSetTriggeredScanUsage(HDass, Value ? -1 : 0); });
}

double TDXDataTranslation::RetriggerFrequency() {
  double v = 0.0;
  if (!Open() || FBackend.olDaGetRetriggerFrequency(HDass, v) != ol::NoError) return 0.0;
  return v;
}
void TDXDataTranslation::SetRetriggerFrequency(double Value) {
  SetCached(FRetriggerFrequency, Value,
            [&] { return FBackend.olDaSetRetriggerFrequency(HDass, Value); });
}

// Outside triggered scan mode the answer is 1 without asking the board.
std::int32_t TDXDataTranslation::MultiScanCount() {
  if (!TriggeredScanMode()) return 1;
  std::uint32_t v = 0;
  CheckError(FBackend.olDaGetMultiscanCount(HDass, v));
  return static_cast<std::int32_t>(v);
}
void TDXDataTranslation::SetMultiScanCount(std::int32_t Value) {
  // Unlike the other setters this one drops the value when no subsystem is open or triggered scan
  // mode is off, so SetTriggeredScanMode comes first.
  if (Value == FMultiScanCount || !Open() || !FTriggeredScanMode) return;
  FMultiScanCount = Value;
  CheckError(FBackend.olDaSetMultiscanCount(HDass, static_cast<std::uint32_t>(Value)));
  ConfigChecked();
}

bool TDXDataTranslation::DIOSyncUsage() {
  std::int32_t v = 0;
  if (!Open() || FBackend.olDaGetSynchronousDigitalIOUsage(HDass, v) != ol::NoError) return false;
  return v != 0;
}
void TDXDataTranslation::SetDIOSyncUsage(bool Value) {
  SetCached(FDIOSyncUsage, Value,
            [&] { return FBackend.olDaSetSynchronousDigitalIOUsage(HDass, Value ? -1 : 0); });
}

std::int32_t TDXDataTranslation::ConnectTransferCount() {
  std::uint32_t v = 0;
  if (!Open() || FBackend.olDaGetDTConnectTransferCount(HDass, v) != ol::NoError) return 0;
  return static_cast<std::int32_t>(v);
}
void TDXDataTranslation::SetConnectTransferCount(std::int32_t Value) {
  SetCached(FConnectTransferCount, Value, [&] {
    return FBackend.olDaSetDTConnectTransferCount(HDass, static_cast<std::uint32_t>(Value));
  });
}
std::int32_t TDXDataTranslation::ConnectTransferSize() {
  std::uint32_t v = 0;
  if (!Open() || FBackend.olDaGetDTConnectTransferSize(HDass, v) != ol::NoError) return 0;
  return static_cast<std::int32_t>(v);
}
void TDXDataTranslation::SetConnectTransferSize(std::int32_t Value) {
  SetCached(FConnectTransferSize, Value, [&] {
    return FBackend.olDaSetDTConnectTransferSize(HDass, static_cast<std::uint32_t>(Value));
  });
}

// Refreshes the cache on the way: a board may run at a rate near the one requested, and the time
// lengths of the blocks are computed from the cached value. When no subsystem is open the last
// known rate is returned.
double TDXDataTranslation::ClockFrequency() {
  double v = 0.0;
  if (Open() && FBackend.olDaGetClockFrequency(HDass, v) == ol::NoError) FClockFrequency = v;
  return FClockFrequency;
}
void TDXDataTranslation::SetClockFrequency(double Value) {
  if (FClockFrequency == Value) return;
  FClockFrequency = Value;
  if (!Open()) return;
  CheckError(FBackend.olDaSetClockFrequency(HDass, Value));
  ConfigChecked();
  UpdateCapabilities();
}

// Only the low byte counts, so a value of 0x100 means absent.
bool TDXDataTranslation::CapPresent(std::size_t i) const {
  return (FSubSystemCapabilities[i] & 0xFFu) != 0;
}

void TDXDataTranslation::CheckChannelSelected() const { CheckChannelIndex(FChannel); }

double TDXDataTranslation::ChannelFilter() {
  if (!Open() || FChannel < 0) return 0.0;
  double v = 0.0;
  // Capability 29 decides whether each channel has a filter of its own. Without it the board is
  // asked for channel 0, whichever channel is selected.
  const std::uint32_t ch = CapPresent(29) ? static_cast<std::uint32_t>(FChannel) : 0;
  if (FBackend.olDaGetChannelFilter(HDass, ch, v) != ol::NoError) return 0.0;
  return v;
}

// Stores the value for the selected channel, so SetChannel has to be called before. On a board
// without capability 29 it is entry 0 of the table that is sent; a value meant for such a board
// must be set with channel 0 selected.
void TDXDataTranslation::SetChannelFilter(double Value) {
  CheckChannelSelected();
  if (FChannelFrequency[FChannel] == Value) return;
  FChannelFrequency[FChannel] = Value;
  if (!Open()) return;
  if (CapPresent(29))
    FBackend.olDaSetChannelFilter(HDass, FChannel, FChannelFrequency[FChannel]);
  else
    FBackend.olDaSetChannelFilter(HDass, 0, FChannelFrequency[0]);
  ConfigChecked();
}

double TDXDataTranslation::ChannelRangeEnd(bool Max) {
  if (!Open() || FChannel < 0) return 0.0;
  double mx = 0.0, mn = 0.0;
  // Capability 53 does for ranges what 29 does for filters: with it the selected channel's range
  // is read, without it the one range of the subsystem.
  const TOLError e = CapPresent(53) ? FBackend.olDaGetChannelRange(HDass, FChannel, mx, mn)
                                    : FBackend.olDaGetRange(HDass, mx, mn);
  return e == ol::NoError ? (Max ? mx : mn) : 0.0;
}

double TDXDataTranslation::ChannelRangeMin() { return ChannelRangeEnd(false); }
double TDXDataTranslation::ChannelRangeMax() { return ChannelRangeEnd(true); }

// A range reaches the board once both of its ends were set since the last time it did.
void TDXDataTranslation::SetChannelRangeEnd(bool Max, double Value) {
  CheckChannelSelected();
  double& end = Max ? FChannelRangeMax[FChannel] : FChannelRangeMin[FChannel];
  if (end == Value) return;
  end = Value;
  if (!Open()) return;
  bool& thisSet = Max ? setrangemax : setrangemin;
  bool& otherSet = Max ? setrangemin : setrangemax;
  // The first end only marks itself and waits. Going from -10..10 to 0..5, setting 0 sends nothing
  // and setting 5 then sends both, so the board never sees the mixed range 0..10. The marks are
  // shared by all channels: set both ends before selecting another channel. An end that already
  // has the value returned earlier and marks nothing.
  if (!otherSet) {
    thisSet = true;
    return;
  }
  if (CapPresent(53))
    FBackend.olDaSetChannelRange(HDass, FChannel, FChannelRangeMax[FChannel],
                                 FChannelRangeMin[FChannel]);
  else
    FBackend.olDaSetRange(HDass, FChannelRangeMax[0], FChannelRangeMin[0]);
  ConfigChecked();
  otherSet = false;
  UpdateCapabilities();
}

void TDXDataTranslation::SetChannelRangeMin(double Value) { SetChannelRangeEnd(false, Value); }
void TDXDataTranslation::SetChannelRangeMax(double Value) { SetChannelRangeEnd(true, Value); }

void TDXDataTranslation::SetBufferSize(std::uint32_t Value) {
  if (Value == FBufferSize) return;
  if (FChannelListSize != 0) {
    // Rounds down to whole scans so that each buffer starts with the first list entry: with a list
    // of 4, 10 becomes 8, and 3 becomes 4 because a buffer holds at least one scan. The rounding
    // uses the list size at this moment, hence the list is set first.
    std::uint32_t v = Value / FChannelListSize * FChannelListSize;
    if (v == 0) v = FChannelListSize;
    FBufferSize = v;
  } else {
    FBufferSize = Value;
  }
}

void TDXDataTranslation::SetFrequencyInterval(double Value) {
  // The condition is written as a negation so that NaN, which fails both comparisons, is ignored
  // like a value outside the limits.
  if (Value == FFrequencyInterval || !(Value >= 0.001 && Value <= 4294967.0)) return;
  FFrequencyInterval = Value;
  // Keeps the gate time shorter than the interval between measurements: with a gate time of 2 s,
  // an interval of 1 s reduces it to 0.9 s.
  if (FFrequencyInterval < FFrequencyDuration) FFrequencyDuration = 0.9 * FFrequencyInterval;
}

void TDXDataTranslation::SetFrequencyDuration(double Value) {
  if (Value == FFrequencyDuration || !(Value >= 0.001 && Value <= 4294967.0)) return;
  FFrequencyDuration = Value;
  if (FFrequencyDuration > FFrequencyInterval) FFrequencyDuration = 0.9 * FFrequencyInterval;
}

// ---------------------------------------------------------------- channel-gain list

void TDXDataTranslation::ResizeCGLTable(std::size_t Size) {
  if (FPCGL.size() < Size) FPCGL.resize(Size);
  FPCGL.resize(Size);
}

// While no subsystem is open the text is only stored, and ApplySettings sends it later. With one
// open, the list is cut to the number of entries the board allows (capability 2), sent, and
// written back to FCGL in the form the board took. A subsystem that allows no list keeps the text
// unsent.
void TDXDataTranslation::SetCGL(const TDynamicVectorString& Value) {
  FCGL = Value;
  if (!Open() || FSubSystemCapabilities[2] == 0) return;
  // Nothing can be sampled without an entry.
  if (Value.empty()) NotSupported();
  const std::uint32_t size =
      std::min<std::uint32_t>(static_cast<std::uint32_t>(Value.size()), FSubSystemCapabilities[2]);
  FChannelListSize = size;
  ResizeCGLTable(size);
  CheckError(FBackend.olDaSetChannelListSize(HDass, size));
  // All lines are parsed before the first entry is sent, so a line that cannot be read or names a
  // channel outside 0 to 64 does not leave the board with half a list of new entries.
  std::vector<TDXCGLEntry> parsed(size);
  for (std::uint32_t i = 0; i < size; ++i) {
    parsed[i] = ParseCGLLine(Value[i]);
    // The per-channel tables end at 64.
    if (parsed[i].Channel < 0 || parsed[i].Channel > 64) NotSupported();
  }
  for (std::uint32_t i = 0; i < size; ++i) {
    TDXCGLEntry& e = FPCGL[i];
    e = parsed[i];
    CheckError(FBackend.olDaSetChannelListEntry(HDass, i, static_cast<std::uint32_t>(e.Channel)));
    // What a board cannot do is stored as not done: no inhibit without capability 49, gain 1
    // without capability 32. The conversion later relies on these values.
    if (CapPresent(49))
      CheckError(FBackend.olDaSetChannelListEntryInhibit(HDass, i, e.Inhibit));
    else
      e.Inhibit = 0;
    if (CapPresent(32)) {
      CheckError(FBackend.olDaSetGainListEntry(HDass, i, e.Gain));
      // The board may choose a gain near the one requested. PrepareConvert divides by the stored
      // gain, so it must be the one in effect.
      CheckError(FBackend.olDaGetGainListEntry(HDass, i, e.Gain));
    } else {
      e.Gain = 1.0;
    }
  }
  // Written anew from the accepted entries, so that text and table agree. On a board with neither
  // gain nor inhibit, a line for channel 3 with gain 2 and true comes back with gain 1 and false.
  FCGL.clear();
  for (const TDXCGLEntry& e : FPCGL)
    FCGL.push_back(std::to_string(e.Channel) + " " + FloatToStrGeneral(e.Gain) +
                   (e.Inhibit != 0 ? " true" : " false"));
  FBackend.olDaConfig(HDass);
  UpdateCapabilities();
}

// Shortens the list or extends it with lines for channel 0 at gain 1. With no subsystem open only
// the number is kept. Existing lines stay as they are, and the entries themselves are sent by
// SetCGL.
void TDXDataTranslation::SetCGLSize(std::int32_t Value) {
  if (Value == static_cast<std::int32_t>(FChannelListSize)) return;
  if (Value < 0) throw EMarelogError("The channel list size must not be negative");
  if (!Open()) {
    FChannelListSize = static_cast<std::uint32_t>(Value);
    return;
  }
  if (FSubSystemCapabilities[2] == 0) {
    FChannelListSize = 0;
    return;
  }
  const std::uint32_t size =
      std::min<std::uint32_t>(static_cast<std::uint32_t>(Value), FSubSystemCapabilities[2]);
  FCGL.resize(size, "0 1 false");
  FChannelListSize = size;
  ResizeCGLTable(size);
  CheckError(FBackend.olDaSetChannelListSize(HDass, size));
  ConfigChecked();
}

// ---------------------------------------------------------------- applying and reading back

std::uint32_t TDXDataTranslation::ChannelsOfType() {
  // Capability 0 counts the single-ended channels and capability 1 the differential ones; the
  // default type counts as differential. The result bounds the loops over the per-channel tables.
  const std::uint32_t n = FChannelType == TDXChannelType::chtSingle ? FSubSystemCapabilities[0]
                                                                    : FSubSystemCapabilities[1];
  // The per-channel tables end at 64.
  return std::min<std::uint32_t>(n, kChannels);
}

// Sends the whole cache to a newly opened subsystem. The results of the single calls are not
// looked at, because one subsystem type takes only part of these settings; an exception from the
// list or the final configuration ends the sending quietly. Capabilities are read first, since
// they decide which calls are made.
void TDXDataTranslation::ApplySettings() {
  try {
    GetSubSystemCapabilities(FSubSystemCapabilities);
    GetExtendedSubsystemCapabilities(FExtendedSubsystemCapabilities);
    auto& b = FBackend;
    b.olDaSetCTMode(HDass, ToBoard(FCTMode, 700));
    b.olDaSetCascadeMode(HDass, ToBoard(FCTDXCascadeMode, 900));
    b.olDaSetGateType(HDass, ToBoard(FCTGateType, 500));
    b.olDaSetPulseType(HDass, ToBoard(FCTPulseType, 600));
    b.olDaSetPulseWidth(HDass, FCTPulseWidth);
    b.olDaSetTrigger(HDass, ToBoard(FTriggerMode, 300));
    b.olDaSetTriggeredScanUsage(HDass, FTriggeredScanMode ? -1 : 0);
    b.olDaSetRetriggerMode(HDass, ToBoard(FRetriggerMode, 1299));
    b.olDaSetRetriggerFrequency(HDass, FRetriggerFrequency);
    if (FClockSource != TDXClockSource::clsDefault)
      b.olDaSetClockSource(HDass, ToBoard(FClockSource, 399));
    b.olDaSetClockFrequency(HDass, FClockFrequency);
    b.olDaSetExternalClockDivider(HDass, FExternalClockDivider);
    if (FEncoding != TDXEncoding::encDefault) b.olDaSetEncoding(HDass, ToBoard(FEncoding, 199));
    b.olDaSetResolution(HDass, FResolution);
    if (CapPresent(12) || CapPresent(13)) {
      if (FChannelType != TDXChannelType::chtDefault)
        b.olDaSetChannelType(HDass, ToBoard(FChannelType, 99));
      // Asks the board which type is in effect, since ChannelsOfType picks the channel count by
      // it.
      FChannelType = ChannelType();
      const std::uint32_t n = ChannelsOfType();
      if (CapPresent(29)) {
        for (std::uint32_t c = 0; c < n; ++c)
          b.olDaSetChannelFilter(HDass, c, FChannelFrequency[c]);
      } else {
        b.olDaSetChannelFilter(HDass, 0, FChannelFrequency[0]);
      }
      if (CapPresent(53)) {
        for (std::uint32_t c = 0; c < n; ++c)
          b.olDaSetChannelRange(HDass, c, FChannelRangeMax[c], FChannelRangeMin[c]);
      } else {
        b.olDaSetRange(HDass, FChannelRangeMax[0], FChannelRangeMin[0]);
      }
      // Passes a copy because SetCGL rewrites FCGL while its parameter refers to the caller's
      // list.
      if (!FCGL.empty()) SetCGL(TDynamicVectorString(FCGL));
    }
    if (FDataFlow != TDXDataFlow::dafDefault) b.olDaSetDataFlow(HDass, ToBoard(FDataFlow, 799));
    b.olDaSetDTConnectTransferCount(HDass, static_cast<std::uint32_t>(FConnectTransferCount));
    b.olDaSetDTConnectTransferSize(HDass, static_cast<std::uint32_t>(FConnectTransferSize));
    if (IsAnalog()) b.olDaSetDmaUsage(HDass, FDmaUsage ? 1 : 0);
    b.olDaSetWrapMode(HDass, ToBoard(FWrapMode, 1000));
    b.olDaSetSynchronousDigitalIOUsage(HDass, FDIOSyncUsage ? -1 : 0);
    // Has to be set before ReadBackSettings, which does nothing while init is false.
    init = validss = true;
    ConfigChecked();
    ReadBackSettings();
    UpdateCapabilities();
  } catch (...) {
    // Settings the board does not take are left as the board has them.
  }
}

// Replaces the cache with what the board reports, so that conversion and WriteState work with the
// values in effect. A setting the board does not report keeps its cached value. Does nothing until
// ApplySettings has run for this subsystem.
void TDXDataTranslation::ReadBackSettings() {
  if (!init || !Open()) return;
  GetSubSystemCapabilities(FSubSystemCapabilities);
  GetExtendedSubsystemCapabilities(FExtendedSubsystemCapabilities);
  ConfigChecked();
  auto& b = FBackend;
  std::uint32_t u = 0;
  std::int32_t i = 0;
  double d = 0.0, d2 = 0.0;
  // The board call stands in the argument list and fills u before the body reads it, so one
  // variable serves all the settings. A failed call or a constant out of range leaves the field
  // alone.
  const auto readEnum = [&](auto& field, TOLError e, std::uint32_t base, std::uint32_t count) {
    using E = std::remove_reference_t<decltype(field)>;
    if (e == ol::NoError) field = FromBoard<E>(u, base, count, field);
  };
  readEnum(FCTDXCascadeMode, b.olDaGetCascadeMode(HDass, u), 900, 2);
  readEnum(FCTMode, b.olDaGetCTMode(HDass, u), 700, 4);
  readEnum(FCTGateType, b.olDaGetGateType(HDass, u), 500, 11);
  readEnum(FCTPulseType, b.olDaGetPulseType(HDass, u), 600, 2);
  if (b.olDaGetPulseWidth(HDass, d) == ol::NoError) FCTPulseWidth = d;
  readEnum(FTriggerMode, b.olDaGetTrigger(HDass, u), 300, 11);
  if (b.olDaGetTriggeredScanUsage(HDass, i) == ol::NoError) FTriggeredScanMode = i != 0;
  readEnum(FRetriggerMode, b.olDaGetRetriggerMode(HDass, u), 1299, 3);
  if (b.olDaGetRetriggerFrequency(HDass, d) == ol::NoError) FRetriggerFrequency = d;
  readEnum(FClockSource, b.olDaGetClockSource(HDass, u), 399, 7);
  if (b.olDaGetClockFrequency(HDass, d) == ol::NoError) FClockFrequency = d;
  if (b.olDaGetExternalClockDivider(HDass, u) == ol::NoError) FExternalClockDivider = u;
  readEnum(FEncoding, b.olDaGetEncoding(HDass, u), 199, 3);
  if (b.olDaGetResolution(HDass, u) == ol::NoError && u <= 255)
    FResolution = static_cast<std::uint8_t>(u);
  readEnum(FChannelType, b.olDaGetChannelType(HDass, u), 99, 3);
  // Comes after the channel type was read back, because the count depends on it.
  const std::uint32_t n = ChannelsOfType();
  if (CapPresent(29)) {
    for (std::uint32_t c = 0; c < n; ++c)
      if (b.olDaGetChannelFilter(HDass, c, d) == ol::NoError) FChannelFrequency[c] = d;
  } else if (b.olDaGetChannelFilter(HDass, 0, d) == ol::NoError) {
    FChannelFrequency[0] = d;
  }
  if (CapPresent(53)) {
    for (std::uint32_t c = 0; c < n; ++c) {
      if (b.olDaGetChannelRange(HDass, c, d, d2) == ol::NoError) {
        FChannelRangeMax[c] = d;
        FChannelRangeMin[c] = d2;
      }
    }
  } else if (b.olDaGetRange(HDass, d, d2) == ol::NoError) {
    FChannelRangeMax[0] = d;
    FChannelRangeMin[0] = d2;
  }
  readEnum(FDataFlow, b.olDaGetDataFlow(HDass, u), 799, 5);
  if (b.olDaGetDTConnectTransferCount(HDass, u) == ol::NoError)
    FConnectTransferCount = static_cast<std::int32_t>(u);
  if (b.olDaGetDTConnectTransferSize(HDass, u) == ol::NoError)
    FConnectTransferSize = static_cast<std::int32_t>(u);
  if (b.olDaGetDmaUsage(HDass, u) == ol::NoError) FDmaUsage = u != 0;
  readEnum(FWrapMode, b.olDaGetWrapMode(HDass, u), 1000, 3);
  if (b.olDaGetSynchronousDigitalIOUsage(HDass, i) == ol::NoError) FDIOSyncUsage = i != 0;
}

// Works out what the subsystem can deliver to its measure links and then calls
// UpdateLinksSettings. Frequency measurement has a fixed set. Otherwise capability 35 and a data
// flow other than single value are needed, and capability 55 withholds mscEquidistant.
void TDXDataTranslation::UpdateCapabilities() {
  FCapabilities.clear();
  if (FSubSystem == TDXSubSystem::susFrequency) {
    FCapabilities = {TDXMeasureSourceCapabilitiesType::mscContinuous,
                     TDXMeasureSourceCapabilitiesType::mscEquidistant,
                     TDXMeasureSourceCapabilitiesType::mscSingleChannel,
                     TDXMeasureSourceCapabilitiesType::mscSingleValue};
  } else if (CapPresent(35) && FDataFlow != TDXDataFlow::dafSingleValue) {
    FCapabilities.insert(TDXMeasureSourceCapabilitiesType::mscContinuous);
    if (!CapPresent(55)) FCapabilities.insert(TDXMeasureSourceCapabilitiesType::mscEquidistant);
    FCapabilities.insert(TDXMeasureSourceCapabilitiesType::mscCanHarmonize);
  }
  UpdateLinksSettings();
}

// ---------------------------------------------------------------- capabilities and boards

void TDXDataTranslation::GetDeviceCapabilities(TDeviceCapabilities& devcaps) {
  // Leaves the array as it was when no device is open or the object is being destroyed. Otherwise
  // the first query that fails raises an error, except while loading.
  if (HDev == 0 || destroying_) return;
  devcaps.fill(1);
  for (std::uint32_t i = 0; i < devcaps.size(); ++i)
    CheckError(FBackend.olDaGetDevCaps(HDev, i, devcaps[i]));
}

void TDXDataTranslation::GetSubSystemCapabilities(TSubSystemCapabilities& sscaps) {
  if (!Open()) return;
  for (std::uint32_t i = 0; i <= 87; ++i) {
    // Preset to 1, so a query that leaves the entry untouched counts as present in CapPresent. The
    // results are not checked, and one unknown capability does not stop the rest.
    sscaps[i] = 1;
    FBackend.olDaGetSSCaps(HDass, i, sscaps[i]);
  }
}

void TDXDataTranslation::GetExtendedSubsystemCapabilities(TExtendedSubsystemCapabilities& sscaps) {
  if (!Open()) return;
  for (std::uint32_t i = 0; i < sscaps.size(); ++i) {
    sscaps[i] = 0.0;
    // Extended capabilities are numbered from 61: entry 0 of the array is number 61, entry 1
    // number 62.
    FBackend.olDaGetSSCapsEx(HDass, 61 + i, sscaps[i]);
  }
}

void TDXDataTranslation::GetBoards(TDynamicVectorString& namelist,
                                   TDynamicVectorString& driverlist) {
  namelist.clear();
  driverlist.clear();
  // The callback gets one integer as its user value, so the addresses of both lists travel in this
  // local structure. It lives on the stack, hence the callback may run only while olDaEnumBoards
  // does.
  struct TLists {
    TDynamicVectorString* names;
    TDynamicVectorString* drivers;
  } lists{&namelist, &driverlist};
  FBackend.olDaEnumBoards(
      [](const std::string& name, const std::string& driver, std::uintptr_t user) {
        auto* l = reinterpret_cast<TLists*>(user);
        l->names->push_back(name);
        l->drivers->push_back(driver);
        return true;
      },
      reinterpret_cast<std::uintptr_t>(&lists));
}

// ---------------------------------------------------------------- running

void TDXDataTranslation::Start() {
  // Single-value and frequency runs need no start of the subsystem: the first is asked value by
  // value, the second is driven by the timer.
  const bool buffered = PrepareStartRun();
  if (buffered) CheckError(FBackend.olDaStart(HDass));
}

// Does all of Start except olDaStart, which is left to the caller, as needed when several boards
// are to begin together.
void TDXDataTranslation::PrepareStart() { PrepareStartRun(); }

// Makes the subsystem ready and tells whether olDaStart has to follow. A frequency run is already
// going when this returns false. For buffered input it drops the old buffers and queues new ones,
// works out the conversion factors and configures the board last.
bool TDXDataTranslation::PrepareStartRun() {
  // A run still going is ended first. Output subsystems are left out; their buffers are queued
  // through DASetBuffer, not here.
  if (Open() && FSubSystem != TDXSubSystem::susDa) FBackend.olDaAbort(HDass);
  UpdateCapabilities();
  if (FSubSystem == TDXSubSystem::susFrequency) {
    if (!CapPresent(42)) NotSupported();
    SetCTMode(TDXCTMode::ctmCount);
    // The timer is off while its interval changes and goes on again after the configuration. An
    // interval of 0.5 s becomes 500 ms; on each tick Timer1Timer asks for one measurement, whose
    // result arrives as MsgMeasureDone.
    Timer1->SetEnabled(false);
    Timer1->SetInterval(RoundToInt(FFrequencyInterval * 1000.0));
    ConfigChecked();
    Timer1->SetEnabled(true);
    return false;
  }
  const std::uint32_t res = Resolution();
  // Whole bytes for the resolution: 12 bits give (12 + 7) / 8 = 2. There are no 3-byte samples, so
  // 24 bits take 4. An unknown resolution gives 0, and then no buffers are made.
  bytesPerSample_ = (res + 7) / 8;
  if (bytesPerSample_ == 3) bytesPerSample_ = 4;
  const bool buffered = DataFlow() != TDXDataFlow::dafSingleValue;
  // A buffered run needs at least one list entry to split its buffers by.
  if (IsAnalog() && buffered && (FChannelListSize == 0 || FPCGL.empty())) NotSupported();
  if (FSubSystem == TDXSubSystem::susAd && buffered) {
    // The flush moves queued buffers to the done queue, from where TakeBackAllBuffers frees them.
    // Otherwise those of an earlier run, perhaps of another size, would be filled again.
    FBackend.olDaFlushBuffers(HDass);
    TakeBackAllBuffers(false);
    if (bytesPerSample_ != 0 && FBufferSize != 0) {
      for (std::uint32_t i = 0; i < FBufferCount; ++i) {
        TOLHandle buffer = 0;
        try {
          CheckError(FBackend.olDmCallocBuffer(0, 0, FBufferSize, bytesPerSample_, buffer));
          CheckError(FBackend.olDaPutBuffer(HDass, buffer));
        } catch (const EDXOpenLayers&) {
          // The subsystem starts with the buffers queued so far.
          if (buffer != 0) FBackend.olDmFreeBuffer(buffer);
          break;
        }
      }
    }
  }
  // Repeated at each start, so the factors match the list, gains and ranges of this run.
  if (IsAnalog() && buffered) PrepareConvert();
  ConfigChecked();
  SetMeasureSourceState(TDXMeasureSourceState::mssRun);
  return buffered;
}

void TDXDataTranslation::Stop() { CheckError(FBackend.olDaStop(HDass)); }
void TDXDataTranslation::Pause() { CheckError(FBackend.olDaPause(HDass)); }
void TDXDataTranslation::Continue() { CheckError(FBackend.olDaContinue(HDass)); }
void TDXDataTranslation::Reset() { CheckError(FBackend.olDaReset(HDass)); }

// Empties the done queue and frees each buffer. With Deliver, the buffers are converted and handed
// on in order up to and including the first one that is not full, which is where the data ended;
// those behind it are just freed. The guard ends the loop even if the board never reports an empty
// queue.
void TDXDataTranslation::TakeBackAllBuffers(bool Deliver) {
  bool partialMet = false;
  for (int guard = 0; guard < 1000000; ++guard) {
    TOLHandle buffer = 0;
    if (FBackend.olDaGetBuffer(HDass, buffer) != ol::NoError || buffer == 0) break;
    if (Deliver && !partialMet) {
      std::uint32_t valid = 0;
      if (FBackend.olDmGetValidSamples(buffer, valid) == ol::NoError && valid > 0) {
        if (valid < FBufferSize) partialMet = true;
        const std::uint32_t saved = FBufferSize;
        // While a shortened buffer is handed on, FBufferSize is its valid count, so that the time
        // length and the settings the links see fit the data. With 500 valid samples out of 2000
        // at 2000 Hz the block lasts 0.25 s. The old size is restored on both ways out.
        FBufferSize = valid;
        UpdateCapabilities();
        try {
          ConvertBuffer(buffer, block_, static_cast<bool>(OnBufferDone));
          if (OnBufferDone) OnBufferDone(this, block_);
        } catch (...) {
          FBufferSize = saved;
          ClearBlock(block_);
          // The buffer was already taken from the queue, so it has to be freed before the
          // exception goes on.
          FBackend.olDmFreeBuffer(buffer);
          throw;
        }
        FBufferSize = saved;
        ClearBlock(block_);
      }
    }
    FBackend.olDmFreeBuffer(buffer);
  }
}

// Ends the run at once but hands on what was measured so far. The flush brings the unfilled and
// partly filled buffers to the done queue too. Capabilities are updated last because a delivery
// may have announced a shorter buffer to the links.
void TDXDataTranslation::Abort() {
  CheckError(FBackend.olDaAbort(HDass));
  FBackend.olDaFlushBuffers(HDass);
  TakeBackAllBuffers(true);
  UpdateCapabilities();
}

// Works out for each list entry where its samples go and how codes become volts. For the channels
// 0, 1, 0 the ranks are 0, 0, 1 and the strides 2, 1, 2: channel 0 gets two values per scan, in
// the order of the list. It must run again when list, gains or ranges change; ConvertBuffer does
// so itself only when the number of entries differs.
void TDXDataTranslation::PrepareConvert() {
  ChannelCount.fill(0);
  keptCount_.fill(0);
  const std::size_t n = FPCGL.size();
  entrySlot_.assign(n, -1);
  entryMul_.assign(n, 0.0);
  entryAdd_.assign(n, 0.0);
  entryRank_.assign(n, 0);
  entryStride_.assign(n, 0);
  entryDst_.assign(n, nullptr);
  const std::uint32_t res = Resolution();
  twosComplement_ = Encoding() == TDXEncoding::enc2scomp;
  const bool perChannel = CapPresent(53);
  const std::int32_t firstChannel = n > 0 ? std::min(FPCGL[0].Channel, 64) : 0;
  for (std::size_t i = 0; i < n; ++i) {
    TDXCGLEntry& e = FPCGL[i];
    if (e.Channel >= 64) e.Channel = 64;
    const std::int32_t slot = std::max(e.Channel, 0);
    ++ChannelCount[slot];
    const std::int32_t rangeChannel = perChannel ? slot : std::max(firstChannel, 0);
    const double mn = FChannelRangeMin[rangeChannel], mx = FChannelRangeMax[rangeChannel];
    // Two's complement codes are centred on 0: with a maximum of 10 V, gain 1 and 16 bits one step
    // is 10 / 32768 V. Binary codes start at the lower limit: for -10 to 10 V and 12 bits one step
    // is 20 / 4096 V and the offset -10, so code 2048 is 0 V.
    if (twosComplement_) {
      e.mul = static_cast<float>((mx / e.Gain) / std::ldexp(1.0, static_cast<int>(res) - 1));
      e.add = 0.0f;
    } else {
      e.mul = static_cast<float>(((mx - mn) / e.Gain) / std::ldexp(1.0, static_cast<int>(res)));
      e.add = static_cast<float>(mn / e.Gain);
    }
    // Output goes from volts to codes, so the factor is turned round: FillOutputBuffer computes
    // (volts - add) * mul.
    if (FSubSystem != TDXSubSystem::susAd) e.mul = 1.0f / e.mul;
    entryMul_[i] = e.mul;
    entryAdd_[i] = e.add;
    // Samples of inhibited entries are dropped.
    if (e.Inhibit == 0) {
      entrySlot_[i] = slot;
      // The rank is the number of kept entries of the same channel earlier in the list.
      entryRank_[i] = static_cast<std::size_t>(keptCount_[slot]++);
    }
  }
  // A second pass, because the stride is the final count of kept entries per channel, known only
  // after the whole list.
  for (std::size_t i = 0; i < n; ++i)
    entryStride_[i] = entrySlot_[i] < 0 ? 0 : static_cast<std::size_t>(keptCount_[entrySlot_[i]]);
}

// Drops the pointers without freeing anything, as the values belong to values_. TimeLength is left
// alone, and callers that need it at 0 set it themselves.
void TDXDataTranslation::ClearBlock(TDXDescArraySingle& Block) {
  Block.Channels = 0;
  Block.TimeStart = 0.0;
  for (auto& d : Block.Data) d = TDXChannelBlock{};
}

void TDXDataTranslation::ConvertBuffer(TOLHandle Buffer, TDXDescArraySingle& Block) {
  ConvertBuffer(Buffer, Block, true);
}

// Checks the buffer, spreads its codes over the channels and passes the result to the measure
// links. The block points into values_, which the next conversion overwrites, so a receiver has to
// copy what it wants to keep. With neither a handler nor a link waiting only the time length is
// set.
void TDXDataTranslation::ConvertBuffer(TOLHandle Buffer, TDXDescArraySingle& Block,
                                       bool EventWaiting) {
  ClearBlock(Block);
  // The clock is the rate of all entries together, so the total sample count is divided by it:
  // 2000 samples at 2000 Hz last 1 s, whatever the number of channels.
  Block.TimeLength = FClockFrequency > 0.0 ? FBufferSize / FClockFrequency : 0.0;
  if (!EventWaiting && FMeasureLinks.empty()) return;
  std::uint32_t width = 0;
  CheckError(FBackend.olDmGetDataWidth(Buffer, width));
  if (width != 2 && width != 4)
    throw EDXOpenLayers(kDXUnsupportedDataWidth, "Unsupported data width");
  void* samples = nullptr;
  std::uint32_t valid = 0, allocated = 0;
  CheckError(FBackend.olDmGetBufferPtr(Buffer, samples));
  CheckError(FBackend.olDmGetValidSamples(Buffer, valid));
  CheckError(FBackend.olDmGetMaxSamples(Buffer, allocated));
  // A count beyond the buffer would read past its end.
  if (valid > allocated)
    throw EDXOpenLayers(kDXUnsupportedDataWidth, "Valid sample count " + std::to_string(valid) +
                                                     " exceeds the buffer of " +
                                                     std::to_string(allocated) + " samples");
  // A buffer that is not full lasts only as long as its valid samples.
  if (valid != FBufferSize)
    Block.TimeLength = FClockFrequency > 0.0 ? valid / FClockFrequency : 0.0;
  if (samples == nullptr || valid == 0) return;
  const std::size_t n = FPCGL.size();
  if (n == 0) return;
  // Catches a list whose length changed since the last preparation; the entry tables are indexed
  // by list position.
  if (entrySlot_.size() != n) PrepareConvert();
  const std::size_t fullScans = valid / n, rest = valid - fullScans * n;
  for (int s = 0; s < kChannels; ++s) {
    if (keptCount_[s] == 0) continue;
    auto& v = values_[s];
    // One scan more than the complete ones, for the values of a partial last scan. The storage
    // only grows, so buffers of a constant size cause no further allocation.
    const std::size_t capacity = (fullScans + 1) * static_cast<std::size_t>(keptCount_[s]);
    if (v.size() < capacity) v.resize(capacity);
    Block.Data[s].Values = v.data();
    Block.Data[s].Count = static_cast<std::int32_t>(fullScans * keptCount_[s]);
    ++Block.Channels;
  }
  if (Block.Channels == 0) return;
  for (std::size_t e = 0; e < n; ++e) {
    const std::int32_t slot = entrySlot_[e];
    // Starts at the entry's rank, so two entries of one channel write alternate places and the
    // channel's values stay in time order. Taken after all resizing, which may move the storage.
    entryDst_[e] = slot < 0 ? nullptr : values_[slot].data() + entryRank_[e];
    // Entries of the last, partial scan add their value.
    if (slot >= 0 && e < rest) ++Block.Data[slot].Count;
  }
  // Codes of 4 bytes are read as signed whatever the encoding. For 2 bytes the encoding decides:
  // the bits 0xFFFF are -1 in two's complement and 65535 in binary.
  if (width == 4) {
    ConvertCodes(static_cast<const std::int32_t*>(samples), valid, n, entryDst_.data(),
                 entryStride_.data(), entryMul_.data(), entryAdd_.data());
  } else if (twosComplement_) {
    ConvertCodes(static_cast<const std::int16_t*>(samples), valid, n, entryDst_.data(),
                 entryStride_.data(), entryMul_.data(), entryAdd_.data());
  } else {
    ConvertCodes(static_cast<const std::uint16_t*>(samples), valid, n, entryDst_.data(),
                 entryStride_.data(), entryMul_.data(), entryAdd_.data());
  }
  DeliverToLinks(Block);
}

void TDXDataTranslation::DeliverToLinks(TDXDescArraySingle& Block) {
  // A copy, so that a link which removes itself or another one in NewData does not disturb the
  // loop.
  const std::vector<TDXMeasureLink*> links = FMeasureLinks;
  for (TDXMeasureLink* link : links) link->NewData(Block);
}

// After this the caller no longer owns the buffer: it is queued again for filling or, in burst
// mode or when the board refuses it, freed.
void TDXDataTranslation::GiveBack(TOLHandle Buffer) {
  if (FBurst || FBackend.olDaPutBuffer(HDass, Buffer) != ol::NoError)
    FBackend.olDmFreeBuffer(Buffer);
}

// Takes the oldest finished buffer and converts it; false means there was none and the block is
// untouched. If the conversion throws, the buffer still goes back and the block is cleared, so the
// run does not lose a buffer to an error.
bool TDXDataTranslation::TakeBuffer(TDXDescArraySingle& Block, bool EventWaiting) {
  TOLHandle buffer = 0;
  if (FBackend.olDaGetBuffer(HDass, buffer) != ol::NoError || buffer == 0) return false;
  try {
    ConvertBuffer(buffer, Block, EventWaiting);
  } catch (...) {
    GiveBack(buffer);
    ClearBlock(Block);
    throw;
  }
  // Requeued before the owner's handler runs, so that the board goes on filling.
  GiveBack(buffer);
  return true;
}

// Handles one board message on the owner's thread. All messages share block_, and it is cleared
// after each handler so that no pointer to old values remains. State changes come after the
// handler has run.
void TDXDataTranslation::WndProc(std::uint32_t Message, std::int64_t LParam) {
  TDXDescArraySingle& block = block_;
  // An error may leave a finished buffer behind, and its data goes to the handler together with
  // the error. Without one the handler gets an empty block of length 0.
  const auto fireError = [&](const TDXComponentNotifyData& event) {
    ClearBlock(block);
    block.TimeLength = 0.0;
    if (!TakeBuffer(block, static_cast<bool>(event))) {
      ClearBlock(block);
      block.TimeLength = 0.0;
    }
    if (event) event(this, block);
    ClearBlock(block);
    SetMeasureSourceState(TDXMeasureSourceState::mssError);
  };
  const auto fire = [this](const TDXComponentNotifyEvent& event) {
    if (event) event(this);
  };
  switch (Message) {
    case ol::MsgTriggerError:
      fireError(OnTriggerError);
      break;
    case ol::MsgUnderrunError:
      fireError(OnUnderrunError);
      break;
    case ol::MsgOverrunError:
      fireError(OnOverrunError);
      break;
    case ol::MsgBufferDone:
      if (FSubSystem == TDXSubSystem::susDa) {
        TOLHandle buffer = 0;
        // Output: the handler supplies volts in the block, and the buffer just played is used
        // again for them. If none can be fetched, 0 makes FillOutputBuffer allocate a new one.
        if (OnDABufferRequest) {
          ClearBlock(block);
          block.TimeLength = 0.0;
          OnDABufferRequest(this, block);
          if (FBackend.olDaGetBuffer(HDass, buffer) != ol::NoError) buffer = 0;
          const bool built = FillOutputBuffer(block, buffer);
          (void)built;
          if (buffer != 0 && FBackend.olDaPutBuffer(HDass, buffer) != ol::NoError)
            FBackend.olDmFreeBuffer(buffer);
          ClearBlock(block);
        } else if (FBackend.olDaGetBuffer(HDass, buffer) == ol::NoError && buffer != 0) {
          // Nobody supplies new data, so the played buffer is freed instead of being queued again.
          FBackend.olDmFreeBuffer(buffer);
        }
      } else {
        const bool got = TakeBuffer(block, static_cast<bool>(OnBufferDone));
        if (!got) {
          ClearBlock(block);
          block.TimeLength = 0.0;
        }
        // Called even when no buffer was found, then with an empty block of length 0; handlers
        // have to allow for a block without channels.
        if (OnBufferDone) OnBufferDone(this, block);
        ClearBlock(block);
      }
      break;
    case ol::MsgQueueDone:
      fire(OnQueueDone);
      // A queue that ran empty means the board has no buffer left to fill or play, so the run
      // counts as failed, unlike MsgQueueStopped, which sets mssStop.
      SetMeasureSourceState(TDXMeasureSourceState::mssError);
      break;
    case ol::MsgBufferReused:
      fire(OnBufferReused);
      break;
    case ol::MsgQueueStopped:
      fire(OnQueueStopped);
      SetMeasureSourceState(TDXMeasureSourceState::mssStop);
      break;
    case ol::MsgEventError:
      fire(OnEventError);
      break;
    case ol::MsgMeasureDone: {
      // The frequency comes as the bits of a float in a 32-bit integer, so a value outside that
      // range cannot be one. Example: 1065353216 is 0x3F800000 and reads as 1.0. The copy through
      // memcpy takes over the bits without converting the number.
      if (LParam < std::numeric_limits<std::int32_t>::min() ||
          LParam > std::numeric_limits<std::int32_t>::max())
        throw EMarelogError("Frequency message value out of range");
      const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(LParam));
      float frequency = 0.0f;
      std::memcpy(&frequency, &bits, sizeof frequency);
      float value = frequency;
      ClearBlock(block);
      block.TimeLength = FFrequencyInterval;
      block.Channels = 1;
      // Points to a local variable, so the block must be cleared before this case ends.
      block.Data[0] = {&value, 1};
      DeliverToLinks(block);
      ClearBlock(block);
      if (OnMeasureDone) OnMeasureDone(this, frequency);
      break;
    }
    case ol::MsgDTConnectDone:
      fire(OnDTConnectDone);
      break;
    case ol::MsgDTConnectStopped:
      fire(OnDTConnectStopped);
      break;
    case ol::MsgEventDone:
      fire(OnEventDone);
      break;
    case ol::MsgDeviceRemoval:
      fire(OnDeviceRemoval);
      break;
    default:
      break;
  }
}

// Packs the volts of the block into codes in list order. It needs the counts and factors of
// PrepareConvert. False means that there is nothing to send or that the channels hold different
// numbers of scans. Buffer may come in as 0 or too small and is then replaced; the caller owns
// whatever it refers to afterwards.
bool TDXDataTranslation::FillOutputBuffer(TDXDescArraySingle& Block, TOLHandle& Buffer) {
  std::int64_t scans = -1, total = 0;
  for (int s = 0; s < kChannels; ++s) {
    if (Block.Data[s].Count <= 0 || Block.Data[s].Values == nullptr || ChannelCount[s] == 0)
      continue;
    // Values per channel over its entries in the list are the scans: 200 values of a channel
    // listed twice make 100, the same as 100 values of one listed once.
    const std::int64_t ratio =
        RoundToInt64(static_cast<double>(Block.Data[s].Count) / ChannelCount[s]);
    if (scans < 0) {
      scans = ratio;
    } else if (ratio != scans) {
      return false;
    }
    total += Block.Data[s].Count;
  }
  if (scans <= 0 || total <= 0 || total > std::numeric_limits<std::uint32_t>::max()) return false;
  const std::uint32_t bytes = (static_cast<std::uint32_t>(Resolution()) + 7) / 8;
  std::uint32_t allocated = 0;
  if (Buffer != 0 &&
      (FBackend.olDmGetMaxSamples(Buffer, allocated) != ol::NoError || allocated < total)) {
    FBackend.olDmFreeBuffer(Buffer);
    Buffer = 0;
  }
  if (Buffer == 0)
    CheckError(FBackend.olDmCallocBuffer(0, 0, static_cast<std::uint32_t>(total),
                                         bytes == 2 ? 2 : 1, Buffer));
  void* p = nullptr;
  CheckError(FBackend.olDmGetBufferPtr(Buffer, p));
  CheckError(FBackend.olDmSetValidSamples(Buffer, static_cast<std::uint32_t>(total)));
  // One read position per channel, so a channel listed twice takes two successive values in each
  // scan.
  std::array<std::int32_t, kChannels> used{};
  std::int64_t k = 0;
  for (std::int64_t scan = 0; scan < scans && k < total; ++scan) {
    for (const TDXCGLEntry& e : FPCGL) {
      const int s = std::clamp(e.Channel, 0, 64);
      const TDXChannelBlock& slot = Block.Data[s];
      // A channel without data takes no place in the buffer, which matches total, where it was not
      // counted either.
      if (slot.Count <= 0 || slot.Values == nullptr || k >= total) continue;
      const double volts = used[s] < slot.Count ? slot.Values[used[s]++] : 0.0;
      // The factor is codes per volt here: for a maximum of 10 V and 16 bits in two's complement
      // it is 3276.8, so 5 V gives code 16384.
      const double code = std::nearbyint((volts - e.add) * e.mul);
      if (bytes == 2) {
        // The limits cover both encodings, signed from -32768 and unsigned to 65535. The double is
        // limited before the cast, which is undefined for values out of range, and NaN or infinity
        // becomes 0. Going through the signed integer gives -1 the bits 0xFFFF.
        const double c = std::isfinite(code) ? std::clamp(code, -32768.0, 65535.0) : 0.0;
        const auto v = static_cast<std::uint16_t>(static_cast<std::int32_t>(c));
        std::memcpy(static_cast<std::uint8_t*>(p) + 2 * k, &v, 2);
      } else {
        const double c = std::isfinite(code) ? std::clamp(code, 0.0, 255.0) : 0.0;
        static_cast<std::uint8_t*>(p)[k] = static_cast<std::uint8_t>(c);
      }
      ++k;
    }
  }
  return true;
}

// Starts without a buffer, so each call allocates one. Once queued it belongs to the subsystem; if
// queuing fails it is freed here. A block that cannot be packed is passed over without an error.
void TDXDataTranslation::DASetBuffer(TDXDescArraySingle& temppointers) {
  TOLHandle buffer = 0;
  if (!FillOutputBuffer(temppointers, buffer)) return;
  try {
    CheckError(FBackend.olDaPutBuffer(HDass, buffer));
  } catch (...) {
    FBackend.olDmFreeBuffer(buffer);
    throw;
  }
}

// Gives the voltage limits at the given gain: -10 to 10 V at gain 2 becomes -5 to 5 V. Channel
// must not be negative and Gain not 0, which both callers check before.
void TDXDataTranslation::SingleValueScale(std::int32_t Channel, double Gain, double& lo,
                                          double& hi) {
  double mx = FChannelRangeMax[std::min(Channel, 64)], mn = FChannelRangeMin[std::min(Channel, 64)];
  double bmx = 0.0, bmn = 0.0;
  const TOLError e = CapPresent(53) ? FBackend.olDaGetChannelRange(
                                          HDass, static_cast<std::uint32_t>(Channel), bmx, bmn)
                                    : FBackend.olDaGetRange(HDass, bmx, bmn);
  // Refused: the limits last applied.
  if (e == ol::NoError) mx = bmx, mn = bmn;
  lo = mn / Gain;
  hi = mx / Gain;
}

// Returns 0 without an error when no subsystem is open or the data flow is not single value. The
// code is scaled with the cached resolution and encoding, so these have to match the board, as
// they do after a read-back.
float TDXDataTranslation::GetSingleValue(std::int32_t Channel, double Gain) {
  if (FDataFlow != TDXDataFlow::dafSingleValue || !Open()) return 0.0f;
  if (Channel < 0) throw EMarelogError("Channel " + std::to_string(Channel) + " is negative");
  if (Channel > 64) NotSupported();
  if (!(Gain > 0.0) || !std::isfinite(Gain)) NotSupported();
  std::int32_t code = 0;
  CheckError(FBackend.olDaGetSingleValue(HDass, code, static_cast<std::uint32_t>(Channel), Gain));
  double lo = 0.0, hi = 0.0;
  SingleValueScale(Channel, Gain, lo, hi);
  const int res = FResolution;
  // In two's complement code 16384 of 16 bits with an upper limit of 10 V gives 5 V. In binary
  // code 2048 of 12 bits between -10 and 10 V gives 2048 * 20 / 4096 - 10 = 0 V.
  if (FEncoding == TDXEncoding::enc2scomp)
    return static_cast<float>(code * hi / std::ldexp(1.0, res - 1));
  return static_cast<float>(static_cast<std::uint32_t>(code) * (hi - lo) / std::ldexp(1.0, res) +
                            lo);
}

// The reverse of GetSingleValue, with the same checks; in another data flow nothing is written and
// no error raised.
void TDXDataTranslation::SetSingleValue(float value, std::int32_t Channel, double Gain) {
  if (FDataFlow != TDXDataFlow::dafSingleValue || !Open()) return;
  if (Channel < 0) throw EMarelogError("Channel " + std::to_string(Channel) + " is negative");
  if (Channel > 64) NotSupported();
  if (!(Gain > 0.0) || !std::isfinite(Gain)) NotSupported();
  double lo = 0.0, hi = 0.0;
  SingleValueScale(Channel, Gain, lo, hi);
  const int res = FResolution;
  double offset = lo, scale = (hi - lo) / std::ldexp(1.0, res);
  if (FEncoding == TDXEncoding::enc2scomp) {
    offset = 0.0;
    scale = hi / std::ldexp(1.0, res - 1);
  }
  // Example: 5 V on a 12-bit binary output of -10 to 10 V is 15 / (20 / 4096) = 3072.
  const std::int32_t code = RoundToInt((value - offset) / scale);
  CheckError(FBackend.olDaPutSingleValue(HDass, code, static_cast<std::uint32_t>(Channel), Gain));
}

// Returns the port's bits as they come, with no scaling and no test of the data flow. The call
// needs an open subsystem, since a closed one has no valid handle to pass.
std::int32_t TDXDataTranslation::GetDigitalValue(std::int32_t Channel) {
  if (Channel < 0) throw EMarelogError("Channel " + std::to_string(Channel) + " is negative");
  std::int32_t value = 0;
  CheckError(FBackend.olDaGetSingleValue(HDass, value, static_cast<std::uint32_t>(Channel), 1.0));
  return value;
}

void TDXDataTranslation::SetDigitalValue(std::int32_t Channel, std::int32_t value) {
  if (Channel < 0) throw EMarelogError("Channel " + std::to_string(Channel) + " is negative");
  CheckError(FBackend.olDaPutSingleValue(HDass, value, static_cast<std::uint32_t>(Channel), 1.0));
}

// Only starts the measurement. The result comes later as MsgMeasureDone through the hidden window,
// on the owner's thread.
void TDXDataTranslation::MeasureFrequency(double duration) {
  CheckError(FBackend.olDaMeasureFrequency(HDass, FHiddenWnd, duration));
}

std::uint32_t TDXDataTranslation::GetCountedEvents() {
  std::uint32_t events = 0;
  CheckError(FBackend.olDaReadEvents(HDass, events));
  return events;
}

void TDXDataTranslation::Timer1Timer() {
  // The result is ignored, so a refused request raises no exception in the timer's callback; the
  // next tick simply asks again.
  if (HDass != 0) FBackend.olDaMeasureFrequency(HDass, FHiddenWnd, FFrequencyDuration);
}

// ---------------------------------------------------------------- measure source

void TDXDataTranslation::GetSettings(TDXMeasureSourceSettings& settings) {
  settings = TDXMeasureSourceSettings{};
  if (!init) return;
  if (FSubSystem == TDXSubSystem::susFrequency) {
    settings.Channels = 1;
    settings.TimeLength = FFrequencyInterval;
    settings.RangeMax = 1000000.0f;
    settings.SamplesPerChannel[0] = 1;
    settings.HarmonizedSamplesPerChannel = 1;
    return;
  }
  const std::size_t n = FPCGL.size();
  settings.Channels = static_cast<std::int32_t>(n);
  std::array<std::int32_t, kChannels> counts{};
  for (const TDXCGLEntry& e : FPCGL) ++counts[std::clamp(e.Channel, 0, 64)];
  settings.RangeMin = static_cast<float>(FChannelRangeMin[0]);
  settings.RangeMax = static_cast<float>(FChannelRangeMax[0]);
  if (FClockFrequency > 0.0 && n > 0) {
    settings.TimeLength = FBufferSize / FClockFrequency;
    // Scans per buffer: 2000 samples with 4 entries are 500, so a channel listed once has 500
    // values per block and one listed twice 1000. The harmonized count is that of the channel with
    // the most values.
    const double perEntry = static_cast<double>(FBufferSize) / static_cast<double>(n);
    std::int32_t largest = 0;
    for (int s = 0; s < kChannels; ++s) {
      settings.SamplesPerChannel[s] = RoundToInt(perEntry * counts[s]);
      largest = std::max(largest, counts[s]);
    }
    settings.HarmonizedSamplesPerChannel = RoundToInt(perEntry * largest);
  }
}

// ---------------------------------------------------------------- component stream

namespace {

// The identifiers of the enumerations in the stream, in ordinal order.
template <typename E>
struct TEnumNames;
#define DX_ENUM_NAMES(Type, ...)                                                  \
  template <>                                                                     \
  struct TEnumNames<Type> {                                                       \
    static constexpr auto Names = std::to_array<std::string_view>({__VA_ARGS__}); \
  };
DX_ENUM_NAMES(TDXSubSystem, "susNone", "susAd", "susDa", "susDin", "susDout", "susSRL", "susCT",
              "susFrequency")
DX_ENUM_NAMES(TDXCTMode, "ctmCount", "ctmRate", "ctmOneShot", "ctmOneShotRpt")
DX_ENUM_NAMES(TDXCascadeMode, "camCascade", "camSingle")
DX_ENUM_NAMES(TDXCTGateType, "ctgNone", "ctgHighLevel", "ctgLowLevel", "ctgHighEdge", "ctgLowEdge",
              "ctgLevel", "ctgHighLevelDebounce", "ctgLowLevelDebounce", "ctgHighEdgeDebounce",
              "ctgLowEdgeDebounce", "ctgLevelDebounce")
DX_ENUM_NAMES(TDXCTPulseType, "ctpHigh2Low", "ctpLow2High")
DX_ENUM_NAMES(TDXTriggerMode, "trmSoft", "trmExtern", "trmThreshPos", "trmThreshNeg",
              "trmAnalogEvent", "trmDigitalEvent", "trmTimerEvent", "trmExtra1", "trmExtra2",
              "trmExtra3", "trmExtra4")
DX_ENUM_NAMES(TDXRetriggerMode, "rtmDefault", "rtmInternal", "rtmScanPerTrigger")
DX_ENUM_NAMES(TDXClockSource, "clsDefault", "clsInternal", "clsExternal", "clsExtra1", "clsExtra2",
              "clsExtra3", "clsExtra4")
DX_ENUM_NAMES(TDXEncoding, "encDefault", "encBinary", "enc2scomp")
DX_ENUM_NAMES(TDXChannelType, "chtDefault", "chtSingle", "chtDifferential")
DX_ENUM_NAMES(TDXDataFlow, "dafDefault", "dafContinuous", "dafSingleValue", "dafConnectContinous",
              "dafConnectBurst")
DX_ENUM_NAMES(TDXWrapMode, "wrpNone", "wrpMultiple", "wrpSingle")
#undef DX_ENUM_NAMES

template <typename E>
void WriteEnum(TComponentStreamWriter& w, std::string_view name, E value) {
  w.WritePropName(name);
  w.WriteIdent(TEnumNames<E>::Names[static_cast<std::size_t>(value)]);
}

template <typename E>
E ReadEnum(TComponentStreamReader& r, const std::string& property) {
  // The comparison is exact, including case. An unknown name raises an error instead of falling
  // back to a default, so a damaged stream does not quietly change a setting.
  const std::string ident = r.ReadIdent();
  const auto& names = TEnumNames<E>::Names;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == ident) return static_cast<E>(i);
  throw EComponentStreamError("Invalid property value \"" + ident + "\" of " + property);
}

// The range is tested before the number is narrowed: 300 for an 8-bit property raises an error,
// where a plain cast would give 44.
template <typename T>
T ReadInt(TComponentStreamReader& r, const std::string& property) {
  const std::int64_t v = r.ReadInteger();
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
    throw EComponentStreamError("Value " + std::to_string(v) + " of " + property +
                                " is out of range");
  return static_cast<T>(v);
}

}  // namespace

// Writes three numbers per channel without names: minimum, maximum, filter. ReadChannelSettings
// depends on this order.
void TDXDataTranslation::WriteChannelSettings(TComponentStreamWriter& Writer) const {
  Writer.WriteListBegin();
  for (int c = 0; c < kChannels; ++c) {
    Writer.WriteFloat(FChannelRangeMin[c]);
    Writer.WriteFloat(FChannelRangeMax[c]);
    Writer.WriteFloat(FChannelFrequency[c]);
  }
  Writer.WriteListEnd();
}

// Fills the tables directly, without board calls. A shorter list leaves the remaining channels as
// they were; a longer one raises an error before it writes past the tables.
void TDXDataTranslation::ReadChannelSettings(TComponentStreamReader& Reader) {
  Reader.ReadListBegin();
  int c = 0;
  while (!Reader.EndOfList()) {
    if (c >= kChannels)
      throw EMarelogError("Channelsettings hold more than " + std::to_string(kChannels) +
                          " channels (channel index out of range)");
    FChannelRangeMin[c] = Reader.ReadFloat();
    FChannelRangeMax[c] = Reader.ReadFloat();
    FChannelFrequency[c] = Reader.ReadFloat();
    ++c;
  }
  Reader.ReadListEnd();
}

// The published properties are written from the cached settings, which the board has once a
// subsystem is open (they are read back after every change).
void TDXDataTranslation::WriteState(TComponentStreamWriter& Writer) {
  auto& w = Writer;
  const auto str = [&w](std::string_view name, const std::string& value) {
    // Empty texts, and below numbers equal to 0.0, are left out. On reading, such a property keeps
    // the value the component already has.
    if (value.empty()) return;
    w.WritePropName(name);
    w.WriteString(value);
  };
  const auto integer = [&w](std::string_view name, std::int64_t value) {
    w.WritePropName(name);
    w.WriteInteger(value);
  };
  const auto real = [&w](std::string_view name, double value) {
    if (value == 0.0) return;
    w.WritePropName(name);
    w.WriteFloat(value);
  };
  const auto boolean = [&w](std::string_view name, bool value) {
    w.WritePropName(name);
    w.WriteBoolean(value);
  };
  w.WriteStr("TDXDataTranslation");
  w.WriteStr(Name);
  str("Version", FVersion);
  str("Copyright", FCopyright);
  str("Device", FDevice);
  WriteEnum(w, "SubSystem", FSubSystem);
  integer("SubSystemElement", FSubSystemElement);
  str("DriverVersion", DriverVersion());
  boolean("Refresh", false);
  WriteEnum(w, "CTCascadeMode", FCTDXCascadeMode);
  WriteEnum(w, "CTMode", FCTMode);
  WriteEnum(w, "CTPulseType", FCTPulseType);
  real("CTPulseWidth", FCTPulseWidth);
  WriteEnum(w, "CTGateType", FCTGateType);
  integer("Channel", FChannel);
  // The selected channel may be none or out of range, and then there is no table entry to write.
  // The values of all channels follow under "Channelsettings".
  if (FChannel >= 0 && FChannel < kChannels) {
    real("ChannelFilter", FChannelFrequency[FChannel]);
    real("ChannelRangeMin", FChannelRangeMin[FChannel]);
    real("ChannelRangeMax", FChannelRangeMax[FChannel]);
  }
  WriteEnum(w, "ChannelType", FChannelType);
  integer("Resolution", FResolution);
  WriteEnum(w, "Encoding", FEncoding);
  boolean("DmaUsage", FDmaUsage);
  WriteEnum(w, "DataFlow", FDataFlow);
  WriteEnum(w, "WrapMode", FWrapMode);
  integer("BufferCount", FBufferCount);
  integer("BufferSize", FBufferSize);
  boolean("Burst", FBurst);
  boolean("HarmonizeData", FHarmonizeData);
  // The interval before the gate time: either setter may shorten the gate time, and in this
  // order every pair read back is the pair written.
  real("FrequencyInterval", FFrequencyInterval);
  real("FrequencyDuration", FFrequencyDuration);
  integer("CGLSize", FChannelListSize);
  if (!FCGL.empty()) {
    w.WritePropName("CGL.Strings");
    w.WriteListBegin();
    for (const std::string& line : FCGL) w.WriteString(line);
    w.WriteListEnd();
  }
  real("ClockFrequency", FClockFrequency);
  WriteEnum(w, "ClockSource", FClockSource);
  integer("ExternalClockDivider", FExternalClockDivider);
  str("SDKVersion", SDKVersion());
  WriteEnum(w, "TriggerMode", FTriggerMode);
  boolean("TriggeredScanMode", FTriggeredScanMode);
  WriteEnum(w, "RetriggerMode", FRetriggerMode);
  real("RetriggerFrequency", FRetriggerFrequency);
  integer("MultiScanCount", FMultiScanCount);
  boolean("DIOSyncUsage", FDIOSyncUsage);
  integer("ConnectTransferCount", FConnectTransferCount);
  integer("ConnectTransferSize", FConnectTransferSize);
  w.WritePropName("Channelsettings");
  WriteChannelSettings(w);
  w.WriteListEnd();  // properties
  w.WriteListEnd();  // child components: none
}

// Reads one value and hands it to the matching setter. Each branch has to consume exactly the
// value that WriteState wrote, since the reader would otherwise take the rest for the next
// property name.
void TDXDataTranslation::ReadProperty(TComponentStreamReader& Reader, const std::string& Property) {
  auto& r = Reader;
  const std::string& p = Property;
  if (p == "Version" || p == "Copyright" || p == "DriverVersion" || p == "SDKVersion") {
    r.ReadString();  // read-only texts: writes are ignored
  } else if (p == "Refresh") {
    r.ReadBoolean();
  } else if (p == "Device") {
    SetDevice(r.ReadString());
  } else if (p == "SubSystem") {
    SetSubSystem(ReadEnum<TDXSubSystem>(r, p));
  } else if (p == "SubSystemElement") {
    SetSubSystemElement(ReadInt<std::uint32_t>(r, p));
  } else if (p == "CTCascadeMode") {
    SetCTCascadeMode(ReadEnum<TDXCascadeMode>(r, p));
  } else if (p == "CTMode") {
    SetCTMode(ReadEnum<TDXCTMode>(r, p));
  } else if (p == "CTPulseType") {
    SetCTPulseType(ReadEnum<TDXCTPulseType>(r, p));
  } else if (p == "CTPulseWidth") {
    SetCTPulseWidth(r.ReadFloat());
  } else if (p == "CTGateType") {
    SetCTGateType(ReadEnum<TDXCTGateType>(r, p));
  } else if (p == "Channel") {
    SetChannel(ReadInt<std::int32_t>(r, p));
  } else if (p == "ChannelFilter") {
    SetChannelFilter(r.ReadFloat());
  } else if (p == "ChannelRangeMin") {
    SetChannelRangeMin(r.ReadFloat());
  } else if (p == "ChannelRangeMax") {
    SetChannelRangeMax(r.ReadFloat());
  } else if (p == "ChannelType") {
    SetChannelType(ReadEnum<TDXChannelType>(r, p));
  } else if (p == "Resolution") {
    SetResolution(ReadInt<std::uint8_t>(r, p));
  } else if (p == "Encoding") {
    SetEncoding(ReadEnum<TDXEncoding>(r, p));
  } else if (p == "DmaUsage") {
    SetDmaUsage(r.ReadBoolean());
  } else if (p == "DataFlow") {
    SetDataFlow(ReadEnum<TDXDataFlow>(r, p));
  } else if (p == "WrapMode") {
    SetWrapMode(ReadEnum<TDXWrapMode>(r, p));
  } else if (p == "BufferCount") {
    SetBufferCount(ReadInt<std::uint32_t>(r, p));
  } else if (p == "BufferSize") {
    SetBufferSize(ReadInt<std::uint32_t>(r, p));
  } else if (p == "Burst") {
    SetBurst(r.ReadBoolean());
  } else if (p == "HarmonizeData") {
    SetHarmonizeData(r.ReadBoolean());
  } else if (p == "FrequencyInterval") {
    SetFrequencyInterval(r.ReadFloat());
  } else if (p == "FrequencyDuration") {
    SetFrequencyDuration(r.ReadFloat());
  } else if (p == "CGLSize") {
    SetCGLSize(ReadInt<std::int32_t>(r, p));
  } else if (p == "CGL.Strings") {
    TDynamicVectorString lines;
    r.ReadListBegin();
    while (!r.EndOfList()) lines.push_back(r.ReadString());
    r.ReadListEnd();
    // Stored as text without going through SetCGL; ApplySettings parses and sends the lines once
    // Loaded has opened the subsystem.
    FCGL = std::move(lines);
  } else if (p == "ClockFrequency") {
    SetClockFrequency(r.ReadFloat());
  } else if (p == "ClockSource") {
    SetClockSource(ReadEnum<TDXClockSource>(r, p));
  } else if (p == "ExternalClockDivider") {
    SetExternalClockDivider(ReadInt<std::uint32_t>(r, p));
  } else if (p == "TriggerMode") {
    SetTriggerMode(ReadEnum<TDXTriggerMode>(r, p));
  } else if (p == "TriggeredScanMode") {
    SetTriggeredScanMode(r.ReadBoolean());
  } else if (p == "RetriggerMode") {
    SetRetriggerMode(ReadEnum<TDXRetriggerMode>(r, p));
  } else if (p == "RetriggerFrequency") {
    SetRetriggerFrequency(r.ReadFloat());
  } else if (p == "MultiScanCount") {
    SetMultiScanCount(ReadInt<std::int32_t>(r, p));
  } else if (p == "DIOSyncUsage") {
    SetDIOSyncUsage(r.ReadBoolean());
  } else if (p == "ConnectTransferCount") {
    SetConnectTransferCount(ReadInt<std::int32_t>(r, p));
  } else if (p == "ConnectTransferSize") {
    SetConnectTransferSize(ReadInt<std::int32_t>(r, p));
  } else if (p == "Channelsettings") {
    ReadChannelSettings(r);
  } else {
    throw EComponentStreamError("Error reading " +
                                (Name.empty() ? std::string("TDXDataTranslation") : Name) + "." +
                                p + ": Property " + p + " does not exist");
  }
}

// Collects the stored properties. With loading_ set, SetDevice and SetSubSystem only store their
// values. After success loading_ stays set and Loaded must follow, which clears it and opens the
// board; after an error it is cleared here.
void TDXDataTranslation::ReadState(TComponentStreamReader& Reader) {
  donereading = false;
  loading_ = true;
  try {
    while (!Reader.EndOfList()) {
      const std::string property = Reader.ReadStr();
      ReadProperty(Reader, property);
    }
    Reader.ReadListEnd();
    // The second list would hold child components, so it has to end at once.
    if (!Reader.EndOfList())
      throw EComponentStreamError("A board component holds no child components");
    Reader.ReadListEnd();
  } catch (...) {
    loading_ = false;
    donereading = true;
    throw;
  }
  donereading = true;
}

// Ends the loading and brings the board to the stored state: device, subsystem, then settings. An
// empty device name leaves all of it stored but closed. A type the device does not have becomes
// susNone without an error.
void TDXDataTranslation::Loaded() {
  loading_ = false;
  if (FDevice.empty()) return;
  const TDXSubSystem stored = FSubSystem;
  try {
    // A device still open from before the loading is closed directly. CloseDevice would also reset
    // the element that was just read.
    if (HDev != 0) {
      if (HDass != 0) {
        FBackend.olDaAbort(HDass);
        FBackend.olDaReleaseDASS(HDass);
      }
      FBackend.olDaTerminate(HDev);
      HDass = HDev = 0;
      init = validss = false;
    }
    CheckError(FBackend.olDaInitialize(FDevice.substr(0, 119), HDev));
    GetDeviceCapabilities(FDeviceCapabilities);
    UpdateCapabilities();
    if (stored == TDXSubSystem::susNone) return;
    const std::uint32_t type = stored == TDXSubSystem::susFrequency
                                   ? ol::SubsystemCT
                                   : static_cast<std::uint32_t>(stored) - 1;
    if (FDeviceCapabilities[type] == 0) {
      FSubSystem = TDXSubSystem::susNone;
      return;
    }
    // SetSubSystem returns at once when the type does not change, so the stored type is cleared
    // first to make it open the subsystem.
    FSubSystem = TDXSubSystem::susNone;
    SetSubSystem(stored);
    if (HDass != 0) {
      FBackend.olDaSetWndHandle(HDass, FHiddenWnd, reinterpret_cast<std::uintptr_t>(this));
      ApplySettings();
    }
  } catch (const EDXOpenLayers&) {
    // A board error undoes the opening completely and clears the device name, so the object is
    // left closed and SetDevice can try the same name again.
    if (HDass != 0) {
      FBackend.olDaAbort(HDass);
      FBackend.olDaReleaseDASS(HDass);
    }
    if (HDev != 0) FBackend.olDaTerminate(HDev);
    HDass = HDev = 0;
    FSubSystem = TDXSubSystem::susNone;
    init = validss = false;
    FDevice.clear();
    throw;
  }
}

// The signature comes first and WriteState supplies the rest, from the class name on. Reading the
// text back takes ReadDXComponentStream.
std::string WriteDXComponentStream(TDXDataTranslation& Component) {
  TComponentStreamWriter w;
  w.WriteSignature();
  Component.WriteState(w);
  return w.Bytes();
}

void ReadDXComponentStream(std::string_view Bytes, TDXDataTranslation& Component) {
  TComponentStreamReader r{std::string(Bytes)};
  r.ReadSignature();
  const std::string className = r.ReadStr();
  // The class is checked before the component is changed, so a stream of another class leaves it
  // as it was.
  if (className != "TDXDataTranslation")
    throw EComponentStreamError("The stream holds a " + className + ", not a TDXDataTranslation");
  Component.Name = r.ReadStr();
  Component.ReadState(r);
  // Called only after the whole stream was read, because the order of the properties in it is not
  // the order in which the board needs them.
  Component.Loaded();
}
