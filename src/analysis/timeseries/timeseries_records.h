#pragma once
// Records of the time series analysis of wave elevations: one input record per data file and,
// per file and analysed channel, the results for irregular, regular or bichromatic waves.
// Copies are plain value copies (every array is deep).
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/shared/analysed_data_file.h"
#include "types/band_pass_fields.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/wave_statistics.h"

// Result version of the time series analyses (elevations, forces, forces and moments, run-up).
// Stored results whose input record carries another value are computed again.
constexpr double TimeSeriesResultVersion = 3.853;

// The settings with which one data file was analysed for wave elevations, with the identity of the
// file at the time (name, format, time stamps, size). A file whose stored record still equals the
// record built for a new run keeps its stored results.
struct TTimeSeriesAnalysisResultsInputWaveElevationRecord : TAnalysedDataFile {
  // result version of the analysis that computed the results kept with this record
  double MarelogResultVersion = 0.0;
  // kind of signal: 0 wave elevations, 1 wave elevations from pressure (the elevation analyses;
  // the other choices of the analysis window use the force, force-and-moment and run-up records)
  std::int32_t DataType = 0;
  std::int32_t WaveType = 0;             // 0 irregular waves, 1 regular waves, 2 bichromatic waves
  bool DoBandPassFiltElevation = false;  // task: band-pass filter the signal first
  bool DoFreqDomainAnalysisElevation = false;  // task: frequency-domain analysis
  bool DoTimeDomainAnalysisElevation = false;  // task: time-domain (zero-crossing) analysis
  // here the files hold the fields of the base, TAnalysedDataFile
  double Density = 0.0;       // density of water (kg/m³)
  TDynamicVector WaterDepth;  // water depth at the transducer (m), per analysed channel
  // elevation of the pressure transducer above the sea bed (m, model scale), per analysed channel
  TDynamicVector ElevationPressure;
  // sea bed slope tan(alpha) per analysed channel (e.g. 0.02 for 1:50), used for the shallow-water
  // wave height distributions of the reports
  TDynamicVector SeaBedSlope;
  // wave period of regular waves, or of the first component of bichromatic waves (s, model scale);
  // 0 or less: found automatically
  double RegularWavePeriod1 = 0.0;
  // period of the second component of bichromatic waves (s, model scale); 0 or less: found
  // automatically
  double RegularWavePeriod2 = 0.0;
  // the channels analysed, by number (from 1), in analysis order
  TDynamicVectorInteger Gauge1ChannelNo;
  // calibration expression in X per analysed channel, same order as Gauge1ChannelNo
  TDynamicVectorString Gauge1CalibFunction;
  // offset treatment: 0 do not modify the offset, 1 set the mean to zero, 2 subtract the user's
  // offset
  std::int32_t OffsetAdjustment = 0;
  TDynamicVector Offset;  // user offset (V) per analysed channel, used when OffsetAdjustment is 2
  // the water depth is taken from the mean of the pressure signal
  bool AutomaticWaterDepth = false;
  // limit of the pressure-to-elevation response function: it is cut off where H(f)·γ exceeds this
  // value
  double PresConvCutOffHValue = 0.0;
  bool DoPresConvCutOff = false;  // the response function is cut off at that limit
  // up to 0.5 % of the samples at the end may be dropped to make filtering faster
  bool BandpassAllowPointsToBeSkippedElevation = false;
  // the band-pass filter is applied only for the calculation of periods and down-crossings
  bool BandpassOnlyForPeriodCalcElevation = false;
  // high-pass cut-off from the spectrum: the peak frequency fp times the low-bound factor
  bool DoHighPassFiltfpDependentElevation = false;
  // high-pass cut-off given in Hz (the low-bound limit)
  bool DoHighPassFiltfpIndependentElevation = false;
  // low-pass cut-off from the spectrum: fp times the top-bound factor
  bool DoLowPassFiltfpDependentElevation = false;
  // low-pass cut-off given in Hz (the top-bound limit)
  bool DoLowPassFiltfpIndependentElevation = false;
  // spectrum-independent high-pass cut-off frequency (Hz)
  double CutOffLowBoundLimitElevation = 0.0;
  // spectrum-independent low-pass cut-off frequency (Hz)
  double CutOffTopBoundLimitElevation = 0.0;
  // factor on fp for the spectrum-dependent high-pass cut-off
  double CutOffLowBoundLimitFactorElevation = 0.0;
  // factor on fp for the spectrum-dependent low-pass cut-off
  double CutOffTopBoundLimitFactorElevation = 0.0;
  // scale of the spectrum-independent low-pass cut-off: 0 model scale, 1 prototype scale
  std::int32_t LowPassFiltfpIndependentScaleElevation = 0;
  // scale of the spectrum-independent high-pass cut-off: 0 model scale, 1 prototype scale
  std::int32_t HighPassFiltfpIndependentScaleElevation = 0;
  // when both low-pass cut-offs are on: 0 use the smaller, 1 the larger
  std::int32_t LowPassMinMaxElevation = 0;
  // when both high-pass cut-offs are on: 0 use the smaller, 1 the larger
  std::int32_t HighPassMinMaxElevation = 0;
  bool AutomaticDataNoInFFTBlock = false;  // the FFT block length is chosen automatically
  // number of samples in one FFT block (sub-series) of the spectrum estimate
  std::int32_t DataNoInFFTBlock = 0;
  double Overlap = 0.0;     // overlap of neighbouring sub-series (% of a sub-series)
  double TaperWidth = 0.0;  // width of the cosine-squared taper (% of a sub-series)
  bool AutomaticFilterConstElevation = false;  // the down-crossing spacing is chosen automatically
  bool AutomaticGFWindowSize = false;          // the groupiness time window is chosen automatically
  bool AutomaticHilbertFilterLength = false;   // the Hilbert filter length is chosen automatically
  // minimum number of points between down-crossings (suppresses false waves)
  std::int32_t FilterConstElevation = 0;
  std::int32_t GFWindowSize = 0;  // number of points in the time window of the groupiness factor
  // number of coefficients of the Hilbert filter of the groupiness factor
  std::int32_t HilbertFilterLength = 0;
  // regular waves are analysed up to this multiple of the main frequency
  std::int32_t RegularAnalysisOrder = 0;
  // assumption of the regular wave theory: 0 current velocity U = 0, 1 discharge q = 0
  std::int32_t RegularUOrQ_Zero = 0;
};

