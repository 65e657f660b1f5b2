// The Data Acquisition window offscreen: the "Delayed Start..." wait dialog (Start Now, Cancel
// Sampling, its close box and the trigger itself), Browse and its data-files folder, and the
// test-description placeholder selected on entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>

#include "acquisition/boards/open_layers_backend.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/forms/form_data_acquisition.h"
#include "acquisition/forms/form_wait_for_trigger.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "types/main_settings.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/ui_prompt.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;

namespace {

// Test fixture around one Data Acquisition window. It points the shared backend and settings hooks
// at its own members and a temporary ini file, then builds the form. The form's callbacks capture
// this struct, so it has to outlive the form. A test changes random while the window runs to steer
// the demo trigger.
struct TWindow {
  TempDir dir;
  TRecordingPrompt prompt;
  TSimulatedOpenLayers noBoards{""};
  std::atomic<double> random{0.0};
  std::atomic<int> inhibitors{0};
  // The fixture keeps one reference itself, so any further reference belongs to whoever asked to
  // keep the machine awake.
  std::shared_ptr<int> held;
  std::unique_ptr<TFormDataAcquisition> form;
  TWindow() {
    // The backend and the settings opener are installed before the form is built, so nothing the
    // form does in its constructor can reach the defaults.
    SetDefaultOpenLayersBackend(&noBoards);
    const QString ini = QString::fromStdString((dir / "Marelog3.ini").string());
    DataFileHost().OpenSettings = [ini] {
      return std::make_unique<QSettings>(ini, QSettings::IniFormat);
    };
    form = std::make_unique<TFormDataAcquisition>();
    form->ForcedSoftwareTrigger = "Manual";
    // The value is read anew on each call, so storing 0.96 in the middle of a wait takes effect on
    // the next call.
    form->RunRandom = [this] { return random.load(); };
    // Counts the requests as well as handing out the token, so a test can tell one hold kept
    // throughout from several taken in turn.
    form->RunKeepAwake = [this] {
      ++inhibitors;
      held = std::make_shared<int>(0);
      return std::shared_ptr<void>(held);
    };
    form->resize(1200, 800);
    form->show();
  }
  ~TWindow() {
    // The form goes first, while the backend and the members its callbacks use still exist. Only
    // then are the shared hooks reset, so that the next window starts from the defaults.
    form.reset();
    SetDefaultOpenLayersBackend(nullptr);
    DataFileHost() = TDataFileHost();
  }
  // A count of 1 is the fixture's own reference alone, and 0 means that nothing was requested yet;
  // both read as not held. With the run's copy the count is 2.
  bool Held() const { return held.use_count() > 1; }
  // Processes events until Done holds, within a generous deadline.
  ::testing::AssertionResult WaitFor(const std::function<bool()>& Done) {
    return marelog::testing::QtWaitUntil(Done, "the awaited state of the window");
  }
  // A demo test of 10 s (no file stored) held by the digital demo trigger.
  void StartDelayed() {
    form->Setup.Options.EnableFileStoring = false;
    form->Setup.DelayedStartConfig.Enabled = true;
    form->Setup.DelayedStartConfig.TriggerType = 1;
    form->EditSampleFreq->setText("100");
    // At 100 Hz, 10 s makes 1000 scans, which leaves ample time for a test to press Stop before
    // the run could end by itself.
    form->EditSampleDuration->setText("10");
    form->EditNumberOfChannels->setText("1");
    form->ButtonStartSample->click();
  }
  // Finds the dialog by object name among the visible top-level widgets, so it returns null as
  // soon as the dialog is hidden, even if the object is not yet deleted. The cast relies on that
  // name belonging to this class alone.
  TFormWaitForTriggerBeforeSampling* Dialog() const {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "FormWaitForTriggerBeforeSampling" && w->isVisible())
        return static_cast<TFormWaitForTriggerBeforeSampling*>(w);
    return nullptr;
  }
};

}  // namespace

