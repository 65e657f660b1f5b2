#pragma once
// The dynamic arrays shared by every component: zero-based, value semantics (a copy is deep),
// rows of a matrix may differ in length.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

struct TComplex {
  double re = 0.0;
  double im = 0.0;
};

// Four Doubles named for the positions of a 2 x 2 block.
struct Tcomplex_ {
  double aa = 0.0;
  double ab = 0.0;
  double ba = 0.0;
  double bb = 0.0;
};

struct TRange {
  double LowerBound = 0.0;
  double UpperBound = 0.0;
};

using TDateTime = double;  // days since 1899-12-30, time of day as the fraction
using TColor = std::int32_t;

using TDynamicVector = std::vector<double>;
using TDynamicVectorByte = std::vector<std::uint8_t>;
using TDynamicVectorSingle = std::vector<float>;
using TDynamicVectorInteger = std::vector<std::int32_t>;
using TDynamicVectorInt64 = std::vector<std::int64_t>;
using TDynamicVectorComplex = std::vector<TComplex>;
// Booleans are stored one byte each (std::vector<bool> would pack bits and lose element access).
using TDynamicVectorBoolean = std::vector<std::uint8_t>;
using TDynamicMatrix = std::vector<TDynamicVector>;
using TDynamicMatrixSingle = std::vector<TDynamicVectorSingle>;
using TDynamicMatrixInteger = std::vector<TDynamicVectorInteger>;
using TDynamicMatrixComplex = std::vector<TDynamicVectorComplex>;
using TDynamic3DMatrix = std::vector<TDynamicMatrix>;
using TDynamic3DMatrixSingle = std::vector<TDynamicMatrixSingle>;
using TDynamic3DMatrixInteger = std::vector<TDynamicMatrixInteger>;
using TDynamic3DMatrixComplex = std::vector<TDynamicMatrixComplex>;
using TDynamic3DMatrixComplex_ = std::vector<std::vector<std::vector<Tcomplex_>>>;
using TDynamic4DMatrixComplex_ = std::vector<TDynamic3DMatrixComplex_>;
using TDynamicVectorString = std::vector<std::string>;
using TDynamicVectorAnsiString = std::vector<std::string>;
using TDynamicMatrixString = std::vector<TDynamicVectorString>;
using TDynamicMatrixAnsiString = std::vector<TDynamicVectorAnsiString>;
using RangesArray = std::vector<TRange>;

// A matrix of Singles whose rows all have one length, held in one block: a table of a million
// rows is one allocation, not a million. Streamed as a TDynamicMatrixSingle; a row reads as a
// span of its values.
class TSingleMatrixBlock {
 public:
  TSingleMatrixBlock() = default;
  // Rows of one length (rows of different lengths raise std::invalid_argument).
  TSingleMatrixBlock(std::initializer_list<std::initializer_list<float>> rows);

  // Rows x Columns values, each Value.
  void assign(std::size_t Rows, std::size_t Columns, float Value);
  std::size_t size() const { return rows_; }
  bool empty() const { return rows_ == 0; }
  std::size_t Columns() const { return columns_; }
  std::span<float> operator[](std::size_t row) {
    return {values_.data() + row * columns_, columns_};
  }
  std::span<const float> operator[](std::size_t row) const {
    return {values_.data() + row * columns_, columns_};
  }
  void clear() {
    rows_ = columns_ = 0;
    values_.clear();
  }
  void shrink_to_fit() { values_.shrink_to_fit(); }
  // Moves row First to the front, the rows before it to the end, in place.
  void RotateRows(std::size_t First) {
    std::rotate(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(First * columns_),
                values_.end());
  }
  // Elements compared with ==, so NaN equals nothing.
  bool operator==(const TSingleMatrixBlock& other) const {
    return rows_ == other.rows_ && columns_ == other.columns_ && values_ == other.values_;
  }

 private:
  std::size_t rows_ = 0;
  std::size_t columns_ = 0;
  std::vector<float> values_;
};

// Copy routines: the destination gets exactly the source's length and elements.
void CopyDynamicVector(const TDynamicVector& source, TDynamicVector& dest);
void CopyDynamicVectorSingle(const TDynamicVectorSingle& source, TDynamicVectorSingle& dest);
void CopyDynamicVectorInteger(const TDynamicVectorInteger& source, TDynamicVectorInteger& dest);
void CopyDynamicVectorString(const TDynamicVectorString& source, TDynamicVectorString& dest);
void CopyDynamicVectorSingleToDouble(const TDynamicVectorSingle& source, TDynamicVector& dest);
void CopyDynamicMatrix(const TDynamicMatrix& source, TDynamicMatrix& dest);
void CopyDynamicMatrixSingle(const TDynamicMatrixSingle& source, TDynamicMatrixSingle& dest);
void CopyDynamicMatrixSingleToDouble(const TDynamicMatrixSingle& source, TDynamicMatrix& dest);

// Exact comparisons: lengths first, then elements with ==, so NaN equals nothing and -0.0 == 0.0.
bool CompareDynamicVector(const TDynamicVector& a, const TDynamicVector& b);
bool CompareDynamicVectorInteger(const TDynamicVectorInteger& a, const TDynamicVectorInteger& b);
bool CompareDynamicMatrix(const TDynamicMatrix& a, const TDynamicMatrix& b);
bool CompareDynamicVectorString(const TDynamicVectorString& a, const TDynamicVectorString& b);
