#include "analysis/timeseries/forms/form_timeseries_main.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>

#include "analysis/shared/forms/form_get_eigen_freq.h"
#include "analysis/timeseries/forms/form_timeseries_reports.h"
#include "analysis/timeseries/forms/form_timeseries_tables_test_support.h"
#include "analysis/timeseries/forms/form_transducer_setup.h"
#include "analysis/timeseries/timeseries_test_support.h"
#include "datafiles/file_list.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/forms/form_specify_new_directory.h"
#include "testing/comma_locale.h"
#include "testing/qt_wait.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/sort_list_view.h"

namespace {

namespace fs = std::filesystem;
using C = TTimeSeriesControl;
using timeseries_window_test::TypeSeaInputs;
using timeseries_window_test::WriteSea;

// The window's prompt: every message recorded, questions answered as scripted, then Yes or OK.
struct TWindowPrompt : TRecordingPrompt {
  TWindowPrompt() : TRecordingPrompt(TPromptAnswer::Yes) {}
  bool Saw(const std::string& m) const {
    return std::find(Messages.begin(), Messages.end(), m) != Messages.end();
  }
  std::string Last() const { return Messages.empty() ? std::string() : Messages.back(); }
};

// Three columns of 1024 samples, each a sine of its own amplitude at 0.5 Hz (20 Hz sampling).
std::string WriteThreeChannels(const marelog::testing::TempDir& dir, const std::string& name) {
  const std::string path = (dir / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const marelog::testing::TCNumbersInThisThread cNumbers;  // the fixture's numbers with '.'
  for (int j = 0; j < 1024; ++j) {
    const double s = std::sin(2.0 * M_PI * 0.5 * j / 20.0);
    std::fprintf(f, "%.6f\t%.6f\t%.6f\r\n", 0.01 * s, 0.02 * s, 0.03 * s);
  }
  std::fclose(f);
  return path;
}

struct TWindow {
  marelog::testing::TempDir Dir;
  TWindowPrompt Prompt;
  std::unique_ptr<TFormTimeSeriesMain> Form;
  std::function<void(QDialog*)> OnDialog;

  TWindow() {
    const QString file = QString::fromStdString((Dir / "Marelog3.conf").string());
    DataFileHost().OpenSettings = [file] {
      return std::make_unique<QSettings>(file, QSettings::IniFormat);
    };
    Form = std::make_unique<TFormTimeSeriesMain>();
    Form->NumberOfProcessors = 2;
    Form->ExecDialog = [this](QDialog* d) {
      if (OnDialog) OnDialog(d);
    };
  }
  ~TWindow() {
    Form.reset();
    DataFileHost() = TDataFileHost();
  }
  // Shown and active, so that the focus and the window's short cuts work as for the user.
  bool Show() {
    Form->resize(1100, 760);
    Form->show();
    Form->activateWindow();
    return QTest::qWaitForWindowActive(Form.get());
  }
  ::testing::AssertionResult WaitFinished() {
    return marelog::testing::QtWaitUntil([&] { return !Form->Running(); }, "the analysis to end");
  }
  static void Type(QLineEdit* e, const char* text) {
    e->setText(text);
    emit e->editingFinished();
  }
  bool Shown(QWidget* w) const { return w->isVisibleTo(Form.get()); }
};

// ---------------------------------------------------------------------------------------------
// Start Calculation leaves the edit being typed in first.

TEST(TimeSeriesWindowStart, F5TakesTheTextBeingTypedBeforeTheChecks) {
  TWindow w;
  ASSERT_TRUE(w.Show());
  TFormTimeSeriesMain& f = *w.Form;
  f.TakeQueuedDataFiles({WriteThreeChannels(w.Dir, "three.dat")});
  ASSERT_EQ(f.Model.Inputs.NoDataFiles, 1);
  EXPECT_EQ(f.Edit(C::EditGauge1CoulumnNo)->text(), "All");
  TypeSeaInputs(&f);
  TWindow::Type(f.Edit(C::EditGauge1CoulumnNo), "All");
  ASSERT_EQ(f.Model.Inputs.Gauge1ChannelNo[0], (TDynamicVectorInteger{1, 2, 3}));

  // "2" is typed over "All" and F5 pressed with the focus still in the edit: the channel list of
  // the file becomes 2 alone (not 2 at each of the three positions), and the run analyses it.
  QLineEdit* channels = f.Edit(C::EditGauge1CoulumnNo);
  channels->setFocus();
  ASSERT_TRUE(channels->hasFocus());
  channels->setText("2");
  QTest::keyClick(channels, Qt::Key_F5);
  EXPECT_EQ(f.Model.Inputs.Gauge1ChannelNo[0], (TDynamicVectorInteger{2})) << w.Prompt.Last();
  EXPECT_FALSE(channels->hasFocus());
  ASSERT_TRUE(w.WaitFinished());
  ASSERT_EQ(f.ListViewTimeDomain->topLevelItemCount(), 1) << w.Prompt.Last();
  const auto& out = f.Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].size(), 1u);

