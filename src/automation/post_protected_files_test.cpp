#include "automation/post_protected_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "testing/address_sanitizer.h"
#include "testing/fuse_mount.h"
#include "testing/private_mount.h"
#include "testing/test_support.h"

using marelog::testing::ReadFileBytes;
using marelog::testing::RunWithPrivateBindMount;
using marelog::testing::TBindfsMount;
using marelog::testing::TempDir;
using marelog::testing::TSshfsMount;
using marelog::testing::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

// The files of a running series in data/, as a runner holds them: a KVX set with two channel
// files (its archive not made yet), an ASCII file, the file being stored (not on disk yet), a
// step's output; beside them the post-analysis project, the program's settings and the
// acquisition's log. other/ is a folder of the same disk for hard links. Time: the modification
// time each file gets before the runner sees it.
struct TSeriesFolder {
  TempDir dir;
  TPostProtectedFiles files;
  explicit TSeriesFolder(const timespec* Time = nullptr) {
    for (const char* sub : {"data", "other", "config"}) fs::create_directories(dir / sub);
    for (const char* name : {"data/messung.dtx", "data/messung.d01", "data/messung.d02",
                             "data/t001.dat", "data/t001.dat.Filt.dat", "data/log.txt",
                             "project.mgp", "config/Marelog3.conf", "data/t002.dat"}) {
      WriteFileBytes(dir / name, std::string("bytes of ") + name);
      if (Time) SetTime(dir / name, *Time);
    }
    files.Add(In("data/messung.dtx"), TPostProtectedKind::SeriesDataFile, 0,
              In("data/messung.zip"));
    files.Add(In("data/t001.dat"), TPostProtectedKind::SeriesDataFile);
    files.Add(In("data/t003.dat"), TPostProtectedKind::SeriesDataFile);
    files.Add(In("data/t001.dat.Filt.dat"), TPostProtectedKind::StepOutput, 1, {},
              "Step 1 (Filtering)", In("data/t001.dat"));
    files.Add(In("project.mgp"), TPostProtectedKind::Project);
    files.Add(In("config/Marelog3.conf"), TPostProtectedKind::ProgramSettings);
    files.Add(In("data/log.txt"), TPostProtectedKind::AcquisitionLog);
  }
  std::string In(const std::string& rel) const { return (dir / rel).string(); }
  static void SetTime(const fs::path& file, const timespec& time) {
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << std::strerror(errno);
  }
};

// A protected file, how a refusal names it, and whether it exists (only then can a hard link
// reach it).
struct TProtected {
  const char* File;  // below the tree
  const char* Says;  // "@/" the tree's root
  bool Exists = true;
};
const TProtected kProtected[] = {
    {"data/messung.dtx", "a data file of the running series @/data/messung.dtx"},
    {"data/messung.d01", "a channel file of a data file of the running series @/data/messung.dtx"},
    {"data/MESSUNG.K02", "a channel file of a data file of the running series @/data/messung.dtx",
     false},
    {"data/messung.zip", "the zip archive @/data/messung.zip of a data file of the running series",
     false},
    {"data/t001.dat", "a data file of the running series @/data/t001.dat"},
    {"data/t003.dat", "a data file of the running series @/data/t003.dat", false},
    {"data/t001.dat.Filt.dat", "the output of step 1 (Filtering) @/data/t001.dat.Filt.dat"},
    {"project.mgp", "the post-analysis project @/project.mgp"},
    {"config/Marelog3.conf", "the program's settings file @/config/Marelog3.conf"},
    {"data/log.txt", "the log of the acquisition @/data/log.txt"},
};

std::string InTree(const TSeriesFolder& t, std::string text) {
  for (std::size_t at; (at = text.find("@/")) != std::string::npos;)
    text.replace(at, 2, t.dir.path().string() + "/");
  return text;
}

