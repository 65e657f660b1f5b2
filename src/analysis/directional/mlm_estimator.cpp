#include "analysis/directional/mlm_estimator.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "analysis/directional/cross_spectra.h"
#include "analysis/directional/gauge_geometry.h"
#include "analysis/directional/mlm_model.h"
#include "numeric/incomplete_gamma.h"
#include "numeric/linear_systems.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/signal_checks.h"
#include "numeric/spreading_conversions.h"
#include "numeric/standard_spectra.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = 180.0 / kPi;

std::int32_t CeilToInt(double v) { return RoundToInt(std::ceil(v)); }

double WrapDegrees(double v) {
  if (!std::isfinite(v)) throw EMarelogError("MLM direction is not finite");
  if (std::fabs(v) > 1e6) v = std::fmod(v, 360.0);
  while (v > 360.0) v -= 360.0;
  while (v < 0.0) v += 360.0;
  return v;
}

// LonguetHigginsSpreadingS(theta, theta0, s) of one s at many directions: its normalising factor
// made once, by the very operations of LonguetHigginsSpreadingS, so that every value is that of
// the function bit for bit; a value that is not finite is left to the function (and its error).
class TMLMCos2s {
 public:
  explicit TMLMCos2s(double s)
      : S(s),
        Factor(std::exp((2.0 * s - 1.0) * std::numbers::ln2 + 2.0 * LnGamma(s + 1.0) -
                        LnGamma(2.0 * s + 1.0)) /
               kPi) {}
  double operator()(double theta, double theta0) const {
    const double d = theta - theta0;
    const double v = Factor * std::pow(std::fabs(std::cos(d / 2.0)), 2.0 * S);
    return std::isfinite(v) ? v : LonguetHigginsSpreadingS(theta, theta0, S);
  }

 private:
  double S;
  double Factor;
};

// Everything the frequencies share; read-only while they are analysed, but for the tables that
// are made on first use.
struct TShared {
  const TMLMInput* In = nullptr;
  const WaveGaugeRecordArray* Gauges = nullptr;
  std::int32_t nPar = 2;
  std::size_t M = 0;
  TMLMGrid Grid;          // N, M, NDir, sample frequency, depth and scale of the input
  std::size_t Order = 0;  // 2M
  std::size_t ne = 0;
  TDynamicVector X, Y, XM, YM, Nu;
  TDynamicVector W;         // Simpson weights of NDir
  TDynamicVector Observed;  // matrices of order 2M of the analysed frequencies, normalised
  TDynamicVector S;         // mean spectrum
  // Grid.
  std::int32_t nTheta = 0, nS = 0, nR = 0;
  double lo0 = 0.0, step0 = 0.0, sigmaLo = 0.0, step1 = 0.0, lo2 = 0.0, step2 = 0.0;
  // The tables below are filled an entry at a time, when a frequency first needs it (the searches
  // of most frequencies visit only a small part of the grid); each entry is made once, by the
  // thread that first asks for it, and read by all.
  mutable TDynamicVector sGrid;   // s of grid index i_s
  mutable TDynamicVector sStart;  // s half a grid step from it, toward the inside of the range
  mutable std::unique_ptr<std::once_flag[]> sGridMade, sStartMade;
  mutable TMLMSFromSigma SFromSigma;  // CalcSFromSigma of the grid spreads
  // Spreading weights of every (i_theta, i_s) grid point, NDir + 1 each (null when the grid is
  // too large to tabulate; then they are computed per evaluation). Not initialised, so that the
  // pages of rows never made are never touched.
  mutable std::unique_ptr<double[]> GridWeights;
  mutable std::unique_ptr<std::once_flag[]> GridWeightsMade;
  std::size_t Nd = 0;
  double SOfGrid(std::int32_t iS) const {
    const std::size_t i = static_cast<std::size_t>(iS);
    std::call_once(sGridMade[i], [&] { sGrid[i] = SFromSigma(sigmaLo + iS * step1); });
    return sGrid[i];
  }
  double SStartOf(std::int32_t iS) const {
    const std::size_t i = static_cast<std::size_t>(iS);
    std::call_once(sStartMade[i], [&] {
      const double toward = iS < nS ? 0.5 : -0.5;
      sStart[i] = SFromSigma(sigmaLo + iS * step1 + toward * step1);
    });
    return sStart[i];
  }
  std::vector<std::int32_t> CoarseT, CoarseS, CoarseR;  // coarse grid indices
  // The observed matrix of the q-th analysed frequency.
  const double* ObservedOf(std::size_t q) const { return Observed.data() + q * Order * Order; }
  std::size_t GridIndex(std::int32_t iT, std::int32_t iS, std::int32_t iR) const {
    return (static_cast<std::size_t>(iR) * static_cast<std::size_t>(nS + 1) +
            static_cast<std::size_t>(iS)) *
               static_cast<std::size_t>(nTheta + 1) +
           static_cast<std::size_t>(iT);
  }
  std::size_t GridSize() const {
    return static_cast<std::size_t>(nR + 1) * static_cast<std::size_t>(nS + 1) *
           static_cast<std::size_t>(nTheta + 1);
  }
};

