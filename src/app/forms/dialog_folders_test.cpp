// Where the file and folder dialogs of the processing windows and the calculators open, and what
// they remember: the default data, table and graphs folders of the program's settings (pointed
// at a temporary folder here), the channel hints that list the channels of the listed files, and
// the save question of a calculator window that nothing changed since it was saved.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <filesystem>

#include "analysis/shared/open_in.h"
#include "app/forms/directional_component.h"
#include "app/forms/filtering_component.h"
#include "app/forms/form_main.h"
#include "app/forms/pressure_to_elevation_component.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/reflection_component.h"
#include "app/forms/shell_test_support.h"
#include "app/forms/show_signal_component.h"
#include "app/forms/signal_compare_modify_components.h"
#include "app/forms/timeseries_component.h"
#include "app/forms/wave_calculator_components.h"
#include "app/forms/wave_gauge_calibration_component.h"
#include "datafiles/forms/data_file_host.h"
#include "presentation/main_window_values.h"
#include "processing/forms/form_compare_signals.h"
#include "processing/forms/form_filtering.h"
#include "processing/forms/form_pressure_to_elevation.h"
#include "processing/forms/form_view_filters.h"
#include "testing/test_support.h"
#include "tools/forms/calculator_window.h"
#include "tools/forms/form_standard_spectra.h"
#include "tools/forms/form_wave_length.h"
#include "tools/forms/form_wave_transformation.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/forms/sort_list_view.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;

