#pragma once
// What the filter viewer draws: the filter of one data file designed as a run designs it, for a
// nominal record of 10000 samples, as gain, phase and (time domain) kernel bars, and the value
// axes with a 20 % margin that keeps 0 inside.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "processing/filtering_run.h"

inline constexpr std::int32_t kViewFilterSamples = 10000;

struct TFilterViewBars {
  std::vector<std::pair<double, double>> Gain, Phase, Kernel;  // (x, height)
  bool TimeDomain = false;
  double FrequencyStep = 0.0;  // Hz between gain bars
  std::string Note;  // what the filter built changed of the settings (shown above the charts)
};

// Designs the filter of file f into the model's filter fields (FilterLength, FilterCoefs,
// FilterLoaded, FreqRespFileData, Gain, Phase) and returns the bars. Raises what the design
// raises; the caller shows "Error in filter generation. " + message.
TFilterViewBars DesignFilterForView(TFilteringModel& M, std::int32_t f);

// The value axis of a bar chart: from m / 1.2 when m > 0 else m * 1.2, to M / 1.2 when M < 0
// else M * 1.2.
std::pair<double, double> ViewAxisRange(double Min, double Max);
// The same for a list of bars (0 .. 0 for none).
std::pair<double, double> ViewAxisRange(const std::vector<std::pair<double, double>>& Bars);
