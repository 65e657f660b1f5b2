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
  radices = twoRadices;
  radices.insert(radices.end(), odd.begin(), odd.end());
  return radices;
}

std::shared_ptr<const TPlan> MakePlan(std::size_t n) {
  auto plan = std::make_shared<TPlan>();
  plan->N = n;
  if (n <= 1) return plan;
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
    for (std::size_t j1 = 0; j1 < mp; ++j1) {
      for (int q = 1; q < r; ++q)
        plan->Twiddles.push_back(Root(j1 * static_cast<std::size_t>(q), m));
    }
    if (r != 2 && r != 3 && r != 4 && r != 5 && r != 8) {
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

std::size_t PlanBytes(const TPlan& p) {
  return (p.Twiddles.size() + p.Roots.size()) * sizeof(TComplex) + sizeof(TPlan);
}

struct TPlanCache {
  std::mutex Lock;
  std::unordered_map<std::size_t, std::shared_ptr<const TPlan>> Plans;
  std::size_t Bytes = 0;
};

TPlanCache& Cache() {
  static TPlanCache cache;
  return cache;
}

// Plans beyond this total are dropped from the shared cache (callers holding one keep it).
constexpr std::size_t kMaxCachedBytes = std::size_t{512} << 20;

}  // namespace

std::shared_ptr<const TPlan> GetPlan(std::size_t n) {
  // A few recent plans per thread avoid the lock on repeated calls of the same length.
  constexpr int kLocal = 4;
  thread_local std::shared_ptr<const TPlan> recent[kLocal];
  thread_local int next = 0;
  for (const auto& p : recent) {
    if (p && p->N == n) return p;
  }
  std::shared_ptr<const TPlan> plan;
  {
    TPlanCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.Lock);
    auto it = cache.Plans.find(n);
    if (it != cache.Plans.end()) plan = it->second;
  }
  if (!plan) {
    plan = MakePlan(n);  // outside the lock: large plans take a while
    TPlanCache& cache = Cache();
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

TComplex* ThreadScratch(int slot, std::size_t n) {
  thread_local std::vector<TComplex> buffers[3];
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
    k.RunPass(pass.Radix, inverse, src, dest, tw, pass.Mp, pass.K, s,
              plan.Roots.data() + pass.Roots, genericScratch);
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

}  // namespace fft_engine
