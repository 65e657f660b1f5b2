#pragma once
// Hilbert transform of a record, the groupiness factor of its envelope energy (one number and a
// sliding-window time series), and the sliding reflection coefficient of separated incident and
// reflected waves.
#include "types/dynamic_arrays.h"

// An antisymmetric kernel of L coefficients with the response of a Hilbert transformer (-i for
// positive, +i for negative frequencies), applied by correlation with its element L div 2 on the
// current sample.
void DesignHilbertFilter(TDynamicVector& Kernel, int L);

// The Hilbert transform of the first N samples: H gets N - (FilterLength - 1) div 2 values,
// H[j] belonging to Series[j]; samples before the record count as zeros.
void HilbertTransform(const TDynamicVector& Series, TDynamicVector& H, int FilterLength, int N,
                      bool& Cancel);

// GF = standard deviation of the envelope energy (x^2 + H^2) / 2 over the variance of x. On entry
// HilbertThenGF holds the Hilbert transform (values missing at its end count as 0), on return
// the groupiness time series over a sliding Window (N values, 0 where the window does not fit).
void CalcGroupinessFactorTimeSeries(const TDynamicVector& Series, TDynamicVector& HilbertThenGF,
                                    double& GF, int Window, int N, bool& Cancel);

// Kr = RMS of the reflected over RMS of the incident wave in a sliding Window; 0 where the window
// does not fit and where the incident window has no energy.
void CalcReflectionCoefficientTimeSeries(const TDynamicVector& Incident,
                                         const TDynamicVector& Reflected, int Window,
                                         TDynamicVector& Kr);
