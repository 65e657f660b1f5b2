/*
 * Shows result rows in a flat table that sorts on header clicks and can be written to a file or
 * copied to the clipboard. A click stores the column and direction, tests once whether the column
 * is numeric, sorts the item pointers and puts the items back in the new order. The comparison,
 * the header arrow and the paint check all read that stored state. Exports and copies go through
 * RowsAsCells, so they follow the order on screen.
 */
#include "ui/forms/sort_list_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QSet>
#include <QStyledItemDelegate>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "presentation/table_text.h"
#include "types/atomic_file.h"
#include "types/errors.h"
#include "ui/forms/ui_prompt.h"

namespace {
// A column's caption without the unit the table shows after it (exports and copies carry it).
QString BareCaption(const QTreeWidgetItem* Header, int Column) {
  // A valid value under UserRole is the caption without its unit; when there is none, the shown
  // text is already bare.
  const QVariant bare = Header->data(Column, Qt::UserRole);
  return bare.isValid() ? bare.toString() : Header->text(Column);
}
}  // namespace

// Each channel is mixed on its own: pure red (255, 0, 0) becomes (255, 191, 191), because (0 +
// 765) / 4 is 191 in integer division.
QColor ResultRowTint(const QColor& Warning) {
  // A quarter of the warning colour over white.
  return QColor((Warning.red() + 3 * 255) / 4, (Warning.green() + 3 * 255) / 4,
                (Warning.blue() + 3 * 255) / 4);
}

namespace {
class TResultRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Rows without a foreground colour keep the style's own background, including the alternating
    // shade.
    const QVariant warning = index.data(Qt::ForegroundRole);
    if (!warning.isValid()) return;
    const QColor c = warning.value<QBrush>().color();
    option->backgroundBrush = ResultRowTint(c);
    const QWidget* view = qobject_cast<const QWidget*>(parent());
    // The base class has already put the warning colour into the text brush, so the view's normal
    // text brush is set again to keep the row readable.
    option->palette.setBrush(QPalette::Text,
                             view ? view->palette().brush(QPalette::Text) : QBrush(Qt::black));
  }
};
}  // namespace

TSortListView::TSortListView(QWidget* AOwner) : QTreeWidget(AOwner) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Qt's own sorting stays off, since ColumnClick orders the rows itself.
  setSortingEnabled(false);
  // Platform colours and font; a row's warning colour (its items' foreground) is drawn as a light
  // background under the normal text colour.
  setItemDelegate(new TResultRowDelegate(this));
  QPalette pal = palette();
  // The selection stays visible when the table loses the focus.
  pal.setColor(QPalette::Inactive, QPalette::Highlight,
               pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(pal);
  // Rows told apart by alternating shades (a style sheet for grid lines would hide the rows'
  // warning backgrounds).
  setAlternatingRowColors(true);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
  connect(header(), &QHeaderView::sectionClicked, this, &TSortListView::ColumnClick);
}

void TSortListView::SetColumns(const std::vector<std::string>& captions) {
  QStringList labels;
  for (const auto& c : captions) labels << QString::fromStdString(c);
  setColumnCount(static_cast<int>(captions.size()));
  setHeaderLabels(labels);
  // A caption shown with a unit keeps the bare caption here (ShowColumnUnits); new columns
  // start without one.
  for (int c = 0; c < columnCount(); ++c) headerItem()->setData(c, Qt::UserRole, QVariant());
}

