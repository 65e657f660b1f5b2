/*
 * Pins down what calibration does to the values as well as which text it reports: for a result
 * that is not finite, an evaluation that raises and an expression that does not compile, the tests
 * check how far the array was changed. The same expressions run through whole vectors, a parser
 * held per channel and a reusable function object. The last part covers the dependence test and
 * the validation over the volt range. Message variables often start as "old" to show that success
 * clears them.
 */
#include "numeric/calibration_expression.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CalibrateVector, LinearFunctionWithAndWithoutOffset) {
  std::string msg = "old";
  TDynamicVector v = {0, 1, 2};
  CalibrateVectorByExpression("2*X+1", 0.0, false, v, msg);
  EXPECT_EQ(msg, "");
  EXPECT_EQ(v, (TDynamicVector{1, 3, 5}));
  v = {0, 1, 2};
  // f(1) = 3 is subtracted after the whole vector is calibrated, so 1, 3, 5 becomes -2, 0, 2.
  CalibrateVectorByExpression("2*X+1", 1.0, true, v, msg);
  EXPECT_EQ(msg, "");
  EXPECT_EQ(v, (TDynamicVector{-2, 0, 2}));
  TDynamicVector empty;
  CalibrateVectorByExpression("2*X+1", 0.0, true, empty, msg);
  EXPECT_EQ(msg, "");
  EXPECT_TRUE(empty.empty());
  // The identity and a polynomial against direct evaluation.
  v = {-10, -2.5, 0, 3.75, 10};
  TDynamicVector w = v;
  // Lower case x has to reach the same variable as X, and the identity must return the values bit
  // for bit.
  CalibrateVectorByExpression("x", 0.0, false, v, msg);
  EXPECT_EQ(v, w);
  CalibrateVectorByExpression("0.01234*X^2+1.5*X-0.3", 0.0, false, v, msg);
  for (std::size_t i = 0; i < v.size(); ++i) {
    EXPECT_DOUBLE_EQ(v[i], 0.01234 * w[i] * w[i] + 1.5 * w[i] - 0.3);
  }
}

TEST(CalibrateVector, RejectedResultsStopTheConversion) {
  std::string msg;
  TDynamicVector v = {0, 1, 2};
  // The undefined name y makes the product NaN at the first value, so only v[0] is overwritten and
  // 1 and 2 stay raw.
  CalibrateVectorByExpression("X*y", 0.0, false, v, msg);
  EXPECT_EQ(msg, kCalibrationNotANumber);
  // The texts as the boxes show them, spelt right.
  EXPECT_EQ(msg,
            "Error in calibration expression as function returns not a number. If the expression "
            "is not valid in the entire range from -10 to 10 volt use the if function to specify "
            "the range.");
  EXPECT_EQ(std::string(kCalibrationInfinite),
            "Error in calibration expression as function returns infinite. If the expression is "
            "not valid in the entire range from -10 to 10 volt use the if function to specify "
            "the range.");
  EXPECT_TRUE(std::isnan(v[0]));
  EXPECT_EQ(v[1], 1.0);
  EXPECT_EQ(v[2], 2.0);

  v = {0, 2};
  // The pole at X = 1 is not among the values, so nothing is rejected: only results that are
  // really computed count.
  CalibrateVectorByExpression("1/(X-1)", 0.0, false, v, msg);
  EXPECT_EQ(msg, "");
  EXPECT_EQ(v, (TDynamicVector{-1, 1}));

  v = {0, 1, 2};
  // The offset f(0) = -1 would turn v[0] into 0; it stays -1 because the infinite result at X = 1
  // ends the call before the offset is evaluated.
  CalibrateVectorByExpression("1/(X-1)", 0.0, true, v, msg);
  EXPECT_EQ(msg, kCalibrationInfinite);
  EXPECT_EQ(v[0], -1.0);  // calibrated, no offset subtracted
  EXPECT_TRUE(std::isinf(v[1]));
  EXPECT_EQ(v[2], 2.0);

  v = {4, -1};
  // The root of -1 must not spoil the result when the condition selects the other branch.
  CalibrateVectorByExpression("if(X>0, sqrt(X), 0)", 0.0, false, v, msg);
  EXPECT_EQ(msg, "");
  EXPECT_EQ(v, (TDynamicVector{2, 0}));
}

TEST(CalibrateVector, CompileAndEvaluationErrorsAsText) {
  std::string msg;
  TDynamicVector v = {1, 2};
  CalibrateVectorByExpression("2*(", 0.0, false, v, msg);
  EXPECT_EQ(msg, "Unequal brackets");
  EXPECT_EQ(v, (TDynamicVector{1, 2}));
  CalibrateVectorByExpression("2*()", 0.0, false, v, msg);
  EXPECT_EQ(msg, "Error in math expression: Empty brackets ()");
  v = {1, 0, 3};
  // An evaluation that raises stores nothing: 5 div 1 gives 5, while the 0 that raised and the 3
  // behind it keep their raw values. A result that is not finite would have been stored.
  CalibrateVectorByExpression("5 div X", 0.0, false, v, msg);
  EXPECT_EQ(msg, "Error in math expression: Division by zero in div");
  EXPECT_EQ(v, (TDynamicVector{5, 0, 3}));
}

