/*
 * Lets the user build an ordered list of data files from single files, zip archives and whole
 * folders. Chosen names pass through AddSingleFileAllowCompressed or the folder search to
 * AddSingleFile, which has the file described and appends it to FileList. FileList is the master
 * and the visible rows are rebuilt from it after each change; only a click on a column header goes
 * the other way, when TakeRowOrderFromView copies the sorted order back. A member of an archive is
 * named as the archive path, a backslash and the member name, and several steps depend on that
 * backslash. The functions at the end run the dialog for a caller or use it unseen to turn names
 * into a list.
 */
#include "datafiles/forms/form_add_file.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <filesystem>

#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_kvx_dtx_info.h"
#include "datafiles/zip_members.h"
#include "types/main_settings.h"
#include "types/rounding.h"
#include "ui/forms/help_host.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Holds, in column 0 of a row, the position in FileList that the row was built from; it travels
// with the row when the view is sorted.
constexpr int kRowIndexRole = Qt::UserRole + 1;

// Both separators count, so the archive member "sub/run.dat" gives "run.dat"; a path without a
// separator is returned whole.
std::string NamePart(const std::string& path) {
  const std::size_t pos = path.find_last_of("/\\");
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Only Cancel is connected here. What OK does is left to the code that opens the dialog, through
// the pointer handed back.
void AddOkCancel(QDialog* dialog, QVBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton("OK", dialog);
  ok->setObjectName("ButtonOK");
  cancel = new QPushButton("Cancel", dialog);
  cancel->setObjectName("ButtonCancel");
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
}

}  // namespace

// ---- Folder tree ----------------------------------------------------------------------------

TFolderTree::TFolderTree(QWidget* parent) : QTreeView(parent), FModel(new QFileSystemModel(this)) {
  FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  FModel->setRootPath(QDir::rootPath());
  setModel(FModel);
  // A file system model also has columns for size, type and date; only the name in column 0 is
  // kept.
  for (int c = 1; c < FModel->columnCount(); ++c) hideColumn(c);
  setHeaderHidden(true);
}

// Returns false and leaves the current selection alone when the folder is empty, missing or
// unknown to the model.
bool TFolderTree::SelectFolder(const std::string& Folder) {
  const QString path = QString::fromStdString(Folder);
  // The empty path needs its own test, because QDir takes it as the current directory, which would
  // exist.
  if (path.isEmpty() || !QDir(path).exists()) return false;
  const QModelIndex index = FModel->index(QDir(path).absolutePath());
  if (!index.isValid()) return false;
  setCurrentIndex(index);
  scrollTo(index);
  return true;
}

