/*
 * Compiles the text of a formula into a linked list of nodes and evaluates it, for single values
 * or over blocks of them. The text is cut into words, their sequence is checked and rewritten, a
 * tree is built by precedence, constant parts are folded, and the tree is flattened so that each
 * node follows the nodes it reads. Nodes find their inputs by address, so a list depends on its
 * words and variables staying alive. The block evaluator borrows a parser's list and chooses the
 * quickest form that fits it, with evaluation value by value as the fallback.
 */
#include "numeric/expression_parser.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "types/rounding.h"

namespace {

const std::string kMathError = "Error in math expression: ";

// Limits that keep compiling linear in memory and the recursion of the tree routines shallow.
constexpr int kMaxWords = 4096;
// Applied twice: CheckWordSequence counts open brackets against it, and BuildTree counts its own
// recursion, which also descends for operands that have no brackets.
constexpr int kMaxNesting = 200;

// ---------------------------------------------------------------------------------------------
// Built-in routines. Each reads its arguments through Args and writes Res.

inline double& Arg(TExpressionRec* r, int i) { return *r->Args[i]; }

// Round half to even to a 64-bit integer for the integer words; a value that has no such
// integer (NaN, an infinity, out of range) is an error of the expression.
std::int64_t RoundArg(double x, const char* word) {
  // The rounding routine reports a bad value with its own error; it is turned into a parser error
  // here so that the message names the word of the expression that received the value.
  try {
    return RoundToInt64(x);
  } catch (const EMarelogError&) {
    throw EParserException(kMathError + "Argument of " + word + " is not a valid integer");
  }
}

// Same rule as RoundArg, but to 32 bits, because IntPower takes a 32-bit exponent.
std::int32_t RoundExponent(double x, const char* word) {
  try {
    return RoundToInt(x);
  } catch (const EMarelogError&) {
    throw EParserException(kMathError + "Argument of " + word + " is not a valid integer");
  }
}

// x to the integer power n by repeated squaring; a negative n gives 1 / x^|n|.
double IntPower(double x, std::int32_t n) {
  // The exponent is widened first because the lowest 32-bit integer has no positive counterpart in
  // 32 bits, so negating it there would overflow.
  std::int64_t e = n;
  const bool negative = e < 0;
  if (negative) e = -e;
  double result = 1.0;
  double base = x;
  // Each pass consumes one bit of the exponent. For n = 5 (binary 101) the first pass gives result
  // = x and base = x^2, the second only squares to x^4, and the third gives x * x^4. The base is
  // not squared after the last bit, where the square would go unused.
  while (e != 0) {
    if (e & 1) result *= base;
    e >>= 1;
    if (e != 0) base *= base;
  }
  return negative ? 1.0 / result : result;
}

// The general power; an integral exponent gives the exact integer power.
double Power(double x, double y) {
  // An exponent of zero gives 1 for any x, a NaN included.
  if (y == 0.0) return 1.0;
  // The range test keeps the cast to 32 bits defined. A NaN exponent fails the first comparison
  // and goes to std::pow.
  if (y == std::trunc(y) && std::fabs(y) <= 2147483647.0) {
    return IntPower(x, static_cast<std::int32_t>(y));
  }
  return std::pow(x, y);
}

// Comparisons give exactly 1.0 or 0.0; OpIf and SelectBlock depend on these two values for their
// quick paths.
double Truth(bool b) { return b ? 1.0 : 0.0; }

// The pure routines are written as operations on values (Op...) and wrapped into node routines
// (Fn1, Fn2, Fn3); evaluating over blocks of values applies the same operations, so both give
// identical results and raise the same errors.
template <double (*Op)(double)>
double Fn1(TExpressionRec* r) {
  return r->Res = Op(Arg(r, 0));
}
template <double (*Op)(double, double)>
double Fn2(TExpressionRec* r) {
  return r->Res = Op(Arg(r, 0), Arg(r, 1));
}
template <double (*Op)(double, double, double)>
double Fn3(TExpressionRec* r) {
  return r->Res = Op(Arg(r, 0), Arg(r, 1), Arg(r, 2));
}

double OpFactorial(double x) {
  // A NaN would pass both range tests below, since comparisons with it are false, and then reach a
  // cast to int that has no defined result.
  if (!std::isfinite(x))
    throw EParserException(kMathError + "Argument of ! is not a valid integer");
  // In the default rounding mode a half goes to the even neighbour, so 2.5! is 2! = 2 and 3.5! is
  // 4! = 24.
  const double n = std::nearbyint(x);
  // 171! is beyond the range of a Double: larger arguments are refused, which also bounds the
  // loop.
  if (n > 170.0) throw EParserException(kMathError + "Argument of ! is too large");
  // At most 1 (any negative argument too) the product is empty; only 2 .. 170 reach the
  // conversion to an integer.
  if (n < 2.0) return 1.0;
  double f = 1.0;
  for (int k = 2; k <= static_cast<int>(n); ++k) f *= k;
  return f;
}
// Writes through the argument's address, so the variable itself changes and not just this node's
// result. That effect is why the routine has no block kernel and is not written as an Op.
double FnIncrement(TExpressionRec* r) { return r->Res = (Arg(r, 0) += 1.0); }
double FnDecrement(TExpressionRec* r) { return r->Res = (Arg(r, 0) -= 1.0); }
double OpPercent(double x) { return x * 0.01; }
double OpNegate(double x) { return -x; }
double OpUnaryPlus(double x) { return x; }
double OpIntPowerRounded(double x, double y) { return IntPower(x, RoundExponent(y, "^")); }
// The integer power by a literal exponent of 2 to 5, chosen when the list is linked; each
// multiplies in the same order as IntPower, so the results are identical.
double OpIntPower2(double x) { return x * x; }
double OpIntPower3(double x) { return x * (x * x); }
double OpIntPower4(double x) {
  const double x2 = x * x;
  return x2 * x2;
}
double OpIntPower5(double x) {
  const double x2 = x * x;
  return x * (x2 * x2);
}
// These named addresses serve as identities too: LinkEvaluationList and FindPolynomial compare a
// node's routine with them to recognise a power.
constexpr TDoubleFunc FnPower = &Fn2<Power>;
constexpr TDoubleFunc FnIntPower = &Fn2<OpIntPowerRounded>;
constexpr TDoubleFunc FnIntPower2 = &Fn1<OpIntPower2>;
constexpr TDoubleFunc FnIntPower3 = &Fn1<OpIntPower3>;
constexpr TDoubleFunc FnIntPower4 = &Fn1<OpIntPower4>;
constexpr TDoubleFunc FnIntPower5 = &Fn1<OpIntPower5>;
// Returns null for any other exponent, which tells the caller to keep the general integer power.
TDoubleFunc IntPowerByLiteral(double exponent) {
  if (exponent == 2.0) return FnIntPower2;
  if (exponent == 3.0) return FnIntPower3;
  if (exponent == 4.0) return FnIntPower4;
  if (exponent == 5.0) return FnIntPower5;
  return nullptr;
}
double OpMultiply(double a, double b) { return a * b; }
double OpDivide(double a, double b) { return a / b; }
double OpIntDiv(double x, double y) {
  const std::int64_t a = RoundArg(x, "div");
  const std::int64_t b = RoundArg(y, "div");
  if (b == 0) throw EParserException(kMathError + "Division by zero in div");
  // The lowest 64-bit integer divided by -1 does not fit in 64 bits, so the quotient is formed by
  // negating the double.
  if (b == -1) return -static_cast<double>(a);  // also for the lowest integer
  // Integer division truncates toward zero: -7 div 2 is -3, and the matching -7 mod 2 is -1.
  return static_cast<double>(a / b);
}
double OpMod(double x, double y) {
  const std::int64_t a = RoundArg(x, "mod");
  const std::int64_t b = RoundArg(y, "mod");
  if (b == 0) throw EParserException(kMathError + "Division by zero in mod");
  // The remainder by -1 is zero for each a; computing it with % would overflow for the lowest
  // integer.
  if (b == -1) return 0.0;
  return static_cast<double>(a % b);
}
double OpAdd(double a, double b) { return a + b; }
double OpSubtract(double a, double b) { return a - b; }
double OpGreater(double a, double b) { return Truth(a > b); }
// The tolerance matters close to zero only. Added to a number such as 1.0 it is lost in rounding,
// so there the comparison is exact.
double OpGreaterEqual(double a, double b) { return Truth(b <= a + 1e-30); }
double OpLessEqual(double a, double b) { return Truth(a <= b + 1e-30); }
double OpLess(double a, double b) { return Truth(a < b); }
double OpNotEqual(double a, double b) { return Truth(std::fabs(a - b) > 1e-30); }
double OpEqual(double a, double b) { return Truth(std::fabs(a - b) < 1e-30); }
// The low byte alone decides whether the value counts as true, as in OpIf: not 256 gives 1,
// because the low eight bits of 256 are zero.
double OpNot(double x) { return Truth((RoundArg(x, "not") & 0xFF) == 0); }
double OpOr(double a, double b) {
  return static_cast<double>(RoundArg(a, "or") | RoundArg(b, "or"));
}
double OpAnd(double a, double b) {
  return static_cast<double>(RoundArg(a, "and") & RoundArg(b, "and"));
}
double OpXor(double a, double b) {
  return static_cast<double>(RoundArg(a, "xor") ^ RoundArg(b, "xor"));
}
// Stores the right value through the left argument's address and also yields it as the node's
// result, so an assignment can stand inside a larger expression.
double FnAssign(TExpressionRec* r) { return r->Res = (Arg(r, 0) = Arg(r, 1)); }
double OpExp(double x) { return std::exp(x); }
// Conditions are mostly the 1.0 and 0.0 of comparisons; those need no rounding.
double OpIf(double c, double y, double z) {
  // All three arguments have been computed by earlier nodes before this routine runs, so an error
  // in the branch that is not chosen is still raised.
  if (c == 1.0) return y;
  if (c == 0.0) return z;
  return (RoundArg(c, "if") & 0xFF) != 0 ? y : z;
}
// Uniform in [0, 1) from the 53 high bits of the parser's generator.
double Uniform01(std::mt19937_64& g) { return static_cast<double>(g() >> 11) * 0x1.0p-53; }

// The cast is unchecked: it relies on the routines that call this being registered through
// TVaryingFunction. A word that carried one of them under another class would break it.
std::mt19937_64& GeneratorOf(TExpressionRec* r) {
  return *static_cast<const TVaryingFunction*>(r->ExprWord)->Generator();
}
double FnRandom(TExpressionRec* r) { return r->Res = Uniform01(GeneratorOf(r)); }
double FnRandG(TExpressionRec* r) {
  std::mt19937_64& g = GeneratorOf(r);
  // The generator can return 0, whose logarithm is infinite; subtracting from 1 moves that end of
  // the range to 1, where the logarithm is 0.
  const double u1 = 1.0 - Uniform01(g);  // in (0, 1]
  const double u2 = Uniform01(g);
  // The Box-Muller transform: two uniform draws give one standard normal value, which is then
  // scaled by the second argument and shifted by the first. Each call advances the shared
  // generator twice.
  const double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  return r->Res = Arg(r, 0) + Arg(r, 1) * z;
}
double OpSqr(double x) { return x * x; }
double OpSqrt(double x) { return std::sqrt(x); }
double OpAbs(double x) { return std::fabs(x); }
double OpRound(double x) { return std::nearbyint(x); }
double OpTrunc(double x) { return std::trunc(x); }
double OpLn(double x) { return std::log(x); }
double OpLog10(double x) { return std::log10(x); }
double OpLogN(double x, double y) { return std::log(y) / std::log(x); }
// A comparison with a NaN is false, so the first argument is returned then: max(1, NaN) gives 1
// and max(NaN, 1) gives NaN. OpMin follows the same rule.
double OpMax(double a, double b) { return b > a ? b : a; }
double OpMin(double a, double b) { return a > b ? b : a; }
double OpSin(double x) { return std::sin(x); }
double OpCos(double x) { return std::cos(x); }
double OpTan(double x) { return std::tan(x); }
double OpArcSin(double x) { return std::asin(x); }
double OpArcCos(double x) { return std::acos(x); }
double OpArcTan2(double a, double b) { return std::atan2(a, b); }
double OpArcTan(double x) { return std::atan(x); }
double OpSinh(double x) { return std::sinh(x); }
double OpCosh(double x) { return std::cosh(x); }
double OpTanh(double x) { return std::tanh(x); }
double OpArcSinh(double x) { return std::asinh(x); }
double OpArcCosh(double x) { return std::acosh(x); }
double OpArcTanh(double x) {
  // Within 1e-15 of 1 or -1 the limit is returned directly, which avoids a quotient with a divisor
  // or dividend of about zero.
  if (std::fabs(x - 1.0) < 1e-15) return std::numeric_limits<double>::infinity();
  if (std::fabs(x + 1.0) < 1e-15) return -std::numeric_limits<double>::infinity();
  return 0.5 * std::log((1.0 + x) / (1.0 - x));
}
double OpDegToRad(double x) { return x * 0.017453292519943295; }
double OpRadToDeg(double x) { return x * 57.29577951308232; }

// Number of UTF-16 code units in a UTF-8 text.
int Utf16Length(std::string_view s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // Continuation bytes have the form 10xxxxxx and add nothing. A lead byte of 0xF0 or more
    // starts a character beyond the 16-bit range, which takes two UTF-16 units; other characters
    // take one.
    if ((b & 0xC0u) != 0x80u) n += (b >= 0xF0u) ? 2 : 1;
  }
  return n;
}

