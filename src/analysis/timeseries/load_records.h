#pragma once
// Records of the time series analysis of loads and run-up: forces, a force with its moment from
// two moment transducers, and run-up and run-down on a slope. Their result version is
// TimeSeriesResultVersion.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/shared/analysed_data_file.h"
#include "analysis/timeseries/timeseries_records.h"
#include "types/band_pass_fields.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"

// The force analysis settings of one file (each analysed channel is a force transducer).
struct TTimeSeriesAnalysisResultsInputForceRecord : TAnalysedDataFile {
  // result version of the analysis that computed the results kept with this record
  double MarelogResultVersion = 0.0;
  // number of coefficients of the dynamic amplification correction filter
  std::int32_t ForceDynAmpCorFilterLength = 0;
  std::int32_t MinForceFilterConst = 0;  // minimum number of points between minimum peaks
  std::int32_t MaxForceFilterConst = 0;  // minimum number of points between maximum peaks
  // force thresholds: 0 none, 1 applied in model scale, 2 applied in prototype scale
  std::int32_t ThresholdForceScaleType = 0;
  bool DoBandPassFiltForces = false;  // task: band-pass filter the signal first
  // here the files hold the fields of the base, TAnalysedDataFile
  // the channels analysed, by number (from 1), in analysis order
  TDynamicVectorInteger Gauge1ChannelNo;
  // calibration expression in X per analysed channel, same order as Gauge1ChannelNo
  TDynamicVectorString Gauge1CalibFunction;
  // offset treatment: 0 do not modify the offset, 1 set the mean to zero, 2 subtract the user's
  // offset
  std::int32_t OffsetAdjustment = 0;
  TDynamicVector Offset;  // user offset (V) per analysed channel, used when OffsetAdjustment is 2
  // up to 0.5 % of the samples at the end may be dropped to make filtering faster
  bool BandpassAllowPointsToBeSkippedForces = false;
  // high-pass cut-off from the spectrum: the peak frequency fp times the low-bound factor
  bool DoHighPassFiltfpDependentForces = false;
  // high-pass cut-off given in Hz (the low-bound limit)
  bool DoHighPassFiltfpIndependentForces = false;
  // low-pass cut-off from the spectrum: fp times the top-bound factor
  bool DoLowPassFiltfpDependentForces = false;
  // low-pass cut-off given in Hz (the top-bound limit)
  bool DoLowPassFiltfpIndependentForces = false;
  double CutOffLowBoundLimitForces = 0.0;  // spectrum-independent high-pass cut-off frequency (Hz)
  double CutOffTopBoundLimitForces = 0.0;  // spectrum-independent low-pass cut-off frequency (Hz)
  // factor on fp for the spectrum-dependent high-pass cut-off
  double CutOffLowBoundLimitFactorForces = 0.0;
  // factor on fp for the spectrum-dependent low-pass cut-off
  double CutOffTopBoundLimitFactorForces = 0.0;
  // scale of the spectrum-independent low-pass cut-off: 0 model scale, 1 prototype scale
  std::int32_t LowPassFiltfpIndependentScaleForces = 0;
  // scale of the spectrum-independent high-pass cut-off: 0 model scale, 1 prototype scale
  std::int32_t HighPassFiltfpIndependentScaleForces = 0;
  // when both low-pass cut-offs are on: 0 use the smaller, 1 the larger
  std::int32_t LowPassMinMaxForces = 0;
  // when both high-pass cut-offs are on: 0 use the smaller, 1 the larger
  std::int32_t HighPassMinMaxForces = 0;
  bool AutomaticMinForceFilterConst = false;  // the minimum-peak spacing is chosen automatically
  bool AutomaticMaxForceFilterConst = false;  // the maximum-peak spacing is chosen automatically
  // the correction filter length is chosen automatically
  bool ForceDynAmpCorAutomaticFilterLength = false;
  // the correction filter's coefficients are cosine tapered
  bool ForceDynAmpCorFilterTaperFilter = false;
  // correct the signal for the dynamic amplification of a single-degree-of-freedom system
  bool DynamicalAmpCorrection = false;
  double ForceDynAmpCorFilterTaperWidth = 0.0;  // taper width of the correction filter (%)
  double EigenFreq = 0.0;     // eigenfrequency of the measuring system (Hz, model scale)
  double DampingRatio = 0.0;  // damping ratio of the measuring system
  // cut-off of the correction filter as a multiple of the eigenfrequency f0
  double ForceDynAmpCorFilterCutOffFactor = 0.0;
  // threshold for the minimum force peaks (N), per analysed channel
  TDynamicVector MinForceThreshold;
  // threshold for the maximum force peaks (N), per analysed channel
  TDynamicVector MaxForceThreshold;
};

