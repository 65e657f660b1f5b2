#pragma once
// Applying calibration functions (expressions in the single variable X) to samples. The
// expression is compiled once per call or per channel, never per sample. Error texts are
// returned, never raised; an empty text means success.
#include <cstddef>
#include <memory>
#include <string>

#include "numeric/expression_parser.h"
#include "types/dynamic_arrays.h"

inline constexpr const char* kCalibrationNotANumber =
    "Error in calibration expression as function returns not a number. If the expression is not "
    "valid in the entire range from -10 to 10 volt use the if function to specify the range.";
inline constexpr const char* kCalibrationInfinite =
    "Error in calibration expression as function returns infinite. If the expression is not "
    "valid in the entire range from -10 to 10 volt use the if function to specify the range.";
inline constexpr const char* kFunctionDoesNotDependOnX = "Function does not depend on X";

// A calibration function compiled once (X bound to a Double of its own) and applied to any
// number of blocks of samples, a block of values per step (see TBlockEvaluator).
class TCalibrationFunction {
 public:
  // A compile error leaves the parser's message in ErrorMsg (empty on success) and Valid false.
  TCalibrationFunction(const std::string& Expression, std::string& ErrorMsg);
  TCalibrationFunction(const TCalibrationFunction&) = delete;
  TCalibrationFunction& operator=(const TCalibrationFunction&) = delete;
  bool Valid() const { return FEvaluator != nullptr; }

  // Replaces Values[i] by f(Values[i]) in order. Stops at the first result that is not a finite
  // number (it is stored, the later values are unchanged) or at the first value whose
  // evaluation raises (it and the later values are unchanged): false with the error text.
  bool Calibrate(double* Values, std::size_t Count, std::string& ErrorMsg);
  // f(X) in Result (not checked); false with the parser's text when the evaluation raises.
  bool ValueAt(double X, double& Result, std::string& ErrorMsg);

 private:
  TExpressionParser FParser;
  double FX = 0.0;
  int FIndex = -1;
  std::unique_ptr<TBlockEvaluator> FEvaluator;
};

// The not-a-number or infinite text for a result that is no finite number, else null.
const char* RejectedCalibrationResult(double Value);

// Replaces every value v by f(v), then, with SubtractOffset, subtracts f(OffsetValue) from every
// value. Stops at the first result that is not a finite number (the values before it are
// calibrated, that value holds the rejected result, the rest are unchanged). An offset result
// that is not a finite number is rejected with the same texts (the values are then calibrated
// without it).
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
