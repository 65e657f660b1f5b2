/*
 * Takes one record's spectral data through two directional estimators, BDM and MLM, and turns each
 * directional spectrum into wave parameters plus a reliability level with comments. Both runs
 * follow the same path: estimate, split into incident and reflected energy, parameters of the
 * incident part, the judgement checks, then parameters of the reflected part. The order matters
 * because the length checks need the T02 that the incident parameters supply. A stop request is
 * tested between the stages and leaves the later results unfilled. A standard exception ends only
 * the run it occurs in, as an error text and level 3.
 */
#include "analysis/directional/estimator_runs.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "analysis/directional/array_checks.h"
#include "analysis/directional/bdm_estimator.h"
#include "analysis/directional/directional_split_line.h"
#include "analysis/directional/directional_worker.h"
#include "analysis/directional/mlm_estimator.h"
#include "analysis/shared/worker_status.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/signal_checks.h"
#include "numeric/spectrum.h"
#include "types/errors.h"
#include "types/rounding.h"

namespace {

// Keeps the worse of two levels, so a mild finding cannot hide an earlier severe one: level 2
// raised to 1 stays 2, while 0 becomes 1.
void RaiseLevel(std::int32_t& level, std::int32_t to) {
  if (to > level) level = to;
}

constexpr const char* kTooShort = "Time series too short to give reliable results.";
constexpr const char* kFewSubseries = "Not enough subseries to give reliable results.";

void WaveParameters(std::int32_t N, double fp_s, double depth, double density,
                    const TDynamicVector& spectrum, TDirectionalWaveParameters& p) {
  CalcSpectralParametersInto(0.0, 1e99, N, fp_s, depth, density, spectrum, p);
}

// Aliasing of the array over the band the method's incident and reflected spectra hold.
void AliasingCheck(const T3DWaveAnalysisResultsInputRecord& In, std::int32_t N, double fp_s,
                   const TDirectionalPostProcessing& Post, std::int32_t& Reliability,
                   std::string& Comments) {
  // Incident and reflected energy are added bin by bin because the gauges see both. The incident
  // spectrum sets the number of bins, and a shorter reflected spectrum counts as zero beyond its
  // end.
  TDynamicVector energy(Post.IncidentEnergy.size(), 0.0);
  for (std::size_t m = 0; m < energy.size(); ++m) {
    energy[m] =
        Post.IncidentEnergy[m] + (m < Post.ReflectedEnergy.size() ? Post.ReflectedEnergy[m] : 0.0);
  }
  // Spacing and depth are multiplied by the length scale because the bin width fp_s / N is a
  // prototype frequency; mixing model and prototype values here would shift the aliasing limit.
  DirectionalAliasingCheck(SmallestGaugeSpacing(In.WaveGaugeSetup) * In.LengthScale,
                           AnalysedBand(energy, fp_s / N), In.WaterDepth * In.LengthScale,
                           Reliability, Comments);
}

}  // namespace

// With fp_s = 5 Hz and T02 = 8 s, k = 250 gives 5 * 250 * 8 = 10000 samples. A T02 that is
// infinite or not a number raises here instead of reaching the integer conversion.
std::int32_t DirectionalMinSamples(double fp_s, double k, double T02) {
  const double v = fp_s * k * T02;
  if (!std::isfinite(v)) throw EMarelogError("The mean wave period T02 is not finite.");
  // The limit of 2e9 lies just inside the 32-bit range (2147483647), so an extremely long period
  // gives a huge minimum rather than an overflow.
  return RoundToInt(std::clamp(v, -2e9, 2e9));
}

void DirectionalLengthChecks(std::int32_t n, std::int32_t SubSeriesNo, double fp_s, double T02,
                             std::int32_t& Reliability, std::string& Comments) {
  // Sample counts are judged before sub-series, and the shorter limit first. With limits of 10000
  // and 20000 samples, n = 8000 gives level 2, and n = 15000 gives at least level 1 with the same
  // text. The number of sub-series is looked at only from 20000 samples on: 4 give level 2, 7 at
  // least level 1, and 10 add nothing.
  if (n < DirectionalMinSamples(fp_s, 250.0, T02)) {
    Reliability = 2;
    AppendComment(kTooShort, Comments);
  } else if (n < DirectionalMinSamples(fp_s, 500.0, T02)) {
    RaiseLevel(Reliability, 1);
    AppendComment(kTooShort, Comments);
  } else if (SubSeriesNo < 5) {
    Reliability = 2;
    AppendComment(kFewSubseries, Comments);
  } else if (SubSeriesNo < 10) {
    RaiseLevel(Reliability, 1);
    AppendComment(kFewSubseries, Comments);
  }
}

