/*
 * Edits the steps of a post-analysis project and their export options, and opens and saves the
 * project file. The controls are a view of the step list: each handler stores its value at once in
 * the step shown on the options page, and the page is filled again from the step whenever another
 * one is chosen. Code that switches pages or fills controls sets changingPage_ or blocks signals,
 * then calls the matching change method itself, so each change is handled once. Saving first
 * stores the edit in work, then checks names and step order before it writes; opening empties the
 * list, reads, settles missing step files and then shows the steps.
 */
#include "automation/forms/form_post_analyses.h"

#include <QApplication>
#include <QCursor>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "automation/forms/acquisition_post_analysis.h"
#include "automation/forms/post_program_settings.h"
#include "automation/post_analysis_project.h"
#include "datafiles/file_list.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/forms/save_file_dialog.h"
#include "datafiles/zip_members.h"
#include "types/atomic_file.h"
#include "types/file_names.h"
#include "types/main_settings.h"
#include "types/project_stream.h"
#include "types/rounding.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

namespace fs = std::filesystem;

namespace {

// Captions and patterns alternate, separated by bars. Both filters go through QtFileDialogFilter
// before a dialog gets them.
constexpr const char* kAddFileFilter =
    "All Files (*.*)|*.*|All supported files|*.MGP;*.EXE|MGP Files (*.MGP)|*.MGP|EXE Files "
    "(*.exe)|*.exe";
constexpr const char* kRelocateFilter = "All Files (*.*)|*.*|MGP Files (*.MGP)|*.MGP|";
constexpr const char* kDomainNote =
    "In File Name field use [FILENAME] to specify file name and directory of data file. For the "
    "result table the new data would be appended to the file if the field does not contain "
    "[FILENAME].";

QLabel* WrappedLabel(const QString& text, QWidget* parent, const char* name) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setWordWrap(true);
  return l;
}

// The step's export switch and file name of one group and field (0 to 2).
bool& ExportFlag(TDataAcqPostAnalysisOptions& s, bool freq, int field) {
  // Returns a reference, so one helper serves both to fill a check box and to store a click on it.
  // A field other than 0 and 1 gives the third switch.
  if (freq)
    return field == 0   ? s.ExportFreqDomain1
           : field == 1 ? s.ExportFreqDomain2
                        : s.ExportFreqDomain3;
  return field == 0 ? s.ExportTimeDomain1 : field == 1 ? s.ExportTimeDomain2 : s.ExportTimeDomain3;
}
// The name that belongs to the switch ExportFlag gives for the same group and field. field counts
// from 0 and the members from 1: freq with field 1 is ExportFreqDomainFileName2.
std::string& ExportName(TDataAcqPostAnalysisOptions& s, bool freq, int field) {
  if (freq)
    return field == 0   ? s.ExportFreqDomainFileName1
           : field == 1 ? s.ExportFreqDomainFileName2
                        : s.ExportFreqDomainFileName3;
  return field == 0   ? s.ExportTimeDomainFileName1
         : field == 1 ? s.ExportTimeDomainFileName2
                      : s.ExportTimeDomainFileName3;
}

}  // namespace

TFormPostAnalyses::TFormPostAnalyses(QWidget* parent) : TWindowBase(parent) {
  setObjectName("FormPostAnalyses");
  // Enter and Escape keep the meaning the focused control gives them.
  EnterMovesFocus = false;
  EscapeCloses = false;
  BuildControls();
  // The two dialogs are called through function members; these are their defaults, and a
  // replacement must keep their contract. For ChooseTableFile an empty result means that nothing
  // was chosen, and the Browse handlers then leave the field as it is.
  ExecDirectoryChooser = [](TFormAddDirectory* chooser) { chooser->exec(); };
  ChooseTableFile = [this](const std::string& current) {
    TSaveFileRequest request;
    request.Caption = "Save As";
    request.Folder = FolderWithSeparator(current);
    request.Filter = "All Files|*.*";
    return ChooseSaveFileWithFilterIndex(this, request).FileName;
  };
  RefreshRows();
}

