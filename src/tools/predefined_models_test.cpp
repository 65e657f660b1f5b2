/*
 * Checks the model catalogue at three levels: its structure, the exact text of chosen rows, and
 * its meaning to the regression engine. The structural test pins row order, counts and groups, and
 * the golden rows pin numbers to equations. The engine tests then set every equation on a fit and
 * solve a sample of them against data computed by separate C++ formulas. Since the numbers come
 * from counters in the generator, a combination added or dropped there shows up here as shifted
 * rows.
 */
#include "tools/predefined_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "numeric/regression_engine.h"

namespace {

// Returns a reference into m, so m must outlive it. A missing row records a test failure and
// yields a static empty record, which lets the caller go on comparing instead of stopping.
const PredefinedModelRecord& Find(const TDynamicVectorPredefinedModelRecord& m, int dim, int id) {
  for (const auto& r : m)
    if (r.ModelDim == dim && r.ModelID == id) return r;
  static PredefinedModelRecord none;
  ADD_FAILURE() << "no model " << dim << "/" << id;
  return none;
}

}  // namespace

// The size is asserted first because the loops below index rows up to 683 directly.
TEST(PredefinedModels, CountsOrderAndGroups) {
  TDynamicVectorPredefinedModelRecord m;
  FillPredefinedModels(m);
  ASSERT_EQ(m.size(), 684u);
  std::map<int, int> perDim;
  for (const auto& r : m) ++perDim[r.ModelDim];
  EXPECT_EQ(perDim[2], 298);
  EXPECT_EQ(perDim[3], 242);
  for (int d = 4; d <= 51; ++d) EXPECT_EQ(perDim[d], 3) << d;
  // Row order: one-variable IDs 1..298, two-variable 1..242, then per dimension kinds 0, 1, 2.
  for (int r = 0; r < 298; ++r) EXPECT_EQ(m[r].ModelID, r + 1);
  // Row 298 is the first with two variables, so subtracting 297 starts its numbering at 1 again.
  for (int r = 298; r < 540; ++r) EXPECT_EQ(m[r].ModelID, r - 297);
  for (int r = 540; r < 684; ++r) {
    // Three rows per dimension from row 540 on: row 544 gives dimension 5 and kind 1, hence number
    // 1101.
    const int dim = 4 + (r - 540) / 3, kind = (r - 540) % 3;
    EXPECT_EQ(m[r].ModelDim, dim);
    EXPECT_EQ(m[r].ModelID, (dim + 6) * 100 + kind);
    EXPECT_EQ(m[r].Group, m[r].Description);
  }
  // The 248 rows without a description are the 224 intercept models, 75 to 298, and 24 rows of the
  // fixed table.
  int emptyDescriptions = 0;
  for (const auto& r : m) emptyDescriptions += r.Description.empty();
  EXPECT_EQ(emptyDescriptions, 248);

  const auto one = PredefinedModelsOfDimension(2);
  // Listed in order of first appearance, so this checks the sequence of the blocks as well as
  // their names.
  const std::vector<std::string> groups1 = {"Polynomial",
                                            "Logarithm Polynomial",
                                            "Inverse Polynomial",
                                            "Inverse Logarithm",
                                            "Single Parameter Convex/Concave",
                                            "Two Parameter Convex/Concave",
                                            "Three Parameter Convex/Concave",
                                            "Single Parameter with Max and Min",
                                            "Two Parameter with Max and Min",
                                            "Three Parameter with Max and Min",
                                            "Single Parameter Sigmoidally Shaped",
                                            "Two Parameter Sigmoidally Shaped",
                                            "Single Term Intercept",
                                            "Two Term Intercept"};
  EXPECT_EQ(PredefinedModelGroups(one), groups1);
  const auto two = PredefinedModelsOfDimension(3);
  const auto groups2 = PredefinedModelGroups(two);
  // One power group, nine polynomial groups for 3 to 11 parameters, and two Taylor groups.
  ASSERT_EQ(groups2.size(), 12u);
  EXPECT_EQ(groups2.front(), "3 Parameter Power");
  EXPECT_EQ(groups2[1], "3 Parameter Polynomials");
  EXPECT_EQ(groups2.back(), "10 Parameter Taylor Series Polynomials");
  // A count is nine transform pairs times the possible splits of powers between x1 and x2, less
  // the omitted combinations: 6 parameters give 4 * 9 - 2 = 34, 7 give 5 * 9 - 1 = 44 and 8 give 4
  // * 9 - 1 = 35. With 11 parameters only the split 5 and 5 remains.
  const std::map<std::string, int> sizes = {{"4 Parameter Polynomials", 18},
                                            {"6 Parameter Polynomials", 34},
                                            {"7 Parameter Polynomials", 44},
                                            {"8 Parameter Polynomials", 35},
                                            {"11 Parameter Polynomials", 9}};
  for (const auto& [g, n] : sizes) {
    int count = 0;
    for (const auto& r : two) count += r.Group == g;
    EXPECT_EQ(count, n) << g;
  }
  // Groups are contiguous within a dimension.
  for (std::size_t r = 1; r < one.size(); ++r)
    if (one[r].Group != one[r - 1].Group)
      for (std::size_t s = 0; s < r; ++s) EXPECT_NE(one[s].Group, one[r].Group);
  const auto four = PredefinedModelsOfDimension(4);
  EXPECT_EQ(PredefinedModelGroups(four),
            (std::vector<std::string>{"3 Parameter Polynomial", "4 Parameter Polynomial",
                                      "4 Parameter Exp Polynomial"}));
  // A second fill must repeat the first row for row, so nothing may carry over between calls.
  TDynamicVectorPredefinedModelRecord again;
  FillPredefinedModels(again);
  for (std::size_t r = 0; r < m.size(); ++r) {
    EXPECT_EQ(m[r].Equation, again[r].Equation);
    EXPECT_EQ(m[r].Group, again[r].Group);
  }
}

