#include "analysis/reflection/irregular_time_domain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/reflection/reflection_test_support.h"
#include "types/errors.h"

namespace {

using reflection_test::TWaveField;

struct TSeries {
  std::int32_t n = 0;
  TDynamicVector i, iBand, r, rBand, c, iFree, rFree;
  std::int32_t level = -1;
  std::string comments;
};

TIrregularSeparationSettings Settings(double fs, double depth, const TDynamicVector& positions,
                                      double fp, double low, double top) {
  TIrregularSeparationSettings settings;
  settings.SampleFreq = fs;
  settings.WaterDepth = depth;
  settings.Positions = positions;
  settings.PeakFrequency = fp;
  settings.CutOffLowBound = low;
  settings.CutOffTopBound = top;
  return settings;
}

TSeries Separate(const TWaveField& w, const TDynamicVector& positions, std::int32_t n, double out,
                 double low, double top, bool allFrequencies = false) {
  TSeries s;
  std::atomic<bool> cancel{false};
  const auto rows = w.Records(positions, n);
  TIrregularSeparationSettings settings = Settings(w.SampleFreq, w.Depth, positions, 0.6, low, top);
  settings.OutputPosition = out;
  settings.BandpassOnlyForPeriodCalc = allFrequencies;
  TIrregularTimeDomainResult r;
  ReflectionAnalysisIrregularTimeDomain(settings, n, rows, r, cancel);
  s.n = r.NPoints;
  s.i = r.Etai;
  s.iBand = r.EtaiBand;
  s.r = r.Etar;
  s.rBand = r.EtarBand;
  s.c = r.EtaCrossModes;
  s.iFree = r.EtaiPrimaryOnly;
  s.rFree = r.EtarPrimaryOnly;
  s.level = r.Reliability;
  s.comments = r.Comments;
  return s;
}

TWaveField Field(double kr) {
  TWaveField w;
  w.BinBlock = 4096;
  w.Components = {
      {88, 0.03, 0.3}, {120, 0.04, 1.9}, {152, 0.035, -2.2}, {184, 0.025, 0.7}, {216, 0.02, 2.8}};
  w.Kr = kr;
  w.ReflectionPhase = -1.1;
  return w;
}

// The separated series at the output position are the known incident and reflected waves there,
// away from the tapered ends of the record.
TEST(ReflectionAnalysisIrregularTimeDomain, GivesTheIncidentSeriesBack) {
  // Two gauges 0.3 m apart resolve no wave below about 0.36 Hz (0.05 wave lengths): the taper
  // leakage into those bins counts as incident there, reflected part included, which a high
  // reflection makes visible.
  const struct {
    double kr;
    TDynamicVector positions;
    double worst, centre;
  } cases[] = {{0.0, {0.3}, 3e-4, 1.5e-4},
               {0.3, {0.3, 0.7}, 3e-4, 1.5e-4},
               {0.9, {0.3, 0.7}, 3e-4, 1.5e-4},
               {0.9, {0.3}, 1e-3, 4e-4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kr) + " with " + std::to_string(c.positions.size() + 1));
    const TWaveField w = Field(c.kr);
    const double out = 0.35;
    const TSeries s = Separate(w, c.positions, 4096, out, 0.0, 1e99);
    ASSERT_EQ(s.n, 4096);
    ASSERT_EQ(s.i.size(), 4096u);
    const int margin = 400;
    double worst = 0.0, centre = 0.0;
    for (int j = margin; j < s.n - margin; ++j) {
      if (j > 1500 && j < 2500) centre = std::max(centre, std::fabs(s.i[j] - w.Incident(out, j)));
      worst = std::max(worst, std::fabs(s.i[j] - w.Incident(out, j)));
      worst = std::max(worst, std::fabs(s.r[j] - w.Reflected(out, j)));
      worst = std::max(worst, std::fabs(s.iFree[j] - s.i[j]));
    }
    // Against amplitudes of 0.02..0.04 m: the end tapers leak a little energy into every bin, and
    // the separation of that leakage reaches into the record.
    EXPECT_LT(worst, c.worst);
    EXPECT_LT(centre, c.centre);
    if (c.positions.size() == 1) {
      for (double x : s.c) EXPECT_EQ(x, 0.0);
    }
    EXPECT_EQ(s.level, s.comments.empty() ? 0 : s.level);
  }
}

TEST(ReflectionAnalysisIrregularTimeDomain, BandSeriesHoldOnlyTheBand) {
  TWaveField w = Field(0.3);
  w.Components = {{120, 0.04, 1.9}};
  const double df = w.SampleFreq / w.BinBlock;
  // Every frequency is separated, but the only component lies above the band: the band series
  // are empty of it.
  const TSeries s = Separate(w, {0.3, 0.7}, 4096, 0.0, 10 * df, 50 * df, true);
  double band = 0.0, all = 0.0;
  for (int j = 500; j < 3500; ++j) {
    band = std::max(band, std::fabs(s.iBand[j]));
    all = std::max(all, std::fabs(s.i[j]));
  }
  EXPECT_LT(band, 0.01 * all);  // what the end tapers leak into the band
  EXPECT_NEAR(all, 0.04, 1e-3);
}

TEST(ReflectionAnalysisIrregularTimeDomain, ShortensToAnEvenLengthWithManyFactors) {
  const TWaveField w = Field(0.3);
  const TSeries s = Separate(w, {0.3, 0.7}, 4099, 0.0, 0.0, 1e99);
  EXPECT_EQ(s.n % 2, 0);
  EXPECT_LE(s.n, 4099);
  EXPECT_EQ(s.i.size(), static_cast<std::size_t>(s.n));
  TIrregularTimeDomainResult bad;
  std::atomic<bool> cancel{false};
  EXPECT_THROW(ReflectionAnalysisIrregularTimeDomain(Settings(20.0, 0.5, {0.3}, 0.0, 0.0, 1e99),
                                                     4096, w.Records({0.3}, 4096), bad, cancel),
               EMarelogError);
}

}  // namespace
