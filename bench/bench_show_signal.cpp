// The Show Sampled Signal window on a KVX set of 8 channels of 2·10^6 samples: reading the file
// with the load-signal worker, plotting "All" (one page of everything), then 100 zoom steps at
// full view and 100 at a tenth of it, each with its replot and the mean and RMS of every
// channel. The mean and standard deviation of the same stretches are then computed by
// bench/show_signal_stats.py with numpy (when a python3 with numpy is found) and compared with
// ours (largest relative difference), with numpy's time beside ours.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_folder.h"
#include "calibration/forms/form_show_sampled_signal.h"
#include "calibration/signal_pages.h"
#include "datafiles/file_recognition.h"
#include "datafiles/kvx_channel_files.h"
#include "python_peer.h"

namespace {

constexpr int kChannels = 8;
constexpr int kSamples = 2000000;
constexpr double kSampleFreq = 100.0;
constexpr int kZoomSteps = 100;

std::filesystem::path BenchFolder() { return BenchTempFolder(); }

// The KVX set (written once): per channel an offset, a slow sine and noise, in volts.
std::string File() {
  static const std::string file = [] {
    const std::string name = (BenchFolder() / "eight.kvx").string();
    std::mt19937 gen(5);
    std::normal_distribution<double> noise(0.0, 0.1);
    ChannelArray channels(kChannels);
    TDynamicMatrix data(kChannels, TDynamicVector(kSamples));
    for (int c = 0; c < kChannels; ++c) {
      channels[c].ChannelNo = c + 1;
      channels[c].RangeVolt = 10.0;
      channels[c].CalibFunction = "X";
      for (int i = 0; i < kSamples; ++i)
        data[c][i] = 1.0 + 0.5 * c +
                     2.0 * std::sin(2 * std::numbers::pi * (0.05 + 0.01 * c) * i / kSampleFreq) +
                     noise(gen);
    }
    bool clipped = false;
    std::atomic<double> progress{0};
    WriteKVXDataFile(name, "bench", kSampleFreq, {}, channels, data, clipped, progress);
    return name;
  }();
  return file;
}

double Seconds(QElapsedTimer& t) { return t.nsecsElapsed() * 1e-9; }

struct TRun {
  double Read = 0, Plot = 0, Window = 0, ZoomFull = 0, ZoomTenth = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> Stretches;
  std::vector<std::pair<double, double>> Ours;  // per stretch and channel: mean, RMS
  double OurStatsSeconds = 0;
  TDynamicMatrixSingle Data;
};

TRun RunWindow() {
  TRun run;
  TFormShowSampledSignal form;
  form.resize(1280, 900);
  form.show();
  form.EditDataFiles->setText(QString::fromStdString(File()));
  form.EditDataFilesExit();
  form.EditSampleFreq->setText("100");
  form.EditSampleFreqExit();
  QElapsedTimer t;
  t.start();
  form.ButtonPlotClick();
  // The window's own 300 ms poll is bypassed here: the read is timed to its end.
  while (form.Running() && form.Data.empty()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!form.Running()) break;
  }
  while (form.Running()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  run.Window = Seconds(t);
  if (form.Chart1->SeriesCount() != kChannels) {
    std::printf("show signal: the plot failed\n");
    return run;
  }
  // The read alone: the same worker on the same file, polled every millisecond.
  t.restart();
  {
    auto worker = MakeWorker<TCalcSingleFileLoadSignal>(form.Settings);
    worker->PassParametersToThread(File(), form.Model.FileTestParameters.FormatDataFile, 0, 0,
                                   form.Model.FileTestParameters.Channel,
                                   form.Model.Gauge1ChannelNo[0], form.Model.Gauge1CalibFunction[0],
                                   false, form.Model.Offset[0]);
    worker->Start();
    TDynamicMatrix rows;
    bool ok = false;
    std::string error;
    while (!worker->PickResults(rows, ok, error))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  run.Read = Seconds(t);
  // The plot of everything after the read.
  t.restart();
  form.PlotPage(0, kAllDataPerPage);
  run.Plot = Seconds(t);

  const double T = (kSamples - 1) / kSampleFreq;
  // Every step shows another range (an unchanged range would draw nothing new).
  const auto zoom = [&](double view, double& seconds) {
    t.restart();
    for (int k = 0; k < kZoomSteps; ++k) {
      const double width = view - 0.01 * (k + 1);
      const double t0 = (T - width) * k / kZoomSteps;
      form.ZoomTo(t0, t0 + width);  // replot and mean/RMS of every channel
      const std::int64_t a = static_cast<std::int64_t>(std::nearbyint(t0 * kSampleFreq));
      const std::int64_t b = std::min<std::int64_t>(
          kSamples - 1, static_cast<std::int64_t>(std::nearbyint((t0 + width) * kSampleFreq)));
      run.Stretches.push_back({a, b});
    }
    seconds = Seconds(t) / kZoomSteps;
  };
  zoom(T, run.ZoomFull);
  zoom(T / 10, run.ZoomTenth);
  run.Data = form.Data;
  t.restart();
  for (const auto& [a, b] : run.Stretches)
    for (const auto& row : run.Data) {
      const TStretchStats s = StretchStatsOfIndexes(row.data(), kSamples, a, b);
      run.Ours.push_back({s.Mean, s.RMS});
    }
  run.OurStatsSeconds = Seconds(t);
  return run;
}

void CompareWithNumpy(const TRun& run) {
  const std::string python = FindPeerPython("numpy");
  if (python.empty() || run.Data.empty()) {
    std::printf("show signal: no python3 with numpy, no comparison\n");
    return;
  }
  const auto samples = BenchFolder() / "eight.f32";
  const auto stretches = BenchFolder() / "stretches.i64";
  {
    std::ofstream out(samples, std::ios::binary);
    for (const auto& row : run.Data)
      out.write(reinterpret_cast<const char*>(row.data()), row.size() * sizeof(float));
    std::ofstream s(stretches, std::ios::binary);
    for (const auto& [a, b] : run.Stretches) {
      s.write(reinterpret_cast<const char*>(&a), 8);
      s.write(reinterpret_cast<const char*>(&b), 8);
    }
  }
  const auto script = std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "show_signal_stats.py";
  const std::string command = python + " " + script.string() + " " + samples.string() + " " +
                              std::to_string(kChannels) + " " + std::to_string(kSamples) + " " +
                              stretches.string() + " 3";
  // numpy on both heaps; its values are the same on both, so the first run's are compared.
  std::vector<std::pair<double, double>> theirs;
  double seconds[2] = {NAN, NAN};
  for (int heap = 0; heap < 2; ++heap) {
    const std::string out = RunPeer(PeerHeaps()[heap], command);
    const char* at = out.c_str();
    double m = 0, s = 0;
    int used = 0;
    std::vector<std::pair<double, double>> values;
    while (std::sscanf(at, "%lf %lf%n", &m, &s, &used) == 2) {
      values.push_back({m, s});
      at += used;
    }
    if (std::sscanf(at, " seconds %lf", &seconds[heap]) != 1) seconds[heap] = NAN;
    if (heap == 0) theirs = std::move(values);
  }
  if (theirs.size() != run.Ours.size()) {
    std::printf("show signal: numpy gave %zu values for %zu\n", theirs.size(), run.Ours.size());
    return;
  }
  double worstMean = 0, worstStd = 0;
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    worstMean = std::max(worstMean, std::fabs(run.Ours[i].first - theirs[i].first) /
                                        std::max(std::fabs(theirs[i].first), 1e-300));
    worstStd = std::max(worstStd, std::fabs(run.Ours[i].second - theirs[i].second) /
                                      std::max(std::fabs(theirs[i].second), 1e-300));
  }
  for (int heap = 0; heap < 2; ++heap)
    std::printf(
        "  mean/RMS of %zu stretches x %d channels, numpy on the %s%s: ours %.3f s  numpy %.3f s  "
        "ratio %.2f\n",
        run.Stretches.size(), kChannels, PeerHeaps()[heap].Name,
        heap == 1 ? " (like for like)" : "", run.OurStatsSeconds, seconds[heap],
        seconds[heap] / run.OurStatsSeconds);
  std::printf("  largest relative difference to numpy: mean %.2e  std %.2e (aim 1e-12)\n",
              worstMean, worstStd);
}

// The statistics alone over one channel's whole length.
void BM_StretchStats(benchmark::State& state) {
  std::vector<float> x(kSamples);
  std::mt19937 gen(1);
  std::normal_distribution<float> noise(1.0f, 0.3f);
  for (float& v : x) v = noise(gen);
  for (auto _ : state) {
    const TStretchStats s = StretchStatsOfIndexes(x.data(), kSamples, 0, kSamples - 1);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_StretchStats)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  KeepLargeArraysInTheHeap();  // as the program does at start
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const TRun run = RunWindow();
  std::printf("show signal, %d channels x 2*10^6 samples (KVX):\n", kChannels);
  std::printf("  read %.3f s   plot \"All\" %.3f s (aim < 2 s)   whole window run %.3f s\n",
              run.Read, run.Plot, run.Window);
  std::printf("  zoom step at full view %.1f ms (aim < 100 ms), at a tenth %.1f ms (aim < 20 ms)\n",
              run.ZoomFull * 1e3, run.ZoomTenth * 1e3);
  CompareWithNumpy(run);
  benchmark::Shutdown();
  return 0;
}
