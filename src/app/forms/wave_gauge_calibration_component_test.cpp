// The Wave Gauge Calibration window reached from the main window: two data files of a linear
// gauge calibrated from two stretches, the report previewed and written as PDF, the rows handed
// to Time Series Analysis, two positions measured on the simulated Data Translation board, a
// close while a position is measured, and the project saved and opened again. Pictures of the
// window are kept for a person to look at.
#include "app/forms/wave_gauge_calibration_component.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "acquisition/boards/simulated_open_layers.h"
#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "app/forms/timeseries_component.h"
#include "calibration/forms/form_wave_gauge_calibrator.h"
#include "calibration/reports/calibration_report.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "types/number_text.h"
#include "ui/forms/sort_list_view.h"
#include "ui/report/pdf_check_test_support.h"
#include "ui/report/report_preview.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;

namespace {

// Prepares the global state for one test: settings in a temporary folder, and the two components
// the tests open. It is declared before the main window so that it is destroyed after it. Time
// Series Analysis is registered too because calibration rows are handed over to it.
struct TShell {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TShell() {
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterWaveGaugeCalibrationComponent();
    RegisterTimeSeriesComponent();
  }
  // Registration also sets hand-over hooks, so these are emptied together with the factories. The
  // settings path is cleared last in the body, before the members, and with them the folder, are
  // destroyed.
  ~TShell() {
    RegisterComponentFactory(TComponentKind::WaveGaugeCalibration, {});
    RegisterComponentFactory(TComponentKind::TimeSeriesAnalysis, {});
    OpenInWaveGaugeCalibrationHook() = {};
    OpenInTimeSeriesAnalysisHook() = {};
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

// A linear gauge at 10 Hz for 40 s: channel 1 reads 1 V at position 1 (0 to 15 s) and 2 V at
// position 2, channel 2 reads 0.5 + 5 z V; a small ripple gives the stretches a variance.
std::string WriteGaugeFile(const fs::path& folder, const std::string& name, double shift) {
  fs::create_directories(folder);
  std::string text;
  // Both ends are included, so the file has 401 lines, from 0 to 40.0 s.
  for (int j = 0; j <= 400; ++j) {
    const double t = j / 10.0;
    // The gauge moves at 15 s. Channel 1 goes from 1.0 to 1.0 + 10 * 0.1 = 2.0 V, and channel 2
    // from 0.5 to 0.5 + 5 * 0.1 = 1.0 V.
    const double z = t < 15.0 ? 0.0 : 0.1;
    const double ripple = 0.0005 * std::sin(j * 1.3);
    // Columns are separated by tabs and there is no header, which is why the tests enter 0
    // headlines. The shift is added to channel 1 alone.
    text += FloatToStrFixed(1.0 + 10.0 * z + ripple + shift, 6) + "\t" +
            FloatToStrFixed(0.5 + 5.0 * z + ripple, 6) + "\r\n";
  }
  const fs::path file = folder / name;
  marelog::testing::WriteFileBytes(file, text);
  return file.string();
}

// Opens the window through its action. It returns null when the action is disabled or no window of
// this type results, and the callers assert on that.
TWaveGaugeCalibrationComponent* OpenFromSideBar(TFormMain& main) {
  QAction* action =
      main.NewCalcActions[static_cast<std::size_t>(TComponentKind::WaveGaugeCalibration)];
  if (!action->isEnabled()) return nullptr;
  action->trigger();
  QCoreApplication::processEvents();
  if (main.ComponentWindows().empty()) return nullptr;
  return dynamic_cast<TWaveGaugeCalibrationComponent*>(main.ComponentWindows().back());
}

// Sets the text and raises editingFinished by hand, since setText does not emit it and the form
// takes over values when an edit is finished.
void Type(QLineEdit* e, const std::string& text) {
  e->setText(QString::fromStdString(text));
  emit e->editingFinished();
}

// Closes the open windows without save questions. The widget to close is the component's parent,
// its frame in the MDI area.
void CloseAll(TFormMain& main) {
  for (TComponentWindow* w : main.ComponentWindows()) {
    w->CloseWithoutSave = true;
    w->parentWidget()->close();
  }
  // Deferred deletions normally wait for the event loop. Sending them here destroys the windows
  // now, while the main window and the shell still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Resizes the main window and maximises its sub-windows before taking the picture. Both stay that
// way, so checks on the original size belong before this call.
void SavePicture(QWidget& w, const char* name) {
#ifdef MARELOG_TEST_ARTEFACT_DIR
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  w.resize(1400, 1000);
  for (QMdiSubWindow* sub : w.findChildren<QMdiSubWindow*>()) sub->showMaximized();
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/" + name));
#else
  (void)w;
  (void)name;
#endif
}

// Waits until the measurement has ended, with a generous deadline.
::testing::AssertionResult WaitMeasured(TFormWaveGaugeCalibrator* f) {
  return marelog::testing::QtWaitUntil([&] { return !f->Measuring(); }, "the measurement to end");
}

// The slope and intercept of a function text "a*X+b" / "a*X-b".
std::pair<double, double> LineCoefficients(const QString& text) {
  // For "0.1*X-0.1" the marker is found at 3: the text before it gives 0.1, and the text from
  // position 5 on gives -0.1 with its sign.
  const qsizetype x = text.indexOf("*X");
  return {text.left(x).toDouble(), text.mid(x + 2).toDouble()};
}

}  // namespace

// Walks one calibration through its whole life: choosing files, calculating, reporting, handing
// over to another component, and saving and reopening. Later steps use the rows made by the
// earlier ones, so their order matters.
TEST(WaveGaugeCalibrationComponent, CalibratesFromDataFilesReportsAndHandsOver) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  main.resize(1400, 1000);
  TWaveGaugeCalibrationComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr) << "the side bar offers Wave Gauge Calibration";
  EXPECT_EQ(component->windowTitle(), "Wave Gauge Calibration - Noname");
  TFormWaveGaugeCalibrator* form = component->Form;
  EXPECT_EQ(form->ComboBoxSource->currentText(), "Data File");
  EXPECT_EQ(form->NoPositions(), 2);
  EXPECT_FALSE(form->GroupBoxOutput->isVisibleTo(form));
  EXPECT_TRUE(form->EditDataFiles->text().isEmpty());
  QWidget* sub = component->parentWidget();
  // The frame must open wide enough for the input box; this is checked before any picture changes
  // the size.
  EXPECT_GE(sub->width(), form->GroupBoxInput->minimumSizeHint().width());

