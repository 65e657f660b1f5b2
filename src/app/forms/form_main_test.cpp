/*
 * Runs a real main window under GoogleTest and checks what it does by what its surroundings
 * recorded. The fixture points the program settings at a file in a temporary folder and registers
 * factories whose test components write to a shared log. Message boxes and file dialogs are
 * answered from scripted lists. A test calls Start, works the window through its public methods
 * and actions, then compares the log, the prompts and the settings file; a second Start acts as a
 * restart that reads what the first run stored. Later tests also use the fixture for the installed
 * help pages, the report preview, the update check and the About box.
 */
#include "app/forms/form_main.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <map>

#include "app/forms/command_server.h"
#include "app/forms/form_about.h"
#include "app/forms/form_help.h"
#include "app/forms/form_options.h"
#include "app/forms/form_select_type_of_analysis.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "app/forms/side_bar.h"
#include "presentation/main_window_values.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "types/project_stream.h"
#include "ui/file_type_registration.h"
#include "ui/forms/dying_form_test_support.h"
#include "ui/forms/update_check.h"
#include "ui/forms/update_check_test_support.h"
#include "ui/report/report_document.h"
#include "ui/report/report_preview.h"

namespace {
namespace fs = std::filesystem;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

// Replaces the notifier of changed file associations with one that does nothing, for as long as
// the object lives, so registering file types in a test reaches nothing outside the test's own
// folder tree through that callback.
struct TFileTypeNotifierOff {
  TFileTypeNotifierOff() {
    TFileType::SetAssociationsChangedNotifier([](const fs::path&) {});
  }
  // Sets null rather than putting back the notifier found at construction. With two of these
  // objects alive at once, the end of the inner one would also end the effect of the outer one.
  ~TFileTypeNotifierOff() { TFileType::SetAssociationsChangedNotifier(nullptr); }
};

// SetUp and TearDown loop over this one list, so each factory registered is also removed.
// Components left out count as not built: several tests need Reflection to be missing here, and
// adding it would change the messages they expect.
constexpr TComponentKind kTested[] = {TComponentKind::Cylinder, TComponentKind::DataAcquisition,
                                      TComponentKind::TimeSeriesAnalysis,
                                      TComponentKind::ShowSampledSignal};

// The test components work on Log by reference, which is why a test can set Log.FailSave or
// Log.StateKey after a window is open and still change its behaviour. Log, Prompt and Dialogs must
// therefore outlive the windows; Main is declared last and TearDown also resets it explicitly.
class MainWindowTest : public ::testing::Test {
 protected:
  TempDir Dir;
  TRecordingPrompt Prompt{TPromptAnswer::Cancel};
  std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
  TComponentLog Log;
  std::unique_ptr<TFormMain> Main;

  // Tests open this same path with their own QSettings, either before Start to plant values for
  // the window to read or after Exit to see what it wrote.
  QString SettingsFile() const { return QString::fromStdString((Dir / "Marelog3.conf").string()); }

  // Both steps must come before the window is created: the settings path decides which values it
  // reads at start, and the factories decide which of its New Calc actions are enabled.
  void SetUp() override {
    SetProgramSettingsFile(SettingsFile());
    // The kind is captured by value because the loop variable is gone when the factory is called
    // later. The captured fixture pointer stays valid because TearDown takes the factories out
    // again.
    for (TComponentKind kind : kTested)
      RegisterComponentFactory(kind, [this, kind] { return new TTestComponent(kind, Log); });
  }
  // The order matters: the window goes first, while the factories and the log that its components
  // use still exist, and only then are the process-wide registrations and values put back for the
  // next test.
  void TearDown() override {
    Main.reset();
    // Objects handed to deleteLater are destroyed only through a DeferredDelete event, which
    // processEvents does not deliver here. Sending these events directly makes the destruction
    // happen now instead of in the middle of a later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (TComponentKind kind : kTested) RegisterComponentFactory(kind, nullptr);
    SetProgramSettingsFile({});
    // The gravity constant is global to the process and some tests leave 9.80 or 9.81 in it;
    // without this reset the result of a later test would depend on the order of the run.
    SetGravityAcc(9.816);
  }

  // The default options set StartedWithoutArguments to false, which keeps the update check from
  // running. The returned reference is good until the next Start or until Main is reset; closing
  // the window does not end it.
  TFormMain& Start(TMainWindowOptions options = {false}) {
    // The assignment below would build the new window before destroying the old one. Resetting
    // first makes sure that two main windows never exist together, which the single global
    // FormMain could not represent.
    Main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Main = std::make_unique<TFormMain>(options);
    // Installed before a test can trigger an open or save command, so no real file dialog comes up
    // and waits for a user.
    Main->SetFileDialogs(Dialogs);
    Main->show();
    QCoreApplication::processEvents();
    return *Main;
  }
  // Closes the window as File Exit does; true when it closed.
  bool Exit() {
    // QWidget::close returns false when the close event was ignored, for example after Cancel in a
    // save question. The TFormMain object itself stays alive in Main either way, so a test can go
    // on using it.
    const bool closed = Main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closed;
  }

