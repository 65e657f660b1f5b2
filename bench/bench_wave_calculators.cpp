// Wave calculators: one animation frame of the Wave Kinematics window drawn offscreen with all
// four theories, velocity and acceleration arrows and the orbits (aim: under 30 ms, so that 10
// frames a second hold), and one Standard Spectra calculation of the FRF type (20000 points, a
// wave length per density; aim: under 100 ms). The FRF densities are then evaluated by numpy on
// the same frequencies (bench/standard_spectra.py, when a python3 with numpy is found, on glibc's
// default heap and on the program's), interleaved with ours, timed and compared in the same run:
// ours as this process leaves the processor after Qt's start (which can leave the upper halves of
// the vector registers in use, so that every legacy-SSE instruction, most of libm's and all of
// ours, pays a transition), and ours after a vzeroupper, as numpy's own process runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench_folder.h"
#include "numeric/standard_spectra.h"
#include "python_peer.h"
#include "tools/forms/form_wave_length.h"
#include "tools/standard_spectra_calc.h"
#include "types/main_settings.h"
#include "ui/forms/ui_prompt.h"

namespace {

// The application object lives in main(), around all benchmarks.
QApplication& App() { return *static_cast<QApplication*>(QCoreApplication::instance()); }

// Messages of the window are answered at once (no box may wait offscreen).
struct TSilentPrompt : TUserPrompt {
  TPromptAnswer Ask(const std::string&, TPromptKind, TPromptButtons) override {
    return TPromptAnswer::OK;
  }
};

void BM_KinematicsFrame(benchmark::State& state) {
  App();
  GravityAcc = 9.816;
  TSilentPrompt prompt;
  SetUiPrompt(&prompt);
  TFormWaveLength form;
  form.resize(1200, 900);
  form.show();
  form.EditWaterDepth->setText("5");
  form.EditWavePeriod->setText("12");
  form.EditWaveHeight->setText("1");
  form.ButtonWaveLengthClick();
  form.CheckBoxAccelerationVectors->setChecked(true);
  form.CheckBoxParticleMovements->setVisible(true);
  form.CheckBoxParticleMovements->setChecked(true);
  QCoreApplication::processEvents();
  double t = 0;
  for (auto _ : state) {
    t += 0.1;
    form.InstantTime = t;
    form.Timer1Timer();
  }
  state.counters["arrows"] = static_cast<double>(form.Frame.Velocity[0].size() * 4 +
                                                 form.Frame.Acceleration[0].size() * 3);
  state.counters["orbit_points"] = static_cast<double>(form.Frame.Orbits.size());
  state.counters["theories"] =
      static_cast<double>(!form.Frame.Profiles[0].empty() + !form.Frame.Profiles[1].empty() +
                          !form.Frame.Profiles[2].empty() + !form.Frame.Profiles[3].empty());
  SetUiPrompt(nullptr);
}
BENCHMARK(BM_KinematicsFrame)->Unit(benchmark::kMillisecond);

TSpectrumValues FrfValues() {
  TSpectraInputTexts t;
  t.Type = 6;
  t.Hm0 = "2";
  t.Tp = "9";
  t.PeakEnhancement = "3.3";
  t.WaterDepth = "12";
  return CheckSpectrumInputs(t).Values;
}

void BM_StandardSpectraFRF(benchmark::State& state) {
  GravityAcc = 9.816;
  const TSpectrumValues v = FrfValues();
  for (auto _ : state) {
    TSpectrumResult r = ComputeStandardSpectrum(v, 1);
    benchmark::DoNotOptimize(r.Hm0);
  }
}
BENCHMARK(BM_StandardSpectraFRF)->Unit(benchmark::kMillisecond);

// vzeroupper where the processor has it: the upper halves of the vector registers are no longer
// in use, as in a process that has run no AVX code.
void ClearUpperVectorState() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx")) __asm__ volatile("vzeroupper" ::: "memory");
#endif
}

void CompareWithNumpy() {
  const std::string python = FindPeerPython("numpy");
  if (python.empty()) {
    std::printf("standard spectra: no python3 with numpy, no ratio\n");
    return;
  }
  GravityAcc = 9.816;
  const TSpectrumValues v = FrfValues();
  const int n = kStandardSpectraPoints;
  const double df = 6.0 / (n * v.Tp);
  std::vector<double> data(2 * static_cast<std::size_t>(n));
  const auto ourRun = [&] {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      data[static_cast<std::size_t>(i)] = i * df;
      data[static_cast<std::size_t>(n + i)] = FRFSpectrum(v.Height, v.Tp, v.Gamma, v.h, i * df);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  ourRun();
  const auto file = BenchTempFolder() / "frf.f64";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()),
             static_cast<std::streamsize>(data.size() * 8));
  const auto script = std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "standard_spectra.py";
  char args[256];
  std::snprintf(args, sizeof args, " %d %.17g %.17g %.17g %.17g 3", n, v.Tp, v.Gamma, v.h, 9.816);
  const std::string command = python + " " + script.string() + " " + file.string() + args;
  // Ours and numpy on both heaps one after the other in each round; medians over the rounds.
  // Ours as Qt's start left this thread (nothing after it clears the registers' upper halves),
  // warm, the median of three; then the rounds after a vzeroupper, which stays in force.
  std::vector<double> dirty;
  for (int k = 0; k < 3; ++k) dirty.push_back(ourRun());
  ClearUpperVectorState();
  constexpr int kRounds = 5;
  std::vector<double> clean, theirs[2];
  double maxrel = 0.0;
  for (int round = 0; round < kRounds; ++round) {
    clean.push_back(ourRun());
    for (int heap = 0; heap < 2; ++heap) {
      double seconds = NAN, rel = NAN;
      if (std::sscanf(RunPeer(PeerHeaps()[heap], command).c_str(), "seconds %lf maxrel %lf",
                      &seconds, &rel) != 2)
        continue;
      theirs[heap].push_back(seconds);
      maxrel = std::max(maxrel, rel);
    }
  }
  const double o = MedianOf(dirty), c = MedianOf(clean), t0 = MedianOf(theirs[0]),
               t1 = MedianOf(theirs[1]);
  std::printf(
      "FRF densities on %d frequencies (medians of %d interleaved rounds): numpy %.3f ms on the "
      "%s, %.3f ms on the %s; largest relative difference %.3g (%s)\n",
      n, kRounds, t0 * 1e3, PeerHeaps()[0].Name, t1 * 1e3, PeerHeaps()[1].Name, maxrel,
      theirs[0].empty() || !(maxrel <= 1e-12) ? "NOT equal to 1e-12" : "equal to 1e-12");
  std::printf(
      "  ours after a vzeroupper (as numpy's process runs): %.3f ms, ratio %.2f and %.2f (like "
      "for like)\n",
      c * 1e3, c / t0, c / t1);
  std::printf(
      "  ours before it, as Qt's start leaves the registers: %.3f ms, ratio %.2f and %.2f "
      "(%.1f times the time after a vzeroupper)\n",
      o * 1e3, o / t0, o / t1, o / c);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  KeepLargeArraysInTheHeap();  // as the program does at start
  QApplication app(qtArgc, qtArgv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  CompareWithNumpy();
  benchmark::Shutdown();
  return 0;
}
