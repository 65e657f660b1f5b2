// The Data Acquisition window reached from the main window: opened from the side bar, a demo
// test of 10 s at 100 Hz recorded with live values and spectra, the stored file read back, a
// second window refused, a project saved and opened again, and closing during a test.
#include "app/forms/data_acquisition_component.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <filesystem>
#include <regex>

#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/forms/configure_rules_pages.h"
#include "acquisition/forms/form_configure_boards_channels.h"
#include "acquisition/forms/form_data_acquisition.h"
#include "acquisition/forms/form_output_rule_editor.h"
#include "analysis/shared/open_in.h"
#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "datafiles/ascii_samples.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "ui/charts/chart.h"
#include "ui/forms/sort_list_view.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;

namespace {

struct TShell {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TSimulatedOpenLayers noBoards{""};  // no Data Translation board installed
  TShell() {
    SetDefaultOpenLayersBackend(&noBoards);
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterDataAcquisitionComponent();
  }
  ~TShell() {
    SetDefaultOpenLayersBackend(nullptr);
    RegisterComponentFactory(TComponentKind::DataAcquisition, {});
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

TDataAcquisitionComponent* OpenFromSideBar(TFormMain& main) {
  QAction* action = main.NewCalcActions[static_cast<std::size_t>(TComponentKind::DataAcquisition)];
  if (!action->isEnabled()) return nullptr;
  action->trigger();
  QCoreApplication::processEvents();
  if (main.ComponentWindows().empty()) return nullptr;
  return dynamic_cast<TDataAcquisitionComponent*>(main.ComponentWindows().back());
}

// Runs the test on the manual pacing: Count scans, a display tick after every Step of them.
void Sample(TFormDataAcquisition* form, int Count, int Step) {
  for (int done = 0; done < Count; done += Step) {
    // A step never laps scans the storing thread has not yet copied out of the ring (a ring of
    // a short test holds just its scans), as real pacing would not.
    const TAcquisitionRun* run = form->Run();
    if (run && run->Phase() == TRunPhase::Running) {
      EXPECT_TRUE(marelog::testing::QtWaitUntil(
          [&] {
            return run->Phase() != TRunPhase::Running ||
                   run->State().ReadSampleNo() - run->StoredScans() + Step <
                       run->State().SoftwareBufferSize;
          },
          "the storing thread to follow"));
    }
    form->SampleScans(Step);
    form->TimerUpdateGraphicsTimer();
  }
}

// Starts a test on the manual pacing that runs until stopped and stores no file, and samples
// its first 100 scans.
void StartDacTestUntilStopped(TFormDataAcquisition* form) {
  form->ForcedSoftwareTrigger = "Manual";
  form->Setup.Options.EnableFileStoring = false;
  form->EditSampleDuration->setText("0");  // runs until stopped
  form->ButtonStartSample->click();
  ASSERT_TRUE(form->TestRunning());
  Sample(form, 100, 50);
}

// Ticks the window until its test has ended, then once more, as its timer would.
::testing::AssertionResult WaitIdle(TFormDataAcquisition* form) {
  auto ended = marelog::testing::QtWaitUntil(
      [&] {
        form->TimerUpdateGraphicsTimer();
        return !form->TestRunning();
      },
      "the test to end");
  form->TimerUpdateGraphicsTimer();
  return ended;
}

}  // namespace

TEST(DataAcquisitionComponent, RecordsADemoTestFromTheSideBarAndStoresAReadableFile) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TDataAcquisitionComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->windowTitle(), "Data Acquisition - Noname");
  EXPECT_TRUE(shell.prompt.Saw("No supported boards found"));
  TFormDataAcquisition* form = component->Form;
  EXPECT_GE(component->parentWidget()->width(), form->GroupBoxInput->minimumSizeHint().width());
  // The settings got every default, the manufacturer 0 (demo board), and 8 demo channels.
  {
    auto settings = OpenProgramSettings();
    EXPECT_EQ(settings->value("DataAcquisition/DAQManufacturer").toString(), "0");
    EXPECT_EQ(settings->value("DataAcquisition/TimeSeriesMaximumUpdateFrequency").toString(), "50");
  }
  EXPECT_EQ(form->Setup.Options.DAQManufacturer, 0);
  ASSERT_EQ(form->Setup.Channels.size(), 8u);
  EXPECT_TRUE(form->ButtonConfigureBoardsAndChannels->isEnabled());

