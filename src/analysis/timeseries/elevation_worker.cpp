/*
 * Runs the analysis of one wave data file channel by channel on a worker thread and turns the
 * outcome into output records. The input record is copied into fields, BeginFile clears and sizes
 * the per-channel arrays and sets up the reader, CalcChannel prepares and analyses one channel at
 * a time in the shared work_, and a picker copies the arrays out once the run has ended. The error
 * texts steer the flow: a non-empty text makes CalcChannel skip that domain's analysis and makes
 * the pickers mark it unsuccessful. Regular and bichromatic waves use the time-domain text and
 * reliability for this.
 */
#include "analysis/timeseries/elevation_worker.h"

#include <cmath>
#include <exception>
#include <utility>

#include "analysis/shared/worker_status.h"
#include "analysis/timeseries/channel_preparation.h"
#include "types/mode_codes.h"

namespace {

// The type is deduced from the vector alone, because the value's type depends on V. A plain 0 is
// therefore converted to the element type instead of clashing with it.
template <typename V>
void SizeAndFill(V& v, std::size_t n, const typename V::value_type& value) {
  // Overwrites the elements already there as well. A resize would leave the values of the previous
  // file in the channels that remain.
  v.assign(n, value);
}

// n empty rows that keep the capacity they had: a kept worker's arrays grow to the longest file
// of its run instead of being taken afresh for every file.
void SizeAndEmpty(TDynamicMatrix& m, std::size_t n) {
  // Rows that stay keep their buffers. When the new file has fewer channels, the surplus rows are
  // destroyed and their capacity goes with them.
  m.resize(n);
  for (TDynamicVector& row : m) row.clear();
}

// Narrows a series to float for the irregular output records, which leaves about seven significant
// digits per sample.
TDynamicVectorSingle ToSingle(const TDynamicVector& v) {
  TDynamicVectorSingle s(v.size());
  for (std::size_t k = 0; k < v.size(); ++k) s[k] = static_cast<float>(v[k]);
  return s;
}

}  // namespace

TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::
    TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations(const TMainSettings& Settings)
    : settings_(Settings) {
  // One empty entry each until BeginFile gives the lists one entry per channel.
  ErrorStrFreqDomain.assign(1, std::string());
  ErrorStrTimeDomain.assign(1, std::string());
}

TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::
    ~TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations() {
  // The thread uses this object's fields: it must have ended before they go.
  Join();
}

