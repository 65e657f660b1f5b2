#pragma once
// The channel files of a KVX/DTX data set: one file of 16-bit little-endian counts per channel,
// no header, named from the header file's name without its three extension characters.
#include <atomic>
#include <cstdint>
#include <string>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"

// The name a reader tries first for channel n of the set whose header is HeaderFileName: the
// base followed by the extension's first character and two digits for n <= 99, the bare number
// from 100 on ("test.kvx": "test.k07", "test.k12", "test.123").
std::string KVXChannelFileName(const std::string& HeaderFileName, std::int32_t ChannelNo);
// The fallback: the base followed by the number padded to three digits ("test.007").
std::string KVXChannelFileNamePadded(const std::string& HeaderFileName, std::int32_t ChannelNo);
// The name the writer uses: "K" and two digits (a lower-case "k" when the header's extension
// begins with one, so that the set reads back where letter case matters), from 100 on the number.
std::string KVXChannelFileNameWritten(const std::string& HeaderFileName, std::int32_t ChannelNo);
// The existing channel file of channel n: the first name, the same name in other letter case,
// or the fallback; empty when there is none.
std::string FindKVXChannelFile(const std::string& HeaderFileName, std::int32_t ChannelNo);

// The calibration convention to read a set of the given format name with: 0 for sets written by
// this program ("BinaerGWK16BitMarelog"), the user's setting for other sets.
std::int32_t KVXFormatForDataFile(const std::string& FormatDataFile, const TMainSettings& Settings);

// Reads the channels ChannelNos of a KVX/DTX set (FileName its header; a zip member name is
// allowed, which brings the whole set out of the archive) into Data, one row per requested
// channel. The per-channel vectors are indexed like ChannelNos. Counts are converted by the
// calibration convention KVXFormat (0 volts: count / |Range| * RangeVolt; 1 counts; 2 counts /
// 1000) and calibrated with Scale * (CalibFunctions[k]); the given Offset (volts) is converted
// the same way for SubtractCustomOffset. Counts are signed when |Range| < 65000, else unsigned.
// A channel stored at a lower rate (SkipStoreXXPoints s > 0) holds every (s + 1)-th sample of
// the set's time base; its skips are counted in the set's samples and its row holds
// ceiling(N / (s + 1)) values, or N values when the set is down-sampled (SkipEveryXXPoints + 1
// must then be a multiple of s + 1).
// Progress runs from 0 to 1; Stop is polled between blocks and returns with a partial result.
// Failures set Error and raise: "Skip points not valid", "Binary file does not exist for
// channel " + number, the total-data-number message, the calibration message, EFileFormatError
// for a negative storage rate or a Range of 0 under convention 0. A channel file that ends
// before the samples its size promised sets Error and returns without an exception. A channel
// file shorter than the sample count its header declares is read as far as it goes; Warning,
// when given, then tells for each such channel how many samples are missing (empty otherwise).
void ReadKVXSamples(const std::string& FileName, std::int32_t PointsToSkipStart,
                    std::int32_t PointsToSkipEnd, std::int32_t SkipEveryXXPoints,
                    std::int32_t MaxPoints, const TDynamicVectorInteger& ChannelNos,
                    const TDynamicVectorInteger& SkipStoreXXPoints,
                    const TDynamicVectorString& CalibFunctions, const TDynamicVectorInteger& Ranges,
                    const TDynamicVector& RangeVolts, std::int32_t KVXFormat, bool RemoveMean,
                    bool SubtractCustomOffset, TDynamicVector& Offset, double Scale,
                    std::int32_t& N, TDynamicMatrix& Data, std::atomic<double>& Progress,
                    bool& Error, const std::atomic<bool>& Stop, const TMainSettings& Settings,
                    std::string* Warning = nullptr);

// The missing-samples warning of ReadKVXSamples as sentences for a result's comments (empty for
// an empty warning).
std::string MissingSamplesComment(const std::string& Warning);

// Writes a complete set: the header (WriteKVXHeader's layout, with Verb and HeaderLines) and one
// channel file per row of Data, row k belonging to Channel[k] (its ChannelNo names the file, its
// RangeVolt scales the counts, round(32768 / RangeVolt * v)). Values beyond the 16-bit range are
// stored as -32768 or 32767 and set Clipped. Every file is written beside its target and renamed
// over it only when the whole set has been written; a file that cannot be written raises
// EFileIOError and replaces nothing. Raises EMarelogError for no rows, rows of different or zero
// length, a row count other than Channel's, a NaN value, or an invalid channel (see
// MakeKVXHeaderText). Progress reaches 1 with the last value of the last row.
void WriteKVXDataFile(const std::string& FileName, const std::string& Verb, double SampleFreq,
                      const TDynamicVectorString& HeaderLines, const ChannelArray& Channel,
                      const TDynamicMatrix& Data, bool& Clipped, std::atomic<double>& Progress);
