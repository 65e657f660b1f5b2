#pragma once
// Finding data files again after they were moved: every name whose file is to be relocated gets
// the new folder followed by its own file part, provided a file of that name exists there.
#include <cstdint>
#include <functional>
#include <string>

#include "types/dynamic_arrays.h"

enum class TRelocateScope : std::int32_t {
  ThisFileOnly = 0,     // "Apply to this file only"
  AllMissingFiles = 1,  // "Apply to all missing files"
  AllFiles = 2,         // "Apply to all files"
};

// The file part of a name: the text after its last '/' or '\' (so a zip member's own name).
std::string FileNamePartOf(const std::string& FileName);

// The candidate of a name in the new folder: NewDirectory with a trailing '/' added when it ends
// in neither '/' nor '\', followed by the file part of FileName.
std::string RelocationCandidate(const std::string& NewDirectory, const std::string& FileName);

// NewList := a copy of OldList in which the entries of Scope are replaced by their candidates
// (FileNo: the missing file that opened the question). True when every needed candidate exists
// as a plain file (FileExists); otherwise false with MissingFilePart naming the first candidate's
// file part that does not, and NewList as far as it got. FileNo outside the list fails with an
// empty MissingFilePart.
bool RelocateMovedFiles(const TDynamicVectorString& OldList, std::int32_t FileNo,
                        const std::string& NewDirectory, TRelocateScope Scope,
                        TDynamicVectorString& NewList, std::string& MissingFilePart,
                        const std::function<bool(const std::string&)>& FileExists);

// The plain-file test of the relocation (a regular file; zip member names never exist).
bool RelocationFileExists(const std::string& FileName);

// The message for a candidate that does not exist.
std::string RelocationMissingMessage(const std::string& FilePart, const std::string& Directory);
