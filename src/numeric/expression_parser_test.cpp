/*
 * Checks the parser in three layers: texts compiled and run through TExpressionParser, the word
 * and collection classes beneath it, and TBlockEvaluator over arrays of values. The parser tests
 * compile a text with AddExpression, change the bound Doubles and read the result with GetResults,
 * or do both steps through Evaluate. The block tests take evaluation of one value at a time as the
 * reference and demand the same results, error message and stopping place from the evaluator.
 * Unwritten results are recognised by a marker value put into the result arrays beforehand, so a
 * real result must not equal it.
 */
#include "numeric/expression_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// Returns the message raised while compiling, or an empty text when compilation succeeds. It
// catches the base class EMarelogError because a malformed number raises a conversion error
// instead of EParserException. The list is not run here, so a message such as the one for "7 div
// 0" has to come from folding constants during compilation.
std::string CompileMessage(TExpressionParser& p, const std::string& text) {
  try {
    p.AddExpression(text);
  } catch (const EMarelogError& e) {
    return e.what();
  }
  return "";
}

struct ValueCase {
  const char* text;
  double value;
};

// A fresh parser for each text keeps words and stored expressions of one case from affecting the
// next. There are no bound variables, so the table fixes the grammar and the arithmetic alone.
TEST(ExpressionParser, ValuesOfConstantExpressions) {
  // Several values fix unusual rules. Powers group from the left: 2^3^2 is (2^3)^2 = 64. A sign
  // binds before a power or factorial, so -2^2 is 4 and -3! is (-3)! = 1. Without a blank, "--" is
  // one operator giving its left operand less one, so 2--3 is 1 while 2- -3 is 5. A comparison
  // runs before "not": not 1 = 2 is not (1 = 2) = 1. The value 256 counts as false in "not" and
  // "if", as a test of its low byte gives 0.
  const ValueCase cases[] = {
      // precedence, grouping and signs
      {"1-2-3", -4},
      {"2^3^2", 64},
      {"-2^2", 4},
      {"2*-3", -6},
      {"- -3", 3},
      {"-+3", -3},
      {"2- -3", 5},
      {"1+2*3", 7},
      {"2*3+1", 7},
      {"(1+2)*3", 9},
      {"((1+2))", 3},
      {"2*(3+4)*5", 70},
      {"10/4", 2.5},
      {"1 + 2 = 3", 1},
      // postfix operators
      {"5!", 120},
      {"2*3!", 12},
      {"0!", 1},
      {"-3!", 1},
      {"(-3)!", 1},
      {"(-2222222222)!", 1},
      {"(-1e300)!", 1},
      {"2.5!", 2},
      {"50%", 0.5},
      {"2--3", 1},
      // integer words: round half to even, truncating division, remainder sign of x
      {"7 mod 3", 1},
      {"7 div 2", 3},
      {"-7 div 2", -3},
      {"-7 mod 3", -1},
      {"2.5 div 1", 2},
      {"3.5 div 1", 4},
      {"6 xor 3", 5},
      {"12 and 10", 8},
      {"12 or 3", 15},
      {"1 and 2", 0},
      {"not 1", 0},
      {"not not 1", 1},
      {"not 256", 1},
      {"not 1 = 2", 1},
      // comparisons
      {"3 > 2", 1},
      {"2 >= 2", 1},
      {"1 <= 0", 0},
      {"1 < 2", 1},
      {"1 <> 1", 0},
      {"1 = 1", 1},
      {"2 in 2", 1},
      // number texts
      {"$ff", 255},
      {"$10*2", 32},
      {"1e-3", 0.001},
      {"2.5e2", 250},
      {".5", 0.5},
      {"5.", 5},
      // functions
      {"if(2>1, 5, 6)", 5},
      {"if(256, 5, 6)", 6},
      {"if(0, 1, 2)", 2},
      {"max(3, 7)", 7},
      {"min(3, 7)", 3},
      {"sqr(3)", 9},
      {"sqrt(16)", 4},
      {"abs(-2)", 2},
      {"round(2.5)", 2},
      {"round(3.5)", 4},
      {"trunc(-2.7)", -2},
      {"ln(exp(2))", 2},
      {"log10(1000)", 3},
      {"logN(2, 8)", 3},
      {"power(2, 10)", 1024},
      {"pow(2, 0.5)", std::numbers::sqrt2},
      {"intpower(2, -2)", 0.25},
      {"2^0.5", std::numbers::sqrt2},
      {"2^-1", 0.5},
      {"(-2)^2", 4},
      {"(-2)^3", -8},
      {"(-8)^2.0", 64},
      {"2^1e-3", std::pow(2.0, 0.001)},
      {"sin(pi/2)", 1},
      {"cos(0)", 1},
      {"tan(pi/4)", 1},
      {"arcsin(1)", kPi / 2},
      {"arccos(-1)", kPi},
      {"arctan2(1, -1)", 3 * kPi / 4},
      {"arctan(1)", kPi / 4},
      {"sinh(1)", (std::exp(1.0) - std::exp(-1.0)) / 2},
      {"cosh(1)", (std::exp(1.0) + std::exp(-1.0)) / 2},
      {"tanh(0.5)", std::tanh(0.5)},
      {"arcsinh(sinh(0.7))", 0.7},
      {"arccosh(cosh(0.7))", 0.7},
      {"arctanh(tanh(0.3))", 0.3},
      {"arctanh(1)", INFINITY},
      {"arctanh(-1)", -INFINITY},
      {"degtorad(180)", kPi},
      {"radtodeg(pi)", 180},
      {"PI", kPi},
      // texts
      {"'abc' = 'ABC'", 1},
      {"'b' in 'a,b,c'", 1},
      {"'b' in 'a, b,c'", 0},
      {"'abc' < 'abd'", 1},
      {"'b' > 'a'", 1},
      {"'a' >= 'a'", 1},
      {"'b' <= 'a'", 0},
      {"'a' <> 'a'", 0},
      {"pos('b', 'abc')", 2},
      {"pos('z', 'abc')", 0},
      {"pos('c', 'abc') + 1", 4},
  };
  for (const ValueCase& c : cases) {
    TExpressionParser p;
    double v = NAN;
    // A raised error ends the whole test at this text, so the cases after it in the table are not
    // tried.
    ASSERT_NO_THROW(v = p.Evaluate(c.text)) << c.text;
    // Infinities need an exact comparison, because the difference of two equal infinities is NaN
    // and would fail a tolerance check.
    if (std::isinf(c.value)) {
      EXPECT_EQ(v, c.value) << c.text;
    } else {
      // The tolerance is absolute up to magnitude 1 and relative above it: 1e-12 for 0.5, but
      // about 1e-9 for 1024.
      EXPECT_NEAR(v, c.value, 1e-12 * std::max(1.0, std::fabs(c.value))) << c.text;
    }
  }
}

// Folding computes constant parts with the same routines that a run would use, so both parsers
// must agree exactly and no tolerance is allowed.
TEST(ExpressionParser, SameValuesWithoutFolding) {
  for (const char* text : {"2^3^2", "-2^2", "5!", "7 div 2", "if(2>1, 5, 6)", "pos('b', 'abc')",
                           "'b' in 'a,b,c'", "2*3!"}) {
    TExpressionParser folded;
    TExpressionParser plain;
    // Must come before the text is compiled: folding happens during compilation, and a list that
    // is already stored would not change.
    plain.SetOptimize(false);
    EXPECT_EQ(plain.Evaluate(text), folded.Evaluate(text)) << text;
  }
}

struct ErrorCase {
  const char* text;
  const char* message;
};