TEST(CalibrationParser, CompiledOncePerChannelEvaluatedPerSample) {
  double x = 0;
  std::unique_ptr<TExpressionParser> parser;
  int index = -1;
  std::string msg = "old";
  CreateCalibrationParser("X^2", msg, parser, index, &x);
  ASSERT_EQ(msg, "");
  ASSERT_TRUE(parser);
  double value = 3;
  // 3^2 - 1^2 = 8; the sample and the offset are evaluated through the same bound x, one after the
  // other.
  EXPECT_EQ(EvaluateCalibrationExpression(*parser, index, &x, 1.0, true, value, msg), 8.0);
  EXPECT_EQ(value, 8.0);
  EXPECT_EQ(x, 1.0);  // X holds the offset afterwards
  value = -2;
  EXPECT_EQ(EvaluateCalibrationExpression(*parser, index, &x, 1.0, false, value, msg), 4.0);
  EXPECT_EQ(msg, "");
}

TEST(CalibrationParser, RejectedSamplesAndCompileErrors) {
  double x = 0;
  std::unique_ptr<TExpressionParser> parser;
  int index = -1;
  std::string msg;
  CreateCalibrationParser("ln(X)", msg, parser, index, &x);
  ASSERT_EQ(msg, "");
  double value = -1;
  EXPECT_EQ(EvaluateCalibrationExpression(*parser, index, &x, 0.0, false, value, msg), 0.0);
  EXPECT_EQ(msg, kCalibrationNotANumber);
  EXPECT_TRUE(std::isnan(value));
  value = 0;
  EXPECT_EQ(EvaluateCalibrationExpression(*parser, index, &x, 0.0, false, value, msg), 0.0);
  EXPECT_EQ(msg, kCalibrationInfinite);
  value = std::exp(1.0);
  // ln(e) = 1 is accepted first, then the offset ln(0) is minus infinity, so the call returns 0.0
  // while value keeps the result without an offset.
  EXPECT_EQ(EvaluateCalibrationExpression(*parser, index, &x, 0.0, true, value, msg), 0.0);
  EXPECT_EQ(msg, kCalibrationInfinite);  // the offset value is rejected
  EXPECT_DOUBLE_EQ(value, 1.0);          // and the first result kept

  // The division by zero has no X in it and is raised while compiling, whereas 7 div X below
  // compiles and fails only for a sample.
  CreateCalibrationParser("5 mod 0 + X", msg, parser, index, &x);
  EXPECT_EQ(msg, "Error in math expression: Division by zero in mod");
  EXPECT_TRUE(parser);  // created, to be freed by the caller

  CreateCalibrationParser("7 div X", msg, parser, index, &x);
  ASSERT_EQ(msg, "");
  value = 0.2;  // rounds to 0
  EXPECT_EQ(EvaluateCalibrationExpression(*parser, index, &x, 0.0, false, value, msg), 0.0);
  EXPECT_EQ(msg, "Error in math expression: Division by zero in div");
}

TEST(CheckDependsOnX, ConditionsOnXDependOnX) {
  for (const char* text : {"if(X>0, 2*X, 0)", "if(X<0,1,2)"}) {
    std::string msg;
    CheckExpressionDependsOnX(text, msg);
    EXPECT_EQ(msg, "") << text;
    ValidateCalibFunction(text, msg);
    EXPECT_EQ(msg, "") << text;
  }
  std::string msg;
  // The condition is constant, so all sampled values are 2 and the expression is reported in spite
  // of its if.
  CheckExpressionDependsOnX("if(1>0, 2, 3)", msg);
  EXPECT_EQ(msg, "Function does not depend on X");
}

TEST(CheckDependsOnX, ConstantExpressionsAreReported) {
  // In if(1, 2, X) the name X occurs but is never selected, so the value decides and not the text
  // of the expression.
  for (const char* text : {"5", "sin(1)", "if(1, 2, X)", "pi*2"}) {
    std::string msg;
    CheckExpressionDependsOnX(text, msg);
    EXPECT_EQ(msg, "Function does not depend on X") << text;
  }
  // No report is due here: undefined names and faulty expressions are left to the other checks,
  // and the values of if(X, 1, 2) differ between zero and other X.
  for (const char* text : {"2*X", "2*Y", "2*(", "", "X div 0", "if(X, 1, 2)"}) {
    std::string msg = "old";
    CheckExpressionDependsOnX(text, msg);
    EXPECT_EQ(msg, "") << text;
  }
}

