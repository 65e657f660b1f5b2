/*
 * Keeps a table whose leading rows and columns are captions and whose other cells take typed,
 * pasted or deleted text. A key press decides whether the view may open an editor, the delegate
 * supplies that editor, and its text lands in the cell's item, whose change signal may widen the
 * column. Pastes are planned as a whole and then written through SetCells, and numeric grids are
 * cleaned just before they are painted. Changing a count or a fixed part restyles all cells, so
 * each one has an item with the right flags.
 */
#include "ui/forms/velmar_string_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>
#include <algorithm>

#include "types/number_text.h"
#include "ui/forms/ui_prompt.h"

namespace {

// The cell editor: in a grid without free text a typed ',' becomes '.'.
class TGridCellEditor : public QLineEdit {
 public:
  TGridCellEditor(QWidget* parent, const TVelmarStringGrid* grid)
      : QLineEdit(parent), grid_(grid) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // The switch is read through the grid at each key, so changing it also affects an editor
    // already open. The line edit inserts the event's text, hence a replacement event: typing 2,5
    // gives 2.5.
    if (!grid_->AllowStrings && e->text() == QStringLiteral(",")) {
      QKeyEvent dot(e->type(), Qt::Key_Period, e->modifiers(), QStringLiteral("."));
      QLineEdit::keyPressEvent(&dot);
      return;
    }
    QLineEdit::keyPressEvent(e);
  }

 private:
  const TVelmarStringGrid* grid_;
};

class TGridDelegate : public QStyledItemDelegate {
 public:
  explicit TGridDelegate(TVelmarStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    auto* e = new TGridCellEditor(parent, grid_);
    e->setFrame(false);
    return e;
  }

 protected:
  // The view wraps text at word breaks, and a number breaks after its decimal point: in a row
  // one line high "2.7182818" showed as "2." and an ellipsis. A number is one word: in a grid
  // of numbers it stays on one line, shortened at its end with an ellipsis when the column is
  // too narrow.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!grid_->AllowStrings) {
      option->features &= ~QStyleOptionViewItem::WrapText;
      option->textElideMode = Qt::ElideRight;
    }
  }

 private:
  TVelmarStringGrid* grid_;
};

}  // namespace

// The fixed counts already hold their initial 1 here, so the first refresh styles row 0 and column
// 0 of the 5 by 5 grid as captions. Edit triggers start off, so a double click opens no editor;
// keyPressEvent turns them on.
TVelmarStringGrid::TVelmarStringGrid(QWidget* AOwner) : QTableWidget(AOwner) {
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(new TGridDelegate(this));
  setColumnCount(5);
  setRowCount(5);
  RefreshCellFlags();
  // Written by SetCells, a paste or the cell editor alike.
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
    // The signal also comes for flag and background changes; the text is then unchanged and a
    // column that already fits it stays as it is.
    if (WidenColumnsToText) WidenColumnToText(it->column(), it->text());
  });
}

// Only ever widens: a text 70 pixels wide needs 86, so a column of 60 grows to 86 and one of 100
// stays. A negative column means that the item is not in the table.
void TVelmarStringGrid::WidenColumnToText(int ACol, const QString& text) {
  if (ACol < 0 || text.isEmpty()) return;
  // The same room as AdjustColumnWidthOfStringGrid: the text plus the cell's margins.
  const int needed = QFontMetrics(font()).horizontalAdvance(text) + 16;
  if (columnWidth(ACol) < needed) setColumnWidth(ACol, needed);
}

// A negative count becomes 0. New columns start without items, so the refresh must follow to
// create and style them.
void TVelmarStringGrid::SetColCount(int n) {
  setColumnCount(std::max(0, n));
  RefreshCellFlags();
}

void TVelmarStringGrid::SetRowCount(int n) {
  setRowCount(std::max(0, n));
  RefreshCellFlags();
}

// The value is not limited by the column count, so a grid may have no data cell at all; moveCursor
// and Ctrl+A check for that.
void TVelmarStringGrid::SetFixedCols(int n) {
  fixedCols_ = std::max(0, n);
  RefreshCellFlags();
}

void TVelmarStringGrid::SetFixedRows(int n) {
  fixedRows_ = std::max(0, n);
  RefreshCellFlags();
}

