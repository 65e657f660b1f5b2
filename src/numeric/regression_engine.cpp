#include "numeric/regression_engine.h"

#include <cminpack.h>
#include <gsl/gsl_cdf.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <numbers>
#include <random>
#include <type_traits>

#include "numeric/expression_parser.h"
#include "numeric/four_sum_dot.h"
#include "numeric/model_derivatives.h"
#include "numeric/polynomial_fit.h"  // UseGslErrorCodes
#include "types/number_text.h"

namespace {

const char* const kNoVariables =
    "Model definition error, no independent variables detected in model";

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// GSL's default handler aborts the program; its callers here check every status instead.
void SilenceGsl() { UseGslErrorCodes(); }

// Replaces every whole word From (case-insensitive) that is called as a function by To.
std::string ReplaceFunctionName(const std::string& text, const std::string& from,
                                const std::string& to) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsIdentStart(text[i]) && (i == 0 || !IsIdentChar(text[i - 1]))) {
      std::size_t j = i;
      while (j < text.size() && IsIdentChar(text[j])) ++j;
      std::string word = text.substr(i, j - i);
      std::size_t k = j;
      while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
      if (Lower(word) == from && k < text.size() && text[k] == '(') {
        out += to;
      } else {
        out += word;
      }
      i = j;
      continue;
    }
    out += text[i++];
  }
  return out;
}

// A unary minus negates the whole power that follows it, as in written mathematics: it becomes
// "-1*", whose product binds looser than "^". After "^" the minus belongs to the exponent and
// stays.
std::string RewriteUnaryMinus(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 16);
  char prev = 0;
  for (char c : text) {
    if (c == '-') {
      const bool unary = prev == 0 || prev == '(' || prev == ',' || prev == '+' || prev == '-' ||
                         prev == '*' || prev == '/' || prev == '=' || prev == '<' || prev == '>';
      if (unary) {
        out += "-1*";
        prev = '*';
        continue;
      }
    }
    out += c;
    if (!std::isspace(static_cast<unsigned char>(c))) prev = c;
  }
  return out;
}

double NaN() { return std::numeric_limits<double>::quiet_NaN(); }

}  // namespace

std::string RegressionParameterName(int position1) {
  if (position1 >= 1 && position1 <= 26)
    return std::string(1, static_cast<char>('a' + position1 - 1));
  return "p" + std::to_string(position1);
}

// ---------------------------------------------------------------------------------------------
// Data

double TRegressionDataSeries::Value(int position) const {
  if (position < 0 || position >= Count())
    throw ERegressionError("Data series index out of range: " + std::to_string(position));
  return Values[static_cast<std::size_t>(position)];
}

TRegressionDataSeries& TRegressionDataCollection::AddSeries(const std::string& key, int length) {
  FSeries.emplace_back();
  FSeries.back().Key = key;
  if (length > 0) FSeries.back().Values.reserve(static_cast<std::size_t>(length));
  return FSeries.back();
}

TRegressionDataSeries& TRegressionDataCollection::Item(int position) {
  if (position < 1 || position > Count())
    throw ERegressionError("Data collection index out of range: " + std::to_string(position));
  return FSeries[static_cast<std::size_t>(position - 1)];
}

const TRegressionDataSeries& TRegressionDataCollection::Item(int position) const {
  return const_cast<TRegressionDataCollection*>(this)->Item(position);
}

const TRegressionDataSeries* TRegressionDataCollection::FindLabel(const std::string& label) const {
  const std::string l = Lower(label);
  for (const auto& s : FSeries)
    if (Lower(s.Label) == l) return &s;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Parameters

double TRegressionParameter::ConfidenceHalfWidth(double percent) const {
  if (!(percent > 0.0 && percent < 100.0))
    throw ERegressionError("Confidence level must lie between 0 and 100 percent");
  if (FDegreesOfFreedom <= 0) return NaN();
  const double t = gsl_cdf_tdist_Pinv(0.5 + percent / 200.0, FDegreesOfFreedom);
  return t * StandardError;
}

TRegressionParameter& TRegressionParameters::Item(int position) {
  if (position < 1 || position > Count())
    throw ERegressionError("Parameter index out of range: " + std::to_string(position));
  return FItems[static_cast<std::size_t>(position - 1)];
}

const TRegressionParameter& TRegressionParameters::Item(int position) const {
  return const_cast<TRegressionParameters*>(this)->Item(position);
}

TRegressionParameter& TRegressionParameters::Item(const std::string& name) {
  const std::string l = Lower(name);
  for (auto& p : FItems)
    if (Lower(p.Name) == l) return p;
  throw ERegressionError("Unknown parameter: " + name);
}

// ---------------------------------------------------------------------------------------------
// The compiled model: the equation bound to one slot per variable and per parameter.

class TRegressionModel {
 public:
  TRegressionModel(const std::string& rhs, int variableCount)
      : FText(rhs), FVars(static_cast<std::size_t>(variableCount), 0.0) {
    ScanNames(rhs, variableCount);
    FParams.assign(FParamNames.size(), 0.0);
    try {
      if (variableCount == 1) {
        FParser.DefineVariable("x", &FVars[0]);
      } else {
        for (int k = 0; k < variableCount; ++k)
          FParser.DefineVariable("x" + std::to_string(k + 1), &FVars[static_cast<std::size_t>(k)]);
      }
      for (std::size_t i = 0; i < FParamNames.size(); ++i)
        FParser.DefineVariable(Lower(FParamNames[i]), &FParams[i]);
      FIndex = FParser.AddExpression(rhs);
    } catch (const EMarelogError& e) {
      throw ERegressionError(std::string("Model definition error, ") + e.what());
    }
    if (FIndex < 0) throw ERegressionError("Model definition error, empty equation");
    // One variable: the model runs over blocks of x values with the parameters held fixed, so
    // a pass over the data walks each node once per block instead of the list once per point.
    if (variableCount == 1) FBlock = std::make_unique<TBlockEvaluator>(FParser, FIndex, &FVars[0]);
    FDerivatives = TModelDerivatives::Compile(rhs, variableCount, FParamNames);
  }

  // The model's derivatives by its parameters, or null when the equation is outside their
  // notation (the Jacobian is then made by differences).
  TModelDerivatives* Derivatives() const { return FDerivatives.get(); }

  const std::vector<std::string>& ParamNames() const { return FParamNames; }
  // The equation's right-hand side as compiled.
  const std::string& Text() const { return FText; }
  int ParamCount() const { return static_cast<int>(FParamNames.size()); }
  int VarCount() const { return static_cast<int>(FVars.size()); }

  // The model at the given variable values; NaN where it has no finite value.
  double Eval(const double* vars, const double* params) {
    for (std::size_t k = 0; k < FVars.size(); ++k) FVars[k] = vars[k];
    for (std::size_t i = 0; i < FParams.size(); ++i) FParams[i] = params[i];
    try {
      const double v = FParser.GetResults(FIndex);
      return std::isfinite(v) ? v : NaN();
    } catch (const EMarelogError&) {
      return NaN();
    }
  }

  // The model at N points (X row-major, N x VarCount) into Out; NaN where it has no finite
  // value. Allocates nothing.
  void EvalAll(const double* x, std::size_t n, const double* params, double* out) {
    bool done = false;
    if (FBlock) {
      for (std::size_t i = 0; i < FParams.size(); ++i) FParams[i] = params[i];
      try {
        FBlock->Evaluate(x, out, n);
        done = true;
      } catch (const EMarelogError&) {
        // A word raised at some point: point by point below, each raising point NaN.
      }
    }
    if (!done) {
      const std::size_t v = FVars.size();
      for (std::size_t i = 0; i < n; ++i) out[i] = Eval(x + i * v, params);
      return;
    }
    for (std::size_t i = 0; i < n; ++i)
      if (!std::isfinite(out[i])) out[i] = NaN();
  }

 private:
  void ScanNames(const std::string& text, int variableCount) {
    static const char* const kWords[] = {"pi",  "div", "mod", "and",   "or",
                                         "xor", "not", "in",  "random"};
    bool anyVariable = false;
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (std::isdigit(static_cast<unsigned char>(c)) ||
          (c == '.' && i + 1 < text.size() &&
           std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
        while (i < text.size() &&
               (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
          ++i;
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
          std::size_t j = i + 1;
          if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
          if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            i = j;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
          }
        }
        continue;
      }
      if (!IsIdentStart(c)) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < text.size() && IsIdentChar(text[j])) ++j;
      const std::string word = text.substr(i, j - i);
      const std::string low = Lower(word);
      std::size_t k = j;
      while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
      i = j;
      if (k < text.size() && text[k] == '(') continue;  // a function
      if (std::find_if(std::begin(kWords), std::end(kWords),
                       [&](const char* w) { return low == w; }) != std::end(kWords))
        continue;
      // x, x1, x2, ...: the variable names.
      if (low[0] == 'x' && low.size() > (variableCount == 1 ? 0u : 1u) &&
          std::all_of(low.begin() + 1, low.end(),
                      [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); })) {
        if (variableCount == 1) {
          if (low == "x") {
            anyVariable = true;
            continue;
          }
          throw ERegressionError(kNoVariables);
        }
        const std::string digits = low.substr(1);
        const long number = digits.size() > 3 ? 100000 : std::stol(digits);
        if (number < 1 || number > variableCount)
          throw ERegressionError("Model definition error, variable " + word +
                                 " is not one of X1 to X" + std::to_string(variableCount));
        anyVariable = true;
        continue;
      }
      if (std::none_of(FParamNames.begin(), FParamNames.end(),
                       [&](const std::string& n) { return Lower(n) == low; }))
        FParamNames.push_back(word);
    }
    if (!anyVariable) throw ERegressionError(kNoVariables);
    if (FParamNames.empty())
      throw ERegressionError("Model definition error, no parameters detected in model");
  }

  std::string FText;
  TExpressionParser FParser;
  std::unique_ptr<TBlockEvaluator> FBlock;
  std::unique_ptr<TModelDerivatives> FDerivatives;
  std::vector<double> FVars;
  std::vector<double> FParams;
  std::vector<std::string> FParamNames;
  int FIndex = -1;
};

// ---------------------------------------------------------------------------------------------
// Fitting helpers

namespace {

// Whether all N values are finite: one pass without branches, which the compiler vectorises
// (the loops that fix the values that are not finite run only when there are any).
bool AllFinite(const double* v, std::size_t n) {
  bool finite = true;
  for (std::size_t i = 0; i < n; ++i) finite &= std::isfinite(v[i]);
  return finite;
}

// Sets the values of V that are not finite to NaN.
void NaNWhereNotFinite(double* v, std::size_t n) {
  if (AllFinite(v, n)) return;
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) v[i] = std::numeric_limits<double>::quiet_NaN();
}

// The data of one solve, variable-major (X[k][i]).
struct TFitProblem {
  TRegressionModel* Model = nullptr;
  int N = 0;
  int P = 0;
  int V = 0;
  std::vector<double> XRowMajor;  // N x V
  const double* Point(int i) const {
    return XRowMajor.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(V);
  }
  double Eval(int i, const double* params) const { return Model->Eval(Point(i), params); }
  // The model at every point into Out (N values), NaN where it has no finite value: by the
  // compiled derivatives' evaluation when the solve uses them, else by the parser.
  void EvalAll(const double* params, double* out) const {
    if (Derivatives == nullptr) return EvalAllParser(params, out);
    Derivatives->Evaluate(XRowMajor.data(), static_cast<std::size_t>(N), params, out, nullptr, 0,
                          nullptr);
    NaNWhereNotFinite(out, static_cast<std::size_t>(N));
  }
  // The same by the parser alone (the values the fit reports).
  void EvalAllParser(const double* params, double* out) const {
    Model->EvalAll(XRowMajor.data(), static_cast<std::size_t>(N), params, out);
  }
  // Room for one pass over the points, reused by every pass of the solve.
  mutable std::vector<double> Scratch;
  // The model's own derivatives, when they agree with the model at these data.
  TModelDerivatives* Derivatives = nullptr;
};

// The compiled derivatives are used only where their values agree with the parser's at points
// spread over the data (both not finite, or equal to 1e-10 of their size), at parameters of
// order 1 and at the given start: a mismatch in the notation shows there.
TModelDerivatives* VerifiedDerivatives(const TFitProblem& fp, const std::vector<double>& start) {
  TModelDerivatives* d = fp.Model->Derivatives();
  if (d == nullptr || d->ParameterCount() != fp.P) return nullptr;
  const int count = std::min(fp.N, 16);
  std::vector<double> x;
  for (int j = 0; j < count; ++j) {
    const double* p = fp.Point(
        count > 1 ? static_cast<int>(static_cast<long long>(j) * (fp.N - 1) / (count - 1)) : 0);
    x.insert(x.end(), p, p + fp.V);
  }
  std::vector<double> ours(static_cast<std::size_t>(count)), params(static_cast<std::size_t>(fp.P));
  for (int trial = 0; trial < 2; ++trial) {
    for (int k = 0; k < fp.P; ++k)
      params[static_cast<std::size_t>(k)] =
          trial == 0 ? start[static_cast<std::size_t>(k)] : 0.75 + 0.125 * (k % 5);
    d->Evaluate(x.data(), static_cast<std::size_t>(count), params.data(), ours.data(), nullptr, 0,
                nullptr);
    for (int j = 0; j < count; ++j) {
      const double theirs = fp.Model->Eval(
          x.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(fp.V), params.data());
      const double v = ours[static_cast<std::size_t>(j)];
      if (!std::isfinite(theirs) || !std::isfinite(v)) {
        if (std::isfinite(theirs) != std::isfinite(v)) return nullptr;
        continue;
      }
      if (std::fabs(v - theirs) > 1e-10 * (std::fabs(v) + std::fabs(theirs)) + 1e-300)
        return nullptr;
    }
  }
  return d;
}

enum class TTransform { Identity, Log, Reciprocal, XOverY };

// Points of the quick linearity test that precedes the full one.
constexpr int kLinearityProbePoints = 8;
// Points of the start search on large data, and how many of the distinct minima found there
// are fitted to all points.
constexpr int kSearchPoints = 128;
constexpr std::size_t kRefinedMinima = 3;

