/*
 * Offers the exports that suit the current data type and writes one of them for a chosen entry.
 * The menu action takes a snapshot of the chart settings, builds a TTimeSeriesExportAllOwner on
 * the model and hands it to the export dialog. The owner fixes its list of kinds when constructed;
 * WriteExport takes an index into that list, turns the entry number into a file and channel, and
 * picks the result by caption. Results that are absent end in false before a writer is called.
 * BuildExportAllCommand must run after the two charts exist, because it connects only those it
 * finds.
 */
#include "analysis/timeseries/forms/timeseries_export_all.h"

#include <algorithm>

#include "analysis/shared/chart_series.h"
#include "analysis/timeseries/forms/form_timeseries_freq_chart.h"
#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "analysis/timeseries/forms/form_timeseries_peak_papers.h"
#include "analysis/timeseries/forms/form_timeseries_time_chart.h"
#include "analysis/timeseries/timeseries_chart_frequency.h"
#include "analysis/timeseries/timeseries_chart_time.h"
#include "analysis/timeseries/timeseries_exports.h"

namespace {

// Selectors: the spectra chart's and the time chart's file selector.
constexpr std::int32_t kFreq = 0, kTime = 1;

// Caption is more than a label: the owner's constructor looks up the suffix by it and WriteExport
// branches on it. A renamed caption must be changed in all three places, or the kind falls through
// to the wrong branch.
struct TKindRow {
  const char* Caption;
  const char* Suffix;
};

// Every kind of the window with its suffix. "Individual Waves" has none: its entries carry the
// channel ("run1.dat Ch- 1"), so the name is never the data file's own.
const TKindRow kRows[] = {
    {"Spectrum", "Spectrum.dat"},
    {"Error Spectrum", "ErrorSpectrum.dat"},
    {"Time Series", "TimeSeries.dat"},
    {"Individual Waves", ""},
    {"Wave Height Distribution H/Hm", "WaveHeightDistHm.dat"},
    {"Wave Height Distribution H/Hs", "WaveHeightDistHs.dat"},
    {"Groupiness Factor", "GroupinessFactor.dat"},
    {"Minimum Peak Force", "MinimumPeakForceDist.dat"},
    {"Maximum Peak Force", "MaximumPeakForceDist.dat"},
    {"Individual Minimum Force Peaks", "IndividualMinPeakForces.dat"},
    {"Individual Maximum Force Peaks", "IndividualMaxPeakForces.dat"},
    {"Force Time Series", "ForceTimeSeries.dat"},
    {"Moment Time Series", "MomentTimeSeries.dat"},
    {"Minimum Peak Moment", "MinimumPeakMomentDist.dat"},
    {"Maximum Peak Moment", "MaximumPeakMomentDist.dat"},
    {"Individual Minimum Moment Peaks", "IndividualMinPeakMoments.dat"},
    {"Individual Maximum Moment Peaks", "IndividualMaxPeakMoments.dat"},
    {"Moment vs. Force", "MomentVsForce.dat"},
    {"Arm vs. Force", "ArmVsForce.dat"},
    {"Run-Up Distribution", "RunUpDist.dat"},
    {"Run-Down Distribution", "RunDownDist.dat"},
    {"Individual Run-Up Events", "RunUpEvent.dat"},
    {"Individual Run-Down Events", "RunDownEvent.dat"},
};

// Null means the caption has no row, which differs from the empty suffix of "Individual Waves".
// The captions added by the constructor all have a row.
const char* SuffixOf(const std::string& Caption) {
  for (const TKindRow& r : kRows)
    if (Caption == r.Caption) return r.Suffix;
  return nullptr;
}

// Gives null for a negative index or one past the end, so lookups of file and channel can be
// chained without separate size checks. The pointer refers into v and holds only while v is not
// resized.
template <typename V>
const typename V::value_type* At(const V& v, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? &v[static_cast<std::size_t>(i)]
                                                          : nullptr;
}

// Any value other than kFreq selects the time chart's entries.
const TFileSelector& SelectorOf(const TTimeSeriesRunModel& m, std::int32_t Selector) {
  return Selector == kFreq ? m.Tables.SpectraSelectDataFile : m.Tables.TimedomainSelectDataFile;
}

// The points of one side of a peak graph as drawn on the chosen paper.
TXYSeries PaperPoints(const TPeakSides& Sides, bool Min, const TTimeSeriesExportChartState& C) {
  const TPeakSide& side = Min ? Sides.MinSide : Sides.MaxSide;
  // Only the Weibull case fills these parameters, and it takes them by way of their texts, not
  // straight from the side. For other distributions the shift is computed with a default-built
  // value.
  TPeakParameters shown;
  if (C.Distribution == TShownDistribution::Weibull)
    shown = ReadBackParameters(side, StoredParameterTexts(side, C.Distribution, {}));
  return PeakPaperPoints(side, C.Paper, WeibullPaperShift(side, C.Distribution, shown));
}

}  // namespace

