// Opening files in the Time Series Analysis window from another component's result table: the
// new window takes the files with their per-file inputs as wave elevations; nothing is run.
#include "analysis/reflection/reflection_open_in.h"
#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "ui/forms/edit_controls.h"

void TFormTimeSeriesMain::TakeHandOver(const TTimeSeriesHandOver& H) {
  using C = TTimeSeriesControl;
  ButtonStartCalc->setFocus();
  ComboBoxDataTypeToAnalyse->setCurrentIndex(0);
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
  In.ElevationPressure.assign(n, {});
  for (TDynamicVectorString* v :
       {&In.ProjectInfoTitle, &In.ProjectInfoDrawnBy, &In.ProjectInfoDate, &In.ProjectInfoRemarks})
    v->assign(n, "");
  In.ProjectReportRangeEnd = static_cast<std::int32_t>(n);
  auto set = [this](C c, const std::string& t) { Edit(c)->setText(QString::fromStdString(t)); };
  set(C::EditDataFiles, H.EditDataFiles);
  set(C::EditNoHeadlines, H.EditNoHeadlines);
  set(C::EditSampleFreq, H.EditSampleFreq);
  set(C::EditLengthScale, H.EditLengthScale);
  set(C::EditPointsToSkipStart, H.EditPointsToSkipStart);
  set(C::EditPointsToSkipEnd, H.EditPointsToSkipEnd);
  set(C::EditRegularWavePeriod1, H.EditRegularWavePeriod1);
  set(C::EditRegularWavePeriod2, H.EditRegularWavePeriod2);
  ShowIntegerListsInEdit(In.Gauge1ChannelNo, Edit(C::EditGauge1CoulumnNo));
  ShowStringListsInEdit(In.Gauge1CalibFunction, Edit(C::EditGauge1CalibCoef));
  ShowFloatListsInEdit(In.Offset, Edit(C::EditOffset));
  ShowFloatListsInEdit(In.WaterDepth, Edit(C::EditWaterDepth));
  ShowFloatListsInEdit(In.SeaBedSlope, Edit(C::EditSeaBedSlope));
  ShowDetailsButtons();
  ComboBoxDataTypeToAnalyseChange();
}
