/*
 * Builds the list of acquisition boards for a demo device, for Data Translation hardware and for
 * NI-DAQmx hardware, then derives default channel and delayed-start settings from that list. A
 * detection pass replaces the board array, fills capability records from the driver or from
 * constants, and merges in settings from the store, writing a default where a setting is missing.
 * Detection has to come first, because the channel defaults combine its channel counts with the
 * connection types it picked. Connection types are numbered 0 to 3 throughout, and that number
 * also indexes the lists of names, counts and terminal configurations. The gauge functions at the
 * end do a lighter probe that uses neither the settings store nor prompts.
 */
#include "acquisition/board_detection.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "acquisition/boards/dx_data_translation.h"
#include "acquisition/boards/nidaqmx_binding.h"

namespace {

// Builds the store path as group/family/name. Callers append "/Enabled" or a settings subpath to
// it, so a change to this layout would orphan settings that are already saved.
std::string BoardKey(const char* family, const std::string& name) {
  return std::string(kAcquisitionSettingsGroup) + "/" + family + "/" + name;
}

// Reads a value; when missing, writes the default and reports true in Missing.
std::int32_t ReadOrDefault(TAcquisitionSettingsStore& S, const std::string& K, std::int32_t Default,
                           bool* Missing = nullptr) {
  // Has to be tested before the next call, which stores the default and would make a missing key
  // look present.
  if (Missing) *Missing = !S.Read(K).has_value();
  return ReadOrWriteInteger(S, K, Default);
}

// Enabled: True when missing, not written.
bool ReadEnabled(TAcquisitionSettingsStore& S, const std::string& K) {
  if (auto v = ReadStoredInteger(S, K)) return *v != 0;
  return true;
}

// Condenses a list of ranges into polarity flags, one overall span and a gain list. A range with a
// nonzero lower bound counts as bipolar, and the span starts at 0..0, so it always includes zero.
// Ranges of -1..1, -5..5 and -10..10 give a span of -10..10 and gains 1, 2 and 10. An empty list
// leaves a span of 0..0 and no gains.
void AnalogInputRanges(TAnalogInputCapabilitiesRecord& r, const RangesArray& ranges) {
  r.SupportsUnipolar = false;
  r.SupportsBipolar = false;
  r.LowerRange = 0.0;
  r.UpperRange = 0.0;
  for (const TRange& g : ranges) {
    if (g.LowerBound != 0.0)
      r.SupportsBipolar = true;
    else
      r.SupportsUnipolar = true;
    r.LowerRange = std::min(r.LowerRange, g.LowerBound);
    r.UpperRange = std::max(r.UpperRange, g.UpperBound);
  }
  r.Gains.clear();
  // Walked backwards so that a list running from narrow to wide yields gain 1 first;
  // DefaultChannelsConfig takes the first gain as its default.
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    // A range that ends at zero, such as -10..0, would cause a division by zero, so it adds no
    // gain.
    if (it->UpperBound == 0.0) continue;
    const double g = r.UpperRange / it->UpperBound;
    // Ranges with the same upper bound, such as 0..10 and -10..10, give the same gain, which is
    // listed once.
    if (std::find(r.Gains.begin(), r.Gains.end(), g) == r.Gains.end()) r.Gains.push_back(g);
  }
}

// Derives the support flags and channel counts from the channel name lists, so the lists must be
// complete before this runs. It is a template because input and output records share these field
// names. The counts become one-element lists, matching the single subsystem that NI boards are
// given.
template <class R>
void SupportsFromLists(R& r) {
  r.SupportsReferencedSingleEnded = !r.ChannelsReferencedSingleEnded.empty();
  r.SupportsNonReferencedSingleEnded = !r.ChannelsNonReferencedSingleEnded.empty();
  r.SupportsDifferential = !r.ChannelsDifferential.empty();
  r.SupportsPseudodifferential = !r.ChannelsPseudodifferential.empty();
  r.NoChannelsReferencedSingleEnded = {
      static_cast<std::int32_t>(r.ChannelsReferencedSingleEnded.size())};
  r.NoChannelsNonReferencedSingleEnded = {
      static_cast<std::int32_t>(r.ChannelsNonReferencedSingleEnded.size())};
  r.NoChannelsDifferential = {static_cast<std::int32_t>(r.ChannelsDifferential.size())};
  r.NoChannelsPseudodifferential = {static_cast<std::int32_t>(r.ChannelsPseudodifferential.size())};
}

// Indexed by connection type, in the same order as NameList; the two must be changed together.
constexpr std::int32_t kTerminalConfig[4] = {10083, 10078, 10106, 12529};
constexpr std::int32_t kVolts = 10348, kAmps = 10342, kShuntInternal = 10200;
constexpr std::int32_t kRising = 10280, kContinuous = 10123;
// StartTask status that the filter test in DetectNIBoards reads as "no separate filter per
// channel".
constexpr std::int32_t kNoFilterPerChannel = -200106;

std::string FirstUseText(const std::string& name, bool configure) {
  return "Board " + name +
         " found.\r\rThis board seems not to been used on this computer before. Go to Configure "
         "Boards & Channels to configure board" +
         (configure ? " and save settings." : ".");
}

// Turns a connection type into its name list, so that probing can loop over 0 to 3. Values other
// than 0, 1 and 2 end up at the pseudodifferential list. The pointer refers into r and is valid
// only as long as r is.
TDynamicVectorAnsiString* NameList(TAnalogInputCapabilitiesRecord& r, int type) {
  switch (type) {
    case 0:
      return &r.ChannelsReferencedSingleEnded;
    case 1:
      return &r.ChannelsNonReferencedSingleEnded;
    case 2:
      return &r.ChannelsDifferential;
    default:
      return &r.ChannelsPseudodifferential;
  }
}

}  // namespace

