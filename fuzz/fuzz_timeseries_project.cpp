// The readers of Time Series Analysis project sections over arbitrary bytes: the current section
// in each version gate layout, the 2.56-3.2 readers (binary and text) and the 2.55-and-below text
// reader, on raw bytes and on damaged copies of well-formed old files. Each either fills a
// project or raises its format error; no out-of-range access, no unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/timeseries/timeseries_project.h"
#include "analysis/timeseries/timeseries_project_old.h"
#include "analysis/timeseries/timeseries_project_old_test_writer.h"
#include "types/errors.h"

namespace {

// A well-formed old file of the version and data type picked by `pick`, damaged by `edits`:
// pairs of (offset, xor) bytes, then cut at a length taken from the first two bytes.
std::string DamagedOldFile(std::uint8_t pick, const std::uint8_t* edits, std::size_t n) {
  static constexpr double kOld[] = {2.56, 2.6, 2.67, 2.7, 2.74, 2.78, 2.91, 2.961, 3.2};
  TOldTestFile f;
  f.Version = kOld[pick % (sizeof kOld / sizeof kOld[0])];
  f.StoredDataType = (pick / 9) % 5;
  f.Text = (pick / 45) % 2 != 0;
  std::string bytes = WriteOldTestFile(f);
  if (n >= 2) {
    const std::size_t cut =
        (static_cast<std::size_t>(edits[0]) << 8 | edits[1]) % (bytes.size() + 1);
    for (std::size_t k = 2; k + 1 < n; k += 2) {
      const std::size_t at = (static_cast<std::size_t>(edits[k]) * 31 + k) % bytes.size();
      bytes[at] = static_cast<char>(bytes[at] ^ edits[k + 1]);
    }
    if (edits[0] & 0x80) bytes.resize(cut);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static constexpr double kVersions[] = {3.21,  3.591, 3.593, 3.61,  3.669, 3.712,
                                         3.844, 3.855, 3.856, 3.857, 3.863, 3.9};
  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  TTimeSeriesProject P;
  try {
    switch (data[0] % 5) {
      case 0: {
        const double v = kVersions[data[1] % (sizeof kVersions / sizeof kVersions[0])];
        TMyFileStream s(rest);
        ReadTimeSeriesSection(s, P, v, "p.MGP", {});
        break;
      }
      case 1:
        ReadTimeSeriesProject320AndBelow(rest, data[1] % 2, P, {});
        break;
      case 2:
        ReadTimeSeriesProject255AndBelow(rest, P);
        break;
      case 3: {
        const std::string bytes = DamagedOldFile(data[1], data + 2, size - 2);
        ReadTimeSeriesProject320AndBelow(bytes, (data[1] / 45) % 2, P, {});
        break;
      }
      default:
        ReadTimeSeriesProject255AndBelow("Marelog2 Project\r\nVersion: 2.5" +
                                             std::to_string(data[1] % 6) +
                                             "\r\nTime Series Analysis\r\n" + rest,
                                         P);
        break;
    }
  } catch (const EMarelogError&) {
  }
  return 0;
}
