/*
 * Builds three settings pages whose controls write straight into records owned by the caller, held
 * by reference, so those records must outlive the pages. Control mostly runs one way: a Qt signal
 * calls a handler, the handler changes the record, and the lists are redrawn from the record.
 * Redrawing would fire the same signals again, so it is guarded by the filling_ flag or by
 * QSignalBlocker. The output rule and data file pages match rows to records by position, so rows
 * must be rebuilt or resized when a record list changes. Each Leave does the last storing or
 * checking before the page is left.
 */
#include "acquisition/forms/configure_rules_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "acquisition/configure_rules.h"
#include "acquisition/forms/form_output_rule_editor.h"
#include "datafiles/forms/data_file_host.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Replaces the whole list without running the box's change handlers, which would otherwise store
// the passing selections made by clear and addItem into the settings.
void Fill(QComboBox* Box, const std::vector<std::string>& Items, int Selected) {
  const QSignalBlocker block(Box);
  Box->clear();
  for (const auto& i : Items) Box->addItem(Q(i));
  // Needed even for -1: Qt selects the first item when it is added to an empty box, so only this
  // call can leave the box with nothing selected.
  Box->setCurrentIndex(Selected);
}

// Row is the zero-based record index and is kept in the Tag property. The grid row is one higher,
// because the captions take grid row 0.
QLineEdit* RowEdit(QWidget* Parent, const QString& Text, bool ReadOnly, int Width,
                   const QString& Hint, int Row) {
  auto* e = new QLineEdit(Text, Parent);
  e->setReadOnly(ReadOnly);
  e->setFixedWidth(Width);
  e->setToolTip(Hint);
  e->setProperty("Tag", Row);
  return e;
}

// A scrolling area whose content is a grid with column captions in row 0.
QScrollArea* ScrollGrid(QWidget* Parent, QWidget*& Content, QGridLayout*& Grid,
                        const QStringList& Captions) {
  // Content and Grid are handed back through the reference parameters, so the caller can add rows
  // later. They are owned through the Qt parent chain and need no delete of their own.
  auto* area = new QScrollArea(Parent);
  area->setWidgetResizable(true);
  Content = new QWidget(area);
  Grid = new QGridLayout(Content);
  Grid->setHorizontalSpacing(8);
  Grid->setVerticalSpacing(2);
  for (int c = 0; c < Captions.size(); ++c) Grid->addWidget(new QLabel(Captions[c], Content), 0, c);
  // Grid row 1000 holds no widget and takes the spare height, which keeps the real rows packed at
  // the top. That holds as long as the rows stay below 1000.
  Grid->setRowStretch(1000, 1);
  // Column numbers start at 0, so with three captions this is column 3, an empty one that takes
  // the spare width and keeps the fields to the left.
  Grid->setColumnStretch(Captions.size(), 1);
  area->setWidget(Content);
  return area;
}

}  // namespace

// ======================= Output Rules =======================

TConfigureOutputRulesPage::TConfigureOutputRulesPage(TOutputRulePumpCtrlArray& Rules,
                                                     const TBoardArray& Board,
                                                     const TChannelsArray& Channels, std::int32_t,
                                                     std::function<void()> RowsChanged,
                                                     QWidget* Parent)
    : QWidget(Parent),
      rules_(Rules),
      board_(Board),
      channels_(Channels),
      rowsChanged_(std::move(RowsChanged)) {
  setObjectName("OutputRulesPage");
  auto* top = new QVBoxLayout(this);
  ListViewOutputRules = new TSortListView(this);
  ListViewOutputRules->setObjectName("ListViewOutputRules");
  // Selection, Select and the check mark handler all use the row number as an index into rules_,
  // so sorting the rows would apply changes to the wrong rule.
  ListViewOutputRules->Sorted = false;  // row i is rule i
  ListViewOutputRules->SetColumns({"Rule No.", "Rule Name", "Rule Type", "Rule Description"});
  top->addWidget(ListViewOutputRules, 1);
  auto* row = new QHBoxLayout;
  ButtonAddOutputRule = new QPushButton("Add", this);
  ButtonAddOutputRule->setObjectName("ButtonAddOutputRule");
  ButtonEditSelectedOutputRule = new QPushButton("Edit Selected", this);
  ButtonEditSelectedOutputRule->setObjectName("ButtonEditSelectedOutputRule");
  ButtonRemoveSelectedOutputRule = new QPushButton("Delete Selected", this);
  ButtonRemoveSelectedOutputRule->setObjectName("ButtonRemoveSelectedOutputRule");
  BitBtnMoveUp = new QPushButton(QString::fromUtf8("\xE2\x96\xB2"), this);
  BitBtnMoveUp->setObjectName("BitBtnMoveUp");
  BitBtnMoveUp->setToolTip("Move up selected output rule");
  BitBtnMoveDown = new QPushButton(QString::fromUtf8("\xE2\x96\xBC"), this);
  BitBtnMoveDown->setObjectName("BitBtnMoveDown");
  BitBtnMoveDown->setToolTip("Move down selected output rule");
  for (QPushButton* b : {ButtonAddOutputRule, ButtonEditSelectedOutputRule,
                         ButtonRemoveSelectedOutputRule, BitBtnMoveUp, BitBtnMoveDown})
    row->addWidget(b);
  row->addStretch();
  top->addLayout(row);

  connect(ButtonAddOutputRule, &QPushButton::clicked, this, [this] { ButtonAddOutputRuleClick(); });
  connect(ButtonEditSelectedOutputRule, &QPushButton::clicked, this,
          [this] { ButtonEditSelectedOutputRuleClick(); });
  connect(ButtonRemoveSelectedOutputRule, &QPushButton::clicked, this,
          [this] { ButtonRemoveSelectedOutputRuleClick(); });
  connect(BitBtnMoveUp, &QPushButton::clicked, this, [this] { BitBtnMoveUpClick(); });
  connect(BitBtnMoveDown, &QPushButton::clicked, this, [this] { BitBtnMoveDownClick(); });
  // A check mark changed by mouse or keyboard reaches the rule at once.
  connect(ListViewOutputRules, &QTreeWidget::itemChanged, this, [this] {
    if (!filling_) ListViewOutputRulesClick();
  });
  // exec blocks until the editor closes and returns its dialog code, which OpenEditor compares
  // with QDialog::Accepted. A replacement must return the same codes.
  ShowEditor = [](TFormDataAcqAddOutputRule& Editor) { return Editor.exec(); };
  UpdateCheckListBoxFromOutputRules();
}