// Picks the first supported type in the order 0, 1, 2. The result 3 is also the fallback when no
// flag is set, so it does not prove that pseudodifferential inputs exist.
std::int32_t DefaultConnectionType(const TAnalogInputCapabilitiesRecord& R) {
  if (R.SupportsReferencedSingleEnded) return 0;
  if (R.SupportsNonReferencedSingleEnded) return 1;
  if (R.SupportsDifferential) return 2;
  return 3;
}

// Adds up the channels of one connection type over the subsystems. Negative entries count as zero,
// so {16, -1, 8} gives 24.
std::int32_t ChannelCountOfType(const TAnalogInputCapabilitiesRecord& R, std::int32_t Type) {
  const TDynamicVectorInteger* lists[] = {
      &R.NoChannelsReferencedSingleEnded, &R.NoChannelsNonReferencedSingleEnded,
      &R.NoChannelsDifferential, &R.NoChannelsPseudodifferential};
  // Guards the array index below; a type outside 0 to 3, for instance from an edited setting,
  // simply has no channels.
  if (Type < 0 || Type > 3) return 0;
  std::int32_t n = 0;
  for (std::int32_t v : *lists[Type]) n += std::max(0, v);
  return n;
}

// Identifies a board by product type and serial number instead of device name, so its settings
// still match after the device is renamed or moved.
std::string NIBoardKey(const TBoardRecord& B) {
  return B.ProductType + "_" + std::to_string(B.SerialNumber);
}

// Replaces the array with one simulated board. The capabilities are constants, and only the
// connection types and DMA use come from the store. No first-use message appears, as there is no
// prompt here.
void DetectDemoBoards(TBoardArray& Board, TAcquisitionSettingsStore& S) {
  Board.assign(1, TBoardRecord{});
  TBoardRecord& b = Board[0];
  b.Name = "Marelog DEMO BOARD";
  b.Driver = "None";
  b.Enabled = true;
  b.GeneralAnalogInputCapabilities.NumberOfSubSystems = 1;
  TAnalogInputCapabilitiesRecord& v = b.AnalogInputCapabilities[0];
  v.SupportsReferencedSingleEnded = true;
  v.SupportsDifferential = true;
  v.Resolution = 16;
  // The count lists hold one entry per subsystem, hence a single number each for this board.
  v.NoChannelsReferencedSingleEnded = {16};
  v.NoChannelsNonReferencedSingleEnded = {0};
  v.NoChannelsDifferential = {8};
  v.NoChannelsPseudodifferential = {0};
  v.LowerRange = -10.0;
  v.UpperRange = 10.0;
  v.Gains = {1.0};
  v.Filters = {0.0};
  const std::string key = BoardKey("DemoBoards", b.Name);
  b.AnalogInputSettings.ChannelType[0] =
      ReadOrDefault(S, key + "/AnalogInputSettings/ChannelType", 2);
  b.AnalogInputSettings.UseDMA = ReadOrDefault(S, key + "/AnalogInputSettings/UseDMA", 0);
  TAnalogOutputCapabilitiesRecord& o = b.AnalogOutputCapabilities;
  o.NumberOfSubSystems = 1;
  o.Resolution = 16;
  o.SupportsDifferential = true;
  o.NoChannelsReferencedSingleEnded = {0};
  o.NoChannelsNonReferencedSingleEnded = {0};
  o.NoChannelsDifferential = {2};
  o.NoChannelsPseudodifferential = {0};
  o.LowerRange = -10.0;
  o.UpperRange = 10.0;
  o.Gains = {1.0};
  std::int32_t out = ReadOrDefault(S, key + "/AnalogOutputSettings/ChannelType", 2);
  // The board has no non-referenced single-ended outputs, so a stored 1 is used as 2. The stored
  // value itself is not changed.
  b.AnalogOutputSettings.ChannelType = out == 1 ? 2 : out;
  b.AnalogOutputSettings.UseDMA = ReadOrDefault(S, key + "/AnalogOutputSettings/UseDMA", 0);
}