  // A second window is refused.
  main.NewCalcActions[static_cast<std::size_t>(TComponentKind::DataAcquisition)]->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(main.ComponentWindows().size(), 1u);
  EXPECT_TRUE(shell.prompt.Saw("Only one instance of Data Acquisition allowed"));

  const std::string file = (shell.dir / "run" / "test.dat").string();
  fs::create_directories(shell.dir / "run");
  form->Setup.Options.ASCIIStoreHeader = false;
  form->ForcedSoftwareTrigger = "Manual";
  form->EditDataFile->setText(QString::fromStdString(file));
  form->EditSampleFreq->setText("100");
  form->EditSampleDuration->setText("10");
  form->EditNumberOfChannels->setText("2");
  form->ButtonStartSample->click();
  ASSERT_TRUE(form->TestRunning())
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());
  EXPECT_TRUE(form->ButtonStopSample->isEnabled());
  EXPECT_FALSE(form->ButtonStartSample->isEnabled());
  EXPECT_FALSE(form->EditSampleFreq->isEnabled());

  Sample(form, 500, 50);
  const std::regex value(R"([+-]\d+\.\d{3} V)");
  QTreeWidgetItem* row = form->ListViewOutput->topLevelItem(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->text(0).toStdString(), "Channel 01");
  EXPECT_TRUE(std::regex_match(row->text(1).toStdString(), value)) << row->text(1).toStdString();
  EXPECT_TRUE(std::regex_match(row->text(2).toStdString(), value)) << row->text(2).toStdString();
  EXPECT_EQ(form->LabelStatusBar2->text().left(14), "Time Elapsed: ");
  EXPECT_EQ(
      form->LabelStatusBar2->text().toStdString().substr(form->LabelStatusBar2->text().size() - 6),
      "/ 10 s");
  EXPECT_FALSE(form->ChartSpektra->isVisible());  // the first block (512 values) is not full
  Sample(form, 50, 50);
  EXPECT_TRUE(form->ChartSpektra->isVisible());
  EXPECT_EQ(form->ChartSpektra->ChartTitle(), "1 subserie of 512 datapoints");
  Sample(form, 450, 50);
  ASSERT_TRUE(WaitIdle(form));
  EXPECT_TRUE(form->ButtonStartSample->isEnabled());
  EXPECT_TRUE(form->ButtonPostProcessData->isEnabled());
  EXPECT_EQ(form->LastDataFile, file);

#ifdef MARELOG_TEST_ARTEFACT_DIR
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  EXPECT_TRUE(
      main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/data-acquisition-window.png"));
#endif

  // Post Process Data hands the file to the targets that take files; one without a hook is not
  // offered.
  std::string handedOver, calibrationFile;
  OpenInTimeSeriesAnalysisHook() = [&handedOver](const TTimeSeriesHandOver& h) {
    handedOver = h.Files.empty() ? "" : h.Files[0].FileName;
  };
  OpenInWaveGaugeCalibrationHook() = [&calibrationFile](const TSignalHandOver& h) {
    calibrationFile = h.DataFile;
  };
  form->UpdatePostProcessItems();
  for (QAction* a : form->PopupMenuPostProcessData->actions()) {
    if (a->text() == "Filtering") {
      EXPECT_FALSE(a->isEnabled());
    }
    if (a->text() == "Time Series Analysis" || a->text() == "Wave Gauge Calibration") {
      EXPECT_TRUE(a->isEnabled());
      a->trigger();
    }
  }
  OpenInTimeSeriesAnalysisHook() = {};
  OpenInWaveGaugeCalibrationHook() = {};
  EXPECT_EQ(handedOver, file);
  EXPECT_EQ(calibrationFile, file);

  // The stored file holds the 1000 scans of the two channels.
  TDynamicVector offset(2, 0.0);
  TDynamicMatrix data;
  std::atomic<double> progress{0};
  std::atomic<bool> stop{false};
  TSampleReadResult read{.Data = data, .Offset = offset};
  ReadAsciiSamples({.FileName = file,
                    .ChannelNos = {1, 2},
                    .CalibFunctions = {"X", "X"},
                    .Settings = TMainSettings{}},
                   read, progress, stop);
  EXPECT_FALSE(read.Error);
  EXPECT_EQ(read.N, 1000);
  ASSERT_EQ(data.size(), 2u);

  // The project round-trips through the main window's save and open.
  const std::string project = (shell.dir / "daq.MGP").string();
  form->EditSampleFreq->setText("250");
  component->SaveProject(project, 0);
  component->CloseWithoutSave = true;
  component->parentWidget()->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.ComponentWindows().empty());
  bool openError = true;
  main.OpenProject(project, openError);
  ASSERT_FALSE(openError);
  ASSERT_EQ(main.ComponentWindows().size(), 1u);
  auto* reopened = dynamic_cast<TDataAcquisitionComponent*>(main.ComponentWindows().back());
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->Form->EditSampleFreq->text(), "250");
  EXPECT_EQ(reopened->Form->EditDataFile->text().toStdString(), file);
}

