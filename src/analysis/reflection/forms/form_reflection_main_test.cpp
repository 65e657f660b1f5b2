/*
 * Drives the reflection analysis window and its option, details, report and add-file dialogs
 * through their own widgets and handlers, then checks the state they leave behind. A shared
 * fixture gives each test its own temporary folder, sends the settings to a file in it and records
 * the messages that would be shown. Tests usually set an edit's text and then call the matching
 * exit handler themselves, since setting a text from code does not count as leaving the edit.
 * Where focus, layout or ticking matters, the window is shown first and the event loop gets time
 * to run.
 */
#include "analysis/reflection/forms/form_reflection_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "analysis/reflection/forms/form_more_options_reflection.h"
#include "analysis/reflection/forms/form_show_details_reflection.h"
#include "analysis/reflection/forms/input_sketch.h"
#include "analysis/reflection/forms/reflection_report_options_dialog.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "presentation/edit_rules.h"
#include "testing/comma_locale.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "ui/charts/chart.h"
#include "ui/forms/options_dialog_look_test_support.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/velmar_string_grid.h"

namespace {

using marelog::testing::TempDir;

// GoogleTest builds a new fixture object for each test, so folder, settings file and recorded
// messages start empty and no test depends on what an earlier one wrote.
class ReflectionWindowTest : public ::testing::Test {
 protected:
  TempDir Dir;
  // Collects message texts in Messages in the order they come. Tests clear it before a step whose
  // own message they want to see, so that an older message cannot satisfy the check.
  TRecordingPrompt Prompt;
  // The hook in SetUp and the tests that open the file themselves both take the path from here;
  // that is how a test can read back what the window wrote.
  QString SettingsFile() const { return QString::fromStdString((Dir / "Marelog3.conf").string()); }
  void SetUp() override {
    // The hook captures a copy of the path, so it does not reach into the fixture when it is
    // called. It has to be in place before a test constructs a window, because the constructor
    // already reads and writes settings.
    const QString file = SettingsFile();
    DataFileHost().OpenSettings = [file] {
      return std::make_unique<QSettings>(file, QSettings::IniFormat);
    };
  }
  // The host is shared by the whole test program; a default one is put back so that the hook into
  // this test's folder does not stay active for later tests.
  void TearDown() override { DataFileHost() = TDataFileHost(); }
  // Writes 50 rows of tab-separated numbers and returns the full path. The value is 0.01 * (row %
  // 7 + column), counted from 0: row 8, column 2 gives 0.01 * (1 + 2) = 0.0300. A second call with
  // the same name overwrites the file.
  std::string WriteFile(const std::string& name, int columns) {
    const std::string path = (Dir / name).string();
    // Binary mode keeps the written \r\n as it stands; text mode on Windows would turn it into
    // \r\r\n.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // Has to stay alive during the loop below, because %.4f takes its decimal sign from the C
    // locale in force at the moment of the call.
    const marelog::testing::TCNumbersInThisThread cNumbers;  // the fixture's numbers with '.'
    for (int j = 0; j < 50; ++j) {
      for (int c = 0; c < columns; ++c) std::fprintf(f, c ? "\t%.4f" : "%.4f", 0.01 * (j % 7 + c));
      std::fprintf(f, "\r\n");
    }
    // Closing flushes the buffer, so the rows are on disk before the path goes to a window that
    // reads it.
    std::fclose(f);
    return path;
  }
};

TEST_F(ReflectionWindowTest, NewWindowWritesTheMissingOptionsWithTheirDefaults) {
  {
    // The inner scope ends the life of this QSettings before the window is built; its destructor
    // writes the two values to the file, so the window finds them there.
    QSettings s(SettingsFile(), QSettings::IniFormat);
    s.setValue("Reflection/Overlap", "0.3");
    s.setValue("Reflection/GFWindowSize", "many");  // another kind: the default replaces it
  }
  TFormReflectionMain w;
  // A usable stored value must survive, while the text stored for a number one line further is
  // replaced by the default.
  EXPECT_DOUBLE_EQ(w.Options.OverlapDefault, 0.3);
  EXPECT_EQ(w.Options.GFWindowSizeDefault, 128);
  QSettings s(SettingsFile(), QSettings::IniFormat);
  s.beginGroup("Reflection");
  // Two of the 37 keys were seeded above, so the window itself added the other 35 while it was
  // constructed.
  EXPECT_EQ(s.childKeys().size(), 37);
  EXPECT_EQ(s.value("DataNoInFFTBlock").toString(), "1024");
  EXPECT_EQ(s.value("GFWindowSize").toString(), "128");
  EXPECT_EQ(s.value("RefCoefSIRWWindowSize").toString(), "128");
  EXPECT_EQ(s.value("Overlap").toString(), "0.3");
  // A new window: three gauge rows, irregular waves, sketch animated.
  EXPECT_EQ(w.ArrayEditGaugeCoulumnNo.size(), 3u);
  // Distances are measured from gauge 1, so there is one fewer than there are gauges: three rows,
  // two distances.
  EXPECT_EQ(w.ArrayEditDistGauge1ToGaugeN.size(), 2u);
  EXPECT_EQ(w.ArrayEditGaugeCalibCoef[2]->text(), "1.0*X");
  EXPECT_TRUE(w.ChartInput->Animated());
  EXPECT_EQ(w.ChartInput->GaugeBarCount(), 3);
}

// The sketch of the flume moves its gauges as distances are entered: gauge 1 at the left, the
// farthest gauge at the right, the others to scale; the distance arrow follows its gauge.
TEST_F(ReflectionWindowTest, SketchPlacesTheGaugesAtTheEnteredDistances) {
  TFormReflectionMain w;
  w.resize(w.OpeningSize());
  w.show();
  ASSERT_EQ(w.ArrayEditDistGauge1ToGaugeN.size(), 2u);
  // Taken before any distance is entered; the later checks need gauge 1 to stay at this spot.
  const double first = w.ChartInput->GaugeBarX(0);
  w.ArrayEditDistGauge1ToGaugeN[0]->setText("0.3");
  w.ArrayEditDistGauge1ToGaugeN[1]->setText("1.2");
  const double last = w.ChartInput->GaugeBarX(2);
  EXPECT_DOUBLE_EQ(w.ChartInput->GaugeBarX(0), first);
  // Gauge 2 stands at 0.3 of 1.2, a quarter of the way from the first bar to the last.
  EXPECT_NEAR((w.ChartInput->GaugeBarX(1) - first) / (last - first), 0.25, 1e-9);
  // Typed into the edit: the gauge moves at once.
  w.ArrayEditDistGauge1ToGaugeN[0]->setFocus();
  // With the old text selected, the typed keys replace it instead of being added to it. The result
  // is 0.9 of 1.2, or 0.75 of the span.
  w.ArrayEditDistGauge1ToGaugeN[0]->selectAll();
  QTest::keyClicks(w.ArrayEditDistGauge1ToGaugeN[0], "0.9");
  EXPECT_NEAR((w.ChartInput->GaugeBarX(1) - first) / (last - first), 0.75, 1e-9);
  // A fourth gauge with its distance: the array spans the sketch again.
  w.EditNoGauges->setText("4");
  // Setting the text alone adds no row; the exit handler takes the count and builds the fourth
  // gauge with its distance edit.
  w.EditNoGaugesExit();
  ASSERT_EQ(w.ChartInput->GaugeBarCount(), 4);
  w.ArrayEditDistGauge1ToGaugeN[2]->setText("2.4");
  // The farthest gauge is now at 2.4 but is drawn at the same right-hand place, so the others move
  // left: 1.2 / 2.4 = 0.5 and 0.9 / 2.4 = 0.375.
  EXPECT_DOUBLE_EQ(w.ChartInput->GaugeBarX(3), last);
  EXPECT_NEAR((w.ChartInput->GaugeBarX(2) - first) / (last - first), 0.5, 1e-9);
  EXPECT_NEAR((w.ChartInput->GaugeBarX(1) - first) / (last - first), 0.375, 1e-9);
  w.EditDistGauge1ToGaugeNEnter(1);
  EXPECT_EQ(w.ChartInput->ArrowCount(), 2);
  // The picture is saved only when the variable is set. The wait lets pending layout and paint
  // events run before the window is grabbed.
  if (const char* out = std::getenv("MARELOG_LOOK_DIR")) {
    QTest::qWait(50);
    w.ChartInput->replot();
    w.grab().save(QString(out) + "/reflection-input-sketch.png");
  }
  w.hide();  // the edit with the focus is left while the window still exists
}

// An empty data file typed into the data file edit is named with its reason; Start then names
// the first input to correct, here the empty edit of gauge 2's distance.
TEST_F(ReflectionWindowTest, AnEmptyDataFileIsNamedAndStartNamesTheFirstInvalidInput) {
  TFormReflectionMain w;
  w.resize(w.OpeningSize());
  w.show();
  const std::string empty = (Dir / "empty.dat").string();
  // Opening for writing and closing at once leaves a file of zero bytes.
  std::fclose(std::fopen(empty.c_str(), "wb"));
  w.EditDataFiles->setText(QString::fromStdString(empty));
  w.EditDataFilesExit();
  ASSERT_FALSE(Prompt.Messages.empty());
  EXPECT_EQ(Prompt.Messages.front(), "The file: " + empty + " is empty");
  Prompt.Messages.clear();
  w.ButtonStartCalcClick();
  ASSERT_FALSE(Prompt.Messages.empty());
  EXPECT_EQ(Prompt.Messages.back(), std::string(kInputsNotValid) + "\r\rData Files is empty");
  // A readable file with the distance of gauge 2 left empty.
  w.EditDataFiles->setText(QString::fromStdString(WriteFile("three.dat", 3)));
  w.EditDataFilesExit();
  w.EditSampleFreq->setText("20");
  w.EditSampleFreqExit();
  // Gauges 1 to 3 read columns 1 to 3 of the three-column file, so the channels are valid and the
  // check gets as far as the distances.
  for (std::size_t g = 0; g < w.ArrayEditGaugeCoulumnNo.size(); ++g)
    w.ArrayEditGaugeCoulumnNo[g]->setText(QString::number(g + 1));
  // Only the first distance is missing; the second is filled so that the message can name just one
  // pair of gauges. The messages are cleared afterwards, so the text checked comes from Start.
  w.ArrayEditDistGauge1ToGaugeN[0]->clear();
  w.ArrayEditDistGauge1ToGaugeN[1]->setText("1.5");
  Prompt.Messages.clear();
  w.ButtonStartCalcClick();
  ASSERT_FALSE(Prompt.Messages.empty());
  EXPECT_EQ(Prompt.Messages.back(),
            std::string(kInputsNotValid) + "\r\rDistance between Gauge 1 and 2 [m] is empty");
  w.hide();
}

// The frequency chart shows its legend below the plot (covering no curve); the harmonics boxes
// stay hidden until a drawn result needs them.
TEST_F(ReflectionWindowTest, FrequencyChartLegendBelowThePlotAndHarmonicsBoxesHidden) {
  TFormReflectionMain w;
  QCPLegend* legend = w.ChartFreqDomain->legend;
  EXPECT_TRUE(legend->visible());
  // layout() gives the layout that holds the legend. By default that is the inset layout inside
  // the axis rectangle, which would draw it over the curves.
  EXPECT_EQ(legend->layout(), w.ChartFreqDomain->plotLayout());
  // isVisibleTo can be asked although the window was never shown; isVisible would be false for
  // every child of a hidden window.
  for (QCheckBox* c : {w.CheckBoxFreqDomainShowPrimary, w.CheckBoxFreqDomainShowBoundWaves,
                       w.CheckBoxFreqDomainShowPrimaryAndBound, w.CheckBoxFreqDomainShowFree,
                       w.CheckBoxTimeDomainShowPrimary, w.CheckBoxTimeDomainShowBoundWaves,
                       w.CheckBoxTimeDomainShowPrimaryAndBound, w.CheckBoxTimeDomainShowFree})
    EXPECT_FALSE(c->isVisibleTo(&w)) << c->text().toStdString();
}

TEST_F(ReflectionWindowTest, OptionsDialogButtonOrderTabCaptionsAndFactorHints) {
  TFormReflectionMain w;
  TFormMoreOptionsReflection d(
      &w, w.Options, [] {}, []() -> std::unique_ptr<TOptionsStore> { return nullptr; });
  ExpectOptionsDialogLook(d, d.ButtonDefault, d.ButtonApply, d.ButtonSave, d.ButtonCancel);
}

TEST_F(ReflectionWindowTest, OptionsDialogShowsPercentAndABadOverlapStoresNothing) {
  TFormReflectionMain w;
  // Counts the calls of the callback the dialog makes after an accepted Apply, so a refused Apply
  // must leave it at 0.
  int invalidated = 0;
  TFormMoreOptionsReflection d(
      &w, w.Options, [&] { ++invalidated; },
      []() -> std::unique_ptr<TOptionsStore> { return nullptr; });
  d.SetMoreOptionsValues();
  EXPECT_EQ(d.EditTaperWidth->text(), "20");
  EXPECT_EQ(d.EditOverlap->text(), "20");
  EXPECT_EQ(d.EditTimeWindowGF->text(), "Automatic");
  // Density gets a valid new value and overlap a bad one. Comparing with this copy shows that
  // Apply checks everything before it stores anything; 1025 must not slip through.
  const TReflectionOptions before = w.Options;
  d.EditDensity->setText("1025");
  // The upper limit itself is refused: 100 does not count as between 0% and 100%.
  d.EditOverlap->setText("100");
  d.ButtonApplyClick();
  EXPECT_EQ(w.Options, before);
  EXPECT_EQ(invalidated, 0);
  EXPECT_EQ(Prompt.Messages.back(), "Overlap should be between 0% and 100%");
  EXPECT_EQ(d.PageControl1->currentIndex(), 2);
  // Save refuses before writing the settings.
  d.ButtonSaveClick();
  QSettings s(SettingsFile(), QSettings::IniFormat);
  // The 1000 was written when the window was constructed. Save must stop at the bad overlap before
  // it replaces that value with 1025.
  EXPECT_EQ(s.value("Reflection/Density").toString(), "1000");
  // The percentage is stored as a fraction, 25 as 0.25. The density typed earlier is still in its
  // edit and is now stored too, with a single callback for the whole Apply.
  d.EditOverlap->setText("25");
  d.ButtonApplyClick();
  EXPECT_DOUBLE_EQ(w.Options.OverlapDefault, 0.25);
  EXPECT_DOUBLE_EQ(w.Options.DensityDefault, 1025.0);
  EXPECT_EQ(invalidated, 1);
}

// The options dialog as the user meets it: Enter moves on as Tab does on every page, Esc closes
// it unapplied; the skipping box says what it does; each time-domain setting sits in its group.
TEST_F(ReflectionWindowTest, OptionsDialogKeysHintAndTimeDomainGroups) {
  TFormReflectionMain w;
  const TReflectionOptions before = w.Options;
  TFormMoreOptionsReflection d(
      &w, w.Options, [] {}, []() -> std::unique_ptr<TOptionsStore> { return nullptr; });
  d.SetMoreOptionsValues();
  EXPECT_EQ(d.CheckBoxBandpassAllowPointsToBeSkipped->toolTip(),
            "Enable this to allow up to 0.5% of the datapoints to be removed for faster filtering "
            "(recommended)");
  // Looks at the direct parent only and gives an empty string when that is no group box, which
  // fails the comparisons with a title below.
  auto groupOf = [&](QWidget* control) {
    auto* g = qobject_cast<QGroupBox*>(control->parentWidget());
    return g ? g->title().toStdString() : std::string();
  };
  EXPECT_EQ(groupOf(d.EditMoreOptionTimeDomainFilterConst), "Zero-Crossing Analysis");
  EXPECT_EQ(groupOf(d.EditTimeWindowGF), "Groupiness Factor (GF)");
  EXPECT_EQ(groupOf(d.EditTimeWindowRefCoef), "Reflection Coefficient");
  EXPECT_EQ(groupOf(d.ComboBoxTimeDomain_XCoord), "Output Coordinate (x) for Output Timeseries");
  EXPECT_EQ(groupOf(d.EditTimeDomain_CustomXCoord), groupOf(d.ComboBoxTimeDomain_XCoord));

  d.show();
  d.activateWindow();
  // Keyboard focus belongs to the active window; until the dialog is active, focusWidget() cannot
  // be relied on.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  if (const char* dir = std::getenv("MARELOG_SCREENSHOT_DIR")) {
    d.PageControl1->setCurrentIndex(3);
    d.grab().save(QString("%1/reflection-options-time-domain.png").arg(dir));
    d.PageControl1->setCurrentIndex(1);
    d.grab().save(QString("%1/reflection-options-bandpass.png").arg(dir));
  }
  // Each pair is a page index and the edit to start from. Page 3 comes twice to cover two of its
  // group boxes.
  const std::pair<int, QLineEdit*> cases[] = {{0, d.EditDownSampleFrequency},
                                              {1, d.EditCutOffLowBoundLimitFactor},
                                              {2, d.EditTaperWidth},
                                              {3, d.EditTimeWindowGF},
                                              {3, d.EditMoreOptionTimeDomainFilterConst}};
  for (const auto& [page, from] : cases) {
    d.PageControl1->setCurrentIndex(page);
    from->setFocus();
    // Tab is pressed first to learn where the focus should go; then the same start is repeated
    // with Return and must end at the same widget.
    QTest::keyClick(from, Qt::Key_Tab);
    QWidget* byTab = QApplication::focusWidget();
    from->setFocus();
    QTest::keyClick(from, Qt::Key_Return);
    // Without this check the next one would also pass if neither key moved the focus at all.
    EXPECT_NE(QApplication::focusWidget(), from) << from->objectName().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), byTab) << from->objectName().toStdString();
    // Return must not reach a default button and close the dialog.
    EXPECT_TRUE(d.isVisible());
  }
  d.PageControl1->setCurrentIndex(0);
  d.EditDensity->setFocus();
  d.EditDensity->setText("1025");
  QTest::keyClick(d.EditDensity, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(w.Options, before);
}

