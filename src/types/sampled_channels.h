#pragma once
// The channels that data acquisition samples, as the acquisition set-up holds them and the gauge
// calibration measures and calibrates them.
#include <cstdint>
#include <string>
#include <vector>

#include "types/dynamic_arrays.h"

// One sampled channel.
struct TChannelsElement {
  std::string Name;
  std::string BoardName;
  std::int32_t BoardNo = 0;
  std::int32_t SubSystemNo = 0;
  std::int32_t InterfacePoint = 0;
  std::int32_t MeasType = 0;  // 0 voltage, 1 current
  std::int32_t DataFileNo = 0;
  double Gain = 0.0;
  double Filter = 0.0;
  std::string CalibFunction;
  bool RemoveOffset = false;
  double Offset = 0.0;
  double XPos = 0.0;
  double YPos = 0.0;
  TColor Color = 0;
  bool WaveGauge = false;
  bool MeasOffset = false;
};
using TChannelsArray = std::vector<TChannelsElement>;
