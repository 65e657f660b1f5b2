#include "numeric/fir_filter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "numeric/complex_fft.h"
#include "numeric/fft_engine.h"
#include "numeric/record_extension.h"
#include "numeric/tapering.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

// Number of response bins of a length-L kernel, C + 1.
int ResponseBins(int L) { return L % 2 == 0 ? L / 2 : L / 2 + 1; }

// The register of the running filters: the last L values of the padded stream, oldest first, as
// one contiguous run. Each value is stored twice so that shifting costs one store.
class TShiftRegister {
 public:
  TShiftRegister(std::size_t length, double fill) : length_(length), ring_(2 * length, fill) {}
  // Shifts in v and returns the value that dropped out.
  double Push(double v) {
    const double out = ring_[pos_];
    ring_[pos_] = v;
    ring_[pos_ + length_] = v;
    pos_ = pos_ + 1 == length_ ? 0 : pos_ + 1;
    return out;
  }
  const double* Values() const { return ring_.data() + pos_; }

 private:
  std::size_t length_;
  std::vector<double> ring_;
  std::size_t pos_ = 0;
};

// Doubles as unsigned keys in ascending order, so that a NaN sample cannot break the sorted
// window of the running median: negative values flipped, positive ones
// with the sign bit set, every NaN above +infinity. MedianValue turns a key back.
inline std::uint64_t MedianKey(double v) {
  constexpr std::uint64_t sign = std::uint64_t{1} << 63;
  std::uint64_t u = std::bit_cast<std::uint64_t>(v);
  if (std::isnan(v)) u &= ~sign;
  return (u & sign) != 0 ? ~u : u | sign;
}
inline double MedianValue(std::uint64_t k) {
  constexpr std::uint64_t sign = std::uint64_t{1} << 63;
  return std::bit_cast<double>((k & sign) != 0 ? k & ~sign : ~k);
}

// One block of L values of the running median's stream, sorted once, as a doubly linked list
// over the sorted order in which values are unlinked and linked again in O(1). A mark splits
// the linked values into the smallest ones (before it) and the rest.
class TSortedBlock {
 public:
  explicit TSortedBlock(std::int32_t L)
      : size_(L),
        key_(static_cast<std::size_t>(L) + 1),
        rank_(static_cast<std::size_t>(L)),
        next_(static_cast<std::size_t>(L) + 1),
        prev_(static_cast<std::size_t>(L) + 1),
        order_(static_cast<std::size_t>(L)) {}

  // Sorts the block's values (Get(i): the value at position i) and links them all.
  template <typename Get>
  void Fill(Get get) {
    for (std::int32_t i = 0; i < size_; ++i) order_[At(i)] = {MedianKey(get(i)), i};
    std::sort(order_.begin(), order_.end(),
              [](const TEntry& a, const TEntry& b) { return a.Key < b.Key; });
    for (std::int32_t r = 0; r < size_; ++r) {
      key_[At(r)] = order_[At(r)].Key;
      rank_[At(order_[At(r)].Position)] = r;
      next_[At(r)] = r + 1;
      prev_[At(r + 1)] = r;
    }
    next_[At(size_)] = 0;
    prev_[0] = size_;
    small_ = 0;
    at_ = 0;
  }
  // Unlinks every value, the last position first, so that Restore can link them again from the
  // first position on (each in the place it had).
  void Empty() {
    for (std::int32_t i = size_ - 1; i >= 0; --i) Unlink(rank_[At(i)]);
    at_ = size_;
    small_ = 0;
  }
  void Remove(std::int32_t Position) {
    const std::int32_t r = rank_[At(Position)];
    if (r < at_)
      --small_;
    else if (r == at_)
      at_ = next_[At(r)];
    Unlink(r);
  }
  void Restore(std::int32_t Position) {
    const std::int32_t r = rank_[At(Position)];
    next_[At(prev_[At(r)])] = r;
    prev_[At(next_[At(r)])] = r;
    if (r < at_) ++small_;
  }
  // The first linked value at or after the mark, and the last one before it.
  bool HasCurrent() const { return at_ != size_; }
  std::uint64_t Current() const { return key_[At(at_)]; }
  std::uint64_t Previous() const { return key_[At(prev_[At(at_)])]; }
  void Forward() {
    at_ = next_[At(at_)];
    ++small_;
  }
  void Back() {
    at_ = prev_[At(at_)];
    --small_;
  }
  // With every value linked: the k smallest before the mark.
  void MarkAt(std::int32_t k) {
    at_ = k;
    small_ = k;
  }
  std::int32_t Small() const { return small_; }

