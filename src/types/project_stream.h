#pragma once
// The binary stream of project files: little-endian primitives with no padding, strings as an
// Int64 count of UTF-16 code units (8-bit text and 10-byte extended reals in files older than
// version 3.8), vectors as an Int64 count and a block of elements, matrices as a count of rows.
//
// A stream opened for reading reads the file as it goes, through a window of a few hundred KB
// (large blocks go straight into their arrays); its size is the file's when it was opened. A
// stream created for writing
// writes a temporary file beside the target as it goes (bytes are collected in chunks of a few
// MB) and renames it over the target at Commit, when complete, so a failed save never damages
// the previous file. A stream in memory keeps all its bytes. Every read checks that its bytes are
// there, and every count read from the file is checked against the bytes left before anything is
// allocated: a truncated or corrupt file raises EFileFormatError ("Error in file format ...").
//
// In memory, strings are UTF-8; AnsiStrings are Windows-1252 on disk.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "types/dynamic_arrays.h"
#include "types/extended80.h"
#include "types/user_prompt.h"

class TAtomicFileWriter;

// The version of the running program, stored in every project header.
constexpr double MarelogVersion = 3.863;
// From this version on, reals are 8-byte doubles and strings UTF-16.
constexpr double kDoubleAndUnicodeVersion = 3.8;

class TMyFileStream {
 public:
  // Open modes of the file constructor.
  static constexpr std::uint32_t fmCreate = 0xFF00;
  static constexpr std::uint32_t fmOpenRead = 0;

  // fmCreate: prepares the temporary file beside `fileName` (raises EFileIOError when it cannot
  // be made); nothing reaches `fileName` before Commit. fmOpenRead: reads the whole file (raises
  // EFileIOError when it cannot be read).
  TMyFileStream(const std::filesystem::path& fileName, std::uint32_t mode);
  // An empty stream in memory, for writing and reading back.
  TMyFileStream();
  // A stream in memory over the given bytes, positioned at 0.
  explicit TMyFileStream(std::string bytes);
  ~TMyFileStream();
  TMyFileStream(const TMyFileStream&) = delete;
  TMyFileStream& operator=(const TMyFileStream&) = delete;

  // Moves up to `count` bytes from the current position; returns the number moved.
  std::size_t Read(void* buffer, std::size_t count);
  // Reads exactly `count` bytes or raises EFileFormatError.
  void ReadBuffer(void* buffer, std::size_t count);
  void Write(const void* buffer, std::size_t count);

  std::int64_t Position() const { return static_cast<std::int64_t>(flushed_ + position_); }
  // Positions beyond the end are clamped to the end. A stream created on a file cannot move
  // back over bytes it has already passed to the file (EFileIOError).
  void SetPosition(std::int64_t position);
  std::int64_t Size() const {
    return static_cast<std::int64_t>(file_ ? fileSize_ : flushed_ + bytes_.size());
  }
  std::int64_t BytesLeft() const { return Size() - Position(); }
  // Empties the stream; the position becomes 0 (not once a created file has been written to).
  void Rewrite();
  // The stream's bytes (what has been written, or the file that was read: a stream reading a
  // file loads the whole file into memory here, keeping its position); for a stream created on
  // a file, only those not yet passed to the file. The const form cannot load a file: on a
  // stream still reading one it raises EFileIOError.
  const std::string& Bytes();
  const std::string& Bytes() const;

  // For a stream created on a file: writes the bytes to the file, replacing it only when every
  // write and the close succeeded. Raises EFileIOError otherwise (the old file stays).
  // A created stream destroyed without Commit leaves the file system as it was.
  void Commit();

  // Raises EFileFormatError unless 0 <= count and count elements of at least `minBytesEach`
  // bytes fit in the bytes left. Every array reader calls it before it sizes its array; readers
  // of record arrays use it the same way.
  void CheckCount(std::int64_t count, std::int64_t minBytesEach) const;
  // Raises EFileFormatError "Error in file format: <what> at byte <position>".
  [[noreturn]] void FormatError(const std::string& what) const;

  // Primitives.
  void WriteByte(std::uint8_t v);
  void ReadByte(std::uint8_t& v);
  void WriteBoolean(bool v);
  void ReadBoolean(bool& v);  // any byte other than 0 is true
  void WriteInteger(std::int32_t v);
  void ReadInteger(std::int32_t& v);
  void WriteLongInt(std::int32_t v) { WriteInteger(v); }
  void ReadLongInt(std::int32_t& v) { ReadInteger(v); }
  void WriteInt64(std::int64_t v);
  void ReadInt64(std::int64_t& v);
  void WriteSingle(float v);
  void ReadSingle(float& v);
  // A real: 8 bytes; read as 10-byte extended (rounded to nearest) when Version < 3.8.
  void WriteExtended(double v);
  void ReadExtended(double& v, double Version);
  // A ready 10-byte extended value; read it back with ReadExtended and Version 0.
  void WriteExtended80(const TExtended80& v);
  void WriteColor(TColor v);
  void ReadColor(TColor& v);
  // Always 8 bytes, in files of every version.
  void WriteTDateTime(TDateTime v);
  void ReadTDateTime(TDateTime& v);
  // UTF-16 with an Int64 count of code units; an AnsiString when Version < 3.8. A count of 0 or
  // less reads as the empty string.
  void WriteString(std::string_view v);
  void ReadString(std::string& v, double Version);
  // Int64 count of bytes, then Windows-1252 bytes.
  void WriteAnsiString(std::string_view v);
  void ReadAnsiString(std::string& v);