// Pins the exact message for each bad text and that nothing is stored for it. Callers may thus
// treat a raised error as leaving the list of expressions unchanged.
TEST(ExpressionParser, MessagesOfBadExpressions) {
  // Some messages follow from how the text is read. "1.2.3" is split into 1.2 and .3, two
  // constants side by side. An unknown name is taken as a variable, so "x y" complains of two
  // words, whereas "foo(1)" is unknown because a bracket follows. In "7 mod 0.4" the divisor is
  // rounded to 0 first. Constant operands bring these arithmetic errors forward to compilation.
  const ErrorCase cases[] = {
      {"2 3", "Error in math expression: 2 two space limited variables/constants"},
      {"x y", "Error in math expression: x two space limited variables/constants"},
      {"foo(1)", "Error in math expression: foo is an unknown function"},
      {"()", "Error in math expression: Empty brackets ()"},
      {"random()", "Error in math expression: Empty brackets ()"},
      {"sin x", "Error in math expression: Syntax error in expression sin x"},
      {"sin", "Error in math expression: Syntax error: function or operand has too few arguments"},
      {",", "Error in math expression: Syntax error in expression ,"},
      {"(1+2", "Unequal brackets"},
      {"2*(", "Unequal brackets"},
      {"(1)(2)", "Error in math expression: Missing operand between )("},
      {"(1)2", "Error in math expression: Missing operand between ) and constant/variable"},
      {"2(1)", "Error in math expression: Missing operand between constant/variable and ("},
      {"2+", "Error in math expression: Syntax error: function or operand has too few arguments"},
      {"+", "Error in math expression: Syntax error: function or operand has too few arguments"},
      {"max(1)",
       "Error in math expression: Syntax error: function or operand has too few arguments"},
      {"max(1,)", "Error in math expression: Syntax error in expression max(1,)"},
      {"'a' + 'b'", "+ is not a valid string operand"},
      {"2e", "'2e' is not a valid floating point value"},
      {"1.2.3", "Error in math expression: 1.2 two space limited variables/constants"},
      {"$fffffffffffffffffff", "'$fffffffffffffffffff' is not a valid integer value"},
      {"7 div 0", "Error in math expression: Division by zero in div"},
      {"7 mod 0.4", "Error in math expression: Division by zero in mod"},
      {"171!", "Error in math expression: Argument of ! is too large"},
      {"1e300!", "Error in math expression: Argument of ! is too large"},
      {"2^1e10", "Error in math expression: Argument of ^ is not a valid integer"},
      {"1e300 div 1", "Error in math expression: Argument of div is not a valid integer"},
      {"max(1,2,3,4,5,6,7)", "Error in math expression: Too many arguments in call of max"},
      // Words before a function or after its brackets would be dropped silently.
      {"2 sin(1)", "Error in math expression: Syntax error in expression 2 sin(1)"},
      {"sin(1) cos(2)", "Error in math expression: Syntax error in expression sin(1) cos(2)"},
      {"sin(1) random", "Error in math expression: Syntax error in expression sin(1) random"},
      // A text that no string function or comparison takes has no numeric value.
      {"'abc'", "Error in math expression: The text 'abc' is used where a number is expected"},
      {"'abc' + 1", "Error in math expression: The text 'abc' is used where a number is expected"},
      {"pos('a', 1)", "Error in math expression: Syntax error in expression pos('a', 1)"},
  };
  for (const ErrorCase& c : cases) {
    TExpressionParser p;
    EXPECT_EQ(CompileMessage(p, c.text), c.message) << c.text;
    // A text that fails halfway must not leave an entry behind, since a later lookup of the same
    // text would find it.
    EXPECT_EQ(p.ExpressionCount(), 0) << c.text;
  }
}

// The compiler limits nesting and length, so an oversized text ends in a parser error. The test
// brackets the limits without fixing them: 150 levels pass and 250 nested calls fail; 2000
// additions pass and 3000 fail.
TEST(ExpressionParser, NestingAndLengthAreBounded) {
  TExpressionParser p;
  const std::string deep = std::string(150, '(') + "1" + std::string(150, ')');
  EXPECT_EQ(p.Evaluate(deep), 1.0);
  // The "+1" after the brackets means that they do not enclose the whole text, unlike those of the
  // accepted text above.
  const std::string nested = std::string(300, '(') + "1" + std::string(300, ')') + "+1";
  EXPECT_EQ(CompileMessage(p, nested), "Error in math expression: Brackets nested too deeply");
  std::string sines;
  // Nested calls count towards the depth as plain brackets do, so functions offer no way round the
  // limit.
  for (int i = 0; i < 250; ++i) sines += "sin(";
  sines += "1" + std::string(250, ')');
  EXPECT_EQ(CompileMessage(p, sines), "Error in math expression: Brackets nested too deeply");
  // A long chain without brackets is limited by its length and not by nesting. 2000 additions to 1
  // give 2001, which also shows that no term was lost.
  std::string chain = "1";
  for (int i = 0; i < 2000; ++i) chain += "+1";
  EXPECT_EQ(p.Evaluate(chain), 2001.0);
  std::string tooLong = "1";
  for (int i = 0; i < 3000; ++i) tooLong += "+1";
  EXPECT_EQ(CompileMessage(p, tooLong), "Error in math expression: Expression is too long");
}

// Here the operands are variables, so nothing can be folded: the texts compile and the error comes
// from GetResults when the values are bad.
TEST(ExpressionParser, EvaluationFaultsRaiseParserErrors) {
  TExpressionParser p;
  double x = 7;
  double y = 0;
  p.DefineVariable("X", &x);
  p.DefineVariable("Y", &y);
  struct Case {
    const char* text;
    double x, y;
    const char* message;
  };
  // Operands of integer words are rounded before they are checked. In "X mod Y" with Y = 0.3 the
  // divisor becomes 0 and the division is refused. NaN and infinity have no integer value and
  // raise a different message. An empty message means that evaluation must not raise.
  const Case cases[] = {
      {"X div Y", 7, 0, "Error in math expression: Division by zero in div"},
      {"X mod Y", 7, 0.3, "Error in math expression: Division by zero in mod"},
      {"if(X, 1, 2)", NAN, 0, "Error in math expression: Argument of if is not a valid integer"},
      {"not X", INFINITY, 0, "Error in math expression: Argument of not is not a valid integer"},
      {"X or 1", NAN, 0, "Error in math expression: Argument of or is not a valid integer"},
      {"X!", 1e12, 0, "Error in math expression: Argument of ! is too large"},
      {"X!", NAN, 0, "Error in math expression: Argument of ! is not a valid integer"},
      {"X^Y", 2, NAN, ""},  // the general power gives NaN, no fault
      {"intpower(X, Y)", 2, NAN, "Error in math expression: Argument of ^ is not a valid integer"},
  };
  for (const Case& c : cases) {
    // A text that occurs twice in the table, such as "X!", is found in the store the second time,
    // so the same list runs again with another value.
    const int index = p.AddExpression(c.text);
    x = c.x;
    y = c.y;
    std::string message;
    try {
      p.GetResults(index);
    } catch (const EParserException& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.message) << c.text;
  }
  // The lowest 64-bit integer divided by -1 is representable as a Double.
  x = -9.2233720368547758e18;
  y = -1;
  // The quotient is 2^63, one more than a signed 64-bit integer can hold, so a plain integer
  // division would overflow. The remainder below has the same overflow in C++ although its value
  // is 0, which is why both are tested.
  EXPECT_EQ(p.GetResults(p.AddExpression("X div Y")), 9.2233720368547758e18);
  EXPECT_EQ(p.GetResults(p.AddExpression("X mod Y")), 0.0);
}

