// The Show Sampled Signal window reached from the main window: opened from the side bar, a file
// chosen with Browse, plotted page by page, zoomed, cancelled while loading, saved as a project
// that reopens without its data file, a zip member, the select-type dialog, and the hand-over
// from the result tables. Pictures of the window are kept for a person to look at.
#include "app/forms/show_signal_component.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "app/forms/form_main.h"
#include "app/forms/form_select_type_of_analysis.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "calibration/forms/form_show_sampled_signal.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/zip_archive_writer.h"
#include "testing/test_support.h"
#include "types/number_text.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;

namespace {

struct TShell {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TShell() {
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterShowSignalComponent();
  }
  ~TShell() {
    RegisterComponentFactory(TComponentKind::ShowSampledSignal, {});
    OpenInShowSignalHook() = {};
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

// Three columns at 100 Hz: 1 + 0.5 sin(2 pi j / 50), the ramp 0.001 j, the constant 2.
std::string WriteFile(const fs::path& folder, const std::string& name, int samples) {
  fs::create_directories(folder);
  std::string text;
  for (int j = 0; j < samples; ++j) {
    text += FloatToStrFixed(1.0 + 0.5 * std::sin(2 * std::numbers::pi * j / 50.0), 6) + "\t" +
            FloatToStrFixed(0.001 * j, 6) + "\t2.0\r\n";
  }
  const fs::path file = folder / name;
  marelog::testing::WriteFileBytes(file, text);
  return file.string();
}

TShowSignalComponent* OpenFromSideBar(TFormMain& main) {
  QAction* action =
      main.NewCalcActions[static_cast<std::size_t>(TComponentKind::ShowSampledSignal)];
  if (!action->isEnabled()) return nullptr;
  action->trigger();
  QCoreApplication::processEvents();
  if (main.ComponentWindows().empty()) return nullptr;
  return dynamic_cast<TShowSignalComponent*>(main.ComponentWindows().back());
}

void Type(QLineEdit* e, const std::string& text) {
  e->setText(QString::fromStdString(text));
  emit e->editingFinished();
}

bool WaitFinished(TFormShowSampledSignal* form) {
  for (marelog::testing::TDeadline deadline; form->Running() && deadline.Open();) QTest::qWait(20);
  return !form->Running();
}

double Value(const QLineEdit* e) { return e->text().toDouble(); }

void CloseAll(TFormMain& main) {
  for (TComponentWindow* w : main.ComponentWindows()) {
    w->CloseWithoutSave = true;
    w->parentWidget()->close();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST(ShowSignalComponent, PlotsPagesZoomsAndReopensItsProjectWithoutTheDataFile) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TShowSignalComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr) << "the side bar offers Show Signal";
  EXPECT_EQ(component->windowTitle(), "Show Sampled Signal - Noname");
  TFormShowSampledSignal* form = component->Form;
  // It opens at a size that shows every input.
  QWidget* sub = component->parentWidget();
  EXPECT_GE(sub->width(), form->GroupBoxInput->minimumSizeHint().width());
  EXPECT_GE(form->GroupBoxInput->height(), form->GroupBoxInput->minimumSizeHint().height());
  EXPECT_FALSE(form->GroupBoxOutput->isVisibleTo(form));
  EXPECT_EQ(form->EditGauge1CoulumnNo->text(), "All");
  EXPECT_FALSE(form->EditOffset->isEnabled());

  const std::string file = WriteFile(shell.dir / "data", "run.dat", 2500);
  DataFileHost().ChooseFiles = [&](QWidget*, const QString&, const QString&, const QString&) {
    return QStringList{QString::fromStdString(file)};
  };
  QTest::mouseClick(form->BDataFilePathName, Qt::LeftButton);
  ASSERT_EQ(form->EditDataFiles->text().toStdString(), file);
  ASSERT_EQ(form->Model.FileTestParameters.FormatDataFile, "ASCII");
  EXPECT_EQ(form->Model.Gauge1ChannelNo[0], (TDynamicVectorInteger{1, 2, 3}));
  EXPECT_EQ(form->EditNoHeadlines->text(), "0");
  Type(form->EditSampleFreq, "100");
  Type(form->EditNoDataPerPage, "1000");

  QTest::mouseClick(form->ButtonPlot, Qt::LeftButton);
  ASSERT_TRUE(form->Running()) << (shell.prompt.Messages.empty() ? ""
                                                                 : shell.prompt.Messages.back());
  EXPECT_FALSE(form->ButtonPlot->isEnabled());
  EXPECT_TRUE(form->ButtonCancel->isEnabled());
  EXPECT_TRUE(form->EditDataFiles->isReadOnly());
  // F5 during the run does nothing.
  form->Plot1->trigger();
  form->ButtonPlotClick();
  EXPECT_TRUE(shell.prompt.Messages.empty());
  ASSERT_TRUE(WaitFinished(form));
  ASSERT_TRUE(form->GroupBoxOutput->isVisibleTo(form));
  EXPECT_EQ(form->LabelStatusBar1->text(), "Finished");
  EXPECT_FALSE(form->EditDataFiles->isReadOnly());
  ASSERT_EQ(form->Chart1->SeriesCount(), 3);
  ASSERT_EQ(form->EditMeanArray.size(), 3u);
  EXPECT_EQ(form->CheckBoxActiveArray[1]->text(), " Channel 2");
  EXPECT_EQ(form->Chart1->LeftAxis()->label(), "volt");

  // Page 0: samples 0..999, 0.01 s apart; 20 whole periods of the sine.
  const TChartSeries* s0 = form->Chart1->Series(0);
  ASSERT_EQ(s0->Count(), 1000u);
  EXPECT_DOUBLE_EQ(s0->XValues().back(), 9.99);
  EXPECT_NEAR(Value(form->EditMeanArray[0]), 1.0, 1e-4);
  EXPECT_NEAR(Value(form->EditRMSArray[0]), 0.5 / std::sqrt(2.0), 1e-4);
  EXPECT_EQ(form->EditMeanArray[2]->text(), "2");
  EXPECT_EQ(form->EditRMSArray[2]->text(), "0");

  // A zoom into samples 200..249 gives that stretch only: the ramp 0.200..0.249 has the mean
  // 0.2245 and the RMS 0.001 sqrt((50^2 - 1) / 12).
  form->ZoomTo(2.0, 2.49);
  EXPECT_NEAR(Value(form->EditMeanArray[1]), 0.2245, 1e-6);
  EXPECT_NEAR(Value(form->EditRMSArray[1]), 0.001 * std::sqrt((2500.0 - 1) / 12), 1e-6);
  EXPECT_NEAR(Value(form->EditMeanArray[0]), 1.0, 1e-4);
  // Undoing it gives the page's values again: the ramp 0..0.999.
  form->UndoZoom();
  EXPECT_NEAR(Value(form->EditMeanArray[1]), 0.4995, 1e-6);

  // Pages 1 and 2 (500 samples); Next on the last page and Previous on page 0 do nothing.
  QTest::mouseClick(form->BitBtnNextPage, Qt::LeftButton);
  EXPECT_EQ(form->PlotPageNo, 1);
  EXPECT_DOUBLE_EQ(form->Chart1->Series(1)->XValues().front(), 10.0);
  EXPECT_NEAR(Value(form->EditMeanArray[1]), 1.4995, 1e-6);
  form->BitBtnNextPageClick();
  EXPECT_EQ(form->PlotPageNo, 2);
  EXPECT_EQ(form->Chart1->Series(0)->Count(), 500u);
  form->BitBtnNextPageClick();
  EXPECT_EQ(form->PlotPageNo, 2);
  form->BitBtnPreviousPageClick();
  form->BitBtnPreviousPageClick();
  form->BitBtnPreviousPageClick();
  EXPECT_EQ(form->PlotPageNo, 0);
  form->BitBtnNextPageClick();

  // Unticking a box hides its series; "Invert selection" of "This and above" on row 2 inverts
  // rows 0, 1 and 2.
  form->CheckBoxActiveArray[1]->click();
  EXPECT_FALSE(form->Chart1->Series(1)->Active());
  form->ChannelsMenuClick(2, false, 2);
  EXPECT_FALSE(form->Chart1->Series(0)->Active());
  EXPECT_TRUE(form->Chart1->Series(1)->Active());
  EXPECT_FALSE(form->Chart1->Series(2)->Active());
  form->ChannelsMenuClick(0, true, 0);
  form->CheckBoxActiveArray[2]->click();
  form->ZoomTo(12.0, 12.49);
  const QString mean1 = form->EditMeanArray[1]->text(), rms0 = form->EditRMSArray[0]->text();

#ifdef MARELOG_TEST_ARTEFACT_DIR
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  main.resize(1280, 900);
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/show-signal-window.png"));
#endif

  // Saved, the data file deleted, opened again: same page, visibility, range and values.
  const std::string project = (shell.dir / "s.mgp").string();
  ASSERT_TRUE(form->SaveProject(project, 0));
  fs::remove(file);
  TShowSignalComponent* again = OpenFromSideBar(main);
  ASSERT_NE(again, nullptr);
  again->OpenProject(project, 0);
  TFormShowSampledSignal* g = again->Form;
  ASSERT_TRUE(g->GroupBoxOutput->isVisibleTo(g));
  EXPECT_EQ(g->EditDataFiles->text().toStdString(), file);
  EXPECT_EQ(g->PlotPageNo, 1);
  ASSERT_EQ(g->Chart1->SeriesCount(), 3);
  EXPECT_FALSE(g->Chart1->Series(2)->Active());
  EXPECT_FALSE(g->CheckBoxActiveArray[2]->isChecked());
  EXPECT_TRUE(g->Chart1->Series(0)->Active());
  EXPECT_EQ(g->Chart1->Series(1)->Color(), form->Chart1->Series(1)->Color());
  EXPECT_EQ(g->Chart1->LeftAxis()->label(), "volt");
  EXPECT_DOUBLE_EQ(g->Chart1->BottomAxis()->range().lower, 12.0);
  EXPECT_EQ(g->EditMeanArray[1]->text(), mean1);
  EXPECT_EQ(g->EditRMSArray[0]->text(), rms0);
  g->BitBtnPreviousPageClick();
  EXPECT_EQ(g->PlotPageNo, 0);
  EXPECT_TRUE(shell.prompt.Messages.empty())
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());

  // Changing an input hides the plot.
  QTest::keyClick(form->EditSampleFreq, Qt::Key_0);
  EXPECT_FALSE(form->GroupBoxOutput->isVisibleTo(form));
  CloseAll(main);
}

TEST(ShowSignalComponent, CancelWhileLoadingLeavesNoPlotAndTheInputsEditable) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TShowSignalComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  TFormShowSampledSignal* form = component->Form;
  const std::string file = WriteFile(shell.dir / "data", "long.dat", 200000);
  Type(form->EditDataFiles, file);
  Type(form->EditSampleFreq, "100");
  form->ButtonPlotClick();
  ASSERT_TRUE(form->Running());
  QTest::mouseClick(form->ButtonCancel, Qt::LeftButton);
  EXPECT_FALSE(form->Running());
  EXPECT_FALSE(form->GroupBoxOutput->isVisibleTo(form));
  EXPECT_EQ(form->Chart1->SeriesCount(), 0);
  EXPECT_FALSE(form->EditDataFiles->isReadOnly());
  EXPECT_FALSE(form->EditGauge1CoulumnNo->isReadOnly());
  EXPECT_TRUE(form->BDataFilePathName->isEnabled());
  EXPECT_TRUE(form->CheckBoxIncludeCalib->isEnabled());
  EXPECT_TRUE(form->CheckBoxCustomOffset->isEnabled());
  EXPECT_TRUE(form->ButtonPlot->isEnabled());
  EXPECT_FALSE(form->ButtonCancel->isEnabled());
  EXPECT_FALSE(form->ProgressBarTotal->isVisibleTo(form));
  // Closing during a run stops the worker and waits for it.
  form->ButtonPlotClick();
  ASSERT_TRUE(form->Running());
  component->CloseWithoutSave = true;
  EXPECT_TRUE(component->parentWidget()->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(main.ComponentWindows().empty());
}

TEST(ShowSignalComponent, AZipMemberPlotsLikeItsFileAndABadFileGivesNoPlot) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  const std::string file = WriteFile(shell.dir / "data", "run.dat", 300);
  const std::string zip = (shell.dir / "run.zip").string();
  WriteZipArchive(zip, {file});
  std::vector<std::vector<double>> means;
  for (const std::string& name : {file, zip + "\\run.dat"}) {
    TShowSignalComponent* c = OpenFromSideBar(main);
    ASSERT_NE(c, nullptr);
    Type(c->Form->EditDataFiles, name);
    Type(c->Form->EditSampleFreq, "100");
    Type(c->Form->EditGauge1CoulumnNo, "2;3");
    c->Form->ButtonPlotClick();
    ASSERT_TRUE(WaitFinished(c->Form));
    ASSERT_EQ(c->Form->Chart1->SeriesCount(), 2) << name;
    EXPECT_EQ(c->Form->Chart1->Series(0)->YValues().size(), 300u);
    means.push_back({Value(c->Form->EditMeanArray[0]), Value(c->Form->EditMeanArray[1])});
  }
  ASSERT_EQ(means.size(), 2u);
  EXPECT_EQ(means[0], means[1]);
  EXPECT_NEAR(means[0][0], 0.1495, 1e-9);  // the ramp 0..0.299