// Probes up to ten boards through one translation object, which is moved from device to device and
// from subsystem to subsystem. The analog input, analog output, digital input and digital output
// of a board are visited in that order. If the user cancels the retry for one of them, the whole
// board is left out, though settings already written for it remain in the store.
void DetectDTBoards(TBoardArray& Board, TAcquisitionSettingsStore& S, TUserPrompt& Prompt,
                    TOpenLayersBackend& Backend) {
  TDXDataTranslation dt(Backend);
  TDynamicVectorString names, drivers;
  dt.GetBoards(names, drivers);
  if (names.size() > 10)
    Prompt.Tell(std::to_string(names.size()) +
                    " boards detected. Marelog support up to 10 Data Translation boards only",
                TPromptKind::Information);
  const std::size_t n = std::min<std::size_t>(names.size(), 10);
  Board.assign(n, TBoardRecord{});
  // Marks boards for removal instead of erasing them at once, so that i keeps matching names,
  // drivers and Board during the loop.
  std::vector<bool> keep(n, true);

  // Opens a subsystem type at element 0; a subsystem in use asks to retry. False: left out.
  const auto open = [&](TDXSubSystem type, const std::string& text, const std::string& name) {
    for (;;) {
      try {
        // The counting loops below leave the element at its last index, so the selection is
        // dropped and the element reset before the new type is chosen.
        dt.SetSubSystem(TDXSubSystem::susNone);
        dt.SetSubSystemElement(0);
        dt.SetSubSystem(type);
        return true;
      } catch (const EDXOpenLayers&) {
        // OK starts another attempt without a limit on retries, and any other answer gives up.
        // Exceptions of other types are not caught and end the detection.
        const TPromptAnswer a = Prompt.Ask(
            text + name + "\r\rExit application using this subsystem and press OK to retry",
            TPromptKind::Error, TPromptButtons::OKCancel);
        if (a != TPromptAnswer::OK) return false;
      }
    }
  };
  // Collects the values the driver reports for one capability of the currently selected subsystem,
  // so open must have succeeded first. A value of zero or less is recorded as 1.0 and answered
  // with false. The finished list replaces whatever target held.
  const auto enumerate = [&](std::uint32_t code, TDynamicVector& target) {
    TDynamicVector values;
    Backend.olDaEnumSSCaps(
        dt.HandleDass(), code,
        [&values](double v, std::uintptr_t) {
          if (v > 0) {
            values.push_back(v);
            return true;
          }
          values.push_back(1.0);
          return false;
        },
        0);
    target = values;
  };

  for (std::size_t i = 0; i < n; ++i) {
    TBoardRecord& b = Board[i];
    dt.SetDevice(names[i]);
    b.Name = names[i];
    // The driver list may be shorter than the name list; the missing entries become empty text.
    b.Driver = i < drivers.size() ? drivers[i] : std::string();
    const std::string key = BoardKey("DTBoards", b.Name);
    b.Enabled = ReadEnabled(S, key + "/Enabled");
    // The first four entries are the numbers of analog input, analog output, digital input and
    // digital output subsystems, as the sections below use them.
    TDeviceCapabilities dev{};
    dt.GetDeviceCapabilities(dev);
    auto& g = b.GeneralAnalogInputCapabilities;
    g.NumberOfSubSystems = static_cast<std::int32_t>(dev[0]);
    // Shared by the sections of this board and refilled after each open, so values must be copied
    // out before the next query overwrites them.
    TSubSystemCapabilities caps{};
    TExtendedSubsystemCapabilities ext{};
    if (dev[0] > 0) {
      if (!open(TDXSubSystem::susAd, "Analog input subsystem in use on ", b.Name)) {
        // Drops the entire board, not just its analog input, and skips the remaining subsystems.
        keep[i] = false;
        continue;
      }
      auto& v = b.AnalogInputCapabilities[0];
      dt.GetSubSystemCapabilities(caps);
      dt.GetExtendedSubsystemCapabilities(ext);
      g.NumberOfDMAChannelsSupported = static_cast<std::int32_t>(caps[6]);
      g.SupportSyncDigitalOutput = caps[50] != 0;
      g.SupportsSingleShot = caps[36] != 0;
      g.SupportsContinousMode = caps[35] != 0;
      g.SupportsSimutanousStart = caps[51] != 0;
      g.SupportDifferentRangesForEachChannel = caps[53] != 0;
      g.MaxThrougput = ext[0];
      v.Resolution = dt.Resolution();
      // Entries 12 and 13 are the flags for single-ended and differential inputs; entries 0 and 1,
      // read in the loop below, are the matching channel counts.
      v.SupportsReferencedSingleEnded = caps[12] != 0;
      v.SupportsDifferential = caps[13] != 0;
      v.LowerRange = dt.ChannelRangeMin();
      v.UpperRange = dt.ChannelRangeMax();
      v.SupportsFilterPerChannel = caps[29] != 0;
      enumerate(ol::EnumGains, v.Gains);
      enumerate(ol::EnumFilters, v.Filters);
      const std::size_t e = dev[0];
      // One slot per subsystem element. The non-referenced and pseudodifferential lists stay at
      // zero, since no count is read for them.
      v.NoChannelsReferencedSingleEnded.assign(e, 0);
      v.NoChannelsDifferential.assign(e, 0);
      v.NoChannelsNonReferencedSingleEnded.assign(e, 0);
      v.NoChannelsPseudodifferential.assign(e, 0);
      for (std::size_t k = 0; k < e; ++k) {
        dt.SetSubSystemElement(static_cast<std::uint32_t>(k));
        // Overwrites caps with the data of element k, which is why the general properties were
        // copied from element 0 before this loop. Two elements with 16 single-ended inputs each
        // give {16, 16}, which ChannelCountOfType later adds up to 32.
        dt.GetSubSystemCapabilities(caps);
        v.NoChannelsReferencedSingleEnded[k] = static_cast<std::int32_t>(caps[0]);
        v.NoChannelsDifferential[k] = static_cast<std::int32_t>(caps[1]);
      }
      bool missing = false;
      const std::int32_t t = ReadOrDefault(S, key + "/AnalogInputSettings/ChannelType",
                                           DefaultConnectionType(v), &missing);
      // Type 1 has a count of zero on these boards and would lead to no channels, so it is used as
      // 2.
      b.AnalogInputSettings.ChannelType[0] = t == 1 ? 2 : t;
      // Appears once per board, because the read above has just stored the default and the key
      // will be found next time.
      if (missing) Prompt.Tell(FirstUseText(b.Name, false), TPromptKind::Information);
      // The default is the number of DMA channels, so DMA starts out switched off on hardware
      // without any.
      b.AnalogInputSettings.UseDMA =
          ReadOrDefault(S, key + "/AnalogInputSettings/UseDMA", g.NumberOfDMAChannelsSupported);
    }
    auto& o = b.AnalogOutputCapabilities;
    o.NumberOfSubSystems = static_cast<std::int32_t>(dev[1]);
    if (dev[1] > 0) {
      if (!open(TDXSubSystem::susDa, "Analog output subsystem in use on ", b.Name)) {
        keep[i] = false;
        continue;
      }
      dt.GetSubSystemCapabilities(caps);
      dt.GetExtendedSubsystemCapabilities(ext);
      o.NumberOfDMAChannelsSupported = static_cast<std::int32_t>(caps[6]);
      o.SupportsSingleShot = caps[36] != 0;
      o.SupportsContinousMode = caps[35] != 0;
      o.Resolution = dt.Resolution();
      o.SupportsReferencedSingleEnded = caps[12] != 0;
      o.SupportsDifferential = caps[13] != 0;
      o.LowerRange = dt.ChannelRangeMin();
      o.UpperRange = dt.ChannelRangeMax();
      o.SupportsSimutanousStart = caps[51] != 0;
      o.SupportDifferentRangesForEachChannel = caps[53] != 0;
      o.MaxThrougput = ext[0];
      enumerate(ol::EnumGains, o.Gains);
      const std::size_t e = dev[1];
      o.NoChannelsReferencedSingleEnded.assign(e, 0);
      o.NoChannelsDifferential.assign(e, 0);
      o.NoChannelsNonReferencedSingleEnded.assign(e, 0);
      o.NoChannelsPseudodifferential.assign(e, 0);
      for (std::size_t k = 0; k < e; ++k) {
        dt.SetSubSystemElement(static_cast<std::uint32_t>(k));
        dt.GetSubSystemCapabilities(caps);
        o.NoChannelsReferencedSingleEnded[k] = static_cast<std::int32_t>(caps[0]);
        o.NoChannelsDifferential[k] = static_cast<std::int32_t>(caps[1]);
      }
      // Falls back to 0 when differential outputs are not supported, without checking the
      // single-ended flag.
      const std::int32_t t = ReadOrDefault(S, key + "/AnalogOutputSettings/ChannelType",
                                           o.SupportsDifferential ? 2 : 0);
      b.AnalogOutputSettings.ChannelType = t == 1 ? 2 : t;
      b.AnalogOutputSettings.UseDMA =
          ReadOrDefault(S, key + "/AnalogOutputSettings/UseDMA", o.NumberOfDMAChannelsSupported);
    }
    // Handles digital input and output alike; text and sub supply the message and the settings
    // path. It returns false only when the user gives up on opening the subsystem.
    const auto digital = [&](std::uint32_t count, TDXSubSystem type, const char* text,
                             const char* sub, TDigitalCapabilitiesRecord& d,
                             TDigitalSettingsRecord& st) {
      d.NumberOfSubSystems = static_cast<std::int32_t>(count);
      // A board without this subsystem is still a valid board, so there is nothing to open and it
      // is kept.
      if (count == 0) return true;
      if (!open(type, text, b.Name)) return false;
      dt.GetSubSystemCapabilities(caps);
      dt.GetExtendedSubsystemCapabilities(ext);
      d.NumberOfDMAChannelsSupported = static_cast<std::int32_t>(caps[6]);
      d.SupportsSingleShot = caps[36] != 0;
      d.SupportsContinousMode = caps[35] != 0;
      d.MaxThrougput = ext[0];
      // Width is read per element, because ports on one board can differ.
      d.Resolution.assign(count, 0);
      for (std::uint32_t k = 0; k < count; ++k) {
        dt.SetSubSystemElement(k);
        d.Resolution[k] = dt.Resolution();
      }
      st.UseDMA = ReadOrDefault(S, key + "/" + sub + "/UseDMA", d.NumberOfDMAChannelsSupported);
      return true;
    };
    // The || stops at the first failure, so a cancelled input subsystem does not lead to a second
    // question about the output.
    if (!digital(dev[2], TDXSubSystem::susDin, "Digital input subsystem in use on ",
                 "DigitalInputSettings", b.DigitalInputCapabilities, b.DigitalInputSettings) ||
        !digital(dev[3], TDXSubSystem::susDout, "Digital output subsystem in use on ",
                 "DigitalOutputSettings", b.DigitalOutputCapabilities, b.DigitalOutputSettings)) {
      keep[i] = false;
      continue;
    }
  }
  // Moves the kept boards over in their original order. Later board numbers are therefore
  // positions in this shortened list.
  TBoardArray kept;
  for (std::size_t i = 0; i < n; ++i)
    if (keep[i]) kept.push_back(std::move(Board[i]));
  Board = std::move(kept);
}

