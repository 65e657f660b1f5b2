/*
 * Checks the reading of semicolon lists in the edit form, which serves several files at once, and
 * in the grid form, which serves one cell. Rows usually start with old values, so the tests show
 * whether a text replaced, emptied or kept them. The same kinds of bad text go through both forms,
 * because they differ in what survives an error. The calibration tests pass a simple stand-alone
 * checker, apart from the comma tests, which clear the registered checker and use the calibration
 * layer itself.
 */
#include "presentation/list_rules.h"

#include <gtest/gtest.h>

#include "presentation/edit_rules.h"

namespace {

// The hints in list_rules.cpp sit in an unnamed namespace and cannot be reached from here, so the
// texts are spelled out. A change of wording there has to be made here too.
const std::string kFloatEditHint =
    "For multiple columns separate each by semicolon e.g. 1.0;0.09;2.0";
const std::string kIntHint = "For multiple columns separate each by semicolon e.g. 1;2;4";
const std::string kCalibHint =
    " For multiple columns separate each by semicolon e.g. 1*X;1*X+0.2;0.32*X";

// An empty expression gets its own message, so a trailing semicolon can be told from an expression
// without X.
TCalibFunctionCheck XChecker() {
  return [](const std::string& e) {
    if (e.empty()) return std::string("Empty expression");
    return e.find('X') != std::string::npos ? std::string() : "No X in " + e;
  };
}

TEST(FloatListEdit, TableOfTexts) {
  struct C {
    std::string text;
    TDynamicVector row;
    std::vector<std::string> messages;
  };
  // Empty items are skipped wherever they stand, and each bad item adds a message in reading order
  // while the good ones around it are kept. "1,5" has no semicolon, so its comma is a decimal
  // comma.
  const std::vector<C> cases = {
      {"1; 2 ;3", {1, 2, 3}, {}},
      {"1;;2", {1, 2}, {}},
      {";1", {1}, {}},
      {"1;2;", {1, 2}, {}},
      {"1;x;3", {1, 3}, {"x is not a valid floating point\r\r" + kFloatEditHint}},
      {"a;1;b",
       {1},
       {"a is not a valid floating point\r\r" + kFloatEditHint,
        "b is not a valid floating point\r\r" + kFloatEditHint}},
      {"1,5", {1.5}, {}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    // The old 9 must be gone in each case, also for the empty text, which clears the rows without
    // a message.
    TDynamicMatrix rows = {{9}, {9}, {9}};
    const TListEditResult r = ApplyFloatListText(c.text, 3, rows);
    EXPECT_EQ(r.Messages, c.messages) << c.text;
    for (const auto& row : rows) EXPECT_EQ(row, c.row) << c.text;
  }
}

TEST(FloatListEdit, RefusedSingleValueKeepsEveryList) {
  // The lists differ in length and one is empty, so any write to a row would show in the
  // comparison.
  TDynamicMatrix rows = {{1, 2}, {3}, {}};
  const TListEditResult r = ApplyFloatListText("abc", 3, rows);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0], "abc is not a valid floating point\r\r" + kFloatEditHint);
  EXPECT_EQ(rows, (TDynamicMatrix{{1, 2}, {3}, {}}));
}

TEST(FloatListEdit, SingleValueRewritesTextListDoesNot) {
  TDynamicMatrix rows = {{}};
  EXPECT_EQ(ApplyFloatListText(" 1,5 ", 1, rows).Text, "1.5");
  // The item becomes "1,5" once its blank is removed, and it is refused. Only the 2 is stored,
  // replacing the 1.5 of the call above, while the returned text stays as typed.
  EXPECT_EQ(ApplyFloatListText("1, 5;2", 1, rows).Text, "1, 5;2");
  // In a list commas are not numbers' separators: "1,5" is a bad item.
  EXPECT_EQ(rows, (TDynamicMatrix{{2}}));
  // The marker leaves the per-file lists alone, without a message.
  EXPECT_TRUE(ApplyFloatListText("See Details", 1, rows).Accepted());
  EXPECT_EQ(rows, (TDynamicMatrix{{2}}));
  TDynamicMatrixString f = {{"1*X"}};
  EXPECT_TRUE(ApplyCalibrationListText("See Details", 1, {{1}}, f, {}).Accepted());
  EXPECT_EQ(f, (TDynamicMatrixString{{"1*X"}}));
  // Without files a list is not read, a single value still is.
  TDynamicMatrix none;
  // The bad item x goes unreported here because the list is never split, whereas the single x
  // below is still converted and refused.
  EXPECT_TRUE(ApplyFloatListText("1;x", 0, none).Accepted());
  EXPECT_FALSE(ApplyFloatListText("x", 0, none).Accepted());
}

