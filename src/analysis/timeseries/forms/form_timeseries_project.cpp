// The project of the time series window: what the window hands to the project writer, and how it
// applies a project that was read completely (or a newer one the user chose to keep in part).
#include <QSignalBlocker>
#include <array>
#include <utility>

#include "analysis/timeseries/forms/form_timeseries_freq_chart.h"
#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "analysis/timeseries/forms/form_timeseries_peak_papers.h"
#include "analysis/timeseries/forms/form_timeseries_time_chart.h"
#include "analysis/timeseries/timeseries_driver.h"
#include "analysis/timeseries/timeseries_result_rows.h"
#include "types/errors.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

namespace {

constexpr const char* kGraphPage = "Graph";

// The stored page number of a result page control: 1 the graph, 2 the table.
std::int32_t PageNo(const QTabWidget* Pages) {
  return Pages->tabText(Pages->currentIndex()) == kGraphPage ? 1 : 2;
}

// Selects the stored page; any other number leaves the page as it is.
void SetPageNo(QTabWidget* Pages, std::int32_t No) {
  if (No != 1 && No != 2) return;
  for (int i = 0; i < Pages->count(); ++i)
    if ((Pages->tabText(i) == kGraphPage) == (No == 1)) {
      Pages->setCurrentIndex(i);
      return;
    }
}

// Setting a combo box item runs no handler; the caller runs the handlers in their order.
void SetItem(QComboBox* Combo, std::int32_t Item) {
  const QSignalBlocker block(Combo);
  Combo->setCurrentIndex(Item);
}

void SetChecked(QCheckBox* Box, bool Checked) {
  const QSignalBlocker block(Box);
  Box->setChecked(Checked);
}

// The rows of file FileNo from its stored output records, without drawing a chart.
void RefillFile(TTimeSeriesRunModel& M, std::size_t FileNo) {
  const auto f = static_cast<std::int32_t>(FileNo);
  const TTimeSeriesResults& r = M.Results;
  switch (M.Choices.DataType) {
    case kDataTypeElevation:
    case kDataTypeElevationFromPressure:
      PrepareUserInterfaceForNewFileElevation(M, f);
      if (M.Choices.WaveType == kWaveTypeRegular)
        UpdateUserInterfaceRegularFromOutputRecordArrayElevation(
            M, f, r.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray[FileNo], false);
      else if (M.Choices.WaveType == kWaveTypeBichromatic)
        UpdateUserInterfaceBichromaticFromOutputRecordArrayElevation(
            M, f, r.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray[FileNo], false);
      else
        UpdateUserInterfaceIrregularFromOutputRecordArrayElevation(
            M, f, r.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[FileNo], false);
      break;
    case kDataTypeForces:
      PrepareUserInterfaceForNewFileForce(M, f);
      UpdateUserInterfaceFromOutputRecordArrayForce(
          M, f, r.TimeSeriesAnalysisResultsOutputForceArray[FileNo], false);
      break;
    case kDataTypeForcesAndMoments:
      PrepareUserInterfaceForNewFileForceMoment(M, f);
      UpdateUserInterfaceFromOutputRecordArrayForceMoment(
          M, f, r.TimeSeriesAnalysisResultsOutputForceMomentArray[FileNo], false);
      break;
    case kDataTypeRunUpDown:
      PrepareUserInterfaceForNewFileRunUpDown(M, f);
      UpdateUserInterfaceFromOutputRecordArrayRunUpDown(
          M, f, r.TimeSeriesAnalysisResultsOutputRunUpDownArray[FileNo], false);
      break;
    default:
      break;
  }
}

// The number of files with stored output records for the model's data type and wave type.
std::size_t StoredOutputFiles(const TTimeSeriesRunModel& M) {
  const TTimeSeriesResults& r = M.Results;
  switch (M.Choices.DataType) {
    case kDataTypeElevation:
    case kDataTypeElevationFromPressure:
      if (M.Choices.WaveType == kWaveTypeRegular)
        return r.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray.size();
      if (M.Choices.WaveType == kWaveTypeBichromatic)
        return r.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray.size();
      return r.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray.size();
    case kDataTypeForces:
      return r.TimeSeriesAnalysisResultsOutputForceArray.size();
    case kDataTypeForcesAndMoments:
      return r.TimeSeriesAnalysisResultsOutputForceMomentArray.size();
    case kDataTypeRunUpDown:
      return r.TimeSeriesAnalysisResultsOutputRunUpDownArray.size();
    default:
      return 0;
  }
}

}  // namespace

