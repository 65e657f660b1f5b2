// The Pressure to Elevation window reached from the main window: opened from the side bar, two
// synthetic pressure records of linear waves converted while the inputs are locked and closing is
// refused, the elevations against the waves' amplitudes, the transfer-function export, a project
// saved and opened again, the hand-over of time series rows, and pictures of the window.
#include "app/forms/pressure_to_elevation_component.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "app/forms/show_signal_component.h"
#include "app/forms/timeseries_component.h"
#include "calibration/forms/form_show_sampled_signal.h"
#include "datafiles/ascii_header.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_specify_new_directory.h"
#include "numeric/linear_wave_theory.h"
#include "processing/forms/form_pressure_to_elevation.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;

namespace {

constexpr double kPi = std::numbers::pi;
// Sample rate in Hz, water depth and transducer height above the bed in metres, and water density
// in kg/m3. The transducer therefore has 0.5 m of still water above it.
constexpr double kFs = 100.0, kDepth = 0.6, kElevation = 0.1, kRho = 1000.0;

// Sets up the process-wide state a test needs and puts it back afterwards: settings file, data
// file host, component factories and hooks. Declare it before TFormMain, so that the main window
// is destroyed first, while the settings file and the prompt still exist.
struct TShell {
  TempDir dir;
  // Takes the place of the user: it records the messages, and a test can queue replies in Answers.
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TShell() {
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterPressureToElevationComponent();
  }
  // Clears the Show Sampled Signal registration as well, though the constructor does not make it,
  // because some tests add it themselves. The time series registration is not covered here; the
  // test that makes it clears it. The body runs before the members are destroyed, so the settings
  // path is reset while the temporary folder is still there.
  ~TShell() {
    RegisterComponentFactory(TComponentKind::ConvertPressureToElevation, {});
    RegisterComponentFactory(TComponentKind::ShowSampledSignal, {});
    OpenInPressureToElevationHook() = {};
    OpenInShowSignalHook() = {};
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

// Time and pressure (Pa) 0.1 m above the bed under a linear wave of amplitude a on an exact line
// of 4096 samples at 100 Hz in 0.6 m of water.
std::string WritePressureFile(const fs::path& folder, const std::string& name, double a, double g) {
  fs::create_directories(folder);
  // The 20th line of the record's spectrum: 20 * 100 / 4096 = 0.48828125 Hz, a period of 2.048 s
  // or 204.8 samples. Exactly 20 waves fit in the record, so the cosine averages to zero and the
  // mean pressure gives the still water depth.
  const double f = 20.0 * kFs / 4096.0;
  const double k = 2.0 * kPi / LinearWaveLength(1.0 / f, kDepth);
  // Linear theory's ratio of the pressure amplitude at the transducer to that at the still water
  // level. It is below 1 because the transducer lies under the surface, and the conversion has to
  // divide it out again to get back to a.
  const double kp = std::cosh(k * kElevation) / std::cosh(k * kDepth);
  std::string text;
  for (int i = 0; i < 4096; ++i) {
    const double t = i / kFs;
    // Hydrostatic part plus wave part. With g = 9.81 the first is 1000 * 9.81 * 0.5 = 4905 Pa,
    // which an automatic depth turns back into 0.5 m of water above the transducer, or 0.6 m in
    // all.
    const double p =
        kRho * g * (kDepth - kElevation) + kRho * g * a * kp * std::cos(2 * kPi * f * t);
    // Column 1 is time and column 2 pressure, which is why the tests ask for channel 2. Two
    // decimals hold the 0.01 s step exactly.
    text += FloatToStrFixed(t, 2) + "\t" + FloatToStrFixed(p, 4) + "\r\n";
  }
  const fs::path file = folder / name;
  marelog::testing::WriteFileBytes(file, text);
  return file.string();
}

// Triggers the side bar action as a user would and takes the last window in the list as the new
// one. Returns null when the action is disabled, no window is open or the last one is of another
// kind, so callers must assert the result before using it.
TPressureToElevationComponent* OpenFromSideBar(TFormMain& main) {
  QAction* action =
      main.NewCalcActions[static_cast<std::size_t>(TComponentKind::ConvertPressureToElevation)];
  if (!action->isEnabled()) return nullptr;
  action->trigger();
  QCoreApplication::processEvents();
  if (main.ComponentWindows().empty()) return nullptr;
  return dynamic_cast<TPressureToElevationComponent*>(main.ComponentWindows().back());
}

void Type(QLineEdit* e, const std::string& text) {
  e->setText(QString::fromStdString(text));
  // QLineEdit::setText clears the modified flag and does not emit editingFinished, so both are
  // supplied by hand to look like typed input. The flag must come after setText, or it would be
  // cleared again.
  e->setModified(true);
  emit e->editingFinished();
}

::testing::AssertionResult WaitFinished(TFormConvertPressureToElevation* form) {
  return marelog::testing::QtWaitUntil([&] { return !form->Running(); }, "the conversion to end");
}

// The amplitude of the wave of `period` samples in a row, from its projection on the wave over
// a whole number of periods in the middle of the row (away from the tapered ends).
double MiddleAmplitude(const TDynamicVectorSingle& row, double period = 204.8, int periods = 15) {
  // With the defaults this is 204.8 * 15 = 3072 samples, a whole number although one period is
  // not. Over whole periods a constant offset drops out of both sums, and so does the cross term
  // of sine and cosine.
  const auto length = static_cast<std::size_t>(std::llround(period * periods));
  // For a row of 4096 samples the window starts at (4096 - 3072) / 2 = 512 and leaves 512 samples
  // out at either end. The row must hold at least length samples, since the subtraction is
  // unsigned.
  const std::size_t start = (row.size() - length) / 2;
  double c = 0.0, s = 0.0;
  for (std::size_t i = start; i < start + length; ++i) {
    const double phase = 2.0 * std::numbers::pi * static_cast<double>(i) / period;
    c += row[i] * std::cos(phase);
    s += row[i] * std::sin(phase);
  }
  // Each sum comes to length / 2 times its part of the amplitude, hence the factor 2 / length.
  // Taking the hypotenuse makes the result independent of the wave's phase, so counting the phase
  // from the start of the row does no harm.
  return 2.0 / static_cast<double>(length) * std::hypot(c, s);
}

// Counts a last line without a line end too, but adds none after a closing line end. A file that
// can't be opened gives 0, so a missing output fails the comparisons instead of stopping the test.
std::size_t Lines(const std::string& file) {
  std::ifstream in(file);
  std::size_t n = 0;
  std::string line;
  while (std::getline(in, line)) ++n;
  return n;
}

}  // namespace

// Follows one window through its whole life: defaults, a run with locked inputs, results, stored
// files, export, and a project opened in a second window. The steps build on each other, as the
// later parts use the results of the single run started here.
TEST(PressureToElevationComponent, ConvertsTwoFilesFromTheSideBarAndLocksTheWindowWhileRunning) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TPressureToElevationComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->windowTitle(), "Convert Pressure to Elevation - Noname");
  TFormConvertPressureToElevation* form = component->Form;
  // The window opens at a size that shows every input.
  QWidget* sub = component->parentWidget();
  EXPECT_GE(sub->width(), form->minimumSizeHint().width());
  EXPECT_GE(form->GroupBoxInput->height(), form->ScrollPanel->sizeHint().height());
  EXPECT_TRUE(form->CheckBoxAutomaticWaterDepth->isChecked());
  EXPECT_FALSE(form->EditWaterDepth->isEnabled());
  EXPECT_FALSE(form->GroupBoxOutput->isVisibleTo(form));
  form->NumberOfProcessors = 2;
  // The records are made with the form's own gravity. The conversion divides by it, so a different
  // value would scale the amplitudes and shift the depth found from the mean pressure.
  const double g = form->Gravity;