// 1-based position (in UTF-16 code units) of the first text within the second; 0 when absent.
double StrPos(const std::string& sub, const std::string& s) {
  if (sub.empty()) return 0.0;
  const std::size_t p = s.find(sub);
  if (p == std::string::npos) return 0.0;
  // The search works in bytes, so the text before the match is recounted. For "a" in "xéa" the
  // byte offset is 3, the two characters before it make 2 units, and the result is 3.
  return Utf16Length(std::string_view(s).substr(0, p)) + 1.0;
}

// ---------------------------------------------------------------------------------------------

bool IsSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Returns a view into the given text, which must outlive it.
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Capital letters need no test because SplitIntoWords lowers the whole text before it is read.
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }
bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_'; }

// The length of the UTF-8 sequence that starts with byte b (1 for a stray byte).
std::size_t Utf8SequenceLength(unsigned char b) {
  // Bytes that cannot start a valid sequence, among them 0xC0, 0xC1 and those above 0xF4, count as
  // single bytes so that reading still moves forward.
  if (b >= 0xF0 && b <= 0xF4) return 4;
  if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
  if (b >= 0xC2) return 2;
  return 1;
}

// Frees nodes through their child links and is meant for a tree that is not linked yet. Linking
// clears those links and chains the nodes through Next; from then on FreeEvaluationList is the one
// to use.
void FreeTree(PExpressionRec rec) {
  if (rec == nullptr) return;
  for (PExpressionRec child : rec->ArgList) FreeTree(child);
  delete rec;
}

// A lower number binds more tightly. Words that are no functions get 0.
int OperPrecOf(const TExprWord* w) {
  const auto* f = dynamic_cast<const TFunction*>(w);
  return f ? f->OperPrec() : 0;
}

bool IsKind(const TExprWord* w, TVarType t) { return w != nullptr && w->VarType() == t; }

// Compares the exact class, so a class derived from t does not match; a dynamic_cast would let it
// through.
bool IsExactly(const TExprWord* w, const std::type_info& t) {
  return w != nullptr && typeid(*w) == t;
}

// Every compiled node that refers to a word, by word or by value address.
bool ListUsesWord(PExpressionRec list, TExprWord* word) {
  // Linking deletes the nodes of variables and leaves just their addresses in the nodes that read
  // them. A search by word alone would therefore miss most uses of a variable.
  double* address = word->AsPointer();
  for (PExpressionRec rec = list; rec != nullptr; rec = rec->Next) {
    if (rec->ExprWord == word) return true;
    if (address != nullptr) {
      for (double* a : rec->Args) {
        if (a == address) return true;
      }
    }
  }
  return false;
}

}  // namespace

// Walks Next in a loop, so the length of a list costs no stack. The next pointer is read before
// its node is deleted; an empty list is accepted.
void FreeEvaluationList(PExpressionRec Head) {
  while (Head != nullptr) {
    PExpressionRec next = Head->Next;
    delete Head;
    Head = next;
  }
}

// ---------------------------------------------------------------------------------------------
// TCustomExpressionParser

TCustomExpressionParser::TCustomExpressionParser(char ADecimSeparator, char AArgSeparator)
    : FDecimSeparator(ADecimSeparator), FArgSeparator(AArgSeparator) {
  // The two separators must differ, or a comma in "max(1,2)" could be read as part of a number. On
  // a clash the decimal separator wins and the argument separator moves.
  if (FArgSeparator == FDecimSeparator) FArgSeparator = FDecimSeparator == ',' ? ';' : ',';
}

TCustomExpressionParser::~TCustomExpressionParser() {
  FreeEvaluationList(CurrentRec);
  CurrentRec = nullptr;
}

// The separator set last is kept and the other gives way. With ',' as argument separator, setting
// ',' here turns the argument separator into ';'; the nested call then finds no clash and changes
// nothing further.
void TCustomExpressionParser::SetDecimSeparator(char AValue) {
  FDecimSeparator = AValue;
  if (AValue == FArgSeparator) SetArgSeparator(AValue == ',' ? ';' : ',');
}

void TCustomExpressionParser::SetArgSeparator(char AValue) {
  if (AValue != FArgSeparator) {
    // The separator is also the name of a registered word, so that word has to be exchanged
    // together with the character.
    ReplaceFunction(std::string(1, FArgSeparator), new TComma(std::string(1, AValue)));
  }
  FArgSeparator = AValue;
  if (AValue == FDecimSeparator) FDecimSeparator = FDecimSeparator == ',' ? '.' : ',';
}

TExprWord* TCustomExpressionParser::FindWord(std::string_view AName) const {
  int i = 0;
  if (WordsList.Search(AName, i)) return WordsList[i];
  return nullptr;
}

void TCustomExpressionParser::DefineVariable(const std::string& AVarName, double* AValue) {
  AddReplaceExprWord(new TDoubleVariable(AVarName, AValue));
}

void TCustomExpressionParser::DefineStringVariable(const std::string& AVarName,
                                                   std::string* AValue) {
  AddReplaceExprWord(new TStringVariable(AVarName, AValue));
}

void TCustomExpressionParser::DefineFunction(const std::string& AFunctName,
                                             const std::string& ADescription,
                                             TDoubleFunc AFuncAddress, int NArguments) {
  // A missing routine is refused at definition, before the word can replace a working one.
  if (AFuncAddress == nullptr) {
    throw EParserException(kMathError + "Function " + AFunctName + " has no routine");
  }
  AddReplaceExprWord(new TFunction(AFunctName, ADescription, AFuncAddress, NArguments));
}

void TCustomExpressionParser::DefineStringFunction(const std::string& AFunctName,
                                                   const std::string& ADescription,
                                                   TStringFunc AFuncAddress) {
  AddReplaceExprWord(
      new TSimpleStringFunction(AFunctName, ADescription, AFuncAddress, nullptr, nullptr));
}

// Takes ownership of the word. If the name is taken, compiled expressions are moved to the new
// word before the old one is freed, since their nodes point at it. When that step raises an error,
// the new word is deleted and the old one stays registered.
void TCustomExpressionParser::AddReplaceExprWord(TExprWord* AExprWord) {
  std::unique_ptr<TExprWord> word(AExprWord);
  int i = 0;
  if (WordsList.Search(word->Name(), i)) {
    TExprWord* old = WordsList[i];
    // Registering the same object again must neither free it nor add it twice.
    if (old == word.get()) {
      word.release();
      return;
    }
    ReplaceWordInExpressions(old, word.get());
    WordsList.AtFree(i);
  }
  WordsList.Add(word.release());
}

// Like AddReplaceExprWord, but the old name may differ from the new one, and a null word just
// removes the old one. The removal is refused while a compiled expression uses the word.
void TCustomExpressionParser::ReplaceFunction(const std::string& OldName, TExprWord* AFunction) {
  std::unique_ptr<TExprWord> word(AFunction);
  int i = 0;
  if (WordsList.Search(OldName, i)) {
    TExprWord* old = WordsList[i];
    if (old == word.get()) {
      word.release();
      return;
    }
    ReplaceWordInExpressions(old, word.get());
    WordsList.AtFree(i);
  }
  // The new name may belong to yet another word, which is then replaced in turn.
  if (word) AddReplaceExprWord(word.release());
}

void TCustomExpressionParser::CheckReplaceable(TExprWord* OldWord, TExprWord* NewWord) {
  // Linked nodes have a fixed set of argument addresses, so a word with another argument count
  // would read slots that do not match it.
  if (NewWord != nullptr && OldWord->NFunctionArg() != NewWord->NFunctionArg()) {
    throw EMarelogError(kMathError + "Cannot replace variable/function NFuntionArg doesn't match");
  }
}

void TCustomExpressionParser::ReplaceWordInList(PExpressionRec List, TExprWord* OldWord,
                                                TExprWord* NewWord) {
  double* oldAddress = OldWord->AsPointer();
  double* newAddress = NewWord->AsPointer();
  for (PExpressionRec rec = List; rec != nullptr; rec = rec->Next) {
    if (rec->ExprWord == OldWord) {
      rec->ExprWord = NewWord;
      // The routine is cached in the node, so it must change together with the word.
      rec->Oper = NewWord->DoubleFunc();
      if (NewWord->isVariable()) rec->Args[0] = newAddress;
    }
    // Without this test a word that has no address would match the unused null slots of each node.
    if (oldAddress != nullptr) {
      for (double*& a : rec->Args) {
        if (a == oldAddress) a = newAddress;
      }
    }
  }
}

void TCustomExpressionParser::ReplaceWordInExpressions(TExprWord* OldWord, TExprWord* NewWord) {
  // The checks come before any change, so a refused replacement leaves the compiled list as it
  // was.
  CheckReplaceable(OldWord, NewWord);
  bool used = ListUsesWord(CurrentRec, OldWord);
  // Bound string functions keep pointers to their argument words outside the node list, so a text
  // variable's uses have to be looked for here as well.
  for (int i = 0; i < ConstantsList.Count(); ++i) {
    auto* f = dynamic_cast<TSimpleStringFunction*>(ConstantsList[i]);
    if (f && (f->LeftArg() == OldWord || f->RightArg() == OldWord)) used = true;
  }
  if (!used) return;
  // A replacement in use needs a routine, and also an address if the old word had one; otherwise
  // nodes would be left with null pointers to call or read.
  if (NewWord == nullptr || NewWord->DoubleFunc() == nullptr ||
      (OldWord->AsPointer() != nullptr && NewWord->AsPointer() == nullptr)) {
    throw EParserException(kMathError + "Cannot replace " + OldWord->Name() +
                           ", a compiled expression uses it");
  }
  ReplaceWordInList(CurrentRec, OldWord, NewWord);
  for (int i = 0; i < ConstantsList.Count(); ++i) {
    if (auto* f = dynamic_cast<TSimpleStringFunction*>(ConstantsList[i])) {
      f->ReplaceArg(OldWord, NewWord);
    }
  }
}

