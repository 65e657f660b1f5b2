#include "analysis/shared/decay_analysis.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "datafiles/ascii_samples.h"
#include "datafiles/binary_data_file.h"
#include "datafiles/kvx_channel_files.h"
#include "numeric/fft_engine.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;

// Solves the n x n system A x = b (row-major, n <= 5) by elimination with partial pivoting.
// False for a singular system.
bool SolveSmall(double* A, double* b, int n) {
  for (int c = 0; c < n; ++c) {
    int p = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(A[r * n + c]) > std::fabs(A[p * n + c])) p = r;
    if (!(std::fabs(A[p * n + c]) > 0.0)) return false;
    if (p != c) {
      for (int k = 0; k < n; ++k) std::swap(A[c * n + k], A[p * n + k]);
      std::swap(b[c], b[p]);
    }
    for (int r = c + 1; r < n; ++r) {
      const double f = A[r * n + c] / A[c * n + c];
      for (int k = c; k < n; ++k) A[r * n + k] -= f * A[c * n + k];
      b[r] -= f * b[c];
    }
  }
  for (int c = n - 1; c >= 0; --c) {
    double v = b[c];
    for (int k = c + 1; k < n; ++k) v -= A[c * n + k] * b[k];
    b[c] = v / A[c * n + c];
  }
  return std::isfinite(b[0]);
}

// The damped cosine x(t) = m + exp(-sigma t) (a cos wt + b sin wt).
struct TDampedCosine {
  double m = 0.0, a = 0.0, b = 0.0, sigma = 0.0, w = 0.0;
};

// The sum of squared residuals of the model against x (t = i / fs); with J, also the normal
// equations J'J (5 x 5) and J'r of the five parameters.
double Residuals(const TDynamicVector& x, double fs, const TDampedCosine& p, double* JtJ,
                 double* Jtr) {
  if (JtJ) std::fill(JtJ, JtJ + 25, 0.0);
  if (Jtr) std::fill(Jtr, Jtr + 5, 0.0);
  double ss = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / fs;
    const double e = std::exp(-p.sigma * t), c = std::cos(p.w * t), s = std::sin(p.w * t);
    const double osc = e * (p.a * c + p.b * s);
    const double r = x[i] - (p.m + osc);
    ss += r * r;
    if (!JtJ) continue;
    const double g[5] = {1.0, e * c, e * s, -t * osc, t * e * (p.b * c - p.a * s)};
    for (int u = 0; u < 5; ++u) {
      Jtr[u] += g[u] * r;
      for (int v = u; v < 5; ++v) JtJ[u * 5 + v] += g[u] * g[v];
    }
  }
  if (JtJ)
    for (int u = 0; u < 5; ++u)
      for (int v = 0; v < u; ++v) JtJ[u * 5 + v] = JtJ[v * 5 + u];
  return ss;
}

// For fixed sigma and w the model is linear in m, a and b: their least-squares values and the
// sum of squared residuals.
double FitLinearPart(const TDynamicVector& x, double fs, TDampedCosine& p) {
  double A[9] = {}, rhs[3] = {};
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / fs;
    const double e = std::exp(-p.sigma * t);
    const double g[3] = {1.0, e * std::cos(p.w * t), e * std::sin(p.w * t)};
    for (int u = 0; u < 3; ++u) {
      rhs[u] += g[u] * x[i];
      for (int v = 0; v < 3; ++v) A[u * 3 + v] += g[u] * g[v];
    }
  }
  if (!SolveSmall(A, rhs, 3)) return std::numeric_limits<double>::infinity();
  p.m = rhs[0];
  p.a = rhs[1];
  p.b = rhs[2];
  return Residuals(x, fs, p, nullptr, nullptr);
}