  // A text its exit handler refuses keeps the focus in its edit, and nothing starts.
  QLineEdit* freq = f.Edit(C::EditSampleFreq);
  freq->setFocus();
  freq->setText("fast");
  w.Prompt.Messages.clear();
  QSignalSpy finished(&f, &TFormTimeSeriesMain::CalculationFinished);
  QTest::keyClick(freq, Qt::Key_F5);
  EXPECT_FALSE(f.Running());
  EXPECT_EQ(finished.count(), 0);
  ASSERT_EQ(w.Prompt.Messages.size(), 1u);
  EXPECT_NE(w.Prompt.Messages[0].find("Not a valid floating point"), std::string::npos)
      << w.Prompt.Messages[0];
  EXPECT_TRUE(freq->hasFocus());
  EXPECT_TRUE(f.ButtonStartCalc->isEnabled());
}

TEST(TimeSeriesWindowStart, ATypedDataFileNameIsTakenWhenStartIsChosen) {
  TWindow w;
  ASSERT_TRUE(w.Show());
  TFormTimeSeriesMain& f = *w.Form;
  const std::string file = WriteSea(w.Dir, "typed.dat", 0.01);
  QLineEdit* files = f.Edit(C::EditDataFiles);
  files->setFocus();
  files->setText(QString::fromStdString(file));
  f.MainMenuStartCalculation->trigger();
  EXPECT_EQ(f.Model.Inputs.NoDataFiles, 1);
  EXPECT_EQ(f.Model.Inputs.Files, (TDynamicVectorString{file}));
  // The new file's header gives no sample frequency: the checks then stop at its empty edit,
  // and the message names it.
  EXPECT_EQ(w.Prompt.Last(),
            std::string(kTimeSeriesInputsNotValid) + "\r\rSample Frequency [Hz] is empty");
  EXPECT_TRUE(f.Edit(C::EditSampleFreq)->hasFocus());

  // A name that is no file is refused with its own message, and the checks do not run.
  files->setFocus();
  files->setText(QString::fromStdString((w.Dir / "missing.dat").string()));
  w.Prompt.Messages.clear();
  f.MainMenuStartCalculation->trigger();
  EXPECT_EQ(w.Prompt.Messages, (std::vector<std::string>{kFileMustExist}));
  EXPECT_EQ(f.Model.Inputs.Files, (TDynamicVectorString{file}));
  EXPECT_TRUE(files->hasFocus());
}

// An empty data file typed into the data file edit or added in the files dialog is named with
// the reason it was left out; Start then names the empty edit.
TEST(TimeSeriesWindowStart, AnEmptyDataFileIsNamedAndStartNamesTheEmptyEdit) {
  TWindow w;
  ASSERT_TRUE(w.Show());
  TFormTimeSeriesMain& f = *w.Form;
  const std::string empty = (w.Dir / "empty.dat").string();
  std::fclose(std::fopen(empty.c_str(), "wb"));
  QLineEdit* files = f.Edit(C::EditDataFiles);
  files->setFocus();
  files->setText(QString::fromStdString(empty));
  f.EditDataFilesExit();
  EXPECT_TRUE(w.Prompt.Saw("The file: " + empty + " is empty")) << w.Prompt.Last();
  EXPECT_EQ(f.Model.Inputs.NoDataFiles, 0);
  w.Prompt.Messages.clear();
  f.MainMenuStartCalculation->trigger();
  EXPECT_EQ(w.Prompt.Last(), std::string(kTimeSeriesInputsNotValid) + "\r\rData Files is empty");
  // Through the files dialog: the same words.
  w.Prompt.Messages.clear();
  TFormAddFile dialog(&f);
  dialog.AddFilesAllowCompressed({empty});
  EXPECT_EQ(w.Prompt.Messages, (std::vector<std::string>{"The file: " + empty + " is empty"}));
}

