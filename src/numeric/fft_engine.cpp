#include "numeric/fft_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <numbers>
#include <unordered_map>

#include "numeric/fft_kernels.h"
#include "types/errors.h"

namespace fft_engine {

namespace {

// exp(-2 pi i r / m) for 0 <= r < m, reduced to the first octant so that the value is
// correctly rounded to within an ulp or two whatever the length.
TComplex Root(std::size_t r, std::size_t m) {
  r %= m;
  // Work on 8 r / m in [0, 8): octant index and remainder, in exact integer arithmetic.
  const std::size_t r8 = 8 * r;
  const std::size_t octant = r8 / m;
  const std::size_t rem = r8 % m;
  // Angle within the octant; odd octants measure from the octant's far end.
  const bool odd = (octant & 1) != 0;
  const double frac = static_cast<double>(odd ? m - rem : rem) / static_cast<double>(m);
  const double a = frac * (std::numbers::pi / 4.0);
  double c = std::cos(a);
  double s = std::sin(a);
  // (c, s) is cos/sin of the angle theta within [0, pi/4]; map to the full angle
  // phi = octant * pi/4 + (odd ? pi/4 - theta : theta).
  double cr = 0.0, sr = 0.0;
  switch (octant) {
    case 0:
      cr = c;
      sr = s;
      break;
    case 1:
      cr = s;
      sr = c;
      break;
    case 2:
      cr = -s;
      sr = c;
      break;
    case 3:
      cr = -c;
      sr = s;
      break;
    case 4:
      cr = -c;
      sr = -s;
      break;
    case 5:
      cr = -s;
      sr = -c;
      break;
    case 6:
      cr = s;
      sr = -c;
      break;
    default:
      cr = c;
      sr = -s;
      break;
  }
  return TComplex{cr, -sr};
}

std::vector<int> ChooseRadices(std::size_t n) {
  std::vector<int> primes;
  std::size_t m = n;
  for (std::size_t p = 2; p * p <= m; ++p) {
    while (m % p == 0) {
      primes.push_back(static_cast<int>(p));
      m /= p;
    }
  }
  if (m > 1) primes.push_back(static_cast<int>(m));
  std::size_t twos = 0;
  std::vector<int> odd;
  for (int p : primes) {
    if (p == 2) {
      ++twos;
    } else {
      odd.push_back(p);
    }
  }
  std::vector<int> radices;
  // 64 and 128 in two passes, the last of 16: a short transform costs little more than its
  // loads and stores, and a pass fewer saves a third of them. (From 256 on a pass of 16, with
  // its 16 streams and its twiddles beyond the registers, costs more than the pass it saves.)
  if (odd.empty() && (twos == 6 || twos == 7)) return {1 << (twos - 4), 16};
  // Passes of 8 and 4 take the factors of two (a lone factor 2 joins a 4 when it can).
  std::size_t eights = twos / 3;
  std::size_t rest = twos % 3;
  std::vector<int> twoRadices;
  for (std::size_t i = 0; i < eights; ++i) twoRadices.push_back(8);
  if (rest == 2) twoRadices.push_back(4);
  if (rest == 1) {
    if (eights > 0) {
      twoRadices.pop_back();
      twoRadices.push_back(4);
      twoRadices.push_back(4);
    } else {
      twoRadices.push_back(2);
    }
  }
  std::reverse(twoRadices.begin(), twoRadices.end());  // the small radices first
  // With a pass of 4 or 8 the odd factors go first and the powers of two last: the odd passes
  // then have a K that is a multiple of 4 (whole vector registers along k), and the last pass
  // (K = 1), which gathers its inputs across j1, is one of the cheap butterflies of 4 or 8 (its
  // inputs loaded whole where mp is a multiple of 4) rather than a large odd radix. That pays
  // while the array stays in the caches, or with a direct pass of 7 or more; a long length of
  // 3 and 5 only (most chirp-z convolutions) streams memory either way and keeps the passes of
  // 4 and 8 first.
  constexpr std::size_t kOddFirstLength = std::size_t{1} << 16;
  if (twos >= 2 && (n <= kOddFirstLength || (!odd.empty() && odd.back() > 5))) {
    radices = odd;
    radices.insert(radices.end(), twoRadices.begin(), twoRadices.end());
    return radices;
  }
  radices = twoRadices;
  radices.insert(radices.end(), odd.begin(), odd.end());
  return radices;
}

std::size_t LargestPrimeFactor(std::size_t n) {
  std::size_t largest = 1;
  for (std::size_t p = 2; p * p <= n; ++p) {
    while (n % p == 0) {
      largest = p;
      n /= p;
    }
  }
  return n > 1 ? std::max(largest, n) : largest;
}

// Wrapped-around lags a chirp-z convolution may have (see ChirpLength).
constexpr std::size_t kMaxWrappedLags = 64;

// The chirp-z convolution length for n: the lags j - k of the convolution run from 1 - n to
// n - 1, 2n - 1 values, so a circular length M >= 2n - 1 holds each on its own. The smallest such M
// of factors 2, 3 and 5 is taken, unless a power of two lies a few (at most kMaxWrappedLags)
// below 2n - 1: there the negative lags -r with r > M - n fall on the positive lags M - r, which
// affects only the outputs j < 2n - 1 - M, and ExecuteChirp adds those few terms back directly.
//
// A long convolution (from kCostedChirpLength on) is memory-bound: each pass streams the whole
// array through the caches, so its cost goes with the length times the number of passes. There
// the length of least M x passes is taken among all lengths of factors 2, 3 and 5 from
// 2n - 1 - kMaxWrappedLags (at least n) to 2 (2n - 1), e.g. 2^21 (7 passes) rather than
// 2025000 = 2^3 3^4 5^5 (10 passes) for n = 1000001.
constexpr std::size_t kCostedChirpLength = std::size_t{1} << 16;

std::size_t ChirpLength(std::size_t n) {
  const std::size_t full = 2 * n - 1;
  std::size_t p = 1;
  while (p < full) p *= 2;
  const std::size_t below = p / 2;
  const std::size_t first =
      (below >= n && below + kMaxWrappedLags >= full) ? below : NextSmoothLength(full);
  if (first < kCostedChirpLength) return first;
  const auto cost = [](std::size_t m) { return static_cast<double>(m) * ChooseRadices(m).size(); };
  std::size_t best = first;
  double bestCost = cost(first);
  const std::size_t lo = std::max(n, full - std::min(full, kMaxWrappedLags));
  const std::size_t hi = 2 * full;
  for (std::size_t p5 = 1; p5 < hi; p5 *= 5) {
    for (std::size_t p35 = p5; p35 < hi; p35 *= 3) {
      for (std::size_t m = p35; m < hi; m *= 2) {
        if (m < lo) continue;
        const double c = cost(m);
        if (c < bestCost || (c == bestCost && m < best)) {
          best = m;
          bestCost = c;
        }
      }
    }
  }
  return best;
}

// The shortest length with a prime factor above kLargestDirectRadix (and another factor) whose
// plan has chirp-z passes rather than being one chirp-z transform: below it that transform's
// arrays stay in the caches.
constexpr std::size_t kMinChirpPassLength = std::size_t{1} << 16;

// The chirp-z plan of plan.N with a convolution of length m.
void MakeChirpPlan(TPlan& plan, std::size_t m) {
  const std::size_t n = plan.N;
  plan.Convolution = GetPlan(m);
  // w_k = exp(-pi i k^2 / n) = Root(k^2 mod 2n, 2n), with k^2 mod 2n kept exact by adding 2k - 1.
  plan.Chirp.resize(n);
  const std::size_t twoN = 2 * n;
  std::size_t sq = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0) sq = (sq + 2 * k - 1) % twoN;
    plan.Chirp[k] = Root(sq, twoN);
  }
  // conj(w) at the lags 0 .. n - 1 and, where they do not meet those, at 1 - n .. -1
  // (conj(w_-r) = conj(w_r)).
  std::vector<TComplex> b(m, TComplex{0.0, 0.0}), work(m);
  for (std::size_t k = 0; k < n; ++k) {
    const TComplex c{plan.Chirp[k].re, -plan.Chirp[k].im};
    b[k] = c;
    if (k > 0 && m - k >= n) b[m - k] = c;
  }
  plan.ChirpSpectrum.resize(m);
  Execute(*plan.Convolution, b.data(), plan.ChirpSpectrum.data(), work.data(), false,
          1.0 / static_cast<double>(m));
}