namespace {

// The program's settings in a temporary file, with the three default folders set to folders of
// their own; every component these tests open is registered.
struct TShell {
  // Declared first and so destroyed last: the folder outlives the other members and the whole
  // destructor body, which still has the settings pointed into it.
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  std::string data, tables, graphs;
  TShell() {
    for (const char* f : {"data", "tables", "graphs", "elsewhere"}) fs::create_directories(dir / f);
    // The trailing slash matters, because the tests compare remembered folders as whole strings.
    data = (dir / "data").string() + "/";
    tables = (dir / "tables").string() + "/";
    graphs = (dir / "graphs").string() + "/";
    const QString file = QString::fromStdString((dir / "Marelog3.conf").string());
    {
      // The inner scope ends this QSettings before the program is given the file; its destructor
      // writes pending values out, so the three folders are on disk by then.
      QSettings raw(file, QSettings::IniFormat);
      raw.setValue("DefaultDataFilesDir", QString::fromStdString(data));
      raw.setValue("DefaultTableDir", QString::fromStdString(tables));
      raw.setValue("DefaultGraphDir", QString::fromStdString(graphs));
    }
    SetProgramSettingsFile(file);
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterFilteringComponent();
    RegisterPressureToElevationComponent();
    RegisterCompareSignalsComponent();
    RegisterWaveCalculatorComponents();
  }
  // Puts the process-wide state back so that the next test starts without these factories, hooks
  // and settings. The tests declare the shell before their TFormMain, so the main window is
  // already destroyed when this runs.
  ~TShell() {
    for (auto k : {TComponentKind::Filtering, TComponentKind::ConvertPressureToElevation,
                   TComponentKind::CompareSignals, TComponentKind::WaveKinematics,
                   TComponentKind::StandardSpectra, TComponentKind::SpreadingConverter,
                   TComponentKind::SurfSimilarity, TComponentKind::Shoaling,
                   TComponentKind::WaveHeightDistribution, TComponentKind::SPMHindcast})
      RegisterComponentFactory(k, {});
    // The hand-overs between components that the registrations set up.
    OpenIn3DWaveAnalysisHook() = {};
    OpenInReflectionAnalysisHook() = {};
    OpenInTimeSeriesAnalysisHook() = {};
    OpenInFilteringHook() = {};
    OpenInPressureToElevationHook() = {};
    OpenInShowSignalHook() = {};
    OpenInWaveGaugeCalibrationHook() = {};
    CalculatorServices() = TCalculatorServices();
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
    MainSettings() = TMainSettings{};
  }
};

// A data file of this program with two named channels at 50 Hz.
std::string WriteNamedChannelsFile(const fs::path& file) {
  // The header has to agree with the rows written below: 50 Hz for 4 s makes 200 samples.
  std::string text =
      "Marelog 3.863\r\n"
      "The data is sampled on Tuesday the 14.07.2020 at 10:11:12\r\n"
      "Measures in raw values (CALIBRATION COEFFICIENT AND OFFSET ARE NOT INCLUDED)\r\n"
      "Sample frequency: 50 Hz\r\n"
      "Sample duration: 4 s\r\n";
  const char* names[] = {"Gauge one", "Pressure two"};
  for (int c = 0; c < 2; ++c) {
    text += "\r\nCOLUMN " + std::to_string(c + 1) + ":\r\n---------------------------\r\n";
    text += std::string("Channel Description: ") + names[c] + "\r\n";
    text += "Calibration Function: 1.0*X\r\nOffset: 0 V\r\n";
    // The X position is the channel number, 1 m and 2 m, which the channel hint shows as 1.000 and
    // 2.000; Y is 0 for both.
    text += "Position (X-Coord.): " + std::to_string(c + 1) + " m\r\nPosition (Y-Coord.): 0 m\r\n";
  }
  text += "\r\n\r\n----------------------------------------------------------\r\n";
  // One row per sample, the two channels separated by a tab. The first is a sine with 5 decimals,
  // the second a ramp from 100.000 to 101.990 with 3 decimals.
  for (int i = 0; i < 200; ++i)
    text +=
        FloatToStrFixed(std::sin(i * 0.1), 5) + "\t" + FloatToStrFixed(100 + i * 0.01, 3) + "\r\n";
  marelog::testing::WriteFileBytes(file, text);
  return file.string();
}

// Opens a component the way a user does, through its menu action, and returns the newest component
// window. The result is null when the action is disabled, when no window exists, or when the
// newest window is of another type, so callers assert on it before use.
template <typename Component>
Component* OpenComponent(TFormMain& main, TComponentKind kind) {
  QAction* action = main.NewCalcActions[static_cast<std::size_t>(kind)];
  // Triggering a disabled action does nothing, and the last window in the list could then be one
  // opened earlier.
  if (!action->isEnabled()) return nullptr;
  action->trigger();
  QCoreApplication::processEvents();
  if (main.ComponentWindows().empty()) return nullptr;
  return dynamic_cast<Component*>(main.ComponentWindows().back());
}

// Searches depth first and returns the first action whose text equals the caption exactly, or
// null. An entry's own text is compared before its submenu is entered, so the title of a submenu
// can match too.
QAction* MenuItem(QMenu* menu, const QString& caption) {
  for (QAction* a : menu->actions()) {
    if (a->text() == caption) return a;
    if (a->menu())
      if (QAction* inner = MenuItem(a->menu(), caption)) return inner;
  }
  return nullptr;
}

// An ASCII text as the project files hold their strings (UTF-16LE).
std::string Utf16(const std::string& Ascii) {
  // Each character is followed by a zero byte, low byte first: "1." becomes 31 00 2E 00. This
  // holds for ASCII input only, as the high byte is fixed at zero.
  std::string out;
  for (char c : Ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// Begins with a space because it is appended directly to the hint's base sentence. Names and
// positions are those written by WriteNamedChannelsFile.
constexpr const char* kAvailable =
    " Available channels:\n1: Gauge one (X,Y)=(1.000,0.000)\n2: Pressure two (X,Y)=(2.000,0.000)";

}  // namespace

// Walks one filtering window through its dialogs in turn. The dialog callbacks are replaced by
// lambdas that record what they are asked, so no real dialog opens and the start folders can be
// compared afterwards.
TEST(DialogFolders, FilteringHintsChannelsAndOpensItsDialogsInTheDefaultFolders) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1600, 1000);
  main.show();
  // Shows that the main window has loaded the temporary settings file; the folder checks below
  // depend on it.
  ASSERT_EQ(MainSettings().DefaultDataFilesDir, shell.data);
  auto* component = OpenComponent<TFilteringComponent>(main, TComponentKind::Filtering);
  ASSERT_NE(component, nullptr);
  TFormFiltering* form = component->Form;
  const std::string base =
      "Channel numbers to filter. For multiple channels separate each by semicolon. For all "
      "channels simply type all.";
  EXPECT_EQ(form->EditGauge1CoulumnNo->toolTip().toStdString(), base);
  form->EditDataFiles->setText(
      QString::fromStdString(WriteNamedChannelsFile(shell.dir / "data" / "two.dat")));
  // Setting the text in code does not move the focus, so the exit handler is called directly to
  // have the file read and the hint extended.
  ASSERT_TRUE(form->EditDataFilesExit());
  EXPECT_EQ(form->EditGauge1CoulumnNo->toolTip().toStdString(), base + kAvailable);
  // A change of an input keeps the hint.
  form->ComboBoxFilterType->setCurrentIndex(2);
  EXPECT_EQ(form->EditGauge1CoulumnNo->toolTip().toStdString(), base + kAvailable);

