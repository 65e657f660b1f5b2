#pragma once
// Records of the directional (3D) wave analysis by the BDM and MLM estimators, and the input and
// result records of the cylinder load calculator. A name ending in _I is a value of the incident
// waves, _R of the reflected waves; BDM_ and MLM_ name the method.
#include <cstdint>
#include <string>
#include <vector>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"

// Result version of the directional analysis.
constexpr double WaveAnalysis3DResultVersion = 3.863;

// The directional analysis settings of one file.
struct T3DWaveAnalysisResultsInputRecord {
  // result version of the analysis that computed the results kept with this record
  double MarelogResultVersion = 0.0;
  bool DoBandPassFilt = false;  // task: band-pass filter the signals first
  // task: directional analysis by the Bayesian directional method (BDM)
  bool DoBDMAnalysis = false;
  bool DoMLMAnalysis = false;   // task: directional analysis by the maximum likelihood method (MLM)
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
  std::int32_t HeadLineNo = 0;         // number of header lines of the data file
  std::int32_t PointsToSkipStart = 0;  // number of samples left out at the start of the signal
  std::int32_t PointsToSkipEnd = 0;    // number of samples left out at the end of the signal
  // the signal is down-sampled when its sample frequency is above the down-sampling frequency
  bool EnableDownSampling = false;
  double DownSamplingFrequency = 0.0;  // the down-sampling frequency (Hz)
  ChannelArray Channel;                // the channel table of the data file
  double LengthScale = 0.0;  // length scale, prototype length over model length (Froude scaling)
  double SampleFreq = 0.0;   // sample frequency (Hz)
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

// The settings of one cylinder load calculation. The project stream holds the first 21 fields
// only; Density, Stoke1OrderProfilesType, StreamFunctionTheoryOrder, DirNo and AngleInterval are
// not stored there.
struct TCylinderInputRecord {
  double SampleFreq = 0.0;       // sample frequency of the computed series (Hz)
  double SampleDuration = 0.0;   // length of the computed series (s)
  std::int32_t No_dz_Steps = 0;  // number of vertical integration intervals over the water column
  double Diameter = 0.0;         // pile diameter (m)
  double CM = 0.0;               // inertia coefficient (added mass coefficient + 1)
  double CD = 0.0;               // drag coefficient
  bool InclSlamming = false;     // slamming forces are included
  std::int32_t WaveType = 0;     // 0 regular waves, 1 irregular waves
  std::int32_t Wave3DType = 0;   // 0 long-crested waves (2D), 1 short-crested waves
  // the spectrum of irregular waves, as a code of the spectrum choice of the cylinder window
  std::int32_t WaveSpectrum = 0;
  double Fetch = 0.0;      // fetch (km)
  double WindSpeed = 0.0;  // wind speed (m/s)
  // wave height H of regular waves, significant wave height Hm0 of irregular waves (m)
  double WaveHeight = 0.0;
  double WavePeriod = 0.0;  // wave period T of regular waves, peak period Tp of irregular waves (s)
  double PeakEnhancementFactor = 0.0;  // peak enhancement factor γ of the spectrum
  double WaterDepth = 0.0;             // water depth (m)
  // directional spreading function of short-crested waves: 0 cosine distribution, 1 normal
  // circular distribution
  std::int32_t DirSpreadDist = 0;
  double DirSpreadValue = 0.0;  // spreading parameter s
  // wave theory of regular waves: 0 Stokes 1st order, 1 Stokes 5th order, 2 stream function
  std::int32_t RegularTheory = 0;
  // 0 the current velocity U is given, 1 the discharge is given
  std::int32_t CurrentOrDischargeGiven = 0;
  double CurrentQorUValue = 0.0;  // the depth-averaged current velocity (m/s) or the discharge
  double Density = 0.0;           // density of water (kg/m³)
  // how the velocity and acceleration profiles of the 1st-order theory are extended above the
  // still water level
  std::int32_t Stoke1OrderProfilesType = 0;
  std::int32_t StreamFunctionTheoryOrder = 0;  // order N of the stream function theory
  std::int32_t DirNo = 0;  // number of directions of short-crested waves within the angle interval
  // degrees to each side of the mean direction over which short-crested waves are generated (90
  // recommended)
  double AngleInterval = 0.0;
};

// The results of one cylinder load calculation.
struct TCylinderResultsOutputRecord {
  bool Succesfull = false;                    // the calculation succeeded
  double dz = 0.0;                            // vertical integration step (m)
  std::int32_t NoExtraSlamming_dz_Steps = 0;  // number of extra vertical steps added for slamming
  std::int32_t FmaxIndex = 0;   // index of the time step with the largest overall force
  TDynamicVector Eta;           // the surface elevation signal (m)
  TDynamicVector EtaFront;      // the surface elevation at the front of the cylinder (m)
  TDynamicVector OverallForce;  // the total force on the cylinder as a signal (N)
  TDynamicVector OverallOverturningMoment;  // the overturning moment as a signal (Nm)
  TDynamicMatrixSingle ForcePerUnitLength;  // force per unit length (N/m) over the water column
  double MaxForcePerUnitLength = 0.0;       // largest force per unit length (N/m)
  TDynamicMatrix EtaMaxDist;                // distribution of the surface elevation maxima
  TDynamicMatrix FMaxDist;                  // distribution of the force maxima
  TDynamicMatrix MMaxDist;                  // distribution of the moment maxima
  std::int32_t NumOfMaxPeaksEta = 0;        // number of maxima of the surface elevation
  std::int32_t NumOfMaxPeaksF = 0;          // number of maxima of the force
  std::int32_t NumOfMaxPeaksM = 0;          // number of maxima of the moment
  double EtaMax = 0.0;                      // highest surface elevation maximum (m)
  double Eta1_3 = 0.0;     // mean of the highest 1/3 of the maxima of the surface elevation (m)
  double Eta1_10 = 0.0;    // mean of the highest 1/10 of the maxima of the surface elevation (m)
  double Eta1_20 = 0.0;    // mean of the highest 1/20 of the maxima of the surface elevation (m)
  double Eta1_50 = 0.0;    // mean of the highest 1/50 of the maxima of the surface elevation (m)
  double Eta1_100 = 0.0;   // mean of the highest 1/100 of the maxima of the surface elevation (m)
  double Eta1_250 = 0.0;   // mean of the highest 1/250 of the maxima of the surface elevation (m)
  double Eta1_500 = 0.0;   // mean of the highest 1/500 of the maxima of the surface elevation (m)
  double Eta1_1000 = 0.0;  // mean of the highest 1/1000 of the maxima of the surface elevation (m)
  double Eta10p = 0.0;     // maximum of the surface elevation (m) exceeded by 10 % of the maxima
  double Eta5p = 0.0;      // maximum of the surface elevation (m) exceeded by 5 % of the maxima
  double Eta2p = 0.0;      // maximum of the surface elevation (m) exceeded by 2 % of the maxima
  double Eta1p = 0.0;      // maximum of the surface elevation (m) exceeded by 1 % of the maxima
  double Eta01p = 0.0;     // maximum of the surface elevation (m) exceeded by 0.1 % of the maxima
  double FMax = 0.0;       // largest force maximum (N)
  double F1_3 = 0.0;       // mean of the highest 1/3 of the maxima of the force (N)
  double F1_10 = 0.0;      // mean of the highest 1/10 of the maxima of the force (N)
  double F1_20 = 0.0;      // mean of the highest 1/20 of the maxima of the force (N)
  double F1_50 = 0.0;      // mean of the highest 1/50 of the maxima of the force (N)
  double F1_100 = 0.0;     // mean of the highest 1/100 of the maxima of the force (N)
  double F1_250 = 0.0;     // mean of the highest 1/250 of the maxima of the force (N)
  double F1_500 = 0.0;     // mean of the highest 1/500 of the maxima of the force (N)
  double F1_1000 = 0.0;    // mean of the highest 1/1000 of the maxima of the force (N)
  double F10p = 0.0;       // maximum of the force (N) exceeded by 10 % of the maxima
  double F5p = 0.0;        // maximum of the force (N) exceeded by 5 % of the maxima
  double F2p = 0.0;        // maximum of the force (N) exceeded by 2 % of the maxima
  double F1p = 0.0;        // maximum of the force (N) exceeded by 1 % of the maxima
  double F01p = 0.0;       // maximum of the force (N) exceeded by 0.1 % of the maxima
  double MMax = 0.0;       // largest moment maximum (Nm)
  double M1_3 = 0.0;       // mean of the highest 1/3 of the maxima of the moment (Nm)
  double M1_10 = 0.0;      // mean of the highest 1/10 of the maxima of the moment (Nm)
  double M1_20 = 0.0;      // mean of the highest 1/20 of the maxima of the moment (Nm)
  double M1_50 = 0.0;      // mean of the highest 1/50 of the maxima of the moment (Nm)
  double M1_100 = 0.0;     // mean of the highest 1/100 of the maxima of the moment (Nm)
  double M1_250 = 0.0;     // mean of the highest 1/250 of the maxima of the moment (Nm)
  double M1_500 = 0.0;     // mean of the highest 1/500 of the maxima of the moment (Nm)
  double M1_1000 = 0.0;    // mean of the highest 1/1000 of the maxima of the moment (Nm)
  double M10p = 0.0;       // maximum of the moment (Nm) exceeded by 10 % of the maxima
  double M5p = 0.0;        // maximum of the moment (Nm) exceeded by 5 % of the maxima
  double M2p = 0.0;        // maximum of the moment (Nm) exceeded by 2 % of the maxima
  double M1p = 0.0;        // maximum of the moment (Nm) exceeded by 1 % of the maxima
  double M01p = 0.0;       // maximum of the moment (Nm) exceeded by 0.1 % of the maxima
  std::int32_t Reliabillity = 0;  // warning level of the result (0 none)
  std::string Comments;           // warnings and remarks on the result
};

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
