/*
 * Drives the generator window through its widgets, in a main window or in a plain host widget.
 * TShell sets up the settings file, the recorded prompt and the registered windows, so each test
 * creates it before any window, and it outlives them. Small helpers type values and add points.
 * Two tests generate a file, hand it to an analysis window and read back what arrived there; the
 * layout checks compare input rows and table columns with the area that is visible.
 */
#include "app/forms/generate_time_series_component.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "analysis/shared/open_in.h"
#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "app/forms/directional_component.h"
#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "app/forms/timeseries_component.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "tools/forms/form_generate_time_series.h"
#include "tools/forms/form_generate_time_series_add_point.h"
#include "ui/forms/sort_list_view.h"

namespace {

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;

struct TShell {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TKeptOpenInHooks hooks;  // registering the windows sets their hooks
  TShell() {
    // Settings go to a file in the temporary directory, which keeps the test's settings apart from
    // the user's own.
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterGenerateTimeSeriesComponent();
    RegisterTimeSeriesComponent();
  }
  ~TShell() {
    // Registration changes state that the whole process shares and later tests would inherit, so
    // empty factories and default-made services replace it. This body runs before the members are
    // destroyed, so the settings file is given up while its directory still exists.
    RegisterComponentFactory(TComponentKind::GenerateTimeSeries, {});
    RegisterComponentFactory(TComponentKind::TimeSeriesAnalysis, {});
    CalculatorServices() = TCalculatorServices();
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

// Mimics a finished entry: setText alone does not emit editingFinished, so handlers tied to that
// signal would not run.
void Type(QLineEdit* e, const char* text) {
  e->setText(text);
  emit e->editingFinished();
}

void AddPoint(TFormGenerateTimeSeries* w, int type, const char* x, const char* z) {
  // ExecDialog receives the point dialog in place of a user: the function fills the fields, clicks
  // the dialog's own add button and deletes the dialog. It must be set before the click that opens
  // the dialog. It also stays in ExecDialog after AddPoint returns, hence the capture by copy; the
  // texts are held as pointers and must live as long, as string literals do.
  w->ExecDialog = [=](QDialog* d) {
    auto* p = static_cast<TFormGenerateTimeSeriesAddPoint*>(d);
    p->ComboBoxDataType->setCurrentIndex(type);
    p->EditXCoord->setText(x);
    p->EditZCoord->setText(z);
    QTest::mouseClick(p->ButtonAddPoint, Qt::LeftButton);
    delete p;
  };
  QTest::mouseClick(w->ButtonAddPoint, Qt::LeftButton);
}

void AddPointAt(TFormGenerateTimeSeries* w, int type, const char* x, const char* y, const char* z) {
  // Works as in AddPoint, with a y coordinate too, so that points can lie off the x axis.
  w->ExecDialog = [=](QDialog* d) {
    auto* p = static_cast<TFormGenerateTimeSeriesAddPoint*>(d);
    p->ComboBoxDataType->setCurrentIndex(type);
    p->EditXCoord->setText(x);
    p->EditYCoord->setText(y);
    p->EditZCoord->setText(z);
    QTest::mouseClick(p->ButtonAddPoint, Qt::LeftButton);
    delete p;
  };
  QTest::mouseClick(w->ButtonAddPoint, Qt::LeftButton);
}

// Every input row that the chosen wave field shows lies inside the visible window.
void ExpectInputsInside(TFormGenerateTimeSeries* form, QWidget* area) {
  const QRect visible(QPoint(0, 0), area->size());
  for (QLineEdit* e : form->findChildren<QLineEdit*>()) {
    // Rows that the current wave field hides have no place on screen to check.
    if (!e->isVisible()) continue;
    // The field's corner is mapped into the area's coordinates before the comparison. In an area
    // 1000 wide, a field 100 wide at x = 950 would end at 1050, so contains() would be false and
    // the field's name would be reported.
    const QRect r(e->mapTo(area, QPoint(0, 0)), e->size());
    EXPECT_TRUE(visible.contains(r)) << e->objectName().toStdString();
  }
  for (QPushButton* b : form->findChildren<QPushButton*>()) {
    if (!b->isVisible()) continue;
    const QRect r(b->mapTo(area, QPoint(0, 0)), b->size());
    EXPECT_TRUE(visible.contains(r)) << b->objectName().toStdString();
  }
}

TEST(GenerateTimeSeriesComponent, OpensFromTheSideBarGeneratesAndHandsTheFileOver) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1024, 768);
  main.show();
  // The main window's size as the screen gives it, before the window opens in it.
  QCoreApplication::processEvents();
  // The actions are indexed by the numeric value of the component kind.
  QAction* action =
      main.NewCalcActions[static_cast<std::size_t>(TComponentKind::GenerateTimeSeries)];
  ASSERT_TRUE(action->isEnabled());
  action->trigger();
  QCoreApplication::processEvents();
  ASSERT_EQ(main.ComponentWindows().size(), 1u);
  auto* component = dynamic_cast<TGenerateTimeSeriesComponent*>(main.ComponentWindows().back());
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->windowTitle(), "Generate Time Series - Noname");
  TFormGenerateTimeSeries* form = component->Form;
  QMdiArea* area = main.findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  ExpectInputsInside(form, area->viewport());
  form->ComboBoxRegularOrIrregular->setCurrentIndex(1);
  // Setting the index from code does not emit the combo box's activated signal, so the change
  // handler is called directly.
  form->ComboBoxRegularOrIrregularChange();
  form->ComboBoxLongOrShortCrested->setCurrentIndex(1);
  form->ComboBoxLongOrShortCrestedChange();
  form->ComboBoxSpecType->setCurrentIndex(3);
  form->ComboBoxSpecTypeChange();
  Type(form->EditReflectionCoefficient, "0.4");
  QCoreApplication::processEvents();
  // Checked a second time because the choices above change which rows are shown.
  ExpectInputsInside(form, area->viewport());