  // The output folder: the typed one when it exists, else the default data folder.
  std::vector<std::string> starts;
  form->ChooseFolder = [&](const std::string& start) {
    starts.push_back(start);
    return std::string();
  };
  form->CheckBoxStoreData->setChecked(true);
  const std::string elsewhere = (shell.dir / "elsewhere").string();
  // Three cases: nothing typed, a folder that was never created, and one that exists. The first
  // two fall back to the default data folder, the third is passed on exactly as typed, without a
  // trailing slash.
  for (const std::string& typed : {std::string(), (shell.dir / "gone").string(), elsewhere}) {
    form->EditOutputFolder->setText(QString::fromStdString(typed));
    form->ButtonBrowseOutDirClick();
  }
  EXPECT_EQ(starts, (std::vector<std::string>{shell.data, shell.data, elsewhere}));

  // Both user filter loads open with the filter-file filter in the default data folder.
  form->ComboBoxFilterType->setCurrentIndex(4);
  const std::string coefficients = (shell.dir / "elsewhere" / "kernel.txt").string();
  // Three coefficients, one per line, which is why the filter length is expected to read 3 after
  // the load.
  marelog::testing::WriteFileBytes(coefficients, "0.25\r\n0.5\r\n0.25\r\n");
  struct TAsked {
    std::string caption, folder, filter;
  };
  std::vector<TAsked> asked;
  form->ChooseOpenFile = [&](const std::string& caption, const std::string& folder,
                             const std::string& filter) {
    asked.push_back({caption, folder, filter});
    // Only the coefficients dialog gets a file. The frequency response dialog is there for its
    // caption, folder and filter alone.
    return caption == "Load Filter Coefficients File" ? coefficients : std::string();
  };
  form->ButtonLoadFreqRespFileClick();
  form->ButtonLoadFilterCoefsFileClick();
  // An assertion rather than an expectation, since asked[0] is indexed below. The click order
  // makes the frequency response request the first one.
  ASSERT_EQ(asked.size(), 2u);
  for (const TAsked& a : asked) {
    EXPECT_EQ(a.folder, shell.data) << a.caption;
    EXPECT_EQ(a.filter, "All Files|*.*|Dat-Filer|*.dat|txt-Filer|*.txt|Binaer (GWK)|*.kvx")
        << a.caption;
  }
  EXPECT_EQ(asked[0].caption, "Load Frequency Response File");
  EXPECT_EQ(form->Model.FilterLoaded, 1);
  EXPECT_EQ(form->EditFilterLength->text(), "3");