 private:
  struct TEntry {
    std::uint64_t Key;
    std::int32_t Position;
  };
  static std::size_t At(std::int32_t i) { return static_cast<std::size_t>(i); }
  void Unlink(std::int32_t r) {
    next_[At(prev_[At(r)])] = next_[At(r)];
    prev_[At(next_[At(r)])] = prev_[At(r)];
  }
  std::int32_t size_;
  std::vector<std::uint64_t> key_;         // by rank
  std::vector<std::int32_t> rank_;         // by position
  std::vector<std::int32_t> next_, prev_;  // by rank; entry size_ is the list's head and end
  std::vector<TEntry> order_;
  std::int32_t small_ = 0;  // linked values before the mark
  std::int32_t at_ = 0;     // the mark: the first linked value not among the smallest, or size_
};

void CheckKernelLength(int L) {
  if (L < 1) throw EMarelogError("The filter length must be at least 1");
  if (L > kMaxFilterLength) {
    throw EMarelogError("The filter length " + std::to_string(L) + " is more than the " +
                        std::to_string(kMaxFilterLength) + " coefficients a filter may have");
  }
}

}  // namespace

double VectorDotProduct(const TDynamicVector& A, const TDynamicVector& B) {
  if (A.size() != B.size()) {
    throw EMarelogError(
        "Invalid input to dot product fuction as the length of the two vectors are not "
        "identical");
  }
  return FilterDot(A.data(), B.data(), A.size());
}

void GainPhaseToComplex(int L, const TDynamicVector& Gain, const TDynamicVector& Phase,
                        TDynamicVectorComplex& Response) {
  CheckKernelLength(L);
  const int bins = ResponseBins(L);
  if (static_cast<int>(Gain.size()) < bins || static_cast<int>(Phase.size()) < bins) {
    throw EMarelogError("The gain and phase do not cover the frequencies of the filter length");
  }
  Response.assign(static_cast<std::size_t>(bins), TComplex{});
  for (int i = 0; i < bins; ++i) {
    Response[i] = {Gain[i] * std::cos(Phase[i]), Gain[i] * std::sin(Phase[i])};
  }
}

void ResponseToFIRKernel(const TDynamicVectorComplex& Response, int L, TDynamicVector& Kernel) {
  CheckKernelLength(L);
  const int bins = ResponseBins(L);
  if (static_cast<int>(Response.size()) < bins) {
    throw EMarelogError("The response does not cover the frequencies of the filter length");
  }
  const auto conj = [](TComplex z) { return TComplex{z.re, -z.im}; };
  TDynamicVectorComplex x(static_cast<std::size_t>(L / 2 + 1));
  Kernel.assign(static_cast<std::size_t>(L), 0.0);
  // The kernel is the real inverse transform of a Hermitian spectrum, built from the bins
  // 0 .. L div 2 only.
  const auto plan = fft_engine::GetRealPlan(static_cast<std::size_t>(L));
  if (IsPowerOfTwo(L)) {
    // Natural order; the factor (-1)^i moves the centre of the kernel to L/2. The Nyquist bin,
    // which no response value covers, is stopped.
    x[0] = Response[0];
    for (int i = 1; i < L / 2; ++i) {
      const TComplex r = Response[i];
      x[i] = conj(i % 2 == 0 ? r : TComplex{-r.re, -r.im});
    }
    x[L / 2] = {0.0, 0.0};
    fft_engine::ExecuteRealInverse(*plan, x.data(), Kernel.data(), 1.0 / L);
    return;
  }
  // Centred: signed frequency +i carries conj(R[i]) and -i carries R[i], so that sample n of the
  // kernel is sample n - L div 2 of the natural-order inverse. The Nyquist bin of an even length
  // is stopped.
  for (int i = 0; i < bins; ++i) x[i] = conj(Response[i]);
  if (L % 2 == 0) x[L / 2] = {0.0, 0.0};
  TDynamicVector natural(static_cast<std::size_t>(L));
  fft_engine::ExecuteRealInverse(*plan, x.data(), natural.data(), 1.0 / L);
  const int a = L / 2;
  for (int n = 0; n < L; ++n) Kernel[n] = natural[(n - a + L) % L];
}

