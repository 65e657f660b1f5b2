/*
 * Turns a block of gauge records into incident and reflected waves by transforming the gauges,
 * fitting each frequency bin by least squares and, in time mode, transforming the components back.
 * The geometry helpers supply phases and shoaling factors per bin, which the fits combine with the
 * measured coefficients. The fitted result is tested for plausibility, retried with fewer
 * components when it fails, and finally replaced by a purely incident wave if the bin is judged
 * unreliable. Geometry passes through a workspace, which can keep it between calls; in time mode
 * Samples serves as input, spectrum store and output in turn, so the order of reads and writes
 * matters.
 */
#include "analysis/reflection/irregular_separation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/reflection/bound_free_irregular.h"
#include "analysis/reflection/cross_modes.h"
#include "analysis/reflection/large_buffers.h"
#include "numeric/complex_fft.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/shoaling.h"
#include "types/errors.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The factor 2 adds the energy of the conjugate bin, because only the lower half of the spectrum
// is kept.
double Energy(const TComplex& c) { return 2.0 * (c.re * c.re + c.im * c.im); }
TComplex Minus(const TComplex& a, const TComplex& b) { return {a.re - b.re, a.im - b.im}; }

}  // namespace

void FindNearestGaugePosition(double X, const TDynamicVector& Positions, std::int32_t& GaugeIndex,
                              double& Offset) {
  GaugeIndex = 0;
  Offset = X;
  for (std::size_t i = 0; i < Positions.size(); ++i) {
    if (std::fabs(X - Positions[i]) < std::fabs(Offset)) {
      GaugeIndex = static_cast<std::int32_t>(i) + 1;
      Offset = X - Positions[i];
    }
  }
}

double ComponentWaveLength(std::int32_t Order, double T, double h, double Factor,
                           double GroupCelerity) {
  // The sub-harmonic travels with the wave group, so its length depends on the group celerity and
  // not on the depth h.
  if (Order == -1) return Factor * GroupCelerity * T;
  if (Order < 2) return Factor * LinearWaveLength(T, h);
  // For order 2 and T = 1 s the primary has a period of 2 s, and the result is half its length
  // times Factor.
  return (Factor / Order) * LinearWaveLength(Order * T, h);
}

void CalcGaugePhases(double T, double Factor, double GroupCelerity, std::int32_t Order,
                     const TGaugeGeometry& Geometry, double& L, TDynamicVector& Phase) {
  const double h0 = Geometry.h0, Slope = Geometry.Slope, Offset = Geometry.Offset;
  const std::int32_t NearestGauge = Geometry.NearestGauge, N = Geometry.N;
  const TDynamicVector& Positions = Geometry.Positions;
  L = ComponentWaveLength(Order, T, h0, Factor, GroupCelerity);
  Phase.assign(static_cast<std::size_t>(N) + 1, 0.0);
  const bool flat = Slope == 0.0;
  // On a flat bed the wave number is constant and one step is exact. On a slope, ten midpoint
  // steps follow the changing depth.
  const int steps = flat ? 1 : 10;
  auto integrate = [&](double start, double a, double distance) {
    const double t = distance / steps;
    double phase = start;
    for (int s = 0; s < steps; ++s) {
      // Over an interval from 0 to 2 m the step is 0.2 m and the depth is taken at 0.1, 0.3, up to
      // 1.9 m. A negative distance gives negative steps, so the phase then decreases.
      const double x = a + t / 2.0 + s * t;
      const double l =
          flat ? L : ComponentWaveLength(Order, T, h0 - x * Slope, Factor, GroupCelerity);
      phase += kTwoPi / l * t;
    }
    return phase;
  };
  for (int i = 1; i <= N - 1; ++i) {
    const double a = i >= 2 ? Positions[i - 2] : 0.0;
    const double b = Positions[i - 1];
    // Phases accumulate from gauge to gauge, so Phase[i - 1] must be final before Phase[i] is
    // computed.
    Phase[i] = integrate(Phase[i - 1], a, b - a);
  }
  const double a = NearestGauge > 0 ? Positions[NearestGauge - 1] : 0.0;
  // The output position starts from its nearest gauge, which keeps the integrated stretch short.
  // The loop above has already filled that entry, since NearestGauge lies between 0 and N - 1.
  Phase[N] = integrate(Phase[NearestGauge], a, Offset);
}

void CalcGaugeAmplitudeFactors(double T, double h0, double Slope, double XOut, std::int32_t N,
                               const TDynamicVector& Positions, TDynamicVector& Amp) {
  // Gauge 1 is the reference, so Amp[0] stays 1.0 on a slope too.
  Amp.assign(static_cast<std::size_t>(N) + 1, 1.0);
  if (Slope == 0.0) return;
  double l2 = 0.0;
  for (int i = 1; i <= N - 1; ++i) {
    ShoalingCoefficientBetweenDepths(T, h0, h0 - Positions[i - 1] * Slope, Amp[i], l2);
  }
  ShoalingCoefficientBetweenDepths(T, h0, h0 - XOut * Slope, Amp[N], l2);
}