  const std::string file = (shell.dir / "gen.dat").string();
  Type(form->EditDataFile, file.c_str());
  Type(form->EditSampleFreq, "10");
  Type(form->EditSampleDuration, "60");
  Type(form->EditHm0Irregular, "0.1");
  Type(form->EditTpIrregular, "1.5");
  Type(form->EditWaterDepthIrregular, "0.8");
  AddPoint(form, 0, "0", "");
  AddPoint(form, 1, "1.5", "-0.3");
  ASSERT_EQ(form->PointListView->topLevelItemCount(), 2);
  form->UpdateGraph();
  QCoreApplication::processEvents();
#ifdef MARELOG_TEST_ARTEFACT_DIR
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  EXPECT_TRUE(main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/generate-time-series.png"));
  form->PageControl->setCurrentIndex(1);
  QCoreApplication::processEvents();
  EXPECT_TRUE(
      main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/generate-time-series-graph.png"));
  // Back to the first page, so the rest of the test runs the same with or without the pictures.
  form->PageControl->setCurrentIndex(0);
#endif

  form->ButtonStartGenerationClick();
  // A start either leaves a calculation running or has shown a message; a start that does nothing
  // silently fails here.
  ASSERT_TRUE(form->Running() || !shell.prompt.Messages.empty());
  if (form->Running()) {
    QWidget* sub = component->parentWidget();
    // The component sits inside an MDI sub-window, so closing is tried on the parent. close()
    // returns false when the close event is refused, and the prompt must have said why.
    EXPECT_FALSE(sub->close());
    EXPECT_TRUE(shell.prompt.Saw("Calculation is running."));
  }
  ASSERT_TRUE(
      marelog::testing::QtWaitUntil([&] { return !form->Running(); }, "the generation to end"));
  // Only the beginning is compared, since the elapsed time that follows differs from run to run.
  EXPECT_TRUE(form->LabelStatusBar1->text().startsWith("Generation Finished in "))
      << form->LabelStatusBar1->text().toStdString();
  EXPECT_EQ(main.RecentDataFiles().front(), file);
  EXPECT_NE(ReadFileBytes(file).find("Spreading: 10 (cos2s, s)"), std::string::npos);

  // Hand-over: Time Series Analysis is part of the program, Show Signal is not yet.
  EXPECT_TRUE(CalculatorServices().CanOpenIn("Time Series Analysis"));
  // GeneratorHandOverTarget knows this name, so the refusal comes from ComponentAvailable: TShell
  // registers no factory for that window.
  EXPECT_FALSE(CalculatorServices().CanOpenIn("Show Signal"));
  form->HandOverTo("Time Series Analysis");
  QCoreApplication::processEvents();
  ASSERT_EQ(main.ComponentWindows().size(), 2u);
  auto* analysis = dynamic_cast<TTimeSeriesComponent*>(main.ComponentWindows().back());
  ASSERT_NE(analysis, nullptr);
  EXPECT_EQ(analysis->Form->Model.Inputs.NoDataFiles, 1);
  auto* fs = analysis->findChild<QLineEdit*>("EditSampleFreq");
  ASSERT_NE(fs, nullptr);
  // The "10" typed into the generator has travelled through OpenIn into the new window's field of
  // the same name.
  EXPECT_EQ(fs->text(), "10");

  // The project opens through the main window by its header.
  const std::string project = (shell.dir / "gen.MGP").string();
  // SaveProject throws if the form declines, so a refused save cannot pass unnoticed.
  component->SaveProject(project, 0);
  bool error = false;
  main.OpenProject(project, error);
  EXPECT_FALSE(error);
  QCoreApplication::processEvents();
  auto* reopened = dynamic_cast<TGenerateTimeSeriesComponent*>(main.ComponentWindows().back());
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->windowTitle().toStdString(), "Generate Time Series - " + project);
  // Comparing the complete control state covers the fields together, and it is the same state that
  // ProjectStateKey hashes.
  EXPECT_EQ(reopened->Form->StateOfControls(), form->StateOfControls());
}

// A generated short-crested record handed to 3D Wave Analysis arrives with its gauge array:
// the channels, quantities and positions of the point table.
TEST(GenerateTimeSeriesComponent, HandOverTo3DKeepsTheGaugePositions) {
  TShell shell;
  // TShell does not register this window, so the test does so itself and withdraws it at the end.
  RegisterDirectionalComponent();
  TFormMain main(TMainWindowOptions{false});
  main.resize(1024, 768);
  main.show();
  main.NewCalcActions[static_cast<std::size_t>(TComponentKind::GenerateTimeSeries)]->trigger();
  QCoreApplication::processEvents();
  auto* component = dynamic_cast<TGenerateTimeSeriesComponent*>(main.ComponentWindows().back());
  ASSERT_NE(component, nullptr);
  TFormGenerateTimeSeries* form = component->Form;
  form->ComboBoxRegularOrIrregular->setCurrentIndex(1);
  form->ComboBoxRegularOrIrregularChange();
  form->ComboBoxLongOrShortCrested->setCurrentIndex(1);
  form->ComboBoxLongOrShortCrestedChange();
  form->ComboBoxSpecType->setCurrentIndex(3);
  form->ComboBoxSpecTypeChange();
  Type(form->EditReflectionCoefficient, "0.4");
  const std::string file = (shell.dir / "array.dat").string();
  Type(form->EditDataFile, file.c_str());
  Type(form->EditSampleFreq, "10");
  Type(form->EditSampleDuration, "30");
  Type(form->EditHm0Irregular, "0.1");
  Type(form->EditTpIrregular, "1.5");
  Type(form->EditWaterDepthIrregular, "0.8");
  // The three points differ in x and y, so a swapped row or coordinate would show up in the
  // comparison below.
  AddPointAt(form, 0, "0", "0", "");
  AddPointAt(form, 0, "1.5", "0.75", "");
  AddPointAt(form, 1, "0.5", "-0.25", "-0.3");
  ASSERT_EQ(form->PointListView->topLevelItemCount(), 3);
  form->ButtonStartGenerationClick();
  ASSERT_TRUE(
      marelog::testing::QtWaitUntil([&] { return !form->Running(); }, "the generation to end"));
  // If no file was written, the last prompt message is printed as the likely reason.
  ASSERT_TRUE(std::filesystem::exists(file))
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());

