#pragma once
// Line-by-line reading of 8-bit text files: CR LF or LF line ends, lines handed out as the
// file's bytes (Windows-1252) without the line end.
#include <cstdint>
#include <string>
#include <vector>

class TAsciiLineReader {
 public:
  // Longest line accepted (as a sample line of 65536 channels may be). A longer line,
  // read or skipped, and a line that holds a NUL byte raise EFileFormatError "Error in file
  // format (line: n)" with the cause, as soon as they are seen: a binary file named as a text
  // file is not read to its end.
  static constexpr std::size_t kMaxLineBytes = 4u * 1024u * 1024u;

  // Raises EFileIOError "Cannot open file <name>" when the file cannot be opened for reading.
  explicit TAsciiLineReader(const std::string& FileName);
  ~TAsciiLineReader();
  TAsciiLineReader(const TAsciiLineReader&) = delete;
  TAsciiLineReader& operator=(const TAsciiLineReader&) = delete;

  // Reads the next line into Line (bytes, no line end). False when the file has ended (Line is
  // then empty). Raises EFileIOError on a read error.
  bool ReadLine(std::string& Line);
  // The last line handed out by ReadLine (empty before the first and after the end).
  const std::string& LastLine() const { return lastLine_; }
  // Skips the next line; false when the file has ended.
  bool SkipLine();
  // True when no byte is left: after the last line the file has ended.
  bool Eof();
  // Lines read or skipped so far.
  int LineNumber() const { return lineNumber_; }
  std::int64_t FileSize() const { return fileSize_; }
  const std::string& FileName() const { return fileName_; }

 private:
  bool Fill();
  bool NextLine(std::string* line);
  [[noreturn]] void FailLine(const std::string& cause) const;
  std::string fileName_;
  int fd_ = -1;
  std::int64_t fileSize_ = 0;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  bool eofReached_ = false;
  int lineNumber_ = 0;
  std::string lastLine_;
};

// Whether the bytes of a line begin with the given text.
inline bool StartsWith(const std::string& line, const char* prefix) {
  return line.rfind(prefix, 0) == 0;
}