void TConfigureOutputRulesPage::UpdateCheckListBoxFromOutputRules() {
  // Changing an item's flags or check state emits itemChanged. Without this guard the handler
  // would run while a new row has no check mark yet, read it as unchecked and clear that rule's
  // Enabled before it is drawn.
  filling_ = true;
  ListViewOutputRules->clear();
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    QTreeWidgetItem* item = ListViewOutputRules->AddRow(OutputRuleListRow(rules_, i));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, rules_[i].Enabled ? Qt::Checked : Qt::Unchecked);
  }
  ListViewOutputRules->AdjustColumnWidthOfListView();
  filling_ = false;
  // A rule needs a board to drive.
  ButtonAddOutputRule->setEnabled(!board_.empty());
  ButtonEditSelectedOutputRule->setEnabled(!board_.empty());
}

// Returns one flag per rule, in rule order. With three rules and the second row selected the
// result is {false, true, false}.
std::vector<bool> TConfigureOutputRulesPage::Selection() const {
  std::vector<bool> s(static_cast<std::size_t>(ListViewOutputRules->topLevelItemCount()), false);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = ListViewOutputRules->topLevelItem(static_cast<int>(i))->isSelected();
  // Makes the length match rules_ even if the list has a different number of rows, so that the
  // flags can be used as rule indexes.
  s.resize(rules_.size(), false);
  return s;
}

// Puts a selection back after a rebuild, which has replaced every row item and so lost the old
// one. Rows beyond the end of Selected are deselected.
void TConfigureOutputRulesPage::Select(const std::vector<bool>& Selected) {
  for (int i = 0; i < ListViewOutputRules->topLevelItemCount(); ++i)
    ListViewOutputRules->topLevelItem(i)->setSelected(
        static_cast<std::size_t>(i) < Selected.size() && Selected[i]);
}

// Copies all rows, not just the changed one, so it can be called at any time to bring the rules up
// to date. The loop stops at the shorter of list and rules.
void TConfigureOutputRulesPage::ListViewOutputRulesClick() {
  for (int i = 0;
       i < ListViewOutputRules->topLevelItemCount() && static_cast<std::size_t>(i) < rules_.size();
       ++i)
    rules_[i].Enabled = ListViewOutputRules->topLevelItem(i)->checkState(0) == Qt::Checked;
}

// Shared by Add and Edit Selected. The page reads nothing back from the editor: the editor is
// given rules_ itself, and after acceptance the list is simply redrawn from it.
void TConfigureOutputRulesPage::OpenEditor(bool Add) {
  if (board_.empty()) return;
  // Stays -1 when adding, where no existing rule is meant. When editing it becomes the index of
  // the selected rule.
  std::int32_t index = -1;
  if (!Add) {
    const std::vector<bool> s = Selection();
    std::int32_t count = 0;
    // Runs through all flags instead of stopping at the first, because the count decides. Flags
    // {false, true, false} give count 1 and index 1; {true, false, true} give count 2 and are
    // refused, as is an empty selection.
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i]) {
        ++count;
        index = static_cast<std::int32_t>(i);
      }
    if (count != 1) {
      ShowErrorMessage("You must select one output rule to edit");
      return;
    }
  }
  TFormDataAcqAddOutputRule editor(board_, channels_, rules_,
                                   ListViewOutputRules->topLevelItemCount(), this);
  // Mode and EditIndex must be set, and for an edit the rule loaded, before ShowEditor, since that
  // call returns only when the dialog has closed.
  editor.Mode = Add ? 1 : 0;
  editor.EditIndex = index;
  if (!Add) editor.LoadRule(rules_[index]);
  if (ShowEditor(editor) == QDialog::Accepted) {
    UpdateCheckListBoxFromOutputRules();
    if (rowsChanged_) rowsChanged_();
  }
}

