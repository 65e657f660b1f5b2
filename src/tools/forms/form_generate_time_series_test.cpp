/*
 * Drives the real generator window through its widgets and checks what the user would see: field
 * states, the point table, runs, project files, options and dragging on the graph. Each test first
 * creates a TSettingsFile and a recording prompt, because the window reads its settings on
 * construction and its messages must be answered without a user. Being declared before the window,
 * both also outlive it. Modal dialogs are replaced through ExecDialog, while generation uses the
 * real worker, so tests that run it must keep the event loop going until the window is idle.
 */
#include "tools/forms/form_generate_time_series.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

#include "datafiles/forms/data_file_host.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "tools/forms/form_generate_time_series_add_point.h"
#include "tools/forms/form_more_options_generate_time_series.h"
#include "ui/charts/chart_drag_marks.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/sort_list_view.h"

namespace {

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

// The program's settings in a fresh file of the test's folder.
struct TSettingsFile {
  TempDir dir;
  // Initialised from dir, so it has to stay declared after it.
  QString file = QString::fromStdString((dir / "Marelog3.conf").string());
  TSettingsFile() {
    // The path is captured by value, and each call opens a new QSettings object on the same file,
    // so successive windows in a test share their settings.
    DataFileHost().OpenSettings = [f = file] {
      return std::make_unique<QSettings>(f, QSettings::IniFormat);
    };
  }
  // Puts back a default host, so that the next test does not inherit this file.
  ~TSettingsFile() { DataFileHost() = TDataFileHost(); }
};

// setText alone does not emit editingFinished, which is the signal the checks and dependent fields
// react to, so it is emitted by hand.
void Type(QLineEdit* e, const QString& text) {
  e->setText(text);
  emit e->editingFinished();
}

// Adds a point through the dialog as a user would.
void AddPoint(TFormGenerateTimeSeries& w, int type, int part, const char* x, const char* y,
              const char* z, const char* noise = "0") {
  // Stands in for the modal loop: the dialog is shown, filled and clicked within the call. The
  // captured text pointers only need to live until ButtonAddPointClick below returns, which covers
  // a temporary string in the caller's argument.
  w.ExecDialog = [=](QDialog* d) {
    auto* p = static_cast<TFormGenerateTimeSeriesAddPoint*>(d);
    p->show();
    // The type is set before the z text, because switching to type 0 clears the z edit.
    p->ComboBoxDataType->setCurrentIndex(type);
    p->ComboBoxIncRefl->setCurrentIndex(part);
    p->EditXCoord->setText(x);
    p->EditYCoord->setText(y);
    p->EditZCoord->setText(z);
    p->EditNoiseLevel->setText(noise);
    QTest::mouseClick(p->ButtonAddPoint, Qt::LeftButton);
    delete p;
  };
  w.ButtonAddPointClick();
}

::testing::AssertionResult WaitIdle(TFormGenerateTimeSeries& w) {
  // The window learns of the worker's end from its own timer, so waiting has to process events.
  return marelog::testing::QtWaitUntil([&] { return !w.Running(); }, "the generation to end");
}

TEST(FormGenerateTimeSeries, InputsFollowTheChoices) {
  TSettingsFile settings;
  TRecordingPrompt prompt{TPromptAnswer::Yes};
  TFormGenerateTimeSeries w;
  w.show();
  EXPECT_TRUE(w.PanelRegular->isVisible());
  EXPECT_FALSE(w.PanelIrregular->isVisible());
  EXPECT_FALSE(w.ComboBoxGenerationMethod->isEnabled());
  EXPECT_FALSE(w.EditReflectionMeanDir->isEnabled());
  EXPECT_EQ(w.LabelStatusBar1->text(), "Ready");

  // The reflected direction is the mean direction plus 180: 90 gives 270 and -360 gives -180. The
  // refused 361 leaves the previous -180 in place.
  Type(w.EditMeanDirectionRegular, "90");
  EXPECT_EQ(w.EditReflectionMeanDir->text(), "270");
  Type(w.EditMeanDirectionRegular, "-360");
  EXPECT_EQ(w.EditReflectionMeanDir->text(), "-180");
  Type(w.EditMeanDirectionRegular, "361");
  EXPECT_EQ(w.EditReflectionMeanDir->text(), "-180");
  ASSERT_FALSE(prompt.Messages.empty());
  EXPECT_NE(prompt.Messages.back().find("Must be lower than or equal to 360"), std::string::npos);

  Type(w.EditReflectionCoefficient, "0.5");
  EXPECT_TRUE(w.EditReflectionMeanDir->isEnabled());
  Type(w.EditReflectionCoefficient, "1.2");
  EXPECT_TRUE(w.EditReflectionMeanDir->isEnabled());
  Type(w.EditReflectionCoefficient, "");
  EXPECT_TRUE(w.EditReflectionMeanDir->isEnabled());  // empty: enabling left as it is
  Type(w.EditReflectionCoefficient, "0");
  EXPECT_FALSE(w.EditReflectionMeanDir->isEnabled());

  // The handlers are called explicitly after setCurrentIndex, so the checks do not depend on which
  // combo box signal the window listens to.
  w.ComboBoxRegularOrIrregular->setCurrentIndex(1);
  w.ComboBoxRegularOrIrregularChange();
  w.ComboBoxLongOrShortCrested->setCurrentIndex(1);
  w.ComboBoxLongOrShortCrestedChange();
  EXPECT_TRUE(w.EditSpreadingParameter->isVisible());
  EXPECT_TRUE(w.EditReflectionSpreading->isVisible());
  // This spectrum is described by wind speed and fetch, so those fields take the place of the wave
  // height.
  w.ComboBoxSpecType->setCurrentIndex(2);  // Jonswap from wind
  w.ComboBoxSpecTypeChange();
  EXPECT_TRUE(w.EditUIrregular->isVisible());
  EXPECT_TRUE(w.EditFetchIrregular->isVisible());
  EXPECT_TRUE(w.EditPeakEnhancement->isVisible());
  EXPECT_FALSE(w.EditHm0Irregular->isVisible());
  // Index 7 renames the height and period labels to Hs and Ts; going to index 6 afterwards shows
  // that the Hm0 label is put back.
  w.ComboBoxSpecType->setCurrentIndex(7);
  w.ComboBoxSpecTypeChange();
  EXPECT_EQ(w.RowLabel(w.EditHm0Irregular)->text(), "Sig. wave height (Hs)");
  EXPECT_EQ(w.RowLabel(w.EditTpIrregular)->text(), "Sig. wave period (Ts)");
  w.ComboBoxSpecType->setCurrentIndex(6);
  w.ComboBoxSpecTypeChange();
  EXPECT_EQ(w.RowLabel(w.EditHm0Irregular)->text(), "Sig. wave height (Hm0)");
  // Returning to regular waves must also undo the short-crested choice made above, and with it the
  // spreading field of the reflection.
  w.ComboBoxRegularOrIrregular->setCurrentIndex(0);
  w.ComboBoxRegularOrIrregularChange();
  EXPECT_EQ(w.ComboBoxLongOrShortCrested->currentIndex(), 0);
  EXPECT_FALSE(w.EditReflectionSpreading->isVisible());

  w.ComboBoxStreamFunctionTheoryTypeOfCalculation->setCurrentIndex(1);
  w.ComboBoxStreamFunctionTheoryTypeOfCalculationChange();
  EXPECT_EQ(w.RowLabel(w.EditStreamFunctionTheoryUQ)->text(), "Discharge (Q)");
  EXPECT_EQ(w.RowUnit(w.EditStreamFunctionTheoryUQ)->text(), "m^3/s");
}

TEST(FormGenerateTimeSeries, PointTableAddEditRemoveAndMove) {
  TSettingsFile settings;
  TRecordingPrompt prompt{TPromptAnswer::Yes};
  TFormGenerateTimeSeries w;
  w.show();
  // The x-coordinate equals the row's original index, so it identifies each row after moves. Odd
  // rows get type 1 with z -0.5, even rows type 0 without z.
  for (int i = 0; i < 5; ++i)
    AddPoint(w, i % 2 ? 1 : 0, 2, std::to_string(i).c_str(), "0", i % 2 ? "-0.5" : "");
  TSortListView* t = w.PointListView;
  ASSERT_EQ(t->topLevelItemCount(), 5);
  EXPECT_EQ(t->topLevelItem(1)->text(1), "Particle Velocities in x direction (u)");
  EXPECT_EQ(t->topLevelItem(0)->text(5), "");
  EXPECT_EQ(t->topLevelItem(1)->text(5), "-0.5");

  // Nothing is selected yet, and after that two rows are; editing needs exactly one, so both calls
  // end in a message.
  w.ButtonEditSelectedClick();
  EXPECT_EQ(prompt.Messages.back(), "No items selected");
  t->topLevelItem(1)->setSelected(true);
  t->topLevelItem(2)->setSelected(true);
  w.ButtonEditSelectedClick();
  EXPECT_EQ(prompt.Messages.back(), "You have to select one item only");

  // Rows 2 and 3 move up as a block; the captions stay.
  w.BitBtnMoveUpClick();
  // The x values went from 0,1,2,3,4 to 1,2,0,3,4, and the moved rows stay selected so that they
  // can be moved again.
  EXPECT_EQ(t->topLevelItem(0)->text(3), "1");
  EXPECT_EQ(t->topLevelItem(1)->text(3), "2");
  EXPECT_EQ(t->topLevelItem(2)->text(3), "0");
  EXPECT_TRUE(t->topLevelItem(0)->isSelected());
  EXPECT_EQ(t->topLevelItem(0)->text(0), "1");
  w.BitBtnMoveUpClick();  // touches the top: nothing changes
  EXPECT_EQ(t->topLevelItem(0)->text(3), "1");

  // The selected rows with x 1 and 2 go, leaving x 0, 3 and 4 renumbered from 1 to 3. That is why
  // the row edited next shows x 3.
  w.ButtonRemovePointClick();
  ASSERT_EQ(t->topLevelItemCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t->topLevelItem(i)->text(0), QString::number(i + 1));

  // Editing the one selected row keeps its caption and place.
  t->topLevelItem(1)->setSelected(true);
  w.ExecDialog = [](QDialog* d) {
    auto* p = static_cast<TFormGenerateTimeSeriesAddPoint*>(d);
    EXPECT_EQ(p->EditXCoord->text(), "3");
    // Index 7 needs a z-coordinate, so the first click is refused. The second, with "-1,5", goes
    // through and stores the comma as a point.
    p->ComboBoxDataType->setCurrentIndex(7);
    p->EditZCoord->setText("");
    QTest::mouseClick(p->ButtonAddPoint, Qt::LeftButton);
    EXPECT_TRUE(p->isVisible() || !p->result());
    p->EditZCoord->setText("-1,5");
    emit p->EditZCoord->editingFinished();
    QTest::mouseClick(p->ButtonAddPoint, Qt::LeftButton);
    delete p;
  };
  w.ButtonEditSelectedClick();
  // Still the message of the first click, so the second one raised none.
  EXPECT_EQ(prompt.Messages.back(), "z-coordinate not given");
  EXPECT_EQ(t->topLevelItem(1)->text(0), "2");
  EXPECT_EQ(t->topLevelItem(1)->text(1), "Pressure (p)");
  EXPECT_EQ(t->topLevelItem(1)->text(5), "-1.5");
}

TEST(FormGenerateTimeSeries, GeneratesLocksWhileRunningAndCancelKeepsTheOldFile) {
  TSettingsFile settings;
  TRecordingPrompt prompt{TPromptAnswer::Yes};
  TFormGenerateTimeSeries w;
  w.show();
  // A fixed seed makes the random part of the run repeatable.
  w.NextSeed = [] { return 17u; };
  const std::string file = (settings.dir / "gen.dat").string();
  Type(w.EditDataFile, QString::fromStdString(file));
  Type(w.EditSampleFreq, "10");
  Type(w.EditSampleDuration, "30");
  Type(w.EditWaveHeightRegular, "0.1");
  Type(w.EditWavePeriodRegular, "2");
  Type(w.EditWaterDepthRegular, "1");

  // All inputs are filled by now, so the empty point table is the reason for the refusal.
  w.ButtonStartGenerationClick();
  EXPECT_EQ(prompt.Messages.back(),
            "No points defined. Click the \"Add New Point\" button to add points");
  AddPoint(w, 0, 2, "0", "0", "");
  AddPoint(w, 7, 2, "1", "0", "-0.5", "0.1");
  w.ButtonStartGenerationClick();
  ASSERT_TRUE(WaitIdle(w));
  // On failure the last recorded message is printed, as it usually tells why the run did not
  // finish.
  EXPECT_TRUE(w.LabelStatusBar1->text().startsWith("Generation Finished in "))
      << prompt.Messages.back();
  EXPECT_TRUE(w.ButtonPostProcessData->isEnabled());
  const std::string text = ReadFileBytes(file);
  // Two points were added, so the file has a second column entry but no third.
  EXPECT_NE(text.find("COLUMN 2:"), std::string::npos);
  EXPECT_EQ(text.find("COLUMN 3:"), std::string::npos);

  // A long irregular run: the inputs are locked and Cancel stops it without touching the file.
  WriteFileBytes(file, "old");
  w.ComboBoxRegularOrIrregular->setCurrentIndex(1);
  w.ComboBoxRegularOrIrregularChange();
  w.ComboBoxLongOrShortCrested->setCurrentIndex(1);
  w.ComboBoxLongOrShortCrestedChange();
  w.ComboBoxGenerationMethod->setCurrentIndex(2);
  w.ComboBoxSpecType->setCurrentIndex(1);
  w.ComboBoxSpecTypeChange();
  Type(w.EditHm0Irregular, "0.1");
  Type(w.EditTpIrregular, "2");
  Type(w.EditWaterDepthIrregular, "1");
  // With a sample frequency of 10 this asks for about a million samples, which keeps the worker
  // busy while the locked state is checked.
  Type(w.EditSampleDuration, "100000");
  prompt.Answer = TPromptAnswer::Yes;  // overwrite
  w.ButtonStartGenerationClick();
  // Fatal on purpose: the checks below mean nothing unless the worker is still running.
  ASSERT_TRUE(w.Running());
  EXPECT_FALSE(w.ButtonStartGeneration->isEnabled());
  EXPECT_TRUE(w.ButtonCancelGeneration->isEnabled());
  EXPECT_FALSE(w.PointListView->isEnabled());
  EXPECT_FALSE(w.ButtonAddPoint->isEnabled());
  EXPECT_FALSE(w.EditSampleFreq->isEnabled());
  // A project cannot be saved while a run is in progress.
  EXPECT_FALSE(w.SaveProject((settings.dir / "p.MGP").string(), 0));
  QTest::mouseClick(w.ButtonCancelGeneration, Qt::LeftButton);
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_EQ(w.LabelStatusBar1->text(), "Calculation Terminated");
  // The overwrite was confirmed and the run had started, yet the old content is intact.
  EXPECT_EQ(ReadFileBytes(file), "old");
  EXPECT_TRUE(w.ButtonStartGeneration->isEnabled());
  EXPECT_TRUE(w.PointListView->isEnabled());
  EXPECT_FALSE(w.ProgressBarTotal->isVisible());

  // Declining the overwrite question leaves the window idle.
  prompt.Answer = TPromptAnswer::Cancel;
  w.ButtonStartGenerationClick();
  // Checked without waiting, because a declined question must return before any worker is created.
  EXPECT_FALSE(w.Running());
  EXPECT_EQ(ReadFileBytes(file), "old");
}

TEST(FormGenerateTimeSeries, ProjectRoundTripInBothFormsAndDamagedFile) {
  TSettingsFile settings;
  TRecordingPrompt prompt{TPromptAnswer::Yes};
  TFormGenerateTimeSeries w;
  w.show();
  // Values are changed in several kinds of control, including the open tab and an advanced option,
  // so that a field lost on saving or reading shows up as a difference in the state.
  Type(w.EditDataFile, "out.dat");
  Type(w.EditSampleFreq, "20");
  w.ComboBoxRegularOrIrregular->setCurrentIndex(1);
  w.ComboBoxRegularOrIrregularChange();
  w.ComboBoxStreamFunctionTheoryTypeOfCalculation->setCurrentIndex(1);
  w.ComboBoxStreamFunctionTheoryTypeOfCalculationChange();
  Type(w.EditReflectionCoefficient, "0.3");
  AddPoint(w, 0, 0, "1", "2", "");
  w.PageControl->setCurrentIndex(1);
  w.Options.DirNo = 33;
  const TGeneratorState saved = w.StateOfControls();
  for (int format : {0, 1}) {
    const std::string project = (settings.dir / ("p" + std::to_string(format))).string();
    ASSERT_TRUE(w.SaveProject(project, format));
    // A fresh window for each format, so that matching values can only come from the file.
    TFormGenerateTimeSeries r;
    ASSERT_EQ(r.OpenProject(project, format), TOpenProjectResult::Opened);
    EXPECT_EQ(r.StateOfControls(), saved);
    // Enabled states and labels follow from the values read, so these checks show that the
    // dependent controls were updated after reading.
    EXPECT_TRUE(r.EditReflectionMeanDir->isEnabled());
    EXPECT_EQ(r.RowLabel(r.EditStreamFunctionTheoryUQ)->text(), "Discharge (Q)");
    EXPECT_EQ(r.PageControl->currentIndex(), 1);
    EXPECT_FALSE(r.ButtonPostProcessData->isEnabled());
  }
  const std::string bytes = ReadFileBytes(settings.dir / "p0");
  // Dropping the last three bytes makes the reading run out of data near the end of the file.
  WriteFileBytes(settings.dir / "cut", bytes.substr(0, bytes.size() - 3));
  TFormGenerateTimeSeries r;
  EXPECT_EQ(r.OpenProject((settings.dir / "cut").string(), 0), TOpenProjectResult::Failed);
  EXPECT_TRUE(r.ProjectState.CloseWithoutSave);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(prompt.Messages.back().rfind("Error in file format.", 0), 0u);
}

TEST(FormGenerateTimeSeries, OptionsDialogAppliesSavesAndResets) {
  TSettingsFile settings;
  TRecordingPrompt prompt{TPromptAnswer::Yes};
  {
    // The inner scope destroys the QSettings object, which writes its value to disk before the
    // window is built.
    QSettings s(settings.file, QSettings::IniFormat);
    s.setValue("GenerateTimeSeries/DirNo", "0");
  }
  TFormGenerateTimeSeries w;
  EXPECT_EQ(w.Options.DirNo, 90);  // a stored 0 is refused
  {
    QSettings s(settings.file, QSettings::IniFormat);
    // Nothing was saved by hand: constructing the window has already written the default to the
    // file.
    EXPECT_EQ(s.value("GenerateTimeSeries/Density").toString(), "1000");
  }
  w.ButtonAdvancedOptionsClick();
  ASSERT_NE(w.MoreOptions, nullptr);
  TFormMoreOptionsGenerateTimeSeries* d = w.MoreOptions;
  EXPECT_EQ(d->EditShortCrestedDirNo->text(), "90");
  EXPECT_EQ(d->EditStreamFunctionTheoryOrder->text(), "30");
  EXPECT_EQ(d->SizeCombos[0]->currentText(), "Automatic");
  // Combo 2 sets the long-crested filter length and combo 5 the short-crested one. Choosing a
  // number instead of "Automatic" must also clear the matching automatic flag.
  d->SizeCombos[2]->setCurrentIndex(d->SizeCombos[2]->findText("1024"));
  d->SizeCombos[5]->setCurrentIndex(d->SizeCombos[5]->findText("512"));
  d->EditShortCrestedDirNo->setText("45");
  d->ButtonSaveClick();
  // Lets the closing of the dialog be processed before its pointer is expected to be null.
  QCoreApplication::processEvents();
  EXPECT_EQ(w.MoreOptions, nullptr);
  EXPECT_EQ(w.Options.DirNo, 45);
  EXPECT_FALSE(w.Options.AutomaticLongCrestedWhiteNoiseFilterLength);
  EXPECT_EQ(w.Options.LongCrestedWhiteNoiseFilterLengthDefault, 1024);
  // A second window gets its options from the settings file, which proves that saving went beyond
  // the first window's memory.
  TFormGenerateTimeSeries next;
  EXPECT_EQ(next.Options.ShortCrestedWhiteNoiseFilterLengthDefault, 512);
  EXPECT_FALSE(next.Options.AutomaticShortCrestedWhiteNoiseFilterLength);
  EXPECT_EQ(next.Options.DirNo, 45);

  // Defaults take effect at once; Cancel keeps them.
  w.ButtonAdvancedOptionsClick();
  w.MoreOptions->ButtonDefaultClick();
  QTest::mouseClick(w.MoreOptions->ButtonCancel, Qt::LeftButton);
  QCoreApplication::processEvents();
  // Compares the whole structure, so the direction count of 45 and both chosen filter lengths must
  // be back at their defaults too.
  EXPECT_EQ(w.Options, TGeneratorOptions{});
}

TEST(CalculatorWindow, EnterMovesOnAndAnEmptyInputIsRefusedAtStart) {
  TSettingsFile settings;
  TRecordingPrompt prompt{TPromptAnswer::Yes};
  TFormGenerateTimeSeries w;
  w.show();
  // Keyboard focus is only given within the active window, so the hasFocus checks depend on this.
  QApplication::setActiveWindow(&w);
  w.EditSampleFreq->setFocus();
  QTest::keyClick(w.EditSampleFreq, Qt::Key_Return);
  EXPECT_FALSE(w.EditSampleFreq->hasFocus());
  Type(w.EditDataFile, "x.dat");
  AddPoint(w, 0, 2, "0", "0", "");
  w.ButtonStartGenerationClick();
  EXPECT_EQ(prompt.Messages.back(), "One or more of the inputs are not valid");
  // The sample frequency was left empty, and the refusal puts the cursor there.
  EXPECT_TRUE(w.EditSampleFreq->hasFocus());
  // A refused value keeps the focus and the run does not start, without a second message.
  w.EditSampleFreq->setText("-3");
  const std::size_t before = prompt.Messages.size();
  w.ButtonStartGenerationClick();
  // setText emitted no editingFinished, so -3 is first checked at the start, and exactly one
  // message may come of it.
  EXPECT_EQ(prompt.Messages.size(), before + 1);
  EXPECT_NE(prompt.Messages.back().find("Must be greater than 0"), std::string::npos);
  EXPECT_FALSE(w.Running());
}

}  // namespace

