#pragma once
// The frequency-domain chart of the Time Series Analysis window without a chart: the effective
// plot mode of its series, the points of the spectrum and error series for the three wave
// types with the axis ranges, the information messages of a channel without results, and the
// twelve commands that change, reset or remove the target spectra of the channels.
#include <cstdint>
#include <string>

#include "analysis/shared/chart_series.h"
#include "analysis/timeseries/timeseries_records.h"
#include "analysis/timeseries/timeseries_run_model.h"

// Regular and bichromatic spectra are always drawn as stairs (mode 0).
std::int32_t EffectiveSpectraPlotMode(std::int32_t SpectraPlotMode, std::int32_t WaveType);

// The step of a down-sampled record: r = SampleFreq / DownSamplingFrequency, r when whole, else
// floor(r) + 1; 1 when switched off or the frequencies are not usable.
std::int32_t DownSamplingStep(bool Enable, double SampleFreq, double DownSamplingFrequency);
// The down-sampling step k: r = SampleFreq / DownSamplingFrequency, r when whole, else
// floor(r) + 1; 1 without down-sampling (or a down-sampling frequency not above 0).
std::int32_t ElevationDownSamplingStep(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In);

struct TTsFreqChartSeries {
  bool Ok = false;  // the channel has a frequency-domain result of its wave type
  TXYSeries Spectrum, Error;
  double BottomMax = 0.0;  // the bottom axis runs 0 .. BottomMax
  double LeftMax = 0.0;    // measured series only: 1.1 x the largest value, 0 when none above 0
  double Peak = 0.0;       // the largest measured density (irregular waves)
};

// Irregular waves: bins 0 .. N/2 - 1 at prototype frequencies, shifted back by half a bin in
// plot mode 0; the bottom axis to max(3 fp, f99). LeftMax stays 0: see FreqChartLeftMax.
TTsFreqChartSeries IrregularFreqChartPoints(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
    const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord& Out,
    std::int32_t SpectraPlotMode);
// 1.1 x max(peak, largest target density), 0 (not set) when that is not above 0.
double FreqChartLeftMax(double Peak, double TargetMax);

// Regular waves: one bar of area a^2/2 per harmonic, zeros between; the error spectrum from
// bin 1. Not Ok when the bars cannot be placed (no period or an error spectrum too coarse).
TTsFreqChartSeries RegularFreqChartPoints(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
    const TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord& Out);
TTsFreqChartSeries BichromaticFreqChartPoints(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
    const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord& Out);

// The information message of a channel without frequency-domain results.
std::string FreqDomainNotPerformedMessage(std::int32_t WaveType);

// The target commands on entry (FileNo, Ch).
enum class TTargetScope {
  ThisChannel,
  AllChannelsInThisFile,
  ThisChannelInAllFiles,
  AllChannelsInAllFiles
};
// Applies the dialog's parameters by scope. ThisChannel replaces file FileNo's test parameters
// by Dialog; the wider scopes copy Dialog's override entry Ch and do nothing when it has none.
void ChangeTargetSpectra(TTimeSeriesFileInputs& Inputs, std::int32_t FileNo, std::int32_t Ch,
                         TTargetScope Scope, const TDataFileTestParameters& Dialog);
// Empties the overrides: the channel then takes the file's test target.
void ResetTargetSpectra(TTimeSeriesFileInputs& Inputs, std::int32_t FileNo, std::int32_t Ch,
                        TTargetScope Scope);
// Marks the channels as without a target (one element of Spectrum -1).
void RemoveTargetSpectra(TTimeSeriesFileInputs& Inputs, std::int32_t FileNo, std::int32_t Ch,
                         TTargetScope Scope);
