#pragma once
// Stream function (Fourier) wave theory: a steady periodic wave of any height up to breaking on
// a horizontal bed, with the mean current or the discharge prescribed. A Fourier series of
// order N in the stream function is fitted to the free-surface conditions by Newton iteration,
// raising the height in up to eight steps.
#include <string>

#include "numeric/wave_kinematics.h"
#include "types/dynamic_arrays.h"

// Largest order accepted; beyond it the solve fails (the systems grow as (2N + 6)^2).
constexpr int StreamFunctionMaxOrder = 200;

// A regular wave to solve, in SI units at the scale the caller works in (callers pass prototype
// values).
struct TStreamFunctionInput {
  int N = 0;                   // order of the Fourier series (1 .. StreamFunctionMaxOrder)
  int CurrentOrDischarge = 0;  // 0: mean current U prescribed; 1: discharge Q prescribed
  double H = 0.0;              // wave height (m)
  double T = 0.0;              // period (s)
  double h = 0.0;              // depth (m)
  double U = 0.0;              // mean current (m/s): prescribed, else the start of the iteration
  double Q = 0.0;              // discharge per metre of crest (m^2/s), read when prescribed
};

// A solution, at the scale of its input. The arrays are assigned (their storage is reused when
// the caller passes the same solution again).
struct TStreamFunctionSolution {
  double U = 0.0;             // mean current (m/s): the input's, or c - u_f for a given discharge
  double Q = 0.0;             // discharge c h + Q0 (m^2/s)
  double L = 0.0;             // wave length (m)
  double R = 0.0;             // Bernoulli constant (m^2/s^2)
  double Q0 = 0.0;            // stream function constant (m^2/s)
  double c = 0.0;             // celerity (m/s)
  TDynamicVector EtaFourier;  // elevation Fourier coefficients [0..N] (m)
  TDynamicVector B;           // stream function coefficients [1..N] (m^2/s)
  TDynamicVector Eta;         // elevation at the collocation points [1..N+1] (m)
  bool Failed = true;         // no solution; the values then hold the last iterate
};

// Solves In into Out. U and Q start as the input's; L, R, Q0 and c as 0; the arrays get 2N + 7
// zeros once N is valid. On return B[1..N], Eta[1..N+1], EtaFourier[0..N]; Q := c h + Q0;
// U := c - u_f when the discharge is prescribed. Failed reports a singular Jacobian, a surface
// beyond 1.2 step heights, more than 15 Newton iterations in a step, or invalid input; the
// outputs then hold the last iterate (an invalid order leaves the arrays as they were).
void StreamFunctionSolve(const TStreamFunctionInput& In, TStreamFunctionSolution& Out);

// Surface elevation of a solution at a point and time.
double StreamFunctionEta(const TDynamicVector& EtaFourier, int N, double Direction, double k,
                         double c, double x, double y, double t);

// A solved stream function wave; its coefficients B are passed beside it.
struct TStreamFunctionWave {
  double Direction = 0.0;  // direction of travel from the x axis (rad)
  double k = 0.0;          // wave number 2 pi / L (1/m)
  double h = 0.0;          // depth (m)
  double c = 0.0;          // phase speed (m/s)
  double U = 0.0;          // current (m/s)
  double Density = 0.0;    // water density (kg/m^3)
  double R = 0.0;          // Bernoulli constant of the solution (m^2/s^2)
  int N = 0;               // order
};
// Velocities, accelerations and pressures (Eta is left 0: StreamFunctionEta gives it); the caller
// checks that the point is in the water.
TWaveKinematics StreamFunctionKinematics(const TStreamFunctionWave& Wave, const TDynamicVector& B,
                                         const TWavePoint& At);

// Energy of a solution per metre of crest, at the scale of the solution.
struct TStreamFunctionEnergy {
  double KineticEnergy = 0.0;    // (J/m^2)
  double PotentialEnergy = 0.0;  // (J/m^2)
  double EnergyFlux = 0.0;       // (W/m)
};
// Energy of the solution S of order N in depth h (m) for water of Density (kg/m^3); S.Q is not
// used.
TStreamFunctionEnergy StreamFunctionIntegrals(const TStreamFunctionSolution& S, int N, double h,
                                              double Density);

// Text printout of the solution S of In (wave number and celerities from S.L, In.T and S.U).
// Raises EFileIOError when the file cannot be written.
void WriteStreamFunctionSolution(const std::string& FileName, const TStreamFunctionInput& In,
                                 const TStreamFunctionSolution& S);
