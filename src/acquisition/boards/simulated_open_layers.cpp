/*
 * Simulates the board library in memory: a text description becomes boards, devices and
 * subsystems, which callers open by handle, set up, start and give buffers to. Library calls lock
 * one mutex, log themselves and may return a planned failure before doing any work. A run goes
 * olDaInitialize, olDaGetDASS, settings, olDaConfig, olDaPutBuffer, olDaStart; buffers then pass
 * from Ready to Done, driven by a clock thread or by ProduceBuffers, and olDaGetBuffer returns
 * them. Notifications are gathered under the mutex and sent once it is released. Unless another
 * backend is installed, the program uses one such simulation.
 */
#include "acquisition/boards/simulated_open_layers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "types/number_text.h"

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

std::string Num(double v) { return FloatToStrGeneral(v); }

// Starting values for a described subsystem; the cap, gains and resolution lines that follow it in
// the description overwrite them. Caps[0] and Caps[1] bound the channel numbers under channel
// types 100 and 101, Caps[2] limits the channel list, Caps[12] and Caps[13] admit those two
// channel types, and Caps[35] admits data flow 800.
TSimSubsystemDescription DefaultSubsystem(std::uint32_t type) {
  TSimSubsystemDescription d;
  d.Type = type;
  auto& c = d.Caps;
  switch (type) {
    case ol::SubsystemAD:
      c[0] = 16, c[1] = 8, c[2] = 16, c[12] = 1, c[13] = 1, c[32] = 1, c[35] = 1;
      d.Gains = {1.0, 2.0, 4.0, 8.0};
      break;
    case ol::SubsystemDA:
      c[0] = 2, c[2] = 2, c[12] = 1, c[35] = 1;
      break;
    case ol::SubsystemDIN:
    case ol::SubsystemDOUT:
      c[0] = 1;
      d.Resolution = 8;
      break;
    case ol::SubsystemCT:
      c[0] = 1, c[42] = 1;
      break;
    default:
      break;
  }
  return d;
}

// Returns null for a code without a text, which olDaGetErrorString turns into "Unknown error" and
// the number.
const char* ErrorText(TOLError code) {
  switch (code) {
    case ol::NoError:
      return "No error";
    case ol::BadName:
      return "The board name is not known";
    case ol::BadCapability:
      return "Illegal capability specified";
    case ol::BadElement:
      return "Illegal subsystem element specified";
    case ol::SubsystemInUse:
      return "The subsystem is in use by another application";
    case ol::BadChannel:
      return "Illegal channel specified";
    case ol::BadListEntry:
      return "Illegal channel list entry specified";
    case ol::BadValue:
      return "Illegal value specified for this setting";
    case ol::AlreadyRunning:
      return "The subsystem is already running";
    case ol::NotConfigured:
      return "The subsystem has not been configured";
    case ol::DataFlowMismatch:
      return "Single value operation attempted in continuous mode";
    case ol::NotSupported:
      return "Request not supported by subsystem";
    case ol::BadSubsystemHandle:
      return "Illegal subsystem handle specified";
    case ol::BadDeviceHandle:
      return "Illegal device handle specified";
    case ol::BadBufferHandle:
      return "Illegal buffer handle specified";
    case ol::NoReadyBuffers:
      return "There are not any buffers on the ready queue";
    case ol::BadSSListHandle:
      return "Illegal simultaneous start list handle specified";
    case ol::NoSSHandleOnList:
      return "No subsystem handles on simultaneous start list";
    case ol::NotPrestarted:
      return "The subsystem has not been prestarted";
    case ol::NoMemory:
      return "Cannot allocate buffer memory";
    case ol::DeviceRemoved:
      return "The device has been removed";
    default:
      return nullptr;
  }
}

}  // namespace

// Reads one directive per line; a directive applies to the latest board or subsystem above it.
// "board B drv", "subsystem AD 2", "range -5 5" give one board with one A/D description that has
// two elements and a range of -5 to 5. Any bad line throws EMarelogError with its line number, so
// a caller gets a complete list or none.
std::vector<TSimBoardDescription> ParseSimulatedBoards(const std::string& Text) {
  std::vector<TSimBoardDescription> boards;
  std::istringstream in(Text);
  std::string line;
  int lineNo = 0;
  const auto fail = [&lineNo](const std::string& what) {
    throw EMarelogError("Board description, line " + std::to_string(lineNo) + ": " + what);
  };
  // The lambda fail throws, so *v is read only when the text was a finite number.
  const auto number = [&fail](const std::string& w) {
    const auto v = TryStrToFloat(w);
    if (!v || !std::isfinite(*v)) fail("'" + w + "' is not a number");
    return *v;
  };
  // Goes through double, which holds every 32-bit value exactly, so the cast loses nothing for the
  // bounds used below. "2.5" and "-1" are both refused as out of range.
  const auto whole = [&](const std::string& w, double lo, double hi) {
    const double v = number(w);
    if (v != std::floor(v) || v < lo || v > hi) fail("'" + w + "' is out of range");
    return static_cast<std::uint32_t>(v);
  };
  while (std::getline(in, line)) {
    ++lineNo;
    // Everything from # on is dropped before splitting, so a line with only a remark counts as
    // empty.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    const auto w = Words(line);
    if (w.empty()) continue;
    const std::string& key = w[0];
    if (key == "board") {
      if (w.size() != 3) fail("board needs a name and a driver");
      boards.push_back({w[1], w[2], {}});
      continue;
    }
    if (boards.empty()) fail("'" + key + "' before the first board");
    auto& subs = boards.back().Subsystems;
    if (key == "subsystem") {
      // The order must match the ol::Subsystem constants, because the position found becomes the
      // type: "DOUT" is at index 3, which is SubsystemDOUT.
      static const char* kTypes[] = {"AD", "DA", "DIN", "DOUT", "SRL", "CT"};
      if (w.size() < 2 || w.size() > 3) fail("subsystem needs a type");
      const auto t = std::find(std::begin(kTypes), std::end(kTypes), w[1]);
      if (t == std::end(kTypes)) fail("unknown subsystem type '" + w[1] + "'");
      subs.push_back(DefaultSubsystem(static_cast<std::uint32_t>(t - std::begin(kTypes))));
      if (w.size() == 3) subs.back().Elements = whole(w[2], 0, 16);
      continue;
    }
    // In the chain below, a known key with the wrong number of words matches no branch and ends in
    // the "cannot read" error.
    if (subs.empty()) fail("'" + key + "' before the first subsystem");
    auto& s = subs.back();
    if (key == "cap" && w.size() == 3) {
      s.Caps[whole(w[1], 0, 94)] = whole(w[2], 0, 4294967295.0);
    } else if (key == "capex" && w.size() == 3) {
      // Extended capabilities are numbered 61 to 67 but stored from index 0, so "capex 63 10"
      // fills CapsEx[2]. olDaGetSSCapsEx uses the same offset.
      s.CapsEx[whole(w[1], 61, 67) - 61] = number(w[2]);
    } else if (key == "range" && w.size() == 3) {
      // The description gives the minimum first, whereas olDaSetRange takes the maximum first.
      s.RangeMin = number(w[1]);
      s.RangeMax = number(w[2]);
      if (!(s.RangeMin < s.RangeMax)) fail("the range must rise");
    } else if (key == "resolution" && w.size() == 2) {
      s.Resolution = whole(w[1], 8, 32);
    } else if (key == "encoding" && w.size() == 2 &&
               (w[1] == "binary" || w[1] == "twoscomplement")) {
      s.TwosComplement = w[1] == "twoscomplement";
    } else if ((key == "gains" || key == "filters") && w.size() >= 2) {
      // The listed values replace the defaults as a whole; they are not added to them.
      std::vector<double> values;
      for (std::size_t i = 1; i < w.size(); ++i) values.push_back(number(w[i]));
      (key == "gains" ? s.Gains : s.Filters) = values;
      if (key == "gains" &&
          std::any_of(values.begin(), values.end(), [](double g) { return !(g > 0.0); }))
        fail("gains must be positive");
    } else if (key == "maxclock" && w.size() == 2) {
      s.MaxClock = number(w[1]);
      if (!(s.MaxClock > 0.0)) fail("maxclock must be positive");
    } else if (key == "frequency" && w.size() == 2) {
      s.Frequency = number(w[1]);
    } else {
      fail("cannot read '" + line + "'");
    }
  }
  return boards;
}