// Copies the input, then sizes what depends on the number of channels. Gauge1ChannelNo has to be
// copied before ChannelCount is called, since the count is its length.
void TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::PassParametersToThread(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& Input) {
  DataTypeToAnalyse = Input.DataType;
  WaveType = Input.WaveType;
  DoBandPassFiltElevation = Input.DoBandPassFiltElevation;
  DoFreqDomainAnalysisElevation = Input.DoFreqDomainAnalysisElevation;
  DoTimeDomainAnalysisElevation = Input.DoTimeDomainAnalysisElevation;
  FileName = Input.FileName;
  FormatDataFile = Input.FormatDataFile;
  KVXFormat = Input.KVXFormat;
  HeadLineNo = Input.HeadLineNo;
  PointsToSkipStartInput = Input.PointsToSkipStart;
  PointsToSkipEndInput = Input.PointsToSkipEnd;
  EnableDownSamplingElevations = Input.EnableDownSampling;
  DownSamplingFrequencyElevations = Input.DownSamplingFrequency;
  Channel = Input.Channel;
  LengthScale = Input.LengthScale;
  SampleFreq = Input.SampleFreq;
  Density = Input.Density;
  WaterDepth = Input.WaterDepth;
  ElevationPressure = Input.ElevationPressure;
  MeanWavePeriod1 = Input.RegularWavePeriod1;
  MeanWavePeriod2 = Input.RegularWavePeriod2;
  Gauge1ChannelNo = Input.Gauge1ChannelNo;
  Gauge1CalibFunction = Input.Gauge1CalibFunction;
  OffsetAdjustment = Input.OffsetAdjustment;
  Offset = Input.Offset;
  AutomaticWaterDepth = Input.AutomaticWaterDepth;
  PresConvCutOffHValue = Input.PresConvCutOffHValue;
  DoPresConvCutOff = Input.DoPresConvCutOff;
  BandpassAllowPointsToBeSkippedElevation = Input.BandpassAllowPointsToBeSkippedElevation;
  BandpassOnlyForPeriodCalcElevation = Input.BandpassOnlyForPeriodCalcElevation;
  BandPassElevation = BandPassOptionsOf(Input, kElevationBandPassFields);
  AutomaticDataNoInFFTBlock = Input.AutomaticDataNoInFFTBlock;
  // The fields ending in Default keep the values of the record. The per-channel arrays of the same
  // name without it are results that BeginFile sets to zero, so the two must not be mixed up.
  DataNoInFFTBlockDefault = Input.DataNoInFFTBlock;
  Overlap = Input.Overlap;
  TaperWidth = Input.TaperWidth;
  AutomaticFilterConstElevation = Input.AutomaticFilterConstElevation;
  FilterConstElevationDefault = Input.FilterConstElevation;
  AutomaticGFWindowSize = Input.AutomaticGFWindowSize;
  GFWindowSizeDefault = Input.GFWindowSize;
  AutomaticHilbertFilterLength = Input.AutomaticHilbertFilterLength;
  HilbertFilterLengthDefault = Input.HilbertFilterLength;
  RegularAnalysisOrder = Input.RegularAnalysisOrder;

  // The owner reads these while the thread runs: they get their final size now.
  const std::size_t n = ChannelCount();
  // Sizing stays here and not in BeginFile, which runs again at the start of CalcSingleFile, when
  // the owner may already be polling; there the values are only reset.
  ProgressThisFileRead.Resize(n);
  ProgressThisFileBandPassFilt.Resize(n);
  ProgressThisFileFreqDomainAnalysis.Resize(n);
  ProgressThisFileTimeDomainAnalysis.Resize(n);
  BeginFile();
}

