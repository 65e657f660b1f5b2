#include "analysis/reflection/reflection_run.h"

#include <algorithm>
#include <cstdio>

#include "types/result_reuse.h"

namespace {

bool SettingsEqual(const TReflectionAnalysisResultsInputRecord& R,
                   const TReflectionAnalysisResultsInputRecord& N) {
  if (R.WaveType != N.WaveType || R.DoBandPassFilt != N.DoBandPassFilt ||
      R.DoFreqDomainAnalysis != N.DoFreqDomainAnalysis ||
      R.DoTimeDomainAnalysis != N.DoTimeDomainAnalysis || R.FormatDataFile != N.FormatDataFile ||
      R.KVXFormat != N.KVXFormat || R.HeadLineNo != N.HeadLineNo ||
      R.PointsToSkipStart != N.PointsToSkipStart || R.PointsToSkipEnd != N.PointsToSkipEnd ||
      R.EnableDownSampling != N.EnableDownSampling)
    return false;
  if (N.EnableDownSampling && R.DownSamplingFrequency != N.DownSamplingFrequency) return false;
  if (!CompareChannelArray(R.Channel, N.Channel)) return false;
  if (R.LengthScale != N.LengthScale || R.SampleFreq != N.SampleFreq ||
      R.WaterDepth != N.WaterDepth || R.SeaBedSlope != N.SeaBedSlope)
    return false;
  if (N.WaveType >= 1 && R.RegularWavePeriod1 != N.RegularWavePeriod1) return false;
  if (N.WaveType == 2 && R.RegularWavePeriod2 != N.RegularWavePeriod2) return false;
  if (R.Density != N.Density || R.NoGauges != N.NoGauges) return false;
  if (R.GaugeChannelNo != N.GaugeChannelNo || R.GaugeCalibFunction != N.GaugeCalibFunction ||
      R.DistanceGauges1N != N.DistanceGauges1N)
    return false;
  if (N.DoBandPassFilt) {
    if (R.BandpassAllowPointsToBeSkipped != N.BandpassAllowPointsToBeSkipped ||
        R.BandpassOnlyForPeriodCalc != N.BandpassOnlyForPeriodCalc ||
        R.DoHighPassFiltfpDependent != N.DoHighPassFiltfpDependent ||
        R.DoHighPassFiltfpIndependent != N.DoHighPassFiltfpIndependent ||
        R.DoLowPassFiltfpDependent != N.DoLowPassFiltfpDependent ||
        R.DoLowPassFiltfpIndependent != N.DoLowPassFiltfpIndependent)
      return false;
    if (N.DoHighPassFiltfpIndependent &&
        (R.CutOffLowBoundLimit != N.CutOffLowBoundLimit ||
         R.HighPassFiltfpIndependentScale != N.HighPassFiltfpIndependentScale))
      return false;
    if (N.DoLowPassFiltfpIndependent &&
        (R.CutOffTopBoundLimit != N.CutOffTopBoundLimit ||
         R.LowPassFiltfpIndependentScale != N.LowPassFiltfpIndependentScale))
      return false;
    if (N.DoHighPassFiltfpDependent && R.CutOffLowBoundLimitFactor != N.CutOffLowBoundLimitFactor)
      return false;
    if (N.DoLowPassFiltfpDependent && R.CutOffTopBoundLimitFactor != N.CutOffTopBoundLimitFactor)
      return false;
    if (N.DoLowPassFiltfpDependent && N.DoLowPassFiltfpIndependent &&
        R.LowPassMinMax != N.LowPassMinMax)
      return false;
    if (N.DoHighPassFiltfpDependent && N.DoHighPassFiltfpIndependent &&
        R.HighPassMinMax != N.HighPassMinMax)
      return false;
  }
  if (R.ForceUniformWeights != N.ForceUniformWeights ||
      R.CrossModeSeparation != N.CrossModeSeparation ||
      R.NonLinearOptimized != N.NonLinearOptimized)
    return false;
  if (N.DoFreqDomainAnalysis) {
    if (R.AutomaticDataNoInFFTBlock != N.AutomaticDataNoInFFTBlock) return false;
    if (!N.AutomaticDataNoInFFTBlock && R.DataNoInFFTBlock != N.DataNoInFFTBlock) return false;
    if (R.Overlap != N.Overlap || R.TaperWidth != N.TaperWidth) return false;
  }
  if (N.DoTimeDomainAnalysis) {
    auto autoEqual = [](bool ra, bool na, std::int32_t rv, std::int32_t nv) {
      return ra == na && (na || rv == nv);
    };
    if (!autoEqual(R.AutomaticFilterConst, N.AutomaticFilterConst, R.FilterConst, N.FilterConst) ||
        !autoEqual(R.AutomaticGFWindowSize, N.AutomaticGFWindowSize, R.GFWindowSize,
                   N.GFWindowSize) ||
        !autoEqual(R.AutomaticHilbertFilterLength, N.AutomaticHilbertFilterLength,
                   R.HilbertFilterLength, N.HilbertFilterLength) ||
        !autoEqual(R.AutomaticRefCoefTimeDomainWindowSize, N.AutomaticRefCoefTimeDomainWindowSize,
                   R.RefCoefTimeDomainWindowSize, N.RefCoefTimeDomainWindowSize))
      return false;
    if (R.TimeDomainXCoord != N.TimeDomainXCoord) return false;
  }
  if (N.WaveType >= 1 && R.RegularAnalysisOrder != N.RegularAnalysisOrder) return false;
  return R.RegularUOrQ_Zero == N.RegularUOrQ_Zero;
}

}  // namespace

