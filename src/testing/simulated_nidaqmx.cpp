// A simulated NI-DAQmx library for the tests: a shared object exporting the same calls as the
// vendor library (nidaqmx_calls.h), loaded by the binding exactly as the real one. Its devices
// come from a text file named by the environment variable MARELOG_SIMULATED_NIDAQMX_DEVICES,
// one statement a line ('#' starts a comment):
//   device <name>                     starts a device
//   product <text> | serial <n>
//   ai <chan> ...  | ao <chan> ...    physical channels ("Dev1/ai0")
//   terminals <chan> <config> ...     terminal configurations a channel takes (default: all four)
//   ai_voltage_ranges <lo> <hi> ...   also ai_current_ranges, ao_voltage_ranges
//   ai_cutoffs <Hz> ...               selectable low-pass cut-offs
//   ai_min_rate | ai_max_rate | ao_max_rate | di_max_rate | do_max_rate <Hz>
//   ai_simultaneous 0|1 | ai_resolution <bits> | ao_resolution <bits>
//   di_ports | di_lines | do_ports | do_lines <names> ...
//   port_width <port> <lines>
//   signal <chan> <offset> <amplitude> <frequency Hz>   volts = offset + amplitude sin(2 pi f t)
//   input <line> 0|1                  state of a digital input line
//   fail <function> <status> [times]  the next calls of the function return status
// Time is a manual clock that the tests advance (SimDAQmxAdvanceClock); a hardware-timed task
// acquires rate x elapsed scans and overflows (-200279) when more are pending than its buffer
// holds. Built with SIMULATED_NIDAQMX_OLDER it lacks DAQmxGetDevAICurrentRngs, as an older
// library would.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "acquisition/boards/nidaqmx_calls.h"

// Answers NI-DAQmx calls from a model in memory instead of hardware: the devices come from a text
// file, the voltages from sine formulas and the time from a clock the tests move. A single TState
// holds the devices, tasks, clock, outputs and planned failures, and its mutex is held for the
// whole of a call. The DAQmx calls enter through SIM_CALL, which locks, reads the file on first
// use, refreshes the clock and may answer a planned failure. A task goes from creation through
// channels and timing to start, and reads then work out what the clock says it has acquired. The
// SimDAQmx calls steer the same state without using up planned failures.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Statuses the calls answer with. Negative ones are errors and positive ones warnings, as in
// NI-DAQmx; the texts for the errors stand in DAQmxGetErrorString, so a new status needs an entry
// there or it reads as unknown.
constexpr std::int32_t kBadDevice = -200220;
constexpr std::int32_t kBadChannel = -200170;
constexpr std::int32_t kBadValue = -200077;
constexpr std::int32_t kBadTask = -200088;
constexpr std::int32_t kNoChannels = -200478;
constexpr std::int32_t kOverwritten = -200279;
constexpr std::int32_t kBufferTooSmall = -200228;
constexpr std::int32_t kNotRunning = -200473;
constexpr std::int32_t kDeviceFile = -50103;
constexpr std::int32_t kLongText = 77777;  // a warning whose text overfills any buffer

// A sine on one input channel, in volts and hertz. A frequency of 0 makes a constant voltage equal
// to Offset, since the sine stays at 0.
struct TSignal {
  double Offset = 0.0, Amplitude = 0.0, Frequency = 0.0;
};

// One device as the file describes it; the initial values hold where the file has no statement for
// them. Range lists are flat pairs of low and high, so -10 10 -5 5 means two ranges. A channel
// missing from Terminals takes all four configurations, and a port missing from PortWidths has 8
// lines.
struct TDevice {
  std::string Name, Product = "Simulated DAQ";
  std::uint32_t Serial = 0;
  std::vector<std::string> AI, AO, DIPorts, DILines, DOPorts, DOLines;
  std::map<std::string, std::set<std::int32_t>> Terminals;
  std::vector<double> AIVoltageRanges, AICurrentRanges, AOVoltageRanges, Cutoffs;
  double AIMinRate = 0.1, AIMaxRate = 250000.0, AOMaxRate = 900000.0, DIMaxRate = 1.0e6,
         DOMaxRate = 1.0e6;
  std::uint32_t Simultaneous = 0;
  double AIResolution = 16.0, AOResolution = 16.0;
  std::map<std::string, std::uint32_t> PortWidths;
};

// An analog channel of a task, input or output. Physical is the full name with the device in
// front, which later calls use to find both the channel and its device. AddAnalogInput and
// DAQmxCreateAOVoltageChan fill the first three fields by position, so their order matters.
struct TChan {
  std::string Physical;
  double Min = -10.0, Max = 10.0;
  bool Lowpass = false;
  double Cutoff = 0.0;
};

// What a task handle points to. Timed separates clocked reads, which count scans from StartTime,
// from reads on demand, which take the value of the moment. Failed marks a buffer overflow and
// stays set until the next start.
struct TTask {
  std::vector<TChan> AI, AO;
  std::vector<std::string> DI, DO;
  bool Timed = false, Running = false, Failed = false;
  double Rate = 0.0;
  // Scans a timed task may leave unread before it overflows; 0 means that no size has been chosen
  // yet.
  std::uint64_t BufferPerChannel = 0;
  double StartTime = 0.0;
  // Scans handed out since the last start. The acquired scans less these are the pending ones, and
  // this count also gives the time of the next scan to read.
  std::int64_t ScansRead = 0;
};

// Everything the calls share, guarded by Mutex. Tasks owns its pointers and is also the list of
// valid handles.
struct TState {
  std::mutex Mutex;
  // Set once the device file has been tried, whether it could be read or not, so that calls do not
  // try it again; SimDAQmxReload does.
  bool Read = false;
  std::int32_t FileStatus = 0;
  std::vector<TDevice> Devices;
  std::map<std::string, TSignal> Signals;
  std::map<std::string, std::uint8_t> Inputs;
  std::map<std::string, double> Outputs;
  // By function name: the status to return and how many more calls get it. A count of 0 or less
  // has no end.
  std::map<std::string, std::pair<std::int32_t, int>> Failures;
  std::set<TTask*> Tasks;
  double Now = 0.0;
  // Real time: Now follows the system's steady clock from the switch on.
  bool RealTime = false;
  // In real time, Now is RealTimeOffset plus the seconds since RealTimeStart. Switched on at 5 s,
  // the clock therefore shows 7 s two seconds later, with no jump at the switch.
  std::chrono::steady_clock::time_point RealTimeStart{};
  double RealTimeOffset = 0.0;
  // Tasks a program did not clear go with the library.
  ~TState() {
    for (TTask* t : Tasks) delete t;
  }
};

