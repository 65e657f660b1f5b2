#include "datafiles/zip_members.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "datafiles/file_utilities.h"
#include "types/errors.h"

namespace {

constexpr char kMemberSeparator = '\\';
// Bounds of the folder walks: entries read from one folder and depth of the tree search.
constexpr int kMaxFolderEntries = 1'000'000;
constexpr int kMaxTreeDepth = 64;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string UpperCase(std::string s) {
  for (char& c : s) c = UpperAscii(c);
  return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

void ReplaceAll(std::string& s, std::string_view what, std::string_view with) {
  std::size_t pos = 0;
  while ((pos = s.find(what, pos)) != std::string::npos) {
    s.replace(pos, what.size(), with);
    pos += with.size();
  }
}

TDynamicVectorString SplitPatterns(const std::string& patterns) {
  TDynamicVectorString masks;
  std::size_t start = 0;
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(' ', start);
    if (end == std::string::npos) end = patterns.size();
    if (end > start) masks.push_back(patterns.substr(start, end - start));
    start = end + 1;
  }
  return masks;
}

// Wildcard match with '*' and '?', letters compared without case. Linear backtracking over the
// last star only, so the work is bounded by the product of the two lengths.
bool WildMatch(std::string_view name, std::string_view mask) {
  std::size_t n = 0, m = 0;
  std::size_t starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || UpperAscii(mask[m]) == UpperAscii(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::string WithTrailingSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct TZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using TZipPtr = std::unique_ptr<zip_t, TZipCloser>;

TZipPtr OpenZip(const std::string& archive) {
  // Only regular files: opening a FIFO or a device could block or read without end.
  if (archive.empty() || !IsRegularFile(archive)) return nullptr;
  int error = 0;
  return TZipPtr(zip_open(archive.c_str(), ZIP_RDONLY, &error));
}

// A stored member name with its separators made '/', or empty when the name could place a file
// outside the extraction folder: absolute names, drive letters, ".." parts (with either
// separator).
std::string SafeRelativeName(std::string_view stored) {
  std::string name(stored);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  if (name.empty() || name.front() == '/' || name.find(':') != std::string::npos) return {};
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (std::string_view(name).substr(start, end - start) == "..") return {};
    start = end + 1;
  }
  return name;
}

bool IsLinkMember(zip_t* zip, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) != 0) return true;
  if (opsys != ZIP_OPSYS_UNIX) return false;
  const mode_t mode = static_cast<mode_t>(attributes >> 16);
  return S_ISLNK(mode);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Creates the folders of a relative member path inside root. Only folders made here exist in the
// fresh root, so a part that exists but is no folder (or is a link) ends the extraction.
bool MakeParentFolders(const std::string& root, const std::string& relative) {
  std::size_t pos = 0;
  while ((pos = relative.find('/', pos)) != std::string::npos) {
    const std::string folder = root + relative.substr(0, pos);
    if (::mkdir(folder.c_str(), 0700) != 0) {
      struct stat st {};
      if (errno != EEXIST || ::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
      }
    }
    ++pos;
  }
  return true;
}

// Bytes the calling user may still write in the folder's file system; -1 when unknown.
std::int64_t FreeBytes(const std::string& folder) {
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0) return -1;
  const long double free = static_cast<long double>(fs.f_bavail) * fs.f_frsize;
  return free >= static_cast<long double>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(free);
}

