#pragma once
// Compare Signals without its widgets: resampling a signal to another rate and start time, the
// block products of two signals, the rules that choose lags, block length and smoothing, and the
// whole comparison of two signals as read (common sample times, cross spectrum, cross
// correlation with the time delay, time-domain parameters). Nothing here touches a window; the
// window runs CompareSignals off its thread and shows what it returns.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "types/dynamic_arrays.h"
#include "types/errors.h"

// The texts of comparisons that cannot be made.
inline constexpr const char* kTimeDelayExceedsSignal = "Time delay exceeds the signal length";
inline constexpr const char* kNotEnoughSamplesForBlock = "Not enough samples for one FFT block";
inline constexpr const char* kTimeWindowEmpty = "Time window holds no samples";
inline constexpr const char* kMinDelayTooLarge =
    "Specify min delay (Advanced Options->Correlation Series) is too large for the length of the "
    "signals";
inline constexpr const char* kMaxDelayTooLarge =
    "Specify max delay (Advanced Options->Correlation Series) is too large for the length of the "
    "signals";
inline constexpr const char* kMinLagNotBelowMaxLag = "Min lag should be lower than max lag";

// A comparison that cannot be made; its text is shown as it is.
class ECompareError : public EMarelogError {
 public:
  using EMarelogError::EMarelogError;
};

// Resamples Values (N samples at SampleFreqIn) by straight lines between neighbours to
// SampleFreqOut from StartTime on: output time t starts at StartTime and grows by
// 1/SampleFreqOut (added up, not recomputed), the first sample is always taken and the run stops
// once t passes (N - 2)/SampleFreqIn. Raises ECompareError kTimeDelayExceedsSignal when N < 2 or
// StartTime lies outside [0, (N - 2)/SampleFreqIn], and EMarelogError for rates that are not
// positive.
void InterpolateSignal(double SampleFreqIn, double SampleFreqOut, double StartTime,
                       TDynamicVector& Values);

// Step between blocks: Round((1 - Overlap) * M), at least 1.
std::int32_t CrossSpectrumStep(std::int32_t BlockLength, double Overlap);
// Blocks of M samples at that step in N samples: Floor((N - M)/Step + 1), 0 when N < M.
std::int32_t CrossSpectrumBlocks(std::int64_t N, std::int32_t BlockLength, double Overlap);

// The block products of A and B (the first min(|A|, |B|) samples): block b covers samples
// b*Step .. b*Step + M - 1, each block of each signal is cosine tapered over TaperWidth at each end
// (mean kept, variance restored) and transformed with exp(+2 pi i m n / M) / M; line m < M/2 of
// Spectra[b][m][j][k] holds 4F (XrYr, XrYi, XiYr, XiYi) of signal j's and signal k's coefficients
// (0 = A, 1 = B), F = M / SampleFreq / NumBlocks. Lines M/2 .. M-1 stay zero. M must be a power of
// two; fewer samples than one block raise ECompareError kNotEnoughSamplesForBlock.
void CrossSpectrum(const TDynamicVector& A, const TDynamicVector& B, double SampleFreq,
                   std::int32_t BlockLength, double TaperWidth, double Overlap,
                   std::int32_t& NumBlocks, TDynamic4DMatrixComplex_& Spectra);

// The block average of those products without keeping them per block (two transforms per block,
// no storage per block): for m = 0 .. M/2 - 1 the one-sided densities S11 and S22, the co- and
// quad-spectrum C and Q of conj(X1) X2, all 2M/(SampleFreq NB) sum_b (...), so that the sum of
// S11 over the lines times SampleFreq/M is the variance of A.
struct TCrossSpectra {
  std::int32_t BlockLength = 0;
  std::int32_t NumBlocks = 0;
  TDynamicVector S11, S22, C, Q;
};
TCrossSpectra AveragedCrossSpectrum(const TDynamicVector& A, const TDynamicVector& B,
                                    double SampleFreq, std::int32_t BlockLength, double TaperWidth,
                                    double Overlap);

// The advanced options of the comparison (defaults as a new window has them).
struct TCompareSignalsOptions {
  bool DoCrossSpectralAnalysis = true;
  bool DoCrossCorrelationAnalysis = true;
  bool DoCalcTimeDomainParameters = true;
  bool AutomaticDataNoInFFTBlock = true;
  std::int32_t DefaultDataNoInFFTBlock = 1024;
  double TaperWidth = 0.2;  // fraction of each block at each end
  double Overlap = 0.2;     // fraction
  bool AutomaticFilterLengthCoherency = true;
  std::int32_t DefaultFilterLengthCoherency = 5;
  bool AutomaticMinDelay = true;
  std::int32_t DefaultMinDelay = -25;
  bool AutomaticMaxDelay = true;
  std::int32_t DefaultMaxDelay = 25;
  bool Use2OrderPolForTimeDelayAndCorCoef = true;
  bool operator==(const TCompareSignalsOptions&) const = default;
};

// The lag range in samples for the shorter signal's length Nmin (automatic: -+Round(L0) with
// L0 = min(5 sqrt(Nmin), Nmin/5)). Raises ECompareError with the min- or max-delay message when
// a lag reaches Nmin, and kMinLagNotBelowMaxLag when the range is empty.
std::pair<std::int32_t, std::int32_t> CompareLagRange(std::int64_t Nmin,
                                                      const TCompareSignalsOptions& O);