// Takes the wait through its four endings. Two of them lead to a running test, which is then
// stopped, so every case finishes with the same abort code and message.
TEST(DelayedStartDialog, EachAnswerEndsTheWaitAsItShould) {
  enum class TEnd { StartNow, Cancel, CloseBox, Trigger };
  struct Case {
    TEnd end;
    bool runs;  // the test runs afterwards (else the window is idle again after a user abort)
  };
  const Case cases[] = {{TEnd::StartNow, true},
                        {TEnd::Cancel, false},
                        {TEnd::CloseBox, false},
                        {TEnd::Trigger, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.end));
    // A new window for each case puts random back to 0.0 and the count of keep-awake requests back
    // to 0.
    TWindow w;
    w.StartDelayed();
    ASSERT_TRUE(w.form->TestRunning());
    ASSERT_EQ(w.form->Run()->Phase(), TRunPhase::DelayedWait);
    TFormWaitForTriggerBeforeSampling* d = w.Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QPushButton*>("Button1")->text(), "Start Now");
    EXPECT_EQ(d->findChild<QPushButton*>("Button2")->text(), "Cancel Sampling");
    // Both texts point to where the delayed start is set.
    EXPECT_EQ(d->findChild<QLabel*>("Label2")->text(),
              "To disable this go to Configure Boards & Channels -> Delayed Start.");
    EXPECT_EQ(d->findChild<QLabel*>("Label3")->text(),
              "To reconfigure the trigger signal go to Configure Boards & Channels -> Delayed "
              "Start.");
    // A picture of the dialog is saved only when the environment variable names a folder;
    // otherwise this step does nothing.
    if (const char* dir = std::getenv("MARELOG_SCREENSHOT_DIR"))
      d->grab().save(QString("%1/wait-for-trigger.png").arg(dir));
    EXPECT_EQ(w.form->LabelStatusBar1->text(), "Waiting for trigger signal before starting test");
    EXPECT_TRUE(w.Held()) << "the machine is kept awake while the trigger is awaited";
    // The trigger is polled while the dialog waits: the rounds go on and the caption spins.
    const std::int32_t rounds = w.form->Run()->DelayedRounds();
    // The spinner steps every 16 rounds, so more than 20 further rounds take it past at least one
    // step: from round 5, the wait ends at 26 or later, beyond the step at 16.
    ASSERT_TRUE(w.WaitFor([&] { return w.form->Run()->DelayedRounds() > rounds + 20; }));
    // Only the fixed part of the caption is compared, because the spinner after it depends on the
    // round.
    EXPECT_TRUE(d->windowTitle().startsWith("Delayed Start. Waiting for Trigger Signal... "))
        << d->windowTitle().toStdString();
    EXPECT_EQ(w.form->Run()->Phase(), TRunPhase::DelayedWait) << "no trigger below 0.95";
    switch (c.end) {
      case TEnd::StartNow:
        QTest::mouseClick(d->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        break;
      case TEnd::Cancel:
        QTest::mouseClick(d->findChild<QPushButton*>("Button2"), Qt::LeftButton);
        break;
      case TEnd::CloseBox:
        d->close();
        break;
      case TEnd::Trigger:
        // Nothing is clicked here: 0.96 lies above the 0.95 limit, so the polling itself has to
        // end the wait.
        w.random = 0.96;
        break;
    }
    // The phase and the dialog are awaited separately, since the dialog may need further turns of
    // the event loop to disappear after the phase has changed.
    ASSERT_TRUE(w.WaitFor([&] { return w.form->Run()->Phase() != TRunPhase::DelayedWait; }));
    ASSERT_TRUE(w.WaitFor([&] { return w.Dialog() == nullptr; }))
        << "the dialog goes with the wait";
    if (c.runs) {
      EXPECT_TRUE(w.form->TestRunning());
      EXPECT_EQ(w.form->Run()->Phase(), TRunPhase::Running);
      // Stopping the run here brings the started cases to the same end as the cancelled ones, so
      // the checks below serve all four.
      w.form->ButtonStopSample->click();
    }
    ASSERT_TRUE(w.WaitFor([&] { return !w.form->TestRunning(); }));
    EXPECT_EQ(w.form->Run()->Error(), 1);
    EXPECT_TRUE(w.prompt.Saw("Sampling aborted by user with no errors"));
    EXPECT_TRUE(w.form->ButtonStartSample->isEnabled());
    EXPECT_FALSE(w.Held()) << "released when the series has ended";
    // One request covers both the wait and the run after it; a second one at the start of sampling
    // would make this 2.
    EXPECT_EQ(w.inhibitors.load(), 1);
  }
}

