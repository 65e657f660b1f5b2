/*
 * Drives the chart menus, the channel box menu and the drag-marks tool as a user would, by
 * triggering actions and sending mouse events to real widgets. TPromptAnswers stands in for the
 * file, printer and properties dialogs, so no test waits for input, and TRecordingPrompt collects
 * the messages that would be shown. The tests then check the outcome: files on disk, the
 * clipboard, axis ranges, box states and item positions.
 */
#include "ui/charts/chart_popup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QPrinter>
#include <QTest>
#include <filesystem>

#include "testing/test_support.h"
#include "ui/charts/chart.h"
#include "ui/charts/chart_drag_marks.h"
#include "ui/charts/chart_properties_dialog.h"
#include "ui/forms/menu_test_support.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

using marelog::testing::TempDir;

// Answers the menus' questions without dialogs for the life of a test.
struct TPromptAnswers {
  QString File;
  QString Pdf;
  TFormChartProperties* Dialog = nullptr;
  QCustomPlot* DialogChart = nullptr;
  QString DialogTitle;
  // The installed functions capture this, so the object must stay where it is while they are in
  // use. Tests set File and Pdf afterwards, and each call reads the value of that moment.
  TPromptAnswers() {
    ChartMenuPrompts().ChooseSaveFile = [this](QWidget*, const QString&, const QString&,
                                               const QString&) { return File; };
    ChartMenuPrompts().ChoosePrinter = [this](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(Pdf);
      return true;
    };
    ChartMenuPrompts().ExecDialog = [this](QDialog* d) {
      Dialog = qobject_cast<TFormChartProperties*>(d);
      DialogChart = Dialog ? Dialog->Chart() : nullptr;
      DialogTitle = d->windowTitle();
      // Does what the dialog's OK button does: the dialog closes as accepted only when its entries
      // could be applied.
      if (Dialog && Dialog->Apply()) d->accept();
    };
  }
  // Puts the empty prompts back, or a later test would call functions that point into a destroyed
  // object.
  ~TPromptAnswers() { ChartMenuPrompts() = {}; }
};

bool StartsWith(const std::string& file, const char* head) {
  QFile f(QString::fromStdString(file));
  // Looks for the text anywhere in the first 200 bytes, because an SVG file can have an XML
  // declaration before its "<svg" tag.
  return f.open(QIODevice::ReadOnly) && f.read(200).contains(head);
}