// ---------------------------------------------------------------------------------------------
// A data file that moved is looked for in the folder the user names.

TEST(TimeSeriesWindowStart, AMovedFileIsFoundInTheNewFolderAndTheRunGoesOn) {
  TWindow w;
  TFormTimeSeriesMain& f = *w.Form;
  const std::string first = WriteSea(w.Dir, "sea1.dat", 0.01);
  const std::string second = WriteSea(w.Dir, "sea2.dat", 0.02);
  f.TakeQueuedDataFiles({first, second});
  TypeSeaInputs(&f);
  fs::create_directories(w.Dir / "moved");
  const std::string moved = (w.Dir / "moved" / "sea2.dat").string();
  fs::rename(second, moved);

  // Yes to the question; the dialog shows the missing file's folder and is confirmed with the
  // new one.
  std::string shownFolder;
  std::int32_t shownFile = -1;
  w.OnDialog = [&](QDialog* d) {
    auto* dir = qobject_cast<TFormSpecifyNewDirectory*>(d);
    ASSERT_NE(dir, nullptr);
    shownFolder = dir->EditDir->text().toStdString();
    shownFile = dir->FileNo;
    dir->EditDir->setText(QString::fromStdString((w.Dir / "moved").string()));
    dir->Button1->click();
  };
  w.Prompt.Answers = {TPromptAnswer::Yes};
  f.ButtonStartCalcClick();
  EXPECT_EQ(w.Prompt.Messages.front(),
            "The file: " + second + " no longer exists\r\rSpecify new directory for file?");
  EXPECT_EQ(shownFolder, (w.Dir.path() / "").string());
  EXPECT_EQ(shownFile, 1);
  EXPECT_EQ(f.Model.Inputs.Files, (TDynamicVectorString{first, moved}));
  EXPECT_EQ(f.Model.Inputs.FilesTestParameters[1].FileName, moved);
  ASSERT_TRUE(f.Running() || f.ListViewFreqDomain->topLevelItemCount() > 0) << w.Prompt.Last();
  ASSERT_TRUE(w.WaitFinished());
  EXPECT_EQ(f.ListViewFreqDomain->topLevelItemCount(), 4);

  // Cancelling the dialog ends Start Calculation and keeps the list.
  fs::rename(moved, second);
  w.OnDialog = [](QDialog* d) { d->reject(); };
  w.Prompt.Answers = {TPromptAnswer::Yes};
  w.Prompt.Messages.clear();
  f.ButtonStartCalcClick();
  EXPECT_FALSE(f.Running());
  EXPECT_EQ(w.Prompt.Messages.size(), 1u);
  EXPECT_EQ(f.Model.Inputs.Files, (TDynamicVectorString{first, moved}));
}

// ---------------------------------------------------------------------------------------------
// The output boxes during and after a run, and after a stop.

TEST(TimeSeriesWindowRun, OutputBoxesAreShownWhileTheRunGoes) {
  TWindow w;
  TFormTimeSeriesMain& f = *w.Form;
  f.TakeQueuedDataFiles({WriteSea(w.Dir, "sea1.dat", 0.01), WriteSea(w.Dir, "sea2.dat", 0.02)});
  TypeSeaInputs(&f);
  f.ButtonStartCalcClick();
  // The workers are only picked by the poll timer, so the run is still going here.
  ASSERT_TRUE(f.Running()) << w.Prompt.Last();
  EXPECT_TRUE(w.Shown(f.GroupBoxOutputFreqDomainAnalysis));
  EXPECT_TRUE(w.Shown(f.GroupBoxOutputTimeDomainAnalysis));
  EXPECT_EQ(f.GroupBoxOutputFreqDomainAnalysis->title(), "Output - Frequency Domain Analysis");
  EXPECT_EQ(f.GroupBoxOutputTimeDomainAnalysis->title(), "Output - Time Domain Analysis");
  EXPECT_FALSE(f.Reports->MainMenuPreviewReport->isEnabled());
  ASSERT_TRUE(w.WaitFinished());
  EXPECT_TRUE(w.Shown(f.GroupBoxOutputFreqDomainAnalysis));
  EXPECT_EQ(f.ListViewFreqDomain->topLevelItemCount(), 4);
  EXPECT_TRUE(f.Reports->MainMenuPreviewReport->isEnabled());
}