// At the size the options dialog opens at, its row of pages is in view whole: no page is
// scrolled away or cut.
TEST_F(ReflectionWindowTest, OptionsDialogOpensWithEveryPageInView) {
  TFormReflectionMain w;
  TFormMoreOptionsReflection d(
      &w, w.Options, [] {}, []() -> std::unique_ptr<TOptionsStore> { return nullptr; });
  d.SetMoreOptionsValues();
  d.show();
  // The tab bar gets its final geometry only when the pending layout events have run, so they are
  // processed before anything is measured, and again after each page change.
  QCoreApplication::processEvents();
  QTabBar* bar = d.PageControl1->tabBar();
  ASSERT_EQ(bar->count(), 4);
  for (int page = 0; page < bar->count(); ++page) {
    d.PageControl1->setCurrentIndex(page);
    QCoreApplication::processEvents();
    SCOPED_TRACE(bar->tabText(page).toStdString());
    // A scrolled tab bar would push the first tab below 0 or the last one past the right edge. The
    // width check below finds captions that had to be shortened.
    EXPECT_GE(bar->tabRect(0).left(), 0);
    EXPECT_LE(bar->tabRect(bar->count() - 1).right(), bar->width());
    for (int i = 0; i < bar->count(); ++i)
      EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
          << bar->tabText(i).toStdString();
    if (const char* dir = std::getenv("MARELOG_SCREENSHOT_DIR"))
      d.grab().save(QString("%1/reflection-options-%2.png").arg(dir).arg(page));
  }
}

