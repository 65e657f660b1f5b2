/*
 * Offers the result series of the Reflection Analysis window to the dialog that exports them for
 * several files, and writes each one on request. The constructor fixes the list of kinds from the
 * output groups shown, the wave type, the gauge count and the cross mode setting; the dialog then
 * names a kind by its place in that list and a file by its entry in a selector. WriteExport builds
 * the chart series anew from the stored results of that entry, so the file need not be the one on
 * display. The check boxes are read at each write, so they decide which wave components go into
 * the file.
 */
#include "analysis/reflection/forms/reflection_export_all.h"

#include <cmath>

#include "analysis/reflection/reflection_exports.h"
#include "types/mode_codes.h"

namespace {

// Selectors: the spectra chart's and the time chart's file selector.
constexpr std::int32_t kFreq = 0, kTime = 1;

// Incident to ReflCoef are written from the spectra, IncidentTime to GF from the time-domain
// results; WriteExport has a separate switch for each group.
enum class TData {
  Incident,
  Reflected,
  CrossModes,
  Error,
  ReflCoef,
  IncidentTime,
  ReflectedTime,
  CrossModesTime,
  TotalTime,
  ReflCoefTime,
  IndividualWaves,
  DistHm,
  DistHs,
  GF
};

// The caption is also the key by which RowOf finds the row again, so no two rows may share one.
struct TKindRow {
  const char* Caption;
  const char* Suffix;
  TData Data;
};

// The constructor picks rows by number, so their order matters: 0 to 4 belong to the spectra
// chart, 5 to 13 to the time chart. A row put in between shifts the later numbers, which must then
// be changed there too.
const TKindRow kRows[] = {
    {"Incident Spectrum", "IncidentSpectrum.dat", TData::Incident},
    {"Reflected Spectrum", "ReflectedSpectrum.dat", TData::Reflected},
    {"Cross Modes Spectrum", "CrossModesSpectrum.dat", TData::CrossModes},
    {"Error Spectrum", "ErrorSpectrum.dat", TData::Error},
    {"Reflection Coefficient per Frequency", "ReflectionCoefficientSpectrum.dat", TData::ReflCoef},
    {"Incident Time Series", "IncidentWaveElevations.dat", TData::IncidentTime},
    {"Reflection Time Series", "ReflectedWaveElevations.dat", TData::ReflectedTime},
    {"Cross Modes Time Series", "CrossModesWaveElevations.dat", TData::CrossModesTime},
    {"Total Time Series", "TotalWaveElevations.dat", TData::TotalTime},
    {"Reflection Coefficient Time Series", "ReflectionCoefficientTimeSeries.dat",
     TData::ReflCoefTime},
    {"Individual Waves", kReflectionIndividualWavesSuffix, TData::IndividualWaves},
    {"Wave Height Distribution H/Hm", "IncidentWaveHeightDistHm.dat", TData::DistHm},
    {"Wave Height Distribution H/Hs", "IncidentWaveHeightDistHs.dat", TData::DistHs},
    {"Groupiness Factor", "IncidentGroupinessFactor.dat", TData::GF},
};

const TKindRow* RowOf(const std::string& Caption) {
  for (const TKindRow& r : kRows)
    if (Caption == r.Caption) return &r;
  return nullptr;
}

// Pointer to element i, or null when i is negative or past the end, so that callers can treat a
// missing record as an ordinary case. It is valid only while the vector is unchanged.
template <typename V>
const typename V::value_type* At(const V& v, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? &v[static_cast<std::size_t>(i)]
                                                          : nullptr;
}

}  // namespace

// The kinds are chosen once, here; a later change of gauges, wave type or groups shown needs a new
// owner.
TReflectionExportAllOwner::TReflectionExportAllOwner(TFormReflectionMain& Window) : w_(Window) {
  // isHidden() tells whether the group itself was hidden; isVisible() would also be false while
  // the window around it is not shown.
  const bool freq = !w_.GroupBoxOutputFreqDomainAnalysis->isHidden();
  const bool time = !w_.GroupBoxOutputTimeDomainAnalysis->isHidden();
  const bool irregular = w_.ComboBoxWaveType->currentIndex() == 0;
  const std::int32_t gauges = w_.Inputs.NoGauges;
  const bool crossChecked = w_.CheckBoxCrossModeSeparation->isChecked();
  // Cross modes count as separated only from three gauges on, even if the box is checked with
  // fewer.
  const bool cross = gauges >= 3 && crossChecked;
  auto add = [&](std::size_t row, std::int32_t selector) {
    kinds_.push_back({kRows[row].Caption, kRows[row].Suffix, selector});
  };
  if (freq) {
    add(0, kFreq);
    add(1, kFreq);
    if (irregular && cross) add(2, kFreq);
    // With exactly three gauges the error spectrum is offered only if cross modes are not
    // separated; with four or more it is always offered, with two never. Three gauges and a
    // checked box thus give row 2 for irregular waves, but not row 3.
    if (gauges > 3 || (gauges == 3 && !crossChecked)) add(3, kFreq);
    if (irregular) add(4, kFreq);
  }
  if (time) {
    add(5, kTime);
    add(6, kTime);
    if (irregular && cross) add(7, kTime);
    add(8, kTime);
    // Rows 9 to 13, from the reflection coefficient series to the groupiness factor, are offered
    // for irregular waves only.
    if (irregular)
      for (std::size_t r = 9; r <= 13; ++r) add(r, kTime);
  }
}

