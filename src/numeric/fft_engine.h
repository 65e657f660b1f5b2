#pragma once
// The engine behind every transform of complex_fft.h: self-sorting (Stockham) mixed-radix passes.
//
// A length N = P1 P2 ... Pc is transformed in c passes. Pass p, with M' = P1 ... P(p-1),
// P = Pp and K = N / (M' P), reads its input as [j1][q][k] (M' x P x K), multiplies element q
// by w^(j1 q) with w = exp(-2 pi i / (M' P)), takes the P-point DFT over q and writes output
// index j2 to [j2][j1][k] (P x M' x K). After the last pass the values are in natural order.
// Factors of 2 are joined into passes of 4 and 8 where possible.
//
// A plan holds the pass list and every twiddle, computed once per length in double precision
// (exact angles, not repeated multiplication) and shared read-only between threads.
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "types/dynamic_arrays.h"

namespace fft_engine {

namespace kernels {
struct TKernels;
}

struct TPass {
  int Radix = 0;
  std::size_t Mp = 1;        // product of the earlier factors
  std::size_t K = 1;         // N / (Mp * Radix)
  std::size_t Twiddles = 0;  // offset of this pass's Mp * (Radix - 1) twiddles in the plan
  std::size_t Roots = 0;     // offset of the Radix roots exp(-2 pi i m / Radix) (generic radix)
};

struct TPlan {
  std::size_t N = 0;
  std::vector<TPass> Passes;
  std::vector<TComplex> Twiddles;
  std::vector<TComplex> Roots;
  int LargestGenericRadix = 0;
};

// The plan of length n (n >= 1), from the cache or made and cached.
std::shared_ptr<const TPlan> GetPlan(std::size_t n);

// A caller's stop request: a plain flag of the calling thread or an atomic one set by another.
struct TCancelFlag {
  const bool* Plain = nullptr;
  const std::atomic<bool>* Shared = nullptr;
  bool Set() const {
    return (Plain && *Plain) || (Shared && Shared->load(std::memory_order_relaxed));
  }
};

// Transforms n = plan.N values from in to out; work is scratch of n values. out and work must be
// distinct; in may be out or work. Inverse selects exp(+...) instead of exp(-...). Every value
// is multiplied by scale. kernelSet overrides the pass kernels chosen for the processor.
// Returns false (out unfinished) when cancel was set before a pass.
bool Execute(const TPlan& plan, const TComplex* in, TComplex* out, TComplex* work, bool inverse,
             double scale, TCancelFlag cancel = {}, const kernels::TKernels* kernelSet = nullptr);

// A scratch buffer of at least n values owned by the calling thread, kept for later calls.
// Slot 0 and 1 are distinct buffers.
TComplex* ThreadScratch(int slot, std::size_t n);

}  // namespace fft_engine
