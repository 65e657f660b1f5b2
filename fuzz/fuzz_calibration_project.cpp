// The Wave Gauge Calibration project reader over arbitrary bytes, in the binary and the text
// form, and over damaged copies of a well-formed measured project: each either fills a project
// or answers with the format error; no out-of-range access, no unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "calibration/calibration_project.h"
#include "damage_bytes.h"
#include "types/errors.h"

namespace {

struct TSilentPrompt : TUserPrompt {
  TPromptAnswer Ask(const std::string&, TPromptKind, TPromptButtons) override {
    return TPromptAnswer::Yes;
  }
};

std::string WellFormed() {
  TWaveGaugeCalibrationProject P;
  P.NoDataFiles = 2;
  P.DataFileNames = {"/d/a.dat", "/d/b.dat"};
  P.EditNoPoints = "3";
  P.TimeStartTexts = {"0", "20", "40"};
  P.TimeEndTexts = {"10", "30", "50"};
  P.PositionTexts = {"0", "0.1", "0.2"};
  P.FilesTestParameters.resize(2);
  P.HeadLineNo = {1, 2};
  P.SampleFreq = {10, 20};
  P.GaugeChannelNo = {{1}, {1, 2}};
  P.PosTimeStart = {{0, 0}, {20, 20}, {40, 40}};
  P.PosTimeEnd = {{10, 10}, {30, 30}, {50, 50}};
  P.Reliabillity = {0, 1, 2};
  P.MeanPos.assign(3, TDynamicVector{1, 2, 3});
  P.VarPos.assign(3, TDynamicVector{0, 0, 0});
  P.FileNameVector = {"/d/a.dat", "/d/b.dat", "/d/b.dat"};
  P.ChannelNoVec = {1, 1, 2};
  P.OutputVisible = true;
  TMyFileStream s;
  WriteProjectHeader(s, kWaveGaugeCalibrationProjectType, 0, "/p/x.mgp");
  WriteWaveGaugeCalibrationContent(s, P);
  return s.Bytes();
}

void Open(const std::string& bytes, std::int32_t format) {
  try {
    TWaveGaugeCalibrationProject P;
    TProjectFileState state;
    TSilentPrompt prompt;
    OpenWaveGaugeCalibrationProjectBytes(bytes, format, P, state, prompt);
  } catch (const EMarelogError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  Open(raw, 0);
  Open(raw, 1);
  if (size >= 2) {
    static const std::string good = WellFormed();
    std::string bytes = good;
    DamageBytes(bytes, data, size);
    Open(bytes, 0);
  }
  return 0;
}
