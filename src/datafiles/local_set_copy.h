#pragma once
// Interim: the local file a reader opens for a data file name (a zip member is extracted with
// every member of its base name into a temporary folder removed when the object goes).
#include <string>

#include "datafiles/file_utilities.h"
#include "datafiles/zip_members.h"

class TLocalDataFile {
 public:
  TLocalDataFile(const std::string& FileName, bool WholeSet, const TMainSettings& Settings) {
    localFileName_ = FileName;
    std::string archive, member;
    SplitZipMemberName(FileName, archive, member);
    if (archive.empty()) return;
    std::string mask = member;
    if (WholeSet) {
      const std::size_t dot = member.find_last_of('.');
      if (dot != std::string::npos) mask = member.substr(0, dot);
      mask += ".*";
    }
    std::string local;
    ExtractZipMember(archive + "\\" + mask, tempFolder_, local, Settings);
    if (!tempFolder_.empty()) localFileName_ = tempFolder_ + "/" + member;
  }
  ~TLocalDataFile() {
    if (!tempFolder_.empty()) DeleteFolderTree(tempFolder_);
  }
  TLocalDataFile(const TLocalDataFile&) = delete;
  TLocalDataFile& operator=(const TLocalDataFile&) = delete;
  const std::string& LocalFileName() const { return localFileName_; }

 private:
  std::string tempFolder_;
  std::string localFileName_;
};
