#include "analysis/directional/array_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/directional/directional_test_sea.h"
#include "numeric/linear_wave_theory.h"
#include "types/number_text.h"

namespace {

using directional_test::Gauge;
constexpr double kPi = std::numbers::pi;

// A centre gauge and five on a circle of the given radius.
WaveGaugeRecordArray Star(double radius) {
  WaveGaugeRecordArray g{Gauge(0, 0.0, 0.0)};
  for (int i = 0; i < 5; ++i)
    g.push_back(Gauge(0, radius * std::cos(i * 0.4 * kPi), radius * std::sin(i * 0.4 * kPi)));
  return g;
}

TEST(SmallestGaugeSpacing, DistinctPointsOnly) {
  EXPECT_NEAR(SmallestGaugeSpacing(Star(1.5)), 1.5, 1e-12);  // centre to ring (ring: 1.76 m)
  EXPECT_NEAR(SmallestGaugeSpacing(directional_test::StarArray()), 0.4, 1e-12);
  const WaveGaugeRecordArray puv{Gauge(1, 0.2, 0.3, 0.4), Gauge(2, 0.2, 0.3, 0.4),
                                 Gauge(3, 0.2, 0.3, 0.4)};
  EXPECT_EQ(SmallestGaugeSpacing(puv), 0.0);
  // A point gauge beside an elevation gauge: the distance between the two points.
  WaveGaugeRecordArray mixed = puv;
  mixed.push_back(Gauge(0, 0.2 + 0.6, 0.3 + 0.8));
  EXPECT_NEAR(SmallestGaugeSpacing(mixed), 1.0, 1e-12);
}

TEST(IsPointDirectionalGauge, ElevationAndBothVelocitiesAtOnePoint) {
  struct TCase {
    WaveGaugeRecordArray Gauges;
    bool Point;
  } cases[] = {
      {{Gauge(1, 0, 0, 0.4), Gauge(2, 0, 0, 0.4), Gauge(3, 0, 0, 0.4)}, true},  // PUV
      {{Gauge(0, 0, 0), Gauge(2, 0, 0, 0.3), Gauge(3, 0, 0, 0.3)}, true},       // EUV
      {{Gauge(4, 0, 0, 0.3), Gauge(2, 0, 0, 0.3), Gauge(3, 0, 0, 0.3)}, true},  // WUV
      {{Gauge(1, 0, 0, 0.4), Gauge(2, 0, 0, 0.4)}, false},                      // no v
      {{Gauge(2, 0, 0, 0.4), Gauge(3, 0, 0, 0.4)}, false},                      // no elevation
      {{Gauge(1, 0, 0, 0.4), Gauge(2, 0, 0, 0.4), Gauge(3, 0.5, 0, 0.4)}, false},
      {{Gauge(0, 0, 0), Gauge(0, 0.5, 0), Gauge(0, 0, 0.5)}, false},
      {{}, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(IsPointDirectionalGauge(c.Gauges), c.Point) << c.Gauges.size() << " gauges";
}

TEST(AnalysedBand, TopOfTheBandHoldingNinetyFivePercent) {
  // Bins of 0.1 Hz: energy 1 in bins 3..12 and 0.2 in bin 20 (total 10.2): 95 % (9.69) is
  // reached at bin 12, the peak is the first of the largest bins.
  TDynamicVector e(32, 0.0);
  for (int m = 3; m <= 12; ++m) e[m] = 1.0;
  e[20] = 0.2;
  e[0] = 100.0;  // the mean, not used
  const TAnalysedBand b = AnalysedBand(e, 0.1);
  EXPECT_NEAR(b.TopFrequency, 1.2, 1e-12);
  EXPECT_NEAR(b.PeakFrequency, 0.3, 1e-12);
  // With 0.6 in bin 20 (total 10.6, 95 % = 10.07) the top is bin 20.
  e[20] = 0.6;
  EXPECT_NEAR(AnalysedBand(e, 0.1).TopFrequency, 2.0, 1e-12);
  EXPECT_EQ(AnalysedBand(TDynamicVector(8, 0.0), 0.1).TopFrequency, 0.0);
}

TEST(DirectionalAliasingCheck, BothWaysAroundHalfTheWaveLengths) {
  const double h = 0.5, fp = 0.65, top = 1.3;
  const double halfPeak = LinearWaveLength(1.0 / fp, h) / 2.0;
  const double halfTop = LinearWaveLength(1.0 / top, h) / 2.0;
  const TAnalysedBand band{top, fp};
  struct TCase {
    double Spacing;
    int Level;
    const char* Text;
  } cases[] = {
      {0.99 * halfTop, 0, ""},
      {1.01 * halfTop, 1, "exceeds half the shortest wave length of the analysed band"},
      {0.99 * halfPeak, 1, "the shorter waves are aliased into wrong directions."},
      {1.01 * halfPeak, 2, "the main wave energy is aliased into wrong directions."},
      {0.0, 0, ""},  // a point gauge
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Spacing);
    std::int32_t level = 0;
    std::string comments;
    DirectionalAliasingCheck(c.Spacing, band, h, level, comments);
    EXPECT_EQ(level, c.Level);
    if (c.Level == 0) {
      EXPECT_EQ(comments, "");
    } else {
      EXPECT_NE(comments.find(c.Text), std::string::npos) << comments;
    }
  }
  std::int32_t level = 0;
  std::string comments;
  DirectionalAliasingCheck(1.5, band, h, level, comments);
  EXPECT_EQ(comments,
            "The smallest gauge spacing (1.5 m) exceeds half the wave length at the peak "
            "frequency (" +
                FloatToStrGeneral(halfPeak, 3) +
                " m at 0.65 Hz): the main wave energy is aliased into wrong directions.");
}

}  // namespace
