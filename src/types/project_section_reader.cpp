/*
 * Reads project section items from a binary stream or a text file and returns them by value. The
 * first reader adds checks against the number of data files, which the caller must store in n
 * before the first per-file list is read. The two old-section sources give one interface over both
 * file forms, and the shared point and name readers are built on their virtual calls. The line
 * reader at the end serves the oldest text form, where each item is found by stepping through
 * lines. Items have no tags, so callers must ask for them in exactly the order in which they were
 * stored.
 */
#include "types/project_section_reader.h"

#include <cctype>

#include "types/errors.h"
#include "types/number_text.h"
#include "types/shared_record_streams.h"

// The version picks the encoding: below kDoubleAndUnicodeVersion the stream reads 8-bit text, from
// it on UTF-16. The result is UTF-8 in both cases.
std::string TProjectSectionReader::Str() {
  std::string t;
  s.ReadString(t, v);
  return t;
}

// Takes 10 bytes from files below kDoubleAndUnicodeVersion and 8 from later ones, so a wrong v
// would shift every item after this one.
double TProjectSectionReader::Real() {
  double d = 0.0;
  s.ReadExtended(d, v);
  return d;
}

std::int32_t TProjectSectionReader::Int() {
  std::int32_t i = 0;
  s.ReadInteger(i);
  return i;
}

bool TProjectSectionReader::Bool() {
  bool b = false;
  s.ReadBoolean(b);
  return b;
}

// The limit is inclusive: with last = 2 the values 0, 1 and 2 pass, while -1 and 3 fail. The
// integer is already consumed when the error is raised.
std::int32_t TProjectSectionReader::Item(std::int32_t last, const char* what) {
  const std::int32_t i = Int();
  if (i < 0 || i > last) s.FormatError(std::string(what) + " out of range");
  return i;
}

// The words are joined without added blanks, so the prefix must bring its own: "list " and "of
// header lines" give "list of header lines without one entry per file".
void TProjectSectionReader::PerFileError(const char* what) const {
  s.FormatError(prefix_ + what + " without one entry per file");
}

// The list is read completely before its length is compared with n. While n still has its initial
// 0, only an empty list passes.
TDynamicVector TProjectSectionReader::Reals(const char* what) {
  TDynamicVector a;
  s.ReadArrayOfExtended(a, v);
  PerFile(a, what);
  return a;
}

TDynamicVectorInteger TProjectSectionReader::Ints(const char* what) {
  TDynamicVectorInteger a;
  s.ReadArrayOfInteger(a);
  PerFile(a, what);
  return a;
}

TDynamicVectorString TProjectSectionReader::Strs(const char* what) {
  TDynamicVectorString a;
  s.ReadArrayOfString(a, v);
  PerFile(a, what);
  return a;
}

// Only the number of rows is compared with n here. Callers that need a fixed row length must also
// call MatrixShape.
TDynamicMatrix TProjectSectionReader::RealMatrix(const char* what) {
  TDynamicMatrix a;
  s.ReadArrayOfArrayOfExtended(a, v);
  PerFile(a, what);
  return a;
}

TDynamicMatrixString TProjectSectionReader::StrMatrix(const char* what) {
  TDynamicMatrixString a;
  s.ReadArrayOfArrayOfString(a, v);
  PerFile(a, what);
  return a;
}

// ---- binary form ----