// Writes member index to target, no more than its declared size. A member that inflates beyond
// what it declares (a forged size) is cut off and fails, so a small archive can never fill the
// disk; a member that declares more than the free space is not begun.
bool ExtractOne(zip_t* zip, zip_uint64_t index, const std::string& storedName,
                const std::string& target, std::string& error) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip, index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
    error = "The size of the zip member " + storedName + " cannot be read";
    return false;
  }
  const zip_uint64_t declared = st.size;
  const std::size_t slash = target.find_last_of('/');
  const std::int64_t free =
      FreeBytes(slash == std::string::npos ? target : target.substr(0, slash));
  if (free >= 0 && declared > static_cast<zip_uint64_t>(free)) {
    error = "The zip member " + storedName + " holds " + std::to_string(declared) +
            " bytes, more than the " + std::to_string(free) + " bytes free in the temporary folder";
    return false;
  }
  zip_file_t* member = zip_fopen_index(zip, index, 0);
  if (member == nullptr) {
    error = "The zip member " + storedName + " cannot be read";
    return false;
  }
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  if (!ok) error = "Cannot create the copy of the zip member " + storedName;
  std::array<char, 64 * 1024> buffer{};
  zip_uint64_t written = 0;
  // zip_fread returns 0 at the member's end and -1 on a damaged member (CRC, size); each pass
  // consumes data, and the passes end once more than the declared size has come.
  while (ok) {
    const zip_int64_t n = zip_fread(member, buffer.data(), buffer.size());
    if (n < 0) {
      ok = false;
      error = "The zip member " + storedName + " is damaged";
    }
    if (n <= 0) break;
    written += static_cast<zip_uint64_t>(n);
    if (written > declared) {
      ok = false;
      error = "The zip member " + storedName + " holds more data than its declared " +
              std::to_string(declared) + " bytes";
      break;
    }
    ok = WriteAll(fd, buffer.data(), static_cast<std::size_t>(n));
    if (!ok) error = "Cannot write the copy of the zip member " + storedName + " (disk full?)";
  }
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    error = "Cannot write the copy of the zip member " + storedName + " (disk full?)";
  }
  if (zip_fclose(member) != 0 && ok) {
    ok = false;
    error = "The zip member " + storedName + " is damaged";
  }
  return ok;
}

std::string Slashed(std::string_view name) {
  std::string slashed(name);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  return slashed;
}

// True when the stored name (separators made '/') matches one of the masks.
bool MatchesAnyMask(std::string_view storedName, const TDynamicVectorString& masks) {
  const std::string nameSlashed = Slashed(storedName);
  for (const auto& mask : masks) {
    std::string maskSlashed = mask;
    for (char& c : maskSlashed) {
      if (c == '\\') c = '/';
    }
    if (MatchesFileMask(nameSlashed, maskSlashed)) return true;
  }
  return false;
}

// The text that refuses a name which several members of different data answer to.
std::string TwoMembersText(const std::string& archive, const std::string& name) {
  return "The zip archive " + archive + " holds two different members named " + name +
         "; which of them is meant cannot be told, so the archive is not read for it";
}

// The stored name ('/' separators) that a member name without wildcards means: the member stored
// under exactly that name; else the member whose name differs from it only in letter case, when
// it is the only one (further such members count when they hold other data than the first).
// Several that differ make the name ambiguous: false, told in error. Without any such member,
// or with an unreadable archive (its extraction tells), Resolved is the name itself.
bool ResolveMemberName(const std::string& archive, const std::string& name, std::string& resolved,
                       std::string& error) {
  resolved = name;
  TZipPtr zip = OpenZip(archive);
  if (!zip) return true;
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  std::string other;
  std::pair<zip_uint64_t, zip_uint32_t> otherData{};
  bool ambiguous = false;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* stored = zip_get_name(zip.get(), index, ZIP_FL_ENC_GUESS);
    if (stored == nullptr) continue;
    const std::string storedName = Slashed(stored);
    if (storedName == name) return true;  // an exact name wins
    if (!EqualNoCase(storedName, name)) continue;
    zip_stat_t st;
    zip_stat_init(&st);
    const bool known =
        zip_stat_index(zip.get(), index, 0, &st) == 0 &&
        (st.valid & (ZIP_STAT_SIZE | ZIP_STAT_CRC)) == (ZIP_STAT_SIZE | ZIP_STAT_CRC);
    const std::pair<zip_uint64_t, zip_uint32_t> data{known ? st.size : 0, known ? st.crc : 0};
    if (other.empty()) {
      other = storedName;
      otherData = data;
    } else if (storedName != other && (!known || data != otherData)) {
      ambiguous = true;  // an exact member further on still wins
    }
  }
  if (ambiguous) {
    error = TwoMembersText(archive, name);
    return false;
  }
  if (!other.empty()) resolved = other;
  return true;
}