  // The viewer's Export Data opens in the table folder and remembers the chosen one.
  form->ComboBoxFilterType->setCurrentIndex(0);
  std::vector<std::string> exportFolders;
  const std::string exported = (shell.dir / "elsewhere" / "gain.txt").string();
  // Stands in for running the viewer modally: the lambda receives the dialog and works its menu
  // before ButtonViewFiltersClick returns. A failed ASSERT in here leaves the lambda only, not the
  // test.
  form->ExecDialog = [&](QDialog* d) {
    auto* viewer = qobject_cast<TFormViewFilters*>(d);
    ASSERT_NE(viewer, nullptr);
    viewer->ChooseSaveFile = [&](const TSaveFileRequest& r) {
      exportFolders.push_back(r.Folder);
      return TSaveFileChoice{exported, 0};
    };
    QMenu* menu = viewer->findChild<QMenu*>("ChartGainPopupMenu");
    ASSERT_NE(menu, nullptr);
    QAction* gain = MenuItem(menu, "Gain");
    ASSERT_NE(gain, nullptr);
    gain->trigger();
    // The second export shows the memory: the first request starts in the table folder, the second
    // in the folder of the file chosen the first time.
    gain->trigger();
  };
  form->ButtonViewFiltersClick();
  EXPECT_EQ(exportFolders, (std::vector<std::string>{shell.tables, elsewhere + "/"}));
  EXPECT_TRUE(fs::exists(exported));
  // The remembered folder ends in a slash although the local variable does not, and it reaches the
  // main window's settings as well.
  EXPECT_EQ(main.Settings.DefaultTableDir, elsewhere + "/");
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(shell.prompt.Messages.empty()) << shell.prompt.Messages.front();
  // The window still counts as changed, so the flag is set to keep the save question out of the
  // teardown.
  component->CloseWithoutSave = true;
}

// Follows the same path as the filtering test for the pressure window, whose hint behaves
// differently: reading a file replaces the opening sentence and also adds the channel list.
TEST(DialogFolders, PressureToElevationHintsChannelsAndBrowsesFromTheDefaultDataFolder) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1600, 1000);
  main.show();
  auto* component = OpenComponent<TPressureToElevationComponent>(
      main, TComponentKind::ConvertPressureToElevation);
  ASSERT_NE(component, nullptr);
  TFormConvertPressureToElevation* form = component->Form;
  const std::string design =
      "Column number in the text file. For multiple columns separate by semicolon. For all "
      "channels simply type all.";
  EXPECT_EQ(form->EditGauge1CoulumnNo->toolTip().toStdString(), design);
  form->EditDataFiles->setText(
      QString::fromStdString(WriteNamedChannelsFile(shell.dir / "data" / "pressure.dat")));
  ASSERT_TRUE(form->EditDataFilesExit());
  EXPECT_EQ(form->EditGauge1CoulumnNo->toolTip().toStdString(),
            std::string("Channel numbers to convert. For multiple channels separate each by "
                        "semicolon. For all channels simply type all.") +
                kAvailable);

  std::vector<std::string> starts;
  form->ChooseFolder = [&](const std::string& start) {
    starts.push_back(start);
    return std::string();
  };
  form->CheckBoxStoreData->setChecked(true);
  // setChecked emits toggled but not clicked, so the click handler is called by hand.
  form->CheckBoxStoreDataClick();
  const std::string elsewhere = (shell.dir / "elsewhere").string();
  for (const std::string& typed : {std::string(), (shell.dir / "gone").string(), elsewhere}) {
    form->EditOutputFolder->setText(QString::fromStdString(typed));
    form->ButtonBrowseOutDirClick();
  }
  // The same rule as in the filtering window: a missing or empty folder gives the default data
  // folder, an existing one is kept as typed.
  EXPECT_EQ(starts, (std::vector<std::string>{shell.data, shell.data, elsewhere}));
  component->CloseWithoutSave = true;
}

