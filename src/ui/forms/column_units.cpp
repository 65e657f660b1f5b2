/*
 * Rewrites the header texts and tooltips of a table from lookups keyed by the bare caption. That
 * caption is kept in the user role of each header cell, so a later call still asks with it
 * although the header already shows a unit.
 */
#include "ui/forms/column_units.h"

#include "ui/forms/sort_list_view.h"

void ShowColumnUnits(TSortListView* View,
                     const std::function<std::string(const std::string&)>& Unit) {
  if (!View || !Unit) return;
  QTreeWidgetItem* header = View->headerItem();
  for (int c = 0; c < View->columnCount(); ++c) {
    const QVariant bare = header->data(c, Qt::UserRole);
    const QString caption = bare.isValid() ? bare.toString() : header->text(c);
    const std::string unit = Unit(caption.toStdString());
    // With "Depth" kept here while the header shows "Depth [m]", a second call replaces the unit
    // instead of adding another.
    header->setData(c, Qt::UserRole, caption);
    header->setText(c,
                    unit.empty() ? caption : caption + " [" + QString::fromStdString(unit) + "]");
  }
}

void ShowColumnMeanings(TSortListView* View,
                        const std::function<std::string(const std::string&)>& Meaning) {
  if (!View || !Meaning) return;
  QTreeWidgetItem* header = View->headerItem();
  for (int c = 0; c < View->columnCount(); ++c) {
    const QVariant bare = header->data(c, Qt::UserRole);
    const QString caption = bare.isValid() ? bare.toString() : header->text(c);
    header->setToolTip(c, QString::fromStdString(Meaning(caption.toStdString())));
  }
}
