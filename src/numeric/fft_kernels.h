#pragma once
// The pass kernels of the FFT engine: one radix-R pass over the whole array (see fft_engine.h
// for the index layout). A portable set and, where the processor has it, an AVX2 set with the
// same arithmetic; the set is chosen once at run time.
#include <cstddef>

#include "types/dynamic_arrays.h"

namespace fft_engine::kernels {

// One pass: in [j1][q][k] -> out [j2][j1][k], twiddles tw[j1 * (radix-1) + q-1], all outputs
// multiplied by scale. roots (radix values) and scratch (2 * radix values) serve the generic
// radix only.
using TRunPass = void (*)(int radix, bool inverse, const TComplex* in, TComplex* out,
                          const TComplex* tw, std::size_t mp, std::size_t k, double scale,
                          const TComplex* roots, TComplex* scratch);

// The split steps of the real transforms (see fft_engine.cpp) for the pairs j, h - j with
// 1 <= j <= h/2, w[j] = exp(-2 pi i j / 2h). Forward: z holds the half-length transform and
// becomes the bins, in place, times scale / 2. Inverse: from the bins x to the half-length
// spectrum z (z and x distinct).
using TSplitForward = void (*)(TComplex* z, const TComplex* w, std::size_t h, double scale);
using TSplitInverse = void (*)(const TComplex* x, TComplex* z, const TComplex* w, std::size_t h);

// out[j] = scale * x[j] w[j] for j < n; out may be x or w.
using TMultiply = void (*)(const TComplex* x, const TComplex* w, TComplex* out, std::size_t n,
                           double scale);

struct TKernels {
  TRunPass RunPass = nullptr;
  const char* Name = "";
  TSplitForward SplitForward = nullptr;
  TSplitInverse SplitInverse = nullptr;
  TMultiply Multiply = nullptr;
};

// The portable product, which the AVX2 set uses for its last value.
void MultiplyPortable(const TComplex* x, const TComplex* w, TComplex* out, std::size_t n,
                      double scale);

// The portable split steps, which the AVX2 set uses for its last pairs.
void SplitForwardPortable(TComplex* z, const TComplex* w, std::size_t h, double scale,
                          std::size_t firstJ);
void SplitInversePortable(const TComplex* x, TComplex* z, const TComplex* w, std::size_t h,
                          std::size_t firstJ);

const TKernels& Select();
const TKernels& Portable();
// The AVX2 set, or nullptr when this build or processor has none.
const TKernels* Avx2();
// The AVX-512 set (passes along k in 512-bit registers, the AVX2 set for the rest), or nullptr
// when this build or processor has none.
const TKernels* Avx512();

// The sets as compiled, without the processor check (nullptr when the build has none): their
// files are compiled for those instruction sets, so only the checks above may call them.
const TKernels* Avx2Set();
const TKernels* Avx512Set();

}  // namespace fft_engine::kernels