// The result tables tell of their pop-up menu; the report options' Details buttons are there only
// while the window holds more than one data file.
TEST_F(ReflectionWindowTest, TableHintsAndReportDetailsButtonsByFileCount) {
  TFormReflectionMain w;
  for (TSortListView* t : {w.ListViewFreqDomain, w.ListViewTimeDomain})
    EXPECT_EQ(t->toolTip(), "Click right mouse button for more options.");
  auto* options = w.FormQROptions;
  // The rest of the test goes through this pointer, so a missing dialog ends the test here.
  ASSERT_NE(options, nullptr);
  QPushButton* const details[] = {options->ButtonDetails101, options->ButtonDetails102,
                                  options->ButtonDetails103, options->Button4};
  for (QPushButton* b : details) EXPECT_FALSE(b->isVisibleTo(options));
  w.TakeQueuedDataFiles({WriteFile("a.dat", 3)});
  ASSERT_EQ(w.Inputs.NoDataFiles, 1);
  for (QPushButton* b : details) EXPECT_FALSE(b->isVisibleTo(options)) << Prompt.Messages.size();
  // The call replaces the window's list instead of adding to it: a.dat is given again and the
  // count is 2, and c.dat alone brings it back to 1.
  w.TakeQueuedDataFiles({WriteFile("a.dat", 3), WriteFile("b.dat", 3)});
  ASSERT_EQ(w.Inputs.NoDataFiles, 2);
  for (QPushButton* b : details) EXPECT_TRUE(b->isVisibleTo(options));
  w.TakeQueuedDataFiles({WriteFile("c.dat", 3)});
  ASSERT_EQ(w.Inputs.NoDataFiles, 1);
  for (QPushButton* b : details) EXPECT_FALSE(b->isVisibleTo(options));
}

