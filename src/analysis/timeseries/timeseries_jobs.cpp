/*
 * Builds the input record that describes the analysis of one data file, and looks for an earlier
 * record whose results can be used again. There is a record type for elevations, forces, forces
 * with moments, and run-up/down; each is filled from the shared file fields, the options and the
 * model's inputs at index FileNo. The search passes a comparison for the record type to
 * FindReusableResults. These comparisons follow one pattern: a switch must be equal in both
 * records, and the values it governs count only when the new record uses them. A field added to a
 * record therefore also needs a decision in the matching comparison.
 */
#include "analysis/timeseries/timeseries_jobs.h"

#include "datafiles/file_utilities.h"
#include "numeric/band_pass.h"
#include "types/mode_codes.h"
#include "types/result_reuse.h"

namespace {

// Reads one entry of a per-file vector and gives the fallback for a negative index or one past the
// end. Inputs shorter than the file list are thus allowed: index 2 of a vector with two entries
// yields the fallback, by default the zero or empty value of the type.
template <class T>
T At(const std::vector<T>& v, std::int32_t i, T fallback = T{}) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)]
                                                          : fallback;
}

// Fields every input record shares (the shared rules of the record builders).
template <class Rec>
void FillSharedFields(const TTimeSeriesRunModel& Model, std::int32_t FileNo, Rec& r) {
  const auto& in = Model.Inputs;
  // A negative FileNo turns into a very large index here, so the size check below fails and P
  // stays null.
  const std::size_t f = static_cast<std::size_t>(FileNo);
  r.MarelogResultVersion = CurrentResultVersion;
  r.FileName = DataFileNameOf(Model, FileNo);
  const TDataFileTestParameters* P =
      f < in.FilesTestParameters.size() ? &in.FilesTestParameters[f] : nullptr;
  r.FormatDataFile = P ? P->FormatDataFile : std::string();
  TDateTime created = 0.0, access = 0.0, written = 0.0;
  // The times are read from disk when the record is built. If they cannot be read, both are set to
  // 0 so that the record does not keep undefined values.
  if (GetFileDateTimes(r.FileName, created, access, written)) {
    r.FileCreated = created;
    r.FileLastModified = written;
  } else {
    r.FileCreated = r.FileLastModified = 0.0;
  }
  // FindEqual takes a negative size as a file that cannot be read and then reuses nothing.
  r.FileSize = GetFileSizeByName(r.FileName);
  // For this format the user's choice is replaced by 0, so changing the choice does not make two
  // records of such a file unequal.
  r.KVXFormat = r.FormatDataFile == "BinaerGWK16BitMarelog" ? 0 : Model.Choices.KVXFormat;
  r.HeadLineNo = At(in.HeadLineNo, FileNo);
  r.PointsToSkipStart = At(in.PointsToSkipStart, FileNo);
  r.PointsToSkipEnd = At(in.PointsToSkipEnd, FileNo);
  r.LengthScale = At(in.LengthScale, FileNo);
  r.SampleFreq = At(in.SampleFreq, FileNo);
  // Without a header for this file the channel list stays as the record's constructor left it, and
  // the format above is empty.
  if (P) r.Channel = P->Channel;
  r.OffsetAdjustment = Model.Choices.OffsetAdjustment;
}

// The band-pass settings of a record: its two switches of the filter's use and its options.
struct TBandPass {
  bool Allow, OnlyPeriod;
  TBandPassOptions Options;
};
// Among the overloads here, only the elevation one takes OnlyPeriod from its record. The force and
// run-up/down versions pass false, so comparing that switch never separates two of their records.
TBandPass BandPassOf(const TTimeSeriesAnalysisResultsInputWaveElevationRecord& r) {
  return {r.BandpassAllowPointsToBeSkippedElevation, r.BandpassOnlyForPeriodCalcElevation,
          BandPassOptionsOf(r, kElevationBandPassFields)};
}
template <class ForceRec>
TBandPass BandPassOfForces(const ForceRec& r) {
  return {r.BandpassAllowPointsToBeSkippedForces, false,
          BandPassOptionsOf(r, kForcesBandPassFields<ForceRec>)};
}
TBandPass BandPassOf(const TTimeSeriesAnalysisResultsInputRunUpDownRecord& r) {
  return {r.BandpassAllowPointsToBeSkippedRunUpDown, false,
          BandPassOptionsOf(r, kRunUpDownBandPassFields)};
}

