// Our transforms against FFTW with FFTW_MEASURE and FFTW_ESTIMATE plans, complex and real input
// (FFTW's r2c for real), per length. Plans are made outside the timed loops; each round copies a
// fresh input into the transform's input array, for ours and FFTW alike, so that no round
// transforms the output of the one before. One untimed call precedes the timed ones on both
// sides: it grows the engine's per-thread scratch buffers to the length (as FFTW_MEASURE's
// planning touches FFTW's arrays), so that the first-touch page faults of a large length are
// not counted in a run of a few rounds. After the benchmarks a table gives the ratios
// ours / FFTW in CPU time (the machine is shared: CPU time does not count the time another
// process holds the core). With --benchmark_repetitions (best with
// --benchmark_enable_random_interleaving) each ratio is the median of the per-repetition ratios,
// with their range. Last come the ratios of the prime length 4099 to 4096, ours and FFTW's.
//
// FFTW_MEASURE planning takes most of a full sweep (over an hour for all lengths). With
// MARELOG_FFTW_WISDOM=<file> the program imports FFTW's wisdom from that file when it exists and
// writes the wisdom back to it after each new FFTW_MEASURE plan (through a temporary file and a
// rename), so that a later run, or one cut short, plans those lengths in seconds. The wisdom
// belongs to the FFTW build and the machine it was measured on; without the variable every run
// plans afresh. FFTW_ESTIMATE plans are always made without wisdom: FFTW would otherwise take the
// FFTW_MEASURE plan of a length it has wisdom of.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "numeric/fft_engine.h"

namespace {

const std::vector<int>& Lengths() {
  static const std::vector<int> lengths = [] {
    std::vector<int> v;
    for (int e = 8; e <= 20; ++e) v.push_back(1 << e);
    for (int n : {1000, 1026, 3000, 4099, 12288, 100000, 10007, 100003, 1048575}) v.push_back(n);
    // Odd composite lengths: powers of 3 and 5, mixed small factors, large prime factors.
    for (int n : {2187, 15625, 59049, 99225, 100005, 177147, 300009, 390625, 999999}) {
      v.push_back(n);
    }
    // Odd lengths whose smallest prime factor is above the direct radices, primes near 2^20.
    for (int n : {4757, 10001, 1000001, 1000005, 999983, 1048573}) v.push_back(n);
    // Even composite lengths: half a prime or with large prime factors, many small factors.
    for (int n : {1000000, 1000002, 1048574, 999998, 720720, 510510, 786432}) v.push_back(n);
    // Arbitrary lengths up to 2^20 (drawn once at random).
    for (int n : {86029, 806125, 637278, 738389, 1047193, 272368, 148415, 362005}) v.push_back(n);
    return v;
  }();
  return lengths;
}

// Interleaved re, im values (2 n) of a fixed random signal.
const std::vector<double>& Signal(int n) {
  static std::map<int, std::vector<double>> signals;
  auto it = signals.find(n);
  if (it != signals.end()) return it->second;
  std::mt19937 gen(42);
  std::uniform_real_distribution<double> d(-1, 1);
  std::vector<double> x(2 * static_cast<std::size_t>(n));
  for (double& v : x) v = d(gen);
  return signals.emplace(n, std::move(x)).first->second;
}

enum Kind { kComplex = 0, kReal = 1 };
enum Engine { kOurs = 0, kMeasure = 1, kEstimate = 2 };
const char* const kEngineNames[] = {"Ours", "FFTW_MEASURE", "FFTW_ESTIMATE"};
const char* const kKindNames[] = {"complex", "real"};

// The wisdom file named by MARELOG_FFTW_WISDOM, or nullptr.
const char* WisdomFile() {
  static const char* const path = [] {
    const char* p = std::getenv("MARELOG_FFTW_WISDOM");
    return p && *p ? p : nullptr;
  }();
  return path;
}

// Writes FFTW's wisdom to the wisdom file, whole or not at all.
void ExportWisdom() {
  const char* path = WisdomFile();
  if (!path) return;
  const std::string tmp = std::string(path) + ".tmp";
  if (fftw_export_wisdom_to_filename(tmp.c_str()) == 0 || std::rename(tmp.c_str(), path) != 0) {
    std::fprintf(stderr, "Could not write the FFTW wisdom file %s\n", path);
    std::remove(tmp.c_str());
  }
}

// FFTW plans with their arrays, made once per length, kind and flags.
struct TFftwCase {
  fftw_plan Plan = nullptr;
  double* In = nullptr;
  fftw_complex* Out = nullptr;
};

TFftwCase& FftwCase(int n, Kind kind, unsigned flags) {
  static std::map<std::tuple<int, int, unsigned>, TFftwCase> cases;
  auto key = std::make_tuple(n, static_cast<int>(kind), flags);
  auto it = cases.find(key);
  if (it != cases.end()) return it->second;
  TFftwCase c;
  const std::size_t un = static_cast<std::size_t>(n);
  // FFTW plans a problem it has wisdom of as the wisdom says, whatever the flags: an
  // FFTW_ESTIMATE plan is made without the wisdom of the FFTW_MEASURE plans (imported or made
  // in this run), which is put back afterwards.
  char* wisdom = nullptr;
  if (flags == FFTW_ESTIMATE) {
    wisdom = fftw_export_wisdom_to_string();
    fftw_forget_wisdom();
  }
  c.Out = fftw_alloc_complex(un);
  if (kind == kComplex) {
    c.In = reinterpret_cast<double*>(fftw_alloc_complex(un));
    c.Plan = fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(c.In), c.Out, FFTW_FORWARD, flags);
  } else {
    c.In = fftw_alloc_real(un);
    c.Plan = fftw_plan_dft_r2c_1d(n, c.In, c.Out, flags);
  }
  if (wisdom) {
    fftw_import_wisdom_from_string(wisdom);
    fftw_free(wisdom);
  }
  if (flags == FFTW_MEASURE) ExportWisdom();
  return cases.emplace(key, c).first->second;
}

