/*
 * Builds the pages of the elevation report and draws its charts from plain models. For each page
 * AddPageSections comes first: it adds the bands and, through MakeLabels, creates the caption
 * labels and files them by name in labels_. The placing methods then fetch labels from there
 * through Label, which throws for an unknown page or name, and scale the layout coordinates with
 * TReport::ScaleDimension. ApplyReportChartModel and AddVerticalCaption work only on the chart or
 * band they are handed.
 */
#include "analysis/timeseries/reports/elevation_report_layout.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "types/errors.h"
#include "types/rounding.h"

namespace {

// Searching backwards from position 0 compares the start of the string only, instead of scanning
// all of it.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Takes a colour packed as 0xRRGGBB: 0xFF8000 gives 255, 128, 0. Higher bits are ignored.
QColor Rgb(std::uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

void ApplyAxis(QCPAxis* axis, const TReportAxisModel& m, const QFont& font) {
  TMarelogChart::SetAxisTitle(axis, m.Title);
  axis->setLabelFont(font);
  if (m.Logarithmic) TMarelogChart::SetAxisLogarithmic(axis, true);
  axis->setRangeReversed(m.Inverted);
  // QCustomPlot turns tick labels clockwise for positive angles, so the model's angle counts the
  // other way.
  axis->setTickLabelRotation(m.LabelAngle == 0 ? 0 : -m.LabelAngle);
}

// Has to run after the chart was rescaled to its data: a fully automatic axis keeps that range,
// and MinOnly replaces just its lower end. With Min 0, data from 0.3 to 2.5 are shown from 0 to
// 2.5.
void ApplyRange(QCPAxis* axis, const TReportAxisModel& m) {
  if (!m.Automatic) {
    axis->setRange(m.Min, m.Max);
  } else if (m.MinOnly) {
    const QCPRange r = axis->range();
    // Keeps the range from collapsing or turning round when all data lie at or below Min.
    axis->setRange(m.Min, std::max(r.upper, m.Min + 1e-9));
  }
}

}  // namespace

// The order of the tests matters: exact names win over the index rule, and that wins over the
// prefix rule. A name starting with QRLabelTimeDomainN0Waves that also contains Index therefore
// gets size 5.
QFont ElevationItemFont(const std::string& name) {
  static const char* const headings[] = {"QRLabelInputParam", "QRLabelFreqDomainAnalysis",
                                         "QRLabelTimeDomainAnalysis",
                                         "QRLabelTimeDomainAnalysisPage2"};
  static const char* const groups[] = {"QRLabelInputGenerel",
                                       "QRLabelPressureConv",
                                       "QRLabelInputBandpassFiltering",
                                       "QRLabelInputFrequencyDomainAnalysis",
                                       "QRLabelInputTimeDomainAnalysis",
                                       "QRLabelInputTimeDomain"};
  for (const char* h : headings) {
    if (name == h) return ReportFont("Arial", 12);
  }
  for (const char* g : groups) {
    if (name == g) return ReportFont("Arial", 8, true);
  }
  if (name.find("Index") != std::string::npos || name.find("index") != std::string::npos) {
    return ReportFont("Arial", 5, false, true);
  }
  if (StartsWith(name, "QRLabelTimeDomainN0Waves")) return ReportFont("Arial", 8);
  return ReportFont("Arial", 8, false, true);
}

// The order is fixed by the ranges: series first, then rescaling to them, then the count boxes,
// and last the limits set in the model, which would be lost if they were applied earlier.
void ApplyReportChartModel(TReportChart& item, const TReportChartModel& m) {
  TMarelogChart* chart = item.Chart();
  const QFont font = ReportFont("Arial", 8, false, true);
  bool rightUsed = false;
  for (const TReportSeriesModel& s : m.Series) {
    const TSeriesKind kind = s.Kind == TReportSeriesKind::Area     ? TSeriesKind::Area
                             : s.Kind == TReportSeriesKind::Points ? TSeriesKind::Points
                                                                   : TSeriesKind::Line;
    TChartSeries* series = chart->AddSeries(kind, s.Title);
    series->SetColor(Rgb(s.Color));
    QCPGraph* g = series->Graph();
    if (s.OnRightAxis) {
      // Time up the page on the right axis, elevation across it.
      g->setKeyAxis(chart->yAxis2);
      g->setValueAxis(chart->xAxis);
      // The key axis is now the vertical one, so Y is passed as the key and X still runs across
      // the page.
      series->SetData(s.Y, s.X);
      rightUsed = true;
    } else {
      series->SetData(s.X, s.Y);
    }
    QPen pen(Rgb(s.Color));
    pen.setWidthF(s.PenWidth);
    if (s.SmallDots) pen.setStyle(Qt::DotLine);
    // Set after the dotted style so that an area has no outline even when SmallDots is on.
    if (s.Kind == TReportSeriesKind::Area) pen.setStyle(Qt::NoPen);
    g->setPen(pen);
    if (s.Stairs) g->setLineStyle(QCPGraph::lsStepLeft);
    if (s.Kind == TReportSeriesKind::Points) {
      g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, Rgb(s.Color), 3));
    }
    series->SetActive(s.Active);
    series->SetShowInLegend(s.Active && s.ShowInLegend);
  }
  ApplyAxis(chart->yAxis, m.Left, font);
  ApplyAxis(chart->xAxis, m.Bottom, font);
  ApplyAxis(chart->yAxis2, m.Right, font);
  chart->yAxis2->setVisible(rightUsed);
  // One series on the right axis hides the left axis for the whole chart.
  chart->yAxis->setVisible(!rightUsed);
  chart->RescaleToSeries();

  if (m.JointCounts && !m.JointCounts->empty()) {
    double bx = 0, by = 0;
    DrawJointDistributionCounts(*m.JointCounts, chart, true, bx, by);
    // The boxes are items, not series: the range encloses them.
    double xmax = 0, ymax = 0;
    for (const TDynamicVector& row : *m.JointCounts) {
      if (row.size() < 2) continue;
      xmax = std::max(xmax, row[0]);
      ymax = std::max(ymax, row[1]);
    }
    // The box sizes come back from the drawing call; if they stayed zero or the quotients are not
    // finite, the rescaled ranges remain.
    if (bx > 0 && by > 0 && std::isfinite(xmax / bx) && std::isfinite(ymax / by)) {
      // Rounds up to the next box edge: with boxes of 0.5 a maximum of 2.3 gives 2.5. A maximum on
      // an edge, such as 2.5, gets one more box and ends at 3.0.
      chart->xAxis->setRange(0, (std::floor(xmax / bx) + 1) * bx);
      chart->yAxis->setRange(0, (std::floor(ymax / by) + 1) * by);
    }
  }
  ApplyRange(chart->yAxis, m.Left);
  ApplyRange(chart->xAxis, m.Bottom);
  ApplyRange(chart->yAxis2, m.Right);
  TReportFrame::ApplyExceedanceAxisLabels(chart->yAxis);

  chart->legend->setVisible(m.LegendVisible);
  if (m.LegendVisible) {
    // The legend below the plot, its entries side by side.
    chart->legend->setFont(font);
    chart->legend->setBorderPen(Qt::NoPen);
    chart->legend->setIconSize(m.LegendColorWidth, 8);
    // Three entries and their icons fit the chart's width with a tighter gap after each icon.
    chart->legend->setIconTextPadding(4);
    chart->legend->setFillOrder(QCPLegend::foColumnsFirst);
    // The legend starts out in the inset layout of the axis rect and has to be taken from there
    // before the plot layout can own it.
    chart->axisRect()->insetLayout()->take(chart->legend);
    const int row = chart->plotLayout()->rowCount();
    chart->plotLayout()->addElement(row, 0, chart->legend);
    // A stretch factor near zero leaves the height to the plot, and the legend row gets little
    // more than its minimum.
    chart->plotLayout()->setRowStretchFactor(row, 0.001);
  }
  if (!m.TextBox.empty()) {
    QCPItemText* box = chart->AddTextBox(0.98, 0.04, m.TextBox);
    // The anchor is the box's upper right corner, so longer text grows to the left and down.
    box->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    box->setFont(font);
  }
}

