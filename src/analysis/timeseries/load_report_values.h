#pragma once
// The values of the printed load reports, one caption model per page: the texts of every value
// item, the captions and print states that depend on the page's file, the rows' tops and the
// points of the charts. Force reports have one page per analysed channel of every file, the
// force-and-moment report one page per file, the run-up report one page per run-up channel.
// The page layouts (src/analysis/timeseries/reports/) draw these models; the text outputs
// (load_report_text.h) write them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/timeseries/load_records.h"
#include "presentation/report_pages.h"
#include "types/dynamic_arrays.h"

// The points of one exceedance series: x the peak or event value, y the exceedance
// probability in percent.
struct TExceedancePoints {
  TDynamicVector X, Y;
};

// A statistic row of a peak table: caption, subscript texts and the two value texts.
struct TPeakTableRow {
  std::string Caption;         // with blanks where the subscript stands
  std::string Subscript;       // empty for the number-of-peaks row
  std::string Subscript2;      // the second subscript of the minimum/maximum row
  std::string SubscriptLead;   // the caption text before the subscript (measured by layouts)
  std::string Subscript2Lead;  // the caption text before the second subscript
  std::string TextLead;        // the row's label in the text output (with dot leaders)
  std::string MinValue, MaxValue;
};

// The fourteen statistic rows of one peak table: number of peaks, average, RMS, minimum/maximum,
// F1/3 ... F1/250, F0.1%, F1%, F2%, F10%.
constexpr int kPeakTableRows = 14;
using TPeakTable = std::array<TPeakTableRow, kPeakTableRows>;

// ---------------------------------------------------------------------------------------------
// Common rules

// The pages of a report range of data files RangeStart .. RangeEnd (counted from 1; the end is
// cut to the last file): one page per file, or with channelsPerFile one page per channel entry
// (StartPageIndex counts the entries of the files before the range). A start outside the files
// or after the end raises EMarelogError.
struct TLoadReportRange {
  int StartPageIndex = 0, NoPages = 0;
};
TLoadReportRange ReportRangeOfFiles(int fileCount, int RangeStart, int RangeEnd);
TLoadReportRange ReportRangeOfChannels(const std::vector<int>& channelsPerFile, int RangeStart,
                                       int RangeEnd);

// The sample-frequency text: the frequency in general form + " Hz", with the note
// " (Downsampled to <f> Hz)" when down-sampling keeps every n-th sample with n > 1.
std::string SampleFrequencyText(double SampleFreq, bool EnableDownSampling,
                                double DownSamplingFrequency);
// "Header: 5     Start: 100     End: 50" (the header part only for ASCII files).
std::string SkippedPointsText(const std::string& FormatDataFile, std::int32_t HeadLineNo,
                              std::int32_t PointsToSkipStart, std::int32_t PointsToSkipEnd);
// "Skipped lines" for ASCII files, else "Skipped data points".
std::string SkippedPointsCaption(const std::string& FormatDataFile);
// The channel number, followed by "   -   " and the channel's name when the table names it.
std::string ChannelNumberText(std::int32_t ChannelNo, const ChannelArray& Channel);
// " (model)" / " (prototype)" behind a threshold caption, or nothing (no threshold, scale 1).
std::string ThresholdScaleSuffix(std::int32_t ScaleType, double LengthScale);
// Plotting positions of the peaks: for j = 0 ... count - 1 the point (column 0 of row j,
// 100 (1 - (j + 1) / (count + 1))).
TExceedancePoints ExceedancePoints(const TDynamicMatrix& rows, std::int32_t count);
// Appends " <unit>" to a value text only when the text is a number or a list of numbers
// separated by " , " (each tested by CaptionWithUnit); texts such as a calibration expression
// or "None" stay as they are.
std::string UnitBehindNumbers(const std::string& text, const std::string& unit);

// ---------------------------------------------------------------------------------------------
// Force report: one page per analysed channel

struct TForceReportPage {
  int File = 0, Channel = 0;
  bool BandPass = false, DynAmp = false;
  bool TimeDomainError = false;  // reliability above 2: the text output writes the error line

  // captions that depend on the file
  std::string SkipCaption, EigenFreqCaption, LowerBoundCaption;
  std::string MinThresholdCaption, MaxThresholdCaption;
  // input values
  std::string DataFile, SampleFreq, LengthScale, ChannelNumber, Offset, CalibFunction, Skip;
  std::string EigenFreq, DampingRatio, CutOffFreq, FilterLength, TaperWidth;
  // the correction's warnings of the channel's comments (high gain, load above the cut-off)
  std::string CorrectionNote;
  std::string LowerBound, UpperBound;
  std::string MinPointsMinPeaks, MinPointsMaxPeaks, MinThreshold, MaxThreshold;
  // time domain
  std::string Drift;
  TPeakTable Rows;
  TExceedancePoints MinPeaks, MaxPeaks;
  TReportFooterTexts Footer;
};

struct TForceReportValues {
  int StartPageIndex = 0, NoPages = 0;
  std::vector<TForceReportPage> Pages;
};

TForceReportValues MakeForceReportValues(
    int StartPageIndex, int NoPages, const TTimeSeriesAnalysisResultsInputForceArray& InputArray,
    const TTimeSeriesAnalysisResultsOutputForceArray& OutputArray,
    const TReportProjectInfo& ProjectInfo);

