#include "numeric/regression_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

TRegressionDataCollection MakeData(const std::vector<std::vector<double>>& xs,
                                   const std::vector<double>& y,
                                   const std::vector<double>* sd = nullptr) {
  TRegressionDataCollection d;
  for (std::size_t k = 0; k < xs.size(); ++k) {
    auto& s = d.AddSeries("XValues", static_cast<int>(y.size()));
    s.Label = xs.size() == 1 ? "X" : "X" + std::to_string(k + 1);
    for (double v : xs[k]) s.AddValue(v);
  }
  auto& ys = d.AddSeries("YValues", static_cast<int>(y.size()));
  ys.Label = "Y";
  for (double v : y) ys.AddValue(v);
  if (sd) {
    auto& ss = d.AddSeries("StdDevValues", static_cast<int>(y.size()));
    ss.Label = "SD";
    for (double v : *sd) ss.AddValue(v);
  }
  return d;
}

// Student t quantiles for 8 degrees of freedom from a published table.
constexpr double kT8_90 = 1.859548;
constexpr double kT8_95 = 2.306004;
constexpr double kT8_99 = 3.355387;

// P(|T| <= t) for Student's t with nu degrees of freedom: Simpson's rule over the density.
double TwoSidedTProbability(double t, int nu) {
  const double c = std::tgamma((nu + 1) / 2.0) / (std::sqrt(nu * M_PI) * std::tgamma(nu / 2.0));
  const int m = 20000;
  const double h = t / m;
  double s = 0;
  for (int i = 0; i <= m; ++i) {
    const double u = i * h;
    const double f = c * std::pow(1 + u * u / nu, -(nu + 1) / 2.0);
    s += (i == 0 || i == m ? 1 : (i % 2 ? 4 : 2)) * f;
  }
  return 2 * s * h / 3;
}

// A model of one variable with known parameters, and n points of it over 0.5..10.5 with
// relative normal noise: the data and the RSS at the true parameters.
struct TKnownModel {
  const char* Equation;
  std::vector<double> Truth;
  std::function<double(const std::vector<double>&, double)> F;
};
struct TKnownSample {
  std::vector<double> X, Y;
  double RssTruth = 0.0;
};
TKnownSample SampleOf(const TKnownModel& m, int n, double relativeNoise, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  TKnownSample s;
  s.X.resize(static_cast<std::size_t>(n));
  s.Y.resize(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < s.X.size(); ++i) {
    s.X[i] = 0.5 + 10.0 * static_cast<double>(i) / (n - 1);
    const double v = m.F(m.Truth, s.X[i]);
    s.Y[i] = v * (1 + relativeNoise * noise(gen));
    s.RssTruth += (s.Y[i] - v) * (s.Y[i] - v);
  }
  return s;
}

}  // namespace