// The problem at kLinearityProbePoints points spread evenly over the data, the first and the
// last included, for the quick tests that precede passes over all points.
TFitProblem SpreadPoints(const TFitProblem& fp) {
  TFitProblem few;
  few.Model = fp.Model;
  few.N = kLinearityProbePoints;
  few.P = fp.P;
  few.V = fp.V;
  for (int j = 0; j < few.N; ++j) {
    const double* x =
        fp.Point(static_cast<int>(static_cast<long long>(j) * (fp.N - 1) / (few.N - 1)));
    few.XRowMajor.insert(few.XRowMajor.end(), x, x + fp.V);
  }
  few.Scratch.resize(static_cast<std::size_t>(few.N));
  return few;
}

double ApplyTransform(TTransform t, double y, double x0) {
  switch (t) {
    case TTransform::Identity:
      return y;
    case TTransform::Log:
      return y > 0.0 ? std::log(y) : NaN();
    case TTransform::Reciprocal:
      return y != 0.0 ? 1.0 / y : NaN();
    case TTransform::XOverY:
      return y != 0.0 ? x0 / y : NaN();
  }
  return NaN();
}

// Parameters from the linear coordinates q: logMask bit k makes parameter k = exp(q_k).
void ParamsFromQ(const std::vector<double>& q, unsigned logMask, std::vector<double>& p) {
  for (std::size_t k = 0; k < q.size(); ++k) p[k] = (logMask >> k) & 1u ? std::exp(q[k]) : q[k];
}

// The model values of one problem of a few points at the parameter vectors met so far: the
// linearised starts try the same parameters for each transform of Y.
// Whether the N values of A and B are the same bit for bit.
bool SameBits(const double* a, const double* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return false;
  return true;
}

struct TFewValues {
  // One row of parameters and one of values per vector met, in the order met (vectors are
  // compared bit for bit: -0 and 0 may give different values).
  std::vector<double> Params, Values;
  // The model at P on the points of FP into Out, from the values kept where P was met before.
  void EvalAll(const TFitProblem& fp, const std::vector<double>& p, double* out) {
    const std::size_t n = static_cast<std::size_t>(fp.N), m = p.size();
    for (std::size_t k = 0; m > 0 && k < Params.size() / m; ++k)
      if (SameBits(p.data(), Params.data() + k * m, m)) {
        std::copy(Values.begin() + static_cast<std::ptrdiff_t>(k * n),
                  Values.begin() + static_cast<std::ptrdiff_t>((k + 1) * n), out);
        return;
      }
    fp.EvalAll(p.data(), out);
    Params.insert(Params.end(), p.begin(), p.end());
    Values.insert(Values.end(), out, out + n);
  }
};

// g_i(q) = T(f(P(q), x_i)) for every point; false when a value is not finite. Few: the values
// kept for the problem (of a few points), or null.
bool TransformedValues(const TFitProblem& fp, TTransform t, unsigned logMask,
                       const std::vector<double>& q, std::vector<double>& p,
                       std::vector<double>& out, TFewValues* few) {
  ParamsFromQ(q, logMask, p);
  if (few)
    few->EvalAll(fp, p, out.data());
  else
    fp.EvalAll(p.data(), out.data());
  for (int i = 0; i < fp.N; ++i) {
    double& v = out[static_cast<std::size_t>(i)];
    v = ApplyTransform(t, v, fp.Point(i)[0]);
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Tests whether g(q) = c + sum q_k B_k at two probe vectors (Probe false: without the test, for
// data whose spread points passed it); fills the offset c and the basis B (N x P, row-major)
// when it is. The differences are taken about a base point away from zero, where models such as
// 1/(a+b*x) are defined.
bool LinearForm(const TFitProblem& fp, TTransform t, unsigned logMask, double h,
                std::vector<double>& offset, std::vector<double>& basis, bool probe = true,
                TFewValues* few = nullptr) {
  const std::size_t N = static_cast<std::size_t>(fp.N), P = static_cast<std::size_t>(fp.P);
  // Kept between calls: none per trial. Bound once: each use of a thread_local object goes
  // through its initialisation check.
  thread_local std::vector<double> tQ0, tQ, tP, tG, tG0;
  std::vector<double>&q0 = tQ0, &q = tQ, &p = tP, &g = tG, &g0 = tG0;
  q0.resize(P);
  q.resize(P);
  p.resize(P);
  // Grown only: the calls alternate between a few points and all of them.
  if (g.size() < N) g.resize(N);
  if (g0.size() < N) g0.resize(N);
  for (std::size_t k = 0; k < P; ++k) q0[k] = h * (0.5 + 0.137 * static_cast<double>(k % 7));
  if (offset.size() < N) offset.resize(N);
  if (basis.size() < N * P) basis.resize(N * P);
  if (!TransformedValues(fp, t, logMask, q0, p, g0, few)) return false;
  for (std::size_t k = 0; k < P; ++k) {
    q = q0;
    q[k] += h;
    if (!TransformedValues(fp, t, logMask, q, p, g, few)) return false;
    for (std::size_t i = 0; i < N; ++i) basis[i * P + k] = (g[i] - g0[i]) / h;
  }
  for (std::size_t i = 0; i < N; ++i) {
    double c = g0[i];
    for (std::size_t k = 0; k < P; ++k) c -= q0[k] * basis[i * P + k];
    offset[i] = c;
  }
  if (!probe) return true;
  static const double kProbe[2][6] = {{0.71, -0.43, 1.27, -0.88, 0.36, 1.91},
                                      {-1.13, 0.57, -0.29, 1.46, -0.62, 0.83}};
  int checked = 0;
  for (const auto& probe : kProbe) {
    for (std::size_t k = 0; k < P; ++k)
      q[k] = h * probe[k % 6] * (1.0 + 0.1 * static_cast<double>(k / 6));
    if (!TransformedValues(fp, t, logMask, q, p, g, few))
      continue;  // outside the domain: no verdict
    ++checked;
    // The prediction from the base point, against the size of the change: compared with the
    // values themselves, any smooth model would pass for linear over small steps.
    const double rounding = 64.0 * std::numeric_limits<double>::epsilon();
    for (std::size_t i = 0; i < N; ++i) {
      double pred = g0[i], change = std::fabs(g[i] - g0[i]);
      for (std::size_t k = 0; k < P; ++k) {
        const double d = (q[k] - q0[k]) * basis[i * P + k];
        pred += d;
        change += std::fabs(d);
      }
      if (std::fabs(pred - g[i]) >
          1e-9 * change + rounding * (std::fabs(g[i]) + std::fabs(g0[i])) + 1e-300)
        return false;
    }
  }
  return checked > 0;
}

// Householder QR with column pivoting of a column-major N x P matrix. The columns are first
// scaled to unit length, so the rank test compares directions, not units: a column that is
// zero or not finite, or one that the others span to within RankTolerance, ends the rank.
// T is the working precision (long double for the linear solves).

// Grows V to at least N values and never shrinks it: buffers kept between the passes of a solve
// alternate between a few hundred points and all of them, and a resize would fill the values
// beyond the smaller size with zeros on every switch. Their users index the first N values only.
template <typename T>
void Room(std::vector<T>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

// Whether every one of the N weights is 1 (no standard deviations given): the square roots of
// the weights are then 1 and the rows need no scaling.
bool UnitWeights(const double* w, std::size_t n) {
  bool unit = true;
  for (std::size_t i = 0; i < n; ++i) unit &= w[i] == 1.0;
  return unit;
}

// The passes over all points of the double-precision QR factorisation and of the residual sums,
// built twice and chosen at load time: for AVX2 (four doubles a register) and for the baseline.
// Neither fuses a multiply with an add, the partial sums of FourSumDot stay one per lane: both
// give the same values bit for bit.
__attribute__((target_clones("avx2", "default"))) double DotKernel(const double* a, const double* b,
                                                                   std::size_t n) {
  return FourSumDot(a, b, n);
}
__attribute__((target_clones("avx2", "default"))) void SubtractScaledKernel(double s,
                                                                            const double* v,
                                                                            double* c,
                                                                            std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) c[i] -= s * v[i];
}
// c := m and c := f c, each returning FourSumDot(c, c, n) of the new c (its order of sums) from
// the same pass.
__attribute__((target_clones("avx2", "default"))) double CopySquaresKernel(const double* m,
                                                                           double* c,
                                                                           std::size_t n) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    c[i] = m[i];
    c[i + 1] = m[i + 1];
    c[i + 2] = m[i + 2];
    c[i + 3] = m[i + 3];
    s0 += c[i] * c[i];
    s1 += c[i + 1] * c[i + 1];
    s2 += c[i + 2] * c[i + 2];
    s3 += c[i + 3] * c[i + 3];
  }
  for (; i < n; ++i) {
    c[i] = m[i];
    s0 += c[i] * c[i];
  }
  return (s0 + s1) + (s2 + s3);
}
__attribute__((target_clones("avx2", "default"))) double ScaleSquaresKernel(double f, double* c,
                                                                            std::size_t n) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    c[i] *= f;
    c[i + 1] *= f;
    c[i + 2] *= f;
    c[i + 3] *= f;
    s0 += c[i] * c[i];
    s1 += c[i + 1] * c[i + 1];
    s2 += c[i + 2] * c[i + 2];
    s3 += c[i + 3] * c[i + 3];
  }
  for (; i < n; ++i) {
    c[i] *= f;
    s0 += c[i] * c[i];
  }
  return (s0 + s1) + (s2 + s3);
}
// FourSumDot, c -= s v (by the kernels in double precision) and c *= f in the working precision
// T.
template <typename T>
T Dot(const T* a, const T* b, std::size_t n) {
  if constexpr (std::is_same_v<T, double>)
    return DotKernel(a, b, n);
  else
    return FourSumDot(a, b, n);
}
template <typename T>
void SubtractScaled(T s, const T* v, T* c, std::size_t n) {
  if constexpr (std::is_same_v<T, double>)
    SubtractScaledKernel(s, v, c, n);
  else
    for (std::size_t i = 0; i < n; ++i) c[i] -= s * v[i];
}
template <typename T>
void ScaleBy(T f, T* c, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) c[i] *= f;
}

template <typename T>
struct TQrFactor {
  std::size_t N = 0, P = 0, Rank = 0;
  std::vector<T> A;      // R above the diagonal, the Householder vectors below
  std::vector<T> RDiag;  // R's diagonal
  std::vector<T> V0;     // first element of each Householder vector
  std::vector<T> Beta;
  std::vector<T> Scale;           // norm of each original column
  std::vector<std::size_t> Perm;  // original column at each position
  std::vector<T> UnitNorm;        // sum of squares of each column scaled to unit length

  template <typename In>
  void Factor(const In* M, std::size_t n, std::size_t p, double rankTolerance) {
    N = n;
    P = p;
    Rank = 0;
    Room(A, n * p);
    RDiag.assign(p, 0.0);
    V0.assign(p, 0.0);
    Beta.assign(p, 0.0);
    Scale.assign(p, 0.0);
    UnitNorm.assign(p, 0.0);
    Perm.resize(p);
    // Sums of squares far inside the range of T need no scaling; the others (and those of
    // columns with a value that is not finite) are summed again scaled by the largest value.
    const T low = std::sqrt(std::numeric_limits<T>::min()) / std::numeric_limits<T>::epsilon(),
            high = std::sqrt(std::numeric_limits<T>::max()) * std::numeric_limits<T>::epsilon();
    for (std::size_t k = 0; k < p; ++k) {
      Perm[k] = k;
      const In* m = M + k * n;
      T* c = A.data() + k * n;
      T s;
      if constexpr (std::is_same_v<T, double> && std::is_same_v<In, double>) {
        s = CopySquaresKernel(m, c, n);
      } else {
        std::copy(m, m + n, c);
        s = Dot(c, c, n);
      }
      if (!(s >= low * low && s <= high * high)) {
        T amax = 0.0;
        bool finite = true;
        for (std::size_t i = 0; i < n; ++i) {
          finite = finite && std::isfinite(c[i]);
          amax = std::max(amax, std::fabs(c[i]));
        }
        if (!finite || amax == 0.0) {
          std::fill(c, c + n, 0.0);
          continue;
        }
        const T inv = 1.0 / amax;
        s = 0.0;
        for (std::size_t i = 0; i < n; ++i) s += (c[i] * inv) * (c[i] * inv);
        Scale[k] = amax * std::sqrt(s);
      } else {
        Scale[k] = std::sqrt(s);
      }
      const T inv = 1.0 / Scale[k];
      if constexpr (std::is_same_v<T, double>) {
        UnitNorm[k] = ScaleSquaresKernel(inv, c, n);
      } else {
        ScaleBy(inv, c, n);
        UnitNorm[k] = Dot(c, c, n);
      }
    }
    for (std::size_t k = 0; k < p && k < n; ++k) {
      std::size_t best = k;
      T bestNorm = -1.0;
      for (std::size_t j = k; j < p; ++j) {
        const T* c = A.data() + j * n;
        // The first pivot from the sums of the scaling pass (a zero column's are 0).
        const T s = k == 0 ? UnitNorm[j] : Dot(c + k, c + k, n - k);
        if (s > bestNorm) {
          bestNorm = s;
          best = j;
        }
      }
      if (best != k) {
        std::swap_ranges(A.begin() + static_cast<std::ptrdiff_t>(k * n),
                         A.begin() + static_cast<std::ptrdiff_t>((k + 1) * n),
                         A.begin() + static_cast<std::ptrdiff_t>(best * n));
        std::swap(Perm[k], Perm[best]);
      }
      const T normx = std::sqrt(bestNorm);
      if (!(normx > rankTolerance)) break;
      T* v = A.data() + k * n;
      const T x0 = v[k];
      const T alpha = x0 >= 0.0 ? -normx : normx;
      V0[k] = x0 - alpha;
      Beta[k] = 1.0 / (normx * (normx + std::fabs(x0)));
      RDiag[k] = alpha;
      for (std::size_t j = k + 1; j < p; ++j) {
        T* c = A.data() + j * n;
        T s = V0[k] * c[k] + Dot(v + k + 1, c + k + 1, n - k - 1);
        s *= Beta[k];
        c[k] -= s * V0[k];
        SubtractScaled(s, v + k + 1, c + k + 1, n - k - 1);
      }
      Rank = k + 1;
    }
  }

  // v (N values) := Q^T v.
  void ApplyQt(T* v) const {
    for (std::size_t k = 0; k < Rank; ++k) {
      const T* h = A.data() + k * N;
      T s = V0[k] * v[k] + Dot(h + k + 1, v + k + 1, N - k - 1);
      s *= Beta[k];
      v[k] -= s * V0[k];
      SubtractScaled(s, h + k + 1, v + k + 1, N - k - 1);
    }
  }

