#pragma once
// The channel pipeline that the force, force-and-moment and run-up workers share: clipping
// check, the dynamic-amplification correction, the spectrum block length, the Welch spectrum,
// the band-pass cut-offs and the spectral peak, the band-pass filter with its energy check;
// then the local extremes of load series with their statistics, and the Weibull and Gumbel fits
// of a peak set. The rules that give comments and levels are functions of their own.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/timeseries/load_records.h"
#include "numeric/band_pass.h"
#include "numeric/fir_filter.h"
#include "numeric/signal_checks.h"
#include "types/dynamic_arrays.h"

class TChannelReader;

// Step texts of the job label (after "Ch i/n"; the force-and-moment worker shows them without
// the leading ": "). The others are those of the elevation worker.
inline constexpr const char* kJobDynamicAmplification =
    ": Correction due to Dynamical Amplifications";
inline constexpr const char* kJobPeakAnalysis = ": Peak Analysis";
inline constexpr const char* kJobFittingDistributions = ": Fitting Distributions";
inline constexpr const char* kJobConvertingForceMoment = ": Converting to Force and Moment";

// The titles of the failure texts; StepErrorText joins a title and its cause. A reader that
// fails without a message (or no reader for the format) leaves the title alone.
inline constexpr const char* kErrorReadingData = "Error in reading data";
inline constexpr const char* kErrorSignalQuality = "Error in performing signal quality check";
inline constexpr const char* kErrorDynamicAmplification =
    "Error in correcting for dynamic amplification";
inline constexpr const char* kErrorBandpass = "Error in bandpass filtering";
inline constexpr const char* kErrorTimeDomain = "Error in time domain analysis";
inline constexpr const char* kTooFewSamples = "Too few samples.";
inline constexpr const char* kDivisionByZero = "Division by zero.";

// ---- Rules ----

// The spectrum block length of the load analyses: from 16, doubled while a block spans less than
// 50 s of model time (SampleFreq × 50 / (DownSampleSkip + 1) > B), doubled while the series of N
// samples gives more than 40 blocks advanced by round(0.8 B), halved while it gives fewer than 4.
// Raises EMarelogError "Too few samples." when that reaches 0 (N < 4).
std::int32_t LoadSpectrumBlockLength(double SampleFreq, std::int32_t DownSampleSkip,
                                     std::int64_t N);

// The threshold in prototype scale: 0 for type 0 (no thresholds), Value × ModelToPrototype for
// type 1 (given in model scale), Value for type 2.
double LoadThreshold(std::int32_t ThresholdType, double Value, double ModelToPrototype);

// A comment with the level it raises the reliability to (0: no comment).
struct TLoadRemark {
  std::string Comment;
  std::int32_t Level = 0;
};

// round(2 / Count × 1000) / 10: the share in percent of two events among Count. Raises
// "Division by zero." for Count < 1.
double LowExceedanceLimitPercent(std::int32_t Count);

// Fewer than 1000 minima or maxima: level 1 and "Not enough peaks to give reliable estimates on
// <Quantity> with a low exceedance probabillity (<q%)." with q for the smaller count. Raises
// "Division by zero." when either count is 0.
TLoadRemark CheckLoadPeakCount(const std::string& Quantity, std::int32_t NumOfMinPeaks,
                               std::int32_t NumOfMaxPeaks);

// Fewer than 100 waves: level 1 and "Not enough run-ups/run-downs to give reliable estimates on
// tbhose with a low exceedance probabillity (<q%).". Raises "Division by zero." for 0 waves.
TLoadRemark CheckRunUpWaveCount(std::int32_t NumOfWaves);

// The energy kept by the band-pass filter: below 0.95 the comment "p % of the energy is removed
// by bandpass filter." (p with one decimal) and level 1, below 0.85 level 2. Raises "Division by
// zero." for a ratio that is not a number.
TLoadRemark CheckLoadBandPassEnergy(double Ratio);