TTimeSeriesExportAllOwner::TTimeSeriesExportAllOwner(const TTimeSeriesRunModel& Model,
                                                     bool FreqShown, bool TimeShown,
                                                     const TTimeSeriesExportChartState& Chart)
    : m_(Model), chart_(Chart) {
  // The order of the add calls below sets the position of a kind in kinds_, which is the Kind
  // number WriteExport receives. A data type without a branch leaves the list empty.
  const std::int32_t D = m_.Choices.DataType;
  const bool irregular = m_.Choices.WaveType == kWaveTypeIrregular;
  const bool regular = m_.Choices.WaveType == kWaveTypeRegular;
  auto add = [&](std::initializer_list<const char*> captions, std::int32_t selector) {
    for (const char* c : captions) kinds_.push_back({c, SuffixOf(c), selector});
  };
  // Elevation is the only case that looks at the shown groups. Regular waves with both groups
  // shown give Spectrum, Error Spectrum and Time Series as kinds 0, 1 and 2; irregular waves give
  // Spectrum and four time domain kinds. A wave type that is neither gets Spectrum at most.
  if (D == kDataTypeElevation || D == kDataTypeElevationFromPressure) {
    if (FreqShown) add({"Spectrum"}, kFreq);
    if (TimeShown && regular) add({"Error Spectrum"}, kFreq);
    if (TimeShown && irregular)
      add({"Individual Waves", "Wave Height Distribution H/Hm", "Wave Height Distribution H/Hs",
           "Groupiness Factor"},
          kTime);
    if (TimeShown && regular) add({"Time Series"}, kTime);
  } else if (D == kDataTypeForces) {
    add({"Minimum Peak Force", "Maximum Peak Force", "Individual Minimum Force Peaks",
         "Individual Maximum Force Peaks"},
        kTime);
  } else if (D == kDataTypeForcesAndMoments) {
    add({"Force Time Series", "Moment Time Series", "Minimum Peak Force", "Maximum Peak Force",
         "Minimum Peak Moment", "Maximum Peak Moment", "Individual Minimum Force Peaks",
         "Individual Maximum Force Peaks", "Individual Minimum Moment Peaks",
         "Individual Maximum Moment Peaks", "Moment vs. Force", "Arm vs. Force"},
        kTime);
  } else if (D == kDataTypeRunUpDown) {
    add({"Run-Up Distribution", "Run-Down Distribution", "Individual Run-Up Events",
         "Individual Run-Down Events"},
        kTime);
  }
}

std::vector<TExportKind> TTimeSeriesExportAllOwner::ExportKinds() const { return kinds_; }

std::int32_t TTimeSeriesExportAllOwner::EntryCount(std::int32_t Selector) const {
  return static_cast<std::int32_t>(SelectorOf(m_, Selector).Items.size());
}

std::string TTimeSeriesExportAllOwner::EntryFileText(std::int32_t Selector,
                                                     std::int32_t Entry) const {
  const std::string* item = At(SelectorOf(m_, Selector).Items, Entry);
  std::string t = item ? *item : std::string();
  // A colon is not allowed in a Windows file name, so "run1.dat Ch: 1" becomes "run1.dat Ch- 1".
  // The replacement keeps the length, so the search goes on at p + 3. Other colons stay, and an
  // entry out of range gives an empty text.
  for (std::size_t p = t.find("Ch:"); p != std::string::npos; p = t.find("Ch:", p + 3))
    t[p + 2] = '-';
  return t;
}

// The selector is ignored: an entry number is read as a calculation number in both lists. The
// channel c is found as well but plays no part in the file name.
std::string TTimeSeriesExportAllOwner::EntryDataFile(std::int32_t, std::int32_t Entry) const {
  std::int32_t f = 0, c = 0;
  GetFileNoAndChFromCalcNo(m_, Entry, f, c);
  return DataFileNameOf(m_, f);
}

