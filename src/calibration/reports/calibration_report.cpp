/*
 * Lays out and fills the printed calibration report, one page per fitted gauge with its data, a
 * table of the measured points and a chart of points and fitted curve. The work is split in two:
 * MakeReportPages creates the bands, labels, cells and charts with empty values and keeps pointers
 * to them in pages_, and MakeReportValues later writes texts and series through those pointers.
 * Pages therefore have to exist before values are set, and noCalibPoints_ carries the table size
 * from the first step to the second. BuildCalibrationReport runs both in that order and finishes
 * with the layout.
 */
#include "calibration/reports/calibration_report.h"

#include <algorithm>

#include "types/errors.h"
#include "types/number_text.h"

namespace {

// Height of the page body in the unscaled units used for all positions here. The chart takes what
// the table leaves of it.
constexpr int kBodyHeight = 892;
const QColor kDarkBlue(31, 73, 124);
const QColor kLightBlue(220, 230, 241);

// Draws one table cell as a rectangle and a centred label with the same bounds. Positions are
// passed unscaled, since the scaling happens in here. The returned label is what MakeReportValues
// writes to.
TReportLabel* Cell(TReportBand* band, int left, int top, int width, int height,
                   const std::string& caption, const QColor& background, const QColor& text) {
  const auto S = TReport::ScaleDimension;
  // A default-constructed QColor is not valid, and callers use that to ask for a border without a
  // fill.
  if (background.isValid()) {
    TReportShape* fill =
        band->AddShape(TShapeKind::Rectangle, S(left), S(top), S(width), S(height));
    fill->BrushColor = background;
    fill->PenColor = QColor(128, 128, 128);
  } else {
    TReportShape* frame =
        band->AddShape(TShapeKind::Rectangle, S(left), S(top), S(width), S(height));
    frame->PenColor = QColor(128, 128, 128);
  }
  TReportLabel* l = band->AddLabel(S(left), S(top), caption, ReportFont("Arial", 8));
  // With automatic sizing off, the label keeps the bounds of the cell, so a caption set later is
  // still centred in it.
  l->SetAutoSize(false);
  l->SetBounds(S(left), S(top), S(width), S(height));
  l->Alignment = Qt::AlignHCenter | Qt::AlignVCenter;
  l->FontColor = text;
  return l;
}

}  // namespace

// Only the title, margins and frame are set here; there are no pages until MakeReportPages is
// called.
TFormQReportCalibration::TFormQReportCalibration(TReportSettings settings)
    : TReportFrame(kCalibrationReportTitle, std::move(settings)) {
  Report.MarginTopMM = Report.MarginLeftMM = Report.MarginRightMM = 10.0;
  Report.MarginBottomMM = 10.05;
  Report.FrameWidth = 3;
}