// Extracts into folder (with trailing '/') every file member whose name matches one of the masks
// (with ExactName, whose name is the single mask, letter case included). A matching member with
// an unsafe name or a link member fails the whole extraction. The stored names written are
// appended to extracted. A failure of a readable archive is told in error.
bool ExtractMatching(const std::string& archive, const TDynamicVectorString& masks,
                     const std::string& folder, TDynamicVectorString& extracted, std::string& error,
                     bool ExactName = false) {
  TZipPtr zip = OpenZip(archive);
  if (!zip) return false;
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  if (count < 0) return false;
  // The size and checksum of each member written, by its name: a second member of the same
  // name is the same data or makes the archive ambiguous.
  std::unordered_map<std::string, std::pair<zip_uint64_t, zip_uint32_t>> written;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* stored = zip_get_name(zip.get(), index, ZIP_FL_ENC_GUESS);
    if (stored == nullptr) return false;
    std::string_view storedName(stored);
    if (storedName.empty()) return false;
    const char last = storedName.back();
    if (last == '/' || last == '\\') continue;  // folder entries: folders are made as needed
    if (ExactName ? Slashed(storedName) != masks.front() : !MatchesAnyMask(storedName, masks))
      continue;
    const std::string relative = SafeRelativeName(storedName);
    if (relative.empty() || IsLinkMember(zip.get(), index)) return false;
    // Zip tools disagree on which of two members of one name they give (the first, the last, or
    // they ask): when the two differ, the data of that name cannot be told, and none is read.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.get(), index, 0, &st) != 0 ||
        (st.valid & (ZIP_STAT_SIZE | ZIP_STAT_CRC)) != (ZIP_STAT_SIZE | ZIP_STAT_CRC)) {
      error = "The size of the zip member " + std::string(storedName) + " cannot be read (" +
              archive + ")";
      return false;
    }
    const auto [known, first] = written.try_emplace(relative, st.size, st.crc);
    if (!first) {
      if (known->second == std::make_pair(st.size, st.crc)) continue;  // the same data again
      error = TwoMembersText(archive, relative);
      return false;
    }
    if (!MakeParentFolders(folder, relative)) return false;
    if (!ExtractOne(zip.get(), index, std::string(storedName), folder + relative, error)) {
      error += " (" + archive + ")";
      return false;
    }
    extracted.push_back(relative);
  }
  return true;
}

// The members of an archive lying at its top level that match one of the masks, each once in
// the archive's order, read from its central directory without extracting anything. A matching
// member with an unsafe name or a link member empties the list, as its extraction would fail.
TDynamicVectorString TopLevelMembers(const std::string& archive,
                                     const TDynamicVectorString& masks) {
  TDynamicVectorString names;
  TZipPtr zip = OpenZip(archive);
  if (!zip) return names;
  std::unordered_set<std::string> listed;
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* stored = zip_get_name(zip.get(), index, ZIP_FL_ENC_GUESS);
    if (stored == nullptr || *stored == '\0') return {};
    const std::string_view storedName(stored);
    const char last = storedName.back();
    if (last == '/' || last == '\\') continue;
    if (!MatchesAnyMask(storedName, masks)) continue;
    const std::string relative = SafeRelativeName(storedName);
    if (relative.empty() || IsLinkMember(zip.get(), index)) return {};
    if (relative.find('/') != std::string::npos) continue;  // inside a folder of the archive
    // A name stored twice is one file to the user (its reading says when the two differ).
    if (listed.insert(relative).second) names.push_back(relative);
  }
  return names;
}

