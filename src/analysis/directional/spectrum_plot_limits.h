#pragma once
// Axis limits of the frequency spectra charts of one file: the down-sampling step of the file,
// the frequency up to which the charts are drawn (the larger of the frequency where the
// cumulative incident plus reflected energy reaches 99 % and three times the peak frequency)
// and the largest spectral density.
//
// A method that did not succeed gives MaxFrequency 1 and MaxSpectralDensity 0. When the spectra
// hold no energy (or cannot be read) MaxFrequency is 0 and the routines return false: a chart
// must then show that there is no energy instead of stepping along a zero axis. They return
// true when MaxFrequency is positive and usable as an axis limit.
#include <cstdint>

#include "analysis/directional/directional_records.h"

bool GetBDMSpectrumPlotLimits(const T3DWaveAnalysisResultsInputRecord& Input,
                              const T3DWaveAnalysisResultsOutputRecord& Output,
                              std::int32_t& DownSamplingStep, double& MaxFrequency,
                              double& MaxSpectralDensity);
bool GetMLMSpectrumPlotLimits(const T3DWaveAnalysisResultsInputRecord& Input,
                              const T3DWaveAnalysisResultsOutputRecord& Output,
                              std::int32_t& DownSamplingStep, double& MaxFrequency,
                              double& MaxSpectralDensity);

// The down-sampling step s of a file: 0 without down-sampling (or a down-sampling frequency
// that is not positive); otherwise Floor(r) when r = SampleFreq / DownSamplingFrequency has a
// fractional part, else r - 1.
std::int32_t DownSamplingStepOf(bool EnableDownSampling, double SampleFreq,
                                double DownSamplingFrequency);