  // Writes a project that consists of a header only. The type text is what selects the component
  // on opening, so "Cylinder" leads to that component and an unknown text to a refusal. The name
  // may contain a folder such as "p/cyl.MGP", whose missing parents are created first.
  std::string BinaryProject(const std::string& name, const std::string& type) {
    const fs::path file = Dir / name;
    fs::create_directories(file.parent_path());
    TMyFileStream stream(file, TMyFileStream::fmCreate);
    WriteProjectHeader(stream, type, 0, file.string());
    stream.Commit();
    return file.string();
  }
  std::string TextProject(const std::string& name, const std::string& type) {
    const fs::path file = Dir / name;
    // The text form carries the component type in its third line, after the marker and the
    // version, with CR LF line ends. The test that opens both forms expects the component to
    // receive 1 with this one and 0 with the binary one.
    WriteFileBytes(file, "Marelog2 Project\r\nVersion: 3.2\r\n" + type + "\r\n1\r\n");
    return file.string();
  }
  // Ordinary events run first because they may themselves call deleteLater; the second step then
  // destroys those objects too. Call this before relying on a closed window being gone.
  void ProcessDeletes() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

TEST_F(MainWindowTest, StartsWithEveryComponentListedAndUnbuiltOnesDisabled) {
  TFormMain& m = Start();
  EXPECT_EQ(m.windowTitle(), "Marelog 3.863");
  EXPECT_TRUE(m.isMaximized());
  // The count is a literal and not taken from the component table, so a button lost or added by
  // accident shows up here even when table and side bar still agree with each other.
  EXPECT_EQ(m.SplitViewLeft->Buttons().size(), 25u);
  for (const TComponentInfo& info : ComponentTable()) {
    QAction* a = m.NewCalcActions[static_cast<std::size_t>(info.Kind)];
    EXPECT_EQ(a->text(), QString("  ") + info.ButtonText);
    // The expected state is asked from ComponentAvailable instead of being read from kTested, so
    // the check also holds when a factory outside that list is registered.
    const bool built = ComponentAvailable(info.Kind);
    EXPECT_EQ(a->isEnabled(), built) << info.ButtonText;
    if (!built) {
      EXPECT_EQ(a->toolTip(), "Not available in this version");
    } else if (*info.Hint) {
      // Reached only when the first character of the hint is not the terminating zero, so a
      // component with an empty hint makes no demand on its tool tip.
      EXPECT_EQ(a->toolTip(), info.Hint);
    }
  }
  EXPECT_FALSE(m.FileSaveProject->isEnabled());
  EXPECT_FALSE(m.FileSaveAsProject->isEnabled());
  EXPECT_GE(m.NumberOfProcessors, 1);
  EXPECT_EQ(m.ThreadCheckUpdates, nullptr);  // started with an argument: no update check
}

TEST_F(MainWindowTest, SideBarInItsThreeModes) {
  TFormMain& m = Start();
  TSideBar* bar = m.SplitViewLeft;
  // Mode 2 on a clean start: an overlay, closed completely.
  EXPECT_EQ(m.Settings.CoolBar2AutoHide, 2);
  EXPECT_TRUE(m.MainMenuCalcToolBarAutoHide_AutoHideTextAndIcons->isChecked());
  EXPECT_FALSE(bar->Opened());
  EXPECT_EQ(bar->ShownWidth(), 0);
  EXPECT_EQ(m.MdiArea->x(), 0);
  EXPECT_TRUE(m.TimerAutoHideCalcBar->isActive());
  // Calls the rule of the timer tick with a chosen point, which makes the test independent of
  // where the real cursor is. Two pixels from the left edge is close enough to open a bar that is
  // closed completely.
  m.SideBarHoverAt(QPoint(2, 50));
  EXPECT_TRUE(bar->Opened());
  EXPECT_EQ(bar->width(), m.ScaleDimension(200));
  EXPECT_EQ(m.MdiArea->x(), 0);  // drawn over the component area
  // One pixel beyond the zone that keeps the bar open: its width plus a margin of 13, both scaled.
  // Where scaling leaves sizes unchanged this is x = 200 + 13 + 1 = 214.
  m.SideBarHoverAt(QPoint(m.ScaleDimension(200) + m.ScaleDimension(13) + 1, 50));
  EXPECT_FALSE(bar->Opened());

  // In this mode the bar takes room of its own: the timer stops because nothing has to be hidden
  // any more, and the component area now begins at the right edge of the bar instead of underneath
  // it.
  m.MainMenuCalcToolBarAutoHide_AlwaysShowClick();
  EXPECT_TRUE(bar->Opened());
  EXPECT_FALSE(m.TimerAutoHideCalcBar->isActive());
  EXPECT_EQ(bar->DisplayMode(), TSideBar::TDisplayMode::Docked);
  EXPECT_EQ(m.MdiArea->x(), m.ScaleDimension(200));

  m.MainMenuCalcToolBarAutoHide_AutoHideTextClick();
  EXPECT_FALSE(bar->Opened());
  // Only the 43 is scaled, the 5 is added as it is. Where scaling leaves sizes unchanged the strip
  // is 48 wide, and the component area starts at the same x.
  EXPECT_EQ(bar->ShownWidth(), m.ScaleDimension(43) + 5);  // a strip of icons stays
  EXPECT_EQ(m.MdiArea->x(), m.ScaleDimension(43) + 5);
  EXPECT_EQ(bar->Buttons().front()->toolButtonStyle(), Qt::ToolButtonIconOnly);
  m.SideBarHoverAt(QPoint(0, 10));
  EXPECT_TRUE(bar->Opened());
  // Opening by hover brings the captions back beside the icons, while the stored mode stays 1; the
  // last two checks make sure that hovering is not taken for a change of the setting.
  EXPECT_EQ(bar->Buttons().front()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  EXPECT_TRUE(m.MainMenuCalcToolBarAutoHide_AutoHideText->isChecked());
  EXPECT_EQ(m.Settings.CoolBar2AutoHide, 1);
}

TEST_F(MainWindowTest, SettingsAreWrittenOnCloseAndReadOnTheNextStart) {
  {
    TFormMain& m = Start();
    m.Settings.ReportHeader1 = "Wave Lab";
    m.Settings.KVXFormat = 2;
    m.Settings.AssociateFileMask = "*.kvx";
    SetGravityAcc(9.80);
    m.MainMenuCalcToolBarAutoHide_AlwaysShowClick();
    m.AddRecentFile("/data/a.dat");
    m.AddRecentFile("/data/b.dat");
    // The settings are written by the close, so the test has to go through Exit and see it succeed
    // before it can look into the file.
    ASSERT_TRUE(Exit());
  }
  {
    QSettings raw(SettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("ReportHeader1").toString(), "Wave Lab");
    // File0 is the newest entry: b.dat was added after a.dat and therefore comes first. The next
    // start has to read the list back in the same order.
    EXPECT_EQ(raw.value("MostRecentDataFiles/File0").toString(), "/data/b.dat");
    EXPECT_EQ(raw.value("WindowState").toString(), "0");
  }
  // Puts another value into the global constant between the two runs, so the 9.80 found after the
  // restart can only have come from the settings file.
  SetGravityAcc(9.816);
  TFormMain& m = Start();
  EXPECT_EQ(m.Settings.ReportHeader1, "Wave Lab");
  EXPECT_EQ(m.Settings.KVXFormat, 2);
  EXPECT_EQ(MainSettings().KVXFormat, 2);
  EXPECT_DOUBLE_EQ(GravityAcc.load(), 9.80);
  EXPECT_EQ(m.Settings.AssociateFileMask, "*.kvx");
  EXPECT_EQ(m.Settings.CoolBar2AutoHide, 0);
  EXPECT_TRUE(m.SplitViewLeft->Opened());
  EXPECT_EQ(m.RecentDataFiles(), (std::vector<std::string>{"/data/b.dat", "/data/a.dat"}));
  ASSERT_EQ(m.PopupMenuRecentFiles->actions().size(), 2);
  EXPECT_EQ(m.PopupMenuRecentFiles->actions()[0]->text(), "/data/b.dat");
  // Missing values keep their defaults.
  EXPECT_EQ(m.Settings.ASCIIMaxHeadLines, 1000);
  // This copy of the settings is global as well. Without the reset, the KVXFormat of 2 would still
  // be in force in the tests that follow.
  MainSettings() = TMainSettings{};
}

TEST_F(MainWindowTest, AValueOfTheWrongTypeTakesItsDefaultAndStartUpGoesOn) {
  {
    // The inner block ends the life of this QSettings before Start, and its destructor writes
    // pending changes to disk, so the window finds the planted values when it reads the file.
    QSettings raw(SettingsFile(), QSettings::IniFormat);
    raw.setValue("Gravity", "heavy");
    raw.setValue("ShowRecentOpenedFiles", "x");
    // A number stored as text is not an error: "3" must arrive as 3. Only "heavy" and "x", which
    // cannot be read as numbers, fall back to their defaults of 9.816 and 4.
    raw.setValue("SpectraPlotMode", "3");
    raw.setValue("MostRecentFiles/File0", "/p/one.MGP");
    raw.setValue("MostRecentDataFiles/File0", "/d/one.dat");
  }
  TFormMain& m = Start();
  QCoreApplication::processEvents();
  EXPECT_TRUE(m.StartOK);
  EXPECT_DOUBLE_EQ(GravityAcc.load(), 9.816);
  EXPECT_EQ(m.Settings.ShowRecentOpenedFiles, 4);
  EXPECT_EQ(m.Settings.SpectraPlotMode, 3);
  // The analysis windows read the plot mode and keep their save folders in these settings.
  EXPECT_EQ(MainSpectraPlotMode(), 3);
  // The object is a handle on a settings field of the main window and not a separate copy: the
  // assignment shows up in Settings.DefaultGraphDir, a second handle of the same kind reads it
  // back, and the close writes it to the file.
  TRememberedFolder graphs(TRememberedFolderKind::Graph);
  graphs = "/g/";
  EXPECT_EQ(m.Settings.DefaultGraphDir, "/g/");
  EXPECT_EQ(TRememberedFolder(TRememberedFolderKind::Graph).str(), "/g/");
  // Each bad value is reported under its own key, so the user can tell which settings were
  // replaced. Start-up continues after the messages, as StartOK above shows.
  EXPECT_TRUE(Prompt.Saw("Gravity"));
  EXPECT_TRUE(Prompt.Saw("ShowRecentOpenedFiles"));
  EXPECT_TRUE(m.MainMenuMostRecent[0]->isVisible());
  EXPECT_EQ(m.MainMenuMostRecent[0]->text(), "1: /p/one.MGP");
  EXPECT_EQ(m.RecentDataFiles().size(), 1u);
  ASSERT_TRUE(Exit());
  QSettings raw(SettingsFile(), QSettings::IniFormat);
  // The close writes the default that replaced "heavy", so the unreadable text is gone from the
  // file and the next start has nothing to report for this key.
  EXPECT_EQ(raw.value("Gravity").toString(), "9.816");
  EXPECT_EQ(raw.value("DefaultGraphDir").toString(), "/g/");
  Main.reset();
  EXPECT_EQ(MainSpectraPlotMode(), 0);  // no main window any more
}

// Opens one project of each form and follows it through: the header type picks the component, the
// component gets the path, the caption is built from component name and path, the last window
// becomes active, and the save actions become enabled.
TEST_F(MainWindowTest, ProjectsOpenInTheComponentTheirHeaderNames) {
  TFormMain& m = Start();
  const std::string binary = BinaryProject("p/cyl.MGP", "Cylinder");
  const std::string text = TextProject("ts.txt", "Time Series Analysis");
  m.FileOpen(binary);
  m.FileOpen(text);
  ASSERT_EQ(Log.Opened.size(), 2u);
  EXPECT_EQ(Log.Opened[0], std::make_pair(binary, 0));
  EXPECT_EQ(Log.Opened[1], std::make_pair(text, 1));
  const auto windows = m.ComponentWindows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0]->Kind(), TComponentKind::Cylinder);
  EXPECT_EQ(windows[0]->windowTitle().toStdString(), "Cylinder - " + binary);
  EXPECT_EQ(windows[1]->windowTitle().toStdString(), "Time Series Analysis - " + text);
  EXPECT_EQ(m.ActiveComponentWindow(), windows[1]);
  EXPECT_TRUE(m.FileSaveProject->isEnabled());
  // Both entered the recent list, newest first.
  EXPECT_EQ(m.MainMenuMostRecent[0]->data().toString().toStdString(), text);
  // The path is compared with the action's data and not with its text, because the text carries a
  // position in front, as in "1: /p/one.MGP".
  EXPECT_EQ(m.MainMenuMostRecent[1]->data().toString().toStdString(), binary);
}

TEST_F(MainWindowTest, ProjectsOfUnbuiltComponentsUnknownTypesAndDataFiles) {
  TFormMain& m = Start();
  // The type is known but its component has no factory here, so the message names the component.
  // An unknown type, as in the next case, gets the general message about unsupported files
  // instead.
  m.FileOpen(BinaryProject("r.MGP", "Reflection"));
  EXPECT_TRUE(Prompt.Saw("Reflection Analysis: Not available in this version"));
  EXPECT_TRUE(m.ComponentWindows().empty());
  Prompt.Messages.clear();
  m.FileOpen(BinaryProject("u.MGP", "cylinder"));  // types compare case-sensitively
  EXPECT_TRUE(Prompt.Saw("Unsupported file type selected"));
  const std::string data = (Dir / "run.dat").string();
  std::string lines;  // a plain numeric file: the detection needs a run of more than 10 lines
  // Twelve lines are just enough to pass the limit of more than 10 that the detection needs. With
  // fewer, the file would not be recognised as data and would never reach the queue.
  for (int i = 0; i < 12; ++i) lines += std::to_string(i) + "\t1.5\r\n";
  WriteFileBytes(data, lines);
  m.FileOpen(data);
  ASSERT_EQ(m.SelectTypeOfAnalysis()->Files.size(), 1u);
  EXPECT_EQ(m.SelectTypeOfAnalysis()->Files[0], data);
  EXPECT_FALSE(m.SelectTypeOfAnalysis()->isVisible());  // FileOpen itself only queues
  // A dropped data file is queued the same way, and the dialog then offers the queue by name.
  m.WMDropFiles({data});
  TFormSelectTypeOfAnalysis* select = m.SelectTypeOfAnalysis();
  ASSERT_EQ(select->Files.size(), 2u);
  EXPECT_TRUE(select->isVisible());
  ASSERT_EQ(select->ListBoxFiles->count(), 2);
  EXPECT_EQ(select->ListBoxFiles->item(0)->text().toStdString(), data);
  EXPECT_EQ(select->ListBoxFiles->item(1)->text().toStdString(), data);
  // Cancel also empties the queue, so files the user has turned down do not come up again with the
  // next drop.
  select->ButtonCancelClick();
  EXPECT_EQ(select->ListBoxFiles->count(), 0);
  EXPECT_FALSE(m.MainMenuMostRecent[2]->isVisible());
  Prompt.Messages.clear();
  m.FileOpen((Dir / "missing.MGP").string());
  EXPECT_TRUE(Prompt.Saw("Cannot open file"));
}

TEST_F(MainWindowTest, AnAlreadyOpenProjectIsActivatedNotOpenedTwice) {
  TFormMain& m = Start();
  const std::string file = BinaryProject("p/cyl.MGP", "Cylinder");
  m.FileOpen(file);
  ASSERT_EQ(m.ComponentWindows().size(), 1u);
  TComponentWindow* first = m.ComponentWindows()[0];
  // Another spelling of the same path, answered No: nothing else happens.
  const std::string other = (Dir / "p" / "." / ".." / "p" / "cyl.MGP").string();
  Prompt.Answers = {TPromptAnswer::No};
  m.FileOpen(other);
  EXPECT_TRUE(Prompt.Saw("is already open"));
  ASSERT_EQ(m.ComponentWindows().size(), 1u);
  EXPECT_EQ(m.ComponentWindows()[0], first);
  EXPECT_EQ(Log.Opened.size(), 1u);
  // Yes: the old window closes without the save question and a fresh one reads the file.
  Prompt.Messages.clear();
  Prompt.Answers = {TPromptAnswer::Yes};
  m.FileOpen(file);
  // The old window is destroyed here. From this point on, the pointer in first may only be
  // compared by address and no longer followed.
  ProcessDeletes();
  EXPECT_FALSE(Prompt.Saw("Do you want to save changes"));
  ASSERT_EQ(m.ComponentWindows().size(), 1u);
  EXPECT_NE(m.ComponentWindows()[0], first);
  EXPECT_EQ(Log.Opened.size(), 2u);
}

TEST_F(MainWindowTest, OnlyOneDataAcquisitionWindow) {
  TFormMain& m = Start();
  TComponentWindow* first = m.DataAcquistitionExecute();
  ASSERT_NE(first, nullptr);
  // The second call creates nothing: it reports the limit and returns the window that already
  // exists, so a caller always gets a usable one in this situation.
  EXPECT_EQ(m.DataAcquistitionExecute(), first);
  EXPECT_TRUE(Prompt.Saw("Only one instance of Data Acquisition allowed"));
  EXPECT_EQ(m.ComponentWindows().size(), 1u);
  m.FileOpen(BinaryProject("acq.MGP", "Data Acquisition"));
  EXPECT_TRUE(Prompt.Saw("You have to close the open data acquisition project"));
  EXPECT_EQ(m.ComponentWindows().size(), 1u);
  // The empty log shows that the refusal comes before any component was asked to read the file;
  // the running acquisition window is left as it was.
  EXPECT_TRUE(Log.Opened.empty());
  // Other components open a window per press.
  m.NewCalcActions[static_cast<std::size_t>(TComponentKind::Cylinder)]->trigger();
  m.NewCalcActions[static_cast<std::size_t>(TComponentKind::Cylinder)]->trigger();
  // One data acquisition window from above plus two from the two triggers. Only data acquisition
  // is limited to a single window.
  EXPECT_EQ(m.ComponentWindows().size(), 3u);
  EXPECT_EQ(m.ComponentWindows()[2]->windowTitle(), "Cylinder - Noname");
}

TEST_F(MainWindowTest, SaveQuestionYesThenCancelledSaveAsKeepsTheWindow) {
  TFormMain& m = Start();
  TComponentWindow* w = m.NewCalcExecute(TComponentKind::Cylinder);
  ASSERT_NE(w, nullptr);
  // A component window sits inside a QMdiSubWindow, and it is that frame the user closes. Closing
  // the frame takes the same way through the save question.
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  Prompt.Answers = {TPromptAnswer::Yes};
  // Yes leads to Save As because the new window has no file name yet, and no name is scripted,
  // which counts as cancelled. A save that did not happen must stop the close, or the work would
  // be lost.
  EXPECT_FALSE(sub->close());
  EXPECT_EQ(Dialogs->SaveCalls, 1);
  EXPECT_EQ(m.ComponentWindows().size(), 1u);
  EXPECT_TRUE(Log.Saved.empty());
  // A failing save also keeps it.
  Log.FailSave = true;
  Dialogs->SaveResults = {QString::fromStdString((Dir / "a").string())};
  Prompt.Answers = {TPromptAnswer::Yes};
  EXPECT_FALSE(sub->close());
  EXPECT_TRUE(Prompt.Saw("Cannot create file"));
  // Yes with a name: saved with the extension added, then closed.
  Log.FailSave = false;
  Dialogs->SaveResults = {QString::fromStdString((Dir / "cyl").string())};
  Prompt.Answers = {TPromptAnswer::Yes};
  EXPECT_TRUE(sub->close());
  ASSERT_EQ(Log.Saved.size(), 1u);
  // The name chosen was "cyl" without an extension, and the component received "cyl.MGP". The
  // single log entry also shows that the failed attempt above was not recorded as a save.
  EXPECT_EQ(Log.Saved[0], std::make_pair((Dir / "cyl").string() + ".MGP", 0));
  ProcessDeletes();
  EXPECT_TRUE(m.ComponentWindows().empty());
}

// A project saved with Save As heads the recent list at once; closing right after a save does
// not ask again, closing after a change does.
TEST_F(MainWindowTest, SaveAsEntersTheRecentListAndASavedWindowClosesWithoutAQuestion) {
  TFormMain& m = Start();
  TComponentWindow* w = m.NewCalcExecute(TComponentKind::Cylinder);
  ASSERT_NE(w, nullptr);
  // The key stands for the content of the component. Saving under "state 1" and closing under
  // "state 2" brings the question; after another save under "state 2" the two agree and the close
  // is silent.
  Log.StateKey = "state 1";
  const std::string saved = (Dir / "cyl.MGP").string();
  Dialogs->SaveResults = {QString::fromStdString(saved)};
  ASSERT_TRUE(m.FileSaveAsProjectExecute());
  EXPECT_TRUE(m.MainMenuMostRecent[0]->isVisible());
  EXPECT_EQ(m.MainMenuMostRecent[0]->data().toString().toStdString(), saved);
  EXPECT_EQ(m.MainMenuMostRecent[0]->text().toStdString(), "1: " + saved);
  // Changed after the save: the question comes (Cancel keeps the window).
  Log.StateKey = "state 2";
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  Prompt.Messages.clear();
  Prompt.Answers = {TPromptAnswer::Cancel};
  EXPECT_FALSE(sub->close());
  EXPECT_TRUE(Prompt.Saw("Do you want to save changes to the project?"));
  // Saved again with Save: closing asks nothing.
  ASSERT_TRUE(m.FileSaveProjectExecute());
  Prompt.Messages.clear();
  EXPECT_TRUE(sub->close());
  EXPECT_TRUE(Prompt.Messages.empty());
  ProcessDeletes();
  EXPECT_TRUE(m.ComponentWindows().empty());
  // A component that cannot tell its changes always asks.
  Log.StateKey.clear();
  m.FileOpen(BinaryProject("c2.MGP", "Cylinder"));
  ASSERT_EQ(m.ComponentWindows().size(), 1u);
  Prompt.Answers = {TPromptAnswer::No};
  EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(m.ComponentWindows()[0]->parentWidget())->close());
  EXPECT_TRUE(Prompt.Saw("Do you want to save changes to the project?"));
}