TEST(DialogFolders, ChartPicturesOpenInAndRememberTheGraphsFolder) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1600, 1000);
  main.show();
  const std::string elsewhere = (shell.dir / "elsewhere").string() + "/";

  // The calculators' charts: Save As starts in the graphs folder and keeps the chosen folder.
  struct TChart {
    TComponentKind kind;
    const char* name;
  };
  for (const TChart& c : {TChart{TComponentKind::WaveKinematics, "kinematics"},
                          TChart{TComponentKind::WaveHeightDistribution, "distribution"},
                          TChart{TComponentKind::StandardSpectra, "spectra"}}) {
    SCOPED_TRACE(c.name);
    // Assigning to the temporary writes the remembered folder itself. Each round leaves it at
    // elsewhere, so it is set back here or the next chart's first request would start there.
    TRememberedFolder{TRememberedFolderKind::Graph} = shell.graphs;
    auto* component = OpenComponent<TWaveCalculatorComponent>(main, c.kind);
    ASSERT_NE(component, nullptr);
    TCalculatorWindow* form = component->Form;
    QCustomPlot* chart = nullptr;
    TChooseSaveFile* choose = nullptr;
    // The three forms have their own chart and save callback members, so the cast that succeeds
    // supplies both pointers. The assertion on chart below catches a form that matches none of
    // them, before choose is dereferenced.
    if (auto* k = dynamic_cast<TFormWaveLength*>(form))
      chart = k->Chart1, choose = &k->ChooseSaveFile;
    if (auto* d = dynamic_cast<TFormWaveHeightDistribution*>(form))
      chart = d->ChartWaveHeightDistribution, choose = &d->ChooseSaveFile;
    if (auto* s = dynamic_cast<TFormStandardSpectra*>(form))
      chart = s->ChartSpectra, choose = &s->ChooseSaveFile;
    ASSERT_NE(chart, nullptr);
    std::vector<std::string> folders;
    const std::string picture = elsewhere + c.name + ".png";
    *choose = [&](const TSaveFileRequest& r) {
      // The lambda holds folders and picture by reference, both local to this round, so it must
      // not be called once the round is over.
      folders.push_back(r.Folder);
      return picture;
    };
    QMenu* menu = chart->findChild<QMenu*>("PopupMenuChart");
    ASSERT_NE(menu, nullptr);
    QAction* save = MenuItem(menu, "Save As...");
    ASSERT_NE(save, nullptr);
    save->trigger();
    // Saving twice tells a default from a memory: the first request starts in graphs, the second
    // in elsewhere, where the first picture went.
    save->trigger();
    EXPECT_EQ(folders, (std::vector<std::string>{shell.graphs, elsewhere}));
    EXPECT_TRUE(fs::exists(picture));
    EXPECT_EQ(main.Settings.DefaultGraphDir, elsewhere);
    component->CloseWithoutSave = true;
    component->parentWidget()->close();
    // Runs pending deferred deletions now, so that a window closed above does not linger into the
    // next round, where OpenComponent takes the last one in the list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Compare Signals: pictures in the graphs folder, exported series in the table folder.
  TRememberedFolder{TRememberedFolderKind::Graph} = shell.graphs;
  auto* compare = OpenComponent<TCompareSignalsComponent>(main, TComponentKind::CompareSignals);
  ASSERT_NE(compare, nullptr);
  std::vector<TSaveFileRequest> requests;
  // Captured by reference, so the callback returns whatever answer holds at the time of the call;
  // it is filled in before the first save.
  std::string answer;
  compare->Form->ChooseSaveFile = [&](const TSaveFileRequest& r) {
    requests.push_back(r);
    return answer;
  };
  answer = elsewhere + "compare.png";
  compare->Form->PopUpSaveAsClick();
  compare->Form->PopUpSaveAsClick();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Folder, shell.graphs);
  EXPECT_EQ(requests[1].Folder, elsewhere);
  EXPECT_EQ(requests[0].DefaultExt, "");  // the picture type follows the chosen filter
  EXPECT_TRUE(fs::exists(answer));
  // Guards against the two memories being mixed up: saving a picture may move the graphs folder
  // only.
  EXPECT_EQ(main.Settings.DefaultTableDir, shell.tables);  // the table folder stays
  EXPECT_TRUE(shell.prompt.Messages.empty()) << shell.prompt.Messages.front();
  compare->CloseWithoutSave = true;
}

