#pragma once
// TCalcSingleFileCylinder: the wave load on a vertical circular pile standing on the bed and
// piercing the surface. For one set of inputs it synthesises the surface elevation at the pile
// axis, the Morison force per unit length (inertia and drag, plus a slamming term for regular
// waves) at every level of the stretched water column for every sample, the overall force and
// the overturning moment about the bed, and the crest statistics of the three signals.
//
// Regular waves by first-order Stokes, fifth-order Stokes or stream function theory; irregular
// waves from one of nine spectra, long-crested or short-crested. The phases of irregular waves
// come from the worker's own generator, seeded once by its owner.
//
// The work is spread over threads: regular waves by blocks of samples (each sample's column is
// integrated in double precision as it is computed), irregular waves by blocks of levels (each
// level is one inverse-FFT synthesis of velocity and acceleration).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "numeric/synthesis.h"
#include "tools/cylinder_records.h"
#include "types/worker_thread.h"

// Slamming coefficient of a cylinder of diameter D penetrated by s: 5.15 (D / (D + 19 s) +
// 0.107 s / D).
double CylinderSlammingCoefficient(double D, double s);

// The penetration s of the surface into the front of the pile at level z, and v the horizontal
// velocity of the last wet point visited. At(x, eta, u) gives the elevation and the horizontal
// velocity (0 where dry) at x for that level and time. s = -5 when the level is dry at the front.
struct TCylinderPenetration {
  double s = 0.0;
  double v = 0.0;
};
TCylinderPenetration CylinderPenetrationSearch(
    double D, double z, const std::function<void(double x, double& eta, double& u)>& At);

// Extra slamming levels above the axis surface: max(20, ceil(Nz / 5)).
std::int32_t CylinderSlammingLevels(std::int32_t Nz);

// Bytes the force distribution of N rows of Columns singles takes (rows and their bookkeeping).
std::uint64_t CylinderForceMatrixBytes(std::int64_t N, std::int64_t Columns);

class TCalcSingleFileCylinder : public TWorkerThread {
 public:
  explicit TCalcSingleFileCylinder(std::uint32_t Seed = 0);
  ~TCalcSingleFileCylinder() override;

  void PassParametersToThread(const TCylinderInputRecord& In);
  // Moves the results into Out (the worker holds nothing afterwards): Succesfull is (ErrorStr
  // empty and CalcSuccesFull).
  void PickResultsFromThread(TCylinderResultsOutputRecord& Out);

  // ---- inputs ----
  double SampleFreq = 0, SampleDuration = 0, D = 0, CM = 0, CD = 0, Fetch = 0, U = 0, H = 0, T = 0,
         PeakEnhancementFactor = 0, WaterDepth = 0, DirSpreadValue = 0, U_mean = 0, Q_mean = 0,
         Density = 0, AngleInterval = 0;
  bool InclSlamming = false;
  std::int32_t No_dz_Steps = 0, WaveType = 0, Wave3DType = 0, WaveSpectrum = 0, DirSpreadDist = 0,
               Regulartheory = 0, CurrentOrDischargeGiven = 0, Stoke1OrderProfilesType = 0,
               StreamFunctionTheoryOrder = 0, DirNo = 0;

  // Threads of the level and sample loops (0: the machine's processor count).
  int Threads = 0;
  // Largest force distribution accepted, bytes (0: half of the physical memory).
  std::uint64_t MemoryLimit = 0;
  // Called on the worker's thread with each progress text of the regular-wave sample loops
  // before it becomes Job (tests follow the run with it).
  std::function<void(const std::string&)> JobReported;

  // ---- state and results (read after ThreadFinishedCalc) ----
  std::atomic<double> ProgressThisFile{0.0};
  std::string ErrorStr;
  std::string Comments;
  std::int32_t Reliabillity = 0;
  TCylinderResultsOutputRecord Results;

 protected:
  void CalcSingleFile() override;

 private:
  bool Run();
  bool Regular(std::int32_t N, double L, double Epsilon);
  bool Irregular(std::int32_t N);
  void Statistics(std::int32_t N);
  void ReportJob(std::string Job);
  TRandomGenerator generator_;
};
