#pragma once
// The acquisition log of batch and continuous series: a text file opened for appending and
// closed again for every block of lines, so that it can be read while a series runs. Lines are
// written in Windows-1252 and end with CR LF.
//
// Each log has a writer thread of its own, which does every open and write of the file; threads
// that log hand their lines over and wait for their outcome at most kWriteWait (none once a write
// has hung longer), so that a stalled log folder holds up no thread and no shutdown.
//
// A line that cannot be written (the log cannot be opened: a descriptor limit, a full disk, a
// folder made read-only, a folder away) is kept in memory and written, in its order, before the
// lines of the next append to the same log that succeeds, or by a later try without an append
// (WriteLeftBehind, and WriteLeftBehindBeforeExit at the program's end); a series without end
// keeps the latest lines (about 1 MB per log) and, once the log opens again, says how many were
// dropped. A line cut short in the
// file (a full disk) is completed by the next write when nothing came after it, and otherwise
// ended with a line break and written again whole.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "types/test_hook.h"

namespace acquisition_log {

enum class TOnFailure {
  Keep,  // what cannot be written now is written at the next append that succeeds
  Drop,  // nothing is kept (a header whose failure refuses what it heads)
};

// How long an append waits for its lines to be in the file.
inline constexpr std::chrono::milliseconds kWriteWait{1000};
// The lines kept for a log that cannot be written: the oldest whole lines go once they pass
// kKeptBytes by a quarter, so that a long failure trims now and then, not at every line.
inline constexpr std::size_t kKeptBytes = std::size_t{1} << 20;

// Appends the lines after the ones kept for the file; true when both are in the file, false when
// the file cannot be opened or written or its write has not ended within kWriteWait (then the
// lines are kept as OnFailure says; a write in work still puts them in the file). On false, Why
// (when given) gets the reason: the system's error of the open or the write ("the log file
// /data/a.log cannot be opened: Permission denied"), that the log's folder is gone or now on
// another disk, or that the write has not ended in time. Ticket (when given) gets the append's
// number, which no other append of any log has (0 for none), for LeftOut.
bool AppendLines(const std::string& FileName, const std::vector<std::string>& Lines,
                 TOnFailure OnFailure = TOnFailure::Keep, std::string* Why = nullptr,
                 std::uint64_t* Ticket = nullptr);

// The lines of the append Ticket of the file are not (all) in it now: they are kept, or were
// dropped since the log's series started. False once they are written, and for ticket 0.
bool LeftOut(const std::string& FileName, std::uint64_t Ticket);

// The number of lines given for the file that are not in it yet: those kept, and those dropped
// that the log has not yet been told of.
std::size_t KeptLines(const std::string& FileName);
// The lines given for the file that are not in it and that no append waits for any more: those
// of appends whose wait ended before a write put them in (a log that cannot be written, a write
// that did not end in time), and those dropped that the log has not yet been told of. The lines
// of an append whose caller still waits are on their way and not counted.
std::size_t LinesLeftBehind(const std::string& FileName);
// Asks for one more write of the lines left behind for the file (LinesLeftBehind), without
// waiting for it: they go in where the log's folder is back, or whatever kept them out is over.
// Such a write makes no folder. Nothing happens while none are left behind.
void WriteLeftBehind(const std::string& FileName);
// The program ends: one more write of every log's lines left behind, waited for at most Wait
// (a write that hangs is not waited for longer); the logs that still lack lines, with how many
// and why.
struct TLeftBehindLog {
  std::string FileName;
  std::size_t Lines = 0;
  std::string Reason;
};
std::vector<TLeftBehindLog> WriteLeftBehindBeforeExit(std::chrono::milliseconds Wait);
// Why the lines kept for the file are not in it (the latest failed write's reason, as AppendLines
// gives it); "" when none are kept.
std::string KeptLinesReason(const std::string& FileName);

// A series starts that writes the log FileName: the log's folder as it is now is the series'
// (where there is none yet, the first write makes it), whatever folder an earlier series wrote
// to. Later writes of the series neither make that folder again nor write into another that
// stands at its path on another file system (a disk mounted on it, or the folder beneath a disk
// that was unmounted): their lines are kept as for a log that cannot be opened, and written once
// the folder is back; lines still kept from an earlier series are written with the first lines
// of this one.
void NewSeries(const std::string& FileName);

// The write of the log's bytes, ::write while none is set (tests put a full disk in its place).
using TWriteHook = TTestHook<ssize_t(int Fd, const void* Bytes, std::size_t Count)>;
using TWriteFunction = TWriteHook::TFunction;
TWriteHook& WriteFunction();

// "yyyy-mm-dd hh:nn:ss" of the local time; the time is left out at exactly midnight.
std::string DateTimeText(std::chrono::system_clock::time_point When);

// One message line: date and time, ": ", the kind word and the text with every CR as a blank
// and every other control character escaped (ControlCharactersEscaped).
// Kind words: "Critical Error: ", "Warning: ", "Information: ".
std::string MessageLine(std::chrono::system_clock::time_point When, const std::string& KindWord,
                        const std::string& Text);

}  // namespace acquisition_log
