/*
 * Checks the time-domain helpers on run models filled by hand with just the arrays that each case
 * reads. The cases cover the mapping of a running entry number to file and channel, time steps
 * with and without down-sampling, the force and moment series with the attack point, and the texts
 * and switches of the display. The last one compares exceedance points with the inverted Rayleigh
 * formulas. Most cases also ask for missing rows, channels or files, where an empty answer is
 * expected.
 */
#include "analysis/timeseries/timeseries_chart_time.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TsTimeChart, EntriesMapToFileAndChannel) {
  TTimeSeriesRunModel m;
  m.Inputs.NoDataFiles = 2;
  m.Inputs.Gauge1ChannelNo = {{1, 2, 3}, {4, 5}};
  // Entries run through the channels of one file before the next: the first file has three, so
  // entry 3 is channel 0 of the second file.
  const std::pair<int, int> expected[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}};
  for (int n = 0; n < 5; ++n) {
    // Starting from -1 makes an output that was never written fail the comparison.
    std::int32_t f = -1, c = -1;
    GetFileNoAndChFromCalcNo(m, n, f, c);
    EXPECT_EQ(std::make_pair(f, c), expected[n]) << n;
  }
}

// One file with one channel. The wave type is left at its default, which must be the irregular
// code because only the irregular results are filled.
TTimeSeriesRunModel IrregularModel(bool down, double fd) {
  TTimeSeriesRunModel m;
  m.Choices.DataType = kDataTypeElevation;
  m.Results.TimeSeriesAnalysisResultsInputWaveElevationArray.resize(1);
  auto& in = m.Results.TimeSeriesAnalysisResultsInputWaveElevationArray[0];
  in.SampleFreq = 100;
  in.LengthScale = 4;
  in.EnableDownSampling = down;
  in.DownSamplingFrequency = fd;
  m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray.resize(1);
  m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[0].resize(1);
  auto& o = m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[0][0];
  o.EtaArray = {0.f, 1.f, 2.f};
  // Shorter than the elevations on purpose, to show that each series keeps its own length.
  o.GFArray = {0.5f, 0.5f};
  return m;
}

TEST(TsTimeChart, IrregularTimeStepsFollowTheDecimation) {
  struct Case {
    bool down;
    double fd;
    int D;
  } cases[] = {{true, 20, 5}, {true, 30, 4}, {false, 30, 1}};
  for (const auto& c : cases) {
    const auto m = IrregularModel(c.down, c.fd);
    ASSERT_TRUE(HasTimeDomainResult(m, 0, 0));
    const auto s = ElevationTimeSeries(m, 0, 0);
    ASSERT_TRUE(s.Ok);
    ASSERT_EQ(s.TimeSeries.Count(), 3u);
    // For D = 5 the third sample lies at 2 x 5 x 2 / 100 = 0.2 s.
    EXPECT_NEAR(s.TimeSeries.x[2], 2.0 * c.D * 2.0 / 100.0, 1e-12);  // sqrt(4) = 2
    EXPECT_EQ(s.GF.Count(), 2u);
  }
  auto m = IrregularModel(false, 0);
  EXPECT_FALSE(HasTimeDomainResult(m, 0, 1));
  EXPECT_FALSE(HasTimeDomainResult(m, 1, 0));
  // The channel record still exists here; without elevations it must count as no result.
  m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[0][0].EtaArray.clear();
  EXPECT_FALSE(HasTimeDomainResult(m, 0, 0));
}

TEST(TsTimeChart, ForceMomentFillAttackPointAndWaterLevel) {
  TTimeSeriesRunModel m;
  m.Choices.DataType = kDataTypeForcesAndMoments;
  m.Results.TimeSeriesAnalysisResultsInputForceMomentArray.resize(1);
  auto& in = m.Results.TimeSeriesAnalysisResultsInputForceMomentArray[0];
  in.SampleFreq = 10;
  in.LengthScale = 9;
  m.Results.TimeSeriesAnalysisResultsOutputForceMomentArray.resize(1);
  auto& o = m.Results.TimeSeriesAnalysisResultsOutputForceMomentArray[0];
  // The values hold a zero force, a tie for the largest force and a negative force, one for each
  // special path of the fill loop.
  o.TimeSeriesForceArray = {0.f, 2.f, 4.f, 4.f, -1.f};
  o.TimeSeriesMomentArray = {1.f, 3.f, 6.f, 8.f, 1.f};
  ASSERT_TRUE(HasTimeDomainResult(m, 0, 0));
  const auto s = ForceMomentTimeSeries(m, 0);
  ASSERT_TRUE(s.Ok);
  EXPECT_EQ(s.Force.Count(), 5u);
  EXPECT_NEAR(s.Force.x[1], 0.3, 1e-12);  // sqrt(9) / 10
  EXPECT_EQ(s.ForceArm.Count(), 4u);      // F = 0 has no attack point
  // The first largest force is at sample 2: A = 1.5.
  ASSERT_TRUE(s.AttackRange);
  EXPECT_DOUBLE_EQ(s.AttackMin, 1.5 - 9);
  EXPECT_DOUBLE_EQ(s.AttackMax, 1.5 + 9);
  const auto wl = WaterLevelLine(s.ForceArm, 0.5, 9);
  ASSERT_EQ(wl.Count(), 2u);
  // The line runs from the smallest to the largest force in the arm series, -1 to 4, whatever the
  // order of the samples.
  EXPECT_DOUBLE_EQ(wl.x[0], -1.0);
  EXPECT_DOUBLE_EQ(wl.x[1], 4.0);
  EXPECT_DOUBLE_EQ(wl.y[0], 4.5);
}

