#include "numeric/expression_parser.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <numbers>
#include <typeinfo>

#include "types/rounding.h"

namespace {

const std::string kMathError = "Error in math expression: ";

// Limits that keep compiling linear in memory and the recursion of the tree routines shallow.
constexpr int kMaxWords = 4096;
constexpr int kMaxNesting = 200;

// ---------------------------------------------------------------------------------------------
// Built-in routines. Each reads its arguments through Args and writes Res.

inline double& Arg(TExpressionRec* r, int i) { return *r->Args[i]; }

// Round half to even to a 64-bit integer for the integer words; a value that has no such
// integer (NaN, an infinity, out of range) is an error of the expression.
std::int64_t RoundArg(double x, const char* word) {
  try {
    return RoundToInt64(x);
  } catch (const EMarelogError&) {
    throw EParserException(kMathError + "Argument of " + word + " is not a valid integer");
  }
}

std::int32_t RoundExponent(double x, const char* word) {
  try {
    return RoundToInt(x);
  } catch (const EMarelogError&) {
    throw EParserException(kMathError + "Argument of " + word + " is not a valid integer");
  }
}

// x to the integer power n by repeated squaring; a negative n gives 1 / x^|n|.
double IntPower(double x, std::int32_t n) {
  std::int64_t e = n;
  const bool negative = e < 0;
  if (negative) e = -e;
  double result = 1.0;
  double base = x;
  while (e != 0) {
    if (e & 1) result *= base;
    e >>= 1;
    if (e != 0) base *= base;
  }
  return negative ? 1.0 / result : result;
}

// The general power; an integral exponent gives the exact integer power.
double Power(double x, double y) {
  if (y == 0.0) return 1.0;
  if (y == std::trunc(y) && std::fabs(y) <= 2147483647.0) {
    return IntPower(x, static_cast<std::int32_t>(y));
  }
  return std::pow(x, y);
}

double Truth(bool b) { return b ? 1.0 : 0.0; }

double FnFactorial(TExpressionRec* r) {
  const double x = Arg(r, 0);
  if (!std::isfinite(x))
    throw EParserException(kMathError + "Argument of ! is not a valid integer");
  const double n = std::nearbyint(x);
  // 171! is beyond the range of a Double: larger arguments are refused, which also bounds the
  // loop.
  if (n > 170.0) throw EParserException(kMathError + "Argument of ! is too large");
  double f = 1.0;
  for (int k = 2; k <= static_cast<int>(n); ++k) f *= k;
  return r->Res = f;
}
double FnIncrement(TExpressionRec* r) { return r->Res = (Arg(r, 0) += 1.0); }
double FnDecrement(TExpressionRec* r) { return r->Res = (Arg(r, 0) -= 1.0); }
double FnPercent(TExpressionRec* r) { return r->Res = Arg(r, 0) * 0.01; }
double FnNegate(TExpressionRec* r) { return r->Res = -Arg(r, 0); }
double FnUnaryPlus(TExpressionRec* r) { return r->Res = Arg(r, 0); }
double FnPower(TExpressionRec* r) { return r->Res = Power(Arg(r, 0), Arg(r, 1)); }
double FnIntPower(TExpressionRec* r) {
  return r->Res = IntPower(Arg(r, 0), RoundExponent(Arg(r, 1), "^"));
}
// The integer power by a literal exponent of 2 to 5, chosen when the list is linked; each
// multiplies in the same order as IntPower, so the results are identical.
double FnIntPower2(TExpressionRec* r) {
  const double x = Arg(r, 0);
  return r->Res = x * x;
}
double FnIntPower3(TExpressionRec* r) {
  const double x = Arg(r, 0);
  return r->Res = x * (x * x);
}
double FnIntPower4(TExpressionRec* r) {
  const double x = Arg(r, 0);
  const double x2 = x * x;
  return r->Res = x2 * x2;
}
double FnIntPower5(TExpressionRec* r) {
  const double x = Arg(r, 0);
  const double x2 = x * x;
  return r->Res = x * (x2 * x2);
}
TDoubleFunc IntPowerByLiteral(double exponent) {
  if (exponent == 2.0) return &FnIntPower2;
  if (exponent == 3.0) return &FnIntPower3;
  if (exponent == 4.0) return &FnIntPower4;
  if (exponent == 5.0) return &FnIntPower5;
  return nullptr;
}
double FnMultiply(TExpressionRec* r) { return r->Res = Arg(r, 0) * Arg(r, 1); }
double FnDivide(TExpressionRec* r) { return r->Res = Arg(r, 0) / Arg(r, 1); }
double FnIntDiv(TExpressionRec* r) {
  const std::int64_t a = RoundArg(Arg(r, 0), "div");
  const std::int64_t b = RoundArg(Arg(r, 1), "div");
  if (b == 0) throw EParserException(kMathError + "Division by zero in div");
  if (b == -1) return r->Res = -static_cast<double>(a);  // also for the lowest integer
  return r->Res = static_cast<double>(a / b);
}
double FnMod(TExpressionRec* r) {
  const std::int64_t a = RoundArg(Arg(r, 0), "mod");
  const std::int64_t b = RoundArg(Arg(r, 1), "mod");
  if (b == 0) throw EParserException(kMathError + "Division by zero in mod");
  if (b == -1) return r->Res = 0.0;
  return r->Res = static_cast<double>(a % b);
}
double FnAdd(TExpressionRec* r) { return r->Res = Arg(r, 0) + Arg(r, 1); }
double FnSubtract(TExpressionRec* r) { return r->Res = Arg(r, 0) - Arg(r, 1); }
double FnGreater(TExpressionRec* r) { return r->Res = Truth(Arg(r, 0) > Arg(r, 1)); }
double FnGreaterEqual(TExpressionRec* r) { return r->Res = Truth(Arg(r, 1) <= Arg(r, 0) + 1e-30); }
double FnLessEqual(TExpressionRec* r) { return r->Res = Truth(Arg(r, 0) <= Arg(r, 1) + 1e-30); }
double FnLess(TExpressionRec* r) { return r->Res = Truth(Arg(r, 0) < Arg(r, 1)); }
double FnNotEqual(TExpressionRec* r) {
  return r->Res = Truth(std::fabs(Arg(r, 0) - Arg(r, 1)) > 1e-30);
}
double FnEqual(TExpressionRec* r) {
  return r->Res = Truth(std::fabs(Arg(r, 0) - Arg(r, 1)) < 1e-30);
}
double FnNot(TExpressionRec* r) { return r->Res = Truth((RoundArg(Arg(r, 0), "not") & 0xFF) == 0); }
double FnOr(TExpressionRec* r) {
  return r->Res = static_cast<double>(RoundArg(Arg(r, 0), "or") | RoundArg(Arg(r, 1), "or"));
}
double FnAnd(TExpressionRec* r) {
  return r->Res = static_cast<double>(RoundArg(Arg(r, 0), "and") & RoundArg(Arg(r, 1), "and"));
}
double FnXor(TExpressionRec* r) {
  return r->Res = static_cast<double>(RoundArg(Arg(r, 0), "xor") ^ RoundArg(Arg(r, 1), "xor"));
}
double FnAssign(TExpressionRec* r) { return r->Res = (Arg(r, 0) = Arg(r, 1)); }
double FnExp(TExpressionRec* r) { return r->Res = std::exp(Arg(r, 0)); }
double FnIf(TExpressionRec* r) {
  return r->Res = (RoundArg(Arg(r, 0), "if") & 0xFF) != 0 ? Arg(r, 1) : Arg(r, 2);
}

// Uniform in [0, 1) from the 53 high bits of the parser's generator.
double Uniform01(std::mt19937_64& g) { return static_cast<double>(g() >> 11) * 0x1.0p-53; }

std::mt19937_64& GeneratorOf(TExpressionRec* r) {
  return *static_cast<const TVaryingFunction*>(r->ExprWord)->Generator();
}
double FnRandom(TExpressionRec* r) { return r->Res = Uniform01(GeneratorOf(r)); }
double FnRandG(TExpressionRec* r) {
  std::mt19937_64& g = GeneratorOf(r);
  const double u1 = 1.0 - Uniform01(g);  // in (0, 1]
  const double u2 = Uniform01(g);
  const double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  return r->Res = Arg(r, 0) + Arg(r, 1) * z;
}
double FnSqr(TExpressionRec* r) { return r->Res = Arg(r, 0) * Arg(r, 0); }
double FnSqrt(TExpressionRec* r) { return r->Res = std::sqrt(Arg(r, 0)); }
double FnAbs(TExpressionRec* r) { return r->Res = std::fabs(Arg(r, 0)); }
double FnRound(TExpressionRec* r) { return r->Res = std::nearbyint(Arg(r, 0)); }
double FnTrunc(TExpressionRec* r) { return r->Res = std::trunc(Arg(r, 0)); }
double FnLn(TExpressionRec* r) { return r->Res = std::log(Arg(r, 0)); }
double FnLog10(TExpressionRec* r) { return r->Res = std::log10(Arg(r, 0)); }
double FnLogN(TExpressionRec* r) { return r->Res = std::log(Arg(r, 1)) / std::log(Arg(r, 0)); }
double FnMax(TExpressionRec* r) { return r->Res = Arg(r, 1) > Arg(r, 0) ? Arg(r, 1) : Arg(r, 0); }
double FnMin(TExpressionRec* r) { return r->Res = Arg(r, 0) > Arg(r, 1) ? Arg(r, 1) : Arg(r, 0); }
double FnSin(TExpressionRec* r) { return r->Res = std::sin(Arg(r, 0)); }
double FnCos(TExpressionRec* r) { return r->Res = std::cos(Arg(r, 0)); }
double FnTan(TExpressionRec* r) { return r->Res = std::tan(Arg(r, 0)); }
double FnArcSin(TExpressionRec* r) { return r->Res = std::asin(Arg(r, 0)); }
double FnArcCos(TExpressionRec* r) { return r->Res = std::acos(Arg(r, 0)); }
double FnArcTan2(TExpressionRec* r) { return r->Res = std::atan2(Arg(r, 0), Arg(r, 1)); }
double FnArcTan(TExpressionRec* r) { return r->Res = std::atan(Arg(r, 0)); }
double FnSinh(TExpressionRec* r) { return r->Res = std::sinh(Arg(r, 0)); }
double FnCosh(TExpressionRec* r) { return r->Res = std::cosh(Arg(r, 0)); }
double FnTanh(TExpressionRec* r) { return r->Res = std::tanh(Arg(r, 0)); }
double FnArcSinh(TExpressionRec* r) { return r->Res = std::asinh(Arg(r, 0)); }
double FnArcCosh(TExpressionRec* r) { return r->Res = std::acosh(Arg(r, 0)); }
double FnArcTanh(TExpressionRec* r) {
  const double x = Arg(r, 0);
  if (std::fabs(x - 1.0) < 1e-15) return r->Res = std::numeric_limits<double>::infinity();
  if (std::fabs(x + 1.0) < 1e-15) return r->Res = -std::numeric_limits<double>::infinity();
  return r->Res = 0.5 * std::log((1.0 + x) / (1.0 - x));
}
double FnDegToRad(TExpressionRec* r) { return r->Res = Arg(r, 0) * 0.017453292519943295; }
double FnRadToDeg(TExpressionRec* r) { return r->Res = Arg(r, 0) * 57.29577951308232; }

// Number of UTF-16 code units in a UTF-8 text.
int Utf16Length(std::string_view s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0u) != 0x80u) n += (b >= 0xF0u) ? 2 : 1;
  }
  return n;
}

