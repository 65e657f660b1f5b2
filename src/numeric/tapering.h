#pragma once
// End tapers applied before a block is Fourier transformed and after a filter kernel is designed.
// Each fades both ends over M = Round(N * Fraction) values with the weights
//   raised cosine w_j = (1 - cos(j pi / M)) / 2, linear w_j = j / M,   j = 0 .. M,
// applied to Values[j] and Values[N-1-j] (where the zones overlap a value gets both weights;
// weights reaching past the other end of the block are left out). M < 1 changes nothing.
// The variants differ in what they restore afterwards. N beyond the vector raises EMarelogError.
#include <cstdint>
#include <vector>

#include "types/dynamic_arrays.h"

// Cosine taper of the first N values: the mean is removed first and added back afterwards and
// the values are rescaled to the sample variance they had before. The end values become the
// mean; the block mean itself is kept only when the tapered deviations sum to zero. Returns the
// rescaling factor (1 when nothing was done).
double CosineTaper(std::int32_t N, double Fraction, TDynamicVector& Values);
// CosineTaper for many blocks of one length: the weights are computed once, and each block is
// read once for its mean and once for the variances before and after the weights.
class TCosineTaper {
 public:
  TCosineTaper(std::int32_t N, double Fraction);
  std::int32_t Length() const { return n_; }
  // Writes the tapered Source[0 .. N-1] to Target (which may be Source) and returns the
  // rescaling factor, as CosineTaper does.
  double Apply(const double* Source, double* Target) const;

 private:
  std::int32_t n_ = 0;
  std::int32_t m_ = 0;
  std::vector<double> weights_;  // w_0 .. w_(m-1)
};

// Cosine taper of the real parts of the first N values: mean removed and added back, rescaled to
// the sum of squares of the deviations before; imaginary parts untouched.
void CosineTaperComplex(std::int32_t N, double Fraction, TDynamicVectorComplex& Values);
// Cosine taper of the whole vector; the mean is removed and the sum of squares restored.
void CosineTaperZeroMean(double Fraction, TDynamicVector& Values);
// Cosine taper of the whole vector, scaled back to the sum it had (unchanged when the tapered
// sum is not positive).
void CosineTaperScaleSum(double Fraction, TDynamicVector& Values);
// Cosine taper of the whole vector, shifted back to the sum it had.
void CosineTaperShiftSum(double Fraction, TDynamicVector& Values);
// Linear taper of the first N values about their mean; no rescaling.
void LinearTaper(std::int32_t N, double Fraction, TDynamicVector& Values);
