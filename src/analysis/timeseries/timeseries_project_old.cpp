/*
 * Two readers turn the text of old time series projects into a TTimeSeriesProject, one for
 * versions above 2.55 up to 3.2 and one for 2.55 and below. Both take values strictly in stored
 * order and let the version number decide which are present, so a read added, dropped or moved
 * shifts everything after it. Settings go straight into the project, while old result lists wait
 * in a TOldWork. When results are shown, the rebuild matches stored table rows to files and
 * channels and fills the output records, then the input records. Malformed data ends in an
 * EFileFormatError, with the project already partly filled.
 */
#include "analysis/timeseries/timeseries_project_old.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>

#include "analysis/shared/old_project_text.h"
#include "analysis/shared/old_result_table.h"
#include "analysis/timeseries/timeseries_jobs.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/project_section_reader.h"
#include "types/rounding.h"
#include "types/shared_record_streams.h"
#include "types/text_project.h"

namespace {

// Being noreturn lets callers use this as a final branch: Entry, for example, can index its list
// right after the check. The readers write into the project as they go, so nothing is rolled back
// when this throws.
[[noreturn]] void Fail(const std::string& what) {
  throw EFileFormatError("Error in file format: " + what);
}

// Bounds-checked access for the rebuild. With two entries, i = 2 throws, and so does i = 0 on an
// empty list. The result is a reference into v, so it is valid only while v is not resized.
template <typename T>
const T& Entry(const std::vector<T>& v, std::size_t i, const char* what) {
  if (i >= v.size()) Fail(std::string("list ") + what + " without the entry the rebuild takes");
  return v[i];
}

// The length must match exactly, so a longer list is refused as well as a shorter one. n must not
// be negative, because the cast would turn it into a huge size; both readers refuse a negative
// file count before they get here.
template <typename T>
void PerFile(const std::vector<T>& v, std::int32_t n, const char* what) {
  if (v.size() != static_cast<std::size_t>(n))
    Fail(std::string("list ") + what + " without one entry per file");
}

// Both types use the same elevation records and the same rebuild branch. They differ in their
// tables: the rows of the pressure type have their values one cell later, see the offset a in
// RebuildOutputRecords.
bool IsElevation(std::int32_t type) {
  return type == kDataTypeElevation || type == kDataTypeElevationFromPressure;
}

// Lists an old section holds only until the records are rebuilt.
struct TOldWork {
  TDynamicVectorString StoredNames;  // data file names as stored
  TDynamicVectorString Format, ExtendedFormat;
  TDynamicVectorBoolean FirstColumnTime;
  ChannelArrayFiles Channels;
  TDynamicVectorInteger TotalChanNo;
  // Per calculation (per file for data type 3).
  TDynamicVector CutOffLow, CutOffTop;
  // A calculation is one channel of one file, numbered through all files in file and channel
  // order. Entry k in each of these lists belongs to the same calculation, so the lists can't be
  // reordered or filtered separately.
  TDynamicVectorInteger FilterConstElevation, Hilbert, GFWindow, ForceDynAmp, MinForceConst,
      MaxForceConst, RunUpConst, SubSeries, FFTBlock;
  TDynamicVectorInteger RelFreq, RelTime, RelMoments;
  TDynamicMatrix Spectra;
  TDynamic3DMatrix WaveDistribution, RunDown, RunUp, MinForce, MaxForce, MinMoment, MaxMoment;
  TDynamicMatrixSingle Eta, GF, ForceSeries, MomentSeries;
  // The outer index is the kind of parameter and the inner index the calculation, so Fits[a][k] is
  // parameter a of calculation k. FitTargets defines which record field belongs to each a.
  std::vector<TDynamicVector> Fits;            // 30 arrays, from 2.91
  std::vector<TDynamicVectorBoolean> FitErrs;  // 12 arrays, from 2.911
  // FreqBlock and TimeBlock tell the rebuild whether the block was present in the section. Without
  // them it would look for rows in a table that was not read from this project.
  bool FreqBlock = false, TimeBlock = false, MomentBlock = false;
};

// ---- stored tables ----------------------------------------------------------------------------

// The rows of a table by (file caption, channel text) and by caption alone; the last row of a key
// wins. Built once per table, so the rebuild stays linear in the number of rows.
class TRowIndex {
 public:
  // The maps hold pointers into t.Rows, so the table must outlive the index and its rows must not
  // be added, removed or moved meanwhile. A row without cells has no channel text and can be found
  // by caption alone.
  explicit TRowIndex(const TResultTable& t) {
    for (const TResultRow& r : t.Rows) {
      byFile_[r.Caption] = &r;
      if (!r.Cells.empty()) byChannel_[{r.Caption, r.Cells[0]}] = &r;
    }
  }
  // The row of file caption and (unless channelNo is null) channel, or null.
  const TResultRow* Find(const std::string& caption, const std::int32_t* channelNo) const {
    if (!channelNo) {
      const auto it = byFile_.find(caption);
      return it == byFile_.end() ? nullptr : it->second;
    }
    // The channel is compared as text with the first cell of the row: channel 3 of file F is
    // looked up as the pair (F, "3"). A cell that writes the same number in another way does not
    // match.
    const auto it = byChannel_.find({caption, IntToStr(*channelNo)});
    return it == byChannel_.end() ? nullptr : it->second;
  }

