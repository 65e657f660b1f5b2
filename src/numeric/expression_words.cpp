/*
 * Builds the words of a math expression (constants, variables, functions, string operators) and
 * the lists that hold them. Numeric words are evaluated through a plain function pointer that
 * takes an expression record: value words share one that copies the double behind the first
 * argument, while string functions go through a second one that calls back into the word itself.
 * String operators are chosen by their text at construction and yield 1.0 or 0.0. The lists store
 * raw pointers, so removing a word and freeing it are separate steps. The sorted list finds its
 * place by binary search and therefore depends on insertions keeping key order.
 */
#include "numeric/expression_words.h"

#include <cmath>
#include <limits>

#include "numeric/statistics.h"
#include "types/number_text.h"

// Reads through the pointer on each evaluation, so a change to the bound double shows up in the
// next result without rebuilding the expression.
double ExprVariableFunc(TExpressionRec* Rec) { return Rec->Res = *Rec->Args[0]; }

// The cast is unchecked: ExprWord must be a TSimpleStringFunction, whose constructor is what
// installs this function.
double ExprStringFunc(TExpressionRec* Rec) {
  return Rec->Res = static_cast<const TSimpleStringFunction*>(Rec->ExprWord)->Evaluate();
}

std::string LowerCaseAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Orders by ASCII letters without regard to case and returns -1, 0 or 1. Bytes are compared as
// unsigned, so values above 127 sort after ASCII. When one text is a prefix of the other the
// shorter comes first: "Sin" against "sine" matches for three characters and then gives -1.
int CompareTextAscii(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

TExprWord::TExprWord(std::string_view AName, TDoubleFunc ADoubleFunc)
    : FName(LowerCaseAscii(AName)), FDoubleFunc(ADoubleFunc) {}

namespace {

// Empty text is not an error but yields NaN. With ',' as separator, "1,5" is rewritten to "1.5"
// before conversion, while "1.5" is rejected.
double NumberFromText(std::string_view text, char decimSeparator) {
  if (text.empty()) return std::numeric_limits<double>::quiet_NaN();
  if (decimSeparator == '.') return StrToFloat(text);
  std::string copy(text);
  // A '.' in a text that uses another separator is not a number text.
  if (copy.find('.') != std::string::npos) {
    throw EMarelogError("'" + copy + "' is not a valid floating point value");
  }
  for (char& c : copy) {
    if (c == decimSeparator) c = '.';
  }
  try {
    return StrToFloat(copy);
  } catch (const EMarelogError&) {
    // Rethrown so that the message quotes the text as the user wrote it, not the copy with its
    // separator replaced.
    throw EMarelogError("'" + std::string(text) + "' is not a valid floating point value");
  }
}

// The length test keeps a lone quote character from counting as both the opening and the closing
// quote.
bool EnclosedInQuotes(const std::string& s) {
  return s.size() >= 2 && s.front() == '\'' && s.back() == '\'';
}

}  // namespace

TDoubleConstant::TDoubleConstant(std::string_view AName, std::string_view AValue,
                                 char DecimSeparator)
    : TExprWord(AName, &ExprVariableFunc), FValue(NumberFromText(AValue, DecimSeparator)) {}

TDoubleConstant::TDoubleConstant(AsDoubleTag, std::string_view AName, double AValue)
    : TExprWord(AName, &ExprVariableFunc), FValue(AValue) {}

// Returns a newly allocated word that the caller must free or hand to an owning list.
TDoubleConstant* TDoubleConstant::CreateAsDouble(std::string_view AName, double AValue) {
  return new TDoubleConstant(AsDoubleTag{}, AName, AValue);
}

TConstant::TConstant(std::string_view AName, std::string_view Descr, double AValue)
    : TDoubleConstant(AsDoubleTag{}, AName, AValue), FDescription(Descr) {}

TBooleanConstant::TBooleanConstant(std::string_view AName, double AValue)
    : TDoubleConstant(AsDoubleTag{}, AName, AValue) {}

TGeneratedVariable::TGeneratedVariable(std::string_view AName)
    : TDoubleConstant(AsDoubleTag{}, AName, std::numeric_limits<double>::quiet_NaN()) {}

TDoubleVariable::TDoubleVariable(std::string_view AName, double* AValue)
    : TExprWord(AName, &ExprVariableFunc), FValue(AValue) {
  if (AValue == nullptr) {
    throw EParserException("Error in math expression: Variable " + FName +
                           " is not bound to a value");
  }
}

// The name is lower-cased and keeps its quotes, while the value keeps its case and loses one outer
// pair: 'Abc' gets the name 'abc' in quotes and the value Abc.
TStringConstant::TStringConstant(std::string_view AValue)
    : TExprWord(AValue, &ExprVariableFunc), FValue(AValue) {
  if (EnclosedInQuotes(FValue)) FValue = FValue.substr(1, FValue.size() - 2);
}

TStringVariable::TStringVariable(std::string_view AName, std::string* AValue)
    : TExprWord(AName, &ExprVariableFunc), FValue(AValue) {
  if (AValue == nullptr) {
    throw EParserException("Error in math expression: Variable " + FName +
                           " is not bound to a value");
  }
}

// Quotes are stripped on each read, not once at construction, because the bound string can change
// between evaluations and is itself left untouched.
std::string TStringVariable::AsString() const {
  if (EnclosedInQuotes(*FValue)) return FValue->substr(1, FValue->size() - 2);
  return *FValue;
}

namespace {

void CheckArgumentCount(int n) {
  if (n > MaxArg) throw EParserException("Too many arguments");
  if (n < 0) throw EParserException("Error in math expression: Negative argument count");
}

}  // namespace

TFunction::TFunction(std::string_view AName, std::string_view Descr, TDoubleFunc ADoubleFunc,
                     int ANFunctionArg)
    : TExprWord(AName, ADoubleFunc), FNFunctionArg(ANFunctionArg), FDescription(Descr) {
  CheckArgumentCount(ANFunctionArg);
}

TFunction::TFunction(std::string_view AName, TDoubleFunc ADoubleFunc, int ANFunctionArg,
                     bool AIsOper, int AOperPrec)
    : TExprWord(AName, ADoubleFunc),
      FIsOper(AIsOper),
      FOperPrec(AOperPrec),
      FNFunctionArg(ANFunctionArg) {
  CheckArgumentCount(ANFunctionArg);
}

TVaryingFunction::TVaryingFunction(std::string_view AName, std::string_view Descr,
                                   TDoubleFunc ADoubleFunc, int ANFunctionArg,
                                   TLazyRandomGenerator* AGenerator)
    : TFunction(AName, Descr, ADoubleFunc, ANFunctionArg), FGenerator(AGenerator) {}

// Seeding waits for the first call and happens once; later calls continue the same sequence. The
// result is a reference, so each draw advances the state for all users of this object.
std::mt19937_64& TLazyRandomGenerator::Get() {
  if (!FSeeded) {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    FGenerator.seed(seed);
    FSeeded = true;
  }
  return FGenerator;
}

// The argument count passed to the base is 0 because the operands are held as word pointers here
// and read as strings, not through the record's Args.
TSimpleStringFunction::TSimpleStringFunction(std::string_view AName, std::string_view Descr,
                                             TStringFunc AStringFunc, TExprWord* ALeftArg,
                                             TExprWord* ARightArg)
    : TFunction(AName, Descr, &ExprStringFunc, 0),
      FStringFunc(AStringFunc),
      FLeftArg(ALeftArg),
      FRightArg(ARightArg) {}

// Without a function the result is NaN; a missing operand is passed as an empty string.
double TSimpleStringFunction::Evaluate() const {
  if (FStringFunc == nullptr) return std::numeric_limits<double>::quiet_NaN();
  const std::string left = FLeftArg ? FLeftArg->AsString() : std::string();
  const std::string right = FRightArg ? FRightArg->AsString() : std::string();
  return FStringFunc(left, right);
}

bool TSimpleStringFunction::CanVary() const {
  return (FLeftArg && FLeftArg->CanVary()) || (FRightArg && FRightArg->CanVary());
}

// Both sides are tested because one word may serve as both operands. The old word is only
// unlinked, not freed.
void TSimpleStringFunction::ReplaceArg(TExprWord* OldWord, TExprWord* NewWord) {
  if (FLeftArg == OldWord) FLeftArg = NewWord;
  if (FRightArg == OldWord) FRightArg = NewWord;
}

namespace {

double Truth(bool b) { return b ? 1.0 : 0.0; }

double StrEqual(const std::string& a, const std::string& b) { return Truth(a == b); }
double StrGreater(const std::string& a, const std::string& b) {
  return Truth(CompareStringsOrdinal(a, b) > 0);
}
double StrLess(const std::string& a, const std::string& b) {
  return Truth(CompareStringsOrdinal(a, b) < 0);
}
double StrGreaterEqual(const std::string& a, const std::string& b) {
  return Truth(CompareStringsOrdinal(a, b) >= 0);
}
double StrLessEqual(const std::string& a, const std::string& b) {
  return Truth(CompareStringsOrdinal(a, b) <= 0);
}
double StrNotEqual(const std::string& a, const std::string& b) { return Truth(a != b); }

// The left text equals one element of the comma-separated right text (no trimming).
double StrIn(const std::string& a, const std::string& list) {
  // For "b" in "a,b" the first pass compares "a" and moves start to 2; the second finds no further
  // comma and matches "b". An empty list or a trailing comma produces an empty element, which an
  // empty left text matches.
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    const std::string_view element = std::string_view(list).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start);
    if (element == a) return 1.0;
    if (comma == std::string::npos) return 0.0;
    start = comma + 1;
  }
}

