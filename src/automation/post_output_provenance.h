#pragma once
// What the post analyses wrote themselves carries a mark of its own (an extended attribute that
// holds the file's identity, types/file_mark.h); where the file system keeps no user attributes,
// the program records the file's device, inode, size and modification time instead
// (SetPostOutputRecordFile). Only such a file may a project that nobody confirmed replace.
#include <cstddef>
#include <string>

// The mark of a file that the post analyses wrote: set by the runner on every file a step writes
// (tables, reports, data files), before it replaces its target.
inline constexpr const char* kPostOutputMarkName = "user.marelog3.output";

// Marks the complete file open at Fd as written by the post analyses: the mark of its identity,
// or, where the file system keeps no user attributes, its entry in the record of outputs.
void MarkPostOutput(int Fd);
// Whether the regular file at Path (not followed if it is a link) was written by the post
// analyses and is unchanged since: its mark holds its own identity, or the record holds its
// device, inode, size and modification time.
bool WrittenByPostAnalyses(const std::string& Path);
// Whether the regular file at Path is read-only for this process: it may not write it (root: it
// has no write bit at all), so it is meant to be kept as it is.
bool ReadOnlyFile(const std::string& Path);

// The record of outputs where marks cannot be kept, in the program's own data folder; empty:
// none (outputs on such file systems are then never proven the post analyses'). It holds at most
// Size files, the latest, and is written through a temporary file.
inline constexpr std::size_t kPostOutputRecordSize = 4096;
void SetPostOutputRecordFile(const std::string& File, std::size_t Size = kPostOutputRecordSize);
std::string PostOutputRecordFile();
