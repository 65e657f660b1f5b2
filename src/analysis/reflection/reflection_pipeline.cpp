/*
 * Analyses the wave gauge records of one data file on a worker: it checks the input, reads the
 * samples, and then either hands regular and bichromatic waves to their own jobs or takes
 * irregular waves through five steps. The steps share the working set and the worker's result
 * fields, and their order matters: the spectral set-up fixes the record length, block length,
 * cut-offs and peak frequency that the later steps rely on. Remarks and reliability levels are
 * kept separately for the frequency and the time domain. A failed step puts its text and level 3
 * in both domains, while a stop ends the run as failed without adding an error text.
 */
#include "analysis/reflection/reflection_pipeline.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <numbers>

#include "analysis/reflection/irregular_frequency_domain.h"
#include "analysis/reflection/irregular_jobs.h"
#include "analysis/reflection/reflection_worker.h"
#include "analysis/reflection/regular_jobs.h"
#include "analysis/shared/worker_status.h"
#include "datafiles/format_reader.h"
#include "datafiles/kvx_channel_files.h"
#include "numeric/band_pass.h"
#include "numeric/signal_checks.h"
#include "numeric/spectrum.h"
#include "numeric/statistics.h"
#include "numeric/zero_crossing.h"
#include "types/errors.h"
#include "types/mode_codes.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {

// Longest FFT block the automatic choice may reach; keeps its doubling loops bounded.
constexpr std::int32_t kMaxFFTBlock = 1 << 26;

// Levels only go up here, so a mild remark cannot hide an earlier severe one: raising 2 to 1
// leaves 2.
void RaiseLevel(std::int32_t& level, std::int32_t to) {
  if (to > level) level = to;
}

}  // namespace

// Starts at 16 and doubles until the block covers at least 50 seconds at the given sample
// frequency: 100 Hz asks for 5000 samples and gives 8192. It then doubles further while the record
// splits into more than 60 sub-series, and halves while there are fewer than 8. Overlap must be a
// fraction below 1; AnalyseIrregularRecords has BlockStep refuse others first.
std::int32_t ChooseFFTBlock(double ModelSampleFreq, std::int32_t N, double Overlap) {
  std::int32_t B = 16;
  while (50.0 * ModelSampleFreq > B && B < kMaxFFTBlock) B *= 2;
  while (SubSeriesCount(N, B, Overlap) > 60 && B < kMaxFFTBlock) B *= 2;
  while (SubSeriesCount(N, B, Overlap) < 8 && B > 2) B /= 2;
  // Because the halving comes last, a short record gives up the 50 seconds to keep 8 sub-series.
  // The result can then fall below the starting 16, down to 2.
  return B;
}

// The first match wins, so the order of the tests matters: 3 gauges with both options get the
// advice for 4 gauges, not the one for 5. An empty text means no advice.
std::string GaugeCountAdvice(std::int32_t NoGauges, bool CrossModeSeparation,
                             bool NonLinearOptimized) {
  if (NoGauges == 2) return "Minimum 3 gauges is recommended.";
  if (NoGauges == 3 && CrossModeSeparation)
    return "Minimum 4 gauges is recommended for cross mode separation.";
  if (NoGauges <= 4 && NonLinearOptimized)
    return "Minimum 5 gauges is recommended for nonlinear wave separation.";
  return "";
}

// EnergyRatio is the share that is kept, so 0.8766 gives 12.34 % removed, which is rounded to
// 12.3.
std::string BandPassEnergySentence(double EnergyRatio, bool BandpassOnlyForPeriodCalc, double Hm0L,
                                   double Hm0H) {
  // Three significant digits shown with one decimal.
  const double removed = StrToFloat(FloatToStrGeneral((1.0 - EnergyRatio) * 100.0, 3));
  const std::string suffix = BandpassOnlyForPeriodCalc ? " for period calculation" : "";
  return FloatToStrFixed(removed, 1) + " % of the energy is removed by bandpass filter" + suffix +
         " (Hm0L = " + FloatToStrGeneral(Hm0L, 3) + " , Hm0H = " + FloatToStrGeneral(Hm0H, 3) +
         ").";
}

