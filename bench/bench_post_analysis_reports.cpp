// One data file through a post-analysis chain Modify Signals -> Filtering -> time series (wave
// elevations) with both result tables and a PDF report, run by the runner on its own thread
// while the main thread serves the report; beside it, in the same run, the landed workers alone
// on the same files (Modify Signals on the data file, Filtering on the modified file, the
// elevation worker on the filtered file). Figures: workers_s (the three workers), chain_s,
// report_s (the PDF report alone) and overhead_pct = (chain - workers) / workers.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>

#include "analysis/timeseries/timeseries_streams.h"
#include "app/built_post_steps.h"
#include "app/forms/built_post_reports.h"
#include "app/post_filtering_worker.h"
#include "app/post_modify_worker.h"
#include "automation/post_analysis_project.h"
#include "automation/post_runner.h"
#include "automation/reports/post_reports.h"
#include "bench_folder.h"
#include "processing/modify_signals_worker.h"
#include "processing/processing_streams.h"
#include "types/project_stream.h"

namespace fs = std::filesystem;

namespace {

constexpr double kSampleFreq = 20.0;
constexpr std::size_t kSamples = std::size_t{1} << 16;  // 55 minutes at 20 Hz
constexpr int kChannels = 4;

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

// The header lines of a modified file (and of the filtered file, which keeps them).
std::int32_t ModifiedHeadLines() {
  return static_cast<std::int32_t>(ModifiedSignalHeader(kSampleFreq, 1, "X", "x").size());
}

// Modify Signals: the mean of the four channels into one signal.
TModifySignalResultsInputRecord ModifyInput(const std::string& file) {
  TModifySignalResultsInputRecord r;
  r.FileName = file;
  r.DataFileOutExtension = ".mod.dat";
  r.FormatDataFile = "Binary";
  for (int c = 1; c <= kChannels; ++c) {
    r.Gauge1ChannelNo.push_back(c);
    r.Gauge1CalibFunction.push_back("X");
    r.Offset.push_back(0.0);
  }
  r.SampleFreq = kSampleFreq;
  r.ModificationFunction = "(X1+X2+X3+X4)/4";
  return r;
}

// Filtering: a centred average of 5 samples on the modified signal, stored.
TFilteringResultsInputRecord FilteringInput(const std::string& file, const std::string& out) {
  TFilteringResultsInputRecord r;
  r.FileName = file;
  r.FormatDataFile = "ASCII";
  r.HeadLineNo = ModifiedHeadLines();
  r.TotalChanNo = 1;
  r.SampleFreq = kSampleFreq;
  r.FilterType = 0;
  r.ApplyMethod = 1;
  r.FilterLength = 5;
  r.LowerBound = -1.0;
  r.UpperBound = 1e99;
  r.Gauge1ChannelNo = {1};
  r.Gauge1CalibFunction = {"X"};
  r.Offset = {0.0};
  r.StoreData = true;
  r.OutFileName = out;
  return r;
}

TTimeSeriesAnalysisResultsInputWaveElevationRecord ElevationInput(const std::string& file) {
  TTimeSeriesAnalysisResultsInputWaveElevationRecord in;
  in.WaveType = 0;
  in.DoFreqDomainAnalysisElevation = in.DoTimeDomainAnalysisElevation = true;
  in.FileName = file;
  in.FormatDataFile = "ASCII";
  in.HeadLineNo = ModifiedHeadLines();
  in.LengthScale = 1.0;
  in.SampleFreq = kSampleFreq;
  in.Density = 1000.0;
  in.Gauge1ChannelNo.push_back(1);
  in.Gauge1CalibFunction.push_back("X");
  in.WaterDepth.push_back(1.0);
  in.ElevationPressure.push_back(0.0);
  in.Offset.push_back(0.0);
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
  std::string modified = data + ".mod.dat";
  std::string filtered = (dir / "out" / "run.dat.Filt.dat").string();
  TDynamicVectorDataAcqPostAnalysisOptions steps;
  TBenchCase() {
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    WriteDataFile(data);
    {
      TMyFileStream s;
      WriteProjectHeader(s, "Modify Signals", 0, (dir / "mod.MGP").string());
      WriteTModifySignalResultsInputArray(s, {ModifyInput("/elsewhere/run.dat")});
      WriteBytes(dir / "mod.MGP", s.Bytes());
    }
    {
      TMyFileStream s;
      WriteProjectHeader(s, "Filtering", 0, (dir / "filt.MGP").string());
      WriteTFilteringResultsInputArray(
          s, true, {FilteringInput("/elsewhere/run.dat", (dir / "out" / "x.dat").string())});
      WriteBytes(dir / "filt.MGP", s.Bytes());
    }
    {
      TMyFileStream s;
      WriteProjectHeader(s, "Time Series Analysis", 0, (dir / "ts.MGP").string());
      s.WriteInteger(0);
      WriteTTimeSeriesAnalysisResultsInputWaveElevationArray(s, true,
                                                             {ElevationInput("/elsewhere/x")});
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

// The shortest time of each stage over the iterations: the machine is shared, and the shortest
// run is the one least disturbed.
void BM_PostAnalysisChain(benchmark::State& state) {
  TBenchCase c;
  TGuiPostReportExporter reports(BuiltPostReportBuilders());
  double modify = 1e99, filtering = 1e99, elevation = 1e99, chain = 1e99, report = 1e99;
  bool ok = true;
  const auto time = [](double& best, const auto& stage) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool r = stage();
    best = std::min(best, Seconds(std::chrono::steady_clock::now() - t0));
    return r;
  };
  std::string warnings;
  TTimeSeriesPostRecords records;  // the elevation step's records, for the report alone
  for (auto _ : state) {
    // The landed workers alone on the files of the chain.
    ok = time(modify, [&] { return RunModifySignalsWorker(ModifyInput(c.data), warnings); }) && ok;
    ok = time(filtering,
              [&] {
                return RunFilteringWorker(FilteringInput(c.modified, c.filtered), warnings);
              }) &&
         ok;
    ok = time(elevation,
              [&] {
                records.TimeSeriesAnalysisResultsInputWaveElevationArray = {
                    ElevationInput(c.filtered)};
                auto& out = records.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
                out.assign(1, {});
                TElevationResults results;
                results.Irregular = &out[0];
                return RunElevationsWorker(
                    records.TimeSeriesAnalysisResultsInputWaveElevationArray[0], results);
              }) &&
         ok;

    // The chain through the runner, the main thread serving the report.
    std::shared_ptr<TPostProcessDataAcquisition> runner;
    time(chain, [&] {
      runner = TPostProcessDataAcquisition::Create(c.steps, BuiltPostStepKinds(), &reports, {});
      runner->AddFile(c.data, true);
      runner->Start();
      QEventLoop loop;
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (runner->Ended()) loop.quit();
      });
      poll.start(1);
      if (!runner->Ended()) loop.exec();
      runner->WaitUntilEnded();
      return true;
    });
    const auto outcomes = runner->FileOutcomes();
    ok = ok && outcomes.size() == 1 && outcomes[0].Succeeded();

    // The report alone, from the records of the elevation worker.
    time(report, [&] {
      TPostReportRequest request;
      request.Kind = TPostReportKind::TimeSeries;
      request.Records = &records;
      request.ReportExportFileName = c.data + ".again.PDF";
      request.ExportReportFormat = 1;
      SavePostAnalysisReport(BuiltPostReportBuilders(), request);
      return true;
    });
  }
  const double workers_s = modify + filtering + elevation;
  state.counters["modify_s"] = modify;
  state.counters["filtering_s"] = filtering;
  state.counters["elevation_s"] = elevation;
  state.counters["workers_s"] = workers_s;
  state.counters["chain_s"] = chain;
  state.counters["report_s"] = report;
  state.counters["overhead_pct"] = 100.0 * (chain - workers_s) / workers_s;
  if (!ok) state.SkipWithError("the chain did not succeed");
}
BENCHMARK(BM_PostAnalysisChain)->Unit(benchmark::kSecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
