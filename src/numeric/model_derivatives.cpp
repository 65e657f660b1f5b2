/*
 * Turns the text of a formula into a list of nodes and computes its values and analytic parameter
 * derivatives from that list, a block of points at a time. Compile has TParser append each node
 * after its operands, so one forward walk over FNodes finds every input ready. Layout then works
 * out which parameters each node depends on and gives it room in FBlock. Evaluate and Prepare both
 * go through Run, the first to produce results, the second to fill a per-thread cache of what the
 * data alone determines. Run keeps its intermediate results in FBlock, so calls on one object must
 * not overlap.
 */
#include "numeric/model_derivatives.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "numeric/block_exp.h"

namespace {

enum class TOp {
  Const,
  Var,
  Param,
  Add,
  Sub,
  Mul,
  Div,
  Pow,
  IntPow,
  Neg,
  Exp,
  Ln,
  Sqrt,
  Sqr,
  Sin,
  Cos,
  Tan,
  ArcTan
};

// x to the integer power n by repeated squaring (a negative n gives 1 / x^|n|), multiplied in
// the order the expression parser uses, so that both give the same values.
double IntPower(double x, std::int64_t e) {
  const bool negative = e < 0;
  // The exponents that reach this function are limited to about 2^31 in size by Power and by
  // PowerTerm, so neither this negation nor the e - 1 used for derivatives can overflow 64 bits.
  if (negative) e = -e;
  double result = 1.0;
  double base = x;
  // For e = 5 (binary 101) the result takes x, base goes to x^2 and then x^4, and the result
  // becomes x * x^4 = x^5. The last squaring is skipped because nothing would use it.
  while (e != 0) {
    if (e & 1) result *= base;
    e >>= 1;
    if (e != 0) base *= base;
  }
  return negative ? 1.0 / result : result;
}

// The general power of the parser: an integral exponent gives the exact integer power.
double Power(double x, double y) {
  if (y == 0.0) return 1.0;
  // The size limit keeps the cast to an integer in range; larger integral exponents go to
  // std::pow. A negative base with a fractional exponent also ends there and gives NaN.
  if (y == std::trunc(y) && std::fabs(y) <= 2147483647.0)
    return IntPower(x, static_cast<std::int64_t>(y));
  return std::pow(x, y);
}

}  // namespace

// One operation of the expression. Nodes refer to each other by index rather than by pointer,
// because FNodes may reallocate while the parser is still appending.
struct TModelDerivatives::TNode {
  TOp Op = TOp::Const;
  // Operand positions in FNodes, -1 when absent. Both are smaller than the node's own position,
  // and Layout and Run depend on that order.
  int A = -1, B = -1;
  double C = 0.0;                  // constant value, or the integer exponent of IntPow
  int Index = 0;                   // variable or parameter
  bool Varying = false;            // depends on a variable: one value per point
  bool DataOnly = false;           // depends on the variables alone: kept for the prepared data
  double* Cache = nullptr;         // DataOnly: the value at every prepared point
  double* LnCache = nullptr;       // a power of a DataOnly base: ln of the base at every point
  std::vector<int> Deps;           // parameters the node depends on, ascending
  std::size_t Value = 0;           // offset of the value (block storage or scalars)
  std::vector<std::size_t> Deriv;  // offset of the derivative by each of Deps
  // For each of Deps: the position of that parameter in the operands' Deps, or -1.
  std::vector<int> DepInA, DepInB;
};

namespace {

// Recursive descent over the text: Expr handles sums, Term products, PowerTerm a single '^', Unary
// signs and Primary the rest. Each returns the index of the node it built, or -1, which every
// caller passes straight up. Nodes appended before a failure stay in the list, so the list is of
// use only when Parse succeeds.
class TParser {
 public:
  TParser(const std::string& text, int variables, const std::vector<std::string>& params,
          std::vector<TModelDerivatives::TNode>& nodes)
      : FText(text), FVariables(variables), FNodes(nodes) {
    for (const auto& p : params) FParams.push_back(Lower(p));
  }

  // The root node, or -1 when the text is outside the notation.
  int Parse() {
    const int root = Expr();
    Skip();
    // Text left over after a complete expression, such as the second bracket in "(x))", is a
    // failure too.
    if (root < 0 || FPos != FText.size()) return -1;
    return root;
  }