// Where the elevation record keeps its band-pass options.
inline constexpr TBandPassFields<TTimeSeriesAnalysisResultsInputWaveElevationRecord>
    kElevationBandPassFields{
        &TTimeSeriesAnalysisResultsInputWaveElevationRecord::DoHighPassFiltfpDependentElevation,
        &TTimeSeriesAnalysisResultsInputWaveElevationRecord::DoHighPassFiltfpIndependentElevation,
        &TTimeSeriesAnalysisResultsInputWaveElevationRecord::DoLowPassFiltfpDependentElevation,
        &TTimeSeriesAnalysisResultsInputWaveElevationRecord::DoLowPassFiltfpIndependentElevation,
        &TTimeSeriesAnalysisResultsInputWaveElevationRecord::CutOffLowBoundLimitElevation,
        &TTimeSeriesAnalysisResultsInputWaveElevationRecord::CutOffTopBoundLimitElevation,
        &TTimeSeriesAnalysisResultsInputWaveElevationRecord::CutOffLowBoundLimitFactorElevation,
        &TTimeSeriesAnalysisResultsInputWaveElevationRecord::CutOffTopBoundLimitFactorElevation,
        &TTimeSeriesAnalysisResultsInputWaveElevationRecord::LowPassFiltfpIndependentScaleElevation,
        &TTimeSeriesAnalysisResultsInputWaveElevationRecord::
            HighPassFiltfpIndependentScaleElevation,
        &TTimeSeriesAnalysisResultsInputWaveElevationRecord::LowPassMinMaxElevation,
        &TTimeSeriesAnalysisResultsInputWaveElevationRecord::HighPassMinMaxElevation,
    };

// Results of one channel, irregular waves.
struct TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord {
  bool SuccesfullFreqDomain = false;        // the frequency-domain analysis succeeded
  bool SuccesfullTimeDomain = false;        // the time-domain analysis succeeded
  std::int32_t PointsToSkipStart = 0;       // samples left out at the start, as applied
  std::int32_t PointsToSkipEnd = 0;         // samples left out at the end, as applied
  double CutOffLowBound = 0.0;              // high-pass cut-off applied (Hz)
  double CutOffTopBound = 0.0;              // low-pass cut-off applied (Hz)
  std::int32_t DataNoInFFTBlock = 0;        // FFT block length used
  std::int32_t ReliabillityFreqDomain = 0;  // warning level of the frequency-domain result
  std::int32_t ReliabillityTimeDomain = 0;  // warning level of the time-domain result
  std::int32_t SubSeriesNo = 0;             // number of sub-series averaged in the spectrum
  std::int32_t GFWindowSize = 0;            // groupiness time window used
  std::int32_t HilbertFilterLength = 0;     // Hilbert filter length used
  std::int32_t FilterConstElevation = 0;    // down-crossing spacing used
  double WaterDepth = 0.0;                  // water depth used (m)
  // the estimated variance spectrum (m²·s), one value per frequency of the estimate
  TDynamicVector SpectraArray;
  TDynamicVectorSingle EtaArray;  // the analysed surface elevation signal (m)
  TDynamicVectorSingle GFArray;   // the groupiness factor as a function of time
  // the individual waves of the zero-down-crossing analysis (heights and periods)
  TDynamicMatrix ArrayWaveDistribution;
  double Hm0 = 0.0;                // significant wave height from the spectrum, Hm0 (m)
  double Tp = 0.0;                 // peak period (s)
  double T_10 = 0.0;               // spectral mean period T-1,0 (s)
  double T01 = 0.0;                // spectral mean period T0,1 (s)
  double T02 = 0.0;                // spectral mean period T0,2 (s)
  double SpectrumWidth4 = 0.0;     // broadness factor eps4
  double SpectrumWidth2 = 0.0;     // narrowness parameter eps2
  double WavePower = 0.0;          // wave power
  double Te = 0.0;                 // energy period Te (s) from the wave power
  std::string CommentsFreqDomain;  // warnings and remarks on the frequency-domain result
  // error message of the frequency-domain analysis; empty when it succeeded
  std::string ErrorStrFreqDomain;
  // the zero-down-crossing statistics and the moments of the elevation (their RMS value stored
  // as "Eta_RMS")
  TWaveStatistics Statistics;
  std::string CommentsTimeDomain;  // warnings and remarks on the time-domain result
  // error message of the time-domain analysis; empty when it succeeded
  std::string ErrorStrTimeDomain;
};

