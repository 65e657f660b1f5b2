#pragma once
// The charts of the windows and reports, on QCustomPlot: series that keep their own points
// (so they can be written to files and reduced for printing), axes, text boxes, count boxes,
// zoom and pan, export to pictures and PDF, and drawing into a report at printer resolution.
#include <qcustomplot.h>

#include <QColor>
#include <QPicture>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "types/dynamic_arrays.h"

class TMarelogChart;

enum class TSeriesKind { Line, Points, Bars, Area, Shape };

class TChartSeries {
 public:
  TSeriesKind Kind() const { return kind_; }
  std::size_t Count() const { return x_.size(); }
  const TDynamicVector& XValues() const { return x_; }
  const TDynamicVector& YValues() const { return y_; }
  // The third value list of a 3D series (empty otherwise).
  const TDynamicVector& ZValues() const { return z_; }

  void Clear();
  void AddXY(double x, double y);
  void AddXYZ(double x, double y, double z);
  // Replaces the points; the lists must be of equal length (EMarelogError otherwise).
  void SetData(const TDynamicVector& x, const TDynamicVector& y);
  // The same taking the lists over; x in ascending order spares the chart its sort.
  void SetData(TDynamicVector&& x, TDynamicVector&& y);

  void SetTitle(const std::string& title);
  std::string Title() const { return title_; }
  void SetColor(const QColor& color);
  QColor Color() const { return color_; }
  void SetActive(bool active);
  bool Active() const { return active_; }
  void SetShowInLegend(bool show);
  bool ShowInLegend() const { return showInLegend_; }

  double MaxYValue() const;  // 0 for an empty series
  double MinYValue() const;

  // Count boxes: rectangle in axis units with an optional text.
  void SetShapeRect(double x0, double y0, double x1, double y1);
  void SetShapeText(const std::string& text, int fontPointSize);
  std::string ShapeText() const { return shapeText_; }

  // The QCustomPlot object behind a point series (null for a shape).
  QCPAbstractPlottable* Plottable() const { return plottable_; }
  QCPGraph* Graph() const { return qobject_cast<QCPGraph*>(plottable_); }

 private:
  friend class TMarelogChart;
  TChartSeries(TMarelogChart* chart, TSeriesKind kind);
  void Remove();
  TMarelogChart* chart_;
  TSeriesKind kind_;
  TDynamicVector x_, y_, z_;
  std::string title_;
  QColor color_;
  bool active_ = true;
  bool showInLegend_ = true;
  std::string shapeText_;
  QCPAbstractPlottable* plottable_ = nullptr;
  QCPItemRect* rect_ = nullptr;
  QCPItemText* text_ = nullptr;
};

class TMarelogChart : public QCustomPlot {
  Q_OBJECT

 public:
  explicit TMarelogChart(QWidget* parent = nullptr);
  ~TMarelogChart() override;

  TChartSeries* AddSeries(TSeriesKind kind, const std::string& title = {});
  int SeriesCount() const { return static_cast<int>(series_.size()); }
  TChartSeries* Series(int index) const;
  void RemoveSeries(int index);

  void SetChartTitle(const std::string& title);
  std::string ChartTitle() const;
  QCPTextElement* TitleElement() const { return title_; }

  QCPAxis* BottomAxis() const { return xAxis; }
  QCPAxis* LeftAxis() const { return yAxis; }
  QCPAxis* RightAxis() const { return yAxis2; }
  QCPAxis* TopAxis() const { return xAxis2; }
  static void SetAxisTitle(QCPAxis* axis, const std::string& title);
  static void SetAxisLogarithmic(QCPAxis* axis, bool logarithmic);
  static bool AxisLogarithmic(const QCPAxis* axis);
  // Labels at chosen values (the values must lie inside the axis range to be shown).
  static void SetAxisTickLabels(QCPAxis* axis, const std::vector<double>& values,
                                const std::vector<std::string>& labels);
  static void SetAxisAutomaticTicks(QCPAxis* axis);
  // Tick labels of a linear axis in a fixed form like "#,##0.##": thousands grouped by ',', at
  // least MinDecimals and at most MaxDecimals decimals ('.' as decimal point).
  static void SetAxisLabelFormat(QCPAxis* axis, int MinDecimals, int MaxDecimals);
  // Sets every axis range to enclose the active series.
  void RescaleToSeries();