// Grid tables larger than this are not kept (directions wider than the circle); 4 M doubles.
constexpr std::size_t kMaxGridWeights = std::size_t{1} << 22;
// Coarse grid strides in direction, spreading and R, and the local minima descended from.
constexpr std::int32_t kCoarseTheta = 4, kCoarseS = 3, kCoarseR = 4;
constexpr std::size_t kDescents = 4;

// A grid point with its value; Before orders them as the exhaustive loop (R outermost, theta
// innermost, the first of equal values kept) would choose between them.
struct TGridPoint {
  std::int32_t iT = -1, iS = -1, iR = -1;
  double L = 1e32;
  bool Valid() const { return iT >= 0; }
};
bool Before(const TGridPoint& a, const TGridPoint& b) {
  if (!b.Valid()) return a.Valid() && a.L < 1e32;
  if (!a.Valid()) return false;
  if (a.L != b.L) return a.L < b.L;
  if (a.iR != b.iR) return a.iR < b.iR;
  if (a.iS != b.iS) return a.iS < b.iS;
  return a.iT < b.iT;
}

// The work arrays of one thread.
struct TThreadWork {
  const double* Observed = nullptr;  // the observed matrix of the current frequency
  TMLMKernels Kernels;
  TMLMWork Model;
  std::array<TMLMParameters, 4> Simplex{};
  std::array<double, 4> Values{};
  TDynamicVector ObsSum, ObsDiff;  // the observed form of the current frequency
  // Grid values of the current frequency, valid where Stamp equals Frequency.
  TDynamicVector GridValue;
  std::vector<std::uint32_t> Stamp;
  std::uint32_t Frequency = 0;
  TDynamicVector Coarse;  // coarse grid values of the current frequency
  std::vector<TGridPoint> Starts;
};

void PrepareFrequency(const TShared& sh, std::int32_t I, TThreadWork& t) {
  const std::size_t mm = sh.M * sh.M;
  if (t.ObsSum.size() < mm) t.ObsSum.resize(mm), t.ObsDiff.resize(mm);
  CalcMLMObservedForm(static_cast<std::int32_t>(sh.M), t.Observed, t.ObsSum.data(),
                      t.ObsDiff.data());
  const std::size_t n = sh.GridSize();
  if (t.Stamp.size() != n) {
    t.Stamp.assign(n, 0);
    t.GridValue.resize(n);
    t.Frequency = 0;
  }
  if (++t.Frequency == 0) {  // wrapped: every stamp is stale again
    std::fill(t.Stamp.begin(), t.Stamp.end(), 0);
    t.Frequency = 1;
  }
}

double LikelihoodOfWeights(const TShared& sh, std::int32_t I, const double* wd, double R,
                           TThreadWork& t) {
  const TMLMInput& in = *sh.In;
  return MLMLikelihoodOfWeights(wd, sh.nPar >= 3 ? R : 0.0, sh.nPar, sh.Grid, in.Perturbation,
                                {t.Observed, t.ObsSum.data(), t.ObsDiff.data()}, t.Kernels,
                                t.Model);
}

double Likelihood(const TShared& sh, std::int32_t I, const TMLMParameters& p, TThreadWork& t) {
  if (p[1] < 0.1) return std::numeric_limits<double>::max();
  CalcMLMSpreadingWeights(sh.In->NDir, p, sh.W, t.Model);
  return LikelihoodOfWeights(sh, I, t.Model.WD.data(), p[2], t);
}

TMLMParameters GridPoint(const TShared& sh, std::int32_t iT, std::int32_t iS, std::int32_t iR) {
  return {sh.lo0 + iT * sh.step0, sh.SOfGrid(iS), sh.lo2 + iR * sh.step2};
}

// The tabulated spreading weights of grid point (iT, iS), made when first asked for.
const double* GridWeightsOf(const TShared& sh, std::int32_t iT, std::int32_t iS, TThreadWork& t) {
  const std::size_t row = static_cast<std::size_t>(iS) * static_cast<std::size_t>(sh.nTheta + 1) +
                          static_cast<std::size_t>(iT);
  std::call_once(sh.GridWeightsMade[row], [&] {
    CalcMLMSpreadingWeights(sh.In->NDir, GridPoint(sh, iT, iS, 0), sh.W, t.Model);
    std::copy(t.Model.WD.begin(), t.Model.WD.begin() + static_cast<std::ptrdiff_t>(sh.Nd),
              sh.GridWeights.get() + row * sh.Nd);
  });
  return sh.GridWeights.get() + row * sh.Nd;
}