// The Rader plan of a prime p whose p - 1 has the factors 2, 3 and 5 only (see TPlan).
std::shared_ptr<const TPlan> MakeRaderPlan(std::size_t p) {
  auto plan = std::make_shared<TPlan>();
  plan->N = p;
  const std::size_t m = p - 1;
  // The least primitive root: g^(m / f) != 1 for each prime f of m.
  const auto mulMod = [p](std::size_t a, std::size_t b) {
    return static_cast<std::size_t>(static_cast<unsigned __int128>(a) * b % p);
  };
  const auto power = [&](std::size_t b, std::size_t e) {
    std::size_t r = 1;
    for (b %= p; e > 0; e >>= 1, b = mulMod(b, b)) {
      if (e & 1) r = mulMod(r, b);
    }
    return r;
  };
  std::size_t g = 2;
  for (;; ++g) {
    bool primitive = true;
    for (std::size_t f : {2u, 3u, 5u}) {
      if (m % f == 0 && power(g, m / f) == 1) primitive = false;
    }
    if (primitive) break;
  }
  plan->RaderIn.resize(m);
  plan->RaderOut.resize(m);
  const std::size_t gInv = power(g, m - 1);
  std::size_t up = 1, down = 1;
  for (std::size_t s = 0; s < m; ++s) {
    plan->RaderIn[s] = up;
    plan->RaderOut[s] = down;
    up = mulMod(up, g);
    down = mulMod(down, gInv);
  }
  plan->Convolution = GetPlan(m);
  std::vector<TComplex> b(m), work(m);
  for (std::size_t s = 0; s < m; ++s) b[s] = Root(plan->RaderOut[s], p);
  plan->ChirpSpectrum.resize(m);
  Execute(*plan->Convolution, b.data(), plan->ChirpSpectrum.data(), work.data(), false,
          1.0 / static_cast<double>(m));
  return plan;
}

std::shared_ptr<const TPlan> MakePlan(std::size_t n) {
  auto plan = std::make_shared<TPlan>();
  plan->N = n;
  if (n <= 1) return plan;
  const std::size_t largest = LargestPrimeFactor(n);
  // A long prime whose n - 1 has the factors 2, 3 and 5 only is one Rader pass.
  const bool rader = largest == n && LargestPrimeFactor(n - 1) <= 5;
  if (largest > kLargestDirectRadix && (n < kMinChirpPassLength || (largest == n && !rader))) {
    MakeChirpPlan(*plan, ChirpLength(n));
    return plan;
  }
  // The large primes come last (ChooseRadices sorts the odd ones), each a chirp-z or Rader pass.
  const std::vector<int> radices = ChooseRadices(n);
  std::size_t mp = 1;
  std::size_t twiddleCount = 0;
  for (int r : radices) {
    twiddleCount += mp * static_cast<std::size_t>(r - 1);
    mp *= static_cast<std::size_t>(r);
  }
  plan->Twiddles.reserve(twiddleCount);
  mp = 1;
  for (int r : radices) {
    TPass pass;
    pass.Radix = r;
    pass.Mp = mp;
    const std::size_t m = mp * static_cast<std::size_t>(r);
    pass.K = n / m;
    pass.Twiddles = plan->Twiddles.size();
    if (static_cast<std::size_t>(r) > kLargestDirectRadix &&
        LargestPrimeFactor(static_cast<std::size_t>(r) - 1) <= 5) {
      pass.Chirp = MakeRaderPlan(static_cast<std::size_t>(r));
      const std::vector<std::size_t>& gs = pass.Chirp->RaderIn;
      for (std::size_t j1 = 0; j1 < mp; ++j1) {
        for (std::size_t s = 0; s + 1 < static_cast<std::size_t>(r); ++s) {
          plan->Twiddles.push_back(Root(j1 * gs[s], m));
        }
      }
      plan->Passes.push_back(pass);
      mp = m;
      continue;
    }
    if (static_cast<std::size_t>(r) > kLargestDirectRadix) {
      // The pass's own chirp-z plan: its convolutions run on blocks held in the caches, where
      // the shortest length of 2, 3 and 5 is the fastest.
      auto chirp = std::make_shared<TPlan>();
      chirp->N = static_cast<std::size_t>(r);
      MakeChirpPlan(*chirp, NextSmoothLength(2 * chirp->N - 1));
      pass.Chirp = std::move(chirp);
      // exp(-2 pi i (2 j1 q + Mp q^2) / (2 Mp r)), the numerator kept exact modulo 2 Mp r.
      const std::size_t twoM = 2 * m;
      for (std::size_t j1 = 0; j1 < mp; ++j1) {
        for (std::size_t q = 1; q < static_cast<std::size_t>(r); ++q) {
          const auto sq = static_cast<unsigned __int128>(mp) * q * q;
          const std::size_t e = (2 * j1 * q + static_cast<std::size_t>(sq % twoM)) % twoM;
          plan->Twiddles.push_back(Root(e, twoM));
        }
      }
      plan->Passes.push_back(pass);
      mp = m;
      continue;
    }
    for (std::size_t j1 = 0; j1 < mp; ++j1) {
      for (int q = 1; q < r; ++q)
        plan->Twiddles.push_back(Root(j1 * static_cast<std::size_t>(q), m));
    }
    if (r != 2 && r != 3 && r != 4 && r != 5 && r != 8 && r != 16) {
      pass.Roots = plan->Roots.size();
      for (int q = 0; q < r; ++q) {
        plan->Roots.push_back(Root(static_cast<std::size_t>(q), static_cast<std::size_t>(r)));
      }
      plan->LargestGenericRadix = std::max(plan->LargestGenericRadix, r);
    }
    plan->Passes.push_back(pass);
    mp = m;
  }
  return plan;
}