// Matching is exact, so "in" must arrive in lower case; unknown text throws before the operator
// object is built.
TStringFunc StringOperFor(std::string_view oper) {
  if (oper == "=") return &StrEqual;
  if (oper == ">") return &StrGreater;
  if (oper == "<") return &StrLess;
  if (oper == ">=") return &StrGreaterEqual;
  if (oper == "<=") return &StrLessEqual;
  if (oper == "<>") return &StrNotEqual;
  if (oper == "in") return &StrIn;
  throw EParserException(std::string(oper) + " is not a valid string operand");
}

}  // namespace

TLogicalStringOper::TLogicalStringOper(std::string_view AOper, TExprWord* ALeftArg,
                                       TExprWord* ARightArg)
    : TSimpleStringFunction(AOper, "", StringOperFor(AOper), ALeftArg, ARightArg) {}

// Collections.

TOCollection::TOCollection(int ACapacity) {
  if (ACapacity > 0) FItems.reserve(static_cast<std::size_t>(ACapacity));
}

TOCollection::~TOCollection() {
  // Derived lists that do not own their items have emptied the list already.
  for (TExprWord* item : FItems) delete item;
  FItems.clear();
}

int TOCollection::Add(TExprWord* Item) {
  FItems.push_back(Item);
  return Count() - 1;
}