std::vector<std::string> TTimeSeriesExportAllOwner::DataFiles() const {
  std::vector<std::string> files(m_.Inputs.Files.begin(), m_.Inputs.Files.end());
  // With fewer than two data files the name in EditDataFiles is added to whatever Inputs.Files
  // holds.
  if (m_.Inputs.NoDataFiles < 2) files.push_back(m_.Choices.EditDataFiles);
  return files;
}

bool TTimeSeriesExportAllOwner::WriteExport(std::int32_t Kind, std::int32_t Entry,
                                            const std::filesystem::path& FileName) {
  const TExportKind* kind = At(kinds_, Kind);
  // Only a negative entry is stopped here; an entry too large has to be caught by the result
  // lookups further down.
  if (!kind || Entry < 0) return false;
  const std::string& k = kind->Caption;
  std::int32_t f = 0, c = 0;
  GetFileNoAndChFromCalcNo(m_, Entry, f, c);
  const auto& R = m_.Results;

  // Handled before the HasTimeDomainResult test, so a spectrum can be exported when there is no
  // time domain result. The wave type comes from the stored input of file f, not from the current
  // choices, and decides which result array is read.
  if (k == "Spectrum" || k == "Error Spectrum") {
    const auto* in = At(R.TimeSeriesAnalysisResultsInputWaveElevationArray, f);
    if (!in) return false;
    TTsFreqChartSeries s;
    if (in->WaveType == kWaveTypeIrregular) {
      const auto* file = At(R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, f);
      const auto* o = file ? At(*file, c) : nullptr;
      if (o) s = IrregularFreqChartPoints(*in, *o, chart_.SpectraPlotMode);
    } else if (in->WaveType == kWaveTypeRegular) {
      const auto* file = At(R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray, f);
      const auto* o = file ? At(*file, c) : nullptr;
      if (o) s = RegularFreqChartPoints(*in, *o);
    } else {
      const auto* file = At(R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray, f);
      const auto* o = file ? At(*file, c) : nullptr;
      if (o) s = BichromaticFreqChartPoints(*in, *o);
    }
    // When the file or channel has no output, s is still default-built, and this test relies on Ok
    // being false then.
    if (!s.Ok) return false;
    return ExportTimeSeriesSpectrum(FileName, k == "Spectrum" ? s.Spectrum : s.Error,
                                    EffectiveSpectraPlotMode(chart_.SpectraPlotMode, in->WaveType));
  }

  // Guards all the kinds below, which read time domain results.
  if (!HasTimeDomainResult(m_, f, c)) return false;
  // Takes the entry number itself, not f and c. True means that a matrix was found and passed to
  // the writer.
  auto matrix = [&](TResultMatrixKind m) {
    const TDynamicMatrix* x = SelectedResultMatrix(m_, Entry, m);
    if (!x) return false;
    ExportResultMatrix(FileName, x);
    return true;
  };
  auto series = [&](const TXYSeries& s) {
    ExportTimeChartSeries(FileName, s);
    return true;
  };
  if (k == "Time Series" || k == "Groupiness Factor") {
    const TTsTimeElevationSeries s = ElevationTimeSeries(m_, f, c);
    if (!s.Ok) return false;
    return series(k == "Time Series" ? s.TimeSeries : s.GF);
  }
  if (k == "Individual Waves") return matrix(TResultMatrixKind::IndividualWaves);
  if (k == "Wave Height Distribution H/Hm" || k == "Wave Height Distribution H/Hs") {
    const auto* file = At(R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, f);
    const auto* o = file ? At(*file, c) : nullptr;
    if (!o) return false;
    // The last argument selects the scaling: 0 for H/Hm and 1 for H/Hs. Only the Measured series
    // of the result is exported.
    return series(WaveHeightDistributionOf(o->ArrayWaveDistribution, o->Statistics.Hm,
                                           o->Statistics.Hs,
                                           k == "Wave Height Distribution H/Hm" ? 0 : 1)
                      .Measured);
  }
  if (k == "Individual Minimum Force Peaks") return matrix(TResultMatrixKind::MinForcePeaks);
  if (k == "Individual Maximum Force Peaks") return matrix(TResultMatrixKind::MaxForcePeaks);
  if (k == "Individual Minimum Moment Peaks") return matrix(TResultMatrixKind::MinMomentPeaks);
  if (k == "Individual Maximum Moment Peaks") return matrix(TResultMatrixKind::MaxMomentPeaks);
  if (k == "Individual Run-Up Events") return matrix(TResultMatrixKind::RunUpEvents);
  if (k == "Individual Run-Down Events") return matrix(TResultMatrixKind::RunDownEvents);
  if (k == "Force Time Series" || k == "Moment Time Series" || k == "Moment vs. Force" ||
      k == "Arm vs. Force") {
    // Takes no channel, since force and moment results are stored once per file. One call yields
    // all four series, and the caption picks one; the final branch is "Arm vs. Force".
    const TTsForceMomentSeries s = ForceMomentTimeSeries(m_, f);
    if (!s.Ok) return false;
    return series(k == "Force Time Series"    ? s.Force
                  : k == "Moment Time Series" ? s.Moment
                  : k == "Moment vs. Force"   ? s.ForceMoment
                                              : s.ForceArm);
  }
  // The peak distributions on the chosen paper.
  const bool min = k.rfind("Minimum", 0) == 0 || k == "Run-Down Distribution";
  // Six captions get this far: minimum and maximum peak force, minimum and maximum peak moment,
  // run-up and run-down. min is true for those that begin with "Minimum" and for run-down, so
  // run-up is read from MaxSide.
  TPeakSides sides;
  if (k == "Run-Up Distribution" || k == "Run-Down Distribution") {
    const auto* file = At(R.TimeSeriesAnalysisResultsOutputRunUpDownArray, f);
    const auto* o = file ? At(*file, c) : nullptr;
    if (o) sides = PeakSidesOfRunUpDown(*o);
  } else if (m_.Choices.DataType == kDataTypeForces) {
    const auto* file = At(R.TimeSeriesAnalysisResultsOutputForceArray, f);
    const auto* o = file ? At(*file, c) : nullptr;
    if (o) sides = PeakSidesOfForce(*o);
  } else {
    const auto* o = At(R.TimeSeriesAnalysisResultsOutputForceMomentArray, f);
    // The flag separates moment from force: it is true for "Minimum Peak Moment" and false for
    // "Minimum Peak Force".
    if (o) sides = PeakSidesOfForceMoment(*o, k.find("Moment") != std::string::npos);
  }
  if (!sides.Ok) return false;
  return series(PaperPoints(sides, min, chart_));
}

