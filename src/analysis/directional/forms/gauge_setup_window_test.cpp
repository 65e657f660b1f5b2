/*
 * Drives the set-up window through its real widgets, against two data files that exist only as
 * records in the fixture. Opening the window returns at once with the window on screen, so a test
 * goes on to click and type in it. A child dialog is handled by the OnDialog callback, which runs
 * inside the click that opens it, so the dialog's work is done when that click returns. Messages
 * collect in the recording prompt. The tests then compare the working copy in the window with the
 * arrays and geometry that only OK may change.
 */
#include "analysis/directional/forms/gauge_setup_window.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "analysis/directional/forms/gauge_dialog.h"
#include "analysis/directional/forms/gauge_setup_file_dialogs.h"
#include "testing/test_support.h"
#include "ui/charts/chart.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/sort_list_view.h"

namespace {

using marelog::testing::TempDir;

// Type 0 is shown as eta and 1 as pd; the height z matters for pd, as an eta gauge is stored with
// 0.
WaveGaugeRecord Gauge(std::int32_t ch, std::int32_t type, double x, double y, double z = 0,
                      const std::string& calib = "1.0*X") {
  // The braces fill the record by position, so this order has to follow the order of its fields.
  return {ch, type, x, y, z, calib};
}

// Sets only the fields the gauge dialog fills from; the rest of the record keeps its defaults.
ChannelRecord Chan(std::int32_t no, const std::string& calib, double x, double y, double z) {
  ChannelRecord c;
  c.ChannelNo = no;
  c.CalibFunction = calib;
  c.XCoord = x;
  c.YCoord = y;
  c.ZCoord = z;
  return c;
}

// Returns the cells as displayed, so number formatting is checked too. The row counts from 0 and
// has to exist, because topLevelItem gives null past the end and the result is used unchecked.
std::vector<std::string> Row(const TSortListView* list, int r) {
  std::vector<std::string> out;
  for (int c = 0; c < list->columnCount(); ++c)
    out.push_back(list->topLevelItem(r)->text(c).toStdString());
  return out;
}

// A 3D window's side of the set-up: two data files of 8 and 4 channels, the first column time.
class GaugeSetupWindowTest : public ::testing::Test {
 protected:
  // Messages is not emptied between steps of a test, so the checks use the last entry or the total
  // count so far.
  TRecordingPrompt Prompt;
  TempDir Dir;
  // Stands for the 3D window's own arrays. Host points at it, while the window edits its copy, so
  // a change here before OK would be an error.
  WaveGaugeArray Setup3D;
  TGaugeSetupGeometry Geometry;
  std::string SetupDir;
  int StaleCalls = 0;
  int FocusCalls = 0;
  // Holds pointers to the three members above, which are declared before the window and therefore
  // outlive it.
  TGaugeSetupHost Host;
  TFormWaveGaugeSetUp W;
  std::function<void(QDialog*)> OnDialog;