TEST_F(ReflectionWindowTest, GaugeRowsFiveThreeFive) {
  TFormReflectionMain w;
  const std::string a = WriteFile("a.dat", 6), b = WriteFile("b.dat", 6);
  w.TakeQueuedDataFiles({a, b});
  ASSERT_EQ(w.Inputs.NoDataFiles, 2);
  w.EditNoGauges->setText("5");
  w.EditNoGaugesExit();
  ASSERT_EQ(w.ArrayEditGaugeCoulumnNo.size(), 5u);
  // Each gauge gets its own values, channel g + 1 and factor g + 2, so a mix-up between rows would
  // show. Index 2, for example, holds channel 3 and 4*X.
  for (int g = 0; g < 5; ++g) {
    w.ArrayEditGaugeCoulumnNo[g]->setText(QString::number(g + 1));
    w.EditGaugeCoulumnNoExit(g);
    w.ArrayEditGaugeCalibCoef[g]->setText(QString("%1*X").arg(g + 2));
    w.EditGaugeCalibCoefExit(g);
  }
  w.EditNoGauges->setText("3");
  w.EditNoGaugesExit();
  EXPECT_EQ(w.ArrayEditGaugeCoulumnNo.size(), 3u);
  EXPECT_EQ(w.ArrayEditDistGauge1ToGaugeN.size(), 2u);
  EXPECT_EQ(w.ChartInput->GaugeBarCount(), 3);
  // The edits of the removed rows must be gone from the window, not just hidden, or a lookup by
  // name would still find them.
  EXPECT_EQ(w.findChildren<QLineEdit*>("EditGaugeCoulumnNo4").size(), 0);
  w.EditNoGauges->setText("5");
  w.EditNoGaugesExit();
  // Rows that come back start from the defaults instead of the 5*X and channel typed before; the
  // rows that stayed keep their values.
  EXPECT_EQ(w.ArrayEditGaugeCalibCoef[3]->text(), "1.0*X");
  EXPECT_EQ(w.ArrayEditGaugeCoulumnNo[4]->text(), "");
  EXPECT_EQ(w.ArrayEditGaugeCalibCoef[2]->text(), "4*X");
  // The stored inputs of both files must follow the rows. The empty channel edit of the new fifth
  // gauge is stored as 0.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(w.Inputs.GaugeChannelNo[i][2], 3);
    EXPECT_EQ(w.Inputs.GaugeCalibFunction[i][1], "3*X");
    EXPECT_EQ(w.Inputs.GaugeCalibFunction[i][3], "1.0*X");
    EXPECT_EQ(w.Inputs.GaugeChannelNo[i][4], 0);
  }
  // Two files: the Details buttons of the rows are shown.
  EXPECT_FALSE(w.ArrayButtonDetailsGaugeCoulumnNo[4]->isHidden());
  // A gauge count of 1 is refused and keeps the rows.
  w.EditNoGauges->setText("1");
  EXPECT_FALSE(w.EditNoGaugesExit());
  EXPECT_EQ(w.ArrayEditGaugeCoulumnNo.size(), 5u);
}