  // Vectors, matrices and 3D matrices (a negative or oversized count raises EFileFormatError).
  void WriteArrayOfByte(const TDynamicVectorByte& v);
  void ReadArrayOfByte(TDynamicVectorByte& v);
  void WriteArrayOfExtended(const TDynamicVector& v);
  void ReadArrayOfExtended(TDynamicVector& v, double Version);
  void WriteArrayOfSingle(const TDynamicVectorSingle& v);
  void ReadArrayOfSingle(TDynamicVectorSingle& v);
  void WriteArrayOfInteger(const TDynamicVectorInteger& v);
  void ReadArrayOfInteger(TDynamicVectorInteger& v);
  void WriteArrayOfInt64(const TDynamicVectorInt64& v);
  void ReadArrayOfInt64(TDynamicVectorInt64& v);
  void WriteArrayOfBoolean(const TDynamicVectorBoolean& v);
  void ReadArrayOfBoolean(TDynamicVectorBoolean& v);  // bytes as read
  void WriteArrayOfString(const TDynamicVectorString& v);
  void ReadArrayOfString(TDynamicVectorString& v, double Version);
  void WriteArrayOfAnsiString(const TDynamicVectorAnsiString& v);
  void ReadArrayOfAnsiString(TDynamicVectorAnsiString& v);
  void WriteArrayOfArrayOfSingle(const TDynamicMatrixSingle& v);
  void ReadArrayOfArrayOfSingle(TDynamicMatrixSingle& v);
  // The same bytes as a TDynamicMatrixSingle; rows of different lengths in a file raise
  // EFileFormatError.
  void WriteArrayOfArrayOfSingle(const TSingleMatrixBlock& v);
  void ReadArrayOfArrayOfSingle(TSingleMatrixBlock& v);
  void WriteArrayOfArrayOfExtended(const TDynamicMatrix& v);
  void ReadArrayOfArrayOfExtended(TDynamicMatrix& v, double Version);
  void WriteArrayOfArrayOfInteger(const TDynamicMatrixInteger& v);
  void ReadArrayOfArrayOfInteger(TDynamicMatrixInteger& v);
  void WriteArrayOfArrayOfString(const TDynamicMatrixString& v);
  void ReadArrayOfArrayOfString(TDynamicMatrixString& v, double Version);
  void WriteArrayOfArrayOfAnsiString(const TDynamicMatrixAnsiString& v);
  void ReadArrayOfArrayOfAnsiString(TDynamicMatrixAnsiString& v);
  void WriteArrayOfArrayOfArrayOfSingle(const TDynamic3DMatrixSingle& v);
  void ReadArrayOfArrayOfArrayOfSingle(TDynamic3DMatrixSingle& v);
  void WriteArrayOfArrayOfArrayOfExtended(const TDynamic3DMatrix& v);
  void ReadArrayOfArrayOfArrayOfExtended(TDynamic3DMatrix& v, double Version);

  // Reads an Int64 or Int32 element count and checks it with CheckCount.
  std::int64_t ReadCount64(std::int64_t minBytesEach);
  std::int32_t ReadCount32(std::int64_t minBytesEach);

 private:
  template <typename T>
  void WriteRaw(const T& v) {
    Write(&v, sizeof v);
  }
  template <typename T>
  void ReadRaw(T& v) {
    ReadBuffer(&v, sizeof v);
  }
  template <typename T>
  void WriteBlock(const std::vector<T>& v);
  template <typename T>
  void ReadBlock(std::vector<T>& v);

  // Passes the collected bytes of a stream created on a file to the file.
  void Flush();
  static constexpr std::size_t kFileChunk = std::size_t{4} << 20;

  // Reading a file: bytes_ is unused; window_ holds windowFill_ bytes of the file from offset
  // flushed_ on, position_ counts within it.
  std::size_t ReadFromFile(char* buffer, std::size_t count);
  void RefillWindow();
  std::size_t ReadFileAt(std::size_t offset, char* buffer, std::size_t count);
  static constexpr std::size_t kReadWindow = std::size_t{256} << 10;

  std::string bytes_;
  std::size_t position_ = 0;  // in bytes_ (in window_ when reading a file)
  std::size_t flushed_ = 0;   // bytes already passed to the file (the window's offset in reading)
  std::unique_ptr<std::ifstream> file_;
  std::filesystem::path fileName_;
  std::size_t fileSize_ = 0;
  std::size_t filePosition_ = 0;  // where the next read of file_ starts
  std::unique_ptr<char[]> window_;
  std::size_t windowFill_ = 0;
  std::unique_ptr<TAtomicFileWriter> writer_;
  bool readOnly_ = false;
};

