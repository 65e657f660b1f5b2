/*
 * Derives amplification factors by frequency from a spectrum and its target and writes them as
 * text, two fields per line. WriteWAFCorrectionFile loads an earlier table if there is one, has
 * MakeWAFCorrection compute the factors, with a shift from SpectrumSeriesShift for stair series,
 * and commits the file last.
 */
#include "datafiles/waf_file.h"

#include <cmath>
#include <system_error>

#include "datafiles/waf_table.h"
#include "types/atomic_file.h"
#include "types/errors.h"
#include "types/number_text.h"

// Half the first spacing is the shift for a stair series: X of 0.10 and 0.12 gives 0.01. That one
// spacing serves the whole series, so X should be evenly spaced.
double SpectrumSeriesShift(const TDynamicVector& X, bool Stairs) {
  if (!Stairs || X.size() < 2) return 0.0;
  return 0.5 * (X[1] - X[0]);
}

TWAFCorrection MakeWAFCorrection(const TDynamicVector& SpecX, const TDynamicVector& SpecY,
                                 double Shift, const TDynamicVector& TargetX,
                                 const TDynamicVector& TargetY, double LengthScale,
                                 const TDynamicMatrix* Previous) {
  TWAFCorrection out;
  const std::size_t n = std::min(SpecX.size(), SpecY.size());
  const std::size_t nt = std::min(TargetX.size(), TargetY.size());
  if (n < 2 || nt < 2) return out;
  const double scale = LengthScale > 0.0 ? std::sqrt(LengthScale) : 1.0;
  const double lastTarget = TargetX[nt - 1];
  // Carried over from point to point and moved forward only, so both frequency series must ascend.
  std::size_t s = 1;
  for (std::size_t j = 0; j < n; ++j) {
    const double f = SpecX[j] + Shift;
    const double S = SpecY[j];
    // Written as negated tests so that NaN is skipped too.
    if (!(f > 0.0) || !(S > 0.0) || !(f <= lastTarget)) continue;
    while (s < nt - 1 && TargetX[s] < f) ++s;
    const double x0 = TargetX[s - 1], x1 = TargetX[s];
    const double T =
        x1 > x0 ? (TargetY[s - 1] * (x1 - f) + TargetY[s] * (f - x0)) / (x1 - x0) : TargetY[s];
    const double r = T / S;
    if (!(r > 0.05 && r < 20.0)) continue;
    // The root turns a ratio of spectral values into one of amplitudes: T = 4 and S = 1 gives 2.
    double W = std::sqrt(r);
    // Looked up at the scaled frequency, the one written to the file, so the new factor builds on
    // the earlier one.
    if (Previous) W *= InterpolateWAF(f * scale, *Previous);
    if (!std::isfinite(W)) continue;
    out.Frequency.push_back(f * scale);
    out.Factor.push_back(W);
  }
  return out;
}

bool WriteWAFCorrectionFile(const std::filesystem::path& FileName, const TDynamicVector& SpecX,
                            const TDynamicVector& SpecY, bool Stairs, const TDynamicVector& TargetX,
                            const TDynamicVector& TargetY, double LengthScale,
                            const std::string& PreviousFile) {
  if (SpecX.size() < 2 || TargetX.size() < 2) return false;
  TDynamicMatrix table;
  bool previous = false;
  std::error_code ec;
  if (!PreviousFile.empty() && std::filesystem::exists(PreviousFile, ec)) {
    // Read before the writer starts, so PreviousFile and FileName may name the same file.
    ReadWAFFile(PreviousFile, table);
    if (table.size() < 2) throw EFileFormatError(kEmptyPreviousWAFFile);  // only the 0 Hz row
    previous = true;
  }
  const TWAFCorrection c =
      MakeWAFCorrection(SpecX, SpecY, SpectrumSeriesShift(SpecX, Stairs), TargetX, TargetY,
                        LengthScale, previous ? &table : nullptr);
  std::string text;
  text.reserve(c.Frequency.size() * 50);
  for (std::size_t i = 0; i < c.Frequency.size(); ++i) {
    text += FloatToTextField(c.Frequency[i]);
    text += "  ";
    text += FloatToTextField(c.Factor[i]);
    text += "\r\n";
  }
  TAtomicFileWriter w(FileName);
  w.Write(text);
  w.Commit();
  return true;
}