  // A data set whose samples cannot be read (its channel file gone after the header was read):
  // the error text, no plot, no crash.
  const std::string kvx = (shell.dir / "data" / "set.kvx").string();
  {
    ChannelArray channels(2);
    TDynamicMatrix data(2, TDynamicVector(100, 0.5));
    for (int k = 0; k < 2; ++k) {
      channels[k].ChannelNo = k + 1;
      channels[k].RangeVolt = 10.0;
      channels[k].CalibFunction = "X";
    }
    bool clipped = false;
    std::atomic<double> progress{0};
    WriteKVXDataFile(kvx, "test", 100.0, {}, channels, data, clipped, progress);
  }
  TShowSignalComponent* c = OpenFromSideBar(main);
  ASSERT_NE(c, nullptr);
  Type(c->Form->EditDataFiles, kvx);
  ASSERT_TRUE(IsKVXDataSet(c->Form->Model));
  EXPECT_FALSE(c->Form->EditNoHeadlines->isEnabled());
  EXPECT_EQ(c->Form->EditNoHeadlines->text(), "0");
  for (const auto& e : fs::directory_iterator(shell.dir / "data"))
    if (e.path().extension() == ".K01" || e.path().extension() == ".k01") fs::remove(e.path());
  shell.prompt.Messages.clear();
  c->Form->ButtonPlotClick();
  ASSERT_TRUE(WaitFinished(c->Form));
  std::string all;
  for (const std::string& m : shell.prompt.Messages) all += m + " | ";
  EXPECT_TRUE(shell.prompt.Saw("The following errors occurred during calculation:")) << all;
  EXPECT_FALSE(c->Form->GroupBoxOutput->isVisibleTo(c->Form));
  EXPECT_EQ(c->Form->Chart1->SeriesCount(), 0);
  CloseAll(main);
}

TEST(ShowSignalComponent, TheSelectTypeDialogAndTheHandOverFillTheWindow) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  const std::string file = WriteFile(shell.dir / "data", "run.dat", 300);
  // A data file opened without a project: "Show Signal" is the first choice.
  main.Marelog3ExecuteMacro({QString::fromStdString("[DataFileOpen(" + file + ")]")});
  TFormSelectTypeOfAnalysis* select = main.SelectTypeOfAnalysis();
  ASSERT_TRUE(select->isVisible());
  EXPECT_EQ(select->ComboBoxTypeOfAnalysis->currentIndex(), 0);
  select->ButtonOKClick();
  ASSERT_FALSE(main.ComponentWindows().empty());
  auto* c = dynamic_cast<TShowSignalComponent*>(main.ComponentWindows().back());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Form->EditDataFiles->text().toStdString(), file);
  EXPECT_EQ(c->Form->Model.FileName, file);

  // A result table's rows of one file: file, head lines, channels, calibration functions,
  // offsets and sample frequency.
  TSignalHandOver h;
  h.DataFile = file;
  h.NoHeadlines = "0";
  h.Channels = "3;1";
  h.SampleFreq = "12.5";
  h.Calib = "0.5*X;2*X";
  h.Offset = "0.1;0";
  ASSERT_TRUE(OpenInShowSignalHook());
  OpenInShowSignalHook()(h);
  auto* d = dynamic_cast<TShowSignalComponent*>(main.ComponentWindows().back());
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d, c);
  TFormShowSampledSignal* f = d->Form;
  EXPECT_EQ(f->EditDataFiles->text().toStdString(), file);
  EXPECT_EQ(f->Model.Gauge1ChannelNo[0], (TDynamicVectorInteger{3, 1}));
  EXPECT_EQ(f->EditGauge1CoulumnNo->text(), "3;1");
  EXPECT_EQ(f->EditSampleFreq->text(), "12.5");
  EXPECT_EQ(f->Model.SampleFreq, 12.5);
  EXPECT_EQ(f->EditGauge1CalibCoef->text(), "0.5*X;2*X");
  EXPECT_EQ(f->EditOffset->text(), "0.1;0");
  EXPECT_EQ(f->EditNoHeadlines->text(), "0");
  // 3D rows: the lists are set together and their handlers run.
  h.ListExits = true;
  h.Offset.clear();
  OpenInShowSignalHook()(h);
  f = dynamic_cast<TShowSignalComponent*>(main.ComponentWindows().back())->Form;
  EXPECT_EQ(f->Model.Gauge1CalibFunction[0], (TDynamicVectorString{"0.5*X", "2*X"}));
  EXPECT_EQ(f->Model.Gauge1ChannelNo[0], (TDynamicVectorInteger{3, 1}));

  // The Open File In... menu: Wave Gauge Calibration waits for its component.
  ASSERT_EQ(f->OpenInActions.size(), 6u);
  emit f->PopupMenuPostProcessData->aboutToShow();
  EXPECT_EQ(f->OpenInActions[0]->text(), "Wave Gauge Calibration");
  EXPECT_FALSE(f->OpenInActions[0]->isEnabled());
  EXPECT_EQ(f->OpenInActions[0]->toolTip(), "Not available in this version");
  EXPECT_FALSE(f->OpenInActions[2]->isEnabled());
  CloseAll(main);
}

