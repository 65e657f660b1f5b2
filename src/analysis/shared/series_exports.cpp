/*
 * Hands chart points to the text writer, a spectrum with all its x values first moved by one
 * common shift.
 */
#include "analysis/shared/series_exports.h"

#include "datafiles/waf_file.h"
#include "presentation/series_text.h"

bool ExportSpectrumSeries(const std::filesystem::path& FileName, const TDynamicVector& X,
                          const TDynamicVector& Y, bool Stairs) {
  // Series of unequal length are refused too, as their points could not be paired.
  if (X.size() < 2 || Y.size() != X.size()) return false;
  const double shift = SpectrumSeriesShift(X, Stairs);
  TDynamicVector x(X);
  for (double& v : x) v += shift;
  WriteSeriesPointsToFile(x, Y, FileName);
  return true;
}

void ExportSeries(const std::filesystem::path& FileName, const TDynamicVector& X,
                  const TDynamicVector& Y) {
  WriteSeriesPointsToFile(X, Y, FileName);
}
