// The Data Acquisition window offscreen: the channel switches' pop-up menu, the layout rules of
// the spectra notice and of the batch editor, and the test e-mail sent off the GUI thread.
#include "acquisition/forms/form_data_acquisition.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "acquisition/acquisition_project.h"
#include "acquisition/boards/open_layers_backend.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/forms/form_edit_batch.h"
#include "acquisition/forms/form_more_options.h"
#include "datafiles/forms/data_file_host.h"
#include "numeric/spectrum.h"
#include "numeric/tapering.h"
#include "testing/private_mount.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "types/termination_signals.h"
#include "ui/charts/chart.h"
#include "ui/charts/chart_popup.h"
#include "ui/charts/chart_properties_dialog.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/ui_prompt.h"

using marelog::testing::TempDir;

namespace {

// Enters a continuous series of 1 s files of one channel at Rate Hz with no break between them,
// stored as ASCII files in the folder Runs.
void EnterOneSecondSeriesOfDataAcquisitionWindow(TFormDataAcquisition& f,
                                                 const std::filesystem::path& Runs,
                                                 const char* Rate = "100") {
  f.PageControlNormal_Batch_Mode->setCurrentIndex(2);
  f.ComboBoxDataFileFormat->setCurrentIndex(0);
  f.EditDataFile->setText(QString::fromStdString(Runs.string() + "/"));
  f.EditSampleFreq->setText(Rate);
  f.EditSampleDuration->setText("1");
  f.EditNumberOfChannels->setText("1");
  f.EditAfterTestPause->setText("0");
}

// A window on the demo board with its settings in a temporary file and no other board.
struct TWindow {
  TempDir dir;
  TRecordingPrompt prompt;
  TSimulatedOpenLayers noBoards{""};
  std::unique_ptr<TFormDataAcquisition> form;
  TWindow() {
    SetDefaultOpenLayersBackend(&noBoards);
    const QString ini = QString::fromStdString((dir / "Marelog3.ini").string());
    DataFileHost().OpenSettings = [ini] {
      return std::make_unique<QSettings>(ini, QSettings::IniFormat);
    };
    form = std::make_unique<TFormDataAcquisition>();
    form->ForcedSoftwareTrigger = "Manual";
    form->resize(1200, 800);
    form->show();
  }
  ~TWindow() {
    form.reset();
    SetDefaultOpenLayersBackend(nullptr);
    DataFileHost() = TDataFileHost();
  }
  // Starts a demo test of Channels channels (no file stored).
  void Start(int Channels) {
    form->Setup.Options.EnableFileStoring = false;
    form->EditSampleFreq->setText("100");
    form->EditSampleDuration->setText("10");
    form->EditNumberOfChannels->setText(QString::number(Channels));
    form->ButtonStartSample->click();
    ASSERT_TRUE(form->TestRunning()) << (prompt.Messages.empty() ? "" : prompt.Messages.back());
    QCoreApplication::processEvents();
  }
  // Updates the window until the test has ended.
  ::testing::AssertionResult WaitStopped() {
    return marelog::testing::QtWaitUntil(
        [&] {
          form->TimerUpdateGraphicsTimer();
          return !form->TestRunning();
        },
        "the test to stop");
  }
  std::vector<bool> Checked() const {
    std::vector<bool> v;
    for (const QCheckBox* c : form->CheckBoxActiveArray) v.push_back(c->isChecked());
    return v;
  }
};

std::vector<bool> Pattern(const char* bits) {
  std::vector<bool> v;
  for (const char* p = bits; *p; ++p) v.push_back(*p == '1');
  return v;
}

// Status texts longer than any screen (a series' status with its logged errors, the post
// analyses' figures with failed steps, long file names) are cut to the window with "…" and are
// whole in their tooltips: the window never asks for more than a 1600-pixel screen.
TEST(DataAcquisitionWindow, LongStatusTextsAreCutAndTheWindowStaysWithinTheScreen) {
  TWindow w;
  TFormDataAcquisition& f = *w.form;
  QCoreApplication::processEvents();
  const int before = f.width();
  const std::string folder = "/data/" + std::string(120, 'f') + "/";
  TPostRunnerProgress p;
  p.Current = folder + "wave_basin_test_" + std::string(80, 'w') + ".KVX";
  p.Step = 36;
  p.Steps = 61;
  p.Queued = {folder + "t08.KVX", folder + "t09.KVX"};
  p.Done = 6;
  p.Failed = 4;
  const QString post = QString::fromStdString(PostAnalysesStatusText(p));
  QString status =
      "Sampling test no. 12 (3 critical errors since script start) (the log file could "
      "not be written; not in it: ";
  for (int i = 0; i < 5; ++i) status += QString::fromStdString(folder) + "run.dat: ch:1,2,3; ";
  status += ")";
  f.LabelStatusBar1->setText(status);
  f.LabelStatusBar2->setText(status);
  f.LabelStatusBar2->show();
  f.LabelPostAnalyses->setText(post);
  f.LabelPostAnalyses->show();
  QCoreApplication::processEvents();
  EXPECT_LE(f.minimumSizeHint().width(), 1600);
  EXPECT_LE(f.sizeHint().width(), 1600);
  EXPECT_LE(f.width(), std::max(before, 1600));
  for (TElidedLabel* label : {f.LabelStatusBar1, f.LabelStatusBar2, f.LabelPostAnalyses}) {
    SCOPED_TRACE(label->objectName().toStdString());
    EXPECT_LE(label->x() + label->width(), f.width());
    // Cut in the middle: a status's subject stands first, its reason or outcome last.
    const QString shown = label->ShownText();
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    ASSERT_GT(cut, 0) << shown.toStdString();
    EXPECT_TRUE(label->text().startsWith(shown.left(cut))) << shown.toStdString();
    EXPECT_TRUE(label->text().endsWith(shown.mid(cut + 1))) << shown.toStdString();
    EXPECT_GT(shown.size() - cut - 1, 3) << shown.toStdString();
    EXPECT_EQ(label->toolTip(), label->text());
  }
  EXPECT_EQ(f.LabelPostAnalyses->text(), post);
  // A text that fits is shown whole, without a tooltip.
  f.LabelStatusBar1->setText("Sampling finished");
  f.LabelStatusBar2->hide();
  f.LabelPostAnalyses->setText("Post analyses: 1 file analysed");
  QCoreApplication::processEvents();
  EXPECT_EQ(f.LabelPostAnalyses->ShownText(), f.LabelPostAnalyses->text());
  EXPECT_TRUE(f.LabelPostAnalyses->toolTip().isEmpty());
}

TEST(DataAcquisitionWindow, ChannelPopUpActsOnThisAndTheFollowingOrTheAboveChannels) {
  TWindow w;
  ASSERT_NO_FATAL_FAILURE(w.Start(8));
  ASSERT_EQ(w.form->CheckBoxActiveArray.size(), 8u);
  struct Case {
    const char* start;  // the boxes before the command
    int box;            // 0-based box the menu is opened on
    const char* action;
    const char* result;
  };
  const Case cases[] = {
      {"11111111", 2, "DeactivateThisAndFollowingChannels", "11000000"},
      {"00000000", 5, "ActivateThisAndFollowingChannels", "00000111"},
      {"10100110", 2, "InvertThisAndAboveChannels", "01000110"},
      {"10100110", 4, "InvertThisAndFollowingChannels", "10101001"},
      {"11111111", 3, "DeactivateThisAndAboveChannels", "00001111"},
      {"00000000", 0, "ActivateThisAndAboveChannels", "10000000"},
      {"00000000", 7, "ActivateThisAndFollowingChannels", "00000001"},
  };
  const int n = 8;
  for (const Case& c : cases) {
    const std::vector<bool> start = Pattern(c.start);
    for (int i = 0; i < n; ++i) w.form->CheckBoxActiveArray[i]->setChecked(start[i]);
    // The menu opens on the box that was right-clicked.
    QCheckBox* box = w.form->CheckBoxActiveArray[static_cast<std::size_t>(c.box)];
    emit box->customContextMenuRequested(QPoint(2, 2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.form->PopupMenuChannels->isVisible()) << c.action;
    auto* action = w.form->PopupMenuChannels->findChild<QAction*>(c.action);
    ASSERT_NE(action, nullptr) << c.action;
    action->trigger();
    w.form->PopupMenuChannels->hide();
    const std::vector<bool> expected = Pattern(c.result);
    EXPECT_EQ(w.Checked(), expected)
        << c.action << " on channel " << c.box + 1 << " of " << c.start;
    // Each changed box ran its click handler: the spectra and raw time series follow, and the
    // state is kept for the next test.
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(w.form->ChartSpektra->Series(i)->Active(), expected[i])
          << c.action << " spectrum " << i;
      EXPECT_EQ(w.form->ChartTimeSeries->Series(i)->Active(), expected[i])
          << c.action << " series " << i;
      EXPECT_FALSE(w.form->ChartTimeSeries->Series(n + i)->Active())
          << c.action << " calibrated " << i;
      EXPECT_EQ(w.form->Setup.LastActive[static_cast<std::size_t>(i)], expected[i]) << c.action;
    }
  }
  // The captions of the menu.
  const QList<QAction*> top = w.form->PopupMenuChannels->actions();
  ASSERT_EQ(top.size(), 2);
  EXPECT_EQ(top[0]->text(), "This and following channels");
  EXPECT_EQ(top[1]->text(), "This and above channels");
  EXPECT_EQ(w.form->InvertThisAndAboveChannels->text(), "Invert selection");
  w.form->ButtonStopSample->click();
  EXPECT_TRUE(w.WaitStopped());
}

TEST(DataAcquisitionWindow, SpectraNoticeShrinksToItsPaneAndStaysCentredBesideTheSwitches) {
  TWindow w;
  ASSERT_NO_FATAL_FAILURE(w.Start(4));
  QLabel* label = w.form->LabelSpectraNotEnoughData;
  QProgressBar* bar = w.form->ProgressBarSpectraData;
  ASSERT_TRUE(label->isVisible());
  for (const int width : {1400, 900, 640, 560}) {
    w.form->resize(width, 800);
    QCoreApplication::processEvents();
    const int free = w.form->GroupBoxSpectra->width() - w.form->PanelActive->width();
    const int size = label->font().pointSize();
    const int textWidth = QFontMetrics(label->font()).horizontalAdvance(label->text());
    EXPECT_LE(size, 11) << width;
    EXPECT_GE(size, 4) << width;
    // The largest size up to 11 points whose text fits 0.85 of the free width.
    if (size > 4) {
      EXPECT_LE(textWidth, 0.85 * free) << width << " px: " << size << " pt";
    }
    if (size < 11) {
      QFont larger = label->font();
      larger.setPointSize(size + 1);
      EXPECT_GT(QFontMetrics(larger).horizontalAdvance(label->text()),
                0.85 * free - 2 * label->margin() - 4)
          << width << " px: shrunk further than needed";
    }
    // Centred in the pane beside the channel switches; the bar under it, as wide as the label.
    const QPoint labelAt = label->mapTo(w.form->GroupBoxSpectra, QPoint(0, 0));
    const QPoint barAt = bar->mapTo(w.form->GroupBoxSpectra, QPoint(0, 0));
    const int panelRight = w.form->PanelActive->mapTo(w.form->GroupBoxSpectra, QPoint(0, 0)).x() +
                           w.form->PanelActive->width();
    const int rightGap = w.form->GroupBoxSpectra->width() - (labelAt.x() + label->width());
    EXPECT_NEAR(labelAt.x() - panelRight, rightGap, 24) << width;
    EXPECT_EQ(bar->width(), label->width()) << width;
    EXPECT_EQ(barAt.x(), labelAt.x()) << width;
    EXPECT_GT(barAt.y(), labelAt.y() + label->height() - 1) << width;
    const int middle = w.form->GroupBoxSpectra->height() / 2;
    EXPECT_LT(labelAt.y(), middle) << width;
    EXPECT_GT(barAt.y() + bar->height(), middle) << width;
  }
  // Wide enough: the full 11 points.
  w.form->resize(1600, 800);
  QCoreApplication::processEvents();
  EXPECT_EQ(label->font().pointSize(), 11);
  w.form->ButtonStopSample->click();
  EXPECT_TRUE(w.WaitStopped());
}

TEST(DataAcquisitionWindow, ChannelSwitchesScrollWhenThePaneIsLow) {
  TWindow w;
  ASSERT_NO_FATAL_FAILURE(w.Start(8));
  w.form->resize(1200, 420);
  QCoreApplication::processEvents();
  ASSERT_EQ(w.form->CheckBoxActiveArray.size(), 8u);
  QCheckBox* last = w.form->CheckBoxActiveArray.back();
  EXPECT_EQ(last->text(), " Channel 8");
  // The boxes keep their height in a column that scrolls; the last one can be reached.
  EXPECT_GT(last->mapTo(w.form->ScrollBox1->widget(), QPoint(0, 0)).y(),
            w.form->ScrollBox1->viewport()->height());
  w.form->ScrollBox1->ensureWidgetVisible(last);
  QCoreApplication::processEvents();
  const QPoint at = last->mapTo(w.form->ScrollBox1->viewport(), QPoint(0, 0));
  EXPECT_GE(at.y(), 0);
  EXPECT_LE(at.y() + last->height(), w.form->ScrollBox1->viewport()->height());
  w.form->ButtonStopSample->click();
  EXPECT_TRUE(w.WaitStopped());
}

TEST(DataAcquisitionWindow, ABatchOf60SecondJobsWith30SecondBreaksStartsJob2At90Seconds) {
  TWindow w;
  const auto t0 = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 50);
  auto now = t0;
  const auto at = [&](double s) {
    return t0 + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::duration<double>(s));
  };
  w.form->RunClock = [&now] { return now; };
  w.form->Setup.Options.EnableFileStoring = false;
  w.form->Setup.Options.LogFileName = (w.dir / "series.log").string();
  w.form->PageControlNormal_Batch_Mode->setCurrentIndex(1);
  w.form->EditSampleFreq->setText("10");
  w.form->EditSampleDuration->setText("60");
  w.form->EditNumberOfChannels->setText("1");
  w.form->EditAfterTestPause->setText("30");
  for (const char* name : {"job1.dat", "job2.dat"}) {
    w.form->EditDataFile->setText(QString::fromStdString((w.dir / name).string()));
    w.form->ButtonAddToBatch->click();
  }
  ASSERT_EQ(w.form->Setup.BatchList.size(), 2u);
  EXPECT_EQ(w.form->ButtonStartSample->text(), "Start Batch (2 tests)");
  w.form->ButtonStartSample->click();
  ASSERT_TRUE(w.form->TestRunning()) << (w.prompt.Messages.empty() ? "" : w.prompt.Messages.back());
  TAcquisitionRun* run = w.form->Run();
  // Job 1: 600 scans, the clock 0.1 s per scan, a display tick every 5 s.
  for (int i = 0; i < 12; ++i) {
    w.form->SampleScans(50);
    now = at((i + 1) * 5.0);
    w.form->TimerUpdateGraphicsTimer();
  }
  EXPECT_TRUE(marelog::testing::QtWaitUntil(
      [&] {
        w.form->TimerUpdateGraphicsTimer();
        return run->Phase() == TRunPhase::ScheduleWait;
      },
      "the wait before the next test"));
  {
    std::string seen;
    for (const std::string& m : w.prompt.Messages) seen += m + " | ";
    std::ifstream log(w.dir / "series.log");
    std::stringstream text;
    text << log.rdbuf();
    ASSERT_EQ(run->TestsFinished(), 1) << seen << "\n" << text.str();
  }
  ASSERT_EQ(run->Phase(), TRunPhase::ScheduleWait);
  EXPECT_TRUE(w.form->LabelStatusBar1->text().startsWith("Waiting another "))
      << w.form->LabelStatusBar1->text().toStdString();
  EXPECT_TRUE(w.form->LabelStatusBar1->text().endsWith(" s before starting test no. 2"))
      << w.form->LabelStatusBar1->text().toStdString();
  EXPECT_TRUE(w.form->ButtonStopSample->isEnabled());
  now = at(89.9);
  w.form->TimerUpdateGraphicsTimer();
  EXPECT_EQ(run->Phase(), TRunPhase::ScheduleWait) << "job 2 started before 90 s";
  now = at(90.0);
  w.form->TimerUpdateGraphicsTimer();
  EXPECT_EQ(run->Phase(), TRunPhase::Running);
  EXPECT_EQ(run->BatchFileNo(), 1);
  w.form->ButtonStopSample->click();
  EXPECT_TRUE(w.WaitStopped());
  EXPECT_TRUE(w.prompt.Saw("Sampling aborted by user"));
}

