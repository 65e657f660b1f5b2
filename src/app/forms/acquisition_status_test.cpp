// The Data Acquisition window's status at the size the window opens at on a 1600 x 1000 main
// window, for a continuous series that cannot create its files in a lab's long data folder: what
// is wrong, the reason and the next try stay in sight, the folder is shortened in its own middle,
// the error count goes first, and the whole text is the tooltip.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/forms/form_data_acquisition.h"
#include "app/forms/data_acquisition_component.h"
#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;

namespace {

struct TStatusShell {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TSimulatedOpenLayers noBoards{""};
  TStatusShell() {
    SetDefaultOpenLayersBackend(&noBoards);
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterDataAcquisitionComponent();
  }
  ~TStatusShell() {
    SetDefaultOpenLayersBackend(nullptr);
    RegisterComponentFactory(TComponentKind::DataAcquisition, {});
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

// A data folder of Length characters below Root, as a lab names its campaigns.
std::string LongDataFolder(const fs::path& Root, std::size_t Length) {
  std::string folder = Root.string();
  for (int part = 1; folder.size() < Length; ++part)
    folder += "/campaign_2026_wave_basin_part" + std::to_string(part);
  folder.resize(Length);
  return folder;
}

std::size_t Occurrences(const std::string& Text, const std::string& Part) {
  std::size_t n = 0;
  for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

// The Data Acquisition window as it opens in a main window of the given size.
struct TOpenedWindow {
  TFormMain main{TMainWindowOptions{false}};
  TFormDataAcquisition* form = nullptr;
  QMdiSubWindow* frame = nullptr;
  ::testing::AssertionResult Open(int Width, int Height) {
    main.resize(Width, Height);
    main.show();
    QAction* open = main.NewCalcActions[static_cast<std::size_t>(TComponentKind::DataAcquisition)];
    if (!open->isEnabled()) return ::testing::AssertionFailure() << "no acquisition window";
    open->trigger();
    QCoreApplication::processEvents();
    if (main.ComponentWindows().empty()) return ::testing::AssertionFailure() << "not opened";
    auto* component = dynamic_cast<TDataAcquisitionComponent*>(main.ComponentWindows().back());
    if (!component) return ::testing::AssertionFailure() << "not the acquisition window";
    form = component->Form;
    frame = qobject_cast<QMdiSubWindow*>(component->parentWidget());
    if (!frame) return ::testing::AssertionFailure() << "no frame";
    return ::testing::AssertionSuccess();
  }
  // A continuous series of 1 s files at 100 Hz into Folder, logging to Log.
  void SetUpSeries(const std::string& Folder, const std::string& Log) {
    form->ForcedSoftwareTrigger = "Manual";
    TAcquisitionOptions& o = form->Setup.Options;
    o.EnableFileStoring = true;
    o.LogFileName = Log;
    form->PageControlNormal_Batch_Mode->setCurrentIndex(2);
    form->ComboBoxDataFileFormat->setCurrentIndex(0);
    form->EditDataFile->setText(QString::fromStdString(Folder + "/"));
    form->EditSampleFreq->setText("100");
    form->EditSampleDuration->setText("1");
    form->EditNumberOfChannels->setText("1");
    form->EditAfterTestPause->setText("0");
  }
};

// Body at each opening size of the main window (a 1600 x 1000 screen and a smaller one), with a
// shell of its own and the window opened at that size.
void AtEachOpeningSize(
    const std::function<void(const QSize&, TStatusShell&, TOpenedWindow&)>& Body) {
  for (const QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    TStatusShell shell;
    TOpenedWindow w;
    ASSERT_TRUE(w.Open(size.width(), size.height()));
    Body(size, shell, w);
  }
}

}  // namespace

TEST(AcquisitionStatus, AtTheOpeningSizeTheReasonAndTheNextTryStayAndTheCountGoesFirst) {
  TStatusShell shell;
  TOpenedWindow w;
  ASSERT_TRUE(w.Open(1600, 1000));
  TFormDataAcquisition* form = w.form;
  QMdiSubWindow* frame = w.frame;
  EXPECT_LE(frame->width(), 1200) << "not the size the window opens at";

  const std::string folder = LongDataFolder(shell.dir.path(), 150);
  ASSERT_EQ(folder.size(), 150u);
  w.SetUpSeries(folder, (shell.dir / "series.log").string());
  form->RunOpenDataFile = [](const char*, int, mode_t) {
    errno = EROFS;
    return -1;
  };
  form->ButtonStartSample->click();
  TAcquisitionRun* run = form->Run();
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(marelog::testing::QtWaitUntil(
      [&] {
        form->TimerUpdateGraphicsTimer();
        return run->Phase() == TRunPhase::PauseBeforeNext && run->NoCriticalErrors() > 0;
      },
      "the pause before the next try"));
  // From here only the test ticks the run: the countdown and the error count of the status
  // stand still while the test reads the label and its tooltip.
  form->TimerUpdateGraphics.stop();
  form->TimerUpdateGraphicsTimer();
  QCoreApplication::processEvents();

  TElidedLabel* label = form->LabelStatusBar1;
  const QString whole = label->text();
  const QString reason = QString::fromStdString(std::strerror(EROFS));
  ASSERT_TRUE(
      whole.startsWith(QString::fromStdString("Not recording: Cannot create file " + folder + "/")))
      << whole.toStdString();
  ASSERT_TRUE(whole.contains(": " + reason + ". Next try at ")) << whole.toStdString();
  ASSERT_TRUE(whole.contains("critical errors since script start")) << whole.toStdString();

  const QString shown = label->ShownText();
  SCOPED_TRACE("shown: " + shown.toStdString());
  SCOPED_TRACE("label " + std::to_string(label->contentsRect().width()) + " of frame " +
               std::to_string(frame->width()) + ", whole " +
               std::to_string(label->fontMetrics().horizontalAdvance(whole)));
  EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
  // What is wrong, with the file's name, its reason and the next try.
  EXPECT_TRUE(shown.startsWith("Not recording: Cannot create file /"));
  const QString name = whole.left(whole.indexOf(": " + reason)).section('/', -1);
  ASSERT_FALSE(name.isEmpty());
  EXPECT_TRUE(shown.contains("/" + name + ": " + reason + ". Next try at ")) << name.toStdString();
  EXPECT_TRUE(shown.contains(" s)"));
  // The folder is shortened in its own middle; the count went first.
  const qsizetype cut = shown.indexOf(QChar(0x2026));
  ASSERT_GT(cut, 0);
  EXPECT_LT(cut, shown.indexOf(name));
  EXPECT_FALSE(shown.contains("critical errors"));
  // The whole text is the tooltip; hovering shows it, also while another window is the active
  // one (a series watched from another program).
  EXPECT_EQ(label->toolTip(), whole);
  QWidget other;
  other.resize(100, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  const QPoint at = label->rect().center();
  QTest::mouseMove(label, at + QPoint(3, 0));
  QTest::mouseMove(label, at);
  EXPECT_TRUE(marelog::testing::QtWaitUntil([] { return QToolTip::isVisible(); }, "the tooltip",
                                            std::chrono::seconds(30)));
  EXPECT_EQ(QToolTip::text(), whole);
  QToolTip::hideText();

#ifdef MARELOG_TEST_ARTEFACT_DIR
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  // The window as it opens (the offscreen screen may be smaller than the main window).
  EXPECT_TRUE(frame->grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/acquisition-status.png"));
#endif
  form->ButtonStopSample->click();
  EXPECT_TRUE(marelog::testing::QtWaitUntil(
      [&] {
        form->TimerUpdateGraphicsTimer();
        return !form->TestRunning();
      },
      "the series to stop"));
}

// A series refused because its log cannot be opened (a file stands where its long folder should
// be): at the opening size of the window the status keeps what is wrong and the log's reason in
// sight; the folder is what gets cut, and the advice of the box goes to the tooltip.
TEST(AcquisitionStatus, ARefusedLogKeepsItsReasonInSightAtTheOpeningSize) {
  AtEachOpeningSize([](const QSize& size, TStatusShell& shell, TOpenedWindow& w) {
    const std::string folder = LongDataFolder(shell.dir.path(), 150);
    fs::create_directories(fs::path(folder).parent_path());
    marelog::testing::WriteFileBytes(folder, "a file where the log's folder should be");
    w.SetUpSeries((shell.dir / "runs").string(), folder + "/acq.log");
    w.form->ButtonStartSample->click();
    ASSERT_FALSE(w.form->TestRunning());
    ASSERT_TRUE(shell.prompt.Saw("Invalid log file"));
    QCoreApplication::processEvents();
    TElidedLabel* label = w.form->LabelStatusBar1;
    const QString whole = label->text();
    const QString reason =
        "/acq.log cannot be opened: " + QString::fromStdString(std::strerror(ENOTDIR)) + ".";
    ASSERT_TRUE(whole.startsWith("Sampling not started: Invalid log file. Change file name"))
        << whole.toStdString();
    ASSERT_TRUE(whole.endsWith(QString::fromStdString(folder) + reason)) << whole.toStdString();
    const QString shown = label->ShownText();
    SCOPED_TRACE("shown: " + shown.toStdString());
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    EXPECT_TRUE(shown.startsWith("Sampling not started: Invalid log file. The log file /"));
    EXPECT_TRUE(shown.endsWith(reason));
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    EXPECT_GT(cut, 0);
    EXPECT_LT(cut, shown.indexOf(reason));
    EXPECT_EQ(label->toolTip(), whole);
    EXPECT_TRUE(w.frame->grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) +
                                     "/acquisition-status-refused-log-" +
                                     QString::number(size.width()) + ".png"));
  });
}

// A continuous series loses its log's long folder (moved away) while its files cannot be made:
// at its end the status at the opening size says how many lines the log lacks and how many
// critical errors there were, not only in its tooltip (which names the log and why). Once the
// folder is back, the window's next try puts the lines in the log without a new series, and the
// status no longer tells them.
TEST(AcquisitionStatus, TheEndKeepsTheCountsInSightAndTheLinesGoInOnceTheLogsFolderIsBack) {
  AtEachOpeningSize([](const QSize& size, TStatusShell& shell, TOpenedWindow& w) {
    const std::string folder = LongDataFolder(shell.dir.path(), 150);
    fs::create_directories(folder);
    const std::string log = folder + "/series.log";
    w.SetUpSeries((shell.dir / "runs").string(), log);
    w.form->RunOpenDataFile = [](const char*, int, mode_t) {
      errno = EROFS;
      return -1;
    };
    w.form->ButtonStartSample->click();
    TAcquisitionRun* run = w.form->Run();
    ASSERT_NE(run, nullptr);
    const auto tick = [&](const std::function<bool()>& Holds, const char* What) {
      return marelog::testing::QtWaitUntil(
          [&] {
            w.form->TimerUpdateGraphicsTimer();
            return Holds();
          },
          What);
    };
    ASSERT_TRUE(tick([&] { return run->NoCriticalErrors() > 0; }, "a critical error"));
    const fs::path away = fs::path(folder).parent_path() / "away";
    fs::rename(folder, away);
    const std::int32_t errors = run->NoCriticalErrors();
    ASSERT_TRUE(tick([&] { return run->NoCriticalErrors() > errors; }, "an error the log lacks"));
    w.form->ButtonStopSample->click();
    ASSERT_TRUE(tick([&] { return !w.form->TestRunning(); }, "the series to end"));
    QCoreApplication::processEvents();

    TElidedLabel* label = w.form->LabelStatusBar1;
    const QString whole = label->text();
    ASSERT_TRUE(whole.contains(" lines are not in the log file " + QString::fromStdString(log)))
        << whole.toStdString();
    const QString count =
        " (" + QString::number(run->NoCriticalErrors()) + " critical errors since script start)";
    ASSERT_TRUE(whole.contains(count)) << whole.toStdString();
    {
      const QString shown = label->ShownText();
      SCOPED_TRACE("shown: " + shown.toStdString());
      SCOPED_TRACE("label " + std::to_string(label->contentsRect().width()) + " of frame " +
                   std::to_string(w.frame->width()) + ", bar 2 " +
                   std::to_string(w.form->LabelStatusBar2->isVisible()) + " " +
                   w.form->LabelStatusBar2->text().toStdString() + ", bar 3 " +
                   w.form->LabelStatusBar3->text().toStdString() + ", post " +
                   std::to_string(w.form->LabelPostAnalyses->isVisible()));
      EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
      EXPECT_TRUE(shown.startsWith("Sampling aborted by user. ")) << whole.toStdString();
      EXPECT_TRUE(shown.contains(QRegularExpression("\\. [0-9]+ lines are not in the log file")));
      EXPECT_TRUE(shown.contains(count));
      EXPECT_EQ(label->toolTip(), whole);
      EXPECT_TRUE(w.frame->grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) +
                                       "/acquisition-status-end-" + QString::number(size.width()) +
                                       ".png"));
    }
    EXPECT_EQ(marelog::testing::ReadFileIfAny(log), "");

    fs::rename(away, folder);
    EXPECT_TRUE(marelog::testing::QtWaitUntil(
        [&] {
          return marelog::testing::ReadFileIfAny(log).find("MODE STOPPED") != std::string::npos;
        },
        "the held lines in the log"));
    EXPECT_TRUE(marelog::testing::QtWaitUntil(
        [&] { return !label->text().contains("not in the log file"); },
        "the status to no longer tell them"));
    EXPECT_TRUE(label->text().startsWith("Sampling aborted by user"))
        << label->text().toStdString();
    EXPECT_EQ(Occurrences(marelog::testing::ReadFileIfAny(log), "Critical Error: "),
              static_cast<std::size_t>(run->NoCriticalErrors()));
  });
}