// An unknown name compiles to a placeholder variable holding NaN. Defining the variable later must
// reach lists that are already compiled, without the caller adding the texts again.
TEST(ExpressionParser, VariablesBoundByAddressAndDefinedLater) {
  TExpressionParser p;
  const int index = p.AddExpression("2*X+1");
  EXPECT_TRUE(std::isnan(p.GetResults(index)));
  // An expression made of the variable alone has no operator whose argument could be re-linked, so
  // it takes a separate path through the replacement.
  const int alone = p.AddExpression("X");
  double x = 3;
  p.DefineVariable("X", &x);
  EXPECT_EQ(p.GetResults(index), 7.0);
  EXPECT_EQ(p.GetResults(alone), 3.0);
  // Only the bound Double changes here. The lists read it through its address, so the next run
  // gives 2*(-1)+1 = -1 with no further call to the parser.
  x = -1;
  EXPECT_EQ(p.GetResults(index), -1.0);
  EXPECT_EQ(p.GetResults(alone), -1.0);
  // Binding to another Double re-links every compiled list.
  double other = 10;
  p.DefineVariable("x", &other);
  EXPECT_EQ(p.GetResults(index), 21.0);
  EXPECT_EQ(p.GetResults(alone), 10.0);
}

// These operators change the bound Double as a side effect, so the order of the steps matters: X
// goes from 5 to 4 and back to 5, and y then receives 2*5+1 = 11. Running such a list again would
// change the variable again.
TEST(ExpressionParser, OperatorsThatWriteVariables) {
  TExpressionParser p;
  double x = 5;
  double y = 0;
  p.DefineVariable("X", &x);
  p.DefineVariable("y", &y);
  EXPECT_EQ(p.Evaluate("X--1"), 4.0);
  EXPECT_EQ(x, 4.0);
  EXPECT_EQ(p.Evaluate("X++"), 5.0);
  EXPECT_EQ(x, 5.0);
  EXPECT_EQ(p.Evaluate("y := 2*X+1"), 11.0);
  EXPECT_EQ(y, 11.0);
}

// An index stays valid until ClearExpressions, and adding a known text returns its old index
// instead of compiling again.
TEST(ExpressionParser, StoreOfExpressions) {
  TExpressionParser p;
  double x = 1;
  p.DefineVariable("x", &x);
  const int a = p.AddExpression("2*x+1");
  const int b = p.AddExpression("pi");
  EXPECT_EQ(p.AddExpression("2*X+1"), a);  // the text lookup ignores letter case
  EXPECT_EQ(p.ExpressionCount(), 2);
  // Finding a stored text also makes it the current one, so the index goes back from b to a.
  EXPECT_EQ(p.CurrentIndex(), a);
  // The size counts the nodes that run: one multiplication and one addition. The constant "pi"
  // needs no node and has size 0.
  EXPECT_EQ(p.GetExprSize(a), 2);
  EXPECT_EQ(p.GetExprSize(b), 0);
  EXPECT_EQ(p.GetExprSize(-1), 0);
  EXPECT_EQ(p.GetExpression(b), "pi");
  EXPECT_TRUE(std::isnan(p.GetResults(-1)));
  EXPECT_EQ(p.AddExpression(""), -1);
  EXPECT_EQ(p.CurrentIndex(), -1);
  EXPECT_TRUE(std::isnan(p.Evaluate("")));
  // Two expressions are stored, so 2 is the first index past the end. A negative index gives NaN
  // instead of raising, because AddExpression itself returns -1 for an empty text.
  EXPECT_THROW(p.GetResults(2), EParserException);
  p.ClearExpressions();
  EXPECT_EQ(p.ExpressionCount(), 0);
  // Clearing drops the compiled lists and restarts the numbering at 0, but the words stay: x is
  // still bound to 1, so x*3 gives 3.
  EXPECT_EQ(p.AddExpression("x*3"), 0);
  EXPECT_EQ(p.GetResults(0), 3.0);
}

// The text fails for want of a last operand, yet the placeholder variables made for its names
// remain in the word list. They must neither disturb later texts nor block a later definition.
TEST(ExpressionParser, CompileErrorLeavesParserUsable) {
  TExpressionParser p;
  EXPECT_NE(CompileMessage(p, "alpha + beta +"), "");
  std::vector<TExprWord*> generated;
  p.GetGeneratedVars(generated);
  std::set<std::string> names;
  // The names are copied because the pointers belong to the parser. Defining ALPHA below replaces
  // the placeholder and frees it, so the old pointer must not be used after that.
  for (TExprWord* w : generated) names.insert(w->Name());
  EXPECT_EQ(names, (std::set<std::string>{"alpha", "beta"}));
  EXPECT_EQ(p.Evaluate("1+1"), 2.0);
  double a = 4;
  p.DefineVariable("ALPHA", &a);
  EXPECT_EQ(p.Evaluate("alpha*2"), 8.0);
  // The list is refilled from the start, not appended to; otherwise the two earlier pointers would
  // still be in it and the count would not be 1.
  p.GetGeneratedVars(generated);
  ASSERT_EQ(generated.size(), 1u);
  EXPECT_EQ(generated[0]->Name(), "beta");
}

// One numeric result is read in three ways. As a boolean it has to be a truth value, so 1/3
// raises. As text it has ten significant digits, and truth values become True and False. As
// hexadecimal it is rounded first: 254.6 becomes 255, which is $FF.
TEST(ExpressionParser, ResultsAsBooleanTextAndHexadecimal) {
  TExpressionParser p;
  const int yes = p.AddExpression("2 > 1");
  const int no = p.AddExpression("'a' = 'b'");
  const int third = p.AddExpression("1/3");
  const int hex = p.AddExpression("$ff + 1");
  EXPECT_TRUE(p.GetAsBoolean(yes));
  EXPECT_FALSE(p.GetAsBoolean(no));
  try {
    p.GetAsBoolean(third);
    // Reached only if the call above did not raise; without it a missing exception would pass
    // unnoticed.
    ADD_FAILURE();
  } catch (const EParserException& e) {
    EXPECT_STREQ(e.what(), "Error in math expression: Expression is not boolean");
  }
  EXPECT_EQ(p.GetAsString(yes), "True");
  EXPECT_EQ(p.GetAsString(no), "False");
  EXPECT_EQ(p.GetAsString(third), "0.3333333333");
  EXPECT_EQ(p.GetAsString(p.AddExpression("1e20")), "1e+20");
  EXPECT_EQ(p.GetAsHexadecimal(hex), "$100");
  EXPECT_EQ(p.GetAsHexadecimal(p.AddExpression("254.6")), "$FF");
}

// The two separators must differ, or "1,5" could be one number or two arguments. Setting one to
// the character of the other therefore moves the other away.
TEST(ExpressionParser, SeparatorsCanBeChanged) {
  TExpressionParser p;
  p.SetArgSeparator(';');
  EXPECT_EQ(p.Evaluate("if(2>1; 5; 6)"), 5.0);
  // The comma no longer separates arguments, so 1 and 2 are two constants with no operator between
  // them.
  EXPECT_EQ(CompileMessage(p, "max(1, 2)"),
            "Error in math expression: 1 two space limited variables/constants");
  TDynamicVectorString names;
  p.GetFunctionNames(names);
  // The listed name shows the separator in force: three arguments need two of them, hence
  // "if(;;)".
  EXPECT_NE(std::find(names.begin(), names.end(), "if(;;)"), names.end());

  TExpressionParser q;
  q.SetDecimSeparator(',');  // the argument separator moves away to ";"
  EXPECT_EQ(q.ArgSeparator(), ';');
  EXPECT_EQ(q.Evaluate("1,5*2"), 3.0);
  EXPECT_EQ(q.Evaluate("max(1,5; 2)"), 2.0);
  q.SetArgSeparator(',');  // and back: the decimal separator becomes "."
  EXPECT_EQ(q.DecimSeparator(), '.');
  EXPECT_EQ(q.Evaluate("max(1.5, 2.5)"), 2.5);
}