// A local static is made at the first call, whichever exported function that is, and its making is
// guarded against two threads arriving together.
TState& State() {
  static TState state;
  return state;
}

// Reads up to the first word that is not a number; the rest of the line is then ignored without an
// error.
std::vector<double> Numbers(std::istringstream& in) {
  std::vector<double> v;
  double x = 0.0;
  while (in >> x) v.push_back(x);
  return v;
}

std::vector<std::string> Names(std::istringstream& in) {
  std::vector<std::string> v;
  std::string w;
  while (in >> w) v.push_back(w);
  return v;
}

// Fills the state from the device file, starting from nothing. The caller holds the mutex. Tasks
// and the clock are left alone here; SimDAQmxReload, which can run while tasks exist, clears them
// itself before calling this.
void ReadDevices(TState& s) {
  s.Devices.clear();
  s.Signals.clear();
  s.Inputs.clear();
  s.Outputs.clear();
  s.Failures.clear();
  s.FileStatus = 0;
  s.Read = true;
  const char* file = std::getenv("MARELOG_SIMULATED_NIDAQMX_DEVICES");
  // No file named means a machine without devices, which is not an error: the status stays 0 and
  // the device list is empty. A file that is named but cannot be opened is an error.
  if (file == nullptr || *file == '\0') return;
  std::ifstream in(file);
  if (!in) {
    s.FileStatus = kDeviceFile;
    return;
  }
  std::string line;
  while (std::getline(in, line)) {
    // The cut comes before the line is split, so a comment may follow a statement; it also means
    // that no value, a product text included, can hold a '#'.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    if (key == "device") {
      TDevice d;
      words >> d.Name;
      // The device goes into the list at once, and the statements after it change the last entry
      // in place, until the next device line.
      s.Devices.push_back(d);
      continue;
    }
    if (key == "signal") {
      std::string chan;
      TSignal sig;
      words >> chan >> sig.Offset >> sig.Amplitude >> sig.Frequency;
      s.Signals[chan] = sig;
      continue;
    }
    if (key == "input") {
      std::string chan;
      int v = 0;
      words >> chan >> v;
      // Any number but 0 counts as a high line, so reads give back exactly 0 or 1.
      s.Inputs[chan] = v != 0 ? 1 : 0;
      continue;
    }
    if (key == "fail") {
      std::string function;
      std::int32_t code = 0;
      int times = 1;
      words >> function >> code;
      // A third word that is not a number would leave 0 in times, which means failing without end,
      // so the count is put back to 1.
      if (!(words >> times)) times = 1;
      s.Failures[function] = {code, times};
      continue;
    }
    // The statements below describe a device and need one to belong to. One that comes too early
    // marks the file as bad, but reading goes on; signal, input and fail lines are handled above
    // and may stand before the first device.
    if (s.Devices.empty()) {
      s.FileStatus = kDeviceFile;
      continue;
    }
    TDevice& d = s.Devices.back();
    if (key == "product") {
      // Takes the rest of the line after the leading blanks, so a product name may hold spaces,
      // unlike the values read word by word.
      std::getline(words >> std::ws, d.Product);
    } else if (key == "serial") {
      words >> d.Serial;
    } else if (key == "ai") {
      d.AI = Names(words);
    } else if (key == "ao") {
      d.AO = Names(words);
    } else if (key == "di_ports") {
      d.DIPorts = Names(words);
    } else if (key == "di_lines") {
      d.DILines = Names(words);
    } else if (key == "do_ports") {
      d.DOPorts = Names(words);
    } else if (key == "do_lines") {
      d.DOLines = Names(words);
    } else if (key == "terminals") {
      std::string chan;
      words >> chan;
      std::set<std::int32_t> configs;
      // The configurations are given as the numbers of the NI-DAQmx constants, not by name, and
      // are compared with the value the caller passes. A channel named with no numbers gets an
      // empty set and so takes none.
      for (double c : Numbers(words)) configs.insert(static_cast<std::int32_t>(c));
      d.Terminals[chan] = configs;
    } else if (key == "ai_voltage_ranges") {
      d.AIVoltageRanges = Numbers(words);
    } else if (key == "ai_current_ranges") {
      d.AICurrentRanges = Numbers(words);
    } else if (key == "ao_voltage_ranges") {
      d.AOVoltageRanges = Numbers(words);
    } else if (key == "ai_cutoffs") {
      d.Cutoffs = Numbers(words);
    } else if (key == "ai_min_rate") {
      words >> d.AIMinRate;
    } else if (key == "ai_max_rate") {
      words >> d.AIMaxRate;
    } else if (key == "ao_max_rate") {
      words >> d.AOMaxRate;
    } else if (key == "di_max_rate") {
      words >> d.DIMaxRate;
    } else if (key == "do_max_rate") {
      words >> d.DOMaxRate;
    } else if (key == "ai_simultaneous") {
      words >> d.Simultaneous;
    } else if (key == "ai_resolution") {
      words >> d.AIResolution;
    } else if (key == "ao_resolution") {
      words >> d.AOResolution;
    } else if (key == "port_width") {
      std::string port;
      std::uint32_t width = 0;
      words >> port >> width;
      d.PortWidths[port] = width;
    } else {
      // An unknown word marks the file as bad without stopping the reading. The status is seen
      // through DAQmxGetSysDevNames and SimDAQmxReload; other calls still work with the devices
      // that were read.
      s.FileStatus = kDeviceFile;
    }
  }
}

