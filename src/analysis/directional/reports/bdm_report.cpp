/*
 * Lays out and fills the printed pages of a BDM wave analysis, with an input band and a result
 * band for each data file. MakeReportPages creates bands, labels and charts; MakeReportValues has
 * MakeBDMReport turn the results into captions and chart models and draws them; MakeReportLayout
 * then places the labels for the final texts. The passes share PageItems, where a label is found
 * by its name, so a name has to be spelled alike where it is created, filled and placed. The Build
 * functions run the passes in that order, and the texts kept in Values serve the text export
 * later.
 */
#include "analysis/directional/reports/bdm_report.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

#include "analysis/directional/bdm_report_text.h"
#include "analysis/directional/directional_charts.h"
#include "analysis/directional/forms/directional_rose_plot.h"
#include "types/errors.h"
#include "types/rounding.h"
#include "ui/report/report_preview.h"

namespace {

// Label positions are written in design units and pass through S before they reach Left or Top.
// Widths read back from labels and bands are used as they are, so a sum may mix S(...) with a
// Width but not with a bare design number.
const auto S = TReport::ScaleDimension;

QFont Italic8() { return ReportFont("Arial", 8, false, true); }
QFont Bold8() { return ReportFont("Arial", 8, true); }
QFont Regular12() { return ReportFont("Arial", 12); }
QFont Italic5() { return ReportFont("Arial", 5, false, true); }

// Reads c as 0xRRGGBB: 0x336699 gives red 51, green 102, blue 153. Bits above the lowest 24 are
// masked off and the colour is opaque.
QColor Rgb(std::uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// The rose cells: filled polygons in axis units coloured by their density with the colours of
// the screen's rose (a pale palette prints nearly white), drawn in one pass, with the colour
// scale and the note on the meaning of the angles.
class TRoseCellsPlottable : public QCPAbstractPlottable {
 public:
  // The QCustomPlot base registers the plottable with the plot of its axes, which owns it from
  // then on; that is why DrawRose creates one with new and never deletes it, and why
  // clearPlottables disposes of it.
  TRoseCellsPlottable(QCPAxis* key, QCPAxis* value)
      : QCPAbstractPlottable(key, value), gradient_(DirectionalRoseGradient()) {
    setPen(Qt::NoPen);
  }
  std::vector<TBDMRoseCell> Cells;
  // ZMax is the upper end of the colour range for a cell's Z; DensityMax is used for the drawn
  // colour scale instead. Both have to be set together with Cells.
  double ZMax = 0;
  double DensityMax = 0;

  // A negative distance is QCustomPlot's answer for "not hit", so the rose can't be selected with
  // the mouse.
  double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }
  // The sign domain matters for logarithmic axes and is ignored here, as is the key range a value
  // range could be limited to; both ranges simply span the cell corners.
  QCPRange getKeyRange(bool& found, QCP::SignDomain) const override { return Range(found, true); }
  QCPRange getValueRange(bool& found, QCP::SignDomain, const QCPRange&) const override {
    return Range(found, false);
  }

 protected:
  void draw(QCPPainter* painter) override {
    QCPAxis* k = keyAxis();
    QCPAxis* v = valueAxis();
    // The base class holds its axes through guarded pointers, which turn null once an axis is
    // deleted.
    if (!k || !v) return;
    painter->setPen(Qt::NoPen);
    // A rose without energy has ZMax 0; the range 0 to 1 then keeps the gradient from dividing by
    // a zero range size.
    const QCPRange zr(0, ZMax > 0 ? ZMax : 1);
    for (const TBDMRoseCell& c : Cells) {
      QPolygonF poly;
      for (const TBDMRosePoint& p : c.Corners)
        poly << QPointF(k->coordToPixel(p.X), v->coordToPixel(p.Y));
      painter->setBrush(QColor::fromRgb(gradient_.color(c.Z, zr)));
      painter->drawPolygon(poly);
    }
    // An empty rose gets no colour scale. Otherwise the scale is drawn after the cells, in the
    // same pass, so that it lies on top of them.
    if (Cells.empty()) return;
    const QRectF rect(k->axisRect()->rect());
    DrawRoseColourScale(painter, rect, gradient_, DensityMax, ReportFont("Arial", 6));
  }
  // The base class demands an icon; it is a box in the gradient's top colour. DrawRose takes the
  // rose out of the legend, so it does not show there.
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override {
    painter->setBrush(QColor::fromRgb(gradient_.color(1, QCPRange(0, 1))));
    painter->drawRect(rect);
  }

 private:
  // Bounds of the corners along one axis, x when the flag is true, else y. Without cells found is
  // false and the returned range means nothing.
  QCPRange Range(bool& found, bool x) const {
    found = !Cells.empty();
    QCPRange r;
    bool first = true;
    for (const TBDMRoseCell& c : Cells) {
      for (const TBDMRosePoint& p : c.Corners) {
        const double q = x ? p.X : p.Y;
        // The first corner starts the range, because a default QCPRange is 0 to 0 and would pull
        // the origin in: corners at 2 and 5 give 2 to 5, not 0 to 5.
        if (first) r = QCPRange(q, q), first = false;
        r.expand(q);
      }
    }
    return r;
  }
  mutable QCPColorGradient gradient_;  // color() caches its levels
};

void StyleAxisFonts(QCPAxis* a) {
  a->setLabelFont(Italic8());
  a->setTickLabelFont(ReportFont("Arial", 8));
}

// With Automatic the axis keeps the range it has; DrawChartModel fits the left axis afterwards
// when its model gives a minimum only.
void ApplyAxis(QCPAxis* axis, const TReportAxisModel& m, bool visible) {
  axis->setVisible(visible);
  axis->setLabel(QString::fromStdString(m.Title));
  StyleAxisFonts(axis);
  if (!m.Automatic) axis->setRange(m.Min, m.Max);
}

// Draws a chart model: its series in order, the axes, the legend below the plot, the text box.
void DrawChartModel(TMarelogChart* chart, const TReportChartModel& m, bool bottomVisible) {
  // Series and items of an earlier call are deleted first, so a chart can be drawn again without
  // doubling its content.
  chart->clearPlottables();
  chart->clearItems();
  chart->setBackground(Qt::white);
  for (const TReportSeriesModel& s : m.Series) {
    QCPAxis* valueAxis = s.OnRightAxis ? chart->yAxis2 : chart->yAxis;
    QCPGraph* g = chart->addGraph(chart->xAxis, valueAxis);
    g->setName(QString::fromStdString(s.Title));
    // The final true tells QCustomPlot that the points are already sorted by X and skips its own
    // sort. A model must therefore deliver ascending X, as drawing and range lookups search the
    // data on that assumption.
    g->setData(QVector<double>(s.X.begin(), s.X.end()), QVector<double>(s.Y.begin(), s.Y.end()),
               true);
    const QColor c = Rgb(s.Color);
    // This pen is the default for the series; the switch below replaces it where the kind needs
    // something else. Series are painted in model order, so a filled area has to come before the
    // lines that should stay visible over it.
    g->setPen(QPen(c, s.PenWidth, s.SmallDots ? Qt::DotLine : Qt::SolidLine));
    switch (s.Kind) {
      case TReportSeriesKind::Area:
        g->setPen(Qt::NoPen);
        g->setBrush(c);
        // With Stairs the value of a point holds until the next point: points (1, 3) and (2, 5)
        // give a level of 3 from 1 to 2 and a jump to 5 at 2.
        g->setLineStyle(s.Stairs ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
        break;
      case TReportSeriesKind::Points:
        g->setLineStyle(QCPGraph::lsNone);
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, c, 4));
        break;
      case TReportSeriesKind::Line:
        g->setLineStyle(QCPGraph::lsLine);
        break;
    }
    if (!s.ShowInLegend) g->removeFromLegend();
  }
  ApplyAxis(chart->xAxis, m.Bottom, bottomVisible);
  ApplyAxis(chart->yAxis, m.Left, true);
  // The right axis appears only when some series uses it; its title and range are applied in
  // either case.
  const bool right = std::any_of(m.Series.begin(), m.Series.end(),
                                 [](const TReportSeriesModel& s) { return s.OnRightAxis; });
  ApplyAxis(chart->yAxis2, m.Right, right);
  if (right) {
    chart->yAxis2->setTickLabels(true);
    // The left axis already draws a grid, and a second one with other tick spacing would run
    // across it.
    chart->yAxis2->grid()->setVisible(false);
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(0.2);
    chart->yAxis2->setTicker(ticker);
  }
  // Comes after the series are added, because rescale fits the axis to their data; then the lower
  // end alone is replaced. Data from 3 to 17 with Min 0 gives 0 to 17.
  if (m.Left.MinOnly) {
    chart->yAxis->rescale();
    chart->yAxis->setRangeLower(m.Left.Min);
  }
  chart->legend->setVisible(m.LegendVisible);
  if (m.LegendVisible) {
    chart->legend->setFont(Italic8());
    chart->legend->setBorderPen(Qt::NoPen);
    // Three entries a row, two when there are more than four, so that titles stay whole.
    chart->legend->setWrap(m.Series.size() > 4 ? 2 : 3);
    chart->legend->setRowSpacing(0);
    chart->legend->setIconSize(15, 8);
    // Columns first means that a row is filled before the next one starts, so the wrap number
    // counts entries per row. That number comes from all series, also those hidden from the
    // legend: five series give rows of two.
    chart->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
    // On a first drawing the legend moves out of the plot area into a row of its own below it.
    // When the chart is drawn again that row exists, and adding to an occupied cell would fail.
    // The tiny stretch factor leaves nearly all the height to the plot.
    if (chart->plotLayout()->rowCount() < 2) {
      chart->plotLayout()->addElement(1, 0, chart->legend);
      chart->plotLayout()->setRowStretchFactor(1, 0.001);
      chart->plotLayout()->setRowSpacing(0);
    }
  }
  if (!m.TextBox.empty()) {
    auto* box = new QCPItemText(chart);
    // The position is a fraction of the plot area measured from its top left, so the box stays in
    // the upper right corner whatever the axis ranges are. Its anchor is its own top right corner,
    // and longer text grows to the left and down.
    box->position->setType(QCPItemPosition::ptAxisRectRatio);
    box->position->setCoords(0.98, 0.03);
    box->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    box->setTextAlignment(Qt::AlignLeft);
    // The model parts its lines with carriage returns, while Qt breaks text at line feeds.
    box->setText(QString::fromStdString(m.TextBox).replace('\r', '\n'));
    box->setFont(ReportFont("Arial", 8));
    box->setBrush(Qt::white);
    box->setPen(QPen(Qt::black));
    box->setPadding(QMargins(4, 2, 4, 2));
  }
}