// A fresh folder "MG" + six random characters inside the temporary folder; empty on failure.
std::string MakeTempFolder(const TMainSettings& settings) {
  std::string pattern = ZipTempDir(settings) + "MGXXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Reads the entry names of a folder in the order the file system gives them ("." and ".."
// included); nothing when it cannot be read.
TDynamicVectorString ListFolder(const std::string& directory) {
  TDynamicVectorString names;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return names;
  for (int i = 0; i < kMaxFolderEntries; ++i) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return names;
}

void ListZip(const std::string& zipFileName, const std::string& patterns,
             TDynamicVectorString& list) {
  list = TopLevelMembers(zipFileName, SplitPatterns(patterns));
}

void FindInDirectory(const std::string& directoryIn, const std::string& patternsIn, bool includeZip,
                     TDynamicVectorString& list) {
  std::string memberPatterns = UpperCase(patternsIn);
  ReplaceAll(memberPatterns, " *.ZIP", "");
  ReplaceAll(memberPatterns, "*.ZIP ", "");
  const std::string directory = WithTrailingSlash(directoryIn);
  std::string patterns = patternsIn;
  if (includeZip && UpperCase(patterns).find("*.ZIP") == std::string::npos) patterns += " *.zip";

  const TDynamicVectorString entries = ListFolder(directory);
  // Each archive's directory is read once, however many patterns match the archive; each entry
  // is listed once, at the first pattern that matches it, and "." and ".." never.
  std::unordered_map<std::string, std::pair<bool, TDynamicVectorString>> archives;
  std::vector<bool> listed(entries.size(), false);
  for (const auto& mask : SplitPatterns(patterns)) {
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const std::string& name = entries[k];
      if (listed[k] || name == "." || name == ".." || !MatchesFileMask(name, mask)) continue;
      listed[k] = true;
      const std::string path = directory + name;
      auto found = archives.find(path);
      if (found == archives.end()) {
        std::pair<bool, TDynamicVectorString> entry{IsZipArchive(path), {}};
        if (entry.first) ListZip(path, memberPatterns, entry.second);
        found = archives.emplace(path, std::move(entry)).first;
      }
      if (!found->second.first) {
        list.push_back(path);
        continue;
      }
      for (const auto& member : found->second.second) {
        list.push_back(path + kMemberSeparator + member);
      }
    }
  }
}

void FindInTree(const std::string& directoryIn, const std::string& patterns, bool includeZip,
                TDynamicVectorString& list, TDynamicVectorString* notEntered, int depth) {
  const std::string directory = WithTrailingSlash(directoryIn);
  FindInDirectory(directory, patterns, includeZip, list);
  for (const auto& name : ListFolder(directory)) {
    if (name == "." || name == "..") continue;
    struct stat st {};
    const std::string path = directory + name;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (depth >= kMaxTreeDepth) {
      if (notEntered != nullptr) notEntered->push_back(path);
      continue;
    }
    FindInTree(path, patterns, includeZip, list, notEntered, depth + 1);
  }
}

}  // namespace

bool MatchesFileMask(const std::string& Name, const std::string& Mask) {
  if (WildMatch(Name, Mask)) return true;
  // The platform's rule: "name.*" also matches "name", and "*.*" every name.
  if (Mask.size() >= 2 && Mask.compare(Mask.size() - 2, 2, ".*") == 0 &&
      Name.find('.') == std::string::npos) {
    return WildMatch(Name, std::string_view(Mask).substr(0, Mask.size() - 2));
  }
  return false;
}

std::string ZipTempDir(const TMainSettings& Settings) {
  if (!Settings.TempDir.empty()) return WithTrailingSlash(Settings.TempDir);
  std::error_code ec;
  const auto dir = std::filesystem::temp_directory_path(ec);
  return WithTrailingSlash(ec ? std::string("/tmp") : dir.string());
}

void SplitZipMemberName(const std::string& FileName, std::string& Archive, std::string& Member) {
  const std::size_t pos = FileName.find_last_of(kMemberSeparator);
  if (pos == std::string::npos) {
    Archive.clear();
    Member = FileName;
  } else {
    Archive = FileName.substr(0, pos);
    Member = FileName.substr(pos + 1);
  }
}

bool IsZipArchive(const std::string& FileName) {
  if (FileName.empty()) return false;
  return OpenZip(FileName) != nullptr;
}

bool FileOrZipMemberExists(const std::string& FileName) {
  if (IsRegularFile(FileName)) return true;
  std::string archive, member;
  SplitZipMemberName(FileName, archive, member);
  return IsZipArchive(archive);
}