// The likelihood at a grid point, evaluated once per frequency.
double GridLikelihood(const TShared& sh, std::int32_t I, std::int32_t iT, std::int32_t iS,
                      std::int32_t iR, TThreadWork& t) {
  const std::size_t at = sh.GridIndex(iT, iS, iR);
  if (t.Stamp[at] == t.Frequency) return t.GridValue[at];
  double L;
  const TMLMParameters p = GridPoint(sh, iT, iS, iR);
  if (p[1] < 0.1) {
    L = std::numeric_limits<double>::max();
  } else if (sh.GridWeights) {
    L = LikelihoodOfWeights(sh, I, GridWeightsOf(sh, iT, iS, t), p[2], t);
  } else {
    L = Likelihood(sh, I, p, t);
  }
  t.Stamp[at] = t.Frequency;
  t.GridValue[at] = L;
  return L;
}

// Indices 0, stride, 2 stride, ... and always the last one.
std::vector<std::int32_t> CoarseIndices(std::int32_t n, std::int32_t stride) {
  std::vector<std::int32_t> v;
  for (std::int32_t i = 0; i < n; i += stride) v.push_back(i);
  v.push_back(n);
  return v;
}

TGridPoint ExhaustiveGridSearch(const TShared& sh, std::int32_t I, TThreadWork& t) {
  TGridPoint best;
  for (std::int32_t iR = 0; iR <= sh.nR; ++iR) {
    for (std::int32_t iS = 0; iS <= sh.nS; ++iS) {
      for (std::int32_t iT = 0; iT <= sh.nTheta; ++iT) {
        const TGridPoint p{iT, iS, iR, GridLikelihood(sh, I, iT, iS, iR, t)};
        if (Before(p, best)) best = p;
      }
    }
  }
  return best;
}

// The best grid point by the coarse grid and descents from its best local minima.
TGridPoint CoarseToFineGridSearch(const TShared& sh, std::int32_t I, TThreadWork& t) {
  const std::vector<std::int32_t>& cT = sh.CoarseT;
  const std::vector<std::int32_t>& cS = sh.CoarseS;
  const std::vector<std::int32_t>& cR = sh.CoarseR;
  const std::size_t nT = cT.size(), nS = cS.size(), nR = cR.size();
  TDynamicVector& coarse = t.Coarse;
  coarse.resize(nT * nS * nR);
  TGridPoint best;
  for (std::size_t r = 0; r < nR; ++r) {
    for (std::size_t s = 0; s < nS; ++s) {
      for (std::size_t q = 0; q < nT; ++q) {
        const TGridPoint p{cT[q], cS[s], cR[r], GridLikelihood(sh, I, cT[q], cS[s], cR[r], t)};
        coarse[(r * nS + s) * nT + q] = p.L;
        if (Before(p, best)) best = p;
      }
    }
  }
  // Local minima of the coarse grid: no coarse neighbour before them.
  std::vector<TGridPoint>& starts = t.Starts;
  starts.clear();
  auto coarseAt = [&](std::size_t q, std::size_t s, std::size_t r) {
    return TGridPoint{cT[q], cS[s], cR[r], coarse[(r * nS + s) * nT + q]};
  };
  for (std::size_t r = 0; r < nR; ++r) {
    for (std::size_t s = 0; s < nS; ++s) {
      for (std::size_t q = 0; q < nT; ++q) {
        const TGridPoint p = coarseAt(q, s, r);
        if (!(p.L < 1e32)) continue;
        bool minimum = true;
        for (int dr = -1; dr <= 1 && minimum; ++dr) {
          for (int ds = -1; ds <= 1 && minimum; ++ds) {
            for (int dq = -1; dq <= 1 && minimum; ++dq) {
              if (dr == 0 && ds == 0 && dq == 0) continue;
              const std::ptrdiff_t rr = static_cast<std::ptrdiff_t>(r) + dr;
              const std::ptrdiff_t ss = static_cast<std::ptrdiff_t>(s) + ds;
              const std::ptrdiff_t qq = static_cast<std::ptrdiff_t>(q) + dq;
              if (rr < 0 || ss < 0 || qq < 0 || rr >= static_cast<std::ptrdiff_t>(nR) ||
                  ss >= static_cast<std::ptrdiff_t>(nS) || qq >= static_cast<std::ptrdiff_t>(nT)) {
                continue;
              }
              const TGridPoint o =
                  coarseAt(static_cast<std::size_t>(qq), static_cast<std::size_t>(ss),
                           static_cast<std::size_t>(rr));
              if (Before(o, p)) minimum = false;
            }
          }
        }
        if (minimum) starts.push_back(p);
      }
    }
  }
  std::sort(starts.begin(), starts.end(), Before);
  const std::size_t descents = std::min(starts.size(), kDescents);
  const int dRMax = sh.nR > 0 ? 1 : 0;
  for (std::size_t d = 0; d < descents; ++d) {
    TGridPoint cur = starts[d];
    for (;;) {
      TGridPoint next = cur;
      for (int dr = -dRMax; dr <= dRMax; ++dr) {
        for (int ds = -1; ds <= 1; ++ds) {
          for (int dq = -1; dq <= 1; ++dq) {
            const std::int32_t iR = cur.iR + dr, iS = cur.iS + ds, iT = cur.iT + dq;
            if (iR < 0 || iS < 0 || iT < 0 || iR > sh.nR || iS > sh.nS || iT > sh.nTheta) continue;
            const TGridPoint p{iT, iS, iR, GridLikelihood(sh, I, iT, iS, iR, t)};
            if (Before(p, next)) next = p;
          }
        }
      }
      if (Before(next, best)) best = next;
      if (next.iT == cur.iT && next.iS == cur.iS && next.iR == cur.iR) break;
      cur = next;
    }
  }
  // Nothing valid found: the whole grid decides.
  if (!best.Valid() || !(best.L < 1e32)) return ExhaustiveGridSearch(sh, I, t);
  return best;
}

