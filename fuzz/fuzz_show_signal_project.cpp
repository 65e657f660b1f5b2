// The Show Sampled Signal project reader over arbitrary bytes, in the binary and the text form,
// and over damaged copies of a well-formed project with a plot and its chart block: each either
// fills a project or answers with the format error; no out-of-range access, no unbounded
// allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "calibration/show_signal_project.h"
#include "damage_bytes.h"
#include "types/errors.h"

namespace {

struct TSilentPrompt : TUserPrompt {
  TPromptAnswer Ask(const std::string&, TPromptKind, TPromptButtons) override {
    return TPromptAnswer::Yes;
  }
};

std::string WellFormed() {
  TShowSignalProject P;
  P.Model.FileName = "/d/a.dat";
  P.Model.In.EditDataFiles = "/d/a.dat";
  P.Model.In.EditGauge1CoulumnNo = "1;2";
  P.Model.FileTestParameters.FormatDataFile = "ASCII";
  P.Model.FileTestParameters.TotalChanNo = 2;
  P.Model.FileTestParameters.Channel.resize(2);
  P.Model.Gauge1ChannelNo = {{1, 2}};
  P.Model.Gauge1CalibFunction = {{"X", "2*X"}};
  P.Model.Offset = {{0.0, 0.1}};
  P.OutputVisible = true;
  P.Chart.Title = "t";
  P.Chart.Series.resize(2);
  P.SeriesVisible = {true, false};
  P.Data = {{1.0f, 2.0f}, {3.0f}};
  P.NoDataPerPage = 100;
  TMyFileStream s;
  WriteProjectHeader(s, kShowSignalProjectType, 0, "/p/x.mgp");
  WriteShowSignalContent(s, P);
  return s.Bytes();
}

void Open(const std::string& bytes, std::int32_t format) {
  try {
    TShowSignalProject P;
    TProjectFileState state;
    TSilentPrompt prompt;
    OpenShowSignalProjectBytes(bytes, format, P, state, prompt);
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
