#include "datafiles/binary_data_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "datafiles/binary_file_stream.h"
#include "datafiles/zip_members.h"
#include "numeric/calibration_expression.h"
#include "numeric/statistics.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

// Upper bound of one block read: whole records, at most this many bytes (at least one record).
constexpr std::int64_t kBlockBytes = 1 << 22;
// Stored records converted channel by channel at a time.
constexpr std::int64_t kSubBlockRecords = 256;

[[noreturn]] void FailFormat(const std::string& what) {
  throw EFileFormatError("Error in file format (" + what + ")");
}

[[maybe_unused]] inline float LittleEndianFloat(const unsigned char* p) {
  std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                       (static_cast<std::uint32_t>(p[2]) << 16) |
                       (static_cast<std::uint32_t>(p[3]) << 24);
  return std::bit_cast<float>(bits);
}

// Reads the records Request asks for into Result (Data and N) calibrating each row's blocks with
// Calibrations; returns false when Stop was seen, with the rows read so far.
bool ReadRecords(const std::string& LocalName, const TSampleReadRequest& Request,
                 std::vector<std::unique_ptr<TSampleRowCalibration>>& Calibrations,
                 TSampleReadResult& Result, std::atomic<double>& Progress,
                 const std::atomic<bool>& Stop) {
  const std::string& FileName = Request.FileName;
  const TDynamicVectorInteger& ChannelNos = Request.ChannelNos;
  TDynamicMatrix& Data = Result.Data;
  std::int32_t& N = Result.N;
  TBinaryFileReader file(LocalName);
  const std::int32_t headLines = std::max(Request.HeadLineNo, 0);
  for (std::int32_t i = 0; i < headLines; ++i) {
    if (!file.SkipLine()) {
      FailFormat("the header has fewer than " + IntToStr(headLines) + " lines");
    }
  }
  std::uint16_t divisor = 0, valuesPerRecord = 0;
  if (!file.ReadWord(divisor) || !file.ReadWord(valuesPerRecord)) {
    FailFormat("the file ends before the record length");
  }
  if (valuesPerRecord == 0) FailFormat("record length 0");
  const std::int64_t C = valuesPerRecord;
  for (const std::int32_t ch : ChannelNos) {
    if (ch < 1 || ch > C) {
      FailFormat("channel " + IntToStr(ch) + " is not in the file, which holds " + IntToStr(C) +
                 " channels");
    }
  }
  const std::int64_t recordBytes = 4 * C;
  const std::int64_t dataStart = file.Position();
  const std::int64_t dataBytes = file.Size() - dataStart;
  if (dataBytes % recordBytes != 0) FailFormat("the last record is incomplete");
  const std::int64_t records = dataBytes / recordBytes;

  // Which records are stored follows from the counts alone: records skipS, skipS + K, ...
  const std::int64_t skipS = std::max(Request.PointsToSkipStart, 0);
  const std::int64_t skipE = std::max(Request.PointsToSkipEnd, 0);
  const std::int64_t K = static_cast<std::int64_t>(std::max(Request.SkipEveryXXPoints, 0)) + 1;
  const std::int64_t available = std::max<std::int64_t>(records - skipS, 0);
  std::int64_t stored = (available + K - 1) / K;
  if (Request.MaxPoints > 0) stored = std::min<std::int64_t>(stored, Request.MaxPoints);
  std::int64_t trailing = 0;
  if (stored > 0) {
    const std::int64_t last = skipS + (stored - 1) * K;
    trailing = std::min(K - 1, records - last - 1);
  }
  const std::int64_t rest = std::max<std::int64_t>(skipE - trailing, 0);
  const std::int64_t n = stored - (rest + K - 1) / K;
  if (n < 1) {
    throw EMarelogError(TotalDataNumberMessage(FileName, n + skipS + skipE, skipS + skipE));
  }
  if (n > INT32_MAX) FailFormat("more than 2147483647 records");

  const std::size_t count = ChannelNos.size();
  // Rows are filled by appending calibrated sub-blocks, without zero-filling them first; they keep
  // their capacity from the caller's last read (a kept worker reads file after file).
  Data.resize(count);
  for (auto& row : Data) row.clear();
  for (auto& row : Data) row.reserve(static_cast<std::size_t>(n));
  double converted[kSubBlockRecords];

  // Stored points are read in groups: one read covers the records from the group's first stored
  // record to its last; a step larger than a block reads single records at their positions.
  const std::int64_t maxRecords = std::max<std::int64_t>(1, kBlockBytes / recordBytes);
  const std::int64_t group = std::max<std::int64_t>(1, (maxRecords - 1) / K + 1);
  // The read buffer of the thread, kept from file to file (a run's workers keep their threads):
  // it only grows, so later reads neither allocate nor clear it.
  thread_local std::vector<unsigned char> buffer;
  const double size = static_cast<double>(std::max<std::int64_t>(file.Size(), 1));
  std::int64_t done = 0;
  while (done < n) {
    if (Stop.load(std::memory_order_relaxed)) {
      for (auto& row : Data) row.resize(static_cast<std::size_t>(done));
      N = static_cast<std::int32_t>(done);
      return false;
    }
    const std::int64_t g = std::min(group, n - done);
    const std::int64_t first = skipS + done * K;
    const std::int64_t span = (g - 1) * K + 1;
    const std::size_t bytes = static_cast<std::size_t>(span * recordBytes);
    if (buffer.size() < bytes) buffer.resize(bytes);
    file.Seek(dataStart + first * recordBytes);
    if (file.Read(buffer.data(), bytes) != bytes) FailFormat("the file ends inside a record");
    const std::size_t stride = static_cast<std::size_t>(K * recordBytes);
    // Channel by channel over sub-blocks that stay in the first-level cache: converted,
    // calibrated and appended to the row.
    for (std::int64_t s0 = 0; s0 < g; s0 += kSubBlockRecords) {
      const std::size_t m = static_cast<std::size_t>(std::min(g, s0 + kSubBlockRecords) - s0);
      for (std::size_t j = 0; j < count; ++j) {
        const unsigned char* in = buffer.data() + static_cast<std::size_t>(s0) * stride +
                                  4 * static_cast<std::size_t>(ChannelNos[j] - 1);
        if constexpr (std::endian::native == std::endian::little) {
          for (std::size_t i = 0; i < m; ++i, in += stride) {
            float v;
            std::memcpy(&v, in, 4);
            converted[i] = v;
          }
        } else {
          for (std::size_t i = 0; i < m; ++i, in += stride) converted[i] = LittleEndianFloat(in);
        }
        Calibrations[j]->Apply(converted, m);
        Data[j].insert(Data[j].end(), converted, converted + m);
      }
    }
    done += g;
    Progress.store(0.9 * static_cast<double>(file.Position()) / size, std::memory_order_relaxed);
  }
  N = static_cast<std::int32_t>(n);
  return true;
}

}  // namespace

