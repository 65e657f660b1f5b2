#include "ui/charts/chart_legend.h"

#include "ui/charts/chart.h"

void PlaceLegendBelowPlot(TMarelogChart* Chart, int Columns) {
  QCPLegend* legend = Chart->legend;
  if (!legend || legend->layout() == Chart->plotLayout()) return;
  Chart->axisRect()->insetLayout()->take(legend);
  QCPLayoutGrid* layout = Chart->plotLayout();
  layout->addElement(layout->rowCount(), 0, legend);
  layout->setRowStretchFactor(layout->rowCount() - 1, 0.001);
  legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  legend->setWrap(Columns);
  legend->setBorderPen(Qt::NoPen);
}
