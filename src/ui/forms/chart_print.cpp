/*
 * Puts a chart's commands into a menu, opens that menu at a right-click and sends the chart to a
 * printer. The Print entry passes no chooser, so it goes through the print dialog. The entries
 * hold plain pointers to the chart and the parent, which must still exist when an entry is chosen.
 */
#include "ui/forms/chart_print.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <utility>

#include "ui/charts/chart.h"
#include "ui/forms/ui_prompt.h"

void PrintChartOnChosenPrinter(TMarelogChart* Chart, QWidget* Parent,
                               const TChoosePrinter& Choose) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  if (Choose) {
    // A cancelled choice ends quietly; a warning is given when the printing itself fails.
    if (!Choose(printer)) return;
  } else {
    QPrintDialog dialog(&printer, Parent);
    if (dialog.exec() != QDialog::Accepted) return;
  }
  if (!PrintChart(Chart, printer))
    UiPrompt().Tell("The chart could not be printed", TPromptKind::Error);
}

void AddChartCommands(QMenu* Menu, TMarelogChart* Chart, QWidget* Parent,
                      std::function<void()> SaveAs) {
  Menu->addAction("Copy to Clipboard", Menu,
                  [Chart] { QApplication::clipboard()->setPixmap(Chart->toPixmap()); });
  Menu->addAction("Save As...", Menu, [SaveAs = std::move(SaveAs)] {
    if (SaveAs) SaveAs();
  });
  Menu->addAction("Print", Menu, [Chart, Parent] { PrintChartOnChosenPrinter(Chart, Parent, {}); });
}

void PopUpMenuOnChart(TMarelogChart* Chart, QMenu* Menu, std::function<void()> BeforePopup) {
  Chart->setContextMenuPolicy(Qt::CustomContextMenu);
  // Menu is the connection's context, so the lambda goes when Menu is deleted and a later
  // right-click cannot reach it.
  QObject::connect(Chart, &QWidget::customContextMenuRequested, Menu,
                   [Chart, Menu, BeforePopup = std::move(BeforePopup)](const QPoint& at) {
                     if (BeforePopup) BeforePopup();
                     Menu->popup(Chart->mapToGlobal(at));
                   });
}
