#pragma once
// The printed report of a force analysis: one page per analysed force channel of every data file
// in the range with the inputs, the peak table of the minimum and maximum peaks, the two peak
// distributions and the footer block.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/timeseries/load_report_values.h"
#include "analysis/timeseries/reports/force_report_parts.h"
#include "ui/report/report_frame.h"

class TFormQReportForce : public TReportFrame {
 public:
  explicit TFormQReportForce(TReportSettings settings = {});

  struct TPage {
    TReportBand* InputBand = nullptr;
    TReportBand* TimeBand = nullptr;
    TReportLabel* InputParam = nullptr;
    TReportLabel* TimeDomainAnalysis = nullptr;
    std::vector<TReportLabel*> LeftCaptions, LeftValues;    // Generel .. filter taper width
    std::vector<TReportLabel*> RightCaptions, RightValues;  // Filtering .. threshold max. peaks
    // The correction's warnings, wrapped below the right column (printed only when there are).
    TReportLabel* CorrectionNote = nullptr;
    TReportLabel* Drift = nullptr;
    TReportLabel* DriftValue = nullptr;
    std::vector<TReportLabel*> Headings;
    std::vector<load_report_layout::TPeakRowItems> Rows;
    TReportChart* MinPeakDistribution = nullptr;
    TReportChart* MaxPeakDistribution = nullptr;
  };

  // The pages StartPageIndex .. StartPageIndex + NoPages - 1 of the (file, channel) pairs.
  void MakeReportPages(int StartPageIndex, int NoPages,
                       const TTimeSeriesAnalysisResultsInputForceArray& InputArray,
                       const TTimeSeriesAnalysisResultsOutputForceArray& OutputArray,
                       const TReportProjectInfo& ProjectInfo);
  void MakeReportValues();
  void MakeReportLayout();

  const TForceReportValues& Values() const { return values_; }
  const std::vector<TPage>& PageItems() const { return pages_; }
  void SaveReportAsText(const std::string& FileName) const;
  void ExportPdf(const std::string& FileName);

 private:
  TForceReportValues values_;
  TReportProjectInfo info_;
  std::vector<TPage> pages_;
};

// The report builder of the time series window (see BuildForceMomentReport).
std::unique_ptr<TFormQReportForce> BuildForceReport(
    int StartPageIndex, int NoPages, const TTimeSeriesAnalysisResultsInputForceArray& InputArray,
    const TTimeSeriesAnalysisResultsOutputForceArray& OutputArray,
    const TReportProjectInfo& ProjectInfo, const TReportSettings& Settings = {},
    std::function<void(int)> Progress = {});
