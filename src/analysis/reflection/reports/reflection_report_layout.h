#pragma once
// What the three reflection report layouts share: their fonts, labels placed in layout pixels,
// the gauge columns of the input block, the styles of their charts and the report window base
// that holds the caption models.
#include <array>
#include <string>
#include <vector>

#include "analysis/reflection/reflection_report_values.h"
#include "ui/report/report_frame.h"

namespace reflection_report {

// Fonts of the tables: T block titles, B headings, I captions and values, R plain, S subscripts.
QFont FontT();
QFont FontB();
QFont FontI();
QFont FontR();
QFont FontS();

// A label at layout position (x, y), disabled when !enabled.
TReportLabel* Label(TReportBand* band, int x, int y, const std::string& caption, const QFont& font,
                    bool enabled = true);
// A block title centred in its band at top 10.
TReportLabel* CentredTitle(TReportBand* band, const std::string& caption);

// The labels of one gauge column.
struct TGaugeColumn {
  TReportLabel* GaugeNo = nullptr;
  TReportLabel* ChannelNumber = nullptr;
  TReportLabel* CalibCoef = nullptr;
  TReportLabel* Position = nullptr;
};
// Creates the gauge columns with their placeholders on rows y, y + 17, y + 34, y + 51.
std::vector<TGaugeColumn> MakeGaugeColumns(TReportBand* band, std::size_t gauges, int y);
// Writes the gauge captions.
void FillGaugeColumns(std::vector<TGaugeColumn>& columns, const TReflectionInputCaptions& in);
// Places the columns: gauge label g at x(g) (first at S(180) + h(0) + 10), each value centred
// under its gauge label; h(g) is half the wider of the calibration value and the gauge label.
void LayoutGaugeColumns(std::vector<TGaugeColumn>& columns);

// Chart appearance: 2D, white, no title; axis titles and legend in Arial italic 8 pt; the legend
// at the bottom without frame (hidden when !legend), its symbols `symbolWidth` wide.
void StyleChart(TMarelogChart* chart, bool legend, int symbolWidth);
// A spectrum series drawn by the "Spectra Plot Mode:" (0 stairs, 1 area, 2 line, 3 points).
void StyleSpectrumSeries(TChartSeries* series, const QColor& color, int plotMode);
// Filled stairs without outline.
void StyleStairs(TChartSeries* series, const QColor& color);
void SetSeries(TChartSeries* series, const TReportSeriesPoints& points);
void ApplyRange(QCPAxis* axis, const TReportAxisRange& range);
// The spectrum chart of the regular and bichromatic reports: incident (green), reflected (blue)
// and noise (red) as filled stairs under a legend, rescaled to them, then the fixed axis ranges.
void FillStairsSpectrumChart(TMarelogChart* chart,
                             const std::array<TReportSeriesPoints, 3>& spectrum,
                             const TReportAxisRange& bottom, const TReportAxisRange& left);

// How far above its band's foot a chart or text ends: the next band begins with a rule, and a
// chart's legend or a text over that rule would be struck through.
inline constexpr int kClearOfNextRule = 6;
// The colour of a result's comment: the results window's row colour where it reads on paper.
QColor CommentColour(std::int32_t Reliability);
// A result's comment under a chart of its section: a word-wrapped text as wide as the chart,
// ending kClearOfNextRule above the band's foot; where the band has no room below the chart, the
// chart gives up the height the text needs (it keeps at least half of its own). Null, and the
// chart as it was, without a text.
TReportLabel* CommentUnderChart(TReportChart* chart, const TReflectionResultComment& comment);
// A result's comment word-wrapped into the box (left, top, width, height) of its band, in layout
// pixels, where the section has room beside its charts: in the plain 8 pt font, or in 7 or 6 pt
// where a longer text would not fit the box otherwise; the charts keep their size. Null without
// a text.
TReportLabel* CommentInBox(TReportBand* band, int left, int top, int width, int height,
                           const TReflectionResultComment& comment);

// Value options whose data file path is measured in the value font and fitted into S(198).
void SetPathWidthInValueFont(TReflectionReportValueOptions& options);

// A text drawn upwards (turned by 90 degrees) as a vector picture whose lower left corner lies at
// (x, y).
TReportImage* UpwardText(TReportBand* band, int x, int y, const std::string& text,
                         const QFont& font);

}  // namespace reflection_report
