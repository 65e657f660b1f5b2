/*
 * Describes, field by field, how the input record and the three kinds of results record of the
 * reflection analysis lie in a file, for each file version. Every record type has one RecordFields
 * table, whose entries stand in file order and carry the versions in which they are present. Small
 * helper functions fill in what older files store differently or do not hold. The stream
 * definitions at the end are made for the same record types. Moving, removing or retyping an entry
 * changes how existing files are read, so a new field needs its own version limit.
 */
#include "analysis/reflection/reflection_streams.h"

#include <algorithm>

#include "analysis/shared/analysed_data_file.h"
#include "types/errors.h"
#include "types/record_fields_macros.h"

namespace {

// The parts the results records hold once per wave direction, in file order; the records keep
// them under these names with the suffix _I (incident) or _R (reflected).
const std::vector<TRecordField<TSpectralParameters>>& SpectralParameterFields() {
  using Rec = TSpectralParameters;
  // A static local is built on the first call and lives to the end of the program, so the returned
  // reference stays valid. Te is the last entry and is in files from 3.5 on.
  static const std::vector<TRecordField<Rec>> fields{FIELD(Hm0),
                                                     FIELD(Tp),
                                                     FIELD(T_10),
                                                     FIELD(T01),
                                                     FIELD(T02),
                                                     FIELD(SpectrumWidth4),
                                                     FIELD(SpectrumWidth2),
                                                     FIELD(WavePower),
                                                     FIELD(Te).From(3.5)};
  return fields;
}
// Shared by the irregular and the bichromatic results, twice in each (incident and reflected), so
// a change here alters the layout of both record types.
const std::vector<TRecordField<TWaveStatistics>>& WaveStatisticsFields() {
  using Rec = TWaveStatistics;
  // EtaMin and EtaMax stand before NumOfWaves. In a file of version 3.8, NumOfWaves therefore
  // follows Atiltness_beta3 directly, and the two are set to 0.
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
      FIELD(EtaMin).From(3.821).WhenAbsent(0.0),
      FIELD(EtaMax).From(3.821).WhenAbsent(0.0),
      FIELD(NumOfWaves),
  };
  return fields;
}
// The shorter statistics of regular waves, used for both directions of the regular results record
// only.
const std::vector<TRecordField<TRegularWaveStatistics>>& RegularWaveStatisticsFields() {
  using Rec = TRegularWaveStatistics;
  // Htotal came with 3.6991 although it stands first: an older part begins with Hbound, and Htotal
  // becomes 0.
  static const std::vector<TRecordField<Rec>> fields{
      FIELD(Htotal).From(3.6991).WhenAbsent(0.0),
      FIELD(Hbound),
      FIELD(Hfree),
      FIELD(Skewness_beta1),
      FIELD(Kutosis_beta2),
      FIELD(Atiltness_beta3),
      FIELD(EtaMin).From(3.821).WhenAbsent(0.0),
      FIELD(EtaMax).From(3.821).WhenAbsent(0.0),
  };
  return fields;
}

using TInput = TReflectionAnalysisResultsInputRecord;

// Files before this version hold three gauges in single values and several settings that later
// versions dropped.
constexpr double kGaugeArraysVersion = 3.5;
// The gauges of a file are channels of it: an old record with more gauges than this and than
// channels is corrupt (and is refused before the gauge arrays are sized).
constexpr std::size_t kMaxOldFileGauges = 64;

// Files of 3.56 up to 3.701 hold a Boolean at the place of WaveType: true means regular waves.
void ReadWaveTypeFromBoolean(TMyFileStream& stream, TInput& record, double version) {
  // Reads into a local because the file holds a Boolean while WaveType is an integer code. The
  // result is 1 for regular or 0 for irregular waves; bichromatic waves cannot occur in these
  // files.
  bool regular = false;
  record_fields::ReadValue(stream, TFieldEncoding::Boolean, version, regular);
  record.WaveType = regular ? 1 : 0;
}

