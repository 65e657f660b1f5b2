#pragma once
// Archives over a project section's field list: one template function lists a section's fields
// in file order, with its version gates, and serves both directions. Each archive's primitives
// take the field by reference and either write it or read into it; `Reading` tells the
// read-only steps (range checks, fields rebuilt from older lists) from the write-only ones.
//
// The binary writer writes the layout of version V (the program's version by default): below
// 3.8 reals take 10 bytes and texts 8 bits a character. The readers read the layout of V.
// Lists and tables carry an Int64 count before their entries; a point list an Int32 count.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "types/dynamic_arrays.h"
#include "types/extended80.h"
#include "types/project_section_reader.h"
#include "types/project_stream.h"
#include "types/shared_record_streams.h"
#include "types/text_project.h"
#include "types/versioned_writer.h"

using TProjectPoints = std::vector<std::pair<float, float>>;

struct TProjectBinWriter {
  TMyFileStream& s;
  double V = MarelogVersion;
  static constexpr bool Reading = false;
  bool Old() const { return V < kDoubleAndUnicodeVersion; }
  void Bool(bool& v) { s.WriteBoolean(v); }
  void Byte(std::uint8_t& v) { s.WriteByte(v); }
  void Int(std::int32_t& v) { s.WriteInteger(v); }
  void Int64(std::int64_t& v) { s.WriteInt64(v); }
  void Dbl(double& v) {
    if (Old())
      s.WriteExtended80(DoubleToExtended80(v));
    else
      s.WriteExtended(v);
  }
  void Str(std::string& v) {
    if (Old())
      s.WriteAnsiString(v);
    else
      s.WriteString(v);
  }
  void Ansi(std::string& v) { s.WriteAnsiString(v); }
  void Color(TColor& v) { s.WriteColor(v); }
  void Strings(TDynamicVectorString& v) {
    if (!Old()) return s.WriteArrayOfString(v);
    s.WriteInt64(static_cast<std::int64_t>(v.size()));
    for (auto& t : v) s.WriteAnsiString(t);
  }
  void Ansis(TDynamicVectorAnsiString& v) { s.WriteArrayOfAnsiString(v); }
  void Ints(TDynamicVectorInteger& v) { s.WriteArrayOfInteger(v); }
  void Dbls(TDynamicVector& v) {
    if (!Old()) return s.WriteArrayOfExtended(v);
    s.WriteInt64(static_cast<std::int64_t>(v.size()));
    for (double d : v) s.WriteExtended80(DoubleToExtended80(d));
  }
  void Bools(TDynamicVectorBoolean& v) { s.WriteArrayOfBoolean(v); }
  void IntMatrix(TDynamicMatrixInteger& v) { s.WriteArrayOfArrayOfInteger(v); }
  void DblMatrix(TDynamicMatrix& v) {
    if (!Old()) return s.WriteArrayOfArrayOfExtended(v);
    s.WriteInt64(static_cast<std::int64_t>(v.size()));
    for (auto& row : v) Dbls(row);
  }
  void StrMatrix(TDynamicMatrixString& v) {
    if (!Old()) return s.WriteArrayOfArrayOfString(v);
    s.WriteInt64(static_cast<std::int64_t>(v.size()));
    for (auto& row : v) Strings(row);
  }
  void AnsiMatrix(TDynamicMatrixAnsiString& v) { s.WriteArrayOfArrayOfAnsiString(v); }
  void Points(TProjectPoints& v) { WritePointList(s, v); }
  // A record or array with stream routines of its own: Write(stream, value) or
  // Read(stream, value, version).
  template <class T, class W, class R>
  void Record(T& v, W&& Write, R&&) {
    Write(s, v);
  }
  // An item index: the reader refuses one outside 0 .. Last with "<What> out of range".
  void Item(std::int32_t& v, std::int32_t, const char*) { s.WriteInteger(v); }
  std::int32_t Count(std::size_t n, std::int64_t) {
    std::int32_t c = static_cast<std::int32_t>(n);
    s.WriteInteger(c);
    return c;
  }
  [[noreturn]] void Fail(const std::string& what) { s.FormatError(what); }
};