// Force results of one channel.
struct TTimeSeriesAnalysisResultsOutputForceRecord {
  bool SuccesfullTimeDomain = false;            // the time-domain analysis succeeded
  double CutOffLowBound = 0.0;                  // high-pass cut-off applied (Hz)
  double CutOffTopBound = 0.0;                  // low-pass cut-off applied (Hz)
  std::int32_t ReliabillityTimeDomain = 0;      // warning level of the result (0 none)
  std::int32_t ForceDynAmpCorFilterLength = 0;  // correction filter length used
  std::int32_t MinForceFilterConst = 0;         // minimum-peak spacing used
  std::int32_t MaxForceFilterConst = 0;         // maximum-peak spacing used
  // threshold x' of the Weibull distribution fitted to the minimum peaks of the force
  double XMarkWeibullBestFitForceMinExtremes = 0.0;
  // shape parameter k of the Weibull distribution fitted to the minimum peaks of the force
  double kWeibullBestFitForceMinExtremes = 0.0;
  // scale parameter A of the Weibull distribution fitted to the minimum peaks of the force
  double AWeibullBestFitForceMinExtremes = 0.0;
  // threshold x' of the Weibull distribution fitted to the maximum peaks of the force
  double XMarkWeibullBestFitForceMaxExtremes = 0.0;
  // shape parameter k of the Weibull distribution fitted to the maximum peaks of the force
  double kWeibullBestFitForceMaxExtremes = 0.0;
  // scale parameter A of the Weibull distribution fitted to the maximum peaks of the force
  double AWeibullBestFitForceMaxExtremes = 0.0;
  // location parameter B of the Gumbel distribution fitted to the minimum peaks of the force
  double BGumbelBestFitForceMinExtremes = 0.0;
  // scale parameter A of the Gumbel distribution fitted to the minimum peaks of the force
  double AGumbelBestFitForceMinExtremes = 0.0;
  // location parameter B of the Gumbel distribution fitted to the maximum peaks of the force
  double BGumbelBestFitForceMaxExtremes = 0.0;
  // scale parameter A of the Gumbel distribution fitted to the maximum peaks of the force
  double AGumbelBestFitForceMaxExtremes = 0.0;
  // the Gumbel fit to the minimum peaks of the force failed
  bool GumbelFitForceMinExtremesError = false;
  // the Gumbel fit to the maximum peaks of the force failed
  bool GumbelFitForceMaxExtremesError = false;
  // the Weibull fit to the minimum peaks of the force failed
  bool WeibullFitForceMinExtremesError = false;
  // the Weibull fit to the maximum peaks of the force failed
  bool WeibullFitForceMaxExtremesError = false;
  TDynamicMatrix MinForceArray;    // the individual minimum peaks of the force
  TDynamicMatrix MaxForceArray;    // the individual maximum peaks of the force
  std::int32_t NumOfMinPeaks = 0;  // number of minimum peaks
  std::int32_t NumOfMaxPeaks = 0;  // number of maximum peaks
  double FTimeAve = 0.0;           // time-averaged (mean) force (N)
  double FMin = 0.0;               // lowest force (N)
  double FMax = 0.0;               // highest force (N)
  double FMinAve = 0.0;            // mean of the minimum peaks, force (N)
  double FMaxAve = 0.0;            // mean of the maximum peaks, force (N)
  double FMinRMS = 0.0;            // root mean square of the minimum peaks, force (N)
  double FMaxRMS = 0.0;            // root mean square of the maximum peaks, force (N)
  double F1_3Min = 0.0;            // mean of the highest 1/3 of the minimum peaks, force (N)
  double F1_3Max = 0.0;            // mean of the highest 1/3 of the maximum peaks, force (N)
  double F1_10Min = 0.0;           // mean of the highest 1/10 of the minimum peaks, force (N)
  double F1_10Max = 0.0;           // mean of the highest 1/10 of the maximum peaks, force (N)
  double F1_20Min = 0.0;           // mean of the highest 1/20 of the minimum peaks, force (N)
  double F1_20Max = 0.0;           // mean of the highest 1/20 of the maximum peaks, force (N)
  double F1_50Min = 0.0;           // mean of the highest 1/50 of the minimum peaks, force (N)
  double F1_50Max = 0.0;           // mean of the highest 1/50 of the maximum peaks, force (N)
  double F1_100Min = 0.0;          // mean of the highest 1/100 of the minimum peaks, force (N)
  double F1_100Max = 0.0;          // mean of the highest 1/100 of the maximum peaks, force (N)
  double F1_250Min = 0.0;          // mean of the highest 1/250 of the minimum peaks, force (N)
  double F1_250Max = 0.0;          // mean of the highest 1/250 of the maximum peaks, force (N)
  double F1_500Min = 0.0;          // mean of the highest 1/500 of the minimum peaks, force (N)
  double F1_500Max = 0.0;          // mean of the highest 1/500 of the maximum peaks, force (N)
  double F1_1000Min = 0.0;         // mean of the highest 1/1000 of the minimum peaks, force (N)
  double F1_1000Max = 0.0;         // mean of the highest 1/1000 of the maximum peaks, force (N)
  double F10pMin = 0.0;            // peak force (N) exceeded by 10 % of the minimum peaks
  double F10pMax = 0.0;            // peak force (N) exceeded by 10 % of the maximum peaks
  double F5pMin = 0.0;             // peak force (N) exceeded by 5 % of the minimum peaks
  double F5pMax = 0.0;             // peak force (N) exceeded by 5 % of the maximum peaks
  double F2pMin = 0.0;             // peak force (N) exceeded by 2 % of the minimum peaks
  double F2pMax = 0.0;             // peak force (N) exceeded by 2 % of the maximum peaks
  double F1pMin = 0.0;             // peak force (N) exceeded by 1 % of the minimum peaks
  double F1pMax = 0.0;             // peak force (N) exceeded by 1 % of the maximum peaks
  double F01pMin = 0.0;            // peak force (N) exceeded by 0.1 % of the minimum peaks
  double F01pMax = 0.0;            // peak force (N) exceeded by 0.1 % of the maximum peaks
  std::string CommentsTimeDomain;  // warnings and remarks on the time-domain result
  // error message of the time-domain analysis; empty when it succeeded
  std::string ErrorStrTimeDomain;
};