// Rule B: the switches equal, then the values that NewRec's switches use.
bool BandPassEqual(const TBandPass& o, const TBandPass& n) {
  // The old settings go first and the new ones second; keep this order, since the reuse rule is
  // stated in terms of the new record's switches.
  return o.Allow == n.Allow && o.OnlyPeriod == n.OnlyPeriod &&
         BandPassResultsReusable(o.Options, n.Options);
}

// A value compared only when its automatic flag is off.
bool AutoEqual(bool oAuto, bool nAuto, std::int32_t oValue, std::int32_t nValue) {
  // With both flags on, the values 5 and 9 count as equal because neither is used. With both off
  // they differ, and one flag on against one off is unequal even when the values match.
  return oAuto == nAuto && (nAuto || oValue == nValue);
}

// The file and channel settings the three load lists share.
template <class Rec>
bool SharedFileSettingsEqual(const Rec& o, const Rec& n) {
  // File name, times and size are not compared here, only the settings that decide how the file is
  // read. Offset values are left to the callers, because they matter for one kind of adjustment
  // only.
  return o.FormatDataFile == n.FormatDataFile && o.KVXFormat == n.KVXFormat &&
         o.HeadLineNo == n.HeadLineNo && o.PointsToSkipStart == n.PointsToSkipStart &&
         o.PointsToSkipEnd == n.PointsToSkipEnd && CompareChannelArray(o.Channel, n.Channel) &&
         o.LengthScale == n.LengthScale && o.SampleFreq == n.SampleFreq &&
         o.OffsetAdjustment == n.OffsetAdjustment;
}

// Peak filter constants and the dynamic amplification correction of forces.
template <class Rec>
bool ForceAnalysisEqual(const Rec& o, const Rec& n) {
  // The switch itself is compared first. After that both records agree on it, so testing the new
  // record's switch alone is enough to decide whether the frequency counts. The blocks below rely
  // on the same order.
  if (o.EnableDownSampling != n.EnableDownSampling) return false;
  if (n.EnableDownSampling && o.DownSamplingFrequency != n.DownSamplingFrequency) return false;
  if (o.DoBandPassFiltForces != n.DoBandPassFiltForces) return false;
  if (n.DoBandPassFiltForces && !BandPassEqual(BandPassOfForces(o), BandPassOfForces(n)))
    return false;
  if (!AutoEqual(o.AutomaticMinForceFilterConst, n.AutomaticMinForceFilterConst,
                 o.MinForceFilterConst, n.MinForceFilterConst) ||
      !AutoEqual(o.AutomaticMaxForceFilterConst, n.AutomaticMaxForceFilterConst,
                 o.MaxForceFilterConst, n.MaxForceFilterConst))
    return false;
  if (o.DynamicalAmpCorrection != n.DynamicalAmpCorrection) return false;
  // With the correction off, differences in eigenfrequency, damping ratio and filter settings are
  // ignored. This matters because the force record carries the first two even when the correction
  // is not used.
  if (n.DynamicalAmpCorrection) {
    if (!AutoEqual(o.ForceDynAmpCorAutomaticFilterLength, n.ForceDynAmpCorAutomaticFilterLength,
                   o.ForceDynAmpCorFilterLength, n.ForceDynAmpCorFilterLength))
      return false;
    if (o.ForceDynAmpCorFilterTaperFilter != n.ForceDynAmpCorFilterTaperFilter) return false;
    // The taper width has a switch of its own inside the correction, so it counts only when both
    // the correction and the taper are on.
    if (n.ForceDynAmpCorFilterTaperFilter &&
        o.ForceDynAmpCorFilterTaperWidth != n.ForceDynAmpCorFilterTaperWidth)
      return false;
    if (o.EigenFreq != n.EigenFreq || o.DampingRatio != n.DampingRatio ||
        o.ForceDynAmpCorFilterCutOffFactor != n.ForceDynAmpCorFilterCutOffFactor)
      return false;
  }
  return true;
}

