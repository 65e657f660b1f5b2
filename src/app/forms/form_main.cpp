/*
 * Runs the main window: it builds the commands, menus and side bar, restores the settings and
 * hosts each component as a subwindow. Files from the Open dialog, drops and the recent list pass
 * through FileOpen, which tries them as project, report and data file in turn; command lines
 * arrive through Marelog3ExecuteMacro. Data files are queued in the type-of-analysis form.
 * Settings is the state shared by the dialogs, the side-bar modes and the folder callbacks, and
 * closeEvent stores it once the component windows have closed. Actions must exist before the menus
 * and side bar that show them.
 */
#include "app/forms/form_main.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <thread>

#include "app/forms/component_window.h"
#include "app/forms/form_about.h"
#include "app/forms/form_help.h"
#include "app/forms/form_options.h"
#include "app/forms/form_select_type_of_analysis.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/sendmail_sender.h"
#include "app/forms/side_bar.h"
#include "app/forms/theme_icons.h"
#include "app/help_pages.h"
#include "app/main_services.h"
#include "app/select_type_rules.h"
#include "datafiles/file_recognition.h"
#include "numeric/signal_checks.h"
#include "presentation/main_window_values.h"
#include "presentation/report_rules.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "types/project_stream.h"
#include "ui/file_type_registration.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"
#include "ui/forms/update_check.h"
#include "ui/forms/velmar_string_grid.h"
#include "ui/report/report_preview.h"
#include "ui/update_check.h"

namespace {
// Returns a reference into S, so the Folder and SetFolder callbacks share one mapping from kind to
// field. Table leaves the switch for the final return, which also serves a value outside the named
// kinds, so the function returns a valid field on every path.
std::string& RememberedFolder(TMainWindowSettings& S, TRememberedFolderKind Kind) {
  switch (Kind) {
    case TRememberedFolderKind::Graph:
      return S.DefaultGraphDir;
    case TRememberedFolderKind::Reports:
      return S.DefaultReportsDir;
    case TRememberedFolderKind::Table:
      break;
  }
  return S.DefaultTableDir;
}
}  // namespace

// Names the window constructed last. The destructor clears it only when it still points to the
// window being destroyed, so the end of one window does not wipe out the registration of another.
TFormMain* FormMain = nullptr;

namespace {
constexpr const char* kMakerWebPage = "https://www.marelog3.org/";
constexpr const char* kProductWebPage = "https://www.marelog3.org/marelog3/";

// A menu caption that shows '&' as it is instead of marking a hot key.
QString PlainCaption(const std::string& s) { return Q(s).replace("&", "&&"); }

// The lowest byte is red, the next green and the third blue: 0x0000FF gives pure red and 0xFF0000
// pure blue. Bits above the third byte are ignored.
QColor ColorOf(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xff), static_cast<int>((bgr >> 8) & 0xff),
                static_cast<int>((bgr >> 16) & 0xff));
}

// A small round icon with the component's initials (the side bar's buttons carry icons).
QIcon InitialsIcon(const QString& text) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(20, 100, 190));
  p.setPen(Qt::NoPen);
  p.drawEllipse(1, 1, 30, 30);
  QString initials;
  // Takes the first letters of at most two words: "Time Series Analysis" gives "TS", and a caption
  // of a single word gives one letter.
  for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
    if (initials.size() < 2) initials += word.left(1).toUpper();
  QFont f("Arial");
  f.setPixelSize(13);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(pm.rect(), Qt::AlignCenter, initials);
  return QIcon(pm);
}

// The vertical hint of side-bar mode 2, drawn at the left edge behind the component windows.
class TSideBarHintWidget : public QWidget {
 public:
  TSideBarHintWidget(TFormMain* main, QWidget* parent) : QWidget(parent), FMain(main) {
    // The hint lies over the whole height of the area's left edge, so clicks have to pass through
    // it to the area below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const int ppi = FMain->MonitorPixelsPerInch();
    const int outerHeight = FMain->frameGeometry().height();
    const QString text = kSideBarHint;
    // Measures the hint at a given point size, so that SideBarHintFontSize can choose a size by
    // the real font's width. When it answers 0, nothing is painted.
    auto widthAt = [&](std::int32_t size) {
      QFont f("Arial Black");
      f.setPointSize(size);
      return QFontMetrics(f).horizontalAdvance(text);
    };
    const int size = SideBarHintFontSize(widthAt, outerHeight, ppi);
    if (size == 0) return;
    QFont f("Arial Black");
    f.setPointSize(size);
    const int textWidth = QFontMetrics(f).horizontalAdvance(text);
    // Coordinates of the main window's canvas, moved into this widget.
    const QPoint origin = mapFrom(FMain, QPoint(0, 0));
    const int x = ScaleToPPI(5, ppi) + origin.x();
    const int y = SideBarHintY(outerHeight, textWidth) + origin.y();
    QPainter p(this);
    p.setFont(f);
    p.setPen(Qt::white);
    // Turned by -90 degrees the text runs upwards and the tops of its letters point left. Moving
    // the baseline right by the ascent keeps those tops at x instead of to the left of it.
    p.translate(x + QFontMetrics(f).ascent(), y);
    p.rotate(-90);
    p.drawText(0, 0, text);
  }

 private:
  TFormMain* FMain;
};
}  // namespace

// ---- File dialogs ---------------------------------------------------------------------------

QStringList TShellFileDialogs::OpenProjectFiles(QWidget* parent, const QString& startDir,
                                                const QString& filter) {
  return QFileDialog::getOpenFileNames(parent, "Open", startDir, filter);
}

// An empty result means that the user cancelled, and FileSaveAsProjectExecute treats it so. The
// default suffix completes a name typed without one; the caller checks the suffix again, because
// dialogs installed with SetFileDialogs may return a bare name.
QString TShellFileDialogs::SaveProjectFile(QWidget* parent, const QString& startDir) {
  QFileDialog dialog(parent, "Save As", startDir, "Marelog Binary Project File (*.MGP *.mgp)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("MGP");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString FileDialogFilter(const std::string& filter) {
  const QStringList parts = Q(filter).split('|');
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (QString p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      p = p.trimmed();
      if (p.isEmpty()) continue;
      patterns << p;
      if (p.toLower() != p) patterns << p.toLower();
      if (p.toUpper() != p && p.toLower() != p.toUpper()) patterns << p.toUpper();
    }
    patterns.removeDuplicates();
    // A label that names its patterns ("Marelog Project File (*.MGP)") shows them once.
    QString label = parts[i];
    label.remove(QRegularExpression(R"(\s*\([^()]*\)\s*$)"));
    entries << label + " (" + patterns.join(' ') + ")";
  }
  return entries.join(";;");
}

// ---- Creation ---------------------------------------------------------------------------------

