#pragma once
// Small services of the data-file layer: file size and time stamps, removal of temporary folder
// trees, vector extremes and means, sorting of string lists.
#include <cstdint>
#include <string>

#include "types/dynamic_arrays.h"

// Size of a regular file in bytes; -1 when it cannot be opened for reading (missing, no
// permission, not a regular file).
std::int64_t GetFileSizeByName(const std::string& FileName);

// The file's birth, last access and last write times in UTC as TDateTime. Where the file system
// keeps no birth time, the last write time stands in for it. True only when all three were
// obtained; after a failure the outputs are unchanged.
bool GetFileDateTimes(const std::string& FileName, TDateTime& Created, TDateTime& LastAccess,
                      TDateTime& LastWrite);

// Removes everything inside Folder and Folder itself. Symbolic links are removed as links and
// never followed; a Folder that is itself a link loses only the link. Failures are ignored and
// the result is always true. Works on full paths only (no change of the current folder).
bool DeleteFolderTree(const std::string& Folder);

// Arithmetic mean, largest and smallest element. Raise EMarelogError for an empty vector.
// MaxOfVector / MinOfVector keep the first element unless a later one compares greater
// (smaller), so a leading NaN stays.
double MeanOfVector(const TDynamicVector& V);
double MaxOfVector(const TDynamicVector& V);
double MinOfVector(const TDynamicVector& V);

// Sorts the strings ascending by character codes (case-sensitive).
void SortStringList(TDynamicVectorString& Strings);
