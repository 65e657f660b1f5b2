/*
 * Computes the wave force and overturning moment on a vertical cylinder as time series, from
 * inertia and drag per unit length plus, for regular waves, optional slamming.
 * PassParametersToThread must come first, then CalcSingleFile, then PickResultsFromThread, which
 * empties the stored results. Run checks the input and chooses between Regular, which divides the
 * time samples over threads, and Irregular, which divides the levels. Both fill Results and end in
 * Statistics. Progress, job text and the stop request are shared with the outside while the
 * calculation runs, and a stop makes the run return false without an error text.
 */
#include "tools/cylinder_worker.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "numeric/linear_systems.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/signal_checks.h"
#include "numeric/stokes5.h"
#include "numeric/stream_function.h"
#include "numeric/zero_crossing.h"
#include "tools/generation_run.h"
#include "tools/short_crested_synthesis.h"
#include "types/errors.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {

constexpr double Pi = std::numbers::pi;

// ---- regular waves --------------------------------------------------------------------------

// One regular wave of the chosen theory at the pile (direction of travel +x).
class TRegularWave {
 public:
  std::int32_t Theory = 0;  // 0 first order, 1 fifth order, 2 stream function
  double H = 0, T = 0, h = 0, U = 0, Density = 0;
  std::int32_t Profile = 1;
  // first order
  double k = 0, omega = 0, wr = 0, a = 0, kh = 0, sinhKh = 0;
  // fifth order
  std::optional<TStoke5Evaluator> Stoke5;
  // stream function
  std::int32_t N = 0;
  double c = 0, R = 0;
  TDynamicVector EtaFourier, B;

  // The phase is zero at x = 0 and t = 0, so a first-order crest passes the pile axis at t = 0 and
  // the trough at T/2: with a = 1 m the result is 1 m and then -1 m. Theory 1 needs Stoke5 to be
  // set before the call.
  double Eta(double x, double t) const {
    switch (Theory) {
      case 0:
        return a * std::cos(omega * t - k * x);
      case 1:
        return Stoke5->At({x, 0.0, 0.0, t}).Eta;
      default:
        return StreamFunctionEta(EtaFourier, N, 0.0, k, c, x, 0.0, t);
    }
  }

  // Elevation, horizontal velocity and acceleration at (x, z, t); velocity and acceleration 0
  // where the point is dry (above the surface at x) or below the bed.
  void At(double x, double z, double t, double& eta, double& u, double& ax) const {
    // Zeroed before the switch because the stream function branch returns early for a dry point
    // and must still leave defined values.
    u = ax = 0.0;
    switch (Theory) {
      case 0: {
        const double psi = omega * t - k * x;
        // A single level goes through the same code as a whole column. The elevation passed is the
        // one at this x, so the dry test and the stretching follow the local surface and not the
        // one at the axis.
        LinearRow(std::cos(psi), std::sin(psi), a * std::cos(psi), &z, 1, &u, &ax);
        eta = a * std::cos(psi);
        return;
      }
      case 1: {
        const TWaveKinematics r = Stoke5->At({x, 0.0, z, t});
        eta = r.Eta;
        u = r.u;
        ax = r.ax;
        return;
      }
      default: {
        eta = Eta(x, t);
        if (z > eta || z < -h) return;
        TStreamFunctionWave w;
        w.k = k;
        w.h = h;
        w.c = c;
        w.U = U;
        w.Density = Density;
        w.R = R;
        w.N = N;
        const TWaveKinematics r = StreamFunctionKinematics(w, B, {x, 0.0, z, t});
        u = r.u;
        ax = r.ax;
        return;
      }
    }
  }

  // First-order kinematics at Count levels z of one time (cos psi, sin psi, elevation given),
  // as LinearKinematics gives them for direction 0.
  void LinearRow(double cp, double sp, double eta, const double* z, int Count, double* u,
                 double* ax) const {
    for (int j = 0; j < Count; ++j) {
      const double zj = z[j];
      // Levels above the surface or below the bed carry no load. The comparison is strict, so a
      // level exactly at the surface still counts as wet.
      if (zj > eta || zj < -h) {
        u[j] = ax[j] = 0.0;
        continue;
      }
      double zs = zj;
      // Wheeler stretching maps the column from bed to surface onto the column from bed to still
      // water. With h = 10, eta = 2 and zj = -4, zs = 10 * (-6) / 12 = -5; the surface maps to 0
      // and the bed stays at -10. The constant and extrapolating profiles instead cap the level at
      // still water.
      if (Profile == LinearStretchingWheeler)
        zs = h * (zj - eta) / (h + eta);
      else if (Profile == LinearStretchingConstant || Profile == LinearStretchingExtrapolate)
        zs = std::min(zj, 0.0);
      else if (Profile != LinearStretchingNone)
        zs = 0.0;
      double C = 0.0;
      // C is cosh(k(zs + h)) / sinh(kh), formed from one exponential and its reciprocal. For large
      // kh both parts would overflow a double, so from 500 on the deep-water limit e^(k zs)
      // replaces the ratio.
      if (kh < 500.0) {
        const double e = std::exp(k * (zs + h));
        C = 0.5 * (e + 1.0 / e) / sinhKh;
      } else {
        C = std::exp(k * zs);
      }
      double uT = U + a * wr * C * cp;
      double aT = -a * wr * wr * C * sp;
      // Above still water the profile continues along its tangent at z = 0. The derivative of a wr
      // cosh(k(z + h)) / sinh(kh) there is a wr k, which is multiplied by the height zj; the
      // acceleration is extended in the same way.
      if (Profile == LinearStretchingExtrapolate && zj > 0.0) {
        uT += zj * a * wr * k * cp;
        aT += -zj * a * wr * wr * k * sp;
      }
      u[j] = uT;
      ax[j] = aT;
    }
  }
};

