#pragma once
// Writes a file so that a failure never leaves a half-written target: the bytes go to a
// temporary file beside the target, which replaces the target only when every write and the
// close succeeded. A writer destroyed without Commit removes its temporary file. A new file gets
// the permission bits 0666 less the umask, a replaced file keeps its own and its group (where the
// process may set that group) and, written by root, its owner; a target that is a
// symbolic link is followed: the file it names is replaced in its own folder, the link stays.
// A writer killed outright leaves its temporary file ".<name>.tmpXXXXXX" behind; the next commit
// to the same target removes such files of that target that are older than this process.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

class TAtomicFileWriter {
 public:
  // Raises EFileIOError "Cannot create file <target>" when the temporary file cannot be made.
  explicit TAtomicFileWriter(const std::filesystem::path& target);
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  // Raises EFileIOError "Error writing file <target>" when the bytes cannot be written.
  void Write(const void* data, std::size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Flushes, syncs, closes and renames over the target; raises EFileIOError on any failure, in
  // which case the old target is untouched.
  void Commit();

  const std::filesystem::path& Target() const { return target_; }
  std::size_t BytesWritten() const { return written_; }

 private:
  void Discard();
  std::filesystem::path target_;
  std::filesystem::path replace_;  // the target with its links followed
  std::filesystem::path temp_;
  std::FILE* file_ = nullptr;
  std::size_t written_ = 0;
};

// Writes `bytes` to `target` through a TAtomicFileWriter.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Ignores SIGXFSZ, so that a write beyond the file-size limit (ulimit -f) fails with EFBIG and
// the writer removes its temporary file and reports the error, instead of the process being
// killed with no message. Called once at program start; harmless to call again.
void IgnoreFileSizeLimitSignal();
