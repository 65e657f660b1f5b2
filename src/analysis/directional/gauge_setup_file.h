#pragma once
// Gauge set-up files (G3D): one gauge array as text, one gauge per line (channel, two-digit type,
// x, y, z+h, calibration function), CR LF between lines and none after the last. The load goes
// into a copy of the data files' gauge arrays and is applied only when the whole file was read.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/directional/wave_gauge_record.h"
#include "types/data_file_records.h"

// The six cell texts of one gauge row of the set-up window's list.
struct TGaugeSetupCells {
  std::string Channel, Type, X, Y, Z, CalibFunction;
};

// The text of a file: each field but the last padded with blanks to 7 characters and followed by
// one blank; the type is the first two characters of its cell.
std::string GaugeSetupFileText(const std::vector<TGaugeSetupCells>& Rows);
// Writes the text atomically (temporary file, then rename). Raises EFileIOError.
void WriteGaugeSetupFile(const std::string& FileName, const std::vector<TGaugeSetupCells>& Rows);

// The text of the format error.
inline constexpr const char* kGaugeSetupFormatError =
    "Error in file format.\rIf file is of old format add gauge type and z-coordinate";

// Reads the gauges of a file's text, free-form: channel and type whole numbers, x, y, z+h reals
// ('.' separator, optional exponent), the calibration function the rest of the line with blanks
// removed, commas turned into points and "*X" appended when it holds no X. Trailing blanks and
// blank lines add no gauge. Raises EFileFormatError with kGaugeSetupFormatError.
WaveGaugeRecordArray ParseGaugeSetupText(const std::string& Text);

// What the load needs of one data file.
struct TGaugeSetupTarget {
  std::string FileName;  // full name, for the skip report
  std::int32_t TotalChanNo = 0;
  bool FirstColumnTime = false;
  ChannelArray Channel;
};

struct TGaugeSetupLoadResult {
  std::string SkipReport;           // lines joined by "\r"; empty when every gauge was taken
  bool MissingCalibration = false;  // a data file without channel table gave 1.0*X
};

// Applies the gauges to the chosen data files (Chosen: indexes into Targets and Arrays): their
// arrays are replaced; gauges a file cannot carry go into the skip report. With CalibFromFile
// false the calibration functions come from the data files' channel tables.
TGaugeSetupLoadResult ApplyGaugeSetup(const WaveGaugeRecordArray& Gauges,
                                      const std::vector<TGaugeSetupTarget>& Targets,
                                      const std::vector<std::size_t>& Chosen, bool CalibFromFile,
                                      WaveGaugeArray& Arrays);

// Reads a file and, only when it reads completely, applies it to Arrays. Raises EFileIOError
// when it cannot be read and EFileFormatError on a format error; Arrays is unchanged then.
TGaugeSetupLoadResult LoadGaugeSetupFile(const std::string& FileName,
                                         const std::vector<TGaugeSetupTarget>& Targets,
                                         const std::vector<std::size_t>& Chosen, bool CalibFromFile,
                                         WaveGaugeArray& Arrays);