// The result ends with a slash, so "/data" gives "/data/" while the root "/" is not doubled. It is
// empty when nothing is selected, which callers must check.
std::string TFolderTree::SelectedFolder() const {
  const QModelIndex index = currentIndex();
  if (!index.isValid()) return {};
  std::string path = FModel->filePath(index).toStdString();
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

TFormBrowseDir::TFormBrowseDir(QWidget* parent) : QDialog(parent) {
  setObjectName("FormBrowseDir");
  setWindowTitle("Browse...");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  ShellTreeView = new TFolderTree(this);
  layout->addWidget(ShellTreeView, 1);
  AddOkCancel(this, layout, ButtonOK, ButtonCancel);
  resize(360, 420);
}

TFormAddDirectory::TFormAddDirectory(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName("FormAddDirectory");
  setWindowTitle("Add Directory...");
  // The dialog deletes itself once closed, so a caller must read its controls before that and may
  // not keep a plain pointer to it.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  ShellTreeView = new TFolderTree(this);
  layout->addWidget(ShellTreeView, 1);
  CheckBoxRecursive = new QCheckBox("Recurse subdirectories", this);
  CheckBoxRecursive->setObjectName("CheckBoxRecursive");
  CheckBoxRecursive->setChecked(true);
  CheckBoxSearchCompressedFiles = new QCheckBox("Search in compressed files", this);
  CheckBoxSearchCompressedFiles->setObjectName("CheckBoxSearchCompressedFiles");
  CheckBoxSearchCompressedFiles->setChecked(true);
  layout->addWidget(CheckBoxRecursive);
  layout->addWidget(CheckBoxSearchCompressedFiles);
  AddOkCancel(this, layout, ButtonOK, ButtonCancel);
  resize(360, 460);
}

// Restores the folder and the recursion box that ButtonAddDirOKClick stored. A stored folder that
// no longer exists is ignored, as SelectFolder then changes nothing.
void TFormAddDirectory::FormShow() {
  auto settings = HostOpenSettings();
  settings->beginGroup("AddFilesSetup");
  const std::string dir = settings->value("Directory").toString().toStdString();
  if (!dir.empty()) ShellTreeView->SelectFolder(dir);
  // The box is touched only when a value was stored; otherwise it keeps the checked state from the
  // constructor. The box for compressed files is not stored and starts out checked in each new
  // dialog.
  if (settings->contains("RecursiveDirectory")) {
    CheckBoxRecursive->setChecked(settings->value("RecursiveDirectory").toBool());
  }
  settings->endGroup();
}

// The stored values are loaded before the dialog appears, and again at each show, so a recursion
// choice made before showing it can be overwritten.
void TFormAddDirectory::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

// CustomizeWindowHint drops the default title bar buttons, as the window is closed by the code
// that runs the search.
TFormAddDirProgress::TFormAddDirProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint) {
  setObjectName("FormAddDirProgress");
  setWindowTitle("Adding files in directory...");
  setAttribute(Qt::WA_DeleteOnClose);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  LabelProgress = new QLabel("Looking for data files in directory", this);
  LabelProgress->setObjectName("LabelProgress");
  GaugeProgressFiles = new QProgressBar(this);
  GaugeProgressFiles->setObjectName("GaugeProgressFiles");
  GaugeProgressFiles->setRange(0, 100);
  GaugeProgressFiles->setValue(0);
  layout->addWidget(LabelProgress);
  layout->addWidget(GaugeProgressFiles);
  resize(420, 150);
}

// ---- Add files dialog -----------------------------------------------------------------------

