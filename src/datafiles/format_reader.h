#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "datafiles/sample_read.h"
#include "types/data_file_records.h"

// Reads Request's channels from a data file of format FormatDataFile: "ASCII", "Binary" or a KVX
// set ("BinaerGWK16Bit..."), whose channel table Channel gives each channel's storage rate and
// range under the calibration convention KVXFormat; a KVX channel file shorter than its header
// declares is told in Result.Warning. Raises EMarelogError "Channel <no> is not in the channel
// table of the data file" for a KVX channel the table lacks and "Unknown data file format <f>"
// for any other format; the readers' own failures pass through.
void ReadSamplesOfFormat(const std::string& FormatDataFile, const TSampleReadRequest& Request,
                         const ChannelArray& Channel, std::int32_t KVXFormat,
                         TSampleReadResult& Result, std::atomic<double>& Progress,
                         const std::atomic<bool>& Stop);