bool AnyGaugePairResolves(const TDynamicVector& Phase, std::int32_t N) {
  // A pair resolves the wave while its phase difference keeps 0.1 pi from every multiple of pi:
  // distances of 0.05 to 0.45 wave lengths, give or take whole half wave lengths.
  const double limit = std::sin(0.1 * kPi);
  for (std::int32_t i = 0; i < N; ++i) {
    for (std::int32_t j = i + 1; j < N; ++j) {
      // The absolute sine has period pi, so whole half wave lengths drop out. A spacing of 0.3
      // wave lengths gives 0.6 pi and 0.95, which passes the limit of 0.31; 0.48 wave lengths
      // gives 0.96 pi and 0.13, which does not. A NaN phase fails the comparison and counts as
      // unresolved.
      if (std::fabs(std::sin(Phase[j] - Phase[i])) >= limit) return true;
    }
  }
  return false;
}

bool IrregularFrequencyResolved(double f, double WaterDepth, double SeaBedSlope,
                                const TDynamicVector& Positions) {
  const std::int32_t N = static_cast<std::int32_t>(Positions.size()) + 1;
  // The negated comparison also rejects a NaN frequency, before 1 / f is formed.
  if (N < 2 || !(f > 0.0) || !std::isfinite(f)) return false;
  double L = 0.0;
  TDynamicVector phase;
  // Offset and nearest gauge are 0 here because the pair test reads only the gauges' phases, not
  // the entry of the output position.
  const TGaugeGeometry geometry{WaterDepth, SeaBedSlope, 0.0, 0, N, Positions};
  CalcGaugePhases(1.0 / f, 1.0, 0.0, 1, geometry, L, phase);
  return AnyGaugePairResolves(phase, N);
}

// Needs a positive fp. A ratio of 1.5 gives order 2, 2.4 gives 2 and 2.5 gives 3; the result is
// never 0.
std::int32_t HarmonicOrder(double f, double fp) {
  const double r = f / fp;
  if (r < 0.5) return -1;
  if (r < 1.5) return 1;
  return static_cast<std::int32_t>(std::floor(r + 0.5));
}

// The state of one call, so that the per-frequency steps can be written as small functions.
struct TSeparationRun {
  TIrregularSeparationWorkspace& ws;
  int N = 0;
  int M = 0;

  // Makes the cached geometry match this call's; clears it when anything differs.
  void PrepareCache(double sampleFreq, double h0, double slope, double out, double factorInc,
                    double factorRefl, double fp, bool nonLinear, const TDynamicVector& positions) {
    if (!ws.cacheGeometry_) return;
    // The key is compared exactly, so the smallest change in a value discards the cached geometry.
    const bool same = ws.m_ == M && ws.n_ == N && ws.sampleFreq_ == sampleFreq && ws.h0_ == h0 &&
                      ws.slope_ == slope && ws.out_ == out && ws.factorInc_ == factorInc &&
                      ws.factorRefl_ == factorRefl && ws.fp_ == fp && ws.nonLinear_ == nonLinear &&
                      ws.positions_ == positions;
    if (same) return;
    ws.m_ = M;
    ws.n_ = N;
    ws.sampleFreq_ = sampleFreq;
    ws.h0_ = h0;
    ws.slope_ = slope;
    ws.out_ = out;
    ws.factorInc_ = factorInc;
    ws.factorRefl_ = factorRefl;
    ws.fp_ = fp;
    ws.nonLinear_ = nonLinear;
    ws.positions_ = positions;
    const std::size_t half = static_cast<std::size_t>(M / 2);
    const std::size_t stride = static_cast<std::size_t>(N) + 1;
    // Clearing the ready marks is what invalidates the old entries; the arrays are then sized for
    // bins 0 to M/2 - 1, with N + 1 values per vector.
    ws.ready_.assign(half, 0);
    ws.lengths_.assign(half * 4, 0.0);
    ws.phases_.assign(half * 4 * stride, 0.0);
    ws.amps_.assign(half * 2 * stride, 0.0);
    ws.fitReady_.assign(half * 2, 0);
    ws.fits_.resize(half * 2);
    for (auto& fit : ws.fits_) fit.Gauge.resize(stride * TRefCrossFit::kPerGauge);
  }