  const std::string a = WriteGaugeFile(shell.dir / "data", "a.dat", 0.0);
  const std::string b = WriteGaugeFile(shell.dir / "data", "b.dat", 0.0);
  // Answers the file dialog without a modal loop. Any other dialog the form runs is left alone.
  form->ExecDialog = [&](QDialog* d) {
    if (auto* add = dynamic_cast<TFormAddFile*>(d)) {
      add->AddFilesAllowCompressed({a, b});
      add->ButtonOK->click();
    }
  };
  QTest::mouseClick(form->ButtonBrowse, Qt::LeftButton);
  ASSERT_EQ(form->Model.NoDataFiles, 2);
  EXPECT_EQ(form->EditDataFiles->text(), "2 files selected");
  // The default stretches, 0 to 10 s and 20 to 30 s, lie on either side of the move at 15 s, so
  // each covers a single gauge position and can be used unchanged.
  EXPECT_EQ(form->EditPosTimeStartArray[0]->text(), "0");
  EXPECT_EQ(form->EditPosTimeEndArray[0]->text(), "10");
  EXPECT_EQ(form->EditPosTimeStartArray[1]->text(), "20");
  EXPECT_EQ(form->EditPosTimeEndArray[1]->text(), "30");
  EXPECT_EQ(form->EditGaugeChannelNo->text(), "All");
  EXPECT_TRUE(form->ButtonDetails1->isVisibleTo(form));
  Type(form->EditNoHeadlines, "0");
  Type(form->EditSampleFreq, "10");
  Type(form->EditPositionArray[0], "0.0");
  Type(form->EditPositionArray[1], "0.1");
  form->ButtonCalcClick();
  ASSERT_TRUE(form->GroupBoxOutput->isVisibleTo(form))
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());
  // Two files with two channels each give four rows, ordered by file and then by channel. The loop
  // relies on this: rows 0 and 1 belong to the first file, and even rows to channel 1.
  ASSERT_EQ(form->ListViewCalib->topLevelItemCount(), 4);
  for (int r = 0; r < 4; ++r) {
    QTreeWidgetItem* item = form->ListViewCalib->topLevelItem(r);
    EXPECT_EQ(item->text(0).toStdString(), r < 2 ? a : b);
    EXPECT_EQ(item->text(1), r % 2 == 0 ? "1" : "2");
    // The gauges were made as 0.1*X-0.1 and 0.2*X-0.1; the stored text keeps the fit's digits.
    const auto [slope, intercept] = LineCoefficients(item->text(2));
    // Solving V = 1 + 10 z for z gives 0.1 * V - 0.1, and V = 0.5 + 5 z gives 0.2 * V - 0.1. The
    // ripple nearly averages out over a stretch of about a hundred samples, so a tolerance of 1e-5
    // is enough.
    EXPECT_NEAR(slope, r % 2 == 0 ? 0.1 : 0.2, 1e-5) << item->text(2).toStdString();
    EXPECT_NEAR(intercept, -0.1, 1e-5) << item->text(2).toStdString();
    EXPECT_EQ(item->text(4), "1.0000");
    EXPECT_EQ(item->foreground(2).color(), QColor(0, 255, 0)) << "green: no warnings";
  }
  EXPECT_EQ(form->ListViewCalib->topLevelItem(0)->text(3), "1");
  EXPECT_EQ(form->ChartModelFit->Series(1)->Count(), 1001u);
  SavePicture(main, "wave-gauge-calibration-files.png");