// Fills one record per device the driver reports, and leaves the array empty when NI-DAQmx is not
// loaded. Features that are not queried directly, such as terminal configurations and separate
// filters, are found by building short-lived tasks and looking at the status.
void DetectNIBoards(TBoardArray& Board, TAcquisitionSettingsStore& S, TUserPrompt& Prompt) {
  Board.clear();
  if (!NIDAQmxLoaded) return;
  // Both buffers are reused by all queries below and are cleared before each one, so that no text
  // or numbers from an earlier device remain.
  auto text = std::make_unique<TNITextBuffer>();
  auto numbers = std::make_unique<TNINumberBuffer>();
  const auto clearText = [&] { text->fill(0); };
  const auto clearNumbers = [&] { numbers->fill(0.0); };
  // Runs a query that returns names and converts the buffer. Any status other than zero, warnings
  // included, gives an empty list, so callers need no error handling of their own.
  const auto list = [&](auto call, const std::string& device) {
    clearText();
    TDynamicVectorString l;
    if (call(device.c_str(), text->data(), static_cast<std::uint32_t>(kNIBufferSize)) == 0)
      NIBufferToStringList(*text, l);
    return l;
  };
  // The counterpart of list for range queries; here too an empty result stands for a failed call.
  const auto ranges = [&](auto call, const std::string& device) {
    clearNumbers();
    RangesArray r;
    if (call(device.c_str(), numbers->data(), static_cast<std::uint32_t>(kNIBufferSize)) == 0)
      NIBufferToRangesArray(*numbers, r);
    return r;
  };

  clearText();
  TDynamicVectorString devices;
  if (ni::GetSysDevNames(text->data(), static_cast<std::uint32_t>(kNIBufferSize)) == 0)
    NIBufferToStringList(*text, devices);
  // An empty entry would otherwise become a board without a name.
  devices.erase(std::remove(devices.begin(), devices.end(), std::string()), devices.end());
  Board.assign(devices.size(), TBoardRecord{});
  for (std::size_t i = 0; i < devices.size(); ++i) {
    TBoardRecord& b = Board[i];
    const std::string& dev = devices[i];
    b.Name = dev;
    clearText();
    if (ni::GetDevProductType(dev.c_str(), text->data(),
                              static_cast<std::uint32_t>(kNIBufferSize)) == 0)
      NIBufferToString(*text, b.ProductType);
    std::uint32_t serial = 0;
    if (ni::GetDevSerialNum(dev.c_str(), &serial) == 0)
      b.SerialNumber = static_cast<std::int32_t>(serial);
    auto& g = b.GeneralAnalogInputCapabilities;
    ni::GetDevAIMinRate(dev.c_str(), &g.MinSampleFreq);
    ni::GetDevAIMaxSingleChanRate(dev.c_str(), &g.MaxThrougput);
    // An NI board is treated as a single subsystem, in line with the one-element counts from
    // SupportsFromLists.
    g.NumberOfSubSystems = 1;
    g.SupportsSingleShot = g.SupportsContinousMode = g.SupportDifferentRangesForEachChannel = true;
    g.SupportSyncDigitalOutput = false;
    TNIBool32 simultaneous = 0;
    if (ni::GetDevAISimultaneousSamplingSupported(dev.c_str(), &simultaneous) == 0)
      g.SupportsSimutanousStart = simultaneous != 0;
    const TDynamicVectorString physical = list(ni::GetDevAIPhysicalChans, dev);

    // Pass 0 handles voltage and pass 1 current. The same index selects the capability record and
    // the connection type, and DefaultChannelsConfig stores it as MeasType.
    for (int t = 0; t < 2; ++t) {
      TAnalogInputCapabilitiesRecord& r = b.AnalogInputCapabilities[static_cast<std::size_t>(t)];
      for (int k = 0; k < 4; ++k) NameList(r, k)->clear();
      const RangesArray rg =
          t == 0 ? ranges(ni::GetDevAIVoltageRngs, dev) : ranges(ni::GetDevAICurrentRngs, dev);
      // Without a range the board does not measure this quantity, and rg[0] below would not exist.
      if (!rg.empty()) {
        for (const std::string& c : physical) {
          // Tries each terminal configuration on each channel; if the channel can be created, that
          // connection type is supported. Every attempt gets a new task, so it cannot be affected
          // by channels added earlier. A board with 16 inputs takes 64 tasks per quantity.
          for (int k = 0; k < 4; ++k) {
            TNITaskHandle task{};
            if (ni::CreateTask("", &task) != 0) continue;
            const std::int32_t status =
                t == 0
                    ? ni::CreateAIVoltageChan(task, c.c_str(), nullptr, kTerminalConfig[k],
                                              rg[0].LowerBound, rg[0].UpperBound, kVolts, nullptr)
                    : ni::CreateAICurrentChan(task, c.c_str(), nullptr, kTerminalConfig[k],
                                              rg[0].LowerBound, rg[0].UpperBound, kAmps,
                                              kShuntInternal, 0.0, nullptr);
            if (status == 0) {
              NameList(r, k)->push_back(c);
              double res = 0.0;
              // A reading that rounds to zero is ignored and the earlier value kept. Otherwise the
              // last channel that succeeded decides.
              if (ni::GetAIResolution(task, c.c_str(), &res) == 0 && std::lround(res) != 0)
                r.Resolution = static_cast<std::uint8_t>(std::lround(res));
            }
            // Runs for failed attempts as well, since the task exists even when the channel could
            // not be created.
            ni::ClearTask(task);
          }
        }
      }
      // Both calls need the results of the probing above: the name lists here and the ranges on
      // the next line.
      SupportsFromLists(r);
      AnalogInputRanges(r, rg);
      clearNumbers();
      r.Filters.clear();
      if (ni::GetDevAILowpassCutoffFreqDiscreteVals(dev.c_str(), numbers->data(),
                                                    static_cast<std::uint32_t>(kNIBufferSize)) == 0)
        NIBufferToDynamicVector(*numbers, r.Filters);
      else
        r.Filters = {0.0};
      // Tests whether two channels can have different filter settings, which takes at least two
      // cutoff values. The first channel gets its filter switched on, the second has it off, and
      // the task is started. The flag becomes false only on the one status in kNoFilterPerChannel.
      if (r.Filters.size() >= 2) {
        for (int k = 0; k < 4; ++k) {
          const TDynamicVectorAnsiString& names = *NameList(r, k);
          // The test needs two channels in one task, so connection types with fewer are passed
          // over.
          if (names.size() < 2) continue;
          TNITaskHandle task{};
          if (ni::CreateTask("", &task) == 0) {
            ni::CreateAIVoltageChan(task, names[0].c_str(), nullptr, kTerminalConfig[k],
                                    r.LowerRange, r.UpperRange, kVolts, nullptr);
            ni::CreateAIVoltageChan(task, names[1].c_str(), nullptr, kTerminalConfig[k],
                                    r.LowerRange, r.UpperRange, kVolts, nullptr);
            ni::SetAILowpassCutoffFreq(task, names[0].c_str(), r.Filters[1]);
            ni::SetAILowpassEnable(task, names[0].c_str(), 1);
            ni::SetAILowpassEnable(task, names[1].c_str(), 0);
            // One tenth of the maximum single-channel rate, so 250000 gives 25000. This relies on
            // MaxThrougput having been read at the top of the loop.
            ni::CfgSampClkTiming(task, nullptr, g.MaxThrougput / 10.0, kRising, kContinuous, 0);
            r.SupportsFilterPerChannel = ni::StartTask(task) != kNoFilterPerChannel;
            ni::StopTask(task);
            ni::ClearTask(task);
          }
          // One connection type is enough for an answer, so the search ends here.
          break;
        }
      }
    }
    // Product type and serial number must have been read by now, since they form the key.
    const std::string key = BoardKey("NIBoards", NIBoardKey(b));
    b.Enabled = ReadEnabled(S, key + "/Enabled");
    bool missing = false;
    b.AnalogInputSettings.ChannelType[0] =
        ReadOrDefault(S, key + "/AnalogInputSettings/ChannelType",
                      DefaultConnectionType(b.AnalogInputCapabilities[0]), &missing);
    if (missing) Prompt.Tell(FirstUseText(b.Name, true), TPromptKind::Information);
    // Missing is set anew by this call, so a board new to the store produces two messages, one for
    // voltage and one for current.
    b.AnalogInputSettings.ChannelType[1] =
        ReadOrDefault(S, key + "/AnalogInputSettings/ChannelTypeCurrent",
                      DefaultConnectionType(b.AnalogInputCapabilities[1]), &missing);
    if (missing) Prompt.Tell(FirstUseText(b.Name, true), TPromptKind::Information);

    TAnalogOutputCapabilitiesRecord& o = b.AnalogOutputCapabilities;
    o.NumberOfSubSystems = 1;
    o.SupportsSingleShot = o.SupportsContinousMode = o.SupportDifferentRangesForEachChannel = true;
    ni::GetDevAOMaxRate(dev.c_str(), &o.MaxThrougput);
    {
      // AnalogInputRanges works on input records, so a temporary one carries the result over to
      // the output fields.
      TAnalogInputCapabilitiesRecord tmp;
      AnalogInputRanges(tmp, ranges(ni::GetDevAOVoltageRngs, dev));
      o.SupportsUnipolar = tmp.SupportsUnipolar;
      o.SupportsBipolar = tmp.SupportsBipolar;
      o.LowerRange = tmp.LowerRange;
      o.UpperRange = tmp.UpperRange;
      o.Gains = tmp.Gains;
    }
    const TDynamicVectorString outs = list(ni::GetDevAOPhysicalChans, dev);
    o.ChannelsReferencedSingleEnded.clear();
    o.ChannelsNonReferencedSingleEnded.clear();
    o.ChannelsPseudodifferential.clear();
    // All outputs are listed as differential and the other lists stay empty, so SupportsFromLists
    // reports only that type and the default becomes 2.
    o.ChannelsDifferential.assign(outs.begin(), outs.end());
    o.Resolution = 0;
    if (!outs.empty()) {
      // Resolution can only be asked for a channel inside a task. The first output speaks for the
      // whole board.
      TNITaskHandle task{};
      if (ni::CreateTask("", &task) == 0) {
        if (ni::CreateAOVoltageChan(task, outs[0].c_str(), nullptr, -10.0, 10.0, kVolts, nullptr) ==
            0) {
          double res = 0.0;
          // Clamped because the field holds 8 bits; a larger value would otherwise wrap around.
          if (ni::GetAOResolution(task, outs[0].c_str(), &res) == 0)
            o.Resolution = static_cast<std::uint8_t>(std::clamp(std::lround(res), 0L, 255L));
        }
        ni::ClearTask(task);
      }
    }
    SupportsFromLists(o);
    {
      // DefaultConnectionType expects an input record, so the flags it tests are copied.
      // Pseudodifferential is not among them, being its fallback. A board without outputs
      // therefore gets 3.
      TAnalogInputCapabilitiesRecord asInput;
      asInput.SupportsReferencedSingleEnded = o.SupportsReferencedSingleEnded;
      asInput.SupportsNonReferencedSingleEnded = o.SupportsNonReferencedSingleEnded;
      asInput.SupportsDifferential = o.SupportsDifferential;
      b.AnalogOutputSettings.ChannelType = ReadOrDefault(
          S, key + "/AnalogOutputSettings/ChannelType", DefaultConnectionType(asInput));
    }

    const auto digital = [&](auto maxRate, auto portsCall, auto linesCall, auto widthCall,
                             TDigitalCapabilitiesRecord& d) {
      d.SupportsSingleShot = d.SupportsContinousMode = true;
      maxRate(dev.c_str(), &d.MaxThrougput);
      const TDynamicVectorString ports = list(portsCall, dev);
      const TDynamicVectorString lines = list(linesCall, dev);
      std::size_t line = 0;
      std::int32_t m = 0;
      d.Resolution.clear();
      d.Channels.clear();
      for (const std::string& port : ports) {
        // Ports with an underscore in their name are skipped and use up no lines, so the next
        // accepted port continues where the last one stopped.
        if (port.find('_') != std::string::npos) continue;
        d.NumberOfSubSystems = m + 1;
        std::uint32_t width = 0;
        widthCall(port.c_str(), &width);
        d.Resolution.push_back(static_cast<std::uint8_t>(width & 0xFF));
        TDynamicVectorAnsiString names;
        // Also stops when the lines run out, in which case the port has fewer names than its
        // width.
        for (std::uint32_t w = 0; w < (width & 0xFF) && line < lines.size(); ++w)
          names.push_back(lines[line++]);
        // Added even when names is empty, so Channels and Resolution keep one entry per accepted
        // port under the same index.
        d.Channels.push_back(std::move(names));
        ++m;
      }
    };
    digital(ni::GetDevDIMaxRate, ni::GetDevDIPorts, ni::GetDevDILines,
            ni::GetPhysicalChanDIPortWidth, b.DigitalInputCapabilities);
    digital(ni::GetDevDOMaxRate, ni::GetDevDOPorts, ni::GetDevDOLines,
            ni::GetPhysicalChanDOPortWidth, b.DigitalOutputCapabilities);
  }
}

