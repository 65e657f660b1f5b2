#pragma once
// Wind-wave hindcast: significant wave height and peak period from wind speed, measuring
// elevation, storm duration, fetch and depth by the SPM 1984 deep- and shallow-water methods and
// the Hurdle & Stive modification; the wind duration conversion; and the SPM Hindcast project
// payload. SI units; g is GravityAcc at every call.
#include <array>
#include <cstdint>
#include <string>

#include "tools/calculator_project.h"
#include "types/input_ranges.h"

inline constexpr const char* kSPMHindcastType = "SPM Hindcast";

struct THindcastResult {
  double Ua = 0, Hm0 = 0, Tp = 0, tmin = 0, Feff = 0;
  std::string LimitText;
};

double WindSpeedAt10m(double Uz, double z);
double WindStressFactor(double Uz, double z);
double DeepWaterMinDuration(double Ua, double F);
double DeepWaterWaveHeight(double Ua, double F);
double DeepWaterPeakPeriod(double Ua, double F);
double ShallowWaterWaveHeight(double Ua, double F, double h);
double ShallowWaterPeakPeriod(double Ua, double F, double h);
// 1/2 ln((1 + x)/(1 - x)), infinite within 1e-12 of +-1.
double HindcastArtanh(double x);

THindcastResult SPMHindcastDeepWater(double Uz, double z, double t, double F);
THindcastResult SPMHindcastShallowWater(double Uz, double z, double t, double F, double h);
THindcastResult HurdleStiveHindcast(double Uz, double z, double t, double F, double h);

// The inputs as typed (units of the window) and the first one outside its range: 0 z, 1 wind
// speed, 2 duration, 3 RL, 4 RT, 5 fetch, 6 depth (only when the method uses it).
struct THindcastInputs {
  double z = 0, Uz = 0, tHours = 0, RL = 0, RT = 0, FetchKm = 0, h = 0;
  bool UsesDepth = false;
};
TInputRefusal CheckHindcastInputs(const THindcastInputs& In);
// True when every output is a finite number of at least 0 and the height and period are positive.
bool HindcastResultFinite(const THindcastResult& R);

// The ratio of the t-second mean wind speed to the one-hour mean.
double DurationWindFactor(double t);
// The speed averaged over Tw seconds of a speed Ug averaged over Tg seconds.
double ConvertWindDuration(double Ug, double Tg, double Tw);

struct TSPMHindcastState {
  std::int32_t Method = 1, WaveType = 0;
  std::string Elevation = "10", WindVelocity, Duration, RL = "1", RT = "1.1", Fetch, WaterDepth;
  std::string GivenT, GivenU, WantedT, CalculatedU;
  bool DialogOutputShown = false;
  bool OutputShown = false;
  // Ua, limit text, minimum duration, effective fetch, Hm0, Tp
  std::array<std::string, 6> Outputs;
};
void WriteSPMHindcastPayload(TMyFileStream& s, const TSPMHindcastState& S);
void TextWriteSPMHindcastPayload(TTextFile& F, const TSPMHindcastState& S);
void ReadSPMHindcastPayload(TMyFileStream& s, TSPMHindcastState& S, double Version);
void TextReadSPMHindcastPayload(TTextFile& F, TSPMHindcastState& S, double Version);