void KernelFrequencyResponse(const TDynamicVector& Kernel, TDynamicVector& Gain,
                             TDynamicVector& Phase) {
  const int L = static_cast<int>(Kernel.size());
  CheckKernelLength(L);
  TDynamicVectorComplex x(static_cast<std::size_t>(L / 2 + 1));
  fft_engine::ExecuteRealForward(*fft_engine::GetRealPlan(static_cast<std::size_t>(L)),
                                 Kernel.data(), x.data(), 1.0);
  const int count = L / 2 + 1;
  Gain.assign(static_cast<std::size_t>(count), 0.0);
  Phase.assign(static_cast<std::size_t>(count), 0.0);
  const double pi = std::numbers::pi;
  for (int j = 0; j < count; ++j) {
    Gain[j] = std::hypot(x[j].re, x[j].im);
    if (j == 0) continue;
    // Remove the delay of a kernel centred at L div 2 (even L) or (L - 1) / 2 (odd L).
    const double c = L % 2 == 0 ? j * pi : j * pi * (L + 1.0) / L;
    const double cr = std::cos(c), ci = -std::sin(c);
    const double re = x[j].re * cr - x[j].im * ci;
    const double im = x[j].re * ci + x[j].im * cr;
    Phase[j] = std::atan2(im, re);
    if (Phase[j] == -pi) Phase[j] = pi;
  }
}

void MovingAverageKernel(int L, bool Taper, double TaperFraction, TDynamicVector& Kernel) {
  CheckKernelLength(L);
  Kernel.assign(static_cast<std::size_t>(L), 1.0 / L);
  if (Taper) CosineTaperScaleSum(TaperFraction, Kernel);
}

std::int64_t BandPassFilterLengthNeeded(double SampleFreq, double FLow, double FHigh) {
  if (!(SampleFreq > 0.0) || !std::isfinite(SampleFreq)) return 0;
  const double lo = std::max(FLow, 0.0);
  const double hi = std::min(FHigh, SampleFreq / 2.0);
  if (!(hi > lo)) return 0;
  double narrowest = hi - lo;
  if (lo > 0.0) narrowest = std::min(narrowest, lo);
  const double need = std::ceil(SampleFreq / narrowest * (1.0 - 1e-12));
  if (!(need < 9.0e18)) return std::numeric_limits<std::int64_t>::max();
  return std::max<std::int64_t>(static_cast<std::int64_t>(need), 3);
}

std::string BandPassFilterLengthProblem(std::int64_t L, double SampleFreq, double FLow,
                                        double FHigh) {
  const std::int64_t need = BandPassFilterLengthNeeded(SampleFreq, FLow, FHigh);
  if (need == 0 || L >= need) return {};
  const auto hz = [](double f) { return FloatToStrGeneral(f, 4) + " Hz"; };
  std::string band = FLow > 0.0 && FHigh < SampleFreq / 2.0
                         ? hz(FLow) + " to " + hz(FHigh)
                         : (FLow > 0.0 ? "above " + hz(FLow) : "below " + hz(FHigh));
  return "A filter of " + std::to_string(L) + " coefficients at " + hz(SampleFreq) + " resolves " +
         hz(SampleFreq / static_cast<double>(L)) + ", which is coarser than the band " + band +
         ": the filter needs at least " +
         (need >= kMaxFilterLength ? std::string("more than ") + std::to_string(kMaxFilterLength)
                                   : std::to_string(need)) +
         " coefficients";
}

