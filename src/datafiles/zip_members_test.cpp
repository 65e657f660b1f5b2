/*
 * Drives the zip-member functions from outside: a test builds small archives with libzip in a
 * scratch folder, or takes prepared ones from the test data, then splits names, extracts, lists
 * and searches, and compares the results as plain strings and bytes. The zip tests share one
 * fixture, whose settings send extraction to a folder of its own beside the test's archives.
 * Success is therefore checked twice, by the data that comes out and by that extraction folder
 * being empty again. Refused archives must leave the same emptiness, and the name they were asked
 * for must come back unchanged.
 */
#include "datafiles/zip_members.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "datafiles/file_utilities.h"
#include "testing/test_support.h"
#include "types/errors.h"

namespace fs = std::filesystem;
using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::TestDataDir;
using marelog::testing::WriteFileBytes;

namespace {

// Writes a zip archive holding the given (name, contents) members.
void MakeZip(const fs::path& file,
             const std::vector<std::pair<std::string, std::string>>& members) {
  // ASSERT macros leave only the function they stand in, so a failure in here is recorded while
  // the calling test goes on to its next statement.
  int error = 0;
  // ZIP_TRUNCATE discards what an existing file held, so a test that loops over cases can build
  // each archive at the same path without members of the previous case surviving.
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, data] : members) {
    // With 0 as its last argument libzip neither copies nor frees the buffer, and it reads the
    // data only in zip_close. The strings must stay alive and unmoved until then; they do, because
    // the loop variables are references into the caller's vector.
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    ASSERT_NE(src, nullptr);
    // Without an overwrite flag, zip_file_add rejects a name the archive already has, compared
    // with regard to letter case: "run.dat" and "RUN.DAT" can be added together, "run.dat" twice
    // cannot.
    ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

// Entries of a folder, "." and ".." excluded.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  // Directory iteration has no fixed order, hence the sort that follows; expected lists in the
  // tests must be written in byte order, as in run7.k01, run7.k02, run7.kvx.
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test a fresh scratch folder and settings whose temporary folder is "tmp" inside it.
// Archives and data files go elsewhere in the scratch folder, so whatever shows up in tempRoot()
// was put there by an extraction, and an empty tempRoot() means that nothing was left behind.
class ZipMembers : public ::testing::Test {
 protected:
  ZipMembers() {
    settings.TempDir = (work / "tmp").string() + "/";
    fs::create_directory(work / "tmp");
  }
  TempDir work;
  TMainSettings settings;
  fs::path tempRoot() const { return work / "tmp"; }
};

}  // namespace

TEST(ZipMemberNames, SplitAtTheLastBackslash) {
  std::string archive, member;
  // The doubled backslash is C++ escaping; the name holds a single one. The forward slashes before
  // it stay in the archive part.
  SplitZipMemberName("/d/a/b.zip\\c.dat", archive, member);
  EXPECT_EQ(archive, "/d/a/b.zip");
  EXPECT_EQ(member, "c.dat");
  SplitZipMemberName("/d/a/c.dat", archive, member);
  EXPECT_EQ(archive, "");
  EXPECT_EQ(member, "/d/a/c.dat");
  // A mask in the member part passes through untouched, since splitting looks only at the
  // backslash.
  SplitZipMemberName("x.zip\\run7.*", archive, member);
  EXPECT_EQ(member, "run7.*");
}

TEST(ZipMemberNames, FileMasks) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  // The rows fix the edges of matching. The mask must cover the whole name, so "x.data" fails
  // "*.dat", and '?' needs a character, so "b.dat" fails "?b.dat". "." and ".." do match "*.*":
  // keeping them out of results is the job of the folder search, not of the matcher.
  for (const Case c :
       {Case{"x.dat", "*.dat", true}, Case{"X.DAT", "*.dat", true}, Case{"x.dat", "*.txt", false},
        Case{"run7.k01", "run7.*", true}, Case{"run7", "run7.*", true}, Case{"README", "*.*", true},
        Case{".", "*.*", true}, Case{"..", "*.*", true}, Case{".", "*.dat", false},
        Case{"ab.dat", "?b.dat", true}, Case{"b.dat", "?b.dat", false},
        Case{"a.b.c.dat", "*.*.dat", true}, Case{"x.data", "*.dat", false}}) {
    EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
  }
}

