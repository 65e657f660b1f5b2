#pragma once
// Separation of one block of simultaneous records of N wave gauges along a flume into incident
// and reflected waves, frequency by frequency: the linear least-squares method (optionally with
// the flume's cross mode) or the nonlinear method that also splits bound and free waves. Every
// amplitude is referred to one output position. Each frequency is judged reliable or not; the
// routine returns energy spectra per bin (2 |Z|^2 of the forward transform divided by the block
// length), five energy sums for the reliability warnings and, in time mode, the separated time
// series.
//
// Geometry: gauge 1 at distance 0, Positions holds the distances of gauges 2..N; the depth at
// distance x is WaterDepth - x SeaBedSlope. Phase and amplitude-factor vectors hold N+1 values,
// the gauges and then the output position.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "analysis/reflection/cross_modes.h"
#include "types/dynamic_arrays.h"

// The gauge nearest to distance X: gauge 1 first (Offset = X), a later gauge replaces it only
// when strictly nearer; Offset = X minus the distance of that gauge (signed).
void FindNearestGaugePosition(double X, const TDynamicVector& Positions, std::int32_t& GaugeIndex,
                              double& Offset);

// Wave length of a component of the given harmonic order: -1 (sub-harmonic) Factor GroupCelerity
// T; orders below 2 Factor LinearWaveLength(T, h); order n >= 2 (Factor/n) LinearWaveLength(n T,
// h), the bound wave of a primary with period n T.
double ComponentWaveLength(std::int32_t Order, double T, double h, double Factor,
                           double GroupCelerity);

// Phase (N+1 values) integrated along the bed from gauge 1 to every gauge and to the output
// position (Offset from the gauge NearestGauge), in one step per interval on a flat bed and ten
// steps with the depth at each step's midpoint on a sloping bed. L: the length at gauge 1.
// The gauges along the bed and the output position. Prototype scale; Positions refers to the
// caller's array.
struct TGaugeGeometry {
  double h0;                        // depth at gauge 1 (m)
  double Slope;                     // fall of the depth per metre (-)
  double Offset;                    // output position minus the distance of NearestGauge (m)
  std::int32_t NearestGauge;        // gauge nearest to the output position (0 for gauge 1)
  std::int32_t N;                   // number of gauges
  const TDynamicVector& Positions;  // distances of gauges 2..N from gauge 1 (m)
};
// T: period (s); Factor, GroupCelerity (m/s) and Order as for ComponentWaveLength.
void CalcGaugePhases(double T, double Factor, double GroupCelerity, std::int32_t Order,
                     const TGaugeGeometry& Geometry, double& L, TDynamicVector& Phase);

// Linear shoaling factors from gauge 1 to every gauge and to XOut (N+1 values); 1.0 on a flat bed.
void CalcGaugeAmplitudeFactors(double T, double h0, double Slope, double XOut, std::int32_t N,
                               const TDynamicVector& Positions, TDynamicVector& Amp);

// Harmonic order of frequency f for the nonlinear method: -1 below 0.5 fp, 1 up to 1.5 fp, else
// floor(f/fp + 0.5).
std::int32_t HarmonicOrder(double f, double fp);

// True when some pair of gauges resolves the incident and reflected waves of a frequency: the
// phase difference of the pair (Phase: the gauges' phases, N values) lies at least 0.1 pi from
// every multiple of pi.
bool AnyGaugePairResolves(const TDynamicVector& Phase, std::int32_t N);

// The geometric test of the separation at frequency f: false when no pair of gauges resolves
// the waves (every pair near a multiple of half a wave length, or every pair closer than 0.05
// wave lengths); the separation then takes the frequency as unreliable (all its energy
// incident, none reflected), whatever the record.
bool IrregularFrequencyResolved(double f, double WaterDepth, double SeaBedSlope,
                                const TDynamicVector& Positions);

// Work arrays and per-frequency geometry that a caller separating many blocks of the same length
// and geometry keeps between calls: the wave lengths, phases and shoaling factors of a frequency
// are then computed once, not once per block, and no array is allocated per block. A workspace
// adapts itself when the block length or geometry changes.
class TIrregularSeparationWorkspace {
 public:
  explicit TIrregularSeparationWorkspace(bool CacheGeometry = true)
      : cacheGeometry_(CacheGeometry) {}

