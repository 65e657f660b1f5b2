#pragma once
// The printed report of a force-and-moment analysis: one page per data file of the range with
// the inputs, the force and the moment peak tables and four charts (peak force and peak moment
// distributions, moment against force, point of attack against force), then the footer block.
// Build it once from the records and a range, then preview, print, save or write PDF and text.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/timeseries/load_report_values.h"
#include "analysis/timeseries/reports/force_report_parts.h"
#include "ui/report/report_frame.h"

class TFormQReportForcesAndMoments : public TReportFrame {
 public:
  explicit TFormQReportForcesAndMoments(TReportSettings settings = {});

  // The items of one page that values and layout touch.
  struct TPage {
    TReportBand* InputBand = nullptr;
    TReportBand* TimeBand = nullptr;
    TReportLabel* InputParam = nullptr;
    TReportLabel* TimeDomainAnalysis = nullptr;
    std::vector<TReportLabel*> LeftCaptions, LeftValues;    // Generel .. skipped points
    std::vector<TReportLabel*> RightCaptions, RightValues;  // Filtering .. moment thresholds
    TReportLabel* DriftForce = nullptr;
    TReportLabel* DriftForceValue = nullptr;
    TReportLabel* DriftMoment = nullptr;
    TReportLabel* DriftMomentValue = nullptr;
    std::vector<TReportLabel*> ForceHeadings, MomentHeadings;
    std::vector<load_report_layout::TPeakRowItems> ForceRows, MomentRows;
    TReportChart* ForceDistribution = nullptr;
    TReportChart* MomentDistribution = nullptr;
    TReportChart* ForceAndMoment = nullptr;
    TReportChart* ForceAndArm = nullptr;
  };

  // The three steps of a build, in this order, with the same range and records.
  void MakeReportPages(int StartPageIndex, int NoPages,
                       const TTimeSeriesAnalysisResultsInputForceMomentArray& InputArray,
                       const TTimeSeriesAnalysisResultsOutputForceMomentArray& OutputArray,
                       const TReportProjectInfo& ProjectInfo);
  void MakeReportValues();
  void MakeReportLayout();

  // The page values; the scatter points have moved into their charts.
  const TForceMomentReportValues& Values() const { return values_; }
  const std::vector<TPage>& PageItems() const { return pages_; }

  void SaveReportAsText(const std::string& FileName) const;
  void ExportPdf(const std::string& FileName);

 private:
  TForceMomentReportValues values_;
  TReportProjectInfo info_;
  std::vector<TPage> pages_;
};

// The report builder of the time series window: checks the range, builds the pages (reporting
// progress -100 .. 0 before each page when asked) and hands back the report for its outputs.
std::unique_ptr<TFormQReportForcesAndMoments> BuildForceMomentReport(
    int StartPageIndex, int NoPages,
    const TTimeSeriesAnalysisResultsInputForceMomentArray& InputArray,
    const TTimeSeriesAnalysisResultsOutputForceMomentArray& OutputArray,
    const TReportProjectInfo& ProjectInfo, const TReportSettings& Settings = {},
    std::function<void(int)> Progress = {});