 private:
  std::map<std::string, const TResultRow*> byFile_;
  std::map<std::pair<std::string, std::string>, const TResultRow*> byChannel_;
};

// Parses the cells of one row into fields. "ERR" fails the domain and leaves 0, "??" is no value;
// a cell beyond the row or another text that is no number is a format error.
struct TCellTaker {
  // The row is held by reference and must outlive the taker. The ok flag only goes from true to
  // false, so after many reads it tells whether one of the cells was "ERR".
  const TResultRow& row;
  bool ok = true;
  // k counts the cells after the caption, which is kept apart in the row. In tables with a channel
  // column, cell 0 is therefore the channel and the values start at cell 1 or later.
  const std::string& Cell(std::size_t k) const {
    if (k >= row.Cells.size()) Fail("result row with fewer cells than its columns need");
    return row.Cells[k];
  }
  void Real(std::size_t k, double& field) {
    const std::string& t = Cell(k);
    if (t == "ERR") {
      ok = false;
      return;
    }
    if (t == "??") return;
    const auto d = TryStrToFloat(t);
    // The finite check also refuses texts that parse to infinity or to no number, so such values
    // can't get into the records.
    if (!d || !std::isfinite(*d)) Fail("result cell '" + t + "' is no number");
    field = *d;
  }
  void Int(std::size_t k, std::int32_t& field) {
    const std::string& t = Cell(k);
    if (t == "ERR") {
      ok = false;
      return;
    }
    if (t == "??") return;
    const auto i = TryStrToInt(t);
    if (!i) Fail("result cell '" + t + "' is no integer");
    field = *i;
  }
};

// Each value becomes a row of its own: 1, 2, 3 gives {1}, {2}, {3}. ReadLines uses this to bring
// the older one-value-per-point layout into the shape of the newer three-level arrays.
TDynamicMatrix Column(const TDynamicVectorSingle& v) {
  TDynamicMatrix m;
  m.reserve(v.size());
  for (float x : v) m.push_back({static_cast<double>(x)});
  return m;
}
// Every float has an exact double, so widening changes no value. The range constructor converts
// element by element, and empty rows stay empty rows.
TDynamicMatrix Widen(const TDynamicMatrixSingle& m) {
  TDynamicMatrix out;
  out.reserve(m.size());
  for (const auto& row : m) out.emplace_back(row.begin(), row.end());
  return out;
}
TDynamic3DMatrix Widen(const TDynamic3DMatrixSingle& m) {
  TDynamic3DMatrix out;
  out.reserve(m.size());
  for (const auto& x : m) out.push_back(Widen(x));
  return out;
}

// ---- rebuild of the records -------------------------------------------------------------------

void RebuildTestParameters(TTimeSeriesProject& P, const TOldWork& L) {
  // Builds one parameter record per file from the parallel lists, so these must have been read
  // before the call. Most lists may be short, and a missing entry then leaves the cleared value in
  // place. The extended format is the exception: its list needs an entry for each file.
  TTimeSeriesFileInputs& In = P.Model.Inputs;
  const auto n = static_cast<std::size_t>(In.NoDataFiles);
  In.FilesTestParameters.assign(n, TDataFileTestParameters{});
  for (std::size_t i = 0; i < n; ++i) {
    TDataFileTestParameters& p = In.FilesTestParameters[i];
    // The clearing has to come before the copies below, which overwrite only the fields that have
    // a stored value.
    ClearDataFileTestParameters(p);
    p.FileName = In.Files[i];
    if (i < L.TotalChanNo.size()) p.TotalChanNo = L.TotalChanNo[i];
    if (i < L.Channels.size()) CopyChannelArray(L.Channels[i], p.Channel);
    // The record has one depth per file while the list has one per channel, so the first channel
    // stands for the file: depths 5.0 and 4.8 give 5.0. A file without depths keeps the cleared
    // value.
    if (i < In.WaterDepth.size() && !In.WaterDepth[i].empty())
      p.TestSpecPar.WaterDepth = In.WaterDepth[i][0];
    if (i < L.FirstColumnTime.size()) p.FirstColumnTime = L.FirstColumnTime[i] != 0;
    const std::string format = i < L.Format.size() ? L.Format[i] : std::string();
    p.FormatDataFile = format;
    std::string ext = Entry(L.ExtendedFormat, i, "of extended formats");
    // An empty extended format is derived from the plain one: "ASCII" stays "ASCII" and any other
    // format becomes "Binaer". Projects below 2.51 depend on this, because their reader leaves the
    // extended formats empty.
    if (ext.empty()) ext = format == "ASCII" ? "ASCII" : "Binaer";
    p.ExtendedFileFormatInfo = ext;
    if (i < In.HeadLineNo.size()) p.HeadLineNo = In.HeadLineNo[i];
    if (i < In.SampleFreq.size()) p.SampleFreq = In.SampleFreq[i];
    if (i < In.WavePeriod1.size()) p.TestSpecPar.WavePeriod = In.WavePeriod1[i];
    if (i < In.LengthScale.size()) p.LengthScale = In.LengthScale[i];
    if (i < In.ProjectInfoSampleTime.size()) p.SampleTimeStr = In.ProjectInfoSampleTime[i];
    if (i < In.ProjectInfoTitle.size()) p.ProjectTitle = In.ProjectInfoTitle[i];
    if (i < In.ProjectInfoRemarks.size()) p.TestDescription = In.ProjectInfoRemarks[i];
  }
}

// Fills the fields that the input records of all data types have under the same names, which is
// why a template is enough. Entry i must exist in each list used here. This is stricter than
// RebuildTestParameters, which accepts a missing format or headline number.
template <typename R>
void CommonInput(R& r, const TTimeSeriesProject& P, const TOldWork& L, std::size_t i) {
  const TTimeSeriesRunModel& M = P.Model;
  const TTimeSeriesFileInputs& In = M.Inputs;
  r.MarelogResultVersion = 0;
  // With a single file the name comes from the edit text, otherwise from the file list. The newer
  // reader keeps the two equal for one file by copying Files[0] into the edit text; the older
  // reader leaves the text as stored.
  r.FileName = In.NoDataFiles < 2 ? M.Choices.EditDataFiles : In.Files[i];
  r.FormatDataFile = Entry(L.Format, i, "of data file formats");
  // Neither reader takes file times or a file size from the old section, so these fields are set
  // to 0.
  r.FileCreated = 0;
  r.FileLastModified = 0;
  r.FileSize = 0;
  r.KVXFormat = M.Choices.KVXFormat;
  r.HeadLineNo = Entry(In.HeadLineNo, i, "HeadLineNo");
  r.PointsToSkipStart = Entry(In.PointsToSkipStart, i, "PointsToSkipStart");
  r.PointsToSkipEnd = Entry(In.PointsToSkipEnd, i, "PointsToSkipEnd");
  r.LengthScale = Entry(In.LengthScale, i, "LengthScale");
  r.SampleFreq = Entry(In.SampleFreq, i, "SampleFreq");
  CopyChannelArray(Entry(L.Channels, i, "of channel tables"), r.Channel);
  r.OffsetAdjustment = M.Choices.OffsetAdjustment;
}

// Used for the eigenfrequency and damping ratio, which sections below 2.75 do not store. A missing
// entry counts as 0 here, where Entry would make it a format error.
double ValueOr0(const TDynamicVector& v, std::size_t i) { return i < v.size() ? v[i] : 0.0; }

// Creates one input record per file in the array of the current data type and leaves the arrays of
// the other types as they are. The filter settings come from the project options, so those must be
// read completely before this runs. The last branch takes every type that is neither elevation nor
// force, which is run-up and run-down.
void BuildInputRecords(TTimeSeriesProject& P, const TOldWork& L) {
  TTimeSeriesRunModel& M = P.Model;
  const TTimeSeriesFileInputs& In = M.Inputs;
  const TTimeSeriesOptions& o = M.Options;
  TTimeSeriesResults& R = M.Results;
  const auto n = static_cast<std::size_t>(In.NoDataFiles);
  const std::int32_t type = M.Choices.DataType;
  if (IsElevation(type)) {
    R.TimeSeriesAnalysisResultsInputWaveElevationArray.assign(n, {});
    for (std::size_t i = 0; i < n; ++i) {
      auto& r = R.TimeSeriesAnalysisResultsInputWaveElevationArray[i];
      CommonInput(r, P, L, i);
      r.DataType = type;
      r.WaveType = M.Choices.WaveType;
      r.AutomaticWaterDepth = M.Choices.AutomaticWaterDepth;
      r.WaterDepth = Entry(In.WaterDepth, i, "WaterDepth");
      r.ElevationPressure = Entry(In.ElevationPressure, i, "ElevationPressure");
      r.Gauge1ChannelNo = Entry(In.Gauge1ChannelNo, i, "Gauge1ChannelNo");
      r.Gauge1CalibFunction = Entry(In.Gauge1CalibFunction, i, "Gauge1CalibFunction");
      r.Offset = Entry(In.Offset, i, "Offset");
      // The switches and the density are project-wide options, so every file gets the same values,
      // while the gauge, offset and depth fields above are taken per file.
      r.Density = o.DensityDefault;
      r.DoBandPassFiltElevation = o.DoBandPassFiltElevationDefault;
      r.DoFreqDomainAnalysisElevation = o.DoFreqDomainAnalysisElevationDefault;
      r.DoTimeDomainAnalysisElevation = o.DoTimeDomainAnalysisElevationDefault;
      r.EnableDownSampling = o.EnableDownSamplingElevationsDefault;
      r.DownSamplingFrequency = o.DownSamplingFrequencyElevationsDefault;
      FillElevationFilterOptions(o, r);
    }
  } else if (type == kDataTypeForces) {
    R.TimeSeriesAnalysisResultsInputForceArray.assign(n, {});
    for (std::size_t i = 0; i < n; ++i) {
      auto& r = R.TimeSeriesAnalysisResultsInputForceArray[i];
      CommonInput(r, P, L, i);
      FillForceFilterOptions(o, r);
      r.ThresholdForceScaleType = M.Choices.ThresholdForce;
      r.DynamicalAmpCorrection = M.Choices.DynamicalAmpCorrection;
      r.EigenFreq = ValueOr0(In.EigenFreq, i);
      r.DampingRatio = ValueOr0(In.DampingRatio, i);
      r.Gauge1ChannelNo = Entry(In.Gauge1ChannelNo, i, "Gauge1ChannelNo");
      r.Gauge1CalibFunction = Entry(In.Gauge1CalibFunction, i, "Gauge1CalibFunction");
      r.Offset = Entry(In.Offset, i, "Offset");
      r.MinForceThreshold = Entry(In.MinForceThreshold, i, "MinForceThreshold");
      r.MaxForceThreshold = Entry(In.MaxForceThreshold, i, "MaxForceThreshold");
    }
  } else if (type == kDataTypeForcesAndMoments) {
    R.TimeSeriesAnalysisResultsInputForceMomentArray.assign(n, {});
    for (std::size_t i = 0; i < n; ++i) {
      auto& r = R.TimeSeriesAnalysisResultsInputForceMomentArray[i];
      CommonInput(r, P, L, i);
      FillForceFilterOptions(o, r);
      r.ThresholdForceScaleType = M.Choices.ThresholdForce;
      r.ThresholdMomentScaleType = M.Choices.ThresholdMoments;
      r.DynamicalAmpCorrection = M.Choices.DynamicalAmpCorrection;
      r.EigenFreq = ValueOr0(In.EigenFreq, i);
      r.DampingRatio = ValueOr0(In.DampingRatio, i);
      // For this type a file has one value per gauge, not a list of channels, so the entries are
      // single numbers or texts. The short last arguments matter only for the text of the error.
      r.Gauge1ChannelNoForcesAndMoments = Entry(In.Gauge1ChannelNoForcesAndMoments, i, "Gauge1Ch");
      r.Gauge2ChannelNoForcesAndMoments = Entry(In.Gauge2ChannelNoForcesAndMoments, i, "Gauge2Ch");
      r.Gauge1CalibFunctionForcesAndMoments =
          Entry(In.Gauge1CalibFunctionForcesAndMoments, i, "Gauge1Calib");
      r.Gauge2CalibFunctionForcesAndMoments =
          Entry(In.Gauge2CalibFunctionForcesAndMoments, i, "Gauge2Calib");
      r.Offset1ForcesAndMoments = Entry(In.Offset1ForcesAndMoments, i, "Offset1");
      r.Offset2ForcesAndMoments = Entry(In.Offset2ForcesAndMoments, i, "Offset2");
      r.MinForceThresholdForcesAndMoments = Entry(In.MinForceThresholdForcesAndMoments, i, "MinF");
      r.MaxForceThresholdForcesAndMoments = Entry(In.MaxForceThresholdForcesAndMoments, i, "MaxF");
      r.MinMomentThresholdForcesAndMoments =
          Entry(In.MinMomentThresholdForcesAndMoments, i, "MinM");
      r.MaxMomentThresholdForcesAndMoments =
          Entry(In.MaxMomentThresholdForcesAndMoments, i, "MaxM");
      // The positions and the moment direction exist once per project and are repeated in each
      // file's record.
      r.Pos1 = M.Choices.Pos1;
      r.Pos2 = M.Choices.Pos2;
      r.PosResults = M.Choices.PosResults;
      r.MomentPosDirection = M.Choices.MomentPosDirection;
    }
  } else {
    R.TimeSeriesAnalysisResultsInputRunUpDownArray.assign(n, {});
    for (std::size_t i = 0; i < n; ++i) {
      auto& r = R.TimeSeriesAnalysisResultsInputRunUpDownArray[i];
      CommonInput(r, P, L, i);
      r.Gauge1ChannelNo = Entry(In.Gauge1ChannelNo, i, "Gauge1ChannelNo");
      r.Gauge1CalibFunction = Entry(In.Gauge1CalibFunction, i, "Gauge1CalibFunction");
      r.Offset = Entry(In.Offset, i, "Offset");
      FillRunUpDownFilterOptions(o, r);
    }
  }
}

using TIrrOut = TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord;
using TForceOut = TTimeSeriesAnalysisResultsOutputForceRecord;
using TForceMomentOut = TTimeSeriesAnalysisResultsOutputForceMomentRecord;
using TRunUpOut = TTimeSeriesAnalysisResultsOutputRunUpDownRecord;

// The order of this array is the column order of the stored table: element c receives cell first +
// 2 + c in TakeForceCells. Swapping two entries would compile and silently exchange two
// statistics. The pointers lead into o, so o must stay where it is while they are used.
template <typename O>
std::array<double*, 33> ForceCells(O& o) {
  return {&o.FTimeAve,  &o.FMin,      &o.FMax,      &o.FMinAve,    &o.FMaxAve,    &o.FMinRMS,
          &o.FMaxRMS,   &o.F1_3Min,   &o.F1_3Max,   &o.F1_10Min,   &o.F1_10Max,   &o.F1_20Min,
          &o.F1_20Max,  &o.F1_50Min,  &o.F1_50Max,  &o.F1_100Min,  &o.F1_100Max,  &o.F1_250Min,
          &o.F1_250Max, &o.F1_500Min, &o.F1_500Max, &o.F1_1000Min, &o.F1_1000Max, &o.F10pMin,
          &o.F10pMax,   &o.F5pMin,    &o.F5pMax,    &o.F2pMin,     &o.F2pMax,     &o.F1pMin,
          &o.F1pMax,    &o.F01pMin,   &o.F01pMax};
}
// Keeps the same 33 positions as ForceCells, so that TakeForceCells can read force rows and moment
// rows with one loop.
std::array<double*, 33> MomentCells(TForceMomentOut& o) {
  return {&o.MTimeAve,  &o.MMin,      &o.MMax,      &o.MMinAve,    &o.MMaxAve,    &o.MMinRMS,
          &o.MMaxRMS,   &o.M1_3Min,   &o.M1_3Max,   &o.M1_10Min,   &o.M1_10Max,   &o.M1_20Min,
          &o.M1_20Max,  &o.M1_50Min,  &o.M1_50Max,  &o.M1_100Min,  &o.M1_100Max,  &o.M1_250Min,
          &o.M1_250Max, &o.M1_500Min, &o.M1_500Max, &o.M1_1000Min, &o.M1_1000Max, &o.M10pMin,
          &o.M10pMax,   &o.M5pMin,    &o.M5pMax,    &o.M2pMin,     &o.M2pMax,     &o.M1pMin,
          &o.M1pMax,    &o.M01pMin,   &o.M01pMax};
}

// Fit parameters and error flags in the stored order; null where the record has no such field.
template <typename O>
void FitTargets(O& o, std::array<double*, 30>& fits, std::array<bool*, 12>& errs) {
  // Slots that the branches below do not set stay null, and TakeFits skips null slots. Stored
  // parameters that don't belong to the record type are ignored this way without moving the index
  // of the others.
  fits.fill(nullptr);
  errs.fill(nullptr);
  // The test has to be a compile-time one: the run-up record lacks these force fields, and a
  // discarded branch of a template is not instantiated. With a plain if the function would not
  // compile for that type.
  if constexpr (!std::is_same_v<O, TRunUpOut>) {
    // The two arrays are ordered differently. In fits the Weibull triples (XMark, k, A) fill 0 to
    // 17 and the Gumbel pairs (B, A) fill 18 to 29. In errs the Gumbel flags come first at 0 to 5,
    // then the Weibull flags at 6 to 11. Within each group the order is forces, moments, run-down
    // and run-up.
    fits[0] = &o.XMarkWeibullBestFitForceMinExtremes;
    fits[1] = &o.kWeibullBestFitForceMinExtremes;
    fits[2] = &o.AWeibullBestFitForceMinExtremes;
    fits[3] = &o.XMarkWeibullBestFitForceMaxExtremes;
    fits[4] = &o.kWeibullBestFitForceMaxExtremes;
    fits[5] = &o.AWeibullBestFitForceMaxExtremes;
    fits[18] = &o.BGumbelBestFitForceMinExtremes;
    fits[19] = &o.AGumbelBestFitForceMinExtremes;
    fits[20] = &o.BGumbelBestFitForceMaxExtremes;
    fits[21] = &o.AGumbelBestFitForceMaxExtremes;
    errs[0] = &o.GumbelFitForceMinExtremesError;
    errs[1] = &o.GumbelFitForceMaxExtremesError;
    errs[6] = &o.WeibullFitForceMinExtremesError;
    errs[7] = &o.WeibullFitForceMaxExtremesError;
  }
  if constexpr (std::is_same_v<O, TForceMomentOut>) {
    fits[6] = &o.XMarkWeibullBestFitMomentMinExtremes;
    fits[7] = &o.kWeibullBestFitMomentMinExtremes;
    fits[8] = &o.AWeibullBestFitMomentMinExtremes;
    fits[9] = &o.XMarkWeibullBestFitMomentMaxExtremes;
    fits[10] = &o.kWeibullBestFitMomentMaxExtremes;
    fits[11] = &o.AWeibullBestFitMomentMaxExtremes;
    fits[22] = &o.BGumbelBestFitMomentMinExtremes;
    fits[23] = &o.AGumbelBestFitMomentMinExtremes;
    fits[24] = &o.BGumbelBestFitMomentMaxExtremes;
    fits[25] = &o.AGumbelBestFitMomentMaxExtremes;
    errs[2] = &o.GumbelFitMomentMinExtremesError;
    errs[3] = &o.GumbelFitMomentMaxExtremesError;
    errs[8] = &o.WeibullFitMomentMinExtremesError;
    errs[9] = &o.WeibullFitMomentMaxExtremesError;
  }
  if constexpr (std::is_same_v<O, TRunUpOut>) {
    fits[12] = &o.XMarkWeibullBestFitRunDown;
    fits[13] = &o.kWeibullBestFitRunDown;
    fits[14] = &o.AWeibullBestFitRunDown;
    fits[15] = &o.XMarkWeibullBestFitRunUp;
    fits[16] = &o.kWeibullBestFitRunUp;
    fits[17] = &o.AWeibullBestFitRunUp;
    fits[26] = &o.BGumbelBestFitRunDown;
    fits[27] = &o.AGumbelBestFitRunDown;
    fits[28] = &o.BGumbelBestFitRunUp;
    fits[29] = &o.AGumbelBestFitRunUp;
    errs[4] = &o.GumbelFitRunDownError;
    errs[5] = &o.GumbelFitRunUpError;
    errs[10] = &o.WeibullFitRunDownError;
    errs[11] = &o.WeibullFitRunUpError;
  }
}

// The fit arrays are taken only where they hold the entry.
template <typename O>
void TakeFits(O& o, const TOldWork& L, std::size_t k) {
  // k is the calculation number, or the file number for forces with moments. Below 2.91 Fits is
  // empty and below 2.911 FitErrs is empty; the loops then do nothing and the record keeps its
  // initial values.
  std::array<double*, 30> fits;
  std::array<bool*, 12> errs;
  FitTargets(o, fits, errs);
  for (std::size_t a = 0; a < fits.size() && a < L.Fits.size(); ++a)
    if (fits[a] && k < L.Fits[a].size()) *fits[a] = L.Fits[a][k];
  for (std::size_t a = 0; a < errs.size() && a < L.FitErrs.size(); ++a)
    if (errs[a] && k < L.FitErrs[a].size()) *errs[a] = L.FitErrs[a][k] != 0;
}

// Time-domain cells of a force row: peak counts at First and First + 1, then the 33 values.
template <typename O>
bool TakeForceCells(const TResultRow& row, std::size_t first, std::int32_t& minPeaks,
                    std::int32_t& maxPeaks, const std::array<double*, 33>& values) {
  // The return value is false when one of the cells is "ERR", but the other cells are still taken.
  // The highest cell read is first + 34, so a row needs at least 35 cells when first is 0 and 36
  // when it is 1; a shorter row is a format error.
  TCellTaker t{row};
  t.Int(first, minPeaks);
  t.Int(first + 1, maxPeaks);
  for (std::size_t c = 0; c < values.size(); ++c) t.Real(first + 2 + c, *values[c]);
  return t.ok;
}

void RebuildOutputRecords(TTimeSeriesProject& P, const TOldWork& L) {
  TTimeSeriesRunModel& M = P.Model;
  const TTimeSeriesFileInputs& In = M.Inputs;
  TTimeSeriesResults& R = M.Results;
  // For forces with moments the frequency table holds the moment rows and the time table the force
  // rows. Both indexes point into the project's tables, which therefore must not change until this
  // function returns.
  const TRowIndex freq(M.Tables.FreqDomain);
  const TRowIndex time(M.Tables.TimeDomain);
  const auto n = static_cast<std::size_t>(In.NoDataFiles);
  const std::int32_t type = M.Choices.DataType;
  // The loops below index this list by file without a check, so its length is verified once here.
  PerFile(In.Gauge1ChannelNo, In.NoDataFiles, "Gauge1ChannelNo");

  // This type has one calculation per file. The file number i therefore indexes the work lists
  // directly, and rows are looked up by caption alone because they have no channel cell.
  if (type == kDataTypeForcesAndMoments) {
    auto& out = R.TimeSeriesAnalysisResultsOutputForceMomentArray;
    out.assign(n, {});
    for (std::size_t i = 0; i < n; ++i) {
      TForceMomentOut& o = out[i];
      o.CutOffLowBound = Entry(L.CutOffLow, i, "of cut-off low bounds");
      o.CutOffTopBound = Entry(L.CutOffTop, i, "of cut-off top bounds");
      o.ForceDynAmpCorFilterLength = i < L.ForceDynAmp.size() ? L.ForceDynAmp[i] : 0;
      o.MinForceFilterConst = Entry(L.MinForceConst, i, "of minimum force filter constants");
      o.MaxForceFilterConst = Entry(L.MaxForceConst, i, "of maximum force filter constants");
      o.ReliabillityMoments = Entry(L.RelMoments, i, "of moment reliabilities");
      TakeFits(o, L, i);
      const TResultRow* forceRow = L.TimeBlock ? time.Find(In.Files[i], nullptr) : nullptr;
      const TResultRow* momentRow = freq.Find(In.Files[i], nullptr);
      // Success needs both rows. If one is missing the error text is set, yet the cells of the row
      // that was found are still taken. An "ERR" cell in either row clears the flag again below.
      o.SuccesfullTimeDomain = forceRow && momentRow;
      if (!forceRow || !momentRow) o.ErrorStr = kNoStoredResultsText;
      if (forceRow && !TakeForceCells<TForceMomentOut>(*forceRow, 0, o.NumOfMinPeaksForces,
                                                       o.NumOfMaxPeaksForces, ForceCells(o)))
        o.SuccesfullTimeDomain = false;
      if (momentRow && !TakeForceCells<TForceMomentOut>(*momentRow, 0, o.NumOfMinPeaksMoments,
                                                        o.NumOfMaxPeaksMoments, MomentCells(o)))
        o.SuccesfullTimeDomain = false;
      // These lists are read only as part of the time block, so without it they are empty and
      // Entry would throw.
      if (L.TimeBlock) {
        o.ReliabillityForces = Entry(L.RelTime, i, "of force reliabilities");
        o.MinForceArray = Entry(L.MinForce, i, "of minimum forces");
        o.MaxForceArray = Entry(L.MaxForce, i, "of maximum forces");
        // Two empty lists are accepted and leave the record's arrays alone. As soon as one of them
        // has entries, both must have one for this file. The same rule holds for the force and
        // moment series below.
        if (!L.MinMoment.empty() || !L.MaxMoment.empty()) {
          o.MinMomentArray = Entry(L.MinMoment, i, "of minimum moments");
          o.MaxMomentArray = Entry(L.MaxMoment, i, "of maximum moments");
        }
        if (!L.ForceSeries.empty() || !L.MomentSeries.empty()) {
          o.TimeSeriesForceArray = Entry(L.ForceSeries, i, "of force series");
          o.TimeSeriesMomentArray = Entry(L.MomentSeries, i, "of moment series");
        }
      }
    }
    return;
  }

  // k runs on through all files and is not reset per file. With 2 channels in file 0 and 3 in file
  // 1, the first channel of file 1 is calculation 2. The loop below raises k together with j, so
  // channels without a stored row are counted too.
  std::size_t k = 0;  // calculation number
  auto& elev = R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
  auto& force = R.TimeSeriesAnalysisResultsOutputForceArray;
  auto& runup = R.TimeSeriesAnalysisResultsOutputRunUpDownArray;
  if (IsElevation(type)) elev.assign(n, {});
  if (type == kDataTypeForces) force.assign(n, {});
  if (type == kDataTypeRunUpDown) runup.assign(n, {});
  for (std::size_t i = 0; i < n; ++i) {
    const TDynamicVectorInteger& channels = In.Gauge1ChannelNo[i];
    const std::size_t nc = channels.size();
    // Only the array of the current data type gets one record per channel. A file without channels
    // gets an empty list and uses up no calculation number.
    if (IsElevation(type)) elev[i].assign(nc, {});
    if (type == kDataTypeForces) force[i].assign(nc, {});
    if (type == kDataTypeRunUpDown) runup[i].assign(nc, {});
    for (std::size_t j = 0; j < nc; ++j, ++k) {
      const std::int32_t ch = channels[j];
      // The cut-off bounds must exist for each calculation, even when the tables have no row for
      // the channel.
      const double low = Entry(L.CutOffLow, k, "of cut-off low bounds");
      const double top = Entry(L.CutOffTop, k, "of cut-off top bounds");
      const TResultRow* timeRow = L.TimeBlock ? time.Find(In.Files[i], &ch) : nullptr;
      if (IsElevation(type)) {
        TIrrOut& o = elev[i][j];
        // Rows of the pressure type have one more cell between the channel and the values. Hm0 is
        // therefore read from cell 1 for plain elevations and from cell 2 for elevations from
        // pressure.
        const std::size_t a = type == kDataTypeElevationFromPressure ? 1 : 0;
        o.CutOffLowBound = low;
        o.CutOffTopBound = top;
        o.DataNoInFFTBlock = Entry(L.FFTBlock, k, "of FFT block sizes");
        o.SubSeriesNo = Entry(L.SubSeries, k, "of sub-series numbers");
        o.GFWindowSize = Entry(L.GFWindow, k, "of groupiness window sizes");
        o.HilbertFilterLength = Entry(L.Hilbert, k, "of Hilbert filter lengths");
        o.FilterConstElevation = Entry(L.FilterConstElevation, k, "of filter constants");
        const auto& depth = Entry(In.WaterDepth, i, "WaterDepth");
        // A channel beyond the stored depths gets 0. A file without an entry in the list is a
        // format error, raised by the line above.
        o.WaterDepth = j < depth.size() ? depth[j] : 0.0;
        const TResultRow* freqRow = L.FreqBlock ? freq.Find(In.Files[i], &ch) : nullptr;
        o.SuccesfullFreqDomain = freqRow != nullptr;
        // Reliability and spectrum are taken only together with a row, so a channel missing from
        // the table does not also need entries in those lists.
        if (freqRow) {
          o.ReliabillityFreqDomain = Entry(L.RelFreq, k, "of frequency-domain reliabilities");
          TCellTaker t{*freqRow};
          double* f[] = {&o.Hm0,           &o.Tp, &o.T_10, &o.T01, &o.T02, &o.SpectrumWidth4,
                         &o.SpectrumWidth2};
          // Seven values follow the channel, in cells 1 to 7 when a is 0. The order of f is the
          // column order of the table, with eps4 before eps2.
          for (std::size_t c = 0; c < 7; ++c) t.Real(a + 1 + c, *f[c]);
          // An "ERR" cell marks the domain as failed, but the spectrum below is still required and
          // copied.
          o.SuccesfullFreqDomain = t.ok;
          o.SpectraArray = Entry(L.Spectra, k, "of spectra");
        } else {
          o.ErrorStrFreqDomain = kNoStoredResultsText;
        }
        o.SuccesfullTimeDomain = timeRow != nullptr;
        if (timeRow) {
          o.ReliabillityTimeDomain = Entry(L.RelTime, k, "of time-domain reliabilities");
          TCellTaker t{*timeRow};
          // The number of waves comes first, in cell a + 1, and the 22 values follow from a + 2.
          // For plain elevations these are cells 2 to 23, the last two being skewness and
          // kurtosis. Tables from versions without those two columns must have been padded by
          // then.
          t.Int(a + 1, o.Statistics.NumOfWaves);
          TWaveStatistics& w = o.Statistics;
          double* f[] = {&w.Hm,           &w.Tm,           &w.Hs,
                         &w.T_H13,        &w.Ts,           &w.Hmax,
                         &w.THmax,        &w.H_1_10,       &w.H_1_20,
                         &w.H_1_50,       &w.H_1_100,      &w.H_1_250,
                         &w.H_1_500,      &w.H_1_1000,     &w.H_10procent,
                         &w.H_5procent,   &w.H_2procent,   &w.H_1procent,
                         &w.H_0_1procent, &w.GFTimeDomain, &w.Skewness_beta1,
                         &w.Kutosis_beta2};
          for (std::size_t c = 0; c < 22; ++c) t.Real(a + 2 + c, *f[c]);
          o.SuccesfullTimeDomain = t.ok;
          o.EtaArray = Entry(L.Eta, k, "of elevation series");
          o.GFArray = Entry(L.GF, k, "of groupiness series");
          o.ArrayWaveDistribution = Entry(L.WaveDistribution, k, "of wave height distributions");
        } else {
          o.ErrorStrTimeDomain = kNoStoredResultsText;
        }
        // This has to follow both branches because it overrides a flag one of them may just have
        // set. A row in only one table is not enough: both domains are then marked unsuccessful
        // and get the error text. Values already copied from the row that was found stay in the
        // record.
        if (!freqRow || !timeRow) {
          // A channel the stored tables lack has no results at all.
          o.SuccesfullFreqDomain = o.SuccesfullTimeDomain = false;
          o.ErrorStrFreqDomain = o.ErrorStrTimeDomain = kNoStoredResultsText;
        }
      } else if (type == kDataTypeForces) {
        TForceOut& o = force[i][j];
        o.CutOffLowBound = low;
        o.CutOffTopBound = top;
        // Below 2.75 no such filter lengths are stored and the list is empty, so 0 is used and no
        // error raised.
        o.ForceDynAmpCorFilterLength = k < L.ForceDynAmp.size() ? L.ForceDynAmp[k] : 0;
        o.MinForceFilterConst = Entry(L.MinForceConst, k, "of minimum force filter constants");
        o.MaxForceFilterConst = Entry(L.MaxForceConst, k, "of maximum force filter constants");
        TakeFits(o, L, k);
        o.SuccesfullTimeDomain = timeRow != nullptr;
        if (timeRow) {
          o.ReliabillityTimeDomain = Entry(L.RelTime, k, "of time-domain reliabilities");
          // The cells are taken from 1 on because cell 0 holds the channel, unlike the rows for
          // forces with moments, which start at 0.
          o.SuccesfullTimeDomain = TakeForceCells<TForceOut>(*timeRow, 1, o.NumOfMinPeaks,
                                                             o.NumOfMaxPeaks, ForceCells(o));
          o.MinForceArray = Entry(L.MinForce, k, "of minimum forces");
          o.MaxForceArray = Entry(L.MaxForce, k, "of maximum forces");
        } else {
          o.ErrorStrTimeDomain = kNoStoredResultsText;
        }
      } else {
        TRunUpOut& o = runup[i][j];
        o.CutOffLowBound = low;
        o.CutOffTopBound = top;
        o.FilterConstRunUpDown = Entry(L.RunUpConst, k, "of run-up filter constants");
        TakeFits(o, L, k);
        o.SuccesfullTimeDomain = timeRow != nullptr;
        if (timeRow) {
          o.ReliabillityTimeDomain = Entry(L.RelTime, k, "of time-domain reliabilities");
          TCellTaker t{*timeRow};
          t.Int(1, o.NumOfWaves);
          // Run-up values come before run-down values, in cells 2 to 15 after the wave count in
          // cell 1. The order of f must follow the stored columns.
          double* f[] = {&o.RuAve,       &o.RuMax,       &o.Ru1percent, &o.Ru2percent,
                         &o.Ru10percent, &o.Ru50percent, &o.Rus,        &o.RdAve,
                         &o.RdMax,       &o.Rd1percent,  &o.Rd2percent, &o.Rd10percent,
                         &o.Rd50percent, &o.Rds};
          for (std::size_t c = 0; c < 14; ++c) t.Real(2 + c, *f[c]);
          o.SuccesfullTimeDomain = t.ok;
          o.LineRunDownArray = Entry(L.RunDown, k, "of run-down lines");
          o.LineRunUpArray = Entry(L.RunUp, k, "of run-up lines");
        } else {
          o.ErrorStrTimeDomain = kNoStoredResultsText;
        }
      }
    }
  }
}

// The lists these versions do not store get one empty entry per file, so the project can be
// saved again in the current layout.
void SizeAbsentLists(TTimeSeriesFileInputs& In) {
  // Lists are only lengthened, so stored entries are kept and a list that is already long enough
  // is not touched. Added entries are 0, an empty text or an empty inner list, depending on the
  // type. Checks for a wrong length must come before this call, since a list that was too short
  // can't be recognised afterwards.
  const auto n = static_cast<std::size_t>(In.NoDataFiles);
  auto size = [n](auto& v) {
    if (v.size() < n) v.resize(n);
  };
  size(In.ProjectInfoSampleTime);
  size(In.SeaBedSlope);
  size(In.WavePeriod1);
  size(In.WavePeriod2);
  size(In.Gauge1ChannelNoForcesAndMoments);
  size(In.Gauge2ChannelNoForcesAndMoments);
  size(In.Offset1ForcesAndMoments);
  size(In.Offset2ForcesAndMoments);
  size(In.Gauge1CalibFunctionForcesAndMoments);
  size(In.Gauge2CalibFunctionForcesAndMoments);
  size(In.MinForceThresholdForcesAndMoments);
  size(In.MaxForceThresholdForcesAndMoments);
  size(In.MinMomentThresholdForcesAndMoments);
  size(In.MaxMomentThresholdForcesAndMoments);
  size(In.EigenFreq);
  size(In.DampingRatio);
  size(In.ElevationPressure);
  size(In.MinForceThreshold);
  size(In.MaxForceThreshold);
  size(In.Offset);
  size(In.WaterDepth);
  size(In.HeadLineNo);
  size(In.PointsToSkipStart);
  size(In.PointsToSkipEnd);
  size(In.ProjectInfoTitle);
  size(In.ProjectInfoDrawnBy);
  size(In.ProjectInfoDate);
  size(In.ProjectInfoRemarks);
  size(In.Gauge1CalibFunction);
  size(In.Gauge1ChannelNo);
  size(In.SampleFreq);
  size(In.LengthScale);
}

// Older versions store a calibration as a plain factor, newer ones as a formula in X. A factor of
// 2.5 becomes "2.5*X".
std::string FactorText(double f) { return FloatToStrGeneral(f) + "*X"; }

// ---- versions above 2.55 up to 3.2 ------------------------------------------------------------

// Reads a stored table of R rows and C columns (caption row first) into t: before 2.57 the
// frequency tables lack eps2 (freqOld), before 2.64 the time tables the skewness and kurtosis.
void ReadStoredTable320(TOldSectionSource& r, std::int32_t R, std::int32_t C, bool freqOld,
                        bool timeOld, const TOldWork& L, const TDynamicVectorString& files,
                        TResultTable& t) {
  // The two name lists run parallel: entry i is the same file, once as stored and once as it is
  // named in the project now. Both are handed over because the stored tables were written with the
  // stored names.
  TOldTableLayout layout;
  layout.Rows = R;
  layout.Columns = C;
  if (freqOld) layout.Eps4Column = 6;
  layout.SkewnessKurtosis = timeOld;
  ReadOldResultTable(r, layout, L.StoredNames, files, t.Columns, t.Rows, &TResultRow::Cells);
  t.RefillRequested = true;
}

TFileSelector ReadSelector(TOldSectionSource& r) {
  // Only the items are read here. The selected index comes next in the section, and the callers
  // read it, check it against the number of items and then set ItemIndex.
  TFileSelector s;
  s.Items = r.Names();
  return s;
}

// An array stored as Single[][] below 2.961 (one row of values per entry) or Real[][][].
TDynamic3DMatrix ReadLines(TOldSectionSource& r, double v) {
  // From 2.961 the array is stored with all three levels. Below that, a stored row such as 1.5, 2
  // becomes the points {1.5} and {2}, so the rebuild gets the same shape for every version.
  if (v >= 2.961) return r.Real3D();
  TDynamic3DMatrix out;
  for (const auto& row : r.SingleMatrix()) out.push_back(Column(row));
  return out;
}

}  // namespace

