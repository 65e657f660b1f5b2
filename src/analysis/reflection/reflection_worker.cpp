#include "analysis/reflection/reflection_worker.h"

#include <cmath>

namespace {

TDynamicVector FirstValues(const TDynamicVector& Source, std::size_t n) {
  TDynamicVector out(n, 0.0);
  for (std::size_t i = 0; i < n && i < Source.size(); ++i) out[i] = Source[i];
  return out;
}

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
  const auto& p = InputParams;
  WaveType = p.WaveType;
  // The nonlinear method needs the frequency-domain passes.
  DoFreqDomainAnalysis = p.DoFreqDomainAnalysis || p.NonLinearOptimized;
  DoTimeDomainAnalysis = p.DoTimeDomainAnalysis;
  DoBandPassFilt = p.DoBandPassFilt;
  BandpassOnlyForPeriodCalc = p.BandpassOnlyForPeriodCalc;
  FileName = p.FileName;
  FormatDataFile = p.FormatDataFile;
  KVXFormat = p.KVXFormat;
  HeadLineNo = p.HeadLineNo;
  PointsToSkipStart = p.PointsToSkipStart;
  PointsToSkipEnd = p.PointsToSkipEnd;
  EnableDownSampling = p.EnableDownSampling;
  DownSamplingFrequency = p.DownSamplingFrequency;
  CopyChannelArray(p.Channel, Channel);
  LengthScale = p.LengthScale;
  SampleFreq = p.SampleFreq;
  WaterDepth = p.WaterDepth;
  SeaBedSlope = p.SeaBedSlope;
  Density = p.Density;
  NoGauges = p.NoGauges;
  CopyDynamicVectorInteger(p.GaugeChannelNo, GaugeChannelNo);
  CopyDynamicVectorString(p.GaugeCalibFunction, GaugeCalibFunction);
  CopyDynamicVector(p.DistanceGauges1N, DistanceGauges1N);
  const double timeScale = p.LengthScale > 0.0 ? std::sqrt(p.LengthScale) : 0.0;
  MeanWavePeriod1 = p.RegularWavePeriod1 * timeScale;
  MeanWavePeriod2 = p.RegularWavePeriod2 * timeScale;
  UOrQ_Zero = p.RegularUOrQ_Zero;
  AnalysisOrder = p.RegularAnalysisOrder;
  DoHighPassFiltfpDependent = p.DoHighPassFiltfpDependent;
  DoHighPassFiltfpIndependent = p.DoHighPassFiltfpIndependent;
  DoLowPassFiltfpDependent = p.DoLowPassFiltfpDependent;
  DoLowPassFiltfpIndependent = p.DoLowPassFiltfpIndependent;
  CutOffLowBoundLimit = p.CutOffLowBoundLimit;
  CutOffTopBoundLimit = p.CutOffTopBoundLimit;
  CutOffLowBoundLimitFactor = p.CutOffLowBoundLimitFactor;
  CutOffTopBoundLimitFactor = p.CutOffTopBoundLimitFactor;
  LowPassFiltfpIndependentScale = p.LowPassFiltfpIndependentScale;
  HighPassFiltfpIndependentScale = p.HighPassFiltfpIndependentScale;
  LowPassMinMax = p.LowPassMinMax;
  HighPassMinMax = p.HighPassMinMax;
  AutomaticDataNoInFFTBlock = p.AutomaticDataNoInFFTBlock;
  DataNoInFFTBlock = p.DataNoInFFTBlock;
  Overlap = p.Overlap;
  TaperWidth = p.TaperWidth;
  AutomaticFilterConst = p.AutomaticFilterConst;
  FilterConst = p.FilterConst;
  AutomaticGFWindowSize = p.AutomaticGFWindowSize;
  GFWindowSize = p.GFWindowSize;
  AutomaticHilbertFilterLength = p.AutomaticHilbertFilterLength;
  HilbertFilterLength = p.HilbertFilterLength;
  AutomaticRefCoefTimeDomainWindowSize = p.AutomaticRefCoefTimeDomainWindowSize;
  RefCoefTimeDomainWindowSize = p.RefCoefTimeDomainWindowSize;
  TimeDomainXCoord = p.TimeDomainXCoord;
  ForceUniformWeights = p.ForceUniformWeights;
  CrossModeSeparation = p.CrossModeSeparation;
  NonLinearOptimized = p.NonLinearOptimized;
}