// Every spelling of every protected file: as named, through a linked folder, through a bind
// mount of its folder (Bind, when one could be made) and by a hard link.
void ExpectEverySpellingRefused(TSeriesFolder& t, const std::optional<fs::path>& bind) {
  fs::create_directory_symlink(t.dir.path(), t.dir / "other" / "linked");
  for (const TProtected& p : kProtected) {
    SCOPED_TRACE(p.File);
    const std::string says = InTree(t, p.Says);
    std::vector<std::string> spellings = {t.In(p.File), t.In(std::string("other/linked/") + p.File),
                                          t.In(std::string("data/../") + p.File)};
    if (bind) spellings.push_back((*bind / p.File).string());
    if (p.Exists) {
      const fs::path hard = t.dir / "other" / fs::path(p.File).filename();
      fs::create_hard_link(t.dir / p.File, hard);
      spellings.push_back(hard.string());
    }
    for (const std::string& s : spellings)
      EXPECT_NE(t.files.Replaced(s).find(says), std::string::npos)
          << s << " -> \"" << t.files.Replaced(s) << "\", expected \"" << says << "\"";
  }
  // Files of the same folder that are none of them.
  for (const char* other : {"data/t002.dat", "data/messung.txt", "data/other.d01", "data/t001.da",
                            "data/messung.dtx.fd.txt", "other/plan.mgp"})
    EXPECT_EQ(t.files.Replaced(t.In(other)), "") << other;
  fs::create_hard_link(t.dir / "data" / "t002.dat", t.dir / "other" / "copy.dat");
  EXPECT_EQ(t.files.Replaced(t.In("other/copy.dat")), "");
}

TEST(PostProtectedFiles, EveryProtectedFileIsKnownWhateverItsSpelling) {
  TSeriesFolder t;
  ExpectEverySpellingRefused(t, std::nullopt);
}

// The data folder reached through a bind mount (a second mount of a share looks the same): the
// same device and inodes under another path, which no name comparison catches.
TEST(PostProtectedFiles, EveryProtectedFileIsKnownThroughABindMount) {
  TSeriesFolder t;
  fs::create_directories(t.dir / "bind");
  const std::optional<std::string> refused = RunWithPrivateBindMount(
      t.dir.path(), t.dir / "bind", [&] { ExpectEverySpellingRefused(t, t.dir / "bind"); });
  if (refused) GTEST_SKIP() << *refused;
}

// A step's own output of the same data file is not held against it; another step's, or the
// same step's of another data file, is.
TEST(PostProtectedFiles, AStepRewritesOnlyItsOwnOutputOfTheSameDataFile) {
  TSeriesFolder t;
  const std::string out = t.In("data/t001.dat.Filt.dat");
  const TPostWriter own{t.In("data/t001.dat"), 1};
  const TPostWriter later{t.In("data/t001.dat"), 2};
  const TPostWriter next{t.In("data/t002.dat"), 1};
  EXPECT_EQ(t.files.Replaced(out, &own), "");
  EXPECT_NE(t.files.Replaced(out, &later), "");
  EXPECT_NE(t.files.Replaced(out, &next), "");
}

// A series without end keeps its latest files, each with its whole set (its channel files, its
// archive) and its step outputs, and lets the oldest go (here the list keeps 6 files: the
// latest 3 data files with their outputs), whether or not the files exist. Each data file has
// bytes of its own: two files of the same size, time and bytes are one file as another mount
// would show it. All get one time, as files written within one tick of the file system's clock.
TEST(PostProtectedFiles, ASeriesWithoutEndKeepsItsLatestFiles) {
  TempDir dir;
  TPostProtectedFiles files(6);
  const auto name = [&](int i) {
    return (dir / ("261227-10000" + std::to_string(i) + ".KVX")).string();
  };
  constexpr int kAdded = 8;
  const timespec tick{1798439585, 113163162};
  for (int i = 0; i < kAdded; ++i) {
    if (i % 2 == 0) {
      WriteFileBytes(name(i), "KVX header " + std::to_string(i) + "\r\n");
      TSeriesFolder::SetTime(name(i), tick);
    }
    files.Add(name(i), TPostProtectedKind::SeriesDataFile, 0,
              fs::path(name(i)).replace_extension(".zip").string());
    files.Add(name(i) + ".Filt.KVX", TPostProtectedKind::StepOutput, 1, {}, "Step 1 (Filtering)",
              name(i));
  }
  EXPECT_EQ(files.SeriesFiles(), 6u);
  for (int i = 0; i < kAdded; ++i) {
    SCOPED_TRACE(name(i));
    const bool kept = i >= kAdded - 3;
    const std::string channel = fs::path(name(i)).replace_extension(".K01").string();
    const std::string archive = fs::path(name(i)).replace_extension(".zip").string();
    for (const std::string& file : {name(i), channel, archive, name(i) + ".Filt.KVX"})
      EXPECT_EQ(files.Replaced(file).empty(), !kept)
          << file << ": \"" << files.Replaced(file) << "\"";
  }
}

