/*
 * Sorts vectors, matrix rows and strings, and computes summary statistics, exceedance values and
 * the normal distribution with its inverse. The public sorts share one generic quicksort and
 * differ only in how they read a key and swap two elements; string order comes from
 * CompareStringsOrdinal. Functions taking N use the first N elements, those taking First and Last
 * include both ends. ExceededByFraction and MeanOfHighestFraction do not sort: their input must
 * already be ascending, for example after a sort with Direction 1.
 */
#include "numeric/statistics.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "types/errors.h"
#include "types/rounding.h"

namespace {

// Hoare partition with the middle element as pivot. `Before(i, pivot)` / `After(i, pivot)` test
// the element at index i against the copied pivot key; `Swap(i, j)` exchanges two elements.
// The smaller part is sorted by recursion and the larger one by the loop, so the stack depth
// stays logarithmic even for adversarial input; the order of the result is the same as with
// two recursive calls.
template <typename Key, typename KeyAt, typename Less, typename SwapFn>
void QuickSortGeneric(int First, int Last, KeyAt keyAt, Less less, SwapFn swapFn) {
  // Both bounds are inclusive, so a range of one element, or one with Last below First, is left
  // untouched.
  while (First < Last) {
    // The key is copied because the swaps below may move the pivot element; a reference into the
    // data would then change its value during the partition.
    const Key pivot = keyAt(First + (Last - First) / 2);
    int i = First;
    int j = Last;
    // For 3, 1, 2 the pivot is 1: i stops at 3, j at 1, and the swap gives 1, 3, 2 with i = 1 and
    // j = 0. The loop goes on with 3, 2 and swaps them to reach 1, 2, 3. Both scans also stop on
    // keys equal to the pivot, so long runs of duplicates still split evenly, but equal elements
    // may change their relative order.
    while (i <= j) {
      while (i < Last && less(keyAt(i), pivot)) ++i;
      while (j > First && less(pivot, keyAt(j))) --j;
      if (i <= j) {
        // An element is not swapped with itself, yet both indices must still move or the loop
        // would not end when they meet.
        if (i != j) swapFn(i, j);
        ++i;
        --j;
      }
    }
    // Parts: First..j and i..Last.
    if (j - First < Last - i) {
      if (First < j) QuickSortGeneric<Key>(First, j, keyAt, less, swapFn);
      First = i;
    } else {
      if (i < Last) QuickSortGeneric<Key>(i, Last, keyAt, less, swapFn);
      Last = j;
    }
  }
}

// Decodes one code point of UTF-8 at `pos` and returns a key that orders code points the way
// their UTF-16 code units order: supplementary characters (surrogate pairs) sort after U+D7FF
// and before U+E000. A byte that does not start a valid sequence stands for itself.
std::uint32_t NextUtf16OrderKey(std::string_view s, std::size_t& pos) {
  // The caller must ensure pos < s.size(). Each call moves pos on by at least one byte.
  const auto b0 = static_cast<unsigned char>(s[pos]);
  std::uint32_t cp = b0;
  std::size_t len = 1;
  // 0xC0 and 0xC1 could only start overlong forms and bytes above 0xF4 would exceed U+10FFFF, so
  // these, like stray continuation bytes, keep length 1 and their own value.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0Fu;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07u;
  }
  if (len > 1) {
    // The length is tested before any continuation byte is read, so a sequence cut off by the end
    // of the string is not read past it.
    bool ok = pos + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[pos + k]);
      if ((b & 0xC0u) != 0x80u) {
        ok = false;
      } else {
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3Fu);
      }
    }
    if (!ok) {
      // cp may already hold bits of the broken sequence, so it is reset; the next call resumes at
      // the byte after b0.
      cp = b0;
      len = 1;
    }
  }
  pos += len;
  // Supplementary characters take keys 0xD800 to 0x10D7FF, and U+E000 to U+FFFF move up to
  // 0x10E000 and beyond, so the ranges cannot overlap. U+1F600 becomes 0x1CE00 and sorts before
  // U+FF5E, which becomes 0x10FF5E.
  if (cp >= 0x10000u) return 0xD800u + (cp - 0x10000u);  // below 0x10E000
  if (cp >= 0xE000u) return cp + 0x100000u;
  return cp;
}

}  // namespace

