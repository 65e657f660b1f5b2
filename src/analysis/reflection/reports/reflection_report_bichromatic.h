#pragma once
// The bichromatic-wave reflection report: per data file a page with the input parameters, the
// bound and free amplitudes of every wave component with the spectrum, and the time-domain
// statistics of the incident and reflected waves with their elevations.
#include <string>
#include <vector>

#include "analysis/reflection/reflection_report_values.h"
#include "analysis/reflection/reports/reflection_report_layout.h"
#include "ui/report/report_frame.h"

class TFormQReportReflectionBichromatic : public TReportFrame {
 public:
  explicit TFormQReportReflectionBichromatic(TReportSettings Settings = {});

  void MakeReportPages(int StartPageIndex, int NoPages,
                       const TReflectionAnalysisResultsInputArray& InputArray,
                       const TReflectionAnalysisBichromaticResultsOutputArray& OutputArray,
                       bool UpdateFormInfoPrepareReport);
  void MakeReportValues(int StartPageIndex, int NoPages,
                        const TReflectionAnalysisResultsInputArray& InputArray,
                        const TReflectionAnalysisBichromaticResultsOutputArray& OutputArray,
                        const TReportProjectInfo& ProjectInfo);
  void MakeReportLayout(int StartPageIndex, int NoPages,
                        const TReflectionAnalysisResultsInputArray& InputArray);
  std::vector<std::string> ReportTextLines(const TReportProjectInfo& ProjectInfo) const;
  void SaveReportAsText(const std::string& FileName, const TReportProjectInfo& ProjectInfo) const;

  std::vector<TReflectionBichromaticPage> PageValues;
  struct TPageItems {
    TReportBand *Input = nullptr, *Freq = nullptr, *Time = nullptr;
    TReportLabel *DataFile, *SampleFreq, *WaterDepth, *LengthScale, *Skip, *Order, *XCoord,
        *MinPoints, *Hilbert;
    std::vector<reflection_report::TGaugeColumn> Gauges;
    TReportLabel *Period1, *Period2, *TimeOverall;
    struct TAmp {
      TReportLabel *Amp, *Index, *IB, *IF, *RB, *RF;
    };
    std::vector<TAmp> Amplitudes;
    std::vector<std::pair<TReportLabel*, TReportLabel*>> TimeRows;
    TReportChart *Spectrum = nullptr, *TimeChart = nullptr;
    // The result's comment under the time-domain chart (the spectrum without a time domain).
    TReportLabel* Comment = nullptr;
  };
  std::vector<TPageItems> Items;
};