namespace {

std::vector<std::pair<float, float>> PointsOf(const TChartSeries* S) {
  std::vector<std::pair<float, float>> p;
  p.reserve(S->Count());
  for (std::size_t k = 0; k < S->Count(); ++k)
    p.emplace_back(static_cast<float>(S->XValues()[k]), static_cast<float>(S->YValues()[k]));
  return p;
}

void AppendPoints(TChartSeries* S, const std::vector<std::pair<float, float>>& P) {
  for (const auto& [x, y] : P) S->AddXY(x, y);
}

// The time chart's series in the order the project stores their switches.
std::array<TChartSeries*, 17> StoredTimeSeries(const TFormTimeSeriesTimeChart& C) {
  return {C.SeriesTimeSeries,
          C.SeriesTimeDomainIncidentProb,
          C.SeriesTimeDomainRayleigh,
          C.SeriesTimeDomainGlukhovskiy,
          C.SeriesTimeDomainBattjesAndGroenendijk,
          C.SeriesTimeDomainGF,
          C.SeriesTimeDomainTimeSeriesWaveModel,
          C.SeriesLineRundown,
          C.SeriesLineRunup,
          C.SeriesMinForce,
          C.SeriesMaxForce,
          C.SeriesMinMoment,
          C.SeriesMaxMoment,
          C.SeriesForceTimeSeries,
          C.SeriesMomentTimeSeries,
          C.Series1,
          C.Series2};
}

void SetItemIfStored(QComboBox* Box, std::int32_t Item) {
  if (Item < 0 || Item >= Box->count()) return;
  const QSignalBlocker block(Box);
  Box->setCurrentIndex(Item);
}

}  // namespace

void TFormTimeSeriesMain::StoreChartState() {
  TTimeSeriesDisplayState& d = ChartState;
  if (FreqChart && FreqChart->ChartFreqDomain->SeriesCount() >= 3) {
    TMarelogChart* c = FreqChart->ChartFreqDomain;
    d.SpectrumActive = c->Series(0)->Active();
    d.ErrorActive = c->Series(1)->Active();
    d.TargetActive = c->Series(2)->Active();
    d.TargetPoints = PointsOf(c->Series(2));
  }
  if (!TimeChart) return;
  const TFormTimeSeriesTimeChart& t = *TimeChart;
  d.TimeGraphType = t.ComboBoxTimeDomainGraphType->currentIndex();
  d.XAxisTimeDomain = t.ComboBoxXAxisTimeDomain->currentIndex();
  d.PlottingPaper = t.PeakPapers->ComboBoxPlottingPaper->currentIndex();
  d.ShowDistribution = t.PeakPapers->ComboBoxShowDistribution->currentIndex();
  d.AutomaticGridSize = t.CheckBoxTimeDomainAutomaticGridSize->isChecked();
  d.PeriodInc = t.EditTimeDomainPeriodInc->text().toStdString();
  d.HeightInc = t.EditTimeDomainHeightInc->text().toStdString();
  d.WL = t.CheckBoxWL->isChecked();
  d.WLForceAndMoments = t.EditWLForceAndMoments->text().toStdString();
  const auto series = StoredTimeSeries(t);
  for (std::size_t k = 0; k < series.size(); ++k) d.TimeSeriesActive[k] = series[k]->Active();
  d.GlukhovskiyPoints = PointsOf(t.SeriesTimeDomainGlukhovskiy);
  d.BattjesPoints = PointsOf(t.SeriesTimeDomainBattjesAndGroenendijk);
}

