// The gauge calibration dialog of the acquisition set-up, offscreen: positions, measuring on the
// demo board and the simulated Data Translation board, every way a measurement ends, the list
// with its ratings after a sort, OK into the channel list, and the report as PDF.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>
#include <chrono>
#include <thread>

#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/forms/form_configure_boards_channels.h"
#include "acquisition/forms/gauge_calibration_hook.h"
#include "acquisition/position_samplers.h"
#include "app/forms/wave_gauge_calibration_component.h"
#include "calibration/forms/form_calibrate_wave_gauges.h"
#include "numeric/calibration_expression.h"
#include "testing/test_support.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/forms/dying_form_test_support.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/sort_list_view.h"

namespace {

// The acquisition's boards for the calibration windows while a test runs (Data Translation
// through Backend); the previous service comes back afterwards.
struct TBoardsInstalled {
  explicit TBoardsInstalled(TOpenLayersBackend* Backend = nullptr)
      : previous(GaugeBoardServiceHook()) {
    GaugeBoardServiceHook() = AcquisitionGaugeBoardService(Backend);
  }
  ~TBoardsInstalled() { GaugeBoardServiceHook() = previous; }
  TGaugeBoardService previous;
};

// Waits until Done holds or a generous deadline has passed.
template <class F>
::testing::AssertionResult WaitFor(F Done) {
  return marelog::testing::WaitUntil(Done, "the measurement");
}

TChannelsElement Channel(const std::string& name, bool wave, bool offset, TColor color = 0xFF) {
  TChannelsElement c;
  c.Name = name;
  c.WaveGauge = wave;
  c.MeasOffset = offset || wave;
  c.CalibFunction = "1.0*X+0.0";
  c.Color = color;
  return c;
}

TBoardArray DemoBoards() {
  TBoardRecord b;
  b.Name = "Demo Board";
  b.Enabled = true;
  return {b};
}

// Waits (bounded) until the sampling has taken every scan, then lets the display tick end it.
void MeasureToTheEnd(TFormDataAcqCalibrateWaveGauges& d) {
  EXPECT_TRUE(WaitFor([&] {
    return !d.Measuring() || d.Measurement->SampleNo() >= kPositionSamples ||
           d.Measurement->Failed();
  }));
  d.TimerGraphicsTimer();
}

void ExpectIdle(const TFormDataAcqCalibrateWaveGauges& d) {
  EXPECT_FALSE(d.Measuring());
  EXPECT_TRUE(d.StopCalc);
  EXPECT_FALSE(d.TimerGraphics->isActive());
  EXPECT_FALSE(d.ProgressBar->isVisible());
  for (const QPushButton* b : d.ButtonMeasurePosArray) EXPECT_TRUE(b->isEnabled());
}

std::string Cell(const TFormDataAcqCalibrateWaveGauges& d, int row, int column) {
  return d.ListViewCalib->topLevelItem(row)->text(column).toStdString();
}

TEST(CalibrateWaveGauges, OnlyOffsetsMeasuresOnePositionAndWritesOffsets) {
  TBoardsInstalled boards_;
  TRecordingPrompt prompt;
  TChannelsArray ch = {Channel("A", false, true), Channel("B", false, false),
                       Channel("C", false, true)};
  int rebuilt = 0;
  TFormDataAcqCalibrateWaveGauges d(ch, AcqCalibBoardSet(DemoBoards()), kManufacturerDemo,
                                    [&] { ++rebuilt; });
  d.SampleInterval = 1;
  d.Seed = 3;
  d.show();
  EXPECT_EQ(d.windowTitle(), "Measure Offset and Wave Gauge Calib. Coef.");
  EXPECT_EQ(d.EditNoPoints->text(), "1");
  EXPECT_FALSE(d.EditNoPoints->isEnabled());
  EXPECT_FALSE(d.EditPolyOrder->isVisible());
  ASSERT_EQ(d.NoPositions(), 1);
  EXPECT_EQ(d.LabelPosionArray[0]->text(), "Position 1 (Offset) [m]");
  EXPECT_EQ(d.EditPositionArray[0]->text(), "0.0");
  EXPECT_FALSE(d.EditPositionArray[0]->isEnabled());
  EXPECT_FALSE(d.ButtonOK->isEnabled());

  QTest::mouseClick(d.ButtonMeasurePosArray[0], Qt::LeftButton);
  ASSERT_TRUE(d.Measuring());
  EXPECT_FALSE(d.ButtonMeasurePosArray[0]->isEnabled());
  EXPECT_EQ(d.ChartTimeSeries->SeriesCount(), 2);
  EXPECT_EQ(d.ChartTimeSeries->Series(1)->Title(), "Ch. 3 - C");
  MeasureToTheEnd(d);
  ExpectIdle(d);
  EXPECT_TRUE(prompt.Messages.empty()) << prompt.Messages.front();
  ASSERT_EQ(d.ListViewCalib->topLevelItemCount(), 2);
  EXPECT_EQ(d.ChartTimeSeries->Series(0)->Count(), 200u);  // every sample drawn
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(Cell(d, r, 2), "No Value");
    EXPECT_EQ(Cell(d, r, 4), "No Value");
    const double offset = StrToFloatPrefix(Cell(d, r, 3));
    EXPECT_GE(offset, 0.0);
    EXPECT_LT(offset, 0.02);
  }
  EXPECT_TRUE(d.ButtonOK->isEnabled());
  const std::string shown = Cell(d, 1, 3);
  QTest::mouseClick(d.ButtonOK, Qt::LeftButton);
  EXPECT_EQ(rebuilt, 1);
  EXPECT_DOUBLE_EQ(ch[2].Offset, StrToFloatPrefix(shown)) << "written as shown";
  EXPECT_DOUBLE_EQ(ch[1].Offset, 0.0);
  for (const auto& c : ch) EXPECT_EQ(c.CalibFunction, "1.0*X+0.0");
  EXPECT_FALSE(d.isVisible());
}

