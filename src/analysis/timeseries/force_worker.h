#pragma once
// The worker that analyses the force signals of one data file, channel after channel: it reads
// each channel in prototype scale (λ³), checks it for clipping, optionally corrects it for the
// dynamic amplification of the measuring system, estimates its spectrum, cut-offs and peak
// frequency, optionally band-pass filters it, and finds its minimum and maximum peaks with their
// statistics and Weibull and Gumbel fits.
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

class TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces : public TWorkerThread {
 public:
  explicit TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces(
      const TMainSettings& Settings = MainSettings());
  ~TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces() override;

  // Copies the input record (arrays deeply) and sizes the progress values and the per-channel
  // results for its channels. Call once, before Start.
  void PassParametersToThread(const TTimeSeriesAnalysisResultsInputForceRecord& InputRecord);

  // Owner: after ThreadFinishedCalc, before ResultsPicked. One record per channel; the peak
  // lists, statistics and comments only for channels that succeeded.
  void PickResultsFromThread(TTimeSeriesAnalysisResultsOutputForceArrayCh& Results) const;

  std::size_t ChannelCount() const { return Input.Gauge1ChannelNo.size(); }

  // The input as passed (the worker's own copy).
  TTimeSeriesAnalysisResultsInputForceRecord Input;

  // ---- Progress, one value per channel, 0 to 1; read by the owner while the worker runs ----
  TChannelProgress ProgressThisFileRead;
  TChannelProgress ProgressThisFileBandPassFilt;
  TChannelProgress ProgressThisFileTimeDomainAnalysis;

  // Samples dropped between two kept samples; set by BeginFile.
  std::int32_t DownSampleSkip = 0;

  // ---- Per-channel state and results, read by the owner only after ThreadFinishedCalc ----
  // Every field of the channel's output record (error text, reliability, comments, cut-offs,
  // filter length, spacings, peaks, statistics, fits) as the analysis left it.
  std::vector<TTimeSeriesAnalysisResultsOutputForceRecord> ChannelResults;

  // ---- The steps of CalcSingleFile, public so that they can be run one channel at a time ----
  // Sizes and clears the per-channel results, computes DownSampleSkip and sets up the reader.
  void BeginFile();
  // Reads and prepares channel i, then its peak analysis. Returns false when the file is to stop.
  bool CalcChannel(std::size_t i);

  double PrototypeSampleFreq() const;

 protected:
  void CalcSingleFile() override;

 private:
  void ReadAndFilterChannelForces(std::size_t i, TDynamicVector& Series);
  void CalcForcePeakStatisticsChannel(std::size_t i, const TDynamicVector& Series);
  void FailChannel(std::size_t i, const std::string& Text);
  void SetChannelJob(std::size_t i, const char* Step);

  TMainSettings settings_;
  std::unique_ptr<TChannelReader> reader_;
};