// The settings of one file for a force and its moment computed from two moment transducers at Pos1
// and Pos2, given at PosResults. The calibrations must make a positive force give positive moments
// at both transducers.
struct TTimeSeriesAnalysisResultsInputForceMomentRecord : TAnalysedDataFile {
  // result version of the analysis that computed the results kept with this record
  double MarelogResultVersion = 0.0;
  // number of coefficients of the dynamic amplification correction filter
  std::int32_t ForceDynAmpCorFilterLength = 0;
  std::int32_t MinForceFilterConst = 0;  // minimum number of points between minimum peaks
  std::int32_t MaxForceFilterConst = 0;  // minimum number of points between maximum peaks
  // force thresholds: 0 none, 1 applied in model scale, 2 applied in prototype scale
  std::int32_t ThresholdForceScaleType = 0;
  // moment thresholds: 0 none, 1 applied in model scale, 2 applied in prototype scale
  std::int32_t ThresholdMomentScaleType = 0;
  bool DoBandPassFiltForces = false;  // task: band-pass filter the signals first
  // here the files hold the fields of the base, TAnalysedDataFile
  std::int32_t Gauge1ChannelNoForcesAndMoments = 0;  // channel of moment transducer 1 (from 1)
  std::int32_t Gauge2ChannelNoForcesAndMoments = 0;  // channel of moment transducer 2 (from 1)
  // calibration expression in X of transducer 1 (volt to Nm)
  std::string Gauge1CalibFunctionForcesAndMoments;
  // calibration expression in X of transducer 2 (volt to Nm)
  std::string Gauge2CalibFunctionForcesAndMoments;
  // offset treatment of both transducers: 0 do not modify, 1 set the mean to zero, 2 subtract the
  // user's offsets
  std::int32_t OffsetAdjustment = 0;
  double Offset1ForcesAndMoments = 0.0;  // offset of transducer 1 (V)
  double Offset2ForcesAndMoments = 0.0;  // offset of transducer 2 (V)
  // up to 0.5 % of the samples at the end may be dropped to make filtering faster
  bool BandpassAllowPointsToBeSkippedForces = false;
  // high-pass cut-off from the spectrum: the peak frequency fp times the low-bound factor
  bool DoHighPassFiltfpDependentForces = false;
  // high-pass cut-off given in Hz (the low-bound limit)
  bool DoHighPassFiltfpIndependentForces = false;
  // low-pass cut-off from the spectrum: fp times the top-bound factor
  bool DoLowPassFiltfpDependentForces = false;
  // low-pass cut-off given in Hz (the top-bound limit)
  bool DoLowPassFiltfpIndependentForces = false;
  double CutOffLowBoundLimitForces = 0.0;  // spectrum-independent high-pass cut-off frequency (Hz)
  double CutOffTopBoundLimitForces = 0.0;  // spectrum-independent low-pass cut-off frequency (Hz)
  // factor on fp for the spectrum-dependent high-pass cut-off
  double CutOffLowBoundLimitFactorForces = 0.0;
  // factor on fp for the spectrum-dependent low-pass cut-off
  double CutOffTopBoundLimitFactorForces = 0.0;
  // scale of the spectrum-independent low-pass cut-off: 0 model scale, 1 prototype scale
  std::int32_t LowPassFiltfpIndependentScaleForces = 0;
  // scale of the spectrum-independent high-pass cut-off: 0 model scale, 1 prototype scale
  std::int32_t HighPassFiltfpIndependentScaleForces = 0;
  // when both low-pass cut-offs are on: 0 use the smaller, 1 the larger
  std::int32_t LowPassMinMaxForces = 0;
  // when both high-pass cut-offs are on: 0 use the smaller, 1 the larger
  std::int32_t HighPassMinMaxForces = 0;
  bool AutomaticMinForceFilterConst = false;  // the minimum-peak spacing is chosen automatically
  bool AutomaticMaxForceFilterConst = false;  // the maximum-peak spacing is chosen automatically
  // the correction filter length is chosen automatically
  bool ForceDynAmpCorAutomaticFilterLength = false;
  // the correction filter's coefficients are cosine tapered
  bool ForceDynAmpCorFilterTaperFilter = false;
  // correct the signal for the dynamic amplification of a single-degree-of-freedom system
  bool DynamicalAmpCorrection = false;
  double ForceDynAmpCorFilterTaperWidth = 0.0;  // taper width of the correction filter (%)
  double EigenFreq = 0.0;     // eigenfrequency of the measuring system (Hz, model scale)
  double DampingRatio = 0.0;  // damping ratio of the measuring system
  // cut-off of the correction filter as a multiple of the eigenfrequency f0
  double ForceDynAmpCorFilterCutOffFactor = 0.0;
  double Pos1 = 0.0;        // coordinate of transducer 1 (m, model scale)
  double Pos2 = 0.0;        // coordinate of transducer 2 (m, model scale)
  double PosResults = 0.0;  // coordinate at which the results are given (m, model scale)
  // positive direction of the moments: 0 clockwise, 1 counter-clockwise
  std::int32_t MomentPosDirection = 0;
  double MinForceThresholdForcesAndMoments = 0.0;   // threshold for the minimum force peaks (N)
  double MaxForceThresholdForcesAndMoments = 0.0;   // threshold for the maximum force peaks (N)
  double MinMomentThresholdForcesAndMoments = 0.0;  // threshold for the minimum moment peaks (Nm)
  double MaxMomentThresholdForcesAndMoments = 0.0;  // threshold for the maximum moment peaks (Nm)
};