TEST(DataAcquisitionComponent, ConfigureBoardsAndChannelsHandsItsCopiesBackOnlyOnApplyOrSave) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TDataAcquisitionComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  TFormDataAcquisition* form = component->Form;
  ASSERT_EQ(form->Setup.Channels.size(), 8u);  // the demo board's 8 differential inputs
  const auto settle = [] {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  // The demo board's voltage input type box: single-ended gives 16 channels.
  const auto singleEnded = [](TFormDataAcqConfigureBoardsAndChannels* d) {
    QComboBox* box = d->BoardSingleEndedDifferentialVoltageInputArray.at(0);
    const int k = box->findText("Referenced Single-Ended");
    ASSERT_GE(k, 0);
    box->setCurrentIndex(k);
    emit box->activated(k);
  };

  // Cancel: nothing changes.
  form->ButtonConfigureBoardsAndChannels->click();
  QPointer<TFormDataAcqConfigureBoardsAndChannels> dialog = form->ConfigureDialog;
  ASSERT_FALSE(dialog.isNull());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(dialog->BoardNameArray.at(0)->text(), "Marelog DEMO BOARD");
  singleEnded(dialog);
  EXPECT_EQ(dialog->ChannelConfigNameArray.size(), 16u);
  dialog->ButtonCancel->click();
  settle();
  EXPECT_TRUE(dialog.isNull());
  EXPECT_EQ(form->Setup.Channels.size(), 8u);
  EXPECT_EQ(form->Setup.DemoBoards.at(0).AnalogInputSettings.ChannelType[0], 2);

  // Save from the menu item: the window holds the channels, the settings the board's type.
  form->ConfigureBoardsChannels1->trigger();
  dialog = form->ConfigureDialog;
  ASSERT_FALSE(dialog.isNull());
  singleEnded(dialog);
  dialog->ChannelConfigNameArray.at(0)->setText("Wave 1");
  emit dialog->ChannelConfigNameArray.at(0)->editingFinished();
  dialog->ChannelConfigCalibArray.at(0)->setText("2.5*X+0.1");
  emit dialog->ChannelConfigCalibArray.at(0)->editingFinished();
  // A rule through the rule editor, as the user adds one.
  auto* rules = dialog->findChild<TConfigureOutputRulesPage*>();
  ASSERT_NE(rules, nullptr);
  rules->ShowEditor = [](TFormDataAcqAddOutputRule& e) {
    return e.ButtonOKClick() ? QDialog::Accepted : QDialog::Rejected;
  };
  rules->ButtonAddOutputRule->click();
  EXPECT_TRUE(form->Setup.OutputRulesPumpControl.empty());  // nothing before Save
  dialog->ButtonSave->click();
  settle();
  EXPECT_TRUE(dialog.isNull());
  ASSERT_EQ(form->Setup.Channels.size(), 16u);
  EXPECT_EQ(form->Setup.Channels[0].Name, "Wave 1");
  EXPECT_EQ(form->Setup.Channels[0].CalibFunction, "2.5*X+0.1");
  EXPECT_EQ(form->Setup.OutputRulesPumpControl.size(), 1u);
  EXPECT_EQ(form->Setup.DemoBoards.at(0).AnalogInputSettings.ChannelType[0], 0);
  EXPECT_EQ(
      OpenProgramSettings()
          ->value("DataAcquisition/DemoBoards/Marelog DEMO BOARD/AnalogInputSettings/ChannelType")
          .toString(),
      "0");

  // The project keeps them.
  const std::string project = (shell.dir / "configured.MGP").string();
  component->SaveProject(project, 0);
  component->CloseWithoutSave = true;
  component->parentWidget()->close();
  QCoreApplication::processEvents();
  bool openError = true;
  main.OpenProject(project, openError);
  ASSERT_FALSE(openError);
  auto* reopened = dynamic_cast<TDataAcquisitionComponent*>(main.ComponentWindows().back());
  ASSERT_NE(reopened, nullptr);
  ASSERT_EQ(reopened->Form->Setup.Channels.size(), 16u);
  EXPECT_EQ(reopened->Form->Setup.Channels[0].Name, "Wave 1");
  EXPECT_EQ(reopened->Form->Setup.Channels[0].CalibFunction, "2.5*X+0.1");
  EXPECT_EQ(reopened->Form->Setup.OutputRulesPumpControl.size(), 1u);
}

