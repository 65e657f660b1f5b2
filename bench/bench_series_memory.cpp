// Memory per file of a long continuous series, zipped, with post analyses on every file: the
// demo board (8 channels at 1 kHz by default) paced faster than real time, every test split into
// a 5 s ASCII file and packed into its zip archive, each file analysed by the program's
// post-analysis service (its step kinds and its PDF report exporter on the GUI thread) with the
// project of the continuous soak (soak_post_project.h: Filtering, and a Time Series Analysis of
// the filtered file with its frequency-domain table and a PDF report), the run ticked from the
// event loop as the acquisition window does.
//
// Each time a file's post analyses have ended and no file waits, it reads RssAnon from
// /proc/self/status, gives the heaps' free pages back to the system (malloc_trim), and reads
// RssAnon, the heap in use (mallinfo2) and the allocator's heaps (malloc_info) again. It prints
// every --every'th file, then the growth per file after the first --warm-up files (least-squares
// line), against the goal of 2 kB per file for both RssAnon after the trim and the heap in use.
//
// A series without end keeps bounded lists that fill in its first hours: the names its files took
// (kept for TSeriesFileNames::kKept, 2 h, of the series' time: the keep time is divided by the
// pace, and --names-kept H sets it in hours of the series' time) and the post analyses' store
// of protected files (TPostProtectedFiles::kKeptSeriesFiles entries: at least a data file and
// its filtered file each). Growth is also fitted from --full-from F on (by default the file at
// which both are full): a series' level after that point.
//
// Runs about a minute and a half by default (150 files); longer with --files.
//   bench_series_memory [--files N] [--warm-up W] [--split S] [--rate HZ] [--channels C]
//                       [--pace P] [--every K] [--names-kept H] [--full-from F] [--unzipped]
//                       [--leave] [--dir FOLDER]
// --pace P samples P times faster than real time (the high-performance counter on a clock whose
// seconds last 1/P s); keep it low enough that the analyses keep up (the figure "most waiting"
// stays at 0 or 1), or the queue's growth is measured too.
// --leave ends the program once the series has ended without freeing what the run, the
// post-analysis service and Qt hold: a heap profiler then lists as leaked what was live after the
// last file (heaptrack: the difference of two runs of different lengths, heaptrack_print --diff,
// is what the files of the longer one left behind).
// Without --dir the files go to a new temporary folder that is removed at the end.
#include <malloc.h>
#include <stdlib.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "acquisition/acquisition_run.h"
#include "acquisition/unique_file_name.h"
#include "app/built_post_steps.h"
#include "app/forms/built_post_reports.h"
#include "app/forms/qt_settings_store.h"
#include "automation/forms/acquisition_post_analysis.h"
#include "automation/post_protected_files.h"
#include "soak_measures.h"
#include "soak_post_project.h"
#include "types/heap_floor.h"
#include "ui/forms/number_format.h"
#include "ui/forms/ui_prompt.h"

namespace fs = std::filesystem;