namespace {

// The marks of the points on the graph can be dragged aside with the left mouse button.
TEST(FormGenerateTimeSeries, MarksAreDraggedWithTheMouse) {
  TSettingsFile settings;
  TRecordingPrompt prompt{TPromptAnswer::Yes};
  TFormGenerateTimeSeries w;
  w.resize(1000, 800);
  w.show();
  AddPoint(w, 0, 2, "0", "0", "");
  AddPoint(w, 0, 2, "2", "1", "");
  w.UpdateGraph();
  QCustomPlot* chart = w.Chart1;
  // Climbs from the chart to the enclosing tab widget and opens its last page, as the chart must
  // be visible to receive mouse events.
  for (QWidget* p = chart->parentWidget(); p; p = p->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(p))
      tabs->setCurrentWidget(tabs->widget(tabs->count() - 1));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_NE(chart->findChild<TChartDragMarksTool*>("ChartTool1"), nullptr);
  // Pixel positions are read below, so the chart is redrawn at its final size first.
  chart->replot();
  QCPItemText* mark = nullptr;
  for (int i = 0; i < chart->itemCount() && !mark; ++i)
    mark = qobject_cast<QCPItemText*>(chart->item(i));
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->text().startsWith("Ch. No: "));
  const QPointF from = mark->position->pixelPosition();
  // The press must land on the text itself, so the middle between its two corners is used.
  const QPoint inside =
      ((mark->topLeft->pixelPosition() + mark->bottomRight->pixelPosition()) / 2).toPoint();
  QTest::mousePress(chart, Qt::LeftButton, {}, inside);
  QTest::mouseMove(chart, inside + QPoint(25, -15));
  QTest::mouseRelease(chart, Qt::LeftButton, {}, inside + QPoint(25, -15));
  // The mark has to shift by the mouse travel, 25 right and 15 up since pixel y grows downwards,
  // and not jump to the cursor, which started at its centre.
  EXPECT_NEAR(mark->position->pixelPosition().x() - from.x(), 25.0, 0.5);
  EXPECT_NEAR(mark->position->pixelPosition().y() - from.y(), -15.0, 0.5);
}

}  // namespace