// A continuous series split while the board runs shows the running file's values, as a test of
// its own would: at the end of the second file of 1 s at 100 Hz, the mean, the variance and the
// averaged spectrum are those of that file's 100 stored scans (3 blocks of 32 with 6 in common),
// not of the 200 scans of the series; the next file waits for its own first spectrum.
TEST(DataAcquisitionWindow, ASplitSeriesShowsTheRunningFilesMeanVarianceAndSpectra) {
  TWindow w;
  TAcquisitionOptions& o = w.form->Setup.Options;
  o.EnableFileStoring = true;
  o.ASCIIStoreHeader = false;
  o.LogFileName = (w.dir / "series.log").string();
  o.EnableTextOutputOnScreen = true;
  o.EnableTextOutputMeanValue = true;
  o.EnableTextOutputVariance = true;
  o.EnablegraphicalSpectraOutput = true;
  o.SpectraMaximumUpdateFreq = 100.0;
  o.SpectraDataNoInFFTBlockAutomatic = false;
  o.SpectraDataNoInFFTBlock = 32;
  o.SpectraOverlap = 0.2;
  o.SpectraTaperWidth = 0.2;
  w.form->Setup.Channels[0].InterfacePoint = 1;  // the demo board's sine of 2/3 Hz
  w.form->Setup.Channels[0].CalibFunction = "X";
  EnterOneSecondSeriesOfDataAcquisitionWindow(*w.form, w.dir / "runs");
  w.form->ButtonStartSample->click();
  ASSERT_TRUE(w.form->TestRunning()) << (w.prompt.Messages.empty() ? "" : w.prompt.Messages.back());
  TAcquisitionRun* run = w.form->Run();
  ASSERT_TRUE(run->SplitsWithoutStop());
  // Ticks every 25 scans until the second file's last scan has been shown.
  while (run->State().ReadSampleNo() < 200) {
    w.form->SampleScans(25);
    w.form->TimerUpdateGraphicsTimer();
  }
  ASSERT_EQ(w.form->Display().LatestUpdatedSampleNo(), 200);
  const TOnlineDisplayModel& d = w.form->Display();
  const double mean = d.Mean(0, false), variance = d.Variance(0, false);
  const std::int32_t blocks = d.NumOfSubSeries();
  const std::vector<double> spectrum = d.Spectrum(0, false);
  const QTreeWidgetItem* row = w.form->ListViewOutput->topLevelItem(0);
  ASSERT_NE(row, nullptr);
  int meanColumn = -1;
  for (int i = 0; i < w.form->ListViewOutput->columnCount(); ++i) {
    if (w.form->ListViewOutput->headerItem()->text(i) == "Mean") meanColumn = i;
  }
  ASSERT_GE(meanColumn, 0);
  const std::string meanText = row->text(meanColumn).toStdString();
  // The third file's first scans: its spectrum is not there yet.
  w.form->SampleScans(10);
  w.form->TimerUpdateGraphicsTimer();
  EXPECT_EQ(w.form->Display().NumOfSubSeries(), 0);
  EXPECT_TRUE(w.form->ChartSpektra->isHidden());
  w.form->ButtonStopSample->click();
  ASSERT_TRUE(w.WaitStopped());

  // The second file: the one that starts at scan 100, read back.
  std::vector<double> x;
  for (const auto& e : std::filesystem::directory_iterator(w.dir / "runs")) {
    std::istringstream in(marelog::testing::ReadFileIfAny(e.path()));
    std::vector<double> values;
    for (double v = 0; in >> v;) values.push_back(v);
    if (!values.empty() && std::fabs(values[0] - (0.5 + 0.5 * std::sin(2 * M_PI * 2 / 3.0))) < 1e-5)
      x = values;
  }
  ASSERT_EQ(x.size(), 100u);
  double m = 0, q = 0;
  for (const double v : x) m += v / 100.0;
  for (const double v : x) q += (v - m) * (v - m) / 100.0;
  EXPECT_NEAR(mean, m, 1e-5);
  EXPECT_NEAR(variance, q, 1e-5);
  EXPECT_EQ(meanText, FormatDisplayValue(m, "V"));
  // Blocks of 32 from scans 0, 26 and 52 of the file, tapered, their periodograms averaged.
  ASSERT_EQ(blocks, 3);
  ASSERT_EQ(spectrum.size(), 16u);
  const TCosineTaper taper(32, 0.2);
  std::vector<double> expected(16, 0.0);
  for (int b = 0; b < 3; ++b) {
    TDynamicVector block(32), p;
    taper.Apply(x.data() + 26 * b, block.data());
    CalcPeriodogram(100.0, 32, block, p);
    for (int j = 0; j < 16; ++j) expected[j] += p[j] / 3.0;
  }
  const double top = *std::max_element(expected.begin(), expected.end());
  for (int j = 0; j < 16; ++j) EXPECT_NEAR(spectrum[j], expected[j], 1e-4 * top) << "bin " << j;
}

