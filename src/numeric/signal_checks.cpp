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

// C[m - firstLag] = sum over w of a[w] b[w + m], for every lag with pairs, by one complex FFT
// of both zero-padded series (a in the real, b in the imaginary part) and one inverse.
// Work arrays of CrossCorrelation, kept by each thread from call to call (they grow, never
// shrink), so that repeated correlations of long series neither allocate nor fault in pages.
struct TCorrelationScratch {
  TDynamicVector Sa, Saa, Sb, Sbb, A, B, R, Cross;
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

// c[lag - firstLag] = sum a[w] b[w + lag] over the pairs of a (g values) and b (lenB values).
void CrossSumsByFFT(const double* a, long long g, const double* b, long long lenB,
                    long long firstLag, long long lastLag, TCorrelationScratch& w,
                    TDynamicVector& c) {
  long long m = 2;
  while (m < g + lenB - 1) m *= 2;  // no wrap-around between the lags that have pairs
  const std::size_t um = static_cast<std::size_t>(m);
  Grow(w.Z, um);
  TComplex* z = w.Z.data();
  const long long both = std::min(g, lenB);
  for (long long i = 0; i < both; ++i) z[i] = {a[i], b[i]};
  for (long long i = both; i < g; ++i) z[i] = {a[i], 0.0};
  for (long long i = both; i < lenB; ++i) z[i] = {0.0, b[i]};
  for (long long i = std::max(g, lenB); i < m; ++i) z[i] = {0.0, 0.0};
  const auto plan = fft_engine::GetPlan(um);
  fft_engine::Execute(*plan, z, z, fft_engine::ThreadScratch(0, um), false, 1.0);
  // X = transform of a, Y = transform of b; conj(X) Y is the transform of the correlation, a
  // real series: its bins 0 .. m/2 go through the real inverse transform.
  const std::size_t bins = static_cast<std::size_t>(m / 2 + 1);
  Grow(w.P, bins);
  TComplex* p = w.P.data();
  for (long long k = 0; k < static_cast<long long>(bins); ++k) {
    const TComplex zk = z[k];
    const TComplex zc = z[(m - k) % m];
    const double xr = 0.5 * (zk.re + zc.re), xi = 0.5 * (zk.im - zc.im);
    const double yr = 0.5 * (zk.im + zc.im), yi = -0.5 * (zk.re - zc.re);
    p[k] = {xr * yr + xi * yi, xr * yi - xi * yr};
  }
  Grow(w.R, um);
  double* r = w.R.data();
  fft_engine::ExecuteRealInverse(*fft_engine::GetRealPlan(um), p, r, 1.0 / static_cast<double>(m));
  c.assign(static_cast<std::size_t>(lastLag - firstLag + 1), 0.0);
  for (long long lag = firstLag; lag <= lastLag; ++lag) {
    if (lag <= -g || lag >= lenB) continue;
    c[lag - firstLag] = r[((lag % m) + m) % m];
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

  // Running sums of values and squares, so that the sums of any overlap are two look-ups.
  TCorrelationScratch& scratch = CorrelationScratch();
  Grow(scratch.Sa, static_cast<std::size_t>(g + 1));
  Grow(scratch.Saa, static_cast<std::size_t>(g + 1));
  Grow(scratch.Sb, static_cast<std::size_t>(lenB + 1));
  Grow(scratch.Sbb, static_cast<std::size_t>(lenB + 1));
  double* sa = scratch.Sa.data();
  double* saa = scratch.Saa.data();
  double* sb = scratch.Sb.data();
  double* sbb = scratch.Sbb.data();
  sa[0] = saa[0] = sb[0] = sbb[0] = 0.0;
  for (long long i = 0; i < g; ++i) {
    sa[i + 1] = sa[i] + A[i];
    saa[i + 1] = saa[i] + A[i] * A[i];
  }
  for (long long i = 0; i < lenB; ++i) {
    sb[i + 1] = sb[i] + B[i];
    sbb[i + 1] = sbb[i] + B[i] * B[i];
  }
  const long long firstValid = std::max<long long>(FirstLag, -(g - 1));
  const long long lastValid = std::min<long long>(LastLag, lenB - 1);
  if (lastValid < firstValid) return;

  // Many long overlaps: the cross sums of all lags at once by FFT, on the series without their
  // overall means so that removing the overlap means later cancels nothing large.
  double work = 0.0;
  for (long long m = firstValid; m <= lastValid; ++m) {
    work += static_cast<double>(std::min(g, lenB - m) - std::max(0LL, -m));
  }
  long long fftLength = 2;
  while (fftLength < g + lenB - 1) fftLength *= 2;
  // Non-finite samples would spread over every lag through the transform.
  const bool useFFT = work > 8.0 * static_cast<double>(fftLength) * std::log2(fftLength) &&
                      std::isfinite(saa[g]) && std::isfinite(sbb[lenB]);
  TDynamicVector& crossSums = scratch.Cross;
  double meanA = 0.0, meanB = 0.0;
  if (useFFT) {
    meanA = sa[g] / static_cast<double>(g);
    meanB = sb[lenB] / static_cast<double>(lenB);
    Grow(scratch.A, static_cast<std::size_t>(g));
    Grow(scratch.B, static_cast<std::size_t>(lenB));
    double* a = scratch.A.data();
    double* b = scratch.B.data();
    for (long long i = 0; i < g; ++i) a[i] = A[i] - meanA;
    for (long long i = 0; i < lenB; ++i) b[i] = B[i] - meanB;
    CrossSumsByFFT(a, g, b, lenB, firstValid, lastValid, scratch, crossSums);
  }

  for (long long m = firstValid; m <= lastValid; ++m) {
    const long long wLo = std::max(0LL, -m);
    const long long wHi = std::min(g, lenB - m);
    const double n = static_cast<double>(wHi - wLo);
    const double Sa = sa[wHi] - sa[wLo], Saa = saa[wHi] - saa[wLo];
    const double Sb = sb[wHi + m] - sb[wLo + m], Sbb = sbb[wHi + m] - sbb[wLo + m];
    const double ma = Sa / n, mb = Sb / n;
    const double D = std::sqrt((Saa - Sa * ma + ma * ma) * (Sbb - Sb * mb + mb * mb));
    if (!(D > 0.0) || !std::isfinite(D)) continue;
    double cross = 0.0;
    if (useFFT) {
      // sum (a' - ma')(b' - mb') = sum a' b' - n ma' mb', with a' = A - meanA, ma' = ma - meanA.
      cross = crossSums[m - firstValid] - n * (ma - meanA) * (mb - meanB);
    } else {
      // Four partial sums keep several multiply-adds in flight.
      const double* a = A.data() + wLo;
      const double* b = B.data() + wLo + m;
      const long long count = wHi - wLo;
      double c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0;
      long long w = 0;
      for (; w + 4 <= count; w += 4) {
        c0 += (a[w] - ma) * (b[w] - mb);
        c1 += (a[w + 1] - ma) * (b[w + 1] - mb);
        c2 += (a[w + 2] - ma) * (b[w + 2] - mb);
        c3 += (a[w + 3] - ma) * (b[w + 3] - mb);
      }
      for (; w < count; ++w) c0 += (a[w] - ma) * (b[w] - mb);
      cross = (c0 + c1) + (c2 + c3);
    }
    const double r = cross / D;
    R[static_cast<std::size_t>(m - FirstLag)] = std::isfinite(r) ? r : 0.0;
  }
}
