#pragma once
// The description of the Data File Conversion window's inputs: each file's format, header and
// test description, read in one pass over the sorted input list.
#include <cstdint>
#include <functional>
#include <string>

#include "datafiles/conversion_project.h"
#include "types/data_file_records.h"
#include "types/main_settings.h"
#include "types/user_prompt.h"

// Describes one data file as the recognition does, keeping also the meaning of the test's Gamma
// (GammaDataType, -1 when the header has none). False when the file is of no supported kind
// (P.FormatDataFile then empty). Errors of the header readers pass to the caller.
bool DescribeConversionInput(const std::string& FileName, TDataFileTestParameters& P,
                             std::int32_t& GammaDataType, const TMainSettings& Settings);

enum class TFindInputsResult {
  Described,    // every input described
  Unsupported,  // a file of no supported kind (or an archive without data file): list dropped
  ReaderError,  // a header reader failed: the inputs before it stay described
};

// Sorts S.FileNames (by character codes), sets NoDataFiles and sizes the per-file vectors, then
// describes each file in order: an archive is replaced by its first registered member (an
// archive without one is reported as holding no data file), each name goes to AddRecentFile, and
// Describe fills the file's entries. An unsupported file shows "File format not supported: " + its
// name and empties the list; a reader error shows its message. Describe defaults to
// DescribeConversionInput.
TFindInputsResult FindConversionInputs(
    TDataFileConversionState& S, const TMainSettings& Settings, TUserPrompt& Prompt,
    const std::function<void(const std::string&)>& AddRecentFile,
    const std::function<bool(const std::string&, TDataFileTestParameters&, std::int32_t&)>&
        Describe = {});

// The text of the input edit: the one name, or the count followed by " files selected".
std::string InputEditText(const TDataFileConversionState& S, const std::string& DialogFileName);

// The default output folder: the name cut after its last separator, followed by "Output/"; a
// name without a folder gives "Output/" in the current folder.
std::string DefaultOutputFolder(const std::string& FirstFileName);