TEST(ExpressionParser, FunctionListAndDescriptions) {
  TExpressionParser p;
  TDynamicVectorString names;
  p.GetFunctionNames(names);
  // Exactly the computing words: nothing in the vocabulary reaches files, commands or the
  // environment.
  const TDynamicVectorString expected = {
      "abs()",     "arccos()", "arccosh()",  "arcsin()",   "arcsinh()", "arctan()", "arctan2(,)",
      "arctanh()", "cos()",    "cosh()",     "degtorad()", "exp()",     "if(,,)",   "intpower(,)",
      "ln()",      "log10()",  "logn(,)",    "max(,)",     "min(,)",    "pi",       "pos",
      "pow(,)",    "power(,)", "radtodeg()", "randg(,)",   "random",    "round()",  "sin()",
      "sinh()",    "sqr()",    "sqrt()",     "tan()",      "tanh()",    "trunc()"};
  // The whole vocabulary is compared, in sorted order. A built-in word that is added, removed or
  // given another number of arguments must be changed here too, which makes any growth of the
  // vocabulary a deliberate step.
  EXPECT_EQ(names, expected);
  EXPECT_EQ(p.GetFunctionDescription("max(,)"), "the maximum of both arguments");
  EXPECT_EQ(p.GetFunctionDescription("PI"), "pi = 3.1415926535897932385");
  EXPECT_EQ(p.GetFunctionDescription("nothing"), "");
  for (const char* text : {"system('ls')", "exec('rm')", "getenv('HOME')", "open('a.txt')"}) {
    // Takes the part before the bracket, such as "system", because the message names the unknown
    // word and not the whole text.
    const std::string name = std::string(text).substr(0, std::string(text).find('('));
    EXPECT_EQ(CompileMessage(p, text),
              "Error in math expression: " + name + " is an unknown function");
  }
}

// A routine for DefineFunction reads its arguments through pointers and must both store and return
// its result. The run loop uses the returned value for the last node, while nodes that take this
// one as an argument read Res.
double Twice(TExpressionRec* r) { return r->Res = 2.0 * *r->Args[0]; }
double Thrice(TExpressionRec* r) { return r->Res = 3.0 * *r->Args[0]; }

// Redefining a function re-links the calls in compiled lists, but a call that was folded into a
// constant no longer exists there. So twice(x) changes from 4 to 6, while twice(4)+twice(1) stays
// 8+2 = 10 instead of becoming 15.
TEST(ExpressionParser, DefiningAndReplacingWords) {
  TExpressionParser p;
  p.DefineFunction("twice", "two times x", &Twice, 1);
  const int index = p.AddExpression("twice(4)+twice(1)");
  EXPECT_EQ(p.GetResults(index), 10.0);
  double x = 2;
  p.DefineVariable("x", &x);
  const int varying = p.AddExpression("twice(x)");
  p.DefineFunction("TWICE", "three times, now", &Thrice, 1);  // replaces in compiled lists
  EXPECT_EQ(p.GetResults(varying), 6.0);
  EXPECT_EQ(p.GetResults(index), 10.0);  // folded when compiled
  EXPECT_THROW(p.DefineFunction("seven", "", &Twice, 7), EParserException);
  try {
    // A variable takes no arguments and "sin" takes one. Compiled nodes rely on the number of
    // arguments, so such a replacement is refused, and the sine must still work afterwards.
    p.DefineVariable("sin", &x);
    ADD_FAILURE();
  } catch (const EMarelogError& e) {
    EXPECT_STREQ(e.what(),
                 "Error in math expression: Cannot replace variable/function NFuntionArg "
                 "doesn't match");
  }
  EXPECT_NEAR(p.Evaluate("sin(0.5)"), std::sin(0.5), 1e-15);
  // A variable used by a compiled list cannot turn into a word without a value.
  EXPECT_THROW(p.ReplaceFunction("x", nullptr), EParserException);
  // The refused removal must leave the binding as it was: three times the value 2 is still 6.
  EXPECT_EQ(p.GetResults(varying), 6.0);
}

// A string variable is read through its address at each run, and a surrounding pair of quotes is
// dropped then. So 'c' is at position 3 in a quoted abc, but at 4 when the single opening quote
// counts as a character.
TEST(ExpressionParser, StringVariables) {
  TExpressionParser p;
  std::string s = "'abc'";
  p.DefineStringVariable("s", &s);
  const int index = p.AddExpression("pos('c', s)");
  EXPECT_EQ(p.GetResults(index), 3.0);
  s = "'abc";  // one quote only: read unchanged
  EXPECT_EQ(p.GetResults(index), 4.0);
  s = "";
  EXPECT_EQ(p.GetResults(index), 0.0);
  const int cmp = p.AddExpression("s = 'x'");
  s = "x";
  EXPECT_TRUE(p.GetAsBoolean(cmp));
  std::string t = "'x'";
  p.DefineStringVariable("S", &t);  // re-binds the words compiled with the old one
  EXPECT_TRUE(p.GetAsBoolean(cmp));
  t = "y";
  EXPECT_FALSE(p.GetAsBoolean(cmp));
}

// A word that draws a number must not be folded even though it has no variable argument; a folded
// list would return one value for all runs.
TEST(ExpressionParser, RandomWordsVaryAndAreNotFolded) {
  TExpressionParser p;
  const int index = p.AddExpression("2*random");
  // Two nodes remain, the draw and the multiplication. Folding would have left none.
  EXPECT_EQ(p.GetExprSize(index), 2);
  std::set<double> seen;
  for (int i = 0; i < 100; ++i) {
    const double v = p.GetResults(index);
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 2.0);
    seen.insert(v);
  }
  EXPECT_GT(seen.size(), 90u);
  EXPECT_EQ(p.Evaluate("randg(5, 0)"), 5.0);
  // The mean of 4000 draws with deviation 2 has a standard error of 2/sqrt(4000), about 0.032, so
  // the check needs a tolerance and not an exact value.
  double sum = 0;
  const int g = p.AddExpression("randg(1, 2)");
  for (int i = 0; i < 4000; ++i) sum += p.GetResults(g);
  EXPECT_NEAR(sum / 4000, 1.0, 0.15);  // 5 standard errors
}

TEST(ExpressionParser, RandomTextNeverCrashes) {
  // Words and characters the reader distinguishes, joined at random; every text either
  // compiles and evaluates or raises one of the program's errors.
  const std::vector<std::string> fragments = {
      "(",   ")",   ",",   ";",   "+",   "-",      "*",        "/",   "^",  "!",   "%",
      "'",   "'a'", "x",   "y",   "1",   "2.5",    "e",        "$",   "$f", "not", "div",
      "mod", "if",  "sin", "max", "pos", "random", ":=",       "++",  "--", "<",   ">",
      "=",   "<>",  "in",  " ",   ".",   "1e",     "\xC3\xA9", "and", "pi", "@",   "\t"};
  // The fixed seed makes the sequence of texts repeatable with the same library, so a failing text
  // can be found again.
  std::mt19937 gen(3);
  std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
  std::uniform_int_distribution<int> length(1, 12);
  double x = 1.5;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const int n = length(gen);
    for (int k = 0; k < n; ++k) text += fragments[pick(gen)];
    TExpressionParser p;
    p.DefineVariable("x", &x);
    try {
      const int index = p.AddExpression(text);
      // The list runs twice because some texts write x, and the second run then starts from the
      // changed value. Since x lives outside the loop, a change also carries over to later texts.
      p.GetResults(index);
      p.GetResults(index);
    } catch (const EMarelogError&) {
    }
  }
}

// Collections and words.

