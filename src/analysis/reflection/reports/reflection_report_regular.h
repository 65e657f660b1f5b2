#pragma once
// The regular-wave reflection report: per data file a page with the input parameters, the
// amplitudes of the bound and free harmonics with the energy spectrum, and the wave heights with
// one period of the separated waves beside the theoretical wave.
#include <string>
#include <vector>

#include "analysis/reflection/reflection_report_values.h"
#include "analysis/reflection/reports/reflection_report_layout.h"
#include "ui/report/report_frame.h"

class TFormQReportReflectionRegular : public TReportFrame {
 public:
  explicit TFormQReportReflectionRegular(TReportSettings Settings = {});

  void MakeReportPages(int StartPageIndex, int NoPages,
                       const TReflectionAnalysisResultsInputArray& InputArray,
                       const TReflectionAnalysisRegularResultsOutputArray& OutputArray,
                       bool UpdateFormInfoPrepareReport);
  void MakeReportValues(int StartPageIndex, int NoPages,
                        const TReflectionAnalysisResultsInputArray& InputArray,
                        const TReflectionAnalysisRegularResultsOutputArray& OutputArray,
                        const TReportProjectInfo& ProjectInfo);
  void MakeReportLayout(int StartPageIndex, int NoPages,
                        const TReflectionAnalysisResultsInputArray& InputArray);
  std::vector<std::string> ReportTextLines(const TReportProjectInfo& ProjectInfo) const;
  void SaveReportAsText(const std::string& FileName, const TReportProjectInfo& ProjectInfo) const;

  std::vector<TReflectionRegularPage> PageValues;
  struct TPageItems {
    TReportBand *Input = nullptr, *Freq = nullptr, *Time = nullptr;
    TReportLabel *DataFile, *SampleFreq, *WaterDepth, *LengthScale, *Skip, *Order;
    std::vector<reflection_report::TGaugeColumn> Gauges;
    TReportLabel *FreqOverall, *FreqPeriod, *TimeOverall, *TimePeriod;
    struct TAmp {
      TReportLabel *Amp, *IB, *IF, *RB, *RF;
    };
    std::vector<TAmp> Amplitudes;
    std::vector<std::pair<TReportLabel*, TReportLabel*>> TimeRows;
    TReportChart *Spectrum = nullptr, *TimeChart = nullptr;
    // The result's comment under the time-domain chart (the spectrum without a time domain).
    TReportLabel* Comment = nullptr;
  };
  std::vector<TPageItems> Items;
};
