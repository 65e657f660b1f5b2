// Opening files between the Time Series Analysis window and the other components: a new window
// takes files handed over by another component's result table as wave elevations, and the
// selected rows of this window's tables open in a new Reflection Analysis or 3D Wave Analysis
// window. Nothing is run.
#include <QTreeWidgetItem>
#include <optional>

#include "analysis/shared/open_in.h"
#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "analysis/timeseries/forms/form_timeseries_tables.h"
#include "analysis/timeseries/timeseries_open_in.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

namespace {

// The selected rows of the table in its current order.
std::vector<TResultRow> SelectedRows(const TSortListView* ListView) {
  // Walks the rows by their place on screen, so the result follows the table's current sorting and
  // not the order in which the user clicked. With nothing selected the vector comes back empty,
  // and the callers leave that case to CheckOpenInRows.
  std::vector<TResultRow> rows;
  for (int r = 0; r < ListView->topLevelItemCount(); ++r) {
    const QTreeWidgetItem* item = ListView->topLevelItem(r);
    if (item->isSelected()) rows.push_back(TTimeSeriesResultTablesView::RowOfItem(item));
  }
  return rows;
}

// The rows of a multi-file component, or nothing after the refusal was shown.
std::optional<std::vector<TResultRow>> RowsToOpen(const TTimeSeriesRunModel& Model,
                                                  const TSortListView* ListView, bool Available) {
  // The selection is checked before the target, so a selection that cannot be opened is reported
  // as an error even when the target is not available. At most one message is shown per call.
  std::vector<TResultRow> rows = SelectedRows(ListView);
  const std::string check = CheckOpenInRows(Model, rows, false);
  if (!check.empty()) {
    UiPrompt().Tell(check, TPromptKind::Error);
    return std::nullopt;
  }
  if (!Available) {
    UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
    return std::nullopt;
  }
  return rows;
}

}  // namespace

// The hook is tested before the call and its result passed in as Available, so an unset hook ends
// in RowsToOpen with a message and is not invoked. The optional keeps a refusal apart from a list
// of rows.
void TFormTimeSeriesMain::OpenSelectedItemsInReflectionAnalysis(TSortListView* ListView) {
  const auto rows = RowsToOpen(Model, ListView, bool(OpenInReflectionAnalysisHook()));
  if (rows) OpenInReflectionAnalysisHook()(ReflectionHandOverOfRows(Model, *rows));
}

// RowsToOpen does not fit here because it passes false to CheckOpenInRows, while this target needs
// true. The order is the same: check the rows, then the hook, then build the hand-over from the
// model.
void TFormTimeSeriesMain::OpenSelectedItemsInFiltering(TSortListView* ListView) {
  const std::vector<TResultRow> rows = SelectedRows(ListView);
  const std::string check = CheckOpenInRows(Model, rows, true);
  if (!check.empty()) {
    UiPrompt().Tell(check, TPromptKind::Error);
    return;
  }
  if (!OpenInFilteringHook()) {
    UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
    return;
  }
  OpenInFilteringHook()(FilteringHandOverOfRows(Model, rows));
}

void TFormTimeSeriesMain::OpenSelectedItemsInPressureToElevation(TSortListView* ListView) {
  const auto rows = RowsToOpen(Model, ListView, bool(OpenInPressureToElevationHook()));
  if (rows) OpenInPressureToElevationHook()(PressureToElevationHandOverOfRows(Model, *rows));
}

// Like Filtering, this target has its rows checked with true, so the steps are written out here
// too. Each refusal returns before the hook is reached.
void TFormTimeSeriesMain::OpenSelectedItemsInShowSignal(TSortListView* ListView) {
  const std::vector<TResultRow> rows = SelectedRows(ListView);
  const std::string check = CheckOpenInRows(Model, rows, true);
  if (!check.empty()) {
    UiPrompt().Tell(check, TPromptKind::Error);
    return;
  }
  if (!OpenInShowSignalHook()) {
    UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
    return;
  }
  OpenInShowSignalHook()(ShowSignalHandOverOfRows(Model, rows));
}

void TFormTimeSeriesMain::OpenSelectedItemsIn3DWaveAnalysis(TSortListView* ListView) {
  const auto rows = RowsToOpen(Model, ListView, bool(OpenIn3DWaveAnalysisHook()));
  if (rows) OpenIn3DWaveAnalysisHook()(WaveAnalysis3DHandOverOfRows(Model, *rows));
}

void TFormTimeSeriesMain::PopUpFreqListViewOpenSelectedFileInReflectionAnalysisClick() {
  OpenSelectedItemsInReflectionAnalysis(ListViewFreqDomain);
}

void TFormTimeSeriesMain::PopUpTimeListViewOpenSelectedFileInReflectionAnalysisClick() {
  OpenSelectedItemsInReflectionAnalysis(ListViewTimeDomain);
}

void TFormTimeSeriesMain::PopUpFreqListViewOpenSelectedFileIn3DWaveAnalysisClick() {
  OpenSelectedItemsIn3DWaveAnalysis(ListViewFreqDomain);
}

void TFormTimeSeriesMain::PopUpTimeListViewOpenSelectedFileIn3DWaveAnalysisClick() {
  OpenSelectedItemsIn3DWaveAnalysis(ListViewTimeDomain);
}

