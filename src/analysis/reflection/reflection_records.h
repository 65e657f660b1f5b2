#pragma once
// Records of the reflection analysis (incident and reflected waves from a gauge array in a
// flume): one input record per data file and one result record per file for each wave type.
// The values of each wave direction are one part of the record, held twice: files keep the fields
// of a part under its names with the suffix _I (incident waves) or _R (reflected waves).
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/shared/analysed_data_file.h"
#include "numeric/spectrum.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/wave_statistics.h"

// Result version of the reflection analysis.
constexpr double ReflectionResultVersion = 3.855;

// The settings with which one data file was analysed, with the identity of the file at the time.
struct TReflectionAnalysisResultsInputRecord : TAnalysedDataFile {
  // result version of the analysis that computed the results kept with this record
  double MarelogResultVersion = 0.0;
  std::int32_t WaveType = 0;    // 0 irregular waves, 1 regular waves, 2 bichromatic waves
  bool DoBandPassFilt = false;  // task: band-pass filter the signals first
  // task: frequency-domain separation of incident and reflected waves
  bool DoFreqDomainAnalysis = false;
  // task: time-domain analysis of the separated incident and reflected waves
  bool DoTimeDomainAnalysis = false;
  // here the files hold the fields of the base, TAnalysedDataFile
  double WaterDepth = 0.0;                  // water depth at gauge 1 (m)
  double SeaBedSlope = 0.0;                 // sea bed slope tan(alpha) (e.g. 0.02 for 1:50)
  double Density = 0.0;                     // density of water (kg/m³)
  TDynamicVectorInteger GaugeChannelNo;     // channel number of each gauge, gauge 1 first
  TDynamicVectorString GaugeCalibFunction;  // calibration expression in X of each gauge, same order
  // distance (m) between gauge 1 and each further gauge, in gauge order
  TDynamicVector DistanceGauges1N;
  // wave period of regular waves, or of the first component of bichromatic waves (s, model scale);
  // 0 or less: found automatically
  double RegularWavePeriod1 = 0.0;
  // period of the second component of bichromatic waves (s, model scale); 0 or less: found
  // automatically
  double RegularWavePeriod2 = 0.0;
  // up to 0.5 % of the samples at the end may be dropped to make filtering faster
  bool BandpassAllowPointsToBeSkipped = false;
  // the band-pass filter is applied only for the calculation of periods and down-crossings
  bool BandpassOnlyForPeriodCalc = false;
  // high-pass cut-off from the spectrum: the peak frequency fp times the low-bound factor
  bool DoHighPassFiltfpDependent = false;
  bool DoHighPassFiltfpIndependent = false;  // high-pass cut-off given in Hz (the low-bound limit)
  // low-pass cut-off from the spectrum: fp times the top-bound factor
  bool DoLowPassFiltfpDependent = false;
  bool DoLowPassFiltfpIndependent = false;  // low-pass cut-off given in Hz (the top-bound limit)
  double CutOffLowBoundLimit = 0.0;         // spectrum-independent high-pass cut-off frequency (Hz)
  double CutOffTopBoundLimit = 0.0;         // spectrum-independent low-pass cut-off frequency (Hz)
  // factor on fp for the spectrum-dependent high-pass cut-off
  double CutOffLowBoundLimitFactor = 0.0;
  // factor on fp for the spectrum-dependent low-pass cut-off
  double CutOffTopBoundLimitFactor = 0.0;
  // scale of the spectrum-independent low-pass cut-off: 0 model scale, 1 prototype scale
  std::int32_t LowPassFiltfpIndependentScale = 0;
  // scale of the spectrum-independent high-pass cut-off: 0 model scale, 1 prototype scale
  std::int32_t HighPassFiltfpIndependentScale = 0;
  // when both low-pass cut-offs are on: 0 use the smaller, 1 the larger
  std::int32_t LowPassMinMax = 0;
  // when both high-pass cut-offs are on: 0 use the smaller, 1 the larger
  std::int32_t HighPassMinMax = 0;
  bool AutomaticDataNoInFFTBlock = false;  // the FFT block length is chosen automatically
  // number of samples in one FFT block (sub-series) of the spectrum estimate
  std::int32_t DataNoInFFTBlock = 0;
  double Overlap = 0.0;     // overlap of neighbouring sub-series (% of a sub-series)
  double TaperWidth = 0.0;  // width of the cosine-squared taper (% of a sub-series)
  // number of gauges used (at least 2; at least 3 with cross-mode separation or nonlinear
  // optimisation)
  std::int32_t NoGauges = 0;
  bool AutomaticFilterConst = false;          // the down-crossing spacing is chosen automatically
  bool AutomaticGFWindowSize = false;         // the groupiness time window is chosen automatically
  bool AutomaticHilbertFilterLength = false;  // the Hilbert filter length is chosen automatically
  // the time window of the time-varying reflection coefficient is chosen automatically
  bool AutomaticRefCoefTimeDomainWindowSize = false;
  // x-coordinate (m, model scale) at which the separated time series are given; x is positive in
  // the direction of the incident waves and 0 at gauge 1
  double TimeDomainXCoord = 0.0;
  // uniform weights for every gauge in the separation (the Mansard-Funke weighting); otherwise
  // weights after the method of Zelt
  bool ForceUniformWeights = false;
  // cross modes are separated as well (at least 3 gauges, 4 recommended)
  bool CrossModeSeparation = false;
  // separation optimised for nonlinear waves (at least 3 gauges, 5 recommended)
  bool NonLinearOptimized = false;
  std::int32_t FilterConst = 0;   // minimum number of points between down-crossings
  std::int32_t GFWindowSize = 0;  // number of points in the time window of the groupiness factor
  std::int32_t HilbertFilterLength = 0;  // number of coefficients of the Hilbert filter
  // number of points in the time window of the reflection coefficient as a function of time
  std::int32_t RefCoefTimeDomainWindowSize = 0;
  // regular waves are analysed up to this multiple of the main frequency
  std::int32_t RegularAnalysisOrder = 0;
  // assumption of the regular wave theory: 0 current velocity U = 0, 1 discharge q = 0
  std::int32_t RegularUOrQ_Zero = 0;
};