TEST_F(ZipMembers, MemberIsExtractedReadAndTheFolderRemoved) {
  const auto archive = work / "b.zip";
  MakeZip(archive, {{"c.dat", "1 2 3\r\n"}, {"other.txt", "x"}});
  const std::string name = archive.string() + "\\c.dat";
  EXPECT_TRUE(IsZipArchive(archive.string()));
  EXPECT_TRUE(FileOrZipMemberExists(name));
  EXPECT_TRUE(FileOrZipMemberExists(archive.string() + "\\not_there.dat"));

  std::string folder, local;
  ExtractZipMember(name, folder, local, settings);
  ASSERT_FALSE(folder.empty());
  // Holds only when the returned folder has no trailing slash, although the one in the settings
  // has: with a slash at the end, parent_path() would give the folder itself and filename() would
  // be empty.
  EXPECT_EQ(fs::path(folder).parent_path(), tempRoot());
  EXPECT_EQ(fs::path(folder).filename().string().substr(0, 2), "MG");
  EXPECT_EQ(local, folder + "/c.dat");
  // The carriage return must survive, as members are copied byte for byte without line-end
  // conversion.
  EXPECT_EQ(ReadFileBytes(local), "1 2 3\r\n");
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"c.dat"});

  // Two extractions at once get two folders.
  std::string folder2, local2;
  ExtractZipMember(name, folder2, local2, settings);
  EXPECT_NE(folder, folder2);

  DeleteFolderTree(folder);
  DeleteFolderTree(folder2);
  EXPECT_TRUE(Entries(tempRoot()).empty());
}

TEST_F(ZipMembers, MembersOfOneSetComeOutTogether) {
  const auto archive = work / "set.zip";
  MakeZip(archive, {{"run7.kvx", "header"},
                    {"run7.k01", "channel 1"},
                    {"run7.k02", "channel 2"},
                    {"run8.kvx", "another set"}});
  std::string folder, local;
  // For a mask the local name is the folder plus the mask itself, which is no file that could be
  // opened. The test therefore reads the members by their own paths inside the folder.
  ExtractZipMember(archive.string() + "\\run7.*", folder, local, settings);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{"run7.k01", "run7.k02", "run7.kvx"}));
  EXPECT_EQ(ReadFileBytes(fs::path(folder) / "run7.k02"), "channel 2");
  DeleteFolderTree(folder);
  EXPECT_TRUE(Entries(tempRoot()).empty());
}

TEST_F(ZipMembers, LetterCaseOfTheStoredNameIsUsed) {
  const auto archive = work / "case.zip";
  MakeZip(archive, {{"RUN7.DAT", "data"}});
  std::string folder, local;
  // The request is in lower case and the only member in upper case. The local name must carry the
  // stored spelling, or opening it would fail on a file system that distinguishes case.
  ExtractZipMember(archive.string() + "\\run7.dat", folder, local, settings);
  EXPECT_EQ(local, folder + "/RUN7.DAT");
  EXPECT_EQ(ReadFileBytes(local), "data");
  DeleteFolderTree(folder);
}

