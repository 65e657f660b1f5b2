/*
 * Saves and loads the records of the force, the force-and-moment and the run-up and run-down
 * analyses on a TMyFileStream. Each of the six record types has a RecordFields specialisation that
 * holds its list of fields, and the single-record writer and reader pass that same list on, so a
 * field is listed once for both directions. The array functions hand their data to shared helpers
 * for flat, per-channel or per-file arrays. Writers take no version, while readers are told it by
 * the caller. Nothing here opens or positions the stream, so reads have to follow the order of the
 * writes.
 */
#include "types/load_streams.h"

#include "types/record_fields_macros.h"

// Builds the table on the first call and returns the same object to every later caller. An
// explicit specialisation has to be declared before the first use that would instantiate the
// general template, so a new one belongs above the functions further down that call it, unless a
// header declares it.
template <>
const TRecordFieldTable<TTimeSeriesAnalysisResultsInputForceRecord>&
RecordFields<TTimeSeriesAnalysisResultsInputForceRecord>() {
  using Rec = TTimeSeriesAnalysisResultsInputForceRecord;
  // A function-local static is initialised once, even when several threads make the first call
  // together, and it depends on no start-up order between source files. The table consists of the
  // record type's name, an empty second part and the entries. FIELD serves all entries but
  // FileCreated and FileLastModified, which go through TIME, here as in the other two input
  // tables. The list covers both the settings of the analysis and the details of the data file,
  // such as its name, format, dates and size.
  static const TRecordFieldTable<Rec> table{"TTimeSeriesAnalysisResultsInputForceRecord",
                                            {},
                                            {
                                                FIELD(MarelogResultVersion),
                                                FIELD(ForceDynAmpCorFilterLength),
                                                FIELD(MinForceFilterConst),
                                                FIELD(MaxForceFilterConst),
                                                FIELD(ThresholdForceScaleType),
                                                FIELD(DoBandPassFiltForces),
                                                FIELD(FileName),
                                                FIELD(FormatDataFile),
                                                TIME(FileCreated),
                                                TIME(FileLastModified),
                                                FIELD(FileSize),
                                                FIELD(KVXFormat),
                                                FIELD(HeadLineNo),
                                                FIELD(PointsToSkipStart),
                                                FIELD(PointsToSkipEnd),
                                                FIELD(EnableDownSamplingForces),
                                                FIELD(DownSamplingFrequencyForces),
                                                FIELD(Channel),
                                                FIELD(LengthScale),
                                                FIELD(SampleFreq),
                                                FIELD(Gauge1ChannelNo),
                                                FIELD(Gauge1CalibFunction),
                                                FIELD(OffsetAdjustment),
                                                FIELD(Offset),
                                                FIELD(BandpassAllowPointsToBeSkippedForces),
                                                FIELD(DoHighPassFiltfpDependentForces),
                                                FIELD(DoHighPassFiltfpIndependentForces),
                                                FIELD(DoLowPassFiltfpDependentForces),
                                                FIELD(DoLowPassFiltfpIndependentForces),
                                                FIELD(CutOffLowBoundLimitForces),
                                                FIELD(CutOffTopBoundLimitForces),
                                                FIELD(CutOffLowBoundLimitFactorForces),
                                                FIELD(CutOffTopBoundLimitFactorForces),
                                                FIELD(LowPassFiltfpIndependentScaleForces),
                                                FIELD(HighPassFiltfpIndependentScaleForces),
                                                FIELD(LowPassMinMaxForces),
                                                FIELD(HighPassMinMaxForces),
                                                FIELD(AutomaticMinForceFilterConst),
                                                FIELD(AutomaticMaxForceFilterConst),
                                                FIELD(ForceDynAmpCorAutomaticFilterLength),
                                                FIELD(ForceDynAmpCorFilterTaperFilter),
                                                FIELD(DynamicalAmpCorrection),
                                                FIELD(ForceDynAmpCorFilterTaperWidth),
                                                FIELD(EigenFreq),
                                                FIELD(DampingRatio),
                                                FIELD(ForceDynAmpCorFilterCutOffFactor),
                                                FIELD(MinForceThreshold),
                                                FIELD(MaxForceThreshold),
                                            }};
  // The reference stays valid until static objects are destroyed at the end of the program, so a
  // caller may keep it instead of asking again for each record.
  return table;
}