TFormAddFile::TFormAddFile(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName("FormAddFile");
  setWindowTitle("Files...");
  setModal(true);
  AddHelpKey(this, "datafiles.html#top");
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumWidth(450);

  ListViewFiles = new TSortListView(this);
  ListViewFiles->setObjectName("ListViewFiles");
  ListViewFiles->Sorted = true;
  ListViewFiles->SetColumns(DataFileListColumns());
  // After the list view has sorted its rows, the two vectors follow the new row order.
  connect(ListViewFiles->header(), &QHeaderView::sectionClicked, this,
          [this](int) { TakeRowOrderFromView(); });

  ActionAddFile = new QAction("File", this);
  ActionAddFile->setShortcut(QKeySequence("Ctrl+F"));
  ActionAddDirectory = new QAction("Directory", this);
  ActionAddDirectory->setShortcut(QKeySequence("Ctrl+Alt+D"));
  ActionRemoveSelected = new QAction("Selected", this);
  ActionRemoveSelected->setShortcut(QKeySequence("Ctrl+R"));
  ActionRemoveAll = new QAction("All", this);
  ActionRemoveAll->setShortcut(QKeySequence("Ctrl+Alt+R"));
  ActionMoveUp = new QAction("Move Selected Files Up", this);
  ActionMoveUp->setShortcut(QKeySequence("Ctrl+U"));
  ActionMoveDown = new QAction("Move Selected Files Down", this);
  ActionMoveDown->setShortcut(QKeySequence("Ctrl+D"));
  for (QAction* a : {ActionAddFile, ActionAddDirectory, ActionRemoveSelected, ActionRemoveAll,
                     ActionMoveUp, ActionMoveDown}) {
    // The shortcuts work while the focus is in this dialog or one of its children. For that
    // context to apply, the actions must be added to the dialog itself, not just to the popup
    // menus.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
  }
  connect(ActionAddFile, &QAction::triggered, this, &TFormAddFile::ActionAddFileExecute);
  connect(ActionAddDirectory, &QAction::triggered, this, &TFormAddFile::ActionAddDirectoryExecute);
  connect(ActionRemoveSelected, &QAction::triggered, this,
          &TFormAddFile::ActionRemoveSelectedExecute);
  connect(ActionRemoveAll, &QAction::triggered, this, &TFormAddFile::ActionRemoveAllExecute);
  connect(ActionMoveUp, &QAction::triggered, this, &TFormAddFile::ActionMoveUpExecute);
  connect(ActionMoveDown, &QAction::triggered, this, &TFormAddFile::ActionMoveDownExecute);

  PopupMenuAdd = new QMenu(this);
  PopupMenuAdd->addAction(ActionAddFile);
  PopupMenuAdd->addAction(ActionAddDirectory);
  PopupMenuRemove = new QMenu(this);
  PopupMenuRemove->addAction(ActionRemoveSelected);
  PopupMenuRemove->addAction(ActionRemoveAll);

  ButtonAdd = new QPushButton("Add", this);
  ButtonAdd->setObjectName("ButtonAdd");
  ButtonRemove = new QPushButton("Remove", this);
  ButtonRemove->setObjectName("ButtonRemove");
  BitBtnMoveUp = new QToolButton(this);
  BitBtnMoveUp->setObjectName("BitBtnMoveUp");
  BitBtnMoveUp->setArrowType(Qt::UpArrow);
  // setDefaultAction copies the action's text and tooltip to the button, so the button's own
  // tooltip and the icon-only style are set after it; the style keeps the long text from showing
  // beside the arrow.
  BitBtnMoveUp->setDefaultAction(ActionMoveUp);
  BitBtnMoveUp->setToolTip("Move Selected Files Up");
  BitBtnMoveDown = new QToolButton(this);
  BitBtnMoveDown->setObjectName("BitBtnMoveDown");
  BitBtnMoveDown->setArrowType(Qt::DownArrow);
  BitBtnMoveDown->setDefaultAction(ActionMoveDown);
  BitBtnMoveDown->setToolTip("Move Selected Files Down");
  BitBtnMoveUp->setToolButtonStyle(Qt::ToolButtonIconOnly);
  BitBtnMoveDown->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // OK is not connected in this constructor, unlike Cancel; RunAddFileDialog connects it to its
  // Take callback.
  ButtonOK = new QPushButton("OK", this);
  ButtonOK->setObjectName("ButtonOK");
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonCancel->setObjectName("ButtonCancel");
  connect(ButtonAdd, &QPushButton::clicked, this, &TFormAddFile::ButtonAddClick);
  connect(ButtonRemove, &QPushButton::clicked, this, &TFormAddFile::ButtonRemoveClick);
  connect(ButtonCancel, &QPushButton::clicked, this, &TFormAddFile::ButtonCancelClick);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonAdd);
  buttons->addWidget(ButtonRemove);
  buttons->addStretch(1);
  buttons->addWidget(BitBtnMoveDown);
  buttons->addWidget(BitBtnMoveUp);
  buttons->addStretch(1);
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ListViewFiles, 1);
  layout->addLayout(buttons);
  resize(760, 420);

  // Kept as a replaceable function so that a test can answer the chooser without a blocking exec.
  ExecDirectoryChooser = [](TFormAddDirectory* chooser) { chooser->exec(); };
}

TFormAddFile::~TFormAddFile() = default;

void TFormAddFile::showEvent(QShowEvent* event) {
  ListViewFiles->AdjustColumnWidthOfListView();
  QDialog::showEvent(event);
}

// Cancel comes through here too, since it calls close(), so the formats looked at are those of the
// current list whether or not it was taken over.
void TFormAddFile::closeEvent(QCloseEvent* event) {
  std::vector<std::string> formats;
  for (const auto& p : FileTestParameters) formats.push_back(p.FormatDataFile);
  // The box outlives this dialog, which closes now: it belongs to the window that opened it.
  ShowKVXDTXInfoIfNeeded(formats, parentWidget());
  QDialog::closeEvent(event);
}