// The clock threads use the mutex, the queues and the devices, so they must have ended before the
// members are destroyed.
TSimulatedOpenLayers::~TSimulatedOpenLayers() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (auto& d : devices_)
    for (auto& s : d->Subsystems) StopClock(*s, lock);
}

// Builds one TSubsystem for each element of each description. Devices and subsystems point into
// boards_, and dass_ points into devices_, so boards_ must not change while devices built from it
// are in use. The caller has to stop the clocks first. Seeds count up from 1, so each board's demo
// signal gets its own seed, the same one on every rebuild.
void TSimulatedOpenLayers::ResetDevices() {
  devices_.clear();
  dass_.clear();
  std::uint32_t seed = 1;
  for (const auto& b : boards_) {
    auto d = std::make_unique<TDevice>();
    d->Desc = &b;
    d->Demo = std::make_unique<TDemoBoard>(seed++);
    for (const auto& sd : b.Subsystems) {
      for (std::uint32_t e = 0; e < sd.Elements; ++e) {
        auto s = std::make_unique<TSubsystem>();
        s->Device = d.get();
        s->Desc = &sd;
        s->Element = e;
        d->Subsystems.push_back(std::move(s));
      }
    }
    devices_.push_back(std::move(d));
  }
}

// Parsing comes before the lock and before any change, so a faulty description throws and leaves
// the present boards as they were.
void TSimulatedOpenLayers::SetBoards(const std::string& Description) {
  auto boards = ParseSimulatedBoards(Description);
  std::unique_lock<std::mutex> lock(mutex_);
  for (auto& d : devices_)
    for (auto& s : d->Subsystems) StopClock(*s, lock);
  // The old devices go before boards_ is replaced, since they point into it. Device and subsystem
  // handles given out earlier are unknown from here on; buffers and start lists are kept.
  devices_.clear();
  boards_ = std::move(boards);
  ResetDevices();
}

// Signal gives volts for a channel and scan number. An unknown board name changes nothing, and
// SetBoards drops the signal together with the device.
void TSimulatedOpenLayers::SetSignal(const std::string& Board, TSignal Signal) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto& d : devices_)
    if (d->Desc->Name == Board) d->Signal = Signal;
}

// Raw codes take precedence over a signal set with SetSignal and bypass the range and gain scaling
// in CodeOf.
void TSimulatedOpenLayers::SetCodeSource(const std::string& Board, TCodeSource Source) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto& d : devices_)
    if (d->Desc->Name == Board) d->Codes = Source;
}

// Read when a subsystem starts, so one that is already running keeps the mode it started in.
void TSimulatedOpenLayers::SetRealTime(bool RealTime) {
  const std::lock_guard<std::mutex> lock(mutex_);
  realTime_ = RealTime;
}

// Function is the full call name, such as "olDaStart". With Times 2 the next two calls return Code
// and the third works again; with 0 or less the call goes on failing until ClearFailures. A second
// plan for the same name replaces the first.
void TSimulatedOpenLayers::FailCall(const std::string& Function, TOLError Code, int Times) {
  const std::lock_guard<std::mutex> lock(mutex_);
  failures_[Function] = {Code, Times};
}

void TSimulatedOpenLayers::ClearFailures() {
  const std::lock_guard<std::mutex> lock(mutex_);
  failures_.clear();
}

std::vector<TOLCall> TSimulatedOpenLayers::CallLog() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

std::vector<std::string> TSimulatedOpenLayers::CallNames() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  names.reserve(log_.size());
  for (const auto& c : log_) names.push_back(c.Name);
  return names;
}