void TOCollection::Insert(int Index, TExprWord* Item) {
  FItems.insert(FItems.begin() + Index, Item);
}

// Drops the pointer only; the word stays alive and the caller becomes responsible for it. AtFree
// is the variant that also frees.
void TOCollection::Delete(int Index) { FItems.erase(FItems.begin() + Index); }

void TOCollection::DeleteRange(int Index, int ACount) {
  FItems.erase(FItems.begin() + Index, FItems.begin() + Index + ACount);
}

void TOCollection::FreeItem(TExprWord* Item) { delete Item; }

void TOCollection::AtFree(int Index) {
  TExprWord* item = Items(Index);
  Delete(Index);
  FreeItem(item);
}

void TOCollection::FreeAll() {
  std::vector<TExprWord*> items;
  items.swap(FItems);  // the count is 0 even when freeing fails part-way
  for (TExprWord* item : items) FreeItem(item);
}

// An item that is not in the list is left alone, not freed.
void TOCollection::DoFree(TExprWord* Item) {
  for (int i = 0; i < Count(); ++i) {
    if (Items(i) == Item) {
      AtFree(i);
      return;
    }
  }
}

// Requires items sorted by Compare. On failure Index is where the key should be inserted. With
// Duplicates the search goes on leftwards after a hit: in a, b, b, c the key b hits position 1,
// then a at 0 is smaller, so Index ends as 1, the first b.
bool TSortedCollection::Search(std::string_view Key, int& Index) const {
  int low = 0;
  int high = Count() - 1;
  bool found = false;
  while (low <= high) {
    const int mid = low + (high - low) / 2;
    const int c = Compare(KeyOf(Items(mid)), Key);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        // high is already mid - 1, so this ends the loop at once with Index on the hit.
        if (!Duplicates) low = mid;
      }
    }
  }
  Index = low;
  return found;
}