void TFormQReportCalibration::MakeReportPages(int NoPages, int NoCalibPoints) {
  // Checked before anything is stored or created, so a refused call leaves the report as it was.
  // The table has a caption row on top of the points, so 65534 points make at most 65535 rows.
  if (NoPages < 0 || NoCalibPoints < 0 || NoCalibPoints > 65534)
    throw EMarelogError("The calibration report cannot hold these pages");
  // Kept so that MakeReportValues knows how many rows the cells have.
  noCalibPoints_ = NoCalibPoints;
  const auto S = TReport::ScaleDimension;
  BeginPages(WalkReportFiles(NoPages, 0, NoPages), false);
  // Pages count as files of their own: every page shows the same project texts.
  for (int i = 0; i < NoPages; ++i) Pages[static_cast<std::size_t>(i)].File = 0;
  if (PageTitle) {
    PageTitle->Left = S(210);
    PageTitle->Top = S(8);
  }
  const QFont bold = ReportFont("Arial", 8, true), italic = ReportFont("Arial", 8, false, true);
  for (int i = 0; i < NoPages; ++i) {
    TPage p;
    p.Body = AddPageBand(kBodyHeight);
    TReportBand* b = p.Body;
    const auto label = [&](int left, int top, const std::string& caption, const QFont& font) {
      return b->AddLabel(S(left), S(top), caption, font);
    };
    label(30, 40, "Gauge", bold);
    label(30, 57, "Name:", italic);
    // The labels stored in p are the ones that get a value later; the captions beside them are
    // fixed and need no pointer.
    p.Name = label(100, 57, "", italic);
    label(30, 74, "X-Coord:", italic);
    p.XCoord = label(100, 74, "", italic);
    label(30, 91, "Y-Coord:", italic);
    p.YCoord = label(100, 91, "", italic);
    label(350, 40, "Calibration", bold);
    label(350, 57, "Calibration function:", italic);
    p.Function = label(470, 57, "", italic);
    label(350, 74, "Offset:", italic);
    p.Offset = label(470, 74, "", italic);
    label(350, 91, "Ra\u00b2:", italic);
    p.Ra2 = label(470, 91, "", italic);

    // The point table at (16, 140): captions in white on dark blue, value columns 1 to 3 on
    // light blue.
    const int widths[] = {100, 100, 100, 100, 150, 150};
    const char* captions[] = {"",
                              "Input signal [V]",
                              "RMS Noise [V]",
                              "Physical value [m]",
                              "Value on fitted curve [m]",
                              "Error [m]"};
    const int rows = NoCalibPoints + 1;
    p.Cells.assign(static_cast<std::size_t>(rows), {});
    for (int r = 0; r < rows; ++r) {
      int left = 16;
      for (int c = 0; c < 6; ++c) {
        // The background stays invalid for the last two columns of the point rows, so those cells
        // get a border only.
        QColor bg, fg = Qt::black;
        std::string caption;
        if (r == 0 && c == 0) {
          bg = Qt::white;
        } else if (r == 0 || c == 0) {
          bg = kDarkBlue;
          fg = Qt::white;
          caption = r == 0 ? captions[c] : "Position " + std::to_string(r) + " [m]";
        } else if (c <= 3) {
          bg = kLightBlue;
        }
        p.Cells[static_cast<std::size_t>(r)].push_back(
            Cell(b, left, 140 + 30 * r, widths[c], 30, caption, bg, fg));
        left += widths[c];
      }
    }
    // First free line below the table: with 10 points there are 11 rows, so 140 + 330 = 470.
    const int tableBottom = 140 + 30 * rows;
    // The left edges 416 and 566 are those of the last two table columns (16 + 4 * 100, then +
    // 150), so these two cells continue the table. Changed column widths must be carried over
    // here.
    p.MaxErrorCaption =
        Cell(b, 416, tableBottom, 150, 60, "Max error of calibration range", kDarkBlue, Qt::white);
    p.MaxErrorCaption->WordWrap = true;
    p.MaxError = Cell(b, 566, tableBottom, 150, 60, "", QColor(), Qt::black);
    const int chartTop = tableBottom + 60 + 30;
    // The chart shrinks as the table grows. With 10 points it starts at 560 and is 326 high; with
    // 19 points 56 are left, and from 20 points on the minimum of 50 applies.
    p.Chart = AddChart(b, S(16), S(chartTop), S(700), S(std::max(50, kBodyHeight - chartTop - 6)));
    TMarelogChart* chart = p.Chart->Chart();
    chart->setBackground(Qt::white);
    chart->SetChartTitle("");
    TMarelogChart::SetAxisTitle(chart->LeftAxis(), "Wave elevation [m]");
    TMarelogChart::SetAxisTitle(chart->BottomAxis(), "Signal [V]");
    chart->LeftAxis()->setLabelFont(italic);
    chart->BottomAxis()->setLabelFont(italic);
    chart->legend->setVisible(true);
    chart->legend->setFont(italic);
    chart->legend->setBorderPen(Qt::NoPen);
    chart->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignHCenter);
    // The order of the two AddSeries calls matters: MakeReportValues reaches the points as series
    // 0 and the curve as series 1.
    TChartSeries* points = chart->AddSeries(TSeriesKind::Points, "Calibration data");
    points->SetColor(QColor(255, 0, 0));
    if (QCPGraph* g = points->Graph())
      g->setScatterStyle(
          QCPScatterStyle(QCPScatterStyle::ssSquare, QColor(255, 0, 0), QColor(255, 0, 0), 6));
    TChartSeries* curve = chart->AddSeries(TSeriesKind::Line, "Calibration fit");
    curve->SetColor(Qt::black);
    if (QCPGraph* g = curve->Graph()) g->setPen(QPen(Qt::black, 2));
    AddFooterBlock(b);
    // Pages are appended in page order, so entry k here belongs to entry k of the values.
    pages_.push_back(std::move(p));
  }
}