void TConfigureOutputRulesPage::ButtonAddOutputRuleClick() { OpenEditor(true); }
void TConfigureOutputRulesPage::ButtonEditSelectedOutputRuleClick() { OpenEditor(false); }

void TConfigureOutputRulesPage::ButtonRemoveSelectedOutputRuleClick() {
  std::vector<bool> s = Selection();
  // With nothing selected the rules stay as they are, so neither the rebuild nor the rowsChanged_
  // callback runs.
  if (std::find(s.begin(), s.end(), true) == s.end()) return;
  DeleteSelectedOutputRules(rules_, s);
  UpdateCheckListBoxFromOutputRules();
  if (rowsChanged_) rowsChanged_();
}

void TConfigureOutputRulesPage::BitBtnMoveUpClick() {
  // The rebuild below redraws the check marks from the rules, so the marks are stored first. They
  // also have to be stored while row i still matches rule i, that is, before the move.
  ListViewOutputRulesClick();
  std::vector<bool> s = Selection();
  MoveSelectedOutputRulesUp(rules_, s);
  UpdateCheckListBoxFromOutputRules();
  // The rebuild has cleared the selection. Putting it back from s, the vector that went through
  // the move, lets the user press the button repeatedly.
  Select(s);
}

void TConfigureOutputRulesPage::BitBtnMoveDownClick() {
  // Same order as for moving up: store the marks, take the selection, move, rebuild, select again.
  ListViewOutputRulesClick();
  std::vector<bool> s = Selection();
  MoveSelectedOutputRulesDown(rules_, s);
  UpdateCheckListBoxFromOutputRules();
  Select(s);
}

// Stores the check marks a last time and never refuses, so the error text is left untouched.
bool TConfigureOutputRulesPage::Leave(QString&) {
  ListViewOutputRulesClick();
  return true;
}

// ======================= Multiple Data Files =======================

TConfigureDataFilesPage::TConfigureDataFilesPage(TDynamicVectorString& Names,
                                                 TChannelsArray& Channels, bool MultipleFiles,
                                                 std::function<void()> RowsChanged, QWidget* Parent)
    : QWidget(Parent), names_(Names), channels_(Channels), rowsChanged_(std::move(RowsChanged)) {
  setObjectName("MultipleDataFilesPage");
  auto* top = new QVBoxLayout(this);
  LabelOnlyMultipleFiles = new QLabel(
      "This page is only available when the data file format is \"ASCII (Multiple Files)\"", this);
  LabelOnlyMultipleFiles->setObjectName("LabelOnlyMultipleFiles");
  top->addWidget(LabelOnlyMultipleFiles);
  PageControlMultipleDataFiles = new QTabWidget(this);
  PageControlMultipleDataFiles->setObjectName("PageControlMultipleDataFiles");
  top->addWidget(PageControlMultipleDataFiles, 1);

  auto* filesTab = new QWidget(PageControlMultipleDataFiles);
  auto* ft = new QVBoxLayout(filesTab);
  auto* count = new QHBoxLayout;
  EditNumberOfFiles = new QLineEdit(filesTab);
  EditNumberOfFiles->setObjectName("EditNumberOfFiles");
  EditNumberOfFiles->setFixedWidth(60);
  auto* countLabel = new QLabel("Number of Data Files:", filesTab);
  countLabel->setBuddy(EditNumberOfFiles);
  count->addWidget(countLabel);
  count->addWidget(EditNumberOfFiles);
  count->addStretch();
  ft->addLayout(count);
  // ScrollGrid fills in filesArea_ and filesGrid_ here, and the channel pair below. RebuildRows
  // puts its rows into both grids, so it can run only after the two tabs exist.
  ft->addWidget(ScrollGrid(filesTab, filesArea_, filesGrid_, {"No.", "File Name", ""}), 1);
  PageControlMultipleDataFiles->addTab(filesTab, "Data Files");

  auto* channelsTab = new QWidget(PageControlMultipleDataFiles);
  auto* ct = new QVBoxLayout(channelsTab);
  ct->addWidget(
      ScrollGrid(channelsTab, channelsArea_, channelsGrid_, {"No.", "Channel Name", "Data File"}),
      1);
  PageControlMultipleDataFiles->addTab(channelsTab, "Channels");

  SetMultipleFiles(MultipleFiles);

  connect(EditNumberOfFiles, &QLineEdit::textChanged, this, [this] { EditNumberOfFilesChange(); });
  connect(EditNumberOfFiles, &QLineEdit::editingFinished, this,
          [this] { EditNumberOfFilesExit(); });
  // Uses a save dialog, so the user can name a file that does not exist yet. An empty string means
  // cancelled, and ButtonFileBrowseClick relies on that.
  ChooseDataFile = [](QWidget* parent, const QString& folder) {
    QFileDialog dialog(parent, "Data File", folder, kDataFileFilter);
    dialog.setObjectName("SaveDialogDataFile");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without extension takes the one of the filter shown.
    dialog.setDefaultSuffix("dat");
    // The default suffix follows the filter picked in the dialog: the txt filter gives "txt",
    // while the dat filter and "All Files" both give "dat".
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
      dialog.setDefaultSuffix(f.contains("*.txt") ? "txt" : "dat");
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().front();
  };
  RebuildRows();
}

