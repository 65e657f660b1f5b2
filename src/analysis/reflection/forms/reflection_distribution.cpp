// The Reflection Analysis window as owner of the add-distribution dialog: the file shown in the
// time chart, the depth at the position of the time-domain output, the incident wave heights and
// the two curve series of the wave height distribution.
#include "analysis/reflection/forms/form_reflection_main.h"
#include "analysis/reflection/reflection_charts_series.h"
#include "presentation/distribution_curves.h"
#include "types/mode_codes.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/forms/add_distribution_dialog.h"

namespace {

// Answers the dialog's questions from the window's selectors and result arrays at the moment of
// each call; it keeps no copy, only a pointer to the window, which must outlive it.
class TReflectionDistributionOwner : public TDistributionOwner {
 public:
  explicit TReflectionDistributionOwner(TFormReflectionMain* F) : f_(F) {}

  // Fills the entry as far as the data reaches: without an input record for the selected file,
  // only the index and perhaps the file name are set.
  TDistributionEntry DistributionEntry() const override {
    TDistributionEntry e;
    e.Index = f_->ComboBoxTimedomainSelectDataFile->currentIndex();
    const std::size_t i = static_cast<std::size_t>(e.Index);
    // With nothing selected currentIndex() is -1 and i has wrapped to a huge number, so leave
    // before i is used.
    if (e.Index < 0) return e;
    if (i < f_->Inputs.FileNames.size()) e.FileName = f_->Inputs.FileNames[i];
    if (i >= f_->ReflectionAnalysisResultsInputArray.size()) return e;
    const TReflectionAnalysisResultsInputRecord& in = f_->ReflectionAnalysisResultsInputArray[i];
    // Hm0 comes from the incident spectrum, so it is left unset when the file had no
    // frequency-domain analysis.
    if (in.DoFreqDomainAnalysis && i < f_->ReflectionAnalysisIrregularResultsOutputArray.size())
      e.Hm0 = FloatToStrGeneral(f_->ReflectionAnalysisIrregularResultsOutputArray[i].SpectralI.Hm0);
    // A depth of 0.5 with slope 0.02 at x = 2 gives 0.46 at the output position; a length scale of
    // 10 makes the entry 4.6.
    e.WaterDepth = FloatToStrGeneral(
        ReflectionDepthAtOutput(in.WaterDepth, in.SeaBedSlope, in.TimeDomainXCoord) *
        in.LengthScale);
    e.Slope = FloatToStrGeneral(in.SeaBedSlope);
    return e;
  }

  // Hm and Hs are written only when the result is true. No selection, an index past either array
  // or waves that are not irregular give false.
  bool DistributionHeights(std::int32_t Index, double& Hm, double& Hs) const override {
    const std::size_t i = static_cast<std::size_t>(Index);
    if (Index < 0 || i >= f_->ReflectionAnalysisResultsInputArray.size() ||
        WaveTypeOf(f_->ReflectionAnalysisResultsInputArray[i].WaveType) != TWaveType::Irregular ||
        i >= f_->ReflectionAnalysisIrregularResultsOutputArray.size())
      return false;
    Hm = f_->ReflectionAnalysisIrregularResultsOutputArray[i].StatisticsI.Hm;
    Hs = f_->ReflectionAnalysisIrregularResultsOutputArray[i].StatisticsI.Hs;
    return true;
  }

  std::int32_t DistributionXAxis() const override {
    return f_->ComboBoxXAxisTimeDomain->currentIndex();
  }

  // Series 7 and 8 of the time chart.
  TChartSeries* DistributionSeries(std::int32_t Kind) override {
    return f_->ChartTimeDomain->Series(Kind == kDistributionBattjesGroenendijk ? 8 : 7);
  }

  void DistributionSeriesChanged() override { f_->ChartTimeDomain->Refresh(); }

 private:
  TFormReflectionMain* f_;
};

}  // namespace

void TFormReflectionMain::PopUpTimeChartAddDistributionFunctionClick() {
  // The dialog holds a pointer to the owner, so the owner is declared first and destroyed last.
  // Both live on the stack: ExecDialog has to finish with the dialog before it returns.
  TReflectionDistributionOwner owner(this);
  TFormAddWaveHeightDistributionFunction dialog(&owner, this);
  ExecDialog(&dialog);
}
