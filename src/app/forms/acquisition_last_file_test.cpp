// The last stored file of a series reaches the post analyses before the series' closing box:
// offscreen on the demo board with the real post-analysis runner (one Filtering step), the box
// "Sampling finished successfully" stays open until that file has been analysed. A normal test,
// the last test of a batch and a test held by the delayed start.
#include <gtest/gtest.h>

#include <QAction>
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
#include "app/built_post_steps.h"
#include "app/forms/built_post_reports.h"
#include "app/forms/data_acquisition_component.h"
#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "app/post_test_support.h"
#include "automation/forms/acquisition_post_analysis.h"
#include "automation/reports/post_reports.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "ui/forms/ui_prompt.h"

namespace fs = std::filesystem;
using namespace marelog::testing;
using namespace std::chrono_literals;

namespace {

std::string ReadText(const std::string& file) { return marelog::testing::ReadFileIfAny(file); }

// Answers every box at once, except the closing box of a completed series: that one stands open
// (the event loop runs meanwhile, as under a real box) until Analysed holds or a generous
// deadline passes, and notes whether it held.
struct TClosingBoxPrompt : TUserPrompt {
  // Has to be set before a series can complete, since calling an empty std::function throws. The
  // test assigns it just before the start click.
  std::function<bool()> Analysed;
  // Every message is kept, so that a start that was refused can be explained by the last box
  // shown.
  std::vector<std::string> Messages;
  int ClosingBoxes = 0;
  bool AnalysedUnderTheBox = false;
  TClosingBoxPrompt() { SetUiPrompt(this); }
  // Unregisters the prompt so that no pointer to a destroyed object stays behind.
  ~TClosingBoxPrompt() override { SetUiPrompt(nullptr); }
  TPromptAnswer Ask(const std::string& message, TPromptKind, TPromptButtons) override {
    Messages.push_back(message);
    // The exact text is what picks out the closing box; if the wording changes, ClosingBoxes stays
    // 0 and the test fails there.
    if (message == "Sampling finished successfully") {
      ++ClosingBoxes;
      // The wait happens inside Ask, so the caller is still held by the box while events are
      // processed. A timeout leaves the flag false, and the test checks it after the run.
      AnalysedUnderTheBox = static_cast<bool>(
          marelog::testing::QtWaitUntil([&] { return Analysed(); }, "the last file's analysis"));
    }
    return TPromptAnswer::Cancel;
  }
};

// One complete program per test mode: temporary folder, prompt, main window with an acquisition
// form, and the post-analysis service. The form is borrowed from its component window and must not
// be used once main is reset.
struct TLastFile {
  TempDir dir;
  TClosingBoxPrompt prompt;
  TSimulatedOpenLayers noBoards{""};
  TGuiPostReportExporter reports{BuiltPostReportBuilders()};
  std::unique_ptr<TAcquisitionPostAnalysis> service;
  std::unique_ptr<TFormMain> main;
  TFormDataAcquisition* form = nullptr;
  std::string out = (dir / "filtered").string();