  form->HandOverTo("3D Wave Analysis");
  QCoreApplication::processEvents();
  auto* target = dynamic_cast<TDirectionalComponent*>(main.ComponentWindows().back());
  ASSERT_NE(target, nullptr);
  const TDirectionalInputs& in = target->Form->Inputs;
  ASSERT_EQ(in.FileNames.size(), 1u);
  // One data file was handed over, so there is one gauge setup, and its entries are the three
  // points.
  ASSERT_EQ(in.WaveGaugeSetup.size(), 1u);
  const WaveGaugeRecordArray& g = in.WaveGaugeSetup[0];
  ASSERT_EQ(g.size(), 3u);
  // The rows follow the order in which the points were added. An empty z reads back as 0.0. The
  // gauge type is not the combo box index: the third point was added with index 1 and z "-0.3",
  // and is expected as type 2 at z = -0.3.
  const struct {
    std::int32_t type;
    double x, y, z;
  } expected[] = {{0, 0.0, 0.0, 0.0}, {0, 1.5, 0.75, 0.0}, {2, 0.5, -0.25, -0.3}};
  for (std::size_t i = 0; i < g.size(); ++i) {
    EXPECT_EQ(g[i].GaugeType, expected[i].type) << i;
    EXPECT_DOUBLE_EQ(g[i].XCoord, expected[i].x) << i;
    EXPECT_DOUBLE_EQ(g[i].YCoord, expected[i].y) << i;
    EXPECT_DOUBLE_EQ(g[i].ZCoord, expected[i].z) << i;
  }
  // The gauges are the file's channels in table order.
  EXPECT_LT(g[0].ChannelNo, g[1].ChannelNo);
  EXPECT_LT(g[1].ChannelNo, g[2].ChannelNo);
  // TShell's destructor resets its own two factories but not this one, nor the hook, so both are
  // cleared here.
  RegisterComponentFactory(TComponentKind::WaveAnalysis3D, {});
  OpenIn3DWaveAnalysisHook() = {};
}

}  // namespace

