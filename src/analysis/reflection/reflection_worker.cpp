/*
 * Moves one file's data into the reflection worker and its results back out.
 * PassParametersToThread clears the results of an earlier file and copies the input together with
 * the settings that the run may replace. Once the thread has finished, the owner calls the pick
 * method of the file's wave type. Each pick first works out success from the error texts and
 * CalcSuccesFull, then copies results when that success holds. Fields it skips keep what the
 * owner's record held, so a fresh record is the simplest to pass.
 */
#include "analysis/reflection/reflection_worker.h"

#include <cmath>

#include "analysis/reflection/reflection_pipeline.h"

namespace {

// The result has exactly n values whatever the source holds: a longer source is cut and a shorter
// or empty one is filled up with zeros. With n = 512, a source of 513 values loses its last one.
TDynamicVector FirstValues(const TDynamicVector& Source, std::size_t n) {
  TDynamicVector out(n, 0.0);
  for (std::size_t i = 0; i < n && i < Source.size(); ++i) out[i] = Source[i];
  return out;
}

// Same length rule as FirstValues, narrowed to float. Passing one n for several series keeps them
// aligned sample by sample.
TDynamicVectorSingle ToSingle(const TDynamicVector& Source, std::size_t n) {
  TDynamicVectorSingle out(n, 0.0f);
  for (std::size_t i = 0; i < n && i < Source.size(); ++i) out[i] = static_cast<float>(Source[i]);
  return out;
}

}  // namespace

TCalcSingleFileInSeparateThreadReflectionAnalysis::
    TCalcSingleFileInSeparateThreadReflectionAnalysis(const TMainSettings& Settings)
    : settings_(Settings) {}

TCalcSingleFileInSeparateThreadReflectionAnalysis::
    ~TCalcSingleFileInSeparateThreadReflectionAnalysis() {
  // The thread works on this object's fields: it must have ended before they go.
  Join();
}

void TCalcSingleFileInSeparateThreadReflectionAnalysis::PassParametersToThread(
    const TReflectionAnalysisResultsInputRecord& InputParams) {
  // A worker kept for its slot's next file starts it as a new worker would.
  static_cast<TReflectionWorkerResults&>(*this) = TReflectionWorkerResults();
  // The progress fields lie outside TReflectionWorkerResults, so the assignment above does not
  // reset them.
  ProgressThisFileRead = ProgressThisFileBandPassFilt = 0.0;
  ProgressThisFileFreqDomain = ProgressThisFileTimeDomain = 0.0;
  Input = InputParams;
  const auto& p = InputParams;
  // The nonlinear method needs the frequency-domain passes, so the irregular pick can report
  // frequency-domain results that the input did not ask for.
  DoFreqDomainAnalysis = p.DoFreqDomainAnalysis || p.NonLinearOptimized;
  // The run overwrites these copies with the values it applied. Taking them anew from the input
  // keeps a kept worker from using the previous file's automatic choices.
  PointsToSkipStart = p.PointsToSkipStart;
  PointsToSkipEnd = p.PointsToSkipEnd;
  DataNoInFFTBlock = p.DataNoInFFTBlock;
  FilterConst = p.FilterConst;
  GFWindowSize = p.GFWindowSize;
  HilbertFilterLength = p.HilbertFilterLength;
  RefCoefTimeDomainWindowSize = p.RefCoefTimeDomainWindowSize;
  // The given periods are model-scale; the run works in prototype scale.
  const double timeScale = p.LengthScale > 0.0 ? std::sqrt(p.LengthScale) : 0.0;
  // Time scales with the square root of length: at LengthScale 25 the factor is 5, and a 2 s model
  // period becomes 10 s. A scale of zero or less gives period 0, which asks the run for an
  // estimate.
  MeanWavePeriod1 = p.RegularWavePeriod1 * timeScale;
  MeanWavePeriod2 = p.RegularWavePeriod2 * timeScale;
}