// Texts are compared character for character, because the equation text is what the engine
// receives.
TEST(PredefinedModels, Goldens) {
  TDynamicVectorPredefinedModelRecord m;
  FillPredefinedModels(m);
  struct G {
    int Dim, ID;
    const char* Equation;
    const char* Description;  // null: not checked
    const char* Group;        // null: not checked
  };
  // Many rows sit at the edges of number ranges, such as 74 and 75, 91 and 92, 109 and 110, or 224
  // and 225, where a miscounted block shows first. Two-variable rows 81 to 91 are listed in full
  // because the order of the six-parameter block is irregular there: 86 has three powers of 1/x1
  // and 87 only two.
  const G goldens[] = {
      {2, 1, "Y = a*x+b", "First Order Polynomial", "Polynomial"},
      {2, 3, "Y = a*x^3+b*x^2+c*x+d", nullptr, nullptr},
      {2, 10, "Y = a*x^10+b*x^9+c*x^8+d*x^7+e*x^6+f*x^5+g*x^4+h*x^3+i*x^2+j*x+k",
       "Tenth Order Polynomial", nullptr},
      {2, 11, "Y = a+b*log(x)", "First Order Logarithm", "Logarithm Polynomial"},
      {2, 12, "Y = a+b*log(x)+c*log(x)^2", "Second Order Logarithm", nullptr},
      {2, 16, "Y = a+b/x", "First Order Inverse Polynomial (Hyperbolic)", "Inverse Polynomial"},
      {2, 18, "Y = a+b/x+c/x^2+d/x^3", "Third Order Inverse Polynomial", nullptr},
      {2, 25, "Y = a+b/log(x)+c/log(x)^2+d/log(x)^3+e/log(x)^4+f/log(x)^5",
       "Fifth Order Inverse Logarithm", "Inverse Logarithm"},
      {2, 26, "Y = log(x-a)", "", "Single Parameter Convex/Concave"},
      {2, 30, "Y = a^(1/x)", "Root Model", nullptr},
      {2, 45, "Y = a+b*log(x)", "Logarithm Model", "Two Parameter Convex/Concave"},
      {2, 50, "Y = a+b/x", "Hyperbolic Fit", "Two Parameter Convex/Concave"},
      {2, 65, "Y = x/(a+b*x+c*sqr(x))", "Gunary Model", "Three Parameter with Max and Min"},
      {2, 74, "Y = exp(-exp(a-b*x))", "", "Two Parameter Sigmoidally Shaped"},
      {2, 75, "Y = a+b*x*log(x)", "", "Single Term Intercept"},
      {2, 91, "Y = a+b*exp(-x)", "", "Single Term Intercept"},
      {2, 92, "Y = a+b*x+c*x*log(x)", "", "Two Term Intercept"},
      {2, 109, "Y = a+b*x+c*exp(-x)", "", nullptr},
      {2, 110, "Y = a+b*x*log(x)+c*x^1.5", "", nullptr},
      {2, 298, "Y = a+b/x^2+c*exp(-x)", "", "Two Term Intercept"},
      {3, 1, "Y = a*x1^b*x2^c", "Three Parameter Power", "3 Parameter Power"},
      {3, 4, "Y = a+b*x1+c*x2", "Three Parameter Polynomial", "3 Parameter Polynomials"},
      {3, 12, "Y = a+b/x1+c/x2", "Three Parameter Polynomial", nullptr},
      {3, 13, "Y = a+b*x1+c*x2+d*x2^2", "Four Parameter Polynomial", "4 Parameter Polynomials"},
      {3, 81, "Y = a+b/x1+c*x2+d*x2^2+e*x2^3+f*x2^4", "Six Parameter Polynomial", nullptr},
      {3, 82, "Y = a+b/x1+c*log(x2)+d*log(x2)^2+e*log(x2)^3+f*log(x2)^4", nullptr, nullptr},
      {3, 83, "Y = a+b/x1+c/x2+d/x2^2+e/x2^3+f/x2^4", nullptr, nullptr},
      {3, 84, "Y = a+b/x1+c/x1^2+d*log(x2)+e*log(x2)^2+f*log(x2)^3", nullptr, nullptr},
      {3, 85, "Y = a+b/x1+c/x1^2+d/x2+e/x2^2+f/x2^3", nullptr, nullptr},
      {3, 86, "Y = a+b/x1+c/x1^2+d/x1^3+e*x2+f*x2^2", nullptr, nullptr},
      {3, 87, "Y = a+b/x1+c/x1^2+d*x2+e*x2^2+f*x2^3", nullptr, nullptr},
      {3, 88, "Y = a+b/x1+c/x1^2+d/x1^3+e*log(x2)+f*log(x2)^2", nullptr, nullptr},
      {3, 89, "Y = a+b/x1+c/x1^2+d/x1^3+e/x2+f/x2^2", nullptr, nullptr},
      {3, 90, "Y = a+b/x1+c/x1^2+d/x1^3+e/x1^4+f*log(x2)", nullptr, nullptr},
      {3, 91, "Y = a+b/x1+c/x1^2+d/x1^3+e/x1^4+f/x2", "Six Parameter Polynomial",
       "6 Parameter Polynomials"},
      {3, 224, "Y = a+b/x1+c/x1^2+d/x1^3+e/x1^4+f/x1^5+g/x2+h/x2^2+i/x2^3+j/x2^4+k/x2^5",
       "Eleven Parameter Polynomial", "11 Parameter Polynomials"},
      {3, 225, "Y = a+b*x1+c*x2+d*x1^2+e*x2^2+f*x1*x2", "Six Parameter Taylor Series Polynomial",
       "6 Parameter Taylor Series Polynomials"},
      {3, 242, "Y = a+b/x1+c/x2+d/x1^2+e/x2^2+f/(x1*x2)+g/x1^3+h/x2^3+i/(x1*x2^2)+j/(x1^2*x2)",
       "Ten Parameter Taylor Series Polynomial", "10 Parameter Taylor Series Polynomials"},
      {4, 1000, "Y = a*x1+b*x2+c*x3", "3 Parameter Polynomial", "3 Parameter Polynomial"},
      {4, 1001, "Y = a*x1+b*x2+c*x3+d", "4 Parameter Polynomial", "4 Parameter Polynomial"},
      {4, 1002, "Y = exp(a*x1+b*x2+c*x3+d)", "4 Parameter Exp Polynomial",
       "4 Parameter Exp Polynomial"},
      {5, 1100, "Y = a*x1+b*x2+c*x3+d*x4", "4 Parameter Polynomial", nullptr},
  };
  for (const auto& g : goldens) {
    // Names the dimension and number in a failure message, as the equation alone would not tell
    // which row was asked for.
    SCOPED_TRACE(std::to_string(g.Dim) + "/" + std::to_string(g.ID));
    const auto& r = Find(m, g.Dim, g.ID);
    EXPECT_EQ(r.Equation, g.Equation);
    // An empty string is still compared, unlike null: rows such as 26 and 75 must have no
    // description.
    if (g.Description) {
      EXPECT_EQ(r.Description, g.Description);
    }
    if (g.Group) {
      EXPECT_EQ(r.Group, g.Group);
    }
  }
  // Fifty variables: 50 parameters in kind 0 and 51 in kinds 1 and 2, named past z as p27...
  const auto& k0 = Find(m, 51, 5700);
  const auto& k2 = Find(m, 51, 5702);
  EXPECT_EQ(Find(m, 51, 5701).Description, "51 Parameter Polynomial");
  EXPECT_EQ(k2.Description, "51 Parameter Exp Polynomial");
  // Covers the step from letters to numbered names: parameter 26 is z and parameter 27 is p27.
  EXPECT_NE(k0.Equation.find("+z*x26+p27*x27+"), std::string::npos);
  EXPECT_NE(k0.Equation.find("+p50*x50"), std::string::npos);
  // The 13 characters are exactly the expected ending. They show that the intercept p51 follows
  // the last variable and lies inside the bracket of exp.
  EXPECT_EQ(k2.Equation.substr(k2.Equation.size() - 13), "+p50*x50+p51)");
}