// Three gauge channel numbers, their three calibration expressions and the two distances from
// gauge 1, in place of the three gauge arrays.
void ReadThreeGauges(TMyFileStream& stream, TInput& record, double version) {
  // The arrays get their sizes first, since the loops below read into existing elements. Three
  // gauges have two distances, because gauge 1 is the origin.
  record.GaugeChannelNo.assign(3, 0);
  record.GaugeCalibFunction.assign(3, std::string());
  record.DistanceGauges1N.assign(2, 0.0);
  // The file groups the values by kind, not by gauge: all channel numbers, then all expressions,
  // then the distances. The three loops must keep that order.
  for (std::int32_t& channel : record.GaugeChannelNo) {
    record_fields::ReadValue(stream, TFieldEncoding::Integer, version, channel);
  }
  for (std::string& calib : record.GaugeCalibFunction) {
    record_fields::ReadValue(stream, TFieldEncoding::String, version, calib);
  }
  for (double& distance : record.DistanceGauges1N) {
    record_fields::ReadValue(stream, TFieldEncoding::Double, version, distance);
  }
}
// The least number of bytes the three-gauge block can take: 3 integers, 3 strings and 2 doubles.
// It must match what ReadThreeGauges reads.
std::size_t ThreeGaugesMinBytes() {
  // MinBytes takes a file version, so it is asked for one just below the limit, 3.499, where this
  // block is in use.
  const double old = kGaugeArraysVersion - 0.001;
  return 3 * record_fields::MinBytes(TFieldEncoding::Integer, old) +
         3 * record_fields::MinBytes(TFieldEncoding::String, old) +
         2 * record_fields::MinBytes(TFieldEncoding::Double, old);
}

// Once NoGauges is known, the three-gauge arrays of an old file take the real gauge count; the
// values read stay at the front.
void SizeOldGaugeArrays(TInput& record, double version) {
  // Newer files store the gauge arrays themselves, so there is nothing to adjust.
  if (version >= kGaugeArraysVersion) return;
  // The limit is 64 gauges or the number of channels, whichever is larger: 10 channels still allow
  // 64, 100 channels allow 100.
  const std::size_t limit = std::max(kMaxOldFileGauges, record.Channel.size());
  // The sign is tested before the cast, which would turn -1 into a huge unsigned number. A count
  // of 0 passes.
  if (record.NoGauges < 0 || static_cast<std::size_t>(record.NoGauges) > limit) {
    throw EFileFormatError("Error in file format: impossible number of gauges");
  }
  const auto n = static_cast<std::size_t>(record.NoGauges);
  // With NoGauges = 5 the channels become the three read values followed by 0, 0, and the
  // distances the two read values followed by 0, 0. With NoGauges = 2 the third gauge is cut off.
  record.GaugeChannelNo.resize(n, 0);
  record.GaugeCalibFunction.resize(n);
  // There is one distance fewer than gauges. Zero gauges need their own case, as n - 1 would wrap
  // around to the largest size.
  record.DistanceGauges1N.resize(n > 0 ? n - 1 : 0, 0.0);
}

// Absent from files before 3.664: the oldest files always used uniform weights.
void DefaultUniformWeights(TInput& record, double version) {
  // The version decides between two defaults: a file of 3.4 gets true, while one of 3.6, which has
  // gauge arrays but not yet this field, gets false.
  record.ForceUniformWeights = version < kGaugeArraysVersion;
}

// Absent from files before 3.692: the total amplitudes are those of the bound waves.
void TotalIFromBound(TReflectionAnalysisRegularResultsOutputRecord& record, double) {
  // Relies on the bound amplitudes having been read already; the regular results table lists them
  // before the totals. The version argument is not needed here.
  CopyDynamicVector(record.AmpBoundIFreqDomain, record.AmpTotalIFreqDomain);
}
// The same default for the reflected waves, taken from AmpBoundRFreqDomain, which also stands
// before its total in the table.
void TotalRFromBound(TReflectionAnalysisRegularResultsOutputRecord& record, double) {
  CopyDynamicVector(record.AmpBoundRFreqDomain, record.AmpTotalRFreqDomain);
}

}  // namespace