// Stream function kinematics of the levels z_j = -h + j delta, j = 0 .. Count - 1, at x = 0
// and one time: the series of StreamFunctionKinematics with the powers of e^(k delta) taken by
// recurrence, and the harmonics of the phase by the angle-addition rule.
struct TStreamRow {
  std::vector<double> cs, sn, coshScale, deep;
  // Must run before Row. It computes the factors that do not depend on time or level, n k B[n] /
  // cosh(n k h), once per wave. A harmonic with n k h of 500 or more goes into deep instead,
  // without the cosh, which would overflow; its other entry stays 0, and that is how Row tells the
  // two kinds apart.
  void Prepare(const TRegularWave& w) {
    cs.assign(w.N + 1, 0.0);
    sn.assign(w.N + 1, 0.0);
    coshScale.assign(w.N + 1, 0.0);
    deep.assign(w.N + 1, 0.0);
    const int last = std::min<int>(w.N, static_cast<int>(w.B.size()) - 1);
    for (int n = 1; n <= last; ++n) {
      const double nk = n * w.k;
      if (nk * w.h < 500.0) {
        coshScale[n] = nk * w.B[n] / std::cosh(nk * w.h);
      } else {
        deep[n] = nk * w.B[n];
      }
    }
  }
  // Writes to cs and sn as scratch space, so each thread needs its own TStreamRow. There is no dry
  // test here: the caller chooses delta so that the last level lies at the surface.
  void Row(const TRegularWave& w, double t, double delta, int Count, double* u, double* ax) {
    const int last = std::min<int>(w.N, static_cast<int>(w.B.size()) - 1);
    const double xi = -w.c * t;
    const double c1 = std::cos(w.k * xi), s1 = std::sin(w.k * xi);
    double cn = 1.0, sn0 = 0.0;
    for (int n = 1; n <= last; ++n) {
      // Steps from the cosine and sine of harmonic n - 1 to those of n. cNew is held back because
      // the sine line still needs the old cosine.
      const double cNew = cn * c1 - sn0 * s1;
      sn0 = sn0 * c1 + cn * s1;
      cn = cNew;
      cs[n] = cn;
      sn[n] = sn0;
    }
    // Moving up one level multiplies e^(k(z + h)) by this constant factor, which replaces an
    // exponential per level by one multiplication. E starts at 1, the value at the bed.
    const double q = std::exp(w.k * delta);
    double E = 1.0;  // e^(k (z + h)) of level j
    for (int j = 0; j < Count; ++j) {
      const double z = -w.h + j * delta;
      const double Einv = 1.0 / E;
      double ut = w.U, wt = 0.0, sx = 0.0, sz = 0.0;
      double En = 1.0, Eninv = 1.0;
      double Ez = 0.0, Ezn = 1.0;
      bool haveEz = false;
      for (int n = 1; n <= last; ++n) {
        En *= E;
        Eninv *= Einv;
        double an, bn;
        // Here an and bn are the cosh and sinh terms at this level, built from the running powers
        // of E. A harmonic whose coefficient is zero also takes this branch and adds nothing.
        if (coshScale[n] != 0.0 || deep[n] == 0.0) {
          an = coshScale[n] * 0.5 * (En + Eninv);
          bn = coshScale[n] * 0.5 * (En - Eninv);
        } else {
          // The first deep harmonic of a level computes e^(kz) and raises Ezn to the power n - 1;
          // the multiplication below completes the nth power. For n = 3 that is two
          // multiplications here and one there.
          if (!haveEz) {
            Ez = std::exp(w.k * z);
            haveEz = true;
            for (int m = 1; m < n; ++m) Ezn *= Ez;
          }
          Ezn *= Ez;
          an = bn = deep[n] * Ezn;
        }
        const double nk = n * w.k;
        ut -= an * cs[n];
        wt -= bn * sn[n];
        sx += an * nk * sn[n];
        sz -= bn * nk * cs[n];
      }
      u[j] = ut;
      // The wave keeps its shape in a frame moving with c, so the local change in time equals -c
      // times the slope in x. The acceleration is therefore (u - c) du/dx + w du/dz, with sx and
      // sz as the two slopes.
      ax[j] = (ut - w.c) * sx + wt * sz;
      E *= q;
    }
  }
};

// ---- helpers --------------------------------------------------------------------------------

std::uint64_t PhysicalMemory() {
  // A result of 0 means that the size is unknown, and the callers then skip their memory check
  // unless MemoryLimit is set.
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

// Counts in decimal gigabytes of 1e9 bytes.
std::string SizeText(std::uint64_t bytes) {
  return FloatToStrGeneral(static_cast<double>(bytes) / 1e9, 3) + " GB";
}

// A wanted count of 0 or less asks for the number of hardware threads, which the library may
// report as 0; the result is still at least 1. It does not exceed the work units, so 8 wanted
// threads for 3 units give 3.
int ThreadCount(int wanted, std::int64_t units) {
  int n = wanted > 0 ? wanted : static_cast<int>(std::thread::hardware_concurrency());
  n = std::max(1, n);
  return static_cast<int>(std::min<std::int64_t>(n, std::max<std::int64_t>(units, 1)));
}

// Runs Body(t, first, last) on Count threads over [0, Units) in contiguous blocks; the first
// exception of a thread is raised again after all have ended. While they run, the calling thread
// runs Report every 100 ms (the bodies only count what they did in atomics: no lock is taken in
// their loops).
void ParallelBlocks(int Count, std::int64_t Units,
                    const std::function<void(int, std::int64_t, std::int64_t)>& Body,
                    const std::function<void()>& Report = {}) {
  // One slot per thread: a thread writes only its own and the caller reads them after the joins,
  // so no lock is needed.
  std::vector<std::exception_ptr> errors(Count);
  std::vector<std::thread> threads;
  threads.reserve(Count);
  std::mutex endedMutex;
  std::condition_variable endedSignal;
  int ended = 0;
  for (int t = 0; t < Count; ++t) {
    // Neighbouring blocks share their border, so they cover the range without gap or overlap. Ten
    // units on four threads give 0-2, 2-5, 5-7 and 7-10, with the end excluded.
    const std::int64_t first = Units * t / Count, last = Units * (t + 1) / Count;
    // The loop values are captured by copy because they change or go out of scope while the thread
    // is still running.
    threads.emplace_back([&, t, first, last] {
      try {
        Body(t, first, last);
      } catch (...) {
        errors[t] = std::current_exception();
      }
      const std::lock_guard<std::mutex> lock(endedMutex);
      ++ended;
      endedSignal.notify_one();
    });
  }
  {
    std::unique_lock<std::mutex> lock(endedMutex);
    // Returns false after 100 ms without the last thread ending, which is the moment to report.
    // The signal ends the wait at once when the work is done, so short calculations are not held
    // up.
    while (!endedSignal.wait_for(lock, std::chrono::milliseconds(100),
                                 [&] { return ended == Count; })) {
      if (!Report) continue;
      // The lock is released during the report so that threads that finish meanwhile can record
      // their end.
      lock.unlock();
      Report();
      lock.lock();
    }
  }
  for (auto& th : threads) th.join();
  // With several failures the one of the lowest block number is raised, whichever came first in
  // time.
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
}

// Adds a block's samples to the shared count every 64 samples and at the block's end.
class TSampleCounter {
 public:
  explicit TSampleCounter(std::atomic<std::int64_t>& Shared) : shared_(Shared) {}
  // Flushing here also counts the remainder when a block ends early. A block of 130 samples adds
  // 64, 64 and finally 2.
  ~TSampleCounter() { Flush(); }
  TSampleCounter(const TSampleCounter&) = delete;
  TSampleCounter& operator=(const TSampleCounter&) = delete;
  void Count() {
    if (++pending_ == 64) Flush();
  }
  void Flush() {
    // Relaxed order is enough because the count feeds the progress display and no other data
    // depends on it.
    if (pending_ > 0) shared_.fetch_add(pending_, std::memory_order_relaxed);
    pending_ = 0;
  }

 private:
  std::atomic<std::int64_t>& shared_;
  std::int64_t pending_ = 0;
};

void CheckPositive(double v, const char* what) {
  // The condition is written positively and then negated so that NaN is refused along with zero,
  // negative and infinite values.
  if (!(std::isfinite(v) && v > 0.0))
    throw EMarelogError(std::string("The ") + what + " must be greater than 0");
}

}  // namespace

