// The chart pop-up menus of the processing windows: each offers the shared chart commands and
// each command works on that window's chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <cstdlib>
#include <filesystem>

#include "processing/filter_view.h"
#include "processing/forms/form_compare_signals.h"
#include "processing/forms/form_filtering.h"
#include "processing/forms/form_pressure_to_elevation.h"
#include "processing/forms/form_view_filters.h"
#include "testing/test_support.h"
#include "ui/charts/chart.h"
#include "ui/charts/chart_popup.h"
#include "ui/charts/chart_properties_dialog.h"
#include "ui/forms/menu_test_support.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

using marelog::testing::TempDir;

// Answers the chart menus' file and dialog prompts for as long as it lives, so a triggered command
// never waits for a user. Both hooks sit in the shared ChartMenuPrompts() and hold a pointer to
// this object: keep one instance at a time, and don't copy it.
struct TAnswers {
  QString File;
  QCustomPlot* Edited = nullptr;
  QString Title;
  TAnswers() {
    // File is read when the hook runs, so a test sets it before triggering Save As.
    ChartMenuPrompts().ChooseSaveFile = [this](QWidget*, const QString&, const QString&,
                                               const QString&) { return File; };
    ChartMenuPrompts().ExecDialog = [this](QDialog* d) {
      auto* p = qobject_cast<TFormChartProperties*>(d);
      // A dialog of another class leaves Edited null, which ExpectPropertiesOn then reports as the
      // wrong chart.
      Edited = p ? p->Chart() : nullptr;
      Title = d->windowTitle();
    };
  }
  // Emptying the shared hooks keeps a later test from calling lambdas whose object is gone.
  ~TAnswers() { ChartMenuPrompts() = {}; }
};

// Triggers Properties and compares chart pointers, so a menu wired to a neighbouring chart of the
// same window fails. A failed ASSERT leaves only this function; the calling test goes on.
void ExpectPropertiesOn(QMenu* menu, QCustomPlot* chart, TAnswers& answers) {
  ASSERT_NE(menu, nullptr);
  QAction* properties = Item(menu, "Properties");
  ASSERT_NE(properties, nullptr);
  // Cleared so that the chart of an earlier call can't pass for this one when the command opens
  // nothing.
  answers.Edited = nullptr;
  properties->trigger();
  EXPECT_EQ(answers.Edited, chart);
  EXPECT_EQ(answers.Title, "Editing Chart...");
}

TEST(ProcessingChartMenus, FilteringChartCopiesSavesPrintsAndEdits) {
  TRecordingPrompt prompt;
  TAnswers answers;
  TempDir dir;
  TFormFiltering w;
  w.resize(1000, 800);
  QMenu* menu = w.findChild<QMenu*>("PopUpMenu");
  ASSERT_NE(menu, nullptr);
  // The whole list is compared, so a new, renamed or moved entry fails here.
  EXPECT_EQ(Captions(menu),
            (std::vector<std::string>{"Copy to Clipboard", "Save As...", "Print", "Properties"}));
  // With the variable set, a picture of the menu is saved for viewing; nothing is checked on it.
  if (const char* look = std::getenv("MARELOG_LOOK_DIR"))
    menu->grab().save(QString(look) + "/menu-filtering.png");
  QApplication::clipboard()->clear();
  Item(menu, "Copy to Clipboard")->trigger();
  EXPECT_FALSE(QApplication::clipboard()->image().isNull());
  answers.File = QString::fromStdString((dir / "filtered.svg").string());
  Item(menu, "Save As...")->trigger();
  EXPECT_TRUE(std::filesystem::exists(dir / "filtered.svg"));
  ExpectPropertiesOn(menu, w.Chart1, answers);
  EXPECT_TRUE(prompt.Messages.empty());
}