// The file dialogs open in the folder the user last chose; before the user chose one, in the
// folder of the active window's data files; a saved project's Save As in its own folder.
TEST_F(MainWindowTest, FileDialogsOpenInTheDataFolderOrTheLastOneUsed) {
  TFormMain& m = Start();
  const std::string factory = m.Settings.FactoryFolder;
  ASSERT_FALSE(factory.empty());
  // A remembered folder equal to FactoryFolder means that the user has not chosen one yet. Only
  // then may the folder of the data files take its place.
  m.Settings.DefaultProjectsDir = m.Settings.DefaultTableDir = factory;
  const fs::path data = Dir / "flume" / "run 1";
  fs::create_directories(data);
  Log.FirstDataFile = (data / "sea.dat").string();
  TComponentWindow* w = m.NewCalcExecute(TComponentKind::Cylinder);
  ASSERT_NE(w, nullptr);
  const std::string dataFolder = data.string() + "/";
  // Nothing chosen yet: the data files' folder, for projects and for a window's exports.
  m.FileOpenProjectExecute();
  EXPECT_EQ(Dialogs->OpenDir.toStdString(), dataFolder);
  EXPECT_EQ(std::string(TRememberedFolder(TRememberedFolderKind::Table)), dataFolder);
  Dialogs->SaveResults = {QString::fromStdString((Dir / "p" / "c.MGP").string())};
  fs::create_directories(Dir / "p");
  ASSERT_TRUE(m.FileSaveAsProjectExecute());
  // The recorded folder is the one offered when the dialog opened, before a name was chosen. The
  // project was still unsaved, so it is the data folder although the file then goes to "p".
  EXPECT_EQ(Dialogs->SaveDir.toStdString(), dataFolder);
  // Saved: Save As offers the project's folder, which is now also the last one used.
  Dialogs->SaveResults = {QString::fromStdString((Dir / "p" / "d.MGP").string())};
  ASSERT_TRUE(m.FileSaveAsProjectExecute());
  EXPECT_EQ(Dialogs->SaveDir.toStdString(), (Dir / "p").string() + "/");
  m.FileOpenProjectExecute();
  EXPECT_EQ(Dialogs->OpenDir.toStdString(), (Dir / "p").string() + "/");
  // A folder chosen for exports wins over the data folder; without data files the last one used.
  TRememberedFolder{TRememberedFolderKind::Table} = (Dir / "tables").string() + "/";
  EXPECT_EQ(std::string(TRememberedFolder(TRememberedFolderKind::Table)),
            (Dir / "tables").string() + "/");
  Log.FirstDataFile.clear();
  // With neither a chosen folder nor a data file to go by, the remembered value itself is
  // returned, which is still the factory folder.
  EXPECT_EQ(std::string(TRememberedFolder(TRememberedFolderKind::Graph)), factory);
  // A zip member's folder is the archive's.
  Log.FirstDataFile = (data / "tests.zip").string() + "\\sea.dat";
  EXPECT_EQ(std::string(TRememberedFolder(TRememberedFolderKind::Graph)), dataFolder);
}