// Depends only on the ratio s/D. It falls from 5.15 at first contact (s = 0) to 5.15 * (1/20 +
// 0.107), about 0.81, when the water has reached the far side (s = D).
double CylinderSlammingCoefficient(double D, double s) {
  return 5.15 * (D / (D + 19.0 * s) + 0.107 * s / D);
}

TCylinderPenetration CylinderPenetrationSearch(
    double D, double z, const std::function<void(double x, double& eta, double& u)>& At) {
  TCylinderPenetration r;
  double etaPrev = 1e99;
  double delta = 0.1 * D;
  // Starts one step before the front so that the first pass lands exactly on s = 0. The huge
  // etaPrev keeps that pass from refining.
  double s = -delta;
  // Ten steps of D/10 to the far side and at most ten per refinement down to 1e-5 D: the bound
  // is never reached by a finite surface.
  for (int pass = 0; pass < 1000; ++pass) {
    if (z > etaPrev) {
      s -= delta;
      delta /= 10.0;
    }
    s += delta;
    double eta = 0.0, u = 0.0;
    At(-D / 2.0 + s, eta, u);
    etaPrev = eta;
    // A dry front means no contact yet. The value -5 marks this, and the callers reject it by
    // asking for s >= 0.
    if (s == 0.0) {
      r.v = u;
      if (z > eta) {
        r.s = -5.0;
        return r;
      }
    }
    // Keeps the velocity of the last wet point, because a dry point would give 0.
    if (eta >= z) r.v = u;
    // Ends either at the edge, once the step is below 1e-5 D, or past the far side. A level wet
    // across the whole diameter leaves with s above D, which the callers reject as already
    // submerged.
    if ((z >= eta && delta < 1e-5 * D) || s > 1.02 * D) break;
  }
  r.s = s;
  return r;
}

// A fifth of the column's intervals, rounded up, but at least 20: 50 intervals give 20 and 101
// give 21.
std::int32_t CylinderSlammingLevels(std::int32_t Nz) {
  return std::max<std::int32_t>(20, static_cast<std::int32_t>(std::ceil(Nz / 5.0)));
}

std::uint64_t CylinderForceMatrixBytes(std::int64_t N, std::int64_t Columns) {
  // One block of N x Columns singles.
  return static_cast<std::uint64_t>(N) * static_cast<std::uint64_t>(Columns) * 4u;
}

// The seed fixes the random phases, so equal input and an equal seed repeat the same irregular
// sea.
TCalcSingleFileCylinder::TCalcSingleFileCylinder(std::uint32_t Seed) : generator_(Seed) {}

TCalcSingleFileCylinder::~TCalcSingleFileCylinder() = default;

void TCalcSingleFileCylinder::PassParametersToThread(const TCylinderInputRecord& In) {
  SampleFreq = In.SampleFreq;
  SampleDuration = In.SampleDuration;
  No_dz_Steps = In.No_dz_Steps;
  D = In.Diameter;
  CM = In.CM;
  CD = In.CD;
  InclSlamming = In.InclSlamming;
  WaveType = In.WaveType;
  Wave3DType = In.Wave3DType;
  WaveSpectrum = In.WaveSpectrum;
  Fetch = In.Fetch;
  // Here U is the wind speed for the spectrum. The current velocity is kept in U_mean.
  U = In.WindSpeed;
  H = In.WaveHeight;
  T = In.WavePeriod;
  PeakEnhancementFactor = In.PeakEnhancementFactor;
  WaterDepth = In.WaterDepth;
  DirSpreadDist = In.DirSpreadDist;
  DirSpreadValue = In.DirSpreadValue;
  Regulartheory = In.RegularTheory;
  CurrentOrDischargeGiven = In.CurrentOrDischargeGiven;
  // Only the given quantity is taken over and the other starts at 0. With code 1 and a value of 5,
  // Q_mean is 5 and U_mean is 0 until the wave solution in Regular supplies it.
  U_mean = CurrentOrDischargeGiven == 0 ? In.CurrentQorUValue : 0.0;
  Q_mean = CurrentOrDischargeGiven == 0 ? 0.0 : In.CurrentQorUValue;
  Density = In.Density;
  Stoke1OrderProfilesType = In.Stoke1OrderProfilesType;
  StreamFunctionTheoryOrder = In.StreamFunctionTheoryOrder;
  DirNo = In.DirNo;
  AngleInterval = In.AngleInterval;
}