// Brings every per-channel result back to its neutral value and prepares the reader from the input
// fields. It runs when the parameters are passed and again when the calculation starts, so it must
// stay repeatable and must not consume the input fields, which is why the reader setup is filled
// with copies.
void TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::BeginFile() {
  const std::size_t n = ChannelCount();
  // WaterDepth is input and result at once, so it is resized and not refilled: given depths
  // survive and a short list is padded with zeros. Depths {0.5} for three channels become {0.5, 0,
  // 0}.
  WaterDepth.resize(n, 0.0);
  SizeAndFill(PointsToSkipStartUsed, n, 0);
  SizeAndFill(PointsToSkipEndUsed, n, 0);
  SizeAndFill(CutOffLowBound, n, 0.0);
  SizeAndFill(CutOffTopBound, n, 1e99);
  SizeAndFill(DataNoInFFTBlock, n, 0);
  SizeAndFill(SubSeriesNo, n, 0);
  SizeAndFill(FilterConstElevation, n, 0);
  SizeAndFill(GFWindowSize, n, 0);
  SizeAndFill(HilbertFilterLength, n, 0);
  SizeAndFill(ReliabillityFreqDomain, n, 0);
  SizeAndFill(ReliabillityTimeDomain, n, 0);
  SizeAndFill(ErrorStrFreqDomain, n, std::string());
  SizeAndFill(ErrorStrTimeDomain, n, std::string());
  SizeAndFill(CommentsFreqDomain, n, std::string());
  SizeAndFill(CommentsTimeDomain, n, std::string());
  SizeAndEmpty(SpectraArray, n);
  SizeAndEmpty(EtaArray, n);
  SizeAndEmpty(GFArray, n);
  SizeAndFill(ArrayWaveDistribution, n, TDynamicMatrixSingle());
  // One empty row per channel, so that the regular picker finds a row 0 even when nothing was
  // stored.
  SizeAndFill(AmpFreqDomain, n, TDynamicMatrix(1));
  // Two entries per channel, because the bichromatic picker reads indices 0 and 1 without checking
  // the length.
  SizeAndFill(WavePeriods, n, TDynamicVector(2, 0.0));
  // Each per-channel result of type double that is indexed by channel belongs in this list. A
  // field left out would keep its old length and values, and the pickers would read stale numbers
  // or past its end. NumOfWaves follows separately because it holds integers.
  for (TDynamicVector* v : {&Hm0,
                            &Tp,
                            &T_10,
                            &T01,
                            &T02,
                            &SpectrumWidth4,
                            &SpectrumWidth2,
                            &WavePower,
                            &Te,
                            &Hm,
                            &Tm,
                            &Hs,
                            &T_H13,
                            &Ts,
                            &Hmax,
                            &THmax,
                            &H_1_10,
                            &H_1_20,
                            &H_1_50,
                            &H_1_100,
                            &H_1_250,
                            &H_1_500,
                            &H_1_1000,
                            &H_0_1procent,
                            &H_1procent,
                            &H_2procent,
                            &H_5procent,
                            &H_10procent,
                            &GFTimeDomain,
                            &Skewness_beta1,
                            &Kutosis_beta2,
                            &Atiltness_beta3,
                            &Eta_RMS,
                            &EtaMin,
                            &EtaMax}) {
    SizeAndFill(*v, n, 0.0);
  }
  SizeAndFill(NumOfWaves, n, 0);
  ProgressThisFileRead.Reset();
  ProgressThisFileBandPassFilt.Reset();
  ProgressThisFileFreqDomainAnalysis.Reset();
  ProgressThisFileTimeDomainAnalysis.Reset();

  // Zero keeps every sample. Regular and bichromatic waves get zero even when down-sampling is
  // enabled.
  DownSampleSkip = WaveTypeOf(WaveType) == TWaveType::Irregular && EnableDownSamplingElevations
                       ? ElevationDownSampleSkip(SampleFreq, DownSamplingFrequencyElevations)
                       : 0;

  TChannelReadSetup setup;
  setup.FileName = FileName;
  setup.FormatDataFile = FormatDataFile;
  setup.KVXFormat = KVXFormat;
  setup.HeadLineNo = HeadLineNo;
  setup.PointsToSkipStart = PointsToSkipStartInput;
  setup.PointsToSkipEnd = PointsToSkipEndInput;
  setup.DownSampleSkip = DownSampleSkip;
  setup.Channel = Channel;
  setup.OffsetAdjustment = OffsetAdjustment;
  setup.Scale = LengthScale;
  setup.ChannelNos = Gauge1ChannelNo;
  setup.CalibFunctions = Gauge1CalibFunction;
  // Elevation signals are read without a user offset; pressure signals with theirs.
  setup.Offsets.assign(n, 0.0);
  // With three channels and Offset {0.2}, a pressure file gets {0.2, 0, 0} and an elevation file
  // {0, 0, 0}. Surplus offsets are ignored.
  if (DataTypeToAnalyse > 0) {
    for (std::size_t k = 0; k < n && k < Offset.size(); ++k) setup.Offsets[k] = Offset[k];
  }
  // The first call creates the reader and later calls hand the next setup to the same one, so it
  // is kept between files. The setup is moved from in either branch and must not be used below.
  if (reader_) {
    reader_->NextFile(std::move(setup));
  } else {
    reader_ = std::make_unique<TChannelReader>(std::move(setup), settings_);
  }
}

// Entry point of the run. CalcChannel returns false only for a stop request, so a channel that
// failed with an error text does not end the loop, and the file still counts as successful.
void TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::CalcSingleFile() {
  BeginFile();
  for (std::size_t i = 0; i < ChannelCount(); ++i) {
    if (!CalcChannel(i)) {
      MarkCalcFailed();
      return;
    }
  }
  // Set after the last channel, because the pickers combine this flag with the error text of each
  // channel.
  CalcSuccesFull.store(true);
}

