// The Data Acquisition project reader over arbitrary bytes, in the binary and the text form,
// and over damaged copies of a well-formed project: each either fills the set-up or raises its
// format error; no out-of-range access, no unbounded allocation, no index the run would use
// outside its list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "acquisition/acquisition_project.h"
#include "types/errors.h"

namespace {
std::string WellFormed(std::int32_t format) {
  TAcquisitionSetup s;
  s.DemoBoards.assign(1, TBoardRecord{});
  s.DemoBoards[0].Name = "Marelog DEMO BOARD";
  s.DemoBoards[0].AnalogInputCapabilities[0].NoChannelsDifferential = {8};
  s.DemoBoards[0].AnalogInputSettings.ChannelType = {2, 0};
  s.DemoBoards[0].DigitalInputCapabilities.NumberOfSubSystems = 1;
  s.DemoBoards[0].DigitalInputCapabilities.Resolution = {8};
  s.Channels.resize(2);
  s.Channels[1].InterfacePoint = 1;
  s.OutputRulesPumpControl.resize(1);
  s.BatchList.resize(1);
  s.BatchList[0].TestDescription = {"a", "b"};
  s.LastActive = {true, false};
  return AcquisitionProjectBytes(s, format);
}

void Read(const std::string& bytes, std::int32_t format) {
  try {
    TAcquisitionSetup s;
    TAcquisitionProjectExtras x;
    bool newer = false;
    ReadAcquisitionProjectBytes(bytes, format, s, x, newer);
    CheckAcquisitionSetupIndices(s);
  } catch (const EMarelogError&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  for (std::int32_t format : {0, 1}) {
    Read(raw, format);
    // The input also damages a well-formed file: each pair of bytes is a position and a value.
    std::string damaged = WellFormed(format);
    for (std::size_t i = 0; i + 1 < size && !damaged.empty(); i += 2)
      damaged[data[i] * 131u % damaged.size()] = static_cast<char>(data[i + 1]);
    Read(damaged, format);
  }
  return 0;
}
