#pragma once
// The vocabulary of the expression parser: the words an expression is made of (numbers, texts,
// variables, functions, operators, brackets, the argument separator), the compiled node record,
// the parser's error class and the collections that hold words.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "types/errors.h"

// Every error of the parser. Messages of syntax and evaluation faults begin with
// "Error in math expression: ".
class EParserException : public EMarelogError {
 public:
  using EMarelogError::EMarelogError;
};

enum TVarType { vtDouble, vtBoolean, vtString, vtLeftBracket, vtRightBracket, vtComma };

struct TExpressionRec;
using PExpressionRec = TExpressionRec*;
// Computes one node: reads the arguments through the node's Args, stores the result in Res and
// returns it.
using TDoubleFunc = double (*)(TExpressionRec*);
// A function of two texts (string functions and comparisons; comparisons return 1.0 or 0.0).
using TStringFunc = double (*)(const std::string&, const std::string&);

// The largest number of arguments of any word.
inline constexpr int MaxArg = 6;

class TExprWord;

// One compiled node. While the tree is built, ArgList holds the child nodes; after linking,
// Args holds the address of the Double that feeds each argument (a child's Res, a variable's
// value or a constant's value) and ArgList is empty. Slots not in use are null.
struct TExpressionRec {
  TDoubleFunc Oper = nullptr;
  PExpressionRec Next = nullptr;
  double Res = 0.0;
  TExprWord* ExprWord = nullptr;
  double* Args[MaxArg] = {};
  PExpressionRec ArgList[MaxArg] = {};
};

// The routine of every constant and variable word: copies the Double at Args[0] into Res.
double ExprVariableFunc(TExpressionRec* Rec);

// ASCII lower case (names and expression texts are compared without regard to letter case).
std::string LowerCaseAscii(std::string_view text);
// ASCII case-insensitive comparison: negative, zero or positive.
int CompareTextAscii(std::string_view a, std::string_view b);

class TExprWord {
 public:
  // The name is stored in lower case.
  TExprWord(std::string_view AName, TDoubleFunc ADoubleFunc);
  virtual ~TExprWord() = default;
  TExprWord(const TExprWord&) = delete;
  TExprWord& operator=(const TExprWord&) = delete;

  const std::string& Name() const { return FName; }
  TDoubleFunc DoubleFunc() const { return FDoubleFunc; }
  virtual bool IsOper() const { return false; }
  virtual std::string AsString() const { return {}; }
  virtual bool CanVary() const { return false; }
  virtual TVarType VarType() const { return vtDouble; }
  virtual int NFunctionArg() const { return 0; }
  virtual std::string Description() const { return {}; }
  // The address of the word's Double value, or null.
  virtual double* AsPointer() { return nullptr; }
  // True for every constant and variable word (numeric or text).
  bool isVariable() const { return FDoubleFunc == &ExprVariableFunc; }

 protected:
  std::string FName;
  TDoubleFunc FDoubleFunc;
};

class TDoubleConstant : public TExprWord {
 public:
  // AValue is a number text read with DecimSeparator; an empty text gives NaN. A text that is
  // no number raises EMarelogError "'<text>' is not a valid floating point value".
  TDoubleConstant(std::string_view AName, std::string_view AValue, char DecimSeparator = '.');
  static TDoubleConstant* CreateAsDouble(std::string_view AName, double AValue);
  double* AsPointer() override { return &FValue; }

 protected:
  struct AsDoubleTag {};
  TDoubleConstant(AsDoubleTag, std::string_view AName, double AValue);
  double FValue;
};

// A named constant with a help text (pi).
class TConstant : public TDoubleConstant {
 public:
  TConstant(std::string_view AName, std::string_view Descr, double AValue);
  std::string Description() const override { return FDescription; }

 private:
  std::string FDescription;
};

// A constant made by folding a boolean subtree.
class TBooleanConstant : public TDoubleConstant {
 public:
  TBooleanConstant(std::string_view AName, double AValue);
  TVarType VarType() const override { return vtBoolean; }
};