TEST_F(ZipMembers, PlainFilesAndBadArchivesLeaveNoFolder) {
  WriteFileBytes(work / "c.dat", "1\r\n");
  WriteFileBytes(work / "fake.zip", "this is no zip archive");
  // Four ways to have no archive: a name without a backslash, a file that is a zip by name only, a
  // missing file, and a folder in the archive's place.
  for (const std::string& name :
       {(work / "c.dat").string(), (work / "fake.zip").string() + "\\c.dat",
        (work / "missing.zip").string() + "\\c.dat", work.path().string() + "\\c.dat"}) {
    // The folder variable starts out filled, and after the failure it is handed to
    // DeleteFolderTree whatever it holds, so that function has to accept an empty path or one that
    // no longer exists.
    std::string folder = "x", local;
    ExtractZipMember(name, folder, local, settings);
    EXPECT_EQ(local, name);
    DeleteFolderTree(folder);
    EXPECT_TRUE(Entries(tempRoot()).empty()) << name;
  }
  EXPECT_FALSE(IsZipArchive((work / "fake.zip").string()));
  EXPECT_FALSE(IsZipArchive(""));
  EXPECT_FALSE(IsZipArchive(work.path().string()));
  EXPECT_FALSE(FileOrZipMemberExists((work / "fake.zip").string() + "\\c.dat"));
  EXPECT_TRUE(FileOrZipMemberExists((work / "c.dat").string()));
}

TEST_F(ZipMembers, UnsafeMemberNamesAndLinksAreRefused) {
  // Each fixture holds a member whose name would land outside the folder, or a link.
  for (const char* fixture : {"slip_dotdot.zip", "slip_backslash.zip", "slip_absolute.zip",
                              "slip_drive.zip", "slip_link.zip"}) {
    const auto archive = TestDataDir() / "zip" / fixture;
    // The archive itself has to be readable; otherwise the refusals below would prove nothing
    // about the member names.
    ASSERT_TRUE(IsZipArchive(archive.string())) << fixture;
    for (const char* mask : {"*.*", "*.dat"}) {
      const std::string name = archive.string() + "\\" + mask;
      std::string folder, local;
      ExtractZipMember(name, folder, local, settings);
      EXPECT_EQ(local, name) << fixture;
      DeleteFolderTree(folder);
      // The old entry shows that a refusal still replaces the list: the caller gets an empty list,
      // not its previous contents.
      TDynamicVectorString list = {"stale"};
      ListDataFilesInZip(archive.string(), mask, list, settings);
      EXPECT_TRUE(list.empty()) << fixture;
    }
    EXPECT_TRUE(Entries(tempRoot()).empty()) << fixture;
  }
  // Extraction works in work/tmp/MG…, so a name climbing two levels would land in work and one
  // climbing three in its parent. A climb of one level would land in tmp, which the emptiness
  // check in the loop covers.
  EXPECT_FALSE(fs::exists(work / "escaped.dat"));
  EXPECT_FALSE(fs::exists(work.path().parent_path() / "escaped.dat"));
  // The safe member of an archive that also holds an unsafe one is still reachable by its name.
  const auto mixed = TestDataDir() / "zip" / "slip_dotdot.zip";
  std::string folder, local;
  // The refusal depends on the members that the name or mask matches, not on everything the
  // archive holds.
  ExtractZipMember(mixed.string() + "\\ok.dat", folder, local, settings);
  EXPECT_EQ(ReadFileBytes(local), "1 2\r\n");
  DeleteFolderTree(folder);
}