TEST(FloatListCell, StopsAtFirstBadItem) {
  TDynamicVector row = {5};
  // The edit form would go on and store 3 as well; the cell keeps what came before the bad item.
  TListCellResult r = ReadFloatListCell("1;x;3", row);
  EXPECT_TRUE(r.Error());
  // Number cells end their message with the integer example, not the decimal one used by the edit
  // form.
  EXPECT_EQ(r.Message, "x is not a valid floating point\r\r" + kIntHint);
  EXPECT_EQ(row, (TDynamicVector{1}));
  r = ReadFloatListCell("", row);
  EXPECT_FALSE(r.Error());
  EXPECT_TRUE(row.empty());
  r = ReadFloatListCell("2,5", row);
  EXPECT_EQ(r.Text, "2.5");
  EXPECT_EQ(row, (TDynamicVector{2.5}));
  r = ReadFloatListCell("q", row);
  EXPECT_EQ(r.Message, "q is not a valid floating point\r\r" + kIntHint);
  EXPECT_TRUE(row.empty()) << "a refused value invents no entry";
}

TEST(ChannelListEdit, AllAndNumbers) {
  // The first file takes its channel numbers from the table, the second has no table and counts
  // from 1 to 4. One ALL must therefore give the two rows different contents.
  const std::vector<TChannelListFile> files = {
      {3, "BinaerGWK16Bit KVX", {3, 5, 9}},
      {4, "ASCII", {}},
  };
  // The word is recognised without regard to case or blanks, yet the returned text is exactly what
  // was typed.
  for (const std::string all : {"ALL", "all", "a l l"}) {
    TDynamicMatrixInteger rows(2);
    const TListEditResult r = ApplyChannelListText(all, 2, files, rows);
    EXPECT_TRUE(r.Accepted());
    EXPECT_EQ(r.Text, all);
    EXPECT_EQ(rows[0], (TDynamicVectorInteger{3, 5, 9}));
    EXPECT_EQ(rows[1], (TDynamicVectorInteger{1, 2, 3, 4}));
  }
  TDynamicMatrixInteger rows = {{7}, {7}};
  // Without a semicolon the comma becomes a point before the conversion, so the text and the
  // message both show "1.2". As a refused single value it leaves the rows at 7.
  TListEditResult r = ApplyChannelListText("1,2", 2, files, rows);
  EXPECT_EQ(r.Text, "1.2");
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0], "1.2 is not a valid integer\r\r" + kIntHint);
  EXPECT_EQ(rows, (TDynamicMatrixInteger{{7}, {7}}));
  // A list replaces the 7 even though it holds a bad item, and keeps the two good numbers.
  r = ApplyChannelListText("2;x;4", 2, files, rows);
  EXPECT_EQ(r.Messages, std::vector<std::string>{"x is not a valid integer\r\r" + kIntHint});
  EXPECT_EQ(rows, (TDynamicMatrixInteger{{2, 4}, {2, 4}}));
}

