#include "numeric/signal_checks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "numeric/complex_fft.h"
#include "numeric/fft_engine.h"
#include "numeric/statistics.h"
#include "types/errors.h"
#include "types/rounding.h"

namespace {

const char* const kMinSentence =
    "Many samples close to min limit of signal, please verify that signal have not reach a "
    "minimum range.";
const char* const kMaxSentence =
    "Many samples close to max limit of signal, please verify that signal have not reach a "
    "maximum range.";
const char* const kDriftSentence = "There seems to be a significant drift in the signal offset.";
const char* const kVarianceSentence = "Variance varies significant in various parts of signal.";

int LevelOfCount(std::size_t count, std::size_t n) {
  const double share = static_cast<double>(count) / static_cast<double>(n);
  if (share > 0.0015 && count > 7) return 2;
  if (share > 0.00075 && count > 3) return 1;
  return 0;
}

// Joins gauge numbers into one sentence; empty when no gauge is listed.
class TGaugeSentence {
 public:
  TGaugeSentence(std::string head, std::string tail)
      : head_(std::move(head)), tail_(std::move(tail)) {}
  void Add(std::size_t row) {
    text_ += text_.empty() ? head_ : std::string(", ");
    text_ += std::to_string(row + 1);
  }
  std::string Text() const { return text_.empty() ? std::string() : text_ + tail_; }

 private:
  std::string head_, tail_, text_;
};

}  // namespace

void AppendComment(const std::string& Text, std::string& Comments) {
  if (!Comments.empty()) Comments += ' ';
  Comments += Text;
}

void RemoveMean(TDynamicVector& Signal) {
  if (Signal.empty()) return;
  const double mean = VectorMean(Signal, static_cast<int>(Signal.size()));
  for (double& v : Signal) v -= mean;
}

void ClippingLevels(const TDynamicVector& Signal, int& MinLevel, int& MaxLevel) {
  MinLevel = MaxLevel = 0;
  const std::size_t n = Signal.size();
  if (n == 0) return;
  const double mn = VectorMin(Signal, static_cast<int>(n));
  const double mx = VectorMax(Signal, static_cast<int>(n));
  // The bands are relative to zero: within 0.5 % of the extreme for a signal about zero.
  const double lowBand = 0.995 * mn;
  const double highBand = 0.995 * mx;
  std::size_t cl = 0, ch = 0;
  for (double v : Signal) {
    if (v < lowBand) ++cl;
    if (v > highBand) ++ch;
  }
  MinLevel = LevelOfCount(cl, n);
  MaxLevel = LevelOfCount(ch, n);
}

void DriftAndVarianceLevels(const TDynamicVector& Signal, int& DriftLevel, int& VarianceLevel) {
  DriftLevel = VarianceLevel = 0;
  const int n = static_cast<int>(Signal.size());
  if (n < 250) return;
  int driftWindows = 2, varianceWindows = 2;
  if (n >= 4000) {
    driftWindows = 8;
    varianceWindows = 5;
  } else if (n >= 2000) {
    driftWindows = 4;
    varianceWindows = 3;
  }
  const double dn = n;

  const double mn = VectorMin(Signal, n);
  const double mx = VectorMax(Signal, n);
  if (mx - mn > 0.0) {
    for (int k = 0; k < driftWindows; ++k) {
      const int first = RoundToInt(dn * k / driftWindows);
      const int last = RoundToInt(dn * (k + 1) / driftWindows - 1.0);
      // The signed window mean: a drift below the offset gives no warning.
      const double t = VectorMeanRange(Signal, first, last) / (mx - mn);
      if (t > 0.05) {
        DriftLevel = 2;
      } else if (t > 0.025) {
        DriftLevel = std::max(DriftLevel, 1);
      }
    }
  }

  const double sd = VectorStdDev(Signal, n);
  if (sd > 0.0) {
    for (int k = 0; k < varianceWindows; ++k) {
      const int first = RoundToInt(dn * k / varianceWindows);
      const int last = RoundToInt(dn * (k + 1) / varianceWindows - 1.0);
      const double u = VectorStdDevRange(Signal, first, last);
      const double change = std::fabs(u / sd - 1.0);
      if (change > 0.4) {
        VarianceLevel = 2;
      } else if (change > 0.2) {
        VarianceLevel = std::max(VarianceLevel, 1);
      }
    }
  }
}

