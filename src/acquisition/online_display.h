#pragma once
// The display model of a running test: per channel the sums for mean and variance, the marks of
// channels that reached their input range, the points of the time-series chart (under-sampled;
// a floating window drops its oldest point in O(1)) and the running spectra (tapered periodograms
// of overlapping blocks, averaged over the test). One Tick per display timer reads the scans the
// sampling side has published since the last tick; the window draws from the model once a tick.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquisition_records.h"
#include "acquisition/run_state.h"
#include "numeric/tapering.h"
#include "types/dynamic_arrays.h"

struct TOnlineDisplayParams {
  double SampleFreq = 100.0;
  std::int64_t NumberOfSamples = 0;  // 0 with RunTillAborted
  bool RunTillAborted = false;
  std::int32_t NumberOfChannels = 0;
  std::int64_t SoftwareBufferSize = 0;
  // A series split into files without a stop: the scans of each file (0: one test). Mean,
  // variance, range marks and spectra are those of the running file, as in a test of its own;
  // the block length is that of a test of this length.
  std::int64_t FileScans = 0;
  bool Spectra = true;
  bool TimeSeries = true;
  std::int32_t TimeSeriesUpdateMethod = 1;  // 0 floating window, 1 pages
  double TimeSeriesLengtOfXAxis = 10.0;
  double TimeSeriesMaximumUpdateFreq = 50.0;
  double SpectraMaximumUpdateFreq = 100.0;
  bool SpectraDataNoInFFTBlockAutomatic = true;
  std::int32_t SpectraDataNoInFFTBlock = 512;
  double SpectraTaperWidth = 0.2;
  double SpectraOverlap = 0.2;
  // Per channel the raw values at or beyond which the channel is marked out of range.
  std::vector<double> UpperMark, LowerMark;
};

// Every how many scans one point is drawn (ceil(fs / fmax) when fs > fmax, else 1).
std::int32_t UnderSampling(double SampleFreq, double MaximumUpdateFreq);
// The automatic block length: from 16, doubled while 40 fs / u is above it; for a test of known
// duration halved while the under-sampled test is shorter than two blocks (at least 16).
std::int32_t AutomaticBlockLength(double SampleFreq, std::int32_t UnderSamplingSpectra,
                                  std::int64_t NumberOfSamples, bool RunTillAborted);

// Range marks of a channel: UpperRange x 0.9999 / gain and LowerRange x 0.9999 / gain of its
// board's inputs of its kind (a channel whose board is missing is never marked).
void ChannelRangeMarks(const TChannelsArray& Channels, const TBoardArray& Boards,
                       std::vector<double>& Upper, std::vector<double>& Lower);

struct TDisplayPoint {
  double T = 0.0, Raw = 0.0, Calibrated = 0.0;
};

class TOnlineDisplayModel {
 public:
  void Prepare(const TOnlineDisplayParams& P);

  // Reads the scans published up to F (SampleNo, limited to the test's scans). Returns false when
  // the display fell more than a ring behind (the caller raises the storing error 3).
  bool Tick(const TAcquisitionRunState& S, std::int64_t F);

  const TOnlineDisplayParams& Params() const { return p_; }
  std::int32_t N() const { return n_; }
  std::int32_t UnderSamplingTimeSeries() const { return usTime_; }
  std::int32_t UnderSamplingSpectra() const { return usSpectra_; }
  std::int64_t LatestUpdatedSampleNo() const { return latest_; }
  // The run's number of the running file's first scan (0 without files).
  std::int64_t FileFirstScan() const { return fileFirst_; }
  std::int32_t NumOfSubSeries() const { return subSeries_; }
  // Values in the block being filled (SpectraPlace + 1).
  std::int32_t SpectraFill() const { return place_ + 1; }
  bool SpectrumChangedInLastTick() const { return spectrumChanged_; }
  const std::vector<double>& Spectrum(std::int32_t Channel, bool Calibrated) const {
    return Calibrated ? specCal_[static_cast<std::size_t>(Channel)]
                      : specRaw_[static_cast<std::size_t>(Channel)];
  }
  // Frequency of the left edge of bin j's stair step.
  double BinEdge(std::int32_t j) const;
  double SpectraAxisMaximum(double SpectraLengthOfXAxis) const;