// Gauge 1 is the origin and Distances[g - 1] places the gauge with zero-based index g. Distances
// of 0.3 and 0.3 therefore report gauges 2 and 3 as coinciding, and a distance of 0 reports gauge
// 1. Messages count gauges from 1; an empty text means that all positions differ.
std::string CheckReflectionGaugePositions(const TDynamicVector& Distances, std::int32_t NoGauges) {
  const auto position = [&](std::int32_t g) { return g == 0 ? 0.0 : Distances[g - 1]; };
  const std::int32_t n =
      std::min<std::int32_t>(NoGauges, static_cast<std::int32_t>(Distances.size()) + 1);
  // This has to run before the pair test: a comparison with NaN is false, so a NaN position would
  // pass there as distinct.
  for (std::int32_t g = 1; g < n; ++g) {
    if (!std::isfinite(position(g)))
      return "The distance between gauge 1 and " + IntToStr(g + 1) + " is not a finite number.";
  }
  for (std::int32_t a = 0; a < n; ++a) {
    for (std::int32_t b = a + 1; b < n; ++b) {
      // Closer than a nanometre (relative from one metre on) is one position.
      const double scale = std::max({1.0, std::fabs(position(a)), std::fabs(position(b))});
      if (std::fabs(position(a) - position(b)) <= 1e-9 * scale)
        return "Gauges " + IntToStr(a + 1) + " and " + IntToStr(b + 1) +
               " are at the same position.";
    }
  }
  return "";
}