// Holds one compiled expression at a time: the previous list is freed first, even if the new text
// then fails to compile. The result is 0, or -1 for an empty text.
int TCustomExpressionParser::AddExpression(const std::string& AnExpression) {
  ClearExpressions();
  if (AnExpression.empty()) return -1;
  CompileExpression(AnExpression);
  return 0;
}

void TCustomExpressionParser::ClearExpressions() {
  FreeEvaluationList(CurrentRec);
  CurrentRec = nullptr;
  LastRec = nullptr;
}

double TCustomExpressionParser::Evaluate(const std::string& AnExpression) {
  if (AnExpression.empty()) return std::numeric_limits<double>::quiet_NaN();
  AddExpression(AnExpression);
  return EvaluateCurrent();
}

void TCustomExpressionParser::GetFunctionNames(TDynamicVectorString& AList) const {
  for (int i = 0; i < WordsList.Count(); ++i) {
    const TExprWord* w = WordsList[i];
    // A description marks a word as one to show to users; words without one, such as the built-in
    // operators, are left out.
    if (w->Description().empty()) continue;
    std::string name = w->Name();
    if (w->NFunctionArg() > 0) {
      name += '(';
      // One separator less than there are arguments: with ',' a function of three arguments is
      // listed as "if(,,)".
      name.append(static_cast<std::size_t>(w->NFunctionArg() - 1), FArgSeparator);
      name += ')';
    }
    AList.push_back(name);
  }
}

std::string TCustomExpressionParser::GetFunctionDescription(const std::string& AFunction) const {
  const std::size_t bracket = AFunction.find('(');
  // Cutting at the bracket lets the entries made by GetFunctionNames be passed in unchanged.
  // Without a bracket the whole text is looked up.
  const TExprWord* w = FindWord(std::string_view(AFunction).substr(0, bracket));
  return w ? w->Description() : std::string();
}

void TCustomExpressionParser::GetGeneratedVars(std::vector<TExprWord*>& AList) const {
  AList.clear();
  for (int i = 0; i < WordsList.Count(); ++i) {
    // The exact class is required so that variables defined by the caller stay out. The list
    // receives pointers to words that WordsList still holds.
    if (IsExactly(WordsList[i], typeid(TGeneratedVariable))) AList.push_back(WordsList[i]);
  }
}

void TCustomExpressionParser::SyntaxError() const {
  throw EParserException(kMathError + "Syntax error in expression " + GetCurrentExpressionText());
}

// ---------------------------------------------------------------------------------------------
// Compiling

PExpressionRec TCustomExpressionParser::CompileExpression(const std::string& AnExpression) {
  FCompilingText = AnExpression;
  // Borrows its words: each is also held by WordsList or ConstantsList, and the nodes keep
  // pointing at them after this collection is gone.
  TExprCollection words(10);
  SplitIntoWords(AnExpression, words);
  CheckWordSequence(words);
  PExpressionRec tree = BuildTree(words, 0);
  // The old list is forgotten, not freed: the caller must already have freed it or keep it
  // elsewhere, as TExpressionParser does in Expressions.
  CurrentRec = nullptr;
  LastRec = nullptr;
  PExpressionRec head = nullptr;
  PExpressionRec tail = nullptr;
  try {
    // Folding and linking follow the child links without a null test, so missing arguments have to
    // be found first.
    ArgumentsComplete(tree);
    if (FOptimize) FoldConstants(tree);
    // Linking reduces a variable to an address and deletes its node, which would leave an empty
    // list. A lone variable or constant is therefore kept as a list of one node.
    if (tree->ExprWord->isVariable()) {
      head = tail = tree;
    } else {
      PExpressionRec root = tree;
      // Linking takes the tree apart, so the handler below must no longer free it.
      tree = nullptr;
      LinkEvaluationList(root, head, tail);
    }
  } catch (...) {
    FreeTree(tree);
    throw;
  }
  CurrentRec = head;
  LastRec = tail;
  return head;
}

TCustomExpressionParser::TWordRead TCustomExpressionParser::ReadNextWord(const std::string& Text,
                                                                         std::size_t& Pos) const {
  const std::size_t n = Text.size();
  while (Pos < n && Text[Pos] == ' ') ++Pos;
  TWordRead word;
  if (Pos >= n) return word;
  const std::size_t start = Pos;
  const char c = Text[Pos];
  // Reads the decimals and the exponent that may follow the leading digits. An 'e' directly behind
  // a number is taken as an exponent, with an optional sign.
  auto readNumberTail = [&]() {
    if (Pos < n && Text[Pos] == FDecimSeparator) {
      ++Pos;
      while (Pos < n && IsDigit(Text[Pos])) ++Pos;
    }
    if (Pos < n && Text[Pos] == 'e') {
      ++Pos;
      if (Pos < n && (Text[Pos] == '+' || Text[Pos] == '-')) ++Pos;
      while (Pos < n && IsDigit(Text[Pos])) ++Pos;
    }
  };
  auto registered = [&](std::string_view name) { return FindWord(name) != nullptr; };
  if (c == FHexChar) {
    ++Pos;
    const std::size_t digits = Pos;
    while (Pos < n && IsHexDigit(Text[Pos])) ++Pos;
    // With no hexadecimal digit behind it, the character starts a name instead of a number.
    if (Pos == digits) {
      while (Pos < n && IsNameChar(Text[Pos])) ++Pos;
    } else {
      readNumberTail();
      word.IsConstant = true;
    }
  } else if (c == FDecimSeparator || IsDigit(c)) {
    while (Pos < n && IsDigit(Text[Pos])) ++Pos;
    readNumberTail();
    word.IsConstant = true;
  } else if (c == '\'') {
    // An unclosed text runs to the end of the expression.
    const std::size_t close = Text.find('\'', Pos + 1);
    Pos = close == std::string::npos ? n : close + 1;
    word.IsConstant = true;
  } else if ((c >= 'a' && c <= 'z') || c == '_') {
    while (Pos < n && IsNameChar(Text[Pos])) ++Pos;
  } else if (c == '<' || c == '>' || c == '=') {
    ++Pos;
    if (Pos < n && (Text[Pos] == '<' || Text[Pos] == '=' || Text[Pos] == '>')) ++Pos;
  } else if (c == '!' || c == ':') {
    ++Pos;
    if (Pos < n && Text[Pos] == '=') ++Pos;
  } else if (c == '&' || c == '|') {
    ++Pos;
    if (Pos < n && Text[Pos] == c) ++Pos;
  } else if (c == '+' || c == '-') {
    ++Pos;
    // Two equal signs form one word only if the parser knows that word. Otherwise "a++b" gives two
    // plus signs, and CheckWordSequence turns the second into a prefix sign.
    if (Pos < n && Text[Pos] == c && registered(c == '+' ? "++" : "--")) ++Pos;
  } else {
    // Takes a whole character, so a multi-byte one is not split. The length is cut back where the
    // text ends in the middle of a sequence.
    Pos += Utf8SequenceLength(static_cast<unsigned char>(c));
    if (Pos > n) Pos = n;
  }
  word.Text = Text.substr(start, Pos - start);
  return word;
}

void TCustomExpressionParser::SplitIntoWords(const std::string& AnExpression,
                                             TExprCollection& Words) {
  // Lowering makes words independent of case, and quoted texts are lowered with the rest. This
  // agrees with TExpressionParser::AddExpression, which treats texts that differ in case as the
  // same expression.
  const std::string text(TrimView(LowerCaseAscii(AnExpression)));
  std::size_t pos = 0;
  while (pos < text.size()) {
    const TWordRead read = ReadNextWord(text, pos);
    const std::string_view t = TrimView(read.Text);
    // ReadNextWord skips spaces only; a tab or other control character comes back as a word of its
    // own and is trimmed to nothing here.
    if (t.empty()) continue;
    if (Words.Count() >= kMaxWords) throw EParserException(kMathError + "Expression is too long");
    if (read.IsConstant) {
      TExprWord* constant = nullptr;
      if (t.front() == FHexChar) {
        const std::string_view digits = t.substr(1);
        std::uint64_t value = 0;
        const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        // The digits must be used up completely and fit in 64 bits. With '.' as decimal separator,
        // a number with decimals such as "1.5" behind the hexadecimal sign stops at the point and
        // is refused.
        if (digits.empty() || res.ec != std::errc() || res.ptr != digits.data() + digits.size()) {
          throw EMarelogError("'" + std::string(t) + "' is not a valid integer value");
        }
        // The constant is named by its decimal digits: 10 in hexadecimal becomes the word "16".
        // The name has no decimal separator, so CheckWordSequence accepts it as an integral
        // exponent.
        const std::string decimal = std::to_string(value);
        constant = TDoubleConstant::CreateAsDouble(decimal, static_cast<double>(value));
      } else if (t.front() == '\'') {
        constant = new TStringConstant(t);
      } else {
        constant = new TDoubleConstant(t, t, FDecimSeparator);
      }
      // Each literal becomes a new word, even if its value occurred before, and stays in
      // ConstantsList because compiled nodes read its value by address.
      ConstantsList.Add(constant);
      Words.Add(constant);
    } else {
      TExprWord* w = FindWord(t);
      if (w == nullptr) {
        // An unknown name becomes a variable right away, so later uses find the same word. It
        // stays registered even if compiling fails afterwards; GetGeneratedVars lists such words.
        w = new TGeneratedVariable(t);
        WordsList.Add(w);
      }
      Words.Add(w);
    }
  }
}

