#pragma once
// Linear-theory conversion of wave pressure below the surface into surface elevation: the
// factor per frequency (with an optional cut-off of the amplification), its curve for display,
// and the conversion of a whole pressure series in the frequency domain.
#include <atomic>
#include <cstdint>

#include "types/dynamic_arrays.h"

// Receives the points of a curve (a chart series in the windows).
class TPointSeriesSink {
 public:
  virtual ~TPointSeriesSink() = default;
  virtual void AddXY(double x, double y) = 0;
};

// Metres of elevation per unit of pressure at one frequency (Hz). Scale is the pressure per
// metre of water column (rho g for Pa), Elevation the sensor level (negative below still
// water). With UseCutOff a factor above CutOff/Scale (an amplification above CutOff) is 0.
double PressureToElevationFactor(double Frequency, double Scale, double Depth, double Elevation,
                                 double CutOff, bool UseCutOff);

// Adds 10,000 points (f, amplification) for f = FMax i/10000, i = 1 .. 10000.
void PlotPressureTransferFunction(double FMax, double Scale, double Depth, double Elevation,
                                  double CutOff, bool UseCutOff, TPointSeriesSink& Series);

// Replaces the pressure series by the surface elevation. With TrimToFFTLength the series is
// first shortened (by at most 0.5 %) to the length with the most prime factors. A Cancel set
// during the forward transform returns at once, the series trimmed and tapered but not
// converted; set during the inverse transform it leaves the series' values unfinished (callers
// discard a cancelled conversion).
void ConvertPressureSeriesToElevation(TDynamicVector& Series, std::int32_t TaperSamples,
                                      bool TrimToFFTLength, double SampleFreq, double Scale,
                                      double Elevation, double Depth, double CutOff, bool UseCutOff,
                                      const std::atomic<bool>& Cancel);
void ConvertPressureSeriesToElevation(TDynamicVector& Series, std::int32_t TaperSamples,
                                      bool TrimToFFTLength, double SampleFreq, double Scale,
                                      double Elevation, double Depth, double CutOff, bool UseCutOff,
                                      const bool& Cancel);
