/*
 * Supplies the dialog that exports the results of all data files with its list of export kinds and
 * with the writer for one kind and one data file. The constructor builds the kinds from the output
 * groups the 3D window shows and keeps the chart position of each beside it. WriteExport uses both
 * to rebuild the chart data from the window's stored input and output and to write the chosen
 * series. An entry number means the same data file in the selectors and in both result arrays, so
 * these have to stay in step.
 */
#include "analysis/directional/forms/wave_analysis_3d_export_all.h"

#include "presentation/series_text.h"

namespace {

// Selectors: the BDM and the MLM chart's file selector.
constexpr std::int32_t kBDM = 0, kMLM = 1;

// Position selects the series in the chart data. It is stored with the row, so rows can be
// reordered without changing what they export.
struct TKindRow {
  const char* Caption;
  const char* Suffix;
  int Position;
};

// Positions 3 to 14 run in groups of three levels: incident then reflected main direction, then
// incident and reflected spreading.
const TKindRow kBDMRows[] = {
    {"BDM: 3D Spectrum", "BDM_3DSpectrum.dat", bdm_series::Surface},
    {"BDM: Incident Spectrum", "BDM_IncidentSpectrum.dat", bdm_series::Incident},
    {"BDM: Reflected Spectrum", "BDM_ReflectedSpectrum.dat", bdm_series::Reflected},
    {"BDM: Reflection Coefficient per Frequency", "BDM_ReflectionCoefficientSpectrum.dat",
     bdm_series::RefCoef},
    {"BDM: Incident Main Direction Level 1", "BDM_IncidentMainDirectionLevel1.dat", 3},
    {"BDM: Incident Main Direction Level 2", "BDM_IncidentMainDirectionLevel2.dat", 4},
    {"BDM: Incident Main Direction Level 3", "BDM_IncidentMainDirectionLevel3.dat", 5},
    {"BDM: Reflected Main Direction Level 1", "BDM_ReflectedMainDirectionLevel1.dat", 6},
    {"BDM: Reflected Main Direction Level 2", "BDM_ReflectedMainDirectionLevel2.dat", 7},
    {"BDM: Reflected Main Direction Level 3", "BDM_ReflectedMainDirectionLevel3.dat", 8},
    {"BDM: Incident Spreading Level 1", "BDM_IncidentSpreadingLevel1.dat", 9},
    {"BDM: Incident Spreading Level 2", "BDM_IncidentSpreadingLevel2.dat", 10},
    {"BDM: Incident Spreading Level 3", "BDM_IncidentSpreadingLevel3.dat", 11},
    {"BDM: Reflected Spreading Level 1", "BDM_ReflectedSpreadingLevel1.dat", 12},
    {"BDM: Reflected Spreading Level 2", "BDM_ReflectedSpreadingLevel2.dat", 13},
    {"BDM: Reflected Spreading Level 3", "BDM_ReflectedSpreadingLevel3.dat", 14},
    {"BDM: Normalised Overall Spreading Function", "BDM_NormalisedOverallSpreadingFunction.dat",
     bdm_series::Spreading},
};

// The MLM names follow the BDM ones; the MLM has one level of main direction and spreading.
const TKindRow kMLMRows[] = {
    {"MLM: 3D Spectrum", "MLM_3DSpectrum.dat", mlm_series::Surface},
    {"MLM: Incident Spectrum", "MLM_IncidentSpectrum.dat", mlm_series::Incident},
    {"MLM: Reflected Spectrum", "MLM_ReflectedSpectrum.dat", mlm_series::Reflected},
    {"MLM: Reflection Coefficient per Frequency", "MLM_ReflectionCoefficientSpectrum.dat",
     mlm_series::RefCoef},
    {"MLM: Incident Main Direction", "MLM_IncidentMainDirection.dat", mlm_series::MainDirInc},
    {"MLM: Reflected Main Direction", "MLM_ReflectedMainDirection.dat", mlm_series::MainDirRefl},
    {"MLM: Incident Spreading", "MLM_IncidentSpreading.dat", mlm_series::SpreadInc},
    {"MLM: Reflected Spreading", "MLM_ReflectedSpreading.dat", mlm_series::SpreadRefl},
    {"MLM: Normalised Overall Spreading Function", "MLM_NormalisedOverallSpreadingFunction.dat",
     mlm_series::Spreading},
};

// Gives null for a negative index or one past the end, so callers test the pointer instead of the
// range. The pointer holds only while the vector is not resized.
template <typename V>
const typename V::value_type* At(const V& v, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? &v[static_cast<std::size_t>(i)]
                                                          : nullptr;
}

}  // namespace

