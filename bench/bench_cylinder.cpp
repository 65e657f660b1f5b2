// The cylinder load worker on the default regular case (10800 s at 100 Hz: 1,080,000 samples,
// 251 levels, stream function order 20) and on an irregular short-crested sea (108,000 samples,
// 251 levels, 90 directions), each on one thread and on all processors; the ratio of the two
// times is the multi-core scaling. Then the first-order case of the same samples and levels on
// one thread against bench/cylinder_morison.py (numpy), when a python3 with numpy is found: the
// ratio ours / numpy and the largest difference of the overall forces. Before all that, the
// first run of that case in a fresh process, ours beside numpy's (each its own child process,
// measured by wait4's resource use): CPU time and peak memory, against numpy that keeps the
// per-level table as our record does (like for like) and against numpy that drops it. And the
// Cylinder window on the first-order case, each step in a fresh process or with the process's
// peak reset before it: the run's peak memory against the peaks of the close question's key, of
// the save and of opening the saved project in a fresh window (each aim: at most 1.15 times the
// run's peak, the table held once).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_folder.h"
#include "numeric/linear_wave_theory.h"
#include "python_peer.h"
#include "tools/cylinder_project.h"
#include "tools/cylinder_worker.h"
#include "tools/forms/form_cylinder.h"
#include "types/main_settings.h"

extern char** environ;  // the environment a child process inherits

namespace {

TCylinderInputRecord DefaultRegular(int theory) {
  TCylinderInputRecord in;
  in.SampleFreq = 100;
  in.SampleDuration = 10800;
  in.Diameter = 1.5;
  in.CM = 2.0;
  in.CD = 0.7;
  in.WaveType = 0;
  in.RegularTheory = theory;
  in.WaveHeight = 4;
  in.WavePeriod = 9;
  in.WaterDepth = 20;
  FillCylinderRecordOptions(TCylinderOptions{}, in);
  return in;
}

TCylinderInputRecord ShortCrested() {
  TCylinderInputRecord in = DefaultRegular(0);
  in.SampleFreq = 10;
  in.WaveType = 1;
  in.Wave3DType = 1;
  in.WaveSpectrum = 3;
  in.WaveHeight = 4;
  in.WavePeriod = 9;
  in.PeakEnhancementFactor = 3.3;
  in.DirSpreadValue = 10;
  return in;
}

// The worker's body run on the calling thread: a started worker runs at idle priority, which
// on a busy shared machine measures the other jobs, not the calculation.
struct TBenchCylinder : TCalcSingleFileCylinder {
  using TCalcSingleFileCylinder::TCalcSingleFileCylinder;
  void RunHere() { CalcSingleFile(); }
};

// One run to its end; the seconds it took.
double Run(const TCylinderInputRecord& in, int threads,
           TCylinderResultsOutputRecord* out = nullptr) {
  TBenchCylinder w(11u);
  w.PassParametersToThread(in);
  w.Threads = threads;
  const auto t0 = std::chrono::steady_clock::now();
  w.RunHere();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!w.CalcSuccesFull.load())
    std::fprintf(stderr, "cylinder run failed: %s\n", w.ErrorStr.c_str());
  if (out) w.PickResultsFromThread(*out);
  return s;
}

int Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

void Scaling() {
  std::printf(
      "cylinder worker, one thread against %d threads (shared machine: other jobs may run)\n",
      Cores());
  const TCylinderInputRecord regular = DefaultRegular(2), irregular = ShortCrested();
  const double r1 = Run(regular, 1), rn = Run(regular, Cores());
  std::printf(
      "  regular, stream function 20, 1080000 x 251: 1 thread %.2f s, %d threads %.2f s, "
      "speed-up %.2f (aim %.1f)\n",
      r1, Cores(), rn, r1 / rn, 0.8 * Cores());
  const double i1 = Run(irregular, 1), in = Run(irregular, Cores());
  std::printf(
      "  irregular short-crested, 108000 x 251, 90 directions: 1 thread %.2f s, %d threads "
      "%.2f s, speed-up %.2f (aim %.1f)\n",
      i1, Cores(), in, i1 / in, 0.8 * Cores());
}