void DesignBandPassFilter(int L, bool Taper, double TaperFraction, double SampleFreq, double FLow,
                          double FHigh, TDynamicVector& Kernel) {
  CheckKernelLength(L);
  const int bins = ResponseBins(L);
  TDynamicVector gain(static_cast<std::size_t>(bins), 0.0), phase(gain.size(), 0.0);
  // A lower cut-off stops zero frequency too; the callers keep the mean by removing it before
  // the filter and adding it back.
  gain[0] = FLow > 0.0 ? 0.0 : 1.0;
  for (int i = 1; i < bins; ++i) {
    const double f = i * SampleFreq / L;
    gain[i] = (FLow > f || FHigh < f) ? 0.0 : 1.0;
  }
  TDynamicVectorComplex response;
  GainPhaseToComplex(L, gain, phase, response);
  ResponseToFIRKernel(response, L, Kernel);
  if (Taper) CosineTaperShiftSum(TaperFraction, Kernel);
}

void DynamicEnhancementResponse(int L, double SampleFreq, double EigenFreq, double DampingRatio,
                                double CutOff, TDynamicVector& Gain, TDynamicVector& Phase) {
  CheckKernelLength(L);
  const int bins = ResponseBins(L);
  Gain.assign(static_cast<std::size_t>(bins), 0.0);
  Phase.assign(static_cast<std::size_t>(bins), 0.0);
  Gain[0] = 1.0;
  for (int i = 1; i < bins; ++i) {
    const double f = i * SampleFreq / L;
    if (f >= CutOff) continue;
    const double r = f / EigenFreq;
    const double a = 1.0 - r * r;
    const double b = 2.0 * DampingRatio * r;
    // The transducer multiplies the load by 1 / (a + i b), which lags it by atan2(b, a); its
    // inverse multiplies by a + i b and so advances by the same angle (a response advances a
    // cosine by its phase, in the kernels and in the frequency-domain filter alike).
    Gain[i] = std::sqrt(a * a + b * b);
    Phase[i] = std::atan2(b, a);
    if (!std::isfinite(Gain[i]) || !std::isfinite(Phase[i])) {
      throw EMarelogError(
          "The dynamic amplification filter needs an eigenfrequency above 0 and a finite "
          "damping ratio");
    }
  }
}

void DesignDynamicEnhancementFilter(int L, bool Taper, double TaperFraction, double SampleFreq,
                                    double EigenFreq, double DampingRatio, double CutOff,
                                    TDynamicVector& Kernel) {
  TDynamicVector gain, phase;
  DynamicEnhancementResponse(L, SampleFreq, EigenFreq, DampingRatio, CutOff, gain, phase);
  TDynamicVectorComplex response;
  GainPhaseToComplex(L, gain, phase, response);
  ResponseToFIRKernel(response, L, Kernel);
  if (Taper) CosineTaperShiftSum(TaperFraction, Kernel);
}

TDynamicEnhancementGain DynamicEnhancementLargestGain(double SampleFreq, double EigenFreq,
                                                      double DampingRatio, double CutOff) {
  TDynamicEnhancementGain g;
  const double top = std::min(CutOff, SampleFreq / 2.0);
  if (!(top > 0.0) || !(EigenFreq > 0.0)) return g;
  const double r = top / EigenFreq;
  const double a = 1.0 - r * r;
  const double b = 2.0 * DampingRatio * r;
  const double gain = std::sqrt(a * a + b * b);
  if (std::isfinite(gain) && gain > 1.0) {
    g.Gain = gain;
    g.Frequency = top;
  }
  return g;
}

namespace {

// |sum of Kernel[k] exp(-i w k)|, the rotation re-seeded every 1024 terms.
double KernelGainAt(const TDynamicVector& Kernel, double w) {
  double re = 0.0, im = 0.0;
  const double dc = std::cos(w), ds = -std::sin(w);
  for (std::size_t start = 0; start < Kernel.size(); start += 1024) {
    const double a = -w * static_cast<double>(start);
    double c = std::cos(a), s = std::sin(a);
    const std::size_t stop = std::min(Kernel.size(), start + 1024);
    for (std::size_t k = start; k < stop; ++k) {
      re += Kernel[k] * c;
      im += Kernel[k] * s;
      const double nc = c * dc - s * ds;
      s = s * dc + c * ds;
      c = nc;
    }
  }
  return std::hypot(re, im);
}

}  // namespace

