// Curve fitting: all 298 one-variable catalogue models fitted to 1000 points on one core (aim
// under 10 s); the details of a fit of 5000 points (tables and the 1001-point curve, aim under
// 100 ms); and the nonlinear models of the group "Two Parameter Convex/Concave" started from 1
// against scipy.optimize.curve_fit (method "lm", the same starts) when python3 with scipy is
// found: both times, their ratio and the largest relative RSS difference where both converge.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tools/curve_fit.h"
#include "tools/predefined_models.h"

namespace {

TRegressionDataCollection Data(int n, std::vector<double>* xs = nullptr, std::vector<double>* ys = nullptr) {
  std::mt19937_64 gen(7);
  std::normal_distribution<double> noise(0.0, 1.0);
  TCurveFitInput in;
  in.N = n;
  in.X.assign(1, std::vector<double>(static_cast<std::size_t>(n)));
  in.Y.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double x = 0.5 + 10.0 * i / (n - 1);
    in.X[0][static_cast<std::size_t>(i)] = x;
    in.Y[static_cast<std::size_t>(i)] = 3.0 * std::pow(x, 0.8) * (1 + 0.02 * noise(gen)) + 0.5;
  }
  if (xs) *xs = in.X[0];
  if (ys) *ys = in.Y;
  return MakeCurveFitData(in);
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void AllModels() {
  const auto data = Data(1000);
  const auto models = PredefinedModelsOfDimension(2);
  int solved = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (const auto& m : models) {
    TCurveFitJob job;
    job.ModelID = m.ModelID;
    job.Equation = m.Equation;
    solved += FitCurveFitJob(job, 1, TCurveFitOptions{}, data)->Solved();
  }
  std::printf("curve fitting: %zu one-variable models on 1000 points, one core: %.2f s (aim < 10 s), %d solved\n",
              models.size(), Seconds(t0), solved);
}

void Details() {
  const auto data = Data(5000);
  TCurveFitJob job;
  job.ModelID = 34;
  job.Equation = "Y = a*x^b";
  auto fit = FitCurveFitJob(job, 1, TCurveFitOptions{}, data);
  const auto t0 = std::chrono::steady_clock::now();
  const auto d = BuildFitDetails(*fit, 1, false);
  std::printf("curve fitting: details of a fit of 5000 points (%zu table rows, %zu curve points): %.1f ms (aim < 100 ms)\n",
              d.DataRows.size(), d.PredictionCurve.size(), 1e3 * Seconds(t0));
}

std::string Python() {
  for (const char* c : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(c) + " -c \"import scipy.optimize\" >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return c;
  }
  return {};
}

void CompareWithScipy() {
  std::vector<double> xs, ys;
  const auto data = Data(1000, &xs, &ys);
  std::vector<PredefinedModelRecord> group;
  for (const auto& m : PredefinedModelsOfDimension(2))
    if (m.Group == "Two Parameter Convex/Concave") group.push_back(m);
  // Ours, every parameter started from 1 (the nonlinear driver only: linear models excluded).
  std::vector<double> ourRss, ourSeconds;
  std::vector<int> ourIterations;
  std::vector<std::string> ourMessage;
  std::vector<std::string> lines;
  std::vector<PredefinedModelRecord> nonlinear;
  double ours = 0;
  for (const auto& m : group) {
    TNonlinearRegression probe(1);
    probe.SetPredefinedModel(m.ModelID, m.Equation);
    TNonlinearRegression fit(1);
    fit.SetModelDefinition(m.Equation);
    std::string names;
    for (int k = 1; k <= fit.Parameters().Count(); ++k) {
      fit.Parameters().Item(k).SetInitialValue(1.0);
      names += (k > 1 ? "," : "") + fit.Parameters().Item(k).Name;
    }
    const auto t0 = std::chrono::steady_clock::now();
    fit.Solve(data);
    if (fit.Iterations() <= 1 && fit.Solved()) continue;  // solved directly: linear in its parameters
    const double seconds = Seconds(t0);
    ours += seconds;
    ourSeconds.push_back(seconds);
    ourIterations.push_back(fit.Iterations());
    nonlinear.push_back(m);
    ourRss.push_back(fit.Solved() ? fit.RSS() : NAN);
    ourMessage.push_back(fit.Solved() ? std::string() : fit.ErrorMessage());
    lines.push_back(names + ";" + m.Equation.substr(4));
  }
  std::printf("curve fitting: %zu nonlinear models of \"Two Parameter Convex/Concave\", 1000 points, from 1: ours %.3f s\n",
              nonlinear.size(), ours);
  const std::string python = Python();
  if (python.empty()) {
    std::printf("  no python3 with scipy: no ratio\n");
    return;
  }
  const auto dir = std::filesystem::temp_directory_path();
  const auto dataFile = dir / "marelog-bench-curvefit.f64", modelFile = dir / "marelog-bench-curvefit.txt";
  {
    std::ofstream f(dataFile, std::ios::binary);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      f.write(reinterpret_cast<const char*>(&xs[i]), 8);
      f.write(reinterpret_cast<const char*>(&ys[i]), 8);
    }
    std::ofstream m(modelFile);
    for (const auto& l : lines) m << l << "\n";
  }
  const std::string command = python + " " + (std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "curve_fit_scipy.py").string() +
                              " " + dataFile.string() + " " + modelFile.string();
  double scipy = NAN, worst = 0;
  int both = 0;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    if (std::fscanf(pipe, " seconds %lf", &scipy) != 1) scipy = NAN;
    char word[32];
    for (std::size_t i = 0; i < ourRss.size() && std::fscanf(pipe, " %31s", word) == 1; ++i) {
      if (std::string(word) != "rss") continue;
      double r = NAN;
      if (std::fscanf(pipe, " %lf", &r) != 1) break;
      if (std::isfinite(ourRss[i]) && std::isfinite(r)) {
        ++both;
        const double rel = std::fabs(ourRss[i] - r) / std::max(std::fabs(r), 1e-300);
        worst = std::max(worst, rel);
        std::printf("  %-24s %.3f ms %3d iterations  RSS ours %.10g scipy %.10g  relative difference %.2g\n",
                    nonlinear[i].Equation.c_str(), 1e3 * ourSeconds[i], ourIterations[i], ourRss[i], r, rel);
      } else if (!std::isfinite(ourRss[i])) {
        std::printf("  %-24s %.3f ms  not solved by us (%s); scipy RSS %.10g\n", nonlinear[i].Equation.c_str(),
                    1e3 * ourSeconds[i], ourMessage[i].c_str(), r);
      }
    }
    pclose(pipe);
  }
  std::printf("  scipy %.3f s  ratio ours/scipy %.2f (aim <= 1)  largest relative RSS difference %.3g over %d models "
              "both solved (aim 1e-6)\n", scipy, ours / scipy, worst, both);
  std::filesystem::remove(dataFile);
  std::filesystem::remove(modelFile);
}