  void SetUp() override {
    // Three gauges on the diagonal, two eta and one pd. Both files start with the same array, so
    // the page "All" lists all three.
    const WaveGaugeRecordArray line = {Gauge(2, 0, 0, 0), Gauge(3, 0, 1, 1),
                                       Gauge(4, 1, 2, 2, 0.3)};
    Setup3D = {line, line};
    TDataFileTestParameters a, b;
    a.TotalChanNo = 8;
    a.FirstColumnTime = true;
    // The channel tables differ in one value per channel: channel 5 has y = 4 here and 9 in b.dat,
    // channel 6 has the function 1.5*X here and 1.7*X there. The fill tests depend on these
    // differences.
    a.Channel = {Chan(5, "2.5*X", 3, 4, 0.25), Chan(6, "1.5*X", 7, 8, 0)};
    b.TotalChanNo = 6;
    b.FirstColumnTime = true;
    b.Channel = {Chan(5, "2.5*X", 3, 9, 0.25), Chan(6, "1.7*X", 7, 8, 0)};
    Host.DataFileNames = {"/data/run/a.dat", "/data/run/b.dat"};
    Host.FilesTestParameters = {a, b};
    Host.WaveGaugeSetup = &Setup3D;
    Host.Geometry = &Geometry;
    Host.MarkResultsStale = [this] { ++StaleCalls; };
    Host.FocusDataFileEdit = [this] { ++FocusCalls; };
    Host.DefaultWaveGaugeSetupDir = &SetupDir;
    // Returns without an event loop. The set-up window just stays open for the test, while a child
    // dialog has to be finished inside OnDialog, since its caller carries on as soon as this
    // returns.
    W.ExecDialog = [this](QDialog* d) {
      d->show();  // shown as exec would, so clicks land as a user's do
      if (d != &W && OnDialog) OnDialog(d);
    };
  }
  void Open() { ASSERT_TRUE(W.Open(Host)); }
  // Page 0 is "All" and rows count from 0. The old selection is cleared first, because setSelected
  // would otherwise add to it; an empty list leaves nothing selected.
  void Select(int page, std::initializer_list<int> rows) {
    W.ShowPage(page);
    W.ListViews[page]->clearSelection();
    for (int r : rows) W.ListViews[page]->topLevelItem(r)->setSelected(true);
  }
  // A mouse event, unlike a call of the click handler, has no effect on a disabled button.
  void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
  // Sends key presses, which pass through the edit's validator; setText bypasses it. Neither moves
  // the focus, so a test that needs the leave handler calls it itself.
  void Type(QLineEdit* e, const QString& text) {
    e->clear();
    QTest::keyClicks(e, text);
  }
};

TEST_F(GaugeSetupWindowTest, OpensOnThePageAllWithTheWorkingCopyAndItsCharts) {
  // Set before opening, since Open loads the radio buttons and edits from the geometry. The value
  // 2.5e-7 forces the exponent form of the number text.
  Geometry.SystemDefault = 3;
  Geometry.ReflectionLineX2Default = 2.5e-7;
  Open();
  ASSERT_EQ(W.PageControl->count(), 3);
  EXPECT_EQ(W.PageControl->tabText(0), "All");
  EXPECT_EQ(W.PageControl->tabText(1), "a.dat");
  EXPECT_EQ(W.PageControl->tabText(2), "b.dat");
  EXPECT_EQ(W.ShownPage(), 0);
  EXPECT_TRUE(W.RadioButton3->isChecked());
  EXPECT_FALSE(W.RadioButton1->isChecked());
  EXPECT_EQ(W.EditReflectionLineX2->text(), "2.5E-7");
  EXPECT_EQ(W.EditIncUpperBound->text(), "180");
  const TSortListView* all = W.ListViews[0];
  ASSERT_EQ(all->columnCount(), 7);
  EXPECT_EQ(all->headerItem()->text(2), "Gauge type");
  ASSERT_EQ(all->topLevelItemCount(), 3);
  EXPECT_EQ(Row(all, 2), (std::vector<std::string>{"3", "4", "01: pd", "2", "2", "0.3", "1.0*X"}));
  // Gauges at (0,0), (1,1), (2,2): one pair direction, 45 degrees, count 3, at 45 and 225.
  ASSERT_EQ(W.DirectionBars.size(), 2u);
  // The pairs 1-2, 1-3 and 2-3 all lie along the diagonal, which gives the one bar its radius of
  // 3.
  EXPECT_DOUBLE_EQ(W.DirectionBars[0].Degrees, 45);
  EXPECT_DOUBLE_EQ(W.DirectionBars[0].Radius, 3);
  EXPECT_DOUBLE_EQ(W.DirectionBars[1].Degrees, 225);
  // The plan's box; the chart shows it whole at one scale on both axes (see below).
  EXPECT_DOUBLE_EQ(W.PlanLayout.XMin, -0.8);
  EXPECT_DOUBLE_EQ(W.PlanLayout.YMin, -1.6);
  // Checked on one side only: equal scales can widen an axis beyond the box, so the range may
  // begin lower than the box but not higher.
  EXPECT_LE(W.Chart1->BottomAxis()->range().lower, -0.8 + 1e-9);
  EXPECT_LE(W.Chart1->LeftAxis()->range().lower, -1.6 + 1e-9);
  EXPECT_EQ(W.Chart1->Series(0)->Count(), 3u);
  // The mark of a pd gauge has its height as a third coordinate; the mark of an eta gauge leaves
  // it out. CR separates the lines.
  EXPECT_EQ(
      W.SeriesWaveGaugesGetMarkText(2),
      "Gauge No: 3\rColumn No.: 4\rGauge type: pd\r(x,y,z+h) = (2,2,0.3)\rCalib. Fct.: 1.0*X");
  EXPECT_EQ(W.SeriesWaveGaugesGetMarkText(0),
            "Gauge No: 1\rColumn No.: 2\rGauge type: eta\r(x,y) = (0,0)\rCalib. Fct.: 1.0*X");
  // Custom with 30..150: six incident arrows from 40 to 140 degrees.
  W.EditIncLowerBound->setText("30");
  W.EditIncUpperBound->setText("150");
  // The bounds are already in the edits, so the plan drawn on the switch to "Custom" uses them.
  Click(W.RadioButton5);
  EXPECT_TRUE(W.RadioButton5->isChecked());
  EXPECT_FALSE(W.RadioButton3->isChecked());
  // The range of 120 degrees is shared by six arrows, 20 degrees each, and the first stands half a
  // step inside the lower bound: 30 + 10 = 40.
  const TPlanArrow& a = W.PlanLayout.IncidentArrows[0];
  EXPECT_NEAR(std::atan2(a.To.Y - a.From.Y, a.To.X - a.From.X) * 180 / std::numbers::pi, 40, 1e-9);
  EXPECT_TRUE(Prompt.Messages.empty());
  // Shown at two shapes: a metre is as long across as up, the box stays inside the plot, and no
  // gauge label covers another label or a gauge.
  W.show();
  // One size is wider than tall and the other taller than wide, so the spare room falls
  // differently around the box.
  for (const QSize size : {QSize(1000, 620), QSize(760, 900)}) {
    W.resize(size);
    // The first round delivers the resize; a fit of the plan queued during it gets its turn in the
    // second.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    W.Chart1->replot();
    const QRect plot = W.Chart1->axisRect()->rect();
    const QCPRange rx = W.Chart1->BottomAxis()->range(), ry = W.Chart1->LeftAxis()->range();
    // Each side is metres per pixel of one axis. They may differ by 2 percent, as the plot
    // measures whole pixels.
    EXPECT_NEAR(rx.size() / plot.width(), ry.size() / plot.height(),
                0.02 * rx.size() / plot.width());
    EXPECT_LE(rx.lower, W.PlanLayout.XMin + 1e-9);
    EXPECT_GE(rx.upper, W.PlanLayout.XMax - 1e-9);
    EXPECT_LE(ry.lower, W.PlanLayout.YMin + 1e-9);
    EXPECT_GE(ry.upper, W.PlanLayout.YMax - 1e-9);
    std::vector<QRectF> labels;
    // Gauge labels are recognised by their opening words, which leaves other texts of the chart
    // out of the comparison.
    for (int i = 0; i < W.Chart1->itemCount(); ++i)
      if (auto* t = qobject_cast<QCPItemText*>(W.Chart1->item(i)))
        if (t->text().startsWith("Gauge No"))
          labels.emplace_back(t->topLeft->pixelPosition(), t->bottomRight->pixelPosition());
    ASSERT_EQ(labels.size(), 3u);
    for (std::size_t a = 0; a < labels.size(); ++a) {
      for (std::size_t b = a + 1; b < labels.size(); ++b)
        EXPECT_FALSE(labels[a].intersects(labels[b])) << a << " " << b;
      // Gauge g stands at (g, g), so one number serves for both coordinates.
      for (int g = 0; g < 3; ++g) {
        const QPointF c(W.Chart1->BottomAxis()->coordToPixel(g),
                        W.Chart1->LeftAxis()->coordToPixel(g));
        EXPECT_FALSE(labels[a].contains(c)) << a << " covers gauge " << g;
      }
    }
  }
  W.resize(1000, 620);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // The window as the user sees it, kept beside the test program for a person to look at.
  std::filesystem::create_directories("test-artefacts");
  // save does not create a missing folder, so the folder is made first; the path is relative to
  // the working directory.
  EXPECT_TRUE(W.grab().save("test-artefacts/gauge-setup-window.png"));
}

TEST_F(GaugeSetupWindowTest, RefusesWithoutDataFilesAndLocksEditingDuringACalculation) {
  // Only the names are cleared and the test parameters stay, so the refusal has to come from the
  // list of names.
  Host.DataFileNames.clear();
  EXPECT_FALSE(W.Open(Host));
  ASSERT_EQ(Prompt.Messages.size(), 1u);
  EXPECT_EQ(Prompt.Messages[0],
            "You must select your data files before you can edit wave gauges settings!");
  EXPECT_EQ(FocusCalls, 1);
  Host.DataFileNames = {"/data/run/a.dat", "/data/run/b.dat"};
  Host.CalculationRunning = true;
  Open();
  // A running calculation locks whatever could change the arrays. Saving to a file and cancelling
  // leave them alone and stay available.
  for (QPushButton* b : {W.ButtonAddGauge, W.ButtonRemoveSelectedGauge, W.ButtonOk,
                         W.ButtonEditSelected, W.ButtonLoadFromFile})
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
  EXPECT_TRUE(W.ButtonSaveToFile->isEnabled());
  EXPECT_TRUE(W.ButtonCancel->isEnabled());
}

TEST_F(GaugeSetupWindowTest, AddToOneFileThenOkWritesBackOnlyThatFile) {
  Open();
  // Page 2 is b.dat, whose array has index 1 in the working copy; the dialog has to start on the
  // same file.
  W.ShowPage(2);
  OnDialog = [this](QDialog* d) {
    auto* g = qobject_cast<TFormWaveGaugeSetupAddGauge*>(d);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->ComboBoxFile->isEnabled());
    EXPECT_EQ(g->ComboBoxFile->currentIndex(), 2);
    EXPECT_EQ(g->ComboBoxFile->itemText(0), "All");
    g->ComboBoxGaugeType->setCurrentIndex(1);
    Type(g->EditChannelNo, "5");
    g->EditChannelNoExit();  // fills from b.dat's channel table
    EXPECT_EQ(g->EditCalibCoef->text(), "2.5*X");
    // The 9 comes from b.dat; a.dat's table would have given 4.
    EXPECT_EQ(g->EditYCoord->text(), "9");
    EXPECT_EQ(g->EditZCoord->text(), "0.25");
    Click(g->ButtonAddGauge);
  };
  Click(W.ButtonAddGauge);
  // The streamed message is evaluated only when the check fails, so an empty list is not indexed.
  EXPECT_TRUE(Prompt.Messages.empty()) << Prompt.Messages[0];
  ASSERT_EQ(W.WaveGaugeSetup[1].size(), 4u);
  EXPECT_EQ(W.WaveGaugeSetup[0].size(), 3u);
  EXPECT_EQ(W.ShownPage(), 2);
  EXPECT_EQ(Row(W.ListViews[2], 3),
            (std::vector<std::string>{"4", "5", "01: pd", "3", "9", "0.25", "2.5*X"}));
  EXPECT_EQ(W.ListViews[0]->topLevelItemCount(), 3);  // not shared by a.dat
  EXPECT_EQ(Setup3D[1].size(), 3u);                   // nothing reaches the 3D window before OK