  T R(std::size_t row, std::size_t col) const { return row == col ? RDiag[row] : A[col * N + row]; }

  // The least-squares solution (original order and units) from the first P values of Q^T b;
  // full rank only.
  void Solve(const T* qtb, T* x) const {
    // On the stack for the usual few parameters.
    T small[16];
    std::vector<T> large(P > 16 ? P : 0);
    T* z = P > 16 ? large.data() : small;
    for (std::size_t kk = P; kk-- > 0;) {
      T s = qtb[kk];
      for (std::size_t j = kk + 1; j < P; ++j) s -= R(kk, j) * z[j];
      z[kk] = s / RDiag[kk];
    }
    for (std::size_t k = 0; k < P; ++k) x[Perm[k]] = z[k] / Scale[Perm[k]];
  }

  // (M^T M)^-1 in the original order and units (P x P, row-major); full rank only.
  void Covariance(std::vector<double>& cov) const {
    std::vector<T> inv(P * P, 0.0);  // R^-1, upper triangular, row-major
    for (std::size_t j = 0; j < P; ++j) {
      inv[j * P + j] = 1.0 / RDiag[j];
      for (std::size_t i = j; i-- > 0;) {
        T s = 0.0;
        for (std::size_t l = i + 1; l <= j; ++l) s += R(i, l) * inv[l * P + j];
        inv[i * P + j] = -s / RDiag[i];
      }
    }
    cov.assign(P * P, 0.0);
    for (std::size_t a = 0; a < P; ++a)
      for (std::size_t b = a; b < P; ++b) {
        T s = 0.0;
        for (std::size_t l = b; l < P; ++l) s += inv[a * P + l] * inv[b * P + l];
        const std::size_t oa = Perm[a], ob = Perm[b];
        const double v = static_cast<double>(s / (Scale[oa] * Scale[ob]));
        cov[oa * P + ob] = v;
        cov[ob * P + oa] = v;
      }
  }
};

// Rank tolerance of a design given exactly (linear models) and of a Jacobian made by forward
// differences, whose columns carry errors of about the square root of the rounding unit.
constexpr double kLinearRankTolerance = 1e-14;
constexpr double kJacobianRankTolerance = 1e-10;

const char* const kSingularDesign =
    "The model's parameters cannot be separated with these data (singular design)";
const char* const kNotIdentifiable =
    "Parameters not identifiable: at the point reached the data do not determine every parameter";

// Weighted linear least squares on the column-major N x P design B (with the target y - offset
// already formed): the rows scaled by sqrt(w), pivoted QR on the equilibrated columns and two
// steps of iterative refinement, all in long double (a polynomial of order 5 over 0..20 with
// residuals larger than the signal keeps 9 digits so). Covariance is
// (B^T W B)^-1. False (with a reason) for a rank-deficient design.
bool WeightedLinearLeastSquares(const std::vector<double>& design,
                                const std::vector<double>& target, const std::vector<double>& w,
                                std::size_t N, std::size_t P, std::vector<double>& coef,
                                std::vector<double>& covariance, std::string& reason) {
  using L = long double;
  // Kept between calls: a fit allocates nothing here once the data have been met.
  thread_local std::vector<L> tAw, tB, tRootW, tR;
  thread_local TQrFactor<L> tQr;
  std::vector<L>&aw = tAw, &b = tB, &rootW = tRootW, &r = tR;
  TQrFactor<L>& qr = tQr;
  Room(aw, N * P);
  Room(b, N);
  Room(rootW, N);
  for (std::size_t i = 0; i < N; ++i) rootW[i] = std::sqrt(static_cast<L>(w[i]));
  for (std::size_t k = 0; k < P; ++k)
    for (std::size_t i = 0; i < N; ++i) aw[k * N + i] = rootW[i] * design[k * N + i];
  for (std::size_t i = 0; i < N; ++i) b[i] = rootW[i] * target[i];
  qr.Factor(aw.data(), N, P, kLinearRankTolerance);
  if (qr.Rank < P) {
    reason = kSingularDesign;
    return false;
  }
  Room(r, N);
  std::copy(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(N), r.begin());
  std::vector<L> x(P, 0.0L), dx(P);
  qr.ApplyQt(r.data());
  qr.Solve(r.data(), x.data());
  for (int step = 0; step < 2; ++step) {
    for (std::size_t i = 0; i < N; ++i) {
      L s = b[i];
      for (std::size_t k = 0; k < P; ++k) s -= aw[k * N + i] * x[k];
      r[i] = s;
    }
    qr.ApplyQt(r.data());
    qr.Solve(r.data(), dx.data());
    for (std::size_t k = 0; k < P; ++k) x[k] += dx[k];
  }
  coef.resize(P);
  for (std::size_t k = 0; k < P; ++k) {
    coef[k] = static_cast<double>(x[k]);
    if (!std::isfinite(coef[k])) {
      reason = kSingularDesign;
      return false;
    }
  }
  qr.Covariance(covariance);
  return true;
}

// Unweighted least squares for a start point (column-major N x P design): pivoted QR in double
// precision without refinement, on buffers kept between calls. False for a rank-deficient
// design or a solution that is not finite.
bool StartLeastSquares(const std::vector<double>& design, const std::vector<double>& target,
                       std::size_t N, std::size_t P, std::vector<double>& coef) {
  thread_local TQrFactor<double> qr;
  thread_local std::vector<double> r;
  qr.Factor(design.data(), N, P, kLinearRankTolerance);
  if (qr.Rank < P) return false;
  r.assign(target.begin(), target.begin() + static_cast<std::ptrdiff_t>(N));
  qr.ApplyQt(r.data());
  coef.resize(P);
  qr.Solve(r.data(), coef.data());
  return std::all_of(coef.begin(), coef.end(), [](double v) { return std::isfinite(v); });
}

// The model as c + sum p_k B_k when it is linear in its parameters: c at p = 0 and B_k at the
// unit vectors, where every other term vanishes exactly, so the design is the model's own
// (no differences of large values). The form is checked at two probe vectors, point by point
// relative to the size of the terms. No verdict (false) when a value is not finite, or when a
// parameter changes the model at no point: a vanishing column cannot tell a linear model from
// one that underflows at the probe values. Offset N values, Basis column-major N x P.
bool DirectLinearDesign(const TFitProblem& fp, std::vector<double>& offset,
                        std::vector<double>& basis) {
  const std::size_t N = static_cast<std::size_t>(fp.N), P = static_cast<std::size_t>(fp.P);
  std::vector<double> q(P, 0.0), g(N);
  offset.resize(N);
  basis.resize(N * P);
  fp.EvalAll(q.data(), offset.data());
  for (double v : offset)
    if (!std::isfinite(v)) return false;
  for (std::size_t k = 0; k < P; ++k) {
    std::fill(q.begin(), q.end(), 0.0);
    q[k] = 1.0;
    double* column = basis.data() + k * N;
    fp.EvalAll(q.data(), column);
    bool moves = false;
    for (std::size_t i = 0; i < N; ++i) {
      if (!std::isfinite(column[i])) return false;
      column[i] -= offset[i];
      moves = moves || column[i] != 0.0;
    }
    if (!moves) return false;
  }
  static const double kProbe[2][6] = {{0.71, -0.43, 1.27, -0.88, 0.36, 1.91},
                                      {-1.13, 0.57, -0.29, 1.46, -0.62, 0.83}};
  for (const auto& probe : kProbe) {
    for (std::size_t k = 0; k < P; ++k)
      q[k] = probe[k % 6] * (1.0 + 0.1 * static_cast<double>(k / 6));
    fp.EvalAll(q.data(), g.data());
    for (std::size_t i = 0; i < N; ++i) {
      if (!std::isfinite(g[i])) return false;
      double pred = offset[i], scale = std::fabs(offset[i]) + std::fabs(g[i]);
      for (std::size_t k = 0; k < P; ++k) {
        const double t = q[k] * basis[k * N + i];
        pred += t;
        scale += std::fabs(t);
      }
      if (std::fabs(pred - g[i]) > 1e-9 * scale) return false;
    }
  }
  return true;
}

// The same test on a few points spread over the data first: a model that is not linear is
// refused without passes over all of them.
bool LinearAtSpreadPoints(const TFitProblem& fp) {
  if (fp.N <= 2 * kLinearityProbePoints) return true;
  const TFitProblem few = SpreadPoints(fp);
  std::vector<double> offset, basis;
  return DirectLinearDesign(few, offset, basis);
}

// Residuals of a trial step that leaves the model's domain: large and finite, so that the
// trust region rejects the step instead of the driver failing.
constexpr double kOutsideResidual = 1e100;

// Scaling of the parameters in the damping term: More's (the largest column norm of the
// Jacobian met so far, MINPACK's own) or Marquardt's (the column norms at the current point).
enum class TLmScaling { More, Marquardt };

// Why the driver was stopped from inside its Jacobian request.
enum class TLmStop { None, Converged, Unchanged, NotIdentifiable, MaxIterations };

// The verdict on a point: converged only where the Jacobian has full rank and the residuals
// are orthogonal to its range to the relative offset below (Bates and Watts: the part of the
// residual vector in the tangent plane against the part normal to it, per dimension), or where
// the residuals are at the rounding level of the data.
enum class TPointVerdict { Converged, NotStationary, NotIdentifiable };

constexpr double kRelativeOffset = 1e-4;

// The residuals handed to the driver are sqrt(w_i) (f(x_i) - y_i); the Jacobian is made here by
// forward differences over whole passes of the model, one per parameter, written straight into
// the driver's column-major matrix. Every buffer is sized once per solve.
struct TNlinContext {
  const TFitProblem* Problem = nullptr;
  const std::vector<double>* Y = nullptr;
  std::vector<double> RootW;
  bool UnitRows = false;  // every weight 1: RootW all 1, the rows need no scaling
  std::vector<double> Params;
  // The model values at BaseParams (the last point evaluated): the driver asks for the
  // Jacobian at the point it has just accepted, which is the last one it evaluated.
  std::vector<double> Base;
  std::vector<double> BaseParams;
  bool BaseValid = false;
  // With the model's own derivatives, the Jacobian at BaseParams comes with the values (rows
  // scaled by RootW): the driver asks for it at most points it evaluates.
  std::vector<double> BaseJacobian;
  bool BaseJacobianValid = false;
  bool JacobianFinite = true;
  std::vector<double> Minus{};  // the model one step below, for central differences
  // The covariance factor (J^T J)^-1 at the point found converged (row-major P x P).
  std::vector<double> Covariance{};
  TQrFactor<double> Qr{};
  std::vector<double> Qtf{};
  // The point last found converged by the test (at BaseParams), whose Qr, Qtf and Covariance
  // are those above.
  std::vector<double> JudgedParams{};
  bool JudgedValid = false;
  bool JudgedHere(const double* x) const {
    return JudgedValid && BaseValid && std::equal(JudgedParams.begin(), JudgedParams.end(), x) &&
           JudgedParams == BaseParams;
  }
  // Iteration control, applied at each accepted point.
  TLmScaling Scaling = TLmScaling::More;
  double* Diag = nullptr;
  int MaxIterations = 0, MaxUnchanged = 0;
  double Tol = 0.0, Headway = 0.0, RoundingFloor = 0.0;
  int Iterations = 0, Unchanged = 0;
  double Cost = 0.0;
  TLmStop Stop = TLmStop::None;
  // The driver's arrays and the polishing steps' vectors.
  std::vector<double> X, Fvec, Fjac, DiagValues, QtfDriver, Wa1, Wa2, Wa3, Wa4, Step, Trial,
      KeptCovariance;
  std::vector<int> Ipvt;

  // Ready for a run on Problem: the buffers keep their room from earlier runs (of this and of
  // earlier fits on the thread), so a run allocates only when the data outgrow it.
  void Reset(const TFitProblem& problem, const std::vector<double>& y) {
    const std::size_t N = static_cast<std::size_t>(problem.N),
                      P = static_cast<std::size_t>(problem.P);
    Problem = &problem;
    Y = &y;
    Room(RootW, N);
    Params.resize(P);
    Room(Base, N);
    BaseParams.resize(P);
    BaseValid = false;
    BaseJacobianValid = false;
    JudgedValid = false;
    if (problem.Derivatives) Room(BaseJacobian, N * P);
    JacobianFinite = true;
    Covariance.clear();
    Scaling = TLmScaling::More;
    Diag = nullptr;
    MaxIterations = MaxUnchanged = 0;
    Tol = Headway = RoundingFloor = 0.0;
    Iterations = Unchanged = 0;
    Cost = 0.0;
    Stop = TLmStop::None;
    Room(Fvec, N);
    Room(Fjac, N * P);
    DiagValues.assign(P, 1.0);
    QtfDriver.resize(P);
    Wa1.resize(P);
    Wa2.resize(P);
    Wa3.resize(P);
    Room(Wa4, N);
    Ipvt.resize(P);
    Step.resize(P);
    Trial.resize(P);
  }
};

// The RSS that rounding alone leaves, of the data and of the model's evaluation:
// (1000 eps)^2 sum w y^2, residuals of about 2e-13 of the values. Below it the residuals have
// no direction and the fit counts as exact.
double RoundingFloor(const std::vector<double>& y, const std::vector<double>& w) {
  double wyy = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) wyy += w[i] * y[i] * y[i];
  const double e = 1000.0 * std::numeric_limits<double>::epsilon();
  return e * e * wyy;
}

double OutsideOrResidual(double r) { return std::isfinite(r) ? r : kOutsideResidual; }

void EvaluateAt(TNlinContext& ctx, const double* x) {
  const std::size_t P = static_cast<std::size_t>(ctx.Problem->P);
  bool same = ctx.BaseValid;
  for (std::size_t k = 0; k < P && same; ++k) same = ctx.BaseParams[k] == x[k];
  if (same) return;
  std::copy(x, x + P, ctx.BaseParams.begin());
  const TFitProblem& fp = *ctx.Problem;
  if (fp.Derivatives != nullptr) {
    const std::size_t N = static_cast<std::size_t>(fp.N);
    fp.Derivatives->Evaluate(fp.XRowMajor.data(), N, ctx.BaseParams.data(), ctx.Base.data(),
                             ctx.BaseJacobian.data(), N, ctx.UnitRows ? nullptr : ctx.RootW.data());
    NaNWhereNotFinite(ctx.Base.data(), N);
    ctx.BaseJacobianValid = true;
  } else {
    fp.EvalAll(ctx.BaseParams.data(), ctx.Base.data());
  }
  ctx.BaseValid = true;
}

