/*
 * Creates, styles and places the items that several load reports have in common, and exports them
 * to PDF. Fixed positions are given in layout units and scaled here, while measured text and label
 * widths are already in report pixels and must not be scaled again. The chart functions style
 * first, then set axes and data, because StyleChart hides the legend that a caller may have asked
 * for. The export changes the frame for a short time and restores it on the way out.
 */
#include "analysis/timeseries/reports/force_report_parts.h"

#include <cmath>

#include "types/rounding.h"

namespace load_report_layout {

namespace {
int S(int v) { return TReport::ScaleDimension(v); }
}  // namespace

QFont Regular(int points) { return ReportFont("Arial", points); }
QFont Bold(int points) { return ReportFont("Arial", points, true); }
QFont Italic(int points) { return ReportFont("Arial", points, false, true); }

// A label that is not enabled is still created, so callers can keep its pointer and fill and place
// it like the others.
TReportLabel* Label(TReportBand* band, int left, int top, const std::string& caption,
                    const QFont& font, bool enabled) {
  TReportLabel* l = band->AddLabel(S(left), S(top), caption, font);
  l->Enabled = enabled;
  return l;
}

// Moves the item without changing its size. The item is dereferenced, so callers skip the null
// entries of heading rows first.
void Place(TReportItem* item, int left, int top) {
  item->Left = S(left);
  item->Top = S(top);
}

// Uses the label's present width, so the caption and font have to be set before. For a band of 700
// and a label of 101 the result is 350 - 50.5 = 299.5, rounded to 300; a label of 103 gives 298.5,
// rounded to 298.
void CentreOnBand(TReportLabel* label) {
  label->Left = RoundToInt(label->Band()->Width * 0.5 - label->Width * 0.5);
}

// Index and Index2 stay null in rows without that subscript, so users of the result must test
// them.
std::vector<TPeakRowItems> AddPeakTable(TReportBand* band, const TPeakTable& rows, int captionLeft,
                                        int minLeft, int maxLeft, int firstTop, bool enabled) {
  std::vector<TPeakRowItems> items;
  const QFont font = Regular(8);
  const QFont sub = Regular(5);
  for (int r = 0; r < kPeakTableRows; ++r) {
    const TPeakTableRow& row = rows[static_cast<std::size_t>(r)];
    const int top = firstTop + 17 * r;
    TPeakRowItems it;
    it.Caption = Label(band, captionLeft, top, row.Caption, font, enabled);
    if (!row.Subscript.empty()) {
      // The subscript starts where its lead text ends. That text is measured in the 8 pt caption
      // font, not in the subscript's own 5 pt font, because it is the caption that takes up the
      // space.
      it.Index = Label(band, captionLeft, top + 6, row.Subscript, sub, enabled);
      // The measured width is in report pixels already.
      it.Index->Left = S(captionLeft) + GetTextWidth(row.SubscriptLead, font);
    }
    if (!row.Subscript2.empty()) {
      it.Index2 = Label(band, captionLeft, top + 6, row.Subscript2, sub, enabled);
      // Measured from the caption's left edge again, not from the first subscript, so
      // Subscript2Lead has to stand for everything before it.
      it.Index2->Left = S(captionLeft) + GetTextWidth(row.Subscript2Lead, font);
    }
    it.MinValue = Label(band, minLeft, top, row.MinValue, font, enabled);
    it.MaxValue = Label(band, maxLeft, top, row.MaxValue, font, enabled);
    items.push_back(it);
  }
  return items;
}

void StyleChart(TMarelogChart* chart) {
  const QFont axisTitle = Italic(8);
  for (QCPAxis* a : {chart->LeftAxis(), chart->RightAxis(), chart->BottomAxis()})
    a->setLabelFont(axisTitle);
  chart->legend->setFont(axisTitle);
  chart->setBackground(Qt::white);
  chart->legend->setVisible(false);
}

void CrossMarks(TChartSeries* series, const QColor& colour) {
  series->SetColor(colour);
  series->Graph()->setScatterStyle(
      QCPScatterStyle(QCPScatterStyle::ssCross, QPen(colour), Qt::NoBrush, 5));
}

namespace {
void SetTitle(TMarelogChart* chart, const std::string& title) {
  chart->SetChartTitle(title);
  // The title element can be null, in which case font and colour are left out.
  if (QCPTextElement* t = chart->TitleElement()) {
    QFont f = Bold(8);
    t->setFont(f);
    t->setTextColor(Qt::black);
  }
}
}  // namespace

// The number of colours decides the number of series: a colour without a matching point set still
// gets an empty series, so callers can index the result by colour.
std::vector<TChartSeries*> SetUpExceedanceChart(TReportChart* chart, const std::string& title,
                                                const std::string& bottomTitle,
                                                const std::vector<QColor>& colours,
                                                const std::vector<TExceedancePoints>& points,
                                                bool legend) {
  TMarelogChart* c = chart->Chart();
  StyleChart(c);
  if (!title.empty()) SetTitle(c, title);
  TMarelogChart::SetAxisTitle(c->BottomAxis(), bottomTitle);
  TMarelogChart::SetAxisTitle(c->LeftAxis(), kExceedanceAxisTitle);
  TMarelogChart::SetAxisLogarithmic(c->LeftAxis(), true);
  // A logarithmic axis cannot reach 0, so the range starts at 0.1. It is fixed, which lets charts
  // of different channels be compared.
  c->LeftAxis()->setRange(0.1, 90.0);
  std::vector<TChartSeries*> series;
  bool any = false;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    TChartSeries* s = c->AddSeries(TSeriesKind::Points);
    CrossMarks(s, colours[i]);
    if (i < points.size()) {
      s->SetData(points[i].X, points[i].Y);
      any = any || !points[i].X.empty();
    }
    series.push_back(s);
  }
  // With no points in any series there is nothing to scale to, and the bottom axis is left as it
  // is.
  if (any) c->BottomAxis()->rescale();
  TReportFrame::ApplyExceedanceAxisLabels(c->LeftAxis());
  if (legend) {
    c->legend->setVisible(true);
    c->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignHCenter);
    c->legend->setBorderPen(Qt::NoPen);
  }
  return series;
}

