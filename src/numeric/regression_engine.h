#pragma once
// The regression engine of curve fitting and gauge calibration.
//
// Data go into a TRegressionDataCollection as labelled series ("X" or "X1".."Xn", "Y" and
// optionally "SD", the standard deviation of each Y). A TNonlinearRegression fits one model to
// them: a model given by its equation text ("Y = a*x^b", parameters found in the text) or a
// predefined model (its number and catalogue equation). Models linear in their parameters are
// solved directly by weighted linear least squares on the model's own design (pivoted QR with
// iterative refinement); the others by Levenberg-Marquardt from every start there is (the given
// initial values, linearised fits through ln Y, 1/Y or X/Y, and 1 for every parameter when none
// are given; the given values are tried again, and the ones are replaced, with the parameters
// that enter the model linearly solved for; without initial values, or when none of these
// converges, the local minima of a coarse grid over the parameters that enter the model
// nonlinearly, the linear ones solved at each grid point), keeping the converged fit of the
// smallest RSS (a start after the first converged one goes on past as many iterations as that
// fit took only when it has come below its RSS). Jacobians come from the model's own derivatives
// where its equation allows (see model_derivatives.h), else from differences. A fit counts as
// solved only where the Jacobian has full rank and the residuals are orthogonal to its range;
// otherwise it is reported with the reason. A solved fit keeps everything it needs: the data
// collection may be cleared. A fit that would need more memory than it may take is refused before
// it starts, and one that runs out of memory all the same is reported unsolved with that reason.
//
// Equation notation: + - * / ^ with parentheses, the parser's functions (exp, ln, sin, sqr ...),
// "log" is the natural logarithm, a unary minus applies to the whole power that follows it
// (-x^2 is -(x^2)). Variables: x when there is one independent variable, x1..xn otherwise.
// Every other name is a parameter, in the order of first appearance.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "types/errors.h"

class ERegressionError : public EMarelogError {
 public:
  using EMarelogError::EMarelogError;
};

struct TRegressionDataSeries {
  std::string Key;
  std::string Label;
  std::vector<double> Values;
  void AddValue(double v) { Values.push_back(v); }
  // 0-based; raises ERegressionError outside the series.
  double Value(int position) const;
  int Count() const { return static_cast<int>(Values.size()); }
};

class TRegressionDataCollection {
 public:
  // A new empty series; Length only reserves room.
  TRegressionDataSeries& AddSeries(const std::string& key, int length);
  // 1-based; raises ERegressionError outside the collection.
  TRegressionDataSeries& Item(int position);
  const TRegressionDataSeries& Item(int position) const;
  // The series labelled Label (case-insensitive), or null.
  const TRegressionDataSeries* FindLabel(const std::string& label) const;
  int Count() const { return static_cast<int>(FSeries.size()); }
  void Clear() { FSeries.clear(); }

 private:
  std::vector<TRegressionDataSeries> FSeries;
};

class TRegressionParameter {
 public:
  std::string Name;
  double InitialValue() const { return FInitialValue; }
  void SetInitialValue(double v) {
    FInitialValue = v;
    FInitialGiven = true;
  }
  bool InitialGiven() const { return FInitialGiven; }
  double Value = 0.0;
  double StandardError = 0.0;
  // Two-sided probability of |t| at least Value / StandardError under a zero parameter.
  double Probability = 1.0;
  // Half-width of the confidence interval at 68, 90, 95 or 99 percent (any level in (0, 100)).
  double ConfidenceHalfWidth(double percent) const;

 private:
  friend class TNonlinearRegression;
  double FInitialValue = 1.0;
  bool FInitialGiven = false;
  int FDegreesOfFreedom = 0;
};

class TRegressionParameters {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  // 1-based position; raises ERegressionError outside.
  TRegressionParameter& Item(int position);
  const TRegressionParameter& Item(int position) const;
  // By name, case-insensitive; raises ERegressionError for an unknown name.
  TRegressionParameter& Item(const std::string& name);

 private:
  friend class TNonlinearRegression;
  std::vector<TRegressionParameter> FItems;
};

class TRegressionModel;

// What a fit may take: half of this computer's memory (at least 1 GB).
double RegressionMemoryBudget();

