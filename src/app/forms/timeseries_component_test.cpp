#include "app/forms/timeseries_component.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <cmath>
#include <cstdio>
#include <memory>

#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "analysis/reflection/reflection_open_in.h"
#include "analysis/timeseries/forms/form_more_options_timeseries.h"
#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "analysis/timeseries/forms/form_timeseries_reports.h"
#include "analysis/timeseries/forms/form_timeseries_tables_test_support.h"
#include "analysis/timeseries/forms/form_timeseries_time_chart.h"
#include "analysis/timeseries/forms/timeseries_options_store.h"
#include "app/forms/directional_component.h"
#include "app/forms/form_help.h"
#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/reflection_component.h"
#include "app/forms/shell_test_support.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/test_support.h"
#include "ui/forms/sort_list_view.h"

namespace {

using marelog::testing::TempDir;
using C = TTimeSeriesControl;

// The shared two-gauge irregular sea, 4096 samples at 20 Hz.
std::string WriteSea(const TempDir& dir, const std::string& name, double amplitude) {
  return timeseries_window_test::WriteSea(dir, name, amplitude, 4096);
}

struct TShell {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TKeptOpenInHooks hooks;  // registering the windows sets their hooks
  TShell() {
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterTimeSeriesComponent();
  }
  ~TShell() {
    RegisterComponentFactory(TComponentKind::TimeSeriesAnalysis, {});
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

TTimeSeriesComponent* OpenFromSideBar(TFormMain& main) {
  QAction* action =
      main.NewCalcActions[static_cast<std::size_t>(TComponentKind::TimeSeriesAnalysis)];
  if (!action->isEnabled()) return nullptr;
  action->trigger();
  QCoreApplication::processEvents();
  if (main.ComponentWindows().empty()) return nullptr;
  return dynamic_cast<TTimeSeriesComponent*>(main.ComponentWindows().back());
}

void Type(QLineEdit* e, const char* text) {
  e->setText(text);
  emit e->editingFinished();
}

::testing::AssertionResult WaitFinished(TFormTimeSeriesMain* form) {
  return marelog::testing::QtWaitUntil([&] { return !form->Running(); }, "the analysis to end");
}

TEST(TimeSeriesComponent, RunsTwoFilesFromTheSideBarAndRefusesToCloseWhileRunning) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TTimeSeriesComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->windowTitle(), "Time Series Analysis - Noname");
  TFormTimeSeriesMain* form = component->Form;
  form->NumberOfProcessors = 2;
  component->TakeQueuedDataFiles(
      {WriteSea(shell.dir, "sea1.dat", 0.01), WriteSea(shell.dir, "sea2.dat", 0.02)});
  ASSERT_EQ(form->Model.Inputs.NoDataFiles, 2);
  EXPECT_EQ(form->Edit(C::EditDataFiles)->text(), "2 files selected");
  timeseries_window_test::TypeSeaInputs(form);

  QSignalSpy finished(form, &TFormTimeSeriesMain::CalculationFinished);
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  std::string texts;
  for (auto& [c, e] : form->Edits)
    texts += e->objectName().toStdString() + "=" + e->text().toStdString() + " ";
  ASSERT_TRUE(form->Running() || finished.count() > 0)
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back()) << texts;
  if (form->Running()) {
    EXPECT_FALSE(form->ButtonStartCalc->isEnabled());
    EXPECT_FALSE(form->ComboBoxDataTypeToAnalyse->isEnabled());
    EXPECT_TRUE(form->Edit(C::EditSampleFreq)->isReadOnly());
    // Closing is refused while the run is alive, also without the save question.
    QWidget* sub = component->parentWidget();
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->close());
    component->CloseWithoutSave = true;
    EXPECT_FALSE(sub->close());
    component->CloseWithoutSave = false;
    EXPECT_TRUE(shell.prompt.Saw(
        "Calculation is running. You need manually to stop the calculation before form can "
        "close."));
  }
  ASSERT_TRUE(WaitFinished(form));
  EXPECT_EQ(finished.count(), 1);
  EXPECT_TRUE(form->LabelStatusBar1->text().startsWith("Calculation Finished in "))
      << form->LabelStatusBar1->text().toStdString();
  // One row per channel of each file; the cells are numbers, no "ERR" for good records.
  ASSERT_EQ(form->ListViewFreqDomain->topLevelItemCount(), 4);
  ASSERT_EQ(form->ListViewTimeDomain->topLevelItemCount(), 4);
  EXPECT_TRUE(form->GroupBoxOutputFreqDomainAnalysis->isVisibleTo(form));
  const auto& out = form->Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
  ASSERT_EQ(out.size(), 2u);
  // Twelve components of amplitude a: Hm0 = 4 sqrt(12 a^2 / 2); the second file doubles it.
  for (std::size_t f = 0; f < 2; ++f) {
    ASSERT_EQ(out[f].size(), 2u);
    const double a = f == 0 ? 0.01 : 0.02;
    for (const auto& ch : out[f]) {
      EXPECT_TRUE(ch.SuccesfullFreqDomain) << ch.ErrorStrFreqDomain;
      EXPECT_NEAR(ch.Hm0, 4.0 * std::sqrt(6.0) * a, 0.03 * 4.0 * std::sqrt(6.0) * a);
    }
  }
  QTreeWidgetItem* row = form->ListViewFreqDomain->topLevelItem(0);
  EXPECT_EQ(row->text(0), QString::fromStdString((shell.dir / "sea1.dat").string()));
  for (int c = 1; c < form->ListViewFreqDomain->columnCount() - 1; ++c)
    EXPECT_NE(row->text(c), "ERR") << c;
  EXPECT_TRUE(form->ButtonStartCalc->isEnabled());
  EXPECT_FALSE(form->Edit(C::EditSampleFreq)->isReadOnly());
  // Both tables are on screen, each box with a share of the height.
  component->parentWidget()->resize(1100, 760);
  QCoreApplication::processEvents();
  ExpectShownWithHeight({form->ListViewFreqDomain, form->ListViewTimeDomain});