// The word made for a name the parser does not know: NaN until a definition replaces it.
class TGeneratedVariable : public TDoubleConstant {
 public:
  explicit TGeneratedVariable(std::string_view AName);
  std::string AsString() const override { return FAsString; }
  bool CanVary() const override { return true; }
  TVarType VarType() const override { return FVarType; }

 private:
  std::string FAsString;
  TVarType FVarType = vtDouble;
};

// A Double owned by the caller, changed between evaluations.
class TDoubleVariable : public TExprWord {
 public:
  TDoubleVariable(std::string_view AName, double* AValue);
  bool CanVary() const override { return true; }
  double* AsPointer() override { return FValue; }

 private:
  double* FValue;
};

// A quoted text as written; the value is without the enclosing quotes.
class TStringConstant : public TExprWord {
 public:
  explicit TStringConstant(std::string_view AValue);
  std::string AsString() const override { return FValue; }
  TVarType VarType() const override { return vtString; }

 private:
  std::string FValue;
};

// A text owned by the caller; one pair of enclosing single quotes is removed when reading.
class TStringVariable : public TExprWord {
 public:
  TStringVariable(std::string_view AName, std::string* AValue);
  std::string AsString() const override;
  TVarType VarType() const override { return vtString; }
  bool CanVary() const override { return true; }

 private:
  std::string* FValue;
};

class TLeftBracket : public TExprWord {
 public:
  explicit TLeftBracket(std::string_view AName) : TExprWord(AName, nullptr) {}
  TVarType VarType() const override { return vtLeftBracket; }
};

class TRightBracket : public TExprWord {
 public:
  explicit TRightBracket(std::string_view AName) : TExprWord(AName, nullptr) {}
  TVarType VarType() const override { return vtRightBracket; }
};

class TComma : public TExprWord {
 public:
  explicit TComma(std::string_view AName) : TExprWord(AName, nullptr) {}
  TVarType VarType() const override { return vtComma; }
};

// A function (precedence 0) or an operator (a smaller precedence binds more tightly).
// More than MaxArg arguments raise EParserException "Too many arguments".
class TFunction : public TExprWord {
 public:
  // A function.
  TFunction(std::string_view AName, std::string_view Descr, TDoubleFunc ADoubleFunc,
            int ANFunctionArg);
  // An operator (or, with AIsOper false, a function with a precedence).
  TFunction(std::string_view AName, TDoubleFunc ADoubleFunc, int ANFunctionArg, bool AIsOper,
            int AOperPrec);
  static TFunction* CreateOper(std::string_view AName, TDoubleFunc ADoubleFunc, int ANFunctionArg,
                               bool AIsOper, int AOperPrec) {
    return new TFunction(AName, ADoubleFunc, ANFunctionArg, AIsOper, AOperPrec);
  }
  bool IsOper() const override { return FIsOper; }
  int NFunctionArg() const override { return FNFunctionArg; }
  std::string Description() const override { return FDescription; }
  int OperPrec() const { return FOperPrec; }

 protected:
  bool FIsOper = false;
  int FOperPrec = 0;
  int FNFunctionArg = 0;
  std::string FDescription;
};

// A random generator seeded from the system's entropy at its first draw: parsers are made by
// the thousand (one per fit) and few of them ever draw.
class TLazyRandomGenerator {
 public:
  std::mt19937_64& Get();

 private:
  std::mt19937_64 FGenerator;
  bool FSeeded = false;
};

// A function whose result may change between evaluations (random numbers); never folded.
// It draws from the generator of the parser that registered it.
class TVaryingFunction : public TFunction {
 public:
  TVaryingFunction(std::string_view AName, std::string_view Descr, TDoubleFunc ADoubleFunc,
                   int ANFunctionArg, TLazyRandomGenerator* AGenerator = nullptr);
  bool CanVary() const override { return true; }
  std::mt19937_64* Generator() const { return FGenerator ? &FGenerator->Get() : nullptr; }

 private:
  TLazyRandomGenerator* FGenerator;
};

// Comparisons and logical operators.
class TBooleanFunction : public TFunction {
 public:
  using TFunction::TFunction;
  TVarType VarType() const override { return vtBoolean; }
};

