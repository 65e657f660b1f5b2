// The details grid: numbers agree by value and lists by text, a bad row stores nothing, and only
// numeric cells turn commas into points.
#include "processing/filtering_details.h"

#include <gtest/gtest.h>

#include "presentation/list_rules.h"

namespace {
// Every per-file array gets n entries with known values, so a test can tell an untouched array
// from a stored one: 3 head lines, 10.0, channels 1 and 2, offsets 0.0.
TBatchFileArrays Files(std::size_t n) {
  TBatchFileArrays A;
  for (std::size_t i = 0; i < n; ++i) {
    A.FileNames.push_back("/d/f" + std::to_string(i) + ".dat");
    TDataFileTestParameters p;
    p.FormatDataFile = "ASCII";
    p.TotalChanNo = 4;
    A.FilesTestParameters.push_back(p);
  }
  A.HeadLineNo.assign(n, 3);
  A.SampleFreq.assign(n, 10.0);
  A.Gauge1ChannelNo.assign(n, {1, 2});
  A.Gauge1CalibFunction.assign(n, {"X", "X"});
  A.Offset.assign(n, {0.0, 0.0});
  return A;
}
}  // namespace

TEST(FilteringDetails, AgreementByValueForNumbersAndByTextForLists) {
  TBatchFileArrays A = Files(2);
  TBatchDetailsApply r = ApplyDetails(A, dvSampleFreq, {"50", "50.0"});
  ASSERT_FALSE(r.Error());
  EXPECT_EQ(r.EditText, "50");
  EXPECT_TRUE(r.Changed);
  EXPECT_EQ(A.SampleFreq, (TDynamicVector{50.0, 50.0}));
  r = ApplyDetails(A, dvOffsets, {"0.1;0.2", "0.10;0.2"});
  ASSERT_FALSE(r.Error());
  // Both rows parse to 0.1 and 0.2, but "0.10" differs from "0.1" as text, so the lists count as
  // different.
  EXPECT_EQ(r.EditText, kSeeDetails);
  EXPECT_EQ(A.Offset[1], (TDynamicVector{0.1, 0.2}));
  TBatchFileArrays One = Files(1);
  EXPECT_EQ(ApplyDetails(One, dvHeadLines, {"7"}).EditText, "7");
}

TEST(FilteringDetails, ABadRowStoresNothing) {
  TBatchFileArrays A = Files(3);
  // The bad cell stands in the last row on purpose: storing row by row would already have put 1
  // and 2 into the array.
  const TBatchDetailsApply r = ApplyDetails(A, dvHeadLines, {"1", "2", "x"});
  EXPECT_EQ(r.Message, "Not a valid integer");
  EXPECT_EQ(r.BadRow, 2);
  EXPECT_EQ(r.RestoredCell, "3");
  EXPECT_EQ(A.HeadLineNo, (TDynamicVectorInteger{3, 3, 3}));
  TBatchFileArrays B = Files(2);
  EXPECT_TRUE(ApplyDetails(B, dvOffsets, {"0.5;0.6", "0.5;abc"}).Error());
  EXPECT_EQ(B.Offset[0], (TDynamicVector{0.0, 0.0}));
  EXPECT_TRUE(ApplyDetails(B, dvChannels, {"1;2", "x"}).Error());
  EXPECT_EQ(B.Gauge1ChannelNo[0], (TDynamicVectorInteger{1, 2}));
}

TEST(FilteringDetails, OnlyNumericCellsTurnCommasIntoPoints) {
  EXPECT_EQ(NormaliseDetailsCell(dvSampleFreq, "9,81"), "9.81");
  EXPECT_EQ(NormaliseDetailsCell(dvOffsets, "0,1;0,2"), "0.1;0.2");
  // None of these commas stands directly between two digits, so the text comes back unchanged.
  EXPECT_EQ(NormaliseDetailsCell(dvCalibFunctions, "if(X>0, 2*X, 0)"), "if(X>0, 2*X, 0)");
  TBatchFileArrays A = Files(2);
  const TBatchDetailsApply r = ApplyDetails(A, dvCalibFunctions, {"if(X>0, 2*X, 0);X", "2*X;3*X"});
  ASSERT_FALSE(r.Error()) << r.Message;
  // Applying also removes the blanks, while the argument commas stay.
  EXPECT_EQ(A.Gauge1CalibFunction[0], (TDynamicVectorString{"if(X>0,2*X,0)", "X"}));
  EXPECT_EQ(A.Gauge1CalibFunction[1], (TDynamicVectorString{"2*X", "3*X"}));
  EXPECT_EQ(r.EditText, kSeeDetails);
  // The trailing separator makes an empty second item. Row 1 is valid here, yet its earlier
  // functions must survive the refusal of row 0.
  EXPECT_TRUE(ApplyDetails(A, dvCalibFunctions, {"X;", "X"}).Error());
  EXPECT_EQ(A.Gauge1CalibFunction[1], (TDynamicVectorString{"2*X", "3*X"}));
}

TEST(FilteringDetails, CellsOnShow) {
  TBatchFileArrays A = Files(2);
  A.Offset[1] = {0.25, 1.5};
  // Row 1 was given its own values, so a mix-up of rows would show.
  const auto cells = DetailsCells(A, dvOffsets);
  EXPECT_EQ(cells[1], "0.25;1.5");
  EXPECT_EQ(DetailsCells(A, dvChannels)[0], "1;2");
}
