#include "types/atomic_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "testing/scoped_test_hook.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "types/file_mark.h"
#include "types/project_stream.h"
#include "types/worker_thread.h"

using marelog::testing::kWaitLimit;
using marelog::testing::ReadFileBytes;
using marelog::testing::ReadFileIfAny;
using marelog::testing::TempDir;
using marelog::testing::WaitUntil;
using marelog::testing::WriteFileBytes;

TEST(AtomicFile, ReplacesOnlyOnCommit) {
  TempDir dir;
  const auto target = dir / "project.mgp";
  WriteFileAtomically(target, "old");
  {
    TAtomicFileWriter writer(target);
    writer.Write("new contents");
    // Destroyed without Commit: the old file stays and no temporary file is left behind.
  }
  EXPECT_EQ(ReadFileBytes(target), "old");
  std::size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
  EXPECT_EQ(files, 1u);

  WriteFileAtomically(target, "new");
  EXPECT_EQ(ReadFileBytes(target), "new");
}

namespace {

std::set<std::string> FileNames(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

// Marks the file as a writer marks its temporary file once it holds it; closed, it is held by
// nobody, as a killed writer's.
void MarkAsAKilledWritersFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << file;
  EXPECT_TRUE(HoldAndMarkFile(fd)) << file;
  ::close(fd);
}

}  // namespace

// A write beyond the file-size limit: with SIGXFSZ ignored (as the program does at its start) the
// write fails with EFBIG, the writer reports it and removes its temporary file, and the old file
// stays; with the signal's default action the process dies without a word.
TEST(AtomicFile, AFileSizeLimitEndsTheWriteWithAMessageAndNoTemporaryFile) {
  for (const bool ignore : {true, false}) {
    SCOPED_TRACE(ignore ? "SIGXFSZ ignored" : "SIGXFSZ default");
    TempDir dir;
    const auto target = dir / "project.mgp";
    WriteFileAtomically(target, "old");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      std::signal(SIGXFSZ, SIG_DFL);
      if (ignore) IgnoreFileSizeLimitSignal();
      const rlimit limit{4096, 4096}, noCore{0, 0};
      std::string message = "no error";
      // The signal's default action dumps core: none is written for this test.
      if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        message = "setrlimit failed";
      } else {
        try {
          WriteFileAtomically(target, std::string(1 << 20, 'x'));
        } catch (const EFileIOError& e) {
          message = e.what();
        }
      }
      (void)!::write(pipeFds[1], message.data(), message.size());
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
      message.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (ignore) {
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(message, "Error writing file " + target.string() + ": " + std::strerror(EFBIG));
      EXPECT_EQ(FileNames(dir.path()), std::set<std::string>{"project.mgp"});
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
      EXPECT_EQ(message, "");
    }
    EXPECT_EQ(ReadFileBytes(target), "old");
  }
}

