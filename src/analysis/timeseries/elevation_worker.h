#pragma once
// The worker that analyses the wave elevations of one data file, channel after channel: it reads
// and prepares each channel, then runs the irregular-wave analyses (spectrum and spectral
// parameters, zero-down-crossing statistics, groupiness) or the harmonic analysis of regular or
// bichromatic waves, and keeps per channel the results, reliabilities, comments and error texts
// until the owner picks them.
//
// Life cycle (see types/worker_thread.h): construct, PassParametersToThread, Start; poll
// ThreadFinishedCalc, Job() and the progress values; when finished call the picker of the wave
// type, then set ResultsPicked. A failed channel gets its error text(s) and reliability 3 and the
// file goes on with the next channel; CalcSuccesFull is false only after a stop.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "analysis/timeseries/channel_progress.h"
#include "analysis/timeseries/channel_reader.h"
#include "analysis/timeseries/timeseries_records.h"
#include "numeric/band_pass.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"
#include "types/wave_statistics.h"
#include "types/worker_thread.h"

// Step texts of the job label, after "Ch i/n" (in the worker's namespace: other workers name
// their steps alike).
namespace elevation_jobs {
inline constexpr const char* kJobReadingData = ": Reading Data";
inline constexpr const char* kJobConvertingPressure = ": Converting pressure data";
inline constexpr const char* kJobCutOffFrequencies = ": Calc Cut-off Frequencies";
inline constexpr const char* kJobAutoSkipStart = ": Auto skip start";
inline constexpr const char* kJobAutoSkipEnd = ": Auto skip end";
inline constexpr const char* kJobBandpassFiltering = ": Bandpass Filtering";
inline constexpr const char* kJobSignalQuality = ": Signal Quality Check";
inline constexpr const char* kJobFrequencyDomain = ": Frequency Domain Analysis";
inline constexpr const char* kJobZeroDownCrossing = ": Zero-Down Crossing Analysis";
inline constexpr const char* kJobSkewnessKurtosis = ": Skewness && Kurtosis";
inline constexpr const char* kJobGroupiness = ": Groupiness Factor";
inline constexpr const char* kJobWavePeriodEstimation = ": Wave Period Estimation";
inline constexpr const char* kJobCalculateComponents = ": Calculate Components";
inline constexpr const char* kJobSkewnessKurtosisAtiltness = ": Skewness, Kurtosis && Atiltness";
}  // namespace elevation_jobs
// A pressure channel without a positive given depth is refused (both domains, reliability 3).
inline constexpr const char* kWaterDepthNotPositiveText =
    "Error in input parameters. The water depth must be positive.";
// An elevation channel without a positive depth keeps every result but these two.
inline constexpr const char* kNoWavePowerWithoutDepthText =
    "No wave power and energy period: the water depth is not positive.";

// The working values of the channel in progress, shared by its steps and dropped afterwards.
struct TElevationChannelWork {
  TDynamicVector ChannelSignal;  // the samples as read, then prepared
  std::int32_t SampleCount = 0;  // the length of ChannelSignal
  TDynamicVector PeriodSignal;   // the series whose zero-down-crossings delimit the waves
  double PeakFrequency = 0.0;    // peak of the cut-off spectrum inside the band (Hz, prototype)
  double SpectralRMS = 0.0;      // square root of the cut-off spectrum's zeroth moment
  double Hm0Low = 0.0;           // 4 sqrt(m0) of the cut-off spectrum below the band
  double Hm0High = 0.0;          // 4 sqrt(m0) above the band
  double CutOffSpectrumEnergy = 0.0;  // sum of the cut-off spectrum over its inner bins / B

  // A new channel: the values of a fresh record, the arrays emptied but not freed.
  void Begin() {
    ChannelSignal.clear();
    PeriodSignal.clear();
    SampleCount = 0;
    PeakFrequency = SpectralRMS = Hm0Low = Hm0High = CutOffSpectrumEnergy = 0.0;
  }
};

class TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations : public TWorkerThread {
 public:
  // The worker keeps its own copy of the settings (temporary folder, ASCII footer limit).
  explicit TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations(
      const TMainSettings& Settings = MainSettings());
  ~TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations() override;

  // Copies the input record (arrays deeply) and sizes the progress values and the per-channel
  // results for the channels of the record. Call once, before Start.
  void PassParametersToThread(const TTimeSeriesAnalysisResultsInputWaveElevationRecord& Input);

  // Owner: after ThreadFinishedCalc, before ResultsPicked. One record per channel.
  void PickResultsFromThreadIrregular(
      TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh& Results) const;
  void PickResultsFromThreadRegular(
      TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh& Results) const;
  void PickResultsFromThreadBichromatic(
      TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh& Results) const;

 private:
  // The zero-down-crossing statistics and the elevation moments of channel i.
  TWaveStatistics WaveStatisticsOf(std::size_t i) const;

 public:
  // ---- Input fields (PassParametersToThread) ----
  std::int32_t DataTypeToAnalyse = 0;  // 0 elevation, 1 pressure converted to elevation
  std::int32_t WaveType = 0;           // 0 irregular, 1 regular, 2 bichromatic
  bool DoBandPassFiltElevation = false;
  bool DoFreqDomainAnalysisElevation = false;
  bool DoTimeDomainAnalysisElevation = false;
  std::string FileName;
  std::string FormatDataFile;
  std::int32_t KVXFormat = 0;
  std::int32_t HeadLineNo = 0;
  std::int32_t PointsToSkipStartInput = 0;  // -1: automatic
  std::int32_t PointsToSkipEndInput = 0;    // -1: automatic
  bool EnableDownSamplingElevations = false;
  double DownSamplingFrequencyElevations = 0.0;
  ChannelArray Channel;
  double LengthScale = 1.0;
  double SampleFreq = 0.0;  // Hz, model scale
  double Density = 0.0;
  TDynamicVector WaterDepth;         // per channel (m, model scale); the value used after a run
  TDynamicVector ElevationPressure;  // per channel (m above the bed, model scale)
  double MeanWavePeriod1 = 0.0;      // s, model scale; 0 or less: estimate
  double MeanWavePeriod2 = 0.0;
  TDynamicVectorInteger Gauge1ChannelNo;
  TDynamicVectorString Gauge1CalibFunction;
  std::int32_t OffsetAdjustment = 0;
  TDynamicVector Offset;
  bool AutomaticWaterDepth = false;
  double PresConvCutOffHValue = 0.0;
  bool DoPresConvCutOff = false;
  bool BandpassAllowPointsToBeSkippedElevation = false;
  bool BandpassOnlyForPeriodCalcElevation = false;
  // the band-pass options of the record; the length scale is LengthScale (this one stays 1)
  TBandPassOptions BandPassElevation;
  bool AutomaticDataNoInFFTBlock = false;
  std::int32_t DataNoInFFTBlockDefault = 0;
  double Overlap = 0.0;
  double TaperWidth = 0.0;
  bool AutomaticFilterConstElevation = false;
  std::int32_t FilterConstElevationDefault = 0;
  bool AutomaticGFWindowSize = false;
  std::int32_t GFWindowSizeDefault = 0;
  bool AutomaticHilbertFilterLength = false;
  std::int32_t HilbertFilterLengthDefault = 0;
  std::int32_t RegularAnalysisOrder = 0;

  // ---- Progress, one value per channel, 0 to 1; read by the owner while the worker runs ----
  TChannelProgress ProgressThisFileRead;
  TChannelProgress ProgressThisFileBandPassFilt;
  TChannelProgress ProgressThisFileFreqDomainAnalysis;
  TChannelProgress ProgressThisFileTimeDomainAnalysis;