void WriteResiduals(const TNlinContext& ctx, double* f) {
  const double* values = ctx.Base.data();
  const double* y = ctx.Y->data();
  const double* rw = ctx.RootW.data();
  for (int i = 0; i < ctx.Problem->N; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    f[u] = OutsideOrResidual(rw[u] * (values[u] - y[u]));
  }
}

// Forward differences at BaseParams into the column-major J (leading dimension ld); central
// differences (twice the passes, errors of eps^(2/3) instead of eps^(1/2)) for the polishing
// steps. Entries that are not finite are written as 0 and clear JacobianFinite: no
// convergence is claimed on such a Jacobian.
// A model with its own derivatives takes them instead: those that came with the values at
// BaseParams, else one pass of them.
void ForwardJacobian(TNlinContext& ctx, double* J, std::size_t ld, bool central = false) {
  const TFitProblem& fp = *ctx.Problem;
  const std::size_t N = static_cast<std::size_t>(fp.N), P = static_cast<std::size_t>(fp.P);
  if (fp.Derivatives != nullptr) {
    if (ctx.BaseJacobianValid) {
      for (std::size_t k = 0; k < P; ++k)
        std::copy(ctx.BaseJacobian.data() + k * N, ctx.BaseJacobian.data() + (k + 1) * N,
                  J + k * ld);
    } else {
      fp.Derivatives->Evaluate(fp.XRowMajor.data(), N, ctx.BaseParams.data(), nullptr, J, ld,
                               ctx.UnitRows ? nullptr : ctx.RootW.data());
    }
    bool finite = true;
    for (std::size_t k = 0; k < P; ++k) {
      double* column = J + k * ld;
      if (AllFinite(column, N)) continue;
      for (std::size_t i = 0; i < N; ++i) {
        if (!std::isfinite(column[i])) {
          column[i] = 0.0;
          finite = false;
        }
      }
    }
    ctx.JacobianFinite = finite;
    return;
  }
  const double* base = ctx.Base.data();
  const double* rw = ctx.RootW.data();
  double* trial = fp.Scratch.data();
  if (central) Room(ctx.Minus, N);
  const double step = central ? std::cbrt(std::numeric_limits<double>::epsilon())
                              : std::sqrt(std::numeric_limits<double>::epsilon());
  bool finite = true;
  for (std::size_t k = 0; k < P; ++k) {
    ctx.Params = ctx.BaseParams;
    const double xk = ctx.BaseParams[k];
    double h = step * std::fabs(xk);
    if (h == 0.0) h = step;
    ctx.Params[k] = xk + h;
    const double up = ctx.Params[k] - xk;  // the steps as represented
    fp.EvalAll(ctx.Params.data(), trial);
    const double* lower = base;
    double width = up;
    if (central) {
      ctx.Params[k] = xk - h;
      width = up + (xk - ctx.Params[k]);
      fp.EvalAll(ctx.Params.data(), ctx.Minus.data());
      lower = ctx.Minus.data();
    }
    double* column = J + k * ld;
    for (std::size_t i = 0; i < N; ++i) {
      const double d = rw[i] * (trial[i] - lower[i]) / width;
      if (std::isfinite(d)) {
        column[i] = d;
      } else {
        column[i] = 0.0;
        finite = false;
      }
    }
  }
  ctx.JacobianFinite = finite;
}

// The Jacobian of a polishing step at BaseParams: the model's own derivatives where they came
// with the values (entries that are not finite set to 0 in place, as ForwardJacobian writes
// them), without a copy; else central differences into J (column-major, leading dimension N).
const double* PolishJacobian(TNlinContext& ctx, double* J) {
  const TFitProblem& fp = *ctx.Problem;
  if (fp.Derivatives == nullptr || !ctx.BaseJacobianValid) {
    ForwardJacobian(ctx, J, static_cast<std::size_t>(fp.N), true);
    return J;
  }
  const std::size_t count = static_cast<std::size_t>(fp.N) * static_cast<std::size_t>(fp.P);
  double* base = ctx.BaseJacobian.data();
  bool finite = true;
  if (!AllFinite(base, count)) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!std::isfinite(base[i])) {
        base[i] = 0.0;
        finite = false;
      }
    }
  }
  ctx.JacobianFinite = finite;
  return base;
}

// The verdict at the point with residuals f and Jacobian J (column-major, leading dimension
// ld); on convergence the covariance factor is kept in the context.
TPointVerdict JudgePoint(TNlinContext& ctx, const double* J, std::size_t ld, const double* f) {
  const std::size_t N = static_cast<std::size_t>(ctx.Problem->N),
                    P = static_cast<std::size_t>(ctx.Problem->P);
  ctx.JudgedValid = false;
  if (!ctx.JacobianFinite) return TPointVerdict::NotStationary;
  std::vector<double>& jc = ctx.Qtf;
  if (ld == N) {
    ctx.Qr.Factor(J, N, P, kJacobianRankTolerance);
  } else {  // the Jacobian packed to leading dimension N first
    Room(jc, N * P);
    for (std::size_t k = 0; k < P; ++k)
      std::copy(J + k * ld, J + k * ld + N, jc.begin() + static_cast<std::ptrdiff_t>(k * N));
    ctx.Qr.Factor(jc.data(), N, P, kJacobianRankTolerance);
  }
  if (ctx.Qr.Rank < P) return TPointVerdict::NotIdentifiable;
  Room(jc, N);
  std::copy(f, f + N, jc.begin());
  ctx.Qr.ApplyQt(jc.data());
  const double inPlane = Dot(jc.data(), jc.data(), P),
               normal = Dot(jc.data() + P, jc.data() + P, N - P), ff = Dot(f, f, N);
  const bool exact = ff <= ctx.RoundingFloor || normal <= ctx.RoundingFloor;
  const double dof = static_cast<double>(std::max<std::size_t>(N - P, 1));
  if (!exact &&
      !(std::sqrt(inPlane / static_cast<double>(P)) <= kRelativeOffset * std::sqrt(normal / dof)))
    return TPointVerdict::NotStationary;
  ctx.Qr.Covariance(ctx.Covariance);
  ctx.JudgedParams = ctx.BaseParams;
  ctx.JudgedValid = true;
  return TPointVerdict::Converged;
}

// The driver's callback: residuals for iflag 1; for iflag 2 the Jacobian at the point just
// accepted (the start first), where the iteration limits and the convergence test are applied.
// A negative return stops the driver at that point.
int LmCallback(void* data, int m, int n, const double* x, double* fvec, double* fjac, int ldfjac,
               int iflag) {
  auto& ctx = *static_cast<TNlinContext*>(data);
  const std::size_t N = static_cast<std::size_t>(m), P = static_cast<std::size_t>(n);
  const std::size_t ld = static_cast<std::size_t>(ldfjac);
  if (iflag == 1) {
    EvaluateAt(ctx, x);
    WriteResiduals(ctx, fvec);
    return 0;
  }
  if (iflag != 2) return 0;
  EvaluateAt(ctx, x);
  ForwardJacobian(ctx, fjac, ld);
  const double cost = Dot(fvec, fvec, N);
  auto stop = [&](TLmStop why) {
    ctx.Stop = why;
    return -1;
  };
  auto verdict = [&] { return JudgePoint(ctx, fjac, ld, fvec); };
  if (cost <= ctx.RoundingFloor) {
    const TPointVerdict v = verdict();
    if (v != TPointVerdict::NotStationary)
      return stop(v == TPointVerdict::Converged ? TLmStop::Converged : TLmStop::NotIdentifiable);
  }
  if (ctx.Iterations > 0) {
    const double decrease = ctx.Cost - cost;
    const bool stalled = decrease <= ctx.Tol * std::max(ctx.Cost, 1e-300);
    // An iteration that lowers the RSS by less than 1000 Tolerance (at most sqrt(Tolerance))
    // of itself makes no headway: quadratic convergence passes such steps within one or two
    // iterations, a drift along a valley towards parameters at infinity keeps making them.
    const bool noHeadway = decrease <= ctx.Headway * std::max(ctx.Cost, 1e-300);
    ctx.Unchanged = noHeadway ? ctx.Unchanged + 1 : 0;
    // A step that no longer lowers the RSS ends the fit only where the convergence test holds.
    if (stalled || ctx.Unchanged >= ctx.MaxUnchanged) {
      const TPointVerdict v = verdict();
      if (v == TPointVerdict::Converged) return stop(TLmStop::Converged);
      if (ctx.Unchanged >= ctx.MaxUnchanged)
        return stop(v == TPointVerdict::NotIdentifiable ? TLmStop::NotIdentifiable
                                                        : TLmStop::Unchanged);
    }
  }
  ctx.Cost = cost;
  if (ctx.Iterations >= ctx.MaxIterations) return stop(TLmStop::MaxIterations);
  ++ctx.Iterations;
  if (ctx.Scaling == TLmScaling::Marquardt) {
    for (std::size_t k = 0; k < P; ++k) {
      const double* column = fjac + k * ld;
      double jj = 0.0;
      for (std::size_t i = 0; i < N; ++i) jj += column[i] * column[i];
      ctx.Diag[k] = jj > 0.0 ? std::sqrt(jj) : 1.0;
    }
  }
  return 0;
}

struct TNlinOutcome {
  bool Converged = false;
  int Iterations = 0;
  double Cost = 0.0;
  std::vector<double> Params;
  std::vector<double> Covariance;
  std::string Message;
  // Stopped by the iteration limit: the point reached and its RSS, to go on from.
  bool AtIterationLimit = false;
  std::vector<double> LastParams;
  double LastCost = 0.0;
};

double WeightedCost(const TFitProblem& fp, const std::vector<double>& p,
                    const std::vector<double>& y, const std::vector<double>& w) {
  double s = 0.0;
  double* values = fp.Scratch.data();
  fp.EvalAll(p.data(), values);
  for (int i = 0; i < fp.N; ++i) {
    const double v = values[i];
    if (!std::isfinite(v)) return NaN();
    const double r = y[static_cast<std::size_t>(i)] - v;
    s += w[static_cast<std::size_t>(i)] * r * r;
  }
  return s;
}

// The parameters that enter the model linearly while the others are held at Start, with the
// model's offset (those parameters at 0) and basis (each at its magnitude, the offset taken off).
// The model is linear in a set of parameters when the model at zero and at the start's magnitude
// of each parameter of the set predicts it at two probe vectors of that magnitude (arctan(b/x) is
// nearly linear in b at b = 1 but not at the b = -1000 of the start); a column that vanishes
// everywhere gives no verdict.
class TLinearPart {
 public:
  explicit TLinearPart(const std::vector<double>& start) : FStart(start), FMagnitude(start.size()) {
    for (std::size_t k = 0; k < start.size(); ++k)
      FMagnitude[k] = start[k] != 0.0 && std::isfinite(start[k]) ? std::fabs(start[k]) : 1.0;
  }
  // The set is chosen at points spread over the data: the parameters linear one by one, then
  // together (a*b*x is linear in each, not in both), unless the joint test fails and the set is
  // grown one by one. Empty when no parameter is linear.
  std::vector<std::size_t> FindSet(const TFitProblem& fp) {
    const std::size_t P = static_cast<std::size_t>(fp.P);
    const bool spread = fp.N > 2 * kLinearityProbePoints;
    const TFitProblem few = spread ? SpreadPoints(fp) : TFitProblem{};
    const TFitProblem& judge = spread ? few : fp;
    std::vector<std::size_t> candidates, set;
    for (std::size_t k = 0; k < P; ++k)
      if (LinearIn(judge, {k}, true)) candidates.push_back(k);
    if (candidates.empty()) return {};
    if (LinearIn(judge, candidates, true)) return candidates;
    for (std::size_t k : candidates) {
      set.push_back(k);
      if (!LinearIn(judge, set, true)) set.pop_back();
    }
    if (set.empty() || !LinearIn(judge, set, true)) return {};
    return set;
  }

  // Offset and basis (per unit of magnitude, the basis column-major N x S) of Set at the points
  // of Q with the other parameters at Others (the start when null); with Probe, true only when
  // the model is linear in Set there.
  bool LinearIn(const TFitProblem& q, const std::vector<std::size_t>& set, bool probe,
                const std::vector<double>* others = nullptr) {
    static const double kProbe[2][6] = {{0.71, -0.43, 1.27, -0.88, 0.36, 1.91},
                                        {-1.13, 0.57, -0.29, 1.46, -0.62, 0.83}};
    TBuffers& buf = Buffers();
    const std::size_t N = static_cast<std::size_t>(q.N), S = set.size();
    for (auto* v : {&buf.Offset, &buf.Column, &buf.G})
      if (v->size() < N) v->resize(N);
    if (buf.Basis.size() < N * S) buf.Basis.resize(N * S);
    FOthers = others ? others : &FStart;
    FC.assign(S, 0.0);
    if (!ValuesAt(q, set, buf.Offset.data())) return false;
    for (std::size_t j = 0; j < S; ++j) {
      std::fill(FC.begin(), FC.end(), 0.0);
      FC[j] = 1.0;
      if (!ValuesAt(q, set, buf.Column.data())) return false;
      bool moves = false;
      for (std::size_t i = 0; i < N; ++i) {
        buf.Basis[j * N + i] = buf.Column[i] - buf.Offset[i];
        moves = moves || buf.Basis[j * N + i] != 0.0;
      }
      if (!moves) return false;
    }
    if (!probe) return true;
    for (const auto& row : kProbe) {
      for (std::size_t j = 0; j < S; ++j)
        FC[j] = row[j % 6] * (1.0 + 0.1 * static_cast<double>(j / 6));
      if (!ValuesAt(q, set, buf.G.data())) return false;
      for (std::size_t i = 0; i < N; ++i) {
        double pred = buf.Offset[i], scale = std::fabs(buf.Offset[i]) + std::fabs(buf.G[i]);
        for (std::size_t j = 0; j < S; ++j) {
          const double t = FC[j] * buf.Basis[j * N + i];
          pred += t;
          scale += std::fabs(t);
        }
        if (!(std::fabs(pred - buf.G[i]) <= 1e-9 * scale)) return false;
      }
    }
    return true;
  }