TWaveAnalysis3DExportAllOwner::TWaveAnalysis3DExportAllOwner(TFormWaveAnalysis3D& Window)
    : w_(Window) {
  // isHidden tells whether the group itself was hidden; isVisible would also be false while the
  // window is not on screen.
  if (!w_.GroupBoxOutputBDM->isHidden())
    for (const TKindRow& r : kBDMRows) {
      // kinds_ and positions_ grow together and share the kind number. With both groups shown, BDM
      // has numbers 0 to 16 and MLM starts at 17; without BDM, MLM starts at 0, so the method is
      // read from the selector.
      kinds_.push_back({r.Caption, r.Suffix, kBDM});
      positions_.push_back(r.Position);
    }
  if (!w_.GroupBoxOutputMLM->isHidden())
    for (const TKindRow& r : kMLMRows) {
      kinds_.push_back({r.Caption, r.Suffix, kMLM});
      positions_.push_back(r.Position);
    }
}

std::vector<TExportKind> TWaveAnalysis3DExportAllOwner::ExportKinds() const { return kinds_; }

std::int32_t TWaveAnalysis3DExportAllOwner::EntryCount(std::int32_t Selector) const {
  return (Selector == kBDM ? w_.ComboBoxBDMSelectDataFile : w_.ComboBoxMLMSelectDataFile)->count();
}

std::string TWaveAnalysis3DExportAllOwner::EntryFileText(std::int32_t Selector,
                                                         std::int32_t Entry) const {
  return (Selector == kBDM ? w_.ComboBoxBDMSelectDataFile : w_.ComboBoxMLMSelectDataFile)
      ->itemText(Entry)
      .toStdString();
}

// The selector is ignored because both methods share one input array. An entry outside it gives an
// empty name.
std::string TWaveAnalysis3DExportAllOwner::EntryDataFile(std::int32_t, std::int32_t Entry) const {
  const auto* in = At(w_.WaveAnalysis3DResultsInputArray, Entry);
  return in ? in->FileName : std::string();
}

std::vector<std::string> TWaveAnalysis3DExportAllOwner::DataFiles() const {
  std::vector<std::string> files;
  // Runs at least once, so the first name is asked for even when the count is 0.
  for (std::int32_t i = 0; i < std::max<std::int32_t>(1, w_.Inputs.NoDataFiles); ++i)
    files.push_back(w_.Inputs.FileName(static_cast<std::size_t>(i)));
  if (w_.Inputs.NoDataFiles < 2) files.push_back(w_.EditDataFiles->text().toStdString());
  // The inputs of the stored results are added as well; names already in the list are repeated.
  for (const auto& in : w_.WaveAnalysis3DResultsInputArray) files.push_back(in.FileName);
  return files;
}

// Returns false before any write when the kind, the entry or its data is unusable.
bool TWaveAnalysis3DExportAllOwner::WriteExport(std::int32_t Kind, std::int32_t Entry,
                                                const std::filesystem::path& FileName) {
  const TExportKind* kind = At(kinds_, Kind);
  const auto* in = At(w_.WaveAnalysis3DResultsInputArray, Entry);
  const auto* out = At(w_.WaveAnalysis3DResultsOutputArray, Entry);
  if (!kind || !in || !out) return false;
  const bool bdm = kind->Selector == kBDM;
  const TDirectionalMethod m = bdm ? TDirectionalMethod::BDM : TDirectionalMethod::MLM;
  // Read at each export, so the file follows the plot mode in force at that moment.
  const bool stairs = MainSpectraPlotMode() == 0;
  const TDirectionalChartData d = BuildDirectionalChartData(m, *in, *out, stairs);
  if (d.Failed) return false;
  const int pos = positions_[static_cast<std::size_t>(Kind)];
  const TSeriesPoints p = DirectionalExportPoints(d, m, pos);
  if (pos == (bdm ? bdm_series::Surface : mlm_series::Surface)) {
    // Every surface point needs its own Z, so a shorter or longer Z list is refused.
    if (p.Count() == 0 || p.Z.size() != p.Count()) return false;
    WriteSeries3DPointsToFile(p.X, p.Y, p.Z, FileName);
    return true;
  }
  // A spectrum needs two points for its bin.
  const bool spectrum = pos == 0 || pos == 1;
  // Only the spectra are held to this; another series goes to the writer even with fewer points.
  if (spectrum && p.Count() < 2) return false;
  WriteSeriesPointsToFile(p.X, p.Y, FileName);
  return true;
}

void TFormWaveAnalysis3D::ExportDataforAllFilesClick() {
  // Declared before the dialog that uses it and destroyed after it, as the dialog is deleted by
  // hand below and not left to its parent window.
  TWaveAnalysis3DExportAllOwner owner(*this);
  auto* dialog = new TFormExportDataAllFiles(owner, this);
  ExecDialog(dialog);
  delete dialog;
}
