/*
 * Checks the binary readers and writers of channel tables and file parameters. The version tests
 * write the fields one by one in the order the reader takes them, rewind, read, and compare both
 * the values and the bytes left, so a gate at the wrong version shows as shifted fields or
 * leftover bytes. The last two tests go through the writers: one checks what survives a round
 * trip, the other that cut streams and impossible counts raise EFileFormatError.
 */
#include "types/shared_record_streams.h"

#include <gtest/gtest.h>

#include "types/errors.h"
#include "types/old_file_test_support.h"

using record_stream_tests::TOldFile;

TEST(SharedRecordStreams, VersionGatesOfTheChannelTable) {
  // The rows straddle the gates: RangeVolt is in the stream from 3.721, ZCoord from 3.666 and
  // SkipStoreXXPoints from 3.53. At 3.72 the reader must take one Real less than at 3.721.
  const struct {
    double version;
    bool rangeVolt, zCoord, skip;
  } rows[] = {
      {3.863, true, true, true},   {3.8, true, true, true},    {3.799, true, true, true},
      {3.721, true, true, true},   {3.72, false, true, true},  {3.666, false, true, true},
      {3.665, false, false, true}, {3.53, false, false, true}, {3.529, false, false, false},
      {2.78, false, false, false},
  };
  for (const auto& r : rows) {
    TOldFile f(r.version);
    f.s.WriteInt64(1);
    f.Int(3);
    // A name outside ASCII, given as UTF-8 and expected back as UTF-8.
    f.Str("Gauge \xC3\xA9");
    f.Int(2047);
    if (r.rangeVolt) f.Real(5.0);
    f.Str("0.1*X+2");
    f.Real(0.25);
    f.Real(1.5);
    f.Real(-2.5);
    if (r.zCoord) f.Real(-0.75);
    if (r.skip) f.Int(4);
    ChannelArray a;
    TMyFileStream& s = f.Reread();
    ReadChannelArray(s, a, r.version);
    ASSERT_EQ(a.size(), 1u);
    const ChannelRecord& c = a[0];
    EXPECT_EQ(s.BytesLeft(), 0) << r.version;
    EXPECT_EQ(c.ChannelNo, 3);
    EXPECT_EQ(c.ChannelName, "Gauge \xC3\xA9") << r.version;
    EXPECT_EQ(c.Range, 2047);
    // Where the version lacks the field, the reader must supply 10.0 here, and 0 for ZCoord and
    // SkipStoreXXPoints.
    EXPECT_EQ(c.RangeVolt, r.rangeVolt ? 5.0 : 10.0) << r.version;
    EXPECT_EQ(c.CalibFunction, "0.1*X+2");
    EXPECT_EQ(c.ZeroVolt, 0.25);
    EXPECT_EQ(c.XCoord, 1.5);
    EXPECT_EQ(c.YCoord, -2.5);
    EXPECT_EQ(c.ZCoord, r.zCoord ? -0.75 : 0.0) << r.version;
    EXPECT_EQ(c.SkipStoreXXPoints, r.skip ? 4 : 0) << r.version;
  }
}

TEST(SharedRecordStreams, OldChannelTableMakesAnExpressionOfTheFactor) {
  TOldFile f(2.7);
  f.s.WriteInt64(1);
  f.Int(1);
  f.Str("wave");
  f.Int(32767);
  // The old table has a plain number where newer ones have the calibration text; 0.001 must come
  // back as the expression 0.001*X.
  f.Real(0.001);
  f.Real(0.5);
  f.Real(1);
  f.Real(2);
  ChannelArray a;
  ReadOldChannelArray(f.Reread(), a, 2.7);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].CalibFunction, "0.001*X");
  // RangeVolt and ZCoord are not in this stream, so these are the values the reader fills in.
  EXPECT_EQ(a[0].RangeVolt, 10.0);
  EXPECT_EQ(a[0].ZCoord, 0.0);
  EXPECT_EQ(a[0].YCoord, 2.0);
  EXPECT_EQ(f.s.BytesLeft(), 0);
}