// Builds the rose from one plottable for the cells and plot items for rings, arrows and labels,
// all in axis units around the origin. The axes are hidden but still turn these units into pixels.
void DrawRose(TMarelogChart* chart, const TBDMRose& rose) {
  chart->clearPlottables();
  chart->clearItems();
  chart->setBackground(Qt::white);
  chart->legend->setVisible(false);
  for (QCPAxis* a : chart->axisRect()->axes()) a->setVisible(false);
  auto* cells = new TRoseCellsPlottable(chart->xAxis, chart->yAxis);
  cells->Cells = rose.Cells;
  cells->ZMax = rose.ZMax;
  cells->DensityMax = rose.DensityMax;
  cells->removeFromLegend();
  // The ring labels stand on the rings where the rose holds least energy, on white boxes.
  std::vector<double> angles, weights;
  for (const TBDMRoseCell& c : rose.Cells) {
    double x = 0, y = 0;
    // The centre is the mean of the corners, and the divisor 4 relies on cells having exactly four
    // of them.
    for (const TBDMRosePoint& p : c.Corners) x += p.X / 4, y += p.Y / 4;
    // Corners 0 and 1 are taken as the two ends of a radial side, so their distances from the
    // origin are the cell's two radii. The order of the corners thus matters to the weights below.
    const double r0 = std::hypot(c.Corners[0].X, c.Corners[0].Y);
    const double r1 = std::hypot(c.Corners[1].X, c.Corners[1].Y);
    angles.push_back(std::atan2(y, x));
    // The difference of the squared radii is proportional to the area of cells of equal angular
    // width, so the weight stands for energy and not density. With Z 0.5, a cell from radius 1 to
    // 2 weighs 0.5 * 3 = 1.5 and one from 2 to 3 weighs 0.5 * 5 = 2.5.
    weights.push_back(std::fabs(c.Z) * std::fabs(r1 * r1 - r0 * r0));
  }
  // One angle serves all rings, so their labels stand in a straight line outwards.
  const double labelAngle = QuietestRoseAngle(angles, weights);
  for (const TBDMRoseRing& r : rose.Rings) {
    auto* ring = new QCPItemEllipse(chart);
    // The item is given by the corners of its bounding box; opposite signs of the same radius
    // centre the ring on the origin.
    ring->topLeft->setCoords(-r.Radius, r.Radius);
    ring->bottomRight->setCoords(r.Radius, -r.Radius);
    // Width 0 is Qt's cosmetic pen, drawn one device pixel wide at any scale.
    ring->setPen(QPen(Qt::black, 0, Qt::DotLine));
    auto* label = new QCPItemText(chart);
    label->position->setCoords(r.Radius * std::cos(labelAngle), r.Radius * std::sin(labelAngle));
    label->setPositionAlignment(Qt::AlignCenter);
    label->setText(QString::fromStdString(r.Label));
    label->setFont(ReportFont("Arial", 7));
    label->setBrush(Qt::white);
  }
  for (const TBDMRoseArrow& a : rose.Arrows) {
    auto* line = new QCPItemLine(chart);
    line->start->setCoords(a.From.X, a.From.Y);
    line->end->setCoords(a.To.X, a.To.Y);
    line->setPen(QPen(Qt::black, 0, Qt::DotLine));
    // The label is added after its line and sits on the line's start, so its white box covers that
    // end of the line.
    auto* mark = new QCPItemText(chart);
    mark->position->setCoords(a.From.X, a.From.Y);
    mark->setPositionAlignment(Qt::AlignCenter);
    mark->setText(QString::fromStdString(a.Label));
    mark->setFont(ReportFont("Arial", 7));
    mark->setBrush(Qt::white);
  }
  // What the angles mean, in a line above the rose (its corners hold the compass labels).
  chart->SetChartTitle(kRoseOrientationNote);
  // SetChartTitle is expected to leave the title in the top left layout cell. If another kind of
  // element stands there the cast gives null and the font is left alone.
  if (auto* note = qobject_cast<QCPTextElement*>(chart->plotLayout()->element(0, 0)))
    note->setFont(ReportFont("Arial", 6));
  // Equal limits on both sides keep the origin, and with it the rings, in the middle of the plot
  // area.
  chart->xAxis->setRange(-rose.AxisLimit, rose.AxisLimit);
  chart->yAxis->setRange(-rose.AxisLimit, rose.AxisLimit);
}