  // The report: previewed with a page per channel, written as PDF.
  form->PopupMenu = [](QMenu*) {};
  // The report button opens a menu, which would block the test; the empty hook above swallows it,
  // and the menu commands are then called directly.
  form->ButtonCalibrationReportClick();
  form->PreviewReportClick();
  ASSERT_TRUE(form->Preview);
  EXPECT_EQ(form->Preview->PageCount(), 4);
  form->Preview->close();
  const std::string pdf = (shell.dir / "calibration.pdf").string();
  form->ChooseSaveFile = [&](const TSaveFileRequest& r) {
    EXPECT_EQ(r.Filter, "PDF|*.PDF|All Files|*.*");
    return pdf;
  };
  form->SaveReportPDFClick();
  ASSERT_TRUE(fs::exists(pdf));
  const TPdfCheck check = CheckPdf(pdf, "wave-gauge-calibration-window-report");
  // The pages can be read back only where the PDF tools are installed. Without them, this part of
  // the test rests on the file having been written.
  if (check.ToolsPresent) {
    EXPECT_EQ(check.PngPages, 4);
    ASSERT_EQ(check.PageTexts.size(), 4u);
    EXPECT_NE(check.PageTexts[0].find("a.dat - Ch. 1"), std::string::npos);
    // The last page must carry the function of the last row, which shows that the pages follow the
    // order of the table.
    EXPECT_NE(check.PageTexts[3].find(form->ListViewCalib->topLevelItem(3)->text(2).toStdString()),
              std::string::npos);
  }

  // Rows of file a opened in Time Series Analysis: the new window takes the file.
  form->ListViewCalib->clearSelection();
  form->ListViewCalib->topLevelItem(0)->setSelected(true);
  // Both selected rows come from the same file, so one file is handed over although two rows are
  // marked.
  form->ListViewCalib->topLevelItem(1)->setSelected(true);
  const std::size_t before = main.ComponentWindows().size();
  form->OpenInActions[3]->trigger();
  ASSERT_EQ(main.ComponentWindows().size(), before + 1);
  auto* ts = dynamic_cast<TTimeSeriesComponent*>(main.ComponentWindows().back());
  ASSERT_NE(ts, nullptr);
  auto* edit = ts->findChild<QLineEdit*>("EditDataFiles");
  ASSERT_NE(edit, nullptr);
  // The new window receives the sample frequency along with the file, so the user need not enter
  // it again.
  EXPECT_EQ(edit->text().toStdString(), a);
  EXPECT_EQ(ts->findChild<QLineEdit*>("EditSampleFreq")->text(), "10");

  // Rows of two files for Show Sampled Signal: refused before any window is made.
  form->ListViewCalib->topLevelItem(2)->setSelected(true);
  // Earlier messages are removed so that the check below can match only what this attempt reports.
  shell.prompt.Messages.clear();
  form->OpenIn(0);
  // Which message appears depends on whether the target component is available. Either is
  // accepted, as long as no window has been added.
  EXPECT_TRUE(shell.prompt.Saw("The items you select must be from the same file") ||
              shell.prompt.Saw("Not available in this version"));
  EXPECT_EQ(main.ComponentWindows().size(), before + 1);

