/*
 * Carries two reflection files through BuildTimeSeriesHandOver into
 * TFormTimeSeriesMain::TakeHandOver, then checks both the model inputs and the text of the edit
 * fields. Values that agree between the files appear as they are, while a differing one is
 * replaced by a pointer to the details.
 */
#include <gtest/gtest.h>

#include "analysis/reflection/reflection_open_in.h"
#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

// Two reflection files of three gauges with different sample frequencies.
TEST(TimeSeriesTakeHandOver, TwoFilesGiveTheirOwnChannelsAndSeeDetailsWhereTheyDiffer) {
  TRecordingPrompt prompt;
  TReflectionInputs in;
  in.NoDataFiles = 2;
  in.FileNames = {"/d/a.dat", "/d/b.dat"};
  SizeReflectionInputs(in, 2);
  in.FilesTestParameters.resize(2);
  in.GaugeChannelNo = {{1, 2, 3}, {1, 2, 3}};
  in.GaugeCalibFunction = {{"1.0*X", "1.0*X", "2.0*X"}, {"1.0*X", "1.0*X", "2.0*X"}};
  // The sample frequencies differ, 100 against 50, so no single number fits the edit field and
  // "See Details" is expected there.
  in.SampleFreq = {100.0, 50.0};
  in.WaterDepth = {0.5, 0.5};
  in.SeaBedSlope = {0.02, 0.02};
  in.LengthScale = {1.0, 1.0};
  in.HeadLineNo = {0, 0};
  TReflectionAnalysisResultsInputArray records(2);
  // Both files share depth, slope and this coordinate, so both come to 0.46 and the depth field
  // can show one number.
  records[0].TimeDomainXCoord = 2.0;
  records[1].TimeDomainXCoord = 2.0;
  const TTimeSeriesHandOver h = BuildTimeSeriesHandOver(in, {0, 0, 1}, records);
  TFormTimeSeriesMain w;
  w.TakeHandOver(h);
  using C = TTimeSeriesControl;
  EXPECT_EQ(w.Model.Inputs.NoDataFiles, 2);
  EXPECT_EQ(w.Model.Inputs.Files, (TDynamicVectorString{"/d/a.dat", "/d/b.dat"}));
  EXPECT_EQ(w.Model.Inputs.Gauge1ChannelNo[1], (TDynamicVectorInteger{1, 2, 3}));
  EXPECT_EQ(w.Model.Inputs.ProjectReportRangeEnd, 2);
  EXPECT_EQ(w.ComboBoxDataTypeToAnalyse->currentIndex(), 0);
  EXPECT_EQ(w.Edit(C::EditDataFiles)->text(), "2 files selected");
  EXPECT_EQ(w.Edit(C::EditSampleFreq)->text(), "See Details");
  EXPECT_EQ(w.Edit(C::EditGauge1CoulumnNo)->text(), "1;2;3");
  EXPECT_EQ(w.Edit(C::EditGauge1CalibCoef)->text(), "1.0*X;1.0*X;2.0*X");
  // The depth at the time-domain output: 0.5 - 0.02 x 2.0 m.
  EXPECT_EQ(w.Edit(C::EditWaterDepth)->text(), "0.46");
  // The form is never shown here, so isVisible() would be false regardless; isHidden() still tells
  // whether the button itself was hidden.
  EXPECT_FALSE(w.DetailsButtons.at(C::EditSampleFreq)->isHidden());
}

}  // namespace