// Expected failures are turned into error texts at the place where they occur; the outer handler
// catches what remains, so no standard exception leaves this method. The input checks share the
// handler of the read and are reported as reading errors.
void TCalcSingleFileInSeparateThreadReflectionAnalysis::CalcSingleFile() {
  // The working set stays with the worker from file to file (grows, never shrinks).
  if (!set_) set_ = std::make_unique<TReflectionWorkingSet>();
  TReflectionWorkingSet& set = *set_;
  set.Begin();
  try {
    SkipEveryXXPoints = 0;
    // The worker goes from file to file, so remarks of the previous file have to be dropped first.
    CommentsFreqDomain.clear();
    CommentsTimeDomain.clear();

    const std::string advice =
        GaugeCountAdvice(Input.NoGauges, Input.CrossModeSeparation, Input.NonLinearOptimized);
    if (!advice.empty()) {
      // Each domain gets the advice only if it is analysed, so a skipped domain shows no remark or
      // level for it.
      if (DoFreqDomainAnalysis) {
        AppendComment(advice, CommentsFreqDomain);
        RaiseLevel(ReliabillityFreqDomain, 1);
      }
      if (Input.DoTimeDomainAnalysis) {
        AppendComment(advice, CommentsTimeDomain);
        RaiseLevel(ReliabillityTimeDomain, 1);
      }
    }

    SetJob("Reading Data");
    std::string missing;  // samples a truncated KVX channel file lacks
    try {
      if (Input.NoGauges < 2) throw EMarelogError("At least 2 wave gauges are needed.");
      // The copies below take NoGauges entries counted from begin(), so a shorter table would be
      // read past its end. Distances need one entry less because gauge 1 is the origin.
      if (static_cast<std::int32_t>(Input.GaugeChannelNo.size()) < Input.NoGauges ||
          static_cast<std::int32_t>(Input.GaugeCalibFunction.size()) < Input.NoGauges ||
          static_cast<std::int32_t>(Input.DistanceGauges1N.size()) < Input.NoGauges - 1) {
        throw EMarelogError("The gauge table does not hold every gauge.");
      }
      if (const std::string place =
              CheckReflectionGaugePositions(Input.DistanceGauges1N, Input.NoGauges);
          !place.empty())
        throw EMarelogError(place);
      // The negated comparison also refuses NaN, which a test for "<= 0" would let through;
      // isfinite then excludes infinity. The sample frequency and water depth are tested the same
      // way.
      if (!(Input.LengthScale > 0.0) || !std::isfinite(Input.LengthScale))
        throw EMarelogError("The length scale must be positive.");
      if (!(Input.SampleFreq > 0.0) || !std::isfinite(Input.SampleFreq))
        throw EMarelogError("The sample frequency must be positive.");
      if (!(Input.WaterDepth > 0.0) || !std::isfinite(Input.WaterDepth))
        throw EMarelogError("The water depth must be positive.");
      // Needs a valid sample frequency, so it follows the checks. The result is the number of
      // samples left out between two kept ones.
      SkipEveryXXPoints = DownSamplingSkip(Input.EnableDownSampling, Input.WaveType,
                                           Input.SampleFreq, Input.DownSamplingFrequency);

      TDynamicVectorInteger channels(Input.GaugeChannelNo.begin(),
                                     Input.GaugeChannelNo.begin() + Input.NoGauges);
      TDynamicVectorString calibrations(Input.GaugeCalibFunction.begin(),
                                        Input.GaugeCalibFunction.begin() + Input.NoGauges);
      TDynamicVector offsets(static_cast<std::size_t>(Input.NoGauges), 0.0);
      // A skip of -1 asks for the automatic search, which needs the peak frequency first. The read
      // therefore takes it as 0, and for irregular waves AnalyseIrregularRecords trims the record
      // afterwards.
      const TSampleReadRequest request{.FileName = Input.FileName,
                                       .ChannelNos = channels,
                                       .CalibFunctions = calibrations,
                                       .HeadLineNo = Input.HeadLineNo,
                                       .PointsToSkipStart = std::max(PointsToSkipStart, 0),
                                       .PointsToSkipEnd = std::max(PointsToSkipEnd, 0),
                                       .SkipEveryXXPoints = SkipEveryXXPoints,
                                       .Scale = Input.LengthScale,
                                       .RemoveMean = true,
                                       .Settings = settings_};
      TSampleReadResult read{.Data = set.Data, .Offset = offsets};
      ReadSamplesOfFormat(Input.FormatDataFile, request, Input.Channel, Input.KVXFormat, read,
                          ProgressThisFileRead, StopWhenPossible);
      set.N = read.N;
      set.Failed = read.Error;
      missing = std::move(read.Warning);
    } catch (const std::exception& e) {
      // An exception that arrives after termination was requested ends the run without a text, so
      // a cancelled read is not shown as a data error.
      if (Terminated.load()) {
        MarkCalcFailed();
        return;
      }
      ErrorStrFreqDomain = ErrorStrTimeDomain = StepErrorText("Error in reading data", e.what());
      ReliabillityFreqDomain = ReliabillityTimeDomain = 3;
      MarkCalcFailed();
      return;
    }
    if (Terminated.load()) {
      MarkCalcFailed();
      return;
    }
    // The reader can also report failure by its flag instead of an exception; both ways end with
    // level 3 in both domains.
    if (set.Failed) {
      ErrorStrFreqDomain = ErrorStrTimeDomain = "Error in reading data";
      ReliabillityFreqDomain = ReliabillityTimeDomain = 3;
      MarkCalcFailed();
      return;
    }
    ProgressThisFileRead.store(1.0);
    // A truncated file is analysed as far as it goes, marked critical (regular and bichromatic
    // waves report through the time-domain fields).
    if (const std::string text = MissingSamplesComment(missing); !text.empty()) {
      if (DoFreqDomainAnalysis && WaveTypeOf(Input.WaveType) == TWaveType::Irregular) {
        AppendComment(text, CommentsFreqDomain);
        RaiseLevel(ReliabillityFreqDomain, 2);
      }
      if (Input.DoTimeDomainAnalysis || WaveTypeOf(Input.WaveType) != TWaveType::Irregular) {
        AppendComment(text, CommentsTimeDomain);
        RaiseLevel(ReliabillityTimeDomain, 2);
      }
    }
    // Only one sample in SkipEveryXXPoints + 1 is kept, and time scales with the square root of
    // length. For example, 100 Hz with a skip of 1 and a length scale of 25 gives 100 / 2 / 5 = 10
    // Hz.
    set.SampleFreqProto = Input.SampleFreq / (SkipEveryXXPoints + 1) / std::sqrt(Input.LengthScale);

    // The regular and bichromatic jobs take over the rest of the file; the steps for irregular
    // waves do not run for them.
    if (WaveTypeOf(Input.WaveType) == TWaveType::Regular) {
      CalcRegularWaves(*this, set);
      return;
    }
    if (WaveTypeOf(Input.WaveType) == TWaveType::Bichromatic) {
      CalcBichromaticWaves(*this, set);
      return;
    }
    AnalyseIrregularRecords(set);
  } catch (const std::exception& e) {
    // A fault outside the protected steps still ends as a failure with a text.
    if (ErrorStrFreqDomain.empty() && ErrorStrTimeDomain.empty()) {
      // Reached only when neither domain has a text yet, so a more specific message set earlier is
      // kept.
      ErrorStrFreqDomain = ErrorStrTimeDomain =
          StepErrorText("Error in reflection analysis", e.what());
      ReliabillityFreqDomain = ReliabillityTimeDomain = 3;
    }
    MarkCalcFailed();
  }
}

