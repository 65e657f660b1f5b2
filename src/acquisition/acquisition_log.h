#pragma once
// The acquisition log of batch and continuous series: a text file opened for appending and
// closed again for every block of lines, so that it can be read while a series runs. Lines are
// written in Windows-1252 and end with CR LF; writers of every thread pass one mutex.
//
// A line that cannot be written (the log cannot be opened: a descriptor limit, a full disk, a
// folder made read-only) is kept in memory and written, in its order, before the lines of the next
// append to the same log that succeeds; a series without end keeps the latest lines (about 1 MB
// per log) and, once the log opens again, says how many were dropped.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace acquisition_log {

enum class TOnFailure {
  Keep,  // what cannot be written now is written at the next append that succeeds
  Drop,  // nothing is kept (a header whose failure refuses what it heads)
};

// Appends the lines after the ones kept for the file; true when both are in the file, false when
// the file cannot be opened or written (then the lines are kept as OnFailure says).
bool AppendLines(const std::string& FileName, const std::vector<std::string>& Lines,
                 TOnFailure OnFailure = TOnFailure::Keep);

// The number of lines kept for the file that are not in it yet.
std::size_t KeptLines(const std::string& FileName);

// "yyyy-mm-dd hh:nn:ss" of the local time; the time is left out at exactly midnight.
std::string DateTimeText(std::chrono::system_clock::time_point When);

// One message line: date and time, ": ", the kind word and the text with every CR as a blank
// and every other control character escaped (ControlCharactersEscaped).
// Kind words: "Critical Error: ", "Warning: ", "Information: ".
std::string MessageLine(std::chrono::system_clock::time_point When, const std::string& KindWord,
                        const std::string& Text);

}  // namespace acquisition_log
