// Evaluation speed of compiled calibration functions against the same functions written in C++.
// Each run calibrates 10^7 samples; the counter ns/sample is the time per sample. BM_Parser
// evaluates value by value (GetResults), BM_Block over blocks of values as the calibration of
// data files does (TBlockEvaluator::EvaluateFinite, the check for rejected results included).
// The ratios to the C++ loop are printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "numeric/expression_parser.h"

namespace {

constexpr std::size_t kSamples = 10'000'000;

// Built on the first call and then shared by all benchmarks; each fetches it before its timed
// loop, so the sines are never timed. The values swing between -10 and 10 with a period of about
// 6283 samples, so the condition X>2 takes both branches in long runs.
const std::vector<double>& Samples() {
  static const std::vector<double> samples = [] {
    std::vector<double> v(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i) v[i] = -10.0 + 20.0 * std::sin(0.001 * i);
    return v;
  }();
  return samples;
}

// The index is the benchmark argument and must match the case numbers in Direct: a reordered entry
// would be compared with the wrong C++ formula.
const char* const kExpressions[] = {
    "0.01234*X^2+1.5*X-0.3",
    "if(X>2,2*X,X)",
    "1.1+0.2*X-0.03*X^2+0.004*X^3-0.0005*X^4+0.00006*X^5",
    "1*(X)",
    "0.5*(2.5*X+0.1)",
    "sqrt(abs(X))*2",
};
constexpr int kCount = static_cast<int>(std::size(kExpressions));

// Index 5 is served by the default branch, so an expression added to the list needs its own case
// here, or it would be timed against the square root.
double Direct(int which, double x) {
  switch (which) {
    case 0:
      return 0.01234 * x * x + 1.5 * x - 0.3;
    case 1:
      return x > 2 ? 2 * x : x;
    case 2:
      return 1.1 + 0.2 * x - 0.03 * x * x + 0.004 * x * x * x - 0.0005 * x * x * x * x +
             0.00006 * x * x * x * x * x;
    case 3:
      return x;
    case 4:
      return 0.5 * (2.5 * x + 0.1);
    default:
      return std::sqrt(std::fabs(x)) * 2;
  }
}

// Call after the timed loop, when the iteration count is final. The inverted rate is time over
// samples, in seconds: 3 iterations in 0.06 s are 3e7 samples, giving 2e-9, which the console
// shows with the prefix n.
void SetCounters(benchmark::State& state) {
  state.counters["ns/sample"] =
      benchmark::Counter(static_cast<double>(kSamples) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Parser(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::vector<double>& in = Samples();
  std::vector<double> out(kSamples);
  TExpressionParser parser;
  double x = 0.0;
  // The parser is given the address of x, so x must stay alive and in place while the expression
  // is evaluated.
  parser.DefineVariable("X", &x);
  const int index = parser.AddExpression(kExpressions[which]);
  state.SetLabel(kExpressions[which]);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kSamples; ++i) {
      // GetResults takes no value: the sample reaches the expression only through this variable.
      x = in[i];
      out[i] = parser.GetResults(index);
    }
    // Without these two lines the compiler could drop stores to an array that is never read.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state);
}

void BM_Block(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::vector<double>& in = Samples();
  std::vector<double> out(kSamples);
  TExpressionParser parser;
  double x = 0.0;
  parser.DefineVariable("X", &x);
  const int index = parser.AddExpression(kExpressions[which]);
  // Gets the same address that X was bound to, which tells it the variable the block's values
  // stand for.
  TBlockEvaluator block(parser, index, &x);
  state.SetLabel(kExpressions[which]);
  for (auto _ : state) {
    // Any count short of kSamples means a result was rejected; the run is then marked as failed
    // and the reporter leaves it out of the ratios.
    if (block.EvaluateFinite(in.data(), out.data(), kSamples) != kSamples) {
      state.SkipWithError("rejected result");
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state);
}

void BM_Direct(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::vector<double>& in = Samples();
  std::vector<double> out(kSamples);
  state.SetLabel(kExpressions[which]);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kSamples; ++i) out[i] = Direct(which, in[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state);
}

// The console report followed by the time of each evaluation relative to the C++ loop.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // The median of repetitions where there are any, else the single run.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // Built from function and argument alone, such as BM_Direct/0, so that settings like a
      // repetition count in the full name do not break the lookup in Finalize.
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      // Single repetitions overwrite one another until the median arrives; from then on medians_
      // keeps them from replacing it.
      if (run.run_type == Run::RT_Iteration && !medians_.count(name)) {
        times_[name] = run.GetAdjustedRealTime();
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[name] = run.GetAdjustedRealTime();
        medians_.insert(name);
      }
    }
  }
  // Runs after the last benchmark, when the times are complete. With 120 ms for BM_Parser/0 and 10
  // ms for BM_Direct/0 the first row shows 12.00x. A filter that leaves out BM_Direct drops the
  // row; a missing parser or block time prints as NaN.
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-56s %10s %10s\n", "time / C++ loop", "per value", "block");
    for (int k = 0; k < kCount; ++k) {
      const std::string n = "/" + std::to_string(k);
      const auto direct = times_.find("BM_Direct" + n);
      if (direct == times_.end()) continue;
      auto ratio = [&](const std::string& name) {
        const auto t = times_.find(name + n);
        return t == times_.end() ? NAN : t->second / direct->second;
      };
      std::printf("%-56s %9.2fx %9.2fx\n", kExpressions[k], ratio("BM_Parser"), ratio("BM_Block"));
    }
  }

 private:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

}  // namespace

// DenseRange includes its upper end, hence kCount - 1. All three keep the same time unit, because
// the reporter divides their adjusted times directly.
BENCHMARK(BM_Parser)->DenseRange(0, kCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Block)->DenseRange(0, kCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Direct)->DenseRange(0, kCount - 1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows, so whatever is left is a mistyped or
  // unsupported argument.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
