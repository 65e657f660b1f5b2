// Compare Signals and Modify Signals reached from the main window: a delayed copy compared
// through the window (graph types, the delay applied, an export, the options dialog), a project
// saved and opened by its header, many channels listed; two files modified while closing is
// refused; pictures of both windows.
#include "app/forms/signal_compare_modify_components.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "datafiles/forms/data_file_host.h"
#include "processing/forms/form_compare_signals.h"
#include "processing/forms/form_modify_signal.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"

namespace fs = std::filesystem;
using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

// Sets up the global state that the main window needs: a settings file in a temporary folder, the
// settings opener and the two component factories. Declare it before TFormMain, so that the window
// is destroyed while all of this still stands.
struct TShell {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TShell() {
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterCompareSignalsComponent();
    RegisterModifySignalsComponent();
  }
  ~TShell() {
    // Registrations, host and settings path are global, so they are reset here to keep one test
    // from reaching into the next. The destructor body runs before the members go, so the settings
    // path is dropped while the folder still exists.
    RegisterComponentFactory(TComponentKind::CompareSignals, {});
    RegisterComponentFactory(TComponentKind::ModifySignals, {});
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

// A headerless file at 20 Hz: a time column and `channels` channels of band-limited noise, the
// first delayed by `delay` s.
std::string WriteNoise(const fs::path& folder, const std::string& name, int samples, double delay,
                       int channels = 1) {
  // Each value is a sum of twelve sines from 0.07 to 0.84 Hz, far below the 10 Hz that 20 samples
  // a second can carry. A delay of 0.6 s shifts the curve by 12 samples. The k * k phases spread
  // the sines so that they do not all peak together.
  fs::create_directories(folder);
  std::string text;
  for (int i = 0; i < samples; ++i) {
    const double t = i / 20.0 - delay;
    double v = 0.0;
    for (int k = 1; k <= 12; ++k) v += std::sin(2 * M_PI * 0.07 * k * t + 0.9 * k * k);
    text += FloatToStrFixed(i / 20.0, 3);
    // Channel c is the same curve raised by c, so neighbouring channels differ by exactly 1. The
    // modify test builds on this.
    for (int c = 0; c < channels; ++c) text += "\t" + FloatToStrFixed(v + c, 6);
    text += "\r\n";
  }
  const fs::path file = folder / name;
  WriteFileBytes(file, text);
  return file.string();
}

// Triggers the side bar's action for the kind and returns the newest component window. The result
// is null when the action is disabled, no window is open or the newest one is of another type, so
// callers assert on it first.
template <typename T>
T* OpenFromSideBar(TFormMain& main, TComponentKind kind) {
  QAction* action = main.NewCalcActions[static_cast<std::size_t>(kind)];
  if (!action->isEnabled()) return nullptr;
  action->trigger();
  QCoreApplication::processEvents();
  if (main.ComponentWindows().empty()) return nullptr;
  return dynamic_cast<T*>(main.ComponentWindows().back());
}

// setText alone does not emit editingFinished, so the signal is sent by hand to run the form's
// handlers as leaving the field would.
void Type(QLineEdit* e, const std::string& text) {
  e->setText(QString::fromStdString(text));
  emit e->editingFinished();
}

::testing::AssertionResult WaitCompare(TFormCompareSignals* form) {
  return marelog::testing::QtWaitUntil([&] { return !form->Running(); }, "the comparison to end");
}

::testing::AssertionResult WaitModify(TFormModifySignal* form) {
  return marelog::testing::QtWaitUntil([&] { return !form->Running(); }, "the modification to end");
}

// Every caption and edit of the input panel lies inside the window's visible part.
void ExpectInputsVisible(QWidget* sub, QWidget* form) {
  // Pending layout events must be handled first, or the positions read below would be out of date.
  QCoreApplication::processEvents();
  for (QLineEdit* e : form->findChildren<QLineEdit*>()) {
    if (!e->isVisibleTo(form) || !e->objectName().startsWith("Edit")) continue;
    if (e->parentWidget() && e->parentWidget()->objectName() == "GroupBoxOutput") continue;
    // The edit's rectangle is translated into the sub-window's coordinates, as its own position is
    // relative to its direct parent only.
    const QRect r(e->mapTo(sub, QPoint(0, 0)), e->size());
    if (!sub->rect().contains(r)) {
      // Inside the output box the edits may scroll; the inputs may not.
      bool output = false;
      // Checks all ancestors, since an edit may sit several containers deep inside the output box.
      for (QWidget* p = e->parentWidget(); p; p = p->parentWidget())
        output = output || p->objectName() == "GroupBoxOutput";
      if (!output) ADD_FAILURE() << e->objectName().toStdString() << " outside the window";
    }
  }
}

}  // namespace

// Follows one comparison from the side bar to a reopened project. The steps build on each other:
// the graphs and the export need the first run's results, and the save needs the last run, made
// with the delay set back to 0.
TEST(CompareSignalsComponent, ComparesADelayedCopyFromTheSideBar) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1280, 1000);
  main.show();
  auto* component = OpenFromSideBar<TCompareSignalsComponent>(main, TComponentKind::CompareSignals);
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->windowTitle(), "Compare Signals - Noname");
  TFormCompareSignals* form = component->Form;
  QWidget* sub = component->parentWidget();
  ExpectInputsVisible(sub, form);
  // A new window: defaults written to the empty settings, the output hidden.
  {
    // Read from the settings file, not from the form, so this shows that opening the window wrote
    // the defaults.
    auto s = OpenProgramSettings();
    EXPECT_EQ(s->value("CompareSignals/DataNoInFFTBlock").toString(), "1024");
    EXPECT_EQ(s->value("CompareSignals/AutomaticMinDelay").toString(), "1");
  }
  EXPECT_FALSE(form->GroupBoxOutput->isVisibleTo(form));
  EXPECT_FALSE(form->ButtonRecalculateSelectedTimeWindow->isEnabled());

  const std::string a = WriteNoise(shell.dir / "data", "a.dat", 6000, 0.0);
  const std::string b = WriteNoise(shell.dir / "data", "b.dat", 6000, 0.6);
  component->TakeQueuedDataFiles({a, b});
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(form->Sig[k].ComboBoxChannelNumber->count(), 2);  // time column and the signal
    // Index 1 is the signal, as index 0 is the time column. The change handler is then called
    // directly, and the frequency of 20 matches the file's time steps of 0.05 s.
    form->Sig[k].ComboBoxChannelNumber->setCurrentIndex(1);
    form->ComboBoxChannelNumberChange(k);
    EXPECT_EQ(form->Sig[k].EditSampleFreq->text(), "20");
  }
  QTest::mouseClick(form->ButtonCompare, Qt::LeftButton);
  // Should the run not start, the last recorded prompt is printed as the likely reason; the empty
  // case is tested because back() needs at least one message.
  ASSERT_TRUE(form->Running()) << (shell.prompt.Messages.empty() ? ""
                                                                 : shell.prompt.Messages.back());
  EXPECT_FALSE(form->ButtonCompare->isEnabled());
  EXPECT_FALSE(form->MainMenuCompare->isEnabled());
  ASSERT_TRUE(WaitCompare(form));
  ASSERT_TRUE(form->ButtonCompare->isEnabled());
  ASSERT_TRUE(form->GroupBoxOutput->isVisibleTo(form))
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());
  // The second file lags by 0.6 s, which is 12 whole samples, and comes out as a positive delay.
  // The tolerance of 0.01 s is a fifth of a sample step. The value is kept for the realignment
  // further down.
  const double found = StrToFloat(form->EditTimeDelayForMaxr->text().toStdString());
  EXPECT_NEAR(found, 0.6, 0.01);
  EXPECT_GT(StrToFloat(form->EditCrossCorrelation->text().toStdString()), 0.95);
  EXPECT_TRUE(form->ButtonRecalculateSelectedTimeWindow->isEnabled());
  EXPECT_EQ(form->Chart1->Series(0)->Count(), 6000u);

  // Graph types: one group of series each, the axes titled for it.
  const struct {
    int Type;
    int Series;
    const char* Left;
  } graphs[] = {{1, 6, "Correlation R"},
                {2, 3, "Cross Amplitude"},
                {3, 4, "Squared Coherency"},
                {4, 5, "Phase Shift [rad]"},
                {0, 0, "Signal"}};
  // The table ends with type 0, so that the loop also checks the way back from the phase graph to
  // the signals.
  for (const auto& g : graphs) {
    form->ComboBoxGraphType->setCurrentIndex(g.Type);
    EXPECT_TRUE(form->Chart1->Series(g.Series)->Active()) << g.Type;
    EXPECT_EQ(form->Chart1->LeftAxis()->label().toStdString(), g.Left);
    EXPECT_EQ(form->ButtonRecalculateSelectedTimeWindow->isEnabled(), g.Type == 0);
    int active = 0;
    // Of the seven series, the signal graph shows three and each other type shows one, so a series
    // left on from the previous type would raise the count.
    for (int s = 0; s < 7; ++s) active += form->Chart1->Series(s)->Active() ? 1 : 0;
    EXPECT_EQ(active, g.Type == 0 ? 3 : 1);
    // The phase graph states its sign convention.
    EXPECT_EQ(form->LabelPhaseConvention->isVisibleTo(form), g.Type == 4) << g.Type;
  }
  // The time-domain row captions and the phase convention are shown whole, also at the size the
  // window opens at (its output box was hidden then).
  const QSize shown = sub->size();
  // OpeningSize is the component's own size, so the difference between sub-window and component is
  // added for the frame. Both sizes are worked out before the loop first resizes the window.
  for (const QSize size : {shown, component->OpeningSize() + (sub->size() - component->size())}) {
    sub->resize(size);
    // The phase graph is chosen because LabelPhaseConvention is visible only there.
    form->ComboBoxGraphType->setCurrentIndex(4);
    QCoreApplication::processEvents();
    if (sub->size() != size) continue;  // a screen too small for the window: it was bounded
    for (const char* name : {"LabelTimeDomainParSignal1", "LabelTimeDomainParSignal2",
                             "LabelTimeDomainParSignalDiff", "LabelPhaseConvention"}) {
      auto* caption = form->findChild<QLabel*>(name);
      ASSERT_NE(caption, nullptr) << name;
      ASSERT_TRUE(caption->isVisibleTo(form)) << name;
      // A label narrower than its text in its own font would cut the caption off.
      EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()))
          << name << " at " << size.width() << "x" << size.height();
    }
  }
  sub->resize(shown);
  form->ComboBoxGraphType->setCurrentIndex(0);
  EXPECT_EQ(form->LabelPhaseConvention->text().toStdString(),
            "Phase = phase of Signal 1 - phase of Signal 2: positive when Signal 2 lags Signal 1");

  // The correlation function exported: one line per lag, lag and coefficient.
  const std::string exported = (shell.dir / "corr.txt").string();
  // Replaces the file dialog with a fixed answer, so the export runs without a user.
  form->ChooseSaveFile = [&](const TSaveFileRequest&) { return exported; };
  form->ExportSeriesClick(6);
  const std::string text = ReadFileBytes(exported);
  // Counting line ends also shows that the export has no header line and that its last line is
  // terminated.
  EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
            form->Chart1->Series(6)->Count());

