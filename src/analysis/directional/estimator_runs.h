#pragma once
// The judgements of the BDM and MLM runs of the 3D analysis worker: the record-length and
// sub-series checks, the reflection-coefficient checks and the frequency bins the MLM analyses.
// The runs themselves are members of the worker (directional_worker.h).
#include <cstdint>
#include <string>

// Samples that k mean wave periods T02 (prototype) take at the prototype sample frequency fp_s.
std::int32_t DirectionalMinSamples(double fp_s, double k, double T02);

// The length and sub-series checks: only the first of the four that applies acts.
void DirectionalLengthChecks(std::int32_t n, std::int32_t SubSeriesNo, double fp_s, double T02,
                             std::int32_t& Reliability, std::string& Comments);

// The reflection-coefficient checks. NumberOfParameters 3 or more, or a BDM run (pass 3), skips
// the checks of a run without reflection separation.
void DirectionalReflectionChecks(double TotalReflectionCoef, std::int32_t NumberOfParameters,
                                 std::int32_t& Reliability, std::string& Comments);

// The bins the MLM analyses: 1 .. N/2 - 1, narrowed to the cut-off band with band-pass on. The
// quotients are clamped into the bin range before rounding, so a top cut-off of 1e99 keeps the
// last bin. Raises when no bin is left.
void DirectionalMLMBins(bool DoBandPassFilt, std::int32_t N, double fp_s, double CutOffLowBound,
                        double CutOffTopBound, std::int32_t& First, std::int32_t& Last);