bool ElevationSettingsEqual(const TTimeSeriesAnalysisResultsInputWaveElevationRecord& o,
                            const TTimeSeriesAnalysisResultsInputWaveElevationRecord& n) {
  // These values count whatever the analysis switches say, so one difference is enough to reject
  // the old record. The mode switches compared here also let the later conditions look at the new
  // record alone.
  if (o.DataType != n.DataType || o.WaveType != n.WaveType ||
      o.DoBandPassFiltElevation != n.DoBandPassFiltElevation ||
      o.DoFreqDomainAnalysisElevation != n.DoFreqDomainAnalysisElevation ||
      o.DoTimeDomainAnalysisElevation != n.DoTimeDomainAnalysisElevation ||
      o.FormatDataFile != n.FormatDataFile || o.KVXFormat != n.KVXFormat ||
      o.HeadLineNo != n.HeadLineNo || o.PointsToSkipStart != n.PointsToSkipStart ||
      o.PointsToSkipEnd != n.PointsToSkipEnd || o.EnableDownSampling != n.EnableDownSampling ||
      !CompareChannelArray(o.Channel, n.Channel) || o.LengthScale != n.LengthScale ||
      o.SampleFreq != n.SampleFreq || o.Density != n.Density || o.WaterDepth != n.WaterDepth ||
      o.ElevationPressure != n.ElevationPressure || o.Gauge1ChannelNo != n.Gauge1ChannelNo ||
      o.Gauge1CalibFunction != n.Gauge1CalibFunction || o.OffsetAdjustment != n.OffsetAdjustment ||
      o.RegularWavePeriod1 != n.RegularWavePeriod1)
    return false;
  if (n.EnableDownSampling && o.DownSamplingFrequency != n.DownSamplingFrequency) return false;
  // The offset values take part only for adjustment mode 2. The modes are already known to be
  // equal, so in other modes two records with different offsets can still match.
  if (n.OffsetAdjustment == 2 && o.Offset != n.Offset) return false;
  // The second wave period counts only for bichromatic waves measured as elevation. The first
  // period was compared above for all wave types.
  if (DataTypeOf(n.DataType) == TDataType::Elevation &&
      WaveTypeOf(n.WaveType) == TWaveType::Bichromatic &&
      o.RegularWavePeriod2 != n.RegularWavePeriod2)
    return false;
  // The cut-off settings of the pressure conversion and the automatic depth flag matter only when
  // elevations are derived from pressure.
  if (DataTypeOf(n.DataType) == TDataType::ElevationFromPressure &&
      (o.AutomaticWaterDepth != n.AutomaticWaterDepth ||
       o.PresConvCutOffHValue != n.PresConvCutOffHValue ||
       o.DoPresConvCutOff != n.DoPresConvCutOff))
    return false;
  if (n.DoBandPassFiltElevation && !BandPassEqual(BandPassOf(o), BandPassOf(n))) return false;
  if (n.DoFreqDomainAnalysisElevation) {
    // Overlap and taper width count for each frequency domain analysis, while the block size
    // counts only when it is not chosen automatically. Block sizes 512 and 1024 are therefore no
    // difference as long as both records have the automatic flag set.
    if (o.AutomaticDataNoInFFTBlock != n.AutomaticDataNoInFFTBlock || o.Overlap != n.Overlap ||
        o.TaperWidth != n.TaperWidth)
      return false;
    if (!n.AutomaticDataNoInFFTBlock && o.DataNoInFFTBlock != n.DataNoInFFTBlock) return false;
  }
  // Each of the three lengths has its own automatic flag. All of them are skipped when the new
  // record does no time domain analysis.
  if (n.DoTimeDomainAnalysisElevation &&
      (!AutoEqual(o.AutomaticFilterConstElevation, n.AutomaticFilterConstElevation,
                  o.FilterConstElevation, n.FilterConstElevation) ||
       !AutoEqual(o.AutomaticGFWindowSize, n.AutomaticGFWindowSize, o.GFWindowSize,
                  n.GFWindowSize) ||
       !AutoEqual(o.AutomaticHilbertFilterLength, n.AutomaticHilbertFilterLength,
                  o.HilbertFilterLength, n.HilbertFilterLength)))
    return false;
  // The order is compared for every wave type other than irregular, so bichromatic waves are
  // included.
  if (WaveTypeOf(n.WaveType) != TWaveType::Irregular &&
      o.RegularAnalysisOrder != n.RegularAnalysisOrder)
    return false;
  return true;
}

