#pragma once
// Reading the analysed channels of one data file for the time series workers: the sample reader
// of the file's format, the same skips, down-sampling, offset treatment and scale for every
// channel, one calibration function and user offset per channel position.
//
// When the file holds more than one analysed channel and is on disk (not a zip member) and small
// enough that all its channels fit in 512 MiB, the first request reads all of them in one pass
// and hands the rows out one by one: the samples are the same as those of one read per channel.
// When that pass fails in any way, every channel is read on its own, so that a failure belongs
// to the channel that causes it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"

struct TChannelReadSetup {
  std::string FileName;
  // "ASCII", "Binary", or a KVX set whose name begins with "BinaerGWK16Bit"
  std::string FormatDataFile;
  std::int32_t KVXFormat = 0;          // calibration convention of KVX data
  std::int32_t HeadLineNo = 0;         // header lines of ASCII and binary files
  std::int32_t PointsToSkipStart = 0;  // negative values skip nothing
  std::int32_t PointsToSkipEnd = 0;
  std::int32_t DownSampleSkip = 0;      // samples dropped after every kept one
  ChannelArray Channel;                 // the file's channel table (KVX range, volts, storage rate)
  std::int32_t OffsetAdjustment = 0;    // 1 remove the mean, 2 subtract the user offset
  double Scale = 1.0;                   // every calibrated value is multiplied by it
  TDynamicVectorInteger ChannelNos;     // per channel position, numbers from 1
  TDynamicVectorString CalibFunctions;  // per channel position, expressions in X
  TDynamicVector Offsets;               // per channel position, volts; missing entries are 0
};

enum class TChannelReadResult {
  Read,     // Signal holds the channel
  Failed,   // the reader reported a failure without an error message
  Stopped,  // the stop flag was seen; Signal is to be discarded
};

class TChannelReader {
 public:
  TChannelReader(TChannelReadSetup Setup, const TMainSettings& Settings);

  // Begins the next file of a kept worker: the state of the last file goes, the capacity of the
  // rows stays (they grow to the longest file of the run and are freed with the reader).
  void NextFile(TChannelReadSetup Setup);

  // Reads channel position i into Signal (its length is the sample count). Errors of the reader
  // (file format, calibration, a channel missing from a KVX channel table) are raised with the
  // reader's message. Progress moves from 0 to 1 while a pass over the file runs.
  TChannelReadResult ReadChannel(std::size_t i, TDynamicVector& Signal,
                                 std::atomic<double>& Progress, const std::atomic<bool>& Stop);

  // The missing-samples warning of the last read of channel position i as comment sentences:
  // empty unless its KVX channel file is shorter than the header declares.
  std::string MissingSamples(std::size_t i) const;

  // The number of passes over the file so far (one shared pass counts once).
  int Passes() const { return passes_; }

 private:
  enum class TMode { Untried, Shared, Single };
  TChannelReadResult ReadRows(const TDynamicVectorInteger& Positions, TDynamicMatrix& Rows,
                              std::atomic<double>& Progress, const std::atomic<bool>& Stop);
  bool SharedPassPossible() const;

  TChannelReadSetup setup_;
  TMainSettings settings_;
  TMode mode_ = TMode::Untried;
  TDynamicMatrix rows_;           // rows of the shared pass not yet handed out (empty: handed out)
  TDynamicMatrix single_;         // the row of a channel read on its own
  TDynamicVectorString missing_;  // per channel position, the reader's missing-samples lines
  int passes_ = 0;
};

// The entry of Channel whose ChannelNo is ChannelNo (the first from the start), or null.
const ChannelRecord* FindChannelRecord(const ChannelArray& Channel, std::int32_t ChannelNo);
