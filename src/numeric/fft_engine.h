#pragma once
// The engine behind every transform of complex_fft.h: self-sorting (Stockham) mixed-radix passes.
//
// A length N = P1 P2 ... Pc is transformed in c passes. Pass p, with M' = P1 ... P(p-1),
// P = Pp and K = N / (M' P), reads its input as [j1][q][k] (M' x P x K), multiplies element q
// by w^(j1 q) with w = exp(-2 pi i / (M' P)), takes the P-point DFT over q and writes output
// index j2 to [j2][j1][k] (P x M' x K). After the last pass the values are in natural order.
// Factors of 2 are joined into passes of 4 and 8 where possible (64 and 128: 4 or 8, then 16).
// With such a pass the odd factors come first, in ascending order, and the passes of 2, 4 and 8
// last (the smaller first), for lengths up to 2^16 or with a factor of 7 or more; longer lengths
// of 2, 3 and 5 keep the passes of 4 and 8 first.
//
// A plan holds the pass list and every twiddle, computed once per length in double precision
// (exact angles, not repeated multiplication) and shared read-only between threads.
//
// A length below 2^16 with a prime factor above kLargestDirectRadix, and a longer prime, are
// instead transformed by Bluestein's chirp-z: with w_k = exp(-pi i k^2 / N),
// X_j = w_j sum_k (x_k w_k) conj(w_(j-k)), a circular convolution of length M done with two
// transforms of length M: M >= 2N - 1 made of 2, 3 and 5, or a power of two a few below 2N - 1
// with the few wrapped-around terms added back directly; for long convolutions the length of 2,
// 3 and 5 with the least M x passes from a few below 2N - 1 up to twice that.
//
// In a longer length each such prime P is a pass of its own (the last ones), whose P-point DFTs
// are chirp-z transforms with a convolution of the least length of 2, 3 and 5 from 2P - 1, run
// on blocks of columns held in the caches rather than one chirp-z transform streaming arrays of
// twice the length through memory. Where P - 1 has the factors 2, 3 and 5 only, the pass uses
// Rader's algorithm instead (a long prime of that kind is a plan of this one pass): the DFT of
// the prime P as a circular convolution of length P - 1 of the inputs and the outputs taken in
// the orders of the powers of a primitive root modulo P and of its inverse.
//
// Real series have their own plans: an even length N is transformed as N/2 complex values
// (x_2k + i x_2k+1) followed by a split step. An odd length N = P M with a smallest prime factor
// P up to kLargestDirectRadix (up to kLargestSplitRadix from 2^16 on, where the complex transform
// would be a chirp-z one out of the caches) is split in time into P real series x_(P k + r) of
// length M: they go two at a time into (P - 1) / 2 complex transforms of length M, the last one
// into a real transform of length M (split again in the same way), and one radix-P pass over
// half the bins joins them. Other odd lengths (primes among them) go through the complex
// transform.
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "types/dynamic_arrays.h"