// Returns the first integer of the section and puts everything else into P. Options that the
// version does not store mostly keep the value P had on entry, so the caller should pass a project
// with suitable defaults. Rebase may be empty, in which case file names stay as stored.
std::int32_t ReadTimeSeriesProject320AndBelow(const std::string& Bytes, std::int32_t Format,
                                              TTimeSeriesProject& P,
                                              const TTimeSeriesRebase& Rebase) {
  TOldProjectSource project(Bytes, Format);
  const double v = project.Version();
  // Written as a negated range so that a version that is not a number is refused as well, because
  // every comparison with it is false.
  if (!(v > 2.55 && v <= 3.2)) Fail("version outside 2.55 to 3.2");
  TOldSectionSource& r = project.Source();
  TTimeSeriesRunModel& M = P.Model;
  TTimeSeriesFileInputs& In = M.Inputs;
  TTimeSeriesOptions& o = M.Options;
  TTimeSeriesEditTexts& e = P.Edits;
  TOldWork L;
  const std::int32_t form = r.Int();  // H4
  std::string storedProject;
  if (v >= 2.67) storedProject = r.Str();

  std::int32_t type = r.Int();  // 1
  // Up to 2.69 the number 3 meant run-up and run-down. From then on 3 stands for forces with
  // moments and run-up moved to 4, so the old number is shifted before it is checked and stored.
  if (v < 2.69 && type == 3) type = 4;
  if (type < 0 || type > kDataTypeRunUpDown) Fail("data type out of range");
  M.Choices.DataType = type;
  const std::int32_t n = r.Int();  // 2
  // A negative count has to stop here. Later it is cast to an unsigned size, where -1 would become
  // an enormous length.
  if (n < 0) Fail("file count out of range");
  r.CheckCount(n);
  In.NoDataFiles = n;
  In.ProjectReportRangeEnd = n;
  In.Files.clear();
  for (std::int32_t i = 0; i < n; ++i) {  // 3
    std::string name = r.Str();
    // The stored name is kept before rebasing because the captions in the result tables were
    // written with it. Rebasing needs the project path read above, which exists only from 2.67.
    L.StoredNames.push_back(name);
    if (v >= 2.67 && Rebase) name = Rebase(storedProject, name);
    In.Files.push_back(std::move(name));
  }
  M.Choices.EditDataFiles = r.Str();  // 4
  // With one file the edit text takes the rebased name, because CommonInput uses this text as the
  // file name when there are fewer than two files.
  if (n == 1) M.Choices.EditDataFiles = In.Files[0];
  e.DataFiles = M.Choices.EditDataFiles;
  e.NoHeadlines = r.Str();
  e.Gauge1CoulumnNo = r.Str();
  if (v >= 2.69) e.Gauge2CoulumnNo = r.Str();
  e.SampleFreq = r.Str();
  e.Offset = r.Str();
  if (v >= 2.69) e.Offset2 = r.Str();
  if (e.Offset == "AUTOMATIC") e.Offset = "0";
  e.Gauge1CalibCoef = r.Str();  // 11
  // Below 2.78 the edit text holds factors in the old notation. The stored factor matrices further
  // down change to formula texts at the same version.
  if (v < 2.78) e.Gauge1CalibCoef = ConvertOldCalibrationText(e.Gauge1CalibCoef);
  if (v >= 2.69) e.Gauge2CalibCoef = r.Str();
  e.LengthScale = r.Str();
  e.PointsToSkipStart = r.Str();
  e.PointsToSkipEnd = r.Str();
  e.ElevationPressureTransducer = r.Str();
  M.Choices.AutomaticWaterDepth = r.Bool();
  e.WaterDepth = r.Str();
  M.Choices.ThresholdForce = r.Int();  // 19
  if (M.Choices.ThresholdForce < 0 || M.Choices.ThresholdForce > 2)
    Fail("force threshold item out of range");
  e.MinForceThreshold = r.Str();
  e.MaxForceThreshold = r.Str();
  if (v >= 2.69) {
    M.Choices.ThresholdMoments = r.Int();
    if (M.Choices.ThresholdMoments < 0 || M.Choices.ThresholdMoments > 2)
      Fail("moment threshold item out of range");
    e.MinMomentThreshold = r.Str();
    e.MaxMomentThreshold = r.Str();
  }
  if (v >= 2.75) {
    M.Choices.DynamicalAmpCorrection = r.Bool();
    e.EigenFreq = r.Str();
    e.DampingRatio = r.Str();
  }
  // The lengths of the two format lists are not compared with the file count here. A missing
  // extended format fails in RebuildTestParameters, a missing plain format only in CommonInput
  // when results are rebuilt.
  L.Format = r.Strs();  // 28
  L.ExtendedFormat = r.Strs();
  In.HeadLineNo = r.Ints();
  // This and the similar checks below follow directly on the read, so the error names the list
  // that has the wrong length.
  PerFile(In.HeadLineNo, n, "HeadLineNo");
  L.FirstColumnTime = r.Bools();  // 31
  r.CheckCount(n);
  for (std::int32_t i = 0; i < n; ++i) L.Channels.push_back(r.Channels(v));  // 32
  In.Gauge1ChannelNo = r.IntMatrix();                                        // 33
  PerFile(In.Gauge1ChannelNo, n, "Gauge1ChannelNo");
  if (v >= 2.69) {
    In.Gauge1ChannelNoForcesAndMoments = r.Ints();
    In.Gauge2ChannelNoForcesAndMoments = r.Ints();
  }
  In.SampleFreq = r.Reals();  // 36
  PerFile(In.SampleFreq, n, "SampleFreq");
  In.Offset = r.RealMatrix();
  PerFile(In.Offset, n, "Offset");
  if (v >= 2.69) {
    In.Offset1ForcesAndMoments = r.Reals();
    In.Offset2ForcesAndMoments = r.Reals();
  }
  if (v >= 2.78) {  // 40
    In.Gauge1CalibFunction = r.StrMatrix();
  } else {
    In.Gauge1CalibFunction.clear();
    // Below 2.78 the matrix holds numbers. Both layouts end up as formula texts, so the rest of
    // the code needs no version test for calibrations.
    for (const auto& row : r.RealMatrix()) {
      TDynamicVectorString s;
      for (double f : row) s.push_back(FactorText(f));
      In.Gauge1CalibFunction.push_back(std::move(s));
    }
  }
  PerFile(In.Gauge1CalibFunction, n, "Gauge1CalibFunction");
  if (v >= 2.78) {  // 41, 42
    In.Gauge1CalibFunctionForcesAndMoments = r.Strs();
    In.Gauge2CalibFunctionForcesAndMoments = r.Strs();
  } else if (v >= 2.69) {
    // From 2.69 and below 2.78 these two lists hold factors. The order of the targets is the
    // stored order, gauge 1 before gauge 2, and each pass reads one whole list.
    for (auto* target :
         {&In.Gauge1CalibFunctionForcesAndMoments, &In.Gauge2CalibFunctionForcesAndMoments}) {
      target->clear();
      for (double f : r.Reals()) target->push_back(FactorText(f));
    }
  }
  In.WaterDepth = r.RealMatrix();  // 43
  PerFile(In.WaterDepth, n, "WaterDepth");
  In.LengthScale = r.Reals();
  PerFile(In.LengthScale, n, "LengthScale");
  In.PointsToSkipStart = r.Ints();
  PerFile(In.PointsToSkipStart, n, "PointsToSkipStart");
  In.PointsToSkipEnd = r.Ints();
  PerFile(In.PointsToSkipEnd, n, "PointsToSkipEnd");
  In.ProjectInfoTitle = r.Strs();
  In.ProjectInfoDrawnBy = r.Strs();
  In.ProjectInfoDate = r.Strs();
  In.ProjectInfoRemarks = r.Strs();
  L.TotalChanNo = r.Ints();  // 51
  In.ElevationPressure = r.RealMatrix();
  In.MinForceThreshold = r.RealMatrix();
  In.MaxForceThreshold = r.RealMatrix();
  if (v >= 2.69) {
    In.MinForceThresholdForcesAndMoments = r.Reals();
    In.MaxForceThresholdForcesAndMoments = r.Reals();
    In.MinMomentThresholdForcesAndMoments = r.Reals();
    In.MaxMomentThresholdForcesAndMoments = r.Reals();
    M.Choices.Pos1 = r.Real();
    M.Choices.Pos2 = r.Real();
    M.Choices.PosResults = r.Real();
    M.Choices.MomentPosDirection = r.Int();
    if (M.Choices.MomentPosDirection < -1 || M.Choices.MomentPosDirection > 1)
      Fail("moment direction out of range");
  }
  if (v >= 2.75) {
    In.EigenFreq = r.Reals();
    In.DampingRatio = r.Reals();
  }
  // Lists of other lengths than the file count would be read past by everything after this.
  for (const auto* list :
       {&In.ProjectInfoTitle, &In.ProjectInfoDrawnBy, &In.ProjectInfoDate, &In.ProjectInfoRemarks,
        &In.Gauge1CalibFunctionForcesAndMoments, &In.Gauge2CalibFunctionForcesAndMoments})
    if (!list->empty()) PerFile(*list, n, "of per-file texts");
  // An empty list is accepted, because versions below 2.69 or 2.75 don't store some of these. A
  // list that has entries must have exactly one per file.
  for (const auto* list :
       {&In.Offset1ForcesAndMoments, &In.Offset2ForcesAndMoments,
        &In.MinForceThresholdForcesAndMoments, &In.MaxForceThresholdForcesAndMoments,
        &In.MinMomentThresholdForcesAndMoments, &In.MaxMomentThresholdForcesAndMoments,
        &In.EigenFreq, &In.DampingRatio})
    if (!list->empty()) PerFile(*list, n, "of per-file values");
  for (const auto* list : {&In.ElevationPressure, &In.MinForceThreshold, &In.MaxForceThreshold})
    if (!list->empty()) PerFile(*list, n, "of per-channel values");
  if (!In.Gauge1ChannelNoForcesAndMoments.empty())
    PerFile(In.Gauge1ChannelNoForcesAndMoments, n, "Gauge1ChannelNoForcesAndMoments");
  if (!In.Gauge2ChannelNoForcesAndMoments.empty())
    PerFile(In.Gauge2ChannelNoForcesAndMoments, n, "Gauge2ChannelNoForcesAndMoments");
  // Must stay after the length checks above, which it would otherwise defeat by padding short
  // lists, and before the rebuild, which expects entries for each file.
  SizeAbsentLists(In);
  RebuildTestParameters(P, L);
  if (v >= 2.78) {  // 65
    M.Choices.OffsetAdjustment = r.Int();
    if (M.Choices.OffsetAdjustment < 0 || M.Choices.OffsetAdjustment > 2)
      Fail("offset adjustment item out of range");
  } else {
    // Below 2.78 the adjustment is not stored and follows from the data type: 1 for plain
    // elevations, 2 for the others, including elevations from pressure.
    M.Choices.OffsetAdjustment = type == kDataTypeElevation ? 1 : 2;
  }

  o.DoBandPassFiltElevationDefault = r.Bool();  // 66
  o.DoFreqDomainAnalysisElevationDefault = r.Bool();
  o.DoTimeDomainAnalysisElevationDefault = r.Bool();
  // Sections below 2.71 have no down-sampling values. Nothing is read then and both options keep
  // the value they had on entry; the same holds for the force and run-up options further down.
  if (v >= 2.71) {
    o.EnableDownSamplingElevationsDefault = r.Bool();
    o.DownSamplingFrequencyElevationsDefault = r.Real();
  }
  o.DensityDefault = r.Real();
  o.PresConvCutOffHValueDefault = r.Real();
  o.DoPresConvCutOffDefault = r.Bool();
  o.BandpassAllowPointsToBeSkippedElevationDefault = r.Bool();
  // Not part of these sections, so it is set without a read. A read here would take the next
  // stored value and shift all the options that follow.
  o.BandpassOnlyForPeriodCalcElevationDefault = false;
  o.HighpassMinMaxElevationDefault = r.Int();  // 75
  o.LowpassMinMaxElevationDefault = r.Int();
  o.DoHighPassFiltfpDependentElevationDefault = r.Bool();
  o.DoHighPassFiltfpIndependentElevationDefault = r.Bool();
  o.DoLowPassFiltfpDependentElevationDefault = r.Bool();
  o.DoLowPassFiltfpIndependentElevationDefault = r.Bool();
  o.HighPassFiltfpIndependentScaleElevationDefault = r.Int();
  o.LowPassFiltfpIndependentScaleElevationDefault = r.Int();
  o.CutOffLowBoundLimitFactorElevationDefault = r.Real();
  o.CutOffLowBoundLimitElevationDefault = r.Real();
  o.CutOffTopBoundLimitFactorElevationDefault = r.Real();
  o.CutOffTopBoundLimitElevationDefault = r.Real();
  o.DataNoInFFTBlockDefault = r.Int();  // 87
  o.TaperWidthDefault = r.Real();
  o.OverlapDefault = r.Real();
  o.FilterConstElevationDefault = r.Int();
  o.HilbertFilterLengthDefault = r.Int();
  o.GFWindowSizeDefault = r.Int();
  // These two regular-wave options are not stored in these versions either and get fixed values.
  o.RegularAnalysisOrderDefault = 5;
  o.RegularUOrQ_ZeroDefault = 0;
  o.AutomaticDataNoInFFTBlockDefault = r.Bool();  // 93
  o.AutomaticHilbertFilterLengthDefault = r.Bool();
  o.AutomaticGFWindowSizeDefault = r.Bool();
  o.AutomaticFilterConstElevationDefault = r.Bool();
  o.DoBandPassFiltForcesDefault = r.Bool();  // 97
  if (v >= 2.71) {
    o.EnableDownSamplingForcesDefault = r.Bool();
    o.DownSamplingFrequencyForcesDefault = r.Real();
  }
  o.BandpassAllowPointsToBeSkippedForcesDefault = r.Bool();
  o.HighpassMinMaxForcesDefault = r.Int();
  o.LowpassMinMaxForcesDefault = r.Int();
  o.DoHighPassFiltfpDependentForcesDefault = r.Bool();
  o.DoHighPassFiltfpIndependentForcesDefault = r.Bool();
  o.DoLowPassFiltfpDependentForcesDefault = r.Bool();
  o.DoLowPassFiltfpIndependentForcesDefault = r.Bool();
  o.HighPassFiltfpIndependentScaleForcesDefault = r.Int();
  o.LowPassFiltfpIndependentScaleForcesDefault = r.Int();
  o.CutOffLowBoundLimitFactorForcesDefault = r.Real();
  o.CutOffLowBoundLimitForcesDefault = r.Real();
  o.CutOffTopBoundLimitFactorForcesDefault = r.Real();
  o.CutOffTopBoundLimitForcesDefault = r.Real();
  if (v >= 2.75) {  // 113
    o.ForceDynAmpCorAutomaticFilterLengthDefault = r.Bool();
    o.ForceDynAmpCorFilterLengthDefault = r.Int();
    o.ForceDynAmpCorFilterTaperFilterDefault = r.Bool();
    o.ForceDynAmpCorFilterTaperWidthDefault = r.Real();
    o.ForceDynAmpCorFilterCutOffFactorDefault = r.Real();
  }
  o.AutomaticMinForceFilterConstDefault = r.Bool();  // 118
  o.AutomaticMaxForceFilterConstDefault = r.Bool();
  o.MinForceFilterConstDefault = r.Int();
  o.MaxForceFilterConstDefault = r.Int();
  o.DoBandPassFiltRunUpDownDefault = r.Bool();  // 122
  if (v >= 2.71) {
    o.EnableDownSamplingRunUpDefault = r.Bool();
    o.DownSamplingFrequencyRunUpDefault = r.Real();
  }
  o.BandpassAllowPointsToBeSkippedRunUpDownDefault = r.Bool();
  o.HighpassMinMaxRunUpDownDefault = r.Int();
  o.LowpassMinMaxRunUpDownDefault = r.Int();
  o.DoHighPassFiltfpDependentRunUpDownDefault = r.Bool();
  o.DoHighPassFiltfpIndependentRunUpDownDefault = r.Bool();
  o.DoLowPassFiltfpDependentRunUpDownDefault = r.Bool();
  o.DoLowPassFiltfpIndependentRunUpDownDefault = r.Bool();
  o.HighPassFiltfpIndependentScaleRunUpDownDefault = r.Int();
  o.LowPassFiltfpIndependentScaleRunUpDownDefault = r.Int();
  o.CutOffLowBoundLimitFactorRunUpDownDefault = r.Real();
  o.CutOffLowBoundLimitRunUpDownDefault = r.Real();
  o.CutOffTopBoundLimitFactorRunUpDownDefault = r.Real();
  o.CutOffTopBoundLimitRunUpDownDefault = r.Real();
  o.AutomaticFilterConstRunUpDownDefault = r.Bool();
  o.FilterConstRunUpDownDefault = r.Int();  // 139

  // ---- result blocks ----
  L.CutOffLow = r.Reals();  // 140
  L.CutOffTop = r.Reals();
  // These lists have one entry per calculation, or per file for forces with moments. Their lengths
  // are not checked here; the rebuild does it entry by entry. The FFT block sizes come last in
  // this layout, whereas the reader for 2.55 and below takes them third.
  L.FilterConstElevation = r.Ints();
  L.Hilbert = r.Ints();
  L.GFWindow = r.Ints();
  if (v >= 2.75) L.ForceDynAmp = r.Ints();  // 145
  L.MinForceConst = r.Ints();
  L.MaxForceConst = r.Ints();
  L.RunUpConst = r.Ints();
  L.SubSeries = r.Ints();
  L.FFTBlock = r.Ints();  // 150

  TTimeSeriesDisplayState& d = P.Display;
  TTimeSeriesTables& T = M.Tables;
  d.FreqShown = r.Bool();  // 151
  // Below 2.61 the block is stored whenever the analysis was switched on. From 2.61 it is stored
  // only if it was also shown. Reading it without this test would take the values of the next
  // block as its contents.
  if (o.DoFreqDomainAnalysisElevationDefault && IsElevation(type) && (v < 2.61 || d.FreqShown)) {
    L.FreqBlock = true;
    d.FreqPage = r.Int();  // F1
    T.SpectraSelectDataFile = ReadSelector(r);
    d.SpectraFile = r.Int();
    // -1 is allowed and means no selection. The size is cast to a signed type because in an
    // unsigned comparison -1 would become a huge number and be refused.
    if (d.SpectraFile < -1 ||
        d.SpectraFile >= static_cast<std::int64_t>(T.SpectraSelectDataFile.Items.size()))
      Fail("spectrum file selector out of range");
    T.SpectraSelectDataFile.ItemIndex = d.SpectraFile;
    d.SpectrumActive = r.Bool();
    d.TargetActive = r.Bool();
    d.TargetPoints = r.Points();  // F6
    // The declarators are evaluated from left to right, so rows is read before columns. The table
    // itself comes only after the reliabilities and the sort settings.
    const std::int32_t rows = r.Int(), cols = r.Int();
    L.RelFreq = r.Ints();  // F9
    d.FreqSortColumn = r.Int();
    d.FreqSortAscDesc = r.Int();
    ReadStoredTable320(r, rows, cols, v < 2.57, false, L, In.Files, T.FreqDomain);
    L.Spectra = Widen(r.SingleMatrix());  // F13
  }
  // Moments share the table variable of the frequency domain. The two blocks can't collide,
  // because the one above is read only for elevation types. This block does not depend on the
  // shown flag.
  if (type == kDataTypeForcesAndMoments) {  // M
    L.MomentBlock = true;
    const std::int32_t rows = r.Int(), cols = r.Int();
    L.RelMoments = r.Ints();
    P.ForceMomentSortColumn = r.Int();
    P.ForceMomentSortAscDesc = r.Int();
    ReadStoredTable320(r, rows, cols, false, false, L, In.Files, T.FreqDomain);
  }
  d.TimeShown = r.Bool();  // 154
  // Despite its name the option decides on the time block for all data types, forces and run-up
  // included.
  if (o.DoTimeDomainAnalysisElevationDefault && (v < 2.61 || d.TimeShown)) {
    L.TimeBlock = true;
    d.TimePage = r.Int();  // T1
    T.TimedomainSelectDataFile = ReadSelector(r);
    d.TimeFile = r.Int();
    if (d.TimeFile < -1 ||
        d.TimeFile >= static_cast<std::int64_t>(T.TimedomainSelectDataFile.Items.size()))
      Fail("time-domain file selector out of range");
    T.TimedomainSelectDataFile.ItemIndex = d.TimeFile;
    auto combo = [&](std::int32_t last, const char* what) {
      const std::int32_t i = r.Int();
      if (i > last) Fail(std::string(what) + " out of range");
      return i;
    };
    // Forces with moments have graph types up to 4, the other types up to 2, so the data type must
    // be known before this check.
    d.TimeGraphType = combo(type == kDataTypeForcesAndMoments ? 4 : 2, "graph type");
    if (v >= 2.65) d.XAxisTimeDomain = combo(1, "x axis item");
    if (v >= 2.91) {
      d.PlottingPaper = combo(2, "plotting paper item");
      d.ShowDistribution = combo(3, "distribution item");
    }
    if (v >= 2.57) {
      d.AutomaticGridSize = r.Bool();
      d.PeriodInc = r.Str();
      d.HeightInc = r.Str();
    }
    if (v >= 2.69) {
      d.WL = r.Bool();
      d.WLForceAndMoments = r.Str();
    }
    // T10: the flags present in the version, wave model series (6) never.
    for (std::size_t k = 0; k < d.TimeSeriesActive.size(); ++k) {
      bool present = k != 6;
      if (k == 3) present = v >= 2.57;
      if (k == 4) present = v >= 2.6;
      if (k >= 11 && k <= 14) present = v >= 2.69;
      if (k >= 15) present = v >= 2.91;
      if (present) d.TimeSeriesActive[k] = r.Bool();
    }
    if (v >= 2.57) {  // T11
      // The text is not needed but has to be consumed so that the points after it are read from
      // the right place. From 2.6 a second text follows it.
      r.Str();
      if (v >= 2.6) r.Str();
      d.GlukhovskiyPoints = r.Points();
      if (v >= 2.6) d.BattjesPoints = r.Points();
    }
    const std::int32_t rows = r.Int(), cols = r.Int();  // T12, T13
    L.RelTime = r.Ints();
    d.TimeSortColumn = r.Int();
    d.TimeSortAscDesc = r.Int();
    // Only tables of plain elevations have skewness and kurtosis columns that can be missing below
    // 2.64, so the data type takes part in the test.
    ReadStoredTable320(r, rows, cols, false, v < 2.64 && type == kDataTypeElevation, L, In.Files,
                       T.TimeDomain);
    L.WaveDistribution = Widen(r.Single3D());  // T18
    L.Eta = r.SingleMatrix();
    L.GF = r.SingleMatrix();
    // These lists change their stored form at 2.961, which ReadLines hides. The order of the four
    // calls is the stored order and must be kept.
    L.RunDown = ReadLines(r, v);  // T21
    L.RunUp = ReadLines(r, v);
    L.MinForce = ReadLines(r, v);
    L.MaxForce = ReadLines(r, v);
    if (v >= 2.69) {
      L.ForceSeries = r.SingleMatrix();  // T25
      L.MomentSeries = r.SingleMatrix();
      L.MinMoment = ReadLines(r, v);
      L.MaxMoment = ReadLines(r, v);
    }
    if (v >= 2.91) {
      // All 30 lists are stored for every data type, in the order that FitTargets expects.
      // TakeFits later picks those that the record type has.
      L.Fits.resize(30);
      for (auto& f : L.Fits) f = r.Reals();
    }
    if (v >= 2.911) {
      L.FitErrs.resize(12);
      for (auto& f : L.FitErrs) f = r.Bools();
    }
  }
  // If no results are shown, the work lists are simply dropped when the function ends. The strict
  // checks of the rebuild are not run in that case, so a project with short result lists can still
  // open.
  if (ResultsShown(P)) {
    RebuildOutputRecords(P, L);
    BuildInputRecords(P, L);
  }
  return form;
}

