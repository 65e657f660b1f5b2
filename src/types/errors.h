#pragma once
// The one exception base of the program, a std::runtime_error carrying the message to show.
// Every error raised by the core derives from it; windows catch it and show its message.
#include <stdexcept>
#include <string>

class EMarelogError : public std::runtime_error {
 public:
  explicit EMarelogError(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A file (project, data file, table) whose bytes do not follow its format.
class EFileFormatError : public EMarelogError {
 public:
  using EMarelogError::EMarelogError;
};

// A file that cannot be opened, read, written or renamed.
class EFileIOError : public EMarelogError {
 public:
  using EMarelogError::EMarelogError;
};
