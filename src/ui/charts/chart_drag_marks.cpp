/*
 * Turns left-button drags on a chart's text items into moves of those items, by filtering the
 * chart's events before the chart sees them. A press picks the item through MarkAt and stores the
 * pixel, each move shifts it, and the left release lets it go. Returning true keeps an event from
 * the chart; a press that hits no item passes on.
 */
#include "ui/charts/chart_drag_marks.h"

#include <QMouseEvent>

TChartDragMarksTool::TChartDragMarksTool(QCustomPlot* Chart,
                                         std::function<bool(const QCPItemText*)> Draggable)
    : QObject(Chart), chart_(Chart), draggable_(std::move(Draggable)) {
  Chart->installEventFilter(this);
}

QCPItemText* TChartDragMarksTool::MarkAt(const QPointF& Pixel) const {
  // The last item is drawn on top: search from the end.
  for (int i = chart_->itemCount() - 1; i >= 0; --i) {
    auto* t = qobject_cast<QCPItemText*>(chart_->item(i));
    if (!t || !t->visible() || (draggable_ && !draggable_(t))) continue;
    const QRectF box(t->topLeft->pixelPosition(), t->bottomRight->pixelPosition());
    if (box.normalized().adjusted(-1, -1, 1, 1).contains(Pixel)) return t;
  }
  return nullptr;
}

bool TChartDragMarksTool::eventFilter(QObject* watched, QEvent* event) {
  if (watched != chart_) return false;
  auto* mouse = dynamic_cast<QMouseEvent*>(event);
  if (!mouse) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) return false;
      dragged_ = MarkAt(mouse->position());
      from_ = mouse->position();
      return dragged_ != nullptr;
    case QEvent::MouseMove: {
      if (!dragged_) return false;
      const QPointF delta = mouse->position() - from_;
      // The start point follows the mouse, so delta is the step since the last event: a press at x
      // 100 with moves to 90 and 70 shifts by -10, then -20.
      from_ = mouse->position();
      dragged_->position->setPixelPosition(dragged_->position->pixelPosition() + delta);
      chart_->replot(QCustomPlot::rpQueuedReplot);
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (!dragged_ || mouse->button() != Qt::LeftButton) return false;
      dragged_ = nullptr;
      chart_->replot();
      return true;
    default:
      return false;
  }
}