// The list is created on the first call and lives until the program ends, so the returned
// reference stays valid. Order matters where colours are assigned by channel index: with these 13
// entries, the 14th channel starts again at the first.
const std::vector<std::uint32_t>& AcquisitionDefaultSeriesColors() {
  static const std::vector<std::uint32_t> colors{255,     32768,   16711680, 0,       16711935,
                                                 8388608, 32896,   65280,    8388736, 16776960,
                                                 65535,   8421376, 128};
  return colors;
}

// Rebuilds the channel list by placing the enabled boards one after another, with p as the start
// of the current board. Apart from DataFileNo on the first enabled board, earlier channel settings
// are replaced by defaults.
void DefaultChannelsConfig(TChannelsArray& Channels, const TBoardArray& Board,
                           const std::vector<std::uint32_t>& Colors) {
  if (Board.empty()) {
    Channels.clear();
    return;
  }
  std::size_t p = 0;
  bool first = true;
  std::size_t firstCount = 0;
  // Taken before the first resize, because afterwards new elements could not be told from old
  // ones.
  const std::size_t oldSize = Channels.size();
  for (std::size_t i = 0; i < Board.size(); ++i) {
    const TBoardRecord& b = Board[i];
    if (!b.Enabled) continue;
    std::int32_t n[2];
    for (int t = 0; t < 2; ++t)
      n[t] = ChannelCountOfType(b.AnalogInputCapabilities[static_cast<std::size_t>(t)],
                                b.AnalogInputSettings.ChannelType[static_cast<std::size_t>(t)]);
    // Voltage and current share the same input positions, so the larger count decides. With 4
    // voltage and 8 current channels, positions 0 to 3 measure voltage and 4 to 7 current.
    const std::int32_t D = std::max(n[0], n[1]);
    const std::int32_t v = n[0];
    Channels.resize(p + static_cast<std::size_t>(D));
    if (first) {
      firstCount = static_cast<std::size_t>(D);
      first = false;
    }
    for (std::int32_t o = 0; o < D; ++o) {
      const std::size_t j = p + static_cast<std::size_t>(o);
      TChannelsElement& c = Channels[j];
      // Saved before the element is reset below. If the list had 8 channels and the first enabled
      // board has 16, channels 0 to 7 keep their file number and 8 to 15 get 0.
      const std::int32_t keepFile = (j < oldSize && j < firstCount) ? c.DataFileNo : 0;
      c = TChannelsElement{};
      c.DataFileNo = keepFile;
      const std::string number = std::to_string(j + 1);
      // Pads to two digits, so index 8 becomes "Channel 09" and index 9 "Channel 10". Numbering
      // runs on across boards.
      c.Name = "Channel " + (j + 1 < 10 ? "0" + number : number);
      c.BoardName = b.Name;
      // Position in the full board array, with disabled boards counted, so it can be used directly
      // as an index.
      c.BoardNo = static_cast<std::int32_t>(i);
      c.SubSystemNo = 0;
      c.MeasType = o < v ? 0 : 1;
      c.InterfacePoint = o;
      const TAnalogInputCapabilitiesRecord& r =
          b.AnalogInputCapabilities[static_cast<std::size_t>(c.MeasType)];
      c.Gain = r.Gains.empty() ? 1.0 : r.Gains[0];
      c.Filter = r.Filters.empty() ? 0.0 : r.Filters[0];
      c.CalibFunction = "1.0*X+0.0";
      c.WaveGauge = true;
      c.MeasOffset = true;
      // Colours repeat when there are more channels than entries; the check for an empty list
      // prevents a modulo by zero.
      c.Color = Colors.empty() ? 0 : static_cast<TColor>(Colors[j % Colors.size()]);
    }
    p += static_cast<std::size_t>(D);
  }
}

