#pragma once
// The line-oriented text form of projects (format 1) and the plain text tables: one value per
// line, arrays as a count line followed by their elements, Windows-1252 with CR LF on disk (a bare
// LF accepted), UTF-8 in memory. Reals are the 23-character field of FloatToTextField.
//
// Line breaks inside string values. The form has no escape of its own, so a string holding a
// CR or LF would spill onto the following lines and shift every later value. Such a string (and
// a string that begins with the byte 0x10, DLE) is written as DLE followed by the text with DLE
// doubled, CR as DLE "r" and LF as DLE "n"; a line that begins with DLE is decoded back. Every
// other string is written unchanged, so files without such strings stay byte for byte as before.
//
// Readers raise EFileFormatError ("Error in file format: ... line N") at the end of the file and
// on a line that does not hold the number expected; counts are checked against the bytes left.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/project_stream.h"

class TAtomicFileWriter;

class TTextFile {
 public:
  static constexpr std::uint32_t fmCreate = TMyFileStream::fmCreate;
  static constexpr std::uint32_t fmOpenRead = TMyFileStream::fmOpenRead;

  // As TMyFileStream: fmCreate writes the file only at Commit, through a temporary file beside
  // it; fmOpenRead reads the whole file. Failures raise EFileIOError.
  TTextFile(const std::filesystem::path& fileName, std::uint32_t mode);
  TTextFile();                            // empty, in memory
  explicit TTextFile(std::string bytes);  // in memory over the given bytes (Windows-1252)
  ~TTextFile();
  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;

  // Writes one line (UTF-8 in, Windows-1252 and CR LF out).
  void WriteLine(std::string_view text);
  // Reads the next line without its line end; raises EFileFormatError at the end of the file.
  std::string ReadLine();
  bool Eof() const { return position_ >= bytes_.size(); }
  // The number of lines read so far.
  std::int64_t LineNo() const { return lineNo_; }
  std::int64_t BytesLeft() const { return static_cast<std::int64_t>(bytes_.size() - position_); }
  const std::string& Bytes() const { return bytes_; }
  void Commit();

  // Raises EFileFormatError "Error in file format: <what> in line N".
  [[noreturn]] void FormatError(const std::string& what) const;
  // Every element takes at least one line of one byte.
  void CheckCount(std::int64_t count) const;

 private:
  std::string bytes_;
  std::size_t position_ = 0;
  std::int64_t lineNo_ = 0;
  std::unique_ptr<TAtomicFileWriter> writer_;
  bool readOnly_ = false;
};

// True exactly when the text, upper-cased, equals "TRUE".
bool TextToBoolean(std::string_view S);

void TextWriteByte(TTextFile& F, std::uint8_t v);
void TextReadByte(TTextFile& F, std::uint8_t& v);
void TextWriteInteger(TTextFile& F, std::int32_t v);
void TextReadInteger(TTextFile& F, std::int32_t& v);
void TextWriteLongInt(TTextFile& F, std::int32_t v);
void TextReadLongInt(TTextFile& F, std::int32_t& v);
void TextWriteColor(TTextFile& F, TColor v);
void TextReadColor(TTextFile& F, TColor& v);
void TextWriteExtended(TTextFile& F, double v);
void TextReadExtended(TTextFile& F, double& v);
void TextWriteSingle(TTextFile& F, float v);
void TextReadSingle(TTextFile& F, float& v);
void TextWriteString(TTextFile& F, std::string_view v);
void TextReadString(TTextFile& F, std::string& v);
void TextWriteAnsiString(TTextFile& F, std::string_view v);
void TextReadAnsiString(TTextFile& F, std::string& v);
void TextWriteBoolean(TTextFile& F, bool v);
void TextReadBoolean(TTextFile& F, bool& v);

// The count line of an array (an Int32 or Int64 line), checked against the lines left: the
// readers of records with arrays of their own size them by it.
std::int64_t TextReadCount(TTextFile& F);