void BM_FFT(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Kind kind = static_cast<Kind>(state.range(1));
  const Engine engine = static_cast<Engine>(state.range(2));
  const std::size_t un = static_cast<std::size_t>(n);
  const std::vector<double>& x = Signal(n);
  const std::size_t inBytes = (kind == kComplex ? 2 : 1) * un * sizeof(double);
  if (engine == kOurs) {
    std::vector<double> in(2 * un);
    TDynamicVectorComplex out(un), work(un);
    if (kind == kComplex) {
      const auto plan = fft_engine::GetPlan(un);
      auto* cin = reinterpret_cast<TComplex*>(in.data());
      std::memcpy(in.data(), x.data(), inBytes);
      fft_engine::Execute(*plan, cin, out.data(), work.data(), false, 1.0);  // see below
      for (auto _ : state) {
        std::memcpy(in.data(), x.data(), inBytes);
        fft_engine::Execute(*plan, cin, out.data(), work.data(), false, 1.0);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
      }
    } else {
      const auto plan = fft_engine::GetRealPlan(un);
      std::memcpy(in.data(), x.data(), inBytes);
      fft_engine::ExecuteRealForward(*plan, in.data(), out.data(), 1.0);  // see below
      for (auto _ : state) {
        std::memcpy(in.data(), x.data(), inBytes);
        fft_engine::ExecuteRealForward(*plan, in.data(), out.data(), 1.0);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
      }
    }
    return;
  }
  TFftwCase& c = FftwCase(n, kind, engine == kMeasure ? FFTW_MEASURE : FFTW_ESTIMATE);
  std::memcpy(c.In, x.data(), inBytes);
  fftw_execute(c.Plan);
  for (auto _ : state) {
    std::memcpy(c.In, x.data(), inBytes);
    fftw_execute(c.Plan);
    benchmark::DoNotOptimize(c.Out);
    benchmark::ClobberMemory();
  }
}

