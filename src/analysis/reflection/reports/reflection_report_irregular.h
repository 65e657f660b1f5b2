#pragma once
// The irregular-wave reflection report: per data file a page with the input parameters, the
// frequency-domain results with the spectrum chart, the time-domain results with the exceedance
// and joint distribution charts, and optionally a second page with the incident and reflected
// elevations drawn along a vertical time axis.
#include <string>
#include <vector>

#include "analysis/reflection/reflection_report_values.h"
#include "analysis/reflection/reports/reflection_report_layout.h"
#include "ui/report/report_frame.h"

class TFormQReportReflection : public TReportFrame {
 public:
  explicit TFormQReportReflection(TReportSettings Settings = {});

  // The range must lie inside InputArray and OutputArray (EMarelogError otherwise).
  void MakeReportPages(bool ShowTimeSeriesInput, bool ShowBattjesDistInput,
                       bool ShowGlukhovskyDistInput, int StartPageIndex, int NoPages,
                       const TReflectionAnalysisResultsInputArray& InputArray,
                       const TReflectionAnalysisIrregularResultsOutputArray& OutputArray,
                       bool UpdateFormInfoPrepareReport);
  void MakeReportValues(int StartPageIndex, int NoPages,
                        const TReflectionAnalysisResultsInputArray& InputArray,
                        const TReflectionAnalysisIrregularResultsOutputArray& OutputArray,
                        const TDynamicVectorDataFileTestParameters* TestData,
                        const TReportProjectInfo& ProjectInfo);
  void MakeReportLayout(int StartPageIndex, int NoPages,
                        const TReflectionAnalysisResultsInputArray& InputArray);
  // The report's text file; the head shows the project texts of the first reported file.
  void SaveReportAsText(const std::string& FileName, const TReportProjectInfo& ProjectInfo) const;
  std::vector<std::string> ReportTextLines(const TReportProjectInfo& ProjectInfo) const;

  bool ShowTimeSeries = false, ShowBattjesDist = false, ShowGlukhovskyDist = false;
  // The captions and chart data of each page, as written by MakeReportValues.
  std::vector<TReflectionIrregularPage> PageValues;

  struct TPageItems {
    TReportBand *Input = nullptr, *Freq = nullptr, *Time = nullptr, *Page2 = nullptr;
    TReportLabel* Title = nullptr;  // this file's title over its sheet(s)
    TReportLabel* Page2Title = nullptr;
    TReportLabel *DataFile, *SampleFreq, *WaterDepth, *LengthScale, *Skip, *LowerBound, *UpperBound,
        *Overlap, *Taper, *DataNoInFFT, *FFTBlocks, *XCoord, *MinPoints, *Hilbert;
    std::vector<reflection_report::TGaugeColumn> Gauges;
    TReportLabel* FreqOverall;
    std::vector<std::pair<TReportLabel*, TReportLabel*>> FreqRows;  // Hm0 ... eps2
    TReportLabel* TimeOverall;
    std::vector<std::pair<TReportLabel*, TReportLabel*>> TimeRows;  // N ... kurtosis
    // The results' comments under the spectrum and joint distribution charts (null: none).
    TReportLabel *FreqComment = nullptr, *TimeComment = nullptr;
    TReportLabel *FreqTitle = nullptr, *TimeTitle = nullptr;  // the sections' headings
    TReportChart *Spectrum = nullptr, *Exceedance = nullptr, *Joint = nullptr,
                 *Page2Incident = nullptr, *Page2Reflected = nullptr;
  };
  std::vector<TPageItems> Items;
  int StartPageIndex() const { return startPageIndex_; }

 private:
  int startPageIndex_ = 0;
};
