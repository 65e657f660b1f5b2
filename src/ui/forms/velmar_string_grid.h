#pragma once
// The editable grid of the details dialogs and the curve-fitting tables. Cells are addressed as
// (column, row) with the fixed rows and columns counted in, as captions live in them. What the
// user may type follows four switches; a numeric grid cleans every cell it draws so that it
// only ever holds numbers.
#include <QKeyEvent>
#include <QTableWidget>
#include <string>

#include "presentation/table_text.h"

class TVelmarStringGrid : public QTableWidget {
  Q_OBJECT

 public:
  explicit TVelmarStringGrid(QWidget* AOwner = nullptr);

  bool ReadOnly = false;
  bool AllowStrings = false;
  bool AllowReals = true;
  bool AllowIncreaseRowCount = false;
  // A column widens to the text written or typed into any of its cells whenever that text
  // does not fit, so that no value is shown cut off; columns never narrow. Off by default.
  bool WidenColumnsToText = false;

  int ColCount() const { return columnCount(); }
  int RowCount() const { return rowCount(); }
  void SetColCount(int n);
  void SetRowCount(int n);
  int FixedCols() const { return fixedCols_; }
  int FixedRows() const { return fixedRows_; }
  void SetFixedCols(int n);
  void SetFixedRows(int n);

  std::string Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const std::string& text);

  // The selected rectangle (the current cell when nothing is selected).
  TGridRect Selection() const;
  // The selection with its fixed part cut off: a fixed cell stands for the first data cell of
  // its row or column (the top-left data cell for the corner).
  TGridRect DataSelection() const;
  void SetSelection(const TGridRect& r);

  void AdjustColumnWidthOfStringGrid();
  void CopyAllToClipBoard(bool IncludeHeader);
  void CopySelctedToClipBoard(bool IncludeHeader);
  void PasteFromClipBoard();

  // The clean-up of the cells in view (run before every paint).
  void CleanVisibleCells();
  bool IsFixedCell(int ACol, int ARow) const { return ACol < fixedCols_ || ARow < fixedRows_; }

 protected:
  // The cursor keys, Tab and Ctrl+Home never land on a fixed cell: captions and row numbers
  // take no input.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool KeyOpensEditor(const QKeyEvent* event) const;
  void RefreshCellFlags();
  void StyleCell(QTableWidgetItem* item, int ACol, int ARow) const;
  void CopyRange(int left, int right, int top, int bottom, bool IncludeHeader);
  void WidenColumnToText(int ACol, const QString& text);
  int fixedCols_ = 1;
  int fixedRows_ = 1;
};

class QMenu;
// The pop-up menu of a details dialog's grid: one item "&Paste" (Ctrl+V while the grid has the
// focus) that pastes the clipboard at the grid's selection. Owned by the grid.
QMenu* AddPastePopupMenu(TVelmarStringGrid* Grid);

// The grid of a per-file details dialog: a fixed first column naming each file and one column of
// text values, with the Paste pop-up menu (returned in PopupMenu).
TVelmarStringGrid* NewDetailsGrid(QWidget* Parent, QMenu*& PopupMenu);
