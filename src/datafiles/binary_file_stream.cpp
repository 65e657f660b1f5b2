/*
 * Reads a regular file through one buffer, using pread at an offset the object keeps itself. The
 * unread buffered bytes are those from begin_ up to end_, and position_ is the file offset of the
 * first of them. Each method that consumes bytes must advance begin_ and position_ together,
 * because Fill reloads from position_. Seek breaks the link on purpose by emptying the buffer.
 */
#include "datafiles/binary_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "types/errors.h"

namespace {
// Also the limit from which Read bypasses the buffer.
constexpr std::size_t kBufferBytes = 1u << 16;
}

TBinaryFileReader::TBinaryFileReader(const std::string& FileName) : fileName_(FileName) {
  fd_ = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // open succeeds on a directory too, so the file type is checked as well.
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    // The destructor does not run when a constructor throws, so the descriptor is closed here.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    throw EFileIOError("Cannot open file " + FileName);
  }
  size_ = static_cast<std::int64_t>(st.st_size);
  buffer_.resize(kBufferBytes);
}

TBinaryFileReader::~TBinaryFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

// Replaces the buffer with the bytes at position_ and returns false at the end of the file. Call
// it only when the buffer is used up; position_ itself does not move.
bool TBinaryFileReader::Fill() {
  begin_ = end_ = 0;
  for (;;) {
    const ssize_t n = ::pread(fd_, buffer_.data(), buffer_.size(), position_);
    // A signal interrupted the call before any data came, so it is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFileIOError("Error reading file " + fileName_);
    end_ = static_cast<std::size_t>(n);
    return n > 0;
  }
}

bool TBinaryFileReader::SkipLine() {
  for (;;) {
    if (begin_ == end_ && !Fill()) return false;
    const char* start = buffer_.data() + begin_;
    const void* lf = std::memchr(start, '\n', end_ - begin_);
    if (lf != nullptr) {
      const std::size_t used = static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1;
      begin_ += used;
      position_ += static_cast<std::int64_t>(used);
      return true;
    }
    // No LF in the rest of the buffer: consume it and go on with the next fill.
    position_ += static_cast<std::int64_t>(end_ - begin_);
    begin_ = end_;
  }
}

bool TBinaryFileReader::ReadLine(std::string& Line, std::size_t MaxBytes) {
  Line.clear();
  // Tells an empty line, which returns true, from the end of the file.
  bool any = false;
  for (;;) {
    if (begin_ == end_ && !Fill()) break;
    any = true;
    const char* start = buffer_.data() + begin_;
    const void* lf = std::memchr(start, '\n', end_ - begin_);
    const std::size_t chunk = lf != nullptr
                                  ? static_cast<std::size_t>(static_cast<const char*>(lf) - start)
                                  : end_ - begin_;
    // Beyond MaxBytes nothing more is stored, but the loop still consumes up to the LF, so the
    // next call starts on a new line.
    if (Line.size() < MaxBytes) Line.append(start, std::min(chunk, MaxBytes - Line.size()));
    const std::size_t used = chunk + (lf != nullptr ? 1 : 0);
    begin_ += used;
    position_ += static_cast<std::int64_t>(used);
    if (lf != nullptr) break;
  }
  // Checked after the chunks are joined, since CR and LF may fall into different fills.
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return any;
}

std::size_t TBinaryFileReader::Read(void* Data, std::size_t Size) {
  char* out = static_cast<char*>(Data);
  std::size_t done = 0;
  // What is buffered first, then straight from the file for large requests.
  const std::size_t buffered = std::min(Size, end_ - begin_);
  if (buffered > 0) {
    std::memcpy(out, buffer_.data() + begin_, buffered);
    begin_ += buffered;
    done = buffered;
    position_ += static_cast<std::int64_t>(buffered);
  }
  while (done < Size) {
    // The buffer is empty here, so reading past it skips nothing. With 100 bytes buffered and
    // 70000 wanted, the remaining 69900 go straight into the caller's memory.
    if (Size - done >= buffer_.size()) {
      const ssize_t n = ::pread(fd_, out + done, Size - done, position_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EFileIOError("Error reading file " + fileName_);
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
      position_ += n;
    } else {
      if (!Fill()) break;
      const std::size_t take = std::min(Size - done, end_);
      std::memcpy(out + done, buffer_.data(), take);
      // What was loaded beyond the request stays for the next call.
      begin_ = take;
      done += take;
      position_ += static_cast<std::int64_t>(take);
    }
  }
  return done;
}

bool TBinaryFileReader::ReadWord(std::uint16_t& Value) {
  unsigned char bytes[2];
  if (Read(bytes, 2) != 2) return false;
  // Built from single bytes, so the host's byte order does not matter: 0x34 0x12 gives 0x1234.
  Value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

void TBinaryFileReader::Seek(std::int64_t Position) {
  position_ = std::clamp<std::int64_t>(Position, 0, size_);
  // The buffered bytes belong to the old position; dropping them forces a reload.
  begin_ = end_ = 0;
}
