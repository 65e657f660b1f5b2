/*
 * Turns samples into calibrated values by an expression in X, either a block at a time in place or
 * one sample at a time through a parser the caller keeps. X is bound to a double, which the scalar
 * evaluations write before they ask the parser for a result. EMarelogError is caught here, and its
 * message becomes the error text except in the dependence test. Validation runs the block path
 * over sampled volts first and tests for dependence on X last.
 */
#include "numeric/calibration_expression.h"

#include <cmath>

namespace {

// The error text of a rejected result, or null for a finite number.
const char* RejectedResult(double value) {
  if (std::isnan(value)) return kCalibrationNotANumber;
  if (std::isinf(value)) return kCalibrationInfinite;
  return nullptr;
}

}  // namespace

TCalibrationFunction::TCalibrationFunction(const std::string& Expression, std::string& ErrorMsg) {
  ErrorMsg.clear();
  try {
    FParser.DefineVariable("X", &FX);
    FIndex = FParser.AddExpression(Expression);
    // Reached only when the expression compiled, so after an exception FEvaluator stays null and
    // Valid is false.
    FEvaluator = std::make_unique<TBlockEvaluator>(FParser, FIndex, &FX);
  } catch (const EMarelogError& e) {
    ErrorMsg = e.what();
  }
}

bool TCalibrationFunction::Calibrate(double* Values, std::size_t Count, std::string& ErrorMsg) {
  try {
    // The return value is the index of the first rejected result, which Values then holds; Count
    // means that all passed.
    const std::size_t rejected = FEvaluator->EvaluateFinite(Values, Values, Count);
    if (rejected < Count) {
      ErrorMsg = RejectedResult(Values[rejected]);
      return false;
    }
  } catch (const EMarelogError& e) {
    // Faults of the integer words (division by zero in div or mod, an argument without an
    // integer value) and of "!".
    ErrorMsg = e.what();
    return false;
  }
  return true;
}

bool TCalibrationFunction::ValueAt(double X, double& Result, std::string& ErrorMsg) {
  try {
    // The parser reads X through the address bound in the constructor, so FX must be set before
    // GetResults.
    FX = X;
    Result = FParser.GetResults(FIndex);
  } catch (const EMarelogError& e) {
    ErrorMsg = e.what();
    return false;
  }
  return true;
}

const char* RejectedCalibrationResult(double Value) { return RejectedResult(Value); }

void CalibrateVectorByExpression(const std::string& Expression, double OffsetValue,
                                 bool SubtractOffset, TDynamicVector& Values,
                                 std::string& ErrorMsg) {
  TCalibrationFunction function(Expression, ErrorMsg);
  if (!function.Valid()) return;
  if (!function.Calibrate(Values.data(), Values.size(), ErrorMsg)) return;
  if (!SubtractOffset) return;
  double offset = 0.0;
  if (!function.ValueAt(OffsetValue, offset, ErrorMsg)) return;
  // An offset that raises is reported even for an empty vector, but one that is merely not finite
  // is not, as there is nothing to subtract it from.
  if (Values.empty()) return;
  if (const char* text = RejectedResult(offset)) {
    ErrorMsg = text;
    return;
  }
  for (double& v : Values) v -= offset;
}

void CreateCalibrationParser(const std::string& Expression, std::string& ErrorMsg,
                             std::unique_ptr<TExpressionParser>& Parser, int& ExprIndex,
                             double* X) {
  ErrorMsg.clear();
  Parser.reset();
  try {
    // Created before compiling, so a syntax error still leaves a parser behind, while ExprIndex
    // keeps its earlier value.
    Parser = std::make_unique<TExpressionParser>();
    ExprIndex = Parser->AddExpression(Expression);
    Parser->DefineVariable("X", X);
  } catch (const EMarelogError& e) {
    ErrorMsg = e.what();
  }
}

double EvaluateCalibrationExpression(TExpressionParser& Parser, int ExprIndex, double* X,
                                     double OffsetVolt, bool SubtractOffset, double& Value,
                                     std::string& ErrorMsg) {
  ErrorMsg.clear();
  try {
    *X = Value;
    Value = Parser.GetResults(ExprIndex);
    if (const char* text = RejectedResult(Value)) {
      ErrorMsg = text;
      return 0.0;
    }
    if (!SubtractOffset) return Value;
    *X = OffsetVolt;
    const double offset = Parser.GetResults(ExprIndex);
    if (const char* text = RejectedResult(offset)) {
      ErrorMsg = text;
      return 0.0;
    }
    Value -= offset;
    return Value;
  } catch (const EMarelogError& e) {
    ErrorMsg = e.what();
    return 0.0;
  }
}

void CheckExpressionDependsOnX(const std::string& Expression, std::string& ErrorMsg) {
  ErrorMsg.clear();
  try {
    TExpressionParser parser;
    const double result = parser.Evaluate(Expression);
    if (std::isnan(result)) return;
    // A condition on X ("if(X>0, 2*X, 0)") gives a number while X is undefined; such a function
    // still depends on X when its values over the calibration range differ.
    TDynamicVector values{-10.0, -1.0, -0.1, 0.0, 0.1, 1.0, 10.0};
    std::string error;
    CalibrateVectorByExpression(Expression, 0.0, false, values, error);
    if (error.empty())
      for (const double v : values)
        if (v != values[0]) return;
    ErrorMsg = kFunctionDoesNotDependOnX;
  } catch (const EMarelogError&) {
    // Errors are reported by the other checks.
  }
}

void ValidateCalibFunction(const std::string& Expression, std::string& ErrorText) {
  ErrorText.clear();
  TDynamicVector values(500);
  // The 499 steps reach both ends but skip 0, which would need i = 249.5, so 1/X passes.
  for (int i = 0; i < 500; ++i) values[static_cast<std::size_t>(i)] = -10.0 + 20.0 * i / 499.0;
  CalibrateVectorByExpression(Expression, 0.0, false, values, ErrorText);
  // The next check clears ErrorText, so a range error has to return first.
  if (!ErrorText.empty()) return;
  CheckExpressionDependsOnX(Expression, ErrorText);
}