// One fit. IndependentVariableCount 1 is the one-variable regression (variable x), 2 or more
// the several-variable regression (x1..xn).
class TNonlinearRegression {
 public:
  explicit TNonlinearRegression(int independentVariableCount = 1);
  ~TNonlinearRegression();
  TNonlinearRegression(const TNonlinearRegression&) = delete;
  TNonlinearRegression& operator=(const TNonlinearRegression&) = delete;

  int IndependentVariableCount() const { return FVariableCount; }

  // A model given by its equation ("Y = ..." or the right-hand side alone). Raises
  // ERegressionError with the reason when the equation cannot be used.
  void SetModelDefinition(const std::string& equation);
  // A predefined model: its number and the equation that the catalogue lists under it. In the
  // catalogue's notation sqr is the square root (its one use, model 65 of one variable).
  void SetPredefinedModel(int modelID, const std::string& catalogueEquation);
  int ModelID() const { return FModelID; }
  const std::string& Equation() const { return FEquation; }

  TRegressionParameters& Parameters() { return FParameters; }
  const TRegressionParameters& Parameters() const { return FParameters; }

  int MaxIterations = 250;
  int MaxUnchangedIterations = 10;
  double Tolerance = 1e-10;
  // The memory (bytes) the solve may take: a fit whose estimate (MemoryNeed) is larger is
  // refused with a message before anything is allocated for it.
  double MemoryBudget = RegressionMemoryBudget();
  // The memory a solve of this model on N points needs, in bytes: an estimate from the counts,
  // never below what the solve allocates (its working arrays and the fit data it keeps).
  double MemoryNeed(std::int64_t points, bool hasSD) const;

  // Fits the model; Solved tells the outcome and ErrorMessage the reason of a failure. Raises
  // ERegressionError only when no model is defined.
  void Solve(const TRegressionDataCollection& data);
  bool Solved() const { return FSolved; }
  const std::string& ErrorMessage() const { return FErrorMessage; }
  int Iterations() const { return FIterations; }
  int DataPointCount() const { return FDataPointCount; }
  double StandardError() const { return FStandardError; }
  double ResidualSum() const { return FResidualSum; }
  double ResidualAverage() const { return FResidualAverage; }
  double RSS() const { return FRSS; }
  double R2() const { return FR2; }
  double Ra2() const { return FRa2; }
  // X (or X1..Xn), Y, SD when given, calculated Y and residual, in this order.
  const TRegressionDataCollection& FitData() const { return FFitData; }

  // The fitted model at x (one variable) or at one value per variable. Raises ERegressionError
  // when the model has no finite value there.
  double Evaluate(double x) const;
  double Evaluate(const std::vector<double>& x) const;
  // The partial derivatives of the model by each parameter at one value per variable, at the
  // parameters' current values, from the model's own derivatives (those of the fits); empty
  // when the equation is outside their notation and the fits take differences instead.
  std::vector<double> ParameterDerivatives(const std::vector<double>& x) const;

 private:
  void ResetResults();
  void SolveData(const TRegressionDataCollection& data);
  bool SolveLinear(const std::vector<double>& y, const std::vector<double>& w);
  bool SolveNonlinear(const std::vector<double>& y, const std::vector<double>& w);
  void FinishStatistics(const std::vector<double>& y, const std::vector<double>& w,
                        const std::vector<double>& covariance);
  // Moves y, sd and (one variable) the points into the fit data.
  void BuildFitData(const TRegressionDataCollection& data, std::vector<double>& y,
                    std::vector<double>& sd, bool hasSD, std::vector<double>& xRowMajor);

  int FVariableCount;
  int FModelID = 0;
  std::string FEquation;
  std::unique_ptr<TRegressionModel> FModel;
  TRegressionParameters FParameters;

  bool FSolved = false;
  std::string FErrorMessage;
  int FIterations = 0;
  int FDataPointCount = 0;
  double FStandardError = 0.0;
  double FResidualSum = 0.0;
  double FResidualAverage = 0.0;
  double FRSS = 0.0;
  double FR2 = 0.0;
  double FRa2 = 0.0;
  TRegressionDataCollection FFitData;
  std::vector<double> FFitted;
};

// Names of the parameters: a..z, then p27, p28, ...
std::string RegressionParameterName(int position1);
