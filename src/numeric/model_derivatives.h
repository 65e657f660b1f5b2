#pragma once
// A regression model compiled for its derivatives: the equation's values and its partial
// derivatives by every parameter at many points in one pass (forward differentiation of the
// expression), in place of one pass of the model per parameter with differences that carry
// errors of the square root of the rounding unit.
//
// The notation is the regression engine's after its preparation (ln for the logarithm, a unary
// minus before a power already written as "-1*"): numbers, pi, the variables, the parameters,
// + - * / ^ with parentheses and the functions exp, ln, sqrt, sqr, sin, cos, tan and arctan.
// A text with anything else (other words, chained powers without parentheses) gives no
// compiled model, and the caller keeps its differences. The operations are those of the
// expression parser (the general power gives the exact integer power for an integral
// exponent), so the values agree with the parser's to rounding.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class TModelDerivatives {
 public:
  struct TNode;
  ~TModelDerivatives();
  TModelDerivatives(const TModelDerivatives&) = delete;
  TModelDerivatives& operator=(const TModelDerivatives&) = delete;

  // Null when the text uses something outside the notation above. Variables: "x" for one
  // independent variable, "x1".."xn" for several; parameters by name, case-insensitive.
  static std::unique_ptr<TModelDerivatives> Compile(const std::string& text, int variableCount,
                                                    const std::vector<std::string>& parameterNames);

  int ParameterCount() const { return FParameterCount; }
  // How many arrays of one value per point Prepare keeps.
  std::size_t PreparedArrayCount() const;

  // At the N points of X (row-major, N x variables) with the parameters Params: the model
  // values into Values (may be null) and RowScale[i] times the derivative by parameter k
  // into Jacobian[k * ld + i] (RowScale null: 1; Jacobian may be null). Values that are not
  // finite are written as they come. Allocates nothing.
  void Evaluate(const double* x, std::size_t n, const double* params, double* values,
                double* jacobian, std::size_t ld, const double* rowScale);
  // Keeps what depends on the data alone (terms of the variables, the logarithms of the bases
  // of powers with parameter exponents) for the N points of X: later evaluations at the same X
  // skip them, and a positive base's power becomes exp(e ln u). X must stay unchanged until
  // Release or the next Prepare.
  void Prepare(const double* x, std::size_t n);
  void Release();

 private:
  TModelDerivatives();
  std::vector<TNode> FNodes;
  int FVariableCount = 1;
  int FParameterCount = 0;
  // Per node a block of values and one of each derivative, then two blocks of per-point factors.
  std::vector<double> FBlock;
  void Layout();
  void Run(const double* x, std::size_t n, const double* params, double* values, double* jacobian,
           std::size_t ld, const double* rowScale, bool preparing);
  std::size_t FBlockSize = 0;
  const double* FPreparedX = nullptr;
  std::size_t FPreparedN = 0;
};
