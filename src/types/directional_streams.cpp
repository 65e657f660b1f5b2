/*
 * Sets the field order in which the wave analysis and cylinder records go to and from a project
 * stream. Each RecordFields specialisation builds one table in stream order, and the single-record
 * functions further down hand that same table to WriteRecordFields and ReadRecordFields, so the
 * two directions cannot drift apart. From, Before and Above tie an entry to a range of file
 * versions; readers are told the file's version for this purpose, while writers take none. Arrays
 * of wave analysis records go through WriteRecordArray and ReadRecordArray, which are given no
 * table by their callers here.
 */
#include "types/directional_streams.h"

#include "types/record_fields_macros.h"

// Returns the layout of one input record. The table is a function-local static: it is built on the
// first call, even when several threads arrive together, and the reference stays valid for later
// calls. The specialisations stand above the functions that use them, because C++ wants a
// specialisation declared before any use that would instantiate the general template.
template <>
const TRecordFieldTable<T3DWaveAnalysisResultsInputRecord>&
RecordFields<T3DWaveAnalysisResultsInputRecord>() {
  using Rec = T3DWaveAnalysisResultsInputRecord;
  // Entry order is the file format: moving, adding or removing an ungated line shifts every later
  // value in files already written. A new field therefore needs a version gate. From includes its
  // version and Before excludes it, so the two 3.65 gates never overlap. A 3.6 file goes from
  // CustomReflUpperBound straight to Weight, and has six Int32 values, 24 bytes, between
  // BDM_u_init and MLM_PerturbationValue. A 3.65 file has the four ReflectionLine fields, and
  // MLM_NumberOfParameters alone in place of the six. The dropped items have no member in the
  // record; they keep the reader in step with old files.
  static const TRecordFieldTable<Rec> table{
      "T3DWaveAnalysisResultsInputRecord",
      {},
      {
          FIELD(MarelogResultVersion),
          FIELD(DoBandPassFilt),
          FIELD(DoBDMAnalysis),
          FIELD(DoMLMAnalysis),
          FIELD(FileName),
          FIELD(FormatDataFile),
          TIME(FileCreated),
          TIME(FileLastModified),
          FIELD(FileSize),
          FIELD(KVXFormat),
          FIELD(HeadLineNo),
          FIELD(PointsToSkipStart),
          FIELD(PointsToSkipEnd),
          FIELD(EnableDownSampling),
          FIELD(DownSamplingFrequency),
          FIELD(Channel),
          FIELD(LengthScale),
          FIELD(SampleFreq),
          FIELD(WaveGaugeSetup),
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
      }};
  return table;
}

