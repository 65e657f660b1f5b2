// The sea synthesis names a local "signals": it comes before the Qt headers.
#include "analysis/directional/directional_test_sea.h"
// clang-format off
#include "app/forms/directional_component.h"
// clang-format on

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <numbers>

#include "analysis/directional/forms/directional_rose_plot.h"
#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "analysis/directional/forms/form_wave_analysis_3d_dialogs.h"
#include "analysis/directional/gauge_setup_file.h"
#include "analysis/reflection/reflection_open_in.h"
#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/reflection_component.h"
#include "app/forms/shell_test_support.h"
#include "datafiles/ascii_samples.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/forms/export_all_dialog.h"
#include "ui/forms/sort_list_view.h"

namespace {

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using namespace directional_test;

// A cos-2s sea of 4096 samples at 10 Hz at the five gauges of the star array.
std::string WriteSea(const TempDir& dir, const std::string& name, std::uint32_t seed) {
  TSea sea;
  sea.Samples = 4096;
  sea.Theta0 = 30.0 * std::numbers::pi / 180.0;
  sea.Seed = seed;
  const TDynamicMatrix records = Synthesise(sea, StarArray());
  const std::string file = (dir / name).string();
  std::atomic<double> progress{0.0};
  bool error = false;
  WriteAsciiDataFile(file, sea.SampleFreq, false, {}, records, progress, error);
  return file;
}

::testing::AssertionResult WaitFinished(TFormWaveAnalysis3D* form) {
  return marelog::testing::QtWaitUntil([&] { return !form->Running(); }, "the analysis to end",
                                       std::chrono::seconds(300));
}

// The text of one page of a PDF file (empty without pdftotext).
std::string PdfPageText(const std::string& pdf, int page) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (tool.isEmpty()) return {};
  QProcess p;
  p.start(tool, {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                 QString::number(page), QString::fromStdString(pdf), QStringLiteral("-")});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

void Type(QLineEdit* e, const char* text) {
  e->setText(text);
  emit e->editingFinished();
}

TEST(DirectionalComponent, FromTheSideBarThroughARunChartsExportsAndTheProject) {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
  DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
  RegisterDirectionalComponent();
  RegisterReflectionComponent();
  {
    TFormMain main(TMainWindowOptions{false});
    main.show();
    QAction* action = main.NewCalcActions[static_cast<std::size_t>(TComponentKind::WaveAnalysis3D)];
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(main.ComponentWindows().size(), 1u);
    auto* component = dynamic_cast<TDirectionalComponent*>(main.ComponentWindows()[0]);
    ASSERT_NE(component, nullptr);
    TFormWaveAnalysis3D* form = component->Form;
    // The window's Calculation and Report menus are in the main menu bar while it is active.
    for (QMenu* m : std::initializer_list<QMenu*>{form->Run1, form->Report1})
      EXPECT_TRUE(main.menuBar()->actions().contains(m->menuAction())) << m->title().toStdString();
    // A fresh window: no files, length scale 1, points to skip 0, the built-in options.
    EXPECT_EQ(form->EditLengthScale->text(), "1");
    EXPECT_EQ(form->EditPointsToSkipStart->text(), "0");
    EXPECT_EQ(form->Options.OverlapDefault, 0.2);
    EXPECT_FALSE(form->ButtonDetails5->isVisible());
    EXPECT_EQ(form->MainMenuStartCalculation->shortcut(), QKeySequence("F5"));

    // Two synthetic files, gauges from a G3D file.
    component->TakeQueuedDataFiles({WriteSea(dir, "sea1.txt", 1), WriteSea(dir, "sea2.txt", 2)});
    ASSERT_EQ(form->Inputs.NoDataFiles, 2);
    EXPECT_TRUE(form->ButtonDetails5->isVisibleTo(form));
    EXPECT_EQ(form->EditDataFiles->text(), "2 files selected");
    std::vector<TGaugeSetupCells> rows;
    const WaveGaugeRecordArray star = StarArray();
    // The file's numbers are written as the program writes them, in every locale (std::to_string
    // writes a decimal comma under a comma locale).
    for (std::size_t g = 0; g < star.size(); ++g)
      rows.push_back({std::to_string(g + 1), "00", FloatToStrGeneral(star[g].XCoord),
                      FloatToStrGeneral(star[g].YCoord), "0", "1.0*X"});
    const std::string g3d = (dir / "star.g3d").string();
    WriteGaugeSetupFile(g3d, rows);
    const WaveGaugeRecordArray gauges = ParseGaugeSetupText(ReadFileBytes(g3d));
    form->Inputs.WaveGaugeSetup.assign(2, gauges);
    Type(form->EditSampleFreq, "10");
    Type(form->EditWaterDepth, "0.5");
    Type(form->EditNoHeadlines, "0");
    // After an edit F5 stays on Start: nothing runs.
    EXPECT_EQ(form->MainMenuStartCalculation->shortcut(), QKeySequence("F5"));
    EXPECT_TRUE(form->MainMenuStartCalculation->isEnabled());
    TDirectionalOptions& o = form->Options;
    o.DoMLMAnalysisDefault = false;
    o.AutomaticDataNoInFFTBlockDefault = false;
    o.DataNoInFFTBlockDefault = 256;
    o.BDMDirNoDefault = 36;
    o.BDM_u_initDefault = 1.0;
    o.OverlapDefault = 0.5;
    o.DoHighPassFiltfpDependentDefault = o.DoLowPassFiltfpDependentDefault = false;
    o.DoHighPassFiltfpIndependentDefault = o.DoLowPassFiltfpIndependentDefault = true;
    o.CutOffLowBoundLimitDefault = 0.3;
    o.CutOffTopBoundLimitDefault = 2.0;
    o.SystemDefault = 5;
    o.CustomIncLowerBoundDefault = -60;
    o.CustomIncUpperBoundDefault = 120;
    o.CustomReflLowerBoundDefault = 120;
    o.CustomReflUpperBoundDefault = 300;
    form->NumberOfProcessors = 2;

    QSignalSpy finished(form, &TFormWaveAnalysis3D::CalculationFinished);
    QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
    ASSERT_TRUE(form->Running()) << (prompt.Messages.empty() ? "" : prompt.Messages.back());
    EXPECT_EQ(form->EachCalcProgressBar.size(), 2u);
    EXPECT_EQ(form->MainMenuStopCalculation->shortcut(), QKeySequence("F5"));
    EXPECT_TRUE(form->EditSampleFreq->isReadOnly());
    // Closing is refused while the run is alive.
    QWidget* sub = component->parentWidget();
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->close());
    EXPECT_TRUE(prompt.Saw("Calculation is running"));
    ASSERT_TRUE(WaitFinished(form));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(form->LabelStatusBar1->text().startsWith("Calculation Finished in "));
    ASSERT_EQ(form->WaveAnalysis3DResultsOutputArray.size(), 2u);
    for (const auto& out : form->WaveAnalysis3DResultsOutputArray)
      EXPECT_TRUE(out.SuccesfullBDM) << out.ErrorStrBDM;
    const double theta = form->WaveAnalysis3DResultsOutputArray[0].BDM_teta_I2;
    EXPECT_NEAR(theta, 30.0, 8.0);
    EXPECT_FALSE(form->GroupBoxOutputBDM->isHidden());
    EXPECT_EQ(form->ListViewBDM->topLevelItemCount(), 4);
    EXPECT_EQ(form->ListViewBDM->topLevelItem(1)->text(1), "Reflected");

    // Every chart type of the first file, rendered.
    form->PageControlBDM->setCurrentIndex(1);
    main.resize(1400, 950);
    sub->resize(1300, 880);
    QCoreApplication::processEvents();
    EXPECT_GT(form->RoseBDM->CellCount(), 0u);  // the first view after a run is the rose
    const std::vector<std::pair<int, int>> views = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 1}, {3, 0}};
    for (const auto& [type, level] : views) {
      form->ComboBoxBDMGraphType->setCurrentIndex(type);
      form->ComboBoxGraphTypeChange(true);
      if (type == 0 || type == 2) {
        form->ComboBoxBDMLevel->setCurrentIndex(level);
        form->ComboBoxLevelChange(true);
      }
      const std::string png =
          (dir / ("chart" + std::to_string(type) + std::to_string(level) + ".png")).string();
      SaveChartToFile(form->ChartBDM, png, 800, 500);
      EXPECT_GT(ReadFileBytes(png).size(), 1000u) << png;
    }
    // The overlay of a standard spreading distribution on the overall spreading function.
    form->ExecDialog = [](QDialog* d) {
      if (auto* s = dynamic_cast<TFormAddStandardSpreadingDistribution*>(d)) {
        s->ComboBoxDistributionType->setCurrentIndex(0);
        s->EditMainDir->setText("30");
        s->EditSpreadingPar->setText("20");
        s->ButtonAddStandardSpreadingDistributionClick();
      }
    };
    form->AddStandardDistributionClick(true);
    EXPECT_EQ(form->TargetSpreadingBDM.Count(), 183u);
    // Exports of the shown file.
    form->ExportChartSeries(true, bdm_series::Surface, (dir / "s3d.txt").string());
    const std::string s3d = ReadFileBytes(dir / "s3d.txt");
    EXPECT_EQ(std::count(s3d.begin(), s3d.end(), '\n'), 128 * 36);
    form->ExportChartSeries(true, bdm_series::Incident, (dir / "inc.txt").string());
    const std::string inc = ReadFileBytes(dir / "inc.txt");
    EXPECT_EQ(std::count(inc.begin(), inc.end(), '\n'), 127);
    // Export Data for All Files: the 17 BDM kinds of both files into one folder; the shown
    // file's files equal the exports of the shown file.
    {
      int kinds = 0;
      form->ExecDialog = [&](QDialog* d) {
        auto* e = dynamic_cast<TFormExportDataAllFiles*>(d);
        ASSERT_NE(e, nullptr);
        kinds = e->ComboBoxDataToExport->count();
        e->EditOutputFolder->setText(QString::fromStdString((dir / "all").string()));
        for (int k = 0; k < kinds; ++k) {
          e->ComboBoxDataToExport->setCurrentIndex(k);
          QTest::mouseClick(e->ButtonExportData, Qt::LeftButton);
        }
      };
      form->ExportDataforAllFilesClick();
      EXPECT_EQ(kinds, 17);
      EXPECT_TRUE(prompt.Saw("Export to 2 files has been performed"));
      const std::string shown = form->ComboBoxBDMSelectDataFile->currentText().toStdString();
      EXPECT_EQ(ReadFileBytes(dir / "all" / (shown + "BDM_3DSpectrum.dat")), s3d);
      EXPECT_EQ(ReadFileBytes(dir / "all" / (shown + "BDM_IncidentSpectrum.dat")), inc);
      for (int k = 0; k < 2; ++k) {
        const std::string entry = form->ComboBoxBDMSelectDataFile->itemText(k).toStdString();
        const std::string spread =
            ReadFileBytes(dir / "all" / (entry + "BDM_NormalisedOverallSpreadingFunction.dat"));
        EXPECT_GT(std::count(spread.begin(), spread.end(), '\n'), 10) << entry;
      }
    }
    // The BDM report of the run: built once, then saved as PDF and as text from that build.
    EXPECT_TRUE(form->MainMenuPreviewReport->isEnabled());
    EXPECT_TRUE(form->MainMenuSaveReportAsPDF->isEnabled());
    EXPECT_FALSE(form->ReportDone);
    std::string chosen;
    form->ChooseSaveFile = [&chosen](const QString&, const QString&) { return chosen; };
    chosen = (dir / "bdm.pdf").string();
    form->MainMenuSaveReportAsPDFClick();
    ASSERT_TRUE(form->ReportDone) << (prompt.Messages.empty() ? "" : prompt.Messages.back());
    const TFormQReportWaveAnalysis3D_BDM* built = form->FormQReportWaveAnalysis3D_BDM.get();
    ASSERT_TRUE(std::filesystem::exists(chosen));
    const bool havePdfText = !QStandardPaths::findExecutable("pdftotext").isEmpty();
    if (havePdfText) {
      EXPECT_NE(PdfPageText(chosen, 1).find("1 of 2"), std::string::npos);
      EXPECT_NE(PdfPageText(chosen, 2).find("2 of 2"), std::string::npos);
    }
    chosen.clear();  // a cancelled text save writes nothing and keeps the built report
    form->MainMenuSaveReportAsTextClick();
    EXPECT_TRUE(form->ReportDone);
    chosen = (dir / "bdm.txt").string();
    form->MainMenuSaveReportAsTextClick();
    EXPECT_EQ(form->FormQReportWaveAnalysis3D_BDM.get(), built);
    EXPECT_FALSE(ReadFileBytes(chosen).empty());
    EXPECT_EQ(form->DefaultTableDir, dir.path().string() + "/");
    // A report range of files 2 to 5 in a window of two files covers file 2 only; OK in the
    // options dialog frees the built report, so the next command builds the new range.
    form->ExecDialog = [](QDialog* d) {
      auto* o = dynamic_cast<TFormQROptions3DWaveAnalysis*>(d);
      ASSERT_NE(o, nullptr);
      o->show();
      EXPECT_EQ(o->EditTestRangeEnd->text(), "2");
      o->EditTestRangeStart->setText("2");
      o->EditTestRangeEnd->setText("2");
      o->EditQROptionsProjectTitle->setText("Basin test");
      o->ButtonOKClick();
      o->hide();
    };
    form->MainMenuReportOptionsClick();
    EXPECT_FALSE(form->ReportDone);
    EXPECT_EQ(form->ProjectReportRangeStart, 2);
    EXPECT_EQ(form->Inputs.ProjectInfoTitle, (TDynamicVectorString{"Basin test", "Basin test"}));
    form->Inputs.ProjectReportRangeEnd = 5;
    chosen = (dir / "bdm2.pdf").string();
    form->MainMenuSaveReportAsPDFClick();
    EXPECT_TRUE(form->ReportDone);
    if (havePdfText) {
      const std::string page = PdfPageText(chosen, 1);
      EXPECT_NE(page.find("1 of 1"), std::string::npos) << page;
      EXPECT_NE(page.find("Basin test"), std::string::npos);
      EXPECT_NE(page.find("sea2"), std::string::npos);
    }
    form->ProjectReportRangeStart = 1;
    form->Inputs.ProjectReportRangeEnd = 2;
    form->FreeReport();
    EXPECT_FALSE(form->ReportDone);

