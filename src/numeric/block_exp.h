#pragma once
// e^x over an array, for the passes of the fits over many points: within 1 ulp of std::exp
// (2 ulp on a processor without FMA), and exactly std::exp's value for x outside
// [-708, 709] (overflow, the subnormal range, infinities and NaN). Out and X must not overlap.
#include <cstddef>

void ExpBlock(const double* x, double* out, std::size_t n);