// Rewrites the words in place and rejects impossible neighbours, so that BuildTree can rely on
// prefix signs having names of their own. Texts are combined in a second pass, after the signs and
// powers have been settled.
void TCustomExpressionParser::CheckWordSequence(TExprCollection& Words) {
  Words.Check();
  int depth = 0;
  for (int i = 0; i < Words.Count(); ++i) {
    if (IsKind(Words[i], vtLeftBracket) && ++depth > kMaxNesting) {
      throw EParserException(kMathError + "Brackets nested too deeply");
    }
    if (IsKind(Words[i], vtRightBracket)) --depth;
  }

  auto isSignWord = [&](const TExprWord* w) {
    return (w->Name() == "-" || w->Name() == "+") && w->NFunctionArg() > 0;
  };
  for (int i = 0; i < Words.Count(); ++i) {
    TExprWord* w = Words[i];
    TExprWord* prev = i > 0 ? Words[i - 1] : nullptr;
    // Prefix signs.
    if (isSignWord(w) && (prev == nullptr || IsKind(prev, vtComma) || IsKind(prev, vtLeftBracket) ||
                          (prev->IsOper() && prev->NFunctionArg() == 2))) {
      int j = i;
      int minus = 0;
      while (j < Words.Count() && isSignWord(Words[j])) {
        if (Words[j]->Name() == "-") ++minus;
        ++j;
      }
      // The whole run becomes one sign by counting minuses: in "2*-+-x" there are two, so "+@"
      // takes the place of the three words. The '@' names cannot clash with typed ones, as
      // ReadNextWord splits "-@" into two words.
      TExprWord* sign = FindWord(minus % 2 == 1 ? "-@" : "+@");
      if (sign == nullptr) SyntaxError();
      Words.DeleteRange(i, j - i);
      Words.Insert(i, sign);
      w = sign;
    }
    // Runs of "not".
    if (w->Name() == "not" && w->NFunctionArg() > 0 &&
        (prev == nullptr || IsKind(prev, vtLeftBracket) || prev->IsOper())) {
      int j = i;
      while (j < Words.Count() && Words[j] == w) ++j;
      const int run = j - i;
      // An even number of "not" cancels out and is removed completely; an odd number leaves one.
      if (run % 2 == 0) {
        Words.DeleteRange(i, run);
        --i;  // look at the word that follows the run at this position again
        continue;
      }
      Words.DeleteRange(i + 1, run - 1);
    }
    TExprWord* next = i + 1 < Words.Count() ? Words[i + 1] : nullptr;
    if (w->isVariable() && next != nullptr && next->isVariable()) {
      throw EParserException(kMathError + w->Name() + " two space limited variables/constants");
    }
    // This test precedes the general one for an operand before a bracket, so that a misspelled
    // function gets the clearer message.
    if (IsExactly(w, typeid(TGeneratedVariable)) && IsKind(next, vtLeftBracket)) {
      throw EParserException(kMathError + w->Name() + " is an unknown function");
    }
    if (IsKind(w, vtLeftBracket) && (next == nullptr || IsKind(next, vtRightBracket))) {
      throw EParserException(kMathError + "Empty brackets ()");
    }
    if (IsKind(w, vtRightBracket) && IsKind(next, vtLeftBracket)) {
      throw EParserException(kMathError + "Missing operand between )(");
    }
    if (IsKind(w, vtRightBracket) && next != nullptr && next->isVariable()) {
      throw EParserException(kMathError + "Missing operand between ) and constant/variable");
    }
    if (w->isVariable() && IsKind(next, vtLeftBracket)) {
      throw EParserException(kMathError + "Missing operand between constant/variable and (");
    }
    // An integral number written without a decimal separator after "^": the integer power.
    if (w->Name() == "^" && w->NFunctionArg() == 2 && IsExactly(next, typeid(TDoubleConstant)) &&
        next->Name().find(FDecimSeparator) == std::string::npos) {
      const double y = *next->AsPointer();
      // "x^2" is switched to the integer power, while "x^2.0" keeps the general one. In "x^-2" the
      // next word is the prefix sign, so that stays general too.
      if (y == std::trunc(y)) {
        if (TExprWord* intPower = FindWord("^@")) Words.SetItem(i, intPower);
      }
    }
  }

  // Texts: arguments of string functions and string comparisons.
  for (int i = Words.Count() - 2; i >= 0; --i) {
    if (i >= Words.Count()) continue;
    TExprWord* w = Words[i];
    if (w->VarType() != vtString) continue;
    auto* func = i > 1 ? dynamic_cast<TSimpleStringFunction*>(Words[i - 2]) : nullptr;
    // A comparison of texts that is already combined is itself a string function object, but it
    // has its operands and must not collect arguments again.
    if (func != nullptr && dynamic_cast<TLogicalStringOper*>(func) != nullptr) func = nullptr;
    if (func != nullptr) {
      if (!IsKind(Words[i - 1], vtLeftBracket)) SyntaxError();
      if (i + 2 < Words.Count() && Words[i + 2]->VarType() == vtString) {
        if (!IsKind(Words[i + 1], vtComma) || i + 3 >= Words.Count() ||
            !IsKind(Words[i + 3], vtRightBracket)) {
          SyntaxError();
        }
        TExprWord* bound = BindStringFunction(func, w, Words[i + 2]);
        // For "pos('a','abc')" i is at 'a': the five words from the opening to the closing bracket
        // go, and the bound function replaces the name two places before i.
        Words.DeleteRange(i - 1, 5);
        Words.SetItem(i - 2, bound);
      } else {
        if (i + 1 >= Words.Count() || !IsKind(Words[i + 1], vtRightBracket)) SyntaxError();
        TExprWord* bound = BindStringFunction(func, w, nullptr);
        Words.DeleteRange(i - 1, 3);
        Words.SetItem(i - 2, bound);
      }
    } else if (i + 2 < Words.Count() && Words[i + 2]->VarType() == vtString) {
      // The comparison of two texts becomes one word that holds both operands and gives a number,
      // so BuildTree sees an ordinary value there.
      auto* oper = new TLogicalStringOper(Words[i + 1]->Name(), w, Words[i + 2]);
      ConstantsList.Add(oper);
      Words.DeleteRange(i + 1, 2);
      Words.SetItem(i, oper);
    }
  }
}

// The registered function word is shared by all its uses, so each call gets a word of its own that
// carries its arguments. Being in ConstantsList keeps it alive and lets ReplaceWordInExpressions
// find it. The varying class is used where folding would freeze a changing result.
TExprWord* TCustomExpressionParser::BindStringFunction(TSimpleStringFunction* AFunction,
                                                       TExprWord* ALeftArg, TExprWord* ARightArg) {
  TExprWord* bound = nullptr;
  if (AFunction->CanVary()) {
    bound = new TVaryingStringFunction(AFunction->Name(), AFunction->Description(),
                                       AFunction->StringFunc(), ALeftArg, ARightArg);
  } else {
    bound = new TSimpleStringFunction(AFunction->Name(), AFunction->Description(),
                                      AFunction->StringFunc(), ALeftArg, ARightArg);
  }
  ConstantsList.Add(bound);
  return bound;
}

// Works from left to right. Each round makes a node for the next operator or function and builds
// its operands by recursion; if an operator follows, the finished node becomes that operator's
// left operand. So 2-3-4 becomes (2-3)-4, while in 2+3*4 the right operand of "+" extends over
// 3*4.
PExpressionRec TCustomExpressionParser::BuildTree(TExprCollection& Words, int Depth) {
  if (Depth > kMaxNesting) throw EParserException(kMathError + "Expression is nested too deeply");
  // Outer brackets around the whole range must go first, or a bracketed operand would not shrink
  // to the words inside it.
  Words.EraseExtraBrackets();
  auto sub = [&](int first, int last) {  // words first..last, inclusive
    auto part = std::make_unique<TExprCollection>(std::max(last - first + 1, 1));
    for (int k = first; k <= last; ++k) part->Add(Words[k]);
    return part;
  };
  PExpressionRec previous = nullptr;
  PExpressionRec node = nullptr;
  int iStart = 0;
  try {
    while (true) {
      node = new TExpressionRec;
      int slot = 0;
      // Ownership moves from previous into the node, and previous is cleared at once; otherwise
      // the handler at the end would free the same nodes twice.
      if (previous != nullptr) {
        node->ArgList[0] = previous;
        previous = nullptr;
        slot = 1;
      }
      // One remaining word is a leaf: a variable, a constant, or a function that needs no
      // arguments.
      if (Words.Count() == 1 && slot == 0) {
        TExprWord* w = Words[0];
        node->ExprWord = w;
        node->Oper = w->DoubleFunc();
        if (w->isVariable()) {
          node->Args[0] = w->AsPointer();
          // Texts have no number address. One that is still here was not taken up by a string
          // function or comparison.
          if (node->Args[0] == nullptr) {
            throw EParserException(kMathError + "The text " + w->Name() +
                                   " is used where a number is expected");
          }
        } else if (node->Oper == nullptr) {
          SyntaxError();
        }
        return node;
      }
      const int iEnd = Words.NextOper(iStart);
      // Also catches an empty range, such as the missing argument in "max(,1)".
      if (iEnd >= Words.Count()) SyntaxError();
      TExprWord* w = Words[iEnd];
      if (w->NFunctionArg() == 0)
        throw EParserException(kMathError + "Can not find operand/function");
      node->ExprWord = w;
      node->Oper = w->DoubleFunc();
      int after = iEnd + 1;
      if (w->IsOper()) {
        // Words before the operator form its left operand. A prefix operator has none, and in
        // later rounds the operator itself stands at iStart because its left operand is already in
        // slot 0.
        if (iEnd > iStart) {
          auto left = sub(iStart, iEnd - 1);
          node->ArgList[slot++] = BuildTree(*left, Depth + 1);
        }
      } else {
        // A function takes its arguments from the brackets after its name; words before it
        // (or a computed left operand) would be lost, so they are a syntax error.
        if (slot != 0 || iEnd > iStart) SyntaxError();
        if (after >= Words.Count() || !IsKind(Words[after], vtLeftBracket)) SyntaxError();
        int depth = 0;
        int argStart = after + 1;
        int k = after;
        for (; k < Words.Count(); ++k) {
          const TExprWord* t = Words[k];
          const bool closes = IsKind(t, vtRightBracket) && depth == 1;
          // Only separators at bracket depth 1 split the arguments: in "max(1,min(2,3))" the comma
          // inside min is at depth 2 and is left to the recursive call.
          if ((IsKind(t, vtComma) && depth == 1) || closes) {
            if (slot >= MaxArg) {
              throw EParserException(kMathError + "Too many arguments in call of " + w->Name());
            }
            auto arg = sub(argStart, k - 1);
            node->ArgList[slot++] = BuildTree(*arg, Depth + 1);
            argStart = k + 1;
            if (closes) break;
          }
          if (IsKind(t, vtLeftBracket)) ++depth;
          if (IsKind(t, vtRightBracket)) --depth;
        }
        if (k >= Words.Count()) SyntaxError();
        after = k + 1;
      }
      // The right operand: up to the first operator that binds as loosely as this word.
      const int prec = OperPrecOf(w);
      int j = after < Words.Count() ? Words.NextOper(after) : Words.Count();
      while (j < Words.Count() && OperPrecOf(Words[j]) < prec) j = Words.NextOper(j + 1);
      if (j > after) {
        if (!w->IsOper()) SyntaxError();  // words between a function's ")" and an operator
        auto right = sub(after, j - 1);
        node->ArgList[slot++] = BuildTree(*right, Depth + 1);
      }
      if (j >= Words.Count()) return node;
      previous = node;
      node = nullptr;
      iStart = j;
    }
  } catch (...) {
    FreeTree(node);
    FreeTree(previous);
    throw;
  }
}

// Checks the arguments that the word needs. Surplus ones that BuildTree accepted are not looked
// at; LinkEvaluationList frees them.
void TCustomExpressionParser::ArgumentsComplete(PExpressionRec Rec) const {
  const int n = Rec->ExprWord->NFunctionArg();
  for (int i = 0; i < n; ++i) {
    if (Rec->ArgList[i] == nullptr) {
      throw EParserException(kMathError +
                             "Syntax error: function or operand has too few arguments");
    }
    ArgumentsComplete(Rec->ArgList[i]);
  }
}

// One varying word anywhere below is enough, as the value of the whole subtree then depends on it.
bool TCustomExpressionParser::SubtreeCanVary(PExpressionRec Rec) const {
  if (Rec->ExprWord->CanVary()) return true;
  const int n = Rec->ExprWord->NFunctionArg();
  for (int i = 0; i < n; ++i) {
    if (SubtreeCanVary(Rec->ArgList[i])) return true;
  }
  return false;
}

// Replaces the largest subtrees with a fixed value by constants: 2*3+x becomes 6+x. In x+2+3,
// grouped as (x+2)+3, each operator has x below it, so nothing is folded. An error in a constant
// part, such as 1 div 0, is raised here, while compiling.
void TCustomExpressionParser::FoldConstants(PExpressionRec& Rec) {
  if (SubtreeCanVary(Rec)) {
    const int n = Rec->ExprWord->NFunctionArg();
    for (int i = 0; i < n; ++i) FoldConstants(Rec->ArgList[i]);
    return;
  }
  if (Rec->ExprWord->isVariable()) return;
  // The type is noted before the subtree is consumed, so that a folded comparison still counts as
  // boolean in GetAsBoolean and GetAsString.
  const bool isBoolean = Rec->ExprWord->VarType() == vtBoolean;
  PExpressionRec subtree = Rec;
  Rec = nullptr;  // the subtree is consumed by the evaluation, also when it fails
  const double value = EvaluateSubtree(subtree);
  TDoubleConstant* constant =
      isBoolean ? new TBooleanConstant("", value) : TDoubleConstant::CreateAsDouble("", value);
  ConstantsList.Add(constant);
  auto* folded = new TExpressionRec;
  folded->ExprWord = constant;
  folded->Oper = constant->DoubleFunc();
  folded->Args[0] = constant->AsPointer();
  Rec = folded;
}

