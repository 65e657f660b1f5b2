#pragma once
// The body that the force and the run-up workers share: one data file, channel after channel,
// each read in prototype scale, prepared by the load channel pipeline (clipping check, spectrum,
// cut-offs, peak frequency, optional band-pass filter) and then analysed by the kind's own
// statistics. The kinds differ in their records, their down-sampling fields, the scale of the
// readings, the pipeline settings and what the statistics step keeps.
//
// Life cycle (see types/worker_thread.h): construct, PassParametersToThread, Start; poll
// ThreadFinishedCalc, Job() and the progress values; when finished call PickResultsFromThread,
// then set ResultsPicked. A failed channel gets its error text and reliability 3 and the file
// goes on with the next channel; CalcSuccesFull is false only after a stop. A derived worker
// joins its thread in its own destructor, since the thread calls the kind's functions.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/timeseries/channel_progress.h"
#include "analysis/timeseries/channel_reader.h"
#include "analysis/timeseries/load_channel_pipeline.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"
#include "types/worker_thread.h"

template <typename TInput, typename TOutput>
class TLoadChannelWorker : public TWorkerThread {
 public:
  // Copies the input record (arrays deeply) and sizes the progress values and the per-channel
  // results for its channels. Call once, before Start.
  void PassParametersToThread(const TInput& InputRecord);

  // Owner: after ThreadFinishedCalc, before ResultsPicked. One record per channel; the kind's
  // lists, statistics, fits and comments only for channels that succeeded.
  void PickResultsFromThread(std::vector<TOutput>& Results) const;

  std::size_t ChannelCount() const { return Input.Gauge1ChannelNo.size(); }

  // The input as passed (the worker's own copy).
  TInput Input;

  // ---- Progress, one value per channel, 0 to 1; read by the owner while the worker runs ----
  TChannelProgress ProgressThisFileRead;
  TChannelProgress ProgressThisFileBandPassFilt;
  TChannelProgress ProgressThisFileTimeDomainAnalysis;

  // Samples dropped between two kept samples; set by BeginFile.
  std::int32_t DownSampleSkip = 0;

  // ---- Per-channel state and results, read by the owner only after ThreadFinishedCalc ----
  std::vector<TOutput> ChannelResults;

  // ---- The steps of CalcSingleFile, public so that they can be run one channel at a time ----
  // Sizes and clears the per-channel results, computes DownSampleSkip and sets up the reader.
  void BeginFile();
  // Reads and prepares channel i, then its statistics. Returns false when the file is to stop.
  bool CalcChannel(std::size_t i);

  double PrototypeSampleFreq() const;

 protected:
  explicit TLoadChannelWorker(const TMainSettings& Settings);

  void CalcSingleFile() override;
  void FailChannel(std::size_t i, const std::string& Text);
  void SetChannelJob(std::size_t i, const char* Step);

  // ---- What the kinds differ in ----
  // The down-sampling step of the file (0 without down-sampling).
  virtual std::int32_t FileDownSampleSkip() const = 0;
  // The factor from model to prototype scale of the readings (λ³ forces, λ levels).
  virtual double ReadingScale() const = 0;
  virtual TLoadPipelineSettings PipelineSettings() const = 0;
  // True when the band-pass progress is shown only once the filter has finished.
  virtual bool BandPassProgressAtEndOnly() const { return false; }
  // Takes the pipeline's outcome of channel i (filter lengths, peak spacings).
  virtual void TakePipelineOutcome(std::size_t i, const TLoadPipelineOutcome& Out) = 0;
  // The statistics of a prepared channel; a failure goes to FailChannel.
  virtual void CalcStatisticsChannel(std::size_t i, const TDynamicVector& Series) = 0;
  // What a failed channel's result keeps beyond cut-offs, reliability and error text.
  virtual void KeepOfFailedChannel(const TOutput& Channel, TOutput& Result) const = 0;

 private:
  void ReadAndFilterChannel(std::size_t i, TDynamicVector& Series);

  TMainSettings settings_;
  std::unique_ptr<TChannelReader> reader_;  // kept from file to file with its rows
  TDynamicVector series_;                   // the channel being analysed
};
