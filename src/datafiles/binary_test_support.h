#pragma once
// Fixture builders shared by the tests of the binary data-file readers.
#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "datafiles/kvx_channel_files.h"
#include "datafiles/kvx_header.h"
#include "types/main_settings.h"

namespace marelog::testing {

// A binary data file: header lines (each ended by LF), divisor word, channel count word, then
// `records` records whose value for channel c (from 1) of record r is Value(r, c).
inline std::string BinaryFileBytes(const std::vector<std::string>& headerLines,
                                   std::uint16_t divisor, std::uint16_t channels,
                                   std::int64_t records,
                                   float (*Value)(std::int64_t, int) = nullptr) {
  std::string bytes;
  for (const auto& line : headerLines) bytes += line + "\n";
  auto word = [&](std::uint16_t w) {
    bytes += static_cast<char>(w & 0xFF);
    bytes += static_cast<char>(w >> 8);
  };
  word(divisor);
  word(channels);
  for (std::int64_t r = 0; r < records; ++r) {
    for (int c = 1; c <= channels; ++c) {
      const float v = Value ? Value(r, c) : static_cast<float>(r * 10 + c);
      std::uint32_t bits;
      std::memcpy(&bits, &v, 4);
      for (int b = 0; b < 4; ++b) bytes += static_cast<char>((bits >> (8 * b)) & 0xFF);
    }
  }
  return bytes;
}

// A zip archive holding the given (name, contents) members.
inline void MakeZipArchive(const std::filesystem::path& file,
                           const std::vector<std::pair<std::string, std::string>>& members) {
  int error = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, data] : members) {
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    ASSERT_NE(src, nullptr);
    ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

// 16-bit little-endian counts, as a KVX channel file holds them.
inline std::string CountBytes(const std::vector<std::int32_t>& counts) {
  std::string bytes;
  for (const std::int32_t c : counts) {
    const auto u = static_cast<std::uint16_t>(c);
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

// A KVX set at 50 Hz of one channel "Ch<n>" per row of Rows (a range of 32768 counts over 2 V,
// calibration 1.0*X), written to File; its header as read back.
inline TDataFileTestParameters WriteKVXSetOf(const std::filesystem::path& File,
                                             const TDynamicMatrix& Rows) {
  ChannelArray table(Rows.size());
  for (std::size_t c = 0; c < table.size(); ++c) {
    table[c].ChannelNo = static_cast<std::int32_t>(c + 1);
    table[c].ChannelName = "Ch" + std::to_string(c + 1);
    table[c].Range = 32768;
    table[c].RangeVolt = 2.0;
    table[c].CalibFunction = "1.0*X";
  }
  bool clipped = false;
  std::atomic<double> progress{0.0};
  WriteKVXDataFile(File.string(), "recorded", 50.0, {}, table, Rows, clipped, progress);
  TDataFileTestParameters p;
  std::int32_t gamma = 0;
  ReadKVXHeader(File.string(), p, gamma, MainSettings());
  return p;
}

}  // namespace marelog::testing
