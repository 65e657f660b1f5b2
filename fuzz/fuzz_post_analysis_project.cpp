// The reader of "Post Analyses" projects over arbitrary bytes, in both forms, and over damaged
// copies of well-formed files of each version layout. It either reads the steps or reports
// Error; it never raises for a file it could open, reads out of range or allocates without bound.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "automation/post_analysis_project.h"

namespace {

std::filesystem::path ScratchFile() {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("marelog_fuzz_post_" + std::to_string(::getpid()) + ".MGP");
  return file;
}

TDynamicVectorDataAcqPostAnalysisOptions TwoSteps() {
  TDataAcqPostAnalysisOptions a = NewPostAnalysisStep("/p/a.MGP", 0);
  a.ExportFreqDomain1 = true;
  a.ExportFreqDomainFileName1 = "[FILENAME].txt";
  TDataAcqPostAnalysisOptions b = NewPostAnalysisStep("/bin/prog", -1);
  b.InputFileIndex = 1;
  return {a, b};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr double kVersions[] = {3.46, 3.5, 3.722, 3.79, 3.8, 3.863, 3.9};
  const std::int32_t format = data[0] & 1;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 2) {
    // A well-formed file damaged by the input: xor pairs after a cut length.
    std::string good = PostAnalysisProjectBytes(
        TwoSteps(), format, kVersions[(data[0] >> 2) % (sizeof kVersions / sizeof kVersions[0])]);
    for (std::size_t k = 2; k + 1 < bytes.size(); k += 2) {
      const std::size_t at =
          (static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[k])) * 31 + k) % good.size();
      good[at] = static_cast<char>(good[at] ^ bytes[k + 1]);
    }
    if (bytes.size() >= 2 && (bytes[0] & 0x80))
      good.resize((static_cast<std::uint8_t>(bytes[0]) << 8 | static_cast<std::uint8_t>(bytes[1])) %
                  (good.size() + 1));
    bytes = good;
  }
  {
    std::ofstream out(ScratchFile(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  TDynamicVectorDataAcqPostAnalysisOptions options;
  std::int32_t projectFormat = 0;
  bool newer = false, error = false;
  double version = 0.0;
  ReadPostAnalysisOptions(ScratchFile(), format, false, options, projectFormat, newer, error,
                          version);
  return 0;
}