void TFormTimeSeriesMain::RefreshCharts() {
  const TTimeSeriesDisplayState& d = ChartState;
  // The stored switches, curves and choices first, as the file lists them; then each chart is
  // drawn for its stored entry, which sets up the series of the entry's graph.
  if (FreqChart && FreqChart->ChartFreqDomain->SeriesCount() >= 3) {
    TMarelogChart* c = FreqChart->ChartFreqDomain;
    c->Series(0)->SetActive(d.SpectrumActive);
    c->Series(2)->SetActive(d.TargetActive);
    AppendPoints(c->Series(2), d.TargetPoints);
    c->Series(1)->SetActive(d.ErrorActive);
    c->Series(1)->SetShowInLegend(d.ErrorActive);
  }
  if (TimeChart) {
    TFormTimeSeriesTimeChart& t = *TimeChart;
    SetItemIfStored(t.ComboBoxTimeDomainGraphType, d.TimeGraphType);
    SetItemIfStored(t.ComboBoxXAxisTimeDomain, d.XAxisTimeDomain);
    SetItemIfStored(t.PeakPapers->ComboBoxPlottingPaper, d.PlottingPaper);
    SetItemIfStored(t.PeakPapers->ComboBoxShowDistribution, d.ShowDistribution);
    {
      const QSignalBlocker b1(t.EditTimeDomainPeriodInc), b2(t.EditTimeDomainHeightInc),
          b3(t.EditWLForceAndMoments);
      t.EditTimeDomainPeriodInc->setText(QString::fromStdString(d.PeriodInc));
      t.EditTimeDomainHeightInc->setText(QString::fromStdString(d.HeightInc));
      t.EditWLForceAndMoments->setText(QString::fromStdString(d.WLForceAndMoments));
    }
    t.CheckBoxTimeDomainAutomaticGridSize->setChecked(d.AutomaticGridSize);
    t.CheckBoxTimeDomainAutomaticGridSizeClick();
    t.CheckBoxWL->setChecked(d.WL);
    t.CheckBoxWLClick();
    const auto series = StoredTimeSeries(t);
    for (std::size_t k = 0; k < series.size(); ++k) series[k]->SetActive(d.TimeSeriesActive[k]);
    AppendPoints(t.SeriesTimeDomainGlukhovskiy, d.GlukhovskiyPoints);
    AppendPoints(t.SeriesTimeDomainBattjesAndGroenendijk, d.BattjesPoints);
  }
  // With Start disabled the charts show no message about an entry whose analysis failed.
  const bool start = ButtonStartCalc->isEnabled();
  ButtonStartCalc->setEnabled(false);
  if (FreqChart && d.FreqShown && FreqChart->ComboBoxSpectraSelectDataFile->currentIndex() >= 0)
    FreqChart->ComboBoxSpectraSelectDataFileChange();
  if (TimeChart && d.TimeShown && TimeChart->ComboBoxTimedomainSelectDataFile->currentIndex() >= 0)
    TimeChart->ComboBoxTimeDomainSelectDataFileChange();
  ButtonStartCalc->setEnabled(start);
}