  // Loads the geometry of index k (kind 1 linear, 2 nonlinear) into the work vectors; true when
  // it came from the cache.
  bool LoadCached(int k, int kind, double* lengths) {
    if (!ws.cacheGeometry_ || ws.ready_[k] != kind) return false;
    const std::size_t stride = static_cast<std::size_t>(N) + 1;
    const int sets = kind == 1 ? 1 : 4;
    for (int s = 0; s < sets; ++s) {
      lengths[s] = ws.lengths_[k * 4 + s];
      // The phase sets lie one after another, four per bin. With N = 3 the stride is 4, so set 2
      // of bin 5 starts at (20 + 2) * 4 = 88.
      const double* src = &ws.phases_[(k * 4 + s) * stride];
      std::copy(src, src + stride, ws.p_[s].begin());
    }
    const double* a = &ws.amps_[k * 2 * stride];
    std::copy(a, a + stride, ws.amp_.begin());
    std::copy(a + stride, a + 2 * stride, ws.boundAmp_.begin());
    return true;
  }

  // Copies whole work vectors, so they must be exactly N + 1 long; a longer one would run into the
  // next slot.
  void StoreCached(int k, int kind, const double* lengths) {
    if (!ws.cacheGeometry_) return;
    const std::size_t stride = static_cast<std::size_t>(N) + 1;
    const int sets = kind == 1 ? 1 : 4;
    for (int s = 0; s < sets; ++s) {
      ws.lengths_[k * 4 + s] = lengths[s];
      std::copy(ws.p_[s].begin(), ws.p_[s].end(), &ws.phases_[(k * 4 + s) * stride]);
    }
    double* a = &ws.amps_[k * 2 * stride];
    std::copy(ws.amp_.begin(), ws.amp_.end(), a);
    std::copy(ws.boundAmp_.begin(), ws.boundAmp_.end(), a + stride);
    // The mark is set last, after the data it vouches for are in place.
    ws.ready_[k] = static_cast<std::uint8_t>(kind);
  }
};