// The automatic block length for Nmin samples at SampleFreq: doubled from 1 while below 50 fs
// and two blocks fit, doubled while more than 60 blocks fit, halved while fewer than 8 fit (down
// to 16).
std::int32_t AutomaticBlockLength(std::int64_t Nmin, double SampleFreq, double Overlap);
// Lines averaged along frequency for coherency and phase. Automatic: the fewest odd number of
// lines that with the blocks give kCoherencyEstimates estimates (1 from that many blocks on), at
// most M / 64; else the option.
inline constexpr std::int32_t kCoherencyEstimates = 16;
std::int32_t CoherencySmoothingLength(std::int32_t BlockLength, std::int32_t NumBlocks,
                                      const TCompareSignalsOptions& O);
// The sign convention of the phase spectrum, as the window states it.
inline constexpr const char* kComparePhaseConvention =
    "Phase = phase of Signal 1 - phase of Signal 2: positive when Signal 2 lags Signal 1";
// The samples [S, E) of the common times that a chart window [Start, End] holds (Offset: the
// time of sample 0): E = Floor((End - Offset) fs) (no end for End at the largest double), S =
// Ceil((Start - Offset) fs) when positive, else 0.
struct TSampleWindow {
  std::int64_t S = 0;
  std::int64_t E = -1;  // -1: no end
};
TSampleWindow TimeWindowSamples(double Start, double End, double Offset, double SampleFreq);

// One signal's time-domain parameters.
struct TTimeDomainParameters {
  double Mean = 0.0, RMS = 0.0, Min = 0.0, Max = 0.0, Hm = 0.0, Hs = 0.0;
  std::int32_t NoWaves = 0;
};
TTimeDomainParameters CalcTimeDomainParameters(const TDynamicVector& Signal, double SampleFreq);
// The seven edit texts: mean, RMS, min, max (4 significant digits), waves, Hm, H1/3.
std::vector<std::string> TimeDomainTexts(const TTimeDomainParameters& P);

// The best lag of a correlation function R (lags from MinDelay): the first largest positive
// coefficient, refined by a parabola through it and its neighbours (when asked and it lies at
// neither the first nor one of the last two lags); Rmax at most 1.
struct TBestLag {
  double Position = 0.0;  // in lag indices from 0
  double Rmax = 0.0;
};
TBestLag FindBestLag(const TDynamicVector& R, bool Parabola);

// What the comparison is given: the two signals as read and how to line them up.
struct TCompareInput {
  TDynamicVector Signal1, Signal2;
  double SampleFreq1 = 0.0, SampleFreq2 = 0.0;
  double TimeDelay = 0.0;  // s; positive advances signal 2
  bool SelectedTimeWindowOnly = false;
  double Start = 0.0, End = 0.0;     // the chart's time window (with SelectedTimeWindowOnly)
  std::int32_t SpectraPlotMode = 0;  // 0: spectrum points at (m - 0.5) fs/M
};

using TSeriesPoints = std::vector<std::pair<double, double>>;

struct TCompareResult {
  // Series 0 .. 6: signal 1, signal 2, difference, cross amplitude, squared coherency, phase,
  // correlation function.
  TSeriesPoints Series[7];
  double SampleFreq = 0.0;  // the common rate fsC
  bool SpectrumDone = false;
  double MaxXSpectrum = 0.0;  // five times the higher spectral peak frequency
  std::int32_t BlockLength = 0, NumBlocks = 0, SmoothingLength = 0;
  std::int32_t MinDelay = 0, MaxDelay = 0;
  bool CorrelationDone = false;
  double Rmax = 0.0, TimeDelayForMaxr = 0.0;
  std::string EditCrossCorrelation = "Not Available", EditTimeDelayForMaxr = "Not Available";
  bool TimeDomainDone = false;
  TTimeDomainParameters Signal1, Signal2, Difference;
  // Signal 1, signal 2, difference: seven texts each.
  std::vector<std::string> TimeDomainEdits;
};

// Progress of a comparison: the parts done (each 0 .. 1) and the step's text.
struct TCompareProgress {
  double Read = 0, Convert = 0, CrossSpectrum = 0, CrossCorrelation = 0, TimeDomain = 0;
  std::string Text;
};
// The total bar's position, 0 .. 100, weighted by the parts the options choose.
int CompareTotalProgress(const TCompareProgress& P, const TCompareSignalsOptions& O);

// The comparison. Raises ECompareError with its text when it cannot be made (lags, a delay
// beyond a signal, too few samples for a block, an empty time window); Report, when set, is told
// each step.
TCompareResult CompareSignals(TCompareInput In, const TCompareSignalsOptions& O,
                              const std::function<void(const TCompareProgress&)>& Report = {});

// A spectrum series as exported: every x moved by half the spacing of its first two points when
// the series is drawn as stairs (plot mode 0); nothing for a series of fewer than two points.
TSeriesPoints ShiftedSpectrumForExport(const TSeriesPoints& Series, std::int32_t SpectraPlotMode);