// Pages count from 0 here but from 1 in the message. Throwing instead of returning null makes a
// misspelt item name show up at once.
TReportLabel* TElevationReportWindow::Label(int page, const std::string& name) const {
  if (page < 0 || static_cast<std::size_t>(page) >= labels_.size()) {
    throw EMarelogError("The report has no page " + std::to_string(page + 1));
  }
  const auto it = labels_[static_cast<std::size_t>(page)].find(name);
  if (it == labels_[static_cast<std::size_t>(page)].end()) {
    throw EMarelogError("The report has no item " + name);
  }
  return it->second;
}

// The check to use for items that may be absent, as Label would throw for them.
bool TElevationReportWindow::HasLabel(int page, const std::string& name) const {
  return page >= 0 && static_cast<std::size_t>(page) < labels_.size() &&
         labels_[static_cast<std::size_t>(page)].count(name) > 0;
}

void TElevationReportWindow::MakeLabels(int page, const TReportCaptions& captions,
                                        const TPageBands& bands) {
  if (labels_.size() <= static_cast<std::size_t>(page)) {
    labels_.resize(static_cast<std::size_t>(page) + 1);
  }
  // Taken after the resize, which may move the maps and would leave an earlier reference dangling.
  auto& map = labels_[static_cast<std::size_t>(page)];
  for (const std::string& name : captions.Names()) {
    TReportBand* band = nullptr;
    if (StartsWith(name, "QRLabelInput") || StartsWith(name, "QRLabelPressure")) {
      band = bands.Input;
    } else if (StartsWith(name, "QRLabelFreqDomain")) {
      band = bands.Freq;
    } else if (StartsWith(name, "QRLabelTimeDomain") && name != "QRLabelTimeDomainAnalysisPage2") {
      band = bands.Time;
    }
    // Names without a matching band are skipped, the heading of page 2 among them; Label throws
    // for those unless they are added to the map by other means.
    if (!band) continue;
    // Created at the origin; the placing methods move the label later.
    TReportLabel* label = band->AddLabel(0, 0, captions.Caption(name), ElevationItemFont(name));
    label->Enabled = captions.Enabled(name);
    map[name] = label;
  }
}