// Where the force and the force-and-moment records keep their band-pass options.
template <class Rec>
inline constexpr TBandPassFields<Rec> kForcesBandPassFields{
    &Rec::DoHighPassFiltfpDependentForces,
    &Rec::DoHighPassFiltfpIndependentForces,
    &Rec::DoLowPassFiltfpDependentForces,
    &Rec::DoLowPassFiltfpIndependentForces,
    &Rec::CutOffLowBoundLimitForces,
    &Rec::CutOffTopBoundLimitForces,
    &Rec::CutOffLowBoundLimitFactorForces,
    &Rec::CutOffTopBoundLimitFactorForces,
    &Rec::LowPassFiltfpIndependentScaleForces,
    &Rec::HighPassFiltfpIndependentScaleForces,
    &Rec::LowPassMinMaxForces,
    &Rec::HighPassMinMaxForces,
};

// Force and moment results of one file.
struct TTimeSeriesAnalysisResultsOutputForceMomentRecord {
  bool SuccesfullTimeDomain = false;            // the time-domain analysis succeeded
  double CutOffLowBound = 0.0;                  // high-pass cut-off applied (Hz)
  double CutOffTopBound = 0.0;                  // low-pass cut-off applied (Hz)
  std::int32_t ReliabillityForces = 0;          // warning level of the force result
  std::int32_t ReliabillityMoments = 0;         // warning level of the moment result
  std::int32_t ForceDynAmpCorFilterLength = 0;  // correction filter length used
  std::int32_t MinForceFilterConst = 0;         // minimum-peak spacing used
  std::int32_t MaxForceFilterConst = 0;         // maximum-peak spacing used
  // threshold x' of the Weibull distribution fitted to the minimum peaks of the force
  double XMarkWeibullBestFitForceMinExtremes = 0.0;
  // shape parameter k of the Weibull distribution fitted to the minimum peaks of the force
  double kWeibullBestFitForceMinExtremes = 0.0;
  // scale parameter A of the Weibull distribution fitted to the minimum peaks of the force
  double AWeibullBestFitForceMinExtremes = 0.0;
  // threshold x' of the Weibull distribution fitted to the maximum peaks of the force
  double XMarkWeibullBestFitForceMaxExtremes = 0.0;
  // shape parameter k of the Weibull distribution fitted to the maximum peaks of the force
  double kWeibullBestFitForceMaxExtremes = 0.0;
  // scale parameter A of the Weibull distribution fitted to the maximum peaks of the force
  double AWeibullBestFitForceMaxExtremes = 0.0;
  // location parameter B of the Gumbel distribution fitted to the minimum peaks of the force
  double BGumbelBestFitForceMinExtremes = 0.0;
  // scale parameter A of the Gumbel distribution fitted to the minimum peaks of the force
  double AGumbelBestFitForceMinExtremes = 0.0;
  // location parameter B of the Gumbel distribution fitted to the maximum peaks of the force
  double BGumbelBestFitForceMaxExtremes = 0.0;
  // scale parameter A of the Gumbel distribution fitted to the maximum peaks of the force
  double AGumbelBestFitForceMaxExtremes = 0.0;
  // the Gumbel fit to the minimum peaks of the force failed
  bool GumbelFitForceMinExtremesError = false;
  // the Gumbel fit to the maximum peaks of the force failed
  bool GumbelFitForceMaxExtremesError = false;
  // the Weibull fit to the minimum peaks of the force failed
  bool WeibullFitForceMinExtremesError = false;
  // the Weibull fit to the maximum peaks of the force failed
  bool WeibullFitForceMaxExtremesError = false;
  // threshold x' of the Weibull distribution fitted to the minimum peaks of the moment
  double XMarkWeibullBestFitMomentMinExtremes = 0.0;
  // shape parameter k of the Weibull distribution fitted to the minimum peaks of the moment
  double kWeibullBestFitMomentMinExtremes = 0.0;
  // scale parameter A of the Weibull distribution fitted to the minimum peaks of the moment
  double AWeibullBestFitMomentMinExtremes = 0.0;
  // threshold x' of the Weibull distribution fitted to the maximum peaks of the moment
  double XMarkWeibullBestFitMomentMaxExtremes = 0.0;
  // shape parameter k of the Weibull distribution fitted to the maximum peaks of the moment
  double kWeibullBestFitMomentMaxExtremes = 0.0;
  // scale parameter A of the Weibull distribution fitted to the maximum peaks of the moment
  double AWeibullBestFitMomentMaxExtremes = 0.0;
  // location parameter B of the Gumbel distribution fitted to the minimum peaks of the moment
  double BGumbelBestFitMomentMinExtremes = 0.0;
  // scale parameter A of the Gumbel distribution fitted to the minimum peaks of the moment
  double AGumbelBestFitMomentMinExtremes = 0.0;
  // location parameter B of the Gumbel distribution fitted to the maximum peaks of the moment
  double BGumbelBestFitMomentMaxExtremes = 0.0;
  // scale parameter A of the Gumbel distribution fitted to the maximum peaks of the moment
  double AGumbelBestFitMomentMaxExtremes = 0.0;
  // the Gumbel fit to the minimum peaks of the moment failed
  bool GumbelFitMomentMinExtremesError = false;
  // the Gumbel fit to the maximum peaks of the moment failed
  bool GumbelFitMomentMaxExtremesError = false;
  // the Weibull fit to the minimum peaks of the moment failed
  bool WeibullFitMomentMinExtremesError = false;
  // the Weibull fit to the maximum peaks of the moment failed
  bool WeibullFitMomentMaxExtremesError = false;
  TDynamicMatrix MinForceArray;                // the individual minimum peaks of the force
  TDynamicMatrix MaxForceArray;                // the individual maximum peaks of the force
  TDynamicMatrix MinMomentArray;               // the individual minimum peaks of the moment
  TDynamicMatrix MaxMomentArray;               // the individual maximum peaks of the moment
  TDynamicVectorSingle TimeSeriesForceArray;   // the force signal (N)
  TDynamicVectorSingle TimeSeriesMomentArray;  // the moment signal at the result coordinate (Nm)
  std::int32_t NumOfMinPeaksForces = 0;        // number of minimum peaks of the force
  std::int32_t NumOfMaxPeaksForces = 0;        // number of maximum peaks of the force
  double FTimeAve = 0.0;                       // time-averaged (mean) force (N)
  double FMin = 0.0;                           // lowest force (N)
  double FMax = 0.0;                           // highest force (N)
  double FMinAve = 0.0;                        // mean of the minimum peaks, force (N)
  double FMaxAve = 0.0;                        // mean of the maximum peaks, force (N)
  double FMinRMS = 0.0;                        // root mean square of the minimum peaks, force (N)
  double FMaxRMS = 0.0;                        // root mean square of the maximum peaks, force (N)
  double F1_3Min = 0.0;        // mean of the highest 1/3 of the minimum peaks, force (N)
  double F1_3Max = 0.0;        // mean of the highest 1/3 of the maximum peaks, force (N)
  double F1_10Min = 0.0;       // mean of the highest 1/10 of the minimum peaks, force (N)
  double F1_10Max = 0.0;       // mean of the highest 1/10 of the maximum peaks, force (N)
  double F1_20Min = 0.0;       // mean of the highest 1/20 of the minimum peaks, force (N)
  double F1_20Max = 0.0;       // mean of the highest 1/20 of the maximum peaks, force (N)
  double F1_50Min = 0.0;       // mean of the highest 1/50 of the minimum peaks, force (N)
  double F1_50Max = 0.0;       // mean of the highest 1/50 of the maximum peaks, force (N)
  double F1_100Min = 0.0;      // mean of the highest 1/100 of the minimum peaks, force (N)
  double F1_100Max = 0.0;      // mean of the highest 1/100 of the maximum peaks, force (N)
  double F1_250Min = 0.0;      // mean of the highest 1/250 of the minimum peaks, force (N)
  double F1_250Max = 0.0;      // mean of the highest 1/250 of the maximum peaks, force (N)
  double F1_500Min = 0.0;      // mean of the highest 1/500 of the minimum peaks, force (N)
  double F1_500Max = 0.0;      // mean of the highest 1/500 of the maximum peaks, force (N)
  double F1_1000Min = 0.0;     // mean of the highest 1/1000 of the minimum peaks, force (N)
  double F1_1000Max = 0.0;     // mean of the highest 1/1000 of the maximum peaks, force (N)
  double F10pMin = 0.0;        // peak force (N) exceeded by 10 % of the minimum peaks
  double F10pMax = 0.0;        // peak force (N) exceeded by 10 % of the maximum peaks
  double F5pMin = 0.0;         // peak force (N) exceeded by 5 % of the minimum peaks
  double F5pMax = 0.0;         // peak force (N) exceeded by 5 % of the maximum peaks
  double F2pMin = 0.0;         // peak force (N) exceeded by 2 % of the minimum peaks
  double F2pMax = 0.0;         // peak force (N) exceeded by 2 % of the maximum peaks
  double F1pMin = 0.0;         // peak force (N) exceeded by 1 % of the minimum peaks
  double F1pMax = 0.0;         // peak force (N) exceeded by 1 % of the maximum peaks
  double F01pMin = 0.0;        // peak force (N) exceeded by 0.1 % of the minimum peaks
  double F01pMax = 0.0;        // peak force (N) exceeded by 0.1 % of the maximum peaks
  std::string CommentsForces;  // warnings and remarks on the force result
  std::string ErrorStr;        // error message when the analysis failed; empty otherwise
  std::int32_t NumOfMinPeaksMoments = 0;  // number of minimum peaks of the moment
  std::int32_t NumOfMaxPeaksMoments = 0;  // number of maximum peaks of the moment
  double MTimeAve = 0.0;                  // time-averaged (mean) moment (Nm)
  double MMin = 0.0;                      // lowest moment (Nm)
  double MMax = 0.0;                      // highest moment (Nm)
  double MMinAve = 0.0;                   // mean of the minimum peaks, moment (Nm)
  double MMaxAve = 0.0;                   // mean of the maximum peaks, moment (Nm)
  double MMinRMS = 0.0;                   // root mean square of the minimum peaks, moment (Nm)
  double MMaxRMS = 0.0;                   // root mean square of the maximum peaks, moment (Nm)
  double M1_3Min = 0.0;         // mean of the highest 1/3 of the minimum peaks, moment (Nm)
  double M1_3Max = 0.0;         // mean of the highest 1/3 of the maximum peaks, moment (Nm)
  double M1_10Min = 0.0;        // mean of the highest 1/10 of the minimum peaks, moment (Nm)
  double M1_10Max = 0.0;        // mean of the highest 1/10 of the maximum peaks, moment (Nm)
  double M1_20Min = 0.0;        // mean of the highest 1/20 of the minimum peaks, moment (Nm)
  double M1_20Max = 0.0;        // mean of the highest 1/20 of the maximum peaks, moment (Nm)
  double M1_50Min = 0.0;        // mean of the highest 1/50 of the minimum peaks, moment (Nm)
  double M1_50Max = 0.0;        // mean of the highest 1/50 of the maximum peaks, moment (Nm)
  double M1_100Min = 0.0;       // mean of the highest 1/100 of the minimum peaks, moment (Nm)
  double M1_100Max = 0.0;       // mean of the highest 1/100 of the maximum peaks, moment (Nm)
  double M1_250Min = 0.0;       // mean of the highest 1/250 of the minimum peaks, moment (Nm)
  double M1_250Max = 0.0;       // mean of the highest 1/250 of the maximum peaks, moment (Nm)
  double M1_500Min = 0.0;       // mean of the highest 1/500 of the minimum peaks, moment (Nm)
  double M1_500Max = 0.0;       // mean of the highest 1/500 of the maximum peaks, moment (Nm)
  double M1_1000Min = 0.0;      // mean of the highest 1/1000 of the minimum peaks, moment (Nm)
  double M1_1000Max = 0.0;      // mean of the highest 1/1000 of the maximum peaks, moment (Nm)
  double M10pMin = 0.0;         // peak moment (Nm) exceeded by 10 % of the minimum peaks
  double M10pMax = 0.0;         // peak moment (Nm) exceeded by 10 % of the maximum peaks
  double M5pMin = 0.0;          // peak moment (Nm) exceeded by 5 % of the minimum peaks
  double M5pMax = 0.0;          // peak moment (Nm) exceeded by 5 % of the maximum peaks
  double M2pMin = 0.0;          // peak moment (Nm) exceeded by 2 % of the minimum peaks
  double M2pMax = 0.0;          // peak moment (Nm) exceeded by 2 % of the maximum peaks
  double M1pMin = 0.0;          // peak moment (Nm) exceeded by 1 % of the minimum peaks
  double M1pMax = 0.0;          // peak moment (Nm) exceeded by 1 % of the maximum peaks
  double M01pMin = 0.0;         // peak moment (Nm) exceeded by 0.1 % of the minimum peaks
  double M01pMax = 0.0;         // peak moment (Nm) exceeded by 0.1 % of the maximum peaks
  std::string CommentsMoments;  // warnings and remarks on the moment result
};

