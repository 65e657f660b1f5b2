/*
 * Describes the stored layout of the elevation records of the time series analysis: one input
 * record and one output record each for irregular, regular and bichromatic waves. Each
 * RecordFields specialisation returns a table that lists the fields in file order, with the file
 * versions that hold them and, for some, the value to use when they are absent. The irregular and
 * bichromatic tables take their wave statistics from separate lists, because the two files order
 * the same struct differently. The macro lines at the end name the record types for which the
 * stream routines are defined. Reordering, adding or removing an entry changes the layout of
 * existing files, so new fields need a version limit.
 */
#include "analysis/timeseries/timeseries_streams.h"

#include "analysis/shared/analysed_data_file.h"
#include "types/record_fields_macros.h"

namespace {

// Files of 3.591 up to 3.845 hold a Boolean at the place of WaveType: true means regular waves.
void ReadWaveTypeFromBoolean(TMyFileStream& stream,
                             TTimeSeriesAnalysisResultsInputWaveElevationRecord& record,
                             double version) {
  // A Boolean can only tell regular from irregular waves, so a file of this age never yields code
  // 2, bichromatic.
  bool regular = false;
  record_fields::ReadValue(stream, TFieldEncoding::Boolean, version, regular);
  record.WaveType = regular ? 1 : 0;
}

// The wave statistics of the elevation results in the order of their files. The irregular record
// stores them from the number of waves on, the exceedance heights from 10 % down, and its RMS
// elevation as "Eta_RMS"; the bichromatic record stores the exceedance heights from 0.1 % up, the
// RMS elevation twice (the reader keeps the second copy) and the number of waves last.
const std::vector<TRecordField<TWaveStatistics>>& IrregularWaveStatisticsFields() {
  using Rec = TWaveStatistics;
  // Built on the first call and shared by later ones. The version limits differ within the list: a
  // file of version 3.83 holds EtaMin and EtaMax but not yet the RMS elevation, which is then set
  // to 0.0. That entry uses MakeField because its stored name, "Eta_RMS", differs in case from the
  // member.
  static const std::vector<TRecordField<Rec>> fields{
      FIELD(NumOfWaves),
      FIELD(Hm),
      FIELD(Tm),
      FIELD(Hs),
      FIELD(T_H13),
      FIELD(Ts),
      FIELD(Hmax),
      FIELD(THmax),
      FIELD(H_1_10),
      FIELD(H_1_20),
      FIELD(H_1_50),
      FIELD(H_1_100),
      FIELD(H_1_250),
      FIELD(H_1_500),
      FIELD(H_1_1000),
      FIELD(H_10procent),
      FIELD(H_5procent),
      FIELD(H_2procent),
      FIELD(H_1procent),
      FIELD(H_0_1procent),
      FIELD(GFTimeDomain),
      FIELD(Skewness_beta1),
      FIELD(Kutosis_beta2),
      FIELD(Atiltness_beta3),
      MakeField<Rec>("Eta_RMS", &Rec::eta_RMS).From(3.845).WhenAbsent(0.0),
      FIELD(EtaMin).From(3.821).WhenAbsent(0.0),
      FIELD(EtaMax).From(3.821).WhenAbsent(0.0),
  };
  return fields;
}
const std::vector<TRecordField<TWaveStatistics>>& BichromaticWaveStatisticsFields() {
  using Rec = TWaveStatistics;
  // Both eta_RMS entries point to the same member, so the value read last stays. Removing either
  // one would shift the fields after it, down to NumOfWaves. No entry has a version limit here,
  // unlike EtaMin and EtaMax in the irregular list.
  static const std::vector<TRecordField<Rec>> fields{
      FIELD(Hm),
      FIELD(Tm),
      FIELD(Hs),
      FIELD(T_H13),
      FIELD(Ts),
      FIELD(Hmax),
      FIELD(THmax),
      FIELD(H_1_10),
      FIELD(H_1_20),
      FIELD(H_1_50),
      FIELD(H_1_100),
      FIELD(H_1_250),
      FIELD(H_1_500),
      FIELD(H_1_1000),
      FIELD(H_0_1procent),
      FIELD(H_1procent),
      FIELD(H_2procent),
      FIELD(H_5procent),
      FIELD(H_10procent),
      FIELD(GFTimeDomain),
      FIELD(eta_RMS),
      FIELD(Skewness_beta1),
      FIELD(Kutosis_beta2),
      FIELD(Atiltness_beta3),
      FIELD(eta_RMS),  // stored a second time; the reader keeps this copy
      FIELD(EtaMin),
      FIELD(EtaMax),
      FIELD(NumOfWaves),
  };
  return fields;
}

}  // namespace