std::string TBinaryOldSectionSource::Str() {
  std::string t;
  s_.ReadString(t, v_);
  return t;
}
double TBinaryOldSectionSource::Real() {
  double d = 0.0;
  s_.ReadExtended(d, v_);
  return d;
}
std::int32_t TBinaryOldSectionSource::Int() {
  std::int32_t i = 0;
  s_.ReadInteger(i);
  return i;
}
bool TBinaryOldSectionSource::Bool() {
  bool b = false;
  s_.ReadBoolean(b);
  return b;
}
float TBinaryOldSectionSource::Single() {
  float f = 0;
  s_.ReadSingle(f);
  return f;
}
TDynamicVectorString TBinaryOldSectionSource::Strs() {
  TDynamicVectorString a;
  s_.ReadArrayOfString(a, v_);
  return a;
}
TDynamicVectorInteger TBinaryOldSectionSource::Ints() {
  TDynamicVectorInteger a;
  s_.ReadArrayOfInteger(a);
  return a;
}
TDynamicVectorBoolean TBinaryOldSectionSource::Bools() {
  TDynamicVectorBoolean a;
  s_.ReadArrayOfBoolean(a);
  return a;
}
TDynamicVector TBinaryOldSectionSource::Reals() {
  TDynamicVector a;
  s_.ReadArrayOfExtended(a, v_);
  return a;
}
TDynamicMatrixInteger TBinaryOldSectionSource::IntMatrix() {
  TDynamicMatrixInteger m;
  s_.ReadArrayOfArrayOfInteger(m);
  return m;
}
TDynamicMatrix TBinaryOldSectionSource::RealMatrix() {
  TDynamicMatrix m;
  s_.ReadArrayOfArrayOfExtended(m, v_);
  return m;
}
TDynamicMatrixString TBinaryOldSectionSource::StrMatrix() {
  TDynamicMatrixString m;
  s_.ReadArrayOfArrayOfString(m, v_);
  return m;
}
TDynamicMatrixSingle TBinaryOldSectionSource::SingleMatrix() {
  TDynamicMatrixSingle m;
  s_.ReadArrayOfArrayOfSingle(m);
  return m;
}
TDynamic3DMatrixSingle TBinaryOldSectionSource::Single3D() {
  TDynamic3DMatrixSingle m;
  s_.ReadArrayOfArrayOfArrayOfSingle(m);
  return m;
}
TDynamic3DMatrix TBinaryOldSectionSource::Real3D() {
  TDynamic3DMatrix m;
  s_.ReadArrayOfArrayOfArrayOfExtended(m, v_);
  return m;
}
// The layout follows the argument v, not the v_ given at construction, which the other reads of
// this source use. The two should agree when the table lies in the same file.
ChannelArray TBinaryOldSectionSource::Channels(double v) {
  ChannelArray a;
  if (v >= kCurrentChannelTableVersion) {
    ReadChannelArray(s_, a, v);
  } else {
    ReadOldChannelArray(s_, a, v);
  }
  return a;
}

// ---- text form ----

std::string TTextOldSectionSource::Str() {
  std::string t;
  TextReadString(f_, t);
  return t;
}
double TTextOldSectionSource::Real() {
  double d = 0.0;
  TextReadExtended(f_, d);
  return d;
}
std::int32_t TTextOldSectionSource::Int() {
  std::int32_t i = 0;
  TextReadInteger(f_, i);
  return i;
}
bool TTextOldSectionSource::Bool() {
  bool b = false;
  TextReadBoolean(f_, b);
  return b;
}
float TTextOldSectionSource::Single() {
  float x = 0;
  TextReadSingle(f_, x);
  return x;
}
TDynamicVectorString TTextOldSectionSource::Strs() {
  TDynamicVectorString a;
  TextReadArrayOfString(f_, a);
  return a;
}
TDynamicVectorInteger TTextOldSectionSource::Ints() {
  TDynamicVectorInteger a;
  TextReadArrayOfInteger(f_, a);
  return a;
}
TDynamicVectorBoolean TTextOldSectionSource::Bools() {
  TDynamicVectorBoolean a;
  TextReadArrayOfBoolean(f_, a);
  return a;
}
TDynamicVector TTextOldSectionSource::Reals() {
  TDynamicVector a;
  TextReadArrayOfExtended(f_, a);
  return a;
}
TDynamicMatrixInteger TTextOldSectionSource::IntMatrix() {
  TDynamicMatrixInteger m;
  TextReadArrayOfArrayOfInteger(f_, m);
  return m;
}
TDynamicMatrix TTextOldSectionSource::RealMatrix() {
  TDynamicMatrix m;
  TextReadArrayOfArrayOfExtended(f_, m);
  return m;
}
TDynamicMatrixString TTextOldSectionSource::StrMatrix() {
  TDynamicMatrixString m;
  TextReadArrayOfArrayOfString(f_, m);
  return m;
}
TDynamicMatrixSingle TTextOldSectionSource::SingleMatrix() {
  TDynamicMatrixSingle m;
  TextReadArrayOfArrayOfSingle(f_, m);
  return m;
}
TDynamic3DMatrixSingle TTextOldSectionSource::Single3D() {
  TDynamic3DMatrixSingle m;
  TextReadArrayOfArrayOfArrayOfSingle(f_, m);
  return m;
}
TDynamic3DMatrix TTextOldSectionSource::Real3D() {
  TDynamic3DMatrix m;
  TextReadArrayOfArrayOfArrayOfExtended(f_, m);
  return m;
}
// Makes the same choice as the binary source, so a section reader can pass the version without
// knowing the form. The old text layout needs no version of its own.
ChannelArray TTextOldSectionSource::Channels(double v) {
  ChannelArray a;
  if (v >= kCurrentChannelTableVersion) {
    TextReadChannelArray(f_, a, v);
  } else {
    TextReadOldChannelArray(f_, a);
  }
  return a;
}

// ---- lines of the oldest text form ----