void ExtractZipMember(const std::string& FileName, std::string& TempFolder,
                      std::string& LocalFileName, const TMainSettings& Settings,
                      std::string* Error) {
  TempFolder.clear();
  LocalFileName = FileName;
  if (Error != nullptr) Error->clear();
  std::string archive, member;
  SplitZipMemberName(FileName, archive, member);
  // A plain file (or no archive at all) needs no folder.
  if (archive.empty() || member.empty() || !IsRegularFile(archive)) return;
  TempFolder = MakeTempFolder(Settings);
  if (TempFolder.empty()) return;
  TDynamicVectorString extracted;
  std::string error;
  // A name (no mask) is the one member it means; a mask takes every member it matches.
  std::string local = Slashed(member);
  const bool exact = local.find_first_of("*?") == std::string::npos;
  if ((exact && !ResolveMemberName(archive, Slashed(member), local, error)) ||
      !ExtractMatching(archive, {exact ? local : member}, TempFolder + "/", extracted, error,
                       exact)) {
    DeleteFolderTree(TempFolder);
    if (Error != nullptr) *Error = error;
    return;
  }
  LocalFileName = TempFolder + "/" + local;
}

std::string ExtractedMemberPath(const std::string& TempFolder, const std::string& Member) {
  std::string local = Member;
  for (char& c : local) {
    if (c == '\\') c = '/';
  }
  const std::string exact = TempFolder + "/" + local;
  struct stat st {};
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  const std::size_t slash = local.find_last_of('/');
  const std::string sub = slash == std::string::npos ? std::string() : local.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? local : local.substr(slash + 1);
  for (const auto& name : ListFolder(TempFolder + "/" + sub)) {
    if (EqualNoCase(name, base)) return TempFolder + "/" + sub + name;
  }
  return exact;
}

TLocalDataFile::TLocalDataFile(const std::string& FileName, bool WholeSet,
                               const TMainSettings& Settings) {
  localFileName_ = FileName;
  std::string archive, member;
  SplitZipMemberName(FileName, archive, member);
  if (archive.empty()) return;
  std::string mask = member;
  if (WholeSet) {
    // The set is that of the member the name means, spelled as the archive stores it.
    std::string error;
    if (member.find_first_of("*?") == std::string::npos &&
        !ResolveMemberName(archive, Slashed(member), member, error))
      throw EFileIOError(error);
    mask = member;
    const std::size_t slash = member.find_last_of('/');
    const std::size_t dot = member.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
      mask = member.substr(0, dot);
    }
    mask += ".*";
  }
  std::string local, error;
  ExtractZipMember(archive + kMemberSeparator + mask, tempFolder_, local, Settings, &error);
  // A readable archive whose member cannot be copied (too large, forged sizes, disk full) is
  // told in words; the reader's own message would only say that the file cannot be opened.
  if (!error.empty()) throw EFileIOError(error);
  struct stat st {};
  if (tempFolder_.empty() || ::lstat(tempFolder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return;  // not extracted: the reader fails on the plain name with its own message
  }
  localFileName_ = ExtractedMemberPath(tempFolder_, member);
}

TLocalDataFile::~TLocalDataFile() { DeleteFolderTree(tempFolder_); }

void ListDataFilesInZip(const std::string& ZipFileName, const std::string& Patterns,
                        TDynamicVectorString& List, const TMainSettings& Settings) {
  ListZip(ZipFileName, Patterns, List);
}

void FindDataFilesInDirectory(const std::string& Directory, const std::string& Patterns,
                              bool IncludeZip, TDynamicVectorString& List,
                              const TMainSettings& Settings) {
  FindInDirectory(Directory, Patterns, IncludeZip, List);
}

void FindDataFilesInDirectoryTree(const std::string& Directory, const std::string& Patterns,
                                  bool IncludeZip, TDynamicVectorString& List,
                                  const TMainSettings& Settings, TDynamicVectorString* NotEntered) {
  FindInTree(Directory, Patterns, IncludeZip, List, NotEntered, 0);
}

std::string FolderTreeNotEnteredText(const TDynamicVectorString& NotEntered) {
  if (NotEntered.empty()) return {};
  std::string text = "The search goes " + std::to_string(kMaxTreeDepth) +
                     " folder levels deep and did not enter " + NotEntered.front();
  if (NotEntered.size() > 1)
    text += " and " + std::to_string(NotEntered.size() - 1) +
            (NotEntered.size() == 2 ? " other folder" : " other folders") + " at that depth";
  return text + "; files below them were not searched";
}