TEST_F(ReflectionWindowTest, DetailsButtonsOfTheGaugeRowsSayWhatTheyAreFor) {
  TFormReflectionMain w;
  // Rows made at the start (3) and rows added later (4 and 5).
  w.EditNoGauges->setText("5");
  ASSERT_TRUE(w.EditNoGaugesExit());
  ASSERT_EQ(w.ArrayButtonDetailsDistGauge1ToGaugeN.size(), 4u);
  auto hint = [](const QPushButton* b) { return b->toolTip().toStdString(); };
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i + 1);
    EXPECT_EQ(hint(w.ArrayButtonDetailsGaugeCoulumnNo[i]),
              "Click to specify gauge " + n + " channel number for each file");
    EXPECT_EQ(hint(w.ArrayButtonDetailsGaugeCalibCoef[i]),
              "Click to specify gauge " + n + " calibration function for each file");
  }
  // Distance j lies between gauge 1 and gauge j + 2, so five gauges have the entries 0 to 3.
  for (int j = 0; j < 4; ++j)
    EXPECT_EQ(hint(w.ArrayButtonDetailsDistGauge1ToGaugeN[j]),
              "Click to specify distance between gauge 1 and gauge " + std::to_string(j + 2) +
                  " for each file");
}

TEST_F(ReflectionWindowTest, DetailsDialogStoresNothingOnABadCellAndKeepsARemarksComma) {
  TFormReflectionMain w;
  w.TakeQueuedDataFiles({WriteFile("a.dat", 3), WriteFile("b.dat", 3), WriteFile("c.dat", 3)});
  ASSERT_EQ(w.Inputs.NoDataFiles, 3);
  w.EditWaterDepth->setText("0.5");
  // One value typed in the window goes to all three files; this is the 0.5 that the grid and the
  // stored vector show below.
  w.EditWaterDepthExit();
  std::string shown;
  {
    TFormShowDetailsReflection d(
        &w, w.Inputs, 11, 0, "Water depth", [&](const std::string& t) { shown = t; }, [] {});
    // The cells are given as column, row. Row 0 gets a valid 0,7 with a decimal comma and row 2 a
    // word, so a dialog that stored cell by cell would already have changed the first file.
    d.StringGridViewDetails->SetCells(1, 0, "0,7");
    d.StringGridViewDetails->SetCells(1, 2, "deep");
    d.Button1Click();
    EXPECT_EQ(Prompt.Messages.back(), kNotValidFloat);
    EXPECT_EQ(w.Inputs.WaterDepth, (TDynamicVector{0.5, 0.5, 0.5}));
    // Only the bad cell is put back to its stored value. The 0,7 stays in the grid, which is why
    // the second click succeeds and stores 0.7.
    EXPECT_EQ(d.StringGridViewDetails->Cells(1, 2), "0.5");
    d.Button1Click();
    EXPECT_EQ(w.Inputs.WaterDepth, (TDynamicVector{0.7, 0.5, 0.5}));
    EXPECT_EQ(shown, kSeeDetails);
  }
  TFormShowDetailsReflection r(&w, w.Inputs, 104, 0, "Remarks", {}, {});
  // Remarks are plain text: the comma that counts as a decimal sign in the depth column has to
  // stay a comma here.
  r.StringGridViewDetails->SetCells(1, 1, "run 2, wave 3");
  r.StringGridViewDetailsExit();
  r.Button1Click();
  EXPECT_EQ(w.Inputs.ProjectInfoRemarks[1], "run 2, wave 3");
}