// Lists what the force analysis found, as opposed to what it was given.
// ForceDynAmpCorFilterLength, MinForceFilterConst and MaxForceFilterConst stand here as well as in
// the input table: each of the two records carries its own value, and renaming one of these
// members in both records touches both tables.
template <>
const TRecordFieldTable<TTimeSeriesAnalysisResultsOutputForceRecord>&
RecordFields<TTimeSeriesAnalysisResultsOutputForceRecord>() {
  using Rec = TTimeSeriesAnalysisResultsOutputForceRecord;
  // The entries follow patterns that help to spot a missing line. A Weibull fit has three
  // parameters and a Gumbel fit two, for the minimum and then the maximum extremes, which makes 10
  // entries. The four fit errors after them begin with Gumbel, the other way round from the
  // parameters. FTimeAve stands alone, and from FMin to F01pMax the entries come in pairs, Min
  // before Max: three pairs for the extreme, its average and its RMS, eight from F1_3 to F1_1000
  // and five from F10p to F01p, 32 entries in all.
  static const TRecordFieldTable<Rec> table{"TTimeSeriesAnalysisResultsOutputForceRecord",
                                            {},
                                            {
                                                FIELD(SuccesfullTimeDomain),
                                                FIELD(CutOffLowBound),
                                                FIELD(CutOffTopBound),
                                                FIELD(ReliabillityTimeDomain),
                                                FIELD(ForceDynAmpCorFilterLength),
                                                FIELD(MinForceFilterConst),
                                                FIELD(MaxForceFilterConst),
                                                FIELD(XMarkWeibullBestFitForceMinExtremes),
                                                FIELD(kWeibullBestFitForceMinExtremes),
                                                FIELD(AWeibullBestFitForceMinExtremes),
                                                FIELD(XMarkWeibullBestFitForceMaxExtremes),
                                                FIELD(kWeibullBestFitForceMaxExtremes),
                                                FIELD(AWeibullBestFitForceMaxExtremes),
                                                FIELD(BGumbelBestFitForceMinExtremes),
                                                FIELD(AGumbelBestFitForceMinExtremes),
                                                FIELD(BGumbelBestFitForceMaxExtremes),
                                                FIELD(AGumbelBestFitForceMaxExtremes),
                                                FIELD(GumbelFitForceMinExtremesError),
                                                FIELD(GumbelFitForceMaxExtremesError),
                                                FIELD(WeibullFitForceMinExtremesError),
                                                FIELD(WeibullFitForceMaxExtremesError),
                                                FIELD(MinForceArray),
                                                FIELD(MaxForceArray),
                                                FIELD(NumOfMinPeaks),
                                                FIELD(NumOfMaxPeaks),
                                                FIELD(FTimeAve),
                                                FIELD(FMin),
                                                FIELD(FMax),
                                                FIELD(FMinAve),
                                                FIELD(FMaxAve),
                                                FIELD(FMinRMS),
                                                FIELD(FMaxRMS),
                                                FIELD(F1_3Min),
                                                FIELD(F1_3Max),
                                                FIELD(F1_10Min),
                                                FIELD(F1_10Max),
                                                FIELD(F1_20Min),
                                                FIELD(F1_20Max),
                                                FIELD(F1_50Min),
                                                FIELD(F1_50Max),
                                                FIELD(F1_100Min),
                                                FIELD(F1_100Max),
                                                FIELD(F1_250Min),
                                                FIELD(F1_250Max),
                                                FIELD(F1_500Min),
                                                FIELD(F1_500Max),
                                                FIELD(F1_1000Min),
                                                FIELD(F1_1000Max),
                                                FIELD(F10pMin),
                                                FIELD(F10pMax),
                                                FIELD(F5pMin),
                                                FIELD(F5pMax),
                                                FIELD(F2pMin),
                                                FIELD(F2pMax),
                                                FIELD(F1pMin),
                                                FIELD(F1pMax),
                                                FIELD(F01pMin),
                                                FIELD(F01pMax),
                                                FIELD(CommentsTimeDomain),
                                                FIELD(ErrorStrTimeDomain),
                                            }};
  // The table goes out by reference, because a copy would duplicate the whole list of entries for
  // each record that is written or read.
  return table;
}

