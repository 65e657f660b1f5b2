// The derivatives the fits use, for every model of the catalogue and for typed equations: each
// partial derivative against a difference quotient of the model itself (five points, errors of
// the fourth order in the step), at points and parameters where the model has a value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "numeric/regression_engine.h"
#include "tools/predefined_models.h"

namespace {

// The derivative of the model by parameter k at x by the five-point difference quotient; NaN
// where the model has no value at one of the points.
double DifferenceQuotient(TNonlinearRegression& fit, int k, const std::vector<double>& x) {
  auto& p = fit.Parameters().Item(k);
  const double p0 = p.Value;
  const double h = 1e-3 * std::max(std::fabs(p0), 1e-2);
  double f[4];
  const double offsets[4] = {-2, -1, 1, 2};
  bool ok = true;
  for (int j = 0; j < 4 && ok; ++j) {
    p.Value = p0 + offsets[j] * h;
    try {
      f[j] = fit.Evaluate(x);
    } catch (const ERegressionError&) {
      ok = false;
    }
  }
  p.Value = p0;
  if (!ok) return NAN;
  return (f[0] - 8 * f[1] + 8 * f[2] - f[3]) / (12 * h);
}

struct TChecked {
  int Points = 0;  // points with a value
  std::string Failure;
};

// Every derivative of the model at the given points, parameters set to Params.
TChecked CheckDerivatives(TNonlinearRegression& fit, const std::vector<std::vector<double>>& points,
                          const std::vector<double>& params) {
  TChecked out;
  const int P = fit.Parameters().Count();
  for (int k = 1; k <= P; ++k)
    fit.Parameters().Item(k).Value = params[static_cast<std::size_t>(k - 1) % params.size()];
  for (const auto& x : points) {
    double f = 0.0;
    try {
      f = fit.Evaluate(x);
    } catch (const ERegressionError&) {
      continue;
    }
    const std::vector<double> d = fit.ParameterDerivatives(x);
    if (d.size() != static_cast<std::size_t>(P)) {
      out.Failure = "no derivatives";
      return out;
    }
    ++out.Points;
    for (int k = 1; k <= P; ++k) {
      const double q = DifferenceQuotient(fit, k, x);
      if (!std::isfinite(q)) continue;
      const double a = d[static_cast<std::size_t>(k - 1)];
      const double scale = std::fabs(a) + std::fabs(q) + 1e-9 * std::fabs(f) + 1e-12;
      if (!(std::fabs(a - q) <= 1e-6 * scale)) {
        out.Failure = "parameter " + fit.Parameters().Item(k).Name +
                      " at x = " + std::to_string(x[0]) + ": " + std::to_string(a) + " against " +
                      std::to_string(q);
        return out;
      }
    }
  }
  return out;
}

}  // namespace

// Every catalogue model of one, two and several variables has its derivatives, and they agree
// with the model's difference quotients wherever it has a value (two sets of parameters, points
// inside and beyond 0..1 so that (1-x)^c and log(x-a) both find some).
TEST(ModelDerivatives, WholeCatalogueAgreesWithDifferenceQuotients) {
  struct TDimension {
    int ModelDim;
    std::vector<std::vector<double>> Points;
  };
  const std::vector<TDimension> dims = {
      {2, {{0.3}, {0.7}, {1.3}, {2.1}, {3.7}}},
      {3, {{0.3, 1.7}, {0.7, 0.45}, {1.3, 2.2}, {2.1, 0.8}}},
      {4, {{0.3, 0.6, 0.2}, {1.3, 0.7, 0.4}}},
      {27, {std::vector<double>(26, 0.05), std::vector<double>(26, 0.03)}},
      {51, {std::vector<double>(50, 0.02)}}};
  const std::vector<std::vector<double>> parameterSets = {{0.45, 0.8, 0.3, 0.6, 0.25},
                                                          {0.9, 0.35, 0.7, 0.15, 0.55}};
  for (const auto& dim : dims) {
    for (const auto& m : PredefinedModelsOfDimension(dim.ModelDim)) {
      SCOPED_TRACE("ModelDim " + std::to_string(dim.ModelDim) + ", model " +
                   std::to_string(m.ModelID) + ": " + m.Equation);
      TNonlinearRegression fit(dim.ModelDim - 1);
      fit.SetPredefinedModel(m.ModelID, m.Equation);
      int points = 0;
      for (const auto& params : parameterSets) {
        const TChecked c = CheckDerivatives(fit, dim.Points, params);
        EXPECT_EQ(c.Failure, "");
        points += c.Points;
      }
      EXPECT_GT(points, 0) << "the model has no value at any test point";
    }
  }
}

// Typed equations: the forms of the reference problems (powers with parameter exponents,
// quotients, arctan and pi, a unary minus before a power), derivatives against difference
// quotients; words outside the derivatives' notation leave the fit its differences.
TEST(ModelDerivatives, TypedEquations) {
  struct TCase {
    const char* Equation;
    std::vector<double> Params;
    bool Derivatives;
  };
  const TCase cases[] = {
      {"Y = b1*(1-(1+b2*x/2)^(-2))", {2.1, 0.4}, true},
      {"Y = b1/((1+exp(b2-b3*x))^(1/b4))", {700, 5, 0.75, 1.3}, true},
      {"Y = b1-b2*x-arctan(b3/(x-b4))/pi", {0.2, -6e-6, 1200, -180}, true},
      {"Y = (b1/b2)*exp(-0.5*((x-b3)/b2)^2)", {1.5, 0.9, 1.2}, true},
      {"Y = b1*(x^2+x*b2)/(x^2+x*b3+b4)", {0.19, 0.19, 0.12, 0.14}, true},
      {"Y = -a*x^2+b^x*x^-c", {0.7, 1.4, 0.3}, true},
      {"Y = a*x^b^2", {0.7, 1.4}, false},
      {"Y = a*abs(x-b)", {0.7, 1.4}, false},
  };
  const std::vector<std::vector<double>> points = {{0.35}, {1.7}, {2.4}, {11.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Equation);
    TNonlinearRegression fit(1);
    fit.SetModelDefinition(c.Equation);
    if (!c.Derivatives) {
      EXPECT_TRUE(fit.ParameterDerivatives({1.0}).empty());
      continue;
    }
    const TChecked r = CheckDerivatives(fit, points, c.Params);
    EXPECT_EQ(r.Failure, "");
    EXPECT_GT(r.Points, 0);
  }
}