  // Samples dropped between two kept samples (irregular waves only); set by CalcSingleFile.
  std::int32_t DownSampleSkip = 0;

  // ---- Per-channel state and results, read by the owner only after ThreadFinishedCalc ----
  TDynamicVectorInteger PointsToSkipStartUsed, PointsToSkipEndUsed;  // in samples of the file
  TDynamicVector CutOffLowBound, CutOffTopBound;  // Hz, prototype; 0 and 1e99 without band-pass
  TDynamicVectorInteger DataNoInFFTBlock, SubSeriesNo;
  TDynamicVectorInteger FilterConstElevation, GFWindowSize, HilbertFilterLength;
  TDynamicVectorInteger ReliabillityFreqDomain, ReliabillityTimeDomain;
  TDynamicVectorString ErrorStrFreqDomain, ErrorStrTimeDomain;
  TDynamicVectorString CommentsFreqDomain, CommentsTimeDomain;
  TDynamicMatrix SpectraArray;  // irregular: wave spectrum; regular, bichromatic: error spectrum
  TDynamicMatrix EtaArray;      // the analysed (or reconstructed) elevation series
  TDynamicMatrix GFArray;       // groupiness time series
  TDynamic3DMatrixSingle ArrayWaveDistribution;  // per channel one row of six values per wave
  TDynamic3DMatrix AmpFreqDomain;                // harmonic amplitudes (regular: one row)
  TDynamicMatrix WavePeriods;                    // two periods per channel (bichromatic)
  TDynamicVector Hm0, Tp, T_10, T01, T02, SpectrumWidth4, SpectrumWidth2, WavePower, Te;
  TDynamicVectorInteger NumOfWaves;
  TDynamicVector Hm, Tm, Hs, T_H13, Ts, Hmax, THmax, H_1_10, H_1_20, H_1_50, H_1_100, H_1_250,
      H_1_500, H_1_1000, H_0_1procent, H_1procent, H_2procent, H_5procent, H_10procent,
      GFTimeDomain, Skewness_beta1, Kutosis_beta2, Atiltness_beta3, Eta_RMS, EtaMin, EtaMax;

  // ---- The steps of CalcSingleFile, public so that they can be run one channel at a time ----
  // Sizes and clears the per-channel results, computes DownSampleSkip and sets up the reader.
  void BeginFile();
  // Reads channel i and, for irregular waves, prepares it for the analyses.
  void PrepareChannel(std::size_t i, TElevationChannelWork& Work);
  void CalcFreqDomainChannel(std::size_t i, TElevationChannelWork& Work);
  void CalcTimeDomainChannel(std::size_t i, TElevationChannelWork& Work);
  void CalcRegularChannel(std::size_t i, TElevationChannelWork& Work);
  void CalcBichromaticChannel(std::size_t i, TElevationChannelWork& Work);
  // All steps of channel i; an error that escapes them fails the channel, not the file.
  // Returns false when the file is to stop.
  bool CalcChannel(std::size_t i);

  std::size_t ChannelCount() const { return Gauge1ChannelNo.size(); }
  // The number of passes over the data file in this run.
  int FilePasses() const { return reader_ ? reader_->Passes() : 0; }

 protected:
  void CalcSingleFile() override;

 private:
  // Both error texts and reliabilities of channel i: T, 3 and 3.
  void FailChannel(std::size_t i, const std::string& Text);
  void SetChannelJob(std::size_t i, const char* Step);
  // The zero-down-crossing heights and periods of channel i (Hm .. H_10procent).
  void StoreIndividualWaveStatistics(std::size_t i, const TWaveStatistics& S);
  // Effective and prototype sample frequencies (Hz).
  double EffectiveSampleFreq() const;
  double PrototypeSampleFreq() const;

  TMainSettings settings_;
  std::unique_ptr<TChannelReader> reader_;  // kept from file to file with its rows
  TElevationChannelWork work_;              // the channel being analysed
};