// Results of one channel, regular waves. Reliabillity fields are warning levels: 0 none, higher
// for results with warnings and critical warnings.
struct TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord {
  bool Succesfull = false;        // the analysis succeeded
  std::int32_t Reliabillity = 0;  // warning level of the result (0 none)
  double WaterDepth = 0.0;        // water depth used (m)
  // amplitudes of the harmonic components found by the frequency-domain analysis (m)
  TDynamicVector AmpFreqDomain;
  TDynamicVector ErrorSpectrum;  // the error spectrum: what the harmonic components do not explain
  TDynamicVector EtaArray;       // the analysed surface elevation signal (m)
  double H = 0.0;                // wave height (m)
  double WavePeriod = 0.0;       // wave period (s)
  double Skewness_beta1 = 0.0;   // skewness b1 of the surface elevation
  double Kutosis_beta2 = 0.0;    // kurtosis b2 of the surface elevation
  double Atiltness_beta3 = 0.0;  // atiltness (asymmetry) b3 of the waves
  double EtaMin = 0.0;           // lowest surface elevation (m)
  double EtaMax = 0.0;           // highest surface elevation (m)
  std::string Comments;          // warnings and remarks on the result, as shown to the user
  std::string ErrorStr;          // error message when the analysis failed; empty otherwise
};

// Results of one channel, bichromatic waves.
struct TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord {
  bool Succesfull = false;               // the analysis succeeded
  std::int32_t Reliabillity = 0;         // warning level of the result (0 none)
  std::int32_t FilterConst = 0;          // minimum number of points between down-crossings used
  std::int32_t GFWindowSize = 0;         // groupiness time window used
  std::int32_t HilbertFilterLength = 0;  // Hilbert filter length used
  // amplitudes of the components found by the frequency-domain analysis: the two primary
  // components and their interaction components (m)
  TDynamicMatrix AmpFreqDomain;
  TDynamicVector SpecErrorFreqDomain;  // the error spectrum of the frequency-domain analysis
  double WavePeriod1 = 0.0;            // period of the first wave component (s)
  double WavePeriod2 = 0.0;            // period of the second wave component (s)
  // the zero-down-crossing statistics and the moments of the elevation
  TWaveStatistics Statistics;
  TDynamicVector EtaArray;  // the analysed surface elevation signal (m)
  std::string Comments;     // warnings and remarks on the result, as shown to the user
  std::string ErrorStr;     // error message when the analysis failed; empty otherwise
};

// One input record per file of the list.
using TTimeSeriesAnalysisResultsInputWaveElevationArray =
    std::vector<TTimeSeriesAnalysisResultsInputWaveElevationRecord>;
// Per file the results of its analysed channels, in the order of Gauge1ChannelNo; the outer
// index is that of the input array.
using TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh =
    std::vector<TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord>;
using TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray =
    std::vector<TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh>;
using TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh =
    std::vector<TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord>;
using TTimeSeriesAnalysisRegularResultsOutputWaveElevationArray =
    std::vector<TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh>;
using TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh =
    std::vector<TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord>;
using TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray =
    std::vector<TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh>;

// Deep copies under the names the components use: the destination becomes an independent copy
// of the source (for arrays: the source's length, element by element).
inline void CopyTimeSeriesAnalysisResultsInputWaveElevationRecord(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& Source,
    TTimeSeriesAnalysisResultsInputWaveElevationRecord& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisResultsInputWaveElevationArray(
    const TTimeSeriesAnalysisResultsInputWaveElevationArray& Source,
    TTimeSeriesAnalysisResultsInputWaveElevationArray& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord(
    const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord& Source,
    TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh(
    const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh& Source,
    TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray(
    const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray& Source,
    TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord(
    const TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord& Source,
    TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh(
    const TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh& Source,
    TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisRegularResultsOutputWaveElevationArray(
    const TTimeSeriesAnalysisRegularResultsOutputWaveElevationArray& Source,
    TTimeSeriesAnalysisRegularResultsOutputWaveElevationArray& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord(
    const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord& Source,
    TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh(
    const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh& Source,
    TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray(
    const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray& Source,
    TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray& Dest) {
  Dest = Source;
}
