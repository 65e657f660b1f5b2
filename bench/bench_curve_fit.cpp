// Curve fitting: all 298 one-variable catalogue models fitted to 1000 points on one core (aim
// under 10 s); the details of a fit of 5000 points (tables and the 1001-point curve, aim under
// 100 ms); and the nonlinear models of the group "Two Parameter Convex/Concave" started from 1
// against scipy.optimize.curve_fit (method "lm", the same starts) when python3 with scipy is
// found: both times, their ratio, which side solved each model (reached the smaller of the two
// RSS within 1e-4) and the largest relative RSS difference where both did.
// Then the NIST reference problems of testdata/nist from both certified starts through the
// window's fit (FitCurveFitJob, default options): the table of log relative errors and the
// time against scipy.optimize.least_squares (method "lm", tight tolerances), then the same
// problems without initial values (time, RSS against the certified one); and one job of
// y = a*x^b at 10^3, 10^4 and 10^5 points against scipy.optimize.curve_fit, interleaved rounds,
// scipy run with glibc's default heap and with the heap as this program sets it (python_peer.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "python_peer.h"
#include "tools/curve_fit.h"
#include "tools/predefined_models.h"
#include "types/heap_floor.h"

namespace {

TRegressionDataCollection Data(int n, std::vector<double>* xs = nullptr,
                               std::vector<double>* ys = nullptr) {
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
  std::printf(
      "curve fitting: %zu one-variable models on 1000 points, one core: %.2f s (aim < 10 s), %d "
      "solved\n",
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
  std::printf(
      "curve fitting: details of a fit of 5000 points (%zu table rows, %zu curve points): %.1f ms "
      "(aim < 100 ms)\n",
      d.DataRows.size(), d.PredictionCurve.size(), 1e3 * Seconds(t0));
}

std::string Python() { return FindPeerPython("scipy.optimize"); }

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
    if (fit.Iterations() <= 1 && fit.Solved())
      continue;  // solved directly: linear in its parameters
    const double seconds = Seconds(t0);
    ours += seconds;
    ourSeconds.push_back(seconds);
    ourIterations.push_back(fit.Iterations());
    nonlinear.push_back(m);
    ourRss.push_back(fit.Solved() ? fit.RSS() : NAN);
    ourMessage.push_back(fit.Solved() ? std::string() : fit.ErrorMessage());
    lines.push_back(names + ";" + m.Equation.substr(4));
  }
  std::printf(
      "curve fitting: %zu nonlinear models of \"Two Parameter Convex/Concave\", 1000 points, from "
      "1: ours %.3f s\n",
      nonlinear.size(), ours);
  const std::string python = Python();
  if (python.empty()) {
    std::printf("  no python3 with scipy: no ratio\n");
    return;
  }
  const auto dir = BenchTempFolder();
  const auto dataFile = dir / "curvefit.f64", modelFile = dir / "curvefit.txt";
  {
    std::ofstream f(dataFile, std::ios::binary);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      f.write(reinterpret_cast<const char*>(&xs[i]), 8);
      f.write(reinterpret_cast<const char*>(&ys[i]), 8);
    }
    std::ofstream m(modelFile);
    for (const auto& l : lines) m << l << "\n";
  }
  const std::string command =
      python + " " +
      (std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "curve_fit_scipy.py").string() + " " +
      dataFile.string() + " " + modelFile.string();
  // A fit counts as solved when it reaches the best RSS known for the model (the smaller of the
  // two sides' RSS) within kSolvedTolerance relative, as the NIST table below takes a fit above
  // the certified RSS: an end at a larger RSS is a failed fit, whatever the fitter said. The
  // printout says which side solved each model.
  constexpr double kSolvedTolerance = 1e-4;
  double scipy = NAN, worst = 0;
  int both = 0, oursOnly = 0, scipyOnly = 0, neither = 0;
  std::vector<double> theirRss(ourRss.size(), NAN);
  if (FILE* pipe = popen(command.c_str(), "r")) {
    if (std::fscanf(pipe, " seconds %lf", &scipy) != 1) scipy = NAN;
    char word[32];
    for (std::size_t i = 0; i < ourRss.size() && std::fscanf(pipe, " %31s", word) == 1; ++i) {
      if (std::string(word) != "rss") continue;  // "failed"
      if (std::fscanf(pipe, " %lf", &theirRss[i]) != 1) break;
    }
    pclose(pipe);
  }
  for (std::size_t i = 0; i < ourRss.size(); ++i) {
    const double o = ourRss[i], r = theirRss[i];
    const double best = std::fmin(o, r);  // NaN only when neither gave an RSS
    const auto reaches = [&](double v) {
      return std::isfinite(v) && v <= best + kSolvedTolerance * std::fabs(best);
    };
    const bool ourSolved = reaches(o), theirSolved = reaches(r);
    const char* who = ourSolved && theirSolved ? "both solved"
                      : ourSolved              ? "ours solved, scipy not"
                      : theirSolved            ? "scipy solved, ours not"
                                               : "neither solved";
    if (ourSolved && theirSolved) {
      ++both;
      worst = std::max(worst, std::fabs(o - r) / std::max(std::fabs(r), 1e-300));
    }
    oursOnly += ourSolved && !theirSolved;
    scipyOnly += theirSolved && !ourSolved;
    neither += !ourSolved && !theirSolved;
    std::printf("  %-24s %.3f ms %3d iterations  RSS ours %.10g scipy %.10g  %s%s%s\n",
                nonlinear[i].Equation.c_str(), 1e3 * ourSeconds[i], ourIterations[i], o, r, who,
                ourMessage[i].empty() ? "" : "; ours: ", ourMessage[i].c_str());
  }
  std::printf(
      "  solved (RSS within %.0e of the best of both): both %d, ours only %d, scipy only %d, "
      "neither %d\n",
      kSolvedTolerance, both, oursOnly, scipyOnly, neither);
  std::printf(
      "  scipy %.3f s  ratio ours/scipy %.2f (aim <= 1)  largest relative RSS difference %.3g over "
      "%d models both solved (aim 1e-6)\n",
      scipy, ours / scipy, worst, both);
  std::filesystem::remove(dataFile);
  std::filesystem::remove(modelFile);
}

