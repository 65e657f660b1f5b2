#include "numeric/zero_crossing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "numeric/statistics.h"
#include "types/errors.h"

namespace {

// The columns of a row of the waves (period, height, crest time, number, trough, crest).
constexpr int kWaveColumns = 6;

inline bool IsDownCrossing(const TDynamicVector& c, std::size_t i) {
  return c[i] >= 0.0 && c[i + 1] < 0.0;
}

void CheckSampleFreq(double sampleFreq) {
  if (!(sampleFreq > 0.0) || !std::isfinite(sampleFreq)) {
    throw EMarelogError("The sample frequency must be greater than 0");
  }
}

void CheckSameLength(const TDynamicVector& heights, const TDynamicVector& crossing) {
  if (heights.size() != crossing.size()) {
    throw EMarelogError(
        "The series of the wave heights and of the zero-crossings must have the same length");
  }
}

// Index i of the first pair (i, i+1) that crosses zero downwards, searching i < limit.
bool FirstDownCrossing(const TDynamicVector& c, std::size_t limit, std::size_t& i) {
  for (i = 0; i < limit; ++i) {
    if (IsDownCrossing(c, i)) return true;
  }
  return false;
}

}  // namespace

void TimeDerivative(double SampleFreq, const TDynamicVector& X, TDynamicVector& D) {
  const std::size_t n = X.size();
  if (n < 2) throw EMarelogError("A time derivative needs at least two samples");
  D.assign(n, 0.0);
  D[0] = SampleFreq * (X[1] - X[0]);
  D[n - 1] = SampleFreq * (X[n - 1] - X[n - 2]);
  for (std::size_t i = 1; i + 1 < n; ++i) D[i] = SampleFreq * (X[i + 1] - X[i - 1]) / 2.0;
}

void CalcElevationStatistics(double SampleFreq, const TDynamicVector& Eta, double& EtaMin,
                             double& EtaMax, double& Eta_RMS, double& Skewness_beta1,
                             double& Kutosis_beta2, double& Atiltness_beta3) {
  const std::size_t n = Eta.size();
  if (n < 2) throw EMarelogError("The elevation statistics need at least two samples");
  const double dn = static_cast<double>(n);

  // The time derivative of TimeDerivative, sample by sample without an array of it; two passes
  // over the elevation: the sums for both means, then the central moments of both. Every sum
  // runs over the samples in order, as separate passes would.
  const double* x = Eta.data();
  const auto derivative = [x, n, SampleFreq](std::size_t i) {
    if (i == 0) return SampleFreq * (x[1] - x[0]);
    if (i == n - 1) return SampleFreq * (x[n - 1] - x[n - 2]);
    return SampleFreq * (x[i + 1] - x[i - 1]) / 2.0;
  };
  double md = 0.0, sum = 0.0;
  md += derivative(0);
  sum += x[0];
  for (std::size_t i = 1; i + 1 < n; ++i) {
    md += SampleFreq * (x[i + 1] - x[i - 1]) / 2.0;
    sum += x[i];
  }
  md += derivative(n - 1);
  sum += x[n - 1];
  md /= dn;
  // VectorMean's division by its int count.
  const double m = sum / static_cast<int>(n);
  double q2 = 0.0, q3 = 0.0;
  EtaMin = 1e99;
  EtaMax = -1e99;
  double s2 = 0.0, s3 = 0.0, s4 = 0.0;
  const auto add = [&](double dv, double v) {
    const double e = dv - md;
    q2 += e * e;
    q3 += e * e * e;
    if (v < EtaMin) EtaMin = v;
    if (v > EtaMax) EtaMax = v;
    const double ev = v - m;
    const double e2 = ev * ev;
    s2 += e2;
    s3 += e2 * ev;
    s4 += e2 * e2;
  };
  add(derivative(0), x[0]);
  for (std::size_t i = 1; i + 1 < n; ++i) add(SampleFreq * (x[i + 1] - x[i - 1]) / 2.0, x[i]);
  add(derivative(n - 1), x[n - 1]);
  q2 /= dn;
  q3 /= dn;
  // A derivative without variance (a straight line) has no skewness.
  Atiltness_beta3 = q2 > 0.0 ? q3 / std::pow(q2, 1.5) : 0.0;
  Eta_RMS = std::sqrt(s2 / dn);
  if (Eta_RMS > 0.0) {
    Skewness_beta1 = s3 / (dn * Eta_RMS * Eta_RMS * Eta_RMS);
    Kutosis_beta2 = s4 / (dn * Eta_RMS * Eta_RMS * Eta_RMS * Eta_RMS);
  } else {
    Skewness_beta1 = 0.0;
    Kutosis_beta2 = 0.0;
  }
  if (!std::isfinite(Eta_RMS) || !std::isfinite(Skewness_beta1) || !std::isfinite(Kutosis_beta2) ||
      !std::isfinite(Atiltness_beta3)) {
    throw EMarelogError("The elevation statistics are not finite numbers");
  }
}