// A copy of From at To with From's modification time to the nanosecond (as a second mount shows
// the file itself); Later moves the time on by 1 ns, Flip changes the last byte.
void CopyWithTime(const fs::path& from, const fs::path& to, bool later = false, bool flip = false) {
  std::string bytes = ReadFileBytes(from);
  if (flip) bytes.back() = static_cast<char>(bytes.back() ^ 1);
  WriteFileBytes(to, bytes);
  struct stat st {};
  ASSERT_EQ(::stat(from.c_str(), &st), 0);
  timespec times[2] = {st.st_atim, st.st_mtim};
  if (later && ++times[1].tv_nsec == 1000000000) {
    times[1].tv_nsec = 0;
    ++times[1].tv_sec;
  }
  ASSERT_EQ(::utimensat(AT_FDCWD, to.c_str(), times, 0), 0) << std::strerror(errno);
}

// A file that is known neither by its place nor by its identity, but has the size, the
// modification time and the content of a protected file, is taken for that file (as another
// mount shows it): each protected file copied into other/ with its time is refused as the file
// itself, a channel file under its own name, a data file also under another name. A plain copy
// that keeps the time counts too. A copy
// that differs in its time by 1 ns, in its last byte (of a file longer than one block of the
// comparison) or in its size is another file; so is a channel file's copy under another name,
// and the step's own output of the same data file.
TEST(PostProtectedFiles, AFileOfTheSameSizeTimeAndContentIsTheProtectedFile) {
  // A time to the nanosecond that no coarser resolution divides, so that 1 ns apart is another
  // time (a time that ends in 00 ns may have been cut by SMB).
  const timespec time{1798439585, 113163162};
  TSeriesFolder t(&time);
  // Longer than a block of the comparison, so that a difference at the end is read.
  std::string samples;
  for (std::size_t i = 0; i < 300000; ++i) samples += static_cast<char>('0' + i % 10);
  WriteFileBytes(t.In("data/t001.dat"), samples);
  TSeriesFolder::SetTime(t.In("data/t001.dat"), time);
  for (const TProtected& p : kProtected) {
    if (!p.Exists) continue;
    SCOPED_TRACE(p.File);
    const fs::path copy = t.dir / "other" / fs::path(p.File).filename();
    CopyWithTime(t.dir / p.File, copy);
    EXPECT_NE(t.files.Replaced(copy.string()).find(InTree(t, p.Says)), std::string::npos)
        << t.files.Replaced(copy.string());
    fs::remove(copy);
  }
  CopyWithTime(t.In("data/messung.dtx"), t.In("other/renamed.dtx"));
  EXPECT_NE(t.files.Replaced(t.In("other/renamed.dtx"))
                .find(InTree(t, "a data file of the running series @/data/messung.dtx")),
            std::string::npos);
  struct TOther {
    const char* Name;
    const char* From;
    const char* To;  // below other/
    bool Later = false, Flip = false;
  };
  const TOther others[] = {
      {"1 ns later", "data/t001.dat", "t001.dat", true},
      {"its last byte changed", "data/t001.dat", "t001.dat", false, true},
      {"a channel file under another name", "data/messung.d01", "channel.bin"},
  };
  for (const TOther& o : others) {
    SCOPED_TRACE(o.Name);
    const fs::path copy = t.dir / "other" / o.To;
    CopyWithTime(t.dir / o.From, copy, o.Later, o.Flip);
    EXPECT_EQ(t.files.Replaced(copy.string()), "");
    fs::remove(copy);
  }
  {
    SCOPED_TRACE("longer, with the time set again");
    const fs::path copy = t.dir / "other" / "t001.dat";
    WriteFileBytes(copy, samples + "0");
    struct stat st {};
    ASSERT_EQ(::stat(t.In("data/t001.dat").c_str(), &st), 0);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    EXPECT_EQ(t.files.Replaced(copy.string()), "");
  }
  const fs::path output = t.dir / "other" / "t001.dat.Filt.dat";
  CopyWithTime(t.In("data/t001.dat.Filt.dat"), output);
  const TPostWriter own{t.In("data/t001.dat"), 1};
  const TPostWriter later{t.In("data/t001.dat"), 2};
  EXPECT_EQ(t.files.Replaced(output.string(), &own), "");
  EXPECT_NE(t.files.Replaced(output.string(), &later), "");
}