// The largest gain of the dynamic amplification correction, reached at Ratio times the
// eigenfrequency: above kDynamicEnhancementGainBound (5) the comment "The dynamic amplification
// correction multiplies the load at <Ratio> times the eigenfrequency by <Gain> (1/|H| of the load
// cell): noise in the measured load grows as much. A lower cut-off level limits it." and level 1,
// above 20 level 2. The four-argument form takes the applied kernel's largest gain (Gain at
// Ratio) and that of 1/|H| of the load cell in the corrected band (IdealGain at IdealRatio):
// where the kernel's exceeds it by a printed digit the comment is on the kernel's, its brackets
// "(the correction filter's gain; 1/|H| of the load cell is <IdealGain> at <IdealRatio> times
// the eigenfrequency)"; otherwise it is on 1/|H|. The two-argument form is 1/|H| itself.
TLoadRemark CheckDynamicAmplificationGain(double Gain, double Ratio);
TLoadRemark CheckDynamicAmplificationGain(double Gain, double Ratio, double IdealGain,
                                          double IdealRatio);

// The share of the load's energy at or above the correction's cut-off (Factor times the
// eigenfrequency), which the correction drops, as LoadEnergyShareAbove estimates it from the
// reading: from 1 % the comment "<p> % of the load's energy
// lies above the cut-off of the dynamic amplification correction (<Factor> times the
// eigenfrequency) and is removed by it." (p with one decimal) and level 1, from 15 % level 2.
TLoadRemark CheckEnergyAboveCorrectionCutOff(double Share, double Factor);

// The correction's two comments (gain and energy above the cut-off) found among Comments, in
// their order, joined by a blank; empty when Comments holds neither. The reports print them.
std::string DynamicAmplificationRemarks(const std::string& Comments);

// ---- The channel pipeline ----

struct TLoadPipelineSettings {
  double SampleFreq = 0.0;  // of the file (Hz, model scale)
  std::int32_t DownSampleSkip = 0;
  double LengthScale = 1.0;

  // Dynamic-amplification correction (forces and moments only).
  bool HasCorrectionStep = true;  // the correction filter length is computed (and stored)
  bool DynamicalAmpCorrection = false;
  bool AutomaticFilterLength = false;
  std::int32_t FilterLengthDefault = 0;
  bool TaperFilter = false;
  double TaperWidth = 0.0;
  double EigenFreq = 0.0;  // Hz, model scale
  double DampingRatio = 0.0;
  double CutOffFactor = 0.0;

  // Band-pass filter.
  bool DoBandPass = false;
  bool AllowPointsToBeSkipped = false;
  // the options of the record; the length scale is LengthScale (this one stays 1)
  TBandPassOptions BandPass;
  // Forces: the spectral peak is searched inside the cut-off band and the filter taper spans
  // five peak periods (at most 2 % of the series). Run-up: all bins, and 2 % of the series.
  bool PeakInsideBand = true;
  bool TaperFromPeakPeriod = true;

  double EffectiveSampleFreq() const { return SampleFreq / (DownSampleSkip + 1); }
  double PrototypeSampleFreq() const;
};

// The settings of a force series: the force options of the force and the force-and-moment
// records (same field names), with the correction step, the in-band peak and the peak-period taper.
template <class TForceInput>
TLoadPipelineSettings ForcePipelineSettings(const TForceInput& Input, std::int32_t DownSampleSkip) {
  TLoadPipelineSettings s;
  s.SampleFreq = Input.SampleFreq;
  s.DownSampleSkip = DownSampleSkip;
  s.LengthScale = Input.LengthScale;
  s.HasCorrectionStep = true;
  s.DynamicalAmpCorrection = Input.DynamicalAmpCorrection;
  s.AutomaticFilterLength = Input.ForceDynAmpCorAutomaticFilterLength;
  s.FilterLengthDefault = Input.ForceDynAmpCorFilterLength;
  s.TaperFilter = Input.ForceDynAmpCorFilterTaperFilter;
  s.TaperWidth = Input.ForceDynAmpCorFilterTaperWidth;
  s.EigenFreq = Input.EigenFreq;
  s.DampingRatio = Input.DampingRatio;
  s.CutOffFactor = Input.ForceDynAmpCorFilterCutOffFactor;
  s.DoBandPass = Input.DoBandPassFiltForces;
  s.AllowPointsToBeSkipped = Input.BandpassAllowPointsToBeSkippedForces;
  s.BandPass = BandPassOptionsOf(Input, kForcesBandPassFields<TForceInput>);
  s.PeakInsideBand = true;
  s.TaperFromPeakPeriod = true;
  return s;
}

