#pragma once
// TFormMain: the MDI frame of the program. It holds the component windows, the menus and tool bar,
// the component side bar, the recent-file lists, the command channel of a second start and the
// settings that outlive projects. Every component reaches it through the global FormMain.
#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTextBrowser>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/component_table.h"
#include "app/email_sender.h"
#include "app/main_window_settings.h"
#include "app/recent_files.h"
#include "app/shell_commands.h"

class QCPAbstractPlottable;
class TComponentWindow;
class TSideBar;
class TThreadCheckUpdates;
class TFormSelectTypeOfAnalysis;
class TFormHelp;
class QNetworkAccessManager;

// The file dialogs of File Open and Save As; tests install their own.
class TShellFileDialogs {
 public:
  virtual ~TShellFileDialogs() = default;
  // The chosen files, empty when cancelled.
  virtual QStringList OpenProjectFiles(QWidget* parent, const QString& startDir,
                                       const QString& filter);
  // The chosen name, empty when cancelled.
  virtual QString SaveProjectFile(QWidget* parent, const QString& startDir);
};

// The saved-report commands (by default the report preview); each returns false or raises when
// the file cannot be loaded as a report.
struct TReportFileHandlers {
  std::function<bool(const std::string& FileName)> Preview;
  std::function<bool(const std::string& FileName)> Print;
};

struct TMainWindowOptions {
  bool StartedWithoutArguments = true;  // only then the update check runs
  int UpdateReadTimeoutMs = 10000;
  int UpdateTimerIntervalMs = 10000;
};

// Converts a filter of the form "Text|patterns|Text|patterns" into the file dialog's form; each
// pattern is matched in both letter cases.
QString FileDialogFilter(const std::string& filter);

class TFormMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFormMain(TMainWindowOptions options = {}, QWidget* parent = nullptr);
  ~TFormMain() override;

  // ---- Fields of the main window --------------------------------------------------------
  bool StartOK = false;
  std::vector<std::uint32_t> DefaultSeriesColors;
  std::int32_t NumberOfProcessors = 1;
  std::string ExeDir;
  std::string HelpFile;
  TMainWindowSettings Settings;  // ReportHeader1, UsedFileMask, DefaultProjectsDir ...
  std::vector<std::string> SettingsWithWrongType;  // found by the last FormCreate
  TThreadCheckUpdates* ThreadCheckUpdates = nullptr;
  // The user data folder of the file associations (empty: the user's own).
  std::string FileTypesDataHome;

  QMdiArea* MdiArea;
  TSideBar* SplitViewLeft;
  QTextBrowser* WebBrowser1;
  QTimer* TimerAutoHideCalcBar;
  QTimer* TimerCheckUpdates;
  QMenu* PopupMenuRecentFiles;
  std::array<QAction*, kRecentProjectCount> MainMenuMostRecent{};

  // Actions.
  QAction* FileNew;
  QAction* FileOpenProject;
  QAction* FileSaveProject;
  QAction* FileSaveAsProject;
  QAction* FileClose;
  QAction* FileCloseAll;
  QAction* FileExit;
  QAction* EditCut;
  QAction* EditCopy;
  QAction* EditPaste;
  QAction* Options;
  QAction* MainMenuCalcToolBarAutoHide_AlwaysShow;
  QAction* MainMenuCalcToolBarAutoHide_AutoHideText;
  QAction* MainMenuCalcToolBarAutoHide_AutoHideTextAndIcons;
  QAction* WindowCascade;
  QAction* WindowTileHorizontal;
  QAction* WindowTileVertical;
  QAction* WindowMinimizeAll;
  QAction* WindowArrange;
  QAction* HelpContents;
  QAction* HelpVelmarWebpage;
  QAction* HelpMarelogWebpage;
  QAction* HelpBugReport;
  QAction* HelpAbout;
  // One "New Calc" action per component, in component-table order.
  std::array<QAction*, kComponentCount> NewCalcActions{};

  // ---- Components (factories and side bar) -----------------------------------------------
  // The factory of a component: a new window with caption prefix + Name, made the active
  // component window; nullptr when the component is not part of this build.
  TComponentWindow* CreateMDIChild(TComponentKind kind, const std::string& Name);
  // The "New Calc" action of a component: a new window "<prefix>Noname" (Data Acquisition: only
  // one may exist).
  TComponentWindow* NewCalcExecute(TComponentKind kind);
  TComponentWindow* DataAcquistitionExecute();
  // Enables the actions of the components whose factories are registered.
  void RefreshComponentActions();
  // Open component windows in list order (closed ones excluded).
  std::vector<TComponentWindow*> ComponentWindows() const;
  TComponentWindow* ActiveComponentWindow() const;
  // Where a file dialog opens: Remembered (the folder last used for its kind) once the user has
  // chosen one, else the folder of the data files of Window (the active window when null), else
  // Remembered.
  std::string DialogFolder(const std::string& Remembered,
                           const TComponentWindow* Window = nullptr) const;
  void ScaleSideBar(std::int32_t PixelsPerInch);
  void FileNewExecute();
  void Close1Click();
  void CloseAll1Click();
  void MainMenuCalcToolBarAutoHide_AlwaysShowClick();
  void MainMenuCalcToolBarAutoHide_AutoHideTextClick();
  void MainMenuCalcToolBarAutoHide_AutoHideTextAndIconsClick();
  void ApplySideBarMode(std::int32_t mode);
  void TimerAutoHideCalcBarTimer();
  // The tick's rule with the cursor given (client coordinates of the main window).
  void SideBarHoverAt(const QPoint& clientPos);

  // ---- Opening and saving ------------------------------------------------------------------
  void FileOpenProjectExecute();
  void FileOpen(const std::string& FileName);
  // Files dropped on the window: each goes through FileOpen; queued data files are then offered
  // in the select-type-of-analysis dialog.
  void WMDropFiles(const std::vector<std::string>& FileNames);
  void OpenProject(const std::string& FileName, bool& Error);
  bool PreviewReportFile(const std::string& FileName, bool& Error);
  bool PrintReportFile(const std::string& FileName, bool& Error);
  bool CloseAll();
  // True when the project was written.
  bool FileSaveProjectExecute(TComponentWindow* Sender = nullptr);
  bool FileSaveAsProjectExecute(TComponentWindow* Sender = nullptr);
  void SetSaveActionsEnabled(bool enabled);

  // ---- Recent files --------------------------------------------------------------------------
  void UpdateRegistryMostRecentFiles(const std::string& FileName);
  void LoadMostRecentFilesFromReg();
  void MainMenuMostRecentClick(std::size_t index);
  void AddRecentFile(const std::string& FileName);
  void LoadMostRecentDataFilesFromReg();
  void SaveMostRecentDataFilesToReg();
  const std::vector<std::string>& RecentDataFiles() const { return FRecentDataFiles; }

  // ---- Commands of a second start, file associations ----------------------------------------
  // Carries out the lines once the window is ready (enabled, no modal dialog); while it is not,
  // the request waits, at most 10 s, without blocking the window.
  void Marelog3ExecuteMacro(const QStringList& Msg);
  bool MacroHandlerAttached() const { return FMacroHandlerAttached; }
  void RegisterFileTypes();

  // ---- Services ----------------------------------------------------------------------------
  std::int32_t ScaleDimension(std::int32_t Size) const;
  std::int32_t MonitorPixelsPerInch() const;
  void AppendComment(const std::string& Text, std::string& Comments) const;
  void ChartAddSeries(QCPAbstractPlottable* Sender) const;
  void SendEMail(const std::string& ToAddress, const std::string& Subject,
                 const std::vector<std::string>& Body, bool& Error);
  void SetEMailSender(std::shared_ptr<TEMailSender> sender);
  void SetFileDialogs(std::shared_ptr<TShellFileDialogs> dialogs);
  void SetReportFileHandlers(TReportFileHandlers handlers);
  // Whether a file is a data file of any format, by its content; tests may set their own rule.
  void SetDataFileDetector(std::function<bool(const std::string&)> detector);
  bool IsDataFile(const std::string& FileName) const;
  void SetPredefinedDefaultSeriesColors();

  // ---- Edit, Help, update check -----------------------------------------------------------
  void EditCopyExecute();
  void EditPasteExecute();
  void EditCutExecute();
  // F1: the help pages (HelpFile, installed beside the program) in the program's help viewer.
  void HelpContentsExecute();
  // The help page (a file beside HelpFile, optionally "#place") for the window Caller: at the
  // place its focused control names on the page, else at the page's own place. A modal Caller
  // gets a viewer of its own (DialogHelpWindow), which it does not block.
  void ShowHelpPage(QWidget* Caller, const std::string& Page);
  TFormHelp* HelpWindow() const;
  TFormHelp* DialogHelpWindow() const;
  void HelpBugReportExecute();
  void HelpAboutExecute();
  void Options1Click();
  void TimerCheckUpdatesTimer();
  // The question of a newer version (browser with the change log, then Yes / No / Cancel).
  void OfferUpdate(const std::string& NewestVersionStr);

  TFormSelectTypeOfAnalysis* SelectTypeOfAnalysis();
  std::string ApplicationTitle() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void BuildActions();
  void BuildMenus();
  void BuildSideBar();
  void LayoutClientArea();
  void ExecuteMacroLines(const QStringList& Msg);
  void ReadWindowGeometry();
  void PaintSideBarHint(QWidget* viewport);
  void SubWindowActivated(QMdiSubWindow* window);
  void OfferUpdateWhenReady(const std::string& version);
  enum class TOpenOutcome { NotProject, Opened, Declined, Refused, Unavailable };
  TOpenOutcome OpenProjectOutcome(const std::string& FileName);

  TMainWindowOptions FOptions;
  QWidget* FClientArea;
  bool FShownOnce = false;
  bool FMacroHandlerAttached = true;
  std::vector<std::string> FRecentDataFiles;
  std::shared_ptr<TEMailSender> FEMailSender;
  std::shared_ptr<TShellFileDialogs> FFileDialogs;
  TReportFileHandlers FReportHandlers;
  std::function<bool(const std::string&)> FDataFileDetector;
  std::int32_t FSideBarPPI = 96;
  QNetworkAccessManager* FChangeLogFetcher = nullptr;
  QPointer<TFormHelp> FHelpWindow, FDialogHelpWindow;
  QMenu* FWindowMenu = nullptr;
  // The active component window's menus that are in the menu bar.
  std::vector<QPointer<QMenu>> FMergedMenus;
  void MergeWindowMenus(TComponentWindow* Window);
  void UpdateWindowActions();
  void ArrangeMinimizedWindows();
};

// The program's main window while it exists.
extern TFormMain* FormMain;
