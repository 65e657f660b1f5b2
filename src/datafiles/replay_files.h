#pragma once
// The binary replay files of the Sorvex wave generation software: a text part between a start
// and an end mark, then the binary part of the binary data files (divisor word, channel count,
// float records), three channels per paddle.
#include <cstdint>
#include <string>

#include "types/data_file_records.h"
#include "types/main_settings.h"

// "Sea State Parameters" and 50 '=', "Digital Signal" and 56 '='.
extern const std::string kSorvexReplayStartMark;
extern const std::string kSorvexReplayEndMark;

// Reads the description of a replay file (a zip member name is allowed). A first line other
// than the start mark leaves every output unchanged. Otherwise HeadLineNo counts the text lines
// to the end mark, SampleFreq is the "SampleFreq=" value (0 without one) divided by the divisor
// word, and Channel gets one entry per channel ("Paddle 1 paddle position", "Paddle 1 eta
// nearfield", "Paddle 1 eta farfield", "Paddle 2 ..."), each calibrated "X". A file that ends
// before its binary part leaves ExtendedFileFormatInfo, TotalChanNo and Channel unchanged.
// Raises EMarelogError for a "SampleFreq=" value that is no number, EFileFormatError for a
// divisor of 0 or a file that ends inside the two words, EFileIOError when it cannot be read.
void ReadSorvexReplayHeader(const std::string& FileName, std::string& ExtendedFileFormatInfo,
                            std::int32_t& HeadLineNo, std::int32_t& TotalChanNo, double& SampleFreq,
                            ChannelArray& Channel, bool& FirstColumnTime,
                            const TMainSettings& Settings);