TTimeSeriesProject TFormTimeSeriesMain::ToProject(bool WithResults) {
  SyncChoices();
  ReadTexts();
  StoreChartState();
  TTimeSeriesProject p;
  p.Model.Options = Model.Options;
  p.Model.Inputs = Model.Inputs;
  p.Model.Choices = Model.Choices;
  p.Model.Choices.Calculating = false;
  if (WithResults) p.Model.Results = Model.Results;
  p.Edits = Texts;
  p.ShowExtraTimeSeriesPageInReports = ReportSwitches.ShowExtraTimeSeriesPageInReports;
  p.ShowBattjesDistInReports = ReportSwitches.ShowBattjesDistInReports;
  p.ShowGlukhovskyDistInReports = ReportSwitches.ShowGlukhovskyDistInReports;
  TTimeSeriesDisplayState& d = p.Display;
  d = ChartState;
  d.FreqShown = !GroupBoxOutputFreqDomainAnalysis->isHidden();
  d.TimeShown = !GroupBoxOutputTimeDomainAnalysis->isHidden();
  d.FreqPage = PageNo(PageControl1);
  d.TimePage = PageNo(PageControl2);
  d.FreqSortColumn = ListViewFreqDomain->SortColumn;
  d.FreqSortAscDesc = ListViewFreqDomain->SortColumnAscDesc;
  d.TimeSortColumn = ListViewTimeDomain->SortColumn;
  d.TimeSortAscDesc = ListViewTimeDomain->SortColumnAscDesc;
  p.ForceMomentSortColumn = ListViewFreqDomain->SortColumn;
  p.ForceMomentSortAscDesc = ListViewFreqDomain->SortColumnAscDesc;
  d.SpectraFile = Model.Tables.SpectraSelectDataFile.ItemIndex;
  d.TimeFile = Model.Tables.TimedomainSelectDataFile.ItemIndex;
  return p;
}

void TFormTimeSeriesMain::FromProject(TTimeSeriesProject P) {
  // The stored values stand as read: no exit handler re-applies an edit to the files while the
  // controls are set (that would take offsets and calibration functions from the channel tables
  // again, over the ones the project holds).
  applyingProject_ = true;
  struct TEnd {
    bool& flag;
    ~TEnd() { flag = false; }
  } end{applyingProject_};
  ButtonStartCalc->setFocus();
  const TTimeSeriesChoices& ch = P.Model.Choices;
  SetItem(ComboBoxDataTypeToAnalyse, ch.DataType);
  ComboBoxDataTypeToAnalyseChange();

  Model.Options = P.Model.Options;
  Model.Inputs = P.Model.Inputs;
  Model.Choices = ch;
  Model.Results = std::move(P.Model.Results);
  Model.Tables = TTimeSeriesTables{};
  ReportSwitches.ShowExtraTimeSeriesPageInReports = P.ShowExtraTimeSeriesPageInReports;
  ReportSwitches.ShowBattjesDistInReports = P.ShowBattjesDistInReports;
  ReportSwitches.ShowGlukhovskyDistInReports = P.ShowGlukhovskyDistInReports;

  SetItem(ComboBoxWaveType, ch.WaveType);
  ComboBoxWaveTypeChange();
  // The texts as typed; which edits are shown follows the combo boxes.
  const bool period1 = Texts.RegularWavePeriod1Visible, period2 = Texts.RegularWavePeriod2Visible;
  const bool depth = Texts.WaterDepthEnabled;
  Texts = P.Edits;
  Texts.RegularWavePeriod1Visible = period1;
  Texts.RegularWavePeriod2Visible = period2;
  Texts.WaterDepthEnabled = depth;
  Texts.DataFiles = ch.EditDataFiles;
  WriteTexts();
  SetChecked(CheckBoxAutomaticWaterDepth, ch.AutomaticWaterDepth);
  CheckBoxAutomaticWaterDepthClick();
  SetChecked(CheckBoxDynamicalAmpCorrection, ch.DynamicalAmpCorrection);
  CheckBoxDynamicalAmpCorrectionClick();
  // Again for the file count: the Details buttons of the data type's rows.
  ComboBoxDataTypeToAnalyseChange();
  SetItem(ComboBoxOffsetAdjustment, ch.OffsetAdjustment);
  SetItem(ComboBoxThresholdForce, ch.ThresholdForce);
  SetItem(ComboBoxThresholdMoments, ch.ThresholdMoments);
  ComboBoxOffsetAdjustmentChange();
  ComboBoxThresholdForceChange();
  ComboBoxThresholdMomentsChange();
  Model.Choices = ch;
  Model.Choices.Calculating = false;
  Edit(TTimeSeriesControl::EditGauge1CoulumnNo)
      ->setToolTip(QString::fromStdString(Gauge1ChannelHint(Model)));

  // The result tables from the stored records, without recalculation.
  ClearListViewsAndAddDefaultColumns(Model);
  const std::size_t files = StoredOutputFiles(Model);
  for (std::size_t f = 0; f < files; ++f) RefillFile(Model, f);
  for (const std::string& m : Model.Tables.Messages) UiPrompt().Tell(m, TPromptKind::Error);
  Model.Tables.Messages.clear();
  const TTimeSeriesDisplayState& d = P.Display;
  if (d.FreqShown && d.SpectraFile >= 0)
    Model.Tables.SpectraSelectDataFile.ItemIndex = d.SpectraFile;
  if (d.TimeShown && d.TimeFile >= 0) Model.Tables.TimedomainSelectDataFile.ItemIndex = d.TimeFile;
  const bool forceMoment = ch.DataType == kDataTypeForcesAndMoments;
  ListViewFreqDomain->SortColumn = forceMoment ? P.ForceMomentSortColumn : d.FreqSortColumn;
  ListViewFreqDomain->SortColumnAscDesc =
      forceMoment ? P.ForceMomentSortAscDesc : d.FreqSortAscDesc;
  ListViewTimeDomain->SortColumn = d.TimeSortColumn;
  ListViewTimeDomain->SortColumnAscDesc = d.TimeSortAscDesc;
  Model.Tables.FreqDomain.RefillRequested = true;
  Model.Tables.TimeDomain.RefillRequested = true;
  {
    // With Start disabled the charts drawn by the refill show no message about a stored entry
    // whose analysis failed.
    const bool start = ButtonStartCalc->isEnabled();
    ButtonStartCalc->setEnabled(false);
    RefillTables();
    ButtonStartCalc->setEnabled(start);
  }

  const TOutputBoxes boxes = OutputBoxesOf(Model);
  GroupBoxOutputFreqDomainAnalysis->setTitle(QString::fromStdString(boxes.FreqCaption));
  GroupBoxOutputTimeDomainAnalysis->setTitle(QString::fromStdString(boxes.TimeCaption));
  ShowOutputBoxes(d.FreqShown, d.TimeShown);
  if (forceMoment) PageControl1->setCurrentIndex(0);
  if (d.FreqShown && !forceMoment) SetPageNo(PageControl1, d.FreqPage);
  if (d.TimeShown) SetPageNo(PageControl2, d.TimePage);
  ChartState = d;
  if (d.FreqShown || d.TimeShown) UpdateMenuStartStopCalc(true);
  RefreshCharts();
}

