#pragma once
// Writing zip archives of data files, and copying files so that a failure never leaves a
// half-written target.
#include <functional>
#include <string>

#include "types/dynamic_arrays.h"
#include "types/main_settings.h"

// Writes a new archive ArchiveName holding the given files, each stored (deflated) under its
// file name without folders. The archive is built under a temporary name beside the target and
// renamed over it when complete, so an existing file of that name is replaced only by a whole
// archive. Raises EFileIOError when a file cannot be read or the archive cannot be written, and
// EMarelogError when two files would get the same member name.
void WriteZipArchive(const std::string& ArchiveName, const TDynamicVectorString& Files);

// Copies Source to Target through a temporary file beside Target, renamed over it when complete.
// Raises EFileIOError on failure (Target then as it was).
void CopyFileReplacing(const std::string& Source, const std::string& Target);

// Extracts every member of a zip archive into Folder (which must exist), keeping the members'
// folder paths. The members are first extracted into a fresh temporary folder with the checks of
// the zip members (absolute names, "..", drive letters and links refuse the whole archive), then
// copied into Folder. Written receives the full names of the files written. Raises EFileIOError
// when the archive cannot be extracted or a file cannot be written; RefuseTarget, when given, is
// asked for each target first and raises to refuse it.
void ExtractWholeArchive(const std::string& ArchiveName, const std::string& Folder,
                         const TMainSettings& Settings, TDynamicVectorString& Written,
                         const std::function<void(const std::string&)>& RefuseTarget = {});