void TCalcSingleFileInSeparateThreadReflectionAnalysis::PickResultsFromThreadIrregular(
    TReflectionAnalysisIrregularResultsOutputRecord& R) const {
  // Read once, so that both domains are judged by the same value. A domain that was not asked for
  // reports false with its error text still empty.
  const bool success = CalcSuccesFull.load();
  R.SuccesfullFreqDomain = DoFreqDomainAnalysis && ErrorStrFreqDomain.empty() && success;
  R.SuccesfullTimeDomain = Input.DoTimeDomainAnalysis && ErrorStrTimeDomain.empty() && success;
  // Copied on failure too, so the owner sees the applied settings along with the error texts.
  R.PointsToSkipStart = PointsToSkipStart;
  R.PointsToSkipEnd = PointsToSkipEnd;
  R.CutOffLowBound = CutOffLowBound;
  R.CutOffTopBound = CutOffTopBound;
  R.DataNoInFFTBlock = DataNoInFFTBlock;
  R.ReliabillityFreqDomain = ReliabillityFreqDomain;
  R.ReliabillityTimeDomain = ReliabillityTimeDomain;
  R.ErrorStrFreqDomain = ErrorStrFreqDomain;
  R.ErrorStrTimeDomain = ErrorStrTimeDomain;

  if (R.SuccesfullFreqDomain) {
    R.CommentsFreqDomain = CommentsFreqDomain;
    R.SubSeriesNo = SubSeriesNo;
    // Half the block: 1024 samples give 512 spectral values.
    const std::size_t n = static_cast<std::size_t>(DataNoInFFTBlock / 2);
    R.IncidentArray = FirstValues(FreqDomain.AveIncident, n);
    R.ReflectedArray = FirstValues(FreqDomain.AveReflected, n);
    if (Input.NonLinearOptimized && Input.NoGauges >= 3) {
      R.IncidentSubSuperHarmonicsArray = FirstValues(FreqDomain.AveIncidentSubSuperHarmonics, n);
      R.ReflectedSubSuperHarmonicsArray = FirstValues(FreqDomain.AveReflectionSubSuperHarmonics, n);
      R.IncidentPrimaryOnlyArray = FirstValues(FreqDomain.AveIncidentPrimaryOnly, n);
      R.ReflectedPrimaryOnlyArray = FirstValues(FreqDomain.AveReflectedPrimaryOnly, n);
    }
    // An error spectrum needs one gauge more than there are unknown wave parts. Incident and
    // reflected waves are two unknowns, so three gauges are enough; cross modes add a third, so
    // three gauges give no error spectrum and four do.
    if ((!Input.CrossModeSeparation && Input.NoGauges > 2) || Input.NoGauges > 3) {
      R.ErrorArray = FirstValues(FreqDomain.AveError, n);
    }
    if (Input.CrossModeSeparation && Input.NoGauges > 2)
      R.CrossModesArray = FirstValues(FreqDomain.AveCrossModes, n);
    R.TotalReflectionCoef = FreqDomain.TotalReflectionCoef;
    R.SpectralI = FreqDomain.Incident;
    R.SpectralR = SpectralR;
  }

  if (R.SuccesfullTimeDomain) {
    R.CommentsTimeDomain = CommentsTimeDomain;
    R.FilterConst = FilterConst;
    R.GFWindowSize = GFWindowSize;
    R.HilbertFilterLength = HilbertFilterLength;
    R.RefCoefTimeDomainWindowSize = RefCoefTimeDomainWindowSize;
    // The incident series sets the common length n for the other series, apart from the cross
    // modes.
    const std::size_t n = Etai.size();
    R.EtaArray.assign(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
      // Total elevation, summed in double before narrowing. A reflected series that is shorter or
      // empty counts as zero.
      R.EtaArray[i] = static_cast<float>(Etai[i] + (i < Etar.size() ? Etar[i] : 0.0));
    }
    R.EtaiArray = ToSingle(Etai, n);
    R.EtaiPrimaryOnly = ToSingle(EtaiPrimaryOnly, n);
    R.EtarPrimaryOnly = ToSingle(EtarPrimaryOnly, n);
    R.ReflectionCoefArray = ToSingle(ReflectionCoefficient_t, n);
    // Takes its own length, so that a series that was not computed stays empty instead of becoming
    // n zeros.
    R.EtaCrossModes = ToSingle(EtaCrossModes, EtaCrossModes.size());
    R.ArrayWaveDistribution = WaveDistributionInc;
    R.GFArray = ToSingle(HilbertTransformEtai, n);
    R.ReflectionCoefTimeDomain = ReflectionCoefTimeDomain;
    R.StatisticsI = StatisticsI;
    R.StatisticsR = StatisticsR;
  }
}