void FindPointsToSkipStart(const TDynamicVector& Heights, const TDynamicVector& Crossing,
                           int MinSamples, int MaxSamples, double MinHeight, int& PointsToSkipStart,
                           bool& Cancel) {
  CheckSameLength(Heights, Crossing);
  PointsToSkipStart = 0;
  const std::size_t n = Crossing.size();
  if (n < 3) return;
  std::size_t first = 0;
  if (!FirstDownCrossing(Crossing, n - 2, first)) return;

  std::size_t prev = first + 1;  // crossing index that starts the current wave
  std::size_t earlier = prev;    // crossing index that started the previous wave
  bool previousValid = false;
  double hi = 0.0, lo = 0.0;
  for (std::size_t i = first + 2; i + 1 < n && !Cancel; ++i) {
    const double h = Heights[i - 1];
    if (h > hi) hi = h;
    if (h < lo) lo = h;
    if (Crossing[i - 1] >= 0.0 && Crossing[i] < 0.0) {
      const std::size_t length = i - prev;
      const bool valid = hi - lo > MinHeight && static_cast<long long>(length) > MinSamples &&
                         static_cast<long long>(length) < MaxSamples;
      if (valid && previousValid) {
        // The skipped part ends just before the last sample at or above zero before the earlier
        // of the two waves.
        PointsToSkipStart = static_cast<int>(earlier - 1);
        return;
      }
      previousValid = valid;
      earlier = prev;
      prev = i;
      hi = lo = 0.0;
    }
  }
}

void FindPointsToSkipEnd(const TDynamicVector& Heights, const TDynamicVector& Crossing,
                         int MinSamples, int MaxSamples, double MinHeight, int& PointsToSkipEnd,
                         bool& Cancel) {
  CheckSameLength(Heights, Crossing);
  PointsToSkipEnd = 0;
  const std::size_t n = Crossing.size();
  if (n < 3) return;
  // The last crossing, testing the pairs (n-3, n-2) downwards.
  std::size_t next = 0;  // crossing index that ends the current wave
  bool found = false;
  for (std::size_t j = n - 2; j-- > 0;) {
    if (IsDownCrossing(Crossing, j)) {
      next = j + 1;
      found = true;
      break;
    }
  }
  if (!found) return;

  std::size_t later = next;  // crossing index that ended the wave found before (later in time)
  bool laterValid = false;
  double hi = 0.0, lo = 0.0;
  for (std::size_t i = next - 1; i >= 1 && !Cancel; --i) {
    const double h = Heights[i];
    if (h > hi) hi = h;
    if (h < lo) lo = h;
    if (Crossing[i - 1] >= 0.0 && Crossing[i] < 0.0) {
      const std::size_t length = next - i;
      const bool valid = hi - lo > MinHeight && static_cast<long long>(length) > MinSamples &&
                         static_cast<long long>(length) < MaxSamples;
      if (valid && laterValid) {
        PointsToSkipEnd = static_cast<int>(n - 1 - later);
        return;
      }
      laterValid = valid;
      later = next;
      next = i;
      hi = lo = 0.0;
    }
  }
}

