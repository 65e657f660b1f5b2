#pragma once
// The point where the regular-wave theories evaluate a wave, and what they give there.
// Coordinates in m with z up from the still water level, time in s; the scale is the caller's.

// A point in the water and a time.
struct TWavePoint {
  double x = 0.0;  // m
  double y = 0.0;  // m
  double z = 0.0;  // m, 0 at the still water level, -h at the bed
  double t = 0.0;  // s
};

// Elevation, particle velocities, accelerations and pressures at a point.
struct TWaveKinematics {
  double Eta = 0.0;  // surface elevation (m)
  double u = 0.0;    // horizontal velocity along x (m/s)
  double v = 0.0;    // horizontal velocity along y (m/s)
  double w = 0.0;    // vertical velocity (m/s)
  double ax = 0.0;   // acceleration along x (m/s^2)
  double ay = 0.0;   // acceleration along y (m/s^2)
  double az = 0.0;   // vertical acceleration (m/s^2)
  double p = 0.0;    // pressure, hydrostatic part included (Pa)
  double pd = 0.0;   // dynamic pressure (Pa)
};