// Points and order: two points fix the order to 1 and show the linearity hint; four allow 1 to
// 3; fewer points lower the order.
// Deleted with the focus in its number of points, as closing the acquisition window with the
// dialog open does: the check runs while the dialog lives, not on the half-destroyed dialog.
TEST(CalibrateWaveGauges, DeletedWithAFocusedEditRunsNoCheck) {
  TBoardsInstalled boards_;
  TChannelsArray ch = {Channel("A", true, true)};
  ExpectNoExitCheckWhileDying({"Calibrate Wave Gauges", [&](QWidget* Owner) {
                                 auto* f = new TFormDataAcqCalibrateWaveGauges(
                                     ch, AcqCalibBoardSet(DemoBoards()), kManufacturerDemo, [] {},
                                     Owner);
                                 return TDyingForm{f, f->EditNoPoints};
                               }});
}

TEST(CalibrateWaveGauges, PointsAndOrder) {
  TBoardsInstalled boards_;
  TRecordingPrompt prompt;
  TChannelsArray ch = {Channel("G", true, true)};
  TFormDataAcqCalibrateWaveGauges d(ch, AcqCalibBoardSet(DemoBoards()), kManufacturerDemo, nullptr);
  d.show();
  EXPECT_EQ(d.NoPositions(), 2);
  EXPECT_EQ(d.EditPolyOrder->text(), "1");
  EXPECT_TRUE(d.LabelHintLinearity->isVisible());
  d.EditPolyOrder->setText("2");
  ASSERT_FALSE(prompt.Messages.empty()) << "the order 2 is refused with two points";
  d.EditPolyOrder->setText("1");
  prompt.Messages.clear();
  d.EditNoPoints->setText("4");
  d.EditNoPointsExit();
  EXPECT_EQ(d.NoPositions(), 4);
  EXPECT_FALSE(d.LabelHintLinearity->isVisible());
  EXPECT_EQ(d.LabelPosionArray[3]->text(), "Position 4 [m]");
  d.EditPolyOrder->setText("3");
  EXPECT_TRUE(prompt.Messages.empty());
  d.EditNoPoints->setText("3");
  d.EditNoPointsExit();
  EXPECT_EQ(d.EditPolyOrder->text(), "2");
  EXPECT_EQ(d.NoPositions(), 3);
  d.EditNoPoints->setText("11");
  d.EditNoPointsExit();
  EXPECT_EQ(d.NoPositions(), 3) << "11 points are refused";
  // A position without a value is not measured.
  prompt.Messages.clear();
  QTest::mouseClick(d.ButtonMeasurePosArray[0], Qt::LeftButton);
  EXPECT_FALSE(d.Measuring());
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0], "Position of point not given");
  d.EditPositionArray[0]->setText("abc");
  prompt.Messages.clear();
  QTest::mouseClick(d.ButtonMeasurePosArray[0], Qt::LeftButton);
  EXPECT_FALSE(d.Measuring());
  ASSERT_FALSE(prompt.Messages.empty());
  EXPECT_EQ(prompt.Messages.back(), "Error in position input");
}