// The layout of the input record. Several settings have two forms, split at one version: a field
// marked From and a legacy or dropped item marked Before with the same number, so a file never
// supplies both. A dropped item still has to be listed, because its bytes lie between fields that
// are kept; without it, everything after it would be read from the wrong place.
template <>
const TRecordFieldTable<TReflectionAnalysisResultsInputRecord>&
RecordFields<TReflectionAnalysisResultsInputRecord>() {
  using Rec = TReflectionAnalysisResultsInputRecord;
  // Three entries depend on their position. The Boolean wave type follows WaveType, so the default
  // 0 is set first and then replaced. "three gauges" stands where the three arrays are in newer
  // files. The sizing step comes directly after NoGauges, which it needs; until then an old record
  // holds arrays for three gauges, whatever its real count.
  static const TRecordFieldTable<Rec> table{
      "TReflectionAnalysisResultsInputRecord",
      {},
      JoinFields<Rec>({
          FIELD(MarelogResultVersion),
          FIELD(WaveType).From(3.701).WhenAbsent(0),
          LegacyItem<Rec>("WaveType as Boolean", ReadWaveTypeFromBoolean, 1)
              .From(3.56)
              .Before(3.701),
          FIELD(DoBandPassFilt),
          FIELD(DoFreqDomainAnalysis),
          FIELD(DoTimeDomainAnalysis),
          BaseFields<Rec>(AnalysedDataFileFields("")),
          FIELD(WaterDepth),
          FIELD(SeaBedSlope).From(3.697).WhenAbsent(0.0),
          FIELD(Density),
          FIELD(GaugeChannelNo).From(kGaugeArraysVersion),
          FIELD(GaugeCalibFunction).From(kGaugeArraysVersion),
          FIELD(DistanceGauges1N).From(kGaugeArraysVersion),
          LegacyItem<Rec>("three gauges", ReadThreeGauges, ThreeGaugesMinBytes())
              .Before(kGaugeArraysVersion),
          FIELD(RegularWavePeriod1).From(3.712).WhenAbsent(0.0),
          FIELD(RegularWavePeriod2).From(3.809).WhenAbsent(0.0),
          FIELD(BandpassAllowPointsToBeSkipped),
          FIELD(BandpassOnlyForPeriodCalc).From(3.61).WhenAbsent(false),
          FIELD(DoHighPassFiltfpDependent),
          FIELD(DoHighPassFiltfpIndependent),
          FIELD(DoLowPassFiltfpDependent),
          FIELD(DoLowPassFiltfpIndependent),
          FIELD(CutOffLowBoundLimit),
          FIELD(CutOffTopBoundLimit),
          FIELD(CutOffLowBoundLimitFactor),
          FIELD(CutOffTopBoundLimitFactor),
          FIELD(LowPassFiltfpIndependentScale),
          FIELD(HighPassFiltfpIndependentScale),
          FIELD(LowPassMinMax),
          FIELD(HighPassMinMax),
          FIELD(AutomaticDataNoInFFTBlock),
          FIELD(DataNoInFFTBlock),
          FIELD(Overlap),
          FIELD(TaperWidth),
          FIELD(NoGauges),
          LegacyStep<Rec>("gauge arrays sized to NoGauges", SizeOldGaugeArrays),
          DroppedItem<Rec>(TFieldEncoding::Boolean).Before(kGaugeArraysVersion),
          FIELD(AutomaticFilterConst),
          FIELD(AutomaticGFWindowSize),
          FIELD(AutomaticHilbertFilterLength),
          FIELD(AutomaticRefCoefTimeDomainWindowSize),
          DroppedItem<Rec>(TFieldEncoding::Integer).Before(kGaugeArraysVersion),
          DroppedItem<Rec>(TFieldEncoding::Boolean).Before(kGaugeArraysVersion),
          DroppedItem<Rec>(TFieldEncoding::Boolean).Before(kGaugeArraysVersion),
          DroppedItem<Rec>(TFieldEncoding::Boolean).Before(kGaugeArraysVersion),
          DroppedItem<Rec>(TFieldEncoding::Boolean).Before(kGaugeArraysVersion),
          DroppedItem<Rec>(TFieldEncoding::Boolean).Before(kGaugeArraysVersion),
          DroppedItem<Rec>(TFieldEncoding::Boolean).Before(kGaugeArraysVersion),
          DroppedItem<Rec>(TFieldEncoding::Boolean).Before(kGaugeArraysVersion),
          DroppedItem<Rec>(TFieldEncoding::Boolean).Before(kGaugeArraysVersion),
          DroppedItem<Rec>(TFieldEncoding::Double).Before(kGaugeArraysVersion),
          FIELD(TimeDomainXCoord),
          FIELD(ForceUniformWeights).From(3.664).WhenAbsentDo(DefaultUniformWeights),
          FIELD(CrossModeSeparation).From(3.5),
          FIELD(NonLinearOptimized).From(3.69),
          DroppedItem<Rec>(TFieldEncoding::Integer).Before(kGaugeArraysVersion),
          FIELD(FilterConst),
          FIELD(GFWindowSize),
          FIELD(HilbertFilterLength),
          FIELD(RefCoefTimeDomainWindowSize),
          FIELD(RegularAnalysisOrder).From(3.59),
          FIELD(RegularUOrQ_Zero).From(3.855),
      })};
  return table;
}

