#include "types/processing_records.h"

#include <gtest/gtest.h>

#include <memory>

#include "types/acquisition_records.h"

TEST(NameTables, SizesAndTheEntriesThatDifferBetweenTables) {
  EXPECT_EQ(SpectrumShortNames.size(), 17u);
  EXPECT_EQ(SpectrumNames.size(), 15u);
  EXPECT_EQ(SpectrumDisplayNames.size(), 16u);
  EXPECT_EQ(SpreadingFunctionNames.size(), 6u);
  // Key and caption of the same code.
  EXPECT_EQ(SpectrumShortNames[0], "RW");
  EXPECT_EQ(SpectrumDisplayNames[0], "PM-Wind");
  EXPECT_EQ(SpectrumShortNames[2], "PM");
  EXPECT_EQ(SpectrumDisplayNames[2], "JS-Wind");
  EXPECT_EQ(SpectrumNames[3], "JONSWAP-S");
  EXPECT_EQ(SpectrumDisplayNames[9], "Gen. \u0393");
  EXPECT_EQ(SpectrumShortNames[16], "CustomTimeSeries");
  EXPECT_EQ(SpreadingFunctionNames[3], "cos2s, smax");
  EXPECT_EQ(SpectrumCaption(15), "Custom");
  EXPECT_EQ(SpectrumCaption(16), "Custom Time Series");
  EXPECT_EQ(SpectrumCaption(17), "");
  EXPECT_EQ(SpectrumCaption(-1), "");
}

TEST(AcquisitionRecords, CopiesShareNothingWithTheSource) {
  DataAcqBatchArray batch(1);
  batch[0].TestDescription = {"line 1", "line 2"};
  auto copy = std::make_unique<DataAcqBatchArray>();
  CopyDataAcqBatchArray(batch, *copy);
  copy->at(0).TestDescription.push_back("line 3");
  copy.reset();
  EXPECT_EQ(batch[0].TestDescription, (TDynamicVectorString{"line 1", "line 2"}));

  TBoardArray boards(1);
  boards[0].DigitalInputCapabilities.Channels = {{"a", "b"}};
  boards[0].AnalogInputCapabilities[1].Gains = {1, 2};
  TBoardArray boardsCopy;
  CopyBoardArray(boards, boardsCopy);
  boardsCopy[0].DigitalInputCapabilities.Channels[0][0] = "z";
  boardsCopy[0].AnalogInputCapabilities[1].Gains.clear();
  EXPECT_EQ(boards[0].DigitalInputCapabilities.Channels[0][0], "a");
  EXPECT_EQ(boards[0].AnalogInputCapabilities[1].Gains.size(), 2u);
  TBoardArray empty;
  CopyBoardArray({}, empty);
  EXPECT_TRUE(empty.empty());
}