std::int32_t FindUnchangedInputRecord(const TReflectionAnalysisResultsInputRecord& NewRecord,
                                      const TReflectionAnalysisResultsInputArray& PreviousInput) {
  if (NewRecord.FileSize < 0) return -1;  // the file cannot be read now
  return FindReusableResults(PreviousInput, NewRecord, ReflectionResultVersion, SettingsEqual);
}

double CalcProgressIrregularThisFile(double Read, double BandPassFilt, double FreqDomain,
                                     double TimeDomain, bool DoBandPass, bool DoFreq, bool DoTime) {
  double sum = Read, weights = 1.0;
  if (DoBandPass) sum += 3.0 * BandPassFilt, weights += 3.0;
  if (DoFreq) sum += 8.0 * FreqDomain, weights += 8.0;
  if (DoTime) sum += 12.0 * TimeDomain, weights += 12.0;
  return sum / weights;
}

double CalcProgressRegularThisFile(double Read, double TimeDomain) {
  return (Read + 12.0 * TimeDomain) / 13.0;
}

std::string ElapsedTimeText(std::chrono::steady_clock::duration Elapsed) {
  const long long total =
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(Elapsed).count()) %
      86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, (total / 60) % 60,
                total % 60);
  return text;
}

TReflectionRunScheduler::TReflectionRunScheduler(std::vector<std::int32_t> MatchIndex,
                                                 std::int32_t Processors, THooks Hooks)
    : match_(std::move(MatchIndex)),
      handled_(match_.size(), false),
      started_(match_.size(), false),
      processors_(std::max<std::int32_t>(Processors, 1)),
      hooks_(std::move(Hooks)) {
  for (std::size_t i = 0; i < match_.size(); ++i) {
    if (match_[i] < 0) {
      ++filesToCalculate_;
      lastFileToCalculate_ = static_cast<std::int32_t>(i);
    }
  }
  slots_ = std::min<std::int32_t>(static_cast<std::int32_t>(match_.size()),
                                  std::min(processors_, filesToCalculate_));
}

bool TReflectionRunScheduler::Begin() {
  const std::int32_t n = static_cast<std::int32_t>(match_.size());
  if (filesToCalculate_ == 0) {
    for (std::int32_t i = 0; i < n; ++i) {
      hooks_.ReuseFile(i);
      handled_[static_cast<std::size_t>(i)] = true;
    }
    lastStarted_ = n - 1;
    finished_ = true;
    return true;
  }
  for (std::int32_t s = 0; s < slots_; ++s) StartNext();
  return false;
}

// Re-uses the unchanged files after LastStarted, then starts the next file to calculate.
void TReflectionRunScheduler::StartNext() {
  const std::int32_t n = static_cast<std::int32_t>(match_.size());
  while (lastStarted_ + 1 < n && match_[static_cast<std::size_t>(lastStarted_ + 1)] >= 0) {
    ++lastStarted_;
    hooks_.ReuseFile(lastStarted_);
    handled_[static_cast<std::size_t>(lastStarted_)] = true;
  }
  if (lastStarted_ < lastFileToCalculate_) {
    ++lastStarted_;
    started_[static_cast<std::size_t>(lastStarted_)] = true;
    hooks_.StartFile(lastStarted_);
  }
}

bool TReflectionRunScheduler::Poll(bool Stop) {
  if (finished_) return true;
  if (Stop) {
    for (std::int32_t p = 0; p <= lastStarted_; ++p) {
      if (!handled_[static_cast<std::size_t>(p)]) {
        if (started_[static_cast<std::size_t>(p)]) hooks_.GiveUpFile(p);
        handled_[static_cast<std::size_t>(p)] = true;
      }
    }
    finished_ = true;
    return true;
  }
  const std::int32_t last = lastStarted_;
  for (std::int32_t p = 0; p <= last; ++p) {
    const std::size_t pi = static_cast<std::size_t>(p);
    if (handled_[pi] || !started_[pi] || !hooks_.IsFinished(p)) continue;
    hooks_.PickFile(p);
    handled_[pi] = true;
    const std::int32_t before = lastStarted_;
    StartNext();
    const bool startedOne =
        lastStarted_ > before && started_[static_cast<std::size_t>(lastStarted_)];
    if (!startedOne && hooks_.SlotFreed) hooks_.SlotFreed();
  }
  if (lastStarted_ >= lastFileToCalculate_) {
    bool all = true;
    for (std::int32_t p = 0; p <= lastFileToCalculate_; ++p)
      all = all && handled_[static_cast<std::size_t>(p)];
    if (all) {
      // Unchanged files after the last calculated one.
      StartNext();
      finished_ = true;
    }
  }
  return finished_;
}
