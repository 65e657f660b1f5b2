/*
 * Checks how one typed entry is accepted or refused, and how an accepted one is carried into the
 * per-file stores. The table tests pass a text with its bounds to a checker and compare both the
 * text handed back and the message, an empty message standing for acceptance. The store tests
 * begin with known values, so a refused entry can be seen to leave them alone. The checker set by
 * SetCalibFunctionChecker outlives a single call, so the test that sets it also clears it before
 * and after.
 */
#include "presentation/edit_rules.h"

#include <gtest/gtest.h>

#include "presentation/per_file_values.h"
#include "testing/comma_locale.h"

namespace {

// Rows fill this by position, so the order of the fields is part of the table: five flags, the two
// bounds, then the expected text and message. A bound counts only when its check flag is set. The
// row "1,5" has a maximum of 0 with checkMax off, and 1.5 is accepted.
struct FloatCase {
  std::string text;
  bool automatic, checkMin, checkMax, minIncl, maxIncl;
  double min, max;
  std::string expectText;
  std::string expectMessage;
};

TEST(FloatEditRule, TableOfEntries) {
  // The word AUTOMATIC is taken in either case and skips the bounds, but only with the automatic
  // flag on and without a leading blank. An empty text is also accepted, even where a range is
  // being checked. The pairs of rows with the same number differ in the inclusive flag: 0 against
  // a minimum of 0 is refused when exclusive and taken when inclusive.
  const std::vector<FloatCase> cases = {
      {"AUTOMATIC", true, true, false, false, false, 0, 0, "AUTOMATIC", ""},
      {"automatic", true, true, false, false, false, 0, 0, "automatic", ""},
      {" automatic", true, true, false, false, false, 0, 0, " automatic",
       "Not a valid floating point"},
      {"AUTOMATIC", false, false, false, false, false, 0, 0, "AUTOMATIC",
       "Not a valid floating point"},
      {"1,5", false, false, false, false, false, 0, 0, "1.5", ""},
      {"", false, true, true, false, false, 0, 1, "", ""},
      {"0", false, true, false, false, false, 0, 0, "0", "Must be greater than 0"},
      {"-1", false, true, false, false, false, 0, 0, "-1", "Must be greater than 0"},
      {"0.001", false, true, false, false, false, 0, 0, "0.001", ""},
      {"0", false, true, false, true, false, 0, 0, "0", ""},
      {"-0.5", false, true, false, true, false, 0, 0, "-0.5", "Must be greater than or equal to 0"},
      {"100", false, true, true, true, false, 0, 100, "100", "Must be lower than 100"},
      {"99.9", false, true, true, true, false, 0, 100, "99.9", ""},
      {"-1", false, true, true, true, false, 0, 100, "-1", "Must be greater than or equal to 0"},
      {"1.5", false, false, true, false, true, 0, 0.5, "1.5", "Must be lower than or equal to 0.5"},
      {"90", false, true, true, false, false, -90, 90, "90", "Must be lower than 90"},
      {"-90", false, true, true, false, false, -90, 90, "-90", "Must be greater than -90"},
      {"abc", false, false, false, false, false, 0, 0, "abc", "Not a valid floating point"},
      // Texts that name no finite number are refused although the number module knows them.
      {"NAN", false, false, false, false, false, 0, 0, "NAN", "Not a valid floating point"},
      {"inf", false, true, false, false, false, 0, 0, "inf", "Not a valid floating point"},
  };
  for (const auto& c : cases) {
    const TEditCheck r = CheckFloatEditText(c.text, c.automatic, c.checkMin, c.checkMax, c.minIncl,
                                            c.maxIncl, c.min, c.max);
    // The text is compared for refused rows too: "abc" must come back as typed, while the accepted
    // "1,5" comes back as "1.5".
    EXPECT_EQ(r.Text, c.expectText) << c.text;
    EXPECT_EQ(r.Message, c.expectMessage) << c.text;
  }
}

TEST(IntegerEditRule, TableOfEntries) {
  // There are no maximum fields here. The loop passes checkMax as false, and the two calls after
  // it cover the maximum.
  struct C {
    std::string text;
    bool automatic;
    bool checkMin;
    bool minIncl;
    std::int32_t min;
    std::string message;
  };
  // A whole value is not enough: "2.0" is refused for its form. "99999999999" does not fit 32 bits
  // and gets the same message as a text that is no number at all.
  const std::vector<C> cases = {
      {"AUTOMATIC", false, false, false, 0, "Must be an integer"},
      {"Automatic", true, true, true, 16, ""},
      {"1,5", false, false, false, 0, "Must be an integer"},
      {"2.0", false, false, false, 0, "Must be an integer"},
      {"", false, true, true, 16, ""},
      {"15", true, true, true, 16, "Must be greater than or equal to 16"},
      {"16", true, true, true, 16, ""},
      {"0", false, true, false, 0, "Must be greater than 0"},
      {"99999999999", false, false, false, 0, "Must be an integer"},
  };
  for (const auto& c : cases) {
    const TEditCheck r =
        CheckIntegerEditText(c.text, c.automatic, c.checkMin, false, c.minIncl, false, c.min, 0);
    EXPECT_EQ(r.Text, c.text) << "integer entries are never rewritten: " << c.text;
    EXPECT_EQ(r.Message, c.message) << c.text;
  }
  // The limit 5 is tried from both sides: 5 itself fails an exclusive maximum, and 6 is the first
  // integer to fail an inclusive one. The wording of the message follows the inclusive flag.
  EXPECT_EQ(CheckIntegerEditText("5", false, false, true, false, false, 0, 5).Message,
            "Must be lower than 5");
  EXPECT_EQ(CheckIntegerEditText("6", false, false, true, false, true, 0, 5).Message,
            "Must be lower than or equal to 5");
}

// Every typed number follows one grammar: sign, digits, one decimal point or comma, exponent,
// nothing after. What lies outside it, or outside double's range, is refused with the field's
// message and never taken as a nearby number (a field with minimum 0 does not take "1e-400abc"
// as 0). The same under a decimal-comma locale of the C library.
TEST(FloatEditRule, TypedNumbersFollowOneGrammar) {
  // In refused rows the value is a filler and is not compared. "0e-400" is accepted because it is
  // exactly zero, while "1e-400" names a nonzero number too small for a double and must not turn
  // into 0. Blanks around a number are allowed, a second sign is not.
  const struct {
    const char* text;
    bool accepted;
    double value;
  } floats[] = {
      {"2.5", true, 2.5},      {" 2.5 ", true, 2.5},    {"2,5", true, 2.5},
      {"-1e-3", true, -1e-3},  {"+4E2", true, 4e2},     {"0e-400", true, 0},
      {".5", true, .5},        {"1e400", false, 0},     {"-1e400", false, 0},
      {"1e-400", false, 0},    {"1e400x", false, 0},    {"1e400,5", false, 0},
      {"1e999.5", false, 0},   {"1e-400abc", false, 0}, {"1e-999e3", false, 0},
      {"+-5", false, 0},       {"0x10", false, 0},      {"abc", false, 0},
      {"1,5,5", false, 0},     {"1.5,5", false, 0},     {"Infinity", false, 0},
      {"-Infinity", false, 0}, {"inf", false, 0},       {"-INF", false, 0},
      {"nan", false, 0},       {"-nan", false, 0},      {"+nan", false, 0},
  };
  // "2147483648" is one more than the largest 32-bit signed integer. "1e3" and "3.0" name whole
  // numbers but are refused, as an integer has neither exponent nor decimal point.
  const struct {
    const char* text;
    bool accepted;
    std::int32_t value;
  } ints[] = {
      {"12", true, 12},  {"-3", true, -3},   {"+3", true, 3},   {"+-5", false, 0},
      {"-+5", false, 0}, {"0x10", false, 0}, {"1e3", false, 0}, {"3.0", false, 0},
      {"abc", false, 0}, {"5abc", false, 0}, {"nan", false, 0}, {"2147483648", false, 0},
  };
  // Both tables sit behind one lambda so that the same rows can run again under another locale.
  // The name passed in only labels the failure output.
  const auto check = [&](const char* where) {
    for (const auto& c : floats) {
      SCOPED_TRACE(std::string(where) + " '" + c.text + "'");
      // The start value -7 occurs in neither table, so a conversion that reports success without
      // writing a value fails the comparison below.
      double value = -7;
      // Commas are replaced first because the conversion is given point notation, as the list
      // rules also do for a single value. A failed ASSERT leaves the lambda, not the whole test,
      // so later locales still run.
      ASSERT_EQ(TryEntryToFloat(ReplaceCommas(c.text), value), c.accepted);
      // A field with minimum 0 (inclusive): the grammar decides before the bound.
      const TEditCheck r = CheckFloatEditText(c.text, false, true, false, true, false, 0, 0);
      if (c.accepted) {
        EXPECT_EQ(value, c.value);
        // "-1e-3" is a well-formed number and fails only at the bound, whereas "-1e400" must get
        // the message about the form although it is negative too.
        EXPECT_EQ(r.Message, c.value < 0 ? "Must be greater than or equal to 0" : "");
      } else {
        EXPECT_EQ(r.Message, "Not a valid floating point");
      }
    }
    for (const auto& c : ints) {
      SCOPED_TRACE(std::string(where) + " '" + c.text + "'");
      std::int32_t value = -7;
      // Integer texts go in without comma replacement.
      ASSERT_EQ(TryEntryToInt(c.text, value), c.accepted);
      const TEditCheck r = CheckIntegerEditText(c.text, false, true, false, true, false, 0, 0);
      if (c.accepted) {
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(r.Message, c.value < 0 ? "Must be greater than or equal to 0" : "");
      } else {
        EXPECT_EQ(r.Message, "Must be an integer");
      }
    }
  };
  check("C");
  for (const char* name : marelog::testing::kCommaLocales) {
    // The object lives for one pass of the loop, so two comma locales are never held at once.
    marelog::testing::TCommaLocale locale(name);
    // A locale that could not be set ends the test as a failure. Running on would repeat the first
    // pass and show nothing about decimal commas.
    ASSERT_TRUE(locale.Ok());
    check(name);
  }
}

// A checker that accepts expressions containing X and reports the rest, recording what it saw.
struct RecordingChecker {
  // Holds the expressions in call order, refused ones included, since they are stored before the
  // verdict.
  std::vector<std::string> seen;
  // The returned function captures this object by pointer, so the checker must stay alive and in
  // place while the function is in use. Functions obtained from one object share its list.
  TCalibFunctionCheck Fn() {
    return [this](const std::string& e) {
      seen.push_back(e);
      return e.find('X') != std::string::npos ? std::string() : std::string("No X in '" + e + "'");
    };
  }
};

TEST(CalibrationEditRule, NormalisesBeforeChecking) {
  RecordingChecker checker;
  // Both commas stand between digits and become points, and the blanks go. The checker must see
  // this cleaned text exactly once.
  const TEditCheck ok = CheckCalibrationEditText("1,0 * X + 0,2", checker.Fn());
  EXPECT_EQ(ok.Text, "1.0*X+0.2");
  EXPECT_TRUE(ok.Accepted());
  ASSERT_EQ(checker.seen.size(), 1u);
  EXPECT_EQ(checker.seen[0], "1.0*X+0.2");
  const TEditCheck bad = CheckCalibrationEditText("2 + 3", checker.Fn());
  EXPECT_EQ(bad.Text, "2+3");
  // The message quotes "2+3", not the typed "2 + 3", because the checker was given the cleaned
  // text.
  EXPECT_EQ(bad.Message, "Error in entered calibration function\r\rNo X in '2+3'");
}

TEST(CalibrationEditRule, WithoutRegisteredCheckerTheCalibrationLayerChecks) {
  // An empty function removes any registered checker, so the calls below reach the calibration
  // layer's own check.
  SetCalibFunctionChecker({});
  EXPECT_TRUE(CheckCalibrationEditText("2*X", {}).Accepted());
  EXPECT_EQ(CheckCalibrationEditText("5", {}).Message,
            "Error in entered calibration function\r\rFunction does not depend on X");
  // With an empty function passed to the call, the registered checker decides: "2*X", accepted
  // above, is now refused.
  SetCalibFunctionChecker([](const std::string&) { return std::string("refused"); });
  EXPECT_FALSE(CheckCalibrationEditText("2*X", {}).Accepted());
  // Without this the refusing checker would stay registered for the tests that run afterwards in
  // the same process.
  SetCalibFunctionChecker({});
}

TEST(PerFileValues, FloatEntryAppliesToEveryFileOrToNone) {
  TDynamicVector v = {7, 7, 7};
  TEditCheck r = ApplyFloatTextToFiles("1,25", 3, v);
  EXPECT_EQ(r.Text, "1.25");
  EXPECT_TRUE(r.Accepted());
  EXPECT_EQ(v, (TDynamicVector{1.25, 1.25, 1.25}));

  // The marker is matched with its exact case. In lower case it is ordinary text, fails as a
  // number and must leave the stored values alone.
  r = ApplyFloatTextToFiles("see details", 3, v);
  EXPECT_EQ(r.Message, "Not a valid floating point");
  EXPECT_EQ(v, (TDynamicVector{1.25, 1.25, 1.25}));

  // The exact marker and the empty text are both accepted without writing anything. In the list
  // forms an empty text clears the rows instead.
  r = ApplyFloatTextToFiles("See Details", 3, v);
  EXPECT_TRUE(r.Accepted());
  r = ApplyFloatTextToFiles("", 3, v);
  EXPECT_TRUE(r.Accepted());
  EXPECT_EQ(v, (TDynamicVector{1.25, 1.25, 1.25}));

  // Without files the entry is still checked.
  TDynamicVector none;
  EXPECT_EQ(ApplyFloatTextToFiles("x", 0, none).Message, "Not a valid floating point");
  EXPECT_TRUE(ApplyFloatTextToFiles("2", 0, none).Accepted());
  EXPECT_TRUE(none.empty());
}

TEST(PerFileValues, IntegerAndColumnForms) {
  TDynamicVectorInteger iv = {1, 1};
  // The comma is not turned into a point in the returned text, because integer entries are handed
  // back as typed.
  EXPECT_EQ(ApplyIntegerTextToFiles("1,0", 2, iv).Message, "Must be an integer");
  EXPECT_EQ(ApplyIntegerTextToFiles("1,0", 2, iv).Text, "1,0");
  EXPECT_EQ(iv, (TDynamicVectorInteger{1, 1}));
  EXPECT_TRUE(ApplyIntegerTextToFiles("4", 2, iv).Accepted());
  EXPECT_EQ(iv, (TDynamicVectorInteger{4, 4}));

  TDynamicMatrix m = {{0, 0, 0}, {0, 0, 0}};
  // The column index counts from 0, so column 1 is the middle of three, and its neighbours must
  // keep their zeros.
  EXPECT_TRUE(ApplyFloatTextToFilesColumn("2,5", 2, m, 1).Accepted());
  EXPECT_EQ(m, (TDynamicMatrix{{0, 2.5, 0}, {0, 2.5, 0}}));
  TDynamicMatrixInteger mi = {{0, 0}, {0, 0}};
  EXPECT_TRUE(ApplyIntegerTextToFilesColumn("3", 2, mi, 0).Accepted());
  EXPECT_EQ(mi, (TDynamicMatrixInteger{{3, 0}, {3, 0}}));

  // A store too short for the file count is refused before anything is written.
  TDynamicVector shortStore = {9};
  // Two files need two entries and the store has one. The surviving 9 shows that the size was
  // checked before the first write.
  EXPECT_THROW(ApplyFloatTextToFiles("1", 2, shortStore), std::exception);
  EXPECT_EQ(shortStore, (TDynamicVector{9}));
  // Row 0 has no column 1 but row 1 does. The wide enough row must stay unchanged as well.
  TDynamicMatrix narrow = {{1}, {1, 2}};
  EXPECT_THROW(ApplyFloatTextToFilesColumn("5", 2, narrow, 1), std::exception);
  EXPECT_EQ(narrow, (TDynamicMatrix{{1}, {1, 2}}));
}

TEST(PerFileValues, CalibrationEntryIsCheckedAsTyped) {
  RecordingChecker checker;
  TDynamicVectorString f = {"", ""};
  // Here the blanks stay, both in the text given to the checker and in the stored functions.
  // CheckCalibrationEditText removes them.
  EXPECT_TRUE(ApplyCalibrationTextToFiles("1 * X", 2, f, checker.Fn()).Accepted());
  EXPECT_EQ(f, (TDynamicVectorString{"1 * X", "1 * X"}));
  EXPECT_EQ(checker.seen.back(), "1 * X");
  const TEditCheck bad = ApplyCalibrationTextToFiles("5", 2, f, checker.Fn());
  EXPECT_EQ(bad.Message, "Error in entered calibration function\r\rNo X in '5'");
  EXPECT_EQ(f, (TDynamicVectorString{"1 * X", "1 * X"}));
  // Checked even without files.
  TDynamicVectorString none;
  EXPECT_FALSE(ApplyCalibrationTextToFiles("5", 0, none, checker.Fn()).Accepted());
  TDynamicMatrixString fm = {{"a", "b"}, {"c", "d"}};
  EXPECT_TRUE(ApplyCalibrationTextToFilesColumn("2*X", 2, fm, 1, checker.Fn()).Accepted());
  EXPECT_EQ(fm, (TDynamicMatrixString{{"a", "2*X"}, {"c", "2*X"}}));
}

TEST(PerFileValues, ShowListsInEdit) {
  // Equal lists of all files shrink to one text, and differing lists show the marker. A list that
  // repeats one value shows it once, so {3, 3} gives "3".
  EXPECT_EQ(ShowFloatListsText({{2.5}, {2.5}}), "2.5");
  EXPECT_EQ(ShowFloatListsText({{1, 2}, {1, 2}}), "1;2");
  EXPECT_EQ(ShowFloatListsText({{1}, {2}}), "See Details");
  EXPECT_EQ(ShowFloatListsText({{3, 3}}), "3");
  // Lists of different length count as different even when the shorter one is the beginning of the
  // longer.
  EXPECT_EQ(ShowFloatListsText({{1, 2}, {1}}), "See Details");
  EXPECT_EQ(ShowFloatListsText({}), "");
  EXPECT_EQ(ShowFloatListsText({{}, {}}), "");
  EXPECT_EQ(ShowFloatListsText({{0.1, 1e-7}}), "0.1;1E-7");
  EXPECT_EQ(ShowIntegerListsText({{1, 2, 4}, {1, 2, 4}}), "1;2;4");
  EXPECT_EQ(ShowIntegerListsText({{5, 5}, {5, 5}}), "5");
  // Functions are compared with case: "2*X" and "2*x" differ, so the marker appears.
  EXPECT_EQ(ShowStringListsText({{"1*X", "2*X"}, {"1*X", "2*x"}}), "See Details");
  EXPECT_EQ(ShowStringListsText({{"1*X", "2*X"}, {"1*X", "2*X"}}), "1*X;2*X");
}

}  // namespace
