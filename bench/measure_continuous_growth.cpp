// Memory of a long continuous acquisition series with post analyses on every stored file, as the
// program runs it: the demo board paced by the multimedia timer, every test split into a file,
// each file handed to the program's post-analysis service (its step kinds and its PDF report
// exporter on the GUI thread), the run ticked from the event loop as the acquisition window does.
// Each time a file's post analyses have ended (the runner waits for the next file, the next test
// is being sampled: the same point of every cycle) it samples VmRSS and VmHWM (and of them the
// anonymous and the file-backed pages), the heap in use and held (mallinfo2, less this program's
// own table of samples), how often the program's trim rule gave the heaps' free pages back, the
// open descriptors and the threads, into a CSV file. At the end it prints the growth per analysed
// file over the second half of the run (least-squares line), the first half being warm-up.
//
// Not a benchmark (make bench does not run it): run it by hand for 25 minutes or more.
//   measure_continuous_growth [--minutes M] [--files N] [--split S] [--rate HZ] [--channels C]
//                             [--range V] [--trim] [--window] [--zip] [--pace P] [--pool N]
//                             [--dir FOLDER] [--csv FILE]
// --window runs the series through the Data Acquisition window instead, opened from the main
// window (offscreen, 1600 x 1000): its inputs are filled, Start Sampling is clicked and the
// window's own timers drive the run, its online display (values, time series, spectra) and its
// post-analysis status line, with the program's post-analysis service in the program's hook;
// Stop Sampling ends it.
// --pace P samples P times faster than real time: the high-performance counter paces the scans
// on a clock whose seconds last 1/P s (the files, the display and the post analyses are those of
// the real path; only the scans come faster). Without it the multimedia timer paces them.
// --pool N lets Qt's global thread pool (which its raster painting of the windows uses) run at
// most N threads: each new thread of it keeps its stack and a heap of its own resident.
// --range sets the board's input range to -V..V (10 by default); at 2.5 the noise channel (the
// fourth) reaches it in every file, so that every test of the series logs an out-of-range line.
// --trim hands the heap's free pages back to the system after every sample (malloc_trim, which
// the program calls only when its rule finds it due) and samples the anonymous pages again: what
// stays resident is held by the program, what goes was kept by the allocator for reuse.
// --zip packs every file into its zip archive, as the series' option does.
// The files are ASCII, one column per channel. The post-analysis project: that of
// soak_post_project.h.
// Without --dir the files go to a new temporary folder that is removed at the end; the samples go
// to --csv (continuous_growth.csv in the working folder by default).
#include <malloc.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "acquisition/acquisition_run.h"
#include "acquisition/forms/form_data_acquisition.h"
#include "analysis/shared/post_analysis_service.h"
#include "analysis/timeseries/timeseries_streams.h"
#include "app/built_post_steps.h"
#include "app/forms/built_post_reports.h"
#include "app/forms/data_acquisition_component.h"
#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "automation/forms/acquisition_post_analysis.h"
#include "automation/post_analysis_project.h"
#include "datafiles/forms/data_file_host.h"
#include "processing/processing_streams.h"
#include "soak_measures.h"
#include "soak_post_project.h"
#include "types/heap_floor.h"
#include "types/project_stream.h"
#include "ui/forms/number_format.h"
#include "ui/forms/ui_prompt.h"

namespace fs = std::filesystem;