void TSimulatedOpenLayers::ClearCallLog() {
  const std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

// The caller holds mutex_. The call is logged before the failure is looked up, so calls that were
// made to fail appear in the log too.
TOLError TSimulatedOpenLayers::Enter(const char* Name, const std::string& Args) {
  log_.push_back({Name, Args});
  const auto it = failures_.find(Name);
  if (it == failures_.end()) return ol::NoError;
  const TOLError code = it->second.first;
  // Only a positive count is used up: 2 becomes 1 and then 0, where the entry is erased. A count
  // of 0 or below is left alone and so lasts.
  if (it->second.second > 0 && --it->second.second == 0) failures_.erase(it);
  return code;
}

// An unknown handle and a removed board give different errors. The pointer is valid while mutex_
// is held and the boards are not rebuilt.
TSimulatedOpenLayers::TSubsystem* TSimulatedOpenLayers::Find(TOLHandle Dass, TOLError& Error) {
  const auto it = dass_.find(Dass);
  if (it == dass_.end()) {
    Error = ol::BadSubsystemHandle;
    return nullptr;
  }
  if (it->second->Device->Removed) {
    Error = ol::DeviceRemoved;
    return nullptr;
  }
  Error = ol::NoError;
  return it->second;
}

TSimulatedOpenLayers::TDevice* TSimulatedOpenLayers::FindDevice(TOLHandle Dev, TOLError& Error) {
  for (auto& d : devices_) {
    if (d->Open && d->Handle == Dev) {
      Error = d->Removed ? ol::DeviceRemoved : ol::NoError;
      return d->Removed ? nullptr : d.get();
    }
  }
  Error = ol::BadDeviceHandle;
  return nullptr;
}

TSimulatedOpenLayers::TBuffer* TSimulatedOpenLayers::FindBuffer(TOLHandle Buffer) {
  const auto it = buffers_.find(Buffer);
  return it == buffers_.end() ? nullptr : it->second.get();
}

// The limit follows the channel type set at the moment: type 101 uses Caps[1], anything else
// Caps[0]. With the A/D defaults that is 8 or 16 channels.
std::uint32_t TSimulatedOpenLayers::ChannelCount(const TSubsystem& s) const {
  const auto it = s.Enums.find("ChannelType");
  const bool differential = it != s.Enums.end() && it->second == 101;
  return differential ? s.Desc->Caps[1] : s.Desc->Caps[0];
}

// Declares the lock in the enclosing scope, where it stays held until that scope ends, and returns
// from the whole function when a failure is planned. Calls that notify or call back therefore put
// it in an inner block.
#define SIM_ENTER(name, args)                \
  std::unique_lock<std::mutex> lock(mutex_); \
  if (TOLError e_ = Enter(name, args)) return e_

// Needs a variable named Dass in scope, which is why the loops over start lists use that name for
// their handle.
#define SIM_SUBSYSTEM(var)            \
  TOLError err_ = ol::NoError;        \
  TSubsystem* var = Find(Dass, err_); \
  if (var == nullptr) return err_

// Must be called without mutex_, because a target may call the backend again and the mutex is not
// recursive. Posts without a target are skipped. The vector is emptied so that ClockLoop can use
// it again.
void TSimulatedOpenLayers::Deliver(std::vector<TPost>& posts) {
  for (auto& p : posts)
    if (p.Target) p.Target->PostNotification(p.Message, p.Dass, p.LParam);
  posts.clear();
}

// ---------------------------------------------------------------- library, devices

TOLError TSimulatedOpenLayers::olDaGetVersion(std::string& Version) {
  SIM_ENTER("olDaGetVersion", "");
  Version = "7.8.5 simulated";
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaGetErrorString(TOLError Code, char* Buffer, std::uint32_t Size) {
  SIM_ENTER("olDaGetErrorString", std::to_string(Code));
  if (Buffer == nullptr || Size == 0) return ol::BadValue;
  const char* known = ErrorText(Code);
  const std::string text = known ? known : "Unknown error " + std::to_string(Code);
  // One byte is kept for the ending NUL: "No error" with Size 5 becomes "No e". Size 0 was refused
  // above, so the subtraction cannot wrap.
  const std::size_t n = std::min<std::size_t>(text.size(), Size - 1);
  std::memcpy(Buffer, text.data(), n);
  Buffer[n] = '\0';
  return ol::NoError;
}

// The names are copied under the lock and Proc is called after it is released, so Proc may itself
// open a board.
TOLError TSimulatedOpenLayers::olDaEnumBoards(const TOLEnumBoardProc& Proc, std::uintptr_t User) {
  std::vector<std::pair<std::string, std::string>> names;
  {
    SIM_ENTER("olDaEnumBoards", "");
    for (const auto& b : boards_) names.emplace_back(b.Name, b.Driver);
  }
  for (const auto& [name, driver] : names)
    if (!Proc || !Proc(name, driver, User)) break;
  return ol::NoError;
}

// Opening a board that is already open returns the same handle and raises its open count, so each
// successful call needs its own olDaTerminate.
TOLError TSimulatedOpenLayers::olDaInitialize(const std::string& Name, TOLHandle& Dev) {
  SIM_ENTER("olDaInitialize", Name);
  for (auto& d : devices_) {
    if (d->Desc->Name != Name) continue;
    if (d->Removed) return ol::DeviceRemoved;
    if (!d->Open) {
      d->Open = true;
      // Devices, subsystems, lists and buffers draw from the same counter, so a handle of one kind
      // does not match one of another kind.
      d->Handle = nextHandle_++;
    }
    ++d->Opens;
    Dev = d->Handle;
    return ol::NoError;
  }
  return ol::BadName;
}

// Searches the devices itself rather than through FindDevice, so a removed board can still be
// closed.
TOLError TSimulatedOpenLayers::olDaTerminate(TOLHandle Dev) {
  SIM_ENTER("olDaTerminate", "");
  for (auto& d : devices_) {
    if (!d->Open || d->Handle != Dev) continue;
    // Every open of the board counts; the last terminate closes it.
    if (--d->Opens > 0) return ol::NoError;
    // The last close also releases subsystems the caller still holds. Each clock must end before
    // its handle and target go.
    for (auto& s : d->Subsystems) {
      if (!s->Held) continue;
      StopClock(*s, lock);
      dass_.erase(s->Handle);
      s->Held = false;
      s->Target.reset();
    }
    d->Open = false;
    d->Handle = 0;
    return ol::NoError;
  }
  return ol::BadDeviceHandle;
}

TOLError TSimulatedOpenLayers::olDaGetDriverVersion(TOLHandle Dev, std::string& Version) {
  SIM_ENTER("olDaGetDriverVersion", "");
  TOLError e = ol::NoError;
  TDevice* d = FindDevice(Dev, e);
  if (d == nullptr) return e;
  Version = d->Desc->Driver + " 1.0";
  return ol::NoError;
}

// Cap is a subsystem type here, and the answer is the number of its elements summed over all
// descriptions of that type: "subsystem AD 2" and "subsystem AD 1" give 3.
TOLError TSimulatedOpenLayers::olDaGetDevCaps(TOLHandle Dev, std::uint32_t Cap,
                                              std::uint32_t& Value) {
  SIM_ENTER("olDaGetDevCaps", std::to_string(Cap));
  TOLError e = ol::NoError;
  TDevice* d = FindDevice(Dev, e);
  if (d == nullptr) return e;
  if (Cap >= ol::SubsystemTypes) return ol::BadCapability;
  Value = 0;
  for (const auto& sd : d->Desc->Subsystems)
    if (sd.Type == Cap) Value += sd.Elements;
  return ol::NoError;
}

// Hands out one element to one holder at a time and puts its settings, lists and queues back to
// their starting state, so nothing from an earlier holder carries over. On failure Dass is left
// untouched.
TOLError TSimulatedOpenLayers::olDaGetDASS(TOLHandle Dev, std::uint32_t Type, std::uint32_t Element,
                                           TOLHandle& Dass) {
  SIM_ENTER("olDaGetDASS", std::to_string(Type) + " " + std::to_string(Element));
  TOLError e = ol::NoError;
  TDevice* d = FindDevice(Dev, e);
  if (d == nullptr) return e;
  // Counts the elements of the wanted type across descriptions: after "subsystem AD 2" and
  // "subsystem AD 1", element 2 is the one from the second description.
  std::uint32_t index = 0;
  for (auto& s : d->Subsystems) {
    if (s->Desc->Type != Type) continue;
    if (index++ != Element) continue;
    if (s->Held) return ol::SubsystemInUse;
    const auto& desc = *s->Desc;
    s->Held = true;
    s->Handle = nextHandle_++;
    // The starting settings count as configured, so olDaConfig is needed only after a change.
    s->Dirty = false;
    s->Running = s->Prestarted = false;
    // The keys must be the names SetEnum and GetEnum derive from the call names. Channel type is
    // 101 only when Caps[13] is set and Caps[12] is not; data flow starts at 800 when Caps[35]
    // allows it and at 801 otherwise.
    s->Enums = {{"CascadeMode", 901},
                {"CTMode", 700},
                {"GateType", 500},
                {"PulseType", 600},
                {"Trigger", 300},
                {"TriggeredScan", 0},
                {"RetriggerMode", 1299},
                {"MultiscanCount", 1},
                {"ClockSource", 400},
                {"ExternalClockDivider", 1},
                {"Encoding", desc.TwosComplement ? 201u : 200u},
                {"Resolution", desc.Resolution},
                {"ChannelType", desc.Caps[12] != 0 || desc.Caps[13] == 0 ? 100u : 101u},
                {"DataFlow", desc.Caps[35] != 0 ? 800u : 801u},
                {"DmaUsage", 0},
                {"WrapMode", 1000},
                {"SyncDIO", 0},
                {"ConnectCount", 0},
                {"ConnectSize", 0}};
    s->Reals = {{"PulseWidth", 50.0}, {"RetriggerFrequency", 0.0}, {"ClockFrequency", 1000.0}};
    // Sized for the larger of the two channel counts, so changing the channel type needs no
    // resizing, and for at least one channel.
    const std::size_t n = std::max<std::size_t>(std::max(desc.Caps[0], desc.Caps[1]), 1);
    s->Filters.assign(n, 0.0);
    s->RangeMins.assign(n, desc.RangeMin);
    s->RangeMaxs.assign(n, desc.RangeMax);
    s->RangeMin = desc.RangeMin;
    s->RangeMax = desc.RangeMax;
    // The list starts with one default entry, so a run is possible before the caller sets a list.
    s->List.assign(1, TListEntry{});
    s->Ready.clear();
    s->Done.clear();
    s->Outputs.clear();
    s->SampleCounter = s->SingleCounter = 0;
    s->NextValidSet = false;
    dass_[s->Handle] = s.get();
    Dass = s->Handle;
    return ol::NoError;
  }
  return ol::BadElement;
}

// Looks in dass_ directly rather than through Find, so that a subsystem of a removed board can
// still be given back.
TOLError TSimulatedOpenLayers::olDaReleaseDASS(TOLHandle Dass) {
  SIM_ENTER("olDaReleaseDASS", "");
  const auto it = dass_.find(Dass);
  if (it == dass_.end()) return ol::BadSubsystemHandle;
  TSubsystem* s = it->second;
  StopClock(*s, lock);
  // Buffers the owner did not take back stay allocated: they are the owner's.
  s->Ready.clear();
  s->Done.clear();
  s->Running = false;
  s->Held = false;
  s->Target.reset();
  dass_.erase(Dass);
  return ol::NoError;
}

// The target is kept until it is replaced or the subsystem is released or closed; a null one
// silences the notifications. User appears only in the call log.
TOLError TSimulatedOpenLayers::olDaSetWndHandle(TOLHandle Dass,
                                                std::shared_ptr<TOLNotifyTarget> Target,
                                                std::uintptr_t User) {
  SIM_ENTER("olDaSetWndHandle", std::to_string(User));
  SIM_SUBSYSTEM(s);
  s->Target = std::move(Target);
  return ol::NoError;
}

// ---------------------------------------------------------------- capabilities

TOLError TSimulatedOpenLayers::olDaGetSSCaps(TOLHandle Dass, std::uint32_t Cap,
                                             std::uint32_t& Value) {
  SIM_ENTER("olDaGetSSCaps", std::to_string(Cap));
  SIM_SUBSYSTEM(s);
  if (Cap >= s->Desc->Caps.size()) return ol::BadCapability;
  Value = s->Desc->Caps[Cap];
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaGetSSCapsEx(TOLHandle Dass, std::uint32_t Cap, double& Value) {
  SIM_ENTER("olDaGetSSCapsEx", std::to_string(Cap));
  SIM_SUBSYSTEM(s);
  if (Cap < 61 || Cap > 67) return ol::BadCapability;
  Value = s->Desc->CapsEx[Cap - 61];
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaEnumSSCaps(TOLHandle Dass, std::uint32_t Cap,
                                              const TOLEnumCapProc& Proc, std::uintptr_t User) {
  // Copied under the lock, so that Proc runs without it and may call the backend.
  std::vector<double> values;
  {
    SIM_ENTER("olDaEnumSSCaps", std::to_string(Cap));
    SIM_SUBSYSTEM(s);
    if (Cap == ol::EnumGains) {
      values = s->Desc->Gains;
    } else if (Cap == ol::EnumFilters) {
      values = s->Desc->Filters;
    } else {
      return ol::BadCapability;
    }
  }
  for (double v : values)
    if (!Proc || !Proc(v, User)) break;
  return ol::NoError;
}

// ---------------------------------------------------------------- settings

TOLError TSimulatedOpenLayers::SetEnum(const char* Name, TOLHandle Dass, std::uint32_t Value) {
  // Common body of the whole-number setters. Values are checked before the running state, so a bad
  // value is reported as such even during a run. A stored value can be read back at once, but
  // marks the subsystem as unconfigured until olDaConfig.
  SIM_ENTER(Name, std::to_string(Value));
  SIM_SUBSYSTEM(s);
  const auto& d = *s->Desc;
  // The setting's name is the call name without its first seven characters: "olDaSetEncoding"
  // gives "Encoding". Names that differ from the stored key are mapped below, and GetEnum needs
  // the same mapping.
  const std::string key = std::string(Name).substr(7);  // after "olDaSet"
  std::string field = key;
  if (key == "Encoding") {
    // Encoding and resolution are fixed by the description; setting them succeeds only with the
    // value the board already has.
    if (Value != (d.TwosComplement ? 201u : 200u)) return ol::BadValue;
  } else if (key == "Resolution") {
    if (Value != d.Resolution) return ol::BadValue;
  } else if (key == "ChannelType") {
    if (Value != 100 && Value != 101) return ol::BadValue;
    if (d.Caps[Value == 100 ? 12 : 13] == 0) return ol::NotSupported;
  } else if (key == "DataFlow") {
    if (Value != 800 && Value != 801) return ol::NotSupported;
    if (Value == 800 && d.Caps[35] == 0) return ol::NotSupported;
  } else if (key == "ClockSource") {
    if (Value < 400 || Value > 405) return ol::BadValue;
  } else if (key == "Trigger") {
    if (Value < 300 || Value > 310) return ol::BadValue;
  } else if (key == "ExternalClockDivider") {
    if (Value == 0) return ol::BadValue;
  } else if (key == "TriggeredScanUsage") {
    field = "TriggeredScan";
  } else if (key == "SynchronousDigitalIOUsage") {
    field = "SyncDIO";
  } else if (key == "DTConnectTransferCount") {
    field = "ConnectCount";
  } else if (key == "DTConnectTransferSize") {
    field = "ConnectSize";
  } else if (key == "MultiscanCount") {
    // Refused until triggered scan is switched on, so olDaSetTriggeredScanUsage has to come first.
    if (s->Enums["TriggeredScan"] == 0) return ol::NotSupported;
  }
  if (s->Running) return ol::AlreadyRunning;
  s->Enums[field] = Value;
  s->Dirty = true;
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::GetEnum(const char* Name, TOLHandle Dass, std::uint32_t& Value) {
  SIM_ENTER(Name, "");
  SIM_SUBSYSTEM(s);
  std::string key = std::string(Name).substr(7);  // after "olDaGet"
  if (key == "TriggeredScanUsage") key = "TriggeredScan";
  if (key == "SynchronousDigitalIOUsage") key = "SyncDIO";
  if (key == "DTConnectTransferCount") key = "ConnectCount";
  if (key == "DTConnectTransferSize") key = "ConnectSize";
  // The operator adds a missing key with value 0, so a setting that olDaGetDASS does not seed
  // reads as 0 instead of failing.
  Value = s->Enums[key];
  return ol::NoError;
}

// Common body of the floating-point setters. The clock frequency must be above 0 and at most
// MaxClock, the pulse width between 0 and 100; other settings need only be finite.
TOLError TSimulatedOpenLayers::SetReal(const char* Name, TOLHandle Dass, double Value) {
  SIM_ENTER(Name, Num(Value));
  SIM_SUBSYSTEM(s);
  const std::string key = std::string(Name).substr(7);
  if (!std::isfinite(Value)) return ol::BadValue;
  if (key == "ClockFrequency" && !(Value > 0.0 && Value <= s->Desc->MaxClock)) return ol::BadValue;
  if (key == "PulseWidth" && !(Value >= 0.0 && Value <= 100.0)) return ol::BadValue;
  if (s->Running) return ol::AlreadyRunning;
  s->Reals[key] = Value;
  s->Dirty = true;
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::GetReal(const char* Name, TOLHandle Dass, double& Value) {
  SIM_ENTER(Name, "");
  SIM_SUBSYSTEM(s);
  Value = s->Reals[std::string(Name).substr(7)];
  return ol::NoError;
}

// Setting is turned into text for the call name, so it must be spelled exactly as in the
// interface; SetEnum and GetEnum cut their key from that text.
#define SIM_ENUM_PAIR(Setting)                                                            \
  TOLError TSimulatedOpenLayers::olDaSet##Setting(TOLHandle Dass, std::uint32_t Value) {  \
    return SetEnum("olDaSet" #Setting, Dass, Value);                                      \
  }                                                                                       \
  TOLError TSimulatedOpenLayers::olDaGet##Setting(TOLHandle Dass, std::uint32_t& Value) { \
    return GetEnum("olDaGet" #Setting, Dass, Value);                                      \
  }
// The interface uses signed values here while the store is unsigned. The getter writes Value only
// on success, so a failed call leaves the caller's variable alone.
#define SIM_BOOL_PAIR(Setting)                                                           \
  TOLError TSimulatedOpenLayers::olDaSet##Setting(TOLHandle Dass, std::int32_t Value) {  \
    return SetEnum("olDaSet" #Setting, Dass, static_cast<std::uint32_t>(Value));         \
  }                                                                                      \
  TOLError TSimulatedOpenLayers::olDaGet##Setting(TOLHandle Dass, std::int32_t& Value) { \
    std::uint32_t v = 0;                                                                 \
    const TOLError e = GetEnum("olDaGet" #Setting, Dass, v);                             \
    if (e == ol::NoError) Value = static_cast<std::int32_t>(v);                          \
    return e;                                                                            \
  }
#define SIM_REAL_PAIR(Setting)                                                     \
  TOLError TSimulatedOpenLayers::olDaSet##Setting(TOLHandle Dass, double Value) {  \
    return SetReal("olDaSet" #Setting, Dass, Value);                               \
  }                                                                                \
  TOLError TSimulatedOpenLayers::olDaGet##Setting(TOLHandle Dass, double& Value) { \
    return GetReal("olDaGet" #Setting, Dass, Value);                               \
  }

// A new setting needs a line here, a starting value in olDaGetDASS and, if its stored key differs
// from its call name, the mapping in both SetEnum and GetEnum.
SIM_ENUM_PAIR(CascadeMode)
SIM_ENUM_PAIR(CTMode)
SIM_ENUM_PAIR(GateType)
SIM_ENUM_PAIR(PulseType)
SIM_REAL_PAIR(PulseWidth)
SIM_ENUM_PAIR(Trigger)
SIM_BOOL_PAIR(TriggeredScanUsage)
SIM_ENUM_PAIR(RetriggerMode)
SIM_REAL_PAIR(RetriggerFrequency)
SIM_ENUM_PAIR(MultiscanCount)
SIM_ENUM_PAIR(ClockSource)
SIM_REAL_PAIR(ClockFrequency)
SIM_ENUM_PAIR(ExternalClockDivider)
SIM_ENUM_PAIR(Encoding)
SIM_ENUM_PAIR(Resolution)
SIM_ENUM_PAIR(ChannelType)
SIM_ENUM_PAIR(DataFlow)
SIM_ENUM_PAIR(DmaUsage)
SIM_ENUM_PAIR(WrapMode)
SIM_BOOL_PAIR(SynchronousDigitalIOUsage)
SIM_ENUM_PAIR(DTConnectTransferCount)
SIM_ENUM_PAIR(DTConnectTransferSize)

TOLError TSimulatedOpenLayers::olDaSetChannelFilter(TOLHandle Dass, std::uint32_t Channel,
                                                    double Cutoff) {
  SIM_ENTER("olDaSetChannelFilter", std::to_string(Channel) + " " + Num(Cutoff));
  SIM_SUBSYSTEM(s);
  if (Channel >= s->Filters.size()) return ol::BadChannel;
  // Written as a negation so that NaN, for which every comparison is false, is refused as well.
  if (!(Cutoff >= 0.0) || !std::isfinite(Cutoff)) return ol::BadValue;
  s->Filters[Channel] = Cutoff;
  s->Dirty = true;
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaGetChannelFilter(TOLHandle Dass, std::uint32_t Channel,
                                                    double& Cutoff) {
  SIM_ENTER("olDaGetChannelFilter", std::to_string(Channel));
  SIM_SUBSYSTEM(s);
  if (Channel >= s->Filters.size()) return ol::BadChannel;
  Cutoff = s->Filters[Channel];
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaSetChannelRange(TOLHandle Dass, std::uint32_t Channel,
                                                   double Max, double Min) {
  SIM_ENTER("olDaSetChannelRange", std::to_string(Channel) + " " + Num(Max) + " " + Num(Min));
  SIM_SUBSYSTEM(s);
  // Ranges for single channels need Caps[53]. CodeOf tests the same capability, and without it
  // uses the range from olDaSetRange for every channel.
  if (s->Desc->Caps[53] == 0) return ol::NotSupported;
  if (Channel >= s->RangeMins.size()) return ol::BadChannel;
  if (!(Min < Max)) return ol::BadValue;
  s->RangeMins[Channel] = Min;
  s->RangeMaxs[Channel] = Max;
  s->Dirty = true;
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaGetChannelRange(TOLHandle Dass, std::uint32_t Channel,
                                                   double& Max, double& Min) {
  SIM_ENTER("olDaGetChannelRange", std::to_string(Channel));
  SIM_SUBSYSTEM(s);
  if (s->Desc->Caps[53] == 0) return ol::NotSupported;
  if (Channel >= s->RangeMins.size()) return ol::BadChannel;
  Max = s->RangeMaxs[Channel];
  Min = s->RangeMins[Channel];
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaSetRange(TOLHandle Dass, double Max, double Min) {
  SIM_ENTER("olDaSetRange", Num(Max) + " " + Num(Min));
  SIM_SUBSYSTEM(s);
  if (!(Min < Max)) return ol::BadValue;
  s->RangeMin = Min;
  s->RangeMax = Max;
  s->Dirty = true;
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaGetRange(TOLHandle Dass, double& Max, double& Min) {
  SIM_ENTER("olDaGetRange", "");
  SIM_SUBSYSTEM(s);
  Max = s->RangeMax;
  Min = s->RangeMin;
  return ol::NoError;
}

// The setters have already stored their values; this only clears the mark that makes olDaStart and
// olDaSimultaneousPrestart answer NotConfigured.
TOLError TSimulatedOpenLayers::olDaConfig(TOLHandle Dass) {
  SIM_ENTER("olDaConfig", "");
  SIM_SUBSYSTEM(s);
  s->Dirty = false;
  return ol::NoError;
}

// ---------------------------------------------------------------- channel-gain list

TOLError TSimulatedOpenLayers::olDaSetChannelListSize(TOLHandle Dass, std::uint32_t Size) {
  SIM_ENTER("olDaSetChannelListSize", std::to_string(Size));
  SIM_SUBSYSTEM(s);
  // Size 0 is accepted here, but starting with an empty list is refused. Growing the list adds
  // default entries and shrinking it drops those at the end.
  if (Size > s->Desc->Caps[2]) return ol::BadValue;
  s->List.resize(Size);
  s->Dirty = true;
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaGetChannelListSize(TOLHandle Dass, std::uint32_t& Size) {
  SIM_ENTER("olDaGetChannelListSize", "");
  SIM_SUBSYSTEM(s);
  Size = static_cast<std::uint32_t>(s->List.size());
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaSetChannelListEntry(TOLHandle Dass, std::uint32_t Entry,
                                                       std::uint32_t Channel) {
  SIM_ENTER("olDaSetChannelListEntry", std::to_string(Entry) + " " + std::to_string(Channel));
  SIM_SUBSYSTEM(s);
  if (Entry >= s->List.size()) return ol::BadListEntry;
  // Checked against the channel type of the moment, so the type should be set first; entries
  // already in the list are not checked again when it changes.
  if (Channel >= ChannelCount(*s)) return ol::BadChannel;
  s->List[Entry].Channel = Channel;
  s->Dirty = true;
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaSetChannelListEntryInhibit(TOLHandle Dass, std::uint32_t Entry,
                                                              std::int32_t Inhibit) {
  SIM_ENTER("olDaSetChannelListEntryInhibit",
            std::to_string(Entry) + " " + std::to_string(Inhibit));
  SIM_SUBSYSTEM(s);
  if (s->Desc->Caps[49] == 0) return ol::NotSupported;
  if (Entry >= s->List.size()) return ol::BadListEntry;
  s->List[Entry].Inhibit = Inhibit != 0;
  s->Dirty = true;
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaSetGainListEntry(TOLHandle Dass, std::uint32_t Entry,
                                                    double Gain) {
  SIM_ENTER("olDaSetGainListEntry", std::to_string(Entry) + " " + Num(Gain));
  SIM_SUBSYSTEM(s);
  if (Entry >= s->List.size()) return ol::BadListEntry;
  if (!(Gain > 0.0) || !std::isfinite(Gain)) return ol::BadValue;
  // The board takes the nearest gain it has.
  double best = s->Desc->Gains.empty() ? 1.0 : s->Desc->Gains.front();
  // Only a strictly smaller distance replaces the choice, so the earlier gain wins a tie: with 1,
  // 2, 4, 8 a request for 3 gives 2, and 5 gives 4. Without any listed gain the result is 1.
  for (double g : s->Desc->Gains)
    if (std::fabs(g - Gain) < std::fabs(best - Gain)) best = g;
  s->List[Entry].Gain = best;
  s->Dirty = true;
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaGetGainListEntry(TOLHandle Dass, std::uint32_t Entry,
                                                    double& Gain) {
  SIM_ENTER("olDaGetGainListEntry", std::to_string(Entry));
  SIM_SUBSYSTEM(s);
  if (Entry >= s->List.size()) return ol::BadListEntry;
  Gain = s->List[Entry].Gain;
  return ol::NoError;
}

// This query and the others for state below bypass Enter: they are not logged, cannot be made to
// fail, and answer 0 or false for an unknown handle.
std::uint32_t TSimulatedOpenLayers::ChannelListSize(TOLHandle Dass) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = dass_.find(Dass);
  return it == dass_.end() ? 0 : static_cast<std::uint32_t>(it->second->List.size());
}

// ---------------------------------------------------------------- running

TOLError TSimulatedOpenLayers::StartLocked(TSubsystem& s, std::vector<TPost>& posts) {
  (void)posts;
  // The caller holds mutex_. A start needs settings confirmed by olDaConfig, data flow 800 and at
  // least one list entry; a failed check changes nothing.
  if (s.Running) return ol::AlreadyRunning;
  if (s.Dirty) return ol::NotConfigured;
  if (s.Enums["DataFlow"] != 800) return ol::DataFlowMismatch;
  if (s.List.empty()) return ol::NotConfigured;
  s.Running = true;
  s.Prestarted = false;
  // Starting the count at 0 makes the first sample of each run belong to list entry 0.
  s.SampleCounter = 0;
  TDevice& d = *s.Device;
  const double clock = s.Reals["ClockFrequency"];
  // The demo signal is set up at the clock rate only when it will be the source and has no rate
  // yet.
  if (d.Demo && !d.Signal && !d.Codes && d.Demo->SampleFreq <= 0.0)
    d.Demo->InstallBoard(clock > 0.0 ? clock : 1000.0);
  // The new thread waits for mutex_ first, so it does nothing until the starting call lets go.
  // Without real time no thread exists and buffers fill only through ProduceBuffers.
  if (realTime_) s.Clock = std::jthread([this, p = &s](std::stop_token st) { ClockLoop(st, p); });
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaStart(TOLHandle Dass) {
  std::vector<TPost> posts;
  TOLError e = ol::NoError;
  {
    SIM_ENTER("olDaStart", "");
    SIM_SUBSYSTEM(s);
    e = StartLocked(*s, posts);
  }
  Deliver(posts);
  return e;
}

// Ends the subsystem's clock thread and waits for it. The caller passes its held lock, which is
// released for the wait and taken again, so other calls can change state in between. It must not
// run on the clock thread, which cannot join itself; a target called from there has to hand the
// work to another thread.
void TSimulatedOpenLayers::StopClock(TSubsystem& s, std::unique_lock<std::mutex>& lock) {
  if (!s.Clock.joinable()) return;
  s.Clock.request_stop();
  // Moving the thread out while still locked means that a second caller arriving during the wait
  // finds nothing to join.
  std::jthread t = std::move(s.Clock);
  clockWake_.notify_all();
  // ClockLoop needs the mutex to leave its wait, so joining with the lock held would block both
  // threads for good.
  lock.unlock();
  t.join();
  lock.lock();
}

TOLError TSimulatedOpenLayers::olDaStop(TOLHandle Dass) {
  std::vector<TPost> posts;
  {
    SIM_ENTER("olDaStop", "");
    SIM_SUBSYSTEM(s);
    StopClock(*s, lock);
    // Read after the clock has ended: if the queue ran empty in the meantime, the run was already
    // over and MsgQueueDone was posted, so no MsgQueueStopped follows. Stopping an idle subsystem
    // succeeds without a notification.
    const bool wasRunning = s->Running;
    s->Running = false;
    if (wasRunning) posts.push_back({s->Target, ol::MsgQueueStopped, s->Handle, 0});
  }
  Deliver(posts);
  return ol::NoError;
}

// Unlike olDaStop it posts nothing, and it also cancels a prestart. Buffers still waiting stay on
// the ready queue.
TOLError TSimulatedOpenLayers::olDaAbort(TOLHandle Dass) {
  SIM_ENTER("olDaAbort", "");
  SIM_SUBSYSTEM(s);
  StopClock(*s, lock);
  s->Running = false;
  s->Prestarted = false;
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaPause(TOLHandle Dass) {
  SIM_ENTER("olDaPause", "");
  SIM_SUBSYSTEM(s);
  return s->Running ? ol::NoError : ol::NotSupported;
}

TOLError TSimulatedOpenLayers::olDaContinue(TOLHandle Dass) {
  SIM_ENTER("olDaContinue", "");
  SIM_SUBSYSTEM(s);
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaReset(TOLHandle Dass) {
  SIM_ENTER("olDaReset", "");
  SIM_SUBSYSTEM(s);
  StopClock(*s, lock);
  s->Running = false;
  return ol::NoError;
}

// Hands waiting buffers back through the done queue in their order, marked as holding no valid
// samples, so the owner can collect them all with olDaGetBuffer.
TOLError TSimulatedOpenLayers::olDaFlushBuffers(TOLHandle Dass) {
  SIM_ENTER("olDaFlushBuffers", "");
  SIM_SUBSYSTEM(s);
  while (!s->Ready.empty()) {
    if (TBuffer* b = FindBuffer(s->Ready.front())) b->Valid = 0;
    s->Done.push_back(s->Ready.front());
    s->Ready.pop_front();
  }
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaPutBuffer(TOLHandle Dass, TOLHandle Buffer) {
  SIM_ENTER("olDaPutBuffer", "");
  SIM_SUBSYSTEM(s);
  if (FindBuffer(Buffer) == nullptr) return ol::BadBufferHandle;
  s->Ready.push_back(Buffer);
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaGetBuffer(TOLHandle Dass, TOLHandle& Buffer) {
  SIM_ENTER("olDaGetBuffer", "");
  SIM_SUBSYSTEM(s);
  if (s->Done.empty()) {
    Buffer = 0;
    return ol::NoError;
  }
  // The handle leaves the subsystem here; to be filled again the buffer must be queued with
  // olDaPutBuffer.
  Buffer = s->Done.front();
  s->Done.pop_front();
  return ol::NoError;
}

// There is no real measuring time: the described frequency is posted at once and Duration is only
// logged. Without a Target the notification goes to the subsystem's own.
TOLError TSimulatedOpenLayers::olDaMeasureFrequency(TOLHandle Dass,
                                                    std::shared_ptr<TOLNotifyTarget> Target,
                                                    double Duration) {
  std::vector<TPost> posts;
  {
    SIM_ENTER("olDaMeasureFrequency", Num(Duration));
    SIM_SUBSYSTEM(s);
    if (s->Desc->Type != ol::SubsystemCT) return ol::NotSupported;
    // The receiver gets the bits of a float, not a rounded number: 1.0 is sent as 1065353216.
    // Passing through an unsigned 32-bit value keeps the upper half of LParam zero.
    const float f = static_cast<float>(s->Desc->Frequency);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    posts.push_back({Target ? Target : s->Target, ol::MsgMeasureDone, s->Handle,
                     static_cast<std::int64_t>(bits)});
  }
  Deliver(posts);
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaReadEvents(TOLHandle Dass, std::uint32_t& Events) {
  SIM_ENTER("olDaReadEvents", "");
  SIM_SUBSYSTEM(s);
  // The count is the number of single values read since the element was acquired.
  Events = static_cast<std::uint32_t>(s->SingleCounter);
  return ol::NoError;
}

// Works out the raw code of one sample; the caller holds mutex_, so a code source or signal
// function must not call back into this object. The first source present is used: code function,
// signal in volts, demo board. Gain must be above 0, because it divides the range.
std::int64_t TSimulatedOpenLayers::CodeOf(TSubsystem& s, std::uint32_t Entry, std::uint32_t Channel,
                                          double Gain, std::int64_t Sample) {
  TDevice& d = *s.Device;
  if (d.Codes) return d.Codes(Entry, Channel, Sample);
  // All entries of one pass through the list share a scan number: with 4 entries, samples 0 to 3
  // are scan 0 and samples 4 to 7 scan 1.
  const std::int64_t scan =
      s.List.empty() ? Sample : Sample / static_cast<std::int64_t>(s.List.size());
  double volts = 0.0;
  if (d.Signal) {
    volts = d.Signal(Channel, scan);
  } else if (d.Demo) {
    // A single value may be asked for before any start has given the demo board a rate.
    if (d.Demo->SampleFreq <= 0.0) d.Demo->InstallBoard(1000.0);
    volts = d.Demo->GetSingleValue(static_cast<std::int32_t>(Channel), 1.0, scan);
  }
  // Gain narrows the input range instead of raising the voltage: -10 to 10 V at gain 2 becomes -5
  // to 5 V. That is why the demo board above is asked for its value at gain 1.
  const bool perChannel = s.Desc->Caps[53] != 0 && Channel < s.RangeMins.size();
  const double lo = (perChannel ? s.RangeMins[Channel] : s.RangeMin) / Gain;
  const double hi = (perChannel ? s.RangeMaxs[Channel] : s.RangeMax) / Gain;
  const std::uint32_t res = s.Desc->Resolution;
  // Casting NaN or infinity to an integer is undefined, and an empty range would divide by zero.
  if (!std::isfinite(volts) || !(hi > lo)) return 0;
  // Scales by the upper limit alone: with 16 bits and 10 V, 5 V gives 5 / 10 * 32768 = 16384.
  // Exactly 10 V would give 32768 and is held at 32767.
  if (s.Desc->TwosComplement) {
    const double full = std::ldexp(1.0, static_cast<int>(res) - 1);
    const double c = std::nearbyint(volts / hi * full);
    return static_cast<std::int64_t>(std::clamp(c, -full, full - 1.0));
  }
  // Counts from the lower limit: with 16 bits and -10 to 10 V, 5 V gives 15 / 20 * 65536 = 49152.
  // The top of the range is held at 65535.
  const double full = std::ldexp(1.0, static_cast<int>(res));
  const double c = std::nearbyint((volts - lo) / (hi - lo) * full);
  return static_cast<std::int64_t>(std::clamp(c, 0.0, full - 1.0));
}

// Finishes the oldest waiting buffer and queues its notification; the caller holds mutex_ and
// calls Deliver after releasing it. Returns false when no buffer was waiting, which ends the run
// with MsgQueueDone. The last buffer thus still reports MsgBufferDone, and the end comes one call
// later.
bool TSimulatedOpenLayers::ProduceOne(TSubsystem& s, std::vector<TPost>& posts) {
  if (s.Ready.empty()) {
    posts.push_back({s.Target, ol::MsgQueueDone, s.Handle, 0});
    s.Running = false;
    return false;
  }
  const TOLHandle h = s.Ready.front();
  s.Ready.pop_front();
  TBuffer* b = FindBuffer(h);
  // Output buffers are passed on unchanged, since their samples belong to the caller.
  if (b != nullptr && s.Desc->Type != ol::SubsystemDA) {
    const std::size_t entries = std::max<std::size_t>(s.List.size(), 1);
    for (std::uint32_t k = 0; k < b->Samples; ++k) {
      // The count runs on across buffers, so the list position carries over: with 3 entries and
      // buffers of 4 samples, the first buffer ends on entry 0 and the next begins with entry 1.
      const std::int64_t sample = s.SampleCounter++;
      const std::uint32_t entry = static_cast<std::uint32_t>(sample % entries);
      // The list can be resized to nothing during a run; a default entry then stands in.
      const TListEntry le = entry < s.List.size() ? s.List[entry] : TListEntry{};
      const std::int64_t code = CodeOf(s, entry, le.Channel, le.Gain, sample);
      std::uint8_t* p = b->Bytes.data() + static_cast<std::size_t>(k) * b->Width;
      if (b->Width == 2) {
        // Keeping the low bits preserves two's complement: -1 is stored as 0xFFFF.
        const auto v = static_cast<std::uint16_t>(code);
        std::memcpy(p, &v, 2);
      } else if (b->Width == 4) {
        const auto v = static_cast<std::uint32_t>(code);
        std::memcpy(p, &v, 4);
      } else if (b->Width == 1) {
        *p = static_cast<std::uint8_t>(code);
      }
    }
    b->Valid = b->Samples;
    // Applies once, to the next filled buffer. All samples are still written; only the reported
    // count changes.
    if (s.NextValidSet) {
      b->Valid = s.NextValid;
      s.NextValidSet = false;
    }
  }
  s.Done.push_back(h);
  posts.push_back({s.Target, ol::MsgBufferDone, s.Handle, 0});
  return true;
}

// Steps a started subsystem by hand. With 2 buffers queued and Count 3 it returns 2 and posts two
// MsgBufferDone and then MsgQueueDone. A subsystem that is not running gives 0.
int TSimulatedOpenLayers::ProduceBuffers(TOLHandle Dass, int Count) {
  std::vector<TPost> posts;
  int done = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    TOLError e = ol::NoError;
    TSubsystem* s = Find(Dass, e);
    if (s == nullptr || !s->Running) return 0;
    for (; done < Count; ++done)
      if (!ProduceOne(*s, posts)) break;
  }
  Deliver(posts);
  return done;
}

// Body of the clock thread: waits for as long as the front buffer would take to fill, then
// finishes it. The mutex is held except during the wait and the delivery, and Running is read
// again after each of them.
void TSimulatedOpenLayers::ClockLoop(std::stop_token Stop, TSubsystem* s) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto next = std::chrono::steady_clock::now();
  std::vector<TPost> posts;
  while (!Stop.stop_requested() && s->Running) {
    const double clock = s->Reals["ClockFrequency"];
    std::uint32_t samples = 1;
    if (!s->Ready.empty())
      if (const TBuffer* b = FindBuffer(s->Ready.front())) samples = std::max(b->Samples, 1u);
    // 500 samples at 1000 Hz take 0.5 s. The lower limit of 1 ms keeps tiny buffers or fast clocks
    // from turning the loop into a busy one. With no buffer waiting, the time of one sample passes
    // before the end is reported.
    const double seconds = std::max(samples / (clock > 0.0 ? clock : 1000.0), 0.001);
    // Adding to the planned time rather than to the present one keeps delays in delivery from
    // piling up over a long run.
    next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
    // The condition is false throughout, so only the time or a stop request ends the wait, and
    // stray wake-ups do not shorten a buffer.
    clockWake_.wait_until(lock, Stop, next, [] { return false; });
    if (Stop.stop_requested() || !s->Running) break;
    ProduceOne(*s, posts);
    lock.unlock();
    Deliver(posts);
    lock.lock();
  }
}

TOLError TSimulatedOpenLayers::olDaGetSingleValue(TOLHandle Dass, std::int32_t& Value,
                                                  std::uint32_t Channel, double Gain) {
  SIM_ENTER("olDaGetSingleValue", std::to_string(Channel) + " " + Num(Gain));
  SIM_SUBSYSTEM(s);
  const auto type = s->Desc->Type;
  if (type == ol::SubsystemDA || type == ol::SubsystemDOUT) return ol::NotSupported;
  if (type == ol::SubsystemAD) {
    // An A/D subsystem that allows data flow 800 starts out in it, so the caller must set 801
    // before reading single values.
    if (s->Enums["DataFlow"] != 801) return ol::DataFlowMismatch;
    if (Channel >= ChannelCount(*s)) return ol::BadChannel;
    if (!(Gain > 0.0)) return ol::BadValue;
  }
  // Each read advances the count, so successive reads move along the signal. Types other than A/D
  // may pass any gain; one that is not positive is taken as 1.
  const std::int64_t code = CodeOf(*s, 0, Channel, Gain > 0.0 ? Gain : 1.0, s->SingleCounter++);
  Value = static_cast<std::int32_t>(code);
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaPutSingleValue(TOLHandle Dass, std::int32_t Value,
                                                  std::uint32_t Channel, double Gain) {
  SIM_ENTER("olDaPutSingleValue",
            std::to_string(Value) + " " + std::to_string(Channel) + " " + Num(Gain));
  SIM_SUBSYSTEM(s);
  const auto type = s->Desc->Type;
  if (type == ol::SubsystemAD || type == ol::SubsystemDIN) return ol::NotSupported;
  if (type == ol::SubsystemDA && s->Enums["DataFlow"] != 801) return ol::DataFlowMismatch;
  // A subsystem described without channels still has channel 0. The value is only remembered, for
  // OutputValue to return.
  if (Channel >= std::max<std::uint32_t>(ChannelCount(*s), 1)) return ol::BadChannel;
  s->Outputs[Channel] = Value;
  return ol::NoError;
}

// A channel that was never written gives 0, the same as one written with 0.
std::int32_t TSimulatedOpenLayers::OutputValue(TOLHandle Dass, std::uint32_t Channel) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = dass_.find(Dass);
  if (it == dass_.end()) return 0;
  const auto o = it->second->Outputs.find(Channel);
  return o == it->second->Outputs.end() ? 0 : o->second;
}

bool TSimulatedOpenLayers::Running(TOLHandle Dass) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = dass_.find(Dass);
  return it != dass_.end() && it->second->Running;
}

std::size_t TSimulatedOpenLayers::QueuedBuffers(TOLHandle Dass) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = dass_.find(Dass);
  return it == dass_.end() ? 0 : it->second->Ready.size();
}

// Counts the buffers allocated and not yet freed, whether or not they are queued; releasing a
// subsystem does not lower it.
std::size_t TSimulatedOpenLayers::BuffersAllocated() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return buffers_.size();
}

// Posts a message as if the board had raised it. Overrun, trigger error and queue done also end
// the run; other messages leave the state alone.
void TSimulatedOpenLayers::InjectNotification(TOLHandle Dass, std::uint32_t Message,
                                              std::int64_t LParam) {
  std::vector<TPost> posts;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto it = dass_.find(Dass);
    if (it == dass_.end()) return;
    TSubsystem& s = *it->second;
    // An overrun or trigger error also leaves the board's oldest filled buffer finished.
    if ((Message == ol::MsgOverrunError || Message == ol::MsgTriggerError) && s.Running &&
        !s.Ready.empty()) {
      // The MsgBufferDone of this buffer is thrown away: the target receives the error alone and
      // finds the buffer with olDaGetBuffer.
      std::vector<TPost> ignored;
      ProduceOne(s, ignored);
    }
    if (Message == ol::MsgOverrunError || Message == ol::MsgTriggerError ||
        Message == ol::MsgQueueDone)
      s.Running = false;
    posts.push_back({s.Target, Message, s.Handle, LParam});
  }
  Deliver(posts);
}

void TSimulatedOpenLayers::SetNextValidSamples(TOLHandle Dass, std::uint32_t Samples) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = dass_.find(Dass);
  if (it == dass_.end()) return;
  it->second->NextValid = Samples;
  it->second->NextValidSet = true;
}

// From here on, calls that use the board's handles answer DeviceRemoved, apart from
// olDaReleaseDASS and olDaTerminate, which still clean up. Subsystems in use are told with
// MsgDeviceRemoval whether they were running or not.
void TSimulatedOpenLayers::RemoveDevice(const std::string& Board) {
  std::vector<TPost> posts;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    for (auto& d : devices_) {
      if (d->Desc->Name != Board || d->Removed) continue;
      // Set before StopClock lets go of the mutex, so no other thread can start the board again in
      // that gap.
      d->Removed = true;
      for (auto& s : d->Subsystems) {
        if (!s->Held) continue;
        StopClock(*s, lock);
        s->Running = false;
        posts.push_back({s->Target, ol::MsgDeviceRemoval, s->Handle, 0});
      }
    }
  }
  Deliver(posts);
}

// ---------------------------------------------------------------- simultaneous start

TOLError TSimulatedOpenLayers::olDaGetSSList(TOLHandle& List) {
  SIM_ENTER("olDaGetSSList", "");
  List = nextHandle_++;
  lists_[List] = {};
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaPutDassToSSList(TOLHandle List, TOLHandle Dass) {
  SIM_ENTER("olDaPutDassToSSList", "");
  const auto it = lists_.find(List);
  if (it == lists_.end()) return ol::BadSSListHandle;
  SIM_SUBSYSTEM(s);
  // Simultaneous start runs subsystems in data flow 800, so the same capability is required.
  if (s->Desc->Caps[35] == 0) return ol::NotSupported;
  it->second.push_back(Dass);
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaSimultaneousPrestart(TOLHandle List) {
  SIM_ENTER("olDaSimultaneousPrestart", "");
  const auto it = lists_.find(List);
  if (it == lists_.end()) return ol::BadSSListHandle;
  if (it->second.empty()) return ol::NoSSHandleOnList;
  // Checks the whole list before marking anything, so one unready subsystem leaves none of them
  // prestarted.
  for (TOLHandle Dass : it->second) {
    SIM_SUBSYSTEM(s);
    if (s->Dirty) return ol::NotConfigured;
    if (s->Running) return ol::AlreadyRunning;
  }
  // Indexing dass_ would add a null entry for a released handle; the loop above has ruled that out
  // under the same lock. olDaSimultaneousStart relies on its own check in the same way.
  for (TOLHandle h : it->second) dass_[h]->Prestarted = true;
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaSimultaneousStart(TOLHandle List) {
  std::vector<TPost> posts;
  {
    SIM_ENTER("olDaSimultaneousStart", "");
    const auto it = lists_.find(List);
    if (it == lists_.end()) return ol::BadSSListHandle;
    if (it->second.empty()) return ol::NoSSHandleOnList;
    for (TOLHandle Dass : it->second) {
      SIM_SUBSYSTEM(s);
      if (!s->Prestarted) return ol::NotPrestarted;
    }
    // The lock is held over the whole loop, so no clock thread begins before the last subsystem
    // has been started. Starting clears the prestart mark, and the next joint start needs a new
    // prestart.
    for (TOLHandle h : it->second)
      if (TOLError e = StartLocked(*dass_[h], posts)) return e;
  }
  Deliver(posts);
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDaReleaseSSList(TOLHandle List) {
  SIM_ENTER("olDaReleaseSSList", "");
  // Only the list goes; its subsystems stay held and keep running.
  return lists_.erase(List) != 0 ? ol::NoError : ol::BadSSListHandle;
}

// ---------------------------------------------------------------- buffers

TOLError TSimulatedOpenLayers::olDmCallocBuffer(std::uint32_t Flags1, std::uint32_t Flags2,
                                                std::uint32_t Samples, std::uint32_t BytesPerSample,
                                                TOLHandle& Buffer) {
  SIM_ENTER("olDmCallocBuffer", std::to_string(Flags1) + " " + std::to_string(Flags2) + " " +
                                    std::to_string(Samples) + " " + std::to_string(BytesPerSample));
  // The size test below multiplies in 64 bits so that it cannot wrap: 268435456 samples of 4 bytes
  // are exactly the limit and pass, one more is refused with NoMemory.
  if (Samples == 0 || BytesPerSample == 0 || BytesPerSample > 4) return ol::BadValue;
  // A simulated board has no memory limit of its own; refuse what no board could hold.
  if (static_cast<std::uint64_t>(Samples) * BytesPerSample > (std::uint64_t{1} << 30))
    return ol::NoMemory;
  auto b = std::make_unique<TBuffer>();
  b->Bytes.assign(static_cast<std::size_t>(Samples) * BytesPerSample, 0);
  b->Samples = Samples;
  b->Width = BytesPerSample;
  Buffer = nextHandle_++;
  buffers_[Buffer] = std::move(b);
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDmFreeBuffer(TOLHandle Buffer) {
  SIM_ENTER("olDmFreeBuffer", "");
  if (buffers_.erase(Buffer) == 0) return ol::BadBufferHandle;
  // Takes the freed handle out of all queues, so it is neither filled nor handed out later.
  for (auto& [h, s] : dass_) {
    std::erase(s->Ready, Buffer);
    std::erase(s->Done, Buffer);
  }
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDmGetDataWidth(TOLHandle Buffer, std::uint32_t& Bytes) {
  SIM_ENTER("olDmGetDataWidth", "");
  TBuffer* b = FindBuffer(Buffer);
  if (b == nullptr) return ol::BadBufferHandle;
  Bytes = b->Width;
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDmGetBufferPtr(TOLHandle Buffer, void*& Samples) {
  SIM_ENTER("olDmGetBufferPtr", "");
  TBuffer* b = FindBuffer(Buffer);
  if (b == nullptr) return ol::BadBufferHandle;
  // The pointer leads into the buffer's own storage and ends with olDmFreeBuffer. The clock thread
  // writes there while the buffer is being filled, so read it once the buffer is finished.
  Samples = b->Bytes.data();
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDmGetValidSamples(TOLHandle Buffer, std::uint32_t& Samples) {
  SIM_ENTER("olDmGetValidSamples", "");
  TBuffer* b = FindBuffer(Buffer);
  if (b == nullptr) return ol::BadBufferHandle;
  Samples = b->Valid;
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDmSetValidSamples(TOLHandle Buffer, std::uint32_t Samples) {
  SIM_ENTER("olDmSetValidSamples", std::to_string(Samples));
  TBuffer* b = FindBuffer(Buffer);
  if (b == nullptr) return ol::BadBufferHandle;
  if (Samples > b->Samples) return ol::BadValue;
  b->Valid = Samples;
  return ol::NoError;
}

TOLError TSimulatedOpenLayers::olDmGetMaxSamples(TOLHandle Buffer, std::uint32_t& Samples) {
  SIM_ENTER("olDmGetMaxSamples", "");
  TBuffer* b = FindBuffer(Buffer);
  if (b == nullptr) return ol::BadBufferHandle;
  Samples = b->Samples;
  return ol::NoError;
}

// ---------------------------------------------------------------- the program's backend

namespace {
// Atomic, because the backend may be looked up and replaced on different threads.
std::atomic<TOpenLayersBackend*> gDefaultBackend{nullptr};
}

TOpenLayersBackend& DefaultOpenLayersBackend() {
  // Setting a null backend brings the built-in one back. That one is a local static, so it is made
  // on first need, and only once even with several threads.
  if (TOpenLayersBackend* b = gDefaultBackend.load()) return *b;
  // No board library is installed on this system: the backend finds no boards. (A simulated
  // board here would be taken for a real one and its made-up signal recorded as a test.)
  static TSimulatedOpenLayers none("");
  return none;
}

void SetDefaultOpenLayersBackend(TOpenLayersBackend* Backend) { gDefaultBackend.store(Backend); }
