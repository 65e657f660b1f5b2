/*
 * Sizes the scan rings, publishes how many scans they hold and keeps the stop code. AllocateRings
 * must run while no other thread uses the rings; after that the sampling side writes rows and
 * raises a counter, and readers copy rows and then check for overwriting.
 */
#include "acquisition/run_state.h"

#include "types/errors.h"

void TScanRing::Resize(std::int64_t Rows, std::int32_t Columns) {
  if (Rows < 0 || Columns < 0) throw EMarelogError("Invalid size of the sample buffer");
  values_.assign(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Columns), 0.0);
  rows_ = Rows;
  columns_ = Columns;
}

bool TAcquisitionRunState::RaiseError(std::int32_t Code) {
  std::int32_t current = Error.load(std::memory_order_acquire);
  // A failed exchange reloads current, so the loop retries a spurious failure and ends once
  // another thread has set a code above 0.
  while (current <= 0) {
    if (Error.compare_exchange_weak(current, Code, std::memory_order_acq_rel,
                                    std::memory_order_acquire)) {
      return true;
    }
  }
  return false;
}

void TAcquisitionRunState::AllocateRings() {
  const std::int32_t columns = NumberOfChannels + NumberOfOutputRulesToStore;
  DataBuffer.Resize(SoftwareBufferSize, columns);
  DataBufferIncludingCalibFunction.Resize(SoftwareBufferSize, columns);
  SampleNo.store(0, std::memory_order_release);
  LastUpdatedOutputRuleSamleNo.store(0, std::memory_order_release);
}

void TAcquisitionRunState::PublishSampleNo(std::int64_t Count) {
  SampleNo.store(Count, std::memory_order_release);
  // Orders the count before the row writes of the next scans: a reader that sees a value of a
  // later write (and then fences with acquire) sees at least this count.
  std::atomic_thread_fence(std::memory_order_release);
}

void TAcquisitionRunState::PublishOutputRuleSampleNo(std::int64_t Count) {
  LastUpdatedOutputRuleSamleNo.store(Count, std::memory_order_release);
  std::atomic_thread_fence(std::memory_order_release);
}

bool TAcquisitionRunState::ScansOverwritten(std::int64_t OldestScan) const {
  std::atomic_thread_fence(std::memory_order_acquire);
  const std::int64_t rows = DataBuffer.Rows();
  // With 8 rows, scan 10 lies in row 2, which scan 18 reuses; once 18 scans are published, that
  // write may have begun.
  return SampleNo.load(std::memory_order_acquire) >= OldestScan + rows;
}