// Reads channel position i of Reader into Series: true when it was read. A reader error (its
// message after kErrorReadingData) or a failure without a message (kErrorReadingData) goes
// to Fail unless a stop was asked for; a stop returns false without Fail.
bool ReadLoadChannel(TChannelReader& Reader, std::size_t i, TDynamicVector& Series,
                     std::atomic<double>& Progress, const std::atomic<bool>& Stop,
                     const std::function<bool()>& StopRequested,
                     const std::function<void(const std::string&)>& Fail);

// What the owner hands to the pipeline: where its comments and reliabilities go (each remark
// goes to all of them), its job text and band-pass progress, and its stop test.
struct TLoadPipelineHooks {
  std::vector<std::string*> Comments;
  std::vector<std::int32_t*> Reliabilities;
  std::function<void(const char* Step)> Job;
  std::function<void(double)> BandPassProgress;
  std::function<bool()> StopRequested;
  const std::atomic<bool>* Cancel = nullptr;  // handed to the spectrum estimator
};

// The reader's missing-samples sentences (a truncated KVX channel file): appended to every
// comment of the hooks, every reliability raised to 2. Nothing for an empty text.
void NoteMissingSamples(const std::string& Text, const TLoadPipelineHooks& Hooks);

struct TLoadPipelineOutcome {
  std::int32_t FilterLength = 0;  // correction filter length (given or automatic)
  std::int32_t BlockLength = 0;
  double CutOffLowBound = 0.0;  // Hz, prototype
  double CutOffTopBound = 1e99;
  double PeakFrequency = 0.0;       // Hz, prototype; 0 without a positive bin
  bool PeakFrequencyKnown = false;  // the spectral peak pass has run
  double EnergyRatio = 1.0;         // kept share of the band energy (the worse series)
  // The dynamic amplification correction: its largest gain (the larger of 1 / |H| in the
  // corrected band and the applied kernel's), and the share of the load's energy above its
  // cut-off (the worse series); 1 and 0 without it.
  double CorrectionLargestGain = 1.0;
  double EnergyAboveCorrectionCutOff = 0.0;
  bool Stopped = false;   // a stop was seen; the series are to be discarded
  std::string ErrorText;  // prefix and cause when a stage failed; empty otherwise
  bool Failed() const { return !ErrorText.empty(); }
};

// Runs the pipeline on one series (forces, run-up) or two (the moments of the force-and-moment
// analysis: the cut-offs follow the first series' spectrum, the peak the sum of both, the energy
// check the worse of the two). The series are changed in place (correction, band-pass). A stage
// that fails sets ErrorText and the pipeline ends; the reliabilities are not changed for it.
void RunLoadChannelPipeline(const std::vector<TDynamicVector*>& Series,
                            const TLoadPipelineSettings& Settings, const TLoadPipelineHooks& Hooks,
                            TLoadPipelineOutcome& Outcome);

// round(0.3 × fs_p / fp) when Automatic (0 when fp is 0), else Default.
std::int32_t LoadPeakSpacing(bool Automatic, std::int32_t Default, double PrototypeSampleFreq,
                             double PeakFrequency);

// ---- Peaks, statistics, fits ----

// Statistics of N peaks ordered so that the most extreme is last. Raises "Division by zero."
// for N < 1.
void LoadPeakStatistics(const TDynamicMatrix& Peaks, std::int32_t N, TPeakStatistics& Stats);

struct TExtremeValueFits {
  double XMarkWeibull = 0.0, kWeibull = 0.0, AWeibull = 0.0;
  double BGumbel = 0.0, AGumbel = 0.0;
  bool WeibullError = false, GumbelError = false;
};

