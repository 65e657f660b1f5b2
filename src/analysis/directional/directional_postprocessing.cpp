/*
 * Reduces a directional spectrum to directions, spreadings, fitted s values and reflection
 * coefficients. PostProcessDirectionalSpectrum first checks the matrix, then makes two passes over
 * the bins: the first finds directions, spreadings, level-2 windows and energies in radians, the
 * second fits s and converts to degrees. The overall values come last, since they need the per-bin
 * results and windows of both passes. The mean, spreading and fit routines share the 1-based index
 * convention and the range test IsDirectionInRange. One scratch object is passed through the fits
 * so that its arrays are reused.
 */
#include "analysis/directional/directional_postprocessing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

#include "analysis/directional/gauge_geometry.h"
#include "numeric/spreading_conversions.h"
#include "types/errors.h"
#include "types/mode_codes.h"

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * kPi;
// Multiplying by this turns radians into degrees; dividing turns degrees back into radians.
constexpr double kDeg = 180.0 / kPi;

// First and Last are 1-based, so Last may equal the size. An empty range (First > Last) passes
// even with odd indices, because the callers' loops then read nothing: 1 .. 0 is accepted, while 1
// .. 73 on 72 directions throws.
void CheckIndices(std::int32_t First, std::int32_t Last, const TDynamicVector& Directions,
                  const TDynamicVector& Weights) {
  if (First < 1 || static_cast<std::size_t>(Last) > Directions.size() ||
      static_cast<std::size_t>(Last) > Weights.size()) {
    if (First <= Last) throw EMarelogError("Direction index outside the directional spectrum");
  }
}

// Work arrays of the s fit, kept by the caller so that the per-bin fits allocate nothing.
struct TFitScratch {
  // Weights of the directions inside the range; FitS later overwrites them with their shares of
  // the sum.
  TDynamicVector Weight;
  TDynamicVector LogCos;
  TDynamicVector Shape;   // the cos-2s values of the s being tried
  TDynamicVector Ratio;   // the factor on a value from one s to the next
  TDynamicVector Square;  // the squared differences of the s being tried
};

// Every this many steps of s the cos-2s values are computed afresh; in between each is the one
// of the s before times its factor, which holds the rounding of the products to a few units in
// the last place.
constexpr int kFitSFreshEvery = 16;

