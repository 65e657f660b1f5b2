#pragma once
// The acquisition log of batch and continuous series: a text file opened for appending and
// closed again for every block of lines, so that it can be read while a series runs. Lines are
// written in Windows-1252 and end with CR LF; writers of every thread pass one mutex.
#include <chrono>
#include <string>
#include <vector>

namespace acquisition_log {

// Appends the lines; false (nothing or part written) when the file cannot be opened or written.
bool AppendLines(const std::string& FileName, const std::vector<std::string>& Lines);

// "yyyy-mm-dd hh:nn:ss" of the local time; the time is left out at exactly midnight.
std::string DateTimeText(std::chrono::system_clock::time_point When);

// One message line: date and time, ": ", the kind word and the text with every CR as a blank
// and every other control character escaped (ControlCharactersEscaped).
// Kind words: "Critical Error: ", "Warning: ", "Information: ".
std::string MessageLine(std::chrono::system_clock::time_point When, const std::string& KindWord,
                        const std::string& Text);

}  // namespace acquisition_log