void TCalcSingleFileCylinder::PickResultsFromThread(TCylinderResultsOutputRecord& Out) {
  // The move comes first because it replaces the whole of Out; the status, warning level and
  // remarks are filled in afterwards.
  Out = std::move(Results);
  Results = TCylinderResultsOutputRecord{};
  Out.Succesfull = ErrorStr.empty() && CalcSuccesFull.load();
  Out.Reliabillity = Reliabillity;
  Out.Comments = Comments;
}

void TCalcSingleFileCylinder::CalcSingleFile() {
  TKeepAwake awake;
  bool ok = false;
  try {
    // Standard exceptions become an error text here. The memory case is caught first because
    // std::bad_alloc is itself a std::exception.
    ok = Run();
  } catch (const std::bad_alloc&) {
    ErrorStr = "Not enough memory for the calculation";
  } catch (const std::exception& e) {
    ErrorStr = e.what();
    if (ErrorStr.empty()) ErrorStr = "The calculation failed";
  }
  // A failed or stopped run leaves partly filled series, so they are dropped and their memory is
  // released.
  if (!ok) Results = TCylinderResultsOutputRecord{};
  if (ok) ProgressThisFile.store(1.0);
  CalcSuccesFull.store(ok && ErrorStr.empty());
}

bool TCalcSingleFileCylinder::Run() {
  Results = TCylinderResultsOutputRecord{};
  CheckPositive(SampleFreq, "sample frequency");
  CheckPositive(SampleDuration, "length of the time series");
  CheckPositive(WaterDepth, "water depth");
  CheckPositive(D, "diameter");
  CheckPositive(Density, "density of water");
  // The spectrum codes not named here may come without a period; Irregular then derives it from
  // the spectral peak.
  if (WaveType == 0 || WaveSpectrum == 1 || WaveSpectrum >= 3) CheckPositive(T, "wave period");
  if (!(std::isfinite(CM) && std::isfinite(CD))) throw EMarelogError("CM and CD must be numbers");
  if (No_dz_Steps < 1)
    throw EMarelogError("The number of vertical integration intervals must be at least 1");
  const double samples = SampleDuration * SampleFreq;
  // Checked before rounding, since N is a 32-bit count; the negated form also catches NaN. A
  // series of 600 s at 20 Hz gives N = 12000.
  if (!(samples < 2147483647.0))
    throw EMarelogError("The time series is too long: " + FloatToStrGeneral(samples) + " samples");
  const std::int32_t N = RoundToInt(samples);
  if (N < 2) throw EMarelogError("The time series must hold at least two samples");

  if (WaveType == 1) return Irregular(N);

  CheckPositive(H, "wave height");
  double L = 0.0, epsilon = 0.0;
  return Regular(N, L, epsilon);
}

void TCalcSingleFileCylinder::ReportJob(std::string Job) {
  // The callback gets the text before it is moved into SetJob, which may leave the string empty.
  if (JobReported) JobReported(Job);
  SetJob(std::move(Job));
}