QTreeWidgetItem* TSortListView::AddRow(const std::vector<std::string>& cells) {
  // Constructing the item with the tree as parent appends it at the end, and the tree owns it. An
  // existing sort is not applied to it until the next header click.
  auto* item = new QTreeWidgetItem(this);
  for (std::size_t c = 0; c < cells.size(); ++c) {
    item->setText(static_cast<int>(c), QString::fromStdString(cells[c]));
  }
  // The comments column sits at the far right of wide tables: every cell of a commented row
  // shows the comment when pointed at, so it is read without scrolling.
  int comments = -1;
  for (int c = 0; c < columnCount(); ++c)
    if (BareCaption(headerItem(), c) == QLatin1String("Comments")) comments = c;
  // A row too short to reach the comments column counts as having no comment, as does one holding
  // only spaces.
  const QString comment =
      comments >= 0 && static_cast<std::size_t>(comments) < cells.size()
          ? QString::fromStdString(cells[static_cast<std::size_t>(comments)]).trimmed()
          : QString();
  if (!comment.isEmpty())
    for (int c = 0; c < static_cast<int>(cells.size()); ++c)
      item->setToolTip(c, QStringLiteral("Comments: ") + comment);
  return item;
}

// Cells after the first one: a row with three cells has two. Rows may be shorter than the header,
// so callers use this to tell a missing cell from an empty one.
int TSortListView::SubItemCount(const QTreeWidgetItem* item) {
  return std::max(0, item->columnCount() - 1);
}

std::string TSortListView::SortText(const QTreeWidgetItem* item, int column) {
  // A missing cell sorts as a single space.
  if (column > 0 && SubItemCount(item) < column) return " ";
  return item->text(column).toStdString();
}