// Two gauges and an offset channel on the demo board: a position p gives means in [p, p + 0.02);
// the fit reproduces the positions, OK writes the functions and the offsets.
TEST(CalibrateWaveGauges, DemoMeasurementFitsAndOKWritesTheChannels) {
  TBoardsInstalled boards_;
  TRecordingPrompt prompt;
  TChannelsArray ch = {Channel("G1", true, true), Channel("O2", false, true),
                       Channel("G3", true, true), Channel("N4", false, false)};
  int rebuilt = 0;
  TFormDataAcqCalibrateWaveGauges d(ch, AcqCalibBoardSet(DemoBoards()), kManufacturerDemo,
                                    [&] { ++rebuilt; });
  d.SampleInterval = 1;
  d.Seed = 11;
  d.show();
  d.EditPositionArray[0]->setText("0");
  d.EditPositionArray[1]->setText("-0.1");
  for (int p = 0; p < 2; ++p) {
    QTest::mouseClick(d.ButtonMeasurePosArray[p], Qt::LeftButton);
    ASSERT_TRUE(d.Measuring());
    MeasureToTheEnd(d);
    ExpectIdle(d);
    for (std::int32_t i : {0, 1, 2}) {
      EXPECT_GE(d.MeanPos[p][i], p);
      EXPECT_LT(d.MeanPos[p][i], p + 0.02);
    }
    EXPECT_DOUBLE_EQ(d.MeanPos[p][3], 0.0);
  }
  EXPECT_TRUE(prompt.Messages.empty());
  ASSERT_EQ(d.ListViewCalib->topLevelItemCount(), 3);
  EXPECT_EQ(Cell(d, 0, 0), "1");
  EXPECT_EQ(Cell(d, 1, 0), "2");
  EXPECT_EQ(Cell(d, 2, 0), "3");
  EXPECT_EQ(Cell(d, 1, 2), "No Value");
  for (int r : {0, 2}) {
    const std::string f = Cell(d, r, 2);
    const std::int32_t i = r;
    for (int p = 0; p < 2; ++p) {
      TDynamicVector v{d.MeanPos[p][i]};
      std::string error;
      CalibrateVectorByExpression(f, 0.0, false, v, error);
      ASSERT_EQ(error, "");
      EXPECT_NEAR(v[0], p == 0 ? 0.0 : -0.1, 1e-5) << f;
    }
    EXPECT_EQ(Cell(d, r, 4), "1.0000");
  }
  // The selected first row plots its two points and the curve.
  EXPECT_EQ(d.ChartModelFit->Series(0)->Count(), 2u);
  EXPECT_EQ(d.ChartModelFit->Series(1)->Count(), 1001u);
  EXPECT_EQ(d.ChartModelFit->ChartTitle(), "Ch. 1 - G1");
  // Changing position 2 discards its measurement: no functions until it is measured again.
  const std::string before = Cell(d, 0, 2);
  d.EditPositionArray[1]->setText("-0.2");
  EXPECT_EQ(Cell(d, 0, 2), "No Value");
  d.EditPositionArray[1]->setText("-0.1");
  QTest::mouseClick(d.ButtonMeasurePosArray[1], Qt::LeftButton);
  MeasureToTheEnd(d);
  ASSERT_TRUE(d.ButtonOK->isEnabled());
  const std::string f1 = Cell(d, 0, 2), f3 = Cell(d, 2, 2), o2 = Cell(d, 1, 3);
  QTest::mouseClick(d.ButtonOK, Qt::LeftButton);
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(ch[0].CalibFunction, f1);
  EXPECT_EQ(ch[2].CalibFunction, f3);
  EXPECT_EQ(ch[1].CalibFunction, "1.0*X+0.0");
  EXPECT_DOUBLE_EQ(ch[1].Offset, StrToFloatPrefix(o2));
  EXPECT_DOUBLE_EQ(ch[3].Offset, 0.0);
  (void)before;
}

