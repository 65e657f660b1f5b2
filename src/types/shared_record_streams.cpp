/*
 * Stores shared records as bare values in a fixed order, so each reader has to mirror its writer
 * field by field; one value too many or too few shifts everything after it. Arrays start with a
 * 64-bit count, which ReadRecordCount64 checks against a minimum record size before resizing. A
 * file list nests file descriptions, which in turn nest channel tables and spectrum overrides, and
 * the same Version is handed down through all of them to decide which later additions are present.
 */
#include "types/shared_record_streams.h"

#include "types/number_text.h"

namespace {
// Lower bounds of the bytes one record takes on disk (strings and arrays at least their count).
constexpr std::int64_t kMinChannel = 4 + 8 + 4 + 8 + 3 * 8;
// One integer, six floating-point values and the count of the spectrum matrix: 4 + 48 + 8 = 60
// bytes.
constexpr std::int64_t kMinSpec = 4 + 6 * 8 + 8;
// Six strings, four integers, one boolean, ten floating-point values and the channel count: 48 +
// 16 + 1 + 80 + 8 = 153 bytes. The override count is left out because files before 3.857 lack it;
// adding it could refuse a valid older file.
constexpr std::int64_t kMinFileTestParameters = 6 * 8 + 4 * 4 + 1 + 10 * 8 + 8;
}  // namespace

// Writes all ten fields unconditionally. A field added here also needs a version test at the same
// place in ReadChannelArray, or existing files can no longer be read.
void WriteChannelArray(TMyFileStream& s, const ChannelArray& v) {
  s.WriteInt64(static_cast<std::int64_t>(v.size()));
  for (const ChannelRecord& c : v) {
    s.WriteInteger(c.ChannelNo);
    s.WriteString(c.ChannelName);
    s.WriteInteger(c.Range);
    s.WriteExtended(c.RangeVolt);
    s.WriteString(c.CalibFunction);
    s.WriteExtended(c.ZeroVolt);
    s.WriteExtended(c.XCoord);
    s.WriteExtended(c.YCoord);
    s.WriteExtended(c.ZCoord);
    s.WriteInteger(c.SkipStoreXXPoints);
  }
}

void ReadChannelArray(TMyFileStream& s, ChannelArray& v, double Version) {
  // kMinChannel is 48 bytes and leaves out RangeVolt, ZCoord and SkipStoreXXPoints, which depend
  // on the version, so short records of older files pass the check.
  ReadRecordCount64(s, v, kMinChannel);
  for (ChannelRecord& c : v) {
    s.ReadInteger(c.ChannelNo);
    s.ReadString(c.ChannelName, Version);
    s.ReadInteger(c.Range);
    // A file of version 3.7 has no RangeVolt but does have ZCoord and SkipStoreXXPoints. Nothing
    // may be read here for it, since the next bytes already belong to CalibFunction.
    if (Version >= kChannelRangeVoltVersion) {
      s.ReadExtended(c.RangeVolt, Version);
    } else {
      c.RangeVolt = 10.0;
    }
    s.ReadString(c.CalibFunction, Version);
    s.ReadExtended(c.ZeroVolt, Version);
    s.ReadExtended(c.XCoord, Version);
    s.ReadExtended(c.YCoord, Version);
    if (Version >= kChannelZCoordVersion) s.ReadExtended(c.ZCoord, Version);
    if (Version >= kChannelSkipPointsVersion) {
      s.ReadInteger(c.SkipStoreXXPoints);
    } else {
      c.SkipStoreXXPoints = 0;
    }
  }
}

// The caller chooses this reader; Version is not tested here and only goes on to the value reads.
void ReadOldChannelArray(TMyFileStream& s, ChannelArray& v, double Version) {
  // The same minimum fits this layout: the 8 bytes counted for the expression string cover the
  // numeric factor stored in its place.
  ReadRecordCount64(s, v, kMinChannel);
  for (ChannelRecord& c : v) {
    s.ReadInteger(c.ChannelNo);
    s.ReadString(c.ChannelName, Version);
    s.ReadInteger(c.Range);
    c.RangeVolt = 10.0;
    double factor = 0.0;
    s.ReadExtended(factor, Version);
    // Turns the numeric factor into an expression in X, the form in which newer files store the
    // calibration.
    c.CalibFunction = FloatToStrGeneral(factor) + "*X";
    s.ReadExtended(c.ZeroVolt, Version);
    s.ReadExtended(c.XCoord, Version);
    s.ReadExtended(c.YCoord, Version);
    c.ZCoord = 0.0;
  }
}

namespace {
// Stores all eight fields, unlike WriteFileTestParameters, which writes only five of them for
// TestSpecPar.
void WriteSpecParameters(TMyFileStream& s, const TSpecParameters& p) {
  s.WriteInteger(p.Spectrum);
  s.WriteExtended(p.Gamma);
  s.WriteExtended(p.WaveHeight);
  s.WriteExtended(p.WavePeriod);
  s.WriteExtended(p.WaterDepth);
  s.WriteExtended(p.GenGammaN);
  s.WriteExtended(p.GenGammaM);
  s.WriteArrayOfArrayOfExtended(p.USerDefinedSpectrum);
}
void ReadSpecParameters(TMyFileStream& s, TSpecParameters& p, double Version) {
  s.ReadInteger(p.Spectrum);
  s.ReadExtended(p.Gamma, Version);
  s.ReadExtended(p.WaveHeight, Version);
  s.ReadExtended(p.WavePeriod, Version);
  s.ReadExtended(p.WaterDepth, Version);
  s.ReadExtended(p.GenGammaN, Version);
  s.ReadExtended(p.GenGammaM, Version);
  s.ReadArrayOfArrayOfExtended(p.USerDefinedSpectrum, Version);
}
}  // namespace