// Returns -1, 0 or 1 from the first differing key, without locale or case rules, so "Zebra" comes
// before "apple". The two positions advance separately because characters can differ in byte
// length.
int CompareStringsOrdinal(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const std::uint32_t ka = NextUtf16OrderKey(a, i);
    const std::uint32_t kb = NextUtf16OrderKey(b, j);
    if (ka != kb) return ka < kb ? -1 : 1;
  }
  // One string is used up here; the one with text left is the greater, so "ab" sorts before "abc".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// Direction multiplies the keys: 1 sorts ascending, -1 descending. With -1 the values 1 and 3
// compare as -1 and -3, so 3 comes first.
void QuickSortVector(TDynamicVector& Values, int First, int Last, int Direction) {
  const double d = Direction;
  QuickSortGeneric<double>(
      First, Last, [&](int k) { return d * Values[k]; }, [](double x, double y) { return x < y; },
      [&](int a, int b) { std::swap(Values[a], Values[b]); });
}

// Only the first NColumns cells of a row are exchanged. NColumns must therefore cover SortColumn
// and every column that has to stay with its row.
void QuickSortMatrixRows(TDynamicMatrix& M, int First, int Last, int NColumns, int SortColumn,
                         int Direction) {
  const double d = Direction;
  QuickSortGeneric<double>(
      First, Last, [&](int k) { return d * M[k][SortColumn]; },
      [](double x, double y) { return x < y; },
      [&](int a, int b) {
        for (int c = 0; c < NColumns; ++c) std::swap(M[a][c], M[b][c]);
      });
}

void QuickSortPackedRows(double* Rows, int Count, int NColumns, int SortColumn, int Direction) {
  if (Count < 2) return;
  const double d = Direction;
  // Offsets are computed in size_t because row times width can exceed an int: 70000 rows of 40000
  // columns already do.
  const std::size_t width = static_cast<std::size_t>(NColumns);
  QuickSortGeneric<double>(
      0, Count - 1,
      [&](int k) { return d * Rows[static_cast<std::size_t>(k) * width + SortColumn]; },
      [](double x, double y) { return x < y; },
      [&](int a, int b) {
        double* x = Rows + static_cast<std::size_t>(a) * width;
        double* y = Rows + static_cast<std::size_t>(b) * width;
        for (std::size_t c = 0; c < width; ++c) std::swap(x[c], y[c]);
      });
}

// The explicit reference return type avoids copying a string at each comparison; only the pivot is
// copied.
void QuickSortStrings(TDynamicVectorString& S, int First, int Last) {
  QuickSortGeneric<std::string>(
      First, Last, [&](int k) -> const std::string& { return S[k]; },
      [](const std::string& x, const std::string& y) { return CompareStringsOrdinal(x, y) < 0; },
      [&](int a, int b) { S[a].swap(S[b]); });
}

double VectorSum(const TDynamicVector& Values, int N) {
  double sum = 0.0;
  for (int i = 0; i < N; ++i) sum += Values[i];
  return sum;
}

double VectorSumRange(const TDynamicVector& Values, int First, int Last) {
  double sum = 0.0;
  for (int i = First; i <= Last; ++i) sum += Values[i];
  return sum;
}

// N = 0 gives 0 / 0, a NaN, and not an error.
double VectorMean(const TDynamicVector& Values, int N) { return VectorSum(Values, N) / N; }

double VectorMeanRange(const TDynamicVector& Values, int First, int Last) {
  return VectorSumRange(Values, First, Last) / (Last - First + 1);
}

// Needs at least one value, since the search starts from Values[0].
double VectorMin(const TDynamicVector& Values, int N) {
  double m = Values[0];
  for (int i = 1; i < N; ++i) {
    if (Values[i] < m) m = Values[i];
  }
  return m;
}

double VectorMax(const TDynamicVector& Values, int N) {
  double m = Values[0];
  for (int i = 1; i < N; ++i) {
    if (Values[i] > m) m = Values[i];
  }
  return m;
}

// Makes two passes, first the mean and then the squared deviations, and divides by N - 1 (sample
// variance). For 1, 2, 3, 4 the mean is 2.5, the sum 5 and the result 5 / 3. A single value gives
// NaN.
double VectorVariance(const TDynamicVector& Values, int N) {
  const double mean = VectorMean(Values, N);
  double sum = 0.0;
  for (int i = 0; i < N; ++i) sum += (Values[i] - mean) * (Values[i] - mean);
  return sum / (N - 1);
}