void CheckSignalClipping(const TDynamicVector& Signal, int& Level, std::string& Warnings) {
  Level = 0;
  Warnings.clear();
  int minLevel = 0, maxLevel = 0;
  ClippingLevels(Signal, minLevel, maxLevel);
  if (minLevel > 0) {
    Level = std::max(Level, minLevel);
    AppendComment(kMinSentence, Warnings);
  }
  if (maxLevel > 0) {
    Level = std::max(Level, maxLevel);
    AppendComment(kMaxSentence, Warnings);
  }
}

void CheckSignalQuality(const TDynamicVector& Signal, int& Level, std::string& Warnings) {
  // The mean-free copy lives with the thread: a run's worker checks channel after channel.
  thread_local TDynamicVector copy;
  copy.assign(Signal.begin(), Signal.end());
  RemoveMean(copy);
  CheckSignalClipping(copy, Level, Warnings);
  int driftLevel = 0, varianceLevel = 0;
  DriftAndVarianceLevels(copy, driftLevel, varianceLevel);
  if (driftLevel > 0) {
    Level = std::max(Level, driftLevel);
    AppendComment(kDriftSentence, Warnings);
  }
  if (varianceLevel > 0) {
    Level = std::max(Level, varianceLevel);
    AppendComment(kVarianceSentence, Warnings);
  }
}

void CheckSignalQualityAllGauges(const TDynamicMatrix& Signals, int& Level, std::string& Warnings) {
  Level = 0;
  Warnings.clear();
  TGaugeSentence minSentence("Many samples close to min limit of signal for gauge ",
                             ", please verify that signal have not reach a minimum range.");
  TGaugeSentence maxSentence("Many samples close to max limit of signal for gauge ",
                             ", please verify that signal have not reach a maximum range.");
  for (std::size_t r = 0; r < Signals.size(); ++r) {
    int minLevel = 0, maxLevel = 0;
    ClippingLevels(Signals[r], minLevel, maxLevel);
    if (minLevel > 0) {
      Level = std::max(Level, minLevel);
      minSentence.Add(r);
    }
    if (maxLevel > 0) {
      Level = std::max(Level, maxLevel);
      maxSentence.Add(r);
    }
  }
  AppendComment(minSentence.Text(), Warnings);
  AppendComment(maxSentence.Text(), Warnings);

  TGaugeSentence driftSentence(
      "There seems to be a significant drift in the signal offset for gauge ", ".");
  TGaugeSentence varianceSentence(
      "Variance varies significant in various parts of signal for gauge ", ".");
  for (std::size_t r = 0; r < Signals.size(); ++r) {
    int driftLevel = 0, varianceLevel = 0;
    DriftAndVarianceLevels(Signals[r], driftLevel, varianceLevel);
    if (driftLevel > 0) {
      Level = std::max(Level, driftLevel);
      driftSentence.Add(r);
    }
    if (varianceLevel > 0) {
      Level = std::max(Level, varianceLevel);
      varianceSentence.Add(r);
    }
  }
  AppendComment(driftSentence.Text(), Warnings);
  AppendComment(varianceSentence.Text(), Warnings);
}

