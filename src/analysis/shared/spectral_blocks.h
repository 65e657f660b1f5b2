#pragma once
// The block rules of a spectral analysis that the analysis components share: the down-sampling
// step, the step and number of overlapping FFT blocks, and the block lengths offered in the
// options dialogs.
#include <array>
#include <cstdint>

// Samples skipped between two kept ones when down-sampling: floor(r) for a fractional ratio
// r = SampleFreq / DownSamplingFrequency, r - 1 for a whole one; 0 unless enabled and irregular.
// Raises EMarelogError for a down-sampling frequency that is not positive.
std::int32_t DownSamplingSkip(bool EnableDownSampling, std::int32_t WaveType, double SampleFreq,
                              double DownSamplingFrequency);

// Number of sub-series of N samples in blocks of B with the given overlap.
std::int32_t SubSeriesCount(std::int32_t N, std::int32_t B, double Overlap);

// Step between the starts of consecutive blocks, round((1 - Overlap) B); raises EMarelogError
// when the overlap leaves no positive step.
std::int32_t BlockStep(std::int32_t B, double Overlap);

// The FFT block lengths of the options dialogs' lists after "Automatic".
const std::array<std::int32_t, 13>& FFTBlockLengths();