// The tops of the input rows of a force page (layout pixels on the input band).
struct TForceInputLayout {
  // left column: Generel, data file, sample frequency, length scale, channel, offset,
  // calibration, skipped points, dynamic-amplification heading, eigen frequency, damping ratio,
  // cut-off, filter length, taper width
  std::array<int, 14> Left{};
  // right column: Filtering, lower bound, upper bound, Time Domain Analysis, the two
  // minimum-points rows, the two threshold rows
  std::array<int, 8> Right{};
};
TForceInputLayout ForceInputLayout(bool BandPass, bool DynAmp);

// ---------------------------------------------------------------------------------------------
// Force-and-moment report: one page per file

// The four filter rows of the input band for band-pass filtering B and dynamic correction D.
struct TForceMomentFilterRows {
  std::string LowerCaption;
  bool LowerCaptionPrints = false, LowerValuePrints = false;
  bool UpperPrints = false;
  std::string EigenCaption;
  bool DampingPrints = false;
};
TForceMomentFilterRows ForceMomentFilterRows(bool BandPass, bool DynAmp);

// The tops of the right input column: Filtering, lower bound, upper bound, eigen frequency,
// damping ratio, Time Domain Analysis, then the six minimum-points and threshold rows.
std::array<int, 12> ForceMomentRightColumnTops(bool BandPass, bool DynAmp);

struct TForceMomentReportPage {
  int File = 0;
  bool BandPass = false, DynAmp = false;
  bool ForcesPrint = false, MomentsPrint = false;  // reliability at most 2
  bool CombinedChartsPrint = false;                // both
  TForceMomentFilterRows Filter;

  std::string SkipCaption;
  std::string MinForceThresholdCaption, MaxForceThresholdCaption;
  std::string MinMomentThresholdCaption, MaxMomentThresholdCaption;

  std::string DataFile, SampleFreq, LengthScale, ChannelNumbers, Offsets, CalibFunctions;
  std::string GaugePositions, ResultsPosition, Skip;
  std::string LowerBound, UpperBound, EigenFreq, DampingRatio;
  std::string MinPointsMinPeaks, MinPointsMaxPeaks;
  std::string MinForceThreshold, MaxForceThreshold, MinMomentThreshold, MaxMomentThreshold;
  // the text output's dynamic-amplification lines
  std::string CutOffFreq, FilterLength, TaperWidth;
  // the correction's warnings of the force comments (high gain, load above the cut-off)
  std::string CorrectionNote;

  std::string DriftForce, DriftMoment;
  TPeakTable ForceRows, MomentRows;
  TExceedancePoints MinForcePeaks, MaxForcePeaks, MinMomentPeaks, MaxMomentPeaks;
  TDynamicVector ScatterForce, ScatterMoment;  // moment against force
  TDynamicVector ArmForce, ArmPoint;           // attack point against force (force != 0)
  bool ArmAxisFixed = false;                   // false: the chart's automatic range
  double ArmAxisMin = 0.0, ArmAxisMax = 0.0;
  TReportFooterTexts Footer;
};

struct TForceMomentReportValues {
  int StartPageIndex = 0, NoPages = 0;
  std::vector<TForceMomentReportPage> Pages;
};

TForceMomentReportValues MakeForceMomentReportValues(
    int StartPageIndex, int NoPages,
    const TTimeSeriesAnalysisResultsInputForceMomentArray& InputArray,
    const TTimeSeriesAnalysisResultsOutputForceMomentArray& OutputArray,
    const TReportProjectInfo& ProjectInfo);

// ---------------------------------------------------------------------------------------------
// Run-up report: one page per run-up channel

struct TRunUpReportPage {
  int File = 0, Channel = 0;
  bool BandPass = false;
  bool TimeDomainError = false;
  std::string SkipCaption, LowerBoundCaption;
  std::string DataFile, SampleFreq, LengthScale, ChannelNumber, Offset, CalibFunction, Skip;
  std::string LowerBound, UpperBound, MinPointsBetweenDowncrossings;
  // Maximum, 1 %, 2 %, 10 %, significant, average
  std::array<std::string, 6> RunUp, RunDown;
  std::string NumberOfEvents;
  TExceedancePoints RunUpPoints, RunDownPoints;
  TReportFooterTexts Footer;
};

struct TRunUpReportValues {
  int StartPageIndex = 0, NoPages = 0;
  std::vector<TRunUpReportPage> Pages;
};

TRunUpReportValues MakeRunUpReportValues(
    int StartPageIndex, int NoPages,
    const TTimeSeriesAnalysisResultsInputRunUpDownArray& InputArray,
    const TTimeSeriesAnalysisResultsOutputRunUpDownArray& OutputArray,
    const TReportProjectInfo& ProjectInfo);

// The top of the upper-bound row of a run-up page (101 with band-pass filtering, else 84).
int RunUpUpperBoundTop(bool BandPass);

// Band heights of one sheet of each report (layout pixels): page header, input, time, footer,
// page footer.
struct TLoadReportBands {
  int PageHeader, Input, Time, Footer, PageFooter;
  int Total() const { return PageHeader + Input + Time + Footer + PageFooter; }
};
inline constexpr TLoadReportBands kForceReportBands{38, 315, 578, 113, 1};
inline constexpr TLoadReportBands kForceMomentReportBands{38, 245, 648, 113, 1};
inline constexpr TLoadReportBands kRunUpReportBands{39, 219, 673, 113, 1};