// 1-based position (in UTF-16 code units) of the first text within the second; 0 when absent.
double StrPos(const std::string& sub, const std::string& s) {
  if (sub.empty()) return 0.0;
  const std::size_t p = s.find(sub);
  if (p == std::string::npos) return 0.0;
  return Utf16Length(std::string_view(s).substr(0, p)) + 1.0;
}

// ---------------------------------------------------------------------------------------------

bool IsSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }
bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_'; }

// The length of the UTF-8 sequence that starts with byte b (1 for a stray byte).
std::size_t Utf8SequenceLength(unsigned char b) {
  if (b >= 0xF0 && b <= 0xF4) return 4;
  if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
  if (b >= 0xC2) return 2;
  return 1;
}

void FreeTree(PExpressionRec rec) {
  if (rec == nullptr) return;
  for (PExpressionRec child : rec->ArgList) FreeTree(child);
  delete rec;
}

int OperPrecOf(const TExprWord* w) {
  const auto* f = dynamic_cast<const TFunction*>(w);
  return f ? f->OperPrec() : 0;
}

bool IsKind(const TExprWord* w, TVarType t) { return w != nullptr && w->VarType() == t; }

bool IsExactly(const TExprWord* w, const std::type_info& t) {
  return w != nullptr && typeid(*w) == t;
}