TEST(DataAcquisitionComponent, ClosingDuringATestAsksThenEndsTheTestCleanly) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TDataAcquisitionComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  TFormDataAcquisition* form = component->Form;
  ASSERT_NO_FATAL_FAILURE(StartDacTestUntilStopped(form));
  EXPECT_EQ(form->LabelStatusBar3->text(), "Run Till Aborted by User");
  // "No": the window stays and the test goes on.
  shell.prompt.Answers = {TPromptAnswer::No};
  component->parentWidget()->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(main.ComponentWindows().size(), 1u);
  EXPECT_TRUE(form->TestRunning());
  // "Yes", then no save: the test ends with code 6 and the window goes.
  shell.prompt.Answers = {TPromptAnswer::Yes, TPromptAnswer::No};
  QPointer<TFormDataAcquisition> guard(form);
  component->parentWidget()->close();
  EXPECT_TRUE(marelog::testing::QtWaitUntil([&] { return main.ComponentWindows().empty(); },
                                            "the window to close"));
  // The run wound down before the window went: no test left running behind it.
  if (guard) {
    EXPECT_FALSE(guard->TestRunning());
  }
  EXPECT_TRUE(main.ComponentWindows().empty());
  EXPECT_TRUE(shell.prompt.Saw("Abort current job?"));
}

// File > Exit during a test: "Abort current job?" Yes and the save question No end the test, and
// once it has ended the program closes too, with no second Exit. Cancel at the abort question
// keeps both.
TEST(DataAcquisitionComponent, ExitDuringATestEndsTheProgramOnceTheTestHasEnded) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TDataAcquisitionComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  TFormDataAcquisition* form = component->Form;
  ASSERT_NO_FATAL_FAILURE(StartDacTestUntilStopped(form));
  shell.prompt.Answers = {TPromptAnswer::Cancel};
  main.FileExit->trigger();
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.isVisible());
  EXPECT_TRUE(form->TestRunning());
  shell.prompt.Clear();
  shell.prompt.Answers = {TPromptAnswer::Yes, TPromptAnswer::No};
  main.FileExit->trigger();
  EXPECT_TRUE(
      marelog::testing::QtWaitUntil([&] { return !main.isVisible(); }, "the program to close"));
  EXPECT_TRUE(main.ComponentWindows().empty());
  EXPECT_TRUE(shell.prompt.Saw("Abort current job?"));
  EXPECT_TRUE(shell.prompt.Saw("Do you want to save changes to the project?"));
}