// Replaces the whole list; the empty vector passed to RebuildRows means that no row is selected.
void TFormAddFile::SetFiles(const TDynamicVectorDataFileTestParameters& Files) {
  InitDataFileList(FileList, Files);
  RebuildRows({});
}

// One flag per visible row. Rows and FileList positions agree after RebuildRows and after
// TakeRowOrderFromView, so the flags can be handed to the list functions as they are.
std::vector<bool> TFormAddFile::SelectedRows() const {
  std::vector<bool> selected(static_cast<std::size_t>(ListViewFiles->topLevelItemCount()), false);
  for (int r = 0; r < ListViewFiles->topLevelItemCount(); ++r) {
    selected[static_cast<std::size_t>(r)] = ListViewFiles->topLevelItem(r)->isSelected();
  }
  return selected;
}

// Throws all rows away and builds them again from the list, so the selection has to be read before
// the call and passed in. The vector may be shorter than the list: rows beyond its end stay
// unselected.
void TFormAddFile::RebuildRows(const std::vector<bool>& selected) {
  ListViewFiles->clear();
  for (std::size_t i = 0; i < FileList.Count(); ++i) {
    QTreeWidgetItem* item = ListViewFiles->AddRow(DataFileRowCells(FileTestParameters[i]));
    item->setData(0, kRowIndexRole, static_cast<int>(i));
    for (int c = 1; c < item->columnCount(); ++c) item->setTextAlignment(c, Qt::AlignCenter);
    if (i < selected.size() && selected[i]) item->setSelected(true);
  }
  ListViewFiles->AdjustColumnWidthOfListView();
  ListViewFiles->viewport()->update();
}

// Entry r of the order is the old position of the file now shown in row r. If a, b, c is sorted to
// c, b, a, the rows carry 2, 1, 0 and the list is reordered by that.
void TFormAddFile::TakeRowOrderFromView() {
  std::vector<std::int32_t> order;
  for (int r = 0; r < ListViewFiles->topLevelItemCount(); ++r) {
    order.push_back(ListViewFiles->topLevelItem(r)->data(0, kRowIndexRole).toInt());
  }
  // If rows and files do not match in number, the order cannot describe the list, which is then
  // left as it was.
  if (order.size() != FileList.Count()) return;
  ReorderDataFiles(FileList, order);
  for (int r = 0; r < ListViewFiles->topLevelItemCount(); ++r) {
    // The rows are numbered anew from 0, because the next sort must refer to the order just taken
    // over and not to the one before it.
    ListViewFiles->topLevelItem(r)->setData(0, kRowIndexRole, r);
  }
}

// The name is set once more after the description, so the entry carries the name that was asked
// for, whatever the describer wrote there. The gamma type is needed only for the call and is
// dropped.
void TFormAddFile::FindFileFormat(const std::string& FileName,
                                  TDataFileTestParameters& TestParameters) {
  std::int32_t gammaType = -1;
  HostDescribeFile(FileName, TestParameters, gammaType);
  TestParameters.FileName = FileName;
}

void TFormAddFile::AddFileToListView(const TDataFileTestParameters& TestParameters,
                                     bool& AllReadyInList) {
  AppendDataFile(FileList, TestParameters, AllReadyInList);
  if (AllReadyInList) return;
  // The view still shows the rows from before the append: with three rows and a fourth file the
  // vector has three flags, so the old selection survives and the new row is unselected.
  std::vector<bool> selected = SelectedRows();
  RebuildRows(selected);
}

// Reports through its two flags and shows no message, which lets a folder search count failures
// while a single choice announces them. An exception from the description passes through to the
// caller.
void TFormAddFile::AddSingleFile(const std::string& FileNameToAdd, bool& InValid,
                                 bool& AllReadyInList) {
  InValid = false;
  AllReadyInList = false;
  TDataFileTestParameters P;
  P.FileName = FileNameToAdd;
  FindFileFormat(FileNameToAdd, P);
  // A file without channels enters neither the list nor the recent files.
  if (P.TotalChanNo < 1) {
    InValid = true;
    return;
  }
  AddFileToListView(P, AllReadyInList);
  // Reached for a file already in the list as well, which therefore still moves to the front of
  // the recent files.
  HostAddRecentFile(FileNameToAdd);
}