// A mount that cuts times to its resolution shows a protected file with the size and content it
// has and a time cut or rounded to that resolution: each such copy of each protected file (in
// other/) is that file, a data file also under another name, the step's own output of the same
// data file still not. The files' times lie inside an odd second, so that every cut shows.
// Times further apart than the coarser of the two resolutions are another file's.
TEST(PostProtectedFiles, AFileWhoseTimeAMountCutOrRoundedIsTheProtectedFile) {
  constexpr std::int64_t kAt = 1798439585;     // 2026-12-28 06:33:05 UTC
  constexpr std::int64_t kLate = 13569465601;  // 2400-01-01 00:00:01 UTC, past 2^63 ns
  struct TCut {
    const char* Name;
    timespec File, View;
    bool Same;
  };
  const TCut cuts[] = {
      {"SFTP (sshfs): whole seconds", {kAt, 113163162}, {kAt, 0}, true},
      {"SMB: 100 ns", {kAt, 113163162}, {kAt, 113163100}, true},
      {"100 ns, rounded up", {kAt, 113163162}, {kAt, 113163200}, true},
      {"FAT: 2 s", {kAt, 113163162}, {kAt - 1, 0}, true},
      {"FAT: 2 s, rounded up", {kAt, 113163162}, {kAt + 1, 0}, true},
      {"exFAT: 10 ms", {kAt, 113163162}, {kAt, 110000000}, true},
      {"a time set through utimes: 1 us", {kAt, 113163162}, {kAt, 113163000}, true},
      {"a file of whole seconds seen on FAT", {kAt, 0}, {kAt - 1, 0}, true},
      {"whole seconds, in the year 2400", {kLate, 999999999}, {kLate, 0}, true},
      {"whole seconds, two seconds later", {kAt, 113163162}, {kAt + 2, 0}, false},
      {"whole seconds, two seconds earlier", {kAt, 113163162}, {kAt - 2, 0}, false},
      {"100 ns, two steps later", {kAt, 113163162}, {kAt, 113163300}, false},
      {"10 ms, a step earlier", {kAt, 113163162}, {kAt, 100000000}, false},
      {"two times of whole seconds, two seconds apart", {kAt, 0}, {kAt + 2, 0}, false},
      {"two times of 100 ns, 100 ns apart", {kAt, 113163100}, {kAt, 113163200}, false},
  };
  for (const TCut& c : cuts) {
    SCOPED_TRACE(c.Name);
    TSeriesFolder t(&c.File);
    for (const TProtected& p : kProtected) {
      if (!p.Exists) continue;
      SCOPED_TRACE(p.File);
      const fs::path view = t.dir / "other" / fs::path(p.File).filename();
      fs::copy_file(t.dir / p.File, view);
      TSeriesFolder::SetTime(view, c.View);
      const std::string says = t.files.Replaced(view.string());
      if (c.Same)
        EXPECT_NE(says.find(InTree(t, p.Says)), std::string::npos) << says;
      else
        EXPECT_EQ(says, "");
      fs::remove(view);
    }
    const fs::path renamed = t.dir / "other" / "renamed.dtx";
    fs::copy_file(t.dir / "data" / "messung.dtx", renamed);
    TSeriesFolder::SetTime(renamed, c.View);
    EXPECT_EQ(t.files.Replaced(renamed.string()).empty(), !c.Same) << "under another name";
    const fs::path output = t.dir / "other" / "t001.dat.Filt.dat";
    fs::copy_file(t.dir / "data" / "t001.dat.Filt.dat", output);
    TSeriesFolder::SetTime(output, c.View);
    const TPostWriter own{t.In("data/t001.dat"), 1};
    EXPECT_EQ(t.files.Replaced(output.string(), &own), "") << "the step's own output";
  }
}