void DirectionalReflectionChecks(double TotalReflectionCoef, std::int32_t NumberOfParameters,
                                 std::int32_t& Reliability, std::string& Comments) {
  // The margin of 0.005 lets rounding noise pass: 1.003 draws no comment, 1.01 does.
  if (TotalReflectionCoef > 1.005) {
    RaiseLevel(Reliability, 1);
    AppendComment("Reflection coefficient above 1.", Comments);
  }
  // These checks add to the one above. With two parameters, a coefficient of 1.2 gets both
  // comments and ends at level 2, 0.3 gives at least level 1, and 0.25 exactly gives nothing.
  if (NumberOfParameters < 3) {
    if (TotalReflectionCoef > 0.4) {
      Reliability = 2;
      AppendComment(
          "Reflection separation disabled, but calculated overall reflection coefficient is very "
          "high.",
          Comments);
    } else if (TotalReflectionCoef > 0.25) {
      RaiseLevel(Reliability, 1);
      AppendComment(
          "Reflection separation disabled, but calculated overall reflection coefficient is quite "
          "high.",
          Comments);
    }
  }
}

void DirectionalMLMBins(bool DoBandPassFilt, std::int32_t N, double fp_s, double CutOffLowBound,
                        double CutOffTopBound, std::int32_t& First, std::int32_t& Last) {
  First = 1;
  Last = N / 2 - 1;
  if (DoBandPassFilt) {
    const double df = fp_s / N;
    // Written as a negated comparison so that a step that is not a number is refused too; the
    // finiteness test catches the infinite step that N = 0 would give.
    if (!(df > 0.0) || !std::isfinite(df))
      throw EMarelogError("The frequency step of the spectra is not positive.");
    const double top = static_cast<double>(N / 2 - 1);
    // A cut-off is divided by the bin width to get a bin number. With fp_s = 10 Hz and N = 500 the
    // step is 0.02 Hz, so a band of 0.1 to 1 Hz becomes bins 5 to 50.
    const double low = std::clamp(CutOffLowBound / df, 0.0, top);
    const double high = std::clamp(CutOffTopBound / df, 0.0, top);
    // std::clamp hands a NaN back unchanged, since its comparisons are false, so testing after the
    // clamp still finds it. It has to happen before the rounding to an integer.
    if (std::isnan(low) || std::isnan(high))
      throw EMarelogError("The cut-off frequencies are not numbers.");
    // Bin 0, the zero frequency, stays out even when the low cut-off rounds to it.
    First = std::max(1, RoundToInt(low));
    Last = std::min(N / 2 - 1, RoundToInt(high));
  }
  if (First > Last) throw EMarelogError("No frequency bin lies between the cut-off frequencies.");
}

std::int32_t TCalcSingleFileInSeparateThread3DWaveAnalysis::EstimatorThreadsForNextRun() const {
  // A set EstimatorThreadsNow is asked anew at each call and takes precedence over the fixed
  // EstimatorThreads. A result of zero or less becomes one thread.
  return std::max<std::int32_t>(1, EstimatorThreadsNow ? EstimatorThreadsNow() : EstimatorThreads);
}

