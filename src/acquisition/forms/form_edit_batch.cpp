/*
 * Shows a list of batch jobs in a dialog and lets the user reorder or remove them. BatchList is
 * the master and the view only mirrors it: each action reads the selected rows, changes BatchList,
 * rebuilds the view with Refill and then restores a selection. This works only while row i shows
 * job i, so the view must stay unsorted. OK and Cancel just set the dialog's result; Cancel does
 * not undo the changes made to BatchList.
 */
#include "acquisition/forms/form_edit_batch.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "acquisition/acquisition_setup.h"
#include "types/number_text.h"
#include "ui/forms/sort_list_view.h"

TFormEditBatch::TFormEditBatch(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FormEditBatch");
  setWindowTitle("Edit Batch List");
  auto* top = new QVBoxLayout(this);
  ListViewJobs = new TSortListView(this);
  ListViewJobs->setObjectName("ListViewJobs");
  ListViewJobs->Sorted = false;  // row i is job i: no sorting by column
  // Blocks of jobs are moved and removed together.
  ListViewJobs->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // No side margins here, because the list and the button row below each bring their own.
  top->setContentsMargins(0, 8, 0, 8);
  auto* list = new QHBoxLayout;
  list->setContentsMargins(8, 0, 8, 0);
  list->addWidget(ListViewJobs);
  top->addLayout(list, 1);
  auto* row = new QHBoxLayout;
  // The label is given as UTF-8 bytes, so it does not depend on the encoding the compiler assumes
  // for the source.
  BitBtnMoveUp = new QPushButton(QString::fromUtf8("\xE2\x96\xB2"), this);
  BitBtnMoveUp->setObjectName("BitBtnMoveUp");
  BitBtnMoveUp->setToolTip("Move Selected Files Up");
  BitBtnMoveDown = new QPushButton(QString::fromUtf8("\xE2\x96\xBC"), this);
  BitBtnMoveDown->setObjectName("BitBtnMoveDown");
  BitBtnMoveDown->setToolTip("Move Selected Files Down");
  ButtonRemove = new QPushButton("Remove", this);
  ButtonRemove->setObjectName("ButtonRemove");
  // setMenu does not take ownership, so the button is made the menu's parent and frees it.
  auto* menu = new QMenu(ButtonRemove);
  connect(menu->addAction("Selected"), &QAction::triggered, this,
          [this] { ActionRemoveSelectedExecute(); });
  connect(menu->addAction("All"), &QAction::triggered, this, [this] { ActionRemoveAllExecute(); });
  ButtonRemove->setMenu(menu);
  ButtonOK = new QPushButton("OK", this);
  ButtonOK->setObjectName("ButtonOK");
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonCancel->setObjectName("ButtonCancel");
  // The arrows meet at the middle (down 2 px left of it, up 2 px right of it); Cancel keeps 16 px
  // from the right edge with OK 2 px before it; the halves share the width equally.
  row->setSpacing(0);
  // Down ends the left half and Up begins the right one, so their margins of 2 px each put 4 px
  // between the arrows.
  auto* left = new QHBoxLayout;
  left->setContentsMargins(8, 0, 2, 0);
  left->addWidget(ButtonRemove);
  left->addStretch(1);
  left->addWidget(BitBtnMoveDown);
  auto* right = new QHBoxLayout;
  right->setContentsMargins(2, 0, 16, 0);
  right->setSpacing(2);
  right->addWidget(BitBtnMoveUp);
  right->addStretch(1);
  right->addWidget(ButtonOK);
  right->addWidget(ButtonCancel);
  row->addLayout(left, 1);
  row->addLayout(right, 1);
  top->addLayout(row);
  connect(BitBtnMoveUp, &QPushButton::clicked, this, [this] { ActionMoveUpExecute(); });
  connect(BitBtnMoveDown, &QPushButton::clicked, this, [this] { ActionMoveDownExecute(); });
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(640, 320);
}

// Any earlier selection is lost, as Refill builds new rows.
void TFormEditBatch::SetBatchList(const DataAcqBatchArray& List) {
  BatchList = List;
  Refill();
}

