#pragma once
// Rules for the names of files that the user types: the bare-name check that file-name fields
// apply, and the user's temporary folder.
#include <string>

// False when the name without extension is empty or ".", when it holds one of " * / : < > ? \ |,
// or when it has 3 or 4 characters and begins with CON, COM, LPT, NUL, PRN or AUX (any case).
// The caller passes the bare file name without folders.
bool IsValidFileName(const std::string& fileName);

// The user's temporary folder with a trailing separator (Settings.TempDir when set, else the
// system's).
std::string GetTempDir();

// Why a name the user gave as an input file is none: empty for a regular file (a link to one
// included), else the words that follow the name in a message: "does not exist", "is a folder,
// not a file", "is a named pipe (FIFO), not a file", "is a device, not a file", "is a socket,
// not a file", "is a symbolic link that loops", "is a symbolic link to a missing file",
// "cannot be reached: permission denied".
std::string WhyNotARegularFile(const std::string& name);