namespace fft_engine {

namespace kernels {
struct TKernels;
}

struct TPlan;

struct TPass {
  int Radix = 0;
  std::size_t Mp = 1;        // product of the earlier factors
  std::size_t K = 1;         // N / (Mp * Radix)
  std::size_t Twiddles = 0;  // offset of this pass's Mp * (Radix - 1) twiddles in the plan
  std::size_t Roots = 0;     // offset of the Radix roots exp(-2 pi i m / Radix) (generic radix)
  // A prime radix above kLargestDirectRadix: the chirp-z plan of length Radix (or, where
  // Radix - 1 has no prime factor above 5, the Rader plan), whose convolution serves blocks of
  // the pass's Mp * K columns at once. Its twiddles are the products of the pass's twiddles and
  // the chirp, exp(-pi i (2 j1 q + Mp q^2) / (Mp Radix)), or the pass's twiddles of the inputs
  // q = g^s in the order of s (Rader).
  std::shared_ptr<const TPlan> Chirp;
};

// Prime factors up to this one get a direct pass; a larger one makes the plan a chirp-z plan.
constexpr std::size_t kLargestDirectRadix = 61;
// Odd real lengths whose smallest prime factor is up to this one are split in time (see above).
constexpr std::size_t kLargestSplitRadix = 127;

struct TPlan {
  std::size_t N = 0;
  std::vector<TPass> Passes;
  std::vector<TComplex> Twiddles;
  std::vector<TComplex> Roots;
  int LargestGenericRadix = 0;
  // Chirp-z plans only: the length-M convolution plan, w_k (k < N) and the transform of the
  // circular sequence conj(w_|m|) scaled by 1/M.
  std::shared_ptr<const TPlan> Convolution;
  std::vector<TComplex> Chirp;
  std::vector<TComplex> ChirpSpectrum;
  // Rader plans of a prime N (passes only): with g a primitive root modulo N, the convolution of
  // length N - 1, RaderIn[s] = g^s mod N, RaderOut[s] = g^-s mod N, and in ChirpSpectrum the
  // transform of exp(-2 pi i g^-s / N) scaled by 1 / (N - 1).
  std::vector<std::size_t> RaderIn, RaderOut;
};

// The plan of length n (n >= 1), from the cache or made and cached.
std::shared_ptr<const TPlan> GetPlan(std::size_t n);

// The smallest length M >= n whose prime factors are 2, 3 and 5.
std::size_t NextSmoothLength(std::size_t n);

struct TRealPlan {
  std::size_t N = 0;
  std::shared_ptr<const TPlan> Complex;  // of N / 2 (even N), M (odd N split) or N (odd N)
  std::vector<TComplex> Split;           // exp(-2 pi i j / N), j = 0 .. N/4 (even N)
  // Odd N split as P x M (Radix P > 0): the real plan of M, the twiddles exp(-2 pi i j r / N)
  // at [j (P - 1) + r - 1] for j = 0 .. (M - 1) / 2, r = 1 .. P - 1, and cos, sin of
  // 2 pi t r / P at [(t - 1) H + r - 1] for t, r = 1 .. H = (P - 1) / 2.
  std::size_t Radix = 0;
  std::size_t M = 0;
  std::shared_ptr<const TRealPlan> Sub;
  std::vector<TComplex> OddTwiddles;
  std::vector<double> RootCos, RootSin;
};

// The real-series plan of length n (n >= 1), cached like the complex plans.
std::shared_ptr<const TRealPlan> GetRealPlan(std::size_t n);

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

// Forward transform of n = plan.N real values: out[j] = scale * sum_k in[k] exp(-2 pi i j k / n)
// for j = 0 .. n/2 (n/2 + 1 values). in and out may not overlap. Returns false when cancel was
// set before a pass.
bool ExecuteRealForward(const TRealPlan& plan, const double* in, TComplex* out, double scale,
                        TCancelFlag cancel = {});

// The forward transforms of two real series of n = plan.N values: for odd n (which has no
// half-length transform) one complex transform of in1 + i in2 and the separation of its
// Hermitian and anti-Hermitian parts, for even n two calls of ExecuteRealForward. Inputs and
// outputs may not overlap.
bool ExecuteRealForwardPair(const TRealPlan& plan, const double* in1, const double* in2,
                            TComplex* out1, TComplex* out2, double scale, TCancelFlag cancel = {});

// Inverse transform to n = plan.N real values of the Hermitian spectrum whose bins 0 .. n/2 are
// in (n/2 + 1 values, bin n - j being conj(in[j])): out[k] = scale * sum over all n bins of
// X_j exp(+2 pi i j k / n). The imaginary parts of bin 0 and, for even n, bin n/2 are not used,
// which equals taking the real part of the complex inverse. in and out may not overlap.
bool ExecuteRealInverse(const TRealPlan& plan, const TComplex* in, double* out, double scale,
                        TCancelFlag cancel = {});

// A scratch buffer of at least n values owned by the calling thread, kept for later calls.
// Slots 0 and 1 are for callers of the engine; the engine itself uses slots 2 to 7 and never
// the callers' slots, so a caller's scratch may be passed as in, out or work.
TComplex* ThreadScratch(int slot, std::size_t n);

}  // namespace fft_engine