// Results of one file, irregular waves. The reflected elevation at the output coordinate is
// EtaArray minus EtaiArray.
struct TReflectionAnalysisIrregularResultsOutputRecord {
  bool SuccesfullFreqDomain = false;             // the frequency-domain analysis succeeded
  bool SuccesfullTimeDomain = false;             // the time-domain analysis succeeded
  std::int32_t PointsToSkipStart = 0;            // samples left out at the start, as applied
  std::int32_t PointsToSkipEnd = 0;              // samples left out at the end, as applied
  double CutOffLowBound = 0.0;                   // high-pass cut-off applied (Hz)
  double CutOffTopBound = 0.0;                   // low-pass cut-off applied (Hz)
  std::int32_t DataNoInFFTBlock = 0;             // FFT block length used
  std::int32_t ReliabillityFreqDomain = 0;       // warning level of the frequency-domain result
  std::int32_t ReliabillityTimeDomain = 0;       // warning level of the time-domain result
  std::int32_t SubSeriesNo = 0;                  // number of sub-series averaged in the spectrum
  std::int32_t FilterConst = 0;                  // down-crossing spacing used
  std::int32_t GFWindowSize = 0;                 // groupiness time window used
  std::int32_t HilbertFilterLength = 0;          // Hilbert filter length used
  std::int32_t RefCoefTimeDomainWindowSize = 0;  // reflection coefficient time window used
  TDynamicVector IncidentArray;                  // spectrum of the incident waves
  TDynamicVector ReflectedArray;                 // spectrum of the reflected waves
  // spectrum of the sub- and super-harmonics of the incident waves
  TDynamicVector IncidentSubSuperHarmonicsArray;
  // spectrum of the sub- and super-harmonics of the reflected waves
  TDynamicVector ReflectedSubSuperHarmonicsArray;
  TDynamicVector IncidentPrimaryOnlyArray;   // spectrum of the primary (free) incident waves only
  TDynamicVector ReflectedPrimaryOnlyArray;  // spectrum of the primary (free) reflected waves only
  TDynamicVector CrossModesArray;            // spectrum of the cross modes
  TDynamicVector ErrorArray;                 // error spectrum of the separation
  double TotalReflectionCoef = 0.0;          // overall reflection coefficient from the spectra
  TSpectralParameters SpectralI;             // spectral parameters of the incident waves
  TSpectralParameters SpectralR;             // spectral parameters of the reflected waves
  double ReflectionCoefTimeDomain = 0.0;     // reflection coefficient from the time-domain analysis
  TWaveStatistics StatisticsI;               // zero-down-crossing statistics of the incident waves
  TWaveStatistics StatisticsR;               // zero-down-crossing statistics of the reflected waves
  // the individual waves of the zero-down-crossing analysis (heights and periods)
  TDynamicMatrix ArrayWaveDistribution;
  // the groupiness factor of the incident waves as a function of time
  TDynamicVectorSingle GFArray;
  // the total surface elevation at the output coordinate, incident plus reflected (m)
  TDynamicVectorSingle EtaArray;
  TDynamicVectorSingle EtaiArray;  // the incident surface elevation at the output coordinate (m)
  TDynamicVectorSingle EtaiPrimaryOnly;      // incident elevation of the primary waves only (m)
  TDynamicVectorSingle EtarPrimaryOnly;      // reflected elevation of the primary waves only (m)
  TDynamicVectorSingle ReflectionCoefArray;  // the reflection coefficient as a function of time
  TDynamicVectorSingle EtaCrossModes;        // elevation of the cross modes (m)
  std::string CommentsFreqDomain;            // warnings and remarks on the frequency-domain result
  std::string CommentsTimeDomain;            // warnings and remarks on the time-domain result
  // error message of the frequency-domain analysis; empty when it succeeded
  std::string ErrorStrFreqDomain;
  // error message of the time-domain analysis; empty when it succeeded
  std::string ErrorStrTimeDomain;
};