double TCustomExpressionParser::EvaluateSubtree(PExpressionRec Rec) {
  PExpressionRec head = nullptr;
  PExpressionRec tail = nullptr;
  // The address usually lies inside a node of this list, so the value has to be copied out before
  // the list is freed.
  double* result = LinkEvaluationList(Rec, head, tail);
  double value = 0.0;
  try {
    RunEvaluationList(head);
    value = *result;
  } catch (...) {
    FreeEvaluationList(head);
    throw;
  }
  FreeEvaluationList(head);
  return value;
}

// Flattens the tree with arguments first, so running the list from the head finds each input
// ready. Returns the address where the value will be. For 2*x+1 the list is "*", then "+"; the
// first argument of "+" is the result field of "*", the second the address of the constant 1.
double* TCustomExpressionParser::LinkEvaluationList(PExpressionRec Rec, PExpressionRec& Head,
                                                    PExpressionRec& Tail) {
  const int n = Rec->ExprWord->NFunctionArg();
  // An integer power whose exponent is a number literal (a constant word of its own that no
  // other node shares) gets a routine without the exponent's rounding and loop.
  if (Rec->Oper == FnIntPower && n == 2 && Rec->ArgList[1] != nullptr &&
      IsExactly(Rec->ArgList[1]->ExprWord, typeid(TDoubleConstant))) {
    // The exponent's address still goes into the second slot below, but these routines read the
    // first slot only.
    if (TDoubleFunc f = IntPowerByLiteral(*Rec->ArgList[1]->ExprWord->AsPointer())) Rec->Oper = f;
  }
  for (int i = 0; i < MaxArg; ++i) {
    if (i < n) {
      Rec->Args[i] = LinkEvaluationList(Rec->ArgList[i], Head, Tail);
    } else {
      FreeTree(Rec->ArgList[i]);  // arguments beyond the word's count are not used
    }
    Rec->ArgList[i] = nullptr;
  }
  if (Rec->ExprWord->isVariable()) {
    // A variable needs no step of its own: its reader takes the address directly.
    double* address = Rec->Args[0];
    delete Rec;
    return address;
  }
  if (Head == nullptr) {
    Head = Rec;
  } else {
    Tail->Next = Rec;
  }
  Tail = Rec;
  return &Rec->Res;
}

// ---------------------------------------------------------------------------------------------
// TExpressionParser

TExpressionParser::TExpressionParser(char ADecimSeparator, char AArgSeparator)
    : TCustomExpressionParser(ADecimSeparator, AArgSeparator) {
  RegisterBuiltInWords();
}

// Clearing here also sets CurrentRec to null. Expressions holds that list as well, so without this
// the base destructor would free it a second time.
TExpressionParser::~TExpressionParser() { ClearExpressions(); }

void TExpressionParser::IndexError() {
  throw EParserException(kMathError + "Expression index out of range");
}

PExpressionRec TExpressionParser::ListAt(int AIndex) const {
  if (AIndex < 0 || AIndex >= static_cast<int>(Expressions.size())) IndexError();
  return Expressions[static_cast<std::size_t>(AIndex)].second;
}

// Keeps each compiled text and returns its index, which also becomes the current one. A text that
// is already present, in any case of letters, is not compiled again. An empty text selects no
// expression and gives -1.
int TExpressionParser::AddExpression(const std::string& AnExpression) {
  if (AnExpression.empty()) {
    FCurrentIndex = -1;
    CurrentRec = nullptr;
    return -1;
  }
  for (std::size_t i = 0; i < Expressions.size(); ++i) {
    if (CompareTextAscii(Expressions[i].first, AnExpression) == 0) {
      FCurrentIndex = static_cast<int>(i);
      CurrentRec = Expressions[i].second;
      return FCurrentIndex;
    }
  }
  PExpressionRec list = CompileExpression(AnExpression);
  try {
    Expressions.emplace_back(AnExpression, list);
  } catch (...) {
    // Until the entry is stored nobody else holds the list, so it must be freed here if the vector
    // cannot grow.
    FreeEvaluationList(list);
    CurrentRec = nullptr;
    throw;
  }
  FCurrentIndex = static_cast<int>(Expressions.size()) - 1;
  return FCurrentIndex;
}

// All indices handed out before become invalid, and so does a TBlockEvaluator built on one of
// these lists, since it keeps pointers to the nodes.
void TExpressionParser::ClearExpressions() {
  for (auto& e : Expressions) FreeEvaluationList(e.second);
  Expressions.clear();
  FCurrentIndex = -1;
  CurrentRec = nullptr;
  LastRec = nullptr;
}

void TExpressionParser::ReplaceWordInExpressions(TExprWord* OldWord, TExprWord* NewWord) {
  CheckReplaceable(OldWord, NewWord);
  bool used = false;
  // All lists are examined before the first is changed, so a refused replacement leaves none of
  // them half converted.
  for (auto& e : Expressions) used = used || ListUsesWord(e.second, OldWord);
  for (int i = 0; i < ConstantsList.Count(); ++i) {
    auto* f = dynamic_cast<TSimpleStringFunction*>(ConstantsList[i]);
    if (f && (f->LeftArg() == OldWord || f->RightArg() == OldWord)) used = true;
  }
  if (!used) return;
  if (NewWord == nullptr || NewWord->DoubleFunc() == nullptr ||
      (OldWord->AsPointer() != nullptr && NewWord->AsPointer() == nullptr)) {
    throw EParserException(kMathError + "Cannot replace " + OldWord->Name() +
                           ", a compiled expression uses it");
  }
  for (auto& e : Expressions) ReplaceWordInList(e.second, OldWord, NewWord);
  for (int i = 0; i < ConstantsList.Count(); ++i) {
    if (auto* f = dynamic_cast<TSimpleStringFunction*>(ConstantsList[i])) {
      f->ReplaceArg(OldWord, NewWord);
    }
  }
}

bool TExpressionParser::GetAsBoolean(int AIndex) {
  const double value = GetResults(AIndex);
  PExpressionRec last = ListAt(AIndex);
  while (last != nullptr && last->Next != nullptr) last = last->Next;
  if (last == nullptr || last->ExprWord->VarType() != vtBoolean) {
    throw EParserException(kMathError + "Expression is not boolean");
  }
  // Anything outside the narrow band around zero counts as true.
  return !(value > -0.1 && value < 0.1);
}

std::string TExpressionParser::GetAsString(int AIndex) {
  const double value = GetResults(AIndex);
  PExpressionRec last = AIndex >= 0 ? ListAt(AIndex) : nullptr;
  while (last != nullptr && last->Next != nullptr) last = last->Next;
  if (last != nullptr && last->ExprWord->VarType() == vtBoolean) {
    if (value > -0.1 && value < 0.1) return "False";
    // A boolean word can give other numbers: "3 or 4" is 7, because "or" works on bits. Such a
    // value is written as a number below.
    if (value > 0.9 && value < 1.1) return "True";
  }
  char buffer[64];
  // Ten significant digits hide the rounding noise of doubles: 0.1+0.2 is written as 0.3.
  const auto res =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
  return std::string(buffer, res.ptr);
}

std::string TExpressionParser::GetAsHexadecimal(int AIndex) {
  const std::int64_t value = RoundArg(GetResults(AIndex), "a hexadecimal text");
  char buffer[32];
  // Converting to unsigned shows a negative value in two's complement, so -1 gives sixteen F
  // digits.
  const auto res =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint64_t>(value), 16);
  std::string digits(buffer, res.ptr);
  for (char& c : digits) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return std::string(1, FHexChar) + digits;
}

std::string TExpressionParser::GetExpression(int AIndex) const {
  // Called for its range check; the returned list is not needed.
  ListAt(AIndex);
  return Expressions[static_cast<std::size_t>(AIndex)].first;
}

int TExpressionParser::GetExprSize(int AIndex) const {
  if (AIndex < 0) return 0;
  int n = 0;
  for (PExpressionRec rec = ListAt(AIndex); rec != nullptr; rec = rec->Next) {
    // Counts the steps that compute something: 2*x+1 has size 2, a lone variable 0.
    if (!rec->ExprWord->isVariable()) ++n;
  }
  return n;
}

// The last number of an operator is its precedence, where lower binds more tightly. The prefix
// signs at 10 come before the powers at 20, so -2^2 is (-2)^2 = 4. "and", "or" and "xor" share 70
// and thus group from the left.
void TExpressionParser::RegisterBuiltInWords() {
  auto add = [&](TExprWord* w) { AddReplaceExprWord(w); };
  auto oper = [&](const char* name, TDoubleFunc f, int n, int prec) {
    add(TFunction::CreateOper(name, f, n, true, prec));
  };
  auto boolOper = [&](const char* name, TDoubleFunc f, int n, int prec) {
    add(new TBooleanFunction(name, f, n, true, prec));
  };
  auto func = [&](const char* name, const char* descr, TDoubleFunc f, int n) {
    add(new TFunction(name, descr, f, n));
  };
  add(new TLeftBracket("("));
  add(new TRightBracket(")"));
  // Uses the separator chosen by the base constructor, so that must have run before the words are
  // registered.
  add(new TComma(std::string(1, FArgSeparator)));
  add(new TConstant("pi", "pi = 3.1415926535897932385", 3.141592653589793));
  add(new TVaryingFunction("random", "random number between 0 and 1", &FnRandom, 0,
                           &FRandomGenerator));
  oper("!", &Fn1<OpFactorial>, 1, 10);
  oper("++", &FnIncrement, 1, 5);
  oper("--", &FnDecrement, 1, 5);
  oper("%", &Fn1<OpPercent>, 1, 10);
  oper("-@", &Fn1<OpNegate>, 1, 10);
  oper("+@", &Fn1<OpUnaryPlus>, 1, 10);
  oper("^", FnPower, 2, 20);
  oper("^@", FnIntPower, 2, 20);
  oper("*", &Fn2<OpMultiply>, 2, 30);
  oper("/", &Fn2<OpDivide>, 2, 30);
  oper("div", &Fn2<OpIntDiv>, 2, 30);
  oper("mod", &Fn2<OpMod>, 2, 30);
  oper("+", &Fn2<OpAdd>, 2, 40);
  oper("-", &Fn2<OpSubtract>, 2, 40);
  boolOper(">", &Fn2<OpGreater>, 2, 50);
  boolOper(">=", &Fn2<OpGreaterEqual>, 2, 50);
  boolOper("<=", &Fn2<OpLessEqual>, 2, 50);
  boolOper("<", &Fn2<OpLess>, 2, 50);
  boolOper("<>", &Fn2<OpNotEqual>, 2, 50);
  boolOper("=", &Fn2<OpEqual>, 2, 50);
  boolOper("in", &Fn2<OpEqual>, 2, 10);
  boolOper("not", &Fn1<OpNot>, 1, 60);
  boolOper("or", &Fn2<OpOr>, 2, 70);
  boolOper("and", &Fn2<OpAnd>, 2, 70);
  boolOper("xor", &Fn2<OpXor>, 2, 70);
  oper(":=", &FnAssign, 2, 200);
  func("exp", "the value of e raised to the power of x", &Fn1<OpExp>, 1);
  func("if", "if x=True(or 1) then y else z", &Fn3<OpIf>, 3);
  add(new TVaryingFunction("randg", "draw from normal distrib. (mean=x, sd =y)", &FnRandG, 2,
                           &FRandomGenerator));
  func("sqr", "the square of a number (x*x)", &Fn1<OpSqr>, 1);
  func("sqrt", "the square root of a number", &Fn1<OpSqrt>, 1);
  func("abs", "absolute value", &Fn1<OpAbs>, 1);
  func("round", "round to the nearest integer", &Fn1<OpRound>, 1);
  func("trunc", "truncates a real number to an integer", &Fn1<OpTrunc>, 1);
  func("ln", "natural logarithm of x", &Fn1<OpLn>, 1);
  func("log10", "logarithm base 10 of x", &Fn1<OpLog10>, 1);
  func("logN", "logarithm base x of y", &Fn2<OpLogN>, 2);
  func("power", "power: x^y", FnPower, 2);
  func("pow", "power: x^y", FnPower, 2);
  func("intpower", "integer power: x^y", FnIntPower, 2);
  func("max", "the maximum of both arguments", &Fn2<OpMax>, 2);
  func("min", "the minimum of both arguments", &Fn2<OpMin>, 2);
  func("sin", "sine of an angle in rad", &Fn1<OpSin>, 1);
  func("cos", "cosine of an angle in rad", &Fn1<OpCos>, 1);
  func("tan", "tangent of an angle in rad", &Fn1<OpTan>, 1);
  func("arcsin", "inverse sine in rad", &Fn1<OpArcSin>, 1);
  func("arccos", "inverse cosine in rad", &Fn1<OpArcCos>, 1);
  func("arctan2", "inverse tangent (x/y) in rad", &Fn2<OpArcTan2>, 2);
  func("arctan", "inverse tangent (x/y) in rad", &Fn1<OpArcTan>, 1);
  func("sinh", "hyperbolic sine of an angle in rad", &Fn1<OpSinh>, 1);
  func("cosh", "hyperbolic sine of an angle in rad", &Fn1<OpCosh>, 1);
  func("tanh", "hyperbolic tangent of an angle in rad", &Fn1<OpTanh>, 1);
  func("arcsinh", "inverse sine in rad", &Fn1<OpArcSinh>, 1);
  func("arccosh", "inverse hyperbolic cosine in rad", &Fn1<OpArcCosh>, 1);
  func("arctanh", "inverse hyperbolic tangent in rad", &Fn1<OpArcTanh>, 1);
  func("degtorad", "conversion of degrees to radians", &Fn1<OpDegToRad>, 1);
  func("radtodeg", "conversion of rad to degrees", &Fn1<OpRadToDeg>, 1);
  DefineStringFunction("pos", "Position in of substring in string", &StrPos);
}