// Carries the force settings over to a measurement with two gauges. Where the force table has one
// Gauge1ChannelNo, Gauge1CalibFunction and Offset, this one has two of each with names ending in
// ForcesAndMoments, and it adds Pos1, Pos2, PosResults and MomentPosDirection. The two records are
// separate types with separate tables, so a setting that both analyses use has to be listed in
// each.
template <>
const TRecordFieldTable<TTimeSeriesAnalysisResultsInputForceMomentRecord>&
RecordFields<TTimeSeriesAnalysisResultsInputForceMomentRecord>() {
  using Rec = TTimeSeriesAnalysisResultsInputForceMomentRecord;
  // From BandpassAllowPointsToBeSkippedForces to ForceDynAmpCorFilterCutOffFactor the entries are
  // those of the force input table in the same order, which makes the two lists easy to compare.
  // The thresholds differ: the two of the force table become four here, Min and Max for the force
  // and then for the moment, under names of their own, and ThresholdMomentScaleType joins
  // ThresholdForceScaleType near the top.
  static const TRecordFieldTable<Rec> table{"TTimeSeriesAnalysisResultsInputForceMomentRecord",
                                            {},
                                            {
                                                FIELD(MarelogResultVersion),
                                                FIELD(ForceDynAmpCorFilterLength),
                                                FIELD(MinForceFilterConst),
                                                FIELD(MaxForceFilterConst),
                                                FIELD(ThresholdForceScaleType),
                                                FIELD(ThresholdMomentScaleType),
                                                FIELD(DoBandPassFiltForces),
                                                FIELD(FileName),
                                                FIELD(FormatDataFile),
                                                TIME(FileCreated),
                                                TIME(FileLastModified),
                                                FIELD(FileSize),
                                                FIELD(KVXFormat),
                                                FIELD(HeadLineNo),
                                                FIELD(PointsToSkipStart),
                                                FIELD(PointsToSkipEnd),
                                                FIELD(EnableDownSamplingForces),
                                                FIELD(DownSamplingFrequencyForces),
                                                FIELD(Channel),
                                                FIELD(LengthScale),
                                                FIELD(SampleFreq),
                                                FIELD(Gauge1ChannelNoForcesAndMoments),
                                                FIELD(Gauge2ChannelNoForcesAndMoments),
                                                FIELD(Gauge1CalibFunctionForcesAndMoments),
                                                FIELD(Gauge2CalibFunctionForcesAndMoments),
                                                FIELD(OffsetAdjustment),
                                                FIELD(Offset1ForcesAndMoments),
                                                FIELD(Offset2ForcesAndMoments),
                                                FIELD(BandpassAllowPointsToBeSkippedForces),
                                                FIELD(DoHighPassFiltfpDependentForces),
                                                FIELD(DoHighPassFiltfpIndependentForces),
                                                FIELD(DoLowPassFiltfpDependentForces),
                                                FIELD(DoLowPassFiltfpIndependentForces),
                                                FIELD(CutOffLowBoundLimitForces),
                                                FIELD(CutOffTopBoundLimitForces),
                                                FIELD(CutOffLowBoundLimitFactorForces),
                                                FIELD(CutOffTopBoundLimitFactorForces),
                                                FIELD(LowPassFiltfpIndependentScaleForces),
                                                FIELD(HighPassFiltfpIndependentScaleForces),
                                                FIELD(LowPassMinMaxForces),
                                                FIELD(HighPassMinMaxForces),
                                                FIELD(AutomaticMinForceFilterConst),
                                                FIELD(AutomaticMaxForceFilterConst),
                                                FIELD(ForceDynAmpCorAutomaticFilterLength),
                                                FIELD(ForceDynAmpCorFilterTaperFilter),
                                                FIELD(DynamicalAmpCorrection),
                                                FIELD(ForceDynAmpCorFilterTaperWidth),
                                                FIELD(EigenFreq),
                                                FIELD(DampingRatio),
                                                FIELD(ForceDynAmpCorFilterCutOffFactor),
                                                FIELD(Pos1),
                                                FIELD(Pos2),
                                                FIELD(PosResults),
                                                FIELD(MomentPosDirection),
                                                FIELD(MinForceThresholdForcesAndMoments),
                                                FIELD(MaxForceThresholdForcesAndMoments),
                                                FIELD(MinMomentThresholdForcesAndMoments),
                                                FIELD(MaxMomentThresholdForcesAndMoments),
                                            }};
  // Each specialisation owns a static of its own, so the first use of this record type does not
  // build the tables of the other five.
  return table;
}

