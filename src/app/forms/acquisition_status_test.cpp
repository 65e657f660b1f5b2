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
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <cerrno>
#include <cstring>
#include <filesystem>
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

}  // namespace

TEST(AcquisitionStatus, AtTheOpeningSizeTheReasonAndTheNextTryStayAndTheCountGoesFirst) {
  TStatusShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1600, 1000);
  main.show();
  QAction* open = main.NewCalcActions[static_cast<std::size_t>(TComponentKind::DataAcquisition)];
  ASSERT_TRUE(open->isEnabled());
  open->trigger();
  QCoreApplication::processEvents();
  ASSERT_FALSE(main.ComponentWindows().empty());
  auto* component = dynamic_cast<TDataAcquisitionComponent*>(main.ComponentWindows().back());
  ASSERT_NE(component, nullptr);
  TFormDataAcquisition* form = component->Form;
  auto* frame = qobject_cast<QMdiSubWindow*>(component->parentWidget());
  ASSERT_NE(frame, nullptr);
  EXPECT_LE(frame->width(), 1200) << "not the size the window opens at";

  const std::string folder = LongDataFolder(shell.dir.path(), 150);
  ASSERT_EQ(folder.size(), 150u);
  form->ForcedSoftwareTrigger = "Manual";
  TAcquisitionOptions& o = form->Setup.Options;
  o.EnableFileStoring = true;
  o.LogFileName = (shell.dir / "series.log").string();
  form->RunOpenDataFile = [](const char*, int, mode_t) {
    errno = EROFS;
    return -1;
  };
  form->PageControlNormal_Batch_Mode->setCurrentIndex(2);
  form->ComboBoxDataFileFormat->setCurrentIndex(0);
  form->EditDataFile->setText(QString::fromStdString(folder + "/"));
  form->EditSampleFreq->setText("100");
  form->EditSampleDuration->setText("1");
  form->EditNumberOfChannels->setText("1");
  form->EditAfterTestPause->setText("0");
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