// The flags are dropped because the call below shows its own messages. Exceptions are not caught
// here, so one ends the loop and the remaining names are not added.
void TFormAddFile::AddFilesAllowCompressed(const std::vector<std::string>& Files) {
  for (const std::string& f : Files) {
    bool invalid = false, listed = false;
    AddSingleFileAllowCompressed(f, invalid, listed);
  }
}

// A plain file is added directly and an archive is expanded into its members. For an archive the
// flags describe the last member added, and members without channels are passed over without a
// message.
void TFormAddFile::AddSingleFileAllowCompressed(const std::string& FileNameToAdd, bool& InValid,
                                                bool& AllReadyInList) {
  InValid = false;
  AllReadyInList = false;
  if (!IsZipArchive(FileNameToAdd)) {
    AddSingleFile(FileNameToAdd, InValid, AllReadyInList);
    // A file the user named is not left out without a word.
    if (InValid) {
      std::error_code ec;
      // The size is asked only for a regular file, and the error code is looked at last, after
      // both calls could have set it. A file that is missing therefore gets the general message,
      // not the one for an empty file.
      const bool empty = std::filesystem::is_regular_file(FileNameToAdd, ec) &&
                         std::filesystem::file_size(FileNameToAdd, ec) == 0 && !ec;
      UiPrompt().Tell("The file: " + FileNameToAdd +
                          (empty ? " is empty" : " holds no data channels that can be read"),
                      TPromptKind::Error);
    }
    return;
  }
  TDynamicVectorString members;
  // Only members that match the registered data file mask are listed, which is why an archive full
  // of other files leads to the hint about file extensions.
  ListDataFilesInZip(FileNameToAdd, MainSettings().UsedFileMask, members, MainSettings());
  if (members.empty()) {
    UiPrompt().Tell(
        "No file with extension registered as datafile in Marelog found in zip archive. Add file "
        "extension in Options->File Formats before it can be used inside zip",
        TPromptKind::Information);
    return;
  }
  for (const auto& member : members) {
    // The backslash marks where the archive path ends, and folders inside the archive are dropped:
    // "sub/run.dat" in "/data/a.zip" becomes "/data/a.zip\run.dat".
    AddSingleFile(FileNameToAdd + "\\" + NamePart(member), InValid, AllReadyInList);
  }
}

void TFormAddFile::ButtonAddClick() { PopupMenuAdd->popup(QCursor::pos()); }
void TFormAddFile::ButtonRemoveClick() { PopupMenuRemove->popup(QCursor::pos()); }
void TFormAddFile::ButtonCancelClick() { close(); }