// At the size it opens at, the point table shows every column whole with the longest data type
// and part texts, without scrolling sideways. (The window is laid out inside a host widget, so
// that no screen bounds its size.)
TEST(GenerateTimeSeriesComponent, OpensWithEveryPointTableColumnInView) {
  TShell shell;
  QWidget host;
  host.resize(400, 300);
  // The host becomes the parent and deletes the component when it goes out of scope.
  auto* component = new TGenerateTimeSeriesComponent(&host);
  component->resize(component->OpeningSize());
  host.show();
  component->show();
  QCoreApplication::processEvents();
  TFormGenerateTimeSeries* form = component->Form;
  // A long type name together with a wide x value puts the column widths to the test.
  AddPoint(form, 5, "-1000.000", "-0.3");  // "Particle Accelerations in y direction (ay)"
  ASSERT_EQ(form->PointListView->topLevelItemCount(), 1);
  QCoreApplication::processEvents();
  TSortListView* table = form->PointListView;
  // The widths are added up and compared with the viewport, which leaves out the table's frame and
  // any vertical scroll bar.
  int columns = 0;
  for (int c = 0; c < table->columnCount(); ++c) columns += table->columnWidth(c);
  EXPECT_LE(columns, table->viewport()->width());
  // A maximum of 0 means there is nothing to scroll to sideways.
  EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
  const QFontMetrics fm(table->font());
  // Each column must be strictly wider than its text in the table's font, since a cell also needs
  // some margin; at equal width the text could be cut short.
  for (int c = 0; c < table->columnCount(); ++c)
    EXPECT_GT(table->columnWidth(c), fm.horizontalAdvance(table->topLevelItem(0)->text(c))) << c;
#ifdef MARELOG_TEST_ARTEFACT_DIR
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  EXPECT_TRUE(component->grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) +
                                     "/generate-time-series-opening.png"));
#endif
}