double VectorVarianceRange(const TDynamicVector& Values, int First, int Last) {
  const double mean = VectorMeanRange(Values, First, Last);
  double sum = 0.0;
  for (int i = First; i <= Last; ++i) sum += (Values[i] - mean) * (Values[i] - mean);
  // Last - First is already the number of values minus one.
  return sum / (Last - First);
}

double VectorStdDev(const TDynamicVector& Values, int N) {
  return std::sqrt(VectorVariance(Values, N));
}

double VectorStdDevRange(const TDynamicVector& Values, int First, int Last) {
  return std::sqrt(VectorVarianceRange(Values, First, Last));
}

double VectorRMS(const TDynamicVector& Values, int N) {
  double sum = 0.0;
  for (int i = 0; i < N; ++i) sum += Values[i] * Values[i];
  return std::sqrt(sum / N);
}

double VectorMedian(const TDynamicVector& Values, int N) {
  // Sorting a copy keeps the caller's order. N must be at least 1.
  TDynamicVector sorted(Values.begin(), Values.begin() + N);
  QuickSortVector(sorted, 0, N - 1, 1);
  const int k = N / 2;
  if (N % 2 == 1) return sorted[k];
  return 0.5 * (sorted[k - 1] + sorted[k]);
}

double ExceededByFraction(double Fraction, int N, int Column, const TDynamicMatrix& Rows) {
  if (N == 0) return 0.0;
  // The position is held in single precision, which absorbs the rounding of (1 - Fraction) * N.
  const float p = static_cast<float>((1.0 - Fraction) * N + 1.0);
  // p is a position counted from 1. Fraction 0.25 of 10 rows gives p = 8.5 and k = 8, so the
  // result lies halfway between Rows[7] and Rows[8]. Fraction 0 gives p = 11 and ends at the last
  // row.
  const std::int32_t k = TruncToInt(p);
  if (k >= N) return Rows[N - 1][Column];
  if (k < 1) return Rows[0][Column];  // a fraction above 1 lies below the first row
  const double lower = Rows[k - 1][Column];
  const double upper = Rows[k][Column];
  return lower + (static_cast<double>(p) - k) * (upper - lower);
}

namespace {

// MeanOfHighestFraction of the N values value(0) .. value(N - 1), sorted ascending.
template <class ValueAt>
double MeanOfHighest(double Fraction, int N, ValueAt value) {
  if (N == 0) return 0.0;
  // Position, counted from 1, where the highest part begins. For N = 10 and Fraction 0.25, c = 8.5
  // and d = 8: the eighth value counts half, the ninth and tenth fully, and the sum is divided by
  // 2.5.
  const double c = N - N * Fraction + 1.0;
  // Reached when N * Fraction is at most 1. The largest value is returned, which also keeps a
  // Fraction of 0 away from the division below.
  if (c >= N) return value(N - 1);
  std::int32_t d = TruncToInt(std::floor(c));
  double weight = 1.0 - (c - d);
  if (d < 1) {  // a fraction above 1: every row counts fully
    d = 1;
    weight = 1.0;
  }
  // The running sum is rounded to single precision at every step, so a double here would change
  // the last digits of results.
  float sum = static_cast<float>(value(d - 1) * weight);
  for (int r = d + 1; r <= N; ++r) sum = static_cast<float>(sum + value(r - 1));
  return sum / (N * Fraction);
}

}  // namespace

double MeanOfHighestFraction(double Fraction, int N, int Column, const TDynamicMatrix& Rows) {
  return MeanOfHighest(Fraction, N, [&](int r) { return Rows[r][Column]; });
}

double MeanOfHighestFraction(double Fraction, int N, const TDynamicVector& Values) {
  return MeanOfHighest(Fraction, N, [&](int r) { return Values[r]; });
}