// Replaces the window's file inputs with those handed over: first the data type, then the per-file
// lists, then the edits that show them, and last the panel. The lists run in parallel, so entry i
// of each belongs to file i and all must end with the same length.
void TFormTimeSeriesMain::TakeHandOver(const TTimeSeriesHandOver& H) {
  using C = TTimeSeriesControl;
  // An edit that has the focus loses it here, so its editingFinished comes before the lists are
  // replaced and cannot write old text over the new values.
  ButtonStartCalc->setFocus();
  // Only data type 1 selects pressure; any other value, 2 for instance, falls back to index 0.
  const bool pressure = H.DataType == 1;
  ComboBoxDataTypeToAnalyse->setCurrentIndex(pressure ? 1 : 0);
  // setCurrentIndex signals only when the index changes, so the direct call sets up the panel even
  // if the wanted type was already chosen.
  ComboBoxDataTypeToAnalyseChange();
  TTimeSeriesFileInputs& In = Model.Inputs;
  const std::size_t n = H.Files.size();
  In.NoDataFiles = static_cast<std::int32_t>(n);
  In.Files.clear();
  In.FilesTestParameters.clear();
  In.Gauge1ChannelNo.clear();
  In.Gauge1CalibFunction.clear();
  In.Offset.clear();
  In.WaterDepth.clear();
  In.SeaBedSlope.clear();
  In.SampleFreq.clear();
  In.LengthScale.clear();
  In.HeadLineNo.clear();
  In.PointsToSkipStart.clear();
  In.PointsToSkipEnd.clear();
  In.WavePeriod1.clear();
  In.WavePeriod2.clear();
  for (const TTimeSeriesHandOverFile& f : H.Files) {
    In.Files.push_back(f.FileName);
    In.FilesTestParameters.push_back(f.TestParameters);
    In.Gauge1ChannelNo.push_back(f.ChannelNo);
    In.Gauge1CalibFunction.push_back(f.CalibFunction);
    In.Offset.push_back(f.Offset);
    In.WaterDepth.push_back(f.WaterDepth);
    In.SeaBedSlope.push_back(f.SeaBedSlope);
    In.SampleFreq.push_back(f.SampleFreq);
    In.LengthScale.push_back(f.LengthScale);
    In.HeadLineNo.push_back(f.HeadLineNo);
    In.PointsToSkipStart.push_back(f.PointsToSkipStart);
    In.PointsToSkipEnd.push_back(f.PointsToSkipEnd);
    In.WavePeriod1.push_back(f.WavePeriod1);
    In.WavePeriod2.push_back(f.WavePeriod2);
  }
  // The list gets one default entry per file even without pressure data, which keeps its length
  // equal to NoDataFiles.
  In.ElevationPressure.assign(n, {});
  if (pressure)
    for (std::size_t i = 0; i < n; ++i) In.ElevationPressure[i] = H.Files[i].ElevationPressure;
  // Project texts belong to single files, so those of the previous list are dropped and each new
  // file starts with blank ones.
  for (TDynamicVectorString* v :
       {&In.ProjectInfoTitle, &In.ProjectInfoDrawnBy, &In.ProjectInfoDate, &In.ProjectInfoRemarks})
    v->assign(n, "");
  // The report range ends at the last file taken over: three files give 3, an empty hand-over
  // gives 0.
  In.ProjectReportRangeEnd = static_cast<std::int32_t>(n);
  // setText does not emit editingFinished, so filling the edits does not send their texts back
  // through handlers of that signal into the lists just stored.
  auto set = [this](C c, const std::string& t) { Edit(c)->setText(QString::fromStdString(t)); };
  set(C::EditDataFiles, H.EditDataFiles);
  set(C::EditNoHeadlines, H.EditNoHeadlines);
  set(C::EditSampleFreq, H.EditSampleFreq);
  set(C::EditLengthScale, H.EditLengthScale);
  set(C::EditPointsToSkipStart, H.EditPointsToSkipStart);
  set(C::EditPointsToSkipEnd, H.EditPointsToSkipEnd);
  set(C::EditRegularWavePeriod1, H.EditRegularWavePeriod1);
  set(C::EditRegularWavePeriod2, H.EditRegularWavePeriod2);
  // The hand-over brings ready texts for the edits above; from here on the texts are built from
  // the new lists, which therefore must be complete.
  ShowIntegerListsInEdit(In.Gauge1ChannelNo, Edit(C::EditGauge1CoulumnNo));
  ShowStringListsInEdit(In.Gauge1CalibFunction, Edit(C::EditGauge1CalibCoef));
  ShowFloatListsInEdit(In.Offset, Edit(C::EditOffset));
  ShowFloatListsInEdit(In.WaterDepth, Edit(C::EditWaterDepth));
  ShowFloatListsInEdit(In.SeaBedSlope, Edit(C::EditSeaBedSlope));
  if (pressure) {
    ShowFloatListsInEdit(In.ElevationPressure, Edit(C::EditElevationPressureTransducer));
    // setChecked does not emit clicked, so the click handler is called by hand to apply the new
    // state.
    CheckBoxAutomaticWaterDepth->setChecked(H.AutomaticWaterDepth);
    CheckBoxAutomaticWaterDepthClick();
  }
  ShowDetailsButtons();
  // The first call ran while the model still held the old files; this one sets up the panel with
  // the new lists in place.
  ComboBoxDataTypeToAnalyseChange();
}
