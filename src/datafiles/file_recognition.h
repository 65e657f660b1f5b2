#pragma once
// Which kind of data file a file is, decided from its content alone, and the description of the
// file that the kind's header reader fills.
#include <cstdint>
#include <string>

#include "types/data_file_records.h"
#include "types/main_settings.h"

// The nine answers, in a fixed order of tests: a KVX/DTX header ends the tests, so does an own
// binary header; IsAscii sums up the ASCII kinds (or, when none of them, the plain numeric
// test). A zip member name ("archive\member") is examined through a temporary copy; a member
// name whose archive cannot be read gives every answer false. A plain file that cannot be
// opened raises EFileIOError.
void DetectDataFileFormat(const std::string& FileName, bool& IsMarelog1Ascii, bool& IsMarelogAscii,
                          bool& IsMarelogBinary, bool& IsCatmanAscii, bool& IsAsciiWithSampleFreq,
                          bool& IsAscii, bool& IsKVX, bool& IsKVXByMarelog, bool& IsSorvexReplay,
                          const TMainSettings& Settings);

// The single tests, each on a readable local file. The line tests read the first MiB of the file
// only, the numeric run scans at most ASCIIMaxHeadLines + 11 lines: recognising a file of any
// size reads a bounded prefix of it.
// Within the first 30 lines: a channel-count line ("Anzahl Kanaele " or "Number of Channels "),
// a sampling-frequency line ("Frequenz " or "Sampling Frequency ") and a "N/Min/Max/Mean/Zero"
// line. IsKVXByMarelog: line 1 is "Marelog 2" or "Marelog 3" followed by a number.
void IsKVXHeaderFile(const std::string& FileName, bool& IsKVX, bool& IsKVXByMarelog);
// Line 1 begins "Marelog 2", "Marelog 3" or "Sorvex 7"; binary when it contains "Binary".
void CheckMarelogHeaderTag(const std::string& FileName, bool& IsAscii, bool& IsBinary);
bool IsMarelog1AsciiFile(const std::string& FileName);
bool IsCatmanAsciiFile(const std::string& FileName);
// The numeric run scan with tabs as separators, whose run's first line holds the sample
// frequency (all values equal and positive; a lone value with at most one decimal).
bool IsAsciiWithSampleFreqFile(const std::string& FileName, const TMainSettings& Settings);
// Line 1 is the replay start mark and a later line within the first MiB the end mark.
bool IsSorvexReplayFile(const std::string& FileName);
// The numeric run scan with tabs and commas as separators; at least one line after the run.
bool IsPlainAsciiFile(const std::string& FileName, const TMainSettings& Settings);

// Clears TestParameters, keeps FileName as given, decides the kind and reads its header. A file
// that no test recognises gets TotalChanNo 0 and an empty FormatDataFile. Errors of the header
// readers pass to the caller.
void FindFileFormat(const std::string& FileName, TDataFileTestParameters& TestParameters,
                    const TMainSettings& Settings);
// The same, also giving the quantity that the target spectrum's Gamma holds (-1 when the header
// has none); returns whether any test recognised the file.
bool FindFileFormat(const std::string& FileName, TDataFileTestParameters& TestParameters,
                    std::int32_t& GammaDataType, const TMainSettings& Settings);