  // After LinearIn on the points of Q (values QY, weights QW): the parameters of Set solved by
  // weighted least squares (rows scaled by sqrt(w), double precision: a start needs no more)
  // into Out, the others as LinearIn had them. False when the design is rank-deficient.
  bool Solve(const TFitProblem& q, const std::vector<double>& qy, const std::vector<double>& qw,
             const std::vector<std::size_t>& set, std::vector<double>& out) {
    TBuffers& buf = Buffers();
    const std::size_t N = static_cast<std::size_t>(q.N), S = set.size();
    if (buf.Target.size() < N) buf.Target.resize(N);
    if (UnitWeights(qw.data(), N)) {
      for (std::size_t i = 0; i < N; ++i) buf.Target[i] = qy[i] - buf.Offset[i];
    } else {
      for (std::size_t i = 0; i < N; ++i) {
        const double rw = std::sqrt(qw[i]);
        buf.Target[i] = rw * (qy[i] - buf.Offset[i]);
        for (std::size_t j = 0; j < S; ++j) buf.Basis[j * N + i] *= rw;
      }
    }
    if (!StartLeastSquares(buf.Basis, buf.Target, N, S, buf.Coef)) return false;
    out = *FOthers;
    for (std::size_t j = 0; j < S; ++j) out[set[j]] = buf.Coef[j] * FMagnitude[set[j]];
    return true;
  }

  // After Solve: the weighted RSS of the solved parameters from the design (exact where the
  // model is linear in Set), without a pass of the model.
  double SolvedCost(std::size_t n, std::size_t S) const {
    const TBuffers& buf = Buffers();
    double cost = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      double r = buf.Target[i];
      for (std::size_t j = 0; j < S; ++j) r -= buf.Basis[j * n + i] * buf.Coef[j];
      cost += r * r;
    }
    return cost;
  }

 private:
  // The model at the points of Q with the parameters of Set at FC times their magnitudes.
  bool ValuesAt(const TFitProblem& q, const std::vector<std::size_t>& set, double* values) {
    FP = *FOthers;
    for (std::size_t j = 0; j < set.size(); ++j) FP[set[j]] = FC[j] * FMagnitude[set[j]];
    q.EvalAll(FP.data(), values);
    return AllFinite(values, static_cast<std::size_t>(q.N));
  }

  const std::vector<double>& FStart;
  const std::vector<double>* FOthers = nullptr;
  std::vector<double> FMagnitude, FC, FP;
  // Kept between calls and only grown: no pass over the data allocates. The methods bind them
  // once (each use of a thread_local object goes through its initialisation check).
  struct TBuffers {
    std::vector<double> Offset, Column, G, Basis, Target, Coef;
  };
  static TBuffers& Buffers() {
    thread_local TBuffers buffers;
    return buffers;
  }
};

// The start with the parameters that enter the model linearly, the others held at their start
// values, set by weighted linear least squares (as variable projection does at each step): a
// start whose scale is far off (b1 = 1 where the data are of order 100) otherwise sends the
// trust region along the other parameters, towards a plateau or a long valley. False when no
// parameter is linear, the solve fails, or the solved start lowers the RSS by less than half
// (the linear parameters were about right: the start would only be repeated).
bool ConditionallyLinearStart(const TFitProblem& fp, const std::vector<double>& y,
                              const std::vector<double>& w, const std::vector<double>& start,
                              std::vector<double>& out) {
  TLinearPart part(start);
  // The set found at spread points has its design made over all points; the RSS of the solved
  // start decides below whether it is used, so a set that is linear at the spread points only
  // costs nothing but the solve.
  const std::vector<std::size_t> set = part.FindSet(fp);
  if (set.empty()) return false;
  if (!part.LinearIn(fp, set, fp.N <= 2 * kLinearityProbePoints)) return false;
  if (!part.Solve(fp, y, w, set, out)) return false;
  const double before = WeightedCost(fp, start, y, w), after = WeightedCost(fp, out, y, w);
  return std::isfinite(after) && (!std::isfinite(before) || after < 0.5 * before);
}

// The roles of the parameters that the grid starts below give their values by. Shifted: the
// 0-based variable that a parameter shifts, written next to it as x - p, x + p, p - x or p + x
// outside products and powers (the centre of a peak, the origin of a curve), or -1. Periodic: the
// parameter stands in the argument of sin, cos or tan, as a divisor (a period, sin(x/p)) or
// otherwise (an angular frequency, sin(p*x)).
enum class TPeriodic { None, Frequency, Period };
struct TParameterRoles {
  std::vector<int> Shifted;
  std::vector<TPeriodic> Periodic;
};

TParameterRoles ParameterRoles(const std::string& text, const std::vector<std::string>& names,
                               int variableCount) {
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (IsIdentStart(c)) {
      std::size_t j = i;
      while (j < text.size() && IsIdentChar(text[j])) ++j;
      tokens.push_back(Lower(text.substr(i, j - i)));
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      std::size_t j = i;
      while (j < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '.' ||
              ((text[j] == '+' || text[j] == '-') && (text[j - 1] == 'e' || text[j - 1] == 'E'))))
        ++j;
      tokens.push_back("0");
      i = j;
    } else {
      tokens.push_back(std::string(1, c));
      ++i;
    }
  }
  auto variable = [&](std::size_t t) {
    const std::string& s = tokens[t];
    if (variableCount == 1) return s == "x" ? 0 : -1;
    if (s.size() < 2 || s[0] != 'x' || s.size() > 4) return -1;
    if (!std::all_of(s.begin() + 1, s.end(),
                     [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; }))
      return -1;
    const int k = std::stoi(s.substr(1));
    return k >= 1 && k <= variableCount ? k - 1 : -1;
  };
  auto tight = [&](std::ptrdiff_t t) {  // a product, quotient or power binds the operand
    if (t < 0 || t >= static_cast<std::ptrdiff_t>(tokens.size())) return false;
    const std::string& s = tokens[static_cast<std::size_t>(t)];
    return s == "*" || s == "/" || s == "^";
  };
  auto sum = [&](std::size_t t) { return tokens[t] == "+" || tokens[t] == "-"; };
  TParameterRoles roles;
  roles.Shifted.assign(names.size(), -1);
  roles.Periodic.assign(names.size(), TPeriodic::None);
  // Per token the number of open arguments of sin, cos or tan around it.
  std::vector<int> inTrig(tokens.size(), 0);
  std::vector<bool> open;  // per open parenthesis: the argument of sin, cos or tan
  int depth = 0;
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    if (tokens[t] == "(") {
      const bool trig =
          t > 0 && (tokens[t - 1] == "sin" || tokens[t - 1] == "cos" || tokens[t - 1] == "tan");
      open.push_back(trig);
      depth += trig ? 1 : 0;
    } else if (tokens[t] == ")" && !open.empty()) {
      depth -= open.back() ? 1 : 0;
      open.pop_back();
    }
    inTrig[t] = depth;
  }
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string name = Lower(names[k]);
    for (std::size_t t = 0; t < tokens.size(); ++t) {
      if (tokens[t] != name) continue;
      if (inTrig[t] > 0 && roles.Periodic[k] == TPeriodic::None)
        roles.Periodic[k] =
            t > 0 && tokens[t - 1] == "/" ? TPeriodic::Period : TPeriodic::Frequency;
      const std::ptrdiff_t s = static_cast<std::ptrdiff_t>(t);
      if (roles.Shifted[k] >= 0 || tight(s - 1) || tight(s + 1)) continue;
      // x - p or x + p: the variable two tokens before, itself not bound to a product.
      if (t >= 2 && sum(t - 1) && variable(t - 2) >= 0 && !tight(s - 3))
        roles.Shifted[k] = variable(t - 2);
      // p - x or p + x.
      else if (t + 2 < tokens.size() && sum(t + 1) && variable(t + 2) >= 0 && !tight(s + 3))
        roles.Shifted[k] = variable(t + 2);
    }
  }
  return roles;
}

// Grid starts: the parameters that do not enter the model linearly take values on a coarse
// grid, and at each grid point the linear ones are solved for by least squares (variable
// projection) on at most kGridPoints points spread over the data; the grid's local minima of
// the lowest RSS (at most kGridStarts, none in the basin of a minimum already found) are the
// starts. Every such parameter takes powers of sqrt(10) from a tenth of the smaller to ten times
// the larger of the data's largest |x| and its reciprocal, of both signs unless the model does
// not change with the sign; a shift of a variable also 8 values spread over the variable's
// range, a frequency or period the cycles over it. Up to kFullGrid points the grid is searched
// whole; beyond, the best of kGridSamples drawn points are improved one parameter at a time over
// its grid values.
constexpr std::size_t kGridMaxDimensions = 6;
constexpr std::size_t kFullGrid = 2048;
constexpr int kGridSamples = 512;
constexpr std::size_t kGridSeeds = 6;
constexpr std::size_t kGridStarts = 3;
constexpr int kGridPoints = 128;
constexpr int kGridCycles = 32;

std::vector<std::vector<double>> ProjectedGridStarts(const TFitProblem& data,
                                                     const std::vector<double>& dataY,
                                                     const std::vector<double>& dataW,
                                                     const TParameterRoles& roles,
                                                     const std::vector<TNlinOutcome>& minima) {
  const std::vector<int>& shifted = roles.Shifted;
  // A coarse grid needs no more than kGridPoints points spread over the data.
  TFitProblem sub;
  std::vector<double> subY, subW;
  if (data.N > kGridPoints) {
    sub.Model = data.Model;
    sub.Derivatives = data.Derivatives;
    sub.N = kGridPoints;
    sub.P = data.P;
    sub.V = data.V;
    for (int j = 0; j < kGridPoints; ++j) {
      const int i = static_cast<int>(static_cast<long long>(j) * (data.N - 1) / (kGridPoints - 1));
      const double* x = data.Point(i);
      sub.XRowMajor.insert(sub.XRowMajor.end(), x, x + data.V);
      subY.push_back(dataY[static_cast<std::size_t>(i)]);
      subW.push_back(dataW[static_cast<std::size_t>(i)]);
    }
    sub.Scratch.resize(static_cast<std::size_t>(kGridPoints));
  }
  const bool spread = data.N > kGridPoints;
  const TFitProblem& q = spread ? sub : data;
  const std::vector<double>&qy = spread ? subY : dataY, &qw = spread ? subW : dataW;
  const std::size_t P = static_cast<std::size_t>(q.P), V = static_cast<std::size_t>(q.V);
  const std::vector<double> ones(P, 1.0);
  TLinearPart part(ones);
  const std::vector<std::size_t> linear = part.FindSet(q);
  if (linear.empty() || linear.size() == P) return {};
  std::vector<std::size_t> others;
  for (std::size_t k = 0; k < P; ++k)
    if (std::find(linear.begin(), linear.end(), k) == linear.end()) others.push_back(k);
  if (others.size() > kGridMaxDimensions) return {};
  // The data's ranges.
  std::vector<double> lo(V, std::numeric_limits<double>::infinity()), hi(V, -lo[0]);
  double largest = 0.0;
  for (int i = 0; i < q.N; ++i)
    for (std::size_t v = 0; v < V; ++v) {
      const double x = q.Point(i)[v];
      lo[v] = std::min(lo[v], x);
      hi[v] = std::max(hi[v], x);
      largest = std::max(largest, std::fabs(x));
    }
  if (!(largest > 0.0 && std::isfinite(largest))) largest = 1.0;
  const double low = 0.1 * std::min(largest, 1.0 / largest),
               high = 10.0 * std::max(largest, 1.0 / largest);
  std::vector<double> magnitudes;
  for (int e = static_cast<int>(std::floor(2.0 * std::log10(low)));
       e <= static_cast<int>(std::ceil(2.0 * std::log10(high))); ++e)
    magnitudes.push_back(std::pow(10.0, 0.5 * e));
  // Whether the model keeps its values when parameter k changes sign (others at 1).
  const TFitProblem few = q.N > 2 * kLinearityProbePoints ? SpreadPoints(q) : TFitProblem{};
  const TFitProblem& probe = q.N > 2 * kLinearityProbePoints ? few : q;
  std::vector<double> a(static_cast<std::size_t>(probe.N)), b(a.size());
  probe.EvalAll(ones.data(), a.data());
  std::vector<std::vector<double>> grid;
  for (std::size_t k : others) {
    std::vector<double> values;
    const int v = shifted[k];
    if (v >= 0) {
      const std::size_t u = static_cast<std::size_t>(v);
      for (int j = 0; j < 8; ++j) values.push_back(lo[u] + (hi[u] - lo[u]) * (j + 0.5) / 8.0);
    }
    if (roles.Periodic[k] != TPeriodic::None) {
      // Half a cycle to one cycle per two points of the grid's data (at most kGridCycles) over
      // the widest range of the variables, in quarters of a cycle (a quarter drifts by a right
      // angle over the range), as an angular frequency or as a period.
      double span = 0.0;
      for (std::size_t u = 0; u < V; ++u) span = std::max(span, hi[u] - lo[u]);
      if (span > 0.0)
        for (int j = 2; j <= 4 * std::min(q.N / 2, kGridCycles); ++j) {
          const double cycles = 0.25 * j;
          values.push_back(roles.Periodic[k] == TPeriodic::Period
                               ? span / cycles
                               : 2.0 * std::numbers::pi * cycles / span);
        }
    }
    {
      std::vector<double> flipped = ones;
      flipped[k] = -1.0;
      probe.EvalAll(flipped.data(), b.data());
      bool even = true;
      for (std::size_t i = 0; i < a.size() && even; ++i)
        even = (!std::isfinite(a[i]) && !std::isfinite(b[i])) ||
               std::fabs(a[i] - b[i]) <= 1e-12 * (std::fabs(a[i]) + std::fabs(b[i]));
      for (double m : magnitudes) {
        values.push_back(m);
        if (!even) values.push_back(-m);
      }
    }
    std::sort(values.begin(), values.end());  // neighbours in the list are neighbours in value
    grid.push_back(std::move(values));
  }
  const std::size_t D = others.size();
  // The RSS at a grid point (index per dimension), the linear parameters solved; infinite where
  // the model has no finite value or the design is singular.
  std::vector<double> at(P, 1.0), solved;
  auto cost = [&](const std::vector<std::size_t>& index, std::vector<double>* params) {
    for (std::size_t d = 0; d < D; ++d) at[others[d]] = grid[d][index[d]];
    if (!part.LinearIn(q, linear, false, &at) || !part.Solve(q, qy, qw, linear, solved))
      return std::numeric_limits<double>::infinity();
    const double c = part.SolvedCost(static_cast<std::size_t>(q.N), linear.size());
    if (params) *params = solved;
    return std::isfinite(c) ? c : std::numeric_limits<double>::infinity();
  };
  // The starts come from the grid's local minima: points below their neighbours along every
  // parameter (on the whole grid), or the ends of the searches one parameter at a time (below
  // every other value of each parameter).
  std::vector<std::pair<double, std::vector<std::size_t>>> met;
  std::size_t total = 1;
  for (const auto& g : grid) total = total > kFullGrid ? total : total * g.size();
  std::vector<std::size_t> index(D, 0);
  if (total <= kFullGrid) {
    std::vector<double> costs(total);
    for (std::size_t n = 0; n < total; ++n) {
      std::size_t r = n;
      for (std::size_t d = 0; d < D; ++d) {
        index[d] = r % grid[d].size();
        r /= grid[d].size();
      }
      costs[n] = cost(index, nullptr);
    }
    for (std::size_t n = 0; n < total; ++n) {
      if (!std::isfinite(costs[n])) continue;
      bool lowest = true;
      std::size_t r = n, stride = 1;
      for (std::size_t d = 0; d < D && lowest; ++d) {
        index[d] = r % grid[d].size();
        r /= grid[d].size();
        if (index[d] > 0 && costs[n - stride] < costs[n]) lowest = false;
        if (index[d] + 1 < grid[d].size() && costs[n + stride] < costs[n]) lowest = false;
        stride *= grid[d].size();
      }
      if (lowest) met.emplace_back(costs[n], index);
    }
  } else {
    std::mt19937 draw(20261217u);
    std::vector<std::pair<double, std::vector<std::size_t>>> samples;
    for (int n = 0; n < kGridSamples; ++n) {
      for (std::size_t d = 0; d < D; ++d) index[d] = draw() % grid[d].size();
      samples.emplace_back(cost(index, nullptr), index);
    }
    std::sort(samples.begin(), samples.end());
    const std::size_t seeds = std::min(kGridSeeds, samples.size());
    for (std::size_t s = 0; s < seeds; ++s) {
      std::vector<std::size_t> here = samples[s].second;
      double best = samples[s].first;
      for (int sweep = 0; sweep < 8; ++sweep) {
        bool moved = false;
        for (std::size_t d = 0; d < D; ++d) {
          std::vector<std::size_t> trial = here;
          for (std::size_t j = 0; j < grid[d].size(); ++j) {
            if (j == here[d]) continue;
            trial[d] = j;
            const double c = cost(trial, nullptr);
            if (c < best) {
              best = c;
              here = trial;
              moved = true;
            }
          }
        }
        if (!moved) break;
      }
      met.emplace_back(best, here);
    }
  }
  std::sort(met.begin(), met.end());
  met.erase(std::unique(met.begin(), met.end()), met.end());
  // A grid point within a grid step of a minimum already found (every parameter of the grid of
  // the same sign and within a factor sqrt(10), a shift within half the spacing of its values
  // over the variable's range) lies in that minimum's basin: it is not tried.
  auto found = [&](const std::vector<std::size_t>& index) {
    return std::any_of(minima.begin(), minima.end(), [&](const TNlinOutcome& m) {
      for (std::size_t d = 0; d < D; ++d) {
        const double g = grid[d][index[d]], v = m.Params[others[d]];
        const int u = shifted[others[d]];
        const bool near =
            u >= 0 ? std::fabs(g - v) <=
                         (hi[static_cast<std::size_t>(u)] - lo[static_cast<std::size_t>(u)]) / 16.0
                   : g * v > 0.0 && std::fabs(std::log(g / v)) <= 0.5 * std::log(10.0);
        if (!near) return false;
      }
      return true;
    });
  };
  std::vector<std::vector<double>> starts;
  for (const auto& m : met) {
    if (starts.size() == kGridStarts || !std::isfinite(m.first)) break;
    if (found(m.second)) continue;
    std::vector<double> p;
    if (std::isfinite(cost(m.second, &p))) starts.push_back(std::move(p));
  }
  return starts;
}

