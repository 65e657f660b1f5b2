#pragma once
// The values of the printed reflection reports, one caption model per file page: every value
// caption as the page shows it and the data and ranges of its charts. The report layouts place
// these captions on the pages; the report text files copy them. No drawing here.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/reflection/reflection_records.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"

inline constexpr const char* kReflectionReportErr = "ERR";
inline constexpr const char* kNotEnoughData = "Not enough data";

// The number forms of the pages: "plain" (general with 15 digits), general with p digits,
// "fixed 3" (three decimals) and integers.
std::string ReportPlain(double Value);
std::string ReportG(double Value, int Digits);
std::string ReportFixed3(double Value);

// Down-sampling factor of a file: 1 without down-sampling; else q = SampleFreq /
// DownSamplingFrequency, D = q when whole, floor(q) + 1 otherwise. A down-sampling frequency of
// 0 or less, or a quotient that is no finite number, gives 1.
std::int32_t ReflectionDecimationFactor(const TReflectionAnalysisResultsInputRecord& In);

// Points of a chart series.
struct TReportSeriesPoints {
  TDynamicVector X, Y;
  void Add(double x, double y) {
    X.push_back(x);
    Y.push_back(y);
  }
  double MaxX() const;  // 0 when empty
  double MaxY() const;  // 0 when empty
};

// An axis range that a page fixes; Fixed false leaves the chart's automatic range.
struct TReportAxisRange {
  bool Fixed = false;
  double Min = 0.0, Max = 0.0;
};

struct TReflectionGaugeCaptions {
  std::string GaugeNo;        // "Gauge 1" ...
  std::string ChannelNumber;  // value captions
  std::string CalibCoef;
  std::string Position;
};

struct TReflectionValuePair {
  std::string Incident, Reflected;
};

// A result's comment as the results window shows it, and the warning level that colours its row
// there (0 reliable, 1 doubtful, 2 unreliable, above 2 failed).
struct TReflectionResultComment {
  std::string Text;
  std::int32_t Reliability = 0;
};
// The window's comment of a result: its comments when it succeeded, else its error.
TReflectionResultComment ReflectionResultComment(bool Succesfull, const std::string& Comments,
                                                 const std::string& Error,
                                                 std::int32_t Reliability);

// The input block common to the three reports.
struct TReflectionInputCaptions {
  std::string WaterDepthCaption;  // "Water depth at Gauge 1:" or "Water depth:"
  std::string SkipCaption;        // "Skipped lines" or "Skipped data points"
  std::string DataFileValue, SampleFreqValue, WaterDepthValue, LengthScaleValue, SkipValue;
  std::vector<TReflectionGaugeCaptions> Gauges;
};

// How the pages are made: the width function fits the data file path into MaxPathWidth pixels
// (no shortening without one).
struct TReflectionReportValueOptions {
  std::function<int(const std::string&)> PathWidth;
  int MaxPathWidth = 198;
};

// ---------------- irregular waves ----------------

struct TReflectionIrregularOptions : TReflectionReportValueOptions {
  bool ShowTimeSeries = false;
  bool ShowBattjesDist = false;
  bool ShowGlukhovskyDist = false;
  std::int32_t SpectraPlotMode = 0;
  // Per-file test parameters for the target spectrum; null or empty: none.
  const TDynamicVectorDataFileTestParameters* TestData = nullptr;
};

struct TReflectionIrregularPage {
  std::int32_t FileIndex = 0;
  bool DoFreq = false, DoTime = false, DoBandPass = false;
  bool SuccesfullFreq = false, SuccesfullTime = false;
  bool FreqFailed = false, TimeFailed = false;  // reliability above 2 (text file)
  std::string PageTitle;  // "Nonlinear Reflection Analysis" or "Reflection Analysis"
  // What the results window's comment column shows for each result (its warnings, or the error
  // of a failed analysis; empty for none), and its warning level.
  TReflectionResultComment FreqComment, TimeComment;

