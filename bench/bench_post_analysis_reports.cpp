// One data file through a post-analysis chain Modify Signals -> Filtering -> time series (wave
// elevations) with both result tables and a PDF report, run by the runner on its own thread
// while the main thread serves the report; beside it, in the same run, the landed elevation
// worker alone on the same file. Modify Signals and Filtering are not part of this version:
// their steps copy the file (stand-ins), so the chain's time is the worker's, the runner's
// overhead (queue, step projects, hand-over, tables, report) and two file copies.
// Figures: worker_s, chain_s, report_s (the PDF report alone) and overhead_pct =
// (chain - worker) / worker.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "automation/post_analysis_project.h"
#include "automation/post_runner.h"
#include "automation/post_workers.h"
#include "automation/reports/post_reports.h"
#include "types/processing_streams.h"
#include "types/project_stream.h"
#include "types/timeseries_streams.h"
#include "bench_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr double kSampleFreq = 20.0;
constexpr std::size_t kSamples = std::size_t{1} << 16;  // 55 minutes at 20 Hz
constexpr int kChannels = 4;

// Modify Signals and Filtering stand-ins: the output is a copy of the input.
class TBenchWorkers : public TLandedPostAnalysisWorkers {
 public:
  bool RunModifySignals(const TModifySignalResultsInputRecord& In) override {
    return Copy(In.FileName, In.FileName + In.DataFileOutExtension);
  }
  bool RunFiltering(const TFilteringResultsInputRecord& In) override {
    return Copy(In.FileName, In.OutFileName);
  }

 private:
  static bool Copy(const std::string& from, const std::string& to) {
    std::error_code ec;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  }
};

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A binary data file of kChannels irregular-looking channels (sums of cosines).
void WriteDataFile(const fs::path& file) {
  std::string bytes;
  const auto word = [&](std::uint16_t w) {
    bytes += static_cast<char>(w & 0xFF);
    bytes += static_cast<char>(w >> 8);
  };
  word(1);
  word(kChannels);
  for (std::size_t i = 0; i < kSamples; ++i)
    for (int c = 0; c < kChannels; ++c) {
      const double t = static_cast<double>(i) / kSampleFreq;
      double v = 0.0;
      for (int k = 0; k < 40; ++k) {
        const double f = 0.3 + 0.02 * k;
        v += 0.01 * std::exp(-std::pow((f - 0.6) / 0.15, 2)) *
             std::cos(2 * std::numbers::pi * f * t + 0.7 * k * (c + 1));
      }
      const float s = static_cast<float>(v);
      char b[4];
      std::memcpy(b, &s, 4);
      bytes.append(b, 4);
    }
  WriteBytes(file, bytes);
}

