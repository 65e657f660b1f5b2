/*
 * Checks the reset, spectrum lookup, comparison and copy functions of the data file records. The
 * tests build small records by hand, several from a shared two-channel table, change one thing at
 * a time and look at both the result and the data that must stay as it was. Each test stands alone
 * and needs no files.
 */
#include "types/data_file_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {
ChannelArray TwoChannels() {
  ChannelArray a(2);
  // The values are positional and follow the declaration order of ChannelRecord, so reordering its
  // fields changes what these rows mean.
  a[0] = {1, "Gauge 1", 32767, 10.0, "0.05*X", 0.01, 1.5, -2.0, 0.0, 0};
  a[1] = {2, "Gauge 2", 32767, 5.0, "X", 0.0, 3.0, 0.0, -0.25, 1};
  return a;
}
}  // namespace

TEST(DataFileRecords, ClearResetsAllButTheKeptFields) {
  TDataFileTestParameters p;
  p.FileName = "a.dat";
  p.FormatDataFile = "ASCII";
  p.HeadLineNo = 4;
  p.TotalChanNo = 2;
  p.FirstColumnTime = true;
  // The last three values (2.0, 5.0 and a matrix of two rows) are the ones the reset must leave
  // alone, so they differ from the defaults.
  p.TestSpecPar = {3, 3.3, 0.1, 1.5, 0.8, 2.0, 5.0, {{0.1, 0.2}, {1.0}}};
  p.ChannelSpecParOverride = {{}, {TSpecParameters{}}};
  p.WaterDepthRef = 0.5;
  p.SpreadingDist = 2;
  p.Direction = 10;
  p.SampleFreq = 100;
  p.LengthScale = 25;
  p.Channel = TwoChannels();
  ClearDataFileTestParameters(p);
  EXPECT_TRUE(p.FileName.empty());
  EXPECT_TRUE(p.FormatDataFile.empty());
  EXPECT_EQ(p.HeadLineNo, 0);
  EXPECT_EQ(p.TotalChanNo, 0);
  EXPECT_EQ(p.TestSpecPar.Spectrum, -1);
  EXPECT_EQ(p.TestSpecPar.Gamma, 0.0);
  EXPECT_EQ(p.TestSpecPar.WaterDepth, 0.0);
  EXPECT_EQ(p.SpreadingDist, -1);
  EXPECT_EQ(p.WaterDepthRef, 0.0);
  EXPECT_EQ(p.SampleFreq, 0.0);
  EXPECT_EQ(p.LengthScale, 1.0);
  EXPECT_TRUE(p.Channel.empty());
  // Kept as they were:
  EXPECT_TRUE(p.FirstColumnTime);
  EXPECT_EQ(p.TestSpecPar.GenGammaN, 2.0);
  EXPECT_EQ(p.TestSpecPar.GenGammaM, 5.0);
  EXPECT_EQ(p.TestSpecPar.USerDefinedSpectrum.size(), 2u);
  EXPECT_EQ(p.ChannelSpecParOverride.size(), 2u);
}

TEST(DataFileRecords, ChannelSpectraFollowOverrideAndReferenceDepth) {
  TDataFileTestParameters p;
  p.TestSpecPar.Spectrum = 1;
  p.TestSpecPar.WaterDepth = 0.8;
  p.WaterDepthRef = 0.5;
  TSpecParameters own;
  own.Spectrum = 4;
  own.WaterDepth = 2.0;
  // Channel 0 has an empty list and channel 1 has two spectra, which covers both outcomes of the
  // lookup.
  p.ChannelSpecParOverride = {{}, {own, own}};

  TSpecParametersArray spec;
  bool fromRef = false;
  GetChannelSpecParameters(p, 0, spec, fromRef);  // empty override list
  ASSERT_EQ(spec.size(), 1u);
  EXPECT_EQ(spec[0].WaterDepth, 0.5);
  EXPECT_EQ(spec[0].Spectrum, 1);
  EXPECT_TRUE(fromRef);
  EXPECT_EQ(p.TestSpecPar.WaterDepth, 0.8);  // the source is not touched

  // spec and fromRef still hold the previous answer, so this also shows that the list grows from 1
  // to 2 entries and the flag returns to false.
  GetChannelSpecParameters(p, 1, spec, fromRef);
  ASSERT_EQ(spec.size(), 2u);
  EXPECT_EQ(spec[1].Spectrum, 4);
  EXPECT_EQ(spec[1].WaterDepth, 2.0);
  EXPECT_FALSE(fromRef);

  p.WaterDepthRef = 0.0;
  GetChannelSpecParameters(p, 7, spec, fromRef);  // beyond the override lists
  ASSERT_EQ(spec.size(), 1u);
  EXPECT_EQ(spec[0].WaterDepth, 0.8);
  EXPECT_FALSE(fromRef);
}

TEST(DataFileRecords, ComparisonsAreExact) {
  const ChannelArray a = TwoChannels();
  ChannelArray b;
  CopyChannelArray(a, b);
  EXPECT_TRUE(CompareChannelArray(a, b));
  EXPECT_TRUE(CompareChannelArray({}, {}));

  const std::function<void(ChannelRecord&)> changes[] = {
      [](ChannelRecord& c) { c.ChannelName = "gauge 2"; },  // case matters
      [](ChannelRecord& c) { c.SkipStoreXXPoints = 0; },
      [](ChannelRecord& c) { c.ZCoord = std::nextafter(c.ZCoord, 0.0); },
      [](ChannelRecord& c) { c.RangeVolt = std::nan(""); },
      [](ChannelRecord& c) { c.ChannelNo = 3; },
  };
  // Each change is made to the second channel, so the comparison has to go past an equal first one
  // to find it. The nextafter case moves -0.25 by a single representable step, which a comparison
  // with a tolerance would miss.
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    ChannelArray c = a;
    changes[i](c[1]);
    EXPECT_FALSE(CompareChannelArray(a, c)) << i;
  }
  ChannelArray zero = a;
  zero[0].ZCoord = -0.0;
  EXPECT_TRUE(CompareChannelArray(a, zero));  // -0.0 equals 0.0
  ChannelArray withNaN = a;
  withNaN[0].XCoord = std::nan("");
  // Passing the same object twice would expose a shortcut that treats equal addresses as equal
  // content.
  EXPECT_FALSE(CompareChannelArray(withNaN, withNaN));  // NaN equals nothing, itself included
  // The remaining channel matches the first one of a, so the length alone makes the difference.
  EXPECT_FALSE(CompareChannelArray(a, ChannelArray(a.begin(), a.begin() + 1)));
}

TEST(DataFileRecords, CopiesAreIndependent) {
  TDynamicVectorDataFileTestParameters src(1);
  src[0].TestSpecPar.USerDefinedSpectrum = {{1, 2}};
  src[0].ChannelSpecParOverride = {{TSpecParameters{}}};
  src[0].Channel = TwoChannels();
  TDynamicVectorDataFileTestParameters dst;
  CopyDynamicVectorDataFileTestParameters(src, dst);
  // These writes go through nested vectors and a string; if any level were shared, the source
  // would change with the copy.
  dst[0].TestSpecPar.USerDefinedSpectrum[0][0] = 9;
  dst[0].ChannelSpecParOverride[0][0].Gamma = 9;
  dst[0].Channel[0].ChannelName = "changed";
  EXPECT_EQ(src[0].TestSpecPar.USerDefinedSpectrum[0][0], 1);
  EXPECT_EQ(src[0].ChannelSpecParOverride[0][0].Gamma, 0);
  EXPECT_EQ(src[0].Channel[0].ChannelName, "Gauge 1");
}
