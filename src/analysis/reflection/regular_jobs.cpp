/*
 * Turns the gauge records of one file of regular or bichromatic waves into incident and reflected
 * wave series, heights, statistics and a reflection coefficient, all at prototype scale. Both jobs
 * check the records, estimate missing wave periods per gauge and merge them, run the separation,
 * move its results into the worker and then derive statistics from the separated series. The
 * worker carries inputs, results and stop flags, while the working set carries the records and
 * scratch buffers. Order matters: the periods and the scaled distances must be there before the
 * separation, and the separated series before the statistics. Exceptions end inside the jobs as an
 * error text with reliability 3.
 */
#include "analysis/reflection/regular_jobs.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "analysis/reflection/bichromatic_separation.h"
#include "analysis/reflection/reflection_pipeline.h"
#include "analysis/reflection/reflection_worker.h"
#include "analysis/reflection/regular_separation.h"
#include "analysis/shared/single_gauge_analysis.h"
#include "numeric/hilbert.h"
#include "numeric/signal_checks.h"
#include "numeric/statistics.h"
#include "numeric/zero_crossing.h"
#include "types/errors.h"
#include "types/rounding.h"

namespace {

using TWorker = TCalcSingleFileInSeparateThreadReflectionAnalysis;

// The period error is stored as it is, while the analysis error ends in a blank because the
// exception's own text is appended to it.
const char* const kPeriodError = "Error in wave period estimation";
const char* const kAnalysisError = "Error in reflection analysis. ";

// Relaxed ordering is enough for polling the flag itself, but it orders no other data, so a true
// result says nothing about what another thread wrote before setting it.
bool Stopped(const std::atomic<bool>& flag) { return flag.load(std::memory_order_relaxed); }

// fs' of the records scaled to prototype (regular and bichromatic files never skip samples).
double PrototypeSampleFreq(const TWorker& W, const TReflectionWorkingSet& Set) {
  // A frequency already stored in the working set wins. Otherwise it follows from Froude scaling,
  // where time grows with the square root of length: 50 Hz at length scale 4 gives 50 / 2 = 25 Hz.
  if (Set.SampleFreqProto > 0.0) return Set.SampleFreqProto;
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!(W.Input.LengthScale > 0.0) || !(W.Input.SampleFreq > 0.0)) {
    throw EMarelogError("Sample frequency and length scale must be greater than 0");
  }
  return W.Input.SampleFreq / std::sqrt(W.Input.LengthScale);
}

// Guards the indexing in the rest of the job, so it has to run first. There is one distance fewer
// than gauges because the first gauge is the origin, and NoGauges of at least 1 keeps the size
// NoGauges - 1 in PrototypeDistances from going negative.
void CheckRecords(const TWorker& W, const TReflectionWorkingSet& Set) {
  if (W.Input.NoGauges < 1 || static_cast<int>(Set.Data.size()) < W.Input.NoGauges ||
      static_cast<int>(W.Input.DistanceGauges1N.size()) < W.Input.NoGauges - 1 || Set.N < 2) {
    throw EMarelogError("Gauge records or gauge distances missing");
  }
  // Each gauge in use must hold at least N samples. Longer records and surplus rows are accepted,
  // since the jobs pass N and the gauge count on explicitly.
  for (int g = 0; g < W.Input.NoGauges; ++g) {
    if (static_cast<int>(Set.Data[g].size()) < Set.N) {
      throw EMarelogError("Gauge record too short");
    }
  }
}

void PrototypeDistances(TWorker& W) {
  W.DistanceGauges1NPrototype.assign(W.Input.NoGauges - 1, 0.0);
  for (int j = 0; j < W.Input.NoGauges - 1; ++j) {
    // Model distances from the first gauge become prototype distances: 0.4 m at length scale 4
    // becomes 1.6 m.
    W.DistanceGauges1NPrototype[j] = W.Input.DistanceGauges1N[j] * W.Input.LengthScale;
  }
}

