#include "types/wave_statistics.h"

#include <gtest/gtest.h>

#include "analysis/reflection/reflection_records.h"

namespace {

// Every member a distinct value: a member the store lists twice, skips or puts under the wrong
// name shows as a mismatch.
TWaveStatistics Distinct(double base) {
  TWaveStatistics s;
  double v = base;
#define MARELOG_FILL(name) s.name = static_cast<decltype(s.name)>(v += 1.0);
  MARELOG_WAVE_STATISTICS_MEMBERS(MARELOG_FILL)
#undef MARELOG_FILL
  return s;
}

template <class Rec>
void ExpectStored(const Rec& r, const TWaveStatistics& i, const TWaveStatistics& o) {
  EXPECT_EQ(r.Hm_I, i.Hm);
  EXPECT_EQ(r.Tm_I, i.Tm);
  EXPECT_EQ(r.Hs_I, i.Hs);
  EXPECT_EQ(r.T_H13_I, i.T_H13);
  EXPECT_EQ(r.Ts_I, i.Ts);
  EXPECT_EQ(r.Hmax_I, i.Hmax);
  EXPECT_EQ(r.THmax_I, i.THmax);
  EXPECT_EQ(r.H_1_10_I, i.H_1_10);
  EXPECT_EQ(r.H_1_1000_I, i.H_1_1000);
  EXPECT_EQ(r.H_0_1procent_I, i.H_0_1procent);
  EXPECT_EQ(r.H_10procent_I, i.H_10procent);
  EXPECT_EQ(r.GFTimeDomain_I, i.GFTimeDomain);
  EXPECT_EQ(r.eta_RMS_I, i.eta_RMS);
  EXPECT_EQ(r.Atiltness_beta3_I, i.Atiltness_beta3);
  EXPECT_EQ(r.EtaMin_I, i.EtaMin);
  EXPECT_EQ(r.EtaMax_I, i.EtaMax);
  EXPECT_EQ(r.NumOfWaves_I, i.NumOfWaves);
  EXPECT_EQ(r.Hm_R, o.Hm);
  EXPECT_EQ(r.H_1_20_R, o.H_1_20);
  EXPECT_EQ(r.H_5procent_R, o.H_5procent);
  EXPECT_EQ(r.Skewness_beta1_R, o.Skewness_beta1);
  EXPECT_EQ(r.Kutosis_beta2_R, o.Kutosis_beta2);
  EXPECT_EQ(r.EtaMax_R, o.EtaMax);
  EXPECT_EQ(r.NumOfWaves_R, o.NumOfWaves);
}

// The incident and reflected blocks land in their own suffixed fields of both records that carry
// them, and nothing of one direction reaches the other.
TEST(StoreWaveStatistics, EachDirectionFillsItsOwnFields) {
  const TWaveStatistics incident = Distinct(0.0), reflected = Distinct(100.0);
  TReflectionAnalysisIrregularResultsOutputRecord irregular;
  StoreWaveStatisticsI(incident, irregular);
  StoreWaveStatisticsR(reflected, irregular);
  ExpectStored(irregular, incident, reflected);
  TReflectionAnalysisBichromaticResultsOutputRecord bichromatic;
  StoreWaveStatisticsR(reflected, bichromatic);
  StoreWaveStatisticsI(incident, bichromatic);
  ExpectStored(bichromatic, incident, reflected);
  EXPECT_EQ(irregular.H_1_50_I, 10.0);
  EXPECT_EQ(irregular.H_1_50_R, 110.0);
}

}  // namespace