// The layout of the irregular results, which keep separate success flags, comments and error texts
// for the frequency and the time domain.
template <>
const TRecordFieldTable<TReflectionAnalysisIrregularResultsOutputRecord>&
RecordFields<TReflectionAnalysisIrregularResultsOutputRecord>() {
  using Rec = TReflectionAnalysisIrregularResultsOutputRecord;
  // The spectral and statistics parts are each listed twice, with the suffixes _I and _R to keep
  // the names of the two directions apart. The incident part comes first. Arrays that came later,
  // such as those from 3.69 and 3.805, stand in the middle of the record, so their version limits
  // decide where an older file continues: after ReflectedArray a file of 3.6 goes on with
  // CrossModesArray. The two skip counts become -2 for files before 3.63.
  static const TRecordFieldTable<Rec> table{
      "TReflectionAnalysisIrregularResultsOutputRecord",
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
          DroppedItem<Rec>(TFieldEncoding::Integer).Before(kGaugeArraysVersion),
          FIELD(FilterConst),
          FIELD(GFWindowSize),
          FIELD(HilbertFilterLength),
          FIELD(RefCoefTimeDomainWindowSize),
          FIELD(IncidentArray),
          FIELD(ReflectedArray),
          FIELD(IncidentSubSuperHarmonicsArray).From(3.69),
          FIELD(ReflectedSubSuperHarmonicsArray).From(3.69),
          FIELD(IncidentPrimaryOnlyArray).From(3.69),
          FIELD(ReflectedPrimaryOnlyArray).From(3.69),
          FIELD(CrossModesArray).From(3.5),
          FIELD(ErrorArray),
          DroppedItem<Rec>(TFieldEncoding::Boolean).Before(kGaugeArraysVersion),
          DroppedItem<Rec>(TFieldEncoding::Boolean).Before(kGaugeArraysVersion),
          DroppedItem<Rec>(TFieldEncoding::Boolean).Before(kGaugeArraysVersion),
          FIELD(TotalReflectionCoef),
          PartFields(&Rec::SpectralI, SpectralParameterFields(), "_I"),
          PartFields(&Rec::SpectralR, SpectralParameterFields(), "_R"),
          FIELD(ReflectionCoefTimeDomain),
          PartFields(&Rec::StatisticsI, WaveStatisticsFields(), "_I"),
          PartFields(&Rec::StatisticsR, WaveStatisticsFields(), "_R"),
          FIELD(ArrayWaveDistribution),
          FIELD(GFArray),
          FIELD(EtaArray),
          FIELD(EtaiArray),
          FIELD(EtaiPrimaryOnly).From(3.805),
          FIELD(EtarPrimaryOnly).From(3.805),
          FIELD(ReflectionCoefArray),
          FIELD(EtaCrossModes).From(3.5),
          FIELD(CommentsFreqDomain),
          FIELD(CommentsTimeDomain),
          FIELD(ErrorStrFreqDomain),
          FIELD(ErrorStrTimeDomain),
      })};
  return table;
}

