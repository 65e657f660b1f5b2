/*
 * Turns a results record into two sides of peak magnitudes with their stored fits, and from these
 * makes plot points, fitted curves, parameter texts, messages and axis titles. Stored or refitted
 * parameters become texts, the texts are read back as numbers, and those numbers drive the curve.
 * Texts and stored fits are negated on the min side while points and curves work on magnitudes, so
 * the sign is flipped where values cross between the two. Points and curve share one ascending
 * walk over the magnitudes, which keeps their abscissae aligned.
 */
#include "analysis/timeseries/timeseries_peak_papers.h"

#include <algorithm>
#include <cmath>

#include "analysis/timeseries/extreme_value_fits.h"
#include "numeric/statistics.h"
#include "types/number_text.h"

namespace {

// The peak value is the first column of a row; further columns are ignored. Empty rows are
// dropped, so the result can be shorter than Peaks and the n of the plotting positions counts real
// peaks. Negate turns a minimum of -2.0 into 2.0.
TDynamicVector Magnitudes(const TDynamicMatrix& Peaks, bool Negate) {
  TDynamicVector m;
  m.reserve(Peaks.size());
  for (const auto& row : Peaks) {
    if (row.empty()) continue;
    m.push_back(Negate ? -row[0] : row[0]);
  }
  return m;
}

// Pastes Suffix into the record's field names: ForceMinExtremes reads
// R.XMarkWeibullBestFitForceMinExtremes and R.WeibullFitForceMinExtremesError. The values fill
// TStoredPeakFits by position, so their order must match its fields; two swapped doubles would
// still compile.
#define MARELOG_PEAK_FITS(R, Suffix)                                                     \
  TStoredPeakFits {                                                                      \
    R.XMarkWeibullBestFit##Suffix, R.kWeibullBestFit##Suffix, R.AWeibullBestFit##Suffix, \
        R.BGumbelBestFit##Suffix, R.AGumbelBestFit##Suffix, R.WeibullFit##Suffix##Error, \
        R.GumbelFit##Suffix##Error                                                       \
  }

bool Finite(double v) { return std::isfinite(v); }

}  // namespace

TPeakSides PeakSidesOfForce(const TTimeSeriesAnalysisResultsOutputForceRecord& R) {
  TPeakSides s;
  // Set without a test, because having a record at hand is what Ok stands for; a default
  // TPeakSides keeps it false.
  s.Ok = true;
  s.MinSide = {true, Magnitudes(R.MinForceArray, true), MARELOG_PEAK_FITS(R, ForceMinExtremes)};
  s.MaxSide = {false, Magnitudes(R.MaxForceArray, false), MARELOG_PEAK_FITS(R, ForceMaxExtremes)};
  return s;
}

TPeakSides PeakSidesOfForceMoment(const TTimeSeriesAnalysisResultsOutputForceMomentRecord& R,
                                  bool Moment) {
  TPeakSides s;
  s.Ok = true;
  // The peak array and the fit suffix must name the same quantity and the same end, since nothing
  // ties them together at compile time.
  if (Moment) {
    s.MinSide = {true, Magnitudes(R.MinMomentArray, true), MARELOG_PEAK_FITS(R, MomentMinExtremes)};
    s.MaxSide = {false, Magnitudes(R.MaxMomentArray, false),
                 MARELOG_PEAK_FITS(R, MomentMaxExtremes)};
  } else {
    s.MinSide = {true, Magnitudes(R.MinForceArray, true), MARELOG_PEAK_FITS(R, ForceMinExtremes)};
    s.MaxSide = {false, Magnitudes(R.MaxForceArray, false), MARELOG_PEAK_FITS(R, ForceMaxExtremes)};
  }
  return s;
}

TPeakSides PeakSidesOfRunUpDown(const TTimeSeriesAnalysisResultsOutputRunUpDownRecord& R) {
  TPeakSides s;
  s.Ok = true;
  // Min is true although nothing is negated here: it makes the text and read-back functions treat
  // the run-down fits as negated values.
  s.MinSide = {true, Magnitudes(R.LineRunDownArray, false), MARELOG_PEAK_FITS(R, RunDown)};
  s.MaxSide = {false, Magnitudes(R.LineRunUpArray, false), MARELOG_PEAK_FITS(R, RunUp)};
  return s;
}
#undef MARELOG_PEAK_FITS

