// A time series project of 16 files x 4 channels whose irregular elevation results carry series
// of 1 h at 100 Hz (every vector field of the output record at full length): saved to a file and
// opened again. After the benchmarks open is given against save (medians when
// --benchmark_repetitions is given).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <type_traits>
#include <variant>

#include "analysis/timeseries/timeseries_project.h"
#include "analysis/timeseries/timeseries_streams.h"
#include "bench_folder.h"
#include "types/record_fields.h"

namespace {

// 3600 s at 100 Hz, so 360000 values in each series.
constexpr std::size_t kSamples = 3600 * 100;

// Answers each question with Yes at once, so neither save nor open can wait for a user inside a
// timed loop.
class TQuietPrompt : public TUserPrompt {
 public:
  TPromptAnswer Ask(const std::string&, TPromptKind, TPromptButtons) override {
    return TPromptAnswer::Yes;
  }
};

// Walks the record's field table instead of naming fields, so a vector field added to the table is
// filled too. Fields of other types keep their defaults.
template <class Rec>
void FillSeries(Rec& r) {
  for (const TRecordField<Rec>& f : RecordFields<Rec>().Fields) {
    std::visit(
        [&](const auto& member) {
          // The lambda is instantiated for each kind of member the variant can hold; the discarded
          // branch keeps Ref from being compiled for kinds that are not plain members.
          if constexpr (record_fields::kIsPlainMember<std::remove_cvref_t<decltype(member)>>) {
            auto& field = record_fields::Ref(r, member);
            using F = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<F, TDynamicVector>) field.assign(kSamples, 0.125);
            if constexpr (std::is_same_v<F, TDynamicVectorSingle>) field.assign(kSamples, 0.5f);
          }
        },
        f.Member);
  }
}

TTimeSeriesProject& Project() {
  // Built once, on the first call, and shared by both benchmarks. Each calls Project() before its
  // loop, so building the data is not timed.
  static TTimeSeriesProject P = [] {
    TTimeSeriesProject p;
    auto& In = p.Model.Inputs;
    const std::size_t files = 16;
    In.NoDataFiles = static_cast<std::int32_t>(files);
    In.FilesTestParameters.resize(files);
    for (std::size_t i = 0; i < files; ++i) In.Files.push_back("/data/f" + std::to_string(i));
    for (auto* v :
         {&In.SampleFreq, &In.LengthScale, &In.Offset1ForcesAndMoments, &In.Offset2ForcesAndMoments,
          &In.WavePeriod1, &In.WavePeriod2, &In.MinForceThresholdForcesAndMoments,
          &In.MaxForceThresholdForcesAndMoments, &In.MinMomentThresholdForcesAndMoments,
          &In.MaxMomentThresholdForcesAndMoments, &In.EigenFreq, &In.DampingRatio})
      v->assign(files, 1.0);
    for (auto* v :
         {&In.HeadLineNo, &In.Gauge1ChannelNoForcesAndMoments, &In.Gauge2ChannelNoForcesAndMoments,
          &In.PointsToSkipStart, &In.PointsToSkipEnd})
      v->assign(files, 1);
    // Four channels per file: the inner vectors below and the result records per file must keep
    // this length of 4.
    In.Gauge1ChannelNo.assign(files, {1, 2, 3, 4});
    for (auto* m : {&In.Offset, &In.WaterDepth, &In.SeaBedSlope, &In.ElevationPressure,
                    &In.MinForceThreshold, &In.MaxForceThreshold})
      m->assign(files, TDynamicVector(4, 0.5));
    In.Gauge1CalibFunction.assign(files, TDynamicVectorString(4, "X"));
    for (auto* v :
         {&In.Gauge1CalibFunctionForcesAndMoments, &In.Gauge2CalibFunctionForcesAndMoments,
          &In.ProjectInfoTitle, &In.ProjectInfoDrawnBy, &In.ProjectInfoDate, &In.ProjectInfoRemarks,
          &In.ProjectInfoSampleTime})
      v->assign(files, "x");
    TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord rec;
    FillSeries(rec);
    auto& R = p.Model.Results;
    R.TimeSeriesAnalysisResultsInputWaveElevationArray.resize(files);
    // The one filled record is copied 16 x 4 = 64 times, so each vector field alone adds 64 x
    // 360000, about 23 million values.
    R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray.assign(
        files, TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh(4, rec));
    p.Display.TimeShown = true;
    return p;
  }();
  return P;
}

const std::filesystem::path kFile = BenchTempFolder() / "timeseries.MGP";

void BM_SaveTimeSeriesProject(benchmark::State& state) {
  TTimeSeriesProject& P = Project();
  TQuietPrompt prompt;
  for (auto _ : state) {
    // A new state for each save, so nothing recorded by the previous iteration carries over.
    TProjectFileState st;
    SaveTimeSeriesProject(kFile, 0, P, st, prompt);
  }
  // Read after the loop, when the file exists; in units of 10^6 bytes.
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(kFile)) / 1e6;
}
BENCHMARK(BM_SaveTimeSeriesProject)->Unit(benchmark::kMillisecond);

void BM_OpenTimeSeriesProject(benchmark::State& state) {
  TQuietPrompt prompt;
  {
    TProjectFileState st;
    // Saved here, outside the timed loop, so that open has its file even when a filter selects
    // this benchmark alone.
    SaveTimeSeriesProject(kFile, 0, Project(), st, prompt);
  }
  for (auto _ : state) {
    // Q starts empty in each iteration; its destruction, which frees the loaded series, falls
    // within the measured time.
    TTimeSeriesProject Q;
    TProjectFileState st;
    benchmark::DoNotOptimize(OpenTimeSeriesProject(kFile, 0, Q, st, prompt, {}));
  }
}
BENCHMARK(BM_OpenTimeSeriesProject)->Unit(benchmark::kMillisecond);

// Milliseconds because both benchmarks are registered with that unit, which GetAdjustedRealTime
// follows.
std::map<std::string, double> times;  // benchmark -> ms

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Prints as usual, then keeps one time per benchmark. With 5 repetitions the five single runs
  // and the other aggregates are passed over and the median is stored; without repetitions the
  // single run is stored.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      const bool aggregate = r.run_type == Run::RT_Aggregate;
      if (aggregate && r.aggregate_name != "median") continue;
      if (!aggregate && r.repetitions > 1) continue;
      times[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The keys must match the benchmark function names. One that was filtered out yields 0 here, and
  // the summary, with its file size query, is then skipped.
  const double save = times["BM_SaveTimeSeriesProject"], open = times["BM_OpenTimeSeriesProject"];
  if (save > 0 && open > 0) {
    std::printf("\nproject of %.0f MB: save %.0f ms, open %.0f ms, open / save %.2f\n",
                static_cast<double>(std::filesystem::file_size(kFile)) / 1e6, save, open,
                open / save);
  }
  benchmark::Shutdown();
  return 0;
}
