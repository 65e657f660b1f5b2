/*
 * Rebuilds a list of data file names after a move by joining the new folder to each name's own
 * file part. RelocateMovedFiles works on names only: it asks FileExists what is present and moves
 * nothing on disk. Its return value must be checked before NewList is used, since a failure can
 * leave the list partly replaced.
 */
#include "datafiles/relocate_files.h"

#include <sys/stat.h>

std::string FileNamePartOf(const std::string& FileName) {
  const std::size_t pos = FileName.find_last_of("/\\");
  return pos == std::string::npos ? FileName : FileName.substr(pos + 1);
}

std::string RelocationCandidate(const std::string& NewDirectory, const std::string& FileName) {
  std::string dir = NewDirectory;
  // The test for an empty name comes first because back() needs at least one character; an empty
  // directory therefore yields "/a.dat" for "a.dat".
  if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) dir += '/';
  return dir + FileNamePartOf(FileName);
}

bool RelocationFileExists(const std::string& FileName) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file passes while a folder does not.
  return !FileName.empty() && ::stat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RelocateMovedFiles(const TDynamicVectorString& OldList, std::int32_t FileNo,
                        const std::string& NewDirectory, TRelocateScope Scope,
                        TDynamicVectorString& NewList, std::string& MissingFilePart,
                        const std::function<bool(const std::string&)>& FileExists) {
  NewList = OldList;
  MissingFilePart.clear();
  const auto replace = [&](std::size_t i) {
    const std::string candidate = RelocationCandidate(NewDirectory, OldList[i]);
    if (!FileExists(candidate)) {
      MissingFilePart = FileNamePartOf(OldList[i]);
      return false;
    }
    NewList[i] = candidate;
    return true;
  };
  switch (Scope) {
    case TRelocateScope::ThisFileOnly:
      if (FileNo < 0 || static_cast<std::size_t>(FileNo) >= OldList.size()) return false;
      return replace(static_cast<std::size_t>(FileNo));
    case TRelocateScope::AllMissingFiles:
      for (std::size_t i = 0; i < OldList.size(); ++i) {
        // An entry still found under its old name is kept without looking up its candidate, so the
        // new folder need not contain it.
        if (FileExists(OldList[i])) continue;
        if (!replace(i)) return false;
      }
      return true;
    case TRelocateScope::AllFiles:
      for (std::size_t i = 0; i < OldList.size(); ++i) {
        if (!replace(i)) return false;
      }
      return true;
  }
  // Reached only when Scope holds a number that is none of the enumerators.
  return false;
}

std::string RelocationMissingMessage(const std::string& FilePart, const std::string& Directory) {
  return "The file " + FilePart + " does not exist in the specified directory: " + Directory;
}
