#pragma once
// The theoretical regular wave drawn beside a measured one-period wave: stream function theory
// of order 20, or fifth-order Stokes theory when that finds no solution, of the same height,
// period and depth, shifted in time to line up with the measured wave. The result is a plain
// list of points for a chart series to show.
#include <string>

#include "types/dynamic_arrays.h"

// Points (time in s, elevation in m) of one period and the series title; empty points and an
// empty title when neither theory gives a wave.
struct TWaveModelCurve {
  TDynamicVector Time;
  TDynamicVector Eta;
  std::string Title;
};

// NPoints elevations of the stream function wave of order N, value i at time i T / NPoints - t0
// (crest at t = 0 for t0 = 0). Model is left as it is when the theory finds no solution.
// CurrentMode: 0 zero mean current, 1 zero discharge.
void StreamFunctionModelSeries(double H, double T, double Depth, double t0, int N, int NPoints,
                               int CurrentMode, TDynamicVector& Model);

// The same by fifth-order Stokes theory.
void StokesVModelSeries(double H, double T, double Depth, double t0, int NPoints, int CurrentMode,
                        TDynamicVector& Model);

// One period (1000 points) of the theoretical wave aligned with Measured (1000 values, value i
// at time i T / 1000): first by its crest and trough, then by the best cross-correlation within
// 100 steps either way. The title is TitlePrefix + "Stream Func." or + "Stokes V".
void PlotWaveModelTimeSeries(int CurrentMode, double T, double H, double Depth,
                             const TDynamicVector& Measured, const std::string& TitlePrefix,
                             TWaveModelCurve& Curve);
