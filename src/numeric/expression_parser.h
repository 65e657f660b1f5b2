#pragma once
// The expression parser of calibration functions, signal modifications and sensor curves.
// A text is compiled once into a flat evaluation list of nodes whose argument addresses are
// resolved at compile time; evaluating walks that list without look-ups or allocation.
// Variables are bound by address: the caller owns a Double, binds it to a name, changes it and
// evaluates again without compiling again. The parser only computes: no word reaches a file, a
// command or the environment.
#include <cmath>
#include <cstddef>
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
  friend class TBlockEvaluator;
  // The generator behind "random" and "randg", one per parser, seeded once.
  TLazyRandomGenerator FRandomGenerator;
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
  friend class TBlockEvaluator;
  [[noreturn]] static void IndexError();
  PExpressionRec ListAt(int AIndex) const;
  std::vector<std::pair<std::string, PExpressionRec>> Expressions;
  int FCurrentIndex = 0;
};

// Index of the first of Count values that is no finite number, or Count.
std::size_t FirstNotFiniteValue(const double* Values, std::size_t Count);

// One node of a list evaluated over a block of values (see TBlockEvaluator).
struct TBlockNode {
  using TKernel = void (*)(const TBlockNode&, std::size_t);
  PExpressionRec Rec = nullptr;
  // Null for a node that does not depend on the block's variable: its routine runs once per
  // block and leaves its value in Rec->Res.
  TKernel Kernel = nullptr;
  // Each argument: a block of values (Vector) or the address of one value.
  const double* In[MaxArg] = {};
  bool Vector[MaxArg] = {};
  // The argument is the block of a variable's values (the variable numbered VariableNo), set for
  // every block.
  bool IsVariable[MaxArg] = {};
  std::size_t VariableNo[MaxArg] = {};
  double* Out = nullptr;
};

// A stored expression prepared for evaluation over many values of one or more bound variables.
// Each node of the list runs over a block of values at a time; an expression that is a polynomial
// in the variable with constant coefficients (the identity and linear functions among them) runs as
// one plain loop. Results are those of writing each value into the variable and calling GetResults:
// identical node by node, and equal to rounding for a polynomial (its coefficients are multiplied
// out and evaluated by Horner's rule). Blocks holding a value so large that a term could
// overflow, an infinity or a NaN are evaluated node by node, and a block in which a word raises
// is evaluated value by value, so errors are those of the values taken one at a time.
// Expressions with words that write variables or draw random numbers, and functions defined by
// the caller, are evaluated value by value. With several variables the polynomial forms are not
// sought (the nodes run over the blocks).
// The evaluator uses the parser's compiled list: parser, list and variable binding must stay
// unchanged while it is in use.
class TBlockEvaluator {
 public:
  enum class TForm { Empty, PerValue, Nodes, Identity, Linear, Polynomial };
  static constexpr std::size_t kBlockValues = 256;
  static constexpr int kMaxDegree = 12;

  // The stored expression AIndex of Parser (a negative index: the empty expression, NaN for
  // every value) over values of the Double at AVariable (the address a variable is bound to).
  TBlockEvaluator(TExpressionParser& Parser, int AIndex, double* AVariable);
  // The same over values of several Doubles at once: value i of every variable belongs together.
  TBlockEvaluator(TExpressionParser& Parser, int AIndex, std::vector<double*> AVariables);
  TBlockEvaluator(const TBlockEvaluator&) = delete;
  TBlockEvaluator& operator=(const TBlockEvaluator&) = delete;

  TForm Form() const { return FForm; }
  // The degree of a polynomial (1 for Linear, 1 for Identity), else -1.
  int Degree() const { return FDegree; }

  // Results[i] = the expression at Values[i], for i < Count (Results may be Values). When a
  // value makes a word raise an error, the results of the values before it are written and the
  // error propagates. The variable holds an unspecified value afterwards.
  void Evaluate(const double* Values, double* Results, std::size_t Count);
  // As Evaluate, stopping at the first result that is not a finite number: returns its index
  // (Count when every result is finite). The results up to and including that one are written,
  // later ones are not.
  std::size_t EvaluateFinite(const double* Values, double* Results, std::size_t Count);
  // As the two above for several variables: Values[j][i] is value i of variable j, in the order
  // the variables were given (Results may be one of the Values[j]).
  void Evaluate(const double* const* Values, double* Results, std::size_t Count);
  std::size_t EvaluateFinite(const double* const* Values, double* Results, std::size_t Count);
  // As EvaluateFinite, for a caller that discards the results once one is not a finite number
  // or a word raises: results after that one, or after the value that raises, may be written
  // too. The results of a block go into Results directly where they overwrite no value.
  std::size_t EvaluateUntilNotFinite(const double* const* Values, double* Results,
                                     std::size_t Count);

 private:
  void BuildNodes(TExpressionParser& Parser);
  void FindPolynomial(TExpressionParser& Parser);
  // Evaluation up to the first result that is no finite number (StopAtRejected) or over all
  // values; with LaterUnwritten, no result after that one, or after a value that raises, is
  // written.
  std::size_t Run(const double* const* Values, double* Results, std::size_t Count,
                  bool StopAtRejected, bool LaterUnwritten);
  // Whether the last node may write a block's results into Results directly.
  bool DirectResults(const double* const* Values, const double* Results, std::size_t Count,
                     bool LaterUnwritten) const;
  void RunNodes(const double* const* Values, std::size_t Count);
  std::size_t RunPerValue(const double* const* Values, double* Results, std::size_t Count,
                          bool StopAtRejected);
  // The variable number of an address, or -1.
  int VariableNo(const double* Address) const;
  void RunPolynomial(const double* Values, double* Results, std::size_t Count);

  PExpressionRec FHead = nullptr;
  std::vector<double*> FVariables;
  // The single variable (polynomial forms), else null.
  double* FVariable = nullptr;
  // The block's start in every variable's values.
  std::vector<const double*> FBlockValues;
  // The variable an Identity form returns.
  std::size_t FIdentityOf = 0;
  TForm FForm = TForm::Empty;
  int FDegree = -1;
  std::vector<TBlockNode> FNodes;
  std::vector<double> FBuffers;
  // The block of the last node, or null when the result does not depend on the variable (then
  // FScalarResult holds it after a block).
  double* FResultBlock = nullptr;
  const double* FScalarResult = nullptr;
  // The polynomial: coefficients from degree 0 up, and the largest magnitude of a value for which
  // neither the expression's terms nor Horner's sums can overflow.
  std::vector<double> FCoefficients;
  double FRange = 0.0;
  std::vector<double> FScratch;
};
