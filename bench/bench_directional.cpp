// Directional analysis of a synthetic cos-2s sea (theta0 30 degrees, s 10, JONSWAP, Tp 1.5 s,
// depth 0.5 m) with 72 BDM directions and the default MLM ranges ([0, pi], [1, 50], two
// parameters): the cross spectra, the BDM and the MLM, each reported as seconds per file, on
// one thread and on four; the BDM also with its plain loops and with its four-lane loops instead
// of the best vector ones for the processor (file, threads, loops: 0 best, 1 plain, 2 four
// lanes), the MLM also with its exhaustive grid, the reference of its search (file,
// threads, exhaustive). Each row also gives the analysed bins, the wall time per bin (the
// file's time over its analysed bins) and a fingerprint of the results (a hash of their bits),
// so that builds can be checked for bit-identical results. Two files:
//   file 0: six gauges, 20 Hz for 30 min, blocks of 2048 samples (the automatic block length of
//           the 3D worker for such a record);
//   file 1: five gauges, 100 Hz for 1 h, blocks of 8192 samples (the automatic block length of
//           such a record: at least 50 s per block).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "analysis/directional/bdm_estimator.h"
#include "analysis/directional/cross_spectra.h"
#include "analysis/directional/directional_test_sea.h"
#include "analysis/directional/mlm_estimator.h"

namespace {
using namespace directional_test;

struct TFileSetup {
  double Fs;
  std::int32_t Samples;    // record length
  std::int32_t Synthesis;  // power of two at least Samples
  std::int32_t N;
  WaveGaugeRecordArray Gauges;
};

TFileSetup Setup(int file) {
  if (file == 0) {
    return {20.0,
            36000,
            65536,
            2048,
            {Gauge(0, 0.0, 0.0), Gauge(0, 0.5, 0.0), Gauge(0, 0.15, 0.48), Gauge(0, -0.4, 0.3),
             Gauge(0, -0.4, -0.3), Gauge(0, 0.15, -0.48)}};
  }
  return {100.0, 360000, 524288, 8192, StarArray()};
}

struct TFile {
  TFileSetup S;
  TDynamicMatrix Signals;
  TDynamic3DMatrixComplex_ Raw;
  TDynamic3DMatrixComplex C;
  std::int32_t SubSeries = 0;
  explicit TFile(int file) : S(Setup(file)) {
    TSea sea;
    sea.SampleFreq = S.Fs;
    sea.Samples = S.Synthesis;
    sea.Theta0 = 30.0 * std::numbers::pi / 180.0;
    sea.S = 10.0;
    sea.FMin = 0.2;
    sea.FMax = 4.0;
    Signals = Synthesise(sea, S.Gauges);
    for (TDynamicVector& s : Signals) s.resize(static_cast<std::size_t>(S.Samples));
    std::atomic<bool> stop{false};
    CalcCrossSpectra(Signals, S.Fs, S.N, 0.1, 0.5, 1.0, S.Gauges, SubSeries, Raw, stop);
    FormComplexCrossSpectra(Raw, C);
  }
};

// FNV-1a over the bits of the values.
struct TFingerprint {
  std::uint64_t H = 1469598103934665603ull;
  void Add(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int b = 0; b < 8; ++b) {
      H ^= (bits >> (8 * b)) & 0xffu;
      H *= 1099511628211ull;
    }
  }
  void Add(const TDynamicVector& v) {
    for (double x : v) Add(x);
  }
  std::string Text() const {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(H));
    return buf;
  }
};

void Report(benchmark::State& state, double seconds, std::int64_t runs, std::size_t bins,
            const TFingerprint& fp) {
  state.counters["bins"] = static_cast<double>(bins);
  state.counters["ms_per_file"] = 1e3 * seconds / static_cast<double>(runs);
  state.counters["us_per_bin"] = 1e6 * seconds / static_cast<double>(runs) /
                                 static_cast<double>(std::max<std::size_t>(bins, 1));
  state.SetLabel(fp.Text());
}

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

const TFile& File(int file) {
  static const TFile f0(0);
  if (file == 0) return f0;
  static const TFile f1(1);
  return f1;
}