TConfigureDataFilesPage::~TConfigureDataFilesPage() { DetachEditExits(this); }

void TConfigureDataFilesPage::SetMultipleFiles(bool MultipleFiles) {
  // This enabled state is also what Leave looks at to decide whether the page needs checking.
  setEnabled(MultipleFiles);
  PageControlMultipleDataFiles->setVisible(MultipleFiles);
  LabelOnlyMultipleFiles->setVisible(!MultipleFiles);
}

// Changes the number of file rows to N and keeps the rows that remain. Going from 5 to 3 deletes
// rows 4 and 3; going from 3 to 5 adds rows 3 and 4. New name edits start empty, so the callers
// fill in the names afterwards.
void TConfigureDataFilesPage::SetFileRows(std::int32_t N) {
  const auto o = static_cast<std::int32_t>(FileNumberArray.size());
  for (std::int32_t i = o - 1; i >= N; --i) {
    // Deleting a widget also takes it out of its layout, so the grid needs no cleanup. The
    // pointers left in the arrays are dropped by the resize that follows.
    delete FileNumberArray[i];
    delete FileNameArray[i];
    delete FileBrowseArray[i];
  }
  if (N < o) {
    FileNumberArray.resize(N);
    FileNameArray.resize(N);
    FileBrowseArray.resize(N);
  }
  // The handlers below capture i by value. That index stays right because rows are added and
  // removed only at the end, so an existing row never changes its number.
  for (std::int32_t i = o; i < N; ++i) {
    auto* number = RowEdit(filesArea_, Q(DataFileNumberText(i)), true, 57, "", i);
    number->setObjectName(QString("FileNumber%1").arg(i));
    auto* name = RowEdit(filesArea_, "", false, 312, "Enter File Name With Full Path", i);
    name->setObjectName(QString("FileName%1").arg(i));
    auto* browse = new QPushButton("Browse", filesArea_);
    browse->setObjectName(QString("FileBrowse%1").arg(i));
    browse->setToolTip("Click to Browse");
    browse->setProperty("Tag", i);
    filesGrid_->addWidget(number, i + 1, 0);
    filesGrid_->addWidget(name, i + 1, 1);
    filesGrid_->addWidget(browse, i + 1, 2);
    // The name reaches the list and the channels' boxes as it is typed.
    connect(name, &QLineEdit::textChanged, this, [this, i] { EditFileNameExit(i); });
    connect(browse, &QPushButton::clicked, this, [this, i] { ButtonFileBrowseClick(i); });
    FileNumberArray.push_back(number);
    FileNameArray.push_back(name);
    FileBrowseArray.push_back(browse);
  }
}

// Refills each channel's box with the current file entries and selects the index FollowDataFileBox
// returns for the channel. Fill blocks the signals, so ComboBoxDataFileChange does not run. Called
// after each change in the number of files.
void TConfigureDataFilesPage::FillChannelBoxes() {
  const auto files = static_cast<std::int32_t>(names_.size());
  const std::vector<std::string> entries = DataFileEntries(names_);
  // The boxes are made only in RebuildRows while the channel array belongs to the caller, so both
  // lengths limit the loop.
  for (std::size_t c = 0; c < ComboBoxDataFileArray.size() && c < channels_.size(); ++c)
    Fill(ComboBoxDataFileArray[c], entries, FollowDataFileBox(channels_[c], files));
}