TEST(TimeSeriesWindowRun, AStopGivesBackThePreviousResultsAndTheyMayBeReported) {
  TWindow w;
  TFormTimeSeriesMain& f = *w.Form;
  f.TakeQueuedDataFiles({WriteSea(w.Dir, "sea1.dat", 0.01), WriteSea(w.Dir, "sea2.dat", 0.02)});
  TypeSeaInputs(&f);
  f.ButtonStartCalcClick();
  ASSERT_TRUE(w.WaitFinished());
  const auto& in = f.Model.Results.TimeSeriesAnalysisResultsInputWaveElevationArray;
  const auto& out = f.Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(out[1].size(), 2u);
  const double hm0 = out[1][0].Hm0;
  // Twelve components of amplitude 0.02 m: m0 = 12 a^2 / 2, Hm0 = 4 sqrt(m0) = 0.196 m.
  EXPECT_NEAR(hm0, 4.0 * std::sqrt(12 * 0.02 * 0.02 / 2), 0.05 * 0.196);

  // A new length scale makes every file calculate again; the run is stopped at once.
  TWindow::Type(f.Edit(C::EditLengthScale), "2");
  f.ButtonStartCalcClick();
  ASSERT_TRUE(f.Running());
  f.ButtonStopCalcClick();
  ASSERT_TRUE(w.WaitFinished());
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0].LengthScale, 1.0);
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(out[1].size(), 2u);
  EXPECT_EQ(out[1][0].Hm0, hm0);
  EXPECT_TRUE(f.LabelStatusBar1->text().startsWith("Calculation Finished in "))
      << f.LabelStatusBar1->text().toStdString();
  EXPECT_FALSE(w.Shown(f.GroupBoxOutputFreqDomainAnalysis));
  EXPECT_FALSE(w.Shown(f.GroupBoxOutputTimeDomainAnalysis));
  EXPECT_TRUE(f.Reports->MainMenuPreviewReport->isEnabled());
  EXPECT_TRUE(f.Reports->MainMenuSaveReportAsText->isEnabled());
  EXPECT_TRUE(f.ButtonStartCalc->isEnabled());
  EXPECT_FALSE(f.ButtonStopCalc->isEnabled());
}

TEST(TimeSeriesWindowRun, DetailsButtonsKeepTheStateTheirRowsGiveThem) {
  TWindow w;
  TFormTimeSeriesMain& f = *w.Form;
  f.TakeQueuedDataFiles({WriteSea(w.Dir, "sea1.dat", 0.01), WriteSea(w.Dir, "sea2.dat", 0.02)});
  TypeSeaInputs(&f);
  // Thresholds chosen and given up again disable their inputs.
  for (QComboBox* c : {f.ComboBoxThresholdForce, f.ComboBoxThresholdMoments}) {
    c->setCurrentIndex(1);
    c->setCurrentIndex(0);
  }
  // Wave elevations: the offset is set to zero mean, no thresholds, no dynamic amplification.
  const C off[] = {C::EditOffset,
                   C::EditOffset2,
                   C::EditMinForceThreshold,
                   C::EditMaxForceThreshold,
                   C::EditMinMomentThreshold,
                   C::EditMaxMomentThreshold,
                   C::EditEigenFreq,
                   C::EditDampingRatio};
  const C on[] = {C::EditNoHeadlines, C::EditSampleFreq, C::EditGauge1CoulumnNo, C::EditWaterDepth,
                  C::EditSeaBedSlope};
  for (C c : off) EXPECT_FALSE(f.DetailsButtons.at(c)->isEnabled()) << static_cast<int>(c);
  f.ButtonStartCalcClick();
  ASSERT_TRUE(f.Running());
  // During the run the details dialog refuses to open.
  w.Prompt.Messages.clear();
  f.DetailsButtons.at(C::EditSampleFreq)->click();
  EXPECT_EQ(w.Prompt.Last(), "Not allowed to change parameters while calculation is running");
  ASSERT_TRUE(w.WaitFinished());
  for (C c : off) EXPECT_FALSE(f.DetailsButtons.at(c)->isEnabled()) << static_cast<int>(c);
  for (C c : on) EXPECT_TRUE(f.DetailsButtons.at(c)->isEnabled()) << static_cast<int>(c);
}