// ---------------------------------------------------------------------------------------------
// TBlockEvaluator

namespace {

// A kernel applies one operation to a block. It runs only for nodes that have a block-valued
// input; for a single argument that input must be the first.
template <double (*Op)(double)>
void UnaryKernel(const TBlockNode& node, std::size_t n) {
  const double* a = node.In[0];
  double* out = node.Out;
  for (std::size_t i = 0; i < n; ++i) out[i] = Op(a[i]);
}

template <double (*Op)(double, double)>
void BinaryKernel(const TBlockNode& node, std::size_t n) {
  const double* a = node.In[0];
  const double* b = node.In[1];
  double* out = node.Out;
  // The last branch needs no test: a node without any block-valued input gets no kernel, so here
  // it must be the second. A scalar input is read once, after the earlier node that may compute it
  // has run.
  if (node.Vector[0] && node.Vector[1]) {
    for (std::size_t i = 0; i < n; ++i) out[i] = Op(a[i], b[i]);
  } else if (node.Vector[0]) {
    const double y = *b;
    for (std::size_t i = 0; i < n; ++i) out[i] = Op(a[i], y);
  } else {
    const double x = *a;
    for (std::size_t i = 0; i < n; ++i) out[i] = Op(x, b[i]);
  }
}

template <double (*Op)(double, double, double)>
void TernaryKernel(const TBlockNode& node, std::size_t n) {
  // A stride of 0 makes a scalar argument repeat its one value for each i, which covers all the
  // combinations with one loop.
  const std::size_t s0 = node.Vector[0] ? 1 : 0;
  const std::size_t s1 = node.Vector[1] ? 1 : 0;
  const std::size_t s2 = node.Vector[2] ? 1 : 0;
  const double* a = node.In[0];
  const double* b = node.In[1];
  const double* c = node.In[2];
  double* out = node.Out;
  for (std::size_t i = 0; i < n; ++i) out[i] = Op(a[i * s0], b[i * s1], c[i * s2]);
}

// "if" with conditions that are all exactly 1 or 0 (those of comparisons) selects without
// rounding, in one pass that also notes any other condition; a block with another condition is
// evaluated again through OpIf.
template <bool VectorY, bool VectorZ>
bool SelectBlock(const double* c, const double* y, const double* z, double* out, std::size_t n) {
  // Read in either case, but used only for an argument that is a scalar.
  const double y0 = *y;
  const double z0 = *z;
  std::size_t i = 0;
  bool other = false;
#if defined(__SSE2__)
  // The compiler does not vectorise a selection together with a test of every condition.
  const __m128d zero = _mm_setzero_pd();
  const __m128d one = _mm_set1_pd(1.0);
  __m128d others = _mm_setzero_pd();
  for (; i + 2 <= n; i += 2) {
    const __m128d ci = _mm_loadu_pd(c + i);
    const __m128d yi = VectorY ? _mm_loadu_pd(y + i) : _mm_set1_pd(y0);
    const __m128d zi = VectorZ ? _mm_loadu_pd(z + i) : _mm_set1_pd(z0);
    // The comparison is true for a NaN, so a NaN condition differs from both 0 and 1 and is noted
    // in others.
    const __m128d nonZero = _mm_cmpneq_pd(ci, zero);
    others = _mm_or_pd(others, _mm_and_pd(nonZero, _mm_cmpneq_pd(ci, one)));
    // The comparison gives all ones or all zeros per value; the two masks pass y where the
    // condition is not zero and z elsewhere, without a branch.
    _mm_storeu_pd(out + i, _mm_or_pd(_mm_and_pd(nonZero, yi), _mm_andnot_pd(nonZero, zi)));
  }
  other = _mm_movemask_pd(others) != 0;
#endif
  // Handles the odd last value, or the whole block where the vector form is not built.
  for (; i < n; ++i) {
    const double ci = c[i];
    other = other || (ci != 0.0 && ci != 1.0);
    out[i] = ci != 0.0 ? (VectorY ? y[i] : y0) : (VectorZ ? z[i] : z0);
  }
  return !other;
}

void IfKernel(const TBlockNode& node, std::size_t n) {
  if (node.Vector[0]) {
    const double* c = node.In[0];
    const double* y = node.In[1];
    const double* z = node.In[2];
    bool done;
    if (node.Vector[1] && node.Vector[2]) {
      done = SelectBlock<true, true>(c, y, z, node.Out, n);
    } else if (node.Vector[1]) {
      done = SelectBlock<true, false>(c, y, z, node.Out, n);
    } else if (node.Vector[2]) {
      done = SelectBlock<false, true>(c, y, z, node.Out, n);
    } else {
      done = SelectBlock<false, false>(c, y, z, node.Out, n);
    }
    if (done) return;
  }
  // Reached for a scalar condition, and after a block with a condition other than 0 or 1. In that
  // case the output is overwritten from the start, and a condition that cannot be rounded raises
  // its error.
  TernaryKernel<OpIf>(node, n);
}

struct TKernelEntry {
  TDoubleFunc Fn;
  TBlockNode::TKernel Kernel;
};

template <double (*Op)(double)>
constexpr TKernelEntry Entry1() {
  return {&Fn1<Op>, &UnaryKernel<Op>};
}
template <double (*Op)(double, double)>
constexpr TKernelEntry Entry2() {
  return {&Fn2<Op>, &BinaryKernel<Op>};
}
template <double (*Op)(double, double, double)>
constexpr TKernelEntry Entry3() {
  return {&Fn3<Op>, &TernaryKernel<Op>};
}

// Every routine that only computes from its arguments, with its block kernel.
constexpr TKernelEntry kKernels[] = {
    Entry1<OpFactorial>(), Entry1<OpPercent>(),
    Entry1<OpNegate>(),    Entry1<OpUnaryPlus>(),
    Entry2<Power>(),       Entry2<OpIntPowerRounded>(),
    Entry1<OpIntPower2>(), Entry1<OpIntPower3>(),
    Entry1<OpIntPower4>(), Entry1<OpIntPower5>(),
    Entry2<OpMultiply>(),  Entry2<OpDivide>(),
    Entry2<OpIntDiv>(),    Entry2<OpMod>(),
    Entry2<OpAdd>(),       Entry2<OpSubtract>(),
    Entry2<OpGreater>(),   Entry2<OpGreaterEqual>(),
    Entry2<OpLessEqual>(), Entry2<OpLess>(),
    Entry2<OpNotEqual>(),  Entry2<OpEqual>(),
    Entry1<OpNot>(),       Entry2<OpOr>(),
    Entry2<OpAnd>(),       Entry2<OpXor>(),
    Entry1<OpExp>(),       TKernelEntry{&Fn3<OpIf>, &IfKernel},
    Entry1<OpSqr>(),       Entry1<OpSqrt>(),
    Entry1<OpAbs>(),       Entry1<OpRound>(),
    Entry1<OpTrunc>(),     Entry1<OpLn>(),
    Entry1<OpLog10>(),     Entry2<OpLogN>(),
    Entry2<OpMax>(),       Entry2<OpMin>(),
    Entry1<OpSin>(),       Entry1<OpCos>(),
    Entry1<OpTan>(),       Entry1<OpArcSin>(),
    Entry1<OpArcCos>(),    Entry2<OpArcTan2>(),
    Entry1<OpArcTan>(),    Entry1<OpSinh>(),
    Entry1<OpCosh>(),      Entry1<OpTanh>(),
    Entry1<OpArcSinh>(),   Entry1<OpArcCosh>(),
    Entry1<OpArcTanh>(),   Entry1<OpDegToRad>(),
    Entry1<OpRadToDeg>(),
};

// Finds the kernel by the address of the routine. Null means that the routine is not known to
// depend on its arguments alone, as with the assignment, the random words and functions defined by
// the caller.
const TKernelEntry* FindKernel(TDoubleFunc fn) {
  for (const TKernelEntry& e : kKernels) {
    if (e.Fn == fn) return &e;
  }
  return nullptr;
}

// A polynomial in the variable with a bound of the magnitude of the node's value.
struct TPolynomial {
  bool Valid = false;
  int Degree = 0;
  double C[TBlockEvaluator::kMaxDegree + 1] = {};
  double Bound = 0.0;
};

// Terms whose magnitude stays below this cannot overflow in either evaluation.
constexpr double kMaxMagnitude = 1e300;

TPolynomial ConstantPolynomial(double c) {
  TPolynomial p;
  p.Valid = std::isfinite(c);
  p.C[0] = c;
  p.Bound = std::fabs(c);
  return p;
}

TPolynomial Sum(const TPolynomial& a, const TPolynomial& b, double sign) {
  TPolynomial p;
  p.Degree = std::max(a.Degree, b.Degree);
  for (int k = 0; k <= p.Degree; ++k) p.C[k] = a.C[k] + sign * b.C[k];
  // The magnitude of a sum or difference is at most the sum of the magnitudes.
  p.Bound = a.Bound + b.Bound;
  p.Valid = a.Valid && b.Valid;
  return p;
}

TPolynomial Product(const TPolynomial& a, const TPolynomial& b) {
  TPolynomial p;
  // Too high a degree returns the invalid object and so also prevents writing past the end of C.
  if (!a.Valid || !b.Valid || a.Degree + b.Degree > TBlockEvaluator::kMaxDegree) return p;
  p.Degree = a.Degree + b.Degree;
  for (int i = 0; i <= a.Degree; ++i) {
    // Each pair of terms adds to the coefficient of its combined power: (x+1)*(x-1) gives -1, 0
    // and 1, that is x^2 - 1.
    for (int j = 0; j <= b.Degree; ++j) p.C[i + j] += a.C[i] * b.C[j];
  }
  p.Bound = a.Bound * b.Bound;
  p.Valid = true;
  return p;
}

TPolynomial Scaled(const TPolynomial& a, double factor) {
  TPolynomial p = a;
  for (int k = 0; k <= p.Degree; ++k) p.C[k] *= factor;
  p.Bound *= std::fabs(factor);
  return p;
}

TPolynomial PowerOf(const TPolynomial& a, int exponent) {
  TPolynomial p = ConstantPolynomial(1.0);
  for (int k = 0; k < exponent && p.Valid; ++k) p = Product(p, a);
  return p;
}

// The integral exponent 0 ... kMaxDegree of a constant polynomial, or -1.
int SmallExponent(const TPolynomial& e) {
  if (!e.Valid || e.Degree != 0) return -1;
  const double y = e.C[0];
  if (y != std::trunc(y) || y < 0.0 || y > TBlockEvaluator::kMaxDegree) return -1;
  return static_cast<int>(y);
}

// Whether every |v[i]| <= range (false for a NaN).
bool AllWithin(const double* v, std::size_t n, double range) {
  std::size_t i = 0;
  bool all = true;
#if defined(__SSE2__)
  // A test of every value is not vectorised by the compiler.
  const __m128d r = _mm_set1_pd(range);
  // Clears the sign bit, which gives the absolute value of a double.
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  // Two lanes of results, so that the tests of consecutive pairs do not wait for each other.
  __m128d within = _mm_cmpeq_pd(r, r);
  __m128d within2 = within;
  for (; i + 4 <= n; i += 4) {
    within = _mm_and_pd(within, _mm_cmple_pd(_mm_and_pd(_mm_loadu_pd(v + i), magnitude), r));
    within2 = _mm_and_pd(within2, _mm_cmple_pd(_mm_and_pd(_mm_loadu_pd(v + i + 2), magnitude), r));
  }
  for (; i + 2 <= n; i += 2) {
    within = _mm_and_pd(within, _mm_cmple_pd(_mm_and_pd(_mm_loadu_pd(v + i), magnitude), r));
  }
  // Both lanes must have stayed true, which makes the mask 3. The comparison of range with itself
  // is false for a NaN range, when no pair may have been tested at all.
  all = _mm_movemask_pd(_mm_and_pd(within, within2)) == 3 && range == range;
#endif
  for (; i < n; ++i) all = all && std::fabs(v[i]) <= range;
  return all;
}

}  // namespace

