#pragma once
// Regular-wave reflection analysis: every harmonic of the wave period measured at every gauge,
// separated into incident and reflected, bound and free parts at the output point, one period
// of each part as a profile, the wave heights, the residual of every gauge and its mean
// spectrum, graded by warnings. Depths, distances and the period are in the worker's
// (prototype) scale. Also the steps that the bichromatic analysis shares.
#include <atomic>
#include <string>

#include "types/dynamic_arrays.h"

// Profiles hold one wave period in this many values (value j at phase 2 pi j / 1000).
constexpr int RegularProfilePoints = 1000;

// Outputs of AnalyseRegularWaveReflection, named by the fields of the regular output record.
struct TRegularSeparationResults {
  TDynamicVector EtaBoundIArray, EtaBoundRArray, EtaFreeIArray, EtaFreeRArray;
  TDynamicVector AmpBoundIFreqDomain, AmpBoundRFreqDomain, AmpFreeIFreqDomain, AmpFreeRFreqDomain,
      AmpTotalIFreqDomain, AmpTotalRFreqDomain;
  TDynamicVector SpecErrorFreqDomain;
  double Htotal_I = 0.0, Htotal_R = 0.0, Hbound_I = 0.0, Hbound_R = 0.0, Hfree_I = 0.0,
         Hfree_R = 0.0;
};

// The inputs of the regular and bichromatic separations. Prototype scale.
struct TRegularSeparationInput {
  int UOrQ = 0;              // 0 zero mean current, 1 zero discharge
  bool Nonlinear = false;    // nonlinear wave lengths and shoaling (else linear)
  int Order = 0;             // highest order separated; 0 or less: automatic
  int NData = 0;             // samples per gauge record
  double SampleFreq = 0.0;   // sample frequency (Hz)
  double h = 0.0;            // depth at gauge 1 (m)
  double Slope = 0.0;        // fall of the depth per metre (-)
  double xOut = 0.0;         // output point, distance from gauge 1 (m)
  TDynamicVector Distances;  // distances of gauges 2..N from gauge 1 (m)
};

// Order 0 (or less) separates 50 orders and keeps those before the first whose bound incident
// amplitude is at most 0.1 % of the first. Seven passes with Nonlinear (the output point is
// gauge 1 until the last), one without. Reliability is only raised; Comments gain sentences.
// When the gauges cannot tell the incident from the reflected primary wave (the condition of
// order 1 beyond the critical limit) the remaining passes are linear and the analysis raises
// EMarelogError with the condition number and the spacings in wave lengths: no heights.
// Raises EMarelogError also for fewer than 3 gauges and for a nonlinear wave length not found.
// T: the wave period (s).
void AnalyseRegularWaveReflection(const TRegularSeparationInput& In, double T,
                                  const TDynamicMatrix& Series, int& Reliability,
                                  std::string& Comments, TRegularSeparationResults& Results,
                                  const std::atomic<bool>& Cancel);

// --- Steps shared with the bichromatic analysis ---

// Harmonic Fourier coefficients A - iB of the orders 1 .. NHarm of Period at every gauge over
// samples 0 .. NUsed - 1: result [order - 1][gauge].
void MeasureHarmonics(const TDynamicMatrix& Series, int NGauges, int NHarm, double Period,
                      double SampleFreq, int NUsed, TDynamicMatrixComplex& FourierCoef);

// Sum over the orders n = 1 .. NOrders of Re(Amp[n-1] e^(i n theta_t)), theta_t = 2 pi t /
// SamplesPerPeriod, for t = 0 .. NSamples - 1.
void HarmonicSeries(const TDynamicVectorComplex& Amp, int NOrders, double SamplesPerPeriod,
                    int NSamples, TDynamicVector& Series);

// Removes the modelled harmonics (ModelAmp[order - 1][gauge]) from the first NData samples of
// every gauge's residual.
void SubtractModelledHarmonics(const TDynamicMatrixComplex& ModelAmp, int NOrders,
                               double SamplesPerPeriod, int NData, TDynamicMatrix& Residuals);

// Maximum minus minimum.
double SeriesHeight(const TDynamicVector& Series);

// "Cannot separate bound/free for order " ... " due to long waves." and "Will not separate
// into all components for order " ... " due to unrealistic results." over the orders 1 ..
// NOrders (a partly separated order is not also listed as not separable).
void AppendSeparationFlagComments(const TDynamicVectorBoolean& CannotSeparate,
                                  const TDynamicVectorBoolean& PartlySeparated, int NOrders,
                                  std::string& Comments);

// Warnings of a high bound reflected height when only 3 gauges give no bound reflected waves.
void ThreeGaugeReflectionCheck(double HBoundR, double HBoundI, int& Reliability,
                               std::string& Comments);

// Error/noise per gauge: 4 standard deviations of the residual over HBoundI, level 2 above 0.1,
// 1 above 0.02; one sentence listing the flagged gauges (numbered from 1).
void ErrorNoiseCheck(const TDynamicMatrix& Residuals, int NData, double HBoundI, int& Reliability,
                     std::string& Comments);

// Mean over the gauges of the residual spectra, frequency step the larger of MinStep and
// fs / NData.
void MeanResidualSpectrum(const TDynamicMatrix& Residuals, double SampleFreq, int NData,
                          double MinStep, TDynamicVector& Spectrum,
                          const std::atomic<bool>& Cancel);

// a / b for the checks: 0 when both are 0, infinite when only b is.
double SafeRatio(double a, double b);

// Mean modulus of one harmonic's coefficients over the gauges (m).
double MeanHarmonicAmplitude(const TDynamicVectorComplex& Coef);

// Orders (and bichromatic components) measured below this fraction of the primary's amplitude
// are not flagged: no split of theirs can change the result. Those above the second fraction
// join the gauge-spacing check of the primary.
constexpr double NegligibleOrderFraction = 0.01;
constexpr double SignificantOrderFraction = 0.1;