// A label name with its place in design units; LayoutPage scales both numbers.
struct TPos {
  const char* Name;
  int Left, Top;
};

// The result rows of the BDM band: title, value-label base and the subscript after the title.
struct TBDMResultRow {
  // Index and Prefix are either both set or both null. Prefix has to match the start of the
  // title's caption up to the gap left for the subscript, because its measured width places the
  // subscript.
  const char *Title, *Base, *Index, *Prefix;
};
// The names are joined as "QRLabelBDM" + Base + "IncidentValue" or "ReflectedValue". A new row
// also needs its labels in MakeReportPages and its place in LayoutPage; with an Index but no title
// label, FitBDMResultColumns throws from Labels.at.
const TBDMResultRow kBDMResultRows[] = {
    {"QRLabelBDMHm0", "Hmo", "QRLabelBDMHm0Index", "Sig. wave height H"},
    {"QRLabelBDMTP", "TP", "QRLabelBDMTPIndex", "Peak wave period T"},
    {"QRLabelBDMT_10", "T_10", "QRLabelBDMT_10Index", "Energy wave period T"},
    {"QRLabelBDMT01", "T01", "QRLabelBDMT01Index", "Mean wave period T"},
    {"QRLabelBDMT02", "T02", "QRLabelBDMT02Index", "Mean wave period T"},
    {"QRLabelBDMSpektralWidth4", "SpektralWidth4", nullptr, nullptr},
    {"QRLabelBDMSpektralWidth2", "SpektralWidth2", nullptr, nullptr},
    {"QRLabelBDMMainDirL1", "MainDirL1", nullptr, nullptr},
    {"QRLabelBDMMainDirL2", "MainDirL2", nullptr, nullptr},
    {"QRLabelBDMMainDirL3", "MainDirL3", nullptr, nullptr},
    {"QRLabelBDMSpreadingL1", "SpreadingL1", nullptr, nullptr},
    {"QRLabelBDMSpreadingL2", "SpreadingL2", nullptr, nullptr},
    {"QRLabelBDMSpreadingL3", "SpreadingL3", nullptr, nullptr}};

