#pragma once
// The worker of one data file with two moment transducers on one structure: it reads both moment
// series in prototype scale (λ⁴), checks, corrects and optionally band-pass filters them, turns
// them into the force and the moment about the result level, and finds the minimum and maximum
// peaks of both with their statistics and Weibull and Gumbel fits. One result per file.
//
// Life cycle (see types/worker_thread.h): construct, PassParametersToThread, Start; poll
// ThreadFinishedCalc, Job() and the progress values; when finished call PickResultsFromThread,
// then set ResultsPicked. A stage that fails ends the file with its error text, both
// reliabilities 3 and CalcSuccesFull false; a stop ends it with an empty error text.
#include <atomic>
#include <cstdint>
#include <memory>

#include "analysis/timeseries/channel_reader.h"
#include "analysis/timeseries/load_channel_pipeline.h"
#include "analysis/timeseries/load_records.h"
#include "types/main_settings.h"
#include "types/worker_thread.h"

class TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForceMoment : public TWorkerThread {
 public:
  explicit TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForceMoment(
      const TMainSettings& Settings = MainSettings());
  ~TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForceMoment() override;

  // Copies the input record. Call once, before Start.
  void PassParametersToThread(const TTimeSeriesAnalysisResultsInputForceMomentRecord& InputRecord);

  // Owner: after ThreadFinishedCalc, before ResultsPicked. The peak lists, series, statistics and
  // comments only when the file succeeded.
  void PickResultsFromThread(TTimeSeriesAnalysisResultsOutputForceMomentRecord& Results) const;

  // The input as passed (the worker's own copy).
  TTimeSeriesAnalysisResultsInputForceMomentRecord Input;

  // ---- Progress of the file, 0 to 1; read by the owner while the worker runs ----
  std::atomic<double> ProgressThisFileRead{0.0};
  std::atomic<double> ProgressThisFileBandPassFilt{0.0};
  std::atomic<double> ProgressThisFileTimeDomainAnalysis{0.0};

  // Samples dropped between two kept samples; set by the body.
  std::int32_t DownSampleSkip = 0;

  // ---- State and results, read by the owner only after ThreadFinishedCalc ----
  // Every field of the output record (ErrorStr, reliabilities, comments, cut-offs, filter length,
  // spacings, series, peaks, statistics, fits) as the analysis left it.
  TTimeSeriesAnalysisResultsOutputForceMomentRecord Result;

  // The body on the calling thread: true when it ran to the end, false after a failure or a stop.
  bool CalcFile();

  double PrototypeSampleFreq() const;

 protected:
  void CalcSingleFile() override;

 private:
  // Both reliabilities 3 and the error text.
  void FailFile(const std::string& Text);

  TMainSettings settings_;
};
