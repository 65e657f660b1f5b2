#pragma once
// The printed report of a run-up and run-down analysis: one page per run-up channel of every
// data file in the range with the inputs, the exceedance chart of the run-up and run-down
// events, the table of their statistics and the footer block.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/timeseries/load_report_values.h"
#include "analysis/timeseries/reports/force_report_parts.h"
#include "ui/report/report_frame.h"

class TFormQReportRunUp : public TReportFrame {
 public:
  explicit TFormQReportRunUp(TReportSettings settings = {});

  struct TPage {
    TReportBand* InputBand = nullptr;
    TReportBand* TimeBand = nullptr;
    TReportLabel* InputParam = nullptr;
    TReportLabel* TimeDomainAnalysis = nullptr;
    std::vector<TReportLabel*> LeftCaptions, LeftValues;    // Generel .. skipped points
    std::vector<TReportLabel*> RightCaptions, RightValues;  // Bandpass filtering .. downcrossings
    TReportChart* Chart = nullptr;
    TReportLabel* RunUpHead = nullptr;
    TReportLabel* RunDownHead = nullptr;
    // Maximum, 1 %, 2 %, 10 %, significant, average
    std::vector<TReportLabel*> RowCaptions, RunUpValues, RunDownValues;
    TReportLabel* NumberOfEvents = nullptr;
    TReportLabel* NumberOfEventsValue = nullptr;
  };

  void MakeReportPages(int StartPageIndex, int NoPages,
                       const TTimeSeriesAnalysisResultsInputRunUpDownArray& InputArray,
                       const TTimeSeriesAnalysisResultsOutputRunUpDownArray& OutputArray,
                       const TReportProjectInfo& ProjectInfo);
  void MakeReportValues();
  void MakeReportLayout();

  const TRunUpReportValues& Values() const { return values_; }
  const std::vector<TPage>& PageItems() const { return pages_; }
  void SaveReportAsText(const std::string& FileName) const;
  void ExportPdf(const std::string& FileName);

 private:
  TRunUpReportValues values_;
  TReportProjectInfo info_;
  std::vector<TPage> pages_;
};

// The report builder of the time series window (see BuildForceMomentReport).
std::unique_ptr<TFormQReportRunUp> BuildRunUpReport(
    int StartPageIndex, int NoPages,
    const TTimeSeriesAnalysisResultsInputRunUpDownArray& InputArray,
    const TTimeSeriesAnalysisResultsOutputRunUpDownArray& OutputArray,
    const TReportProjectInfo& ProjectInfo, const TReportSettings& Settings = {},
    std::function<void(int)> Progress = {});