std::string TotalDataNumberMessage(const std::string& FileName, std::int64_t Total,
                                   std::int64_t Skipped) {
  const std::string first =
      "The total data number in the file " + FileName + " is " + IntToStr(Total) + ".\r\r";
  // Nothing was skipped: the file holds no sample at all.
  if (Skipped <= 0) return first + "The file holds no data points.";
  return first + "You have chosen to skip " + IntToStr(Skipped) +
         " data points which is more than the total data number in the file!";
}

TSampleRowCalibration::TSampleRowCalibration(const std::string& CalibFunction, double Scale,
                                             double OffsetValue, bool SubtractCustomOffset,
                                             std::int32_t ChannelNo)
    : FSubtract(SubtractCustomOffset), FChannelNo(ChannelNo) {
  FFunction = std::make_unique<TCalibrationFunction>(
      FloatToStrGeneral(Scale) + "*(" + CalibFunction + ")", FError);
  if (!FFunction->Valid() || !FSubtract) return;
  // The offset's own failure is reported only when every sample has passed.
  if (FFunction->ValueAt(OffsetValue, FOffset, FOffsetError)) {
    if (const char* text = RejectedCalibrationResult(FOffset)) FOffsetError = text;
  }
}

TSampleRowCalibration::~TSampleRowCalibration() = default;

void TSampleRowCalibration::Apply(double* Values, std::size_t Count) {
  if (!FError.empty()) return;
  if (!FFunction->Calibrate(Values, Count, FError)) return;
  if (FSubtract && FOffsetError.empty()) {
    const double offset = FOffset;
    for (std::size_t i = 0; i < Count; ++i) Values[i] -= offset;
  }
}

void TSampleRowCalibration::Finish() const {
  const std::string& error = FError.empty() ? FOffsetError : FError;
  if (!error.empty()) {
    throw EMarelogError("Error in applying calibration function for channel number " +
                        IntToStr(FChannelNo) + "\r\r" + error);
  }
}

void CalibrateSampleRow(const std::string& CalibFunction, double Scale, double OffsetValue,
                        bool SubtractCustomOffset, std::int32_t ChannelNo, TDynamicVector& Values) {
  TSampleRowCalibration calibration(CalibFunction, Scale, OffsetValue, SubtractCustomOffset,
                                    ChannelNo);
  calibration.Apply(Values.data(), Values.size());
  calibration.Finish();
}

void ReadBinarySamples(const TSampleReadRequest& Request, TSampleReadResult& Result,
                       std::atomic<double>& Progress, const std::atomic<bool>& Stop) {
  const std::string& FileName = Request.FileName;
  const TDynamicVectorInteger& ChannelNos = Request.ChannelNos;
  const TDynamicVectorString& CalibFunctions = Request.CalibFunctions;
  TDynamicMatrix& Data = Result.Data;
  TDynamicVector& Offset = Result.Offset;
  std::int32_t& N = Result.N;
  bool& Error = Result.Error;
  Error = false;
  N = 0;
  try {
    if (CalibFunctions.size() < ChannelNos.size()) {
      throw EMarelogError("A calibration function is missing for a requested channel");
    }
    const TLocalDataFile local(FileName, true, Request.Settings);
    const std::size_t count = ChannelNos.size();
    // Rows are calibrated while they are read; failures are raised once the file has been read.
    std::vector<std::unique_ptr<TSampleRowCalibration>> calibrations;
    for (std::size_t j = 0; j < count; ++j) {
      calibrations.push_back(std::make_unique<TSampleRowCalibration>(
          CalibFunctions[j], Request.Scale, j < Offset.size() ? Offset[j] : 0.0,
          Request.SubtractCustomOffset, ChannelNos[j]));
    }
    if (!ReadRecords(local.LocalFileName(), Request, calibrations, Result, Progress, Stop)) return;
    if (Offset.size() != count) Offset.resize(count, 0.0);
    for (std::size_t j = 0; j < count; ++j) {
      Progress.store(0.9 + 0.1 * static_cast<double>(j) / static_cast<double>(count),
                     std::memory_order_relaxed);
      if (Stop.load(std::memory_order_relaxed)) return;
      calibrations[j]->Finish();
      if (Request.RemoveMean) {
        const double mean = VectorMean(Data[j], N);
        Offset[j] = mean;
        for (double& v : Data[j]) v -= mean;
      }
    }
  } catch (...) {
    Error = true;
    throw;
  }
}