TEST_F(MainWindowTest, SaveUsesTheProjectNameAndSaveAsRenames) {
  TFormMain& m = Start();
  const std::string file = BinaryProject("c.MGP", "Cylinder");
  m.FileOpen(file);
  EXPECT_TRUE(m.FileSaveProjectExecute());
  // A project that was opened from a file already has a name, so Save writes back to it without
  // showing a dialog.
  EXPECT_EQ(Dialogs->SaveCalls, 0);
  ASSERT_EQ(Log.Saved.size(), 1u);
  EXPECT_EQ(Log.Saved[0].first, file);
  Dialogs->SaveResults = {QString::fromStdString((Dir / "new.mgp").string())};
  EXPECT_TRUE(m.FileSaveAsProjectExecute());
  // The lower-case ".mgp" is accepted as the project extension, and nothing is added. The caption
  // follows the new name, so a later plain Save goes by it as well.
  EXPECT_EQ(Log.Saved[1].first, (Dir / "new.mgp").string());
  EXPECT_EQ(m.ActiveComponentWindow()->windowTitle().toStdString(),
            "Cylinder - " + (Dir / "new.mgp").string());
}

TEST_F(MainWindowTest, ACancelledComponentCloseKeepsTheMainWindowAndItsSettings) {
  TFormMain& m = Start();
  m.NewCalcExecute(TComponentKind::Cylinder);
  m.NewCalcExecute(TComponentKind::Cylinder);
  m.Settings.ReportHeader1 = "not stored";
  // The answers are used in order, one per question: the first window closes with No, the second
  // refuses with Cancel. The main window must then stay open with that one component window left.
  Prompt.Answers = {TPromptAnswer::No, TPromptAnswer::Cancel};
  EXPECT_FALSE(Exit());
  ProcessDeletes();
  EXPECT_EQ(m.ComponentWindows().size(), 1u);
  // The file need not exist at all at this point, so that is tested first. What matters is that
  // the changed report header was not written by a close that did not take place.
  EXPECT_FALSE(QFileInfo::exists(SettingsFile()) &&
               QSettings(SettingsFile(), QSettings::IniFormat).contains("ReportHeader1"));
  Prompt.Answers = {TPromptAnswer::No};
  EXPECT_TRUE(Exit());
}