// The run-up analysis settings of one file.
struct TTimeSeriesAnalysisResultsInputRunUpDownRecord : TAnalysedDataFile {
  // result version of the analysis that computed the results kept with this record
  double MarelogResultVersion = 0.0;
  // minimum number of points between down-crossings of run-up and run-down events
  std::int32_t FilterConstRunUpDown = 0;
  bool DoBandPassFiltRunUpDown = false;  // task: band-pass filter the signal first
  // here the files hold the fields of the base, TAnalysedDataFile
  // the channels analysed, by number (from 1), in analysis order
  TDynamicVectorInteger Gauge1ChannelNo;
  // calibration expression in X per analysed channel, same order as Gauge1ChannelNo
  TDynamicVectorString Gauge1CalibFunction;
  // offset treatment: 0 do not modify the offset, 1 set the mean to zero, 2 subtract the user's
  // offset
  std::int32_t OffsetAdjustment = 0;
  TDynamicVector Offset;  // user offset (V) per analysed channel, used when OffsetAdjustment is 2
  // up to 0.5 % of the samples at the end may be dropped to make filtering faster
  bool BandpassAllowPointsToBeSkippedRunUpDown = false;
  // high-pass cut-off from the spectrum: the peak frequency fp times the low-bound factor
  bool DoHighPassFiltfpDependentRunUpDown = false;
  // high-pass cut-off given in Hz (the low-bound limit)
  bool DoHighPassFiltfpIndependentRunUpDown = false;
  // low-pass cut-off from the spectrum: fp times the top-bound factor
  bool DoLowPassFiltfpDependentRunUpDown = false;
  // low-pass cut-off given in Hz (the top-bound limit)
  bool DoLowPassFiltfpIndependentRunUpDown = false;
  // spectrum-independent high-pass cut-off frequency (Hz)
  double CutOffLowBoundLimitRunUpDown = 0.0;
  // spectrum-independent low-pass cut-off frequency (Hz)
  double CutOffTopBoundLimitRunUpDown = 0.0;
  // factor on fp for the spectrum-dependent high-pass cut-off
  double CutOffLowBoundLimitFactorRunUpDown = 0.0;
  // factor on fp for the spectrum-dependent low-pass cut-off
  double CutOffTopBoundLimitFactorRunUpDown = 0.0;
  // scale of the spectrum-independent low-pass cut-off: 0 model scale, 1 prototype scale
  std::int32_t LowPassFiltfpIndependentScaleRunUpDown = 0;
  // scale of the spectrum-independent high-pass cut-off: 0 model scale, 1 prototype scale
  std::int32_t HighPassFiltfpIndependentScaleRunUpDown = 0;
  // when both low-pass cut-offs are on: 0 use the smaller, 1 the larger
  std::int32_t LowPassMinMaxRunUpDown = 0;
  // when both high-pass cut-offs are on: 0 use the smaller, 1 the larger
  std::int32_t HighPassMinMaxRunUpDown = 0;
  bool AutomaticFilterConstRunUpDown = false;  // that spacing is chosen automatically
};