// ---- NIST reference problems ----

struct TNistProblem {
  std::string Name, Model;
  std::vector<double> Start[2], Certified;
  double Rss = 0;
  std::vector<double> X, Y;
};

std::vector<TNistProblem> NistProblems() {
  std::vector<TNistProblem> out;
  const auto dir = std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / ".." / "testdata" / "nist";
  if (!std::filesystem::exists(dir)) return out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".txt") continue;
    TNistProblem p;
    p.Name = e.path().stem().string();
    std::ifstream f(e.path());
    std::string line;
    bool data = false;
    auto numbers = [](std::istringstream& in) {
      std::vector<double> v;
      double d;
      while (in >> d) v.push_back(d);
      return v;
    };
    while (std::getline(f, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream in(line);
      if (data) {
        const auto v = numbers(in);
        if (v.size() != 2) break;  // one independent variable only
        p.Y.push_back(v[0]);
        p.X.push_back(v[1]);
        continue;
      }
      std::string key;
      in >> key;
      if (key == "data")
        data = true;
      else if (key == "model")
        std::getline(in, p.Model);
      else if (key == "start1")
        p.Start[0] = numbers(in);
      else if (key == "start2")
        p.Start[1] = numbers(in);
      else if (key == "certified")
        p.Certified = numbers(in);
      else if (key == "rss")
        in >> p.Rss;
    }
    if (!p.Start[0].empty() && !p.X.empty()) out.push_back(std::move(p));
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
  return out;
}

double Lre(double v, double c) {
  if (!std::isfinite(v)) return 0;
  const double e = std::fabs(v - c) / std::fabs(c);
  return e == 0 ? 11.0 : std::clamp(-std::log10(e), 0.0, 11.0);
}