bool ForceSettingsEqual(const TTimeSeriesAnalysisResultsInputForceRecord& o,
                        const TTimeSeriesAnalysisResultsInputForceRecord& n) {
  if (o.ThresholdForceScaleType != n.ThresholdForceScaleType) return false;
  // At scale type 0 the thresholds are ignored, so records with different threshold rows can
  // match. Above 0 both rows must be equal.
  if (n.ThresholdForceScaleType > 0 &&
      (o.MinForceThreshold != n.MinForceThreshold || o.MaxForceThreshold != n.MaxForceThreshold))
    return false;
  if (!SharedFileSettingsEqual(o, n) || o.Gauge1ChannelNo != n.Gauge1ChannelNo ||
      o.Gauge1CalibFunction != n.Gauge1CalibFunction)
    return false;
  if (n.OffsetAdjustment == 2 && o.Offset != n.Offset) return false;
  return ForceAnalysisEqual(o, n);
}

bool ForceMomentSettingsEqual(const TTimeSeriesAnalysisResultsInputForceMomentRecord& o,
                              const TTimeSeriesAnalysisResultsInputForceMomentRecord& n) {
  // Forces and moments have separate scale types, and each one decides only whether its own pair
  // of thresholds is compared.
  if (o.ThresholdForceScaleType != n.ThresholdForceScaleType ||
      o.ThresholdMomentScaleType != n.ThresholdMomentScaleType)
    return false;
  if (n.ThresholdForceScaleType > 0 &&
      (o.MinForceThresholdForcesAndMoments != n.MinForceThresholdForcesAndMoments ||
       o.MaxForceThresholdForcesAndMoments != n.MaxForceThresholdForcesAndMoments))
    return false;
  if (n.ThresholdMomentScaleType > 0 &&
      (o.MinMomentThresholdForcesAndMoments != n.MinMomentThresholdForcesAndMoments ||
       o.MaxMomentThresholdForcesAndMoments != n.MaxMomentThresholdForcesAndMoments))
    return false;
  if (!SharedFileSettingsEqual(o, n) ||
      o.Gauge1ChannelNoForcesAndMoments != n.Gauge1ChannelNoForcesAndMoments ||
      o.Gauge2ChannelNoForcesAndMoments != n.Gauge2ChannelNoForcesAndMoments ||
      o.Gauge1CalibFunctionForcesAndMoments != n.Gauge1CalibFunctionForcesAndMoments ||
      o.Gauge2CalibFunctionForcesAndMoments != n.Gauge2CalibFunctionForcesAndMoments)
    return false;
  if (n.OffsetAdjustment == 2 && (o.Offset1ForcesAndMoments != n.Offset1ForcesAndMoments ||
                                  o.Offset2ForcesAndMoments != n.Offset2ForcesAndMoments))
    return false;
  // The gauge positions, the position of the results and the moment direction have no switch, so
  // they are compared in every case.
  if (o.Pos1 != n.Pos1 || o.Pos2 != n.Pos2 || o.PosResults != n.PosResults ||
      o.MomentPosDirection != n.MomentPosDirection)
    return false;
  return ForceAnalysisEqual(o, n);
}

bool RunUpDownSettingsEqual(const TTimeSeriesAnalysisResultsInputRunUpDownRecord& o,
                            const TTimeSeriesAnalysisResultsInputRunUpDownRecord& n) {
  // Unlike the force comparisons, this one checks the filter and down-sampling switches itself,
  // because ForceAnalysisEqual reads fields of the force records.
  if (o.DoBandPassFiltRunUpDown != n.DoBandPassFiltRunUpDown || !SharedFileSettingsEqual(o, n) ||
      o.EnableDownSampling != n.EnableDownSampling || o.Gauge1ChannelNo != n.Gauge1ChannelNo ||
      o.Gauge1CalibFunction != n.Gauge1CalibFunction)
    return false;
  if (n.EnableDownSampling && o.DownSamplingFrequency != n.DownSamplingFrequency) return false;
  if (n.OffsetAdjustment == 2 && o.Offset != n.Offset) return false;
  if (n.DoBandPassFiltRunUpDown && !BandPassEqual(BandPassOf(o), BandPassOf(n))) return false;
  return AutoEqual(o.AutomaticFilterConstRunUpDown, n.AutomaticFilterConstRunUpDown,
                   o.FilterConstRunUpDown, n.FilterConstRunUpDown);
}