void TextWriteArrayOfExtended(TTextFile& F, const TDynamicVector& v);
void TextReadArrayOfExtended(TTextFile& F, TDynamicVector& v);
void TextWriteArrayOfSingle(TTextFile& F, const TDynamicVectorSingle& v);
void TextReadArrayOfSingle(TTextFile& F, TDynamicVectorSingle& v);
void TextWriteArrayOfInteger(TTextFile& F, const TDynamicVectorInteger& v);
void TextReadArrayOfInteger(TTextFile& F, TDynamicVectorInteger& v);
void TextWriteArrayOfString(TTextFile& F, const TDynamicVectorString& v);
void TextReadArrayOfString(TTextFile& F, TDynamicVectorString& v);
void TextWriteArrayOfAnsiString(TTextFile& F, const TDynamicVectorAnsiString& v);
void TextReadArrayOfAnsiString(TTextFile& F, TDynamicVectorAnsiString& v);
void TextWriteArrayOfBoolean(TTextFile& F, const TDynamicVectorBoolean& v);
void TextReadArrayOfBoolean(TTextFile& F, TDynamicVectorBoolean& v);
void TextWriteArrayOfArrayOfExtended(TTextFile& F, const TDynamicMatrix& v);
void TextReadArrayOfArrayOfExtended(TTextFile& F, TDynamicMatrix& v);
void TextWriteArrayOfArrayOfSingle(TTextFile& F, const TDynamicMatrixSingle& v);
void TextReadArrayOfArrayOfSingle(TTextFile& F, TDynamicMatrixSingle& v);
void TextWriteArrayOfArrayOfInteger(TTextFile& F, const TDynamicMatrixInteger& v);
void TextReadArrayOfArrayOfInteger(TTextFile& F, TDynamicMatrixInteger& v);
void TextWriteArrayOfArrayOfString(TTextFile& F, const TDynamicMatrixString& v);
void TextReadArrayOfArrayOfString(TTextFile& F, TDynamicMatrixString& v);
void TextWriteArrayOfArrayOfAnsiString(TTextFile& F, const TDynamicMatrixAnsiString& v);
void TextReadArrayOfArrayOfAnsiString(TTextFile& F, TDynamicMatrixAnsiString& v);
void TextReadArrayOfArrayOfArrayOfExtended(TTextFile& F, TDynamic3DMatrix& v);
void TextReadArrayOfArrayOfArrayOfSingle(TTextFile& F, TDynamic3DMatrixSingle& v);

// Channel tables: eight lines per channel (no ZCoord, no SkipStoreXXPoints); projects before
// 3.721 have no RangeVolt line (read as 10.0). The oldest layout (before 2.78) holds a
// calibration factor f, read as the expression "f*X".
void TextWriteChannelArray(TTextFile& F, const ChannelArray& A);
void TextReadChannelArray(TTextFile& F, ChannelArray& A, double Version);
void TextReadOldChannelArray(TTextFile& F, ChannelArray& A);

// Text tables (not read back). Rows without elements write no line. The columns writers raise
// EMarelogError when a row or column is shorter than the first.
void TextWriteMatrixAsRows(TTextFile& F, const TDynamicMatrix& M);
void TextWriteMatrixSingleAsColumns(TTextFile& F, const TDynamicMatrixSingle& M);
void TextWriteThreeColumns(TTextFile& F, const TDynamicVector& A, const TDynamicVector& B,
                           const TDynamicVector& C);

// The header of a text project: "Marelog3 Project", "Version: 3.863", the component name and
// the format 1.
void TextWriteProjectHeader(TTextFile& F, std::string_view componentName);
// Skips the header text, reads the version from the tenth character of line 2, skips the
// component name and reads the format.
struct TTextProjectHeader {
  double Version = 0.0;
  std::int32_t Format = 0;
};
TTextProjectHeader TextReadProjectHeader(TTextFile& F);

// The save frame of a text project: the same overwrite question and replacement as the binary
// frame, with the text header before `writeContent`.
bool SaveTextProjectFrame(const std::filesystem::path& fileName, std::string_view componentName,
                          TProjectFileState& state, TUserPrompt& prompt,
                          const std::function<void(TTextFile&)>& writeContent);