// The text list colours the rows of the channels the run marked: demo channel 3 reads the
// constant 1.17 V, beyond the mark 10 x 0.9999 / 10 V of a gain of 10; the others stay inside
// the board's -10 to 10 V. The closing box names the channel; a clean test ends with success.
TEST(DataAcquisitionWindow, AClippedChannelsRowTurnsOrangeRedAndTheClosingBoxNamesIt) {
  for (const bool clipped : {true, false}) {
    SCOPED_TRACE(clipped);
    TWindow w;
    ASSERT_GE(w.form->Setup.Channels.size(), 4u);
    w.form->Setup.Channels[2].Gain = clipped ? 10.0 : 1.0;
    w.form->Setup.Options.EnableTextOutputOnScreen = true;
    ASSERT_NO_FATAL_FAILURE(w.Start(4));
    w.form->SampleScans(20);
    w.form->TimerUpdateGraphicsTimer();
    const QColor orangeRed(250, 58, 0), lime(0, 255, 0);
    for (int r = 0; r < 4; ++r) {
      const QTreeWidgetItem* row = w.form->ListViewOutput->topLevelItem(r);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->foreground(0).color(), clipped && r == 2 ? orangeRed : lime) << r;
    }
    ASSERT_TRUE(marelog::testing::QtWaitUntil(
        [&] {
          w.form->SampleScans(100);
          w.form->TimerUpdateGraphicsTimer();
          return !w.form->TestRunning();
        },
        "the test to end"));
    ASSERT_FALSE(w.prompt.Messages.empty());
    EXPECT_EQ(w.prompt.Messages.back(),
              clipped ? "Sampling finished\rChannel: 3 has been out of range during the sampling "
                        "process"
                      : "Sampling finished successfully");
  }
}

