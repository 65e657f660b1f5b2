// The irregular reflection report with its extra time series page: 16 data files of 1 h at
// 100 Hz each, built, then written as PDF. Prints the time per file and the PDF size per sheet.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <filesystem>

#include "analysis/reflection/reports/reflection_report.h"

namespace {

// Fills input and result records with analytic spectra, wave lists and elevation series, then
// measures turning them into a PDF report. The fixture is built once, and the report source refers
// to it by pointer. Each iteration builds the report anew and saves it over the same temporary
// file, whose size gives the second counter. A Qt application has to exist before any of this
// runs, so main creates it ahead of the benchmarks.
constexpr int kFiles = 16;
constexpr int kSamples = 3600 * 100;

// In and Out are parallel: entry f of both describes the same file, so they must be filled in
// step.
struct TFixture {
  TReflectionAnalysisResultsInputArray In;
  TReflectionAnalysisIrregularResultsOutputArray Out;
  TFixture() {
    for (int f = 0; f < kFiles; ++f) {
      TReflectionAnalysisResultsInputRecord in;
      in.FileName = "/lab/flume/test_" + std::to_string(f + 1) + ".dat";
      in.FormatDataFile = "ASCII";
      in.SampleFreq = 100.0;
      in.WaterDepth = 0.6;
      in.LengthScale = 1.0;
      in.NoGauges = 3;
      in.GaugeChannelNo = {1, 2, 3};
      in.GaugeCalibFunction = {"0.05*X", "0.05*X", "0.05*X"};
      in.DistanceGauges1N = {0.3, 0.75};
      in.DoFreqDomainAnalysis = in.DoTimeDomainAnalysis = true;
      In.push_back(in);
      TReflectionAnalysisIrregularResultsOutputRecord out;
      out.SuccesfullFreqDomain = out.SuccesfullTimeDomain = true;
      out.DataNoInFFTBlock = 1024;
      for (int j = 0; j < 513; ++j) {
        const double fr = j * 100.0 / 1024;
        out.IncidentArray.push_back(1e-3 * std::exp(-std::pow((fr - 0.6) / 0.15, 2)));
        out.ReflectedArray.push_back(1e-4 * std::exp(-std::pow((fr - 0.6) / 0.15, 2)));
      }
      out.NumOfWaves_I = out.NumOfWaves_R = 2000;
      out.Hm_I = 0.06;
      out.Hm0_I = 0.1;
      // The 2000 entries match the wave counts set above; the second value climbs from 0.01 to
      // 0.2099.
      for (int w = 0; w < 2000; ++w) out.ArrayWaveDistribution.push_back({1.6, 0.01 + 1e-4 * w});
      out.EtaiArray.resize(kSamples);
      out.EtaArray.resize(kSamples);
      for (int j = 0; j < kSamples; ++j) {
        const double t = j / 100.0;
        // Adding f to the phase gives each file a different series.
        out.EtaiArray[j] =
            static_cast<float>(0.05 * std::sin(3.9 * t) + 0.02 * std::sin(5.1 * t + f));
        out.EtaArray[j] = out.EtaiArray[j] * 1.3f;
      }
      Out.push_back(std::move(out));
    }
  }
};

void BM_IrregularReportWithExtraPageToPdf(benchmark::State& state) {
  // Static, so the fixture is built before the timed loop and outlives the pointers stored in s.
  static const TFixture fixture;
  TReflectionReportSource s;
  s.InputArray = &fixture.In;
  s.IrregularOutput = &fixture.Out;
  s.Range = ReflectionReportRange(1, kFiles, kFiles);
  s.ShowExtraTimeSeriesPage = true;
  s.ProjectInfoTitle = s.ProjectInfoDrawnBy = s.ProjectInfoDate = s.ProjectInfoRemarks =
      TDynamicVectorString(kFiles, "x");
  const auto pdf = std::filesystem::temp_directory_path() / "bench_reflection_report.pdf";
  double bytes = 0;
  for (auto _ : state) {
    auto report = TReflectionReport::Build(s);
    report->SavePdf(pdf.string());
    bytes = static_cast<double>(std::filesystem::file_size(pdf));
  }
  // The rate is files per second and kInvert turns it into seconds per file: 2 iterations make 32
  // files, so 64 s would show as 2.
  state.counters["s_per_file"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFiles,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Counts two sheets per file, the report sheet and the extra time series page, hence 32 sheets
  // for 16 files.
  state.counters["MB_per_sheet"] = bytes / (2.0 * kFiles) / 1e6;
  std::filesystem::remove(pdf);
}
BENCHMARK(BM_IrregularReportWithExtraPageToPdf)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QApplication constructor, which picks the platform plugin; offscreen lets the
  // report be drawn without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
