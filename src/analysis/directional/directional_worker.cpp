/*
 * Runs one measured wave file through a fixed chain of steps on the worker's thread and hands the
 * outcome to an output record. PassParametersToThread copies the input, resets the results and
 * stores the first input fault, which CalcSingleFile reports when it starts. The steps share local
 * variables: reading fills signals, the peak estimate sets the block length, fp and the cut-offs,
 * filtering rewrites signals, and the cross spectra fill raw for the two estimators, so their
 * order is fixed. A failure in a shared step ends the run for both methods, while an estimator's
 * failure stays its own. PickResultsFromThread then copies a method's values only if that method
 * succeeded.
 */
#include "analysis/directional/directional_worker.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

#include "analysis/directional/array_checks.h"
#include "analysis/directional/cross_spectra.h"
#include "analysis/directional/gauge_geometry.h"
#include "analysis/shared/spectral_blocks.h"
#include "analysis/shared/worker_status.h"
#include "datafiles/format_reader.h"
#include "datafiles/kvx_channel_files.h"
#include "numeric/band_pass.h"
#include "numeric/signal_checks.h"
#include "numeric/spectrum.h"
#include "numeric/zero_crossing.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {

// Reliability levels only go up here, so a later mild finding can't hide an earlier serious one: a
// level of 2 raised to 1 stays 2.
void RaiseLevel(std::int32_t& level, std::int32_t to) {
  if (to > level) level = to;
}

// The worker computes in double; the series of the output record are held in single precision, so
// digits beyond about seven are lost on the way out.
TDynamicVectorSingle ToSingle(const TDynamicVector& v) {
  TDynamicVectorSingle out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = static_cast<float>(v[i]);
  return out;
}

// Each row is converted at its own length, so rows of unequal length and an empty matrix pass
// through unchanged in shape.
TDynamicMatrixSingle ToSingle(const TDynamicMatrix& m) {
  TDynamicMatrixSingle out(m.size());
  for (std::size_t i = 0; i < m.size(); ++i) out[i] = ToSingle(m[i]);
  return out;
}

// One method's overall values and the spectral parameters of its incident and reflected spectra
// into the record fields <method>_<name> and <method>_<name>_I / _R.
#define MARELOG_STORE_BDM(name) R.BDM_##name = Post.name;
// The pasted names tie these macros to the two functions below: they need parameters called I, Re,
// Post and R. With name Hm0 this line becomes R.BDM_Hm0_I = I.Hm0.
#define MARELOG_STORE_BDM_I(name) R.BDM_##name##_I = I.name;
#define MARELOG_STORE_BDM_R(name) R.BDM_##name##_R = Re.name;
#define MARELOG_STORE_MLM(name) R.MLM_##name = Post.name;
#define MARELOG_STORE_MLM_I(name) R.MLM_##name##_I = I.name;
#define MARELOG_STORE_MLM_R(name) R.MLM_##name##_R = Re.name;
// The member list macros apply the store macro to one member name after another, so a name added
// to a list is copied here too, and the build fails if the output record lacks the matching field.
void StoreMethodValuesBDM(const TDirectionalPostProcessing& Post, const TSpectralParameters& I,
                          const TSpectralParameters& Re, T3DWaveAnalysisResultsOutputRecord& R) {
  MARELOG_DIRECTIONAL_OVERALL_MEMBERS(MARELOG_STORE_BDM)
  MARELOG_SPECTRAL_PARAMETERS_MEMBERS(MARELOG_STORE_BDM_I)
  MARELOG_SPECTRAL_PARAMETERS_MEMBERS(MARELOG_STORE_BDM_R)
}
void StoreMethodValuesMLM(const TDirectionalPostProcessing& Post, const TSpectralParameters& I,
                          const TSpectralParameters& Re, T3DWaveAnalysisResultsOutputRecord& R) {
  MARELOG_DIRECTIONAL_OVERALL_MEMBERS(MARELOG_STORE_MLM)
  MARELOG_SPECTRAL_PARAMETERS_MEMBERS(MARELOG_STORE_MLM_I)
  MARELOG_SPECTRAL_PARAMETERS_MEMBERS(MARELOG_STORE_MLM_R)
}
#undef MARELOG_STORE_BDM
#undef MARELOG_STORE_BDM_I
#undef MARELOG_STORE_BDM_R
#undef MARELOG_STORE_MLM
#undef MARELOG_STORE_MLM_I
#undef MARELOG_STORE_MLM_R

}  // namespace