// Grid search and the starting simplex of one frequency.
void MLMGridSearch(const TShared& sh, std::int32_t I, TThreadWork& t) {
  PrepareFrequency(sh, I, t);
  const TGridPoint g =
      sh.In->ExhaustiveGrid ? ExhaustiveGridSearch(sh, I, t) : CoarseToFineGridSearch(sh, I, t);
  if (!g.Valid() || !(g.L < 1e32)) {
    throw EMarelogError("MLM grid search found no valid model at frequency number " +
                        std::to_string(I));
  }
  const std::int32_t iThetaBest = g.iT, iSBest = g.iS;
  const TMLMParameters pBest = GridPoint(sh, g.iT, g.iS, g.iR);
  // Vertex 0 the best grid point; each further vertex moves one component half a grid step,
  // toward the inside of the grid, so that the vertices span every parameter direction.
  const std::size_t n = static_cast<std::size_t>(sh.nPar);
  for (std::size_t v = 0; v <= n; ++v) t.Simplex[v] = pBest;
  t.Simplex[1][0] += (iThetaBest < sh.nTheta ? 0.5 : -0.5) * sh.step0;
  t.Simplex[2][1] = sh.SStartOf(iSBest);
  if (n >= 3) {
    t.Simplex[3][2] = pBest[2] < 0.5 ? pBest[2] + sh.step2 / 2.0 : pBest[2] - sh.step2 / 2.0;
  }
  // Vertex 0 is the grid point, whose value the search has (the same weights and model).
  t.Values[0] = g.L;
  for (std::size_t v = 1; v <= n; ++v) t.Values[v] = Likelihood(sh, I, t.Simplex[v], t);
}

// Downhill simplex search (Nelder and Mead) from the starting simplex, in place.
void MLMSimplexSearch(const TShared& sh, std::int32_t I, TThreadWork& t, double ftol,
                      std::int32_t maxIterations) {
  const std::size_t n = static_cast<std::size_t>(sh.nPar);
  auto& P = t.Simplex;
  auto& y = t.Values;
  std::int32_t counter = 0;
  for (;;) {
    std::size_t ihi, inhi, ilo = 0;
    if (y[0] > y[1]) {
      ihi = 0, inhi = 1;
    } else {
      ihi = 1, inhi = 0;
    }
    for (std::size_t i = 0; i <= n; ++i) {
      if (y[i] < y[ilo]) ilo = i;
      if (y[i] > y[ihi]) {
        inhi = ihi;
        ihi = i;
      } else if (y[i] > y[inhi] && i != ihi) {
        inhi = i;
      }
    }
    if (ftol > 2.0 * std::fabs(y[ihi] - y[ilo]) / (std::fabs(y[ihi]) + std::fabs(y[ilo]))) break;
    if (std::fabs(P[ihi][0] - P[ilo][0]) < 0.001 && std::fabs(P[ihi][1] - P[ilo][1]) < 0.001) {
      break;
    }
    if (counter == maxIterations) break;
    ++counter;
    TMLMParameters c{0.0, 0.0, 0.0};
    for (std::size_t i = 0; i <= n; ++i) {
      if (i == ihi) continue;
      for (std::size_t d = 0; d < n; ++d) c[d] += P[i][d];
    }
    for (std::size_t d = 0; d < n; ++d) c[d] /= static_cast<double>(n);
    TMLMParameters pr = P[ihi];
    for (std::size_t d = 0; d < n; ++d) pr[d] = 2.0 * c[d] - P[ihi][d];
    const double yr = Likelihood(sh, I, pr, t);
    if (yr <= y[ilo]) {
      TMLMParameters pe = pr;
      for (std::size_t d = 0; d < n; ++d) pe[d] = 2.0 * pr[d] - c[d];
      const double ye = Likelihood(sh, I, pe, t);
      if (ye < y[ilo]) {
        P[ihi] = pe, y[ihi] = ye;
      } else {
        P[ihi] = pr, y[ihi] = yr;
      }
    } else if (yr < y[inhi]) {
      P[ihi] = pr, y[ihi] = yr;
    } else {
      if (yr < y[ihi]) P[ihi] = pr, y[ihi] = yr;
      TMLMParameters pc = P[ihi];
      for (std::size_t d = 0; d < n; ++d) pc[d] = (P[ihi][d] + c[d]) / 2.0;
      const double yc = Likelihood(sh, I, pc, t);
      if (yc < y[ihi]) {
        P[ihi] = pc, y[ihi] = yc;
      } else {
        for (std::size_t i = 0; i <= n; ++i) {
          if (i == ilo) continue;
          for (std::size_t d = 0; d < n; ++d) P[i][d] = (P[i][d] + P[ilo][d]) / 2.0;
          y[i] = Likelihood(sh, I, P[i], t);
        }
      }
    }
  }
}