namespace {
[[noreturn]] void OldFail(const std::string& what) {
  throw EFileFormatError("Error in file format: " + what);
}
}  // namespace

// An empty result can mean an empty line or the end of the file; callers that must tell them apart
// have to ask Eof().
std::string TOldTextLines::Line() {
  if (f_.Eof()) return {};
  return f_.ReadLine();
}

// Stops at the end of the file, so a count larger than the lines left raises no error. A count of
// zero or less skips nothing.
void TOldTextLines::Skip(std::int64_t count) {
  for (std::int64_t k = 0; k < count && !f_.Eof(); ++k) f_.ReadLine();
}

// Reading a whole line at a time is what drops the text after the token: "  12 abc" gives p = 2
// and e = 4, returns "12", and the next call starts on the following line. Bytes up to 32 count as
// blanks; the cast to unsigned char keeps bytes above 127 visible. A longer run is cut to
// maxLength.
std::string TOldTextLines::Token(std::size_t maxLength) {
  while (!f_.Eof()) {
    const std::string line = f_.ReadLine();
    std::size_t p = 0;
    while (p < line.size() && static_cast<unsigned char>(line[p]) <= 32) ++p;
    if (p == line.size()) continue;
    std::size_t e = p;
    while (e < line.size() && static_cast<unsigned char>(line[e]) > 32) ++e;
    return line.substr(p, std::min(e - p, maxLength));
  }
  // Makes a number past the end of the file read as 0 instead of failing in Int or Real.
  return "0";
}

std::int32_t TOldTextLines::Int() {
  const std::string t = Token(32);
  const auto i = TryStrToInt(t);
  if (!i) OldFail("'" + t + "' is no integer in line " + IntToStr(f_.LineNo()));
  return *i;
}

double TOldTextLines::Real() {
  const std::string t = Token(64);
  const auto d = TryStrToFloat(t);
  if (!d) OldFail("'" + t + "' is no number in line " + IntToStr(f_.LineNo()));
  return *d;
}

// Works on a whole line, so unlike Int and Real it does not move on past blank lines to find a
// value.
bool TOldTextLines::Bool() {
  const std::string t = Line();
  std::string u;
  for (char c : t) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (u == "TRUE") return true;
  if (u == "FALSE") return false;
  const auto d = TryStrToFloat(t);
  if (!d) OldFail("'" + t + "' is no truth value in line " + IntToStr(f_.LineNo()));
  return *d != 0.0;
}

// Differs from Int in that the complete line goes to the conversion: neither leading blank lines
// nor text after the number are dropped here.
std::int32_t TOldTextLines::IntLine() {
  const std::string t = Line();
  const auto i = TryStrToInt(t);
  if (!i) OldFail("'" + t + "' is no integer in line " + IntToStr(f_.LineNo()));
  return *i;
}

// A negative count is refused before CheckCount, and both checks come before the caller can size
// anything from the result.
std::int32_t TOldTextLines::Count() {
  const std::string t = Line();
  const auto i = TryStrToInt(t);
  if (!i || *i < 0) OldFail("'" + t + "' is no count in line " + IntToStr(f_.LineNo()));
  f_.CheckCount(*i);
  return *i;
}

std::vector<std::pair<float, float>> ReadPointList(TMyFileStream& s) {
  // Each point takes at least 8 bytes, two 4-byte singles, so a count that cannot fit is refused
  // before the vector is allocated.
  const std::int32_t count = s.ReadCount32(8);
  std::vector<std::pair<float, float>> p(static_cast<std::size_t>(count));
  for (auto& [x, y] : p) {
    s.ReadSingle(x);
    s.ReadSingle(y);
  }
  return p;
}

std::vector<std::pair<float, float>> TOldSectionSource::Points() {
  const std::int32_t n = Int();
  // Must come before the cast to size_t, which would turn a negative count into a huge one.
  if (n < 0) throw EFileFormatError("Error in file format: point count out of range");
  // A point is two items, and CheckCount works in items. The product is formed in 64 bits, since
  // twice a large Int32 count would overflow 32 bits.
  CheckCount(2 * static_cast<std::int64_t>(n));
  std::vector<std::pair<float, float>> p(static_cast<std::size_t>(n));
  for (auto& [x, y] : p) {
    x = Single();
    y = Single();
  }
  return p;
}

// The count is checked against what is left before the list is sized; a name takes at least one
// line in the text form and one byte in the binary form.
TDynamicVectorString TOldSectionSource::Names() {
  const std::int32_t n = Int();
  if (n < 0) throw EFileFormatError("Error in file format: count out of range");
  CheckCount(n);
  TDynamicVectorString names(static_cast<std::size_t>(n));
  for (auto& t : names) t = Str();
  return names;
}