TChartSeries* SetUpScatterChart(TReportChart* chart, const std::string& title,
                                const std::string& leftTitle, const std::string& bottomTitle,
                                TDynamicVector&& x, TDynamicVector&& y) {
  TMarelogChart* c = chart->Chart();
  StyleChart(c);
  SetTitle(c, title);
  TMarelogChart::SetAxisTitle(c->LeftAxis(), leftTitle);
  TMarelogChart::SetAxisTitle(c->BottomAxis(), bottomTitle);
  TChartSeries* s = c->AddSeries(TSeriesKind::Points);
  CrossMarks(s, Qt::black);
  // Has to be read before the next line, which moves x away.
  const bool any = !x.empty();
  s->SetData(std::move(x), std::move(y));
  if (any) {
    c->BottomAxis()->rescale();
    c->LeftAxis()->rescale();
  }
  TReportFrame::ApplyExceedanceAxisLabels(c->LeftAxis());  // leaves a linear axis alone
  return s;
}

void ExportPdfSkippingHiddenCharts(TReportFrame& frame, const std::string& fileName) {
  struct TClear {
    TReportFrame& frame;
    // The destructor also runs when preparing or writing throws, so the frame does not stay in its
    // export state.
    ~TClear() { frame.ClearPDFExport(); }
  } clear{frame};
  frame.PreparePDFExport();
  // Pictures laid over charts would print even where the chart itself is switched off. This must
  // happen after PreparePDFExport and before PrepareReport.
  for (const auto& band : frame.Report.Bands())
    for (const auto& item : band->Items())
      if (auto* image = dynamic_cast<TReportImage*>(item.get());
          image && image->CoveredChart && !image->CoveredChart->Enabled)
        image->Enabled = false;
  ExportReportToPdf(frame.PrepareReport(), fileName);
}

}  // namespace load_report_layout