// Defines the steps as lambdas over shared locals and runs them in order at the end. Each step
// turns its own exceptions into a status where it has a handler; what escapes the two job steps is
// caught in CalcSingleFile.
void TCalcSingleFileInSeparateThreadReflectionAnalysis::AnalyseIrregularRecords(
    TReflectionWorkingSet& set) {
  // Two rates are in use: fsModel is the rate of the kept samples and sets the block and Hilbert
  // lengths, while fs is its scaled counterpart, used for the spectra and the windows tied to the
  // peak period.
  const double fsModel = Input.SampleFreq / (SkipEveryXXPoints + 1);
  if (set.SampleFreqProto <= 0.0)
    set.SampleFreqProto = fsModel / std::sqrt(Input.LengthScale > 0.0 ? Input.LengthScale : 1.0);
  const double fs = set.SampleFreqProto;
  const int nGauges = Input.NoGauges;
  set.E0.assign(static_cast<std::size_t>(nGauges), 0.0);

  // Declared outside the steps because the spectral set-up computes them and the band-pass check
  // prints them.
  double hm0L = 0.0, hm0H = 0.0;  // Hm0 of the energy below and above the band

  // FFT block, gauge spectra, cut-offs, peak frequency, automatic window sizes and skips.
  const auto spectralSetUp = [&]() -> TStepStatus {
    try {
      if (static_cast<int>(set.Data.size()) < nGauges)
        throw EMarelogError("Fewer gauge records than gauges.");
      BlockStep(16, Input.Overlap);  // an overlap of 100 % or more is refused before any block
      if (Input.AutomaticDataNoInFFTBlock)
        DataNoInFFTBlock = ChooseFFTBlock(fsModel, set.N, Input.Overlap);
      const std::int32_t B = DataNoInFFTBlock;
      if (B < 2) throw EMarelogError("The FFT block must hold at least 2 samples.");
      const int half = B / 2;
      SpectraEtaMean.clear();
      for (int j = 0; j < nGauges; ++j) {
        if (Stopped()) return TStepStatus::Stopped();
        // The bounds 0 and 1e99 leave the band open, so this is the energy before filtering, which
        // bandPassChecks later uses as its reference.
        CalcSpectrumWelch({false, fs, Input.Overlap, Input.TaperWidth, 0.0, 1e99, set.N, B},
                          set.Data[j], SpectraEta, set.Failed, StopWhenPossible);
        if (Stopped()) return TStepStatus::Stopped();
        if (j == 0) SpectraEtaMean.assign(SpectraEta.size(), 0.0);
        double e = 0.0;
        // Leaves out bin 0, the mean, and bin B / 2, the Nyquist frequency.
        for (int i = 1; i <= half - 1; ++i) {
          e += SpectraEta[i];
          // Despite its name this holds the sum over the gauges; the division by nGauges follows
          // where the Hm0 values are formed.
          SpectraEtaMean[i] += SpectraEta[i];
        }
        set.E0[j] = e;
        // The bin width is fs / B, so the sum times that width is the variance of gauge 1. Its
        // root sets the wave level for the automatic skip searches.
        if (j == 0) set.EtaRms1 = std::sqrt(e * fs / B);
        // The sum over B is the variance divided by fs and does not grow with the block length. It
        // therefore stays comparable with the filtered energy even if the block is chosen again
        // after the skips.
        set.E0[j] = e / B;
      }

      SetJob("Calc Cut-off Frequencies");
      // Without a band-pass filter these bounds stay open, and every bin counts for the peak.
      CutOffLowBound = 0.0;
      CutOffTopBound = 1e99;
      if (Input.DoBandPassFilt) {
        CalcBandPassCutOffFrequencies(SpectraEtaMean, fsModel, BandPassOptionsOf(Input),
                                      CutOffLowBound, CutOffTopBound);
      }

      set.fp = 0.0;
      double best = 0.0, eLow = 0.0, eHigh = 0.0;
      for (int i = 1; i <= half - 1; ++i) {
        const double f = i * fs / B;
        const double s = SpectraEtaMean[i];
        // The strict comparison keeps the lowest frequency among equal peaks. With best starting
        // at 0, a band without energy leaves fp at 0.
        if (f >= CutOffLowBound && f <= CutOffTopBound && s > best) {
          best = s;
          set.fp = f;
        }
        if (f < CutOffLowBound) eLow += s;
        if (f > CutOffTopBound) eHigh += s;
      }
      // Hm0 is four times the root of the variance; dividing by nGauges turns the summed spectrum
      // into the average over the gauges.
      hm0L = 4.0 * std::sqrt(eLow / nGauges * fs / B);
      hm0H = 4.0 * std::sqrt(eHigh / nGauges * fs / B);
      // Guards the divisions by fp below and the peak period in the frequency domain step.
      if (!(set.fp > 0.0)) throw EMarelogError("No spectral peak inside the cut-off band.");
      const double fp = set.fp;

      // fs / fp is the number of samples in a peak period, so the window lengths follow the waves.
      // With fs = 10 and fp = 0.1 that is 100 samples: 30 for the filter constant, 400 for the GF
      // window and 600 for the reflection coefficient window.
      if (Input.AutomaticFilterConst) FilterConst = RoundToInt(0.3 * fs / fp);
      if (Input.AutomaticGFWindowSize) GFWindowSize = RoundToInt(4.0 * fs / fp);
      if (Input.AutomaticHilbertFilterLength) {
        // Doubles to at least 25 seconds of samples, then halves to at most a tenth of the record.
        // At 50 Hz, 1250 is needed and gives 2048; with 10000 samples the limit of 1000 brings it
        // down to 512.
        std::int32_t length = 16;
        while (25.0 * fsModel > length && length < kMaxFFTBlock) length *= 2;
        while (length > set.N / 10 && length > 1) length /= 2;
        HilbertFilterLength = length;
      }
      if (Input.AutomaticRefCoefTimeDomainWindowSize)
        RefCoefTimeDomainWindowSize = RoundToInt(6.0 * fs / fp);

      const std::int32_t shortest = RoundToInt(0.3 * fs / fp);
      const std::int32_t longest = RoundToInt(2.0 * fs / fp);
      bool skipped = false;
      if (PointsToSkipStart == -1) {
        bool cancel = StopWhenPossible.load();
        std::int32_t skip = 0;
        // Only gauge 1 is searched, but the skip is cut from all gauges, since their samples must
        // stay aligned in time.
        FindPointsToSkipStart(set.Data[0], set.Data[0], shortest, longest, set.EtaRms1, skip,
                              cancel);
        // Must come before N is reduced, otherwise the record length would become zero or
        // negative.
        if (skip >= set.N) throw EMarelogError("No samples left after the automatic skip.");
        set.N -= skip;
        for (auto& row : set.Data) {
          row.erase(row.begin(), row.begin() + std::min<std::size_t>(skip, row.size()));
          row.resize(set.N);
        }
        // Converts back to samples of the file: 40 kept samples at a skip of 1 are 80 in the file.
        // The field then no longer holds the -1 of the automatic choice.
        PointsToSkipStart = skip * (SkipEveryXXPoints + 1);
        skipped = true;
      }
      // Works on the record already trimmed at its start, so this search has to come second.
      if (PointsToSkipEnd == -1) {
        bool cancel = StopWhenPossible.load();
        std::int32_t skip = 0;
        FindPointsToSkipEnd(set.Data[0], set.Data[0], shortest, longest, set.EtaRms1, skip, cancel);
        if (skip >= set.N) throw EMarelogError("No samples left after the automatic skip.");
        set.N -= skip;
        for (auto& row : set.Data) row.resize(set.N);
        PointsToSkipEnd = skip * (SkipEveryXXPoints + 1);
        skipped = true;
      }
      // The record is shorter now, so the sub-series count behind the first choice no longer
      // holds. A block length set by the user is left alone.
      if (skipped && Input.AutomaticDataNoInFFTBlock)
        DataNoInFFTBlock = ChooseFFTBlock(fsModel, set.N, Input.Overlap);
      SubSeriesNo = SubSeriesCount(set.N, DataNoInFFTBlock, Input.Overlap);
    } catch (const std::exception& e) {
      return TStepStatus::Fail(StepErrorText("Error in bandpass filtering", e.what()));
    }
    return TStepStatus::Ok();
  };

  const auto signalChecks = [&]() -> TStepStatus {
    SetJob("Signal Quality Check");
    try {
      int level = 0;
      std::string text;
      // The working set never shrinks, so it may hold more rows or longer rows than this file
      // needs. Only an exact fit is passed on directly; otherwise a cut copy is checked and the
      // buffers stay as they are.
      bool exact = static_cast<int>(set.Data.size()) == nGauges;
      for (const auto& row : set.Data) exact = exact && static_cast<int>(row.size()) == set.N;
      if (exact) {
        CheckSignalQualityAllGauges(set.Data, level, text);
      } else {
        TDynamicMatrix rows(set.Data.begin(), set.Data.begin() + nGauges);
        for (auto& row : rows) row.resize(set.N);
        CheckSignalQualityAllGauges(rows, level, text);
      }
      AppendComment(text, CommentsFreqDomain);
      AppendComment(text, CommentsTimeDomain);
      RaiseLevel(ReliabillityFreqDomain, level);
      RaiseLevel(ReliabillityTimeDomain, level);
      TDynamicVector deviations(static_cast<std::size_t>(nGauges));
      for (int j = 0; j < nGauges; ++j) deviations[j] = VectorStdDev(set.Data[j], set.N);
      const double largest = VectorMax(deviations, nGauges);
      // Also refuses NaN, and guards the division below.
      if (!(largest > 0.0) || !std::isfinite(largest))
        throw EMarelogError("The gauge signals hold no waves.");
      // Smallest over largest deviation: 0.08 and 0.10 give 0.8, and equal gauges give 1.
      set.DeviationRatio = VectorMin(deviations, nGauges) / largest;
    } catch (const std::exception& e) {
      return TStepStatus::Fail(StepErrorText("Error in performing signal quality check", e.what()));
    }
    return TStepStatus::Ok();
  };

  // The singularity rule of few gauges and the energy the band-pass filter removes.
  const auto bandPassChecks = [&]() -> TStepStatus {
    try {
      // These are the same gauge counts and options for which GaugeCountAdvice returns a text;
      // keep the two in step.
      if (Input.NoGauges == 2 || (Input.NoGauges == 3 && Input.CrossModeSeparation) ||
          (Input.NoGauges <= 4 && Input.NonLinearOptimized)) {
        double dMax = 0.0;
        for (double d : Input.DistanceGauges1N) dMax = std::max(dMax, d * Input.LengthScale);
        // L is the wave length whose half equals the largest distance from gauge 1, and fS its
        // frequency by linear wave theory. In deep water a distance of 5 m gives L = 10 m and fS
        // of about 0.395 Hz. Without a positive distance fS becomes 1e300, which even the open
        // bound of 1e99 does not reach.
        const double L = 2.0 * dMax;
        const double g = GravityAcc.load();
        const double fS = L > 0.0 ? std::sqrt(g / (2.0 * std::numbers::pi * L) *
                                              std::tanh(2.0 * std::numbers::pi * Input.WaterDepth *
                                                        Input.LengthScale / L))
                                  : 1e300;
        const std::string text = "Singularities may influence results.";
        // Keeps a margin of 6 % below fS: with 0.395 Hz the remark starts at a top bound above
        // about 0.373 Hz.
        if (CutOffTopBound > fS / 1.06) {
          ReliabillityFreqDomain = ReliabillityTimeDomain = 2;
          AppendComment(text, CommentsTimeDomain);
          AppendComment(text, CommentsFreqDomain);
        } else if (Input.BandpassOnlyForPeriodCalc) {
          // The top bound is low enough here, but a band used only for the period calculation does
          // not spare the time domain, which alone is marked.
          ReliabillityTimeDomain = 2;
          AppendComment(text, CommentsTimeDomain);
        }
      }
      if (Input.DoBandPassFilt) {
        const std::int32_t B = DataNoInFFTBlock;
        double energyRatio = 1.0;
        for (int j = 0; j < nGauges; ++j) {
          if (Stopped()) return TStepStatus::Stopped();
          CalcSpectrumWelch({Input.BandpassOnlyForPeriodCalc, fs, Input.Overlap, Input.TaperWidth,
                             CutOffLowBound, CutOffTopBound, set.N, B},
                            set.Data[j], SpectraEta, set.Failed, StopWhenPossible);
          if (Stopped()) return TStepStatus::Stopped();
          double e = 0.0;
          for (int i = 1; i <= B / 2 - 1; ++i) e += SpectraEta[i];
          e /= B;
          // Protects the ratio below from a division by zero for a silent gauge.
          if (!(set.E0[j] > 0.0))
            throw EMarelogError("Gauge " + IntToStr(j + 1) + " holds no wave energy.");
          // The gauge that loses most decides. Starting at 1 also keeps the removed share from
          // becoming negative.
          energyRatio = std::min(energyRatio, e / set.E0[j]);
        }
        // More loss is tolerated when the band serves only the period calculation. A ratio of 0.8
        // gives level 1 in that case, but level 2 when the filter applies throughout.
        const double warnLimit = Input.BandpassOnlyForPeriodCalc ? 0.75 : 0.85;
        const double noteLimit = Input.BandpassOnlyForPeriodCalc ? 0.9 : 0.95;
        if (energyRatio < noteLimit) {
          const std::string sentence =
              BandPassEnergySentence(energyRatio, Input.BandpassOnlyForPeriodCalc, hm0L, hm0H);
          if (DoFreqDomainAnalysis) AppendComment(sentence, CommentsFreqDomain);
          if (Input.DoTimeDomainAnalysis) AppendComment(sentence, CommentsTimeDomain);
        }
        if (energyRatio < warnLimit) {
          if (DoFreqDomainAnalysis) ReliabillityFreqDomain = 2;
          if (Input.DoTimeDomainAnalysis) ReliabillityTimeDomain = 2;
        } else if (energyRatio < noteLimit) {
          if (DoFreqDomainAnalysis) RaiseLevel(ReliabillityFreqDomain, 1);
          if (Input.DoTimeDomainAnalysis) RaiseLevel(ReliabillityTimeDomain, 1);
        }
      }
    } catch (const std::exception& e) {
      return TStepStatus::Fail(StepErrorText("Error in bandpass filtering", e.what()));
    }
    return TStepStatus::Ok();
  };

  // The jobs keep their failures in their own domain's error text.
  const auto freqDomain = [&]() -> TStepStatus {
    // Reset before the early return, so factors of an earlier file do not remain when this domain
    // is skipped.
    NonLinearPhaseSpeedFactorInc = 1.0;
    NonLinearPhaseSpeedFactorRefl = 1.0;
    if (!DoFreqDomainAnalysis) return TStepStatus::Ok();
    FreqDomain.Incident.Hm0 = 0.0;
    SpectralR.Hm0 = 0.0;
    FreqDomain.Incident.Tp = 1.0 / set.fp;
    const int passes = Input.NonLinearOptimized ? 3 : 0;
    // The flag is true on all passes but the last: nonlinear separation makes four calls, true
    // three times and then false, while the linear case makes a single call with false.
    for (int k = 0; k <= passes; ++k) CalcIrregularFreqDomain(*this, set, k < passes);
    return TStepStatus::Ok();
  };
  const auto timeDomain = [&]() -> TStepStatus {
    if (Input.DoTimeDomainAnalysis) CalcIrregularTimeDomain(*this, set);
    return TStepStatus::Ok();
  };

  // One stop check after every step.
  const std::function<TStepStatus()> steps[] = {spectralSetUp, signalChecks, bandPassChecks,
                                                freqDomain, timeDomain};
  for (const auto& step : steps) {
    const TStepStatus status = step();
    if (status.Outcome == TStepOutcome::Failed) {
      // A failed step stops both domains, because the later steps build on its results.
      ErrorStrFreqDomain = ErrorStrTimeDomain = status.Error;
      ReliabillityFreqDomain = ReliabillityTimeDomain = 3;
      MarkCalcFailed();
      return;
    }
    // Stopped() is also asked after a step that ended well, so a stop that arrives during the last
    // step still prevents a reported success.
    if (status.Outcome == TStepOutcome::Stopped || Stopped()) {
      MarkCalcFailed();
      return;
    }
  }
  // Reached when no step failed or was stopped. A failure that a job kept in its own domain's text
  // does not prevent it, so readers of the results must look at those texts too.
  CalcSuccesFull.store(true);
}