std::vector<TExportKind> TReflectionExportAllOwner::ExportKinds() const { return kinds_; }

std::int32_t TReflectionExportAllOwner::EntryCount(std::int32_t Selector) const {
  return (Selector == kFreq ? w_.ComboBoxSpectraSelectDataFile
                            : w_.ComboBoxTimedomainSelectDataFile)
      ->count();
}

std::string TReflectionExportAllOwner::EntryFileText(std::int32_t Selector,
                                                     std::int32_t Entry) const {
  return (Selector == kFreq ? w_.ComboBoxSpectraSelectDataFile
                            : w_.ComboBoxTimedomainSelectDataFile)
      ->itemText(Entry)
      .toStdString();
}

// The selector is not needed: an entry of either list indexes the same input array. An entry
// without a record gives an empty name.
std::string TReflectionExportAllOwner::EntryDataFile(std::int32_t, std::int32_t Entry) const {
  const auto* in = At(w_.ReflectionAnalysisResultsInputArray, Entry);
  return in ? in->FileName : std::string();
}

// Gathers names from the inputs, the edit and the result records. The same file can appear more
// than once, as duplicates are not removed.
std::vector<std::string> TReflectionExportAllOwner::DataFiles() const {
  std::vector<std::string> files(w_.Inputs.FileNames.begin(), w_.Inputs.FileNames.end());
  if (w_.Inputs.NoDataFiles < 2) files.push_back(w_.EditDataFiles->text().toStdString());
  for (const auto& in : w_.ReflectionAnalysisResultsInputArray) files.push_back(in.FileName);
  return files;
}