// A writer killed outright leaves ".name.tmpXXXXXX", marked as its own. The next save of that
// target removes those of an earlier process, and nothing else: not another target's, not a name
// of another pattern, not a recent one (a writer that may still be running), not one without the
// writer's mark (a user's file of such a name), not a folder or a link.
TEST(AtomicFile, TheNextSaveRemovesStaleTemporaryFilesOfItsTarget) {
  TempDir dir;
  const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  const auto make = [&](const std::string& name, bool old, bool marked = true) {
    std::ofstream(dir / name) << "left";
    if (marked) MarkAsAKilledWritersFile(dir / name);
    if (old) std::filesystem::last_write_time(dir / name, hourAgo);
  };
  make("project.mgp", true);
  make(".project.mgp.tmpAb3xY9", true);  // stale: removed
  make(".project.mgp.tmpQQQQQQ", true);  // stale: removed
  const std::set<std::string> kept = {
      "project.mgp",
      ".project.mgp.tmpNew123",   // younger than the process
      ".project.mgp.tmpAb3xY",    // five characters
      ".project.mgp.tmpAb3xY9z",  // seven
      ".project.mgp.tmpAb3_Y9",   // not a letter or digit
      "project.mgp.tmpAb3xY9",    // no leading dot
      ".project.mg.tmpAb3xY9",    // another target
      ".other.mgp.tmpAb3xY9",     // another target
      ".project.mgp.tmpDirec1",   // a folder
      ".project.mgp.tmpLink01",   // a link
      ".project.mgp.tmpNotes1",   // no writer's mark
  };
  make(".project.mgp.tmpNew123", false);
  make(".project.mgp.tmpNotes1", true, false);
  for (const char* name :
       {".project.mgp.tmpAb3xY", ".project.mgp.tmpAb3xY9z", ".project.mgp.tmpAb3_Y9",
        "project.mgp.tmpAb3xY9", ".project.mg.tmpAb3xY9", ".other.mgp.tmpAb3xY9"})
    make(name, true);
  std::filesystem::create_directory(dir / ".project.mgp.tmpDirec1");
  std::filesystem::last_write_time(dir / ".project.mgp.tmpDirec1", hourAgo);
  std::filesystem::create_symlink("project.mgp", dir / ".project.mgp.tmpLink01");
  ASSERT_EQ(FileNames(dir.path()).size(), kept.size() + 2);

  WriteFileAtomically(dir / "project.mgp", "new");
  EXPECT_EQ(FileNames(dir.path()), kept);
  EXPECT_EQ(ReadFileBytes(dir / "project.mgp"), "new");
  // The other target's stale file goes when that target is saved.
  WriteFileAtomically(dir / "other.mgp", "x");
  EXPECT_FALSE(std::filesystem::exists(dir / ".other.mgp.tmpAb3xY9"));
  EXPECT_TRUE(std::filesystem::exists(dir / ".project.mgp.tmpAb3xY"));
}

TEST(AtomicFile, MissingFolderIsAnError) {
  TempDir dir;
  EXPECT_THROW(WriteFileAtomically(dir / "no-such-folder" / "x.txt", "x"), EFileIOError);
}

namespace {

// Sets the umask for one test and restores it.
class TUmask {
 public:
  explicit TUmask(mode_t mask) : old_(::umask(mask)) {}
  ~TUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

mode_t Mode(const std::filesystem::path& file) {
  struct stat st {};
  EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
  return st.st_mode & 07777;
}

}  // namespace

// New files get 0666 less the umask, replaced files keep their bits: colleagues who could read a
// project on a shared folder still can after a save.
TEST(AtomicFile, ModesOfNewAndReplacedFiles) {
  TempDir dir;
  const auto target = dir / "project.mgp";
  {
    const TUmask mask(022);
    WriteFileAtomically(target, "one");
    EXPECT_EQ(Mode(target), 0644);
    TMyFileStream s(target, TMyFileStream::fmCreate);
    s.WriteInteger(1);
    s.Commit();
    EXPECT_EQ(Mode(target), 0644);
    WriteFileAtomically(dir / "other.dat", "x");
    EXPECT_EQ(Mode(dir / "other.dat"), 0644);
  }
  for (const mode_t kept : {0640, 0600, 0664}) {
    const TUmask mask(077);
    std::filesystem::permissions(target, static_cast<std::filesystem::perms>(kept));
    WriteFileAtomically(target, "again");
    EXPECT_EQ(Mode(target), kept);
    EXPECT_EQ(ReadFileBytes(target), "again");
  }
  const TUmask mask(027);
  WriteFileAtomically(dir / "new.txt", "x");
  EXPECT_EQ(Mode(dir / "new.txt"), 0640);
}

// Saving through a link replaces the file it names, in that file's folder; the link stays.
TEST(AtomicFile, SavingThroughALinkUpdatesTheLinkedFile) {
  TempDir dir;
  std::filesystem::create_directories(dir / "share");
  std::filesystem::create_directories(dir / "home");
  const auto real = dir / "share" / "project.mgp";
  WriteFileAtomically(real, "old");
  std::filesystem::permissions(real, static_cast<std::filesystem::perms>(0644));
  const auto link = dir / "home" / "project.mgp";
  std::filesystem::create_symlink("../share/project.mgp", link);
  const auto second = dir / "home" / "again.mgp";
  std::filesystem::create_symlink(link, second);  // a link to the link

  WriteFileAtomically(link, "new");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), "new");
  EXPECT_EQ(Mode(real), 0644);
  WriteFileAtomically(second, "newer");
  EXPECT_TRUE(std::filesystem::is_symlink(second));
  EXPECT_EQ(ReadFileBytes(real), "newer");
  std::size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir / "share")) (void)e, ++files;
  EXPECT_EQ(files, 1u);  // no temporary file left beside the real file

  // A link that names itself is an error, not a loop.
  const auto loop = dir / "loop.mgp";
  std::filesystem::create_symlink("loop.mgp", loop);
  EXPECT_THROW(WriteFileAtomically(loop, "x"), EFileIOError);
}