// First solves the chosen theory for wave length and current, then computes the levels up to the
// surface at the axis, and last the slamming band above it. A false result comes with ErrorStr set
// if the theory or the memory check failed, and without it after a stop.
bool TCalcSingleFileCylinder::Regular(std::int32_t N, double L, double Epsilon) {
  const double h = WaterDepth, rho = Density;
  TRegularWave w;
  w.Theory = Regulartheory;
  w.H = H;
  w.T = T;
  w.h = h;
  w.Density = rho;
  w.Profile = Stoke1OrderProfilesType;
  ProgressThisFile.store(0.025);
  switch (Regulartheory) {
    case 0:
      LinearWaveLengthAndCurrent(T, h, H, Stoke1OrderProfilesType, CurrentOrDischargeGiven, U_mean,
                                 Q_mean, L);
      break;
    case 1:
      Stoke5WaveLengthAndCurrent(T, h, H, CurrentOrDischargeGiven, U_mean, Q_mean, L, Epsilon,
                                 false);
      if (!(L > 0.0)) {
        ErrorStr = "5. order Stokes did not converge";
        return false;
      }
      break;
    case 2: {
      TStreamFunctionSolution solution;
      solution.EtaFourier = std::move(w.EtaFourier);
      solution.B = std::move(w.B);
      StreamFunctionSolve(
          {StreamFunctionTheoryOrder, CurrentOrDischargeGiven, H, T, h, U_mean, Q_mean}, solution);
      // The solved current and discharge replace the input values, so the kinematics below work
      // with the solution's velocity whichever of the two was given.
      U_mean = solution.U;
      Q_mean = solution.Q;
      L = solution.L;
      const double R = solution.R, c = solution.c;
      w.EtaFourier = std::move(solution.EtaFourier);
      w.B = std::move(solution.B);
      if (solution.Failed) {
        ErrorStr =
            "Stream function theory did not converge. Increase or decrease N to improve "
            "convergence or reduce H.";
        return false;
      }
      w.N = StreamFunctionTheoryOrder;
      w.c = c;
      w.R = R;
      const std::size_t n = static_cast<std::size_t>(w.N);
      // Compares the last Fourier term of the surface with the first, after making sure that both
      // exist and the divisor is not 0. A ratio of 0.02 is above the 1 % limit: the run goes on,
      // but with a remark and warning level 2.
      if (w.EtaFourier.size() > n && w.EtaFourier[1] != 0.0 &&
          std::fabs(w.EtaFourier[n] / w.EtaFourier[1]) > 0.01) {
        AppendComment(
            "Stream function order should be increased for accurate predictions by the "
            "kinematics, because a[N]/a[1]>0.01, where a[i] is the amplitude of the i'th term of "
            "the surface Fourier series.",
            Comments);
        Reliabillity = 2;
      }
      break;
    }
    default:
      throw EMarelogError("Unknown wave theory");
  }
  if (!(std::isfinite(L) && L > 0.0)) {
    ErrorStr = "Wave length is not positive";
    return false;
  }
  if (StopRequested()) return false;
  w.U = U_mean;
  w.k = 2.0 * Pi / L;
  if (Regulartheory == 0) {
    // The wave number of the kinematics: the current-corrected dispersion relation.
    w.k = 2.0 * Pi / LinearWaveLengthInCurrent(T, h, U_mean);
    // The wave passes the fixed pile with omega, while the orbital velocities follow from wr, the
    // frequency seen by an observer moving with the current. Without current the two are equal.
    w.omega = 2.0 * Pi / T;
    w.wr = w.omega - w.k * U_mean;
    w.a = H / 2.0;
    w.kh = w.k * h;
    // May become infinite for a very large kh, which does no harm because LinearRow uses it only
    // below 500.
    w.sinhKh = std::sinh(w.kh);
  } else if (Regulartheory == 1) {
    TStoke5Wave s;
    s.T = T;
    s.L = L;
    s.Epsilon = Epsilon;
    s.h = h;
    s.U = U_mean;
    s.Density = rho;
    w.Stoke5.emplace(s);
  }
  const bool slamming = InclSlamming;
  double trough = 0.0, crest = 0.0;
  if (slamming) {
    // These two elevations bound the levels that the surface passes during a period. Slamming is
    // looked for only between them, which saves the penetration search elsewhere.
    trough = w.Eta(0.0, T / 2.0);
    crest = w.Eta(0.0, 0.0);
  }
  ProgressThisFile.store(0.05);
  const std::int32_t Nz = No_dz_Steps;
  auto& R = Results;
  R.dz = h / Nz;
  R.MaxForcePerUnitLength = 0.0;
  const std::int32_t Ns = slamming ? CylinderSlammingLevels(Nz) : 0;
  R.NoExtraSlamming_dz_Steps = Ns;
  // Column Nz is the surface at the axis and also the lower end of the slamming band. With Nz = 50
  // and Ns = 20 there are 71 columns.
  const std::int32_t columns = Nz + 1 + Ns;
  const std::uint64_t bytes = CylinderForceMatrixBytes(N, columns);
  // Half of the physical memory applies when no limit is set. The test comes before the
  // allocations so that the user gets an explanation with the sizes; a limit of 0 switches it off.
  const std::uint64_t limit = MemoryLimit ? MemoryLimit : PhysicalMemory() / 2;
  if (limit && bytes > limit) {
    ErrorStr = "The force distribution of " + IntToStr(N) + " samples and " + IntToStr(columns) +
               " levels needs " + SizeText(bytes) + ", more than " + SizeText(limit) +
               " (half of the physical memory). Shorten the time series, lower the sample "
               "frequency or the number of vertical integration intervals.";
    return false;
  }
  R.Eta.assign(N, 0.0);
  R.EtaFront.assign(N, 0.0);
  R.OverallForce.assign(N, 0.0);
  R.OverallOverturningMoment.assign(N, 0.0);
  R.ForcePerUnitLength.assign(static_cast<std::size_t>(N), static_cast<std::size_t>(columns), 0.0f);

  const double fs = SampleFreq;
  // Factors per unit length: inertia is multiplied by the acceleration, drag by u|u|. With a
  // density of 1025, CD = 1 and D = 2 m, drag is 1025.
  const double inertia = rho * CM * Pi / 4.0 * D * D, drag = 0.5 * rho * CD * D;
  TDynamicVector wz, ws;
  TrapezoidWeights(Nz, wz);
  if (Ns > 0) TrapezoidWeights(Ns, ws);
  // Allows about one thread per 256 samples, so that short series are not split into tiny blocks.
  const int threads = ThreadCount(Threads, N / 256 + 1);
  std::vector<double> maxAbs(threads, 0.0);
  std::atomic<bool> stopped{false};
  // The slamming force at the surface of the axis (column Nz), which the slamming band's
  // integration starts from, kept in double precision between the two passes.
  std::vector<double> surfaceForce(Ns > 0 ? static_cast<std::size_t>(N) : 0);
  // The levels of the water column take their share of the progress, the slamming band the rest.
  const double columnsShare = 0.85 * (Nz + 1) / columns;
  const double slammingShare = 0.85 - columnsShare;
  const auto slammingPenetration = [&](double zj, double ti) {
    return CylinderPenetrationSearch(D, zj, [&](double x, double& e, double& uu) {
      double acc = 0.0;
      w.At(x, zj, ti, e, uu, acc);
    });
  };

  // Pass 1: the levels from the bed to the surface at the axis, with their slamming terms.
  std::atomic<std::int64_t> samplesDone{0};
  // Runs on the calling thread. The work is divided by samples, so the level number shown is only
  // the finished fraction expressed in levels: half done with Nz = 50 reads 26/51.
  const auto reportLevels = [&] {
    const double fraction = static_cast<double>(samplesDone.load(std::memory_order_relaxed)) / N;
    ProgressThisFile.store(0.05 + columnsShare * fraction);
    ReportJob(
        "Generating Signals No.: " +
        IntToStr(std::min<std::int64_t>(Nz + 1, 1 + static_cast<std::int64_t>(fraction * Nz))) +
        "/" + IntToStr(Nz + 1));
  };
  reportLevels();
  ParallelBlocks(
      threads, N,
      [&](int t, std::int64_t first, std::int64_t last) {
        std::vector<double> z(Nz + 1), u(Nz + 1), ax(Nz + 1), f(Nz + 1);
        TStreamRow stream;
        if (w.Theory == 2) stream.Prepare(w);
        TSampleCounter counter(samplesDone);
        double localMax = 0.0;
        for (std::int64_t i = first; i < last; ++i) {
          // Asks for a stop at the block's first sample and then every 64 samples. The shared flag
          // makes the other blocks end too, and the method then returns false.
          if (((i - first) & 63) == 0) {
            if (StopRequested() || stopped.load()) {
              stopped.store(true);
              return;
            }
          }
          const double ti = static_cast<double>(i) / fs;
          double eta = 0.0;
          double cp = 0.0, sp = 0.0;
          if (w.Theory == 0) {
            const double psi = w.omega * ti;
            cp = std::cos(psi);
            sp = std::sin(psi);
            eta = w.a * cp;
          } else {
            eta = w.Eta(0.0, ti);
          }
          R.Eta[i] = eta;
          // The wave travels towards +x, so the front is at x = -D/2. Without slamming the series
          // stays 0.
          const double front = slamming ? w.Eta(-D / 2.0, ti) : 0.0;
          R.EtaFront[i] = front;
          // The levels move with the surface: their number is fixed and their spacing is (h + eta)
          // / Nz. With h = 10, Nz = 10 and eta = 2 the spacing is 1.2 m.
          const double delta = R.dz * (h + eta) / h;
          // The levels span the column from the bed to the surface; rounding must not lift the
          // top level above the surface, where it would count as dry and lose its force.
          for (int j = 0; j <= Nz; ++j) z[j] = std::min(-h + j * delta, eta);
          if (w.Theory == 0) {
            w.LinearRow(cp, sp, eta, z.data(), Nz + 1, u.data(), ax.data());
          } else if (w.Theory == 2) {
            stream.Row(w, ti, delta, Nz + 1, u.data(), ax.data());
          } else {
            for (int j = 0; j <= Nz; ++j) {
              double e = 0.0;
              w.At(0.0, z[j], ti, e, u[j], ax[j]);
            }
          }
          // Writing u|u| instead of a square keeps the sign, so drag reverses with the flow.
          for (int j = 0; j <= Nz; ++j) f[j] = inertia * ax[j] + drag * u[j] * std::fabs(u[j]);
          if (slamming) {
            for (int j = 0; j <= Nz; ++j) {
              if (!(trough < z[j] && z[j] <= crest)) continue;
              const TCylinderPenetration p = slammingPenetration(z[j], ti);
              // Accepts only a surface edge inside the cylinder that moves in the direction of
              // travel. This rejects the -5 of a dry front and the values beyond D of a submerged
              // level.
              if (p.s >= 0.0 && p.s <= D && p.v > 0.0)
                f[j] += 0.5 * rho * CylinderSlammingCoefficient(D, p.s) * D * p.v * std::fabs(p.v);
            }
          }
          const std::span<float> row = R.ForcePerUnitLength[static_cast<std::size_t>(i)];
          double sumF = 0.0, sumM = 0.0;
          for (int j = 0; j <= Nz; ++j) {
            row[j] = static_cast<float>(f[j]);
            localMax = std::max(localMax, std::fabs(f[j]));
          }
          const double step = (h + eta) / Nz;
          for (int j = 0; j <= Nz; ++j) {
            sumF += wz[j] * f[j];
            // The lever arm above the bed is j times the step. One factor of the step is left out
            // here, so the moment is multiplied by the step twice below.
            sumM += wz[j] * f[j] * j;
          }
          R.OverallForce[i] = sumF * step;
          R.OverallOverturningMoment[i] = sumM * step * step;
          if (Ns > 0) surfaceForce[i] = f[Nz];
          counter.Count();
        }
        maxAbs[t] = localMax;
      },
      reportLevels);
  if (stopped.load() || StopRequested()) return false;
  reportLevels();

  // Pass 2: the slamming band between the surface at the axis and the surface at the front.
  if (Ns > 0) {
    std::atomic<std::int64_t> bandDone{0};
    const auto reportBand = [&] {
      const double fraction = static_cast<double>(bandDone.load(std::memory_order_relaxed)) / N;
      ProgressThisFile.store(0.05 + columnsShare + slammingShare * fraction);
      // The band's first cell is the surface at the axis, done with the water column.
      ReportJob("Generating additional signals for slamming: " +
                IntToStr(std::min<std::int64_t>(
                    Ns + 1, 2 + static_cast<std::int64_t>(fraction * (Ns - 1)))) +
                "/" + IntToStr(Ns + 1));
    };
    reportBand();
    ParallelBlocks(
        threads, N,
        [&](int t, std::int64_t first, std::int64_t last) {
          std::vector<double> f(Ns + 1);
          TSampleCounter counter(bandDone);
          // Continues from the maximum of the first pass, since the slot is overwritten at the end
          // of the block.
          double localMax = maxAbs[t];
          for (std::int64_t i = first; i < last; ++i) {
            if (((i - first) & 63) == 0) {
              if (StopRequested() || stopped.load()) {
                stopped.store(true);
                return;
              }
            }
            const double ti = static_cast<double>(i) / fs;
            const double eta = R.Eta[i], front = R.EtaFront[i];
            const std::span<float> row = R.ForcePerUnitLength[static_cast<std::size_t>(i)];
            f[0] = surfaceForce[i];
            for (int k = 1; k <= Ns; ++k) {
              // Divides the height between the surface at the axis and at the front evenly, so k =
              // Ns lies at the front's surface.
              const double zj = eta + (front - eta) / Ns * k;
              f[k] = 0.0;
              if (trough < zj && zj <= crest) {
                const TCylinderPenetration p = slammingPenetration(zj, ti);
                if (p.s >= 0.0 && p.s <= D && p.v > 0.0)
                  f[k] +=
                      0.5 * rho * CylinderSlammingCoefficient(D, p.s) * D * p.v * std::fabs(p.v);
              }
              row[Nz + k] = static_cast<float>(f[k]);
              localMax = std::max(localMax, std::fabs(f[k]));
            }
            // Only a front that stands higher than the axis adds a band to the totals. With h =
            // 10, eta = 1, front = 1.4 and Ns = 20, ds is 0.02 m and the top lever arm is 11.4 m.
            if (front > eta) {
              const double ds = (front - eta) / Ns;
              double bandF = 0.0, bandM = 0.0;
              for (int k = 0; k <= Ns; ++k) {
                bandF += ws[k] * f[k];
                bandM += ws[k] * f[k] * (h + eta + k * ds);
              }
              R.OverallForce[i] += bandF * ds;
              R.OverallOverturningMoment[i] += bandM * ds;
            }
            counter.Count();
          }
          maxAbs[t] = localMax;
        },
        reportBand);
    if (stopped.load() || StopRequested()) return false;
    reportBand();
  }
  for (double m : maxAbs) R.MaxForcePerUnitLength = std::max(R.MaxForcePerUnitLength, m);
  Statistics(N);
  return !StopRequested();
}