// ---------------------------------------------------------------------------------------------
// The file list.

TEST(TimeSeriesWindowFiles, BrowseListsTheFilesOfTheListOnly) {
  TWindow w;
  TFormTimeSeriesMain& f = *w.Form;
  const std::string a = WriteSea(w.Dir, "a.dat", 0.01), b = WriteSea(w.Dir, "b.dat", 0.02);
  f.TakeQueuedDataFiles({a, b});
  std::vector<std::string> listed;
  w.OnDialog = [&](QDialog* d) {
    auto* add = qobject_cast<TFormAddFile*>(d);
    ASSERT_NE(add, nullptr);
    listed.clear();
    for (const auto& p : add->FileList.FileTestParameters) listed.push_back(p.FileName);
  };
  f.ButtonBrowseFilesClick();
  EXPECT_EQ(listed, (std::vector<std::string>{a, b}));

  // Every file removed: the list is empty, and Browse shows no file again.
  TFormAddFile none(&f);
  f.ButtonAddFilesOKClick(&none);
  EXPECT_EQ(f.Model.Inputs.NoDataFiles, 0);
  EXPECT_EQ(f.Edit(C::EditDataFiles)->text(), "");
  listed = {"not shown"};
  f.ButtonBrowseFilesClick();
  EXPECT_TRUE(listed.empty());
}

TEST(TimeSeriesWindowFiles, OnlyTwoOrMoreFilesSetUpThePanelForTheDataTypeAgain) {
  TWindow w;
  TFormTimeSeriesMain& f = *w.Form;
  f.ComboBoxDataTypeToAnalyse->setCurrentIndex(2);  // forces
  ASSERT_EQ(f.ComboBoxOffsetAdjustment->currentIndex(), 2);
  f.ComboBoxOffsetAdjustment->setCurrentIndex(0);
  const std::string a = WriteSea(w.Dir, "a.dat", 0.01), b = WriteSea(w.Dir, "b.dat", 0.02);
  // One file keeps the user's offset choice and shows no Details button.
  f.TakeQueuedDataFiles({a});
  EXPECT_EQ(f.ComboBoxOffsetAdjustment->currentIndex(), 0);
  EXPECT_FALSE(w.Shown(f.DetailsButtons.at(C::EditSampleFreq)));
  EXPECT_FALSE(w.Shown(f.DetailsButtons.at(C::EditMinForceThreshold)));
  // Two files show the Details buttons of forces, and the data type's offset choice comes back.
  f.TakeQueuedDataFiles({a, b});
  EXPECT_EQ(f.ComboBoxOffsetAdjustment->currentIndex(), 2);
  EXPECT_TRUE(w.Shown(f.DetailsButtons.at(C::EditSampleFreq)));
  EXPECT_TRUE(w.Shown(f.DetailsButtons.at(C::EditMinForceThreshold)));
  EXPECT_FALSE(w.Shown(f.DetailsButtons.at(C::EditWaterDepth)));
  // Back to one file: every Details button is hidden, the offset choice stays.
  f.ComboBoxOffsetAdjustment->setCurrentIndex(1);
  f.TakeQueuedDataFiles({b});
  EXPECT_EQ(f.ComboBoxOffsetAdjustment->currentIndex(), 1);
  for (const auto& [c, button] : f.DetailsButtons)
    EXPECT_FALSE(w.Shown(button)) << static_cast<int>(c);
}

TEST(TimeSeriesWindowPanel, ChoiceTextsAndTheTransducerSetupButton) {
  TWindow w;
  TFormTimeSeriesMain& f = *w.Form;
  auto items = [](const QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
    return out;
  };
  const std::vector<std::string> thresholds = {"No Threshold Values",
                                               "Apply Threshold Values (Model Scale)",
                                               "Apply Threshold Values (Prototype Scale)"};
  EXPECT_EQ(items(f.ComboBoxOffsetAdjustment),
            (std::vector<std::string>{"Do not modify offset", "Set mean to zero",
                                      "User specified offset"}));
  EXPECT_EQ(items(f.ComboBoxThresholdForce), thresholds);
  EXPECT_EQ(items(f.ComboBoxThresholdMoments), thresholds);
  EXPECT_EQ(f.ButtonDefinePosDir->text(), "Transducer Setup");
}