void TFormTimeSeriesMain::ExportDataforAllFilesClick() {
  // Keeps its default values when no ExportChartState callback has been set.
  TTimeSeriesExportChartState chart;
  if (ExportChartState) ExportChartState(chart);
  // isHidden tells whether the group itself was hidden, whereas isVisible would also be false when
  // a parent is not shown.
  TTimeSeriesExportAllOwner owner(Model, !GroupBoxOutputFreqDomainAnalysis->isHidden(),
                                  !GroupBoxOutputTimeDomainAnalysis->isHidden(), chart);
  auto* dialog = new TFormExportDataAllFiles(owner, this);
  ExecDialog(dialog);
  // The dialog is a child of this form and would otherwise live as long as the form does. It is
  // deleted here, while owner still exists.
  delete dialog;
}

void TFormTimeSeriesMain::BuildExportAllCommand() {
  ExportDataforAllFiles = new QAction("Export Data for All Files", this);
  ExportDataforAllFiles->setObjectName("ExportDataforAllFiles");
  connect(ExportDataforAllFiles, &QAction::triggered, this,
          &TFormTimeSeriesMain::ExportDataforAllFilesClick);
  // The command sits in the pop-up menus of both charts; the exported series follow their
  // current plot mode, paper and distribution.
  if (FreqChart) FreqChart->SetExportDataForAllFiles([this] { ExportDataforAllFilesClick(); });
  if (TimeChart) {
    connect(TimeChart->PopUpTimeChartExportDataForAllFiles, &QAction::triggered, this,
            &TFormTimeSeriesMain::ExportDataforAllFilesClick);
  }
  // The controls are read when the callback runs, at the click, so the export follows what is
  // selected then and not the state at set-up.
  ExportChartState = [this](TTimeSeriesExportChartState& c) {
    if (FreqChart) c.SpectraPlotMode = MainSpectraPlotMode();
    if (TimeChart && TimeChart->PeakPapers) {
      // The cast needs the combo box items in the order of the enum values. An index of -1, when
      // nothing is selected, becomes 0.
      c.Paper = static_cast<TPlotPaper>(
          std::clamp(TimeChart->PeakPapers->ComboBoxPlottingPaper->currentIndex(), 0, 2));
      c.Distribution = static_cast<TShownDistribution>(
          std::clamp(TimeChart->PeakPapers->ComboBoxShowDistribution->currentIndex(), 0, 3));
    }
  };
}
