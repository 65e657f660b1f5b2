// What giving the heaps' free pages back costs the post analyses of a series: the post runner
// of the program (its step kinds and its PDF report exporter on the GUI thread) runs the project
// of the continuous soak (soak_post_project.h) on data files as the demo board stores them, one
// file after the other on one thread, as the runner does. Between two files it either keeps the
// heaps as they are ("keep"), gives their free pages back (malloc_trim, "every": what the runner
// did before every file) or asks the program's rule ("rule": ReturnFreeHeapPagesWhenDue). The
// three ways take turns file by file, so that the machine's load falls on each alike (what a
// return costs is paid by the file right after it, which is of the same way); with --block B
// they take turns in blocks of B files, and the first file of a block, which inherits the heaps
// of the way before, is left out.
//
// It prints, per way, the time of a file's analyses with the call before it (median, quartiles
// and mean), the time of that call alone, how often the pages went back, the resident anonymous
// memory after a file (as the rule weighs it), and the cost of each way over "keep" as a share
// of a file's analyses.
//
// Not a benchmark (make bench does not run it): run it by hand.
//   measure_heap_trim [--files N] [--split S] [--rate HZ] [--channels C] [--block B]
#include <malloc.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "app/built_post_steps.h"
#include "app/forms/built_post_reports.h"
#include "automation/post_programs.h"
#include "automation/post_runner.h"
#include "bench_folder.h"
#include "soak_post_project.h"
#include "types/heap_floor.h"

namespace fs = std::filesystem;

namespace {

struct TOptions {
  int Files = 300;
  double Split = 5.0;
  double Rate = 500.0;
  int Channels = 4;
  int Block = 1;
};

bool ParseOptions(int argc, char** argv, TOptions& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const char* v = argv[i + 1];
    if (a == "--files") {
      o.Files = std::atoi(v);
    } else if (a == "--split") {
      o.Split = std::atof(v);
    } else if (a == "--rate") {
      o.Rate = std::atof(v);
    } else if (a == "--channels") {
      o.Channels = std::atoi(v);
    } else if (a == "--block") {
      o.Block = std::atoi(v);
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && o.Files >= 3 && o.Split > 0 && o.Rate > 0 && o.Channels >= 1 &&
         o.Channels <= 16 && o.Block >= 1;
}

// A data file as the demo board stores it in ASCII without header and time column: its channels
// in turn a wave, a sine, a constant and noise.
void WriteDataFile(const fs::path& file, const TOptions& o, unsigned seed) {
  std::ofstream out(file);
  const auto n = static_cast<long>(std::lround(o.Split * o.Rate));
  unsigned state = seed * 2654435761u + 1;
  char cell[32];
  for (long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / o.Rate;
    for (int c = 0; c < o.Channels; ++c) {
      double v = 0;
      switch (c % 4) {
        case 0:
          for (int k = 0; k < 12; ++k)
            v += 0.05 * std::cos(2 * std::numbers::pi * (0.4 + 0.05 * k) * t + 0.9 * k + seed);
          break;
        case 1:
          v = std::sin(2 * std::numbers::pi * 1.0 * t);
          break;
        case 2:
          v = 1.0;
          break;
        default:
          state = state * 1664525u + 1013904223u;
          v = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 6.0;
          break;
      }
      std::snprintf(cell, sizeof cell, c + 1 < o.Channels ? "%.6f\t" : "%.6f\n", v);
      out << cell;
    }
  }
}

enum TWay { kKeep, kEvery, kRule, kWays };
constexpr std::array<const char*, kWays> kWayNames = {"keep", "every", "rule"};

struct TFile {
  TWay Way = kKeep;
  bool First = false;  // the first of its block
  double Trim = 0, Analysis = 0;
  bool Returned = false;
  std::size_t Resident = 0;  // resident anonymous bytes after the file
  bool Ok = false;
  std::string Why;  // of a failed file
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const auto lo = static_cast<std::size_t>(at);
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: %s [--files N] [--split S] [--rate HZ] [--channels C] [--block B]\n",
                 argv[0]);
    return 2;
  }
  KeepLargeArraysInTheHeap();  // as the program does at start
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  const fs::path dir = BenchTempFolder();
  const fs::path series = dir / "series";
  fs::create_directories(series);
  const std::string project = WriteSoakPostProjects(dir, "ASCII", o.Channels, o.Rate);
  TDynamicVectorDataAcqPostAnalysisOptions steps;
  std::int32_t format = 0;
  bool newer = false, error = false;
  double version = 0;
  ReadPostAnalysisOptions(project, 0, false, steps, format, newer, error, version);
  if (error) {
    std::fprintf(stderr, "the post-analysis project %s cannot be read\n", project.c_str());
    return 1;
  }
  ResolveStepProjectPaths(steps, project);
  // A few data files in turn (their outputs are written anew each time).
  constexpr int kDataFiles = 8;
  std::vector<std::string> data;
  for (int k = 0; k < kDataFiles; ++k) {
    const fs::path f = series / ("run" + std::to_string(k) + ".dat");
    WriteDataFile(f, o, static_cast<unsigned>(k));
    data.push_back(f.string());
  }

