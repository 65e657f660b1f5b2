#include "processing/compare_signals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "numeric/complex_fft.h"
#include "numeric/fir_filter.h"
#include "numeric/signal_checks.h"
#include "numeric/statistics.h"
#include "numeric/tapering.h"
#include "numeric/zero_crossing.h"
#include "types/number_text.h"
#include "types/rounding.h"
#include "types/wave_statistics.h"

namespace {

constexpr double kNoEnd = std::numeric_limits<double>::max();

// The cosine taper of a block as CosineTaperComplex does it: mean out, both ends weighted, the
// deviations rescaled to their sum of squares before, mean back in. The weights of one block
// length are computed once.
class TBlockTaper {
 public:
  TBlockTaper(std::int32_t N, double Fraction) : w_(static_cast<std::size_t>(N), 1.0) {
    const std::int32_t m = static_cast<std::int32_t>(RoundHalfEven(N * Fraction));
    on_ = m >= 1;
    const std::int32_t last = std::min(m, N);
    for (std::int32_t j = 0; j < last; ++j) {
      const double w = (1.0 - std::cos(static_cast<double>(j) * std::numbers::pi / m)) / 2.0;
      w_[static_cast<std::size_t>(j)] *= w;
      w_[static_cast<std::size_t>(N - 1 - j)] *= w;
    }
  }
  void Apply(const double* Source, double* Target) const {
    const std::size_t n = w_.size();
    if (!on_) {
      std::copy(Source, Source + n, Target);
      return;
    }
    double mean = 0.0;
    for (std::size_t i = 0; i < n; ++i) mean += Source[i] / static_cast<double>(n);
    double qb = 0.0, qa = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double d = Source[i] - mean;
      const double t = d * w_[i];
      qb += d * d;
      qa += t * t;
      Target[i] = t;
    }
    const double s = qa > 0.0 ? std::sqrt(qb / qa) : 1.0;
    for (std::size_t i = 0; i < n; ++i) Target[i] = s * Target[i] + mean;
  }

 private:
  std::vector<double> w_;
  bool on_ = false;
};

// The tapered transforms of the blocks of two signals, one complex transform per block: the two
// real blocks go in as real and imaginary part and are told apart by the symmetry of a real
// signal's coefficients (X[M-m] = conj X[m]).
class TBlockTransforms {
 public:
  TBlockTransforms(std::int32_t M, double TaperWidth)
      : m_(M),
        taper_(M, TaperWidth),
        a_(static_cast<std::size_t>(M)),
        b_(static_cast<std::size_t>(M)),
        z_(static_cast<std::size_t>(M)),
        x1_(static_cast<std::size_t>(M / 2)),
        x2_(static_cast<std::size_t>(M / 2)) {}

  // X1[m], X2[m] for m < M/2 of the blocks starting at A and B.
  void Transform(const double* A, const double* B) {
    taper_.Apply(A, a_.data());
    taper_.Apply(B, b_.data());
    for (std::int32_t n = 0; n < m_; ++n) z_[n] = {a_[n], b_[n]};
    FFTRadix2(z_, m_, +1);
    for (std::int32_t m = 0; m < m_ / 2; ++m) {
      const TComplex zm = z_[m];
      const TComplex zr = z_[(m_ - m) % m_];  // Z[M-m], Z[0] for m = 0
      // X1 = (Z[m] + conj Z[M-m]) / 2, X2 = (Z[m] - conj Z[M-m]) / 2i.
      x1_[m] = {0.5 * (zm.re + zr.re), 0.5 * (zm.im - zr.im)};
      x2_[m] = {0.5 * (zm.im + zr.im), -0.5 * (zm.re - zr.re)};
    }
  }
  const TDynamicVectorComplex& X1() const { return x1_; }
  const TDynamicVectorComplex& X2() const { return x2_; }

 private:
  std::int32_t m_;
  TBlockTaper taper_;
  std::vector<double> a_, b_;
  TDynamicVectorComplex z_, x1_, x2_;
};

