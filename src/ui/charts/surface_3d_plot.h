#pragma once
// A 3D surface drawn in software inside a chart's axis rectangle: a regular grid of values
// (width axis x, depth axis, height = value) projected with the chart's view angles, the cells
// filled back to front and coloured by value, the floor box, the width and depth axes with
// their ticks and titles, and a colour scale. It draws wherever the chart draws (screen,
// offscreen pictures, PDF and printers); a left-button drag on the chart turns it.
#include <qcustomplot.h>

#include <QObject>
#include <string>
#include <vector>

// The view of a 3D chart in the usual chart terms: zoom in percent, rotation and elevation in
// degrees (rotation 360 and elevation 360 look at the front face, elevation 270 looks down from
// the top), perspective in percent (0: parallel projection), vertical offset in pixels, the
// angle of the width axis title (degrees anticlockwise).
struct TSurfaceView {
  double Zoom = 60;
  double Rotation = 320;
  double Elevation = 320;
  double Perspective = 10;
  double VerticalOffset = -20;
  double TitleAngle = 330;
};

// A text with an optional shadow of the given offset in pixels (x right, y up), as the chart
// titles are drawn.
struct TShadowText {
  std::string Text;
  QColor Color = Qt::black;
  QColor ShadowColor = Qt::white;
  double ShadowX = 0, ShadowY = 0;
};

// One projected point: its place on screen and its distance from the viewer (larger is farther).
struct TProjectedPoint {
  QPointF Pixel;
  double Depth = 0;
};

class TSurface3DPlot : public QCPAbstractPlottable {
  Q_OBJECT
 public:
  TSurface3DPlot(QCPAxis* keyAxis, QCPAxis* valueAxis);

  // Values[i * Columns + j] stands at width X.lower + i·(X.upper - X.lower)/(Rows - 1) and depth
  // Depth.lower + j·(Depth.upper - Depth.lower)/(Columns - 1). Non-finite values draw as 0.
  void SetGrid(int Rows, int Columns, const QCPRange& X, const QCPRange& Depth,
               const std::vector<double>& Values);
  // The width axis range drawn (rows beyond it are left out); the grid's own range when unset.
  void SetXRange(const QCPRange& X);
  void SetDepthRange(const QCPRange& Depth);
  void SetView(const TSurfaceView& View) { view_ = View; }
  const TSurfaceView& View() const { return view_; }
  void SetTitles(const TShadowText& X, const TShadowText& Depth, const std::string& Value);
  // Depth ticks at these values (0, 90, ... for directions); automatic when empty.
  void SetDepthTicks(std::vector<double> Ticks) { depthTicks_ = std::move(Ticks); }
  const QCPColorGradient& Gradient() const { return gradient_; }
  double MaxValue() const { return zMax_; }

  // Turns the view by a mouse movement in pixels: right increases the rotation, down the
  // elevation (held between 270, the top view, and 360, the front view).
  void TurnBy(double dxPixels, double dyPixels);
  // The rotate tool: while active a left-button drag on the chart turns the surface (and the
  // chart's own left-button zoom does not run).
  void SetRotateToolActive(bool Active);
  bool RotateToolActive() const { return rotateTool_; }

  // The pixel of a point (x on the width axis, value, depth) in Rect with the present view.
  TProjectedPoint Project(double x, double value, double depth, const QRectF& Rect) const;
  // The part of the axis rectangle the box is fitted into (the colour scale takes the right).
  QRectF BoxRect(const QRectF& AxisRect) const;

  double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details) const override;
  QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const override;
  QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                         const QCPRange& inKeyRange) const override;

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildDrawGrid();
  void DrawAxes(QCPPainter* painter, const QRectF& rect, bool front) const;
  int rows_ = 0, columns_ = 0;
  QCPRange x_, depth_, xShown_, depthShown_;
  bool xSet_ = false, depthSet_ = false;
  std::vector<double> values_;
  // The grid as drawn: rows inside the shown range, reduced by block maxima to a size a painter
  // fills quickly (peaks kept).
  int drawRows_ = 0, drawColumns_ = 0;
  std::vector<double> drawX_, drawDepth_, drawValues_;
  std::vector<QPointF> pixels_;
  std::vector<double> depths_;
  std::vector<int> order_;
  double zMax_ = 0;
  TSurfaceView view_;
  TShadowText xTitle_, depthTitle_;
  std::string valueTitle_;
  std::vector<double> depthTicks_;
  QCPColorGradient gradient_;
  bool rotateTool_ = false;
  bool dragging_ = false;
  QPointF dragFrom_;
};

// Ticks of a linear axis inside Range: the smallest step of 1, 2 or 5 times a power of ten that
// makes at most Count steps.
std::vector<double> NiceTicks(const QCPRange& Range, int Count);
// A vertical colour scale: bar, ticks and their values from Lower to Upper, Title above it.
void DrawColourScale(QPainter* Painter, const QRectF& Rect, const QCPColorGradient& Gradient,
                     double Lower, double Upper, const QString& Title);
// The width DrawColourScale needs for those values.
double ColourScaleWidth(const QFont& Font, double Lower, double Upper);