bool TFormTimeSeriesMain::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (Running() || !ButtonStartCalc->isEnabled()) return false;
  // The input that has the focus is checked first; one that refuses its text keeps the focus and
  // nothing is saved.
  if (QWidget* f = focusWidget(); f && !ExitEdit(f)) return false;
  ButtonStartCalc->setFocus();
  // The result records are lent to the project for the write, not copied.
  TTimeSeriesProject p = ToProject(false);
  p.Model.Results = std::move(Model.Results);
  struct TGiveBack {
    TTimeSeriesResults& to;
    TTimeSeriesResults& from;
    ~TGiveBack() { to = std::move(from); }
  } giveBack{Model.Results, p.Model.Results};
  return SaveTimeSeriesProject(FileName, Format, p, ProjectState, UiPrompt());
}

TTimeSeriesOpenResult TFormTimeSeriesMain::OpenProject(const std::string& FileName,
                                                       std::int32_t Format) {
  ButtonStartCalc->setFocus();
  TTimeSeriesProject p = ToProject();
  const TTimeSeriesRebase rebase =
      RebaseFileName
          ? RebaseFileName
          : TTimeSeriesRebase([](const std::string&, const std::string& n) { return n; });
  const TTimeSeriesOpenResult r =
      OpenTimeSeriesProject(FileName, Format, p, ProjectState, UiPrompt(), rebase);
  if (r == TTimeSeriesOpenResult::Failed) {
    CloseWithoutSave = true;
    return r;
  }
  FromProject(std::move(p));
  return r;
}