// Every compiled node that refers to a word, by word or by value address.
bool ListUsesWord(PExpressionRec list, TExprWord* word) {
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
  if (FArgSeparator == FDecimSeparator) FArgSeparator = FDecimSeparator == ',' ? ';' : ',';
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device()};
  FRandomGenerator.seed(seed);
}

TCustomExpressionParser::~TCustomExpressionParser() {
  FreeEvaluationList(CurrentRec);
  CurrentRec = nullptr;
}

void TCustomExpressionParser::SetDecimSeparator(char AValue) {
  FDecimSeparator = AValue;
  if (AValue == FArgSeparator) SetArgSeparator(AValue == ',' ? ';' : ',');
}

void TCustomExpressionParser::SetArgSeparator(char AValue) {
  if (AValue != FArgSeparator) {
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

void TCustomExpressionParser::AddReplaceExprWord(TExprWord* AExprWord) {
  std::unique_ptr<TExprWord> word(AExprWord);
  int i = 0;
  if (WordsList.Search(word->Name(), i)) {
    TExprWord* old = WordsList[i];
    if (old == word.get()) {
      word.release();
      return;
    }
    ReplaceWordInExpressions(old, word.get());
    WordsList.AtFree(i);
  }
  WordsList.Add(word.release());
}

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
  if (word) AddReplaceExprWord(word.release());
}

void TCustomExpressionParser::CheckReplaceable(TExprWord* OldWord, TExprWord* NewWord) {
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
      rec->Oper = NewWord->DoubleFunc();
      if (NewWord->isVariable()) rec->Args[0] = newAddress;
    }
    if (oldAddress != nullptr) {
      for (double*& a : rec->Args) {
        if (a == oldAddress) a = newAddress;
      }
    }
  }
}