// Ratings by the channel: the list sorted by a column keeps each row's colour, plot and OK
// target with its channel; a gauge whose fit fails gets only its offset.
TEST(CalibrateWaveGauges, RatingsFollowTheChannelAfterASort) {
  TBoardsInstalled boards_;
  TRecordingPrompt prompt;
  TChannelsArray ch = {Channel("a", false, true), Channel("b", true, true),
                       Channel("c", true, true), Channel("d", true, true)};
  TFormDataAcqCalibrateWaveGauges d(ch, AcqCalibBoardSet(DemoBoards()), kManufacturerDemo, nullptr);
  d.show();
  d.EditPositionArray[0]->setText("0");
  d.EditPositionArray[1]->setText("0.1");
  // Offset channel a: 0.02 V² (red); gauge b: clean (green); c: both positions at one voltage
  // (Fit Error, red); d: spread 0.1 * 1e-4 = 1e-5 (yellow).
  d.MeanPos = {{0.0123456, 1.0, 2.0, 1.0}, {0.0, 2.0, 2.0, 2.0}};
  d.VarPos = {{0.02, 0.0, 0.0, 1e-4}, {0.0, 0.0, 0.0, 1e-4}};
  d.Reliabillity.assign(4, 0);
  d.CalcCalibsAndUpdateListView();
  ASSERT_EQ(d.ListViewCalib->topLevelItemCount(), 4);
  EXPECT_EQ(Cell(d, 0, 3), "0.01235");
  EXPECT_EQ(Cell(d, 2, 2), "Fit Error");
  const QColor red(250, 58, 0), yellow(255, 255, 0), green(0, 255, 0);
  const std::map<std::string, QColor> expected = {
      {"1", red}, {"2", green}, {"3", red}, {"4", yellow}};
  // By name, descending: d, c, b, a.
  for (int click = 0; click < 2 && Cell(d, 0, 1) != "d"; ++click) d.ListViewCalib->ColumnClick(1);
  ASSERT_EQ(Cell(d, 0, 1), "d");
  ASSERT_EQ(Cell(d, 1, 1), "c");
  for (int r = 0; r < 4; ++r) {
    const QTreeWidgetItem* item = d.ListViewCalib->topLevelItem(r);
    EXPECT_EQ(item->foreground(2).color(), expected.at(Cell(d, r, 0))) << Cell(d, r, 0);
  }
  // Selecting the row of channel 3 (sorted to place 1) plots channel 3's means.
  d.ListViewCalib->setCurrentItem(d.ListViewCalib->topLevelItem(1));
  EXPECT_EQ(d.ChartModelFit->ChartTitle(), "Ch. 3 - c");
  EXPECT_EQ(d.ChartModelFit->Series(0)->XValues(), (TDynamicVector{2.0, 2.0}));
  EXPECT_EQ(d.ChartModelFit->Series(1)->Count(), 0u) << "no curve for a fit error";
  QTest::mouseClick(d.ButtonOK, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(ch[0].Offset, 0.01235);
  EXPECT_EQ(ch[1].CalibFunction, "0.1*X-0.1");
  EXPECT_EQ(ch[2].CalibFunction, "1.0*X+0.0");
  EXPECT_DOUBLE_EQ(ch[2].Offset, 2.0);
  EXPECT_EQ(ch[3].CalibFunction, "0.1*X-0.1");
}

// Every way a measurement stops before its end: the buttons come back, nothing is stored.
TEST(CalibrateWaveGauges, EveryStoppedMeasurementEnds) {
  TBoardsInstalled boards_;
  TRecordingPrompt prompt;
  // Cancel after one sample: the timer's first scan is far away, the test takes the scan.
  {
    TChannelsArray ch = {Channel("G", true, true)};
    int closed = 0;
    TFormDataAcqCalibrateWaveGauges d(ch, AcqCalibBoardSet(DemoBoards()), kManufacturerDemo,
                                      nullptr);
    d.OnClosed = [&] { ++closed; };
    d.SampleInterval = 600000;
    d.show();
    d.EditPositionArray[0]->setText("0");
    d.MeanPos[0] = {0.5};
    d.VarPos[0] = {0.0};
    QTest::mouseClick(d.ButtonMeasurePosArray[0], Qt::LeftButton);
    ASSERT_TRUE(d.Measuring());
    d.Measurement->Tick();
    EXPECT_EQ(d.Measurement->SampleNo(), 1);
    QTest::mouseClick(d.ButtonCancel, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible()) << "the first Cancel only stops";
    d.TimerGraphicsTimer();
    ExpectIdle(d);
    EXPECT_EQ(d.MeanPos[0], (TDynamicVector{0.5})) << "the former result stays";
    QTest::mouseClick(d.ButtonCancel, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(closed, 1);
  }
  // No measured channel: the measurement runs to its end.
  {
    TChannelsArray ch = {Channel("N", false, false)};
    TFormDataAcqCalibrateWaveGauges d(ch, AcqCalibBoardSet(DemoBoards()), kManufacturerDemo,
                                      nullptr);
    d.SampleInterval = 1;
    d.show();
    QTest::mouseClick(d.ButtonMeasurePosArray[0], Qt::LeftButton);
    ASSERT_TRUE(d.Measuring());
    MeasureToTheEnd(d);
    ExpectIdle(d);
  }
  // A failed read on the Data Translation board: its text once, the buttons back.
  {
    prompt.Messages.clear();
    TSimulatedOpenLayers ol("board DT-A sim\nsubsystem AD\n");
    TBoardsInstalled dtBoards(&ol);
    TChannelsArray ch = {Channel("G", true, true)};
    TBoardArray boards = DemoBoards();
    boards[0].Name = "DT-A";
    TFormDataAcqCalibrateWaveGauges d(ch, AcqCalibBoardSet(boards), kManufacturerDT, nullptr);
    d.SampleInterval = 600000;
    d.show();
    d.EditPositionArray[0]->setText("0");
    QTest::mouseClick(d.ButtonMeasurePosArray[0], Qt::LeftButton);
    ASSERT_TRUE(d.Measuring()) << (prompt.Messages.empty() ? "" : prompt.Messages[0]);
    d.Measurement->Tick();
    ol.FailCall("olDaGetSingleValue", 12, 1);
    d.Measurement->Tick();
    ASSERT_TRUE(d.Measurement->Failed());
    d.TimerGraphicsTimer();
    ExpectIdle(d);
    ASSERT_EQ(prompt.Messages.size(), 1u);
    EXPECT_FALSE(prompt.Messages[0].empty());
    EXPECT_TRUE(d.MeanPos[0].empty());
  }
  // Closing while the timer samples: the close joins the timer and releases the board.
  {
    prompt.Messages.clear();
    TChannelsArray ch = {Channel("G", true, true), Channel("H", true, true)};
    int closed = 0;
    TFormDataAcqCalibrateWaveGauges d(ch, AcqCalibBoardSet(DemoBoards()), kManufacturerDemo,
                                      nullptr);
    d.OnClosed = [&] { ++closed; };
    d.SampleInterval = 1;
    d.show();
    d.EditPositionArray[0]->setText("0");
    QTest::mouseClick(d.ButtonMeasurePosArray[0], Qt::LeftButton);
    ASSERT_TRUE(d.Measuring());
    ASSERT_TRUE(WaitFor([&] { return d.Measurement->SampleNo() >= 3; }));
    d.TimerGraphicsTimer();  // a display tick while sampling goes on
    d.close();
    EXPECT_FALSE(d.Measuring());
    EXPECT_TRUE(d.StopCalc);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(d.MeanPos[0].empty());
    EXPECT_TRUE(prompt.Messages.empty());
  }
}

// A board that cannot be set up refuses the start with its text; nothing runs.
TEST(CalibrateWaveGauges, ABoardThatCannotStartRefusesTheMeasurement) {
  TBoardsInstalled boards_;
  TRecordingPrompt prompt;
  TSimulatedOpenLayers ol("board DT-A sim\nsubsystem AD\n");
  TBoardsInstalled dtBoards(&ol);
  TChannelsArray ch = {Channel("G", true, true)};
  ch[0].BoardNo = 1;  // no such board
  TBoardArray boards = DemoBoards();
  boards[0].Name = "DT-A";
  TFormDataAcqCalibrateWaveGauges d(ch, AcqCalibBoardSet(boards), kManufacturerDT, nullptr);
  d.show();
  d.EditPositionArray[0]->setText("0");
  QTest::mouseClick(d.ButtonMeasurePosArray[0], Qt::LeftButton);
  EXPECT_FALSE(d.Measuring());
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0], "Channel 1 is not on an enabled board");
  ExpectIdle(d);
}