TEST(CalibrateVector, LongVectorsStopWhereValueByValueStops) {
  // Several blocks: the rejected value lies inside the third, later values stay as they were.
  TDynamicVector v(1000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i);
  const TDynamicVector raw = v;
  std::string msg;
  // X = 600 divides by zero at index 600. The offset is requested, but the 600 values before it
  // must stay without it, since the rejection ends the call.
  CalibrateVectorByExpression("1/(X-600)", 0.0, true, v, msg);
  EXPECT_EQ(msg, kCalibrationInfinite);
  for (std::size_t i = 0; i < 600; ++i) ASSERT_EQ(v[i], 1.0 / (raw[i] - 600.0)) << i;
  EXPECT_TRUE(std::isinf(v[600]));
  for (std::size_t i = 601; i < v.size(); ++i) ASSERT_EQ(v[i], raw[i]) << i;

  v = raw;
  // At 699 the result is 699 div -1 = -699; at 700 the divisor is 0 and the evaluation raises, so
  // index 700 itself is still raw, unlike the stored infinity above.
  CalibrateVectorByExpression("X div (X-700)", 0.0, false, v, msg);
  EXPECT_EQ(msg, "Error in math expression: Division by zero in div");
  EXPECT_EQ(v[699], std::trunc(699.0 / -1.0));
  for (std::size_t i = 700; i < v.size(); ++i) ASSERT_EQ(v[i], raw[i]) << i;

  // The identity still rejects a NaN among the values.
  v = raw;
  v[517] = std::nan("");
  CalibrateVectorByExpression("1*(X)", 0.0, false, v, msg);
  EXPECT_EQ(msg, kCalibrationNotANumber);
  EXPECT_EQ(v[516], 516.0);
  v[517] = INFINITY;
  CalibrateVectorByExpression("X", 0.0, false, v, msg);
  EXPECT_EQ(msg, kCalibrationInfinite);
}

TEST(CalibrateVector, OffsetThatIsNoNumberIsRejected) {
  std::string msg;
  TDynamicVector v = {4, 9};
  CalibrateVectorByExpression("sqrt(X)", -1.0, true, v, msg);
  EXPECT_EQ(msg, kCalibrationNotANumber);
  EXPECT_EQ(v, (TDynamicVector{2, 3}));  // calibrated, no NaN subtracted
  // v holds 2 and 3 from the call before, so the values pass and only the offset 1/0 is infinite.
  CalibrateVectorByExpression("1/X", 0.0, true, v, msg);
  EXPECT_EQ(msg, kCalibrationInfinite);
  TDynamicVector empty;
  // The NaN offset is not reported for an empty vector, as there is no value it could spoil.
  CalibrateVectorByExpression("sqrt(X)", -1.0, true, empty, msg);
  EXPECT_EQ(msg, "");
  v = {1, 2};
  // Both values calibrate (7 and 3); the text comes from evaluating the offset at 0.
  CalibrateVectorByExpression("7 div X", 0.0, true, v, msg);
  EXPECT_EQ(msg, "Error in math expression: Division by zero in div");
}

TEST(CalibrationFunction, BlocksInTurnAndValueAt) {
  std::string msg = "old";
  TCalibrationFunction f("2*X+1", msg);
  ASSERT_TRUE(f.Valid());
  EXPECT_EQ(msg, "");
  double a[3] = {0, 1, 2};
  double b[2] = {-1, 10};
  EXPECT_TRUE(f.Calibrate(a, 3, msg));
  // A second block of another length must work without compiling again and without traces of the
  // first.
  EXPECT_TRUE(f.Calibrate(b, 2, msg));
  EXPECT_EQ(a[2], 5.0);
  EXPECT_EQ(b[0], -1.0);
  EXPECT_EQ(b[1], 21.0);
  double y = 0;
  EXPECT_TRUE(f.ValueAt(3.0, y, msg));
  EXPECT_EQ(y, 7.0);
  TCalibrationFunction bad("2*(", msg);
  EXPECT_FALSE(bad.Valid());
  EXPECT_EQ(msg, "Unequal brackets");
}

}  // namespace

TEST(ValidateCalibFunction, AcceptsFunctionsOfXOverTheVoltRange) {
  const struct {
    const char* expression;
    const char* error;  // nullptr: valid; "" : any message
  } cases[] = {
      {"2*X", nullptr},
      {"0.01234*X^2+1.5*X-0.3", nullptr},
      {"1/X", nullptr},  // the 500 points never hit 0
      {"if(X>2,2*X,X)", nullptr},
      {"sqrt(X)", kCalibrationNotANumber},
      {"5", kFunctionDoesNotDependOnX},
      {"2*", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string error;
    ValidateCalibFunction(c.expression, error);
    // The null test must come first, as the next branch dereferences c.error.
    if (c.error == nullptr) {
      EXPECT_EQ(error, "") << c.expression;
    } else if (*c.error == '\0') {
      EXPECT_NE(error, "") << c.expression;
    } else {
      EXPECT_EQ(error, c.error) << c.expression;
    }
  }
}
