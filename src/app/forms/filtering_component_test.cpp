// The Filtering window reached from the main window: opened from the side bar, two files
// band-pass filtered and stored while the inputs are locked and closing is refused, a stopped
// run, a project saved and opened again, and pictures of the window and the filter viewer.
#include "app/forms/filtering_component.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "app/forms/form_main.h"
#include "app/forms/pressure_to_elevation_component.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "app/forms/show_signal_component.h"
#include "calibration/forms/form_show_sampled_signal.h"
#include "datafiles/forms/data_file_host.h"
#include "processing/forms/form_filtering.h"
#include "processing/forms/form_pressure_to_elevation.h"
#include "processing/forms/form_view_filters.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/forms/show_details_dialog.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;

namespace {

// Settings, data file host, factory and hook are shared by the whole process, so each test
// declares a TShell first: it sets them up in a temporary folder and undoes them at the end. Being
// declared before the main window, it also outlives it.
struct TShell {
  TempDir dir;
  // Boxes are answered with Cancel and their texts recorded, so a test can look for one with Saw()
  // or print the last message when a start fails.
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TShell() {
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterFilteringComponent();
  }
  // The body runs before the members are destroyed, so the settings no longer point into the
  // temporary folder when that folder goes away.
  ~TShell() {
    RegisterComponentFactory(TComponentKind::Filtering, {});
    OpenInFilteringHook() = {};
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

// Three columns at 50 Hz: a ramp, a 0.5 Hz sine with 15 Hz noise, a constant.
std::string WriteFile(const fs::path& folder, const std::string& name, int samples) {
  fs::create_directories(folder);
  std::string text;
  // Row i has the time i / 50, so 3000 samples reach 59.98 s. For i = 1 the time is 0.02 and the
  // signal sin(0.0628) + 0.2 * sin(1.885) = 0.0628 + 0.1902, which gives the row 0.0200, 0.25300,
  // 1.0. No head line is written, so the hand-overs below state 0 head lines.
  for (int i = 0; i < samples; ++i) {
    const double t = i / 50.0;
    text += FloatToStrFixed(t, 4) + "\t" +
            FloatToStrFixed(std::sin(2 * M_PI * 0.5 * t) + 0.2 * std::sin(2 * M_PI * 15 * t), 5) +
            "\t1.0\r\n";
  }
  const fs::path file = folder / name;
  marelog::testing::WriteFileBytes(file, text);
  return file.string();
}

// Triggers the same action as the side bar and takes the newest window from the back of the list.
// Null means that the action is disabled, that no window opened or that the last one is of another
// type, so callers assert on the result before using it.
TFilteringComponent* OpenFromSideBar(TFormMain& main) {
  QAction* action = main.NewCalcActions[static_cast<std::size_t>(TComponentKind::Filtering)];
  if (!action->isEnabled()) return nullptr;
  action->trigger();
  QCoreApplication::processEvents();
  if (main.ComponentWindows().empty()) return nullptr;
  return dynamic_cast<TFilteringComponent*>(main.ComponentWindows().back());
}

void Type(QLineEdit* e, const std::string& text) {
  e->setText(QString::fromStdString(text));
  // setText() does not send editingFinished, which Qt emits for user input, so it is sent by hand
  // to let the form take over the text.
  emit e->editingFinished();
}

::testing::AssertionResult WaitFinished(TFormFiltering* form) {
  // Running() stays true while stopped workers wind down, so this waits for them as well and the
  // form can be closed afterwards.
  return marelog::testing::QtWaitUntil([&] { return !form->Running(); }, "the filtering to end");
}

// Sets a band-pass of 0.1 to 2 Hz on column 2, which keeps the 0.5 Hz sine of WriteFile and
// removes its 15 Hz noise. The handlers are called directly after each change made in code. The
// filter type comes first, because the average filter of a new window keeps the apply method
// locked.
void SetBandPass(TFormFiltering* form, const std::string& out) {
  form->ComboBoxFilterType->setCurrentIndex(2);
  form->ComboBoxFilterTypeChange();
  // Method 0 runs with the default filter length of 51; method 1 refuses that length for these
  // cut-offs, as the last test shows.
  form->ComboBoxApplyMethod->setCurrentIndex(0);
  form->ComboBoxApplyMethodChange();
  Type(form->EditSampleFreq, "50");
  Type(form->EditGauge1CoulumnNo, "2");
  Type(form->EditCutOffLowBound, "0.1");
  Type(form->EditCutOffTopBound, "2");
  form->CheckBoxStoreData->setChecked(true);
  // setChecked() does not send the clicked signal, so the click handler is called by hand.
  form->CheckBoxStoreDataClick();
  form->EditOutputFolder->setText(QString::fromStdString(out));
}

}  // namespace

TEST(FilteringComponent, FiltersTwoFilesFromTheSideBarAndLocksTheWindowWhileRunning) {
  TShell shell;
  // Built after the shell, so the Filtering factory is already registered when the main window
  // comes up.
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TFilteringComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->windowTitle(), "Filtering - Noname");
  TFormFiltering* form = component->Form;
  // The window opens at a size that shows every input.
  EXPECT_GE(component->parentWidget()->width(), form->minimumSizeHint().width());
  EXPECT_GE(component->parentWidget()->height(), form->GroupBox3->minimumSizeHint().height());
  // A new window: average filter, time domain fixed, length 51 and taper 20 %.
  EXPECT_EQ(form->ComboBoxFilterType->currentText(), "Average Filter");
  EXPECT_FALSE(form->ComboBoxApplyMethod->isEnabled());
  EXPECT_EQ(form->EditFilterLength->text(), "51");
  EXPECT_FALSE(form->GroupBoxOutput->isVisibleTo(form));
  // Replaces the count taken from the main window, so the run does not depend on the machine.
  form->NumberOfProcessors = 2;

