/*
 * Turns the step shares of one running file into a single weighted share, turns a share into a bar
 * position, and places the label and bar of the progress slots. The share functions divide the
 * weighted sum by the weights in use, so steps at 0..1 give a result in 0..1. The functions keep
 * no state between calls.
 */
#include "analysis/timeseries/timeseries_progress.h"

#include <algorithm>
#include <cmath>

#include "types/rounding.h"

double CalcProgressThisFileIrregularElevations(const TTimeSeriesOptions& Options,
                                               double ProgressThisFileRead,
                                               double ProgressThisFileBandPassFilt,
                                               double ProgressThisFileFreqDomain,
                                               double ProgressThisFileTimeDomain) {
  // Reading has weight 1 whatever the options say, so w is never 0. With all three options on, w
  // ends at 1 + 3 + 3 + 8 = 15.
  double w = 1.0, p = ProgressThisFileRead;
  if (Options.DoBandPassFiltElevationDefault) w += 3.0, p += 3.0 * ProgressThisFileBandPassFilt;
  if (Options.DoFreqDomainAnalysisElevationDefault) w += 3.0, p += 3.0 * ProgressThisFileFreqDomain;
  if (Options.DoTimeDomainAnalysisElevationDefault) w += 8.0, p += 8.0 * ProgressThisFileTimeDomain;
  return p / w;
}

double CalcProgressThisFileRegularElevations(double ProgressThisFileRead,
                                             double ProgressThisFileTimeDomain) {
  return (ProgressThisFileRead + 8.0 * ProgressThisFileTimeDomain) / 9.0;
}

namespace {
// The starting weight 7 is 1 for reading plus 6 for the time domain; the band-pass raises it to
// 10.
double LoadProgress(bool bandPass, double read, double band, double time) {
  double w = 7.0, p = read + 6.0 * time;
  if (bandPass) w += 3.0, p += 3.0 * band;
  return p / w;
}
}  // namespace

double CalcProgressThisFileForces(const TTimeSeriesOptions& Options, double ProgressThisFileRead,
                                  double ProgressThisFileBandPassFilt,
                                  double ProgressThisFileTimeDomain) {
  return LoadProgress(Options.DoBandPassFiltForcesDefault, ProgressThisFileRead,
                      ProgressThisFileBandPassFilt, ProgressThisFileTimeDomain);
}

double CalcProgressThisFileRunUp(const TTimeSeriesOptions& Options, double ProgressThisFileRead,
                                 double ProgressThisFileBandPassFilt,
                                 double ProgressThisFileTimeDomain) {
  return LoadProgress(Options.DoBandPassFiltRunUpDownDefault, ProgressThisFileRead,
                      ProgressThisFileBandPassFilt, ProgressThisFileTimeDomain);
}

std::int32_t ProgressBarPosition(double Share) {
  // std::clamp lets NaN through, and NaN has no integer value to round to.
  if (!std::isfinite(Share)) return 0;
  return RoundToInt(std::clamp(Share, 0.0, 1.0) * 100.0);
}

std::vector<TProgressSlotLayout> ArrangeCalcProgressBars(std::int32_t PanelWidth,
                                                         std::int32_t SlotCount, double Scale) {
  std::vector<TProgressSlotLayout> out;
  if (SlotCount <= 0) return out;
  const auto S = [Scale](double x) { return RoundToInt(x * Scale); };
  // Rounding down keeps the slots together within the panel: 758 pixels over 4 slots give 189
  // each.
  const std::int32_t slotWidth =
      static_cast<std::int32_t>(std::floor(static_cast<double>(PanelWidth) / SlotCount));
  const std::int32_t barWidth =
      static_cast<std::int32_t>(std::floor(std::min(0.4 * slotWidth, static_cast<double>(S(150)))));
  // The label gets what the bar and the gaps leave: 189 - 75 - 15 = 99. In narrow slots this turns
  // negative, 11 - 4 - 15 = -8 for 64 slots, hence the floor of 1.
  std::int32_t labelWidth = slotWidth - barWidth - S(15);
  if (labelWidth <= 1) labelWidth = 1;
  if (labelWidth >= S(170)) labelWidth = S(170);
  // Wide slots are packed to the left instead of spread out.
  const std::int32_t step = std::min(slotWidth, barWidth + labelWidth + S(15));
  out.resize(static_cast<std::size_t>(SlotCount));
  for (std::int32_t i = 0; i < SlotCount; ++i) {
    auto& s = out[static_cast<std::size_t>(i)];
    s.LabelLeft = S(5) + i * step;
    s.LabelWidth = labelWidth;
    s.BarLeft = S(10) + labelWidth + i * step;
    s.BarWidth = barWidth;
  }
  return out;
}
