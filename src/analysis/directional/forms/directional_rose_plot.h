#pragma once
// The rose plot of a directional spectrum as one plottable: every cell a polygon in polar form
// (direction 0 up, clockwise), coloured by its density through a colour gradient; the rings with
// their labels and the compass rays. One object draws all cells, however many there are.
#include <qcustomplot.h>

#include <string>
#include <vector>

#include "analysis/directional/directional_charts.h"

class TDirectionalRosePlot : public QCPAbstractPlottable {
  Q_OBJECT
 public:
  TDirectionalRosePlot(QCPAxis* keyAxis, QCPAxis* valueAxis);
  // Takes the cells, rings and rays of one file (empty data clears the plot).
  void SetData(const TDirectionalChartData& Data);
  void Clear();
  std::size_t CellCount() const { return cells_.size(); }
  const std::vector<std::string>& RingLabels() const { return ringLabels_; }
  // The caption shown when the file has no frequency limit (no rings can be drawn).
  const std::string& Caption() const { return caption_; }

  double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details) const override;
  QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const override;
  QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                         const QCPRange& inKeyRange) const override;

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

 private:
  std::vector<TRoseCell> cells_;
  double zMax_ = 0.0;
  double fmax_ = 0.0;
  double ringStep_ = 0.0;
  int rings_ = 0;
  std::vector<std::string> ringLabels_, rayLabels_;
  std::vector<double> rayX_, rayY_;
  bool labelsLeft_ = true, labelsTop_ = true;
  std::string caption_;
  QCPColorGradient gradient_;
};