namespace {

// The width a line edit shows its text in (its contents less text and side margins).
int VisibleTextWidth(const QLineEdit* e) {
  QStyleOptionFrame option;
  option.initFrom(e);
  option.rect = e->rect();
  option.lineWidth =
      e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
  const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
  const QMargins m = e->textMargins();
  return contents.width() - m.left() - m.right() - 4;
}

}  // namespace

// Mean and RMS of negative, tiny and huge signals: every field shows its whole text from the
// sign on, and the widest text a field can get fits as well.
TEST(ShowSignalComponent, ValueFieldsShowTheirWholeTextSignFirst) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TShowSignalComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  TFormShowSampledSignal* form = component->Form;
  // Column 1: -0.00025349 +- 1.25e-7, column 2: -1.2345e30 +- 6.7891e27, column 3: -98765.4321.
  std::string text;
  for (int j = 0; j < 400; ++j) {
    const double sign = j % 2 ? 1.0 : -1.0;
    text += FloatToStrGeneral(-0.00025349 + sign * 1.25e-7) + "\t" +
            FloatToStrGeneral(-1.2345e30 + sign * 6.7891e27) + "\t-98765.4321\r\n";
  }
  const fs::path file = shell.dir / "signs.dat";
  marelog::testing::WriteFileBytes(file, text);
  DataFileHost().ChooseFiles = [&](QWidget*, const QString&, const QString&, const QString&) {
    return QStringList{QString::fromStdString(file.string())};
  };
  QTest::mouseClick(form->BDataFilePathName, Qt::LeftButton);
  Type(form->EditSampleFreq, "100");
  form->ButtonPlotClick();
  ASSERT_TRUE(WaitFinished(form));
  ASSERT_EQ(form->EditMeanArray.size(), 3u);
  // Means and RMS values against the closed form (single precision data).
  EXPECT_NEAR(Value(form->EditMeanArray[0]), -0.00025349, 1e-9);
  EXPECT_NEAR(Value(form->EditRMSArray[0]) / 1.25e-7, 1.0, 1e-3);
  EXPECT_NEAR(Value(form->EditMeanArray[1]) / -1.2345e30, 1.0, 1e-4);
  EXPECT_NEAR(Value(form->EditRMSArray[1]) / 6.7891e27, 1.0, 1e-3);
  EXPECT_NEAR(Value(form->EditMeanArray[2]), -98765.4321, 0.5);
  std::vector<QLineEdit*> fields = form->EditMeanArray;
  fields.insert(fields.end(), form->EditRMSArray.begin(), form->EditRMSArray.end());
  for (QLineEdit* e : fields) {
    SCOPED_TRACE(e->objectName().toStdString() + " " + e->text().toStdString());
    ASSERT_FALSE(e->text().isEmpty());
    EXPECT_EQ(e->cursorPosition(), 0) << "the end of the text would show, not its sign";
    EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), VisibleTextWidth(e));
    EXPECT_LE(e->fontMetrics().horizontalAdvance("-8.8888E-308"), VisibleTextWidth(e));
  }
  for (QLineEdit* e : form->EditMeanArray)
    EXPECT_TRUE(e->text().startsWith('-')) << e->text().toStdString();
  // The fields do not overlap: the RMS field starts after the mean field.
  EXPECT_GE(form->EditRMSArray[0]->geometry().left(), form->EditMeanArray[0]->geometry().right());
  CloseAll(main);
}
