#include "ui/charts/chart_legend.h"

#include "ui/charts/chart.h"

void PlaceLegendBelowPlot(TMarelogChart* Chart, int Columns) {
  QCPLegend* legend = Chart->legend;
  if (!legend || legend->layout() != Chart->axisRect()->insetLayout()) return;
  Chart->axisRect()->insetLayout()->take(legend);
  QCPLayoutGrid* layout = Chart->plotLayout();
  // The legend stands centred in a row of its own between two empty cells: an empty or hidden
  // legend has a tiny maximum width, which in the plot's column would narrow the whole chart.
  auto* row = new QCPLayoutGrid;
  layout->addElement(layout->rowCount(), 0, row);
  row->addElement(0, 0, new QCPLayoutElement(Chart));
  row->addElement(0, 1, legend);
  row->addElement(0, 2, new QCPLayoutElement(Chart));
  row->setColumnSpacing(0);
  row->setMargins(QMargins(0, 0, 0, 0));
  layout->setRowStretchFactor(layout->rowCount() - 1, 0.001);
  legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  legend->setWrap(Columns);
  legend->setBorderPen(Qt::NoPen);
}