 private:
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  void Skip() {
    while (FPos < FText.size() && std::isspace(static_cast<unsigned char>(FText[FPos]))) ++FPos;
  }
  bool Take(char c) {
    Skip();
    if (FPos < FText.size() && FText[FPos] == c) {
      ++FPos;
      return true;
    }
    return false;
  }
  // Skips white space and looks at the next character without consuming it. The '\0' given at the
  // end of the text matches no operator, digit or letter, so the loops stop and Primary fails on
  // an empty operand.
  char Peek() {
    Skip();
    return FPos < FText.size() ? FText[FPos] : '\0';
  }
  int Add(TOp op, int a = -1, int b = -1) {
    TModelDerivatives::TNode n;
    n.Op = op;
    n.A = a;
    n.B = b;
    FNodes.push_back(std::move(n));
    return static_cast<int>(FNodes.size()) - 1;
  }
  int Expr() {
    int left = Term();
    // Folding into left as it goes makes the operators left-associative: "a-b-c" becomes
    // Sub(Sub(a, b), c).
    while (left >= 0) {
      const char c = Peek();
      if (c != '+' && c != '-') break;
      ++FPos;
      const int right = Term();
      if (right < 0) return -1;
      left = Add(c == '+' ? TOp::Add : TOp::Sub, left, right);
    }
    return left;
  }
  int Term() {
    int left = PowerTerm();
    while (left >= 0) {
      const char c = Peek();
      if (c != '*' && c != '/') break;
      ++FPos;
      const int right = PowerTerm();
      if (right < 0) return -1;
      left = Add(c == '*' ? TOp::Mul : TOp::Div, left, right);
    }
    return left;
  }
  int PowerTerm() {
    // The sign is read before the '^', so it binds tighter than the power: "-x^2" is (-x)^2, which
    // is 9 at x = 3, while "-1*x^2" gives -9.
    const int base = Unary();
    if (base < 0 || !Take('^')) return base;
    const int exponent = Unary();
    if (exponent < 0 || Peek() == '^') return -1;  // chained powers: left to the parser
    // This reference is valid only until the next Add, which may reallocate FNodes; that is why
    // the exponent is looked up again by index below. A signed exponent as in "x^-2" is a Neg
    // node, not a Const, so it takes the general Pow, where Power still finds the integer.
    const auto& e = FNodes[static_cast<std::size_t>(exponent)];
    // An integral literal exponent: the integer power, as the parser chooses it.
    if (e.Op == TOp::Const && e.C == std::trunc(e.C) && std::fabs(e.C) <= 2147483647.0) {
      // The literal's own node stays in the list with nothing pointing to it. It is harmless, as
      // the IntPow node is appended later and the root still comes last.
      const int n = Add(TOp::IntPow, base);
      FNodes[static_cast<std::size_t>(n)].C = FNodes[static_cast<std::size_t>(exponent)].C;
      return n;
    }
    return Add(TOp::Pow, base, exponent);
  }
  int Unary() {
    if (Take('-')) {
      const int a = Unary();
      return a < 0 ? -1 : Add(TOp::Neg, a);
    }
    if (Take('+')) return Unary();
    return Primary();
  }
  int Primary() {
    const char c = Peek();
    if (c == '(') {
      ++FPos;
      const int e = Expr();
      if (e < 0 || !Take(')')) return -1;
      return e;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return Number();
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') return Name();
    return -1;
  }
  int Number() {
    const std::size_t start = FPos;
    while (FPos < FText.size() &&
           (std::isdigit(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '.'))
      ++FPos;
    // A letter right after the digits (an exponent, a name) is left to the parser.
    if (FPos < FText.size() &&
        (std::isalpha(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '_'))
      return -1;
    std::string digits = FText.substr(start, FPos - start);
    if (std::count(digits.begin(), digits.end(), '.') > 1) return -1;
    // Gives the number digits on both sides of the point before conversion: ".5" becomes "0.5" and
    // "5." becomes "5.0".
    if (digits.front() == '.') digits.insert(digits.begin(), '0');
    if (digits.back() == '.') digits.push_back('0');
    double v = 0.0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return -1;
    const int n = Add(TOp::Const);
    FNodes[static_cast<std::size_t>(n)].C = v;
    return n;
  }
  int Name() {
    const std::size_t start = FPos;
    while (FPos < FText.size() &&
           (std::isalnum(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '_'))
      ++FPos;
    const std::string word = Lower(FText.substr(start, FPos - start));
    // A word followed by a bracket must be one of these functions. There is no implied
    // multiplication, so "a(x+1)" is rejected even when a is a parameter.
    if (Peek() == '(') {
      static const std::pair<const char*, TOp> kFunctions[] = {
          {"exp", TOp::Exp}, {"ln", TOp::Ln},   {"sqrt", TOp::Sqrt}, {"sqr", TOp::Sqr},
          {"sin", TOp::Sin}, {"cos", TOp::Cos}, {"tan", TOp::Tan},   {"arctan", TOp::ArcTan}};
      for (const auto& [name, op] : kFunctions) {
        if (word != name) continue;
        ++FPos;
        const int a = Expr();
        if (a < 0 || !Take(')')) return -1;
        return Add(op, a);
      }
      return -1;
    }
    if (word == "pi") {
      const int n = Add(TOp::Const);
      FNodes[static_cast<std::size_t>(n)].C = 3.141592653589793;
      return n;
    }
    // The variables are tried before the parameters and so win over a parameter of the same name.
    // With several variables, any longer word starting with 'x' has to be a valid variable: of
    // three, "x3" gives index 2, while "x4" or "xmax" fails the whole text.
    if (FVariables == 1 ? word == "x" : word.size() > 1 && word[0] == 'x') {
      int k = 0;
      if (FVariables > 1) {
        const auto r = std::from_chars(word.data() + 1, word.data() + word.size(), k);
        if (r.ec != std::errc() || r.ptr != word.data() + word.size() || k < 1 || k > FVariables)
          return -1;
        --k;
      }
      const int n = Add(TOp::Var);
      FNodes[static_cast<std::size_t>(n)].Index = k;
      return n;
    }
    for (std::size_t j = 0; j < FParams.size(); ++j) {
      if (FParams[j] != word) continue;
      const int n = Add(TOp::Param);
      FNodes[static_cast<std::size_t>(n)].Index = static_cast<int>(j);
      return n;
    }
    return -1;
  }

  // Held by reference, like FNodes below, so the text and the node list must outlive the parser.
  // Compile keeps both alive for the parser's whole life.
  const std::string& FText;
  int FVariables;
  std::vector<std::string> FParams;
  std::vector<TModelDerivatives::TNode>& FNodes;
  std::size_t FPos = 0;
};

// Points handled per pass. Every value or derivative array in FBlock has this length, whatever the
// number of points.
constexpr std::size_t kBlock = 128;

}  // namespace

// Defined here, where TNode is complete; the header only declares it, and the FNodes vector needs
// the full type to be destroyed.
TModelDerivatives::TModelDerivatives() = default;
TModelDerivatives::~TModelDerivatives() = default;

std::unique_ptr<TModelDerivatives> TModelDerivatives::Compile(
    const std::string& text, int variableCount, const std::vector<std::string>& parameterNames) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<TModelDerivatives> m(new TModelDerivatives);
  m->FVariableCount = std::max(1, variableCount);
  m->FParameterCount = static_cast<int>(parameterNames.size());
  TParser parser(text, m->FVariableCount, parameterNames, m->FNodes);
  const int root = parser.Parse();
  // Run takes the last node as the result, so the root has to be the last one appended.
  if (root < 0 || root != static_cast<int>(m->FNodes.size()) - 1) return nullptr;
  m->Layout();
  return m;
}

// Fills in the dependency data and storage offsets in one forward pass, which works because the
// operands come first. For a*x, the nodes a, x and the product take 2, 1 and 2 arrays of kBlock
// numbers: each has its value, plus one derivative for every parameter it depends on.
void TModelDerivatives::Layout() {
  std::size_t block = 0;
  for (auto& n : FNodes) {
    const TNode* a = n.A >= 0 ? &FNodes[static_cast<std::size_t>(n.A)] : nullptr;
    const TNode* b = n.B >= 0 ? &FNodes[static_cast<std::size_t>(n.B)] : nullptr;
    n.Varying = n.Op == TOp::Var || (a && a->Varying) || (b && b->Varying);
    if (n.Op == TOp::Param) n.Deps = {n.Index};
    if (a) n.Deps = a->Deps;
    if (b) {
      std::vector<int> u;
      // The union of two ascending lists is again ascending and free of duplicates. The binary
      // search in position and the column walk at the end of Run both need that order.
      std::set_union(n.Deps.begin(), n.Deps.end(), b->Deps.begin(), b->Deps.end(),
                     std::back_inserter(u));
      n.Deps = std::move(u);
    }
    auto position = [](const TNode* o, int j) {
      if (!o) return -1;
      const auto it = std::lower_bound(o->Deps.begin(), o->Deps.end(), j);
      return it != o->Deps.end() && *it == j ? static_cast<int>(it - o->Deps.begin()) : -1;
    };
    n.DepInA.clear();
    n.DepInB.clear();
    for (int j : n.Deps) {
      n.DepInA.push_back(position(a, j));
      n.DepInB.push_back(position(b, j));
    }
    n.DataOnly = n.Varying && n.Deps.empty();
    // A block of values and one of each derivative; a node that no variable reaches computes
    // its first element once and spreads it over the block.
    n.Value = block;
    block += kBlock;
    n.Deriv.clear();
    for (std::size_t s = 0; s < n.Deps.size(); ++s) {
      n.Deriv.push_back(block);
      block += kBlock;
    }
  }
  FBlock.assign(block + 2 * kBlock, 0.0);  // two rows of per-point factors at the end
  FBlockSize = block;
}

namespace {
// The values kept for the prepared data live in one buffer per thread, kept between fits: one
// model at a time is prepared on a thread (its solve), which owns the buffer until Release.
thread_local std::vector<double> tPreparedValues;
thread_local const TModelDerivatives* tPreparedOwner = nullptr;
}  // namespace

// Counts one array for each DataOnly node and one for each power that keeps its base's logarithm.
// In a*x^b these are x and ln x, so 2. Prepare hands out its pointers by the same two tests; if
// they differed, the pointers could run past the buffer.
std::size_t TModelDerivatives::PreparedArrayCount() const {
  std::size_t arrays = 0;
  for (const auto& w : FNodes) {
    const bool keepsLn =
        w.Op == TOp::Pow && FNodes[static_cast<std::size_t>(w.A)].DataOnly && !w.DataOnly;
    arrays += (w.DataOnly ? 1u : 0u) + (keepsLn ? 1u : 0u);
  }
  return arrays;
}

void TModelDerivatives::Prepare(const double* x, std::size_t n) {
  Release();
  const std::size_t arrays = PreparedArrayCount();
  auto keepsLn = [&](const TNode& w) {
    return w.Op == TOp::Pow && FNodes[static_cast<std::size_t>(w.A)].DataOnly && !w.DataOnly;
  };
  // The buffer only grows, so repeated fits of similar size do not allocate again. The resize has
  // to come before any pointer into it is handed out, as it may move the storage.
  if (tPreparedValues.size() < arrays * n) tPreparedValues.resize(arrays * n);
  tPreparedOwner = this;
  double* next = tPreparedValues.data();
  for (auto& w : FNodes) {
    if (w.DataOnly) {
      w.Cache = next;
      next += n;
    }
    if (keepsLn(w)) {
      w.LnCache = next;
      next += n;
    }
  }
  // Zeros are enough here: parameter nodes are evaluated during preparation, but nothing that
  // depends on them is stored.
  std::vector<double> params(static_cast<std::size_t>(FParameterCount), 0.0);
  Run(x, n, params.data(), nullptr, nullptr, 0, nullptr, true);
  // Recorded only after the caches are filled. Run compares this pointer and count to recognise
  // the prepared points, and does not look at the data itself.
  FPreparedX = x;
  FPreparedN = n;
}

void TModelDerivatives::Release() {
  FPreparedX = nullptr;
  FPreparedN = 0;
  for (auto& w : FNodes) w.Cache = w.LnCache = nullptr;
  if (tPreparedOwner == this) tPreparedOwner = nullptr;
}

void TModelDerivatives::Evaluate(const double* x, std::size_t n, const double* params,
                                 double* values, double* jacobian, std::size_t ld,
                                 const double* rowScale) {
  Run(x, n, params, values, jacobian, ld, rowScale, false);
}

void TModelDerivatives::Run(const double* x, std::size_t n, const double* params, double* values,
                            double* jacobian, std::size_t ld, const double* rowScale,
                            bool preparing) {
  const std::size_t V = static_cast<std::size_t>(FVariableCount);
  // The owner is thread-local, so a call from a thread other than the preparing one also takes the
  // full computation.
  const bool prepared = !preparing && x == FPreparedX && n == FPreparedN && FPreparedX != nullptr &&
                        tPreparedOwner == this;
  const bool derivatives = jacobian != nullptr;
  // The partial derivatives of the current node by its first and second operand, one per point.
  // They are scratch that each node overwrites.
  double* gu = FBlock.data() + FBlockSize;
  double* gv = gu + kBlock;
  std::size_t first = 0;  // the block's first point
  auto valueOf = [&](const TNode& o) -> const double* {
    if (prepared && o.DataOnly) return o.Cache + first;
    return FBlock.data() + o.Value;
  };
  auto derivOf = [&](const TNode& o, int position) -> const double* {
    if (position < 0) return nullptr;
    return FBlock.data() + o.Deriv[static_cast<std::size_t>(position)];
  };
  // One node over m points (m = 1 for the nodes that no variable reaches).
  auto run = [&](TNode& w, std::size_t m) {
    double* out = FBlock.data() + w.Value;
    const TNode* a = w.A >= 0 ? &FNodes[static_cast<std::size_t>(w.A)] : nullptr;
    const TNode* b = w.B >= 0 ? &FNodes[static_cast<std::size_t>(w.B)] : nullptr;
    const double* av = a ? valueOf(*a) : nullptr;
    const double* bv = b ? valueOf(*b) : nullptr;
    bool binary = false;  // derivatives as gu * da + gv * db, else by the operation's own rule
    switch (w.Op) {
      case TOp::Const:
        out[0] = w.C;
        return;
      case TOp::Var:
        for (std::size_t i = 0; i < m; ++i)
          out[i] = x[(first + i) * V + static_cast<std::size_t>(w.Index)];
        // This case returns before the common copy further down, so it stores its own values.
        if (preparing) std::copy(out, out + m, w.Cache + first);
        return;
      case TOp::Param:
        out[0] = params[w.Index];
        FBlock[w.Deriv[0]] = 1.0;
        return;
      case TOp::Add:
        for (std::size_t i = 0; i < m; ++i) out[i] = av[i] + bv[i];
        break;
      case TOp::Sub:
        for (std::size_t i = 0; i < m; ++i) out[i] = av[i] - bv[i];
        break;
      case TOp::Mul:
        for (std::size_t i = 0; i < m; ++i) out[i] = av[i] * bv[i];
        break;
      case TOp::Div:
        for (std::size_t i = 0; i < m; ++i) out[i] = av[i] / bv[i];
        break;
      case TOp::Pow: {
        // Only the derivatives an operand needs: a base of the data alone needs no d/du.
        const bool baseMoves = !a->Deps.empty();
        const bool exponentMoves = !b->Deps.empty();
        // Only the logarithm is wanted, since the power itself depends on parameters. A base that
        // is not positive gets 0 as a placeholder, and evaluation replaces the result for such
        // points.
        if (preparing && w.LnCache != nullptr) {
          for (std::size_t i = 0; i < m; ++i)
            w.LnCache[first + i] = av[i] > 0.0 ? std::log(av[i]) : 0.0;
          break;
        }
        if (prepared && w.LnCache != nullptr) {
          // The base's logarithm is kept: a positive base gives u^e = exp(e ln u).
          const double* lnu = w.LnCache + first;
          // gv serves first as the input e * ln u for ExpBlock and is overwritten below with the
          // derivative factor u^e * ln u.
          for (std::size_t i = 0; i < m; ++i) gv[i] = bv[i] * lnu[i];
          ExpBlock(gv, out, m);
          if (!derivatives) {  // the values alone: only a base that is not positive differs
            for (std::size_t i = 0; i < m; ++i)
              if (!(av[i] > 0.0)) out[i] = Power(av[i], bv[i]);
            break;
          }
          binary = true;
          // Every base positive (the usual case): straight loops over the block, in locals
          // that the calls of the general loop below cannot reach.
          bool positive = true;
          // A NaN base compares false as well and so goes to the general loop.
          for (std::size_t i = 0; i < m; ++i) positive &= av[i] > 0.0;
          if (positive) {
            double* const du = gu;
            double* const de = gv;
            if (baseMoves)
              for (std::size_t i = 0; i < m; ++i) du[i] = bv[i] * out[i] / av[i];
            for (std::size_t i = 0; i < m; ++i) de[i] = out[i] * lnu[i];
            break;
          }
          for (std::size_t i = 0; i < m; ++i) {
            const double u = av[i], e = bv[i];
            if (u > 0.0) {
              const double v = out[i];
              if (baseMoves) gu[i] = e * v / u;
              gv[i] = v * lnu[i];
            } else {
              const double v = Power(u, e);
              out[i] = v;
              if (baseMoves)
                gu[i] = u != 0.0 ? e * v / u : (e == 0.0 ? 0.0 : e * Power(u, e - 1.0));
              gv[i] = v == 0.0 ? 0.0 : v * std::log(u);
            }
          }
          binary = true;
          break;
        }
        for (std::size_t i = 0; i < m; ++i) {
          const double u = av[i], e = bv[i], v = Power(u, e);
          out[i] = v;
          if (!derivatives) continue;
          // d/du = e u^(e-1), from the value where u is not 0; d/de = u^e ln u (0 where u^e is).
          if (baseMoves) gu[i] = u != 0.0 ? e * v / u : (e == 0.0 ? 0.0 : e * Power(u, e - 1.0));
          if (exponentMoves) gv[i] = v == 0.0 ? 0.0 : v * std::log(u);
        }
        binary = true;
        break;
      }
      case TOp::IntPow: {
        // For u = 2 and e = 3 the value is 8 and the factor 3 * 2^2 = 12. The separate case for e
        // = 0 avoids 0 times infinity, which is NaN, at u = 0.
        const auto e = static_cast<std::int64_t>(w.C);
        for (std::size_t i = 0; i < m; ++i) {
          const double u = av[i];
          out[i] = IntPower(u, e);
          if (derivatives) gu[i] = e == 0 ? 0.0 : static_cast<double>(e) * IntPower(u, e - 1);
        }
        binary = true;
        break;
      }
      case TOp::Neg:
        for (std::size_t i = 0; i < m; ++i) {
          out[i] = -av[i];
          gu[i] = -1.0;
        }
        binary = true;
        break;
      case TOp::Exp:
        ExpBlock(av, out, m);
        std::copy(out, out + m, gu);
        binary = true;
        break;
      case TOp::Ln:
        for (std::size_t i = 0; i < m; ++i) {
          out[i] = std::log(av[i]);
          gu[i] = 1.0 / av[i];
        }
        binary = true;
        break;
      case TOp::Sqrt:
        for (std::size_t i = 0; i < m; ++i) {
          out[i] = std::sqrt(av[i]);
          // Reuses the root just computed. At zero the factor is infinite and is passed on as it
          // is.
          gu[i] = 0.5 / out[i];
        }
        binary = true;
        break;
      case TOp::Sqr:
        for (std::size_t i = 0; i < m; ++i) {
          out[i] = av[i] * av[i];
          gu[i] = 2.0 * av[i];
        }
        binary = true;
        break;
      case TOp::Sin:
        for (std::size_t i = 0; i < m; ++i) {
          out[i] = std::sin(av[i]);
          if (derivatives) gu[i] = std::cos(av[i]);
        }
        binary = true;
        break;
      case TOp::Cos:
        for (std::size_t i = 0; i < m; ++i) {
          out[i] = std::cos(av[i]);
          if (derivatives) gu[i] = -std::sin(av[i]);
        }
        binary = true;
        break;
      case TOp::Tan:
        for (std::size_t i = 0; i < m; ++i) {
          out[i] = std::tan(av[i]);
          gu[i] = 1.0 + out[i] * out[i];
        }
        binary = true;
        break;
      case TOp::ArcTan:
        for (std::size_t i = 0; i < m; ++i) {
          out[i] = std::atan(av[i]);
          gu[i] = 1.0 / (1.0 + av[i] * av[i]);
        }
        binary = true;
        break;
    }
    if (preparing && w.DataOnly) std::copy(out, out + m, w.Cache + first);
    if (!derivatives) return;
    const double* wv = out;
    // The chain rule, once per parameter the node depends on. Deps is the union of the operands'
    // lists, so at least one of da and db is present, and the final else branches may use db
    // without a test. A factor left unset above belongs to an operand without parameters, whose
    // derivative is absent here.
    for (std::size_t s = 0; s < w.Deps.size(); ++s) {
      double* dw = FBlock.data() + w.Deriv[s];
      // The operands' derivatives; either may be absent (zero).
      const double* da = a ? derivOf(*a, w.DepInA[s]) : nullptr;
      const double* db = b ? derivOf(*b, w.DepInB[s]) : nullptr;
      if (binary) {
        if (da && db) {
          for (std::size_t i = 0; i < m; ++i) dw[i] = gu[i] * da[i] + gv[i] * db[i];
        } else if (da) {
          for (std::size_t i = 0; i < m; ++i) dw[i] = gu[i] * da[i];
        } else {
          for (std::size_t i = 0; i < m; ++i) dw[i] = gv[i] * db[i];
        }
        continue;
      }
      switch (w.Op) {
        case TOp::Add:
          if (da && db) {
            for (std::size_t i = 0; i < m; ++i) dw[i] = da[i] + db[i];
          } else {
            const double* d = da ? da : db;
            std::copy(d, d + m, dw);
          }
          break;
        case TOp::Sub:
          if (da && db) {
            for (std::size_t i = 0; i < m; ++i) dw[i] = da[i] - db[i];
          } else if (da) {
            std::copy(da, da + m, dw);
          } else {
            for (std::size_t i = 0; i < m; ++i) dw[i] = -db[i];
          }
          break;
        case TOp::Mul:
          if (da && db) {
            for (std::size_t i = 0; i < m; ++i) dw[i] = da[i] * bv[i] + av[i] * db[i];
          } else if (da) {
            for (std::size_t i = 0; i < m; ++i) dw[i] = da[i] * bv[i];
          } else {
            for (std::size_t i = 0; i < m; ++i) dw[i] = av[i] * db[i];
          }
          break;
        case TOp::Div:
          if (da && db) {
            // The quotient rule written with the finished quotient w = u / v: dw = (du - w dv) /
            // v. With u = 6, v = 3 and du = dv = 1 this gives (1 - 2) / 3 = -1/3.
            for (std::size_t i = 0; i < m; ++i) dw[i] = (da[i] - wv[i] * db[i]) / bv[i];
          } else if (da) {
            for (std::size_t i = 0; i < m; ++i) dw[i] = da[i] / bv[i];
          } else {
            for (std::size_t i = 0; i < m; ++i) dw[i] = -wv[i] * db[i] / bv[i];
          }
          break;
        default:
          break;
      }
    }
  };
  // The nodes that no variable reaches, once (while preparing, for the constants of the data
  // terms).
  for (auto& w : FNodes) {
    if (w.Varying) continue;
    run(w, 1);
    // Copies the single result over the whole array, so that varying nodes can index all their
    // operands by point without asking which kind they are.
    auto spread = [&](std::size_t offset) {
      std::fill(FBlock.begin() + static_cast<std::ptrdiff_t>(offset) + 1,
                FBlock.begin() + static_cast<std::ptrdiff_t>(offset + kBlock), FBlock[offset]);
    };
    spread(w.Value);
    if (derivatives)
      for (std::size_t d : w.Deriv) spread(d);
  }
  const TNode& root = FNodes.back();
  const std::size_t P = static_cast<std::size_t>(FParameterCount);
  // The last block may be short: 300 points run as 128, 128 and 44. The lambdas above capture
  // first by reference and follow it from block to block.
  for (first = 0; first < n; first += kBlock) {
    const std::size_t m = std::min(kBlock, n - first);
    for (auto& w : FNodes) {
      if (!w.Varying || (prepared && w.DataOnly)) continue;
      // Preparation needs the data terms and the powers that keep a logarithm; other varying nodes
      // would be computed for nothing.
      if (preparing && !w.DataOnly && w.LnCache == nullptr) continue;
      run(w, m);
    }
    if (preparing) continue;
    const double* rv = valueOf(root);
    if (values)
      for (std::size_t i = 0; i < m; ++i) values[first + i] = rv[i];
    if (!derivatives) continue;
    std::size_t s = 0;
    // Walks all parameters alongside the root's ascending Deps. With three parameters and Deps {0,
    // 2}, columns 0 and 2 receive derivatives and column 1 is zeroed, so the caller need not clear
    // the matrix.
    for (std::size_t k = 0; k < P; ++k) {
      double* column = jacobian + k * ld + first;
      const bool depends = s < root.Deps.size() && root.Deps[s] == static_cast<int>(k);
      if (!depends) {
        std::fill(column, column + m, 0.0);
        continue;
      }
      const double* d = derivOf(root, static_cast<int>(s));
      ++s;
      if (rowScale)
        for (std::size_t i = 0; i < m; ++i) column[i] = rowScale[first + i] * d[i];
      else
        for (std::size_t i = 0; i < m; ++i) column[i] = d[i];
    }
  }
}
