// The regular and bichromatic reflection jobs on synthetic 10 min records of 3 gauges at
// 100 Hz: the regular job with the nonlinear method (period estimated, automatic order, seven
// passes) on a flat and on a sloping bed, and the bichromatic job (periods estimated, order 3,
// eight components). One iteration is one file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "analysis/reflection/nonlinear_regular.h"
#include "analysis/reflection/reflection_pipeline.h"
#include "analysis/reflection/reflection_worker.h"
#include "analysis/reflection/regular_jobs.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/stream_function.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kFs = 100.0;
constexpr int kSamples = 60000;  // 10 min
const TDynamicVector kDistances{0.45, 1.2};

// A stream function wave of height 0.1 m and period 2 s in 0.6 m of water, reflected (as a
// linear wave) with Kr 0.3, at the three gauges.
TDynamicMatrix RegularRecord() {
  const double T = 2.0, h = 0.6, H = 0.1;
  TStreamFunctionSolution sf;
  StreamFunctionSolve({20, 0, H, T, h, 0.0, 0.0}, sf);
  const double L = sf.L, c = sf.c;
  const TDynamicVector& ef = sf.EtaFourier;
  const double kr = 2 * kPi / LinearWaveLength(T, h);
  TDynamicMatrix rows(3, TDynamicVector(kSamples));
  for (int g = 0; g < 3; ++g) {
    const double x = g == 0 ? 0.0 : kDistances[g - 1];
    for (int i = 0; i < kSamples; ++i) {
      const double t = i / kFs;
      rows[g][i] = StreamFunctionEta(ef, 20, 0.0, 2 * kPi / L, c, x, 0.0, t) +
                   0.015 * std::cos(2 * kPi / T * t + kr * x + 0.7);
    }
  }
  return rows;
}

TDynamicMatrix BichromaticRecord() {
  const double h = 0.6;
  const double periods[2] = {2.0, 1.6};
  const double amps[2] = {0.04, 0.05};
  TDynamicMatrix rows(3, TDynamicVector(kSamples, 0.0));
  for (int p = 0; p < 2; ++p) {
    const double k = 2 * kPi / LinearWaveLength(periods[p], h), w = 2 * kPi / periods[p];
    for (int g = 0; g < 3; ++g) {
      const double x = g == 0 ? 0.0 : kDistances[g - 1];
      for (int i = 0; i < kSamples; ++i) {
        const double t = i / kFs;
        rows[g][i] += amps[p] * (std::cos(w * t - k * x) + 0.25 * std::cos(w * t + k * x + 1.0));
      }
    }
  }
  return rows;
}

using TWorker = TCalcSingleFileInSeparateThreadReflectionAnalysis;

// One file's job on a worker whose fields are set as PassParametersToThread sets them.
void RunJob(benchmark::State& state, const TDynamicMatrix& data, int order, bool nonlinear,
            double slope, bool bichromatic) {
  for (auto _ : state) {
    auto w = MakeWorker<TWorker>();
    w->Input.SampleFreq = kFs;
    w->Input.LengthScale = 1.0;
    w->Input.WaterDepth = 0.6;
    w->Input.SeaBedSlope = slope;
    w->Input.NoGauges = 3;
    w->Input.DistanceGauges1N = kDistances;
    w->Input.RegularAnalysisOrder = order;
    w->Input.NonLinearOptimized = nonlinear;
    w->Input.AutomaticFilterConst = w->Input.AutomaticGFWindowSize =
        w->Input.AutomaticHilbertFilterLength = w->Input.AutomaticRefCoefTimeDomainWindowSize =
            true;
    TReflectionWorkingSet set;
    set.Data = data;
    set.N = kSamples;
    set.SampleFreqProto = kFs;
    if (bichromatic) {
      CalcBichromaticWaves(*w, set);
    } else {
      CalcRegularWaves(*w, set);
    }
    if (!w->CalcSuccesFull.load()) state.SkipWithError(w->ErrorStrTimeDomain.c_str());
    benchmark::DoNotOptimize(w->Etai.data());
  }
}

void BM_RegularJobNonlinearFlatBed(benchmark::State& state) {
  static const TDynamicMatrix data = RegularRecord();
  RunJob(state, data, 0, true, 0.0, false);
}
BENCHMARK(BM_RegularJobNonlinearFlatBed)->Unit(benchmark::kMillisecond);

void BM_RegularJobNonlinearSlope(benchmark::State& state) {
  static const TDynamicMatrix data = RegularRecord();
  RunJob(state, data, 0, true, 0.02, false);
}
BENCHMARK(BM_RegularJobNonlinearSlope)->Unit(benchmark::kMillisecond);

void BM_BichromaticJobOrder3(benchmark::State& state) {
  static const TDynamicMatrix data = BichromaticRecord();
  RunJob(state, data, 3, false, 0.0, true);
}
BENCHMARK(BM_BichromaticJobOrder3)->Unit(benchmark::kMillisecond);

void BM_BichromaticJobOrder3Nonlinear(benchmark::State& state) {
  static const TDynamicMatrix data = BichromaticRecord();
  RunJob(state, data, 3, true, 0.0, true);
}
BENCHMARK(BM_BichromaticJobOrder3Nonlinear)->Unit(benchmark::kMillisecond);

// The two sloping-bed steps of one pass: phases of one wave and amplitude factors of 50 orders.
void BM_NonlinearPhasesSlope(benchmark::State& state) {
  const std::atomic<bool> cancel{false};
  for (auto _ : state) {
    TDynamicVector phase;
    bool reduced = false;
    CalcNonlinearGaugePhases({0, 2.0, 0.1}, true, 3.5, {0.6, 0.02, 3, kDistances}, 0.0, 0, phase,
                             reduced, cancel);
    benchmark::DoNotOptimize(phase.data());
  }
}
BENCHMARK(BM_NonlinearPhasesSlope)->Unit(benchmark::kMillisecond);

void BM_NonlinearFactorsSlope(benchmark::State& state) {
  const std::atomic<bool> cancel{false};
  for (auto _ : state) {
    TDynamicMatrix coef;
    bool reduced = false;
    CalcNonlinearAmplitudeFactors(static_cast<int>(state.range(0)), {0, 2.0, 0.1},
                                  {0.6, 0.02, 3, kDistances}, 0.0, coef, reduced, cancel);
    benchmark::DoNotOptimize(coef.data());
  }
}
BENCHMARK(BM_NonlinearFactorsSlope)->Arg(50)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
