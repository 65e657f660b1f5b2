#pragma once
// White noise sent through the filters of every output point: one noise stream per direction
// d, w_d, shared by all points, and y_p[n] = sum over d and k of w_d[n + k] h_pd[k] (the dot
// product of direction d's current window of F values with the point's kernel d). The noise is
// drawn as the window rule draws it: first F values for each direction in turn, then after each
// sample one new value per direction, directions ascending.
#include <cstdint>
#include <functional>
#include <vector>

#include "numeric/synthesis.h"
#include "types/dynamic_arrays.h"

// Kernels[p] holds the D kernels (F taps each) of point p; every point has the same D and F.
// Series[p] gets N values. Progress(n) is called after each block with the samples done; a true
// Stop() ends the filtering (returns false). Overlap-save FFT convolution; the kernels' spectra
// are kept when they fit in about 512 MB, else transformed again for every block.
bool FilterWhiteNoise(TRandomGenerator& Generator, const std::vector<TDynamicMatrix>& Kernels,
                      std::int32_t N, TDynamicMatrix& Series,
                      const std::function<bool()>& Stop = {},
                      const std::function<void(std::int32_t)>& Progress = {});

// The same sum taken directly, window by window (for checks on small cases).
void FilterWhiteNoiseDirect(TRandomGenerator& Generator, const std::vector<TDynamicMatrix>& Kernels,
                            std::int32_t N, TDynamicMatrix& Series);
