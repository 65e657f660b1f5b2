/*
 * Lays down the order in which the input and output records of the directional analysis stand in a
 * project stream. Each RecordFields specialisation returns one table whose entries follow the
 * stream from front to back, with From and Before marking the file versions that hold an entry.
 * The gauge set-up is handed to the gauge record's own stream functions through GaugeSetupField.
 * The macros at the end define the array streams that the header declares. Since old files have to
 * stay readable, the order of entries and their version marks are part of the file format.
 */
#include "analysis/directional/directional_streams.h"

#include "analysis/directional/wave_gauge_record.h"
#include "analysis/shared/analysed_data_file.h"
#include "types/record_fields_macros.h"

namespace {

// The gauge set-up in its own stream form; a file holds at least its Int32 gauge count.
template <class Rec>
TRecordField<Rec> GaugeSetupField(const char* name, WaveGaugeRecordArray Rec::*member) {
  // Writing, reading and comparing are all delegated to the gauge component, so a change to the
  // gauge layout belongs there and not in this table. The last argument is the least number of
  // bytes the field takes: an empty gauge array still stores its count, which is 4 bytes.
  return MakeComponentField<Rec, WaveGaugeRecordArray>(
      name, member, {&WriteWaveGaugeRecord, &ReadWaveGaugeRecord, &CompareWaveGaugeRecordArray, 4});
}

}  // namespace

// The entries go through JoinFields because the list mixes single fields with a whole run of them:
// BaseFields adapts the shared data file fields to this record, and they stand right after the
// four leading entries. A change to AnalysedDataFileFields therefore also changes this record's
// layout.
template <>
const TRecordFieldTable<T3DWaveAnalysisResultsInputRecord>&
RecordFields<T3DWaveAnalysisResultsInputRecord>() {
  using Rec = T3DWaveAnalysisResultsInputRecord;
  // A new member needs a From mark with the version that introduces it, or older files would be
  // read out of step from that entry on. For example, a 3.6 file has no reflection line values,
  // and after BDM_u_init it holds three integers, then three more, then MLM_PerturbationValue. A
  // 3.65 file has the single MLM_NumberOfParameters in that place. Removing one of the dropped
  // items would shift the last two fields for every older file.
  static const TRecordFieldTable<Rec> table{
      "T3DWaveAnalysisResultsInputRecord",
      {},
      JoinFields<Rec>({
          FIELD(MarelogResultVersion),
          FIELD(DoBandPassFilt),
          FIELD(DoBDMAnalysis),
          FIELD(DoMLMAnalysis),
          BaseFields<Rec>(AnalysedDataFileFields("")),
          GaugeSetupField<Rec>("WaveGaugeSetup", &Rec::WaveGaugeSetup),
          FIELD(WaterDepth),
          FIELD(Density),
          FIELD(BandpassAllowPointsToBeSkipped),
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
          FIELD(System),
          FIELD(CustomIncLowerBound),
          FIELD(CustomIncUpperBound),
          FIELD(CustomReflLowerBound),
          FIELD(CustomReflUpperBound),
          FIELD(ReflectionLineX1).From(3.65),
          FIELD(ReflectionLineX2).From(3.65),
          FIELD(ReflectionLineY1).From(3.65),
          FIELD(ReflectionLineY2).From(3.65),
          FIELD(Weight),
          FIELD(BDMDirNo),
          FIELD(BDM_u_init),
          // Files before 3.65 hold six Int32 values around the place of MLM_NumberOfParameters.
          DroppedItem<Rec>(TFieldEncoding::Integer).Before(3.65),
          DroppedItem<Rec>(TFieldEncoding::Integer).Before(3.65),
          DroppedItem<Rec>(TFieldEncoding::Integer).Before(3.65),
          FIELD(MLM_NumberOfParameters).From(3.65),
          DroppedItem<Rec>(TFieldEncoding::Integer).Before(3.65),
          DroppedItem<Rec>(TFieldEncoding::Integer).Before(3.65),
          DroppedItem<Rec>(TFieldEncoding::Integer).Before(3.65),
          FIELD(MLM_PerturbationValue),
          FIELD(MLM_Range),
      })};
  // The table is a function-local static, so it is built once on the first call, also when threads
  // race for it, and the returned reference stays valid until the program ends.
  return table;
}