// Switches delayed start off and points the trigger at the first board. Without boards, the fields
// after the two flags keep the caller's values.
void DefaultDelayedStartConfig(const TBoardArray& Boards, TDelayedStartConfig& C) {
  C.Enabled = false;
  C.UseOnlyFirstTestBatchMode = false;
  if (Boards.empty()) return;
  C.BoardNo = 0;
  // Type 1 is chosen when the first board has at least one digital input subsystem, otherwise type
  // 0.
  C.TriggerType = Boards[0].DigitalInputCapabilities.NumberOfSubSystems >= 1 ? 1 : 0;
  C.SubSystemNo = 0;
  C.InterfacePoint = 0;
  C.TriggerModeAnalog = 0;
  C.TriggerValueDigital = 1;
}

namespace {

// Indexed by input type; the same index is used for NIChannels and NoInputChannels.
constexpr std::int32_t kGaugeTerminalConfigs[] = {nidaqmx::Val_RSE, nidaqmx::Val_NRSE,
                                                  nidaqmx::Val_Diff, nidaqmx::Val_PseudoDiff};

// Uses the supplied backend, or the default constructor when the pointer is null. The backend is
// passed by reference and stays the caller's property.
std::unique_ptr<TDXDataTranslation> GaugeBoard(TOpenLayersBackend* Backend) {
  return Backend ? std::make_unique<TDXDataTranslation>(*Backend)
                 : std::make_unique<TDXDataTranslation>();
}

}  // namespace

