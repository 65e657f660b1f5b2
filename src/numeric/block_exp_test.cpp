#include "numeric/block_exp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

// Against the C library's exp: within 2 units in the last place over the whole range of
// normal results, and exactly its value at and beyond the ends (overflow, the subnormal range,
// zeros, infinities and NaN), in arrays whose lengths are not multiples of a vector's.
TEST(BlockExp, AgreesWithTheLibraryExp) {
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> wide(-708.0, 709.0), narrow(-1.0, 1.0);
  std::vector<double> x;
  for (int i = 0; i < 20000; ++i) x.push_back(i % 2 ? wide(gen) : narrow(gen));
  const double inf = std::numeric_limits<double>::infinity();
  for (double v :
       {0.0, -0.0, 1e-300, -1e-300, 0.5 * std::log(2.0), 708.0, 709.0, -708.0, 709.7, 709.79, 710.0,
        -708.5, -740.0, -745.2, -800.0, inf, -inf, std::numeric_limits<double>::quiet_NaN()})
    x.push_back(v);
  for (std::size_t length : {x.size(), x.size() - 1, std::size_t{3}, std::size_t{1}}) {
    std::vector<double> out(length);
    ExpBlock(x.data() + (x.size() - length), out.data(), length);
    for (std::size_t i = 0; i < length; ++i) {
      const double v = x[x.size() - length + i], want = std::exp(v);
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(out[i])) << v;
      } else if (!(v >= -708.0 && v <= 709.0)) {
        EXPECT_EQ(out[i], want) << v;
      } else {
        const double ulp = std::nextafter(want, inf) - want;
        EXPECT_LE(std::fabs(out[i] - want), 2.0 * ulp) << v;
      }
    }
  }
}