// Common entry of the four searches. It returns -1 without calling the comparison when there are
// no old records or the new file has a negative size; otherwise the result of FindReusableResults
// is passed on.
template <class Rec, class Equal>
std::int32_t FindEqual(const Rec& NewRec, const std::vector<Rec>& OldArray, Equal equal) {
  if (OldArray.empty() || NewRec.FileSize < 0) return -1;  // a file that cannot be read now
  return FindReusableResults(OldArray, NewRec, CurrentResultVersion, equal);
}

// The counterpart of At for inputs that hold a row of values per file. It returns a copy, and an
// empty row when the file has none, so callers need no check of their own.
template <class T>
std::vector<T> RowOf(const std::vector<std::vector<T>>& m, std::int32_t FileNo) {
  return FileNo >= 0 && static_cast<std::size_t>(FileNo) < m.size()
             ? m[static_cast<std::size_t>(FileNo)]
             : std::vector<T>{};
}

}  // namespace

// A positive reference depth takes precedence over the depth in the test parameters. With a
// reference of 0 and a test depth of 0.8 the result is 0.8; with a reference of 1.2 it is 1.2.
double ReferenceWaterDepth(const TDataFileTestParameters& P) {
  return P.WaterDepthRef > 0.0 ? P.WaterDepthRef : P.TestSpecPar.WaterDepth;
}

// Stores a separate parameter set for each selected channel whose depth differs from the file's
// reference. The index is the position in the selection, not the channel number. With reference
// 0.8, channels 2 and 4 and depths 0.8 and 1.0, position 0 is passed over and position 1 gets a
// set with depth 1.0.
void ApplyWaterDepthOverrides(TDataFileTestParameters& P, const TDynamicVectorInteger& Channels,
                              const TDynamicVector& WaterDepth) {
  const double ref = ReferenceWaterDepth(P);
  for (std::size_t i = 0; i < Channels.size(); ++i) {
    if (i >= WaterDepth.size()) break;  // no depth for this position: no override
    if (WaterDepth[i] == ref) continue;
    // The array only grows, so sets already stored for other positions are kept. Positions skipped
    // over by the resize hold an empty set.
    if (P.ChannelSpecParOverride.size() < i + 1) P.ChannelSpecParOverride.resize(i + 1);
    TSpecParametersArray one(1);
    CopySpecParameters(P.TestSpecPar, one[0]);
    // The depth must be set after the copy, which would otherwise overwrite it with the depth of
    // the test parameters. The other parameters stay those of the file.
    one[0].WaterDepth = WaterDepth[i];
    P.ChannelSpecParOverride[i] = std::move(one);
  }
}

// Takes the filter settings from the option defaults. The switches that turn the filter, the two
// analyses and down-sampling on are not set here but in MakeInputRecordElevation, whereas the
// force and run-up/down versions set their filter and down-sampling switches themselves.
void FillElevationFilterOptions(const TTimeSeriesOptions& o,
                                TTimeSeriesAnalysisResultsInputWaveElevationRecord& r) {
  r.PresConvCutOffHValue = o.PresConvCutOffHValueDefault;
  r.DoPresConvCutOff = o.DoPresConvCutOffDefault;
  r.BandpassAllowPointsToBeSkippedElevation = o.BandpassAllowPointsToBeSkippedElevationDefault;
  r.BandpassOnlyForPeriodCalcElevation = o.BandpassOnlyForPeriodCalcElevationDefault;
  // The record and the options name their band-pass fields differently, so each side is passed
  // with its own field table. The target comes first.
  CopyBandPassFields(r, kElevationBandPassFields, o, kElevationDefaultBandPassFields);
  r.AutomaticDataNoInFFTBlock = o.AutomaticDataNoInFFTBlockDefault;
  r.DataNoInFFTBlock = o.DataNoInFFTBlockDefault;
  r.Overlap = o.OverlapDefault;
  r.TaperWidth = o.TaperWidthDefault;
  r.AutomaticFilterConstElevation = o.AutomaticFilterConstElevationDefault;
  r.AutomaticGFWindowSize = o.AutomaticGFWindowSizeDefault;
  r.AutomaticHilbertFilterLength = o.AutomaticHilbertFilterLengthDefault;
  r.FilterConstElevation = o.FilterConstElevationDefault;
  r.GFWindowSize = o.GFWindowSizeDefault;
  r.HilbertFilterLength = o.HilbertFilterLengthDefault;
}