TEST(DelayedStartDialog, StopSamplingDuringTheWaitClosesTheDialog) {
  TWindow w;
  w.StartDelayed();
  ASSERT_NE(w.Dialog(), nullptr);
  // click() acts on the button directly, so this works whether or not the open dialog blocks mouse
  // input to the window.
  w.form->ButtonStopSample->click();
  ASSERT_TRUE(w.WaitFor([&] { return !w.form->TestRunning(); }));
  ASSERT_TRUE(w.WaitFor([&] { return w.Dialog() == nullptr; }));
  EXPECT_EQ(w.form->Run()->Error(), 1);
}

TEST(DelayedStartDialog, SpinnerStepsEverySixteenRounds) {
  const struct {
    std::int64_t rounds;
    // Each text holds for 16 rounds and the cycle repeats after 64: round 15 still shows the first
    // text, 16 the second, and 64 the first again. A negative count also gives the first text.
    const char* text;
  } cases[] = {{0, "/"}, {15, "/"}, {16, "-/"}, {32, "\\"}, {48, "-\\"}, {64, "/"}, {-3, "/"}};
  for (const auto& c : cases) EXPECT_STREQ(DelayedStartSpinner(c.rounds), c.text) << c.rounds;
}

TEST(DataAcquisitionBrowse, StartsInTheDataFolderAndRemembersTheChosenOne) {
  TWindow w;
  // The settings object is shared by the whole test program, so the folder is saved here and put
  // back at the end. The checks in between are EXPECTs, which do not leave the test early and skip
  // that.
  const std::string saved = MainSettings().DefaultDataFilesDir;
  const std::string dataDir = (w.dir / "data").string() + "/";
  fs::create_directories(w.dir / "data");
  fs::create_directories(w.dir / "elsewhere");
  MainSettings().DefaultDataFilesDir = dataDir;
  QString startedIn;
  QString answer;
  // Replaces the file chooser: it records the folder it was asked to start in and returns the
  // prepared answer, where an empty string means cancelled.
  w.form->ChooseDataFile = [&](QWidget*, const QString& folder, bool) {
    startedIn = folder;
    return answer;
  };
  // The edit names a folder that does not exist: the chooser starts in the data folder.
  w.form->EditDataFile->setText("/no/such/folder/run.dat");
  answer = QString::fromStdString((w.dir / "elsewhere" / "run7.dat").string());
  w.form->ButtonBrowseFile->click();
  EXPECT_EQ(startedIn.toStdString(), dataDir);
  EXPECT_EQ(w.form->EditDataFile->text(), answer);
  // The stored folder ends in a slash, whereas the folder taken from the edit's own path, checked
  // below, does not.
  EXPECT_EQ(MainSettings().DefaultDataFilesDir, (w.dir / "elsewhere").string() + "/");
  // Now it starts in the edit's own folder; a cancelled choice changes nothing.
  answer.clear();
  w.form->ButtonBrowseFile->click();
  EXPECT_EQ(startedIn.toStdString(), (w.dir / "elsewhere").string());
  EXPECT_EQ(w.form->EditDataFile->text().toStdString(),
            (w.dir / "elsewhere" / "run7.dat").string());
  MainSettings().DefaultDataFilesDir = saved;
}

TEST(DataAcquisitionBrowse, DescriptionPlaceholderIsSelectedOnEntry) {
  TWindow w;
  for (const char* text :
       {"Enter Description Here...", "Click button to edit...", "Wave 3, run 2"}) {
    w.form->MemoTestDescription->setPlainText(text);
    // The focus event is sent straight to the memo, so the test does not depend on the window
    // really getting keyboard focus.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(w.form->MemoTestDescription, &in);
    // The window selects on its next turn of the event loop; a call queued after the event runs
    // after that selection.
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    const bool placeholder = std::string(text) != "Wave 3, run 2";
    const std::string selected = placeholder ? std::string(text) : std::string();
    EXPECT_TRUE(marelog::testing::QtWaitUntil(
        [&] {
          // For the ordinary text the expected selection is empty, which already holds before the
          // window has reacted. Requiring turned as well keeps that case from passing too early.
          return turned &&
                 w.form->MemoTestDescription->textCursor().selectedText().toStdString() == selected;
        },
        "the description's selection"))
        << text;
  }
}