namespace {

constexpr double kGoalBytesPerFile = 2048.0;

struct TOptions {
  int Files = 150;
  int WarmUp = 50;
  double Split = 5.0;
  double Rate = 1000.0;
  int Channels = 8;
  double Pace = 10.0;
  int Every = 10;
  double NamesKept = 2.0;  // hours of the series' time
  int FullFrom = -1;       // -1: the file at which the names and the store are full
  bool Unzipped = false;
  bool Leave = false;
  std::string Dir;
};

bool ParseOptions(int argc, char** argv, TOptions& o) {
  const bool ok = ParseSoakOptions(argc, argv,
                                   {{"--unzipped", &o.Unzipped},
                                    {"--leave", &o.Leave},
                                    {"--files", &o.Files},
                                    {"--warm-up", &o.WarmUp},
                                    {"--split", &o.Split},
                                    {"--rate", &o.Rate},
                                    {"--channels", &o.Channels},
                                    {"--pace", &o.Pace},
                                    {"--every", &o.Every},
                                    {"--names-kept", &o.NamesKept},
                                    {"--full-from", &o.FullFrom},
                                    {"--dir", &o.Dir}});
  return ok && o.WarmUp >= 0 && o.Files >= o.WarmUp + 3 && o.Split > 0 && o.Rate > 0 &&
         o.Channels >= 1 && o.Channels <= 16 && o.Pace > 0 && o.Every >= 1 && o.NamesKept > 0;
}

struct TSample {
  std::size_t File = 0;  // files analysed
  long UntrimmedKb = 0;  // RssAnon before malloc_trim
  long AnonKb = 0;       // RssAnon after malloc_trim
  double HeapInUse = 0;  // bytes allocated to the program
  int Arenas = 0;        // the allocator's heaps
};

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: %s [--files N] [--warm-up W] [--split S] [--rate HZ] [--channels C] "
                 "[--pace P] [--every K] [--names-kept H] [--full-from F] [--unzipped] [--leave] "
                 "[--dir FOLDER]\n",
                 argv[0]);
    return 2;
  }
  // The names are kept as long of the series' time as in real time.
  TSeriesFileNames::SetKeptTime(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double, std::ratio<3600>>(o.NamesKept / o.Pace)));
  const int namesFull = static_cast<int>(std::ceil(o.NamesKept * 3600.0 / o.Split));
  // A file adds its data file and its filtered file, and more where a step writes more.
  const int storeFull = static_cast<int>(TPostProtectedFiles::kKeptSeriesFiles / 2);
  if (o.FullFrom < 0) o.FullFrom = std::max(namesFull, storeFull);
  std::printf(
      "names kept %g h of the series (%g s): full from file %d; protected files full by "
      "file %d; fitted apart from file %d on\n",
      o.NamesKept, o.NamesKept * 3600.0 / o.Pace, namesFull, storeFull, o.FullFrom);
  KeepLargeArraysInTheHeap();  // as the program does at start
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  UseProgramNumberFormat();  // as the program does: '.' in its files, reports and output

  TSoakFolder folder(o.Dir, "marelog-series-memory");
  if (folder.Path().empty()) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path& dir = folder.Path();
  std::string project;
  try {
    fs::create_directories(dir / "series");
    project = WriteSoakPostProjects(dir, "ASCII", o.Channels, o.Rate);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the projects cannot be written in %s: %s\n", dir.c_str(), e.what());
    return 1;
  }

  TAcquisitionPostAnalysis post(BuiltPostStepKinds(), &BuiltPostReportExporter(),
                                [](const TPostProgramLaunch&) { return false; });
  // The project writes beside the series' folder, which its start asks to confirm: the prompt
  // answers Yes, and the answer is remembered in settings of the run's folder.
  TQuietPrompt prompt;
  SetUiPrompt(&prompt);
  SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
  TAcquisitionRun run(SoakServices(prompt, post.Service(), o.Pace));
  TSoakSeries series;
  series.Rate = o.Rate;
  series.Split = o.Split;
  series.Channels = o.Channels;
  series.Zip = !o.Unzipped;
  series.Pace = o.Pace;
  series.Folder = (dir / "series").string() + "/";
  series.Log = (dir / "acquisition.log").string();
  series.Project = project;
  if (!run.Start(SoakRunConfig(series))) {
    std::fprintf(stderr, "the series did not start: %s\n", run.RefusalText().c_str());
    return 1;
  }

  std::vector<TSample> samples;
  samples.reserve(static_cast<std::size_t>(o.Files) + 1);
  std::size_t waitingMost = 0;
  bool stopping = false;
  std::size_t analysed = 0, failed = 0;
  const auto t0 = std::chrono::steady_clock::now();
  QTimer tick;  // the acquisition window's display timer
  tick.setInterval(20);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    run.Tick();
    const TPostRunnerProgress p = run.PostProgress();
    waitingMost = std::max(waitingMost, p.Pending());
    failed = p.Failed;
    if (p.Done != analysed && p.Pending() == 0 && !stopping) {
      analysed = p.Done;
      TSample s;
      s.File = p.Done;
      s.UntrimmedKb = ProcStatusKb("RssAnon:");
      malloc_trim(0);
      const struct mallinfo2 m = mallinfo2();
      s.AnonKb = ProcStatusKb("RssAnon:");
      s.Arenas = HeapArenas();
      s.HeapInUse = static_cast<double>(m.uordblks + m.hblkhd) -
                    static_cast<double>(samples.capacity() * sizeof(TSample));
      samples.push_back(s);
      if (s.File == 1 || s.File % static_cast<std::size_t>(o.Every) == 0)
        std::printf(
            "file %5zu  RssAnon %7ld kB (before the trim %7ld kB)  heap in use %8.1f kB  "
            "heaps %d\n",
            s.File, s.AnonKb, s.UntrimmedKb, s.HeapInUse / 1024.0, s.Arenas);
      std::fflush(stdout);
    }
    if (!stopping && static_cast<int>(analysed) >= o.Files) {
      stopping = true;
      run.Stop();
    }
    if (stopping && run.Idle() && p.Ended) QCoreApplication::exit(0);
  });
  tick.start();
  app.exec();
  const double minutes =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 60.0;

  struct TFits {
    std::size_t Samples = 0;
    TSoakFit Anon, Untrimmed, Heap;
  };
  // Growth per file of the samples after file From up to file To.
  const auto fit = [&samples](std::size_t From, std::size_t To) {
    std::vector<double> x, anon, untrimmed, heap;
    for (const TSample& s : samples) {
      if (s.File <= From || s.File > To) continue;
      x.push_back(static_cast<double>(s.File));
      anon.push_back(s.AnonKb * 1024.0);
      untrimmed.push_back(s.UntrimmedKb * 1024.0);
      heap.push_back(s.HeapInUse);
    }
    return TFits{x.size(), SoakFit(x, anon), SoakFit(x, untrimmed), SoakFit(x, heap)};
  };
  const std::size_t full = static_cast<std::size_t>(std::max(o.FullFrom, o.WarmUp));
  const TFits all = fit(static_cast<std::size_t>(o.WarmUp), samples.size() + 1);
  const TFits before = fit(static_cast<std::size_t>(o.WarmUp), full);
  const TFits after = fit(full, samples.size() + 1);
  // The goal holds for the level once the bounded lists are full, where the run reached it.
  const TFits& goal = after.Samples >= 3 ? after : all;
  std::printf(
      "continuous series%s: %zu files of %g s at %g Hz, %d channels, ASCII, pace %g, %.1f min; "
      "%zu with failed steps, most files waiting %zu, prompts %zu%s%s\n",
      o.Unzipped ? "" : ", zipped", analysed, o.Split, o.Rate, o.Channels, o.Pace, minutes, failed,
      waitingMost, prompt.Count, prompt.Count ? ", last: " : "", prompt.Last.c_str());
  if (!samples.empty())
    std::printf("the allocator's heaps: %d after the first file, %d after the last\n",
                samples.front().Arenas, samples.back().Arenas);
  const auto line = [](const char* what, const TSoakFit& f) {
    std::printf("  %-26s %7.2f +- %.2f kB/file  (residual sd %.1f kB)\n", what, f.Slope / 1024.0,
                f.SlopeError / 1024.0, f.Sd / 1024.0);
  };
  const auto lines = [&line](const TFits& f) {
    line("RssAnon after malloc_trim", f.Anon);
    line("RssAnon before the trim", f.Untrimmed);
    line("heap in use", f.Heap);
  };
  std::printf("growth per file after the first %d files (%zu samples, least squares):\n", o.WarmUp,
              all.Samples);
  lines(all);
  if (before.Samples >= 3 && after.Samples >= 3) {
    std::printf(
        "growth per file from file %d to file %zu, before the names and the store are "
        "full (%zu samples):\n",
        o.WarmUp + 1, full, before.Samples);
    lines(before);
    std::printf("growth per file after file %zu, once both are full (%zu samples):\n", full,
                after.Samples);
    lines(after);
  }
  // RssAnon moves by whole pages: what the program holds counts as much.
  const bool met = goal.Anon.Slope <= kGoalBytesPerFile && goal.Heap.Slope <= kGoalBytesPerFile;
  std::printf("  goal <= %.0f kB/file (RssAnon after the trim and heap in use%s): %s\n",
              kGoalBytesPerFile / 1024.0, &goal == &after ? ", once both are full" : "",
              met ? "met" : "NOT met");
  if (o.Leave) {
    folder.Remove();
    std::fflush(stdout);
    std::exit(0);  // the objects of this function stay allocated
  }
  return 0;
}