// Without a sort column all rows compare equal. Otherwise numericSortColumn_ must already belong
// to SortColumn, which ColumnClick ensures before it sorts.
int TSortListView::CompareRows(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const {
  if (SortColumn < 0) return 0;
  return CompareListCells(SortText(a, SortColumn), SortText(b, SortColumn), numericSortColumn_,
                          SortColumnAscDesc);
}

// A first click on a column sorts with direction 1 and the next click on it flips to -1; clicking
// another column starts at 1 again.
void TSortListView::ColumnClick(int column) {
  if (!Sorted) return;
  if (column == SortColumn && SortColumnAscDesc != 0) {
    SortColumnAscDesc = -SortColumnAscDesc;
  } else {
    SortColumnAscDesc = 1;
  }
  SortColumn = column;

  std::vector<QTreeWidgetItem*> items;
  items.reserve(static_cast<std::size_t>(topLevelItemCount()));
  for (int i = 0; i < topLevelItemCount(); ++i) items.push_back(topLevelItem(i));
  // The numeric test runs once per sort over the whole column (missing cells excluded).
  std::vector<std::string> cells;
  cells.reserve(items.size());
  for (auto* it : items) {
    if (column == 0 || SubItemCount(it) >= column) cells.push_back(it->text(column).toStdString());
  }
  // Set before the sort, because CompareRows reads it for every pair.
  numericSortColumn_ = IsNumericColumn(cells);
  // Equal rows keep their previous order, so sorting by one column and then by another leaves ties
  // in the order of the first.
  std::stable_sort(
      items.begin(), items.end(),
      [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return CompareRows(a, b) < 0; });

  // Taking items out of the tree loses their selection and the current item, so both are
  // remembered first. The taken items are not deleted; they belong to the tree again once they are
  // added back.
  QSet<QTreeWidgetItem*> selected;
  for (auto* it : selectedItems()) selected.insert(it);
  QTreeWidgetItem* current = currentItem();
  while (topLevelItemCount() > 0) takeTopLevelItem(0);
  QList<QTreeWidgetItem*> ordered(items.begin(), items.end());
  addTopLevelItems(ordered);
  for (auto* it : items) it->setSelected(selected.contains(it));
  // NoUpdate moves the current item without touching the selection just restored.
  if (current) setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  RefreshHeaderArrows();
}

void TSortListView::RefreshHeaderArrows() {
  // The stored column can lie past the end after SetColumns has set fewer columns; the arrow is
  // then hidden.
  if (SortColumn < 0 || SortColumn >= columnCount()) {
    header()->setSortIndicatorShown(false);
    return;
  }
  header()->setSortIndicatorShown(true);
  header()->setSortIndicator(SortColumn,
                             SortColumnAscDesc < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TSortListView::paintEvent(QPaintEvent* event) {
  QTreeWidget::paintEvent(event);
  const bool shown = SortColumn >= 0 && SortColumn < columnCount();
  // Catches a change of the columns that never went through RefreshHeaderArrows. The refresh runs
  // only on a mismatch, so painting does not keep changing the header.
  if (header()->isSortIndicatorShown() != shown) RefreshHeaderArrows();
}

void TSortListView::AdjustColumnWidthOfListView() {
  const QFontMetrics fm(font());
  for (int c = 0; c < columnCount(); ++c) {
    int widest = 0;
    for (int i = 0; i < topLevelItemCount(); ++i) {
      const QTreeWidgetItem* it = topLevelItem(i);
      // Missing cells do not count towards the width.
      if (c > 0 && SubItemCount(it) < c) continue;
      widest = std::max(widest, fm.horizontalAdvance(it->text(c)));
    }
    // The caption is measured as shown, with its unit, unlike in exports.
    const int caption = fm.horizontalAdvance(headerItem()->text(c));
    setColumnWidth(c, ListViewColumnWidth(c, widest, caption));
  }
}

std::vector<std::vector<std::string>> TSortListView::RowsAsCells(bool selectedOnly) const {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = topLevelItem(i);
    if (selectedOnly && !it->isSelected()) continue;
    std::vector<std::string> cells;
    // Each row keeps its own length, so a short row gives fewer cells than there are columns.
    const int n = 1 + SubItemCount(it);
    for (int c = 0; c < n; ++c) cells.push_back(it->text(c).toStdString());
    rows.push_back(std::move(cells));
  }
  return rows;
}

// Without OverWrite the new table goes after the present content of the file: the old bytes are
// read, the table is added and the whole is written in one step. A file that cannot be opened or
// read throws before anything is written.
void TSortListView::WriteListViewToFile(const std::string& OutFileName, bool OverWrite) {
  std::vector<std::string> captions;
  for (int c = 0; c < columnCount(); ++c)
    captions.push_back(BareCaption(headerItem(), c).toStdString());
  const std::string table = FixedWidthTableBytes(captions, RowsAsCells(false));
  const std::filesystem::path target(OutFileName);
  std::string bytes;
  std::error_code ec;
  if (!OverWrite && std::filesystem::exists(target, ec)) {
    std::ifstream in(target, std::ios::binary);
    if (!in) throw EFileIOError("Cannot open file " + OutFileName);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Stops here so that a partly read file is not written back in place of the full one.
    if (in.bad()) throw EFileIOError("Error reading file " + OutFileName);
  }
  bytes += table;
  WriteFileAtomically(target, bytes);
}

void TSortListView::CopyToClipboard(bool IncludeHeader, bool selectedOnly) {
  const auto rows = RowsAsCells(selectedOnly);
  // With no rows the user gets a message and the clipboard keeps what it had, even when a header
  // was asked for.
  if (rows.empty()) {
    ShowErrorMessage(selectedOnly ? kNoItemsSelected : kNoItemsInTable);
    return;
  }
  std::vector<std::vector<std::string>> lines;
  if (IncludeHeader) {
    std::vector<std::string> head;
    for (int c = 0; c < columnCount(); ++c)
      head.push_back(BareCaption(headerItem(), c).toStdString());
    lines.push_back(std::move(head));
  }
  lines.insert(lines.end(), rows.begin(), rows.end());
  QApplication::clipboard()->setText(QString::fromStdString(TabLinesText(lines)));
}

void TSortListView::CopyAllToClipBoard(bool IncludeHeader) {
  CopyToClipboard(IncludeHeader, false);
}

void TSortListView::CopySelctedToClipBoard(bool IncludeHeader) {
  CopyToClipboard(IncludeHeader, true);
}