// The least-squares line of ten points against the textbook formulas, weighted and unweighted,
// as a user equation (general linear solver) and as catalogue model 1.
TEST(RegressionEngine, StraightLineEqualsClosedForm) {
  const std::vector<double> x = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<double> y = {2.9, 5.2, 6.8, 9.4, 10.9, 13.3, 14.8, 17.2, 19.1, 20.7};
  const std::vector<double> sdv = {0.5, 1, 2, 0.5, 1, 2, 0.5, 1, 2, 1.5};
  struct Case {
    const char* Equation;
    int ModelID;
    bool Weighted;
  };
  for (const Case c : {Case{"Y = a*x+b", 0, false}, Case{"Y = a*x+b", 1, false},
                       Case{"Y = b + a * X", 0, true}, Case{"Y = a*x+b", 1, true}}) {
    SCOPED_TRACE(std::string(c.Equation) + " id " + std::to_string(c.ModelID) +
                 (c.Weighted ? " weighted" : ""));
    const int n = 10;
    std::vector<double> w(n, 1.0);
    if (c.Weighted)
      for (int i = 0; i < n; ++i) w[i] = 1.0 / (sdv[i] * sdv[i]);
    double sw = 0, sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
      sw += w[i];
      sx += w[i] * x[i];
      sy += w[i] * y[i];
    }
    const double xb = sx / sw, yb = sy / sw;
    double sxx = 0, sxy = 0, syy = 0;
    for (int i = 0; i < n; ++i) {
      sxx += w[i] * (x[i] - xb) * (x[i] - xb);
      sxy += w[i] * (x[i] - xb) * (y[i] - yb);
      syy += w[i] * (y[i] - yb) * (y[i] - yb);
    }
    const double slope = sxy / sxx, icpt = yb - slope * xb;
    double rss = 0, rsum = 0;
    for (int i = 0; i < n; ++i) {
      const double r = y[i] - (slope * x[i] + icpt);
      rss += w[i] * r * r;
      rsum += r;
    }
    const double se = std::sqrt(rss / (n - 2));
    const double r2 = 1 - rss / syy;
    const double ra2 = 1 - (1 - r2) * (n - 1) / (n - 2);
    const double seSlope = se / std::sqrt(sxx);
    const double seIcpt = se * std::sqrt(1 / sw + xb * xb / sxx);

    TNonlinearRegression fit(1);
    if (c.ModelID > 0)
      fit.SetPredefinedModel(c.ModelID, c.Equation);
    else
      fit.SetModelDefinition(c.Equation);
    const auto data = MakeData({x}, y, c.Weighted ? &sdv : nullptr);
    fit.Solve(data);
    ASSERT_TRUE(fit.Solved()) << fit.ErrorMessage();
    ASSERT_EQ(fit.Parameters().Count(), 2);
    const auto& a = fit.Parameters().Item("a");
    const auto& b = fit.Parameters().Item("b");
    EXPECT_NEAR(a.Value, slope, 1e-10 * std::fabs(slope));
    EXPECT_NEAR(b.Value, icpt, 1e-10 * std::fabs(icpt));
    EXPECT_NEAR(fit.RSS(), rss, 1e-10 * rss);
    EXPECT_NEAR(fit.StandardError(), se, 1e-10 * se);
    EXPECT_NEAR(fit.R2(), r2, 1e-10);
    EXPECT_NEAR(fit.Ra2(), ra2, 1e-10);
    EXPECT_NEAR(fit.ResidualSum(), rsum, 1e-10);
    EXPECT_NEAR(fit.ResidualAverage(), rsum / n, 1e-11);
    EXPECT_EQ(fit.DataPointCount(), n);
    EXPECT_NEAR(a.StandardError, seSlope, 1e-10 * seSlope);
    EXPECT_NEAR(b.StandardError, seIcpt, 1e-10 * seIcpt);
    EXPECT_NEAR(a.ConfidenceHalfWidth(95), kT8_95 * seSlope, 1e-6 * seSlope);
    EXPECT_NEAR(a.ConfidenceHalfWidth(90), kT8_90 * seSlope, 1e-6 * seSlope);
    EXPECT_NEAR(a.ConfidenceHalfWidth(99), kT8_99 * seSlope, 1e-6 * seSlope);
    for (const double level : {68.0, 90.0, 95.0, 99.0})
      EXPECT_NEAR(TwoSidedTProbability(a.ConfidenceHalfWidth(level) / seSlope, 8), level / 100,
                  1e-9)
          << level;
    EXPECT_NEAR(b.ConfidenceHalfWidth(95), kT8_95 * seIcpt, 1e-6 * seIcpt);
    // The slope is far from zero: its probability is tiny; residuals and calculated values
    // are laid out after X, Y (and SD).
    EXPECT_LT(a.Probability, 1e-6);
    const auto& fd = fit.FitData();
    const int calc = c.Weighted ? 4 : 3;
    ASSERT_EQ(fd.Count(), calc + 1);
    for (int i = 0; i < n; ++i) {
      EXPECT_DOUBLE_EQ(fd.Item(1).Value(i), x[i]);
      EXPECT_DOUBLE_EQ(fd.Item(2).Value(i), y[i]);
      EXPECT_NEAR(fd.Item(calc).Value(i), slope * x[i] + icpt, 1e-10);
      EXPECT_NEAR(fd.Item(calc + 1).Value(i), y[i] - (slope * x[i] + icpt), 1e-10);
    }
    EXPECT_NEAR(fit.Evaluate(12.5), slope * 12.5 + icpt, 1e-10);
  }
}