// A free decay x = exp(-zeta wn t) cos(wd t) in one column, sampled at Fs, without a header.
std::string WriteDecay(const marelog::testing::TempDir& dir, double Fs, double Fd, double Zeta) {
  const std::string path = (dir / "decay.dat").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const marelog::testing::TCNumbersInThisThread cNumbers;  // the fixture's numbers with '.'
  const double wd = 2.0 * M_PI * Fd, wn = wd / std::sqrt(1.0 - Zeta * Zeta);
  for (int j = 0; j < static_cast<int>(20 * Fs); ++j) {
    const double t = j / Fs;
    std::fprintf(f, "%.9f\r\n", std::exp(-Zeta * wn * t) * std::cos(wd * t));
  }
  std::fclose(f);
  return path;
}

// Forces with dynamic amplification: "Calc from File" beside the eigen frequency runs the decay
// test, and its "Set Values" gives every file the undamped eigen frequency and the damping ratio.
TEST(TimeSeriesWindowPanel, CalcFromFileTakesTheDecayTestIntoEveryFile) {
  TWindow w;
  TFormTimeSeriesMain& f = *w.Form;
  f.TakeQueuedDataFiles({WriteSea(w.Dir, "sea1.dat", 0.01), WriteSea(w.Dir, "sea2.dat", 0.02)});
  TypeSeaInputs(&f);
  QPushButton* calc = f.ButtonCalcEigenFreqAndDampingRatioFromFile;
  EXPECT_EQ(calc->text(), "Calc from File");
  EXPECT_FALSE(w.Shown(calc));  // wave elevations have no eigen frequency
  f.ComboBoxDataTypeToAnalyse->setCurrentIndex(2);
  EXPECT_TRUE(w.Shown(calc));
  EXPECT_FALSE(calc->isEnabled());  // no correction chosen yet
  f.CheckBoxDynamicalAmpCorrection->click();
  ASSERT_TRUE(calc->isEnabled());
  f.ComboBoxDataTypeToAnalyse->setCurrentIndex(3);
  EXPECT_TRUE(w.Shown(calc));
  if (const char* dir = std::getenv("MARELOG_SCREENSHOT_DIR")) {
    ASSERT_TRUE(w.Show());
    f.grab().save(QString("%1/timeseries-forces-and-moments.png").arg(dir));
  }

  const double fs = 100.0, fd = 2.0, zeta = 0.03;
  const std::string decay = WriteDecay(w.Dir, fs, fd, zeta);
  // The decay file's dialog opens in the default data folder with the data file types and keeps
  // the chosen file's folder there.
  struct TKeepSettings {
    TMainSettings Kept = MainSettings();
    ~TKeepSettings() { MainSettings() = Kept; }
  } keep;
  MainSettings().DefaultDataFilesDir = "/lab/data/";
  std::vector<std::pair<QString, QString>> asked;  // folder and filter
  DataFileHost().ChooseFiles = [&](QWidget*, const QString&, const QString& Dir,
                                   const QString& Filter) {
    asked.emplace_back(Dir, Filter);
    return QStringList{QString::fromStdString(decay)};
  };
  int shown = 0;
  std::string damped;
  w.OnDialog = [&](QDialog* d) {
    auto* g = dynamic_cast<TFormGetEigenFreqAndDampRatioFromDataFile*>(d);
    ASSERT_NE(g, nullptr);
    ++shown;
    g->ButtonLoadFile->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "/lab/data/");
    EXPECT_EQ(asked[0].second, QtFileDialogFilter(DataFileOpenDialogFilter(
                                   MainSettings().UsedFileMask, MainSettings().AllFileMask)));
    EXPECT_TRUE(asked[0].second.contains("All Data File Types")) << asked[0].second.toStdString();
    EXPECT_EQ(MainSettings().DefaultDataFilesDir, FolderWithSeparator(decay));
    g->EditSampleFreq->setText("100");
    g->EditGauge1CoulumnNo->setText("1");
    g->EditGauge1CoulumnNoExit();
    ASSERT_GT(g->Series1->Count(), 0u) << w.Prompt.Last();
    g->ButtonStartCalcClick();
    ASSERT_TRUE(g->GroupBoxOutput->isVisibleTo(g)) << w.Prompt.Last();
    if (const char* dir = std::getenv("MARELOG_SCREENSHOT_DIR")) {
      g->show();
      g->grab().save(QString("%1/decay-test.png").arg(dir));
    }
    damped = g->EditDampedEigenFreq->text().toStdString();
    g->ButtonSetValue->click();
    EXPECT_EQ(g->result(), QDialog::Accepted);
  };
  calc->click();
  ASSERT_EQ(shown, 1);
  EXPECT_EQ(f.FormGetEigenFreqAndDampRatioFromDataFile, nullptr);
  // The closed form of the decay written: fn = fd / sqrt(1 - zeta^2), four significant digits.
  const double fn = fd / std::sqrt(1.0 - zeta * zeta);
  ASSERT_EQ(f.Model.Inputs.EigenFreq.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(f.Model.Inputs.EigenFreq[i], fn, 5e-4 * fn) << i;
    EXPECT_NEAR(f.Model.Inputs.DampingRatio[i], zeta, 5e-4 * zeta) << i;
  }
  EXPECT_NEAR(f.Edit(C::EditEigenFreq)->text().toDouble(), fn, 5e-4 * fn);
  EXPECT_NEAR(f.Edit(C::EditDampingRatio)->text().toDouble(), zeta, 5e-4 * zeta);
  // The damped frequency is shown in the dialog only.
  EXPECT_NEAR(StrToFloatPrefix(damped), fd, 5e-4 * fd);
  EXPECT_NE(f.Edit(C::EditEigenFreq)->text().toStdString(), damped);

  // Unticking the correction disables the button again.
  f.CheckBoxDynamicalAmpCorrection->click();
  EXPECT_FALSE(calc->isEnabled());
}

