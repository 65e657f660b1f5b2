/*
 * Picks the reader by the format name and passes request, result, progress and stop flag through
 * to it, after checking a KVX request against the channel table.
 */
#include "datafiles/format_reader.h"

#include "datafiles/ascii_samples.h"
#include "datafiles/binary_data_file.h"
#include "datafiles/kvx_channel_files.h"
#include "types/errors.h"
#include "types/number_text.h"

void ReadSamplesOfFormat(const std::string& FormatDataFile, const TSampleReadRequest& Request,
                         const ChannelArray& Channel, std::int32_t KVXFormat,
                         TSampleReadResult& Result, std::atomic<double>& Progress,
                         const std::atomic<bool>& Stop) {
  if (FormatDataFile == "ASCII") {
    ReadAsciiSamples(Request, Result, Progress, Stop);
  } else if (FormatDataFile == "Binary") {
    ReadBinarySamples(Request, Result, Progress, Stop);
  } else if (FormatDataFile.rfind("BinaerGWK16Bit", 0) == 0) {
    // Comes before the options are built from the same table and channel numbers, so a channel
    // without an entry ends in this message.
    if (const auto no = ChannelMissingFromTable(Channel, Request.ChannelNos)) {
      throw EMarelogError("Channel " + IntToStr(*no) +
                          " is not in the channel table of the data file");
    }
    TKVXReadOptions options = KVXReadOptions(Channel, Request.ChannelNos, KVXFormat);
    // Set for every KVX read made here, whatever KVXReadOptions returned.
    options.CheckDeclaredSamples = true;
    ReadKVXSamples(Request, options, Result, Progress, Stop);
  } else {
    throw EMarelogError("Unknown data file format " + FormatDataFile);
  }
}
