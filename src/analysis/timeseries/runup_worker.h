#pragma once
// The worker that analyses the run-up gauges of one data file, channel after channel: it reads
// each level series in prototype scale (λ), checks it for clipping, estimates its spectrum, cut-
// offs and peak frequency, optionally band-pass filters it, splits it into waves at zero-down
// crossings, and derives statistics and Weibull and Gumbel fits of the run-ups (highest level of
// each wave) and run-downs (depth of the lowest level, a positive number). Event times are in
// model-scale seconds.
//
// Life cycle (see types/worker_thread.h): construct, PassParametersToThread, Start; poll
// ThreadFinishedCalc, Job() and the progress values; when finished call PickResultsFromThread,
// then set ResultsPicked. A failed channel gets its error text and reliability 3 and the file
// goes on with the next channel; CalcSuccesFull is false only after a stop.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/timeseries/channel_progress.h"
#include "analysis/timeseries/channel_reader.h"
#include "analysis/timeseries/load_channel_pipeline.h"
#include "types/load_records.h"
#include "types/main_settings.h"
#include "types/worker_thread.h"

// The run-up (or run-down) statistics of N_w values sorted ascending (column 0 of the rows):
// the mean, the largest, the values exceeded by 1, 2, 10 and 50 % and the mean of the highest
// third (from index round(2 N_w / 3) on). Raises "Division by zero." when N_w < 1 or the highest
// third is empty (N_w = 1).
struct TRunUpStatistics {
  double Ave = 0.0, Max = 0.0, P1 = 0.0, P2 = 0.0, P10 = 0.0, P50 = 0.0, Significant = 0.0;
};
TRunUpStatistics CalcRunUpStatistics(const TDynamicMatrix& Rows, std::int32_t N);

class TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown : public TWorkerThread {
 public:
  explicit TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown(
      const TMainSettings& Settings = MainSettings());
  ~TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown() override;

  // Copies the input record (arrays deeply) and sizes the progress values and the per-channel
  // results for its channels. Call once, before Start.
  void PassParametersToThread(const TTimeSeriesAnalysisResultsInputRunUpDownRecord& InputRecord);

  // Owner: after ThreadFinishedCalc, before ResultsPicked. One record per channel; the event
  // lists, statistics, fits and comments only for channels that succeeded.
  void PickResultsFromThread(TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& Results) const;

  std::size_t ChannelCount() const { return Input.Gauge1ChannelNo.size(); }

  // The input as passed (the worker's own copy; its FilterConstRunUpDown is the given spacing).
  TTimeSeriesAnalysisResultsInputRunUpDownRecord Input;

  // ---- Progress, one value per channel, 0 to 1; read by the owner while the worker runs ----
  TChannelProgress ProgressThisFileRead;
  TChannelProgress ProgressThisFileBandPassFilt;
  TChannelProgress ProgressThisFileTimeDomainAnalysis;

  // Samples dropped between two kept samples; set by BeginFile.
  std::int32_t DownSampleSkip = 0;

  // ---- Per-channel state and results, read by the owner only after ThreadFinishedCalc ----
  std::vector<TTimeSeriesAnalysisResultsOutputRunUpDownRecord> ChannelResults;

  // ---- The steps of CalcSingleFile, public so that they can be run one channel at a time ----
  void BeginFile();
  // Returns false when the file is to stop.
  bool CalcChannel(std::size_t i);

  double PrototypeSampleFreq() const;

 protected:
  void CalcSingleFile() override;

 private:
  void ReadAndFilterChannelRunUpDown(std::size_t i, TDynamicVector& Series);
  void CalcRunUpDownStatisticsChannel(std::size_t i, const TDynamicVector& Series);
  void FailChannel(std::size_t i, const std::string& Text);
  void SetChannelJob(std::size_t i, const char* Step);

  TMainSettings settings_;
  std::unique_ptr<TChannelReader> reader_;
};