// Channel rows are thrown away and made anew, as the channels' number and names may differ from
// before; file rows are reused through SetFileRows. The boxes are filled last, when all rows are
// in place.
void TConfigureDataFilesPage::RebuildRows() {
  for (auto* w : ChannelMultiNoArray) delete w;
  for (auto* w : ChannelMultiNameArray) delete w;
  for (auto* w : ComboBoxDataFileArray) delete w;
  ChannelMultiNoArray.clear();
  ChannelMultiNameArray.clear();
  ComboBoxDataFileArray.clear();
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    const int i = static_cast<int>(c);
    auto* no = RowEdit(channelsArea_, Q(DataFileNumberText(i)), true, 33, "Channel number", i);
    auto* name = RowEdit(channelsArea_, Q(channels_[c].Name), true, 305, "Channel name", i);
    auto* box = new QComboBox(channelsArea_);
    box->setObjectName(QString("ComboBoxDataFile%1").arg(i));
    box->setFixedWidth(365);
    box->setToolTip("Select Data File (Specified on other tab)");
    box->setProperty("Tag", i);
    channelsGrid_->addWidget(no, i + 1, 0);
    channelsGrid_->addWidget(name, i + 1, 1);
    channelsGrid_->addWidget(box, i + 1, 2);
    // The box is still empty when connected. Its first filling comes from FillChannelBoxes with
    // signals blocked, so connecting here does not disturb the channel's DataFileNo.
    connect(box, &QComboBox::currentIndexChanged, this, [this, i] { ComboBoxDataFileChange(i); });
    ChannelMultiNoArray.push_back(no);
    ChannelMultiNameArray.push_back(name);
    ComboBoxDataFileArray.push_back(box);
  }
  SetFileRows(static_cast<std::int32_t>(names_.size()));
  for (std::size_t i = 0; i < names_.size(); ++i) SetEditText(FileNameArray[i], names_[i]);
  {
    // The number shown comes from names_, so it must not be sent back through
    // EditNumberOfFilesChange as if the user had typed it.
    const QSignalBlocker block(EditNumberOfFiles);
    EditNumberOfFiles->setText(QString::number(names_.size()));
  }
  FillChannelBoxes();
}

// Runs on each change of the text, so every number that parses takes effect at once, without
// waiting for the focus to leave. Leave calls it too, to apply the final number.
void TConfigureDataFilesPage::EditNumberOfFilesChange() {
  std::int32_t n = 0;
  if (!ParseNumberOfFiles(EditText(EditNumberOfFiles), n)) return;  // while typing: nothing yet
  // Both the name list and the rows on screen must already have n entries before the work is
  // skipped; a match of only one of them still needs the update.
  if (n == static_cast<std::int32_t>(names_.size()) &&
      static_cast<std::int32_t>(FileNumberArray.size()) == n)
    return;
  std::vector<std::size_t> moved;
  // Has to come before the loop below, which reads names_[i] for every i below n. The rows are
  // brought to the same length in between.
  SetNumberOfDataFiles(names_, channels_, n, &moved);
  SetFileRows(n);
  for (std::int32_t i = 0; i < n; ++i) SetEditText(FileNameArray[i], names_[i]);
  FillChannelBoxes();
  // The caller is told only when SetNumberOfDataFiles has put something into moved; a plain change
  // in the number of files does not trigger the callback.
  if (!moved.empty() && rowsChanged_) rowsChanged_();
}

// Stores nothing, since an accepted number has already been applied while typing. The shared
// validator is called only for a text that failed the check.
bool TConfigureDataFilesPage::EditNumberOfFilesExit() {
  const TEditCheck c = CheckNumberOfFilesText(EditText(EditNumberOfFiles));
  if (c.Accepted()) return true;
  ValidateIntegerEdit(EditNumberOfFiles, false, true, false, false, false, 0, 0);
  return false;
}

// Runs on every text change, not only on leaving the edit, and again for each row from Leave. The
// row must exist in both arrays, because rows and names are resized one after the other.
void TConfigureDataFilesPage::EditFileNameExit(std::int32_t Row) {
  if (Row < 0 || static_cast<std::size_t>(Row) >= FileNameArray.size() ||
      static_cast<std::size_t>(Row) >= names_.size())
    return;
  names_[Row] = EditText(FileNameArray[Row]);
  const QString entry = Q(DataFileEntryText(Row, names_[Row]));
  // Changing an item's text keeps the box's current index, so no channel changes its file. The
  // count test skips boxes that RebuildRows has just made and not yet filled.
  for (QComboBox* box : ComboBoxDataFileArray)
    if (Row < box->count()) box->setItemText(Row, entry);
}

// Completes the chosen name before using it: "run1" and "run1." both become "run1.dat", while
// "run1.txt" is kept as it is. A path ending in "/" gets nothing added.
void TConfigureDataFilesPage::ButtonFileBrowseClick(std::int32_t Row) {
  if (Row < 0 || static_cast<std::size_t>(Row) >= FileNameArray.size()) return;
  QString chosen = ChooseDataFile(this, Q(MainSettings().DefaultDataFilesDir));
  if (chosen.isEmpty()) return;  // cancelled: nothing changes
  // The data file's own extension when the dialog handed back a name without one.
  if (QFileInfo(chosen).suffix().isEmpty() && !chosen.endsWith('/'))
    chosen += chosen.endsWith('.') ? "dat" : ".dat";
  HostSetDefaultDataFilesDir(FolderWithSeparator(chosen.toStdString()));
  FileNameArray[Row]->setText(chosen);
  // setText emits textChanged only when the text differs. The direct call stores the name and
  // updates the boxes even if the same file was chosen again.
  EditFileNameExit(Row);
}