TEST_F(ZipMembers, ListAndFindDataFiles) {
  const auto a = work / "a";
  fs::create_directories(a / "sub");
  WriteFileBytes(a / "x.dat", "1");
  WriteFileBytes(a / "y.txt", "1");
  WriteFileBytes(a / "sub" / "s.dat", "1");
  // "folder/deep.dat" matches "*.dat" by its ending but lies below the top level, so it must be
  // absent from every result that follows.
  MakeZip(a / "z.zip", {{"m.dat", "1"}, {"n.txt", "1"}, {"folder/deep.dat", "1"}});
  MakeZip(a / "none.zip", {{"n.txt", "1"}});

  TDynamicVectorString inZip;
  ListDataFilesInZip((a / "z.zip").string(), "*.dat *.txt", inZip, settings);
  TDynamicVectorString names;
  for (const auto& f : inZip) names.push_back(fs::path(f).filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (TDynamicVectorString{"m.dat", "n.txt"}));

  const std::string dir = a.string();
  TDynamicVectorString list;
  FindDataFilesInDirectory(dir, "*.dat", false, list, settings);
  EXPECT_EQ(list, (TDynamicVectorString{dir + "/x.dat"}));

  list.clear();
  // The folder is given with a trailing slash here and without one above; the results must read
  // the same, with no doubled slash. With archives included, z.zip is expanded although "*.dat"
  // does not match its own name, and none.zip, having no matching member, adds nothing.
  FindDataFilesInDirectory(dir + "/", "*.dat", true, list, settings);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (TDynamicVectorString{dir + "/x.dat", dir + "/z.zip\\m.dat"}));

  // An archive matching a pattern is expanded (never listed itself), with its member masks.
  list.clear();
  // The archives are reached through "*.zip", but their members are tested against the whole
  // pattern list: n.txt passes by "*.txt", while m.dat matches neither mask and stays out.
  FindDataFilesInDirectory(dir, "*.txt *.zip", false, list, settings);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (TDynamicVectorString{dir + "/none.zip\\n.txt", dir + "/y.txt",
                                        dir + "/z.zip\\n.txt"}));

  // A file matching two patterns is listed once; "*.*" lists neither "." nor "..".
  list.clear();
  FindDataFilesInDirectory(dir, "*.dat x.*", false, list, settings);
  EXPECT_EQ(std::count(list.begin(), list.end(), dir + "/x.dat"), 1);
  list.clear();
  FindDataFilesInDirectory((a / "sub").string(), "*.*", false, list, settings);
  std::sort(list.begin(), list.end());
  const std::string sub = (a / "sub").string();
  EXPECT_EQ(list, (TDynamicVectorString{sub + "/s.dat"}));
  // "*.*" with archives included ("*.zip" added): every member once, the archive never.
  list.clear();
  // The result includes "sub", a folder: this search lists matching entries whatever their kind,
  // and "*.*" matches names without a dot. Callers that want only files must be prepared for that.
  FindDataFilesInDirectory(dir, "*.*", true, list, settings);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list,
            (TDynamicVectorString{dir + "/none.zip\\n.txt", dir + "/sub", dir + "/x.dat",
                                  dir + "/y.txt", dir + "/z.zip\\m.dat", dir + "/z.zip\\n.txt"}));

  // The tree: own files first, then the subfolders'.
  list.clear();
  // This result is not sorted before the comparison, because the order is part of what is tested.
  FindDataFilesInDirectoryTree(dir, "*.dat", false, list, settings);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], dir + "/x.dat");
  EXPECT_EQ(list[1], dir + "/sub/s.dat");

  EXPECT_TRUE(Entries(tempRoot()).empty());
  list.clear();
  // The searches append to the list, so one check after both calls is enough to show that a
  // missing folder adds nothing and raises nothing.
  FindDataFilesInDirectory((work / "missing").string(), "*.*", true, list, settings);
  FindDataFilesInDirectoryTree((work / "missing").string(), "*.*", true, list, settings);
  EXPECT_TRUE(list.empty());
  ListDataFilesInZip(dir + "/z.zip", "", list, settings);
  EXPECT_TRUE(list.empty());
}

TEST_F(ZipMembers, TreeSearchDoesNotFollowFolderLinks) {
  const auto a = work / "loop";
  fs::create_directories(a);
  WriteFileBytes(a / "x.dat", "1");
  // The link points back at its own parent. A search that followed it would find x.dat again as
  // again/x.dat, again/again/x.dat and so on down to the depth limit.
  fs::create_directory_symlink(a, a / "again");
  TDynamicVectorString list;
  FindDataFilesInDirectoryTree(a.string(), "*.dat", false, list, settings);
  EXPECT_EQ(list, (TDynamicVectorString{a.string() + "/x.dat"}));
}