// Each window lives in its own block and is destroyed before the next is built, while the prompts,
// the answers and the folder serve all of them.
TEST(ProcessingChartMenus, CompareSignalsPressureAndFilterViewer) {
  TRecordingPrompt prompt;
  TAnswers answers;
  TempDir dir;
  {
    TFormCompareSignals w;
    EXPECT_EQ(Captions(w.PopupMenuChart),
              (std::vector<std::string>{"Copy to Clipboard", "Save As...", "Print", "Properties",
                                        "Export Data"}));
    if (const char* look = std::getenv("MARELOG_LOOK_DIR"))
      w.PopupMenuChart->grab().save(QString(look) + "/menu-compare.png");
    // The clipboard belongs to the whole process: without this, the picture copied by an earlier
    // test would satisfy the check below.
    QApplication::clipboard()->clear();
    Item(w.PopupMenuChart, "Copy to Clipboard")->trigger();
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
    ExpectPropertiesOn(w.PopupMenuChart, w.Chart1, answers);
  }
  {
    TFormConvertPressureToElevation w;
    // Only the last caption is compared for these two menus.
    EXPECT_EQ(Captions(w.PopupMenuChartFreqDomain).back(), "Properties");
    EXPECT_EQ(Captions(w.PopupMenuChartTimeDomain).back(), "Properties");
    if (const char* look = std::getenv("MARELOG_LOOK_DIR"))
      w.PopupMenuChartFreqDomain->grab().save(QString(look) + "/menu-pressure.png");
    ExpectPropertiesOn(w.PopupMenuChartFreqDomain, w.ChartTransferFunction, answers);
    ExpectPropertiesOn(w.PopupMenuChartTimeDomain, w.ChartTimeSeries, answers);
    // These actions are looked up by object name, so renaming them in the form breaks the test.
    EXPECT_NE(w.findChild<QAction*>("PopUpFreqCharProperties"), nullptr);
    EXPECT_NE(w.findChild<QAction*>("PopUpTimeChartProperties"), nullptr);
  }
  {
    // The filter viewer's Save As writes the SVG vector picture where a metafile was asked for.
    TFormViewFilters w;
    w.resize(900, 700);
    for (TMarelogChart* chart : {w.ChartGain, w.ChartPhase, w.ChartFIR}) {
      // The menu is found through the chart's object name plus a fixed suffix; the same name keeps
      // the three saved files apart.
      QMenu* menu = w.findChild<QMenu*>(chart->objectName() + "PopupMenu");
      ASSERT_NE(menu, nullptr) << chart->objectName().toStdString();
      EXPECT_EQ(Captions(menu), (std::vector<std::string>{"Copy to Clipboard", "Save As...",
                                                          "Print", "Export Data", "Properties"}));
      const std::string file = (dir / (chart->objectName().toStdString() + ".svg")).string();
      answers.File = QString::fromStdString(file);
      Item(menu, "Save As...")->trigger();
      ASSERT_TRUE(std::filesystem::exists(file));
      EXPECT_NE(marelog::testing::ReadFileBytes(file).find("<svg"), std::string::npos);
      ExpectPropertiesOn(menu, chart, answers);
    }
  }
  EXPECT_TRUE(prompt.Messages.empty());
}

}  // namespace

TEST(ProcessingChartMenus, FilterViewerNotesALengthRaisedToOdd) {
  // A high-pass of even length is built one coefficient longer; the viewer says so above the
  // charts and says nothing for a filter built as asked.
  TFilteringModel M;
  M.Files.FileNames = {"/d/a.dat"};
  M.Files.SampleFreq = {100.0};
  M.FilterType = 2;
  M.ApplyMethod = 1;
  M.FilterLength = 1000;
  // At 100 Hz sampling the Nyquist frequency is 50 Hz: 5 Hz lies below it and 1e99 far above, so
  // only the lower bound cuts.
  M.LowerBound = 5.0;
  M.UpperBound = 1e99;
  TFormViewFilters w;
  w.ShowBars(DesignFilterForView(M, 0));
  // The window is never shown, so isVisible() would be false in any case; isVisibleTo tells
  // whether the label would appear along with it.
  EXPECT_TRUE(w.LabelNote->isVisibleTo(&w));
  EXPECT_NE(w.LabelNote->text().toStdString().find("raised to 1001"), std::string::npos);
  // The same window is used again, so the second call must also take away the note left by the
  // first.
  M.FilterLength = 1001;
  w.ShowBars(DesignFilterForView(M, 0));
  EXPECT_FALSE(w.LabelNote->isVisibleTo(&w));
}