void BM_CrossSpectra(benchmark::State& state) {
  const TFile& f = File(static_cast<int>(state.range(0)));
  std::atomic<bool> stop{false};
  for (auto _ : state) {
    std::int32_t sub = 0;
    TDynamic3DMatrixComplex_ raw;
    CalcCrossSpectra(f.Signals, f.S.Fs, f.S.N, 0.1, 0.5, 1.0, f.S.Gauges, sub, raw, stop);
    benchmark::DoNotOptimize(raw);
  }
}

void BM_BDM(benchmark::State& state) {
  const TFile& f = File(static_cast<int>(state.range(0)));
  const auto M = static_cast<std::int32_t>(f.S.Gauges.size());
  const TBDMLoops loops[] = {TBDMLoops::Best, TBDMLoops::Plain, TBDMLoops::FourLanes};
  BDMUseLoops(loops[state.range(2)]);
  double seconds = 0.0;
  std::int64_t runs = 0;
  std::size_t bins = 0;
  TFingerprint fp;
  for (auto _ : state) {
    TDynamicMatrix dsf;
    std::int32_t rel = 0;
    std::string comments;
    const auto t0 = std::chrono::steady_clock::now();
    CalcBDMDirectionalSpectrum({72, f.S.N, M, 0.5, f.S.Fs, 1.0, 0.0, 1e99, 10.0}, f.C, f.S.Gauges,
                               dsf, rel, comments, TWorkerStatus{},
                               static_cast<std::int32_t>(state.range(1)));
    seconds += Since(t0);
    ++runs;
    benchmark::DoNotOptimize(dsf);
    // A bin that is not analysed holds one value in every direction.
    bins = 0;
    fp = TFingerprint{};
    for (const TDynamicVector& row : dsf) {
      fp.Add(row);
      if (!row.empty() &&
          std::any_of(row.begin(), row.end(), [&](double v) { return v != row[0]; })) {
        ++bins;
      }
    }
  }
  BDMUseLoops(TBDMLoops::Best);
  Report(state, seconds, runs, bins, fp);
}

void BM_MLM(benchmark::State& state) {
  const TFile& f = File(static_cast<int>(state.range(0)));
  double seconds = 0.0;
  std::int64_t runs = 0;
  std::size_t bins = 0;
  TFingerprint fp;
  for (auto _ : state) {
    TMLMInput in;
    in.N = f.S.N;
    in.M = static_cast<std::int32_t>(f.S.Gauges.size());
    in.WaterDepth = 0.5;
    in.SampleFreq = f.S.Fs;
    in.Lp = 3.0;
    in.First = 1;
    in.Last = f.S.N / 2 - 1;
    in.ReflectionLineX1 = -5.0, in.ReflectionLineY1 = 3.0;
    in.ReflectionLineX2 = 5.0, in.ReflectionLineY2 = 3.0;
    in.Threads = static_cast<std::int32_t>(state.range(1));
    in.ExhaustiveGrid = state.range(2) != 0;
    TDynamicMatrix ranges = {{0.0, std::numbers::pi, 0.0}, {1.0, 50.0, 0.0}, {0.0, 1.0, 0.0}};
    TMLMOutput out;
    std::int32_t rel = 0;
    std::string comments;
    const auto t0 = std::chrono::steady_clock::now();
    MLMAnalysis(in, ranges, f.Raw, f.S.Gauges, out, rel, comments, TWorkerStatus{});
    seconds += Since(t0);
    ++runs;
    benchmark::DoNotOptimize(out);
    // An analysed bin has s of at least the range's lower bound, every other one 0.
    bins = static_cast<std::size_t>(std::count_if(out.s_parameter.begin(), out.s_parameter.end(),
                                                  [](double v) { return v > 0.0; }));
    fp = TFingerprint{};
    for (const TDynamicVector* v : {&out.IncidentEnergy, &out.mIdir1, &out.mRdir1, &out.Istd1,
                                    &out.s_parameter, &out.ReflectionCoef}) {
      fp.Add(*v);
    }
    for (const TDynamicVector& row : out.DSF) fp.Add(row);
  }
  Report(state, seconds, runs, bins, fp);
}
}  // namespace

BENCHMARK(BM_CrossSpectra)->Args({0})->Args({1})->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_BDM)
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({0, 1, 2})
    ->Args({0, 4, 0})
    ->Args({1, 1, 0})
    ->Args({1, 4, 0})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_MLM)
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({0, 4, 0})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({1, 4, 0})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_MAIN();