TEST(TsTimeChart, PresentationMarksAndPopup) {
  EXPECT_EQ(TimeGraphPresentation(kDataTypeForcesAndMoments, 0, 0, 0).Title,
            "Force and Moment Time Series");
  // Wave type 0 is the irregular code, so these calls reach the wave height graphs; the third
  // argument is the graph type and the last the axis.
  EXPECT_EQ(TimeGraphPresentation(kDataTypeElevation, 0, 0, 1).Bottom, "(H/Hs)²");
  EXPECT_TRUE(TimeGraphPresentation(kDataTypeElevation, 0, 1, 0).GridSizeVisible);
  EXPECT_TRUE(TimeGraphPresentation(kDataTypeRunUpDown, 0, 0, 0).PeakPaper);
  EXPECT_FALSE(TimeGraphPresentation(kDataTypeElevation, 1, 0, 0).GraphTypeVisible);
  EXPECT_TRUE(TimeGraphPresentation(kDataTypeForcesAndMoments, 0, 4, 0).WaterLevelVisible);
  // The second row lacks a time and row 2 does not exist; both must give an empty text.
  const TDynamicMatrix peaks = {{-12.345678, 1.23456789}, {1.0}};
  EXPECT_EQ(PeakMarkText("F = ", peaks, 0), "F = -12.35\rt = 1.23457");
  EXPECT_EQ(PeakMarkText("F = ", peaks, 1), "");
  EXPECT_EQ(PeakMarkText("F = ", peaks, 2), "");
  // The row starts with the period, then the height, so 0.125 is printed as H and 2.5 as T.
  EXPECT_EQ(WaveMarkText({{2.5, 0.125, 10.0, 7.0, -0.06, 0.065}}, 0),
            "H = 0.125\rT = 2.5\rWave No. = 7\rt = 10");
  EXPECT_TRUE(TimePopupVisibility(kDataTypeElevationFromPressure, 0, 0).AddDistribution);
  EXPECT_FALSE(TimePopupVisibility(kDataTypeElevation, 0, 1).AddDistribution);
  EXPECT_TRUE(TimePopupVisibility(kDataTypeForcesAndMoments, 0, 0).ForcePeaks);
  EXPECT_FALSE(TimePopupVisibility(kDataTypeForces, 0, 0).MomentItems);
}

}  // namespace

namespace {

// Rayleigh heights have closed forms: P = exp(-pi/4 (H/Hm)^2) and P = exp(-2 (H/Hs)^2).
TEST(TsTimeChart, IrregularExceedancePointsFollowTheRayleighClosedForm) {
  TTimeSeriesRunModel m;
  // The second file is left without channels for the look-up of file 1 below.
  m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray.resize(2);
  m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[0].resize(1);
  auto& o = m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[0][0];
  o.Statistics.Hm = 0.5;
  o.Statistics.Hs = 0.8;
  // Only the height in column 1 matters here: 0.2, 0.4, 0.6 and 0.8, in rising order.
  for (int i = 0; i < 4; ++i) o.ArrayWaveDistribution.push_back({1.0, 0.2 * (i + 1), 0, 0, 0, 0});
  struct Case {
    int axis;
    double ref;
    // The closed forms solved for the axis value: P = exp(-pi/4 x) gives x = -4/pi ln P, and P =
    // exp(-2x) gives x = -ln P / 2.
    double (*x)(double P);
  } cases[] = {{0, 0.5, [](double P) { return -4.0 / M_PI * std::log(P); }},
               {1, 0.8, [](double P) { return -std::log(P) / 2.0; }}};
  for (const auto& c : cases) {
    const auto d = IrregularExceedanceSeries(m, 0, 0, c.axis);
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->Measured.Count(), 4u);
    ASSERT_EQ(d->Rayleigh.Count(), 4u);
    for (int i = 0; i < 4; ++i) {
      // Dividing by N + 1 = 5 gives 0.8, 0.6, 0.4 and 0.2, so P never reaches 0 and the logarithm
      // stays finite.
      const double P = 1.0 - (i + 1) / 5.0;
      EXPECT_NEAR(d->Measured.y[i], 100.0 * P, 1e-12);
      // For the first wave on the Hm axis this is (0.2 / 0.5)² = 0.16.
      EXPECT_NEAR(d->Measured.x[i], std::pow(0.2 * (i + 1) / c.ref, 2), 1e-12);
      EXPECT_NEAR(d->Rayleigh.x[i], c.x(P), 1e-9) << c.axis << " " << i;
    }
    // This is 16.67 %, a little below the smallest plotted probability of 20 %.
    EXPECT_NEAR(d->LeftMin, 100.0 / 4.0 / 1.5, 1e-12);
  }
  // One wave: one point at 50 %, the axis from 66.67 %.
  o.ArrayWaveDistribution.resize(1);
  const auto one = IrregularExceedanceSeries(m, 0, 0, 0);
  ASSERT_EQ(one->Measured.Count(), 1u);
  EXPECT_NEAR(one->Measured.y[0], 50.0, 1e-12);
  EXPECT_NEAR(one->LeftMin, 66.6666666667, 1e-9);
  // Hm = 0 draws nothing but still gives the series; outside the array gives none.
  o.Statistics.Hm = 0.0;
  EXPECT_EQ(IrregularExceedanceSeries(m, 0, 0, 0)->Measured.Count(), 0u);
  EXPECT_FALSE(IrregularExceedanceSeries(m, 0, 1, 0).has_value());
  // File 1 exists but has no channel 0, while 5 and -1 lie outside the file array.
  EXPECT_FALSE(IrregularExceedanceSeries(m, 1, 0, 0).has_value());
  EXPECT_FALSE(IrregularExceedanceSeries(m, 5, 0, 0).has_value());
  EXPECT_FALSE(IrregularExceedanceSeries(m, -1, 0, 0).has_value());
}

}  // namespace
