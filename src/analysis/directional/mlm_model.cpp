#include "analysis/directional/mlm_model.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

#include "analysis/directional/cross_spectra.h"
#include "numeric/complex_fft.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/standard_spectra.h"
#include "types/errors.h"

namespace {
constexpr double kPi = std::numbers::pi;

inline double DirectionFactor(double c, double s, double cosExp, double sinExp) {
  // A zero power gives 1, also for a zero base.
  return (cosExp == 0.0 ? 1.0 : std::pow(c, cosExp)) * (sinExp == 0.0 ? 1.0 : std::pow(s, sinExp));
}
}  // namespace

double ReflectDirection(double Theta, const TDynamicVector& Nu) {
  if (Nu.size() != 2) throw EMarelogError("Vectors must have the same length");
  const double ex = std::cos(Theta);
  const double ey = std::sin(Theta);
  const double q = ex * Nu[0] + ey * Nu[1];
  return std::atan2(ey - 2.0 * q * Nu[1], ex - 2.0 * q * Nu[0]);
}

void CalcMLMTransferKernels(std::int32_t I, std::int32_t N, std::int32_t M, std::int32_t NDir,
                            double fs, double WaterDepth, double LengthScale,
                            const WaveGaugeRecordArray& Gauges, const TDynamicVector& X,
                            const TDynamicVector& Y, const TDynamicVector& XM,
                            const TDynamicVector& YM, const TDynamicVector& Nu, TMLMKernels& K) {
  if (I < 1) throw EMarelogError("The MLM kernels need a frequency number of at least 1");
  const std::size_t m_ = static_cast<std::size_t>(M);
  if (Gauges.size() < m_ || X.size() < m_ || Y.size() < m_ || XM.size() < m_ || YM.size() < m_) {
    throw EMarelogError("Gauge positions do not match the gauge count");
  }
  const double T = N * std::sqrt(LengthScale) / (fs * I);
  const double omega = 2.0 * kPi / T;
  const double k = 2.0 * kPi / LinearWaveLength(T, WaterDepth * LengthScale);
  K.Omega = omega;
  K.WaveNumber = k;
  K.M = M;
  K.NDir = NDir;
  CalcGaugeTransferFunctions(omega, WaterDepth, k, LengthScale, Gauges, K.H, K.CosExp, K.SinExp);
  const std::size_t nd = static_cast<std::size_t>(NDir) + 1;
  const std::size_t size = m_ * m_ * nd;
  for (TDynamicVector* v : {&K.IRe, &K.IIm, &K.XRe, &K.XIm, &K.RRe, &K.RIm}) v->resize(size);
  const double dTheta = 2.0 * kPi / NDir;
  for (std::size_t i = 0; i < nd; ++i) {
    const double theta = static_cast<double>(i) * dTheta;
    const double ct = std::cos(theta), st = std::sin(theta);
    const double thetaR = ReflectDirection(theta, Nu);
    const double cr = std::cos(thetaR), sr = std::sin(thetaR);
    for (std::size_t m = 0; m < m_; ++m) {
      const double gmI = DirectionFactor(ct, st, K.CosExp[m], K.SinExp[m]);
      const double gmR = DirectionFactor(cr, sr, K.CosExp[m], K.SinExp[m]);
      for (std::size_t n = 0; n < m_; ++n) {
        const double gnI = DirectionFactor(ct, st, K.CosExp[n], K.SinExp[n]);
        const double gnR = DirectionFactor(cr, sr, K.CosExp[n], K.SinExp[n]);
        TComplex P;
        ComplexMultiply(K.H[m], TComplex{K.H[n].re, -K.H[n].im}, P);
        // psi(u, v) = k (cos theta (u_x - v_x) + sin theta (u_y - v_y))
        auto psi = [&](double ux, double uy, double vx, double vy) {
          return k * (ct * (ux - vx) + st * (uy - vy));
        };
        const double pAA = psi(X[n], Y[n], X[m], Y[m]);
        const double pAB = psi(X[n], Y[n], XM[m], YM[m]);
        const double pBA = psi(XM[n], YM[n], X[m], Y[m]);
        const double pBB = psi(XM[n], YM[n], XM[m], YM[m]);
        auto times = [&](double g, double phase, double& re, double& im) {
          const double c = std::cos(phase), s = std::sin(phase);
          re = g * (P.re * c - P.im * s);
          im = g * (P.re * s + P.im * c);
        };
        const std::size_t at = (m * m_ + n) * nd + i;
        times(gmI * gnI, pAA, K.IRe[at], K.IIm[at]);
        double r1, i1, r2, i2;
        times(gmR * gnI, pAB, r1, i1);
        times(gmI * gnR, pBA, r2, i2);
        K.XRe[at] = r1 + r2;
        K.XIm[at] = i1 + i2;
        times(gmR * gnR, pBB, K.RRe[at], K.RIm[at]);
      }
    }
  }
}

void TMLMWork::Prepare(std::int32_t M, std::int32_t NDir) {
  const std::size_t n2 = static_cast<std::size_t>(2 * M) * static_cast<std::size_t>(2 * M);
  const std::size_t nd = static_cast<std::size_t>(NDir) + 1;
  C.resize(n2);
  WD.resize(nd);
  CosHalf.resize(nd);
  SinHalf.resize(nd);
  const double dTheta = 2.0 * kPi / NDir;
  for (std::size_t i = 0; i < nd; ++i) {
    CosHalf[i] = std::cos(static_cast<double>(i) * dTheta / 2.0);
    SinHalf[i] = std::sin(static_cast<double>(i) * dTheta / 2.0);
  }
  Matrix.Reserve(2 * M);
}

