/*
 * Writes the wave distribution matrix of one chosen file as text rows, once its index and its
 * time-domain result have been checked.
 */
#include "analysis/reflection/reflection_exports.h"

#include "types/text_project.h"

bool ExportIndividualWaves(const std::filesystem::path& FileName,
                           const TReflectionAnalysisIrregularResultsOutputArray& Results,
                           std::int32_t Selected) {
  // With empty Results no index passes, since even 0 is not below size 0.
  if (Selected < 0 || static_cast<std::size_t>(Selected) >= Results.size()) return false;
  const auto& r = Results[static_cast<std::size_t>(Selected)];
  if (!r.SuccesfullTimeDomain) return false;
  TTextFile f(FileName, TTextFile::fmCreate);
  TextWriteMatrixAsRows(f, r.ArrayWaveDistribution);
  f.Commit();
  return true;
}