// The down-sampling and block-count rules are the shared spectral block rules (irregular waves).
std::int32_t DirectionalDownSamplingStep(bool EnableDownSampling, double SampleFreq,
                                         double DownSamplingFrequency) {
  // For 100 Hz and a limit of 40 Hz, keeping every 2nd sample would leave 50 Hz, still too much,
  // so s is 2 and 33.3 Hz remain. A limit of 0 raises an error when down-sampling is on.
  return DownSamplingSkip(EnableDownSampling, 0, SampleFreq, DownSamplingFrequency);
}

std::int32_t DirectionalBlockCount(std::int32_t n, std::int32_t N, double Overlap) {
  // Raises an error at an overlap of 1, where a block would start no later than the one before it.
  return SubSeriesCount(n, N, Overlap);
}

// Three loops in order of rising priority: long enough blocks, not too many blocks, not too few.
// At 40 Hz and 12000 samples with overlap 0.2, 50 s need 2000 samples, so N grows to 2048; that
// gives fewer than 8 blocks, so N falls to 1024 with 14 blocks, although a block then lasts only
// 25.6 s.
std::int32_t DirectionalAutomaticBlockLength(double SampleFreq, std::int32_t s, std::int32_t n,
                                             double Overlap) {
  // Ends the doubling at 2^26, well before N * 2 could overflow 32 bits.
  constexpr std::int32_t kMax = 1 << 26;
  std::int32_t N = kMinDirectionalFFTBlock;
  while (SampleFreq * 50.0 / (s + 1) > N && N < kMax) N *= 2;
  while (DirectionalBlockCount(n, N, Overlap) > 60 && N < kMax) N *= 2;
  // This loop has the last word and may undo the doubling above. It ends because N halves on each
  // pass and the smallest length raises the error instead of halving again.
  while (DirectionalBlockCount(n, N, Overlap) < 8) {
    if (N <= kMinDirectionalFFTBlock) throw EMarelogError(kTooShortForBlocksText);
    N /= 2;
  }
  return N;
}

std::string DirectionalReaderCalibFunction(const WaveGaugeRecord& Gauge, double LengthScale) {
  // The brackets make the division apply to the whole formula, not just its last term: "2.5*X" at
  // scale 25 becomes "(2.5*X)/sqrt(25)".
  if (Gauge.GaugeType >= 2)
    return "(" + Gauge.CalibFunction + ")/sqrt(" + FloatToStrGeneral(LengthScale) + ")";
  return Gauge.CalibFunction;
}

std::string DirectionalBandPassSentence(double R, double Hm0L, double Hm0H) {
  // Written as a negation so that a NaN ratio also gives no sentence.
  if (!(R < 0.95)) return "";
  // Rounding to 3 significant digits first removes binary noise: for R = 0.9 the product is
  // slightly below 10, becomes "10" and is then printed as "10.0".
  const double removed = StrToFloat(FloatToStrGeneral((1.0 - R) * 100.0, 3));
  return FloatToStrFixed(removed, 1) + " % of the energy is removed by bandpass filter" +
         " (Hm0L = " + FloatToStrGeneral(Hm0L, 3) + " , Hm0H = " + FloatToStrGeneral(Hm0H, 3) +
         ").";
}

