#pragma once
// The channel files of a KVX/DTX data set: one file of 16-bit little-endian counts per channel,
// no header, named from the header file's name without its three extension characters.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/sample_read.h"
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
// The channel files WriteKVXDataFile writes beside the header HeaderFileName for the channels
// ChannelNos, in their order: what a writer of the set checks before it writes anything.
std::vector<std::string> KVXChannelFileNamesWritten(const std::string& HeaderFileName,
                                                    const TDynamicVectorInteger& ChannelNos);
// Whether the name FileName could be a channel file of the set whose header is HeaderFileName
// (both as spelled, or both resolved): the same folder and the header's base, then the
// extension's first character or "K" (as the writer names them) and two digits, or three digits
// or more; the base and the letter in any letter case, as a reader that finds a name in other
// letter case takes it.
bool IsKVXChannelFileName(const std::string& HeaderFileName, const std::string& FileName);
// The existing channel file of channel n: the first name, the same name in other letter case,
// or the fallback; empty when there is none.
std::string FindKVXChannelFile(const std::string& HeaderFileName, std::int32_t ChannelNo);

// The calibration convention to read a set of the given format name with: 0 for sets written by
// this program ("BinaerGWK16BitMarelog"), the user's setting for other sets.
std::int32_t KVXFormatForDataFile(const std::string& FormatDataFile, const TMainSettings& Settings);

// What a KVX read needs besides the request: for each entry of ChannelNos the channel's storage
// rate and input range, and the set's calibration convention.
struct TKVXReadOptions {
  TDynamicVectorInteger SkipStoreXXPoints;  // set samples skipped after each one stored
  TDynamicVectorInteger Ranges;             // counts of the full range; unsigned from 65000 on
  TDynamicVector RangeVolts;                // the full input range, volts
  std::int32_t KVXFormat = 0;               // counts to values: 0 volts, 1 counts, 2 counts / 1000
  bool CheckDeclaredSamples = false;        // compare each channel file with the header's count
};

// The options for ChannelNos from the set's channel table Channel (the first record of each
// number) under convention KVXFormat. A number the table lacks gets Range 0, RangeVolt 10 and
// SkipStoreXXPoints 0.
TKVXReadOptions KVXReadOptions(const ChannelArray& Channel, const TDynamicVectorInteger& ChannelNos,
                               std::int32_t KVXFormat);
// The first of ChannelNos that Channel lacks, if any.
std::optional<std::int32_t> ChannelMissingFromTable(const ChannelArray& Channel,
                                                    const TDynamicVectorInteger& ChannelNos);

// Reads the channels ChannelNos of a KVX/DTX set (FileName its header; a zip member name is
// allowed, which brings the whole set out of the archive) into Result.Data, one row per requested
// channel. The per-channel vectors of Options are indexed like ChannelNos. Counts are converted
// by the calibration convention KVXFormat (0 volts: count / |Range| * RangeVolt; 1 counts; 2
// counts / 1000) and calibrated with Scale * (CalibFunctions[k]); the given Offset (volts) is
// converted the same way for SubtractCustomOffset. Counts are signed when |Range| < 65000, else
// unsigned. HeadLineNo is not used. A channel stored at a lower rate (SkipStoreXXPoints s > 0)
// holds every (s + 1)-th sample of the set's time base; its skips are counted in the set's samples
// and its row holds ceiling(N / (s + 1)) values, or N values when the set is down-sampled
// (SkipEveryXXPoints + 1 must then be a multiple of s + 1).
// Progress runs from 0 to 1; Stop is polled between blocks and returns with a partial result.
// Failures set Result.Error and raise: "Skip points not valid", "Binary file does not exist for
// channel " + number, the total-data-number message, the calibration message, EFileFormatError
// for a negative storage rate or a Range of 0 under convention 0. A channel file that ends
// before the samples its size promised sets Error and returns without an exception. A channel
// file shorter than the sample count its header declares is read as far as it goes; with
// CheckDeclaredSamples, Result.Warning then tells for each such channel how many samples are
// missing (it is emptied first in any case).
void ReadKVXSamples(const TSampleReadRequest& Request, const TKVXReadOptions& Options,
                    TSampleReadResult& Result, std::atomic<double>& Progress,
                    const std::atomic<bool>& Stop);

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