// The frequency (rad/s) of the highest peak of the spectrum of x less its mean, zero-padded to
// eight times its length (twice for long records), refined by a parabola through the peak's log
// magnitudes; 0 when the spectrum has no peak above zero frequency.
double SpectralPeak(const TDynamicVector& x, double fs) {
  const std::size_t n = x.size();
  // Long records are resolved finely enough by less padding.
  const std::size_t factor = n > (std::size_t{1} << 20) ? 2 : 8;
  const std::size_t F = fft_engine::NextSmoothLength(factor * n);
  double mean = 0.0;
  for (const double v : x) mean += v;
  mean /= static_cast<double>(n);
  TDynamicVector padded(F, 0.0);
  for (std::size_t i = 0; i < n; ++i) padded[i] = x[i] - mean;
  TDynamicVectorComplex X(F / 2 + 1);
  fft_engine::ExecuteRealForward(*fft_engine::GetRealPlan(F), padded.data(), X.data(), 1.0);
  std::size_t best = 0;
  double bestPower = 0.0;
  // The lowest lines are the mean's leakage, not an oscillation: the search starts above the
  // first zero of the record's own window.
  for (std::size_t j = factor; j + 1 < X.size(); ++j) {
    const double pw = X[j].re * X[j].re + X[j].im * X[j].im;
    if (pw > bestPower) {
      bestPower = pw;
      best = j;
    }
  }
  if (best == 0) return 0.0;
  const auto lp = [&](std::size_t j) {
    return std::log(X[j].re * X[j].re + X[j].im * X[j].im + 1e-300);
  };
  const double ym = lp(best - 1), y0 = lp(best), yp = lp(best + 1);
  const double den = ym - 2.0 * y0 + yp;
  const double shift = den < 0.0 ? std::clamp(0.5 * (ym - yp) / den, -0.5, 0.5) : 0.0;
  return kTwoPi * (static_cast<double>(best) + shift) * fs / static_cast<double>(F);
}

// How far the record departs from the fitted decay, judged from the residuals. The fit always
// finds some damped cosine; a window that holds more than one free decay (steady forcing
// before the decay, two close modes) leaves structure in the residuals that noise does not.
struct TResidualStructure {
  // The largest departure of the local complex amplitude from the fitted one, as a share of the
  // fitted amplitude there, over segments of two periods, and that departure in standard errors.
  double EnvelopeDeparture = 0.0, EnvelopeScore = 0.0;
  double EnvelopeTime = 0.0;  // s from the window start: the start of that segment
  // The highest peak of the residuals' spectrum: its frequency, its height over the median of
  // the spectrum, and its power against the fitted oscillation's own peak.
  double PeakFrequency = 0.0, PeakOverFloor = 0.0, PeakShare = 0.0;
};

