#pragma once
// Writes a file so that a failure never leaves a half-written target: the bytes go to a
// temporary file beside the target, which replaces the target only when every write and the
// close succeeded. A writer destroyed without Commit removes its temporary file. A new file gets
// the permission bits 0666 less the umask, a replaced file keeps its own and its group (where the
// process may set that group) and, written by root, its owner; a target that is a
// symbolic link is followed: the file it names is replaced in its own folder, the link stays.
// A target that exists and is not a regular file (a folder, FIFO, socket or device) is refused,
// naming it, and left as it is. The temporary file is made in a descriptor of the folder
// (O_CREAT | O_EXCL | O_NOFOLLOW) and renamed over the target in that folder (renameat), so that
// the bytes never go through a link that appears meanwhile. Errors name the file and the
// system's reason ("Error writing file /x/a.txt: No space left on device").
// The temporary name ".<name>.tmpXXXXXX" (six random letters or digits) fits the longest file
// name: of a name longer than 244 bytes only the first 244 go into it (whole UTF-8 characters).
// The temporary file is held with an advisory lock (flock) until it has replaced the target and,
// once held, marked with its own identity (types/file_mark.h); the mark is taken off as the last
// step before the rename, so the target carries none and a temporary file complete up to its
// sync still carries it. A writer killed outright leaves its temporary file behind;
// the next commit to the same target removes such files of that target that are older than this
// process, that nobody holds, that carry the mark of their own identity and belong to this user.
// A file of a temporary's name that is not proven so (a user's notes, a copy of a temporary file,
// a colleague's file, any file on a file system without user attributes) is left.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "types/test_hook.h"

// What a writer does with a target that is a symbolic link.
enum class TLinkTarget {
  Follow,  // the file it names is replaced in its own folder (a save the user chose)
  Refuse,  // refused, naming it: the file is written only as a regular file of its own
};