  TLastFile() {
    // The process-wide hooks are set before the window is created, so that settings it reads come
    // from the temporary folder. Each one is undone in the destructor.
    SetDefaultOpenLayersBackend(&noBoards);
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterDataAcquisitionComponent();
    // The launcher callback only returns false, so no external program is started through it.
    service = std::make_unique<TAcquisitionPostAnalysis>(
        BuiltPostStepKinds(), &reports, [](const TPostProgramLaunch&) { return false; });
    main = std::make_unique<TFormMain>(TMainWindowOptions{false});
    main->show();
    main->NewCalcActions[static_cast<std::size_t>(TComponentKind::DataAcquisition)]->trigger();
    // Lets pending events run before the newest entry of the window list is taken as the
    // acquisition component.
    QCoreApplication::processEvents();
    auto* component = dynamic_cast<TDataAcquisitionComponent*>(main->ComponentWindows().back());
    form = component->Form;
    form->ForcedSoftwareTrigger = "Manual";
    form->RunPostAnalyses = service->Service();
    form->RunRandom = [] { return 0.99; };  // the demo trigger fires at its first round
    form->Setup.Options.ASCIIStoreHeader = false;
    form->Setup.Options.ASCIIStoreTimeAsFirstColumn = false;
    form->Setup.Options.ShowWarningOnFileOverWrite = false;
    // Analysed searches this same log for the line of the finished step.
    form->Setup.Options.LogFileName = (dir / "acquisition.log").string();
    fs::create_directories(out);
    // Only the folder of the output path matters for the check: results are expected as the stored
    // file's name plus ".Filt.dat", not as x.dat. The rate of 100.0 matches the frequency typed in
    // Inputs.
    WriteFilteringProject(dir / "filter.MGP", MovingAverageRecord(1, 100.0, 1, 5, out + "/x.dat"));
    const std::string project = (dir / "post.MGP").string();
    SavePostAnalysisProject(project, 0, {Step(dir / "filter.MGP", post_step::kFiltering)});
    form->EditPostAnalysesProject->setText(QString::fromStdString(project));
  }
  ~TLastFile() {
    // The window goes first because its form holds a callback obtained from the service, and the
    // service goes before the report exporter it was given a pointer to. The global hooks are
    // cleared only after both are gone.
    main.reset();
    service.reset();
    SetDefaultOpenLayersBackend(nullptr);
    RegisterComponentFactory(TComponentKind::DataAcquisition, {});
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
  // Leaves a pause of 0, so that the second batch test follows without a break.
  void Inputs(const std::string& file) {
    form->EditDataFile->setText(QString::fromStdString(file));
    form->EditSampleFreq->setText("100");
    form->EditSampleDuration->setText("2");
    form->EditNumberOfChannels->setText("1");
    form->EditAfterTestPause->setText("0");
  }
  // Needs both the filtered file and the log line, because the file alone may exist before the
  // step is reported done. For job2.dat that means filtered/job2.dat.Filt.dat and a log line
  // starting with the full path of job2.dat.
  bool Analysed(const std::string& file) {
    return fs::exists(out + "/" + fs::path(file).filename().string() + ".Filt.dat") &&
           ReadText(form->Setup.Options.LogFileName).find(file + ": Step 1 (Filtering) done") !=
               std::string::npos;
  }
  ::testing::AssertionResult DriveToIdle() {
    return marelog::testing::StepUntil([&] { return !form->TestRunning(); },
                                       [&] {
                                         TAcquisitionRun* run = form->Run();
                                         if (run && run->Phase() == TRunPhase::Running) {
                                           // Scans read but not yet stored. Sampling goes on only
                                           // while this backlog is below half the software buffer,
                                           // so that the simulated board does not outrun storing:
                                           // with a buffer of 1000 scans, none are added from 500
                                           // on.
                                           const std::int64_t ahead =
                                               run->State().ReadSampleNo() - run->StoredScans();
                                           if (ahead < run->State().SoftwareBufferSize / 2)
                                             form->SampleScans(50);
                                         }
                                         // Ticks in every phase, not just while sampling, since
                                         // the run also has to get through the phases before and
                                         // after it.
                                         form->TimerUpdateGraphicsTimer();
                                         QTest::qWait(1);
                                       },
                                       "the test to end");
  }
};

}  // namespace

TEST(AcquisitionLastFile, IsAnalysedWhileTheClosingBoxIsStillOpen) {
  enum class TMode { Normal, Batch, Delayed };
  for (TMode mode : {TMode::Normal, TMode::Batch, TMode::Delayed}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // A fresh fixture for each mode, so the log, the folder and the count of closing boxes start
    // empty.
    TLastFile t;
    std::string last = (t.dir / "run.dat").string();
    if (mode == TMode::Batch) {
      t.form->PageControlNormal_Batch_Mode->setCurrentIndex(1);
      for (const char* name : {"job1.dat", "job2.dat"}) {
        // Ends up as job2.dat, the file whose analysis the closing box has to wait for.
        last = (t.dir / name).string();
        t.Inputs(last);
        t.form->ButtonAddToBatch->click();
      }
    } else {
      t.Inputs(last);
    }
    if (mode == TMode::Delayed) {
      t.form->Setup.DelayedStartConfig.Enabled = true;
      t.form->Setup.DelayedStartConfig.TriggerType = 1;
    }
    t.prompt.Analysed = [&] { return t.Analysed(last); };
    t.form->ButtonStartSample->click();
    ASSERT_TRUE(t.form->TestRunning())
        << (t.prompt.Messages.empty() ? "" : t.prompt.Messages.back());
    ASSERT_TRUE(t.DriveToIdle());
    // One box for the whole series, also for the batch of two files.
    EXPECT_EQ(t.prompt.ClosingBoxes, 1);
    // This is the check of the order. The one at the end would also pass if the analysis had begun
    // only after the box was closed.
    EXPECT_TRUE(t.prompt.AnalysedUnderTheBox) << "the last file waited for the box";
    // Lets every runner finish before the fixture takes the service down.
    for (const auto& r : t.service->Runners())
      ASSERT_TRUE(QtWaitUntil([&] { return r->Ended(); }, "the post analysis to end"));
    EXPECT_TRUE(t.Analysed(last));
  }
}