// The peak values (column 0 of the first N rows) in reverse order, negated when Negate: the
// magnitudes of maxima (rows ascending) or minima (rows descending) in descending order.
TDynamicVector ReversedPeakValues(const TDynamicMatrix& Rows, std::int32_t N, bool Negate);

// The Weibull fit of the magnitudes (sorted descending in place when they are not), location
// and scale stored negated when Negate (minima, run-downs).
void FitWeibullPeakSet(TDynamicVector& Magnitudes, bool Negate, TExtremeValueFits& Fits);
// The Gumbel fit of the magnitudes (descending); the location only when the scale fit did not
// fail; scale and location negated when Negate. Raises "Division by zero." for fewer than 2.
void FitGumbelPeakSet(const TDynamicVector& Magnitudes, bool Negate, TExtremeValueFits& Fits);

// The local extremes of a load series and what follows from them.
struct TLoadPeakAnalysis {
  std::int32_t NumOfMinPeaks = 0, NumOfMaxPeaks = 0;
  TDynamicMatrix MinDistribution;  // rows (value, time in s): descending, lowest last
  TDynamicMatrix MaxDistribution;  // ascending, highest last
  TPeakStatistics Min, Max;
  double TimeAve = 0.0;
  TExtremeValueFits MinFits, MaxFits;
};

// FindLocalExtremes with thresholds on when ThresholdType is not 0 (ThresholdMin and
// ThresholdMax already in prototype scale).
void FindLoadPeaks(const TDynamicVector& Series, double PrototypeSampleFreq,
                   std::int32_t SpacingMax, std::int32_t SpacingMin, std::int32_t ThresholdType,
                   double ThresholdMin, double ThresholdMax, bool Cancel, TLoadPeakAnalysis& Peaks);

// The analysed quantity's statistics into the result fields F... (force records) or M...
// (the moment of the force-and-moment record), by name.
template <typename Record>
void StoreForceStatistics(const TLoadPeakAnalysis& P, Record& r) {
  r.FTimeAve = P.TimeAve;
  r.FMin = P.Min.Max;
  r.FMax = P.Max.Max;
  r.FMinAve = P.Min.Ave;
  r.FMaxAve = P.Max.Ave;
  r.FMinRMS = P.Min.RMS;
  r.FMaxRMS = P.Max.RMS;
  r.F1_3Min = P.Min.F1_3;
  r.F1_3Max = P.Max.F1_3;
  r.F1_10Min = P.Min.F1_10;
  r.F1_10Max = P.Max.F1_10;
  r.F1_20Min = P.Min.F1_20;
  r.F1_20Max = P.Max.F1_20;
  r.F1_50Min = P.Min.F1_50;
  r.F1_50Max = P.Max.F1_50;
  r.F1_100Min = P.Min.F1_100;
  r.F1_100Max = P.Max.F1_100;
  r.F1_250Min = P.Min.F1_250;
  r.F1_250Max = P.Max.F1_250;
  r.F1_500Min = P.Min.F1_500;
  r.F1_500Max = P.Max.F1_500;
  r.F1_1000Min = P.Min.F1_1000;
  r.F1_1000Max = P.Max.F1_1000;
  r.F10pMin = P.Min.F10p;
  r.F10pMax = P.Max.F10p;
  r.F5pMin = P.Min.F5p;
  r.F5pMax = P.Max.F5p;
  r.F2pMin = P.Min.F2p;
  r.F2pMax = P.Max.F2p;
  r.F1pMin = P.Min.F1p;
  r.F1pMax = P.Max.F1p;
  r.F01pMin = P.Min.F01p;
  r.F01pMax = P.Max.F01p;
}