// The three result columns (titles, incident and reflected values) of a page keep their places
// (340, 540, 635) while every text fits; a title that runs into its value moves the value
// columns right, and values that would pass the band's right edge move the columns left (the
// titles no further than the rose's right edge, 300). Subscripts follow their titles.
void FitBDMResultColumns(TBDMReportPageItems& p) {
  // A missing or disabled label counts as width 0 and so never pushes a column.
  const auto width = [&p](const std::string& name) {
    const auto it = p.Labels.find(name);
    return it == p.Labels.end() || !it->second->Enabled ? 0 : it->second->Width;
  };
  int titleWidth = 0, incident = width("QRLabelBDMIncident"),
      reflected = width("QRLabelBDMReflected");
  for (const TBDMResultRow& r : kBDMResultRows) {
    titleWidth = std::max(titleWidth, width(r.Title));
    incident = std::max(incident, width(std::string("QRLabelBDM") + r.Base + "IncidentValue"));
    reflected = std::max(reflected, width(std::string("QRLabelBDM") + r.Base + "ReflectedValue"));
  }
  // The overall coefficient's value stands in the reflected column and counts there. Its title is
  // not measured, since no incident value follows it in its row.
  reflected = std::max(reflected, width("QRLabelBDMOverallReflCoefValue"));
  // Printed italics run a little wider than their measure on screen: 6% room on every text.
  const auto room = [](int w) { return (w * 106 + 99) / 100; };
  // The room is rounded up in whole numbers: 100 becomes 106, 101 becomes 108 (107.06 rounded up),
  // and 0 stays 0.
  titleWidth = room(titleWidth);
  incident = room(incident);
  reflected = room(reflected);
  const int gap = S(8);
  int left = S(340);
  // Each column starts at its usual place or behind the widest text before it, whichever is
  // further right. With unscaled units, a title width of 210 moves the incident column to 340 +
  // 210 + 8 = 558; incident values 60 wide then end at 618, and the reflected column can stay at
  // 635.
  int inc = std::max(S(540), left + titleWidth + gap);
  int refl = std::max(S(635), inc + incident + gap);
  const int right = p.BDMBand->Width - S(4);
  if (refl + reflected > right) {
    // The reflected column closes up to the incident values first, then all three move left.
    refl = std::max(inc + incident + gap, right - reflected);
    // Going on with those numbers, a right limit of 676 and reflected values 60 wide: 635 + 60
    // passes the limit, so the column first closes up to 626. It still ends 10 too far, and all
    // columns move left by 10, to 330, 548 and 616. The clamp's upper bound can't be negative, as
    // left is still S(340) here.
    const int shift = std::clamp(refl + reflected - right, 0, left - S(300));
    left -= shift;
    inc -= shift;
    refl -= shift;
  }
  const auto move = [&p](const std::string& name, int l) {
    const auto it = p.Labels.find(name);
    if (it != p.Labels.end()) it->second->Left = l;
  };
  move("QRLabelBDMOverallReflCoef", left);
  move("QRLabelBDMOverallReflCoefValue", refl);
  move("QRLabelBDMIncident", inc);
  move("QRLabelBDMReflected", refl);
  for (const TBDMResultRow& r : kBDMResultRows) {
    move(r.Title, left);
    move(std::string("QRLabelBDM") + r.Base + "IncidentValue", inc);
    move(std::string("QRLabelBDM") + r.Base + "ReflectedValue", refl);
    // The prefix is measured in the title's own font and the subscript set directly behind it.
    // Only Left changes; the height stays as LayoutPage set it.
    if (r.Index) move(r.Index, left + GetTextWidth(r.Prefix, p.Labels.at(r.Title)->Font()));
  }
}

}  // namespace

// For callers that need the label to exist: an unknown name raises an error instead of giving a
// null pointer.
TReportLabel* TBDMReportPageItems::Label(const std::string& name) const {
  const auto it = Labels.find(name);
  if (it == Labels.end()) throw EMarelogError("No report item " + name);
  return it->second;
}

int BDMInputBandHeight(int GaugeCount) {
  // The skip row stands at 174 + 17 N and is 14 high; a taller array grows the band (the BDM
  // band then follows on the next sheet) instead of printing over its lower edge.
  return std::max(kBDMInputBandHeight, 174 + 17 * GaugeCount + 14);
}

TFormQReportWaveAnalysis3D_BDM::TFormQReportWaveAnalysis3D_BDM(TReportSettings settings)
    : TReportFrame("3D Wave Analysis (BDM)", std::move(settings)) {}

