#pragma once
// Applying calibration functions (expressions in the single variable X) to samples. The
// expression is compiled once per call or per channel, never per sample. Error texts are
// returned, never raised; an empty text means success.
#include <memory>
#include <string>

#include "numeric/expression_parser.h"
#include "types/dynamic_arrays.h"

inline constexpr const char* kCalibrationNotANumber =
    "Error in calibration expression as function returs not a number. If the expression is not "
    "valid in the entire range from -10 to 10 volt use the if function to specify the range.";
inline constexpr const char* kCalibrationInfinite =
    "Error in calibration expression as function returs infinite. If the expression is not "
    "valid in the entire range from -10 to 10 volt use the if function to specify the range.";
inline constexpr const char* kFunctionDoesNotDependOnX = "Function does not depend on X";

// Replaces every value v by f(v), then, with SubtractOffset, subtracts f(OffsetValue) from every
// value. Stops at the first result that is not a finite number (the values before it are
// calibrated, that value holds the rejected result, the rest are unchanged).
void CalibrateVectorByExpression(const std::string& Expression, double OffsetValue,
                                 bool SubtractOffset, TDynamicVector& Values,
                                 std::string& ErrorMsg);

// Creates a parser for one channel, compiles the expression and binds X to the caller's Double.
// The caller owns the parser, also when ErrorMsg reports a failure.
void CreateCalibrationParser(const std::string& Expression, std::string& ErrorMsg,
                             std::unique_ptr<TExpressionParser>& Parser, int& ExprIndex, double* X);

// Evaluates one sample: writes Value into *X, evaluates, and with SubtractOffset subtracts the
// value at OffsetVolt. Returns the result (also left in Value), or 0.0 with an error text.
double EvaluateCalibrationExpression(TExpressionParser& Parser, int ExprIndex, double* X,
                                     double OffsetVolt, bool SubtractOffset, double& Value,
                                     std::string& ErrorMsg);

// Sets ErrorMsg to "Function does not depend on X" when the expression yields a number without
// X being defined; otherwise leaves it empty.
void CheckExpressionDependsOnX(const std::string& Expression, std::string& ErrorMsg);

// Checks a calibration function in X as acquisition and the edit fields do: evaluates it at the
// 500 points X = -10 + 20 i / 499 (i = 0..499), then checks that it depends on X. ErrorText is
// empty for a valid function, otherwise the parser's or the check's message.
void ValidateCalibFunction(const std::string& Expression, std::string& ErrorText);