// Arrays of analysis records: an Int32 count, then each record. Written with CalcPerformed
// false, the array is the Int32 0 alone whatever it holds.
template <typename T, typename WriteOne>
void WriteRecordArray32(TMyFileStream& s, bool CalcPerformed, const std::vector<T>& v,
                        WriteOne writeOne) {
  if (!CalcPerformed) {
    s.WriteInteger(0);
    return;
  }
  s.WriteInteger(static_cast<std::int32_t>(v.size()));
  for (const T& record : v) writeOne(record);
}

// Reads the Int32 count of a record array (checked: `minBytesEach` bytes per record must fit),
// sizes `v` to it and reads each record.
template <typename T, typename ReadOne>
void ReadRecordArray32(TMyFileStream& s, std::vector<T>& v, std::int64_t minBytesEach,
                       ReadOne readOne) {
  v.resize(static_cast<std::size_t>(s.ReadCount32(minBytesEach)));
  for (T& record : v) readOne(record);
}

// ---- Project header -------------------------------------------------------------------------

inline constexpr const char* kProjectHeaderText = "Marelog3 Project";
inline constexpr const char* kOldProjectHeaderText = "Marelog2 Project";

// Whether the component of that header name stores the project file name after `Format`.
// Unknown names store none.
bool ComponentStoresProjectFileName(std::string_view componentName);

struct TProjectHeader {
  std::string HeaderText;
  double Version = 0.0;
  std::string ComponentName;
  std::int32_t Format = 0;
  std::string ProjectFileName;  // empty when the component stores none or the file predates 2.67
};

// Writes header text, version (exact 10-byte widening of MarelogVersion), component name,
// Format and, for the components that store it, the project file name.
void WriteProjectHeader(TMyFileStream& stream, std::string_view componentName, std::int32_t Format,
                        std::string_view projectFileName);
// Reads the header back (the header text and component name are not checked here); the file
// name item is read when the component stores it and the file's version is 2.67 or more.
TProjectHeader ReadProjectHeader(TMyFileStream& stream);

// ---- Save and open frames -------------------------------------------------------------------

// What every component window that keeps projects holds about its project file.
struct TProjectFileState {
  double ProjectVersion = 0.0;  // 0 while the project came from no file
  std::int32_t ProjectFormat = 0;
  bool CloseWithoutSave = false;
};

inline constexpr const char* kSupportEMail = "support@marelog3.org";

// Steps shared by the binary and the text save frames: the overwrite question for a project of an
// older version (false when the user answers No), and the state after a successful save.
bool ConfirmOverwriteOfOlderProject(const std::filesystem::path& fileName,
                                    const TProjectFileState& state, TUserPrompt& prompt);

// The save frame of a binary project. Asks the overwrite question when the window's project came
// from an older version and the file exists (No: returns false, nothing written, state
// unchanged); then writes header and the content of `writeContent` and replaces the file.
// Failures raise EFileIOError and leave both the previous file and `state` unchanged.
bool SaveProjectFrame(const std::filesystem::path& fileName, std::int32_t Format,
                      std::string_view componentName, TProjectFileState& state, TUserPrompt& prompt,
                      const std::function<void(TMyFileStream&)>& writeContent);

enum class TOpenProjectResult {
  Opened,        // read completely
  OpenedPartly,  // a newer file failed to read and the user chose to keep what was read
  Failed,        // the error was shown; the window sets CloseWithoutSave and closes
};

// The open frame of a binary project: reads the header into `state`, then the content through
// `readContent` (given the file's version). Any failure while reading is handled as the program
// does: a newer file asks whether to keep what was read, otherwise the format error is shown.
// A file that cannot be opened raises EFileIOError before anything is read.
TOpenProjectResult OpenProjectFrame(const std::filesystem::path& fileName, TProjectFileState& state,
                                    TUserPrompt& prompt,
                                    const std::function<void(TMyFileStream&, double)>& readContent);

// The message shown for a project that cannot be read.
std::string ProjectFormatErrorMessage();
// A project that could not be read: a newer version's file asks whether to open what could be
// read (Yes: OpenedPartly), any other file shows the format error; otherwise the window is marked
// to close without the save question and the result is Failed.
TOpenProjectResult ProjectReadFailed(bool Newer, TProjectFileState& State, TUserPrompt& Prompt);

// ---- Project type detection -----------------------------------------------------------------

struct TProjectType {
  std::int32_t ProjectFormat = -1;  // -1 no project, 0 binary, 1 text form
  std::string ProjectType;          // the component name
  double ProjectVersion = 0.0;      // binary projects only
};

// Recognises a project file by its first line (text form) or by its binary header.
// A file that cannot be read or is no project gives ProjectFormat -1.
TProjectType DetectProjectFormatAndType(const std::filesystem::path& fileName);
// The same rule on bytes already in memory.
TProjectType DetectProjectFormatAndTypeOfBytes(const std::string& bytes);