// Takes one window through its life: calculate, save, change, change back, close, and reopen from
// the file. Whether there are unsaved changes is checked after each step that could alter the
// answer.
TEST(DialogFolders, AWaveKinematicsWindowSavedWithNothingChangedClosesWithoutTheQuestion) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1600, 1000);
  main.show();
  auto* component = OpenComponent<TWaveCalculatorComponent>(main, TComponentKind::WaveKinematics);
  ASSERT_NE(component, nullptr);
  auto* form = dynamic_cast<TFormWaveLength*>(component->Form);
  ASSERT_NE(form, nullptr);
  form->EditWaterDepth->setText("5");
  form->EditWavePeriod->setText("12");
  form->EditWaveHeight->setText("1");
  form->ButtonWaveLengthClick();
  ASSERT_TRUE(form->GroupBoxOutput->isVisibleTo(form));
  EXPECT_TRUE(component->HasUnsavedChanges());  // a new window was never saved

  auto dialogs = std::make_shared<TScriptedDialogs>();
  const std::string project = (shell.dir / "kinematics.MGP").string();
  // One scripted path answers the one Save As dialog that this test brings up.
  dialogs->SaveResults = {QString::fromStdString(project)};
  main.SetFileDialogs(dialogs);
  ASSERT_TRUE(main.FileSaveAsProjectExecute(component));
  EXPECT_FALSE(component->HasUnsavedChanges());
  // The column captions show the theories' names; the file keeps the names it always held.
  EXPECT_EQ(form->ListViewWaveLength->headerItem()->text(1), "1. Order Stokes");
  const std::string bytes = marelog::testing::ReadFileBytes(project);
  EXPECT_NE(bytes.find(Utf16("1. Order Stoke")), std::string::npos);
  // The search above would also succeed on "1. Order Stokes", as the shorter text is its
  // beginning. This second search is what proves that the displayed spelling is not in the file.
  EXPECT_EQ(bytes.find(Utf16("Order Stokes")), std::string::npos);

  // A changed input is a change; setting it back is none.
  form->EditWaveHeight->setText("2");
  EXPECT_TRUE(component->HasUnsavedChanges());
  form->EditWaveHeight->setText("1");
  // The calculation is run again once the input is back at 1, so the results as well as the inputs
  // match the saved state when they are compared.
  form->ButtonWaveLengthClick();
  EXPECT_FALSE(component->HasUnsavedChanges());
  // Cleared so that the check after closing sees only messages raised by the close itself.
  shell.prompt.Messages.clear();
  // The frame is fetched while the component still exists, and it is the frame that gets closed,
  // as when a user closes the window.
  QWidget* frame = component->parentWidget();
  EXPECT_TRUE(frame->close());
  EXPECT_FALSE(shell.prompt.Saw("Do you want to save changes"));
  // Finishes any deferred deletion of the closed window before the project is opened again, so
  // that the last window in the list is the reopened one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Opened again, the table shows the names it was saved with.
  bool error = false;
  main.OpenProject(project, error);
  ASSERT_FALSE(error);
  QCoreApplication::processEvents();
  auto* reopened = dynamic_cast<TWaveCalculatorComponent*>(main.ComponentWindows().back());
  ASSERT_NE(reopened, nullptr);
  auto* again = dynamic_cast<TFormWaveLength*>(reopened->Form);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ListViewWaveLength->headerItem()->text(1), "1. Order Stokes");
  EXPECT_EQ(again->ListViewWaveLength->headerItem()->text(2), "5. Order Stokes");
  // Loading must restore a state equal to the saved one; a freshly opened project would otherwise
  // ask to be saved on closing.
  EXPECT_FALSE(reopened->HasUnsavedChanges());
  reopened->CloseWithoutSave = true;
}