// The smallest prime factor of an odd n > 1 (n itself for a prime).
std::size_t SmallestOddPrimeFactor(std::size_t n) {
  for (std::size_t p = 3; p * p <= n; p += 2) {
    if (n % p == 0) return p;
  }
  return n;
}

// The shortest odd real length split with a radix above kLargestDirectRadix.
constexpr std::size_t kMinLargeSplitLength = std::size_t{1} << 16;

std::shared_ptr<const TRealPlan> MakeRealPlan(std::size_t n) {
  auto plan = std::make_shared<TRealPlan>();
  plan->N = n;
  if (n % 2 == 1) {
    const std::size_t p = n > 1 ? SmallestOddPrimeFactor(n) : 1;
    // A radix above the direct ones makes the join dearer than the complex transform's doubled
    // work while that transform is a chirp-z held in the caches.
    const bool split = p < n && (p <= kLargestDirectRadix ||
                                 (p <= kLargestSplitRadix && n >= kMinLargeSplitLength));
    if (!split) {
      plan->Complex = GetPlan(n);
      return plan;
    }
    const std::size_t m = n / p;
    plan->Radix = p;
    plan->M = m;
    plan->Complex = GetPlan(m);
    plan->Sub = GetRealPlan(m);
    const std::size_t h = (m - 1) / 2;
    plan->OddTwiddles.reserve((h + 1) * (p - 1));
    for (std::size_t j = 0; j <= h; ++j) {
      for (std::size_t r = 1; r < p; ++r) plan->OddTwiddles.push_back(Root(j * r, n));
    }
    const std::size_t hp = (p - 1) / 2;
    for (std::size_t t = 1; t <= hp; ++t) {
      for (std::size_t r = 1; r <= hp; ++r) {
        const TComplex w = Root(t * r, p);
        plan->RootCos.push_back(w.re);
        plan->RootSin.push_back(-w.im);
      }
    }
    return plan;
  }
  plan->Complex = GetPlan(n / 2);
  plan->Split.resize(n / 4 + 1);
  for (std::size_t j = 0; j <= n / 4; ++j) plan->Split[j] = Root(j, n);
  return plan;
}

// The chirp-z sub-plan is counted with the plan that made it.
std::size_t PlanBytes(const TPlan& p) {
  std::size_t bytes =
      (p.Twiddles.size() + p.Roots.size() + p.Chirp.size() + p.ChirpSpectrum.size()) *
          sizeof(TComplex) +
      sizeof(TPlan);
  for (const TPass& pass : p.Passes) {
    if (pass.Chirp) {
      bytes += PlanBytes(*pass.Chirp) +
               (pass.Chirp->RaderIn.size() + pass.Chirp->RaderOut.size()) * sizeof(std::size_t);
    }
  }
  return bytes;
}
std::size_t PlanBytes(const TRealPlan& p) {
  return (p.Split.size() + p.OddTwiddles.size()) * sizeof(TComplex) + sizeof(TRealPlan);
}

template <typename Plan>
struct TPlanCache {
  std::mutex Lock;
  std::unordered_map<std::size_t, std::shared_ptr<const Plan>> Plans;
  std::size_t Bytes = 0;
};

// Plans beyond this total are dropped from the shared cache (callers holding one keep it).
constexpr std::size_t kMaxCachedBytes = std::size_t{512} << 20;

// The plan of length n from the calling thread's recent plans, the shared cache, or made.
// The lock is held only for the look-up and the insertion, never while a plan is made or used.
template <typename Plan, typename Make>
std::shared_ptr<const Plan> CachedPlan(std::size_t n, Make make) {
  static TPlanCache<Plan> cache;
  // A few recent plans per thread avoid the lock on repeated calls of the same length.
  constexpr int kLocal = 4;
  thread_local std::shared_ptr<const Plan> recent[kLocal];
  thread_local int next = 0;
  for (const auto& p : recent) {
    if (p && p->N == n) return p;
  }
  std::shared_ptr<const Plan> plan;
  {
    std::lock_guard<std::mutex> guard(cache.Lock);
    auto it = cache.Plans.find(n);
    if (it != cache.Plans.end()) plan = it->second;
  }
  if (!plan) {
    plan = make(n);  // outside the lock: large plans take a while
    std::lock_guard<std::mutex> guard(cache.Lock);
    auto [it, inserted] = cache.Plans.emplace(n, plan);
    if (inserted) {
      cache.Bytes += PlanBytes(*plan);
      if (cache.Bytes > kMaxCachedBytes) {
        cache.Plans.clear();
        cache.Plans.emplace(n, plan);
        cache.Bytes = PlanBytes(*plan);
      }
    } else {
      plan = it->second;
    }
  }
  recent[next] = plan;
  next = (next + 1) % kLocal;
  return plan;
}

