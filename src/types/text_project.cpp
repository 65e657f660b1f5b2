/*
 * Reads and writes project files as text, mostly one value a line. A TTextFile holds the whole
 * content in bytes_: writing appends encoded lines and Commit hands them to the file writer, while
 * reading moves position_ through the bytes and counts lines for the error messages. Values,
 * arrays and records are built on WriteLine and ReadLine and carry no field names, so a reader
 * must take its lines in exactly the order the writer puts them. SaveTextProjectFrame joins the
 * steps: confirmation, header, content, commit.
 */
#include "types/text_project.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <fstream>

#include "types/atomic_file.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/text_codec.h"

namespace {

constexpr char kEscape = '\x10';  // DLE: marks a string value with escaped line breaks

std::string LoadFile(const std::filesystem::path& fileName) {
  // Binary mode keeps the line ends as stored; ReadLine strips the CR itself.
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EFileIOError("Cannot open file " + fileName.string());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file does not set bad, so only a real read error raises here.
  if (in.bad()) throw EFileIOError("Error reading file " + fileName.string());
  return bytes;
}

// ASCII bytes are the same in Windows-1252 and UTF-8, so lines that pass this test skip the
// conversion.
bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

// A value that begins with the mark needs escaping even without line breaks, or the reader would
// take it for an escaped one.
bool NeedsEscape(std::string_view s) {
  return (!s.empty() && s.front() == kEscape) || s.find_first_of("\r\n") != std::string_view::npos;
}

// A plain value stays as it is. An escaped one gets a leading mark, and within it CR, LF and the
// mark itself become two characters: a, LF, b is written as DLE a DLE n b. A mark in the middle of
// a value without line breaks stays single, as UnescapeString looks only at the first character to
// decide.
std::string EscapeString(std::string_view s) {
  if (!NeedsEscape(s)) return std::string(s);
  std::string out(1, kEscape);
  for (char c : s) {
    if (c == kEscape) {
      out += kEscape;
      out += kEscape;
    } else if (c == '\r') {
      out += kEscape;
      out += 'r';
    } else if (c == '\n') {
      out += kEscape;
      out += 'n';
    } else {
      out += c;
    }
  }
  return out;
}

// Without a leading mark the line is returned untouched. Otherwise a mark followed by r or n gives
// the line break, and followed by another character gives that character; a mark at the very end
// stands for itself.
std::string UnescapeString(std::string line) {
  if (line.empty() || line.front() != kEscape) return line;
  std::string out;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == kEscape && i + 1 < line.size()) {
      const char next = line[++i];
      out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    } else {
      out += c;
    }
  }
  return out;
}

// An integer line: blanks, a signed decimal integer, then a blank or the end; the rest ignored.
template <typename Int>
Int ReadIntegerLine(TTextFile& F, const char* what) {
  const std::string line = F.ReadLine();
  std::string_view s(line);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  std::size_t end = s.find_first_of(" \t");
  std::string_view token = s.substr(0, end);
  // std::from_chars accepts a minus sign but no plus sign.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  Int value = 0;
  const auto res = std::from_chars(token.data(), token.data() + token.size(), value);
  // The whole token must be used up: "12 km" gives 12, while "12.5", "12km" and a number outside
  // the range of Int raise.
  if (token.empty() || res.ec != std::errc() || res.ptr != token.data() + token.size()) {
    F.FormatError(std::string("'") + line + "' is not " + what);
  }
  return value;
}

// The count is checked before the callers size their vectors by it, so a corrupt line raises
// instead of asking for huge memory.
std::int64_t ReadCountLine(TTextFile& F) {
  const std::int64_t n = ReadIntegerLine<std::int64_t>(F, "a count");
  F.CheckCount(n);
  return n;
}

double ReadRealLine(TTextFile& F) {
  const std::string line = F.ReadLine();
  const auto v = TryStrToFloat(line);
  if (!v) F.FormatError("'" + line + "' is not a number");
  return *v;
}

// Rounds to the nearest Single; beyond the Single range (past FLT_MAX by half an ulp or more)
// the result is an infinity, as an IEEE conversion gives it.
float ToSingle(double d) {
  if (std::isnan(d)) return static_cast<float>(d);
  // One ulp at FLT_MAX is 2^104, so 2^103 is half of it. Values between FLT_MAX and this limit
  // round back to FLT_MAX. Both cases are settled before the cast, because converting a double
  // outside the float range is undefined in C++.
  const double kHalfUlpAboveMax = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
  if (std::fabs(d) >= kHalfUlpAboveMax) return d > 0 ? HUGE_VALF : -HUGE_VALF;
  if (std::fabs(d) > FLT_MAX) return d > 0 ? FLT_MAX : -FLT_MAX;
  return static_cast<float>(d);
}

