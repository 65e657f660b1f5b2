/*
 * Fits a least-squares polynomial in a shifted and scaled abscissa and carries the result back to
 * plain x. FitPolynomial checks its input, builds the design matrix in z, has GSL solve it, then
 * applies one matrix T to both the coefficients and their covariance. Inside, the coefficients run
 * from the constant upwards; they are reversed just before they are handed out, which is the order
 * EvaluatePolynomial expects. Failures leave through Refuse, and the GSL objects are held by
 * owning pointers, so an early return releases them.
 */
#include "numeric/polynomial_fit.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

namespace {

struct TMatrixFree {
  void operator()(gsl_matrix* m) const { gsl_matrix_free(m); }
};
struct TVectorFree {
  void operator()(gsl_vector* v) const { gsl_vector_free(v); }
};
struct TWorkFree {
  void operator()(gsl_multifit_linear_workspace* w) const { gsl_multifit_linear_free(w); }
};
using TMatrixPtr = std::unique_ptr<gsl_matrix, TMatrixFree>;
using TVectorPtr = std::unique_ptr<gsl_vector, TVectorFree>;
using TWorkPtr = std::unique_ptr<gsl_multifit_linear_workspace, TWorkFree>;

// Singular values below this fraction of the largest count as zero (rank test).
constexpr double kRankTolerance = 1e-12;

// Takes the fit by value, so Order and PointCount set before the refusal still reach the caller,
// while no coefficients do.
TPolynomialFit Refuse(TPolynomialFit fit, std::string text) {
  fit.Success = false;
  fit.ErrorMsg = std::move(text);
  fit.Coefficients.clear();
  fit.StandardErrors.clear();
  return fit;
}

// After step i, r equals C(n-k+i, i), a whole number, so the division leaves no remainder. For n =
// 5, k = 2: 1*4/1 = 4, then 4*5/2 = 10. With k = 0 the loop is skipped and the result is 1.
double Binomial(int n, int k) {
  double r = 1.0;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

}  // namespace

void UseGslErrorCodes() {
  static const bool switched = [] {
    gsl_set_error_handler_off();
    return true;
  }();
  (void)switched;
}

// For {2, 3, 4} at x = 2, y runs 2, 7, 18. An empty list gives 0.
double EvaluatePolynomial(const std::vector<double>& Coefficients, double x) {
  double y = 0.0;
  for (double a : Coefficients) y = y * x + a;
  return y;
}

TPolynomialFit FitPolynomial(const std::vector<double>& X, const std::vector<double>& Y,
                             int Order) {
  // Must come before the allocations below: with GSL's default handler a failed one would abort
  // instead of returning the null tested later.
  UseGslErrorCodes();
  TPolynomialFit fit;
  fit.Order = Order;
  fit.PointCount = static_cast<int>(X.size());
  if (X.size() != Y.size()) return Refuse(fit, "The X and Y values differ in number.");
  if (X.empty()) return Refuse(fit, "No points to fit.");
  if (Order < 0 || Order > kMaxPolynomialOrder)
    return Refuse(fit, "The order of the polynomial must be between 0 and " +
                           std::to_string(kMaxPolynomialOrder) + ".");
  // Has to precede the set below, since NaN breaks the ordering std::set relies on; the length
  // check above makes Y[i] valid here.
  for (std::size_t i = 0; i < X.size(); ++i)
    if (!std::isfinite(X[i]) || !std::isfinite(Y[i]))
      return Refuse(fit, "A value to fit is not a finite number.");

  const std::size_t n = X.size();
  const std::size_t p = static_cast<std::size_t>(Order) + 1;
  const std::set<double> distinct(X.begin(), X.end());
  if (distinct.size() < p)
    return Refuse(fit, "A polynomial of order " + std::to_string(Order) + " needs at least " +
                           std::to_string(p) + " different X values.");

  // Centre and scale the abscissa: z in [-1, 1].
  double mean = 0.0;
  for (double x : X) mean += x;
  mean /= static_cast<double>(n);
  double half = 0.0;
  // The largest distance from the mean, not half of max - min: X = {0, 1, 5} has mean 2 and half
  // 3, so z = -2/3, -1/3, 1.
  for (double x : X) half = std::max(half, std::abs(x - mean));
  if (half == 0.0) half = 1.0;  // one distinct abscissa: order 0 only

  TMatrixPtr design(gsl_matrix_alloc(n, p));
  TVectorPtr y(gsl_vector_alloc(n));
  TVectorPtr d(gsl_vector_alloc(p));
  TMatrixPtr cov(gsl_matrix_alloc(p, p));
  TWorkPtr work(gsl_multifit_linear_alloc(n, p));
  if (!design || !y || !d || !cov || !work) return Refuse(fit, "Out of memory for the fit.");
  for (std::size_t i = 0; i < n; ++i) {
    const double z = (X[i] - mean) / half;
    double power = 1.0;
    for (std::size_t k = 0; k < p; ++k) {
      gsl_matrix_set(design.get(), i, k, power);
      power *= z;
    }
    gsl_vector_set(y.get(), i, Y[i]);
  }

  double chisq = 0.0;
  const int status =
      gsl_multifit_linear(design.get(), y.get(), d.get(), cov.get(), &chisq, work.get());
  if (status != GSL_SUCCESS) return Refuse(fit, std::string("Fit failed: ") + gsl_strerror(status));
  // GSL can report success for a deficient design, so the rank is tested separately; abscissae
  // that differ only minutely pass the distinct count but can fail here.
  if (gsl_multifit_linear_rank(kRankTolerance, work.get()) < p)
    return Refuse(
        fit, "The points do not determine a polynomial of order " + std::to_string(Order) + ".");

  // Back to the plain abscissa: z^k = ((x - mean) / half)^k expanded binomially, so
  // c_j (coefficient of x^j) = sum over k >= j of d_k C(k, j) (-mean)^(k-j) / half^k. The map
  // is linear (c = T d), which carries the covariance as T cov T'.
  std::vector<std::vector<double>> T(p, std::vector<double>(p, 0.0));
  // Column k of T holds z^k in powers of x. With mean 2 and half 3, z^2 gives 4/9, -4/9, 1/9 for j
  // = 0, 1, 2.
  for (std::size_t k = 0; k < p; ++k) {
    const double scale = std::pow(half, -static_cast<double>(k));
    for (std::size_t j = 0; j <= k; ++j)
      T[j][k] = Binomial(static_cast<int>(k), static_cast<int>(j)) *
                std::pow(-mean, static_cast<double>(k - j)) * scale;
  }
  std::vector<double> ascending(p, 0.0);
  for (std::size_t j = 0; j < p; ++j)
    for (std::size_t k = j; k < p; ++k) ascending[j] += T[j][k] * gsl_vector_get(d.get(), k);

  fit.DegreesOfFreedom = static_cast<int>(n) - static_cast<int>(p);
  std::vector<double> errors(p, std::numeric_limits<double>::quiet_NaN());
  if (fit.DegreesOfFreedom > 0) {
    // gsl_multifit_linear gives cov = s^2 (Z'Z)^-1 with s^2 = chisq / (n - p).
    for (std::size_t j = 0; j < p; ++j) {
      // The diagonal element j of T cov T'. Rounding may push it slightly below zero, and the
      // clamp keeps sqrt from yielding the NaN that stands for no degrees of freedom.
      double var = 0.0;
      for (std::size_t k = 0; k < p; ++k)
        for (std::size_t l = 0; l < p; ++l)
          var += T[j][k] * gsl_matrix_get(cov.get(), k, l) * T[j][l];
      errors[j] = std::sqrt(std::max(var, 0.0));
    }
  }
  fit.Coefficients.assign(ascending.rbegin(), ascending.rend());
  fit.StandardErrors.assign(errors.rbegin(), errors.rend());

  double ymean = 0.0;
  for (double v : Y) ymean += v;
  ymean /= static_cast<double>(n);
  double tss = 0.0;
  for (double v : Y) tss += (v - ymean) * (v - ymean);
  // The residuals of the scaled design: the plain-x polynomial loses digits far from zero.
  const double rss = chisq;
  fit.ResidualSumOfSquares = rss;
  fit.TotalSumOfSquares = tss;
  // Constant data are fitted exactly by the constant term.
  fit.R2 = tss > 0.0 ? std::min(1.0, 1.0 - rss / tss) : 1.0;
  // With n = 5, order 1 and R2 = 0.9 this is 1 - 0.1*4/3, about 0.867. Without degrees of freedom
  // the division would be by zero, so R2 is passed on unchanged.
  fit.R2Adjusted = fit.DegreesOfFreedom > 0 && tss > 0.0
                       ? 1.0 - (1.0 - fit.R2) * static_cast<double>(n - 1) /
                                   static_cast<double>(fit.DegreesOfFreedom)
                       : fit.R2;
  fit.Success = true;
  return fit;
}