#ifdef MARELOG_TEST_ARTEFACT_DIR
  // The window after a run, kept for a person to look at: default size and a small one.
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  QWidget* sub = component->parentWidget();
  main.resize(1280, 900);
  sub->resize(1100, 760);
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/timeseries-window.png"));
  form->PageControl1->setCurrentIndex(1);
  form->PageControl2->setCurrentIndex(1);
  QCoreApplication::processEvents();
  EXPECT_TRUE(
      main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/timeseries-window-graphs.png"));
  form->PageControl1->setCurrentIndex(0);
  form->PageControl2->setCurrentIndex(0);
  main.resize(800, 600);
  sub->resize(780, 520);
  QCoreApplication::processEvents();
  EXPECT_TRUE(
      main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/timeseries-window-small.png"));
#endif

  // A bad record gives "ERR" cells: a channel the file does not hold is refused before a run.
  const std::size_t before = shell.prompt.Messages.size();
  Type(form->Edit(C::EditGauge1CoulumnNo), "1;7");
  form->ButtonStartCalcClick();
  EXPECT_FALSE(form->Running());
  EXPECT_GT(shell.prompt.Messages.size(), before);

  // Yes to the save question with Save As cancelled keeps the window (the project is not lost).
  QWidget* frame = component->parentWidget();
  shell.prompt.Answers = {TPromptAnswer::Yes};
  auto dialogs = std::make_shared<TScriptedDialogs>();  // Save As answers with no file
  main.SetFileDialogs(dialogs);
  EXPECT_FALSE(frame->close());
  EXPECT_FALSE(component->IsClosed());
  EXPECT_EQ(dialogs->SaveCalls, 1);
  component->CloseWithoutSave = true;
  EXPECT_TRUE(frame->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// After a run the selected rows of the result tables open in new Reflection Analysis and 3D
// Wave Analysis windows with the inputs of this window; nothing is calculated there.
// The captions of the main window's menu bar, in order.
QStringList MenuBarCaptions(TFormMain& main) {
  QStringList c;
  for (QAction* a : main.menuBar()->actions()) c << a->text();
  return c;
}

TEST(TimeSeriesComponent, EscapeClosesTheSubWindowAfterTheSaveQuestion) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  TTimeSeriesComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  QLineEdit* edit = component->Form->Edit(C::EditSampleFreq);
  edit->setFocus();
  // Cancel keeps the window in its frame.
  shell.prompt.Answers = {TPromptAnswer::Cancel};
  QTest::keyClick(edit, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_TRUE(shell.prompt.Saw("Do you want to save changes to the project?"));
  ASSERT_EQ(main.MdiArea->subWindowList().size(), 1);
  EXPECT_EQ(main.ComponentWindows().size(), 1u);
  // No closes the frame with the window; the main window stays.
  shell.prompt.Answers = {TPromptAnswer::No};
  QTest::keyClick(edit, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.MdiArea->subWindowList().empty());
  EXPECT_TRUE(main.ComponentWindows().empty());
  EXPECT_TRUE(main.isVisible());
}

// Quitting (the main window deleted) with a refused text in the focused edit of a component's
// window: the main window takes the focus away before it goes, so the edit's check does not run
// while the program's windows are destroyed.
TEST(TimeSeriesComponent, QuittingWithARefusedTextInAnEditRunsNoCheck) {
  TShell shell;
  auto main = std::make_unique<TFormMain>(TMainWindowOptions{false});
  main->show();
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  TTimeSeriesComponent* component = OpenFromSideBar(*main);
  ASSERT_NE(component, nullptr);
  QLineEdit* edit = component->Form->Edit(C::EditNoHeadlines);
  edit->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), edit);
  // Left while the windows live, the refused text is told.
  QTest::keyClicks(edit, "x");
  edit->clearFocus();
  EXPECT_TRUE(shell.prompt.Saw("Must be an integer"));
  edit->setFocus();
  QTest::keyClicks(edit, "x");
  shell.prompt.Clear();
  main.reset();
  EXPECT_TRUE(shell.prompt.Messages.empty()) << shell.prompt.Messages.front();
}

TEST(TimeSeriesComponent, ActiveWindowsMenusJoinTheMainMenuBar) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  const QStringList own = MenuBarCaptions(main);
  // The window commands (menu and tool bar) act only while component windows exist.
  EXPECT_FALSE(main.WindowCascade->isEnabled());
  TTimeSeriesComponent* first = OpenFromSideBar(main);
  TTimeSeriesComponent* second = OpenFromSideBar(main);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(main.WindowCascade->isEnabled());
  EXPECT_TRUE(main.WindowTileVertical->isEnabled());
  EXPECT_EQ(MenuBarCaptions(main), (QStringList{"&File", "&Edit", "&View", "&Calculation",
                                                "&Report", "&Window", "&Help"}));
  auto merged = [&](TTimeSeriesComponent* w) {
    const QList<QAction*> bar = main.menuBar()->actions();
    return bar.contains(w->Form->Run1->menuAction()) &&
           bar.contains(w->Form->Reports->Report1->menuAction());
  };
  EXPECT_TRUE(merged(second));
  EXPECT_FALSE(merged(first));
  // Another window active: its menus take the place; the report commands are reachable.
  main.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
  QCoreApplication::processEvents();
  EXPECT_TRUE(merged(first));
  EXPECT_FALSE(merged(second));
  EXPECT_TRUE(first->Form->Reports->Report1->actions().contains(
      first->Form->Reports->MainMenuPreviewReport));
  // Each window's F5 acts only where the focus is, so two windows do not clash.
  EXPECT_EQ(first->Form->MainMenuStartCalculation->shortcutContext(),
            Qt::WidgetWithChildrenShortcut);
  // Ctrl+S stays the project's Save while the window's menus are merged; the report's Save
  // takes no key of its own.
  EXPECT_TRUE(first->Form->Reports->MainMenuSaveReport->shortcut().isEmpty());
  EXPECT_EQ(main.FileSaveProject->shortcut(), QKeySequence("Ctrl+S"));
  // Arrange lines up the minimised windows along the foot; an open one keeps its place.
  auto* minimised = qobject_cast<QMdiSubWindow*>(second->parentWidget());
  auto* open = qobject_cast<QMdiSubWindow*>(first->parentWidget());
  open->move(40, 30);
  minimised->showMinimized();
  QCoreApplication::processEvents();
  const QRect kept = open->geometry();
  main.WindowArrange->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(open->geometry(), kept);
  EXPECT_EQ(kept.topLeft(), QPoint(40, 30));
  EXPECT_EQ(minimised->x(), 0);
  EXPECT_EQ(minimised->geometry().bottom(), main.MdiArea->viewport()->rect().bottom());
  // No window left: the main window's own menus only.
  for (TTimeSeriesComponent* w : {first, second}) {
    w->CloseWithoutSave = true;
    EXPECT_TRUE(w->parentWidget()->close());
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_EQ(MenuBarCaptions(main), own);
  EXPECT_FALSE(main.WindowCascade->isEnabled());
  EXPECT_FALSE(main.WindowArrange->isEnabled());
  EXPECT_EQ(main.FileSaveProject->shortcut(), QKeySequence("Ctrl+S"));
}

// F1 in the window opens its help page at the field that has the focus; every input field of the
// panel has its place on the page.
TEST(TimeSeriesComponent, F1OpensTheWindowsHelpPageAtTheFocusedField) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.HelpFile = MARELOG_INSTALLED_HELP;
  main.show();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  TTimeSeriesComponent* w = OpenFromSideBar(main);
  ASSERT_NE(w, nullptr);
  TFormTimeSeriesMain* form = w->Form;
  int checked = 0;
  for (int type = 0; type < form->ComboBoxDataTypeToAnalyse->count(); ++type) {
    form->ComboBoxDataTypeToAnalyse->setCurrentIndex(type);
    QCoreApplication::processEvents();
    for (const auto& [control, edit] : form->Edits) {
      if (!edit->isVisibleTo(form)) continue;
      edit->setFocus();
      QCoreApplication::processEvents();
      if (QApplication::focusWidget() != edit) continue;
      main.HelpContents->trigger();
      ASSERT_NE(main.HelpWindow(), nullptr);
      const QUrl shown = main.HelpWindow()->TextBrowserHelp->source();
      EXPECT_EQ(shown.fileName(), "timeseries.html");
      EXPECT_EQ(shown.fragment(), edit->objectName()) << edit->objectName().toStdString();
      ++checked;
      main.activateWindow();
      QCoreApplication::processEvents();
    }
  }
  EXPECT_GE(checked, 10);
  // A choice box has its place on the page too.
  form->ComboBoxDataTypeToAnalyse->setFocus();
  main.HelpContents->trigger();
  EXPECT_EQ(main.HelpWindow()->TextBrowserHelp->source().fragment(), "ComboBoxDataTypeToAnalyse");
  w->CloseWithoutSave = true;
  EXPECT_TRUE(w->parentWidget()->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TimeSeriesComponent, SelectedRowsOpenInNewReflectionAnd3DWindows) {
  TShell shell;
  RegisterReflectionComponent();
  RegisterDirectionalComponent();
  {
    TFormMain main(TMainWindowOptions{false});
    main.show();
    TTimeSeriesComponent* component = OpenFromSideBar(main);
    ASSERT_NE(component, nullptr);
    TFormTimeSeriesMain* form = component->Form;
    form->NumberOfProcessors = 2;
    const std::vector<std::string> files = {WriteSea(shell.dir, "sea1.dat", 0.01),
                                            WriteSea(shell.dir, "sea2.dat", 0.02)};
    component->TakeQueuedDataFiles(files);
    timeseries_window_test::TypeSeaInputs(form, "1.5*X");
    Type(form->Edit(C::EditLengthScale), "20");
    form->ButtonStartCalcClick();
    ASSERT_TRUE(WaitFinished(form));
    TSortListView* table = form->ListViewFreqDomain;
    ASSERT_EQ(table->topLevelItemCount(), 4);
    for (int r = 0; r < 4; ++r) table->topLevelItem(r)->setSelected(true);

    // The items of the table's pop-up menu.
    QMenu* popup = table->findChild<QMenu*>("OpenSelectedChannelsInFreqDomain");
    ASSERT_NE(popup, nullptr);
    QMenu* menu = qobject_cast<QMenu*>(popup->parent());
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    auto item = [popup](const char* text) -> QAction* {
      for (QAction* a : popup->actions())
        if (a->text() == text) return a;
      return nullptr;
    };
    ASSERT_TRUE(item("Reflection Analysis") && item("3D Wave Analysis") && item("Show Signal"));
    EXPECT_FALSE(item("Show Signal")->isEnabled());
    ASSERT_TRUE(item("Reflection Analysis")->isEnabled());
    ASSERT_TRUE(item("3D Wave Analysis")->isEnabled());

    item("Reflection Analysis")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(main.ComponentWindows().size(), 2u);
    auto* refl = dynamic_cast<TReflectionComponent*>(main.ComponentWindows()[1]);
    ASSERT_NE(refl, nullptr);
    EXPECT_EQ(refl->windowTitle(), "Reflection Analysis - Noname");
    const TReflectionInputs& rin = refl->Inputs();
    EXPECT_EQ(rin.FileNames, TDynamicVectorString(files.begin(), files.end()));
    EXPECT_EQ(rin.NoGauges, 2);
    EXPECT_EQ(rin.GaugeChannelNo, (TDynamicMatrixInteger{{1, 2}, {1, 2}}));
    EXPECT_EQ(rin.GaugeCalibFunction[1], (TDynamicVectorString{"1.5*X", "1.5*X"}));
    EXPECT_EQ(rin.LengthScale, (TDynamicVector{20.0, 20.0}));
    auto edit = [](QWidget* w, const char* name) {
      auto* e = w->findChild<QLineEdit*>(name);
      return e ? e->text().toStdString() : std::string("(missing)");
    };
    EXPECT_EQ(edit(refl, "EditDataFiles"), "2 files selected");
    EXPECT_EQ(edit(refl, "EditNoGauges"), "2");
    EXPECT_EQ(edit(refl, "EditWaterDepth"), "0.5");
    EXPECT_EQ(edit(refl, "EditLengthScale"), "20");
    EXPECT_FALSE(refl->CalculationRunning());

    item("3D Wave Analysis")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(main.ComponentWindows().size(), 3u);
    auto* waves = dynamic_cast<TDirectionalComponent*>(main.ComponentWindows()[2]);
    ASSERT_NE(waves, nullptr);
    EXPECT_EQ(waves->windowTitle(), "3D Wave Analysis - Noname");
    EXPECT_EQ(waves->Form->Inputs.FileNames, TDynamicVectorString(files.begin(), files.end()));
    EXPECT_EQ(waves->Form->Inputs.WaterDepth, (TDynamicVector{0.5, 0.5}));
    EXPECT_EQ(edit(waves, "EditSampleFreq"), "20");
    EXPECT_FALSE(waves->CalculationRunning());

    // The time series window and its selection are unchanged.
    EXPECT_EQ(table->selectedItems().size(), 4);
    EXPECT_EQ(form->Model.Inputs.NoDataFiles, 2);
    for (TComponentWindow* w : main.ComponentWindows()) w->CloseWithoutSave = true;
    for (TComponentWindow* w : main.ComponentWindows())
      if (w->parentWidget()) w->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  RegisterComponentFactory(TComponentKind::ReflectionAnalysis, {});
  RegisterComponentFactory(TComponentKind::WaveAnalysis3D, {});
  OpenInReflectionAnalysisHook() = {};
  OpenIn3DWaveAnalysisHook() = {};
}

TEST(TimeSeriesComponent, InputPanelFollowsDataTypeAndWaveType) {
  TShell shell;
  TFormTimeSeriesMain form;
  auto shown = [&](QWidget* w) { return w->isVisibleTo(&form); };
  auto& rows = form.Edits;
  // Data type 0, irregular: water depth and sea bed slope, no wave periods, no offset.
  EXPECT_EQ(form.HelpContexts.Input, 7371);
  EXPECT_EQ(form.HelpContexts.FreqTable, 7373);
  EXPECT_EQ(form.HelpContexts.FreqGraph, 7376);
  EXPECT_EQ(form.HelpContexts.TimeTable, 7374);
  EXPECT_EQ(form.HelpContexts.TimeGraph, 7377);
  EXPECT_TRUE(shown(rows[C::EditSeaBedSlope]));
  EXPECT_FALSE(shown(rows[C::EditRegularWavePeriod1]));
  EXPECT_FALSE(shown(rows[C::EditOffset]));
  EXPECT_TRUE(form.ComboBoxOffsetAdjustment->currentIndex() == 1);
  form.ComboBoxWaveType->setCurrentIndex(2);
  EXPECT_TRUE(shown(rows[C::EditRegularWavePeriod1]));
  EXPECT_TRUE(shown(rows[C::EditRegularWavePeriod2]));
  EXPECT_FALSE(shown(rows[C::EditSeaBedSlope]));
  EXPECT_EQ(form.HelpContexts.Input, 7312);
  // Pressure: the wave type goes back to irregular, the transducer row comes in.
  form.ComboBoxDataTypeToAnalyse->setCurrentIndex(1);
  EXPECT_EQ(form.ComboBoxWaveType->currentIndex(), 0);
  EXPECT_FALSE(shown(form.ComboBoxWaveType));
  EXPECT_FALSE(shown(rows[C::EditRegularWavePeriod1]));
  EXPECT_TRUE(shown(rows[C::EditElevationPressureTransducer]));
  EXPECT_TRUE(shown(rows[C::EditOffset]));
  EXPECT_EQ(form.ComboBoxOffsetAdjustment->currentIndex(), 2);
  EXPECT_EQ(form.HelpContexts.Input, 7391);
  // Forces keep the frequency tabs' contexts of the data type before.
  form.ComboBoxDataTypeToAnalyse->setCurrentIndex(2);
  EXPECT_EQ(form.HelpContexts.Input, 7321);
  EXPECT_EQ(form.HelpContexts.FreqTable, 7393);
  EXPECT_TRUE(shown(rows[C::EditMaxForceThreshold]));
  EXPECT_FALSE(shown(rows[C::EditWaterDepth]));
  EXPECT_FALSE(rows[C::EditEigenFreq]->isEnabled());
  form.CheckBoxDynamicalAmpCorrection->click();
  EXPECT_TRUE(rows[C::EditEigenFreq]->isEnabled());
  // Forces and moments: a channel list is emptied; gauge 2 rows and the set-up button come in.
  form.ComboBoxDataTypeToAnalyse->setCurrentIndex(0);
  rows[C::EditGauge1CoulumnNo]->setText("1;2");
  form.ComboBoxDataTypeToAnalyse->setCurrentIndex(3);
  EXPECT_EQ(rows[C::EditGauge1CoulumnNo]->text(), "");
  EXPECT_EQ(form.Labels[C::EditGauge1CoulumnNo]->text(), "Channel Number Gauge 1");
  EXPECT_TRUE(shown(rows[C::EditGauge2CoulumnNo]));
  EXPECT_TRUE(shown(form.ButtonDefinePosDir));
  EXPECT_EQ(form.HelpContexts.TimeGraph, 7337);
}

TEST(TimeSeriesComponent, OpenDialogFilterListsTheMasksInOrder) {
  const TDataFileFilter f = DataFileFilterOf("*.dat *.txt", "*.dat *.txt *.kvx");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"All Files (*.*)", "*.*"},
      {"All Data File Types (*.dat *.txt)", "*.dat; *.txt"},
      {"*.dat", "*.dat"},
      {"*.txt", "*.txt"},
      {"*.kvx", "*.kvx"}};
  EXPECT_EQ(f.Entries, expected);
  EXPECT_EQ(f.FilterIndex, 2);
}

