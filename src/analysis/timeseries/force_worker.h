#pragma once
// The worker that analyses the force signals of one data file, channel after channel: it reads
// each channel in prototype scale (λ³), checks it for clipping, optionally corrects it for the
// dynamic amplification of the measuring system, estimates its spectrum, cut-offs and peak
// frequency, optionally band-pass filters it, and finds its minimum and maximum peaks with their
// statistics and Weibull and Gumbel fits.
//
// The body and life cycle are TLoadChannelWorker's.
#include <cstddef>
#include <cstdint>

#include "analysis/timeseries/load_channel_worker.h"
#include "analysis/timeseries/load_records.h"
#include "types/main_settings.h"

class TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces
    : public TLoadChannelWorker<TTimeSeriesAnalysisResultsInputForceRecord,
                                TTimeSeriesAnalysisResultsOutputForceRecord> {
 public:
  explicit TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces(
      const TMainSettings& Settings = MainSettings());
  ~TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces() override;

 protected:
  std::int32_t FileDownSampleSkip() const override;
  double ReadingScale() const override;
  TLoadPipelineSettings PipelineSettings() const override;
  bool BandPassProgressAtEndOnly() const override { return true; }
  void TakePipelineOutcome(std::size_t i, const TLoadPipelineOutcome& Out) override;
  // The minimum and maximum peaks with their statistics and Weibull and Gumbel fits.
  void CalcStatisticsChannel(std::size_t i, const TDynamicVector& Series) override;
  void KeepOfFailedChannel(const TTimeSeriesAnalysisResultsOutputForceRecord& Channel,
                           TTimeSeriesAnalysisResultsOutputForceRecord& Result) const override;
};
