#pragma once
// Fixtures of the elevation worker tests: binary data files written from rows of samples, the
// input record of a typical irregular-wave run, and a synchronous run of the worker's steps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "analysis/timeseries/elevation_worker.h"
#include "analysis/timeseries/timeseries_records.h"
#include "testing/test_support.h"

namespace marelog::testing {

// A folder of its own per test, removed at the end.
class TTempFolder {
 public:
  TTempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() / ("marelog_elev_" + std::to_string(::getpid()) +
                                                      "_" + std::string(info ? info->name() : "x"));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A binary data file without header lines: record r holds Rows[c][r] for channel c + 1.
inline void WriteBinaryDataFile(const std::string& FileName, const TDynamicMatrix& Rows) {
  std::string bytes;
  const auto word = [&](std::uint16_t w) {
    bytes += static_cast<char>(w & 0xFF);
    bytes += static_cast<char>(w >> 8);
  };
  word(1);
  word(static_cast<std::uint16_t>(Rows.size()));
  const std::size_t n = Rows.empty() ? 0 : Rows[0].size();
  bytes.reserve(bytes.size() + 4 * n * Rows.size());
  for (std::size_t r = 0; r < n; ++r) {
    for (const auto& row : Rows) {
      const float v = static_cast<float>(row[r]);
      char b[4];
      std::memcpy(b, &v, 4);
      bytes.append(b, 4);
    }
  }
  std::ofstream out(FileName, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sum of cosines a_k cos(2 pi f_k t + phi_k) at SampleFreq.
inline TDynamicVector SumOfCosines(std::size_t N, double SampleFreq,
                                   const std::vector<std::array<double, 3>>& Components) {
  TDynamicVector x(N, 0.0);
  for (const auto& [a, f, phi] : Components) {
    const double w = 2.0 * std::numbers::pi * f / SampleFreq;
    for (std::size_t i = 0; i < N; ++i) x[i] += a * std::cos(w * static_cast<double>(i) + phi);
  }
  return x;
}

// An irregular-wave run of the binary file on NCh channels (numbers 1 .. NCh), both analyses,
// every size automatic, no band-pass, no skipping.
inline TTimeSeriesAnalysisResultsInputWaveElevationRecord IrregularInput(const std::string& File,
                                                                         double SampleFreq,
                                                                         int NCh) {
  TTimeSeriesAnalysisResultsInputWaveElevationRecord in;
  in.DataType = 0;
  in.WaveType = 0;
  in.DoFreqDomainAnalysisElevation = true;
  in.DoTimeDomainAnalysisElevation = true;
  in.FileName = File;
  in.FormatDataFile = "Binary";
  in.LengthScale = 1.0;
  in.SampleFreq = SampleFreq;
  in.Density = 1000.0;
  for (int c = 1; c <= NCh; ++c) {
    in.Gauge1ChannelNo.push_back(c);
    in.Gauge1CalibFunction.push_back("X");
    in.WaterDepth.push_back(1.0);
    in.ElevationPressure.push_back(0.0);
    in.Offset.push_back(0.0);
  }
  in.AutomaticDataNoInFFTBlock = true;
  in.DataNoInFFTBlock = 1024;
  in.Overlap = 0.5;
  in.TaperWidth = 0.1;
  in.AutomaticFilterConstElevation = true;
  in.AutomaticGFWindowSize = true;
  in.AutomaticHilbertFilterLength = true;
  in.RegularAnalysisOrder = 5;
  return in;
}

using TElevationWorker = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations;

// The worker's steps for every channel on the calling thread, as CalcSingleFile runs them.
inline void RunSynchronously(TElevationWorker& Worker) {
  Worker.BeginFile();
  bool ok = true;
  for (std::size_t i = 0; i < Worker.ChannelCount() && ok; ++i) ok = Worker.CalcChannel(i);
  Worker.CalcSuccesFull.store(ok);
}

// Waits (within a generous deadline) until the worker has finished.
inline ::testing::AssertionResult WaitFinished(const TElevationWorker& Worker) {
  return marelog::testing::WaitUntil([&] { return Worker.IsFinished(); }, "the worker to finish");
}

}  // namespace marelog::testing