TDynamicEnhancementGain KernelLargestGain(const TDynamicVector& Kernel, double SampleFreq) {
  TDynamicEnhancementGain g;
  if (Kernel.empty() || !(SampleFreq > 0.0)) return g;
  // The zero-padded transform finds the highest lobe; direct sums place its top between the
  // points of that grid. Very long kernels get a coarser grid to bound the memory.
  const std::size_t L = Kernel.size();
  const std::size_t factor =
      L <= (std::size_t{1} << 17) ? 16 : (L <= (std::size_t{1} << 20) ? 4 : 2);
  const std::size_t P = std::bit_ceil(factor * L);
  TDynamicVector padded(P, 0.0);
  std::copy(Kernel.begin(), Kernel.end(), padded.begin());
  TDynamicVectorComplex x(P / 2 + 1);
  fft_engine::ExecuteRealForward(*fft_engine::GetRealPlan(P), padded.data(), x.data(), 1.0);
  std::size_t best = 0;
  double top = -1.0;
  for (std::size_t j = 0; j <= P / 2; ++j) {
    const double a = std::hypot(x[j].re, x[j].im);
    if (a > top) {
      top = a;
      best = j;
    }
  }
  const double step = 2.0 * std::numbers::pi / static_cast<double>(P);
  double w = static_cast<double>(best) * step;
  for (int k = -16; k <= 16; ++k) {
    const double v = static_cast<double>(best) * step + k * step / 16.0;
    if (v < 0.0 || v > std::numbers::pi) continue;
    const double a = KernelGainAt(Kernel, v);
    if (a > top) {
      top = a;
      w = v;
    }
  }
  g.Gain = top;
  g.Frequency = w / (2.0 * std::numbers::pi) * SampleFreq;
  return g;
}

double LoadEnergyShareAbove(const TDynamicVector& ReadingSpectrum, std::int32_t Bins,
                            double BinWidth, double EigenFreq, double DampingRatio, double CutOff) {
  double total = 0.0, above = 0.0;
  const auto end =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(Bins, 0)), ReadingSpectrum.size());
  for (std::size_t j = 1; j < end; ++j) {
    const double f = static_cast<double>(j) * BinWidth;
    const double r = f / EigenFreq;
    const double a = 1.0 - r * r;
    const double b = 2.0 * DampingRatio * r;
    const double load = ReadingSpectrum[j] * (a * a + b * b);
    total += load;
    if (f >= CutOff) above += load;
  }
  return total > 0.0 && std::isfinite(total) ? above / total : 0.0;
}

namespace {

// Kernels from this length on are applied block by block: one of equal weights as a running sum,
// any other through the FFT (overlap-save); both give the direct sum's result to rounding.
constexpr std::size_t kLongKernelLength = 64;

// The sum of the n values' differences from Ref, in four partial sums: the differences are
// small where the values lie close to Ref, and so is their rounding.
double SumAbout(const double* x, std::size_t n, double Ref) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += x[i] - Ref;
    s1 += x[i + 1] - Ref;
    s2 += x[i + 2] - Ref;
    s3 += x[i + 3] - Ref;
  }
  for (; i < n; ++i) s0 += x[i] - Ref;
  return (s0 + s1) + (s2 + s3);
}

}  // namespace