TFormPostAnalyses::~TFormPostAnalyses() {
  // The child controls are deleted by the QWidget base, after this class's own members are gone. A
  // focused edit that loses the focus then would call its exit handler on a window that no longer
  // exists as such, so the exits are detached while it is still whole.
  DetachEditExits(this);
  // Nor does any other control of the window reach it while it goes.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

// Creates the controls first and connects most of them at the end. The order matters: adding the
// first tab already changes a tab widget's current index, and a handler running then would meet
// controls that do not exist yet.
void TFormPostAnalyses::BuildControls() {
  auto* layout = new QVBoxLayout(this);

  // Panel2: what the window is for.
  auto* panel2 = new QWidget(this);
  panel2->setObjectName("Panel2");
  auto* p2 = new QVBoxLayout(panel2);
  p2->setContentsMargins(0, 0, 0, 0);
  Label7 = WrappedLabel(
      "This component is used to configure automatic post processing. The post processing can be "
      "called from the data acquisition component or by command line execution, e.g. ",
      panel2, "Label7");
  Label8 = WrappedLabel(
      "marelog3 postanalysisproject.mgp datafile.dat (file names have to be with full path)",
      panel2, "Label8");
  QFont bold = Label8->font();
  bold.setBold(true);
  Label8->setFont(bold);
  Label1 = WrappedLabel(
      "To select post processing for each data file you should create a Marelog project with a "
      "single file added with the same format as the analysed file and the settings you want for "
      "the post processing for data files. Please note that number of header lines, calibration "
      "coefficients will not automatically be detected and should thus be in agreement with that "
      "specified in the MGP-file. External post processing using 3rd party exe files is also "
      "supported.",
      panel2, "Label1");
  Label2 = WrappedLabel(
      "First select MGP-files for the post processing and then select the type of data to be "
      "exported.",
      panel2, "Label2");
  Label2->setFont(bold);
  p2->addWidget(Label7);
  p2->addWidget(Label8);
  p2->addWidget(Label1);
  p2->addWidget(Label2);
  layout->addWidget(panel2);

  // PageControlProject: the step list, the export options.
  PageControlProject = new QTabWidget(this);
  PageControlProject->setObjectName("PageControlProject");
  TabSheetMGPFiles = new QWidget;
  TabSheetMGPFiles->setObjectName("TabSheetMGPFiles");
  auto* listLayout = new QVBoxLayout(TabSheetMGPFiles);
  ListViewFiles = new TSortListView(TabSheetMGPFiles);
  ListViewFiles->setObjectName("ListViewFiles");
  // Rows always show the steps in run order: no sorting by a column click.
  ListViewFiles->Sorted = false;
  ListViewFiles->SetColumns({"Project File Name", "Project Version", "Project Type"});
  ListViewFiles->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  ListViewFiles->headerItem()->setTextAlignment(2, Qt::AlignCenter);
  ListViewFiles->setToolTip({});
  listLayout->addWidget(ListViewFiles);
  PageControlProject->addTab(TabSheetMGPFiles, "Select MGP-Files");

  TabSheet2 = new QWidget;
  TabSheet2->setObjectName("TabSheet2");
  auto* optionsLayout = new QVBoxLayout(TabSheet2);
  auto* panel1 = new QWidget(TabSheet2);
  panel1->setObjectName("Panel1");
  auto* p1 = new QHBoxLayout(panel1);
  p1->setContentsMargins(0, 0, 0, 0);
  p1->addWidget(new QLabel("Project:", panel1));
  ComboBoxProjectFileNameExportOptions = new QComboBox(panel1);
  ComboBoxProjectFileNameExportOptions->setObjectName("ComboBoxProjectFileNameExportOptions");
  ComboBoxProjectFileNameExportOptions->setSizeAdjustPolicy(
      QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ComboBoxProjectFileNameExportOptions->setMinimumContentsLength(40);
  p1->addWidget(ComboBoxProjectFileNameExportOptions, 1);
  optionsLayout->addWidget(panel1);

  PageControlExportOptions = new QTabWidget(TabSheet2);
  PageControlExportOptions->setObjectName("PageControlExportOptions");
  TabSheetInputFile = new QWidget;
  TabSheetInputFile->setObjectName("TabSheetInputFile");
  auto* inputLayout = new QFormLayout(TabSheetInputFile);
  ComboBoxInputFile = new QComboBox(TabSheetInputFile);
  ComboBoxInputFile->setObjectName("ComboBoxInputFile");
  ComboBoxInputFile->setMinimumContentsLength(36);
  ComboBoxInputFile->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  inputLayout->addRow("Input File", ComboBoxInputFile);
  LabelExeArguments = new QLabel("Exe arguments", TabSheetInputFile);
  LabelExeArguments->setObjectName("LabelExeArguments");
  EditExeArguments = new QLineEdit(TabSheetInputFile);
  EditExeArguments->setObjectName("EditExeArguments");
  EditExeArguments->setToolTip(
      "Arguments for selected exe file. Use [FILENAME] for above selected input file.");
  inputLayout->addRow(LabelExeArguments, EditExeArguments);
  // The order of the addTab calls fixes the page numbers that the filling of the options page
  // relies on: 0 input file, 1 frequency domain, 2 time domain, 3 report. A page put in between
  // would make it show and hide the wrong ones.
  PageControlExportOptions->addTab(TabSheetInputFile, "Input File");
  TabSheetFreqDomain = BuildDomainPage(true);
  PageControlExportOptions->addTab(TabSheetFreqDomain, "Frequency Domain Results");
  TabSheetTimeDomain = BuildDomainPage(false);
  PageControlExportOptions->addTab(TabSheetTimeDomain, "Time Domain Results");

  TabSheetReport = new QWidget;
  TabSheetReport->setObjectName("TabSheetReport");
  auto* reportLayout = new QFormLayout(TabSheetReport);
  CheckBoxExportReport = new QCheckBox("Export Report", TabSheetReport);
  CheckBoxExportReport->setObjectName("CheckBoxExportReport");
  reportLayout->addRow(CheckBoxExportReport);
  ComboBoxExportReportFormat = new QComboBox(TabSheetReport);
  ComboBoxExportReportFormat->setObjectName("ComboBoxExportReportFormat");
  // The position in this list is what a step stores as ExportReportFormat: 0 for QRP, 1 for PDF.
  // Reordering the entries would change the meaning of saved projects.
  ComboBoxExportReportFormat->addItems({"QRP-File", "PDF-File"});
  reportLayout->addRow("Export Format", ComboBoxExportReportFormat);
  EditReportExtension = new QLineEdit(TabSheetReport);
  EditReportExtension->setObjectName("EditReportExtension");
  reportLayout->addRow("File Extension", EditReportExtension);
  PageControlExportOptions->addTab(TabSheetReport, "Report");
  optionsLayout->addWidget(PageControlExportOptions, 1);
  PageControlProject->addTab(TabSheet2, "Select Export Options");
  layout->addWidget(PageControlProject, 1);

  // Panel3: add, remove, and the arrows in the middle.
  auto* panel3 = new QWidget(this);
  panel3->setObjectName("Panel3");
  auto* p3 = new QGridLayout(panel3);
  p3->setContentsMargins(0, 0, 0, 0);
  auto* left = new QHBoxLayout;
  ButtonAdd = new QPushButton("Add", panel3);
  ButtonAdd->setObjectName("ButtonAdd");
  ButtonRemove = new QPushButton("Remove", panel3);
  ButtonRemove->setObjectName("ButtonRemove");
  left->addWidget(ButtonAdd);
  left->addWidget(ButtonRemove);
  left->addStretch(1);
  auto* middle = new QHBoxLayout;
  BitBtnMoveDown = new QToolButton(panel3);
  BitBtnMoveDown->setObjectName("BitBtnMoveDown");
  BitBtnMoveDown->setArrowType(Qt::DownArrow);
  BitBtnMoveUp = new QToolButton(panel3);
  BitBtnMoveUp->setObjectName("BitBtnMoveUp");
  BitBtnMoveUp->setArrowType(Qt::UpArrow);
  middle->addWidget(BitBtnMoveDown);
  middle->addWidget(BitBtnMoveUp);
  p3->addLayout(left, 0, 0);
  p3->addLayout(middle, 0, 1);
  p3->setColumnStretch(0, 1);
  p3->setColumnStretch(2, 1);
  layout->addWidget(panel3);

  PopupMenuAdd = new QMenu(this);
  PopupMenuAdd->setObjectName("PopupMenuAdd");
  ActionAddFile = PopupMenuAdd->addAction("File");
  ActionAddFile->setObjectName("ActionAddFile");
  ActionAddFile->setShortcut(QKeySequence("Ctrl+F"));
  ActionAddDirectory = PopupMenuAdd->addAction("Directory");
  ActionAddDirectory->setObjectName("ActionAddDirectory");
  ActionAddDirectory->setShortcut(QKeySequence("Ctrl+Alt+D"));
  PopupMenuRemove = new QMenu(this);
  PopupMenuRemove->setObjectName("PopupMenuRemove");
  ActionRemoveSelected = PopupMenuRemove->addAction("Selected");
  ActionRemoveSelected->setObjectName("ActionRemoveSelected");
  ActionRemoveSelected->setShortcut(QKeySequence("Ctrl+R"));
  ActionRemoveAll = PopupMenuRemove->addAction("All");
  ActionRemoveAll->setObjectName("ActionRemoveAll");
  ActionRemoveAll->setShortcut(QKeySequence("Ctrl+Alt+R"));
  ActionMoveUp = new QAction("Move Up", this);
  ActionMoveUp->setObjectName("ActionMoveUp");
  ActionMoveDown = new QAction("Move Down", this);
  ActionMoveDown->setObjectName("ActionMoveDown");
  for (QAction* a : {ActionAddFile, ActionAddDirectory, ActionRemoveSelected, ActionRemoveAll}) {
    // The shortcuts work while the focus is in this window or one of its children. The actions are
    // added to the window as well, because on the popup menus alone they would depend on a menu
    // that is normally hidden.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
  }

  connect(ButtonAdd, &QPushButton::clicked, this, &TFormPostAnalyses::ButtonAddClick);
  connect(ButtonRemove, &QPushButton::clicked, this, &TFormPostAnalyses::ButtonRemoveClick);
  // The arrow buttons trigger the actions instead of calling the handlers, so a button and its
  // action cannot drift apart.
  connect(BitBtnMoveUp, &QToolButton::clicked, ActionMoveUp, &QAction::trigger);
  connect(BitBtnMoveDown, &QToolButton::clicked, ActionMoveDown, &QAction::trigger);
  connect(ActionAddFile, &QAction::triggered, this, &TFormPostAnalyses::ActionAddFileExecute);
  connect(ActionAddDirectory, &QAction::triggered, this,
          &TFormPostAnalyses::ActionAddDirectoryExecute);
  connect(ActionRemoveSelected, &QAction::triggered, this,
          &TFormPostAnalyses::ActionRemoveSelectedExecute);
  connect(ActionRemoveAll, &QAction::triggered, this, &TFormPostAnalyses::ActionRemoveAllExecute);
  connect(ActionMoveUp, &QAction::triggered, this, &TFormPostAnalyses::ActionMoveUpExecute);
  connect(ActionMoveDown, &QAction::triggered, this, &TFormPostAnalyses::ActionMoveDownExecute);
  // The tab widget reports a switch after it has happened. A refused one is therefore undone by
  // PageControlProjectChanging switching back, and changingPage_ keeps that second switch from
  // being handled here as well.
  connect(PageControlProject, &QTabWidget::currentChanged, this, [this](int index) {
    if (changingPage_) return;
    if (!PageControlProjectChanging(index)) return;
    PageControlProjectChange();
  });
  connect(ComboBoxProjectFileNameExportOptions, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxProjectFileNameExportOptionsChange(); });
  // activated, like clicked on the check boxes, is sent for the user's choice and not when code
  // sets the value. The project box above uses currentIndexChanged, which code triggers too, so
  // code that fills that box has to block its signals.
  connect(ComboBoxInputFile, &QComboBox::activated, this, [this] { ComboBoxInputFileChange(); });
  connect(CheckBoxExportReport, &QCheckBox::clicked, this,
          &TFormPostAnalyses::CheckBoxExportReportClick);
  connect(ComboBoxExportReportFormat, &QComboBox::activated, this,
          [this] { ComboBoxExportReportFormatChange(); });
  // editingFinished comes when the edit loses the focus or Enter is pressed, but not from setText.
  // Code that sets a text must call the exit handler or the storing method itself.
  connect(EditReportExtension, &QLineEdit::editingFinished, this,
          &TFormPostAnalyses::EditReportExtensionExit);
  connect(EditExeArguments, &QLineEdit::editingFinished, this,
          &TFormPostAnalyses::EditExeArgumentsExit);
}

// Builds the page of one group with three rows of check box, label, edit and Browse button. The
// controls go into the arrays of that group at the row's index, and that index is the field number
// in all handlers. The captions of the second and third rows are starting values; filling the page
// can replace them to suit the kind of step.
QWidget* TFormPostAnalyses::BuildDomainPage(bool Freq) {
  // Has no parent yet; it gets one when BuildControls adds it as a tab.
  auto* page = new QWidget;
  page->setObjectName(Freq ? "TabSheetFreqDomain" : "TabSheetTimeDomain");
  auto* grid = new QGridLayout(page);
  const char* group = Freq ? "FreqDomain" : "TimeDomain";
  for (int f = 0; f < 3; ++f) {
    // Object names count from 1 while fields count from 0: the first frequency row is
    // CheckBoxFreqDomain1 with field 0.
    const QString n = QString::number(f + 1);
    auto* box = new QCheckBox(f == 0 ? "Export Result Table" : "Export Max Peaks", page);
    box->setObjectName(QString("CheckBox") + group + n);
    auto* label = new QLabel("File Name", page);
    label->setObjectName(QString("Label") + group + n);
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QString("Edit") + group + n);
    edit->setMinimumWidth(320);
    auto* browse = new QPushButton("Browse", page);
    browse->setObjectName(QString("Button") + group + n);
    browse->setToolTip("Browse for file");
    grid->addWidget(box, f, 0);
    grid->addWidget(label, f, 1);
    grid->addWidget(edit, f, 2);
    grid->addWidget(browse, f, 3);
    (Freq ? CheckBoxFreqDomain : CheckBoxTimeDomain)[static_cast<std::size_t>(f)] = box;
    (Freq ? LabelFreqDomain : LabelTimeDomain)[static_cast<std::size_t>(f)] = label;
    (Freq ? EditFreqDomain : EditTimeDomain)[static_cast<std::size_t>(f)] = edit;
    (Freq ? ButtonFreqDomain : ButtonTimeDomain)[static_cast<std::size_t>(f)] = browse;
    // Freq and f are captured by value. A reference to the loop variable would be dangling by the
    // time the user clicks.
    connect(box, &QCheckBox::clicked, this,
            [this, Freq, f] { Freq ? CheckBoxFreqDomainClick(f) : CheckBoxTimeDomainClick(f); });
    connect(edit, &QLineEdit::editingFinished, this,
            [this, Freq, f] { Freq ? EditFreqDomainExit(f) : EditTimeDomainExit(f); });
    connect(browse, &QPushButton::clicked, this,
            [this, Freq, f] { Freq ? ButtonFreqDomainClick(f) : ButtonTimeDomainClick(f); });
  }
  grid->setColumnStretch(2, 1);
  grid->addWidget(
      WrappedLabel(kDomainNote, page, Freq ? "LabelFreqDomainNote" : "LabelTimeDomainNote"), 3, 0,
      1, 4);
  grid->setRowStretch(4, 1);
  return page;
}