std::size_t FirstNotFiniteValue(const double* v, std::size_t n) {
  std::size_t i0 = 0;
  // A quick test passes over whole blocks of finite numbers; the exact position is sought only in
  // a block that fails it. Returns n if all are finite.
  for (; i0 < n; i0 += TBlockEvaluator::kBlockValues) {
    const std::size_t k = std::min(TBlockEvaluator::kBlockValues, n - i0);
    if (AllWithin(v + i0, k, std::numeric_limits<double>::max())) continue;
    for (std::size_t i = 0; i < k; ++i) {
      if (!std::isfinite(v[i0 + i])) return i0 + i;
    }
  }
  return n;
}

namespace {

// Index of the first value that is no finite number, or n.
std::size_t FirstNotFinite(const double* v, std::size_t n) {
  if (AllWithin(v, n, std::numeric_limits<double>::max())) return n;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) return i;
  }
  return n;
}

}  // namespace

TBlockEvaluator::TBlockEvaluator(TExpressionParser& Parser, int AIndex, double* AVariable)
    : TBlockEvaluator(Parser, AIndex, std::vector<double*>{AVariable}) {}

TBlockEvaluator::TBlockEvaluator(TExpressionParser& Parser, int AIndex,
                                 std::vector<double*> AVariables)
    : FVariables(std::move(AVariables)), FBlockValues(FVariables.size(), nullptr) {
  // The polynomial forms need a single variable; with several, FVariable is not set here and the
  // node form is the best available.
  if (FVariables.size() == 1) FVariable = FVariables[0];
  if (AIndex < 0) return;
  // Borrows the list and copies addresses from its nodes. Words or variables replaced in the
  // parser later are not picked up, so the evaluator has to be built after such changes.
  FHead = Parser.ListAt(AIndex);
  if (FHead == nullptr) return;
  BuildNodes(Parser);
  if (FForm == TForm::Nodes && FVariable != nullptr) FindPolynomial(Parser);
}

int TBlockEvaluator::VariableNo(const double* Address) const {
  for (std::size_t j = 0; j < FVariables.size(); ++j) {
    if (FVariables[j] == Address) return static_cast<int>(j);
  }
  return -1;
}

void TBlockEvaluator::BuildNodes(TExpressionParser& Parser) {
  // Set first so that the early return below leaves the form that works for any list.
  FForm = TForm::PerValue;
  std::vector<PExpressionRec> list;
  for (PExpressionRec rec = FHead; rec != nullptr; rec = rec->Next) list.push_back(rec);
  // A list of one variable or constant node.
  if (list.size() == 1 && list[0]->Oper == &ExprVariableFunc) {
    const int j = VariableNo(list[0]->Args[0]);
    if (j >= 0) {
      FForm = TForm::Identity;
      FDegree = 1;
      FIdentityOf = static_cast<std::size_t>(j);
    } else {
      FForm = TForm::Nodes;
      FNodes.push_back(TBlockNode{list[0]});
      FScalarResult = &list[0]->Res;
    }
    return;
  }
  FNodes.resize(list.size());
  std::size_t vectorNodes = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    PExpressionRec rec = list[i];
    TBlockNode& node = FNodes[i];
    node.Rec = rec;
    const TKernelEntry* entry = nullptr;
    // A string function has no kernel, but its inputs are words and not block values, so it can
    // run once per block as a scalar node.
    if (rec->Oper != &ExprStringFunc) {
      entry = FindKernel(rec->Oper);
      if (entry == nullptr) {
        FNodes.clear();
        return;  // a word with effects beyond its value, or one defined by the caller
      }
    }
    bool vector = false;
    for (int k = 0; k < MaxArg; ++k) {
      const double* a = rec->Args[k];
      if (a == nullptr) continue;
      node.In[k] = a;
      if (const int j = VariableNo(a); j >= 0) {
        node.IsVariable[k] = node.Vector[k] = true;
        node.VariableNo[k] = static_cast<std::size_t>(j);
      } else {
        // An address that belongs to no block variable may be the result of an earlier node; the
        // order of the list guarantees that the node was handled already. Any other address stays
        // a plain scalar.
        for (std::size_t j = 0; j < i; ++j) {
          if (a == &list[j]->Res) {
            node.Vector[k] = FNodes[j].Kernel != nullptr;
            break;
          }
        }
      }
      vector = vector || node.Vector[k];
    }
    // A node gets a kernel only if it depends on a block variable. In x + a*2, with a an ordinary
    // variable, the product runs once per block and just the sum runs for each value.
    if (vector && entry != nullptr) {
      node.Kernel = entry->Kernel;
      ++vectorNodes;
    }
  }
  // Every block-valued node gets its own buffer; arguments that are other nodes' results read
  // those nodes' buffers.
  FBuffers.assign(vectorNodes * kBlockValues, 0.0);
  std::size_t next = 0;
  for (TBlockNode& node : FNodes) {
    if (node.Kernel == nullptr) continue;
    node.Out = FBuffers.data() + next * kBlockValues;
    ++next;
  }
  // A second pass is needed because the buffers are assigned after the inputs were sorted out:
  // block inputs now switch from the node's single result to its buffer.
  for (std::size_t i = 0; i < FNodes.size(); ++i) {
    TBlockNode& node = FNodes[i];
    for (int k = 0; k < MaxArg; ++k) {
      if (!node.Vector[k] || node.IsVariable[k]) continue;
      for (std::size_t j = 0; j < i; ++j) {
        if (node.In[k] == &list[j]->Res) {
          node.In[k] = FNodes[j].Out;
          break;
        }
      }
    }
  }
  if (FNodes.back().Kernel != nullptr) {
    FResultBlock = FNodes.back().Out;
  } else {
    FScalarResult = &FNodes.back().Rec->Res;
  }
  FForm = TForm::Nodes;
}

// Tries to express the whole list as one polynomial in the variable. Coefficients are carried
// through the nodes in list order, together with a bound on each value; a routine that is not
// recognised leaves its polynomial invalid.
void TBlockEvaluator::FindPolynomial(TExpressionParser& Parser) {
  if (FResultBlock == nullptr) return;
  // Addresses of values that never change: number constants, folded results and named constants.
  std::vector<const double*> fixed;
  auto collect = [&](const TOCollection& words) {
    for (int i = 0; i < words.Count(); ++i) {
      TExprWord* w = words[i];
      if (!w->CanVary() && w->AsPointer() != nullptr) fixed.push_back(w->AsPointer());
    }
  };
  collect(Parser.ConstantsList);
  collect(Parser.WordsList);
  auto isFixed = [&](const double* a) {
    return std::find(fixed.begin(), fixed.end(), a) != fixed.end();
  };

  // The identity written with factors and divisors of exactly 1 and exponents of exactly 1:
  // its results are the values themselves, for every value.
  std::vector<bool> identity(FNodes.size(), false);
  std::vector<TPolynomial> poly(FNodes.size());
  const double ranges[] = {1e300, 1e250, 1e200, 1e150, 1e100, 1e75, 1e50, 1e30, 1e20,
                           1e15,  1e10,  1e6,   1e4,   1e3,   100,  10,   1};
  bool found = false;
  // Starts with the widest range, since more blocks then qualify. x*x fails at 1e200, where the
  // bound 1e400 overflows to infinity, and a narrower range is tried.
  for (const double range : ranges) {
    for (std::size_t i = 0; i < FNodes.size(); ++i) {
      const TBlockNode& node = FNodes[i];
      TPolynomial arg[MaxArg];
      bool argIdentity[MaxArg] = {};
      double argFixed[MaxArg] = {};
      bool isArgFixed[MaxArg] = {};
      for (int k = 0; k < MaxArg; ++k) {
        const double* a = node.Rec->Args[k];
        if (a == nullptr) continue;
        if (a == FVariable) {
          arg[k].Valid = true;
          arg[k].Degree = 1;
          arg[k].C[1] = 1.0;
          arg[k].Bound = range;
          argIdentity[k] = true;
        } else if (isFixed(a)) {
          // An ordinary variable of the caller is not fixed: its value can change between runs, so
          // it must not be built into a coefficient.
          arg[k] = ConstantPolynomial(*a);
          isArgFixed[k] = true;
          argFixed[k] = *a;
        } else {
          for (std::size_t j = 0; j < i; ++j) {
            if (a == &FNodes[j].Rec->Res) {
              arg[k] = poly[j];
              argIdentity[k] = identity[j];
              break;
            }
          }
        }
      }
      const TDoubleFunc f = node.Rec->Oper;
      TPolynomial p;
      bool id = false;
      if (f == &Fn2<OpAdd>) {
        p = Sum(arg[0], arg[1], 1.0);
      } else if (f == &Fn2<OpSubtract>) {
        p = Sum(arg[0], arg[1], -1.0);
      } else if (f == &Fn2<OpMultiply>) {
        p = Product(arg[0], arg[1]);
        id = (argIdentity[0] && isArgFixed[1] && argFixed[1] == 1.0) ||
             (argIdentity[1] && isArgFixed[0] && argFixed[0] == 1.0);
      } else if (f == &Fn2<OpDivide>) {
        // Only division by a nonzero constant keeps a polynomial; dividing by the variable, or by
        // zero, leaves it invalid.
        if (arg[0].Valid && arg[1].Valid && arg[1].Degree == 0 && arg[1].C[0] != 0.0) {
          p = arg[0];
          for (int k = 0; k <= p.Degree; ++k) p.C[k] /= arg[1].C[0];
          p.Bound /= std::fabs(arg[1].C[0]);
        }
        id = argIdentity[0] && isArgFixed[1] && argFixed[1] == 1.0;
      } else if (f == &Fn1<OpNegate>) {
        p = Scaled(arg[0], -1.0);
      } else if (f == &Fn1<OpUnaryPlus>) {
        p = arg[0];
        id = argIdentity[0];
      } else if (f == &Fn1<OpPercent>) {
        p = Scaled(arg[0], 0.01);
      } else if (f == &Fn1<OpDegToRad>) {
        p = Scaled(arg[0], 0.017453292519943295);
      } else if (f == &Fn1<OpRadToDeg>) {
        p = Scaled(arg[0], 57.29577951308232);
      } else if (f == &Fn1<OpSqr> || f == FnIntPower2) {
        p = PowerOf(arg[0], 2);
      } else if (f == FnIntPower3) {
        p = PowerOf(arg[0], 3);
      } else if (f == FnIntPower4) {
        p = PowerOf(arg[0], 4);
      } else if (f == FnIntPower5) {
        p = PowerOf(arg[0], 5);
      } else if (f == FnIntPower || f == FnPower) {
        const int e = SmallExponent(arg[1]);
        if (e >= 0 && arg[0].Valid) p = PowerOf(arg[0], e);
        id = argIdentity[0] && isArgFixed[1] && argFixed[1] == 1.0;
      }
      // Written as a negated comparison so that a NaN bound is refused too.
      if (p.Valid && !(p.Bound <= kMaxMagnitude)) p.Valid = false;
      poly[i] = p;
      identity[i] = id;
    }
    // Needs no range, as values are passed on unchanged, so it is decided in the first round.
    if (identity.back()) {
      FForm = TForm::Identity;
      FDegree = 1;
      return;
    }
    const TPolynomial& result = poly.back();
    if (!result.Valid) continue;
    // Horner's partial sums are bounded by the sum of the terms' magnitudes.
    double sum = 0.0;
    double power = 1.0;
    for (int k = 0; k <= result.Degree; ++k) {
      sum += std::fabs(result.C[k]) * power;
      power *= std::max(range, 1.0);
    }
    if (!(sum <= kMaxMagnitude)) continue;
    int degree = result.Degree;
    while (degree > 0 && result.C[degree] == 0.0) --degree;
    FCoefficients.assign(result.C, result.C + degree + 1);
    FDegree = degree;
    FRange = range;
    found = true;
    break;
  }
  if (!found) return;
  FForm = FDegree == 1 ? TForm::Linear : TForm::Polynomial;
  FScratch.assign(kBlockValues, 0.0);
}