inline TComplex Mul(TComplex a, TComplex b) {
  return TComplex{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline TComplex Conj(TComplex a) { return TComplex{a.re, -a.im}; }

// Bluestein's chirp-z transform of plan.N values (see fft_engine.h). The inverse direction is
// the conjugate of the forward transform of the conjugate input.
bool ExecuteChirp(const TPlan& plan, const TComplex* in, TComplex* out, bool inverse, double scale,
                  TCancelFlag cancel, const kernels::TKernels* kernelSet) {
  const std::size_t n = plan.N;
  const TPlan& conv = *plan.Convolution;
  const std::size_t m = conv.N;
  // a holds the chirped input followed by zeros; it is only read by the transforms, so its zeros
  // stay for the next call of the same lengths on this thread.
  TComplex* a = ThreadScratch(3, m);
  TComplex* y = ThreadScratch(4, m);
  TComplex* work = ThreadScratch(7, m);
  thread_local const TComplex* zeroedBuffer = nullptr;
  thread_local std::size_t zeroedFrom = 0, zeroedTo = 0;
  if (zeroedBuffer != a || zeroedFrom > n || zeroedTo < m) {
    std::fill(a + n, a + m, TComplex{0.0, 0.0});
    zeroedBuffer = a;
    zeroedFrom = n;
    zeroedTo = m;
  }
  const TComplex* w = plan.Chirp.data();
  const kernels::TKernels& ks = kernelSet ? *kernelSet : kernels::Select();
  if (inverse) {
    for (std::size_t k = 0; k < n; ++k) a[k] = Mul(Conj(in[k]), w[k]);
  } else {
    ks.Multiply(in, w, a, n, 1.0);
  }
  // The values below n hold the input now.
  zeroedFrom = std::max(zeroedFrom, n);
  if (!Execute(conv, a, y, work, false, 1.0, cancel, kernelSet)) return false;
  const TComplex* b = plan.ChirpSpectrum.data();
  ks.Multiply(y, b, y, m, 1.0);
  if (!Execute(conv, y, y, work, true, 1.0, cancel, kernelSet)) return false;
  // A length below 2n - 1: output j < 2n - 1 - m took conj(w_(m-r)) for conj(w_r) at the lags
  // -r, m - n < r <= n - 1 - j (input k = j + r); the difference is added here.
  for (std::size_t j = 0; j + m + 1 < 2 * n; ++j) {
    TComplex sum{0.0, 0.0};
    for (std::size_t r = m - n + 1; j + r < n; ++r) {
      const TComplex d{w[r].re - w[m - r].re, w[m - r].im - w[r].im};  // conj(w_r) - conj(w_m-r)
      const TComplex t = Mul(a[j + r], d);
      sum.re += t.re;
      sum.im += t.im;
    }
    y[j].re += sum.re;
    y[j].im += sum.im;
  }
  if (inverse) {
    for (std::size_t j = 0; j < n; ++j) {
      const TComplex v = Mul(y[j], w[j]);
      out[j] = TComplex{v.re * scale, -v.im * scale};
    }
  } else {
    ks.Multiply(y, w, out, n, scale);
  }
  return true;
}

TComplex* Grow(std::vector<TComplex>& v, std::size_t n) {
  if (v.size() < n) {
    v.clear();
    v.shrink_to_fit();
    v.resize(n);
  }
  return v.data();
}

double* Grow(std::vector<double>& v, std::size_t n) {
  if (v.size() < n) {
    v.clear();
    v.shrink_to_fit();
    v.resize(n);
  }
  return v.data();
}

// The passes of a plan of 2, 3, 4, 5 and 8 over B transforms at once, value b of transform t at
// t * B + b (each pass's K times B): from src into b1, b2, b1, ... (b2 may be src, not b1);
// returns the buffer holding the result.
TComplex* ExecuteBatched(const TPlan& plan, const TComplex* src, TComplex* b1, TComplex* b2,
                         std::size_t batch, bool inverse, const kernels::TKernels& ks) {
  TComplex* dest = b1;
  TComplex* other = b2;
  for (const TPass& pass : plan.Passes) {
    ks.RunPass(pass.Radix, inverse, src, dest, plan.Twiddles.data() + pass.Twiddles, pass.Mp,
               pass.K * batch, 1.0, plan.Roots.data() + pass.Roots, nullptr);
    src = dest;
    std::swap(dest, other);
  }
  return other;
}

// Buffers of the chirp-z passes, owned by the calling thread.
struct TChirpPassScratch {
  std::vector<TComplex> A, Y, W;
};

// Values of one block of a chirp-z pass's convolutions (columns times the convolution length).
constexpr std::size_t kChirpBlockValues = std::size_t{1} << 14;

// The columns of a large-prime pass transformed together, for a convolution of length m: as many
// as fill kChirpBlockValues (a multiple of 4 from 8 on, for the vector kernels), at least one.
std::size_t BlockColumns(std::size_t m, std::size_t cols) {
  std::size_t batch = std::max<std::size_t>(1, kChirpBlockValues / m);
  if (batch >= 8) batch -= batch % 4;
  return std::min(batch, cols);
}

// Each of the batch interleaved transforms of length m in z ([q][b]) times spectrum[q].
void MultiplyBySpectrum(TComplex* z, const TComplex* spectrum, std::size_t m, std::size_t batch,
                        const kernels::TKernels& ks) {
  if (batch == 1) {
    ks.Multiply(z, spectrum, z, m, 1.0);
    return;
  }
  for (std::size_t q = 0; q < m; ++q) {
    const TComplex s = spectrum[q];
    TComplex* row = z + q * batch;
    for (std::size_t b = 0; b < batch; ++b) row[b] = Mul(row[b], s);
  }
}

// A pass of a prime radix P above the direct ones (see TPass): the P-point DFT of each column
// (j1, k) of in [j1][q][k] times the pass's twiddles, by Bluestein's chirp-z (as ExecuteChirp,
// with a convolution of at least 2 P - 1, so that no lag wraps around), for a block of B columns c
// = j1 K + k at once: their chirped values at [q][b], the convolutions as B interleaved transforms,
// the outputs of j2 a run out[j2 Mp K + c]. The inverse is the conjugate of the forward DFT of the
// conjugate input.
void RunChirpPass(const TPass& pass, const TComplex* passTw, const TComplex* in, TComplex* out,
                  bool inverse, double scale, const kernels::TKernels& ks) {
  const TPlan& cp = *pass.Chirp;
  const TPlan& conv = *cp.Convolution;
  const std::size_t p = static_cast<std::size_t>(pass.Radix);
  const std::size_t m = conv.N;
  const std::size_t kk = pass.K;
  const std::size_t cols = pass.Mp * kk;
  const std::size_t batch = BlockColumns(m, cols);
  thread_local TChirpPassScratch scratch;
  TComplex* a = Grow(scratch.A, m * batch);
  TComplex* y = Grow(scratch.Y, m * batch);
  // One column to a block (a long convolution): a serves as the transforms' second buffer, so
  // that two arrays rather than three pass through the caches, and gets its zeros again.
  const bool lone = batch == 1;
  TComplex* work = lone ? a : Grow(scratch.W, m * batch);
  // The convolution's zeros; the transforms do not write a.
  std::fill(a + p * batch, a + m * batch, TComplex{0.0, 0.0});
  const TComplex* w = cp.Chirp.data();
  const TComplex* spectrum = cp.ChirpSpectrum.data();
  for (std::size_t c0 = 0; c0 < cols; c0 += batch) {
    const std::size_t nb = std::min(batch, cols - c0);
    if (lone && c0 > 0) std::fill(a + p, a + m, TComplex{0.0, 0.0});
    // a[q][b] = x_q f(j1, q), conj(x_q) f(j1, q) for the inverse, f(j1, 0) = 1.
    for (std::size_t b = 0; b < nb; ++b) {
      const std::size_t c = c0 + b, j1 = c / kk, k = c % kk;
      const TComplex* x = in + j1 * p * kk + k;
      const TComplex* f = passTw + j1 * (p - 1) - 1;
      a[b] = inverse ? Conj(x[0]) : x[0];
      if (batch == 1 && kk == 1 && !inverse) {
        ks.Multiply(x + 1, f + 1, a + 1, p - 1, 1.0);
      } else if (inverse) {
        for (std::size_t q = 1; q < p; ++q) a[q * batch + b] = Mul(Conj(x[q * kk]), f[q]);
      } else {
        for (std::size_t q = 1; q < p; ++q) a[q * batch + b] = Mul(x[q * kk], f[q]);
      }
    }
    TComplex* z = ExecuteBatched(conv, a, y, work, batch, false, ks);
    MultiplyBySpectrum(z, spectrum, m, batch, ks);
    z = ExecuteBatched(conv, z, z == y ? work : y, z, batch, true, ks);  // work may be a
    if (batch == 1 && !inverse) {
      ks.Multiply(z, w, z, p, scale);
      for (std::size_t j = 0; j < p; ++j) out[j * cols + c0] = z[j];
      continue;
    }
    for (std::size_t j = 0; j < p; ++j) {
      const TComplex wj{w[j].re * scale, w[j].im * scale};
      const TComplex* row = z + j * batch;
      TComplex* dst = out + j * cols + c0;
      if (inverse) {
        for (std::size_t b = 0; b < nb; ++b) dst[b] = Conj(Mul(row[b], wj));
      } else {
        for (std::size_t b = 0; b < nb; ++b) dst[b] = Mul(row[b], wj);
      }
    }
  }
}

// A pass of a prime radix P above the direct ones whose P - 1 has the factors 2, 3 and 5 only
// (see TPass), by Rader's algorithm: with the inputs v_q of a column times the pass's twiddles,
// a_s = v_(g^s) and b_s = exp(-2 pi i g^-s / P), X_(g^-s) = v_0 + (a * b)_s, the circular
// convolution of length P - 1, and X_0 = v_0 + sum_s a_s, bin 0 of a's transform. Blocks of
// columns as in RunChirpPass; the inverse is the conjugate of the forward DFT of the conjugate.
void RunRaderPass(const TPass& pass, const TComplex* passTw, const TComplex* in, TComplex* out,
                  bool inverse, double scale, const kernels::TKernels& ks) {
  const TPlan& rp = *pass.Chirp;
  const TPlan& conv = *rp.Convolution;
  const std::size_t p = static_cast<std::size_t>(pass.Radix);
  const std::size_t m = p - 1;
  const std::size_t kk = pass.K;
  const std::size_t cols = pass.Mp * kk;
  const std::size_t batch = BlockColumns(m, cols);
  thread_local TChirpPassScratch scratch;
  TComplex* a = Grow(scratch.A, m * batch);
  TComplex* y = Grow(scratch.Y, m * batch);
  TComplex* v0 = Grow(scratch.W, 2 * batch);
  TComplex* sum = v0 + batch;
  const std::size_t* gIn = rp.RaderIn.data();
  const std::size_t* gOut = rp.RaderOut.data();
  const TComplex* spectrum = rp.ChirpSpectrum.data();
  for (std::size_t c0 = 0; c0 < cols; c0 += batch) {
    const std::size_t nb = std::min(batch, cols - c0);
    for (std::size_t b = 0; b < nb; ++b) {
      const std::size_t c = c0 + b, j1 = c / kk, k = c % kk;
      const TComplex* x = in + j1 * p * kk + k;
      const TComplex* f = passTw + j1 * m;
      v0[b] = inverse ? Conj(x[0]) : x[0];
      if (batch == 1 && !inverse) {
        for (std::size_t s = 0; s < m; ++s) a[s] = x[gIn[s] * kk];
        ks.Multiply(a, f, a, m, 1.0);
      } else if (inverse) {
        for (std::size_t s = 0; s < m; ++s) a[s * batch + b] = Mul(Conj(x[gIn[s] * kk]), f[s]);
      } else {
        for (std::size_t s = 0; s < m; ++s) a[s * batch + b] = Mul(x[gIn[s] * kk], f[s]);
      }
    }
    // a is not needed once transformed: it serves as the second buffer.
    TComplex* z = ExecuteBatched(conv, a, y, a, batch, false, ks);
    for (std::size_t b = 0; b < nb; ++b) sum[b] = z[b];
    MultiplyBySpectrum(z, spectrum, m, batch, ks);
    z = ExecuteBatched(conv, z, z == y ? a : y, z, batch, true, ks);
    const double sign = inverse ? -1.0 : 1.0;
    for (std::size_t b = 0; b < nb; ++b) {
      out[c0 + b] = TComplex{(v0[b].re + sum[b].re) * scale, sign * (v0[b].im + sum[b].im) * scale};
    }
    for (std::size_t s = 0; s < m; ++s) {
      const TComplex* row = z + s * batch;
      TComplex* dst = out + gOut[s] * cols + c0;
      for (std::size_t b = 0; b < nb; ++b) {
        dst[b] = TComplex{(v0[b].re + row[b].re) * scale, sign * (v0[b].im + row[b].im) * scale};
      }
    }
  }
}

// Buffers of one level of the odd real split, owned by the calling thread; each level of the
// recursion has its own.
struct TOddScratch {
  std::vector<TComplex> Z, Y, L;
  std::vector<double> R;  // the last series x_(P k + P - 1), contiguous
};
constexpr int kMaxOddDepth = 48;  // each level divides the length by 3 or more

TOddScratch& OddScratch(int depth) {
  thread_local TOddScratch levels[kMaxOddDepth];
  return levels[depth];
}

// Largest (P - 1) / 2 of a split plan.
constexpr std::size_t kMaxHalfRadix = (kLargestSplitRadix - 1) / 2;

// The radix-P join of the forward split: for j = 0 .. (M - 1) / 2, with Y_r the transform of
// x_(P k + r), a_r = Y_r(j) exp(-2 pi i j r / N) and X_(j + M t) = sum_r a_r w^(t r),
// w = exp(-2 pi i / P). The outputs beyond N / 2 are stored as the conjugates of their mirror
// bins. Y_r of the pair q = r / 2 comes from its complex transform Z_q as
// Y_2q(j) = (Z_q(j) + conj Z_q(M - j)) / 2 and Y_2q+1(j) = (Z_q(j) - conj Z_q(M - j)) / 2i.
template <std::size_t PC>
void JoinOddForward(const TRealPlan& plan, const TComplex* z, const TComplex* last, TComplex* out,
                    double scale) {
  const std::size_t p = PC ? PC : plan.Radix;
  const std::size_t hp = (p - 1) / 2;
  const std::size_t m = plan.M;
  const std::size_t h = (m - 1) / 2;
  const TComplex* tw = plan.OddTwiddles.data();
  const double* rc = plan.RootCos.data();
  const double* rs = plan.RootSin.data();
  constexpr std::size_t kA = PC ? PC : kLargestSplitRadix;
  constexpr std::size_t kH = PC ? (PC - 1) / 2 : kMaxHalfRadix;
  for (std::size_t j = 0; j <= h; ++j) {
    const std::size_t jc = j == 0 ? 0 : m - j;
    TComplex a[kA];
    for (std::size_t q = 0; q < hp; ++q) {
      const TComplex u = z[q * m + j], v = z[q * m + jc];
      a[2 * q] = TComplex{0.5 * (u.re + v.re), 0.5 * (u.im - v.im)};
      a[2 * q + 1] = TComplex{0.5 * (u.im + v.im), 0.5 * (v.re - u.re)};
    }
    a[p - 1] = last[j];
    const TComplex* twj = tw + j * (p - 1);
    for (std::size_t r = 1; r < p; ++r) a[r] = Mul(a[r], twj[r - 1]);
    TComplex sum[kH], dif[kH];
    TComplex x0 = a[0];
    for (std::size_t r = 1; r <= hp; ++r) {
      sum[r - 1] = TComplex{a[r].re + a[p - r].re, a[r].im + a[p - r].im};
      dif[r - 1] = TComplex{a[r].re - a[p - r].re, a[r].im - a[p - r].im};
      x0.re += sum[r - 1].re;
      x0.im += sum[r - 1].im;
    }
    out[j] = TComplex{x0.re * scale, x0.im * scale};
    for (std::size_t t = 1; t <= hp; ++t) {
      TComplex A = a[0], B{0.0, 0.0};
      const double* c = rc + (t - 1) * hp;
      const double* s = rs + (t - 1) * hp;
      for (std::size_t r = 0; r < hp; ++r) {
        A.re += sum[r].re * c[r];
        A.im += sum[r].im * c[r];
        B.re += dif[r].re * s[r];
        B.im += dif[r].im * s[r];
      }
      // X_t = A - i B; X_(P - t) = A + i B, stored as its conjugate at N - j - M (P - t).
      out[m * t + j] = TComplex{(A.re + B.im) * scale, (A.im - B.re) * scale};
      if (j > 0) out[m * t - j] = TComplex{(A.re - B.im) * scale, -(A.im + B.re) * scale};
    }
  }
}

// The inverse of the join: from the bins X_(j + M t) (those beyond N / 2 as conjugates of their
// mirrors) y_r(j) = exp(+2 pi i j r / N) sum_t X_(j + M t) w^(-t r) for j = 0 .. (M - 1) / 2; the
// pairs go into z_q(j) = y_2q(j) + i y_2q+1(j) with z_q(M - j) = conj y_2q(j) + i conj y_2q+1(j),
// the last series' bins into last.
template <std::size_t PC>
void SplitOddInverse(const TRealPlan& plan, const TComplex* in, TComplex* z, TComplex* last) {
  const std::size_t p = PC ? PC : plan.Radix;
  const std::size_t hp = (p - 1) / 2;
  const std::size_t m = plan.M;
  const std::size_t h = (m - 1) / 2;
  const TComplex* tw = plan.OddTwiddles.data();
  const double* rc = plan.RootCos.data();
  const double* rs = plan.RootSin.data();
  constexpr std::size_t kA = PC ? PC : kLargestSplitRadix;
  constexpr std::size_t kH = PC ? (PC - 1) / 2 : kMaxHalfRadix;
  for (std::size_t j = 0; j <= h; ++j) {
    TComplex sum[kH], dif[kH];
    const TComplex a0 = j == 0 ? TComplex{in[0].re, 0.0} : in[j];
    TComplex y[kA];
    TComplex y0 = a0;
    for (std::size_t t = 1; t <= hp; ++t) {
      const TComplex u = in[m * t + j];
      // X_(j + M (P - t)) = conj of the bin N - j - M (P - t) = M t - j (M t itself for j = 0).
      const TComplex w = in[m * t - j];
      const TComplex v{w.re, -w.im};
      sum[t - 1] = TComplex{u.re + v.re, u.im + v.im};
      dif[t - 1] = TComplex{u.re - v.re, u.im - v.im};
      y0.re += sum[t - 1].re;
      y0.im += sum[t - 1].im;
    }
    y[0] = y0;
    for (std::size_t r = 1; r <= hp; ++r) {
      TComplex A = a0, B{0.0, 0.0};
      const double* c = rc + (r - 1) * hp;
      const double* s = rs + (r - 1) * hp;
      for (std::size_t t = 0; t < hp; ++t) {
        A.re += sum[t].re * c[t];
        A.im += sum[t].im * c[t];
        B.re += dif[t].re * s[t];
        B.im += dif[t].im * s[t];
      }
      // Y_r = A + i B, Y_(P - r) = A - i B.
      y[r] = TComplex{A.re - B.im, A.im + B.re};
      y[p - r] = TComplex{A.re + B.im, A.im - B.re};
    }
    const TComplex* twj = tw + j * (p - 1);
    for (std::size_t r = 1; r < p; ++r) y[r] = Mul(y[r], Conj(twj[r - 1]));
    for (std::size_t q = 0; q < hp; ++q) {
      const TComplex e = y[2 * q], o = y[2 * q + 1];
      z[q * m + j] = TComplex{e.re - o.im, e.im + o.re};
      if (j > 0) z[q * m + m - j] = TComplex{e.re + o.im, o.re - e.im};
    }
    last[j] = y[p - 1];
  }
}

// Forward transform of the n = plan.N real values in[k * stride] (odd n) into out[0 .. n / 2].
bool ForwardOdd(const TRealPlan& plan, const double* in, std::size_t stride, TComplex* out,
                double scale, TCancelFlag cancel, int depth) {
  const std::size_t n = plan.N;
  if (plan.Radix == 0) {
    const TPlan& cp = *plan.Complex;
    TComplex* z = ThreadScratch(5, n);
    TComplex* y = ThreadScratch(6, n);
    for (std::size_t k = 0; k < n; ++k) z[k] = TComplex{in[k * stride], 0.0};
    if (!Execute(cp, z, y, z, false, scale, cancel)) return false;
    std::memcpy(static_cast<void*>(out), y, (n / 2 + 1) * sizeof(TComplex));
    out[0].im = 0.0;  // the sum of real values
    return true;
  }
  const std::size_t p = plan.Radix, m = plan.M, hp = (p - 1) / 2;
  TOddScratch& s = OddScratch(depth);
  TComplex* z = Grow(s.Z, hp * m);
  TComplex* y = Grow(s.Y, hp * m);
  TComplex* last = Grow(s.L, m / 2 + 1);
  double* lastIn = Grow(s.R, m);
  // The series x_(P k + r) two at a time as complex series of length M; the last one is copied
  // out while its rows are in the cache, so that the deeper levels read it contiguously rather
  // than with ever larger strides.
  for (std::size_t k = 0; k < m; ++k) {
    const double* row = in + p * k * stride;
    for (std::size_t q = 0; q < hp; ++q) {
      z[q * m + k] = TComplex{row[2 * q * stride], row[(2 * q + 1) * stride]};
    }
    lastIn[k] = row[(p - 1) * stride];
  }
  for (std::size_t q = 0; q < hp; ++q) {
    if (!Execute(*plan.Complex, z + q * m, y + q * m, z + q * m, false, 1.0, cancel)) return false;
  }
  if (!ForwardOdd(*plan.Sub, lastIn, 1, last, 1.0, cancel, depth + 1)) return false;
  switch (p) {
    case 3:
      JoinOddForward<3>(plan, y, last, out, scale);
      break;
    case 5:
      JoinOddForward<5>(plan, y, last, out, scale);
      break;
    case 7:
      JoinOddForward<7>(plan, y, last, out, scale);
      break;
    default:
      JoinOddForward<0>(plan, y, last, out, scale);
      break;
  }
  out[0].im = 0.0;
  return true;
}

// Inverse transform of the odd-length Hermitian spectrum in[0 .. n / 2] into out[k * stride].
bool InverseOdd(const TRealPlan& plan, const TComplex* in, double* out, std::size_t stride,
                double scale, TCancelFlag cancel, int depth) {
  const std::size_t n = plan.N;
  if (plan.Radix == 0) {
    const TPlan& cp = *plan.Complex;
    TComplex* z = ThreadScratch(5, n);
    TComplex* y = ThreadScratch(6, n);
    z[0] = TComplex{in[0].re, 0.0};
    for (std::size_t j = 1; 2 * j < n; ++j) {
      z[j] = in[j];
      z[n - j] = Conj(in[j]);
    }
    if (!Execute(cp, z, y, z, true, scale, cancel)) return false;
    for (std::size_t k = 0; k < n; ++k) out[k * stride] = y[k].re;
    return true;
  }
  const std::size_t p = plan.Radix, m = plan.M, hp = (p - 1) / 2;
  TOddScratch& s = OddScratch(depth);
  TComplex* z = Grow(s.Z, hp * m);
  TComplex* y = Grow(s.Y, m);
  TComplex* last = Grow(s.L, m / 2 + 1);
  switch (p) {
    case 3:
      SplitOddInverse<3>(plan, in, z, last);
      break;
    case 5:
      SplitOddInverse<5>(plan, in, z, last);
      break;
    case 7:
      SplitOddInverse<7>(plan, in, z, last);
      break;
    default:
      SplitOddInverse<0>(plan, in, z, last);
      break;
  }
  // Each pair's inverse gives x_(P k + 2q) + i x_(P k + 2q + 1).
  const std::size_t step = p * stride;
  for (std::size_t q = 0; q < hp; ++q) {
    if (!Execute(*plan.Complex, z + q * m, y, z + q * m, true, scale, cancel)) return false;
    double* o = out + 2 * q * stride;
    for (std::size_t k = 0; k < m; ++k) {
      o[k * step] = y[k].re;
      o[k * step + stride] = y[k].im;
    }
  }
  // The last series into a contiguous buffer first (the deeper levels then write with their own
  // stride only), then into its places.
  double* lastOut = Grow(s.R, m);
  if (!InverseOdd(*plan.Sub, last, lastOut, 1, scale, cancel, depth + 1)) return false;
  double* o = out + (p - 1) * stride;
  for (std::size_t k = 0; k < m; ++k) o[k * step] = lastOut[k];
  return true;
}

}  // namespace

std::size_t NextSmoothLength(std::size_t n) {
  if (n <= 1) return 1;
  std::size_t best = 0;
  // Every 2^a 3^b 5^c at or above n, the least of them.
  for (std::size_t p5 = 1;; p5 *= 5) {
    for (std::size_t p35 = p5;; p35 *= 3) {
      std::size_t v = p35;
      while (v < n) v *= 2;
      if (best == 0 || v < best) best = v;
      if (p35 >= n) break;
    }
    if (p5 >= n) break;
  }
  return best;
}

std::shared_ptr<const TPlan> GetPlan(std::size_t n) { return CachedPlan<TPlan>(n, MakePlan); }

std::shared_ptr<const TRealPlan> GetRealPlan(std::size_t n) {
  return CachedPlan<TRealPlan>(n, MakeRealPlan);
}

TComplex* ThreadScratch(int slot, std::size_t n) {
  thread_local std::vector<TComplex> buffers[8];
  std::vector<TComplex>& b = buffers[slot];
  if (b.size() < n) {
    b.clear();
    b.shrink_to_fit();
    b.resize(n);
  }
  return b.data();
}

bool Execute(const TPlan& plan, const TComplex* in, TComplex* out, TComplex* work, bool inverse,
             double scale, TCancelFlag cancel, const kernels::TKernels* kernelSet) {
  const std::size_t n = plan.N;
  if (n == 0) return true;
  if (plan.Convolution) return ExecuteChirp(plan, in, out, inverse, scale, cancel, kernelSet);
  const std::size_t c = plan.Passes.size();
  if (c == 0) {
    if (cancel.Set()) return false;
    out[0] = TComplex{in[0].re * scale, in[0].im * scale};
    return true;
  }
  // Destination of the first pass: the buffer that ends the sequence in out, unless that would
  // overwrite the input while it is read.
  TComplex* dest = (c % 2 == 1) ? out : work;
  if (dest == in) dest = (dest == out) ? work : out;
  TComplex* other = (dest == out) ? work : out;
  const TComplex* src = in;
  TComplex* genericScratch =
      plan.LargestGenericRadix > 0
          ? ThreadScratch(2, 2 * static_cast<std::size_t>(plan.LargestGenericRadix))
          : nullptr;
  const kernels::TKernels& k = kernelSet ? *kernelSet : kernels::Select();
  for (std::size_t p = 0; p < c; ++p) {
    if (cancel.Set()) return false;
    const TPass& pass = plan.Passes[p];
    const bool last = p + 1 == c;
    const double s = (last && dest == out) ? scale : 1.0;
    const TComplex* tw = plan.Twiddles.data() + pass.Twiddles;
    if (pass.Chirp && !pass.Chirp->RaderIn.empty()) {
      RunRaderPass(pass, tw, src, dest, inverse, s, k);
    } else if (pass.Chirp) {
      RunChirpPass(pass, tw, src, dest, inverse, s, k);
    } else {
      k.RunPass(pass.Radix, inverse, src, dest, tw, pass.Mp, pass.K, s,
                plan.Roots.data() + pass.Roots, genericScratch);
    }
    src = dest;
    std::swap(dest, other);
  }
  if (src != out) {
    if (scale == 1.0) {
      std::memcpy(static_cast<void*>(out), src, n * sizeof(TComplex));
    } else {
      for (std::size_t i = 0; i < n; ++i) out[i] = TComplex{src[i].re * scale, src[i].im * scale};
    }
  }
  return true;
}

bool ExecuteRealForward(const TRealPlan& plan, const double* in, TComplex* out, double scale,
                        TCancelFlag cancel) {
  const std::size_t n = plan.N;
  if (n == 0) return true;
  const TPlan& cp = *plan.Complex;
  if (n % 2 == 1) return ForwardOdd(plan, in, 1, out, scale, cancel, 0);
  const std::size_t h = n / 2;
  // The even samples as real parts, the odd ones as imaginary parts: in itself, read as h
  // complex values (the engine never writes to an input that is neither out nor work).
  TComplex* work = ThreadScratch(5, h);
  if (!Execute(cp, reinterpret_cast<const TComplex*>(in), out, work, false, 1.0, cancel)) {
    return false;
  }
  // With E and O the transforms of the even and odd samples, Z = E + i O, so
  // E_j = (Z_j + conj Z_(h-j)) / 2, O_j = (Z_j - conj Z_(h-j)) / 2i and X_j = E_j + W^j O_j,
  // X_(h-j) = conj(E_j - W^j O_j), W = exp(-2 pi i / n). Each pair j, h - j is read before it is
  // overwritten, so the split runs in place.
  const TComplex z0 = out[0];
  out[0] = TComplex{(z0.re + z0.im) * scale, 0.0};
  out[h] = TComplex{(z0.re - z0.im) * scale, 0.0};
  kernels::Select().SplitForward(out, plan.Split.data(), h, scale);
  return true;
}

bool ExecuteRealForwardPair(const TRealPlan& plan, const double* in1, const double* in2,
                            TComplex* out1, TComplex* out2, double scale, TCancelFlag cancel) {
  const std::size_t n = plan.N;
  if (n % 2 == 0 || plan.Radix > 0) {
    return ExecuteRealForward(plan, in1, out1, scale, cancel) &&
           ExecuteRealForward(plan, in2, out2, scale, cancel);
  }
  TComplex* z = ThreadScratch(5, n);
  TComplex* y = ThreadScratch(6, n);
  for (std::size_t k = 0; k < n; ++k) z[k] = TComplex{in1[k], in2[k]};
  if (!Execute(*plan.Complex, z, y, z, false, scale, cancel)) return false;
  // With Z the transform of x1 + i x2: X1_j = (Z_j + conj Z_(n-j)) / 2 and
  // X2_j = (Z_j - conj Z_(n-j)) / 2i.
  out1[0] = TComplex{y[0].re, 0.0};
  out2[0] = TComplex{y[0].im, 0.0};
  for (std::size_t j = 1; 2 * j < n; ++j) {
    const TComplex a = y[j], b = y[n - j];
    out1[j] = TComplex{0.5 * (a.re + b.re), 0.5 * (a.im - b.im)};
    out2[j] = TComplex{0.5 * (a.im + b.im), 0.5 * (b.re - a.re)};
  }
  return true;
}

bool ExecuteRealInverse(const TRealPlan& plan, const TComplex* in, double* out, double scale,
                        TCancelFlag cancel) {
  const std::size_t n = plan.N;
  if (n == 0) return true;
  const TPlan& cp = *plan.Complex;
  if (n % 2 == 1) return InverseOdd(plan, in, out, 1, scale, cancel, 0);
  const std::size_t h = n / 2;
  TComplex* z = ThreadScratch(5, h);
  // Z_j = E'_j + i O'_j with E'_j = X_j + conj X_(h-j) and O'_j = (X_j - conj X_(h-j)) conj W^j;
  // the half-length inverse of Z gives n (x_2k + i x_2k+1).
  {
    const double a = in[0].re, b = in[h].re;
    z[0] = TComplex{a + b, a - b};
  }
  kernels::Select().SplitInverse(in, z, plan.Split.data(), h);
  // The result, n (x_2k + i x_2k+1), goes straight into out read as h complex values. With an
  // even number of passes and z as the work buffer the passes would end in z and need a copy;
  // a work buffer of its own lets them end in out.
  TComplex* work = cp.Passes.size() % 2 == 0 ? ThreadScratch(6, h) : z;
  return Execute(cp, z, reinterpret_cast<TComplex*>(out), work, true, scale, cancel);
}

}  // namespace fft_engine