namespace {
// One body serves both force records because they use the same names for these fields. A setting
// added here must exist in both record types.
template <class Rec>
void ForceFilterOptions(const TTimeSeriesOptions& o, Rec& r) {
  r.ForceDynAmpCorFilterLength = o.ForceDynAmpCorFilterLengthDefault;
  r.MinForceFilterConst = o.MinForceFilterConstDefault;
  r.MaxForceFilterConst = o.MaxForceFilterConstDefault;
  r.DoBandPassFiltForces = o.DoBandPassFiltForcesDefault;
  r.EnableDownSampling = o.EnableDownSamplingForcesDefault;
  r.DownSamplingFrequency = o.DownSamplingFrequencyForcesDefault;
  r.BandpassAllowPointsToBeSkippedForces = o.BandpassAllowPointsToBeSkippedForcesDefault;
  CopyBandPassFields(r, kForcesBandPassFields<Rec>, o, kForcesDefaultBandPassFields);
  r.AutomaticMinForceFilterConst = o.AutomaticMinForceFilterConstDefault;
  r.AutomaticMaxForceFilterConst = o.AutomaticMaxForceFilterConstDefault;
  r.ForceDynAmpCorAutomaticFilterLength = o.ForceDynAmpCorAutomaticFilterLengthDefault;
  r.ForceDynAmpCorFilterTaperFilter = o.ForceDynAmpCorFilterTaperFilterDefault;
  r.ForceDynAmpCorFilterTaperWidth = o.ForceDynAmpCorFilterTaperWidthDefault;
  r.ForceDynAmpCorFilterCutOffFactor = o.ForceDynAmpCorFilterCutOffFactorDefault;
}
}  // namespace

// This overload and the next make the template available outside this source file for the two
// force record types.
void FillForceFilterOptions(const TTimeSeriesOptions& o,
                            TTimeSeriesAnalysisResultsInputForceRecord& r) {
  ForceFilterOptions(o, r);
}
void FillForceFilterOptions(const TTimeSeriesOptions& o,
                            TTimeSeriesAnalysisResultsInputForceMomentRecord& r) {
  ForceFilterOptions(o, r);
}

// Takes the model by non-const reference because, besides returning the record, it writes depth
// overrides into the header of the file. The other three builders leave the model unchanged.
TTimeSeriesAnalysisResultsInputWaveElevationRecord MakeInputRecordElevation(
    TTimeSeriesRunModel& Model, std::int32_t FileNo) {
  const auto& o = Model.Options;
  const auto& c = Model.Choices;
  auto& in = Model.Inputs;
  TTimeSeriesAnalysisResultsInputWaveElevationRecord r;
  FillSharedFields(Model, FileNo, r);
  r.DataType = c.DataType;
  r.WaveType = c.WaveType;
  r.DoBandPassFiltElevation = o.DoBandPassFiltElevationDefault;
  r.DoFreqDomainAnalysisElevation = o.DoFreqDomainAnalysisElevationDefault;
  r.DoTimeDomainAnalysisElevation = o.DoTimeDomainAnalysisElevationDefault;
  r.EnableDownSampling = o.EnableDownSamplingElevationsDefault;
  r.DownSamplingFrequency = o.DownSamplingFrequencyElevationsDefault;
  r.Density = o.DensityDefault;
  // Depths, pressures, slopes, channels, calibrations and offsets are rows with their own length
  // per file, while the wave periods are one number per file and fall back to 0.
  r.WaterDepth = RowOf(in.WaterDepth, FileNo);
  r.ElevationPressure = RowOf(in.ElevationPressure, FileNo);
  r.SeaBedSlope = RowOf(in.SeaBedSlope, FileNo);
  r.RegularWavePeriod1 = At(in.WavePeriod1, FileNo, 0.0);
  r.RegularWavePeriod2 = At(in.WavePeriod2, FileNo, 0.0);
  r.Gauge1ChannelNo = RowOf(in.Gauge1ChannelNo, FileNo);
  r.Gauge1CalibFunction = RowOf(in.Gauge1CalibFunction, FileNo);
  r.Offset = RowOf(in.Offset, FileNo);
  r.AutomaticWaterDepth = c.AutomaticWaterDepth;
  FillElevationFilterOptions(o, r);
  r.RegularAnalysisOrder = o.RegularAnalysisOrderDefault;
  r.RegularUOrQ_Zero = o.RegularUOrQ_ZeroDefault;
  // This step comes last because it reads the channel and depth rows just stored in the record. It
  // is skipped when FileNo has no header, so a record can still be built without one.
  const std::size_t f = static_cast<std::size_t>(FileNo);
  if (f < in.FilesTestParameters.size())
    ApplyWaterDepthOverrides(in.FilesTestParameters[f], r.Gauge1ChannelNo, r.WaterDepth);
  return r;
}

