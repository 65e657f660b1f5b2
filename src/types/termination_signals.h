#pragma once
// The termination signals of the program (SIGTERM, SIGINT, SIGHUP: a logout, `kill`, a service
// stop, Ctrl+C). Their handler only writes the signal's number into a pipe, which is all that is
// safe in a handler; the program reads the pipe in its event loop (a socket notifier on ReadFd)
// and ends what runs in an orderly way: an acquisition stops as by Stop Sampling, its files and
// log are finished, and the program ends.
#include <cstdint>

namespace termination_signals {

// Installs the handlers (again after RestoreDefaults; the pipe is made once). The read end of the
// pipe, or -1 when the pipe cannot be made (the signals then keep their default action).
int Install();
// The read end of the pipe, -1 before Install.
int ReadFd();
// The next signal taken from the pipe without waiting; 0 when none is waiting.
int Take();
// The signals' default actions again; the pipe stays.
void RestoreDefaults();
// Ends the process at once with the default action of Signal (used when a second signal comes
// while the first one's orderly end is under way).
[[noreturn]] void EndNow(int Signal);
// The program's orderly end for Signal is under way: nothing new starts (an acquisition, the
// automatic start of a project). A signal taken during the start-up, while a box's own event loop
// runs, is kept here for the start-up to end on. 0 clears it (tests).
void NoteEnding(int Signal);
// The signal whose orderly end is under way; 0 when none.
int Ending();

}  // namespace termination_signals
