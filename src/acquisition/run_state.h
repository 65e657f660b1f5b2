#pragma once
// The state of a running acquisition test that the pacing and storing threads share with the
// run: the test's geometry and files, the two ring buffers of scans and the counters that
// publish them, and the stop code.
//
// Publishing: the sampling side writes every column of a ring row, then raises SampleNo with
// PublishSampleNo (release); a reader loads SampleNo with acquire and reads only rows below it.
// Ring values are read and written as relaxed atomics, so a producer that laps a reader is a
// detectable race, never undefined behaviour: a reader copies its rows and calls
// ScansOverwritten afterwards to learn whether any of them may have been replaced meanwhile.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/acquisition_records.h"
#include "types/dynamic_arrays.h"

// One ring of scans: Rows() rows of Columns() doubles in one row-major vector.
class TScanRing {
 public:
  // Rows and columns must not be negative; every value becomes 0.
  void Resize(std::int64_t Rows, std::int32_t Columns);
  std::int64_t Rows() const { return rows_; }
  std::int32_t Columns() const { return columns_; }

  void Store(std::int64_t Row, std::int32_t Column, double Value) {
    std::atomic_ref<double>(values_[Index(Row, Column)]).store(Value, std::memory_order_relaxed);
  }
  double Load(std::int64_t Row, std::int32_t Column) const {
    return std::atomic_ref<double>(const_cast<double&>(values_[Index(Row, Column)]))
        .load(std::memory_order_relaxed);
  }
  // Tiles of consecutive rows Row .. Row + Count - 1 (within the ring, not across its end) of the
  // columns List[0 .. ListSize - 1]: the value of row Row + i in column List[j] is at
  // Dest[j * Stride + i] (Src for stores). A row at a time, so that each row of the ring is
  // passed once, its values side by side; the rows kTileAhead further on are asked into the
  // cache meanwhile (a hint, no access).
  void LoadTile(std::int64_t Row, std::size_t Count, const std::int32_t* List, std::size_t ListSize,
                double* Dest, std::size_t Stride) const {
    const double* from = values_.data() + Index(Row, 0);
    const auto columns = static_cast<std::size_t>(columns_);
    const std::size_t ahead = AheadRows(Row, Count);
    const std::int32_t first = List[0];
    if (Consecutive(List, ListSize)) {
      for (std::size_t i = 0; i < Count; ++i, from += columns) {
        if (i < ahead) Prefetch(from + kTileAhead * columns, false);
        const double* f = from + first;
        double* to = Dest + i;
        for (std::size_t j = 0; j < ListSize; ++j, to += Stride)
          *to = std::atomic_ref<double>(const_cast<double&>(f[j])).load(std::memory_order_relaxed);
      }
      return;
    }
    for (std::size_t i = 0; i < Count; ++i, from += columns) {
      if (i < ahead) Prefetch(from + kTileAhead * columns, false);
      double* to = Dest + i;
      for (std::size_t j = 0; j < ListSize; ++j, to += Stride) {
        *to = std::atomic_ref<double>(const_cast<double&>(from[List[j]]))
                  .load(std::memory_order_relaxed);
      }
    }
  }
  void StoreTile(std::int64_t Row, std::size_t Count, const std::int32_t* List,
                 std::size_t ListSize, const double* Src, std::size_t Stride) {
    double* to = values_.data() + Index(Row, 0);
    const auto columns = static_cast<std::size_t>(columns_);
    const std::size_t ahead = AheadRows(Row, Count);
    const std::int32_t first = List[0];
    if (Consecutive(List, ListSize)) {
      for (std::size_t i = 0; i < Count; ++i, to += columns) {
        if (i < ahead) Prefetch(to + kTileAhead * columns, true);
        double* t = to + first;
        const double* from = Src + i;
        for (std::size_t j = 0; j < ListSize; ++j, from += Stride)
          std::atomic_ref<double>(t[j]).store(*from, std::memory_order_relaxed);
      }
      return;
    }
    for (std::size_t i = 0; i < Count; ++i, to += columns) {
      if (i < ahead) Prefetch(to + kTileAhead * columns, true);
      const double* from = Src + i;
      for (std::size_t j = 0; j < ListSize; ++j, from += Stride) {
        std::atomic_ref<double>(to[List[j]]).store(*from, std::memory_order_relaxed);
      }
    }
  }
  // Copies the first Count columns of a row into Dest.
  void LoadRow(std::int64_t Row, std::int32_t Count, double* Dest) const {
    const std::size_t base = Index(Row, 0);
    for (std::int32_t c = 0; c < Count; ++c) {
      Dest[c] = std::atomic_ref<double>(const_cast<double&>(values_[base + c]))
                    .load(std::memory_order_relaxed);
    }
  }

 private:
  // Rows a tile asks into the cache ahead of the one it reads or writes.
  static constexpr std::size_t kTileAhead = 24;
  // Of the rows Row .. Row + Count - 1, those whose row kTileAhead further on lies in the ring.
  std::size_t AheadRows(std::int64_t Row, std::size_t Count) const {
    const std::int64_t last = rows_ - static_cast<std::int64_t>(kTileAhead) - Row;
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(last, 0, static_cast<std::int64_t>(Count)));
  }
  // Every cache line of the row at From (columns_ values).
  void Prefetch(const double* From, bool Write) const {
    for (std::int32_t c = 0; c < columns_; c += 8) {
      if (Write) {
        __builtin_prefetch(From + c, 1);
      } else {
        __builtin_prefetch(From + c, 0);
      }
    }
  }
  static bool Consecutive(const std::int32_t* List, std::size_t ListSize) {
    for (std::size_t j = 1; j < ListSize; ++j)
      if (List[j] != List[0] + static_cast<std::int32_t>(j)) return false;
    return true;
  }
  std::size_t Index(std::int64_t Row, std::int32_t Column) const {
    return static_cast<std::size_t>(Row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(Column);
  }
  std::vector<double> values_;
  std::int64_t rows_ = 0;
  std::int32_t columns_ = 0;
};