void TCustomExpressionParser::ReplaceWordInExpressions(TExprWord* OldWord, TExprWord* NewWord) {
  CheckReplaceable(OldWord, NewWord);
  bool used = ListUsesWord(CurrentRec, OldWord);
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
  ReplaceWordInList(CurrentRec, OldWord, NewWord);
  for (int i = 0; i < ConstantsList.Count(); ++i) {
    if (auto* f = dynamic_cast<TSimpleStringFunction*>(ConstantsList[i])) {
      f->ReplaceArg(OldWord, NewWord);
    }
  }
}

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
    if (w->Description().empty()) continue;
    std::string name = w->Name();
    if (w->NFunctionArg() > 0) {
      name += '(';
      name.append(static_cast<std::size_t>(w->NFunctionArg() - 1), FArgSeparator);
      name += ')';
    }
    AList.push_back(name);
  }
}

std::string TCustomExpressionParser::GetFunctionDescription(const std::string& AFunction) const {
  const std::size_t bracket = AFunction.find('(');
  const TExprWord* w = FindWord(std::string_view(AFunction).substr(0, bracket));
  return w ? w->Description() : std::string();
}

void TCustomExpressionParser::GetGeneratedVars(std::vector<TExprWord*>& AList) const {
  AList.clear();
  for (int i = 0; i < WordsList.Count(); ++i) {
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
  TExprCollection words(10);
  SplitIntoWords(AnExpression, words);
  CheckWordSequence(words);
  PExpressionRec tree = BuildTree(words, 0);
  CurrentRec = nullptr;
  LastRec = nullptr;
  PExpressionRec head = nullptr;
  PExpressionRec tail = nullptr;
  try {
    ArgumentsComplete(tree);
    if (FOptimize) FoldConstants(tree);
    if (tree->ExprWord->isVariable()) {
      head = tail = tree;
    } else {
      PExpressionRec root = tree;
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
    if (Pos < n && Text[Pos] == c && registered(c == '+' ? "++" : "--")) ++Pos;
  } else {
    Pos += Utf8SequenceLength(static_cast<unsigned char>(c));
    if (Pos > n) Pos = n;
  }
  word.Text = Text.substr(start, Pos - start);
  return word;
}

void TCustomExpressionParser::SplitIntoWords(const std::string& AnExpression,
                                             TExprCollection& Words) {
  const std::string text(TrimView(LowerCaseAscii(AnExpression)));
  std::size_t pos = 0;
  while (pos < text.size()) {
    const TWordRead read = ReadNextWord(text, pos);
    const std::string_view t = TrimView(read.Text);
    if (t.empty()) continue;
    if (Words.Count() >= kMaxWords) throw EParserException(kMathError + "Expression is too long");
    if (read.IsConstant) {
      TExprWord* constant = nullptr;
      if (t.front() == FHexChar) {
        const std::string_view digits = t.substr(1);
        std::uint64_t value = 0;
        const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (digits.empty() || res.ec != std::errc() || res.ptr != digits.data() + digits.size()) {
          throw EMarelogError("'" + std::string(t) + "' is not a valid integer value");
        }
        const std::string decimal = std::to_string(value);
        constant = TDoubleConstant::CreateAsDouble(decimal, static_cast<double>(value));
      } else if (t.front() == '\'') {
        constant = new TStringConstant(t);
      } else {
        constant = new TDoubleConstant(t, t, FDecimSeparator);
      }
      ConstantsList.Add(constant);
      Words.Add(constant);
    } else {
      TExprWord* w = FindWord(t);
      if (w == nullptr) {
        w = new TGeneratedVariable(t);
        WordsList.Add(w);
      }
      Words.Add(w);
    }
  }
}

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
    if (func != nullptr && dynamic_cast<TLogicalStringOper*>(func) != nullptr) func = nullptr;
    if (func != nullptr) {
      if (!IsKind(Words[i - 1], vtLeftBracket)) SyntaxError();
      if (i + 2 < Words.Count() && Words[i + 2]->VarType() == vtString) {
        if (!IsKind(Words[i + 1], vtComma) || i + 3 >= Words.Count() ||
            !IsKind(Words[i + 3], vtRightBracket)) {
          SyntaxError();
        }
        TExprWord* bound = BindStringFunction(func, w, Words[i + 2]);
        Words.DeleteRange(i - 1, 5);
        Words.SetItem(i - 2, bound);
      } else {
        if (i + 1 >= Words.Count() || !IsKind(Words[i + 1], vtRightBracket)) SyntaxError();
        TExprWord* bound = BindStringFunction(func, w, nullptr);
        Words.DeleteRange(i - 1, 3);
        Words.SetItem(i - 2, bound);
      }
    } else if (i + 2 < Words.Count() && Words[i + 2]->VarType() == vtString) {
      auto* oper = new TLogicalStringOper(Words[i + 1]->Name(), w, Words[i + 2]);
      ConstantsList.Add(oper);
      Words.DeleteRange(i + 1, 2);
      Words.SetItem(i, oper);
    }
  }
}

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