// Locks the state, reads the device file on first use and answers an injected failure.
struct TCall {
  // Declared first, so the mutex is taken before the constructor's body looks at the state, and
  // held until the TCall goes at the end of the exported function.
  std::unique_lock<std::mutex> Lock;
  TState& S;
  std::int32_t Failure = 0;
  explicit TCall(const char* function) : Lock(State().Mutex), S(State()) {
    // Reading waits for the first call, so a program can still set the environment variable after
    // the library is loaded.
    if (!S.Read) ReadDevices(S);
    // In real time Now is set once on entry and stays fixed during the call, so all channels of
    // one read are taken at the same moment.
    if (S.RealTime) {
      S.Now =
          S.RealTimeOffset +
          std::chrono::duration<double>(std::chrono::steady_clock::now() - S.RealTimeStart).count();
    }
    const auto it = S.Failures.find(function);
    if (it != S.Failures.end()) {
      // The status is copied out before the entry may be erased. With a count of 2, the first call
      // leaves 1, the second brings it to 0 and erases the entry, and the third runs normally. A
      // count that starts at 0 or below is not counted down and stays.
      Failure = it->second.first;
      if (it->second.second > 0 && --it->second.second == 0) S.Failures.erase(it);
    }
  }
};

// Opens an exported DAQmx call: call_ lives to the end of the function and keeps the lock, and s
// is the state for the code below. A planned status returns before the body runs, so a planned
// warning also leaves the call's work undone. The function's name must be spelled as tests plan
// failures for it.
#define SIM_CALL(function) \
  TCall call_(function);   \
  TState& s = call_.S;     \
  (void)s;                 \
  if (call_.Failure != 0) return call_.Failure

// Finds a device by its exact name, capitals included. The pointer goes into s.Devices and holds
// until the file is read again, which cannot happen while the caller has the lock.
TDevice* FindDevice(TState& s, const char* name) {
  if (name == nullptr) return nullptr;
  for (auto& d : s.Devices)
    if (d.Name == name) return &d;
  return nullptr;
}

// The device that owns a physical channel ("Dev1/ai0" belongs to "Dev1").
TDevice* DeviceOf(TState& s, const std::string& physical) {
  // Cuts at the first slash, so "Dev1/port0/line3" gives "Dev1" as well. Without a slash, find
  // gives npos and the whole text is taken as the device name.
  const auto slash = physical.find('/');
  return FindDevice(s, physical.substr(0, slash).c_str());
}

// Splits a channel list at its commas and strips spaces around the names: "Dev1/ai0, Dev1/ai1"
// gives two names. Blank items are dropped, and a null text gives an empty list, which the callers
// answer with kBadChannel.
std::vector<std::string> SplitList(const char* text) {
  std::vector<std::string> items;
  if (text == nullptr) return items;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, ',')) {
    const auto b = item.find_first_not_of(' ');
    const auto e = item.find_last_not_of(' ');
    if (b != std::string::npos) items.push_back(item.substr(b, e - b + 1));
  }
  return items;
}

bool Contains(const std::vector<std::string>& v, const std::string& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// Follows the library's two-step way of returning text: without a buffer the result is the size
// needed, terminator included, and with one it is a status. "Dev1" asks for 5 bytes; a buffer of 4
// gets kBufferTooSmall and is left untouched.
std::int32_t PutText(const std::string& text, char* data, std::uint32_t size) {
  if (data == nullptr || size == 0) return static_cast<std::int32_t>(text.size() + 1);
  if (text.size() + 1 > size) return kBufferTooSmall;
  std::memcpy(data, text.c_str(), text.size() + 1);
  return 0;
}

std::int32_t PutList(const std::vector<std::string>& items, char* data, std::uint32_t size) {
  std::string text;
  // Joined with a comma and a space: "Dev1, Dev2" needs 11 bytes with its terminator. An empty
  // list becomes an empty text, whose size is 1, not 0.
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
  return PutText(text, data, size);
}

// Like PutText, but counted in numbers rather than bytes and with no terminator. An empty list
// answers a size query with 0.
std::int32_t PutNumbers(const std::vector<double>& values, double* data, std::uint32_t size) {
  if (data == nullptr || size == 0) return static_cast<std::int32_t>(values.size());
  if (values.size() > size) return kBufferTooSmall;
  std::copy(values.begin(), values.end(), data);
  return 0;
}

// Checks a handle by looking its address up in Tasks and does not follow it before that. A null
// handle, or one already cleared, therefore gives nullptr, which callers turn into kBadTask.
TTask* FindTask(TState& s, TNITaskHandle handle) {
  auto* t = static_cast<TTask*>(handle);
  return s.Tasks.count(t) != 0 ? t : nullptr;
}

// The voltage of a channel at t seconds; a channel with no signal line reads 0. With offset 1,
// amplitude 2 and 0.25 Hz, t = 1 gives 1 + 2 sin(pi/2) = 3.
double SignalAt(TState& s, const std::string& physical, double t) {
  const auto it = s.Signals.find(physical);
  if (it == s.Signals.end()) return 0.0;
  const TSignal& g = it->second;
  return g.Offset + g.Amplitude * std::sin(2.0 * M_PI * g.Frequency * t);
}

// True when one listed range holds the whole span asked for. With the pairs -10 10 and -5 5, a
// request of -5 to 5 fits and -12 to 5 does not. A last number without a partner is ignored, and
// an empty list fits nothing.
bool RangeFits(const std::vector<double>& ranges, double mn, double mx) {
  for (std::size_t i = 0; i + 1 < ranges.size(); i += 2)
    if (ranges[i] <= mn && mx <= ranges[i + 1]) return true;
  return false;
}

// Adds voltage or current inputs, which differ here in the range list they are checked against.
// The whole list of names is checked before the task changes, so a bad second name leaves the task
// without the first one too.
std::int32_t AddAnalogInput(TState& s, TNITaskHandle task, const char* physical,
                            std::int32_t terminal, double mn, double mx, bool current) {
  TTask* t = FindTask(s, task);
  if (t == nullptr) return kBadTask;
  // The channels of a running task stay fixed, since scans are counted across all of them
  // together.
  if (t->Running) return kBadValue;
  const auto names = SplitList(physical);
  if (names.empty()) return kBadChannel;
  std::vector<TChan> added;
  for (const auto& name : names) {
    TDevice* d = DeviceOf(s, name);
    if (d == nullptr) return kBadDevice;
    if (!Contains(d->AI, name)) return kBadChannel;
    // Two tests: the configuration must be one of the four the library knows, and where the file
    // lists configurations for this channel, it must be among them.
    const auto term = d->Terminals.find(name);
    const bool known = terminal == nidaqmx::Val_RSE || terminal == nidaqmx::Val_NRSE ||
                       terminal == nidaqmx::Val_Diff || terminal == nidaqmx::Val_PseudoDiff;
    if (!known || (term != d->Terminals.end() && term->second.count(terminal) == 0))
      return kBadValue;
    // Written as a negated comparison so that NaN limits are refused as well as equal or reversed
    // ones.
    if (!(mn < mx) || !RangeFits(current ? d->AICurrentRanges : d->AIVoltageRanges, mn, mx))
      return kBadValue;
    added.push_back({name, mn, mx});
  }
  t->AI.insert(t->AI.end(), added.begin(), added.end());
  return 0;
}

// Scans a timed task has acquired by now.
std::int64_t ScansAcquired(const TState& s, const TTask& t) {
  // The small addition makes up for rounding in the product. After 0.29 s at 100 Hz the product
  // comes out just under 29, and floor alone would give 28 scans instead of 29.
  return static_cast<std::int64_t>(std::floor((s.Now - t.StartTime) * t.Rate + 1e-9));
}

}  // namespace

