// Compare Signals and Modify Signals on long records: the cross-correlation of two 360,000-sample
// records over the automatic lags (-3000 ... 3000, 2 x 10^9 multiply-adds when done directly),
// the block cross spectrum with its automatic block length, the whole comparison, and a
// modification function "X1*2+X3" over 10^7 samples. After the runs: the correlation against the
// direct sums (largest difference), scipy's correlate(method="fft") normalised per lag and its
// csd + coherence with the same blocks (bench/compare_signals_stages.py, when a python3 with scipy
// is found, on glibc's default heap and on the program's), the whole comparison against those
// three together (also run on a new thread, as the window runs it), and the modification against
// the same formula written by hand and in numpy; ours and the peers interleaved, both sides warm,
// ratios printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <numbers>
#include <random>
#include <string>

#include "bench_folder.h"
#include "numeric/signal_checks.h"
#include "processing/compare_signals.h"
#include "processing/modify_signals_worker.h"
#include "python_peer.h"

namespace {

constexpr std::size_t kSamples = 360000;
constexpr double kSampleFreq = 20.0;
constexpr std::size_t kModifySamples = 10000000;

// Irregular waves of the same sea on two gauges, the second 1.35 s later, with noise.
const std::pair<TDynamicVector, TDynamicVector>& Records() {
  static const auto records = [] {
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
    std::normal_distribution<double> noise(0.0, 0.05);
    TDynamicVector a(kSamples, 0.0), b(kSamples, 0.0);
    for (int k = 1; k <= 60; ++k) {
      // Frequencies without a common period, so that the correlation has one peak only.
      const double f = 0.04 + 0.0107 * k + 0.002 * std::sin(1.7 * k),
                   amplitude = std::exp(-std::pow((f - 0.4) / 0.15, 2)), ph = phase(gen);
      const double w = 2.0 * std::numbers::pi * f;
      for (std::size_t i = 0; i < kSamples; ++i) {
        const double t = static_cast<double>(i) / kSampleFreq;
        a[i] += amplitude * std::sin(w * t + ph);
        b[i] += amplitude * std::sin(w * (t - 1.35) + ph);
      }
    }
    for (std::size_t i = 0; i < kSamples; ++i) {
      a[i] += noise(gen);
      b[i] += noise(gen);
    }
    return std::make_pair(std::move(a), std::move(b));
  }();
  return records;
}

const TDynamicMatrix& ModifyData() {
  static const TDynamicMatrix data = [] {
    TDynamicMatrix m(3, TDynamicVector(kModifySamples));
    for (std::size_t i = 0; i < kModifySamples; ++i) {
      m[0][i] = std::sin(1e-3 * static_cast<double>(i));
      m[1][i] = 0.5;
      m[2][i] = std::cos(7e-4 * static_cast<double>(i));
    }
    return m;
  }();
  return data;
}

std::int32_t BlockLength() {
  return AutomaticBlockLength(static_cast<std::int64_t>(kSamples), kSampleFreq, 0.2);
}

void BM_CrossCorrelation(benchmark::State& state) {
  const auto& [a, b] = Records();
  const auto [lo, hi] =
      CompareLagRange(static_cast<std::int64_t>(kSamples), TCompareSignalsOptions{});
  TDynamicVector R;
  for (auto _ : state) {
    CrossCorrelation(a, b, lo, hi, R);
    benchmark::DoNotOptimize(R.data());
  }
  state.counters["lags"] = static_cast<double>(R.size());
}
BENCHMARK(BM_CrossCorrelation)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CrossSpectrum(benchmark::State& state) {
  const auto& [a, b] = Records();
  const std::int32_t M = BlockLength();
  for (auto _ : state) {
    TCrossSpectra s = AveragedCrossSpectrum(a, b, kSampleFreq, M, 0.2, 0.2);
    benchmark::DoNotOptimize(s.C.data());
  }
  state.counters["M"] = M;
}
BENCHMARK(BM_CrossSpectrum)->Unit(benchmark::kMillisecond)->Iterations(5);

// One whole comparison of the two records with the default options.
void RunWholeComparison(const TDynamicVector& a, const TDynamicVector& b) {
  TCompareInput in;
  in.Signal1 = a;
  in.Signal2 = b;
  in.SampleFreq1 = in.SampleFreq2 = kSampleFreq;
  TCompareResult r = CompareSignals(std::move(in), TCompareSignalsOptions{});
  benchmark::DoNotOptimize(r.TimeDelayForMaxr);
}

void BM_WholeComparison(benchmark::State& state) {
  const auto& [a, b] = Records();
  for (auto _ : state) RunWholeComparison(a, b);
}
BENCHMARK(BM_WholeComparison)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ModifyFormula(benchmark::State& state) {
  const TDynamicMatrix& data = ModifyData();
  TDynamicVector y;
  for (auto _ : state) {
    const std::string e = ApplyModificationFunction({1, 2, 3}, data, "X1*2+X3", y);
    benchmark::DoNotOptimize(y.data());
    if (!e.empty()) state.SkipWithError(e.c_str());
  }
}
BENCHMARK(BM_ModifyFormula)->Unit(benchmark::kMillisecond)->Iterations(3);

double Seconds(const std::function<void()>& stage, int repeats = 3) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    stage();
    best = std::min(best,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// The correlation coefficient of one lag by its direct sums over the overlap.
double DirectCorrelation(const TDynamicVector& a, const TDynamicVector& b, long long lag) {
  const long long n = static_cast<long long>(a.size());
  const long long lo = std::max(0LL, -lag), hi = std::min(n, n - lag);
  double sa = 0, sb = 0;
  for (long long w = lo; w < hi; ++w) {
    sa += a[w];
    sb += b[w + lag];
  }
  const double m = static_cast<double>(hi - lo), ma = sa / m, mb = sb / m;
  double sab = 0, saa = 0, sbb = 0;
  for (long long w = lo; w < hi; ++w) {
    const double x = a[w] - ma, y = b[w + lag] - mb;
    sab += x * y;
    saa += x * x;
    sbb += y * y;
  }
  return sab / std::sqrt(saa * sbb);
}

void Report() {
  // Named locals, not structured bindings: the lambdas below capture them.
  const TDynamicVector& a = Records().first;
  const TDynamicVector& b = Records().second;
  const auto lags = CompareLagRange(static_cast<std::int64_t>(kSamples), TCompareSignalsOptions{});
  const std::int32_t lo = lags.first, hi = lags.second;
  TDynamicVector R;
  const double ourCorr = Seconds([&] { CrossCorrelation(a, b, lo, hi, R); });
  double largest = 0.0;
  const auto t0 = std::chrono::steady_clock::now();
  for (long long lag = lo; lag <= hi; ++lag)
    largest = std::max(
        largest, std::abs(R[static_cast<std::size_t>(lag - lo)] - DirectCorrelation(a, b, lag)));
  const double direct =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const TBestLag best = FindBestLag(R, true);
  std::printf("cross-correlation, 2 x 360000 samples, lags %d ... %d:\n", lo, hi);
  std::printf("  ours %.3f s, direct sums %.3f s, largest difference %.2e, delay found %.4f s\n",
              ourCorr, direct, largest, (lo + best.Position) / kSampleFreq);

  const std::int32_t M = BlockLength();
  const double ourSpectrum =
      Seconds([&] { AveragedCrossSpectrum(a, b, kSampleFreq, M, 0.2, 0.2); });
  const double ourTimeDomain = Seconds([&] {
    TTimeDomainParameters p = CalcTimeDomainParameters(a, kSampleFreq);
    benchmark::DoNotOptimize(p.Hs);
  });
  const auto wholeComparison = [&] { RunWholeComparison(a, b); };
  const double ourWhole = Seconds(wholeComparison);
  // The window runs each comparison on a thread of its own: nothing a thread keeps is warm.
  const double ourWholeThread =
      Seconds([&] { std::async(std::launch::async, wholeComparison).get(); });
  std::printf(
      "whole comparison: %.3f s, on a new thread as the window runs it %.3f s "
      "(correlation %.3f s, cross spectrum %.3f s, time-domain parameters of one signal "
      "%.3f s)\n",
      ourWhole, ourWholeThread, ourCorr, ourSpectrum, ourTimeDomain);

  // The modification and the same formula by hand, one after the other in each round, both into
  // a result kept from the round before (as a worker's slot keeps it from file to file); medians
  // over the rounds. The first call into a fresh result is timed apart.
  const TDynamicMatrix& data = ModifyData();
  TDynamicVector y, hand(kModifySamples);
  const auto modifyByUs = [&] { ApplyModificationFunction({1, 2, 3}, data, "X1*2+X3", y); };
  const auto modifyByHand = [&] {
    const double* x1 = data[0].data();
    const double* x3 = data[2].data();
    double* out = hand.data();
    for (std::size_t i = 0; i < kModifySamples; ++i) out[i] = x1[i] * 2.0 + x3[i];
    benchmark::DoNotOptimize(out);
  };
  const double ourFirstModify = Seconds(modifyByUs, 1);
  // The same by hand into a fresh array: most of a first call is the system's for fresh pages.
  const double handFirstModify = Seconds(
      [&] {
        TDynamicVector fresh(kModifySamples);
        const double* x1 = data[0].data();
        const double* x3 = data[2].data();
        for (std::size_t i = 0; i < kModifySamples; ++i) fresh[i] = x1[i] * 2.0 + x3[i];
        benchmark::DoNotOptimize(fresh.data());
      },
      1);
  constexpr int kModifyRounds = 15;
  std::vector<double> oModify, hModify, rModify;
  for (int round = 0; round < kModifyRounds; ++round) {
    oModify.push_back(Seconds(modifyByUs, 1));
    hModify.push_back(Seconds(modifyByHand, 1));
    rModify.push_back(oModify.back() / hModify.back());
  }
  const double ourModify = MedianOf(oModify), handModify = MedianOf(hModify);
  std::printf(
      "modification X1*2+X3, 10^7 samples, ours and by hand interleaved, medians of %d rounds: "
      "ours %.4f s, by hand %.4f s, ratio %.2f (median of the rounds' ratios %.2f, aim <= 1.2), "
      "equal %s; into a fresh result: ours %.4f s, by hand %.4f s\n",
      kModifyRounds, ourModify, handModify, ourModify / handModify, MedianOf(rModify),
      y == hand ? "yes" : "no", ourFirstModify, handFirstModify);

  const std::string python = FindPeerPython("numpy, scipy.signal");
  if (python.empty()) {
    std::printf(
        "compare: no python3 with numpy and scipy, no scipy ratios (block length %d: ours "
        "%.3f s)\n",
        M, ourSpectrum);
    return;
  }
  const auto file = BenchTempFolder() / "records.f64";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size() * 8));
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size() * 8));
  }
  const auto script = std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "compare_signals_stages.py";
  const std::string command =
      python + " " + script.string() + " " + file.string() + " " + std::to_string(kSamples) + " " +
      std::to_string(kSampleFreq) + " " + std::to_string(lo) + " " + std::to_string(hi) + " " +
      std::to_string(M) + " " + std::to_string(M - CrossSpectrumStep(M, 0.2)) + " 0.4 " +
      std::to_string(kPeerCalls) + " " + std::to_string(kModifySamples);
  // Ours and scipy on both heaps one after the other in each round (the machine may be shared:
  // a slow spell hits all alike); medians over the rounds. Ours is one call per stage and round,
  // warm from the runs before; scipy is timed warm too: each round's process calls every stage
  // kPeerCalls times and gives the median of the calls after the first.
  constexpr int kRounds = 5;
  std::vector<double> oCorr, oSpectra, oWhole, oThread, corr[2], spectra[2], whole[2], modify[2],
      firstCorr[2], firstSpectra[2];
  for (int round = 0; round < kRounds; ++round) {
    oCorr.push_back(Seconds([&] { CrossCorrelation(a, b, lo, hi, R); }, 1));
    oSpectra.push_back(Seconds([&] { AveragedCrossSpectrum(a, b, kSampleFreq, M, 0.2, 0.2); }, 1));
    oWhole.push_back(Seconds(wholeComparison, 1));
    oThread.push_back(Seconds([&] { std::async(std::launch::async, wholeComparison).get(); }, 1));
    for (int heap = 0; heap < 2; ++heap) {
      const std::string out = RunPeer(PeerHeaps()[heap], command);
      const double c = PeerValue(out, "correlate"), s = PeerValue(out, "spectra"),
                   m = PeerValue(out, "modify");
      if (!std::isfinite(c) || !std::isfinite(s) || !std::isfinite(m)) continue;
      corr[heap].push_back(c);
      spectra[heap].push_back(s);
      whole[heap].push_back(c + s);
      modify[heap].push_back(m);
      firstCorr[heap].push_back(PeerValue(out, "correlate_first"));
      firstSpectra[heap].push_back(PeerValue(out, "spectra_first"));
    }
  }
  const double mCorr = MedianOf(oCorr), mSpectra = MedianOf(oSpectra), mWhole = MedianOf(oWhole),
               mThread = MedianOf(oThread);
  std::printf(
      "ours and scipy interleaved, medians of %d rounds (timed: ours one call per stage and "
      "round, warm; scipy %s per round):\n",
      kRounds, PeerTimingText().c_str());
  for (int heap = 0; heap < 2; ++heap) {
    const double c = MedianOf(corr[heap]), s = MedianOf(spectra[heap]), w = MedianOf(whole[heap]),
                 m = MedianOf(modify[heap]);
    std::printf("scipy on the %s%s:\n", PeerHeaps()[heap].Name,
                heap == 1 ? " (like for like)" : "");
    std::printf(
        "  correlate(fft) normalised per lag: ours %.3f s  scipy %.3f s  scipy/ours %.2f "
        "(scipy's first call %.3f s)\n",
        mCorr, c, c / mCorr, MedianOf(firstCorr[heap]));
    std::printf(
        "  csd + coherence, block %d:  ours %.3f s  scipy %.3f s  scipy/ours %.2f (scipy's first "
        "call %.3f s)\n",
        M, mSpectra, s, s / mSpectra, MedianOf(firstSpectra[heap]));
    std::vector<double> firstWhole;
    for (std::size_t r = 0; r < firstCorr[heap].size(); ++r)
      firstWhole.push_back(firstCorr[heap][r] + firstSpectra[heap][r]);
    std::printf(
        "  whole comparison / (csd + coherence + correlate): %.3f s / %.3f s = %.2f; on a new "
        "thread %.2f%s; against scipy's first calls %.2f\n",
        mWhole, w, mWhole / w, mThread / w, heap == 1 ? " (aim <= 0.25)" : "",
        mWhole / MedianOf(firstWhole));
    std::printf("  modification / numpy X1*2+X3 on 10^7 samples: %.3f s / %.3f s = %.2f\n",
                ourModify, m, ourModify / m);
  }
}

}  // namespace

int main(int argc, char** argv) {
  KeepLargeArraysInTheHeap();  // as the program does at start
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Report();
  benchmark::Shutdown();
  return 0;
}
