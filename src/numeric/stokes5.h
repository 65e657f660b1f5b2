#pragma once
// Fifth-order Stokes theory (Skjelbreia and Hendrickson 1960): a steady periodic wave on a
// horizontal bed with a uniform current, described by the wave number k and the steepness
// parameter lambda (Epsilon). Units are SI, z upward from the still-water level, bed at -h.
#include "numeric/wave_kinematics.h"
#include "types/dynamic_arrays.h"

// True for zero, negative, subnormal, infinite and NaN values.
bool OutsideFloatRange(double x);

// Coefficient matrices, indexed from 1 (row and column 0 stay zero): A and B 6 x 6, C 2 x 5,
// D and E 2 x 6 (D[1][n], E[1][n] the velocity and elevation amplitudes of harmonic n).
void Stoke5Coefficients(double k, double h, double lambda, TDynamicMatrix& A, TDynamicMatrix& B,
                        TDynamicMatrix& C, TDynamicMatrix& D, TDynamicMatrix& E);

// Wave length L and steepness parameter (returned in Epsilon). On failure L = 0, Failed true.
void Stoke5Solve(double H, double T, double h, double U, double& L, double& Epsilon, bool& Failed);

// Mean discharge per metre of crest; 0 when the wave cannot be solved.
double Stoke5Discharge(double H, double T, double h, double U);

// DischargeGiven = 0: U is input, Q output (when ComputeDischarge). Otherwise Q is input and the
// current U that carries it is output. L = 0 on return means the wave could not be solved.
void Stoke5WaveLengthAndCurrent(double T, double h, double H, int DischargeGiven, double& U,
                                double& Q, double& L, double& Epsilon, bool ComputeDischarge);

// A solved wave of fifth-order Stokes theory (the height enters through L and Epsilon).
struct TStoke5Wave {
  double T = 0.0;          // period (s)
  double Direction = 0.0;  // direction of travel from the x axis (rad)
  double L = 0.0;          // wave length (m)
  double Epsilon = 0.0;    // expansion parameter of the solution (-)
  double h = 0.0;          // depth (m)
  double U = 0.0;          // current (m/s)
  double Density = 0.0;    // water density (kg/m^3)
};
// The nine quantities at one point and time.
TWaveKinematics Stoke5Kinematics(const TStoke5Wave& Wave, const TWavePoint& At);

// A solved wave whose coefficients are computed once, for evaluating it at many points; At gives
// what Stoke5Kinematics gives for the same wave and point.
class TStoke5Evaluator {
 public:
  explicit TStoke5Evaluator(const TStoke5Wave& Wave);
  TWaveKinematics At(const TWavePoint& P) const;

 private:
  TStoke5Wave wave_;
  double k_ = 0.0, hc_ = 0.0;
  double D_[6] = {}, E_[6] = {};
};