namespace {

struct TOptions {
  double Minutes = 25.0;
  int Files = 0;  // 0: run for Minutes
  double Split = 5.0;
  double Rate = 500.0;
  int Channels = 4;
  double Range = 10.0;
  bool Trim = false;
  bool Window = false;
  bool Zip = false;
  double Pace = 0;  // 0: the multimedia timer in real time
  int Pool = 0;     // 0: Qt's own limit
  std::string Dir, Csv;
};

bool ParseOptions(int argc, char** argv, TOptions& o) {
  const bool ok = ParseSoakOptions(argc, argv,
                                   {{"--trim", &o.Trim},
                                    {"--window", &o.Window},
                                    {"--zip", &o.Zip},
                                    {"--minutes", &o.Minutes},
                                    {"--files", &o.Files},
                                    {"--split", &o.Split},
                                    {"--rate", &o.Rate},
                                    {"--channels", &o.Channels},
                                    {"--pool", &o.Pool},
                                    {"--pace", &o.Pace},
                                    {"--range", &o.Range},
                                    {"--dir", &o.Dir},
                                    {"--csv", &o.Csv}});
  return ok && o.Minutes > 0 && o.Files >= 0 && o.Split > 0 && o.Rate > 0 && o.Channels >= 1 &&
         o.Channels <= 16 && o.Range > 0 && o.Pace >= 0 && o.Pool >= 0;
}

struct TSample {
  double Elapsed = 0;
  int Tests = 0;
  std::size_t Analysed = 0, Pending = 0;
  long RssKb = 0, HwmKb = 0, AnonKb = 0, FileKb = 0;  // VmRSS, VmHWM, RssAnon, RssFile
  long TrimmedAnonKb = -1;                            // RssAnon after malloc_trim (--trim)
  double HeapInUse = 0, HeapHeld = 0;  // bytes: allocated to the program; taken from the system
  std::size_t Returned = 0;            // the rule's returns of the free pages so far
  int Fds = 0, Threads = 0;
};

int Entries(const char* folder) {
  std::error_code ec;
  int n = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

// Own: heap bytes of this program's own records, left out of the heap figures.
TSample Measure(double elapsed, int tests, const TPostRunnerProgress& p, double own) {
  TSample s;
  s.Elapsed = elapsed;
  s.Tests = tests;
  s.Analysed = p.Done;
  s.Pending = p.Pending();
  s.RssKb = ProcStatusKb("VmRSS:");
  s.HwmKb = ProcStatusKb("VmHWM:");
  s.AnonKb = ProcStatusKb("RssAnon:");
  s.FileKb = ProcStatusKb("RssFile:");
  const struct mallinfo2 m = mallinfo2();
  s.HeapInUse = static_cast<double>(m.uordblks + m.hblkhd) - own;
  s.HeapHeld = static_cast<double>(m.arena + m.hblkhd);
  s.Returned = HeapPagesReturned();
  s.Fds = Entries("/proc/self/fd") - 1;  // the iterator's own descriptor
  s.Threads = Entries("/proc/self/task");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: %s [--minutes M] [--files N] [--split S] [--rate HZ] [--channels C] "
                 "[--range V] [--trim] [--window] [--zip] [--pace P] [--pool N] [--dir FOLDER] "
                 "[--csv FILE]\n",
                 argv[0]);
    return 2;
  }
  KeepLargeArraysInTheHeap();  // as the program does at start
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  UseProgramNumberFormat();  // as the program does: '.' in its files, reports and output
  if (o.Pool > 0) QThreadPool::globalInstance()->setMaxThreadCount(o.Pool);

  // A folder of its own is removed with everything in it when the program ends (after the run
  // and the analyses, which are made later).
  const TSoakFolder runFolder(o.Dir, "marelog-growth");
  if (runFolder.Path().empty()) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path& dir = runFolder.Path();
  if (o.Csv.empty()) o.Csv = "continuous_growth.csv";
  std::string project;
  try {
    fs::create_directories(dir / "series");
    project = WriteSoakPostProjects(dir, "ASCII", o.Channels, o.Rate);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the projects cannot be written in %s: %s\n", dir.c_str(), e.what());
    return 1;
  }

  std::ofstream csv(o.Csv);
  if (!csv) {
    std::fprintf(stderr, "%s cannot be written\n", o.Csv.c_str());
    return 1;
  }
  csv << "elapsed_s,tests,analysed,pending,rss_kb,hwm_kb,rss_anon_kb,rss_file_kb,heap_in_use_b,"
         "heap_held_b,fds,threads,rss_anon_trimmed_kb,heap_returns\n";

  TAcquisitionPostAnalysis post(BuiltPostStepKinds(), &BuiltPostReportExporter(),
                                [](const TPostProgramLaunch&) { return false; });
  // The project writes beside the series' folder, which its start asks to confirm: the prompt
  // answers Yes (and every message box of the window), the answer is remembered in the
  // program's settings in a file of the run's folder.
  TQuietPrompt prompt;
  SetUiPrompt(&prompt);
  SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
  DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
  const std::string folder = (dir / "series").string() + "/";
  const std::string log = (dir / "acquisition.log").string();