  const std::string a = WritePressureFile(shell.dir / "data", "a.dat", 0.05, g);
  const std::string b = WritePressureFile(shell.dir / "data", "b.dat", 0.03, g);
  // Adds the files without a file dialog. No depth is entered afterwards, since the automatic
  // water depth is on by default.
  component->TakeQueuedDataFiles({a, b});
  ASSERT_EQ(form->Model.Files.NoDataFiles(), 2);
  EXPECT_EQ(form->EditDataFiles->text(), "2 files selected");
  EXPECT_TRUE(form->ButtonDetails1->isVisibleTo(form));
  Type(form->EditSampleFreq, "100");
  Type(form->EditGauge1CoulumnNo, "2");
  Type(form->EditGauge1CalibCoef, "X");
  Type(form->EditElevationPressureTransducer, "0.1");
  const std::string out = (shell.dir / "out").string();
  form->CheckBoxStoreData->setChecked(true);
  // QCheckBox::setChecked does not emit clicked(), so the click handler is called directly.
  form->CheckBoxStoreDataClick();
  form->EditOutputFolder->setText(QString::fromStdString(out));

  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  // The click only starts the run and returns while it is still going. The checks up to
  // WaitFinished look at the locked state and must stay ahead of it; on failure the last message
  // of the prompt says why nothing started.
  ASSERT_TRUE(form->Running()) << (shell.prompt.Messages.empty() ? ""
                                                                 : shell.prompt.Messages.back());
  EXPECT_FALSE(form->EditGauge1CoulumnNo->isEnabled());
  EXPECT_FALSE(form->ButtonBrowseFiles->isEnabled());
  EXPECT_FALSE(form->ButtonStartCalc->isEnabled());
  EXPECT_TRUE(form->ButtonStopCalc->isEnabled());
  // close() returns false when the window refuses. The same call succeeds at the end of the test,
  // once the run is over.
  EXPECT_FALSE(sub->close());
  EXPECT_TRUE(shell.prompt.Saw("Calculation is running"));
  ASSERT_TRUE(WaitFinished(form));
  EXPECT_TRUE(form->EditGauge1CoulumnNo->isEnabled());
  EXPECT_TRUE(form->LabelStatusBar1->text().startsWith("Calculation Finished in "))
      << form->LabelStatusBar1->text().toStdString();
  ASSERT_EQ(form->ComboBoxSelectDataFile->count(), 2);
  EXPECT_EQ(form->ComboBoxSelectDataFile->itemText(1), "b.dat Ch: 2");
  ASSERT_EQ(form->EtaArray.size(), 2u);
  // The tolerance is 1 % of each wave's amplitude: 0.5 mm for the first file and 0.3 mm for the
  // second. The different amplitudes also show that the rows follow the order of the files.
  EXPECT_NEAR(MiddleAmplitude(form->EtaArray[0]), 0.05, 0.01 * 0.05);
  EXPECT_NEAR(MiddleAmplitude(form->EtaArray[1]), 0.03, 0.01 * 0.03);
  // Nobody typed this depth: it comes from the mean pressure plus the 0.1 m transducer height. The
  // first index is the file, the second the channel within it.
  EXPECT_NEAR(form->Model.WaterDepth[0][0], kDepth, 1e-4);
  EXPECT_EQ(form->EditWaterDepth->text(), "0.6");
  // Each stored file: the program's own header, then one line per sample; the status line says
  // where they went.
  for (const char* name : {"a.dat", "b.dat"}) {
    const std::string stored = (fs::path(out) / name).string();
    TDataFileTestParameters header;
    std::int32_t gammaType = 0;
    ReadMarelogHeader(stored, header, gammaType, TMainSettings{});
    EXPECT_EQ(header.TotalChanNo, 1) << name;
    // The header length is read from the file itself, so the check holds for a header of any
    // length. A total of 4096 lines beyond it means that no sample was dropped or added.
    EXPECT_EQ(Lines(stored), 4096u + static_cast<std::size_t>(header.HeadLineNo)) << name;
  }
  EXPECT_TRUE(form->LabelStatusBar1->text().endsWith(
      QString::fromStdString("2 elevation files stored in " + out)))
      << form->LabelStatusBar1->text().toStdString();
  EXPECT_TRUE(form->LabelStatusBar1->toolTip().contains(
      QString::fromStdString((fs::path(out) / "b.dat").string())));
  ASSERT_TRUE(form->GroupBoxOutput->isVisibleTo(form));
  EXPECT_EQ(form->ChartTransferFunction->Series(1)->Count(), 10000u);
  EXPECT_GT(form->ChartTransferFunction->Series(0)->Count(), 10u);

