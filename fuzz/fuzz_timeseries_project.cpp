// The reader of Time Series Analysis project sections over arbitrary bytes, as each version gate
// layout: it either fills a project or raises its format error; no out-of-range access, no
// unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/timeseries/timeseries_project.h"
#include "types/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr double kVersions[] = {3.21,  3.591, 3.593, 3.61,  3.669, 3.712,
                                         3.844, 3.855, 3.856, 3.857, 3.863, 3.9};
  const double v = kVersions[data[0] % (sizeof kVersions / sizeof kVersions[0])];
  TMyFileStream s(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  TTimeSeriesProject P;
  try {
    ReadTimeSeriesSection(s, P, v, "p.MGP", {});
  } catch (const EMarelogError&) {
  }
  return 0;
}
