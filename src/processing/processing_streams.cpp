/*
 * Gives the three per-file settings records their form in the project stream. Each RecordFields
 * specialization returns one constant table that pairs a record type with the list of its members,
 * and the stream functions at the end are set up per record type. Filtering and pressure to
 * elevation get array functions whose writer takes a flag that can suppress the records, while the
 * modify-signals array has hand-written functions without that flag. A reader has to take arrays
 * back in the order in which they were written, because they follow one another in the same
 * stream.
 */
#include "processing/processing_streams.h"

#include "types/record_fields_macros.h"

// An explicit specialization has to be declared before any use that would instantiate the general
// template, so the three tables stand above the stream definitions.
template <>
const TRecordFieldTable<TModifySignalResultsInputRecord>&
RecordFields<TModifySignalResultsInputRecord>() {
  using Rec = TModifySignalResultsInputRecord;
  // The static local is built on the first call and lives until the program ends, so callers may
  // keep the returned reference. The entries follow the declaration order of the struct and cover
  // all its members. A member added to the struct but not listed here still compiles, so struct
  // and table have to be changed together. Unlike the other two records, this one has no
  // TotalChanNo.
  static const TRecordFieldTable<Rec> table{"TModifySignalResultsInputRecord",
                                            {},
                                            {
                                                FIELD(MarelogResultVersion),
                                                FIELD(FileName),
                                                FIELD(DataFileOutExtension),
                                                FIELD(FormatDataFile),
                                                TIME(FileCreated),
                                                TIME(FileLastModified),
                                                FIELD(FileSize),
                                                FIELD(KVXFormat),
                                                FIELD(HeadLineNo),
                                                FIELD(Channel),
                                                FIELD(Gauge1ChannelNo),
                                                FIELD(Gauge1CalibFunction),
                                                FIELD(CustomOffset),
                                                FIELD(Offset),
                                                FIELD(SampleFreq),
                                                FIELD(ModificationFunction),
                                            }};
  return table;
}

template <>
const TRecordFieldTable<TFilteringResultsInputRecord>&
RecordFields<TFilteringResultsInputRecord>() {
  using Rec = TFilteringResultsInputRecord;
  // The list does not depend on the chosen filter: a record with FilterType 0 still has entries
  // for LowerBound, EigenFreq and FilterCoefs, so settings that the current choice leaves idle
  // keep their place. The two TDateTime members use TIME, the rest FIELD.
  static const TRecordFieldTable<Rec> table{"TFilteringResultsInputRecord",
                                            {},
                                            {
                                                FIELD(MarelogResultVersion),
                                                FIELD(FileName),
                                                FIELD(FormatDataFile),
                                                TIME(FileCreated),
                                                TIME(FileLastModified),
                                                FIELD(FileSize),
                                                FIELD(KVXFormat),
                                                FIELD(HeadLineNo),
                                                FIELD(TotalChanNo),
                                                FIELD(Channel),
                                                FIELD(Gauge1ChannelNo),
                                                FIELD(Gauge1CalibFunction),
                                                FIELD(CustomOffset),
                                                FIELD(Offset),
                                                FIELD(IncludeCalib),
                                                FIELD(SampleFreq),
                                                FIELD(ApplyMethod),
                                                FIELD(FilterType),
                                                FIELD(CosineTaperFilter),
                                                FIELD(TaperWidth),
                                                FIELD(LowerBound),
                                                FIELD(UpperBound),
                                                FIELD(EigenFreq),
                                                FIELD(DampingRatio),
                                                FIELD(FilterLength),
                                                FIELD(FilterLoaded),
                                                FIELD(FilterCoefs),
                                                FIELD(FreqRespFileData),
                                                FIELD(StoreData),
                                                FIELD(OutFileName),
                                                FIELD(FirstColumnTime),
                                            }};
  return table;
}

template <>
const TRecordFieldTable<TPressureToElevationResultsInputRecord>&
RecordFields<TPressureToElevationResultsInputRecord>() {
  using Rec = TPressureToElevationResultsInputRecord;
  // The offset choice is the three-way integer OffsetAdjustment here, where the other two records
  // have the boolean CustomOffset. Both the switches and the values they govern are listed, so
  // WaterDepth has its entry even when AutomaticWaterDepth is true.
  static const TRecordFieldTable<Rec> table{"TPressureToElevationResultsInputRecord",
                                            {},
                                            {
                                                FIELD(MarelogResultVersion),
                                                FIELD(FileName),
                                                FIELD(FormatDataFile),
                                                TIME(FileCreated),
                                                TIME(FileLastModified),
                                                FIELD(FileSize),
                                                FIELD(KVXFormat),
                                                FIELD(HeadLineNo),
                                                FIELD(TotalChanNo),
                                                FIELD(Channel),
                                                FIELD(Gauge1ChannelNo),
                                                FIELD(Gauge1CalibFunction),
                                                FIELD(OffsetAdjustment),
                                                FIELD(Offset),
                                                FIELD(SampleFreq),
                                                FIELD(EnableDownSampling),
                                                FIELD(DownSamplingFrequency),
                                                FIELD(PresConvDensity),
                                                FIELD(ElevationPressure),
                                                FIELD(AutomaticWaterDepth),
                                                FIELD(WaterDepth),
                                                FIELD(PresConvCutOffHValue),
                                                FIELD(DoPresConvCutOff),
                                                FIELD(StoreData),
                                                FIELD(OutFileName),
                                            }};
  return table;
}

// Only the single-record functions come from the macro; the array pair is written out below
// because its writer takes no flag.
MARELOG_RECORD_STREAM(MARELOG_STREAM_DEFINITION, TModifySignalResultsInputRecord,
                      TModifySignalResultsInputRecord)

// Always written with its true count and every record.
void WriteTModifySignalResultsInputArray(TMyFileStream& stream,
                                         const TModifySignalResultsInputArray& records) {
  // The constant true stands where the filtering writer passes on its caller's flag. Two records
  // therefore give a leading 32-bit count of 2 followed by both records, whereas a false flag
  // would leave just a count of 0.
  WriteRecordArray(stream, true, records);
}

void ReadTModifySignalResultsInputArray(TMyFileStream& stream,
                                        TModifySignalResultsInputArray& records, double Version) {
  // Needs the stream to stand at the array's count. Version is handed on unchanged, so the caller
  // has to supply the one that belongs to the stream being read.
  ReadRecordArray(stream, records, Version);
}

// These writers take a boolean between the stream and the array. With false, an array of two
// records is written as a count of 0 and nothing more, and reading that back leaves the
// destination empty.
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DEFINITION, TFilteringResultsInput)
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DEFINITION, TPressureToElevationResultsInput)