// Puts the results for forces and for moments in one record. Both share SuccesfullTimeDomain,
// CutOffLowBound, CutOffTopBound and ErrorStr, while each has its own reliability, fits, peak
// counts, statistics and comments. The filter length and the two filter constants are listed once,
// under their force names. TimeSeriesForceArray and TimeSeriesMomentArray have no counterpart in
// the force output table.
template <>
const TRecordFieldTable<TTimeSeriesAnalysisResultsOutputForceMomentRecord>&
RecordFields<TTimeSeriesAnalysisResultsOutputForceMomentRecord>() {
  using Rec = TTimeSeriesAnalysisResultsOutputForceMomentRecord;
  // The force and moment entries are not two separate halves. The fits and arrays of both come
  // first, then the force entries from NumOfMinPeaksForces to ErrorStr, and last the moment
  // entries from NumOfMinPeaksMoments to CommentsMoments. The statistics mirror each other name by
  // name: F1_250Max has its counterpart in M1_250Max, and with FTimeAve and MTimeAve there are 33
  // on each side. A new statistic for both therefore takes four lines here, Min and Max for the
  // force and for the moment.
  static const TRecordFieldTable<Rec> table{"TTimeSeriesAnalysisResultsOutputForceMomentRecord",
                                            {},
                                            {
                                                FIELD(SuccesfullTimeDomain),
                                                FIELD(CutOffLowBound),
                                                FIELD(CutOffTopBound),
                                                FIELD(ReliabillityForces),
                                                FIELD(ReliabillityMoments),
                                                FIELD(ForceDynAmpCorFilterLength),
                                                FIELD(MinForceFilterConst),
                                                FIELD(MaxForceFilterConst),
                                                FIELD(XMarkWeibullBestFitForceMinExtremes),
                                                FIELD(kWeibullBestFitForceMinExtremes),
                                                FIELD(AWeibullBestFitForceMinExtremes),
                                                FIELD(XMarkWeibullBestFitForceMaxExtremes),
                                                FIELD(kWeibullBestFitForceMaxExtremes),
                                                FIELD(AWeibullBestFitForceMaxExtremes),
                                                FIELD(BGumbelBestFitForceMinExtremes),
                                                FIELD(AGumbelBestFitForceMinExtremes),
                                                FIELD(BGumbelBestFitForceMaxExtremes),
                                                FIELD(AGumbelBestFitForceMaxExtremes),
                                                FIELD(GumbelFitForceMinExtremesError),
                                                FIELD(GumbelFitForceMaxExtremesError),
                                                FIELD(WeibullFitForceMinExtremesError),
                                                FIELD(WeibullFitForceMaxExtremesError),
                                                FIELD(XMarkWeibullBestFitMomentMinExtremes),
                                                FIELD(kWeibullBestFitMomentMinExtremes),
                                                FIELD(AWeibullBestFitMomentMinExtremes),
                                                FIELD(XMarkWeibullBestFitMomentMaxExtremes),
                                                FIELD(kWeibullBestFitMomentMaxExtremes),
                                                FIELD(AWeibullBestFitMomentMaxExtremes),
                                                FIELD(BGumbelBestFitMomentMinExtremes),
                                                FIELD(AGumbelBestFitMomentMinExtremes),
                                                FIELD(BGumbelBestFitMomentMaxExtremes),
                                                FIELD(AGumbelBestFitMomentMaxExtremes),
                                                FIELD(GumbelFitMomentMinExtremesError),
                                                FIELD(GumbelFitMomentMaxExtremesError),
                                                FIELD(WeibullFitMomentMinExtremesError),
                                                FIELD(WeibullFitMomentMaxExtremesError),
                                                FIELD(MinForceArray),
                                                FIELD(MaxForceArray),
                                                FIELD(MinMomentArray),
                                                FIELD(MaxMomentArray),
                                                FIELD(TimeSeriesForceArray),
                                                FIELD(TimeSeriesMomentArray),
                                                FIELD(NumOfMinPeaksForces),
                                                FIELD(NumOfMaxPeaksForces),
                                                FIELD(FTimeAve),
                                                FIELD(FMin),
                                                FIELD(FMax),
                                                FIELD(FMinAve),
                                                FIELD(FMaxAve),
                                                FIELD(FMinRMS),
                                                FIELD(FMaxRMS),
                                                FIELD(F1_3Min),
                                                FIELD(F1_3Max),
                                                FIELD(F1_10Min),
                                                FIELD(F1_10Max),
                                                FIELD(F1_20Min),
                                                FIELD(F1_20Max),
                                                FIELD(F1_50Min),
                                                FIELD(F1_50Max),
                                                FIELD(F1_100Min),
                                                FIELD(F1_100Max),
                                                FIELD(F1_250Min),
                                                FIELD(F1_250Max),
                                                FIELD(F1_500Min),
                                                FIELD(F1_500Max),
                                                FIELD(F1_1000Min),
                                                FIELD(F1_1000Max),
                                                FIELD(F10pMin),
                                                FIELD(F10pMax),
                                                FIELD(F5pMin),
                                                FIELD(F5pMax),
                                                FIELD(F2pMin),
                                                FIELD(F2pMax),
                                                FIELD(F1pMin),
                                                FIELD(F1pMax),
                                                FIELD(F01pMin),
                                                FIELD(F01pMax),
                                                FIELD(CommentsForces),
                                                FIELD(ErrorStr),
                                                FIELD(NumOfMinPeaksMoments),
                                                FIELD(NumOfMaxPeaksMoments),
                                                FIELD(MTimeAve),
                                                FIELD(MMin),
                                                FIELD(MMax),
                                                FIELD(MMinAve),
                                                FIELD(MMaxAve),
                                                FIELD(MMinRMS),
                                                FIELD(MMaxRMS),
                                                FIELD(M1_3Min),
                                                FIELD(M1_3Max),
                                                FIELD(M1_10Min),
                                                FIELD(M1_10Max),
                                                FIELD(M1_20Min),
                                                FIELD(M1_20Max),
                                                FIELD(M1_50Min),
                                                FIELD(M1_50Max),
                                                FIELD(M1_100Min),
                                                FIELD(M1_100Max),
                                                FIELD(M1_250Min),
                                                FIELD(M1_250Max),
                                                FIELD(M1_500Min),
                                                FIELD(M1_500Max),
                                                FIELD(M1_1000Min),
                                                FIELD(M1_1000Max),
                                                FIELD(M10pMin),
                                                FIELD(M10pMax),
                                                FIELD(M5pMin),
                                                FIELD(M5pMax),
                                                FIELD(M2pMin),
                                                FIELD(M2pMax),
                                                FIELD(M1pMin),
                                                FIELD(M1pMax),
                                                FIELD(M01pMin),
                                                FIELD(M01pMax),
                                                FIELD(CommentsMoments),
                                            }};
  // The length of the list costs time only once: later calls merely check that the static is
  // initialised and return.
  return table;
}