// A polynomial in t gives the upper tail beyond |z|, and symmetry supplies the other side. At X =
// Mean, t is 1, q is about 1.2533 and phi * q is 0.5. StdDev must be positive.
double NormalDistributionCDF(double Mean, double StdDev, double X) {
  const double z = (X - Mean) / StdDev;
  const double u = std::fabs(z);
  const double phi = std::exp(-u * u / 2.0) / 2.506628275;
  const double t = 1.0 / (1.0 + 0.2316419 * u);
  const double q =
      t *
      (0.31938153 + t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
  return z >= 0.0 ? 1.0 - phi * q : phi * q;
}

namespace {

// Coefficients run from the highest power to the constant: {a, b, c} gives a x^2 + b x + c.
template <std::size_t K>
double Horner(const double (&coefficients)[K], double x) {
  double r = 0.0;
  for (double c : coefficients) r = r * x + c;
  return r;
}

// Denominators have a leading 1 (highest power) before these coefficients.
template <std::size_t K>
double HornerMonic(const double (&coefficients)[K], double x) {
  double r = 1.0;
  for (double c : coefficients) r = r * x + c;
  return r;
}

}  // namespace

// Inverse of the standard normal distribution function: returns the z below which a share P lies,
// so 0.5 gives 0 and 0.975 about 1.96. A rational approximation serves the centre and three more
// serve the tails, chosen by distance from the centre.
double ilnor(double P) {
  // Written as a negated test so that NaN is rejected too.
  if (!(P > 0.0 && P < 1.0)) {
    throw EMarelogError("wrong ilnor argument, must be > 0 and < 1");
  }
  bool positive = false;
  // The limits are 1 - exp(-2) and exp(-2). Upper-tail values are mirrored to the lower tail, and
  // the flag restores the sign at the end.
  if (P > 0.8646647167633873) {
    P = 1.0 - P;
    positive = true;
  }
  if (P > 0.1353352832366127) {
    static constexpr double a[] = {0.00877967942005507, -0.7649544967784381,  2.971493676711545,
                                   -4.144980036933754,  2.76535991300083,     -0.9570456817794268,
                                   0.16592193750979584, -0.011400139698853583};
    static constexpr double b[] = {-5.303846964603722,   9.908875375256718, -9.031318655459382,
                                   4.496118508523214,    -1.25001692142482, 0.18238407250000388,
                                   -0.010886331510064193};
    const double x = P - 0.5;
    const double s = x * x;
    return x * (1.0 + s * Horner(a, s) / HornerMonic(b, s)) * 2.5066282746310007;
  }
  // c grows as P shrinks: it is 2 at the edge of the centre, 8 at exp(-32) and 32 at exp(-512).
  // Mirrored values cannot pass about 8.6, because 1 - P is at least 2^-53 for a double below 1.
  const double c = std::sqrt(-2.0 * std::log(P));
  const double e = 1.0 / c;
  double f;
  if (c < 8.0) {
    static constexpr double a[] = {4.302849750435552,     43.60209451837097,  94.54613328844768,
                                   93.36735653151874,     53.05046472191852,  17.7585183628846,
                                   3.6403083401370133,    0.3691354900171224, 0.01403530274998073,
                                   0.00013771451113809606};
    static constexpr double b[] = {
        20.0142510917053,   70.79893963891489,    80.33277265194673,
        50.34715121553663,  17.798201373426274,   3.8455549449546997,
        0.3993627390181239, 0.015268706895221912, 0.00014987006762866756};
    f = e * Horner(a, e) / HornerMonic(b, e);
  } else if (c < 32.0) {
    static constexpr double a[] = {
        3.244525725312907,   6.856256488128416,    3.7654793404231444,    1.240893301734539,
        0.17402822927913678, 0.009082834200993107, 0.0001617870121822776, 7.377405643054504e-07};
    static constexpr double b[] = {
        6.02150948172751,     3.528463857156937,     1.289185315656303,    0.18742901426157035,
        0.009867655920899636, 0.0001760452434084259, 8.028288500688538e-07};
    f = e * Horner(a, e) / HornerMonic(b, e);
  } else {
    static constexpr double a[] = {2.0203310913027726,     2.133020661587413,
                                   0.2114822217898707,     -0.006500909615246068,
                                   -0.0007279315200737344, -1.2754046756102808e-05,
                                   -6.433966387613345e-08, -7.772828380948163e-11};
    static constexpr double b[] = {2.278210997153449,       0.23453218388704383,
                                   -0.006916708899719965,   -0.0007908542088737858,
                                   -1.3876523894802171e-05, -7.001476867559194e-08,
                                   -8.45849426378768e-11};
    f = e * Horner(a, e) / HornerMonic(b, e);
  }
  // c - log(c) / c is the leading estimate of the distance from 0, and f is the fitted correction
  // to it.
  const double tail = c - std::log(c) / c - f;
  return positive ? tail : -tail;
}
