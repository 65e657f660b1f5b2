// The gauge set-up file reader over arbitrary bytes: it either yields gauges or raises its
// format error, and a parsed array applies to a data file without fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/directional/gauge_setup_file.h"
#include "types/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const WaveGaugeRecordArray gauges = ParseGaugeSetupText(text);
    std::vector<TGaugeSetupTarget> targets(1);
    targets[0].TotalChanNo = 8;
    WaveGaugeArray arrays(1);
    ApplyGaugeSetup(gauges, targets, {0}, false, arrays);
  } catch (const EMarelogError&) {
  }
  return 0;
}
