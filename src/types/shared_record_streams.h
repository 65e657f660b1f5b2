#pragma once
// The project stream form of the shared records: channel tables, target spectra, data file
// descriptions and file lists. Every reader takes the file's version and gives fields that older
// files lack their documented value. Counts are checked against the bytes left before anything is
// sized.
#include "types/data_file_records.h"
#include "types/project_stream.h"

// Versions from which a field is present.
inline constexpr double kChannelRangeVoltVersion = 3.721;
inline constexpr double kChannelZCoordVersion = 3.666;
inline constexpr double kChannelSkipPointsVersion = 3.53;
inline constexpr double kCurrentChannelTableVersion = 2.78;  // older files: ReadOldChannelArray
inline constexpr double kChannelSpecParOverrideVersion = 3.857;

void WriteChannelArray(TMyFileStream& s, const ChannelArray& v);
void ReadChannelArray(TMyFileStream& s, ChannelArray& v, double Version);
// The table of files older than 2.78: a calibration factor f instead of the expression, which
// becomes "f*X"; RangeVolt 10.0, ZCoord 0.
void ReadOldChannelArray(TMyFileStream& s, ChannelArray& v, double Version);

void WriteChannelSpecParOverride(TMyFileStream& s, const TSpecParameters2DArray& v);
void ReadChannelSpecParOverride(TMyFileStream& s, TSpecParameters2DArray& v, double Version);

// GenGammaN, GenGammaM and USerDefinedSpectrum of TestSpecPar are not stored; the reader leaves
// them as they were.
void WriteFileTestParameters(TMyFileStream& s, const TDataFileTestParameters& v);
// A channel count outside 0 ... kMaxDataFileChannels raises EFileFormatError.
void ReadFileTestParameters(TMyFileStream& s, TDataFileTestParameters& v, double Version);
void WriteFilesTestParameters(TMyFileStream& s, const TDynamicVectorDataFileTestParameters& v);
void ReadFilesTestParameters(TMyFileStream& s, TDynamicVectorDataFileTestParameters& v,
                             double Version);

// Reads the record count of a record array and sizes `v` to it (existing elements keep their
// values, new ones are value-initialised), after checking that `minBytesEach` bytes per record
// can follow.
template <typename T>
void ReadRecordCount64(TMyFileStream& s, std::vector<T>& v, std::int64_t minBytesEach) {
  v.resize(static_cast<std::size_t>(s.ReadCount64(minBytesEach)));
}
template <typename T>
void ReadRecordCount32(TMyFileStream& s, std::vector<T>& v, std::int64_t minBytesEach) {
  v.resize(static_cast<std::size_t>(s.ReadCount32(minBytesEach)));
}