// Data made from sample models with known parameters: exact data give the parameters back, data
// with small noise give them back within their 95 % half-widths.
TEST(RegressionEngine, SampleModelsGiveTheirParametersBack) {
  struct Case {
    const char* Name;
    int Vars;
    int ModelID;  // 0: user equation
    const char* Equation;
    std::vector<double> Truth;
    std::function<double(const std::vector<double>&, const std::vector<double>&)> F;
  };
  const std::vector<Case> cases = {
      {"line",
       1,
       1,
       "Y = a*x+b",
       {2.5, -1.25},
       [](auto& p, auto& x) { return p[0] * x[0] + p[1]; }},
      {"cubic",
       1,
       3,
       "Y = a*x^3+b*x^2+c*x+d",
       {0.5, -2, 3, 7},
       [](auto& p, auto& x) { return ((p[0] * x[0] + p[1]) * x[0] + p[2]) * x[0] + p[3]; }},
      {"exponential",
       1,
       36,
       "Y = a*exp(b*x)",
       {3, 0.4},
       [](auto& p, auto& x) { return p[0] * std::exp(p[1] * x[0]); }},
      {"power",
       1,
       34,
       "Y = a*x^b",
       {1.7, 1.3},
       [](auto& p, auto& x) { return p[0] * std::pow(x[0], p[1]); }},
      {"gaussian",
       1,
       69,
       "Y = a*exp((-(x-b)^2)/(2*c^2))",
       {4, 5, 1.5},
       [](auto& p, auto& x) {
         return p[0] * std::exp(-(x[0] - p[1]) * (x[0] - p[1]) / (2 * p[2] * p[2]));
       }},
      {"logarithm",
       1,
       12,
       "Y = a+b*log(x)+c*log(x)^2",
       {1, 2, -0.5},
       [](auto& p, auto& x) {
         return p[0] + p[1] * std::log(x[0]) + p[2] * std::log(x[0]) * std::log(x[0]);
       }},
      {"reciprocal",
       1,
       41,
       "Y = 1/(a+b*x)",
       {0.5, 0.2},
       [](auto& p, auto& x) { return 1 / (p[0] + p[1] * x[0]); }},
      {"gunary",
       1,
       65,
       "Y = x/(a+b*x+c*sqr(x))",
       {1, 0.5, 0.3},
       [](auto& p, auto& x) { return x[0] / (p[0] + p[1] * x[0] + p[2] * std::sqrt(x[0])); }},
      {"taylor",
       2,
       225,
       "Y = a+b*x1+c*x2+d*x1^2+e*x2^2+f*x1*x2",
       {1, 2, -1, 0.5, 0.25, -0.3},
       [](auto& p, auto& x) {
         return p[0] + p[1] * x[0] + p[2] * x[1] + p[3] * x[0] * x[0] + p[4] * x[1] * x[1] +
                p[5] * x[0] * x[1];
       }},
      {"power2",
       2,
       1,
       "Y = a*x1^b*x2^c",
       {2, 0.7, -0.4},
       [](auto& p, auto& x) { return p[0] * std::pow(x[0], p[1]) * std::pow(x[1], p[2]); }},
      {"dim4",
       3,
       1002,
       "Y = exp(a*x1+b*x2+c*x3+d)",
       {0.1, -0.2, 0.05, 1},
       [](auto& p, auto& x) { return std::exp(p[0] * x[0] + p[1] * x[1] + p[2] * x[2] + p[3]); }},
      {"dim4 linear",
       3,
       1001,
       "Y = a*x1+b*x2+c*x3+d",
       {1.5, -2, 0.5, 3},
       [](auto& p, auto& x) { return p[0] * x[0] + p[1] * x[1] + p[2] * x[2] + p[3]; }},
  };
  for (const auto& c : cases) {
    for (const bool noisy : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (noisy ? " noisy" : " exact"));
      std::mt19937_64 gen(12345);
      std::uniform_real_distribution<double> ux(0.5, 4.0);
      std::normal_distribution<double> noise(0.0, 1.0);
      const int n = 60;
      std::vector<std::vector<double>> xs(static_cast<std::size_t>(c.Vars), std::vector<double>(n));
      std::vector<double> y(n);
      for (int i = 0; i < n; ++i) {
        std::vector<double> pt(static_cast<std::size_t>(c.Vars));
        for (int k = 0; k < c.Vars; ++k) {
          // One variable on an even grid from 0.5 to 9.35; more variables drawn at random.
          pt[k] = c.Vars == 1 ? 0.5 + 0.15 * i : ux(gen);
          xs[k][i] = pt[k];
        }
        const double v = c.F(c.Truth, pt);
        y[i] = noisy ? v * (1 + 1e-3 * noise(gen)) : v;
      }
      TNonlinearRegression fit(c.Vars);
      fit.SetPredefinedModel(c.ModelID, c.Equation);
      fit.Solve(MakeData(xs, y));
      ASSERT_TRUE(fit.Solved()) << fit.ErrorMessage();
      ASSERT_EQ(fit.Parameters().Count(), static_cast<int>(c.Truth.size()));
      for (int k = 0; k < fit.Parameters().Count(); ++k) {
        const auto& p = fit.Parameters().Item(k + 1);
        // The Gaussian's width enters squared: its sign is free.
        const double value =
            std::string(c.Name) == "gaussian" && k == 2 ? std::fabs(p.Value) : p.Value;
        if (noisy) {
          EXPECT_NEAR(value, c.Truth[k], p.ConfidenceHalfWidth(95) * 1.5) << p.Name;
          EXPECT_GT(p.StandardError, 0.0);
        } else {
          EXPECT_NEAR(value, c.Truth[k], 1e-6 * (1 + std::fabs(c.Truth[k]))) << p.Name;
        }
      }
      if (!noisy) {
        EXPECT_LT(fit.RSS(), 1e-10);
      }
      if (!noisy) {
        EXPECT_NEAR(fit.R2(), 1.0, 1e-10);
      }
    }
  }
}