// Where the run-up record keeps its band-pass options.
inline constexpr TBandPassFields<TTimeSeriesAnalysisResultsInputRunUpDownRecord>
    kRunUpDownBandPassFields{
        &TTimeSeriesAnalysisResultsInputRunUpDownRecord::DoHighPassFiltfpDependentRunUpDown,
        &TTimeSeriesAnalysisResultsInputRunUpDownRecord::DoHighPassFiltfpIndependentRunUpDown,
        &TTimeSeriesAnalysisResultsInputRunUpDownRecord::DoLowPassFiltfpDependentRunUpDown,
        &TTimeSeriesAnalysisResultsInputRunUpDownRecord::DoLowPassFiltfpIndependentRunUpDown,
        &TTimeSeriesAnalysisResultsInputRunUpDownRecord::CutOffLowBoundLimitRunUpDown,
        &TTimeSeriesAnalysisResultsInputRunUpDownRecord::CutOffTopBoundLimitRunUpDown,
        &TTimeSeriesAnalysisResultsInputRunUpDownRecord::CutOffLowBoundLimitFactorRunUpDown,
        &TTimeSeriesAnalysisResultsInputRunUpDownRecord::CutOffTopBoundLimitFactorRunUpDown,
        &TTimeSeriesAnalysisResultsInputRunUpDownRecord::LowPassFiltfpIndependentScaleRunUpDown,
        &TTimeSeriesAnalysisResultsInputRunUpDownRecord::HighPassFiltfpIndependentScaleRunUpDown,
        &TTimeSeriesAnalysisResultsInputRunUpDownRecord::LowPassMinMaxRunUpDown,
        &TTimeSeriesAnalysisResultsInputRunUpDownRecord::HighPassMinMaxRunUpDown,
    };