// The wave heights and elevation moments of one wave direction of regular waves.
struct TRegularWaveStatistics {
  double Htotal = 0.0;           // wave height (m)
  double Hbound = 0.0;           // height of the bound part of the waves (m)
  double Hfree = 0.0;            // height of the free part of the waves (m)
  double Skewness_beta1 = 0.0;   // skewness b1 of the surface elevation
  double Kutosis_beta2 = 0.0;    // kurtosis b2 of the surface elevation
  double Atiltness_beta3 = 0.0;  // atiltness (asymmetry) b3 of the waves
  double EtaMin = 0.0;           // lowest surface elevation (m)
  double EtaMax = 0.0;           // highest surface elevation (m)
};

// Results of one file, regular waves.
struct TReflectionAnalysisRegularResultsOutputRecord {
  bool Succesfull = false;        // the analysis succeeded
  std::int32_t Reliabillity = 0;  // warning level of the result (0 none)
  // amplitudes of the bound harmonics of the incident waves (m)
  TDynamicVector AmpBoundIFreqDomain;
  // amplitudes of the bound harmonics of the reflected waves (m)
  TDynamicVector AmpBoundRFreqDomain;
  TDynamicVector AmpFreeIFreqDomain;  // amplitudes of the free harmonics of the incident waves (m)
  TDynamicVector AmpFreeRFreqDomain;  // amplitudes of the free harmonics of the reflected waves (m)
  TDynamicVector AmpTotalIFreqDomain;    // total amplitudes per harmonic of the incident waves (m)
  TDynamicVector AmpTotalRFreqDomain;    // total amplitudes per harmonic of the reflected waves (m)
  TDynamicVector SpecErrorFreqDomain;    // error spectrum of the separation
  double ReflectionCoefBoundWave = 0.0;  // reflection coefficient of the bound waves
  double WavePeriod = 0.0;               // wave period (s)
  TRegularWaveStatistics StatisticsI;    // the heights and moments of the incident waves
  TRegularWaveStatistics StatisticsR;    // the heights and moments of the reflected waves
  TDynamicVector EtaBoundIArray;         // elevation of the bound incident waves (m)
  TDynamicVector EtaBoundRArray;         // elevation of the bound reflected waves (m)
  TDynamicVector EtaFreeIArray;          // elevation of the free incident waves (m)
  TDynamicVector EtaFreeRArray;          // elevation of the free reflected waves (m)
  std::string Comments;                  // warnings and remarks on the result, as shown to the user
  std::string ErrorStr;                  // error message when the analysis failed; empty otherwise
};