// The layout of the regular results, with one success flag and one error text for the whole
// record.
template <>
const TRecordFieldTable<TReflectionAnalysisRegularResultsOutputRecord>&
RecordFields<TReflectionAnalysisRegularResultsOutputRecord>() {
  using Rec = TReflectionAnalysisRegularResultsOutputRecord;
  // The four bound and free amplitude vectors must stay ahead of the two totals, because for files
  // before 3.692 the totals are copied from the bound vectors at that point. Listed earlier, they
  // would copy vectors that had not been read yet.
  static const TRecordFieldTable<Rec> table{
      "TReflectionAnalysisRegularResultsOutputRecord",
      {},
      JoinFields<Rec>({
          FIELD(Succesfull),
          FIELD(Reliabillity),
          FIELD(AmpBoundIFreqDomain),
          FIELD(AmpBoundRFreqDomain),
          FIELD(AmpFreeIFreqDomain),
          FIELD(AmpFreeRFreqDomain),
          FIELD(AmpTotalIFreqDomain).From(3.692).WhenAbsentDo(TotalIFromBound),
          FIELD(AmpTotalRFreqDomain).From(3.692).WhenAbsentDo(TotalRFromBound),
          FIELD(SpecErrorFreqDomain),
          FIELD(ReflectionCoefBoundWave),
          FIELD(WavePeriod),
          PartFields(&Rec::StatisticsI, RegularWaveStatisticsFields(), "_I"),
          PartFields(&Rec::StatisticsR, RegularWaveStatisticsFields(), "_R"),
          FIELD(EtaBoundIArray),
          FIELD(EtaBoundRArray),
          FIELD(EtaFreeIArray),
          FIELD(EtaFreeRArray),
          FIELD(Comments),
          FIELD(ErrorStr),
      })};
  return table;
}

// The layout of the bichromatic results. Its second entry is a version limit for the whole record,
// where the other three tables have an empty one. The total amplitudes need no limit of their own,
// since 3.703 is already past the 3.692 at which the regular results gained them. The limits
// inside WaveStatisticsFields still count: a file of 3.75 has this record but no EtaMin or EtaMax,
// which become 0. SpecErrorFreqDomain and the dropped matrix exclude each other: 3.825 itself
// still has the matrix, and any later version has the field.
template <>
const TRecordFieldTable<TReflectionAnalysisBichromaticResultsOutputRecord>&
RecordFields<TReflectionAnalysisBichromaticResultsOutputRecord>() {
  using Rec = TReflectionAnalysisBichromaticResultsOutputRecord;
  // Files before 3.703 hold no byte of this record.
  static const TRecordFieldTable<Rec> table{
      "TReflectionAnalysisBichromaticResultsOutputRecord", TVersionGate{3.703},
      JoinFields<Rec>({
          FIELD(Succesfull),
          FIELD(Reliabillity),
          FIELD(FilterConst),
          FIELD(GFWindowSize),
          FIELD(HilbertFilterLength),
          FIELD(RefCoefTimeDomainWindowSize),
          FIELD(AmpBoundIFreqDomain),
          FIELD(AmpBoundRFreqDomain),
          FIELD(AmpFreeIFreqDomain),
          FIELD(AmpFreeRFreqDomain),
          FIELD(AmpTotalIFreqDomain),
          FIELD(AmpTotalRFreqDomain),
          FIELD(SpecErrorFreqDomain).Above(3.825),
          // Files up to 3.825 hold a matrix here, which is read and dropped.
          DroppedItem<Rec>(TFieldEncoding::Matrix).UpTo(3.825),
          FIELD(ReflectionCoefBoundWave),
          FIELD(WavePeriod1),
          FIELD(WavePeriod2),
          PartFields(&Rec::StatisticsI, WaveStatisticsFields(), "_I"),
          PartFields(&Rec::StatisticsR, WaveStatisticsFields(), "_R"),
          FIELD(EtaBoundIArray),
          FIELD(EtaBoundRArray),
          FIELD(EtaFreeIArray),
          FIELD(EtaFreeRArray),
          FIELD(Comments),
          FIELD(ErrorStr),
      })};
  return table;
}

// One line for each record type, given by the stem that its record and array types share, such as
// TReflectionAnalysisResultsInput. These lines stand after the RecordFields specialisations,
// because C++ requires a specialisation to be declared before the first use that would instantiate
// the template. A new record type needs both a table above and a line here.
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DEFINITION, TReflectionAnalysisResultsInput)
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DEFINITION, TReflectionAnalysisIrregularResultsOutput)
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DEFINITION, TReflectionAnalysisRegularResultsOutput)
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DEFINITION, TReflectionAnalysisBichromaticResultsOutput)
