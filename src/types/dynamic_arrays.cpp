#include "types/dynamic_arrays.h"

namespace {
template <typename T>
void CopyVector(const std::vector<T>& source, std::vector<T>& dest) {
  if (&source == &dest) return;
  dest.assign(source.begin(), source.end());
}

template <typename T>
bool CompareVector(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}
}  // namespace

void CopyDynamicVector(const TDynamicVector& s, TDynamicVector& d) { CopyVector(s, d); }
void CopyDynamicVectorSingle(const TDynamicVectorSingle& s, TDynamicVectorSingle& d) {
  CopyVector(s, d);
}
void CopyDynamicVectorInteger(const TDynamicVectorInteger& s, TDynamicVectorInteger& d) {
  CopyVector(s, d);
}
void CopyDynamicVectorString(const TDynamicVectorString& s, TDynamicVectorString& d) {
  CopyVector(s, d);
}
void CopyDynamicVectorSingleToDouble(const TDynamicVectorSingle& s, TDynamicVector& d) {
  d.assign(s.begin(), s.end());  // float -> double widening is exact
}
void CopyDynamicMatrix(const TDynamicMatrix& s, TDynamicMatrix& d) { CopyVector(s, d); }
void CopyDynamicMatrixSingle(const TDynamicMatrixSingle& s, TDynamicMatrixSingle& d) {
  CopyVector(s, d);
}
void CopyDynamicMatrixSingleToDouble(const TDynamicMatrixSingle& s, TDynamicMatrix& d) {
  TDynamicMatrix result(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) CopyDynamicVectorSingleToDouble(s[i], result[i]);
  d = std::move(result);
}

bool CompareDynamicVector(const TDynamicVector& a, const TDynamicVector& b) {
  return CompareVector(a, b);
}
bool CompareDynamicVectorInteger(const TDynamicVectorInteger& a, const TDynamicVectorInteger& b) {
  return CompareVector(a, b);
}
bool CompareDynamicMatrix(const TDynamicMatrix& a, const TDynamicMatrix& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!CompareDynamicVector(a[i], b[i])) return false;
  }
  return true;
}
bool CompareDynamicVectorString(const TDynamicVectorString& a, const TDynamicVectorString& b) {
  return CompareVector(a, b);
}