// The arguments of bench/cylinder_morison.py for the first-order case (after OUT_FILE).
std::string PeerArguments(const TCylinderInputRecord& in, std::size_t n) {
  const double L = LinearWaveLengthInCurrent(in.WavePeriod, in.WaterDepth, 0.0);
  char args[512];
  std::snprintf(args, sizeof args,
                " %zu %.17g %d %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g", n,
                in.SampleFreq, in.No_dz_Steps, in.WaveHeight, in.WavePeriod, in.WaterDepth, L,
                GravityAcc.load(), in.Density, in.CM, in.CD, in.Diameter);
  return args;
}

std::string PeerScript() {
  return (std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "cylinder_morison.py").string();
}

// What one child process used, from wait4.
struct TChildUse {
  bool Ok = false;
  double UserSeconds = 0;
  double SystemSeconds = 0;
  double PeakMB = 0;
  double Cpu() const { return UserSeconds + SystemSeconds; }
};

// Runs Command under Environment ("NAME=value ...", may be empty) by /bin/sh and env, which
// both exec it (the use is the command's own), and waits for it.
TChildUse RunChild(const std::string& Environment, const std::string& Command) {
  TChildUse use;
  const std::string line = "exec env " + Environment + Command + " >/dev/null";
  const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return use;
  int status = 0;
  rusage r{};
  if (wait4(pid, &status, 0, &r) != pid) return use;
  use.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  use.UserSeconds = static_cast<double>(r.ru_utime.tv_sec) + r.ru_utime.tv_usec * 1e-6;
  use.SystemSeconds = static_cast<double>(r.ru_stime.tv_sec) + r.ru_stime.tv_usec * 1e-6;
  use.PeakMB = static_cast<double>(r.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  return use;
}

// The first run of the first-order case in a fresh process: this program started again with
// --first-run (the one run, nothing before it), and numpy's script with one repeat, under the
// program's heap setting; rounds interleaved, medians.
void FirstRunAgainstNumpy(const std::string& python) {
  const TCylinderInputRecord in = DefaultRegular(0);
  const auto n = static_cast<std::size_t>(std::llround(in.SampleFreq * in.SampleDuration));
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const auto file = BenchTempFolder() / "cylinder-first-run.f64";
  const std::string peer =
      python + " " + PeerScript() + " " + file.string() + PeerArguments(in, n) + " 1";
  const std::string& heap = PeerHeaps()[1].Environment;
  constexpr int kRounds = 3;
  std::vector<double> cpu[3], user[3], peak[3];
  int failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    const TChildUse use[3] = {RunChild("", "'" + self + "' --first-run"),
                              RunChild(heap, peer + " 1"), RunChild(heap, peer + " 0")};
    for (int k = 0; k < 3; ++k) {
      if (!use[k].Ok) {
        ++failed;
        continue;
      }
      cpu[k].push_back(use[k].Cpu());
      user[k].push_back(use[k].UserSeconds);
      peak[k].push_back(use[k].PeakMB);
    }
  }
  std::filesystem::remove(file);
  if (failed) std::printf("  %d child runs failed\n", failed);
  const double c[3] = {MedianOf(cpu[0]), MedianOf(cpu[1]), MedianOf(cpu[2])};
  const double u[3] = {MedianOf(user[0]), MedianOf(user[1]), MedianOf(user[2])};
  const double m[3] = {MedianOf(peak[0]), MedianOf(peak[1]), MedianOf(peak[2])};
  std::printf(
      "cylinder, first run in a fresh process (1080000 samples x 251 levels, one thread, "
      "numpy on the program's heap), medians of %d rounds; CPU = user + system:\n",
      kRounds);
  std::printf("  ours:                          CPU %.2f s (user %.2f s)  peak %.0f MB\n", c[0],
              u[0], m[0]);
  const char* names[3] = {"", "numpy keeping the table", "numpy dropping the table"};
  for (int k = 1; k < 3; ++k) {
    std::printf(
        "  %-30s CPU %.2f s (user %.2f s)  peak %.0f MB   ratio ours/numpy: CPU %.2f%s, peak "
        "memory %.2f%s\n",
        (std::string(names[k]) + ":").c_str(), c[k], u[k], m[k], c[0] / c[k],
        k == 1 ? " (aim <= 1.2)" : "", m[0] / m[k], k == 1 ? " (aim <= 2)" : "");
  }
}