  TReflectionInputCaptions Input;
  std::string BandpassFilteringCaption;  // with " (Only for period calc.)"
  std::string FreqLowerBoundCaption;     // "Freq. lower bound:" or "No filtering done"
  std::string FreqLowerBoundValue = "Freq. lower bound:";
  std::string FreqUpperBoundValue = "Freq. upper bound:";
  std::string OverlapSubseriesValue = "Overlap of subseries:";
  std::string TaperWidthValue = "Cosine taper width:";
  std::string DataNoInFFTValue = "Data No. in FFT block:";
  std::string NumberFFTBlocksValue = "Number of FFT blocks:";
  std::string TimeSeriesOutputXCoordValue = "Output timeseries at x-coordinate:";
  std::string MinimumPointsBetweenDowncrossingsValue = "Min. points between downcrossings:";
  std::string HilbertFilterLengthValue = "Hilbert filter length:";

  std::string FreqOverallReflCoefValue = "Overall amplitude reflection coefficient:";
  TReflectionValuePair Hmo{"Hmo", "Hm0"}, TP{"TP", "TP"}, T_10{"T_10", "T_10"}, T01{"T01", "T01"},
      T02{"T02", "T02"}, SpektralWidth4{"eps", "eps"}, SpektralWidth2{"eps", "eps"};

  std::string TimeOverallReflCoefValue = "Overall amplitude reflection coefficient:";
  TReflectionValuePair N0Waves{"NoWaves", "NoWaves"}, Hm{"Hm", "Hm"}, Tm{"Tm", "Tm"},
      Hs{"Hs", "Hs"}, TH13{"TH13", "TH13"}, Hmax{"Hmax", "Hmax"}, THmax{"THmax", "THmax"},
      H1_10{"H1/10", "H1/10"}, H1_50{"H1/50", "H1/50"}, H1_100{"H1/100", "H1/100"},
      H1_250{"H1/250", "H1/250"}, H01p{"H0.1%", "H0.1%"}, H1p{"H1%", "H1%"}, H2p{"H2%", "H2%"},
      H10p{"H10%", "H10%"}, GF{"GF", "GF"}, Skewness{"ß1", "ß1"}, Kurtosis{"ß2", "ß2"};

  // Spectrum chart: 0 incident, 1 reflected, 2 cross modes, 3 noise, 4 reflection coefficient
  // (right axis), 5 target spectrum.
  std::array<TReportSeriesPoints, 6> Spectrum;
  std::array<bool, 6> SpectrumInLegend{true, true, false, false, true, false};
  bool SpectrumTargetActive = false;
  std::string TargetDescription;
  TReportAxisRange SpectrumBottom, SpectrumLeft;  // left: fixed maximum only (minimum automatic)
  bool SpectrumLeftMaxFixed = false;
  double SpectrumLeftMax = 0.0;

  // Exceedance chart: 0 measured, 1 Rayleigh, 2 Glukhovsky, 3 Battjes & Groenendijk.
  std::array<TReportSeriesPoints, 4> Exceedance;
  std::array<bool, 4> ExceedanceActive{true, true, false, false};
  TReportAxisRange ExceedanceLeft;    // logarithmic, "Exceedance prob. [%]"
  TReportAxisRange ExceedanceBottom;  // minimum 0; maximum when fixed

  // Joint distribution: the counted boxes are drawn from the wave list when set.
  bool DrawJointDistribution = false;

  // Extra time series page: sample j of the elevations at time j * Page2TimeStep; both bottom
  // axes from Page2Min to Page2Max.
  bool FillPage2 = false;
  double Page2TimeStep = 0.0;
  double Page2Min = 0.0, Page2Max = 0.0;
};

// The page of file k (InputArray[k], OutputArray[k]).
TReflectionIrregularPage MakeReflectionIrregularPage(
    const TReflectionAnalysisResultsInputRecord& In,
    const TReflectionAnalysisIrregularResultsOutputRecord& Out, std::int32_t FileIndex,
    const TReflectionIrregularOptions& Options);

// ---------------- regular waves ----------------

struct TReflectionAmplitudeRow {
  std::string Amp;    // "a1" ... (regular), "a" (bichromatic)
  std::string Index;  // bichromatic: the component ("n", "m", "2n" ...)
  std::string IncidentBound, IncidentFree, ReflectedBound, ReflectedFree;
};

