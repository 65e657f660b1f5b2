/*
 * Checks that a copied batch and a copied board list can be changed or destroyed without altering
 * their sources, down to nested strings and numbers.
 */
#include "acquisition/acquisition_records.h"

#include <gtest/gtest.h>

#include <memory>

TEST(AcquisitionRecords, CopiesShareNothingWithTheSource) {
  DataAcqBatchArray batch(1);
  batch[0].TestDescription = {"line 1", "line 2"};
  auto copy = std::make_unique<DataAcqBatchArray>();
  CopyDataAcqBatchArray(batch, *copy);
  copy->at(0).TestDescription.push_back("line 3");
  // Destroying the copy before the check also covers ownership: the source's lines must outlive
  // it.
  copy.reset();
  EXPECT_EQ(batch[0].TestDescription, (TDynamicVectorString{"line 1", "line 2"}));

  TBoardArray boards(1);
  boards[0].DigitalInputCapabilities.Channels = {{"a", "b"}};
  boards[0].AnalogInputCapabilities[1].Gains = {1, 2};
  TBoardArray boardsCopy;
  CopyBoardArray(boards, boardsCopy);
  // Changes one string two levels deep, which a copy sharing its inner lists would pass on to the
  // source.
  boardsCopy[0].DigitalInputCapabilities.Channels[0][0] = "z";
  boardsCopy[0].AnalogInputCapabilities[1].Gains.clear();
  EXPECT_EQ(boards[0].DigitalInputCapabilities.Channels[0][0], "a");
  EXPECT_EQ(boards[0].AnalogInputCapabilities[1].Gains.size(), 2u);
  TBoardArray empty;
  CopyBoardArray({}, empty);
  EXPECT_TRUE(empty.empty());
}