  std::unique_ptr<TAcquisitionRun> direct;
  std::unique_ptr<TFormMain> mainWindow;
  TFormDataAcquisition* form = nullptr;
  if (o.Window) {
    // The window as the program opens it, from the main window's menu, with its post-analysis
    // service.
    PostAnalysisServiceHook() = post.Service();
    RegisterDataAcquisitionComponent();
    mainWindow = std::make_unique<TFormMain>(TMainWindowOptions{false});
    mainWindow->resize(1600, 1000);
    mainWindow->show();
    mainWindow->NewCalcActions[static_cast<std::size_t>(TComponentKind::DataAcquisition)]
        ->trigger();
    QCoreApplication::processEvents();
    auto* component =
        dynamic_cast<TDataAcquisitionComponent*>(mainWindow->ComponentWindows().back());
    if (!component) {
      std::fprintf(stderr, "the Data Acquisition window did not open\n");
      return 1;
    }
    form = component->Form;
    TAcquisitionSetup& st = form->Setup;
    st.Options.DAQManufacturer = 0;
    st.Options.TriggerMode = "Software";
    st.Options.SoftwareTrigger = o.Pace > 0 ? "HPCounter" : "MMTimer";
    if (o.Pace > 0) form->RunPacingClock = std::make_shared<TFastPacingClock>(o.Pace);
    st.Options.EnableFileStoring = true;
    st.Options.ShowWarningOnFileOverWrite = false;
    st.Options.ZipCompressFiles = o.Zip;
    st.Options.ASCIIStoreHeader = false;
    st.Options.ASCIIStoreTimeAsFirstColumn = false;
    st.Options.LogFileName = log;
    st.DemoBoards[0].AnalogInputCapabilities[0].LowerRange = -o.Range;
    st.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = o.Range;
    st.Channels = SoakChannels(o.Channels);
    form->PageControlNormal_Batch_Mode->setCurrentIndex(2);
    form->ComboBoxDataFileFormat->setCurrentIndex(0);
    form->EditDataFile->setText(QString::fromStdString(folder));
    form->EditSampleFreq->setText(QString::number(o.Rate));
    form->EditSampleDuration->setText(QString::number(o.Split));
    form->EditNumberOfChannels->setText(QString::number(o.Channels));
    form->EditAfterTestPause->setText("0");
    form->EditPostAnalysesProject->setText(QString::fromStdString(project));
    form->ButtonStartSample->click();
    if (!form->TestRunning()) {
      std::fprintf(stderr, "the series did not start: %s\n", prompt.Last.c_str());
      return 1;
    }
  } else {
    direct = std::make_unique<TAcquisitionRun>(SoakServices(prompt, post.Service(), o.Pace));
    TSoakSeries series;
    series.Rate = o.Rate;
    series.Split = o.Split;
    series.Channels = o.Channels;
    series.Zip = o.Zip;
    series.Pace = o.Pace;
    series.Range = o.Range;
    series.Folder = folder;
    series.Log = log;
    series.Project = project;
    if (!direct->Start(SoakRunConfig(series))) {
      std::fprintf(stderr, "the series did not start: %s\n", direct->RefusalText().c_str());
      return 1;
    }
  }
  TAcquisitionRun& run = form ? *form->Run() : *direct;

  std::vector<TSample> samples;
  samples.reserve(static_cast<std::size_t>(o.Files > 0 ? o.Files : o.Minutes * 60.0 / o.Split) +
                  16);
  const auto t0 = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  const auto record = [&] {
    TSample s = Measure(elapsed(), run.TestsFinished(), run.PostProgress(),
                        static_cast<double>(samples.capacity() * sizeof(TSample)));
    if (o.Trim) {
      malloc_trim(0);
      s.TrimmedAnonKb = ProcStatusKb("RssAnon:");
    }
    samples.push_back(s);
    csv << s.Elapsed << ',' << s.Tests << ',' << s.Analysed << ',' << s.Pending << ',' << s.RssKb
        << ',' << s.HwmKb << ',' << s.AnonKb << ',' << s.FileKb << ','
        << static_cast<long long>(s.HeapInUse) << ',' << static_cast<long long>(s.HeapHeld) << ','
        << s.Fds << ',' << s.Threads << ',' << s.TrimmedAnonKb << ',' << s.Returned << std::endl;
  };
  record();

