#pragma once
// The text header of a KVX/DTX data set: one header file (".kvx" from this program, ".dtx" from
// the other acquisition system, which uses German keywords) beside one 16-bit file per channel.
// Headers are Windows-1252 on disk; texts come back as UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"

// The keyword rule of numeric header lines. A key counts only where the header puts its keys: at
// the start of the line (after blanks and tabs), ignoring case, and not followed by a letter or
// digit. Key1 is tried first, then Key2, then Key3 (empty keys are passed over). With p the
// 1-based position of the key found and L its length, the first 2p + L characters are dropped,
// then everything up to and including the first ']', then leading blanks, tabs and colons; the
// text before the first blank is converted into Value (EMarelogError when it is no number).
// Found tells whether a key was found; without one Value is unchanged.
void ReadKVXKeywordValue(const std::string& Line, const std::string& Key1, const std::string& Key2,
                         const std::string& Key3, double& Value, bool& Found);

// Reads the whole header (a zip member name "archive\member" is allowed) into the outputs; see
// the header file layout written by WriteKVXHeader. Channel is replaced by one entry per channel
// block. Raises EFileFormatError "Error in file format (...)" for a malformed channel block
// (naming the channel) or an invalid "Frequency/Delay" storage rate, EMarelogError for a keyword
// value or channel number that is no number, EFileIOError when the file cannot be read. The
// outputs stay filled as far as the reading came. DeclaredSamples, when given, receives the
// sample count N of each channel block in the order of Channel (-1 where N is no whole number).
void ReadKVXHeader(const std::string& FileName, std::string& ExtendedFileFormatInfo,
                   std::string& SampleTimeStr, std::int32_t& TotalChanNo, std::int32_t& Spectrum,
                   std::int32_t& SpreadingDist, std::int32_t& GammaDataType, double& SampleFreq,
                   double& Gamma, double& WaveHeight, double& WavePeriod, double& Direction,
                   double& Spreading, double& WaterDepth, double& WaterDepthRef, double& WAF,
                   double& LengthScale, std::string& ProjectTitle, std::string& TestDescription,
                   ChannelArray& Channel, const TMainSettings& Settings,
                   std::vector<std::int64_t>* DeclaredSamples = nullptr);
// The same into a file description (the test sea state into TestSpecPar).
void ReadKVXHeader(const std::string& FileName, TDataFileTestParameters& P,
                   std::int32_t& GammaDataType, const TMainSettings& Settings);

// The header text (Windows-1252, CR LF line ends) that WriteKVXHeader writes: version line, date
// line with Verb, HeaderLines, channel count, sampling frequency and period, then four lines per
// channel with N, the raw-count Min, Max, Mean and Zero. Raises EMarelogError when SampleFreq or
// a channel's RangeVolt is not a positive finite number, a channel number is below 1 or appears
// twice, a vector's length differs from Channel's, or a value is NaN. With EmptyLineAfterPeriod
// (the acquisition's header) an empty line follows the sampling period line. The date line
// gives When (local time), or the current time when When is not given, as "hh:mm:ss", or with
// TimeWithMilliseconds (the acquisition's header) as "hh:mm:ss.zzz". The reader takes either.
std::string MakeKVXHeaderText(const std::string& Verb, const TDynamicVectorString& HeaderLines,
                              std::int64_t N, const TDynamicVector& MinValues,
                              const TDynamicVector& MaxValues, const TDynamicVector& MeanValues,
                              const ChannelArray& Channel, double SampleFreq,
                              bool EmptyLineAfterPeriod = false,
                              std::optional<TDateTime> When = std::nullopt,
                              bool TimeWithMilliseconds = false);

// Writes MakeKVXHeaderText to FileName through a temporary file renamed over it.
void WriteKVXHeader(const std::string& FileName, const std::string& Verb,
                    const TDynamicVectorString& HeaderLines, std::int64_t N,
                    const TDynamicVector& MinValues, const TDynamicVector& MaxValues,
                    const TDynamicVector& MeanValues, const ChannelArray& Channel,
                    double SampleFreq);

// round(32768 / RangeVolt * Value), halves to even, clipped to -32768 ... 32767; Clipped tells
// whether it was. Raises EMarelogError for a NaN.
std::int16_t VoltToKVXCount(double Value, double RangeVolt, bool& Clipped);