PExpressionRec TCustomExpressionParser::BuildTree(TExprCollection& Words, int Depth) {
  if (Depth > kMaxNesting) throw EParserException(kMathError + "Expression is nested too deeply");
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
      if (previous != nullptr) {
        node->ArgList[0] = previous;
        previous = nullptr;
        slot = 1;
      }
      if (Words.Count() == 1 && slot == 0) {
        TExprWord* w = Words[0];
        node->ExprWord = w;
        node->Oper = w->DoubleFunc();
        if (w->isVariable()) {
          node->Args[0] = w->AsPointer();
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
      if (iEnd >= Words.Count()) SyntaxError();
      TExprWord* w = Words[iEnd];
      if (w->NFunctionArg() == 0)
        throw EParserException(kMathError + "Can not find operand/function");
      node->ExprWord = w;
      node->Oper = w->DoubleFunc();
      int after = iEnd + 1;
      if (w->IsOper()) {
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

bool TCustomExpressionParser::SubtreeCanVary(PExpressionRec Rec) const {
  if (Rec->ExprWord->CanVary()) return true;
  const int n = Rec->ExprWord->NFunctionArg();
  for (int i = 0; i < n; ++i) {
    if (SubtreeCanVary(Rec->ArgList[i])) return true;
  }
  return false;
}

void TCustomExpressionParser::FoldConstants(PExpressionRec& Rec) {
  if (SubtreeCanVary(Rec)) {
    const int n = Rec->ExprWord->NFunctionArg();
    for (int i = 0; i < n; ++i) FoldConstants(Rec->ArgList[i]);
    return;
  }
  if (Rec->ExprWord->isVariable()) return;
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

double* TCustomExpressionParser::LinkEvaluationList(PExpressionRec Rec, PExpressionRec& Head,
                                                    PExpressionRec& Tail) {
  const int n = Rec->ExprWord->NFunctionArg();
  // An integer power whose exponent is a number literal (a constant word of its own that no
  // other node shares) gets a routine without the exponent's rounding and loop.
  if (Rec->Oper == &FnIntPower && n == 2 && Rec->ArgList[1] != nullptr &&
      IsExactly(Rec->ArgList[1]->ExprWord, typeid(TDoubleConstant))) {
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

TExpressionParser::~TExpressionParser() { ClearExpressions(); }

void TExpressionParser::IndexError() {
  throw EParserException(kMathError + "Expression index out of range");
}

PExpressionRec TExpressionParser::ListAt(int AIndex) const {
  if (AIndex < 0 || AIndex >= static_cast<int>(Expressions.size())) IndexError();
  return Expressions[static_cast<std::size_t>(AIndex)].second;
}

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
    FreeEvaluationList(list);
    CurrentRec = nullptr;
    throw;
  }
  FCurrentIndex = static_cast<int>(Expressions.size()) - 1;
  return FCurrentIndex;
}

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
  return !(value > -0.1 && value < 0.1);
}

std::string TExpressionParser::GetAsString(int AIndex) {
  const double value = GetResults(AIndex);
  PExpressionRec last = AIndex >= 0 ? ListAt(AIndex) : nullptr;
  while (last != nullptr && last->Next != nullptr) last = last->Next;
  if (last != nullptr && last->ExprWord->VarType() == vtBoolean) {
    if (value > -0.1 && value < 0.1) return "False";
    if (value > 0.9 && value < 1.1) return "True";
  }
  char buffer[64];
  const auto res =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
  return std::string(buffer, res.ptr);
}

std::string TExpressionParser::GetAsHexadecimal(int AIndex) {
  const std::int64_t value = RoundArg(GetResults(AIndex), "a hexadecimal text");
  char buffer[32];
  const auto res =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint64_t>(value), 16);
  std::string digits(buffer, res.ptr);
  for (char& c : digits) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return std::string(1, FHexChar) + digits;
}

std::string TExpressionParser::GetExpression(int AIndex) const {
  ListAt(AIndex);
  return Expressions[static_cast<std::size_t>(AIndex)].first;
}

int TExpressionParser::GetExprSize(int AIndex) const {
  if (AIndex < 0) return 0;
  int n = 0;
  for (PExpressionRec rec = ListAt(AIndex); rec != nullptr; rec = rec->Next) {
    if (!rec->ExprWord->isVariable()) ++n;
  }
  return n;
}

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
  add(new TComma(std::string(1, FArgSeparator)));
  add(new TConstant("pi", "pi = 3.1415926535897932385", 3.141592653589793));
  add(new TVaryingFunction("random", "random number between 0 and 1", &FnRandom, 0,
                           &FRandomGenerator));
  oper("!", &FnFactorial, 1, 10);
  oper("++", &FnIncrement, 1, 5);
  oper("--", &FnDecrement, 1, 5);
  oper("%", &FnPercent, 1, 10);
  oper("-@", &FnNegate, 1, 10);
  oper("+@", &FnUnaryPlus, 1, 10);
  oper("^", &FnPower, 2, 20);
  oper("^@", &FnIntPower, 2, 20);
  oper("*", &FnMultiply, 2, 30);
  oper("/", &FnDivide, 2, 30);
  oper("div", &FnIntDiv, 2, 30);
  oper("mod", &FnMod, 2, 30);
  oper("+", &FnAdd, 2, 40);
  oper("-", &FnSubtract, 2, 40);
  boolOper(">", &FnGreater, 2, 50);
  boolOper(">=", &FnGreaterEqual, 2, 50);
  boolOper("<=", &FnLessEqual, 2, 50);
  boolOper("<", &FnLess, 2, 50);
  boolOper("<>", &FnNotEqual, 2, 50);
  boolOper("=", &FnEqual, 2, 50);
  boolOper("in", &FnEqual, 2, 10);
  boolOper("not", &FnNot, 1, 60);
  boolOper("or", &FnOr, 2, 70);
  boolOper("and", &FnAnd, 2, 70);
  boolOper("xor", &FnXor, 2, 70);
  oper(":=", &FnAssign, 2, 200);
  func("exp", "the value of e raised to the power of x", &FnExp, 1);
  func("if", "if x=True(or 1) then y else z", &FnIf, 3);
  add(new TVaryingFunction("randg", "draw from normal distrib. (mean=x, sd =y)", &FnRandG, 2,
                           &FRandomGenerator));
  func("sqr", "the square of a number (x*x)", &FnSqr, 1);
  func("sqrt", "the square root of a number", &FnSqrt, 1);
  func("abs", "absolute value", &FnAbs, 1);
  func("round", "round to the nearest integer", &FnRound, 1);
  func("trunc", "truncates a real number to an integer", &FnTrunc, 1);
  func("ln", "natural logarithm of x", &FnLn, 1);
  func("log10", "logarithm base 10 of x", &FnLog10, 1);
  func("logN", "logarithm base x of y", &FnLogN, 2);
  func("power", "power: x^y", &FnPower, 2);
  func("pow", "power: x^y", &FnPower, 2);
  func("intpower", "integer power: x^y", &FnIntPower, 2);
  func("max", "the maximum of both arguments", &FnMax, 2);
  func("min", "the minimum of both arguments", &FnMin, 2);
  func("sin", "sine of an angle in rad", &FnSin, 1);
  func("cos", "cosine of an angle in rad", &FnCos, 1);
  func("tan", "tangent of an angle in rad", &FnTan, 1);
  func("arcsin", "inverse sine in rad", &FnArcSin, 1);
  func("arccos", "inverse cosine in rad", &FnArcCos, 1);
  func("arctan2", "inverse tangent (x/y) in rad", &FnArcTan2, 2);
  func("arctan", "inverse tangent (x/y) in rad", &FnArcTan, 1);
  func("sinh", "hyperbolic sine of an angle in rad", &FnSinh, 1);
  func("cosh", "hyperbolic sine of an angle in rad", &FnCosh, 1);
  func("tanh", "hyperbolic tangent of an angle in rad", &FnTanh, 1);
  func("arcsinh", "inverse sine in rad", &FnArcSinh, 1);
  func("arccosh", "inverse hyperbolic cosine in rad", &FnArcCosh, 1);
  func("arctanh", "inverse hyperbolic tangent in rad", &FnArcTanh, 1);
  func("degtorad", "conversion of degrees to radians", &FnDegToRad, 1);
  func("radtodeg", "conversion of rad to degrees", &FnRadToDeg, 1);
  DefineStringFunction("pos", "Position in of substring in string", &StrPos);
}