TEST(AcquisitionBatchEditor, ArrowsMeetAtTheMiddleAndOKCancelKeepToTheRightEdge) {
  TFormEditBatch d;
  d.show();
  for (const int width : {640, 900, 600}) {
    d.resize(width, 320);
    QCoreApplication::processEvents();
    const int middle = d.width() / 2;
    const QRect down = d.BitBtnMoveDown->geometry();
    const QRect up = d.BitBtnMoveUp->geometry();
    const QRect ok = d.ButtonOK->geometry();
    const QRect cancel = d.ButtonCancel->geometry();
    EXPECT_NEAR(down.x() + down.width(), middle - 2, 1) << width;
    EXPECT_NEAR(up.x(), middle + 2, 1) << width;
    EXPECT_EQ(cancel.x() + cancel.width(), d.width() - 16) << width;
    EXPECT_EQ(ok.x() + ok.width(), cancel.x() - 2) << width;
  }
}

// The batch editor's name column shows the longest file name whole (the names tell the jobs
// apart), and the dialog widens to the columns.
TEST(AcquisitionBatchEditor, TheFileNameColumnShowsTheLongestNameWhole) {
  const std::string longName =
      "/data/wave flume 2/2026-12-18 irregular Hs 0.12 Tp 1.8 gauge array B/run_017_repeat.dat";
  DataAcqBatchArray jobs;
  for (const std::string& name : {std::string("/data/a.dat"), longName}) {
    DataAcqBatchRecord j;
    j.DataFileName = name;
    j.SampleFrequency = 100;
    j.SampleDuration = 60;
    j.NumberOfChannels = 4;
    jobs.push_back(j);
  }
  TFormEditBatch d;
  d.SetBatchList(jobs);
  d.show();
  QCoreApplication::processEvents();
  const QFontMetrics fm(d.ListViewJobs->font());
  EXPECT_GT(d.ListViewJobs->columnWidth(0), fm.horizontalAdvance(QString::fromStdString(longName)));
  int columns = 0;
  for (int c = 0; c < d.ListViewJobs->columnCount(); ++c) columns += d.ListViewJobs->columnWidth(c);
  // Every column in view, or as many as the screen's width shows.
  const int screen = d.screen()->availableGeometry().width();
  EXPECT_LE(d.width(), screen);
  if (d.width() < screen) {
    EXPECT_GE(d.ListViewJobs->viewport()->width(), columns);
  } else {
    EXPECT_GT(d.ListViewJobs->viewport()->width(), screen / 2);
  }
}

// The output panes keep the last test's picture through Add to Batch and Edit Batch, after a
// batch and after a normal test (only typing into an input hides them), in the window's opening
// size.
TEST(DataAcquisitionWindow, AddToBatchAndEditBatchKeepTheLastTestsPicture) {
  for (const int first : {1, 0}) {
    SCOPED_TRACE(first);
    TWindow w;
    TFormDataAcquisition& f = *w.form;
    f.resize(1100, 720);
    f.PageControlNormal_Batch_Mode->setCurrentIndex(first);
    f.EditDataFile->setText(QString::fromStdString((w.dir / "job1.dat").string()));
    f.EditSampleFreq->setText("100");
    f.EditSampleDuration->setText("0.5");
    f.EditNumberOfChannels->setText("2");
    f.EditAfterTestPause->setText("0");
    f.Setup.Options.EnableFileStoring = false;
    f.Setup.Options.LogFileName = (w.dir / "series.log").string();
    if (first == 1) f.ButtonAddToBatch->click();
    f.ButtonStartSample->click();
    ASSERT_TRUE(f.TestRunning()) << (w.prompt.Messages.empty() ? "" : w.prompt.Messages.back());
    ASSERT_TRUE(marelog::testing::QtWaitUntil(
        [&] {
          f.SampleScans(10);
          f.TimerUpdateGraphicsTimer();
          return !f.TestRunning();
        },
        "the batch to end"));
    f.PageControlNormal_Batch_Mode->setCurrentIndex(1);
    const auto shown = [&] {
      QCoreApplication::processEvents();
      for (const QGroupBox* g : {f.GroupBoxValue, f.GroupBoxTimeSeries, f.GroupBoxSpectra})
        if (!g->isVisible() || g->height() < 100) return false;
      return true;
    };
    ASSERT_TRUE(shown());
    f.ButtonAddToBatch->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Setup.BatchList.size(), first == 1 ? 2u : 1u);
    EXPECT_TRUE(shown()) << "after Add to Batch";
    QTimer::singleShot(0, [] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
    });
    f.ButtonEditBatchClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown()) << "after Edit Batch";
    QTest::keyClick(f.EditSampleFreq, Qt::Key_0);
    EXPECT_FALSE(shown()) << "typing hides the panes";
  }
}

// Rates above 1000 Hz on the demo board, as the help tells them: a fresh window (hardware
// trigger) asks to change to the software trigger and then takes the high-performance counter;
// once the software trigger is on the multimedia timer such a rate is refused, with the way to
// the counter.
TEST(DataAcquisitionWindow, AboveThousandHertzTheDemoBoardTakesTheCounterOrNamesIt) {
  for (const bool first100Hz : {false, true}) {
    SCOPED_TRACE(first100Hz ? "after a 100 Hz test" : "fresh window");
    TWindow w;
    TFormDataAcquisition& f = *w.form;
    f.ForcedSoftwareTrigger.clear();
    f.Setup.Options.EnableFileStoring = false;
    ASSERT_EQ(f.Setup.Options.TriggerMode, "Hardware");
    f.EditSampleDuration->setText("0.2");
    f.EditNumberOfChannels->setText("1");
    w.prompt.Answer = TPromptAnswer::Yes;
    if (first100Hz) {
      f.EditSampleFreq->setText("100");
      f.ButtonStartSample->click();
      ASSERT_TRUE(f.TestRunning());
      EXPECT_EQ(f.Setup.Options.SoftwareTrigger, "MMTimer");
      f.ButtonStopSampleClick();
      ASSERT_TRUE(w.WaitStopped());
      w.prompt.Clear();
    }
    f.EditSampleFreq->setText("10000");
    f.ButtonStartSample->click();
    ASSERT_FALSE(w.prompt.Messages.empty());
    if (!first100Hz) {
      EXPECT_TRUE(
          w.prompt.Saw("Above 1000 Hz the test is then paced by the high-performance "
                       "counter"));
      EXPECT_TRUE(f.TestRunning());
      EXPECT_EQ(f.Setup.Options.TriggerMode, "Software");
      EXPECT_EQ(f.Setup.Options.SoftwareTrigger, "HPCounter");
      f.ButtonStopSampleClick();
      EXPECT_TRUE(w.WaitStopped());
    } else {
      EXPECT_FALSE(f.TestRunning());
      EXPECT_EQ(w.prompt.Messages.back().rfind(
                    "The highest sample frequency supported by software trigger is 1000 Hz.", 0),
                0u)
          << w.prompt.Messages.back();
      EXPECT_TRUE(w.prompt.Saw("choose the high-performance counter as trigger type"));
    }
  }
}