QString PdfText(const QString& pdf) {
  QProcess p;
  p.start(QStandardPaths::findExecutable("pdftotext"), {pdf, "-"});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(CalibrateWaveGauges, ReportRefusalsAndThePdfOfThreeGauges) {
  TBoardsInstalled boards_;
  TRecordingPrompt prompt;
  TChannelsArray ch = {Channel("Gauge North", true, true), Channel("Gauge Middle", true, true),
                       Channel("Gauge South", true, true)};
  TFormDataAcqCalibrateWaveGauges d(ch, AcqCalibBoardSet(DemoBoards()), kManufacturerDemo, nullptr);
  std::vector<QMenu*> popped;
  d.PopupMenu = [&](QMenu* m) { popped.push_back(m); };
  QTemporaryDir dir;
  const QString pdf = dir.filePath("calibration.pdf");
  d.ChooseSaveFile = [&](const TSaveFileRequest&) { return pdf.toStdString(); };
  d.show();
  d.EditNoPoints->setText("3");
  d.EditNoPointsExit();
  d.EditPolyOrder->setText("1");
  d.ButtonCalibrationReportClick();
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0], "All positions should be measured prior to report generation");
  EXPECT_TRUE(popped.empty());

  d.EditPositionArray[0]->setText("-0.1");
  d.EditPositionArray[1]->setText("0");
  d.EditPositionArray[2]->setText("0.1");
  // North and South linear, Middle flat (its fit fails).
  d.MeanPos = {{1.0, 2.0, 3.0}, {2.0, 2.0, 4.0}, {3.0, 2.0, 5.0}};
  d.VarPos = {{1e-8, 1e-8, 1e-8}, {1e-8, 1e-8, 1e-8}, {1e-8, 1e-8, 1e-8}};
  d.Reliabillity.assign(3, 0);
  d.CalcCalibsAndUpdateListView();
  ASSERT_EQ(Cell(d, 1, 2), "Fit Error");
  const std::string north = Cell(d, 0, 2), south = Cell(d, 2, 2);
  EXPECT_EQ(north, "0.1*X-0.2");
  EXPECT_EQ(south, "0.1*X-0.4");
  prompt.Messages.clear();
  d.ButtonCalibrationReportClick();
  ASSERT_EQ(popped.size(), 1u);
  ASSERT_EQ(d.ReportActions.size(), 5u);
  EXPECT_EQ(d.ReportActions[3]->text(), "Save as PDF");
  d.ReportActions[3]->trigger();
  EXPECT_TRUE(prompt.Messages.empty()) << prompt.Messages.front();
  ASSERT_TRUE(QFile::exists(pdf));
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty() ||
      QStandardPaths::findExecutable("pdftotext").isEmpty())
    GTEST_SKIP() << "poppler-utils are not installed";
  QProcess render;
  render.start(QStandardPaths::findExecutable("pdftoppm"),
               {"-r", "30", "-png", pdf, dir.filePath("page")});
  render.waitForFinished(60000);
  EXPECT_EQ(render.exitCode(), 0);
  EXPECT_EQ(QDir(dir.path()).entryList({"page*.png"}).size(), 2);
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains("Gauge North"));
  EXPECT_TRUE(text.contains("Gauge South"));
  EXPECT_FALSE(text.contains("Gauge Middle"));
  EXPECT_TRUE(text.contains(QString::fromStdString(north)));
  EXPECT_TRUE(text.contains(QString::fromStdString(south)));
}