void TCalcSingleFileInSeparateThreadReflectionAnalysis::PickResultsFromThreadRegular(
    TReflectionAnalysisRegularResultsOutputRecord& R) const {
  // Regular and bichromatic runs report through the time-domain error text and reliability alone,
  // for their frequency-domain amplitudes too.
  R.Succesfull = ErrorStrTimeDomain.empty() && CalcSuccesFull.load();
  R.Reliabillity = ReliabillityTimeDomain;
  if (R.Succesfull) {
    // Regular waves fill a single row of amplitudes. A matrix without rows gives an empty vector,
    // where m[0] would read out of range.
    auto row0 = [](const TDynamicMatrix& m) { return m.empty() ? TDynamicVector{} : m[0]; };
    R.Comments = CommentsTimeDomain;
    R.ReflectionCoefBoundWave = ReflectionCoefTimeDomain;
    R.AmpBoundIFreqDomain = row0(incident_bound_amp);
    R.AmpBoundRFreqDomain = row0(reflected_bound_amp);
    R.AmpFreeIFreqDomain = row0(incident_free_amp);
    R.AmpFreeRFreqDomain = row0(reflected_free_amp);
    R.AmpTotalIFreqDomain = row0(incident_total_amp);
    R.AmpTotalRFreqDomain = row0(reflected_total_amp);
    R.SpecErrorFreqDomain = error_amp;
    R.EtaBoundIArray = Etai;
    R.EtaBoundRArray = Etar;
    R.EtaFreeIArray = EtaiFree;
    R.EtaFreeRArray = EtarFree;
    R.WavePeriod = StatisticsI.Tm;
    // Hmax, Hm and Hs do not have their usual meaning here: they carry the total, bound and free
    // heights. The code that fills them and these lines must change together.
    R.StatisticsI.Htotal = StatisticsI.Hmax;
    R.StatisticsI.Hbound = StatisticsI.Hm;
    R.StatisticsI.Hfree = StatisticsI.Hs;
    R.StatisticsR.Htotal = StatisticsR.Hmax;
    R.StatisticsR.Hbound = StatisticsR.Hm;
    R.StatisticsR.Hfree = StatisticsR.Hs;
    R.StatisticsI.Skewness_beta1 = StatisticsI.Skewness_beta1;
    R.StatisticsI.Kutosis_beta2 = StatisticsI.Kutosis_beta2;
    R.StatisticsI.Atiltness_beta3 = StatisticsI.Atiltness_beta3;
    R.StatisticsI.EtaMin = StatisticsI.EtaMin;
    R.StatisticsI.EtaMax = StatisticsI.EtaMax;
    R.StatisticsR.Skewness_beta1 = StatisticsR.Skewness_beta1;
    R.StatisticsR.Kutosis_beta2 = StatisticsR.Kutosis_beta2;
    R.StatisticsR.Atiltness_beta3 = StatisticsR.Atiltness_beta3;
    R.StatisticsR.EtaMin = StatisticsR.EtaMin;
    R.StatisticsR.EtaMax = StatisticsR.EtaMax;
  }
  R.ErrorStr = ErrorStrTimeDomain;
}

void TCalcSingleFileInSeparateThreadReflectionAnalysis::PickResultsFromThreadBichromatic(
    TReflectionAnalysisBichromaticResultsOutputRecord& R) const {
  R.Succesfull = ErrorStrTimeDomain.empty() && CalcSuccesFull.load();
  R.Reliabillity = ReliabillityTimeDomain;
  if (R.Succesfull) {
    R.Comments = CommentsTimeDomain;
    R.ReflectionCoefBoundWave = ReflectionCoefTimeDomain;
    // The whole matrices are kept, one row per component pair, where the regular pick takes the
    // first row.
    R.AmpBoundIFreqDomain = incident_bound_amp;
    R.AmpBoundRFreqDomain = reflected_bound_amp;
    R.AmpFreeIFreqDomain = incident_free_amp;
    R.AmpFreeRFreqDomain = reflected_free_amp;
    R.AmpTotalIFreqDomain = incident_total_amp;
    R.AmpTotalRFreqDomain = reflected_total_amp;
    R.SpecErrorFreqDomain = error_amp;
    R.EtaBoundIArray = Etai;
    R.EtaBoundRArray = Etar;
    R.EtaFreeIArray = EtaiFree;
    R.EtaFreeRArray = EtarFree;
    // The periods as applied: the scaled input, or the run's estimate where none was given.
    R.WavePeriod1 = MeanWavePeriod1;
    R.WavePeriod2 = MeanWavePeriod2;
    R.FilterConst = FilterConst;
    R.GFWindowSize = GFWindowSize;
    R.HilbertFilterLength = HilbertFilterLength;
    R.RefCoefTimeDomainWindowSize = RefCoefTimeDomainWindowSize;
    R.StatisticsI = StatisticsI;
    R.StatisticsR = StatisticsR;
  }
  R.ErrorStr = ErrorStrTimeDomain;
}