  // The project: saved and opened in a new window with the same rows.
  const std::string project = (shell.dir / "cal.mgp").string();
  ASSERT_TRUE(form->SaveProject(project, 0));
  TWaveGaugeCalibrationComponent* second = OpenFromSideBar(main);
  ASSERT_NE(second, nullptr);
  // The project is loaded directly into a fresh window, so what it shows can come only from the
  // file.
  second->OpenProject(project, 0);
  TFormWaveGaugeCalibrator* g = second->Form;
  ASSERT_EQ(g->ListViewCalib->topLevelItemCount(), 4);
  EXPECT_EQ(g->ListViewCalib->topLevelItem(3)->text(2),
            form->ListViewCalib->topLevelItem(3)->text(2));
  EXPECT_EQ(g->EditDataFiles->text(), "2 files selected");
  EXPECT_TRUE(g->ButtonDetails5->isVisibleTo(g));
  EXPECT_DOUBLE_EQ(g->Model.ProjectState.ProjectVersion, MarelogVersion);
  CloseAll(main);
}

TEST(WaveGaugeCalibrationComponent, StretchesOfOneSampleAreRefused) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TWaveGaugeCalibrationComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  TFormWaveGaugeCalibrator* form = component->Form;
  const std::string a = WriteGaugeFile(shell.dir / "data", "a.dat", 0.0);
  Type(form->EditDataFiles, a);
  ASSERT_EQ(form->Model.NoDataFiles, 1);
  Type(form->EditNoHeadlines, "0");
  // At 2 Hz the samples are 0.5 s apart. The first stretch, 0 to 1 s, holds samples at 0, 0.5 and
  // 1, while the second, 2.3 to 2.4 s, is too short for two and must be refused by its number.
  Type(form->EditSampleFreq, "2");
  Type(form->EditPositionArray[0], "0");
  Type(form->EditPositionArray[1], "0.1");
  Type(form->EditPosTimeStartArray[0], "0");
  Type(form->EditPosTimeEndArray[0], "1");
  Type(form->EditPosTimeStartArray[1], "2.3");
  Type(form->EditPosTimeEndArray[1], "2.4");
  shell.prompt.Messages.clear();
  form->ButtonCalcClick();
  EXPECT_TRUE(shell.prompt.Saw("The time interval of position 2 holds fewer than two samples"));
  EXPECT_EQ(form->ListViewCalib->topLevelItemCount(), 0);
  CloseAll(main);
}

