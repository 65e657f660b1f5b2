#pragma once
// The decay test: the damped and undamped eigen frequency and the damping ratio of the free,
// decaying oscillation in a window of one channel, and reading that channel from a data file.
#include <cstdint>
#include <string>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"

inline constexpr const char* kNoDecayFound = "No decay found in the selected window";

struct TDecayResult {
  std::string Message;             // empty on success (kNoDecayFound otherwise)
  double DampedEigenFreq = 0.0;    // Hz
  double UnDampedEigenFreq = 0.0;  // Hz
  double DampingRatio = 0.0;       // -
  double Mean = 0.0;               // mean over whole cycles
  double Amplitude = 0.0;          // envelope at the window start
  double ResidualRms = 0.0;        // rms of the fit's residuals (signal units)
  // Standard errors of the fit (Hz and -).
  double DampedEigenFreqUncertainty = 0.0, DampingRatioUncertainty = 0.0;
  // Not empty when the window cannot support the results (few oscillations, an uncertain fit,
  // a signal that is no decaying oscillation): shown with the results.
  std::string Warning;
  // The texts of the three results: 4 significant digits.
  std::string DampedText, UnDampedText, DampingText;
  bool Ok() const { return Message.empty(); }
};

// The analysis of Signal[SkipStart .. size - 1 - SkipEnd] sampled at SampleFreq: a least-squares
// fit of m + exp(-sigma t) (a cos wd t + b sin wd t), started from the spectral peak. fd = wd / 2
// pi, zeta = sigma / sqrt(sigma^2 + wd^2), fn = fd / sqrt(1 - zeta^2).
TDecayResult CalcDecay(const TDynamicVector& Signal, double SampleFreq, std::int32_t SkipStart,
                       std::int32_t SkipEnd);

// The envelope m +- A exp(-2 pi fn zeta t) at time t from the window start.
double DecayEnvelope(const TDecayResult& R, double t);

// One channel of a data file as raw values (calibration "X", no offset): ASCII with HeadLineNo
// header lines, the program's binary files, or a KVX set (Range, RangeVolt and skip of the
// channel's table entry). Raises EMarelogError with the reader's text.
TDynamicVector ReadDecayChannel(const std::string& FileName, const std::string& FormatDataFile,
                                std::int32_t HeadLineNo, std::int32_t ChannelNo,
                                const ChannelArray& Channel, const TMainSettings& Settings);
