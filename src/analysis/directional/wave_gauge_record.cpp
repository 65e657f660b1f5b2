/*
 * Copies, compares and stores wave gauge setups. The stream format is nested: an array holds a
 * count and its setups, and each setup holds a count and its gauges. Readers and writers must
 * therefore keep the same field order.
 */
#include "analysis/directional/wave_gauge_record.h"

namespace {

// Channel, type and three coordinates at 8 bytes each; the calibration string adds its length.
constexpr std::int64_t kMinGaugeBytes = 4 + 8 + 8 + 8;

// Coordinates are compared exactly, without a tolerance.
bool SameGaugeFields(const WaveGaugeRecord& a, const WaveGaugeRecord& b) {
  return a.ChannelNo == b.ChannelNo && a.GaugeType == b.GaugeType && a.XCoord == b.XCoord &&
         a.YCoord == b.YCoord && a.ZCoord == b.ZCoord && a.CalibFunction == b.CalibFunction;
}

}  // namespace

void CopyWaveGaugeRecordArray(const WaveGaugeRecordArray& Source, WaveGaugeRecordArray& Dest) {
  if (&Source != &Dest) Dest = Source;
}

// Order counts: the same gauges in another sequence are unequal, while two empty arrays are equal.
bool CompareWaveGaugeRecordArray(const WaveGaugeRecordArray& A, const WaveGaugeRecordArray& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    if (!SameGaugeFields(A[i], B[i])) return false;
  }
  return true;
}

// An unknown type gives an empty text, not an error.
std::string GaugeTypeToStr(std::int32_t GaugeType) {
  switch (GaugeType) {
    case 0:
      return "eta";
    case 1:
      return "pd";
    case 2:
      return "u";
    case 3:
      return "v";
    case 4:
      return "w";
    default:
      return "";
  }
}

// Type and Z are written unconditionally, so the data must be read back with a Version of at least
// kGaugeTypeAndZVersion.
void WriteWaveGaugeRecord(TMyFileStream& s, const WaveGaugeRecordArray& v) {
  s.WriteInteger(static_cast<std::int32_t>(v.size()));
  for (const WaveGaugeRecord& g : v) {
    s.WriteInteger(g.ChannelNo);
    s.WriteInteger(g.GaugeType);
    s.WriteExtended(g.XCoord);
    s.WriteExtended(g.YCoord);
    s.WriteExtended(g.ZCoord);
    s.WriteString(g.CalibFunction);
  }
}

void ReadWaveGaugeRecord(TMyFileStream& s, WaveGaugeRecordArray& v, double Version) {
  v.resize(static_cast<std::size_t>(s.ReadCount32(kMinGaugeBytes)));
  for (WaveGaugeRecord& g : v) {
    s.ReadInteger(g.ChannelNo);
    if (Version >= kGaugeTypeAndZVersion) {
      s.ReadInteger(g.GaugeType);
    } else {
      // Older data has no type and counts as 0, "eta". The explicit reset matters because resize
      // keeps old elements of a reused array.
      g.GaugeType = 0;
    }
    s.ReadExtended(g.XCoord, Version);
    s.ReadExtended(g.YCoord, Version);
    if (Version >= kGaugeTypeAndZVersion) {
      s.ReadExtended(g.ZCoord, Version);
    } else {
      g.ZCoord = 0.0;
    }
    s.ReadString(g.CalibFunction, Version);
  }
}

void WriteWaveGaugeArray(TMyFileStream& s, const WaveGaugeArray& v) {
  s.WriteInteger(static_cast<std::int32_t>(v.size()));
  for (const auto& setup : v) WriteWaveGaugeRecord(s, setup);
}

void ReadWaveGaugeArray(TMyFileStream& s, WaveGaugeArray& v, double Version) {
  // Even an empty setup takes 4 bytes, its own count.
  v.resize(static_cast<std::size_t>(s.ReadCount32(4)));
  for (auto& setup : v) ReadWaveGaugeRecord(s, setup, Version);
}
