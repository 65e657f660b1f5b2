#include "types/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

#include "types/errors.h"

TAtomicFileWriter::TAtomicFileWriter(const std::filesystem::path& target) : target_(target) {
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::string pattern = (dir / ("." + target.filename().string() + ".tmpXXXXXX")).string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw EFileIOError("Cannot create file " + target.string());
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    std::remove(pattern.c_str());
    throw EFileIOError("Cannot create file " + target.string());
  }
  temp_ = pattern;
}

TAtomicFileWriter::~TAtomicFileWriter() { Discard(); }

void TAtomicFileWriter::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
    temp_.clear();
  }
}

void TAtomicFileWriter::Write(const void* data, std::size_t size) {
  if (file_ == nullptr) throw EFileIOError("Error writing file " + target_.string());
  if (size == 0) return;
  if (std::fwrite(data, 1, size, file_) != size) {
    Discard();
    throw EFileIOError("Error writing file " + target_.string());
  }
  written_ += size;
}

void TAtomicFileWriter::Commit() {
  if (file_ == nullptr) throw EFileIOError("Error writing file " + target_.string());
  const bool flushed = std::fflush(file_) == 0 && ::fsync(fileno(file_)) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed) {
    Discard();
    throw EFileIOError("Error writing file " + target_.string());
  }
  std::error_code ec;
  std::filesystem::rename(temp_, target_, ec);
  if (ec) {
    Discard();
    throw EFileIOError("Cannot rename temporary file to " + target_.string());
  }
  temp_.clear();
}

void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  TAtomicFileWriter writer(target);
  writer.Write(bytes);
  writer.Commit();
}