// A function of up to two text words, bound to them when an expression is compiled.
class TSimpleStringFunction : public TFunction {
 public:
  TSimpleStringFunction(std::string_view AName, std::string_view Descr, TStringFunc AStringFunc,
                        TExprWord* ALeftArg, TExprWord* ARightArg);
  double Evaluate() const;
  bool CanVary() const override;
  TStringFunc StringFunc() const { return FStringFunc; }
  TExprWord* LeftArg() const { return FLeftArg; }
  TExprWord* RightArg() const { return FRightArg; }
  // Re-binds an argument word that is being replaced by another of the same name.
  void ReplaceArg(TExprWord* OldWord, TExprWord* NewWord);

 protected:
  TStringFunc FStringFunc;
  TExprWord* FLeftArg;
  TExprWord* FRightArg;
};

class TVaryingStringFunction : public TSimpleStringFunction {
 public:
  using TSimpleStringFunction::TSimpleStringFunction;
  bool CanVary() const override { return true; }
};

// A comparison of two text words ("=", ">", "<", ">=", "<=", "<>", "in"); any other operator
// text raises EParserException "<text> is not a valid string operand".
class TLogicalStringOper : public TSimpleStringFunction {
 public:
  TLogicalStringOper(std::string_view AOper, TExprWord* ALeftArg, TExprWord* ARightArg);
  TVarType VarType() const override { return vtBoolean; }
};

// The routine of string-function words: evaluates the bound string function.
double ExprStringFunc(TExpressionRec* Rec);

// A list of word references that owns its words.
class TOCollection {
 public:
  explicit TOCollection(int ACapacity = 10);
  virtual ~TOCollection();
  TOCollection(const TOCollection&) = delete;
  TOCollection& operator=(const TOCollection&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  TExprWord* Items(int Index) const { return FItems[static_cast<std::size_t>(Index)]; }
  TExprWord* operator[](int Index) const { return Items(Index); }
  // Appends (a sorted collection inserts at its key's place); returns the position or -1.
  virtual int Add(TExprWord* Item);
  void Insert(int Index, TExprWord* Item);
  // Takes the item out of the list without freeing it.
  void Delete(int Index);
  void DeleteRange(int Index, int ACount);
  void SetItem(int Index, TExprWord* Item) { FItems[static_cast<std::size_t>(Index)] = Item; }

  virtual void FreeItem(TExprWord* Item);
  void AtFree(int Index);
  void FreeAll();
  void DoFree(TExprWord* Item);

 protected:
  std::vector<TExprWord*> FItems;
};

// A list that never frees its items.
class TNoOwnerCollection : public TOCollection {
 public:
  using TOCollection::TOCollection;
  ~TNoOwnerCollection() override { FItems.clear(); }
  void FreeItem(TExprWord*) override {}
};

// Kept in ascending key order.
class TSortedCollection : public TOCollection {
 public:
  explicit TSortedCollection(int ACapacity = 10) : TOCollection(ACapacity) {}
  bool Duplicates = false;
  virtual int Compare(std::string_view Key1, std::string_view Key2) const = 0;
  virtual int IndexOf(TExprWord* Item) const;
  int Add(TExprWord* Item) override;
  virtual int AddReplace(TExprWord* Item);
  virtual std::string_view KeyOf(TExprWord* Item) const = 0;
  virtual bool Search(std::string_view Key, int& Index) const;
};

// The parser's word list: keyed by name, without regard to letter case; owns its words.
class TExpressList : public TSortedCollection {
 public:
  using TSortedCollection::TSortedCollection;
  int Compare(std::string_view Key1, std::string_view Key2) const override {
    return CompareTextAscii(Key1, Key2);
  }
  std::string_view KeyOf(TExprWord* Item) const override { return Item->Name(); }
};

// The word sequence of one expression while it is compiled (references to words owned
// elsewhere).
class TExprCollection : public TNoOwnerCollection {
 public:
  using TNoOwnerCollection::TNoOwnerCollection;
  // Raises EParserException "Unequal brackets" when the counts of "(" and ")" differ.
  void Check() const;
  // Removes brackets that enclose the whole sequence, repeatedly.
  void EraseExtraBrackets();
  // The first word from IStart, outside brackets, that takes arguments; Count when none.
  int NextOper(int IStart) const;
};