TEST_F(MainWindowTest, RecentProjectsFollowTheirCountAndGoneFilesAreReported) {
  TFormMain& m = Start();
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) {
    files.push_back(BinaryProject("p" + std::to_string(i) + ".MGP", "Cylinder"));
    m.FileOpen(files.back());
  }
  QSettings raw(SettingsFile(), QSettings::IniFormat);
  EXPECT_EQ(raw.value("MostRecentFiles/File0").toString().toStdString(), files[9]);
  // The newest file is File0, so File8 is the project opened eight before the last: 9 - 8 = 1. The
  // first project, files[0], comes after the last position checked here.
  EXPECT_EQ(raw.value("MostRecentFiles/File8").toString().toStdString(), files[1]);
  int visible = 0;
  for (QAction* a : m.MainMenuMostRecent) visible += a->isVisible();
  // All the positions are stored, but the menu shows only as many as ShowRecentOpenedFiles says,
  // by default 4. Raising the setting to 9 below brings the rest back without opening anything
  // again.
  EXPECT_EQ(visible, 4);
  m.Settings.ShowRecentOpenedFiles = 0;
  m.LoadMostRecentFilesFromReg();
  for (QAction* a : m.MainMenuMostRecent) EXPECT_FALSE(a->isVisible());
  m.Settings.ShowRecentOpenedFiles = 9;
  m.LoadMostRecentFilesFromReg();
  for (QAction* a : m.MainMenuMostRecent) EXPECT_TRUE(a->isVisible());
  fs::remove(files[9]);
  m.MainMenuMostRecentClick(0);
  EXPECT_TRUE(Prompt.Saw(" no longer exists!"));
  // The click on a file that is gone reports it but leaves the entry in its place, so it is there
  // again when, for instance, a removed drive comes back.
  EXPECT_EQ(m.MainMenuMostRecent[0]->data().toString().toStdString(), files[9]);
  // The component windows are still open when the test ends. More No answers than there are
  // windows keep a save question during tear-down from stopping at the default answer, Cancel.
  Prompt.Answers.assign(12, TPromptAnswer::No);
}

TEST_F(MainWindowTest, CommandsQueueDataFilesAndRefuseOtherNames) {
  TFormMain& m = Start();
  const std::string a = (Dir / "a.dat").string(), b = (Dir / "b (2).dat").string();
  WriteFileBytes(a, "1\n");
  WriteFileBytes(b, "2\n");
  // Five commands, two accepted. The name "b (2).dat" shows that the argument ends at the closing
  // ")]" and not at the first parenthesis. The folder and the device are refused, which makes the
  // two messages counted below. The last line starts with a small letter and queues nothing,
  // because command names are case-sensitive.
  m.Marelog3ExecuteMacro({QString::fromStdString("[DataFileOpen(" + a + ")]"),
                          QString::fromStdString("[DataFileOpen(" + b + ")]"),
                          QString::fromStdString("[DataFileOpen(" + Dir.path().string() + ")]"),
                          "[DataFileOpen(/dev/null)]",
                          "[dataFileOpen(" + QString::fromStdString(a) + ")]"});
  TFormSelectTypeOfAnalysis* select = m.SelectTypeOfAnalysis();
  EXPECT_EQ(select->Files, (std::vector<std::string>{a, b}));
  EXPECT_TRUE(select->isVisible());
  EXPECT_EQ(std::count_if(Prompt.Messages.begin(), Prompt.Messages.end(),
                          [](const std::string& s) {
                            return s.find("not a regular file") != std::string::npos;
                          }),
            2);
  // Choosing a component hands the queue over; Show Signal takes the first file only.
  select->ComboBoxTypeOfAnalysis->setCurrentIndex(0);
  select->ButtonOKClick();
  ASSERT_EQ(Log.TakenFiles.size(), 1u);
  EXPECT_EQ(Log.TakenFiles[0], std::vector<std::string>{a});
  // The queue is emptied even though only a.dat was handed over; b (2).dat is not kept for another
  // choice.
  EXPECT_TRUE(select->Files.empty());
  EXPECT_FALSE(select->isVisible());
  // A project command for a file that is no project: one message, the next line still runs.
  Prompt.Messages.clear();
  // The project command fails on a plain data file with one message. The second line must still be
  // carried out, so an error ends its own command and not the whole request.
  m.Marelog3ExecuteMacro({QString::fromStdString("[ProjectOpen(" + a + ")]"),
                          QString::fromStdString("[DataFileOpen(" + a + ")]")});
  EXPECT_TRUE(Prompt.Saw(" is not a valid Marelog project"));
  EXPECT_EQ(select->Files.size(), 1u);
  select->ButtonCancelClick();
  EXPECT_TRUE(select->Files.empty());
  // A report command without a report preview: the report message.
  m.Marelog3ExecuteMacro({QString::fromStdString("[ReportView(" + a + ")]")});
  EXPECT_TRUE(Prompt.Saw(" is not a valid Marelog report"));
}

