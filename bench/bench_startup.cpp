// Start-up of the workbench against a bare Qt window, each a fresh process on the offscreen
// platform: from the spawn to the first paint of the main window (the workbench shows it enabled,
// after the splash, with its side bar and the select-type dialog made). The bare program
// (bench/startup_bare_window.cpp, Qt alone) shows one QMainWindow of the workbench's default
// size with text in it (a menu bar, a status bar text, a label), so that it loads and uses the
// fonts before its first paint as the workbench does. Both write the steady clock at that paint
// (ui/forms/first_paint_exit.h) and are stopped then; their settings, data and runtime folders are
// this benchmark's own empty temporary folders. The runs alternate; the note gives the medians and
// their ratio.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_folder.h"

extern char** environ;

namespace {

constexpr int kRuns = 15;

struct TSamples {
  std::vector<double> Bare, Marelog;  // ms from spawn to first paint
};
TSamples& Samples() {
  static TSamples s;
  return s;
}

std::vector<std::string> ChildEnvironment() {
  const std::filesystem::path root = BenchTempFolder();
  for (const char* sub : {"home", "config", "data", "cache", "runtime"}) {
    std::filesystem::create_directories(root / sub);
    ::chmod((root / sub).c_str(), 0700);
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    const std::string name = v.substr(0, v.find('='));
    if (name == "HOME" || name.rfind("XDG_", 0) == 0 || name == "QT_QPA_PLATFORM" ||
        name == "ASAN_OPTIONS" || name == "DISPLAY" || name == "WAYLAND_DISPLAY")
      continue;
    env.push_back(v);
  }
  env.push_back("HOME=" + (root / "home").string());
  env.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
  env.push_back("XDG_DATA_HOME=" + (root / "data").string());
  env.push_back("XDG_CACHE_HOME=" + (root / "cache").string());
  env.push_back("XDG_RUNTIME_DIR=" + (root / "runtime").string());
  env.push_back("QT_QPA_PLATFORM=offscreen");
  // The children are stopped at their first paint: no leak report at an exit that never comes.
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  env.push_back("MARELOG3_EXIT_WHEN_SHOWN=1");
  return env;
}

// Starts Program, reads its "painted <ns>" line and stops it; ms from the spawn to that paint.
double TimeToFirstPaint(const char* program) {
  static const std::vector<std::string> envText = ChildEnvironment();
  std::vector<char*> env;
  for (const std::string& e : envText) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(program), nullptr};
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int rc = posix_spawn(&pid, program, &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    throw std::runtime_error(std::string("cannot start ") + program);
  }
  std::string text;
  char buffer[256];
  long long painted = -1;
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    const std::size_t at = text.find("painted ");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      painted = std::atoll(text.c_str() + at + 8);
      break;
    }
  }
  ::close(out[0]);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (painted < 0) throw std::runtime_error(std::string(program) + " ended before its first paint");
  const long long spawned =
      std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
  return static_cast<double>(painted - spawned) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// One iteration: both programs once, in alternating order; the workbench's time is the one timed.
void BM_StartUp(benchmark::State& state) {
  TSamples& s = Samples();
  s = {};
  TimeToFirstPaint(MARELOG_BARE_WINDOW);  // files into the page cache
  TimeToFirstPaint(MARELOG3_PROGRAM);
  bool bareFirst = true;
  for (auto _ : state) {
    double bare = 0, marelog = 0;
    if (bareFirst) {
      bare = TimeToFirstPaint(MARELOG_BARE_WINDOW);
      marelog = TimeToFirstPaint(MARELOG3_PROGRAM);
    } else {
      marelog = TimeToFirstPaint(MARELOG3_PROGRAM);
      bare = TimeToFirstPaint(MARELOG_BARE_WINDOW);
    }
    bareFirst = !bareFirst;
    s.Bare.push_back(bare);
    s.Marelog.push_back(marelog);
    state.SetIterationTime(marelog / 1e3);
  }
  state.counters["bare_ms"] = Median(s.Bare);
  state.counters["marelog3_ms"] = Median(s.Marelog);
  state.counters["ratio"] = Median(s.Marelog) / Median(s.Bare);
}
BENCHMARK(BM_StartUp)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const TSamples& s = Samples();
  if (s.Bare.empty()) return 0;
  const double bare = Median(s.Bare), marelog = Median(s.Marelog);
  std::printf(
      "start-up to the first paint of the main window, median of %zu fresh processes each "
      "(both lay out and draw text, so both load the fonts):\n"
      "  bare Qt window with a menu bar, a status text and a label %.1f ms, Marelog3 %.1f ms, "
      "ratio %.2f (aim <= 2)\n",
      s.Bare.size(), bare, marelog, marelog / bare);
  return 0;
}
