/*
 * Takes one channel from its file to the series that is analysed. After reading, an irregular wave
 * record passes through pressure conversion, a first spectrum, trimming at both ends, band-pass
 * filtering and a quality check. The order matters: the spectrum yields the cut-off and peak
 * frequencies, and the peak sets the window sizes, the trimming limits and the filter taper.
 * Results go to element i of the member arrays and to Work, whose SampleCount must follow each
 * change in length. Failures go through FailChannel, while a stop noticed between steps simply
 * returns.
 */
#include "analysis/timeseries/channel_preparation.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "analysis/shared/worker_status.h"
#include "analysis/timeseries/elevation_worker.h"
#include "numeric/band_pass.h"
#include "numeric/pressure_response.h"
#include "numeric/signal_checks.h"
#include "numeric/spectrum.h"
#include "numeric/statistics.h"
#include "numeric/zero_crossing.h"
#include "types/errors.h"
#include "types/main_settings.h"
#include "types/mode_codes.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {

// Block and filter lengths stay far below the 32-bit range.
constexpr std::int64_t kLargestLength = std::int64_t{1} << 30;

// Converts a count of down-sampled samples into samples of the file, as each kept sample stands
// for downSampleSkip + 1 of them: 50 skipped with downSampleSkip = 3 are 200. The product is
// formed in 64 bits so that an overflow is detected instead of wrapping.
std::int32_t SamplesOfFile(std::int32_t skipped, std::int32_t downSampleSkip) {
  const std::int64_t v = static_cast<std::int64_t>(skipped) * (downSampleSkip + 1);
  if (v > std::numeric_limits<std::int32_t>::max()) {
    throw EMarelogError("the number of skipped samples is out of range");
  }
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::int32_t ElevationDownSampleSkip(double SampleFreq, double RequestedFreq) {
  const double x = SampleFreq / RequestedFreq;
  // A requested frequency of zero gives an infinite or undefined ratio and so means no
  // down-sampling, not an error.
  if (!std::isfinite(x) || x < 1.0) return 0;
  // The cap keeps the conversion to 32 bits in range. From 100 Hz, a request for 30 Hz gives 3, so
  // one sample in four is kept and 25 Hz remains; a request for 25 Hz also gives 3.
  const double whole = std::floor(std::min(x, 1e9));
  return whole == x ? static_cast<std::int32_t>(whole) - 1 : static_cast<std::int32_t>(whole);
}

std::int32_t WelchBlockCount(std::int64_t N, std::int32_t B, double Overlap) {
  const double stepValue = (1.0 - Overlap) * B;
  if (!std::isfinite(stepValue)) throw EMarelogError("the block overlap is not a number");
  const std::int32_t step = RoundToInt(stepValue);
  if (step < 1) {
    throw EMarelogError("the overlap leaves no step between blocks of " + IntToStr(B) + " samples");
  }
  const double k = std::floor(static_cast<double>(N - B) / step + 1.0);
  // A block longer than the series can give a negative count; the limit is the lowest 32-bit
  // value, so the result still fits the return type.
  return TruncToInt(std::max(k, -2147483648.0));
}

// Example with 100 Hz, DownSampleSkip = 3 and Overlap = 0.2: 50 s are 1250 samples, so B grows to
// 2048. With N = 10000 the step is 1638 and only 5 blocks fit, so B is halved to 1024, which gives
// 11.
std::int32_t AutomaticFFTBlockLength(double SampleFreq, std::int32_t DownSampleSkip, std::int64_t N,
                                     double Overlap) {
  const double perBlock = SampleFreq * 50.0 / (DownSampleSkip + 1);
  if (!std::isfinite(perBlock)) throw EMarelogError("the sample frequency is not a number");
  std::int64_t B = 16;
  while (perBlock > static_cast<double>(B) && B < kLargestLength) B *= 2;
  const auto blocks = [&](std::int64_t b) {
    return WelchBlockCount(N, static_cast<std::int32_t>(b), Overlap);
  };
  while (blocks(B) > 60 && B < kLargestLength) B *= 2;
  // Halving comes last, so the minimum of 8 blocks wins over the 50 s span. With a large overlap
  // WelchBlockCount may raise its own error first: at 0.9 a block of 4 has a step of 0.4, which
  // rounds to 0.
  while (blocks(B) < 8) {
    if (B <= 2) {
      throw EMarelogError("the series of " + IntToStr(N) +
                          " samples is too short for the spectrum blocks");
    }
    B /= 2;
  }
  return static_cast<std::int32_t>(B);
}

// Example with 100 Hz, DownSampleSkip = 3 and N = 5000: the limit of 625 raises L to 1024, and N /
// 10 = 500 then halves it twice to 256. A series of fewer than 10 samples ends at 0, because
// halving 1 in integers gives 0.
std::int32_t AutomaticHilbertFilterLength(double SampleFreq, std::int32_t DownSampleSkip,
                                          std::int64_t N) {
  const double limit = SampleFreq * 25.0 / (DownSampleSkip + 1);
  std::int64_t L = 16;
  while (limit > static_cast<double>(L) && L < kLargestLength) L *= 2;
  while (L > 0 && static_cast<double>(L) > static_cast<double>(N) / 10.0) L /= 2;
  return static_cast<std::int32_t>(L);
}

void TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::PrepareChannel(
    std::size_t i, TElevationChannelWork& Work) {
  CommentsFreqDomain[i].clear();
  CommentsTimeDomain[i].clear();
  // A value of -1 asks for automatic skipping and is replaced below by the count found; other
  // values stay as entered and trim nothing in this method.
  PointsToSkipStartUsed[i] = PointsToSkipStartInput;
  PointsToSkipEndUsed[i] = PointsToSkipEndInput;
  SetChannelJob(i, elevation_jobs::kJobReadingData);

  // Reading.
  TChannelReadResult read = TChannelReadResult::Failed;
  try {
    read = reader_->ReadChannel(i, Work.ChannelSignal, ProgressThisFileRead[i], StopWhenPossible);
  } catch (const std::exception& e) {
    // An exception that arrives after a stop request is not reported as a read error.
    if (StopRequested()) return;
    FailChannel(i, StepErrorText("Error in reading data", e.what()));
    return;
  }
  if (StopRequested() || read == TChannelReadResult::Stopped) return;
  // An empty series counts as a failure too, since the mean and the spectrum below need samples.
  if (read != TChannelReadResult::Read || Work.ChannelSignal.empty()) {
    FailChannel(i, "Error in reading data");
    return;
  }
  Work.SampleCount = static_cast<std::int32_t>(Work.ChannelSignal.size());
  ProgressThisFileRead.Set(i, 1.0);
  // A truncated file is analysed as far as it goes, marked critical.
  if (const std::string missing = reader_->MissingSamples(i); !missing.empty()) {
    AppendComment(missing, CommentsFreqDomain[i]);
    AppendComment(missing, CommentsTimeDomain[i]);
    // Taking the maximum means that a worse level already recorded is never lowered.
    ReliabillityFreqDomain[i] = std::max(ReliabillityFreqDomain[i], 2);
    ReliabillityTimeDomain[i] = std::max(ReliabillityTimeDomain[i], 2);
  }
  // Regular waves are finished here with the series as read; neither the spectrum nor the quality
  // check below applies to them.
  if (WaveTypeOf(WaveType) != TWaveType::Irregular) return;

  // fsP is the frequency scale of the spectrum, the windows and the filter; fsE is passed only to
  // the choice of cut-off frequencies, which receives LengthScale as well.
  const double fsE = EffectiveSampleFreq();
  const double fsP = PrototypeSampleFreq();

  // Pressure to elevation.
  if (DataTypeOf(DataTypeToAnalyse) == TDataType::ElevationFromPressure) {
    // The conversion needs the given depth; a computed one is checked below.
    if (!AutomaticWaterDepth &&
        (i >= WaterDepth.size() || !(WaterDepth[i] > 0.0) || !std::isfinite(WaterDepth[i]))) {
      FailChannel(i, kWaterDepthNotPositiveText);
      return;
    }
    SetChannelJob(i, elevation_jobs::kJobConvertingPressure);
    try {
      if (i >= ElevationPressure.size()) {
        throw EMarelogError("no height of the pressure transducer is given for the channel");
      }
      const double rhoG = GravityAcc.load() * Density;
      if (AutomaticWaterDepth) {
        // Mean pressure over rhoG is the water column above the transducer, and adding the
        // transducer height gives the depth. With LengthScale = 1, a mean of 19620 Pa, rhoG = 9810
        // and a height of 0.5 m, h is 2.5 m. Dividing by LengthScale brings the depth to the scale
        // of ElevationPressure.
        const double h = VectorMean(Work.ChannelSignal, Work.SampleCount) / LengthScale / rhoG +
                         ElevationPressure[i];
        // NaN would slip through the h <= 0 test below, so it is caught before being stored.
        if (!std::isfinite(h)) {
          throw EMarelogError("the water depth from the mean pressure is not a finite number");
        }
        WaterDepth[i] = h;
        if (h <= 0.0) {
          // Like every other failure of the channel: both reliabilities 3.
          FailChannel(i, "Calculated Water depth is less or equal to zero (h=" +
                             FloatToStrGeneral(h, 4) + "m)");
          return;
        }
      }
      // Both lengths are scaled up again to match the signal and fsP. The transducer position is
      // relative to the water level, so it is negative below it: 0.5 - 2.5 = -2 m in the example
      // above.
      ConvertPressureSeriesToElevation(
          Work.ChannelSignal, RoundToInt(0.02 * static_cast<double>(Work.ChannelSignal.size())),
          true, fsP, rhoG, (ElevationPressure[i] - WaterDepth[i]) * LengthScale,
          WaterDepth[i] * LengthScale, PresConvCutOffHValue, DoPresConvCutOff, StopWhenPossible);
      Work.SampleCount = static_cast<std::int32_t>(Work.ChannelSignal.size());
    } catch (const std::exception& e) {
      FailChannel(i, StepErrorText("Error in converting to pressure", e.what()));
      return;
    }
  }
  if (StopRequested()) return;

  // FFT block length, from the length after reading and pressure conversion.
  const std::int32_t B =
      AutomaticDataNoInFFTBlock
          ? AutomaticFFTBlockLength(SampleFreq, DownSampleSkip, Work.SampleCount, Overlap)
          : DataNoInFFTBlockDefault;
  DataNoInFFTBlock[i] = B;
  // The lower limit stops a negative block length from turning into a huge unsigned size.
  if (DoFreqDomainAnalysisElevation) SpectraArray[i].assign(std::max(B, 0) / 2, 0.0);

  // One handler covers everything from the spectrum to the filter, so an error in the window sizes
  // or the trimming also carries the band-pass title.
  try {
    // Cut-off spectrum.
    TDynamicVector S;
    bool failed = false;
    CalcSpectrumWelch({false, fsP, Overlap, TaperWidth, 0.0, 1e99, Work.SampleCount, B},
                      Work.ChannelSignal, S, failed, StopWhenPossible);
    if (StopRequested()) return;

    // Cut-off frequencies.
    CutOffLowBound[i] = 0.0;
    // This band is open: without band-pass filtering no bin falls outside it, and both Hm0Low and
    // Hm0High come out as zero.
    CutOffTopBound[i] = 1e99;
    if (DoBandPassFiltElevation) {
      SetChannelJob(i, elevation_jobs::kJobCutOffFrequencies);
      // LengthScale is set on a copy, which leaves the shared BandPassElevation unchanged.
      TBandPassOptions options = BandPassElevation;
      options.LengthScale = LengthScale;
      CalcBandPassCutOffFrequencies(S, fsE, options, CutOffLowBound[i], CutOffTopBound[i]);
    }

    // Peak and energy pass.
    const double low = CutOffLowBound[i];
    const double top = CutOffTopBound[i];
    const double df = fsP / B;
    const std::int32_t half = B / 2;
    double total = 0.0, lowSum = 0.0, highSum = 0.0, maximum = 0.0;
    Work.PeakFrequency = 0.0;
    // Bin 0, the mean level, is left out. The total takes in the bins outside the band as well,
    // but the peak is sought only inside it; the strict comparison keeps the lowest of equal
    // peaks, and PeakFrequency stays 0 when the band holds no energy.
    for (std::int32_t j = 1; j < half; ++j) {
      const double s = S[static_cast<std::size_t>(j)];
      const double f = j * df;
      total += s;
      if (s > maximum && low <= f && f <= top) {
        maximum = s;
        Work.PeakFrequency = f;
      }
      if (f < low) {
        lowSum += s;
      } else if (f > top) {
        highSum += s;
      }
    }
    // Sum times df is the variance, and four times its root is the significant wave height of the
    // part below the band; the next line does the same above it.
    Work.Hm0Low = 4.0 * std::sqrt(lowSum * df);
    Work.Hm0High = 4.0 * std::sqrt(highSum * df);
    Work.SpectralRMS = std::sqrt(total * df);
    // Divided by B rather than multiplied by df = fsP / B, so this is the variance over fsP.
    Work.CutOffSpectrumEnergy = total / B;
    const double fp = Work.PeakFrequency;

    // Window sizes.
    FilterConstElevation[i] = !AutomaticFilterConstElevation ? FilterConstElevationDefault
                              : fp > 0.0                     ? RoundToInt(0.3 * fsP / fp)
                                                             : 0;
    GFWindowSize[i] =
        AutomaticGFWindowSize && fp > 0.0 ? RoundToInt(4.0 * fsP / fp) : GFWindowSizeDefault;
    // The leading :: selects the free function, because inside the class the same name is the
    // member flag.
    HilbertFilterLength[i] =
        AutomaticHilbertFilterLength
            ? ::AutomaticHilbertFilterLength(SampleFreq, DownSampleSkip, Work.SampleCount)
            : HilbertFilterLengthDefault;

    // The skip bounds and the filter taper follow the peak period.
    const bool autoSkip = PointsToSkipStartUsed[i] == -1 || PointsToSkipEndUsed[i] == -1;
    // The trimming limits and the taper below divide by fp. A missing peak is accepted only when
    // neither of them is needed.
    if (fp <= 0.0 && (autoSkip || DoBandPassFiltElevation)) {
      throw EMarelogError("No spectral peak inside the cut-off band.");
    }

    // Automatic skipping.
    if (autoSkip) {
      // The search limits are 0.3 and 2 peak periods, 15 and 100 samples for fsP = 25 and fp =
      // 0.5.
      const std::int32_t minSamples = RoundToInt(0.3 * fsP / fp);
      const std::int32_t maxSamples = RoundToInt(2.0 * fsP / fp);
      const double minHeight = Work.SpectralRMS;
      if (PointsToSkipStartUsed[i] == -1) {
        SetChannelJob(i, elevation_jobs::kJobAutoSkipStart);
        int s = 0;
        bool cancel = StopRequested();
        FindPointsToSkipStart(Work.ChannelSignal, Work.ChannelSignal, minSamples, maxSamples,
                              minHeight, s, cancel);
        // The clamp keeps the erase within the series whatever the search returns.
        s = std::clamp(s, 0, Work.SampleCount);
        Work.ChannelSignal.erase(Work.ChannelSignal.begin(), Work.ChannelSignal.begin() + s);
        Work.SampleCount -= s;
        PointsToSkipStartUsed[i] = SamplesOfFile(s, DownSampleSkip);
      }
      // The start has already been removed, so this search sees the shortened series and cannot
      // count the same samples twice.
      if (PointsToSkipEndUsed[i] == -1) {
        SetChannelJob(i, elevation_jobs::kJobAutoSkipEnd);
        int e = 0;
        bool cancel = StopRequested();
        FindPointsToSkipEnd(Work.ChannelSignal, Work.ChannelSignal, minSamples, maxSamples,
                            minHeight, e, cancel);
        e = std::clamp(e, 0, Work.SampleCount);
        Work.SampleCount -= e;
        Work.ChannelSignal.resize(static_cast<std::size_t>(Work.SampleCount));
        PointsToSkipEndUsed[i] = SamplesOfFile(e, DownSampleSkip);
      }
      if (StopRequested()) return;
    }

    // The filter works on this copy, so the trimmed but unfiltered series is still there if only
    // the wave periods are to use the filtered one.
    Work.PeriodSignal = Work.ChannelSignal;

    // Band-pass filter.
    if (DoBandPassFiltElevation) {
      SetChannelJob(i, elevation_jobs::kJobBandpassFiltering);
      // The taper is the shorter of 5 peak periods and 2 % of the series: with fsP = 25, fp = 0.5
      // and 20000 samples, 250 rather than 400.
      const int taper = RoundToInt(
          std::min(5.0 * fsP / fp, 0.02 * static_cast<double>(Work.PeriodSignal.size())));
      bool cancel = StopRequested();
      const std::size_t before = Work.PeriodSignal.size();
      const int cut = BandPassFilterFFT(
          Work.PeriodSignal, taper, BandpassAllowPointsToBeSkippedElevation, fsP, low, top, cancel);
      const std::string note = ShortenedSeriesNote(cut, before);
      AppendComment(note, CommentsFreqDomain[i]);
      AppendComment(note, CommentsTimeDomain[i]);
      Work.SampleCount = static_cast<std::int32_t>(Work.PeriodSignal.size());
      // The filter may shorten its series; both series are kept equally long even when
      // ChannelSignal stays unfiltered.
      Work.ChannelSignal.resize(Work.PeriodSignal.size());
      if (StopRequested()) return;
      if (!BandpassOnlyForPeriodCalcElevation) Work.ChannelSignal = Work.PeriodSignal;
      ProgressThisFileBandPassFilt.Set(i, 1.0);
    }
  } catch (const std::exception& e) {
    FailChannel(i, StepErrorText("Error in bandpass filtering", e.what()));
    return;
  }

  // Stored before the quality check, so the elevations are in place even if that check raises an
  // error.
  if (DoTimeDomainAnalysisElevation) EtaArray[i] = Work.ChannelSignal;

  // Signal quality.
  try {
    SetChannelJob(i, elevation_jobs::kJobSignalQuality);
    int level = 0;
    std::string warnings;
    CheckSignalQuality(Work.ChannelSignal, level, warnings);
    AppendComment(warnings, CommentsFreqDomain[i]);
    AppendComment(warnings, CommentsTimeDomain[i]);
    // The check can only worsen the reliability, so the level set for a truncated file survives a
    // good result here.
    ReliabillityFreqDomain[i] = std::max(ReliabillityFreqDomain[i], level);
    ReliabillityTimeDomain[i] = std::max(ReliabillityTimeDomain[i], level);
  } catch (const std::exception& e) {
    FailChannel(i, StepErrorText("Error in performing signal quality check", e.what()));
  }
}