struct TReflectionRegularPage {
  std::int32_t FileIndex = 0;
  bool DoFreq = false, DoTime = false;
  bool Succesfull = false, Failed = false;  // Failed: reliability above 2 (text file)
  // The results window's comment on the file's result (one for both domains).
  TReflectionResultComment Comment;
  TReflectionInputCaptions Input;
  std::string OrderValue = "Analysis Order";
  std::string FreqOverallReflCoefValue = "Overall amplitude reflection coefficient:";
  std::string FreqWavePeriodValue = "Wave Period, primary component (s):";
  std::vector<TReflectionAmplitudeRow> Amplitudes;
  std::string TimeOverallReflCoefValue = "Overall amplitude reflection coefficient:";
  std::string TimeWavePeriodValue = "Wave Period, primary component (s):";
  TReflectionValuePair Htotal, Hbound, Hfree, Skewness, Kurtosis;

  // Spectrum: 0 incident, 1 reflected, 2 noise (stairs).
  std::array<TReportSeriesPoints, 3> Spectrum;
  TReportAxisRange SpectrumBottom, SpectrumLeft;
  // One period: 0 total, 1 incident (bound), 2 reflected (bound), 3 the wave model.
  std::array<TReportSeriesPoints, 4> TimeSeries;
  std::string ModelTitle;  // empty: the model is left out of the legend
};

TReflectionRegularPage MakeReflectionRegularPage(
    const TReflectionAnalysisResultsInputRecord& In,
    const TReflectionAnalysisRegularResultsOutputRecord& Out, std::int32_t FileIndex,
    const TReflectionReportValueOptions& Options);

// ---------------- bichromatic waves ----------------

// Amplitude rows of a page: 2 for a failed result or order 1, 6 for order 2, 12 otherwise.
std::int32_t BichromaticAmplitudeRows(const TReflectionAnalysisBichromaticResultsOutputRecord& Out);

struct TReflectionBichromaticPage {
  std::int32_t FileIndex = 0;
  bool DoFreq = false, DoTime = false;
  bool Succesfull = false, Failed = false;
  // The results window's comment on the file's result (one for both domains).
  TReflectionResultComment Comment;
  TReflectionInputCaptions Input;
  std::string OrderValue = "Analysis Order";
  std::string TimeSeriesOutputXCoordValue = "Output timeseries at x-coordinate:";
  std::string MinimumPointsBetweenDowncrossingsValue = "Min. points between downcrossings:";
  std::string HilbertFilterLengthValue = "Hilbert filter length:";
  std::string WavePeriod1Value = "Period of first primary component Tn (s):";
  std::string WavePeriod2Value = "Period of second primary component Tm (s):";
  std::vector<TReflectionAmplitudeRow> Amplitudes;
  std::string TimeOverallReflCoefValue = "Overall amplitude reflection coefficient:";
  TReflectionValuePair N0Waves{"NoWaves", "NoWaves"}, Hm{"Hm", "Hm"}, Tm{"Tm", "Tm"},
      Hs{"Hs", "Hs"}, TH13{"TH13", "TH13"}, Hmax{"Hmax", "Hmax"}, THmax{"THmax", "THmax"},
      GF{"GF", "GF"}, Skewness{"ß1", "ß1"}, Kurtosis{"ß2", "ß2"};

  // Spectrum: 0 incident, 1 reflected, 2 noise (stairs).
  std::array<TReportSeriesPoints, 3> Spectrum;
  TReportAxisRange SpectrumBottom, SpectrumLeft;
  // Elevations: 0 incident (bound+free), 1 reflected (bound+free); time from 0.
  std::array<TReportSeriesPoints, 2> TimeSeries;
};

TReflectionBichromaticPage MakeReflectionBichromaticPage(
    const TReflectionAnalysisResultsInputRecord& In,
    const TReflectionAnalysisBichromaticResultsOutputRecord& Out, std::int32_t FileIndex,
    const TReflectionReportValueOptions& Options);
