#pragma once
// Buffered byte-wise reading of the binary data files: text header lines ended by LF, 16-bit
// words and blocks of samples. Every read is bounded by the file's size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TBinaryFileReader {
 public:
  // Raises EFileIOError "Cannot open file <name>" when the file is no readable regular file.
  explicit TBinaryFileReader(const std::string& FileName);
  ~TBinaryFileReader();
  TBinaryFileReader(const TBinaryFileReader&) = delete;
  TBinaryFileReader& operator=(const TBinaryFileReader&) = delete;

  // Skips the bytes up to and including the next LF; false when the file ends first.
  bool SkipLine();
  // Reads the bytes up to the next LF into Line (without the LF; a CR before it is dropped).
  // False when no byte is left. A line longer than MaxBytes is cut there (the rest is skipped).
  bool ReadLine(std::string& Line, std::size_t MaxBytes = 1u << 20);
  // Reads up to Size bytes; returns how many were read (fewer only at the end of the file).
  // Raises EFileIOError on a read error.
  std::size_t Read(void* Data, std::size_t Size);
  // Reads an unsigned 16-bit little-endian word; false when the file ends first.
  bool ReadWord(std::uint16_t& Value);
  // Moves to an absolute position (clamped to the file's size).
  void Seek(std::int64_t Position);
  std::int64_t Position() const { return position_; }
  std::int64_t Size() const { return size_; }
  const std::string& FileName() const { return fileName_; }

 private:
  bool Fill();
  std::string fileName_;
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;  // of the next byte handed out
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
};