// Without Duplicates an equal key is enough, even if the stored word is another object. With
// Duplicates the exact pointer is sought from the first equal key onward.
int TSortedCollection::IndexOf(TExprWord* Item) const {
  int i = 0;
  if (!Search(KeyOf(Item), i)) return -1;
  if (Duplicates) {
    while (i < Count() && Items(i) != Item) ++i;
    if (i >= Count()) return -1;
  }
  return i;
}

// Returns -1 when the key exists and Duplicates is off; the item is then not stored and remains
// the caller's. An accepted duplicate goes in front of its equals.
int TSortedCollection::Add(TExprWord* Item) {
  int i = 0;
  if (!Search(KeyOf(Item), i) || Duplicates) {
    Insert(i, Item);
    return i;
  }
  return -1;
}

// The displaced word is removed but not freed, so its owner must still hold it. With Duplicates
// on, just the first equal word is displaced.
int TSortedCollection::AddReplace(TExprWord* Item) {
  int i = 0;
  if (Search(KeyOf(Item), i)) Delete(i);
  return Add(Item);
}

// Compares totals only; the order of the brackets is not examined.
void TExprCollection::Check() const {
  int left = 0;
  int right = 0;
  for (TExprWord* w : FItems) {
    if (w->VarType() == vtLeftBracket) ++left;
    if (w->VarType() == vtRightBracket) ++right;
  }
  if (left != right) throw EParserException("Unequal brackets");
}

// Removes outer pairs only while the first bracket closes at the very last word. ((x)) shrinks to
// x in two rounds, but (a)+(b) stays, since its first bracket closes at index 2. The bracket words
// are unlinked, not freed.
void TExprCollection::EraseExtraBrackets() {
  while (Count() >= 2 && Items(0)->VarType() == vtLeftBracket) {
    int depth = 1;
    int i = 1;
    while (i < Count() && depth > 0) {
      const TVarType t = Items(i)->VarType();
      if (t == vtLeftBracket) ++depth;
      if (t == vtRightBracket) --depth;
      if (depth > 0) ++i;
    }
    if (depth == 0 && i == Count() - 1 && Items(i)->VarType() == vtRightBracket) {
      Delete(Count() - 1);
      Delete(0);
    } else {
      return;
    }
  }
}

// Finds the next word taking arguments outside any bracket opened since IStart, or Count() if
// there is none. In ( a + b ) * c from 0, the + at 2 is skipped at depth 1 and 5 is returned.
// Depth may go negative when starting inside a bracket, hence the <= test.
int TExprCollection::NextOper(int IStart) const {
  int depth = 0;
  for (int i = IStart; i < Count(); ++i) {
    TExprWord* w = Items(i);
    if (depth <= 0 && w->NFunctionArg() > 0) return i;
    if (w->VarType() == vtLeftBracket) ++depth;
    if (w->VarType() == vtRightBracket) --depth;
  }
  return Count();
}