// Layout of the settings and inputs that one elevation analysis was made with. The fields of the
// analysed data file are inserted in the middle of the list, after the three Do... switches, and
// come from a shared helper, so a change to that helper also changes this record's layout.
template <>
const TRecordFieldTable<TTimeSeriesAnalysisResultsInputWaveElevationRecord>&
RecordFields<TTimeSeriesAnalysisResultsInputWaveElevationRecord>() {
  using Rec = TTimeSeriesAnalysisResultsInputWaveElevationRecord;
  // The wave type has two entries whose version ranges do not overlap: a file of version 3.7 holds
  // the Boolean, one of 3.845 or later holds the integer code, and one older than 3.591 holds
  // neither and gets 0, irregular. Some absent values carry meaning: a missing RegularWavePeriod1
  // becomes 0.0, which the file inputs treat as automatic, and a missing
  // BandpassOnlyForPeriodCalcElevation becomes false although the option's default is true.
  static const TRecordFieldTable<Rec> table{
      "TTimeSeriesAnalysisResultsInputWaveElevationRecord",
      {},
      JoinFields<Rec>({
          FIELD(MarelogResultVersion),
          FIELD(DataType),
          FIELD(WaveType).From(3.845).WhenAbsent(0),
          LegacyItem<Rec>("WaveType as Boolean", ReadWaveTypeFromBoolean, 1)
              .From(3.591)
              .Before(3.845),
          FIELD(DoBandPassFiltElevation),
          FIELD(DoFreqDomainAnalysisElevation),
          FIELD(DoTimeDomainAnalysisElevation),
          BaseFields<Rec>(AnalysedDataFileFields("Elevations")),
          FIELD(Density),
          FIELD(WaterDepth),
          FIELD(ElevationPressure),
          FIELD(SeaBedSlope).From(3.844),
          FIELD(RegularWavePeriod1).From(3.712).WhenAbsent(0.0),
          FIELD(RegularWavePeriod2).From(3.845).WhenAbsent(0.0),
          FIELD(Gauge1ChannelNo),
          FIELD(Gauge1CalibFunction),
          FIELD(OffsetAdjustment),
          FIELD(Offset),
          FIELD(AutomaticWaterDepth),
          FIELD(PresConvCutOffHValue),
          FIELD(DoPresConvCutOff),
          FIELD(BandpassAllowPointsToBeSkippedElevation),
          FIELD(BandpassOnlyForPeriodCalcElevation).From(3.61).WhenAbsent(false),
          FIELD(DoHighPassFiltfpDependentElevation),
          FIELD(DoHighPassFiltfpIndependentElevation),
          FIELD(DoLowPassFiltfpDependentElevation),
          FIELD(DoLowPassFiltfpIndependentElevation),
          FIELD(CutOffLowBoundLimitElevation),
          FIELD(CutOffTopBoundLimitElevation),
          FIELD(CutOffLowBoundLimitFactorElevation),
          FIELD(CutOffTopBoundLimitFactorElevation),
          FIELD(LowPassFiltfpIndependentScaleElevation),
          FIELD(HighPassFiltfpIndependentScaleElevation),
          FIELD(LowPassMinMaxElevation),
          FIELD(HighPassMinMaxElevation),
          FIELD(AutomaticDataNoInFFTBlock),
          FIELD(DataNoInFFTBlock),
          FIELD(Overlap),
          FIELD(TaperWidth),
          FIELD(AutomaticFilterConstElevation),
          FIELD(AutomaticGFWindowSize),
          FIELD(AutomaticHilbertFilterLength),
          FIELD(FilterConstElevation),
          FIELD(GFWindowSize),
          FIELD(HilbertFilterLength),
          FIELD(RegularAnalysisOrder).From(3.591),
          FIELD(RegularUOrQ_Zero).From(3.855),
      })};
  return table;
}

