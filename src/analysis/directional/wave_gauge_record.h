#pragma once
// The gauge set-up of directional analysis: the gauges of one array with their channel, measured
// quantity, position and calibration, and its stream form, which the projects and the gauge
// set-up file share.
#include <cstdint>
#include <string>
#include <vector>

#include "types/project_stream.h"

// One gauge of a directional gauge array.
struct WaveGaugeRecord {
  std::int32_t ChannelNo = 0;
  std::int32_t GaugeType = 0;  // 0 eta, 1 pd, 2 u, 3 v, 4 w
  double XCoord = 0.0;
  double YCoord = 0.0;
  double ZCoord = 0.0;
  std::string CalibFunction;
};
using WaveGaugeRecordArray = std::vector<WaveGaugeRecord>;
using WaveGaugeArray = std::vector<WaveGaugeRecordArray>;

void CopyWaveGaugeRecordArray(const WaveGaugeRecordArray& Source, WaveGaugeRecordArray& Dest);

// Exact comparison, field by field in declaration order: lengths first, Doubles with == (a NaN
// equals nothing, -0.0 equals 0.0), strings code unit by code unit.
bool CompareWaveGaugeRecordArray(const WaveGaugeRecordArray& A, const WaveGaugeRecordArray& B);

// "eta", "pd", "u", "v", "w" for 0..4, otherwise empty.
std::string GaugeTypeToStr(std::int32_t GaugeType);

// The version from which a gauge holds its type and its z coordinate.
inline constexpr double kGaugeTypeAndZVersion = 3.64;

// One gauge set-up (the name follows the program's naming of these operations): an Int32 count,
// then per gauge its channel, type, x, y, z and calibration. Files older than kGaugeTypeAndZVersion
// hold neither type nor z; the reader gives them 0.
void WriteWaveGaugeRecord(TMyFileStream& s, const WaveGaugeRecordArray& v);
void ReadWaveGaugeRecord(TMyFileStream& s, WaveGaugeRecordArray& v, double Version);
void WriteWaveGaugeArray(TMyFileStream& s, const WaveGaugeArray& v);
void ReadWaveGaugeArray(TMyFileStream& s, WaveGaugeArray& v, double Version);