// Step 5 of both jobs: the separation's reliability becomes the time-domain level.
// The separation inputs of the worker's file: N samples at Fs (Hz), prototype scale; the
// distances must have been set (PrototypeDistances).
TRegularSeparationInput SeparationInput(const TWorker& W, int N, double Fs) {
  TRegularSeparationInput in;
  in.UOrQ = W.Input.RegularUOrQ_Zero;
  in.Nonlinear = W.Input.NonLinearOptimized;
  in.Order = W.Input.RegularAnalysisOrder;
  in.NData = N;
  in.SampleFreq = Fs;
  // The lengths in this record (depth, output position, distances) are multiplied by the length
  // scale, so 0.8 m of water at scale 4 enters as 3.2 m. The slope is a ratio of lengths and stays
  // as it is. Mixing scales here would break the match with Fs, which is a prototype frequency.
  in.h = W.Input.WaterDepth * W.Input.LengthScale;
  in.Slope = W.Input.SeaBedSlope;
  in.xOut = W.Input.TimeDomainXCoord * W.Input.LengthScale;
  in.Distances = W.DistanceGauges1NPrototype;
  return in;
}

// Reads the level that the separation left in ReliabilityLH, so it must follow that call. Level 0
// changes nothing and the separation comment is not passed on.
void TakeSeparationReliability(TWorker& W, const std::string& SeparationComment) {
  if (W.ReliabilityLH >= 2) {
    W.ReliabillityTimeDomain = 2;
    AppendComment(SeparationComment, W.CommentsTimeDomain);
  } else if (W.ReliabilityLH == 1) {
    // Level 1 must not hide a worse level set earlier: with 2 already stored, max(2, 1) keeps 2.
    W.ReliabillityTimeDomain = std::max(W.ReliabillityTimeDomain, 1);
    AppendComment(SeparationComment, W.CommentsTimeDomain);
  }
}

}  // namespace

// Leaves by three ways: success, a failed period estimate or exception with reliability 3, or a
// stop request, which sets neither an error text nor the success flag.
void CalcRegularWaves(TWorker& W, TReflectionWorkingSet& Set) {
  W.ProgressThisFileTimeDomain.store(0.0);
  try {
    CheckRecords(W, Set);
    const double fs = PrototypeSampleFreq(W, Set);
    const int N = Set.N;
    // A positive period is taken as given and skips the estimation. Zero or less asks for one
    // estimate per gauge.
    if (W.MeanWavePeriod1 <= 0.0) {
      W.SetJob("Wave Period Estimation");
      if (W.Input.AutomaticFilterConst) W.FilterConst = 0;
      TDynamicVector estimates(W.Input.NoGauges, 0.0);
      for (int i = 0; i < W.Input.NoGauges; ++i) {
        // The flag lives in the working set and is handed over by reference, so it is cleared
        // before each gauge to keep an earlier outcome from counting against this one.
        Set.Failed = false;
        EstimateRegularWavePeriod(N, W.FilterConst, fs, Set.Data[i], estimates[i], Set.Failed,
                                  W.StopWhenPossible);
        if (Set.Failed) {
          W.ErrorStrTimeDomain = kPeriodError;
          W.ReliabillityTimeDomain = 3;
          return;
        }
        // A stopped worker is not picked: its half-made estimates are not used.
        if (Stopped(W.StopWhenPossible)) return;
      }
      // Reached only when no gauge failed and no stop was seen, so the consensus rests on a full
      // set of estimates.
      W.MeanWavePeriod1 = ConsensusWavePeriod(estimates);
    }

    W.ProgressThisFileTimeDomain.store(0.25);
    W.SetJob("Separation in Incident/Reflected and Free/Bound");
    PrototypeDistances(W);
    // Level and comment are outputs of the separation that are read afterwards. They are cleared
    // here so that values from an earlier run cannot be taken for its verdict.
    W.ReliabilityLH = 0;
    Set.SeparationComment.clear();
    TRegularSeparationResults r;
    AnalyseRegularWaveReflection(SeparationInput(W, N, fs), W.MeanWavePeriod1, Set.Data,
                                 W.ReliabilityLH, Set.SeparationComment, r, W.StopWhenPossible);
    // A stopped separation leaves partial results, which are never picked.
    if (Stopped(W.StopWhenPossible)) return;
    W.Etai = std::move(r.EtaBoundIArray);
    W.Etar = std::move(r.EtaBoundRArray);
    W.EtaiFree = std::move(r.EtaFreeIArray);
    W.EtarFree = std::move(r.EtaFreeRArray);
    // The separation of a regular wave gives a single amplitude series per part. The braces wrap
    // it as the one row of the matrix field, which the bichromatic job fills with several rows.
    W.incident_bound_amp = {std::move(r.AmpBoundIFreqDomain)};
    W.reflected_bound_amp = {std::move(r.AmpBoundRFreqDomain)};
    W.incident_free_amp = {std::move(r.AmpFreeIFreqDomain)};
    W.reflected_free_amp = {std::move(r.AmpFreeRFreqDomain)};
    W.incident_total_amp = {std::move(r.AmpTotalIFreqDomain)};
    W.reflected_total_amp = {std::move(r.AmpTotalRFreqDomain)};
    W.error_amp = std::move(r.SpecErrorFreqDomain);
    // The total, bound and free heights travel in Hmax, Hm and Hs.
    W.StatisticsI.Hmax = r.Htotal_I;
    W.StatisticsR.Hmax = r.Htotal_R;
    W.StatisticsI.Hm = r.Hbound_I;
    W.StatisticsR.Hm = r.Hbound_R;
    W.StatisticsI.Hs = r.Hfree_I;
    W.StatisticsR.Hs = r.Hfree_R;
    TakeSeparationReliability(W, Set.SeparationComment);

    W.ProgressThisFileTimeDomain.store(0.7);
    W.StatisticsI.Tm = W.MeanWavePeriod1;
    // Protects the division below from a zero height and also catches NaN. The throw ends in the
    // handler of this function, so the job is reported as failed although the separated series
    // were already moved into the worker.
    if (!(W.StatisticsI.Hmax > 0.0)) throw EMarelogError("No incident wave found");
    // Hmax holds total heights at this point, so the coefficient is a ratio of heights: 0.12 m
    // reflected over 0.4 m incident gives 0.3.
    W.ReflectionCoefTimeDomain = W.StatisticsR.Hmax / W.StatisticsI.Hmax;

    W.SetJob("Skewness, Kurtosis && Atiltness Incident");
    CalcElevationStatistics(W.MeanWavePeriod1 / 1000.0, W.Etai, W.StatisticsI.EtaMin,
                            W.StatisticsI.EtaMax, W.StatisticsI.eta_RMS,
                            W.StatisticsI.Skewness_beta1, W.StatisticsI.Kutosis_beta2,
                            W.StatisticsI.Atiltness_beta3);
    W.ProgressThisFileTimeDomain.store(0.85);
    W.SetJob("Skewness, Kurtosis && Atiltness Reflected");
    CalcElevationStatistics(W.MeanWavePeriod1 / 1000.0, W.Etar, W.StatisticsR.EtaMin,
                            W.StatisticsR.EtaMax, W.StatisticsR.eta_RMS,
                            W.StatisticsR.Skewness_beta1, W.StatisticsR.Kutosis_beta2,
                            W.StatisticsR.Atiltness_beta3);
    W.ProgressThisFileTimeDomain.store(1.0);
    // Set as the last step, so no early return or exception can mark the results as complete.
    W.CalcSuccesFull.store(true);
  } catch (const std::exception& e) {
    W.ErrorStrTimeDomain = std::string(kAnalysisError) + e.what();
    W.ReliabillityTimeDomain = 3;
  }
}

