// The PDF of a 16-page irregular wave elevation report with the extra time series sheet, one hour
// at 100 Hz per page: build, prepare and write. Figures: seconds per page, PDF bytes per sheet.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <filesystem>

#include "analysis/reflection/reports/reflection_report.h"
#include "analysis/timeseries/reports/elevation_reports.h"
#include "bench_folder.h"

namespace {

// Test data for the elevation report: one input record whose per-gauge lists get one entry per
// page, and one output per gauge under out[0]. Entry c of the input lists belongs to out[0][c], so
// both must keep the same length.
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
    // The fixed seed gives the same samples in every run. It is declared outside the gauge loop,
    // so the noise goes on from gauge to gauge and the pages differ.
    std::uint32_t seed = 7;
    for (auto& o : out[0]) {
      o.SuccesfullFreqDomain = o.SuccesfullTimeDomain = true;
      o.DataNoInFFTBlock = 1024;
      // 512 bins of 100/1024 Hz (about 0.098 Hz) reach 49.9 Hz. The bell peaks at 0.6 Hz, nearest
      // to bin 6 (0.586 Hz), and bin 0 is set to exactly zero.
      for (int m = 0; m < 512; ++m) {
        const double f = m * 100.0 / 1024;
        o.SpectraArray.push_back(f > 0 ? 1e-3 * std::exp(-std::pow((f - 0.6) / 0.15, 2)) : 0);
      }
      o.Statistics.NumOfWaves = 2000;
      // Both values of a pair rise with w: the first from 1.2 to just under 1.4, the second from
      // 0.01 to just under 0.11. The count matches NumOfWaves.
      for (int w = 0; w < 2000; ++w)
        o.ArrayWaveDistribution.push_back({1.2 + 1e-4 * w, 0.01 + 5e-5 * w});
      o.EtaArray.resize(static_cast<std::size_t>(samples));
      for (int k = 0; k < samples; ++k) {
        // Unsigned overflow wraps modulo 2^32, which the generator relies on. The upper 24 bits
        // divided by 2^24 lie in [0, 1), so the noise added below stays within ±0.0025.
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
  // Built before the timed loop, so filling the samples does not count. The report sources below
  // hold pointers to its members, so it must outlive the reports.
  const TRecords records(pages, 360000);
  const std::string pdf = (BenchTempFolder() / "reports.pdf").string();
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
  // The rate is pages per second and kInvert turns it into seconds per page: 2 iterations of 16
  // pages in 16 s give 32/16 = 2, inverted 0.5.
  state.counters["s_per_page"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * pages,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Each page also has its time series sheet, so 16 pages make 32 sheets.
  state.counters["pdf_bytes_per_sheet"] = bytes / (2 * pages);
  std::filesystem::remove(pdf);
}
BENCHMARK(BM_IrregularReportPdf)->Unit(benchmark::kSecond)->Iterations(2);

// The irregular reflection report with its extra time series page: 16 data files of 1 h at
// 100 Hz, built and written as PDF. Figures: seconds per file, PDF megabytes per sheet.
constexpr int kReflectionFiles = 16;
constexpr int kReflectionSamples = 3600 * 100;

// In[f] and Out[f] describe the same file, so both arrays are filled in step.
struct TReflectionFixture {
  TReflectionAnalysisResultsInputArray In;
  TReflectionAnalysisIrregularResultsOutputArray Out;
  TReflectionFixture() {
    for (int f = 0; f < kReflectionFiles; ++f) {
      TReflectionAnalysisResultsInputRecord in;
      in.FileName = "/lab/flume/test_" + std::to_string(f + 1) + ".dat";
      in.FormatDataFile = "ASCII";
      in.SampleFreq = 100.0;
      in.WaterDepth = 0.6;
      in.LengthScale = 1.0;
      in.NoGauges = 3;
      in.GaugeChannelNo = {1, 2, 3};
      in.GaugeCalibFunction = {"0.05*X", "0.05*X", "0.05*X"};
      // Three gauges have two distances, one fewer than the channel and calibration lists.
      in.DistanceGauges1N = {0.3, 0.75};
      in.DoFreqDomainAnalysis = in.DoTimeDomainAnalysis = true;
      In.push_back(in);
      TReflectionAnalysisIrregularResultsOutputRecord out;
      out.SuccesfullFreqDomain = out.SuccesfullTimeDomain = true;
      out.DataNoInFFTBlock = 1024;
      // Here the bins run to 512 inclusive (1024/2 + 1), so the last lies at 50 Hz, half the
      // sample rate.
      for (int j = 0; j < 513; ++j) {
        const double fr = j * 100.0 / 1024;
        out.IncidentArray.push_back(1e-3 * std::exp(-std::pow((fr - 0.6) / 0.15, 2)));
        out.ReflectedArray.push_back(1e-4 * std::exp(-std::pow((fr - 0.6) / 0.15, 2)));
      }
      out.StatisticsI.NumOfWaves = out.StatisticsR.NumOfWaves = 2000;
      out.StatisticsI.Hm = 0.06;
      out.SpectralI.Hm0 = 0.1;
      for (int w = 0; w < 2000; ++w) out.ArrayWaveDistribution.push_back({1.6, 0.01 + 1e-4 * w});
      out.EtaiArray.resize(kReflectionSamples);
      out.EtaArray.resize(kReflectionSamples);
      for (int j = 0; j < kReflectionSamples; ++j) {
        const double t = j / 100.0;
        // The file number shifts the second sine by f radians, so the curves differ between files.
        out.EtaiArray[j] =
            static_cast<float>(0.05 * std::sin(3.9 * t) + 0.02 * std::sin(5.1 * t + f));
        out.EtaArray[j] = out.EtaiArray[j] * 1.3f;
      }
      // Moved to avoid copying two series of 360000 samples per file; out is not used afterwards.
      Out.push_back(std::move(out));
    }
  }
};

void BM_ReflectionIrregularReportPdf(benchmark::State& state) {
  // Static, so the fixture is built once even if the library calls this function again, and the
  // pointers in s stay valid.
  static const TReflectionFixture fixture;
  TReflectionReportSource s;
  s.InputArray = &fixture.In;
  s.IrregularOutput = &fixture.Out;
  s.Range = ReflectionReportRange(1, kReflectionFiles, kReflectionFiles);
  s.ShowExtraTimeSeriesPage = true;
  s.ProjectInfoTitle = s.ProjectInfoDrawnBy = s.ProjectInfoDate = s.ProjectInfoRemarks =
      TDynamicVectorString(kReflectionFiles, "x");
  const auto pdf = BenchTempFolder() / "reflection_report.pdf";
  double bytes = 0;
  for (auto _ : state) {
    // The report is also destroyed within the iteration, so its release counts in the time.
    auto report = TReflectionReport::Build(s);
    report->SavePdf(pdf.string());
    bytes = static_cast<double>(std::filesystem::file_size(pdf));
  }
  state.counters["s_per_file"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kReflectionFiles,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["MB_per_sheet"] = bytes / (2.0 * kReflectionFiles) / 1e6;
  std::filesystem::remove(pdf);
}
BENCHMARK(BM_ReflectionIrregularReportPdf)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which picks the platform plugin; offscreen
  // needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