void FindLocalExtremes(const TDynamicVector& Series, const TLocalExtremesOptions& Options,
                       TLocalExtremes& Extremes, const bool& Cancel) {
  const double SampleFreq = Options.SampleFreq, ThresholdMin = Options.ThresholdMin,
               ThresholdMax = Options.ThresholdMax;
  const int MinSpacingMax = Options.MinSpacingMax, MinSpacingMin = Options.MinSpacingMin,
            ThresholdMode = Options.ThresholdMode;
  int &NumOfMinPeaks = Extremes.NumOfMinPeaks, &NumOfMaxPeaks = Extremes.NumOfMaxPeaks;
  TDynamicMatrix &MinArray = Extremes.MinArray, &MaxArray = Extremes.MaxArray;
  NumOfMinPeaks = NumOfMaxPeaks = 0;
  if (!(SampleFreq > 0.0) || !std::isfinite(SampleFreq)) {
    throw EMarelogError("The sample frequency must be greater than 0");
  }
  MinArray.clear();
  MaxArray.clear();
  const long long n = static_cast<long long>(Series.size());
  if (n < 3) return;
  // D[i] = Series[i+1] - Series[i-1], zero at both ends.
  const auto slope = [&](long long i) {
    return (i <= 0 || i >= n - 1) ? 0.0 : Series[i + 1] - Series[i - 1];
  };
  long long lastMax = -static_cast<long long>(MinSpacingMax);
  long long lastMin = -static_cast<long long>(MinSpacingMin);
  const auto finish = [&] {
    NumOfMaxPeaks = static_cast<int>(MaxArray.size());
    NumOfMinPeaks = static_cast<int>(MinArray.size());
  };
  for (long long p = 2; p <= n; ++p) {
    if (Cancel) {
      finish();
      return;
    }
    const double d0 = slope(p - 2), d1 = slope(p - 1);
    const double a = Series[p - 2], b = Series[p - 1];
    if (d0 > 0.0 && d1 <= 0.0 &&
        (ThresholdMode == tmNone ||
         (ThresholdMode == tmThreshold && (b + a) / 2.0 > ThresholdMax))) {
      const long long k = a > b ? p - 2 : p - 1;
      const double value = Series[k];
      const double time = static_cast<double>(k) / SampleFreq;
      if (k - lastMax <= MinSpacingMax && !MaxArray.empty()) {
        if (value > MaxArray.back()[0]) {
          MaxArray.back() = {value, time};
          lastMax = k;
        }
      } else {
        MaxArray.push_back({value, time});
        lastMax = k;
      }
    }
    if (d0 < 0.0 && d1 >= 0.0 &&
        (ThresholdMode == tmNone ||
         (ThresholdMode == tmThreshold && (b + a) / 2.0 < ThresholdMin))) {
      const long long k = a < b ? p - 2 : p - 1;
      const double value = Series[k];
      const double time = static_cast<double>(k) / SampleFreq;
      if (k - lastMin <= MinSpacingMin && !MinArray.empty()) {
        if (value < MinArray.back()[0]) {
          MinArray.back() = {value, time};
          lastMin = k;
        }
      } else {
        MinArray.push_back({value, time});
        lastMin = k;
      }
    }
  }
  finish();
  if (NumOfMaxPeaks >= 2) QuickSortMatrixRows(MaxArray, 0, NumOfMaxPeaks - 1, 2, 0, 1);
  if (Cancel) return;
  // Descending, so that the deepest minimum is last.
  for (auto& row : MinArray) row[0] = -row[0];
  if (NumOfMinPeaks >= 2) QuickSortMatrixRows(MinArray, 0, NumOfMinPeaks - 1, 2, 0, 1);
  for (auto& row : MinArray) row[0] = -row[0];
}