TEST(ChannelListCell, AllOfOneFileAndErrors) {
  TDynamicVectorInteger row;
  const TChannelListFile kvx{3, "BinaerGWK16Bit", {3, 5, 9}};
  EXPECT_FALSE(ReadChannelListCell("All", kvx, row).Error());
  EXPECT_EQ(row, (TDynamicVectorInteger{3, 5, 9}));
  // Reading ends at "2.5", so the 3 is not stored, and the channels from the ALL before it are
  // gone.
  const TListCellResult r = ReadChannelListCell("1;2.5;3", kvx, row);
  EXPECT_EQ(r.Message, "2.5 is not a valid integer\r\r" + kIntHint);
  EXPECT_EQ(row, (TDynamicVectorInteger{1}));
  // A KVX channel table shorter than the channel count is an error, not a read past the end.
  EXPECT_THROW(ReadChannelListCell("ALL", {4, "BinaerGWK16Bit", {1}}, row), std::exception);
}

TEST(CalibrationListEdit, OneExpressionPerSelectedChannel) {
  // The files have three channels and one, so a single expression must be stored three times and
  // once.
  const TDynamicMatrixInteger channels = {{1, 2, 3}, {4}};
  TDynamicMatrixString f(2);
  TListEditResult r = ApplyCalibrationListText("2*X", 2, channels, f, XChecker());
  EXPECT_TRUE(r.Accepted());
  EXPECT_EQ(f, (TDynamicMatrixString{{"2*X", "2*X", "2*X"}, {"2*X"}}));
  r = ApplyCalibrationListText("0,5 * X", 2, channels, f, XChecker());
  EXPECT_EQ(r.Text, "0.5*X");
  EXPECT_EQ(f[1], (TDynamicVectorString{"0.5*X"}));
  // A refused expression keeps the functions as they were.
  r = ApplyCalibrationListText("7", 2, channels, f, XChecker());
  EXPECT_EQ(r.Messages,
            std::vector<std::string>{"Error in entered calibration function\r\rNo X in 7"});
  EXPECT_EQ(f[1], (TDynamicVectorString{"0.5*X"}));
}

// Only a comma between two digits is a decimal comma; a comma with a blank beside it separates
// arguments and stays. Checked by the calibration layer itself, so that a text that still holds
// commas really is an expression it takes.
TEST(CalibrationListEdit, DecimalCommasBecomePointsArgumentCommasStay) {
  // With no checker registered, the empty function passed in the calls below leads to the
  // calibration layer's own check.
  SetCalibFunctionChecker({});
  struct C {
    const char* Typed;
    const char* Text;          // the edit's text afterwards
    TDynamicVectorString Row;  // the functions stored (one channel), empty when refused
  };
  // In "max(X, 0,5)" the first comma has a blank beside it and stays, while the second stands
  // between digits and becomes a point. Blanks are removed after that decision, which is why the
  // results have none.
  const C cases[] = {
      {"0,5*X", "0.5*X", {"0.5*X"}},
      {"if(X>0, 2*X, 0)", "if(X>0,2*X,0)", {"if(X>0,2*X,0)"}},
      {"1,5 * X + 0,25", "1.5*X+0.25", {"1.5*X+0.25"}},
      {"max(X, 0,5)", "max(X,0.5)", {"max(X,0.5)"}},
      {"if(X>0,5, 2*X, 0)", "if(X>0.5,2*X,0)", {"if(X>0.5,2*X,0)"}},
      {"0,5*X;if(X>1, X, 1,5)", "0.5*X;if(X>1,X,1.5)", {"0.5*X", "if(X>1,X,1.5)"}},
      // Typed without blanks the commas of "0,2" read as a decimal comma: the if then lacks an
      // argument and is refused, never taken with another meaning.
      {"if(X>0,2*X,0)", "if(X>0.2*X,0)", {}},
  };
  for (const C& c : cases) {
    // A single expression is stored once per channel, so the channel count is taken from the
    // expected row. Refused cases have an empty row and get one channel, so that acceptance would
    // store something.
    const TDynamicMatrixInteger channels = {
        TDynamicVectorInteger(c.Row.empty() ? 1 : c.Row.size(), 1)};
    TDynamicMatrixString f(1);
    const TListEditResult r = ApplyCalibrationListText(c.Typed, 1, channels, f, {});
    EXPECT_EQ(r.Text, c.Text) << c.Typed;
    EXPECT_EQ(r.Accepted(), !c.Row.empty()) << c.Typed;
    if (!c.Row.empty()) {
      EXPECT_EQ(f[0], c.Row) << c.Typed;
    }
    // The grid cell of the details dialogs and the single calibration edit read it alike.
    TDynamicVectorString cell;
    const TListCellResult g = ReadCalibrationListCell(c.Typed, cell, {});
    EXPECT_EQ(g.Text, c.Text) << c.Typed;
    EXPECT_EQ(g.Error(), c.Row.empty()) << c.Typed;
    if (!c.Row.empty()) {
      EXPECT_EQ(cell, c.Row) << c.Typed;
    }
    // The single edit takes one expression, not a list, so the row with a semicolon is left out.
    if (std::string(c.Text).find(';') == std::string::npos) {
      EXPECT_EQ(CheckCalibrationEditText(c.Typed, {}).Text, c.Text) << c.Typed;
    }
  }
  // The marker of differing files is never rewritten.
  TDynamicMatrixString f(1);
  EXPECT_EQ(ApplyCalibrationListText("See Details", 1, {{1}}, f, {}).Text, "See Details");
}

