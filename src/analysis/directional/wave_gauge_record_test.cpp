/*
 * Checks how gauge set-ups pass through the stream. Files built field by field with TOldFile test
 * the reader apart from the writer, at versions on both sides of the type-and-z gate. Written
 * set-ups are then read back, cut short or given a corrupt count, and the last cases cover
 * comparison and type names.
 */
#include "analysis/directional/wave_gauge_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "types/errors.h"
#include "types/old_file_test_support.h"

using record_stream_tests::TOldFile;

TEST(WaveGaugeRecord, VersionGatesOfGauges) {
  // 3.64 is the gate itself and still holds both fields. 3.63 has neither, so the reader must
  // supply type 0 and z 0.0.
  const struct {
    double version;
    bool typeAndZ;
  } gaugeRows[] = {{3.863, true}, {3.64, true}, {3.63, false}};
  for (const auto& r : gaugeRows) {
    TOldFile f(r.version);
    f.Int(1);  // Int32 count
    f.Int(7);
    if (r.typeAndZ) f.Int(2);
    f.Real(1.25);
    f.Real(-3);
    if (r.typeAndZ) f.Real(-0.5);
    f.Str("2*X");
    WaveGaugeRecordArray g;
    TMyFileStream& s = f.Reread();
    ReadWaveGaugeRecord(s, g, r.version);
    ASSERT_EQ(g.size(), 1u);
    // Zero bytes left shows that the reader took exactly the fields this version holds.
    EXPECT_EQ(s.BytesLeft(), 0) << r.version;
    EXPECT_EQ(g[0].ChannelNo, 7);
    EXPECT_EQ(g[0].GaugeType, r.typeAndZ ? 2 : 0);
    EXPECT_EQ(g[0].XCoord, 1.25);
    EXPECT_EQ(g[0].YCoord, -3);
    EXPECT_EQ(g[0].ZCoord, r.typeAndZ ? -0.5 : 0.0);
    EXPECT_EQ(g[0].CalibFunction, "2*X");
  }
  // 3.63 is below 3.8: 4 + 4 + 10 + 10 + (8 + 3) bytes.
  {
    TOldFile f(3.63);
    f.Int(1);
    f.Int(7);
    f.Real(1.25);
    f.Real(-3);
    f.Str("2*X");
    EXPECT_EQ(f.s.Size(), 4 + 4 + 10 + 10 + 8 + 3);
  }
}

TEST(WaveGaugeRecord, GaugeSetUpsRoundTrip) {
  TMyFileStream s;
  // The empty second set-up must come back as an empty entry and not be dropped.
  WaveGaugeArray gauges{{{1, 0, 0.0, 0.0, -0.1, "X"}}, {}};
  WriteWaveGaugeArray(s, gauges);

  s.SetPosition(0);
  WaveGaugeArray gauges2;
  ReadWaveGaugeArray(s, gauges2, MarelogVersion);
  ASSERT_EQ(gauges2.size(), 2u);
  EXPECT_TRUE(CompareWaveGaugeRecordArray(gauges2[0], gauges[0]));
  EXPECT_TRUE(gauges2[1].empty());
  EXPECT_EQ(s.BytesLeft(), 0);
}

TEST(WaveGaugeRecord, TruncationAndCorruptCountsRaise) {
  TMyFileStream w;
  WriteWaveGaugeArray(w, {{WaveGaugeRecord{}}});
  const std::string full = w.Bytes();
  // Tries each proper prefix, from no bytes up to one byte short, so a cut inside a count, number
  // or string must raise too.
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    TMyFileStream s(full.substr(0, cut));
    WaveGaugeArray gauges;
    EXPECT_THROW(ReadWaveGaugeArray(s, gauges, MarelogVersion), EFileFormatError) << cut;
  }
  // A gauge count of 2^31 - 1 with a handful of bytes behind it.
  TMyFileStream c(std::string("\xFF\xFF\xFF\x7F", 4) + std::string(40, '\0'));
  WaveGaugeRecordArray g;
  EXPECT_THROW(ReadWaveGaugeRecord(c, g, MarelogVersion), EFileFormatError);
  // The failed read must leave no gauges behind.
  EXPECT_TRUE(g.empty());
}

TEST(WaveGaugeRecord, ComparisonIsExact) {
  WaveGaugeRecordArray g{{1, 0, 0.0, 1.0, -0.5, "X"}, {2, 1, 1.0, 1.0, -0.5, "2*X"}};
  WaveGaugeRecordArray h;
  CopyWaveGaugeRecordArray(g, h);
  EXPECT_TRUE(CompareWaveGaugeRecordArray(g, h));
  h[1].GaugeType = 2;
  EXPECT_FALSE(CompareWaveGaugeRecordArray(g, h));
  h = g;
  // Differs from "X" in case alone.
  h[0].CalibFunction = "x";
  EXPECT_FALSE(CompareWaveGaugeRecordArray(g, h));
  h.pop_back();
  EXPECT_FALSE(CompareWaveGaugeRecordArray(g, h));
}

TEST(WaveGaugeRecord, GaugeTypeNames) {
  const char* names[] = {"eta", "pd", "u", "v", "w"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GaugeTypeToStr(i), names[i]);
  EXPECT_EQ(GaugeTypeToStr(5), "");
  EXPECT_EQ(GaugeTypeToStr(-1), "");
}