  Click(W.RadioButton2);
  // Three different values tell the outcomes apart: 0 was loaded at opening, 11 is now in the 3D
  // window and 99 is in the edit. Only 11 may remain after OK with System 2.
  Geometry.CustomIncLowerBoundDefault = 11;
  W.EditIncLowerBound->setText("99");
  Click(W.ButtonOk);
  EXPECT_TRUE(Prompt.Messages.empty());
  // The gauges of b.dat and the system have both changed, yet the results are marked stale once.
  EXPECT_EQ(StaleCalls, 1);
  ASSERT_EQ(Setup3D[1].size(), 4u);
  EXPECT_EQ(Setup3D[1][3].CalibFunction, "2.5*X");
  EXPECT_TRUE(CompareWaveGaugeRecordArray(Setup3D[0], W.WaveGaugeSetup[0]));
  EXPECT_EQ(Geometry.SystemDefault, 2);
  EXPECT_EQ(Geometry.CustomIncLowerBoundDefault, 11);  // System 2 keeps the custom bounds
  EXPECT_EQ(W.result(), QDialog::Accepted);
}

TEST_F(GaugeSetupWindowTest, AddToAllChecksEveryFileAndReportsDifferingCalibrations) {
  Open();
  // Set by the last statement of the callback. A failed ASSERT in there leaves only the callback,
  // so the flag shows whether it ran to its end.
  bool added = false;
  OnDialog = [&](QDialog* d) {
    auto* g = qobject_cast<TFormWaveGaugeSetupAddGauge*>(d);
    EXPECT_EQ(g->ComboBoxFile->currentIndex(), 0);
    // Entered before the channel number, so that a fill would visibly overwrite it.
    g->EditCalibCoef->setText("3*X");
    Type(g->EditChannelNo, "6");
    g->EditChannelNoExit();
    // The functions differ: the edit keeps its text; x and y agree and are filled.
    EXPECT_EQ(g->EditCalibCoef->text(), "3*X");
    EXPECT_EQ(g->EditXCoord->text(), "7");
    ASSERT_EQ(Prompt.Messages.size(), 1u);
    EXPECT_EQ(Prompt.Kinds[0], TPromptKind::Information);
    EXPECT_EQ(Prompt.Messages[0].substr(0, 30), "Calibration functions for this");
    // Channel 7 exists in a.dat only: added to no file.
    Type(g->EditChannelNo, "7");
    // Position (7,1) is free in both files, so only the channel check can refuse: 7 is within
    // a.dat's 8 channels but above b.dat's 6.
    g->EditYCoord->setText("1");
    Click(g->ButtonAddGauge);
    EXPECT_EQ(Prompt.Messages.back(),
              "Channel number greater than the total channel number in the datafile");
    EXPECT_EQ(g->focusWidget(), g->EditChannelNo);
    // Channel 0 gives the validator's message and fills nothing.
    Type(g->EditChannelNo, "0");
    // Emptied first so that a fill would show. It also sets up the next check, where the channel
    // is still 0 but the empty edit is what gets reported.
    g->EditXCoord->clear();
    g->EditChannelNoExit();
    EXPECT_NE(Prompt.Messages.back().find("Must be greater than 0"), std::string::npos);
    EXPECT_TRUE(g->EditXCoord->text().isEmpty());
    // An empty input is reported before any other check, by its name.
    Click(g->ButtonAddGauge);
    EXPECT_EQ(Prompt.Messages.back(),
              "One or more of the inputs are not valid\r\rX-Coordinate is empty");
    // A second eta gauge at (0,0) is refused, a pd gauge there is taken.
    Type(g->EditChannelNo, "6");
    g->EditXCoord->setText("0");
    g->EditYCoord->setText("0");
    Click(g->ButtonAddGauge);
    EXPECT_EQ(Prompt.Messages.back().substr(0, 26), "A gauge of similar type wi");
    g->ComboBoxGaugeType->setCurrentIndex(1);
    g->EditZCoord->setText("0.1");
    // Earlier refusals stay in the list, so acceptance shows as an unchanged count.
    const std::size_t before = Prompt.Messages.size();
    Click(g->ButtonAddGauge);
    EXPECT_EQ(Prompt.Messages.size(), before);
    added = true;
  };
  Click(W.ButtonAddGauge);
  ASSERT_TRUE(added);
  for (const auto& file : W.WaveGaugeSetup) {
    ASSERT_EQ(file.size(), 4u);
    EXPECT_EQ(file[3].ChannelNo, 6);
    EXPECT_EQ(file[3].GaugeType, 1);
    EXPECT_EQ(file[3].ZCoord, 0.1);
  }
  EXPECT_EQ(W.ShownPage(), 0);
  // The new gauge is identical in both files, which is what puts it on "All".
  EXPECT_EQ(W.ListViews[0]->topLevelItemCount(), 4);
}