  auto runner =
      TPostProcessDataAcquisition::Create(steps, BuiltPostStepKinds(), &BuiltPostReportExporter(),
                                          [](const TPostProgramLaunch&) { return false; });
  // The Filtering step writes beside the series' folder, as the soak's user confirmed.
  runner->AllowPrograms(PermitPostPrograms(steps));
  std::vector<TFile> files(static_cast<std::size_t>(o.Files));
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (std::size_t i = 0; i < files.size(); ++i) {
      TFile& f = files[i];
      const auto block = static_cast<int>(i) / o.Block;
      f.Way = static_cast<TWay>(block % kWays);
      f.First = o.Block > 1 && static_cast<int>(i) % o.Block == 0;
      const auto t0 = std::chrono::steady_clock::now();
      if (i > 0) {
        if (f.Way == kEvery) {
          ReturnFreeHeapPages();
          f.Returned = true;
        } else if (f.Way == kRule) {
          f.Returned = ReturnFreeHeapPagesWhenDue();
        }
      }
      const auto t1 = std::chrono::steady_clock::now();
      const TPostFileOutcome outcome = runner->RunPostAnalyses(data[i % data.size()]);
      const auto t2 = std::chrono::steady_clock::now();
      f.Trim = Seconds(t1 - t0);
      f.Analysis = Seconds(t2 - t1);
      f.Ok = outcome.Succeeded();
      if (!f.Ok) {
        f.Why = outcome.Error;
        for (const TPostStepOutcome& step : outcome.Steps)
          if (!step.Succeeded) f.Why += " step " + std::to_string(step.Step) + ": " + step.Text;
      }
      f.Resident = ResidentAnonymousBytes();
    }
    done = true;
  });
  // The reports are built here, on the GUI thread.
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();

  std::size_t failed = 0;
  for (const TFile& f : files) {
    if (!f.Ok && failed == 0) std::fprintf(stderr, "first failed file:%s\n", f.Why.c_str());
    failed += f.Ok ? 0 : 1;
  }
  std::printf(
      "post analyses of %d files of %g s at %g Hz, %d channels, ASCII, ways in turn by %d "
      "(%zu failed)\n",
      o.Files, o.Split, o.Rate, o.Channels, o.Block, failed);
  std::printf(
      "  way    files  file s: median (quartiles), mean      call ms: median, mean (max)  "
      "returns  resident MiB: median (max)\n");
  std::array<double, kWays> median{}, mean{}, callMean{};
  for (int w = 0; w < kWays; ++w) {
    std::vector<double> file, call, resident;
    std::size_t returns = 0;
    for (const TFile& f : files) {
      if (f.Way != w || f.First || !f.Ok) continue;
      // A return's cost is its call and what the file after it pays for pages faulted anew.
      file.push_back(f.Trim + f.Analysis);
      call.push_back(f.Trim * 1e3);
      resident.push_back(static_cast<double>(f.Resident) / 1048576.0);
      returns += f.Returned ? 1 : 0;
    }
    const auto average = [](const std::vector<double>& v) {
      double sum = 0;
      for (double x : v) sum += x;
      return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
    };
    const auto most = [](const std::vector<double>& v) {
      return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
    };
    const auto k = static_cast<std::size_t>(w);
    median[k] = Quantile(file, 0.5);
    mean[k] = average(file);
    callMean[k] = average(call);
    std::printf(
        "  %-6s %5zu  %.4f (%.4f .. %.4f), %.4f     %7.3f, %7.3f (%7.3f)   %5zu    %7.1f "
        "(%7.1f)\n",
        kWayNames[k], file.size(), median[k], Quantile(file, 0.25), Quantile(file, 0.75), mean[k],
        Quantile(call, 0.5), callMean[k], most(call), returns, Quantile(resident, 0.5),
        most(resident));
  }
  for (std::size_t w = kEvery; w < kWays; ++w)
    std::printf(
        "  %-6s over keep: %+.1f %% (medians), %+.1f %% (means) of a file's analyses; its call "
        "alone %.2f %%\n",
        kWayNames[w], 100.0 * (median[w] - median[kKeep]) / median[kKeep],
        100.0 * (mean[w] - mean[kKeep]) / mean[kKeep], 0.1 * callMean[w] / mean[kKeep]);
  return failed == 0 ? 0 : 1;
}