  const std::string a = WriteFile(shell.dir / "data", "a.dat", 3000);
  const std::string b = WriteFile(shell.dir / "data", "b.dat", 3000);
  component->TakeQueuedDataFiles({a, b});
  ASSERT_EQ(form->Model.Files.NoDataFiles(), 2);
  EXPECT_EQ(form->EditDataFiles->text(), "2 files selected");
  EXPECT_TRUE(form->ButtonDetails1->isVisibleTo(form));
  // The per-file details on the shared details frame: calibration cells keep the commas of an
  // expression, decimal commas become points, and Apply sets the window's edit.
  form->ExecDialog = [](QDialog* d) {
    auto* details = dynamic_cast<TShowDetailsDialog*>(d);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->Label1->text(), "Calibration Function");
    ASSERT_EQ(details->StringGridViewDetails->RowCount(), 2);
    EXPECT_EQ(details->StringGridViewDetails->Cells(0, 1), "b.dat");
    // Cells are addressed by column, then row: column 0 has the file name and column 1 the
    // calibration function, so these two lines fill a.dat and b.dat in turn.
    details->StringGridViewDetails->SetCells(1, 0, "if(X>0, 2*X, 0)");
    details->StringGridViewDetails->SetCells(1, 1, "0,5*X");
    details->Button1->click();
  };
  form->ShowDetailsClick(6);
  // Cleared at once, because the lambda expects the details dialog and would fail on another one.
  form->ExecDialog = {};
  // The files now have different functions, and the edit shows this text in place of either.
  EXPECT_EQ(form->EditGauge1CalibCoef->text(), "See Details");
  ASSERT_EQ(form->Model.Files.Gauge1CalibFunction.size(), 2u);
  // The blanks of the typed expression are gone while its commas stay; in the second file 0,5*X
  // has become 0.5*X.
  EXPECT_EQ(form->Model.Files.Gauge1CalibFunction[0], (TDynamicVectorString{"if(X>0,2*X,0)"}));
  EXPECT_EQ(form->Model.Files.Gauge1CalibFunction[1], (TDynamicVectorString{"0.5*X"}));

  const std::string out = (shell.dir / "out").string();
  SetBandPass(form, out);
  EXPECT_TRUE(form->ComboBoxApplyMethod->isEnabled());
  EXPECT_TRUE(form->CheckBoxLowBound->isVisibleTo(form));