TFormMain::TFormMain(TMainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), FOptions(options) {
  FormMain = this;
  // The analysis windows read the spectra plot mode and the remembered folders from here.
  TMainWindowValues& values = MainWindowValues();
  // The callbacks read Settings when they are called, not now. They can therefore be installed
  // before FormCreate fills it, and they see what the Options dialog changes later. They hold
  // this, which is why the destructor replaces them.
  values.SpectraPlotMode = [this] { return Settings.SpectraPlotMode; };
  values.ReportHeaders = [this] {
    return std::pair{Settings.ReportHeader1, Settings.ReportHeader2};
  };
  // Every report preview reaches the Options dialog, whose Report page holds the header lines.
  ReportPreviewOptionsDialog() = [this](QWidget* parent) {
    TFormOptions dialog(this, parent);
    // FormOptions points to a dialog on the stack, so it may be set only while exec runs and must
    // be cleared before the function returns. Options1Click follows the same pattern.
    FormOptions = &dialog;
    dialog.PageControl1->setCurrentIndex(0);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    FormOptions = nullptr;
    return accepted;
  };
  values.Folder = [this](TRememberedFolderKind k) {
    return DialogFolder(RememberedFolder(Settings, k));
  };
  values.SetFolder = [this](TRememberedFolderKind k, const std::string& folder) {
    RememberedFolder(Settings, k) = folder;
  };
  setObjectName("FormMain");
  setAcceptDrops(true);
  FEMailSender = std::make_shared<TSendmailEMailSender>();
  FFileDialogs = std::make_shared<TShellFileDialogs>();
  FClientArea = new QWidget(this);
  FClientArea->setObjectName("ClientArea");
  MdiArea = new QMdiArea(FClientArea);
  MdiArea->setObjectName("MdiArea");
  MdiArea->setBackground(palette().brush(QPalette::Dark));
  SplitViewLeft = new TSideBar(FClientArea);
  WebBrowser1 = new QTextBrowser(FClientArea);
  WebBrowser1->setObjectName("WebBrowser1");
  WebBrowser1->setOpenExternalLinks(true);
  setCentralWidget(FClientArea);
  FClientArea->installEventFilter(this);
  auto* hint = new TSideBarHintWidget(this, MdiArea->viewport());
  hint->setObjectName("SideBarHint");
  hint->lower();
  MdiArea->viewport()->installEventFilter(this);
  connect(SplitViewLeft, &TSideBar::LayoutChanged, this, &TFormMain::LayoutClientArea);
  connect(MdiArea, &QMdiArea::subWindowActivated, this, &TFormMain::SubWindowActivated);

  TimerAutoHideCalcBar = new QTimer(this);
  TimerAutoHideCalcBar->setInterval(200);
  connect(TimerAutoHideCalcBar, &QTimer::timeout, this, &TFormMain::TimerAutoHideCalcBarTimer);
  TimerCheckUpdates = new QTimer(this);
  TimerCheckUpdates->setInterval(FOptions.UpdateTimerIntervalMs);
  connect(TimerCheckUpdates, &QTimer::timeout, this, &TFormMain::TimerCheckUpdatesTimer);
  PopupMenuRecentFiles = new QMenu(this);
  PopupMenuRecentFiles->setObjectName("PopupMenuRecentFiles");

  // Saved reports open in the report preview; a file that is no report fails to load.
  FReportHandlers.Preview = [this](const std::string& FileName) {
    // Until release the unique_ptr frees the preview when a step throws, and PreviewReportFile
    // turns the exception into its Error flag. After release the window's parent and the
    // delete-on-close attribute take care of it; keeping the unique_ptr as well would free it
    // twice.
    std::unique_ptr<TFormReportPreview> preview =
        TFormReportPreview::OpenReportFile(FileName, this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(Q(FileName));
    preview->show();
    preview.release();  // owned by the main window, freed when closed
    return true;
  };
  // The preview is never shown here: it lives until the print dialog is done and is freed on
  // return. The result is true whatever the user did in that dialog, so with this handler
  // PrintReportFile reports an error only when something throws.
  FReportHandlers.Print = [this](const std::string& FileName) {
    std::unique_ptr<TFormReportPreview> preview =
        TFormReportPreview::OpenReportFile(FileName, this);
    preview->PrintWithDialog();
    return true;
  };
  // The order matters. BuildActions creates the actions that BuildMenus, UpdateWindowActions and
  // BuildSideBar use, and FormCreate fills the recent-file entries that BuildMenus adds. Moving a
  // step forward would make it work on pointers that are not set yet.
  BuildActions();
  BuildMenus();
  UpdateWindowActions();
  BuildSideBar();
  FormCreate();
  // Dialogs of the components reach the help through the hook.
  HelpHook() = [this](QWidget* Caller, const std::string& Page) { ShowHelpPage(Caller, Page); };
}

TFormMain::~TFormMain() {
  // The children outlive this part of the object: nothing they emit may reach it any more, and
  // the focused edit of a component's window loses the focus now without running its check.
  DetachEditExits(this);
  FClientArea->removeEventFilter(this);
  MdiArea->viewport()->removeEventFilter(this);
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  // FormDestroy: an update check still running is waited for and freed.
  TimerCheckUpdates->stop();
  delete ThreadCheckUpdates;
  ThreadCheckUpdates = nullptr;
  // FormSelectTypeOfAnalysis is shared outside this object. Left to Qt, the form would be deleted
  // with the other children while the pointer went on naming it, so it is deleted and cleared
  // here. A form with another parent is left alone.
  if (FormSelectTypeOfAnalysis && FormSelectTypeOfAnalysis->parent() == this) {
    delete FormSelectTypeOfAnalysis;
    FormSelectTypeOfAnalysis = nullptr;
  }
  // The hooks hold this and must not outlive the window. A default-constructed TMainWindowValues
  // drops the callbacks the constructor installed there.
  ReportPreviewOptionsDialog() = nullptr;
  if (FormMain == this) {
    FormMain = nullptr;
    MainWindowValues() = TMainWindowValues();
    HelpHook() = nullptr;
  }
}

std::string TFormMain::ApplicationTitle() const {
  return "Marelog " + FloatToStrGeneral(MarelogVersion);
}

void TFormMain::BuildActions() {
  // The action gets the main window as its direct parent. MergeWindowMenus looks only among direct
  // children for commands that must give up their key to a component window, so an action created
  // with another parent would keep its shortcut and could clash.
  auto make = [this](const char* name, const QString& text, const QKeySequence& key = {}) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
  };
  UseDesktopIconTheme();
  FileNew = make("FileNew", "&New", QKeySequence("Ctrl+N"));
  FileNew->setIcon(ThemeIcon("document-new"));
  FileOpenProject = make("FileOpenProject", "&Open...", QKeySequence("Ctrl+O"));
  FileOpenProject->setIcon(ThemeIcon("document-open"));
  FileSaveProject = make("FileSaveProject", "&Save", QKeySequence("Ctrl+S"));
  FileSaveProject->setIcon(ThemeIcon("document-save"));
  FileSaveAsProject = make("FileSaveAsProject", "Save &As...");
  FileSaveAsProject->setIcon(ThemeIcon("document-save-as"));
  FileClose = make("Close1", "&Close");
  FileClose->setIcon(ThemeIcon("window-close"));
  FileCloseAll = make("CloseAll1", "Close A&ll");
  FileExit = make("FileExit", "E&xit");
  FileExit->setIcon(ThemeIcon("application-exit"));
  EditCut = make("EditCut", "Cu&t", QKeySequence("Ctrl+X"));
  EditCopy = make("EditCopy", "&Copy", QKeySequence("Ctrl+C"));
  EditPaste = make("EditPaste", "&Paste", QKeySequence("Ctrl+V"));
  EditCut->setIcon(ThemeIcon("edit-cut"));
  EditCopy->setIcon(ThemeIcon("edit-copy"));
  EditPaste->setIcon(ThemeIcon("edit-paste"));
  Options = make("Options", "&Options...");
  Options->setIcon(ThemeIcon("preferences-system"));
  MainMenuCalcToolBarAutoHide_AlwaysShow =
      make("MainMenuCalcToolBarAutoHide_AlwaysShow", "Always Show");
  MainMenuCalcToolBarAutoHide_AutoHideText =
      make("MainMenuCalcToolBarAutoHide_AutoHideText", "Auto Hide Text");
  MainMenuCalcToolBarAutoHide_AutoHideTextAndIcons =
      make("MainMenuCalcToolBarAutoHide_AutoHideTextAndIcons", "Auto Hide Text and Icons");
  // An action group is exclusive by default, so checking one of the three modes unchecks the other
  // two. The mode methods rely on this and only ever check their own action.
  auto* group = new QActionGroup(this);
  for (QAction* a :
       {MainMenuCalcToolBarAutoHide_AlwaysShow, MainMenuCalcToolBarAutoHide_AutoHideText,
        MainMenuCalcToolBarAutoHide_AutoHideTextAndIcons}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  // The freedesktop names hold no window arrangements: Cascade shows overlapping windows, the
  // tilings two panes side by side (Tile Vertically) or, turned, one above the other.
  WindowCascade = make("WindowCascade", "&Cascade");
  WindowCascade->setIcon(ThemeIcon("focus-windows"));
  WindowTileHorizontal = make("WindowTileHorizontal", "Tile &Horizontally");
  WindowTileHorizontal->setIcon(QuarterTurnedIcon(ThemeIcon("view-dual")));
  WindowTileVertical = make("WindowTileVertical", "&Tile Vertically");
  WindowTileVertical->setIcon(ThemeIcon("view-dual"));
  WindowMinimizeAll = make("WindowMinimizeAll", "&Minimize All");
  WindowArrange = make("WindowArrange", "&Arrange");
  HelpContents = make("HelpContents", "&Contents", QKeySequence(Qt::Key_F1));
  HelpContents->setIcon(ThemeIcon("help-contents"));
  HelpVelmarWebpage = make("HelpVelmarWebpage", "Velmar Webpage");
  HelpMarelogWebpage = make("HelpMarelogWebpage", "Marelog Webpage");
  HelpBugReport = make("HelpBugReport", "Bug Report / Email Support");
  HelpAbout = make("HelpAbout", "&About...");
  HelpAbout->setIcon(ThemeIcon("help-about"));

  // NewCalcActions is indexed by the kind's numeric value, and the menu, the side bar and
  // RefreshComponentActions look actions up in the same way. A new kind therefore needs a place in
  // that array as well as a row in the table. The lambda copies the kind, because the loop
  // variable is gone when the action fires.
  for (const TComponentInfo& info : ComponentTable()) {
    auto* a = make(info.ActionName, QString("  ") + info.ButtonText);
    a->setProperty("category", "New Calc");
    a->setIcon(InitialsIcon(info.ButtonText));
    const TComponentKind kind = info.Kind;
    connect(a, &QAction::triggered, this, [this, kind] { NewCalcExecute(kind); });
    NewCalcActions[static_cast<std::size_t>(kind)] = a;
  }
  RefreshComponentActions();

  connect(FileNew, &QAction::triggered, this, &TFormMain::FileNewExecute);
  connect(FileOpenProject, &QAction::triggered, this, &TFormMain::FileOpenProjectExecute);
  // The lambda drops the checked flag that triggered carries and calls the method without a
  // sender, which makes it save the active component window. Save As is connected the same way.
  connect(FileSaveProject, &QAction::triggered, this, [this] { FileSaveProjectExecute(); });
  connect(FileSaveAsProject, &QAction::triggered, this, [this] { FileSaveAsProjectExecute(); });
  connect(FileClose, &QAction::triggered, this, &TFormMain::Close1Click);
  connect(FileCloseAll, &QAction::triggered, this, &TFormMain::CloseAll1Click);
  connect(FileExit, &QAction::triggered, this, &QWidget::close);
  connect(EditCut, &QAction::triggered, this, &TFormMain::EditCutExecute);
  connect(EditCopy, &QAction::triggered, this, &TFormMain::EditCopyExecute);
  connect(EditPaste, &QAction::triggered, this, &TFormMain::EditPasteExecute);
  connect(Options, &QAction::triggered, this, &TFormMain::Options1Click);
  connect(MainMenuCalcToolBarAutoHide_AlwaysShow, &QAction::triggered, this,
          &TFormMain::MainMenuCalcToolBarAutoHide_AlwaysShowClick);
  connect(MainMenuCalcToolBarAutoHide_AutoHideText, &QAction::triggered, this,
          &TFormMain::MainMenuCalcToolBarAutoHide_AutoHideTextClick);
  connect(MainMenuCalcToolBarAutoHide_AutoHideTextAndIcons, &QAction::triggered, this,
          &TFormMain::MainMenuCalcToolBarAutoHide_AutoHideTextAndIconsClick);
  connect(WindowCascade, &QAction::triggered, MdiArea, &QMdiArea::cascadeSubWindows);
  connect(WindowTileHorizontal, &QAction::triggered, this, [this] {
    // Windows one above the other, each the full width.
    const auto windows = MdiArea->subWindowList();
    // An empty list has to leave here, as the height is divided by the number of windows. Three
    // windows in 600 pixels get 200 each, at 0, 200 and 400; in 601 pixels the odd one stays free
    // at the foot. Each window is restored first, so that the geometry is given to a normal window
    // and not to a maximised or minimised one.
    if (windows.isEmpty()) return;
    const QRect r = MdiArea->viewport()->rect();
    const int h = r.height() / static_cast<int>(windows.size());
    int y = 0;
    for (QMdiSubWindow* w : windows) {
      w->showNormal();
      w->setGeometry(0, y, r.width(), h);
      y += h;
    }
  });
  connect(WindowTileVertical, &QAction::triggered, this, [this] {
    // The same division as above, applied to the width: two windows in 800 pixels stand at 0 and
    // 400.
    const auto windows = MdiArea->subWindowList();
    if (windows.isEmpty()) return;
    const QRect r = MdiArea->viewport()->rect();
    const int w = r.width() / static_cast<int>(windows.size());
    int x = 0;
    for (QMdiSubWindow* sub : windows) {
      sub->showNormal();
      sub->setGeometry(x, 0, w, r.height());
      x += w;
    }
  });
  connect(WindowMinimizeAll, &QAction::triggered, this, [this] {
    for (QMdiSubWindow* w : MdiArea->subWindowList()) w->showMinimized();
  });
  connect(WindowArrange, &QAction::triggered, this, &TFormMain::ArrangeMinimizedWindows);
  connect(HelpContents, &QAction::triggered, this, &TFormMain::HelpContentsExecute);
  connect(HelpVelmarWebpage, &QAction::triggered, this,
          [] { QDesktopServices::openUrl(QUrl(kMakerWebPage)); });
  connect(HelpMarelogWebpage, &QAction::triggered, this,
          [] { QDesktopServices::openUrl(QUrl(kProductWebPage)); });
  connect(HelpBugReport, &QAction::triggered, this, &TFormMain::HelpBugReportExecute);
  connect(HelpAbout, &QAction::triggered, this, &TFormMain::HelpAboutExecute);
  SetSaveActionsEnabled(false);
}

void TFormMain::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("MenuFile");
  file->addAction(FileNew);
  QMenu* newCalc = file->addMenu("New &Component");
  newCalc->setObjectName("MenuNewCalc");
  newCalc->setToolTipsVisible(true);
  for (const char* category : SideBarCategories()) {
    newCalc->addSection(category);
    // Categories are compared as text, since two equal captions need not share one address.
    // BuildSideBar groups the table in the same way, so menu and side bar show the same components
    // under the same headings.
    for (const TComponentInfo& info : ComponentTable())
      if (std::string_view(info.Category) == category)
        newCalc->addAction(NewCalcActions[static_cast<std::size_t>(info.Kind)]);
  }
  file->addAction(FileOpenProject);
  file->addAction(FileSaveProject);
  file->addAction(FileSaveAsProject);
  file->addAction(FileClose);
  file->addAction(FileCloseAll);
  file->addSeparator();
  // The entries are created once, hidden and without text; LoadMostRecentFilesFromReg fills and
  // shows them whenever the list changes. Each handler captures only its index and looks the path
  // up at the click, so new contents need no new connection.
  for (std::size_t i = 0; i < kRecentProjectCount; ++i) {
    auto* a = new QAction(this);
    a->setObjectName(QString("MainMenuMostRecent%1").arg(i));
    a->setVisible(false);
    connect(a, &QAction::triggered, this, [this, i] { MainMenuMostRecentClick(i); });
    file->addAction(a);
    MainMenuMostRecent[i] = a;
  }
  file->addSeparator();
  file->addAction(FileExit);

  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->addAction(EditCut);
  edit->addAction(EditCopy);
  edit->addAction(EditPaste);

  QMenu* view = menuBar()->addMenu("&View");
  view->addAction(Options);
  QMenu* hide = view->addMenu("Auto Hide Sidebar");
  hide->addAction(MainMenuCalcToolBarAutoHide_AlwaysShow);
  hide->addAction(MainMenuCalcToolBarAutoHide_AutoHideText);
  hide->addAction(MainMenuCalcToolBarAutoHide_AutoHideTextAndIcons);

  QMenu* window = menuBar()->addMenu("&Window");
  window->setObjectName("MenuWindow");
  FWindowMenu = window;
  connect(window, &QMenu::aboutToShow, this, [this, window] {
    // clear deletes the numbered entries, which belong to the menu, but only takes out the window
    // commands, which belong to the main window and are added again below. The menu is rebuilt at
    // each opening, so titles and the check mark are current without following every change.
    window->clear();
    const bool any = !MdiArea->subWindowList().isEmpty();
    UpdateWindowActions();
    for (QAction* a : {WindowCascade, WindowTileHorizontal, WindowTileVertical, WindowMinimizeAll,
                       WindowArrange})
      window->addAction(a);
    if (any) window->addSeparator();
    int n = 0;
    for (QMdiSubWindow* sub : MdiArea->subWindowList()) {
      QAction* a = window->addAction(QString("%1 %2").arg(++n).arg(sub->windowTitle()));
      a->setCheckable(true);
      a->setChecked(sub == MdiArea->currentSubWindow());
      connect(a, &QAction::triggered, this, [this, sub] { MdiArea->setActiveSubWindow(sub); });
    }
  });

  QMenu* help = menuBar()->addMenu("&Help");
  help->addAction(HelpContents);
  help->addAction(HelpVelmarWebpage);
  help->addAction(HelpMarelogWebpage);
  help->addAction(HelpBugReport);
  help->addAction(HelpAbout);

  QToolBar* bar = addToolBar("Tools");
  bar->setObjectName("ToolBar1");
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  bar->setMovable(false);
  bar->addActions({FileNew, FileOpenProject, FileSaveProject});
  bar->addSeparator();
  bar->addActions({EditCut, EditCopy, EditPaste});
  bar->addSeparator();
  bar->addActions({WindowCascade, WindowTileHorizontal, WindowTileVertical});
  bar->addSeparator();
  bar->addAction(Options);
}

