#pragma once
// The target spectrum of a data file (or of one of its channels) as points for a spectrum chart,
// with the short description shown in the chart's text box.
#include <cstdint>
#include <string>
#include <vector>

#include "types/data_file_records.h"

struct TTargetSpectrumPoint {
  double Frequency = 0.0;  // Hz, at the chart's scale
  double Density = 0.0;    // summed density of the leading valid entries
};

// Fills Series with NumberOfPoints + 1 points from 0 to MaxFreq. The entries are those of
// GetChannelSpecParameters; their values are converted from the file's scale to the chart's by
// Froude similarity with LengthScale. An entry that fails its checks ends the sum (later entries
// are not added). MaxDensity is the largest summed density; Description is built only for
// exactly one entry that is shown (lines joined by a carriage return); SpectrumShown tells
// whether any entry passed (the chart shows the series exactly then). Nothing is raised: an
// entry whose density cannot be evaluated counts as failing its checks.
void MakeTargetSpectrumSeries(double LengthScale, const TDataFileTestParameters& TestParameters,
                              std::int32_t ChannelIndex, double MaxFreq,
                              std::int32_t NumberOfPoints, double& MaxDensity,
                              std::vector<TTargetSpectrumPoint>& Series, std::string& Description,
                              bool& SpectrumShown);
