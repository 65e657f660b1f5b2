#include "datafiles/zip_archive_writer.h"

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "datafiles/file_utilities.h"
#include "datafiles/zip_members.h"
#include "types/errors.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxTempNameTries = 1000;
constexpr int kMaxExtractedFiles = 1'000'000;

std::string NamePart(const std::string& path) {
  const std::size_t pos = path.find_last_of("/\\");
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

// A name beside Target that no file has yet.
std::string FreeTempName(const std::string& Target) {
  for (int i = 0; i < kMaxTempNameTries; ++i) {
    const std::string name = Target + ".tmp" + std::to_string(i);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(name, ec))) return name;
  }
  throw EFileIOError("Cannot create file " + Target);
}

bool IsRegular(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void WriteZipArchive(const std::string& ArchiveName, const TDynamicVectorString& Files) {
  std::set<std::string> names;
  for (const auto& file : Files) {
    if (!IsRegular(file)) throw EFileIOError("Cannot open file " + file);
    if (!names.insert(NamePart(file)).second) {
      throw EMarelogError("Two files named " + NamePart(file) + " cannot go into " + ArchiveName);
    }
  }
  const std::string temp = FreeTempName(ArchiveName);
  int error = 0;
  zip_t* zip = zip_open(temp.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  if (zip == nullptr) throw EFileIOError("Cannot create file " + ArchiveName);
  for (const auto& file : Files) {
    zip_source_t* source = zip_source_file(zip, file.c_str(), 0, -1);
    if (source == nullptr || zip_file_add(zip, NamePart(file).c_str(), source,
                                          ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      if (source != nullptr) zip_source_free(source);
      zip_discard(zip);
      std::remove(temp.c_str());
      throw EFileIOError("Error writing file " + ArchiveName);
    }
  }
  if (zip_close(zip) != 0) {
    zip_discard(zip);
    std::remove(temp.c_str());
    throw EFileIOError("Error writing file " + ArchiveName);
  }
  std::error_code ec;
  fs::rename(temp, ArchiveName, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw EFileIOError("Error writing file " + ArchiveName);
  }
}

void CopyFileReplacing(const std::string& Source, const std::string& Target) {
  if (!IsRegular(Source)) throw EFileIOError("Cannot open file " + Source);
  const std::string temp = FreeTempName(Target);
  std::error_code ec;
  fs::copy_file(Source, temp, fs::copy_options::none, ec);
  if (!ec) fs::rename(temp, Target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw EFileIOError("Cannot copy file " + Source + " to " + Target);
  }
}

void ExtractWholeArchive(const std::string& ArchiveName, const std::string& Folder,
                         const TMainSettings& Settings, TDynamicVectorString& Written,
                         const std::function<void(const std::string&)>& RefuseTarget) {
  std::string tempFolder, local, error;
  ExtractZipMember(ArchiveName + "\\*", tempFolder, local, Settings, &error);
  struct stat st {};
  if (tempFolder.empty() || ::lstat(tempFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw EFileIOError("Cannot extract the zip archive " + ArchiveName +
                       (error.empty() ? std::string() : ": " + error));
  }
  struct TRemove {
    std::string folder;
    ~TRemove() { DeleteFolderTree(folder); }
  } remove{tempFolder};

  // The extraction made only folders and regular files; links are not followed.
  TDynamicVectorString relative;
  std::error_code ec;
  fs::recursive_directory_iterator it(tempFolder, ec), end;
  for (int count = 0; !ec && it != end; it.increment(ec)) {
    if (++count > kMaxExtractedFiles) throw EFileIOError("Too many files in " + ArchiveName);
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
      relative.push_back(fs::relative(it->path(), tempFolder, ec).generic_string());
    }
  }
  if (ec) throw EFileIOError("Cannot extract the zip archive " + ArchiveName);
  std::string folder = Folder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  for (const auto& name : relative) {
    const std::string target = folder + name;
    if (RefuseTarget) RefuseTarget(target);
    fs::create_directories(fs::path(target).parent_path(), ec);
    if (ec) throw EFileIOError("Cannot create folder " + fs::path(target).parent_path().string());
    CopyFileReplacing(tempFolder + "/" + name, target);
    Written.push_back(target);
  }
}