TEST(ExpressionWords, WordListIsSortedCaseInsensitiveWithoutDuplicates) {
  // The list keeps its words sorted by lower-case name and frees those it still holds. A refused
  // duplicate stays with the caller, and a word displaced by AddReplace passes back to the caller,
  // hence the delete at the end.
  TExpressList list(30);
  auto* sinWord = new TFunction("Sin", "", &Twice, 1);
  EXPECT_EQ(sinWord->Name(), "sin");
  list.Add(new TFunction("cos", "", &Twice, 1));
  list.Add(sinWord);
  list.Add(new TFunction("abs", "", &Twice, 1));
  int index = -1;
  EXPECT_TRUE(list.Search("SIN", index));
  EXPECT_EQ(list[index], sinWord);
  EXPECT_TRUE(list.Search("sin", index));
  EXPECT_EQ(list[0]->Name(), "abs");
  // A failed search still sets the index to the insertion place: with abs, cos and sin in the
  // list, "b" belongs at 1.
  EXPECT_FALSE(list.Search("b", index));
  EXPECT_EQ(index, 1);  // where "b" would go

  auto* second = new TFunction("SIN", "", &Thrice, 1);
  EXPECT_EQ(list.Add(second), -1);  // left out: the caller keeps it
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOf(sinWord), 2);
  list.AddReplace(second);  // the old word leaves the list without being freed
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.Search("sin", index));
  EXPECT_EQ(list[index], second);
  delete sinWord;
}

TEST(ExpressionWords, WordListWithDuplicates) {
  TExpressList list(4);
  // Must be set before the words are added; otherwise the second "a" would be left out and remain
  // with the caller.
  list.Duplicates = true;
  auto* a1 = new TGeneratedVariable("a");
  auto* a2 = new TGeneratedVariable("A");
  list.Add(new TGeneratedVariable("b"));
  list.Add(a1);
  list.Add(a2);
  EXPECT_EQ(list.Count(), 3);
  int index = -1;
  EXPECT_TRUE(list.Search("a", index));
  EXPECT_EQ(index, 0);  // the first of the equal keys
  // An equal key goes before the first of its equals.
  EXPECT_EQ(list.IndexOf(a2), 0);
  EXPECT_EQ(list.IndexOf(a1), 1);
  auto* stranger = new TGeneratedVariable("a");
  // IndexOf looks for the object itself and not for an equal name, so a word that was not added is
  // not found even though two others share its key.
  EXPECT_EQ(list.IndexOf(stranger), -1);
  delete stranger;
  list.DoFree(a1);
  EXPECT_EQ(list.Count(), 2);
  list.FreeAll();
  EXPECT_EQ(list.Count(), 0);
}

// Builds a word sequence that the caller must delete. The tests pass addresses of local words, so
// deleting the collection must leave the words themselves alone.
TExprCollection* Sequence(std::vector<TExprWord*> words) {
  auto* c = new TExprCollection(10);
  for (TExprWord* w : words) c->Add(w);
  return c;
}

TEST(ExpressionWords, BracketsAndNextOperator) {
  TLeftBracket l("(");
  TRightBracket r(")");
  TGeneratedVariable a("a"), b("b"), c("c");
  TFunction times("*", &Twice, 2, true, 30);
  TFunction plus("+", &Twice, 2, true, 40);
  TFunction sinWord("sin", "", &Twice, 1);

  // In (a)*(b) the first and last brackets do not belong together, so removing them would break
  // the text and all seven words must stay. In ((a)) both pairs enclose everything, and only a
  // remains.
  std::unique_ptr<TExprCollection> s(Sequence({&l, &a, &r, &times, &l, &b, &r}));
  s->EraseExtraBrackets();
  EXPECT_EQ(s->Count(), 7);
  s.reset(Sequence({&l, &l, &a, &r, &r}));
  s->EraseExtraBrackets();
  ASSERT_EQ(s->Count(), 1);
  EXPECT_EQ((*s)[0], &a);
  s.reset(Sequence({}));
  s->EraseExtraBrackets();
  EXPECT_EQ(s->Count(), 0);

  s.reset(Sequence({&sinWord, &l, &a, &plus, &b, &r, &times, &c}));
  EXPECT_EQ(s->NextOper(0), 0);
  // From the opening bracket the search must skip the whole group, including the "+" at 3, and
  // stop at "*" at 6. A function at the starting place counts as found at once, and with nothing
  // left the result is the count, here 8.
  EXPECT_EQ(s->NextOper(1), 6);
  EXPECT_EQ(s->NextOper(7), 8);
  s->Check();
  s.reset(Sequence({&l, &a}));
  EXPECT_THROW(s->Check(), EParserException);
}

TEST(ExpressionWords, TextsAndStringOperators) {
  TStringConstant quoted("'abc'");
  EXPECT_EQ(quoted.Name(), "'abc'");
  EXPECT_EQ(quoted.AsString(), "abc");
  TStringConstant open("'abc");
  EXPECT_EQ(open.AsString(), "'abc");
  TStringConstant list("'a,b,c'"), spaced("'a, b,c'"), b("'b'"), empty("''");
  EXPECT_EQ(TLogicalStringOper("in", &b, &list).Evaluate(), 1.0);
  // Items are compared with their blanks: the second item of the spaced list is " b", which is not
  // "b".
  EXPECT_EQ(TLogicalStringOper("in", &b, &spaced).Evaluate(), 0.0);
  EXPECT_EQ(TLogicalStringOper("in", &empty, &list).Evaluate(), 0.0);
  EXPECT_EQ(TLogicalStringOper("<", &list, &b).Evaluate(), 1.0);
  try {
    // The check is made in the constructor, so building the object is the whole test and the
    // variable itself is not used.
    [[maybe_unused]] const TLogicalStringOper bad("+", &b, &list);
    ADD_FAILURE();
  } catch (const EParserException& e) {
    EXPECT_STREQ(e.what(), "+ is not a valid string operand");
  }
  std::string value = "'x'";
  TStringVariable v("V", &value);
  EXPECT_EQ(v.AsString(), "x");
  EXPECT_TRUE(v.isVariable());
  EXPECT_TRUE(quoted.isVariable());
  EXPECT_FALSE(TFunction("f", "", &Twice, 1).isVariable());
  EXPECT_TRUE(std::isnan(*TDoubleConstant("n", "").AsPointer()));
}

// ---------------------------------------------------------------------------------------------
// Evaluation over blocks of values

// A parser whose word table the tests walk.
class TWordTableParser : public TExpressionParser {
 public:
  using TExpressionParser::WordsList;
};

// Stricter than == in one way and looser in another: two NaNs count as the same, while 0.0 and
// -0.0 do not. Block evaluation has to keep even the sign of a zero.
bool SameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

// What evaluating the values one at a time gives: the results up to the first error and the
// error's message (empty when there is none).
struct TOutcome {
  std::vector<double> results;
  std::string error;
};

// The parameter x must be the Double bound to the expression's variable. A value that raises adds
// no result, so the number of results is also the index of the first faulty value: with an error
// at value 450 there are 450 results.
TOutcome PerValue(TExpressionParser& p, int index, double& x, const std::vector<double>& values) {
  TOutcome o;
  try {
    for (const double v : values) {
      x = v;
      o.results.push_back(p.GetResults(index));
    }
  } catch (const EMarelogError& e) {
    o.error = e.what();
  }
  return o;
}

TOutcome InBlocks(TExpressionParser& p, int index, double& x, const std::vector<double>& values) {
  TBlockEvaluator block(p, index, &x);
  // The marker shows after an error how far the evaluator wrote. Counting stops at the first
  // marker, so a test expression must not produce -12345 itself.
  std::vector<double> results(values.size(), -12345.0);
  TOutcome o;
  std::size_t written = values.size();
  try {
    block.Evaluate(values.data(), results.data(), values.size());
  } catch (const EMarelogError& e) {
    o.error = e.what();
    written = 0;
    while (written < values.size() && results[written] != -12345.0) ++written;
  }
  o.results.assign(results.begin(), results.begin() + static_cast<std::ptrdiff_t>(written));
  return o;
}