TEST_F(GaugeSetupWindowTest, EditOnAllChangesEveryFileAndOnAPageOnlyThatFile) {
  Setup3D[1][2].XCoord = 5;  // b.dat's channel-4 gauge differs: not on "All"
  Open();
  Select(0, {});
  Click(W.ButtonEditSelected);
  EXPECT_EQ(Prompt.Messages.back(), "You must select one gauge to edit");
  // Two selected rows are refused just as none are: editing takes exactly one gauge.
  Select(0, {0, 1});
  Click(W.ButtonEditSelected);
  EXPECT_EQ(Prompt.Messages.size(), 2u);

  // Page "All": channel 3 becomes channel 5 in both files, in place.
  Select(0, {1});
  OnDialog = [this](QDialog* d) {
    auto* g = qobject_cast<TFormWaveGaugeSetupAddGauge*>(d);
    EXPECT_FALSE(g->ComboBoxFile->isEnabled());
    EXPECT_EQ(g->EditChannelNo->text(), "3");
    // One entry per data file, holding the index from 0 of the edited gauge in that file's array.
    EXPECT_EQ(g->EditGaugeNo, (TDynamicVectorInteger{1, 1}));
    // Channel 2 belongs to the first gauge of both files, so it is refused. This is the third
    // message of the test, after the two about the selection.
    Type(g->EditChannelNo, "2");
    Click(g->ButtonAddGauge);
    EXPECT_EQ(Prompt.Messages.back().substr(0, 33), "A gauge that uses this channel is");
    Type(g->EditChannelNo, "3");
    Click(g->ButtonAddGauge);  // own channel and position pass the duplicate checks
    EXPECT_EQ(Prompt.Messages.size(), 3u);
    EXPECT_EQ(g->result(), QDialog::Accepted);
  };
  Click(W.ButtonEditSelected);
  // Selected afresh instead of relying on the selection to survive the accepted edit.
  Select(0, {1});
  OnDialog = [this](QDialog* d) {
    auto* g = qobject_cast<TFormWaveGaugeSetupAddGauge*>(d);
    Type(g->EditChannelNo, "5");
    Click(g->ButtonAddGauge);
  };
  Click(W.ButtonEditSelected);
  EXPECT_EQ(W.WaveGaugeSetup[0][1].ChannelNo, 5);
  EXPECT_EQ(W.WaveGaugeSetup[1][1].ChannelNo, 5);

  // Page b.dat: the pd gauge becomes eta, stored with height 0, in b.dat only.
  Select(2, {2});
  OnDialog = [this](QDialog* d) {
    auto* g = qobject_cast<TFormWaveGaugeSetupAddGauge*>(d);
    EXPECT_EQ(g->ComboBoxGaugeType->currentIndex(), 1);
    EXPECT_EQ(g->EditZCoord->text(), "0.3");
    // The -1 marks a.dat as a file this edit does not touch; in b.dat the gauge has index 2.
    EXPECT_EQ(g->EditGaugeNo, (TDynamicVectorInteger{-1, 2}));
    g->ComboBoxGaugeType->setCurrentIndex(0);
    Click(g->ButtonAddGauge);
  };
  Click(W.ButtonEditSelected);
  EXPECT_EQ(W.WaveGaugeSetup[1][2].GaugeType, 0);
  EXPECT_EQ(W.WaveGaugeSetup[1][2].ZCoord, 0.0);
  EXPECT_EQ(W.WaveGaugeSetup[0][2].GaugeType, 1);
  EXPECT_EQ(Row(W.ListViews[2], 2)[2], "00: eta");
}

