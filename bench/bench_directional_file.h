#pragma once
// The six-gauge star array's file of a synthetic short-crested sea (20 Hz, mean direction 30°,
// s = 10, 0.2 to 4 Hz) that the 3D analysis benchmarks analyse, and the worker input that runs
// the BDM and MLM estimators (or only the cross spectra) over it with a band-pass of 0.2 to 4 Hz.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>

#include "analysis/directional/directional_test_sea.h"
#include "analysis/directional/directional_worker.h"
#include "bench_folder.h"
#include "datafiles/ascii_samples.h"

struct TBenchDirectionalFile {
  static constexpr double kSampleFreq = 20.0;
  std::string Name;
  WaveGaugeRecordArray Gauges;

  // At most Samples scans (the synthesis gives 65,536) in BenchTempFolder()/FileName.
  TBenchDirectionalFile(const std::string& FileName, std::size_t Samples) {
    using namespace directional_test;
    TSea sea;
    sea.SampleFreq = kSampleFreq;
    sea.Samples = 65536;
    sea.Theta0 = 30.0 * std::numbers::pi / 180.0;
    sea.S = 10.0;
    sea.FMin = 0.2;
    sea.FMax = 4.0;
    Gauges = {Gauge(0, 0.0, 0.0),  Gauge(0, 0.5, 0.0),   Gauge(0, 0.15, 0.48),
              Gauge(0, -0.4, 0.3), Gauge(0, -0.4, -0.3), Gauge(0, 0.15, -0.48)};
    TDynamicMatrix signals = Synthesise(sea, Gauges);
    for (auto& s : signals) s.resize(std::min(Samples, s.size()));
    for (std::size_t g = 0; g < Gauges.size(); ++g) {
      Gauges[g].ChannelNo = static_cast<std::int32_t>(g + 1);
      Gauges[g].CalibFunction = "1.0*X";
    }
    Name = (BenchTempFolder() / FileName).string();
    std::atomic<double> progress{0.0};
    bool error = false;
    WriteAsciiDataFile(Name, sea.SampleFreq, false, {}, signals, progress, error);
  }
  ~TBenchDirectionalFile() { std::filesystem::remove(Name); }
  TBenchDirectionalFile(const TBenchDirectionalFile&) = delete;
  TBenchDirectionalFile& operator=(const TBenchDirectionalFile&) = delete;
};

inline T3DWaveAnalysisResultsInputRecord BenchDirectionalInput(const TBenchDirectionalFile& File,
                                                               bool Estimators) {
  T3DWaveAnalysisResultsInputRecord in = directional_test::SeaAnalysisInput(
      File.Name, "ASCII", File.Gauges, TBenchDirectionalFile::kSampleFreq);
  in.DoBDMAnalysis = in.DoMLMAnalysis = Estimators;
  in.CutOffLowBoundLimit = 0.2;
  in.CutOffTopBoundLimit = 4.0;
  in.AutomaticDataNoInFFTBlock = true;
  in.BDMDirNo = 72;
  in.MLM_Range = {{0.0, std::numbers::pi, 0.0}, {1, 50, 0.0}, {0, 1, 0.0}};
  return in;
}
