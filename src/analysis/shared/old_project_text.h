#pragma once
// What the readers of older projects of every analysis component share: the version line of a
// text-form project and the calibration text of old files.
#include <string>

// The version of a text-form project: the second line from its 10th character on.
// Raises EFileFormatError when it is no number.
double ReadTextProjectVersion(const std::string& Bytes);

// The calibration text of old files: every ";" becomes "*X;", "*X" is appended and blanks are
// removed ("0.5" -> "0.5*X", "1; 2" -> "1*X;2*X"); "See Details" stays.
std::string ConvertOldCalibrationText(const std::string& Text);
