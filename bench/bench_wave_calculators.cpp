// Wave calculators: one animation frame of the Wave Kinematics window drawn offscreen with all
// four theories, velocity and acceleration arrows and the orbits (aim: under 30 ms, so that 10
// frames a second hold), and one Standard Spectra calculation of the FRF type (20000 points, a
// wave length per density; aim: under 100 ms). The FRF densities are then evaluated by numpy on
// the same frequencies (bench/standard_spectra.py, when a python3 with numpy is found), timed and
// compared in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "numeric/standard_spectra.h"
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

std::string Python() {
  for (const char* candidate : {"python3", "/usr/bin/python3"}) {
    const std::string probe = std::string(candidate) + " -c \"import numpy\" >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return candidate;
  }
  return {};
}

void CompareWithNumpy() {
  const std::string python = Python();
  if (python.empty()) {
    std::printf("standard spectra: no python3 with numpy, no ratio\n");
    return;
  }
  GravityAcc = 9.816;
  const TSpectrumValues v = FrfValues();
  const int n = kStandardSpectraPoints;
  const double df = 6.0 / (n * v.Tp);
  std::vector<double> data(2 * static_cast<std::size_t>(n));
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    data[static_cast<std::size_t>(i)] = i * df;
    data[static_cast<std::size_t>(n + i)] = FRFSpectrum(v.Height, v.Tp, v.Gamma, v.h, i * df);
  }
  const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const auto file = std::filesystem::temp_directory_path() / "bench_wave_calculators_frf.f64";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()),
             static_cast<std::streamsize>(data.size() * 8));
  const auto script = std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "standard_spectra.py";
  char args[256];
  std::snprintf(args, sizeof args, " %d %.17g %.17g %.17g %.17g 5", n, v.Tp, v.Gamma, v.h, 9.816);
  const std::string command = python + " " + script.string() + " " + file.string() + args;
  double theirs = NAN, maxrel = NAN;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    if (std::fscanf(pipe, "seconds %lf maxrel %lf", &theirs, &maxrel) != 2) theirs = maxrel = NAN;
    pclose(pipe);
  }
  std::filesystem::remove(file);
  std::printf(
      "FRF densities on %d frequencies: ours %.3f ms, numpy %.3f ms, ratio %.2f, largest "
      "relative difference %.3g (%s)\n",
      n, ours * 1e3, theirs * 1e3, ours / theirs, maxrel,
      maxrel <= 1e-12 ? "equal to 1e-12" : "NOT equal to 1e-12");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  CompareWithNumpy();
  benchmark::Shutdown();
  return 0;
}