// Creates the items of all pages, with fixed captions where the text is known and empty ones where
// MakeReportValues fills them in. It has to run before the other passes, which work on PageItems.
void TFormQReportWaveAnalysis3D_BDM::MakeReportPages(
    int StartPageIndex, int NoPages, const T3DWaveAnalysisResultsInputArray& InputArray,
    const T3DWaveAnalysisResultsOutputArray& OutputArray, bool UpdateFormInfoPrepareReport) {
  // Only files that have both an input and an output record count.
  const int files = static_cast<int>(std::min(InputArray.size(), OutputArray.size()));
  BeginPages(WalkReportFiles(files, StartPageIndex, NoPages), false);
  if (PageTitle) PageTitle->Left = S(248);
  // Drops the items of an earlier call, whose pointers belong to the former pages.
  PageItems.assign(static_cast<std::size_t>(NoPages), {});
  for (int i = 0; i < NoPages; ++i) {
    if (UpdateFormInfoPrepareReport) PageProgress(i);
    // The index is not checked here, so the caller must keep StartPageIndex + NoPages within the
    // input array; BuildBDMReport takes both from BDMReportRange.
    const auto& in = InputArray[static_cast<std::size_t>(StartPageIndex + i)];
    const int n = static_cast<int>(in.WaveGaugeSetup.size());
    const bool bp = in.DoBandPassFilt;
    TBDMReportPageItems& p = PageItems[static_cast<std::size_t>(i)];
    p.InputBand = AddPageBand(BDMInputBandHeight(n));
    p.BDMBand = AddChildBand(p.InputBand, kBDMBandHeight);
    // Labels start at (0, 0), because LayoutPage gives them their places once they exist. The map
    // entry makes a label reachable for the later passes.
    auto add = [&p](TReportBand* band, const std::string& name, const std::string& caption,
                    const QFont& font) { p.Labels[name] = band->AddLabel(0, 0, caption, font); };
    TReportBand* ib = p.InputBand;
    add(ib, "QRLabelInputParam", "Input Parameters", Regular12());
    add(ib, "QRLabelInputGenerel", "General", Bold8());
    const std::pair<const char*, const char*> left[] = {
        {"QRLabelInputDataFile", "Data file:"},
        {"QRLabelInputSampleFreq", "Sample frequency:"},
        {"QRLabelInputWaterDepth", "Water depth:"},
        {"QRLabelInputLengthScale", "Length scale (Prototype/Model):"},
    };
    for (const auto& [name, caption] : left) {
      add(ib, name, caption, Italic8());
      // The value label has the caption's name with "Value" added, the same form LayoutPage uses
      // to place it.
      add(ib, std::string(name) + "Value", "", Italic8());
    }
    add(ib, "QRLabelInputGaugeChannelNumber", "Ch. No.", Italic8());
    add(ib, "QRLabelInputGaugeCalibCoef", "Calib. fct.", Italic8());
    add(ib, "QRLabelInputPosX", "X-Pos (m)", Italic8());
    add(ib, "QRLabelInputPosY", "Y-Pos (m)", Italic8());
    add(ib, "QRLabelInputPosZ", "Z-Pos (m)", Italic8());
    for (int g = 0; g < n; ++g) {
      // Names are built from the zero-based gauge index, while the printed caption counts from 1.
      add(ib, BDMGaugeCaptionName("QRLabelInputGauge", g), "Gauge " + std::to_string(g + 1),
          Italic8());
      for (const char* v :
           {"QRLabelInputGaugeChannelNumberValue", "QRLabelInputGaugeCalibCoefValue",
            "QRLabelInputPosXValue", "QRLabelInputPosYValue"})
        add(ib, BDMGaugeCaptionName(v, g), "", Italic8());
      // The dash stays on the page unless a caption of this name is supplied later.
      add(ib, BDMGaugeCaptionName("QRLabelInputPosZValue", g), "-", Italic8());
    }
    add(ib, "QRLabelInputSkip",
        in.FormatDataFile == "ASCII" ? "Skipped lines:" : "Skipped data points:", Italic8());
    add(ib, "QRLabelInputSkipValue", "", Italic8());
    add(ib, "QRLabelInputBandpassFiltering", "Bandpass filtering", Bold8());
    add(ib, "QRLabelInputFreqLowerBound", bp ? "Freq. lower bound:" : "No filtering done",
        Italic8());
    add(ib, "QRLabelInputFreqLowerBoundValue", "", Italic8());
    add(ib, "QRLabelInputFreqUpperBound", "Freq. upper bound:", Italic8());
    add(ib, "QRLabelInputFreqUpperBoundValue", "", Italic8());
    // Without filtering the two labels are made all the same and only switched off, so that
    // lookups by name, which may throw, still find them.
    p.Labels["QRLabelInputFreqUpperBound"]->Enabled = bp;
    p.Labels["QRLabelInputFreqUpperBoundValue"]->Enabled = bp;
    add(ib, "QRLabelInputCrossSpectralAnalysis", "Cross Spectral Analysis", Bold8());
    const std::pair<const char*, const char*> right[] = {
        {"QRLabelInputOverlapSubseries", "Overlap of subseries:"},
        {"QRLabelInputTaperWidth", "Cosine taper width:"},
        {"QRLabelInputDataNoInFFT", "Data No. in FFT block:"},
        {"QRLabelInputNumberFFTBlocks", "Number of FFT blocks:"},
        {"QRLabelInputBDMNumberOfDirections", "Number of directions:"},
        {"QRLabelInputBDMInitialSmotthessFactor", "Initial smoothness factor:"},
        {"QRLabelInputBDMWeight", "Weight:"},
    };
    add(ib, "QRLabelInputBDM", "BDM Analysis", Bold8());
    for (const auto& [name, caption] : right) {
      add(ib, name, caption, Italic8());
      add(ib, std::string(name) + "Value", "", Italic8());
    }
    // How incident and reflected waves were told apart.
    add(ib, "QRLabelInputBDMSystem", "Direction ranges:", Italic8());
    add(ib, "QRLabelInputBDMSystemValue", "", Italic8());

    TReportBand* bb = p.BDMBand;
    p.InputEnd = AddSeparatorLine(bb);
    add(bb, "QRLabelBDMAnalysis", "BDM Analysis", Regular12());
    add(bb, "QRLabelBDMOverallReflCoef", "Overall amplitude reflection coefficient:", Italic8());
    add(bb, "QRLabelBDMOverallReflCoefValue", "", Italic8());
    add(bb, "QRLabelBDMIncident", "Incident", Bold8());
    add(bb, "QRLabelBDMReflected", "Reflected", Bold8());
    // Captions with a subscript hold a run of blanks where the small index label goes. The text
    // before that gap is repeated as Prefix in kBDMResultRows and in LayoutPage, so a changed
    // wording has to be changed there too.
    const struct {
      const char *Title, *Caption, *Base, *Index, *IndexCaption;
    } rows[] = {
        {"QRLabelBDMHm0", "Sig. wave height H    (m):", "Hmo", "QRLabelBDMHm0Index", "m0"},
        {"QRLabelBDMTP", "Peak wave period T   (s):", "TP", "QRLabelBDMTPIndex", "P"},
        {"QRLabelBDMT_10", "Energy wave period T     (s):", "T_10", "QRLabelBDMT_10Index", "-1,0"},
        {"QRLabelBDMT01", "Mean wave period T    (s):", "T01", "QRLabelBDMT01Index", "0,1"},
        {"QRLabelBDMT02", "Mean wave period T    (s):", "T02", "QRLabelBDMT02Index", "0,2"},
        {"QRLabelBDMSpektralWidth4", "Spectral width (Broadness):", "SpektralWidth4", nullptr,
         nullptr},
        {"QRLabelBDMSpektralWidth2", "Spectral width (Narrowness):", "SpektralWidth2", nullptr,
         nullptr},
        {"QRLabelBDMMainDirL1", "Main Direction - Level 1 (Deg.):", "MainDirL1", nullptr, nullptr},
        {"QRLabelBDMMainDirL2", "Main Direction - Level 2 (Deg.):", "MainDirL2", nullptr, nullptr},
        {"QRLabelBDMMainDirL3", "Main Direction - Level 3 (Deg.):", "MainDirL3", nullptr, nullptr},
        {"QRLabelBDMSpreadingL1",
         "Directional Spreading (\xCF\x83) - Level 1 (Deg.):", "SpreadingL1", nullptr, nullptr},
        {"QRLabelBDMSpreadingL2",
         "Directional Spreading (\xCF\x83) - Level 2 (Deg.):", "SpreadingL2", nullptr, nullptr},
        {"QRLabelBDMSpreadingL3",
         "Directional Spreading (\xCF\x83) - Level 3 (Deg.):", "SpreadingL3", nullptr, nullptr},
    };
    for (const auto& r : rows) {
      add(bb, r.Title, r.Caption, Italic8());
      add(bb, std::string("QRLabelBDM") + r.Base + "IncidentValue", "", Italic8());
      add(bb, std::string("QRLabelBDM") + r.Base + "ReflectedValue", "", Italic8());
      if (r.Index) add(bb, r.Index, r.IndexCaption, Italic5());
    }
    p.WaveRose = AddChart(bb, 20, 45, 277, 277);
    p.Spectrum = AddChart(bb, 20, 330, 310, 280);
    // This chart ends at 320 + 105 = 425, exactly where the spreading chart below begins, with the
    // same left edge and width. The two read as one figure, and the upper one is drawn without its
    // bottom axis.
    p.MainDirections = AddChart(bb, 350, 320, 310, 105);
    p.Spreading = AddChart(bb, 350, 425, 310, 190);
    AddFooterBlock(bb);
    // Has to follow AddFooterBlock at once, as it takes the last footer in the list to be this
    // page's.
    p.FooterIndex = static_cast<int>(Footers().size()) - 1;
    LayoutPage(p, in);
  }
}