// ---- Step list --------------------------------------------------------------------------------

std::vector<bool> TFormPostAnalyses::SelectedRows() const {
  // One flag for each row, in row order, so that index i also stands for step i when the flags are
  // passed to Steps.
  std::vector<bool> selected(static_cast<std::size_t>(ListViewFiles->topLevelItemCount()), false);
  for (int i = 0; i < ListViewFiles->topLevelItemCount(); ++i)
    selected[static_cast<std::size_t>(i)] = ListViewFiles->topLevelItem(i)->isSelected();
  return selected;
}

void TFormPostAnalyses::SelectRows(const std::vector<bool>& Selected) {
  for (int i = 0; i < ListViewFiles->topLevelItemCount(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Rows beyond the end of Selected are left unselected. With flags taken from three rows before
    // a fourth was added, the new row has k = 3, which is not below 3, and stays unselected.
    ListViewFiles->topLevelItem(i)->setSelected(k < Selected.size() && Selected[k]);
  }
}

void TFormPostAnalyses::RefreshRows(const std::vector<bool>& Selected) {
  // The list is rebuilt from Steps.Rows each time and clearing it drops the selection. Callers
  // that want to keep the selection read SelectedRows before this call and pass the flags in.
  ListViewFiles->clear();
  for (const TPostAnalysisRow& row : Steps.Rows) {
    QTreeWidgetItem* item = ListViewFiles->AddRow(row.Cells());
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setTextAlignment(2, Qt::AlignCenter);
  }
  SelectRows(Selected);
  ListViewFiles->AdjustColumnWidthOfListView();
  // The full path of every step file is shown (the shared rule caps the first column).
  int widest = 0;
  const QFontMetrics fm(ListViewFiles->font());
  for (int i = 0; i < ListViewFiles->topLevelItemCount(); ++i)
    widest = std::max(widest, fm.horizontalAdvance(ListViewFiles->topLevelItem(i)->text(0)));
  // Only ever widens the column. With a column of 250 pixels and a longest path of 300 it becomes
  // 313; a column of 400 stays as it is.
  ListViewFiles->setColumnWidth(0, std::max(ListViewFiles->columnWidth(0), widest + 13));
  ListViewFiles->viewport()->update();
}

void TFormPostAnalyses::ButtonAddClick() { PopupMenuAdd->popup(QCursor::pos()); }

void TFormPostAnalyses::ButtonRemoveClick() { PopupMenuRemove->popup(QCursor::pos()); }

void TFormPostAnalyses::AddSingleProject(const std::string& FileNameToAdd, bool ShowInvalidErrors,
                                         bool& InValid, bool& AllReadyInList) {
  // Read before the list changes, because the refresh after a successful add rebuilds every row.
  const std::vector<bool> selected = SelectedRows();
  const TAddStepOutcome outcome = Steps.AddSingleProject(FileNameToAdd);
  InValid = outcome.Result == TAddStepResult::Invalid;
  AllReadyInList = outcome.Result == TAddStepResult::AllReadyInList;
  // A message needs both the caller's wish and a text. The file dialog asks for messages; the
  // directory search passes false and counts the invalid files instead, so that one folder does
  // not raise a row of prompts.
  if (InValid && ShowInvalidErrors && !outcome.Message.empty())
    UiPrompt().Tell(outcome.Message, outcome.Message == kStepRequirementMessage
                                         ? TPromptKind::Error
                                         : TPromptKind::Information);
  // A file that was not added leaves the list as it was, so the rows are not rebuilt.
  if (outcome.Result == TAddStepResult::Added) RefreshRows(selected);
}

void TFormPostAnalyses::ActionAddFileExecute() {
  // The folder callbacks are optional. Without DefaultProjectsDir the dialog gets an empty start
  // folder, and without SetDefaultProjectsDir the folder chosen is not passed on.
  const std::string start = DefaultProjectsDir ? DefaultProjectsDir() : std::string();
  const QStringList files = HostChooseFiles(this, "Open", QString::fromStdString(start),
                                            QtFileDialogFilter(kAddFileFilter));
  if (files.isEmpty()) return;
  if (SetDefaultProjectsDir)
    SetDefaultProjectsDir(FolderWithSeparator(files.front().toStdString()));
  for (const QString& f : files) {
    // Each file is handled on its own: one that is refused gives its message and the next is still
    // tried. The two results are not needed here.
    bool invalid = false, already = false;
    AddSingleProject(f.toStdString(), true, invalid, already);
  }
}

void TFormPostAnalyses::ActionAddDirectoryExecute() {
  auto* chooser = new TFormAddDirectory(this);
  // The OK handler closes the chooser while ExecDirectoryChooser is still running, and closing may
  // delete it. The guarded pointer turns null in that case, so the close below cannot touch a
  // deleted window.
  QPointer<TFormAddDirectory> guard(chooser);
  connect(chooser->ButtonOK, &QPushButton::clicked, this,
          [this, chooser] { ButtonAddDirOKClick(chooser); });
  ExecDirectoryChooser(chooser);
  if (guard) guard->close();
}

void TFormPostAnalyses::ButtonAddDirOKClick(TFormAddDirectory* Chooser) {
  // Everything needed from the chooser is read here at the start, because each path past the
  // folder check hides and closes it.
  const std::string folder = Chooser->ShellTreeView->SelectedFolder();
  const bool recursive = Chooser->CheckBoxRecursive->isChecked();
  const bool compressed = Chooser->CheckBoxSearchCompressedFiles->isChecked();
  // With no folder selected nothing happens and the chooser stays open for another try.
  if (folder.empty()) return;
  {
    // The block lets go of the settings object before the search, which can take long.
    auto settings = HostOpenSettings();
    settings->beginGroup("AddFilesSetup");
    settings->setValue("Directory", QString::fromStdString(folder));
    settings->setValue("RecursiveDirectory", recursive);
    settings->endGroup();
  }
  // Events are processed below while the chooser is still open. Disabled, it cannot take a second
  // click on OK that would start another search inside this one.
  Chooser->setEnabled(false);
  auto* progress = new TFormAddDirProgress(this);
  progress->GaugeProgressFiles->setValue(0);
  progress->show();
  // Lets the progress window be drawn now, since the search that follows processes no events here
  // until it returns.
  QApplication::processEvents();
  // notEntered is filled only by the search of a whole tree; for a single folder it stays empty.
  TDynamicVectorString found, notEntered;
  try {
    const TMainSettings& s = MainSettings();
    if (recursive)
      FindDataFilesInDirectoryTree(folder, "*.mgp", compressed, found, s, &notEntered);
    else
      FindDataFilesInDirectory(folder, "*.mgp", compressed, found, s);
  } catch (const std::exception& e) {
    progress->close();
    Chooser->hide();
    Chooser->close();
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    return;
  }
  // Folders deeper than the search goes are named, so that no project is left out unsaid.
  const std::string notEnteredText = FolderTreeNotEnteredText(notEntered);
  // Finding nothing ends here, before the loop and its division by total. If folders were left
  // out, their text joins the same message, as they may be the reason that nothing was found.
  if (found.empty()) {
    progress->close();
    Chooser->hide();
    Chooser->close();
    UiPrompt().Tell(notEnteredText.empty()
                        ? std::string(kNoProjectFilesFoundMessage)
                        : std::string(kNoProjectFilesFoundMessage) + "\r\r" + notEnteredText,
                    TPromptKind::Error);
    return;
  }
  // Closed before the files are added, so that only the progress window is left during the loop.
  Chooser->hide();
  Chooser->close();
  std::int32_t invalid = 0, already = 0;
  const auto total = static_cast<std::int32_t>(found.size());
  // k counts from 1, so that the text and the gauge include the file just handled. With four files
  // the gauge goes 25, 50, 75, 100; the index into found is k - 1.
  for (std::int32_t k = 1; k <= total; ++k) {
    const std::string& name = found[static_cast<std::size_t>(k - 1)];
    progress->repaint();
    // A file that cannot be read (a member of a zip archive, a locked file) counts as invalid
    // and the search goes on.
    bool isInvalid = false, isAlready = false;
    AddSingleProject(name, false, isInvalid, isAlready);
    if (isInvalid)
      ++invalid;
    else if (isAlready)
      ++already;
    LastProgressText = DisplayText(AddDirectoryProgressText(name, k, total, invalid, already));
    progress->LabelProgress->setText(LastProgressText);
    progress->GaugeProgressFiles->setValue(RoundToInt(static_cast<double>(k) / total * 100.0));
    // Keeps the window drawn and responsive between files, which also means that other handlers
    // can run in the middle of this loop.
    QApplication::processEvents();
  }
  progress->close();
  // Told after the progress window is closed. The projects that were found are in the list by
  // then, so this is a warning and not a failure.
  if (!notEnteredText.empty()) UiPrompt().Tell(notEnteredText, TPromptKind::Warning);
}

void TFormPostAnalyses::ActionMoveUpExecute() {
  // The flags are taken first and handed to the refresh afterwards, as rebuilding the rows would
  // otherwise lose the selection and the arrow could not be pressed again for the same steps.
  std::vector<bool> selected = SelectedRows();
  Steps.MoveUp(selected);
  RefreshRows(selected);
}

void TFormPostAnalyses::ActionMoveDownExecute() {
  std::vector<bool> selected = SelectedRows();
  Steps.MoveDown(selected);
  RefreshRows(selected);
}

void TFormPostAnalyses::ActionRemoveSelectedExecute() {
  // The refresh gets no flags: the old ones were numbered by rows that have moved or gone.
  Steps.RemoveSelected(SelectedRows());
  RefreshRows();
}

void TFormPostAnalyses::ActionRemoveAllExecute() {
  Steps.RemoveAll();
  RefreshRows();
}

// ---- Pages ------------------------------------------------------------------------------------

bool TFormPostAnalyses::PageControlProjectChanging(int NewIndex) {
  // The step list can be opened at any time, the options page only when there is a step whose
  // options it can show.
  if (NewIndex == 0 || !PostAnalyses.empty()) return true;
  // The flag must be set around the switch back; without it currentChanged would run the page
  // change before the message is shown.
  changingPage_ = true;
  PageControlProject->setCurrentIndex(0);
  changingPage_ = false;
  UiPrompt().Tell(kDefineProjectsFirstMessage, TPromptKind::Information);
  return false;
}

void TFormPostAnalyses::PageControlProjectChange() {
  // The arrows act on the selected rows of the step list, so they are hidden on the options page.
  const bool first = PageControlProject->currentIndex() == 0;
  BitBtnMoveUp->setVisible(first);
  BitBtnMoveDown->setVisible(first);
  {
    // Adding the first entry to an empty box already changes its index. Blocked, the box causes no
    // filling of the options page while it is half built; the one call at the end does that.
    const QSignalBlocker block(ComboBoxProjectFileNameExportOptions);
    ComboBoxProjectFileNameExportOptions->clear();
    // On the step list the box stays empty. ShownStep then gives -1, so a handler of the options
    // page that still fires finds no step and stores nothing.
    if (!first)
      for (const TDataAcqPostAnalysisOptions& s : PostAnalyses)
        ComboBoxProjectFileNameExportOptions->addItem(QString::fromStdString(s.MGPFileName));
    if (!first && !PostAnalyses.empty()) ComboBoxProjectFileNameExportOptions->setCurrentIndex(0);
  }
  if (!first) ComboBoxProjectFileNameExportOptionsChange();
}

// ---- Export options ---------------------------------------------------------------------------

int TFormPostAnalyses::ShownStep() const {
  // The box is filled in step order, so its index is the step's index. The range check covers an
  // empty box, whose index is -1, and a box that still has entries for steps already removed.
  const int k = ComboBoxProjectFileNameExportOptions->currentIndex();
  if (k < 0 || static_cast<std::size_t>(k) >= PostAnalyses.size()) return -1;
  return k;
}

TDataAcqPostAnalysisOptions* TFormPostAnalyses::StepOfPage() {
  const int k = ShownStep();
  // Points into PostAnalyses and holds only until that list changes, so handlers fetch it anew
  // each time and do not keep it. Null means that no step is shown and there is nowhere to store.
  return k < 0 ? nullptr : &PostAnalyses[static_cast<std::size_t>(k)];
}

// Fills the whole options page from the step chosen in the project box: input choices, values,
// then what its kind offers. It writes nothing to the step, so it can be called at any time to
// bring the page up to date.
void TFormPostAnalyses::ComboBoxProjectFileNameExportOptionsChange() {
  const int k = ShownStep();
  if (k < 0) return;
  TDataAcqPostAnalysisOptions& step = PostAnalyses[static_cast<std::size_t>(k)];
  // Input choices: the data file and the earlier steps that write a data file.
  const std::vector<TInputFileChoice> choices =
      InputFileChoices(PostAnalyses, static_cast<std::size_t>(k));
  // Translates a position in the input box into the value a step stores. It has to grow together
  // with the box's entries, because ComboBoxInputFileChange uses the position as an index into it.
  InputFileIndex.clear();
  {
    const QSignalBlocker block(ComboBoxInputFile);
    ComboBoxInputFile->clear();
    int selected = 0;
    for (std::size_t j = 0; j < choices.size(); ++j) {
      ComboBoxInputFile->addItem(QString::fromStdString(choices[j].Caption));
      InputFileIndex.push_back(choices[j].Index);
      // Positions and stored values differ as soon as a step in between is not offered: with
      // choices of Index 0, 1 and 3 and a step that holds 3, entry 2 is selected. Without a match
      // the first entry is shown.
      if (selected == 0 && choices[j].Index == step.InputFileIndex) selected = static_cast<int>(j);
    }
    ComboBoxInputFile->setCurrentIndex(selected);
  }
  // The step's values.
  for (int f = 0; f < 3; ++f) {
    const auto i = static_cast<std::size_t>(f);
    // Blocked while the values are set, so that filling the page is not taken for input by the
    // user.
    const QSignalBlocker b1(CheckBoxFreqDomain[i]), b2(CheckBoxTimeDomain[i]);
    const QSignalBlocker b3(EditFreqDomain[i]), b4(EditTimeDomain[i]);
    CheckBoxFreqDomain[i]->setChecked(ExportFlag(step, true, f));
    CheckBoxTimeDomain[i]->setChecked(ExportFlag(step, false, f));
    EditFreqDomain[i]->setText(QString::fromStdString(ExportName(step, true, f)));
    EditTimeDomain[i]->setText(QString::fromStdString(ExportName(step, false, f)));
  }
  {
    const QSignalBlocker b1(CheckBoxExportReport), b2(ComboBoxExportReportFormat);
    const QSignalBlocker b3(EditReportExtension), b4(EditExeArguments);
    CheckBoxExportReport->setChecked(step.ExportReport);
    // A format outside 0 and 1 shows as no choice at all. The step keeps its number until the user
    // picks an entry.
    ComboBoxExportReportFormat->setCurrentIndex(
        step.ExportReportFormat >= 0 && step.ExportReportFormat < 2 ? step.ExportReportFormat : -1);
    EditReportExtension->setText(QString::fromStdString(step.ExportReportFileNameExtension));
    EditExeArguments->setText(QString::fromStdString(step.ExeArguments));
  }
  // What the kind of step offers.
  const TStepExportLayout layout = StepExportLayout(step.MGPType);
  LabelExeArguments->setVisible(layout.Arguments);
  EditExeArguments->setVisible(layout.Arguments);
  // Page 0, the input file, is not hidden for any kind of step, so there is always a page to fall
  // back to.
  PageControlExportOptions->setTabVisible(1, layout.FreqPage);
  PageControlExportOptions->setTabVisible(2, layout.TimePage);
  PageControlExportOptions->setTabVisible(3, layout.ReportPage);
  // The third row can be missing while the rest of its page is offered, so its four controls are
  // switched one by one. The casts give the list a single pointer type.
  for (QWidget* w :
       {static_cast<QWidget*>(CheckBoxFreqDomain[2]), static_cast<QWidget*>(LabelFreqDomain[2]),
        static_cast<QWidget*>(EditFreqDomain[2]), static_cast<QWidget*>(ButtonFreqDomain[2])})
    w->setVisible(layout.FreqDomain3);
  for (QWidget* w :
       {static_cast<QWidget*>(CheckBoxTimeDomain[2]), static_cast<QWidget*>(LabelTimeDomain[2]),
        static_cast<QWidget*>(EditTimeDomain[2]), static_cast<QWidget*>(ButtonTimeDomain[2])})
    w->setVisible(layout.TimeDomain3);
  CheckBoxTimeDomain[2]->setText(QString::fromStdString(layout.TimeDomain3Caption));
  if (layout.FreqPage || layout.TimePage) {
    PageControlExportOptions->setTabText(1, QString::fromStdString(layout.FreqPageCaption));
    PageControlExportOptions->setTabText(2, QString::fromStdString(layout.TimePageCaption));
    // An empty caption leaves the text that the box already has.
    if (!layout.FreqDomain2Caption.empty())
      CheckBoxFreqDomain[1]->setText(QString::fromStdString(layout.FreqDomain2Caption));
    CheckBoxTimeDomain[1]->setText(QString::fromStdString(layout.TimeDomain2Caption));
  }
  // A page that is now hidden gives way to the input page.
  if (!PageControlExportOptions->isTabVisible(PageControlExportOptions->currentIndex()))
    PageControlExportOptions->setCurrentIndex(0);
}

void TFormPostAnalyses::ComboBoxInputFileChange() {
  TDataAcqPostAnalysisOptions* step = StepOfPage();
  const int j = ComboBoxInputFile->currentIndex();
  // Guards against an empty box and a position without a stored value before the position is
  // translated back.
  if (!step || j < 0 || static_cast<std::size_t>(j) >= InputFileIndex.size()) return;
  step->InputFileIndex = InputFileIndex[static_cast<std::size_t>(j)];
}

// Stores the switch at the click itself. Nothing gathers the check boxes when the project is
// saved, so a new control on these pages needs a handler like this one.
void TFormPostAnalyses::CheckBoxFreqDomainClick(int Field) {
  if (TDataAcqPostAnalysisOptions* step = StepOfPage())
    ExportFlag(*step, true, Field) =
        CheckBoxFreqDomain[static_cast<std::size_t>(Field)]->isChecked();
}

void TFormPostAnalyses::CheckBoxTimeDomainClick(int Field) {
  if (TDataAcqPostAnalysisOptions* step = StepOfPage())
    ExportFlag(*step, false, Field) =
        CheckBoxTimeDomain[static_cast<std::size_t>(Field)]->isChecked();
}

void TFormPostAnalyses::CheckBoxExportReportClick() {
  if (TDataAcqPostAnalysisOptions* step = StepOfPage())
    step->ExportReport = CheckBoxExportReport->isChecked();
}

void TFormPostAnalyses::ComboBoxExportReportFormatChange() {
  TDataAcqPostAnalysisOptions* step = StepOfPage();
  const int format = ComboBoxExportReportFormat->currentIndex();
  // With no entry chosen the index is -1, which must not get into the step as a format.
  if (!step || format < 0) return;
  step->ExportReportFormat = format;
  EditReportExtension->setText(QString::fromStdString(
      ExchangeReportExtension(EditReportExtension->text().toStdString(), format)));
  // setText does not send editingFinished, so the exchanged extension is stored by calling the
  // exit handler directly.
  EditReportExtensionExit();
}

// Stores an export name from its edit and tells whether it may stand. False comes only for a text
// that fails its check, and the text is stored even then, so a caller such as ValidFileNames has
// to act on the result. With no step shown there is nothing to check and the answer is true.
bool TFormPostAnalyses::StoreFileNameField(bool Freq, int Field) {
  TDataAcqPostAnalysisOptions* step = StepOfPage();
  if (!step) return true;
  QLineEdit* edit = (Freq ? EditFreqDomain : EditTimeDomain)[static_cast<std::size_t>(Field)];
  const std::string text = edit->text().toStdString();
  // Every field stores what it holds, an emptied one too.
  ExportName(*step, Freq, Field) = text;
  // While a failed check gives the focus back, the field it leaves only stores its text: two
  // wrong fields must not hand the focus to each other.
  if (text.empty() || reportingName_) return true;
  // Field 0, the result table, is checked as a template together with the temporary folder. The
  // other two fields are checked as plain file names.
  const bool ok = Field == 0 ? CheckFileNameTemplate(text, GetTempDir()) : CheckPlainFileName(text);
  if (!ok) {
    // Set before setFocus, which can itself end the editing of another field, and held until the
    // prompt is closed, since the prompt takes the focus from this edit again.
    reportingName_ = true;
    edit->setFocus();
    UiPrompt().Tell(kNotValidFileNameMessage, TPromptKind::Error);
    reportingName_ = false;
  }
  return ok;
}

bool TFormPostAnalyses::EditFreqDomainExit(int Field) { return StoreFileNameField(true, Field); }

bool TFormPostAnalyses::EditTimeDomainExit(int Field) { return StoreFileNameField(false, Field); }

void TFormPostAnalyses::EditReportExtensionExit() {
  // Stored as typed, without a check, and so are the program arguments below.
  if (TDataAcqPostAnalysisOptions* step = StepOfPage())
    step->ExportReportFileNameExtension = EditReportExtension->text().toStdString();
}

void TFormPostAnalyses::EditExeArgumentsExit() {
  if (TDataAcqPostAnalysisOptions* step = StepOfPage())
    step->ExeArguments = EditExeArguments->text().toStdString();
}

void TFormPostAnalyses::ButtonFreqDomainClick(int Field) {
  QLineEdit* edit = EditFreqDomain[static_cast<std::size_t>(Field)];
  const std::string name = ChooseTableFile(edit->text().toStdString());
  // An empty name leaves both the field and the step unchanged.
  if (name.empty()) return;
  edit->setText(QString::fromStdString(name));
  // Stored and checked here because setText sends no editingFinished. The result is not needed: a
  // wrong name has already been reported.
  StoreFileNameField(true, Field);
}

void TFormPostAnalyses::ButtonTimeDomainClick(int Field) {
  QLineEdit* edit = EditTimeDomain[static_cast<std::size_t>(Field)];
  const std::string name = ChooseTableFile(edit->text().toStdString());
  if (name.empty()) return;
  edit->setText(QString::fromStdString(name));
  StoreFileNameField(false, Field);
}

QLineEdit* TFormPostAnalyses::FocusedFileNameField(bool& Freq, int& Field) const {
  // Freq and Field are written only when one of the six edits has the focus; on null they keep the
  // caller's values.
  const QWidget* focus = QApplication::focusWidget();
  for (int f = 0; f < 3; ++f) {
    const auto i = static_cast<std::size_t>(f);
    if (focus == EditFreqDomain[i] || focus == EditTimeDomain[i]) {
      Freq = focus == EditFreqDomain[i];
      Field = f;
      return Freq ? EditFreqDomain[i] : EditTimeDomain[i];
    }
  }
  return nullptr;
}

bool TFormPostAnalyses::ValidFileNames() {
  // A field being edited is stored and checked first, as when the focus leaves it.
  bool freq = true;
  int field = 0;
  if (FocusedFileNameField(freq, field)) {
    // The field has already shown its message and taken the focus back, so the checks of the other
    // steps are not reached.
    if (!StoreFileNameField(freq, field)) return false;
  }
  // These two edits store on leaving as well. A save from a menu or shortcut need not move the
  // focus, so their last typing would otherwise be missing from the file.
  if (QApplication::focusWidget() == EditReportExtension) EditReportExtensionExit();
  if (QApplication::focusWidget() == EditExeArguments) EditExeArgumentsExit();
  // Takes the focus out of the edit once its text is stored. Moved earlier, it would end the
  // editing first and the focus tests above would no longer find the field.
  ButtonAdd->setFocus();
  const auto missing = FirstMissingExportName(PostAnalyses, GetTempDir());
  if (!missing) return true;
  // Show that export with the focus in its field.
  {
    // Suppresses the handler of the switch, so that the page change is done exactly once by the
    // direct call that follows, also when the options page was already showing.
    changingPage_ = true;
    PageControlProject->setCurrentIndex(1);
    changingPage_ = false;
  }
  PageControlProjectChange();
  {
    // The page change has just put the box on the first step. The right one is chosen with signals
    // blocked and the page then filled by the direct call, which also works when the index does
    // not change.
    const QSignalBlocker block(ComboBoxProjectFileNameExportOptions);
    ComboBoxProjectFileNameExportOptions->setCurrentIndex(static_cast<int>(missing->Step));
  }
  ComboBoxProjectFileNameExportOptionsChange();
  // Has to follow the filling: that step decides which pages are visible and may itself switch
  // back to the input page.
  PageControlExportOptions->setCurrentWidget(missing->FreqDomain ? TabSheetFreqDomain
                                                                 : TabSheetTimeDomain);
  // Field counts from 1 here and the arrays from 0, so Field 3 is the edit at index 2.
  const auto i = static_cast<std::size_t>(missing->Field - 1);
  (missing->FreqDomain ? EditFreqDomain : EditTimeDomain)[i]->setFocus();
  return false;
}

// ---- Project ----------------------------------------------------------------------------------

bool TFormPostAnalyses::SaveProject(const std::string& FileName, std::int32_t Format) {
  // Lets waiting events, such as a change of focus that stores a field, be handled before the
  // fields are checked.
  QCoreApplication::processEvents();
  if (!ValidFileNames()) {
    UiPrompt().Tell(kFileNamesNotValidMessage, TPromptKind::Error);
    return false;
  }
  // All questions and checks come before the write, so each false returned here means that the
  // file was not touched.
  if (!ConfirmOverwriteOfOlderProject(FileName, ProjectState, UiPrompt())) return false;
  // Gives the message to show; an empty text means that the order of the inputs is in order.
  const std::string order = InputOrderError(PostAnalyses);
  if (!order.empty()) {
    UiPrompt().Tell(order, TPromptKind::Error);
    return false;
  }
  // Written through a temporary file: a failure raises and leaves the old project. Step projects
  // that the opened project named beside it keep their relative names.
  const std::string bytes = PostAnalysisProjectBytes(
      StepsAsSavedIn(PostAnalyses, FileName, relativeNames_), Format, MarelogVersion);
  WriteFileAtomically(FileName, bytes);
  // The user's own project, as a run reads the saved file, counts as confirmed when it has
  // nothing to ask (its outputs may then replace files the post analyses did not write). What
  // is approved is the bytes written, never what stands at the name afterwards.
  if (TDynamicVectorDataAcqPostAnalysisOptions saved;
      ReadAcquisitionPostAnalysisProjectBytes(bytes, FileName, saved))
    ApproveSavedPostProject(saved, PostProgramApprovals());
  // Set only after the write. If that throws, the window still holds the version and format of the
  // project as it was before.
  ProjectState.ProjectVersion = MarelogVersion;
  ProjectState.ProjectFormat = Format;
  return true;
}

TPostAnalysesOpenResult TFormPostAnalyses::OpenProject(const std::string& FileName,
                                                       std::int32_t Format, bool ShowErrorMessages,
                                                       bool& Error) {
  {
    // The step list is shown first, because the options page would otherwise stand on a step that
    // is about to be removed. The page change is then called directly, as the flag keeps the
    // handler out.
    changingPage_ = true;
    PageControlProject->setCurrentIndex(0);
    changingPage_ = false;
  }
  PageControlProjectChange();
  PageControlExportOptions->setCurrentIndex(0);
  // Emptied before the read, so a project that cannot be read leaves an empty list and not the
  // steps of the one before it.
  Steps.RemoveAll();
  RefreshRows();

  TDynamicVectorDataAcqPostAnalysisOptions read;
  std::int32_t format = 0;
  bool newer = false;
  double version = 0.0;
  Error = false;
  try {
    ReadPostAnalysisOptions(FileName, Format, ShowErrorMessages, read, format, newer, Error,
                            version);
  } catch (const std::exception& e) {
    if (ShowErrorMessages) UiPrompt().Tell(e.what(), TPromptKind::Error);
    Error = true;
    CloseWithoutSave = true;
    return TPostAnalysesOpenResult::Failed;
  }
  ProjectState.ProjectFormat = format;
  ProjectState.ProjectVersion = version;
  // Step projects named by a relative path lie beside the project, as a run takes them.
  relativeNames_ = ResolveStepProjectPaths(read, FileName);

  // Step files that were moved: a new place, or the step goes. (A program named without a
  // folder is looked up on the PATH, as the run looks it up.)
  for (std::size_t i = read.size(); i-- > 0;) {
    // The loop runs from the last step to the first: erasing step i moves only steps already
    // looked at. With three steps it visits 2, 1 and 0.
    if (StepFileFound(read[i])) continue;
    // Without messages nobody can be asked. The step stays in the list with its old name, Error
    // tells the caller, and the remaining steps are still looked at.
    if (!ShowErrorMessages) {
      Error = true;
      continue;
    }
    std::string chosen;
    if (UiPrompt().Ask(MissingStepFileQuestion(read[i]), TPromptKind::Warning,
                       TPromptButtons::YesNo) == TPromptAnswer::Yes) {
      const std::string start = DefaultProjectsDir ? DefaultProjectsDir() : std::string();
      const QStringList files = HostChooseFiles(this, "Open", QString::fromStdString(start),
                                                QtFileDialogFilter(kRelocateFilter));
      if (!files.isEmpty()) chosen = files.front().toStdString();
    }
    // Both an answer other than Yes and a file dialog left without a choice end here with an empty
    // name, and the step is removed.
    if (chosen.empty())
      read.erase(read.begin() + static_cast<std::ptrdiff_t>(i));
    else
      read[i].MGPFileName = chosen;
  }
  // The steps are shown even when Error is set; whether the project counts as opened is decided
  // only below.
  Steps.SetSteps(read);
  RefreshRows();
  // A project that starts programs is confirmed once for its content; the answer is kept in
  // the settings, where the acquisition finds it when the project is chosen for a series.
  if (ShowErrorMessages) ConfirmPostProgramsWithUser(read);

  if (!Error) return TPostAnalysesOpenResult::Opened;
  // When opened without messages, a project that the reader reports as newer counts as opened
  // although Error is set. The caller can still see Error and decide for itself.
  if (newer && !ShowErrorMessages) return TPostAnalysesOpenResult::Opened;
  if (ShowErrorMessages) {
    TProjectFileState state;
    // With messages, the outcome of ProjectReadFailed decides: a project opened in part counts as
    // opened and any other answer as failed.
    if (ProjectReadFailed(newer, state, UiPrompt()) == TOpenProjectResult::OpenedPartly)
      return TPostAnalysesOpenResult::Opened;
  }
  // Set on this way out as on the one after an exception, so both kinds of failed opening leave
  // the window in the same state.
  CloseWithoutSave = true;
  return TPostAnalysesOpenResult::Failed;
}
