/*
 * Hands out the calibrated samples of one data file, one channel position per request. The first
 * ReadChannel after construction or NextFile chooses the mode: if SharedPassPossible agrees,
 * ReadRows loads all positions into rows_, which then serve later requests. Otherwise, or once a
 * row is gone, ReadRows reads the one position through single_. ReadRows picks the sample reader
 * by format and sorts its missing-samples lines into missing_ for MissingSamples. This state has
 * no lock, so calls on one reader must not overlap; Progress and Stop are atomics that other
 * threads may use meanwhile.
 */
#include "analysis/timeseries/channel_reader.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "datafiles/ascii_samples.h"
#include "datafiles/binary_data_file.h"
#include "datafiles/kvx_channel_files.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

// Compares the beginning only, so longer names such as "BinaerGWK16BitMarelog" count as KVX too.
bool IsKVXFormat(const std::string& format) { return format.rfind("BinaerGWK16Bit", 0) == 0; }

// The shared pass holds every analysed channel at once; beyond this it reads channel by channel.
constexpr std::uintmax_t kSharedPassBytes = std::uintmax_t{512} << 20;

// Size of a file on disk, or nothing (zip members, missing files).
std::optional<std::uintmax_t> FileBytes(const std::string& name) {
  // The error_code overload reports a missing file without an exception. SharedPassPossible then
  // declines, and the single read is left to report the failure.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(name, ec);
  if (ec) return std::nullopt;
  return size;
}

}  // namespace

const ChannelRecord* FindChannelRecord(const ChannelArray& Channel, std::int32_t ChannelNo) {
  for (const ChannelRecord& c : Channel) {
    if (c.ChannelNo == ChannelNo) return &c;
  }
  return nullptr;
}

TChannelReader::TChannelReader(TChannelReadSetup Setup, const TMainSettings& Settings)
    : setup_(std::move(Setup)), settings_(Settings) {}

void TChannelReader::NextFile(TChannelReadSetup Setup) {
  setup_ = std::move(Setup);
  mode_ = TMode::Untried;
  for (TDynamicVector& row : rows_) row.clear();
  // Old lines would otherwise be told for the new file, since ASCII and binary reads never write
  // missing_.
  missing_.clear();
  passes_ = 0;
}

bool TChannelReader::SharedPassPossible() const {
  const std::size_t n = setup_.ChannelNos.size();
  // With fewer calibration functions than channels ReadRows would throw for the whole set; read
  // singly, the channels that have one can still succeed.
  if (n < 2 || setup_.CalibFunctions.size() < n) return false;
  const std::string& format = setup_.FormatDataFile;
  if (format == "ASCII" || format == "Binary") {
    // At most two doubles per stored byte (4-byte floats, text of at least 4 bytes a value).
    const auto bytes = FileBytes(setup_.FileName);
    // The limit is 256 MiB on disk: as 4-byte floats these are 64 Mi values, which take 512 MiB as
    // doubles.
    return bytes && *bytes <= kSharedPassBytes / 2;
  }
  if (!IsKVXFormat(format)) return false;
  // Channels stored at different rates give rows of different lengths: read them one by one.
  const ChannelRecord* first = FindChannelRecord(setup_.Channel, setup_.ChannelNos[0]);
  if (first == nullptr) return false;
  std::uintmax_t total = 0;
  std::optional<std::uintmax_t> firstBytes;
  for (const std::int32_t no : setup_.ChannelNos) {
    const ChannelRecord* c = FindChannelRecord(setup_.Channel, no);
    if (c == nullptr || c->SkipStoreXXPoints != first->SkipStoreXXPoints) return false;
    // 16-bit counts become 8-byte values.
    const auto bytes = FileBytes(FindKVXChannelFile(setup_.FileName, no));
    if (!bytes) return false;
    // One pass reads every row to the shortest file: a truncated channel file must not cut the
    // others.
    if (firstBytes && *firstBytes != *bytes) return false;
    firstBytes = bytes;
    total += 4 * *bytes;
  }
  // Two channel files of 64 MiB count as 2 * 4 * 64 = 512 MiB and just pass; a third of that size
  // rules the shared pass out.
  return total <= kSharedPassBytes;
}

