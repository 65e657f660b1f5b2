#pragma once
// The worker that analyses the run-up gauges of one data file, channel after channel: it reads
// each level series in prototype scale (λ), checks it for clipping, estimates its spectrum, cut-
// offs and peak frequency, optionally band-pass filters it, splits it into waves at zero-down
// crossings, and derives statistics and Weibull and Gumbel fits of the run-ups (highest level of
// each wave) and run-downs (depth of the lowest level, a positive number). Event times are in
// model-scale seconds.
//
// The body and life cycle are TLoadChannelWorker's.
#include <cstddef>
#include <cstdint>

#include "analysis/timeseries/load_channel_worker.h"
#include "analysis/timeseries/load_records.h"
#include "types/main_settings.h"

// The run-up (or run-down) statistics of N_w values sorted ascending (column 0 of the rows):
// the mean, the largest, the values exceeded by 1, 2, 10 and 50 % and the mean of the highest
// third (from index round(2 N_w / 3) on). Raises "Division by zero." when N_w < 1 or the highest
// third is empty (N_w = 1).
struct TRunUpStatistics {
  double Ave = 0.0, Max = 0.0, P1 = 0.0, P2 = 0.0, P10 = 0.0, P50 = 0.0, Significant = 0.0;
};
TRunUpStatistics CalcRunUpStatistics(const TDynamicMatrix& Rows, std::int32_t N);

class TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown
    : public TLoadChannelWorker<TTimeSeriesAnalysisResultsInputRunUpDownRecord,
                                TTimeSeriesAnalysisResultsOutputRunUpDownRecord> {
 public:
  explicit TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown(
      const TMainSettings& Settings = MainSettings());
  ~TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown() override;

 protected:
  std::int32_t FileDownSampleSkip() const override;
  double ReadingScale() const override { return Input.LengthScale; }
  TLoadPipelineSettings PipelineSettings() const override;
  // The input's FilterConstRunUpDown is the given spacing; the result's the one used.
  void TakePipelineOutcome(std::size_t i, const TLoadPipelineOutcome& Out) override;
  // The waves between zero-down crossings, the run-up and run-down statistics and fits.
  void CalcStatisticsChannel(std::size_t i, const TDynamicVector& Series) override;
  void KeepOfFailedChannel(const TTimeSeriesAnalysisResultsOutputRunUpDownRecord& Channel,
                           TTimeSeriesAnalysisResultsOutputRunUpDownRecord& Result) const override;
};