// Measures two positions one after the other and checks what the form allows meanwhile, what the
// table shows after each, and that closing the window in the middle of a measurement works.
TEST(WaveGaugeCalibrationComponent, MeasuresTwoPositionsOnTheDemoBoard) {
  // A simulated Data Translation board stands in for the board library.
  TSimulatedOpenLayers boards(
      "board DT-Simulated simulated\n"
      "subsystem AD\nsubsystem DA\nsubsystem DIN\nsubsystem DOUT\nsubsystem CT\n");
  SetDefaultOpenLayersBackend(&boards);
  // The backend is a global pointer to a local object. This guard is declared after the board and
  // before the main window, so on every way out, including a failed ASSERT, the pointer is reset
  // after the windows are gone and before the board is destroyed.
  struct TRestore {
    ~TRestore() { SetDefaultOpenLayersBackend(nullptr); }
  } restore;
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  main.resize(1400, 1000);
  TWaveGaugeCalibrationComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  TFormWaveGaugeCalibrator* form = component->Form;
  form->ComboBoxSource->setCurrentIndex(1);
  form->ComboBoxSourceChange();
  ASSERT_EQ(form->ComboBoxBoard->currentText(), "DT-Simulated")
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());
  EXPECT_EQ(form->ComboBoxDTInputType->currentText(), "Referenced Single-Ended");
  EXPECT_TRUE(form->ButtonMeasurePosArray[0]->isVisibleTo(form));
  EXPECT_FALSE(form->ButtonOK->isVisibleTo(form));
  // Three channels are measured together, which gives the three curves, three means and three rows
  // expected below.
  Type(form->EditGaugeChannelNo, "1;2;3");
  Type(form->EditPositionArray[0], "0");
  Type(form->EditPositionArray[1], "0.1");
  QTest::mouseClick(form->ButtonMeasurePosArray[0], Qt::LeftButton);
  ASSERT_TRUE(form->Measuring()) << (shell.prompt.Messages.empty() ? ""
                                                                   : shell.prompt.Messages.back());
  EXPECT_TRUE(form->ButtonCancel->isEnabled());
  // While one position is being measured, the other cannot be started, and cancelling is the way
  // out.
  EXPECT_FALSE(form->ButtonMeasurePosArray[1]->isEnabled());
  // Saving while a position is measured writes nothing and says why.
  shell.prompt.Messages.clear();
  EXPECT_FALSE(form->SaveProject((shell.dir / "busy.mgp").string(), 0));
  EXPECT_FALSE(fs::exists(shell.dir / "busy.mgp"));
  EXPECT_TRUE(shell.prompt.Saw("a position is being measured"));
  ASSERT_TRUE(WaitMeasured(form));
  ASSERT_EQ(form->ChartTimeSeries->SeriesCount(), 3);
  for (int s = 0; s < 3; ++s) {
    // 200 samples ending at 9.95 s are 0.05 s apart, since 199 * 0.05 = 9.95: ten seconds at 20
    // Hz.
    ASSERT_EQ(form->ChartTimeSeries->Series(s)->Count(), 200u);
    EXPECT_DOUBLE_EQ(form->ChartTimeSeries->Series(s)->XValues().back(), 9.95);
  }
  ASSERT_EQ(form->Model.MeanPos[0].size(), 3u);
  EXPECT_EQ(form->ListViewCalib->topLevelItemCount(), 3);
  // One position gives a single point per channel, and no line can be fitted through that. The
  // rows exist already but have no function until the second position is measured.
  EXPECT_EQ(form->ListViewCalib->topLevelItem(0)->text(2), "No Value");
  EXPECT_FALSE(form->ButtonCancel->isEnabled());
  QTest::mouseClick(form->ButtonMeasurePosArray[1], Qt::LeftButton);
  ASSERT_TRUE(WaitMeasured(form));
  ASSERT_EQ(form->Model.MeanPos[1].size(), 3u);
  // The second measurement completes the three existing rows instead of adding new ones.
  ASSERT_EQ(form->ListViewCalib->topLevelItemCount(), 3);
  EXPECT_NE(form->ListViewCalib->topLevelItem(0)->text(2), "No Value");
  EXPECT_EQ(form->ListViewCalib->topLevelItem(0)->text(0), "DT-Simulated");
  // Rows of a board name no data file: nothing to open elsewhere.
  form->ListViewCalib->topLevelItem(0)->setSelected(true);
  // The menu sets the state of its actions just before it shows. Emitting the signal does the same
  // without opening the menu.
  emit form->PopupMenuListView->aboutToShow();
  EXPECT_FALSE(form->OpenInActions[3]->isEnabled());
  SavePicture(main, "wave-gauge-calibration-board.png");

  // Closing while a position is measured ends the measurement first.
  QTest::mouseClick(form->ButtonMeasurePosArray[0], Qt::LeftButton);
  // The measurement must really be running here; otherwise the close below would not exercise the
  // abort.
  ASSERT_TRUE(form->Measuring());
  component->CloseWithoutSave = true;
  component->parentWidget()->close();
  // Runs the deferred deletion of the closed window, so that the list of windows can be checked
  // right away.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(main.ComponentWindows().empty());
  CloseAll(main);
}

// Escape closes the calibration window's own frame; the main window stays open.
TEST(WaveGaugeCalibrationComponent, EscapeClosesTheWindowAndNotTheProgram) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TWaveGaugeCalibrationComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  // Keeps a save question from interrupting the close, which would leave the window open.
  component->CloseWithoutSave = true;
  auto* edit = component->Form->findChild<QLineEdit*>("EditDataFiles");
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  // The key is sent to an edit deep inside the form, where the focus usually is, so it has to
  // travel up through the parents. It must stop at the component's frame and not reach the main
  // window.
  QTest::keyClick(edit, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.isVisible());
  EXPECT_TRUE(main.ComponentWindows().empty());
  CloseAll(main);
}