// Appends (time(i), value(i)) for the i < count whose time lies within [Start, End]. The times
// rise with i, so those i form one run: its ends are found by bisection with the same tests and
// the run is written without a test per point.
template <class Time, class Value>
void AppendWithinWindow(TSeriesPoints& Out, std::size_t Count, double Start, double End, Time time,
                        Value value) {
  std::size_t lo = 0, hi = Count;
  while (lo < hi) {  // the first i with Start <= time(i)
    const std::size_t mid = lo + (hi - lo) / 2;
    if (Start <= time(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  const std::size_t first = lo;
  hi = Count;
  while (lo < hi) {  // the first i from there with time(i) beyond End
    const std::size_t mid = lo + (hi - lo) / 2;
    if (time(mid) <= End) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  Out.reserve(Out.size() + (lo - first));
  for (std::size_t i = first; i < lo; ++i) Out.emplace_back(time(i), value(i));
}

template <class Time>
void AppendWithinWindow(TSeriesPoints& Out, const TDynamicVector& Values, double Start, double End,
                        Time time) {
  AppendWithinWindow(Out, Values.size(), Start, End, time,
                     [&Values](std::size_t i) { return Values[i]; });
}

void CheckBlockLength(std::int32_t M) {
  if (!IsPowerOfTwo(M) || M < 4)
    throw EMarelogError("The block length " + IntToStr(M) + " is no power of two of at least 4");
}

}  // namespace

void InterpolateSignal(double SampleFreqIn, double SampleFreqOut, double StartTime,
                       TDynamicVector& Values) {
  if (!(SampleFreqIn > 0.0) || !(SampleFreqOut > 0.0) || !std::isfinite(SampleFreqIn) ||
      !std::isfinite(SampleFreqOut))
    throw EMarelogError("Sample frequencies must be greater than zero");
  const std::size_t N = Values.size();
  if (N < 2 || !(StartTime >= 0.0) || StartTime > static_cast<double>(N - 2) / SampleFreqIn)
    throw ECompareError(kTimeDelayExceedsSignal);
  const TDynamicVector X = std::move(Values);
  Values.clear();
  const double limit =
      static_cast<double>(N - 1) / SampleFreqIn - 1.0 / SampleFreqIn;  // as the stop rule adds up
  const double dt = 1.0 / SampleFreqOut;
  Values.reserve(static_cast<std::size_t>((limit - StartTime) * SampleFreqOut) + 2);
  double t = StartTime;
  while (true) {
    const double p = t * SampleFreqIn;
    // t never passes the limit here, so h + 1 <= N - 1 except for rounding at the very end.
    const std::size_t h = std::min(static_cast<std::size_t>(std::floor(p)), N - 2);
    Values.push_back(X[h + 1] * (p - static_cast<double>(h)) +
                     X[h] * (static_cast<double>(h) + 1.0 - p));
    t += dt;
    if (t > limit) break;
  }
}

std::int32_t CrossSpectrumStep(std::int32_t BlockLength, double Overlap) {
  const double step = RoundHalfEven((1.0 - Overlap) * BlockLength);
  // An overlap close to 100 % would give a step of 0 (endless blocks): one sample at least.
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::clamp(step, 0.0, 2e9)));
}

std::int32_t CrossSpectrumBlocks(std::int64_t N, std::int32_t BlockLength, double Overlap) {
  if (N < BlockLength || BlockLength < 1) return 0;
  const double step = CrossSpectrumStep(BlockLength, Overlap);
  const double blocks = std::floor(static_cast<double>(N - BlockLength) / step + 1.0);
  return static_cast<std::int32_t>(std::min(blocks, 2e9));
}

void CrossSpectrum(const TDynamicVector& A, const TDynamicVector& B, double SampleFreq,
                   std::int32_t BlockLength, double TaperWidth, double Overlap,
                   std::int32_t& NumBlocks, TDynamic4DMatrixComplex_& Spectra) {
  CheckBlockLength(BlockLength);
  const std::int64_t N = static_cast<std::int64_t>(std::min(A.size(), B.size()));
  const std::int32_t M = BlockLength;
  NumBlocks = CrossSpectrumBlocks(N, M, Overlap);
  if (NumBlocks < 1) throw ECompareError(kNotEnoughSamplesForBlock);
  const std::int32_t step = CrossSpectrumStep(M, Overlap);
  Spectra.assign(
      static_cast<std::size_t>(NumBlocks),
      TDynamic3DMatrixComplex_(static_cast<std::size_t>(M),
                               std::vector<std::vector<Tcomplex_>>(2, std::vector<Tcomplex_>(2))));
  const double F4 = 4.0 * M / SampleFreq / NumBlocks;
  TBlockTransforms t(M, TaperWidth);
  for (std::int32_t b = 0; b < NumBlocks; ++b) {
    const std::size_t first = static_cast<std::size_t>(b) * static_cast<std::size_t>(step);
    t.Transform(A.data() + first, B.data() + first);
    const TDynamicVectorComplex* X[2] = {&t.X1(), &t.X2()};
    for (std::int32_t m = 0; m < M / 2; ++m) {
      for (int j = 0; j < 2; ++j) {
        for (int k = 0; k < 2; ++k) {
          const TComplex x = (*X[j])[m], y = (*X[k])[m];
          Spectra[b][m][j][k] = {F4 * x.re * y.re, F4 * x.re * y.im, F4 * x.im * y.re,
                                 F4 * x.im * y.im};
        }
      }
    }
  }
}

TCrossSpectra AveragedCrossSpectrum(const TDynamicVector& A, const TDynamicVector& B,
                                    double SampleFreq, std::int32_t BlockLength, double TaperWidth,
                                    double Overlap) {
  CheckBlockLength(BlockLength);
  const std::int64_t N = static_cast<std::int64_t>(std::min(A.size(), B.size()));
  const std::int32_t M = BlockLength;
  TCrossSpectra r;
  r.BlockLength = M;
  r.NumBlocks = CrossSpectrumBlocks(N, M, Overlap);
  if (r.NumBlocks < 1) throw ECompareError(kNotEnoughSamplesForBlock);
  const std::size_t lines = static_cast<std::size_t>(M / 2);
  r.S11.assign(lines, 0.0);
  r.S22.assign(lines, 0.0);
  r.C.assign(lines, 0.0);
  r.Q.assign(lines, 0.0);
  const std::int32_t step = CrossSpectrumStep(M, Overlap);
  TBlockTransforms t(M, TaperWidth);
  for (std::int32_t b = 0; b < r.NumBlocks; ++b) {
    const std::size_t first = static_cast<std::size_t>(b) * static_cast<std::size_t>(step);
    t.Transform(A.data() + first, B.data() + first);
    const TComplex* x1 = t.X1().data();
    const TComplex* x2 = t.X2().data();
    for (std::size_t m = 0; m < lines; ++m) {
      r.S11[m] += x1[m].re * x1[m].re + x1[m].im * x1[m].im;
      r.S22[m] += x2[m].re * x2[m].re + x2[m].im * x2[m].im;
      // conj(X1) X2
      r.C[m] += x1[m].re * x2[m].re + x1[m].im * x2[m].im;
      r.Q[m] += x1[m].re * x2[m].im - x1[m].im * x2[m].re;
    }
  }
  // 0.5 * 4F with F = M / fs / NB: one 1/NB only, so that every spectrum is the block average.
  const double scale = 2.0 * M / SampleFreq / r.NumBlocks;
  for (std::size_t m = 0; m < lines; ++m) {
    r.S11[m] *= scale;
    r.S22[m] *= scale;
    r.C[m] *= scale;
    r.Q[m] *= scale;
  }
  return r;
}

std::pair<std::int32_t, std::int32_t> CompareLagRange(std::int64_t Nmin,
                                                      const TCompareSignalsOptions& O) {
  const double n = static_cast<double>(Nmin);
  const double L0 = std::min(5.0 * std::sqrt(std::max(n, 0.0)), n / 5.0);
  const auto lag = static_cast<std::int32_t>(RoundHalfEven(L0));
  const std::int32_t minDelay = O.AutomaticMinDelay ? -lag : O.DefaultMinDelay;
  const std::int32_t maxDelay = O.AutomaticMaxDelay ? lag : O.DefaultMaxDelay;
  if (-static_cast<std::int64_t>(minDelay) >= Nmin) throw ECompareError(kMinDelayTooLarge);
  if (maxDelay >= Nmin) throw ECompareError(kMaxDelayTooLarge);
  if (minDelay > maxDelay) throw ECompareError(kMinLagNotBelowMaxLag);
  return {minDelay, maxDelay};
}

std::int32_t AutomaticBlockLength(std::int64_t Nmin, double SampleFreq, double Overlap) {
  std::int64_t M = 1;
  while (50.0 * SampleFreq > static_cast<double>(M) && Nmin >= 2 * M && M < (1 << 30)) M *= 2;
  const auto blocks = [&](std::int64_t m) {
    return CrossSpectrumBlocks(Nmin, static_cast<std::int32_t>(m), Overlap);
  };
  while (blocks(M) > 60 && Nmin >= 2 * M && M < (1 << 30)) M *= 2;
  while (blocks(M) < 8 && M > 16) M /= 2;
  return static_cast<std::int32_t>(M);
}

std::int32_t CoherencySmoothingLength(std::int32_t BlockLength, std::int32_t NumBlocks,
                                      const TCompareSignalsOptions& O) {
  if (!O.AutomaticFilterLengthCoherency) return O.DefaultFilterLengthCoherency;
  // The blocks already average: smoothing along frequency only makes up for few blocks, over as
  // few lines as give kCoherencyEstimates estimates in all. A wider band mixes the lines of
  // other frequencies in: the phase of a delay turns along it and the coherency of lines with
  // only noise takes the coherency of their neighbours.
  const std::int32_t blocks = std::max(NumBlocks, 1);
  std::int32_t L = (kCoherencyEstimates + blocks - 1) / blocks;
  if (L % 2 == 0) ++L;
  std::int32_t most = std::max(BlockLength / 64, 1);
  if (most % 2 == 0) --most;
  return std::min(L, most);
}

TSampleWindow TimeWindowSamples(double Start, double End, double Offset, double SampleFreq) {
  TSampleWindow w;
  if (End < kNoEnd) {
    const double e = std::floor((End - Offset) * SampleFreq);
    w.E = static_cast<std::int64_t>(std::clamp(e, 0.0, 9e18));
  }
  if (Start - Offset > 0.0)
    w.S = static_cast<std::int64_t>(std::min(std::ceil((Start - Offset) * SampleFreq), 9e18));
  return w;
}

TTimeDomainParameters CalcTimeDomainParameters(const TDynamicVector& Signal, double SampleFreq) {
  TTimeDomainParameters p;
  const int n = static_cast<int>(Signal.size());
  if (n == 0) return p;
  // The wave heights in the order of the rows sorted by height: Hm sums them in that order and
  // H1/3 is the mean of the highest third, as CalcIndividualWaveStatistics takes them. The
  // buffer of the thread is kept from call to call.
  thread_local TDynamicVector heights;
  int nw = 0;
  ZeroDownCrossingHeights(Signal, SampleFreq, 3, heights, nw);
  if (nw > 0) {
    double sumH = 0.0;
    for (int i = 0; i < nw; ++i) sumH += heights[static_cast<std::size_t>(i)];
    p.Hm = sumH / nw;
    p.Hs = MeanOfHighestFraction(1.0 / 3.0, nw, heights);
  }
  // Mean, RMS, minimum and maximum in one pass, each sum in the order of the samples.
  const double* x = Signal.data();
  double sum = 0.0, squares = 0.0, lo = x[0], hi = x[0];
  sum += x[0];
  squares += x[0] * x[0];
  for (int i = 1; i < n; ++i) {
    const double v = x[i];
    sum += v;
    squares += v * v;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  p.Mean = sum / n;
  p.RMS = std::sqrt(squares / n);
  p.Min = lo;
  p.Max = hi;
  p.NoWaves = nw;
  return p;
}

std::vector<std::string> TimeDomainTexts(const TTimeDomainParameters& P) {
  return {FloatToStrGeneral(P.Mean, 4), FloatToStrGeneral(P.RMS, 4), FloatToStrGeneral(P.Min, 4),
          FloatToStrGeneral(P.Max, 4),  IntToStr(P.NoWaves),         FloatToStrGeneral(P.Hm, 4),
          FloatToStrGeneral(P.Hs, 4)};
}

TBestLag FindBestLag(const TDynamicVector& R, bool Parabola) {
  TBestLag b;
  std::size_t iMax = 0;
  for (std::size_t i = 0; i < R.size(); ++i) {
    if (R[i] > b.Rmax) {
      b.Rmax = R[i];
      iMax = i;
    }
  }
  b.Position = static_cast<double>(iMax);
  if (Parabola && iMax > 0 && iMax + 2 < R.size()) {
    const double rm = R[iMax - 1], r0 = R[iMax], rp = R[iMax + 1];
    const double x = static_cast<double>(iMax);
    const double a = (rm - 2.0 * r0 + rp) / 2.0;
    // Only a parabola open downwards has a peak; a flat top keeps the sample.
    if (a < 0.0) {
      const double bb = -(2.0 * x * (rm - 2.0 * r0 + rp) + rm - rp) / 2.0;
      const double c = (x * x * (rm - 2.0 * r0 + rp) + x * (rm - rp) + 2.0 * r0) / 2.0;
      const double pos = -bb / (2.0 * a);
      b.Position = pos;
      b.Rmax = std::min(1.0, a * pos * pos + bb * pos + c);
    }
  }
  return b;
}

int CompareTotalProgress(const TCompareProgress& P, const TCompareSignalsOptions& O) {
  double W = 7.0, D = 5.0 * P.Read + 2.0 * P.Convert;
  if (O.DoCrossSpectralAnalysis) {
    W += 5.0;
    D += 5.0 * P.CrossSpectrum;
  }
  if (O.DoCrossCorrelationAnalysis) {
    W += 12.0;
    D += 12.0 * P.CrossCorrelation;
  }
  if (O.DoCalcTimeDomainParameters) {
    W += 1.0;
    D += P.TimeDomain;
  }
  return static_cast<int>(RoundHalfEven(100.0 * D / W));
}

TCompareResult CompareSignals(TCompareInput In, const TCompareSignalsOptions& O,
                              const std::function<void(const TCompareProgress&)>& Report) {
  TCompareResult r;
  TCompareProgress progress;
  const auto tell = [&](const char* text) {
    progress.Text = text;
    if (Report) Report(progress);
  };
  const double fs1 = In.SampleFreq1, fs2 = In.SampleFreq2;
  if (!(fs1 > 0.0) || !(fs2 > 0.0) || !std::isfinite(fs1) || !std::isfinite(fs2))
    throw ECompareError("The sample frequency must be greater than zero");
  if (!std::isfinite(In.TimeDelay)) throw ECompareError(kTimeDelayExceedsSignal);
  TDynamicVector& s1 = In.Signal1;
  TDynamicVector& s2 = In.Signal2;
  const double fsC = fs1 > fs2 ? fs1 : fs2;
  r.SampleFreq = fsC;
  const double TD = In.TimeDelay;
  const double Start = In.SelectedTimeWindowOnly ? std::max(In.Start, 0.0) : 0.0;
  const double End = In.SelectedTimeWindowOnly ? In.End : kNoEnd;

  // Lags from the lengths as read.
  const auto [minDelay, maxDelay] =
      CompareLagRange(static_cast<std::int64_t>(std::min(s1.size(), s2.size())), O);
  r.MinDelay = minDelay;
  r.MaxDelay = maxDelay;
  progress.Read = 1.0;

  // The signals as read.
  AppendWithinWindow(r.Series[0], s1, Start, End,
                     [fs1](std::size_t n) { return static_cast<double>(n) / fs1; });
  AppendWithinWindow(r.Series[1], s2, Start, End,
                     [fs2, TD](std::size_t n) { return static_cast<double>(n) / fs2 - TD; });

  // Common sample times.
  if (fs1 != fs2 || TD != 0.0) {
    tell("Converting signal to equal sample times");
    if (TD < 0.0 || fs1 != fsC) InterpolateSignal(fs1, fsC, std::max(-TD, 0.0), s1);
    if (TD > 0.0 || fs2 != fsC) InterpolateSignal(fs2, fsC, std::max(TD, 0.0), s2);
  }
  progress.Convert = 1.0;
  const double off = std::max(-TD, 0.0);
  AppendWithinWindow(
      r.Series[2], std::min(s1.size(), s2.size()), Start, End,
      [fsC, off](std::size_t i) { return static_cast<double>(i) / fsC + off; },
      [&](std::size_t i) { return s1[i] - s2[i]; });

  // The time window.
  if (In.SelectedTimeWindowOnly) {
    const TSampleWindow w = TimeWindowSamples(Start, End, off, fsC);
    if (w.E >= 0) {
      if (static_cast<std::size_t>(w.E) < s1.size()) s1.resize(static_cast<std::size_t>(w.E));
      if (static_cast<std::size_t>(w.E) < s2.size()) s2.resize(static_cast<std::size_t>(w.E));
    }
    const std::size_t S = static_cast<std::size_t>(w.S);
    if (S >= s1.size() || S >= s2.size()) throw ECompareError(kTimeWindowEmpty);
    s1.erase(s1.begin(), s1.begin() + static_cast<std::ptrdiff_t>(S));
    s2.erase(s2.begin(), s2.begin() + static_cast<std::ptrdiff_t>(S));
  }
  if (s1.empty() || s2.empty()) throw ECompareError(kTimeWindowEmpty);
  const std::int64_t Nmin = static_cast<std::int64_t>(std::min(s1.size(), s2.size()));

  if (O.DoCrossSpectralAnalysis) {
    tell("Calculating cross-spectrum");
    const double h0 = In.SpectraPlotMode == 0 ? 0.5 : 0.0;
    const std::int32_t M = O.AutomaticDataNoInFFTBlock ? AutomaticBlockLength(Nmin, fsC, O.Overlap)
                                                       : O.DefaultDataNoInFFTBlock;
    if (M < 4 || Nmin < M) throw ECompareError(kNotEnoughSamplesForBlock);
    TCrossSpectra cs = AveragedCrossSpectrum(s1, s2, fsC, M, O.TaperWidth, O.Overlap);
    r.BlockLength = M;
    r.NumBlocks = cs.NumBlocks;
    const std::size_t n = static_cast<std::size_t>(M / 2);
    TDynamicVector A12(n);
    for (std::size_t m = 0; m < n; ++m) A12[m] = std::hypot(cs.C[m], cs.Q[m]);
    const auto x = [&](std::size_t m) { return (static_cast<double>(m) - h0) * fsC / M; };
    for (std::size_t m = 1; m + 2 <= n; ++m) r.Series[3].emplace_back(x(m), A12[m]);
    double p1 = -1.0, p2 = -1.0, f1 = 0.0, f2 = 0.0;
    for (std::size_t m = 1; m < n; ++m) {
      if (cs.S11[m] > p1) {
        p1 = cs.S11[m];
        f1 = static_cast<double>(m) * fsC / M;
      }
      if (cs.S22[m] > p2) {
        p2 = cs.S22[m];
        f2 = static_cast<double>(m) * fsC / M;
      }
    }
    r.MaxXSpectrum = 5.0 * std::max(f1, f2);
    const std::int32_t L = CoherencySmoothingLength(M, cs.NumBlocks, O);
    r.SmoothingLength = L;
    if (L > 2 && static_cast<std::size_t>(L) < n) {
      // The complex cross spectrum (C, Q) and both auto spectra are smoothed; coherency and
      // phase are taken from them. Smoothing the cross amplitude instead would average
      // magnitudes whose phases differ and keep the coherency of noise high.
      TDynamicVector kernel;
      MovingAverageKernel(L, false, 0.0, kernel);
      const int h = L / 2;
      const int last = static_cast<int>(n) - 1;
      bool cancel = false;
      for (TDynamicVector* v : {&cs.Q, &cs.C, &cs.S11, &cs.S22}) {
        const double startPad = VectorMeanRange(*v, 0, h - 1);
        const double endPad = VectorMeanRange(*v, last - h, last);
        ApplyFIRFilter(kernel, startPad, endPad, *v, cancel);
      }
    }
    for (std::size_t m = 0; m < n; ++m) {
      const double den = cs.S11[m] * cs.S22[m];
      const double cross2 = cs.C[m] * cs.C[m] + cs.Q[m] * cs.Q[m];
      // A line where either signal has no energy has no coherency: it is left out.
      if (den > 0.0 && std::isfinite(den)) r.Series[4].emplace_back(x(m), cross2 / den);
      r.Series[5].emplace_back(x(m), m == 0 ? 0.0 : std::atan2(cs.Q[m], cs.C[m]));
    }
    r.SpectrumDone = true;
  }
  progress.CrossSpectrum = 1.0;

  if (O.DoCrossCorrelationAnalysis) {
    tell("Calculating cross-correlation series");
    TDynamicVector R;
    CrossCorrelation(s1, s2, minDelay, maxDelay, R);
    r.Series[6].reserve(R.size());
    for (std::size_t i = 0; i < R.size(); ++i)
      r.Series[6].emplace_back((minDelay + static_cast<double>(i)) / fsC, R[i]);
    const TBestLag best = FindBestLag(R, O.Use2OrderPolForTimeDelayAndCorCoef);
    r.Rmax = best.Rmax;
    r.TimeDelayForMaxr = (minDelay + best.Position) / fsC;
    r.EditCrossCorrelation = FloatToStrGeneral(best.Rmax * best.Rmax, 4);
    r.EditTimeDelayForMaxr = FloatToStrGeneral(r.TimeDelayForMaxr, 4);
    r.CorrelationDone = true;
  }
  progress.CrossCorrelation = 1.0;

  if (O.DoCalcTimeDomainParameters) {
    tell("Calculating time series parameters");
    r.Signal1 = CalcTimeDomainParameters(s1, fsC);
    r.Signal2 = CalcTimeDomainParameters(s2, fsC);
    const std::size_t n = static_cast<std::size_t>(Nmin);
    s1.resize(n);
    for (std::size_t i = 0; i < n; ++i) s1[i] -= s2[i];
    r.Difference = CalcTimeDomainParameters(s1, fsC);
    for (const TTimeDomainParameters* p : {&r.Signal1, &r.Signal2, &r.Difference}) {
      const std::vector<std::string> t = TimeDomainTexts(*p);
      r.TimeDomainEdits.insert(r.TimeDomainEdits.end(), t.begin(), t.end());
    }
    r.TimeDomainDone = true;
  }
  progress.TimeDomain = 1.0;
  return r;
}

TSeriesPoints ShiftedSpectrumForExport(const TSeriesPoints& Series, std::int32_t SpectraPlotMode) {
  if (Series.size() < 2) return {};
  TSeriesPoints out = Series;
  if (SpectraPlotMode == 0) {
    const double half = (Series[1].first - Series[0].first) / 2.0;
    for (auto& p : out) p.first += half;
  }
  return out;
}