// Run-up and run-down results of one channel.
struct TTimeSeriesAnalysisResultsOutputRunUpDownRecord {
  bool SuccesfullTimeDomain = false;        // the time-domain analysis succeeded
  double CutOffLowBound = 0.0;              // high-pass cut-off applied (Hz)
  double CutOffTopBound = 0.0;              // low-pass cut-off applied (Hz)
  std::int32_t ReliabillityTimeDomain = 0;  // warning level of the result (0 none)
  std::int32_t FilterConstRunUpDown = 0;    // down-crossing spacing used
  TDynamicMatrix LineRunUpArray;            // the individual run-up events
  TDynamicMatrix LineRunDownArray;          // the individual run-down events
  // threshold x' of the Weibull distribution fitted to the run-down events
  double XMarkWeibullBestFitRunDown = 0.0;
  // shape parameter k of the Weibull distribution fitted to the run-down events
  double kWeibullBestFitRunDown = 0.0;
  // scale parameter A of the Weibull distribution fitted to the run-down events
  double AWeibullBestFitRunDown = 0.0;
  // threshold x' of the Weibull distribution fitted to the run-up events
  double XMarkWeibullBestFitRunUp = 0.0;
  // shape parameter k of the Weibull distribution fitted to the run-up events
  double kWeibullBestFitRunUp = 0.0;
  // scale parameter A of the Weibull distribution fitted to the run-up events
  double AWeibullBestFitRunUp = 0.0;
  // location parameter B of the Gumbel distribution fitted to the run-down events
  double BGumbelBestFitRunDown = 0.0;
  // scale parameter A of the Gumbel distribution fitted to the run-down events
  double AGumbelBestFitRunDown = 0.0;
  // location parameter B of the Gumbel distribution fitted to the run-up events
  double BGumbelBestFitRunUp = 0.0;
  // scale parameter A of the Gumbel distribution fitted to the run-up events
  double AGumbelBestFitRunUp = 0.0;
  bool GumbelFitRunDownError = false;   // the Gumbel fit to the run-down events failed
  bool GumbelFitRunUpError = false;     // the Gumbel fit to the run-up events failed
  bool WeibullFitRunDownError = false;  // the Weibull fit to the run-down events failed
  bool WeibullFitRunUpError = false;    // the Weibull fit to the run-up events failed
  std::int32_t NumOfWaves = 0;          // number of waves (run-up and run-down events) found
  double RuAve = 0.0;                   // mean run-up (m)
  double RuMax = 0.0;                   // largest run-up (m)
  double Ru1percent = 0.0;              // run-up exceeded by 1 % of the events (m)
  double Ru2percent = 0.0;              // run-up exceeded by 2 % of the events (m)
  double Ru10percent = 0.0;             // run-up exceeded by 10 % of the events (m)
  double Ru50percent = 0.0;             // run-up exceeded by 50 % of the events (m)
  double Rus = 0.0;                     // significant run-up (m)
  double RdAve = 0.0;                   // mean run-down (m)
  double RdMax = 0.0;                   // largest run-down (m)
  double Rd1percent = 0.0;              // run-down exceeded by 1 % of the events (m)
  double Rd2percent = 0.0;              // run-down exceeded by 2 % of the events (m)
  double Rd10percent = 0.0;             // run-down exceeded by 10 % of the events (m)
  double Rd50percent = 0.0;             // run-down exceeded by 50 % of the events (m)
  double Rds = 0.0;                     // significant run-down (m)
  std::string CommentsTimeDomain;       // warnings and remarks on the time-domain result
  // error message of the time-domain analysis; empty when it succeeded
  std::string ErrorStrTimeDomain;
};

