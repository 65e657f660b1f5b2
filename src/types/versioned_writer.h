#pragma once
// Writes the primitives of a project section in the encoding of its file version: below 3.8
// reals take 10 bytes and texts 8 bits a character, from 3.8 on 8-byte reals and Unicode texts.
// Lists and tables carry an Int64 count before their entries; a point list an Int32 count.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "types/dynamic_arrays.h"
#include "types/project_stream.h"

// Raises EMarelogError unless a per-file list holds one entry per data file: a section written
// otherwise could not be read back. What names the list ("of file names", "SampleFreq").
void RequireOnePerFile(std::size_t Entries, std::int32_t Files, const char* What);

// An Int32 count of (x, y) singles (a chart's point list).
void WritePointList(TMyFileStream& s, const std::vector<std::pair<float, float>>& p);

struct TVersionedWriter {
  TMyFileStream& s;
  double v;

  bool Old() const { return v < kDoubleAndUnicodeVersion; }
  void Str(const std::string& t);
  void Real(double d);
  void Int(std::int32_t i) { s.WriteInteger(i); }
  void Bool(bool b) { s.WriteBoolean(b); }
  void Reals(const TDynamicVector& a);
  void Ints(const TDynamicVectorInteger& a) { s.WriteArrayOfInteger(a); }
  void Strs(const TDynamicVectorString& a);
  void RealMatrix(const TDynamicMatrix& m);
  void StrMatrix(const TDynamicMatrixString& m);
  void Points(const std::vector<std::pair<float, float>>& p) { WritePointList(s, p); }
};