// CPU time per repetition for each length, kind and engine.
std::map<std::tuple<int, int, int>, std::vector<double>> times;

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // The console shows the aggregates alone when there are repetitions; the table takes every
  // repetition (do not pass --benchmark_report_aggregates_only, which hides them from it).
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const auto& r : runs) {
      if (r.run_type == Run::RT_Aggregate || r.repetitions <= 1) shown.push_back(r);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    for (const auto& r : runs) {
      if (r.run_type == Run::RT_Aggregate) continue;
      // Name: BM_FFT/<n>/<kind>/<engine>
      const std::string name = r.run_name.str();
      int n = 0, kind = 0, engine = 0;
      if (std::sscanf(name.c_str(), "BM_FFT/%d/%d/%d", &n, &kind, &engine) != 3) continue;
      times[{n, kind, engine}].push_back(r.GetAdjustedCPUTime());
    }
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 == 1 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// Median, least and largest of a[i] / b[i] over the repetitions both have.
struct TRatio {
  double Median = 0, Low = 0, High = 0;
};
TRatio Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) r.push_back(a[i] / b[i]);
  if (r.empty()) return {};
  return {Median(r), *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end())};
}

}  // namespace

int main(int argc, char** argv) {
  for (int n : Lengths()) {
    for (int kind : {kComplex, kReal}) {
      for (int engine : {kOurs, kMeasure, kEstimate}) {
        benchmark::RegisterBenchmark("BM_FFT", BM_FFT)
            ->Args({n, kind, engine})
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.2);
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (const char* path = WisdomFile()) {
    if (std::FILE* f = std::fopen(path, "r")) {
      std::fclose(f);
      if (fftw_import_wisdom_from_filename(path) == 0) {
        std::fprintf(stderr, "Could not read the FFTW wisdom file %s\n", path);
        return 1;
      }
    }
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int kind : {kComplex, kReal}) {
    std::printf("\n%s input, CPU time, medians (engines: 0 %s, 1 %s, 2 %s)\n", kKindNames[kind],
                kEngineNames[0], kEngineNames[1], kEngineNames[2]);
    std::printf("%10s %10s %10s %10s %22s %22s\n", "N", "ours [us]", "MEAS [us]", "EST [us]",
                "ours/MEAS (range)", "ours/EST (range)");
    for (int n : Lengths()) {
      const auto o = times.find({n, kind, kOurs});
      const auto m = times.find({n, kind, kMeasure});
      const auto e = times.find({n, kind, kEstimate});
      // A filter may leave out FFTW_ESTIMATE: its columns are then NaN.
      if (o == times.end() || m == times.end()) continue;
      const std::vector<double> none;
      const std::vector<double>& est = e == times.end() ? none : e->second;
      const TRatio rm = Ratios(o->second, m->second), re = Ratios(o->second, est);
      const double nan = std::numeric_limits<double>::quiet_NaN();
      std::printf("%10d %10.2f %10.2f %10.2f %8.2f (%5.2f-%5.2f) %8.2f (%5.2f-%5.2f)\n", n,
                  Median(o->second), Median(m->second), est.empty() ? nan : Median(est), rm.Median,
                  rm.Low, rm.High, est.empty() ? nan : re.Median, est.empty() ? nan : re.Low,
                  est.empty() ? nan : re.High);
    }
  }
  // What a prime length costs against its power-of-two neighbour, for ours and for FFTW.
  for (int kind : {kComplex, kReal}) {
    const auto o1 = times.find({4099, kind, kOurs}), o0 = times.find({4096, kind, kOurs});
    const auto m1 = times.find({4099, kind, kMeasure}), m0 = times.find({4096, kind, kMeasure});
    if (o1 == times.end() || o0 == times.end() || m1 == times.end() || m0 == times.end()) continue;
    const TRatio ro = Ratios(o1->second, o0->second), rf = Ratios(m1->second, m0->second);
    std::printf("\n%s 4099 / 4096: ours %.2f (%.2f-%.2f), FFTW_MEASURE %.2f (%.2f-%.2f)\n",
                kKindNames[kind], ro.Median, ro.Low, ro.High, rf.Median, rf.Low, rf.High);
  }
  benchmark::Shutdown();
  return 0;
}