void TFormMain::BuildSideBar() {
  for (const char* category : SideBarCategories()) {
    std::vector<QAction*> actions;
    for (const TComponentInfo& info : ComponentTable())
      if (std::string_view(info.Category) == category)
        actions.push_back(NewCalcActions[static_cast<std::size_t>(info.Kind)]);
    // The side bar receives the very actions the New Component menu holds, so enabling one or
    // changing its tooltip in RefreshComponentActions shows in both places.
    SplitViewLeft->AddCategory(category, actions);
  }
  for (QToolButton* b : SplitViewLeft->Buttons()) b->setToolTipDuration(5000);
}

void TFormMain::RefreshComponentActions() {
  for (const TComponentInfo& info : ComponentTable()) {
    QAction* a = NewCalcActions[static_cast<std::size_t>(info.Kind)];
    const bool available = ComponentAvailable(info.Kind);
    a->setEnabled(available);
    a->setToolTip(available ? QString(info.Hint) : QString(kNotAvailableInThisVersion));
  }
}

void TFormMain::FormCreate() {
  // closeEvent stores the settings only while StartOK is true. It stays false until everything
  // below has been read, so that values from an unfinished start never replace the stored ones.
  StartOK = false;
  // Numbers are shown and read with '.' whatever the user's locale.
  QLocale::setDefault(QLocale::c());
  ScaleSideBar(MonitorPixelsPerInch());
  WebBrowser1->hide();
  SetGravityAcc(9.816);
  ExeDir = QCoreApplication::applicationDirPath().toStdString();
  HelpFile = ExeDir + "/help/index.html";
  // No application display name: the platform would append it to every window title, which
  // cuts the titles of message boxes.
  SetPredefinedDefaultSeriesColors();

  {
    auto qs = OpenProgramSettings();
    TQtSettingsStore store(*qs);
    TSettingsReadContext context;
    context.ExeDir = ExeDir;
    context.DefaultWidth = ScaleDimension(1024);
    context.DefaultHeight = ScaleDimension(768);
    context.FolderExists = [](const std::string& dir) { return QDir(Q(dir)).exists(); };
    // When the platform names no documents folder, or names one that does not exist, the home
    // folder takes its place. The closing slash matches the other remembered folders, which are
    // also kept with one.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QDir(documents).exists()) documents = QDir::homePath();
    context.DocumentsDir = documents.toStdString() + "/";
    SettingsWithWrongType.clear();
    Settings = ReadMainWindowSettings(store, context, SettingsWithWrongType);
  }
  ApplyToCoreSettings(Settings, MainSettings());
  ReportLogoSettings().ReportLogoNo = Settings.ReportLogoNo;
  ReportLogoSettings().ProgramDir = ExeDir;
  ReportLogoSettings().AppDataDir = GetMarelogAppDataDir();
  ReadWindowGeometry();

  // This has to follow the reading of Settings, because the ShowRecentOpenedFiles setting decides
  // which entries become visible.
  LoadMostRecentFilesFromReg();
  LoadMostRecentDataFilesFromReg();
  NumberOfProcessors = NumberOfProcessorsFrom(std::thread::hardware_concurrency());
  StartOK = true;

  // The message waits for the event loop, so the constructor finishes before a dialog can open.
  // The text is built now and captured by value.
  if (!SettingsWithWrongType.empty()) {
    const std::string message = WrongSettingsTypeMessage(SettingsWithWrongType);
    QTimer::singleShot(0, this, [message] { UiPrompt().Tell(message, TPromptKind::Warning); });
  }
  // Only a start without arguments looks for updates. TimerCheckUpdatesTimer then polls the thread
  // until it reports that it has finished; without arguments being absent, ThreadCheckUpdates is
  // not created and the timer is not started here.
  if (FOptions.StartedWithoutArguments) {
    ThreadCheckUpdates =
        new TThreadCheckUpdates(Q(Settings.UpdateCheckAddress), FOptions.UpdateReadTimeoutMs);
    TimerCheckUpdates->start();
  }
}

// Size and place are set before the state, so that a maximised window has its stored normal
// geometry to return to. State 1 is normal and 2 minimised; every other value, including the 0
// that closeEvent writes for maximised, opens maximised. A stored size below 100 is raised to 100.
void TFormMain::ReadWindowGeometry() {
  resize(std::max(100, Settings.FormWidth), std::max(100, Settings.FormHeight));
  move(Settings.FormLeft, Settings.FormTop);
  switch (Settings.WindowState) {
    case 1:
      setWindowState(Qt::WindowNoState);
      break;
    case 2:
      setWindowState(Qt::WindowMinimized);
      break;
    default:
      setWindowState(Qt::WindowMaximized);
      break;
  }
}

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window gets a show event each time it reappears, for instance after being hidden. The flag
  // is set before FormShow runs, so the side-bar mode is applied once and the screenChanged
  // connection is not doubled.
  if (!FShownOnce) {
    FShownOnce = true;
    FormShow();
  }
}