TEST(TimeSeriesComponent, AdvancedOptionsAreKeptInTheSettingsAndRefusedAsAWhole) {
  TShell shell;
  auto settings = [] { return OpenProgramSettings(); };
  {
    // First creation writes every default, in its three groups.
    TFormTimeSeriesMain form;
    auto s = settings();
    EXPECT_EQ(s->value("TimeSeries/Elevation/DataNoInFFTBlock").toInt(), 1024);
    for (const char* group :
         {"TimeSeries/Elevation", "TimeSeries/Forces", "TimeSeries/RunUpDown"}) {
      s->beginGroup(group);
      const int n = static_cast<int>(s->childKeys().size());
      s->endGroup();
      EXPECT_EQ(n, std::string(group) == "TimeSeries/Elevation" ? 35
                   : std::string(group) == "TimeSeries/Forces"  ? 25
                                                                : 18)
          << group;
    }
  }
  {
    // Save, then a new window reads the values back.
    TFormTimeSeriesMain form;
    TFormMoreOptionsTimeSeries dialog;
    dialog.Options = &form.Model.Options;
    dialog.OpenSettings = settings;
    dialog.SetMoreOptionsValues();
    EXPECT_EQ(dialog.EditOf("EditTaperWidthElevation")->text(), "20");
    dialog.EditOf("EditTaperWidthElevation")->setText("25");
    dialog.EditOf("EditDensity")->setText("1025");
    dialog.ComboOf("ComboBoxDataNoInFFTBlockElevation")->setCurrentIndex(9);  // 4096
    dialog.EditOf("EditHilbertFilterLengthElevation")->setText("automatic");
    EXPECT_TRUE(dialog.ButtonSaveClick());
    EXPECT_DOUBLE_EQ(form.Model.Options.TaperWidthDefault, 0.25);
    TFormTimeSeriesMain next;
    EXPECT_DOUBLE_EQ(next.Model.Options.TaperWidthDefault, 0.25);
    EXPECT_DOUBLE_EQ(next.Model.Options.DensityDefault, 1025.0);
    EXPECT_FALSE(next.Model.Options.AutomaticDataNoInFFTBlockDefault);
    EXPECT_EQ(next.Model.Options.DataNoInFFTBlockDefault, 4096);
    EXPECT_TRUE(next.Model.Options.AutomaticHilbertFilterLengthDefault);
  }
  {
    // Both elevation analyses off: refused, nothing written, nothing applied.
    TFormTimeSeriesMain form;
    const TTimeSeriesOptions before = form.Model.Options;
    TFormMoreOptionsTimeSeries dialog;
    dialog.Options = &form.Model.Options;
    dialog.OpenSettings = settings;
    dialog.SetMoreOptionsValues();
    dialog.CheckOf("TaskFreqDomainElevation")->setChecked(false);
    dialog.CheckOf("TaskTimeDomainElevation")->setChecked(false);
    dialog.EditOf("EditDensity")->setText("999");
    EXPECT_FALSE(dialog.ButtonSaveClick());
    EXPECT_TRUE(shell.prompt.Saw(kMinimumOneAnalysis));
    EXPECT_EQ(settings()->value("TimeSeries/Elevation/DoFreqDomainAnalysisElevation").toInt(), 1);
    EXPECT_EQ(settings()->value("TimeSeries/Elevation/Density").toDouble(), 1025.0);
    EXPECT_FALSE(dialog.ButtonApplyClick());
    EXPECT_EQ(form.Model.Options.DensityDefault, before.DensityDefault);
    // A filter constant 2.5 passes as a number but is no integer: Apply and Save change nothing.
    dialog.CheckOf("TaskTimeDomainElevation")->setChecked(true);
    dialog.EditOf("EditMoreOptionSIRWFilterConstElevation")->setText("2.5");
    EXPECT_FALSE(dialog.ButtonApplyClick());
    EXPECT_EQ(form.Model.Options.DensityDefault, before.DensityDefault);
    EXPECT_TRUE(form.Model.Options.DoFreqDomainAnalysisElevationDefault);
    EXPECT_FALSE(dialog.ButtonSaveClick());
    EXPECT_EQ(settings()->value("TimeSeries/Elevation/Density").toDouble(), 1025.0);
    EXPECT_FALSE(settings()->contains("TimeSeries/Elevation/FilterConstElevation") &&
                 settings()->value("TimeSeries/Elevation/FilterConstElevation").toInt() == 2);
  }
  {
    // A value of the wrong type falls back to its default.
    settings()->setValue("TimeSeries/Elevation/Density", "heavy");
    settings()->setValue("TimeSeries/Forces/MaxForceFilterConst", "2.5");
    TFormTimeSeriesMain form;
    EXPECT_EQ(form.Model.Options.DensityDefault, 1000.0);
    EXPECT_EQ(form.Model.Options.MaxForceFilterConstDefault, 10);
  }
}

}  // namespace

