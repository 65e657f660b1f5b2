#pragma once
// One edit that stands for a setting of every data file: applying a typed value to all files,
// and choosing what the edit shows for the files' lists ("See Details" when they differ).
#include <cstdint>
#include <string>

#include "presentation/edit_rules.h"
#include "types/dynamic_arrays.h"

// Each Apply* returns the text the edit shows afterwards and the warning (empty: accepted).
// A refused entry changes no file's value. The store must hold FileCount entries (rows longer
// than Column for the column forms); a shorter store raises EMarelogError before anything is
// written.
TEditCheck ApplyFloatTextToFiles(const std::string& text, std::int32_t FileCount,
                                 TDynamicVector& Values);
TEditCheck ApplyFloatTextToFilesColumn(const std::string& text, std::int32_t FileCount,
                                       TDynamicMatrix& Values, std::int32_t Column);
TEditCheck ApplyIntegerTextToFiles(const std::string& text, std::int32_t FileCount,
                                   TDynamicVectorInteger& Values);
TEditCheck ApplyIntegerTextToFilesColumn(const std::string& text, std::int32_t FileCount,
                                         TDynamicMatrixInteger& Values, std::int32_t Column);
// The text is checked as typed (blanks and commas stay); an empty `check` uses the registered
// checker.
TEditCheck ApplyCalibrationTextToFiles(const std::string& text, std::int32_t FileCount,
                                       TDynamicVectorString& CalibFunctions,
                                       const TCalibFunctionCheck& check = {});
TEditCheck ApplyCalibrationTextToFilesColumn(const std::string& text, std::int32_t FileCount,
                                             TDynamicMatrixString& CalibFunctions,
                                             std::int32_t Column,
                                             const TCalibFunctionCheck& check = {});

// What an edit shows for per-file lists: empty (no file, or empty lists), the common single
// value, the first file's entries joined by ";", or "See Details" when the lists differ.
std::string ShowFloatListsText(const TDynamicMatrix& Values);
std::string ShowIntegerListsText(const TDynamicMatrixInteger& Values);
std::string ShowStringListsText(const TDynamicMatrixString& Values);