// Layout of an irregular-wave result, in which the frequency domain and the time domain each have
// their own success flag, reliability, comments and error text. The statistics sit in the nested
// member Statistics, and their fields are placed between the error text of the frequency domain
// and the comments of the time domain.
template <>
const TRecordFieldTable<TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord>&
RecordFields<TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord>() {
  using Rec = TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord;
  // Files older than 3.63 do not hold the skipped points. The value -2 marks them as unknown and
  // stays distinct from -1, which stands for automatic in the file inputs, and from real counts of
  // 0 and up.
  static const TRecordFieldTable<Rec> table{
      "TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord",
      {},
      JoinFields<Rec>({
          FIELD(SuccesfullFreqDomain),
          FIELD(SuccesfullTimeDomain),
          FIELD(PointsToSkipStart).From(3.63).WhenAbsent(-2),
          FIELD(PointsToSkipEnd).From(3.63).WhenAbsent(-2),
          FIELD(CutOffLowBound),
          FIELD(CutOffTopBound),
          FIELD(DataNoInFFTBlock),
          FIELD(ReliabillityFreqDomain),
          FIELD(ReliabillityTimeDomain),
          FIELD(SubSeriesNo),
          FIELD(GFWindowSize),
          FIELD(HilbertFilterLength),
          FIELD(FilterConstElevation),
          FIELD(WaterDepth),
          FIELD(SpectraArray),
          FIELD(EtaArray),
          FIELD(GFArray),
          FIELD(ArrayWaveDistribution),
          FIELD(Hm0),
          FIELD(Tp),
          FIELD(T_10),
          FIELD(T01),
          FIELD(T02),
          FIELD(SpectrumWidth4),
          FIELD(SpectrumWidth2),
          FIELD(WavePower),
          FIELD(Te).From(3.5),
          FIELD(CommentsFreqDomain),
          FIELD(ErrorStrFreqDomain),
          PartFields(&Rec::Statistics, IrregularWaveStatisticsFields(), ""),
          FIELD(CommentsTimeDomain),
          FIELD(ErrorStrTimeDomain),
      })};
  return table;
}

// Layout of a regular-wave result. The wave height, period and shape values are direct members of
// this record, so the table is a plain list without the joining step that the other three need.
template <>
const TRecordFieldTable<TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord>&
RecordFields<TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord>() {
  using Rec = TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord;
  // For a file older than 3.821 both EtaMin and EtaMax become 0.0, so a pair of zeros there means
  // that the values were not stored, not that the surface was flat.
  static const TRecordFieldTable<Rec> table{
      "TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord",
      {},
      {
          FIELD(Succesfull),
          FIELD(Reliabillity),
          FIELD(WaterDepth),
          FIELD(AmpFreqDomain),
          FIELD(ErrorSpectrum),
          FIELD(EtaArray),
          FIELD(H),
          FIELD(WavePeriod),
          FIELD(Skewness_beta1),
          FIELD(Kutosis_beta2),
          FIELD(Atiltness_beta3),
          FIELD(EtaMin).From(3.821).WhenAbsent(0.0),
          FIELD(EtaMax).From(3.821).WhenAbsent(0.0),
          FIELD(Comments),
          FIELD(ErrorStr),
      }};
  return table;
}

// Layout of a bichromatic-wave result. Neither this table nor its statistics list has a version
// limit, so the same fields are expected whatever the file version.
template <>
const TRecordFieldTable<TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord>&
RecordFields<TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord>() {
  using Rec = TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord;
  // The statistics stand before EtaArray here, but after it in the irregular record. Both
  // statistics lists have the same type, so the compiler would accept the wrong one, and the
  // values would then be assigned to the wrong members.
  static const TRecordFieldTable<Rec> table{
      "TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord",
      {},
      JoinFields<Rec>({
          FIELD(Succesfull),
          FIELD(Reliabillity),
          FIELD(FilterConst),
          FIELD(GFWindowSize),
          FIELD(HilbertFilterLength),
          FIELD(AmpFreqDomain),
          FIELD(SpecErrorFreqDomain),
          FIELD(WavePeriod1),
          FIELD(WavePeriod2),
          PartFields(&Rec::Statistics, BichromaticWaveStatisticsFields(), ""),
          FIELD(EtaArray),
          FIELD(Comments),
          FIELD(ErrorStr),
      })};
  return table;
}

// The input record uses the plain array macro, as there is one per file; the three outputs use the
// per-file macro, since each file holds one record per channel position. The argument is the
// common stem of the type names, without Record or Array at the end.
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DEFINITION,
                             TTimeSeriesAnalysisResultsInputWaveElevation)
MARELOG_PER_FILE_RECORD_STREAMS(MARELOG_STREAM_DEFINITION,
                                TTimeSeriesAnalysisIrregularResultsOutputWaveElevation)
MARELOG_PER_FILE_RECORD_STREAMS(MARELOG_STREAM_DEFINITION,
                                TTimeSeriesAnalysisRegularResultsOutputWaveElevation)
MARELOG_PER_FILE_RECORD_STREAMS(MARELOG_STREAM_DEFINITION,
                                TTimeSeriesAnalysisBichromaticResultsOutputWaveElevation)