namespace {

// The waves between the zero-down-crossings of Crossing, with crest and trough from Heights: a
// wave not longer than MinSamples samples is merged with the next one. wave(p, p0, crest,
// trough, crestTime) is called for each, p0 and p the interpolated crossings (in samples) that
// start and end it. False when cancelled.
template <class OnWave>
bool ForEachDownCrossingWave(const TDynamicVector& Heights, const TDynamicVector& Crossing,
                             double SampleFreq, int MinSamples, const bool& Cancel, OnWave wave) {
  const std::size_t n = Crossing.size();
  // A crossing is never closer to itself than zero samples: a negative minimum would let the
  // starting crossing end a wave of length 0.
  const double minSamples = std::max(MinSamples, 0);
  std::size_t first = 0;
  if (n < 2 || !FirstDownCrossing(Crossing, n - 1, first)) return true;
  double p0 =
      static_cast<double>(first) + Crossing[first] / (Crossing[first] - Crossing[first + 1]);
  double crest = 0.0, trough = 0.0, crestTime = 0.0;
  for (std::size_t k = first + 1; k < n; ++k) {
    if (Cancel) return false;
    const double h = Heights[k - 1];
    if (h > crest) {
      crest = h;
      crestTime = static_cast<double>(k) / SampleFreq;
    }
    if (h < trough) trough = h;
    if (Crossing[k - 1] >= 0.0 && Crossing[k] < 0.0) {
      const double p =
          static_cast<double>(k - 1) + Crossing[k - 1] / (Crossing[k - 1] - Crossing[k]);
      if (p - p0 > minSamples) {
        wave(p, p0, crest, trough, crestTime);
        p0 = p;
        crest = trough = 0.0;
      }
    }
  }
  return true;
}

}  // namespace

void ZeroDownCrossingAnalysis(const TDynamicVector& Heights, const TDynamicVector& Crossing,
                              double SampleFreq, int MinSamples, TDynamicMatrix& Waves, int& NWaves,
                              bool& Cancel) {
  CheckSameLength(Heights, Crossing);
  CheckSampleFreq(SampleFreq);
  // The waves as found, kWaveColumns values each one after the other, in a buffer of the thread
  // kept from call to call: no allocation per wave once it has grown. Waves and NWaves are only
  // set when the analysis ends (not when it is cancelled).
  thread_local std::vector<double> found;
  found.clear();
  int count = 0;
  const bool done = ForEachDownCrossingWave(
      Heights, Crossing, SampleFreq, MinSamples, Cancel,
      [&](double p, double p0, double crest, double trough, double crestTime) {
        const double wave[kWaveColumns] = {
            (p - p0) / SampleFreq,          crest - trough, crestTime,
            static_cast<double>(count + 1), trough,         crest};
        found.insert(found.end(), wave, wave + kWaveColumns);
        ++count;
      });
  if (!done) return;
  if (count >= 2) QuickSortPackedRows(found.data(), count, kWaveColumns, wcHeight, 1);
  // The rows Waves already has are filled again, so that a caller that keeps its matrix from
  // record to record allocates none.
  Waves.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto row = found.begin() + static_cast<std::ptrdiff_t>(i) * kWaveColumns;
    Waves[static_cast<std::size_t>(i)].assign(row, row + kWaveColumns);
  }
  NWaves = count;
}

void ZeroDownCrossingHeights(const TDynamicVector& Series, double SampleFreq, int MinSamples,
                             TDynamicVector& Heights, int& NWaves) {
  CheckSampleFreq(SampleFreq);
  Heights.clear();
  const bool cancel = false;
  ForEachDownCrossingWave(Series, Series, SampleFreq, MinSamples, cancel,
                          [&](double, double, double crest, double trough, double) {
                            Heights.push_back(crest - trough);
                          });
  NWaves = static_cast<int>(Heights.size());
  // Crest at or above zero less trough at or below: no height is NaN or -0, so any sort puts
  // the same values in the same order as the rows sorted by height.
  std::sort(Heights.begin(), Heights.end());
}

void ZeroDownCrossingPeaks(const TDynamicVector& Series, double SampleFreq, int MinSamples,
                           TDynamicMatrix& Crests, TDynamicMatrix& Troughs, int& Count,
                           bool& Cancel) {
  CheckSampleFreq(SampleFreq);
  const std::size_t n = Series.size();
  Crests.clear();
  Troughs.clear();
  Count = 0;
  std::size_t first = 0;
  if (n < 2 || !FirstDownCrossing(Series, n - 1, first)) return;
  const long long minSamples = std::max(MinSamples, 0);
  std::size_t start = first + 1;
  double crest = 0.0, trough = 0.0, crestTime = 0.0, troughTime = 0.0;
  for (std::size_t k = start; k < n; ++k) {
    if (Cancel) {
      Count = static_cast<int>(Crests.size());
      return;
    }
    const double v = Series[k - 1];
    const double t = static_cast<double>(k) / SampleFreq;
    if (v > crest) {
      crest = v;
      crestTime = t;
    }
    if (v < trough) {
      trough = v;
      troughTime = t;
    }
    if (Series[k - 1] >= 0.0 && Series[k] < 0.0 && static_cast<long long>(k - start) > minSamples) {
      Crests.push_back({crest, crestTime});
      Troughs.push_back({-trough, troughTime});
      start = k;
      crest = trough = 0.0;
    }
  }
  Count = static_cast<int>(Crests.size());
  if (Count >= 2) {
    QuickSortMatrixRows(Crests, 0, Count - 1, 2, 0, 1);
    QuickSortMatrixRows(Troughs, 0, Count - 1, 2, 0, 1);
  }
}