namespace {

TEST(TimeSeriesComponent, ReportOptionsStoreAllOrNothing) {
  TShell shell;
  TFormTimeSeriesMain form;
  form.ExecDialog = [](QDialog*) {};
  auto& in = form.Model.Inputs;
  in.NoDataFiles = 2;
  in.ProjectReportRangeStart = 1;
  in.ProjectReportRangeEnd = 2;
  in.ProjectInfoTitle = {"Breakwater", "Breakwater"};
  in.ProjectInfoDrawnBy = {"", ""};
  in.ProjectInfoDate = {"1. Jan 2026", "2. Jan 2026"};
  in.ProjectInfoRemarks = {"a, b", "a, b"};
  form.MainMenuReportOptionsClick();
  TFormQROptionsTimeSeries* d = form.FormQROptions;
  EXPECT_EQ(d->EditQROptionsProjectTitle->text(), "Breakwater");
  EXPECT_EQ(d->EditQROptionsDate->text(), "See Details");
  EXPECT_EQ(d->EditQROptionsRemarks->text(), "a, b");
  // 2 to 1 is refused and nothing is stored, not even the texts typed with it.
  d->EditTestRangeStart->setText("2");
  d->EditTestRangeEnd->setText("1");
  d->EditQROptionsProjectTitle->setText("Harbour");
  EXPECT_FALSE(d->ButtonOKClick());
  EXPECT_TRUE(shell.prompt.Saw("Invalid test range"));
  EXPECT_EQ(in.ProjectReportRangeStart, 1);
  EXPECT_EQ(in.ProjectInfoTitle[1], "Breakwater");
  // A range beyond the files is refused as well.
  d->EditTestRangeStart->setText("1");
  d->EditTestRangeEnd->setText("3");
  EXPECT_FALSE(d->ButtonOKClick());
  EXPECT_TRUE(shell.prompt.Saw("Must be lower than or equal to 2"));
  // A good range stores every text into every file; "See Details" keeps the per-file dates.
  d->EditTestRangeEnd->setText("2");
  d->CheckBoxShowBattjesDist->setChecked(true);
  EXPECT_TRUE(d->ButtonOKClick());
  EXPECT_EQ(in.ProjectInfoTitle, (TDynamicVectorString{"Harbour", "Harbour"}));
  EXPECT_EQ(in.ProjectInfoDate, (TDynamicVectorString{"1. Jan 2026", "2. Jan 2026"}));
  EXPECT_EQ(in.ProjectInfoRemarks[0], "a, b");
  EXPECT_TRUE(form.ReportSwitches.ShowBattjesDistInReports);
}

}  // namespace

