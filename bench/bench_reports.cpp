// The PDF of a 16-page irregular wave elevation report with the extra time series sheet, one hour
// at 100 Hz per page: build, prepare and write. Figures: seconds per page, PDF bytes per sheet.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <filesystem>

#include "analysis/timeseries/reports/elevation_reports.h"

namespace {

struct TRecords {
  TTimeSeriesAnalysisResultsInputWaveElevationArray in;
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray out;
  TRecords(int pages, int samples) {
    TTimeSeriesAnalysisResultsInputWaveElevationRecord r;
    r.FileName = "/data/flume/long_run.dat";
    r.FormatDataFile = "Marelog binary";
    r.SampleFreq = 100;
    r.LengthScale = 1;
    r.DoFreqDomainAnalysisElevation = r.DoTimeDomainAnalysisElevation = true;
    for (int c = 0; c < pages; ++c) {
      r.Gauge1ChannelNo.push_back(c + 1);
      r.Gauge1CalibFunction.push_back("0.05*X");
      r.WaterDepth.push_back(0.6);
    }
    in = {r};
    out.resize(1);
    out[0].resize(static_cast<std::size_t>(pages));
    std::uint32_t seed = 7;
    for (auto& o : out[0]) {
      o.SuccesfullFreqDomain = o.SuccesfullTimeDomain = true;
      o.DataNoInFFTBlock = 1024;
      for (int m = 0; m < 512; ++m) {
        const double f = m * 100.0 / 1024;
        o.SpectraArray.push_back(f > 0 ? 1e-3 * std::exp(-std::pow((f - 0.6) / 0.15, 2)) : 0);
      }
      o.NumOfWaves = 2000;
      for (int w = 0; w < 2000; ++w)
        o.ArrayWaveDistribution.push_back({1.2 + 1e-4 * w, 0.01 + 5e-5 * w});
      o.EtaArray.resize(static_cast<std::size_t>(samples));
      for (int k = 0; k < samples; ++k) {
        seed = seed * 1664525u + 1013904223u;
        o.EtaArray[static_cast<std::size_t>(k)] =
            static_cast<float>(0.05 * std::sin(k * 0.0628) + 0.02 * std::sin(k * 0.21) +
                               0.005 * ((seed >> 8) / 16777216.0 - 0.5));
      }
    }
  }
};

void BM_IrregularReportPdf(benchmark::State& state) {
  const int pages = 16;
  const TRecords records(pages, 360000);
  const std::string pdf = (std::filesystem::temp_directory_path() / "bench_reports.pdf").string();
  for (auto _ : state) {
    TElevationReportSources s;
    s.InputArray = &records.in;
    s.Irregular = &records.out;
    s.NoPages = pages;
    s.ShowTimeSeries = true;
    s.ProjectInfo.Title = s.ProjectInfo.DrawnBy = s.ProjectInfo.Date = s.ProjectInfo.Remarks = {""};
    const auto report = BuildElevationReport(s);
    report->ExportPdf(pdf);
  }
  const double bytes = static_cast<double>(std::filesystem::file_size(pdf));
  state.counters["s_per_page"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * pages,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["pdf_bytes_per_sheet"] = bytes / (2 * pages);
  std::filesystem::remove(pdf);
}
BENCHMARK(BM_IrregularReportPdf)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