TTimeSeriesAnalysisResultsInputWaveElevationRecord ElevationInput(const std::string& file) {
  TTimeSeriesAnalysisResultsInputWaveElevationRecord in;
  in.WaveType = 0;
  in.DoFreqDomainAnalysisElevation = in.DoTimeDomainAnalysisElevation = true;
  in.FileName = file;
  in.FormatDataFile = "Binary";
  in.LengthScale = 1.0;
  in.SampleFreq = kSampleFreq;
  in.Density = 1000.0;
  for (int c = 1; c <= kChannels; ++c) {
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
  in.AutomaticFilterConstElevation = in.AutomaticGFWindowSize = true;
  in.AutomaticHilbertFilterLength = true;
  in.RegularAnalysisOrder = 5;
  return in;
}

struct TBenchCase {
  fs::path dir = BenchTempFolder() / "post";
  std::string data = (dir / "run.dat").string();
  TDynamicVectorDataAcqPostAnalysisOptions steps;
  TBenchCase() {
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    WriteDataFile(data);
    {
      TMyFileStream s;
      WriteProjectHeader(s, "Modify Signals", 0, (dir / "mod.MGP").string());
      TModifySignalResultsInputRecord r;
      r.DataFileOutExtension = ".mod.dat";
      WriteTModifySignalResultsInputArray(s, {r});
      WriteBytes(dir / "mod.MGP", s.Bytes());
    }
    {
      TMyFileStream s;
      WriteProjectHeader(s, "Filtering", 0, (dir / "filt.MGP").string());
      TFilteringResultsInputRecord r;
      r.StoreData = true;
      r.OutFileName = (dir / "out" / "x.dat").string();
      WriteTFilteringResultsInputArray(s, true, {r});
      WriteBytes(dir / "filt.MGP", s.Bytes());
    }
    {
      TMyFileStream s;
      WriteProjectHeader(s, "Time Series Analysis", 0, (dir / "ts.MGP").string());
      s.WriteInteger(0);
      WriteTTimeSeriesAnalysisResultsInputWaveElevationArray(s, true, {ElevationInput(data)});
      WriteBytes(dir / "ts.MGP", s.Bytes());
    }
    auto mod = NewPostAnalysisStep((dir / "mod.MGP").string(), post_step::kModifySignals);
    auto filt = NewPostAnalysisStep((dir / "filt.MGP").string(), post_step::kFiltering);
    filt.InputFileIndex = 1;
    auto ts = NewPostAnalysisStep((dir / "ts.MGP").string(), post_step::kElevationIrregular);
    ts.InputFileIndex = 2;
    ts.ExportFreqDomain1 = ts.ExportTimeDomain1 = ts.ExportFreqDomain2 = true;
    ts.ExportFreqDomainFileName1 = "[FILENAME].fd.txt";
    ts.ExportFreqDomainFileName2 = "[FILENAME]_spec.txt";
    ts.ExportTimeDomainFileName1 = (dir / "collect.txt").string();
    ts.ExportReport = true;
    ts.ExportReportFormat = 1;
    ts.ExportReportFileNameExtension = ".PDF";
    steps = {mod, filt, ts};
  }
  ~TBenchCase() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_PostAnalysisChain(benchmark::State& state) {
  TBenchCase c;
  TBenchWorkers workers;
  TGuiPostReportExporter reports;
  double worker = 0.0, chain = 0.0, report = 0.0;
  bool ok = true;
  for (auto _ : state) {
    // The landed worker alone on the file.
    auto t0 = std::chrono::steady_clock::now();
    TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh out;
    TElevationResults results;
    results.Irregular = &out;
    workers.RunElevations(ElevationInput(c.data), results);
    worker += Seconds(std::chrono::steady_clock::now() - t0);

    // The chain through the runner, the main thread serving the report.
    t0 = std::chrono::steady_clock::now();
    auto runner = TPostProcessDataAcquisition::Create(c.steps, workers, &reports, {});
    runner->AddFile(c.data, true);
    runner->Start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (runner->Ended()) loop.quit();
    });
    poll.start(2);
    if (!runner->Ended()) loop.exec();
    runner->WaitUntilEnded();
    chain += Seconds(std::chrono::steady_clock::now() - t0);
    const auto outcomes = runner->FileOutcomes();
    ok = ok && outcomes.size() == 1 && outcomes[0].Succeeded();

    // The report alone, from the records the run left.
    t0 = std::chrono::steady_clock::now();
    TPostReportRequest request;
    request.Kind = TPostReportKind::TimeSeries;
    request.Records = &runner->Records;
    request.ReportExportFileName = c.data + ".again.PDF";
    request.ExportReportFormat = 1;
    SavePostAnalysisReport(request);
    report += Seconds(std::chrono::steady_clock::now() - t0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["worker_s"] = worker / n;
  state.counters["chain_s"] = chain / n;
  state.counters["report_s"] = report / n;
  state.counters["overhead_pct"] = 100.0 * (chain - worker) / worker;
  if (!ok) state.SkipWithError("the chain did not succeed");
}
BENCHMARK(BM_PostAnalysisChain)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