#include "analysis/timeseries/forms/form_transducer_setup.h"

namespace {

TEST(TimeSeriesComponent, TransducerSetupShowsDesignValuesAndStoresTheDirection) {
  TShell shell;
  TFormTimeSeriesMain form;
  TFormPositiveDirectionsForceAndMoments* shown = nullptr;
  form.ExecDialog = [&](QDialog* d) {
    shown = qobject_cast<TFormPositiveDirectionsForceAndMoments*>(d);
    ASSERT_NE(shown, nullptr);
    // A new window has no set-up: the built-in default values.
    EXPECT_EQ(shown->EditPos1->text(), "0");
    EXPECT_EQ(shown->EditPos2->text(), "-0.15");
    EXPECT_EQ(shown->EditPosResults->text(), "-0.5");
    EXPECT_EQ(shown->ComboBoxPosDirMoments->currentText(), "Clockwise");
    // Identical gauges are refused and nothing is stored.
    shown->EditPos2->setText("0");
    EXPECT_FALSE(shown->Button1Click(form.Model.Choices));
    EXPECT_TRUE(shell.prompt.Saw(kGaugesIdentical));
    EXPECT_EQ(form.Model.Choices.MomentPosDirection, 0);
    shown->EditPos2->setText("-0,15");  // a comma is taken as the decimal point
    QTest::mouseClick(shown->Button1, Qt::LeftButton);
  };
  form.ButtonDefinePosDirClick();
  EXPECT_EQ(form.Model.Choices.MomentPosDirection, -1);
  EXPECT_EQ(form.Model.Choices.Pos1, 0.0);
  EXPECT_EQ(form.Model.Choices.Pos2, -0.15);
  EXPECT_EQ(form.Model.Choices.PosResults, -0.5);
  // Opened again, the dialog shows the stored set-up.
  form.Model.Choices.MomentPosDirection = 1;
  form.ExecDialog = [&](QDialog* d) {
    auto* t = qobject_cast<TFormPositiveDirectionsForceAndMoments*>(d);
    EXPECT_EQ(t->ComboBoxPosDirMoments->currentText(), "Counter-Clockwise");
    EXPECT_EQ(t->EditPos2->text(), "-0.15");
  };
  form.ButtonDefinePosDirClick();

  // The sketch: the outline with its waists at both gauges, as listed for the set-up 0 / -0.15.
  const std::vector<QPointF> outline = TransducerOutline(0.0, -0.15);
  const std::vector<QPointF> expected = {
      {-0.015, 0.05},    {-0.015, 0.0225},  {-0.0075, 0.015},  {-0.0075, -0.015}, {-0.015, -0.0225},
      {-0.015, -0.1275}, {-0.0075, -0.135}, {-0.0075, -0.165}, {-0.015, -0.1725}, {-0.015, -0.2},
      {0.015, -0.2},     {0.015, -0.1725},  {0.0075, -0.165},  {0.0075, -0.135},  {0.015, -0.1275},
      {0.015, -0.0225},  {0.0075, -0.015},  {0.0075, 0.015},   {0.015, 0.0225},   {0.015, 0.05},
      {-0.015, 0.05}};
  ASSERT_EQ(outline.size(), expected.size());
  for (std::size_t i = 0; i < outline.size(); ++i) {
    EXPECT_NEAR(outline[i].x(), expected[i].x(), 1e-12) << i;
    EXPECT_NEAR(outline[i].y(), expected[i].y(), 1e-12) << i;
  }
  // The arc at a gauge runs from (x - 0.03, y - e) through (x, y) to (x + 0.03, y - e).
  const std::vector<QPointF> arc = MomentArc(0.0, -0.15, -1.0);
  ASSERT_EQ(arc.size(), 41u);
  EXPECT_NEAR(arc.front().x(), -0.03, 1e-12);
  EXPECT_NEAR(arc.front().y(), -0.12, 1e-12);
  EXPECT_NEAR(arc[20].y(), -0.15, 1e-12);
  EXPECT_NEAR(arc.back().x(), 0.03, 1e-12);
  const std::vector<QPointF> head = MomentArcHead(0.0, -0.15, -1.0);
  EXPECT_NEAR(head[1].x(), 0.03, 1e-12);
  EXPECT_NEAR(head[1].y(), -0.12, 1e-12);
  EXPECT_NEAR(head[0].y(), -0.126, 1e-12);
}

}  // namespace