// Every item of the shared menu does its job, on the program's charts and on plain ones.
TEST(ChartPopup, EveryItemDoesItsJob) {
  TRecordingPrompt prompt;
  TPromptAnswers answers;
  TempDir dir;
  TMarelogChart marelog;
  TChartSeries* s = marelog.AddSeries(TSeriesKind::Line, "Eta");
  s->SetData({0.0, 1.0, 2.0}, {0.0, 1.0, 0.5});
  marelog.RescaleToSeries();
  QCustomPlot plain;
  plain.addGraph()->setData(QVector<double>{0, 1, 2}, QVector<double>{2, 1, 3});
  plain.graph(0)->setName("Force");
  // The same steps run on both kinds, since the save, print and properties code branches on
  // whether the plot is a TMarelogChart.
  for (QCustomPlot* chart : {static_cast<QCustomPlot*>(&marelog), &plain}) {
    chart->resize(500, 350);
    // A folder of the test's own, so Save As stores its choice here and not in the remembered
    // graph folder.
    std::string folder = dir.path().string() + "/";
    QMenu* menu = AttachChartMenu(chart, nullptr, {.NamePrefix = "PopUp", .Folder = &folder});
    EXPECT_EQ(Captions(menu),
              (std::vector<std::string>{"Copy to Clipboard", "Save As...", "Print", "Properties"}));
    EXPECT_NE(menu->findChild<QAction*>("PopUpProperties"), nullptr);
    // Both charts have the same size, so without clearing, the second round could pass on the
    // picture left by the first.
    QApplication::clipboard()->clear();
    Item(menu, "Copy to Clipboard")->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().size(), chart->size());
    for (const char* name : {"c.png", "c.svg", "c.pdf", "c.bmp"}) {
      const std::string file = (dir / name).string();
      answers.File = QString::fromStdString(file);
      Item(menu, "Save As...")->trigger();
      EXPECT_TRUE(std::filesystem::exists(file)) << name;
    }
    EXPECT_TRUE(StartsWith((dir / "c.svg").string(), "<svg"));
    EXPECT_TRUE(StartsWith((dir / "c.pdf").string(), "%PDF"));
    answers.Pdf = QString::fromStdString((dir / "printed.pdf").string());
    Item(menu, "Print")->trigger();
    EXPECT_TRUE(StartsWith((dir / "printed.pdf").string(), "%PDF"));
    // Properties: the editor on this chart, titled as the windows title it; its entries apply.
    answers.DialogChart = nullptr;
    // Takes the place of the answer from TPromptAnswers to edit entries before applying them. An
    // ASSERT in here leaves just this function, which is why DialogChart was reset above and is
    // compared after the trigger.
    ChartMenuPrompts().ExecDialog = [&](QDialog* d) {
      auto* p = qobject_cast<TFormChartProperties*>(d);
      ASSERT_NE(p, nullptr);
      answers.DialogChart = p->Chart();
      answers.DialogTitle = d->windowTitle();
      ASSERT_EQ(p->SeriesRows.size(), 1u);
      p->SeriesRows[0].Visible->setChecked(false);
      // Axes[0] is the bottom axis, the first one the dialog lists. A minimum of -1 stays below
      // the maximum already entered, so Apply accepts it.
      p->Axes[0].Min->setText("-1");
      EXPECT_TRUE(p->Apply());
    };
    Item(menu, "Properties")->trigger();
    EXPECT_EQ(answers.DialogChart, chart);
    EXPECT_EQ(answers.DialogTitle, "Editing Chart...");
    EXPECT_EQ(chart->xAxis->range().lower, -1.0);
    EXPECT_FALSE(chart->plottable(0)->visible());
  }
  EXPECT_TRUE(prompt.Messages.empty());
  // Cancelled: nothing written; an unknown picture type: a clear error and no file.
  answers.File.clear();
  QMenu* menu = AttachChartMenu(&plain, nullptr);
  Item(menu, "Save As...")->trigger();
  answers.File = QString::fromStdString((dir / "c.xyz").string());
  Item(menu, "Save As...")->trigger();
  EXPECT_FALSE(std::filesystem::exists(dir / "c.xyz"));
  // Counts over both triggers: the cancelled save returns before any message, and the unknown type
  // gives exactly one.
  EXPECT_EQ(prompt.Messages.size(), 1u);
}

// A window picks its items; the properties item alone serves charts whose pop-up is a list of
// actions.
TEST(ChartPopup, ChosenItemsAndTheLoneProperties) {
  TPromptAnswers answers;
  QCustomPlot chart;
  QMenu menu;
  menu.addAction("Export Data");
  // The item added beforehand stays first, as the chosen ones are appended in their fixed order.
  AddChartMenuItems(&menu, &chart, nullptr, {.Items = cmiCopy | cmiProperties, .NamePrefix = "X"});
  EXPECT_EQ(Captions(&menu),
            (std::vector<std::string>{"Export Data", "Copy to Clipboard", "Properties"}));
  QAction* a = ChartPropertiesAction(&chart, nullptr, "Properties1");
  EXPECT_EQ(a->objectName(), "Properties1");
  a->trigger();
  EXPECT_EQ(answers.DialogChart, &chart);
  EXPECT_EQ(answers.DialogTitle, "Editing Chart...");
  delete a;
}