  double Mean(std::int32_t Channel, bool Calibrated) const;
  double Variance(std::int32_t Channel, bool Calibrated) const;
  // The newest scan's values.
  double Current(std::int32_t Channel, bool Calibrated) const;
  bool OutOfRange(std::int32_t Channel) const {
    return outOfRange_[static_cast<std::size_t>(Channel)] != 0;
  }
  bool AnyOutOfRange() const;

  // Time-series points of a channel, oldest first; the page start of method 1.
  void Points(std::int32_t Channel, std::vector<TDisplayPoint>& Out) const;
  std::size_t PointCount(std::int32_t Channel) const {
    return count_[static_cast<std::size_t>(Channel)];
  }
  double PageStart() const { return pageStart_; }
  // Bottom axis of the time series after the last tick.
  void TimeAxis(double& Min, double& Max) const;
  // Extremes of the drawn values.
  double MinValue(std::int32_t Channel, bool Calibrated) const;
  double MaxValue(std::int32_t Channel, bool Calibrated) const;

 private:
  void SpectrumStep();
  // A new file of a split series begins at scan First: its statistics start afresh.
  void StartFile(std::int64_t First);
  void AddPoint(std::size_t Channel, const TDisplayPoint& P);

  TOnlineDisplayParams p_;
  std::int32_t channels_ = 0;
  std::int32_t n_ = 16;
  std::int32_t usTime_ = 1, usSpectra_ = 1;
  std::int64_t latest_ = 0;
  std::int64_t fileFirst_ = 0;
  std::vector<double> sumRaw_, sumCal_, sqrRaw_, sqrCal_, currentRaw_, currentCal_;
  std::vector<char> outOfRange_;  // bytes, not bits: set in the per-scan loop
  // Spectrum blocks: channel-major [channel][N].
  std::vector<std::vector<double>> blockRaw_, blockCal_;
  std::vector<std::vector<double>> specRaw_, specCal_;
  std::int32_t place_ = -1;
  std::int32_t subSeries_ = 0;
  bool spectrumChanged_ = false;
  TDynamicVector work_, periodogram_;
  std::unique_ptr<TCosineTaper> taper_;
  // Time-series points: a circular buffer per channel.
  std::vector<std::vector<TDisplayPoint>> ring_;
  std::vector<std::size_t> head_, count_;
  std::size_t capacity_ = 0;
  double pageStart_ = 0.0;
  double lastT_ = 0.0;
  std::vector<double> minRaw_, maxRaw_, minCal_, maxCal_;
  // Consecutive scans read at a time, raw and calibrated (scan-major, a scan's channels
  // together), sized by Prepare so that both stay in the first level cache.
  std::size_t chunkScans_ = 1;
  std::vector<double> chunkRaw_, chunkCal_;
};

// The value texts of the list: "+1.234 V" (raw) or "+12.346" (calibrated); variance "0.00123 V²".
std::string FormatDisplayValue(double Value, const std::string& Unit);
std::string FormatDisplayVariance(double Value, const std::string& Unit);
// "Time Elapsed: 12 s / 60 s" (without the total for a test without duration) after Scans
// scans: the time they span in whole seconds rounded down, and the test's duration in whole
// seconds rounded (half to even).
std::string ElapsedText(std::int64_t Scans, double SampleFreq, std::int64_t NumberOfSamples,
                        bool RunTillAborted);
// The test's progress after Scans of NumberOfSamples scans, in whole percent rounded down.
int ProgressPercent(std::int64_t Scans, std::int64_t NumberOfSamples);
// "1 subserie of 512 datapoints", "3 subseries of 512 datapoints".
std::string SubSeriesTitle(std::int32_t SubSeries, std::int32_t N);