// Turns the fit data into page texts and writes them into the pages that MakeReportPages has made,
// then updates the project header. Cells of a gauge with fewer points than the table has rows keep
// their empty captions.
void TFormQReportCalibration::MakeReportValues(const TCalibFitData& CalibFitData,
                                               const std::string& ProjectInfoTitle,
                                               const std::string& ProjectInfoDrawnBy,
                                               const std::string& ProjectInfoDate,
                                               const std::string& ProjectInfoDateAcq,
                                               const std::string& ProjectInfoRemarks) {
  values_ = MakeCalibrationReportPages(CalibFitData);
  // Neither side has to match: surplus values have no page to go to, and surplus pages stay empty.
  const std::size_t n = std::min(values_.size(), pages_.size());
  for (std::size_t k = 0; k < n; ++k) {
    TPage& p = pages_[k];
    const TCalibrationReportPage& v = values_[k];
    p.Name->SetCaption(v.Name);
    p.XCoord->SetCaption(v.XCoord);
    p.YCoord->SetCaption(v.YCoord);
    p.Function->SetCaption(v.Function);
    p.Offset->SetCaption(v.Offset);
    p.Ra2->SetCaption(v.Ra2);
    // Points beyond the table's rows have no row to go to.
    const std::size_t rows = std::min(v.Rows.size(), static_cast<std::size_t>(noCalibPoints_));
    // The five values of a point go one row down and one column right, because row 0 holds the
    // captions and column 0 the position names.
    for (std::size_t r = 0; r < rows; ++r)
      for (std::size_t c = 0; c < 5; ++c) p.Cells[r + 1][c + 1]->SetCaption(v.Rows[r][c]);
    p.MaxError->SetCaption(v.MaxError);
    TMarelogChart* chart = p.Chart->Chart();
    chart->Series(0)->SetData(TDynamicVector(v.PointX.begin(), v.PointX.end()),
                              TDynamicVector(v.PointY.begin(), v.PointY.end()));
    chart->Series(1)->SetData(TDynamicVector(v.CurveX.begin(), v.CurveX.end()),
                              TDynamicVector(v.CurveY.begin(), v.CurveY.end()));
    // Comes after both series are set, so that the axes cover the points as well as the longer
    // curve.
    chart->RescaleToSeries();
  }
  TReportProjectInfo info;
  // One entry per list is enough because every page was given file 0.
  info.Title = {ProjectInfoTitle};
  info.DrawnBy = {ProjectInfoDrawnBy};
  info.Date = {ProjectInfoDate};
  info.DateAcq = {ProjectInfoDateAcq};
  info.Remarks = {ProjectInfoRemarks};
  UpdateReportHeader(info);
}

std::unique_ptr<TFormQReportCalibration> BuildCalibrationReport(
    const TCalibFitData& Data, int NoCalibPoints, const std::string& ProjectTitle,
    const std::string& DrawnBy, const std::string& Remarks, const TReportSettings& Settings) {
  auto report = std::make_unique<TFormQReportCalibration>(Settings);
  const int pages = CalibrationReportPageCount(Data);
  // The table is sized by the larger of the requested number and the longest gauge, so
  // MakeReportValues has no points to leave out. With 5 requested and a gauge of 8 points, each
  // page gets 8 rows.
  int points = NoCalibPoints;
  for (const TGaugeFitData& g : Data)
    points = std::max(points, static_cast<int>(g.GaugeData.size()));
  report->MakeReportPages(pages, points);
  report->MakeReportValues(Data, ProjectTitle, DrawnBy, ReportDateText(), "", Remarks);
  report->MakeReportLayout(pages);
  return report;
}