// Lists the input of the run-up and run-down analysis. The entries for the data file have the same
// names as in the two force inputs, but the filter entries end in RunUpDown. One
// FilterConstRunUpDown with one AutomaticFilterConstRunUpDown takes the place of the separate Min
// and Max constants and flags. There are no entries for thresholds, EigenFreq, DampingRatio or the
// ForceDynAmpCor settings.
template <>
const TRecordFieldTable<TTimeSeriesAnalysisResultsInputRunUpDownRecord>&
RecordFields<TTimeSeriesAnalysisResultsInputRunUpDownRecord>() {
  using Rec = TTimeSeriesAnalysisResultsInputRunUpDownRecord;
  // The two down-sampling entries end in RunUp and not in RunUpDown like the filter entries, so a
  // name cannot be derived from its neighbours and has to be taken from the record. As with the
  // forces, the high-pass and the low-pass filter each have two separate flags, fpDependent and
  // fpIndependent, and each of the four needs its own line.
  static const TRecordFieldTable<Rec> table{"TTimeSeriesAnalysisResultsInputRunUpDownRecord",
                                            {},
                                            {
                                                FIELD(MarelogResultVersion),
                                                FIELD(FilterConstRunUpDown),
                                                FIELD(DoBandPassFiltRunUpDown),
                                                FIELD(FileName),
                                                FIELD(FormatDataFile),
                                                TIME(FileCreated),
                                                TIME(FileLastModified),
                                                FIELD(FileSize),
                                                FIELD(KVXFormat),
                                                FIELD(HeadLineNo),
                                                FIELD(PointsToSkipStart),
                                                FIELD(PointsToSkipEnd),
                                                FIELD(EnableDownSamplingRunUp),
                                                FIELD(DownSamplingFrequencyRunUp),
                                                FIELD(Channel),
                                                FIELD(LengthScale),
                                                FIELD(SampleFreq),
                                                FIELD(Gauge1ChannelNo),
                                                FIELD(Gauge1CalibFunction),
                                                FIELD(OffsetAdjustment),
                                                FIELD(Offset),
                                                FIELD(BandpassAllowPointsToBeSkippedRunUpDown),
                                                FIELD(DoHighPassFiltfpDependentRunUpDown),
                                                FIELD(DoHighPassFiltfpIndependentRunUpDown),
                                                FIELD(DoLowPassFiltfpDependentRunUpDown),
                                                FIELD(DoLowPassFiltfpIndependentRunUpDown),
                                                FIELD(CutOffLowBoundLimitRunUpDown),
                                                FIELD(CutOffTopBoundLimitRunUpDown),
                                                FIELD(CutOffLowBoundLimitFactorRunUpDown),
                                                FIELD(CutOffTopBoundLimitFactorRunUpDown),
                                                FIELD(LowPassFiltfpIndependentScaleRunUpDown),
                                                FIELD(HighPassFiltfpIndependentScaleRunUpDown),
                                                FIELD(LowPassMinMaxRunUpDown),
                                                FIELD(HighPassMinMaxRunUpDown),
                                                FIELD(AutomaticFilterConstRunUpDown),
                                            }};
  // Callers get a const table: the set of fields is fixed once it is built, and no single call can
  // leave a field out for the calls after it.
  return table;
}