// "This and following" acts on the box and all below it, "This and above" on the first box to
// it; every change goes through the box's signal.
TEST(ChartPopup, ChannelRangeMenu) {
  // Each case starts from on, off, off, on, off. Inverting from box 1 upwards, for example,
  // touches boxes 0 and 1 and leaves off, on, off, on, off.
  struct Case {
    int Box;
    const char* Item;
    std::vector<bool> After;
  } cases[] = {
      {2, "ActivateThisAndAboveChannels", {true, true, true, true, false}},
      {2, "DeactivateThisAndFollowingChannels", {true, false, false, false, false}},
      {0, "InvertThisAndFollowingChannels", {false, true, true, false, true}},
      {1, "InvertThisAndAboveChannels", {false, true, false, true, false}},
      {4, "ActivateThisAndFollowingChannels", {true, false, false, true, true}},
  };
  for (const Case& c : cases) {
    QWidget host;
    std::vector<QCheckBox*> boxes;
    const std::vector<bool> start = {true, false, false, true, false};
    int toggles = 0;
    for (bool on : start) {
      auto* b = new QCheckBox(&host);
      b->setChecked(on);
      // Connected after the start state is set, so that toggles counts just what the menu item
      // causes.
      QObject::connect(b, &QCheckBox::toggled, &host, [&toggles] { ++toggles; });
      boxes.push_back(b);
    }
    std::vector<QMenu*> menus;
    // The menus share one list by address, so it has to outlive the trigger below.
    for (QCheckBox* b : boxes) menus.push_back(AttachChannelRangeMenu(b, &boxes));
    EXPECT_EQ(Captions(menus[0]),
              (std::vector<std::string>{"This and following channels", "This and above channels"}));
    QAction* item = menus[static_cast<std::size_t>(c.Box)]->findChild<QAction*>(c.Item);
    ASSERT_NE(item, nullptr) << c.Item;
    item->trigger();
    int changed = 0;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      EXPECT_EQ(boxes[k]->isChecked(), c.After[k]) << c.Item << " box " << k;
      changed += boxes[k]->isChecked() != start[k];
    }
    // One signal for each box that really changed: activating box 2 and above sets boxes 1 and 2
    // and finds box 0 already on, which makes two toggles.
    EXPECT_EQ(toggles, changed) << c.Item;
  }
}

// The drag-marks tool moves a mark with the left button and leaves other clicks to the chart.
TEST(ChartDragMarks, MovesTheMarkUnderTheMouse) {
  QCustomPlot chart;
  chart.resize(400, 300);
  chart.xAxis->setRange(0, 10);
  chart.yAxis->setRange(0, 10);
  auto* mark = new QCPItemText(&chart);
  mark->position->setCoords(5, 5);
  mark->setText("Ch. No: 1\nX-Coord: 5");
  auto* tool = new TChartDragMarksTool(&chart);
  chart.show();
  // The item's box has its pixel place only once the chart is laid out and drawn, so the window
  // must be up and replotted before positions are read.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  chart.replot();
  const QPointF from = mark->position->pixelPosition();
  const QPoint inside =
      ((mark->topLeft->pixelPosition() + mark->bottomRight->pixelPosition()) / 2).toPoint();
  EXPECT_EQ(tool->MarkAt(inside), mark);
  // The mark sits in the middle of both axis ranges, far from this corner pixel.
  EXPECT_EQ(tool->MarkAt(QPointF(5, 5)), nullptr);
  QTest::mousePress(&chart, Qt::LeftButton, {}, inside);
  QTest::mouseMove(&chart, inside + QPoint(-40, 25));
  QTest::mouseRelease(&chart, Qt::LeftButton, {}, inside + QPoint(-40, 25));
  // The mark is anchored in plot coordinates, so its pixel position is converted there and back;
  // half a pixel allows for the rounding.
  EXPECT_NEAR(mark->position->pixelPosition().x() - from.x(), -40.0, 0.5);
  EXPECT_NEAR(mark->position->pixelPosition().y() - from.y(), 25.0, 0.5);
  EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 10));
  // A drag beside the mark leaves it.
  const QPointF now = mark->position->pixelPosition();
  // The press hits no mark, so the tool holds no item and the following moves must not shift
  // anything.
  QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseMove(&chart, QPoint(60, 60));
  QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(60, 60));
  EXPECT_EQ(mark->position->pixelPosition(), now);
}

}  // namespace