void TCalcSingleFileInSeparateThreadReflectionAnalysis::PickResultsFromThreadIrregular(
    TReflectionAnalysisIrregularResultsOutputRecord& R) const {
  const bool success = CalcSuccesFull.load();
  R.SuccesfullFreqDomain = DoFreqDomainAnalysis && ErrorStrFreqDomain.empty() && success;
  R.SuccesfullTimeDomain = DoTimeDomainAnalysis && ErrorStrTimeDomain.empty() && success;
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
    const std::size_t n = static_cast<std::size_t>(DataNoInFFTBlock / 2);
    R.IncidentArray = FirstValues(AveIncident, n);
    R.ReflectedArray = FirstValues(AveReflected, n);
    if (NonLinearOptimized && NoGauges >= 3) {
      R.IncidentSubSuperHarmonicsArray = FirstValues(AveIncidentSubSuperHarmonics, n);
      R.ReflectedSubSuperHarmonicsArray = FirstValues(AveReflectionSubSuperHarmonics, n);
      R.IncidentPrimaryOnlyArray = FirstValues(AveIncidentPrimaryOnly, n);
      R.ReflectedPrimaryOnlyArray = FirstValues(AveReflectedPrimaryOnly, n);
    }
    if ((!CrossModeSeparation && NoGauges > 2) || NoGauges > 3) {
      R.ErrorArray = FirstValues(AveError, n);
    }
    if (CrossModeSeparation && NoGauges > 2) R.CrossModesArray = FirstValues(AveCrossModes, n);
    R.TotalReflectionCoef = TotalReflectionCoef;
    R.Hm0_I = Hm0_I;
    R.Tp_I = Tp_I;
    R.T_10_I = T_10_I;
    R.T01_I = T01_I;
    R.T02_I = T02_I;
    R.SpectrumWidth4_I = SpectrumWidth4_I;
    R.SpectrumWidth2_I = SpectrumWidth2_I;
    R.WavePower_I = WavePower_I;
    R.Te_I = Te_I;
    R.Hm0_R = Hm0_R;
    R.Tp_R = Tp_R;
    R.T_10_R = T_10_R;
    R.T01_R = T01_R;
    R.T02_R = T02_R;
    R.SpectrumWidth4_R = SpectrumWidth4_R;
    R.SpectrumWidth2_R = SpectrumWidth2_R;
    R.WavePower_R = WavePower_R;
    R.Te_R = Te_R;
  }

  if (R.SuccesfullTimeDomain) {
    R.CommentsTimeDomain = CommentsTimeDomain;
    R.FilterConst = FilterConst;
    R.GFWindowSize = GFWindowSize;
    R.HilbertFilterLength = HilbertFilterLength;
    R.RefCoefTimeDomainWindowSize = RefCoefTimeDomainWindowSize;
    const std::size_t n = Etai.size();
    R.EtaArray.assign(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
      R.EtaArray[i] = static_cast<float>(Etai[i] + (i < Etar.size() ? Etar[i] : 0.0));
    }
    R.EtaiArray = ToSingle(Etai, n);
    R.EtaiPrimaryOnly = ToSingle(EtaiPrimaryOnly, n);
    R.EtarPrimaryOnly = ToSingle(EtarPrimaryOnly, n);
    R.ReflectionCoefArray = ToSingle(ReflectionCoefficient_t, n);
    R.EtaCrossModes = ToSingle(EtaCrossModes, EtaCrossModes.size());
    R.ArrayWaveDistribution = WaveDistributionInc;
    R.GFArray = ToSingle(HilbertTransformEtai, n);
    R.ReflectionCoefTimeDomain = ReflectionCoefTimeDomain;
#define MARELOG_COPY_WAVE_STATS(S)           \
  R.Hm##S = Hm##S;                           \
  R.Tm##S = Tm##S;                           \
  R.Hs##S = Hs##S;                           \
  R.T_H13##S = T_H13##S;                     \
  R.Ts##S = Ts##S;                           \
  R.Hmax##S = Hmax##S;                       \
  R.THmax##S = THmax##S;                     \
  R.H_1_10##S = H_1_10##S;                   \
  R.H_1_20##S = H_1_20##S;                   \
  R.H_1_50##S = H_1_50##S;                   \
  R.H_1_100##S = H_1_100##S;                 \
  R.H_1_250##S = H_1_250##S;                 \
  R.H_1_500##S = H_1_500##S;                 \
  R.H_1_1000##S = H_1_1000##S;               \
  R.H_0_1procent##S = H_0_1procent##S;       \
  R.H_1procent##S = H_1procent##S;           \
  R.H_2procent##S = H_2procent##S;           \
  R.H_5procent##S = H_5procent##S;           \
  R.H_10procent##S = H_10procent##S;         \
  R.GFTimeDomain##S = GFTimeDomain##S;       \
  R.eta_RMS##S = eta_RMS##S;                 \
  R.Skewness_beta1##S = Skewness_beta1##S;   \
  R.Kutosis_beta2##S = Kutosis_beta2##S;     \
  R.Atiltness_beta3##S = Atiltness_beta3##S; \
  R.EtaMin##S = EtaMin##S;                   \
  R.EtaMax##S = EtaMax##S;                   \
  R.NumOfWaves##S = NumOfWaves##S;
    MARELOG_COPY_WAVE_STATS(_I)
    MARELOG_COPY_WAVE_STATS(_R)
  }
}