// Follows the same path as the regular job, but its separated series cover the record rather than
// one period. That is why it adds zero-crossing, groupiness and time-varying reflection results,
// and why it sizes their windows first.
void CalcBichromaticWaves(TWorker& W, TReflectionWorkingSet& Set) {
  W.ProgressThisFileTimeDomain.store(0.0);
  // Done even when both periods are given, because the filter constant also goes into the
  // zero-crossing analyses further down.
  if (W.Input.AutomaticFilterConst) W.FilterConst = 0;
  try {
    CheckRecords(W, Set);
    const double fs = PrototypeSampleFreq(W, Set);
    const int N = Set.N;
    // The two periods are estimated as a pair: if one is missing, both are replaced, including one
    // that was given.
    if (W.MeanWavePeriod1 <= 0.0 || W.MeanWavePeriod2 <= 0.0) {
      TDynamicVector e1(W.Input.NoGauges, 0.0), e2(W.Input.NoGauges, 0.0);
      for (int i = 0; i < W.Input.NoGauges; ++i) {
        Set.Failed = false;
        EstimateBichromaticWavePeriods(N, W.FilterConst, fs, Set.Data[i], e1[i], e2[i], Set.Failed,
                                       W.StopWhenPossible);
        if (Set.Failed) {
          W.ErrorStrTimeDomain = kPeriodError;
          W.ReliabillityTimeDomain = 3;
          return;
        }
        if (Stopped(W.StopWhenPossible)) return;
      }
      W.MeanWavePeriod1 = ConsensusWavePeriod(e1);
      W.MeanWavePeriod2 = ConsensusWavePeriod(e2);
      // The spectral estimates are good to a small part of the Fourier resolution only; over a
      // long record that leaves a residual that the error/noise check takes for noise.
      RefineBichromaticPeriods(Set.Data, W.Input.NoGauges, N, fs, W.MeanWavePeriod1,
                               W.MeanWavePeriod2, W.StopWhenPossible);
      // Periods from an interrupted refinement must not go into the separation.
      if (Stopped(W.StopWhenPossible)) return;
    }

    // Copied only now, after estimation and refinement, so that the separation and the window
    // sizes below use the final values.
    const TDynamicVector periods{W.MeanWavePeriod1, W.MeanWavePeriod2};
    W.ProgressThisFileTimeDomain.store(0.25);
    W.SetJob("Separation in Incident/Reflected and Free/Bound");
    PrototypeDistances(W);
    W.ReliabilityLH = 0;
    Set.SeparationComment.clear();
    TBichromaticSeparationResults r;
    AnalyseBichromaticWaveReflection(SeparationInput(W, N, fs), periods, Set.Data, W.ReliabilityLH,
                                     Set.SeparationComment, r, W.StopWhenPossible);
    // Tested before anything is moved, so an interrupted separation does not overwrite the
    // worker's series. Past this point Terminated alone ends the job early.
    if (Stopped(W.Terminated) || Stopped(W.StopWhenPossible)) return;
    W.EtaiTotal = std::move(r.EtaTotalI);
    W.EtarTotal = std::move(r.EtaTotalR);
    W.Etai = std::move(r.EtaBoundIArray);
    W.Etar = std::move(r.EtaBoundRArray);
    W.EtaiFree = std::move(r.EtaFreeIArray);
    W.EtarFree = std::move(r.EtaFreeRArray);
    W.incident_bound_amp = std::move(r.AmpBoundIFreqDomain);
    W.reflected_bound_amp = std::move(r.AmpBoundRFreqDomain);
    W.incident_free_amp = std::move(r.AmpFreeIFreqDomain);
    W.reflected_free_amp = std::move(r.AmpFreeRFreqDomain);
    W.incident_total_amp = std::move(r.AmpTotalIFreqDomain);
    W.reflected_total_amp = std::move(r.AmpTotalRFreqDomain);
    W.error_amp = std::move(r.SpecErrorFreqDomain);
    TakeSeparationReliability(W, Set.SeparationComment);

    W.ProgressThisFileTimeDomain.store(0.7);
    const double t1 = periods[0];
    if (W.Input.AutomaticGFWindowSize) {
      // The window is counted in samples and spans four of the first periods: 4 * 25 Hz * 2 s =
      // 200.
      W.GFWindowSize = t1 > 0.0 ? RoundToInt(4.0 * fs * t1) : RoundToInt(4.0 * W.Input.SampleFreq);
    }
    if (W.Input.AutomaticHilbertFilterLength) {
      // Doubles from 16 until the length reaches 25 times the input sample frequency, then halves
      // until it is at most a tenth of the record. At 50 Hz and N = 4000 the target 1250 gives
      // 2048, and the limit 400 brings it down to 256. The record limit comes last and therefore
      // wins.
      int length = 16;
      while (25.0 * W.Input.SampleFreq > length) length *= 2;
      while (length > N / 10.0) length /= 2;
      W.HilbertFilterLength = length;
    }
    if (W.Input.AutomaticRefCoefTimeDomainWindowSize) {
      W.RefCoefTimeDomainWindowSize =
          t1 > 0.0 ? RoundToInt(6.0 * fs * t1) : RoundToInt(6.0 * W.Input.SampleFreq);
    }
    CalcReflectionCoefficientTimeSeries(W.Etai, W.Etar, W.RefCoefTimeDomainWindowSize,
                                        W.ReflectionCoefficient_t);
    // Standard deviations stand in for heights, as two beating waves have no single height.
    // Incident amplitudes 0.04 and 0.05 with reflected 0.008 and 0.01 give 0.2, since both
    // components shrink by the same factor.
    const double sdI = VectorStdDev(W.Etai, static_cast<int>(W.Etai.size()));
    if (!(sdI > 0.0)) throw EMarelogError("No incident wave found");
    W.ReflectionCoefTimeDomain = VectorStdDev(W.Etar, static_cast<int>(W.Etar.size())) / sdI;

    // The routines below receive a plain bool, so the atomic flag is sampled into it before they
    // are called.
    bool cancel = Stopped(W.StopWhenPossible);
    W.SetJob("Zero-Down Crossing Analysis Incident");
    ZeroDownCrossingAnalysis(W.Etai, W.Etai, fs, W.FilterConst, W.WaveDistributionInc,
                             W.StatisticsI.NumOfWaves, cancel);
    if (Stopped(W.Terminated)) return;
    W.ProgressThisFileTimeDomain.store(0.715);
    // Needs the wave table and the wave count of the crossing analysis above, so the two calls
    // cannot change places.
    CalcIndividualWaveStatistics(W.WaveDistributionInc, W.StatisticsI.NumOfWaves, W.StatisticsI);
    W.ProgressThisFileTimeDomain.store(0.725);
    W.SetJob("Skewness, Kurtosis && Atiltness Incident");
    CalcElevationStatistics(fs, W.Etai, W.StatisticsI.EtaMin, W.StatisticsI.EtaMax,
                            W.StatisticsI.eta_RMS, W.StatisticsI.Skewness_beta1,
                            W.StatisticsI.Kutosis_beta2, W.StatisticsI.Atiltness_beta3);
    W.ProgressThisFileTimeDomain.store(0.75);
    W.SetJob("Groupiness Factor Incident");
    cancel = Stopped(W.StopWhenPossible);
    HilbertTransform(W.Etai, W.HilbertTransformEtai, W.HilbertFilterLength,
                     static_cast<int>(W.Etai.size()), cancel);
    if (Stopped(W.Terminated)) return;

    W.ProgressThisFileTimeDomain.store(0.8);
    cancel = Stopped(W.StopWhenPossible);
    // Combines the series with its Hilbert transform, which must be complete. The termination
    // check in between keeps a cut-off transform out.
    CalcGroupinessFactorTimeSeries(W.Etai, W.HilbertTransformEtai, W.StatisticsI.GFTimeDomain,
                                   W.GFWindowSize, static_cast<int>(W.HilbertTransformEtai.size()),
                                   cancel);
    if (Stopped(W.Terminated)) return;
    W.ProgressThisFileTimeDomain.store(0.85);
    W.SetJob("Zero-Down Crossing Analysis Reflected");
    cancel = Stopped(W.StopWhenPossible);
    // The reflected waves go to a scratch matrix, unlike the incident ones, whose table stays in
    // the worker. Its content matters only until the statistics just below have been taken.
    ZeroDownCrossingAnalysis(W.Etar, W.Etar, fs, W.FilterConst, Set.ScratchMatrix,
                             W.StatisticsR.NumOfWaves, cancel);
    if (Stopped(W.Terminated)) return;
    W.ProgressThisFileTimeDomain.store(0.865);
    CalcIndividualWaveStatistics(Set.ScratchMatrix, W.StatisticsR.NumOfWaves, W.StatisticsR);
    W.ProgressThisFileTimeDomain.store(0.875);
    W.SetJob("Skewness, Kurtosis && Atiltness Reflected");
    CalcElevationStatistics(fs, W.Etar, W.StatisticsR.EtaMin, W.StatisticsR.EtaMax,
                            W.StatisticsR.eta_RMS, W.StatisticsR.Skewness_beta1,
                            W.StatisticsR.Kutosis_beta2, W.StatisticsR.Atiltness_beta3);
    W.ProgressThisFileTimeDomain.store(0.9);
    W.SetJob("Groupiness Factor Reflected");
    cancel = Stopped(W.StopWhenPossible);
    // The reflected transform is likewise held in scratch memory, just for the groupiness factor
    // that follows.
    HilbertTransform(W.Etar, Set.ScratchVector, W.HilbertFilterLength,
                     static_cast<int>(W.Etar.size()), cancel);
    if (Stopped(W.Terminated)) return;

    W.ProgressThisFileTimeDomain.store(0.95);
    cancel = Stopped(W.StopWhenPossible);
    CalcGroupinessFactorTimeSeries(W.Etar, Set.ScratchVector, W.StatisticsR.GFTimeDomain,
                                   W.GFWindowSize, static_cast<int>(Set.ScratchVector.size()),
                                   cancel);
    if (Stopped(W.Terminated)) return;
    W.ProgressThisFileTimeDomain.store(1.0);
    W.CalcSuccesFull.store(true);
  } catch (const std::exception& e) {
    W.ErrorStrTimeDomain = std::string(kAnalysisError) + e.what();
    W.ReliabillityTimeDomain = 3;
  }
}