// Writes the count on its own line, then the elements in order. writeOne may itself write a
// vector, which is how the matrices below nest.
template <typename T, typename WriteOne>
void WriteVector(TTextFile& F, const std::vector<T>& v, WriteOne writeOne) {
  TextWriteInteger(F, static_cast<std::int32_t>(v.size()));
  for (const T& x : v) writeOne(x);
}

// Replaces the old content with default elements and then fills them in order. When a line in the
// middle is bad, the exception leaves v at full size with only the first elements read.
template <typename T, typename ReadOne>
void ReadVector(TTextFile& F, std::vector<T>& v, ReadOne readOne) {
  v.assign(static_cast<std::size_t>(ReadCountLine(F)), T{});
  for (T& x : v) readOne(x);
}

}  // namespace

// ---- TTextFile ------------------------------------------------------------------------------

TTextFile::TTextFile(const std::filesystem::path& fileName, std::uint32_t mode) {
  // With fmCreate the lines gather in bytes_ until Commit; with another mode the whole file is
  // loaded at once and WriteLine refuses to work.
  if (mode == fmCreate) {
    writer_ = std::make_unique<TAtomicFileWriter>(fileName);
  } else {
    bytes_ = LoadFile(fileName);
    readOnly_ = true;
  }
}

TTextFile::TTextFile() = default;
TTextFile::TTextFile(std::string bytes) : bytes_(std::move(bytes)) {}
TTextFile::~TTextFile() = default;

void TTextFile::WriteLine(std::string_view text) {
  if (readOnly_) throw EFileIOError("The text file is open for reading only");
  if (IsAscii(text)) {
    bytes_.append(text);
  } else {
    // The file is Windows-1252 on disk, so a character outside that set is stored as a question
    // mark and does not come back.
    bytes_ += Utf8ToCp1252(text);
  }
  bytes_ += "\r\n";
}

std::string TTextFile::ReadLine() {
  if (Eof()) FormatError("unexpected end of file");
  std::size_t end = bytes_.find('\n', position_);
  // The last line may lack its line end; the rest of the bytes is then the line.
  if (end == std::string::npos) end = bytes_.size();
  std::string_view line(bytes_.data() + position_, end - position_);
  // The minimum keeps position_ from passing the end when no LF was found.
  position_ = std::min(end + 1, bytes_.size());
  // Counted before the caller parses the text, so that an error in the value is reported with the
  // count that includes its line.
  ++lineNo_;
  // Lines ending in LF alone are accepted as well as CR LF.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return IsAscii(line) ? std::string(line) : Cp1252ToUtf8(line);
}

void TTextFile::Commit() {
  // Files opened for reading and texts in memory have no writer, and a second Commit finds it
  // gone; in these cases nothing happens.
  if (!writer_) return;
  writer_->Write(bytes_.data(), bytes_.size());
  writer_->Commit();
  writer_.reset();
}

void TTextFile::FormatError(const std::string& what) const {
  throw EFileFormatError("Error in file format: " + what + " in line " + std::to_string(lineNo_));
}

void TTextFile::CheckCount(std::int64_t count) const {
  if (count < 0) FormatError("negative count");
  // An element takes at least one line and a line at least one byte, so with 10 bytes left a count
  // of 11 cannot be real.
  if (count > BytesLeft()) FormatError("count beyond the end of the file");
}

// ---- Values ---------------------------------------------------------------------------------

bool TextToBoolean(std::string_view S) {
  // Only the four letters of TRUE, in upper or lower case, give true. Other text, even "1" or
  // "TRUE" with a blank after it, gives false and raises no error.
  if (S.size() != 4) return false;
  std::string upper(S);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper == "TRUE";
}