void TFormMain::FormShow() {
  setWindowTitle(Q(ApplicationTitle()));
  ApplySideBarMode(Settings.CoolBar2AutoHide);
  // The native window handle is missing until the window has been created, which is why the
  // connection is made here and not in the constructor. Moving the window to a screen of another
  // resolution then rescales the side bar.
  if (QWindow* w = windowHandle()) {
    connect(w, &QWindow::screenChanged, this, [this](QScreen* screen) {
      if (screen) ScaleSideBar(qRound(screen->logicalDotsPerInch()));
    });
  }
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // The component windows see that the program closes (a window that waits for its work closes
  // the program again when the work is done).
  setProperty("marelogClosing", true);
  const bool closed = CloseAll();
  setProperty("marelogClosing", false);
  // One component window that stays open keeps the whole program open, and nothing is stored in
  // that case.
  if (!closed) {
    event->ignore();
    return;
  }
  TimerAutoHideCalcBar->stop();
  if (StartOK) {
    // Minimised is tested first, because a window minimised from the maximised state can carry
    // both flags. For either state the normal geometry is stored, not the screen-filling or hidden
    // one, so the next start has an ordinary size to restore. An invalid rectangle leaves the
    // earlier values in place.
    if (isMinimized())
      Settings.WindowState = 2;
    else if (isMaximized())
      Settings.WindowState = 0;
    else
      Settings.WindowState = 1;
    const QRect bounds = (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
    if (bounds.isValid()) {
      Settings.FormWidth = bounds.width();
      Settings.FormHeight = bounds.height();
      Settings.FormLeft = bounds.left();
      Settings.FormTop = bounds.top();
    }
    Settings.Gravity = GravityAcc.load();
    auto qs = OpenProgramSettings();
    TQtSettingsStore store(*qs);
    WriteMainWindowSettings(store, Settings);
    qs->sync();
    SaveMostRecentDataFilesToReg();
  }
  event->accept();
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  // CreateMDIChild installs this filter on each subwindow. A resize with no mouse button down
  // comes from the program, and the window is then kept inside the area; while the user drags an
  // edge, the check stays out of the way. No branch swallows an event: all of them end in the base
  // class.
  if (event->type() == QEvent::Resize && QApplication::mouseButtons() == Qt::NoButton)
    if (auto* sub = qobject_cast<QMdiSubWindow*>(watched); sub && sub->mdiArea() == MdiArea)
      KeepSubWindowInArea(sub, MdiArea->viewport()->size());
  if (watched == FClientArea && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    LayoutClientArea();
  if (watched == MdiArea->viewport() && event->type() == QEvent::Resize) {
    if (auto* hint =
            MdiArea->viewport()->findChild<QWidget*>("SideBarHint", Qt::FindDirectChildrenOnly))
      hint->setGeometry(0, 0, ScaleDimension(40), MdiArea->viewport()->height());
  }
  return QMainWindow::eventFilter(watched, event);
}

// The area gives up only the docked width, while the bar is drawn at its shown width. With 1000
// pixels, 48 docked and 250 shown, the area runs from 48 to 1000 and the bar covers its first 202
// pixels, so the bar must be raised. The lower bound of 0 keeps a very narrow window from
// producing a negative width.
void TFormMain::LayoutClientArea() {
  const QRect r = FClientArea->rect();
  const int docked = SplitViewLeft->DockedWidth();
  MdiArea->setGeometry(docked, 0, std::max(0, r.width() - docked), r.height());
  SplitViewLeft->setGeometry(0, 0, SplitViewLeft->ShownWidth(), r.height());
  SplitViewLeft->raise();
  WebBrowser1->setGeometry(MdiArea->geometry());
  if (WebBrowser1->isVisible()) WebBrowser1->raise();
  if (auto* hint =
          MdiArea->viewport()->findChild<QWidget*>("SideBarHint", Qt::FindDirectChildrenOnly)) {
    hint->setVisible(Settings.CoolBar2AutoHide == 2);
    hint->update();
  }
}

// ---- Services ---------------------------------------------------------------------------------

std::int32_t TFormMain::MonitorPixelsPerInch() const {
  const QScreen* s = screen();
  if (!s) s = QGuiApplication::primaryScreen();
  // The result is at least 1, and 96 when there is no screen at all, so callers can scale with it
  // without testing for zero.
  return s ? std::max(1, qRound(s->logicalDotsPerInch())) : 96;
}

std::int32_t TFormMain::ScaleDimension(std::int32_t Size) const {
  return ScaleToPPI(Size, MonitorPixelsPerInch());
}

// The leading :: selects the free function. Without it the call would find this method again and
// never return.
void TFormMain::AppendComment(const std::string& Text, std::string& Comments) const {
  ::AppendComment(Text, Comments);
}

void TFormMain::SetPredefinedDefaultSeriesColors() {
  const auto& c = PredefinedDefaultSeriesColors();
  DefaultSeriesColors.assign(c.begin(), c.end());
}

void TFormMain::ChartAddSeries(QCPAbstractPlottable* Sender) const {
  if (!Sender || DefaultSeriesColors.empty() || !Sender->parentPlot()) return;
  // The series is expected to be in its plot already, so the count includes it and the first
  // series gets index 0. With 10 colours the tenth series takes index 9 and the eleventh starts
  // again at 0. A missing series, plot or colour list leaves the pen unchanged.
  const int n = Sender->parentPlot()->plottableCount();
  const std::size_t count = DefaultSeriesColors.size();
  const std::size_t index = static_cast<std::size_t>(std::max(0, n - 1)) % count;
  QPen pen = Sender->pen();
  pen.setColor(ColorOf(DefaultSeriesColors[index]));
  Sender->setPen(pen);
}

void TFormMain::SendEMail(const std::string& ToAddress, const std::string& Subject,
                          const std::vector<std::string>& Body, bool& Error) {
  Error = false;
  if (!FEMailSender) {
    Error = true;
    return;
  }
  FEMailSender->SendEMail(ToAddress, Subject, Body, Error);
}

void TFormMain::SetEMailSender(std::shared_ptr<TEMailSender> sender) {
  FEMailSender = sender ? std::move(sender) : std::make_shared<TSendmailEMailSender>();
}

void TFormMain::SetFileDialogs(std::shared_ptr<TShellFileDialogs> dialogs) {
  // A null argument brings back the standard dialogs. The open and save commands use the pointer
  // without testing it, so it must never become null.
  FFileDialogs = dialogs ? std::move(dialogs) : std::make_shared<TShellFileDialogs>();
}

void TFormMain::SetReportFileHandlers(TReportFileHandlers handlers) {
  FReportHandlers = std::move(handlers);
}

void TFormMain::SetDataFileDetector(std::function<bool(const std::string&)> detector) {
  FDataFileDetector = std::move(detector);
}

bool TFormMain::IsDataFile(const std::string& FileName) const {
  if (FDataFileDetector) return FDataFileDetector(FileName);
  // A data file of any kind, decided from its content.
  bool marelog1 = false, marelogAscii = false, marelogBinary = false, catman = false;
  bool sampleFreq = false, ascii = false, kvx = false, kvxByMarelog = false, replay = false;
  // Detection gets settings of its own, built from the current ones, so the shared MainSettings()
  // stays untouched by a mere question about a file. A reader that throws counts as a no. Of the
  // nine flags only the four in the return line decide the answer.
  TMainSettings core;
  ApplyToCoreSettings(Settings, core);
  try {
    DetectDataFileFormat(FileName, marelog1, marelogAscii, marelogBinary, catman, sampleFreq, ascii,
                         kvx, kvxByMarelog, replay, core);
  } catch (const std::exception&) {
    return false;
  }
  return ascii || marelogBinary || kvx || replay;
}

TFormSelectTypeOfAnalysis* TFormMain::SelectTypeOfAnalysis() {
  if (!FormSelectTypeOfAnalysis) FormSelectTypeOfAnalysis = new TFormSelectTypeOfAnalysis(this);
  return FormSelectTypeOfAnalysis;
}

// ---- Components and side bar ---------------------------------------------------------------

std::vector<TComponentWindow*> TFormMain::ComponentWindows() const {
  std::vector<TComponentWindow*> windows;
  // A closed subwindow can stay in the list until Qt deletes it, so windows that report themselves
  // closed are left out. CloseAll counts on this to see its progress, and creation order makes
  // "first" and "last" in the callers mean oldest and newest.
  for (QMdiSubWindow* sub : MdiArea->subWindowList(QMdiArea::CreationOrder))
    if (auto* w = qobject_cast<TComponentWindow*>(sub->widget()); w && !w->IsClosed())
      windows.push_back(w);
  return windows;
}

TComponentWindow* TFormMain::ActiveComponentWindow() const {
  // The current subwindow is still known when the area has no active one, for instance while
  // another window has the focus. Commands therefore still find their target then.
  if (QMdiSubWindow* sub = MdiArea->currentSubWindow())
    if (auto* w = qobject_cast<TComponentWindow*>(sub->widget()); w && !w->IsClosed()) return w;
  return nullptr;
}

TComponentWindow* TFormMain::CreateMDIChild(TComponentKind kind, const std::string& Name) {
  TComponentWindow* w = CreateComponentWindow(kind);
  if (!w) return nullptr;
  w->SetProjectFileName(Name);
  // A window opened while the active one is maximised opens maximised in its place, with its
  // own fitted size to go back to.
  QMdiSubWindow* active = MdiArea->activeSubWindow();
  const bool maximised = active && active->isMaximized();
  QMdiSubWindow* sub = MdiArea->addSubWindow(w);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->show();
  if (sub->isMaximized()) sub->showNormal();
  FitSubWindow(sub, w, MdiArea->viewport()->size());
  // Whatever the window does later (rows shown, a project read) keeps it inside the area.
  sub->installEventFilter(this);
  MdiArea->setActiveSubWindow(sub);
  if (maximised && !sub->isMaximized()) sub->showMaximized();
  SetSaveActionsEnabled(true);
  return w;
}

TComponentWindow* TFormMain::NewCalcExecute(TComponentKind kind) {
  // Data acquisition goes its own way because only one such window may exist. The other kinds may
  // be opened any number of times, each under the placeholder name until it is saved.
  if (kind == TComponentKind::DataAcquisition) return DataAcquistitionExecute();
  if (!ComponentAvailable(kind)) {
    UiPrompt().Tell(std::string(ComponentInfo(kind).ButtonText) + ": " + kNotAvailableInThisVersion,
                    TPromptKind::Information);
    return nullptr;
  }
  return CreateMDIChild(kind, kNonameProject);
}

TComponentWindow* TFormMain::DataAcquistitionExecute() {
  // An open window is brought to the front and returned, so a result that is not null may be a
  // window that already existed.
  for (TComponentWindow* w : ComponentWindows())
    if (w->Kind() == TComponentKind::DataAcquisition) {
      UiPrompt().Tell("Only one instance of Data Acquisition allowed", TPromptKind::Information);
      if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        MdiArea->setActiveSubWindow(sub);
      return w;
    }
  if (!ComponentAvailable(TComponentKind::DataAcquisition)) {
    UiPrompt().Tell(std::string("Data Acquisition: ") + kNotAvailableInThisVersion,
                    TPromptKind::Information);
    return nullptr;
  }
  return CreateMDIChild(TComponentKind::DataAcquisition, kNonameProject);
}

void TFormMain::ScaleSideBar(std::int32_t PixelsPerInch) {
  // The value is kept for the mode methods and the hover test, which must use the scale the bar
  // was built with. A compact width of 0 means that the bar has no compact strip, as in the Always
  // Show mode; rescaling must leave that 0 alone or a strip would appear.
  FSideBarPPI = PixelsPerInch;
  const TSideBarSizes sizes = SideBarSizesForPPI(PixelsPerInch);
  SplitViewLeft->SetOpenedWidth(sizes.OpenWidth);
  if (SplitViewLeft->CompactWidth() > 0) SplitViewLeft->SetCompactWidth(sizes.CompactWidth);
  SplitViewLeft->SetButtonSize(sizes.ButtonWidth, sizes.ButtonHeight);
}

// A new project is a new component window: New opens the component side bar with the focus on
// its first button and says so, so that the command always shows what to do next.
void TFormMain::FileNewExecute() {
  SplitViewLeft->SetOpened(true);
  const auto& buttons = SplitViewLeft->Buttons();
  const auto first = std::find_if(buttons.begin(), buttons.end(),
                                  [](QToolButton* b) { return b->isVisible() && b->isEnabled(); });
  if (first != buttons.end()) (*first)->setFocus(Qt::ShortcutFocusReason);
  statusBar()->showMessage("Choose a component in the side bar to start a new project", 10000);
}

void TFormMain::Close1Click() {
  if (ComponentWindows().empty()) return;
  if (QMdiSubWindow* sub = MdiArea->currentSubWindow()) sub->close();
}

void TFormMain::CloseAll1Click() { CloseAll(); }

// The stored mode runs through the same methods as the menu, so bar, timer and check mark agree.
// setChecked does not emit triggered, so marking the action there does not start the method a
// second time. An unknown mode leaves the bar as it is.
void TFormMain::ApplySideBarMode(std::int32_t mode) {
  switch (mode) {
    case 0:
      MainMenuCalcToolBarAutoHide_AlwaysShowClick();
      break;
    case 1:
      MainMenuCalcToolBarAutoHide_AutoHideTextClick();
      break;
    case 2:
      MainMenuCalcToolBarAutoHide_AutoHideTextAndIconsClick();
      break;
    default:
      break;
  }
}

void TFormMain::MainMenuCalcToolBarAutoHide_AlwaysShowClick() {
  Settings.CoolBar2AutoHide = 0;
  MainMenuCalcToolBarAutoHide_AlwaysShow->setChecked(true);
  TimerAutoHideCalcBar->stop();
  SplitViewLeft->SetCompactWidth(0);
  SplitViewLeft->SetDisplayMode(TSideBar::TDisplayMode::Docked);
  SplitViewLeft->SetCloseStyle(TSideBar::TCloseStyle::Collapse);
  SplitViewLeft->SetOpened(true);
  LayoutClientArea();
}

void TFormMain::MainMenuCalcToolBarAutoHide_AutoHideTextClick() {
  Settings.CoolBar2AutoHide = 1;
  MainMenuCalcToolBarAutoHide_AutoHideText->setChecked(true);
  TimerAutoHideCalcBar->start();
  SplitViewLeft->SetDisplayMode(TSideBar::TDisplayMode::Overlay);
  SplitViewLeft->SetCloseStyle(TSideBar::TCloseStyle::Collapse);
  SplitViewLeft->SetOpened(true);
  // Lets the events of the opened overlay run before the bar is turned into a docked compact
  // strip. Anything pending can run here, including a tick of the hide timer started above, so the
  // state set before this line must already be consistent.
  QCoreApplication::processEvents();
  // The 5 is added after scaling, so it stays 5 pixels on every screen while the 43 grows with the
  // resolution.
  SplitViewLeft->SetCompactWidth(ScaleToPPI(43, FSideBarPPI) + 5);
  SplitViewLeft->SetDisplayMode(TSideBar::TDisplayMode::Docked);
  SplitViewLeft->SetCloseStyle(TSideBar::TCloseStyle::Compact);
  SplitViewLeft->SetOpened(false);
  LayoutClientArea();
}

void TFormMain::MainMenuCalcToolBarAutoHide_AutoHideTextAndIconsClick() {
  // Has to be set before LayoutClientArea at the end, which shows the vertical hint only while
  // this value is 2.
  Settings.CoolBar2AutoHide = 2;
  MainMenuCalcToolBarAutoHide_AutoHideTextAndIcons->setChecked(true);
  TimerAutoHideCalcBar->start();
  SplitViewLeft->SetCompactWidth(ScaleToPPI(43, FSideBarPPI) + 5);
  SplitViewLeft->SetDisplayMode(TSideBar::TDisplayMode::Overlay);
  SplitViewLeft->SetCloseStyle(TSideBar::TCloseStyle::Collapse);
  SplitViewLeft->SetOpened(false);
  LayoutClientArea();
}

void TFormMain::TimerAutoHideCalcBarTimer() {
  // Polling the cursor also works over component windows, which receive their own mouse events.
  // The bar is left alone while another program or dialog is active, or while the main window
  // itself holds the focus.
  if (!isActiveWindow() || QApplication::focusWidget() == this) return;
  SideBarHoverAt(FClientArea->mapFromGlobal(QCursor::pos()));
}

void TFormMain::SideBarHoverAt(const QPoint& p) {
  const TSideBarHover decision =
      SideBarHoverDecision(SplitViewLeft->Opened(), p.x(), p.y(), FClientArea->height(),
                           SplitViewLeft->OpenedWidth(), FSideBarPPI);
  if (decision == TSideBarHover::Open) SplitViewLeft->SetOpened(true);
  // A bar that holds the keyboard focus (File > New gives it to its first button) stays open
  // until the focus leaves it, wherever the cursor is.
  if (decision == TSideBarHover::Close && !SplitViewLeft->isAncestorOf(QApplication::focusWidget()))
    SplitViewLeft->SetOpened(false);
}

void TFormMain::ArrangeMinimizedWindows() {
  // Minimised windows line up along the foot of the client area, left to right and upwards when
  // a row is full; open windows stay where they are.
  const QRect area = MdiArea->viewport()->rect();
  // y is the lower edge of the current row. QRect::bottom is one less than top plus height, hence
  // the added 1: in an area 600 high bottom is 599 and the first row ends at 600.
  int x = 0, y = area.bottom() + 1;
  int rowHeight = 0;
  for (QMdiSubWindow* sub : MdiArea->subWindowList()) {
    if (!sub->isMinimized()) continue;
    const QSize size = sub->size();
    // In an area 500 wide, minimised windows of 200 stand at 0 and 200; the third would end at
    // 600, so it starts a new row above, raised by the tallest window of the full one. The test
    // for x > 0 lets a window wider than the area have a row of its own without first skipping an
    // empty one.
    if (x > 0 && x + size.width() > area.width()) {
      x = 0;
      y -= rowHeight;
      rowHeight = 0;
    }
    rowHeight = std::max(rowHeight, size.height());
    sub->move(x, y - size.height());
    x += size.width();
  }
}

void TFormMain::UpdateWindowActions() {
  // The window commands (menu and tool bar) act while component windows exist.
  const bool any = !MdiArea->subWindowList().isEmpty();
  for (QAction* a :
       {WindowCascade, WindowTileHorizontal, WindowTileVertical, WindowMinimizeAll, WindowArrange})
    a->setEnabled(any);
}

void TFormMain::SubWindowActivated(QMdiSubWindow* window) {
  UpdateWindowActions();
  // The area passes null when its last active window is deactivated. Saving is then disabled and
  // the merged menus are taken out, the same as for a window that is already closing.
  auto* w = window ? qobject_cast<TComponentWindow*>(window->widget()) : nullptr;
  SetSaveActionsEnabled(w != nullptr && !w->IsClosed());
  MergeWindowMenus(w != nullptr && !w->IsClosed() ? w : nullptr);
}

void TFormMain::MergeWindowMenus(TComponentWindow* Window) {
  // The menus belong to the component windows and may have gone with them; a QPointer turns null
  // in that case and is skipped.
  for (const QPointer<QMenu>& m : FMergedMenus)
    if (m) menuBar()->removeAction(m->menuAction());
  FMergedMenus.clear();
  // Keys of the main window's own commands that the previous window's menus took come back.
  static const char* const kSuspendedKey = "MarelogSuspendedShortcut";
  const QList<QAction*> own = findChildren<QAction*>(Qt::FindDirectChildrenOnly);
  // Suspended keys have to come back before the next window's menus are compared. Otherwise the
  // comparison would see empty shortcuts, miss a clash and later bring back a key that the new
  // window uses. Writing an invalid variant removes the mark, so a key is restored once.
  for (QAction* a : own) {
    const QVariant key = a->property(kSuspendedKey);
    if (!key.isValid()) continue;
    a->setShortcut(key.value<QKeySequence>());
    a->setProperty(kSuspendedKey, QVariant());
  }
  if (!Window || !FWindowMenu) return;
  for (QMenu* m : Window->WindowMenus()) {
    if (!m) continue;
    // A window's shortcuts act while the focus is in it: two windows' F5 never clash.
    for (QAction* a : m->actions()) {
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      // Two commands on one key would leave the key doing nothing: while the window's menus are
      // merged, its command takes the key.
      if (a->shortcut().isEmpty()) continue;
      // If a window's menu uses Ctrl+N, FileNew stores that key in its property and gives it up
      // until the next call. Commands of the main window that the menu itself contains keep their
      // keys, since they would otherwise be disarmed by their own entry.
      for (QAction* mine : own)
        if (mine->shortcut() == a->shortcut() && !m->actions().contains(mine)) {
          mine->setProperty(kSuspendedKey, QVariant::fromValue(mine->shortcut()));
          mine->setShortcut(QKeySequence());
        }
    }
    menuBar()->insertAction(FWindowMenu->menuAction(), m->menuAction());
    FMergedMenus.emplace_back(m);
  }
}

void TFormMain::SetSaveActionsEnabled(bool enabled) {
  FileSaveProject->setEnabled(enabled);
  FileSaveAsProject->setEnabled(enabled);
}

// ---- Opening and saving -----------------------------------------------------------------------

std::string TFormMain::DialogFolder(const std::string& Remembered,
                                    const TComponentWindow* Window) const {
  // A remembered folder counts only once it differs from the factory one. Until then the folder of
  // the window's first data file is preferred, taken from the given window or else the active one.
  // If that folder does not exist either, the remembered value is returned as it is, possibly
  // empty.
  if (!Remembered.empty() && Remembered != Settings.FactoryFolder) return Remembered;
  if (!Window) Window = ActiveComponentWindow();
  const std::string first = Window ? Window->FirstDataFile() : std::string();
  if (!first.empty()) {
    // A zip member's folder is the archive's ("archive.zip\member.dat").
    const QFileInfo file(Q(first.substr(0, first.find('\\'))));
    if (file.absoluteDir().exists()) return file.absolutePath().toStdString() + "/";
  }
  return Remembered;
}

void TFormMain::FileOpenProjectExecute() {
  TFormSelectTypeOfAnalysis* select = SelectTypeOfAnalysis();
  select->Files.clear();
  // While this is false, Marelog3ExecuteMacro drops the lines it is given, so no command file
  // opens behind the dialog. The small guard object sets it back to true on every way out of the
  // function, exceptions included.
  FMacroHandlerAttached = false;
  struct TReattach {
    bool& flag;
    ~TReattach() { flag = true; }
  } reattach{FMacroHandlerAttached};
  const QStringList names = FFileDialogs->OpenProjectFiles(
      this, Q(DialogFolder(Settings.DefaultProjectsDir)),
      FileDialogFilter(ProjectOpenDialogFilter(Settings.UsedFileMask)));
  if (!names.isEmpty()) {
    Settings.DefaultProjectsDir = QFileInfo(names.first()).absolutePath().toStdString() + "/";
    // ShowQueue is called once, after all files have been tried, so the data files of one
    // selection are dealt with together. Clearing the queue at the top keeps leftovers of an
    // earlier command out of it.
    for (const QString& name : names) FileOpen(name.toStdString());
  }
  select->ShowQueue();
}

void TFormMain::WMDropFiles(const std::vector<std::string>& FileNames) {
  for (const std::string& name : FileNames) FileOpen(name);
  SelectTypeOfAnalysis()->ShowQueue();
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
  std::vector<std::string> names;
  // Addresses that are not local files are skipped; a drop of web links alone ends in an empty
  // list.
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) names.push_back(url.toLocalFile().toStdString());
  }
  event->acceptProposedAction();
  WMDropFiles(names);
}

