#pragma once
// Records of the directional (3D) wave analysis by the BDM and MLM estimators. A name ending in _I
// is a value of the incident waves, _R of the reflected waves; BDM_ and MLM_ name the method.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/directional/wave_gauge_record.h"
#include "analysis/shared/analysed_data_file.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"

// Result version of the directional analysis.
constexpr double WaveAnalysis3DResultVersion = 3.863;

// The directional analysis settings of one file.
struct T3DWaveAnalysisResultsInputRecord : TAnalysedDataFile {
  // result version of the analysis that computed the results kept with this record
  double MarelogResultVersion = 0.0;
  bool DoBandPassFilt = false;  // task: band-pass filter the signals first
  // task: directional analysis by the Bayesian directional method (BDM)
  bool DoBDMAnalysis = false;
  bool DoMLMAnalysis = false;  // task: directional analysis by the maximum likelihood method (MLM)
  // here the files hold the fields of the base, TAnalysedDataFile
  // the gauge array: channel, quantity, position and calibration of each gauge
  WaveGaugeRecordArray WaveGaugeSetup;
  double WaterDepth = 0.0;  // water depth (m)
  double Density = 0.0;     // density of water (kg/m³)
  // up to 0.5 % of the samples at the end may be dropped to make filtering faster
  bool BandpassAllowPointsToBeSkipped = false;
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
  // the direction convention: one of four predefined pairs of incident and reflected direction
  // ranges (half circles such as [0:180[ incident with [180:360[ reflected) or the custom pair
  // given by the four custom bounds
  std::int32_t System = 0;
  // lower bound of the incident direction range of the custom convention (degrees)
  double CustomIncLowerBound = 0.0;
  // upper bound of the incident direction range of the custom convention (degrees)
  double CustomIncUpperBound = 0.0;
  // lower bound of the reflected direction range of the custom convention (degrees)
  double CustomReflLowerBound = 0.0;
  // upper bound of the reflected direction range of the custom convention (degrees)
  double CustomReflUpperBound = 0.0;
  double ReflectionLineX1 = 0.0;  // x of the first point on the reflection line (m)
  double ReflectionLineX2 = 0.0;  // x of the second point on the reflection line (m)
  double ReflectionLineY1 = 0.0;  // y of the first point on the reflection line (m)
  double ReflectionLineY2 = 0.0;  // y of the second point on the reflection line (m)
  // weighting of the post-processing: 0 by the total spectral density Si + Sr, 1 by the product Si
  // · Sr of incident and reflected energy
  std::int32_t Weight = 0;
  // number of discrete directions in the spreading functions of the BDM (typically 36 to 72, that
  // is 10 to 5 degrees)
  std::int32_t BDMDirNo = 0;
  double BDM_u_init = 0.0;  // initial value of the BDM hyperparameter (smoothness)
  // MLM model: 0 incident waves only, 1 incident and reflected waves with a fixed reflection line
  std::int32_t MLM_NumberOfParameters = 0;
  // MLM perturbation value (around 1.001) that keeps the covariance matrix from being singular
  double MLM_PerturbationValue = 0.0;
  // MLM search ranges, start and end of the direction (degrees), of the spreading s-parameter and
  // of the reflection coefficient
  TDynamicMatrix MLM_Range;
};