TPeakStatistics CalcPeakStatistics(const TDynamicMatrix& Peaks, int N) {
  TPeakStatistics s;
  const int n = std::min<int>(N, static_cast<int>(Peaks.size()));
  if (n < 1) return s;
  s.Max = Peaks[n - 1][0];
  double sum = 0.0, sumSquares = 0.0;
  for (int i = 0; i < n; ++i) {
    sum += Peaks[i][0];
    sumSquares += Peaks[i][0] * Peaks[i][0];
  }
  s.Ave = sum / n;
  s.RMS = std::sqrt(sumSquares / n);
  s.F1_3 = MeanOfHighestFraction(1.0 / 3.0, n, 0, Peaks);
  s.F1_10 = MeanOfHighestFraction(0.1, n, 0, Peaks);
  s.F1_20 = MeanOfHighestFraction(0.05, n, 0, Peaks);
  s.F1_50 = MeanOfHighestFraction(0.02, n, 0, Peaks);
  s.F1_100 = MeanOfHighestFraction(0.01, n, 0, Peaks);
  s.F1_250 = MeanOfHighestFraction(0.004, n, 0, Peaks);
  s.F1_500 = MeanOfHighestFraction(0.002, n, 0, Peaks);
  s.F1_1000 = MeanOfHighestFraction(0.001, n, 0, Peaks);
  s.F01p = ExceededByFraction(0.001, n, 0, Peaks);
  s.F1p = ExceededByFraction(0.01, n, 0, Peaks);
  s.F2p = ExceededByFraction(0.02, n, 0, Peaks);
  s.F5p = ExceededByFraction(0.05, n, 0, Peaks);
  s.F10p = ExceededByFraction(0.1, n, 0, Peaks);
  return s;
}

