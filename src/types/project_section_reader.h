#pragma once
// Reads the items of a project section in the encoding of its file version, with per-file
// checks: every per-file list read through it must hold one entry per data file, or the read
// raises EFileFormatError. Each window names its lists in its own words; the text before the
// list name ("list ", "per-file list ") is the caller's.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/project_stream.h"
#include "types/text_project.h"

// An Int32 count of (x, y) singles (a chart's point list).
std::vector<std::pair<float, float>> ReadPointList(TMyFileStream& s);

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
  std::vector<std::pair<float, float>> Points() { return ReadPointList(s); }

 private:
  [[noreturn]] void PerFileError(const char* what) const;
  std::string prefix_;
};

// The items of sections of files of 3.2 and below, which exist in two forms: the binary stream
// (pre-3.8 encodings) and the text form with one value per line. Both forms carry the same items
// in the same order, so readers of such sections read through this interface.
class TOldSectionSource {
 public:
  virtual ~TOldSectionSource() = default;
  virtual std::string Str() = 0;
  virtual double Real() = 0;
  virtual std::int32_t Int() = 0;
  virtual bool Bool() = 0;
  virtual float Single() = 0;
  virtual TDynamicVectorString Strs() = 0;
  virtual TDynamicVectorInteger Ints() = 0;
  virtual TDynamicVectorBoolean Bools() = 0;
  virtual TDynamicVector Reals() = 0;
  virtual TDynamicMatrixInteger IntMatrix() = 0;
  virtual TDynamicMatrix RealMatrix() = 0;
  virtual TDynamicMatrixString StrMatrix() = 0;
  virtual TDynamicMatrixSingle SingleMatrix() = 0;
  virtual TDynamic3DMatrixSingle Single3D() = 0;
  virtual TDynamic3DMatrix Real3D() = 0;
  // The channel table in the layout of version v (the calibration-factor layout below 2.78).
  virtual ChannelArray Channels(double v) = 0;
  // Raises EFileFormatError unless n items of at least one byte (or line) each fit in what is
  // left.
  virtual void CheckCount(std::int64_t n) = 0;
  // Raises EFileFormatError for `what`, with the position reached (byte or line).
  [[noreturn]] virtual void Fail(const std::string& what) = 0;

  // An Int32 count of (x, y) singles.
  std::vector<std::pair<float, float>> Points();
  // An Int32 count of texts (the stored names of a file list or selector).
  TDynamicVectorString Names();
};

class TBinaryOldSectionSource final : public TOldSectionSource {
 public:
  TBinaryOldSectionSource(TMyFileStream& s, double v) : s_(s), v_(v) {}
  std::string Str() override;
  double Real() override;
  std::int32_t Int() override;
  bool Bool() override;
  float Single() override;
  TDynamicVectorString Strs() override;
  TDynamicVectorInteger Ints() override;
  TDynamicVectorBoolean Bools() override;
  TDynamicVector Reals() override;
  TDynamicMatrixInteger IntMatrix() override;
  TDynamicMatrix RealMatrix() override;
  TDynamicMatrixString StrMatrix() override;
  TDynamicMatrixSingle SingleMatrix() override;
  TDynamic3DMatrixSingle Single3D() override;
  TDynamic3DMatrix Real3D() override;
  ChannelArray Channels(double v) override;
  void CheckCount(std::int64_t n) override { s_.CheckCount(n, 1); }
  [[noreturn]] void Fail(const std::string& what) override { s_.FormatError(what); }

 private:
  TMyFileStream& s_;
  double v_;
};

class TTextOldSectionSource final : public TOldSectionSource {
 public:
  explicit TTextOldSectionSource(TTextFile& f) : f_(f) {}
  std::string Str() override;
  double Real() override;
  std::int32_t Int() override;
  bool Bool() override;
  float Single() override;
  TDynamicVectorString Strs() override;
  TDynamicVectorInteger Ints() override;
  TDynamicVectorBoolean Bools() override;
  TDynamicVector Reals() override;
  TDynamicMatrixInteger IntMatrix() override;
  TDynamicMatrix RealMatrix() override;
  TDynamicMatrixString StrMatrix() override;
  TDynamicMatrixSingle SingleMatrix() override;
  TDynamic3DMatrixSingle Single3D() override;
  TDynamic3DMatrix Real3D() override;
  ChannelArray Channels(double v) override;
  void CheckCount(std::int64_t n) override { f_.CheckCount(n); }
  [[noreturn]] void Fail(const std::string& what) override { f_.FormatError(what); }

 private:
  TTextFile& f_;
};

// The line reader of the oldest text projects (2.55 and below): number items skip blanks and
// line ends and take the next run of visible characters, the rest of that line is dropped; at
// the end of the file a number reads as 0 and a text as empty. Every step reads forward, so a
// read is linear in the file size.
class TOldTextLines {
 public:
  explicit TOldTextLines(const std::string& bytes) : f_(bytes) {}
  std::string Line();
  void Skip(std::int64_t count = 1);
  std::int32_t Int();
  double Real();
  // "TRUE"/"FALSE" in any case, or a number (0 false).
  bool Bool();
  // A whole line as an integer.
  std::int32_t IntLine();
  // A whole line as a count of at least one line each that fits in the rest of the file.
  std::int32_t Count();
  void CheckCount(std::int64_t n) { f_.CheckCount(n); }
  bool Eof() const { return f_.Eof(); }

 private:
  std::string Token(std::size_t maxLength);
  TTextFile f_;
};