void TFormMain::FileOpen(const std::string& FileName) {
  if (!IsAcceptableCommandFile(FileName)) {
    UiPrompt().Tell("Cannot open file " + FileName, TPromptKind::Error);
    return;
  }
  // Error from OpenProject means only that the file is no project. A project that is unavailable,
  // refused or declined counts as handled: it is not tried as a data file, and its name enters the
  // recent list. A data file leaves before that list is reached. The suffix test ignores case, so
  // "run.qrp" is tried as a report too.
  bool Error = false;
  OpenProject(FileName, Error);
  const QString upperExt = QFileInfo(Q(FileName)).suffix().toUpper();
  if (Error && upperExt == "QRP") PreviewReportFile(FileName, Error);
  if (Error) {
    if (IsDataFile(FileName))
      SelectTypeOfAnalysis()->Files.push_back(FileName);
    else
      UiPrompt().Tell("Unsupported file type selected", TPromptKind::Error);
    return;
  }
  UpdateRegistryMostRecentFiles(FileName);
}

TFormMain::TOpenOutcome TFormMain::OpenProjectOutcome(const std::string& FileName) {
  const TProjectType probe = DetectProjectFormatAndType(FileName);
  // A negative format and a type that no component handles give the same answer, which lets
  // FileOpen go on to try the file as something else.
  if (probe.ProjectFormat < 0) return TOpenOutcome::NotProject;
  const std::optional<TComponentKind> kind = ComponentOfProjectType(probe.ProjectType);
  if (!kind) return TOpenOutcome::NotProject;
  const TComponentInfo& info = ComponentInfo(*kind);
  if (!ComponentAvailable(*kind)) {
    UiPrompt().Tell(std::string(info.ButtonText) + ": " + kNotAvailableInThisVersion,
                    TPromptKind::Information);
    return TOpenOutcome::Unavailable;
  }
  // The open copy: the last window of this component showing the same file, whatever the
  // spelling of its path.
  TComponentWindow* open = nullptr;
  for (TComponentWindow* w : ComponentWindows())
    if (w->Kind() == *kind && w->ProjectFileName() != kNonameProject &&
        SameFilePath(w->ProjectFileName(), FileName))
      open = w;
  if (open) {
    const TPromptAnswer answer = UiPrompt().Ask(
        "The Project: " + FileName +
            " is already open\r\rDo you want to reopen it without saving your changes?",
        TPromptKind::Information, TPromptButtons::YesNo);
    if (answer != TPromptAnswer::Yes) return TOpenOutcome::Declined;
    // Set before closing, because the user has just agreed to lose the changes. The pending events
    // are handled before a new window for the same file is created.
    open->CloseWithoutSave = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) sub->close();
    QCoreApplication::processEvents();
  }
  // This test comes after the reopen question on purpose: reopening the acquisition project that
  // is already open has closed its window by now, so only a different one can still stand in the
  // way.
  if (*kind == TComponentKind::DataAcquisition)
    for (TComponentWindow* w : ComponentWindows())
      if (w->Kind() == TComponentKind::DataAcquisition) {
        UiPrompt().Tell(
            "Only one instance of Data Acquisition allowed. You have to close the open data "
            "acquisition project before you can open this project",
            TPromptKind::Information);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
          MdiArea->setActiveSubWindow(sub);
        return TOpenOutcome::Refused;
      }
  TComponentWindow* w = CreateMDIChild(*kind, FileName);
  if (!w) return TOpenOutcome::Unavailable;
  try {
    w->OpenProject(FileName, probe.ProjectFormat);
    // A reader can flag its window for closing instead of throwing, and such a window is not
    // marked as saved.
    if (!w->CloseWithoutSave) w->MarkProjectSaved();
  } catch (const std::exception& e) {
    // A reader should report its own failure; one that lets an error escape is handled alike.
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    // The flag lets the half-read window close without asking about changes. The outcome is still
    // Opened: the file was recognised as a project and the user has seen the error, so a second
    // message about its type would mislead.
    w->CloseWithoutSave = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
  }
  return TOpenOutcome::Opened;
}

