#pragma once
// The rules by which a time series worker prepares a channel: down-sampling, the FFT block length
// of the spectra, the Hilbert filter length and the number of Welch blocks. The preparation
// itself is TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::PrepareChannel.
#include <cstdint>

// Samples dropped after every kept sample when SampleFreq is brought down towards
// RequestedFreq: x - 1 when x = SampleFreq / RequestedFreq is a whole number, else x rounded
// down, so that the effective frequency never exceeds the requested one. 0 when x is below 1
// or not a number.
std::int32_t ElevationDownSampleSkip(double SampleFreq, double RequestedFreq);

// The number of Welch blocks of B samples advanced by round((1 - Overlap) B) in N samples:
// floor((N - B) / step + 1). Raises EMarelogError when the step is below one sample.
std::int32_t WelchBlockCount(std::int64_t N, std::int32_t B, double Overlap);

// The automatic FFT block length: from 16, doubled while a block spans less than 50 s
// (SampleFreq × 50 / (DownSampleSkip + 1) > B), doubled while there are more than 60 blocks,
// then halved while there are fewer than 8. Raises EMarelogError when the series is too short to
// hold a block of at least 2 samples that way.
std::int32_t AutomaticFFTBlockLength(double SampleFreq, std::int32_t DownSampleSkip, std::int64_t N,
                                     double Overlap);

// The automatic Hilbert filter length: from 16, doubled while SampleFreq × 25 /
// (DownSampleSkip + 1) > L, then halved while L > N / 10.
std::int32_t AutomaticHilbertFilterLength(double SampleFreq, std::int32_t DownSampleSkip,
                                          std::int64_t N);