// A mail program that takes its time: each send waits until the test releases it.
struct TSlowSender : TEMailSender {
  std::mutex m;
  std::condition_variable cv;
  bool released = false;
  bool fail = false;
  int calls = 0;
  std::thread::id thread;
  std::string to, subject;
  std::vector<std::string> body;
  void SendEMail(const std::string& To, const std::string& Subject,
                 const std::vector<std::string>& Body, bool& Error) override {
    std::unique_lock<std::mutex> lock(m);
    ++calls;
    thread = std::this_thread::get_id();
    to = To;
    subject = Subject;
    body = Body;
    cv.notify_all();
    // Bounded, so that a send on the GUI thread fails the test instead of hanging it.
    cv.wait_for(lock, std::chrono::seconds(30), [this] { return released; });
    Error = fail;
  }
  // What the mail program said of its failure.
  std::string SendEMailTellingWhy(const std::string& To, const std::string& Subject,
                                  const std::vector<std::string>& Body) override {
    bool error = true;
    SendEMail(To, Subject, Body, error);
    return error ? "The mail program /usr/sbin/sendmail failed (exit code 75): cannot connect" : "";
  }
  int Calls() {
    const std::lock_guard<std::mutex> lock(m);
    return calls;
  }
  void Release() {
    const std::lock_guard<std::mutex> lock(m);
    released = true;
    cv.notify_all();
  }
};

struct TSenderInstalled {
  TEMailSender* before;
  explicit TSenderInstalled(TEMailSender* s) : before(DefaultEMailSender()) {
    SetDefaultEMailSender(s);
  }
  ~TSenderInstalled() { SetDefaultEMailSender(before); }
};

::testing::AssertionResult WaitFor(const std::function<bool()>& done) {
  return marelog::testing::QtWaitUntil(done, "the awaited state");
}

TEST(DataAcquisitionWindow, TestEMailIsSentOffTheGuiThreadAndItsOutcomeShownWhenItReturns) {
  struct Case {
    bool fail;
    const char* shown;
    TPromptKind kind;  // a failure is a warning
  };
  for (const Case c :
       {Case{false,
             "Sending e-mail seems successful, check your inbox and verify e-mail was delivered",
             TPromptKind::Information},
        Case{true,
             "Error sending e-mail\rThe mail program /usr/sbin/sendmail failed (exit code 75): "
             "cannot connect",
             TPromptKind::Warning}}) {
    TWindow w;
    TSlowSender sender;
    sender.fail = c.fail;
    TSenderInstalled installed(&sender);
    w.form->MainMenuAdvancedOptionsClick();
    TFormMoreOptionsDataAcquistition* dialog = w.form->OptionsDialog;
    ASSERT_NE(dialog, nullptr);
    dialog->CheckBoxContinousSendErrorMails->setChecked(true);
    dialog->EditContinousEMailAddress->setText("lab@example.org");
    ASSERT_TRUE(dialog->ButtonContinousTestEMail->isEnabled());
    w.prompt.Clear();
    dialog->ButtonContinousTestEMail->click();
    // The click returns at once; the window goes on handling events while the mail is on its way.
    ASSERT_TRUE(WaitFor([&] { return sender.Calls() == 1; }));
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    EXPECT_TRUE(WaitFor([&] { return timerRan; })) << "the event loop is blocked";
    EXPECT_NE(sender.thread, std::this_thread::get_id());
    EXPECT_TRUE(w.form->TestEMailPending());
    EXPECT_FALSE(dialog->ButtonContinousTestEMail->isEnabled())
        << "a second click would send again";
    EXPECT_TRUE(w.prompt.Messages.empty()) << "the outcome is shown before the send returned";
    EXPECT_EQ(sender.to, "lab@example.org");
    EXPECT_EQ(sender.subject, "Marelog3 Test E-mail");
    ASSERT_EQ(sender.body.size(), 2u);
    EXPECT_EQ(sender.body[0].rfind("Marelog3 Test E-mail Generated on ", 0), 0u) << sender.body[0];
    EXPECT_GT(sender.body[0].size(), std::string("Marelog3 Test E-mail Generated on ").size() + 6);
    EXPECT_EQ(sender.body[1], "If you received this e-mail the configuration in Marelog is ok");
    sender.Release();
    ASSERT_TRUE(WaitFor([&] { return !w.prompt.Messages.empty(); })) << c.shown;
    EXPECT_EQ(w.prompt.Messages, std::vector<std::string>{c.shown});
    EXPECT_EQ(w.prompt.Kinds, std::vector<TPromptKind>{c.kind});
    EXPECT_FALSE(w.form->TestEMailPending());
    EXPECT_TRUE(dialog->ButtonContinousTestEMail->isEnabled());
    EXPECT_EQ(sender.Calls(), 1);
    dialog->close();
  }
  // No sender installed: the send fails and says why.
  TWindow w;
  TSenderInstalled none(nullptr);
  w.prompt.Clear();
  w.form->ButtonContinousTestEMailClick("lab@example.org");
  EXPECT_TRUE(
      WaitFor([&] { return w.prompt.Saw("Error sending e-mail\rno e-mail sender is set up"); }));
  EXPECT_EQ(w.prompt.Kinds, std::vector<TPromptKind>{TPromptKind::Warning});
}

}  // namespace

// "Properties" on the online charts opens the chart editor on that chart, titled
// "Editing Chart...".
TEST(DataAcquisitionWindow, OnlineChartsOpenTheChartEditor) {
  TWindow w;
  QCustomPlot* edited = nullptr;
  QString title;
  ChartMenuPrompts().ExecDialog = [&](QDialog* d) {
    auto* p = qobject_cast<TFormChartProperties*>(d);
    edited = p ? p->Chart() : nullptr;
    title = d->windowTitle();
  };
  const std::pair<const char*, TMarelogChart*> cases[] = {{"Properties1", w.form->ChartSpektra},
                                                          {"Properties2", w.form->ChartTimeSeries}};
  for (const auto& [name, chart] : cases) {
    QAction* item = nullptr;
    for (QAction* a : chart->actions())
      if (a->objectName() == name) item = a;
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(item->text(), "Properties");
    edited = nullptr;
    item->trigger();
    EXPECT_EQ(edited, chart) << name;
    EXPECT_EQ(title, "Editing Chart...");
  }
  ChartMenuPrompts() = {};
}

namespace {

// Puts the window in front so that the focus moves as the user moves it.
void Activate(QWidget* w) {
  w->activateWindow();
  QApplication::setActiveWindow(w);
  EXPECT_TRUE(marelog::testing::QtWaitUntil([w] { return w->isActiveWindow(); },
                                            "the window to be active"));
}

}  // namespace