TEST_F(GaugeSetupWindowTest, RemoveOnAPageAndOnAllThenCancelDropsEverything) {
  // A fourth gauge in a.dat only, so the two files have arrays of different length.
  Setup3D[0].push_back(Gauge(5, 0, 3, 0));
  Open();
  // Channels 2 and 4 go in one step. Taking row 0 out first moves channel 4 to row 1, so a removal
  // that then used row 2 would hit channel 5 instead.
  Select(1, {0, 2});
  Click(W.ButtonRemoveSelectedGauge);
  ASSERT_EQ(W.WaveGaugeSetup[0].size(), 2u);
  EXPECT_EQ(W.WaveGaugeSetup[0][0].ChannelNo, 3);
  EXPECT_EQ(W.WaveGaugeSetup[0][1].ChannelNo, 5);
  EXPECT_EQ(W.ListViews[1]->topLevelItemCount(), 2);
  // The gauge number is the place in the list: channel 5 was number 4 and is now 2.
  EXPECT_EQ(Row(W.ListViews[1], 1)[0], "2");
  // Its index is 0 in a.dat, which now holds channels 3 and 5, but 1 in b.dat, so the gauge has to
  // be found in each file separately.
  Select(0, {0});  // channel 3, shared: leaves both files
  Click(W.ButtonRemoveSelectedGauge);
  EXPECT_EQ(W.WaveGaugeSetup[0].size(), 1u);
  EXPECT_EQ(W.WaveGaugeSetup[1].size(), 2u);
  Click(W.ButtonCancel);
  EXPECT_EQ(Setup3D[0].size(), 4u);
  EXPECT_EQ(Setup3D[1].size(), 3u);
  Open();  // reopening shows the 3D window's arrays again
  EXPECT_EQ(W.ListViews[1]->topLevelItemCount(), 4);
}

