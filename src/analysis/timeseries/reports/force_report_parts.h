#pragma once
// Pieces that the force, force-and-moment and run-up report layouts share: labels in report
// fonts, headings centred on their band, exceedance charts, scatter charts and the peak tables
// with their subscripts placed behind the measured caption text.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/timeseries/load_report_values.h"
#include "ui/report/report_frame.h"

namespace load_report_layout {

QFont Regular(int points);
QFont Bold(int points);
QFont Italic(int points);

// A label at a layout position (ScaleDimension applied).
TReportLabel* Label(TReportBand* band, int left, int top, const std::string& caption,
                    const QFont& font, bool enabled = true);
void Place(TReportItem* item, int left, int top);
// Left = band width / 2 - label width / 2, rounded half to even.
void CentreOnBand(TReportLabel* label);

// The items of one statistic row of a peak table.
struct TPeakRowItems {
  TReportLabel* Caption = nullptr;
  TReportLabel* Index = nullptr;
  TReportLabel* Index2 = nullptr;
  TReportLabel* MinValue = nullptr;
  TReportLabel* MaxValue = nullptr;
};
// Fourteen rows 17 apart from firstTop: captions at captionLeft, subscripts (5 pt) at the row's
// top + 6 behind the measured caption text, values at minLeft and maxLeft.
std::vector<TPeakRowItems> AddPeakTable(TReportBand* band, const TPeakTable& rows, int captionLeft,
                                        int minLeft, int maxLeft, int firstTop, bool enabled);

// A distribution chart: title line, logarithmic exceedance axis 0.1 .. 90 with its fixed labels,
// bottom axis title, one point series per side in the given colours drawn as small crosses,
// no legend unless asked for, white background. Returns the series.
std::vector<TChartSeries*> SetUpExceedanceChart(TReportChart* chart, const std::string& title,
                                                const std::string& bottomTitle,
                                                const std::vector<QColor>& colours,
                                                const std::vector<TExceedancePoints>& points,
                                                bool legend = false);
// A scatter chart of black crosses with automatic axes; the series takes the points over.
TChartSeries* SetUpScatterChart(TReportChart* chart, const std::string& title,
                                const std::string& leftTitle, const std::string& bottomTitle,
                                TDynamicVector&& x, TDynamicVector&& y);
// Small crosses in a colour.
void CrossMarks(TChartSeries* series, const QColor& colour);
// Axis titles in the report's 8 pt italic.
void StyleChart(TMarelogChart* chart);

// PDF of the report: the frame's chart pictures, except over charts that do not print.
void ExportPdfSkippingHiddenCharts(TReportFrame& frame, const std::string& fileName);

// Builds a load report in its three steps: pages from the records and the range (checked before
// the first page), their values, their layout.
template <class TLoadReport, class TInputArray, class TOutputArray>
std::unique_ptr<TLoadReport> BuildLoadReport(int StartPageIndex, int NoPages,
                                             const TInputArray& InputArray,
                                             const TOutputArray& OutputArray,
                                             const TReportProjectInfo& ProjectInfo,
                                             const TReportSettings& Settings,
                                             std::function<void(int)> Progress) {
  auto report = std::make_unique<TLoadReport>(Settings);
  report->Progress = std::move(Progress);
  report->MakeReportPages(StartPageIndex, NoPages, InputArray, OutputArray, ProjectInfo);
  report->MakeReportValues();
  report->MakeReportLayout();
  return report;
}

}  // namespace load_report_layout