// Every model is accepted by the engine under its dimension, with the parameters of its equation.
TEST(PredefinedModels, EveryModelIsAcceptedByTheEngine) {
  TDynamicVectorPredefinedModelRecord m;
  FillPredefinedModels(m);
  for (const auto& r : m) {
    // The engine takes the number of independent variables, which is one less than ModelDim.
    TNonlinearRegression fit(r.ModelDim - 1);
    ASSERT_NO_THROW(fit.SetPredefinedModel(r.ModelID, r.Equation)) << r.Equation;
    // Collecting the names in a set reveals duplicates: the set would then be smaller than the
    // parameter count.
    std::set<std::string> names;
    for (int k = 1; k <= fit.Parameters().Count(); ++k) names.insert(fit.Parameters().Item(k).Name);
    EXPECT_EQ(static_cast<int>(names.size()), fit.Parameters().Count());
    if (r.ModelDim >= 4) {
      // The last two digits of the number are the kind. Kind 0 has one coefficient per variable,
      // while kinds 1 and 2 add an intercept: 1000 has 3 parameters, 1001 and 1002 have 4.
      EXPECT_EQ(fit.Parameters().Count(), r.ModelDim - 1 + (r.ModelID % 100 > 0 ? 1 : 0));
    }
  }
}

// A sample of models fitted to data computed by hand-written formulas with known parameters: the
// catalogue text, as the engine reads it, is the stated model.
TEST(PredefinedModels, SampleModelsFitHandComputedData) {
  using V = std::vector<double>;
  struct Case {
    // Truth lists the parameters in the engine's order, because the fitted values are compared by
    // position. F receives them first and the point second, both counted from 0, so p[0] stands
    // for a and x[0] for x or x1.
    int Dim, ID;
    V Truth;
    std::function<double(const V&, const V&)> F;
  };
  // The formulas are written in C++ and not derived from the catalogue text, so an equation the
  // engine reads differently, for instance in the precedence of a minus sign and a power, would
  // not give back the parameters. The sample takes rows from the fixed tables, the intercept
  // terms, the two-variable blocks and the generated sums.
  const std::vector<Case> cases = {
      {2, 29, {1.3}, [](const V& p, const V& x) { return std::pow(x[0], p[0]); }},
      {2, 30, {2.5}, [](const V& p, const V& x) { return std::pow(p[0], 1 / x[0]); }},
      {2, 35, {2, 1.2}, [](const V& p, const V& x) { return p[0] * std::pow(p[1], x[0]); }},
      {2, 37, {2, -0.7}, [](const V& p, const V& x) { return p[0] * std::exp(p[1] / x[0]); }},
      {2,
       39,
       {3, 0.4},
       [](const V& p, const V& x) { return p[0] * p[1] * x[0] / (1 + p[1] * x[0]); }},
      {2,
       46,
       {0.5, 0.3},
       [](const V& p, const V& x) { return 1 / (p[0] + p[1] * std::log(x[0])); }},
      {2,
       51,
       {2, 0.9, 0.5},
       [](const V& p, const V& x) { return p[0] * std::pow(p[1], x[0]) * std::pow(x[0], p[2]); }},
      {2,
       53,
       {1, 0.2, 0.05},
       [](const V& p, const V& x) { return 1 / (p[0] + p[1] * x[0] + p[2] * x[0] * x[0]); }},
      {2,
       54,
       {1, -0.5, 0.3},
       [](const V& p, const V& x) { return std::exp(p[0] + p[1] / x[0] + p[2] * std::log(x[0])); }},
      {2, 57, {0.4}, [](const V& p, const V& x) { return std::cos(x[0] + p[0]); }},
      {2, 60, {0.1}, [](const V& p, const V& x) { return std::exp(-p[0] * x[0] * x[0]); }},
      {2,
       62,
       {1, 0.5, 0.02},
       [](const V& p, const V& x) { return x[0] / (p[0] + p[1] * x[0] - p[2] * x[0] * x[0]); }},
      {2,
       63,
       {1, 2, -1},
       [](const V& p, const V& x) { return p[0] + p[1] * std::cos(x[0]) + p[2] * std::sin(x[0]); }},
      {2,
       66,
       {2, 1.5, 0.6},
       [](const V& p, const V& x) { return p[0] * std::pow(x[0], p[1]) * std::exp(-p[2] * x[0]); }},
      {2, 71, {0.8}, [](const V& p, const V& x) { return std::exp(-std::pow(x[0], p[0])); }},
      {2,
       72,
       {0.3, 1.4},
       [](const V& p, const V& x) { return 1 - std::exp(-p[0] * std::pow(x[0], p[1])); }},
      {2,
       74,
       {2, 0.8},
       [](const V& p, const V& x) { return std::exp(-std::exp(p[0] - p[1] * x[0])); }},
      {2, 84, {1, 2}, [](const V& p, const V& x) { return p[0] + p[1] * x[0] / std::log(x[0]); }},
      {2,
       110,
       {1, 2, -0.5},
       [](const V& p, const V& x) {
         // The first pair whose leading term is no longer x; a wrong number of skipped pairs
         // before it would put another equation under 110.
         return p[0] + p[1] * x[0] * std::log(x[0]) + p[2] * std::pow(x[0], 1.5);
       }},
      {2,
       298,
       {1, 2, 3},
       [](const V& p, const V& x) { return p[0] + p[1] / (x[0] * x[0]) + p[2] * std::exp(-x[0]); }},
      {3,
       2,
       {2, 1.1, 0.5},
       [](const V& p, const V& x) { return p[0] * std::pow(p[1], x[0]) * std::pow(x[1], p[2]); }},
      {3,
       84,
       {1, 2, -1, 0.5, 0.2, -0.1},
       [](const V& p, const V& x) {
         // The logarithm applies to x2 alone, while x1 enters through its inverse powers. This row
         // lies in the irregular part of the six-parameter block.
         const double l = std::log(x[1]);
         return p[0] + p[1] / x[0] + p[2] / (x[0] * x[0]) + p[3] * l + p[4] * l * l +
                p[5] * l * l * l;
       }},
      {3,
       233,
       {1, 2, 3, -1, 0.5, 0.25},
       [](const V& p, const V& x) {
         return p[0] + p[1] / x[0] + p[2] / x[1] + p[3] / (x[0] * x[0]) + p[4] / (x[1] * x[1]) +
                p[5] / (x[0] * x[1]);
       }},
      {4,
       1000,
       {1, -2, 0.5},
       [](const V& p, const V& x) { return p[0] * x[0] + p[1] * x[1] + p[2] * x[2]; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Dim) + "/" + std::to_string(c.ID));
    // The equation is fetched by dimension and number, so the case also tests the lookup. An
    // unknown number would give an empty text, caught before the engine sees it.
    const std::string eq = PredefinedModelEquation(c.Dim, c.ID);
    ASSERT_FALSE(eq.empty());
    const int vars = c.Dim - 1;
    TRegressionDataCollection data;
    std::vector<TRegressionDataSeries*> xs;
    for (int k = 0; k < vars; ++k) {
      auto& s = data.AddSeries("XValues", 0);
      // A single variable is labelled plain X and several are numbered from 1, matching x and x1,
      // x2 in the equations.
      s.Label = vars == 1 ? "X" : "X" + std::to_string(k + 1);
    }
    // Added after all X series, so it becomes item vars + 1 when the points are stored.
    auto& ys = data.AddSeries("YValues", 0);
    ys.Label = "Y";
    for (int i = 0; i < 40; ++i) {
      V pt(static_cast<std::size_t>(vars));
      // The first variable runs from 1.2 to 5.1, and the others are never below 1.2, so logarithms
      // stay positive and quotients like x/log(x) keep clear of zero. The fmod term breaks the
      // fixed distance between variables; without it x2 would be x1 + 0.37 and x3 would be x1 +
      // 0.74, and the three coefficients of model 1000 could not be told apart. For i = 4 and k =
      // 1 the value is 1.2 + 0.4 + 0.37 + 0.44 = 2.41.
      for (int k = 0; k < vars; ++k)
        pt[k] = 1.2 + 0.1 * i + 0.37 * k + (k > 0 ? std::fmod(0.61 * i * k, 2.0) : 0);
      // Series are counted from 1. The Y value is computed from the same point without noise, so
      // the true parameters fit the data up to rounding.
      for (int k = 0; k < vars; ++k) data.Item(k + 1).AddValue(pt[k]);
      data.Item(vars + 1).AddValue(c.F(c.Truth, pt));
    }
    TNonlinearRegression fit(vars);
    fit.SetPredefinedModel(c.ID, eq);
    // No starting values are set here, so the fit must find the parameters from the state
    // SetPredefinedModel leaves.
    fit.Solve(data);
    // A fit that fails ends the whole test, since its parameters would mean nothing in the
    // comparison below.
    ASSERT_TRUE(fit.Solved()) << eq << ": " << fit.ErrorMessage();
    // Guards the loop below, which indexes Truth by the engine's parameter count.
    ASSERT_EQ(fit.Parameters().Count(), static_cast<int>(c.Truth.size()));
    // The tolerance combines an absolute and a relative part: a true value of 2 allows 3e-5, and
    // one near 0 still allows about 1e-5.
    for (int k = 0; k < fit.Parameters().Count(); ++k)
      EXPECT_NEAR(fit.Parameters().Item(k + 1).Value, c.Truth[k],
                  1e-5 * (1 + std::fabs(c.Truth[k])))
          << eq;
  }
}