// Lists the results for run-up and run-down side by side in one record. NumOfWaves is a single
// count for both, unlike the force outputs, which count minimum and maximum peaks separately.
// FilterConstRunUpDown is listed here and in the input table, so the output record has a value of
// its own.
template <>
const TRecordFieldTable<TTimeSeriesAnalysisResultsOutputRunUpDownRecord>&
RecordFields<TTimeSeriesAnalysisResultsOutputRunUpDownRecord>() {
  using Rec = TTimeSeriesAnalysisResultsOutputRunUpDownRecord;
  // The order of the two sides changes within the list. Run-down comes first in the fit parameters
  // and in the fit errors, but LineRunUpArray precedes LineRunDownArray and the Ru statistics
  // precede the Rd ones. Each side has seven statistics, RuAve to Rus and RdAve to Rds. The fits
  // follow the scheme of the force output: three Weibull and two Gumbel parameters a side, then
  // the four errors with Gumbel first.
  static const TRecordFieldTable<Rec> table{"TTimeSeriesAnalysisResultsOutputRunUpDownRecord",
                                            {},
                                            {
                                                FIELD(SuccesfullTimeDomain),
                                                FIELD(CutOffLowBound),
                                                FIELD(CutOffTopBound),
                                                FIELD(ReliabillityTimeDomain),
                                                FIELD(FilterConstRunUpDown),
                                                FIELD(LineRunUpArray),
                                                FIELD(LineRunDownArray),
                                                FIELD(XMarkWeibullBestFitRunDown),
                                                FIELD(kWeibullBestFitRunDown),
                                                FIELD(AWeibullBestFitRunDown),
                                                FIELD(XMarkWeibullBestFitRunUp),
                                                FIELD(kWeibullBestFitRunUp),
                                                FIELD(AWeibullBestFitRunUp),
                                                FIELD(BGumbelBestFitRunDown),
                                                FIELD(AGumbelBestFitRunDown),
                                                FIELD(BGumbelBestFitRunUp),
                                                FIELD(AGumbelBestFitRunUp),
                                                FIELD(GumbelFitRunDownError),
                                                FIELD(GumbelFitRunUpError),
                                                FIELD(WeibullFitRunDownError),
                                                FIELD(WeibullFitRunUpError),
                                                FIELD(NumOfWaves),
                                                FIELD(RuAve),
                                                FIELD(RuMax),
                                                FIELD(Ru1percent),
                                                FIELD(Ru2percent),
                                                FIELD(Ru10percent),
                                                FIELD(Ru50percent),
                                                FIELD(Rus),
                                                FIELD(RdAve),
                                                FIELD(RdMax),
                                                FIELD(Rd1percent),
                                                FIELD(Rd2percent),
                                                FIELD(Rd10percent),
                                                FIELD(Rd50percent),
                                                FIELD(Rds),
                                                FIELD(CommentsTimeDomain),
                                                FIELD(ErrorStrTimeDomain),
                                            }};
  // This is the last of the six tables; the functions below only choose a table or an array helper
  // and pass their arguments on.
  return table;
}

// Adds nothing of its own before or after the record, neither a count nor a version. A caller that
// needs one of these to find its way back has to write it itself.
void WriteTTimeSeriesAnalysisResultsInputForceRecord(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsInputForceRecord& record) {
  // The type in RecordFields has to be that of the record parameter. In a copy of this function
  // for another record both have to change together.
  WriteRecordFields(stream, record, RecordFields<TTimeSeriesAnalysisResultsInputForceRecord>());
}

// Fills the caller's record in place. Version has to be known before the call: it is not taken
// from the field MarelogResultVersion, which is itself one of the entries in this table.
void ReadTTimeSeriesAnalysisResultsInputForceRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsInputForceRecord& record, double Version) {
  // ReadRecordFields takes Version before the table, whereas the array readers below take it as
  // their last argument.
  ReadRecordFields(stream, record, Version,
                   RecordFields<TTimeSeriesAnalysisResultsInputForceRecord>());
}

// Passes CalcPerformed on untouched, so the shared helper alone decides what a false flag means
// for the stream. A caller should not skip the call when the flag is false: that would leave out
// whatever the helper writes in this case, and the reader has no flag to tell by.
void WriteTTimeSeriesAnalysisResultsInputForceArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisResultsInputForceArray& records) {
  // No field table is passed here, in contrast to the single-record writer. The type of the array
  // is all that the helper is given to find the fields by.
  WriteRecordArray(stream, CalcPerformed, records);
}

// Has no CalcPerformed parameter to match the writer's, so whether a calculation was performed can
// be learnt here only from the stream itself.
void ReadTTimeSeriesAnalysisResultsInputForceArray(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsInputForceArray& records, double Version) {
  // One Version holds for the whole array: elements saved under different versions cannot be told
  // apart within one call.
  ReadRecordArray(stream, records, Version);
}

// Takes the results by const reference, so that saving neither changes them nor copies the record
// with its MinForceArray and MaxForceArray.
void WriteTTimeSeriesAnalysisResultsOutputForceRecord(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsOutputForceRecord& record) {
  // This passes the output table. The input and output records are different types although some
  // of their fields have the same names, and neither table stands in for the other.
  WriteRecordFields(stream, record, RecordFields<TTimeSeriesAnalysisResultsOutputForceRecord>());
}

// Returns nothing, so a caller that must know whether the whole record could be read cannot learn
// it from the result of this call.
void ReadTTimeSeriesAnalysisResultsOutputForceRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputForceRecord& record, double Version) {
  // The list of fields is the one the writer uses now, not the one in force when the stream was
  // written. Version is the only thing passed here that tells the helper about an earlier layout.
  ReadRecordFields(stream, record, Version,
                   RecordFields<TTimeSeriesAnalysisResultsOutputForceRecord>());
}

