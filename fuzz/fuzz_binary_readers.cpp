// Feeds arbitrary bytes to the readers of binary data files, KVX/DTX headers and channel files,
// replay headers and the recognition: each must either deliver a consistent result or raise
// the program's error, never crash, hang or allocate beyond what the bytes can justify.
#include <stdlib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "datafiles/binary_data_file.h"
#include "datafiles/file_recognition.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/kvx_header.h"
#include "datafiles/replay_files.h"
#include "types/errors.h"

namespace {

// One work folder per run, removed when the program ends.
struct TWorkFolder {
  std::string path;
  // mkdtemp replaces the XXXXXX inside the string's own buffer, so path holds the real folder name
  // afterwards. Without a folder no input could be tested, hence the abort.
  TWorkFolder() {
    path = (std::filesystem::temp_directory_path() / "fuzz-binary-XXXXXX").string();
    if (mkdtemp(path.data()) == nullptr) std::abort();
  }
  // The error_code overload reports a failed removal without throwing; an exception leaving a
  // destructor would terminate the program.
  ~TWorkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The folder is made on the first call and shared by all later inputs, which overwrite the same
// files in it.
const std::string& Folder() {
  static const TWorkFolder folder;
  return folder.path;
}

// Truncation keeps a longer previous input from leaving its tail behind. The temporary stream
// closes at the end of the statement, so the bytes are on disk before a reader opens the file.
void Write(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A successful read must give one row per requested channel and at least one sample. It aborts
// rather than throws, so that no handler can swallow the failure.
void CheckRows(const TDynamicMatrix& data, std::size_t rows, std::int32_t n) {
  if (data.size() != rows || n < 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The parameter bytes stay part of the file, so the options vary together with its first two
  // bytes; missing bytes count as 0.
  const std::uint8_t p0 = size > 0 ? data[0] : 0, p1 = size > 1 ? data[1] : 0;
  TMainSettings settings;
  settings.TempDir = Folder() + "/";
  const std::string file = Folder() + "/f.kvx";
  Write(file, data, size);
  std::atomic<double> progress{0};
  std::atomic<bool> stop{false};

  // Each reader has its own try block, so an error in one does not keep the others from running on
  // the same bytes.
  try {
    TDynamicVector offset;
    TDynamicMatrix rows;
    TSampleReadResult read{.Data = rows, .Offset = offset};
    // With p0 = 45 and p1 = 23 this skips 5 head lines, 3 points at the start and 4 at the end,
    // passes 1 for SkipEveryXXPoints, caps the read at 7 points and removes the mean.
    ReadBinarySamples({.FileName = file,
                       .ChannelNos = {1, 2},
                       .CalibFunctions = {"X", "2*X"},
                       .HeadLineNo = p0 % 8,
                       .PointsToSkipStart = p1 % 5,
                       .PointsToSkipEnd = (p1 / 5) % 5,
                       .SkipEveryXXPoints = p0 / 32,
                       .MaxPoints = (p1 & 1) ? 7 : 0,
                       .RemoveMean = (p0 & 8) != 0,
                       .Settings = settings},
                      read, progress, stop);
    CheckRows(rows, 2, read.N);
    // Here every row must be exactly N long, which is stricter than the check on the channel files
    // below.
    for (const auto& row : rows) {
      if (row.size() != static_cast<std::size_t>(read.N)) std::abort();
    }
  } catch (const EMarelogError&) {
  }

  try {
    TDataFileTestParameters p;
    std::int32_t gamma = 0;
    ReadKVXHeader(file, p, gamma, settings);
    // Callers may index Channel up to TotalChanNo, so a header that is accepted must keep the two
    // equal.
    if (p.TotalChanNo != static_cast<std::int32_t>(p.Channel.size())) std::abort();
  } catch (const EMarelogError&) {
  }

  try {
    TDataFileTestParameters p;
    ReadSorvexReplayHeader(file, p.ExtendedFileFormatInfo, p.HeadLineNo, p.TotalChanNo,
                           p.SampleFreq, p.Channel, p.FirstColumnTime, settings);
  } catch (const EMarelogError&) {
  }

  // The same bytes as the samples of channel 1 of a set.
  Write(Folder() + "/f.k01", data, size);
  // FileName still names the .kvx file, while the samples come from the .k01 file beside it. With
  // p1 = 23, SkipStoreXXPoints is 1, KVXFormat is 2 and at most 5 points are asked for.
  try {
    TDynamicVector offset;
    TDynamicMatrix rows;
    TSampleReadResult read{.Data = rows, .Offset = offset};
    ReadKVXSamples({.FileName = file,
                    .ChannelNos = {1},
                    .CalibFunctions = {"X"},
                    .PointsToSkipStart = p0 % 7,
                    .PointsToSkipEnd = p1 % 7,
                    .SkipEveryXXPoints = (p0 / 8) % 4,
                    .MaxPoints = (p1 & 2) ? 5 : 0,
                    .RemoveMean = (p0 & 4) != 0,
                    .Settings = settings},
                   {.SkipStoreXXPoints = {(p1 / 16) % 3},
                    .Ranges = {(p0 & 1) ? 65536 : 32768},
                    .RangeVolts = {10.0},
                    .KVXFormat = p1 % 3},
                   read, progress, stop);
    // This reader can also report failure through the Error flag without throwing; the rows are
    // then left unchecked.
    if (!read.Error) {
      CheckRows(rows, 1, read.N);
      if (rows[0].size() > static_cast<std::size_t>(read.N)) std::abort();
    }
  } catch (const EMarelogError&) {
  }

  try {
    TDataFileTestParameters p;
    FindFileFormat(file, p, settings);
  } catch (const EMarelogError&) {
  }
  return 0;
}