// The tests run in sequence and the first fault wins, so a record with several faults shows one at
// a time. Limits that belong to an option are tested only when that option is on.
std::string CheckDirectionalInputs(const T3DWaveAnalysisResultsInputRecord& In) {
  // NaN and infinity are refused here too, as they would otherwise spread through the frequencies
  // and scales computed from these values.
  auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
  if (In.WaveGaugeSetup.empty()) return "The gauge array holds no gauge.";
  if (std::string geometry = CheckGaugeArrayGeometry(In.WaveGaugeSetup); !geometry.empty())
    return geometry;
  if (!positive(In.LengthScale)) return "The length scale must be positive.";
  if (!positive(In.SampleFreq)) return "The sample frequency must be positive.";
  if (!positive(In.WaterDepth)) return "The water depth must be positive.";
  // The finite test is needed because NaN makes both comparisons false and would pass as a valid
  // overlap.
  if (!std::isfinite(In.Overlap) || In.Overlap < 0.0 || In.Overlap >= 1.0)
    return "The overlap must be at least 0 and below 1.";
  if (!std::isfinite(In.TaperWidth) || In.TaperWidth < 0.0 || In.TaperWidth > 0.5)
    return "The taper width must be between 0 and 0.5.";
  if (In.EnableDownSampling && !positive(In.DownSamplingFrequency))
    return "The down-sampling frequency must be positive.";
  // A power of 2 has a single set bit, so N & (N - 1) is 0: 64 & 63 gives 0, while 48 & 47 gives
  // 32 and is refused. The lower limit comes first and keeps out 0, which would pass the bit test.
  // An automatic length is skipped because estimatePeak overwrites it.
  if (!In.AutomaticDataNoInFFTBlock &&
      (In.DataNoInFFTBlock < 16 || (In.DataNoInFFTBlock & (In.DataNoInFFTBlock - 1)) != 0))
    return "The FFT block length must be a power of 2 of at least 16.";
  // Minus 1 is the marker estimatePeak looks for, so it must stay the only negative value let
  // through.
  if (In.PointsToSkipStart < -1 || In.PointsToSkipEnd < -1)
    return "The points to skip must be 0 or more (-1: automatic).";
  if (In.DoBDMAnalysis && (In.BDMDirNo < 4 || In.BDMDirNo > 3600))
    return "The number of BDM directions must be between 4 and 3600.";
  if (In.DoMLMAnalysis && (In.MLM_NumberOfParameters < 2 || In.MLM_NumberOfParameters > 3))
    return "The number of MLM parameters must be 2 or 3.";
  if (In.System < 1 || In.System > 5) return "The coordinate system must be 1 to 5.";
  return "";
}

// The settings are copied into the worker, so changes the caller makes later don't reach a running
// file.
TCalcSingleFileInSeparateThread3DWaveAnalysis::TCalcSingleFileInSeparateThread3DWaveAnalysis(
    const TMainSettings& Settings)
    : settings_(Settings) {}

// The thread runs this class's CalcSingleFile on this class's members, so it has to end here,
// before those members are destroyed.
TCalcSingleFileInSeparateThread3DWaveAnalysis::~TCalcSingleFileInSeparateThread3DWaveAnalysis() {
  Join();
}

// Writes plain fields that the running thread also uses, so it must be called only while no
// calculation is under way. For a reused worker the earlier results must have been picked first,
// since they are cleared here.
void TCalcSingleFileInSeparateThread3DWaveAnalysis::PassParametersToThread(
    const T3DWaveAnalysisResultsInputRecord& p) {
  // Input stays as passed for the whole run; the values a run may replace get working copies
  // further down.
  Input = p;
  // A worker kept for the next file of its slot starts it with the results of a new worker.
  ProgressThisFileRead = ProgressThisFileBandPassFilt = ProgressThisFileCRS = 0.0;
  ProgressThisFileBDM = ProgressThisFileMLM = 0.0;
  ProgressThisFilePostProcessingBDM = ProgressThisFilePostProcessingMLM = 0.0;
  // The bounds 0 and 1e99 stand for an open band, and they remain when no band-pass filter is
  // asked for.
  CutOffLowBound = 0.0;
  CutOffTopBound = 1e99;
  ReliabillityBDM = ReliabillityMLM = 0;
  SubSeriesNo = 0;
  CommentsBDM.clear();
  CommentsMLM.clear();
  ErrorStrBDM.clear();
  ErrorStrMLM.clear();
  BDM_DSF.clear();
  MLM_DSF.clear();
  BDMPost = TDirectionalPostProcessing();
  MLMPost = TDirectionalPostProcessing();
  BDM_I = BDM_R = MLM_I = MLM_R = TDirectionalWaveParameters();
  MLM_mIdir1.clear();
  MLM_mRdir1.clear();
  MLM_Istd1.clear();
  MLM_s_parameter.clear();
  // Working copies: a -1 is replaced during the run by the number of samples really skipped, and
  // the block length by the automatic choice.
  PointsToSkipStart = p.PointsToSkipStart;
  PointsToSkipEnd = p.PointsToSkipEnd;
  DataNoInFFTBlock = p.DataNoInFFTBlock;
  // Out-of-range inputs are refused by the thread with this text.
  inputFault_ = CheckDirectionalInputs(p);
}