void WriteChannelSpecParOverride(TMyFileStream& s, const TSpecParameters2DArray& v) {
  s.WriteInt64(static_cast<std::int64_t>(v.size()));
  for (const TSpecParametersArray& channel : v) {
    s.WriteInt64(static_cast<std::int64_t>(channel.size()));
    for (const TSpecParameters& p : channel) WriteSpecParameters(s, p);
  }
}

void ReadChannelSpecParOverride(TMyFileStream& s, TSpecParameters2DArray& v, double Version) {
  // Each channel takes at least its own 8-byte count, even when it has no spectra, so an outer
  // count of 5 needs 40 bytes left.
  ReadRecordCount64(s, v, 8);
  for (TSpecParametersArray& channel : v) {
    // Inner arrays may differ in length; a count of 3 needs at least 180 bytes left.
    ReadRecordCount64(s, channel, kMinSpec);
    for (TSpecParameters& p : channel) ReadSpecParameters(s, p, Version);
  }
}

// TestSpecPar is not written as a block: its members are mixed with Direction, Spreading and
// others, so WriteSpecParameters cannot replace these lines.
void WriteFileTestParameters(TMyFileStream& s, const TDataFileTestParameters& v) {
  s.WriteString(v.FileName);
  s.WriteString(v.FormatDataFile);
  s.WriteString(v.ExtendedFileFormatInfo);
  s.WriteString(v.SampleTimeStr);
  s.WriteInteger(v.HeadLineNo);
  s.WriteInteger(v.TotalChanNo);
  s.WriteBoolean(v.FirstColumnTime);
  s.WriteInteger(v.TestSpecPar.Spectrum);
  s.WriteInteger(v.SpreadingDist);
  s.WriteExtended(v.TestSpecPar.Gamma);
  s.WriteExtended(v.TestSpecPar.WaveHeight);
  s.WriteExtended(v.TestSpecPar.WavePeriod);
  s.WriteExtended(v.Direction);
  s.WriteExtended(v.Spreading);
  s.WriteExtended(v.TestSpecPar.WaterDepth);
  s.WriteExtended(v.WaterDepthRef);
  s.WriteExtended(v.WAF);
  s.WriteExtended(v.SampleFreq);
  s.WriteExtended(v.LengthScale);
  s.WriteString(v.ProjectTitle);
  s.WriteString(v.TestDescription);
  WriteChannelArray(s, v.Channel);
  WriteChannelSpecParOverride(s, v.ChannelSpecParOverride);
}

void ReadFileTestParameters(TMyFileStream& s, TDataFileTestParameters& v, double Version) {
  s.ReadString(v.FileName, Version);
  s.ReadString(v.FormatDataFile, Version);
  s.ReadString(v.ExtendedFileFormatInfo, Version);
  s.ReadString(v.SampleTimeStr, Version);
  s.ReadInteger(v.HeadLineNo);
  s.ReadInteger(v.TotalChanNo);
  // Both bounds are accepted. The check concerns this number only: Channel is sized by its own
  // stored count further on, and the two are not compared.
  if (v.TotalChanNo < 0 || v.TotalChanNo > kMaxDataFileChannels) {
    s.FormatError("channel count out of range");
  }
  s.ReadBoolean(v.FirstColumnTime);
  s.ReadInteger(v.TestSpecPar.Spectrum);
  s.ReadInteger(v.SpreadingDist);
  s.ReadExtended(v.TestSpecPar.Gamma, Version);
  s.ReadExtended(v.TestSpecPar.WaveHeight, Version);
  s.ReadExtended(v.TestSpecPar.WavePeriod, Version);
  s.ReadExtended(v.Direction, Version);
  s.ReadExtended(v.Spreading, Version);
  s.ReadExtended(v.TestSpecPar.WaterDepth, Version);
  s.ReadExtended(v.WaterDepthRef, Version);
  s.ReadExtended(v.WAF, Version);
  s.ReadExtended(v.SampleFreq, Version);
  s.ReadExtended(v.LengthScale, Version);
  s.ReadString(v.ProjectTitle, Version);
  s.ReadString(v.TestDescription, Version);
  ReadChannelArray(s, v.Channel, Version);
  // Without this test, an older file in a list would have the start of the next file's record
  // taken for an override count.
  if (Version >= kChannelSpecParOverrideVersion) {
    ReadChannelSpecParOverride(s, v.ChannelSpecParOverride, Version);
  }
}

void WriteFilesTestParameters(TMyFileStream& s, const TDynamicVectorDataFileTestParameters& v) {
  s.WriteInt64(static_cast<std::int64_t>(v.size()));
  for (const auto& p : v) WriteFileTestParameters(s, p);
}

void ReadFilesTestParameters(TMyFileStream& s, TDynamicVectorDataFileTestParameters& v,
                             double Version) {
  // A count of 2 needs at least 306 bytes left. Passing does not prove the records complete, as
  // strings and arrays may need more than the minimum.
  ReadRecordCount64(s, v, kMinFileTestParameters);
  for (auto& p : v) ReadFileTestParameters(s, p, Version);
}
