#pragma once
// The chart series that several analysis windows draw without a chart: the points of one XY
// series, the measured and Rayleigh wave height distribution of a wave table, and the fixed
// labels of the exceedance axis.
#include <cstdint>
#include <vector>

#include "types/dynamic_arrays.h"

struct TXYSeries {
  TDynamicVector x, y;
  void Clear() {
    x.clear();
    y.clear();
  }
  void Add(double X, double Y) {
    x.push_back(X);
    y.push_back(Y);
  }
  std::size_t Count() const { return x.size(); }
};

// The measured and Rayleigh exceedance points of a wave table: x-axis 0 (H/Hm)^2 or 1 (H/Hs)^2,
// y the exceedance probability in per cent. Empty when the mean (or significant) height is not
// above 0 or there are no waves.
struct TWaveHeightDistribution {
  TXYSeries Measured, Rayleigh;
  double LeftMin = 0.0, LeftMax = 90.0, BottomMax = 0.0;
};
// From a wave table (rows ascending by height, height in the second value) and its mean
// and significant heights.
TWaveHeightDistribution WaveHeightDistributionOf(const TDynamicMatrix& Waves, double Hm, double Hs,
                                                 std::int32_t XAxis);

// The fixed labels of the exceedance axis (90, 50, 20, 10, 5, 2, 1, 0.5, 0.1, 0.01, 0.001),
// starting at the first not above AxisMax + 1.
std::vector<double> ExceedanceAxisLabels(double AxisMax);