#include <QFile>
#include <filesystem>
#include <map>

#include "analysis/timeseries/timeseries_project.h"
#include "testing/qt_wait.h"

namespace {

std::string SectionBytes(TFormTimeSeriesMain* form) {
  TMyFileStream s;
  WriteTimeSeriesSection(s, form->ToProject(), MarelogVersion);
  return s.Bytes();
}

std::vector<std::vector<std::string>> Cells(const TSortListView* view) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < view->topLevelItemCount(); ++i) {
    std::vector<std::string> row;
    for (int c = 0; c < view->columnCount(); ++c)
      row.push_back(view->topLevelItem(i)->text(c).toStdString());
    rows.push_back(row);
  }
  return rows;
}

std::string FileBytes(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Two small files run once: the window a project is saved from.
TTimeSeriesComponent* RunTwoFiles(TShell& shell, TFormMain& main) {
  TTimeSeriesComponent* component = OpenFromSideBar(main);
  if (!component) return nullptr;
  TFormTimeSeriesMain* form = component->Form;
  form->NumberOfProcessors = 2;
  component->TakeQueuedDataFiles(
      {WriteSea(shell.dir, "sea1.dat", 0.01), WriteSea(shell.dir, "sea2.dat", 0.02)});
  // The sea bed slope is not typed: after the files were added it reads 0 and the run starts.
  EXPECT_EQ(form->Edit(C::EditSeaBedSlope)->text(), "0");
  Type(form->Edit(C::EditSampleFreq), "20");
  Type(form->Edit(C::EditGauge1CoulumnNo), "1;2");
  Type(form->Edit(C::EditGauge1CalibCoef), "X");
  Type(form->Edit(C::EditWaterDepth), "0.5;0.6");
  form->Model.Inputs.ProjectInfoRemarks = {"a, b", "second"};
  form->ButtonStartCalcClick();
  EXPECT_TRUE(WaitFinished(form));
  return component;
}

TEST(TimeSeriesComponent, ProjectSavedAfterARunReopensUnchangedFromTheMainWindowsOpen) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TTimeSeriesComponent* first = RunTwoFiles(shell, main);
  ASSERT_NE(first, nullptr);
  TFormTimeSeriesMain* a = first->Form;
  ASSERT_TRUE(a->GroupBoxOutputFreqDomainAnalysis->isVisibleTo(a))
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());
  ASSERT_EQ(a->ListViewFreqDomain->topLevelItemCount(), 4);
  a->PageControl2->setCurrentIndex(1);
  // Sorted by the channel column, descending: the reopened table keeps that order.
  a->ListViewTimeDomain->ColumnClick(2);
  a->ListViewTimeDomain->ColumnClick(2);
  ASSERT_EQ(a->ListViewTimeDomain->SortColumnAscDesc, -1);
  // The time chart's choices: the joint distribution with its own grid, the (H/Hs)² axis.
  TFormTimeSeriesTimeChart* chart = a->TimeChart;
  chart->ComboBoxXAxisTimeDomain->setCurrentIndex(1);
  chart->ComboBoxTimeDomainGraphType->setCurrentIndex(1);
  chart->ComboBoxTimeDomainSelectDataFileChange();
  chart->CheckBoxTimeDomainAutomaticGridSize->setChecked(false);
  chart->CheckBoxTimeDomainAutomaticGridSizeClick();
  chart->EditTimeDomainPeriodInc->setText("0.25");
  chart->EditTimeDomainHeightInc->setText("0.02");

  auto dialogs = std::make_shared<TScriptedDialogs>();
  main.SetFileDialogs(dialogs);
  const std::string path = (shell.dir / "sea.MGP").string();
  dialogs->SaveResults = {QString::fromStdString(path)};
  ASSERT_TRUE(main.FileSaveAsProjectExecute(first));
  EXPECT_EQ(first->ProjectFileName(), path);
  EXPECT_EQ(FileBytes(path).substr(8, 16), "Marelog3 Project");

  // What the saved window shows, before it is reopened in place of itself.
  const std::string section = SectionBytes(a);
  const auto freqCells = Cells(a->ListViewFreqDomain), timeCells = Cells(a->ListViewTimeDomain);
  const TDynamicVectorString files = a->Model.Inputs.Files;
  const TDynamicMatrixString calib = a->Model.Inputs.Gauge1CalibFunction;
  const std::int32_t offsetItem = a->ComboBoxOffsetAdjustment->currentIndex();
  std::map<C, QString> texts;
  for (const auto& [control, edit] : a->Edits) texts[control] = edit->text();

  dialogs->OpenResult = {QString::fromStdString(path)};
  shell.prompt.Answers = {TPromptAnswer::Yes};  // reopen it without saving
  main.FileOpenProjectExecute();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(main.ComponentWindows().size(), 1u)
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());
  auto* second = dynamic_cast<TTimeSeriesComponent*>(main.ComponentWindows()[0]);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  EXPECT_EQ(second->windowTitle().toStdString(), "Time Series Analysis - " + path);
  TFormTimeSeriesMain* b = second->Form;
  EXPECT_EQ(b->ProjectState.ProjectVersion, MarelogVersion);

  // Inputs, file list, options, results and what the result side shows: the same section.
  EXPECT_TRUE(SectionBytes(b) == section);
  EXPECT_EQ(b->Model.Inputs.Files, files);
  EXPECT_EQ(b->Model.Inputs.WaterDepth, (TDynamicMatrix{{0.5, 0.6}, {0.5, 0.6}}));
  EXPECT_EQ(b->Model.Inputs.Gauge1CalibFunction, calib);
  EXPECT_EQ(b->Model.Inputs.ProjectInfoRemarks[0], "a, b");
  for (const auto& [control, text] : texts)
    EXPECT_EQ(b->Edit(control)->text(), text) << b->Edit(control)->objectName().toStdString();
  EXPECT_EQ(b->ComboBoxDataTypeToAnalyse->currentIndex(), 0);
  EXPECT_EQ(b->ComboBoxOffsetAdjustment->currentIndex(), offsetItem);
  // The tables are filled from the stored records, without a run.
  EXPECT_FALSE(b->Running());
  EXPECT_TRUE(b->GroupBoxOutputFreqDomainAnalysis->isVisibleTo(b));
  EXPECT_TRUE(b->GroupBoxOutputTimeDomainAnalysis->isVisibleTo(b));
  EXPECT_EQ(b->PageControl2->currentIndex(), 1);
  EXPECT_EQ(b->ListViewTimeDomain->SortColumn, 2);
  EXPECT_EQ(b->ListViewTimeDomain->SortColumnAscDesc, -1);
  EXPECT_EQ(Cells(b->ListViewFreqDomain), freqCells);
  EXPECT_EQ(Cells(b->ListViewTimeDomain), timeCells);
  EXPECT_TRUE(b->DetailsButtons[C::EditSampleFreq]->isVisibleTo(b));
  // The time chart comes back as it was shown, drawn with the stored grid.
  TFormTimeSeriesTimeChart* again = b->TimeChart;
  EXPECT_EQ(again->ComboBoxTimeDomainGraphType->currentIndex(), 1);
  EXPECT_EQ(again->ComboBoxXAxisTimeDomain->currentIndex(), 1);
  EXPECT_FALSE(again->CheckBoxTimeDomainAutomaticGridSize->isChecked());
  EXPECT_EQ(again->EditTimeDomainPeriodInc->text(), "0.25");
  EXPECT_EQ(again->EditTimeDomainHeightInc->text(), "0.02");
  EXPECT_DOUBLE_EQ(again->PeriodIncrement(), 0.25);
  EXPECT_DOUBLE_EQ(again->HeightIncrement(), 0.02);
  EXPECT_EQ(again->ChartTimeDomain->ChartTitle(), "Joint Distribution of Wave Height and Period");

  // Nothing changed since the open, and looking at the window changes nothing either:
  // maximised, other tabs shown, closing asks no question.
  EXPECT_FALSE(second->HasUnsavedChanges());
  second->parentWidget()->showMaximized();
  QCoreApplication::processEvents();
  for (QTabWidget* tabs : {b->PageControl1, b->PageControl2})
    for (int i = tabs->count() - 1; i >= 0; --i) {
      tabs->setCurrentIndex(i);
      QCoreApplication::processEvents();
    }
  EXPECT_FALSE(second->HasUnsavedChanges());
  const std::size_t asked = shell.prompt.Messages.size();
  EXPECT_TRUE(second->parentWidget()->close());
  EXPECT_EQ(shell.prompt.Messages.size(), asked);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Ctrl+S after a run rewrites the project under its name, as the menu's Save does.