// Takes the position as arguments because SetCells styles an item before it is in the table. The
// empty brush removes the caption background when a fixed cell becomes a data cell.
void TVelmarStringGrid::StyleCell(QTableWidgetItem* item, int ACol, int ARow) const {
  if (IsFixedCell(ACol, ARow)) {
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(palette().brush(QPalette::Button));
  } else {
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    item->setBackground(QBrush());
  }
}

// Visits every cell, so its cost grows with rows times columns. Existing items keep their text;
// setItem hands new ones to the table.
void TVelmarStringGrid::RefreshCellFlags() {
  for (int r = 0; r < rowCount(); ++r) {
    for (int c = 0; c < columnCount(); ++c) {
      QTableWidgetItem* it = item(r, c);
      if (!it) {
        it = new QTableWidgetItem;
        setItem(r, c, it);
      }
      StyleCell(it, c, r);
    }
  }
}

// Takes column first, while item() takes row first. A position outside the grid reads as an empty
// string, the same as an empty cell.
std::string TVelmarStringGrid::Cells(int ACol, int ARow) const {
  const QTableWidgetItem* it = item(ARow, ACol);
  return it ? it->text().toStdString() : std::string();
}

void TVelmarStringGrid::SetCells(int ACol, int ARow, const std::string& text) {
  // Writes outside the grid are dropped silently, so a caller that needs more rows must add them
  // first.
  if (ACol < 0 || ARow < 0 || ACol >= columnCount() || ARow >= rowCount()) return;
  QTableWidgetItem* it = item(ARow, ACol);
  if (!it) {
    it = new QTableWidgetItem;
    StyleCell(it, ACol, ARow);
    setItem(ARow, ACol, it);
  }
  it->setText(QString::fromStdString(text));
}

// Fixed cells cannot be selected, so when one of them is current the result is that single cell.
// With no current cell either, it is the first data cell.
TGridRect TVelmarStringGrid::Selection() const {
  const auto ranges = selectedRanges();
  if (!ranges.isEmpty()) {
    const auto& r = ranges.front();
    return {r.leftColumn(), r.topRow(), r.rightColumn(), r.bottomRow()};
  }
  const int c = currentColumn() >= 0 ? currentColumn() : fixedCols_;
  const int r = currentRow() >= 0 ? currentRow() : fixedRows_;
  return {c, r, c, r};
}

TGridRect TVelmarStringGrid::DataSelection() const {
  TGridRect s = Selection();
  // Left and Top are raised first because Right and Bottom are then held to them. With one fixed
  // row and column, row number 5 gives {0,5,0,5} and becomes {1,5,1,5}.
  s.Left = std::max(s.Left, fixedCols_);
  s.Top = std::max(s.Top, fixedRows_);
  s.Right = std::max(s.Right, s.Left);
  s.Bottom = std::max(s.Bottom, s.Top);
  return s;
}

void TVelmarStringGrid::SetSelection(const TGridRect& r) {
  clearSelection();
  // NoUpdate moves the current cell without selecting it; the range is then added to the selection
  // just cleared, so nothing of the old one remains.
  setCurrentCell(r.Top, r.Left, QItemSelectionModel::NoUpdate);
  setRangeSelected(QTableWidgetSelectionRange(r.Top, r.Left, r.Bottom, r.Right), true);
}

// True only permits editing for this press; the view still treats arrows and the like as movement.
// In a numeric grid this filters the first key alone: later keys go to the open editor, and what
// they leave is cleaned at the next paint.
bool TVelmarStringGrid::KeyOpensEditor(const QKeyEvent* e) const {
  if (ReadOnly) return false;
  if (AllowStrings) return true;
  const int k = e->key();
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return true;
  if (k == Qt::Key_Minus) return true;
  if (AllowReals && (k == Qt::Key_Period || k == Qt::Key_Comma)) return true;
  switch (k) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Insert:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_CapsLock:
    case Qt::Key_Pause:
    case Qt::Key_Print:
    case Qt::Key_F2:
      return true;
    default:
      return false;
  }
}

