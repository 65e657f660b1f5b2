#pragma once
// The peak distribution graph of forces, forces and moments and run-up analyses without a chart:
// the peaks of each side on exponential, Weibull or Gumbel probability paper, the fitted
// Weibull, Gumbel or log-normal curve at the same abscissae, the parameter texts of the two
// boxes (min side negated), the refit of the Weibull distribution for a typed threshold, the
// messages about failed stored fits and the axis titles.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/shared/chart_series.h"
#include "analysis/timeseries/load_records.h"
#include "types/dynamic_arrays.h"

enum class TPlotPaper : std::int32_t { Exponential = 0, Weibull = 1, Gumbel = 2 };
enum class TShownDistribution : std::int32_t { None = 0, Weibull = 1, Gumbel = 2, LogNormal = 3 };

// A side's stored fits as the results hold them (on the min side x', both A and B negated).
struct TStoredPeakFits {
  double XMark = 0.0, K = 0.0, AWeibull = 0.0;
  double B = 0.0, AGumbel = 0.0;
  bool WeibullFailed = false, GumbelFailed = false;
};

struct TPeakSide {
  bool Min = false;
  TDynamicVector Magnitudes;  // the peaks' magnitudes, in the rows' order (ascending)
  TStoredPeakFits Fits;
};
struct TPeakSides {
  bool Ok = false;  // the results hold a record for the selection
  TPeakSide MinSide, MaxSide;
};

// Graphs of the peak distribution.
enum class TPeakGraph { Force, ForceOfForceMoment, MomentOfForceMoment, RunUpDown };

// The two sides of a results record: min magnitudes of forces and moments are the stored
// values negated, run-down is stored as a magnitude already.
TPeakSides PeakSidesOfForce(const TTimeSeriesAnalysisResultsOutputForceRecord& R);
TPeakSides PeakSidesOfForceMoment(const TTimeSeriesAnalysisResultsOutputForceMomentRecord& R,
                                  bool Moment);
TPeakSides PeakSidesOfRunUpDown(const TTimeSeriesAnalysisResultsOutputRunUpDownRecord& R);

// The three parameter edits of a side box.
struct TPeakParameterTexts {
  std::string K = "0", A = "0", Threshold = "0";
};
// 5 significant digits, general format.
std::string PeakParameterText(double Value);

// The stored fit as shown: Weibull (k, A, x'), Gumbel (-, A, B), each as stored.
TPeakParameterTexts StoredParameterTexts(const TPeakSide& Side, TShownDistribution Dist,
                                         const TPeakParameterTexts& Current);
// mu and sigma of ln of the magnitudes; nullopt when mu is not finite (a magnitude <= 0) or
// there are no magnitudes. sigma with divisor n - 1 (0 for one peak).
struct TLogNormalParameters {
  double Mu = 0.0, Sigma = 0.0;
};
std::optional<TLogNormalParameters> LogNormalParameters(const TDynamicVector& Magnitudes);
// The texts of the log-normal box (threshold mu, A sigma; negated on the min side).
TPeakParameterTexts LogNormalParameterTexts(const TPeakSide& Side, const TLogNormalParameters& P,
                                            const TPeakParameterTexts& Current);

// The refit for the threshold text of the side's box: location L = -t on the min side, t on the
// max side; k and A by maximum likelihood. Returns nullopt (the refit failure) when the
// likelihood fails, the side has no peaks or L is not below every magnitude. A threshold text
// that is not a typed number raises EMarelogError through TypedStrToFloat.
std::optional<TPeakParameterTexts> RefitWeibull(const TPeakSide& Side,
                                                const TPeakParameterTexts& Current);
inline constexpr const char* kRefitWeibullFailed = "Error Fitting Weibull for give x' ";
inline constexpr const char* kNeedRecalculate = "Need to recalculate old projects for this feature";

// The parameters read back from the texts (the min side's A and threshold negated back).
struct TPeakParameters {
  double K = 0.0, A = 0.0, Threshold = 0.0;  // Threshold: x', B or mu; A: A or sigma
};
TPeakParameters ReadBackParameters(const TPeakSide& Side, const TPeakParameterTexts& Texts);

// The shift on Weibull paper: the x' read back when the Weibull distribution is shown, else the
// side's stored x' (as a magnitude).
double WeibullPaperShift(const TPeakSide& Side, TShownDistribution Dist,
                         const TPeakParameters& Shown);

// The measured points of a side: plotting position P = j/(n+1) for the j-th largest magnitude,
// sorted by ascending X. On Weibull paper a side whose stored Weibull fit failed gives none.
TXYSeries PeakPaperPoints(const TPeakSide& Side, TPlotPaper Paper, double Shift);
// The fitted curve at the same abscissae; undefined values (powers or logarithms of numbers not
// above 0, a log-normal V of 0 or 1 where it matters) are left out.
TXYSeries FittedCurvePoints(const TPeakSide& Side, TPlotPaper Paper, TShownDistribution Dist,
                            const TPeakParameters& P, double Shift);

// The information messages about failed stored fits, in order (step of the usable flags).
std::vector<std::string> FailedFitMessages(TPlotPaper Paper, TShownDistribution Dist,
                                           bool MinWeibullFailed, bool MaxWeibullFailed,
                                           bool MinGumbelFailed, bool MaxGumbelFailed);

struct TPeakPaperAxes {
  std::string Left, Bottom;
  bool LeftLogarithmic = false, BottomLogarithmic = false;
  bool LeftFixed = false;  // 0.1 .. 100
  double LeftMin = 0.1, LeftMax = 100.0;
};
TPeakPaperAxes PeakPaperAxes(TPlotPaper Paper, TPeakGraph Graph);
