/*
 * Describes the two cylinder records as ordered field tables and has their project stream
 * functions generated from them. Each RecordFields specialization hands out one table that pairs
 * the record's name with its fields in stream order, and the macro lines at the end turn the
 * records into stream functions. A field's place in its table is therefore file format: inserting,
 * removing or swapping an entry changes how existing files are read. A new stored field belongs at
 * the end with a version condition, as the last two result fields show.
 */
#include "tools/cylinder_streams.h"

#include "types/record_fields_macros.h"

// The entries follow the declaration order of the struct and carry no version condition, so the
// same 21 values are expected whatever the file's version. A field added to the struct alone stays
// out of the stream: it has to be listed here as well to be stored, and then needs a condition so
// that older files still read correctly.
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
  // The table is a function-local static: it is built on the first call, also when several threads
  // arrive at once, and lives until the program ends, so a caller may keep the reference.
  return table;
}

// The entries follow the struct from the scalars and series to three blocks of fourteen
// statistics, for elevation, force and moment, each in the same order. Neighbours such as F10p and
// F5p are both doubles, so a swapped pair would still compile and would exchange the two values in
// files written earlier.
template <>
const TRecordFieldTable<TCylinderResultsOutputRecord>&
RecordFields<TCylinderResultsOutputRecord>() {
  using Rec = TCylinderResultsOutputRecord;
  // The two conditional entries at the end depend on the file's version. For a file of version 3.8
  // the values stop at M01p, and Reliabillity takes 0, the level that means no warning. Comments
  // has a condition but names no replacement value.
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

// The definitions match the declarations in the header, so both lists must change together. The
// second argument is the name used for the stream functions and the third is the record type. For
// the results the two differ: the stream name is TCylinderOutputRecord, the type
// TCylinderResultsOutputRecord.
MARELOG_RECORD_STREAM(MARELOG_STREAM_DEFINITION, TCylinderInputRecord, TCylinderInputRecord)
MARELOG_RECORD_STREAM(MARELOG_STREAM_DEFINITION, TCylinderOutputRecord,
                      TCylinderResultsOutputRecord)