TResidualStructure ResidualStructure(const TDynamicVector& x, double fs, const TDampedCosine& p,
                                     double residualRms) {
  TResidualStructure out;
  const std::size_t n = x.size();
  TDynamicVector res(n), model(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / fs;
    model[i] = std::exp(-p.sigma * t) * (p.a * std::cos(p.w * t) + p.b * std::sin(p.w * t));
    res[i] = x[i] - p.m - model[i];
  }

  // Envelope: in each segment the residual is fitted by alpha u + beta v on the model's own
  // basis u = exp(-sigma t) cos wt, v = exp(-sigma t) sin wt; (alpha, beta) against (a, b) is
  // the local change of amplitude and phase the fit missed.
  const double amplitude = std::hypot(p.a, p.b);
  const auto seg = static_cast<std::size_t>(std::llround(2.0 * kTwoPi * fs / p.w));
  if (seg >= 8 && amplitude > 0.0 && residualRms > 0.0) {
    for (std::size_t s0 = 0; s0 + seg <= n; s0 += seg) {
      double uu = 0.0, uv = 0.0, vv = 0.0, ru = 0.0, rv = 0.0;
      for (std::size_t i = s0; i < s0 + seg; ++i) {
        const double t = static_cast<double>(i) / fs;
        const double e = std::exp(-p.sigma * t);
        const double u = e * std::cos(p.w * t), v = e * std::sin(p.w * t);
        uu += u * u;
        uv += u * v;
        vv += v * v;
        ru += res[i] * u;
        rv += res[i] * v;
      }
      const double det = uu * vv - uv * uv;
      if (!(det > 0.0)) continue;
      const double alpha = (ru * vv - rv * uv) / det, beta = (rv * uu - ru * uv) / det;
      const double change = std::hypot(alpha, beta);
      // The standard error of alpha and beta under white residuals of the fit's rms.
      const double se = residualRms / std::sqrt(0.5 * (uu + vv));
      const double score = change / se;
      const double departure = change / amplitude;
      // Only departures that noise cannot explain count.
      if (score > 5.0 && departure > out.EnvelopeDeparture) {
        out.EnvelopeDeparture = departure;
        out.EnvelopeScore = score;
        out.EnvelopeTime = static_cast<double>(s0) / fs;
      }
    }
  }

  // Second peak: the residual's periodogram (zero-padded to twice the length) against its median
  // and against the fitted oscillation's own periodogram peak.
  const std::size_t F = fft_engine::NextSmoothLength(2 * n);
  const auto plan = fft_engine::GetRealPlan(F);
  TDynamicVector padded(F, 0.0);
  TDynamicVectorComplex X(F / 2 + 1);
  const auto power = [&](const TDynamicVector& v, TDynamicVector& P) {
    double mean = 0.0;
    for (const double y : v) mean += y;
    mean /= static_cast<double>(n);
    std::fill(padded.begin(), padded.end(), 0.0);
    for (std::size_t i = 0; i < n; ++i) padded[i] = v[i] - mean;
    fft_engine::ExecuteRealForward(*plan, padded.data(), X.data(), 1.0);
    P.resize(X.size());
    for (std::size_t j = 0; j < X.size(); ++j) P[j] = X[j].re * X[j].re + X[j].im * X[j].im;
  };
  TDynamicVector Pr, Pm;
  power(res, Pr);
  power(model, Pm);
  const double modelPeak = *std::max_element(Pm.begin(), Pm.end());
  // The lowest lines hold the leakage of a drifting mean, not an oscillation.
  const std::size_t first = 4;
  if (Pr.size() > first + 8 && modelPeak > 0.0) {
    TDynamicVector sorted(Pr.begin() + static_cast<long>(first), Pr.end());
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2),
                     sorted.end());
    const double median = sorted[sorted.size() / 2];
    const auto top = std::max_element(Pr.begin() + static_cast<long>(first), Pr.end());
    out.PeakFrequency = static_cast<double>(top - Pr.begin()) * fs / static_cast<double>(F);
    out.PeakOverFloor = median > 0.0 ? *top / median : std::numeric_limits<double>::infinity();
    out.PeakShare = *top / modelPeak;
  }
  return out;
}

}  // namespace