void BM_FitPowerModel(benchmark::State& state) {
  const auto data = Data(1000);
  TCurveFitJob job;
  job.ModelID = 34;
  job.Equation = "Y = a*x^b";
  for (auto _ : state) benchmark::DoNotOptimize(FitCurveFitJob(job, 1, TCurveFitOptions{}, data)->RSS());
}
BENCHMARK(BM_FitPowerModel)->Unit(benchmark::kMillisecond);

// The models of the scipy comparison, every parameter from 1, the linear ones included.
void BM_FitConvexConcaveFromOne(benchmark::State& state) {
  const auto data = Data(1000);
  std::vector<std::string> equations;
  for (const auto& m : PredefinedModelsOfDimension(2))
    if (m.Group == "Two Parameter Convex/Concave") equations.push_back(m.Equation);
  for (auto _ : state) {
    for (const auto& e : equations) {
      TNonlinearRegression fit(1);
      fit.SetModelDefinition(e);
      for (int k = 1; k <= fit.Parameters().Count(); ++k) fit.Parameters().Item(k).SetInitialValue(1.0);
      fit.Solve(data);
      benchmark::DoNotOptimize(fit.RSS());
    }
  }
}
BENCHMARK(BM_FitConvexConcaveFromOne)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  AllModels();
  Details();
  CompareWithScipy();
  benchmark::Shutdown();
  return 0;
}
