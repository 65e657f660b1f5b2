#pragma once
// The series of the two result charts of the Reflection Analysis window without a chart: the
// down-sampling step and bin frequencies, the plot limits of a spectrum, the points of every
// series of the frequency-domain and the time-domain chart for the three wave types, the water
// depth of the theoretical wave, the wave height distribution, the fixed labels of the
// exceedance axis and the mark texts of the incident waves.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/reflection/reflection_records.h"
#include "analysis/shared/chart_series.h"
#include "types/dynamic_arrays.h"

// The down-sampling step c: 0 without down-sampling; r = SampleFreq / DownSamplingFrequency,
// round(r) - 1 for a whole r, floor(r) otherwise. A frequency that is not above 0 gives 0.
std::int32_t ReflectionDownSamplingSkip(const TReflectionAnalysisResultsInputRecord& In);
// Frequency of bin i of a block of N samples at prototype scale.
double ReflectionBinFrequency(std::int32_t i, const TReflectionAnalysisResultsInputRecord& In,
                              std::int32_t Skip, std::int32_t N);

struct TSpectraPlotLimits {
  double MaxFreq = 0.0, MaxDensity = 0.0;
};
// The frequency of 99 % of the energy or three times the peak, whichever is larger.
TSpectraPlotLimits CalcSpectraPlotLimits(const TReflectionAnalysisIrregularResultsOutputRecord& O,
                                         const TReflectionAnalysisResultsInputRecord& In);

// The check boxes of the frequency chart.
struct TFreqChartSwitches {
  std::int32_t PlotMode = 0;  // of the series of irregular waves (0 stairs)
  bool NonLinearOptimized = false;
  bool ShowPrimary = true, ShowBound = true;         // irregular waves
  bool ShowPrimaryAndBound = true, ShowFree = true;  // regular and bichromatic waves
};

struct TFreqChartSeries {
  bool Ok = false;  // the file has a result of its wave type
  std::string IncidentTitle = "Incident", ReflectedTitle = "Reflected";
  TXYSeries Incident, Reflected, CrossModes, Noise, ReflCoef;
  double BottomMax = 0.0;  // the bottom axis runs 0 .. BottomMax
  double LeftMax = 0.0;    // the left axis runs 0 .. LeftMax when above 0
  double MaxFreq = 0.0, MaxDensity = 0.0;
};

TFreqChartSeries IrregularFreqChartSeries(const TReflectionAnalysisResultsInputRecord& In,
                                          const TReflectionAnalysisIrregularResultsOutputRecord& O,
                                          const TFreqChartSwitches& S);
TFreqChartSeries RegularFreqChartSeries(const TReflectionAnalysisResultsInputRecord& In,
                                        const TReflectionAnalysisRegularResultsOutputRecord& O,
                                        const TFreqChartSwitches& S);
TFreqChartSeries BichromaticFreqChartSeries(
    const TReflectionAnalysisResultsInputRecord& In,
    const TReflectionAnalysisBichromaticResultsOutputRecord& O, const TFreqChartSwitches& S);

// The check boxes of the time chart.
struct TTimeChartSwitches {
  bool NonLinearOptimized = false;
  bool ShowPrimary = true, ShowBound = true;
  bool ShowPrimaryAndBound = true, ShowFree = true;
};

struct TTimeChartSeries {
  bool Ok = false;
  std::string IncidentTitle = "Incident", ReflectedTitle = "Reflected";
  TXYSeries Total, Incident, Reflected, CrossModes, ReflCoef, GF;
  double WaveModelDepth = 0.0;  // regular waves: the depth for the theoretical wave
};

TTimeChartSeries IrregularTimeChartSeries(const TReflectionAnalysisResultsInputRecord& In,
                                          const TReflectionAnalysisIrregularResultsOutputRecord& O,
                                          const TTimeChartSwitches& S);
TTimeChartSeries RegularTimeChartSeries(const TReflectionAnalysisResultsInputRecord& In,
                                        const TReflectionAnalysisRegularResultsOutputRecord& O,
                                        const TTimeChartSwitches& S);
TTimeChartSeries BichromaticTimeChartSeries(
    const TReflectionAnalysisResultsInputRecord& In,
    const TReflectionAnalysisBichromaticResultsOutputRecord& O, const TTimeChartSwitches& S);

// The water depth at the output position of the time series: WaterDepth - SeaBedSlope x
// TimeDomainXCoord (the bed rises towards positive x, as in the analysis).
double ReflectionDepthAtOutput(double WaterDepth, double SeaBedSlope, double XCoord);

// The wave height distribution of the incident waves (WaveHeightDistributionOf their wave table).
TWaveHeightDistribution WaveHeightDistributionSeries(
    const TReflectionAnalysisIrregularResultsOutputRecord& O, std::int32_t XAxis);
// Mark texts of the incident time series: a sample to wave map built once per file.
class TIncidentWaveMarks {
 public:
  // The samples on which a wave crest falls (first wave per sample).
  TIncidentWaveMarks(const TReflectionAnalysisResultsInputRecord& In,
                     const TReflectionAnalysisIrregularResultsOutputRecord& O);
  // "H = ...\rT = ...\rWave No. = ..." or empty, from the rows of Waves (the wave matrix the
  // marks were made for; rows it lacks give no text).
  std::string Text(const TDynamicMatrix& Waves, std::int64_t Sample) const;

 private:
  std::vector<std::int32_t> rowOfSample_;
};
// The mark of point v of the measured distribution.
std::string IncidentProbabilityMarkText(const TReflectionAnalysisIrregularResultsOutputRecord& O,
                                        std::int64_t v);
