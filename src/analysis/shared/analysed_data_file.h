#pragma once
// The identity of an analysed data file and how it was read, the block of fields that every
// analysis input record carries (elevations, forces, forces and moments, run-up, reflection,
// directional). Each record holds it as its base; its files keep these fields at the same place
// of each record's layout, the down-sampling fields under their names with the record's suffix.
#include <cstdint>
#include <string>
#include <vector>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/record_fields.h"

struct TAnalysedDataFile {
  std::string FileName;         // full path of the data file
  std::string FormatDataFile;   // the data file's format name
  TDateTime FileCreated = 0.0;  // creation time of the data file when the results were computed
  // last-write time of the data file when the results were computed
  TDateTime FileLastModified = 0.0;
  std::int64_t FileSize = 0;  // size of the data file in bytes when the results were computed
  // coefficient convention applied to foreign KVX data files (0: raw value divided by the
  // magnitude of Range, times RangeVolt; 1: raw value; 2: raw value divided by 1000); 0 for the
  // program's own KVX files
  std::int32_t KVXFormat = 0;
  std::int32_t HeadLineNo = 0;  // number of header lines of the data file
  // number of samples left out at the start of the signal (the reflection analysis: −1 chooses it
  // automatically)
  std::int32_t PointsToSkipStart = 0;
  // number of samples left out at the end of the signal (likewise)
  std::int32_t PointsToSkipEnd = 0;
  // the signal is down-sampled when its sample frequency is above the down-sampling frequency
  bool EnableDownSampling = false;
  double DownSamplingFrequency = 0.0;  // the down-sampling frequency (Hz)
  ChannelArray Channel;                // the channel table of the data file
  double LengthScale = 0.0;  // length scale, prototype length over model length (Froude scaling)
  double SampleFreq = 0.0;   // sample frequency (Hz)
};

// The block's fields in file order, the two down-sampling fields named with DownSamplingSuffix
// ("Forces" gives EnableDownSamplingForces), the others under their own names.
std::vector<TRecordField<TAnalysedDataFile>> AnalysedDataFileFields(
    const std::string& DownSamplingSuffix);
