#pragma once
// The force and the moment about a chosen level from two moment series measured about the
// levels Pos1 and Pos2 of one structure.
#include <cstdint>

#include "types/dynamic_arrays.h"

// In place: M1 becomes the force F = (M1 - M2) / |Pos1 - Pos2|, M2 the moment about PosResults,
// MomentPosDirection F (PosResults - Pos2) + MomentPosDirection s M2 with s = +1 for
// Pos1 >= Pos2, else -1 (the moment of F about its line of action, without dividing by the
// force, so samples of equal moments pass). Series of different lengths set ConversionFailed
// and raise "Error in conversion: Time series must have same length"; Pos1 = Pos2 raises
// "Division by zero.". Both raise EMarelogError and leave the series unchanged.
void CalcForceAndMomentFrom2MomentsMeas(TDynamicVector& M1, TDynamicVector& M2, double Pos1,
                                        double Pos2, double PosResults,
                                        std::int32_t MomentPosDirection, bool& ConversionFailed);
