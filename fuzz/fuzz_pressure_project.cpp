// The Convert Pressure to Elevation project reader over arbitrary bytes, in the binary and the
// text form, and over damaged copies of a well-formed project: each either fills a project or
// raises its format error; no out-of-range access, no unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "damage_bytes.h"
#include "processing/pressure_project.h"
#include "types/errors.h"

namespace {
std::string WellFormed() {
  TPressureProject P;
  P.Model.Files.FileNames = {"/d/a.dat", "/d/b.dat"};
  P.Model.Files.FilesTestParameters.resize(2);
  P.Model.Files.HeadLineNo = {1, 2};
  P.Model.Files.SampleFreq = {10.0, 20.0};
  P.Model.Files.Gauge1ChannelNo = {{1, 2}, {3}};
  P.Model.Files.Offset = {{0.1, 0.2}, {0.3}};
  P.Model.Files.Gauge1CalibFunction = {{"X", "2*X"}, {"X"}};
  P.Model.WaterDepth = {{0.5, 0.5}, {0.6}};
  P.Model.ElevationPressure = {{0.1, 0.1}, {0.1}};
  P.ResultsVisible = true;
  P.Records.resize(2);
  P.ResultItems = {"a.dat Ch: 1", "a.dat Ch: 2", "b.dat Ch: 3"};
  P.SelectedItem = 1;
  P.TargetPoints = {{0.1f, 0.2f}};
  P.EtaArray = {{1.0f, 2.0f}, {}, {3.0f}};
  return PressureProjectBytes(P, 0, "/p/x.mgp");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  for (std::int32_t format : {0, 1}) {
    try {
      TPressureProject P;
      TPressureOpen o;
      ReadPressureProject(raw, format, P, o);
    } catch (const EMarelogError&) {
    }
  }
  if (size >= 2) {
    static const std::string good = WellFormed();
    std::string bytes = good;
    DamageBytes(bytes, data, size);
    try {
      TPressureProject P;
      TPressureOpen o;
      ReadPressureProject(bytes, 0, P, o);
    } catch (const EMarelogError&) {
    }
  }
  return 0;
}