void TFormMain::OpenProject(const std::string& FileName, bool& Error) {
  Error = OpenProjectOutcome(FileName) == TOpenOutcome::NotProject;
}

bool TFormMain::PreviewReportFile(const std::string& FileName, bool& Error) {
  // Starts as an error, so a missing handler is reported like a failed one. The main window is
  // disabled while the report loads, and both macro lines and the update offer wait for it to be
  // enabled again; the catch makes sure that the enabling line is reached when a report cannot be
  // read.
  Error = true;
  if (!FReportHandlers.Preview) return false;
  setEnabled(false);
  try {
    Error = !FReportHandlers.Preview(FileName);
  } catch (const std::exception&) {
    Error = true;
  }
  setEnabled(true);
  return !Error;
}

bool TFormMain::PrintReportFile(const std::string& FileName, bool& Error) {
  Error = true;
  if (!FReportHandlers.Print) return false;
  try {
    Error = !FReportHandlers.Print(FileName);
  } catch (const std::exception&) {
    Error = true;
  }
  return !Error;
}

bool TFormMain::CloseAll() {
  // With three windows n starts at 3. A pass lowers it to 2 and closes the oldest; if that works,
  // 2 windows equal n and the loop goes on down to 0. If the user keeps the window, 3 are left
  // against n = 2, the loop ends and the result is false.
  std::size_t n = ComponentWindows().size();
  // Each pass either removes a window (n falls with it) or stops.
  while (!ComponentWindows().empty() && ComponentWindows().size() == n) {
    --n;
    TComponentWindow* first = ComponentWindows().front();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(first->parentWidget()))
      sub->close();
    else
      first->close();
    QCoreApplication::processEvents();
  }
  return ComponentWindows().empty();
}

bool TFormMain::FileSaveProjectExecute(TComponentWindow* Sender) {
  TComponentWindow* w = Sender ? Sender : ActiveComponentWindow();
  if (!w) return false;
  const std::string& name = w->ProjectFileName();
  // A project without a file of its own goes to Save As, which then does all the remaining work,
  // including the recent list.
  if (name.empty() || name == kNonameProject) return FileSaveAsProjectExecute(w);
  // ESaveDeclined ends quietly and has to be caught ahead of the general handler, which shows a
  // message. In both cases the window is not marked as saved, and false tells the caller so.
  try {
    w->SaveProject(name, 0);
  } catch (const ESaveDeclined&) {
    return false;
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    return false;
  }
  w->MarkProjectSaved();
  UpdateRegistryMostRecentFiles(name);
  return true;
}