TDecayResult CalcDecay(const TDynamicVector& Signal, double fs, std::int32_t s, std::int32_t e) {
  TDecayResult r;
  r.Message = kNoDecayFound;
  const auto P = static_cast<std::int64_t>(Signal.size());
  if (!(fs > 0.0) || !std::isfinite(fs) || s < 0 || e < 0 || P - s - e < 16) return r;
  const TDynamicVector x(Signal.begin() + s, Signal.begin() + (P - e));
  for (const double v : x)
    if (!std::isfinite(v)) return r;
  const std::size_t n = x.size();
  const double duration = static_cast<double>(n) / fs;

  // The record is fitted as a whole by a damped cosine on a mean, by least squares: its
  // frequency and decay come from every sample, not from the crossings and peaks that noise
  // moves. Start: the spectral peak, and the decay rate on a logarithmic grid that fits best
  // with that frequency.
  const double w0 = SpectralPeak(x, fs);
  if (!(w0 > 0.0)) return r;
  TDampedCosine p;
  p.w = w0;
  double best = std::numeric_limits<double>::infinity();
  for (int k = 0; k <= 60; ++k) {
    TDampedCosine q = p;
    q.sigma = w0 * 1e-4 * std::pow(10.0, 4.0 * k / 60.0);  // zeta about 1e-4 .. 1
    const double ss = FitLinearPart(x, fs, q);
    if (ss < best) {
      best = ss;
      p = q;
    }
  }
  if (!std::isfinite(best)) return r;

  // Levenberg-Marquardt on all five parameters.
  double JtJ[25], Jtr[5];
  double ss = Residuals(x, fs, p, JtJ, Jtr);
  double lambda = 1e-3;
  for (int it = 0; it < 200; ++it) {
    double A[25], step[5];
    for (int u = 0; u < 25; ++u) A[u] = JtJ[u];
    for (int u = 0; u < 5; ++u) {
      A[u * 5 + u] *= 1.0 + lambda;
      step[u] = Jtr[u];
    }
    if (!SolveSmall(A, step, 5)) break;
    TDampedCosine q{p.m + step[0], p.a + step[1], p.b + step[2], p.sigma + step[3], p.w + step[4]};
    const double ssNew =
        q.w > 0.0 ? Residuals(x, fs, q, nullptr, nullptr) : std::numeric_limits<double>::infinity();
    if (ssNew < ss) {
      const bool converged = ss - ssNew <= 1e-12 * ss;
      p = q;
      ss = Residuals(x, fs, p, JtJ, Jtr);
      lambda = std::max(lambda / 10.0, 1e-12);
      if (converged) break;
    } else {
      lambda *= 10.0;
      if (lambda > 1e12) break;
    }
  }

  const double amplitude = std::hypot(p.a, p.b);
  const double wn = std::hypot(p.sigma, p.w);
  if (!std::isfinite(ss) || !(p.w > 0.0) || !(amplitude > 0.0) || !(p.sigma > 1e-9 * wn)) return r;
  const double fd = p.w / kTwoPi;
  // The number of whole oscillations in the window.
  const double cycles = fd * duration;
  if (cycles < 1.0) return r;
  const double zeta = p.sigma / wn;
  if (!(zeta < 1.0)) return r;

  r.DampedEigenFreq = fd;
  r.DampingRatio = zeta;
  r.UnDampedEigenFreq = wn / kTwoPi;
  r.Mean = p.m;
  r.Amplitude = amplitude;
  r.DampedText = FloatToStrGeneral(r.DampedEigenFreq, 4);
  r.UnDampedText = FloatToStrGeneral(r.UnDampedEigenFreq, 4);
  r.DampingText = FloatToStrGeneral(r.DampingRatio, 4);
  r.Message.clear();

  // What the fit can support: the standard errors of frequency and decay rate from the
  // residual variance and the normal equations.
  const double variance = ss / static_cast<double>(std::max<std::size_t>(n - 5, 1));
  r.ResidualRms = std::sqrt(ss / static_cast<double>(n));
  double cov[25];
  for (int u = 0; u < 25; ++u) cov[u] = JtJ[u];
  double eSigma[5] = {0, 0, 0, 1, 0}, eW[5] = {0, 0, 0, 0, 1};
  double copy[25];
  std::copy(cov, cov + 25, copy);
  const bool okSigma = SolveSmall(copy, eSigma, 5);
  std::copy(cov, cov + 25, copy);
  const bool okW = SolveSmall(copy, eW, 5);
  const double seSigma = okSigma ? std::sqrt(std::max(eSigma[3], 0.0) * variance) : INFINITY;
  const double seW = okW ? std::sqrt(std::max(eW[4], 0.0) * variance) : INFINITY;
  // zeta = sigma / wn varies with sigma nearly as sigma itself for light damping.
  r.DampingRatioUncertainty = seSigma / p.sigma * zeta;
  r.DampedEigenFreqUncertainty = seW / kTwoPi;
  std::vector<std::string> doubts;
  // A share in per cent to two digits, whole per cent from 100 on (no exponent in the text).
  const auto percent = [](double v) {
    return v >= 99.5 && v < 1e15 ? std::to_string(std::llround(v)) : FloatToStrGeneral(v, 2);
  };
  if (cycles < 3.0)
    doubts.push_back("the window holds only " + FloatToStrGeneral(cycles, 2) + " oscillations");
  if (!(r.DampingRatioUncertainty <= 0.1 * zeta))
    doubts.push_back("the damping ratio is uncertain by " +
                     percent(100.0 * r.DampingRatioUncertainty / zeta) + " %");
  if (!(r.DampedEigenFreqUncertainty <= 0.01 * fd))
    doubts.push_back("the eigen frequency is uncertain by " +
                     percent(100.0 * r.DampedEigenFreqUncertainty / fd) + " %");
  if (!(r.ResidualRms <= 0.5 * amplitude))
    doubts.push_back("the signal departs from a decaying oscillation by " +
                     percent(100.0 * r.ResidualRms / amplitude) + " % of its amplitude");
  // Structure the fit left: an envelope that is not the fitted exponential (steady forcing
  // before the decay, beating), or a second oscillation in the residuals (a second mode).
  const TResidualStructure rs = ResidualStructure(x, fs, p, r.ResidualRms);
  if (rs.EnvelopeDeparture > 0.2)
    doubts.push_back("the oscillation departs from the fitted exponential decay near " +
                     FloatToStrGeneral(rs.EnvelopeTime, 3) + " s by " +
                     percent(100.0 * rs.EnvelopeDeparture) + " % of the fitted amplitude there");
  if (rs.PeakOverFloor > 100.0 && rs.PeakShare > 0.01)
    doubts.push_back("the residuals hold a second oscillation at " +
                     FloatToStrGeneral(rs.PeakFrequency, 3) + " Hz");
  if (!doubts.empty()) {
    r.Warning = "The decay fit cannot support these results: ";
    for (std::size_t i = 0; i < doubts.size(); ++i) r.Warning += (i ? "; " : "") + doubts[i];
    r.Warning +=
        ". Choose a window that holds the free decay of one mode only (after the forcing has "
        "stopped), over several oscillations.";
  }
  return r;
}

