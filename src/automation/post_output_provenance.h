#pragma once
// What the post analyses wrote themselves, and only that, a project that nobody confirmed may
// replace. Each file a step writes carries a mark of its own once it is complete (an extended
// attribute holding the file's stamp: device, inode, size, modification time to the nanosecond,
// birth time where the file system keeps one, and the user whose run wrote it;
// types/file_mark.h); where the file system keeps no user attributes, the program records the
// file's device, inode, size and modification time instead (SetPostOutputRecordFile). Any change
// since makes the file the user's: bytes appended, a file copied over it, the mark carried onto
// another file. A mark of an older version (the identity alone) proves nothing, so such a file is
// refused as a user's. Another user's file is never this user's output.
#include <cstddef>
#include <string>

// The mark of a file that the post analyses wrote: set by the runner on every file a step writes
// (tables, reports, data files), before it replaces its target.
inline constexpr const char* kPostOutputMarkName = "user.marelog3.output";

// Marks the complete file open at Fd (after its last write; a rename keeps what the mark holds)
// as written by the post analyses of this user: the mark of its stamp, or, where the file system
// keeps no user attributes, its entry in the record of outputs.
void MarkPostOutput(int Fd);
// Whether the regular file at Path (not followed if it is a link) was written by this user's post
// analyses and is unchanged since: it belongs to the user, and its mark holds its stamp as it is
// now, or the record (while nobody else can write it) holds its device, inode, size and
// modification time.
bool WrittenByPostAnalyses(const std::string& Path);
// The same of the entry Name of the open folder DirFd.
bool WrittenByPostAnalyses(int DirFd, const std::string& Name);
// Whether the regular file at Path is read-only for this process: it may not write it (root: it
// has no write bit at all), so it is meant to be kept as it is.
bool ReadOnlyFile(const std::string& Path);
// The same of the entry Name of the open folder DirFd.
bool ReadOnlyFile(int DirFd, const std::string& Name);

// The record of outputs where marks cannot be kept, in the program's own data folder; empty:
// none (outputs on such file systems are then never proven the post analyses'). It holds at most
// Size files, the latest, and is written through a temporary file. It counts, and is written,
// only while it and every folder above it belong to the user or root and can be written by
// neither group nor others (the rule for the programs that steps run); a new record and its new
// folders are made for the user alone.
inline constexpr std::size_t kPostOutputRecordSize = 4096;
void SetPostOutputRecordFile(const std::string& File, std::size_t Size = kPostOutputRecordSize);
std::string PostOutputRecordFile();
