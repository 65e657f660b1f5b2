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

// The largest amplification 1 / Kp the conversion applies when the cut-off is switched off:
// beyond it the pressure signal of a wave is below any transducer's noise, and multiplying
// that noise gives elevations of no meaning (up to the largest representable numbers).
inline constexpr double kMaxPressureAmplification = 100.0;

struct TPressureConversion {
  double SampleFreq = 0.0;  // Hz, of the series as read
  double Scale = 0.0;       // pressure per metre of water column (rho g)
  double Elevation = 0.0;   // sensor level below still water (m, negative)
  double Depth = 0.0;       // water depth (m)
  double CutOff = 0.0;      // bound of the amplification 1 / Kp when UseCutOff
  bool UseCutOff = false;
  // Keep every (DecimationStep + 1)-th sample of the elevation; the lines above the kept
  // sampling's Nyquist frequency are removed first, so nothing aliases.
  std::int32_t DecimationStep = 0;
};

struct TPressureConversionReport {
  // The lowest frequency (Hz) whose line was left out because its amplification exceeded the
  // cut-off (CutOffFrom) or, with the cut-off off, kMaxPressureAmplification (BoundedFrom);
  // 0 when none was.
  double CutOffFrom = 0.0;
  double BoundedFrom = 0.0;
  double AntiAliasFrom = 0.0;  // Hz; lines from here on removed before decimating, 0 none
};

// Replaces the pressure series by the surface elevation, every sample kept (then decimated):
// the whole record goes through one transform with its ends continued
// (numeric/record_extension.h), no taper and no cut reach the result. Raises EMarelogError for
// a sensor above the still water level or below the bed, a depth or sample frequency that is
// not positive. A Cancel set during the transforms returns with the series unfinished (callers
// discard a cancelled conversion).
TPressureConversionReport ConvertPressureRecordToElevation(TDynamicVector& Series,
                                                           const TPressureConversion& C,
                                                           const std::atomic<bool>& Cancel);
