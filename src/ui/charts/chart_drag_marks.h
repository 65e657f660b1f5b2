#pragma once
// The drag-marks tool of a chart: the left mouse button takes a text item (a point's mark) and
// moves it with the mouse; everything else the chart does with the mouse stays as it was.
#include <qcustomplot.h>

#include <QObject>
#include <QPointer>
#include <functional>

class TChartDragMarksTool : public QObject {
  Q_OBJECT
 public:
  // Draggable chooses the text items that may be moved (every text item when empty). The tool
  // belongs to the chart.
  explicit TChartDragMarksTool(QCustomPlot* Chart,
                               std::function<bool(const QCPItemText*)> Draggable = {});
  // The top-most draggable text item whose box holds the pixel, or null.
  QCPItemText* MarkAt(const QPointF& Pixel) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCustomPlot* chart_;
  std::function<bool(const QCPItemText*)> draggable_;
  QPointer<QCPItemText> dragged_;
  QPointF from_;
};
