/*
 * Hands out the lines of a regular file from one buffer. ReadLine and SkipLine both go through
 * NextLine, which looks for an LF in the unread bytes between begin_ and end_ and calls Fill for
 * more when there is none. Fill moves the unread bytes to the front of the buffer, so positions
 * taken before the call are stale after it. The line number rises once a line is complete, and
 * errors name the line after it.
 */
#include "datafiles/ascii_line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "types/errors.h"

namespace {
constexpr std::size_t kChunk = 64 * 1024;
}

TAsciiLineReader::TAsciiLineReader(const std::string& FileName) : fileName_(FileName) {
  // O_NONBLOCK keeps the open from hanging on a pipe without a writer; the file type check below
  // then refuses pipes, devices and folders.
  fd_ = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) throw EFileIOError("Cannot open file " + FileName);
  fileSize_ = static_cast<std::int64_t>(st.st_size);
  buffer_.resize(kChunk);
}

TAsciiLineReader::~TAsciiLineReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool TAsciiLineReader::Fill() {
  if (eofReached_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) {
    if (buffer_.size() >= kMaxLineBytes + 2) FailLine("the line is longer than 4 MB");
    buffer_.resize(buffer_.size() * 2);
  }
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFileIOError("Error reading file " + fileName_);
    if (n == 0) {
      eofReached_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(n);
    return true;
  }
}

void TAsciiLineReader::FailLine(const std::string& cause) const {
  throw EFileFormatError("Error in file format (line: " + std::to_string(lineNumber_ + 1) +
                         "): " + cause + ", so the file is no text data file");
}

bool TAsciiLineReader::NextLine(std::string* line) {
  if (line) line->clear();
  bool sawBytes = false;
  std::size_t scanned = begin_;
  std::size_t passed = 0;  // bytes of a skipped line already dropped
  // Each pass either finds a line end or reads more of the file (or ends), so it is bounded by
  // the file's size.
  for (;;) {
    const void* nl = std::memchr(buffer_.data() + scanned, '\n', end_ - scanned);
    const std::size_t stop =
        nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data()) : end_;
    // The search ends at the LF, so a NUL in a later line is reported when that line is reached.
    if (std::memchr(buffer_.data() + scanned, '\0', stop - scanned) != nullptr)
      FailLine("the line holds a NUL byte");
    if (nl != nullptr) {
      const std::size_t pos =
          static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data());
      if (line) {
        std::size_t stop = pos;
        if (stop > begin_ && buffer_[stop - 1] == '\r') --stop;
        line->assign(buffer_.data() + begin_, stop - begin_);
      }
      begin_ = pos + 1;
      ++lineNumber_;
      return true;
    }
    // Skipping drops bytes as it goes, so at the end of the file the buffer is empty even after a
    // last line without LF. This flag is what still makes that line count.
    if (end_ > begin_) sawBytes = true;
    // A line that is only skipped need not be held, but it is no shorter for that.
    if (line == nullptr) {
      passed += end_ - begin_;
      if (passed > kMaxLineBytes) FailLine("the line is longer than 4 MB");
      begin_ = end_;
    }
    // Bytes already searched are not searched again: Fill may move them, so their count is kept
    // and added to the new begin_.
    const std::size_t held = end_ - begin_;
    if (!Fill()) break;
    scanned = begin_ + held;
  }
  // The last line, without a line end.
  if (!sawBytes && end_ == begin_) return false;
  if (line) {
    std::size_t stop = end_;
    if (stop > begin_ && buffer_[stop - 1] == '\r') --stop;
    line->assign(buffer_.data() + begin_, stop - begin_);
  }
  begin_ = end_;
  ++lineNumber_;
  return true;
}

bool TAsciiLineReader::ReadLine(std::string& Line) {
  const bool got = NextLine(&Line);
  lastLine_ = Line;
  return got;
}

bool TAsciiLineReader::SkipLine() { return NextLine(nullptr); }

bool TAsciiLineReader::Eof() {
  // An empty buffer does not mean the end, so this may read from the file and raise a read error.
  if (begin_ < end_) return false;
  return !Fill();
}
