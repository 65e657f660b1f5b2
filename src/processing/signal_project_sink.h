#pragma once
// The writer side of the two project forms of Compare Signals and Modify Signals: one value at a
// time, either into the binary project stream (the current encodings) or as lines of the text
// form. The readers read back through TOldSectionSource, which has the same two forms.
#include <cstdint>
#include <functional>
#include <string>

#include "processing/processing_records.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/project_stream.h"
#include "types/text_project.h"

class TProjectSink {
 public:
  virtual ~TProjectSink() = default;
  virtual void Str(const std::string& v) = 0;
  virtual void Real(double v) = 0;
  virtual void Int(std::int32_t v) = 0;
  virtual void Bool(bool v) = 0;
  virtual void Single(float v) = 0;
  virtual void Strs(const TDynamicVectorString& v) = 0;
  virtual void Ints(const TDynamicVectorInteger& v) = 0;
  virtual void Bools(const TDynamicVectorBoolean& v) = 0;
  virtual void Reals(const TDynamicVector& v) = 0;
  virtual void IntMatrix(const TDynamicMatrixInteger& v) = 0;
  virtual void RealMatrix(const TDynamicMatrix& v) = 0;
  virtual void StrMatrix(const TDynamicMatrixString& v) = 0;
  virtual void Channels(const ChannelArray& v) = 0;
};

class TBinaryProjectSink final : public TProjectSink {
 public:
  explicit TBinaryProjectSink(TMyFileStream& s) : s_(s) {}
  void Str(const std::string& v) override { s_.WriteString(v); }
  void Real(double v) override { s_.WriteExtended(v); }
  void Int(std::int32_t v) override { s_.WriteInteger(v); }
  void Bool(bool v) override { s_.WriteBoolean(v); }
  void Single(float v) override { s_.WriteSingle(v); }
  void Strs(const TDynamicVectorString& v) override { s_.WriteArrayOfString(v); }
  void Ints(const TDynamicVectorInteger& v) override { s_.WriteArrayOfInteger(v); }
  void Bools(const TDynamicVectorBoolean& v) override { s_.WriteArrayOfBoolean(v); }
  void Reals(const TDynamicVector& v) override { s_.WriteArrayOfExtended(v); }
  void IntMatrix(const TDynamicMatrixInteger& v) override { s_.WriteArrayOfArrayOfInteger(v); }
  void RealMatrix(const TDynamicMatrix& v) override { s_.WriteArrayOfArrayOfExtended(v); }
  void StrMatrix(const TDynamicMatrixString& v) override { s_.WriteArrayOfArrayOfString(v); }
  void Channels(const ChannelArray& v) override;
  // The input records of a Modify Signals run (binary projects only).
  void Records(const TModifySignalResultsInputArray& v);

 private:
  TMyFileStream& s_;
};

class TTextProjectSink final : public TProjectSink {
 public:
  explicit TTextProjectSink(TTextFile& f) : f_(f) {}
  void Str(const std::string& v) override { TextWriteString(f_, v); }
  void Real(double v) override { TextWriteExtended(f_, v); }
  void Int(std::int32_t v) override { TextWriteInteger(f_, v); }
  void Bool(bool v) override { TextWriteBoolean(f_, v); }
  void Single(float v) override { TextWriteSingle(f_, v); }
  void Strs(const TDynamicVectorString& v) override { TextWriteArrayOfString(f_, v); }
  void Ints(const TDynamicVectorInteger& v) override { TextWriteArrayOfInteger(f_, v); }
  void Bools(const TDynamicVectorBoolean& v) override { TextWriteArrayOfBoolean(f_, v); }
  void Reals(const TDynamicVector& v) override { TextWriteArrayOfExtended(f_, v); }
  void IntMatrix(const TDynamicMatrixInteger& v) override { TextWriteArrayOfArrayOfInteger(f_, v); }
  void RealMatrix(const TDynamicMatrix& v) override { TextWriteArrayOfArrayOfExtended(f_, v); }
  void StrMatrix(const TDynamicMatrixString& v) override { TextWriteArrayOfArrayOfString(f_, v); }
  void Channels(const ChannelArray& v) override { TextWriteChannelArray(f_, v); }

 private:
  TTextFile& f_;
};

// A whole project file: the header of either form (Format 0 binary, else text), then Body on the
// sink; the file's bytes.
std::string SignalProjectBytes(const char* ProjectType, std::int32_t Format,
                               const std::string& ProjectFileName,
                               const std::function<void(TProjectSink&, bool Binary)>& Body);