// Covers the level between the single force record and the per-file array. It takes no
// CalcPerformed: among the force results the flag comes in only with the per-file writer.
void WriteTTimeSeriesAnalysisResultsOutputForceArrayCh(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsOutputForceArrayCh& records) {
  // What this helper writes is meant for ReadPerChannelArray. The flat helpers used for the input
  // arrays are a different pair, and the two should not be mixed.
  WritePerChannelArray(stream, records);
}

// Replaces or fills the caller's channel array through the reference, and needs the same Version
// as the records inside it were saved with.
void ReadTTimeSeriesAnalysisResultsOutputForceArrayCh(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputForceArrayCh& records, double Version) {
  // Version is handed down instead of being applied here, so handling of an older layout belongs
  // in the shared helper or the field table and not in this function.
  ReadPerChannelArray(stream, records, Version);
}

// Saves the force results of all files in one call. It is the outermost of the three levels for
// force results and the only one that takes CalcPerformed.
void WriteTTimeSeriesAnalysisResultsOutputForceArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisResultsOutputForceArray& files) {
  // The nested array goes to the helper as a whole and not through the per-channel function above.
  // A step added to that function alone would therefore not be part of this one.
  WritePerFileArray(stream, CalcPerformed, files);
}

// Counterpart of the per-file writer. An application that saves inputs and results one after the
// other has to load them in that same order, because this call starts wherever the stream stands.
void ReadTTimeSeriesAnalysisResultsOutputForceArray(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputForceArray& files, double Version) {
  // The per-file helper gets one Version for all files and all their channels.
  ReadPerFileArray(stream, files, Version);
}

// Saves the settings of one force-and-moment analysis. The second gauge, the positions and the
// moment thresholds are covered by the table, so this function needs no code for them.
void WriteTTimeSeriesAnalysisResultsInputForceMomentRecord(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsInputForceMomentRecord& record) {
  // A member added to the record but not to the table would be left out here without an error, and
  // the reader, which uses the same table, would not miss it either.
  WriteRecordFields(stream, record,
                    RecordFields<TTimeSeriesAnalysisResultsInputForceMomentRecord>());
}

// The data read includes the name, dates and size of the data file. They are only loaded into the
// record here and not compared with the file on disk.
void ReadTTimeSeriesAnalysisResultsInputForceMomentRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsInputForceMomentRecord& record,
    double Version) {
  // The record is passed on as it comes in, without a reset first. A caller that wants known
  // values in fields the stream may lack should start from a fresh record.
  ReadRecordFields(stream, record, Version,
                   RecordFields<TTimeSeriesAnalysisResultsInputForceMomentRecord>());
}

// Writes the settings as a flat array of records, with the same helper as the force and the run-up
// inputs, so the three kinds of input share one array layout.
void WriteTTimeSeriesAnalysisResultsInputForceMomentArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisResultsInputForceMomentArray& records) {
  // The flag stands between the stream and the array. It is not derived from the array here, so an
  // empty array with a true flag is passed on just as it is.
  WriteRecordArray(stream, CalcPerformed, records);
}

// Loads the array that the function above wrote. The element type is fixed by the parameter, so a
// stream position that holds another kind of record has to be ruled out by the caller.
void ReadTTimeSeriesAnalysisResultsInputForceMomentArray(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsInputForceMomentArray& records,
    double Version) {
  // The number of elements is not passed in, so the caller does not need to size the array to tell
  // the helper what to expect.
  ReadRecordArray(stream, records, Version);
}

// Saves one record with the force and the moment results together; there is no way here to write
// only one of the two.
void WriteTTimeSeriesAnalysisResultsOutputForceMomentRecord(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsOutputForceMomentRecord& record) {
  // This table is the longest of the six and includes whole time series as well as single figures,
  // so it is worth keeping the number of calls to one per record.
  WriteRecordFields(stream, record,
                    RecordFields<TTimeSeriesAnalysisResultsOutputForceMomentRecord>());
}

// Loads forces and moments in one pass. Since both parts share one table, neither can be skipped
// in order to reach the other.
void ReadTTimeSeriesAnalysisResultsOutputForceMomentRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputForceMomentRecord& record,
    double Version) {
  // As in the writer, the table is looked up for each call, which is cheap after the first one
  // because the static is already built.
  ReadRecordFields(stream, record, Version,
                   RecordFields<TTimeSeriesAnalysisResultsOutputForceMomentRecord>());
}

// Uses the flat array helper although these are results. The force and the run-up results go
// through per-channel and per-file helpers instead, which is why the force-and-moment results have
// no ArrayCh functions.
void WriteTTimeSeriesAnalysisResultsOutputForceMomentArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisResultsOutputForceMomentArray& records) {
  // Moving this to WritePerFileArray for the sake of symmetry would need another array type and
  // the matching change in the reader.
  WriteRecordArray(stream, CalcPerformed, records);
}

