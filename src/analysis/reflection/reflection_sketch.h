#pragma once
// The input sketch of the Reflection Analysis window: a linear deep-water wave over a flume with
// one bar per gauge. No effect on the analysis.

// Sketch x of gauge n (1-based): fixed places for gauges 1 to 10, then 0.1 apart.
double SketchGaugePosition(int n);
// 0.1 cos(2 pi t / T - 2 pi x / L0), T = 1.6 s, L0 = 9.8 T^2 / (2 pi).
double InputSketchElevation(double X, double Time);
