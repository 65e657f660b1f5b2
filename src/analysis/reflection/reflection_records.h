#pragma once
// Records of the reflection analysis (incident and reflected waves from a gauge array in a
// flume): one input record per data file and one result record per file for each wave type.
// Names ending in _I are values of the incident waves, _R of the reflected waves.
#include <cstdint>
#include <string>
#include <vector>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"

// Result version of the reflection analysis.
constexpr double ReflectionResultVersion = 3.855;

// The settings with which one data file was analysed, with the identity of the file at the time.
struct TReflectionAnalysisResultsInputRecord {
  // result version of the analysis that computed the results kept with this record
  double MarelogResultVersion = 0.0;
  std::int32_t WaveType = 0;    // 0 irregular waves, 1 regular waves, 2 bichromatic waves
  bool DoBandPassFilt = false;  // task: band-pass filter the signals first
  // task: frequency-domain separation of incident and reflected waves
  bool DoFreqDomainAnalysis = false;
  // task: time-domain analysis of the separated incident and reflected waves
  bool DoTimeDomainAnalysis = false;
  std::string FileName;         // full path of the data file
  std::string FormatDataFile;   // the data file's format name
  TDateTime FileCreated = 0.0;  // creation time of the data file when the results were computed
  // last-write time of the data file when the results were computed
  TDateTime FileLastModified = 0.0;
  std::int64_t FileSize = 0;  // size of the data file in bytes when the results were computed
  // coefficient convention applied to foreign KVX data files (0: raw value divided by the
  // magnitude of Range, times RangeVolt; 1: raw value; 2: raw value divided by 1000); 0 for the
  // program's own KVX files
  std::int32_t KVXFormat = 0;
  std::int32_t HeadLineNo = 0;  // number of header lines of the data file
  // number of samples left out at the start; −1 chooses it automatically
  std::int32_t PointsToSkipStart = 0;
  // number of samples left out at the end; −1 chooses it automatically
  std::int32_t PointsToSkipEnd = 0;
  // the signal is down-sampled when its sample frequency is above the down-sampling frequency
  bool EnableDownSampling = false;
  double DownSamplingFrequency = 0.0;  // the down-sampling frequency (Hz)
  ChannelArray Channel;                // the channel table of the data file
  double LengthScale = 0.0;  // length scale, prototype length over model length (Froude scaling)
  double SampleFreq = 0.0;   // sample frequency (Hz)
  double WaterDepth = 0.0;   // water depth at gauge 1 (m)
  double SeaBedSlope = 0.0;  // sea bed slope tan(alpha) (e.g. 0.02 for 1:50)
  double Density = 0.0;      // density of water (kg/m³)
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
  double Hm0_I = 0.0;   // significant wave height from the spectrum, Hm0 (m), incident waves
  double Tp_I = 0.0;    // peak period (s), incident waves
  double T_10_I = 0.0;  // spectral mean period T-1,0 (s), incident waves
  double T01_I = 0.0;   // spectral mean period T0,1 (s), incident waves
  double T02_I = 0.0;   // spectral mean period T0,2 (s), incident waves
  double SpectrumWidth4_I = 0.0;  // broadness factor eps4, incident waves
  double SpectrumWidth2_I = 0.0;  // narrowness parameter eps2, incident waves
  double WavePower_I = 0.0;       // wave power, incident waves
  double Te_I = 0.0;              // spectral wave period Te (s), incident waves
  double Hm0_R = 0.0;   // significant wave height from the spectrum, Hm0 (m), reflected waves
  double Tp_R = 0.0;    // peak period (s), reflected waves
  double T_10_R = 0.0;  // spectral mean period T-1,0 (s), reflected waves
  double T01_R = 0.0;   // spectral mean period T0,1 (s), reflected waves
  double T02_R = 0.0;   // spectral mean period T0,2 (s), reflected waves
  double SpectrumWidth4_R = 0.0;          // broadness factor eps4, reflected waves
  double SpectrumWidth2_R = 0.0;          // narrowness parameter eps2, reflected waves
  double WavePower_R = 0.0;               // wave power, reflected waves
  double Te_R = 0.0;                      // spectral wave period Te (s), reflected waves
  double ReflectionCoefTimeDomain = 0.0;  // reflection coefficient from the time-domain analysis
  double Hm_I = 0.0;                      // mean wave height (m), incident waves
  double Tm_I = 0.0;                      // mean wave period (s), incident waves
  // significant wave height, mean of the highest third of the waves (m), incident waves
  double Hs_I = 0.0;
  double T_H13_I = 0.0;     // mean period of the highest third of the waves (s), incident waves
  double Ts_I = 0.0;        // significant wave period T1/3 (s), incident waves
  double Hmax_I = 0.0;      // largest wave height (m), incident waves
  double THmax_I = 0.0;     // period of the largest wave (s), incident waves
  double H_1_10_I = 0.0;    // mean of the highest 1/10 of the wave heights (m), incident waves
  double H_1_20_I = 0.0;    // mean of the highest 1/20 of the wave heights (m), incident waves
  double H_1_50_I = 0.0;    // mean of the highest 1/50 of the wave heights (m), incident waves
  double H_1_100_I = 0.0;   // mean of the highest 1/100 of the wave heights (m), incident waves
  double H_1_250_I = 0.0;   // mean of the highest 1/250 of the wave heights (m), incident waves
  double H_1_500_I = 0.0;   // mean of the highest 1/500 of the wave heights (m), incident waves
  double H_1_1000_I = 0.0;  // mean of the highest 1/1000 of the wave heights (m), incident waves
  double H_0_1procent_I = 0.0;     // wave height exceeded by 0.1 % of the waves (m), incident waves
  double H_1procent_I = 0.0;       // wave height exceeded by 1 % of the waves (m), incident waves
  double H_2procent_I = 0.0;       // wave height exceeded by 2 % of the waves (m), incident waves
  double H_5procent_I = 0.0;       // wave height exceeded by 5 % of the waves (m), incident waves
  double H_10procent_I = 0.0;      // wave height exceeded by 10 % of the waves (m), incident waves
  double GFTimeDomain_I = 0.0;     // groupiness factor GF, incident waves
  double eta_RMS_I = 0.0;          // root mean square of the surface elevation (m), incident waves
  double Skewness_beta1_I = 0.0;   // skewness b1 of the surface elevation, incident waves
  double Kutosis_beta2_I = 0.0;    // kurtosis b2 of the surface elevation, incident waves
  double Atiltness_beta3_I = 0.0;  // atiltness (asymmetry) b3 of the waves, incident waves
  double EtaMin_I = 0.0;           // lowest surface elevation (m), incident waves
  double EtaMax_I = 0.0;           // highest surface elevation (m), incident waves
  // number of waves found by the zero-down-crossing analysis, incident waves
  std::int32_t NumOfWaves_I = 0;
  double Hm_R = 0.0;  // mean wave height (m), reflected waves
  double Tm_R = 0.0;  // mean wave period (s), reflected waves
  // significant wave height, mean of the highest third of the waves (m), reflected waves
  double Hs_R = 0.0;
  double T_H13_R = 0.0;     // mean period of the highest third of the waves (s), reflected waves
  double Ts_R = 0.0;        // significant wave period T1/3 (s), reflected waves
  double Hmax_R = 0.0;      // largest wave height (m), reflected waves
  double THmax_R = 0.0;     // period of the largest wave (s), reflected waves
  double H_1_10_R = 0.0;    // mean of the highest 1/10 of the wave heights (m), reflected waves
  double H_1_20_R = 0.0;    // mean of the highest 1/20 of the wave heights (m), reflected waves
  double H_1_50_R = 0.0;    // mean of the highest 1/50 of the wave heights (m), reflected waves
  double H_1_100_R = 0.0;   // mean of the highest 1/100 of the wave heights (m), reflected waves
  double H_1_250_R = 0.0;   // mean of the highest 1/250 of the wave heights (m), reflected waves
  double H_1_500_R = 0.0;   // mean of the highest 1/500 of the wave heights (m), reflected waves
  double H_1_1000_R = 0.0;  // mean of the highest 1/1000 of the wave heights (m), reflected waves
  double H_0_1procent_R = 0.0;    // wave height exceeded by 0.1 % of the waves (m), reflected waves
  double H_1procent_R = 0.0;      // wave height exceeded by 1 % of the waves (m), reflected waves
  double H_2procent_R = 0.0;      // wave height exceeded by 2 % of the waves (m), reflected waves
  double H_5procent_R = 0.0;      // wave height exceeded by 5 % of the waves (m), reflected waves
  double H_10procent_R = 0.0;     // wave height exceeded by 10 % of the waves (m), reflected waves
  double GFTimeDomain_R = 0.0;    // groupiness factor GF, reflected waves
  double eta_RMS_R = 0.0;         // root mean square of the surface elevation (m), reflected waves
  double Skewness_beta1_R = 0.0;  // skewness b1 of the surface elevation, reflected waves
  double Kutosis_beta2_R = 0.0;   // kurtosis b2 of the surface elevation, reflected waves
  double Atiltness_beta3_R = 0.0;  // atiltness (asymmetry) b3 of the waves, reflected waves
  double EtaMin_R = 0.0;           // lowest surface elevation (m), reflected waves
  double EtaMax_R = 0.0;           // highest surface elevation (m), reflected waves
  // number of waves found by the zero-down-crossing analysis, reflected waves
  std::int32_t NumOfWaves_R = 0;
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
  double Htotal_I = 0.0;                 // wave height of the incident waves (m)
  double Hbound_I = 0.0;                 // height of the bound part of the incident waves (m)
  double Hfree_I = 0.0;                  // height of the free part of the incident waves (m)
  double Skewness_beta1_I = 0.0;         // skewness b1 of the surface elevation, incident waves
  double Kutosis_beta2_I = 0.0;          // kurtosis b2 of the surface elevation, incident waves
  double Atiltness_beta3_I = 0.0;        // atiltness (asymmetry) b3 of the waves, incident waves
  double EtaMin_I = 0.0;                 // lowest surface elevation (m), incident waves
  double EtaMax_I = 0.0;                 // highest surface elevation (m), incident waves
  double Htotal_R = 0.0;                 // wave height of the reflected waves (m)
  double Hbound_R = 0.0;                 // height of the bound part of the reflected waves (m)
  double Hfree_R = 0.0;                  // height of the free part of the reflected waves (m)
  double Skewness_beta1_R = 0.0;         // skewness b1 of the surface elevation, reflected waves
  double Kutosis_beta2_R = 0.0;          // kurtosis b2 of the surface elevation, reflected waves
  double Atiltness_beta3_R = 0.0;        // atiltness (asymmetry) b3 of the waves, reflected waves
  double EtaMin_R = 0.0;                 // lowest surface elevation (m), reflected waves
  double EtaMax_R = 0.0;                 // highest surface elevation (m), reflected waves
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
  double Hm_I = 0.0;                     // mean wave height (m), incident waves
  double Tm_I = 0.0;                     // mean wave period (s), incident waves
  // significant wave height, mean of the highest third of the waves (m), incident waves
  double Hs_I = 0.0;
  double T_H13_I = 0.0;     // mean period of the highest third of the waves (s), incident waves
  double Ts_I = 0.0;        // significant wave period T1/3 (s), incident waves
  double Hmax_I = 0.0;      // largest wave height (m), incident waves
  double THmax_I = 0.0;     // period of the largest wave (s), incident waves
  double H_1_10_I = 0.0;    // mean of the highest 1/10 of the wave heights (m), incident waves
  double H_1_20_I = 0.0;    // mean of the highest 1/20 of the wave heights (m), incident waves
  double H_1_50_I = 0.0;    // mean of the highest 1/50 of the wave heights (m), incident waves
  double H_1_100_I = 0.0;   // mean of the highest 1/100 of the wave heights (m), incident waves
  double H_1_250_I = 0.0;   // mean of the highest 1/250 of the wave heights (m), incident waves
  double H_1_500_I = 0.0;   // mean of the highest 1/500 of the wave heights (m), incident waves
  double H_1_1000_I = 0.0;  // mean of the highest 1/1000 of the wave heights (m), incident waves
  double H_0_1procent_I = 0.0;     // wave height exceeded by 0.1 % of the waves (m), incident waves
  double H_1procent_I = 0.0;       // wave height exceeded by 1 % of the waves (m), incident waves
  double H_2procent_I = 0.0;       // wave height exceeded by 2 % of the waves (m), incident waves
  double H_5procent_I = 0.0;       // wave height exceeded by 5 % of the waves (m), incident waves
  double H_10procent_I = 0.0;      // wave height exceeded by 10 % of the waves (m), incident waves
  double GFTimeDomain_I = 0.0;     // groupiness factor GF, incident waves
  double eta_RMS_I = 0.0;          // root mean square of the surface elevation (m), incident waves
  double Skewness_beta1_I = 0.0;   // skewness b1 of the surface elevation, incident waves
  double Kutosis_beta2_I = 0.0;    // kurtosis b2 of the surface elevation, incident waves
  double Atiltness_beta3_I = 0.0;  // atiltness (asymmetry) b3 of the waves, incident waves
  double EtaMin_I = 0.0;           // lowest surface elevation (m), incident waves
  double EtaMax_I = 0.0;           // highest surface elevation (m), incident waves
  // number of waves found by the zero-down-crossing analysis, incident waves
  std::int32_t NumOfWaves_I = 0;
  double Hm_R = 0.0;  // mean wave height (m), reflected waves
  double Tm_R = 0.0;  // mean wave period (s), reflected waves
  // significant wave height, mean of the highest third of the waves (m), reflected waves
  double Hs_R = 0.0;
  double T_H13_R = 0.0;     // mean period of the highest third of the waves (s), reflected waves
  double Ts_R = 0.0;        // significant wave period T1/3 (s), reflected waves
  double Hmax_R = 0.0;      // largest wave height (m), reflected waves
  double THmax_R = 0.0;     // period of the largest wave (s), reflected waves
  double H_1_10_R = 0.0;    // mean of the highest 1/10 of the wave heights (m), reflected waves
  double H_1_20_R = 0.0;    // mean of the highest 1/20 of the wave heights (m), reflected waves
  double H_1_50_R = 0.0;    // mean of the highest 1/50 of the wave heights (m), reflected waves
  double H_1_100_R = 0.0;   // mean of the highest 1/100 of the wave heights (m), reflected waves
  double H_1_250_R = 0.0;   // mean of the highest 1/250 of the wave heights (m), reflected waves
  double H_1_500_R = 0.0;   // mean of the highest 1/500 of the wave heights (m), reflected waves
  double H_1_1000_R = 0.0;  // mean of the highest 1/1000 of the wave heights (m), reflected waves
  double H_0_1procent_R = 0.0;    // wave height exceeded by 0.1 % of the waves (m), reflected waves
  double H_1procent_R = 0.0;      // wave height exceeded by 1 % of the waves (m), reflected waves
  double H_2procent_R = 0.0;      // wave height exceeded by 2 % of the waves (m), reflected waves
  double H_5procent_R = 0.0;      // wave height exceeded by 5 % of the waves (m), reflected waves
  double H_10procent_R = 0.0;     // wave height exceeded by 10 % of the waves (m), reflected waves
  double GFTimeDomain_R = 0.0;    // groupiness factor GF, reflected waves
  double eta_RMS_R = 0.0;         // root mean square of the surface elevation (m), reflected waves
  double Skewness_beta1_R = 0.0;  // skewness b1 of the surface elevation, reflected waves
  double Kutosis_beta2_R = 0.0;   // kurtosis b2 of the surface elevation, reflected waves
  double Atiltness_beta3_R = 0.0;  // atiltness (asymmetry) b3 of the waves, reflected waves
  double EtaMin_R = 0.0;           // lowest surface elevation (m), reflected waves
  double EtaMax_R = 0.0;           // highest surface elevation (m), reflected waves
  // number of waves found by the zero-down-crossing analysis, reflected waves
  std::int32_t NumOfWaves_R = 0;
  TDynamicVector EtaBoundIArray;  // elevation of the bound incident waves (m)
  TDynamicVector EtaBoundRArray;  // elevation of the bound reflected waves (m)
  TDynamicVector EtaFreeIArray;   // elevation of the free incident waves (m)
  TDynamicVector EtaFreeRArray;   // elevation of the free reflected waves (m)
  std::string Comments;           // warnings and remarks on the result, as shown to the user
  std::string ErrorStr;           // error message when the analysis failed; empty otherwise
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