std::string PeakParameterText(double Value) { return FloatToStrGeneral(Value, 5); }

TPeakParameterTexts StoredParameterTexts(const TPeakSide& Side, TShownDistribution Dist,
                                         const TPeakParameterTexts& Current) {
  // Starting from Current keeps the texts a distribution has no value for: Gumbel leaves K as it
  // was, and None or LogNormal returns Current unchanged.
  TPeakParameterTexts t = Current;
  if (Dist == TShownDistribution::Weibull) {
    t.Threshold = PeakParameterText(Side.Fits.XMark);
    t.K = PeakParameterText(Side.Fits.K);
    t.A = PeakParameterText(Side.Fits.AWeibull);
  } else if (Dist == TShownDistribution::Gumbel) {
    t.Threshold = PeakParameterText(Side.Fits.B);
    t.A = PeakParameterText(Side.Fits.AGumbel);
  }
  return t;
}

std::optional<TLogNormalParameters> LogNormalParameters(const TDynamicVector& Magnitudes) {
  if (Magnitudes.empty()) return std::nullopt;
  TDynamicVector y(Magnitudes.size());
  for (std::size_t i = 0; i < Magnitudes.size(); ++i) {
    // NaN marks a magnitude without a logarithm and carries through the mean, so one such peak
    // rejects the whole side instead of being skipped. Magnitudes 1, e and e^2 have logs 0, 1 and
    // 2, giving Mu 1 and Sigma 1.
    y[i] = Magnitudes[i] > 0.0 ? std::log(Magnitudes[i]) : std::nan("");
  }
  const int n = static_cast<int>(y.size());
  TLogNormalParameters p;
  p.Mu = VectorMean(y, n);
  if (!Finite(p.Mu)) return std::nullopt;
  p.Sigma = n > 1 ? VectorStdDev(y, n) : 0.0;
  return p;
}

TPeakParameterTexts LogNormalParameterTexts(const TPeakSide& Side, const TLogNormalParameters& P,
                                            const TPeakParameterTexts& Current) {
  TPeakParameterTexts t = Current;
  // Mu is negative when the magnitudes lie mostly below 1, so a min side text can be positive: Mu
  // -0.5 shows as 0.5.
  const double sign = Side.Min ? -1.0 : 1.0;
  t.Threshold = PeakParameterText(sign * P.Mu);
  t.A = PeakParameterText(sign * P.Sigma);
  return t;
}

std::optional<TPeakParameterTexts> RefitWeibull(const TPeakSide& Side,
                                                const TPeakParameterTexts& Current) {
  // The text is parsed before the empty check, so an invalid threshold raises even for a side
  // without peaks. On the min side "-1" gives L = 1.
  const double t = TypedStrToFloat(Current.Threshold);
  const double L = Side.Min ? -t : t;
  if (Side.Magnitudes.empty() || !Finite(L)) return std::nullopt;
  for (double x : Side.Magnitudes) {
    // A Weibull distribution with location L has no density below L, so a single peak at or under
    // it ends the refit. Written as a negation, the test also catches NaN.
    if (!(x > L)) return std::nullopt;
  }
  double k = 0.0;
  bool failed = false;
  CalcWeibullShapeML(Side.Magnitudes, L, k, failed);
  if (failed || !Finite(k) || !(k > 0.0)) return std::nullopt;
  // The scale estimate takes the shape as input, so k has to be found and checked first.
  const double A = CalcWeibullScaleML(Side.Magnitudes, L, k);
  if (!Finite(A) || !(A > 0.0)) return std::nullopt;
  TPeakParameterTexts r = Current;
  r.K = PeakParameterText(k);
  // The fit ran on magnitudes, so A gets its sign back here; the threshold text stays exactly as
  // typed.
  r.A = PeakParameterText(Side.Min ? -A : A);
  return r;
}

TPeakParameters ReadBackParameters(const TPeakSide& Side, const TPeakParameterTexts& Texts) {
  const double sign = Side.Min ? -1.0 : 1.0;
  TPeakParameters p;
  // Text that does not parse counts as 0 instead of raising as in RefitWeibull. K has no sign to
  // undo on either side.
  p.K = TryStrToFloat(Texts.K).value_or(0.0);
  p.A = sign * TryStrToFloat(Texts.A).value_or(0.0);
  p.Threshold = sign * TryStrToFloat(Texts.Threshold).value_or(0.0);
  return p;
}

