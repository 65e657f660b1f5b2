#pragma once
// The printed reports of wave elevation analyses: irregular, regular and bichromatic waves. Each
// report window takes the records of the analysis and a page range, builds its values, pages
// and layout once (Build), and then serves any number of outputs: preview, print, report file,
// PDF (TReportFrame) and its text output (SaveReportAsText). Build on the GUI thread; a worker
// thread goes through RunOnGuiThread.
#include <memory>
#include <vector>

#include "analysis/timeseries/elevation_report_values.h"
#include "analysis/timeseries/reports/elevation_report_layout.h"

inline constexpr const char* kElevationReportTitle = "Time Series Analysis - Wave Elevations";

class TIrregularElevationReportWindow : public TElevationReportWindow {
 public:
  explicit TIrregularElevationReportWindow(TIrregularElevationReportRequest request);
  void Build() override;
  void SaveReportAsText(const std::string& FileName) const override;
  const TIrregularElevationReport& Values() const { return values_; }
  struct TCharts {
    TReportChart* Spectrum = nullptr;
    TReportChart* Distribution = nullptr;
    TReportChart* Joint = nullptr;
    TReportChart* TimeSeries = nullptr;  // extra sheet only
  };
  const std::vector<TCharts>& PageCharts() const { return charts_; }

 private:
  void MakeReportPages();
  void MakeReportValues();
  void MakeReportLayout();
  TIrregularElevationReportRequest request_;
  TIrregularElevationReport values_;
  std::vector<TPageBands> bands_;
  std::vector<TCharts> charts_;
};

class TRegularElevationReportWindow : public TElevationReportWindow {
 public:
  explicit TRegularElevationReportWindow(TRegularElevationReportRequest request);
  void Build() override;
  void SaveReportAsText(const std::string& FileName) const override;
  const TRegularElevationReport& Values() const { return values_; }

 private:
  void MakeReportPages();
  void MakeReportValues();
  void MakeReportLayout();
  TRegularElevationReportRequest request_;
  TRegularElevationReport values_;
  std::vector<TPageBands> bands_;
  std::vector<std::pair<TReportChart*, TReportChart*>> charts_;
};

class TBichromaticElevationReportWindow : public TElevationReportWindow {
 public:
  explicit TBichromaticElevationReportWindow(TBichromaticElevationReportRequest request);
  void Build() override;
  void SaveReportAsText(const std::string& FileName) const override;
  const TBichromaticElevationReport& Values() const { return values_; }

 private:
  void MakeReportPages();
  void MakeReportValues();
  void MakeReportLayout();
  TBichromaticElevationReportRequest request_;
  TBichromaticElevationReport values_;
  std::vector<TPageBands> bands_;
  std::vector<std::pair<TReportChart*, TReportChart*>> charts_;
};

// One entry point for the report menu of the time series window: the report of the wave type,
// built for the page range. The records must outlive the window.
enum class TElevationWaveType { Irregular = 0, Regular = 1, Bichromatic = 2 };
struct TElevationReportSources {
  TElevationWaveType WaveType = TElevationWaveType::Irregular;
  const TTimeSeriesAnalysisResultsInputWaveElevationArray* InputArray = nullptr;
  const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray* Irregular = nullptr;
  const TTimeSeriesAnalysisRegularResultsOutputWaveElevationArray* Regular = nullptr;
  const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray* Bichromatic = nullptr;
  const std::vector<TDataFileTestParameters>* TestData = nullptr;
  int StartPageIndex = 0;
  int NoPages = 0;
  TReportProjectInfo ProjectInfo;
  TReportSettings Settings;
  bool ShowTimeSeries = false, ShowBattjesDist = false, ShowGlukhovskyDist = false;
  std::function<void(int)> Progress;
};
std::unique_ptr<TElevationReportWindow> BuildElevationReport(const TElevationReportSources& s);