// A nonlinear problem with certified values (NIST StRD Misra1a, y = b1*(1-exp(-b2*x))), from
// both of its published start points.
TEST(RegressionEngine, CertifiedNonlinearProblem) {
  const std::vector<double> y = {10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02,
                                 44.82, 50.76, 55.05, 61.01, 66.40, 75.47, 81.78};
  const std::vector<double> x = {77.6,  114.9, 141.1, 190.8, 239.9, 289.0, 332.8,
                                 378.4, 434.8, 477.3, 536.8, 593.1, 689.1, 760.0};
  for (const auto& start : {std::vector<double>{500, 1e-4}, std::vector<double>{250, 5e-4}}) {
    TNonlinearRegression fit(1);
    fit.SetModelDefinition("Y = b1*(1-exp(-b2*x))");
    fit.Parameters().Item("b1").SetInitialValue(start[0]);
    fit.Parameters().Item("b2").SetInitialValue(start[1]);
    fit.Solve(MakeData({x}, y));
    ASSERT_TRUE(fit.Solved()) << fit.ErrorMessage();
    EXPECT_NEAR(fit.Parameters().Item(1).Value, 2.3894212918E+02, 1e-6 * 2.3894212918E+02);
    EXPECT_NEAR(fit.Parameters().Item(2).Value, 5.5015643181E-04, 1e-6 * 5.5015643181E-04);
    EXPECT_NEAR(fit.Parameters().Item(1).StandardError, 2.7070075241E+00, 1e-4 * 2.707);
    EXPECT_NEAR(fit.Parameters().Item(2).StandardError, 7.2668688436E-06, 1e-4 * 7.2668688436E-06);
    EXPECT_NEAR(fit.RSS(), 1.2455138894E-01, 1e-7 * 0.1245);
    EXPECT_NEAR(fit.StandardError(), 1.0187876330E-01, 1e-7);
  }
}

TEST(RegressionEngine, ModelDefinitionMessages) {
  struct Case {
    int Vars;
    const char* Equation;
    const char* Message;  // null: accepted
  };
  const Case cases[] = {
      {1, "Y = a*b", "Model definition error, no independent variables detected in model"},
      {1, "Y = a*x1+b", "Model definition error, no independent variables detected in model"},
      {2, "Y = a*b", "Model definition error, no independent variables detected in model"},
      {1, "Y = 2*x", "Model definition error, no parameters detected in model"},
      {1, "Y = a*x^2+b*sin(x)+c*exp(-x)+1.5e-3", nullptr},
      {2, "Y = a*x1+b*x2", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Equation);
    TNonlinearRegression fit(c.Vars);
    if (c.Message) {
      try {
        fit.SetModelDefinition(c.Equation);
        ADD_FAILURE() << "accepted";
      } catch (const ERegressionError& e) {
        EXPECT_EQ(std::string(e.what()), c.Message);
      }
    } else {
      EXPECT_NO_THROW(fit.SetModelDefinition(c.Equation));
    }
  }
  TNonlinearRegression fit(1);
  EXPECT_THROW(fit.SetModelDefinition("Y = a*x+"), ERegressionError);
  EXPECT_THROW(fit.SetModelDefinition("Y = a*x3"), ERegressionError);
  TNonlinearRegression three(3);
  EXPECT_THROW(three.SetModelDefinition("Y = a*x1+b*x4"), ERegressionError);
  // Parameters in order of first appearance, the parser's sqr the square in user equations.
  fit.SetModelDefinition("Y = c*sqr(x)+a");
  ASSERT_EQ(fit.Parameters().Count(), 2);
  EXPECT_EQ(fit.Parameters().Item(1).Name, "c");
  EXPECT_EQ(fit.Parameters().Item(2).Name, "a");
  EXPECT_DOUBLE_EQ(fit.Parameters().Item(1).InitialValue(), 1.0);
}

