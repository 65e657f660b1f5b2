#pragma once
// The printed BDM report of a directional analysis: one page per data file with its inputs, gauge
// array, band-pass, cross-spectral and BDM settings, the incident and reflected results, the wave
// rose, the spectrum with the reflection coefficient, the main directions and the spreading, and
// the footer with the project information. Built in three steps (pages, values, layout) on the
// shared report frame, then previewed, printed, saved as a report file or PDF, or written as a
// fixed-layout text file.
//
// Entry point for the 3D window's report commands: BuildBDMReport with the results and the
// report range, then the output functions below; the options dialog is in
// bdm_report_options_dialog.h.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/directional/bdm_report_values.h"
#include "ui/report/report_frame.h"

class QWidget;
class TFormReportPreview;

// The items of one page, by their field names ("QRLabelInputDataFileValue",
// "QRLabelInputGauge[2]", ...).
struct TBDMReportPageItems {
  TReportBand* InputBand = nullptr;
  TReportBand* BDMBand = nullptr;
  TReportShape* InputEnd = nullptr;
  std::map<std::string, TReportLabel*> Labels;
  TReportChart* WaveRose = nullptr;
  TReportChart* Spectrum = nullptr;
  TReportChart* MainDirections = nullptr;
  TReportChart* Spreading = nullptr;
  int FooterIndex = -1;
  TReportLabel* Label(const std::string& name) const;
};

class TFormQReportWaveAnalysis3D_BDM : public TReportFrame {
 public:
  explicit TFormQReportWaveAnalysis3D_BDM(TReportSettings settings = {});

  // Creates the bands, labels, charts and footers of pages 0 .. NoPages - 1 (files
  // StartPageIndex ...). Raises EMarelogError when the range is not covered by the arrays.
  void MakeReportPages(int StartPageIndex, int NoPages,
                       const T3DWaveAnalysisResultsInputArray& InputArray,
                       const T3DWaveAnalysisResultsOutputArray& OutputArray,
                       bool UpdateFormInfoPrepareReport);
  // Fills the captions, charts and footers. TestData may be empty.
  void MakeReportValues(int StartPageIndex, int NoPages,
                        const T3DWaveAnalysisResultsInputArray& InputArray,
                        const T3DWaveAnalysisResultsOutputArray& OutputArray,
                        const TDynamicVectorDataFileTestParameters& TestData,
                        const TDynamicVectorString& ProjectInfoTitle,
                        const TDynamicVectorString& ProjectInfoDrawnBy,
                        const TDynamicVectorString& ProjectInfoDate,
                        const TDynamicVectorString& ProjectInfoDateAcq,
                        const TDynamicVectorString& ProjectInfoRemarks);
  // Places the labels (may run again; gives the same positions).
  void MakeReportLayout(int StartPageIndex, int NoPages,
                        const T3DWaveAnalysisResultsInputArray& InputArray);
  // The text file of the built report. Raises EFileIOError.
  void SaveReportAsText(const std::string& FileName, const TDynamicVectorString& ProjectInfoTitle,
                        const TDynamicVectorString& ProjectInfoDrawnBy,
                        const TDynamicVectorString& ProjectInfoDate,
                        const TDynamicVectorString& ProjectInfoRemarks) const;

  std::vector<TBDMReportPageItems> PageItems;
  TBDMReport Values;  // the captions and chart data the pages show

 private:
  void LayoutPage(TBDMReportPageItems& p, const T3DWaveAnalysisResultsInputRecord& in);
};

// Layout heights of a page's bands.
inline constexpr int kBDMInputBandHeight = 290;
inline constexpr int kBDMBandHeight = 602;
// The input band of a page with GaugeCount gauge rows: 290, or taller when the rows and the
// skip row need more room.
int BDMInputBandHeight(int GaugeCount);

// What the 3D window hands to a report build.
struct TBDMReportSource {
  const T3DWaveAnalysisResultsInputArray* InputArray = nullptr;
  const T3DWaveAnalysisResultsOutputArray* OutputArray = nullptr;
  const TDynamicVectorDataFileTestParameters* TestData = nullptr;  // may be null
  int RangeStart = 1;  // ProjectReportRangeStart, 1-based
  int RangeEnd = 0;    // ProjectReportRangeEnd, inclusive
  // Title, DrawnBy, Date, Remarks per file; DateAcq the acquisition times (may be shorter).
  TReportProjectInfo ProjectInfo;
  TReportSettings Settings;
  std::function<void(int)> Progress;  // progress gauge value -100 .. 0 per page
};

// Builds the report of the range clamped to the files; null when the range holds no file.
std::unique_ptr<TFormQReportWaveAnalysis3D_BDM> BuildBDMReport(const TBDMReportSource& Source);
// The one-page report of the post-analysis runner: empty project texts, page 1 of 1.
std::unique_ptr<TFormQReportWaveAnalysis3D_BDM> BuildSingleFileBDMReport(
    const T3DWaveAnalysisResultsInputRecord& Input,
    const T3DWaveAnalysisResultsOutputRecord& Output, const TReportSettings& Settings);

// Outputs of a built report.
// The preview window, shown; the caller keeps it while it is open.
std::unique_ptr<TFormReportPreview> PreviewBDMReport(const TFormQReportWaveAnalysis3D_BDM& Report,
                                                     QWidget* Parent);
bool PrintBDMReport(const TFormQReportWaveAnalysis3D_BDM& Report, QWidget* Parent);
void SaveBDMReportFile(const TFormQReportWaveAnalysis3D_BDM& Report, const std::string& FileName);
void SaveBDMReportPdf(TFormQReportWaveAnalysis3D_BDM& Report, const std::string& FileName);
void SaveBDMReportText(const TFormQReportWaveAnalysis3D_BDM& Report, const std::string& FileName,
                       const TReportProjectInfo& ProjectInfo);
