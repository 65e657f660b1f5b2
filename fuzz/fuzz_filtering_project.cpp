// The Filtering project reader over arbitrary bytes, in the binary and the text form, and over
// damaged copies of a well-formed project: each either fills a project or raises its format
// error; no out-of-range access, no unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "damage_bytes.h"
#include "processing/filtering_project.h"
#include "types/errors.h"

namespace {
std::string WellFormed() {
  TFilteringProject P;
  P.Model.Files.FileNames = {"/d/a.dat", "/d/b.dat"};
  P.Model.Files.FilesTestParameters.resize(2);
  P.Model.Files.HeadLineNo = {1, 2};
  P.Model.Files.SampleFreq = {10.0, 20.0};
  P.Model.Files.Gauge1ChannelNo = {{1, 2}, {3}};
  P.Model.Files.Offset = {{0.1, 0.2}, {0.3}};
  P.Model.Files.Gauge1CalibFunction = {{"X", "2*X"}, {"X"}};
  P.Model.FilterCoefs = {0.25, 0.5, 0.25};
  P.ResultsVisible = true;
  P.Records.resize(2);
  P.PlotItems = {"a.dat", "b.dat"};
  P.PlotIndex = 1;
  P.Data = {{{1.0, 2.0}}, {}};
  P.FiltData = {{{1.5, 2.5}}, {}};
  return FilteringProjectBytes(P, 0, "/p/x.mgp");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  for (std::int32_t format : {0, 1}) {
    try {
      TFilteringProject P;
      ReadFilteringProject(raw, format, P);
    } catch (const EMarelogError&) {
    }
  }
  if (size >= 2) {
    static const std::string good = WellFormed();
    std::string bytes = good;
    DamageBytes(bytes, data, size);
    try {
      TFilteringProject P;
      ReadFilteringProject(bytes, 0, P);
    } catch (const EMarelogError&) {
    }
  }
  return 0;
}