TEST_F(ReflectionWindowTest, InputSketchTicksOnlyWhileShown) {
  TFormReflectionMain w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_TRUE(w.ChartInput->Ticking());
  const double t0 = w.ChartInput->InstantTime;
  // Time follows the clock, not the tick count.
  ASSERT_TRUE(marelog::testing::QtWaitUntil(
      [&] { return w.ChartInput->TickCount() > 0 && w.ChartInput->InstantTime - t0 > 0.1; },
      "the sketch to tick through 0.1 s"));
  w.hide();
  EXPECT_FALSE(w.ChartInput->Ticking());
  w.show();
  EXPECT_TRUE(w.ChartInput->Ticking());
  w.UpdateMenuStartStopCalc(true);  // results shown: the sketch is hidden and still
  EXPECT_FALSE(w.ChartInput->Ticking());
  // Entering the distance edit of gauge 3 draws the two arrows; leaving removes them.
  w.EditDistGauge1ToGaugeNEnter(1);
  EXPECT_EQ(w.ChartInput->ArrowCount(), 2);
  w.EditDistGauge1ToGaugeNExit(1);
  EXPECT_EQ(w.ChartInput->ArrowCount(), 0);
}

TEST_F(ReflectionWindowTest, NewFilesTakeNoRemovedFilesSlopeOrSecondPeriod) {
  TFormReflectionMain w;
  const std::string a = WriteFile("a.dat", 3), b = WriteFile("b.dat", 3);
  w.TakeQueuedDataFiles({a, b});
  // Different values per file show whose value ends up where after the list has changed.
  w.Inputs.SeaBedSlope = {0.02, 0.03};
  w.Inputs.WavePeriod2 = {2.0, 3.0};
  // The dialog removes a and adds c.
  TFormAddFile dialog(&w);
  dialog.SetFiles({w.Inputs.FilesTestParameters[1]});
  // Position 1 is where b stood in the window's list. After OK it is file 0 and must bring its own
  // 0.03 and 3.0 along, while c has no old position and starts with a second period of 0.
  dialog.OldPosition = {1};
  bool invalid = false, dup = false;
  dialog.AddSingleFileAllowCompressed(WriteFile("c.dat", 3), invalid, dup);
  ASSERT_FALSE(invalid);
  w.ButtonAddFilesOKClick(&dialog);
  ASSERT_EQ(w.Inputs.NoDataFiles, 2);
  EXPECT_EQ(w.Inputs.SeaBedSlope[0], 0.03);
  EXPECT_EQ(w.Inputs.WavePeriod2[0], 3.0);
  EXPECT_EQ(w.Inputs.WavePeriod2[1], 0.0);
  EXPECT_EQ(w.EditDataFiles->text(), "2 files selected");
  EXPECT_EQ(w.EditSeabedSlope->text(), kSeeDetails);
}

}  // namespace