// Lists boards for one manufacturer. Data Translation yields names only, while NI also fills
// product type, serial number and range, all with the same index as Names. An unknown source gives
// an empty result.
TGaugeBoardList DetectGaugeBoards(std::int32_t Source, TOpenLayersBackend* Backend) {
  TGaugeBoardList out;
  if (Source == kManufacturerDT) {
    TDynamicVectorString drivers;
    try {
      GaugeBoard(Backend)->GetBoards(out.Names, drivers);
    } catch (const std::exception&) {
      // GetBoards may have added names before it threw, so a partial list is discarded and a
      // failure looks the same as no boards.
      out.Names.clear();
    }
  } else if (Source == kManufacturerNI) {
    if (!NIDAQmxLoaded) {
      // Lets the caller tell a missing driver apart from a driver that found no devices.
      out.DriverMissing = true;
      return out;
    }
    std::vector<char> buffer(kNIBufferSize, 0);
    ni::GetSysDevNames(buffer.data(), 10001);
    NIBufferToStringList(buffer.data(), buffer.size(), out.Names);
    const std::size_t n = out.Names.size();
    out.ProductType.assign(n, {});
    out.SerialNumber.assign(n, 0);
    out.LowerRange.assign(n, 0.0);
    out.UpperRange.assign(n, 0.0);
    for (std::size_t d = 0; d < n; ++d) {
      const char* device = out.Names[d].c_str();
      // One byte larger than the size given to the driver, so the text always ends in a zero.
      std::vector<char> product(1001, 0);
      ni::GetDevProductType(device, product.data(), 1000);
      out.ProductType[d] = std::string(product.data());
      std::uint32_t serial = 0;
      ni::GetDevSerialNum(device, &serial);
      out.SerialNumber[d] = static_cast<std::int32_t>(serial);
      std::vector<double> ranges(1001, 0.0);
      ni::GetDevAIVoltageRngs(device, ranges.data(), 1001);
      // The values come as lower and upper pairs, but minimum and maximum can be taken value by
      // value. Two zeros in a row end the list: -5, 5, -10, 10, 0, 0 gives -10..10.
      for (std::size_t i = 0; i + 1 < ranges.size(); ++i) {
        if (ranges[i] == 0.0 && ranges[i + 1] == 0.0) break;
        out.LowerRange[d] = std::min(out.LowerRange[d], ranges[i]);
        out.UpperRange[d] = std::max(out.UpperRange[d], ranges[i]);
      }
    }
  }
  return out;
}

