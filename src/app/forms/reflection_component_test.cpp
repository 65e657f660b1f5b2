#include "app/forms/reflection_component.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <random>

#include "analysis/reflection/forms/form_reflection_main.h"
#include "analysis/reflection/reflection_open_in.h"
#include "analysis/reflection/reflection_test_support.h"
#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/comma_locale.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "ui/charts/chart.h"
#include "ui/forms/sort_list_view.h"

namespace {

using marelog::testing::TempDir;

// An irregular sea of a few components, partly reflected, at three gauges 0, 0.3 and 0.7 m.
std::string WriteSea(const TempDir& dir, const std::string& name, unsigned seed) {
  reflection_test::TWaveField w;
  w.BinBlock = 2048;
  w.Kr = 0.4;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> phase(-3.0, 3.0);
  for (int bin = 60; bin <= 120; bin += 3) w.Components.push_back({bin, 0.01, phase(rng)});
  const TDynamicMatrix rows = w.Records({0.3, 0.7}, 2048);
  const std::string path = (dir / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const marelog::testing::TCNumbersInThisThread cNumbers;  // the fixture's numbers with '.'
  for (std::size_t j = 0; j < rows[0].size(); ++j)
    std::fprintf(f, "%.6f\t%.6f\t%.6f\r\n", rows[0][j], rows[1][j], rows[2][j]);
  std::fclose(f);
  return path;
}

::testing::AssertionResult WaitFinished(TFormReflectionMain* form, QSignalSpy& spy) {
  ::testing::AssertionResult ended =
      marelog::testing::QtWaitUntil([&] { return !form->Running(); }, "the analysis to end");
  if (ended && spy.count() == 0) return ::testing::AssertionFailure() << "no signal of the end";
  return ended;
}

// The program's settings in a temporary folder and the reflection component registered, for
// the life of a test.
struct TReflectionShell {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TReflectionShell() {
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterReflectionComponent();
  }
  ~TReflectionShell() {
    RegisterComponentFactory(TComponentKind::ReflectionAnalysis, {});
    OpenInReflectionAnalysisHook() = {};
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

TEST(ReflectionComponent, RunsFilesFromTheSideBarStopsAndRefusesToCloseWhileRunning) {
  TReflectionShell shell;
  TempDir& dir = shell.dir;
  TRecordingPrompt& prompt = shell.prompt;
  {
    TFormMain main(TMainWindowOptions{false});
    main.show();
    QAction* action =
        main.NewCalcActions[static_cast<std::size_t>(TComponentKind::ReflectionAnalysis)];
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(main.ComponentWindows().size(), 1u);
    auto* component = dynamic_cast<TReflectionComponent*>(main.ComponentWindows()[0]);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->windowTitle(), "Reflection Analysis - Noname");
    TFormReflectionMain* form = component->Form;
    // The window's Calculation and Report menus are in the main menu bar while it is active.
    for (QMenu* m : std::initializer_list<QMenu*>{form->Run1, form->Project1})
      EXPECT_TRUE(main.menuBar()->actions().contains(m->menuAction())) << m->title().toStdString();
    form->NumberOfProcessors = 2;

    std::vector<std::string> files;
    for (unsigned k = 0; k < 3; ++k)
      files.push_back(WriteSea(dir, "sea" + std::to_string(k) + ".dat", k + 1));
    component->TakeQueuedDataFiles(files);
    ASSERT_EQ(form->Inputs.NoDataFiles, 3);
    auto type = [](QLineEdit* e, const char* text) {
      e->setText(text);
      e->editingFinished();
    };
    type(form->EditSampleFreq, "20");
    type(form->EditWaterDepth, "0.5");
    for (int g = 0; g < 3; ++g) {
      form->ArrayEditGaugeCoulumnNo[g]->setText(QString::number(g + 1));
      form->EditGaugeCoulumnNoExit(g);
      form->ArrayEditGaugeCalibCoef[g]->setText("X");
      form->EditGaugeCalibCoefExit(g);
    }
    type(form->ArrayEditDistGauge1ToGaugeN[0], "0.3");
    type(form->ArrayEditDistGauge1ToGaugeN[1], "0.7");

    QSignalSpy finished(form, &TFormReflectionMain::CalculationFinished);
    QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
    ASSERT_TRUE(form->Running()) << (prompt.Messages.empty() ? "" : prompt.Messages.back());
    EXPECT_FALSE(form->ComboBoxWaveType->isEnabled());
    EXPECT_FALSE(form->CheckBoxNonLinearOptimized->isEnabled());
    EXPECT_FALSE(form->ButtonAdvancedOptions->isEnabled());
    EXPECT_TRUE(form->EditSampleFreq->isReadOnly());
    EXPECT_TRUE(form->ArrayEditGaugeCoulumnNo[0]->isReadOnly());
    EXPECT_FALSE(form->ButtonStartCalc->isEnabled());
    // Closing is refused while the run is alive, also without the save question.
    QWidget* sub = component->parentWidget();
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->close());
    component->CloseWithoutSave = true;
    EXPECT_FALSE(sub->close());
    component->CloseWithoutSave = false;
    EXPECT_TRUE(prompt.Saw("Calculation is running. You need manually to stop the calculation"));

    ASSERT_TRUE(WaitFinished(form, finished));
#ifdef MARELOG_TEST_ARTEFACT_DIR
    // The window after a run, kept for a person to look at.
    QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
    main.resize(1280, 900);
    sub->resize(1000, 760);
    QCoreApplication::processEvents();
    EXPECT_TRUE(main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/reflection-window.png"));
#endif
    // The Table tabs show both tables.
    form->PageControl1->setCurrentIndex(1);
    form->PageControl2->setCurrentIndex(1);
    QCoreApplication::processEvents();
    ExpectShownWithHeight({form->ListViewFreqDomain, form->ListViewTimeDomain});
#ifdef MARELOG_TEST_ARTEFACT_DIR
    EXPECT_TRUE(
        main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/reflection-window-tables.png"));
#endif
    form->PageControl1->setCurrentIndex(0);
    form->PageControl2->setCurrentIndex(0);
    EXPECT_TRUE(form->ComboBoxWaveType->isEnabled());
    EXPECT_FALSE(form->EditSampleFreq->isReadOnly());
    ASSERT_EQ(form->ReflectionAnalysisIrregularResultsOutputArray.size(), 3u);
    for (const auto& out : form->ReflectionAnalysisIrregularResultsOutputArray) {
      EXPECT_TRUE(out.SuccesfullFreqDomain) << out.ErrorStrFreqDomain;
      EXPECT_GT(out.SpectralI.Hm0, 0.0);
    }
    // Two rows per file: incident and reflected.
    EXPECT_EQ(form->ListViewFreqDomain->topLevelItemCount(), 6);
    EXPECT_EQ(form->ListViewFreqDomain->topLevelItem(1)->text(1), "Reflected");
    EXPECT_EQ(form->ComboBoxSpectraSelectDataFile->count(), 3);
    EXPECT_GT(form->ChartFreqDomain->Series(0)->Count(), 0u);
    EXPECT_GT(form->ChartTimeDomain->Series(0)->Count(), 0u);
    EXPECT_TRUE(form->LabelStatusBar1->text().startsWith("Calculation Finished in "));

    // Nothing changed: every file keeps its results without a worker.
    const double hm0 = form->ReflectionAnalysisIrregularResultsOutputArray[1].SpectralI.Hm0;
    form->ButtonStartCalcClick();
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(form->ReflectionAnalysisIrregularResultsOutputArray[1].SpectralI.Hm0, hm0);

    // Stop mid-run: the previous run's records and results are in place again.
    form->Options.DensityDefault = 1025.0;
    form->ButtonStartCalcClick();
    ASSERT_TRUE(form->Running());
    form->ButtonStopCalcClick();
    ASSERT_TRUE(WaitFinished(form, finished));
    EXPECT_EQ(form->LabelStatusBar1->text(), "Calculation Terminated");
    ASSERT_EQ(form->ReflectionAnalysisResultsInputArray.size(), 3u);
    EXPECT_EQ(form->ReflectionAnalysisResultsInputArray[0].Density, 1000.0);
    EXPECT_EQ(form->ReflectionAnalysisIrregularResultsOutputArray[1].SpectralI.Hm0, hm0);
    EXPECT_TRUE(form->ButtonStartCalc->isEnabled());

    // The project saves from the main window and opens again in a new window. The results of
    // the first run come back at once (unchanged inputs) and are shown again.
    form->Options.DensityDefault = 1000.0;
    form->ButtonStartCalcClick();
    ASSERT_FALSE(form->Running());
    ASSERT_FALSE(form->GroupBoxOutputFreqDomainAnalysis->isHidden());
    const std::string project = (dir / "p.MGP").string();
    component->SetProjectFileName(project);
    ASSERT_TRUE(main.FileSaveProjectExecute(component));
    component->CloseWithoutSave = true;
    EXPECT_TRUE(sub->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    main.FileOpen(project);
    QCoreApplication::processEvents();
    ASSERT_EQ(main.ComponentWindows().size(), 1u);
    auto* opened = dynamic_cast<TReflectionComponent*>(main.ComponentWindows()[0]);
    ASSERT_NE(opened, nullptr);
    TFormReflectionMain* again = opened->Form;
    EXPECT_EQ(again->Inputs.NoDataFiles, 3)
        << (prompt.Messages.empty() ? "" : prompt.Messages.back());
    ASSERT_EQ(again->ReflectionAnalysisIrregularResultsOutputArray.size(), 3u);
    EXPECT_EQ(again->ReflectionAnalysisIrregularResultsOutputArray[1].SpectralI.Hm0, hm0);
    EXPECT_EQ(again->ListViewFreqDomain->topLevelItemCount(), 6);
    EXPECT_FALSE(again->GroupBoxOutputFreqDomainAnalysis->isHidden());
    EXPECT_GT(again->ChartFreqDomain->Series(0)->Count(), 0u);
    EXPECT_EQ(again->EditSampleFreq->text(), "20");
    // Opened and only looked at (maximised, every tab shown): nothing to save.
    EXPECT_FALSE(opened->HasUnsavedChanges());
    opened->parentWidget()->showMaximized();
    QCoreApplication::processEvents();
    for (QTabWidget* tabs : {again->PageControl1, again->PageControl2})
      for (int i = tabs->count() - 1; i >= 0; --i) {
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
      }
    EXPECT_FALSE(opened->HasUnsavedChanges());
    // Step through the files and graph types, save both charts and a table as text.
    for (int f = 0; f < 3; ++f) {
      again->ComboBoxSpectraSelectDataFile->setCurrentIndex(f);
      again->ComboBoxSpectraSelectDataFileChange();
      again->ComboBoxTimedomainSelectDataFile->setCurrentIndex(f);
      again->ComboBoxTimeDomainSelectDataFileChange();
      for (int g = 0; g < 4; ++g) {
        again->ComboBoxTimeDomainGraphType->setCurrentIndex(g);
        again->ComboBoxTimeDomainGraphTypeChange();
      }
    }
    EXPECT_FALSE(opened->HasUnsavedChanges());  // files and graphs looked at, nothing changed
    std::string chosen;
    again->ChooseSaveFile = [&](const TSaveFileRequest&) { return TSaveFileChoice{chosen, 0}; };
    chosen = (dir / "freq.png").string();
    again->SaveChartAsClick(true);
    chosen = (dir / "time.png").string();
    again->SaveChartAsClick(false);
    EXPECT_GT(std::filesystem::file_size(dir / "freq.png"), 0u);
    EXPECT_GT(std::filesystem::file_size(dir / "time.png"), 0u);
    chosen = (dir / "table.txt").string();
    again->HideRowsClick(true, true);
    again->SaveTableAsClick(true);
    {
      std::ifstream in(dir / "table.txt", std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      EXPECT_NE(text.find("Reflected"), std::string::npos);
      EXPECT_EQ(text.find("Incident"), std::string::npos);  // hidden rows are not saved
      EXPECT_NE(text.find("Amp. refl. coef."), std::string::npos);
    }
    // The report: enabled with the results; a range beyond the (shrunk) file list shows a
    // message instead of a report; otherwise it is built once and written as text.
    EXPECT_TRUE(again->MainMenuPreviewReport->isEnabled());
    EXPECT_TRUE(opened->ReportPreviewEnabled());
    again->ProjectReportRangeStart = 5;
    again->ProjectReportRangeEnd = 10;
    EXPECT_FALSE(again->MakeReport());
    EXPECT_TRUE(prompt.Saw("There are no data files in the report range"));
    again->ProjectReportRangeStart = 2;
    ASSERT_TRUE(again->MakeReport());
    EXPECT_TRUE(again->ReportDone());
    chosen = (dir / "report.txt").string();
    again->MainMenuSaveReportAsTextClick();
    EXPECT_GT(std::filesystem::file_size(dir / "report.txt"), 0u);
    chosen = (dir / "table2.txt").string();
    EXPECT_EQ(again->DefaultTableDir, (dir / "x").parent_path().string() + "/");
    opened->CloseWithoutSave = true;
    EXPECT_TRUE(opened->parentWidget()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Esc closes the window's sub-window through its save question, never the main window.
TEST(ReflectionComponent, EscapeClosesTheSubWindowAndLeavesTheMainWindowOpen) {
  TReflectionShell shell;
  TRecordingPrompt& prompt = shell.prompt;
  {
    TFormMain main(TMainWindowOptions{false});
    main.show();
    main.NewCalcActions[static_cast<std::size_t>(TComponentKind::ReflectionAnalysis)]->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(main.ComponentWindows().size(), 1u);
    auto* component = dynamic_cast<TReflectionComponent*>(main.ComponentWindows()[0]);
    ASSERT_NE(component, nullptr);
    ASSERT_NE(qobject_cast<QMdiSubWindow*>(component->parentWidget()), nullptr);
    // Cancel: the window stays.
    prompt.Answers = {TPromptAnswer::Cancel};
    QTest::keyClick(component->Form, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(prompt.Saw("Do you want to save changes to the project?"));
    EXPECT_EQ(main.ComponentWindows().size(), 1u);
    EXPECT_TRUE(main.isVisible());
    // No: the sub-window closes without saving; the main window stays open.
    prompt.Messages.clear();
    prompt.Answers = {TPromptAnswer::No};
    const std::string title = component->windowTitle().toStdString();
    QTest::keyClick(component->Form, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(prompt.Messages.size(), 1u);
    // The question names the window and its project.
    EXPECT_EQ(prompt.Messages[0], "Do you want to save changes to the project?\r\r" + title);
    EXPECT_NE(title.find("Reflection Analysis - "), std::string::npos);
    EXPECT_TRUE(main.ComponentWindows().empty());
    EXPECT_TRUE(main.isVisible());
  }
}

// Files handed over with their gauges (from the time series result tables) open in a new
// window: every file with its own channels, as many gauges as the file with the fewest (at most
// ten), and per gauge the common channel or "See Details".
TEST(ReflectionComponent, FilesHandedOverWithGaugesShowTheGaugesAllFilesHave) {
  TReflectionShell shell;
  TempDir& dir = shell.dir;
  {
    TFormMain main(TMainWindowOptions{false});
    main.show();
    auto file = [](const std::string& name, TDynamicVectorInteger channels) {
      TTimeSeriesHandOverFile f;
      f.FileName = name;
      f.TestParameters.FileName = name;
      for (std::int32_t c : channels) f.CalibFunction.push_back(c == 4 ? "2*X" : "1*X");
      f.ChannelNo = std::move(channels);
      f.WaterDepth = {0.6};
      f.SeaBedSlope = {0.02};
      f.SampleFreq = 40.0;
      f.LengthScale = 1.0;
      f.WavePeriod1 = 1.2;
      return f;
    };
    auto open = [&main](const TReflectionHandOver& h) -> TFormReflectionMain* {
      OpenInReflectionAnalysisHook()(h);
      QCoreApplication::processEvents();
      auto* c = dynamic_cast<TReflectionComponent*>(main.ComponentWindows().back());
      return c ? c->Form : nullptr;
    };
    // Three channels of one file and four of another.
    TFormReflectionMain* F = open(ReflectionHandOverOfFiles(
        {file((dir / "a.dat").string(), {1, 2, 3}), file((dir / "b.dat").string(), {1, 4, 3, 5})},
        true, true));
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->parentWidget()->windowTitle(), "Reflection Analysis - Noname");
    EXPECT_EQ(F->Inputs.NoDataFiles, 2);
    EXPECT_EQ(F->Inputs.NoGauges, 3);
    EXPECT_EQ(F->EditNoGauges->text(), "3");
    EXPECT_EQ(F->Inputs.GaugeChannelNo, (TDynamicMatrixInteger{{1, 2, 3}, {1, 4, 3}}));
    ASSERT_EQ(F->ArrayEditGaugeCoulumnNo.size(), 3u);
    EXPECT_EQ(F->ArrayEditGaugeCoulumnNo[0]->text(), "1");
    EXPECT_EQ(F->ArrayEditGaugeCoulumnNo[1]->text(), "See Details");
    EXPECT_EQ(F->ArrayEditGaugeCoulumnNo[2]->text(), "3");
    EXPECT_EQ(F->ArrayEditGaugeCalibCoef[1]->text(), "See Details");
    EXPECT_EQ(F->ArrayEditGaugeCalibCoef[2]->text(), "1*X");
    EXPECT_EQ(F->EditDataFiles->text(), "2 files selected");
    EXPECT_EQ(F->EditSampleFreq->text(), "40");
    EXPECT_EQ(F->EditWaterDepth->text(), "0.6");
    EXPECT_EQ(F->EditSeabedSlope->text(), "0.02");
    EXPECT_EQ(F->EditRegularWavePeriod1->text(), "1.2");
    EXPECT_EQ(F->Inputs.WavePeriod1, (TDynamicVector{1.2, 1.2}));
    EXPECT_EQ(F->ProjectReportRangeEnd, 2);
    // The distances between the gauges are left to the user.
    EXPECT_EQ(F->Inputs.DistanceGauges1N, (TDynamicMatrix{{0.0, 0.0}, {0.0, 0.0}}));
    // Twelve channels of one file: ten gauges, the first ten channels.
    TDynamicVectorInteger twelve;
    for (std::int32_t c = 1; c <= 12; ++c) twelve.push_back(c + 1);
    F = open(ReflectionHandOverOfFiles({file((dir / "c.dat").string(), twelve)}, true, false));
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->EditNoGauges->text(), "10");
    ASSERT_EQ(F->ArrayEditGaugeCoulumnNo.size(), 10u);
    for (std::size_t g = 0; g < 10; ++g)
      EXPECT_EQ(F->ArrayEditGaugeCoulumnNo[g]->text().toStdString(), std::to_string(g + 2));
    EXPECT_EQ(F->EditDataFiles->text().toStdString(), (dir / "c.dat").string());
    // Regular waves: the seabed slope edit keeps its own text.
    EXPECT_NE(F->EditSeabedSlope->text(), "0.02");
    for (TComponentWindow* w : main.ComponentWindows()) w->CloseWithoutSave = true;
    for (TComponentWindow* w : main.ComponentWindows())
      if (w->parentWidget()) w->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
