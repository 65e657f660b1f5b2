#include "ui/forms/chart_print.h"

#include <QPrintDialog>
#include <QPrinter>

#include "ui/charts/chart.h"
#include "ui/forms/ui_prompt.h"

void PrintChartOnChosenPrinter(TMarelogChart* Chart, QWidget* Parent,
                               const TChoosePrinter& Choose) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  if (Choose) {
    if (!Choose(printer)) return;
  } else {
    QPrintDialog dialog(&printer, Parent);
    if (dialog.exec() != QDialog::Accepted) return;
  }
  if (!PrintChart(Chart, printer))
    UiPrompt().Tell("The chart could not be printed", TPromptKind::Error);
}