namespace {

// Work arrays of CrossCorrelation, kept by each thread from call to call (they grow, never
// shrink). They hold one block of the transform and the sums near the series' ends only, so that
// a correlation over a limited range of lags touches little memory even on a new thread.
struct TCorrelationScratch {
  TDynamicVector HeadA, TailA, HeadB, TailB, R, Cross;
  TDynamicVectorComplex Z, P;
};
TCorrelationScratch& CorrelationScratch() {
  thread_local TCorrelationScratch scratch;
  return scratch;
}
template <typename T>
void Grow(std::vector<T>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

// c[lag - firstLag] = sum (a[w] - ca)(b[w + lag] - cb) over the pairs of a (g values) and b (lenB
// values), for the lags firstLag .. lastLag (S of them), by overlap-save: a is cut into blocks of
// L values; each block and the part of b its lags reach (L + S - 1 values) go as real and
// imaginary part into one complex FFT of P >= L + S - 1 points, conj(X) Y is taken back by a real
// inverse transform, and its first S values are the block's share of every lag. P grows with the
// range of lags, not with the series.
void CrossSumsByFFT(const double* a, double ca, long long g, const double* b, double cb,
                    long long lenB, long long firstLag, long long lastLag, TCorrelationScratch& w,
                    TDynamicVector& c) {
  const long long S = lastLag - firstLag + 1;
  long long whole = 2;
  while (whole < g + S - 1) whole *= 2;  // one block holds all of a
  long long m = 4096;
  while (m < 2 * S) m *= 2;
  m = std::min(m, whole);
  const long long L = m - S + 1;
  const std::size_t um = static_cast<std::size_t>(m);
  const std::size_t bins = um / 2 + 1;
  Grow(w.Z, um);
  Grow(w.P, bins);
  Grow(w.R, um);
  TComplex* z = w.Z.data();
  TComplex* p = w.P.data();
  double* r = w.R.data();
  const auto plan = fft_engine::GetPlan(um);
  const auto realPlan = fft_engine::GetRealPlan(um);
  TComplex* work = fft_engine::ThreadScratch(0, um);
  c.assign(static_cast<std::size_t>(S), 0.0);
  for (long long a0 = 0; a0 < g; a0 += L) {
    const long long na = std::min(L, g - a0);
    const long long b0 = a0 + firstLag;  // b value of the block's first value at the first lag
    const long long nb = na + S - 1;
    for (long long i = 0; i < m; ++i) {
      const double x = i < na ? a[a0 + i] - ca : 0.0;
      const long long j = b0 + i;
      const double y = i < nb && j >= 0 && j < lenB ? b[j] - cb : 0.0;
      z[i] = {x, y};
    }
    fft_engine::Execute(*plan, z, z, work, false, 1.0);
    // X = transform of the block of a, Y = that of b; conj(X) Y is the transform of a real series:
    // its bins 0 .. m/2 go through the real inverse transform.
    for (std::size_t k = 0; k < bins; ++k) {
      const TComplex zk = z[k];
      const TComplex zc = z[(um - k) % um];
      const double xr = 0.5 * (zk.re + zc.re), xi = 0.5 * (zk.im - zc.im);
      const double yr = 0.5 * (zk.im + zc.im), yi = -0.5 * (zk.re - zc.re);
      p[k] = {xr * yr + xi * yi, xr * yi - xi * yr};
    }
    fft_engine::ExecuteRealInverse(*realPlan, p, r, 1.0 / static_cast<double>(m));
    // r[k] = sum over the block's i of a[a0 + i] b[b0 + i + k]: lag firstLag + k, no wrap-around
    // since i + k < na + S - 1 <= m.
    for (long long k = 0; k < S; ++k) c[static_cast<std::size_t>(k)] += r[k];
  }
}

// H[k] = sum of (v[i] - centre) for i < k, k = 0 .. count - 1, and T[k] = the same for the last k
// values of the first n.
void HeadSums(const double* v, double centre, long long count, double* H) {
  double sum = 0.0, squares = 0.0;
  for (long long k = 0; k < count; ++k) {
    H[2 * k] = sum;
    H[2 * k + 1] = squares;
    const double d = v[k] - centre;
    sum += d;
    squares += d * d;
  }
}
void TailSums(const double* v, long long n, double centre, long long count, double* T) {
  double sum = 0.0, squares = 0.0;
  for (long long k = 0; k < count; ++k) {
    T[2 * k] = sum;
    T[2 * k + 1] = squares;
    const double d = v[n - 1 - k] - centre;
    sum += d;
    squares += d * d;
  }
}

}  // namespace

void CrossCorrelation(const TDynamicVector& A, const TDynamicVector& B, int FirstLag, int LastLag,
                      TDynamicVector& R) {
  R.clear();
  if (LastLag < FirstLag) return;
  const long long lags = static_cast<long long>(LastLag) - FirstLag + 1;
  R.assign(static_cast<std::size_t>(lags), 0.0);
  const long long lenA = static_cast<long long>(A.size());
  const long long lenB = static_cast<long long>(B.size());
  const long long g = std::min(lenA, lenB);
  if (g == 0) return;
  const long long firstValid = std::max<long long>(FirstLag, -(g - 1));
  const long long lastValid = std::min<long long>(LastLag, lenB - 1);
  if (lastValid < firstValid) return;

  // The overlap of lag m: a[w] for w in [wLo, wHi) = [max(0, -m), min(g, lenB - m)), b[w + m]
  // for w + m in [max(m, 0), min(g + m, lenB)). Sums over it are the series' totals less the
  // values before and after it, which lie within the range of lags of the ends. Values are taken
  // about the series' means, so that nothing large cancels.
  const double* a = A.data();
  const double* b = B.data();
  double meanA = 0.0, meanB = 0.0;
  for (long long i = 0; i < g; ++i) meanA += a[i];
  for (long long i = 0; i < lenB; ++i) meanB += b[i];
  meanA /= static_cast<double>(g);
  meanB /= static_cast<double>(lenB);
  double totA = 0.0, totAA = 0.0, totB = 0.0, totBB = 0.0;
  for (long long i = 0; i < g; ++i) {
    const double d = a[i] - meanA;
    totA += d;
    totAA += d * d;
  }
  for (long long i = 0; i < lenB; ++i) {
    const double d = b[i] - meanB;
    totB += d;
    totBB += d * d;
  }
  const long long headA = std::max(0LL, -firstValid) + 1;
  const long long tailA = g - std::min(g, lenB - lastValid) + 1;
  const long long headB = std::max(0LL, lastValid) + 1;
  const long long tailB = lenB - std::min(g + firstValid, lenB) + 1;
  TCorrelationScratch& scratch = CorrelationScratch();
  Grow(scratch.HeadA, static_cast<std::size_t>(2 * headA));
  Grow(scratch.TailA, static_cast<std::size_t>(2 * tailA));
  Grow(scratch.HeadB, static_cast<std::size_t>(2 * headB));
  Grow(scratch.TailB, static_cast<std::size_t>(2 * tailB));
  double* hA = scratch.HeadA.data();
  double* tA = scratch.TailA.data();
  double* hB = scratch.HeadB.data();
  double* tB = scratch.TailB.data();
  HeadSums(a, meanA, headA, hA);
  TailSums(a, g, meanA, tailA, tA);
  HeadSums(b, meanB, headB, hB);
  TailSums(b, lenB, meanB, tailB, tB);

  // Many long overlaps: the cross sums of all lags at once by FFT.
  double work = 0.0;
  for (long long m = firstValid; m <= lastValid; ++m) {
    work += static_cast<double>(std::min(g, lenB - m) - std::max(0LL, -m));
  }
  long long fftLength = 2;
  while (fftLength < g + lenB - 1) fftLength *= 2;
  // Non-finite samples would spread over every lag through the transform.
  const bool useFFT = work > 8.0 * static_cast<double>(fftLength) * std::log2(fftLength) &&
                      std::isfinite(totAA) && std::isfinite(totBB);
  TDynamicVector& crossSums = scratch.Cross;
  if (useFFT)
    CrossSumsByFFT(a, meanA, g, b, meanB, lenB, firstValid, lastValid, scratch, crossSums);

  for (long long m = firstValid; m <= lastValid; ++m) {
    const long long wLo = std::max(0LL, -m);
    const long long wHi = std::min(g, lenB - m);
    const long long bLo = wLo + m, bHi = wHi + m;
    const double n = static_cast<double>(wHi - wLo);
    // Sums of the values less their series' mean over the overlap.
    const double Sa = totA - hA[2 * wLo] - tA[2 * (g - wHi)];
    const double Saa = totAA - hA[2 * wLo + 1] - tA[2 * (g - wHi) + 1];
    const double Sb = totB - hB[2 * bLo] - tB[2 * (lenB - bHi)];
    const double Sbb = totBB - hB[2 * bLo + 1] - tB[2 * (lenB - bHi) + 1];
    // Means of the overlap, and sum (v - mv)^2 + mv^2 with mv the mean of the values themselves.
    const double da = Sa / n, db = Sb / n;
    const double ma = meanA + da, mb = meanB + db;
    const double D = std::sqrt((Saa - Sa * da + ma * ma) * (Sbb - Sb * db + mb * mb));
    if (!(D > 0.0) || !std::isfinite(D)) continue;
    double cross = 0.0;
    if (useFFT) {
      // sum (a' - da)(b' - db) = sum a' b' - n da db, with a' = A - meanA.
      cross = crossSums[static_cast<std::size_t>(m - firstValid)] - n * da * db;
    } else {
      // Four partial sums keep several multiply-adds in flight.
      const double* x = a + wLo;
      const double* y = b + bLo;
      const long long count = wHi - wLo;
      double c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0;
      long long w = 0;
      for (; w + 4 <= count; w += 4) {
        c0 += (x[w] - ma) * (y[w] - mb);
        c1 += (x[w + 1] - ma) * (y[w + 1] - mb);
        c2 += (x[w + 2] - ma) * (y[w + 2] - mb);
        c3 += (x[w + 3] - ma) * (y[w + 3] - mb);
      }
      for (; w < count; ++w) c0 += (x[w] - ma) * (y[w] - mb);
      cross = (c0 + c1) + (c2 + c3);
    }
    const double r = cross / D;
    R[static_cast<std::size_t>(m - FirstLag)] = std::isfinite(r) ? r : 0.0;
  }
}
