// Directional analysis of a synthetic cos-2s sea (theta0 30 degrees, s 10, JONSWAP) at a
// six-gauge array, 20 Hz for 30 min, blocks of 512 samples, 72 BDM directions: the cross
// spectra, the BDM and the MLM with their default ranges, each reported as seconds per file.
#include <benchmark/benchmark.h>

#include <atomic>
#include <numbers>

#include "analysis/directional/bdm_estimator.h"
#include "analysis/directional/cross_spectra.h"
#include "analysis/directional/directional_test_sea.h"
#include "analysis/directional/mlm_estimator.h"

namespace {
using namespace directional_test;
constexpr std::int32_t kN = 512;
constexpr double kFs = 20.0;

WaveGaugeRecordArray SixGauges() {
  return {Gauge(0, 0.0, 0.0),  Gauge(0, 0.5, 0.0),   Gauge(0, 0.15, 0.48),
          Gauge(0, -0.4, 0.3), Gauge(0, -0.4, -0.3), Gauge(0, 0.15, -0.48)};
}

struct TFile {
  WaveGaugeRecordArray Gauges = SixGauges();
  TDynamicMatrix Signals;
  TDynamic3DMatrixComplex_ Raw;
  TDynamic3DMatrixComplex C;
  std::int32_t SubSeries = 0;
  TFile() {
    TSea sea;
    sea.SampleFreq = kFs;
    sea.Samples = 65536;  // cut to 30 min below
    sea.Theta0 = 30.0 * std::numbers::pi / 180.0;
    sea.S = 10.0;
    sea.FMin = 0.2;
    sea.FMax = 4.0;
    Signals = Synthesise(sea, Gauges);
    for (TDynamicVector& s : Signals) s.resize(36000);  // 30 min at 20 Hz
    std::atomic<bool> stop{false};
    CalcCrossSpectra(Signals, kFs, kN, 0.1, 0.5, 1.0, Gauges, SubSeries, Raw, stop);
    FormComplexCrossSpectra(Raw, C);
  }
};

const TFile& File() {
  static const TFile file;
  return file;
}

void BM_CrossSpectra(benchmark::State& state) {
  const TFile& f = File();
  std::atomic<bool> stop{false};
  for (auto _ : state) {
    std::int32_t sub = 0;
    TDynamic3DMatrixComplex_ raw;
    CalcCrossSpectra(f.Signals, kFs, kN, 0.1, 0.5, 1.0, f.Gauges, sub, raw, stop);
    benchmark::DoNotOptimize(raw);
  }
}

void BM_BDM(benchmark::State& state) {
  const TFile& f = File();
  for (auto _ : state) {
    TDynamicMatrix dsf;
    std::int32_t rel = 0;
    std::string comments;
    CalcBDMDirectionalSpectrum(72, kN, 6, 0.5, kFs, 1.0, 0.0, 1e99, 10.0, f.C, f.Gauges, dsf, rel,
                               comments, TEstimatorStatus{},
                               static_cast<std::int32_t>(state.range(0)));
    benchmark::DoNotOptimize(dsf);
  }
}

void BM_MLM(benchmark::State& state) {
  const TFile& f = File();
  for (auto _ : state) {
    TMLMInput in;
    in.N = kN;
    in.M = 6;
    in.WaterDepth = 0.5;
    in.SampleFreq = kFs;
    in.Lp = 3.0;
    in.First = 1;
    in.Last = kN / 2 - 1;
    in.ReflectionLineX1 = -5.0, in.ReflectionLineY1 = 3.0;
    in.ReflectionLineX2 = 5.0, in.ReflectionLineY2 = 3.0;
    in.Threads = static_cast<std::int32_t>(state.range(0));
    TDynamicMatrix ranges = {{0.0, std::numbers::pi, 0.0}, {1.0, 50.0, 0.0}, {0.0, 1.0, 0.0}};
    TMLMOutput out;
    std::int32_t rel = 0;
    std::string comments;
    MLMAnalysis(in, ranges, f.Raw, f.Gauges, out, rel, comments, TEstimatorStatus{});
    benchmark::DoNotOptimize(out);
  }
}
}  // namespace

BENCHMARK(BM_CrossSpectra)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_BDM)->Arg(1)->Arg(4)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_MLM)->Arg(1)->Arg(4)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_MAIN();