// Pairs with the flat writer above and so takes a single array of records, with no channel level
// inside it.
void ReadTTimeSeriesAnalysisResultsOutputForceMomentArray(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputForceMomentArray& records,
    double Version) {
  // The helper is the same one that reads the input arrays. Only the element type makes it read
  // output records here.
  ReadRecordArray(stream, records, Version);
}

// Saves the settings of one run-up and run-down analysis. The field names differ from the force
// settings, so the record has its own table and its own pair of functions.
void WriteTTimeSeriesAnalysisResultsInputRunUpDownRecord(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsInputRunUpDownRecord& record) {
  // The table lists FileCreated and FileLastModified through TIME. This function treats the record
  // as a whole and needs no special case for them.
  WriteRecordFields(stream, record, RecordFields<TTimeSeriesAnalysisResultsInputRunUpDownRecord>());
}

// Here too the version comes from the caller. It should be the one that belongs to the stream, not
// that of the running program, or an older layout cannot be recognised.
void ReadTTimeSeriesAnalysisResultsInputRunUpDownRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsInputRunUpDownRecord& record, double Version) {
  // Reader and writer ask for the table by the same type, and this keeps their lists equal without
  // any check at run time.
  ReadRecordFields(stream, record, Version,
                   RecordFields<TTimeSeriesAnalysisResultsInputRunUpDownRecord>());
}

// Saves the input records of the run-up analysis with the caller's flag. The results have their
// own function with a flag parameter of its own, so a caller should pass the same value to both.
void WriteTTimeSeriesAnalysisResultsInputRunUpDownArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisResultsInputRunUpDownArray& records) {
  // The helper is called directly and not the single-record writer in a loop. Anything that must
  // hold for arrays too belongs in the table or the helper.
  WriteRecordArray(stream, CalcPerformed, records);
}

// Loads the input array before or after the results just as it was saved; neither function looks
// for its place in the stream.
void ReadTTimeSeriesAnalysisResultsInputRunUpDownArray(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsInputRunUpDownArray& records, double Version) {
  // The array is handed over without being cleared here, so what becomes of earlier elements is up
  // to the helper.
  ReadRecordArray(stream, records, Version);
}

// Saves the run-up and run-down results of one record, including both line arrays, the fits and
// the statistics of both sides.
void WriteTTimeSeriesAnalysisResultsOutputRunUpDownRecord(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsOutputRunUpDownRecord& record) {
  // The order of entries in the table, with run-down first in some groups and run-up first in
  // others, does not matter to this function, as the reader is given the same table.
  WriteRecordFields(stream, record,
                    RecordFields<TTimeSeriesAnalysisResultsOutputRunUpDownRecord>());
}

// Loads one result record. SuccesfullTimeDomain and ErrorStrTimeDomain are among its fields and
// describe the saved analysis, not whether this read succeeded.
void ReadTTimeSeriesAnalysisResultsOutputRunUpDownRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputRunUpDownRecord& record,
    double Version) {
  // No field is checked or recalculated after the read; the values stay as ReadRecordFields left
  // them.
  ReadRecordFields(stream, record, Version,
                   RecordFields<TTimeSeriesAnalysisResultsOutputRunUpDownRecord>());
}

// Covers the channels of one file for the run-up results, in the same way as the ArrayCh writer
// for forces, and likewise without a CalcPerformed flag.
void WriteTTimeSeriesAnalysisResultsOutputRunUpDownArrayCh(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& records) {
  // The same helper serves the force results. A change to its layout affects both kinds of saved
  // results, and the readers with them.
  WritePerChannelArray(stream, records);
}

// Needs a stream that stands at a channel array. The per-file array is read by another helper and
// cannot be loaded by starting here.
void ReadTTimeSeriesAnalysisResultsOutputRunUpDownArrayCh(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& records,
    double Version) {
  // The version applies to every channel of the array alike.
  ReadPerChannelArray(stream, records, Version);
}

// Saves the run-up results of all files at once and takes the flag for the whole set, so a
// calculation performed for only some of the files cannot be expressed by it.
void WriteTTimeSeriesAnalysisResultsOutputRunUpDownArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisResultsOutputRunUpDownArray& files) {
  // This mirrors the per-file writer for forces, and the two should stay alike, since they differ
  // only in the element type.
  WritePerFileArray(stream, CalcPerformed, files);
}

// Loads the results of all files. The array parameter is the outer, per-file type, so the caller
// passes the whole set and not the channels of a single file.
void ReadTTimeSeriesAnalysisResultsOutputRunUpDownArray(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputRunUpDownArray& files, double Version) {
  // Input and result arrays are read by separate calls, and nothing here checks that both hold the
  // same number of files.
  ReadPerFileArray(stream, files, Version);
}