// ---------------------------------------------------------------- system and devices

SIM_EXPORT std::int32_t DAQmxGetSysDevNames(char* data, std::uint32_t bufferSize) {
  SIM_CALL("DAQmxGetSysDevNames");
  // The state of the device file is reported here, where a program starts its search for devices.
  // It comes before the size query, so a bad file is not taken for an empty list.
  if (s.FileStatus != 0) return s.FileStatus;
  std::vector<std::string> names;
  for (const auto& d : s.Devices) names.push_back(d.Name);
  return PutList(names, data, bufferSize);
}

// Makes an exported query that returns a list of names of one device. The function's own name,
// turned into text, is what a planned failure has to match.
#define SIM_DEVICE_TEXT(Function, Field)                                                       \
  SIM_EXPORT std::int32_t Function(const char* device, char* data, std::uint32_t bufferSize) { \
    SIM_CALL(#Function);                                                                       \
    TDevice* d = FindDevice(s, device);                                                        \
    if (d == nullptr) return kBadDevice;                                                       \
    return PutList(d->Field, data, bufferSize);                                                \
  }
// Makes an exported query for a list of numbers; the array size counts elements, not bytes.
#define SIM_DEVICE_NUMBERS(Function, Field)                             \
  SIM_EXPORT std::int32_t Function(const char* device, double* data,    \
                                   std::uint32_t arraySizeInElements) { \
    SIM_CALL(#Function);                                                \
    TDevice* d = FindDevice(s, device);                                 \
    if (d == nullptr) return kBadDevice;                                \
    return PutNumbers(d->Field, data, arraySizeInElements);             \
  }
// Makes an exported query for a single number. It has no size query, so a null pointer is an error
// here and not a question.
#define SIM_DEVICE_RATE(Function, Field)                               \
  SIM_EXPORT std::int32_t Function(const char* device, double* data) { \
    SIM_CALL(#Function);                                               \
    TDevice* d = FindDevice(s, device);                                \
    if (d == nullptr) return kBadDevice;                               \
    if (data == nullptr) return kBadValue;                             \
    *data = d->Field;                                                  \
    return 0;                                                          \
  }

SIM_EXPORT std::int32_t DAQmxGetDevProductType(const char* device, char* data,
                                               std::uint32_t bufferSize) {
  SIM_CALL("DAQmxGetDevProductType");
  TDevice* d = FindDevice(s, device);
  if (d == nullptr) return kBadDevice;
  // A single text and not a list, so it goes out as the file has it.
  return PutText(d->Product, data, bufferSize);
}

SIM_EXPORT std::int32_t DAQmxGetDevSerialNum(const char* device, std::uint32_t* data) {
  SIM_CALL("DAQmxGetDevSerialNum");
  TDevice* d = FindDevice(s, device);
  if (d == nullptr) return kBadDevice;
  if (data == nullptr) return kBadValue;
  *data = d->Serial;
  return 0;
}

// The second argument is the TDevice field each call returns. Leaving a line out removes the
// symbol from the shared object, and a lookup by name then fails; the older build does this with
// the current ranges.
SIM_DEVICE_TEXT(DAQmxGetDevAIPhysicalChans, AI)
SIM_DEVICE_TEXT(DAQmxGetDevAOPhysicalChans, AO)
SIM_DEVICE_TEXT(DAQmxGetDevDIPorts, DIPorts)
SIM_DEVICE_TEXT(DAQmxGetDevDILines, DILines)
SIM_DEVICE_TEXT(DAQmxGetDevDOPorts, DOPorts)
SIM_DEVICE_TEXT(DAQmxGetDevDOLines, DOLines)
SIM_DEVICE_RATE(DAQmxGetDevAIMinRate, AIMinRate)
SIM_DEVICE_RATE(DAQmxGetDevAIMaxSingleChanRate, AIMaxRate)
SIM_DEVICE_RATE(DAQmxGetDevAOMaxRate, AOMaxRate)
SIM_DEVICE_RATE(DAQmxGetDevDIMaxRate, DIMaxRate)
SIM_DEVICE_RATE(DAQmxGetDevDOMaxRate, DOMaxRate)
SIM_DEVICE_NUMBERS(DAQmxGetDevAIVoltageRngs, AIVoltageRanges)
#ifndef SIMULATED_NIDAQMX_OLDER
SIM_DEVICE_NUMBERS(DAQmxGetDevAICurrentRngs, AICurrentRanges)
#endif
SIM_DEVICE_NUMBERS(DAQmxGetDevAOVoltageRngs, AOVoltageRanges)
SIM_DEVICE_NUMBERS(DAQmxGetDevAILowpassCutoffFreqDiscreteVals, Cutoffs)

SIM_EXPORT std::int32_t DAQmxGetDevAISimultaneousSamplingSupported(const char* device,
                                                                   TNIBool32* data) {
  SIM_CALL("DAQmxGetDevAISimultaneousSamplingSupported");
  TDevice* d = FindDevice(s, device);
  if (d == nullptr) return kBadDevice;
  if (data == nullptr) return kBadValue;
  *data = d->Simultaneous;
  return 0;
}

// Input and output ports are separate lists, so a port given only as an input is kBadChannel when
// asked for as an output. A port that exists but has no port_width line gets 8.
static std::int32_t PortWidth(TState& s, const char* port, bool input, std::uint32_t* data) {
  if (port == nullptr || data == nullptr) return kBadValue;
  TDevice* d = DeviceOf(s, port);
  if (d == nullptr) return kBadDevice;
  if (!Contains(input ? d->DIPorts : d->DOPorts, port)) return kBadChannel;
  const auto it = d->PortWidths.find(port);
  *data = it == d->PortWidths.end() ? 8 : it->second;
  return 0;
}

SIM_EXPORT std::int32_t DAQmxGetPhysicalChanDIPortWidth(const char* physicalChannel,
                                                        std::uint32_t* data) {
  SIM_CALL("DAQmxGetPhysicalChanDIPortWidth");
  return PortWidth(s, physicalChannel, true, data);
}

SIM_EXPORT std::int32_t DAQmxGetPhysicalChanDOPortWidth(const char* physicalChannel,
                                                        std::uint32_t* data) {
  SIM_CALL("DAQmxGetPhysicalChanDOPortWidth");
  return PortWidth(s, physicalChannel, false, data);
}

// ---------------------------------------------------------------- tasks and channels

SIM_EXPORT std::int32_t DAQmxCreateTask(const char* taskName, TNITaskHandle* taskHandle) {
  SIM_CALL("DAQmxCreateTask");
  if (taskHandle == nullptr) return kBadValue;
  // The state owns the new task: it is deleted by DAQmxClearTask, by SimDAQmxReload or with the
  // library. The name is not looked at, so two tasks may share one.
  auto* t = new TTask;
  s.Tasks.insert(t);
  *taskHandle = t;
  return 0;
}

SIM_EXPORT std::int32_t DAQmxStartTask(TNITaskHandle taskHandle) {
  SIM_CALL("DAQmxStartTask");
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  // A task needs at least one channel of some kind to start.
  if (t->AI.empty() && t->AO.empty() && t->DI.empty() && t->DO.empty()) return kNoChannels;
  // Starting sets the count of scans and the overflow mark back and takes the present time as
  // zero. Starting again is thus the way out of an overflow, and scans not read before are gone.
  // Channels, rate and buffer size are kept.
  t->Running = true;
  t->Failed = false;
  t->StartTime = s.Now;
  t->ScansRead = 0;
  return 0;
}

SIM_EXPORT std::int32_t DAQmxStopTask(TNITaskHandle taskHandle) {
  SIM_CALL("DAQmxStopTask");
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  // Stopping keeps the channels and timing, so the task can be started again. A task that is not
  // running can be stopped too, without an error.
  t->Running = false;
  return 0;
}

SIM_EXPORT std::int32_t DAQmxClearTask(TNITaskHandle taskHandle) {
  SIM_CALL("DAQmxClearTask");
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  // Taken out of the list before it is deleted, so the list holds live tasks alone and a second
  // clear of the handle gives kBadTask.
  s.Tasks.erase(t);
  delete t;
  return 0;
}

SIM_EXPORT std::int32_t DAQmxCreateAIVoltageChan(TNITaskHandle taskHandle,
                                                 const char* physicalChannel,
                                                 const char* nameToAssignToChannel,
                                                 std::int32_t terminalConfig, double minVal,
                                                 double maxVal, std::int32_t units,
                                                 const char* customScaleName) {
  SIM_CALL("DAQmxCreateAIVoltageChan");
  // Volts are the one unit taken; custom scales are not modelled. The name to assign is not kept,
  // so later calls have to use the physical name.
  if (units != nidaqmx::Val_Volts) return kBadValue;
  return AddAnalogInput(s, taskHandle, physicalChannel, terminalConfig, minVal, maxVal, false);
}

SIM_EXPORT std::int32_t DAQmxCreateAICurrentChan(
    TNITaskHandle taskHandle, const char* physicalChannel, const char* nameToAssignToChannel,
    std::int32_t terminalConfig, double minVal, double maxVal, std::int32_t units,
    std::int32_t shuntResistorLoc, double extShuntResistorVal, const char* customScaleName) {
  SIM_CALL("DAQmxCreateAICurrentChan");
  // Current needs amperes and the internal shunt. A device without ai_current_ranges refuses every
  // current channel, because no range can fit.
  if (units != nidaqmx::Val_Amps || shuntResistorLoc != nidaqmx::Val_Internal) return kBadValue;
  return AddAnalogInput(s, taskHandle, physicalChannel, terminalConfig, minVal, maxVal, true);
}

// Looks through the inputs first and then the outputs. A null or empty name gives the first
// channel found. The pointer goes into the task's list and must not be kept once channels are
// added.
static TChan* FindChan(TTask& t, const char* channel) {
  for (auto* list : {&t.AI, &t.AO})
    for (auto& c : *list)
      if (channel == nullptr || *channel == '\0' || c.Physical == channel) return &c;
  return nullptr;
}

SIM_EXPORT std::int32_t DAQmxGetAIResolution(TNITaskHandle taskHandle, const char* channel,
                                             double* data) {
  SIM_CALL("DAQmxGetAIResolution");
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  TChan* c = FindChan(*t, channel);
  // The device looked up next needs no null check: a channel enters a task only after its device
  // was found, and a reload deletes the tasks before it changes the devices.
  if (c == nullptr || data == nullptr) return kBadChannel;
  *data = DeviceOf(s, c->Physical)->AIResolution;
  return 0;
}

SIM_EXPORT std::int32_t DAQmxGetAOResolution(TNITaskHandle taskHandle, const char* channel,
                                             double* data) {
  SIM_CALL("DAQmxGetAOResolution");
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  TChan* c = FindChan(*t, channel);
  if (c == nullptr || data == nullptr) return kBadChannel;
  *data = DeviceOf(s, c->Physical)->AOResolution;
  return 0;
}

SIM_EXPORT std::int32_t DAQmxSetAILowpassEnable(TNITaskHandle taskHandle, const char* channel,
                                                TNIBool32 data) {
  SIM_CALL("DAQmxSetAILowpassEnable");
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  TChan* c = FindChan(*t, channel);
  if (c == nullptr) return kBadChannel;
  // Turning the filter on needs a device with selectable cut-offs; turning it off is accepted on
  // every device.
  if (data != 0 && DeviceOf(s, c->Physical)->Cutoffs.empty()) return kBadValue;
  c->Lowpass = data != 0;
  return 0;
}

SIM_EXPORT std::int32_t DAQmxSetAILowpassCutoffFreq(TNITaskHandle taskHandle, const char* channel,
                                                    double data) {
  SIM_CALL("DAQmxSetAILowpassCutoffFreq");
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  TChan* c = FindChan(*t, channel);
  if (c == nullptr) return kBadChannel;
  const auto& cutoffs = DeviceOf(s, c->Physical)->Cutoffs;
  // An exact comparison: the caller must pass one of the values the cut-off query returned, as
  // nothing is rounded to the nearest.
  if (std::find(cutoffs.begin(), cutoffs.end(), data) == cutoffs.end()) return kBadValue;
  c->Cutoff = data;
  return 0;
}

SIM_EXPORT std::int32_t DAQmxCreateAOVoltageChan(TNITaskHandle taskHandle,
                                                 const char* physicalChannel,
                                                 const char* nameToAssignToChannel, double minVal,
                                                 double maxVal, std::int32_t units,
                                                 const char* customScaleName) {
  SIM_CALL("DAQmxCreateAOVoltageChan");
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  if (units != nidaqmx::Val_Volts) return kBadValue;
  const auto names = SplitList(physicalChannel);
  if (names.empty()) return kBadChannel;
  // A first pass checks every name and a second one adds them, so a refused call leaves the task
  // as it was. The limits are kept with the channel, and DAQmxWriteAnalogScalarF64 holds values to
  // them.
  for (const auto& name : names) {
    TDevice* d = DeviceOf(s, name);
    if (d == nullptr) return kBadDevice;
    if (!Contains(d->AO, name)) return kBadChannel;
    if (!(minVal < maxVal) || !RangeFits(d->AOVoltageRanges, minVal, maxVal)) return kBadValue;
  }
  for (const auto& name : names) t->AO.push_back({name, minVal, maxVal});
  return 0;
}

// Adds digital lines to a task once all names have been checked. Names are looked up among the
// lines and not the ports, so a port's name is taken only if the file lists it as a line too.
static std::int32_t AddLines(TState& s, TNITaskHandle taskHandle, const char* lines, bool input,
                             std::int32_t grouping) {
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  if (grouping != nidaqmx::Val_ChanForAllLines && grouping != 1) return kBadValue;
  const auto names = SplitList(lines);
  if (names.empty()) return kBadChannel;
  for (const auto& name : names) {
    TDevice* d = DeviceOf(s, name);
    if (d == nullptr) return kBadDevice;
    if (!Contains(input ? d->DILines : d->DOLines, name)) return kBadChannel;
  }
  auto& list = input ? t->DI : t->DO;
  list.insert(list.end(), names.begin(), names.end());
  return 0;
}

SIM_EXPORT std::int32_t DAQmxCreateDIChan(TNITaskHandle taskHandle, const char* lines,
                                          const char* nameToAssignToLines,
                                          std::int32_t lineGrouping) {
  SIM_CALL("DAQmxCreateDIChan");
  return AddLines(s, taskHandle, lines, true, lineGrouping);
}

SIM_EXPORT std::int32_t DAQmxCreateDOChan(TNITaskHandle taskHandle, const char* lines,
                                          const char* nameToAssignToLines,
                                          std::int32_t lineGrouping) {
  SIM_CALL("DAQmxCreateDOChan");
  return AddLines(s, taskHandle, lines, false, lineGrouping);
}

// ---------------------------------------------------------------- timing and triggers

SIM_EXPORT std::int32_t DAQmxCfgSampClkTiming(TNITaskHandle taskHandle, const char* source,
                                              double rate, std::int32_t activeEdge,
                                              std::int32_t sampleMode, std::uint64_t sampsPerChan) {
  SIM_CALL("DAQmxCfgSampClkTiming");
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  // Channels come before timing: the rate limits are those of the first input channel's device, so
  // without a channel there is nothing to check against.
  if (t->AI.empty()) return kNoChannels;
  const TDevice* d = DeviceOf(s, t->AI.front().Physical);
  // The limits themselves are allowed, and the negated form refuses a NaN rate.
  if (!(rate >= d->AIMinRate && rate <= d->AIMaxRate)) return kBadValue;
  if (activeEdge != nidaqmx::Val_Rising || sampleMode != nidaqmx::Val_ContSamps) return kBadValue;
  t->Timed = true;
  t->Rate = rate;
  // Sets a size only where none was chosen, with at least 10000 scans: a request of 1000 gives
  // 10000 and one of 50000 gives 50000. A size from DAQmxCfgInputBuffer therefore holds whichever
  // of the two calls comes first.
  if (t->BufferPerChannel == 0) t->BufferPerChannel = std::max<std::uint64_t>(sampsPerChan, 10000);
  return 0;
}

SIM_EXPORT std::int32_t DAQmxCfgInputBuffer(TNITaskHandle taskHandle, std::uint32_t bufferSize) {
  SIM_CALL("DAQmxCfgInputBuffer");
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  if (bufferSize == 0) return kBadValue;
  // Replaces whatever size is there and, unlike the timing call, sets no lower limit, so a test
  // can use a small buffer to reach an overflow quickly.
  t->BufferPerChannel = bufferSize;
  return 0;
}

SIM_EXPORT std::int32_t DAQmxExportSignal(TNITaskHandle taskHandle, std::int32_t signalID,
                                          const char* outputTerminal) {
  SIM_CALL("DAQmxExportSignal");
  if (FindTask(s, taskHandle) == nullptr) return kBadTask;
  // The arguments are checked and nothing is routed: tasks here share one clock, so they need no
  // signal from each other.
  if (signalID != nidaqmx::Val_StartTrigger && signalID != nidaqmx::Val_SampleClock)
    return kBadValue;
  return outputTerminal != nullptr && *outputTerminal != '\0' ? 0 : kBadValue;
}

SIM_EXPORT std::int32_t DAQmxCfgDigEdgeStartTrig(TNITaskHandle taskHandle,
                                                 const char* triggerSource,
                                                 std::int32_t triggerEdge) {
  SIM_CALL("DAQmxCfgDigEdgeStartTrig");
  if (FindTask(s, taskHandle) == nullptr) return kBadTask;
  // A check of the arguments alone. The task does not wait for an edge; its scans count from its
  // own DAQmxStartTask.
  return triggerSource != nullptr && *triggerSource != '\0' && triggerEdge == nidaqmx::Val_Rising
             ? 0
             : kBadValue;
}

// ---------------------------------------------------------------- reads and writes

SIM_EXPORT std::int32_t DAQmxReadAnalogF64(TNITaskHandle taskHandle, std::int32_t numSampsPerChan,
                                           double timeout, TNIBool32 fillMode, double* readArray,
                                           std::uint32_t arraySizeInSamps,
                                           std::int32_t* sampsPerChanRead, TNIBool32* reserved) {
  SIM_CALL("DAQmxReadAnalogF64");
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  // Set before the checks that follow, so a read that fails after this point reports no scans.
  if (sampsPerChanRead != nullptr) *sampsPerChanRead = 0;
  if (t->AI.empty()) return kNoChannels;
  const std::size_t channels = t->AI.size();
  // Room for one value per channel is the least that is taken; the limit on scans further down
  // then comes to at least 1.
  if (readArray == nullptr || arraySizeInSamps < channels) return kBadValue;
  // Without a sample clock the task need not be started, and repeated reads at the same clock time
  // give the same values.
  if (!t->Timed) {
    // On demand: one value per channel, now.
    for (std::size_t c = 0; c < channels; ++c) readArray[c] = SignalAt(s, t->AI[c].Physical, s.Now);
    if (sampsPerChanRead != nullptr) *sampsPerChanRead = 1;
    return 0;
  }
  if (!t->Running) return kNotRunning;
  const std::int64_t pending = ScansAcquired(s, *t) - t->ScansRead;
  // The buffer may be exactly full: at 1000 Hz with 10000 scans, 10 s without a read still
  // succeeds and 10.5 s fails. The mark makes later reads fail as well until the task is started
  // again, even if the buffer is made larger.
  if (t->Failed || pending > static_cast<std::int64_t>(t->BufferPerChannel)) {
    t->Failed = true;
    return kOverwritten;
  }
  // A negative count asks for whatever is pending. That can be nothing, and the read then succeeds
  // with 0 scans.
  std::int64_t wanted = numSampsPerChan < 0 ? pending : numSampsPerChan;
  // The call answers at once and leaves timeout unused: the manual clock stands still during a
  // call, as moving it needs the lock held here.
  if (wanted > pending) return -200284;  // samples not yet acquired: the read times out
  // Limits the read to whole scans that fit: 100 values for 3 channels give 33 scans. The rest
  // stay pending for the next read.
  wanted = std::min<std::int64_t>(wanted, arraySizeInSamps / channels);
  for (std::int64_t k = 0; k < wanted; ++k) {
    // Time counts from the task's start, not from zero on the clock, so a signal begins at the
    // same phase on every start. It comes from the scan's number, so reading in small or large
    // pieces gives the same values.
    const double time = static_cast<double>(t->ScansRead + k) / t->Rate;
    for (std::size_t c = 0; c < channels; ++c) {
      // For 2 channels and 3 scans, the second scan of the second channel goes to 1*2+1 = 3 when
      // grouped by scan and to 1*3+1 = 4 when grouped by channel. In the second layout the blocks
      // are as long as the scans really read.
      const std::size_t at =
          fillMode == static_cast<TNIBool32>(nidaqmx::Val_GroupByScanNumber)
              ? static_cast<std::size_t>(k) * channels + c
              : c * static_cast<std::size_t>(wanted) + static_cast<std::size_t>(k);
      readArray[at] = SignalAt(s, t->AI[c].Physical, time);
    }
  }
  t->ScansRead += wanted;
  if (sampsPerChanRead != nullptr) *sampsPerChanRead = static_cast<std::int32_t>(wanted);
  return 0;
}

SIM_EXPORT std::int32_t DAQmxReadAnalogScalarF64(TNITaskHandle taskHandle, double timeout,
                                                 double* value, TNIBool32* reserved) {
  SIM_CALL("DAQmxReadAnalogScalarF64");
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  // A single value can stand for one channel only, so a task with more is refused. The value is
  // that of the present clock time, whether the task is timed or not.
  if (t->AI.size() != 1 || value == nullptr) return kBadValue;
  *value = SignalAt(s, t->AI.front().Physical, s.Now);
  return 0;
}

SIM_EXPORT std::int32_t DAQmxReadDigitalLines(TNITaskHandle taskHandle,
                                              std::int32_t numSampsPerChan, double timeout,
                                              TNIBool32 fillMode, std::uint8_t* readArray,
                                              std::uint32_t arraySizeInBytes,
                                              std::int32_t* sampsPerChanRead,
                                              std::int32_t* numBytesPerSamp, TNIBool32* reserved) {
  SIM_CALL("DAQmxReadDigitalLines");
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  if (t->DI.empty()) return kNoChannels;
  if (readArray == nullptr || arraySizeInBytes < t->DI.size()) return kBadValue;
  // One byte per line, in the order the lines were added. Looking up a line the file gives no
  // state for adds it with 0, so it reads low.
  for (std::size_t i = 0; i < t->DI.size(); ++i) readArray[i] = s.Inputs[t->DI[i]];
  if (sampsPerChanRead != nullptr) *sampsPerChanRead = 1;
  if (numBytesPerSamp != nullptr) *numBytesPerSamp = static_cast<std::int32_t>(t->DI.size());
  return 0;
}

SIM_EXPORT std::int32_t DAQmxWriteAnalogScalarF64(TNITaskHandle taskHandle, TNIBool32 autoStart,
                                                  double timeout, double value,
                                                  TNIBool32* reserved) {
  SIM_CALL("DAQmxWriteAnalogScalarF64");
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  if (t->AO.size() != 1) return kBadValue;
  const TChan& c = t->AO.front();
  // The limits are those the channel was created with, which may be narrower than the device's
  // range; the limits themselves may be written.
  if (value < c.Min || value > c.Max) return kBadValue;
  // Kept under the physical name and not in the task, so SimDAQmxOutput still finds the value
  // after the task is cleared.
  s.Outputs[c.Physical] = value;
  return 0;
}

SIM_EXPORT std::int32_t DAQmxWriteDigitalLines(TNITaskHandle taskHandle,
                                               std::int32_t numSampsPerChan, TNIBool32 autoStart,
                                               double timeout, TNIBool32 dataLayout,
                                               const std::uint8_t* writeArray,
                                               std::int32_t* sampsPerChanWritten,
                                               TNIBool32* reserved) {
  SIM_CALL("DAQmxWriteDigitalLines");
  TTask* t = FindTask(s, taskHandle);
  if (t == nullptr) return kBadTask;
  if (t->DO.empty()) return kNoChannels;
  // One sample per line is written at a time. The array must hold a byte for each line of the
  // task; the call is given no size to check that against.
  if (writeArray == nullptr || numSampsPerChan != 1) return kBadValue;
  // A byte other than 0 counts as high and is kept as 1. Lines and analog channels share one map,
  // which their full names keep apart.
  for (std::size_t i = 0; i < t->DO.size(); ++i) s.Outputs[t->DO[i]] = writeArray[i] != 0 ? 1 : 0;
  if (sampsPerChanWritten != nullptr) *sampsPerChanWritten = 1;
  return 0;
}

// ---------------------------------------------------------------- errors

SIM_EXPORT std::int32_t DAQmxGetErrorString(std::int32_t errorCode, char* errorString,
                                            std::uint32_t bufferSize) {
  SIM_CALL("DAQmxGetErrorString");
  if (errorString == nullptr || bufferSize == 0) return kBadValue;
  // A test gets here by planning this status for some call and letting the program ask for its
  // text, which shows whether the program limits its reading to its own buffer.
  if (errorCode == kLongText) {
    // Filled to the last byte, with no terminator.
    std::memset(errorString, 'x', bufferSize);
    return 0;
  }
  static const std::map<std::int32_t, const char*> kTexts = {
      {0, "No error"},
      {kBadDevice, "Device identifier is invalid or the device is no longer present"},
      {kBadChannel, "Physical channel specified does not exist on this device"},
      {kBadValue, "Requested value is not a supported value for this property"},
      {kBadTask, "Task specified is invalid or does not exist"},
      {kNoChannels, "The task has no channels for this operation"},
      {kOverwritten, "Samples were overwritten before they were read: the input buffer overflowed"},
      {kBufferTooSmall, "Buffer is too small to fit the string"},
      {kNotRunning, "The task is not running"},
      {kDeviceFile, "The simulated device file cannot be read"},
      {-200284, "The samples requested have not yet been acquired"},
      {nidaqmx::ErrorDetection, "The device cannot be detected"},
      {nidaqmx::ErrorNoSyncStart1, "The devices cannot be started together"},
      {nidaqmx::ErrorNoSyncStart2, "The start trigger cannot be routed to this device"},
      {nidaqmx::ErrorNoSyncStart3, "The sample clock cannot be shared with this device"},
  };
  const auto it = kTexts.find(errorCode);
  const std::string text =
      it != kTexts.end() ? it->second : "Unknown error " + std::to_string(errorCode);
  // A long text is cut to leave room for the terminator: "No error" in 4 bytes becomes "No " and a
  // zero. The size is at least 1 here, so taking 1 off cannot wrap round.
  const std::size_t n = std::min<std::size_t>(text.size(), bufferSize - 1);
  std::memcpy(errorString, text.data(), n);
  errorString[n] = '\0';
  return 0;
}

// ---------------------------------------------------------------- controls of the tests

// Re-reads the device file and forgets tasks, outputs and failures; the clock goes back to 0.
SIM_EXPORT std::int32_t SimDAQmxReload() {
  // Takes the lock itself instead of using SIM_CALL, which could read the file a first time just
  // before it is read again below.
  TState& s = State();
  const std::lock_guard<std::mutex> lock(s.Mutex);
  // Tasks go before the devices are read anew, since their channels name devices that the new file
  // may not have. Handles from before the reload give kBadTask afterwards.
  for (TTask* t : s.Tasks) delete t;
  s.Tasks.clear();
  s.Now = 0.0;
  s.RealTime = false;
  ReadDevices(s);
  return s.FileStatus;
}

SIM_EXPORT void SimDAQmxAdvanceClock(double seconds) {
  TState& s = State();
  const std::lock_guard<std::mutex> lock(s.Mutex);
  // Zero, negative and NaN steps are ignored. The clock thus does not run backwards under a
  // started task, which would make its pending scans negative.
  if (seconds > 0.0) s.Now += seconds;
}

// Real time on (1): the clock follows the system's from now on; off (0): the manual clock
// keeps the time reached.
SIM_EXPORT void SimDAQmxSetRealTime(std::int32_t on) {
  TState& s = State();
  const std::lock_guard<std::mutex> lock(s.Mutex);
  // The starting point is taken only when real time was off; switching it on twice does not set it
  // again.
  if (on != 0 && !s.RealTime) {
    s.RealTimeStart = std::chrono::steady_clock::now();
    s.RealTimeOffset = s.Now;
  }
  s.RealTime = on != 0;
}

SIM_EXPORT void SimDAQmxFail(const char* function, std::int32_t status, std::int32_t times) {
  TState& s = State();
  const std::lock_guard<std::mutex> lock(s.Mutex);
  // Replaces an earlier plan for the same function. A count of 0 or less lasts until it is
  // replaced or the file is read again. The first reading of the file empties this list, so a plan
  // has to come after an exported DAQmx call or SimDAQmxReload.
  if (function != nullptr) s.Failures[function] = {status, times};
}

// The last value written to an output channel or line; 0 when none was.
SIM_EXPORT double SimDAQmxOutput(const char* channel) {
  TState& s = State();
  const std::lock_guard<std::mutex> lock(s.Mutex);
  const auto it = s.Outputs.find(channel != nullptr ? channel : "");
  return it == s.Outputs.end() ? 0.0 : it->second;
}

// Tasks created and not cleared.
SIM_EXPORT std::int32_t SimDAQmxOpenTasks() {
  TState& s = State();
  const std::lock_guard<std::mutex> lock(s.Mutex);
  // Lets a test check that the code it ran cleared what it created: the count is then back at 0.
  return static_cast<std::int32_t>(s.Tasks.size());
}

// Every exported call has exactly the binding's type.
#define SIM_CHECK_TYPE(Name, Params, Args) \
  static_assert(std::is_same_v<TDAQmx##Name, decltype(&DAQmx##Name)>, "DAQmx" #Name);
#ifdef SIMULATED_NIDAQMX_OLDER
#define SIM_CHECK_ALL(X)
#else
// Applies the check to the calls in the binding's list, so a signature that drifts from the
// binding's stops the build, instead of being called through a pointer of the wrong type. The
// older build skips it because it lacks one of the functions.
MARELOG_NIDAQMX_CALLS(SIM_CHECK_TYPE)
#endif