QModelIndex TVelmarStringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex to = QTableWidget::moveCursor(action, modifiers);
  const int lastCol = columnCount() - 1, lastRow = rowCount() - 1;
  if (!to.isValid() || !IsFixedCell(to.column(), to.row())) return to;
  // Without a data cell there is nowhere to stop, so the cursor stays where it is.
  if (lastCol < fixedCols_ || lastRow < fixedRows_) return currentIndex();  // no data cell
  const QModelIndex from = currentIndex();
  // With 4 columns, 6 rows and one fixed of each, Back-tab from column 1, row 3 goes to column 3,
  // row 2, and from column 1, row 1 to column 3, row 5. Clamping alone would return it to the cell
  // it left.
  if (action == MovePrevious && from.isValid() && !IsFixedCell(from.column(), from.row())) {
    // Back-tab from the first data column: the last cell of the row above, from the top data
    // row round to the last row.
    int row = from.row() - 1;
    if (row < fixedRows_) row = lastRow;
    return model()->index(row, lastCol);
  }
  // Tab from the last column, Home, Left, Up, Ctrl+Home ... stop at the first data column or
  // row of the cell reached.
  return model()->index(std::max(to.row(), fixedRows_), std::max(to.column(), fixedCols_));
}

void TVelmarStringGrid::keyPressEvent(QKeyEvent* e) {
  const int k = e->key();
  // Replaces the view's own select-all so that the rectangle covers exactly the data cells. It
  // works in a read-only grid too.
  if (k == Qt::Key_A && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
    if (rowCount() > fixedRows_ && columnCount() > fixedCols_) {
      SetSelection({fixedCols_, fixedRows_, columnCount() - 1, rowCount() - 1});
    }
    return;
  }
  if (!ReadOnly && (k == Qt::Key_Delete || k == Qt::Key_Clear)) {
    const TGridRect s = Selection();
    for (int r = s.Top; r <= s.Bottom; ++r) {
      for (int c = s.Left; c <= s.Right; ++c) {
        if (!IsFixedCell(c, r)) SetCells(c, r, "");
      }
    }
    return;
  }
  if (KeyOpensEditor(e)) {
    // The triggers must be set before the base class sees the key, as it consults them while
    // handling it.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    // Return opens the editor on a data cell here; while an editor is open, or on a fixed cell,
    // the key goes on to the base class.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && state() != QAbstractItemView::EditingState &&
        currentIndex().isValid() && !IsFixedCell(currentColumn(), currentRow())) {
      edit(currentIndex());
      return;
    }
  } else {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
  }
  QTableWidget::keyPressEvent(e);
}

void TVelmarStringGrid::keyReleaseEvent(QKeyEvent* e) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  QTableWidget::keyReleaseEvent(e);
}

// Limited to the viewport so that a paint costs the same however long the grid is. A cell out of
// view keeps its text as written until a paint finds it in view.
void TVelmarStringGrid::CleanVisibleCells() {
  if (AllowStrings || rowCount() == 0 || columnCount() == 0) return;
  int top = rowAt(0), bottom = rowAt(viewport()->height() - 1);
  int left = columnAt(0), right = columnAt(viewport()->width() - 1);
  if (top < 0) top = 0;
  // rowAt gives -1 below the last row, which means that the rows end inside the viewport: the last
  // row is then the bottom one. Columns work alike.
  if (bottom < 0) bottom = rowCount() - 1;
  if (left < 0) left = 0;
  if (right < 0) right = columnCount() - 1;
  for (int r = std::max(top, fixedRows_); r <= bottom; ++r) {
    for (int c = std::max(left, fixedCols_); c <= right; ++c) {
      QTableWidgetItem* it = item(r, c);
      if (!it || it->text().isEmpty()) continue;
      const std::string text = it->text().toStdString();
      const std::string clean = CleanGridCellText(text, AllowReals);
      // Setting a text asks for another paint, so an unconditional write would repaint without
      // end. With reals allowed "3,25" becomes "3.25" and "12 kg" becomes "12".
      if (clean != text) it->setText(QString::fromStdString(clean));
    }
  }
}

void TVelmarStringGrid::paintEvent(QPaintEvent* event) {
  CleanVisibleCells();
  QTableWidget::paintEvent(event);
}

// Sets each width outright, so unlike WidenColumnToText it can also narrow a column. Captions
// count too, and an empty column ends up 16 pixels wide.
void TVelmarStringGrid::AdjustColumnWidthOfStringGrid() {
  const QFontMetrics fm(font());
  for (int c = 0; c < columnCount(); ++c) {
    int widest = 0;
    for (int r = 0; r < rowCount(); ++r) {
      widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(Cells(c, r))));
    }
    setColumnWidth(c, widest + 16);
  }
}