void ExpectSameOutcome(const TOutcome& expected, const TOutcome& got, const std::string& text) {
  EXPECT_EQ(got.error, expected.error) << text;
  ASSERT_EQ(got.results.size(), expected.results.size()) << text;
  for (std::size_t i = 0; i < got.results.size(); ++i) {
    // Stops at the first difference, since one wrong block would otherwise report hundreds of
    // values.
    if (!SameDouble(got.results[i], expected.results[i])) {
      ADD_FAILURE() << text << " value " << i << ": " << got.results[i] << " instead of "
                    << expected.results[i];
      return;
    }
  }
}

// Values of every kind a word treats apart, repeated so that they fill several blocks and end
// inside one.
std::vector<double> AwkwardValues(std::size_t count) {
  // There are 22 kinds, among them both zeros, both infinities, a subnormal number and values that
  // overflow when squared. As 22 does not divide the block size of 256, the blocks start at
  // different kinds.
  const double kinds[] = {-3.7,   -2.5,     -1,        -0.5,   -0.0, 0,   0.3,  0.5,
                          1,      1.5,      2,         2.5,    7,    100, 1e10, 1e300,
                          -1e300, INFINITY, -INFINITY, 1e-310, 0.99, 171};
  std::vector<double> v(count);
  for (std::size_t i = 0; i < count; ++i) v[i] = kinds[i % std::size(kinds)];
  return v;
}

// The forms in which each operator is written; every operator of the word table has one.
const std::map<std::string, std::vector<std::string>>& OperatorForms() {
  // The key is the operator's name in the word table. The signs are filed as "-@" and "+@", and a
  // power with a whole-number exponent as "^@", apart from the general "^" that also covers X^0.0.
  static const std::map<std::string, std::vector<std::string>> forms = {
      {"!", {"X!", "(X*100)!", "(X/100)!"}},
      {"++", {"X++"}},
      {"--", {"X--1"}},
      {"%", {"X%"}},
      {"-@", {"-X", "2*-X"}},
      {"+@", {"+X"}},
      {"^", {"X^2.5", "2^X", "X^X", "X^0.0"}},
      {"^@", {"X^2", "X^3", "X^4", "X^5", "X^7", "X^-2", "X^0", "X^1"}},
      {"*", {"X*3", "3*X", "X*X"}},
      {"/", {"X/3", "3/X", "X/X"}},
      {"div", {"X div 2", "7 div X", "X div X"}},
      {"mod", {"X mod 2", "7 mod X", "X mod X"}},
      {"+", {"X+3", "3+X", "X+X"}},
      {"-", {"X-3", "3-X", "X-X"}},
      {">", {"X>1", "1>X", "X>X"}},
      {">=", {"X>=1", "1>=X", "X>=X"}},
      {"<=", {"X<=1", "1<=X", "X<=X"}},
      {"<", {"X<1", "1<X", "X<X"}},
      {"<>", {"X<>1", "1<>X", "X<>X"}},
      {"=", {"X=1", "1=X", "X=X"}},
      {"in", {"X in 1", "1 in X"}},
      {"not", {"not X", "not (X>1)"}},
      {"or", {"X or 3", "3 or X", "X or X"}},
      {"and", {"X and 3", "3 and X", "X and X"}},
      {"xor", {"X xor 3", "3 xor X", "X xor X"}},
      {":=", {"y := 2*X"}},
  };
  return forms;
}

// The texts are derived from the parser's own word table, so a newly added numeric function is
// tested without a change here, and a new operator fails the test until a form is listed for it.
TEST(BlockEvaluation, EqualsValueByValueForEveryWord) {
  TWordTableParser p;
  double x = 0;
  double y = 0;
  p.DefineVariable("X", &x);
  p.DefineVariable("y", &y);
  std::vector<std::string> texts;
  for (int i = 0; i < p.WordsList.Count(); ++i) {
    TExprWord* w = p.WordsList[i];
    const int n = w->NFunctionArg();
    if (w->IsOper()) {
      const auto forms = OperatorForms().find(w->Name());
      ASSERT_NE(forms, OperatorForms().end()) << "no test form for the operator " << w->Name();
      texts.insert(texts.end(), forms->second.begin(), forms->second.end());
      continue;
    }
    if (n == 0 || dynamic_cast<TSimpleStringFunction*>(w) != nullptr) continue;
    if (dynamic_cast<TVaryingFunction*>(w) != nullptr) continue;  // random numbers
    // The variable in each argument in turn, constants in the others, then in all of them.
    for (int k = 0; k <= n; ++k) {
      std::string text = w->Name() + "(";
      for (int j = 0; j < n; ++j) {
        if (j > 0) text += ",";
        // With n arguments this makes n+1 texts. For max they are max(X,2), max(0.7,X) and
        // max(X,X), so an argument is tried both as a block of values and as a single value.
        text += (k == n || j == k) ? "X" : (j == 0 ? "0.7" : "2");
      }
      texts.push_back(text + ")");
    }
  }
  // Nested words, constants and other variables among block values.
  texts.insert(texts.end(), {"if(X>2,2*X,X)", "if(X, sqrt(X), ln(X))", "max(X, y) + min(2, X)",
                             "sin(X)*cos(X)+pi", "X*z", "5", "y", "X", "", "2*(X+1)*(X-1)/3",
                             "0.01234*X^2+1.5*X-0.3", "if(not X, X div 2, -X)", "X^13 - X",
                             "'a' = 'b'", "pos('b', 'abc') * X"});
  // 700 values fill two blocks of 256 and 188 places of a third. Each of these holds infinities,
  // which rule out the polynomial loop, so even texts such as X*3 run node by node and can be
  // compared exactly.
  const std::vector<double> values = AwkwardValues(700);
  for (const std::string& text : texts) {
    const int index = p.AddExpression(text);
    y = 3;
    const TOutcome expected = PerValue(p, index, x, values);
    // Set again because the form "y := 2*X" writes y during the reference pass; both passes must
    // start from the same state.
    y = 3;
    ExpectSameOutcome(expected, InBlocks(p, index, x, values), text);
  }
}

TEST(BlockEvaluation, FormsAreRecognised) {
  TExpressionParser p;
  double x = 0;
  p.DefineVariable("X", &x);
  using F = TBlockEvaluator::TForm;
  // Forms are chosen after multiplying out: (X-1)/4+X is 1.25*X-0.25 and so Linear, and X*0+5 is a
  // Polynomial of degree 0. X^12 reaches kMaxDegree, while X^13 passes it and falls back to Nodes.
  // Words that write variables or draw numbers force PerValue.
  const struct {
    const char* text;
    F form;
    int degree;
  } cases[] = {
      {"", F::Empty, -1},
      {"X", F::Identity, 1},
      {"1*(X)", F::Identity, 1},
      {"(X)*1", F::Identity, 1},
      {"+X/1", F::Identity, 1},
      {"X^1", F::Identity, 1},
      {"2*X+1", F::Linear, 1},
      {"0.001*(X)", F::Linear, 1},
      {"(X-1)/4+X", F::Linear, 1},
      {"0.01234*X^2+1.5*X-0.3", F::Polynomial, 2},
      {"(X+1)*(X-1)", F::Polynomial, 2},
      {"sqr(X)*X", F::Polynomial, 3},
      {"1.1+0.2*X-0.03*X^2+0.004*X^3-0.0005*X^4+0.00006*X^5", F::Polynomial, 5},
      {"X^12", F::Polynomial, 12},
      {"X*0+5", F::Polynomial, 0},
      {"X^13", F::Nodes, -1},
      {"X^2.5", F::Nodes, -1},
      {"1/X", F::Nodes, -1},
      {"if(X>2,2*X,X)", F::Nodes, -1},
      {"X*y", F::Nodes, -1},  // y may change: no coefficient
      {"5", F::Nodes, -1},
      {"X++", F::PerValue, -1},
      {"X*random", F::PerValue, -1},
  };
  for (const auto& c : cases) {
    TBlockEvaluator block(p, p.AddExpression(c.text), &x);
    EXPECT_EQ(block.Form(), c.form) << c.text;
    EXPECT_EQ(block.Degree(), c.degree) << c.text;
  }
}

