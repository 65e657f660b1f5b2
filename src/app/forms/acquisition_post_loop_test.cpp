// The lab loop end to end, offscreen on the demo board: a normal test, a batch of two tests with
// a break and a continuous run of two files, each series with a post-analysis project of a
// Filtering step, a Time Series Analysis step on the filtered file (result table and PDF
// report) and a step whose report folder is missing. Every stored file gets its filtered file,
// its table and its report; the acquisition log names every step's outcome; the failing step
// never keeps the next file from being analysed.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/forms/form_data_acquisition.h"
#include "analysis/timeseries/elevation_test_support.h"
#include "app/built_post_steps.h"
#include "app/forms/built_post_reports.h"
#include "app/forms/data_acquisition_component.h"
#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "app/post_test_support.h"
#include "automation/forms/acquisition_post_analysis.h"
#include "automation/forms/post_program_settings.h"
#include "automation/post_programs.h"
#include "automation/reports/post_reports.h"
#include "datafiles/forms/data_file_host.h"
#include "processing/processing_streams.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;
using namespace marelog::testing;
using namespace std::chrono_literals;

namespace {

constexpr double kFs = 100.0;

void WriteFilterProject(const fs::path& file, const std::string& outFolder) {
  auto r = MovingAverageRecord(1, kFs, 1, 5, outFolder + "/run.dat");
  r.FileName = "/first/run.dat";
  WriteFilteringProject(file, r);
}

std::string ReadText(const std::string& file) { return marelog::testing::ReadFileIfAny(file); }

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

struct TLoop {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TSimulatedOpenLayers noBoards{""};
  TGuiPostReportExporter reports{BuiltPostReportBuilders()};
  std::unique_ptr<TAcquisitionPostAnalysis> service;
  std::unique_ptr<TFormMain> main;
  TFormDataAcquisition* form = nullptr;
  std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
  std::string out = (dir / "filtered").string();
  std::string project = (dir / "loop.MGP").string();