template <typename Record>
void StoreMomentStatistics(const TLoadPeakAnalysis& P, Record& r) {
  r.MTimeAve = P.TimeAve;
  r.MMin = P.Min.Max;
  r.MMax = P.Max.Max;
  r.MMinAve = P.Min.Ave;
  r.MMaxAve = P.Max.Ave;
  r.MMinRMS = P.Min.RMS;
  r.MMaxRMS = P.Max.RMS;
  r.M1_3Min = P.Min.F1_3;
  r.M1_3Max = P.Max.F1_3;
  r.M1_10Min = P.Min.F1_10;
  r.M1_10Max = P.Max.F1_10;
  r.M1_20Min = P.Min.F1_20;
  r.M1_20Max = P.Max.F1_20;
  r.M1_50Min = P.Min.F1_50;
  r.M1_50Max = P.Max.F1_50;
  r.M1_100Min = P.Min.F1_100;
  r.M1_100Max = P.Max.F1_100;
  r.M1_250Min = P.Min.F1_250;
  r.M1_250Max = P.Max.F1_250;
  r.M1_500Min = P.Min.F1_500;
  r.M1_500Max = P.Max.F1_500;
  r.M1_1000Min = P.Min.F1_1000;
  r.M1_1000Max = P.Max.F1_1000;
  r.M10pMin = P.Min.F10p;
  r.M10pMax = P.Max.F10p;
  r.M5pMin = P.Min.F5p;
  r.M5pMax = P.Max.F5p;
  r.M2pMin = P.Min.F2p;
  r.M2pMax = P.Max.F2p;
  r.M1pMin = P.Min.F1p;
  r.M1pMax = P.Max.F1p;
  r.M01pMin = P.Min.F01p;
  r.M01pMax = P.Max.F01p;
}

template <typename Record>
void StoreForceFits(const TLoadPeakAnalysis& P, Record& r) {
  r.XMarkWeibullBestFitForceMinExtremes = P.MinFits.XMarkWeibull;
  r.kWeibullBestFitForceMinExtremes = P.MinFits.kWeibull;
  r.AWeibullBestFitForceMinExtremes = P.MinFits.AWeibull;
  r.BGumbelBestFitForceMinExtremes = P.MinFits.BGumbel;
  r.AGumbelBestFitForceMinExtremes = P.MinFits.AGumbel;
  r.WeibullFitForceMinExtremesError = P.MinFits.WeibullError;
  r.GumbelFitForceMinExtremesError = P.MinFits.GumbelError;
  r.XMarkWeibullBestFitForceMaxExtremes = P.MaxFits.XMarkWeibull;
  r.kWeibullBestFitForceMaxExtremes = P.MaxFits.kWeibull;
  r.AWeibullBestFitForceMaxExtremes = P.MaxFits.AWeibull;
  r.BGumbelBestFitForceMaxExtremes = P.MaxFits.BGumbel;
  r.AGumbelBestFitForceMaxExtremes = P.MaxFits.AGumbel;
  r.WeibullFitForceMaxExtremesError = P.MaxFits.WeibullError;
  r.GumbelFitForceMaxExtremesError = P.MaxFits.GumbelError;
}

template <typename Record>
void StoreMomentFits(const TLoadPeakAnalysis& P, Record& r) {
  r.XMarkWeibullBestFitMomentMinExtremes = P.MinFits.XMarkWeibull;
  r.kWeibullBestFitMomentMinExtremes = P.MinFits.kWeibull;
  r.AWeibullBestFitMomentMinExtremes = P.MinFits.AWeibull;
  r.BGumbelBestFitMomentMinExtremes = P.MinFits.BGumbel;
  r.AGumbelBestFitMomentMinExtremes = P.MinFits.AGumbel;
  r.WeibullFitMomentMinExtremesError = P.MinFits.WeibullError;
  r.GumbelFitMomentMinExtremesError = P.MinFits.GumbelError;
  r.XMarkWeibullBestFitMomentMaxExtremes = P.MaxFits.XMarkWeibull;
  r.kWeibullBestFitMomentMaxExtremes = P.MaxFits.kWeibull;
  r.AWeibullBestFitMomentMaxExtremes = P.MaxFits.AWeibull;
  r.BGumbelBestFitMomentMaxExtremes = P.MaxFits.BGumbel;
  r.AGumbelBestFitMomentMaxExtremes = P.MaxFits.AGumbel;
  r.WeibullFitMomentMaxExtremesError = P.MaxFits.WeibullError;
  r.GumbelFitMomentMaxExtremesError = P.MaxFits.GumbelError;
}
