#pragma once
// Analysis of regular and bichromatic waves from the record of one gauge: the wave period(s)
// estimated from the record, the harmonics fitted to whole periods, the fitted wave, the
// spectrum of what the fit leaves, and the quality of the fit as graded comments.
//
// Used by the reflection worker (period of every gauge) and the time series elevation worker
// (every channel); the routines hold no state and read only their arguments. Cancel is the
// calling worker's stop flag. Reliability: 0 none, 1 warning, 2 critical; it is only raised.
#include <atomic>
#include <functional>
#include <string>

#include "types/dynamic_arrays.h"

// Inverse of the mean frequency of Spectrum over the bins FirstBin .. LastBin that also lie in
// 1 .. L/2 - 1 (bin k at k fs / L); 0 when L / 2 < 2 or the band holds no energy.
double SpectralMeanPeriod(double SampleFreq, int L, int FirstBin, int LastBin,
                          const TDynamicVector& Spectrum);

// Number of samples of the whole periods of Period that fit into NSamples samples; NSamples when
// none fits, when that count exceeds NSamples or when Period is not a positive number.
int WholePeriodLength(int NSamples, double SampleFreq, double Period);

// One period from the estimates of all gauges: of the 1001 values evenly spaced from the
// smallest to the largest estimate, the one with the least total distance to the estimates that
// exceed 0.85 times their mean (the smaller value on a tie). 0 for no estimates.
double ConsensusWavePeriod(const TDynamicVector& Periods);

// Period of a regular wave: the mean zero-down-crossing period of the waves higher than 10 % of
// the highest (waves shorter than MinSamples samples are merged); with more than 5 waves the
// spectral mean period around the fundamental of a Welch spectrum of at least 262144 points;
// with fewer than 20 waves refined by the correlation of the record with one harmonic. Failed
// is set when the spectrum gives no positive period or the refinement does not converge.
void EstimateRegularWavePeriod(int NData, int MinSamples, double SampleFreq,
                               const TDynamicVector& Signal, double& Period, bool& Failed,
                               const std::atomic<bool>& Cancel);

// Most refinement passes of EstimateRegularWavePeriod before it gives up.
constexpr int MaxPeriodRefinementPasses = 100;

// The refinement of EstimateRegularWavePeriod: Correlations(P, t, C, Cm, Cp) gives the
// correlations of the record with the harmonics of the periods P, P - t and P + t. The step t
// starts at 0.01 Period and shrinks by 1.5 at every turn; the refinement ends when t / Period is
// below 1e-6, and sets Failed when that is not reached in MaxPeriodRefinementPasses passes or the
// period stops being a positive number. Cancel ends it at once (Period keeps its last value).
void RefinePeriodByCorrelation(
    double& Period,
    const std::function<void(double P, double t, double& C, double& Cm, double& Cp)>& Correlations,
    bool& Failed, const std::atomic<bool>& Cancel);

// The two periods of a bichromatic wave from the highest spectral peak and the highest local
// peak more than 16 bins away from it, each the spectral mean period within 8 bins of its peak;
// the longer one in Period1. Failed when either period is not positive. MinSamples is not used.
void EstimateBichromaticWavePeriods(int NData, int MinSamples, double SampleFreq,
                                    const TDynamicVector& Signal, double& Period1, double& Period2,
                                    bool& Failed, const std::atomic<bool>& Cancel);

// What a harmonic fit of one gauge's record is asked for.
struct THarmonicFit {
  int Order = 0;            // harmonics to fit; 0 or less: as many as the record shows
  int NData = 0;            // samples of the record
  double SampleFreq = 0.0;  // Hz, prototype scale
};

// Where a regular-wave fit puts its results: the caller's storage, reused from file to file.
struct TRegularFitResult {
  int& Reliability;               // 0 good .. 3 failed
  std::string& Comments;          // graded comments
  TDynamicVector& Eta;            // one period of the fitted wave, 1000 values, m
  TDynamicVector& Amplitudes;     // harmonic amplitudes, m
  TDynamicVector& ErrorSpectrum;  // Welch spectrum of the residual, m^2 s
  double& H;                      // height of the fitted wave, m
  bool& Failed;
};

// Where a bichromatic fit puts its results (the caller's storage).
struct TBichromaticFitResult {
  int& Reliability;
  std::string& Comments;
  TDynamicVector& Eta;            // the fitted record, NData values, m
  TDynamicMatrix& Amplitudes;     // one row per frequency of BichromaticFrequencies, m
  TDynamicVector& ErrorSpectrum;  // Welch spectrum of the residual, m^2 s
  bool& Failed;
};

// Harmonics 1 .. Order of Period fitted over the whole periods of Signal: Eta one period of the
// fitted wave in 1000 values, Amplitudes the harmonic amplitudes, H the fitted wave's height,
// ErrorSpectrum the Welch spectrum of the residual. An Order of 0 or less fits up to 50
// harmonics and keeps those before the first whose amplitude is at most 0.1 % of the first.
// Graded comments: record length, order and error/noise. Failed is cleared.
void AnalyseRegularWaveTimeSeries(const THarmonicFit& Fit, double Period, bool PeriodEstimated,
                                  const TDynamicVector& Signal, const TRegularFitResult& Out,
                                  const std::atomic<bool>& Cancel);

// The frequencies fitted to a bichromatic wave of the periods T1 and T2 for an order (0 or less
// counts as 3): 1/T1, 1/T2; from order 2 the sum and the difference; from order 3 also
// 1/T1 + 2/T2, 2/T1 + 1/T2, |1/T2 - 2/T1| and |1/T1 - 2/T2|.
TDynamicVector BichromaticFrequencies(int Order, double T1, double T2);

// Harmonics of both periods (1 .. Order) and their interactions (first harmonic) fitted over
// the whole wave groups of Signal: Eta the fitted record (NData values), Amplitudes one row per
// frequency of BichromaticFrequencies, ErrorSpectrum the Welch spectrum of the residual. Graded
// comments: record length in groups and error/noise. Raises EMarelogError for periods that are
// not positive. Failed is cleared.
void AnalyseBichromaticWaveTimeSeries(const THarmonicFit& Fit, const TDynamicVector& Periods,
                                      const TDynamicVector& Signal,
                                      const TBichromaticFitResult& Out,
                                      const std::atomic<bool>& Cancel);

// Welch spectrum (overlap and taper 5 %) of the first NData samples of a fit's residual, with
// the frequency step the larger of MinStep and fs / NData.
void ResidualSpectrum(double SampleFreq, int NData, double MinStep, const TDynamicVector& Residual,
                      TDynamicVector& ErrorSpectrum, bool& Failed, const std::atomic<bool>& Cancel);

// Fixed text of a ratio in the order comments: three decimals.
std::string OrderRatioText(double Ratio);

// Level of the order check for aN/a1: 0 up to 0.015, 1 above it, 2 above 0.05.
int OrderCheckLevel(double Ratio);