// A save target that exists and is not a regular file is refused by name and left as it is,
// whether named directly or through a link; a read-only folder says why.
TEST(AtomicFile, ATargetThatIsNoRegularFileIsRefusedByNameAndLeftAsItIs) {
  TempDir dir;
  const auto fifo = dir / "pipe.mgp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto socket = dir / "socket.mgp";
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string name = socket.string();
    ASSERT_LT(name.size(), sizeof a.sun_path);
    std::copy(name.begin(), name.end(), a.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(fd);
  }
  std::filesystem::create_directory(dir / "folder.mgp");
  std::filesystem::create_symlink("pipe.mgp", dir / "link.mgp");
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> targets = {
      {fifo, fifo},
      {socket, socket},
      {dir / "folder.mgp", dir / "folder.mgp"},
      {dir / "link.mgp", fifo}};
  const auto device = dir / "null.mgp";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    targets.emplace_back(device, device);
  for (const auto& [target, refused] : targets) {
    SCOPED_TRACE(target.string());
    const auto type = std::filesystem::symlink_status(refused).type();
    std::string message;
    try {
      WriteFileAtomically(target, "project");
    } catch (const EFileIOError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(refused.string() + " is not a regular file"), std::string::npos)
        << message;
    EXPECT_EQ(std::filesystem::symlink_status(refused).type(), type);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.mgp"));
  EXPECT_EQ(FileNames(dir.path()).size(), targets.size()) << "no temporary file is left";

  if (::geteuid() == 0) return;  // root writes into any folder
  std::filesystem::create_directory(dir / "locked");
  std::filesystem::permissions(
      dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  try {
    WriteFileAtomically(dir / "locked" / "x.mgp", "x");
    ADD_FAILURE() << "written into a read-only folder";
  } catch (const EFileIOError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file " + (dir / "locked" / "x.mgp").string() + ": Permission denied");
  }
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
}

// A writer that refuses links (the outputs and exports of a post-analysis step, or any file
// under a TRegularFilesOnly prefix) neither writes through a link nor replaces it.
TEST(AtomicFile, AWriterThatRefusesLinksLeavesTheLinkAndItsFile) {
  TempDir dir;
  const auto thesis = dir / "thesis.tex";
  WriteFileAtomically(thesis, "text");
  const auto link = dir / "run.dat.Filt.dat";
  std::filesystem::create_symlink("thesis.tex", link);
  const auto dangling = dir / "new.txt";
  std::filesystem::create_symlink("elsewhere/new.txt", dangling);
  std::filesystem::create_directory(dir / "elsewhere");
  for (const auto& target : {link, dangling}) {
    SCOPED_TRACE(target.string());
    for (const bool scoped : {false, true}) {
      std::string message;
      try {
        if (scoped) {
          const TRegularFilesOnly regular(dir / "run.dat.Filt");
          const TRegularFilesOnly alsoNew(dangling);
          TMyFileStream s(target, TMyFileStream::fmCreate);
          s.WriteInteger(1);
          s.Commit();
        } else {
          WriteFileAtomically(target, "samples", TLinkTarget::Refuse);
        }
      } catch (const EFileIOError& e) {
        message = e.what();
      }
      EXPECT_EQ(message, target.string() + " is a symbolic link; nothing is written through it");
      EXPECT_TRUE(std::filesystem::is_symlink(target));
    }
  }
  EXPECT_EQ(ReadFileBytes(thesis), "text");
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere" / "new.txt"));
  // Once the scope has gone, a save through the link replaces the linked file as before.
  WriteFileAtomically(link, "saved");
  EXPECT_EQ(ReadFileBytes(thesis), "saved");
  // A regular file is replaced as usual.
  WriteFileAtomically(dir / "plain.txt", "one", TLinkTarget::Refuse);
  WriteFileAtomically(dir / "plain.txt", "two", TLinkTarget::Refuse);
  EXPECT_EQ(ReadFileBytes(dir / "plain.txt"), "two");
}

namespace {

// Ids of no account: the kernel needs none to own a file or to run a process.
constexpr uid_t kOwner = 61001;       // the colleague who made the project
constexpr uid_t kSaver = 61002;       // the colleague who saves over it
constexpr gid_t kShareGroup = 61000;  // the group both are in
constexpr gid_t kSaverGroup = 61003;  // the saver's own group
constexpr gid_t kOtherGroup = 61004;  // a group the saver is not in

struct TOwnership {
  uid_t Uid = 0;
  gid_t Gid = 0;
  mode_t Mode = 0;
};

TOwnership Owner(const std::filesystem::path& file) {
  struct stat st {};
  EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
  return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

// Runs this process as the saver (effective ids, supplementary groups: the share group only)
// until destroyed; root keeps its saved id to come back.
class TActAsSaver {
 public:
  TActAsSaver() {
    const gid_t groups[] = {kShareGroup};
    ok_ = ::setgroups(1, groups) == 0 && ::setegid(kSaverGroup) == 0 && ::seteuid(kSaver) == 0;
  }
  ~TActAsSaver() {
    (void)::seteuid(0);
    (void)::setegid(0);
    (void)::setgroups(0, nullptr);
  }
  bool Ok() const { return ok_; }

 private:
  bool ok_ = false;
};

}  // namespace

// A save as root leaves a user's file that user's (owner, group and mode).
TEST(AtomicFileShare, RootKeepsOwnerAndGroupOfReplacedFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  TempDir dir;
  const auto target = dir / "project.mgp";
  WriteFileAtomically(target, "old");
  ASSERT_EQ(::chown(target.c_str(), kOwner, kShareGroup), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  WriteFileAtomically(target, "new");
  const TOwnership after = Owner(target);
  EXPECT_EQ(after.Uid, kOwner);
  EXPECT_EQ(after.Gid, kShareGroup);
  EXPECT_EQ(after.Mode, 0640u);
  EXPECT_EQ(ReadFileBytes(target), "new");
}

// A colleague in the same group saves over a group-writable project in a folder without setgid:
// the file becomes his but stays in the shared group, so its owner can still write it. A file of
// a group the saver is not in becomes wholly his, and the save still succeeds. The two users are
// ids of no account, taken by this process while it runs as root.
TEST(AtomicFileShare, ColleagueKeepsTheSharedGroup) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "acting as two users needs root (no accounts are created for it)";
  TempDir dir;
  std::filesystem::permissions(dir.path(), static_cast<std::filesystem::perms>(0755));
  const auto share = dir / "share";
  std::filesystem::create_directory(share);
  ASSERT_EQ(::chown(share.c_str(), 0, kShareGroup), 0);
  ASSERT_EQ(::chmod(share.c_str(), 0770), 0);  // group-writable, no setgid
  const auto project = share / "project.mgp";
  const auto foreign = share / "foreign.mgp";
  for (const auto& [file, group, mode] :
       {std::tuple{project, kShareGroup, 0660}, std::tuple{foreign, kOtherGroup, 0666}}) {
    WriteFileAtomically(file, "old");
    ASSERT_EQ(::chown(file.c_str(), kOwner, group), 0);
    ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(mode)), 0);
  }
  bool wrote = false;
  {
    TActAsSaver saver;
    if (saver.Ok()) {
      WriteFileAtomically(project, "new");
      WriteFileAtomically(foreign, "new");
      wrote = true;
    }
  }
  ASSERT_EQ(::geteuid(), 0u);
  if (!wrote) GTEST_SKIP() << "this system does not let root take other ids";
  const TOwnership kept = Owner(project);
  EXPECT_EQ(kept.Uid, kSaver);
  EXPECT_EQ(kept.Gid, kShareGroup);
  EXPECT_EQ(kept.Mode, 0660u);
  EXPECT_EQ(ReadFileBytes(project), "new");
  const TOwnership own = Owner(foreign);
  EXPECT_EQ(own.Uid, kSaver);
  EXPECT_EQ(own.Gid, kSaverGroup);
  EXPECT_EQ(ReadFileBytes(foreign), "new");
}

// Names of up to 255 bytes are legal: their temporary names fit too (the stem is cut to whole
// UTF-8 characters), the target is written whole, and a stale temporary file of such a target
// is still found by the save.
TEST(AtomicFile, NamesUpToTheLongestLegalNameAreWritten) {
  TempDir dir;
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  // name, the stem its temporary names hold
  std::vector<std::pair<std::string, std::string>> names;
  for (const std::size_t n : {244, 245, 250, 255}) {
    const std::string name = std::string(n - 4, 'n') + ".dat";
    names.emplace_back(name, name.substr(0, 244));
  }
  // A three-byte character across the place where the stem is cut.
  names.emplace_back(std::string(243, 'e') + euro + std::string(5, 'e') + ".dat",
                     std::string(243, 'e'));
  std::vector<std::string> temps;
  const TScopedTestHook hook(AtomicWriterTestHook(),
                             [&](TAtomicWriterStage stage, const std::filesystem::path& target) {
                               if (stage != TAtomicWriterStage::BeforeRename) return;
                               for (const auto& name : FileNames(target.parent_path()))
                                 if (name[0] == '.') temps.push_back(name);
                             });
  const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  int folder = 0;
  for (const auto& [name, stem] : names) {
    SCOPED_TRACE(name.size());
    ASSERT_LE(name.size(), 255u);
    const auto sub = dir / std::to_string(++folder);
    std::filesystem::create_directory(sub);
    // A writer killed outright left one: the save removes it.
    const std::string stale = "." + stem + ".tmpZz9Zz9";
    std::ofstream(sub / stale) << "left";
    MarkAsAKilledWritersFile(sub / stale);
    std::filesystem::last_write_time(sub / stale, hourAgo);
    temps.clear();
    WriteFileAtomically(sub / name, "written " + name);
    EXPECT_EQ(ReadFileBytes(sub / name), "written " + name);
    EXPECT_EQ(FileNames(sub), std::set<std::string>{name});
    ASSERT_EQ(temps.size(), 2u);  // the stale one, and the writer's own
    for (const std::string& temp : temps) {
      EXPECT_LE(temp.size(), 255u);
      EXPECT_EQ(temp.substr(0, stem.size() + 5), "." + stem + ".tmp");
    }
  }
}

namespace {

// Makes Link a symbolic link to a file of its own outside the scope's folder that holds Text.
std::filesystem::path LinkToOwnFile(const std::filesystem::path& link,
                                    const std::filesystem::path& outside, const std::string& text) {
  std::filesystem::create_directories(link.parent_path());
  const auto file = outside / (link.filename().string() + ".real");
  WriteFileAtomically(file, text);
  std::filesystem::create_symlink(file, link);
  return file;
}

std::string WriteMessage(const std::filesystem::path& target) {
  try {
    WriteFileAtomically(target, "written");
  } catch (const EFileIOError& e) {
    return e.what();
  }
  return {};
}

class TWritingWorker final : public TWorkerThread {
 public:
  explicit TWritingWorker(std::filesystem::path target) : target_(std::move(target)) {}
  std::string Message;

 protected:
  void CalcSingleFile() override { Message = WriteMessage(target_); }

 private:
  std::filesystem::path target_;
};

}  // namespace

// The link-refusing scope of a step belongs to the thread that made it, the workers it starts
// and what it hands on (TWriterScopeCarrier): while a step writes t08.dat, the user's saves
// through links named like it, on another thread, update the linked files as any save does.
TEST(AtomicFile, AStepsScopeRefusesLinksOnlyInItsOwnThreads) {
  TempDir dir;
  const auto outside = dir / "outside";
  std::filesystem::create_directories(outside);
  const auto step = dir / "t08.dat";
  const auto stepReal = LinkToOwnFile(step, outside, "untouched");
  std::promise<void> scoped, saved;
  std::future<void> savedFuture = saved.get_future();
  std::string stepMessage, workerMessage, carriedMessage;
  std::thread runner([&] {
    const TRegularFilesOnly regular(dir / "t08");
    stepMessage = WriteMessage(step);
    auto worker = MakeWorker<TWritingWorker>(step);
    worker->Start();
    EXPECT_TRUE(WaitUntil([&] { return worker->IsFinished(); }, "the worker"));
    workerMessage = worker->Message;
    worker->MarkResultsPicked();
    const TWriterScopeCarrier carrier;
    scoped.set_value();
    // The scope lives until the other thread has saved.
    EXPECT_EQ(savedFuture.wait_for(kWaitLimit), std::future_status::ready);
    (void)carrier;
  });
  std::future<void> scopedFuture = scoped.get_future();
  ASSERT_EQ(scopedFuture.wait_for(kWaitLimit), std::future_status::ready);
  int updated = 0;
  for (const char* name : {"t08_2.dat", "t08 notes.txt", "t08x/report.txt"}) {
    SCOPED_TRACE(name);
    const auto real = LinkToOwnFile(dir / name, outside, "old");
    const std::string message = WriteMessage(dir / name);
    EXPECT_EQ(message, "");
    if (ReadFileBytes(real) == "written") ++updated;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / name));
  }
  EXPECT_EQ(updated, 3);
  saved.set_value();
  runner.join();
  const std::string refused = step.string() + " is a symbolic link; nothing is written through it";
  EXPECT_EQ(stepMessage, refused);
  EXPECT_EQ(workerMessage, refused);
  EXPECT_EQ(ReadFileBytes(stepReal), "untouched");

  // Carried to another thread, the scope refuses there while it runs, and only then.
  std::optional<TWriterScopeCarrier> carried;
  {
    const TRegularFilesOnly regular(dir / "t08");
    carried.emplace();
  }
  EXPECT_EQ(WriteMessage(dir / "t08_2.dat"), "");
  carried->Run([&] { carriedMessage = WriteMessage(step); });
  EXPECT_EQ(carriedMessage, refused);
  EXPECT_EQ(ReadFileBytes(stepReal), "untouched");
  EXPECT_EQ(WriteMessage(step), "");
  EXPECT_EQ(ReadFileBytes(stepReal), "written");
}

