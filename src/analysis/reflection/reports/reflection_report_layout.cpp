/*
 * Shared building blocks of the reflection reports: fonts, labels, the gauge table, result
 * comments and chart styling. Label, CentredTitle and UpwardText take design units and scale them,
 * while the comment functions work with coordinates that are already scaled. The gauge table is
 * made in three steps, MakeGaugeColumns, FillGaugeColumns and LayoutGaugeColumns, in that order,
 * since the last one measures the captions set by the second. Chart helpers expect the series to
 * exist already, because the legend layout depends on their number.
 */
#include "analysis/reflection/reports/reflection_report_layout.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "types/rounding.h"

namespace reflection_report {

namespace {
int S(int x) { return TReport::ScaleDimension(x); }
int Nearest(double x) { return RoundToInt(x); }
}  // namespace

QFont FontT() { return ReportFont("Arial", 12); }
QFont FontB() { return ReportFont("Arial", 8, true); }
QFont FontI() { return ReportFont("Arial", 8, false, true); }
QFont FontR() { return ReportFont("Arial", 8); }
QFont FontS() { return ReportFont("Arial", 5, false, true); }

// A disabled label is still created and returned, so callers can keep and fill its pointer without
// asking whether it is shown.
TReportLabel* Label(TReportBand* band, int x, int y, const std::string& caption, const QFont& font,
                    bool enabled) {
  TReportLabel* l = band->AddLabel(S(x), S(y), caption, font);
  l->Enabled = enabled;
  return l;
}

TReportLabel* CentredTitle(TReportBand* band, const std::string& caption) {
  TReportLabel* l = Label(band, 0, 10, caption, FontT());
  // Centring needs the width of the finished label, so it is made at the left edge first and then
  // moved.
  l->Left = Nearest(band->Width * 0.5 - l->Width * 0.5);
  return l;
}

// All cells start at x = 0 and get their place in LayoutGaugeColumns, once their captions are
// known.
std::vector<TGaugeColumn> MakeGaugeColumns(TReportBand* band, std::size_t gauges, int y) {
  std::vector<TGaugeColumn> columns(gauges);
  for (std::size_t g = 0; g < gauges; ++g) {
    columns[g].GaugeNo = Label(band, 0, y, "Gauge " + std::to_string(g + 1), FontI());
    columns[g].ChannelNumber = Label(band, 0, y + 17, "chno", FontI());
    columns[g].CalibCoef = Label(band, 0, y + 34, "calib", FontI());
    columns[g].Position = Label(band, 0, y + 51, "x", FontI());
  }
  return columns;
}

void FillGaugeColumns(std::vector<TGaugeColumn>& columns, const TReflectionInputCaptions& in) {
  // Stops at the shorter of the two lists; columns without input captions keep their placeholders.
  for (std::size_t g = 0; g < columns.size() && g < in.Gauges.size(); ++g) {
    columns[g].ChannelNumber->SetCaption(in.Gauges[g].ChannelNumber);
    columns[g].CalibCoef->SetCaption(in.Gauges[g].CalibCoef);
    columns[g].Position->SetCaption(in.Gauges[g].Position);
  }
}

void LayoutGaugeColumns(std::vector<TGaugeColumn>& columns) {
  int x = 0, previousHalf = 0;
  for (std::size_t g = 0; g < columns.size(); ++g) {
    auto& c = columns[g];
    // Half the wider of the gauge heading and the calibration text. Neighbouring columns are set
    // apart by both their halves plus 10. With S(180) = 180, headings 40 wide and calibration
    // texts 60 and 100 wide, the headings start at 180 + 30 + 10 = 220 and 220 + 30 + 10 + 50 =
    // 310. The calibration texts then span 210 to 270 and 280 to 380.
    const int half = Nearest(std::max(c.CalibCoef->Width / 2.0, c.GaugeNo->Width / 2.0));
    x = g == 0 ? S(180) + half + 10 : x + previousHalf + 10 + half;
    previousHalf = half;
    c.GaugeNo->Left = x;
    for (TReportLabel* v : {c.ChannelNumber, c.CalibCoef, c.Position}) {
      v->Left = Nearest(x + c.GaugeNo->Width / 2.0 - v->Width / 2.0);
    }
  }
}

QColor CommentColour(std::int32_t Reliability) {
  if (Reliability >= 2) return {250, 58, 0};
  if (Reliability == 1) return {176, 120, 0};  // the window's yellow is not legible on white
  return Qt::black;
}

TReportLabel* CommentUnderChart(TReportChart* chart, const TReflectionResultComment& comment) {
  if (comment.Text.empty()) return nullptr;
  TReportBand* band = chart->Band();
  const QFont font = FontR();
  const int height = QFontMetrics(font)
                         .boundingRect(QRect(0, 0, chart->Width, 100000), Qt::TextWordWrap,
                                       QString::fromStdString(comment.Text))
                         .height();
  const int bottom = band->Height - S(kClearOfNextRule);
  const int room = bottom - (chart->Top + chart->Height + S(2));
  // If the text does not fit below, the chart gives up the missing height, but never more than
  // half its own. A chart 200 high with room for 28 and a text of 40 shrinks to 188.
  if (room < height) chart->Height = std::max(chart->Height / 2, chart->Height - (height - room));
  const int top = chart->Top + chart->Height + S(2);
  TReportLabel* l = band->AddLabel(chart->Left, top, comment.Text, font);
  l->SetAutoSize(false);
  l->WordWrap = true;
  l->SetBounds(chart->Left, top, chart->Width, std::max(height, bottom - top));
  l->FontColor = CommentColour(comment.Reliability);
  return l;
}

TReportLabel* CommentInBox(TReportBand* band, int left, int top, int width, int height,
                           const TReflectionResultComment& comment) {
  if (comment.Text.empty()) return nullptr;
  const QString text = QString::fromStdString(comment.Text);
  QFont font;
  int needed = 0;
  // Takes the largest size that fits. If even 6 points is too tall, that size is kept and the
  // label grows beyond the given height, so no text is cut off.
  for (const int points : {8, 7, 6}) {
    font = ReportFont("Arial", points);
    needed = QFontMetrics(font)
                 .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text)
                 .height();
    if (needed <= height) break;
  }
  TReportLabel* l = band->AddLabel(left, top, comment.Text, font);
  l->SetAutoSize(false);
  l->WordWrap = true;
  l->SetBounds(left, top, width, needed);
  l->FontColor = CommentColour(comment.Reliability);
  return l;
}