// Returns the layout of one output record, built once like the input table. The BDM and MLM groups
// hold similar fields but are not ordered alike: BDM_Hm0_I and BDM_Hm0_R stand together before
// BDM_TotalReflectionCoef, while MLM_Hm0_I follows MLM_TotalReflectionCoef and MLM_Hm0_R comes
// only after MLM_Te_I. Neither group can be derived from the other by renaming.
template <>
const TRecordFieldTable<T3DWaveAnalysisResultsOutputRecord>&
RecordFields<T3DWaveAnalysisResultsOutputRecord>() {
  using Rec = T3DWaveAnalysisResultsOutputRecord;
  // The gates here fall at 3.5, 3.63 and 3.65. A 3.6 file has the four Te fields but not
  // PointsToSkipStart and PointsToSkipEnd, which then become -2. After BDM_Te_R it continues with
  // SeriesMainDirectionIncidentLevel3MLMArray, since Series3DSpectraMLMArray starts at 3.65. Gated
  // and ungated MLM series alternate, so each gate belongs to its own line and cannot be merged
  // into one block. In that 3.6 file SeriesReflectedSpectraMLMArray is followed directly by
  // MLM_TotalReflectionCoef; from 3.65 the normalised spreading series and the MLM_teta,
  // MLM_sigma, MLM_SI3 and MLM_SR3 values lie between them.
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

// Returns the layout of the cylinder input. No entry carries a version gate, so the same 21 fields
// are expected whatever the file's version. Storing one of the omitted members later would need a
// gated entry, or older files would be read out of step.
template <>
const TRecordFieldTable<TCylinderInputRecord>& RecordFields<TCylinderInputRecord>() {
  using Rec = TCylinderInputRecord;
  // The stream holds the first 21 fields; Density, Stoke1OrderProfilesType,
  // StreamFunctionTheoryOrder, DirNo and AngleInterval are not stored and a reader leaves them
  // as they were.
  static const TRecordFieldTable<Rec> table{"TCylinderInputRecord",
                                            {},
                                            {
                                                FIELD(SampleFreq),
                                                FIELD(SampleDuration),
                                                FIELD(No_dz_Steps),
                                                FIELD(Diameter),
                                                FIELD(CM),
                                                FIELD(CD),
                                                FIELD(InclSlamming),
                                                FIELD(WaveType),
                                                FIELD(Wave3DType),
                                                FIELD(WaveSpectrum),
                                                FIELD(Fetch),
                                                FIELD(WindSpeed),
                                                FIELD(WaveHeight),
                                                FIELD(WavePeriod),
                                                FIELD(PeakEnhancementFactor),
                                                FIELD(WaterDepth),
                                                FIELD(DirSpreadDist),
                                                FIELD(DirSpreadValue),
                                                FIELD(RegularTheory),
                                                FIELD(CurrentOrDischargeGiven),
                                                FIELD(CurrentQorUValue),
                                            }};
  return table;
}

// Returns the layout of the cylinder results. The Eta, F and M groups repeat the same pattern of a
// maximum, the 1_3 to 1_1000 values and the 10p to 01p values, but each member is its own entry,
// so a change to one group does not carry over to the others.
template <>
const TRecordFieldTable<TCylinderResultsOutputRecord>&
RecordFields<TCylinderResultsOutputRecord>() {
  using Rec = TCylinderResultsOutputRecord;
  // The last two entries use Above, which excludes its own version, unlike From. A 3.8 file has
  // neither of them, and Reliabillity is set to 0; a file of any later version has both. With
  // From(3.8) a reader would look for two more values in a 3.8 file and take them from whatever
  // follows the record. Comments names no fallback value here.
  static const TRecordFieldTable<Rec> table{"TCylinderResultsOutputRecord",
                                            {},
                                            {
                                                FIELD(Succesfull),
                                                FIELD(dz),
                                                FIELD(NoExtraSlamming_dz_Steps),
                                                FIELD(FmaxIndex),
                                                FIELD(Eta),
                                                FIELD(EtaFront),
                                                FIELD(OverallForce),
                                                FIELD(OverallOverturningMoment),
                                                FIELD(ForcePerUnitLength),
                                                FIELD(MaxForcePerUnitLength),
                                                FIELD(EtaMaxDist),
                                                FIELD(FMaxDist),
                                                FIELD(MMaxDist),
                                                FIELD(NumOfMaxPeaksEta),
                                                FIELD(NumOfMaxPeaksF),
                                                FIELD(NumOfMaxPeaksM),
                                                FIELD(EtaMax),
                                                FIELD(Eta1_3),
                                                FIELD(Eta1_10),
                                                FIELD(Eta1_20),
                                                FIELD(Eta1_50),
                                                FIELD(Eta1_100),
                                                FIELD(Eta1_250),
                                                FIELD(Eta1_500),
                                                FIELD(Eta1_1000),
                                                FIELD(Eta10p),
                                                FIELD(Eta5p),
                                                FIELD(Eta2p),
                                                FIELD(Eta1p),
                                                FIELD(Eta01p),
                                                FIELD(FMax),
                                                FIELD(F1_3),
                                                FIELD(F1_10),
                                                FIELD(F1_20),
                                                FIELD(F1_50),
                                                FIELD(F1_100),
                                                FIELD(F1_250),
                                                FIELD(F1_500),
                                                FIELD(F1_1000),
                                                FIELD(F10p),
                                                FIELD(F5p),
                                                FIELD(F2p),
                                                FIELD(F1p),
                                                FIELD(F01p),
                                                FIELD(MMax),
                                                FIELD(M1_3),
                                                FIELD(M1_10),
                                                FIELD(M1_20),
                                                FIELD(M1_50),
                                                FIELD(M1_100),
                                                FIELD(M1_250),
                                                FIELD(M1_500),
                                                FIELD(M1_1000),
                                                FIELD(M10p),
                                                FIELD(M5p),
                                                FIELD(M2p),
                                                FIELD(M1p),
                                                FIELD(M01p),
                                                // Files of 3.8 and older end after M01p.
                                                FIELD(Reliabillity).Above(3.8).WhenAbsent(0),
                                                FIELD(Comments).Above(3.8),
                                            }};
  return table;
}

// Takes no version, so a caller cannot ask for an older layout through this function.
void WriteT3DWaveAnalysisResultsInputRecord(TMyFileStream& stream,
                                            const T3DWaveAnalysisResultsInputRecord& record) {
  WriteRecordFields(stream, record, RecordFields<T3DWaveAnalysisResultsInputRecord>());
}

// Version must be that of the file being read. MarelogResultVersion does not replace it: that is
// just the first value in the record, while the gates depend on the argument. Passing 3.65 for a
// 3.6 file would fill the four ReflectionLine fields from the bytes of Weight and its followers,
// and put everything after them out of step.
void ReadT3DWaveAnalysisResultsInputRecord(TMyFileStream& stream,
                                           T3DWaveAnalysisResultsInputRecord& record,
                                           double Version) {
  ReadRecordFields(stream, record, Version, RecordFields<T3DWaveAnalysisResultsInputRecord>());
}

// CalcPerformed comes from the caller and is passed on unchecked; nothing here compares it with
// the contents of records.
void WriteT3DWaveAnalysisResultsInputArray(TMyFileStream& stream, bool CalcPerformed,
                                           const T3DWaveAnalysisResultsInputArray& records) {
  WriteRecordArray(stream, CalcPerformed, records);
}

// Has no parameter that returns the CalcPerformed flag given to the writer, so a caller learns the
// outcome only from records. Version applies to the whole array, not to single elements.
void ReadT3DWaveAnalysisResultsInputArray(TMyFileStream& stream,
                                          T3DWaveAnalysisResultsInputArray& records,
                                          double Version) {
  ReadRecordArray(stream, records, Version);
}

// Writes one record by the output table. Reordering that table changes this function and its
// reader together, but not the files that already exist.
void WriteT3DWaveAnalysisResultsOutputRecord(TMyFileStream& stream,
                                             const T3DWaveAnalysisResultsOutputRecord& record) {
  WriteRecordFields(stream, record, RecordFields<T3DWaveAnalysisResultsOutputRecord>());
}

// Needs the same file version as the input reader, though the layouts change at different points.
// Files of 3.6 and 3.64 share one input layout, yet their output records differ by
// PointsToSkipStart and PointsToSkipEnd, which begin at 3.63.
void ReadT3DWaveAnalysisResultsOutputRecord(TMyFileStream& stream,
                                            T3DWaveAnalysisResultsOutputRecord& record,
                                            double Version) {
  ReadRecordFields(stream, record, Version, RecordFields<T3DWaveAnalysisResultsOutputRecord>());
}

// Passes the caller's CalcPerformed on with the output records, in the same way as the input array
// writer. Each call gets its own flag, and nothing here makes the two agree.
void WriteT3DWaveAnalysisResultsOutputArray(TMyFileStream& stream, bool CalcPerformed,
                                            const T3DWaveAnalysisResultsOutputArray& records) {
  WriteRecordArray(stream, CalcPerformed, records);
}

// Counterpart of the output array writer. The version gates of the output record matter for every
// element, so one wrong Version affects the whole array.
void ReadT3DWaveAnalysisResultsOutputArray(TMyFileStream& stream,
                                           T3DWaveAnalysisResultsOutputArray& records,
                                           double Version) {
  ReadRecordArray(stream, records, Version);
}

// Stores 21 of the record's members; a write followed by a read into a fresh record does not bring
// back the other five.
void WriteTCylinderInputRecord(TMyFileStream& stream, const TCylinderInputRecord& record) {
  WriteRecordFields(stream, record, RecordFields<TCylinderInputRecord>());
}

// Since the five unstored members keep their earlier values, a caller that reuses a record should
// set them itself. Version is passed on as for the other readers, although no entry in this table
// is gated.
void ReadTCylinderInputRecord(TMyFileStream& stream, TCylinderInputRecord& record, double Version) {
  ReadRecordFields(stream, record, Version, RecordFields<TCylinderInputRecord>());
}

// The function name follows the short form TCylinderOutputRecord, while the type is
// TCylinderResultsOutputRecord; the header gives its declaration macro both names for this reason.
void WriteTCylinderOutputRecord(TMyFileStream& stream, const TCylinderResultsOutputRecord& record) {
  WriteRecordFields(stream, record, RecordFields<TCylinderResultsOutputRecord>());
}

// Version decides whether the record ends at M01p or goes on with Reliabillity and Comments.
// Giving 3.8 for a newer file would leave those two values unread in the stream, where the next
// reader would meet them.
void ReadTCylinderOutputRecord(TMyFileStream& stream, TCylinderResultsOutputRecord& record,
                               double Version) {
  ReadRecordFields(stream, record, Version, RecordFields<TCylinderResultsOutputRecord>());
}
