// The irregular wave analysis chain on 16 channels of 1 h at 100 Hz (synthetic random waves):
// per channel the mean removed, the Welch spectrum (blocks of 4096, half overlap, 10 % cosine
// taper), the spectral parameters, the zero-down-crossing waves with their statistics and the
// moments of the elevation. The same work is then done by bench/irregular_chain.py with
// numpy/scipy when a python3 with both is found; both times (medians of five runs) and their
// ratio are printed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "numeric/spectrum.h"
#include "numeric/statistics.h"
#include "numeric/zero_crossing.h"

namespace {

constexpr int kChannels = 16;
constexpr std::int32_t kSamples = 360'000;  // 1 h at 100 Hz
constexpr double kSampleFreq = 100.0;
constexpr std::int32_t kBlock = 4096;
constexpr double kOverlap = 0.5;
constexpr double kTaper = 0.1;
constexpr double kFMin = 0.05;
constexpr double kFMax = 5.0;
constexpr int kRepetitions = 5;

// Random waves: 120 components with JONSWAP-like amplitudes (peak 0.6 Hz, Hm0 about 0.1 m) and
// random phases, a different set of phases per channel.
const TDynamicMatrix& Channels() {
  static const TDynamicMatrix data = [] {
    TDynamicMatrix rows(kChannels, TDynamicVector(kSamples));
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
    constexpr int kComponents = 120;
    constexpr double fp = 0.6, df = 0.0123;
    for (int c = 0; c < kChannels; ++c) {
      std::vector<std::complex<double>> z(kComponents), step(kComponents);
      for (int k = 0; k < kComponents; ++k) {
        const double f = 0.25 + k * df;
        const double r = fp / f;
        const double sigma = f <= fp ? 0.07 : 0.09;
        const double s =
            std::pow(r, 5) * std::exp(-1.25 * std::pow(r, 4)) *
            std::pow(3.3, std::exp(-(f - fp) * (f - fp) / (2 * sigma * sigma * fp * fp)));
        const double amplitude = 0.012 * std::sqrt(s);
        z[k] = std::polar(amplitude, phase(random));
        step[k] = std::polar(1.0, 2.0 * std::numbers::pi * f / kSampleFreq);
      }
      TDynamicVector& row = rows[c];
      for (std::int32_t i = 0; i < kSamples; ++i) {
        double sum = 0.01;  // a small offset for the mean removal to take out
        for (int k = 0; k < kComponents; ++k) {
          sum += z[k].real();
          z[k] *= step[k];
        }
        row[i] = sum;
      }
    }
    return rows;
  }();
  return data;
}

struct TChannelResult {
  double Hm0 = 0, Tp = 0, Hs = 0;
  int Waves = 0;
};

TChannelResult AnalyseChannel(const TDynamicVector& row, TDynamicVector& eta,
                              TDynamicVector& spectrum, TDynamicMatrix& waves) {
  TChannelResult r;
  const double mean = VectorMean(row, kSamples);
  eta.resize(row.size());
  for (std::size_t i = 0; i < row.size(); ++i) eta[i] = row[i] - mean;

  bool failed = false;
  const bool cancel = false;
  CalcSpectrumWelch({true, kSampleFreq, kOverlap, kTaper, kFMin, kFMax, kSamples, kBlock}, eta,
                    spectrum, failed, cancel);
  TSpectralParameters start;
  start.Tp = r.Tp;
  const TSpectralParameters sp =
      CalcSpectralParameters(kFMin, kFMax, kBlock, kSampleFreq, 0.0, 1025.0, spectrum, start);
  r.Hm0 = sp.Hm0;
  r.Tp = sp.Tp;

  bool stop = false;
  int n = 0;
  ZeroDownCrossingAnalysis(eta, eta, kSampleFreq, 0, waves, n, stop);
  TWaveStatistics st;
  CalcIndividualWaveStatistics(waves, n, st);
  r.Hs = st.Hs;
  r.Waves = n;

  CalcElevationStatistics(kSampleFreq, eta, st.EtaMin, st.EtaMax, st.eta_RMS, st.Skewness_beta1,
                          st.Kutosis_beta2, st.Atiltness_beta3);
  benchmark::DoNotOptimize(sp);
  benchmark::DoNotOptimize(st);
  return r;
}

TChannelResult gFirst;

void BM_IrregularChain(benchmark::State& state) {
  const TDynamicMatrix& data = Channels();
  TDynamicVector eta, spectrum;
  TDynamicMatrix waves;
  for (auto _ : state) {
    for (int c = 0; c < kChannels; ++c) {
      const TChannelResult r = AnalyseChannel(data[c], eta, spectrum, waves);
      if (c == 0) gFirst = r;
    }
  }
}

// The python3 that has numpy and scipy, or empty.
std::string FindPython() {
  for (const char* candidate : {"python3", "/usr/bin/python3"}) {
    const std::string probe =
        std::string(candidate) + " -c \"import numpy, scipy.signal, scipy.stats\" >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return candidate;
  }
  return {};
}

// Runs the numpy/scipy chain on the same channels: its median time in seconds, or NaN.
double RunPythonChain(std::string& line) {
  const std::string python = FindPython();
  const std::filesystem::path script =
      std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "irregular_chain.py";
  if (python.empty()) {
    line = "no python3 with numpy and scipy";
    return NAN;
  }
  if (!std::filesystem::exists(script)) {
    line = "script not found: " + script.string();
    return NAN;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "bench-chain-XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    line = "no temporary file";
    return NAN;
  }
  close(fd);
  {
    std::ofstream out(pattern, std::ios::binary);
    for (const TDynamicVector& row : Channels()) {
      out.write(reinterpret_cast<const char*>(row.data()),
                static_cast<std::streamsize>(row.size() * sizeof(double)));
    }
  }
  char command[2048];
  std::snprintf(command, sizeof command, "%s '%s' '%s' %d %d %g %d %g %g %g %g %d", python.c_str(),
                script.c_str(), pattern.c_str(), kChannels, kSamples, kSampleFreq, kBlock, kOverlap,
                kTaper, kFMin, kFMax, kRepetitions);
  double seconds = NAN;
  if (FILE* pipe = popen(command, "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
      line = buffer;
      if (!line.empty() && line.back() == '\n') line.pop_back();
      std::sscanf(buffer, "seconds %lf", &seconds);
    }
    pclose(pipe);
  }
  std::filesystem::remove(pattern);
  return seconds;
}

class TChainReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        seconds_ = run.GetAdjustedRealTime() / 1e3;  // reported in milliseconds
      }
    }
  }
  double Seconds() const { return seconds_; }

 private:
  double seconds_ = NAN;
};

}  // namespace

BENCHMARK(BM_IrregularChain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TChainReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::string line;
  const double python = RunPythonChain(line);
  const double ours = reporter.Seconds();
  std::printf("\nirregular chain, %d channels x %d samples at %g Hz (medians of %d runs)\n",
              kChannels, kSamples, kSampleFreq, kRepetitions);
  std::printf("  ours:        %.3f s   channel 1: Hm0 %.6f Hs %.6f waves %d\n", ours, gFirst.Hm0,
              gFirst.Hs, gFirst.Waves);
  std::printf("  numpy/scipy: %.3f s   %s\n", python, line.c_str());
  std::printf("  numpy/scipy / ours = %.1fx\n", python / ours);
  return 0;
}