struct TProjectBinReader {
  TMyFileStream& s;
  double V;
  static constexpr bool Reading = true;
  void Bool(bool& v) { s.ReadBoolean(v); }
  void Byte(std::uint8_t& v) { s.ReadByte(v); }
  void Int(std::int32_t& v) { s.ReadInteger(v); }
  void Int64(std::int64_t& v) { s.ReadInt64(v); }
  void Dbl(double& v) { s.ReadExtended(v, V); }
  void Str(std::string& v) { s.ReadString(v, V); }
  void Ansi(std::string& v) { s.ReadAnsiString(v); }
  void Color(TColor& v) { s.ReadColor(v); }
  void Strings(TDynamicVectorString& v) { s.ReadArrayOfString(v, V); }
  void Ansis(TDynamicVectorAnsiString& v) { s.ReadArrayOfAnsiString(v); }
  void Ints(TDynamicVectorInteger& v) { s.ReadArrayOfInteger(v); }
  void Dbls(TDynamicVector& v) { s.ReadArrayOfExtended(v, V); }
  void Bools(TDynamicVectorBoolean& v) { s.ReadArrayOfBoolean(v); }
  void IntMatrix(TDynamicMatrixInteger& v) { s.ReadArrayOfArrayOfInteger(v); }
  void DblMatrix(TDynamicMatrix& v) { s.ReadArrayOfArrayOfExtended(v, V); }
  void StrMatrix(TDynamicMatrixString& v) { s.ReadArrayOfArrayOfString(v, V); }
  void AnsiMatrix(TDynamicMatrixAnsiString& v) { s.ReadArrayOfArrayOfAnsiString(v); }
  void Points(TProjectPoints& v) { v = ReadPointList(s); }
  template <class T, class W, class R>
  void Record(T& v, W&&, R&& Read) {
    Read(s, v, V);
  }
  void Item(std::int32_t& v, std::int32_t Last, const char* What) {
    s.ReadInteger(v);
    if (v < 0 || v > Last) s.FormatError(std::string(What) + " out of range");
  }
  std::int32_t Count(std::size_t, std::int64_t minBytesEach) { return s.ReadCount32(minBytesEach); }
  [[noreturn]] void Fail(const std::string& what) { s.FormatError(what); }
};

struct TProjectTextWriter {
  TTextFile& f;
  static constexpr bool Reading = false;
  void Bool(bool& v) { TextWriteBoolean(f, v); }
  void Byte(std::uint8_t& v) { TextWriteByte(f, v); }
  void Int(std::int32_t& v) { TextWriteInteger(f, v); }
  void Dbl(double& v) { TextWriteExtended(f, v); }
  void Str(std::string& v) { TextWriteString(f, v); }
  void Ansi(std::string& v) { TextWriteAnsiString(f, v); }
  void Color(TColor& v) { TextWriteColor(f, v); }
  void Strings(TDynamicVectorString& v) { TextWriteArrayOfString(f, v); }
  void Ansis(TDynamicVectorAnsiString& v) { TextWriteArrayOfAnsiString(f, v); }
  void Ints(TDynamicVectorInteger& v) { TextWriteArrayOfInteger(f, v); }
  void Dbls(TDynamicVector& v) { TextWriteArrayOfExtended(f, v); }
  void Bools(TDynamicVectorBoolean& v) { TextWriteArrayOfBoolean(f, v); }
  void AnsiMatrix(TDynamicMatrixAnsiString& v) { TextWriteArrayOfArrayOfAnsiString(f, v); }
  std::int32_t Count(std::size_t n, std::int64_t) {
    std::int32_t c = static_cast<std::int32_t>(n);
    TextWriteInteger(f, c);
    return c;
  }
  [[noreturn]] void Fail(const std::string& what) { f.FormatError(what); }
};

struct TProjectTextReader {
  TTextFile& f;
  double V;
  static constexpr bool Reading = true;
  void Bool(bool& v) { TextReadBoolean(f, v); }
  void Byte(std::uint8_t& v) { TextReadByte(f, v); }
  void Int(std::int32_t& v) { TextReadInteger(f, v); }
  void Dbl(double& v) { TextReadExtended(f, v); }
  void Str(std::string& v) { TextReadString(f, v); }
  void Ansi(std::string& v) { TextReadAnsiString(f, v); }
  void Color(TColor& v) { TextReadColor(f, v); }
  void Strings(TDynamicVectorString& v) { TextReadArrayOfString(f, v); }
  void Ansis(TDynamicVectorAnsiString& v) { TextReadArrayOfAnsiString(f, v); }
  void Ints(TDynamicVectorInteger& v) { TextReadArrayOfInteger(f, v); }
  void Dbls(TDynamicVector& v) { TextReadArrayOfExtended(f, v); }
  void Bools(TDynamicVectorBoolean& v) { TextReadArrayOfBoolean(f, v); }
  void AnsiMatrix(TDynamicMatrixAnsiString& v) { TextReadArrayOfArrayOfAnsiString(f, v); }
  std::int32_t Count(std::size_t, std::int64_t) {
    std::int32_t c = 0;
    TextReadInteger(f, c);
    f.CheckCount(c);
    return c;
  }
  [[noreturn]] void Fail(const std::string& what) { f.FormatError(what); }
};
