#pragma once
// The values of the printed BDM report of a directional analysis, before any layout: per report
// page (one data file) the captions of every value label by name, the flags that choose its rows,
// the wave rose (cells, frequency rings, compass) and the spectrum, main-direction and spreading
// charts with their points and axes. The report layout draws these pages; the text output copies
// their captions, so both show the same texts.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/directional/directional_records.h"
#include "presentation/report_pages.h"
#include "types/data_file_records.h"

// The pages a report of the 1-based inclusive range RangeStart .. RangeEnd covers in a list of
// NoDataFiles files: the range is clamped to the list; an empty range has NoPages 0 and is not
// built.
struct TBDMReportRange {
  int StartPageIndex = 0;
  int NoPages = 0;
};
TBDMReportRange BDMReportRange(int RangeStart, int RangeEnd, int NoDataFiles);

// What a BDM report is built from. The arrays are only read during the build.
struct TBDMReportRequest {
  const T3DWaveAnalysisResultsInputArray* InputArray = nullptr;
  const T3DWaveAnalysisResultsOutputArray* OutputArray = nullptr;
  // One per data file; may be null or empty (no target spectra).
  const TDynamicVectorDataFileTestParameters* TestData = nullptr;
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

// The wave rose: the directional spectrum as polar cells (radius frequency, direction 0 up and
// turning clockwise), frequency rings with their labels, and a compass of 12 arrows.
struct TBDMRosePoint {
  double X = 0, Y = 0;
};
struct TBDMRoseCell {
  TBDMRosePoint Corners[4];
  double Z = 0;  // the spectral density, coloured by the palette
};
struct TBDMRoseRing {
  double Radius = 0;  // Hz
  // The label's bounds and text; the label stands on the side away from the main direction.
  TBDMRosePoint LabelFrom, LabelTo;
  std::string Label;  // "0.2Hz"
};
struct TBDMRoseArrow {
  TBDMRosePoint From, To;
  std::string Label;  // "30°"
};
struct TBDMRose {
  std::vector<TBDMRoseCell> Cells;
  double ZMax = 0;  // the largest Z: the top of the palette
  // The top of the colour scale: the peak density per radian (ZMax / dθ, as the window's rose
  // and surface show it), in kRoseDensityUnit.
  double DensityMax = 0;
  std::vector<TBDMRoseRing> Rings;
  double RingSpacing = 0;  // Hz; 0 without rings
  bool LabelsAlignLeft = true, LabelsAlignTop = true;
  std::vector<TBDMRoseArrow> Arrows;
  double AxisLimit = 1;  // both axes run from -AxisLimit to AxisLimit
};

// The ring spacing R and the ring count of a rose whose frequency axis ends at MaxFreq. False
// (no rings) when MaxFreq is not a positive finite number.
bool BDMRoseRingSpacing(double MaxFreq, double& R, int& RingCount);

struct TBDMReportPage {
  TReportPageRef Ref;
  bool Ascii = false;     // the data file's format is "ASCII"
  bool BandPass = false;  // the file was band-pass filtered
  int GaugeCount = 0;
  // The results print as numbers (the BDM analysis succeeded and its spectra hold energy);
  // otherwise the 27 result captions read "ERR" and the charts hold no data.
  bool ResultsShown = false;
  std::int32_t ReliabilityBDM = 0;
  double MaxFreq = 1;  // upper end of every frequency axis
  TReportCaptions Captions;
  TBDMRose Rose;
  TReportChartModel Spectrum;        // incident, reflected, reflection coefficient, target
  TReportChartModel MainDirections;  // four lines
  TReportChartModel Spreading;       // six lines
};

struct TBDMReport {
  std::vector<TBDMReportPage> Pages;
};

// Caption names of the gauge rows: "QRLabelInputGauge[2]" and the like.
std::string BDMGaugeCaptionName(const char* base, int gauge);

// Raises EMarelogError before the first page when the page range or the project texts do not
// cover the pages.
TBDMReport MakeBDMReport(const TBDMReportRequest& r);