// The directional analysis results of one file.
struct T3DWaveAnalysisResultsOutputRecord {
  bool SuccesfullBDM = false;          // the BDM analysis succeeded
  bool SuccesfullMLM = false;          // the MLM analysis succeeded
  std::int32_t PointsToSkipStart = 0;  // samples left out at the start, as applied
  std::int32_t PointsToSkipEnd = 0;    // samples left out at the end, as applied
  double CutOffLowBound = 0.0;         // high-pass cut-off applied (Hz)
  double CutOffTopBound = 0.0;         // low-pass cut-off applied (Hz)
  std::int32_t DataNoInFFTBlock = 0;   // FFT block length used
  std::int32_t ReliabillityBDM = 0;    // warning level of the BDM result (0 none)
  std::int32_t ReliabillityMLM = 0;    // warning level of the MLM result (0 none)
  std::int32_t SubSeriesNo = 0;        // number of sub-series averaged in the spectrum
  // the directional spectrum of the BDM, a table over frequency and direction
  TDynamicMatrixSingle Series3DSpectraBDMArray;
  double BDM_teta_I1 = 0.0;  // mean direction (degrees) of the incident waves, level 1 (BDM)
  double BDM_teta_R1 = 0.0;  // mean direction (degrees) of the reflected waves, level 1 (BDM)
  double BDM_teta_I2 = 0.0;  // mean direction (degrees) of the incident waves, level 2 (BDM)
  double BDM_teta_R2 = 0.0;  // mean direction (degrees) of the reflected waves, level 2 (BDM)
  // directional spreading (degrees) of the incident waves, level 1 (BDM)
  double BDM_sigma_I1 = 0.0;
  // directional spreading (degrees) of the reflected waves, level 1 (BDM)
  double BDM_sigma_R1 = 0.0;
  // directional spreading (degrees) of the incident waves, level 2 (BDM)
  double BDM_sigma_I2 = 0.0;
  // directional spreading (degrees) of the reflected waves, level 2 (BDM)
  double BDM_sigma_R2 = 0.0;
  // directional spreading (degrees) of the incident waves, level 3 (BDM)
  double BDM_sigma_I3 = 0.0;
  // directional spreading (degrees) of the reflected waves, level 3 (BDM)
  double BDM_sigma_R3 = 0.0;
  double BDM_SI3 = 0.0;  // spreading parameter s of the incident waves, level 3 (BDM)
  double BDM_SR3 = 0.0;  // spreading parameter s of the reflected waves, level 3 (BDM)
  // significant wave height from the spectrum, Hm0 (m), incident waves (BDM)
  double BDM_Hm0_I = 0.0;
  // significant wave height from the spectrum, Hm0 (m), reflected waves (BDM)
  double BDM_Hm0_R = 0.0;
  double BDM_TotalReflectionCoef = 0.0;  // overall reflection coefficient (BDM)
  // frequency spectrum of the incident waves (BDM)
  TDynamicVectorSingle SeriesIncidentSpectraBDMArray;
  // frequency spectrum of the reflected waves (BDM)
  TDynamicVectorSingle SeriesReflectedSpectraBDMArray;
  // normalised spreading function (BDM)
  TDynamicVectorSingle SeriesNormalisedSpreadingFunctionBDMArray;
  // main direction of the incident waves as a function of frequency, level 1 (BDM)
  TDynamicVectorSingle SeriesMainDirectionIncidentLevel1BDMArray;
  // main direction of the incident waves as a function of frequency, level 2 (BDM)
  TDynamicVectorSingle SeriesMainDirectionIncidentLevel2BDMArray;
  // main direction of the reflected waves as a function of frequency, level 1 (BDM)
  TDynamicVectorSingle SeriesMainDirectionReflectedLevel1BDMArray;
  // main direction of the reflected waves as a function of frequency, level 2 (BDM)
  TDynamicVectorSingle SeriesMainDirectionReflectedLevel2BDMArray;
  // directional spreading of the incident waves as a function of frequency, level 1 (BDM)
  TDynamicVectorSingle SeriesSpreadingIncidentLevel1BDMArray;
  // directional spreading of the incident waves as a function of frequency, level 2 (BDM)
  TDynamicVectorSingle SeriesSpreadingIncidentLevel2BDMArray;
  // directional spreading of the incident waves as a function of frequency, level 3 (BDM)
  TDynamicVectorSingle SeriesSpreadingIncidentLevel3BDMArray;
  // directional spreading of the reflected waves as a function of frequency, level 1 (BDM)
  TDynamicVectorSingle SeriesSpreadingReflectedLevel1BDMArray;
  // directional spreading of the reflected waves as a function of frequency, level 2 (BDM)
  TDynamicVectorSingle SeriesSpreadingReflectedLevel2BDMArray;
  // directional spreading of the reflected waves as a function of frequency, level 3 (BDM)
  TDynamicVectorSingle SeriesSpreadingReflectedLevel3BDMArray;
  // reflection coefficient as a function of frequency (BDM)
  TDynamicVectorSingle SeriesRefCoefBDMArray;
  double BDM_Tp_I = 0.0;              // peak period (s), incident waves (BDM)
  double BDM_T_10_I = 0.0;            // spectral mean period T-1,0 (s), incident waves (BDM)
  double BDM_T01_I = 0.0;             // spectral mean period T0,1 (s), incident waves (BDM)
  double BDM_T02_I = 0.0;             // spectral mean period T0,2 (s), incident waves (BDM)
  double BDM_SpectrumWidth4_I = 0.0;  // broadness factor eps4, incident waves (BDM)
  double BDM_SpectrumWidth2_I = 0.0;  // narrowness parameter eps2, incident waves (BDM)
  double BDM_WavePower_I = 0.0;       // wave power, incident waves (BDM)
  double BDM_Te_I = 0.0;              // spectral wave period Te (s), incident waves (BDM)
  double BDM_Tp_R = 0.0;              // peak period (s), reflected waves (BDM)
  double BDM_T_10_R = 0.0;            // spectral mean period T-1,0 (s), reflected waves (BDM)
  double BDM_T01_R = 0.0;             // spectral mean period T0,1 (s), reflected waves (BDM)
  double BDM_T02_R = 0.0;             // spectral mean period T0,2 (s), reflected waves (BDM)
  double BDM_SpectrumWidth4_R = 0.0;  // broadness factor eps4, reflected waves (BDM)
  double BDM_SpectrumWidth2_R = 0.0;  // narrowness parameter eps2, reflected waves (BDM)
  double BDM_WavePower_R = 0.0;       // wave power, reflected waves (BDM)
  double BDM_Te_R = 0.0;              // spectral wave period Te (s), reflected waves (BDM)
  // the directional spectrum of the MLM, a table over frequency and direction
  TDynamicMatrixSingle Series3DSpectraMLMArray;
  // main direction of the incident waves as a function of frequency, level 3 (MLM)
  TDynamicVectorSingle SeriesMainDirectionIncidentLevel3MLMArray;
  // main direction of the reflected waves as a function of frequency, level 3 (MLM)
  TDynamicVectorSingle SeriesMainDirectionReflectedLevel3MLMArray;
  // directional spreading of the incident waves as a function of frequency, level 3 (MLM)
  TDynamicVectorSingle SeriesSpreadingIncidentLevel3MLMArray;
  // directional spreading of the reflected waves as a function of frequency, level 3 (MLM)
  TDynamicVectorSingle SeriesSpreadingReflectedLevel3MLMArray;
  // frequency spectrum of the incident waves (MLM)
  TDynamicVectorSingle SeriesIncidentSpectraMLMArray;
  // reflection coefficient as a function of frequency (MLM)
  TDynamicVectorSingle SeriesRefCoefMLMArray;
  // frequency spectrum of the reflected waves (MLM)
  TDynamicVectorSingle SeriesReflectedSpectraMLMArray;
  // normalised spreading function (MLM)
  TDynamicVectorSingle SeriesNormalisedSpreadingFunctionMLMArray;
  double MLM_teta_I1 = 0.0;  // mean direction (degrees) of the incident waves, level 1 (MLM)
  double MLM_teta_R1 = 0.0;  // mean direction (degrees) of the reflected waves, level 1 (MLM)
  double MLM_teta_I2 = 0.0;  // mean direction (degrees) of the incident waves, level 2 (MLM)
  double MLM_teta_R2 = 0.0;  // mean direction (degrees) of the reflected waves, level 2 (MLM)
  // directional spreading (degrees) of the incident waves, level 1 (MLM)
  double MLM_sigma_I1 = 0.0;
  // directional spreading (degrees) of the reflected waves, level 1 (MLM)
  double MLM_sigma_R1 = 0.0;
  // directional spreading (degrees) of the incident waves, level 2 (MLM)
  double MLM_sigma_I2 = 0.0;
  // directional spreading (degrees) of the reflected waves, level 2 (MLM)
  double MLM_sigma_R2 = 0.0;
  // directional spreading (degrees) of the incident waves, level 3 (MLM)
  double MLM_sigma_I3 = 0.0;
  // directional spreading (degrees) of the reflected waves, level 3 (MLM)
  double MLM_sigma_R3 = 0.0;
  double MLM_SI3 = 0.0;  // spreading parameter s of the incident waves, level 3 (MLM)
  double MLM_SR3 = 0.0;  // spreading parameter s of the reflected waves, level 3 (MLM)
  double MLM_TotalReflectionCoef = 0.0;  // overall reflection coefficient (MLM)
  // significant wave height from the spectrum, Hm0 (m), incident waves (MLM)
  double MLM_Hm0_I = 0.0;
  double MLM_Tp_I = 0.0;              // peak period (s), incident waves (MLM)
  double MLM_T_10_I = 0.0;            // spectral mean period T-1,0 (s), incident waves (MLM)
  double MLM_T01_I = 0.0;             // spectral mean period T0,1 (s), incident waves (MLM)
  double MLM_T02_I = 0.0;             // spectral mean period T0,2 (s), incident waves (MLM)
  double MLM_SpectrumWidth4_I = 0.0;  // broadness factor eps4, incident waves (MLM)
  double MLM_SpectrumWidth2_I = 0.0;  // narrowness parameter eps2, incident waves (MLM)
  double MLM_WavePower_I = 0.0;       // wave power, incident waves (MLM)
  double MLM_Te_I = 0.0;              // spectral wave period Te (s), incident waves (MLM)
  // significant wave height from the spectrum, Hm0 (m), reflected waves (MLM)
  double MLM_Hm0_R = 0.0;
  double MLM_Tp_R = 0.0;              // peak period (s), reflected waves (MLM)
  double MLM_T_10_R = 0.0;            // spectral mean period T-1,0 (s), reflected waves (MLM)
  double MLM_T01_R = 0.0;             // spectral mean period T0,1 (s), reflected waves (MLM)
  double MLM_T02_R = 0.0;             // spectral mean period T0,2 (s), reflected waves (MLM)
  double MLM_SpectrumWidth4_R = 0.0;  // broadness factor eps4, reflected waves (MLM)
  double MLM_SpectrumWidth2_R = 0.0;  // narrowness parameter eps2, reflected waves (MLM)
  double MLM_WavePower_R = 0.0;       // wave power, reflected waves (MLM)
  double MLM_Te_R = 0.0;              // spectral wave period Te (s), reflected waves (MLM)
  std::string CommentsBDM;            // warnings and remarks on the BDM result
  std::string CommentsMLM;            // warnings and remarks on the MLM result
  std::string ErrorStrBDM;            // error message of the BDM analysis; empty when it succeeded
  std::string ErrorStrMLM;            // error message of the MLM analysis; empty when it succeeded
};

using T3DWaveAnalysisResultsInputArray = std::vector<T3DWaveAnalysisResultsInputRecord>;
using T3DWaveAnalysisResultsOutputArray = std::vector<T3DWaveAnalysisResultsOutputRecord>;

// Deep copies under the names the components use: the destination becomes an independent copy
// of the source (for arrays: the source's length, element by element).
inline void Copy3DWaveAnalysisResultsInputRecord(const T3DWaveAnalysisResultsInputRecord& Source,
                                                 T3DWaveAnalysisResultsInputRecord& Dest) {
  Dest = Source;
}
inline void Copy3DWaveAnalysisResultsInputArray(const T3DWaveAnalysisResultsInputArray& Source,
                                                T3DWaveAnalysisResultsInputArray& Dest) {
  Dest = Source;
}
inline void Copy3DWaveAnalysisResultsOutputRecord(const T3DWaveAnalysisResultsOutputRecord& Source,
                                                  T3DWaveAnalysisResultsOutputRecord& Dest) {
  Dest = Source;
}
inline void Copy3DWaveAnalysisResultsOutputArray(const T3DWaveAnalysisResultsOutputArray& Source,
                                                 T3DWaveAnalysisResultsOutputArray& Dest) {
  Dest = Source;
}