namespace {

// The folder named Name is renamed to Name.moved and a link to Target put in its place.
void SwapForLink(const std::filesystem::path& name, const std::filesystem::path& target) {
  std::filesystem::rename(name, name.string() + ".moved");
  std::filesystem::create_symlink(target, name);
}

std::map<std::string, std::string> TreeOf(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const auto rel = std::filesystem::relative(it->path(), root).string();
    tree[rel] = it->is_symlink()        ? "link"
                : it->is_regular_file() ? ReadFileBytes(it->path())
                                        : "folder";
  }
  return tree;
}

}  // namespace

// A step writes a set of files into its folder, opened once. The folder (or the one above it)
// swapped for a link at any moment of the writes does not redirect one byte: the whole set lands
// in the folder that was opened, nothing outside changes, and the folder's name is then known to
// stand for another folder.
TEST(AtomicFile, AFolderSwappedForALinkDuringAStepKeepsItsWrites) {
  struct TCase {
    const char* Name;
    TAtomicWriterStage Stage;
    int File;        // of the set, from 0
    bool SwapAbove;  // the folder above the output folder is swapped
  };
  const TCase cases[] = {
      {"before the first write", TAtomicWriterStage::FolderOpened, 0, false},
      {"between temporary file and rename", TAtomicWriterStage::BeforeRename, 0, false},
      {"after two files of the set", TAtomicWriterStage::Renamed, 1, false},
      {"the data folder, between temporary file and rename", TAtomicWriterStage::BeforeRename, 1,
       true},
  };
  const std::vector<std::string> set = {"t08.kvx", "t08.K01", "t08.K02"};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const auto data = dir / "data";
    const auto out = data / "out";
    const auto outside = dir / "outside";
    std::filesystem::create_directories(out);
    std::filesystem::create_directories(outside / "out");
    for (const auto& name : set) {
      WriteFileBytes(outside / name, "user's " + name);
      WriteFileBytes(outside / "out" / name, "user's out/" + name);
    }
    const auto before = TreeOf(outside);
    int seen = 0;
    bool swapped = false;
    const auto folder = std::make_shared<const TOpenedFolder>(out);
    EXPECT_TRUE(folder->NamedBy(out));
    {
      const TScopedTestHook hook(AtomicWriterTestHook(), [&](TAtomicWriterStage stage,
                                                             const std::filesystem::path& target) {
        if (stage != c.Stage || swapped ||
            target.filename() != set[static_cast<std::size_t>(c.File)])
          return;
        ++seen;
        SwapForLink(c.SwapAbove ? data : out, outside);
        swapped = true;
      });
      const TRegularFilesOnly regular(out / "t08", folder);
      for (const auto& name : set) WriteFileAtomically(out / name, "step's " + name);
    }
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(TreeOf(outside), before);
    const auto kept = c.SwapAbove ? dir / "data.moved" / "out" : data / "out.moved";
    for (const auto& name : set) EXPECT_EQ(ReadFileIfAny(kept / name), "step's " + name);
    EXPECT_EQ(FileNames(kept).size(), set.size());
    EXPECT_FALSE(folder->NamedBy(out));
  }
}

// The folder is opened along its real path: a link in the middle of a folder's name (a data
// folder reached through a link) is followed when the folder is opened, not refused.
TEST(AtomicFile, AnOpenedFolderMayBeNamedThroughALink) {
  TempDir dir;
  std::filesystem::create_directories(dir / "real" / "out");
  std::filesystem::create_symlink(dir / "real", dir / "via");
  const auto folder = std::make_shared<const TOpenedFolder>(dir / "via" / "out");
  EXPECT_TRUE(folder->NamedBy(dir / "via" / "out"));
  EXPECT_TRUE(folder->NamedBy(dir / "real" / "out"));
  {
    const TRegularFilesOnly regular(dir / "via" / "out" / "t08", folder);
    WriteFileAtomically(dir / "via" / "out" / "t08.dat", "step");
  }
  EXPECT_EQ(ReadFileBytes(dir / "real" / "out" / "t08.dat"), "step");
  try {
    TOpenedFolder missing(dir / "none");
    ADD_FAILURE() << "opened a missing folder";
  } catch (const EFileIOError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open folder " + (dir / "none").string() + ": " + std::strerror(ENOENT));
  }
}
