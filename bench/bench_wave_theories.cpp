// The costly wave-theory paths: the mean discharge of a fifth-order Stokes wave (750,000 depth
// points), a stream function solution of order 20 with eight height steps, a one-hour pressure
// record converted to elevation, and one hour of irregular waves synthesised at 20 Hz.
#include <benchmark/benchmark.h>

#include <cmath>

#include "numeric/pressure_response.h"
#include "numeric/stokes5.h"
#include "numeric/stream_function.h"
#include "numeric/synthesis.h"

namespace {

void BM_Stoke5Discharge(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Stoke5Discharge(2.0, 8.0, 10.0, 0.0));
}
BENCHMARK(BM_Stoke5Discharge)->Unit(benchmark::kMillisecond);

void BM_StreamFunctionSolve(benchmark::State& state) {
  for (auto _ : state) {
    TStreamFunctionSolution solution;
    StreamFunctionSolve({20, 0, 4.0, 8.0, 8.0, 0.0, 0.0}, solution);
    benchmark::DoNotOptimize(solution.L);
  }
}
BENCHMARK(BM_StreamFunctionSolve)->Unit(benchmark::kMillisecond);

void BM_PressureToElevationOneHour(benchmark::State& state) {
  const double fs = 20.0;
  TDynamicVector record(72000);
  for (std::size_t i = 0; i < record.size(); ++i) {
    record[i] = 30000.0 + 2000.0 * std::sin(0.05 * i) + 500.0 * std::sin(0.31 * i);
  }
  const bool cancel = false;
  for (auto _ : state) {
    TDynamicVector series = record;
    ConvertPressureSeriesToElevation(series, 200, true, fs, 10055.0, -3.0, 10.0, 10.0, true,
                                     cancel);
    benchmark::DoNotOptimize(series.data());
  }
}
BENCHMARK(BM_PressureToElevationOneHour)->Unit(benchmark::kMillisecond);

void BM_SynthesisOneHour(benchmark::State& state) {
  const int K = 72000;
  const double fs = 20.0;
  TDynamicVector S(K / 2 + 1, 0.0);
  for (int i = 1; i <= K / 2; ++i) {
    const double f = i * fs / K;
    S[i] = 0.3 * std::pow(f, -5) * std::exp(-1.25 * std::pow(0.1 / f, 4)) * 1e-4;
  }
  TDynamicVector phases, series;
  RandomPhasesFromSeed(K / 2, 1, phases);
  for (auto _ : state) {
    CalcGCoefficients(0, {0, fs, 20.0, 0.0, 0.0, 0.0, 0.0, 1e4}, K, K, S, phases, series);
    benchmark::DoNotOptimize(series.data());
  }
}
BENCHMARK(BM_SynthesisOneHour)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
