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

struct TKernels {
  TRunPass RunPass = nullptr;
  const char* Name = "";
};

const TKernels& Select();
const TKernels& Portable();
// The AVX2 set, or nullptr when this build or processor has none.
const TKernels* Avx2();

}  // namespace fft_engine::kernels