// Fits that cannot be solved report why and do not count as solved.
TEST(RegressionEngine, UnsolvedFitsCarryTheirReason) {
  const std::vector<double> x = {1, 2, 3};
  struct Case {
    const char* Equation;
    std::vector<double> X, Y, SD;
  };
  const Case cases[] = {
      {"Y = a*x^2+b*x+c", {1, 2, 3}, {1, 4, 9}, {}},                // as many points as parameters
      {"Y = a*x+b", {1, 2, 3}, {1, 2, 3}, {1, 0, 1}},               // a zero standard deviation
      {"Y = a*x+b", {2, 2, 2, 2}, {1, 2, 3, 4}, {}},                // singular design
      {"Y = a*log(x-10)", {1, 2, 3, 4}, {1, 2, 3, 4}, {}},          // never defined at the data
      {"Y = (a+b)*x", {1, 2, 3, 4}, {1, 2.1, 2.9, 4.2}, {}},        // two parameters, one direction
      {"Y = a*exp(b*x)/exp(b*x)", {1, 2, 3, 4}, {1, 2, 3, 4}, {}},  // b changes nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Equation);
    TNonlinearRegression fit(1);
    fit.SetModelDefinition(c.Equation);
    fit.Solve(MakeData({c.X}, c.Y, c.SD.empty() ? nullptr : &c.SD));
    EXPECT_FALSE(fit.Solved());
    EXPECT_FALSE(fit.ErrorMessage().empty());
  }
  TNonlinearRegression fit(1);
  fit.SetModelDefinition("Y = a*log(x)");
  fit.Solve(MakeData({{1, 2, 3}}, {0, 0.7, 1.1}));
  ASSERT_TRUE(fit.Solved());
  EXPECT_THROW(fit.Evaluate(-1.0), ERegressionError);
  EXPECT_THROW(fit.Evaluate(std::vector<double>{1.0, 2.0}), ERegressionError);
  // The data collection may be cleared: the fit keeps its data and results.
  auto data = MakeData({{1, 2, 3, 4}}, {2, 4, 6, 8.5});
  TNonlinearRegression line(1);
  line.SetModelDefinition("Y = a*x+b");
  line.Solve(data);
  data.Clear();
  ASSERT_TRUE(line.Solved());
  EXPECT_EQ(line.FitData().Item(2).Value(3), 8.5);
  EXPECT_NEAR(line.Evaluate(0.0), line.Parameters().Item("b").Value, 1e-12);
}