TEST(DataAcquisitionWindow, TestNumbersAreCheckedWhenTheirEditsAreLeft) {
  TWindow w;
  TFormDataAcquisition& f = *w.form;
  f.PageControlNormal_Batch_Mode->setCurrentIndex(1);  // Break After Test shows in batch mode
  Activate(&f);
  ASSERT_TRUE(f.isActiveWindow());
  struct TCase {
    QLineEdit* edit;
    const char* text;
    const char* refusal;  // nullptr: accepted
  };
  const TCase cases[] = {
      {f.EditSampleFreq, "0", "Sample Frequency [Hz]: Must be greater than 0"},
      {f.EditSampleFreq, "abc", "Sample Frequency [Hz]: "},
      {f.EditSampleFreq, "250", nullptr},
      {f.EditSampleDuration, "0", nullptr},
      {f.EditSampleDuration, "-1", "Sample Duration [s]: "},
      {f.EditAfterTestPause, "0", nullptr},
      {f.EditAfterTestPause, "-0.5", "Break After Test [s]: "},
      {f.EditNumberOfChannels, "0", "Number of Channels: Must be greater than 0"},
      {f.EditNumberOfChannels, "2.5", "Number of Channels: "},
      {f.EditNumberOfChannels, "3", nullptr},
  };
  for (const TCase& c : cases) {
    c.edit->setFocus();
    c.edit->selectAll();
    QTest::keyClicks(c.edit, c.text);
    w.prompt.Clear();
    f.EditDataFile->setFocus();  // leaves the edit
    QCoreApplication::processEvents();
    if (c.refusal) {
      ASSERT_EQ(w.prompt.Messages.size(), 1u) << c.text;
      EXPECT_EQ(w.prompt.Messages[0].rfind(c.refusal, 0), 0u) << w.prompt.Messages[0];
      EXPECT_EQ(QApplication::focusWidget(), c.edit) << c.text;
      c.edit->setText("1");
    } else {
      EXPECT_TRUE(w.prompt.Messages.empty()) << c.text << ": " << w.prompt.Messages[0];
      EXPECT_EQ(QApplication::focusWidget(), f.EditDataFile) << c.text;
    }
  }
  // Start with a refused frequency typed: one warning (the edit's), no test.
  f.PageControlNormal_Batch_Mode->setCurrentIndex(0);
  f.Setup.Options.EnableFileStoring = false;
  f.EditSampleFreq->setFocus();
  f.EditSampleFreq->selectAll();
  QTest::keyClicks(f.EditSampleFreq, "-5");
  w.prompt.Clear();
  f.ButtonStartSampleClick();
  EXPECT_EQ(w.prompt.Messages.size(), 1u);
  EXPECT_TRUE(w.prompt.Saw("Sample Frequency [Hz]: Must be greater than 0"));
  EXPECT_FALSE(f.TestRunning());
  EXPECT_EQ(QApplication::focusWidget(), f.EditSampleFreq);
}

TEST(DataAcquisitionWindow, EscapeClosesTheWindowUnlessATestRuns) {
  TWindow w;
  TFormDataAcquisition& f = *w.form;
  Activate(&f);
  ASSERT_NO_FATAL_FAILURE(w.Start(2));
  // While the test runs the inputs are locked; Esc pressed on the control that can hold the
  // focus (Stop Sampling), on a locked edit or on the window itself leaves the window open and
  // the test running.
  ASSERT_TRUE(f.ButtonStopSample->isEnabled());
  f.ButtonStopSample->setFocus();
  QCoreApplication::processEvents();
  w.prompt.Clear();
  for (QWidget* target : {static_cast<QWidget*>(f.ButtonStopSample),
                          static_cast<QWidget*>(f.EditSampleFreq), static_cast<QWidget*>(&f)}) {
    QTest::keyClick(target, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.isVisible()) << target->objectName().toStdString();
    EXPECT_TRUE(f.TestRunning()) << target->objectName().toStdString();
  }
  EXPECT_TRUE(w.prompt.Messages.empty());
  f.ButtonStopSampleClick();
  ASSERT_TRUE(marelog::testing::StepUntil([&] { return !f.TestRunning(); },
                                          [&] {
                                            f.SampleScans(1);
                                            f.TimerUpdateGraphicsTimer();
                                            QCoreApplication::processEvents();
                                          },
                                          "the test to stop"));
  QTest::keyClick(f.EditSampleFreq, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_FALSE(f.isVisible());
}

namespace {
// A series' runner whose progress the test sets.
struct TShownSeries : TPostAnalysisSeries {
  TPostRunnerProgress progress;
  bool terminated = false;
  void AddFile(const std::string&, bool) override {}
  void EndSeries() override {}
  TPostRunnerProgress Progress() const override { return progress; }
  void Terminate() override {
    terminated = true;
    progress.Terminated = true;
  }
  void StopNow() override {
    Terminate();
    progress.StepStopped = true;
  }
};

// Answers like the scripted prompt, after OnAsk has run (what happens while a box is open).
struct TPromptThatWaits : TScriptedPrompt {
  std::function<void()> OnAsk;
  TPromptAnswer Ask(const std::string& m, TPromptKind k, TPromptButtons b) override {
    if (OnAsk) OnAsk();
    return TScriptedPrompt::Ask(m, k, b);
  }
};
}  // namespace

// Post analyses still to come after the series: the status shows them, and closing the window
// asks whether to wait for them (the window closes when they are done) or to stop them.
TEST(DataAcquisitionWindow, ClosingWithPostAnalysesPendingWaitsForThemOrStopsThem) {
  for (const TPromptAnswer answer : {TPromptAnswer::No, TPromptAnswer::Yes}) {
    SCOPED_TRACE(answer == TPromptAnswer::Yes ? "wait" : "stop");
    TWindow w;
    TFormDataAcquisition& f = *w.form;
    auto series = std::make_shared<TShownSeries>();
    f.RunPostAnalyses.ReadProject = [](const std::string&,
                                       TDynamicVectorDataAcqPostAnalysisOptions& steps) {
      steps.assign(61, TDataAcqPostAnalysisOptions{});
      return true;
    };
    f.RunPostAnalyses.CreateRunner = [series](const TDynamicVectorDataAcqPostAnalysisOptions&,
                                              std::function<void(const std::string&)>) {
      return series;
    };
    const std::string project = (w.dir / "post.MGP").string();
    std::ofstream(project) << "steps";
    f.EditPostAnalysesProject->setText(QString::fromStdString(project));
    series->progress.Current = "/data/t07.KVX";
    series->progress.Step = 36;
    series->progress.Steps = 61;
    series->progress.Queued = {"/data/t08.KVX", "/data/t09.KVX"};
    series->progress.Done = 6;
    ASSERT_NO_FATAL_FAILURE(w.Start(1));
    f.ButtonStopSampleClick();
    ASSERT_TRUE(marelog::testing::StepUntil([&] { return !f.TestRunning(); },
                                            [&] {
                                              f.SampleScans(1);
                                              f.TimerUpdateGraphicsTimer();
                                              QCoreApplication::processEvents();
                                            },
                                            "the test to stop"));
    EXPECT_EQ(f.LabelStatusBar1->text(), "Sampling aborted by user");
    EXPECT_FALSE(f.ProgressBarTotal->isVisible());
    EXPECT_TRUE(f.PostAnalysesPending());
    EXPECT_TRUE(f.LabelPostAnalyses->isVisible());
    EXPECT_EQ(f.LabelPostAnalyses->text(), "Post analyses: t07.KVX step 36/61, 2 files waiting");
    // While the box is open t07 ends and t08 begins: the stop leaves one file unanalysed.
    TPromptThatWaits box;
    box.Answers = {answer};
    if (answer == TPromptAnswer::No) {
      box.OnAsk = [&] {
        series->progress.Current = "/data/t08.KVX";
        series->progress.Step = 1;
        series->progress.Queued = {"/data/t09.KVX"};
        series->progress.Done = 7;
      };
    }
    SetUiPrompt(&box);
    const bool mayClose = f.AskPostAnalysesForClose(false);
    SetUiPrompt(&w.prompt);
    ASSERT_EQ(box.Messages.size(), 1u);
    // The box's figures are those of its opening, and it says that the work goes on behind it.
    EXPECT_NE(box.Messages[0].find("When this question opened, the post analyses of 3 data files "
                                   "were not done yet (t07.KVX was being analysed, step 36 of "
                                   "61). They go on while this question is open"),
              std::string::npos)
        << box.Messages[0];
    if (answer == TPromptAnswer::No) {
      EXPECT_TRUE(mayClose);
      EXPECT_TRUE(series->terminated);
      // The figure of the answer: No stops the file in work in its step, one waits.
      EXPECT_EQ(f.LabelPostAnalyses->text(),
                "Post analyses stopping: t08.KVX is stopped in its step, 1 file left unanalysed");
      continue;
    }
    EXPECT_FALSE(mayClose);
    EXPECT_FALSE(series->terminated);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.isVisible());
    // The last file is done: the window closes by itself.
    series->progress = {};
    series->progress.Ended = true;
    series->progress.Done = 9;
    ASSERT_TRUE(marelog::testing::QtWaitUntil([&] { return !f.isVisible(); },
                                              "the window to close once the analyses are done"));
    EXPECT_EQ(f.LabelPostAnalyses->text(), "Post analyses finished: 9 files analysed");
  }
}

