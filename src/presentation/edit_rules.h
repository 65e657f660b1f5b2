#pragma once
// The rules behind the numeric and calibration edits of every window: the widgets hand over the
// edit's text, get back the text the edit must show and the warning to show (empty: accepted).
#include <cstdint>
#include <functional>
#include <string>

// Warning shown for an entry (empty when the entry is accepted), and the text the edit shows
// after the check (the rules may rewrite it, for example ',' to '.').
struct TEditCheck {
  std::string Text;
  std::string Message;
  bool Accepted() const { return Message.empty(); }
};

// Checks a calibration function in X; returns an empty text when it is valid, otherwise the
// reason.
using TCalibFunctionCheck = std::function<std::string(const std::string& expression)>;

// The checker of calibration functions used by the edits. By default (and after registering an
// empty function) it is ValidateCalibFunction of the calibration layer; tests may register
// their own.
void SetCalibFunctionChecker(TCalibFunctionCheck checker);
std::string CheckCalibFunction(const std::string& expression);

extern const char* const kSeeDetails;          // "See Details"
extern const char* const kNotValidFloat;       // "Not a valid floating point"
extern const char* const kMustBeInteger;       // "Must be an integer"
extern const char* const kCalibFunctionError;  // "Error in entered calibration function"

// Two carriage returns: a line break and an empty line in a message box.
inline const char* const kTwoReturns = "\r\r";

std::string ReplaceCommas(std::string text);
std::string RemoveBlanks(const std::string& text);
std::string UpperCaseAscii(std::string text);

// Text to number as the edits read it: the grammar of typed numbers (TryTypedStrToFloat with '.'
// only, TryStrToInt): finite values within double's range only.
bool TryEntryToFloat(const std::string& text, double& value);
bool TryEntryToInt(const std::string& text, std::int32_t& value);

TEditCheck CheckFloatEditText(const std::string& text, bool AllowAutomatic, bool CheckMin,
                              bool CheckMax, bool MinInclusive, bool MaxInclusive, double Min,
                              double Max);
TEditCheck CheckIntegerEditText(const std::string& text, bool AllowAutomatic, bool CheckMin,
                                bool CheckMax, bool MinInclusive, bool MaxInclusive,
                                std::int32_t Min, std::int32_t Max);
// Blanks removed, ',' to '.', then the checker; the message carries the checker's reason.
TEditCheck CheckCalibrationEditText(const std::string& text, const TCalibFunctionCheck& check);