TEST(BlockEvaluation, PolynomialsEqualValueByValueToRounding) {
  TExpressionParser p;
  double x = 0;
  p.DefineVariable("X", &x);
  const char* texts[] = {"2*X+1",
                         "(X-1)/4+X",
                         "0.01234*X^2+1.5*X-0.3",
                         "(X+1)*(X-1)",
                         "-(2*X-3)^3*50%",
                         "1.1+0.2*X-0.03*X^2+0.004*X^3-0.0005*X^4+0.00006*X^5",
                         "(X/3+0.5)^7*degtorad(2)",
                         "X*0+5"};
  std::vector<double> values(1000);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> volts(-10.0, 10.0);
  for (double& v : values) v = volts(random);
  for (const char* text : texts) {
    const int index = p.AddExpression(text);
    TBlockEvaluator block(p, index, &x);
    // Makes sure that the polynomial loop is what gets tested; an expression that fell back to
    // nodes would agree with the reference trivially.
    ASSERT_GE(block.Degree(), 0) << text;
    std::vector<double> results(values.size());
    block.Evaluate(values.data(), results.data(), values.size());
    // Rounding errors of either evaluation are bounded by a few units of the largest term,
    // which for coefficients of order 1 is at most (1 + |x|)^degree.
    for (std::size_t i = 0; i < values.size(); ++i) {
      x = values[i];
      const double expected = p.GetResults(index);
      // At x = 9 and degree 2 the scale is (1+9)^2 = 100, allowing 1e-12. Degree 0 is raised to 1
      // because the expression may still have cancelled terms in x, as X*0+5 does.
      const double scale = std::pow(1.0 + std::fabs(x), std::max(block.Degree(), 1));
      ASSERT_NEAR(results[i], expected, 1e-14 * scale) << text << " at " << x;
    }
    // In place (the results written over the values), each result is the same.
    std::vector<double> inPlace = values;
    // Here the results overwrite their own input, so a value must be read before its result is
    // stored. The same loop runs on the same numbers, hence the exact comparison.
    block.Evaluate(inPlace.data(), inPlace.data(), inPlace.size());
    for (std::size_t i = 0; i < values.size(); ++i)
      ASSERT_EQ(inPlace[i], results[i]) << text << " in place at " << values[i];
  }
}

TEST(BlockEvaluation, ValuesBeyondThePolynomialRangeKeepTheirFaults) {
  TExpressionParser p;
  double x = 0;
  p.DefineVariable("X", &x);
  // Multiplied out these are 0 and 3, but a value of 1e200 or an infinity overflows a term.
  for (const char* text : {"X^2-X^2", "X-X+3", "(X+1)*(X+1)-X^2-2*X"}) {
    const int index = p.AddExpression(text);
    TBlockEvaluator block(p, index, &x);
    ASSERT_NE(block.Form(), TBlockEvaluator::TForm::Nodes) << text;
    std::vector<double> values(300, 2.0);
    // The bad value depends on the text. X-X+3 has no square to overflow, so only an infinity
    // makes it NaN, by infinity minus infinity. For the others 1e200 suffices, as its square
    // exceeds the range of a Double.
    values[280] = text[1] == '-' ? INFINITY : 1e200;
    values[270] = -values[280];
    std::vector<double> results = values;
    // Value 270 lies in the second block. The first block may use the polynomial, but this one
    // must run node by node, or the cancelled coefficients would give a finite result and hide the
    // fault.
    EXPECT_EQ(block.EvaluateFinite(values.data(), results.data(), values.size()), 270u) << text;
    x = values[270];
    EXPECT_TRUE(SameDouble(results[270], p.GetResults(index))) << text;
    EXPECT_EQ(results[271], values[271]) << text;  // not written after the rejected one
  }
}

// The values are 0 to 599, so the fault can be read off the text: (X-400)! first fails at 571,
// where 171! exceeds a Double. A block that raises has to be repeated value by value so that the
// results before the fault are still delivered.
TEST(BlockEvaluation, FaultsAreThoseOfTheFirstFaultyValue) {
  TExpressionParser p;
  double x = 0;
  p.DefineVariable("X", &x);
  std::vector<double> values(600);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
  const struct {
    const char* text;
    std::size_t firstRejected;  // by EvaluateFinite
    std::size_t firstFault;     // by Evaluate
    const char* message;
  } cases[] = {
      {"1000 div (X-450)", 450, 450, "Error in math expression: Division by zero in div"},
      {"(X-3) mod (X-300)", 300, 300, "Error in math expression: Division by zero in mod"},
      {"(1/(X-450))!", 450, 450, "Error in math expression: Argument of ! is not a valid integer"},
      {"(X-400)!", 571, 571, "Error in math expression: Argument of ! is too large"},
      {"if(ln(299-X)+10, X, 0)", 299, 299,
       "Error in math expression: Argument of if is not a valid integer"},
      // A result that is no number comes before a later fault.
      {"sqrt(300-X) + 1000 div (X-450)", 301, 450,
       "Error in math expression: Division by zero in div"},
  };
  for (const auto& c : cases) {
    const int index = p.AddExpression(c.text);
    TBlockEvaluator block(p, index, &x);
    std::vector<double> results(values.size(), -1.0);
    std::string message;
    try {
      // Either the call returns the index of a rejected result or it raises. In the last case
      // sqrt(300-X) is NaN at 301, so the call returns there and does not raise the division error
      // waiting at 450.
      EXPECT_EQ(block.EvaluateFinite(values.data(), results.data(), values.size()), c.firstRejected)
          << c.text;
    } catch (const EParserException& e) {
      message = e.what();
      EXPECT_EQ(c.firstRejected, c.firstFault) << c.text;
    }
    // Also catches a call that returned although it should have raised, because the message is
    // then still empty.
    if (c.firstRejected == c.firstFault) {
      EXPECT_EQ(message, c.message) << c.text;
    }
    const TOutcome expected = PerValue(p, index, x, values);
    // Checks the table itself against the evaluation of single values, so a wrong expectation is
    // not blamed on the evaluator.
    EXPECT_EQ(expected.results.size(), c.firstFault) << c.text;
    EXPECT_EQ(expected.error, c.message) << c.text;
    ExpectSameOutcome(expected, InBlocks(p, index, x, values), c.text);
  }
}