// Places the labels afresh and then fits the result columns, in that order: LayoutPage puts the
// columns back to 340, 540 and 635 and would undo an earlier fit. Since the fit also starts from
// these numbers, running this again gives the same result. A page index beyond the input array
// throws from at.
void TFormQReportWaveAnalysis3D_BDM::MakeReportLayout(
    int StartPageIndex, int NoPages, const T3DWaveAnalysisResultsInputArray& InputArray) {
  for (int i = 0; i < NoPages && i < static_cast<int>(PageItems.size()); ++i) {
    LayoutPage(PageItems[static_cast<std::size_t>(i)],
               InputArray.at(static_cast<std::size_t>(StartPageIndex + i)));
    // The values may already be in (the report sets them first): the columns fit them.
    FitBDMResultColumns(PageItems[static_cast<std::size_t>(i)]);
  }
}

// Sets the design position of the labels of one page. Centred titles and subscripts depend on
// measured text, so the result holds for the captions present at the time of the call.
void TFormQReportWaveAnalysis3D_BDM::LayoutPage(TBDMReportPageItems& p,
                                                const T3DWaveAnalysisResultsInputRecord& in) {
  {
    const int n = static_cast<int>(in.WaveGaugeSetup.size());
    // Top of the last bandpass row. Without filtering the disabled upper bound row falls onto the
    // lower bound row at 69, and all that hangs on U moves up by 17: the cross spectral heading
    // stands at 113 with filtering and at 96 without.
    const int U = in.DoBandPassFilt ? 86 : 69;
    // Names that the page lacks are passed over here, whereas centre below throws for them.
    auto place = [&p](const std::string& name, int left, int top) {
      const auto it = p.Labels.find(name);
      if (it == p.Labels.end()) return;
      it->second->Left = S(left);
      it->second->Top = S(top);
    };
    auto centre = [&p](const std::string& name, const TReportBand* band, int top) {
      TReportLabel* l = p.Labels.at(name);
      // Both widths are page units already, so the result is not scaled again. Halves go to the
      // even number: 276.5 becomes 276 and 277.5 becomes 278.
      l->Left = static_cast<int>(RoundHalfEven(band->Width / 2.0 - l->Width / 2.0));
      l->Top = S(top);
    };
    centre("QRLabelInputParam", p.InputBand, 20);
    const TPos fixed[] = {
        {"QRLabelInputGenerel", 30, 52},
        {"QRLabelInputDataFile", 30, 69},
        {"QRLabelInputDataFileValue", 195, 69},
        {"QRLabelInputSampleFreq", 30, 86},
        {"QRLabelInputSampleFreqValue", 195, 86},
        {"QRLabelInputWaterDepth", 30, 103},
        {"QRLabelInputWaterDepthValue", 195, 103},
        {"QRLabelInputLengthScale", 30, 120},
        {"QRLabelInputLengthScaleValue", 195, 120},
        {"QRLabelInputGaugeChannelNumber", 120, 147},
        {"QRLabelInputGaugeCalibCoef", 170, 147},
        {"QRLabelInputPosX", 260, 147},
        {"QRLabelInputPosY", 320, 147},
        {"QRLabelInputPosZ", 380, 147},
        {"QRLabelInputSkip", 30, 174 + 17 * n},
        {"QRLabelInputSkipValue", 160, 174 + 17 * n},
        {"QRLabelInputBandpassFiltering", 470, 52},
        {"QRLabelInputFreqLowerBound", 470, 69},
        {"QRLabelInputFreqLowerBoundValue", 630, 69},
        {"QRLabelInputFreqUpperBound", 470, U},
        {"QRLabelInputFreqUpperBoundValue", 630, U},
        {"QRLabelInputCrossSpectralAnalysis", 470, U + 27},
        {"QRLabelInputOverlapSubseries", 470, U + 44},
        {"QRLabelInputOverlapSubseriesValue", 630, U + 44},
        {"QRLabelInputTaperWidth", 470, U + 61},
        {"QRLabelInputTaperWidthValue", 630, U + 61},
        {"QRLabelInputDataNoInFFT", 470, U + 78},
        {"QRLabelInputDataNoInFFTValue", 630, U + 78},
        {"QRLabelInputNumberFFTBlocks", 470, U + 95},
        {"QRLabelInputNumberFFTBlocksValue", 630, U + 95},
        {"QRLabelInputBDM", 470, U + 122},
        {"QRLabelInputBDMNumberOfDirections", 470, U + 139},
        {"QRLabelInputBDMNumberOfDirectionsValue", 630, U + 139},
        {"QRLabelInputBDMInitialSmotthessFactor", 470, U + 156},
        {"QRLabelInputBDMInitialSmotthessFactorValue", 630, U + 156},
        {"QRLabelInputBDMWeight", 470, U + 173},
        {"QRLabelInputBDMWeightValue", 630, U + 173},
        {"QRLabelInputBDMSystem", 470, U + 190},
        {"QRLabelInputBDMSystemValue", 560, U + 190},
        {"QRLabelBDMOverallReflCoef", 340, 52},
        {"QRLabelBDMOverallReflCoefValue", 635, 52},
        {"QRLabelBDMIncident", 540, 77},
        {"QRLabelBDMReflected", 635, 77},
    };
    for (const TPos& q : fixed) place(q.Name, q.Left, q.Top);
    // Entry k is the column of gaugeNames[k]. From the second on, the numbers repeat those of the
    // column headings in the table above and must move with them.
    const int gaugeLeft[] = {30, 120, 170, 260, 320, 380};
    const char* gaugeNames[] = {"QRLabelInputGauge",
                                "QRLabelInputGaugeChannelNumberValue",
                                "QRLabelInputGaugeCalibCoefValue",
                                "QRLabelInputPosXValue",
                                "QRLabelInputPosYValue",
                                "QRLabelInputPosZValue"};
    // Gauge rows are 17 apart from 164 on, so the last of n gauges stands at 147 + 17 n and the
    // skip row 27 below it. Three gauges give 164, 181 and 198, with the skip row at 225.
    for (int g = 0; g < n; ++g)
      for (int k = 0; k < 6; ++k)
        place(BDMGaugeCaptionName(gaugeNames[k], g), gaugeLeft[k], 164 + 17 * g);
    centre("QRLabelBDMAnalysis", p.BDMBand, 20);
    const struct {
      const char *Title, *Base;
      int Top;
    } rows[] = {{"QRLabelBDMHm0", "Hmo", 94},
                {"QRLabelBDMTP", "TP", 111},
                {"QRLabelBDMT_10", "T_10", 128},
                {"QRLabelBDMT01", "T01", 145},
                {"QRLabelBDMT02", "T02", 162},
                {"QRLabelBDMSpektralWidth4", "SpektralWidth4", 179},
                {"QRLabelBDMSpektralWidth2", "SpektralWidth2", 196},
                {"QRLabelBDMMainDirL1", "MainDirL1", 213},
                {"QRLabelBDMMainDirL2", "MainDirL2", 230},
                {"QRLabelBDMMainDirL3", "MainDirL3", 247},
                {"QRLabelBDMSpreadingL1", "SpreadingL1", 264},
                {"QRLabelBDMSpreadingL2", "SpreadingL2", 281},
                {"QRLabelBDMSpreadingL3", "SpreadingL3", 298}};
    for (const auto& r : rows) {
      place(r.Title, 340, r.Top);
      place(std::string("QRLabelBDM") + r.Base + "IncidentValue", 540, r.Top);
      place(std::string("QRLabelBDM") + r.Base + "ReflectedValue", 635, r.Top);
    }
    // Subscripts follow the measured text in front of them.
    const struct {
      // The tops lie 5 to 6 units below those of the titles, which together with the smaller font
      // makes the labels read as subscripts.
      const char *Index, *Title, *Prefix;
      int Top;
    } subs[] = {{"QRLabelBDMHm0Index", "QRLabelBDMHm0", "Sig. wave height H", 100},
                {"QRLabelBDMTPIndex", "QRLabelBDMTP", "Peak wave period T", 117},
                {"QRLabelBDMT_10Index", "QRLabelBDMT_10", "Energy wave period T", 134},
                {"QRLabelBDMT01Index", "QRLabelBDMT01", "Mean wave period T", 151},
                {"QRLabelBDMT02Index", "QRLabelBDMT02", "Mean wave period T", 167}};
    for (const auto& s : subs) {
      TReportLabel* l = p.Labels.at(s.Index);
      l->Left = S(340) + GetTextWidth(s.Prefix, p.Labels.at(s.Title)->Font());
      l->Top = S(s.Top);
    }
  }
}