double WeibullPaperShift(const TPeakSide& Side, TShownDistribution Dist,
                         const TPeakParameters& Shown) {
  // Shown.Threshold is already a magnitude after ReadBackParameters, whereas the stored XMark is
  // still negated on the min side: -0.25 becomes a shift of 0.25.
  if (Dist == TShownDistribution::Weibull) return Shown.Threshold;
  return Side.Min ? -Side.Fits.XMark : Side.Fits.XMark;
}

namespace {

// Calls Add(j, x) for the j-th largest magnitude x, smallest magnitude first.
template <typename F>
void ForEachByAscendingMagnitude(const TDynamicVector& M, F&& Add) {
  // Sorting a copy leaves the side's row order alone. With n = 4 the smallest value gets j = 4 and
  // the largest j = 1; equal magnitudes still get different j.
  std::vector<double> sorted(M);
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  for (std::size_t i = 0; i < n; ++i) Add(static_cast<double>(n - i), sorted[i]);
}

void AddIfFinite(TXYSeries& s, double X, double Y) {
  if (Finite(X) && Finite(Y)) s.Add(X, Y);
}

}  // namespace

TXYSeries PeakPaperPoints(const TPeakSide& Side, TPlotPaper Paper, double Shift) {
  TXYSeries s;
  if (Paper == TPlotPaper::Weibull && Side.Fits.WeibullFailed) return s;
  // Dividing by n + 1 keeps P strictly between 0 and 1, so the logarithms below are finite. P is
  // the exceedance 1 - F; four peaks get 0.8, 0.6, 0.4 and 0.2 in ascending x.
  const double n1 = static_cast<double>(Side.Magnitudes.size()) + 1.0;
  ForEachByAscendingMagnitude(Side.Magnitudes, [&](double j, double x) {
    const double P = j / n1;
    switch (Paper) {
      case TPlotPaper::Exponential:
        s.Add(x, 100.0 * P);
        break;
      case TPlotPaper::Weibull:
        s.Add(x - Shift, -std::log(P));
        break;
      case TPlotPaper::Gumbel:
        s.Add(x, -std::log(-std::log(1.0 - P)));
        break;
    }
  });
  return s;
}

TXYSeries FittedCurvePoints(const TPeakSide& Side, TPlotPaper Paper, TShownDistribution Dist,
                            const TPeakParameters& P, double Shift) {
  TXYSeries s;
  if (Dist == TShownDistribution::None) return s;
  ForEachByAscendingMagnitude(Side.Magnitudes, [&](double, double x) {
    // The shift follows the paper, not the distribution, so Gumbel and log-normal curves are
    // shifted too. Shift must equal the one given to PeakPaperPoints, or curve and points drift
    // apart.
    const double X = Paper == TPlotPaper::Weibull ? x - Shift : x;
    switch (Dist) {
      case TShownDistribution::Weibull: {
        const double u = (x - P.Threshold) / P.A;
        // The return leaves out this one peak and the walk goes on. NaN fails the test as well.
        if (!(u > 0.0)) return;
        const double z = std::pow(u, P.K);
        if (Paper == TPlotPaper::Exponential) {
          AddIfFinite(s, X, 100.0 * std::exp(-z));
        } else if (Paper == TPlotPaper::Weibull) {
          // Since 1 - F = exp(-z), the axis value -ln(1-F) is z itself, and no digits are lost by
          // forming F first. The Gumbel case uses r the same way on its own paper.
          AddIfFinite(s, X, z);
        } else {
          const double F = 1.0 - std::exp(-z);
          // Rounding can make F exactly 0 or 1 for very small or very large z, where the double
          // logarithm is infinite.
          if (F > 0.0 && F < 1.0) AddIfFinite(s, X, -std::log(-std::log(F)));
        }
        break;
      }
      case TShownDistribution::Gumbel: {
        const double r = (x - P.Threshold) / P.A;
        const double F = std::exp(-std::exp(-r));
        if (Paper == TPlotPaper::Exponential) {
          AddIfFinite(s, X, 100.0 * (1.0 - F));
        } else if (Paper == TPlotPaper::Weibull) {
          if (F < 1.0) AddIfFinite(s, X, -std::log(1.0 - F));
        } else {
          AddIfFinite(s, X, r);
        }
        break;
      }
      case TShownDistribution::LogNormal: {
        if (!(x > 0.0)) return;
        const double V = NormalDistributionCDF(0.0, 1.0, (std::log(x) - P.Threshold) / P.A);
        if (Paper == TPlotPaper::Exponential) {
          AddIfFinite(s, X, 100.0 * (1.0 - V));
        } else if (Paper == TPlotPaper::Weibull) {
          if (V > 0.0 && V < 1.0) AddIfFinite(s, X, -std::log(1.0 - V));
        } else {
          if (V > 0.0 && V < 1.0) AddIfFinite(s, X, -std::log(-std::log(V)));
        }
        break;
      }
      case TShownDistribution::None:
        break;
    }
  });
  return s;
}