// Runs the nodes in list order. Scalar nodes use the ordinary routine and leave their result in
// the shared node, where the kernels read it; so the parser's own evaluation writes to the same
// places.
void TBlockEvaluator::RunNodes(const double* const* Values, std::size_t Count) {
  for (TBlockNode& node : FNodes) {
    if (node.Kernel == nullptr) {
      node.Rec->Oper(node.Rec);
      continue;
    }
    for (int k = 0; k < MaxArg; ++k) {
      // Variable inputs point at the current block and therefore change with each call.
      if (node.IsVariable[k]) node.In[k] = Values[node.VariableNo[k]];
    }
    node.Kernel(node, Count);
  }
}

// Loads the variables and runs the plain list for each value, which also handles words with side
// effects. The caller's variables are left with the last values used. When stopping, the rejected
// result is stored and its index returned.
std::size_t TBlockEvaluator::RunPerValue(const double* const* Values, double* Results,
                                         std::size_t Count, bool StopAtRejected) {
  const std::size_t variables = FVariables.size();
  for (std::size_t i = 0; i < Count; ++i) {
    // All inputs of position i are read before Results[i] is written, so the results may replace
    // one of the value arrays.
    for (std::size_t j = 0; j < variables; ++j) *FVariables[j] = Values[j][i];
    const double y = RunEvaluationList(FHead);
    Results[i] = y;
    if (StopAtRejected && !std::isfinite(y)) return i;
  }
  return Count;
}

namespace {

// Results[i] = f(Values[i]); in place (Results == Values) through one pointer, so that the
// compiler's test for overlapping arrays does not send the loop to its one-value-at-a-time form.
template <class F>
void MapValues(const double* Values, double* Results, std::size_t Count, const F& f) {
  if (Results == Values) {
    for (std::size_t i = 0; i < Count; ++i) Results[i] = f(Results[i]);
  } else {
    for (std::size_t i = 0; i < Count; ++i) Results[i] = f(Values[i]);
  }
}

}  // namespace

// Horner's scheme, with fixed forms for low degrees. The coefficients of a sum that was rearranged
// can round differently from the nodes, so the last digits may differ between the two forms.
void TBlockEvaluator::RunPolynomial(const double* Values, double* Results, std::size_t Count) {
  const double* c = FCoefficients.data();
  switch (FDegree) {
    case 0: {
      const double c0 = c[0];
      for (std::size_t i = 0; i < Count; ++i) Results[i] = c0;
      return;
    }
    case 1: {
      const double c0 = c[0], c1 = c[1];
      // Leaving out the sum saves work and keeps the sign of a product that is -0.0.
      if (c0 == 0.0) {
        MapValues(Values, Results, Count, [c1](double x) { return c1 * x; });
      } else {
        MapValues(Values, Results, Count, [c0, c1](double x) { return c1 * x + c0; });
      }
      return;
    }
    case 2: {
      const double c0 = c[0], c1 = c[1], c2 = c[2];
      MapValues(Values, Results, Count, [c0, c1, c2](double x) { return (c2 * x + c1) * x + c0; });
      return;
    }
    case 3: {
      const double c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
      MapValues(Values, Results, Count,
                [c0, c1, c2, c3](double x) { return ((c3 * x + c2) * x + c1) * x + c0; });
      return;
    }
    default: {
      // The values are needed again for each coefficient, so the sums build up in a separate
      // buffer in case Results is the same array. Its size limits Count to one block. For degree 4
      // it starts as c4*x + c3, followed by the steps for c2, c1 and c0.
      double* acc = FScratch.data();
      const double top = c[FDegree];
      const double below = c[FDegree - 1];
      for (std::size_t i = 0; i < Count; ++i) acc[i] = top * Values[i] + below;
      for (int k = FDegree - 2; k >= 0; --k) {
        const double ck = c[k];
        for (std::size_t i = 0; i < Count; ++i) acc[i] = acc[i] * Values[i] + ck;
      }
      std::copy(acc, acc + Count, Results);
    }
  }
}

// Tells whether the last kernel may write into the caller's array and so save a copy from the
// buffer.
bool TBlockEvaluator::DirectResults(const double* const* Values, const double* Results,
                                    std::size_t Count, bool LaterUnwritten) const {
  if (FForm != TForm::Nodes || FResultBlock == nullptr || Count == 0) return false;
  // A block that raises is evaluated again value by value from its values, and a kernel may read
  // an argument more than once: the results must not overwrite any value.
  const std::less<const double*> before;  // a total order, also over unrelated arrays
  for (std::size_t j = 0; j < FVariables.size(); ++j) {
    // Two ranges are apart if one ends before the other begins. Count is at least 1 here, so the
    // end addresses are valid.
    if (!before(Values[j] + Count - 1, Results) && !before(Results + Count - 1, Values[j]))
      return false;
  }
  if (!LaterUnwritten) return true;
  // The kernels write their results in order, and none after a value that raises; a selection
  // writes the whole block before it finds a condition that needs the evaluation that raises.
  return FNodes.back().Kernel != &IfKernel;
}

// Common path of the public methods. It returns Count, or with StopAtRejected the index of the
// first result that is no finite number; that result is stored as well. LaterUnwritten demands
// that results behind a stop or an error stay untouched.
std::size_t TBlockEvaluator::Run(const double* const* Values, double* Results, std::size_t Count,
                                 bool StopAtRejected, bool LaterUnwritten) {
  if (FForm == TForm::Empty) {
    for (std::size_t i = 0; i < Count; ++i) {
      Results[i] = std::numeric_limits<double>::quiet_NaN();
      // The NaN is itself a rejected result, so the first one ends the run.
      if (StopAtRejected) return i;
    }
    return Count;
  }
  if (FForm == TForm::PerValue) return RunPerValue(Values, Results, Count, StopAtRejected);
  const std::size_t variables = FVariables.size();
  const double** v = FBlockValues.data();
  // Where later results must stay unwritten, a block written straight into Results would hold
  // those after a result that is no finite number.
  const bool direct =
      (!StopAtRejected || !LaterUnwritten) && DirectResults(Values, Results, Count, LaterUnwritten);
  for (std::size_t i0 = 0; i0 < Count; i0 += kBlockValues) {
    const std::size_t n = std::min(kBlockValues, Count - i0);
    for (std::size_t j = 0; j < variables; ++j) v[j] = Values[j] + i0;
    double* r = Results + i0;
    if (FForm == TForm::Identity) {
      const double* x = v[FIdentityOf];
      const std::size_t k = StopAtRejected ? FirstNotFinite(x, n) : n;
      // Copies up to and including the first rejected value: with k = 2 three values are copied,
      // and with none rejected k equals n and the minimum keeps it at n.
      if (r != x) std::copy(x, x + std::min(n, k + 1), r);
      if (k < n) return i0 + k;
      continue;
    }
    // The range is tested per block, so one large or NaN value sends just its own block through
    // the nodes.
    if (FForm != TForm::Nodes && AllWithin(v[0], n, FRange)) {
      RunPolynomial(v[0], r, n);  // finite results within the range
      continue;
    }
    if (direct) FNodes.back().Out = r;
    bool done = true;
    try {
      RunNodes(v, n);
    } catch (const EMarelogError&) {
      done = false;
    } catch (...) {
      if (direct) FNodes.back().Out = FResultBlock;  // keeps no pointer into the results
      throw;
    }
    // Restored after each block so that a later run without direct writing finds its results in
    // the internal buffer.
    if (direct) FNodes.back().Out = FResultBlock;
    if (!done) {
      // Value by value, for the error of the first value that raises one.
      const std::size_t k = RunPerValue(v, r, n, StopAtRejected);
      if (k < n) return i0 + k;
      continue;
    }
    if (direct) {
      // Checked while the block is in the cache.
      const std::size_t k = StopAtRejected ? FirstNotFinite(r, n) : n;
      if (k < n) return i0 + k;
    } else if (FResultBlock != nullptr) {
      const std::size_t k = StopAtRejected ? FirstNotFinite(FResultBlock, n) : n;
      std::copy(FResultBlock, FResultBlock + std::min(n, k + 1), r);
      if (k < n) return i0 + k;
    } else {
      // No node depends on the block variables, so one value fills the block, and a value that is
      // not finite already rejects the first position.
      const double y = *FScalarResult;
      if (StopAtRejected && !std::isfinite(y)) {
        r[0] = y;
        return i0;
      }
      std::fill(r, r + n, y);
    }
  }
  return Count;
}

// Accepts results that are not finite and stores them. The address of the parameter serves as an
// array with one value pointer, so this form fits an evaluator with one variable.
void TBlockEvaluator::Evaluate(const double* Values, double* Results, std::size_t Count) {
  Run(&Values, Results, Count, false, true);
}

std::size_t TBlockEvaluator::EvaluateFinite(const double* Values, double* Results,
                                            std::size_t Count) {
  return Run(&Values, Results, Count, true, true);
}

void TBlockEvaluator::Evaluate(const double* const* Values, double* Results, std::size_t Count) {
  Run(Values, Results, Count, false, true);
}

std::size_t TBlockEvaluator::EvaluateFinite(const double* const* Values, double* Results,
                                            std::size_t Count) {
  return Run(Values, Results, Count, true, true);
}

// Differs from EvaluateFinite in that results behind the returned index may have been overwritten,
// which lets more blocks be written directly into Results.
std::size_t TBlockEvaluator::EvaluateUntilNotFinite(const double* const* Values, double* Results,
                                                    std::size_t Count) {
  return Run(Values, Results, Count, true, false);
}