// All bounds are inclusive. Empty cells stay as empty fields to keep the columns aligned: 5,
// nothing, 7 is copied as "5\t\t7\r\n".
void TVelmarStringGrid::CopyRange(int left, int right, int top, int bottom, bool IncludeHeader) {
  std::vector<std::vector<std::string>> lines;
  if (IncludeHeader) {
    for (int r = 0; r < fixedRows_ && r < rowCount(); ++r) {
      std::vector<std::string> line;
      for (int c = std::max(left, fixedCols_); c <= right; ++c) line.push_back(Cells(c, r));
      lines.push_back(std::move(line));
    }
  }
  bool anyRow = false;
  for (int r = std::max(top, fixedRows_); r <= bottom && r < rowCount(); ++r) {
    std::vector<std::string> line;
    for (int c = left; c <= right; ++c) line.push_back(Cells(c, r));
    lines.push_back(std::move(line));
    anyRow = true;
  }
  // Header lines do not count as rows, so a grid with captions alone shows the message and leaves
  // the clipboard untouched.
  if (!anyRow) {
    ShowErrorMessage(kNoItemsInTable);
    return;
  }
  QApplication::clipboard()->setText(QString::fromStdString(TabLinesText(lines)));
}

void TVelmarStringGrid::CopySelctedToClipBoard(bool IncludeHeader) {
  const TGridRect s = Selection();
  CopyRange(s.Left, s.Right, s.Top, s.Bottom, IncludeHeader);
}

void TVelmarStringGrid::CopyAllToClipBoard(bool IncludeHeader) {
  CopyRange(fixedCols_, columnCount() - 1, fixedRows_, rowCount() - 1, IncludeHeader);
}

void TVelmarStringGrid::PasteFromClipBoard() {
  const std::string text = QApplication::clipboard()->text().toStdString();
  // A paste at a caption or row number starts at the data cell beside it.
  const TGridPastePlan plan =
      PlanGridPaste(text, DataSelection(), columnCount(), rowCount(), AllowIncreaseRowCount);
  // The plan is complete before any cell changes, so a refused paste leaves texts and row count as
  // they were.
  if (!plan.Message.empty()) {
    ShowErrorMessage(plan.Message);
    return;
  }
  // A negative count means no change. Resizing comes before the writes because SetCells ignores
  // rows that do not exist yet; the count may also shrink, as from 100 to 17.
  if (plan.NewRowCount >= 0) SetRowCount(plan.NewRowCount);
  if (plan.NumberRows) {
    for (int r = 1; r < rowCount(); ++r) SetCells(0, r, IntToStr(r));
  }
  for (const auto& w : plan.Writes) {
    if (!IsFixedCell(w.Col, w.Row)) SetCells(w.Col, w.Row, w.Text);
  }
}

QMenu* AddPastePopupMenu(TVelmarStringGrid* Grid) {
  auto* menu = new QMenu(Grid);
  menu->setObjectName("PopupMenu1");
  QAction* paste = menu->addAction("&Paste", Grid, [Grid] { Grid->PasteFromClipBoard(); });
  paste->setObjectName("Paste1");
  paste->setShortcut(QKeySequence("Ctrl+V"));
  // The shortcut works while the grid has the focus, also in a modal dialog.
  paste->setShortcutContext(Qt::WidgetShortcut);
  // A widget shortcut fires only for a focused widget that holds the action, so the grid needs it
  // as well as the menu.
  Grid->addAction(paste);
  Grid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position arrives in viewport coordinates, so it is mapped from there and not from the
  // grid's frame.
  QObject::connect(
      Grid, &QWidget::customContextMenuRequested, menu,
      [Grid, menu](const QPoint& at) { menu->popup(Grid->viewport()->mapToGlobal(at)); });
  return menu;
}

// Having no fixed row makes row 0 a data row. The five rows from the constructor remain until the
// caller sets its own count. The menu belongs to the grid, so the caller must not delete it
// separately.
TVelmarStringGrid* NewDetailsGrid(QWidget* Parent, QMenu*& PopupMenu) {
  auto* grid = new TVelmarStringGrid(Parent);
  grid->setObjectName("StringGridViewDetails");
  grid->AllowStrings = true;
  grid->SetColCount(2);
  grid->SetFixedCols(1);
  grid->SetFixedRows(0);
  PopupMenu = AddPastePopupMenu(grid);
  return grid;
}