namespace {
// The threshold type and the amplification correction come from the choices of this run, not from
// the option defaults. Call it before reading DynamicalAmpCorrection from the record.
template <class Rec>
void FillForceOptions(const TTimeSeriesRunModel& Model, Rec& r) {
  FillForceFilterOptions(Model.Options, r);
  r.ThresholdForceScaleType = Model.Choices.ThresholdForce;
  r.DynamicalAmpCorrection = Model.Choices.DynamicalAmpCorrection;
}
}  // namespace

// Channels, calibrations, offsets and thresholds are copied as whole rows, so one record covers
// all selected channels of the file.
TTimeSeriesAnalysisResultsInputForceRecord MakeInputRecordForce(const TTimeSeriesRunModel& Model,
                                                                std::int32_t FileNo) {
  const auto& in = Model.Inputs;
  TTimeSeriesAnalysisResultsInputForceRecord r;
  FillSharedFields(Model, FileNo, r);
  FillForceOptions(Model, r);
  r.Gauge1ChannelNo = RowOf(in.Gauge1ChannelNo, FileNo);
  r.Gauge1CalibFunction = RowOf(in.Gauge1CalibFunction, FileNo);
  r.Offset = RowOf(in.Offset, FileNo);
  r.MinForceThreshold = RowOf(in.MinForceThreshold, FileNo);
  r.MaxForceThreshold = RowOf(in.MaxForceThreshold, FileNo);
  // Both values are stored even with the correction off; ForceAnalysisEqual then leaves them out
  // of the comparison.
  r.EigenFreq = At(in.EigenFreq, FileNo, 0.0);
  r.DampingRatio = At(in.DampingRatio, FileNo, 0.0);
  return r;
}

// Here a file has one value for each gauge and threshold, read with At, instead of the rows that
// the plain force record holds.
TTimeSeriesAnalysisResultsInputForceMomentRecord MakeInputRecordForceMoment(
    const TTimeSeriesRunModel& Model, std::int32_t FileNo) {
  const auto& in = Model.Inputs;
  const auto& c = Model.Choices;
  TTimeSeriesAnalysisResultsInputForceMomentRecord r;
  FillSharedFields(Model, FileNo, r);
  FillForceOptions(Model, r);
  r.ThresholdMomentScaleType = c.ThresholdMoments;
  r.Gauge1ChannelNoForcesAndMoments = At(in.Gauge1ChannelNoForcesAndMoments, FileNo);
  r.Gauge2ChannelNoForcesAndMoments = At(in.Gauge2ChannelNoForcesAndMoments, FileNo);
  r.Gauge1CalibFunctionForcesAndMoments = At(in.Gauge1CalibFunctionForcesAndMoments, FileNo);
  r.Gauge2CalibFunctionForcesAndMoments = At(in.Gauge2CalibFunctionForcesAndMoments, FileNo);
  r.Offset1ForcesAndMoments = At(in.Offset1ForcesAndMoments, FileNo, 0.0);
  r.Offset2ForcesAndMoments = At(in.Offset2ForcesAndMoments, FileNo, 0.0);
  // The switch was set by FillForceOptions above, so that call must stay ahead of this test. With
  // the correction off, both fields keep the values the record was constructed with.
  if (r.DynamicalAmpCorrection) {
    r.EigenFreq = At(in.EigenFreq, FileNo, 0.0);
    r.DampingRatio = At(in.DampingRatio, FileNo, 0.0);
  }
  // The positions and the moment direction are choices for the whole run, so the records of all
  // its files get the same ones.
  r.Pos1 = c.Pos1;
  r.Pos2 = c.Pos2;
  r.PosResults = c.PosResults;
  r.MomentPosDirection = c.MomentPosDirection;
  r.MinForceThresholdForcesAndMoments = At(in.MinForceThresholdForcesAndMoments, FileNo, 0.0);
  r.MaxForceThresholdForcesAndMoments = At(in.MaxForceThresholdForcesAndMoments, FileNo, 0.0);
  r.MinMomentThresholdForcesAndMoments = At(in.MinMomentThresholdForcesAndMoments, FileNo, 0.0);
  r.MaxMomentThresholdForcesAndMoments = At(in.MaxMomentThresholdForcesAndMoments, FileNo, 0.0);
  return r;
}