TEST(TimeSeriesComponent, CtrlSAfterARunRewritesTheProject) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  TTimeSeriesComponent* w = RunTwoFiles(shell, main);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->Form->GroupBoxOutputFreqDomainAnalysis->isVisibleTo(w->Form));
  auto dialogs = std::make_shared<TScriptedDialogs>();
  main.SetFileDialogs(dialogs);
  const std::string path = (shell.dir / "keyed.MGP").string();
  dialogs->SaveResults = {QString::fromStdString(path)};
  ASSERT_TRUE(main.FileSaveAsProjectExecute(w));
  const std::string saved = FileBytes(path);
  ASSERT_FALSE(saved.empty());
  std::filesystem::remove(path);
  w->Form->ButtonStartCalc->setFocus();
  QTest::keyClick(w->Form->ButtonStartCalc, Qt::Key_S, Qt::ControlModifier);
  QCoreApplication::processEvents();
  ASSERT_TRUE(std::filesystem::exists(path)) << "Ctrl+S saved nothing";
  EXPECT_EQ(FileBytes(path).substr(8, 16), "Marelog3 Project");
  EXPECT_TRUE(dialogs->SaveResults.empty()) << "no Save As dialog was asked for";
}

TEST(TimeSeriesComponent, OpeningAProjectWhoseShownEntryFailedShowsNoMessage) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TTimeSeriesComponent* first = RunTwoFiles(shell, main);
  ASSERT_NE(first, nullptr);
  // The first entry's analyses failed: the charts of that entry have nothing to draw.
  for (auto& ch :
       first->Form->Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[0]) {
    ch.SuccesfullFreqDomain = false;
    ch.SuccesfullTimeDomain = false;
  }
  auto dialogs = std::make_shared<TScriptedDialogs>();
  main.SetFileDialogs(dialogs);
  const std::string path = (shell.dir / "failed.MGP").string();
  dialogs->SaveResults = {QString::fromStdString(path)};
  ASSERT_TRUE(main.FileSaveAsProjectExecute(first));
  first->CloseWithoutSave = true;
  ASSERT_TRUE(first->parentWidget()->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const std::size_t before = shell.prompt.Messages.size();
  dialogs->OpenResult = {QString::fromStdString(path)};
  main.FileOpenProjectExecute();
  QCoreApplication::processEvents();
  ASSERT_EQ(main.ComponentWindows().size(), 1u);
  for (std::size_t k = before; k < shell.prompt.Messages.size(); ++k)
    EXPECT_EQ(shell.prompt.Messages[k].find("not successfully performed"), std::string::npos)
        << shell.prompt.Messages[k];
  auto* second = dynamic_cast<TTimeSeriesComponent*>(main.ComponentWindows()[0]);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->Form->ButtonStartCalc->isEnabled());
}

