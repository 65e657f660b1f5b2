/*
 * Builds the catalogue of curve models as rows of text: dimension, number, description, equation
 * and group. FillPredefinedModels is the source of every row; the lookups below it run it again on
 * each call and filter the result, so no catalogue is kept between calls. Part of the rows comes
 * from fixed tables and the rest from loops that assemble the equation out of parameter names and
 * terms. Model numbers in the loops come from running counters or index formulas, so the order of
 * appending and each skipped combination decide which number an equation gets. Changing either one
 * renumbers the models after it.
 */
#include "tools/predefined_models.h"

#include <array>
#include <utility>

#include "numeric/regression_engine.h"

namespace {

// Indexed by order minus one, for orders 1 to 10.
const char* const kOrdinal[] = {"First", "Second",  "Third",  "Fourth", "Fifth",
                                "Sixth", "Seventh", "Eighth", "Ninth",  "Tenth"};
// Indexed directly by the number of parameters. The three empty entries only keep index and count
// equal, since the smallest count used is 3 and the largest 11.
const char* const kCount[] = {"",    "",      "",      "Three", "Four", "Five",
                              "Six", "Seven", "Eight", "Nine",  "Ten",  "Eleven"};

// Numbering starts at 1, so an equation that opens with its intercept a gives its first term the
// number 2. The longest sums reach number 51, well past the single letters.
std::string Letter(int k) { return RegressionParameterName(k); }

// The group is not stored in the row; it is looked up by number in kFixedGroups.
struct TFixedRow {
  int ModelID;
  const char* Description;
  const char* Equation;
};

// ModelID 26 to 74.
const TFixedRow kConvexAndShaped[] = {
    {26, "", "Y = log(x-a)"},
    {27, "", "Y = 1/(1+a*x)"},
    {28, "", "Y = exp(x-a)"},
    {29, "", "Y = x^a"},
    {30, "Root Model", "Y = a^(1/x)"},
    {31, "", "Y = 1/(x+a)"},
    {32, "", "Y = 1-1/(x^a)"},
    {33, "", "Y = log(a+b*x)"},
    {34, "Power (Freundlich)", "Y = a*x^b"},
    {35, "Modified Power", "Y = a*b^x"},
    {36, "Exponential", "Y = a*exp(b*x)"},
    {37, "Modified Exponential", "Y = a*exp(b/x)"},
    {38, "", "Y = exp(a+b*x)"},
    {39, "Rectangular Hyperbola", "Y = a*b*x/(1+b*x)"},
    {40, "", "Y = x/(a*x+b)"},
    {41, "Reciprocal Model (Shinozaki & Kira)", "Y = 1/(a+b*x)"},
    {42, "", "Y = a/(1+b*x)"},
    {43, "Reparameterization of First Order Polynomial", "Y = a*(x-b)"},
    {44, "", "Y = a*(1+x)^b"},
    {45, "Logarithm Model", "Y = a+b*log(x)"},
    {46, "Reciprocal Logarithm Model", "Y = 1/(a+b*log(x))"},
    {47, "Geometric Model", "Y = a*x^(b*x)"},
    {48, "Modified Geometric Model", "Y = a*x^(b/x)"},
    {49, "Saturation Growth Model", "Y = a*x/(b+x)"},
    {50, "Hyperbolic Fit", "Y = a+b/x"},
    {51, "Hoerl", "Y = a*b^x*x^c"},
    {52, "Modified Hoerl", "Y = a*b^(1/x)*x^c"},
    {53, "Reciprocal Quadratic (Holliday)", "Y = 1/(a+b*x+c*x^2)"},
    {54, "Vapor Pressure Model", "Y = exp(a+b/x+c*log(x))"},
    {55, "Heat Capacity Model", "Y = a+b*x+c/x^2"},
    {56, "", "Y = a/(1+b*x+c*x^2)"},
    {57, "Trigonometric", "Y = cos(x+a)"},
    {58, "Trigonometric II", "Y = sin(x+a)"},
    {59, "", "Y = 1-exp(-a*x^2)"},
    {60, "", "Y = exp(-a*x^2)"},
    {61, "Two Parameter", "Y = a*cos(x)+b*sin(x)"},
    {62, "", "Y = x/(a+b*x-c*x^2)"},
    {63, "", "Y = a+b*cos(x)+c*sin(x)"},
    {64, "", "Y = exp(a+b*x+c*x^2)"},
    {65, "Gunary Model", "Y = x/(a+b*x+c*sqr(x))"},
    {66, "", "Y = a*x^b*exp(-c*x)"},
    {67, "", "Y = x^a*exp(b-c*x)"},
    {68, "Beta Distribution Model", "Y = a*x^b*(1-x)^c"},
    {69, "Gaussian (Normal) Distribution Model", "Y = a*exp((-(x-b)^2)/(2*c^2))"},
    {70, "", "Y = 1-exp(-x^a)"},
    {71, "", "Y = exp(-x^a)"},
    {72, "", "Y = 1-exp(-a*x^b)"},
    {73, "", "Y = 1-exp(-a*b^x)"},
    {74, "", "Y = exp(-exp(a-b*x))"},
};

// First and Last are both inclusive.
struct TFixedGroup {
  int First, Last;
  const char* Group;
};
// The ranges cover 26 to 74 without gaps or overlaps. A row added to the table above with a number
// outside them would get an empty group.
const TFixedGroup kFixedGroups[] = {
    {26, 32, "Single Parameter Convex/Concave"},     {33, 50, "Two Parameter Convex/Concave"},
    {51, 56, "Three Parameter Convex/Concave"},      {57, 60, "Single Parameter with Max and Min"},
    {61, 61, "Two Parameter with Max and Min"},      {62, 69, "Three Parameter with Max and Min"},
    {70, 71, "Single Parameter Sigmoidally Shaped"}, {72, 74, "Two Parameter Sigmoidally Shaped"},
};

struct TTwoRow {
  int ModelID;
  const char* Equation;
};
// These three take the numbers 1 to 3, which is why the generated polynomials start at 4.
const TTwoRow kPower[] = {
    {1, "Y = a*x1^b*x2^c"},
    {2, "Y = a*b^x1*x2^c"},
    {3, "Y = a*x1^b*c^x2"},
};
// Numbers 225 to 233 are quadratic and 234 to 242 add the cubic terms, with the same nine pairs of
// transforms in the same order: number 234 extends 225, 235 extends 226. The transform of x1
// changes fastest here, while in the generated polynomials that of x2 does.
const TTwoRow kTaylor[] = {
    {225, "Y = a+b*x1+c*x2+d*x1^2+e*x2^2+f*x1*x2"},
    {226, "Y = a+b*log(x1)+c*x2+d*log(x1)^2+e*x2^2+f*log(x1)*x2"},
    {227, "Y = a+b/x1+c*x2+d/x1^2+e*x2^2+f*x2/x1"},
    {228, "Y = a+b*x1+c*log(x2)+d*x1^2+e*log(x2)^2+f*x1*log(x2)"},
    {229, "Y = a+b*log(x1)+c*log(x2)+d*log(x1)^2+e*log(x2)^2+f*log(x1)*log(x2)"},
    {230, "Y = a+b/x1+c*log(x2)+d/x1^2+e*log(x2)^2+f*log(x2)/x1"},
    {231, "Y = a+b*x1+c/x2+d*x1^2+e/x2^2+f*x1/x2"},
    {232, "Y = a+b*log(x1)+c/x2+d*log(x1)^2+e/x2^2+f*log(x1)/x2"},
    {233, "Y = a+b/x1+c/x2+d/x1^2+e/x2^2+f/(x1*x2)"},
    {234, "Y = a+b*x1+c*x2+d*x1^2+e*x2^2+f*x1*x2+g*x1^3+h*x2^3+i*x1*x2^2+j*x1^2*x2"},
    {235,
     "Y = "
     "a+b*log(x1)+c*x2+d*log(x1)^2+e*x2^2+f*log(x1)*x2+g*log(x1)^3+h*x2^3+i*log(x1)*x2^2+j*log(x1)^"
     "2*x2"},
    {236, "Y = a+b/x1+c*x2+d/x1^2+e*x2^2+f*x2/x1+g/x1^3+h*x2^3+i*x2^2/x1+j*x2/x1^2"},
    {237,
     "Y = "
     "a+b*x1+c*log(x2)+d*x1^2+e*log(x2)^2+f*x1*log(x2)+g*x1^3+h*log(x2)^3+i*x1*log(x2)^2+j*x1^2*"
     "log(x2)"},
    {238,
     "Y = "
     "a+b*log(x1)+c*log(x2)+d*log(x1)^2+e*log(x2)^2+f*log(x1)*log(x2)+g*log(x1)^3+h*log(x2)^3+i*"
     "log(x1)*log(x2)^2+j*log(x1)^2*log(x2)"},
    {239,
     "Y = "
     "a+b/x1+c*log(x2)+d/x1^2+e*log(x2)^2+f*log(x2)/x1+g/x1^3+h*log(x2)^3+i*log(x2)^2/x1+j*log(x2)/"
     "x1^2"},
    {240, "Y = a+b*x1+c/x2+d*x1^2+e/x2^2+f*x1/x2+g*x1^3+h/x2^3+i*x1/x2^2+j*x1^2/x2"},
    {241,
     "Y = "
     "a+b*log(x1)+c/x2+d*log(x1)^2+e/x2^2+f*log(x1)/x2+g*log(x1)^3+h/x2^3+i*log(x1)/"
     "x2^2+j*log(x1)^2/x2"},
    {242, "Y = a+b/x1+c/x2+d/x1^2+e/x2^2+f/(x1*x2)+g/x1^3+h/x2^3+i/(x1*x2^2)+j/(x1^2*x2)"},
};

// The terms of the intercept groups, with their leading operator.
const char* const kTerms[21] = {
    "*x",      "*x*log(x)",    "*x^1.5",    "*x^2",      "*x^2*log(x)", "*x^2.5",  "*x^3",
    "*exp(x)", "*x^.5*log(x)", "*log(x)^2", "*x/log(x)", "*x^.5",       "*log(x)", "/log(x)",
    "/x^.5",   "*log(x)/x",    "/x",        "/x^1.5",    "*log(x)/x^2", "/x^2",    "*exp(-x)"};

// The strings are taken by value and moved into the record, so temporaries built by the callers
// are not copied again.
PredefinedModelRecord Row(int dim, int id, std::string description, std::string equation,
                          std::string group) {
  PredefinedModelRecord r;
  r.ModelDim = dim;
  r.ModelID = id;
  r.Description = std::move(description);
  r.Equation = std::move(equation);
  r.Group = std::move(group);
  return r;
}

// Term of power m of a transform (0 plain, 1 logarithm, 2 inverse) of the variable v.
std::string PowerTerm(int transform, const std::string& v, int m) {
  // The first power is written without an exponent, so m = 1 gives "/x1" and m = 3 gives "/x1^3"
  // for the inverse. With the logarithm the exponent stands outside the bracket and raises the
  // logarithm, not its argument.
  const std::string pw = m == 1 ? "" : "^" + std::to_string(m);
  switch (transform) {
    case 0:
      return "*" + v + pw;
    case 1:
      return "*log(" + v + ")" + pw;
    default:
      return "/" + v + pw;
  }
}

// Appends numbers 1 to 298 in ascending order; the blocks below must stay in this sequence for the
// row position to follow the number.
void AddOneVariableModels(TDynamicVectorPredefinedModelRecord& M) {
  for (int n = 1; n <= 10; ++n) {
    std::string eq = "Y = ";
    for (int k = 0; k <= n; ++k) {
      // Powers run downwards while letters run upwards, so the intercept gets the last letter: n =
      // 3 gives "a*x^3+b*x^2+c*x+d". The other series put the intercept first as a.
      const int m = n - k;
      if (k > 0) eq += "+";
      eq += Letter(k + 1);
      if (m >= 2) eq += "*x^" + std::to_string(m);
      if (m == 1) eq += "*x";
    }
    M.push_back(Row(2, n, std::string(kOrdinal[n - 1]) + " Order Polynomial", eq, "Polynomial"));
  }
  // Five orders per series, numbered from First. Transform is read only when OfLog is false.
  struct TSeries {
    int First;
    const char* Suffix;
    const char* Group;
    int Transform;
    bool OfLog;
  };
  const TSeries series[] = {{11, " Order Logarithm", "Logarithm Polynomial", 1, false},
                            {16, " Order Inverse Polynomial", "Inverse Polynomial", 2, false},
                            {21, " Order Inverse Logarithm", "Inverse Logarithm", 2, true}};
  for (const auto& s : series) {
    for (int n = 1; n <= 5; ++n) {
      std::string eq = "Y = a";
      for (int m = 1; m <= n; ++m) {
        const std::string pw = m == 1 ? "" : "^" + std::to_string(m);
        eq += "+" + Letter(m + 1);
        if (s.OfLog)
          eq += "/log(x)" + pw;
        else
          eq += PowerTerm(s.Transform, "x", m);
      }
      std::string desc = std::string(kOrdinal[n - 1]) + s.Suffix;
      if (s.First == 16 && n == 1) desc = "First Order Inverse Polynomial (Hyperbolic)";
      M.push_back(Row(2, s.First + n - 1, desc, eq, s.Group));
    }
  }
  for (const auto& r : kConvexAndShaped) {
    const char* group = "";
    for (const auto& g : kFixedGroups)
      if (r.ModelID >= g.First && r.ModelID <= g.Last) group = g.Group;
    M.push_back(Row(2, r.ModelID, r.Description, r.Equation, group));
  }
  // The counter runs on through both loops: 17 single terms take 75 to 91, and 207 pairs take 92
  // to 298.
  int id = 75;
  for (int t = 1; t <= 21; ++t) {
    // These terms are x, log(x), 1/log(x) and 1/x, whose equations already exist as the
    // first-order models 1, 11, 21 and 16. Letting one through would shift every later number.
    if (t == 1 || t == 13 || t == 14 || t == 17) continue;
    M.push_back(Row(2, id++, "", std::string("Y = a+b") + kTerms[t - 1], "Single Term Intercept"));
  }
  for (int p = 1; p <= 20; ++p) {
    for (int q = p + 1; q <= 21; ++q) {
      // The three skipped pairs are x with x^2, x with 1/x^2, and 1/x with 1/x^2, already present
      // as models 2, 55 and 17. That leaves 207 of the 210 pairs.
      if ((p == 1 && q == 4) || (p == 1 && q == 20) || (p == 17 && q == 20)) continue;
      M.push_back(Row(2, id++, "", std::string("Y = a+b") + kTerms[p - 1] + "+c" + kTerms[q - 1],
                      "Two Term Intercept"));
    }
  }
}

void AddTwoVariableModels(TDynamicVectorPredefinedModelRecord& M) {
  for (const auto& r : kPower)
    M.push_back(Row(3, r.ModelID, "Three Parameter Power", r.Equation, "3 Parameter Power"));
  // The counter passes through all parameter counts without a reset and ends after 224, just below
  // the first number in kTaylor.
  int id = 4;
  for (int n = 3; n <= 11; ++n) {
    // (transform of x1, p, transform of x2) in the catalogue's order.
    std::vector<std::array<int, 3>> order;
    for (int t1 = 0; t1 < 3; ++t1)
      for (int p = 1; p <= 5; ++p) {
        // With p powers of x1, q powers of x2 and the intercept, n = 1 + p + q.
        const int q = n - 1 - p;
        // Both variables stay within powers 1 to 5, so n = 11 leaves only p = q = 5 and its nine
        // pairs of transforms.
        if (q < 1 || q > 5) continue;
        for (int t2 = 0; t2 < 3; ++t2) order.push_back({t1, p, t2});
      }
    // Removes the first match and does nothing when there is none. It returns straight after the
    // erase because the loop's iterator is no longer valid then.
    auto drop = [&](std::array<int, 3> e) {
      for (auto it = order.begin(); it != order.end(); ++it)
        if (*it == e) {
          order.erase(it);
          return;
        }
    };
    // The six-parameter block departs from the regular order. Two combinations are left out, and
    // {2, 2, 0} is taken from its place and put back behind {2, 3, 0}. The 36 combinations become
    // 34, numbers 58 to 91, with 86 for {2, 3, 0} and 87 for {2, 2, 0}.
    if (n == 6) {
      drop({1, 4, 1});
      drop({2, 4, 0});
      drop({2, 2, 0});
      for (auto it = order.begin(); it != order.end(); ++it)
        if (*it == std::array<int, 3>{2, 3, 0}) {
          order.insert(it + 1, {2, 2, 0});
          break;
        }
    }
    // One combination is absent here and one from the next block, which leaves 44 and 35 models.
    if (n == 7) drop({2, 4, 0});
    if (n == 8) drop({2, 2, 0});
    const std::string desc = std::string(kCount[n]) + " Parameter Polynomial";
    const std::string group = std::to_string(n) + " Parameter Polynomials";
    for (const auto& e : order) {
      const int p = e[1], q = n - 1 - p;
      std::string eq = "Y = a";
      // The letters run on from the x1 terms into the x2 terms. For n = 6, {2, 2, 1} has q = 3 and
      // gives "Y = a+b/x1+c/x1^2+d*log(x2)+e*log(x2)^2+f*log(x2)^3".
      int letter = 2;
      for (int m = 1; m <= p; ++m) eq += "+" + Letter(letter++) + PowerTerm(e[0], "x1", m);
      for (int m = 1; m <= q; ++m) eq += "+" + Letter(letter++) + PowerTerm(e[2], "x2", m);
      M.push_back(Row(3, id++, desc, eq, group));
    }
  }
  for (const auto& r : kTaylor) {
    const bool six = r.ModelID <= 233;
    M.push_back(Row(
        3, r.ModelID,
        six ? "Six Parameter Taylor Series Polynomial" : "Ten Parameter Taylor Series Polynomial",
        r.Equation,
        six ? "6 Parameter Taylor Series Polynomials" : "10 Parameter Taylor Series Polynomials"));
  }
}

}  // namespace

