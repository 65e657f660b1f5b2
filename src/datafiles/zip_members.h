#pragma once
// Data files kept inside zip archives. Such a file is named by the archive's path, a backslash
// and the member's name ("/data/run7.zip\run7.dat"); readers extract the member into a fresh
// temporary folder, read the copy and remove the folder with DeleteFolderTree.
#include <string>

#include "types/dynamic_arrays.h"
#include "types/main_settings.h"

// The archive part (before the last backslash) and the member part (after it) of a name. A name
// without a backslash has an empty archive part and is all member.
void SplitZipMemberName(const std::string& FileName, std::string& Archive, std::string& Member);

// True when FileName names a readable zip archive.
bool IsZipArchive(const std::string& FileName);

// True when FileName is an existing file, or its archive part is a zip archive (the member itself
// is not looked for).
bool FileOrZipMemberExists(const std::string& FileName);

// Extracts the members of the archive part of FileName that its member part means into a new
// folder made with mkdtemp inside the temporary folder (Settings.TempDir, or the system's). A mask
// with '*' and '?' means every member it matches without regard to letter case; a name means the
// member of exactly that name, else the one member whose name differs only in letter case. On
// success TempFolder is that folder and LocalFileName the folder + "/" + member part (spelled as
// the archive stores it when only the letter case differs). When anything fails - FileName is a
// plain file, the archive is unreadable, a matching member has an unsafe name (absolute, "..", a
// drive letter, a backslash path that climbs out) or is a link, or the archive holds two members
// of that name (or, for a name no member has exactly, of names differing only in letter case)
// with different sizes or checksums - no folder is left behind, TempFolder is empty
// or names the removed folder, and LocalFileName is FileName itself. No member is copied beyond
// its declared size, and none whose declared size exceeds the free space of the temporary
// folder; such a failure, two different members of that name and a write failure are told in
// words in *Error (empty otherwise).
void ExtractZipMember(const std::string& FileName, std::string& TempFolder,
                      std::string& LocalFileName, const TMainSettings& Settings,
                      std::string* Error = nullptr);

// The path of an extracted member inside TempFolder: TempFolder + "/" + Member, or the stored
// spelling of a file there whose name differs from Member only in letter case.
std::string ExtractedMemberPath(const std::string& TempFolder, const std::string& Member);

// The local file that a reader opens for a data file name: the name itself, or the copy of a
// zip member (with WholeSet, every member of the same base name and any extension is extracted
// with it, so that a set of files that belong together comes out together). The extraction
// folder is removed when the object goes, on every way out of the reader. A member of a readable
// archive that cannot be copied for its size or a write failure raises EFileIOError with the
// reason; other failures leave the plain name, on which the reader fails with its own message.
class TLocalDataFile {
 public:
  TLocalDataFile(const std::string& FileName, bool WholeSet, const TMainSettings& Settings);
  ~TLocalDataFile();
  TLocalDataFile(const TLocalDataFile&) = delete;
  TLocalDataFile& operator=(const TLocalDataFile&) = delete;
  const std::string& LocalFileName() const { return localFileName_; }
  const std::string& TempFolder() const { return tempFolder_; }

 private:
  std::string tempFolder_;
  std::string localFileName_;
};

// Replaces List with the members at the top level of the archive that match one of the
// blank-separated masks of Patterns (archives among them are not expanded), each once, in the
// archive's order (a name stored twice is listed once). Only the archive's central directory is
// read: nothing is extracted. An unreadable archive, or a matching member with an unsafe name or a
// link, gives an empty list. The list holds member names; callers use their file-name part.
void ListDataFilesInZip(const std::string& ZipFileName, const std::string& Patterns,
                        TDynamicVectorString& List, const TMainSettings& Settings);

// Appends the entries of one folder that match the blank-separated masks of Patterns, mask after
// mask, each entry once (at the first mask it matches) and never "." or "..". A matching zip
// archive is expanded into its matching members ("folder/archive.zip\member"); with IncludeZip
// every archive is expanded.
void FindDataFilesInDirectory(const std::string& Directory, const std::string& Patterns,
                              bool IncludeZip, TDynamicVectorString& List,
                              const TMainSettings& Settings);

// The same for a folder and, recursively, all its subfolders (a folder's own files first), down
// to 64 levels below Directory: the subfolders found at that depth are not entered and go to
// NotEntered, when given. Links to folders are not followed.
void FindDataFilesInDirectoryTree(const std::string& Directory, const std::string& Patterns,
                                  bool IncludeZip, TDynamicVectorString& List,
                                  const TMainSettings& Settings,
                                  TDynamicVectorString* NotEntered = nullptr);

// The sentence that names the folders the tree search did not enter; empty when it entered all.
std::string FolderTreeNotEnteredText(const TDynamicVectorString& NotEntered);

// File-mask matching as the data-file searches use it: '*' any run, '?' one character, ASCII
// letters without regard to case; a mask ending in ".*" also matches a name without a dot.
bool MatchesFileMask(const std::string& Name, const std::string& Mask);

// The temporary folder that zip extraction works in, with a trailing '/'.
std::string ZipTempDir(const TMainSettings& Settings);
