#pragma once
// For tests that compare the theories value by value: the kinematics unpacked into variables.
#include <cstdint>

#include "numeric/linear_wave_theory.h"
#include "numeric/stokes5.h"

namespace kinematics_test {

inline void Unpack(const TWaveKinematics& k, double& Eta, double& u, double& v, double& w,
                   double& ax, double& ay, double& az, double& p, double& pd) {
  Eta = k.Eta;
  u = k.u;
  v = k.v;
  w = k.w;
  ax = k.ax;
  ay = k.ay;
  az = k.az;
  p = k.p;
  pd = k.pd;
}

// Linear theory at (x, y, z, t).
inline void Linear(double H, double T, double Direction, double h, double U, double Density,
                   double x, double y, double z, double t, std::int32_t Stretching, double& Eta,
                   double& u, double& v, double& w, double& ax, double& ay, double& az, double& p,
                   double& pd) {
  Unpack(LinearKinematics({H, T, Direction, h, U, Density, Stretching}, {x, y, z, t}), Eta, u, v, w,
         ax, ay, az, p, pd);
}

// Fifth-order Stokes theory at (x, y, z, t).
inline void Stoke5(double T, double Direction, double L, double Epsilon, double h, double x,
                   double y, double z, double t, double U, double Density, double& Eta, double& u,
                   double& v, double& w, double& ax, double& ay, double& az, double& p,
                   double& pd) {
  Unpack(Stoke5Kinematics({T, Direction, L, Epsilon, h, U, Density}, {x, y, z, t}), Eta, u, v, w,
         ax, ay, az, p, pd);
}

}  // namespace kinematics_test
