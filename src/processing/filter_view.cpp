/*
 * Designs one file's filter with the settings of a filtering model and turns the outcome into bars
 * for charts. The design writes into the model itself, so its length, coefficients, gain and phase
 * are replaced, and the bars are then read from the model. The axis functions widen the span of
 * such bars by a factor of 1.2.
 */
#include "processing/filter_view.h"

#include <algorithm>

#include "numeric/filter_files.h"

TFilterViewBars DesignFilterForView(TFilteringModel& M, std::int32_t f) {
  const double fs = M.Files.SampleFreq.at(static_cast<std::size_t>(f));
  // The filter arrays are the model's, swapped in and back (also when the design raises).
  TFilterKernel filter;
  const auto swapFilter = [&] {
    std::swap(filter.FilterLength, M.FilterLength);
    filter.Kernel.swap(M.FilterCoefs);
    filter.Gain.swap(M.Gain);
    filter.Phase.swap(M.Phase);
  };
  swapFilter();
  try {
    BuildFilterResponseAndKernel(
        {M.ApplyMethod, M.FilterType, kViewFilterSamples, M.CosineTaperFilter, M.TaperWidth, fs,
         M.LowerBound, M.UpperBound, M.EigenFreq, M.DampingRatio},
        M.Files.FileNames.at(static_cast<std::size_t>(f)), M.FreqRespFileData, M.FilterLoaded,
        filter);
  } catch (...) {
    swapFilter();
    throw;
  }
  swapFilter();
  TFilterViewBars b;
  b.Note = filter.Note;
  b.TimeDomain = M.ApplyMethod == 1;
  // The length is read after the design, which may have changed it: 51 samples at 50 Hz give steps
  // of 0.98 Hz.
  b.FrequencyStep = M.FilterLength > 0 ? fs / M.FilterLength : 0.0;
  b.Gain.reserve(M.Gain.size());
  for (std::size_t j = 0; j < M.Gain.size(); ++j)
    b.Gain.emplace_back(static_cast<double>(j) * b.FrequencyStep, M.Gain[j]);
  for (std::size_t j = 0; j < M.Phase.size(); ++j)
    b.Phase.emplace_back(static_cast<double>(j) * b.FrequencyStep, M.Phase[j]);
  if (b.TimeDomain) {
    // A negative length is raised to 0 first, since the cast would make it huge.
    const std::size_t n =
        std::min(M.FilterCoefs.size(), static_cast<std::size_t>(std::max(M.FilterLength, 0)));
    for (std::size_t j = 0; j < n; ++j)
      b.Kernel.emplace_back(static_cast<double>(j) / fs, M.FilterCoefs[j]);
  }
  return b;
}

std::pair<double, double> ViewAxisRange(double m, double M) {
  // Each limit must move outwards, so the sign decides between dividing and multiplying: 2 to 4
  // becomes 1.67 to 4.8, and -3 to -1 becomes -3.6 to -0.83.
  return {m > 0.0 ? m / 1.2 : m * 1.2, M < 0.0 ? M / 1.2 : M * 1.2};
}

std::pair<double, double> ViewAxisRange(const std::vector<std::pair<double, double>>& Bars) {
  if (Bars.empty()) return {0.0, 0.0};
  // Starting from the first bar rather than 0 keeps the range of all-negative bars below 0.
  double lo = Bars[0].second, hi = Bars[0].second;
  for (const auto& [x, y] : Bars) {
    lo = std::min(lo, y);
    hi = std::max(hi, y);
  }
  return ViewAxisRange(lo, hi);
}