void NistTable() {
  const auto problems = NistProblems();
  if (problems.empty()) {
    std::printf("curve fitting: no NIST reference data found\n");
    return;
  }
  std::vector<double> ours;  // min LRE per problem and start, -1 not solved
  double seconds = 0;
  for (const auto& p : problems) {
    TCurveFitInput in;
    in.N = static_cast<int>(p.X.size());
    in.X = {p.X};
    in.Y = p.Y;
    const auto data = MakeCurveFitData(in);
    for (int s = 0; s < 2; ++s) {
      TCurveFitJob job;
      job.Equation = p.Model;
      for (std::size_t k = 0; k < p.Start[s].size(); ++k) {
        TFittingParameterRecord r;
        r.Name = "b" + std::to_string(k + 1);
        r.InitialEstimates = p.Start[s][k];
        job.Parameters.push_back(r);
      }
      const auto t0 = std::chrono::steady_clock::now();
      const auto fit = FitCurveFitJob(job, 1, TCurveFitOptions{}, data);
      seconds += Seconds(t0);
      double score = -1;
      if (fit->Solved()) {
        // A certified RSS at the rounding level of the data (Lanczos1) counts as met below 1e-18.
        score = p.Rss > 1e-20 ? Lre(fit->RSS(), p.Rss) : (fit->RSS() <= 1e-18 ? 11.0 : 0.0);
        for (std::size_t k = 0; k < p.Certified.size(); ++k)
          score = std::min(score, Lre(fit->Parameters().Item("b" + std::to_string(k + 1)).Value,
                                      p.Certified[k]));
      }
      ours.push_back(score);
    }
  }
  std::vector<std::string> theirs(ours.size(), "-");
  double scipy = NAN;
  const std::string python = Python();
  if (!python.empty()) {
    const std::string command =
        python + " " +
        (std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "curve_fit_nist_scipy.py").string() +
        " nist " +
        (std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / ".." / "testdata" / "nist").string();
    if (FILE* pipe = popen(command.c_str(), "r")) {
      if (std::fscanf(pipe, " seconds %lf", &scipy) != 1) scipy = NAN;
      // Lines "<name> start1|start2 lre <v>" or "... failed", matched to ours by name.
      char name[64], start[16], word[16];
      while (std::fscanf(pipe, " %63s %15s %15s", name, start, word) == 3) {
        double v = 0;
        std::string text = "failed";
        if (std::string(word) == "lre" && std::fscanf(pipe, " %lf", &v) == 1) {
          char b[32];
          std::snprintf(b, sizeof b, "%.1f", v);
          text = b;
        }
        for (std::size_t i = 0; i < problems.size(); ++i)
          if (problems[i].Name == name)
            theirs[2 * i + (std::string(start) == "start2" ? 1 : 0)] = text;
      }
      pclose(pipe);
    }
  }
  std::printf(
      "curve fitting: NIST reference problems, min LRE of parameters and RSS (ours: not solved = "
      "n/s)\n");
  std::printf("  %-10s %10s %10s %10s %10s\n", "problem", "ours 1", "scipy 1", "ours 2", "scipy 2");
  int good[2] = {0, 0};
  for (std::size_t i = 0; i < problems.size(); ++i) {
    char a[2][16];
    for (int s = 0; s < 2; ++s) {
      const double v = ours[2 * i + static_cast<std::size_t>(s)];
      if (v < 0)
        std::snprintf(a[s], sizeof a[s], "n/s");
      else
        std::snprintf(a[s], sizeof a[s], "%.1f", v);
      good[s] += v >= 4;
    }
    std::printf("  %-10s %10s %10s %10s %10s\n", problems[i].Name.c_str(), a[0],
                theirs[2 * i].c_str(), a[1], theirs[2 * i + 1].c_str());
  }
  std::printf("  LRE >= 4: start 1 %d of %zu, start 2 %d of %zu\n", good[0], problems.size(),
              good[1], problems.size());
  // Without initial values (the engine's own starts): the time and the RSS against the certified
  // one; a solved fit above it by more than 1e-4 ended in a wrong minimum.
  double own = 0;
  int wrong = 0, unsolved = 0;
  for (const auto& p : problems) {
    TCurveFitInput in;
    in.N = static_cast<int>(p.X.size());
    in.X = {p.X};
    in.Y = p.Y;
    TCurveFitJob job;
    job.Equation = p.Model;
    const auto data = MakeCurveFitData(in);
    const auto t0 = std::chrono::steady_clock::now();
    const auto fit = FitCurveFitJob(job, 1, TCurveFitOptions{}, data);
    const double t = Seconds(t0);
    own += t;
    const double ratio = fit->Solved() ? fit->RSS() / p.Rss : NAN;
    wrong += fit->Solved() && ratio > 1.0001;
    unsolved += !fit->Solved();
    std::printf("  %-10s without initial values: %8.2f ms  %s", p.Name.c_str(), 1e3 * t,
                fit->Solved() ? "RSS / certified " : "not solved");
    if (fit->Solved()) std::printf("%.6g", ratio);
    std::printf("\n");
  }
  std::printf(
      "  without initial values: %.3f s, %d solved above the certified RSS, %d not solved\n", own,
      wrong, unsolved);
  if (std::isfinite(scipy))
    std::printf("  time: ours %.4f s, scipy %.4f s, ratio ours/scipy %.2f (aim <= 1)\n", seconds,
                scipy, seconds / scipy);
  else
    std::printf("  time: ours %.4f s; no python3 with scipy: no ratio\n", seconds);
}

// One job of y = a*x^b (catalogue model 34, no initial values, the default options) at growing
// sizes, as the window fits it, against scipy.optimize.curve_fit (method "lm", p0 = 1, 1, its
// relative RSS and step tolerances at our default, 1e-10) on the same points. The two sides take
// turns: kPowerRounds rounds of our batches, then scipy's on either heap, each side the best of
// kPowerBatches batches per round (after one warm-up fit: its buffers and the python call's
// caches), the medians over the rounds and every round's ratio printed.
constexpr int kPowerRounds = 5;
constexpr int kPowerBatches = 3;