void CalcIndividualWaveStatistics(const TDynamicMatrix& Waves, int NWaves,
                                  TWaveStatistics& Result) {
  double& Hm = Result.Hm;
  double& Tm = Result.Tm;
  double& Hs = Result.Hs;
  double& T_H13 = Result.T_H13;
  double& Ts = Result.Ts;
  double& Hmax = Result.Hmax;
  double& THmax = Result.THmax;
  double& H_1_10 = Result.H_1_10;
  double& H_1_20 = Result.H_1_20;
  double& H_1_50 = Result.H_1_50;
  double& H_1_100 = Result.H_1_100;
  double& H_1_250 = Result.H_1_250;
  double& H_1_500 = Result.H_1_500;
  double& H_1_1000 = Result.H_1_1000;
  double& H_0_1procent = Result.H_0_1procent;
  double& H_1procent = Result.H_1procent;
  double& H_2procent = Result.H_2procent;
  double& H_5procent = Result.H_5procent;
  double& H_10procent = Result.H_10procent;
  Hm = Tm = Hs = T_H13 = Ts = Hmax = THmax = 0.0;
  H_1_10 = H_1_20 = H_1_50 = H_1_100 = H_1_250 = H_1_500 = H_1_1000 = 0.0;
  H_0_1procent = H_1procent = H_2procent = H_5procent = H_10procent = 0.0;
  const int n = std::min<int>(NWaves, static_cast<int>(Waves.size()));
  if (n <= 0) return;

  Hmax = Waves[n - 1][wcHeight];
  THmax = Waves[n - 1][wcPeriod];
  double sumH = 0.0, sumT = 0.0;
  for (int i = 0; i < n; ++i) {
    sumH += Waves[i][wcHeight];
    sumT += Waves[i][wcPeriod];
  }
  Hm = sumH / n;
  Tm = sumT / n;

  Hs = MeanOfHighestFraction(1.0 / 3.0, n, wcHeight, Waves);
  T_H13 = MeanOfHighestFraction(1.0 / 3.0, n, wcPeriod, Waves);
  H_1_10 = MeanOfHighestFraction(0.1, n, wcHeight, Waves);
  H_1_20 = MeanOfHighestFraction(0.05, n, wcHeight, Waves);
  H_1_50 = MeanOfHighestFraction(0.02, n, wcHeight, Waves);
  H_1_100 = MeanOfHighestFraction(0.01, n, wcHeight, Waves);
  H_1_250 = MeanOfHighestFraction(0.004, n, wcHeight, Waves);
  H_1_500 = MeanOfHighestFraction(0.002, n, wcHeight, Waves);
  H_1_1000 = MeanOfHighestFraction(0.001, n, wcHeight, Waves);

  H_0_1procent = ExceededByFraction(0.001, n, wcHeight, Waves);
  H_1procent = ExceededByFraction(0.01, n, wcHeight, Waves);
  H_2procent = ExceededByFraction(0.02, n, wcHeight, Waves);
  H_5procent = ExceededByFraction(0.05, n, wcHeight, Waves);
  H_10procent = ExceededByFraction(0.1, n, wcHeight, Waves);

  // The mean of the longest third of the periods, whatever the heights of those waves; the
  // periods sorted by the same quicksort as the rows would be, in a buffer of the thread.
  thread_local TDynamicVector periods;
  periods.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) periods[static_cast<std::size_t>(i)] = Waves[i][wcPeriod];
  if (n > 1) QuickSortVector(periods, 0, n - 1, 1);
  Ts = MeanOfHighestFraction(1.0 / 3.0, n, periods);
}
