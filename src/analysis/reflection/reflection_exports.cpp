#include "analysis/reflection/reflection_exports.h"

#include "datafiles/waf_file.h"
#include "types/text_project.h"
#include "ui/series_text.h"

bool ExportSpectrumSeries(const std::filesystem::path& FileName, const TDynamicVector& X,
                          const TDynamicVector& Y, bool Stairs) {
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

bool ExportIndividualWaves(const std::filesystem::path& FileName,
                           const TReflectionAnalysisIrregularResultsOutputArray& Results,
                           std::int32_t Selected) {
  if (Selected < 0 || static_cast<std::size_t>(Selected) >= Results.size()) return false;
  const auto& r = Results[static_cast<std::size_t>(Selected)];
  if (!r.SuccesfullTimeDomain) return false;
  TTextFile f(FileName, TTextFile::fmCreate);
  TextWriteMatrixAsRows(f, r.ArrayWaveDistribution);
  f.Commit();
  return true;
}