void SeparateIncidentReflectedIrregular(const TIrregularSeparationSettings& Settings,
                                        std::int32_t BlockLength, bool TimeMode,
                                        TDynamicMatrix& Samples, TIrregularSeparationResult& Result,
                                        const std::atomic<bool>& Cancel,
                                        TIrregularSeparationWorkspace* Workspace) {
  const bool ForceUniformWeights = Settings.ForceUniformWeights;
  const bool CrossModeSeparation = Settings.CrossModeSeparation;
  const bool NonLinearOptimized = Settings.NonLinearOptimized;
  const bool BandpassOnlyForPeriodCalc = Settings.BandpassOnlyForPeriodCalc;
  const double SampleFreq = Settings.SampleFreq;
  const double WaterDepth = Settings.WaterDepth;
  const double SeaBedSlope = Settings.SeaBedSlope;
  const double OutputPosition = Settings.OutputPosition;
  const double NonLinearPhaseSpeedFactorInc = Settings.NonLinearPhaseSpeedFactorInc;
  const double NonLinearPhaseSpeedFactorRefl = Settings.NonLinearPhaseSpeedFactorRefl;
  const double Ursell_inc = Settings.Ursell_inc;
  const double Ursell_refl = Settings.Ursell_refl;
  const TDynamicVector& Positions = Settings.Positions;
  const double PeakFrequency = Settings.PeakFrequency;
  const double CutOffLowBound = Settings.CutOffLowBound;
  const double CutOffTopBound = Settings.CutOffTopBound;
  TDynamicVector& IncidentSpectrum = Result.IncidentSpectrum;
  TDynamicVector& ReflectedSpectrum = Result.ReflectedSpectrum;
  TDynamicVector& IncidentBoundSpectrum = Result.IncidentBoundSpectrum;
  TDynamicVector& ReflectedBoundSpectrum = Result.ReflectedBoundSpectrum;
  TDynamicVector& IncidentFreeSpectrum = Result.IncidentFreeSpectrum;
  TDynamicVector& ReflectedFreeSpectrum = Result.ReflectedFreeSpectrum;
  TDynamicVector& CrossModeSpectrum = Result.CrossModeSpectrum;
  TDynamicVector& ErrorSpectrum = Result.ErrorSpectrum;
  double& UnreliableEnergy = Result.UnreliableEnergy;
  double& NotSplitIncidentEnergy = Result.NotSplitIncidentEnergy;
  double& NotSplitReflectedEnergy = Result.NotSplitReflectedEnergy;
  double& AnalysedIncidentEnergy = Result.AnalysedIncidentEnergy;
  double& WeightedGaugeMeasure = Result.WeightedGaugeMeasure;
  // The sums are accumulated bin by bin below, so a Result reused from an earlier block must start
  // from zero.
  UnreliableEnergy = 0.0;
  NotSplitIncidentEnergy = 0.0;
  NotSplitReflectedEnergy = 0.0;
  AnalysedIncidentEnergy = 0.0;
  WeightedGaugeMeasure = 0.0;

  // The fallback workspace lives only for this call, and each bin is visited once, so caching
  // would gain nothing.
  TIrregularSeparationWorkspace localWorkspace(false);
  TSeparationRun run{Workspace != nullptr ? *Workspace : localWorkspace};
  TIrregularSeparationWorkspace& ws = run.ws;

  // Set-up.
  const int N = static_cast<int>(Positions.size()) + 1;
  if (N < 2) throw EMarelogError("At least 2 wave gauges are needed to separate the waves.");
  // An even length makes M/2 a real bin of its own, which the packed storage relies on. A block of
  // 1001 samples is analysed as 1000.
  const int M = BlockLength - (BlockLength % 2);
  if (M < 2) throw EMarelogError("Too few samples to separate the waves.");
  if (!(SampleFreq > 0.0) || !std::isfinite(SampleFreq))
    throw EMarelogError("The sample frequency must be positive.");
  run.N = N;
  run.M = M;
  const int half = M / 2;
  const double df = SampleFreq / M;
  // The gaps and xLast take Positions to be in ascending order, with gauge 1 at 0.
  double minSpacing = 1e99;
  for (int i = 0; i < N - 1; ++i) {
    const double previous = i > 0 ? Positions[i - 1] : 0.0;
    minSpacing = std::min(minSpacing, Positions[i] - previous);
  }
  const double xLast = Positions[N - 2];
  // Time mode returns seven series, so seven rows are needed even with two gauges.
  const std::size_t rows = static_cast<std::size_t>(std::max(N, 7));
  if (Samples.size() < rows) Samples.resize(rows);
  for (auto& row : Samples)
    if (row.size() < static_cast<std::size_t>(M)) ResizeLarge(row, M);

  for (TDynamicVector* s :
       {&IncidentSpectrum, &ReflectedSpectrum, &IncidentBoundSpectrum, &ReflectedBoundSpectrum,
        &IncidentFreeSpectrum, &ReflectedFreeSpectrum, &CrossModeSpectrum, &ErrorSpectrum}) {
    // Bins that the loop skips, such as those outside the band, keep these zeros.
    s->assign(half, 0.0);
  }

  // Forward transforms of the gauges, two real rows packed into one complex transform. Only the
  // bins 0..M/2 are kept (the rest are their conjugates). In frequency mode they go into the
  // workspace; in time mode each row of Samples holds its own spectrum in place (bin 0 and M/2
  // real, in elements 0 and 1; bin k in elements 2k and 2k+1), and rows 0..6 then hold the
  // component spectra until they are transformed back.
  if (!TimeMode) {
    if (ws.coef_.size() < static_cast<std::size_t>(N)) ws.coef_.resize(N);
    for (int r = 0; r < N; ++r) ws.coef_[r].resize(half + 1);
  }
  // The M real values of a row are just enough for bins 0 to M/2, because the two end bins have no
  // imaginary part. Reader and writer must keep the same layout.
  auto getC = [&](int r, int k) -> TComplex {
    if (!TimeMode) return ws.coef_[r][k];
    const double* d = Samples[r].data();
    if (k == 0) return {d[0], 0.0};
    if (k == half) return {d[1], 0.0};
    return {d[2 * k], d[2 * k + 1]};
  };
  auto putC = [&](int r, int k, const TComplex& c) {
    if (!TimeMode) {
      ws.coef_[r][k] = c;
      return;
    }
    double* d = Samples[r].data();
    if (k == 0) {
      d[0] = c.re;
    } else if (k == half) {
      d[1] = c.re;
    } else {
      d[2 * k] = c.re;
      d[2 * k + 1] = c.im;
    }
  };
  ResizeLarge(ws.in_, M);
  ResizeLarge(ws.work_, M);
  ws.z_.resize(N);
  ws.modelled_.resize(N);
  for (auto& p : ws.p_) p.resize(static_cast<std::size_t>(N) + 1);
  ws.amp_.resize(static_cast<std::size_t>(N) + 1);
  ws.boundAmp_.resize(static_cast<std::size_t>(N) + 1);
  // Both rows are copied to the work array before the transform, so in time mode their samples can
  // be overwritten by their own spectra. With an odd number of gauges the last one is paired with
  // zeros.
  for (int g = 0; g < N; g += 2) {
    const TDynamicVector& a = Samples[g];
    if (g + 1 < N) {
      const TDynamicVector& b = Samples[g + 1];
      for (int j = 0; j < M; ++j) ws.in_[j] = {a[j], b[j]};
    } else {
      for (int j = 0; j < M; ++j) ws.in_[j] = {a[j], 0.0};
    }
    MixedRadixFFT(ws.in_, ws.work_, ws.in_, M, Cancel);
    if (Cancel.load()) return;
    for (int k = 0; k <= half; ++k) {
      const TComplex c = ws.work_[k];
      // The partner of bin k is M - k; bin 0 is its own partner, as index M would lie past the
      // end.
      const TComplex cm = ws.work_[k == 0 ? 0 : M - k];
      // Half the sum of the bin and its partner's conjugate is the spectrum of the row in the real
      // part.
      putC(g, k, {0.5 * (c.re + cm.re), 0.5 * (c.im - cm.im)});
    }
    if (g + 1 < N) {
      for (int k = 0; k <= half; ++k) {
        const TComplex c = ws.work_[k];
        const TComplex cm = ws.work_[k == 0 ? 0 : M - k];
        // Half their difference divided by i is the spectrum of the row in the imaginary part.
        putC(g + 1, k, {0.5 * (c.im + cm.im), 0.5 * (cm.re - c.re)});
      }
    }
  }

  int nearestGauge = 0;
  double offset = 0.0;
  FindNearestGaugePosition(OutputPosition, Positions, nearestGauge, offset);
  const TGaugeGeometry geometry{WaterDepth, SeaBedSlope, offset, nearestGauge, N, Positions};

  const bool nonLinearRun = NonLinearOptimized && Ursell_inc > -0.01;
  double groupCelerity = 0.0;
  // The peak frequency is required whenever the nonlinear method is requested, even if the Ursell
  // number then selects the linear one.
  if (NonLinearOptimized) {
    if (!(PeakFrequency > 0.0) || !std::isfinite(PeakFrequency))
      throw EMarelogError("No peak frequency for the nonlinear separation.");
    const double lp = LinearWaveLength(1.0 / PeakFrequency, WaterDepth);
    const double kh = kTwoPi * WaterDepth / lp;
    // The group celerity is the phase speed times 0.5 + kh / sinh(2 kh). For large 2 kh the second
    // term vanishes, and the deep-water half is used before sinh can overflow.
    groupCelerity = 2.0 * kh < 500.0 ? PeakFrequency * lp * (kh / std::sinh(2.0 * kh) + 0.5)
                                     : PeakFrequency * lp * 0.5;
  }
  // Must run after the sizes are set and before the first lookup, or entries of another geometry
  // could be loaded.
  run.PrepareCache(SampleFreq, WaterDepth, SeaBedSlope, OutputPosition,
                   NonLinearPhaseSpeedFactorInc, NonLinearPhaseSpeedFactorRefl, PeakFrequency,
                   nonLinearRun, Positions);

  TDynamicVector& p1 = ws.p_[0];
  TDynamicVector& p2 = ws.p_[1];
  TDynamicVector& p3 = ws.p_[2];
  TDynamicVector& p4 = ws.p_[3];
  TDynamicVector& amp = ws.amp_;
  TDynamicVector& boundAmp = ws.boundAmp_;
  TDynamicVectorComplex& z = ws.z_;
  const double fI = NonLinearPhaseSpeedFactorInc;
  const double fR = NonLinearPhaseSpeedFactorRefl;

  auto setRow = [&](int r, int k, const TComplex& c) { putC(r, k, c); };

  // The mean and the bin at M/2 are left out.
  for (int k = 1; k <= half - 1; ++k) {
    if (Cancel.load()) return;
    const double f = k * df;
    bool incidentSplitDone = true;
    bool reflectedSplitDone = true;
    const bool inBand = f > CutOffLowBound && f < CutOffTopBound;

    if (!BandpassOnlyForPeriodCalc && !inBand) {
      if (TimeMode) {
        // In time mode these rows can still hold gauge spectra at this bin, so they must be
        // cleared to keep them out of the output series.
        for (int r : {0, 1, 2, 5, 6}) setRow(r, k, {});
      }
    } else {
      double aMean = 0.0;
      // The bin of all gauges is read into z before anything is written, because in time mode the
      // component rows share storage with the gauges. The mean energy is the yardstick for the
      // later plausibility tests.
      for (int g = 0; g < N; ++g) {
        z[g] = getC(g, k);
        aMean += Energy(z[g]);
      }
      aMean /= N;
      const double T = 1.0 / f;

      TComplex aI{}, aR{}, c{}, bI{}, bR{};
      double totalWeight = 0.0;
      double error = 0.0;
      double L = 0.0;
      double lI = 0.0;
      bool solved = true;
      int order = 1;

      if (!nonLinearRun) {
        double lengths[4] = {};
        if (!run.LoadCached(k, 1, lengths)) {
          CalcGaugePhases(T, 1.0, 0.0, 1, geometry, lengths[0], p1);
          CalcGaugeAmplitudeFactors(T, WaterDepth, SeaBedSlope, OutputPosition, N, Positions, amp);
          std::fill(boundAmp.begin(), boundAmp.end(), 0.0);
          run.StoreCached(k, 1, lengths);
        }
        L = lengths[0];
        lI = L;
        // The cross mode is fitted only when the closest gauges are more than 0.025 wave lengths
        // apart.
        const bool crossTrusted = minSpacing / L > 0.025;
        // The fits depend only on the geometry of the frequency: prepared once per call, or
        // once for all blocks when the workspace keeps them.
        auto fitFor = [&](int variant, bool cross) -> const TRefCrossFit& {
          TRefCrossFit* fit = &ws.localFits_[variant];
          if (ws.cacheGeometry_) {
            // Each bin has two slots, so the fallback fit of bin 5 is entry 11 and does not
            // displace the requested fit in entry 10.
            fit = &ws.fits_[2 * static_cast<std::size_t>(k) + variant];
            if (ws.fitReady_[2 * static_cast<std::size_t>(k) + variant]) return *fit;
            ws.fitReady_[2 * static_cast<std::size_t>(k) + variant] = 1;
          }
          RefCrossPrepare(ForceUniformWeights, cross, N, p1, amp, *fit, ws.cacheGeometry_);
          return *fit;
        };
        if (!CrossModeSeparation || crossTrusted) {
          const TRefCrossFit& fit = fitFor(0, CrossModeSeparation);
          totalWeight = fit.TotalWeight;
          solved = RefCrossSolve(fit, z, aI, aR, c, error);
        }
        // The fit is repeated without the cross mode when the gauges are too close together or the
        // cross mode takes more than three times the mean measured energy. The bin's incident
        // energy then goes into the not-split sum.
        if ((CrossModeSeparation && !crossTrusted) || Energy(c) > 3.0 * aMean) {
          const TRefCrossFit& fit = fitFor(1, false);
          totalWeight = fit.TotalWeight;
          solved = RefCrossSolve(fit, z, aI, aR, c, error);
          if (CrossModeSeparation) incidentSplitDone = false;
        }
      } else {
        order = HarmonicOrder(f, PeakFrequency);
        double lengths[4] = {};
        if (!run.LoadCached(k, 2, lengths)) {
          CalcGaugePhases(T, 1.0, groupCelerity, 1, geometry, lengths[0], p1);
          // Both free waves obey the same linear relation, so the reflected one reuses the length
          // and phases of the incident one.
          lengths[1] = lengths[0];
          std::copy(p1.begin(), p1.end(), p2.begin());
          CalcGaugePhases(T, fI, groupCelerity, order, geometry, lengths[2], p3);
          CalcGaugePhases(T, fR, groupCelerity, order, geometry, lengths[3], p4);
          CalcGaugeAmplitudeFactors(T, WaterDepth, SeaBedSlope, OutputPosition, N, Positions, amp);
          // A bound wave shoals with a power of the primary's factor: at 1.1, order 3 gives 1.331
          // and the sub-harmonic gives 1.21.
          const double power = order == -1 ? 2.0 : std::max(order, 1);
          for (int g = 0; g <= N; ++g) boundAmp[g] = std::pow(amp[g], power);
          run.StoreCached(k, 2, lengths);
        }
        const double l1 = lengths[0], l2 = lengths[1], l3 = lengths[2], l4 = lengths[3];
        L = l1;
        lI = l3;
        double dI, rI, dR, rR;
        if (order < 2) {
          // The first measure is the phase by which free and bound waves drift apart over the
          // whole array, the second their relative difference in length. Both must be large enough
          // for the gauges to tell them apart.
          dI = std::fabs(kTwoPi / l1 - kTwoPi / l3) * xLast;
          rI = std::fabs(l1 / l3 - 1.0);
          dR = std::fabs(kTwoPi / l2 - kTwoPi / l4) * xLast;
          rR = std::fabs(l2 / l4 - 1.0);
        } else {
          // From order 2 on, multiplying by the factor cancels the one inside l3, so the linear
          // lengths are compared. If the primary is four times as long as the free wave, order 2
          // gives a ratio of 0.5 and rI = 0.5.
          dI = std::fabs(kTwoPi / l1 - fI * kTwoPi / l3) * xLast;
          rI = std::fabs(fI * l1 / l3 - 1.0);
          dR = std::fabs(kTwoPi / l2 - fR * kTwoPi / l4) * xLast;
          rR = std::fabs(fR * l2 / l4 - 1.0);
        }
        // Each extra component needs another gauge: three for splitting the incident waves, four
        // for splitting the reflected waves as well. Order 1 is not split and is not reported as
        // unsplit.
        bool splitIncident = dI > 0.03 * kPi && rI > 0.05 && order != 1 && N >= 3;
        bool splitReflected = dR > 0.03 * kPi && rR > 0.05 && splitIncident && N >= 4;
        if (order != 1) {
          if (!splitIncident) incidentSplitDone = false;
          if (!splitReflected && Ursell_refl > -0.01) reflectedSplitDone = false;
        }
        const bool incidentIsBound = order != 1;
        const TDynamicVector& reflFreePhase = order == 1 ? p4 : p2;
        TComplex boundIncAtX, boundReflAtX, freeIncAtX, freeReflAtX;
        double maxReflectedEnergy = 0.0;
        const TBoundFreeBasis basis{p1, reflFreePhase, p3, p4, amp, amp, boundAmp, boundAmp};
        // Each call overwrites the components, weight and error together, so a retry leaves
        // nothing of the rejected fit in them.
        auto solve = [&](bool si, bool sr) {
          TBoundFreeResult fit;
          const bool ok = SeparateBoundFreeComponents(
              {ForceUniformWeights, si, sr, incidentIsBound}, basis, N, z, ws.modelled_, fit);
          totalWeight = fit.TotalWeight;
          boundIncAtX = fit.BoundIncAtX;
          boundReflAtX = fit.BoundReflAtX;
          freeIncAtX = fit.FreeIncAtX;
          freeReflAtX = fit.FreeReflAtX;
          aI = fit.Incident;
          aR = fit.Reflected;
          bI = fit.BoundIncident;
          bR = fit.BoundReflected;
          maxReflectedEnergy = fit.MaxReflectedEnergy;
          error = fit.Error;
          return ok;
        };
        solved = solve(splitIncident, splitReflected);
        double incidentEnergy = Energy(aI);
        if (splitReflected) {
          const TComplex rb = boundReflAtX;
          const TComplex rf = Minus(aR, rb);
          const double ef = rf.re * rf.re + rf.im * rf.im;
          const double eb = rb.re * rb.re + rb.im * rb.im;
          // When the two lengths are close, the fit can return large parts that nearly cancel,
          // such as 3.0 and -2.8 for a sum of 0.2. The reflected split is given up if its parts
          // carry far more energy than the fit's reflected maximum.
          if ((rR < 0.15 || dR < 0.075 * kPi) &&
              (2.0 * (ef + eb) > 4.0 * maxReflectedEnergy || 2.0 * ef > maxReflectedEnergy)) {
            reflectedSplitDone = false;
            splitReflected = false;
            solved = solve(splitIncident, false);
            // The incident test below must judge the new solution, not the one just dropped.
            incidentEnergy = Energy(aI);
          }
        }
        if (splitIncident) {
          const TComplex freeI = Minus(aI, bI);
          const double eFree = freeI.re * freeI.re + freeI.im * freeI.im;
          const double eBound = bI.re * bI.re + bI.im * bI.im;
          const double I = incidentEnergy;
          // The split must stay in proportion to the measured energy, with stricter limits when
          // the lengths differ by less than 15 percent. The conditions are written as what must
          // hold, so a NaN also rejects the split.
          const bool stands =
              I <= 3.0 * aMean && error <= 0.2 * I && 2.0 * eBound <= 4.5 * aMean &&
              2.0 * eFree <= 4.5 * aMean && 2.0 * (eFree + eBound) <= 8.0 * aMean &&
              (rI >= 0.15 || (2.0 * (eFree + eBound) <= 8.0 * I && 2.0 * eFree <= 2.0 * I));
          if (!stands) {
            solved = solve(false, false);
            incidentSplitDone = false;
            reflectedSplitDone = false;
          }
        }
      }

      // Spectra of the frequency.
      CrossModeSpectrum[k] = Energy(c);
      IncidentSpectrum[k] = Energy(aI);
      WeightedGaugeMeasure += totalWeight * aMean;
      ReflectedSpectrum[k] = Energy(aR);
      IncidentBoundSpectrum[k] = Energy(bI);
      ReflectedBoundSpectrum[k] = Energy(bR);
      IncidentFreeSpectrum[k] = Energy(Minus(aI, bI));
      ReflectedFreeSpectrum[k] = Energy(Minus(aR, bR));
      ErrorSpectrum[k] = error;

      // Reliability of the frequency.
      const double I = IncidentSpectrum[k];
      const double R = ReflectedSpectrum[k];
      bool unreliable = !solved;
      // With up to four gauges the misfit says little, so an incident energy above three times the
      // mean is enough; with more gauges a large misfit is required too.
      if (N <= 4) {
        unreliable = unreliable || I > 3.0 * aMean;
      } else {
        unreliable = unreliable || (error > 0.2 * std::max(I, R) && I > 3.0 * aMean);
      }
      unreliable = unreliable || (xLast / L < 0.05 && I > aMean);
      // No pair of gauges resolves the wave: spacings near multiples of half the wave length
      // at the high end, every spacing a small fraction of it at the low end. Either way the
      // least-squares system cannot tell the incident from the reflected wave. Where some pair
      // does, the weighted fit over all gauges stands (the Zelt weights favour the gauges of
      // the resolving pairs).
      unreliable = unreliable || !AnyGaugePairResolves(p1, N);

      if (unreliable) {
        // The mean measured energy replaces the fit, so an ill-conditioned bin cannot inflate the
        // spectrum.
        IncidentSpectrum[k] = aMean;
        ReflectedSpectrum[k] = 0.0;
        if (nonLinearRun && order != 1) {
          IncidentBoundSpectrum[k] = aMean;
          IncidentFreeSpectrum[k] = 0.0;
        } else {
          IncidentBoundSpectrum[k] = 0.0;
          IncidentFreeSpectrum[k] = aMean;
        }
        ReflectedBoundSpectrum[k] = 0.0;
        ReflectedFreeSpectrum[k] = 0.0;
        CrossModeSpectrum[k] = 0.0;
        // The wave measured at the nearest gauge is carried to the output position by a phase lag:
        // an offset of a quarter wave length turns it by -pi/2.
        const double shift = -kTwoPi * offset / lI;
        ComplexMultiply({std::cos(shift), std::sin(shift)}, z[nearestGauge], aI);
        double e = 0.0;
        for (int g = 0; g < N; ++g) {
          const double xg = g > 0 ? Positions[g - 1] : 0.0;
          // The misfit comes from carrying that single wave back to each gauge and comparing it
          // with the measurement.
          const double ph = -kTwoPi * (xg - OutputPosition) / lI;
          TComplex m;
          ComplexMultiply({std::cos(ph), std::sin(ph)}, aI, m);
          e += Energy(Minus(m, z[g]));
        }
        ErrorSpectrum[k] = e / N;
        UnreliableEnergy += aMean;
        if (TimeMode) {
          setRow(0, k, aI);
          setRow(1, k, {});
          setRow(2, k, {});
          setRow(5, k, aI);
          setRow(6, k, {});
        }
      } else if (TimeMode) {
        setRow(0, k, aI);
        setRow(1, k, aR);
        setRow(2, k, c);
        setRow(5, k, Minus(aI, bI));
        setRow(6, k, Minus(aR, bR));
      }
      // These sums follow the reliability test, so an unreliable bin counts with its replaced
      // energy.
      AnalysedIncidentEnergy += IncidentSpectrum[k];
      WeightedGaugeMeasure += totalWeight * IncidentSpectrum[k];
    }

    if (TimeMode) {
      // Must come after rows 0 and 1 are written, since it copies the separated waves from them,
      // and after z is read, since rows 3 and 4 may belong to gauges.
      setRow(3, k, inBand ? getC(0, k) : TComplex{});
      setRow(4, k, inBand ? getC(1, k) : TComplex{});
    }
    if (!incidentSplitDone) NotSplitIncidentEnergy += IncidentSpectrum[k];
    if (!reflectedSplitDone) NotSplitReflectedEnergy += ReflectedSpectrum[k];
  }

  IncidentSpectrum[0] = 0.0;
  ReflectedSpectrum[0] = 0.0;
  ErrorSpectrum[0] = 0.0;
  if (!TimeMode) return;
  for (int r = 0; r < 7; ++r) {
    // The end bins still hold gauge data or old samples; clearing them gives the output series a
    // zero mean.
    putC(r, 0, {});
    putC(r, half, {});
  }
  // Inverse transforms, two real series per complex transform: row r in the real part, row r+1 in
  // the imaginary part.
  for (int r = 0; r < 7; r += 2) {
    const bool pair = r + 1 < 7;
    ws.in_[0] = {};
    ws.in_[half] = {};
    for (int k = 1; k < half; ++k) {
      const TComplex x = getC(r, k);
      const TComplex y = pair ? getC(r + 1, k) : TComplex{};
      ws.in_[k] = {x.re - y.im, x.im + y.re};
      // The upper half is filled with conj(X) + i conj(Y), which makes both series real, so they
      // come apart as the real and imaginary parts.
      ws.in_[M - k] = {x.re + y.im, y.re - x.im};
    }
    // The negative length selects the inverse transform. The pair's spectra are already in the
    // work array, so their rows can be overwritten while later rows stay intact.
    MixedRadixFFT(ws.in_, ws.work_, ws.in_, -M, Cancel);
    if (Cancel.load()) return;
    TDynamicVector& outA = Samples[r];
    for (int j = 0; j < M; ++j) outA[j] = ws.work_[j].re;
    if (pair) {
      TDynamicVector& outB = Samples[r + 1];
      for (int j = 0; j < M; ++j) outB[j] = ws.work_[j].im;
    }
  }
}