TEST_F(MainWindowTest, TheSelectTypeDialogStartsOnTheFirstAvailableComponent) {
  // Has to happen before Start, so that the window and its dialog come up with the first choice of
  // the list, Show Signal, already unavailable.
  RegisterComponentFactory(TComponentKind::ShowSampledSignal, nullptr);
  TFormMain& m = Start();
  const std::string a = (Dir / "a.dat").string();
  WriteFileBytes(a, "1\n");
  m.Marelog3ExecuteMacro({QString::fromStdString("[DataFileOpen(" + a + ")]")});
  TFormSelectTypeOfAnalysis* select = m.SelectTypeOfAnalysis();
  ASSERT_TRUE(select->isVisible());
  const auto& choices = SelectTypeChoices();
  // Finds the expected row from the same table that fills the list and the same availability test,
  // so the check keeps its meaning when choices are added or moved.
  const auto first = std::find_if(choices.begin(), choices.end(), [](const TSelectTypeChoice& c) {
    return ComponentAvailable(c.Kind);
  });
  ASSERT_NE(first, choices.end());
  EXPECT_EQ(select->ComboBoxTypeOfAnalysis->currentIndex(), first - choices.begin());
  EXPECT_NE(select->ComboBoxTypeOfAnalysis->currentIndex(), 0);  // Show Signal is not built here
  ASSERT_EQ(select->ListBoxFiles->count(), 1);
  EXPECT_EQ(select->ListBoxFiles->item(0)->text().toStdString(), a);
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  EXPECT_TRUE(select->grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/select-type.png"));
  // OK hands the file to that component without "Not available in this version".
  Prompt.Messages.clear();
  select->ButtonOKClick();
  EXPECT_FALSE(Prompt.Saw("Not available"));
  ASSERT_EQ(Log.TakenFiles.size(), 1u);
  EXPECT_EQ(Log.TakenFiles[0], std::vector<std::string>{a});
}

TEST_F(MainWindowTest, ProjectViewReportAsksToCalculateFirst) {
  TFormMain& m = Start();
  const std::string ts = BinaryProject("ts.MGP", "Time Series Analysis");
  Prompt.Answers = {TPromptAnswer::Yes};
  // The project is opened first, but it has no report yet. The scripted Yes agrees to calculate,
  // so exactly one calculation is logged.
  m.Marelog3ExecuteMacro({QString::fromStdString("[ProjectViewReport(" + ts + ")]")});
  EXPECT_TRUE(Prompt.Saw("You can not view the report before the calculation is done!"));
  EXPECT_EQ(Log.Calculations, 1);
  Log.ReportReady = true;
  Prompt.Answers = {TPromptAnswer::No};  // reopen question
  // The project is still open from the first command, so the question about reopening comes first.
  // No keeps the calculated window, and with a report ready the command goes straight to the
  // preview.
  m.Marelog3ExecuteMacro({QString::fromStdString("[ProjectViewReport(" + ts + ")]")});
  EXPECT_EQ(Log.Previews, 1);
  // Projects opened by command do not enter the recent list.
  EXPECT_FALSE(m.MainMenuMostRecent[0]->isVisible());
  Prompt.Answers.assign(4, TPromptAnswer::No);
}

TEST_F(MainWindowTest, ASecondStartHandsItsFileToTheFirst) {
  TFormMain& m = Start();
  const QString name = QString::fromStdString((Dir / "cmd.sock").string());
  TCommandServer server;
  ASSERT_TRUE(server.Listen(name));
  QObject::connect(&server, &TCommandServer::CommandsReceived, &m,
                   &TFormMain::Marelog3ExecuteMacro);
  // A second server under the same name refuses: the first one answers.
  TCommandServer second;
  // The name is taken by a live server. If a second one could take it over, later starts would
  // send their files to the wrong program.
  EXPECT_FALSE(second.Listen(name));
  const std::string data = (Dir / "handed.dat").string();
  WriteFileBytes(data, "1\n");
  ASSERT_TRUE(SendCommandsToRunningInstance(
      name, QString::fromStdString("[DataFileOpen(" + data + ")]"), 3000));
  // Sending only puts the text on the connection. The server needs the event loop to read it and
  // emit its signal, so the test keeps events running until the file shows up in the queue.
  ASSERT_TRUE(marelog::testing::QtWaitUntil(
      [&] { return !m.SelectTypeOfAnalysis()->Files.empty(); }, "the chosen files to arrive"));
  EXPECT_EQ(m.SelectTypeOfAnalysis()->Files, std::vector<std::string>{data});
  // Nobody listens under this name, so the call returns false. That is how a starting program
  // learns that it is the first one.
  EXPECT_FALSE(SendCommandsToRunningInstance(QString::fromStdString((Dir / "none.sock").string()),
                                             "x", 500));
}

TEST_F(MainWindowTest, AStaleSocketIsReplaced) {
  const QString name = QString::fromStdString((Dir / "stale.sock").string());
  {
    TCommandServer first;
    ASSERT_TRUE(first.Listen(name));
  }
  // Leaves a file at the socket's path with nobody answering behind it. In contrast to the live
  // server of the previous test, this must not keep a new server from listening.
  WriteFileBytes(Dir / "stale.sock", "");  // left behind by a program that ended
  TCommandServer server;
  EXPECT_TRUE(server.Listen(name));
}

// The options dialog deleted with the focus in one of its checked edits, as quitting with the
// dialog open does: the check runs while the dialog lives, not on the half-destroyed dialog.
TEST_F(MainWindowTest, OptionsDialogDeletedWithAFocusedEditRunsNoCheck) {
  TFormMain& m = Start();
  ExpectNoExitCheckWhileDying({"Options", [&](QWidget* Owner) {
                                 auto* f = new TFormOptions(&m, Owner);
                                 // The second member names the edit that is to hold the focus when
                                 // the form is destroyed; it has to be one whose content is
                                 // checked on leaving it.
                                 return TDyingForm{f, f->EditConstants_GravityAcc};
                               }});
}

TEST_F(MainWindowTest, OptionsApplyAllFieldsOrNone) {
  TFormMain& m = Start();
  TFormOptions options(&m);
  options.EditReportHeader1->setText("Changed");
  options.EditFileFormatsMaxHeadLines->setText("-5");
  options.ComboBoxCalcBarAutoHide->setCurrentIndex(0);
  // Only the head-line count of -5 is wrong, yet the valid header and side bar mode are not taken
  // over either. All fields have to be checked before the first one is stored.
  EXPECT_FALSE(options.ButtonOKClick());
  EXPECT_TRUE(Prompt.Saw("ASCII Max Headlines"));
  EXPECT_EQ(m.Settings.ReportHeader1, kDefaultReportHeader1);
  EXPECT_EQ(m.Settings.CoolBar2AutoHide, 2);
  options.EditFileFormatsMaxHeadLines->setText("20");
  // A decimal comma is accepted as well as a point: "9,81" is stored as 9.81.
  options.EditConstants_GravityAcc->setText("9,81");
  options.ListViewFilter->topLevelItem(1)->setCheckState(0, Qt::Unchecked);  // *.txt
  options.AddFilter("*.csv");
  EXPECT_TRUE(options.ButtonOKClick());
  EXPECT_EQ(m.Settings.ReportHeader1, "Changed");
  EXPECT_EQ(m.Settings.ASCIIMaxHeadLines, 20);
  EXPECT_EQ(MainSettings().ASCIIMaxHeadLines, 20);
  EXPECT_DOUBLE_EQ(GravityAcc.load(), 9.81);
  EXPECT_EQ(m.Settings.CoolBar2AutoHide, 0);
  EXPECT_TRUE(m.SplitViewLeft->Opened());
  // UsedFileMask holds the ticked patterns only, so *.txt is missing, while AllFileMask keeps it
  // so that the dialog can offer it again. The added *.csv is ticked at once and goes to the end
  // of both.
  EXPECT_EQ(m.Settings.UsedFileMask, "*.dat *.dtx *.kvx *.qzg *.qzd *.qzs *.zip *.csv");
  EXPECT_EQ(m.Settings.AllFileMask, "*.dat *.txt *.dtx *.kvx *.qzg *.qzd *.qzs *.zip *.csv");
  MainSettings() = TMainSettings{};
}

TEST_F(MainWindowTest, RecentFileCountAndAssociationsOfTheOptions) {
  TFormMain& m = Start();
  // Sends the association files to a folder of the test. Left empty, the setting would mean the
  // user's own data folder, and the test would change the desktop it runs on.
  m.FileTypesDataHome = (Dir / "share").string();
  TFileTypeNotifierOff off;
  TFormOptions options(&m);
  options.SpinEditShowRecentOpenedFiles->setValue(0);
  EXPECT_FALSE(options.CheckBoxShowRecentOpenedFiles->isChecked());
  options.SpinEditShowRecentOpenedFiles->setValue(1);  // ticks the box, which sets 4
  EXPECT_TRUE(options.CheckBoxShowRecentOpenedFiles->isChecked());
  EXPECT_EQ(options.SpinEditShowRecentOpenedFiles->value(), 4);
  options.AddFilter("*.csv");
  options.RebuildAssociationList();
  // Eight patterns from the default mask plus the added *.csv make nine rows. The new one is
  // therefore row 8, and it starts without an association.
  ASSERT_EQ(options.ListViewFileAssociations->topLevelItemCount(), 9);
  EXPECT_EQ(options.ListViewFileAssociations->topLevelItem(8)->checkState(0), Qt::Unchecked);
  options.ListViewFileAssociations->topLevelItem(0)->setCheckState(0, Qt::Checked);
  options.ListViewFileAssociations->topLevelItem(3)->setCheckState(0, Qt::Checked);
  // Registering takes effect at once, so the reject that follows does not undo it. Rows 0 and 3
  // are *.dat and *.kvx: each gets its own type file, and both share one desktop entry.
  options.ButtonRegisterClick();
  options.reject();
  EXPECT_EQ(m.Settings.AssociateFileMask, "*.dat *.kvx");
  EXPECT_TRUE(fs::exists(Dir / "share" / "mime" / "packages" / "marelog3-data-file-dat.xml"));
  EXPECT_TRUE(fs::exists(Dir / "share" / "mime" / "packages" / "marelog3-data-file-kvx.xml"));
  EXPECT_TRUE(fs::exists(Dir / "share" / "applications" / "marelog3-data-file.desktop"));
}

TEST_F(MainWindowTest, TheUpdateCheckOffersANewerVersion) {
  // The reply 3.9 must count as newer than the running 3.863. That holds when versions are
  // compared as decimal numbers, 3.9 against 3.863; comparing the parts after the point as whole
  // numbers, 9 against 863, would give the opposite answer.
  TLoopbackHttpServer server(TLoopbackHttpServer::TMode::Answer, "3.9\n");
  {
    QSettings raw(SettingsFile(), QSettings::IniFormat);
    raw.setValue("UpdateCheckAddress", server.Url());
    raw.setValue("ChangeLogAddress", server.Url("/changes.html"));
  }
  TMainWindowOptions options;
  options.StartedWithoutArguments = true;
  options.UpdateReadTimeoutMs = 60000;  // an answer, even on a loaded machine
  options.UpdateTimerIntervalMs = 50;
  TFormMain& m = Start(options);
  ASSERT_NE(m.ThreadCheckUpdates, nullptr);
  Prompt.Answers = {TPromptAnswer::No};
  // The pointer goes back to null once the result has been dealt with, the question included, so
  // it serves as the sign that the checks below may run.
  ASSERT_TRUE(marelog::testing::QtWaitUntil([&] { return m.ThreadCheckUpdates == nullptr; },
                                            "the update check to end"));
  EXPECT_TRUE(Prompt.Saw("Newer version of Marelog available\r\rDownload new version 3.9 ?"));
  EXPECT_FALSE(m.WebBrowser1->isVisible());
  EXPECT_FALSE(m.TimerCheckUpdates->isActive());
}

TEST_F(MainWindowTest, TheUpdateCheckIsSilentForTheSameVersionOrNoAnswer) {
  // Covers two ways to end without a word: an answer naming the running version, here with the
  // program name in front of the number, and a server that never answers, where the read timeout
  // of 300 ms ends the check.
  for (auto mode : {TLoopbackHttpServer::TMode::Answer, TLoopbackHttpServer::TMode::Silent}) {
    TLoopbackHttpServer server(mode, "Marelog 3.863");
    {
      QSettings raw(SettingsFile(), QSettings::IniFormat);
      raw.setValue("UpdateCheckAddress", server.Url());
    }
    TMainWindowOptions options;
    options.StartedWithoutArguments = true;
    options.UpdateReadTimeoutMs = 300;
    options.UpdateTimerIntervalMs = 50;
    TFormMain& m = Start(options);
    // Waiting for the end also keeps the local server alive for as long as the check may still use
    // it; the server goes out of scope at the end of each round.
    ASSERT_TRUE(marelog::testing::QtWaitUntil([&] { return m.ThreadCheckUpdates == nullptr; },
                                              "the update check to end"));
    EXPECT_TRUE(Prompt.Messages.empty());
  }
}

TEST_F(MainWindowTest, ASavedReportOpensInThePreviewAndEntersTheRecentList) {
  TFormMain& m = Start();
  TPreparedReport report;
  report.Title = "Test report";
  report.Pages.resize(2);
  const std::string file = (Dir / "r.QRP").string();
  SaveReportFile(report, file);
  m.FileOpen(file);
  EXPECT_TRUE(Prompt.Messages.empty());
  // The preview is looked for among the children of the main window. The main window has to stay
  // enabled, so a report can be read while work goes on beside it.
  const auto previews = m.findChildren<TFormReportPreview*>();
  ASSERT_EQ(previews.size(), 1);
  EXPECT_EQ(previews[0]->Report().Pages.size(), 2u);
  EXPECT_TRUE(m.isEnabled());
  EXPECT_EQ(m.MainMenuMostRecent[0]->data().toString().toStdString(), file);
  // A .QRP that is no report is then treated as a possible data file.
  const std::string bad = (Dir / "bad.QRP").string();
  WriteFileBytes(bad, "no report");
  m.FileOpen(bad);
  EXPECT_TRUE(Prompt.Saw("Unsupported file type selected"));
}

TEST_F(MainWindowTest, SelectTypeHandsAllQueuedFilesToAnAnalysis) {
  TFormMain& m = Start();
  TFormSelectTypeOfAnalysis* select = m.SelectTypeOfAnalysis();
  // The files do not exist, and nothing here needs them to: the dialog passes the names on as they
  // are, all three in one call and in their order, and leaves reading them to the component.
  select->Files = {"/d/1.dat", "/d/2.dat", "/d/3.dat"};
  select->show();
  select->ComboBoxTypeOfAnalysis->setCurrentIndex(5);  // Time Series Analysis
  select->ButtonOKClick();
  ASSERT_EQ(Log.TakenFiles.size(), 1u);
  EXPECT_EQ(Log.TakenFiles[0], (std::vector<std::string>{"/d/1.dat", "/d/2.dat", "/d/3.dat"}));
  EXPECT_EQ(m.ActiveComponentWindow()->Kind(), TComponentKind::TimeSeriesAnalysis);
  // A component that is not built: the dialog says so and keeps the files.
  select->Files = {"/d/4.dat"};
  select->show();
  select->ComboBoxTypeOfAnalysis->setCurrentIndex(6);  // Reflection Analysis
  select->ButtonOKClick();
  EXPECT_TRUE(Prompt.Saw("Reflection Analysis: Not available in this version"));
  // The files stay in the queue after the refusal, so the user can choose another component
  // without selecting them again.
  EXPECT_EQ(select->Files.size(), 1u);
  select->ButtonCancelClick();
  EXPECT_TRUE(select->Files.empty());
}

TEST_F(MainWindowTest, FileDialogFilterMatchesBothLetterCases) {
  // The input comes in pairs of text and patterns. The pattern list in the text's own parentheses
  // is replaced, each pattern is followed by its other letter case, and the pairs are joined by
  // ";;". So "*.dat; *.txt" becomes "(*.dat *.DAT *.txt *.TXT)".
  EXPECT_EQ(FileDialogFilter("Marelog Project File (*.MGP)|*.MGP|Data Files|*.dat; *.txt"),
            "Marelog Project File (*.MGP *.mgp);;Data Files (*.dat *.DAT *.txt *.TXT)");
}

}  // namespace