void TCalcSingleFileInSeparateThreadReflectionAnalysis::PickResultsFromThreadRegular(
    TReflectionAnalysisRegularResultsOutputRecord& R) const {
  R.Succesfull = ErrorStrTimeDomain.empty() && CalcSuccesFull.load();
  R.Reliabillity = ReliabillityTimeDomain;
  if (R.Succesfull) {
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
    R.WavePeriod = Tm_I;
    R.Htotal_I = Hmax_I;
    R.Hbound_I = Hm_I;
    R.Hfree_I = Hs_I;
    R.Htotal_R = Hmax_R;
    R.Hbound_R = Hm_R;
    R.Hfree_R = Hs_R;
    R.Skewness_beta1_I = Skewness_beta1_I;
    R.Kutosis_beta2_I = Kutosis_beta2_I;
    R.Atiltness_beta3_I = Atiltness_beta3_I;
    R.EtaMin_I = EtaMin_I;
    R.EtaMax_I = EtaMax_I;
    R.Skewness_beta1_R = Skewness_beta1_R;
    R.Kutosis_beta2_R = Kutosis_beta2_R;
    R.Atiltness_beta3_R = Atiltness_beta3_R;
    R.EtaMin_R = EtaMin_R;
    R.EtaMax_R = EtaMax_R;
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
    R.WavePeriod1 = MeanWavePeriod1;
    R.WavePeriod2 = MeanWavePeriod2;
    R.FilterConst = FilterConst;
    R.GFWindowSize = GFWindowSize;
    R.HilbertFilterLength = HilbertFilterLength;
    R.RefCoefTimeDomainWindowSize = RefCoefTimeDomainWindowSize;
    MARELOG_COPY_WAVE_STATS(_I)
    MARELOG_COPY_WAVE_STATS(_R)
  }
  R.ErrorStr = ErrorStrTimeDomain;
}
#undef MARELOG_COPY_WAVE_STATS
