#pragma once
// What a program killed during a series (SIGKILL, a power cut) leaves in the series' folder, and
// its removal at the next start of a series there: the temporary files of KVX header rewrites,
// and the data files of a continuous series that were made ahead of their first scan and never
// got one. Only files older than this process are touched: no writer of this process, nor one
// of a program started later, can have made them.
#include <string>
#include <vector>

// The temporary files of KVX header rewrites in Folder: those of the shared atomic writer, and
// "<header>.XXXXXX" (six letters or digits) beside an existing header "<header>" that the
// header rewrite of older versions made.
std::vector<std::string> StaleKVXHeaderTemporaries(const std::string& Folder);

// The data sets of a continuous series in Folder (named "yymmdd-hhnnss.dat" or ".KVX", or with
// "_2", "_3" ... before the extension) that hold no scan: an ASCII file that is empty or ends
// with its header's closing line, or a KVX header whose every channel declares 0 scans with
// channel files that are empty or missing. For a KVX set the header comes last, after its
// channel files.
std::vector<std::string> EmptySeriesDataFiles(const std::string& Folder);

// Removes the files of both lists (KVX temporaries only when Kvx) and returns the names
// removed.
std::vector<std::string> RemoveSeriesLeftovers(const std::string& Folder, bool Kvx,
                                               bool Continuous);
