// Evaluation speed of compiled calibration functions against the same functions written in C++.
// Each run calibrates 10^7 samples; the counter ns/sample is the time per sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "numeric/expression_parser.h"

namespace {

constexpr std::size_t kSamples = 10'000'000;

const std::vector<double>& Samples() {
  static const std::vector<double> samples = [] {
    std::vector<double> v(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i) v[i] = -10.0 + 20.0 * std::sin(0.001 * i);
    return v;
  }();
  return samples;
}

const char* const kExpressions[] = {
    "0.01234*X^2+1.5*X-0.3",
    "if(X>2,2*X,X)",
    "1.1+0.2*X-0.03*X^2+0.004*X^3-0.0005*X^4+0.00006*X^5",
};

double Direct(int which, double x) {
  switch (which) {
    case 0:
      return 0.01234 * x * x + 1.5 * x - 0.3;
    case 1:
      return x > 2 ? 2 * x : x;
    default:
      return 1.1 + 0.2 * x - 0.03 * x * x + 0.004 * x * x * x - 0.0005 * x * x * x * x +
             0.00006 * x * x * x * x * x;
  }
}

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
  parser.DefineVariable("X", &x);
  const int index = parser.AddExpression(kExpressions[which]);
  state.SetLabel(kExpressions[which]);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kSamples; ++i) {
      x = in[i];
      out[i] = parser.GetResults(index);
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

}  // namespace

BENCHMARK(BM_Parser)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Direct)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