// The previous content of Models is discarded. Reserving the full count first avoids reallocation
// while the rows are appended.
void FillPredefinedModels(TDynamicVectorPredefinedModelRecord& Models) {
  Models.clear();
  Models.reserve(kPredefinedModelCount);
  AddOneVariableModels(Models);
  AddTwoVariableModels(Models);
  // This is 540, after 298 and 242 rows. The remaining 144 rows are created empty and then
  // assigned by index, because the loop runs kind by kind while the catalogue lists the three
  // kinds of a dimension side by side.
  const std::size_t generatedStart = Models.size();
  Models.resize(kPredefinedModelCount);
  for (int j = 0; j <= 2; ++j) {
    for (int i = 4; i <= 51; ++i) {
      std::string sum;
      for (int k = 1; k <= i - 1; ++k)
        sum += (k > 1 ? "+" : "") + Letter(k) + "*x" + std::to_string(k);
      std::string desc, eq;
      switch (j) {
        case 0:
          desc = std::to_string(i - 1) + " Parameter Polynomial";
          eq = "Y = " + sum;
          break;
        case 1:
          desc = std::to_string(i) + " Parameter Polynomial";
          eq = "Y = " + sum + "+" + Letter(i);
          break;
        default:
          desc = std::to_string(i) + " Parameter Exp Polynomial";
          eq = "Y = exp(" + sum + "+" + Letter(i) + ")";
          break;
      }
      // For i = 5 and j = 1 the slot is 540 + 1 + 3 = 544 and the number 1101. The description
      // doubles as the group, so each group here holds one row per dimension.
      Models[generatedStart + static_cast<std::size_t>(j + 3 * (i - 4))] =
          Row(i, (i + 6) * 100 + j, desc, eq, desc);
    }
  }
}

// Rows are moved out of the local full catalogue, which is dropped afterwards. A dimension without
// models gives an empty result.
TDynamicVectorPredefinedModelRecord PredefinedModelsOfDimension(int ModelDim) {
  TDynamicVectorPredefinedModelRecord all, out;
  FillPredefinedModels(all);
  for (auto& r : all)
    if (r.ModelDim == ModelDim) out.push_back(std::move(r));
  return out;
}

std::vector<std::string> PredefinedModelGroups(const TDynamicVectorPredefinedModelRecord& Rows) {
  std::vector<std::string> groups;
  for (const auto& r : Rows) {
    bool seen = false;
    // Compares with all groups found so far, not just the last one, so a group that reappears
    // later is still listed once.
    for (const auto& g : groups) seen = seen || g == r.Group;
    if (!seen) groups.push_back(r.Group);
  }
  return groups;
}

// Both keys are needed, since numbers such as 1 occur in dimension 2 and in dimension 3. Each call
// builds the whole catalogue, so callers with many lookups do better to fill it once.
std::string PredefinedModelEquation(int ModelDim, int ModelID) {
  for (const auto& r : PredefinedModelsOfDimension(ModelDim))
    if (r.ModelID == ModelID) return r.Equation;
  return {};
}