  // The transfer-function export.
  const std::string tf = (shell.dir / "tf.txt").string();
  // Replaces the save dialog, so the export runs unattended and writes to tf. The lambda refers to
  // a local string and must not be called after this test ends.
  form->ChooseSaveFile = [&](const TSaveFileRequest&) { return TSaveFileChoice{tf, 0}; };
  form->ExportTransferFunctionClick();
  EXPECT_EQ(Lines(tf), 10000u);

#ifdef MARELOG_TEST_ARTEFACT_DIR
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  main.resize(1280, 960);
  sub->resize(1240, 900);
  QCoreApplication::processEvents();
  EXPECT_TRUE(
      main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/pressure-to-elevation-window.png"));
  main.resize(1024, 768);
  TPressureToElevationComponent* fresh = OpenFromSideBar(main);
  ASSERT_NE(fresh, nullptr);
  QCoreApplication::processEvents();
  EXPECT_TRUE(
      main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/pressure-to-elevation-new.png"));
  fresh->CloseWithoutSave = true;
  fresh->parentWidget()->close();
  // Windows that delete themselves through deleteLater go only when the deferred deletes are
  // handled. Sending them here removes the closed window before the test goes on with the main
  // window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
#endif

  // Saved and opened again in a new window: inputs and the shown results come back unchanged.
  const std::string project = (shell.dir / "p.mgp").string();
  // Saves the form that still holds the finished run, so the project carries results as well as
  // inputs. The same format number, 0, is used for reading it back.
  ASSERT_TRUE(form->SaveProject(project, 0));
  TPressureToElevationComponent* again = OpenFromSideBar(main);
  ASSERT_NE(again, nullptr);
  again->OpenProject(project, 0);
  EXPECT_EQ(again->Form->EditDataFiles->text(), "2 files selected");
  EXPECT_EQ(again->Form->ComboBoxSelectDataFile->count(), 2);
  EXPECT_TRUE(again->Form->GroupBoxOutput->isVisibleTo(again->Form));
  // No run is started in the second window, so these rows can come only from the project. The
  // comparison is exact, without a tolerance: every sample must survive saving and reading
  // unchanged.
  EXPECT_EQ(again->Form->EtaArray, form->EtaArray);
  EXPECT_EQ(again->Form->ChartTransferFunction->Series(1)->Count(), 10000u);
  again->CloseWithoutSave = true;
  EXPECT_TRUE(again->parentWidget()->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A run over no file starts nothing.
  TPressureToElevationComponent* empty = OpenFromSideBar(main);
  ASSERT_NE(empty, nullptr);
  // Calls the handler directly on a window with no files. The run has to be turned down with a
  // message before anything starts, which is why Running() is checked without waiting.
  empty->Form->ButtonStartCalcClick();
  EXPECT_FALSE(empty->Form->Running());
  EXPECT_TRUE(shell.prompt.Saw("No data files specified"));
  empty->CloseWithoutSave = true;
  empty->parentWidget()->close();

  component->CloseWithoutSave = true;
  EXPECT_TRUE(sub->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Gives the hook two files with unequal channel counts, two and one, and checks that each value
// lands at its own file and channel. No conversion is run, so the contents of the records and the
// fixed 9.81 play no part in the results.
TEST(PressureToElevationComponent, HandOverOfTimeSeriesRowsFillsEveryFileAndChannel) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  const std::string a = WritePressureFile(shell.dir / "data", "a.dat", 0.05, 9.81);
  const std::string b = WritePressureFile(shell.dir / "data", "b.dat", 0.05, 9.81);
  std::vector<TTimeSeriesHandOverFile> files(2);
  files[0].FileName = a;
  // Channels are listed out of order, and every value differs from its neighbours, so sorting the
  // channels or swapping files would show up in the matrices below.
  files[0].ChannelNo = {2, 1};
  files[0].CalibFunction = {"X", "2*X"};
  files[0].Offset = {0.1, 0.2};
  files[0].WaterDepth = {0.6, 0.7};
  files[0].ElevationPressure = {0.1, 0.15};
  files[0].SampleFreq = 100.0;
  files[1].FileName = b;
  files[1].ChannelNo = {2};
  files[1].CalibFunction = {"3*X"};
  files[1].Offset = {0.3};
  files[1].WaterDepth = {0.8};
  files[1].ElevationPressure = {0.05};
  files[1].SampleFreq = 100.0;
  TTimeSeriesHandOver h = TimeSeriesHandOverOfFiles(files);
  // Keeps the depths given per channel, and is also why the depth field is expected to be enabled
  // and the check box cleared.
  h.AutomaticWaterDepth = false;
  ASSERT_TRUE(OpenInPressureToElevationHook());
  // Calls the hook as a sending window would. It opens the target window itself, so the new
  // component is fetched from the end of the main window's list.
  OpenInPressureToElevationHook()(h);
  ASSERT_FALSE(main.ComponentWindows().empty());
  auto* c = dynamic_cast<TPressureToElevationComponent*>(main.ComponentWindows().back());
  ASSERT_NE(c, nullptr);
  TFormConvertPressureToElevation* form = c->Form;
  EXPECT_EQ(form->Model.Files.FileNames, (TDynamicVectorString{a, b}));
  EXPECT_EQ(form->Model.Files.Gauge1ChannelNo, (TDynamicMatrixInteger{{2, 1}, {2}}));
  EXPECT_EQ(form->Model.Files.Gauge1CalibFunction, (TDynamicMatrixString{{"X", "2*X"}, {"3*X"}}));
  EXPECT_EQ(form->Model.Files.Offset, (TDynamicMatrix{{0.1, 0.2}, {0.3}}));
  EXPECT_EQ(form->Model.WaterDepth, (TDynamicMatrix{{0.6, 0.7}, {0.8}}));
  EXPECT_EQ(form->Model.ElevationPressure, (TDynamicMatrix{{0.1, 0.15}, {0.05}}));
  EXPECT_EQ(form->EditDataFiles->text(), "2 files selected");
  // The files use different channels, {2, 1} and {2}, which a single field can't show. The sample
  // rate is 100 for both files, so its field shows the number.
  EXPECT_EQ(form->EditGauge1CoulumnNo->text(), "See Details");
  EXPECT_EQ(form->EditSampleFreq->text(), "100");
  EXPECT_FALSE(form->CheckBoxAutomaticWaterDepth->isChecked());
  EXPECT_TRUE(form->EditWaterDepth->isEnabled());
  EXPECT_TRUE(form->ButtonDetails11->isVisibleTo(form));
  c->CloseWithoutSave = true;
  c->parentWidget()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the same form three times against a file that has been moved away: answer No, answer Yes
// with the dialog cancelled, and answer Yes with the right folder. The first two must leave the
// file list as it was, since the next attempt starts from it.
TEST(PressureToElevationComponent, AMovedFileIsLookedForInTheFolderTheUserNames) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TPressureToElevationComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  TFormConvertPressureToElevation* form = component->Form;
  form->NumberOfProcessors = 1;
  const std::string a = WritePressureFile(shell.dir / "data", "a.dat", 0.05, form->Gravity);
  component->TakeQueuedDataFiles({a});
  Type(form->EditSampleFreq, "100");
  Type(form->EditGauge1CoulumnNo, "2");
  Type(form->EditGauge1CalibCoef, "X");
  Type(form->EditElevationPressureTransducer, "0.1");
  const fs::path moved = shell.dir / "moved";
  fs::create_directories(moved);
  // The file is moved only after it was queued, so the list still holds the old path and the run
  // comes upon the missing file.
  fs::rename(a, moved / "a.dat");
  const std::string question =
      "The file: " + a + " no longer exists\r\rSpecify new directory for file?";

  // No: the run ends at the question.
  shell.prompt.Answers = {TPromptAnswer::No};
  form->ButtonStartCalcClick();
  EXPECT_FALSE(form->Running());
  ASSERT_EQ(shell.prompt.Messages.size(), 1u);
  EXPECT_EQ(shell.prompt.Messages[0], question);

  // Yes, and the dialog cancelled: the run ends, the list is kept.
  form->ExecDialog = [](QDialog* d) { d->reject(); };
  shell.prompt.Answers = {TPromptAnswer::Yes};
  // Cleared before each attempt, so the comparison below proves that the question was asked
  // exactly once in this attempt.
  shell.prompt.Messages.clear();
  form->ButtonStartCalcClick();
  EXPECT_FALSE(form->Running());
  EXPECT_EQ(shell.prompt.Messages, std::vector<std::string>{question});
  EXPECT_EQ(form->Model.Files.FileNames, TDynamicVectorString{a});

  // Yes, and the dialog shows the file's folder and is confirmed with the new one: the list
  // takes the new name and the file converts.
  std::string shownFolder;
  form->ExecDialog = [&](QDialog* d) {
    auto* dir = qobject_cast<TFormSpecifyNewDirectory*>(d);
    // Inside a lambda a failed ASSERT leaves only the lambda, not the test. The checks after the
    // run then fail too, because no new folder was entered.
    ASSERT_NE(dir, nullptr);
    shownFolder = dir->EditDir->text().toStdString();
    // The folder shown has to be read before it is overwritten here, and the button comes last
    // because it confirms the text in the field.
    dir->EditDir->setText(QString::fromStdString(moved.string()));
    dir->Button1->click();
  };
  shell.prompt.Answers = {TPromptAnswer::Yes};
  shell.prompt.Messages.clear();
  form->ButtonStartCalcClick();
  EXPECT_EQ(shell.prompt.Messages, std::vector<std::string>{question});
  // Joining an empty name to a path adds a closing separator, so the dialog is expected to show
  // the folder with one at its end.
  EXPECT_EQ(shownFolder, (shell.dir.path() / "data" / "").string());
  const std::string now = (moved / "a.dat").string();
  EXPECT_EQ(form->Model.Files.FileNames, TDynamicVectorString{now});
  EXPECT_EQ(form->EditDataFiles->text().toStdString(), now);
  ASSERT_TRUE(WaitFinished(form));
  ASSERT_EQ(form->EtaArray.size(), 1u);
  EXPECT_NEAR(MiddleAmplitude(form->EtaArray[0]), 0.05, 0.01 * 0.05);
  component->CloseWithoutSave = true;
  component->parentWidget()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Goes through two hand-overs: the signal window is opened by its hook, then its own menu entry
// opens the conversion. The file, channel, calibration and sample rate given at the start must
// arrive at the far end.
TEST(PressureToElevationComponent, ShowSampledSignalOpensItsFileInANewWindow) {
  TShell shell;
  RegisterShowSignalComponent();
  TFormMain main(TMainWindowOptions{false});
  main.show();
  const std::string a = WritePressureFile(shell.dir / "data", "a.dat", 0.05, 9.81);
  TSignalHandOver h;
  h.DataFile = a;
  h.NoHeadlines = "0";
  h.Channels = "2";
  h.SampleFreq = "100";
  h.Calib = "2*X";
  h.ListExits = true;
  ASSERT_TRUE(OpenInShowSignalHook());
  OpenInShowSignalHook()(h);
  auto* signal = dynamic_cast<TShowSignalComponent*>(main.ComponentWindows().back());
  ASSERT_NE(signal, nullptr);
  TFormShowSampledSignal* s = signal->Form;
  // Emits the menu's signal without showing the menu, so that whatever is connected to it has run
  // before the entries are examined.
  emit s->PopupMenuPostProcessData->aboutToShow();
  ASSERT_EQ(s->OpenInActions[2]->text(), "Pressure to Elevation");
  ASSERT_TRUE(s->OpenInActions[2]->isEnabled());
  s->OpenInActions[2]->trigger();
  // The conversion window now stands last in the list, behind the signal window that opened it.
  auto* c = dynamic_cast<TPressureToElevationComponent*>(main.ComponentWindows().back());
  ASSERT_NE(c, nullptr);
  TFormConvertPressureToElevation* form = c->Form;
  EXPECT_EQ(form->Model.Files.FileNames, TDynamicVectorString{a});
  EXPECT_EQ(form->EditDataFiles->text().toStdString(), a);
  EXPECT_EQ(form->Model.Files.Gauge1ChannelNo, (TDynamicMatrixInteger{{2}}));
  EXPECT_EQ(form->Model.Files.Gauge1CalibFunction, (TDynamicMatrixString{{"2*X"}}));
  EXPECT_EQ(form->EditSampleFreq->text(), "100");
  // The depth follows from the mean pressure; the transducer is taken on the bed until typed.
  EXPECT_TRUE(form->CheckBoxAutomaticWaterDepth->isChecked());
  EXPECT_FALSE(form->EditWaterDepth->isEnabled());
  EXPECT_EQ(form->EditElevationPressureTransducer->text(), "0");
  c->CloseWithoutSave = true;
  c->parentWidget()->close();
  signal->parentWidget()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// "Open Files In...": Show Sampled Signal takes the selected result channel of its file, Time
// Series Analysis every file as pressure records with their transducer elevations.
TEST(PressureToElevationComponent, OpenFilesInHandsTheResultsToShowSignalAndTimeSeries) {
  TShell shell;
  RegisterShowSignalComponent();
  RegisterTimeSeriesComponent();
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TPressureToElevationComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  TFormConvertPressureToElevation* form = component->Form;
  form->NumberOfProcessors = 2;
  const double g = form->Gravity;
  const std::string a = WritePressureFile(shell.dir / "data", "a.dat", 0.05, g);
  const std::string b = WritePressureFile(shell.dir / "data", "b.dat", 0.03, g);
  component->TakeQueuedDataFiles({a, b});
  Type(form->EditSampleFreq, "100");
  Type(form->EditGauge1CoulumnNo, "2");
  // The factor doubles the pressures, so the elevations no longer match the waves and are not
  // checked here. What counts is that the calibration text itself reaches the time series window.
  Type(form->EditGauge1CalibCoef, "2*X");
  Type(form->EditElevationPressureTransducer, "0.1");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  ASSERT_TRUE(form->Running()) << (shell.prompt.Messages.empty() ? ""
                                                                 : shell.prompt.Messages.back());
  ASSERT_TRUE(WaitFinished(form));
  ASSERT_EQ(form->ComboBoxSelectDataFile->count(), 2);
  form->ButtonOpenFilesIn->click();
  // Hides the menu again, as the two entries are triggered directly below.
  form->PopupMenuPostProcessData->hide();
  ASSERT_TRUE(form->ShowSampledSignal1->isEnabled());
  ASSERT_TRUE(form->TimeSeriesAnalysis1->isEnabled());

  // Selects the second file, so a hand-over that always took the first would fail: the signal
  // window must show b.dat.
  form->ComboBoxSelectDataFile->setCurrentIndex(1);
  form->ShowSampledSignal1->trigger();
  auto* signal = dynamic_cast<TShowSignalComponent*>(main.ComponentWindows().back());
  ASSERT_NE(signal, nullptr);
  TFormShowSampledSignal* s = signal->Form;
  EXPECT_EQ(s->EditDataFiles->text().toStdString(), b);
  EXPECT_EQ(s->EditGauge1CoulumnNo->text(), "2");
  EXPECT_EQ(s->EditSampleFreq->text(), "100");
  EXPECT_EQ(s->EditNoHeadlines->text(), "0");

  form->TimeSeriesAnalysis1->trigger();
  auto* ts = dynamic_cast<TTimeSeriesComponent*>(main.ComponentWindows().back());
  ASSERT_NE(ts, nullptr);
  const TFormTimeSeriesMain* t = ts->Form;
  EXPECT_EQ(t->ComboBoxDataTypeToAnalyse->currentIndex(), 1) << "wave elevations from pressure";
  // Both files arrive although only b.dat is selected: this hand-over covers the whole list, with
  // one row per file in each matrix.
  EXPECT_EQ(t->Model.Inputs.Files, (TDynamicVectorString{a, b}));
  EXPECT_EQ(t->Model.Inputs.Gauge1ChannelNo, (TDynamicMatrixInteger{{2}, {2}}));
  EXPECT_EQ(t->Model.Inputs.Gauge1CalibFunction, (TDynamicMatrixString{{"2*X"}, {"2*X"}}));
  EXPECT_EQ(t->Model.Inputs.ElevationPressure, (TDynamicMatrix{{0.1}, {0.1}}));
  EXPECT_EQ(t->Model.Inputs.SampleFreq, (TDynamicVector{100.0, 100.0}));
  EXPECT_TRUE(t->CheckBoxAutomaticWaterDepth->isChecked());
  for (TComponentWindow* w : main.ComponentWindows()) w->CloseWithoutSave = true;
  for (TComponentWindow* w : main.ComponentWindows()) w->parentWidget()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // TShell does not clear the time series factory and hook, so they are taken out here to keep
  // them from reaching later tests.
  RegisterComponentFactory(TComponentKind::TimeSeriesAnalysis, {});
  OpenInTimeSeriesAnalysisHook() = {};
}

TEST(PressureToElevationComponent, ATransducerOutOfTheWaterIsRefusedAndABoundIsShown) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  TPressureToElevationComponent* component = OpenFromSideBar(main);
  ASSERT_NE(component, nullptr);
  TFormConvertPressureToElevation* form = component->Form;
  const std::string a = WritePressureFile(shell.dir / "data", "a.dat", 0.05, form->Gravity);
  component->TakeQueuedDataFiles({a});
  Type(form->EditSampleFreq, "100");
  Type(form->EditGauge1CoulumnNo, "2");
  Type(form->EditGauge1CalibCoef, "X");
  form->CheckBoxAutomaticWaterDepth->setChecked(false);
  // The handler is called by hand, as setChecked does not emit clicked(). With the automatic depth
  // off, the typed depth is the one the run checks.
  form->CheckBoxAutomaticWaterDepthClick();
  Type(form->EditWaterDepth, "0.2");
  // At 0.3 m above the bed in 0.2 m of water the transducer would sit 0.1 m above the surface, so
  // the run must be refused before it starts.
  Type(form->EditElevationPressureTransducer, "0.3");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  EXPECT_FALSE(form->Running());
  EXPECT_TRUE(
      shell.prompt.Saw("The pressure transducer, 0.3 m above the bed, lies above the "
                       "water surface (water depth 0.2 m)"));

  // In the water, with the cut-off switched off: the run ends with the bound it applied.
  Type(form->EditWaterDepth, "0.6");
  Type(form->EditElevationPressureTransducer, "0.1");
  // Set on the model directly rather than through a dialog. The run still finishes, but has to
  // name the file and channel whose elevations it bounded.
  form->Model.Options.DoPresConvCutOff = false;
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  ASSERT_TRUE(WaitFinished(form));
  EXPECT_TRUE(shell.prompt.Saw("Some elevations were bounded"));
  EXPECT_TRUE(shell.prompt.Saw("a.dat Ch 2: with the cut-off switched off"));
  ASSERT_EQ(form->EtaArray.size(), 1u);
  // The bound must leave the wave itself alone: MiddleAmplitude picks out the 204.8-sample period,
  // and that still has to come within 1 % of 0.05 m.
  EXPECT_NEAR(MiddleAmplitude(form->EtaArray[0]), 0.05, 0.01 * 0.05);
  component->CloseWithoutSave = true;
  EXPECT_TRUE(component->parentWidget()->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
