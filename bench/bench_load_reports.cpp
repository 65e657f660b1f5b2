// The force-and-moment report of 16 data files of 1 h at 100 Hz (3.6e5 samples each, two scatter
// charts of every sample per page): building the pages, then preparing and writing the PDF.
// Prints seconds per page and PDF bytes per page.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <cmath>
#include <filesystem>
#include <random>

#include "analysis/timeseries/reports/force_moment_report.h"
#include "bench_folder.h"

namespace {

// The counters divide by this number, so a page in the figures means one data file.
constexpr int kFiles = 16;
// Has to agree with the 100 Hz used below: 360000 / 100 = 3600 s of record.
constexpr int kSamples = 360000;

// Parallel arrays: index f in In, in Out and in each list of Info belongs to the same file.
struct TRecords {
  TTimeSeriesAnalysisResultsInputForceMomentArray In;
  TTimeSeriesAnalysisResultsOutputForceMomentArray Out;
  TReportProjectInfo Info;
};

// An irregular force with noise and a moment of a wandering point of attack.
const TRecords& Records() {
  // Built on the first call only and then shared by the three benchmarks, which fetch it before
  // their timed loops, so generating the samples stays out of the figures.
  static const TRecords r = [] {
    TRecords r;
    // The fixed seed gives the same records on every run, which keeps runs comparable.
    std::mt19937_64 rng(7);
    std::normal_distribution<double> noise(0.0, 0.3);
    for (int f = 0; f < kFiles; ++f) {
      TTimeSeriesAnalysisResultsInputForceMomentRecord in;
      in.FileName = "/lab/project/series/file" + std::to_string(f) + ".dat";
      in.FormatDataFile = "ASCII";
      in.SampleFreq = 100;
      in.LengthScale = 1;
      in.Gauge1CalibFunctionForcesAndMoments = "0.5*X";
      in.Gauge2CalibFunctionForcesAndMoments = "0.25*X";
      TTimeSeriesAnalysisResultsOutputForceMomentRecord o;
      o.SuccesfullTimeDomain = true;
      o.TimeSeriesForceArray.resize(kSamples);
      o.TimeSeriesMomentArray.resize(kSamples);
      for (int s = 0; s < kSamples; ++s) {
        const double t = s / 100.0;
        // The file number shifts the phase of the slow sine, so the files differ in more than
        // their noise.
        const double force = 40 * std::sin(0.9 * t + f) + 15 * std::sin(2.3 * t) + 5 * noise(rng);
        // The arm swings between 0.35 and 0.45, plus a little noise, so the moment follows the
        // force without being an exact multiple of it.
        const double arm = 0.4 + 0.05 * std::sin(0.05 * t) + 0.01 * noise(rng);
        o.TimeSeriesForceArray[static_cast<std::size_t>(s)] = static_cast<float>(force);
        o.TimeSeriesMomentArray[static_cast<std::size_t>(s)] = static_cast<float>(force * arm);
      }
      // The peaks are straight ramps, not extremes searched in the series: the force minima run
      // from -60 to -60 + 2499 * 0.02 = -10.02, the maxima mirror them.
      for (int p = 0; p < 2500; ++p) {
        o.MinForceArray.push_back({-60.0 + p * 0.02});
        o.MaxForceArray.push_back({60.0 - p * 0.02});
        o.MinMomentArray.push_back({-25.0 + p * 0.008});
        o.MaxMomentArray.push_back({25.0 - p * 0.008});
      }
      // The counts repeat the lengths of the peak arrays filled above; change them together with
      // the loop bound.
      o.NumOfMinPeaksForces = o.NumOfMaxPeaksForces = 2500;
      o.NumOfMinPeaksMoments = o.NumOfMaxPeaksMoments = 2500;
      r.In.push_back(in);
      r.Out.push_back(o);
      r.Info.Title.push_back("Bench");
      r.Info.DrawnBy.push_back("bench");
      r.Info.Date.push_back("2026-12-15");
      r.Info.Remarks.push_back("");
    }
    return r;
  }();
  return r;
}

// The parts: building the pages alone, and building with the chart pictures and the prepared
// sheets of the PDF export (everything but writing the file).
void BM_ForceMomentReport16FilesBuild(benchmark::State& state) {
  const TRecords& r = Records();
  for (auto _ : state) {
    auto report = BuildForceMomentReport(0, kFiles, r.In, r.Out, r.Info);
    benchmark::DoNotOptimize(report.get());
  }
  // kIsRate divides the page count by the measured time and kInvert turns the result over: one
  // iteration of 8 s gives 8 / 16 = 0.5 s per page.
  state.counters["s_per_page"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFiles,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// A fixed single iteration keeps the library from repeating a slow pass to reach its minimum time.
BENCHMARK(BM_ForceMomentReport16FilesBuild)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ForceMomentReport16FilesPrepared(benchmark::State& state) {
  const TRecords& r = Records();
  for (auto _ : state) {
    auto report = BuildForceMomentReport(0, kFiles, r.In, r.Out, r.Info);
    report->PreparePDFExport();
    const TPreparedReport prepared = report->PrepareReport();
    benchmark::DoNotOptimize(prepared.Pages.size());
    // Clearing is timed too, as is the destruction of the prepared sheets and the report at the
    // end of the pass.
    report->ClearPDFExport();
  }
  state.counters["s_per_page"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFiles,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ForceMomentReport16FilesPrepared)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ForceMomentReport16FilesToPdf(benchmark::State& state) {
  const TRecords& r = Records();
  const std::string pdf = (BenchTempFolder() / "load_reports.pdf").string();
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    auto report = BuildForceMomentReport(0, kFiles, r.In, r.Out, r.Info);
    report->ExportPdf(pdf);
    // Throws if the export left no file, so a missing PDF cannot pass as a size of 0.
    bytes = std::filesystem::file_size(pdf);
  }
  std::filesystem::remove(pdf);
  state.counters["s_per_page"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFiles,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["pdf_bytes_per_page"] = static_cast<double>(bytes) / kFiles;
}
BENCHMARK(BM_ForceMomentReport16FilesToPdf)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QApplication, whose constructor picks the platform plugin; offscreen needs no
  // display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