TEST(TimeSeriesComponent, AFailedSaveKeepsTheOldFileAndTheWindow) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TTimeSeriesComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  TFormTimeSeriesMain* form = component->Form;
  component->TakeQueuedDataFiles(
      {WriteSea(shell.dir, "sea1.dat", 0.01), WriteSea(shell.dir, "sea2.dat", 0.02)});
  auto dialogs = std::make_shared<TScriptedDialogs>();
  main.SetFileDialogs(dialogs);
  const std::string path = (shell.dir / "p.MGP").string();
  dialogs->SaveResults = {QString::fromStdString(path)};
  ASSERT_TRUE(main.FileSaveAsProjectExecute(component));
  const std::string saved = FileBytes(path);
  ASSERT_FALSE(saved.empty());

  // A per-file list that lost an entry makes the write fail half-way.
  Type(form->Edit(C::EditSampleFreq), "25");
  form->Model.Inputs.HeadLineNo.pop_back();
  shell.prompt.Answers = {TPromptAnswer::Yes};  // "Do you want to save changes to the project?"
  QWidget* frame = component->parentWidget();
  EXPECT_FALSE(frame->close());
  EXPECT_FALSE(component->IsClosed());
  EXPECT_TRUE(shell.prompt.Saw("Do you want to save changes to the project?"));
  EXPECT_EQ(FileBytes(path).substr(8, 16), "Marelog3 Project");
  // No temporary file is left beside the project.
  for (const auto& entry : std::filesystem::directory_iterator(shell.dir.path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  form->Model.Inputs.HeadLineNo.push_back(0);
  component->CloseWithoutSave = true;
  EXPECT_TRUE(frame->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TimeSeriesComponent, NewerAndDamagedProjectsFromTheMainWindow) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TTimeSeriesProject p;
  DefaultMoreOptions(p.Model.Options);
  p.Edits.LengthScale = "2";
  const std::string newer = (shell.dir / "newer.MGP").string();
  WriteBytes(newer, TimeSeriesProjectBytes(p, 3.9, newer));
  const std::string before = FileBytes(newer);
  main.FileOpen(newer);
  QCoreApplication::processEvents();
  ASSERT_EQ(main.ComponentWindows().size(), 1u);
  auto* w = dynamic_cast<TTimeSeriesComponent*>(main.ComponentWindows()[0]);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Form->Edit(C::EditLengthScale)->text(), "2");
  // Saving over the newer file asks first; No writes nothing.
  shell.prompt.Answers = {TPromptAnswer::No};
  EXPECT_THROW(w->SaveProject(newer, 0), ESaveDeclined);
  EXPECT_TRUE(shell.prompt.Saw("The existing file is saved with version 3.9 of Marelog"));
  EXPECT_EQ(FileBytes(newer), before);
  w->CloseWithoutSave = true;
  w->parentWidget()->close();
  QCoreApplication::processEvents();

  // A file cut short: the format error, and the window closes without the save question.
  const std::string cut = (shell.dir / "cut.MGP").string();
  const std::string bytes = TimeSeriesProjectBytes(p, MarelogVersion, cut);
  WriteBytes(cut, bytes.substr(0, bytes.size() - 7));
  shell.prompt.Messages.clear();
  main.FileOpen(cut);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shell.prompt.Saw("Error in file format."));
  EXPECT_FALSE(shell.prompt.Saw("Do you want to save changes"));
  for (TComponentWindow* c : main.ComponentWindows()) EXPECT_TRUE(c->IsClosed());
}

}  // namespace
