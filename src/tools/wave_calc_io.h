#pragma once
// One payload body for both project forms of the wave calculators: the binary stream (Format 0)
// and the line form. A body is a template over one of the four adapters below, so the writer and
// the reader of a window keep the same order of items by construction.
#include <cstdint>
#include <string>

#include "types/dynamic_arrays.h"
#include "types/project_stream.h"
#include "types/text_project.h"

namespace wavecalc_io {

struct TBinaryOut {
  TMyFileStream& s;
  void Str(const std::string& v) { s.WriteString(v); }
  void Int(std::int32_t v) { s.WriteInteger(v); }
  void Bool(bool v) { s.WriteBoolean(v); }
  void Dbl(double v) { s.WriteExtended(v); }
  void Sgl(float v) { s.WriteSingle(v); }
  void Vec(const TDynamicVector& v) { s.WriteArrayOfExtended(v); }
  void Mat(const TDynamicMatrix& v) { s.WriteArrayOfArrayOfExtended(v); }
  void MatSingle(const TDynamicMatrixSingle& v) { s.WriteArrayOfArrayOfSingle(v); }
};

struct TTextOut {
  TTextFile& F;
  void Str(const std::string& v) { TextWriteString(F, v); }
  void Int(std::int32_t v) { TextWriteInteger(F, v); }
  void Bool(bool v) { TextWriteBoolean(F, v); }
  void Dbl(double v) { TextWriteExtended(F, v); }
  void Sgl(float v) { TextWriteSingle(F, v); }
  void Vec(const TDynamicVector& v) { TextWriteArrayOfExtended(F, v); }
  void Mat(const TDynamicMatrix& v) { TextWriteArrayOfArrayOfExtended(F, v); }
  void MatSingle(const TDynamicMatrixSingle& v) { TextWriteArrayOfArrayOfSingle(F, v); }
};

struct TBinaryIn {
  TMyFileStream& s;
  double Version;
  void Str(std::string& v) { s.ReadString(v, Version); }
  void Int(std::int32_t& v) { s.ReadInteger(v); }
  void Bool(bool& v) { s.ReadBoolean(v); }
  void Dbl(double& v) { s.ReadExtended(v, Version); }
  void Sgl(float& v) { s.ReadSingle(v); }
  void Vec(TDynamicVector& v) { s.ReadArrayOfExtended(v, Version); }
  void Mat(TDynamicMatrix& v) { s.ReadArrayOfArrayOfExtended(v, Version); }
  void MatSingle(TDynamicMatrixSingle& v) { s.ReadArrayOfArrayOfSingle(v); }
  // Refuses a count of elements that the rest of the file cannot hold.
  void Check(std::int64_t count, std::int64_t minBytesEach) { s.CheckCount(count, minBytesEach); }
  [[noreturn]] void Fail(const std::string& what) { s.FormatError(what); }
};

struct TTextIn {
  TTextFile& F;
  double Version;
  void Str(std::string& v) { TextReadString(F, v); }
  void Int(std::int32_t& v) { TextReadInteger(F, v); }
  void Bool(bool& v) { TextReadBoolean(F, v); }
  void Dbl(double& v) { TextReadExtended(F, v); }
  void Sgl(float& v) { TextReadSingle(F, v); }
  void Vec(TDynamicVector& v) { TextReadArrayOfExtended(F, v); }
  void Mat(TDynamicMatrix& v) { TextReadArrayOfArrayOfExtended(F, v); }
  void MatSingle(TDynamicMatrixSingle& v) { TextReadArrayOfArrayOfSingle(F, v); }
  void Check(std::int64_t count, std::int64_t) { F.CheckCount(count); }
  [[noreturn]] void Fail(const std::string& what) { F.FormatError(what); }
};

}  // namespace wavecalc_io
