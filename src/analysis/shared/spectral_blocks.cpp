/*
 * Turns the settings of a spectral analysis into whole sample counts and rejects settings that
 * give no usable step. SubSeriesCount gets its step from BlockStep, so both apply the same
 * rounding and raise the same error for an overlap that is too large. The functions keep no state
 * apart from the constant table of block lengths.
 */
#include "analysis/shared/spectral_blocks.h"

#include <algorithm>
#include <cmath>

#include "types/errors.h"
#include "types/mode_codes.h"
#include "types/rounding.h"

std::int32_t BlockStep(std::int32_t B, double Overlap) {
  if (!std::isfinite(Overlap) || Overlap >= 1.0)
    throw EMarelogError("The overlap of the FFT blocks must be below 100 %.");
  const std::int32_t step = RoundToInt((1.0 - Overlap) * B);
  // An overlap below 1 can still round to no step: B = 256 with 0.999 gives 0.256, hence 0, which
  // SubSeriesCount would divide by.
  if (step <= 0) throw EMarelogError("The overlap of the FFT blocks must be below 100 %.");
  return step;
}

std::int32_t DownSamplingSkip(bool EnableDownSampling, std::int32_t WaveType, double SampleFreq,
                              double DownSamplingFrequency) {
  if (!EnableDownSampling || WaveTypeOf(WaveType) != TWaveType::Irregular) return 0;
  if (!(DownSamplingFrequency > 0.0) || !std::isfinite(DownSamplingFrequency))
    throw EMarelogError("The down-sampling frequency must be positive.");
  const double r = SampleFreq / DownSamplingFrequency;
  if (!std::isfinite(r) || r < 0.0) throw EMarelogError("Invalid down-sampling ratio.");
  const double whole = std::floor(r);
  if (r != whole) return TruncToInt(whole);
  // The lower limit matters for r = 0, where r - 1 would give -1.
  return std::max<std::int32_t>(TruncToInt(r) - 1, 0);
}

std::int32_t SubSeriesCount(std::int32_t N, std::int32_t B, double Overlap) {
  const std::int32_t step = BlockStep(B, Overlap);
  // A series shorter than a block gives 0 or less: N = 100, B = 256, Overlap = 0.2 gives
  // floor(-156 / 205 + 1) = 0.
  return TruncToInt(std::floor(static_cast<double>(N - B) / step + 1.0));
}

const std::array<std::int32_t, 13>& FFTBlockLengths() {
  static const std::array<std::int32_t, 13> lengths{16,   32,   64,   128,   256,   512,  1024,
                                                    2048, 4096, 8192, 16384, 32768, 65536};
  return lengths;
}