TEST(CalibrationListEdit, ListsStopAtFirstError) {
  const TDynamicMatrixInteger channels = {{1, 2}};
  TDynamicMatrixString f(1);
  // The empty item between the semicolons ends the reading, so "1*X" is kept and "2*X" is never
  // reached.
  TListEditResult r = ApplyCalibrationListText("1*X;;2*X", 1, channels, f, XChecker());
  EXPECT_EQ(r.Messages,
            std::vector<std::string>{"Error in the calibration functions." + kCalibHint +
                                     "\r\rEmpty calibration function detected"});
  EXPECT_EQ(f[0], (TDynamicVectorString{"1*X"}));
  r = ApplyCalibrationListText("1*X;5;2*X", 1, channels, f, XChecker());
  EXPECT_EQ(r.Messages, std::vector<std::string>{"Error in the calibration function: 5" +
                                                 kCalibHint + "\r\rNo X in 5"});
  EXPECT_EQ(f[0], (TDynamicVectorString{"1*X"}));
  // The empty text after the last semicolon is checked as an item, whereas a number list ends
  // there without a message. Both functions before it are already stored, and the message has
  // nothing between the colon and the hint.
  r = ApplyCalibrationListText("1*X;2*X;", 1, channels, f, XChecker());
  EXPECT_EQ(r.Messages, std::vector<std::string>{"Error in the calibration function: " +
                                                 kCalibHint + "\r\rEmpty expression"});
  EXPECT_EQ(f[0], (TDynamicVectorString{"1*X", "2*X"}));
  // The first item is already empty, so nothing is added, and the two functions from the call
  // before have been cleared.
  r = ApplyCalibrationListText(";1*X", 1, channels, f, XChecker());
  EXPECT_EQ(r.Messages.size(), 1u);
  EXPECT_TRUE(f[0].empty());
  r = ApplyCalibrationListText("1*X;2*X", 1, channels, f, XChecker());
  EXPECT_TRUE(r.Accepted());
  EXPECT_EQ(f[0], (TDynamicVectorString{"1*X", "2*X"}));
}

TEST(CalibrationListCell, OneEntryForOneExpression) {
  // The old entry must not survive, since a cell is emptied before its text is read.
  TDynamicVectorString row = {"old"};
  TListCellResult r = ReadCalibrationListCell("2 * X", row, XChecker());
  EXPECT_EQ(r.Text, "2*X");
  EXPECT_EQ(row, (TDynamicVectorString{"2*X"}));
  r = ReadCalibrationListCell("", row, XChecker());
  EXPECT_FALSE(r.Error());
  EXPECT_TRUE(row.empty());
  // The last item fails after the first has been stored, so the row keeps "1*X" alongside the
  // error.
  r = ReadCalibrationListCell("1*X;3", row, XChecker());
  EXPECT_EQ(r.Message, "Error in the calibration function: 3" + kCalibHint + "\r\rNo X in 3");
  EXPECT_EQ(row, (TDynamicVectorString{"1*X"}));
}

}  // namespace
