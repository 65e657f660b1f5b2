#pragma once
// The jobs of regular (wave type 1) and bichromatic (wave type 2) waves, run by the reflection
// worker right after reading: period estimates when the periods are not given, the nonlinear
// harmonic separation, and the statistics of the separated series. They report through the
// time-domain fields of the worker and set CalcSuccesFull themselves at their normal end.
#include <cstdint>

class TCalcSingleFileInSeparateThreadReflectionAnalysis;
struct TReflectionWorkingSet;

void CalcRegularWaves(TCalcSingleFileInSeparateThreadReflectionAnalysis& Worker,
                      TReflectionWorkingSet& Set);
void CalcBichromaticWaves(TCalcSingleFileInSeparateThreadReflectionAnalysis& Worker,
                          TReflectionWorkingSet& Set);

// Wave length L of a regular wave of height H and period T in depth h with zero current (UOrQ 0)
// or zero discharge (UOrQ 1); ReducedH is set when the height had to be lowered to find a
// solution. Implemented with the nonlinear separation of regular waves; the irregular-wave jobs
// use it for the phase-speed factors of the nonlinear method.
void NonlinearWaveLengthAndCurrent(std::int32_t UOrQ, double H, double T, double h, double& L,
                                   bool& ReducedH);