TEST_F(GaugeSetupWindowTest, OkRefusesIdenticalLinePointsAndAFileWithoutEtaOrPd) {
  // Type 2 is neither eta nor pd. Only b.dat is changed, so the message has to name that file.
  for (auto& g : Setup3D[1]) g.GaugeType = 2;
  Open();
  // The default line runs from (0,0) to (1,0), so x = 0 makes both points the same. The line is
  // reported first although b.dat's gauges are refused too.
  W.EditReflectionLineX2->setText("0");
  Click(W.ButtonOk);
  EXPECT_EQ(Prompt.Messages.back(),
            "The two points specifying the reflection line cannot be identical");
  W.EditReflectionLineX2->setText("abc");
  Click(W.ButtonOk);
  EXPECT_EQ(Prompt.Messages.back(), "Not a valid floating point");
  // With a valid line from (0,0) to (4,0) the check gets as far as the gauges.
  W.EditReflectionLineX2->setText("4");
  Click(W.ButtonOk);
  EXPECT_EQ(Prompt.Messages.back(),
            "Gauge layout not valid for file: b.dat\rMinimum one eta or pd gauge needed.");
  EXPECT_EQ(StaleCalls, 0);
  // A refused OK writes nothing, not even the line that had passed its own check.
  EXPECT_EQ(Geometry.ReflectionLineX2Default, 1.0);
  EXPECT_NE(W.result(), QDialog::Accepted);
}