// Runs an add action with OK disabled; a header reader's error ends the action with its message.
void TFormAddFile::RunAddAction(const std::function<void()>& action) {
  ButtonOK->setEnabled(false);
  try {
    action();
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
  // Reached after an error and after an early return inside the action too, so a cancelled or
  // failed add cannot leave OK disabled.
  ButtonOK->setEnabled(true);
}

void TFormAddFile::ActionAddFileExecute() {
  RunAddAction([this] {
    const TMainSettings& s = MainSettings();
    // The folder of the files listed, else the one last used.
    std::string start = s.DefaultDataFilesDir;
    // The name is cut at the backslash to get from an archive member to the archive:
    // "/data/a.zip\run.dat" gives "/data/a.zip" and the start folder "/data/". Without a backslash
    // find returns npos and the whole name is kept.
    if (!FileTestParameters.empty()) {
      const std::string& first = FileTestParameters.front().FileName;
      const std::filesystem::path folder =
          std::filesystem::path(first.substr(0, first.find('\\'))).parent_path();
      std::error_code ec;
      // A listed file may lie in a folder that is gone by now; then the start stays at the folder
      // last used.
      if (!folder.empty() && std::filesystem::is_directory(folder, ec))
        start = FolderWithSeparator(first.substr(0, first.find('\\')));
    }
    const QStringList files = HostChooseFiles(
        this, "Open", QString::fromStdString(start),
        QtFileDialogFilter(DataFileOpenDialogFilter(s.UsedFileMask, s.AllFileMask)));
    // A cancelled chooser returns an empty list, and the remembered folder stays unchanged.
    if (files.isEmpty()) return;
    // Stored before the files are read, so the folder is remembered even when none of them can be
    // added.
    HostSetDefaultDataFilesDir(FolderWithSeparator(files.front().toStdString()));
    for (const QString& f : files) {
      bool invalid = false, already = false;
      AddSingleFileAllowCompressed(f.toStdString(), invalid, already);
    }
  });
}

// The chooser's OK handler does the whole search and runs while ExecDirectoryChooser is still
// active; this method only opens the chooser and tidies up afterwards.
void TFormAddFile::ActionAddDirectoryExecute() {
  ButtonOK->setEnabled(false);
  auto* chooser = new TFormAddDirectory(this);
  // The chooser deletes itself when closed and may be gone when the call returns. The guard then
  // reads as null, and close() is called only on a chooser that still exists.
  QPointer<TFormAddDirectory> guard(chooser);
  connect(chooser->ButtonOK, &QPushButton::clicked, this,
          [this, chooser] { ButtonAddDirOKClick(chooser); });
  ExecDirectoryChooser(chooser);
  if (guard) guard->close();
  ButtonOK->setEnabled(true);
}

// Order matters here: the choices are copied out first, then the chooser is closed, and the search
// works on the copies alone. With no folder selected nothing is stored or searched.
void TFormAddFile::ButtonAddDirOKClick(TFormAddDirectory* Chooser) {
  const std::string folder = Chooser->ShellTreeView->SelectedFolder();
  const bool recursive = Chooser->CheckBoxRecursive->isChecked();
  const bool compressed = Chooser->CheckBoxSearchCompressedFiles->isChecked();
  Chooser->hide();
  Chooser->close();
  if (folder.empty()) return;
  {
    // The inner block destroys the settings object at its end, so the choice is handed over before
    // the long search begins. The group and keys must match those read in
    // TFormAddDirectory::FormShow.
    auto settings = HostOpenSettings();
    settings->beginGroup("AddFilesSetup");
    settings->setValue("Directory", QString::fromStdString(folder));
    settings->setValue("RecursiveDirectory", recursive);
    settings->endGroup();
  }
  // The loop below processes events, so a click could reach OK while the list is still growing;
  // the button stays disabled until the end.
  ButtonOK->setEnabled(false);
  auto* progress = new TFormAddDirProgress(this);
  progress->show();
  // Gives the progress window a chance to be drawn, since the search that follows runs on this
  // thread without returning to the event loop here.
  QApplication::processEvents();
  try {
    const TMainSettings& s = MainSettings();
    TDynamicVectorString found, notEntered;
    if (recursive) {
      // Only the tree search has a depth limit to report, so notEntered stays empty for a single
      // folder.
      FindDataFilesInDirectoryTree(folder, s.UsedFileMask, compressed, found, s, &notEntered);
    } else {
      FindDataFilesInDirectory(folder, s.UsedFileMask, compressed, found, s);
    }
    if (!compressed) {
      // Without the archives: their members are not added.
      found.erase(
          std::remove_if(found.begin(), found.end(),
                         [](const std::string& n) { return n.find('\\') != std::string::npos; }),
          found.end());
    }
    // Folders deeper than the search goes are named, so that no file is left out unsaid.
    const std::string notEnteredText = FolderTreeNotEnteredText(notEntered);
    // This branch returns early and skips the clean-up at the end, so it closes the progress
    // window and enables OK itself. It closes the window before the message because that window
    // stays on top and could cover it.
    if (found.empty()) {
      progress->close();
      UiPrompt().Tell(notEnteredText.empty()
                          ? std::string("No data files found in directory")
                          : "No data files found in directory\r\r" + notEnteredText,
                      TPromptKind::Error);
      ButtonOK->setEnabled(true);
      return;
    }
    std::int32_t invalid = 0, already = 0;
    const auto total = static_cast<std::int32_t>(found.size());
    // Counts from 1 because k is also the number shown to the user; the vector is read at k - 1.
    for (std::int32_t k = 1; k <= total; ++k) {
      const std::string& name = found[static_cast<std::size_t>(k - 1)];
      progress->repaint();
      bool isInvalid = false, isAlready = false;
      // AddSingleFile is used, not the variant for archives: an unreadable file is just counted,
      // where the other would stop the run with a message box for each one.
      AddSingleFile(name, isInvalid, isAlready);
      if (isInvalid) ++invalid;
      if (isAlready) ++already;
      LastProgressText = DisplayText(AddDirectoryProgressText(name, k, total, invalid, already));
      progress->LabelProgress->setText(LastProgressText);
      // The cast makes the division a floating-point one: file 1 of 3 gives 33.3 and shows 33,
      // where integers would give 0. The last file gives 100.
      progress->GaugeProgressFiles->setValue(RoundToInt(static_cast<double>(k) / total * 100.0));
      // Lets the label and the gauge repaint between files; without it the window would seem
      // frozen on a large folder.
      QApplication::processEvents();
    }
    if (!notEnteredText.empty()) {
      progress->close();
      UiPrompt().Tell(notEnteredText, TPromptKind::Warning);
    }
  } catch (const std::exception& e) {
    // Files added before the error stay in the list, since each one is appended and shown as soon
    // as it is read.
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
  // Also covers the path through the exception handler, where the progress window is still open.
  progress->close();
  ButtonOK->setEnabled(true);
}

void TFormAddFile::ActionRemoveSelectedExecute() {
  std::vector<bool> selected = SelectedRows();
  // The vector given to the list function is used again for the rebuild, so the rows show whatever
  // selection it holds after the call. Moving up and down work the same way.
  RemoveSelectedDataFiles(FileList, selected);
  RebuildRows(selected);
}

void TFormAddFile::ActionRemoveAllExecute() {
  RemoveAllDataFiles(FileList);
  RebuildRows({});
}

void TFormAddFile::ActionMoveUpExecute() {
  std::vector<bool> selected = SelectedRows();
  MoveSelectedDataFilesUp(FileList, selected);
  RebuildRows(selected);
}

void TFormAddFile::ActionMoveDownExecute() {
  std::vector<bool> selected = SelectedRows();
  MoveSelectedDataFilesDown(FileList, selected);
  RebuildRows(selected);
}

// Runs the dialog until it closes and then deletes it. OK only calls Take and does not close the
// dialog, so Take has to do that if OK is meant to end it. An empty Exec means the normal blocking
// exec().
void RunAddFileDialog(QWidget* Parent, const TDynamicVectorDataFileTestParameters& Files,
                      const std::function<void(QDialog*)>& Exec,
                      const std::function<void(TFormAddFile*)>& Take) {
  auto* dialog = new TFormAddFile(Parent);
  // Switched off because the dialog is deleted explicitly below; deleting itself on close as well
  // would leave that pointer dangling.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->SetFiles(Files);
  QObject::connect(dialog->ButtonOK, &QPushButton::clicked, dialog,
                   [dialog, Take] { Take(dialog); });
  if (Exec)
    Exec(dialog);
  else
    dialog->exec();
  delete dialog;
}

// Uses the dialog without showing it, so that names from elsewhere get the same archive handling,
// checks and messages as files the user adds. Take runs even when no file could be added and must
// cope with an empty list.
void TakeFilesAsNewList(QWidget* Parent, const std::vector<std::string>& Files,
                        const std::function<void(TFormAddFile*)>& Take) {
  TFormAddFile dialog(Parent);
  // The dialog lives on the stack, so it must not delete itself if Take closes it.
  dialog.setAttribute(Qt::WA_DeleteOnClose, false);
  dialog.AddFilesAllowCompressed(Files);
  Take(&dialog);
}