namespace {

// Windows on the demo board that share one settings file, as later starts of the program do.
struct TAutoStartWindows {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::No};
  TSimulatedOpenLayers noBoards{""};
  QString ini = QString::fromStdString((dir / "Marelog3.ini").string());
  std::string project = (dir / "continuous.MGP").string();
  TAutoStartWindows() {
    SetDefaultOpenLayersBackend(&noBoards);
    DataFileHost().OpenSettings = [ini = ini] {
      return std::make_unique<QSettings>(ini, QSettings::IniFormat);
    };
  }
  ~TAutoStartWindows() {
    SetDefaultOpenLayersBackend(nullptr);
    DataFileHost() = TDataFileHost();
  }
  static std::unique_ptr<TFormDataAcquisition> NewWindow() {
    auto f = std::make_unique<TFormDataAcquisition>();
    f->ForcedSoftwareTrigger = "Manual";
    f->resize(1200, 800);
    f->show();
    return f;
  }
  // A continuous project of 1 s files at Rate, with the automatic start switched on or off.
  void Save(const std::string& File, bool AutoStart, const char* Rate = "100") {
    auto f = NewWindow();
    TAcquisitionOptions& o = f->Setup.Options;
    o.AutomaticallyStartInContiniousModeOnOpenProject = AutoStart;
    o.EnableFileStoring = true;
    o.ShowWarningOnFileOverWrite = false;
    o.LogFileName = (dir / "series.log").string();
    EnterOneSecondSeriesOfDataAcquisitionWindow(*f, dir / "runs", Rate);
    ASSERT_TRUE(f->SaveProject(File, 0));
  }
  // Opens File in a new window as the program's start does; true when sampling started by itself
  // (the series is then stopped again).
  bool OpensAndStarts(const std::string& File) {
    auto f = NewWindow();
    EXPECT_TRUE(f->OpenProject(File, 0));
    // The start is queued behind the open: once a later queued call ran, it has run too.
    bool settled = false;
    QTimer::singleShot(0, f.get(), [&] { settled = true; });
    EXPECT_TRUE(marelog::testing::QtWaitUntil([&] { return settled; }, "the queued calls"));
    const bool started = f->TestRunning();
    if (started) {
      f->SampleScans(10);
      f->ButtonStopSample->click();
      EXPECT_TRUE(marelog::testing::QtWaitUntil(
          [&] {
            f->TimerUpdateGraphicsTimer();
            return !f->TestRunning();
          },
          "the series to stop"));
    }
    return started;
  }
  int Questions() const {
    return static_cast<int>(
        std::count_if(prompt.Messages.begin(), prompt.Messages.end(), [](const std::string& m) {
          return m.rfind("Start sampling in continuous mode now?", 0) == 0;
        }));
  }
};

}  // namespace

// While the program ends on a termination signal (one taken during the start-up, in the loop of
// a box), an approved project opens without starting, and Start Sampling starts nothing.
TEST(DataAcquisitionWindow, NothingStartsWhileTheProgramEndsOnASignal) {
  TAutoStartWindows w;
  ASSERT_NO_FATAL_FAILURE(w.Save(w.project, true));
  w.prompt.Answer = TPromptAnswer::Yes;
  EXPECT_TRUE(w.OpensAndStarts(w.project));  // approved from now on
  termination_signals::NoteEnding(SIGTERM);
  struct TClear {
    ~TClear() { termination_signals::NoteEnding(0); }
  } clear;
  EXPECT_FALSE(w.OpensAndStarts(w.project));
  auto f = TAutoStartWindows::NewWindow();
  ASSERT_TRUE(f->OpenProject(w.project, 0));
  f->ButtonStartSampleClick();
  EXPECT_FALSE(f->TestRunning());
  EXPECT_EQ(w.Questions(), 1);
}

// The automatic start of a continuous project: the first open of a content asks; a Yes is
// remembered for the file's real path and bytes, so that a later start of the program that opens
// the same project samples at once; a No never starts and is not remembered; a copy elsewhere
// or changed bytes ask again.
TEST(DataAcquisitionWindow, AnAutomaticStartAsksOncePerProjectContentAndThenStartsAtOnce) {
  TAutoStartWindows w;
  ASSERT_NO_FATAL_FAILURE(w.Save(w.project, true));
  const std::string original = marelog::testing::ReadFileIfAny(w.project);

  // No: nothing starts, and the next open asks again.
  w.prompt.Answer = TPromptAnswer::No;
  EXPECT_FALSE(w.OpensAndStarts(w.project));
  EXPECT_EQ(w.Questions(), 1);
  EXPECT_NE(w.prompt.Messages.back().find(w.project), std::string::npos);
  EXPECT_FALSE(w.OpensAndStarts(w.project));
  EXPECT_EQ(w.Questions(), 2);

  // Yes: it starts, and from now on the same project starts without a question.
  w.prompt.Answer = TPromptAnswer::Yes;
  EXPECT_TRUE(w.OpensAndStarts(w.project));
  EXPECT_EQ(w.Questions(), 3);
  w.prompt.Answer = TPromptAnswer::No;  // a question now would keep it from starting
  EXPECT_TRUE(w.OpensAndStarts(w.project));
  EXPECT_TRUE(w.OpensAndStarts(w.project));
  EXPECT_EQ(w.Questions(), 3);
  {
    QSettings settings(w.ini, QSettings::IniFormat);
    settings.beginGroup("AcquisitionAutomaticStart");
    EXPECT_EQ(settings.childKeys().size(), 1);
  }

  // The same bytes under another name (a received copy) ask again; No does not start it.
  const std::string copy = (w.dir / "received.MGP").string();
  std::filesystem::copy_file(w.project, copy);
  EXPECT_FALSE(w.OpensAndStarts(copy));
  EXPECT_EQ(w.Questions(), 4);

  // Changed bytes in the confirmed file ask again; the confirmed bytes back start at once.
  ASSERT_NO_FATAL_FAILURE(w.Save(w.project, true, "50"));
  ASSERT_NE(marelog::testing::ReadFileIfAny(w.project), original);
  EXPECT_FALSE(w.OpensAndStarts(w.project));
  EXPECT_EQ(w.Questions(), 5);
  marelog::testing::WriteFileBytes(w.project, original);
  EXPECT_TRUE(w.OpensAndStarts(w.project));
  EXPECT_EQ(w.Questions(), 5);

  // Without the option nothing asks and nothing starts.
  const std::string manual = (w.dir / "manual.MGP").string();
  ASSERT_NO_FATAL_FAILURE(w.Save(manual, false));
  w.prompt.Answer = TPromptAnswer::Yes;
  EXPECT_FALSE(w.OpensAndStarts(manual));
  EXPECT_EQ(w.Questions(), 5);
}