// Builds the sea from a spectrum and random phases and synthesizes velocity and acceleration level
// by level. One inverse transform gives the whole time series of a level, which is why the threads
// share out levels and not samples.
bool TCalcSingleFileCylinder::Irregular(std::int32_t N) {
  const double h = WaterDepth, g = GravityAcc.load(), rho = Density, fs = SampleFreq;
  const bool shortCrested = Wave3DType == 1;
  if (shortCrested && DirNo < 1) throw EMarelogError("The number of directions must be at least 1");
  SetJob("Calculating Spectrum");
  TGenerationConfig config;
  config.SampleFreq = fs;
  config.SpecType = std::clamp(WaveSpectrum, 0, 8);
  config.U = U;
  config.Fetch = Fetch;
  config.Gamma = PeakEnhancementFactor;
  config.Hm0 = H;
  config.Tp = T;
  config.hIrregular = h;
  TDynamicVector S;
  GenerationSpectrum(config, N, S);
  // The wind spectra are given by wind (and fetch) alone: the crest analysis and the peak shift
  // take the period of the spectral peak.
  if (!(T > 0.0)) {
    // The index counts frequency steps of fs / N, so the peak period is N / (fs * peak): N =
    // 12000, fs = 20 and index 60 give 10 s. An empty spectrum or a peak at index 0 has no usable
    // period and is refused.
    const auto peak = std::max_element(S.begin(), S.end()) - S.begin();
    if (peak < 1 || !(S[peak] > 0.0)) throw EMarelogError("The spectrum holds no energy");
    T = N / (fs * static_cast<double>(peak));
  }
  const std::int32_t rows = shortCrested ? DirNo : 1;
  TDynamicMatrix phases(rows);
  // Drawn before the threads start, so the phases do not depend on the number of threads.
  for (auto& row : phases) UniformRandomPhases(generator_, N / 2, row);
  ProgressThisFile.store(0.025);
  TDynamicVector waveNumbers;
  GridWaveNumbers(N, fs, h, waveNumbers);
  auto& R = Results;
  const fft_engine::TCancelFlag cancel{nullptr, &StopWhenPossible};
  // A long-crested sea is the short-crested synthesis with one direction of weight 1.
  const std::int32_t dirs = shortCrested ? DirNo : 1;
  const std::int32_t spreading = shortCrested ? DirSpreadDist : 0;
  const double halfWidth = shortCrested ? AngleInterval : 0.0;
  const double spreadValue = shortCrested ? DirSpreadValue : 1.0;
  // Quantity 0 is used for the elevation, 1 for the velocity and 4 for the acceleration. The
  // callers treat a false result as a stop.
  const auto synth = [&](std::int32_t quantity, double z, TDynamicVector& out) {
    return GenerateShortCrestedSeriesIFFT({0,
                                           {quantity, fs, h, 0.0, 0.0, 0.0, z, rho * g},
                                           {dirs, spreading, halfWidth, spreadValue},
                                           N,
                                           N},
                                          S, phases, out, &waveNumbers, cancel);
  };
  if (!synth(0, 0.0, R.Eta) || StopRequested()) return false;
  ProgressThisFile.store(0.05);
  const std::int32_t Nz = No_dz_Steps;
  R.dz = h / Nz;
  R.NoExtraSlamming_dz_Steps = 0;
  const std::int32_t columns = Nz + 1;
  const std::uint64_t bytes = CylinderForceMatrixBytes(N, columns);
  const std::uint64_t limit = MemoryLimit ? MemoryLimit : PhysicalMemory() / 2;
  if (limit && bytes > limit) {
    ErrorStr = "The force distribution of " + IntToStr(N) + " samples and " + IntToStr(columns) +
               " levels needs " + SizeText(bytes) + ", more than " + SizeText(limit) +
               " (half of the physical memory). Shorten the time series, lower the sample "
               "frequency or the number of vertical integration intervals.";
    return false;
  }
  R.EtaFront.assign(N, 0.0);
  R.OverallForce.assign(N, 0.0);
  R.OverallOverturningMoment.assign(N, 0.0);
  R.ForcePerUnitLength.assign(static_cast<std::size_t>(N), static_cast<std::size_t>(columns), 0.0f);
  const double inertia = rho * CM * Pi / 4.0 * D * D, drag = 0.5 * rho * CD * D;
  TDynamicVector wz;
  TrapezoidWeights(Nz, wz);
  const int threads = ThreadCount(Threads, columns);
  // Partial sums per thread, because each level adds to every sample. Keeping them apart avoids
  // locking in the inner loop.
  std::vector<TDynamicVector> partF(threads), partM(threads);
  std::vector<double> maxAbs(threads, 0.0);
  std::atomic<std::int32_t> done{0};
  std::atomic<bool> stopped{false};
  ParallelBlocks(threads, columns, [&](int t, std::int64_t first, std::int64_t last) {
    TDynamicVector u, a;
    TDynamicVector& sF = partF[t];
    TDynamicVector& sM = partM[t];
    sF.assign(N, 0.0);
    sM.assign(N, 0.0);
    double localMax = 0.0;
    for (std::int64_t j = first; j < last; ++j) {
      if (StopRequested() || stopped.load()) {
        stopped.store(true);
        return;
      }
      // The levels are fixed between the bed (j = 0) and still water (j = Nz). The moving surface
      // comes in later, through the step of the integration.
      const double z = j * R.dz - h;
      if (!synth(1, z, u) || !synth(4, z, a)) {
        stopped.store(true);
        return;
      }
      const double wj = wz[j], wjj = wz[j] * static_cast<double>(j);
      for (std::int32_t i = 0; i < N; ++i) {
        const double f = inertia * a[i] + drag * u[i] * std::fabs(u[i]);
        // Threads write different columns of the same rows, so no two of them touch the same
        // element.
        R.ForcePerUnitLength[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
            static_cast<float>(f);
        localMax = std::max(localMax, std::fabs(f));
        sF[i] += wj * f;
        sM[i] += wjj * f;
      }
      const std::int32_t d = done.fetch_add(1) + 1;
      ProgressThisFile.store(0.05 + 0.85 * d / columns);
      SetJob("Generating Signals No.: " + IntToStr(d) + "/" + IntToStr(Nz + 1));
    }
    maxAbs[t] = localMax;
  });
  if (stopped.load() || StopRequested()) return false;
  SetJob("Calculate overall forces by integration");
  for (std::int32_t i = 0; i < N; ++i) {
    double sF = 0.0, sM = 0.0;
    for (int t = 0; t < threads; ++t) {
      sF += partF[t][i];
      sM += partM[t][i];
    }
    // Spreads the computed levels over the actual water column. The step is the same for all
    // levels of a sample, so it can be applied after summing: h = 10, eta = 1 and Nz = 10 give 1.1
    // m.
    const double step = (h + R.Eta[i]) / Nz;
    R.OverallForce[i] = sF * step;
    R.OverallOverturningMoment[i] = sM * step * step;
  }
  // Releases the partial sums before the statistics are computed.
  partF.clear();
  partM.clear();
  for (double m : maxAbs) R.MaxForcePerUnitLength = std::max(R.MaxForcePerUnitLength, m);
  Statistics(N);
  return !StopRequested();
}

// For irregular waves the crest near the largest force is first moved to the middle of the series;
// after that the maxima of elevation, force and moment are analysed. FmaxIndex is found by
// comparing with FMax exactly, so it must be settled before the statistics below overwrite FMax.
void TCalcSingleFileCylinder::Statistics(std::int32_t N) {
  auto& R = Results;
  ProgressThisFile.store(0.95);
  SetJob("Calculate maximum overall forces");
  R.EtaMax = *std::max_element(R.Eta.begin(), R.Eta.end());
  R.FMax = *std::max_element(R.OverallForce.begin(), R.OverallForce.end());
  R.MMax = *std::max_element(R.OverallOverturningMoment.begin(), R.OverallOverturningMoment.end());
  const auto firstOfMax = [&] {
    const auto it = std::find(R.OverallForce.begin(), R.OverallForce.end(), R.FMax);
    return it == R.OverallForce.end() ? 0 : static_cast<std::int32_t>(it - R.OverallForce.begin());
  };
  R.FmaxIndex = firstOfMax();
  if (WaveType == 1) {
    SetJob("Shift peak to middle");
    // Looks for the crest within a third of a period after the largest force. With T = 10 s at 20
    // Hz that is 67 samples, cut off at the end of the series.
    const double window = std::clamp(RoundHalfEven(T / 3.0 * SampleFreq), 0.0, double(N));
    const std::int32_t last =
        static_cast<std::int32_t>(std::min<double>(R.FmaxIndex + window, N - 1));
    std::int32_t crest = 0;
    double highest = 0.0;
    for (std::int32_t i = R.FmaxIndex; i <= last; ++i) {
      if (R.Eta[i] > highest) {
        highest = R.Eta[i];
        crest = i;
      }
    }
    // new[i] = old[(i + crest - N div 2) mod N]: a rotation, done in place.
    std::int64_t m = static_cast<std::int64_t>(crest) - N / 2;
    // Brings the shift into 0 .. N - 1, as std::rotate requires. With N = 1000 and the crest at
    // 100, m is -400 + 1000 = 600, and the crest moves to index 500.
    if (m < 0) m += N;
    const auto rotate = [m](auto& v) { std::rotate(v.begin(), v.begin() + m, v.end()); };
    rotate(R.Eta);
    rotate(R.OverallForce);
    rotate(R.OverallOverturningMoment);
    // The rows turn by the same shift so that row i still belongs to sample i. EtaFront can stay
    // as it is, since it holds zeros for irregular waves.
    R.ForcePerUnitLength.RotateRows(static_cast<std::size_t>(m));
    R.FmaxIndex = firstOfMax();
  }
  const double period = T * SampleFreq;
  // Expresses a part of the wave period in samples, as the minimum for the crossing analysis: 0.3
  // of 10 s at 20 Hz is 60 samples, and 0.5 is 100.
  const auto minSamples = [&](double factor) {
    return static_cast<int>(std::clamp(RoundHalfEven(factor * period), 0.0, double(N)));
  };
  bool noCrests = false;
  const auto stats = [&](const TDynamicVector& series, int minimum, TDynamicMatrix& crests,
                         std::int32_t& count) {
    std::array<double, 14> out{};
    TDynamicMatrix troughs;
    bool cancel = StopRequested();
    count = 0;
    ZeroDownCrossingPeaks(series, SampleFreq, minimum, crests, troughs, count, cancel);
    // Without a crest the fourteen values stay 0, and put then writes these zeros over the plain
    // maximum found above.
    if (count < 1) {
      noCrests = true;
      crests.clear();
      count = 0;
      return out;
    }
    const TPeakStatistics p = CalcPeakStatistics(crests, count);
    out = {p.Max,    p.F1_3,    p.F1_10, p.F1_20, p.F1_50, p.F1_100, p.F1_250,
           p.F1_500, p.F1_1000, p.F10p,  p.F5p,   p.F2p,   p.F1p,    p.F01p};
    return out;
  };
  // The fourteen statistics in their fixed order: Max, 1/3 .. 1/1000, 10 % .. 0.1 %.
  // To: the record's fields in that order (Max, F1_3, .., F1_1000, F10p, .., F01p).
  const auto put = [](const std::array<double, 14>& s, const std::array<double*, 14>& To) {
    for (std::size_t i = 0; i < s.size(); ++i) *To[i] = s[i];
  };
  ProgressThisFile.store(0.97);
  put(stats(R.Eta, minSamples(0.3), R.EtaMaxDist, R.NumOfMaxPeaksEta),
      {&R.EtaMax, &R.Eta1_3, &R.Eta1_10, &R.Eta1_20, &R.Eta1_50, &R.Eta1_100, &R.Eta1_250,
       &R.Eta1_500, &R.Eta1_1000, &R.Eta10p, &R.Eta5p, &R.Eta2p, &R.Eta1p, &R.Eta01p});
  ProgressThisFile.store(0.98);
  put(stats(R.OverallForce, minSamples(0.5), R.FMaxDist, R.NumOfMaxPeaksF),
      {&R.FMax, &R.F1_3, &R.F1_10, &R.F1_20, &R.F1_50, &R.F1_100, &R.F1_250, &R.F1_500, &R.F1_1000,
       &R.F10p, &R.F5p, &R.F2p, &R.F1p, &R.F01p});
  ProgressThisFile.store(0.99);
  put(stats(R.OverallOverturningMoment, minSamples(0.5), R.MMaxDist, R.NumOfMaxPeaksM),
      {&R.MMax, &R.M1_3, &R.M1_10, &R.M1_20, &R.M1_50, &R.M1_100, &R.M1_250, &R.M1_500, &R.M1_1000,
       &R.M10p, &R.M5p, &R.M2p, &R.M1p, &R.M01p});
  if (noCrests) {
    AppendComment("No crests found", Comments);
    // Keeps a higher level, such as the 2 set for a stream function order that is too low.
    Reliabillity = std::max<std::int32_t>(Reliabillity, 1);
  }
}
