/*
 * Checks that the vector and matrix helpers compare by floating-point equality and notice
 * differing lengths, and that copying replaces what the target held.
 */
#include "types/dynamic_arrays.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DynamicArrays, CompareRules) {
  EXPECT_TRUE(CompareDynamicVector({}, {}));
  EXPECT_FALSE(CompareDynamicVector({}, {0.0}));
  EXPECT_TRUE(CompareDynamicVector({0.0}, {-0.0}));
  const TDynamicVector withNaN{1.0, std::nan("")};
  TDynamicVector copy;
  // NaN equals nothing, itself included, so even a faithful copy compares unequal.
  CopyDynamicVector(withNaN, copy);
  EXPECT_FALSE(CompareDynamicVector(withNaN, copy));

  const TDynamicMatrix a{{1}, {2}, {3, 4}};
  const TDynamicMatrix b{{1}, {2}, {3}};
  EXPECT_FALSE(CompareDynamicMatrix(a, b));
  EXPECT_TRUE(CompareDynamicMatrix(a, a));
  EXPECT_FALSE(CompareDynamicVectorString({"abc"}, {"ABC"}));
}

TEST(DynamicArrays, CopyKeepsRowLengthsAndWidensExactly) {
  const TDynamicMatrix m{{1, 2, 3}, {}, {1, 2, 3, 4, 5}};
  // Starts non-empty so that leftovers would show: an appended first row would have four elements,
  // not three.
  TDynamicMatrix out{{9}};
  CopyDynamicMatrix(m, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].size(), 3u);
  EXPECT_EQ(out[1].size(), 0u);
  EXPECT_EQ(out[2].size(), 5u);

  TDynamicVector wide;
  CopyDynamicVectorSingleToDouble({0.1f}, wide);
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0], 0.100000001490116119384765625);

  TDynamicVector self{1, 2};
  // A copy that cleared its target before reading the source would lose both elements here.
  CopyDynamicVector(self, self);
  EXPECT_EQ(self, (TDynamicVector{1, 2}));
}