TEST(CalibrateWaveGauges, OnlyOffsetsRefuseTheReport) {
  TBoardsInstalled boards_;
  TRecordingPrompt prompt;
  TChannelsArray ch = {Channel("O", false, true)};
  TFormDataAcqCalibrateWaveGauges d(ch, AcqCalibBoardSet(DemoBoards()), kManufacturerDemo, nullptr);
  d.PopupMenu = [](QMenu*) { FAIL() << "no menu"; };
  d.MeanPos = {{0.01}};
  d.ButtonCalibrationReportClick();
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0], "Only offsets measured. Report generation not possible.");
}

}  // namespace

// From the configure dialog: the Measure button opens the calibration window on the working
// channels, the dialog's controls stay disabled until it closes, OK writes the offsets into the
// working channel list and the rows show them.
TEST(CalibrateWaveGaugesFromConfigure, MeasureOpensTheWindowAndOKRebuildsTheRows) {
  TBoardsInstalled boards_;
  TRecordingPrompt prompt;
  TAcquisitionSetup w;
  w.Options.DAQManufacturer = 0;
  w.DemoBoards = DemoBoards();
  w.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = 10;
  w.DemoBoards[0].AnalogInputCapabilities[0].LowerRange = -10;
  w.DemoBoards[0].AnalogInputCapabilities[0].Gains = {1};
  w.DemoBoards[0].AnalogInputCapabilities[0].NoChannelsReferencedSingleEnded = {2};
  w.Channels = {Channel("A", false, true), Channel("B", false, false)};
  const TOpenGaugeCalibration previousHook = GaugeCalibrationHook();
  InstallGaugeCalibrationServices();
  struct TRestoreHook {
    TOpenGaugeCalibration hook;
    ~TRestoreHook() { GaugeCalibrationHook() = hook; }
  } restoreHook{previousHook};
  TFormDataAcqConfigureBoardsAndChannels d(w);
  d.SetBoardsAndChannelsOptionsForm();
  d.show();
  ASSERT_TRUE(d.ButtonMeassureCalib->isEnabled());
  QTest::mouseClick(d.ButtonMeassureCalib, Qt::LeftButton);
  auto* calib = d.findChild<TFormDataAcqCalibrateWaveGauges*>();
  ASSERT_NE(calib, nullptr);
  EXPECT_TRUE(calib->isVisible());
  EXPECT_TRUE(calib->isEnabled());
  EXPECT_FALSE(d.PageControl1->isEnabled());
  calib->MeanPos = {{0.25, 0.0}};
  calib->VarPos = {{0.0, 0.0}};
  calib->CalcCalibsAndUpdateListView();
  ASSERT_TRUE(calib->ButtonOK->isEnabled());
  QTest::mouseClick(calib->ButtonOK, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(d.findChild<TFormDataAcqCalibrateWaveGauges*>(), nullptr);
  EXPECT_TRUE(d.PageControl1->isEnabled());
  EXPECT_DOUBLE_EQ(d.Model.Channels[0].Offset, 0.25);
  ASSERT_GE(d.ChannelConfigOffsetArray.size(), 1u);
  EXPECT_EQ(d.ChannelConfigOffsetArray[0]->text(), "0.25");
  EXPECT_DOUBLE_EQ(w.Channels[0].Offset, 0.0) << "nothing reaches the window before Apply";
}
