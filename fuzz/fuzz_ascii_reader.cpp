// Random text through the ASCII header readers, the sample reader and a conversion of what the
// recognition found: no crash, no hang, no allocation beyond what the file can hold, and no
// more samples or header lines than the limits allow.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "datafiles/ascii_header.h"
#include "datafiles/ascii_samples.h"
#include "datafiles/data_file_conversion.h"
#include "datafiles/file_recognition.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-ascii-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

struct TSilentPrompt : TUserPrompt {
  TPromptAnswer Ask(const std::string&, TPromptKind, TPromptButtons) override {
    return TPromptAnswer::OK;
  }
};

// The conversion reads and writes every sample: it runs on a prefix of the input, enough for
// the header forms and a few rows, so that the readers above see many inputs per second.
constexpr std::size_t kConvertedBytes = 2048;

// The recognised file (its first kConvertedBytes) converted to a KVX set, as the conversion
// window would run it.
void Convert(const std::uint8_t* data, std::size_t size, const TMainSettings& settings) {
  const std::string file = Folder() + "/convert.txt";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(data, 1, std::min(size, kConvertedBytes), f);
  std::fclose(f);
  TDataFileConversionState S;
  S.FileNames = {file};
  S.EditDataFilesText = file;
  S.NoDataFiles = 1;
  SizeConversionVectors(S);
  try {
    TDataFileTestParameters P;
    std::int32_t gammaType = -1;
    if (!FindFileFormat(file, P, gammaType, settings)) return;
    SetConversionFileParameters(S, 0, P, gammaType);
  } catch (const std::exception&) {
    return;
  }
  TSilentPrompt prompt;
  const TConversionRunResult result =
      RunDataFileConversion(S, TConversionOutput::Kvx, Folder() + "/out", settings, prompt);
  Check(result.Files.size() == 1);
  std::error_code ec;
  std::filesystem::remove_all(Folder() + "/out", ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // The first bytes choose the reading parameters; the rest is the file.
  const int headLines = data[0] % 8;
  const int skipEvery = data[1] % 3;
  const int maxPoints = data[2] % 50;
  const int channelPick = data[3];
  const std::string file = Folder() + "/input.txt";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data + 4, 1, size - 4, f);
  std::fclose(f);

  TMainSettings settings;
  settings.ASCIIMaxHeadLines = 20;
  settings.TempDir = Folder() + "/";
  const std::int32_t lineLimit = settings.ASCIIMaxHeadLines + 11;

  using THeaderReader = void (*)(const std::string&, std::string&, std::int32_t&, std::int32_t&,
                                 double&, ChannelArray&, bool&, const TMainSettings&);
  for (THeaderReader reader : {ReadAsciiStandardHeader, ReadAsciiWithSampleFreqHeader,
                               ReadCatmanAsciiHeader, ReadMarelog1AsciiHeader}) {
    std::string info;
    std::int32_t headLineNo = 0, totalChanNo = 0;
    double sampleFreq = 0.0;
    ChannelArray channel;
    bool firstColumnTime = false;
    try {
      reader(file, info, headLineNo, totalChanNo, sampleFreq, channel, firstColumnTime, settings);
    } catch (const std::exception&) {
      continue;
    }
    if (reader == ReadAsciiStandardHeader) Check(headLineNo >= 0 && headLineNo <= lineLimit);
    if (reader == ReadAsciiWithSampleFreqHeader) Check(headLineNo <= lineLimit + 1);
    Check(std::isfinite(sampleFreq));
  }
  try {
    TDataFileTestParameters p;
    std::int32_t gammaType = 0;
    ReadMarelogHeader(file, p, gammaType, settings);
    Check(p.TotalChanNo == static_cast<std::int32_t>(p.Channel.size()));
  } catch (const std::exception&) {
  }

  const TDynamicVectorInteger channels = {1 + channelPick % 3, 1 + channelPick / 3 % 4};
  const TDynamicVectorString calib = {"X", "X"};
  TDynamicVector offset;
  TDynamicMatrix rows;
  std::atomic<double> progress{0};
  std::atomic<bool> stop{false};
  TSampleReadResult read{.Data = rows, .Offset = offset};
  const std::int32_t& n = read.N;
  try {
    ReadAsciiSamples({.FileName = file,
                      .ChannelNos = channels,
                      .CalibFunctions = calib,
                      .HeadLineNo = headLines,
                      .PointsToSkipEnd = 1,
                      .SkipEveryXXPoints = skipEvery,
                      .MaxPoints = maxPoints,
                      .RemoveMean = true,
                      .Settings = settings},
                     read, progress, stop);
    Check(!read.Error && n >= 1);
    Check(maxPoints == 0 || n <= maxPoints);
    Check(rows.size() == 2 && rows[0].size() == static_cast<std::size_t>(n) &&
          rows[1].size() == static_cast<std::size_t>(n));
    for (const auto& row : rows) {
      for (double v : row) Check(std::isfinite(v));
    }
  } catch (const std::exception&) {
  }
  Convert(data + 4, size - 4, settings);
  return 0;
}