// Prepares channel i and runs the analyses of its wave type. Stop requests are looked at between
// the steps, and standard exceptions end here as an error text, so one bad channel cannot end the
// thread's work on the others.
bool TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::CalcChannel(std::size_t i) {
  // The channel's arrays keep their capacity from channel to channel and file to file.
  TElevationChannelWork& work = work_;
  work.Begin();
  // Tells the handler below whether the exception came from the preparation, which both domains
  // depend on, or from an analysis.
  bool preparing = true;
  try {
    PrepareChannel(i, work);
    // Preparation may have ended early because of the stop, so its signal must not be analysed.
    if (StopRequested()) return false;
    preparing = false;
    if (WaveTypeOf(WaveType) == TWaveType::Regular) {
      // The preparation can report a problem through the error text without throwing; the channel
      // is then left as it is.
      if (ErrorStrTimeDomain[i].empty()) CalcRegularChannel(i, work);
    } else if (WaveTypeOf(WaveType) == TWaveType::Bichromatic) {
      if (ErrorStrTimeDomain[i].empty()) CalcBichromaticChannel(i, work);
    } else {
      if (DoFreqDomainAnalysisElevation) {
        if (StopRequested()) return false;
        // Each domain looks at its own text, so an error recorded for the spectrum alone does not
        // keep the time-domain analysis from running.
        if (ErrorStrFreqDomain[i].empty()) CalcFreqDomainChannel(i, work);
        if (StopRequested()) return false;
      }
      if (DoTimeDomainAnalysisElevation) {
        if (StopRequested()) return false;
        if (ErrorStrTimeDomain[i].empty()) CalcTimeDomainChannel(i, work);
        if (StopRequested()) return false;
      }
    }
  } catch (const std::exception& e) {
    // Outside the guarded steps (a series too short for the block length, memory): the channel
    // fails, the file goes on. A half-prepared channel is not analysed at all.
    const std::string text = StepErrorText("Error in analysing channel", e.what());
    if (preparing) {
      FailChannel(i, text);
    } else {
      ErrorStrTimeDomain[i] = text;
      ReliabillityTimeDomain[i] = 3;
    }
  }
  // Covers the paths without a check of their own after the last step: regular and bichromatic
  // waves, and a stop that arrives while an exception is handled.
  return !StopRequested();
}

// Filling both texts blocks the analyses in CalcChannel and also makes all three pickers report
// the channel as unsuccessful.
void TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::FailChannel(
    std::size_t i, const std::string& Text) {
  ErrorStrFreqDomain[i] = Text;
  ErrorStrTimeDomain[i] = Text;
  ReliabillityFreqDomain[i] = 3;
  ReliabillityTimeDomain[i] = 3;
}

void TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::SetChannelJob(std::size_t i,
                                                                                const char* Step) {
  SetJob(ChannelJobText(i, ChannelCount(), Step));
}

// Copies only the wave heights and periods. The number of waves, the groupiness factor and the
// elevation moments are not taken from S, so whoever calls this has to store them separately for
// WaveStatisticsOf to return them.
void TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::StoreIndividualWaveStatistics(
    std::size_t i, const TWaveStatistics& S) {
  Hm[i] = S.Hm;
  Tm[i] = S.Tm;
  Hs[i] = S.Hs;
  T_H13[i] = S.T_H13;
  Ts[i] = S.Ts;
  Hmax[i] = S.Hmax;
  THmax[i] = S.THmax;
  H_1_10[i] = S.H_1_10;
  H_1_20[i] = S.H_1_20;
  H_1_50[i] = S.H_1_50;
  H_1_100[i] = S.H_1_100;
  H_1_250[i] = S.H_1_250;
  H_1_500[i] = S.H_1_500;
  H_1_1000[i] = S.H_1_1000;
  H_0_1procent[i] = S.H_0_1procent;
  H_1procent[i] = S.H_1procent;
  H_2procent[i] = S.H_2procent;
  H_5procent[i] = S.H_5procent;
  H_10procent[i] = S.H_10procent;
}