bool TFormMain::FileSaveAsProjectExecute(TComponentWindow* Sender) {
  TComponentWindow* w = Sender ? Sender : ActiveComponentWindow();
  if (!w) return false;
  FMacroHandlerAttached = false;
  // A saved project is offered its own folder; a new one the last used or its data files' folder.
  const std::string& own = w->ProjectFileName();
  // A name without a separator holds no folder, so the remembered or data folder is offered. The
  // window is passed along so that its own data files count, even if another window is active.
  const std::string start = own.find_first_of("/\\") != std::string::npos
                                ? QFileInfo(Q(own)).absolutePath().toStdString() + "/"
                                : DialogFolder(Settings.DefaultProjectsDir, w);
  QString chosen = FFileDialogs->SaveProjectFile(this, Q(start));
  FMacroHandlerAttached = true;
  if (chosen.isEmpty()) return false;
  if (QFileInfo(chosen).suffix().isEmpty()) chosen += ".MGP";
  const std::string name = chosen.toStdString();
  try {
    w->SaveProject(name, 0);
  } catch (const ESaveDeclined&) {
    return false;
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    return false;
  }
  // The window takes the new name only after the file has been written. A failed or declined save
  // keeps the old name, so the next Save still goes to the old file.
  w->SetProjectFileName(name);
  w->MarkProjectSaved();
  Settings.DefaultProjectsDir = QFileInfo(chosen).absolutePath().toStdString() + "/";
  // The saved project is one the user works with: it heads the recent list at once.
  UpdateRegistryMostRecentFiles(name);
  return true;
}

// ---- Recent files -------------------------------------------------------------------------

namespace {
constexpr const char* kRecentProjectsGroup = "MostRecentFiles";
constexpr const char* kRecentDataFilesGroup = "MostRecentDataFiles";

TRecentProjects ReadRecentProjects(TSettingsStore& store) {
  TRecentProjects entries;
  // The entries are stored as File0, File1 and so on. A missing one stays empty in its slot
  // instead of closing the gap, and the wrong-type flag is not passed on.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    bool wrong = false;
    entries[i] = ReadStoredText(store, kRecentProjectsGroup, "File" + std::to_string(i), wrong);
  }
  return entries;
}
}  // namespace

void TFormMain::UpdateRegistryMostRecentFiles(const std::string& FileName) {
  {
    auto qs = OpenProgramSettings();
    TQtSettingsStore store(*qs);
    // The list is read from the store again, not taken from the menu, so entries that another
    // running copy has written are kept. Keys of empty slots are removed, or an old path would
    // come back at the next reading. The inner block ends before the menu is refreshed, so that
    // the refresh reads what was just written.
    TRecentProjects entries = ReadRecentProjects(store);
    UpdateMostRecentFiles(entries, FileName);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const QString key = QString("%1/File%2").arg(kRecentProjectsGroup).arg(i);
      if (entries[i])
        store.WriteText(kRecentProjectsGroup, "File" + std::to_string(i), *entries[i]);
      else
        qs->remove(key);
    }
    qs->sync();
  }
  LoadMostRecentFilesFromReg();
}

void TFormMain::LoadMostRecentFilesFromReg() {
  auto qs = OpenProgramSettings();
  TQtSettingsStore store(*qs);
  const TRecentProjects entries = ReadRecentProjects(store);
  const auto visible = VisibleRecentProjects(entries, Settings.ShowRecentOpenedFiles);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    QAction* item = MainMenuMostRecent[i];
    if (visible[i]) {
      // The caption is made for display only. The unchanged path goes into the action's data, and
      // MainMenuMostRecentClick reads it from there.
      item->setText(PlainCaption(RecentProjectCaption(i, *entries[i])));
      item->setData(Q(*entries[i]));
    }
    item->setVisible(visible[i]);
  }
}

void TFormMain::MainMenuMostRecentClick(std::size_t index) {
  if (index >= MainMenuMostRecent.size()) return;
  const std::string name = MainMenuMostRecent[index]->data().toString().toStdString();
  // The file may have been deleted or moved since it was listed, so its existence is tested at the
  // click. Opening goes through FileOpen and is treated like any other file.
  if (QFileInfo::exists(Q(name)))
    FileOpen(name);
  else
    UiPrompt().Tell("The file: " + name + " no longer exists!", TPromptKind::Error);
}

void TFormMain::AddRecentFile(const std::string& FileName) {
  // Changes the list in memory and its popup menu. The store is written by closeEvent, so
  // additions last beyond the session only after a regular close.
  AddRecentDataFile(FRecentDataFiles, FileName);
  PopupMenuRecentFiles->clear();
  for (const std::string& f : FRecentDataFiles) PopupMenuRecentFiles->addAction(PlainCaption(f));
}

void TFormMain::LoadMostRecentDataFilesFromReg() {
  auto qs = OpenProgramSettings();
  TQtSettingsStore store(*qs);
  qs->beginGroup(kRecentDataFilesGroup);
  const qsizetype stored = qs->childKeys().size();
  qs->endGroup();
  FRecentDataFiles.clear();
  // The number of keys is only an upper limit, since reading stops at the first gap. With File0,
  // File1 and File3 stored, the limit is 3, File2 is missing and the list ends with two entries.
  for (qsizetype i = 0; i < stored; ++i) {
    bool wrong = false;
    auto v = ReadStoredText(store, kRecentDataFilesGroup, "File" + std::to_string(i), wrong);
    if (!v) break;
    FRecentDataFiles.push_back(*v);
  }
  PopupMenuRecentFiles->clear();
  for (const std::string& f : FRecentDataFiles) PopupMenuRecentFiles->addAction(PlainCaption(f));
}

void TFormMain::SaveMostRecentDataFilesToReg() {
  auto qs = OpenProgramSettings();
  TQtSettingsStore store(*qs);
  for (std::size_t i = 0; i < FRecentDataFiles.size(); ++i)
    store.WriteText(kRecentDataFilesGroup, "File" + std::to_string(i), FRecentDataFiles[i]);
  qs->sync();
}

// ---- Commands --------------------------------------------------------------------------------

void TFormMain::Marelog3ExecuteMacro(const QStringList& Msg) {
  if (!FMacroHandlerAttached) return;
  auto ready = [this] { return isEnabled() && QApplication::activeModalWidget() == nullptr; };
  if (ready()) {
    ExecuteMacroLines(Msg);
    return;
  }
  // Wait for the window to be ready, at most 100 times 100 ms, then carry the lines out anyway;
  // the window keeps answering meanwhile.
  auto* wait = new QTimer(this);
  wait->setInterval(100);
  auto tries = std::make_shared<int>(0);
  connect(wait, &QTimer::timeout, this, [this, wait, tries, ready, Msg] {
    // If the window never becomes ready, the first 99 ticks return and the 100th, after about ten
    // seconds, runs the lines. The counter is shared because it has to last from tick to tick. The
    // timer belongs to the window, so it cannot fire after the window has gone.
    if (++*tries < 100 && !ready()) return;
    wait->stop();
    wait->deleteLater();
    ExecuteMacroLines(Msg);
  });
  wait->start();
}

void TFormMain::ExecuteMacroLines(const QStringList& Msg) {
  TFormSelectTypeOfAnalysis* select = SelectTypeOfAnalysis();
  for (const QString& qline : Msg) {
    const TParsedCommand cmd = ParseCommandLine(qline.toStdString());
    if (cmd.Command == TShellCommand::None) continue;
    const std::string& file = cmd.FileName;
    if (!IsAcceptableCommandFile(file)) {
      UiPrompt().Tell("The file: " + file + " does not exist or is not a regular file",
                      TPromptKind::Error);
      // A view request without its file ends the whole batch, and ShowQueue is not reached. For
      // the other commands only the one line is skipped.
      if (cmd.Command == TShellCommand::ProjectViewReport) return;
      continue;
    }
    bool Error = false;
    switch (cmd.Command) {
      case TShellCommand::DataFileOpen:
        // Only queued here; the form gets all data files of the batch at the end.
        select->Files.push_back(file);
        break;
      case TShellCommand::ProjectOpen:
        OpenProject(file, Error);
        if (Error)
          UiPrompt().Tell("The file: " + file + " is not a valid Marelog project",
                          TPromptKind::Error);
        break;
      case TShellCommand::ProjectViewReport: {
        OpenProject(file, Error);
        if (Error) {
          UiPrompt().Tell("The file: " + file + " is not a valid Marelog project",
                          TPromptKind::Error);
          return;
        }
        // OpenProject returns no window, so the active one is used, and it may be null. When the
        // report is not ready, the user is asked and a yes only starts the calculation; the
        // preview is not opened from here afterwards.
        TComponentWindow* w = ActiveComponentWindow();
        if (w && (w->Kind() == TComponentKind::ReflectionAnalysis ||
                  w->Kind() == TComponentKind::TimeSeriesAnalysis)) {
          if (w->ReportPreviewEnabled()) {
            w->PreviewReport();
          } else if (UiPrompt().Ask(
                         "You can not view the report before the calculation is done!\r\r"
                         "Should I start the calculation now?",
                         TPromptKind::Error, TPromptButtons::YesNo) == TPromptAnswer::Yes) {
            w->StartCalculation();
          }
        }
        break;
      }
      case TShellCommand::ReportView:
        PreviewReportFile(file, Error);
        if (Error)
          UiPrompt().Tell("The file: " + file + " is not a valid Marelog report",
                          TPromptKind::Error);
        break;
      case TShellCommand::ReportPrint:
        PrintReportFile(file, Error);
        if (Error)
          UiPrompt().Tell("The file: " + file + " is not a valid Marelog report",
                          TPromptKind::Error);
        break;
      case TShellCommand::None:
        break;
    }
  }
  select->ShowQueue();
}

