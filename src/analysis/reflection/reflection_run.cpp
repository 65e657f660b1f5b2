/*
 * Decides whether a file's earlier results can be kept and turns the progress of the separate
 * tasks into one fraction. FindUnchangedInputRecord refuses an unreadable file and otherwise hands
 * SettingsEqual to the shared search as its test of the settings. The progress functions share no
 * state with that search or with each other.
 */
#include "analysis/reflection/reflection_run.h"

#include "numeric/band_pass.h"
#include "types/mode_codes.h"
#include "types/result_reuse.h"

namespace {

// Compares just the settings that can affect the result: a value whose switch is off in N is
// passed over. File name, size and time stamps are not compared here.
bool SettingsEqual(const TReflectionAnalysisResultsInputRecord& R,
                   const TReflectionAnalysisResultsInputRecord& N) {
  // The wave type and the task switches come first. Once they are known to be equal, the
  // conditions below can look at N alone and hold for R too.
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
  if (WaveTypeOf(N.WaveType) != TWaveType::Irregular &&
      R.RegularWavePeriod1 != N.RegularWavePeriod1)
    return false;
  if (WaveTypeOf(N.WaveType) == TWaveType::Bichromatic &&
      R.RegularWavePeriod2 != N.RegularWavePeriod2)
    return false;
  if (R.Density != N.Density || R.NoGauges != N.NoGauges) return false;
  // Distances are compared exactly, so a NaN distance never equals itself and forces a new
  // calculation.
  if (R.GaugeChannelNo != N.GaugeChannelNo || R.GaugeCalibFunction != N.GaugeCalibFunction ||
      R.DistanceGauges1N != N.DistanceGauges1N)
    return false;
  if (N.DoBandPassFilt) {
    if (R.BandpassAllowPointsToBeSkipped != N.BandpassAllowPointsToBeSkipped ||
        R.BandpassOnlyForPeriodCalc != N.BandpassOnlyForPeriodCalc ||
        !BandPassResultsReusable(BandPassOptionsOf(R), BandPassOptionsOf(N)))
      return false;
  }
  if (R.ForceUniformWeights != N.ForceUniformWeights ||
      R.CrossModeSeparation != N.CrossModeSeparation ||
      R.NonLinearOptimized != N.NonLinearOptimized)
    return false;
  if (N.DoFreqDomainAnalysis) {
    if (R.AutomaticDataNoInFFTBlock != N.AutomaticDataNoInFFTBlock) return false;
    // The block size counts only when it was set by hand; an automatic choice ignores the stored
    // number.
    if (!N.AutomaticDataNoInFFTBlock && R.DataNoInFFTBlock != N.DataNoInFFTBlock) return false;
    if (R.Overlap != N.Overlap || R.TaperWidth != N.TaperWidth) return false;
  }
  if (N.DoTimeDomainAnalysis) {
    // The automatic flags must agree; the values matter only when both are off. Two automatic
    // records with 10 and 20 are equal, two manual ones are not.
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
  // The order is compared as stored, so 0 and the order it stands for count as different.
  if (WaveTypeOf(N.WaveType) != TWaveType::Irregular &&
      R.RegularAnalysisOrder != N.RegularAnalysisOrder)
    return false;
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
  // The read step always counts, so the divisor is at least 1. With only the frequency domain on
  // and half done after reading: (1 + 8 * 0.5) / (1 + 8) = 5/9.
  double sum = Read, weights = 1.0;
  if (DoBandPass) sum += 3.0 * BandPassFilt, weights += 3.0;
  if (DoFreq) sum += 8.0 * FreqDomain, weights += 8.0;
  if (DoTime) sum += 12.0 * TimeDomain, weights += 12.0;
  return sum / weights;
}

// Takes no band-pass or frequency-domain progress: a file that is read but not yet analysed stands
// at 1/13.
double CalcProgressRegularThisFile(double Read, double TimeDomain) {
  return (Read + 12.0 * TimeDomain) / 13.0;
}
