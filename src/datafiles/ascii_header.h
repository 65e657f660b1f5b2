#pragma once
// Headers of the ASCII data file kinds: the program's own header ("Marelog3 ASCII", and the text
// part of its binary files), the first-generation header, catman exports, files whose first data
// line holds the sample frequency, and plain numeric files. Every reader accepts a zip member
// name ("archive\member"); texts come back as UTF-8.
#include <cstdint>
#include <string>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"

// The closing lines of the own header: 58 '-', and "Digital Signal" followed by 44 '-'.
extern const std::string kMarelogAsciiClosingLine;
extern const std::string kMarelogBinaryClosingLine;

// The result of the numeric run scan: it reads at most MaxHeadLines + 11 lines, until 10
// consecutive lines hold the same number of numbers (a run).
struct TNumericRunScan {
  bool RunFound = false;           // a run of 10 lines was found
  std::int32_t LastBreakLine = 0;  // last line that broke a run (0: none)
  std::int32_t LastCount = 0;      // numbers on the last line read
  TDynamicVector FirstValues;      // first number of each line of the current run
  // The first number of the last line read while no run was going on (the run's first line when
  // a run was found); untouched (0) when no such line held a number.
  double SampleFreq = 0.0;
  bool SampleFreqSeen = false;
  // The sample-frequency condition on the first line of the current run: all its numbers equal
  // and positive, and a lone number with at most one decimal.
  bool SampleFreqCandidate = false;
  bool EndsAfterRun = false;  // the file ended right after the lines read
};

// The scan over a local file (no zip member). Tabs always separate numbers; commas too when
// CommaIsSeparator. Raises EFileIOError when the file cannot be read.
TNumericRunScan NumericRunScan(const std::string& LocalFileName, bool CommaIsSeparator,
                               std::int32_t MaxHeadLines);

// The own header. An own header without a closing line leaves ExtendedFileFormatInfo as it was
// (the fields read so far stand). A header with a time column reports FirstColumnTime true and
// describes the time column as channel 1, named "Time".
void ReadMarelogHeader(const std::string& FileName, std::string& ExtendedFileFormatInfo,
                       std::string& SampleTimeStr, std::int32_t& HeadLineNo,
                       std::int32_t& TotalChanNo, std::int32_t& Spectrum,
                       std::int32_t& SpreadingDist, std::int32_t& GammaDataType, double& SampleFreq,
                       double& Gamma, double& WaveHeight, double& WavePeriod, double& Direction,
                       double& Spreading, double& WaterDepth, double& WaterDepthRef, double& WAF,
                       double& LengthScale, std::string& ProjectTitle, std::string& TestDescription,
                       ChannelArray& Channel, bool& FirstColumnTime, const TMainSettings& Settings);
// The same into a file description (the test sea state into TestSpecPar).
void ReadMarelogHeader(const std::string& FileName, TDataFileTestParameters& P,
                       std::int32_t& GammaDataType, const TMainSettings& Settings);

// The first-generation header (7 lines). A header cut short, a sample frequency or a calibration
// factor that is not a number, or more than 65536 offsets raise EFileFormatError
// "Error in file format (line: n)".
void ReadMarelog1AsciiHeader(const std::string& FileName, std::string& ExtendedFileFormatInfo,
                             std::int32_t& HeadLineNo, std::int32_t& TotalChanNo,
                             double& SampleFreq, ChannelArray& Channel, bool& FirstColumnTime,
                             const TMainSettings& Settings);

// The catman export header; Channel is not touched. A sampling interval that is not a positive
// number raises EFileFormatError "Error in file format (line: n)", a channel count that is no
// integer, negative, above kMaxDataFileChannels or more than the file can hold the same.
void ReadCatmanAsciiHeader(const std::string& FileName, std::string& ExtendedFileFormatInfo,
                           std::int32_t& HeadLineNo, std::int32_t& TotalChanNo, double& SampleFreq,
                           ChannelArray& Channel, bool& FirstColumnTime,
                           const TMainSettings& Settings);

// Files whose first data line holds the sample frequency; Channel is emptied.
void ReadAsciiWithSampleFreqHeader(const std::string& FileName, std::string& ExtendedFileFormatInfo,
                                   std::int32_t& HeadLineNo, std::int32_t& TotalChanNo,
                                   double& SampleFreq, ChannelArray& Channel, bool& FirstColumnTime,
                                   const TMainSettings& Settings);

// Plain numeric files; column 1 is time when it rises in equal steps. Channel is emptied.
void ReadAsciiStandardHeader(const std::string& FileName, std::string& ExtendedFileFormatInfo,
                             std::int32_t& HeadLineNo, std::int32_t& TotalChanNo,
                             double& SampleFreq, ChannelArray& Channel, bool& FirstColumnTime,
                             const TMainSettings& Settings);

// Builds the own header: product line, date line with Word ("sampled", "converted",
// "generated"), the test description lines, sample frequency and duration, the time-column mark,
// one section per channel and the closing lines. Lines is replaced.
void MakeMarelogHeaderLines(const std::string& Word, double SampleFreq,
                            std::int32_t NumberOfSamples, bool FirstColumnTime,
                            const TDynamicVectorString& TestDescriptionLines,
                            const ChannelArray& Channel, TDynamicVectorString& Lines);