// Positions are indices from 0 into setup_.ChannelNos, not channel numbers, and Rows[r] belongs to
// Positions[r]. A missing calibration function or KVX table entry throws before the file is read.
TChannelReadResult TChannelReader::ReadRows(const TDynamicVectorInteger& Positions,
                                            TDynamicMatrix& Rows, std::atomic<double>& Progress,
                                            const std::atomic<bool>& Stop) {
  TDynamicVectorInteger channelNos;
  TDynamicVectorString calib;
  TDynamicVector offsets;
  for (const std::int32_t p : Positions) {
    const std::size_t k = static_cast<std::size_t>(p);
    channelNos.push_back(setup_.ChannelNos[k]);
    if (k >= setup_.CalibFunctions.size()) {
      throw EMarelogError("No calibration function is given for channel " +
                          IntToStr(setup_.ChannelNos[k]));
    }
    calib.push_back(setup_.CalibFunctions[k]);
    offsets.push_back(k < setup_.Offsets.size() ? setup_.Offsets[k] : 0.0);
  }
  const bool removeMean = setup_.OffsetAdjustment == 1;
  const bool customOffset = setup_.OffsetAdjustment == 2;
  std::int32_t n = 0;
  bool failed = false;
  // The rows keep their capacity: the readers append to them.
  for (TDynamicVector& row : Rows) row.clear();
  const std::string& format = setup_.FormatDataFile;
  if (format == "ASCII") {
    ++passes_;
    ReadAsciiSamples(setup_.FileName, setup_.HeadLineNo, setup_.PointsToSkipStart,
                     setup_.PointsToSkipEnd, setup_.DownSampleSkip, 0, channelNos, calib,
                     removeMean, customOffset, offsets, setup_.Scale, n, Rows, Progress, failed,
                     Stop, settings_);
  } else if (format == "Binary") {
    ++passes_;
    ReadBinarySamples(setup_.FileName, setup_.HeadLineNo, setup_.PointsToSkipStart,
                      setup_.PointsToSkipEnd, setup_.DownSampleSkip, 0, channelNos, calib,
                      removeMean, customOffset, offsets, setup_.Scale, n, Rows, Progress, failed,
                      Stop, settings_);
  } else if (IsKVXFormat(format)) {
    TDynamicVectorInteger ranges, skipStore;
    TDynamicVector rangeVolts;
    for (const std::int32_t no : channelNos) {
      const ChannelRecord* c = FindChannelRecord(setup_.Channel, no);
      if (c == nullptr) {
        throw EMarelogError("Channel " + IntToStr(no) +
                            " is not in the channel table of the data file");
      }
      ranges.push_back(c->Range);
      rangeVolts.push_back(c->RangeVolt);
      skipStore.push_back(c->SkipStoreXXPoints);
    }
    // Counted after the table lookup but before the reader runs: a channel missing from the table
    // costs no pass, a reader that throws does.
    ++passes_;
    std::string warning;
    ReadKVXSamples(setup_.FileName, setup_.PointsToSkipStart, setup_.PointsToSkipEnd,
                   setup_.DownSampleSkip, 0, channelNos, skipStore, calib, ranges, rangeVolts,
                   setup_.KVXFormat, removeMean, customOffset, offsets, setup_.Scale, n, Rows,
                   Progress, failed, Stop, settings_, &warning);
    // The reader tells one line per short channel, "Channel <no> of ...": each line goes to the
    // positions read with that channel.
    missing_.resize(setup_.ChannelNos.size());
    // Only the positions read now start afresh: lines of other positions stay, and a second read
    // of a channel does not double its line.
    for (const std::int32_t p : Positions) missing_[static_cast<std::size_t>(p)].clear();
    std::size_t from = 0;
    while (from < warning.size()) {
      std::size_t to = warning.find('\r', from);
      if (to == std::string::npos) to = warning.size();
      const std::string line = warning.substr(from, to - from);
      for (const std::int32_t p : Positions) {
        const std::size_t k = static_cast<std::size_t>(p);
        // The " of " after the number keeps channel 1 from taking the line of channel 12. Two
        // positions with the same channel number both receive it.
        if (line.rfind("Channel " + IntToStr(setup_.ChannelNos[k]) + " of ", 0) == 0) {
          missing_[k] += (missing_[k].empty() ? "" : "\r") + line;
        }
      }
      from = to + 1;
    }
  } else {
    // No reader takes this format.
    return TChannelReadResult::Failed;
  }
  // Stop is asked first, so that a pass cut short is not taken for a failure, which would send
  // ReadChannel on to a single read.
  if (Stop.load()) return TChannelReadResult::Stopped;
  if (failed || Rows.size() != Positions.size()) return TChannelReadResult::Failed;
  return TChannelReadResult::Read;
}

std::string TChannelReader::MissingSamples(std::size_t i) const {
  return i < missing_.size() ? MissingSamplesComment(missing_[i]) : std::string();
}

TChannelReadResult TChannelReader::ReadChannel(std::size_t i, TDynamicVector& Signal,
                                               std::atomic<double>& Progress,
                                               const std::atomic<bool>& Stop) {
  Signal.clear();
  if (i >= setup_.ChannelNos.size()) {
    throw EMarelogError("No channel number is given for channel position " +
                        IntToStr(static_cast<std::int64_t>(i) + 1));
  }
  if (mode_ == TMode::Untried) {
    // Set before the attempt, so that a shared pass that is ruled out or fails is not tried again
    // for this file.
    mode_ = TMode::Single;
    if (SharedPassPossible()) {
      TDynamicVectorInteger all;
      for (std::size_t k = 0; k < setup_.ChannelNos.size(); ++k) {
        all.push_back(static_cast<std::int32_t>(k));
      }
      TChannelReadResult result = TChannelReadResult::Failed;
      try {
        result = ReadRows(all, rows_, Progress, Stop);
      } catch (const std::exception&) {
        result = TChannelReadResult::Failed;
      }
      if (result == TChannelReadResult::Stopped) {
        for (TDynamicVector& row : rows_) row.clear();
        // A stop says nothing about the file, so the next request may try the shared pass again.
        mode_ = TMode::Untried;
        return result;
      }
      if (result == TChannelReadResult::Read) {
        mode_ = TMode::Shared;
      } else {
        for (TDynamicVector& row : rows_) row.clear();
        Progress.store(0.0);
      }
    }
  }
  // A row is handed out once; a second request for it reads the channel again. The row and the
  // caller's array trade places, so that the caller's old capacity serves the next read.
  if (mode_ == TMode::Shared && i < rows_.size() && !rows_[i].empty()) {
    // Signal was emptied above, so the swap leaves the row empty, which marks it as handed out.
    Signal.swap(rows_[i]);
    rows_[i].clear();
    Progress.store(1.0);
    return TChannelReadResult::Read;
  }
  single_.resize(1);
  // Lends the caller's capacity to the read. Signal then stays empty unless the read succeeds, so
  // a partial row never reaches the caller.
  single_[0].swap(Signal);
  Signal.clear();
  const TChannelReadResult result =
      ReadRows(TDynamicVectorInteger{static_cast<std::int32_t>(i)}, single_, Progress, Stop);
  if (result == TChannelReadResult::Read) Signal.swap(single_[0]);
  return result;
}
