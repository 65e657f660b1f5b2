/*
 * Reads the header of a binary replay file: text lines between two marks, followed by a frequency
 * divisor and a channel count as binary words. A first pass over the text picks up the sample
 * frequency and counts the lines; a second skips that many to reach the binary part. A file that
 * does not open with the start mark leaves the outputs untouched.
 */
#include "datafiles/replay_files.h"

#include "datafiles/binary_file_stream.h"
#include "datafiles/zip_members.h"
#include "types/errors.h"
#include "types/number_text.h"

// Both marks are 70 characters long (20 + 50 and 14 + 56) and must match a whole line exactly.
const std::string kSorvexReplayStartMark = "Sea State Parameters" + std::string(50, '=');
const std::string kSorvexReplayEndMark = "Digital Signal" + std::string(56, '=');

void ReadSorvexReplayHeader(const std::string& FileName, std::string& ExtendedFileFormatInfo,
                            std::int32_t& HeadLineNo, std::int32_t& TotalChanNo, double& SampleFreq,
                            ChannelArray& Channel, bool& FirstColumnTime,
                            const TMainSettings& Settings) {
  // Declared before the reader and so destroyed after it: an extracted temporary folder is deleted
  // only once the reader is gone.
  const TLocalDataFile local(FileName, false, Settings);
  TBinaryFileReader file(local.LocalFileName());
  std::string line;
  if (!file.ReadLine(line, kSorvexReplayStartMark.size() + 1) || line != kSorvexReplayStartMark) {
    return;
  }
  SampleFreq = 0.0;
  // Starts at 1 for the start mark just read, and the end mark is counted too: three lines between
  // them give 5.
  HeadLineNo = 1;
  // Each pass consumes a line, so the loop ends with the file.
  while (file.ReadLine(line)) {
    if (HeadLineNo == INT32_MAX) throw EFileFormatError("Error in file format (too many lines)");
    ++HeadLineNo;
    if (line.compare(0, 11, "SampleFreq=") == 0) SampleFreq = StrToFloat(line.substr(11));
    if (line == kSorvexReplayEndMark) break;
  }
  // The binary part starts after HeadLineNo lines ended by LF.
  file.Seek(0);
  for (std::int32_t i = 0; i < HeadLineNo; ++i) {
    if (!file.SkipLine()) return;
  }
  std::uint16_t divisor = 0, channels = 0;
  if (!file.ReadWord(divisor) || !file.ReadWord(channels)) {
    throw EFileFormatError("Error in file format (the file ends before the channel count)");
  }
  if (divisor == 0) throw EFileFormatError("Error in file format (sample frequency divisor 0)");
  TotalChanNo = channels;
  // A header frequency of 100 with divisor 4 gives 25.
  SampleFreq /= divisor;
  FirstColumnTime = false;
  ExtendedFileFormatInfo = "Sorvex Binary Replay File";
  static const char* const kKinds[] = {" paddle position", " eta nearfield", " eta farfield"};
  ChannelArray table(channels);
  for (std::int32_t i = 1; i <= channels; ++i) {
    ChannelRecord& c = table[static_cast<std::size_t>(i - 1)];
    c.ChannelNo = i;
    // Three consecutive channels share a paddle: channel 5 gives 4 / 3 + 1 = 2 and 4 % 3 = 1,
    // hence "Paddle 2 eta nearfield".
    c.ChannelName = "Paddle " + IntToStr((i - 1) / 3 + 1) + kKinds[(i - 1) % 3];
    c.CalibFunction = "X";
  }
  Channel = std::move(table);
}