std::vector<std::string> FailedFitMessages(TPlotPaper Paper, TShownDistribution Dist,
                                           bool MinWeibullFailed, bool MaxWeibullFailed,
                                           bool MinGumbelFailed, bool MaxGumbelFailed) {
  std::vector<std::string> m;
  // Weibull paper reports a failed Weibull fit whatever curve is shown, because PeakPaperPoints
  // then returns no points for that side. The Gumbel block below is independent, so up to two
  // messages can come back.
  if (Dist == TShownDistribution::Weibull || Paper == TPlotPaper::Weibull) {
    const bool onPaper = Paper == TPlotPaper::Weibull;
    if (MinWeibullFailed && MaxWeibullFailed) {
      m.push_back(onPaper ? "Maximum likelihood fitting of weibull distributions failed and as a "
                            "consequense the peaks and distribution functions are not shown"
                          : "Maximum likelihood fitting of weibull distributions failed and as a "
                            "consequense the distribution functions are not shown");
    } else if (MinWeibullFailed) {
      m.push_back(onPaper ? "Maximum likelihood fitting of weibull distribution to minima failed "
                            "and is as a consequense the minimum peaks and this distribution "
                            "function is not shown"
                          : "Maximum likelihood fitting of weibull distribution to minima failed "
                            "and is as a consequense this distribution function is not shown");
    } else if (MaxWeibullFailed) {
      m.push_back(onPaper ? "Maximum likelihood fitting of weibull distribution to maxima failed "
                            "and is as a consequense the maximum peaks this distribution function "
                            "is not shown"
                          : "Maximum likelihood fitting of weibull distribution to maxima failed "
                            "and is as a consequense this distribution function is not shown");
    }
  }
  if (Dist == TShownDistribution::Gumbel) {
    if (MinGumbelFailed && MaxGumbelFailed) {
      m.push_back(
          "Maximum likelihood fitting of gumbel distributions failed and as a consequense the "
          "distribution functions are not shown");
    } else if (MinGumbelFailed) {
      m.push_back(
          "Maximum likelihood fitting of gumbel distribution to minima failed and is as a "
          "consequense this distribution function is not shown");
    } else if (MaxGumbelFailed) {
      m.push_back(
          "Maximum likelihood fitting of gumbel distribution to maxima failed and is as a "
          "consequense this distribution function is not shown");
    }
  }
  return m;
}

TPeakPaperAxes PeakPaperAxes(TPlotPaper Paper, TPeakGraph Graph) {
  TPeakPaperAxes a;
  // Force and ForceOfForceMoment share the plain force title, so they need no test of their own.
  const bool moment = Graph == TPeakGraph::MomentOfForceMoment;
  const bool runUp = Graph == TPeakGraph::RunUpDown;
  switch (Paper) {
    case TPlotPaper::Exponential:
      a.Left = "Exceedance prob. [%]";
      a.LeftLogarithmic = true;
      a.LeftFixed = true;
      break;
    case TPlotPaper::Weibull:
      a.Left = "-ln(1-F)";
      a.LeftLogarithmic = true;
      a.BottomLogarithmic = true;
      break;
    case TPlotPaper::Gumbel:
      a.Left = "-ln(-ln(F))";
      break;
  }
  if (Paper == TPlotPaper::Weibull) {
    a.Bottom = runUp    ? "Run-Up - x' / -(Run-Down - x') [m]"
               : moment ? "Moment-x' [Nm]"
                        : "Force-x' [N]";
  } else {
    a.Bottom = runUp ? "Run-Up / -Run-Down [m]" : moment ? "Moment [Nm]" : "Force [N]";
  }
  return a;
}