// While a run goes the decay test cannot write into the inputs the run has taken.
TEST(TimeSeriesWindowRun, CalcFromFileIsDisabledWhileTheRunGoes) {
  TWindow w;
  TFormTimeSeriesMain& f = *w.Form;
  f.TakeQueuedDataFiles({WriteSea(w.Dir, "sea1.dat", 0.01)});
  TypeSeaInputs(&f);
  f.CheckBoxDynamicalAmpCorrection->click();
  ASSERT_TRUE(f.ButtonCalcEigenFreqAndDampingRatioFromFile->isEnabled());
  f.ButtonStartCalcClick();
  ASSERT_TRUE(f.Running()) << w.Prompt.Last();
  EXPECT_FALSE(f.ButtonCalcEigenFreqAndDampingRatioFromFile->isEnabled());
  ASSERT_TRUE(marelog::testing::QtWaitUntil([&] { return !f.Running(); }, "the analysis to end"));
  EXPECT_TRUE(f.ButtonCalcEigenFreqAndDampingRatioFromFile->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// Keys of the window.

TEST(TimeSeriesWindowKeys, EscapeClosesAWindowOfItsOwn) {
  TWindow w;
  ASSERT_TRUE(w.Show());
  TFormTimeSeriesMain& f = *w.Form;
  bool asked = false;
  struct TCloseWatch : QObject {
    bool* asked;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Close) *asked = true;
      return false;
    }
  } watch;
  watch.asked = &asked;
  f.installEventFilter(&watch);
  QTest::keyClick(f.Edit(C::EditSampleFreq), Qt::Key_Escape);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(f.isVisible());
}

// ---------------------------------------------------------------------------------------------
// The transducer set-up dialog.