// Skips, cut-offs, levels and error texts are copied even after a failure, so the owner can show
// why. Comments, values and series of a method are copied only on its success; otherwise R keeps
// what it held in those fields before the call.
void TCalcSingleFileInSeparateThread3DWaveAnalysis::PickResultsFromThread(
    T3DWaveAnalysisResultsOutputRecord& R) const {
  const bool ok = CalcSuccesFull.load();
  // Three conditions must hold: the method was asked for, it left no error text, and the run got
  // through all steps. An estimator that fails sets only its own text, so the other method can
  // still be reported as successful.
  R.SuccesfullBDM = Input.DoBDMAnalysis && ErrorStrBDM.empty() && ok;
  R.SuccesfullMLM = Input.DoMLMAnalysis && ErrorStrMLM.empty() && ok;
  R.PointsToSkipStart = PointsToSkipStart;
  R.PointsToSkipEnd = PointsToSkipEnd;
  R.CutOffLowBound = CutOffLowBound;
  R.CutOffTopBound = CutOffTopBound;
  R.DataNoInFFTBlock = DataNoInFFTBlock;
  R.ReliabillityBDM = ReliabillityBDM;
  R.ReliabillityMLM = ReliabillityMLM;
  R.SubSeriesNo = SubSeriesNo;
  R.ErrorStrBDM = ErrorStrBDM;
  R.ErrorStrMLM = ErrorStrMLM;
  if (R.SuccesfullBDM) {
    StoreMethodValuesBDM(BDMPost, BDM_I, BDM_R, R);
    R.CommentsBDM = CommentsBDM;
    R.Series3DSpectraBDMArray = ToSingle(BDM_DSF);
    R.SeriesIncidentSpectraBDMArray = ToSingle(BDMPost.IncidentEnergy);
    R.SeriesReflectedSpectraBDMArray = ToSingle(BDMPost.ReflectedEnergy);
    R.SeriesRefCoefBDMArray = ToSingle(BDMPost.ReflectionCoef);
    R.SeriesNormalisedSpreadingFunctionBDMArray = ToSingle(BDMPost.NormalisedSpreadingFunction);
    R.SeriesMainDirectionIncidentLevel1BDMArray = ToSingle(BDMPost.mIdir1);
    R.SeriesMainDirectionIncidentLevel2BDMArray = ToSingle(BDMPost.mIdir2);
    R.SeriesMainDirectionReflectedLevel1BDMArray = ToSingle(BDMPost.mRdir1);
    R.SeriesMainDirectionReflectedLevel2BDMArray = ToSingle(BDMPost.mRdir2);
    R.SeriesSpreadingIncidentLevel1BDMArray = ToSingle(BDMPost.Istd1);
    R.SeriesSpreadingIncidentLevel2BDMArray = ToSingle(BDMPost.Istd2);
    R.SeriesSpreadingIncidentLevel3BDMArray = ToSingle(BDMPost.Istd3);
    R.SeriesSpreadingReflectedLevel1BDMArray = ToSingle(BDMPost.Rstd1);
    R.SeriesSpreadingReflectedLevel2BDMArray = ToSingle(BDMPost.Rstd2);
    R.SeriesSpreadingReflectedLevel3BDMArray = ToSingle(BDMPost.Rstd3);
  }
  if (R.SuccesfullMLM) {
    StoreMethodValuesMLM(MLMPost, MLM_I, MLM_R, R);
    R.CommentsMLM = CommentsMLM;
    R.Series3DSpectraMLMArray = ToSingle(MLM_DSF);
    R.SeriesIncidentSpectraMLMArray = ToSingle(MLMPost.IncidentEnergy);
    R.SeriesReflectedSpectraMLMArray = ToSingle(MLMPost.ReflectedEnergy);
    R.SeriesRefCoefMLMArray = ToSingle(MLMPost.ReflectionCoef);
    // Directions and spreading come from the estimator's own series here, not from MLMPost, which
    // supplies the spectra, reflection coefficients and spreading function above and below.
    R.SeriesMainDirectionIncidentLevel3MLMArray = ToSingle(MLM_mIdir1);
    R.SeriesMainDirectionReflectedLevel3MLMArray = ToSingle(MLM_mRdir1);
    R.SeriesSpreadingIncidentLevel3MLMArray = ToSingle(MLM_Istd1);
    R.SeriesSpreadingReflectedLevel3MLMArray = ToSingle(MLM_Istd1);
    R.SeriesNormalisedSpreadingFunctionMLMArray = ToSingle(MLMPost.NormalisedSpreadingFunction);
  }
}