TEST(SharedRecordStreams, VersionGatesOfFileParameters) {
  // One gate: from 3.857 the stream ends with a second count, that of the spectrum overrides.
  const struct {
    double version;
    bool override;
  } fileRows[] = {{3.863, true}, {3.857, true}, {3.856, false}, {3.7, false}};
  for (const auto& r : fileRows) {
    TOldFile f(r.version);
    for (const char* s : {"a.dat", "ASCII", "info", "2024-01-01"}) f.Str(s);
    f.Int(5);
    f.Int(2);
    f.s.WriteBoolean(true);
    f.Int(3);   // spectrum
    f.Int(-1);  // spreading
    // Ten different values, so that two fields swapped in the reader fail a comparison.
    for (double x : {3.3, 0.1, 1.5, 270.0, 10.0, 0.8, 0.6, 1.0, 100.0, 25.0}) f.Real(x);
    f.Str("title");
    f.Str("description");
    f.s.WriteInt64(0);  // empty channel table
    if (r.override) f.s.WriteInt64(0);
    TDataFileTestParameters p;
    p.TestSpecPar.GenGammaN = 7;  // not stored: must survive
    TMyFileStream& s = f.Reread();
    ReadFileTestParameters(s, p, r.version);
    EXPECT_EQ(s.BytesLeft(), 0) << r.version;
    EXPECT_EQ(p.FileName, "a.dat");
    EXPECT_EQ(p.SampleTimeStr, "2024-01-01");
    EXPECT_EQ(p.HeadLineNo, 5);
    EXPECT_EQ(p.TotalChanNo, 2);
    EXPECT_TRUE(p.FirstColumnTime);
    EXPECT_EQ(p.TestSpecPar.Spectrum, 3);
    EXPECT_EQ(p.SpreadingDist, -1);
    EXPECT_EQ(p.TestSpecPar.Gamma, 3.3);
    EXPECT_EQ(p.TestSpecPar.WaveHeight, 0.1);
    EXPECT_EQ(p.TestSpecPar.WavePeriod, 1.5);
    EXPECT_EQ(p.Direction, 270.0);
    EXPECT_EQ(p.Spreading, 10.0);
    EXPECT_EQ(p.TestSpecPar.WaterDepth, 0.8);
    EXPECT_EQ(p.WaterDepthRef, 0.6);
    EXPECT_EQ(p.WAF, 1.0);
    EXPECT_EQ(p.SampleFreq, 100.0);
    EXPECT_EQ(p.LengthScale, 25.0);
    EXPECT_EQ(p.ProjectTitle, "title");
    EXPECT_EQ(p.TestDescription, "description");
    EXPECT_EQ(p.TestSpecPar.GenGammaN, 7);
  }
}

TEST(SharedRecordStreams, RecordsRoundTrip) {
  TDataFileTestParameters p;
  p.FileName = "C:\\data\\archive.zip\\run 1.dat";
  // The sixth value is GenGammaN and the last the user-defined spectrum. Both are filled here, so
  // finding 0.0 and an empty list after reading shows that neither is stored.
  p.TestSpecPar = {3, 3.3, 0.1, 1.5, 0.8, 3.3, 5.0, {{1, 2}}};
  p.Channel = {{1, "eta", 32767, 10.0, "X", 0.0, 1.0, 2.0, -0.5, 2},
               {2, "p", 2047, 5.0, "2*X", 0.1, 0.0, 0.0, 0.0, 0}};
  TSpecParameters spec{11, 0.05, 0.2, 2.0, 1.0, 3.3, 4.4, {{0.1, 0.2}, {}}};
  // The first channel has no override, so the stream holds an empty inner list before a filled
  // one.
  p.ChannelSpecParOverride = {{}, {spec}};

  TMyFileStream s;
  // The checks look at the second record: a field too many or too few in the first would shift it.
  WriteFilesTestParameters(s, {p, p});

  s.SetPosition(0);
  TDynamicVectorDataFileTestParameters files;
  ReadFilesTestParameters(s, files, MarelogVersion);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1].FileName, p.FileName);
  EXPECT_TRUE(CompareChannelArray(files[1].Channel, p.Channel));
  // GenGammaN of the test's spectrum is not stored; inside the channel spectra it is.
  EXPECT_EQ(files[1].TestSpecPar.GenGammaN, 0.0);
  EXPECT_TRUE(files[1].TestSpecPar.USerDefinedSpectrum.empty());
  ASSERT_EQ(files[1].ChannelSpecParOverride.size(), 2u);
  ASSERT_EQ(files[1].ChannelSpecParOverride[1].size(), 1u);
  const TSpecParameters& back = files[1].ChannelSpecParOverride[1][0];
  EXPECT_EQ(back.Spectrum, 11);
  EXPECT_EQ(back.GenGammaN, 3.3);
  EXPECT_EQ(back.GenGammaM, 4.4);
  EXPECT_EQ(back.USerDefinedSpectrum, spec.USerDefinedSpectrum);
  EXPECT_EQ(s.BytesLeft(), 0);
}

TEST(SharedRecordStreams, TruncationAndCorruptCountsRaise) {
  TDataFileTestParameters p;
  p.Channel.resize(2);
  p.ChannelSpecParOverride = {{TSpecParameters{}}};
  TMyFileStream w;
  WriteFilesTestParameters(w, {p});
  const std::string full = w.Bytes();
  // Tries every proper prefix, the empty one included; none may pass for a complete shorter file.
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    TMyFileStream s(full.substr(0, cut));
    TDynamicVectorDataFileTestParameters files;
    EXPECT_THROW(ReadFilesTestParameters(s, files, MarelogVersion), EFileFormatError) << cut;
  }
  // A channel count that no data file can have, which list windows would size rows to.
  for (const std::int32_t count : {INT32_MAX, kMaxDataFileChannels + 1, -1}) {
    TDataFileTestParameters bad;
    bad.TotalChanNo = count;
    TMyFileStream b;
    // The writer takes the bad count without raising, so the error expected below comes from the
    // reader.
    WriteFileTestParameters(b, bad);
    b.SetPosition(0);
    TDataFileTestParameters back;
    EXPECT_THROW(ReadFileTestParameters(b, back, MarelogVersion), EFileFormatError) << count;
  }
}