// F1 opens the help installed beside the program in the program's own viewer.
TEST_F(MainWindowTest, F1OpensTheInstalledHelpInTheHelpViewer) {
  TFormMain& m = Start();
  EXPECT_EQ(QFileInfo(QString::fromStdString(m.HelpFile)).fileName(), "index.html");
  // With the page missing, the user gets a message with the full path, and no empty viewer is
  // created.
  m.HelpFile = (Dir / "missing.html").string();
  m.HelpContents->trigger();
  EXPECT_TRUE(Prompt.Saw("The help file " + m.HelpFile + " was not found"));
  EXPECT_EQ(m.HelpWindow(), nullptr);

  m.HelpFile = MARELOG_INSTALLED_HELP;
  m.activateWindow();
  // The F1 shortcut works only in the active window, so the key is sent after the window system
  // has confirmed the activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
  QTest::keyClick(&m, Qt::Key_F1);
  TFormHelp* help = m.HelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->windowTitle(), "Marelog3 Help");
  const QString text = help->TextBrowserHelp->toPlainText();
  EXPECT_TRUE(text.contains("Data File Conversion"));
  EXPECT_TRUE(text.contains("Select Type of Analysis"));
  // A link inside the help stays in the viewer; Back returns.
  help->TextBrowserHelp->setSource(help->TextBrowserHelp->source().resolved(QUrl("#conversion")));
  EXPECT_TRUE(help->ButtonBack->isEnabled());
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  EXPECT_TRUE(help->grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/help.png"));
  // A second F1 brings the same window forward.
  m.HelpContents->trigger();
  EXPECT_EQ(m.HelpWindow(), help);
}

// Every help page beside the contents page is reached, and every link of every page leads to an
// existing page and, with a fragment, to a place that page names.
TEST_F(MainWindowTest, EveryHelpLinkAndAnchorResolves) {
  const QDir dir = QFileInfo(QString(MARELOG_INSTALLED_HELP)).dir();
  const QStringList pages = dir.entryList({"*.html"}, QDir::Files);
  for (const char* expected : {"index.html", "timeseries.html", "reflection.html", "wave3d.html"})
    EXPECT_TRUE(pages.contains(expected)) << expected;
  // Two passes are needed: the anchors of all pages are collected first, because a link may point
  // to a page that comes later in the list.
  std::map<QString, QSet<QString>> names;
  std::map<QString, QString> texts;
  const QRegularExpression nameRe("<a\\s+[^>]*(?:name|id)=\"([^\"]+)\"");
  for (const QString& p : pages) {
    QFile f(dir.filePath(p));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << p.toStdString();
    texts[p] = QString::fromUtf8(f.readAll());
    for (auto it = nameRe.globalMatch(texts[p]); it.hasNext();)
      names[p].insert(it.next().captured(1));
  }
  const QRegularExpression hrefRe("href=\"([^\"]*)\"");
  // The contents page is where the help starts, so it counts as reached from the beginning; the
  // other pages need a link that names them.
  QSet<QString> reached{"index.html"};
  int links = 0;
  for (const QString& p : pages) {
    for (auto it = hrefRe.globalMatch(texts[p]); it.hasNext();) {
      const QUrl url(it.next().captured(1));
      if (!url.scheme().isEmpty()) continue;  // web and mail addresses
      // A link such as "#conversion" has no path and points into the page it stands on.
      const QString target = url.path().isEmpty() ? p : url.path();
      if (!target.endsWith(".html")) continue;  // the stylesheet
      ++links;
      ASSERT_TRUE(names.count(target)) << p.toStdString() << ": " << url.toString().toStdString();
      reached.insert(target);
      if (url.hasFragment())
        EXPECT_TRUE(names[target].contains(url.fragment()))
            << p.toStdString() << ": " << url.toString().toStdString();
    }
  }
  // Guards the loops above: if the pattern stopped matching the pages, no link would be checked
  // and the test would pass without having looked at anything.
  EXPECT_GT(links, 20);
  for (const QString& p : pages) EXPECT_TRUE(reached.contains(p)) << p.toStdString();
}