#ifdef MARELOG_TEST_ARTEFACT_DIR
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  // The window at the size it opens at on a screen large enough for it.
  const QSize before = sub->size();
  sub->resize(component->OpeningSize() + (sub->size() - component->size()));
  QCoreApplication::processEvents();
  EXPECT_TRUE(sub->grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/compare-signals-window.png"));
  form->ComboBoxGraphType->setCurrentIndex(4);
  QCoreApplication::processEvents();
  EXPECT_TRUE(sub->grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/compare-signals-phase.png"));
  form->ComboBoxGraphType->setCurrentIndex(3);
  QCoreApplication::processEvents();
  EXPECT_TRUE(
      sub->grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/compare-signals-coherency.png"));
  // The pictures change both size and graph type, so both are put back and the rest of the test
  // runs the same with or without them.
  sub->resize(before);
  form->ComboBoxGraphType->setCurrentIndex(0);
#endif

  // Apply adds the delay found to the input: the aligned signals then differ by little.
  Type(form->EditTimeDelayInput, "0.5");
  // The result field is overwritten to check the sum with known numbers: 0.5 + (-0.12) = 0.38.
  // Applying a delay also hides the output, which belonged to the old input.
  form->EditTimeDelayForMaxr->setText("-0.12");
  form->ButtonApplyTimeDelayClick();
  EXPECT_EQ(form->EditTimeDelayInput->text(), "0.38");
  EXPECT_FALSE(form->GroupBoxOutput->isVisibleTo(form));
  // With the delay found earlier as input, the signals are already aligned, so the second run
  // should find a remaining delay of about 0.
  Type(form->EditTimeDelayInput, FloatToStrGeneral(found));
  form->ButtonCompareClick();
  ASSERT_TRUE(WaitCompare(form));
  EXPECT_NEAR(StrToFloat(form->EditTimeDelayForMaxr->text().toStdString()), 0.0, 0.01);

  // A delay beyond the signals is refused with its text; Compare comes back.
  shell.prompt.Messages.clear();
  // The files last 6000 / 20 = 300 s, so a shift of 1000 s leaves no overlap.
  Type(form->EditTimeDelayInput, "1000");
  form->ButtonCompareClick();
  ASSERT_TRUE(WaitCompare(form));
  EXPECT_TRUE(shell.prompt.Saw("Time delay exceeds the signal length"));
  EXPECT_TRUE(form->ButtonCompare->isEnabled());
  EXPECT_FALSE(form->GroupBoxOutput->isVisibleTo(form));
  // The refused run left no output, so a valid comparison is made again to have results to save.
  Type(form->EditTimeDelayInput, "0");
  form->ButtonCompareClick();
  ASSERT_TRUE(WaitCompare(form));

  // Saved and opened by its header in a new window: inputs, options and results come back.
  const std::string project = (shell.dir / "compare.mgp").string();
  ASSERT_TRUE(form->SaveProject(project, 0));
  // Opens the file through the main window's macro command, which has to pick the component from
  // the project itself. The form's own OpenProject would not test that choice.
  main.Marelog3ExecuteMacro({QString::fromStdString("[ProjectOpen(" + project + ")]")});
  QCoreApplication::processEvents();
  auto* again = dynamic_cast<TCompareSignalsComponent*>(main.ComponentWindows().back());
  ASSERT_NE(again, nullptr);
  // Shows that the project went into a new window; otherwise the comparisons below would hold the
  // first form against itself.
  ASSERT_NE(again, component);
  EXPECT_EQ(again->Form->Sig[1].EditDataFiles->text().toStdString(), b);
  EXPECT_EQ(again->Form->Sig[1].ComboBoxChannelNumber->currentIndex(), 1);
  EXPECT_TRUE(again->Form->GroupBoxOutput->isVisibleTo(again->Form));
  EXPECT_EQ(again->Form->EditTimeDelayForMaxr->text(), form->EditTimeDelayForMaxr->text());
  EXPECT_EQ(again->Form->Chart1->Series(6)->Count(), form->Chart1->Series(6)->Count());
  // CloseWithoutSave keeps the close from asking about changes, which the prompt here would answer
  // with Cancel.
  again->CloseWithoutSave = true;
  EXPECT_TRUE(again->parentWidget()->close());
  // processEvents does not carry out deferred deletes, so they are sent by hand to destroy the
  // closed window at this point.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  component->CloseWithoutSave = true;
  EXPECT_TRUE(sub->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the options dialog without a user and checks that a refused value reaches neither the
// settings file nor the model, while accepted values reach both.
TEST(CompareSignalsComponent, OptionsDialogRefusesBeforeItStores) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  auto* component = OpenFromSideBar<TCompareSignalsComponent>(main, TComponentKind::CompareSignals);
  ASSERT_NE(component, nullptr);
  TFormCompareSignals* form = component->Form;
  // Twelve channels: "01" ... "12".
  const std::string many = WriteNoise(shell.dir / "data", "m.dat", 200, 0.0, 11);
  // Setting the text does not read the file; EditDataFilesExit does, as if the user had left the
  // field. The file has 12 columns, the time and 11 channels, and the numbers are padded to two
  // digits.
  form->Sig[0].EditDataFiles->setText(QString::fromStdString(many));
  ASSERT_TRUE(form->EditDataFilesExit(0));
  ASSERT_EQ(form->Sig[0].ComboBoxChannelNumber->count(), 12);
  EXPECT_EQ(form->Sig[0].ComboBoxChannelNumber->itemText(0), "01");
  EXPECT_EQ(form->Sig[0].ComboBoxChannelNumber->itemText(8), "09");
  EXPECT_EQ(form->Sig[0].ComboBoxChannelNumber->itemText(11), "12");

  int shown = 0;
  // Stands in for the modal loop: the checks run inside MainMenuAdvancedOptionsClick while the
  // dialog exists. A failed ASSERT leaves only this lambda, so the counter, raised after the type
  // check, shows that the rest was reached.
  form->ExecDialog = [&](QDialog* d) {
    auto* o = qobject_cast<TFormMoreOptionsCompareSignals*>(d);
    ASSERT_NE(o, nullptr);
    ++shown;
    // Defaults on show.
    EXPECT_EQ(o->ComboBoxDataNoInFFTBlock->currentText(), "Automatic");
    EXPECT_EQ(o->EditTaperWidth->text(), "20");
    EXPECT_EQ(o->EditMinLag->text(), "Automatic");
#ifdef MARELOG_TEST_ARTEFACT_DIR
    o->show();
    QCoreApplication::processEvents();
    o->PageControl1->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        o->grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/compare-signals-options.png"));
#endif
    // Refused values are neither stored nor taken.
    for (const auto& [taper, overlap, message] :
         {std::tuple{"50.5", "20", "Taper width should be between 0% and 50%"},
          std::tuple{"20", "100", "Overlap should be between 0% and 100%"}}) {
      // Each pass has one bad value beside a valid 20, so each limit is tested alone: 50.5 is
      // above 50, and an overlap of 100 is itself refused. The dialog shows percent while settings
      // and model hold fractions, so an untouched 20% reads 0.2.
      o->EditTaperWidth->setText(taper);
      o->EditOverlap->setText(overlap);
      o->ButtonSaveClick();
      EXPECT_TRUE(shell.prompt.Saw(message));
      EXPECT_EQ(OpenProgramSettings()->value("CompareSignals/Overlap").toDouble(), 0.2);
      EXPECT_EQ(form->Model.Options.Overlap, 0.2);
    }
    // A taper of 50 passes; a fixed block length is saved and taken.
    o->EditTaperWidth->setText("50");
    o->EditOverlap->setText("20");
    o->ComboBoxDataNoInFFTBlock->setCurrentIndex(8);
    o->ButtonSaveClick();
  };
  form->MainMenuAdvancedOptionsClick();
  EXPECT_EQ(shown, 1);
  // The typed 50% arrives as 0.5. Entry 8 of the block list gives 2048 and turns the automatic
  // block length off.
  EXPECT_EQ(form->Model.Options.TaperWidth, 0.5);
  EXPECT_FALSE(form->Model.Options.AutomaticDataNoInFFTBlock);
  EXPECT_EQ(form->Model.Options.DefaultDataNoInFFTBlock, 2048);
  EXPECT_EQ(OpenProgramSettings()->value("CompareSignals/DataNoInFFTBlock").toString(), "2048");
  component->CloseWithoutSave = true;
  EXPECT_TRUE(component->parentWidget()->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Modifies two files in one run, tries to close the window during it, then checks the output files
// and reopens the saved project.
TEST(ModifySignalsComponent, ModifiesTwoFilesAndRefusesToCloseWhileRunning) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1100, 800);
  main.show();
  auto* component = OpenFromSideBar<TModifySignalsComponent>(main, TComponentKind::ModifySignals);
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->windowTitle(), "Modify Signals - Noname");
  TFormModifySignal* form = component->Form;
  QWidget* sub = component->parentWidget();
  ExpectInputsVisible(sub, form);
  EXPECT_EQ(form->EditDataFilesOut->text(), ".ModifiedSignal.dat");
  EXPECT_FALSE(form->ButtonStopCalc->isEnabled());

  // With two channels, column 1 is the time, column 2 the noise and column 3 the noise plus 1.
  // X3-X2 therefore gives 1 on every row, whatever the noise or the delay.
  const std::string a = WriteNoise(shell.dir / "data", "a.dat", 3000, 0.0, 2);
  const std::string b = WriteNoise(shell.dir / "data", "b.dat", 3000, 0.3, 2);
  component->TakeQueuedDataFiles({a, b});
  ASSERT_EQ(form->Model.Files().NoDataFiles(), 2);
  EXPECT_EQ(form->EditDataFiles->text(), "2 files selected");
  EXPECT_TRUE(form->DetailsButtons[0]->isVisibleTo(form));
  Type(form->EditSampleFreq, "20");
  Type(form->EditGauge1CoulumnNo, "2;3");
  form->EditModificationEq->setText("X3-X2");

  // An empty extension would replace the inputs: refused, nothing starts.
  form->EditDataFilesOut->setText("");
  form->ButtonGenerateModifiedSignalClick();
  EXPECT_FALSE(form->Running());
  EXPECT_TRUE(shell.prompt.Saw("The output data file extension must not be empty"));
  form->EditDataFilesOut->setText(".mod.dat");

  // Replaces the count that the window took from the main window, so the run does not depend on
  // the machine's processors.
  form->NumberOfProcessors = 1;
  form->ButtonGenerateModifiedSignalClick();
  ASSERT_TRUE(form->Running()) << (shell.prompt.Messages.empty() ? ""
                                                                 : shell.prompt.Messages.back());
  // While the form is running, the inputs are locked and only the stop button is live; the checks
  // after the wait show that the lock is lifted again.
  EXPECT_TRUE(form->EditModificationEq->isReadOnly());
  EXPECT_FALSE(form->ButtonGenerateModifiedSignal->isEnabled());
  EXPECT_TRUE(form->ButtonStopCalc->isEnabled());
  // The sub-window passes the close on to the component, whose closeEvent ignores it while the
  // form is running, so close returns false and the window stays.
  EXPECT_FALSE(sub->close());
  EXPECT_TRUE(shell.prompt.Saw("Calculation is running"));
  ASSERT_TRUE(WaitModify(form));
  EXPECT_TRUE(form->LabelStatusBar1->text().startsWith("Calculation Finished in "))
      << form->LabelStatusBar1->text().toStdString();
  EXPECT_FALSE(form->EditModificationEq->isReadOnly());
  // The extension is added to the whole input name, so a.dat gives a.dat.mod.dat beside it.
  for (const std::string& in : {a, b}) {
    const std::string out = ReadFileBytes(in + ".mod.dat");
    // 16 header lines and 3000 values of X3 - X2 = 1.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3016) << in;
    // Searching with both line ends makes sure that 1.00000 stands alone on its line and is not
    // part of a longer number.
    EXPECT_NE(out.find("\r\n 1.00000\r\n"), std::string::npos);
  }

#ifdef MARELOG_TEST_ARTEFACT_DIR
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/modify-signals-window.png"));
#endif

  // Saved and opened again: the list, the edits and the per-file values come back.
  const std::string project = (shell.dir / "modify.mgp").string();
  ASSERT_TRUE(form->SaveProject(project, 0));
  main.Marelog3ExecuteMacro({QString::fromStdString("[ProjectOpen(" + project + ")]")});
  QCoreApplication::processEvents();
  auto* again = dynamic_cast<TModifySignalsComponent*>(main.ComponentWindows().back());
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again, component);
  EXPECT_EQ(again->Form->EditDataFiles->text(), "2 files selected");
  EXPECT_EQ(again->Form->EditModificationEq->text(), "X3-X2");
  EXPECT_EQ(again->Form->EditDataFilesOut->text(), ".mod.dat");
  // Index 1 is the second file: the frequency was typed once with both files selected and has to
  // come back for each of them.
  EXPECT_EQ(again->Form->Model.Files().SampleFreq[1], 20.0);
  // One record per file is saved with the project, although ProjectStateKey leaves the records out
  // when it looks for changes.
  EXPECT_EQ(again->Form->Model.Records.size(), 2u);
  again->CloseWithoutSave = true;
  EXPECT_TRUE(again->parentWidget()->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  component->CloseWithoutSave = true;
  EXPECT_TRUE(sub->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ModifySignalsComponent, BothWindowsAreChoicesOfTheSelectTypeDialog) {
  // Needed for its registrations: without the factories neither component would be available.
  TShell shell;
  const auto& choices = SelectTypeChoices();
  // Fixes the positions of both kinds in the list, so inserting a choice before them makes this
  // test fail.
  EXPECT_EQ(choices[8].Kind, TComponentKind::CompareSignals);
  EXPECT_EQ(choices[9].Kind, TComponentKind::ModifySignals);
  EXPECT_TRUE(ComponentAvailable(TComponentKind::CompareSignals));
  EXPECT_TRUE(ComponentAvailable(TComponentKind::ModifySignals));
}