  TLoop() {
    SetDefaultOpenLayersBackend(&noBoards);
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterDataAcquisitionComponent();
    service = std::make_unique<TAcquisitionPostAnalysis>(
        BuiltPostStepKinds(), &reports, [](const TPostProgramLaunch&) { return false; });
    main = std::make_unique<TFormMain>(TMainWindowOptions{false});
    main->show();
    main->NewCalcActions[static_cast<std::size_t>(TComponentKind::DataAcquisition)]->trigger();
    QCoreApplication::processEvents();
    auto* component = dynamic_cast<TDataAcquisitionComponent*>(main->ComponentWindows().back());
    form = component->Form;
    form->ForcedSoftwareTrigger = "Manual";
    form->RunClock = [this] { return now; };
    form->RunPostAnalyses = service->Service();
    form->Setup.Options.ASCIIStoreHeader = false;
    form->Setup.Options.ASCIIStoreTimeAsFirstColumn = false;
    form->Setup.Options.ShowWarningOnFileOverWrite = false;
    form->Setup.Options.LogFileName = (dir / "acquisition.log").string();

    fs::create_directories(out);
    WriteFilterProject(dir / "filter.MGP", out);
    auto in = IrregularInput("/first/run.dat.Filt.dat", kFs, 1);
    in.FormatDataFile = "ASCII";
    in.HeadLineNo = 0;
    WriteElevationProject(dir / "ts.MGP", in);
    auto ts = Step(dir / "ts.MGP", post_step::kElevationIrregular, 1);
    ts.ExportFreqDomain1 = true;
    ts.ExportFreqDomainFileName1 = "[FILENAME].fd.txt";
    ts.ExportReport = true;
    ts.ExportReportFormat = 1;
    ts.ExportReportFileNameExtension = ".PDF";
    auto lost = ts;  // its report folder does not exist
    lost.ExportFreqDomain1 = false;
    lost.ExportReportFileNameExtension = "/missing folder/report.PDF";
    const TDynamicVectorDataAcqPostAnalysisOptions steps = {
        Step(dir / "filter.MGP", post_step::kFiltering), ts, lost};
    SavePostAnalysisProject(project, 0, steps);
    // The filtered files go to a folder of their own, outside the folders of the stored files:
    // the user confirmed that folder for this project before.
    PostProgramApprovals().Approve(PostProgramsFingerprint(steps, PostProgramCalls(steps)));
    form->EditPostAnalysesProject->setText(QString::fromStdString(project));
  }
  ~TLoop() {
    if (form && form->TestRunning()) {
      form->ButtonStopSample->click();
      DriveToIdle();
    }
    main.reset();
    service.reset();
    SetDefaultOpenLayersBackend(nullptr);
    RegisterComponentFactory(TComponentKind::DataAcquisition, {});
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
  void Inputs(const std::string& file, double duration, double pause) {
    form->EditDataFile->setText(QString::fromStdString(file));
    form->EditSampleFreq->setText("100");
    form->EditSampleDuration->setText(QString::number(duration));
    form->EditNumberOfChannels->setText("1");
    form->EditAfterTestPause->setText(QString::number(pause));
  }
  // Samples and ticks the window (moving the run's clock through breaks) until Done holds.
  ::testing::AssertionResult Drive(const std::function<bool()>& Done) {
    return marelog::testing::StepUntil(
        Done,
        [&] {
          TAcquisitionRun* run = form->Run();
          if (run && run->Phase() == TRunPhase::Running) {
            const std::int64_t ahead = run->State().ReadSampleNo() - run->StoredScans();
            if (ahead < run->State().SoftwareBufferSize / 2) form->SampleScans(50);
          } else if (run && run->Phase() == TRunPhase::ScheduleWait) {
            now += 1s;
          }
          form->TimerUpdateGraphicsTimer();
          QTest::qWait(1);
        },
        "the awaited state of the series");
  }
  ::testing::AssertionResult DriveToIdle() {
    return Drive([this] { return !form->TestRunning(); });
  }
  ::testing::AssertionResult RunnersEnded() {
    return marelog::testing::QtWaitUntil(
        [&] {
          bool ended = true;
          for (const auto& r : service->Runners()) ended = ended && r->Ended();
          return ended;
        },
        "every post analysis to end", 300s);
  }
  // The results of one stored data file.
  void ExpectAnalysed(const std::string& file) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(fs::exists(file));
    const std::string filtered = out + "/" + fs::path(file).filename().string() + ".Filt.dat";
    ASSERT_TRUE(fs::exists(filtered));
    // A moving average of 5 samples: away from the ends each value is the mean of its five
    // neighbours in the stored file.
    std::vector<double> raw, smooth;
    {
      std::istringstream a(ReadText(file)), b(ReadText(filtered));
      for (double v; a >> v;) raw.push_back(v);
      for (double v; b >> v;) smooth.push_back(v);
    }
    ASSERT_EQ(raw.size(), smooth.size());
    ASSERT_GT(raw.size(), 100u);
    for (std::size_t i = 2; i + 2 < raw.size(); i += 97) {
      const double mean = (raw[i - 2] + raw[i - 1] + raw[i] + raw[i + 1] + raw[i + 2]) / 5.0;
      EXPECT_NEAR(smooth[i], mean, 1e-4) << "sample " << i;
    }
    const std::string table = ReadText(file + ".fd.txt");
    EXPECT_EQ(Count(table, "\n"), 1u) << table;
    EXPECT_EQ(ReadText(file + ".PDF").substr(0, 4), "%PDF");
    const std::string log = ReadText(form->Setup.Options.LogFileName);
    const std::string name = file + ": Step ";
    EXPECT_EQ(Count(log, name + "1 (Filtering) done"), 1u) << log;
    EXPECT_EQ(Count(log, name + "2 ("), 1u) << log;
    EXPECT_EQ(Count(log, name + "3 ("), 1u) << log;
    EXPECT_NE(log.find(file + ": post analyses failed"), std::string::npos) << log;
  }
};

std::vector<std::string> DataFilesIn(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".dat") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

TEST(AcquisitionPostLoop, EveryStoredFileOfEachModeIsAnalysedUnattended) {
  TLoop t;
  // Normal mode: one test.
  const std::string normal = (t.dir / "normal" / "run1.dat").string();
  t.Inputs(normal, 30, 0);
  t.form->ButtonStartSample->click();
  ASSERT_TRUE(t.form->TestRunning()) << (t.prompt.Messages.empty() ? "" : t.prompt.Messages.back());
  ASSERT_TRUE(t.DriveToIdle());
  EXPECT_TRUE(t.prompt.Saw("Sampling finished"));

  // Batch mode: two tests with a break of 20 s.
  const std::string job1 = (t.dir / "batch" / "job1.dat").string();
  const std::string job2 = (t.dir / "batch" / "job2.dat").string();
  t.form->PageControlNormal_Batch_Mode->setCurrentIndex(1);
  for (const std::string& f : {job1, job2}) {
    t.Inputs(f, 30, 20);
    t.form->ButtonAddToBatch->click();
  }
  ASSERT_EQ(t.form->Setup.BatchList.size(), 2u);
  t.form->ButtonStartSample->click();
  ASSERT_TRUE(t.form->TestRunning()) << (t.prompt.Messages.empty() ? "" : t.prompt.Messages.back());
  bool sawCountdown = false;
  ASSERT_TRUE(t.Drive([&] {
    sawCountdown = sawCountdown ||
                   t.form->LabelStatusBar1->text().startsWith("Waiting another ") &&
                       t.form->LabelStatusBar1->text().endsWith(" s before starting test no. 2");
    return !t.form->TestRunning();
  }));
  EXPECT_TRUE(sawCountdown);

  // Continuous mode: two files, then Stop.
  fs::create_directories(t.dir / "continuous");
  t.form->PageControlNormal_Batch_Mode->setCurrentIndex(2);
  t.Inputs((t.dir / "continuous").string() + "/", 30, 0);
  t.form->ButtonStartSample->click();
  ASSERT_TRUE(t.form->TestRunning()) << (t.prompt.Messages.empty() ? "" : t.prompt.Messages.back());
  ASSERT_TRUE(t.Drive([&] { return t.form->Run()->TestsFinished() >= 5; }));
  t.form->ButtonStopSample->click();
  ASSERT_TRUE(t.DriveToIdle());

  ASSERT_TRUE(t.RunnersEnded());
  std::vector<std::string> stored = {normal, job1, job2};
  const std::vector<std::string> continuous = DataFilesIn(t.dir / "continuous");
  ASSERT_GE(continuous.size(), 2u);
  // The file stopped by the user is not handed over; the completed ones are.
  const std::string log = ReadText(t.form->Setup.Options.LogFileName);
  std::size_t handed = 0;
  for (const std::string& f : continuous) {
    if (log.find(f + ": post analyses started") == std::string::npos) continue;
    ++handed;
    stored.push_back(f);
  }
  EXPECT_EQ(handed, 2u) << log;
  for (const std::string& f : stored) t.ExpectAnalysed(f);
  // The missing report folder is named in the log of every file.
  EXPECT_EQ(
      Count(
          log,
          ": Step 3 (Time Series Analysis - Wave Elevations) failed: Output folder does not exist"),
      stored.size())
      << log;
}