void TextWriteByte(TTextFile& F, std::uint8_t v) { F.WriteLine(std::to_string(v)); }
void TextReadByte(TTextFile& F, std::uint8_t& v) {
  // Read with 32 bits first: 300 then raises, where a plain cast to a byte would make 44 of it.
  const std::int32_t n = ReadIntegerLine<std::int32_t>(F, "a byte value");
  if (n < 0 || n > 255) F.FormatError(std::to_string(n) + " is not a byte value");
  v = static_cast<std::uint8_t>(n);
}
void TextWriteInteger(TTextFile& F, std::int32_t v) { F.WriteLine(std::to_string(v)); }
void TextReadInteger(TTextFile& F, std::int32_t& v) {
  v = ReadIntegerLine<std::int32_t>(F, "an integer");
}
void TextWriteLongInt(TTextFile& F, std::int32_t v) { TextWriteInteger(F, v); }
void TextReadLongInt(TTextFile& F, std::int32_t& v) { TextReadInteger(F, v); }
void TextWriteColor(TTextFile& F, TColor v) { TextWriteInteger(F, v); }
void TextReadColor(TTextFile& F, TColor& v) { TextReadInteger(F, v); }
void TextWriteExtended(TTextFile& F, double v) { F.WriteLine(FloatToTextField(v)); }
void TextReadExtended(TTextFile& F, double& v) { v = ReadRealLine(F); }
void TextWriteSingle(TTextFile& F, float v) { TextWriteExtended(F, static_cast<double>(v)); }
// A number beyond the Single range becomes an infinity here, not an error.
void TextReadSingle(TTextFile& F, float& v) { v = ToSingle(ReadRealLine(F)); }
void TextWriteString(TTextFile& F, std::string_view v) { F.WriteLine(EscapeString(v)); }
void TextReadString(TTextFile& F, std::string& v) { v = UnescapeString(F.ReadLine()); }
void TextWriteAnsiString(TTextFile& F, std::string_view v) { TextWriteString(F, v); }
void TextReadAnsiString(TTextFile& F, std::string& v) { TextReadString(F, v); }
void TextWriteBoolean(TTextFile& F, bool v) { F.WriteLine(v ? "TRUE" : "FALSE"); }
void TextReadBoolean(TTextFile& F, bool& v) { v = TextToBoolean(F.ReadLine()); }

// ---- Arrays ---------------------------------------------------------------------------------

void TextWriteArrayOfExtended(TTextFile& F, const TDynamicVector& v) {
  WriteVector(F, v, [&F](double x) { TextWriteExtended(F, x); });
}
void TextReadArrayOfExtended(TTextFile& F, TDynamicVector& v) {
  ReadVector(F, v, [&F](double& x) { TextReadExtended(F, x); });
}
void TextWriteArrayOfSingle(TTextFile& F, const TDynamicVectorSingle& v) {
  WriteVector(F, v, [&F](float x) { TextWriteSingle(F, x); });
}
void TextReadArrayOfSingle(TTextFile& F, TDynamicVectorSingle& v) {
  ReadVector(F, v, [&F](float& x) { TextReadSingle(F, x); });
}
void TextWriteArrayOfInteger(TTextFile& F, const TDynamicVectorInteger& v) {
  WriteVector(F, v, [&F](std::int32_t x) { TextWriteInteger(F, x); });
}
void TextReadArrayOfInteger(TTextFile& F, TDynamicVectorInteger& v) {
  ReadVector(F, v, [&F](std::int32_t& x) { TextReadInteger(F, x); });
}
void TextWriteArrayOfString(TTextFile& F, const TDynamicVectorString& v) {
  WriteVector(F, v, [&F](const std::string& x) { TextWriteString(F, x); });
}
void TextReadArrayOfString(TTextFile& F, TDynamicVectorString& v) {
  ReadVector(F, v, [&F](std::string& x) { TextReadString(F, x); });
}
void TextWriteArrayOfAnsiString(TTextFile& F, const TDynamicVectorAnsiString& v) {
  TextWriteArrayOfString(F, v);
}
void TextReadArrayOfAnsiString(TTextFile& F, TDynamicVectorAnsiString& v) {
  TextReadArrayOfString(F, v);
}
void TextWriteArrayOfBoolean(TTextFile& F, const TDynamicVectorBoolean& v) {
  WriteVector(F, v, [&F](std::uint8_t x) { TextWriteBoolean(F, x != 0); });
}
void TextReadArrayOfBoolean(TTextFile& F, TDynamicVectorBoolean& v) {
  ReadVector(F, v, [&F](std::uint8_t& x) {
    // The elements are bytes, not bool, so the value is read into a local bool and stored as 1 or
    // 0.
    bool b = false;
    TextReadBoolean(F, b);
    x = b ? 1 : 0;
  });
}
// Writes the number of rows, then each row with its own count, so rows may differ in length: {{1,
// 2}, {}} gives the count 2, then 2 with its two values, then 0.
void TextWriteArrayOfArrayOfExtended(TTextFile& F, const TDynamicMatrix& v) {
  WriteVector(F, v, [&F](const TDynamicVector& r) { TextWriteArrayOfExtended(F, r); });
}
void TextReadArrayOfArrayOfExtended(TTextFile& F, TDynamicMatrix& v) {
  ReadVector(F, v, [&F](TDynamicVector& r) { TextReadArrayOfExtended(F, r); });
}
void TextWriteArrayOfArrayOfSingle(TTextFile& F, const TDynamicMatrixSingle& v) {
  WriteVector(F, v, [&F](const TDynamicVectorSingle& r) { TextWriteArrayOfSingle(F, r); });
}
void TextReadArrayOfArrayOfSingle(TTextFile& F, TDynamicMatrixSingle& v) {
  ReadVector(F, v, [&F](TDynamicVectorSingle& r) { TextReadArrayOfSingle(F, r); });
}
void TextWriteArrayOfArrayOfInteger(TTextFile& F, const TDynamicMatrixInteger& v) {
  WriteVector(F, v, [&F](const TDynamicVectorInteger& r) { TextWriteArrayOfInteger(F, r); });
}
void TextReadArrayOfArrayOfInteger(TTextFile& F, TDynamicMatrixInteger& v) {
  ReadVector(F, v, [&F](TDynamicVectorInteger& r) { TextReadArrayOfInteger(F, r); });
}
void TextWriteArrayOfArrayOfString(TTextFile& F, const TDynamicMatrixString& v) {
  WriteVector(F, v, [&F](const TDynamicVectorString& r) { TextWriteArrayOfString(F, r); });
}
void TextReadArrayOfArrayOfString(TTextFile& F, TDynamicMatrixString& v) {
  ReadVector(F, v, [&F](TDynamicVectorString& r) { TextReadArrayOfString(F, r); });
}
void TextWriteArrayOfArrayOfAnsiString(TTextFile& F, const TDynamicMatrixAnsiString& v) {
  TextWriteArrayOfArrayOfString(F, v);
}
void TextReadArrayOfArrayOfAnsiString(TTextFile& F, TDynamicMatrixAnsiString& v) {
  TextReadArrayOfArrayOfString(F, v);
}
void TextReadArrayOfArrayOfArrayOfExtended(TTextFile& F, TDynamic3DMatrix& v) {
  ReadVector(F, v, [&F](TDynamicMatrix& m) { TextReadArrayOfArrayOfExtended(F, m); });
}
void TextReadArrayOfArrayOfArrayOfSingle(TTextFile& F, TDynamic3DMatrixSingle& v) {
  ReadVector(F, v, [&F](TDynamicMatrixSingle& m) { TextReadArrayOfArrayOfSingle(F, m); });
}