// Rebuilds all rows from BatchList and fits the widths. Items, selection and current row are
// discarded, so callers read the selection beforehand and set it again afterwards.
void TFormEditBatch::Refill() {
  ListViewJobs->clear();
  ListViewJobs->SetColumns({"Data File Name", "File Format", "Sample Freq.", "Sample Duration",
                            "Number of Channels", "After test break"});
  for (const DataAcqBatchRecord& j : BatchList) {
    // Format 0 is shown as ASCII and every other value as Binary KVX.
    QTreeWidgetItem* item = ListViewJobs->AddRow(
        {j.DataFileName, j.DataFileFormat == 0 ? "ASCII" : "Binary KVX",
         FloatToStrGeneral(j.SampleFrequency), FloatToStrGeneral(j.SampleDuration),
         std::to_string(j.NumberOfChannels), FloatToStrGeneral(j.AfterTestBreak)});
    for (int c = 1; c < item->columnCount(); ++c) item->setTextAlignment(c, Qt::AlignCenter);
  }
  for (int c = 1; c < ListViewJobs->columnCount(); ++c)
    ListViewJobs->headerItem()->setTextAlignment(c, Qt::AlignCenter);
  // The common fit has to come first: run after the widening below, it would cap the name column
  // again.
  ListViewJobs->AdjustColumnWidthOfListView();
  // The file name tells the jobs apart: its column shows the longest name whole (the common
  // fit caps the first column), and the dialog widens to the columns, within the screen.
  const QFontMetrics fm(ListViewJobs->font());
  int name = 0;
  for (int i = 0; i < ListViewJobs->topLevelItemCount(); ++i)
    name = std::max(name, fm.horizontalAdvance(ListViewJobs->topLevelItem(i)->text(0)));
  // The column only grows: a longest name of 300 px asks for 313, and a wider column stays as it
  // is.
  ListViewJobs->setColumnWidth(0, std::max(ListViewJobs->columnWidth(0), name + 13));
  int columns = 0;
  for (int c = 0; c < ListViewJobs->columnCount(); ++c) columns += ListViewJobs->columnWidth(c);
  // The list's margins (8 each side), its frame and a vertical scroll bar.
  const int frame = 16 + 2 * ListViewJobs->frameWidth() +
                    ListViewJobs->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
  // With a frame of 1 px and a scroll bar of 15 px the extra is 16 + 2 + 15 + 4 = 37, so columns
  // of 700 px ask for 737.
  int wanted = columns + frame;
  if (const QScreen* screen = this->screen())
    wanted = std::min(wanted, screen->availableGeometry().width());
  // The dialog is never narrowed, so a width the user has chosen survives a refill with shorter
  // names.
  if (wanted > width()) resize(wanted, height());
}

// Gives the current row, which need not be among the selected ones, or -1 if there is none.
int TFormEditBatch::SelectedRow() const {
  QTreeWidgetItem* item = ListViewJobs->currentItem();
  return item ? ListViewJobs->indexOfTopLevelItem(item) : -1;
}

// One flag for each row, in the order of BatchList, so the result can index the jobs directly.
std::vector<bool> TFormEditBatch::SelectedRows() const {
  std::vector<bool> rows(static_cast<std::size_t>(ListViewJobs->topLevelItemCount()), false);
  for (std::size_t r = 0; r < rows.size(); ++r)
    rows[r] = ListViewJobs->topLevelItem(static_cast<int>(r))->isSelected();
  return rows;
}

// A row outside the list has no item and is ignored.
void TFormEditBatch::SelectRow(int Row) {
  if (QTreeWidgetItem* item = ListViewJobs->topLevelItem(Row)) ListViewJobs->setCurrentItem(item);
}

void TFormEditBatch::SelectRows(const std::vector<bool>& Rows) {
  ListViewJobs->clearSelection();
  bool current = false;
  for (std::size_t r = 0; r < Rows.size(); ++r) {
    QTreeWidgetItem* item = ListViewJobs->topLevelItem(static_cast<int>(r));
    if (!item || !Rows[r]) continue;
    if (!current) {
      // NoUpdate moves only the current row, to the first selected one, and leaves the selecting
      // to setSelected below.
      ListViewJobs->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
      current = true;
    }
    item->setSelected(true);
  }
}

void TFormEditBatch::ActionMoveUpExecute() {
  std::vector<bool> rows = SelectedRows();
  // The same flags reselect the rows after the refill, so the move must leave the jobs' new
  // positions in them. If nothing moved, the view and its selection stay untouched.
  if (!MoveSelectedBatchJobsUp(BatchList, rows)) return;
  Refill();
  SelectRows(rows);
}

void TFormEditBatch::ActionMoveDownExecute() {
  std::vector<bool> rows = SelectedRows();
  // Works as in moving up: the flags must follow the jobs, or the next click would move different
  // ones.
  if (!MoveSelectedBatchJobsDown(BatchList, rows)) return;
  Refill();
  SelectRows(rows);
}

void TFormEditBatch::ActionRemoveSelectedExecute() {
  std::vector<bool> rows = SelectedRows();
  // The row below the first removed one takes the selection, so removals can go on.
  const auto first = static_cast<int>(std::find(rows.begin(), rows.end(), true) - rows.begin());
  // With nothing selected, first equals the row count, but it is not used when no job was removed.
  if (RemoveSelectedBatchJobs(BatchList, rows) == 0) return;
  Refill();
  // Removing rows 1 and 3 of five selects row 1, which now shows the former row 2. Removing the
  // last of five gives min(4, 3) = 3, the new last row. An emptied list has nothing to select.
  if (!BatchList.empty()) SelectRow(std::min(first, static_cast<int>(BatchList.size()) - 1));
}

// Takes out every job regardless of the selection, without asking; the refill leaves just the
// column headers.
void TFormEditBatch::ActionRemoveAllExecute() {
  BatchList.clear();
  Refill();
}