#ifdef MARELOG_TEST_ARTEFACT_DIR
    form->ComboBoxBDMGraphType->setCurrentIndex(0);
    form->ComboBoxGraphTypeChange(true);
    form->ComboBoxBDMLevel->setCurrentIndex(1);
    form->ComboBoxLevelChange(true);
    QCoreApplication::processEvents();
    QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
    EXPECT_TRUE(main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/directional-window.png"));
#endif
    // The Table tab shows the table.
    const int graphPage = form->PageControlBDM->currentIndex();
    form->PageControlBDM->setCurrentIndex(0);
    QCoreApplication::processEvents();
    ExpectShownWithHeight({form->ListViewBDM});
#ifdef MARELOG_TEST_ARTEFACT_DIR
    EXPECT_TRUE(
        main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/directional-window-table.png"));
#endif
    form->PageControlBDM->setCurrentIndex(graphPage);

    // Save the project and open it in a new window.
    const std::string project = (dir / "p3d.mgp").string();
    component->SaveProject(project, 0);
    bool error = false;
    main.OpenProject(project, error);
    EXPECT_FALSE(error);
    QCoreApplication::processEvents();
    ASSERT_EQ(main.ComponentWindows().size(), 2u);
    auto* reopened = dynamic_cast<TDirectionalComponent*>(main.ComponentWindows()[1]);
    ASSERT_NE(reopened, nullptr);
    TFormWaveAnalysis3D* again = reopened->Form;
    EXPECT_EQ(again->Inputs.FileNames, form->Inputs.FileNames);
    EXPECT_EQ(again->Options.BDMDirNoDefault, 36);
    EXPECT_FALSE(again->GroupBoxOutputBDM->isHidden());
    EXPECT_EQ(again->ListViewBDM->topLevelItemCount(), 4);
    ASSERT_EQ(again->WaveAnalysis3DResultsOutputArray.size(), 2u);
    EXPECT_EQ(again->WaveAnalysis3DResultsOutputArray[0].BDM_teta_I2, theta);
    // Opened and only looked at (maximised, every tab, file, graph and level shown): nothing to
    // save.
    EXPECT_FALSE(reopened->HasUnsavedChanges());
    reopened->parentWidget()->showMaximized();
    QCoreApplication::processEvents();
    for (QTabWidget* tabs : again->findChildren<QTabWidget*>())
      for (int i = tabs->count() - 1; i >= 0; --i) {
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
      }
    for (int f = again->ComboBoxBDMSelectDataFile->count() - 1; f >= 0; --f) {
      again->ComboBoxBDMSelectDataFile->setCurrentIndex(f);
      again->ComboBoxBDMSelectDataFileChange();
      for (int t = 3; t >= 0; --t) {
        again->ComboBoxBDMGraphType->setCurrentIndex(t);
        again->ComboBoxGraphTypeChange(true);
        for (int v = again->ComboBoxBDMLevel->count() - 1; v >= 0; --v) {
          again->ComboBoxBDMLevel->setCurrentIndex(v);
          again->ComboBoxLevelChange(true);
        }
      }
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(reopened->HasUnsavedChanges());
#ifdef MARELOG_TEST_ARTEFACT_DIR
    again->ComboBoxBDMGraphType->setCurrentIndex(2);
    again->ComboBoxGraphTypeChange(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) +
                                 "/directional-window-main-directions.png"));
#endif
    reopened->parentWidget()->showNormal();
    // Nothing changed: a second run keeps every result without a worker.
    again->ButtonStartCalcClick();
    EXPECT_FALSE(again->Running());
    EXPECT_EQ(again->WaveAnalysis3DResultsOutputArray[0].BDM_teta_I2, theta);

    // Any edit makes the results invalid: the report is freed and its commands disabled.
    chosen = (dir / "bdm3.pdf").string();
    again->ChooseSaveFile = form->ChooseSaveFile;
    again->MainMenuSaveReportAsPDFClick();
    EXPECT_TRUE(again->ReportDone);
    again->EditChange();
    EXPECT_FALSE(again->ReportDone);
    EXPECT_FALSE(again->MainMenuPreviewReport->isEnabled());

    // The rows of both files (incident and reflected) open each file once in a new Reflection
    // Analysis window, with the 3D window's values and its points to skip.
    form->Inputs.PointsToSkipStart = {0, 7};
    for (int r = 0; r < form->ListViewBDM->topLevelItemCount(); ++r)
      form->ListViewBDM->topLevelItem(r)->setSelected(true);
    form->OpenSelectedItemsInReflectionAnalysis(form->ListViewBDM);
    QCoreApplication::processEvents();
    ASSERT_EQ(main.ComponentWindows().size(), 3u);
    auto* refl = dynamic_cast<TReflectionComponent*>(main.ComponentWindows()[2]);
    ASSERT_NE(refl, nullptr);
    const TReflectionInputs& rin = refl->Inputs();
    const auto reflEdit = [refl](const char* name) {
      QLineEdit* e = refl->findChild<QLineEdit*>(name);
      return e ? e->text() : QString("(missing)");
    };
    const auto reflDetails = [refl](const char* name) {
      QPushButton* b = refl->findChild<QPushButton*>(name);
      return b && b->isVisibleTo(refl);
    };
    EXPECT_EQ(rin.NoDataFiles, 2);
    EXPECT_EQ(rin.FileNames, form->Inputs.FileNames);
    EXPECT_EQ(rin.PointsToSkipStart, (TDynamicVectorInteger{0, 7}));
    EXPECT_EQ(rin.SampleFreq, (TDynamicVector{10.0, 10.0}));
    EXPECT_EQ(refl->ReportRangeEnd(), 2);
    EXPECT_EQ(reflEdit("EditDataFiles"), "2 files selected");
    EXPECT_EQ(reflEdit("EditSampleFreq"), "10");
    EXPECT_EQ(reflEdit("EditWaterDepth"), "0.5");
    EXPECT_EQ(reflEdit("EditPointsToSkipStart"), "See Details");
    EXPECT_TRUE(reflDetails("ButtonDetails5"));
    EXPECT_FALSE(reflDetails("ButtonDetails16"));
    // Time Series Analysis: each file once with its gauges, offsets 0, its depth at every
    // gauge and no points to skip.
    {
      const TTimeSeriesHandOver ts = form->TimeSeriesHandOver(
          {form->Inputs.FileNames[1], form->Inputs.FileNames[0], form->Inputs.FileNames[1]});
      ASSERT_EQ(ts.Files.size(), 2u);
      EXPECT_EQ(ts.Files[0].FileName, form->Inputs.FileNames[1]);
      const WaveGaugeRecordArray& gauges = form->Inputs.WaveGaugeSetup[1];
      ASSERT_FALSE(gauges.empty());
      ASSERT_EQ(ts.Files[0].ChannelNo.size(), gauges.size());
      for (std::size_t g = 0; g < gauges.size(); ++g) {
        EXPECT_EQ(ts.Files[0].ChannelNo[g], gauges[g].ChannelNo);
        EXPECT_EQ(ts.Files[0].CalibFunction[g], gauges[g].CalibFunction);
      }
      EXPECT_EQ(ts.Files[0].Offset, TDynamicVector(gauges.size(), 0.0));
      EXPECT_EQ(ts.Files[0].WaterDepth, TDynamicVector(gauges.size(), 0.5));
      EXPECT_EQ(ts.Files[0].PointsToSkipStart, 0);  // 7 in the 3D window
      EXPECT_TRUE(ts.Files[0].TestParameters.ChannelSpecParOverride.empty());
      EXPECT_EQ(ts.EditDataFiles, "2 files selected");
      EXPECT_EQ(ts.EditSampleFreq, "10");
      EXPECT_EQ(ts.EditPointsToSkipStart, "0");
      EXPECT_TRUE(ts.ShowDetailsButtons);
    }
    // No selected row opens nothing.
    form->ListViewBDM->clearSelection();
    form->OpenSelectedItemsInReflectionAnalysis(form->ListViewBDM);
    EXPECT_TRUE(prompt.Saw("No items selected"));
    EXPECT_EQ(main.ComponentWindows().size(), 3u);
    // And back: the reflection window's files open in a new 3D window (gauges set up there).
    ASSERT_TRUE(OpenIn3DWaveAnalysisHook());
    OpenIn3DWaveAnalysisHook()(Build3DHandOver(rin, {1, 0, 1}));
    QCoreApplication::processEvents();
    ASSERT_EQ(main.ComponentWindows().size(), 4u);
    auto* back = dynamic_cast<TDirectionalComponent*>(main.ComponentWindows()[3]);
    ASSERT_NE(back, nullptr);
    const TDirectionalInputs& din = back->Form->Inputs;
    EXPECT_EQ(din.NoDataFiles, 2);
    EXPECT_EQ(din.FileNames,
              (TDynamicVectorString{form->Inputs.FileNames[1], form->Inputs.FileNames[0]}));
    EXPECT_EQ(din.PointsToSkipStart, (TDynamicVectorInteger{7, 0}));
    EXPECT_EQ(din.WaterDepth, (TDynamicVector{0.5, 0.5}));
    EXPECT_EQ(din.ProjectReportRangeEnd, 2);
    // The report texts arrive empty; the date is not set to today.
    EXPECT_EQ(din.ProjectInfoDate, (TDynamicVectorString{"", ""}));
    EXPECT_EQ(din.ProjectInfoTitle, (TDynamicVectorString{"", ""}));
    ASSERT_EQ(din.WaveGaugeSetup.size(), 2u);
    EXPECT_TRUE(din.WaveGaugeSetup[0].empty());
    EXPECT_EQ(back->Form->EditDataFiles->text(), "2 files selected");
    EXPECT_EQ(back->Form->EditSampleFreq->text(), "10");
    EXPECT_EQ(back->Form->EditPointsToSkipStart->text(), "See Details");
    EXPECT_TRUE(back->Form->ButtonDetails5->isVisibleTo(back->Form));

    for (TComponentWindow* w : main.ComponentWindows()) w->CloseWithoutSave = true;
    for (TComponentWindow* w : main.ComponentWindows())
      if (w->parentWidget()) w->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  RegisterComponentFactory(TComponentKind::WaveAnalysis3D, {});
  RegisterComponentFactory(TComponentKind::ReflectionAnalysis, {});
  OpenIn3DWaveAnalysisHook() = {};
  OpenInReflectionAnalysisHook() = {};
  DataFileHost() = TDataFileHost();
  SetProgramSettingsFile({});
}