// Compares the measured shares with the cos-2s shares for s = 2.0, 2.1, ... and stops at the first
// s that is worse than the best so far. It thus finds the first minimum along the search, without
// looking for a lower one beyond it.
double FitS(std::int32_t First, std::int32_t Last, double LowerBound, double UpperBound,
            double MainDirection, const TDynamicVector& Directions, const TDynamicVector& Weights,
            TFitScratch& scratch) {
  CheckIndices(First, Last, Directions, Weights);
  double hi = UpperBound;
  if (UpperBound < LowerBound) hi += kTwoPi;
  // Directions, bounds and centre are all turned by the same t, which leaves the differences
  // between them as they were. A range of -30 to 150 degrees about 60 gives t = 30 and becomes 0
  // to 180 about 90.
  double t = 0.0;
  if (LowerBound < 0.0) t = -LowerBound;
  if (hi > kTwoPi) t = kTwoPi - hi;
  const double lo2 = LowerBound + t;
  const double hi2 = UpperBound + t;
  const double centre = MainDirection + t;
  scratch.Weight.clear();
  scratch.LogCos.clear();
  double W = 0.0;
  double lcMax = -std::numeric_limits<double>::infinity();
  for (std::int32_t n = First; n <= Last; ++n) {
    const double angle = WrapAngleTo2Pi(Directions[n - 1] + t);
    if (!IsDirectionInRange(angle, lo2, hi2)) continue;
    const double w = Weights[n - 1];
    // The cos-2s function as |cos(d / 2)|^(2 s) = exp(2 s ln|cos(d / 2)|); its normalising
    // factor cancels in g / G.
    const double lc = std::log(std::fabs(std::cos((angle - centre) / 2.0)));
    scratch.Weight.push_back(w);
    scratch.LogCos.push_back(lc);
    W += w;
    lcMax = std::max(lcMax, lc);
  }
  // Without a direction in the range, W is 0 and lcMax is still minus infinity. The negated test
  // also catches a W that is not a number. The answer is then 2, the start of the search.
  if (!(W > 0.0) || !std::isfinite(W) || !std::isfinite(lcMax)) return 2.0;
  const std::size_t count = scratch.Weight.size();
  // The arrays grow but do not shrink, so they may be longer than this fit needs; the loops below
  // have to stop at count, not at size().
  if (scratch.Shape.size() < count) scratch.Shape.resize(count);
  if (scratch.Ratio.size() < count) scratch.Ratio.resize(count);
  if (scratch.Square.size() < count) scratch.Square.resize(count);
  double* shape = scratch.Shape.data();
  double* ratio = scratch.Ratio.data();
  double* square = scratch.Square.data();
  const double* logCos = scratch.LogCos.data();
  // exp(2 s L) for s = 2, 2.1, 2.2, ...: one step of s multiplies it by exp(0.2 L).
  for (std::size_t q = 0; q < count; ++q) ratio[q] = std::exp(0.2 * (logCos[q] - lcMax));
  // The measured shares, w / W, the same at every s.
  double* share = scratch.Weight.data();
  // Done in place: from here on scratch.Weight holds shares that sum to 1, and W must already be
  // complete.
  for (std::size_t q = 0; q < count; ++q) share[q] /= W;
  double bestErr = 0.0;
  double bestS = 2.0;
  for (int i = 0;; ++i) {
    const double s = 2.0 + 0.1 * i;
    if (s > 400.0) break;
    if (i % kFitSFreshEvery == 0) {
      // Subtracting lcMax makes the largest value 1 and cancels in shape / G. Without it a range
      // whose nearest direction is 150 degrees off the centre would give exp(800 ln cos 75
      // degrees), about exp(-1081), at s = 400; that underflows to 0 and G with it. Step 0 comes
      // through here too, which gives the products below their starting values.
      for (std::size_t q = 0; q < count; ++q) shape[q] = std::exp(2.0 * s * (logCos[q] - lcMax));
    } else {
      for (std::size_t q = 0; q < count; ++q) shape[q] *= ratio[q];
    }
    double G = 0.0;
    for (std::size_t q = 0; q < count; ++q) G += shape[q];
    // The squared differences first (independent of each other), then their sum in order.
    for (std::size_t q = 0; q < count; ++q) {
      const double d = share[q] - shape[q] / G;
      square[q] = d * d;
    }
    double err = 0.0;
    for (std::size_t q = 0; q < count; ++q) err += square[q];
    // A value that is not a number would fail both comparisons below; as infinity it counts as a
    // bad fit.
    if (!std::isfinite(err)) err = std::numeric_limits<double>::infinity();
    if (i == 0 || err < bestErr) {
      bestErr = err;
      bestS = s;
    } else if (err > bestErr) {
      // An equal error neither replaces the best s nor ends the search, so the lowest s of a tie
      // is kept.
      break;
    }
  }
  return bestS;
}

void CheckFinite(double v) {
  if (!std::isfinite(v))
    throw EMarelogError("Directional post-processing gave a value that is not finite");
}
}  // namespace

