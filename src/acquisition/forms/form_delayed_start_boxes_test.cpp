// Every way the "Delayed Start..." wait can end, with the run's real message boxes: each box
// stands open a while before it is answered, so that the window's timers go on firing under it
// as they do while a user reads it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/boards/open_layers_backend.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/forms/form_data_acquisition.h"
#include "acquisition/forms/form_wait_for_trigger.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "ui/forms/ui_prompt.h"

using marelog::testing::TempDir;

namespace {

// Answers the application's message boxes once each has been open for StandFor: Yes where the
// box asks, else OK. Keeps the texts in the order answered and the most boxes open at once.
class TBoxAnswerer {
 public:
  std::chrono::milliseconds StandFor{300};
  std::vector<std::string> Texts;
  std::size_t MostAtOnce = 0;
  // Boxes answered while the wait dialog was still open.
  std::size_t OverTheWaitDialog = 0;

  TBoxAnswerer() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Scan(); });
    timer_.start();
  }
  std::string Joined() const {
    std::string all;
    for (const auto& t : Texts) all += "[" + t + "] ";
    return all;
  }

 private:
  struct TSeen {
    QPointer<QMessageBox> box;
    std::chrono::steady_clock::time_point since;
  };
  void Scan() {
    std::vector<QMessageBox*> open;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box && box->isVisible()) open.push_back(box);
    }
    MostAtOnce = std::max(MostAtOnce, open.size());
    std::erase_if(seen_, [](const TSeen& s) { return s.box.isNull() || !s.box->isVisible(); });
    const auto now = std::chrono::steady_clock::now();
    for (QMessageBox* box : open) {
      if (std::none_of(seen_.begin(), seen_.end(),
                       [box](const TSeen& s) { return s.box.data() == box; })) {
        seen_.push_back({box, now});
      }
    }
    // The newest box is on top: it is the one a user answers first.
    for (auto it = seen_.rbegin(); it != seen_.rend(); ++it) {
      if (now - it->since < StandFor) continue;
      QMessageBox* box = it->box.data();
      seen_.erase(std::next(it).base());
      Texts.push_back(box->text().toStdString());
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == "FormWaitForTriggerBeforeSampling" && top->isVisible())
          ++OverTheWaitDialog;
      }
      QAbstractButton* answer = box->button(QMessageBox::Yes);
      if (!answer) answer = box->button(QMessageBox::Ok);
      if (answer) answer->click();
      return;
    }
  }

  QTimer timer_;
  std::vector<TSeen> seen_;
};

struct TBoxedWindow {
  TempDir dir;
  TSimulatedOpenLayers noBoards{""};
  std::atomic<double> random{0.0};
  std::unique_ptr<TFormDataAcquisition> form;
  TBoxAnswerer boxes;

  TBoxedWindow() {
    SetUiPrompt(nullptr);  // the program's own message boxes
    SetDefaultOpenLayersBackend(&noBoards);
    const QString ini = QString::fromStdString((dir / "Marelog3.ini").string());
    DataFileHost().OpenSettings = [ini] {
      return std::make_unique<QSettings>(ini, QSettings::IniFormat);
    };
    form = std::make_unique<TFormDataAcquisition>();
    form->ForcedSoftwareTrigger = "Manual";
    form->RunRandom = [this] { return random.load(); };
    form->RunKeepAwake = [] { return std::make_shared<int>(0); };
    form->resize(1200, 800);
    form->show();
    boxes.Texts.clear();
  }
  ~TBoxedWindow() {
    form.reset();
    SetDefaultOpenLayersBackend(nullptr);
    DataFileHost() = TDataFileHost();
  }
  ::testing::AssertionResult WaitFor(const std::function<bool()>& Done) {
    return marelog::testing::QtWaitUntil(Done, "the awaited state of the window");
  }
  // A demo test of 1 s at 100 Hz, no file stored, held by the demo trigger (1 digital).
  void StartDelayed(std::int32_t TriggerType = 1) {
    form->Setup.Options.EnableFileStoring = false;
    form->Setup.DelayedStartConfig.Enabled = true;
    form->Setup.DelayedStartConfig.TriggerType = TriggerType;
    form->EditSampleFreq->setText("100");
    form->EditSampleDuration->setText("1");
    form->EditNumberOfChannels->setText("1");
    form->ButtonStartSample->click();
  }
  TFormWaitForTriggerBeforeSampling* Dialog() const {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "FormWaitForTriggerBeforeSampling" && w->isVisible())
        return static_cast<TFormWaitForTriggerBeforeSampling*>(w);
    return nullptr;
  }
  // Idle, no box open, no wait dialog, and the run's timers have had time to fire again.
  bool Settled() {
    if (!WaitFor([&] { return !form->TestRunning() && Dialog() == nullptr; })) return false;
    QTest::qWait(2 * static_cast<int>(boxes.StandFor.count()));
    return !form->TestRunning();
  }
};

}  // namespace

