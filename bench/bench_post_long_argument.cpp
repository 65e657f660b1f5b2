// A received post-analysis project whose program step has one long argument ("-n…nfFILE": a
// file glued to a megabyte of short options) taken apart as the Post Analyses window takes it
// when it opens the project: the files the argument names (PostArgumentFiles), and the whole
// confirmation (the calls, the fingerprint and the question). Figures per argument length:
// the time of one pass and peak_MiB, the peak resident memory of a pass above what was resident
// before it (aim: well under a second and a few MiB for a megabyte).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "automation/post_analysis_project.h"
#include "automation/post_programs.h"
#include "bench_folder.h"
#include "types/user_prompt.h"

namespace fs = std::filesystem;

namespace {

// The process's resident memory now (VmRSS) or its peak since the last reset (VmHWM), MiB.
double StatusMiB(const char* Field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(Field, 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return NAN;
}

// The peak starts again from the memory resident now (Linux 4.0 and later).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// An awk script, and an argument of Length bytes that glues it to short options.
std::string LongArgument(std::size_t Length) {
  const fs::path script = BenchTempFolder() / "lab.awk";
  if (!fs::exists(script)) std::ofstream(script) << "{ print $1 }\n";
  std::string argument = "-";
  const std::string tail = "f" + script.string();
  argument.append(Length > tail.size() + 1 ? Length - tail.size() - 1 : 0, 'n');
  return argument + tail;
}

// Answers every question with No.
struct TNoPrompt : TUserPrompt {
  TPromptAnswer Ask(const std::string&, TPromptKind, TPromptButtons) override {
    return TPromptAnswer::No;
  }
};

// Runs Pass once per iteration with the peak measured around it.
template <class TPass>
void Measure(benchmark::State& state, TPass Pass) {
  double peak = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetPeak();
    const double before = StatusMiB("VmRSS:");
    state.ResumeTiming();
    try {
      if (!Pass()) {
        state.SkipWithError("the file glued to the argument was not found");
        return;
      }
    } catch (const std::bad_alloc&) {
      state.SkipWithError("std::bad_alloc");
      return;
    }
    state.PauseTiming();
    peak = std::max(peak, StatusMiB("VmHWM:") - before);
    state.ResumeTiming();
  }
  state.counters["peak_MiB"] = peak;
  state.counters["argument_bytes"] = static_cast<double>(state.range(0));
}

void BM_GluedArgumentFiles(benchmark::State& state) {
  const std::vector<std::string> arguments = {
      LongArgument(static_cast<std::size_t>(state.range(0))), "[FILENAME]"};
  Measure(state, [&] { return PostArgumentFiles(arguments).size() == 1; });
}

void BM_ConfirmProjectWithLongArgument(benchmark::State& state) {
  TDataAcqPostAnalysisOptions step =
      NewPostAnalysisStep("/usr/bin/awk", post_step::kExternalProgram);
  step.ExeArguments = LongArgument(static_cast<std::size_t>(state.range(0))) + " [FILENAME]";
  const TDynamicVectorDataAcqPostAnalysisOptions steps = {step};
  Measure(state, [&] {
    TNoPrompt prompt;
    TMemoryPostProgramApprovals approvals;
    const TPostProgramPermit permit = ConfirmPostPrograms(steps, prompt, approvals);
    return !permit.Calls.empty() && permit.Calls[0].ArgumentFiles.size() == 1;
  });
}

// 48,000 and 64,000 bytes, and a megabyte.
BENCHMARK(BM_GluedArgumentFiles)
    ->Arg(48000)
    ->Arg(64000)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ConfirmProjectWithLongArgument)
    ->Arg(48000)
    ->Arg(64000)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