// The Gauss-Newton polish of a converged point (see RunLevenbergMarquardt): none, the polish
// alone from a point found converged before, the driver and then the polish, or Gauss-Newton
// alone from a point near a minimum (a minimum of a subset of the data), whose steps are taken
// before the test holds and which counts only when it ends at a point that passes it.
enum class TLmPolish { None, Only, After, Approach };

// Levenberg-Marquardt by MINPACK's lmder (QR of the Jacobian, trust region on the scaled step).
// Tolerance is its relative RSS and step tolerance; MaxIterations bounds the accepted steps and
// MaxUnchangedIterations the steps without headway. Any stop counts as convergence only where
// the convergence test holds.
TNlinOutcome RunLevenbergMarquardt(const TFitProblem& fp, const std::vector<double>& y,
                                   const std::vector<double>& w, const std::vector<double>& start,
                                   TLmScaling scaling, int maxIterations, int maxUnchanged,
                                   double tolerance, TLmPolish polish) {
  TNlinOutcome out;
  const std::size_t N = static_cast<std::size_t>(fp.N), P = static_cast<std::size_t>(fp.P);
  thread_local TNlinContext context;
  TNlinContext& ctx = context;
  ctx.Reset(fp, y);
  ctx.UnitRows = UnitWeights(w.data(), N);
  if (ctx.UnitRows)
    std::fill(ctx.RootW.begin(), ctx.RootW.begin() + static_cast<std::ptrdiff_t>(N), 1.0);
  else
    for (std::size_t i = 0; i < N; ++i) ctx.RootW[i] = std::sqrt(w[i]);
  std::vector<double>& x = ctx.X;
  x.assign(start.begin(), start.end());
  std::vector<double>&fvec = ctx.Fvec, &fjac = ctx.Fjac, &diag = ctx.DiagValues,
  &qtf = ctx.QtfDriver, &wa1 = ctx.Wa1, &wa2 = ctx.Wa2, &wa3 = ctx.Wa3, &wa4 = ctx.Wa4;
  std::vector<int>& ipvt = ctx.Ipvt;
  EvaluateAt(ctx, x.data());
  WriteResiduals(ctx, fvec.data());
  const double cost = Dot(fvec.data(), fvec.data(), N);
  if (!(cost < 1e150)) {
    out.Message = "Model cannot be evaluated at the data with the initial parameter values";
    return out;
  }
  const double tol = std::max(tolerance, 1e-15);
  ctx.RoundingFloor = RoundingFloor(y, w);
  ctx.Headway = std::min(1e3 * tol, std::sqrt(tol));
  ctx.Tol = tol;
  ctx.MaxIterations = std::max(maxIterations, 0);
  ctx.MaxUnchanged = std::max(maxUnchanged, 1);
  ctx.Scaling = scaling;
  ctx.Diag = diag.data();
  // Rejected trial steps cost one evaluation each; the trust region shrinks by at least a
  // tenth with each, so a few dozen per iteration end in the step tolerance.
  const long maxfev =
      std::min<long>(100L * (ctx.MaxIterations + 1), std::numeric_limits<int>::max());
  const std::string notConverged = "Did not converge: ";
  // A polish starts from a point found converged: its Gauss-Newton steps below test each point
  // themselves, the driver is not run again.
  if (polish == TLmPolish::Only || polish == TLmPolish::Approach) {
    out.Converged = true;
  } else {
    const int mode = scaling == TLmScaling::More ? 1 : 2;
    int nfev = 0, njev = 0;
    const int m = static_cast<int>(N), n = static_cast<int>(P);
    const int info = lmder(&LmCallback, &ctx, m, n, x.data(), fvec.data(), fjac.data(), m, tol, tol,
                           0.0, static_cast<int>(maxfev), diag.data(), mode, 100.0, 0, &nfev, &njev,
                           ipvt.data(), qtf.data(), wa1.data(), wa2.data(), wa3.data(), wa4.data());
    out.Iterations = std::max(ctx.Iterations, 1);
    if (info < 0) {
      switch (ctx.Stop) {
        case TLmStop::Converged:
          out.Converged = true;
          break;
        case TLmStop::Unchanged:
          out.Message = notConverged + "the RSS hardly changed in " +
                        std::to_string(ctx.Unchanged) + " iterations away from a minimum";
          break;
        case TLmStop::NotIdentifiable:
          out.Message = kNotIdentifiable;
          break;
        default:
          out.Message = "Maximum number of iterations exceeded";
          out.AtIterationLimit = ctx.Stop == TLmStop::MaxIterations;
          out.LastParams = x;
          out.LastCost = ctx.Cost;
          break;
      }
    } else if (info == 0) {
      out.Message = "Fitting failed: improper input parameters";
    } else if (info == 5) {
      out.Message = "Maximum number of iterations exceeded";
    } else {
      // The driver's own tests (small relative reduction, small step, tolerances at rounding
      // level): a step damped to nothing far from the minimum must not pass for convergence.
      EvaluateAt(ctx, x.data());
      WriteResiduals(ctx, fvec.data());
      ForwardJacobian(ctx, fjac.data(), N);
      switch (JudgePoint(ctx, fjac.data(), N, fvec.data())) {
        case TPointVerdict::Converged:
          out.Converged = true;
          break;
        case TPointVerdict::NotIdentifiable:
          out.Message = kNotIdentifiable;
          break;
        case TPointVerdict::NotStationary:
          out.Message = notConverged + "no step lowers the RSS, away from a minimum";
          break;
      }
    }
  }
  if (out.Converged && polish != TLmPolish::None) {
    // Gauss-Newton steps on an exact Jacobian (the model's derivatives, else central
    // differences) polish the point, to a relative change of the parameters of 1e-12: a flat
    // valley (parameters the data hardly fix) leaves the trust-region iteration, stopped by its
    // relative reduction, a few digits short. A step is taken only from a point whose Jacobian
    // passes the test. A fit stopped at the rounding level of the data is polished too: data
    // given to their last digit (Lanczos1) still fix the parameters below it.
    EvaluateAt(ctx, x.data());
    WriteResiduals(ctx, fvec.data());
    double here = Dot(fvec.data(), fvec.data(), N);
    std::vector<double>&step = ctx.Step, &trial = ctx.Trial, &keptCovariance = ctx.KeptCovariance;
    keptCovariance = ctx.Covariance;
    double lastSize = std::numeric_limits<double>::infinity();
    bool judged = false;      // a point of the polish passed the convergence test
    bool lastPassed = false;  // the last point judged passed it
    for (int pass = 0; pass < 100 && here > 0.0; ++pass) {
      // The model values and residuals at x are those of the last evaluation (above, or the
      // step accepted below).
      // The point the driver's run ended on was judged there: its factors still hold.
      if (!ctx.JudgedHere(x.data())) {
        const TPointVerdict v = JudgePoint(ctx, PolishJacobian(ctx, fjac.data()), N, fvec.data());
        lastPassed = v == TPointVerdict::Converged;
        // On the approach a point of full rank short of the test still gives its step.
        if (!lastPassed && !(polish == TLmPolish::Approach && v == TPointVerdict::NotStationary))
          break;
      } else {
        lastPassed = true;
      }
      if (lastPassed) {
        judged = true;
        keptCovariance = ctx.Covariance;
      }
      ctx.Qr.Solve(ctx.Qtf.data(), step.data());
      for (std::size_t k = 0; k < P; ++k) trial[k] = x[k] - step[k];
      EvaluateAt(ctx, trial.data());
      WriteResiduals(ctx, fvec.data());
      const double there = Dot(fvec.data(), fvec.data(), N);
      // Near the minimum the RSS changes by less than its own rounding: a step that keeps
      // the RSS to 1e-12 and is shorter than the previous one (the iteration contracts) counts.
      // With residuals that are not small Gauss-Newton contracts linearly (ENSO: 0.64 a step).
      double size = 0.0;
      for (std::size_t k = 0; k < P; ++k)
        size = std::max(size, std::fabs(step[k]) / std::max(std::fabs(x[k]), 1e-300));
      const bool lower = there < here;
      if (!(lower || (there <= here * (1.0 + 1e-12) && size < 0.9 * lastSize))) break;
      lastSize = size;
      x = trial;
      here = std::min(here, there);
      if (size <= 1e-12) break;
    }
    ctx.Covariance = std::move(keptCovariance);
    // Nothing to keep from a polish alone whose first point fails the test (the caller keeps
    // its fit); after the driver the point it found converged stands.
    if ((!judged && polish == TLmPolish::Only) || (!lastPassed && polish == TLmPolish::Approach)) {
      out.Converged = false;
      out.Message = notConverged + "the polishing steps found no stationary point";
    }
  }
  if (out.Converged) {
    out.Params = x;
    // The RSS from the model values at x, mostly those of the last evaluation.
    EvaluateAt(ctx, x.data());
    out.Cost = 0.0;
    for (std::size_t i = 0; i < N && std::isfinite(out.Cost); ++i) {
      const double v = ctx.Base[i];
      out.Cost = std::isfinite(v) ? out.Cost + w[i] * (y[i] - v) * (y[i] - v) : NaN();
    }
    if (!std::isfinite(out.Cost)) {
      out.Converged = false;
      out.Message = "Model cannot be evaluated at the data with the fitted parameter values";
    } else {
      out.Covariance = std::move(ctx.Covariance);
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TNonlinearRegression

TNonlinearRegression::TNonlinearRegression(int independentVariableCount)
    : FVariableCount(std::max(1, independentVariableCount)) {
  SilenceGsl();
}

TNonlinearRegression::~TNonlinearRegression() = default;

void TNonlinearRegression::SetModelDefinition(const std::string& equation) {
  std::string rhs = equation;
  const std::size_t eq = rhs.find('=');
  if (eq != std::string::npos && Lower(Trim(rhs.substr(0, eq))) == "y") rhs = rhs.substr(eq + 1);
  rhs = Trim(rhs);
  if (rhs.empty()) throw ERegressionError("Model definition error, empty equation");
  const std::string prepared = RewriteUnaryMinus(ReplaceFunctionName(rhs, "log", "ln"));
  auto model = std::make_unique<TRegressionModel>(prepared, FVariableCount);
  FModel = std::move(model);
  FEquation = equation;
  FModelID = 0;
  FParameters.FItems.clear();
  for (const auto& name : FModel->ParamNames()) {
    TRegressionParameter p;
    p.Name = name;
    FParameters.FItems.push_back(p);
  }
  ResetResults();
}

void TNonlinearRegression::SetPredefinedModel(int modelID, const std::string& catalogueEquation) {
  if (modelID < 1) throw ERegressionError("Invalid model number " + std::to_string(modelID));
  std::string text = catalogueEquation;
  if (FVariableCount == 1 && modelID == 65) text = ReplaceFunctionName(text, "sqr", "sqrt");
  SetModelDefinition(text);
  FModelID = modelID;
}

void TNonlinearRegression::ResetResults() {
  FSolved = false;
  FErrorMessage.clear();
  FIterations = 0;
  FDataPointCount = 0;
  FStandardError = FResidualSum = FResidualAverage = FRSS = FR2 = FRa2 = 0.0;
  FFitData.Clear();
  FFitted.clear();
}

namespace {
thread_local TFitProblem* tProblem = nullptr;
}

double RegressionMemoryBudget() {
  // The memory of the computer is read once (each fit asks for it, a system call each time).
  static const double budget = [] {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    const double physical =
        pages > 0 && size > 0 ? static_cast<double>(pages) * static_cast<double>(size) : 0.0;
    return std::max(physical / 2.0, 1e9);
  }();
  return budget;
}

double TNonlinearRegression::MemoryNeed(std::int64_t points, bool hasSD) const {
  const double N = static_cast<double>(std::max<std::int64_t>(points, 0));
  const double P = FModel ? FModel->ParamCount() : 0, V = FVariableCount;
  const double kept = FModel && FModel->Derivatives()
                          ? static_cast<double>(FModel->Derivatives()->PreparedArrayCount())
                          : 0.0;
  // Per point, in doubles: the points (and their copy in the fit data), y, SD, weights, the
  // model's kept terms, the driver's and the convergence test's vectors and Jacobians, the
  // linearised and the conditionally linear starts, the fitted values and residuals; in long
  // doubles the design of a linear solve and its factorisation. Measured peaks of the heap are
  // about half of this (a*x^b: 168 bytes a point against 368).
  const double doubles = N * (2.0 * V + kept + 16.0 + 6.0 * P + (hasSD ? 2.0 : 0.0));
  const double longDoubles = N * (3.0 + 2.0 * P);
  // Beyond the points: the model, its parser and the buffers of a few values.
  constexpr double kFixed = 16e6;
  return kFixed + doubles * sizeof(double) + longDoubles * sizeof(long double);
}

void TNonlinearRegression::Solve(const TRegressionDataCollection& data) {
  if (!FModel) throw ERegressionError("No model defined");
  ResetResults();
  try {
    SolveData(data);
  } catch (const std::bad_alloc&) {
    // The solve's own arrays are freed on the way out (the buffers a thread keeps between
    // fits stay with it); the fit reports why it stopped.
    tProblem = nullptr;
    ResetResults();
    const TRegressionDataSeries* ys = data.FindLabel("Y");
    FErrorMessage = "Not enough memory for the fit of " + std::to_string(ys ? ys->Count() : 0) +
                    " points. Fit fewer points.";
  }
}

void TNonlinearRegression::SolveData(const TRegressionDataCollection& data) {
  auto fail = [&](const std::string& message) {
    FSolved = false;
    FErrorMessage = message;
  };
  // Gather the data.
  std::vector<const TRegressionDataSeries*> xs;
  if (FVariableCount == 1) {
    xs.push_back(data.FindLabel("X"));
  } else {
    for (int k = 1; k <= FVariableCount; ++k) xs.push_back(data.FindLabel("X" + std::to_string(k)));
  }
  const TRegressionDataSeries* ys = data.FindLabel("Y");
  const TRegressionDataSeries* sds = data.FindLabel("SD");
  for (std::size_t k = 0; k < xs.size(); ++k)
    if (xs[k] == nullptr)
      return fail("Data series of the independent variable " + std::to_string(k + 1) + " missing");
  if (ys == nullptr) return fail("Data series Y missing");
  const int N = ys->Count();
  for (auto* s : xs)
    if (s->Count() != N) return fail("Number of x-values and y-values are not identical");
  if (sds && sds->Count() != N)
    return fail("Number of standard deviations and y-values are not identical");
  const int P = FModel->ParamCount();
  if (N <= P)
    return fail("Number of data points (" + std::to_string(N) +
                ") must exceed the number of parameters (" + std::to_string(P) + ")");
  const double need = MemoryNeed(N, sds != nullptr);
  if (!(need <= MemoryBudget)) {
    return fail("The fit of " + std::to_string(N) + " points needs about " +
                FloatToStrFixed(need / 1e9, 1) + " GB of memory, more than it can be given (" +
                FloatToStrFixed(MemoryBudget / 1e9, 1) + " GB). Fit fewer points.");
  }
  TFitProblem fp;
  fp.Model = FModel.get();
  fp.N = N;
  fp.P = P;
  fp.V = FVariableCount;
  fp.XRowMajor.resize(static_cast<std::size_t>(N) * static_cast<std::size_t>(FVariableCount));
  // The scratch room and the weights are the thread's, kept between solves (one solve runs on
  // a thread at a time); the other vectors become the fit's data.
  thread_local std::vector<double> tScratch, tWeights;
  struct TReturnScratch {
    std::vector<double>& Lent;
    ~TReturnScratch() { tScratch.swap(Lent); }
  } returnScratch{fp.Scratch};
  fp.Scratch.swap(tScratch);
  fp.Scratch.resize(static_cast<std::size_t>(N));
  std::vector<double>& w = tWeights;
  w.assign(static_cast<std::size_t>(N), 1.0);
  std::vector<double> y(static_cast<std::size_t>(N)), sd;
  for (int i = 0; i < N; ++i) {
    for (int k = 0; k < FVariableCount; ++k) {
      const double v = xs[static_cast<std::size_t>(k)]->Values[static_cast<std::size_t>(i)];
      if (!std::isfinite(v))
        return fail("Data point " + std::to_string(i + 1) + ": X value is not a finite number");
      fp.XRowMajor[static_cast<std::size_t>(i) * static_cast<std::size_t>(FVariableCount) +
                   static_cast<std::size_t>(k)] = v;
    }
    y[static_cast<std::size_t>(i)] = ys->Values[static_cast<std::size_t>(i)];
    if (!std::isfinite(y[static_cast<std::size_t>(i)]))
      return fail("Data point " + std::to_string(i + 1) + ": Y value is not a finite number");
  }
  if (sds) {
    sd = sds->Values;
    for (int i = 0; i < N; ++i) {
      const double s = sd[static_cast<std::size_t>(i)];
      if (!(std::isfinite(s) && s > 0.0))
        return fail("Data point " + std::to_string(i + 1) +
                    ": standard deviation must be greater than 0");
      w[static_cast<std::size_t>(i)] = 1.0 / (s * s);
    }
  }
  FDataPointCount = N;
  tProblem = &fp;
  // A model linear in its parameters is solved directly; when that fails (or the model is not
  // linear) the nonlinear solve runs, and a linear failure's reason stands if it fails too.
  bool ok = SolveLinear(y, w);
  if (!ok) {
    const std::string linearReason = FErrorMessage;
    FErrorMessage.clear();
    ok = SolveNonlinear(y, w);
    if (!ok && !linearReason.empty()) FErrorMessage = linearReason;
  }
  tProblem = nullptr;
  if (!ok) {
    if (FErrorMessage.empty()) FErrorMessage = "Fit not solved";
    FSolved = false;
    return;
  }
  FSolved = true;
  BuildFitData(data, y, sd, sds != nullptr, fp.XRowMajor);
}

bool TNonlinearRegression::SolveLinear(const std::vector<double>& y, const std::vector<double>& w) {
  const TFitProblem& fp = *tProblem;
  const std::size_t N = static_cast<std::size_t>(fp.N), P = static_cast<std::size_t>(fp.P);
  // Linearity is a property of each point: a model that is not linear in its parameters at a
  // few points spread over the data is refused without passes over all of them.
  if (!LinearAtSpreadPoints(fp)) return false;
  std::vector<double> offset, basis, coef, cov;
  if (!DirectLinearDesign(fp, offset, basis)) return false;
  std::vector<double> target(N);
  for (std::size_t i = 0; i < N; ++i) target[i] = y[i] - offset[i];
  if (!WeightedLinearLeastSquares(basis, target, w, N, P, coef, cov, FErrorMessage)) return false;
  for (std::size_t k = 0; k < P; ++k) FParameters.FItems[k].Value = coef[k];
  FIterations = 1;
  FinishStatistics(y, w, cov);
  return true;
}

bool TNonlinearRegression::SolveNonlinear(const std::vector<double>& y,
                                          const std::vector<double>& w) {
  const TFitProblem& fp = *tProblem;
  const int N = fp.N, P = fp.P;
  const bool given = std::any_of(FParameters.FItems.begin(), FParameters.FItems.end(),
                                 [](const TRegressionParameter& p) { return p.InitialGiven(); });
  std::vector<double> initial(static_cast<std::size_t>(P));
  for (int k = 0; k < P; ++k)
    initial[static_cast<std::size_t>(k)] =
        FParameters.FItems[static_cast<std::size_t>(k)].InitialValue();
  // The model's own derivatives for the Jacobians, their evaluation for the passes; the terms
  // of the data alone are kept for the points being fitted.
  struct TDerivativesInUse {
    TFitProblem& Problem;
    ~TDerivativesInUse() {
      if (Problem.Derivatives) Problem.Derivatives->Release();
      Problem.Derivatives = nullptr;
    }
  } derivativesInUse{*tProblem};
  tProblem->Derivatives = VerifiedDerivatives(fp, initial);
  // Linearised starts: ln Y, 1/Y or X/Y linear in the parameters or in their logarithms.
  const std::vector<TTransform> transforms =
      FVariableCount == 1
          ? std::vector<TTransform>{TTransform::Log, TTransform::Reciprocal, TTransform::XOverY}
          : std::vector<TTransform>{TTransform::Log, TTransform::Reciprocal};
  const unsigned maskCount = P <= 4 ? (1u << P) : 1u;
  // Buffers of the linearised starts, kept between starts and fits.
  thread_local std::vector<double> tTy, tTarget, tOffset, tBasis, tColumns;
  std::vector<double>&ty = tTy, &target = tTarget, &offset = tOffset, &basis = tBasis,
  &columns = tColumns;
  std::string firstMessage;
  // From each start More's scaling first; where it stops short, Marquardt's. More's keeps the
  // largest column norm of the Jacobian ever met, so a start far off (x^(b*x) at b = 1 reaches
  // 1e10) can damp a parameter for good; Marquardt's follows the current point but drifts more
  // readily along flat valleys (a Gaussian's width running off to infinity).
  // Once a start has converged, a further one first gets as many iterations as that fit took
  // (at least kScoutIterations): it goes on only when it has by then come below that fit's RSS,
  // else it is dropped (it runs, at best, into the same minimum or a worse one).
  constexpr int kScoutIterations = 5;
  const TParameterRoles roles =
      ParameterRoles(FModel->Text(), FModel->ParamNames(), FVariableCount);
  // Every start there is, on the points of Q (values QY, weights QW): the converged fit of the
  // smallest RSS, and every converged fit into Minima. A fit at the rounding level of the data
  // ends the search.
  auto search = [&](const TFitProblem& q, const std::vector<double>& qy,
                    const std::vector<double>& qw, std::vector<TNlinOutcome>& minima) {
    const int M = q.N;
    if (q.Derivatives) q.Derivatives->Prepare(q.XRowMajor.data(), static_cast<std::size_t>(M));
    // A few points spread over the data decide first whether a transform can be linear at all.
    const bool probeFew = M > 2 * kLinearityProbePoints;
    const TFitProblem few = probeFew ? SpreadPoints(q) : TFitProblem{};
    TFewValues fewValues;
    auto linearisedStart = [&](TTransform t, std::vector<double>& p) {
      ty.resize(static_cast<std::size_t>(M));
      for (int i = 0; i < M; ++i) {
        ty[static_cast<std::size_t>(i)] =
            ApplyTransform(t, qy[static_cast<std::size_t>(i)], q.Point(i)[0]);
        if (!std::isfinite(ty[static_cast<std::size_t>(i)])) return false;
      }
      target.resize(static_cast<std::size_t>(M));
      std::vector<double> coef;
      // The form is looked for at parameters of order 1 and, where the model vanishes or
      // overflows there (exp(-a*x^2) at x near 450), at smaller ones.
      for (unsigned trial = 0; trial < 3 * maskCount; ++trial) {
        const unsigned mask = trial % maskCount;
        const double h = trial < maskCount ? 1.0 : (trial < 2 * maskCount ? 1e-3 : 1e-6);
        if (probeFew && !LinearForm(few, t, mask, h, offset, basis, true, &fewValues)) continue;
        if (!LinearForm(q, t, mask, h, offset, basis, !probeFew)) continue;
        if (columns.size() < static_cast<std::size_t>(M) * static_cast<std::size_t>(P))
          columns.resize(static_cast<std::size_t>(M) * static_cast<std::size_t>(P));
        for (int i = 0; i < M; ++i) {
          target[static_cast<std::size_t>(i)] =
              ty[static_cast<std::size_t>(i)] - offset[static_cast<std::size_t>(i)];
          for (int k = 0; k < P; ++k)
            columns[static_cast<std::size_t>(k) * static_cast<std::size_t>(M) +
                    static_cast<std::size_t>(i)] =
                basis[static_cast<std::size_t>(i) * static_cast<std::size_t>(P) +
                      static_cast<std::size_t>(k)];
        }
        if (!StartLeastSquares(columns, target, static_cast<std::size_t>(M),
                               static_cast<std::size_t>(P), coef))
          continue;
        p.assign(static_cast<std::size_t>(P), 0.0);
        ParamsFromQ(coef, mask, p);
        return std::isfinite(WeightedCost(q, p, qy, qw));
      }
      return false;
    };
    const double exactLevel = RoundingFloor(qy, qw);
    TNlinOutcome best;
    auto tryStart = [&](const std::vector<double>& start) {
      for (TLmScaling scaling : {TLmScaling::More, TLmScaling::Marquardt}) {
        const int scout =
            best.Converged ? std::max(best.Iterations, kScoutIterations) : MaxIterations;
        const int cap = std::min(MaxIterations, scout);
        TNlinOutcome o = RunLevenbergMarquardt(q, qy, qw, start, scaling, cap,
                                               MaxUnchangedIterations, Tolerance, TLmPolish::None);
        if (!o.Converged && o.AtIterationLimit && cap < MaxIterations) {
          if (!(o.LastCost < best.Cost)) return;
          const int done = o.Iterations;
          o = RunLevenbergMarquardt(q, qy, qw, o.LastParams, scaling, MaxIterations - done,
                                    MaxUnchangedIterations, Tolerance, TLmPolish::None);
          o.Iterations += done;
        }
        if (o.Converged) {
          minima.push_back(o);
          if (!best.Converged || o.Cost < best.Cost) best = std::move(o);
          return;
        }
        if (firstMessage.empty()) firstMessage = o.Message;
        if (o.Iterations == 0) break;  // the model cannot be evaluated at the start
      }
    };
    auto exact = [&] { return best.Converged && best.Cost <= exactLevel; };
    // Starts of catalogue models that no transform above reaches: the Gaussian (69) from the
    // parabola fitted to ln Y, 1-exp(-a*x^2) (59) from ln(1-Y) = -a x^2.
    std::vector<double> catalogueStart;
    if (FVariableCount == 1 && (FModelID == 69 || FModelID == 59)) {
      std::vector<double> design, logs, ones, coef, cov;
      const bool gauss = FModelID == 69;
      for (int i = 0; i < M; ++i) {
        const double xi = q.Point(i)[0], yi = qy[static_cast<std::size_t>(i)];
        const double t =
            gauss ? (yi > 0.0 ? std::log(yi) : NaN()) : (yi < 1.0 ? std::log(1.0 - yi) : NaN());
        if (!std::isfinite(t)) continue;
        logs.push_back(t);
        ones.push_back(1.0);
        design.push_back(gauss ? 1.0 : xi * xi);
      }
      const std::size_t L = logs.size();
      if (gauss) {  // columns 1, x, x^2 of the points used
        design.resize(3 * L);
        std::size_t j = 0;
        for (int i = 0; i < M && j < L; ++i) {
          const double yi = qy[static_cast<std::size_t>(i)];
          if (!(yi > 0.0)) continue;
          const double xi = q.Point(i)[0];
          design[L + j] = xi;
          design[2 * L + j] = xi * xi;
          ++j;
        }
      }
      const std::size_t designColumns = gauss ? 3 : 1;
      std::string reason;
      if (L > designColumns &&
          WeightedLinearLeastSquares(design, logs, ones, L, designColumns, coef, cov, reason)) {
        if (gauss && coef[2] < 0.0) {
          const double b = -coef[1] / (2.0 * coef[2]);
          catalogueStart = {std::exp(coef[0] - coef[1] * coef[1] / (4.0 * coef[2])), b,
                            std::sqrt(-1.0 / (2.0 * coef[2]))};
        } else if (!gauss && coef[0] < 0.0) {
          catalogueStart = {-coef[0]};
        }
        for (double v : catalogueStart)
          if (!std::isfinite(v)) catalogueStart.clear();
      }
    }
    if (!catalogueStart.empty()) tryStart(catalogueStart);
    // Every start is tried (the given initial values, the linearised starts, 1 for every
    // parameter when none are given) and the converged fit of the smallest RSS is kept: a start
    // that converges to a local minimum must not hide a better one.
    // A start of fixed values (the given ones, or 1 for every parameter) is also tried with its
    // conditionally linear parameters solved for.
    auto tryFixedStart = [&] {
      std::vector<double> projected;
      const bool project = ConditionallyLinearStart(q, qy, qw, initial, projected);
      if (given || !project) tryStart(initial);
      if (!exact() && project) tryStart(projected);
    };
    if (given) tryFixedStart();
    for (std::size_t t = 0; !exact() && t < transforms.size(); ++t) {
      std::vector<double> p;
      if (linearisedStart(transforms[t], p)) tryStart(p);
    }
    if (!exact() && !given) tryFixedStart();
    // Without initial values, the starts of a coarse grid over the parameters that enter the
    // model nonlinearly (the others solved at each point) compete too: the starts above can all
    // end in the same local minimum (Misra1b, Thurber, the sums of exponentials and of peaks).
    // With initial values the grid is the fallback when no start above converged (MGH10 from
    // its first certified start, 2, 400000, 25000, follows a curved valley for 253 accepted
    // steps, three more than the default iteration limit, and stops 0.7 % above the minimum).
    if (!exact() && (!given || !best.Converged))
      for (const auto& p : ProjectedGridStarts(q, qy, qw, roles, minima)) {
        if (exact()) break;
        tryStart(p);
      }
    return best;
  };
  TNlinOutcome best;
  std::vector<TNlinOutcome> minima;
  bool representative = false;
  // Many points: the starts compete on kSearchPoints points spread evenly over the data, and
  // the distinct minima they reach (the few lowest) are then fitted to all points, from where
  // the subset's fit ended; the best of those is kept. The subset's minima lie close to the
  // full data's, so each takes a few iterations where a start takes many. When none of them
  // converges on all points, or the subset does not stand for the data (below), every start is
  // tried on all points as well.
  if (N > 2 * kSearchPoints) {
    TFitProblem sub;
    sub.Model = fp.Model;
    sub.Derivatives = fp.Derivatives;
    sub.N = kSearchPoints;
    sub.P = P;
    sub.V = fp.V;
    std::vector<double> subY(static_cast<std::size_t>(kSearchPoints)),
        subW(static_cast<std::size_t>(kSearchPoints));
    for (int j = 0; j < kSearchPoints; ++j) {
      const int i = static_cast<int>(static_cast<long long>(j) * (N - 1) / (kSearchPoints - 1));
      const double* x = fp.Point(i);
      sub.XRowMajor.insert(sub.XRowMajor.end(), x, x + fp.V);
      subY[static_cast<std::size_t>(j)] = y[static_cast<std::size_t>(i)];
      subW[static_cast<std::size_t>(j)] = w[static_cast<std::size_t>(i)];
    }
    sub.Scratch.resize(static_cast<std::size_t>(kSearchPoints));
    search(sub, subY, subW, minima);
    std::sort(minima.begin(), minima.end(),
              [](const TNlinOutcome& a, const TNlinOutcome& b) { return a.Cost < b.Cost; });
    if (fp.Derivatives) fp.Derivatives->Prepare(fp.XRowMajor.data(), static_cast<std::size_t>(N));
    std::vector<const TNlinOutcome*> refined;
    for (const TNlinOutcome& m : minima) {
      if (refined.size() == kRefinedMinima) break;
      const bool seen = std::any_of(refined.begin(), refined.end(), [&](const TNlinOutcome* r) {
        for (int k = 0; k < P; ++k) {
          const double a = m.Params[static_cast<std::size_t>(k)],
                       b = r->Params[static_cast<std::size_t>(k)];
          if (std::fabs(a - b) > 1e-6 * (std::fabs(a) + std::fabs(b)) + 1e-300) return false;
        }
        return true;
      });
      if (seen) continue;
      refined.push_back(&m);
      // Gauss-Newton from the subset's minimum first: it lies close to the minimum of all
      // points, which a few steps reach (each one pass of the model and one factorisation);
      // where that does not end at a stationary point, the driver runs.
      TNlinOutcome approach =
          RunLevenbergMarquardt(fp, y, w, m.Params, TLmScaling::More, MaxIterations,
                                MaxUnchangedIterations, Tolerance, TLmPolish::Approach);
      if (approach.Converged) {
        approach.Iterations = m.Iterations + 1;
        if (!best.Converged || approach.Cost < best.Cost) best = std::move(approach);
        continue;
      }
      for (TLmScaling scaling : {TLmScaling::More, TLmScaling::Marquardt}) {
        TNlinOutcome o = RunLevenbergMarquardt(fp, y, w, m.Params, scaling, MaxIterations,
                                               MaxUnchangedIterations, Tolerance, TLmPolish::After);
        if (!o.Converged) continue;
        o.Iterations += m.Iterations;
        if (!best.Converged || o.Cost < best.Cost) best = std::move(o);
        break;
      }
    }
    // The subset stands for the data only where the fit leaves about the mean square residual
    // on all points that it left on the subset: a feature between the subset's points (a narrow
    // peak, a frequency the subset aliases) shows as a larger one, and the starts are then
    // tried on all points too.
    representative = best.Converged && best.Cost / N <= 2.0 * minima.front().Cost / kSearchPoints +
                                                            RoundingFloor(y, w) / N;
  }
  if (!representative) {
    std::vector<TNlinOutcome> unused;
    firstMessage.clear();
    TNlinOutcome full = search(fp, y, w, unused);
    if (full.Converged) {
      // The best fit only is polished (see RunLevenbergMarquardt), from where it stopped (the
      // minima of the subset were polished as they were fitted to all points).
      TNlinOutcome polished =
          RunLevenbergMarquardt(fp, y, w, full.Params, TLmScaling::More, MaxIterations,
                                MaxUnchangedIterations, Tolerance, TLmPolish::Only);
      if (polished.Converged && polished.Cost <= full.Cost * (1.0 + 1e-12)) {
        polished.Iterations = full.Iterations;
        full = std::move(polished);
      }
      if (!best.Converged || full.Cost < best.Cost) best = std::move(full);
    }
    if (!best.Converged) {
      FErrorMessage = firstMessage.empty() ? "Fit not solved" : firstMessage;
      return false;
    }
  }
  for (int k = 0; k < P; ++k)
    FParameters.FItems[static_cast<std::size_t>(k)].Value =
        best.Params[static_cast<std::size_t>(k)];
  FIterations = best.Iterations;
  FinishStatistics(y, w, best.Covariance);
  return true;
}

void TNonlinearRegression::FinishStatistics(const std::vector<double>& y,
                                            const std::vector<double>& w,
                                            const std::vector<double>& covariance) {
  const TFitProblem& fp = *tProblem;
  const int N = fp.N, P = fp.P;
  std::vector<double> p(static_cast<std::size_t>(P));
  for (int k = 0; k < P; ++k)
    p[static_cast<std::size_t>(k)] = FParameters.FItems[static_cast<std::size_t>(k)].Value;
  FFitted.resize(static_cast<std::size_t>(N));
  fp.EvalAllParser(p.data(), FFitted.data());
  double rss = 0.0, sum = 0.0, sw = 0.0, swy = 0.0;
  for (int i = 0; i < N; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    const double r = y[u] - FFitted[u];
    rss += w[u] * r * r;
    sum += r;
    sw += w[u];
    swy += w[u] * y[u];
  }
  const double mean = swy / sw;
  double tss = 0.0;
  for (int i = 0; i < N; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    tss += w[u] * (y[u] - mean) * (y[u] - mean);
  }
  const int dof = N - P;
  FRSS = rss;
  FResidualSum = sum;
  FResidualAverage = sum / N;
  FStandardError = std::sqrt(rss / dof);
  FR2 = tss > 0.0 ? 1.0 - rss / tss : (rss == 0.0 ? 1.0 : 0.0);
  FRa2 = 1.0 - (1.0 - FR2) * static_cast<double>(N - 1) / static_cast<double>(dof);
  const double s2 = rss / dof;
  for (int k = 0; k < P; ++k) {
    TRegressionParameter& par = FParameters.FItems[static_cast<std::size_t>(k)];
    const double var = covariance[static_cast<std::size_t>(k) * static_cast<std::size_t>(P) +
                                  static_cast<std::size_t>(k)] *
                       s2;
    par.StandardError = var > 0.0 ? std::sqrt(var) : 0.0;
    par.FDegreesOfFreedom = dof;
    if (par.StandardError > 0.0) {
      par.Probability = 2.0 * gsl_cdf_tdist_Q(std::fabs(par.Value / par.StandardError), dof);
    } else {
      par.Probability = par.Value != 0.0 ? 0.0 : 1.0;
    }
  }
}

void TNonlinearRegression::BuildFitData(const TRegressionDataCollection& data,
                                        std::vector<double>& y, std::vector<double>& sd, bool hasSD,
                                        std::vector<double>& xRowMajor) {
  FFitData.Clear();
  const std::size_t N = static_cast<std::size_t>(FDataPointCount);
  // The residuals first: the solve's own vectors then move into their series (the points of one
  // variable are its X values as they are).
  std::vector<double> residuals(y);
  for (std::size_t i = 0; i < N; ++i) residuals[i] -= FFitted[i];
  if (FVariableCount == 1) {
    auto& s = FFitData.AddSeries("XValues", 0);
    s.Label = "X";
    s.Values = xRowMajor.size() == N ? std::move(xRowMajor) : data.FindLabel(s.Label)->Values;
  } else {
    for (int k = 0; k < FVariableCount; ++k) {
      auto& s = FFitData.AddSeries("XValues" + std::to_string(k + 1), 0);
      s.Label = "X" + std::to_string(k + 1);
      s.Values = data.FindLabel(s.Label)->Values;
    }
  }
  auto& ys = FFitData.AddSeries("YValues", 0);
  ys.Label = "Y";
  ys.Values = std::move(y);
  if (hasSD) {
    auto& ss = FFitData.AddSeries("StdDevValues", 0);
    ss.Label = "SD";
    ss.Values = std::move(sd);
  }
  auto& yc = FFitData.AddSeries("YCalc", 0);
  yc.Label = "YCalc";
  yc.Values = std::move(FFitted);
  FFitted.clear();
  auto& rs = FFitData.AddSeries("Residuals", 0);
  rs.Label = "Residual";
  rs.Values = std::move(residuals);
}

double TNonlinearRegression::Evaluate(double x) const { return Evaluate(std::vector<double>{x}); }

double TNonlinearRegression::Evaluate(const std::vector<double>& x) const {
  if (!FModel) throw ERegressionError("No model defined");
  if (static_cast<int>(x.size()) != FVariableCount)
    throw ERegressionError("Evaluate needs " + std::to_string(FVariableCount) + " values");
  std::vector<double> p(FParameters.FItems.size());
  for (std::size_t k = 0; k < p.size(); ++k) p[k] = FParameters.FItems[k].Value;
  const double v = FModel->Eval(x.data(), p.data());
  if (!std::isfinite(v)) {
    throw ERegressionError("Model cannot be evaluated at X = " + FloatToStrGeneral(x[0], 15));
  }
  return v;
}

std::vector<double> TNonlinearRegression::ParameterDerivatives(const std::vector<double>& x) const {
  if (!FModel) throw ERegressionError("No model defined");
  if (static_cast<int>(x.size()) != FVariableCount)
    throw ERegressionError("Evaluate needs " + std::to_string(FVariableCount) + " values");
  TModelDerivatives* d = FModel->Derivatives();
  if (d == nullptr) return {};
  std::vector<double> p(FParameters.FItems.size()), out(p.size());
  for (std::size_t k = 0; k < p.size(); ++k) p[k] = FParameters.FItems[k].Value;
  d->Evaluate(x.data(), 1, p.data(), nullptr, out.data(), 1, nullptr);
  return out;
}