  bool stopping = false;
  std::size_t analysed = 0;
  QTimer tick;  // the acquisition window's display timer
  tick.setInterval(100);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (!form) run.Tick();  // the window's own timer ticks its run
    const TPostRunnerProgress p = run.PostProgress();
    if (p.Done != analysed && p.Pending() == 0) {
      analysed = p.Done;
      record();
    }
    const bool enough =
        o.Files > 0 ? static_cast<int>(analysed) >= o.Files : elapsed() >= o.Minutes * 60.0;
    if (enough && !stopping) {
      stopping = true;
      if (form) {
        form->ButtonStopSampleClick();
      } else {
        run.Stop();
      }
    }
    if (stopping && run.Idle() && p.Ended && (!form || !form->TestRunning()))
      QCoreApplication::exit(0);  // quit() would close the windows, which ask to save
  });
  QTimer status;  // the window's post-analysis status line
  status.setInterval(250);
  QObject::connect(&status, &QTimer::timeout,
                   [&] { (void)PostAnalysesStatusText(run.PostProgress()); });
  tick.start();
  if (!form) status.start();
  app.exec();
  // Once the series and its analyses have ended (not part of the fit).
  record();
  const TSample after = samples.back();
  samples.pop_back();
  csv.close();

  // The second half of the run, by files analysed.
  std::vector<double> x, rss, anon, file, trimmed, heap, held;
  const std::size_t last = samples.back().Analysed;
  for (const TSample& s : samples) {
    if (s.Analysed < last / 2 || s.Analysed == 0) continue;
    x.push_back(static_cast<double>(s.Analysed));
    rss.push_back(s.RssKb * 1024.0);
    anon.push_back(s.AnonKb * 1024.0);
    file.push_back(s.FileKb * 1024.0);
    trimmed.push_back(s.TrimmedAnonKb * 1024.0);
    heap.push_back(s.HeapInUse);
    held.push_back(s.HeapHeld);
  }
  const TSample& a = samples.front();
  const TSample& b = samples.back();
  int fdMin = a.Fds, fdMax = a.Fds, thMin = a.Threads, thMax = a.Threads;
  std::size_t pendingMax = 0;
  for (const TSample& s : samples) {
    fdMin = std::min(fdMin, s.Fds), fdMax = std::max(fdMax, s.Fds);
    thMin = std::min(thMin, s.Threads), thMax = std::max(thMax, s.Threads);
    pendingMax = std::max(pendingMax, s.Pending);
  }
  const auto line = [](const char* what, const TSoakFit& f) {
    std::printf("  %-22s %10.1f B/file  (residual sd %.1f kB)\n", what, f.Slope, f.Sd / 1024.0);
  };
  std::printf(
      "continuous series%s: %d tests of %g s at %g Hz, %d channels, ASCII, %.1f min, pace %g\n",
      o.Window ? " through the window" : "", b.Tests, o.Split, o.Rate, o.Channels, b.Elapsed / 60.0,
      o.Pace > 0 ? o.Pace : 1.0);
  std::printf("  files analysed %zu, most waiting at once %zu, prompts %zu%s%s\n", b.Analysed,
              pendingMax, prompt.Count, prompt.Count ? ", last: " : "", prompt.Last.c_str());
  std::printf("  VmRSS  start %ld kB, end %ld kB (anonymous %ld kB, files %ld kB); VmHWM %ld kB\n",
              a.RssKb, b.RssKb, b.AnonKb, b.FileKb, b.HwmKb);
  std::printf(
      "  heap in use  start %.0f kB, last file %.0f kB, after the series %.0f kB; held %.0f kB\n",
      a.HeapInUse / 1024, b.HeapInUse / 1024, after.HeapInUse / 1024, b.HeapHeld / 1024);
  std::printf("  fds %d..%d (after the series %d), threads %d..%d (after the series %d)\n", fdMin,
              fdMax, after.Fds, thMin, thMax, after.Threads);
  std::printf("  growth over files %zu..%zu analysed (%zu samples), least squares:\n",
              x.empty() ? std::size_t{0} : static_cast<std::size_t>(x.front()), last, x.size());
  line("VmRSS", SoakFit(x, rss));
  line("  of it anonymous", SoakFit(x, anon));
  line("  of it mapped files", SoakFit(x, file));
  if (o.Trim) line("anonymous after trim", SoakFit(x, trimmed));
  line("heap in use", SoakFit(x, heap));
  line("heap held", SoakFit(x, held));
  std::printf("  the heaps' free pages given back %zu times (after the series %zu)\n", b.Returned,
              after.Returned);
  std::printf("  samples: %s\n", o.Csv.c_str());
  return 0;
}
