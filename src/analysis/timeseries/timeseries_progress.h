#pragma once
// The run progress of the time series window without its widgets: the share done of one file
// from its worker's step values, the total over the list, and the layout of the progress slots
// (one job label and one bar per running worker) in the status bar.
#include <cstdint>
#include <vector>

#include "analysis/timeseries/timeseries_run_model.h"

// Irregular elevations: weights 1 read, 3 band-pass, 3 frequency domain, 8 time domain, each
// step only when its option is on.
double CalcProgressThisFileIrregularElevations(const TTimeSeriesOptions& Options,
                                               double ProgressThisFileRead,
                                               double ProgressThisFileBandPassFilt,
                                               double ProgressThisFileFreqDomain,
                                               double ProgressThisFileTimeDomain);
// Regular and bichromatic elevations: (read + 8 time domain) / 9.
double CalcProgressThisFileRegularElevations(double ProgressThisFileRead,
                                             double ProgressThisFileTimeDomain);
// Forces (also forces and moments): (read + 3 band-pass when on + 6 time domain) / (7 or 10).
double CalcProgressThisFileForces(const TTimeSeriesOptions& Options, double ProgressThisFileRead,
                                  double ProgressThisFileBandPassFilt,
                                  double ProgressThisFileTimeDomain);
// Run-up and run-down: the same weights with the run-up band-pass option.
double CalcProgressThisFileRunUp(const TTimeSeriesOptions& Options, double ProgressThisFileRead,
                                 double ProgressThisFileBandPassFilt,
                                 double ProgressThisFileTimeDomain);

// A bar position 0..100 of a share 0..1, rounded half to even; a share that is no finite number
// gives 0.
std::int32_t ProgressBarPosition(double Share);

// Where ArrangeCalcProgressBars puts slot i (pixels inside the status panel).
struct TProgressSlotLayout {
  std::int32_t LabelLeft = 0, LabelWidth = 0, BarLeft = 0, BarWidth = 0;
};
// Slots evenly over PanelWidth; Scale is the monitor's dots per inch over 96 (sizes of 5, 10, 15,
// 150 and 170 pixels are scaled by it). No slots for SlotCount 0.
std::vector<TProgressSlotLayout> ArrangeCalcProgressBars(std::int32_t PanelWidth,
                                                         std::int32_t SlotCount,
                                                         double Scale = 1.0);