// Frequency number I, the q-th analysed one.
void AnalyseFrequency(const TShared& sh, std::int32_t I, std::size_t q, TThreadWork& t,
                      TMLMOutput& Out) {
  t.Observed = sh.ObservedOf(q);
  const TMLMInput& in = *sh.In;
  const WaveGaugeRecordArray& gauges = *sh.Gauges;
  CalcMLMTransferKernels(I, sh.Grid, {gauges, sh.X, sh.Y, sh.XM, sh.YM, sh.Nu}, t.Kernels, sh.nPar);
  MLMGridSearch(sh, I, t);
  MLMSimplexSearch(sh, I, t, 1e-5, in.MaxIterations);
  const double theta0 = t.Simplex[0][0];
  const double s = t.Simplex[0][1];
  const double R = sh.nPar >= 3 ? t.Simplex[0][2] : 0.0;
  const std::size_t i = static_cast<std::size_t>(I);
  Out.mIdir1[i] = WrapDegrees(theta0 * kDeg);
  Out.mRdir1[i] = WrapDegrees(ReflectDirection(theta0, sh.Nu) * kDeg);
  Out.Istd1[i] = CalcMLMSpreadingDeg(s, in.NDir, sh.W);
  Out.s_parameter[i] = s;
  Out.ReflectionCoef[i] = R;

  const double SI = sh.S[i];
  const double inc = Out.mIdir1[i] / kDeg;
  const double ref = Out.mRdir1[i] / kDeg;
  TDynamicVector& row = Out.DSF[i];
  const TMLMCos2s density(s);
  double level = SI;
  if (sh.nPar >= 3) {
    const double k = t.Kernels.WaveNumber;
    const double omega = t.Kernels.Omega;
    const double* O = t.Observed;
    level = 0.0;
    for (int b = 1; b <= 360; ++b) {
      const double th = (b - 0.5) * kPi / 180.0;
      const double ct = std::cos(th), st = std::sin(th);
      double sum = 0.0;
      for (std::size_t g = 0; g < sh.M; ++g) {
        if (!IsElevationLikeGauge(gauges[g])) continue;
        const double w =
            CalcGaugeSpectrumWeight(omega, in.WaterDepth, k, in.LengthScale, gauges[g]);
        const double phi = k * (sh.X[g] * ct + sh.Y[g] * st);
        const double phiM = k * (sh.XM[g] * ct + sh.YM[g] * st);
        const double a = std::cos(phi) + R * std::cos(phiM);
        const double bb = std::sin(phi) + R * std::sin(phiM);
        double A = a * a + bb * bb;
        if (!(A > 0.5)) A = 0.5;
        const double raw = (O[g * sh.Order + g] + O[(sh.M + g) * sh.Order + sh.M + g]) * SI;
        sum += w * raw / (A * 2.0 * static_cast<double>(sh.ne));
      }
      level += density(th, inc) * (kPi / 180.0) * sum;
    }
  }
  for (int b = 1; b <= 360; ++b) {
    const double th = (b - 0.5) * kPi / 180.0;
    // Without reflection R^2 D_ref adds +0 (D_ref is finite where D_inc is).
    const double e =
        (R == 0.0 ? density(th, inc) : density(th, inc) + R * R * density(th, ref)) * kPi / 180.0;
    row[static_cast<std::size_t>(b - 1)] = e * level;
  }
  for (double v : row) {
    if (!std::isfinite(v)) throw EMarelogError("The MLM estimate is not finite");
  }
  for (double v : {Out.Istd1[i], s, R}) {
    if (!std::isfinite(v)) throw EMarelogError("The MLM estimate is not finite");
  }
}
}  // namespace