  // The members below belong to the separation routine; callers only keep the object.
  bool cacheGeometry_;
  // Key of the cached geometry.
  std::int32_t m_ = -1, n_ = -1;
  double sampleFreq_ = 0, h0_ = 0, slope_ = 0, out_ = 0, factorInc_ = 0, factorRefl_ = 0, fp_ = 0;
  bool nonLinear_ = false;
  TDynamicVector positions_;
  // Per frequency index: 0 not computed, 1 linear geometry, 2 nonlinear geometry.
  std::vector<std::uint8_t> ready_;
  std::vector<double> lengths_;     // 4 per index: L1..L4 (linear: L1 only)
  std::vector<double> phases_;      // 4 (N+1) per index: P1..P4 (linear: P1 only)
  std::vector<double> amps_;        // 2 (N+1) per index: shoaling factors, bound factors
  std::vector<TRefCrossFit> fits_;  // 2 per index: as requested, without cross modes
  std::vector<std::uint8_t> fitReady_;
  TRefCrossFit localFits_[2];
  // Work arrays.
  TDynamicMatrixComplex coef_;
  TDynamicVectorComplex in_, work_, z_, modelled_;
  TDynamicVector p_[4], amp_, boundAmp_;
};

// The settings of the separation, the same for every block of a file. Prototype scale.
struct TIrregularSeparationSettings {
  bool ForceUniformWeights = false;  // all gauges weigh the same (else the weights of Zelt)
  bool CrossModeSeparation = false;  // the flume's first cross mode is fitted as well
  bool NonLinearOptimized = false;   // nonlinear method: bound and free waves are split
  // every frequency is separated; the band limits only bound the period calculation
  bool BandpassOnlyForPeriodCalc = false;
  double SampleFreq = 0.0;      // sample frequency (Hz)
  double WaterDepth = 0.0;      // depth at gauge 1 (m)
  double SeaBedSlope = 0.0;     // fall of the depth per metre of distance from gauge 1 (-)
  double OutputPosition = 0.0;  // distance of the output position from gauge 1 (m)
  double NonLinearPhaseSpeedFactorInc = 1.0;   // nonlinear / linear wave length, incident (-)
  double NonLinearPhaseSpeedFactorRefl = 1.0;  // nonlinear / linear wave length, reflected (-)
  double Ursell_inc = 0.0;       // Ursell number, incident waves (-); below -0.01: linear method
  double Ursell_refl = 0.0;      // Ursell number, reflected waves (-)
  TDynamicVector Positions;      // distances of gauges 2..N from gauge 1 (m)
  double PeakFrequency = 0.0;    // peak frequency (Hz); needed by the nonlinear method
  double CutOffLowBound = 0.0;   // lower band limit (Hz)
  double CutOffTopBound = 1e99;  // upper band limit (Hz)
};

// What the separation of one block gives: energy spectra per bin (signal unit squared, 2 |Z|^2 of
// the forward transform divided by the block length) and the energy sums of the reliability
// warnings.
struct TIrregularSeparationResult {
  TDynamicVector IncidentSpectrum;        // incident waves
  TDynamicVector ReflectedSpectrum;       // reflected waves
  TDynamicVector IncidentBoundSpectrum;   // bound part of the incident waves
  TDynamicVector ReflectedBoundSpectrum;  // bound part of the reflected waves
  TDynamicVector IncidentFreeSpectrum;    // free part of the incident waves
  TDynamicVector ReflectedFreeSpectrum;   // free part of the reflected waves
  TDynamicVector CrossModeSpectrum;       // cross mode
  TDynamicVector ErrorSpectrum;           // misfit of the separation
  double UnreliableEnergy = 0.0;          // incident energy of unreliable frequencies
  double NotSplitIncidentEnergy = 0.0;    // incident energy not split into bound and free
  double NotSplitReflectedEnergy = 0.0;   // reflected energy not split into bound and free
  double AnalysedIncidentEnergy = 0.0;    // incident energy of the separated frequencies
  double WeightedGaugeMeasure = 0.0;      // weighted measure of the gauge geometry

  // The eight spectra in the order above.
  std::array<TDynamicVector*, 8> Spectra() {
    return {&IncidentSpectrum,       &ReflectedSpectrum,    &IncidentBoundSpectrum,
            &ReflectedBoundSpectrum, &IncidentFreeSpectrum, &ReflectedFreeSpectrum,
            &CrossModeSpectrum,      &ErrorSpectrum};
  }
};

// One block (BlockLength samples per gauge, an odd length loses its last sample: M). Spectra get
// M/2 values each. Only frequencies strictly between the band limits are separated unless
// BandpassOnlyForPeriodCalc. Samples is resized to max(N, 7) rows of M values; in time mode rows
// 0..6 come back as the incident, reflected, cross-mode, band-limited incident, band-limited
// reflected, incident free and reflected free series at the output position.
// A frequency whose fit cannot be solved is unreliable: its whole measured energy is incident.
// Cancel ends the call early (outputs then incomplete). Raises EMarelogError for fewer than two
// gauges, a block shorter than 2 samples, the nonlinear method without a positive peak frequency,
// and faults of the numeric routines.
void SeparateIncidentReflectedIrregular(const TIrregularSeparationSettings& Settings,
                                        std::int32_t BlockLength, bool TimeMode,
                                        TDynamicMatrix& Samples, TIrregularSeparationResult& Result,
                                        const std::atomic<bool>& Cancel,
                                        TIrregularSeparationWorkspace* Workspace = nullptr);