void ApplyFIRFilterAsRunningSum(double Weight, std::size_t L, double StartPad, double EndPad,
                                TDynamicVector& Series, bool& Cancel) {
  const std::size_t n = Series.size();
  if (L == 0 || n == 0) return;
  const std::size_t c = L / 2;
  // Output j is Weight times the sum of the stream values p[j - c .. j - c + L - 1]. The outputs
  // are made block by block from a copy of the block's stream, as the series is overwritten in
  // place; a block is cut into four lanes of q outputs (four chains of additions that do not wait
  // on each other). A lane's sum is L times the sample at its first output plus the direct sum of
  // its first window's differences from that sample, which then moves by one value in and one out:
  // the rounding of the moves grows over one lane only, and a large mean of the series, which
  // cancels in the differences and the moves, enters only the one product.
  constexpr std::size_t kLanes = 4;
  const std::size_t lane = std::max<std::size_t>(4 * L, 2048);
  const std::size_t block = std::min(kLanes * lane, n);
  // to[0 .. count - 1] = p[t .. t + count - 1]: the pads where the stream lies outside the series.
  const auto read = [&](double* to, long long t, std::size_t count) {
    const auto size = static_cast<long long>(n);
    const long long end = t + static_cast<long long>(count);
    const long long lo = std::clamp(t, 0LL, size), hi = std::clamp(end, lo, size);
    double* at = std::fill_n(to, std::min(lo, end) - t, StartPad);
    at = std::copy(Series.begin() + lo, Series.begin() + hi, at);
    std::fill(at, to + count, EndPad);
  };
  // in[u] = p[j0 - c + u] for the block at j0: its outputs read in[0 .. m - 1 + L - 1], and the
  // last value of a lane's moves may reach in[block + L - 1].
  TDynamicVector in(block + L);
  const long long first = -static_cast<long long>(c);
  read(in.data(), first, in.size());
  double* out = Series.data();
  for (std::size_t j0 = 0; j0 < n; j0 += block) {
    if (Cancel) return;
    const std::size_t m = std::min(block, n - j0);
    const std::size_t q = m / kLanes;
    double base[kLanes], sum[kLanes];
    for (std::size_t r = 0; r < kLanes; ++r) {
      const double ref = q > 0 ? in[r * q + c] : 0.0;
      base[r] = ref * static_cast<double>(L);
      sum[r] = q > 0 ? SumAbout(&in[r * q], L, ref) : 0.0;
    }
    for (std::size_t i = 0; i < q; ++i) {
      for (std::size_t r = 0; r < kLanes; ++r) {
        const std::size_t v = r * q + i;
        out[j0 + v] = Weight * (base[r] + sum[r]);
        sum[r] += in[v + L] - in[v];
      }
    }
    // The fewer than four outputs left over, each by its direct sum.
    for (std::size_t v = kLanes * q; v < m; ++v) {
      out[j0 + v] = Weight * (in[v + c] * static_cast<double>(L) + SumAbout(&in[v], L, in[v + c]));
    }
    if (j0 + block >= n) break;
    // The next block starts block samples later: keep the overlap, read the rest from the
    // series, which the outputs written so far (up to j0 + block - 1 < j0 + block - c + L) have
    // not reached.
    std::copy(in.begin() + static_cast<long long>(block), in.end(), in.begin());
    const long long next = static_cast<long long>(j0 + block) - static_cast<long long>(c);
    read(in.data() + L, next + static_cast<long long>(L), in.size() - L);
  }
}

