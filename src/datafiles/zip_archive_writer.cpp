/*
 * Packs files into a zip archive, copies single files and unpacks whole archives. Each of the
 * three prepares its data away from the target and sends it through CopyInto into a
 * TAtomicFileWriter, whose Commit comes last, so an exception on the way leaves the target as it
 * was. Packing stages the archive in a private folder, while unpacking goes through a temporary
 * folder and then CopyFileReplacing for each file. Small guard structs delete these folders on
 * return and on exceptions.
 */
#include "datafiles/zip_archive_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "datafiles/file_utilities.h"
#include "datafiles/zip_members.h"
#include "types/atomic_file.h"
#include "types/errors.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxExtractedFiles = 1'000'000;

// Cuts at either separator, so "a/b\c.dat" gives "c.dat".
std::string NamePart(const std::string& path) {
  const std::size_t pos = path.find_last_of("/\\");
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Appends the bytes of the file Source to Writer.
void CopyInto(const std::string& Source, TAtomicFileWriter& Writer) {
  // Closes the descriptor on exceptions too, including one thrown by Writer.Write.
  struct TFd {
    int fd;
    ~TFd() {
      if (fd >= 0) ::close(fd);
    }
  } in{::open(Source.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) throw EFileIOError("Cannot open file " + Source + ": " + std::strerror(errno));
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
    // A signal that interrupts the read before data came is no error; the read is repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EFileIOError("Error reading file " + Source + ": " + std::strerror(errno));
    if (got == 0) return;
    Writer.Write(buffer.data(), static_cast<std::size_t>(got));
  }
}

// stat follows links, so a link to a regular file passes. FIFOs and devices do not, as reading
// them could block or never end.
bool IsRegular(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void WriteZipArchive(const std::string& ArchiveName, const TDynamicVectorString& Files) {
  // Every file is checked before anything is created, so a missing file or a doubled name leaves
  // nothing to clean up. Names are compared with letter case: "A.dat" and "a.dat" may both go in.
  std::set<std::string> names;
  for (const auto& file : Files) {
    if (!IsRegular(file)) throw EFileIOError("Cannot open file " + file);
    if (!names.insert(NamePart(file)).second) {
      throw EMarelogError("Two files named " + NamePart(file) + " cannot go into " + ArchiveName);
    }
  }
  // libzip writes the archive into a folder of this writer's own beside the target (mkdtemp: a
  // name no one can foresee, open to this user only); the finished archive goes to the target
  // through the atomic writer, as every file of the program.
  fs::path folder = fs::path(ArchiveName).parent_path();
  if (folder.empty()) folder = ".";
  std::string stage = (folder / ".zipXXXXXX").string();
  // mkdtemp replaces the six X in place, so from here on stage holds the name of the folder made.
  if (::mkdtemp(stage.data()) == nullptr)
    throw EFileIOError("Cannot create file " + ArchiveName + ": " + std::strerror(errno));
  struct TRemove {
    std::string folder;
    ~TRemove() { DeleteFolderTree(folder); }
  } remove{stage};
  const std::string staged = stage + "/archive.zip";
  int error = 0;
  zip_t* zip = zip_open(staged.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  if (zip == nullptr) throw EFileIOError("Cannot create file " + ArchiveName);
  for (const auto& file : Files) {
    // libzip reads the file's data only in zip_close, so the files must stay in place until then,
    // and a read error shows up there. Start 0 with length -1 takes the whole file.
    zip_source_t* source = zip_source_file(zip, file.c_str(), 0, -1);
    if (source == nullptr || zip_file_add(zip, NamePart(file).c_str(), source,
                                          ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      // zip_file_add takes over the source only when it succeeds; after a failure it still belongs
      // to this function.
      if (source != nullptr) zip_source_free(source);
      zip_discard(zip);
      throw EFileIOError("Error writing file " + ArchiveName);
    }
  }
  // A failed zip_close leaves the handle open, so it still has to be discarded.
  if (zip_close(zip) != 0) {
    zip_discard(zip);
    throw EFileIOError("Error writing file " + ArchiveName);
  }
  TAtomicFileWriter writer(ArchiveName);
  CopyInto(staged, writer);
  writer.Commit();
}

void CopyFileReplacing(const std::string& Source, const std::string& Target) {
  if (!IsRegular(Source)) throw EFileIOError("Cannot open file " + Source);
  // The try block also covers creating the writer and the commit, so an EFileIOError from any step
  // names both files. Other exception types pass unchanged.
  try {
    TAtomicFileWriter writer(Target);
    CopyInto(Source, writer);
    writer.Commit();
  } catch (const EFileIOError& e) {
    throw EFileIOError("Cannot copy file " + Source + " to " + Target + ". " + e.what());
  }
}

void ExtractWholeArchive(const std::string& ArchiveName, const std::string& Folder,
                         const TMainSettings& Settings, TDynamicVectorString& Written,
                         const std::function<void(const std::string&)>& RefuseTarget) {
  std::string tempFolder, local, error;
  // The mask "*" also matches names with '/', so members inside folders are extracted too. The
  // returned local name is then no real file, and only tempFolder is used.
  ExtractZipMember(ArchiveName + "\\*", tempFolder, local, Settings, &error);
  struct stat st {};
  // A failed extraction deletes its folder, so success is judged by the folder being on disk and
  // not by its name alone.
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
  // The complete list is made before the first copy, so a listing error or too many entries stops
  // the work with Folder untouched. Folders count towards the limit as well.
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
    // Asked before the parent folders of this file are made. A refusal or a failed copy ends the
    // loop, while files copied earlier stay in Folder and in Written, which is appended to and not
    // cleared here.
    if (RefuseTarget) RefuseTarget(target);
    fs::create_directories(fs::path(target).parent_path(), ec);
    if (ec) throw EFileIOError("Cannot create folder " + fs::path(target).parent_path().string());
    CopyFileReplacing(tempFolder + "/" + name, target);
    Written.push_back(target);
  }
}