// Started from 1 far from the truth (x^(b*x) at b = 1 is 1e10 at the data's end), a fit must
// still reach the minimum: its RSS is at most the RSS at the true parameters (a point the
// minimum cannot be worse than), and the truth lies within the parameters' half-widths.
TEST(RegressionEngine, FarStartsReachTheMinimum) {
  const std::vector<TKnownModel> cases = {
      {"Y = a*x^(b*x)",
       {6.8, 0.05},
       [](auto& p, double x) { return p[0] * std::pow(x, p[1] * x); }},
      {"Y = a*x^(b/x)",
       {10.5, 0.47},
       [](auto& p, double x) { return p[0] * std::pow(x, p[1] / x); }},
      {"Y = a*x^b", {3.3, 0.76}, [](auto& p, double x) { return p[0] * std::pow(x, p[1]); }},
      {"Y = a*exp(b*x)", {5.2, 0.14}, [](auto& p, double x) { return p[0] * std::exp(p[1] * x); }},
      {"Y = 1/(a+b*log(x))",
       {0.19, -0.062},
       [](auto& p, double x) { return 1 / (p[0] + p[1] * std::log(x)); }},
      {"Y = a*x/(b+x)", {55, 18.7}, [](auto& p, double x) { return p[0] * x / (p[1] + x); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Equation);
    const TKnownSample d = SampleOf(c, 400, 0.01, 99);
    const std::vector<double>&x = d.X, &y = d.Y;
    const double rssTruth = d.RssTruth;
    TNonlinearRegression fit(1);
    fit.SetModelDefinition(c.Equation);
    for (int k = 1; k <= fit.Parameters().Count(); ++k)
      fit.Parameters().Item(k).SetInitialValue(1.0);
    fit.Solve(MakeData({x}, y));
    ASSERT_TRUE(fit.Solved()) << fit.ErrorMessage();
    EXPECT_LE(fit.RSS(), rssTruth * (1 + 1e-9));
    for (int k = 1; k <= fit.Parameters().Count(); ++k) {
      const auto& p = fit.Parameters().Item(k);
      EXPECT_NEAR(p.Value, c.Truth[static_cast<std::size_t>(k - 1)],
                  1.5 * p.ConfidenceHalfWidth(99))
          << p.Name;
    }
  }
}

// Given starts whose linear parameter is orders of magnitude off (a = 1 for data of order 100):
// from there the trust region runs along the other parameters, to the plateau of
// 1-exp(-b*x) at large b or into the long valley of the rational model. The data are those of
// known parameters on the designs of NIST's BoxBOD and MGH09, exact (the parameters come back)
// and with a few percent of deterministic noise (the fit's RSS is at most that of the truth,
// and the truth lies within the parameters' half-widths).
TEST(RegressionEngine, StartsWithALinearParameterFarOff) {
  struct Case {
    const char* Equation;
    std::vector<double> Truth, Start, X;
    std::function<double(const std::vector<double>&, double)> F;
  };
  const std::vector<Case> cases = {
      {"Y = a*(1-exp(-b*x))",
       {200, 0.5},
       {1, 1},
       {1, 2, 3, 5, 7, 10},
       [](auto& p, double x) { return p[0] * (1 - std::exp(-p[1] * x)); }},
      {"Y = a*(x^2+x*b)/(x^2+x*c+d)",
       {0.19, 0.19, 0.12, 0.14},
       {25, 39, 41.5, 39},
       {4, 2, 1, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625},
       [](auto& p, double x) { return p[0] * (x * x + x * p[1]) / (x * x + x * p[2] + p[3]); }},
  };
  for (const auto& c : cases) {
    for (double noise : {0.0, 0.03}) {
      SCOPED_TRACE(std::string(c.Equation) + (noise > 0 ? ", noisy" : ", exact"));
      std::vector<double> y;
      double rssTruth = 0.0;
      for (std::size_t i = 0; i < c.X.size(); ++i) {
        const double v = c.F(c.Truth, c.X[i]);
        y.push_back(v * (1 + noise * std::sin(3.0 * static_cast<double>(i) + 1)));
        rssTruth += (y.back() - v) * (y.back() - v);
      }
      TNonlinearRegression fit(1);
      fit.SetModelDefinition(c.Equation);
      for (int k = 1; k <= fit.Parameters().Count(); ++k)
        fit.Parameters().Item(k).SetInitialValue(c.Start[static_cast<std::size_t>(k - 1)]);
      fit.Solve(MakeData({c.X}, y));
      ASSERT_TRUE(fit.Solved()) << fit.ErrorMessage();
      for (int k = 1; k <= fit.Parameters().Count(); ++k) {
        const auto& p = fit.Parameters().Item(k);
        const double truth = c.Truth[static_cast<std::size_t>(k - 1)];
        if (noise == 0.0) {
          EXPECT_NEAR(p.Value, truth, 1e-8 * truth) << p.Name;
        } else {
          EXPECT_NEAR(p.Value, truth, 1.5 * p.ConfidenceHalfWidth(99)) << p.Name;
        }
      }
      if (noise > 0.0) {
        EXPECT_LE(fit.RSS(), rssTruth * (1 + 1e-9));
      }
    }
  }
}

// A fit that stops without reaching a minimum is not solved, and says so: the run logs it with
// its reason and ranks it nowhere. Iteration limits that end the fit early give the same.
TEST(RegressionEngine, FitsThatStopShortAreNotSolved) {
  // A Gaussian has no linearised start: the fit runs from the given values alone.
  std::vector<double> x(200), y(200);
  for (int i = 0; i < 200; ++i) {
    x[i] = 0.5 + 0.05 * i;
    y[i] = 4 * std::exp(-(x[i] - 5) * (x[i] - 5) / (2 * 1.5 * 1.5));
  }
  const auto data = MakeData({x}, y);
  struct Case {
    int MaxIterations, MaxUnchanged;
    bool Solved;
  };
  for (const Case c : {Case{2, 10, false}, Case{3, 1, false}, Case{250, 10, true}}) {
    SCOPED_TRACE(c.MaxIterations);
    TNonlinearRegression fit(1);
    fit.SetModelDefinition("Y = a*exp((-(x-b)^2)/(2*c^2))");
    const double start[] = {3, 4, 1};
    for (int k = 1; k <= 3; ++k) fit.Parameters().Item(k).SetInitialValue(start[k - 1]);
    fit.MaxIterations = c.MaxIterations;
    fit.MaxUnchangedIterations = c.MaxUnchanged;
    fit.Solve(data);
    EXPECT_EQ(fit.Solved(), c.Solved) << fit.ErrorMessage();
    EXPECT_EQ(fit.ErrorMessage().empty(), c.Solved);
    if (c.Solved) {
      EXPECT_NEAR(fit.Parameters().Item("b").Value, 5.0, 1e-6);
    }
  }
}

// Models that vanish or saturate at the data for parameters near 1 (exp(-x^2) underflows at x
// near 450) are not taken for linear ones: the nonlinear fit runs. Fitted to data made from
// known parameters, give them back (from the linearised starts of ln Y, of ln(1-Y) and of
// the parabola of ln Y that a Gaussian is).
TEST(RegressionEngine, ModelsThatUnderflowAtTheProbeAreFitted) {
  struct Case {
    int ModelID;
    const char* Equation;
    std::vector<double> Truth;
    std::function<double(const std::vector<double>&, double)> F;
    bool Reachable;
  };
  const std::vector<Case> cases = {
      {59,
       "Y = 1-exp(-a*x^2)",
       {4e-6},
       [](auto& p, double x) { return 1 - std::exp(-p[0] * x * x); },
       true},
      {60,
       "Y = exp(-a*x^2)",
       {4e-6},
       [](auto& p, double x) { return std::exp(-p[0] * x * x); },
       true},
      {69,
       "Y = a*exp((-(x-b)^2)/(2*c^2))",
       {0.38, 451.5, 4.1},
       [](auto& p, double x) {
         return p[0] * std::exp(-(x - p[1]) * (x - p[1]) / (2 * p[2] * p[2]));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Equation);
    std::vector<double> x, y;
    for (int i = 0; i <= 40; ++i) {
      x.push_back(440 + 0.5 * i);
      y.push_back(c.F(c.Truth, x.back()) * (1 + 1e-3 * std::sin(7.0 * i)));
    }
    TNonlinearRegression fit(1);
    fit.SetPredefinedModel(c.ModelID, c.Equation);
    fit.Solve(MakeData({x}, y));
    if (!c.Reachable) {
      if (!fit.Solved()) {
        EXPECT_NE(fit.ErrorMessage().find("not identifiable"), std::string::npos)
            << fit.ErrorMessage();
      }
      if (!fit.Solved()) continue;
    }
    ASSERT_TRUE(fit.Solved()) << fit.ErrorMessage();
    for (std::size_t k = 0; k < c.Truth.size(); ++k)
      EXPECT_NEAR(std::fabs(fit.Parameters().Item(static_cast<int>(k) + 1).Value), c.Truth[k],
                  2e-3 * c.Truth[k]);
  }
}

TEST(RegressionEngine, ParameterNamesPastTheAlphabet) {
  EXPECT_EQ(RegressionParameterName(1), "a");
  EXPECT_EQ(RegressionParameterName(26), "z");
  EXPECT_EQ(RegressionParameterName(27), "p27");
  EXPECT_EQ(RegressionParameterName(51), "p51");
}

// Many points: the starts compete on a subset and the minimum is then fitted to all points.
// The fit must be the least-squares minimum of all of them: exact data give the parameters
// back; with noise the RSS lies below the truth's and moving any parameter by a tenth of its
// standard error either way raises it (a minimum of the full RSS, not of the subset's).
TEST(RegressionEngine, ManyPointsGiveTheMinimumOfAllOfThem) {
  const std::vector<TKnownModel> cases = {
      {"Y = a*x^b", {3.3, 0.76}, [](auto& p, double x) { return p[0] * std::pow(x, p[1]); }},
      {"Y = a*exp(b*x)", {5.2, 0.14}, [](auto& p, double x) { return p[0] * std::exp(p[1] * x); }},
      {"Y = a*x/(b+x)", {55, 18.7}, [](auto& p, double x) { return p[0] * x / (p[1] + x); }},
      {"Y = a*(1-exp(-b*x))+c",
       {4.0, 0.6, 1.5},
       [](auto& p, double x) { return p[0] * (1 - std::exp(-p[1] * x)) + p[2]; }},
  };
  for (const auto& c : cases) {
    for (double relativeNoise : {0.0, 0.02}) {
      SCOPED_TRACE(std::string(c.Equation) + (relativeNoise > 0 ? ", noisy" : ", exact"));
      const int n = 5000;
      const TKnownSample d = SampleOf(c, n, relativeNoise, 5);
      const std::vector<double>&x = d.X, &y = d.Y;
      const double rssTruth = d.RssTruth;
      TNonlinearRegression fit(1);
      fit.SetModelDefinition(c.Equation);
      fit.Solve(MakeData({x}, y));
      ASSERT_TRUE(fit.Solved()) << fit.ErrorMessage();
      std::vector<double> p;
      for (int k = 1; k <= fit.Parameters().Count(); ++k)
        p.push_back(fit.Parameters().Item(k).Value);
      if (relativeNoise == 0.0) {
        for (std::size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(p[k], c.Truth[k], 1e-9 * c.Truth[k]);
        continue;
      }
      EXPECT_LE(fit.RSS(), rssTruth * (1 + 1e-9));
      auto rss = [&](const std::vector<double>& q) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += (y[i] - c.F(q, x[i])) * (y[i] - c.F(q, x[i]));
        return s;
      };
      const double at = rss(p);
      EXPECT_NEAR(fit.RSS(), at, 1e-9 * at);
      for (std::size_t k = 0; k < p.size(); ++k) {
        const double se = fit.Parameters().Item(static_cast<int>(k) + 1).StandardError;
        ASSERT_GT(se, 0.0);
        for (double side : {-1.0, 1.0}) {
          auto q = p;
          q[k] += side * 0.1 * se;
          EXPECT_GT(rss(q), at) << "parameter " << k + 1 << " moved by " << side * 0.1 * se;
        }
      }
    }
  }
}

// A fit of 10^7 points on a computer that can give it 2 GB: its estimate (a few dozen arrays of
// one value per point, beyond the 160 MB of the data) is larger, and the fit is refused at once
// with a message that names both, before any array of the solve exists. The same model on 1000
// points fits within exactly its own estimate.
TEST(RegressionEngine, FitsBeyondTheirMemoryAreRefusedBeforeTheyStart) {
  const int n = 10'000'000;
  TRegressionDataCollection big;
  big.AddSeries("XValues", 0).Label = "X";
  big.AddSeries("YValues", 0).Label = "Y";
  auto &x = big.Item(1), &y = big.Item(2);
  x.Values.resize(n);
  y.Values.resize(n);
  for (int i = 0; i < n; ++i) {
    x.Values[static_cast<std::size_t>(i)] = 1.0 + i * 1e-6;
    y.Values[static_cast<std::size_t>(i)] = 2.0 * std::sqrt(x.Values[static_cast<std::size_t>(i)]);
  }
  TNonlinearRegression fit(1);
  fit.SetPredefinedModel(34, "Y = a*x^b");
  fit.MemoryBudget = 2e9;
  EXPECT_GT(fit.MemoryNeed(n, false), 2e9);
  EXPECT_GT(fit.MemoryNeed(n, true), fit.MemoryNeed(n, false));
  fit.Solve(big);
  EXPECT_FALSE(fit.Solved());
  EXPECT_NE(fit.ErrorMessage().find("The fit of 10000000 points needs about"), std::string::npos)
      << fit.ErrorMessage();
  EXPECT_NE(fit.ErrorMessage().find("(2.0 GB). Fit fewer points."), std::string::npos)
      << fit.ErrorMessage();
  EXPECT_EQ(fit.FitData().Count(), 0);
  EXPECT_EQ(fit.DataPointCount(), 0);

  std::vector<double> xs(1000), ys(1000);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    xs[i] = 1.0 + 0.01 * static_cast<double>(i);
    ys[i] = 2.0 * std::sqrt(xs[i]) * (1.0 + 0.01 * std::sin(static_cast<double>(i)));
  }
  TNonlinearRegression small(1);
  small.SetPredefinedModel(34, "Y = a*x^b");
  small.MemoryBudget = small.MemoryNeed(1000, false);
  small.Solve(MakeData({xs}, ys));
  EXPECT_TRUE(small.Solved()) << small.ErrorMessage();
  EXPECT_NEAR(small.Parameters().Item("b").Value, 0.5, 0.01);
}