// Adds the directions as vectors of length w and takes the angle of the sum, so the cut at 0
// degrees does no harm: equal weights at 357.5 and 2.5 degrees give Sy near 0 and Sx near 2, hence
// a mean at 0 and not at 180.
double CalcMainDirection(std::int32_t First, std::int32_t Last, double LowerBound,
                         double UpperBound, const TDynamicVector& Directions,
                         const TDynamicVector& Weights) {
  CheckIndices(First, Last, Directions, Weights);
  double W = 0.0, Sy = 0.0, Sx = 0.0;
  for (std::int32_t n = First; n <= Last; ++n) {
    const double theta = Directions[n - 1];
    if (!IsDirectionInRange(theta, LowerBound, UpperBound)) continue;
    const double w = Weights[n - 1];
    W += w;
    Sy += w * std::sin(theta);
    Sx += w * std::cos(theta);
  }
  return WrapAngleTo2Pi(W > 1e-40 ? std::atan2(Sy, Sx) : 0.0);
}

// Sums the vectors of the whole set of bins before taking one angle, so bins with more energy
// count for more. This differs from averaging the directions of the single bins.
double CalcMainDirectionAllFrequencies(std::int32_t First, std::int32_t Last, std::int32_t BinNo,
                                       const TDynamicVector& LowerBounds,
                                       const TDynamicVector& UpperBounds,
                                       const TDynamicVector& Directions,
                                       const TDynamicMatrix& DSF) {
  // A negative BinNo counts as no bins, and the result is then 0.
  const std::size_t bins = static_cast<std::size_t>(std::max(BinNo, 0));
  if (LowerBounds.size() < bins || UpperBounds.size() < bins || DSF.size() < bins) {
    throw EMarelogError("Bin index outside the directional spectrum");
  }
  double W = 0.0, Sy = 0.0, Sx = 0.0;
  for (std::size_t j = 0; j < bins; ++j) {
    // Checked per row, as the rows of DSF may differ in length.
    CheckIndices(First, Last, Directions, DSF[j]);
    for (std::int32_t n = First; n <= Last; ++n) {
      const double theta = Directions[n - 1];
      if (!IsDirectionInRange(theta, LowerBounds[j], UpperBounds[j])) continue;
      const double w = DSF[j][n - 1];
      W += w;
      Sy += w * std::sin(theta);
      Sx += w * std::cos(theta);
    }
  }
  return WrapAngleTo2Pi(W > 1e-40 ? std::atan2(Sy, Sx) : 0.0);
}

double CalcDirectionalSpreading(std::int32_t First, std::int32_t Last, double LowerBound,
                                double UpperBound, double MainDirection,
                                const TDynamicVector& Directions, const TDynamicVector& Weights) {
  CheckIndices(First, Last, Directions, Weights);
  double Q = 0.0, W = 0.0;
  for (std::int32_t n = First; n <= Last; ++n) {
    const double theta = Directions[n - 1];
    if (!IsDirectionInRange(theta, LowerBound, UpperBound)) continue;
    // Past half a turn the distance is taken the other way round: 350 against 10 degrees gives
    // 340, then -20. The sign is lost in the square.
    double d = std::fabs(theta - MainDirection);
    while (d > kPi) d -= kTwoPi;
    const double w = Weights[n - 1];
    Q += w * d * d;
    W += w;
  }
  // Q is 0 when the range holds no weight, so this test also keeps 0 / 0 out of the square root.
  return Q > 1e-40 ? std::sqrt(Q / W) : 0.0;
}

double FitSpreadingParameterS(std::int32_t First, std::int32_t Last, double LowerBound,
                              double UpperBound, double MainDirection,
                              const TDynamicVector& Directions, const TDynamicVector& Weights) {
  TFitScratch scratch;
  return FitS(First, Last, LowerBound, UpperBound, MainDirection, Directions, Weights, scratch);
}

// Count sets the length and the vectors may be longer: 2 terms of {1, 2, 3} and {4, 5} give 4 + 10
// = 14. A negative Count gives 0.
double DotProduct(std::int32_t Count, const TDynamicVector& A, const TDynamicVector& B) {
  const std::size_t n = static_cast<std::size_t>(std::max(Count, 0));
  if (A.size() < n || B.size() < n)
    throw EMarelogError("Dot product of vectors that are too short");
  double s = 0.0;
  for (std::size_t i = 0; i < n; ++i) s += A[i] * B[i];
  return s;
}

