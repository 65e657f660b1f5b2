#pragma once
// The WAF correction file for the wave generation software: per model-scale frequency an
// amplitude correction factor, the square root of the ratio of the target to the measured
// spectral density, optionally times the factor of a previous correction file. The one rule
// that the time series, reflection and 3D wave windows use with their own spectrum and target.
#include <filesystem>
#include <string>

#include "types/dynamic_arrays.h"

struct TWAFCorrection {
  TDynamicVector Frequency;  // model scale (Hz)
  TDynamicVector Factor;
};

// One forward pass over the measured spectrum (x, y as drawn; Shift added to x gives the bin
// frequency) against the target series (rising x): a point is kept when its frequency f is above
// 0, its density above 0, f is not beyond the last target frequency and 0.05 < target/measured
// < 20 (both excluded). The factor is the square root of the ratio, times the previous table
// interpolated at the model frequency when Previous is given (rows (0, 1.0), ...). Frequencies
// are multiplied by sqrt(LengthScale). Fewer than two points in either series give no points.
TWAFCorrection MakeWAFCorrection(const TDynamicVector& SpecX, const TDynamicVector& SpecY,
                                 double Shift, const TDynamicVector& TargetX,
                                 const TDynamicVector& TargetY, double LengthScale,
                                 const TDynamicMatrix* Previous);

// The half-bin shift of a spectrum series: half the spacing of its first two points when it is
// drawn as stairs, else 0 (also for fewer than two points).
double SpectrumSeriesShift(const TDynamicVector& X, bool Stairs);

inline constexpr const char* kEmptyPreviousWAFFile =
    "The previous WAF file holds no frequencies. Nothing was written.";

// Writes the file: the previous file (when PreviousFile names one that exists) is read first, so
// the output may replace it; then every kept point as "x  y" in the 23-character real field with
// CR LF, written to a temporary file and renamed over FileName when complete (an empty file when
// no point is kept). Returns false, writing nothing, when either series holds fewer than two
// points. A previous file with text that is not a number, or with no row at all (its factors
// would all read as 1), raises EFileFormatError (kEmptyPreviousWAFFile) before the output is
// touched; I/O failures raise EFileIOError.
bool WriteWAFCorrectionFile(const std::filesystem::path& FileName, const TDynamicVector& SpecX,
                            const TDynamicVector& SpecY, bool Stairs, const TDynamicVector& TargetX,
                            const TDynamicVector& TargetY, double LengthScale,
                            const std::string& PreviousFile);