void TFormMain::RegisterFileTypes() {
  for (const std::string& ext : AssociationExtensions(Settings.AssociateFileMask)) {
    // The try block stands inside the loop, so an extension that fails is reported and the
    // remaining ones are still registered.
    try {
      TFileType type;
      type.SetFileExtension(ext);
      type.SetFileDescription("Marelog3 Data File");
      type.SetOpenWith(QCoreApplication::applicationFilePath().toStdString());
      type.SetUseDDE(true);
      type.SetOpenAction("Open Data File in Marelog3");
      type.SetOpenActionDescription("&Open Data File in Marelog3");
      type.SetDDETopic("Marelog3");
      type.SetDDEMessage("[DataFileOpen(%1)]");
      type.DataHome = FileTypesDataHome;
      type.Register();
    } catch (const std::exception& e) {
      UiPrompt().Tell("Failed to register Marelog3 with " + ext + " files\rReason: " + e.what() +
                          "\r\rException Raised In Registering Filetypes",
                      TPromptKind::Error);
    }
  }
}

// ---- Edit and Help -----------------------------------------------------------------------------

namespace {
template <typename T>
T* FocusedOf(QWidget* w) {
  // Looks at the widget and at most two of its parents. That is enough for a cell editor: its
  // parent is the viewport, and the parent of that is the grid itself.
  for (int depth = 0; w && depth < 3; ++depth, w = w->parentWidget())
    if (auto* t = qobject_cast<T*>(w)) return t;
  return nullptr;
}
}  // namespace

void TFormMain::EditCopyExecute() {
  QWidget* focus = QApplication::focusWidget();
  // A line edit comes first, so an editor open inside a grid cell copies its own text and not the
  // grid's selection. Paste keeps the same order.
  if (auto* edit = qobject_cast<QLineEdit*>(focus))
    edit->copy();
  else if (auto* list = FocusedOf<TSortListView>(focus))
    list->CopySelctedToClipBoard(false);
  else if (auto* grid = FocusedOf<TVelmarStringGrid>(focus))
    grid->CopySelctedToClipBoard(false);
}

void TFormMain::EditPasteExecute() {
  QWidget* focus = QApplication::focusWidget();
  if (auto* edit = qobject_cast<QLineEdit*>(focus))
    edit->paste();
  else if (auto* grid = FocusedOf<TVelmarStringGrid>(focus))
    grid->PasteFromClipBoard();
}

void TFormMain::EditCutExecute() {
  if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) edit->cut();
}

namespace {

// The anchor of the page for the focused control: the object name of the control or of the
// nearest of its parents inside Window that the page names (a trailing row number dropped, so
// the gauge rows share one anchor).
QString HelpAnchorFor(QWidget* Focus, QWidget* Window, const QString& PageText) {
  for (QWidget* w = Focus; w && w != Window->parentWidget(); w = w->parentWidget()) {
    QString name = w->objectName();
    // The first pass tries the full name, the second the name without its trailing digits:
    // "EditGauge12" is looked up as it is and then as "EditGauge". If neither is in the page, the
    // search moves to the parent, and the last widget tried is Window itself.
    for (int pass = 0; pass < 2 && !name.isEmpty(); ++pass) {
      if (PageText.contains("name=\"" + name + "\"")) return name;
      while (!name.isEmpty() && name.back().isDigit()) name.chop(1);
    }
  }
  return {};
}

}  // namespace

void TFormMain::HelpContentsExecute() {
  // F1 in a component window opens its page at the control that has the focus.
  TComponentWindow* w = ActiveComponentWindow();
  // Without a component window the page is empty, and ShowHelpPage then shows just the viewer.
  ShowHelpPage(w, w ? ComponentHelpPage(w->Kind()) : std::string());
}

void TFormMain::ShowHelpPage(QWidget* Caller, const std::string& Page) {
  if (!QFileInfo::exists(Q(HelpFile))) {
    UiPrompt().Tell("The help file " + HelpFile + " was not found", TPromptKind::Error);
    return;
  }
  QUrl target;
  const QString page = Q(Page);
  // "page.html#place" is split into the file "page.html" and the anchor "place". If the page is
  // empty or cannot be read, target stays invalid and the viewer opens without being sent
  // anywhere.
  const QString file = QFileInfo(Q(HelpFile)).dir().filePath(page.section('#', 0, 0));
  QFile f(file);
  if (!page.isEmpty() && f.open(QIODevice::ReadOnly)) {
    target = QUrl::fromLocalFile(file);
    QString anchor = page.section('#', 1);
    QWidget* focus = QApplication::focusWidget();
    // The focus counts only when it lies inside the caller. An anchor found for the focused
    // control then takes precedence over the one given in Page, as it is the more exact.
    if (Caller && focus && Caller->window() == focus->window() &&
        (Caller == focus || Caller->isAncestorOf(focus))) {
      const QString found = HelpAnchorFor(focus, Caller, QString::fromUtf8(f.readAll()));
      if (!found.isEmpty()) anchor = found;
    }
    if (!anchor.isEmpty()) target.setFragment(anchor);
  }
  // A modal window blocks every other window: its help opens in a viewer of its own.
  QWidget* modal = Caller ? Caller->window() : nullptr;
  if (modal && !modal->isModal() && modal->windowModality() == Qt::NonModal) modal = nullptr;
  QPointer<TFormHelp>& viewer = modal ? FDialogHelpWindow : FHelpWindow;
  if (viewer && modal && viewer->parentWidget() != modal) viewer->close();
  if (!viewer) {
    viewer = new TFormHelp(modal ? modal : static_cast<QWidget*>(this));
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // A dialog that stays on top would cover a viewer that does not.
    if (modal && modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
      viewer->setWindowFlag(Qt::WindowStaysOnTopHint);
    // The contents page is loaded first, even if a target follows. The viewer's Contents button
    // goes to the browser's home, which is the first page it was given.
    viewer->ShowPage(Q(HelpFile));
  }
  viewer->show();
  if (target.isValid()) viewer->ShowUrl(target);
  viewer->raise();
  viewer->activateWindow();
}

TFormHelp* TFormMain::HelpWindow() const { return FHelpWindow.data(); }
TFormHelp* TFormMain::DialogHelpWindow() const { return FDialogHelpWindow.data(); }

void TFormMain::HelpBugReportExecute() {
  if (UiPrompt().Ask(
          std::string("If you have found a bug or need support please send an e-mail to: ") +
              kSupportEMail,
          TPromptKind::Information, TPromptButtons::OKCancel) != TPromptAnswer::OK)
    return;
  QUrl mail(QString("mailto:") + kSupportEMail);
  // The subject is encoded because it holds spaces and brackets. The desktop's mail program sends
  // the message, not FEMailSender.
  mail.setQuery("subject=" +
                QUrl::toPercentEncoding(
                    Q("Marelog " + FloatToStrGeneral(MarelogVersion) + " (x64) support needed")));
  QDesktopServices::openUrl(mail);
}

void TFormMain::HelpAboutExecute() {
  TFormAbout about(this);
  about.exec();
}

void TFormMain::Options1Click() {
  TFormOptions dialog(this);
  FormOptions = &dialog;
  dialog.exec();
  FormOptions = nullptr;
}

// ---- Update check -----------------------------------------------------------------------------

void TFormMain::TimerCheckUpdatesTimer() {
  if (!ThreadCheckUpdates) {
    TimerCheckUpdates->stop();
    return;
  }
  // The results may be read only after the flag is set; the acquire load keeps the reads below
  // from moving ahead of it. Until then each tick returns and the window stays responsive.
  if (!ThreadCheckUpdates->ThreadFinished.load(std::memory_order_acquire)) return;
  TimerCheckUpdates->stop();
  const bool newer =
      ThreadCheckUpdates->SuccesfullyChecked &&
      IsNewerVersion(ThreadCheckUpdates->NewestVersionStr.toStdString(), MarelogVersion);
  // The text is copied because the thread object is deleted next. The flag can be set shortly
  // before the thread really ends, and a QThread must not be destroyed while it runs, hence the
  // wait.
  const std::string version = ThreadCheckUpdates->NewestVersionStr.toStdString();
  ThreadCheckUpdates->wait();
  delete ThreadCheckUpdates;
  ThreadCheckUpdates = nullptr;
  if (!newer) return;
  OfferUpdateWhenReady(version);
}

void TFormMain::OfferUpdateWhenReady(const std::string& version) {
  // The question waits until no modal dialog or start-up state would be interrupted.
  if (!isEnabled() || QApplication::activeModalWidget()) {
    // Each try schedules the next one itself. The timer is tied to this window, so the chain ends
    // when the window is destroyed.
    QTimer::singleShot(100, this, [this, version] { OfferUpdateWhenReady(version); });
    return;
  }
  OfferUpdate(version);
}

void TFormMain::OfferUpdate(const std::string& NewestVersionStr) {
  try {
    WebBrowser1->setHtml("<p>Loading the change log...</p>");
    WebBrowser1->setGeometry(MdiArea->geometry());
    WebBrowser1->show();
    WebBrowser1->raise();
    if (!FChangeLogFetcher) FChangeLogFetcher = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(Q(Settings.ChangeLogAddress))};
    request.setTransferTimeout(FOptions.UpdateReadTimeoutMs);
    QNetworkReply* reply = FChangeLogFetcher->get(request);
    QPointer<QTextBrowser> browser = WebBrowser1;
    // The change log arrives while the question below is open, since the modal dialog runs an
    // event loop. A late or failed reply does no harm: the loading text stays, or the text goes to
    // a hidden browser. At most 1 << 20 = 1048576 bytes are shown.
    connect(reply, &QNetworkReply::finished, this, [reply, browser] {
      if (browser && reply->error() == QNetworkReply::NoError)
        browser->setHtml(QString::fromUtf8(reply->read(1 << 20)));
      reply->deleteLater();
    });
    const TPromptAnswer answer = UiPrompt().Ask(
        "Newer version of Marelog available\r\rDownload new version " + NewestVersionStr + " ?",
        TPromptKind::Information, TPromptButtons::YesNoCancel);
    if (answer == TPromptAnswer::Yes) QDesktopServices::openUrl(QUrl(Q(Settings.SetupAddress)));
  } catch (...) {
    // A failed offer shows nothing; the program goes on.
  }
  // Reached after every answer and after an exception, so the browser does not stay in front of
  // the component windows.
  WebBrowser1->hide();
}