// The steps are lambdas that return a status instead of writing errors themselves; the loop at the
// end is the one place that turns a status into error texts, levels and a failed or successful
// run.
void TCalcSingleFileInSeparateThread3DWaveAnalysis::CalcSingleFile() {
  // The steps before the estimators serve both methods, so their failure text goes to both,
  // whether or not both were asked for.
  auto bothErrors = [&](const std::string& text, bool worst) {
    ErrorStrBDM = ErrorStrMLM = text;
    if (worst) ReliabillityBDM = ReliabillityMLM = 3;
    MarkCalcFailed();
  };
  const std::int32_t M = static_cast<std::int32_t>(Input.WaveGaugeSetup.size());
  std::int32_t s = 0;
  try {
    // The fault was found when the parameters were passed but is reported from the thread, so the
    // owner sees it through the same polling and picking as any other failure.
    if (!inputFault_.empty()) {
      bothErrors(StepErrorText("Error in input parameters", inputFault_), true);
      return;
    }
    s = DirectionalDownSamplingStep(Input.EnableDownSampling, Input.SampleFreq,
                                    Input.DownSamplingFrequency);
  } catch (const std::exception& e) {
    bothErrors(StepErrorText("Error in input parameters", e.what()), true);
    return;
  }
  // s counts the samples dropped between two kept ones, so the rate is divided by s + 1: 100 Hz
  // with s = 2 leaves 33.3 Hz.
  const double fs = Input.SampleFreq / (s + 1);
  // Under Froude scaling time grows with the square root of length, so frequencies shrink by it:
  // 40 Hz at scale 25 becomes 8 Hz. Peak and cut-off frequencies below are compared on this
  // prototype scale.
  const double fp_s = fs / std::sqrt(Input.LengthScale);

  CommentsBDM.clear();
  CommentsMLM.clear();
  // A gauge set that resolves direction at a single point is exempt, as it doesn't rely on the
  // distances between many gauges.
  if (M < 5 && !IsPointDirectionalGauge(Input.WaveGaugeSetup)) {
    const char* text = "Minimum 5 gauges is recommended.";
    if (Input.DoBDMAnalysis) {
      AppendComment(text, CommentsBDM);
      RaiseLevel(ReliabillityBDM, 1);
    }
    if (Input.DoMLMAnalysis) {
      AppendComment(text, CommentsMLM);
      RaiseLevel(ReliabillityMLM, 1);
    }
  }

  // The steps share the file's working set.
  std::int32_t n = 0;
  // One row per gauge in the order of WaveGaugeSetup; n must be kept equal to the row length
  // whenever rows are cut.
  TDynamicMatrix signals;
  bool failed = false;
  double fp = 0.0, hm0L = 0.0, hm0H = 0.0;
  // Energy of each gauge before filtering, set by estimatePeak and compared by bandPass with the
  // energy left afterwards.
  TDynamicVector E(static_cast<std::size_t>(M), 0.0);
  TDynamicVector S;
  TDynamic3DMatrixComplex_ raw;

  const auto readData = [&]() -> TStepStatus {
    TDynamicVector offsets(static_cast<std::size_t>(M), 0.0);
    // The result refers to signals, so the reader fills the shared working set directly and
    // nothing has to be copied back.
    TSampleReadResult read{.Data = signals, .Offset = offsets};
    SetJob("Reading Data");
    try {
      TDynamicVectorInteger channels;
      TDynamicVectorString calibrations;
      // Both lists are built in one pass so that entry i of each, and later row i of signals,
      // belong to gauge i.
      for (const WaveGaugeRecord& g : Input.WaveGaugeSetup) {
        channels.push_back(g.ChannelNo);
        calibrations.push_back(DirectionalReaderCalibFunction(g, Input.LengthScale));
      }
      // An automatic skip of -1 is passed on as 0: the reader delivers the full series, and
      // estimatePeak cuts it once the peak period is known.
      const TSampleReadRequest request{.FileName = Input.FileName,
                                       .ChannelNos = channels,
                                       .CalibFunctions = calibrations,
                                       .HeadLineNo = Input.HeadLineNo,
                                       .PointsToSkipStart = std::max(PointsToSkipStart, 0),
                                       .PointsToSkipEnd = std::max(PointsToSkipEnd, 0),
                                       .SkipEveryXXPoints = s,
                                       .Scale = Input.LengthScale,
                                       .RemoveMean = true,
                                       .Settings = settings_};
      ReadSamplesOfFormat(Input.FormatDataFile, request, Input.Channel, Input.KVXFormat, read,
                          ProgressThisFileRead, StopWhenPossible);
    } catch (const std::exception& e) {
      // A stop is tested before the error is reported, so an exception raised while stopping
      // doesn't appear as a reading error.
      if (Terminated.load()) return TStepStatus::Stopped();
      return TStepStatus::Fail(StepErrorText("Error in reading data", e.what()));
    }
    n = read.N;
    failed = read.Error;
    if (Terminated.load()) return TStepStatus::Stopped();
    // Later steps index signals up to M - 1, so a result with fewer rows than gauges has to end
    // the run here.
    if (failed || static_cast<std::int32_t>(signals.size()) < M) {
      // A failed read leaves no result: the worst level, so the row is never shown as sound.
      return TStepStatus::Fail("Error in reading data from file");
    }
    ProgressThisFileRead.store(1.0);
    // A truncated file is analysed as far as it goes, marked critical.
    // (samples a truncated KVX channel file lacks)
    if (const std::string text = MissingSamplesComment(read.Warning); !text.empty()) {
      if (Input.DoBDMAnalysis) {
        AppendComment(text, CommentsBDM);
        RaiseLevel(ReliabillityBDM, 2);
      }
      if (Input.DoMLMAnalysis) {
        AppendComment(text, CommentsMLM);
        RaiseLevel(ReliabillityMLM, 2);
      }
    }
    return TStepStatus::Ok();
  };

  const auto checkQuality = [&]() -> TStepStatus {
    SetJob("Signal Quality Check");
    try {
      int level = 0;
      std::string text;
      CheckSignalQualityAllGauges(signals, level, text);
      // The text goes to both methods even if one is switched off; PickResultsFromThread leaves
      // out the comments of a method that was not run.
      if (!text.empty()) {
        AppendComment(text, CommentsBDM);
        AppendComment(text, CommentsMLM);
      }
      RaiseLevel(ReliabillityBDM, level);
      RaiseLevel(ReliabillityMLM, level);
    } catch (const std::exception& e) {
      return TStepStatus::Fail(StepErrorText("Error in performing signal quality check", e.what()));
    }
    return TStepStatus::Ok();
  };

  // Block length, peak frequency, cut-offs and automatic skips.
  const auto estimatePeak = [&]() -> TStepStatus {
    try {
      if (Input.AutomaticDataNoInFFTBlock)
        DataNoInFFTBlock = DirectionalAutomaticBlockLength(Input.SampleFreq, s, n, Input.Overlap);
      const std::int32_t N = DataNoInFFTBlock;
      // A fixed block length can be compared with the record only now that the number of samples
      // is known.
      if (N < 16 || n < N) throw EMarelogError("The time series is shorter than one FFT block.");
      double sigma1 = 0.0;
      // Bins 0 to N/2, but the sums run from 1 to N/2 - 1, which leaves out the mean and the
      // Nyquist bin.
      TDynamicVector Ssum(static_cast<std::size_t>(N / 2 + 1), 0.0);
      for (std::int32_t i = 0; i < M; ++i) {
        if (StopRequested()) return TStepStatus::Stopped();
        CalcSpectrumWelch({false, fp_s, Input.Overlap, Input.TaperWidth, 0.0, 1e99, n, N},
                          signals[i], S, failed, StopWhenPossible);
        if (StopRequested()) return TStepStatus::Stopped();
        if (failed) return TStepStatus::Fail("Error in fp estimation", false);
        double e = 0.0;
        for (std::int32_t j = 1; j <= N / 2 - 1; ++j) {
          e += S[j];
          Ssum[j] += S[j];
        }
        // The sum of the spectrum times the bin width fp_s / N is the variance, so this is the
        // standard deviation of gauge 0, the gauge both skip searches look at.
        if (i == 0) sigma1 = std::sqrt(e * fp_s / N);
        // Divided by N so that bandPass can compare energies even if the automatic block length
        // changes after a skip; the factor fp_s is left out because it cancels in that ratio.
        E[i] = e / N;
      }
      CutOffLowBound = 0.0;
      CutOffTopBound = 1e99;
      if (Input.DoBandPassFilt) {
        SetJob("Calc Cut-off Frequencies");
        CalcBandPassCutOffFrequencies(Ssum, fs, BandPassOptionsOf(Input), CutOffLowBound,
                                      CutOffTopBound);
      }
      // Starting from 0 means an all-zero spectrum never sets fp. With the strict comparison the
      // lowest frequency wins among equal peaks.
      double best = 0.0, eL = 0.0, eH = 0.0;
      for (std::int32_t j = 1; j <= N / 2 - 1; ++j) {
        const double f = j * fp_s / N;
        if (f >= CutOffLowBound && f <= CutOffTopBound && Ssum[j] > best) {
          best = Ssum[j];
          fp = f;
        }
        if (f < CutOffLowBound) eL += Ssum[j];
        if (f > CutOffTopBound) eH += Ssum[j];
      }
      // Summed over gauges, so division by M gives the mean spectrum; times the bin width it is
      // the variance m0, and Hm0 is 4 times its root. A variance of 0.01 gives 0.4.
      hm0L = 4.0 * std::sqrt(eL / M * fp_s / N);
      hm0H = 4.0 * std::sqrt(eH / M * fp_s / N);
      // Also protects the two divisions by fp that follow.
      if (!(fp > 0.0))
        throw EMarelogError(" No frequency between the cut-off frequencies holds wave energy.");
      // Search lengths of 0.3 and 2 peak periods in samples: at 8 Hz and a peak of 0.1 Hz a period
      // has 80 samples, giving 24 and 160.
      const std::int32_t shortest = RoundToInt(0.3 * fp_s / fp);
      const std::int32_t longest = RoundToInt(2.0 * fp_s / fp);
      bool skipped = false;
      if (PointsToSkipStart == -1) {
        bool cancel = StopWhenPossible.load();
        std::int32_t skip = 0;
        // Gauge 0 alone decides, and the same number of samples is cut from every row, so the
        // gauges stay aligned in time. Separate cuts would destroy the phase differences the cross
        // spectra rest on.
        FindPointsToSkipStart(signals[0], signals[0], shortest, longest, sigma1, skip, cancel);
        if (skip < 0 || skip >= n)
          throw EMarelogError(" No samples left after the automatic skip.");
        n -= skip;
        for (auto& row : signals) {
          row.erase(row.begin(), row.begin() + std::min<std::size_t>(skip, row.size()));
          row.resize(n);
        }
        // The search counts down-sampled samples while the result is given in samples of the file:
        // 150 skipped with s = 2 are reported as 450.
        PointsToSkipStart = skip * (s + 1);
        skipped = true;
      }
      if (PointsToSkipEnd == -1) {
        bool cancel = StopWhenPossible.load();
        std::int32_t skip = 0;
        // Works on the series already cut at the start, so both skips together can't use up the
        // whole record.
        FindPointsToSkipEnd(signals[0], signals[0], shortest, longest, sigma1, skip, cancel);
        if (skip < 0 || skip >= n)
          throw EMarelogError(" No samples left after the automatic skip.");
        n -= skip;
        for (auto& row : signals) row.resize(n);
        PointsToSkipEnd = skip * (s + 1);
        skipped = true;
      }
      // With fewer samples the earlier length may leave fewer than 8 blocks, so it is chosen
      // again. A fixed length is kept as given.
      if (skipped && Input.AutomaticDataNoInFFTBlock)
        DataNoInFFTBlock = DirectionalAutomaticBlockLength(Input.SampleFreq, s, n, Input.Overlap);
    } catch (const std::exception& e) {
      return TStepStatus::Fail(StepErrorText("Error in fp estimation or autoskip", e.what()));
    }
    return TStepStatus::Ok();
  };

  // Band-pass filtering.
  const auto bandPass = [&]() -> TStepStatus {
    const std::int32_t N = DataNoInFFTBlock;
    // Stays 1 when the filter is off, so neither the sentence nor a raised level follows.
    double R = 1.0;
    try {
      if (Input.DoBandPassFilt) {
        for (std::int32_t p = 0; p < M; ++p) {
          if (StopRequested()) return TStepStatus::Stopped();
          ProgressThisFileBandPassFilt.store(static_cast<double>(p) / M);
          SetJob("Bandpass Filtering (" + IntToStr(p + 1) + "/" + IntToStr(M) + ")");
          const double L = static_cast<double>(signals[p].size());
          // Five peak periods, but at most 2 % of the series: at 8 Hz, a peak of 0.1 Hz and 12000
          // samples, 400 is limited to 240.
          const std::int32_t taper = RoundToInt(std::min(5.0 * fp_s / fp, 0.02 * L));
          bool cancel = StopWhenPossible.load();
          const std::size_t before = signals[p].size();
          // The filter works in place and may shorten the row, so n is taken from the row again
          // afterwards.
          const int cut = BandPassFilterFFT(signals[p], taper, Input.BandpassAllowPointsToBeSkipped,
                                            fp_s, CutOffLowBound, CutOffTopBound, cancel);
          // Every gauge has the same length, so one note serves them all.
          if (p == 0 && cut > 0) {
            const std::string note = ShortenedSeriesNote(cut, before);
            if (Input.DoBDMAnalysis) AppendComment(note, CommentsBDM);
            if (Input.DoMLMAnalysis) AppendComment(note, CommentsMLM);
          }
          n = static_cast<std::int32_t>(signals[p].size());
        }
        for (auto& row : signals) row.resize(n);
        if (n < N) throw EMarelogError(" The filtered series is shorter than one FFT block.");
        for (std::int32_t i = 0; i < M; ++i) {
          if (StopRequested()) return TStepStatus::Stopped();
          // Same overlap, taper and open band as in estimatePeak; other settings would make the
          // two energies incomparable.
          CalcSpectrumWelch({false, fp_s, Input.Overlap, Input.TaperWidth, 0.0, 1e99, n, N},
                            signals[i], S, failed, StopWhenPossible);
          if (StopRequested()) return TStepStatus::Stopped();
          if (failed) return TStepStatus::Fail("Error in bandpass filtering", false);
          double F = 0.0;
          for (std::int32_t j = 1; j <= N / 2 - 1; ++j) F += S[j];
          F /= N;
          // The gauge that lost most decides: kept ratios of 0.97 and 0.9 give R = 0.9. A gauge
          // without energy is passed over, as its ratio would divide by zero.
          if (E[i] > 0.0) R = std::min(R, F / E[i]);
        }
        const std::string sentence = DirectionalBandPassSentence(R, hm0L, hm0H);
        if (!sentence.empty()) {
          AppendComment(sentence, CommentsBDM);
          AppendComment(sentence, CommentsMLM);
        }
      }
    } catch (const std::exception& e) {
      return TStepStatus::Fail(StepErrorText("Error in bandpass filtering", e.what()));
    }
    // A kept ratio of 0.9 leads to level 1 and one of 0.8 to level 2; from 0.95 upward the levels
    // are left alone.
    if (R < 0.85) {
      if (Input.DoBDMAnalysis) ReliabillityBDM = 2;
      if (Input.DoMLMAnalysis) ReliabillityMLM = 2;
    } else if (R < 0.95) {
      if (Input.DoBDMAnalysis) RaiseLevel(ReliabillityBDM, 1);
      if (Input.DoMLMAnalysis) RaiseLevel(ReliabillityMLM, 1);
    }
    ProgressThisFileBandPassFilt.store(1.0);
    return TStepStatus::Ok();
  };

  const auto crossSpectra = [&]() -> TStepStatus {
    const std::int32_t N = DataNoInFFTBlock;
    try {
      SetJob("Cross Spectral Analysis");
      // One M by M matrix for each of N / 2 frequency bins, so a block length of 256 gives 128
      // matrices.
      raw.assign(static_cast<std::size_t>(N / 2),
                 std::vector<std::vector<Tcomplex_>>(M, std::vector<Tcomplex_>(M)));
      // Takes the model-scale rate fs together with the length scale, unlike the Welch calls
      // above, which take fp_s.
      CalcCrossSpectra(signals, fs, N, Input.TaperWidth, Input.Overlap, Input.LengthScale,
                       Input.WaveGaugeSetup, SubSeriesNo, raw, StopWhenPossible);
      ProgressThisFileCRS.store(1.0);
    } catch (const std::exception& e) {
      return TStepStatus::Fail(StepErrorText("Error in cross spectral analysis", e.what()));
    }
    return TStepStatus::Ok();
  };

  // The estimators keep their own errors: a failed one leaves the other its result.
  const auto estimators = [&]() -> TStepStatus {
    // The estimators need only raw and the count n. Clearing alone would keep the memory
    // allocated, hence the request to shrink before the costly part starts.
    signals.clear();
    signals.shrink_to_fit();
    RunBDMAnalysis(raw, n, s, fp);
    if (StopRequested()) return TStepStatus::Stopped();
    RunMLMAnalysis(raw, n, s, fp);
    return TStepStatus::Ok();
  };

  // One stop check after every step.
  const std::function<TStepStatus()> steps[] = {readData, checkQuality, estimatePeak,
                                                bandPass, crossSpectra, estimators};
  for (const auto& step : steps) {
    const TStepStatus status = step();
    // A failure is handled before a stop, so its text is kept. A stopped run ends as failed but
    // gets no error text.
    if (status.Outcome == TStepOutcome::Failed) {
      bothErrors(status.Error, status.WorstLevel);
      return;
    }
    if (status.Outcome == TStepOutcome::Stopped || StopRequested()) {
      MarkCalcFailed();
      return;
    }
  }
  // Set last, after all steps have passed. It doesn't mean both methods succeeded: an estimator
  // that failed on its own still gets here.
  CalcSuccesFull.store(true);
}
