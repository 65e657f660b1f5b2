#include "types/project_section_reader.h"

std::string TProjectSectionReader::Str() {
  std::string t;
  s.ReadString(t, v);
  return t;
}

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

std::int32_t TProjectSectionReader::Item(std::int32_t last, const char* what) {
  const std::int32_t i = Int();
  if (i < 0 || i > last) s.FormatError(std::string(what) + " out of range");
  return i;
}

void TProjectSectionReader::PerFileError(const char* what) const {
  s.FormatError(prefix_ + what + " without one entry per file");
}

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

std::vector<std::pair<float, float>> TProjectSectionReader::Points() {
  const std::int32_t count = s.ReadCount32(8);
  std::vector<std::pair<float, float>> p(static_cast<std::size_t>(count));
  for (auto& [x, y] : p) {
    s.ReadSingle(x);
    s.ReadSingle(y);
  }
  return p;
}