// Stop codes of Error.
namespace acquisition_error {
inline constexpr std::int32_t Idle = -1;  // no test runs; also the normal end of a test
inline constexpr std::int32_t Running = 0;
inline constexpr std::int32_t UserStop = 1;
inline constexpr std::int32_t PaceError = 2;
inline constexpr std::int32_t StoringTooSlow = 3;
inline constexpr std::int32_t HardwareError = 4;
inline constexpr std::int32_t NoPerformanceCounter = 5;
inline constexpr std::int32_t WindowClosed = 6;
inline constexpr std::int32_t CalibrationError = 7;
inline constexpr std::int32_t DataFileNotCreated = 8;
inline constexpr std::int32_t WriteError = 9;
}  // namespace acquisition_error

struct TAcquisitionRunState {
  TAcquisitionRunState() = default;
  TAcquisitionRunState(const TAcquisitionRunState&) = delete;
  TAcquisitionRunState& operator=(const TAcquisitionRunState&) = delete;

  // Run control. Error: -1 idle or normal end, 0 running, above 0 the stop code.
  std::atomic<std::int32_t> Error{acquisition_error::Idle};
  // The sampling runs until stopped: a test till aborted, or a continuous series whose files
  // split while the boards run (NumberOfSamples is then the scans of each file).
  bool RunTillAbortedByUser = false;
  std::atomic<bool> FilesOpenedSuccesfully{false};
  std::atomic<bool> StoreThreadFinished{false};

  // Test geometry.
  double SampleFreq = 0.0;           // Hz
  std::int64_t NumberOfSamples = 0;  // scans of the test (or file); 0 when run till aborted
  std::int32_t NumberOfChannels = 0;
  std::int32_t NumberOfOutputRulesToStore = 0;  // enabled output rules, columns after the channels
  std::int32_t SoftwareBufferSize = 0;          // rows of the rings

  // Files of the test and how they are written.
  std::string DataFileType;            // "ASCII" or "KVX"
  TDynamicVectorString DataFileNames;  // the ASCII files, or the KVX header file
  std::string TestDescription;         // lines joined by CR
  std::string ASCIIDelimiter = "\t";
  TDynamicVectorString ASCIIHeader;  // the header template
  bool ASCIIStoreHeader = true;
  bool ASCIIStoreTimeAsFirstColumn = false;
  bool ASCIIStoreIncludeCalibAndOffset = false;
  std::int32_t ASCIINumberOfDecimalPlaces = 5;
  bool ZipCompressFiles = false;
  // The archive is made at the end of the test but its data files stay until the file's post
  // analyses have ended (the run deletes them then).
  bool ZipKeepsDataFiles = false;
  // How often a running test's headers are rewritten with the scans stored.
  double HeaderRewriteSeconds = 1.0;

  // Channels, rules and boards of the test.
  TChannelsArray Channels;
  TOutputRulePumpCtrlArray OutputRulesPumpControl;
  std::int32_t DAQManufacturer = 0;  // 0 demo, 1 Data Translation, 2 National Instruments
  TBoardArray DemoBoards;
  TBoardArray DTBoards;
  TBoardArray NIBoards;

  // Rings of raw scans and of scans after calibration, [row][column]; scan s lies in row
  // s mod SoftwareBufferSize.
  TScanRing DataBuffer;
  TScanRing DataBufferIncludingCalibFunction;
  // Complete scans in the rings, and scans whose rule columns are complete.
  std::atomic<std::int64_t> SampleNo{0};
  std::atomic<std::int64_t> LastUpdatedOutputRuleSamleNo{0};

  // Sets the stop code unless one (a value above 0) is already set: the first failure wins and
  // is never overwritten. Returns whether this call set it.
  bool RaiseError(std::int32_t Code);
  std::int32_t CurrentError() const { return Error.load(std::memory_order_acquire); }
  bool Stopped() const { return CurrentError() > 0; }

  // Sizes both rings to SoftwareBufferSize rows of NumberOfChannels + NumberOfOutputRulesToStore
  // columns and sets both counters to 0.
  void AllocateRings();
  // The sampling side: every column of the scans below Count is written.
  void PublishSampleNo(std::int64_t Count);
  void PublishOutputRuleSampleNo(std::int64_t Count);
  std::int64_t ReadSampleNo() const { return SampleNo.load(std::memory_order_acquire); }
  std::int64_t ReadOutputRuleSampleNo() const {
    return LastUpdatedOutputRuleSamleNo.load(std::memory_order_acquire);
  }
  // After a reader copied ring rows of scans from OldestScan on: true when the sampling side may
  // have begun to overwrite one of them (it has published OldestScan + ring rows or more).
  bool ScansOverwritten(std::int64_t OldestScan) const;

  // Ring index steps: BitCycle gives 0 after Size - 1 (and after -1), else Index + 1;
  // InvBitCycle gives Size - 1 before 0, else Index - 1.
  static void BitCycle(std::int64_t& Index, std::int64_t Size) {
    Index = Index > Size - 2 ? 0 : Index + 1;
  }
  static void InvBitCycle(std::int64_t& Index, std::int64_t Size) {
    Index = Index == 0 ? Size - 1 : Index - 1;
  }
};