// Every protected file that exists, seen through the FUSE mount TMount at other/view, is known
// by its size, time and content; a file of the folder that is none of them is free. The files
// have times inside a second, so that a mount that cuts times shows it. Why not, if the mount
// cannot be made here.
template <class TMount>
std::optional<std::string> ExpectEveryExistingProtectedFileKnownThrough() {
  const timespec time{1798439585, 113163162};
  TSeriesFolder t(&time);
  const TempDir at;
  return marelog::testing::RunThroughFuseMount<TMount>(t.dir.path(), at.path(), [&] {
    struct stat st {};
    ASSERT_EQ(::stat((at / "project.mgp").c_str(), &st), 0);
    SCOPED_TRACE("the mount shows the times as " + std::to_string(st.st_mtim.tv_sec) + " s " +
                 std::to_string(st.st_mtim.tv_nsec) + " ns");
    for (const TProtected& p : kProtected) {
      if (!p.Exists) continue;
      SCOPED_TRACE(p.File);
      const std::string through = (at / p.File).string();
      EXPECT_NE(t.files.Replaced(through).find(InTree(t, p.Says)), std::string::npos)
          << t.files.Replaced(through);
    }
    for (const char* other : {"data/t002.dat", "data/messung.txt", "other/plan.mgp"})
      EXPECT_EQ(t.files.Replaced((at / other).string()), "") << other;
  });
}

// The tree reached through a FUSE mount (bindfs): other device numbers, so neither the folder's
// nor the file's identity matches.
TEST(PostProtectedFiles, EveryExistingProtectedFileIsKnownThroughAFuseMount) {
  if (const auto why = ExpectEveryExistingProtectedFileKnownThrough<TBindfsMount>())
    GTEST_SKIP() << "no FUSE mount can be made here: " << *why;
}

// Through sshfs, whose SFTP carries whole seconds: 06:33:05.113163162 shows as 06:33:05.
TEST(PostProtectedFiles, EveryExistingProtectedFileIsKnownThroughSshfs) {
  if (const auto why = ExpectEveryExistingProtectedFileKnownThrough<TSshfsMount>())
    GTEST_SKIP() << "no sshfs mount can be made here: " << *why;
}

// What a series without end leaves in the list per file stays small: its identities and its
// name, not texts; and no more than the latest kKeptSeriesFiles files are kept.
TEST(PostProtectedFiles, EachFileOfASeriesCostsLittleAndTheListIsBounded) {
#ifndef MARELOG_ASAN
  GTEST_SKIP() << "heap use is counted by the sanitizer's allocator";
#else
  TempDir dir;
  TPostProtectedFiles files;
  const auto name = [&](std::size_t i) {
    return (dir / "a-lab-folder-of-usual-length" / ("261227-1000" + std::to_string(i) + ".KVX"))
        .string();
  };
  fs::create_directories(dir / "a-lab-folder-of-usual-length");
  const auto add = [&](std::size_t i) {
    files.Add(name(i), TPostProtectedKind::SeriesDataFile, 0,
              fs::path(name(i)).replace_extension(".zip").string());
    files.Add(name(i) + ".Filt.KVX", TPostProtectedKind::StepOutput, 1, {}, "Step 1 (Filtering)",
              name(i));
  };
  for (std::size_t i = 0; i < 100; ++i) add(i);
  const std::size_t before = __sanitizer_get_current_allocated_bytes();
  constexpr std::size_t kFiles = 1000;
  for (std::size_t i = 100; i < 100 + kFiles; ++i) add(i);
  const double perFile =
      static_cast<double>(__sanitizer_get_current_allocated_bytes() - before) / kFiles;
  std::cout << "[ MEASURED ] " << perFile << " bytes per file of the series (two entries)\n";
  EXPECT_LT(perFile, 450.0);
  for (std::size_t i = 100 + kFiles; i < TPostProtectedFiles::kKeptSeriesFiles + 1000; ++i) add(i);
  EXPECT_EQ(files.SeriesFiles(), TPostProtectedFiles::kKeptSeriesFiles);
#endif
}

}  // namespace