// R is filled step by step, and some checks come after that has begun, so an exception can leave
// it partly written.
void PostProcessDirectionalSpectrum(std::int32_t System, double CustomIncLowerBound,
                                    double CustomIncUpperBound, double CustomReflLowerBound,
                                    double CustomReflUpperBound, std::int32_t N, std::int32_t K,
                                    std::int32_t Weight, const TDynamicMatrix& DSF,
                                    TDirectionalPostProcessing& R) {
  if (N < 2 || K < 1) throw EMarelogError("Directional spectrum has no bins or no directions");
  const std::size_t bins = static_cast<std::size_t>(N / 2);
  const std::size_t dirs = static_cast<std::size_t>(K);
  if (DSF.size() < bins) throw EMarelogError("Directional spectrum has too few bins");
  for (std::size_t m = 0; m < bins; ++m) {
    if (DSF[m].size() < dirs) throw EMarelogError("Directional spectrum has too few directions");
    for (std::size_t n = 0; n < dirs; ++n) {
      if (!std::isfinite(DSF[m][n])) throw EMarelogError("Directional spectrum is not finite");
    }
  }

  TDynamicVector theta(dirs);
  for (std::size_t n = 0; n < dirs; ++n) {
    // Midpoints of K equal sectors: with K = 72, index 0 is 2.5 degrees and index 10 is 52.5.
    theta[n] = (static_cast<double>(n) + 0.5) * kTwoPi / static_cast<double>(K);
  }
  R.NormalisedSpreadingFunction.assign(dirs, 0.0);
  for (std::size_t m = 0; m < bins; ++m) {
    for (std::size_t n = 0; n < dirs; ++n) R.NormalisedSpreadingFunction[n] += DSF[m][n];
  }
  const double Fmax =
      *std::max_element(R.NormalisedSpreadingFunction.begin(), R.NormalisedSpreadingFunction.end());
  if (!(Fmax > 0.0)) throw EMarelogError("The directional spectrum holds no energy");
  // The largest entry is divided by itself, so the peak is exactly 1.
  for (double& v : R.NormalisedSpreadingFunction) v /= Fmax;

  double IncLo, IncHi, RefLo, RefHi;
  GetDirectionRanges(System, CustomIncLowerBound, CustomIncUpperBound, CustomReflLowerBound,
                     CustomReflUpperBound, IncLo, IncHi, RefLo, RefHi);

  // Set back to 0 so that bins skipped by the energy thresholds below do not keep values of an
  // earlier call. The overall values are not reset here.
  for (TDynamicVector* v : {&R.mIdir1, &R.mIdir2, &R.mRdir1, &R.mRdir2, &R.Istd1, &R.Istd2,
                            &R.Istd3, &R.Rstd1, &R.Rstd2, &R.Rstd3, &R.sfitI, &R.sfitR,
                            &R.ReflectionCoef, &R.IncidentEnergy, &R.ReflectedEnergy}) {
    v->assign(bins, 0.0);
  }
  TDynamicVector incLo2(bins), incHi2(bins), refLo2(bins), refHi2(bins);
  const std::int32_t first = 1;
  const std::int32_t last = K;

  // Level-2 window about mu1 within [lo, hi], at most 2 sigma1 either way.
  auto window = [](double lo, double hi, double mu1, double sigma1, double& lo2, double& hi2) {
    // Distance from mu1 to each bound, wrapped because mu1 lies in 0 to 360 degrees while lo may
    // be negative: mu1 = 350 in -90 to 90 gives 80 down and 100 up. With sigma1 = 2.5 both are cut
    // to 5, a window of 345 to 355. For a full circle the bounds say nothing about distance, so
    // half a turn is used.
    double dLo = hi - lo >= kTwoPi ? kPi : WrapAngleTo2Pi(mu1 - lo);
    double dHi = hi - lo >= kTwoPi ? kPi : WrapAngleTo2Pi(hi - mu1);
    dLo = std::min(dLo, 2.0 * sigma1);
    dHi = std::min(dHi, 2.0 * sigma1);
    lo2 = mu1 - dLo;
    hi2 = mu1 + dHi;
  };

  double Emax = 0.0;
  for (std::size_t m = 0; m < bins; ++m) {
    const TDynamicVector& w = DSF[m];
    const double muI = CalcMainDirection(first, last, IncLo, IncHi, theta, w);
    const double muR = CalcMainDirection(first, last, RefLo, RefHi, theta, w);
    const double sdI = CalcDirectionalSpreading(first, last, IncLo, IncHi, muI, theta, w);
    const double sdR = CalcDirectionalSpreading(first, last, RefLo, RefHi, muR, theta, w);
    // Kept in radians for now, since the fits in the next loop take their centre from these
    // arrays.
    R.mIdir1[m] = muI;
    R.mRdir1[m] = muR;
    R.Istd1[m] = sdI;
    R.Rstd1[m] = sdR;
    window(IncLo, IncHi, muI, sdI, incLo2[m], incHi2[m]);
    window(RefLo, RefHi, muR, sdR, refLo2[m], refHi2[m]);
    const double muI2 = CalcMainDirection(first, last, incLo2[m], incHi2[m], theta, w);
    const double muR2 = CalcMainDirection(first, last, refLo2[m], refHi2[m], theta, w);
    R.mIdir2[m] = muI2;
    R.mRdir2[m] = muR2;
    R.Istd2[m] = CalcDirectionalSpreading(first, last, incLo2[m], incHi2[m], muI2, theta, w);
    R.Rstd2[m] = CalcDirectionalSpreading(first, last, refLo2[m], refHi2[m], muR2, theta, w);
    double eI = 0.0, eR = 0.0;
    for (std::size_t n = 0; n < dirs; ++n) {
      // Two separate tests: a direction that lies in both ranges adds to both energies.
      if (IsDirectionInRange(theta[n], IncLo, IncHi)) eI += w[n];
      if (IsDirectionInRange(theta[n], RefLo, RefHi)) eR += w[n];
    }
    R.IncidentEnergy[m] = eI;
    R.ReflectedEnergy[m] = eR;
    Emax = std::max({Emax, eI, eR});
  }
  double EI = 0.0, ER = 0.0;
  for (std::size_t m = 0; m < bins; ++m) {
    EI += R.IncidentEnergy[m];
    ER += R.ReflectedEnergy[m];
  }

  TFitScratch scratch;
  scratch.Weight.reserve(dirs);
  scratch.LogCos.reserve(dirs);
  // Bins with very little energy are left out relative to the strongest one: Emax = 4 gives a
  // threshold of 0.002.
  const double threshold = 0.0005 * Emax;
  for (std::size_t m = 0; m < bins; ++m) {
    if (R.IncidentEnergy[m] + R.ReflectedEnergy[m] > threshold) {
      R.sfitI[m] = FitS(first, last, IncLo, IncHi, R.mIdir1[m], theta, DSF[m], scratch);
      R.sfitR[m] = FitS(first, last, RefLo, RefHi, R.mRdir1[m], theta, DSF[m], scratch);
    }
    R.Istd1[m] *= kDeg;
    R.Rstd1[m] *= kDeg;
    R.Istd2[m] *= kDeg;
    R.Rstd2[m] *= kDeg;
    // Stricter than the test above, as the incident energy is the divisor. A bin with energies 0
    // and 1 at a threshold of 0.002 gets its fits, but its level-3 spreadings and reflection
    // coefficient stay 0.
    if (R.IncidentEnergy[m] > threshold) {
      R.Istd3[m] = CalcSigmaFromS(R.sfitI[m]) * kDeg;
      R.Rstd3[m] = CalcSigmaFromS(R.sfitR[m]) * kDeg;
      R.ReflectionCoef[m] = std::sqrt(R.ReflectedEnergy[m] / R.IncidentEnergy[m]);
    }
    // Has to follow the fits, which need radians.
    R.mIdir1[m] *= kDeg;
    R.mIdir2[m] *= kDeg;
    R.mRdir1[m] *= kDeg;
    R.mRdir2[m] *= kDeg;
  }

  // These weights average the spreadings and decide whether the overall directions are set; the
  // directions themselves are weighted by DSF. For bins with energies (4, 0) and (0, 1) Sum gives
  // W = 5 and Product gives W = 0.
  TDynamicVector w(bins, 0.0);
  for (std::size_t m = 0; m < bins; ++m) {
    if (Weight == Code(TPostProcessingWeight::Sum))
      w[m] = R.IncidentEnergy[m] + R.ReflectedEnergy[m];
    if (Weight == Code(TPostProcessingWeight::Product))
      w[m] = R.IncidentEnergy[m] * R.ReflectedEnergy[m];
  }
  double W = 0.0;
  for (double v : w) W += v;
  const std::int32_t binNo = static_cast<std::int32_t>(bins);
  if (W > 0.0) {
    // Level 1 repeats one range for the whole set of bins, while level 2 passes the window found
    // for each bin, still in radians.
    TDynamicVector incLo(bins, IncLo), incHi(bins, IncHi), refLo(bins, RefLo), refHi(bins, RefHi);
    R.teta_I1 =
        CalcMainDirectionAllFrequencies(first, last, binNo, incLo, incHi, theta, DSF) * kDeg;
    R.teta_R1 =
        CalcMainDirectionAllFrequencies(first, last, binNo, refLo, refHi, theta, DSF) * kDeg;
    R.teta_I2 =
        CalcMainDirectionAllFrequencies(first, last, binNo, incLo2, incHi2, theta, DSF) * kDeg;
    R.teta_R2 =
        CalcMainDirectionAllFrequencies(first, last, binNo, refLo2, refHi2, theta, DSF) * kDeg;
    // The spreadings are already in degrees, so no factor is applied. Bins left at 0 by the
    // thresholds still take part with their weight.
    R.sigma_I1 = DotProduct(binNo, w, R.Istd1) / W;
    R.sigma_R1 = DotProduct(binNo, w, R.Rstd1) / W;
    R.sigma_I2 = DotProduct(binNo, w, R.Istd2) / W;
    R.sigma_R2 = DotProduct(binNo, w, R.Rstd2) / W;
    R.sigma_I3 = DotProduct(binNo, w, R.Istd3) / W;
    R.sigma_R3 = DotProduct(binNo, w, R.Rstd3) / W;
  }
  // Fits the shape summed over the bins about the overall level-2 direction, which goes back to
  // radians for FitS.
  R.SI3 = FitS(first, last, IncLo, IncHi, R.teta_I2 / kDeg, theta, R.NormalisedSpreadingFunction,
               scratch);
  R.SR3 = FitS(first, last, RefLo, RefHi, R.teta_R2 / kDeg, theta, R.NormalisedSpreadingFunction,
               scratch);
  // Has to come before the division by EI.
  if (!(EI > 0.0)) throw EMarelogError("The directional spectrum holds no incident energy");
  // The root turns an energy ratio into a height ratio: ER = 1 and EI = 4 give 0.5.
  R.TotalReflectionCoef = std::sqrt(ER / EI);

  for (double v : {R.teta_I1, R.teta_R1, R.teta_I2, R.teta_R2, R.sigma_I1, R.sigma_R1, R.sigma_I2,
                   R.sigma_R2, R.sigma_I3, R.sigma_R3, R.SI3, R.SR3, R.TotalReflectionCoef}) {
    CheckFinite(v);
  }
  for (const TDynamicVector* v : {&R.ReflectionCoef, &R.Istd3, &R.Rstd3}) {
    for (double x : *v) CheckFinite(x);
  }
}