void CompareWithNumpy() {
  const std::string python = FindPeerPython("numpy");
  if (python.empty()) {
    std::printf("cylinder: no python3 with numpy, no ratio\n");
    return;
  }
  const TCylinderInputRecord in = DefaultRegular(0);
  const auto file = BenchTempFolder() / "cylinder-force.f64";
  TCylinderResultsOutputRecord ours;
  // Ours and numpy on both heaps one after the other in each round (the machine may be shared:
  // a slow spell hits all alike); medians over the rounds.
  constexpr int kRounds = 3;
  std::vector<double> own, peer[2];
  double scale = 0, diff = 0;
  for (int round = 0; round < kRounds; ++round) {
    own.push_back(Run(in, 1, &ours));
    const std::string command = python + " " + PeerScript() + " " + file.string() +
                                PeerArguments(in, ours.OverallForce.size()) + " 1";
    for (int heap = 0; heap < 2; ++heap) {
      double numpy = NAN;
      if (std::sscanf(RunPeer(PeerHeaps()[heap], command).c_str(), "seconds %lf", &numpy) == 1)
        peer[heap].push_back(numpy);
    }
    std::ifstream f(file, std::ios::binary);
    std::vector<double> theirs(ours.OverallForce.size());
    f.read(reinterpret_cast<char*>(theirs.data()), static_cast<std::streamsize>(theirs.size() * 8));
    for (std::size_t i = 0; i < theirs.size(); ++i) {
      scale = std::max(scale, std::fabs(theirs[i]));
      diff = std::max(diff, std::fabs(theirs[i] - ours.OverallForce[i]));
    }
  }
  const double seconds = MedianOf(own);
  std::printf(
      "cylinder, first-order Morison force of 1080000 samples x 251 levels, one thread, ours and "
      "numpy interleaved, medians of %d rounds:\n",
      kRounds);
  for (int heap = 0; heap < 2; ++heap) {
    const double numpy = MedianOf(peer[heap]);
    std::printf("  numpy on the %s%s: ours %.2f s  numpy %.2f s  ratio ours/numpy %.2f%s\n",
                PeerHeaps()[heap].Name, heap == 1 ? " (like for like)" : "", seconds, numpy,
                seconds / numpy, heap == 1 ? " (aim <= 1)" : "");
  }
  std::printf("  overall force: largest difference %.3g relative to the largest force\n",
              scale > 0 ? diff / scale : NAN);
  std::filesystem::remove(file);
}

// ---- the window's peaks --------------------------------------------------------------------

// The process's peak resident memory so far (VmHWM), MiB.
double PeakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return NAN;
}

