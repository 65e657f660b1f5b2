// The Compare Signals and Modify Signals project readers over arbitrary bytes, in the binary and
// the text form, and over damaged copies of well-formed projects: each either fills its project
// or raises its format error; no out-of-range access, no unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "damage_bytes.h"
#include "processing/compare_project.h"
#include "processing/modify_project.h"
#include "types/errors.h"

namespace {

std::string WellFormedCompare(std::int32_t format) {
  TCompareSignalsProject P;
  P.Signal[0].EditDataFiles = "/d/a.dat";
  P.Signal[0].ChannelItems = {"01", "02"};
  P.Signal[0].ChannelIndex = 1;
  P.Arrays.Channel[1].resize(1);
  P.ResultsShown = true;
  for (auto& s : P.Series) s = {{0.0f, 1.0f}, {0.5f, 2.0f}};
  P.TimeDomainEdits.assign(21, "1");
  return CompareProjectBytes(P, format, "/p/c.mgp");
}

std::string WellFormedModify(std::int32_t format) {
  TModifySignalModel M;
  TBatchFileArrays& F = M.Files();
  F.FileNames = {"/d/a.dat", "/d/b.dat"};
  F.FilesTestParameters.resize(2);
  F.FilesTestParameters[1].Channel.resize(2);
  F.HeadLineNo = {1, 2};
  F.SampleFreq = {10.0, 20.0};
  F.Gauge1ChannelNo = {{1, 2}, {3}};
  F.Offset = {{0.1, 0.2}, {0.3}};
  F.Gauge1CalibFunction = {{"X", "2*X"}, {"X"}};
  M.Records.resize(2);
  return ModifyProjectBytes(M, format, "/p/m.mgp");
}

void ReadBoth(const std::string& bytes, std::int32_t format) {
  try {
    TCompareSignalsProject P;
    TCompareProjectOpen o;
    ReadCompareProject(bytes, format, P, o);
  } catch (const EMarelogError&) {
  }
  try {
    TModifySignalModel M;
    TModifyProjectOpen o;
    ReadModifyProject(bytes, format, M, o);
  } catch (const EMarelogError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  for (std::int32_t format : {0, 1}) ReadBoth(raw, format);
  if (size >= 3) {
    static const std::string good[4] = {WellFormedCompare(0), WellFormedCompare(1),
                                        WellFormedModify(0), WellFormedModify(1)};
    const std::size_t which = data[2] % 4;
    std::string bytes = good[which];
    DamageBytes(bytes, data, size, 3);
    ReadBoth(bytes, static_cast<std::int32_t>(which % 2));
  }
  return 0;
}
