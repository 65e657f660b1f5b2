#include "analysis/reflection/irregular_frequency_domain.h"

#include <cmath>

#include "analysis/reflection/irregular_separation.h"
#include "analysis/reflection/irregular_warnings.h"
#include "analysis/shared/spectral_blocks.h"
#include "numeric/spectrum.h"
#include "numeric/tapering.h"
#include "types/errors.h"
#include "types/rounding.h"

void ReflectionAnalysisIrregularFrequencyDomain(
    bool ForceUniformWeights, bool CrossModeSeparation, bool NonLinearOptimized,
    bool BandpassOnlyForPeriodCalc, std::int32_t NPoints, std::int32_t DataNoInFFTBlock,
    double Overlap, double TaperWidth, double SampleFreq, double WaterDepth, double SeaBedSlope,
    double OutputPosition, double Density, double NonLinearPhaseSpeedFactorInc,
    double NonLinearPhaseSpeedFactorRefl, double Ursell_inc, double Ursell_refl,
    const TDynamicVector& Positions, double PeakFrequency, double CutOffLowBound,
    double CutOffTopBound, const TDynamicMatrix& Signals, double& TotalReflectionCoef,
    double& Hm0_I, double& Tp_I, double& T_10_I, double& T01_I, double& T02_I,
    double& SpectrumWidth4_I, double& SpectrumWidth2_I, double& WavePower_I, double& Te_I,
    TDynamicVector& AveIncident, TDynamicVector& AveReflected,
    TDynamicVector& AveIncidentSubSuperHarmonics, TDynamicVector& AveReflectionSubSuperHarmonics,
    TDynamicVector& AveIncidentPrimaryOnly, TDynamicVector& AveReflectedPrimaryOnly,
    TDynamicVector& AveCrossModes, TDynamicVector& AveError, TDynamicVector& AveReflectionCoef,
    std::int32_t& Reliability, std::string& Comments, const std::atomic<bool>& Cancel) {
  const int N = static_cast<int>(Positions.size()) + 1;
  const std::int32_t B = DataNoInFFTBlock;
  if (B < 2) throw EMarelogError("The FFT block must hold at least 2 samples.");
  const std::int32_t step = BlockStep(B, Overlap);
  const double blocks = std::floor(static_cast<double>(NPoints - B) / step + 1.0);
  if (blocks < 1.0) throw EMarelogError(TooFewDataPointsText);
  if (static_cast<int>(Signals.size()) < N) throw EMarelogError("Fewer gauge records than gauges.");
  for (int g = 0; g < N; ++g) {
    if (static_cast<std::int32_t>(Signals[g].size()) < NPoints)
      throw EMarelogError("A gauge record is shorter than the number of samples.");
  }
  const int nBlocks = static_cast<int>(blocks);
  const double df = SampleFreq / B;
  const int half = B / 2;

  TDynamicVector* outputs[8] = {&AveIncident,
                                &AveReflected,
                                &AveIncidentSubSuperHarmonics,
                                &AveReflectionSubSuperHarmonics,
                                &AveIncidentPrimaryOnly,
                                &AveReflectedPrimaryOnly,
                                &AveCrossModes,
                                &AveError};
  for (TDynamicVector* v : outputs) v->assign(half, 0.0);
  AveReflectionCoef.assign(half, 0.0);

  // Allocated once, reused for every block.
  TDynamicMatrix block(static_cast<std::size_t>(N), TDynamicVector(B, 0.0));
  TDynamicVector blockSpectra[8];
  TIrregularSeparationWorkspace workspace(true);
  double sums[5] = {};  // unreliable, incident not split, reflected not split, analysed, weighted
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
    double blockSums[5] = {};
    SeparateIncidentReflectedIrregular(
        ForceUniformWeights, CrossModeSeparation, NonLinearOptimized, BandpassOnlyForPeriodCalc,
        SampleFreq, WaterDepth, SeaBedSlope, OutputPosition, NonLinearPhaseSpeedFactorInc,
        NonLinearPhaseSpeedFactorRefl, Ursell_inc, Ursell_refl, Positions, PeakFrequency,
        CutOffLowBound, CutOffTopBound, B, false, block, blockSpectra[0], blockSpectra[1],
        blockSpectra[2], blockSpectra[3], blockSpectra[4], blockSpectra[5], blockSpectra[6],
        blockSpectra[7], blockSums[0], blockSums[1], blockSums[2], blockSums[3], blockSums[4],
        Cancel, &workspace);
    if (Cancel.load()) return;
    for (int s = 0; s < 8; ++s) {
      TDynamicVector& out = *outputs[s];
      const TDynamicVector& in = blockSpectra[s];
      const int n = std::min<int>(half, static_cast<int>(in.size()));
      for (int k = 0; k < n; ++k) out[k] += c * in[k];
    }
    for (int s = 0; s < 5; ++s) sums[s] += c * blockSums[s];
  }

  double sI = 0.0, sR = 0.0, sC = 0.0, sE = 0.0, sH = 0.0;
  for (int k = 0; k < half; ++k) {
    AveReflectionCoef[k] = AveIncident[k] > 0.0 ? std::sqrt(AveReflected[k] / AveIncident[k]) : 0.0;
    sI += AveIncident[k];
    sR += AveReflected[k];
    sC += AveCrossModes[k];
    sE += AveError[k];
    if (k * df > 1.5 * PeakFrequency) sH += AveIncident[k] + AveReflected[k];
  }
  if (!(sI > 0.0)) throw EMarelogError("No incident wave energy found.");
  TotalReflectionCoef = std::sqrt(sR / sI);
  if (Cancel.load()) return;

  CalcSpectralParameters(CutOffLowBound, CutOffTopBound, B, SampleFreq, WaterDepth, Density,
                         AveIncident, Hm0_I, Tp_I, T_10_I, T01_I, T02_I, SpectrumWidth4_I,
                         SpectrumWidth2_I, WavePower_I, Te_I);
  CheckIrregularSeparationReliability(NonLinearOptimized, N, sums[3], sums[0], sums[1], sums[2], sI,
                                      sC, sH, sE, sums[4], Reliability, Comments);

  // No NaN or infinity may leave as a result.
  bool finite = std::isfinite(TotalReflectionCoef);
  for (TDynamicVector* v : outputs)
    for (double x : *v) finite = finite && std::isfinite(x);
  for (double x : AveReflectionCoef) finite = finite && std::isfinite(x);
  for (double x :
       {Hm0_I, Tp_I, T_10_I, T01_I, T02_I, SpectrumWidth4_I, SpectrumWidth2_I, WavePower_I, Te_I}) {
    finite = finite && std::isfinite(x);
  }
  if (!finite) throw EMarelogError("The separation gave a value that is not a finite number.");
}