double DecayEnvelope(const TDecayResult& R, double t) {
  return R.Amplitude * std::exp(-kTwoPi * R.UnDampedEigenFreq * R.DampingRatio * t);
}

TDynamicVector ReadDecayChannel(const std::string& FileName, const std::string& FormatDataFile,
                                std::int32_t HeadLineNo, std::int32_t ChannelNo,
                                const ChannelArray& Channel, const TMainSettings& Settings) {
  const TDynamicVectorInteger nos{ChannelNo};
  const TDynamicVectorString calib{"X"};
  TDynamicVector offset{0.0};
  TDynamicMatrix data;
  std::atomic<double> progress{0.0};
  std::atomic<bool> stop{false};
  const TSampleReadRequest request{.FileName = FileName,
                                   .ChannelNos = nos,
                                   .CalibFunctions = calib,
                                   .HeadLineNo = HeadLineNo,
                                   .Settings = Settings};
  TSampleReadResult read{.Data = data, .Offset = offset};
  if (FormatDataFile == "ASCII") {
    ReadAsciiSamples(request, read, progress, stop);
  } else if (FormatDataFile == "Binary") {
    ReadBinarySamples(request, read, progress, stop);
  } else if (FormatDataFile.compare(0, 14, "BinaerGWK16Bit") == 0) {
    ReadKVXSamples(request,
                   KVXReadOptions(Channel, nos, KVXFormatForDataFile(FormatDataFile, Settings)),
                   read, progress, stop);
  } else {
    throw EMarelogError("File format not supported");
  }
  if (read.Error || data.size() != 1) throw EMarelogError("Error reading data file " + FileName);
  return data[0];
}
