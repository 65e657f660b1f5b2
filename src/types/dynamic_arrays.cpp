/*
 * Copies and compares the shared dynamic arrays and fills the single-block matrix. The public
 * functions pass equal element types to two private templates; single-to-double copies and the
 * matrix comparison work on their own, row by row.
 */
#include "types/dynamic_arrays.h"

#include <stdexcept>

namespace {
template <typename T>
void CopyVector(const std::vector<T>& source, std::vector<T>& dest) {
  // Assigning a vector from its own iterators is undefined, so a self-copy must stop here.
  if (&source == &dest) return;
  dest.assign(source.begin(), source.end());
}

template <typename T>
bool CompareVector(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // A vector holding NaN differs even from itself.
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
  // Built aside and moved in at the end, so a failed allocation leaves d unchanged.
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

TSingleMatrixBlock::TSingleMatrixBlock(std::initializer_list<std::initializer_list<float>> rows) {
  rows_ = rows.size();
  // An empty list has no first row to measure, hence zero columns.
  columns_ = rows_ ? rows.begin()->size() : 0;
  values_.reserve(rows_ * columns_);
  for (const auto& row : rows) {
    // The first row sets the length: {{1, 2}, {3}} throws at the second row.
    if (row.size() != columns_) throw std::invalid_argument("rows of different lengths");
    values_.insert(values_.end(), row.begin(), row.end());
  }
}

void TSingleMatrixBlock::assign(std::size_t Rows, std::size_t Columns, float Value) {
  // Rows lie end to end: with 2 x 3 values, row 1 starts at index 3.
  values_.assign(Rows * Columns, Value);
  rows_ = Rows;
  columns_ = Columns;
}