std::int64_t TextReadCount(TTextFile& F) { return ReadCountLine(F); }

// ---- Records --------------------------------------------------------------------------------

void TextWriteChannelArray(TTextFile& F, const ChannelArray& A) {
  TextWriteInteger(F, static_cast<std::int32_t>(A.size()));
  // Eight lines a channel, in the order TextReadChannelArray takes them. ZCoord and
  // SkipStoreXXPoints are not among them and have their default values after reading.
  for (const ChannelRecord& c : A) {
    TextWriteInteger(F, c.ChannelNo);
    TextWriteString(F, c.ChannelName);
    TextWriteInteger(F, c.Range);
    TextWriteExtended(F, c.RangeVolt);
    TextWriteString(F, c.CalibFunction);
    TextWriteExtended(F, c.ZeroVolt);
    TextWriteExtended(F, c.XCoord);
    TextWriteExtended(F, c.YCoord);
  }
}

void TextReadChannelArray(TTextFile& F, ChannelArray& A, double Version) {
  // Starts from fresh records, so fields without a line in the file keep no value of the caller's
  // earlier table.
  A.assign(static_cast<std::size_t>(ReadCountLine(F)), ChannelRecord{});
  for (ChannelRecord& c : A) {
    TextReadInteger(F, c.ChannelNo);
    TextReadString(F, c.ChannelName);
    TextReadInteger(F, c.Range);
    // Files before 3.721 have no line for this field. Reading one anyway would take the
    // calibration text as a number and shift the lines after it.
    if (Version >= 3.721) {
      TextReadExtended(F, c.RangeVolt);
    } else {
      c.RangeVolt = 10.0;
    }
    TextReadString(F, c.CalibFunction);
    TextReadExtended(F, c.ZeroVolt);
    TextReadExtended(F, c.XCoord);
    TextReadExtended(F, c.YCoord);
  }
}

void TextReadOldChannelArray(TTextFile& F, ChannelArray& A) {
  A.assign(static_cast<std::size_t>(ReadCountLine(F)), ChannelRecord{});
  for (ChannelRecord& c : A) {
    TextReadInteger(F, c.ChannelNo);
    TextReadString(F, c.ChannelName);
    TextReadInteger(F, c.Range);
    c.RangeVolt = 10.0;
    // The old table holds a factor in place of the calibration text; 0.5 becomes the expression
    // 0.5*X.
    double factor = 0.0;
    TextReadExtended(F, factor);
    c.CalibFunction = FloatToStrGeneral(factor) + "*X";
    TextReadExtended(F, c.ZeroVolt);
    TextReadExtended(F, c.XCoord);
    TextReadExtended(F, c.YCoord);
  }
}