TEST_F(GaugeSetupWindowTest, SaveAPageAndLoadItIntoAnotherFileAFaultyFileChangesNothing) {
  // Differs from a.dat in length and position, so the later load has something to replace.
  Setup3D[1] = {Gauge(2, 0, 0.5, 0.5)};
  // A function with an exponent has to come through saving and loading unchanged.
  Setup3D[0][1].CalibFunction = "0.5*X+1.25e-3";
  Open();
  const std::string file = (Dir / "array.G3D").string();
  W.ShowPage(1);
  OnDialog = [&](QDialog* d) {
    auto* s = qobject_cast<TFormSaveGaugeSetup*>(d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ComboBoxFile->currentIndex(), 1);
    // Without a file name the dialog only reports and stays usable, so the same dialog can save
    // afterwards.
    Click(s->ButtonSave);
    EXPECT_EQ(Prompt.Messages.back(), "You have not specified the output file");
    s->EditFileName->setText(QString::fromStdString(file));
    Click(s->ButtonSave);
  };
  Click(W.ButtonSaveToFile);
  // Columns are padded to 8 characters, the type has two digits and the function comes last
  // without padding. CR LF separates the lines and none follows the last.
  EXPECT_EQ(marelog::testing::ReadFileBytes(file),
            "2       00      0       0       0       1.0*X\r\n"
            "3       00      1       1       0       0.5*X+1.25e-3\r\n"
            "4       01      2       2       0.3     1.0*X");

  W.ShowPage(2);
  OnDialog = [&](QDialog* d) {
    auto* l = qobject_cast<TFormLoadGaugeSetup*>(d);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->windowTitle(), "Open Wave Gauge Setup from File");
    EXPECT_EQ(l->ComboBoxFile->currentIndex(), 2);
    l->EditFileName->setText(QString::fromStdString(file));
    Click(l->ButtonLoad);
  };
  Click(W.ButtonLoadFromFile);
  // Loading replaces the array: b.dat's single gauge is gone and not followed by the three loaded
  // ones.
  EXPECT_TRUE(CompareWaveGaugeRecordArray(W.WaveGaugeSetup[1], W.WaveGaugeSetup[0]));
  EXPECT_EQ(W.ListViews[0]->topLevelItemCount(), 3);

  const std::string bad = (Dir / "old.G3D").string();
  // The first line is complete; the second has four fields instead of six. The good line must not
  // be taken over on its own.
  marelog::testing::WriteFileBytes(bad, "2 00 0 0 0 1.0*X\r\n1 0.5 1.2 2.0*X");
  const WaveGaugeArray before = W.WaveGaugeSetup;
  OnDialog = [&](QDialog* d) {
    auto* l = qobject_cast<TFormLoadGaugeSetup*>(d);
    // Loading into "All" aims at both files, so a partial load would show in either.
    l->ComboBoxFile->setCurrentIndex(0);
    l->EditFileName->setText(QString::fromStdString(bad));
    Click(l->ButtonLoad);
    EXPECT_EQ(Prompt.Messages.back(),
              "Error in file format.\rIf file is of old format add gauge type and z-coordinate");
    EXPECT_NE(l->result(), QDialog::Accepted);
    l->EditFileName->setText(QString::fromStdString((Dir / "none.G3D").string()));
    // A missing file is reported on leaving the edit, before Load is pressed.
    l->EditFileNameExit();
    EXPECT_EQ(Prompt.Messages.back(), "The does not exist");
  };
  Click(W.ButtonLoadFromFile);
  ASSERT_EQ(W.WaveGaugeSetup.size(), before.size());
  for (std::size_t f = 0; f < before.size(); ++f)
    EXPECT_TRUE(CompareWaveGaugeRecordArray(W.WaveGaugeSetup[f], before[f]));
}

}  // namespace