// Fills the pages made by MakeReportPages: one call of MakeBDMReport yields the captions and chart
// models for the whole range, which are then written into the labels and drawn page by page.
void TFormQReportWaveAnalysis3D_BDM::MakeReportValues(
    int StartPageIndex, int NoPages, const T3DWaveAnalysisResultsInputArray& InputArray,
    const T3DWaveAnalysisResultsOutputArray& OutputArray,
    const TDynamicVectorDataFileTestParameters& TestData,
    const TDynamicVectorString& ProjectInfoTitle, const TDynamicVectorString& ProjectInfoDrawnBy,
    const TDynamicVectorString& ProjectInfoDate, const TDynamicVectorString& ProjectInfoDateAcq,
    const TDynamicVectorString& ProjectInfoRemarks) {
  TBDMReportRequest r;
  // The request points at the caller's arrays and does not copy them.
  r.InputArray = &InputArray;
  r.OutputArray = &OutputArray;
  r.TestData = &TestData;
  r.StartPageIndex = StartPageIndex;
  r.NoPages = NoPages;
  r.ProjectInfo = {ProjectInfoTitle, ProjectInfoDrawnBy, ProjectInfoDate, ProjectInfoDateAcq,
                   ProjectInfoRemarks};
  r.Settings = Settings;
  const QFont font = Italic8();
  // Measures the data file text in the same font as its label, so that widths judged while the
  // texts are made agree with the printed page. The font is captured by value and the callback
  // does not depend on this function's locals.
  r.DataFileWidth = [font](const std::string& text) { return GetTextWidth(text, font); };
  Values = MakeBDMReport(r);
  // Stops at the shorter list, so pages without values keep their empty labels and charts.
  for (std::size_t i = 0; i < Values.Pages.size() && i < PageItems.size(); ++i) {
    const TBDMReportPage& v = Values.Pages[i];
    TBDMReportPageItems& p = PageItems[i];
    for (const std::string& name : v.Captions.Names()) {
      const auto it = p.Labels.find(name);
      // Captions for which this page has no label are ignored; the label's width follows the new
      // text, which is why the columns are fitted only after this loop.
      if (it != p.Labels.end()) it->second->SetCaption(v.Captions.Caption(name));
    }
    DrawRose(p.WaveRose->Chart(), v.Rose);
    DrawChartModel(p.Spectrum->Chart(), v.Spectrum, true);
    DrawChartModel(p.MainDirections->Chart(), v.MainDirections, false);
    // Marks every 90 degrees in place of automatic steps, which would rarely fall on quarter
    // turns.
    QSharedPointer<QCPAxisTickerFixed> ninety(new QCPAxisTickerFixed);
    ninety->setTickStep(90);
    p.MainDirections->Chart()->yAxis->setTicker(ninety);
    DrawChartModel(p.Spreading->Chart(), v.Spreading, true);
    FitBDMResultColumns(p);
    // The spectrum and spreading charts reach below the band's lower edge; their drawing keeps
    // clear of that strip so that nothing crosses the footer's line.
    for (TReportChart* c : {p.Spectrum, p.Spreading}) {
      // In design units the spectrum chart ends at 330 + 280 = 610 and the spreading chart at 425
      // + 190 = 615. With a band 600 high they would get bottom margins of 10 and 15: the chart
      // keeps its size and only the drawing inside it shrinks.
      const int overflow = c->Top + c->Height - p.BDMBand->Height;
      if (overflow > 0) c->Chart()->plotLayout()->setMargins(QMargins(0, 0, 0, overflow));
    }
  }
  UpdateReportHeader(r.ProjectInfo);
}