void PowerJobs() {
  const std::string python = FindPeerPython("numpy, scipy.optimize");
  const std::string script =
      (std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "curve_fit_nist_scipy.py").string();
  for (int n : {1000, 10000, 100000}) {
    std::vector<double> xs, ys;
    const auto data = Data(n, &xs, &ys);
    TCurveFitJob job;
    job.ModelID = 34;
    job.Equation = "Y = a*x^b";
    // At least 0.2 s of fitting per batch on either side (10^3 points: 200 fits).
    const int repeats = std::max(3, 200000 / n);
    const auto file = BenchTempFolder() / "power.f64";
    if (!python.empty()) {
      std::ofstream f(file, std::ios::binary);
      for (std::size_t i = 0; i < xs.size(); ++i) {
        f.write(reinterpret_cast<const char*>(&xs[i]), 8);
        f.write(reinterpret_cast<const char*>(&ys[i]), 8);
      }
    }
    const std::string command = python + " " + script + " power " + file.string() + " " +
                                std::to_string(repeats) + " " + std::to_string(kPowerBatches);
    FitCurveFitJob(job, 1, TCurveFitOptions{}, data);  // warm-up
    bool solved = true;
    std::vector<double> ours, scipy[2];
    for (int round = 0; round < kPowerRounds; ++round) {
      double best = INFINITY;
      for (int batch = 0; batch < kPowerBatches; ++batch) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < repeats; ++r)
          solved = FitCurveFitJob(job, 1, TCurveFitOptions{}, data)->Solved() && solved;
        best = std::min(best, Seconds(t0) / repeats);
      }
      ours.push_back(best);
      if (python.empty()) continue;
      for (int heap = 0; heap < 2; ++heap) {
        double s = NAN;
        if (std::sscanf(RunPeer(PeerHeaps()[heap], command).c_str(), " seconds %lf", &s) != 1)
          s = NAN;
        scipy[heap].push_back(s);
      }
    }
    if (!python.empty()) std::filesystem::remove(file);
    std::vector<double> sorted = ours;
    const double o = MedianOf(sorted);
    std::printf("curve fitting: one job y = a*x^b, %6d points (%d fits a batch): ours %.3f ms%s", n,
                repeats, 1e3 * o, solved ? "" : " (not solved)");
    bool peer = !python.empty();
    for (const auto& v : scipy)
      for (double s : v) peer = peer && std::isfinite(s);
    if (!peer) {
      std::printf("; no python3 with scipy: no ratio\n");
      continue;
    }
    std::printf("\n");
    for (int heap = 0; heap < 2; ++heap) {
      sorted = scipy[heap];
      const double p = MedianOf(sorted);
      std::printf(
          "  scipy curve_fit on the %-14s %.3f ms, ratio ours/scipy %.2f (aim <= 1); rounds",
          PeerHeaps()[heap].Name, 1e3 * p, o / p);
      double worst = 0;
      for (std::size_t r = 0; r < ours.size(); ++r) {
        const double ratio = ours[r] / scipy[heap][r];
        worst = std::max(worst, ratio);
        std::printf(" %.2f", ratio);
      }
      std::printf(" (largest %.2f)\n", worst);
    }
  }
}

void BM_FitPowerModel(benchmark::State& state) {
  const auto data = Data(static_cast<int>(state.range(0)));
  TCurveFitJob job;
  job.ModelID = 34;
  job.Equation = "Y = a*x^b";
  for (auto _ : state)
    benchmark::DoNotOptimize(FitCurveFitJob(job, 1, TCurveFitOptions{}, data)->RSS());
}
BENCHMARK(BM_FitPowerModel)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
      for (int k = 1; k <= fit.Parameters().Count(); ++k)
        fit.Parameters().Item(k).SetInitialValue(1.0);
      fit.Solve(data);
      benchmark::DoNotOptimize(fit.RSS());
    }
  }
}
BENCHMARK(BM_FitConvexConcaveFromOne)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The allocator as the program sets it at start; MARELOG_BENCH_DEFAULT_HEAP=1 measures glibc's
  // defaults (the fit's arrays mapped afresh and handed back with each job).
  const bool defaultHeap = std::getenv("MARELOG_BENCH_DEFAULT_HEAP") != nullptr;
  if (!defaultHeap) KeepLargeArraysInTheHeap();
  std::printf("heap: %s\n", defaultHeap ? "glibc defaults" : "as the program sets it");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  AllModels();
  Details();
  CompareWithScipy();
  NistTable();
  PowerJobs();
  benchmark::Shutdown();
  return 0;
}