void ApplyFIRFilterByFFT(const TDynamicVector& Kernel, double StartPad, double EndPad,
                         TDynamicVector& Series, bool& Cancel) {
  const std::size_t L = Kernel.size();
  const std::size_t n = Series.size();
  const std::size_t c = L / 2;
  std::size_t F = 2;
  while (F < 8 * L) F *= 2;
  const std::size_t block = F - L + 1;  // outputs per transform

  // conj of the kernel's transform: multiplying with it correlates.
  const auto plan = fft_engine::GetRealPlan(F);
  const std::size_t bins = F / 2 + 1;
  TDynamicVectorComplex h(bins);
  {
    TDynamicVector padded(F, 0.0);
    std::copy(Kernel.begin(), Kernel.end(), padded.begin());
    fft_engine::ExecuteRealForward(*plan, padded.data(), h.data(), 1.0);
  }
  for (auto& v : h) v.im = -v.im;

  // The padded stream p[t] (StartPad before 0, EndPad from n on); output j needs
  // p[j - c .. j - c + L - 1]. seg holds p[j0 - c .. j0 - c + F - 1] for the block at j0.
  const auto stream = [&](long long t) {
    if (t < 0) return StartPad;
    if (t >= static_cast<long long>(n)) return EndPad;
    return Series[static_cast<std::size_t>(t)];
  };
  TDynamicVector seg(F);
  const long long start = -static_cast<long long>(c);
  for (std::size_t u = 0; u < F; ++u) seg[u] = stream(start + static_cast<long long>(u));
  TDynamicVectorComplex x(bins);
  TDynamicVector y(F);
  const double invF = 1.0 / static_cast<double>(F);
  for (std::size_t j0 = 0; j0 < n; j0 += block) {
    if (Cancel) return;
    fft_engine::ExecuteRealForward(*plan, seg.data(), x.data(), 1.0);
    for (std::size_t k = 0; k < bins; ++k) {
      const TComplex a = x[k], b = h[k];
      x[k] = {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    }
    fft_engine::ExecuteRealInverse(*plan, x.data(), y.data(), invF);
    // The next segment starts block samples later: keep the overlap, read the rest from the
    // series, which the outputs written so far (up to j0 + block - 1 < j0 - c + F) have not
    // reached.
    const std::size_t keep = F - block;
    std::copy(seg.begin() + static_cast<long long>(block), seg.end(), seg.begin());
    const long long nextStart = static_cast<long long>(j0 + block) - static_cast<long long>(c);
    for (std::size_t u = keep; u < F; ++u) seg[u] = stream(nextStart + static_cast<long long>(u));
    const std::size_t count = std::min(block, n - j0);
    for (std::size_t v = 0; v < count; ++v) Series[j0 + v] = y[v];
  }
}

void ApplyFIRFilter(const TDynamicVector& Kernel, double StartPad, double EndPad,
                    TDynamicVector& Series, bool& Cancel) {
  const std::size_t L = Kernel.size();
  const std::size_t n = Series.size();
  if (L == 0 || n == 0 || Cancel) return;
  // A NaN or an infinity would spread over a whole FFT block instead of one kernel length.
  const auto finite = [](const TDynamicVector& v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
  };
  if (L >= kLongKernelLength && n >= 2 * L && std::isfinite(StartPad) && std::isfinite(EndPad) &&
      finite(Kernel) && finite(Series)) {
    const double w = Kernel.front();
    if (std::all_of(Kernel.begin(), Kernel.end(), [w](double h) { return h == w; }))
      ApplyFIRFilterAsRunningSum(w, L, StartPad, EndPad, Series, Cancel);
    else
      ApplyFIRFilterByFFT(Kernel, StartPad, EndPad, Series, Cancel);
    return;
  }
  const std::size_t d = (L - 1) / 2;
  TShiftRegister reg(L, StartPad);
  // Series[i - d] is written only after Series[i] has entered the register.
  for (std::size_t i = 0; i < n + d; ++i) {
    reg.Push(i < n ? Series[i] : EndPad);
    if (i >= d) {
      Series[i - d] = FilterDot(reg.Values(), Kernel.data(), L);
      if (Cancel) return;
    }
  }
}

void ApplyMedianFilter(int WindowLength, double StartPad, double EndPad, TDynamicVector& Series,
                       bool& Cancel) {
  if (WindowLength < 1 || Series.empty() || Cancel) return;
  // The stream: L start pads, the series, then end pads; output j is the median of the L values
  // that end at the series' sample j + d. The stream is cut into blocks of L values, each sorted
  // once; every window is the tail of one block (A) and the head of the next (B). Moving the
  // window by one sample removes a value from A and links one back into B, and the marks of the
  // two blocks (the L / 2 smallest values of the window lie before them) move a step or two:
  // O(log L) per sample for the sorting, nothing allocated after the start.
  const std::int32_t L = WindowLength;
  const auto n = static_cast<std::int64_t>(Series.size());
  const std::int64_t d = (L - 1) / 2;
  const std::int32_t k = L / 2;
  const auto stream = [&](std::int64_t q) {
    return q < L ? StartPad : q < L + n ? Series[static_cast<std::size_t>(q - L)] : EndPad;
  };
  TSortedBlock A(L), B(L);
  A.Fill([&](std::int32_t i) { return stream(i); });
  A.MarkAt(k);
  for (std::int64_t t = 0;; ++t) {
    // Block t + 1 is read before any output reaches its samples.
    const std::int64_t first = (t + 1) * L;
    B.Fill([&](std::int32_t i) { return stream(first + i); });
    B.Empty();
    for (std::int32_t o = 1; o <= L; ++o) {
      A.Remove(o - 1);
      B.Restore(o - 1);
      // The value linked into B may have landed before B's mark while it is larger than A's
      // first value behind the mark: exchange the two.
      if (B.Small() > 0 && A.HasCurrent() && A.Current() < B.Previous()) {
        B.Back();
        A.Forward();
      } else if (A.Small() > 0 && B.HasCurrent() && B.Current() < A.Previous()) {
        A.Back();
        B.Forward();
      }
      while (A.Small() + B.Small() < k) {
        if (!B.HasCurrent() || (A.HasCurrent() && A.Current() <= B.Current()))
          A.Forward();
        else
          B.Forward();
      }
      while (A.Small() + B.Small() > k) {
        if (B.Small() == 0 || (A.Small() > 0 && A.Previous() >= B.Previous()))
          A.Back();
        else
          B.Back();
      }
      const std::int64_t j = t * L + o - d - 1;
      if (j < 0) continue;
      if (j >= n) return;
      // The k-th smallest (from 0) is the smaller value at the marks; for an even window the
      // (k - 1)-th is the larger one before them.
      const std::uint64_t cur = !B.HasCurrent()   ? A.Current()
                                : !A.HasCurrent() ? B.Current()
                                                  : std::min(A.Current(), B.Current());
      double median = MedianValue(cur);
      if (L % 2 == 0) {
        const std::uint64_t prev = B.Small() == 0   ? A.Previous()
                                   : A.Small() == 0 ? B.Previous()
                                                    : std::max(A.Previous(), B.Previous());
        median = 0.5 * (MedianValue(prev) + median);
      }
      Series[static_cast<std::size_t>(j)] = median;
      if (Cancel) return;
    }
    std::swap(A, B);
  }
}

void FilterSeriesByFrequencyResponse(const TDynamicVector& Gain, const TDynamicVector& Phase,
                                     TDynamicVector& Series, bool& Cancel) {
  const std::size_t N = Series.size();
  if (N == 0) return;
  if (N > static_cast<std::size_t>(kMaxFilterSeriesLength)) {
    throw EMarelogError("The series of " + std::to_string(N) +
                        " samples is too long for the frequency-domain filter");
  }
  const std::size_t F = ExtendedRecordLength(N);
  const std::size_t half = F / 2;
  // Every bin below Nyquist is needed; the Nyquist bin of an even length, which a designed
  // response (bins 0 to C) does not hold, is stopped without a value.
  const std::size_t last = F % 2 == 0 ? half - 1 : half;
  const std::size_t given = std::min(Gain.size(), Phase.size());
  if (given <= last) {
    throw EMarelogError(
        "The frequency response of the filter does not cover the frequencies of the series (" +
        std::to_string(last + 1) + " values needed, " + std::to_string(given) + " given)");
  }
  double mean = 0.0;
  for (const double v : Series) mean += v;
  mean /= static_cast<double>(N);
  TDynamicVector work(F);
  ExtendRecord(Series.data(), N, mean, RecordPadding(N), work.data(), F);

  const auto plan = fft_engine::GetRealPlan(F);
  const fft_engine::TCancelFlag cancel{&Cancel, nullptr};
  TComplex* y = fft_engine::ThreadScratch(0, half + 1);
  if (!fft_engine::ExecuteRealForward(*plan, work.data(), y, 1.0 / static_cast<double>(F),
                                      cancel) ||
      cancel.Set())
    return;
  // Zero frequency (the mean, and the small mean of the paddings) passes unchanged; the Nyquist bin
  // of an even length is real and takes the real part of its response.
  for (std::size_t j = 1; j <= last; ++j) {
    const double c = Gain[j] * std::cos(Phase[j]);
    const double s = Gain[j] * std::sin(Phase[j]);
    const TComplex v = y[j];
    y[j] = {v.re * c - v.im * s, v.re * s + v.im * c};
  }
  if (F % 2 == 0)
    y[half] = given > half ? TComplex{y[half].re * Gain[half] * std::cos(Phase[half]), 0.0}
                           : TComplex{0.0, 0.0};
  if (!fft_engine::ExecuteRealInverse(*plan, y, work.data(), 1.0, cancel) || cancel.Set()) return;
  for (std::size_t i = 0; i < N; ++i) Series[i] = work[i] + mean;
}
