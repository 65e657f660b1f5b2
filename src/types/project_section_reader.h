#pragma once
// Reads the items of a project section in the encoding of its file version, with per-file
// checks: every per-file list read through it must hold one entry per data file, or the read
// raises EFileFormatError. Each window names its lists in its own words; the text before the
// list name ("list ", "per-file list ") is the caller's.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "types/dynamic_arrays.h"
#include "types/project_stream.h"

class TProjectSectionReader {
 public:
  // `perFilePrefix` begins the message of a per-file list of the wrong length:
  // "<prefix><what> without one entry per file".
  TProjectSectionReader(TMyFileStream& stream, double version, std::string perFilePrefix)
      : s(stream), v(version), prefix_(std::move(perFilePrefix)) {}

  TMyFileStream& s;
  double v;
  std::int32_t n = 0;  // data files: the length every per-file list must have

  std::string Str();
  double Real();
  std::int32_t Int();
  bool Bool();
  // An integer in 0..last, else "<what> out of range".
  std::int32_t Item(std::int32_t last, const char* what);

  template <typename T>
  void PerFile(const std::vector<T>& a, const char* what) const {
    if (a.size() != static_cast<std::size_t>(n)) PerFileError(what);
  }
  // Rows of one entry per file, each of `columns` entries, else "<what> without one entry per
  // gauge".
  template <typename M>
  void MatrixShape(const M& m, std::size_t columns, const char* what) const {
    PerFile(m, what);
    for (const auto& row : m)
      if (row.size() != columns) s.FormatError(std::string(what) + " without one entry per gauge");
  }

  // Per-file lists.
  TDynamicVector Reals(const char* what);
  TDynamicVectorInteger Ints(const char* what);
  TDynamicVectorString Strs(const char* what);
  TDynamicMatrix RealMatrix(const char* what);
  TDynamicMatrixString StrMatrix(const char* what);
  // An Int32 count of (x, y) singles.
  std::vector<std::pair<float, float>> Points();

 private:
  [[noreturn]] void PerFileError(const char* what) const;
  std::string prefix_;
};