  // A real mouse click has no effect on a disabled button, so this also proves that Start can be
  // used. The lock checks that follow must come before WaitFinished, since the inputs are released
  // once the run has ended.
  QTest::mouseClick(form->ButtonStartFilter, Qt::LeftButton);
  ASSERT_TRUE(form->Running()) << (shell.prompt.Messages.empty() ? ""
                                                                 : shell.prompt.Messages.back());
  // The inputs are locked; the run buttons share the input box and Stop stays reachable.
  for (QWidget* input : std::initializer_list<QWidget*>{
           form->EditDataFiles, form->ButtonBrowseFile, form->EditSampleFreq,
           form->EditGauge1CoulumnNo, form->ComboBoxFilterType, form->EditCutOffTopBound,
           form->CheckBoxStoreData, form->EditOutputFolder, form->ButtonDetails1,
           form->ButtonViewFilters})
    EXPECT_FALSE(input->isEnabled()) << input->objectName().toStdString();
  EXPECT_FALSE(form->ButtonStartFilter->isEnabled());
  EXPECT_TRUE(form->ButtonStopFilter->isEnabled());
  QWidget* sub = component->parentWidget();
  // close() returns false when the window refuses. The sub-window therefore stays valid and is
  // closed for good at the end of the test.
  EXPECT_FALSE(sub->close());
  EXPECT_TRUE(shell.prompt.Saw("Calculation is running"));
  ASSERT_TRUE(WaitFinished(form));
  EXPECT_TRUE(form->EditSampleFreq->isEnabled());
  EXPECT_TRUE(form->ComboBoxFilterType->isEnabled());
  EXPECT_TRUE(form->ButtonDetails1->isEnabled());
  // Only the start of the text is compared, as the elapsed time differs from run to run.
  EXPECT_TRUE(form->LabelStatusBar1->text().startsWith("Calculation Finished in "))
      << form->LabelStatusBar1->text().toStdString();
  EXPECT_TRUE(fs::exists(fs::path(out) / "a.dat"));
  EXPECT_TRUE(fs::exists(fs::path(out) / "b.dat"));
  ASSERT_TRUE(form->GroupBoxOutput->isVisibleTo(form));
  ASSERT_EQ(form->ComboBoxSelectDataFileToPlot->count(), 2);
  EXPECT_EQ(form->ComboBoxSelectDataFileToPlot->itemText(1), "b.dat");
  // One selected channel gives two boxes, the original signal and the filtered one, and at first
  // only the filtered one is ticked.
  ASSERT_EQ(form->CheckBoxActiveArray.size(), 2u);
  EXPECT_EQ(form->CheckBoxActiveArray[0]->text(), " Ch. 2 Org.");
  EXPECT_FALSE(form->CheckBoxActiveArray[0]->isChecked());
  EXPECT_EQ(form->CheckBoxActiveArray[1]->text(), " Ch. 2 Filt.");
  EXPECT_TRUE(form->CheckBoxActiveArray[1]->isChecked());
  // The boxes' pop-up switches ranges of signals, and the series follow.
  {
    // The boxes start as off, on. "This and above" from the second box ticks the first too, giving
    // on, on; inverting from the first box onwards then gives off, off. The series in the chart
    // must follow each step.
    QMenu* channels = form->CheckBoxActiveArray[1]->findChild<QMenu*>("PopupMenuChannels");
    ASSERT_NE(channels, nullptr);
    channels->findChild<QAction*>("ActivateThisAndAboveChannels")->trigger();
    EXPECT_TRUE(form->CheckBoxActiveArray[0]->isChecked());
    EXPECT_TRUE(form->Chart1->Series(0)->Active());
    form->CheckBoxActiveArray[0]
        ->findChild<QMenu*>("PopupMenuChannels")
        ->findChild<QAction*>("InvertThisAndFollowingChannels")
        ->trigger();
    EXPECT_FALSE(form->CheckBoxActiveArray[0]->isChecked());
    EXPECT_FALSE(form->CheckBoxActiveArray[1]->isChecked());
    EXPECT_FALSE(form->Chart1->Series(1)->Active());
    // Ticks the filtered signal again, which restores the state the run had left.
    form->CheckBoxActiveArray[1]->setChecked(true);
  }

#ifdef MARELOG_TEST_ARTEFACT_DIR
  // The pictures are made only when the build defines a folder for them; the checks inside these
  // blocks do not run otherwise.
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  main.resize(1280, 960);
  sub->resize(1200, 900);
  form->CheckBoxActiveArray[0]->setChecked(true);
  form->CheckBoxActiveArray[0]->setChecked(true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/filtering-window.png"));
  // A new window at its opening size (the inputs are not squeezed).
  main.resize(1024, 768);
  TFilteringComponent* fresh = OpenFromSideBar(main);
  ASSERT_NE(fresh, nullptr);
  QCoreApplication::processEvents();
  EXPECT_GE(fresh->Form->GroupBox3->height(), fresh->Form->GroupBox3->sizeHint().height());
  EXPECT_TRUE(main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/filtering-window-new.png"));
  fresh->CloseWithoutSave = true;
  fresh->parentWidget()->close();
  // Carries out deletions that closing has postponed. No event loop returns in between here, so
  // they have to be sent explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
#endif
  // Saved and opened again in a new window: the inputs and the shown results come back.
  const std::string project = (shell.dir / "f.mgp").string();
  // Calls the form and not the component, whose SaveProject throws on a refusal, so the result can
  // be asserted directly.
  ASSERT_TRUE(form->SaveProject(project, 0));
  TFilteringComponent* again = OpenFromSideBar(main);
  ASSERT_NE(again, nullptr);
  again->OpenProject(project, 0);
  EXPECT_EQ(again->Form->EditDataFiles->text(), "2 files selected");
  EXPECT_EQ(again->Form->ComboBoxFilterType->currentIndex(), 2);
  EXPECT_EQ(again->Form->EditCutOffTopBound->text(), "2");
  EXPECT_EQ(again->Form->ComboBoxSelectDataFileToPlot->count(), 2);
  EXPECT_TRUE(again->Form->GroupBoxOutput->isVisibleTo(again->Form));
  EXPECT_EQ(again->Form->CheckBoxActiveArray.size(), 2u);

  // Must be set before close(): the shell answers questions with Cancel, so a question about
  // saving would keep the window open.
  again->CloseWithoutSave = true;
  EXPECT_TRUE(again->parentWidget()->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

#ifdef MARELOG_TEST_ARTEFACT_DIR
  // The filter viewer of the first file.
  form->ComboBoxApplyMethod->setCurrentIndex(1);
  form->ComboBoxApplyMethodChange();
  Type(form->EditFilterLength, "501");  // 0.0998 Hz: fine enough for the 0.1 Hz cut-off
  bool shown = false;
  form->ExecDialog = [&](QDialog* d) {
    auto* viewer = qobject_cast<TFormViewFilters*>(d);
    // With any other dialog the lambda returns and shown stays false, which the check after the
    // click reports. The same goes for a picture that could not be written.
    if (!viewer) return;
    viewer->show();
    QCoreApplication::processEvents();
    shown = viewer->grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/filtering-viewer.png");
    EXPECT_TRUE(viewer->ChartFIR->isVisible());
  };
  form->ButtonViewFiltersClick();
  EXPECT_TRUE(shown);
  // The lambda holds a reference to the local variable shown, so it must not stay on the form
  // beyond this block.
  form->ExecDialog = {};
#endif

  component->CloseWithoutSave = true;
  EXPECT_TRUE(sub->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(FilteringComponent, StopShowsCalculationTerminated) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TFilteringComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  TFormFiltering* form = component->Form;
  // With a single processor and 20000 samples per file, 400 s of signal each, the stop is meant to
  // arrive before b.dat is written. The check for that file at the end relies on this.
  form->NumberOfProcessors = 1;
  component->TakeQueuedDataFiles({WriteFile(shell.dir / "data", "a.dat", 20000),
                                  WriteFile(shell.dir / "data", "b.dat", 20000)});
  SetBandPass(form, (shell.dir / "out").string());
  form->ButtonStartFilterClick();
  ASSERT_TRUE(form->Running());
  form->ButtonStopFilterClick();
  // The status text and the buttons are read only after the workers have wound down.
  ASSERT_TRUE(WaitFinished(form));
  EXPECT_EQ(form->LabelStatusBar1->text(), "Calculation Terminated");
  EXPECT_FALSE(form->ProgressBarTotal->isVisible());
  EXPECT_TRUE(form->ButtonStartFilter->isEnabled());
  EXPECT_FALSE(fs::exists(shell.dir / "out" / "b.dat"));
  component->CloseWithoutSave = true;
  EXPECT_TRUE(component->parentWidget()->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(FilteringComponent, HandOverOfOneFileFillsTheWindow) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  const std::string a = WriteFile(shell.dir / "data", "a.dat", 500);
  // The hand-over carries its values as text. The channels are separated by semicolons, so 2;3
  // must arrive in the model as the two numbers 2 and 3, and the sample frequency 50 as 50.0.
  TSignalHandOver h;
  h.DataFile = a;
  h.Channels = "2;3";
  h.NoHeadlines = "0";
  h.SampleFreq = "50";
  // Makes the window choose the band-pass, index 2, and take over both cut-offs.
  h.SetCutOff = true;
  h.CutOffLow = "0.05";
  h.CutOffTop = "1.5";
  // The hook was set by the shell's registration; it is checked before the call because it can be
  // empty.
  ASSERT_TRUE(OpenInFilteringHook());
  OpenInFilteringHook()(h);
  ASSERT_FALSE(main.ComponentWindows().empty());
  auto* c = dynamic_cast<TFilteringComponent*>(main.ComponentWindows().back());
  ASSERT_NE(c, nullptr);
  TFormFiltering* form = c->Form;
  EXPECT_EQ(form->EditDataFiles->text().toStdString(), a);
  EXPECT_EQ(form->Model.Files.Gauge1ChannelNo[0], (TDynamicVectorInteger{2, 3}));
  EXPECT_EQ(form->Model.Files.SampleFreq[0], 50.0);
  EXPECT_EQ(form->ComboBoxFilterType->currentIndex(), 2);
  EXPECT_EQ(form->EditCutOffLowBound->text(), "0.05");
  EXPECT_EQ(form->EditCutOffTopBound->text(), "1.5");
  // The copy still carries the cut-off texts, but with SetCutOff off the median flag decides the
  // filter type. The hook opens another window for it, so the newest one at the back of the list
  // is examined.
  TSignalHandOver median = h;
  median.SetCutOff = false;
  median.MedianFilter = true;
  OpenInFilteringHook()(median);
  auto* d = dynamic_cast<TFilteringComponent*>(main.ComponentWindows().back());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Form->ComboBoxFilterType->currentText(), "Median Filter");
  for (TComponentWindow* w : main.ComponentWindows()) {
    w->CloseWithoutSave = true;
    w->parentWidget()->close();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// "Open File In..." of Filtering: Show Sampled Signal and Pressure to Elevation open the input
// file with its channels, head lines and sample frequency.
TEST(FilteringComponent, OpenFileInShowSignalAndPressureToElevation) {
  TShell shell;
  RegisterShowSignalComponent();
  RegisterPressureToElevationComponent();
  TFormMain main(TMainWindowOptions{false});
  main.show();
  const std::string a = WriteFile(shell.dir / "data", "a.dat", 500);
  TSignalHandOver h;
  h.DataFile = a;
  h.Channels = "2;3";
  h.NoHeadlines = "0";
  h.SampleFreq = "50";
  OpenInFilteringHook()(h);
  auto* c = dynamic_cast<TFilteringComponent*>(main.ComponentWindows().back());
  ASSERT_NE(c, nullptr);
  TFormFiltering* form = c->Form;
  ASSERT_EQ(form->Model.Files.Gauge1ChannelNo[0], (TDynamicVectorInteger{2, 3}));

  // The argument picks the target: 0 opens Show Sampled Signal and 2 Pressure to Elevation. Each
  // opens as the newest window, so it is found at the back of the list.
  form->OpenFileInClick(0);
  auto* signal = dynamic_cast<TShowSignalComponent*>(main.ComponentWindows().back());
  ASSERT_NE(signal, nullptr) << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());
  EXPECT_EQ(signal->Form->EditDataFiles->text().toStdString(), a);
  // Compared with the Filtering window's own text, so both windows must write the channel list
  // alike.
  EXPECT_EQ(signal->Form->EditGauge1CoulumnNo->text(), form->EditGauge1CoulumnNo->text());
  EXPECT_EQ(signal->Form->EditSampleFreq->text(), "50");

  form->OpenFileInClick(2);
  auto* pressure = dynamic_cast<TPressureToElevationComponent*>(main.ComponentWindows().back());
  ASSERT_NE(pressure, nullptr) << (shell.prompt.Messages.empty() ? ""
                                                                 : shell.prompt.Messages.back());
  EXPECT_EQ(pressure->Form->Model.Files.FileNames, TDynamicVectorString{a});
  // The matrix has one row per file, so a single file with two channels gives one row of two
  // numbers.
  EXPECT_EQ(pressure->Form->Model.Files.Gauge1ChannelNo, (TDynamicMatrixInteger{{2, 3}}));
  EXPECT_EQ(pressure->Form->EditSampleFreq->text(), "50");
  // This is the message a hook shows when its target window cannot be had, so neither hand-over
  // may have raised it.
  EXPECT_FALSE(shell.prompt.Saw(kTargetNotAvailable));
  for (TComponentWindow* w : main.ComponentWindows()) w->CloseWithoutSave = true;
  for (TComponentWindow* w : main.ComponentWindows()) w->parentWidget()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The shell resets Filtering only; the two factories and two hooks this test added are removed
  // here, so that later tests do not find them.
  RegisterComponentFactory(TComponentKind::ShowSampledSignal, {});
  RegisterComponentFactory(TComponentKind::ConvertPressureToElevation, {});
  OpenInShowSignalHook() = {};
  OpenInPressureToElevationHook() = {};
}

TEST(FilteringComponent, OpensTallEnoughForEveryFilterAndRefusesAShortBandPassKernel) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1280, 1024);
  main.show();
  TFilteringComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  TFormFiltering* form = component->Form;
  QCoreApplication::processEvents();
  // The dynamic amplification filter shows the most rows: Start, View and Stop stay in view.
  form->ComboBoxFilterType->setCurrentIndex(3);
  form->ComboBoxFilterTypeChange();
  // Lets the layout settle after the rows have changed, before any heights are read.
  QCoreApplication::processEvents();
  // The input box must be at least as tall as the content of its scroll panel, so that no row has
  // to be scrolled to.
  EXPECT_GE(form->GroupBoxInput->height(), form->ScrollPanel->sizeHint().height());
  for (QWidget* button : {static_cast<QWidget*>(form->ButtonStartFilter),
                          static_cast<QWidget*>(form->ButtonStopFilter)}) {
    // The point lies at the button's lower edge, in the coordinates of the input box. A button at
    // y = 300 with a height of 25 gives 325, which still fits a box 325 high, hence "less or
    // equal".
    const QPoint bottom = button->mapTo(form->GroupBoxInput, QPoint(0, button->height()));
    EXPECT_LE(bottom.y(), form->GroupBoxInput->height()) << button->objectName().toStdString();
  }

  // A 51-tap band-pass at 50 Hz for 0.1-2 Hz is a tapered average: refused with the length.
  const std::string a = WriteFile(shell.dir / "data", "a.dat", 3000);
  component->TakeQueuedDataFiles({a});
  SetBandPass(form, (shell.dir / "out").string());
  // Replaces the method 0 set by SetBandPass, since the filter length is what is tested here.
  form->ComboBoxApplyMethod->setCurrentIndex(1);
  form->ComboBoxApplyMethodChange();
  Type(form->EditFilterLength, "51");
  QTest::mouseClick(form->ButtonStartFilter, Qt::LeftButton);
  EXPECT_FALSE(form->Running());
  // The length follows from the lower cut-off: 50 Hz / 0.1 Hz = 500 coefficients, while 51 resolve
  // only about 0.98 Hz. The start is refused with this message and no run begins, so there is
  // nothing to wait for before closing.
  EXPECT_TRUE(shell.prompt.Saw("the filter needs at least 500 coefficients"));
  component->CloseWithoutSave = true;
  EXPECT_TRUE(component->parentWidget()->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
