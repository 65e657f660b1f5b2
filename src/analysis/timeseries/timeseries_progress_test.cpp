/*
 * Checks the progress shares and the slot layout against values worked out by hand. The shares are
 * compared as doubles and again as rounded bar positions, so a changed weight and a changed
 * rounding both show up. No worker or window is needed.
 */
#include "analysis/timeseries/timeseries_progress.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TimeSeriesProgress, WeightsOfTheSteps) {
  TTimeSeriesOptions o;  // band-pass, frequency and time domain on
  // Reading done and half the band-pass give 1 + 3 * 0.5 = 2.5 of 15, about 16.7 percent.
  const double irregular = CalcProgressThisFileIrregularElevations(o, 1.0, 0.5, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(irregular, 2.5 / 15.0);
  EXPECT_EQ(ProgressBarPosition(irregular), 17);
  const double regular = CalcProgressThisFileRegularElevations(1.0, 0.5);
  EXPECT_DOUBLE_EQ(regular, 5.0 / 9.0);
  EXPECT_EQ(ProgressBarPosition(regular), 56);
  // The 0.7 must have no effect here; the sum is 1 + 6 * 0.25 = 2.5 of 7.
  const double forces = CalcProgressThisFileForces(o, 1.0, 0.7, 0.25);  // band-pass off
  EXPECT_DOUBLE_EQ(forces, 2.5 / 7.0);
  EXPECT_EQ(ProgressBarPosition(forces), 36);
  o.DoBandPassFiltRunUpDownDefault = true;
  EXPECT_DOUBLE_EQ(CalcProgressThisFileRunUp(o, 1.0, 1.0, 0.5), 7.0 / 10.0);
  o.DoBandPassFiltElevationDefault = false;
  o.DoFreqDomainAnalysisElevationDefault = false;
  EXPECT_DOUBLE_EQ(CalcProgressThisFileIrregularElevations(o, 1.0, 1.0, 1.0, 0.5), 5.0 / 9.0);
  // Ten files, four done, two running at one half: the total bar at 50.
  EXPECT_EQ(ProgressBarPosition((4 + 0.5 + 0.5) / 10.0), 50);
  EXPECT_EQ(ProgressBarPosition(NAN), 0);
}

TEST(TimeSeriesProgress, SlotLayoutAt758Pixels) {
  // One slot meets the upper limits of label and bar, 4 and 8 slots share the width freely, and 64
  // slots force the label to its minimum of 1.
  const struct {
    int slotCount, labelWidth, barWidth, step;
  } cases[] = {{1, 170, 150, 335}, {4, 99, 75, 189}, {8, 42, 37, 94}, {64, 1, 4, 11}};
  for (const auto& c : cases) {
    const auto layout = ArrangeCalcProgressBars(758, c.slotCount);
    ASSERT_EQ(layout.size(), static_cast<std::size_t>(c.slotCount));
    EXPECT_EQ(layout[0].LabelLeft, 5) << c.slotCount;
    EXPECT_EQ(layout[0].LabelWidth, c.labelWidth) << c.slotCount;
    EXPECT_EQ(layout[0].BarWidth, c.barWidth) << c.slotCount;
    EXPECT_EQ(layout[0].BarLeft, 10 + c.labelWidth) << c.slotCount;
    if (c.slotCount > 1) {
      EXPECT_EQ(layout[1].LabelLeft - layout[0].LabelLeft, c.step) << c.slotCount;
    }
  }
  // One slot: label from 5 to 175, bar from 180 to 330.
  const auto one = ArrangeCalcProgressBars(758, 1)[0];
  EXPECT_EQ(one.LabelLeft + one.LabelWidth, 175);
  EXPECT_EQ(one.BarLeft + one.BarWidth, 330);
  EXPECT_TRUE(ArrangeCalcProgressBars(758, 0).empty());
}

}  // namespace