// Results of one file, bichromatic waves.
struct TReflectionAnalysisBichromaticResultsOutputRecord {
  bool Succesfull = false;                       // the analysis succeeded
  std::int32_t Reliabillity = 0;                 // warning level of the result (0 none)
  std::int32_t FilterConst = 0;                  // down-crossing spacing used
  std::int32_t GFWindowSize = 0;                 // groupiness time window used
  std::int32_t HilbertFilterLength = 0;          // Hilbert filter length used
  std::int32_t RefCoefTimeDomainWindowSize = 0;  // reflection coefficient time window used
  // amplitudes of the bound components of the incident waves, per component pair (m)
  TDynamicMatrix AmpBoundIFreqDomain;
  // amplitudes of the bound components of the reflected waves (m)
  TDynamicMatrix AmpBoundRFreqDomain;
  TDynamicMatrix AmpFreeIFreqDomain;  // amplitudes of the free components of the incident waves (m)
  // amplitudes of the free components of the reflected waves (m)
  TDynamicMatrix AmpFreeRFreqDomain;
  // total amplitudes of the components of the incident waves (m)
  TDynamicMatrix AmpTotalIFreqDomain;
  // total amplitudes of the components of the reflected waves (m)
  TDynamicMatrix AmpTotalRFreqDomain;
  TDynamicVector SpecErrorFreqDomain;    // error spectrum of the separation
  double ReflectionCoefBoundWave = 0.0;  // reflection coefficient of the bound waves
  double WavePeriod1 = 0.0;              // period of the first wave component (s)
  double WavePeriod2 = 0.0;              // period of the second wave component (s)
  TWaveStatistics StatisticsI;           // zero-down-crossing statistics of the incident waves
  TWaveStatistics StatisticsR;           // zero-down-crossing statistics of the reflected waves
  TDynamicVector EtaBoundIArray;         // elevation of the bound incident waves (m)
  TDynamicVector EtaBoundRArray;         // elevation of the bound reflected waves (m)
  TDynamicVector EtaFreeIArray;          // elevation of the free incident waves (m)
  TDynamicVector EtaFreeRArray;          // elevation of the free reflected waves (m)
  std::string Comments;                  // warnings and remarks on the result, as shown to the user
  std::string ErrorStr;                  // error message when the analysis failed; empty otherwise
};

// One record per file of the list, in list order.
using TReflectionAnalysisResultsInputArray = std::vector<TReflectionAnalysisResultsInputRecord>;
using TReflectionAnalysisIrregularResultsOutputArray =
    std::vector<TReflectionAnalysisIrregularResultsOutputRecord>;
using TReflectionAnalysisRegularResultsOutputArray =
    std::vector<TReflectionAnalysisRegularResultsOutputRecord>;
using TReflectionAnalysisBichromaticResultsOutputArray =
    std::vector<TReflectionAnalysisBichromaticResultsOutputRecord>;

// Deep copies under the names the components use: the destination becomes an independent copy
// of the source (for arrays: the source's length, element by element).
inline void CopyReflectionAnalysisResultsInputRecord(
    const TReflectionAnalysisResultsInputRecord& Source,
    TReflectionAnalysisResultsInputRecord& Dest) {
  Dest = Source;
}
inline void CopyReflectionAnalysisResultsInputArray(
    const TReflectionAnalysisResultsInputArray& Source,
    TReflectionAnalysisResultsInputArray& Dest) {
  Dest = Source;
}
inline void CopyReflectionAnalysisIrregularResultsOutputRecord(
    const TReflectionAnalysisIrregularResultsOutputRecord& Source,
    TReflectionAnalysisIrregularResultsOutputRecord& Dest) {
  Dest = Source;
}
inline void CopyReflectionAnalysisIrregularResultsOutputArray(
    const TReflectionAnalysisIrregularResultsOutputArray& Source,
    TReflectionAnalysisIrregularResultsOutputArray& Dest) {
  Dest = Source;
}
inline void CopyReflectionAnalysisRegularResultsOutputRecord(
    const TReflectionAnalysisRegularResultsOutputRecord& Source,
    TReflectionAnalysisRegularResultsOutputRecord& Dest) {
  Dest = Source;
}
inline void CopyReflectionAnalysisRegularResultsOutputArray(
    const TReflectionAnalysisRegularResultsOutputArray& Source,
    TReflectionAnalysisRegularResultsOutputArray& Dest) {
  Dest = Source;
}
inline void CopyReflectionAnalysisBichromaticResultsOutputRecord(
    const TReflectionAnalysisBichromaticResultsOutputRecord& Source,
    TReflectionAnalysisBichromaticResultsOutputRecord& Dest) {
  Dest = Source;
}
inline void CopyReflectionAnalysisBichromaticResultsOutputArray(
    const TReflectionAnalysisBichromaticResultsOutputArray& Source,
    TReflectionAnalysisBichromaticResultsOutputArray& Dest) {
  Dest = Source;
}