TEST(DirectionalComponent, OptionsDialogAppliesOnlyACheckedSetAndDefaultsRestore) {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
  DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
  {
    TFormWaveAnalysis3D form;
    form.ExecDialog = [](QDialog* d) {
      auto* o = dynamic_cast<TFormMoreOptions3DWaveAnalysis*>(d);
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(o->EditTaperWidth->text(), "20");
      EXPECT_EQ(o->ComboBoxDataNoInFFTBlock->currentIndex(), 0);
      o->EditDensity->setText("1025");
      o->EditOverlap->setText("100");  // refused: nothing applied, nothing saved
      o->ButtonSaveClick();
      o->ButtonApplyClick();
      o->EditOverlap->setText("30");
      o->ButtonApplyClick();
    };
    form.MainMenuAdvancedOptionsClick();
    EXPECT_TRUE(prompt.Saw("Overlap should be between 0% and 100%"));
    EXPECT_EQ(form.Options.DensityDefault, 1025.0);
    EXPECT_EQ(form.Options.OverlapDefault, 0.3);
    auto settings = OpenProgramSettings();
    EXPECT_EQ(settings->value("3DWaveAnalysis/Density").toString(), "1000");
    form.ExecDialog = [](QDialog* d) {
      auto* o = dynamic_cast<TFormMoreOptions3DWaveAnalysis*>(d);
      o->ButtonDefaultClick();
      EXPECT_EQ(o->EditOverlap->text(), "20");
      o->reject();
    };
    form.MainMenuAdvancedOptionsClick();
    EXPECT_EQ(form.Options.OverlapDefault, 0.2);  // Defaults then Cancel keeps the built-ins
  }
  // A save while an input edit refuses its text (and so keeps the focus) writes nothing and is
  // declined, so the window that asked to save stays open with its project.
  {
    TFormWaveAnalysis3D form;
    form.show();
    QApplication::setActiveWindow(&form);
    form.EditLengthScale->setFocus();
    form.EditLengthScale->setText("x");
    const std::string file = (dir / "declined.mgp").string();
    EXPECT_FALSE(form.SaveProject(file, 0));
    EXPECT_FALSE(std::filesystem::exists(file));
    form.EditLengthScale->setText("1");
    EXPECT_TRUE(form.SaveProject(file, 0));
    EXPECT_TRUE(std::filesystem::exists(file));
  }
  // A settings file with an overlap of 1.0 gives a new window the built-in overlap.
  {
    auto settings = OpenProgramSettings();
    settings->setValue("3DWaveAnalysis/Overlap", "1");
    settings->sync();
  }
  {
    TFormWaveAnalysis3D form;
    EXPECT_EQ(form.Options.OverlapDefault, 0.2);
  }
  DataFileHost() = TDataFileHost();
  SetProgramSettingsFile({});
}

}  // namespace