// Several variables at once: every result is that of writing the values of the same index into
// the variables and evaluating, faults included, also when the results overwrite one variable's
// values.
TEST(BlockEvaluation, SeveralVariablesEqualValueByValue) {
  TExpressionParser p;
  double x1 = 0, x2 = 0, x3 = 0, y = 0.25;
  p.DefineVariable("X1", &x1);
  p.DefineVariable("X2", &x2);
  p.DefineVariable("X3", &x3);
  p.DefineVariable("y", &y);
  const std::size_t n = 700;
  std::vector<double> v1 = AwkwardValues(n), v2(n), v3(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Reads the awkward values in another order, so that unlike kinds meet in one expression, for
    // instance an infinity with an ordinary number.
    v2[i] = v1[(i * 7 + 3) % n];
    // Runs through -6 to 6 and is 0 at index 6, where 100 div X3 raises after six results.
    v3[i] = static_cast<double>(i % 13) - 6.0;
  }
  const char* texts[] = {"X1*2+X3",
                         "if(X1>X2, X1-X2, sqrt(X3))",
                         "max(X1, X2)*X3 + 5",
                         "X2",
                         "X3",
                         "7",
                         "",
                         "X1*y - X4",
                         "(X1+X2+X3)/3",
                         "X3 + 100 div X3",
                         "sin(X2)^2 + cos(X2)^2",
                         "X1 := X3*2"};
  for (const char* text : texts) {
    const int index = p.AddExpression(text);
    TOutcome expected;
    try {
      for (std::size_t i = 0; i < n; ++i) {
        x1 = v1[i];
        x2 = v2[i];
        x3 = v3[i];
        expected.results.push_back(p.GetResults(index));
      }
    } catch (const EMarelogError& e) {
      expected.error = e.what();
    }
    for (const bool inPlace : {false, true}) {
      std::vector<double> in1 = v1;
      std::vector<double> results(n, -12345.0);
      double* out = inPlace ? in1.data() : results.data();
      // The order must be that of the addresses given to the evaluator below, since values are
      // matched to variables by position.
      const double* values[] = {in1.data(), v2.data(), v3.data()};
      TBlockEvaluator block(p, index, {&x1, &x2, &x3});
      TOutcome got;
      std::size_t written = n;
      try {
        block.Evaluate(values, out, n);
      } catch (const EMarelogError& e) {
        got.error = e.what();
        // The marker cannot be counted here: in place, the output starts out holding the values of
        // X1. The expected count is used instead, and the comparison then checks those results.
        written = expected.results.size();
      }
      got.results.assign(out, out + written);
      ExpectSameOutcome(expected, got, std::string(text) + (inPlace ? " in place" : ""));
      // The first result that is no finite number, and the values written up to it.
      std::size_t firstRejected = 0;
      while (firstRejected < expected.results.size() &&
             std::isfinite(expected.results[firstRejected]))
        ++firstRejected;
      // With an error and no rejected result before it, EvaluateFinite would raise instead of
      // returning an index, so the checks below do not apply.
      if (!expected.error.empty() && firstRejected == expected.results.size()) continue;
      std::vector<double> finite(n, -12345.0);
      // The in-place pass has overwritten the values of X1, and EvaluateFinite reads them again.
      in1 = v1;
      EXPECT_EQ(block.EvaluateFinite(values, finite.data(), n), firstRejected) << text;
      for (std::size_t i = 0; i < std::min(firstRejected + 1, n); ++i)
        ASSERT_TRUE(SameDouble(finite[i], expected.results[i])) << text << " value " << i;
      if (firstRejected + 1 < n) {
        EXPECT_EQ(finite[firstRejected + 1], -12345.0) << text;
      }
    }
  }
}

// Over several variables the last node writes a block's results straight into the results where
// they overwrite no value. What the callers see stays as value by value: after a value that
// raises (also where the last word raises, or is a selection whose condition raises) and after
// a rejected result of EvaluateFinite nothing is written; EvaluateUntilNotFinite finds the same
// value or error.
TEST(BlockEvaluation, NothingIsWrittenAfterAFaultOverSeveralVariables) {
  TExpressionParser p;
  double x1 = 0, x2 = 0, x3 = 0;
  p.DefineVariable("X1", &x1);
  p.DefineVariable("X2", &x2);
  p.DefineVariable("X3", &x3);
  // That is five blocks of 256 and one of 220, with faults placed in different blocks.
  const std::size_t n = 1500;  // several blocks, the last one partly filled
  std::vector<double> v1(n), v2(n), v3(n);
  for (std::size_t i = 0; i < n; ++i) {
    v1[i] = static_cast<double>(i);
    v2[i] = std::sin(static_cast<double>(i));
    v3[i] = static_cast<double>(i % 7) - 3.0;
  }
  // The texts cover each kind of ending: no fault at all, an error from the last word at 600, a
  // condition that raises at 999, and a rejected result at 551. The fifth has a rejected result at
  // 701 and an error later, at 1100.
  const char* texts[] = {"X1*2+X3",
                         "(X2+1) div (X1-600)",
                         "if(ln(999-X1)+10, X1, X2)",
                         "X2*2 + sqrt(550-X1)",
                         "sqrt(700-X1) + 1000 div (X1-1100)",
                         "X2 / (X1-333)",
                         "if(X1 < 1234, X2, sqrt(-X1))"};
  constexpr double kUnwritten = -12345.0;
  for (const char* text : texts) {
    const int index = p.AddExpression(text);
    TOutcome expected;
    try {
      for (std::size_t i = 0; i < n; ++i) {
        x1 = v1[i];
        x2 = v2[i];
        x3 = v3[i];
        expected.results.push_back(p.GetResults(index));
      }
    } catch (const EMarelogError& e) {
      expected.error = e.what();
    }
    // Index of the value that raises, or n when none does; the loop below it gives the first
    // rejected result in the same way.
    const std::size_t fault = expected.results.size();
    std::size_t rejected = 0;
    while (rejected < fault && std::isfinite(expected.results[rejected])) ++rejected;
    // One evaluator serves all the passes below, so it must also work again after a call that
    // raised.
    TBlockEvaluator block(p, index, {&x1, &x2, &x3});
    for (const bool inPlace : {false, true}) {
      std::vector<double> in1 = v1, results(n, kUnwritten);
      double* out = inPlace ? in1.data() : results.data();
      const double* values[] = {in1.data(), v2.data(), v3.data()};
      std::string error;
      try {
        block.Evaluate(values, out, n);
      } catch (const EMarelogError& e) {
        error = e.what();
      }
      const std::string label = std::string(text) + (inPlace ? " in place" : "");
      EXPECT_EQ(error, expected.error) << label;
      for (std::size_t i = 0; i < n; ++i) {
        // From the fault on, the output must be untouched: the old values of X1 when working in
        // place, else the marker.
        const double want = i < fault ? expected.results[i] : (inPlace ? v1[i] : kUnwritten);
        ASSERT_TRUE(SameDouble(out[i], want)) << label << " value " << i << ": " << out[i];
      }
    }
    // Up to the first rejected result, or the error of a value before any.
    const double* values[] = {v1.data(), v2.data(), v3.data()};
    for (const bool until : {false, true}) {
      std::vector<double> results(n, kUnwritten);
      // Starts at a value that no call can return, so an unexpected error cannot pass for the
      // valid result n.
      std::size_t got = n + 1;
      std::string error;
      try {
        got = until ? block.EvaluateUntilNotFinite(values, results.data(), n)
                    : block.EvaluateFinite(values, results.data(), n);
      } catch (const EMarelogError& e) {
        error = e.what();
      }
      const std::string label = std::string(text) + (until ? " until not finite" : " finite");
      // An error is due only if all results before it are finite; otherwise the call must stop at
      // the rejected one and return its index.
      if (rejected == fault && !expected.error.empty()) {
        EXPECT_EQ(error, expected.error) << label;
      } else {
        EXPECT_EQ(error, "") << label;
        EXPECT_EQ(got, rejected == fault ? n : rejected) << label;
      }
      // The rejected result itself is written, hence the +1. When the value raises instead, there
      // is no such result, and the limit is the fault.
      for (std::size_t i = 0; i < std::min(rejected + 1, fault); ++i)
        ASSERT_TRUE(SameDouble(results[i], expected.results[i])) << label << " value " << i;
      // EvaluateUntilNotFinite may write beyond the stopping place, so the check for untouched
      // results holds for EvaluateFinite alone.
      if (until) continue;
      for (std::size_t i = std::min(rejected + 1, fault); i < n; ++i)
        ASSERT_EQ(results[i], kUnwritten) << label << " value " << i;
    }
  }
}

}  // namespace