void MLMAnalysis(const TMLMInput& In, TDynamicMatrix& Ranges,
                 const TDynamic3DMatrixComplex_& CrossSpectra, const WaveGaugeRecordArray& Gauges,
                 TMLMOutput& Out, std::int32_t& Reliability, std::string& Comments,
                 const TWorkerStatus& Status) {
  const std::int32_t nPar = In.NumberOfParameters >= 3 ? 3 : 2;
  if (In.N < 4 || In.N % 2 != 0) throw EMarelogError("FFT block length must be even");
  if (In.M < 1 || Gauges.size() != static_cast<std::size_t>(In.M)) {
    throw EMarelogError("Gauge count does not match the gauge array");
  }
  if (!(In.SampleFreq > 0.0) || !(In.LengthScale > 0.0) || !(In.WaterDepth > 0.0)) {
    throw EMarelogError("Sample frequency, length scale and water depth must be positive");
  }
  if (In.NDir < 2) throw EMarelogError("The MLM needs at least two integration directions");
  if (!(In.Perturbation >= MLMPerturbationMin && In.Perturbation <= MLMPerturbationMax)) {
    throw EMarelogError("The MLM perturbation value must lie between " +
                        FloatToStrGeneral(MLMPerturbationMin) + " and " +
                        FloatToStrGeneral(MLMPerturbationMax) + ".");
  }
  const std::size_t half = static_cast<std::size_t>(In.N / 2);
  const std::size_t M = static_cast<std::size_t>(In.M);
  if (CrossSpectra.size() < half)
    throw EMarelogError("Cross spectra do not match the block length");
  for (std::size_t m = 0; m < half; ++m) {
    if (CrossSpectra[m].size() < M) throw EMarelogError("Cross spectra do not match the gauges");
    for (std::size_t j = 0; j < M; ++j) {
      if (CrossSpectra[m][j].size() < M) {
        throw EMarelogError("Cross spectra do not match the gauges");
      }
    }
  }
  if (Ranges.size() < static_cast<std::size_t>(nPar)) {
    throw EMarelogError("MLM parameter ranges are missing");
  }
  for (TDynamicVector& r : Ranges) {
    if (r.size() < 2) throw EMarelogError("MLM parameter ranges are missing");
    if (r.size() < 3) r.resize(3, 0.0);
  }
  for (std::int32_t k = 0; k < nPar; ++k) {
    const TDynamicVector& r = Ranges[static_cast<std::size_t>(k)];
    if (!std::isfinite(r[0]) || !std::isfinite(r[1]) || r[1] < r[0]) {
      throw EMarelogError("MLM parameter range with the upper bound below the lower bound");
    }
  }

  // Outputs.
  for (TDynamicVector* v : {&Out.IncidentEnergy, &Out.mIdir1, &Out.mRdir1, &Out.Istd1,
                            &Out.s_parameter, &Out.ReflectionCoef}) {
    v->assign(half, 0.0);
  }
  Out.DSF.assign(half, TDynamicVector(360, 0.0));

  TShared sh;
  sh.In = &In;
  sh.Gauges = &Gauges;
  sh.nPar = nPar;
  sh.M = M;
  sh.Grid.N = In.N;
  sh.Grid.M = static_cast<std::int32_t>(M);
  sh.Grid.NDir = In.NDir;
  sh.Grid.SampleFreq = In.SampleFreq;
  sh.Grid.WaterDepth = In.WaterDepth;
  sh.Grid.LengthScale = In.LengthScale;
  sh.Order = 2 * M;
  SimpsonWeights(In.NDir, sh.W);

  // Geometry.
  const double lam = In.LengthScale;
  sh.X.resize(M), sh.Y.resize(M), sh.XM.resize(M), sh.YM.resize(M);
  for (std::size_t g = 0; g < M; ++g) {
    sh.X[g] = Gauges[g].XCoord * lam;
    sh.Y[g] = Gauges[g].YCoord * lam;
  }
  TDynamicVector line;
  try {
    CalcReflectionLineCoefficients(In.ReflectionLineX1 * lam, In.ReflectionLineY1 * lam,
                                   In.ReflectionLineX2 * lam, In.ReflectionLineY2 * lam, sh.X[0],
                                   sh.Y[0], line);
  } catch (const EMarelogError&) {
    // Without reflection the line only makes the unused mirror kernels; any line will do.
    if (nPar >= 3) throw;
    line = {1.0, 0.0, 0.0};
  }
  std::int32_t level = 0;
  for (std::size_t g = 0; g < M; ++g) {
    if (nPar >= 3) {
      const double d = CalcLineValue(sh.X[g], sh.Y[g], line);
      if (d > In.Lp) {
        level = 2;
      } else if (d > 0.7 * In.Lp && level <= 1) {
        level = 1;
      }
    }
    MirrorPointInLine(sh.X[g], sh.Y[g], line, sh.XM[g], sh.YM[g]);
  }
  sh.Nu = {line[0], line[1]};
  Reliability = std::max(Reliability, level);
  if (level == 2) {
    AppendComment("Gauge array too far from reflective structure to give reliable results",
                  Comments);
  } else if (level == 1) {
    AppendComment(
        "Gauge array a little too far from reflective structure to give very reliable results",
        Comments);
  }

  const std::size_t order = sh.Order;
  // Mean spectrum and weighted gauge variances. Entry 0 (zero frequency) has no wave number of
  // its own; it takes the weights of entry 1.
  for (const WaveGaugeRecord& g : Gauges) sh.ne += IsElevationLikeGauge(g) ? 1 : 0;
  if (sh.ne == 0) {
    throw EMarelogError(
        "The MLM needs a surface elevation, pressure or vertical velocity gauge in the array");
  }
  sh.S.assign(half, 0.0);
  TDynamicVector V(M, 0.0);
  double Smax = 0.0;
  TDynamicVector weight(M, 1.0);
  for (std::size_t m = 0; m < half; ++m) {
    {
      const double number = static_cast<double>(std::max<std::size_t>(m, 1));
      const double T = In.N * std::sqrt(lam) / (In.SampleFreq * number);
      const double omega = 2.0 * kPi / T;
      const double k = 2.0 * kPi / LinearWaveLength(T, In.WaterDepth * lam);
      for (std::size_t g = 0; g < M; ++g) {
        weight[g] = CalcGaugeSpectrumWeight(omega, In.WaterDepth, k, lam, Gauges[g]);
      }
    }
    double sum = 0.0;
    for (std::size_t g = 0; g < M; ++g) {
      if (!IsElevationLikeGauge(Gauges[g])) continue;
      const Tcomplex_& c = CrossSpectra[m][g][g];
      const double u = weight[g] * (c.aa + c.bb);
      sum += u;
      V[g] += u;
    }
    sh.S[m] = sum / (2.0 * static_cast<double>(sh.ne));
    if (!std::isfinite(sh.S[m])) throw EMarelogError("Cross spectra are not finite");
    Out.IncidentEnergy[m] = sh.S[m];
    if (sh.S[m] > Smax) Smax = sh.S[m];
  }
  if (!(Smax > 0.0)) throw EMarelogError("All gauge variances are zero");

  if (nPar == 2) {
    double vmin = std::numeric_limits<double>::infinity();
    double vmax = 0.0;
    for (std::size_t g = 0; g < M; ++g) {
      if (!IsElevationLikeGauge(Gauges[g])) continue;
      vmin = std::min(vmin, V[g]);
      vmax = std::max(vmax, V[g]);
    }
    const double r = std::sqrt(std::max(vmin, 0.0) / vmax);
    if (r < 0.86) {
      Reliability = 2;
      AppendComment(
          "Variance of raw data from the different gauges varies very significantly (note that "
          "reflected components is disabled)",
          Comments);
    } else if (r < 0.93) {
      Reliability = std::max(Reliability, 1);
      AppendComment(
          "Variance of raw data from the different gauges varies significantly (note that "
          "reflected components is disabled).",
          Comments);
    }
  }

  // Grid.
  const TDynamicVector& r0 = Ranges[0];
  const TDynamicVector& r1 = Ranges[1];
  sh.lo0 = r0[0];
  sh.nTheta = CeilToInt((r0[1] - r0[0]) * 120.0 / kPi);
  sh.step0 = (r0[1] - r0[0]) / std::max(sh.nTheta, 1);
  sh.sigmaLo = CalcSigmaFromS(r1[0]);
  const double sigmaHi = CalcSigmaFromS(r1[1]);
  sh.nS = CeilToInt((sh.sigmaLo - sigmaHi) * 120.0 / kPi);
  // Equal bounds give the one grid value of the lower bound.
  sh.step1 = sh.nS > 0 ? (sigmaHi - sh.sigmaLo) / sh.nS : 0.0;
  sh.nR = 0;
  if (nPar >= 3) {
    const TDynamicVector& r2 = Ranges[2];
    sh.lo2 = r2[0];
    sh.nR = CeilToInt((r2[1] - r2[0]) / 0.05);
    sh.step2 = (r2[1] - r2[0]) / std::max(sh.nR, 1);
  }
  Ranges[0][2] = sh.step0;
  Ranges[1][2] = sh.step1;
  if (nPar >= 3) Ranges[2][2] = sh.step2;
  const std::size_t sCount = static_cast<std::size_t>(sh.nS) + 1;
  sh.sGrid.assign(sCount, 0.0);
  sh.sStart.assign(sCount, 0.0);
  sh.sGridMade = std::make_unique<std::once_flag[]>(sCount);
  sh.sStartMade = std::make_unique<std::once_flag[]>(sCount);
  sh.CoarseT = CoarseIndices(sh.nTheta, kCoarseTheta);
  sh.CoarseS = CoarseIndices(sh.nS, kCoarseS);
  sh.CoarseR = CoarseIndices(sh.nR, kCoarseR);
  // Frequencies to analyse.
  std::vector<std::int32_t> todo;
  const std::int32_t first = std::max(In.First, 1);
  const std::int32_t last = std::min(In.Last, static_cast<std::int32_t>(half) - 1);
  for (std::int32_t I = first; I <= last; ++I) {
    if (sh.S[static_cast<std::size_t>(I)] > 0.0005 * Smax) todo.push_back(I);
  }
  const std::size_t K = todo.size();
  if (K == 0) return;
  // Observed matrices, normalised, of the analysed frequencies only (the others are never read).
  sh.Observed.resize(K * order * order);
  for (std::size_t q = 0; q < K; ++q) {
    const std::size_t m = static_cast<std::size_t>(todo[q]);
    double* O = sh.Observed.data() + q * order * order;
    for (std::size_t i = 0; i < M; ++i) {
      for (std::size_t j = i; j < M; ++j) {
        const Tcomplex_& c = CrossSpectra[m][i][j];
        O[i * order + j] = c.aa;
        O[i * order + M + j] = c.ab;
        O[(M + i) * order + j] = c.ba;
        O[(M + i) * order + M + j] = c.bb;
      }
    }
    for (std::size_t i = 0; i < M; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        O[i * order + j] = O[j * order + i];
        O[i * order + M + j] = O[(M + j) * order + i];
        O[(M + i) * order + j] = O[j * order + M + i];
        O[(M + i) * order + M + j] = O[(M + j) * order + M + i];
      }
    }
    for (std::size_t k = 0; k < order * order; ++k) O[k] /= sh.S[m];
  }
  // Spreading weights of the grid points, shared by all frequencies (and threads).
  sh.Nd = static_cast<std::size_t>(In.NDir) + 1;
  const std::size_t gridRows =
      static_cast<std::size_t>(sh.nTheta + 1) * static_cast<std::size_t>(sh.nS + 1);
  if (gridRows * sh.Nd <= kMaxGridWeights) {
    sh.GridWeights.reset(new double[gridRows * sh.Nd]);
    sh.GridWeightsMade = std::make_unique<std::once_flag[]>(gridRows);
  }

  auto prepare = [&](TThreadWork& t) { t.Model.Prepare(static_cast<std::int32_t>(M), In.NDir); };
  const unsigned threads = std::max(
      1u,
      std::min<unsigned>(static_cast<unsigned>(std::max(In.Threads, 1)), static_cast<unsigned>(K)));
  if (threads == 1) {
    TThreadWork t;
    prepare(t);
    for (std::size_t j = 0; j < K; ++j) {
      Status.SetJob("MLM Analysis (" + std::to_string(j + 1) + "/" + std::to_string(K) + ")");
      Status.SetProgress(static_cast<double>(j) / static_cast<double>(K));
      if (Status.StopRequested()) return;
      AnalyseFrequency(sh, todo[j], j, t, Out);
    }
    return;
  }
  // Frequencies are independent of each other, so sharing them out between threads gives the
  // same results as one thread.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::string> errors(threads);
  std::mutex reportMutex;  // the job callback is never called by two threads at once
  auto run = [&](unsigned id) {
    try {
      TThreadWork t;
      prepare(t);
      for (;;) {
        if (failed.load()) return;
        const std::size_t j = next.fetch_add(1);
        if (j >= K) return;
        {
          const std::lock_guard<std::mutex> lock(reportMutex);
          Status.SetJob("MLM Analysis (" + std::to_string(j + 1) + "/" + std::to_string(K) + ")");
          Status.SetProgress(static_cast<double>(j) / static_cast<double>(K));
        }
        if (Status.StopRequested()) return;
        AnalyseFrequency(sh, todo[j], j, t, Out);
      }
    } catch (const std::exception& e) {
      errors[id] = e.what();
      failed.store(true);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned id = 1; id < threads; ++id) pool.emplace_back(run, id);
  run(0);
  for (std::thread& th : pool) th.join();
  for (const std::string& e : errors) {
    if (!e.empty()) throw EMarelogError(e);
  }
}