class TAtomicFileWriter {
 public:
  // Raises EFileIOError "Cannot create file <target>: <reason>" when the temporary file cannot be
  // made, and names the target when it is refused. Links takes TLinkTarget::Refuse also when a
  // TRegularFilesOnly of the target lives on this thread.
  explicit TAtomicFileWriter(const std::filesystem::path& target,
                             TLinkTarget links = TLinkTarget::Follow);
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  // Raises EFileIOError "Error writing file <target>: <reason>" when the bytes cannot be written.
  void Write(const void* data, std::size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Flushes, syncs and closes the file and checks its target again (the last question before
  // the rename); raises EFileIOError on any failure or refusal, in which case the old target is
  // untouched. Commit then only renames. Writers of a set of files complete each before any of
  // them replaces its target.
  void Complete();
  // Completes the file (unless done) and renames it over the target; raises EFileIOError on any
  // failure, in which case the old target is untouched.
  void Commit();

  const std::filesystem::path& Target() const { return target_; }
  std::size_t BytesWritten() const { return written_; }

 private:
  void Discard();
  // Checks the entry again and asks the scope (TRegularFilesOnly::TChecks::Ask); discards and
  // raises when it may not be replaced.
  void AskAgain();
  // Refuses the entry Name of the folder when it is a link or not a regular file.
  void CheckEntry(bool atCommit) const;
  std::filesystem::path target_;
  std::filesystem::path replace_;  // the target with its links followed
  std::string name_;               // the file name of replace_
  std::string temp_;               // the temporary file's name in the folder
  int dir_ = -1;                   // the folder of replace_
  std::FILE* file_ = nullptr;
  int lock_ = -1;  // holds the temporary file's lock from its close to its rename
  bool complete_ = false;
  std::size_t written_ = 0;
};

// Writes `bytes` to `target` through a TAtomicFileWriter.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         TLinkTarget links = TLinkTarget::Follow);

// A folder opened once: each part of the real path it has when opened is opened without
// following a link, and files made and renamed relative to it stay in that folder whatever its
// name, or the name of a folder above it, comes to stand for later.
class TOpenedFolder {
 public:
  // Raises EFileIOError "Cannot open folder <folder>: <reason>".
  explicit TOpenedFolder(const std::filesystem::path& Folder);
  // The folder Folder below the opened folder Above (Below: the parts between them), each part
  // opened from Above without following a link. Raises EFileIOError as above.
  TOpenedFolder(const std::filesystem::path& Folder, const TOpenedFolder& Above,
                const std::filesystem::path& Below);
  ~TOpenedFolder();
  TOpenedFolder(const TOpenedFolder&) = delete;
  TOpenedFolder& operator=(const TOpenedFolder&) = delete;

  // Whether Folder (links followed) names the opened folder now.
  bool NamedBy(const std::filesystem::path& Folder) const;
  // The folder's name as given, absolute and lexically normal.
  const std::string& Name() const { return name_; }
  int Descriptor() const { return fd_; }

 private:
  std::string name_;
  int fd_ = -1;
};

// While it lives, every writer on the thread that made it, and on the worker threads started
// from that thread meanwhile (TWorkerThread, TWriterScopeCarrier), of a file whose full name
// begins with Prefix refuses links (TLinkTarget::Refuse): the files that a worker writes for a
// post-analysis step, named after its output, are written only as regular files. Given a
// Folder, such a file named directly in the Folder's name is made and renamed in that opened
// folder. Writers on other threads (a save the user makes in a window meanwhile) are not
// affected. Scopes nest; each ends on the thread that made it. Given Written, it is called with
// a descriptor of each such file once the file is complete and closed, before it replaces its
// target (the post analyses mark what they wrote there); of nested scopes, the innermost that
// has one and takes the file.
class TRegularFilesOnly {
 public:
  // Given Checks: FolderOf names the folder that was held when a file was checked (null: none),
  // in which that file is then made and renamed; Ask is asked just before a file replaces its
  // target, with the held folder and the target's name in it, whether it may replace what stands
  // there now (a text: it may not, and nothing is renamed). Files that a Written handler writes
  // itself (a record of them) are not asked.
  struct TChecks {
    std::function<std::shared_ptr<const TOpenedFolder>(const std::filesystem::path& Target)>
        FolderOf;
    std::function<std::string(int DirFd, const std::string& Name,
                              const std::filesystem::path& Target)>
        Ask;
  };
  explicit TRegularFilesOnly(const std::filesystem::path& Prefix,
                             std::shared_ptr<const TOpenedFolder> Folder = nullptr,
                             std::function<void(int Fd)> Written = {}, TChecks Checks = {});
  ~TRegularFilesOnly();
  TRegularFilesOnly(const TRegularFilesOnly&) = delete;
  TRegularFilesOnly& operator=(const TRegularFilesOnly&) = delete;

  // One scope of a thread: its prefix, its folder and the scope it is inside of.
  struct TScope;

 private:
  std::shared_ptr<const TScope> outer_;
};

// Opens the file Target with Flags (never following a link there) in the folder in which a
// writer of this thread would make it (a TRegularFilesOnly scope's held folder), else by its
// name; -1 with errno on failure. A file read to be written again (a table appended to) is so
// read from the folder it is written into.
int OpenInWriterFolder(const std::filesystem::path& Target, int Flags);

// Removes the temporary files that writers killed outright left in Folder (those older than this
// process that nobody holds and that are proven a writer's, as a commit removes them) of the
// targets whose file name Of accepts; returns their full names. A series of files of new names
// (each target written once or a few times) has its leftovers removed so, where no later commit
// to the same target would.
std::vector<std::string> RemoveStaleTemporaryFiles(
    const std::filesystem::path& Folder, const std::function<bool(const std::string&)>& Of);
// The same; Left is given the full names of those of a temporary's name, older than this process
// and held by nobody, that are not proven a writer's of this program and this user, left as they
// are (for the caller's log). Files that someone holds are in neither list.
std::vector<std::string> RemoveStaleTemporaryFiles(
    const std::filesystem::path& Folder, const std::function<bool(const std::string&)>& Of,
    std::vector<std::string>& Left);

// Takes the TRegularFilesOnly scopes of the thread that makes it, for a thread that works on
// that thread's behalf (a worker, or the window thread that saves a step's report).
class TWriterScopeCarrier {
 public:
  TWriterScopeCarrier();
  // Runs Body on the calling thread with the scopes taken; the thread's own come back after.
  void Run(const std::function<void()>& Body) const;

 private:
  std::shared_ptr<const TRegularFilesOnly::TScope> scope_;
};

// For tests: the stages at which every writer calls the hook with its target, so that a test can
// change the folder at a given moment.
enum class TAtomicWriterStage {
  Begun,         // the writer is made, its folder not opened yet (a caller's check is done)
  FolderOpened,  // the folder is held, no temporary file made yet
  BeforeRename,  // the temporary file is complete and closed
  Renamed,       // the target is replaced
};
TTestHook<void(TAtomicWriterStage, const std::filesystem::path&)>& AtomicWriterTestHook();

// Ignores SIGXFSZ, so that a write beyond the file-size limit (ulimit -f) fails with EFBIG and
// the writer removes its temporary file and reports the error, instead of the process being
// killed with no message. Called once at program start; harmless to call again.
void IgnoreFileSizeLimitSignal();