// Sets the filter switch and the down-sampling fields together with the filter constants, so the
// builder below has only the file fields and the rows left to add.
void FillRunUpDownFilterOptions(const TTimeSeriesOptions& o,
                                TTimeSeriesAnalysisResultsInputRunUpDownRecord& r) {
  r.FilterConstRunUpDown = o.FilterConstRunUpDownDefault;
  r.DoBandPassFiltRunUpDown = o.DoBandPassFiltRunUpDownDefault;
  r.AutomaticFilterConstRunUpDown = o.AutomaticFilterConstRunUpDownDefault;
  r.EnableDownSampling = o.EnableDownSamplingRunUpDefault;
  r.DownSamplingFrequency = o.DownSamplingFrequencyRunUpDefault;
  r.BandpassAllowPointsToBeSkippedRunUpDown = o.BandpassAllowPointsToBeSkippedRunUpDownDefault;
  CopyBandPassFields(r, kRunUpDownBandPassFields, o, kRunUpDownDefaultBandPassFields);
}

// Has no thresholds or amplification correction: besides the shared fields and filter options the
// record needs only channels, calibrations and offsets.
TTimeSeriesAnalysisResultsInputRunUpDownRecord MakeInputRecordRunUpDown(
    const TTimeSeriesRunModel& Model, std::int32_t FileNo) {
  const auto& in = Model.Inputs;
  TTimeSeriesAnalysisResultsInputRunUpDownRecord r;
  FillSharedFields(Model, FileNo, r);
  FillRunUpDownFilterOptions(Model.Options, r);
  r.Gauge1ChannelNo = RowOf(in.Gauge1ChannelNo, FileNo);
  r.Gauge1CalibFunction = RowOf(in.Gauge1CalibFunction, FileNo);
  r.Offset = RowOf(in.Offset, FileNo);
  return r;
}

std::int32_t FindEqualOldInputElevation(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& NewRec,
    const TTimeSeriesAnalysisResultsInputWaveElevationArray& OldArray) {
  // The empty case must be handled before the next line, which reads the first old record.
  if (OldArray.empty()) return -1;
  // Only the first old record is looked at, which takes all records of the array to share one data
  // type and wave type. If they differ from the new record, the search ends without comparing the
  // others.
  if (OldArray[0].DataType != NewRec.DataType || OldArray[0].WaveType != NewRec.WaveType) return -1;
  return FindEqual(NewRec, OldArray, ElevationSettingsEqual);
}
// The force and run-up/down searches need no check of data or wave type first; their comparison
// function alone decides whether the settings match.
std::int32_t FindEqualOldInputForce(const TTimeSeriesAnalysisResultsInputForceRecord& NewRec,
                                    const TTimeSeriesAnalysisResultsInputForceArray& OldArray) {
  return FindEqual(NewRec, OldArray, ForceSettingsEqual);
}
std::int32_t FindEqualOldInputForceMoment(
    const TTimeSeriesAnalysisResultsInputForceMomentRecord& NewRec,
    const TTimeSeriesAnalysisResultsInputForceMomentArray& OldArray) {
  return FindEqual(NewRec, OldArray, ForceMomentSettingsEqual);
}
std::int32_t FindEqualOldInputRunUpDown(
    const TTimeSeriesAnalysisResultsInputRunUpDownRecord& NewRec,
    const TTimeSeriesAnalysisResultsInputRunUpDownArray& OldArray) {
  return FindEqual(NewRec, OldArray, RunUpDownSettingsEqual);
}
