// The program itself, started as a user starts it (no arguments, offscreen, an empty home): the
// splash, the main window and its services come up, the main window paints enabled and the
// program ends cleanly, the pending update check included. A termination signal during the
// start-up ends it with 128 + the signal.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTabWidget>
#include <csignal>
#include <filesystem>

#include "acquisition/acquisition_project.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/forms/form_data_acquisition.h"
#include "app/forms/qt_settings_store.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/test_support.h"
#include "ui/forms/recording_prompt_test_support.h"

#ifdef MARELOG3_PROGRAM
namespace {
using marelog::testing::TempDir;

TEST(ProgramStart, TheMainWindowComesUpAndThePaintEndsTheProgramCleanly) {
  TempDir dir;
  for (const char* sub : {"home", "config", "runtime"})
    std::filesystem::create_directories(dir / sub);
  std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString((dir / "home").string()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "runtime").string()));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("MARELOG3_EXIT_WHEN_SHOWN", "1");
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(MARELOG3_PROGRAM, {});
  ASSERT_TRUE(program.waitForStarted(60000));
  ASSERT_TRUE(program.waitForFinished(240000)) << "the program did not end";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  EXPECT_TRUE(program.readAllStandardOutput().startsWith("painted "));
}

// A continuous project that starts by itself, confirmed before (the remembered Yes), opened as the
// program's argument on a PC without boards: "No supported boards found" opens while the project
// is opened, before the program's event loop runs. A signal then ends the program with 128 + the
// signal, and no series starts (without a signal the box waits for its OK).
TEST(ProgramStart, ASignalWhileTheStartUpOpensAProjectEndsTheProgramAndStartsNothing) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    for (const char* sub : {"home", "config/Marelog3", "runtime"})
      std::filesystem::create_directories(dir / sub);
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
    const std::string project = (dir / "continuous.MGP").string();
    const std::filesystem::path runs = dir / "runs";
    {
      // The project and its remembered Yes, in the settings file the program will read.
      TRecordingPrompt prompt{TPromptAnswer::OK};
      TSimulatedOpenLayers noBoards{""};
      SetDefaultOpenLayersBackend(&noBoards);
      SetProgramSettingsFile(
          QString::fromStdString((dir / "config/Marelog3/Marelog3.conf").string()));
      DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
      {
        TFormDataAcquisition f;
        TAcquisitionOptions& o = f.Setup.Options;
        o.AutomaticallyStartInContiniousModeOnOpenProject = true;
        o.EnableFileStoring = true;
        o.ShowWarningOnFileOverWrite = false;
        o.LogFileName = (dir / "series.log").string();
        f.PageControlNormal_Batch_Mode->setCurrentIndex(2);
        f.ComboBoxDataFileFormat->setCurrentIndex(0);
        f.EditDataFile->setText(QString::fromStdString(runs.string() + "/"));
        f.EditSampleFreq->setText("100");
        f.EditSampleDuration->setText("1");
        f.EditNumberOfChannels->setText("1");
        f.EditAfterTestPause->setText("0");
        ASSERT_TRUE(f.SaveProject(project, 0));
      }
      HostSettingsApprove(
          "AcquisitionAutomaticStart",
          AutomaticStartFingerprint(project, marelog::testing::ReadFileBytes(project)));
      DataFileHost() = TDataFileHost();
      SetProgramSettingsFile({});
      SetDefaultOpenLayersBackend(nullptr);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString((dir / "home").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "runtime").string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(MARELOG3_PROGRAM, {QString::fromStdString(project)});
    ASSERT_TRUE(program.waitForStarted(60000));
    // The command channel listens just before the file is opened: the signal comes while the
    // project opens and its box waits.
    const std::filesystem::path channel = dir / "runtime" / "marelog3-commands";
    const bool listening = marelog::testing::WaitUntil(
        [&] { return std::filesystem::exists(channel); }, "the command channel");
    EXPECT_TRUE(listening);
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signal), 0);
    const bool ended = program.waitForFinished(60000);
    if (!ended) {
      program.kill();
      program.waitForFinished(10000);
    }
    ASSERT_TRUE(ended) << "the program ran on after the signal";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 128 + signal) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(!std::filesystem::exists(runs) || std::filesystem::is_empty(runs))
        << "a series started";
    EXPECT_EQ(marelog::testing::ReadFileIfAny(dir / "series.log"), "");
  }
}

}  // namespace
#endif
