#pragma once
// The report-style table of every component window: dark table with light text, sorting by a
// click on a column header (numeric when the whole column is numeric, else text), automatic
// column widths, and the table as fixed-width text or on the clipboard.
#include <QColor>
#include <QTreeWidget>
#include <string>
#include <vector>

// The background of a result row whose warning colour is Warning (green, yellow or red): a light
// tint of it, under the platform's text colour, readable on screen and in print.
QColor ResultRowTint(const QColor& Warning);

class TSortListView : public QTreeWidget {
  Q_OBJECT

 public:
  explicit TSortListView(QWidget* AOwner = nullptr);

  bool Sorted = false;
  int SortColumn = -1;
  int SortColumnAscDesc = 0;

  void AdjustColumnWidthOfListView();
  // Raises EFileIOError when the file cannot be written.
  void WriteListViewToFile(const std::string& OutFileName, bool OverWrite);
  void CopyAllToClipBoard(bool IncludeHeader);
  void CopySelctedToClipBoard(bool IncludeHeader);

  // Filling: column captions, and rows whose first text is the caption and the rest sub-items.
  void SetColumns(const std::vector<std::string>& captions);
  QTreeWidgetItem* AddRow(const std::vector<std::string>& cells);
  // Number of sub-items of a row (its cells after the caption).
  static int SubItemCount(const QTreeWidgetItem* item);
  // The cell text as the compare rule reads it: a missing cell is a single blank.
  static std::string SortText(const QTreeWidgetItem* item, int column);

  // The header click; also callable directly.
  void ColumnClick(int column);
  // The compare rule for the current SortColumn and direction (-1, 0, 1).
  int CompareRows(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void RefreshHeaderArrows();
  std::vector<std::vector<std::string>> RowsAsCells(bool selectedOnly) const;
  void CopyToClipboard(bool IncludeHeader, bool selectedOnly);
  mutable bool numericSortColumn_ = false;
};
