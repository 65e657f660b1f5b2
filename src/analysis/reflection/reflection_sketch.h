#pragma once
// The input sketch of the Reflection Analysis window: a linear deep-water wave over a flume with
// one bar per gauge. No effect on the analysis.
#include <vector>

// Sketch x of gauge n (1-based): fixed places for gauges 1 to 10, then 0.1 apart.
double SketchGaugePosition(int n);
// Sketch x of every gauge from the distances between gauge 1 and gauges 2..n (Distances[k] for
// gauge k + 2): gauge 1 at the first fixed place, the others at their distance to scale, the
// whole array within the places of gauges 1 to 10. A distance that is not a finite number takes
// the fixed place of its gauge; with no usable distance every gauge keeps its fixed place.
std::vector<double> SketchGaugePositions(const std::vector<double>& Distances);
// 0.1 cos(2 pi t / T - 2 pi x / L0), T = 1.6 s, L0 = 9.8 T^2 / (2 pi).
double InputSketchElevation(double X, double Time);