using TTimeSeriesAnalysisResultsInputForceArray =
    std::vector<TTimeSeriesAnalysisResultsInputForceRecord>;
// One file's force results, one record per analysed channel; the outer array holds one per file.
using TTimeSeriesAnalysisResultsOutputForceArrayCh =
    std::vector<TTimeSeriesAnalysisResultsOutputForceRecord>;
using TTimeSeriesAnalysisResultsOutputForceArray =
    std::vector<TTimeSeriesAnalysisResultsOutputForceArrayCh>;
using TTimeSeriesAnalysisResultsInputForceMomentArray =
    std::vector<TTimeSeriesAnalysisResultsInputForceMomentRecord>;
// One force-and-moment result per file.
using TTimeSeriesAnalysisResultsOutputForceMomentArray =
    std::vector<TTimeSeriesAnalysisResultsOutputForceMomentRecord>;
using TTimeSeriesAnalysisResultsInputRunUpDownArray =
    std::vector<TTimeSeriesAnalysisResultsInputRunUpDownRecord>;
using TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh =
    std::vector<TTimeSeriesAnalysisResultsOutputRunUpDownRecord>;
using TTimeSeriesAnalysisResultsOutputRunUpDownArray =
    std::vector<TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh>;

// Deep copies under the names the components use: the destination becomes an independent copy
// of the source (for arrays: the source's length, element by element).
inline void CopyTimeSeriesAnalysisResultsInputForceRecord(
    const TTimeSeriesAnalysisResultsInputForceRecord& Source,
    TTimeSeriesAnalysisResultsInputForceRecord& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisResultsInputForceArray(
    const TTimeSeriesAnalysisResultsInputForceArray& Source,
    TTimeSeriesAnalysisResultsInputForceArray& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisResultsOutputForceRecord(
    const TTimeSeriesAnalysisResultsOutputForceRecord& Source,
    TTimeSeriesAnalysisResultsOutputForceRecord& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisResultsOutputForceArrayCh(
    const TTimeSeriesAnalysisResultsOutputForceArrayCh& Source,
    TTimeSeriesAnalysisResultsOutputForceArrayCh& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisResultsOutputForceArray(
    const TTimeSeriesAnalysisResultsOutputForceArray& Source,
    TTimeSeriesAnalysisResultsOutputForceArray& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisResultsInputForceMomentRecord(
    const TTimeSeriesAnalysisResultsInputForceMomentRecord& Source,
    TTimeSeriesAnalysisResultsInputForceMomentRecord& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisResultsInputForceMomentArray(
    const TTimeSeriesAnalysisResultsInputForceMomentArray& Source,
    TTimeSeriesAnalysisResultsInputForceMomentArray& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisResultsOutputForceMomentRecord(
    const TTimeSeriesAnalysisResultsOutputForceMomentRecord& Source,
    TTimeSeriesAnalysisResultsOutputForceMomentRecord& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisResultsOutputForceMomentArray(
    const TTimeSeriesAnalysisResultsOutputForceMomentArray& Source,
    TTimeSeriesAnalysisResultsOutputForceMomentArray& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisResultsInputRunUpDownRecord(
    const TTimeSeriesAnalysisResultsInputRunUpDownRecord& Source,
    TTimeSeriesAnalysisResultsInputRunUpDownRecord& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisResultsInputRunUpDownArray(
    const TTimeSeriesAnalysisResultsInputRunUpDownArray& Source,
    TTimeSeriesAnalysisResultsInputRunUpDownArray& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisResultsOutputRunUpDownRecord(
    const TTimeSeriesAnalysisResultsOutputRunUpDownRecord& Source,
    TTimeSeriesAnalysisResultsOutputRunUpDownRecord& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisResultsOutputRunUpDownArrayCh(
    const TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& Source,
    TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& Dest) {
  Dest = Source;
}
inline void CopyTimeSeriesAnalysisResultsOutputRunUpDownArray(
    const TTimeSeriesAnalysisResultsOutputRunUpDownArray& Source,
    TTimeSeriesAnalysisResultsOutputRunUpDownArray& Dest) {
  Dest = Source;
}