// A Yes that cannot be remembered: the question says so in place of its promise, naming the
// settings file and its error; a Yes starts the project this once, nothing is stored, and the
// next open asks again.
TEST(DataAcquisitionWindow, AnAutomaticStartSaysWhyItsYesCannotBeRemembered) {
  const bool root = ::geteuid() == 0;
  using marelog::testing::TPrivateMountThread;
  struct TCause {
    const char* Name;
    const char* Ini;  // the settings file, below the test's folder
    // Makes the settings file unwritable; the path the window is to use for it, or "" and why
    // that cannot be done here.
    std::function<std::string(const std::filesystem::path& Ini, TPrivateMountThread& Mounts,
                              std::string& Why)>
        Impose;
    std::string Error;
  };
  const TCause causes[] = {
      {"a read-only settings file", "Marelog3.ini",
       [root](const std::filesystem::path& ini, TPrivateMountThread& mounts, std::string& why) {
         marelog::testing::WriteFileBytes(ini, "[General]\nkept=1\n");
         if (!root) {
           if (::chmod(ini.c_str(), 0444) == 0) return ini.string();
           why = std::strerror(errno);
           return std::string();
         }
         // Root writes any file; a read-only mount of it stops that too. It is made in a private
         // mount namespace; the window, which stays on this thread, reaches the file through
         // that namespace's thread.
         why = mounts.Why();
         mounts.Run([&] {
           const unsigned long readOnly = MS_REMOUNT | MS_BIND | MS_RDONLY;
           if (::mount(ini.c_str(), ini.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
               ::mount(nullptr, ini.c_str(), nullptr, readOnly, nullptr) != 0)
             why = std::string("no read-only mount can be made: ") + std::strerror(errno);
         });
         return why.empty() ? mounts.Seen(ini).string() : std::string();
       },
       root ? std::strerror(EROFS) : std::strerror(EACCES)},
      {"a settings folder that is a file", "config/Marelog3.ini",
       [](const std::filesystem::path& ini, TPrivateMountThread&, std::string&) {
         marelog::testing::WriteFileBytes(ini.parent_path(), "x");
         return ini.string();
       },
       std::strerror(ENOTDIR)},
  };
  for (const TCause& cause : causes) {
    SCOPED_TRACE(cause.Name);
    TAutoStartWindows w;
    ASSERT_NO_FATAL_FAILURE(w.Save(w.project, true));
    TPrivateMountThread mounts;  // its mounts go with it, before the test's folder
    std::string why;
    const std::string ini = cause.Impose(w.dir / cause.Ini, mounts, why);
    if (ini.empty()) {
      std::printf("[ SKIPPED  ] %s: cannot be imposed here: %s\n", cause.Name, why.c_str());
      continue;
    }
    DataFileHost().OpenSettings = [q = QString::fromStdString(ini)] {
      return std::make_unique<QSettings>(q, QSettings::IniFormat);
    };
    const std::string before = marelog::testing::ReadFileIfAny(ini);

    w.prompt.Answer = TPromptAnswer::Yes;
    EXPECT_TRUE(w.OpensAndStarts(w.project));
    EXPECT_TRUE(w.OpensAndStarts(w.project));
    EXPECT_EQ(w.Questions(), 2);
    for (const std::string& m : w.prompt.Messages) {
      if (m.rfind("Start sampling in continuous mode now?", 0) != 0) continue;
      EXPECT_EQ(m.find("Yes is remembered"), std::string::npos) << m;
      EXPECT_NE(m.find("Yes cannot be remembered: the settings file " + ini +
                       " cannot be written (" + cause.Error + ")"),
                std::string::npos)
          << m;
      EXPECT_NE(m.find("This question comes again whenever the project is opened"),
                std::string::npos)
          << m;
    }
    EXPECT_EQ(marelog::testing::ReadFileIfAny(ini), before);
  }

  // Storing that fails after the question (a settings file that became unwritable meanwhile):
  // the user is told that and why; the project starts this once.
  struct TFailingStore : TAutomaticStartApprovals {
    bool IsApproved(const std::string&) override { return false; }
    std::string Approve(const std::string&) override {
      return "the settings file /c/s.ini cannot be written (No space left on device)";
    }
  } store;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  EXPECT_TRUE(ConfirmAutomaticStart("/p/x.MGP", "bytes", prompt, store));
  ASSERT_EQ(prompt.Messages.size(), 2u);
  EXPECT_NE(prompt.Messages[0].find("Yes is remembered"), std::string::npos);
  EXPECT_EQ(prompt.Kinds[1], TPromptKind::Warning);
  EXPECT_NE(prompt.Messages[1].find("Your Yes for the project /p/x.MGP could not be remembered: "
                                    "the settings file /c/s.ini cannot be written (No space "
                                    "left on device)."),
            std::string::npos)
      << prompt.Messages[1];
}

// A continuous series that cannot create its data files records nothing while it waits for its
// next try: the status says so, with the reason and the time of the next try; the values, the
// curves and the progress do not show a test.
TEST(DataAcquisitionWindow, ASeriesThatCannotRecordSaysSoInsteadOfShowingATest) {
  TWindow w;
  TAcquisitionOptions& o = w.form->Setup.Options;
  o.EnableFileStoring = true;
  o.LogFileName = (w.dir / "series.log").string();
  o.EnableTextOutputOnScreen = true;
  o.EnableTextOutputCurrentValue = true;
  w.form->RunOpenDataFile = [](const char*, int, mode_t) {
    errno = ENOSPC;
    return -1;
  };
  EnterOneSecondSeriesOfDataAcquisitionWindow(*w.form, w.dir / "runs");
  w.form->ButtonStartSample->click();
  TAcquisitionRun* run = w.form->Run();
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(marelog::testing::QtWaitUntil(
      [&] {
        w.form->TimerUpdateGraphicsTimer();
        return run->Phase() == TRunPhase::PauseBeforeNext;
      },
      "the pause before the next try"));
  w.form->TimerUpdateGraphicsTimer();
  const std::string status = w.form->LabelStatusBar1->text().toStdString();
  EXPECT_EQ(status.rfind("Not recording: Cannot create file ", 0), 0u) << status;
  EXPECT_NE(status.find(std::strerror(ENOSPC)), std::string::npos) << status;
  EXPECT_NE(status.find(". Next try at "), std::string::npos) << status;
  ASSERT_NE(w.form->ListViewOutput->topLevelItem(0), nullptr);
  EXPECT_EQ(w.form->ListViewOutput->topLevelItem(0)->text(1).toStdString(), "-");
  EXPECT_EQ(w.form->ChartTimeSeries->ChartTitle(), "Not recording");
  EXPECT_EQ(w.form->LabelSpectraNotEnoughData->text().toStdString(), "Not recording");
  EXPECT_EQ(w.form->LabelStatusBar3->text().toStdString(), "Not recording");
  EXPECT_TRUE(w.form->ProgressBarTotal->isHidden());
  // On a 1600-pixel screen the status shows its start and its end: the reason and the next try.
  w.form->resize(1600, 1000);
  QCoreApplication::processEvents();
  const QString shown = w.form->LabelStatusBar1->ShownText();
  EXPECT_TRUE(shown.startsWith("Not recording: Cannot create file ")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(". Next try at ")) << shown.toStdString();
  w.form->ButtonStopSample->click();
  EXPECT_TRUE(w.WaitStopped());
}