// Finds the connection types and channel counts of one board. Driver exceptions in the Data
// Translation branch reach the caller, unlike in DetectGaugeBoards.
TGaugeBoardInputs GaugeBoardInputs(std::int32_t Source, const std::string& Board,
                                   TOpenLayersBackend* Backend) {
  TGaugeBoardInputs out;
  if (Source == kManufacturerDT) {
    auto dt = GaugeBoard(Backend);
    dt->SetDevice(Board);
    dt->SetSubSystem(TDXSubSystem::susAd);
    TSubSystemCapabilities caps{};
    dt->GetSubSystemCapabilities(caps);
    if (caps[12]) out.InputTypes.push_back(0);
    if (caps[13]) out.InputTypes.push_back(2);
    // Ordered by input type, so 16 single-ended and 8 differential inputs give {16, 0, 8, 0}.
    out.NoInputChannels = {static_cast<std::int32_t>(caps[0]), 0,
                           static_cast<std::int32_t>(caps[1]), 0};
  } else if (Source == kManufacturerNI) {
    std::vector<char> buffer(kNIBufferSize, 0);
    ni::GetDevAIPhysicalChans(Board.c_str(), buffer.data(), 10001);
    TDynamicVectorString physical;
    NIBufferToStringList(buffer.data(), buffer.size(), physical);
    for (const std::string& ch : physical)
      for (std::size_t k = 0; k < 4; ++k) {
        // Same trial method as in DetectNIBoards, but with a fixed range of -10 to 10 V. A channel
        // can end up in several lists, one per configuration it accepts.
        TNITaskHandle task = nullptr;
        if (ni::CreateTask("", &task) == 0) {
          if (ni::CreateAIVoltageChan(task, ch.c_str(), "", kGaugeTerminalConfigs[k], -10.0, 10.0,
                                      nidaqmx::Val_Volts, nullptr) == 0)
            out.NIChannels[k].push_back(ch);
          ni::ClearTask(task);
        }
      }
    // Types are added in ascending order and only when they have channels; list sizes of 16, 16, 8
    // and 0 give the types 0, 1 and 2.
    for (std::size_t k = 0; k < 4; ++k) {
      out.NoInputChannels[k] = static_cast<std::int32_t>(out.NIChannels[k].size());
      if (!out.NIChannels[k].empty()) out.InputTypes.push_back(static_cast<std::int32_t>(k));
    }
  }
  return out;
}
