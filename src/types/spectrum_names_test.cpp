/*
 * Pins the sizes of the name tables and the entries where two tables name the same code
 * differently, so that an inserted or swapped name is noticed. SpectrumCaption is checked around
 * its edges: 15, 16, 17 and -1.
 */
#include "types/spectrum_names.h"

#include <gtest/gtest.h>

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