// Kind is a place in kinds_, not a row of kRows; the caption leads from one to the other. An
// unknown kind, an entry without an input record or series that could not be built give false
// before any file is written.
bool TReflectionExportAllOwner::WriteExport(std::int32_t Kind, std::int32_t Entry,
                                            const std::filesystem::path& FileName) {
  const TExportKind* kind = At(kinds_, Kind);
  const TKindRow* row = kind ? RowOf(kind->Caption) : nullptr;
  const auto* in = At(w_.ReflectionAnalysisResultsInputArray, Entry);
  if (!row || !in) return false;
  // Any of these may be null. The file's own wave type, not the window's selector, decides below
  // which one is used, and that branch checks its pointer first.
  const auto* irr = At(w_.ReflectionAnalysisIrregularResultsOutputArray, Entry);
  const auto* reg = At(w_.ReflectionAnalysisRegularResultsOutputArray, Entry);
  const auto* bi = At(w_.ReflectionAnalysisBichromaticResultsOutputArray, Entry);
  if (kind->Selector == kFreq) {
    // The spectra as the frequency chart draws them (ComboBoxSpectraSelectDataFileChange).
    TFreqChartSwitches sw;
    // Only irregular waves follow the plot mode chosen in the main window; the other wave types
    // use mode 0.
    sw.PlotMode = WaveTypeOf(in->WaveType) != TWaveType::Irregular ? 0 : MainSpectraPlotMode();
    sw.NonLinearOptimized = w_.CheckBoxNonLinearOptimized->isChecked();
    sw.ShowPrimary = w_.CheckBoxFreqDomainShowPrimary->isChecked();
    sw.ShowBound = w_.CheckBoxFreqDomainShowBoundWaves->isChecked();
    sw.ShowPrimaryAndBound = w_.CheckBoxFreqDomainShowPrimaryAndBound->isChecked();
    sw.ShowFree = w_.CheckBoxFreqDomainShowFree->isChecked();
    TFreqChartSeries s;
    if (WaveTypeOf(in->WaveType) == TWaveType::Irregular && irr)
      s = IrregularFreqChartSeries(*in, *irr, sw);
    else if (WaveTypeOf(in->WaveType) == TWaveType::Regular && reg)
      s = RegularFreqChartSeries(*in, *reg, sw);
    else if (WaveTypeOf(in->WaveType) == TWaveType::Bichromatic && bi)
      s = BichromaticFreqChartSeries(*in, *bi, sw);
    if (!s.Ok) return false;
    // Plot mode 0 is written as stairs, for each spectrum but not for the reflection coefficient.
    const bool stairs = sw.PlotMode == 0;
    switch (row->Data) {
      case TData::Incident:
        return ExportSpectrumSeries(FileName, s.Incident.x, s.Incident.y, stairs);
      case TData::Reflected:
        return ExportSpectrumSeries(FileName, s.Reflected.x, s.Reflected.y, stairs);
      case TData::CrossModes:
        return ExportSpectrumSeries(FileName, s.CrossModes.x, s.CrossModes.y, stairs);
      case TData::Error:
        return ExportSpectrumSeries(FileName, s.Noise.x, s.Noise.y, stairs);
      // Reached by the reflection coefficient, the one kind of the spectra chart without a case
      // above.
      default: {
        // The gaps (NaN) of bins that no gauge pair resolves are left out of the file.
        TDynamicVector x, y;
        // x and y are dropped together so that the pairs stay matched: y values 0.4, NaN, 0.3
        // leave the first and third points.
        for (std::size_t i = 0; i < s.ReflCoef.Count(); ++i) {
          if (std::isnan(s.ReflCoef.y[i])) continue;
          x.push_back(s.ReflCoef.x[i]);
          y.push_back(s.ReflCoef.y[i]);
        }
        ExportSeries(FileName, x, y);
        return true;
      }
    }
  }
  // The series of the time chart (ComboBoxTimeDomainSelectDataFileChange).
  TTimeChartSwitches sw;
  // The non-linear setting is shared with the spectra, but the component boxes are the time
  // chart's own, so the two charts can export different components of one file.
  sw.NonLinearOptimized = w_.CheckBoxNonLinearOptimized->isChecked();
  sw.ShowPrimary = w_.CheckBoxTimeDomainShowPrimary->isChecked();
  sw.ShowBound = w_.CheckBoxTimeDomainShowBoundWaves->isChecked();
  sw.ShowPrimaryAndBound = w_.CheckBoxTimeDomainShowPrimaryAndBound->isChecked();
  sw.ShowFree = w_.CheckBoxTimeDomainShowFree->isChecked();
  TTimeChartSeries s;
  if (WaveTypeOf(in->WaveType) == TWaveType::Irregular && irr)
    s = IrregularTimeChartSeries(*in, *irr, sw);
  else if (WaveTypeOf(in->WaveType) == TWaveType::Regular && reg)
    s = RegularTimeChartSeries(*in, *reg, sw);
  else if (WaveTypeOf(in->WaveType) == TWaveType::Bichromatic && bi)
    s = BichromaticTimeChartSeries(*in, *bi, sw);
  if (!s.Ok) return false;
  // Cases that set this pointer share the write at the end; the others return by themselves, so it
  // is not null there.
  const TXYSeries* series = nullptr;
  switch (row->Data) {
    case TData::IncidentTime:
      series = &s.Incident;
      break;
    case TData::ReflectedTime:
      series = &s.Reflected;
      break;
    case TData::CrossModesTime:
      series = &s.CrossModes;
      break;
    case TData::TotalTime:
      series = &s.Total;
      break;
    case TData::ReflCoefTime:
      series = &s.ReflCoef;
      break;
    case TData::GF:
      series = &s.GF;
      break;
    // Written from the result array itself, not from the chart series in s.
    case TData::IndividualWaves:
      return ExportIndividualWaves(FileName, w_.ReflectionAnalysisIrregularResultsOutputArray,
                                   Entry);
    case TData::DistHm:
    case TData::DistHs: {
      // Checked again because the series of a regular or bichromatic file may be Ok with no
      // irregular record at this entry.
      if (!irr) return false;
      const TWaveHeightDistribution d =
          WaveHeightDistributionSeries(*irr, row->Data == TData::DistHm ? 0 : 1);
      // Only the measured distribution goes into the file, with heights relative to Hm for mode 0
      // and to Hs for mode 1.
      ExportSeries(FileName, d.Measured.x, d.Measured.y);
      return true;
    }
    // A spectrum kind under the time selector; the constructor makes no such pair.
    default:
      return false;
  }
  ExportSeries(FileName, series->x, series->y);
  return true;
}

void TFormReflectionMain::ExportDataforAllFilesClick() {
  // The dialog refers to this owner, so it is deleted before the owner goes out of scope. Its
  // parent, the window, would otherwise keep each dialog until the window itself is destroyed.
  TReflectionExportAllOwner owner(*this);
  auto* dialog = new TFormExportDataAllFiles(owner, this);
  ExecDialog(dialog);
  delete dialog;
}
