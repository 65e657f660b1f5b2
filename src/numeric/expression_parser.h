#pragma once
// The expression parser of calibration functions, signal modifications and sensor curves.
// A text is compiled once into a flat evaluation list of nodes whose argument addresses are
// resolved at compile time; evaluating walks that list without look-ups or allocation.
// Variables are bound by address: the caller owns a Double, binds it to a name, changes it and
// evaluates again without compiling again. The parser only computes: no word reaches a file, a
// command or the environment.
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "numeric/expression_words.h"
#include "types/dynamic_arrays.h"

// Runs an evaluation list: NaN for an empty list, else the result of the last node.
inline double RunEvaluationList(PExpressionRec Head) {
  if (Head == nullptr) return std::numeric_limits<double>::quiet_NaN();
  double result;
  PExpressionRec rec = Head;
  do {
    result = rec->Oper(rec);
    rec = rec->Next;
  } while (rec != nullptr);
  return result;
}

// Frees every node of an evaluation list.
void FreeEvaluationList(PExpressionRec Head);

class TCustomExpressionParser {
 public:
  // The decimal separator of number texts and the separator of function arguments; the
  // program sets the first to "." at start-up and keeps "," as the second.
  explicit TCustomExpressionParser(char ADecimSeparator = '.', char AArgSeparator = ',');
  virtual ~TCustomExpressionParser();
  TCustomExpressionParser(const TCustomExpressionParser&) = delete;
  TCustomExpressionParser& operator=(const TCustomExpressionParser&) = delete;

  char HexChar() const { return FHexChar; }
  void SetHexChar(char AValue) { FHexChar = AValue; }
  char DecimSeparator() const { return FDecimSeparator; }
  void SetDecimSeparator(char AValue);
  char ArgSeparator() const { return FArgSeparator; }
  void SetArgSeparator(char AValue);
  bool Optimize() const { return FOptimize; }
  void SetOptimize(bool AValue) { FOptimize = AValue; }

  void DefineVariable(const std::string& AVarName, double* AValue);
  void DefineStringVariable(const std::string& AVarName, std::string* AValue);
  void DefineFunction(const std::string& AFunctName, const std::string& ADescription,
                      TDoubleFunc AFuncAddress, int NArguments);
  void DefineStringFunction(const std::string& AFunctName, const std::string& ADescription,
                            TStringFunc AFuncAddress);
  // Takes ownership of AExprWord; a word of the same name is replaced in every compiled list
  // and freed.
  void AddReplaceExprWord(TExprWord* AExprWord);
  // Takes ownership of AFunction (may be null: the old word is only removed).
  void ReplaceFunction(const std::string& OldName, TExprWord* AFunction);

  virtual void ReplaceWordInExpressions(TExprWord* OldWord, TExprWord* NewWord);
  virtual int AddExpression(const std::string& AnExpression);
  virtual void ClearExpressions();

  // AddExpression and run the current list; NaN for an empty text.
  double Evaluate(const std::string& AnExpression);
  double EvaluateCurrent() const { return RunEvaluationList(CurrentRec); }

  // Every word with a description: its name, and for words with arguments "(" plus one
  // separator fewer than the arguments plus ")".
  void GetFunctionNames(TDynamicVectorString& AList) const;
  std::string GetFunctionDescription(const std::string& AFunction) const;
  void GetGeneratedVars(std::vector<TExprWord*>& AList) const;

 protected:
  virtual void RegisterBuiltInWords() = 0;
  virtual std::string GetCurrentExpressionText() const = 0;

  // Compiles a text into a new evaluation list (owned by the caller); the list is also
  // CurrentRec when the call returns.
  PExpressionRec CompileExpression(const std::string& AnExpression);
  // Replaces the word in one evaluation list.
  void ReplaceWordInList(PExpressionRec List, TExprWord* OldWord, TExprWord* NewWord);
  static void CheckReplaceable(TExprWord* OldWord, TExprWord* NewWord);
  TExprWord* FindWord(std::string_view AName) const;

  char FHexChar = '$';
  char FDecimSeparator;
  char FArgSeparator;
  bool FOptimize = true;
  TOCollection ConstantsList{10};
  PExpressionRec LastRec = nullptr;
  PExpressionRec CurrentRec = nullptr;
  TExpressList WordsList{30};
  // The generator behind "random" and "randg", one per parser, seeded once.
  std::mt19937_64 FRandomGenerator;
  // The text being compiled (named by syntax errors).
  std::string FCompilingText;

 private:
  struct TWordRead {
    std::string Text;
    bool IsConstant = false;
  };
  void SplitIntoWords(const std::string& AnExpression, TExprCollection& Words);
  TWordRead ReadNextWord(const std::string& Text, std::size_t& Pos) const;
  void CheckWordSequence(TExprCollection& Words);
  PExpressionRec BuildTree(TExprCollection& Words, int Depth);
  void ArgumentsComplete(PExpressionRec Rec) const;
  bool SubtreeCanVary(PExpressionRec Rec) const;
  void FoldConstants(PExpressionRec& Rec);
  double EvaluateSubtree(PExpressionRec Rec);
  double* LinkEvaluationList(PExpressionRec Rec, PExpressionRec& Head, PExpressionRec& Tail);
  TExprWord* BindStringFunction(TSimpleStringFunction* AFunction, TExprWord* ALeftArg,
                                TExprWord* ARightArg);
  [[noreturn]] void SyntaxError() const;
};

class TExpressionParser : public TCustomExpressionParser {
 public:
  explicit TExpressionParser(char ADecimSeparator = '.', char AArgSeparator = ',');
  ~TExpressionParser() override;

  // The index of the compiled text (compiled once per text, case-insensitive); -1 for an
  // empty text. Compile errors raise EParserException (or the conversion error of a number).
  int AddExpression(const std::string& AnExpression) override;
  void ClearExpressions() override;
  void ReplaceWordInExpressions(TExprWord* OldWord, TExprWord* NewWord) override;

  // Runs the stored list AIndex; NaN for a negative index.
  double GetResults(int AIndex) {
    if (AIndex < 0) return std::numeric_limits<double>::quiet_NaN();
    if (AIndex >= static_cast<int>(Expressions.size())) IndexError();
    CurrentRec = Expressions[static_cast<std::size_t>(AIndex)].second;
    return RunEvaluationList(CurrentRec);
  }
  double AsFloat(int AIndex) { return GetResults(AIndex); }
  bool GetAsBoolean(int AIndex);
  bool AsBoolean(int AIndex) { return GetAsBoolean(AIndex); }
  std::string GetAsString(int AIndex);
  std::string AsString(int AIndex) { return GetAsString(AIndex); }
  std::string GetAsHexadecimal(int AIndex);
  std::string AsHexadecimal(int AIndex) { return GetAsHexadecimal(AIndex); }
  std::string GetExpression(int AIndex) const;
  std::string Expression(int AIndex) const { return GetExpression(AIndex); }
  int GetExprSize(int AIndex) const;
  int ExpressionSize(int AIndex) const { return GetExprSize(AIndex); }
  int CurrentIndex() const { return FCurrentIndex; }
  int ExpressionCount() const { return static_cast<int>(Expressions.size()); }

 protected:
  void RegisterBuiltInWords() override;
  std::string GetCurrentExpressionText() const override { return FCompilingText; }

 private:
  [[noreturn]] static void IndexError();
  PExpressionRec ListAt(int AIndex) const;
  std::vector<std::pair<std::string, PExpressionRec>> Expressions;
  int FCurrentIndex = 0;
};