// The BDM and MLM parts are not ordered alike, so one cannot serve as a pattern for the other.
// BDM_Hm0_R directly follows BDM_Hm0_I, while MLM_Hm0_R comes only after MLM_Te_I.
template <>
const TRecordFieldTable<T3DWaveAnalysisResultsOutputRecord>&
RecordFields<T3DWaveAnalysisResultsOutputRecord>() {
  using Rec = T3DWaveAnalysisResultsOutputRecord;
  // Versions are plain decimal numbers, so 3.5 is older than 3.63. A 3.6 file thus holds the Te
  // fields but neither of the PointsToSkip fields, which then read as -2 and stay distinct from a
  // stored zero. It also lacks the entries marked 3.65: after BDM_Te_R the next value in it is
  // SeriesMainDirectionIncidentLevel3MLMArray. The newer entries stand between older ones, so
  // gathering them at the end would break the reading of current files.
  static const TRecordFieldTable<Rec> table{
      "T3DWaveAnalysisResultsOutputRecord",
      {},
      {
          FIELD(SuccesfullBDM),
          FIELD(SuccesfullMLM),
          FIELD(PointsToSkipStart).From(3.63).WhenAbsent(-2),
          FIELD(PointsToSkipEnd).From(3.63).WhenAbsent(-2),
          FIELD(CutOffLowBound),
          FIELD(CutOffTopBound),
          FIELD(DataNoInFFTBlock),
          FIELD(ReliabillityBDM),
          FIELD(ReliabillityMLM),
          FIELD(SubSeriesNo),
          FIELD(Series3DSpectraBDMArray),
          FIELD(BDM_teta_I1),
          FIELD(BDM_teta_R1),
          FIELD(BDM_teta_I2),
          FIELD(BDM_teta_R2),
          FIELD(BDM_sigma_I1),
          FIELD(BDM_sigma_R1),
          FIELD(BDM_sigma_I2),
          FIELD(BDM_sigma_R2),
          FIELD(BDM_sigma_I3),
          FIELD(BDM_sigma_R3),
          FIELD(BDM_SI3),
          FIELD(BDM_SR3),
          FIELD(BDM_Hm0_I),
          FIELD(BDM_Hm0_R),
          FIELD(BDM_TotalReflectionCoef),
          FIELD(SeriesIncidentSpectraBDMArray),
          FIELD(SeriesReflectedSpectraBDMArray),
          FIELD(SeriesNormalisedSpreadingFunctionBDMArray),
          FIELD(SeriesMainDirectionIncidentLevel1BDMArray),
          FIELD(SeriesMainDirectionIncidentLevel2BDMArray),
          FIELD(SeriesMainDirectionReflectedLevel1BDMArray),
          FIELD(SeriesMainDirectionReflectedLevel2BDMArray),
          FIELD(SeriesSpreadingIncidentLevel1BDMArray),
          FIELD(SeriesSpreadingIncidentLevel2BDMArray),
          FIELD(SeriesSpreadingIncidentLevel3BDMArray),
          FIELD(SeriesSpreadingReflectedLevel1BDMArray),
          FIELD(SeriesSpreadingReflectedLevel2BDMArray),
          FIELD(SeriesSpreadingReflectedLevel3BDMArray),
          FIELD(SeriesRefCoefBDMArray),
          FIELD(BDM_Tp_I),
          FIELD(BDM_T_10_I),
          FIELD(BDM_T01_I),
          FIELD(BDM_T02_I),
          FIELD(BDM_SpectrumWidth4_I),
          FIELD(BDM_SpectrumWidth2_I),
          FIELD(BDM_WavePower_I),
          FIELD(BDM_Te_I).From(3.5),
          FIELD(BDM_Tp_R),
          FIELD(BDM_T_10_R),
          FIELD(BDM_T01_R),
          FIELD(BDM_T02_R),
          FIELD(BDM_SpectrumWidth4_R),
          FIELD(BDM_SpectrumWidth2_R),
          FIELD(BDM_WavePower_R),
          FIELD(BDM_Te_R).From(3.5),
          FIELD(Series3DSpectraMLMArray).From(3.65),
          FIELD(SeriesMainDirectionIncidentLevel3MLMArray),
          FIELD(SeriesMainDirectionReflectedLevel3MLMArray).From(3.65),
          FIELD(SeriesSpreadingIncidentLevel3MLMArray),
          FIELD(SeriesSpreadingReflectedLevel3MLMArray).From(3.65),
          FIELD(SeriesIncidentSpectraMLMArray),
          FIELD(SeriesRefCoefMLMArray),
          FIELD(SeriesReflectedSpectraMLMArray),
          FIELD(SeriesNormalisedSpreadingFunctionMLMArray).From(3.65),
          FIELD(MLM_teta_I1).From(3.65),
          FIELD(MLM_teta_R1).From(3.65),
          FIELD(MLM_teta_I2).From(3.65),
          FIELD(MLM_teta_R2).From(3.65),
          FIELD(MLM_sigma_I1).From(3.65),
          FIELD(MLM_sigma_R1).From(3.65),
          FIELD(MLM_sigma_I2).From(3.65),
          FIELD(MLM_sigma_R2).From(3.65),
          FIELD(MLM_sigma_I3).From(3.65),
          FIELD(MLM_sigma_R3).From(3.65),
          FIELD(MLM_SI3).From(3.65),
          FIELD(MLM_SR3).From(3.65),
          FIELD(MLM_TotalReflectionCoef),
          FIELD(MLM_Hm0_I),
          FIELD(MLM_Tp_I),
          FIELD(MLM_T_10_I),
          FIELD(MLM_T01_I),
          FIELD(MLM_T02_I),
          FIELD(MLM_SpectrumWidth4_I),
          FIELD(MLM_SpectrumWidth2_I),
          FIELD(MLM_WavePower_I),
          FIELD(MLM_Te_I).From(3.5),
          FIELD(MLM_Hm0_R),
          FIELD(MLM_Tp_R),
          FIELD(MLM_T_10_R),
          FIELD(MLM_T01_R),
          FIELD(MLM_T02_R),
          FIELD(MLM_SpectrumWidth4_R),
          FIELD(MLM_SpectrumWidth2_R),
          FIELD(MLM_WavePower_R),
          FIELD(MLM_Te_R).From(3.5),
          FIELD(CommentsBDM),
          FIELD(CommentsMLM),
          FIELD(ErrorStrBDM),
          FIELD(ErrorStrMLM),
      }};
  return table;
}

// These lines stay below both specialisations, because C++ requires an explicit specialisation to
// be declared before any use that would instantiate the template. They pair one to one with the
// declarations in the header, so another record array needs a line in both places.
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DEFINITION, T3DWaveAnalysisResultsInput)
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DEFINITION, T3DWaveAnalysisResultsOutput)
