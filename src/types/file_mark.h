#pragma once
// The mark of a file this program made: an extended attribute that holds the identity of the
// file it was set on (its inode number and, where the file system keeps it, its birth time). A
// copy of the file (cp -a and rsync -aX keep the attribute, with or without its times) is another
// file with another identity, so its mark does not match; a file system without user attributes
// keeps no mark, and its files are never proven this program's.
// A file is marked only while its writer holds its advisory lock (flock, HoldAndMarkFile): a
// marked file that nobody holds is one whose writer has closed it or is gone.
#include <fcntl.h>

#include <string>

#include "types/test_hook.h"

// The attribute's name; the series data files of every earlier version carry it under this name.
inline constexpr const char* kFileMarkName = "user.marelog3.series";

// Whether Name (a link not followed; relative names from the folder DirFd, by default the current
// one) still names the open file Fd: the same device and inode.
bool NameStandsFor(int Fd, const char* Name, int DirFd = AT_FDCWD);

// The identity of the open file Fd ("" when it cannot be had).
std::string FileIdentity(int Fd);

// Sets the attribute Name of the open file Fd to the file's identity; false where it cannot be
// set (a file system without user attributes).
bool SetIdentityAttribute(int Fd, const char* Name = kFileMarkName);
// Whether the open file Fd carries the attribute Name holding its own identity.
bool HasIdentityAttribute(int Fd, const char* Name = kFileMarkName);
// Takes the attribute Name off the open file Fd (nothing when it has none).
void RemoveIdentityAttribute(int Fd, const char* Name = kFileMarkName);

// The stamp of the open file Fd as its writer leaves it complete: its device and inode, its size,
// its modification time to the nanosecond, its birth time where the file system keeps one, and
// the user the process runs as ("" when it cannot be had). Bytes written to the file, a file
// copied over it, another file under the same inode number (a file deleted and restored), the
// stamp carried onto another file, or another user's process: each gives another stamp. Setting
// the attribute and renaming the file keep it.
std::string FileStamp(int Fd);
// Sets the attribute Name of the open file Fd to the file's stamp; false where it cannot be set.
bool SetStampAttribute(int Fd, const char* Name);
// Whether the open file Fd carries the attribute Name holding the stamp it has now for this
// process, and belongs to the user the process runs as: a file that this user's process stamped
// and nobody changed since. An attribute of another form (the identity alone, as older versions
// set it) proves nothing.
bool HasOwnStampAttribute(int Fd, const char* Name);

// Whether the open file Fd is this program's own and this user's: it carries the mark of its own
// identity and belongs to the user the process runs as. Only such a file may be removed without
// the user's word; a file made by another user never is.
bool FileProvenOurs(int Fd);

// Takes the exclusive advisory lock of the open file Fd for its writer, held until the file's
// last descriptor of this open is closed. A lock that another holds for a moment (a series start
// testing the file) is tried again for about a second. Only once the lock is held, and with
// Mark, is the file marked. False when the lock could not be taken: the file is then not marked,
// and so never removable as this program's leftover.
bool HoldAndMarkFile(int Fd, bool Mark = true);

// For tests: called with the descriptor each time HoldAndMarkFile finds the lock held by another,
// before it waits to try again, so that a test can end the other's hold at that moment.
TTestHook<void(int Fd)>& FileLockBusyTestHook();