// Writes the texts of the last MakeReportValues call, so that pass has to come first. The
// acquisition date has no parameter here and is passed on empty.
void TFormQReportWaveAnalysis3D_BDM::SaveReportAsText(
    const std::string& FileName, const TDynamicVectorString& ProjectInfoTitle,
    const TDynamicVectorString& ProjectInfoDrawnBy, const TDynamicVectorString& ProjectInfoDate,
    const TDynamicVectorString& ProjectInfoRemarks) const {
  SaveBDMReportAsText(
      FileName, Values,
      {ProjectInfoTitle, ProjectInfoDrawnBy, ProjectInfoDate, {}, ProjectInfoRemarks});
}

// Gives null when an array is missing or the chosen range holds no files, so callers must test the
// result.
std::unique_ptr<TFormQReportWaveAnalysis3D_BDM> BuildBDMReport(const TBDMReportSource& Source) {
  if (!Source.InputArray || !Source.OutputArray) return nullptr;
  const int files =
      static_cast<int>(std::min(Source.InputArray->size(), Source.OutputArray->size()));
  const TBDMReportRange range = BDMReportRange(Source.RangeStart, Source.RangeEnd, files);
  if (range.NoPages <= 0) return nullptr;
  auto report = std::make_unique<TFormQReportWaveAnalysis3D_BDM>(Source.Settings);
  // Has to be set before the pages are made, because MakeReportPages reports its progress while it
  // runs, and only when a callback exists.
  report->Progress = Source.Progress;
  report->MakeReportPages(range.StartPageIndex, range.NoPages, *Source.InputArray,
                          *Source.OutputArray, static_cast<bool>(Source.Progress));
  const TDynamicVectorDataFileTestParameters none;
  const TReportProjectInfo& info = Source.ProjectInfo;
  report->MakeReportValues(range.StartPageIndex, range.NoPages, *Source.InputArray,
                           *Source.OutputArray, Source.TestData ? *Source.TestData : none,
                           info.Title, info.DrawnBy, info.Date, info.DateAcq, info.Remarks);
  // The layout comes last because centring and column widths depend on the captions that
  // MakeReportValues has just set.
  report->MakeReportLayout(range.StartPageIndex, range.NoPages, *Source.InputArray);
  return report;
}

// Wraps the two records in arrays of one element and runs the same three passes for page 0,
// without progress reports.
std::unique_ptr<TFormQReportWaveAnalysis3D_BDM> BuildSingleFileBDMReport(
    const T3DWaveAnalysisResultsInputRecord& Input,
    const T3DWaveAnalysisResultsOutputRecord& Output, const TReportSettings& Settings) {
  const T3DWaveAnalysisResultsInputArray in = {Input};
  const T3DWaveAnalysisResultsOutputArray out = {Output};
  auto report = std::make_unique<TFormQReportWaveAnalysis3D_BDM>(Settings);
  report->MakeReportPages(0, 1, in, out, false);
  // One blank entry for the single page, so that these project fields print empty; the acquisition
  // dates are an empty list instead.
  const TDynamicVectorString empty = {""};
  report->MakeReportValues(0, 1, in, out, {}, empty, empty, empty, {}, empty);
  report->MakeReportLayout(0, 1, in);
  return report;
}

// The window is shown without waiting for it to be closed. The caller has to keep the returned
// pointer, as the preview disappears when it is destroyed.
std::unique_ptr<TFormReportPreview> PreviewBDMReport(const TFormQReportWaveAnalysis3D_BDM& Report,
                                                     QWidget* Parent) {
  auto preview = Report.MakePreview(Parent);
  preview->show();
  return preview;
}

bool PrintBDMReport(const TFormQReportWaveAnalysis3D_BDM& Report, QWidget* Parent) {
  return Report.PrintWithDialog(Parent);
}

void SaveBDMReportFile(const TFormQReportWaveAnalysis3D_BDM& Report, const std::string& FileName) {
  Report.SaveReportFile(FileName);
}

void SaveBDMReportPdf(TFormQReportWaveAnalysis3D_BDM& Report, const std::string& FileName) {
  Report.ExportPdf(FileName);
}

// The project information comes from the argument and not from what the pages were drawn with, so
// the text file can carry other titles than the printed report. Unlike SaveReportAsText, this way
// passes the acquisition dates on too.
void SaveBDMReportText(const TFormQReportWaveAnalysis3D_BDM& Report, const std::string& FileName,
                       const TReportProjectInfo& ProjectInfo) {
  SaveBDMReportAsText(FileName, Report.Values, ProjectInfo);
}
