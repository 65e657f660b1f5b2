#pragma once
// The request and the result shared by the sample readers of the data files (ASCII, binary and
// KVX/DTX sets). Both hold the caller's own arrays by reference: a reader reads straight into
// them, and a request or result lives no longer than the arrays it names.
#include <cstdint>
#include <string>

#include "types/dynamic_arrays.h"
#include "types/main_settings.h"

// What to read: the file, the channels and their calibration, the part of the record.
struct TSampleReadRequest {
  const std::string& FileName;  // the data file (of a KVX set its header); "archive\member" allowed
  const TDynamicVectorInteger& ChannelNos;     // channel numbers from 1, one row of Data each
  const TDynamicVectorString& CalibFunctions;  // an expression in X per entry of ChannelNos
  std::int32_t HeadLineNo = 0;         // header lines (ASCII and binary files; a KVX set has none)
  std::int32_t PointsToSkipStart = 0;  // samples dropped at the start
  std::int32_t PointsToSkipEnd = 0;    // samples dropped at the end
  std::int32_t SkipEveryXXPoints = 0;  // samples skipped after every sample kept
  std::int32_t MaxPoints = 0;          // samples kept at most, 0: no limit
  double Scale = 1.0;                  // factor on every calibrated value (the length scale)
  bool RemoveMean = false;             // subtract each row's mean, kept in Offset
  bool SubtractCustomOffset = false;   // subtract each row's calibrated Offset
  const TMainSettings& Settings;       // footer size, archive extraction
};

// What comes back.
struct TSampleReadResult {
  TDynamicMatrix& Data;    // one row per entry of ChannelNos
  TDynamicVector& Offset;  // per row: in, the custom offset (uncalibrated, volts for KVX sets);
                           // out with RemoveMean, the mean removed (calibrated units)
  std::int32_t N = 0;      // samples per row (of a KVX set: of its time base)
  bool Error = false;      // the read failed; set as well when the reader raises
  std::string Warning{};   // KVX sets: the samples missing from short channel files
};