// Members that declare more than the temporary folder can take, or that inflate beyond what they
// declare, are refused in words and leave no folder behind (fixtures: make_size_fixtures.py).
TEST_F(ZipMembers, MembersLargerThanTheirArchiveAreRefused) {
  struct TCase {
    const char* fixture;
    const char* reason;
  } cases[] = {{"bomb_declared.zip", "free in the temporary folder"},
               {"bomb_understated.zip", "more data than its declared 1000 bytes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const auto archive = TestDataDir() / "zip" / c.fixture;
    // The archive on disk stays under 4096 bytes, so its own size gives no hint of trouble; the
    // refusal has to come from the declared size in one case and from counting the inflated data
    // in the other.
    ASSERT_LT(fs::file_size(archive), 4096u);
    const std::string name = archive.string() + "\\big.dat";
    std::string folder, local, error;
    ExtractZipMember(name, folder, local, settings, &error);
    EXPECT_EQ(local, name);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find("big.dat"), std::string::npos) << error;
    EXPECT_TRUE(Entries(tempRoot()).empty());
    try {
      TLocalDataFile copy(name, true, settings);
      // Reached only when the constructor did not throw. It records a failure and carries on, and
      // the folder checks below still run.
      ADD_FAILURE() << "no error";
    } catch (const EFileIOError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    // A constructor that throws never gets its destructor run, so the folder must already have
    // been removed by the time the exception leaves TLocalDataFile.
    EXPECT_TRUE(Entries(tempRoot()).empty());
    // Listing names the member without extracting it.
    TDynamicVectorString list;
    // A declared size too large to extract does not keep a member out of the list, since sizes
    // matter only when data is copied.
    ListDataFilesInZip(archive.string(), "*.dat", list, settings);
    EXPECT_EQ(list, TDynamicVectorString{"big.dat"});
  }
}

// Listing archives reads their directories only: it works without any temporary folder, names
// each top-level member once however many masks match it, and never names "." or "..".
TEST_F(ZipMembers, ListingExtractsNothing) {
  const auto a = work / "many";
  fs::create_directories(a);
  std::vector<std::pair<std::string, std::string>> members;
  // The names run from m1000.dat to m1299.dat, so "*.dat", "*.*" and "m1*" each match all 300.
  // Listing once per match would give 900 entries.
  for (int i = 0; i < 300; ++i) members.emplace_back("m" + std::to_string(1000 + i) + ".dat", "1");
  members.emplace_back("folder/deep.dat", "1");
  MakeZip(a / "z.zip", members);
  // Any attempt to make an extraction folder would have to fail or create this path; the last
  // check of the test rules out the second.
  settings.TempDir = (work / "no-such-folder").string();

  TDynamicVectorString list;
  ListDataFilesInZip((a / "z.zip").string(), "*.dat *.* m1*", list, settings);
  ASSERT_EQ(list.size(), 300u);
  EXPECT_EQ(list.front(), "m1000.dat");
  EXPECT_EQ(list.back(), "m1299.dat");

  list.clear();
  FindDataFilesInDirectory(a.string(), "*.dat", true, list, settings);
  ASSERT_EQ(list.size(), 300u);
  EXPECT_EQ(list.front(), a.string() + "/z.zip\\m1000.dat");
  EXPECT_FALSE(fs::exists(work / "no-such-folder"));
}

namespace {

// An archive that stores two members under one name, as some writers that append to an archive
// leave it: written by libzip under two names of one length, then the second name is put in the
// place of the first in the local headers and the central directory (names are not covered by
// the checksums).
void MakeZipWithNameTwice(const fs::path& file, const std::string& name, const std::string& first,
                          const std::string& second) {
  std::string other = name;
  // Only the last character changes, so "run.dat" becomes "run.da#". Equal length matters: the
  // lengths and offsets stored in the archive stay valid when the name is put back. The '%' branch
  // keeps the two names different when the name already ends in '#'.
  other.back() = other.back() == '#' ? '%' : '#';
  MakeZip(file, {{name, first}, {other, second}});
  std::string bytes = ReadFileBytes(file);
  std::size_t count = 0;
  // Each search resumes behind the name just replaced. The substitution is blind to where it
  // strikes, so the temporary name must not occur in the members' data; the count of 2 afterwards
  // catches such a case.
  for (std::size_t at = 0; (at = bytes.find(other, at)) != std::string::npos; at += other.size()) {
    bytes.replace(at, other.size(), name);
    ++count;
  }
  ASSERT_EQ(count, 2u) << "the name in the local header and in the central directory";
  WriteFileBytes(file, bytes);
}

}  // namespace

// A name stored twice is listed once; its reading gives the data when both members hold the same
// data, and refuses the archive, saying why, when they differ (zip tools disagree on which one
// they extract).
TEST_F(ZipMembers, ANameStoredTwiceIsListedOnceAndReadOnlyWhenBothMembersAgree) {
  // The folder holds nothing but the archive, so the folder search below has exactly one result to
  // give.
  const fs::path folder = work / "twice";
  fs::create_directories(folder);
  // The second row has equal lengths of 6 bytes, leaving only the checksum to tell the members
  // apart; in the third the sizes already differ, 6 against 12.
  const struct {
    const char* What;
    std::string First, Second;
    bool Readable;
  } cases[] = {
      {"the same data twice", "1 2 3\n", "1 2 3\n", true},
      {"different data", "1 2 3\n", "9 9 9\n", false},
      {"different lengths", "1 2 3\n", "1 2 3\n4 5 6\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const fs::path archive = folder / "run.zip";
    MakeZipWithNameTwice(archive, "run.dat", c.First, c.Second);
    ASSERT_TRUE(IsZipArchive(archive.string()));

    TDynamicVectorString list;
    ListDataFilesInZip(archive.string(), "*.dat", list, settings);
    EXPECT_EQ(list, TDynamicVectorString{"run.dat"});
    list.clear();
    FindDataFilesInDirectory(folder.string(), "*.dat", true, list, settings);
    EXPECT_EQ(list, TDynamicVectorString{archive.string() + "\\run.dat"});

    // The full sentence is compared, and further down the exception must carry the very same text,
    // so changing its wording in the extraction code means changing it here.
    const std::string why = "The zip archive " + archive.string() +
                            " holds two different members named run.dat; which of them is meant "
                            "cannot be told, so the archive is not read for it";
    // The member by its name, and as one of a set (the mask of a reader of a whole set).
    for (const std::string member : {"run.dat", "run.*"}) {
      SCOPED_TRACE(member);
      const std::string name = archive.string() + "\\" + member;
      std::string tempFolder, local, error;
      ExtractZipMember(name, tempFolder, local, settings, &error);
      if (c.Readable) {
        EXPECT_EQ(error, "");
        // For the mask "run.*" the local name is not a real file, so the path is built from the
        // member's name, which works for both rounds of the loop.
        EXPECT_EQ(ReadFileBytes(ExtractedMemberPath(tempFolder, "run.dat")), c.First);
        DeleteFolderTree(tempFolder);
      } else {
        EXPECT_EQ(error, why);
        EXPECT_EQ(local, name);
      }
      EXPECT_TRUE(Entries(tempRoot()).empty());
    }
    if (c.Readable) {
      // The object lives only to the end of this block, so its folder is gone before the emptiness
      // check after it.
      const TLocalDataFile file(archive.string() + "\\run.dat", true, settings);
      EXPECT_EQ(ReadFileBytes(file.LocalFileName()), c.First);
    } else {
      try {
        const TLocalDataFile file(archive.string() + "\\run.dat", true, settings);
        ADD_FAILURE() << "read " << file.LocalFileName();
      } catch (const EFileIOError& e) {
        EXPECT_EQ(std::string(e.what()), why);
      }
    }
    EXPECT_TRUE(Entries(tempRoot()).empty());
  }
}

// A member name means the member of exactly that name; a name that only matches without regard
// to letter case means the one member so matching, and is refused when several such members hold
// different data. Read alone and as one of a set, by ExtractZipMember and by the readers' local
// file.
TEST_F(ZipMembers, AnExactNameWinsAndALetterCaseMatchMustBeTheOnlyOne) {
  using TMembers = std::vector<std::pair<std::string, std::string>>;
  const TMembers twoSpellings{{"run.dat", "lower"}, {"RUN.DAT", "upper"}};
  // Each row gives the stored members in order, the name asked for, and the outcome. Asking for
  // "Run.Dat" where "run.dat" and "RUN.DAT" both hold "same" succeeds and takes the spelling
  // stored first, "run.dat". With "lower" and "upper" as contents the same request is refused,
  // while either exact name still works.
  const struct {
    const char* What;
    TMembers Members;
    const char* Name;
    const char* Data;    // nullptr: refused
    const char* Stored;  // the spelling the copy is made under
  } cases[] = {
      {"exact", {{"run.dat", "lower"}}, "run.dat", "lower", "run.dat"},
      {"single letter-case match", {{"RUN.DAT", "upper"}}, "Run.Dat", "upper", "RUN.DAT"},
      {"exact of two spellings", twoSpellings, "run.dat", "lower", "run.dat"},
      {"the other exact of two spellings", twoSpellings, "RUN.DAT", "upper", "RUN.DAT"},
      {"exact stored after its other spelling",
       {{"RUN.DAT", "upper"}, {"run.dat", "lower"}},
       "run.dat",
       "lower",
       "run.dat"},
      {"a third spelling of two", twoSpellings, "Run.Dat", nullptr, nullptr},
      {"a third spelling of two holding the same data",
       {{"run.dat", "same"}, {"RUN.DAT", "same"}},
       "Run.Dat",
       "same",
       "run.dat"},
      {"a fourth spelling of three, one differing",
       {{"run.dat", "same"}, {"Run.dat", "same"}, {"RUN.DAT", "other"}},
       "run.DAT",
       nullptr,
       nullptr},
      {"exact in a folder of the archive",
       {{"sub/run.dat", "lower"}, {"sub/RUN.DAT", "upper"}},
       "sub/run.dat",
       "lower",
       "sub/run.dat"},
      {"a third spelling in a folder of the archive",
       {{"sub/run.dat", "lower"}, {"sub/RUN.DAT", "upper"}},
       "sub/Run.dat",
       nullptr,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const fs::path archive = work / "case.zip";
    MakeZip(archive, c.Members);
    // The message names the member as it was asked for, not in one of its stored spellings.
    const std::string why = "The zip archive " + archive.string() +
                            " holds two different members named " + c.Name +
                            "; which of them is meant cannot be told, so the archive is not read "
                            "for it";
    const std::string name = archive.string() + "\\" + c.Name;

    std::string tempFolder, local, error;
    ExtractZipMember(name, tempFolder, local, settings, &error);
    if (c.Data != nullptr) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(local, tempFolder + "/" + c.Stored);
      EXPECT_EQ(ReadFileBytes(local), c.Data);
      // Only the member meant is copied.
      const fs::path stored(c.Stored);
      // The parent of the local file is examined, not the extraction folder, because a member such
      // as "sub/run.dat" is copied into a subfolder. A second spelling copied beside it would show
      // up here.
      EXPECT_EQ(Entries(fs::path(local).parent_path()),
                std::vector<std::string>{stored.filename().string()});
      DeleteFolderTree(tempFolder);
    } else {
      EXPECT_EQ(error, why);
      EXPECT_EQ(local, name);
    }
    EXPECT_TRUE(Entries(tempRoot()).empty());

    // Reading as a set must not change which spelling is meant, nor turn a refusal into a success,
    // so both modes face the same expectations.
    for (const bool wholeSet : {false, true}) {
      SCOPED_TRACE(wholeSet ? "as a set" : "alone");
      if (c.Data != nullptr) {
        const TLocalDataFile file(name, wholeSet, settings);
        EXPECT_EQ(ReadFileBytes(file.LocalFileName()), c.Data);
        EXPECT_EQ(file.LocalFileName(), file.TempFolder() + "/" + c.Stored);
      } else {
        try {
          const TLocalDataFile file(name, wholeSet, settings);
          ADD_FAILURE() << "read " << file.LocalFileName();
        } catch (const EFileIOError& e) {
          EXPECT_EQ(std::string(e.what()), why);
        }
      }
      EXPECT_TRUE(Entries(tempRoot()).empty());
    }
  }
}

// The tree search goes 64 levels deep and names every folder it did not enter below that.
TEST_F(ZipMembers, TheTreeSearchNamesTheFoldersItDidNotEnter) {
  const fs::path root = work / "deep";
  // Two branches of 66 levels: a/d/d/…, b/d/d/… (a and b are level 1).
  const auto level = [&](const char* branch, int depth) {
    fs::path p = root / branch;
    for (int i = 2; i <= depth; ++i) p /= "d";
    return p;
  };
  for (const char* branch : {"a", "b"}) {
    fs::create_directories(level(branch, 66));
    // The files at 64 and 65 stand on either side of the limit, and the one at 66 lies below a
    // folder that is never entered.
    for (const int depth : {1, 64, 65, 66})
      WriteFileBytes(level(branch, depth) / ("f" + std::to_string(depth) + ".dat"), "1");
  }
  TDynamicVectorString list, notEntered;
  FindDataFilesInDirectoryTree(root.string(), "*.dat", false, list, settings, &notEntered);
  // Sorting removes any dependence on the order in which the two branches are visited. The deep
  // path comes first within a branch because "d" sorts before "f1.dat".
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (TDynamicVectorString{
                      (level("a", 64) / "f64.dat").string(), (level("a", 1) / "f1.dat").string(),
                      (level("b", 64) / "f64.dat").string(), (level("b", 1) / "f1.dat").string()}));
  std::sort(notEntered.begin(), notEntered.end());
  // Only the folder at which the search stopped is named. Level 66 is missing from the list
  // because it was never seen.
  EXPECT_EQ(notEntered, (TDynamicVectorString{level("a", 65).string(), level("b", 65).string()}));
  ASSERT_EQ(notEntered.size(), 2u);
  // Two folders produce the first path plus "1 other folder": the count covers those not named.
  // With a single folder, below, that clause disappears.
  EXPECT_EQ(FolderTreeNotEnteredText(notEntered),
            "The search goes 64 folder levels deep and did not enter " + notEntered[0] +
                " and 1 other folder at that depth; files below them were not searched");
  EXPECT_EQ(FolderTreeNotEnteredText({notEntered[0]}),
            "The search goes 64 folder levels deep and did not enter " + notEntered[0] +
                "; files below them were not searched");
  EXPECT_EQ(FolderTreeNotEnteredText({}), "");

  // A tree of 64 levels below the folder searched is searched whole, and nothing is named.
  notEntered.clear();
  list.clear();
  // Starting at a/d shifts the count by two, so level 66 is now exactly 64 below the start and
  // still searched. f1.dat lies above the start and is not found.
  FindDataFilesInDirectoryTree(level("a", 2).string(), "*.dat", false, list, settings, &notEntered);
  EXPECT_EQ(list.size(), 3u);  // f64, f65, f66: levels 62 to 64 below it
  EXPECT_TRUE(notEntered.empty());
}
