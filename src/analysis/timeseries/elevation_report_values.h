#pragma once
// The values of the printed wave elevation reports, before any layout: per report page (one
// analysed channel of one data file) the captions of every item by name, which items print, and
// the charts with their points and axes. The report layouts draw these pages; the text outputs
// copy their captions, so both show the same texts.
#include <functional>
#include <string>
#include <vector>

#include "analysis/timeseries/timeseries_records.h"
#include "presentation/report_pages.h"

// What a report of wave elevations is built from. The arrays are only read and must outlive the
// report (its charts refer to the wave distributions of the output records).
struct TElevationReportRequest {
  const TTimeSeriesAnalysisResultsInputWaveElevationArray* InputArray = nullptr;
  int StartPageIndex = 0;
  int NoPages = 0;
  TReportProjectInfo ProjectInfo;
  TReportSettings Settings;
  // Width in pixels of a data file caption, for shortening the path to 198 pixels; without it
  // the path is shown whole.
  std::function<int(const std::string&)> DataFileWidth;
  // Called with the progress gauge value (-100 .. 0) before each page, when set.
  std::function<void(int)> Progress;
};

// The flags of a page's file that decide which rows and sections print.
struct TElevationPageFlags {
  bool FromPressure = false;  // DataType 1
  bool Ascii = false;
  bool BandPass = false;
  bool BandPassOnlyForPeriod = false;
  bool FreqDomain = false;
  bool TimeDomain = false;
};

struct TElevationReportPage {
  TReportPageRef Ref;
  TElevationPageFlags Flags;
  TReportCaptions Captions;
};

// ---- irregular waves ----
struct TIrregularElevationReportPage : TElevationReportPage {
  TReportChartModel Spectrum;            // measured (0) and target (1) spectrum
  TReportChartModel HeightDistribution;  // measured, Rayleigh, Glukhovsky, Battjes-Groenendijk
  TReportChartModel JointDistribution;   // count boxes of period and height
  TReportChartModel TimeSeries;          // the extra sheet: elevation across, time along the page
};
struct TIrregularElevationReport {
  bool ShowTimeSeries = false, ShowBattjesDist = false, ShowGlukhovskyDist = false;
  std::vector<TIrregularElevationReportPage> Pages;
};
struct TIrregularElevationReportRequest : TElevationReportRequest {
  const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray* OutputArray = nullptr;
  // One per data file; may be empty (no target spectra).
  const std::vector<TDataFileTestParameters>* TestData = nullptr;
  bool ShowTimeSeries = false, ShowBattjesDist = false, ShowGlukhovskyDist = false;
};
// Raises EMarelogError before the first page when the page range, the output records or the
// project texts do not cover the pages.
TIrregularElevationReport MakeIrregularElevationReport(const TIrregularElevationReportRequest& r);

// ---- regular waves ----
struct TRegularElevationReportPage : TElevationReportPage {
  int Order = 0;                // component rows: the file's RegularAnalysisOrder
  TReportChartModel Spectrum;   // components (0) and noise (1)
  TReportChartModel Elevation;  // one measured period (0) and the theoretical wave (1)
};
struct TRegularElevationReport {
  std::vector<TRegularElevationReportPage> Pages;
};
struct TRegularElevationReportRequest : TElevationReportRequest {
  const TTimeSeriesAnalysisRegularResultsOutputWaveElevationArray* OutputArray = nullptr;
};
TRegularElevationReport MakeRegularElevationReport(const TRegularElevationReportRequest& r);

// ---- bichromatic waves ----
struct TBichromaticElevationReportPage : TElevationReportPage {
  int Rows = 2;                 // component rows: 2, 6 or 12
  TReportChartModel Spectrum;   // component boxes (0) and noise (1)
  TReportChartModel Elevation;  // the whole record
};
struct TBichromaticElevationReport {
  std::vector<TBichromaticElevationReportPage> Pages;
};
struct TBichromaticElevationReportRequest : TElevationReportRequest {
  const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray* OutputArray = nullptr;
};
TBichromaticElevationReport MakeBichromaticElevationReport(
    const TBichromaticElevationReportRequest& r);

// The names of the component rows of a bichromatic page, in row order.
extern const char* const kBichromaticComponentNames[12];

// Every sample-th value is kept when the file is down-sampled: ceil(fs / fd), at least 1.
int ElevationDownsamplingStep(const TTimeSeriesAnalysisResultsInputWaveElevationRecord& in);