// The peak starts again from the memory resident now (Linux 4.0 and later).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Processes the window's events until Done holds (at most an hour).
template <class Condition>
bool WaitFor(Condition Done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::hours(1);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Child: the first-order case run in a window on all processors, then the close question's key,
// then the save (with the key the main window takes after it); the peak of each step, MiB.
int WindowRunAndSave(const char* File) {
  TFormCylinder form;
  form.EditDiameter->setText("1.5");
  form.EditSampleFreq->setText("100");
  form.EditSampleDuration->setText("10800");
  form.EditWaterDepthRegular->setText("20");
  form.EditWavePeriodRegular->setText("9");
  form.EditWaveHeightRegular->setText("4");
  form.ComboBoxRegularTheory->setCurrentIndex(0);
  form.ButtonStartCalcClick();
  if (!WaitFor([&] { return !form.Running(); }) || form.GroupBoxOutput->isHidden()) return 1;
  const double run = PeakMiB();
  ResetPeak();
  auto t0 = std::chrono::steady_clock::now();
  const std::string key = form.StateKey();
  const double keySeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double question = PeakMiB();
  ResetPeak();
  t0 = std::chrono::steady_clock::now();
  if (!form.SaveProject(File, 0) || form.StateKey() != key) return 1;
  const double saveSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double save = PeakMiB();
  std::printf("run %.1f question %.1f %.3f save %.1f %.3f rows %zu\n", run, question, keySeconds,
              save, saveSeconds, form.OutputValues.ForcePerUnitLength.size());
  return 0;
}

// Child: the saved project opened in a fresh window; its peak, MiB.
int WindowOpen(const char* File) {
  TFormCylinder form;
  const auto t0 = std::chrono::steady_clock::now();
  if (form.OpenProject(File, 0) != TOpenProjectResult::Opened || form.GroupBoxOutput->isHidden())
    return 1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("open %.1f %.3f\n", PeakMiB(), seconds);
  return 0;
}

// Runs this program again with Arguments and reads what it printed.
std::string RunSelf(const std::string& Arguments) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  FILE* pipe = popen(("'" + self + "' " + Arguments + " 2>/dev/null").c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  return pclose(pipe) == 0 ? out : std::string();
}

void WindowPeaks() {
  const auto file = BenchTempFolder() / "cylinder-window.MGP";
  constexpr int kRounds = 2;
  std::vector<double> run, question, save, open, seconds[3];
  for (int round = 0; round < kRounds; ++round) {
    double r = 0, q = 0, s = 0, o = 0, qs = 0, ss = 0, os = 0;
    std::size_t rows = 0;
    if (std::sscanf(RunSelf("--window-save '" + file.string() + "'").c_str(),
                    "run %lf question %lf %lf save %lf %lf rows %zu", &r, &q, &qs, &s, &ss,
                    &rows) != 6 ||
        std::sscanf(RunSelf("--window-open '" + file.string() + "'").c_str(), "open %lf %lf", &o,
                    &os) != 2) {
      std::printf("cylinder window: round %d failed\n", round + 1);
      continue;
    }
    run.push_back(r);
    question.push_back(q);
    save.push_back(s);
    open.push_back(o);
    seconds[0].push_back(qs);
    seconds[1].push_back(ss);
    seconds[2].push_back(os);
  }
  std::filesystem::remove(file);
  if (run.empty()) return;
  const auto range = [](const std::vector<double>& v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f-%.0f MiB", *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end()));
    return std::string(text);
  };
  std::printf(
      "cylinder window, first-order case (1080000 samples x 251 levels, a 1.08 GB force table), "
      "peak resident memory of each step, %zu rounds:\n",
      run.size());
  std::printf("  the run (with its charts and table):      %s\n", range(run).c_str());
  const std::pair<const char*, const std::vector<double>*> steps[] = {
      {"the close question (its key)", &question},
      {"the save (and the key after it)", &save},
      {"the saved project in a fresh window", &open}};
  for (int k = 0; k < 3; ++k) {
    const auto& [name, values] = steps[k];
    std::vector<double> ratio;
    for (std::size_t r = 0; r < values->size(); ++r) ratio.push_back((*values)[r] / run[r]);
    std::printf("  %-41s %s   ratio to the run's peak %.2f-%.2f (aim <= 1.15)   %.3f-%.3f s\n",
                (std::string(name) + ":").c_str(), range(*values).c_str(),
                *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()),
                *std::min_element(seconds[k].begin(), seconds[k].end()),
                *std::max_element(seconds[k].begin(), seconds[k].end()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  KeepLargeArraysInTheHeap();  // as the program does at start
  if (argc == 2 && std::strcmp(argv[1], "--first-run") == 0) {
    // The child of the first-run measurement: one run of the first-order case, then out.
    TCylinderResultsOutputRecord out;
    Run(DefaultRegular(0), 1, &out);
    return out.Succesfull ? 0 : 1;
  }
  if (argc == 3 &&
      (std::strcmp(argv[1], "--window-save") == 0 || std::strcmp(argv[1], "--window-open") == 0)) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    return std::strcmp(argv[1], "--window-save") == 0 ? WindowRunAndSave(argv[2])
                                                      : WindowOpen(argv[2]);
  }
  // The first runs come first, while this process is small: a child's peak memory counts the
  // memory of the process it was started from until its program is loaded.
  const std::string python = FindPeerPython("numpy");
  if (!python.empty()) FirstRunAgainstNumpy(python);
  WindowPeaks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Scaling();
  CompareWithNumpy();
  benchmark::Shutdown();
  return 0;
}