void CalcMLMModelMatrix(std::int32_t nPar, std::int32_t NDir, std::int32_t M,
                        const TMLMParameters& P, const TDynamicVector& W, const TMLMKernels& K,
                        TMLMWork& Work) {
  const std::size_t nd = static_cast<std::size_t>(NDir) + 1;
  const std::size_t m_ = static_cast<std::size_t>(M);
  if (W.size() < nd || K.IRe.size() < m_ * m_ * nd || Work.WD.size() < nd) {
    throw EMarelogError("MLM model arrays do not match the directions");
  }
  const double dTheta = 2.0 * kPi / NDir;
  // cos((theta_i - theta0) / 2) by the difference formula; the cos-2s normalising factor
  // cancels in the rectangle-sum normalisation.
  const double c0 = std::cos(P[0] / 2.0), s0 = std::sin(P[0] / 2.0);
  const double twoS = 2.0 * P[1];
  double sum = 0.0;
  for (std::size_t i = 0; i < nd; ++i) {
    const double c = std::fabs(Work.CosHalf[i] * c0 + Work.SinHalf[i] * s0);
    const double d = std::pow(c, twoS);
    Work.WD[i] = d;
    sum += d * dTheta;
  }
  if (!(sum > 0.0) || !std::isfinite(sum)) {
    throw EMarelogError("MLM spreading function cannot be normalised");
  }
  const double f = dTheta / 3.0 / sum;
  for (std::size_t i = 0; i < nd; ++i) Work.WD[i] *= W[i] * f;
  const double R = P[2];
  const double R2 = R * R;
  const std::size_t order = 2 * m_;
  const double* wd = Work.WD.data();
  for (std::size_t m = 0; m < m_; ++m) {
    for (std::size_t n = 0; n < m_; ++n) {
      const std::size_t at = (m * m_ + n) * nd;
      double re = 0.0, im = 0.0;
      if (nPar >= 3) {
        const double* ir = K.IRe.data() + at;
        const double* ii = K.IIm.data() + at;
        const double* xr = K.XRe.data() + at;
        const double* xi = K.XIm.data() + at;
        const double* rr = K.RRe.data() + at;
        const double* ri = K.RIm.data() + at;
        for (std::size_t i = 0; i < nd; ++i) {
          re += wd[i] * (ir[i] + R * xr[i] + R2 * rr[i]);
          im += wd[i] * (ii[i] + R * xi[i] + R2 * ri[i]);
        }
      } else {
        const double* ir = K.IRe.data() + at;
        const double* ii = K.IIm.data() + at;
        for (std::size_t i = 0; i < nd; ++i) {
          re += wd[i] * ir[i];
          im += wd[i] * ii[i];
        }
      }
      Work.C[m * order + n] = re;
      Work.C[m * order + m_ + n] = im;
      Work.C[(m_ + m) * order + n] = -im;
      Work.C[(m_ + m) * order + m_ + n] = re;
    }
  }
}

double MLMLikelihood(const TMLMParameters& P, std::int32_t /*I*/, std::int32_t nPar,
                     std::int32_t NDir, std::int32_t M, std::int32_t N, double Perturbation,
                     double fs, double LengthScale, const double* Observed, const TDynamicVector& W,
                     const TMLMKernels& Kernels, TMLMWork& Work) {
  constexpr double kWorst = std::numeric_limits<double>::max();
  if (P[1] < 0.1) return kWorst;
  CalcMLMModelMatrix(nPar, NDir, M, P, W, Kernels, Work);
  const std::size_t order = 2 * static_cast<std::size_t>(M);
  for (std::size_t k = 0; k < order; ++k) Work.C[k * order + k] *= Perturbation;
  const double F =
      MatrixDeterminantAndInvert(static_cast<std::int32_t>(order), Work.C, Work.Matrix);
  double Q = 0.0;
  for (std::size_t k = 0; k < order * order; ++k) Q += Observed[k] * Work.C[k];
  const double step = 2.0 * kPi * fs / (std::sqrt(LengthScale) * N);
  const double L = -std::exp(-Q / 2.0) / (std::sqrt(F) * std::pow(step, M));
  // A model that is not positive definite (rounding of a nearly singular matrix) has no
  // density; it is never preferred.
  if (!(F > 0.0) || !std::isfinite(L)) return kWorst;
  return L;
}

double CalcMLMSpreadingDeg(double s, std::int32_t NDir, const TDynamicVector& W) {
  const double sp = s < 0.5 ? 0.5 : s;
  const std::size_t nd = static_cast<std::size_t>(NDir) + 1;
  if (W.size() < nd) throw EMarelogError("Simpson weights do not match the directions");
  const double dTheta = 2.0 * kPi / NDir;
  double sum = 0.0;
  for (std::size_t i = 0; i < nd; ++i) {
    const double theta = static_cast<double>(i) * dTheta;
    const double d = (theta - kPi) * 180.0 / kPi;
    sum += W[i] * LonguetHigginsSpreadingS(theta, kPi, sp) * d * d;
  }
  const double v = std::sqrt(dTheta / 3.0 * sum);
  if (!std::isfinite(v)) throw EMarelogError("MLM spreading is not finite");
  return v;
}