TElevationReportWindow::TPageBands TElevationReportWindow::AddPageSections(
    int page, const TElevationReportPage& values, int inputHeight, int freqBoth, int timeBoth,
    int alone) {
  const TSectionHeights h = SplitSectionHeights(values.Flags.FreqDomain, values.Flags.TimeDomain,
                                                freqBoth, timeBoth, alone);
  TPageBands b;
  b.Input = AddPageBand(inputHeight);
  // The bands form a chain, input to frequency to time domain, and the labels are made last
  // because they need all three.
  b.Freq = AddChildBand(b.Input, h.First, values.Flags.FreqDomain);
  b.Time = AddChildBand(b.Freq, h.Second, values.Flags.TimeDomain);
  AddSeparatorLine(b.Freq);
  AddSeparatorLine(b.Time);
  MakeLabels(page, values.Captions, b);
  return b;
}

void TElevationReportWindow::Place(int page, const std::string& name, int left, int top) {
  TReportLabel* l = Label(page, name);
  l->Left = TReport::ScaleDimension(left);
  l->Top = TReport::ScaleDimension(top);
}

// Sets an index right behind the part of its caption given in measure. Only base and top are
// scaled, while the text width is added as measured in the caption's font: a scaled base of 40 and
// a width of 12 give 52.
void TElevationReportWindow::PlaceIndex(int page, const std::string& index,
                                        const std::string& caption, int base,
                                        const std::string& measure, int top) {
  TReportLabel* l = Label(page, index);
  l->Left = TReport::ScaleDimension(base) + GetTextWidth(measure, Label(page, caption)->Font());
  l->Top = TReport::ScaleDimension(top);
}

void TElevationReportWindow::CentreHeading(int page, const std::string& name) {
  TReportLabel* l = Label(page, name);
  l->Top = TReport::ScaleDimension(10);
  // Uses the label's present width, so its text and font must be final: a label of 200 in a band
  // of 700 starts at 250.
  l->Left = RoundToInt((l->Band()->Width - l->Width) / 2.0);
}

void TElevationReportWindow::PlaceRow(int page, const std::string& caption,
                                      const std::string& value, int captionLeft, int valueLeft,
                                      int top) {
  Place(page, caption, captionLeft, top);
  // An empty name means a row without a value; looking it up would throw.
  if (!value.empty()) Place(page, value, valueLeft, top);
}

// Returns the length of the text, which is the height of the image because the text runs upwards.
// The image pointer is optional and may be null.
int AddVerticalCaption(TReportBand* band, int left, int top, const std::string& text,
                       const QFont& font, TReportImage** image) {
  const int length = GetTextWidth(text, font);
  const int thickness = QFontMetrics(font).height();
  TReportImage* img = band->AddImage(left, top, thickness, length);
  QPicture picture;
  {
    // The inner block ends the painter, and with it the recording, before the picture is copied
    // into the image.
    QPainter p(&picture);
    p.setFont(font);
    p.setPen(Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the bottom edge and then turns the text upwards: with a length of 80 it
    // starts at y = 80 and ends at y = 0.
    p.translate(0, length);
    p.rotate(-90);
    // As outlines: replayed after a chart picture, rotated text of a picture was lost.
    QPainterPath path;
    // The baseline lies one ascent in from the edge, so the glyphs stay within the thickness of
    // the image.
    path.addText(QPointF(0, QFontMetrics(font).ascent()), font, QString::fromStdString(text));
    p.fillPath(path, Qt::black);
  }
  img->VectorPicture = picture;
  img->VectorSize = QSizeF(thickness, length);
  if (image) *image = img;
  return length;
}
