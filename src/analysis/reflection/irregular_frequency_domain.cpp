/*
 * Turns gauge records into averaged spectra of incident and reflected waves. After checking the
 * input, it copies each overlapping block, tapers it, has it separated and adds the scaled result
 * to the running averages. The totals over all bins then give the overall reflection coefficient
 * and, with the energy sums of the blocks, feed the reliability check. A final pass rejects
 * results that are not finite.
 */
#include "analysis/reflection/irregular_frequency_domain.h"

#include <array>
#include <cmath>

#include "analysis/reflection/irregular_separation.h"
#include "analysis/reflection/irregular_warnings.h"
#include "analysis/shared/spectral_blocks.h"
#include "numeric/spectrum.h"
#include "numeric/tapering.h"
#include "types/errors.h"
#include "types/rounding.h"

void ReflectionAnalysisIrregularFrequencyDomain(const TIrregularFrequencyDomainInput& In,
                                                const TDynamicMatrix& Signals,
                                                TIrregularFrequencyDomainResult& Result,
                                                const std::atomic<bool>& Cancel) {
  const TIrregularSeparationSettings& settings = In.Separation;
  const TDynamicVector& Positions = settings.Positions;
  const std::int32_t NPoints = In.NPoints;
  const double Overlap = In.Overlap;
  const double TaperWidth = In.TaperWidth;
  const double SampleFreq = settings.SampleFreq;
  const double PeakFrequency = settings.PeakFrequency;
  TDynamicVector& AveIncident = Result.AveIncident;
  TDynamicVector& AveReflected = Result.AveReflected;
  TDynamicVector& AveCrossModes = Result.AveCrossModes;
  TDynamicVector& AveError = Result.AveError;
  TDynamicVector& AveReflectionCoef = Result.AveReflectionCoef;
  const int N = static_cast<int>(Positions.size()) + 1;
  const std::int32_t B = In.DataNoInFFTBlock;
  if (B < 2) throw EMarelogError("The FFT block must hold at least 2 samples.");
  const std::int32_t step = BlockStep(B, Overlap);
  // Computed in floating point so that short records round down: 400 samples with B = 512 and a
  // step of 256 give floor(0.56) = 0 blocks, where integer division would give 1 and read past the
  // record. With 2048 samples there are 7 blocks, the last ending exactly at sample 2048.
  const double blocks = std::floor(static_cast<double>(NPoints - B) / step + 1.0);
  if (blocks < 1.0) throw EMarelogError(TooFewDataPointsText);
  if (static_cast<int>(Signals.size()) < N) throw EMarelogError("Fewer gauge records than gauges.");
  for (int g = 0; g < N; ++g) {
    // std::copy below does no bounds check, so every record must be proved long enough here.
    if (static_cast<std::int32_t>(Signals[g].size()) < NPoints)
      throw EMarelogError("A gauge record is shorter than the number of samples.");
  }
  const int nBlocks = static_cast<int>(blocks);
  const double df = SampleFreq / B;
  const int half = B / 2;

  // The order must match that of blockResult.Spectra(), because the two lists are paired by index
  // when blocks are added.
  TDynamicVector* outputs[8] = {&Result.AveIncident,
                                &Result.AveReflected,
                                &Result.AveIncidentSubSuperHarmonics,
                                &Result.AveReflectionSubSuperHarmonics,
                                &Result.AveIncidentPrimaryOnly,
                                &Result.AveReflectedPrimaryOnly,
                                &Result.AveCrossModes,
                                &Result.AveError};
  // Blocks are added on top, so values from an earlier call have to be cleared. The input checks
  // above throw before Result is touched.
  for (TDynamicVector* v : outputs) v->assign(half, 0.0);
  AveReflectionCoef.assign(half, 0.0);

  // Allocated once, reused for every block.
  TDynamicMatrix block(static_cast<std::size_t>(N), TDynamicVector(B, 0.0));
  TIrregularSeparationResult blockResult;
  const std::array<TDynamicVector*, 8> blockSpectra = blockResult.Spectra();
  TIrregularSeparationWorkspace workspace(true);
  double sums[5] = {};  // unreliable, incident not split, reflected not split, analysed, weighted
  // Averages over the blocks and divides by the bin width to get a density. With 7 blocks and df =
  // 20 / 512 = 0.0390625 Hz, c is about 3.657.
  const double c = 1.0 / (nBlocks * df);

  for (int b = 1; b <= nBlocks; ++b) {
    if (Cancel.load()) return;
    const std::size_t start = static_cast<std::size_t>(step) * (b - 1);
    for (int g = 0; g < N; ++g) {
      block[g].resize(B);
      std::copy(Signals[g].begin() + start, Signals[g].begin() + start + B, block[g].begin());
      if (TaperWidth > 0.0) CosineTaper(B, TaperWidth, block[g]);
    }
    if (Cancel.load()) return;
    SeparateIncidentReflectedIrregular(settings, B, false, block, blockResult, Cancel, &workspace);
    const double blockSums[5] = {blockResult.UnreliableEnergy, blockResult.NotSplitIncidentEnergy,
                                 blockResult.NotSplitReflectedEnergy,
                                 blockResult.AnalysedIncidentEnergy,
                                 blockResult.WeightedGaugeMeasure};
    // The separation also receives Cancel and may stop midway, so its result must not be added
    // once the flag is set.
    if (Cancel.load()) return;
    for (int s = 0; s < 8; ++s) {
      TDynamicVector& out = *outputs[s];
      const TDynamicVector& in = *blockSpectra[s];
      // Bins beyond half are dropped, and bins that a block spectrum lacks add nothing.
      const int n = std::min<int>(half, static_cast<int>(in.size()));
      for (int k = 0; k < n; ++k) out[k] += c * in[k];
    }
    for (int s = 0; s < 5; ++s) sums[s] += c * blockSums[s];
  }

  double sI = 0.0, sR = 0.0, sC = 0.0, sE = 0.0, sH = 0.0;
  for (int k = 0; k < half; ++k) {
    // Taken from the averaged spectra, not averaged per block: densities 0.04 and 0.01 give 0.5.
    // Bins without incident energy get 0, which avoids a division by zero.
    AveReflectionCoef[k] = AveIncident[k] > 0.0 ? std::sqrt(AveReflected[k] / AveIncident[k]) : 0.0;
    sI += AveIncident[k];
    sR += AveReflected[k];
    sC += AveCrossModes[k];
    sE += AveError[k];
    // Sums the energy above 1.5 times the peak frequency. For a peak at 1 Hz and df = 0.0390625 Hz
    // this starts at bin 39 (1.523 Hz).
    if (k * df > 1.5 * PeakFrequency) sH += AveIncident[k] + AveReflected[k];
  }
  // Written as a negation so that a NaN sum is rejected as well as zero.
  if (!(sI > 0.0)) throw EMarelogError("No incident wave energy found.");
  Result.TotalReflectionCoef = std::sqrt(sR / sI);
  if (Cancel.load()) return;

  CalcSpectralParametersInto(settings.CutOffLowBound, settings.CutOffTopBound, B, SampleFreq,
                             settings.WaterDepth, In.Density, AveIncident, Result.Incident);
  // The braced values are matched by position and are all doubles, so the compiler would not
  // notice a swap. The block sums carry the same factor c as the bin totals, which keeps them
  // comparable.
  CheckIrregularSeparationReliability(settings.NonLinearOptimized, N,
                                      {sums[3], sums[0], sums[1], sums[2], sI, sC, sH, sE, sums[4]},
                                      Result.Reliability, Result.Comments);

  // No NaN or infinity may leave as a result.
  bool finite = std::isfinite(Result.TotalReflectionCoef);
  for (TDynamicVector* v : outputs)
    for (double x : *v) finite = finite && std::isfinite(x);
  for (double x : AveReflectionCoef) finite = finite && std::isfinite(x);
  const TSpectralParameters& p = Result.Incident;
  for (double x :
       {p.Hm0, p.Tp, p.T_10, p.T01, p.T02, p.SpectrumWidth4, p.SpectrumWidth2, p.WavePower, p.Te}) {
    finite = finite && std::isfinite(x);
  }
  // Result is already filled at this point and is not cleared, so a caller that catches the error
  // must discard it.
  if (!finite) throw EMarelogError("The separation gave a value that is not a finite number.");
}