// One sample is kept out of DownSampleSkip + 1. At 100 Hz with a skip of 3 every fourth sample
// remains, which gives 25 Hz.
double TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::EffectiveSampleFreq() const {
  return SampleFreq / (DownSampleSkip + 1);
}

// Under Froude scaling time grows with the square root of the length scale, so frequencies shrink
// by it. An effective 25 Hz at length scale 25 becomes 5 Hz in prototype. LengthScale must be
// positive.
double TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::PrototypeSampleFreq() const {
  return EffectiveSampleFreq() / std::sqrt(LengthScale);
}

// Gathers the separate result arrays of channel i back into one record for the irregular and
// bichromatic pickers. It reads more fields than StoreIndividualWaveStatistics writes, and it
// makes no check of its own, so the pickers call it only for a successful channel.
TWaveStatistics TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::WaveStatisticsOf(
    std::size_t i) const {
  TWaveStatistics s;
  s.NumOfWaves = NumOfWaves[i];
  s.Hm = Hm[i];
  s.Tm = Tm[i];
  s.Hs = Hs[i];
  s.T_H13 = T_H13[i];
  s.Ts = Ts[i];
  s.Hmax = Hmax[i];
  s.THmax = THmax[i];
  s.H_1_10 = H_1_10[i];
  s.H_1_20 = H_1_20[i];
  s.H_1_50 = H_1_50[i];
  s.H_1_100 = H_1_100[i];
  s.H_1_250 = H_1_250[i];
  s.H_1_500 = H_1_500[i];
  s.H_1_1000 = H_1_1000[i];
  s.H_10procent = H_10procent[i];
  s.H_5procent = H_5procent[i];
  s.H_2procent = H_2procent[i];
  s.H_1procent = H_1procent[i];
  s.H_0_1procent = H_0_1procent[i];
  s.GFTimeDomain = GFTimeDomain[i];
  s.Skewness_beta1 = Skewness_beta1[i];
  s.Kutosis_beta2 = Kutosis_beta2[i];
  s.Atiltness_beta3 = Atiltness_beta3[i];
  s.eta_RMS = Eta_RMS[i];
  s.EtaMin = EtaMin[i];
  s.EtaMax = EtaMax[i];
  return s;
}

void TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::PickResultsFromThreadIrregular(
    TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh& Results) const {
  const std::size_t n = ChannelCount();
  // Starts from fresh records, so a failed channel shows default values and nothing from an
  // earlier pick.
  Results.assign(n, TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord());
  const bool success = CalcSuccesFull.load();
  for (std::size_t i = 0; i < n; ++i) {
    auto& r = Results[i];
    // A domain succeeds only if it was requested, has no error text and the whole file ran to its
    // end. If a run of four channels is stopped during the third, the first two are reported as
    // unsuccessful too.
    r.SuccesfullFreqDomain =
        DoFreqDomainAnalysisElevation && ErrorStrFreqDomain[i].empty() && success;
    r.SuccesfullTimeDomain =
        DoTimeDomainAnalysisElevation && ErrorStrTimeDomain[i].empty() && success;
    // The parameters used and the reliabilities are handed over for failed channels as well, so
    // the owner can see what the attempt was based on.
    r.CutOffLowBound = CutOffLowBound[i];
    r.CutOffTopBound = CutOffTopBound[i];
    r.DataNoInFFTBlock = DataNoInFFTBlock[i];
    r.ReliabillityFreqDomain = ReliabillityFreqDomain[i];
    r.ReliabillityTimeDomain = ReliabillityTimeDomain[i];
    r.SubSeriesNo = SubSeriesNo[i];
    r.GFWindowSize = GFWindowSize[i];
    r.HilbertFilterLength = HilbertFilterLength[i];
    r.FilterConstElevation = FilterConstElevation[i];
    r.WaterDepth = WaterDepth[i];
    r.PointsToSkipStart = PointsToSkipStartUsed[i];
    r.PointsToSkipEnd = PointsToSkipEndUsed[i];
    if (r.SuccesfullFreqDomain) {
      r.SpectraArray = SpectraArray[i];
      r.Hm0 = Hm0[i];
      r.Tp = Tp[i];
      r.T_10 = T_10[i];
      r.T01 = T01[i];
      r.T02 = T02[i];
      r.SpectrumWidth4 = SpectrumWidth4[i];
      r.SpectrumWidth2 = SpectrumWidth2[i];
      r.WavePower = WavePower[i];
      r.Te = Te[i];
      r.CommentsFreqDomain = CommentsFreqDomain[i];
    }
    if (r.SuccesfullTimeDomain) {
      // The series are narrowed to float here, while the wave table below goes the other way, from
      // float to double.
      r.EtaArray = ToSingle(EtaArray[i]);
      r.GFArray = ToSingle(GFArray[i]);
      CopyDynamicMatrixSingleToDouble(ArrayWaveDistribution[i], r.ArrayWaveDistribution);
      r.Statistics = WaveStatisticsOf(i);
      r.CommentsTimeDomain = CommentsTimeDomain[i];
    }
    r.ErrorStrFreqDomain = ErrorStrFreqDomain[i];
    r.ErrorStrTimeDomain = ErrorStrTimeDomain[i];
  }
}

void TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::PickResultsFromThreadRegular(
    TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh& Results) const {
  const std::size_t n = ChannelCount();
  Results.assign(n, TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord());
  const bool success = CalcSuccesFull.load();
  for (std::size_t i = 0; i < n; ++i) {
    auto& r = Results[i];
    // A regular-wave run has one outcome per channel, which is kept under the time-domain text and
    // reliability.
    r.Succesfull = ErrorStrTimeDomain[i].empty() && success;
    r.Reliabillity = ReliabillityTimeDomain[i];
    r.WaterDepth = WaterDepth[i];
    if (r.Succesfull) {
      r.EtaArray = EtaArray[i];
      // The regular record holds a single row of amplitudes, so row 0 is taken out of the
      // channel's matrix.
      if (!AmpFreqDomain[i].empty()) r.AmpFreqDomain = AmpFreqDomain[i][0];
      r.ErrorSpectrum = SpectraArray[i];
      // The arrays for the mean height and period of irregular waves serve as the height and
      // period of the regular wave.
      r.H = Hm[i];
      r.WavePeriod = Tm[i];
      r.Skewness_beta1 = Skewness_beta1[i];
      r.Kutosis_beta2 = Kutosis_beta2[i];
      r.Atiltness_beta3 = Atiltness_beta3[i];
      r.EtaMin = EtaMin[i];
      r.EtaMax = EtaMax[i];
      r.Comments = CommentsTimeDomain[i];
    }
    r.ErrorStr = ErrorStrTimeDomain[i];
  }
}

void TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::PickResultsFromThreadBichromatic(
    TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh& Results) const {
  const std::size_t n = ChannelCount();
  Results.assign(n, TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord());
  const bool success = CalcSuccesFull.load();
  for (std::size_t i = 0; i < n; ++i) {
    auto& r = Results[i];
    r.Succesfull = ErrorStrTimeDomain[i].empty() && success;
    r.Reliabillity = ReliabillityTimeDomain[i];
    if (r.Succesfull) {
      // Unlike in the irregular picker, the filter and window sizes are given only for a
      // successful channel.
      r.FilterConst = FilterConstElevation[i];
      r.GFWindowSize = GFWindowSize[i];
      r.HilbertFilterLength = HilbertFilterLength[i];
      // The full matrix is passed on here, where the regular picker takes only its first row.
      r.AmpFreqDomain = AmpFreqDomain[i];
      r.SpecErrorFreqDomain = SpectraArray[i];
      r.WavePeriod1 = WavePeriods[i][0];
      r.WavePeriod2 = WavePeriods[i][1];
      r.Statistics = WaveStatisticsOf(i);
      r.EtaArray = EtaArray[i];
      r.Comments = CommentsTimeDomain[i];
    }
    // Copied outside the success branch, since a failed channel is the one whose text matters.
    r.ErrorStr = ErrorStrTimeDomain[i];
  }
}
