// Results of a reflection run of 16 irregular 3-gauge files of 1 h at 100 Hz: the project written
// and read back (MB/s, from the page cache), the series of the time-domain chart of one file, and
// the table refresh after each of 200 finished files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "analysis/reflection/reflection_charts_series.h"
#include "analysis/reflection/reflection_project.h"
#include "analysis/reflection/reflection_results_tables.h"
#include "bench_folder.h"
#include "types/project_stream.h"
#include "types/user_prompt.h"

namespace {

// Builds one large in-memory reflection project and measures what is done with it after a run.
// Project() creates it on first use, and the file, coding and chart benchmarks share that
// instance. The write and read benchmarks use the same file name in the bench folder; the read one
// saves its own copy first and removes it at the end, so it does not depend on the write one
// having run. The table benchmark stands apart and fills fresh tables from one small result
// record.
constexpr std::size_t kSamples = 3600 * 100;

TReflectionProject& Project() {
  static TReflectionProject P = [] {
    TReflectionProject p;
    const int files = 16;
    p.Inputs.NoDataFiles = files;
    p.Inputs.NoGauges = 3;
    // The per-file vectors are sized before the loop below, which writes to them by index.
    SizeReflectionInputs(p.Inputs, files);
    p.Inputs.FileNames.resize(files);
    p.Inputs.FilesTestParameters.resize(files);
    SizeGaugeEdits(p, 3);
    p.EditNoGauges = "3";
    std::mt19937 rng(7);
    std::normal_distribution<float> eta(0.0f, 0.02f);
    for (int f = 0; f < files; ++f) {
      p.Inputs.FileNames[f] = "/data/sea" + std::to_string(f) + ".dat";
      p.Inputs.SampleFreq[f] = 100.0;
      TReflectionAnalysisResultsInputRecord in;
      in.FileName = p.Inputs.FileNames[f];
      in.SampleFreq = 100.0;
      in.LengthScale = 1.0;
      in.NoGauges = 3;
      p.InputArray.push_back(in);
      TReflectionAnalysisIrregularResultsOutputRecord o;
      o.SuccesfullFreqDomain = o.SuccesfullTimeDomain = true;
      o.DataNoInFFTBlock = 4096;
      // 2049 is the number of lines of a 4096-sample block, 4096 / 2 + 1.
      for (auto* v : {&o.IncidentArray, &o.ReflectedArray, &o.ErrorArray, &o.CrossModesArray,
                      &o.IncidentPrimaryOnlyArray, &o.ReflectedPrimaryOnlyArray,
                      &o.IncidentSubSuperHarmonicsArray, &o.ReflectedSubSuperHarmonicsArray})
        v->assign(2049, 1e-4);
      // These seven float series dominate the project's size: 7 * 360000 * 4 bytes is about 10 MB
      // per file, or 161 MB for the 16 files.
      for (auto* v : {&o.EtaArray, &o.EtaiArray, &o.EtaiPrimaryOnly, &o.EtarPrimaryOnly,
                      &o.ReflectionCoefArray, &o.EtaCrossModes, &o.GFArray}) {
        v->resize(kSamples);
        for (float& x : *v) x = eta(rng);
      }
      // Waves of 1.8 s starting at 1.8 * w follow each other without gaps, and 2000 of them cover
      // 3600 s, the whole hour.
      for (int w = 0; w < 2000; ++w)
        o.ArrayWaveDistribution.push_back({1.8, 0.01 + 1e-5 * w, 1.8 * w, double(w), -0.01, 0.01});
      o.StatisticsI.Hm = 0.05;
      p.IrregularArray.push_back(std::move(o));
    }
    p.Display.FreqShown = p.Display.TimeShown = true;
    return p;
  }();
  return P;
}

// Answers every question with Yes, so saving over the file of an earlier iteration cannot stall
// the benchmark waiting for a user.
struct TYes : TUserPrompt {
  TPromptAnswer Ask(const std::string&, TPromptKind, TPromptButtons) override {
    return TPromptAnswer::Yes;
  }
};

void BM_ProjectWrite(benchmark::State& state) {
  const auto file = BenchTempFolder() / "reflection_results.MGP";
  TYes prompt;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new file state per iteration keeps each save independent of what the previous one
    // recorded.
    TProjectFileState s;
    SaveReflectionProject(file, 0, Project(), s, prompt);
    bytes = std::filesystem::file_size(file);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ProjectWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ProjectRead(benchmark::State& state) {
  const auto file = BenchTempFolder() / "reflection_results.MGP";
  TYes prompt;
  TProjectFileState s;
  // The file is written once, before the loop, so the timing covers opening and decoding but not
  // saving.
  SaveReflectionProject(file, 0, Project(), s, prompt);
  const std::size_t bytes = std::filesystem::file_size(file);
  for (auto _ : state) {
    // Reading goes into an empty project each time; as P lives inside the loop, releasing its
    // arrays is timed too.
    TReflectionProject P;
    TProjectFileState st;
    OpenReflectionProject(file, 0, P, st, prompt, {});
    benchmark::DoNotOptimize(P.IrregularArray.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  std::filesystem::remove(file);
}
BENCHMARK(BM_ProjectRead)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same in memory: the section's coding without the file system.
void BM_ProjectCodingInMemory(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    TMyFileStream out;
    WriteReflectionSection(out, Project(), MarelogVersion);
    bytes = out.Bytes().size();
    // The reader starts from the bytes just written, with the same version passed to both sides,
    // so one iteration is a full round trip.
    TMyFileStream in(out.Bytes());
    TReflectionProject P;
    ReadReflectionSection(in, P, MarelogVersion, "", {});
    benchmark::DoNotOptimize(P.IrregularArray.size());
  }
  // Each byte is handled twice, once in writing and once in reading, hence the factor 2: a 160 MB
  // section counts as 320 MB per iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(2 * bytes) * state.iterations());
}
BENCHMARK(BM_ProjectCodingInMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// The time-domain chart of one file: its series, the mark map and the height distribution.
void BM_TimeChartSeries(benchmark::State& state) {
  // Taking the records here also makes the first call of Project() happen before the timed loop.
  // Index 3 is the fourth file.
  const auto& in = Project().InputArray[3];
  const auto& out = Project().IrregularArray[3];
  for (auto _ : state) {
    const TTimeChartSeries s = IrregularTimeChartSeries(in, out, {});
    const TIncidentWaveMarks marks(in, out);
    const TWaveHeightDistribution d = WaveHeightDistributionSeries(out, 0);
    benchmark::DoNotOptimize(s.Total.x.data());
    benchmark::DoNotOptimize(d.Measured.x.data());
    benchmark::DoNotOptimize(marks.Text(out.ArrayWaveDistribution, 100).size());
  }
}
BENCHMARK(BM_TimeChartSeries)->Unit(benchmark::kMillisecond);

// Filling the tables of N files, each file followed by the rebuild of the visible table.
void BM_TableRefresh(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  // One result record with its success flags set serves for every file, so the cost measured is
  // that of the tables and not of making results.
  TReflectionAnalysisIrregularResultsOutputRecord r;
  r.SuccesfullFreqDomain = r.SuccesfullTimeDomain = true;
  for (auto _ : state) {
    TReflectionResultTables T;
    T.Clear(0, 0, true, true);
    std::size_t shown = 0;
    for (int f = 0; f < files; ++f) {
      T.PrepareFile(f, "/data/sea" + std::to_string(f) + ".dat");
      T.UpdateIrregular(f, r);
      // Both row sets are gathered again after every file, as the table grows. Summing the sizes
      // into shown keeps the results in use.
      shown += VisibleReflectionRows(T.FreqRows, true, true).size();
      shown += VisibleReflectionRows(T.TimeRows, true, true).size();
    }
    benchmark::DoNotOptimize(shown);
  }
  // files is the work of one iteration; the rate scales it by the iterations, and the inversion
  // gives time per file. 200 files in 0.1 s come to 0.5 ms each.
  state.counters["us_per_file"] =
      benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
// Comparing the time per file at 50, 100 and 200 files shows whether a refresh gets dearer as the
// tables lengthen.
BENCHMARK(BM_TableRefresh)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