void TConfigureDataFilesPage::ComboBoxDataFileChange(std::int32_t Channel) {
  if (Channel < 0 || static_cast<std::size_t>(Channel) >= channels_.size()) return;
  // The index is -1 when the box has no selection. The channel then keeps the file number it had,
  // so DataFileNo is never set to a negative value here.
  const int index = ComboBoxDataFileArray[Channel]->currentIndex();
  if (index >= 0) channels_[Channel].DataFileNo = index;
}

bool TConfigureDataFilesPage::Leave(QString& Error) {
  // With a single data file the page is disabled and its contents do not matter, so they must not
  // keep the user from leaving.
  if (!isEnabled()) return true;
  // The names typed but not yet left.
  for (std::size_t i = 0; i < FileNameArray.size(); ++i)
    EditFileNameExit(static_cast<std::int32_t>(i));
  const TEditCheck c = CheckNumberOfFilesText(EditText(EditNumberOfFiles));
  // No files named yet: the test start asks for them.
  if (names_.empty() && EditText(EditNumberOfFiles) == "0") return true;
  if (!c.Accepted()) {
    Error = "Number of Data Files: " + Q(c.Message);
    // The number edit sits on the first tab, which must be in front before the edit can usefully
    // take the focus.
    PageControlMultipleDataFiles->setCurrentIndex(0);
    EditNumberOfFiles->setFocus();
    return false;
  }
  // Returns at once when the names and rows already match the number, which is the usual case
  // after typing.
  EditNumberOfFilesChange();
  return true;
}

// ======================= Delayed Start =======================

TConfigureDelayedStartPage::TConfigureDelayedStartPage(TDelayedStartConfig& Config,
                                                       const TBoardArray& Board, QWidget* Parent)
    : QWidget(Parent), config_(Config), board_(Board) {
  setObjectName("DelayedStartPage");
  auto* top = new QVBoxLayout(this);
  CheckBoxDelayedStartEnabled = new QCheckBox("Enable Delayed Start", this);
  CheckBoxDelayedStartEnabled->setObjectName("CheckBoxDelayedStartEnabled");
  CheckBoxDelayedStartUseOnlyfirstTestBatchMode =
      new QCheckBox("Use Only for First Test in Batch Mode", this);
  CheckBoxDelayedStartUseOnlyfirstTestBatchMode->setObjectName(
      "CheckBoxDelayedStartUseOnlyfirstTestBatchMode");
  top->addWidget(CheckBoxDelayedStartEnabled);
  top->addWidget(CheckBoxDelayedStartUseOnlyfirstTestBatchMode);
  GroupBoxStartDelayTriggerConfig = new QGroupBox("Trigger Configuration", this);
  GroupBoxStartDelayTriggerConfig->setObjectName("GroupBoxStartDelayTriggerConfig");
  auto* g = new QGridLayout(GroupBoxStartDelayTriggerConfig);
  auto combo = [this](const char* name, const QStringList& items) {
    auto* c = new QComboBox(GroupBoxStartDelayTriggerConfig);
    c->setObjectName(name);
    c->addItems(items);
    c->setMinimumWidth(220);
    return c;
  };
  ComboBoxStartDelayTriggerBoard = combo("ComboBoxStartDelayTriggerBoard", {});
  ComboBoxStartDelayControlMethod =
      combo("ComboBoxStartDelayControlMethod", {"Analog Voltage Input", "Digital Input"});
  ComboBoxStartDelayElementNo = combo("ComboBoxStartDelayElementNo", {});
  ComboBoxStartDelayChannel = combo("ComboBoxStartDelayChannel", {});
  ComboBoxStartDelayAnalogTriggerMode =
      combo("ComboBoxStartDelayAnalogTriggerMode", {"Get Lower Than", "Get Higher Than"});
  ComboBoxStartDelayBitValue = combo("ComboBoxStartDelayBitValue", {"Off", "On"});
  EditStartDelayAnalogStartValue = new QLineEdit(GroupBoxStartDelayTriggerConfig);
  EditStartDelayAnalogStartValue->setObjectName("EditStartDelayAnalogStartValue");
  LabelStartDelayAnalogStartValueVolt = new QLabel("Volt", GroupBoxStartDelayTriggerConfig);
  LabelStartDelayAnalogStartValueVolt->setObjectName("LabelStartDelayAnalogStartValueVolt");
  // The position in this table is the grid row. The buddy link set below also tells
  // ShowMethodControls which caption belongs to which field.
  struct {
    const char* caption;
    QWidget* field;
  } rows[] = {{"Trigger Board:", ComboBoxStartDelayTriggerBoard},
              {"Control Method:", ComboBoxStartDelayControlMethod},
              {"Element No.:", ComboBoxStartDelayElementNo},
              {"Channel:", ComboBoxStartDelayChannel},
              {"Start When Signal:", ComboBoxStartDelayAnalogTriggerMode},
              {"Start Value:", EditStartDelayAnalogStartValue},
              {"Start When Bit Is:", ComboBoxStartDelayBitValue}};
  int r = 0;
  for (const auto& row : rows) {
    auto* label = new QLabel(row.caption, GroupBoxStartDelayTriggerConfig);
    label->setBuddy(row.field);
    g->addWidget(label, r, 0);
    g->addWidget(row.field, r, 1);
    ++r;
  }
  // Row 5 is the "Start Value:" entry, the sixth in the table counted from 0. This index must
  // follow if entries are added or moved before it.
  g->addWidget(LabelStartDelayAnalogStartValueVolt, 5, 2);
  g->setColumnStretch(3, 1);
  top->addWidget(GroupBoxStartDelayTriggerConfig);
  top->addStretch();

  using CB = QComboBox;
  // The handlers are connected after the fixed lists were filled. addItems selects the first item,
  // and with the handlers in place that would overwrite the stored trigger settings with index 0.
  connect(CheckBoxDelayedStartEnabled, &QCheckBox::clicked, this,
          [this] { CheckBoxDelayedStartEnabledClick(); });
  connect(CheckBoxDelayedStartUseOnlyfirstTestBatchMode, &QCheckBox::clicked, this, [this] {
    config_.UseOnlyFirstTestBatchMode = CheckBoxDelayedStartUseOnlyfirstTestBatchMode->isChecked();
  });
  connect(ComboBoxStartDelayTriggerBoard, &CB::currentIndexChanged, this,
          [this] { ComboBoxStartDelayTriggerBoardChange(); });
  connect(ComboBoxStartDelayControlMethod, &CB::currentIndexChanged, this,
          [this] { ComboBoxStartDelayControlMethodChange(); });
  connect(ComboBoxStartDelayElementNo, &CB::currentIndexChanged, this,
          [this] { ComboBoxStartDelayElementNoChange(); });
  connect(ComboBoxStartDelayChannel, &CB::currentIndexChanged, this,
          [this] { ComboBoxStartDelayChannelChange(); });
  connect(ComboBoxStartDelayAnalogTriggerMode, &CB::currentIndexChanged, this, [this] {
    config_.TriggerModeAnalog = ComboBoxStartDelayAnalogTriggerMode->currentIndex();
  });
  connect(ComboBoxStartDelayBitValue, &CB::currentIndexChanged, this,
          [this] { config_.TriggerValueDigital = ComboBoxStartDelayBitValue->currentIndex(); });
  connect(EditStartDelayAnalogStartValue, &QLineEdit::editingFinished, this,
          [this] { EditStartDelayAnalogStartValueExit(); });
  MoreOptionsStartDelayTrigger();
}