  // A text box in the axis rectangle, at fractions (0..1) of its width and height.
  QCPItemText* AddTextBox(double fx, double fy, const std::string& text);
  // A colour map over the given ranges (for directional spectra); the caller fills its data.
  QCPColorMap* AddColorMap(int nx, int ny, const QCPRange& xRange, const QCPRange& yRange);
  // A colour scale beside the plot for the map's colours and data range, titled Label; one at a
  // time (a new one replaces the old one).
  QCPColorScale* ShowColorScale(QCPColorMap* Map, const std::string& Label);
  void RemoveColorScale();
  QCPColorScale* ColorScale() const { return colorScale_; }

  void SetZoomPan(bool enabled);
  void Refresh() { replot(); }

  // Marks: a text box above each point of the marked series whose text (from MarkText, lines
  // split by CR) is not empty. While shown they follow the series: after the points change they
  // are rebuilt at the next drawing. The left button drags a mark to another place.
  using TMarkText = std::function<std::string(const TChartSeries& Series, std::size_t Point)>;
  void SetMarks(std::vector<const TChartSeries*> Series, TMarkText MarkText);
  void SetMarksVisible(bool Visible);
  bool MarksVisible() const { return marksVisible_; }
  // The mark boxes as they are drawn now (rebuilt first when the points changed).
  const std::vector<QCPItemText*>& MarkItems();

  // Records the chart as a vector picture of width x height layout pixels. With a deviceScale
  // (device pixels per layout pixel) above 0, every line longer than the device pixel columns
  // of the plot is reduced to the first, lowest, highest and last point of each column.
  QPicture RecordPicture(int width, int height, double deviceScale);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  friend class TChartSeries;
  void MarksChanged() { marksDirty_ = true; }
  void UpdateMarks();
  std::vector<std::unique_ptr<TChartSeries>> series_;
  QCPTextElement* title_ = nullptr;
  std::vector<const TChartSeries*> markedSeries_;
  TMarkText markText_;
  bool marksVisible_ = false;
  bool marksDirty_ = false;
  std::vector<QCPItemText*> markItems_;
  QCPItemText* draggedMark_ = nullptr;
  QPointF dragFrom_;
  QCPColorScale* colorScale_ = nullptr;
};

// Draws the chart on the printer's page at its screen proportions, as large as the page allows,
// with the look it has on screen: the chart is laid out anew at the page's size in screen
// pixels, so its fonts keep their point size and its pens and ticks their width, and drawn as a
// vector picture at the printer's resolution (long lines reduced to what the printer can show).
// False when the printer cannot be drawn on. Every chart's Print goes through it. The chart
// stays at least kPrintMarginMm from the sheet's edges.
inline constexpr double kPrintMarginMm = 15.0;
bool PrintPlot(QCustomPlot* Chart, class QPrinter& Printer);
// The same for a chart of the windows and reports (its marks as they would be drawn now).
bool PrintChart(TMarelogChart* Chart, class QPrinter& Printer);

// A number in that fixed form.
std::string FormatAxisNumber(double Value, int MinDecimals, int MaxDecimals);

// Writes a chart to a PNG, JPEG, BMP, PDF or SVG (vector picture) file chosen by the extension;
// width and height 0 mean the chart's own size. Raises EFileIOError when the file cannot be
// written or the extension is none of these; an existing file is replaced only by a complete one.
void SaveChartToFile(TMarelogChart* chart, const std::string& fileName, int width = 0,
                     int height = 0);
// The same for any chart of the windows.
void SavePlotToFile(QCustomPlot* chart, const std::string& fileName, int width = 0, int height = 0);

// The text files of series points (see series_text.h for the field form).
void WriteSeriesToFile(const TChartSeries& Series, const std::string& FileName);
void WriteSeries3DToFile(const TChartSeries& Series, const std::string& FileName);

void RemoveChartShapes(TMarelogChart* Chart);
void SetChartShapesActive(TMarelogChart* Chart, bool Active);
// Replaces the chart's count boxes with one box per cell of the joint distribution of Points.
void DrawJointDistributionCounts(const TDynamicMatrix& Points, TMarelogChart* Chart, bool AutoBins,
                                 double& BinX, double& BinY);
