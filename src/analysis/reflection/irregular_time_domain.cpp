/*
 * Turns whole gauge records into incident and reflected time series with a reliability verdict.
 * After the input checks, private copies of the records are shortened, tapered and handed to
 * SeparateIncidentReflectedIrregular, which returns the output series as rows of the same matrix.
 * Those rows are moved into Result, the spectra and energy sums feed the reliability check, and
 * the series are scanned for non-finite values last, so an exception can leave Result partly
 * filled.
 */
#include "analysis/reflection/irregular_time_domain.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/reflection/irregular_separation.h"
#include "analysis/reflection/irregular_warnings.h"
#include "analysis/reflection/large_buffers.h"
#include "numeric/complex_fft.h"
#include "numeric/tapering.h"
#include "types/errors.h"
#include "types/rounding.h"

void ReflectionAnalysisIrregularTimeDomain(const TIrregularSeparationSettings& Settings,
                                           std::int32_t NPoints, const TDynamicMatrix& Signals,
                                           TIrregularTimeDomainResult& Result,
                                           const std::atomic<bool>& Cancel) {
  const TDynamicVector& Positions = Settings.Positions;
  const double PeakFrequency = Settings.PeakFrequency;
  const double SampleFreq = Settings.SampleFreq;
  TDynamicVector& Etai = Result.Etai;
  TDynamicVector& Etar = Result.Etar;
  TDynamicVector& EtaCrossModes = Result.EtaCrossModes;
  TDynamicVector& EtaiBand = Result.EtaiBand;
  TDynamicVector& EtarBand = Result.EtarBand;
  TDynamicVector& EtaiPrimaryOnly = Result.EtaiPrimaryOnly;
  TDynamicVector& EtarPrimaryOnly = Result.EtarPrimaryOnly;
  const int N = static_cast<int>(Positions.size()) + 1;
  // The negated comparison also rejects NaN, for which > is false; infinity needs the second test.
  if (!(PeakFrequency > 0.0) || !std::isfinite(PeakFrequency))
    throw EMarelogError("No peak frequency for the time domain separation.");
  if (static_cast<int>(Signals.size()) < N) throw EMarelogError("Fewer gauge records than gauges.");
  for (int g = 0; g < N; ++g) {
    if (static_cast<std::int32_t>(Signals[g].size()) < NPoints)
      throw EMarelogError("A gauge record is shorter than the number of samples.");
  }
  if (NPoints < 4) throw EMarelogError("Too few samples for the time domain separation.");

  // Only the gauge rows are copied; the separation adds the rows of the components.
  TDynamicMatrix copy(static_cast<std::size_t>(N));
  for (int g = 0; g < N; ++g) {
    ResizeLarge(copy[g], static_cast<std::size_t>(NPoints));
    std::copy(Signals[g].begin(), Signals[g].begin() + NPoints, copy[g].begin());
  }
  // Five peak periods, but at most 2 % of the record: at 20 Hz with a 0.6 Hz peak and 4096
  // samples, 166.7 against 81.9 gives 82 samples.
  const std::int32_t taper = RoundToInt(std::min(5.0 * SampleFreq / PeakFrequency, 0.02 * NPoints));
  for (int g = 0; g < N; ++g) {
    NPoints = FindFFTLengthWithMostFactors(NPoints, 0.5, false);
    copy[g].resize(NPoints);
    LinearTaper(NPoints, static_cast<double>(taper) / NPoints, copy[g]);
  }
  // The search above starts each time from the last length found, so rows cut earlier are brought
  // to the final length here.
  for (int g = 0; g < N; ++g) copy[g].resize(NPoints);

  TIrregularSeparationResult separated;
  SeparateIncidentReflectedIrregular(Settings, NPoints, true, copy, separated, Cancel);
  Result.NPoints = NPoints;
  const std::array<TDynamicVector*, 8> spectra = separated.Spectra();
  const double sums[5] = {separated.UnreliableEnergy, separated.NotSplitIncidentEnergy,
                          separated.NotSplitReflectedEnergy, separated.AnalysedIncidentEnergy,
                          separated.WeightedGaugeMeasure};

  // The synthesised rows become the outputs.
  const std::size_t n = static_cast<std::size_t>(NPoints);
  // Moving avoids copying a long row but gives its contents away, so a row can be taken only once.
  auto take = [&](int row, TDynamicVector& out) {
    out = std::move(copy[row]);
    out.resize(n);
  };
  take(0, Etai);
  take(1, Etar);
  if (N > 2) {
    take(2, EtaCrossModes);
  } else {
    EtaCrossModes.assign(n, 0.0);
  }
  take(3, EtaiBand);
  take(4, EtarBand);
  take(5, EtaiPrimaryOnly);
  take(6, EtarPrimaryOnly);
  // A stopped separation may leave sums at zero, which the reliability check would report as an
  // error.
  if (Cancel.load()) return;

  const double df = SampleFreq / NPoints;
  double sI = 0.0, sC = 0.0, sE = 0.0, sH = 0.0;
  for (int k = 0; k < NPoints / 2; ++k) {
    sI += (*spectra[0])[k];
    sC += (*spectra[6])[k];
    sE += (*spectra[7])[k];
    // At 20 Hz, 4096 samples and a 0.6 Hz peak the limit is 0.9 Hz, so the sum starts at bin 185
    // (0.903 Hz).
    if (k * df > 1.5 * PeakFrequency) sH += (*spectra[0])[k] + (*spectra[1])[k];
  }
  // The braces fill TSeparationEnergies by position: A, U, SI, SR, EI, EC, EH, EE, W.
  CheckIrregularSeparationReliability(Settings.NonLinearOptimized, N,
                                      {sums[3], sums[0], sums[1], sums[2], sI, sC, sH, sE, sums[4]},
                                      Result.Reliability, Result.Comments);

  for (const TDynamicVector* v :
       {&Etai, &Etar, &EtaCrossModes, &EtaiBand, &EtarBand, &EtaiPrimaryOnly, &EtarPrimaryOnly}) {
    for (double x : *v) {
      if (!std::isfinite(x))
        throw EMarelogError("The separation gave a value that is not a finite number.");
    }
  }
}