void StyleChart(TMarelogChart* chart, bool legend, int symbolWidth) {
  chart->setBackground(Qt::white);
  const QFont f = FontI();
  for (QCPAxis* a : chart->axisRect()->axes()) a->setLabelFont(f);
  chart->legend->setFont(f);
  chart->legend->setBorderPen(Qt::NoPen);
  chart->legend->setIconSize(symbolWidth, 8);
  chart->legend->setVisible(legend);
  if (legend) {
    // The legend in a row of its own below the plot.
    const int row = chart->plotLayout()->rowCount();
    chart->plotLayout()->addElement(row, 0, chart->legend);
    // The tiny stretch factor leaves the spare height to the plot, and the legend row takes just
    // what its entries need.
    chart->plotLayout()->setRowStretchFactor(row, 0.001);
    // The wrap first: setting the fill order lays out the entries already there by it.
    chart->legend->setWrap(symbolWidth >= 30 || chart->plottableCount() > 3 ? 2 : 3);
    chart->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  }
}

void StyleSpectrumSeries(TChartSeries* series, const QColor& color, int plotMode) {
  series->SetColor(color);
  QCPGraph* g = series->Graph();
  if (!g) return;
  // Mode 0 draws filled steps, 1 filled areas, 2 lines, and any other value crosses without a
  // line.
  switch (plotMode) {
    case 0:
    case 1:
      g->setPen(Qt::NoPen);
      g->setBrush(color);
      g->setLineStyle(plotMode == 0 ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
      break;
    case 2:
      g->setPen(QPen(color, 2));
      g->setBrush(Qt::NoBrush);
      break;
    default:
      g->setLineStyle(QCPGraph::lsNone);
      g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, color, 2));
      break;
  }
}

void StyleStairs(TChartSeries* series, const QColor& color) {
  StyleSpectrumSeries(series, color, 0);
}

void SetSeries(TChartSeries* series, const TReportSeriesPoints& points) {
  // Without points the series keeps the data it has.
  if (!points.X.empty()) series->SetData(points.X, points.Y);
}

void ApplyRange(QCPAxis* axis, const TReportAxisRange& range) {
  // An unset, empty or reversed range leaves the axis as it is, so callers set or rescale their
  // default first.
  if (range.Fixed && range.Max > range.Min) axis->setRange(range.Min, range.Max);
}

void FillStairsSpectrumChart(TMarelogChart* chart,
                             const std::array<TReportSeriesPoints, 3>& spectrum,
                             const TReportAxisRange& bottom, const TReportAxisRange& left) {
  StyleChart(chart, true, 15);
  const char* titles[] = {"Incident", "Reflected", "Noise"};
  const QColor colours[] = {QColor(0, 128, 0), QColor(0, 0, 255), QColor(255, 0, 0)};
  for (int s = 0; s < 3; ++s) {
    chart->Series(s)->SetTitle(titles[s]);
    StyleStairs(chart->Series(s), colours[s]);
    SetSeries(chart->Series(s), spectrum[static_cast<std::size_t>(s)]);
  }
  TMarelogChart::SetAxisTitle(chart->LeftAxis(), "Spectral Density [m²·s]");
  TMarelogChart::SetAxisTitle(chart->BottomAxis(), "Frequency [Hz]");
  // Rescaling comes before the fixed ranges, as it would otherwise overwrite them.
  chart->RescaleToSeries();
  ApplyRange(chart->BottomAxis(), bottom);
  ApplyRange(chart->LeftAxis(), left);
}

void SetPathWidthInValueFont(TReflectionReportValueOptions& options) {
  const QFont valueFont = FontI();
  // The font is captured by value, because the function is called after this one has returned.
  options.PathWidth = [valueFont](const std::string& s) { return GetTextWidth(s, valueFont); };
  options.MaxPathWidth = S(198);
}

// x is the left edge and y the lower end of the text, which runs upwards from there; the image is
// h wide and w high.
TReportImage* UpwardText(TReportBand* band, int x, int y, const std::string& text,
                         const QFont& font) {
  const int w = GetTextWidth(text, font);
  const QFontMetrics metrics(font);
  const int h = metrics.height();
  // Drawn at printer resolution and stretched into its place.
  const double scale = kReportDeviceDpi / kReportDesignDpi;
  QImage picture(static_cast<int>(std::ceil(h * scale)), static_cast<int>(std::ceil(w * scale)),
                 QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  {
    // The inner block ends the painter before the picture is handed to the image.
    QPainter p(&picture);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    p.setFont(font);
    p.setPen(Qt::black);
    // Moves the origin to the bottom of the picture, one ascent in from the left. After the
    // quarter turn the baseline runs straight up from there, with room for the tall letters on its
    // left.
    p.translate(metrics.ascent(), w);
    p.rotate(-90);
    p.drawText(0, 0, QString::fromStdString(text));
  }
  TReportImage* image = band->AddImage(S(x), S(y) - w, h, w);
  image->Picture = picture;
  image->Stretch = true;
  return image;
}

}  // namespace reflection_report
