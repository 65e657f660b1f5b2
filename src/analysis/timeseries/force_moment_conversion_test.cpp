#include "analysis/timeseries/force_moment_conversion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "types/errors.h"

namespace {

// A horizontal force F acting at level z gives the moment F (z - p) about level p, measured with
// the positive direction of transducer 1 above transducer 2.
struct TLoad {
  double F, z;
};

TEST(ForceMomentConversion, ForceAndMomentIdentities) {
  const TLoad loads[] = {{10.0, 2.0}, {-4.0, 0.5}, {3.0, -1.0}, {0.0, 0.0}};
  for (const auto& [pos1, pos2] : {std::pair{1.0, 0.2}, std::pair{0.2, 1.0}}) {
    TDynamicVector M1, M2;
    for (const TLoad& l : loads) {
      M1.push_back(l.F * (l.z - pos1));
      M2.push_back(l.F * (l.z - pos2));
    }
    const TDynamicVector m1 = M1, m2 = M2;
    TDynamicVector F = M1, M = M2;
    bool failed = false;
    CalcForceAndMomentFrom2MomentsMeas(F, M, pos1, pos2, 0.7, 1, failed);
    EXPECT_FALSE(failed);
    for (std::size_t i = 0; i < F.size(); ++i) {
      EXPECT_NEAR(F[i], (m1[i] - m2[i]) / std::fabs(pos1 - pos2), 1e-12);
      // Against the division formula wherever F0 is not zero.
      const double F0 = (m1[i] - m2[i]) / (pos1 - pos2);
      if (F0 != 0.0) {
        const double z = pos2 - m2[i] / F0;
        EXPECT_NEAR(M[i], F[i] * (0.7 - z), 1e-12);
      } else {
        EXPECT_EQ(M[i], (pos1 >= pos2 ? 1.0 : -1.0) * m2[i]);
      }
    }
    // Exchanging the transducers reverses force and moment.
    TDynamicVector F2 = m2, Mx = m1;
    CalcForceAndMomentFrom2MomentsMeas(F2, Mx, pos2, pos1, 0.7, 1, failed);
    for (std::size_t i = 0; i < F.size(); ++i) {
      EXPECT_NEAR(F2[i], -F[i], 1e-12);
      EXPECT_NEAR(Mx[i], -M[i], 1e-12);
    }
    // PosResults = Pos2 gives the measured moment (sign by the order of levels); direction -1
    // negates only the moment.
    TDynamicVector F3 = m1, M3 = m2;
    CalcForceAndMomentFrom2MomentsMeas(F3, M3, pos1, pos2, pos2, -1, failed);
    for (std::size_t i = 0; i < F.size(); ++i) {
      EXPECT_NEAR(F3[i], F[i], 1e-12);
      EXPECT_NEAR(M3[i], -(pos1 >= pos2 ? 1.0 : -1.0) * m2[i], 1e-12);
    }
  }
}

TEST(ForceMomentConversion, EqualMomentsPassEqualLevelsAndLengthsFail) {
  TDynamicVector M1{5.0, 2.0}, M2{5.0, 1.0};
  bool failed = false;
  CalcForceAndMomentFrom2MomentsMeas(M1, M2, 1.0, 0.0, 0.0, 1, failed);
  EXPECT_EQ(M1[0], 0.0);
  EXPECT_EQ(M2[0], 5.0);
  EXPECT_TRUE(std::isfinite(M2[1]));
  TDynamicVector A{1.0}, B{2.0};
  EXPECT_THROW(CalcForceAndMomentFrom2MomentsMeas(A, B, 1.0, 1.0, 0.0, 1, failed), EMarelogError);
  TDynamicVector C{1.0, 2.0};
  EXPECT_THROW(CalcForceAndMomentFrom2MomentsMeas(A, C, 1.0, 0.0, 0.0, 1, failed), EMarelogError);
  EXPECT_TRUE(failed);
}

}  // namespace