// ---- Tables ---------------------------------------------------------------------------------

void TextWriteMatrixAsRows(TTextFile& F, const TDynamicMatrix& M) {
  std::string line;
  for (const TDynamicVector& row : M) {
    // An empty row leaves no line. No counts are written either, so this table cannot be read back
    // with the array readers above.
    if (row.empty()) continue;
    line.clear();
    for (std::size_t j = 0; j < row.size(); ++j) {
      if (j > 0) line += ' ';
      line += FloatToTextField(row[j]);
    }
    F.WriteLine(line);
  }
}

void TextWriteMatrixSingleAsColumns(TTextFile& F, const TDynamicMatrixSingle& M) {
  if (M.empty()) return;
  // The table is turned: each M[r] is a column, and {{1, 2}, {3, 4}} gives the lines "1 3" and "2
  // 4". The first column sets the number of lines; a shorter one raises before a line is written,
  // and the surplus of a longer one is left out.
  const std::size_t n = M[0].size();
  for (const auto& row : M) {
    if (row.size() < n) throw EMarelogError("Table columns of different length");
  }
  std::string line;
  for (std::size_t i = 0; i < n; ++i) {
    line.clear();
    for (std::size_t r = 0; r < M.size(); ++r) {
      if (r > 0) line += ' ';
      line += FloatToTextField(static_cast<double>(M[r][i]));
    }
    F.WriteLine(line);
  }
}

void TextWriteThreeColumns(TTextFile& F, const TDynamicVector& A, const TDynamicVector& B,
                           const TDynamicVector& C) {
  // A sets the number of lines. The check comes first, so that a short column raises before part
  // of the table is written.
  if (B.size() < A.size() || C.size() < A.size()) {
    throw EMarelogError("Table columns of different length");
  }
  for (std::size_t i = 0; i < A.size(); ++i) {
    F.WriteLine(FloatToTextField(A[i]) + ' ' + FloatToTextField(B[i]) + ' ' +
                FloatToTextField(C[i]));
  }
}

// ---- Header and frame -----------------------------------------------------------------------

void TextWriteProjectHeader(TTextFile& F, std::string_view componentName) {
  // These four lines have no keys of their own and are found again by position in
  // TextReadProjectHeader.
  F.WriteLine(kProjectHeaderText);
  F.WriteLine("Version: " + FloatToStrGeneral(MarelogVersion));
  F.WriteLine(componentName);
  // The format number, the same 1 that SaveTextProjectFrame puts into state.
  TextWriteInteger(F, 1);
}

TTextProjectHeader TextReadProjectHeader(TTextFile& F) {
  TTextProjectHeader h;
  // The heading, and the component name further down, are taken to move on but not compared.
  F.ReadLine();
  const std::string versionLine = F.ReadLine();
  // "Version: " with its blank has nine characters, so the number starts at index 9. The size test
  // keeps substr from throwing on a shorter line.
  const auto version =
      TryStrToFloat(versionLine.size() > 9 ? std::string_view(versionLine).substr(9) : "");
  if (!version) F.FormatError("'" + versionLine + "' holds no version");
  h.Version = *version;
  F.ReadLine();
  TextReadInteger(F, h.Format);
  return h;
}

bool SaveTextProjectFrame(const std::filesystem::path& fileName, std::string_view componentName,
                          TProjectFileState& state, TUserPrompt& prompt,
                          const std::function<void(TTextFile&)>& writeContent) {
  // After a refusal no file is created; true is returned only once the file is committed.
  if (!ConfirmOverwriteOfOlderProject(fileName, state, prompt)) return false;
  // Copied after the confirmation, so a failed save goes back to state as that call left it.
  const TProjectFileState before = state;
  state.ProjectVersion = MarelogVersion;
  state.ProjectFormat = 1;
  try {
    TTextFile file(fileName, TTextFile::fmCreate);
    TextWriteProjectHeader(file, componentName);
    // Without a content function the file holds the header alone.
    if (writeContent) writeContent(file);
    // Up to here the lines are only in memory; without this call they would not reach the writer.
    file.Commit();
  } catch (...) {
    // state was changed before the write, so it is put back on failure and does not claim a
    // version and format that were not saved. The caller still gets the exception.
    state = before;
    throw;
  }
  return true;
}