// ---- version 2.55 and below -------------------------------------------------------------------

namespace {

// A list of per-calculation value lists: a count line, per entry a count line and the values
// (below 2.54 each value preceded by a skipped line).
TDynamicMatrix OldValueLists(TOldTextLines& t, double v) {
  // In version 2.53, an entry with 3 values takes seven lines: its count, then three pairs of a
  // skipped line and a value.
  TDynamicMatrix m(static_cast<std::size_t>(t.Count()));
  for (auto& row : m) {
    row.resize(static_cast<std::size_t>(t.Count()));
    for (double& x : row) {
      if (v < 2.54) t.Skip();
      x = t.Real();
    }
  }
  return m;
}

// Narrows to float because the series are kept as Single lists in the work data. Digits beyond
// float precision are lost.
TDynamicMatrixSingle ToSingle(const TDynamicMatrix& m) {
  TDynamicMatrixSingle out;
  out.reserve(m.size());
  for (const auto& row : m) {
    TDynamicVectorSingle s;
    s.reserve(row.size());
    for (double x : row) s.push_back(static_cast<float>(x));
    out.push_back(std::move(s));
  }
  return out;
}

// Point lists of one real per point (below 2.54 followed by a skipped line); the real becomes the
// first coordinate, with a second coordinate 0 when TwoCoordinates.
TDynamic3DMatrix OldPointLists(TOldTextLines& t, double v, bool twoCoordinates) {
  // Here the extra line of the versions below 2.54 comes after the value, while in OldValueLists
  // it comes before, so the two loops can't share one body.
  TDynamic3DMatrix m(static_cast<std::size_t>(t.Count()));
  for (auto& entry : m) {
    entry.resize(static_cast<std::size_t>(t.Count()));
    for (auto& point : entry) {
      const double x = t.Real();
      if (v < 2.54) t.Skip();
      point = twoCoordinates ? TDynamicVector{x, 0.0} : TDynamicVector{x};
    }
  }
  return m;
}

// Integers of one list: a count then the values.
TDynamicVectorInteger OldInts(TOldTextLines& t) {
  const std::int32_t n = t.Int();
  // The sign is checked before the count is cast to an unsigned size and used to allocate the
  // list.
  if (n < 0) Fail("count out of range");
  t.CheckCount(n);
  TDynamicVectorInteger a(static_cast<std::size_t>(n));
  for (auto& x : a) x = t.Int();
  return a;
}
TDynamicVector OldReals(TOldTextLines& t) {
  const std::int32_t n = t.Int();
  if (n < 0) Fail("count out of range");
  t.CheckCount(n);
  TDynamicVector a(static_cast<std::size_t>(n));
  for (auto& x : a) x = t.Real();
  return a;
}

// Per file an entry count line, then per file, per entry a real.
TDynamicMatrix OldPerFileRows(TOldTextLines& t, std::size_t n) {
  // All the counts come first and then all the values, so the two loops can't be merged. Two files
  // with 2 and 1 entries are stored as 2, 1, a, b, c and give {a, b} and {c}.
  TDynamicMatrix m(n);
  for (auto& row : m) row.resize(static_cast<std::size_t>(t.Count()));
  for (auto& row : m)
    for (double& x : row) x = t.Real();
  return m;
}

// A stored table of the oldest versions under the frequency or time rules.
void OldTableBlock(TOldTextLines& t, double v, bool freq, std::int32_t type,
                   const TDynamicVectorString& files, TDynamicVectorInteger& reliabilities,
                   TResultTable& table) {
  // Reads the headings and rows of one table and adds the columns that the version lacks, so that
  // RebuildOutputRecords can use fixed cell positions. Each insertion into the headings has a
  // matching insertion into the cells of every row; the two loops must be changed together.
  const std::int32_t R = t.Int(), C = t.Int();
  if (R < 0 || C < 1) Fail("table size out of range");
  // One line of headings is added to the rows: 10 rows of 8 columns need 88 lines. The product is
  // formed in 64 bits, so large sizes don't overflow in the multiplication.
  t.CheckCount(static_cast<std::int64_t>(R + 1) * C);
  // Below 2.51 no reliabilities are stored and the zeros stay. The rebuild needs an entry per
  // calculation in either case.
  reliabilities.assign(static_cast<std::size_t>(R), 0);
  if (v >= 2.51)
    for (auto& x : reliabilities) x = t.Int();
  table.Columns.clear();
  table.Rows.clear();
  table.Rows.reserve(static_cast<std::size_t>(R));
  // Time tables below 2.55 lack the T_H1/3 column, and this gives the stored column before which
  // it is inserted. Below 2.51 file and channel share column 0, so the index is one lower, 5 and
  // not 6. Once the channel is split off, the new column stands at position 6 in both cases.
  auto th13 = [&](std::int32_t j) {
    return !freq && v < 2.55 && ((v < 2.51 && j == 5) || (v >= 2.51 && j == 6));
  };
  const bool moments = !freq && type == kDataTypeElevation;
  for (std::int32_t j = 0; j < C; ++j) {
    const std::string s = t.Line();
    if (freq) {
      if (v < 2.51 && j == 1) table.Columns.push_back("Ch.");
      // The stored heading of column 6 is replaced by the eps4 text and the eps2 heading is
      // inserted behind it. With only 7 columns there is no column 7 to trigger the insertion, so
      // both are added at column 6.
      if (j == 6) table.Columns.push_back("eps4 (Broadness Factor)");
      if (j == 7 || (C == 7 && j == 6)) table.Columns.push_back("eps2 (Narrowness Par.)");
      if (j != 6) table.Columns.push_back(s);
    } else {
      if (th13(j)) table.Columns.push_back("T_H1/3");
      if (v < 2.51 && j == 1) table.Columns.push_back("Ch.");
      table.Columns.push_back(s);
      // Skewness and kurtosis go in front of the last stored column: with C = 24 they follow
      // column 22, and column 23 moves behind them.
      if (moments && j == C - 2) {
        // The literal is split because a hex escape takes as many hex digits as follow it. Written
        // in one piece, the digit after \x9F would become part of the escape. The two bytes are
        // one character in UTF-8.
        table.Columns.push_back(
            "Skewness (\xC3\x9F"
            "1)");
        table.Columns.push_back(
            "Kurtosis (\xC3\x9F"
            "2)");
      }
    }
  }
  for (std::int32_t row = 0; row < R; ++row) {
    TResultRow tr;
    bool named = false;
    for (std::int32_t j = 0; j < C; ++j) {
      std::string s = t.Line();
      if (j == 0) {
        // From 2.51 the first column is the file name itself, and the channel is the next column,
        // which is added as a normal cell.
        if (v >= 2.51) {
          tr.Caption = s;
          named = true;
        } else {
          // Below 2.51 the first column joins the name without its folder and the channel. "a.dat
          // Ch: 2" gives the name "a.dat" and, five characters after the match, the channel cell
          // "2". The caption becomes the full name of the first file in the list that matches,
          // since the rebuild looks rows up by full name.
          const std::size_t p = s.find(" Ch: ");
          if (p != std::string::npos) {
            const std::string name = s.substr(0, p);
            for (const std::string& f : files)
              if (NameWithoutFolder(f) == name) {
                tr.Caption = f;
                named = true;
                break;
              }
            if (named) tr.Cells.push_back(s.substr(p + 5));
          }
        }
        // The caption is kept apart from the cells, so column 0 must not reach the code below that
        // adds cells.
        continue;
      }
      if (!named) Fail("table row of a file that is not in the list");
      if (freq) {
        if (j == 7) tr.Cells.push_back("??");
        tr.Cells.push_back(std::move(s));
        if (C == 7 && j == 6) tr.Cells.push_back("??");
      } else {
        if (th13(j)) tr.Cells.push_back("0");
        tr.Cells.push_back(std::move(s));
        if (moments && j == C - 2) {
          tr.Cells.push_back("??");
          tr.Cells.push_back("??");
        }
      }
    }
    table.Rows.push_back(std::move(tr));
  }
  table.RefillRequested = true;
}

TFileSelector OldSelector(TOldTextLines& t) {
  const std::int32_t n = t.Int();
  if (n < 0) Fail("selector count out of range");
  t.CheckCount(n);
  TFileSelector s;
  s.Items.resize(static_cast<std::size_t>(n));
  for (auto& x : s.Items) x = t.Line();
  return s;
}

}  // namespace