TEST(DelayedStartBoxes, EveryEndingOfTheWaitShowsItsOneBoxAndLeavesTheWindowIdle) {
  enum class TEnd { CancelAtOnce, CloseBoxAtOnce, StopAtOnce, StartNowThenStop, TriggerThenEnd };
  struct Case {
    const char* name;
    TEnd end;
    const char* box;  // the one box of the test's end
    std::int32_t error;
  };
  const Case cases[] = {
      {"cancel at once", TEnd::CancelAtOnce, "Sampling aborted by user with no errors", 1},
      {"close box at once", TEnd::CloseBoxAtOnce, "Sampling aborted by user with no errors", 1},
      {"stop at once", TEnd::StopAtOnce, "Sampling aborted by user with no errors", 1},
      {"start now, then stop", TEnd::StartNowThenStop, "Sampling aborted by user with no errors",
       1},
      {"trigger, then every scan", TEnd::TriggerThenEnd, "Sampling finished successfully", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBoxedWindow w;
    w.StartDelayed();
    ASSERT_EQ(w.form->Run()->Phase(), TRunPhase::DelayedWait);
    TFormWaitForTriggerBeforeSampling* d = w.Dialog();
    ASSERT_NE(d, nullptr);
    // The dialog is the active window, as it is for a user who clicks it.
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    switch (c.end) {
      case TEnd::CancelAtOnce:
        QTest::mouseClick(d->findChild<QPushButton*>("Button2"), Qt::LeftButton);
        break;
      case TEnd::CloseBoxAtOnce:
        d->close();
        break;
      case TEnd::StopAtOnce:
        w.form->ButtonStopSample->click();
        break;
      case TEnd::StartNowThenStop:
        QTest::mouseClick(d->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        ASSERT_TRUE(w.WaitFor([&] { return w.form->Run()->Phase() == TRunPhase::Running; }));
        w.form->SampleScans(10);
        w.form->ButtonStopSample->click();
        break;
      case TEnd::TriggerThenEnd:
        w.random = 0.96;
        ASSERT_TRUE(w.WaitFor([&] { return w.form->Run()->Phase() == TRunPhase::Running; }));
        w.form->SampleScans(100);
        break;
    }
    ASSERT_TRUE(w.Settled());
    EXPECT_EQ(w.form->Run()->Error(), c.error);
    ASSERT_EQ(w.boxes.Texts.size(), 1u) << w.boxes.Joined();
    EXPECT_EQ(w.boxes.Texts[0], c.box);
    EXPECT_EQ(w.boxes.MostAtOnce, 1u) << "boxes stacked";
    EXPECT_EQ(w.boxes.OverTheWaitDialog, 0u) << "the dialog goes before the box of the end";
    EXPECT_TRUE(w.form->ButtonStartSample->isEnabled());
    EXPECT_EQ(w.Dialog(), nullptr);
  }
}

// Closing the window during the wait ("Abort current job?" answered Yes) ends the test with code
// 6 and no closing box.
TEST(DelayedStartBoxes, ClosingTheWindowDuringTheWaitShowsOnlyTheQuestion) {
  TBoxedWindow w;
  w.StartDelayed();
  ASSERT_NE(w.Dialog(), nullptr);
  EXPECT_FALSE(w.form->AskAbortForClose()) << "the window goes once the run is idle";
  ASSERT_TRUE(w.Settled());
  EXPECT_EQ(w.form->Run()->Error(), 6);
  ASSERT_EQ(w.boxes.Texts.size(), 1u);
  EXPECT_EQ(w.boxes.Texts[0], "Abort current job?");
  EXPECT_EQ(w.boxes.MostAtOnce, 1u);
}

// A delayed start that cannot wait (a trigger type the configuration dialog does not offer) is
// abandoned with its one error box; no wait dialog stays behind and the window is idle.
TEST(DelayedStartBoxes, AnAbandonedWaitShowsItsErrorAlone) {
  TBoxedWindow w;
  w.StartDelayed(2);
  ASSERT_TRUE(w.Settled());
  EXPECT_EQ(w.form->Run()->Error(), 4);
  ASSERT_EQ(w.boxes.Texts.size(), 1u) << w.boxes.Joined();
  EXPECT_EQ(w.boxes.Texts[0], "Error in delayed start configuration");
  EXPECT_EQ(w.boxes.MostAtOnce, 1u);
  EXPECT_TRUE(w.form->ButtonStartSample->isEnabled());
}

// A box parented to the wait dialog (the active window when the box opens) goes with the dialog
// when the dialog frees itself, and is not freed a second time when its call returns.
TEST(DelayedStartBoxes, ABoxOverTheWaitDialogGoesWithTheDialog) {
  TBoxedWindow w;
  w.boxes.StandFor = std::chrono::seconds(30);  // nobody answers it
  auto* dialog = new TFormWaitForTriggerBeforeSampling(w.form.get());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<TFormWaitForTriggerBeforeSampling> alive = dialog;
  dialog->show();
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  // While the box is open the dialog is closed and its deferred deletion runs.
  QTimer::singleShot(50, dialog, [dialog] { dialog->close(); });
  EXPECT_EQ(UiPrompt().Ask("Sampling aborted by user with no errors", TPromptKind::Information,
                           TPromptButtons::OK),
            TPromptAnswer::OK);
  EXPECT_TRUE(alive.isNull());
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<QMessageBox*>(top) && top->isVisible());
}

// File -> Exit during a test asks "Abort current job?". A test that ends while the question is
// open closes it, unanswered, before the box of the test's end opens (no box over the question),
// and the window may then close as after any ended test.
TEST(DelayedStartBoxes, TheQuestionToAbortGoesWhenTheTestEndsWhileItIsOpen) {
  TBoxedWindow w;
  w.boxes.StandFor = std::chrono::seconds(2);  // a user still reading the question
  w.form->Setup.Options.EnableFileStoring = false;
  w.form->EditSampleFreq->setText("100");
  w.form->EditSampleDuration->setText("1");
  w.form->EditNumberOfChannels->setText("1");
  w.form->ButtonStartSample->click();
  ASSERT_TRUE(w.form->TestRunning());
  // The test's last scans come while the question is open.
  QTimer::singleShot(200, w.form.get(), [&] { w.form->SampleScans(100); });
  EXPECT_TRUE(w.form->AskAbortForClose()) << "the test has ended: the window may close";
  ASSERT_TRUE(w.Settled());
  ASSERT_EQ(w.boxes.Texts.size(), 1u) << w.boxes.Joined();
  EXPECT_EQ(w.boxes.Texts[0], "Sampling finished successfully");
  EXPECT_EQ(w.boxes.MostAtOnce, 1u) << "the box of the end opened over the question";
  EXPECT_EQ(w.form->Run()->Error(), -1);
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<QMessageBox*>(top) && top->isVisible());
}
