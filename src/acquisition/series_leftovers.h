#pragma once
// What a program killed during a series (SIGKILL, a power cut) leaves in the series' folder, and
// what the next start of a series there does with it. A file is removed only when this program
// can prove that it made the file and that its writer is gone:
// - a live writer holds each series file it has open with an advisory lock (flock, see
//   HoldSeriesFile); a file that anyone holds, or whose lock cannot be tested, stays;
// - the temporary files of the shared atomic writer carry a name of their own
//   (".<name>.tmpXXXXXX"), are held the same way while they are written, and go when they are
//   older than this process, nobody holds them and they carry the writer's mark;
// - a series file is marked when it is made, once its lock is held, with its own identity (an
//   extended attribute holding its inode number and birth time, types/file_mark.h): a file
//   copied in (its times and attributes kept or not), another user's file, or one that a file
//   system without such attributes holds, carries no mark that matches, so it is not proven ours
//   and stays.
// Files that look like leftovers but are not proven so are named in the log and left as they
// are, as are data sets of a killed series that hold scans (unzipped, unanalysed): their scans
// are the user's.
#include <sys/types.h>

#include <string>
#include <vector>

// Holds the series file open at Fd for its writer: takes the advisory lock that tells a later
// start that a live writer has it (held until the descriptor's file is closed; a lock that a
// series start holds for a moment while it looks at the file is waited for) and then, with Mark,
// marks the file as one that this program made and records. False when the lock is held by
// another: the file is then not marked, and never removed as this program's.
bool HoldSeriesFile(int Fd, bool Mark = true);
// The writer closes the series file at Fd (its test ended, whole or not): a later start no longer
// takes it for a file that a killed writer left. Called before the file is closed.
void ReleaseSeriesFile(int Fd);

// Gives back the blocks that the file open for writing at Fd holds beyond its end, up to
// ReservedEnd (a reserve made with fallocate from the file's start, its size kept; -1: wherever
// it ends), none of its bytes changed: a hole is punched, and where that gives back nothing
// (ext4 punches none beyond a file's end) the file is truncated to its own size, which gives
// back every block beyond its end. The file's times change as a truncation changes them. 0, or
// the errno of the failure.
int GiveBackRoomBeyondEnd(int Fd, off_t ReservedEnd);

struct TSeriesLeftovers {
  std::vector<std::string> Removed;  // full names of the files removed
  std::vector<std::string> Lines;    // what the log is told, one message a line
};

// Looks at what earlier series left in Folder and removes what is proven to be left behind by
// this program: with Kvx the atomic writer's temporary files of KVX headers, with Continuous
// the series' data sets that hold no scan (an ASCII file that is empty or ends with its
// header's closing line, or a KVX header whose every channel declares 0 scans with channel
// files that are empty or missing; the header goes last). With Kvx the log is also told of
// "<header>.XXXXXX" files beside a header (the temporary name of older versions, and as well a
// user's copy) and of series sets that hold scans but were left unfinished: their header
// declares fewer scans than the channel files hold, or, when the series zips (Zip), no archive
// is beside them. With Continuous the log is told as well of text data files with scans that a
// killed writer left, with the scans the header declares and the whole scans the file holds.
// Temporary files of KVX headers not proven this program's are named. Called once the start's
// questions are answered.
TSeriesLeftovers ClearSeriesLeftovers(const std::string& Folder, bool Kvx, bool Continuous,
                                      bool Zip);