namespace {
// The three weights add up to 1, so the result runs from 0 for black to 1 for white, and the
// limits used below are fractions of that full range.
double Luminance(const QColor& c) {
  return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
}
// The share of the pixels of an image that differ clearly from its most common colour.
double InkShare(const QImage& image) {
  // Counts every colour and takes the most frequent one as the background, then counts the pixels
  // whose luminance differs from it by more than 0.3. In an image of 100 by 50 pixels, 100 such
  // pixels give 100 / 5000 = 0.02. The image must have at least one pixel: an empty one has no
  // most frequent colour and would divide by zero.
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  const QColor background(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                          })->first);
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (std::abs(Luminance(QColor(image.pixel(x, y))) - Luminance(background)) > 0.3) ++ink;
  return static_cast<double>(ink) / (image.width() * image.height());
}
}  // namespace

// File > New always shows what to do: the side bar opens, its first component button takes the
// focus and the status bar says how a new project starts. The bar that auto-hides stays open
// while it holds the focus, wherever the cursor is, and closes once the focus has left it.
TEST_F(MainWindowTest, FileNewOpensTheSideBarAndSaysWhatToDo) {
  TFormMain& m = Start();
  m.show();
  m.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
  ASSERT_TRUE(m.TimerAutoHideCalcBar->isActive());
  // Starts from a closed bar, whatever the mode and the cursor have done so far, so that the open
  // bar below is the work of File New.
  m.SplitViewLeft->SetOpened(false);
  QCoreApplication::processEvents();
  m.FileNew->trigger();
  QCoreApplication::processEvents();
  EXPECT_TRUE(m.SplitViewLeft->Opened());
  EXPECT_NE(m.statusBar()->currentMessage().indexOf("side bar"), -1);
  ASSERT_FALSE(m.SplitViewLeft->Buttons().empty());
  EXPECT_TRUE(m.SplitViewLeft->isAncestorOf(QApplication::focusWidget()));
  // Well outside the zone that keeps the bar open: 200 + 13 + 50 = 263 where scaling leaves sizes
  // unchanged. The same point is used twice, so the focus is the only thing that differs between
  // the two calls.
  const QPoint away(m.ScaleDimension(200) + m.ScaleDimension(13) + 50, 50);
  m.SideBarHoverAt(away);
  EXPECT_TRUE(m.SplitViewLeft->Opened());
  m.MdiArea->setFocus();
  m.SideBarHoverAt(away);
  EXPECT_FALSE(m.SplitViewLeft->Opened());
}

// The report previews reach the Options dialog (report header lines) while the main window
// lives, and lose it with the main window.
TEST_F(MainWindowTest, ReportPreviewsReachTheOptionsDialog) {
  Start();
  TPreparedReport report;
  report.Pages.resize(1);
  // Created on its own and not as a child of the main window, so it survives the reset below. The
  // options action exists because the main window is alive when the preview is built.
  TFormReportPreview preview(report);
  ASSERT_NE(preview.ActionOptions, nullptr);
  Main.reset();
  EXPECT_FALSE(static_cast<bool>(ReportPreviewOptionsDialog()));
}

// The About box closes by its own button and says so when no browser or mail program starts.
TEST_F(MainWindowTest, AboutBoxClosesAndReportsALinkThatCannotBeOpened) {
  TFormMain& m = Start();
  TFormAbout about(&m);
  std::vector<QUrl> asked;
  bool opens = true;
  // Stands in for the desktop's link opening, so no browser starts. Both variables are captured by
  // reference, which lets the test switch from success to failure between two clicks on the same
  // button.
  about.OpenUrl = [&](const QUrl& u) {
    asked.push_back(u);
    return opens;
  };
  about.show();
  QCoreApplication::processEvents();
  auto* maker = about.findChild<QPushButton*>("ButtonMakerPage");
  ASSERT_NE(maker, nullptr);
  maker->click();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].scheme(), "https");
  EXPECT_TRUE(Prompt.Messages.empty());
  opens = false;
  maker->click();
  ASSERT_EQ(Prompt.Messages.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // message begins with the text; the rest of the address is left open.
  EXPECT_EQ(Prompt.Messages[0].rfind("No web browser could be started to show https://", 0), 0u)
      << Prompt.Messages[0];
  // The message depends on the kind of link: a mail address that cannot be opened is reported as a
  // missing e-mail program and not as a missing browser.
  about.OpenLink("mailto:someone@example.org?subject=x");
  ASSERT_EQ(Prompt.Messages.size(), 2u);
  EXPECT_NE(Prompt.Messages[1].find("No e-mail program"), std::string::npos);

  auto* box = about.findChild<QDialogButtonBox*>("ButtonBoxClose");
  ASSERT_NE(box, nullptr);
  QPushButton* close = box->button(QDialogButtonBox::Close);
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->isVisible());
  close->click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(about.isVisible());
}

// The About box and the tool bar as the user sees them: every tab caption in full, text that
// stands out from its background, and the desktop's icons. The pictures are kept under the build
// tree (test-artefacts/) for a person to look at.
TEST_F(MainWindowTest, ScreenshotsOfTheAboutBoxAndTheToolBar) {
  TFormMain& m = Start();
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  const QString out = QString(MARELOG_TEST_ARTEFACT_DIR) + "/";

  TFormAbout about(&m);
  about.show();
  QCoreApplication::processEvents();
  QTabBar* bar = about.Tabs->tabBar();
  ASSERT_EQ(bar->count(), 4);
  for (int i = 0; i < bar->count(); ++i) {
    const QString caption = bar->tabText(i);
    // A tab narrower than its caption would show it shortened. The next check makes sure that the
    // tab also ends inside the box and is not reached only by scrolling.
    EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(caption))
        << caption.toStdString();
    EXPECT_LE(bar->tabRect(i).right(), about.Tabs->width()) << caption.toStdString();
    about.Tabs->setCurrentIndex(i);
    QCoreApplication::processEvents();
    QWidget* page = about.Tabs->currentWidget();
    for (QLabel* label : page->findChildren<QLabel*>()) {
      const QColor text = label->palette().color(label->foregroundRole());
      const QColor ground = page->palette().color(page->backgroundRole());
      // Compares the colours the palette assigns to text and page, which finds unreadable
      // combinations such as dark text on a dark theme without depending on how the letters are
      // drawn.
      EXPECT_GT(std::abs(Luminance(text) - Luminance(ground)), 0.4)
          << caption.toStdString() << ": " << label->text().toStdString();
    }
    const QImage shot = about.grab().toImage();
    EXPECT_TRUE(shot.save(out + QString("about-tab%1.png").arg(i)));
    // The palette check cannot tell whether anything was painted. At least one pixel in 500 must
    // stand out: on a page of 400 by 300 that is more than 240 pixels, little enough for a page
    // with a few lines of text.
    EXPECT_GT(InkShare(page->grab().toImage()), 0.002) << caption.toStdString();
  }

  auto* toolBar = m.findChild<QToolBar*>("ToolBar1");
  ASSERT_NE(toolBar, nullptr);
  EXPECT_TRUE(toolBar->grab().toImage().save(out + "toolbar.png"));
  const std::pair<QAction*, const char*> expected[] = {{m.FileNew, "document-new"},
                                                       {m.FileOpenProject, "document-open"},
                                                       {m.FileSaveProject, "document-save"},
                                                       {m.EditCut, "edit-cut"},
                                                       {m.EditCopy, "edit-copy"},
                                                       {m.EditPaste, "edit-paste"},
                                                       {m.Options, "preferences-system"}};
  for (const auto& [action, name] : expected) {
    EXPECT_FALSE(action->icon().isNull()) << name;
    // Only the beginning of the name is compared, because an icon theme may supply a variant with
    // a longer name.
    EXPECT_TRUE(action->icon().name().startsWith(name)) << action->icon().name().toStdString();
  }
  for (QAction* a : {m.WindowCascade, m.WindowTileHorizontal, m.WindowTileVertical})
    EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
  // Message boxes carry the short program name as their title: no display name is appended.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}