namespace {

// The input box shows its panel from the left edge (no sideways scroll that cut the labels off),
// and the window never gets narrower than the box and a usable output area.
TEST_F(ReflectionWindowTest, InputBoxNeverScrollsSidewaysAndTheWindowKeepsItsMinimumWidth) {
  TFormReflectionMain w;
  w.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(w.ScrollBox1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_GE(w.ScrollBox1->viewport()->width(), w.ScrollPanel->width());
  // Focusing an edit and asking for a widget to be made visible are the two ways that could scroll
  // the box sideways.
  w.ArrayEditDistGauge1ToGaugeN[1]->setFocus();
  w.ScrollBox1->ensureWidgetVisible(w.ButtonAdvancedOptions);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.ScrollBox1->horizontalScrollBar()->value(), 0);
  EXPECT_GE(w.minimumWidth(), w.GroupBoxInput->width() + 200);
  // 300 is less than the minimum width, so Qt has to hold the window at the box's width plus 200.
  w.resize(300, 500);
  QCoreApplication::processEvents();
  EXPECT_GE(w.width(), w.GroupBoxInput->width() + 200);
  // The input box and the output panel never overlap.
  EXPECT_LE(w.GroupBoxInput->geometry().right(), w.Panel1->geometry().left());
}

}  // namespace