void ReadTimeSeriesProject255AndBelow(const std::string& Bytes, TTimeSeriesProject& P) {
  // This layout is plain lines without a separate section source. Unlike the newer reader it does
  // not rebase file names and returns no form number. It shares the work lists and the rebuild
  // functions, so it must leave them in the same shape.
  TOldTextLines t(Bytes);
  t.Skip();
  const std::string versionLine = t.Line();
  // The number starts after the first nine characters of the line. A shorter line can't hold a
  // version and is refused below, as is a number above 2.55 or one that compares false.
  const auto parsed = TryStrToFloat(versionLine.size() > 9 ? versionLine.substr(9) : "");
  if (!parsed || !(*parsed <= 2.55)) Fail("version line '" + versionLine + "'");
  const double v = *parsed;
  t.Skip();
  TTimeSeriesRunModel& M = P.Model;
  TTimeSeriesFileInputs& In = M.Inputs;
  TTimeSeriesOptions& o = M.Options;
  TTimeSeriesEditTexts& e = P.Edits;
  TOldWork L;

  // Step 2.
  std::int32_t type = 0;
  if (v >= 2.5) {
    type = t.IntLine();
    if (type < 0 || type > 3) Fail("data type out of range");
    // The numbering changed twice. Below 2.54 there was no pressure type, so 1 and 2 first move up
    // to 2 and 3. After that, 3 becomes 4 in every version: in 2.53 a stored 1 ends as 2 and a
    // stored 2 as 4. The shift must come first, and type 3 does not come out of this reader.
    if (v < 2.54 && type > 0) ++type;
    if (type == 3) type = 4;
  }
  M.Choices.DataType = type;
  std::string allFormat;
  // Up to 2.5 one line gives the format of all files. It is copied to each file further down.
  if (v <= 2.5) allFormat = t.Line() == "0" ? "ASCII" : "BinaerGWK16Bit";
  const std::int32_t n = t.Int();
  if (n < 0) Fail("file count out of range");
  t.CheckCount(n);
  const auto un = static_cast<std::size_t>(n);
  In.NoDataFiles = n;
  In.ProjectReportRangeEnd = n;
  // One line per file stands before the names and is passed over. The names come from the next n
  // lines.
  t.Skip(n);
  In.Files.clear();
  for (std::int32_t i = 0; i < n; ++i) In.Files.push_back(t.Line());
  // The text is kept as stored even for a single file, and CommonInput then uses it as the file
  // name of the input record.
  M.Choices.EditDataFiles = t.Line();
  e.DataFiles = M.Choices.EditDataFiles;
  e.NoHeadlines = t.Line();
  e.Gauge1CoulumnNo = t.Line();
  e.SampleFreq = t.Line();
  M.Choices.OffsetAdjustment = type == kDataTypeElevation ? 1 : 2;
  if (v >= 2.5) e.Offset = t.Line();
  e.Gauge1CalibCoef = ConvertOldCalibrationText(t.Line());
  e.LengthScale = t.Line();
  e.PointsToSkipStart = v >= 2.5 ? t.Line() : "0";
  e.PointsToSkipEnd = v >= 2.5 ? t.Line() : "0";
  if (v >= 2.54) {
    e.ElevationPressureTransducer = t.Line();
    M.Choices.AutomaticWaterDepth = t.Bool();
    e.WaterDepth = t.Line();
  }
  if (v >= 2.52) {
    M.Choices.ThresholdForce = t.Int();
    if (M.Choices.ThresholdForce < 0 || M.Choices.ThresholdForce > 2)
      Fail("force threshold item out of range");
    e.MinForceThreshold = t.Line();
    e.MaxForceThreshold = t.Line();
  } else {
    M.Choices.ThresholdForce = 0;
    e.MinForceThreshold = "0";
    e.MaxForceThreshold = "0";
  }

  // Step 3.
  In.HeadLineNo.assign(un, 0);
  In.Gauge1ChannelNo.assign(un, {});
  In.SampleFreq.assign(un, 0.0);
  In.Offset.assign(un, {});
  In.Gauge1CalibFunction.assign(un, {});
  In.WaterDepth.assign(un, {});
  In.LengthScale.assign(un, 0.0);
  In.PointsToSkipStart.assign(un, 0);
  In.PointsToSkipEnd.assign(un, 0);
  In.ElevationPressure.assign(un, {});
  In.MinForceThreshold.assign(un, {});
  In.MaxForceThreshold.assign(un, {});
  In.ProjectInfoTitle.assign(un, {});
  In.ProjectInfoDrawnBy.assign(un, {});
  In.ProjectInfoDate.assign(un, {});
  In.ProjectInfoRemarks.assign(un, {});
  L.Format.assign(un, {});
  L.ExtendedFormat.assign(un, {});
  L.FirstColumnTime.assign(un, 0);
  L.TotalChanNo.assign(un, 0);
  L.Channels.assign(un, {});
  if (v >= 2.51) {
    for (auto& f : L.Format) f = t.Line();
    for (auto& f : L.ExtendedFormat) f = t.Line();
  } else if (n > 0) {
    for (auto& f : L.Format) f = allFormat;
  }
  // The test for n has to come first, because Format[0] does not exist without files. Below 2.51
  // headline numbers are stored only for ASCII data, from 2.51 for every format. Where they are
  // absent, the zeros set above stay.
  if (n > 0 && (L.Format[0] == "ASCII" || v >= 2.51)) {
    for (auto& h : In.HeadLineNo) h = t.Int();
    if (v >= 2.5)
      for (auto& f : L.FirstColumnTime) f = t.Bool() ? 1 : 0;
  }
  if (v >= 2.5) {
    // The channel counts of all files come before the first channel, so they must be collected
    // before any channel is read.
    std::vector<std::int32_t> counts(un);
    for (auto& c : counts) {
      c = t.Int();
      if (c < 0) Fail("channel count out of range");
      // Each channel takes seven lines: number, name, range, factor, zero value, X and Y. A count
      // of 4 therefore needs 28 lines. The Z coordinate is not stored and is set to 0 below.
      t.CheckCount(7 * static_cast<std::int64_t>(c));
    }
    for (std::size_t i = 0; i < un; ++i) {
      L.Channels[i].resize(static_cast<std::size_t>(counts[i]));
      for (ChannelRecord& c : L.Channels[i]) {
        c.ChannelNo = t.Int();
        c.ChannelName = t.Line();
        c.Range = t.Int();
        c.CalibFunction = FactorText(t.Real());
        c.ZeroVolt = t.Real();
        c.XCoord = t.Real();
        c.YCoord = t.Real();
        c.ZCoord = 0;
      }
    }
  }
  // As in OldPerFileRows, the counts of all files come first and the values follow in a second
  // pass.
  for (auto& g : In.Gauge1ChannelNo) g.resize(static_cast<std::size_t>(t.Count()));
  for (auto& g : In.Gauge1ChannelNo)
    for (auto& x : g) x = t.Int();
  for (auto& f : In.SampleFreq) f = t.Real();
  if (v >= 2.5) In.Offset = OldPerFileRows(t, un);
  for (auto& g : In.Gauge1CalibFunction) g.resize(static_cast<std::size_t>(t.Count()));
  for (auto& g : In.Gauge1CalibFunction)
    for (auto& x : g) x = FactorText(t.Real());
  if (v >= 2.54) {
    In.WaterDepth = OldPerFileRows(t, un);
  } else if (v >= 2.51) {
    // From 2.51 and below 2.54 there is one depth per file, which becomes a list with one entry.
    // The rebuild then gives the first channel this depth and further channels 0.
    for (auto& w : In.WaterDepth) w = {t.Real()};
  } else {
    for (auto& w : In.WaterDepth) w = {0.0};
  }
  for (auto& x : In.LengthScale) x = t.Real();
  if (v >= 2.5) {
    for (auto& x : In.PointsToSkipStart) x = t.Int();
    for (auto& x : In.PointsToSkipEnd) x = t.Int();
  }
  for (auto& x : In.ProjectInfoTitle) x = t.Line();
  for (auto& x : In.ProjectInfoDrawnBy) x = t.Line();
  for (auto& x : In.ProjectInfoDate) x = t.Line();
  for (auto& x : In.ProjectInfoRemarks) x = t.Line();
  for (auto& x : L.TotalChanNo) x = t.Int();
  SizeAbsentLists(In);
  // Has to wait until the formats, channels, depths and project texts are read, since it copies
  // them. The pressure and threshold lists that follow aren't used there.
  RebuildTestParameters(P, L);
  // The zeros stay unless the version is at least 2.5 and below 2.53. From 2.53 the numbers are
  // stored per calculation and this list is not used.
  TDynamicVectorInteger perFileSubSeries(un, 0);
  if (v >= 2.5 && v < 2.53)
    for (auto& x : perFileSubSeries) x = t.Int();
  if (v >= 2.54) In.ElevationPressure = OldPerFileRows(t, un);
  if (v >= 2.52) {
    In.MinForceThreshold = OldPerFileRows(t, un);
    In.MaxForceThreshold = OldPerFileRows(t, un);
  }

  // Step 4.
  o.DoBandPassFiltElevationDefault = t.Bool();
  o.DoFreqDomainAnalysisElevationDefault = t.Bool();
  o.DoTimeDomainAnalysisElevationDefault = t.Bool();
  o.DoHighPassFiltfpDependentElevationDefault = t.Bool();
  o.DoHighPassFiltfpIndependentElevationDefault = t.Bool();
  o.DoLowPassFiltfpDependentElevationDefault = t.Bool();
  o.DoLowPassFiltfpIndependentElevationDefault = t.Bool();
  o.HighPassFiltfpIndependentScaleElevationDefault = t.Int();
  o.LowPassFiltfpIndependentScaleElevationDefault = t.Int();
  o.CutOffLowBoundLimitFactorElevationDefault = t.Real();
  o.CutOffLowBoundLimitElevationDefault = t.Real();
  o.CutOffTopBoundLimitFactorElevationDefault = t.Real();
  o.CutOffTopBoundLimitElevationDefault = t.Real();
  o.DataNoInFFTBlockDefault = t.Int();
  o.TaperWidthDefault = t.Real();
  o.OverlapDefault = t.Real();
  o.FilterConstElevationDefault = t.Int();
  o.HilbertFilterLengthDefault = t.Int();
  o.GFWindowSizeDefault = t.Int();
  o.RegularAnalysisOrderDefault = 5;
  o.RegularUOrQ_ZeroDefault = 0;
  if (v >= 2.51) {
    o.AutomaticDataNoInFFTBlockDefault = t.Bool();
    o.AutomaticHilbertFilterLengthDefault = t.Bool();
    o.AutomaticGFWindowSizeDefault = t.Bool();
    o.AutomaticFilterConstElevationDefault = t.Bool();
  } else {
    o.AutomaticDataNoInFFTBlockDefault = o.AutomaticHilbertFilterLengthDefault =
        o.AutomaticGFWindowSizeDefault = o.AutomaticFilterConstElevationDefault = false;
  }
  if (v >= 2.53) {
    L.CutOffLow = OldReals(t);
    L.CutOffTop = OldReals(t);
    L.FFTBlock = OldInts(t);
    L.FilterConstElevation = OldInts(t);
    L.Hilbert = OldInts(t);
    L.GFWindow = OldInts(t);
    L.MinForceConst = OldInts(t);
    L.MaxForceConst = OldInts(t);
    L.RunUpConst = OldInts(t);
    L.SubSeries = OldInts(t);
  } else {
    // Below 2.53 the lists per calculation are not stored, so their length is counted from the
    // channels. Channel 0 of an ASCII file whose first column is time is the time axis and is left
    // out: channels 0, 1 and 2 give two calculations.
    std::size_t calcs = 0;
    for (std::size_t i = 0; i < un; ++i)
      for (std::int32_t ch : In.Gauge1ChannelNo[i])
        if (!(L.Format[i] == "ASCII" && L.FirstColumnTime[i] != 0 && ch == 0)) ++calcs;
    L.CutOffLow.assign(calcs, 0.0);
    L.CutOffTop.assign(calcs, 0.0);
    L.FFTBlock.assign(calcs, o.DataNoInFFTBlockDefault);
    L.FilterConstElevation.assign(calcs, o.FilterConstElevationDefault);
    L.Hilbert.assign(calcs, o.HilbertFilterLengthDefault);
    L.GFWindow.assign(calcs, o.GFWindowSizeDefault);
    L.MinForceConst.assign(calcs, o.MinForceFilterConstDefault);
    L.MaxForceConst.assign(calcs, o.MaxForceFilterConstDefault);
    L.RunUpConst.assign(calcs, o.FilterConstRunUpDownDefault);
    // One number per file stands for every calculation of that file (taken as one entry per
    // file, every file with more than one channel could never open).
    L.SubSeries.clear();
    // The condition must be the same as in the count above so that this list is as long as the
    // others. A file with number 4 and three counted channels adds 4, 4, 4.
    for (std::size_t i = 0; i < un; ++i)
      for (std::int32_t ch : In.Gauge1ChannelNo[i])
        if (!(L.Format[i] == "ASCII" && L.FirstColumnTime[i] != 0 && ch == 0))
          L.SubSeries.push_back(perFileSubSeries[i]);
  }
  // Force and run-up options exist from 2.52. For older projects they keep the value that the
  // project had on entry.
  if (v >= 2.52) {
    o.DoBandPassFiltForcesDefault = t.Bool();
    o.DoHighPassFiltfpDependentForcesDefault = t.Bool();
    o.DoHighPassFiltfpIndependentForcesDefault = t.Bool();
    o.DoLowPassFiltfpDependentForcesDefault = t.Bool();
    o.DoLowPassFiltfpIndependentForcesDefault = t.Bool();
    o.HighPassFiltfpIndependentScaleForcesDefault = t.Int();
    o.LowPassFiltfpIndependentScaleForcesDefault = t.Int();
    o.CutOffLowBoundLimitFactorForcesDefault = t.Real();
    o.CutOffLowBoundLimitForcesDefault = t.Real();
    o.CutOffTopBoundLimitFactorForcesDefault = t.Real();
    o.CutOffTopBoundLimitForcesDefault = t.Real();
    o.AutomaticMinForceFilterConstDefault = t.Bool();
    o.AutomaticMaxForceFilterConstDefault = t.Bool();
    o.MinForceFilterConstDefault = t.Int();
    o.MaxForceFilterConstDefault = t.Int();
    o.DoBandPassFiltRunUpDownDefault = t.Bool();
    o.DoHighPassFiltfpDependentRunUpDownDefault = t.Bool();
    o.DoHighPassFiltfpIndependentRunUpDownDefault = t.Bool();
    o.DoLowPassFiltfpDependentRunUpDownDefault = t.Bool();
    o.DoLowPassFiltfpIndependentRunUpDownDefault = t.Bool();
    o.HighPassFiltfpIndependentScaleRunUpDownDefault = t.Int();
    o.LowPassFiltfpIndependentScaleRunUpDownDefault = t.Int();
    o.CutOffLowBoundLimitFactorRunUpDownDefault = t.Real();
    o.CutOffLowBoundLimitRunUpDownDefault = t.Real();
    o.CutOffTopBoundLimitFactorRunUpDownDefault = t.Real();
    o.CutOffTopBoundLimitRunUpDownDefault = t.Real();
    o.AutomaticFilterConstRunUpDownDefault = t.Bool();
    o.FilterConstRunUpDownDefault = t.Int();
  }

  // Step 5.
  TTimeSeriesDisplayState& d = P.Display;
  TTimeSeriesTables& T = M.Tables;
  d.FreqShown = t.Bool();
  // Here the block depends only on the option and the data type. The shown flag is read, but it
  // does not decide whether the block is stored.
  if (o.DoFreqDomainAnalysisElevationDefault && IsElevation(type)) {
    L.FreqBlock = true;
    // Page 1 is kept and any other number becomes 2, so the display state can't receive an unknown
    // page. The time page below maps a stored 3 to 1 and the rest to 2.
    d.FreqPage = t.Int() == 1 ? 1 : 2;
    T.SpectraSelectDataFile = OldSelector(t);
    d.SpectraFile = t.Int();
    if (d.SpectraFile < -1 ||
        d.SpectraFile >= static_cast<std::int64_t>(T.SpectraSelectDataFile.Items.size()))
      Fail("spectrum file selector out of range");
    T.SpectraSelectDataFile.ItemIndex = d.SpectraFile;
    d.SpectrumActive = t.Bool();
    d.TargetActive = t.Bool();
    const std::int32_t p = t.Int();
    if (p < 0) Fail("point count out of range");
    // Each point takes two values, so 50 points need 100 lines. The product is formed in 64 bits.
    t.CheckCount(2 * static_cast<std::int64_t>(p));
    d.TargetPoints.resize(static_cast<std::size_t>(p));
    for (auto& [x, y] : d.TargetPoints) {
      x = static_cast<float>(t.Real());
      y = static_cast<float>(t.Real());
    }
    OldTableBlock(t, v, true, type, In.Files, L.RelFreq, T.FreqDomain);
    L.Spectra = OldValueLists(t, v);
  }
  d.TimeShown = t.Bool();
  if (o.DoTimeDomainAnalysisElevationDefault) {
    L.TimeBlock = true;
    d.TimePage = t.Int() == 3 ? 1 : 2;
    T.TimedomainSelectDataFile = OldSelector(t);
    d.TimeFile = t.Int();
    if (d.TimeFile < -1 ||
        d.TimeFile >= static_cast<std::int64_t>(T.TimedomainSelectDataFile.Items.size()))
      Fail("time-domain file selector out of range");
    T.TimedomainSelectDataFile.ItemIndex = d.TimeFile;
    d.TimeGraphType = t.Int();
    if (d.TimeGraphType > 2) Fail("graph type out of range");
    if (v < 2.54) t.Skip(2);
    // Only these flags are stored, without a place for the others, which keep their value. From
    // 2.51 four more follow for the indexes 7 to 10.
    for (std::size_t k : {0, 1, 2, 5}) d.TimeSeriesActive[k] = t.Bool();
    if (v >= 2.51)
      for (std::size_t k : {7, 8, 9, 10}) d.TimeSeriesActive[k] = t.Bool();
    OldTableBlock(t, v, false, type, In.Files, L.RelTime, T.TimeDomain);
    // Wave height distributions: from 2.54 points of two reals; below, one real per point whose
    // square root (scale factor 1) is the height, the first coordinate 0.
    L.WaveDistribution.resize(static_cast<std::size_t>(t.Count()));
    for (auto& entry : L.WaveDistribution) {
      entry.resize(static_cast<std::size_t>(t.Count()));
      for (auto& point : entry) {
        if (v >= 2.54) {
          const double x = t.Real();
          point = {x, t.Real()};
        } else {
          const double s = t.Real();
          // The line after each value is not used but must be consumed. A stored 2.25 gives the
          // point {0, 1.5}. Negative values are refused before the square root, which would give
          // no number.
          t.Skip();
          if (s < 0) Fail("negative wave height distribution value");
          point = {0.0, std::sqrt(s)};
        }
      }
    }
    if (v < 2.54) {
      // Versions below 2.54 have further lists here that are not kept. Each item takes two lines,
      // so a list of 5 means skipping 10, and the elevation series start only after the last list.
      const std::int32_t lists = t.Count();
      for (std::int32_t i = 0; i < lists; ++i) {
        const std::int32_t m = t.Count();
        t.CheckCount(2 * static_cast<std::int64_t>(m));
        t.Skip(2 * static_cast<std::int64_t>(m));
      }
    }
    L.Eta = ToSingle(OldValueLists(t, v));
    L.GF = ToSingle(OldValueLists(t, v));
    // Below 2.51 these four lists are not stored and stay empty. Run-down and run-up points get a
    // second coordinate of 0, force points have one coordinate.
    if (v >= 2.51) {
      L.RunDown = OldPointLists(t, v, true);
      L.RunUp = OldPointLists(t, v, true);
      L.MinForce = OldPointLists(t, v, false);
      L.MaxForce = OldPointLists(t, v, false);
    }
  }
  // Step 6: trailing options.
  if (v >= 2.54) {
    o.DensityDefault = t.Real();
    o.PresConvCutOffHValueDefault = t.Real();
  }
  if (v >= 2.55) o.DoPresConvCutOffDefault = t.Bool();
  o.BandpassAllowPointsToBeSkippedElevationDefault = t.Bool();
  o.BandpassOnlyForPeriodCalcElevationDefault = false;
  if (v >= 2.52) {
    o.BandpassAllowPointsToBeSkippedForcesDefault = t.Bool();
    o.BandpassAllowPointsToBeSkippedRunUpDownDefault = t.Bool();
  }
  if (v >= 2.54) {
    o.HighpassMinMaxElevationDefault = t.Int();
    o.LowpassMinMaxElevationDefault = t.Int();
    o.HighpassMinMaxForcesDefault = t.Int();
    o.LowpassMinMaxForcesDefault = t.Int();
    o.HighpassMinMaxRunUpDownDefault = t.Int();
    o.LowpassMinMaxRunUpDownDefault = t.Int();
  } else {
    o.HighpassMinMaxElevationDefault = 1;
    o.LowpassMinMaxElevationDefault = 0;
    o.HighpassMinMaxForcesDefault = 1;
    o.LowpassMinMaxForcesDefault = 0;
    o.HighpassMinMaxRunUpDownDefault = 1;
    o.LowpassMinMaxRunUpDownDefault = 0;
  }
  // Must stay at the very end: BuildInputRecords copies the density and the filter options, and
  // some of these are read only in the last step.
  if (ResultsShown(P)) {
    RebuildOutputRecords(P, L);
    BuildInputRecords(P, L);
  }
}