void TCalcSingleFileInSeparateThread3DWaveAnalysis::RunBDMAnalysis(
    const TDynamic3DMatrixComplex_& Raw, std::int32_t n, std::int32_t s, double /*fp*/) {
  if (!Input.DoBDMAnalysis) return;
  const std::int32_t N = DataNoInFFTBlock;
  const std::int32_t M = static_cast<std::int32_t>(Input.WaveGaugeSetup.size());
  // The sample rate is divided by s + 1: s = 0 keeps it and s = 1 halves it. Dividing by the
  // square root of the length scale then gives the prototype rate by Froude scaling, so 40 Hz at
  // scale 16 becomes 10 Hz.
  const double fs = Input.SampleFreq / (s + 1);
  const double fp_s = fs / std::sqrt(Input.LengthScale);
  SetJob("BDM Analysis");
  try {
    // An override replaces the cross spectra and the estimator together, so it has to leave its
    // spectrum in BDM_DSF, which the post processing reads next.
    if (BDMEstimatorOverride != nullptr) {
      BDMEstimatorOverride(*this);
    } else {
      TDynamic3DMatrixComplex C;
      FormComplexCrossSpectra(Raw, C);
      TWorkerStatus status;
      status.Stop = &StopWhenPossible;
      status.Job = [this](const std::string& text) { SetJob(text); };
      status.Progress = &ProgressThisFileBDM;
      // The estimator gets model values, fs and the unscaled depth, together with the length
      // scale, unlike the post processing below, which works with fp_s and the scaled depth.
      const TBDMInput in{Input.BDMDirNo,
                         N,
                         M,
                         Input.WaterDepth,
                         fs,
                         Input.LengthScale,
                         CutOffLowBound,
                         CutOffTopBound,
                         Input.BDM_u_init};
      CalcBDMDirectionalSpectrum(in, C, Input.WaveGaugeSetup, BDM_DSF, ReliabillityBDM, CommentsBDM,
                                 status, EstimatorThreadsForNextRun());
    }
  } catch (const std::exception& e) {
    ErrorStrBDM = StepErrorText("Error in BDM analysis", e.what());
    ReliabillityBDM = 3;
    return;
  }
  ProgressThisFileBDM.store(1.0);
  // A stop requested during the estimate ends the run here, before BDM_DSF is used.
  if (StopRequested()) return;
  try {
    SetJob("Post Processing BDM");
    PostProcessDirectionalSpectrum(Input.System, Input.CustomIncLowerBound,
                                   Input.CustomIncUpperBound, Input.CustomReflLowerBound,
                                   Input.CustomReflUpperBound, N, Input.BDMDirNo, Input.Weight,
                                   BDM_DSF, BDMPost);
    ProgressThisFilePostProcessingBDM.store(0.7);
    if (StopRequested()) return;
    WaveParameters(N, fp_s, Input.WaterDepth * Input.LengthScale, Input.Density,
                   BDMPost.IncidentEnergy, BDM_I);
    AliasingCheck(Input, N, fp_s, BDMPost, ReliabillityBDM, CommentsBDM);
    // The constant 3 skips the checks meant for runs without reflection separation, leaving only
    // the test for a coefficient above 1.
    DirectionalReflectionChecks(BDMPost.TotalReflectionCoef, 3, ReliabillityBDM, CommentsBDM);
    DirectionalSplitLineCheck(Input.System, Input.CustomIncLowerBound, Input.CustomIncUpperBound,
                              Input.CustomReflLowerBound, Input.CustomReflUpperBound,
                              Input.BDMDirNo, BDM_DSF, ReliabillityBDM, CommentsBDM);
    // Must come after BDM_I is filled, because the required record length is counted in its mean
    // periods.
    DirectionalLengthChecks(n, SubSeriesNo, fp_s, BDM_I.T02, ReliabillityBDM, CommentsBDM);
    ProgressThisFilePostProcessingBDM.store(0.85);
    if (StopRequested()) return;
    WaveParameters(N, fp_s, Input.WaterDepth * Input.LengthScale, Input.Density,
                   BDMPost.ReflectedEnergy, BDM_R);
    ProgressThisFilePostProcessingBDM.store(1.0);
  } catch (const std::exception& e) {
    ErrorStrBDM = StepErrorText("Error in BDM postprocessing", e.what());
    ReliabillityBDM = 3;
  }
}

