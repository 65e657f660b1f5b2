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

// CurrentOrDischarge 0: mean current U prescribed; 1: discharge Q prescribed. On return L, the
// Bernoulli constant R, the stream function constant Q0 and the celerity c; B[1..N], Eta[1..N+1]
// at the collocation points, EtaFourier[0..N]; Q := c h + Q0; U := c - u_f when the discharge is
// prescribed. Failed reports a singular Jacobian, a surface beyond 1.2 step heights, more than
// 15 Newton iterations in a step, or invalid input; the outputs then hold the last iterate.
void StreamFunctionSolve(int N, int CurrentOrDischarge, double H, double T, double h, double& U,
                         double& Q, double& L, double& R, double& Q0, double& c,
                         TDynamicVector& EtaFourier, TDynamicVector& B, TDynamicVector& Eta,
                         bool& Failed);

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

// Kinetic and potential energy and energy flux per metre of crest; Q is not used.
void StreamFunctionIntegrals(int N, double h, double L, double c, double U, double Q, double R,
                             double Q0, double Density, const TDynamicVector& Eta,
                             double& KineticEnergy, double& PotentialEnergy, double& EnergyFlux);

// Text printout of a solution. Raises EFileIOError when the file cannot be written.
void WriteStreamFunctionSolution(const std::string& FileName, int N, double T, double H, double h,
                                 double k, double L, double R, double Q0, double CRel, double CAbs,
                                 double U, double QMean, bool CurrentGiven, bool DischargeGiven,
                                 const TDynamicVector& B, const TDynamicVector& Eta,
                                 const TDynamicVector& EtaFourier);