TEST(TimeSeriesTransducerSetup, EnterMovesOnEscapeClosesAndCommasBecomePoints) {
  TWindow w;
  TFormPositiveDirectionsForceAndMoments d;
  d.SetFrom(w.Form->Model.Choices);
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  d.EditPos1->setFocus();
  d.EditPos1->setText("1,5");
  QTest::keyClick(d.EditPos1, Qt::Key_Return);
  EXPECT_EQ(d.EditPos1->text(), "1.5");
  EXPECT_TRUE(d.EditPos2->hasFocus());
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.result(), 0);
  // The sketch follows: gauge 1 at 1.5 above gauge 2 at -0.15 and the result point at -0.5 give
  // the vertical axis -0.5 - 0.215 - 0.05 to 1.65 + 0.215 + 0.05 (support top 1.5 + 0.15).
  EXPECT_NEAR(d.Chart1->yAxis->range().lower, -0.765, 1e-12);
  EXPECT_NEAR(d.Chart1->yAxis->range().upper, 1.915, 1e-12);

  // A text that is no number is refused and keeps the focus.
  d.EditPos2->setText("deep");
  QTest::keyClick(d.EditPos2, Qt::Key_Enter);
  EXPECT_EQ(w.Prompt.Last(), "Not a valid floating point");
  EXPECT_TRUE(d.EditPos2->hasFocus());
  d.EditPos2->setText("-0.15");

  // Enter on OK moves on as well; it does not store.
  d.Button1->setFocus();
  QTest::keyClick(d.Button1, Qt::Key_Return);
  EXPECT_TRUE(d.Button2->hasFocus());
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.result(), 0);

  // Escape closes without storing.
  QTest::keyClick(d.Button2, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_EQ(w.Form->Model.Choices.MomentPosDirection, 0);
  EXPECT_EQ(w.Form->Model.Choices.Pos1, 0.0);
}

// ---------------------------------------------------------------------------------------------
// The report options dialog.

TEST(TimeSeriesReportOptions, TheTestRangeIsCheckedWhenItsEditIsLeft) {
  TWindow w;
  TFormTimeSeriesMain& f = *w.Form;
  auto& in = f.Model.Inputs;
  in.NoDataFiles = 2;
  in.ProjectReportRangeStart = 1;
  in.ProjectReportRangeEnd = 2;
  in.ProjectInfoTitle = {"A", "A"};
  f.MainMenuReportOptionsClick();
  TFormQROptionsTimeSeries* d = f.FormQROptions;
  const struct {
    const char* text;
    const char* message;  // empty: accepted
  } cases[] = {
      {"2", ""},
      {"", ""},
      {"3", "Must be lower than or equal to 2"},
      {"0", "Must be greater than or equal to 1"},
      {"two", "Must be an integer"},
  };
  for (QLineEdit* e : {d->EditTestRangeStart, d->EditTestRangeEnd}) {
    for (const auto& c : cases) {
      w.Prompt.Messages.clear();
      e->setText(c.text);
      emit e->editingFinished();
      EXPECT_EQ(w.Prompt.Last(), c.message) << e->objectName().toStdString() << " " << c.text;
    }
    e->setText("1");
  }
}

TEST(TimeSeriesReportOptions, WithNoDataFileNothingIsStored) {
  TWindow w;
  TFormTimeSeriesMain& f = *w.Form;
  auto& in = f.Model.Inputs;
  ASSERT_EQ(in.NoDataFiles, 0);
  f.MainMenuReportOptionsClick();
  TFormQROptionsTimeSeries* d = f.FormQROptions;
  EXPECT_EQ(d->EditTestRangeStart->text(), "1");
  EXPECT_EQ(d->EditTestRangeEnd->text(), "0");
  d->EditQROptionsProjectTitle->setText("Harbour");
  EXPECT_FALSE(d->ButtonOKClick());
  EXPECT_EQ(w.Prompt.Last(), kInvalidTestRange);
  // No number passes the checks of the range edits.
  for (const char* end : {"1", "0"}) {
    w.Prompt.Messages.clear();
    d->EditTestRangeEnd->setText(end);
    emit d->EditTestRangeEnd->editingFinished();
    EXPECT_FALSE(w.Prompt.Messages.empty()) << end;
  }
  d->EditTestRangeStart->setText("1");
  d->EditTestRangeEnd->setText("1");
  w.Prompt.Messages.clear();
  EXPECT_FALSE(d->ButtonOKClick());
  EXPECT_EQ(w.Prompt.Last(), "Must be lower than or equal to 0");
  EXPECT_EQ(in.ProjectReportRangeEnd, 0);
  EXPECT_EQ(in.ProjectInfoTitle, (TDynamicVectorString{""}));
}

}  // namespace