// A window nothing was changed in closes without the save question; a changed one asks. The
// status bar names the demo board in use, before and after a test.
TEST(DataAcquisitionComponent, AnUntouchedWindowClosesWithoutTheSaveQuestion) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TDataAcquisitionComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->Form->LabelStatusBar3->text(), "Marelog DEMO BOARD");
  shell.prompt.Clear();
  component->parentWidget()->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.ComponentWindows().empty());
  EXPECT_FALSE(shell.prompt.Saw("Do you want to save changes to the project?"));

  component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  TFormDataAcquisition* form = component->Form;
  form->EditDataFile->setText(QString::fromStdString((shell.dir / "run.dat").string()));
  form->ForcedSoftwareTrigger = "Manual";
  form->ButtonStartSample->click();
  ASSERT_TRUE(form->TestRunning())
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());
  Sample(form, 20, 10);
  form->ButtonStopSampleClick();
  ASSERT_TRUE(WaitIdle(form));
  EXPECT_EQ(form->LabelStatusBar3->text(), "Marelog DEMO BOARD");
  QTest::keyClicks(form->EditSampleFreq, "5");
  shell.prompt.Clear();
  shell.prompt.Answers = {TPromptAnswer::Cancel};
  component->parentWidget()->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(shell.prompt.Saw("Do you want to save changes to the project?"));
  EXPECT_EQ(main.ComponentWindows().size(), 1u);
  component->CloseWithoutSave = true;
  component->parentWidget()->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.ComponentWindows().empty());
}

// A fresh install: the user's data folder holds no program folder yet, so the default log
// folder does not exist. A batch and a continuous run on the demo board start all the same.
TEST(DataAcquisitionComponent, AFreshHomeStartsABatchAndAContinuousRunOnTheDemoBoard) {
  TShell shell;
  // A new user's home: the data folder (under it) holds nothing yet.
  struct TEnvironment {
    QByteArray old = qgetenv("HOME");
    ~TEnvironment() { qputenv("HOME", old); }
  } environment;
  const fs::path data = shell.dir / "fresh-home";
  fs::create_directories(data);
  qputenv("HOME", QByteArray::fromStdString(data.string()));
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TDataAcquisitionComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  TFormDataAcquisition* form = component->Form;
  const std::string log = form->Setup.Options.LogFileName;
  ASSERT_EQ(log.rfind(data.string(), 0), 0u) << log;
  EXPECT_FALSE(fs::exists(fs::path(log).parent_path()));
  form->ForcedSoftwareTrigger = "Manual";
  form->EditSampleFreq->setText("100");
  form->EditNumberOfChannels->setText("2");

  // A batch of one job.
  form->PageControlNormal_Batch_Mode->setCurrentIndex(1);
  const std::string job = (shell.dir / "batch" / "job1.dat").string();
  form->EditDataFile->setText(QString::fromStdString(job));
  form->EditSampleDuration->setText("1");
  form->ButtonAddToBatch->click();
  ASSERT_EQ(form->Setup.BatchList.size(), 1u);
  form->ButtonStartSample->click();
  ASSERT_TRUE(form->TestRunning())
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());
  EXPECT_FALSE(shell.prompt.Saw("Invalid log file"));
  Sample(form, 100, 50);
  ASSERT_TRUE(WaitIdle(form));
  EXPECT_TRUE(fs::exists(log));
  EXPECT_TRUE(fs::exists(job));
  // The status tells how the series ended.
  EXPECT_EQ(form->LabelStatusBar1->text().toStdString(), "Sampling finished: 1 test")
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back()) << "\n"
      << marelog::testing::ReadFileIfAny(log);

  // A continuous series of files of 0.5 s, stopped during its second file.
  form->PageControlNormal_Batch_Mode->setCurrentIndex(2);
  const fs::path runs = shell.dir / "runs";
  form->EditDataFile->setText(QString::fromStdString(runs.string() + "/"));
  form->EditSampleDuration->setText("0.5");
  form->ButtonStartSample->click();
  ASSERT_TRUE(form->TestRunning())
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());
  Sample(form, 50, 50);
  EXPECT_TRUE(marelog::testing::StepUntil(
      [&] {
        form->TimerUpdateGraphicsTimer();
        const TAcquisitionRun* run = form->Run();
        return !form->TestRunning() ||
               (run && run->TestsFinished() >= 1 && run->Phase() == TRunPhase::Running &&
                run->State().ReadSampleNo() > 0);
      },
      [&] {
        form->SampleScans(10);
        QTest::qWait(1);
      },
      "scans of the second file"));
  form->ButtonStopSample->click();
  ASSERT_TRUE(WaitIdle(form));
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(runs))
    files += e.path().extension() == ".dat" ? 1 : 0;
  EXPECT_GE(files, 2u);
  EXPECT_NE(marelog::testing::ReadFileBytes(log).find("CONTINOUS OR BATCH MODE STARTED"),
            std::string::npos);
}