TConfigureDelayedStartPage::~TConfigureDelayedStartPage() { DetachEditExits(this); }

// Draws the board, method, element and channel boxes from one view, all with signals blocked, so
// that setting one does not start the handler of another. The method's items are fixed, so only
// its index is set.
void TConfigureDelayedStartPage::Show(const TDelayedStartView& v) {
  Fill(ComboBoxStartDelayTriggerBoard, v.BoardItems, v.Board);
  {
    const QSignalBlocker block(ComboBoxStartDelayControlMethod);
    ComboBoxStartDelayControlMethod->setCurrentIndex(v.Method);
  }
  Fill(ComboBoxStartDelayElementNo, v.ElementItems, v.Element);
  Fill(ComboBoxStartDelayChannel, v.ChannelItems, v.Channel);
  // Called directly because the blocked signals give no notice that the method has changed.
  ShowMethodControls();
}

// Method 0 shows the analog controls and method 1 the bit value. With no method selected, index
// -1, both groups are hidden.
void TConfigureDelayedStartPage::ShowMethodControls() {
  const int m = ComboBoxStartDelayControlMethod->currentIndex();
  for (QWidget* w : {static_cast<QWidget*>(ComboBoxStartDelayAnalogTriggerMode),
                     static_cast<QWidget*>(EditStartDelayAnalogStartValue),
                     static_cast<QWidget*>(LabelStartDelayAnalogStartValueVolt)})
    w->setVisible(m == 0);
  ComboBoxStartDelayBitValue->setVisible(m == 1);
  // Each caption follows its buddy field. isVisibleTo is used because isVisible is false for every
  // field while the page itself is not shown. The "Volt" label has no buddy and was handled above.
  for (QLabel* l : GroupBoxStartDelayTriggerConfig->findChildren<QLabel*>())
    if (l->buddy()) l->setVisible(l->buddy()->isVisibleTo(GroupBoxStartDelayTriggerConfig));
}

