#pragma once
// The rose plot of a directional spectrum as one plottable: every cell a polygon in polar form
// (direction 0 up, clockwise), coloured by its density through a colour gradient; the rings with
// their labels (where the rose holds least energy), the compass rays, the colour scale and a note
// on the meaning of the angles. One object draws all cells, however many there are.
#include <qcustomplot.h>

#include <string>
#include <vector>

#include "analysis/directional/directional_charts.h"

// The colours of the rose cells, on screen and in print.
QCPColorGradient DirectionalRoseGradient();
// The unit of the cells' colour: spectral density per radian.
inline constexpr const char* kRoseDensityUnit = "m\xC2\xB2/(Hz\xC2\xB7rad)";
// The colour scale of the rose (bar, 0 and ZMax, the unit) in the upper right corner of Rect.
void DrawRoseColourScale(QCPPainter* Painter, const QRectF& Rect, const QCPColorGradient& Gradient,
                         double ZMax, const QFont& Font);
// What the angles of the rose mean, in two short lines.
inline constexpr const char* kRoseOrientationNote =
    "Direction waves travel towards:\n0\xC2\xB0 (top) = +x of the gauge plan, angles clockwise";
// The boxes the colour scale and the orientation note take in Rect.
QRectF RoseColourScaleBox(const QRectF& Rect, const QFont& Font, double ZMax);
QRectF RoseOrientationNoteBox(const QRectF& Rect, const QFont& Font);
// What the angles of the rose mean, in the lower left corner of Rect: the direction the waves
// travel towards, 0 degrees at the top for the gauge plan's +x axis, angles clockwise.
void DrawRoseOrientationNote(QCPPainter* Painter, const QRectF& Rect, const QFont& Font);
// A ring label at the pixel point At on a white box, so that it reads over any cell.
void DrawRoseRingLabel(QCPPainter* Painter, const QPointF& At, const QString& Text);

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
  // From frequency units (x right, y up) to pixels of Rect: centred, one scale on both axes.
  QTransform RoseTransform(const QRectF& Rect, const QFont& Font) const;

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
  double labelAngle_ = 0.0;  // screen angle of the ring labels
  std::string caption_;
  QCPColorGradient gradient_;
};