void TCalcSingleFileInSeparateThread3DWaveAnalysis::RunMLMAnalysis(
    const TDynamic3DMatrixComplex_& Raw, std::int32_t n, std::int32_t s, double fp) {
  if (!Input.DoMLMAnalysis) return;
  const std::int32_t N = DataNoInFFTBlock;
  const std::int32_t M = static_cast<std::int32_t>(Input.WaveGaugeSetup.size());
  const double fs = Input.SampleFreq / (s + 1);
  const double fp_s = fs / std::sqrt(Input.LengthScale);
  // Results are collected in a local and moved to the members only after the estimate has
  // succeeded, so a failed or stopped estimate leaves the MLM result matrices as they were. The
  // reliability level and comments are passed directly and do not have this protection.
  TMLMOutput out;
  try {
    SetJob("MLM Analysis");
    TMLMInput in;
    in.N = N;
    in.M = M;
    in.NDir = 120;
    in.WaterDepth = Input.WaterDepth;
    in.SampleFreq = fs;
    in.LengthScale = Input.LengthScale;
    // Checked before the division below; the negated form also refuses a peak frequency that is
    // not a number.
    if (!(fp > 0.0)) throw EMarelogError("The peak frequency is not positive.");
    // The depth is scaled to prototype here, so fp has to be a prototype frequency, while
    // in.WaterDepth above stays in model scale.
    in.Lp = LinearWaveLength(1.0 / fp, Input.WaterDepth * Input.LengthScale);
    in.NumberOfParameters = Input.MLM_NumberOfParameters;
    DirectionalMLMBins(Input.DoBandPassFilt, N, fp_s, CutOffLowBound, CutOffTopBound, in.First,
                       in.Last);
    in.Perturbation = Input.MLM_PerturbationValue;
    in.ReflectionLineX1 = Input.ReflectionLineX1;
    in.ReflectionLineY1 = Input.ReflectionLineY1;
    in.ReflectionLineX2 = Input.ReflectionLineX2;
    in.ReflectionLineY2 = Input.ReflectionLineY2;
    in.MaxIterations = 100;
    in.Threads = EstimatorThreadsForNextRun();
    TWorkerStatus status;
    status.Stop = &StopWhenPossible;
    status.Job = [this](const std::string& text) { SetJob(text); };
    status.Progress = &ProgressThisFileMLM;
    MLMAnalysis(in, Input.MLM_Range, Raw, Input.WaveGaugeSetup, out, ReliabillityMLM, CommentsMLM,
                status);
    if (StopRequested()) return;
    ProgressThisFileMLM.store(1.0);
  } catch (const std::exception& e) {
    ErrorStrMLM = StepErrorText("Error in MLM analysis", e.what());
    ReliabillityMLM = 3;
    return;
  }
  MLM_DSF = std::move(out.DSF);
  MLM_mIdir1 = std::move(out.mIdir1);
  MLM_mRdir1 = std::move(out.mRdir1);
  MLM_Istd1 = std::move(out.Istd1);
  MLM_s_parameter = std::move(out.s_parameter);
  try {
    SetJob("Post Processing MLM");
    // The spectrum is read with 360 directions, not the 120 of in.NDir; the split line check below
    // has to be given the same count.
    PostProcessDirectionalSpectrum(Input.System, Input.CustomIncLowerBound,
                                   Input.CustomIncUpperBound, Input.CustomReflLowerBound,
                                   Input.CustomReflUpperBound, N, 360, Input.Weight, MLM_DSF,
                                   MLMPost);
    ProgressThisFilePostProcessingMLM.store(0.7);
    if (StopRequested()) return;
    WaveParameters(N, fp_s, Input.WaterDepth * Input.LengthScale, Input.Density,
                   MLMPost.IncidentEnergy, MLM_I);
    AliasingCheck(Input, N, fp_s, MLMPost, ReliabillityMLM, CommentsMLM);
    // Unlike the BDM run, this passes the parameter count set by the user, so fewer than three
    // turns on the stricter reflection limits.
    DirectionalReflectionChecks(MLMPost.TotalReflectionCoef, Input.MLM_NumberOfParameters,
                                ReliabillityMLM, CommentsMLM);
    DirectionalSplitLineCheck(Input.System, Input.CustomIncLowerBound, Input.CustomIncUpperBound,
                              Input.CustomReflLowerBound, Input.CustomReflUpperBound, 360, MLM_DSF,
                              ReliabillityMLM, CommentsMLM);
    DirectionalLengthChecks(n, SubSeriesNo, fp_s, MLM_I.T02, ReliabillityMLM, CommentsMLM);
    ProgressThisFilePostProcessingMLM.store(0.85);
    if (StopRequested()) return;
    WaveParameters(N, fp_s, Input.WaterDepth * Input.LengthScale, Input.Density,
                   MLMPost.ReflectedEnergy, MLM_R);
    ProgressThisFilePostProcessingMLM.store(1.0);
  } catch (const std::exception& e) {
    ErrorStrMLM = StepErrorText("Error in MLM postprocessing", e.what());
    ReliabillityMLM = 3;
  }
}