void TConfigureDelayedStartPage::MoreOptionsStartDelayTrigger() {
  CheckBoxDelayedStartEnabled->setChecked(config_.Enabled);
  CheckBoxDelayedStartUseOnlyfirstTestBatchMode->setChecked(config_.UseOnlyFirstTestBatchMode);
  Show(FillDelayedStart(board_, config_));
  {
    // These two boxes write their index into config_ on every change, so they are loaded with
    // signals blocked.
    const QSignalBlocker b1(ComboBoxStartDelayAnalogTriggerMode), b2(ComboBoxStartDelayBitValue);
    ComboBoxStartDelayAnalogTriggerMode->setCurrentIndex(config_.TriggerModeAnalog);
    ComboBoxStartDelayBitValue->setCurrentIndex(config_.TriggerValueDigital);
  }
  // Setting text from code does not emit editingFinished, so loading a stored value does not run
  // the range check.
  EditStartDelayAnalogStartValue->setText(Q(FloatToStrGeneral(config_.TriggerValueAnalog)));
  // setChecked does not emit clicked, so the enabled state of the trigger controls has to be
  // brought in line by this call.
  CheckBoxDelayedStartEnabledClick();
}

void TConfigureDelayedStartPage::CheckBoxDelayedStartEnabledClick() {
  const bool on = CheckBoxDelayedStartEnabled->isChecked();
  // Switching off only greys out the trigger controls. Their settings stay in config_ and are
  // there again when the box is ticked.
  config_.Enabled = on;
  GroupBoxStartDelayTriggerConfig->setEnabled(on);
  CheckBoxDelayedStartUseOnlyfirstTestBatchMode->setEnabled(on);
}

// Board, method and element work alike: the new index goes to a Select function along with
// config_, and the returned view redraws all four boxes, since a choice higher up can change the
// lists below it.
void TConfigureDelayedStartPage::ComboBoxStartDelayTriggerBoardChange() {
  Show(SelectTriggerBoard(board_, config_, ComboBoxStartDelayTriggerBoard->currentIndex()));
}

void TConfigureDelayedStartPage::ComboBoxStartDelayControlMethodChange() {
  Show(SelectTriggerMethod(board_, config_, ComboBoxStartDelayControlMethod->currentIndex()));
}

void TConfigureDelayedStartPage::ComboBoxStartDelayElementNoChange() {
  Show(SelectTriggerElement(board_, config_, ComboBoxStartDelayElementNo->currentIndex()));
}

// The channel is the last choice in the chain and no other list depends on it, so its index is
// stored without a redraw.
void TConfigureDelayedStartPage::ComboBoxStartDelayChannelChange() {
  config_.InterfacePoint = ComboBoxStartDelayChannel->currentIndex();
}

bool TConfigureDelayedStartPage::EditStartDelayAnalogStartValueExit() {
  const std::int32_t b = ComboBoxStartDelayTriggerBoard->currentIndex();
  const TEditCheck c = CheckTriggerValueText(EditText(EditStartDelayAnalogStartValue), board_, b);
  // Must come before board_[b] is read below. With no valid board there is no input range to check
  // against, so the edit is refused with the message from the check.
  if (b < 0 || static_cast<std::size_t>(b) >= board_.size())
    return RefuseEdit(EditStartDelayAnalogStartValue, "Start Value: " + c.Message);
  if (!c.Accepted()) {
    // The shared validator shows the warning with the field's caption and takes the focus back.
    const auto& caps = board_[b].AnalogInputCapabilities[0];
    // Limits apply only if the range is a real one: -10 to 10 is bounded, while 0 to 0 is treated
    // as having no limits.
    const bool bounded = caps.UpperRange > caps.LowerRange;
    ValidateFloatEdit(EditStartDelayAnalogStartValue, false, bounded, bounded, false, false,
                      caps.LowerRange, caps.UpperRange);
    return false;
  }
  // The text shown and the value stored both come from c.Text, so the field and config_ agree
  // afterwards.
  SetEditText(EditStartDelayAnalogStartValue, c.Text);
  TryEntryToFloat(c.Text, config_.TriggerValueAnalog);
  return true;
}

bool TConfigureDelayedStartPage::Leave(QString& Error) {
  // A start value typed but not yet left is checked first.
  if (config_.Enabled && ComboBoxStartDelayControlMethod->currentIndex() == 0) {
    const TEditCheck c = CheckTriggerValueText(EditText(EditStartDelayAnalogStartValue), board_,
                                               ComboBoxStartDelayTriggerBoard->currentIndex());
    if (!c.Accepted()) {
      Error = "Start Value: " + Q(c.Message);
      EditStartDelayAnalogStartValue->setFocus();
      return false;
    }
    // Stored before the check below, which reads config_ and not the edit.
    TryEntryToFloat(c.Text, config_.TriggerValueAnalog);
  }
  // Tells which control is at fault when there is an error: 0 puts the focus on the board box, any
  // other value on the channel box.
  std::int32_t field = -1;
  const std::string e = DelayedStartLeaveError(config_, board_, &field);
  if (e.empty()) return true;
  Error = Q(e);
  (field == 0 ? ComboBoxStartDelayTriggerBoard : ComboBoxStartDelayChannel)->setFocus();
  return false;
}
