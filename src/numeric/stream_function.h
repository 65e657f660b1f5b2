#pragma once
// Stream function (Fourier) wave theory: a steady periodic wave of any height up to breaking on
// a horizontal bed, with the mean current or the discharge prescribed. A Fourier series of
// order N in the stream function is fitted to the free-surface conditions by Newton iteration,
// raising the height in up to eight steps.
#include <string>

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

// Velocities, accelerations and pressures; the caller checks that the point is in the water.
void StreamFunctionKinematics(double Direction, double t, double x, double y, double z, double k,
                              double h, double c, double U, double Density, double R, int N,
                              const TDynamicVector& B, double& u, double& v, double& w, double& ax,
                              double& ay, double& az, double& p, double& pd);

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
