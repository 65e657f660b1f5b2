#include "analysis/timeseries/timeseries_project.h"

#include <cmath>
#include <system_error>

#include "analysis/shared/old_project_text.h"
#include "analysis/timeseries/timeseries_project_old.h"
#include "types/errors.h"
#include "types/extended80.h"
#include "types/load_streams.h"
#include "types/number_text.h"
#include "types/project_section_reader.h"
#include "types/shared_record_streams.h"
#include "types/timeseries_streams.h"
#include "types/versioned_writer.h"

namespace g = timeseries_gates;

namespace {

bool IsElevation(std::int32_t dataType) {
  return dataType == kDataTypeElevation || dataType == kDataTypeElevationFromPressure;
}

}  // namespace

void WriteTimeSeriesSection(TMyFileStream& s, const TTimeSeriesProject& P, double v) {
  const TTimeSeriesRunModel& M = P.Model;
  const TTimeSeriesFileInputs& In = M.Inputs;
  const TTimeSeriesResults& R = M.Results;
  TVersionedWriter w{s, v};
  const std::int32_t n = In.NoDataFiles;
  const std::int32_t type = M.Choices.DataType;
  // Result records exist only in the current layout.
  const bool shown = ResultsShown(P) && v >= MarelogVersion;

  w.Int(type);  // 1
  if (IsElevation(type)) {
    WriteTTimeSeriesAnalysisResultsInputWaveElevationArray(
        s, shown, R.TimeSeriesAnalysisResultsInputWaveElevationArray);
    WriteTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray(
        s, shown, R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray);
    if (v >= g::kWaveType)
      WriteTTimeSeriesAnalysisRegularResultsOutputWaveElevationArray(
          s, shown, R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray);
    if (v >= g::kBichromatic)
      WriteTTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray(
          s, shown, R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray);
  } else if (type == kDataTypeForces) {
    WriteTTimeSeriesAnalysisResultsInputForceArray(s, shown,
                                                   R.TimeSeriesAnalysisResultsInputForceArray);
    WriteTTimeSeriesAnalysisResultsOutputForceArray(s, shown,
                                                    R.TimeSeriesAnalysisResultsOutputForceArray);
  } else if (type == kDataTypeForcesAndMoments) {
    WriteTTimeSeriesAnalysisResultsInputForceMomentArray(
        s, shown, R.TimeSeriesAnalysisResultsInputForceMomentArray);
    WriteTTimeSeriesAnalysisResultsOutputForceMomentArray(
        s, shown, R.TimeSeriesAnalysisResultsOutputForceMomentArray);
  } else if (type == kDataTypeRunUpDown) {
    WriteTTimeSeriesAnalysisResultsInputRunUpDownArray(
        s, shown, R.TimeSeriesAnalysisResultsInputRunUpDownArray);
    WriteTTimeSeriesAnalysisResultsOutputRunUpDownArray(
        s, shown, R.TimeSeriesAnalysisResultsOutputRunUpDownArray);
  }
  if (v >= g::kExtraPage) w.Bool(P.ShowExtraTimeSeriesPageInReports);  // 12
  if (v >= g::kDistributions) {
    w.Bool(P.ShowBattjesDistInReports);
    w.Bool(P.ShowGlukhovskyDistInReports);
  }
  w.Int(n);  // 15
  if (n < 0) throw EMarelogError("The number of data files is negative.");
  if (n <= 1) {
    for (std::int32_t i = 0; i < n; ++i) w.Str(M.Choices.EditDataFiles);
  } else {
    RequireOnePerFile(In.Files.size(), n, "of data files");
    for (const auto& f : In.Files) w.Str(f);
  }
  if (v >= g::kWaveType) w.Int(M.Choices.WaveType);  // 17
  const TTimeSeriesEditTexts& e = P.Edits;
  w.Str(M.Choices.EditDataFiles);
  for (const std::string* t :
       {&e.NoHeadlines, &e.Gauge1CoulumnNo, &e.Gauge2CoulumnNo, &e.SampleFreq, &e.Offset,
        &e.Offset2, &e.Gauge1CalibCoef, &e.Gauge2CalibCoef, &e.LengthScale, &e.PointsToSkipStart,
        &e.PointsToSkipEnd})
    w.Str(*t);
  if (v >= g::kPeriod1) w.Str(e.RegularWavePeriod1);
  if (v >= g::kBichromatic) w.Str(e.RegularWavePeriod2);
  w.Str(e.ElevationPressureTransducer);
  w.Bool(M.Choices.AutomaticWaterDepth);
  w.Str(e.WaterDepth);
  if (v >= g::kDistributions) w.Str(e.SeaBedSlope);
  w.Int(M.Choices.ThresholdForce);
  w.Str(e.MinForceThreshold);
  w.Str(e.MaxForceThreshold);
  w.Int(M.Choices.ThresholdMoments);
  w.Str(e.MinMomentThreshold);
  w.Str(e.MaxMomentThreshold);
  w.Bool(M.Choices.DynamicalAmpCorrection);
  w.Str(e.EigenFreq);
  w.Str(e.DampingRatio);  // 44

  // Every per-file list holds one entry per file, as the reader requires.
  RequireOnePerFile(In.FilesTestParameters.size(), n, "of test parameters");
  RequireOnePerFile(In.ProjectInfoSampleTime.size(), n, "ProjectInfoSampleTime");
  RequireOnePerFile(In.Gauge1ChannelNo.size(), n, "Gauge1ChannelNo");
  RequireOnePerFile(In.Gauge1ChannelNoForcesAndMoments.size(), n,
                    "Gauge1ChannelNoForcesAndMoments");
  RequireOnePerFile(In.Gauge2ChannelNoForcesAndMoments.size(), n,
                    "Gauge2ChannelNoForcesAndMoments");
  RequireOnePerFile(In.SampleFreq.size(), n, "SampleFreq");
  RequireOnePerFile(In.Offset.size(), n, "Offset");
  RequireOnePerFile(In.Offset1ForcesAndMoments.size(), n, "Offset1ForcesAndMoments");
  RequireOnePerFile(In.Offset2ForcesAndMoments.size(), n, "Offset2ForcesAndMoments");
  RequireOnePerFile(In.Gauge1CalibFunction.size(), n, "Gauge1CalibFunction");
  RequireOnePerFile(In.Gauge1CalibFunctionForcesAndMoments.size(), n,
                    "Gauge1CalibFunctionForcesAndMoments");
  RequireOnePerFile(In.Gauge2CalibFunctionForcesAndMoments.size(), n,
                    "Gauge2CalibFunctionForcesAndMoments");
  RequireOnePerFile(In.WaterDepth.size(), n, "WaterDepth");
  RequireOnePerFile(In.SeaBedSlope.size(), n, "SeaBedSlope");
  RequireOnePerFile(In.LengthScale.size(), n, "LengthScale");
  RequireOnePerFile(In.WavePeriod1.size(), n, "WavePeriod1");
  RequireOnePerFile(In.WavePeriod2.size(), n, "WavePeriod2");
  RequireOnePerFile(In.PointsToSkipStart.size(), n, "PointsToSkipStart");
  RequireOnePerFile(In.PointsToSkipEnd.size(), n, "PointsToSkipEnd");
  RequireOnePerFile(In.ProjectInfoTitle.size(), n, "ProjectInfoTitle");
  RequireOnePerFile(In.ProjectInfoDrawnBy.size(), n, "ProjectInfoDrawnBy");
  RequireOnePerFile(In.ProjectInfoDate.size(), n, "ProjectInfoDate");
  RequireOnePerFile(In.ProjectInfoRemarks.size(), n, "ProjectInfoRemarks");
  RequireOnePerFile(In.ElevationPressure.size(), n, "ElevationPressure");
  RequireOnePerFile(In.MinForceThreshold.size(), n, "MinForceThreshold");
  RequireOnePerFile(In.MaxForceThreshold.size(), n, "MaxForceThreshold");
  RequireOnePerFile(In.MinForceThresholdForcesAndMoments.size(), n,
                    "MinForceThresholdForcesAndMoments");
  RequireOnePerFile(In.MaxForceThresholdForcesAndMoments.size(), n,
                    "MaxForceThresholdForcesAndMoments");
  RequireOnePerFile(In.MinMomentThresholdForcesAndMoments.size(), n,
                    "MinMomentThresholdForcesAndMoments");
  RequireOnePerFile(In.MaxMomentThresholdForcesAndMoments.size(), n,
                    "MaxMomentThresholdForcesAndMoments");
  RequireOnePerFile(In.EigenFreq.size(), n, "EigenFreq");
  RequireOnePerFile(In.DampingRatio.size(), n, "DampingRatio");
  const bool legacy = v <= g::kLegacyListsUpTo;
  if (!legacy) {
    if (v >= g::kSecondTestParametersBelow) {
      WriteFilesTestParameters(s, In.FilesTestParameters);  // 45
    } else {
      // Before the channel overrides an entry ended with its channel table; the sea state
      // went to the second list (45a), one entry per file.
      for (int list = 0; list < 2; ++list) {
        s.WriteInt64(static_cast<std::int64_t>(n));
        for (TDataFileTestParameters p : In.FilesTestParameters) {
          p.ChannelSpecParOverride.clear();
          TMyFileStream entry;
          WriteFileTestParameters(entry, p);
          s.Write(entry.Bytes().data(), entry.Bytes().size() - 8);  // without the empty overrides
        }
      }
    }
  } else {
    TDynamicVectorString formats, extended;
    for (const auto& p : In.FilesTestParameters) {
      formats.push_back(p.FormatDataFile);
      extended.push_back(p.ExtendedFileFormatInfo);
    }
    w.Strs(formats);   // 45b
    w.Strs(extended);  // 45c
  }
  if (v >= g::kSampleTimes) w.Strs(In.ProjectInfoSampleTime);  // 46
  RequireOnePerFile(In.HeadLineNo.size(), n, "HeadLineNo");
  s.WriteArrayOfInteger(In.HeadLineNo);  // 47
  if (legacy) {
    TDynamicVectorBoolean firstTime;
    for (const auto& p : In.FilesTestParameters) firstTime.push_back(p.FirstColumnTime ? 1 : 0);
    s.WriteArrayOfBoolean(firstTime);                      // 47a
    for (std::int32_t i = 0; i < n; ++i) s.WriteInt64(0);  // 47b: empty channel tables
  }
  s.WriteArrayOfArrayOfInteger(In.Gauge1ChannelNo);  // 48
  s.WriteArrayOfInteger(In.Gauge1ChannelNoForcesAndMoments);
  s.WriteArrayOfInteger(In.Gauge2ChannelNoForcesAndMoments);
  w.Reals(In.SampleFreq);  // 51
  w.RealMatrix(In.Offset);
  w.Reals(In.Offset1ForcesAndMoments);
  w.Reals(In.Offset2ForcesAndMoments);
  w.StrMatrix(In.Gauge1CalibFunction);  // 55
  w.Strs(In.Gauge1CalibFunctionForcesAndMoments);
  w.Strs(In.Gauge2CalibFunctionForcesAndMoments);
  w.RealMatrix(In.WaterDepth);  // 58
  if (v >= g::kDistributions) w.RealMatrix(In.SeaBedSlope);
  w.Reals(In.LengthScale);  // 60
  const bool seaState = legacy && v >= g::kPerFileSeaState;
  if (seaState) {  // 60a
    TDynamicVectorInteger spectrum, spreadingDist;
    TDynamicVector gamma, height;
    for (const auto& p : In.FilesTestParameters) {
      spectrum.push_back(p.TestSpecPar.Spectrum);
      spreadingDist.push_back(p.SpreadingDist);
      gamma.push_back(p.TestSpecPar.Gamma);
      height.push_back(p.TestSpecPar.WaveHeight);
    }
    s.WriteArrayOfInteger(spectrum);
    s.WriteArrayOfInteger(spreadingDist);
    w.Reals(gamma);
    w.Reals(height);
  }
  if (v >= g::kPerFileSeaState) w.Reals(In.WavePeriod1);  // 61
  if (seaState) {                                         // 61a
    TDynamicVector direction, spreading, depthRef, waf;
    for (const auto& p : In.FilesTestParameters) {
      direction.push_back(p.Direction);
      spreading.push_back(p.Spreading);
      depthRef.push_back(p.WaterDepthRef);
      waf.push_back(p.WAF);
    }
    w.Reals(direction);
    w.Reals(spreading);
    w.Reals(depthRef);
    w.Reals(waf);
  }
  if (v >= g::kBichromatic) w.Reals(In.WavePeriod2);  // 62
  s.WriteArrayOfInteger(In.PointsToSkipStart);
  s.WriteArrayOfInteger(In.PointsToSkipEnd);
  w.Strs(In.ProjectInfoTitle);  // 65
  w.Strs(In.ProjectInfoDrawnBy);
  w.Strs(In.ProjectInfoDate);
  w.Strs(In.ProjectInfoRemarks);
  if (legacy) {  // 68a
    TDynamicVectorInteger total;
    for (const auto& p : In.FilesTestParameters) total.push_back(p.TotalChanNo);
    s.WriteArrayOfInteger(total);
  }
  w.RealMatrix(In.ElevationPressure);  // 69
  w.RealMatrix(In.MinForceThreshold);
  w.RealMatrix(In.MaxForceThreshold);
  w.Reals(In.MinForceThresholdForcesAndMoments);
  w.Reals(In.MaxForceThresholdForcesAndMoments);
  w.Reals(In.MinMomentThresholdForcesAndMoments);
  w.Reals(In.MaxMomentThresholdForcesAndMoments);
  w.Real(M.Choices.Pos1);  // 76
  w.Real(M.Choices.Pos2);
  w.Real(M.Choices.PosResults);
  w.Int(M.Choices.MomentPosDirection);
  w.Reals(In.EigenFreq);  // 80
  w.Reals(In.DampingRatio);
  w.Int(M.Choices.OffsetAdjustment);  // 82

  const TTimeSeriesOptions& o = M.Options;
  w.Bool(o.DoBandPassFiltElevationDefault);  // 83
  w.Bool(o.DoFreqDomainAnalysisElevationDefault);
  w.Bool(o.DoTimeDomainAnalysisElevationDefault);
  w.Bool(o.EnableDownSamplingElevationsDefault);
  w.Real(o.DownSamplingFrequencyElevationsDefault);
  if (v >= g::kChannelDescriptions) w.Bool(o.ShowChDescrpInListViews);  // 88
  w.Real(o.DensityDefault);
  w.Real(o.PresConvCutOffHValueDefault);
  w.Bool(o.DoPresConvCutOffDefault);
  w.Bool(o.BandpassAllowPointsToBeSkippedElevationDefault);
  if (v >= g::kBandpassPeriodOnly) w.Bool(o.BandpassOnlyForPeriodCalcElevationDefault);
  w.Int(o.HighpassMinMaxElevationDefault);  // 94
  w.Int(o.LowpassMinMaxElevationDefault);
  w.Bool(o.DoHighPassFiltfpDependentElevationDefault);
  w.Bool(o.DoHighPassFiltfpIndependentElevationDefault);
  w.Bool(o.DoLowPassFiltfpDependentElevationDefault);
  w.Bool(o.DoLowPassFiltfpIndependentElevationDefault);
  w.Int(o.HighPassFiltfpIndependentScaleElevationDefault);  // 100
  w.Int(o.LowPassFiltfpIndependentScaleElevationDefault);
  w.Real(o.CutOffLowBoundLimitFactorElevationDefault);
  w.Real(o.CutOffLowBoundLimitElevationDefault);
  w.Real(o.CutOffTopBoundLimitFactorElevationDefault);
  w.Real(o.CutOffTopBoundLimitElevationDefault);
  w.Int(o.DataNoInFFTBlockDefault);  // 106
  w.Real(o.TaperWidthDefault);
  w.Real(o.OverlapDefault);
  w.Int(o.FilterConstElevationDefault);
  w.Int(o.HilbertFilterLengthDefault);  // 110
  w.Int(o.GFWindowSizeDefault);
  if (v >= g::kWaveType) w.Int(o.RegularAnalysisOrderDefault);
  if (v >= g::kLegacyListsUpTo) w.Int(o.RegularUOrQ_ZeroDefault);
  w.Bool(o.AutomaticDataNoInFFTBlockDefault);  // 114
  w.Bool(o.AutomaticHilbertFilterLengthDefault);
  w.Bool(o.AutomaticGFWindowSizeDefault);
  w.Bool(o.AutomaticFilterConstElevationDefault);
  w.Bool(o.DoBandPassFiltForcesDefault);  // 118
  w.Bool(o.EnableDownSamplingForcesDefault);
  w.Real(o.DownSamplingFrequencyForcesDefault);
  w.Bool(o.BandpassAllowPointsToBeSkippedForcesDefault);
  w.Int(o.HighpassMinMaxForcesDefault);
  w.Int(o.LowpassMinMaxForcesDefault);
  w.Bool(o.DoHighPassFiltfpDependentForcesDefault);
  w.Bool(o.DoHighPassFiltfpIndependentForcesDefault);
  w.Bool(o.DoLowPassFiltfpDependentForcesDefault);
  w.Bool(o.DoLowPassFiltfpIndependentForcesDefault);
  w.Int(o.HighPassFiltfpIndependentScaleForcesDefault);  // 128
  w.Int(o.LowPassFiltfpIndependentScaleForcesDefault);
  w.Real(o.CutOffLowBoundLimitFactorForcesDefault);
  w.Real(o.CutOffLowBoundLimitForcesDefault);
  w.Real(o.CutOffTopBoundLimitFactorForcesDefault);
  w.Real(o.CutOffTopBoundLimitForcesDefault);
  w.Bool(o.ForceDynAmpCorAutomaticFilterLengthDefault);  // 134
  w.Int(o.ForceDynAmpCorFilterLengthDefault);
  w.Bool(o.ForceDynAmpCorFilterTaperFilterDefault);
  w.Real(o.ForceDynAmpCorFilterTaperWidthDefault);
  w.Real(o.ForceDynAmpCorFilterCutOffFactorDefault);
  w.Bool(o.AutomaticMinForceFilterConstDefault);
  w.Bool(o.AutomaticMaxForceFilterConstDefault);
  w.Int(o.MinForceFilterConstDefault);
  w.Int(o.MaxForceFilterConstDefault);
  w.Bool(o.DoBandPassFiltRunUpDownDefault);  // 143
  w.Bool(o.EnableDownSamplingRunUpDefault);
  w.Real(o.DownSamplingFrequencyRunUpDefault);
  w.Bool(o.BandpassAllowPointsToBeSkippedRunUpDownDefault);
  w.Int(o.HighpassMinMaxRunUpDownDefault);
  w.Int(o.LowpassMinMaxRunUpDownDefault);
  w.Bool(o.DoHighPassFiltfpDependentRunUpDownDefault);
  w.Bool(o.DoHighPassFiltfpIndependentRunUpDownDefault);
  w.Bool(o.DoLowPassFiltfpDependentRunUpDownDefault);
  w.Bool(o.DoLowPassFiltfpIndependentRunUpDownDefault);
  w.Int(o.HighPassFiltfpIndependentScaleRunUpDownDefault);  // 153
  w.Int(o.LowPassFiltfpIndependentScaleRunUpDownDefault);
  w.Real(o.CutOffLowBoundLimitFactorRunUpDownDefault);
  w.Real(o.CutOffLowBoundLimitRunUpDownDefault);
  w.Real(o.CutOffTopBoundLimitFactorRunUpDownDefault);
  w.Real(o.CutOffTopBoundLimitRunUpDownDefault);
  w.Bool(o.AutomaticFilterConstRunUpDownDefault);
  w.Int(o.FilterConstRunUpDownDefault);  // 160

  const TTimeSeriesDisplayState& d = P.Display;
  w.Bool(d.FreqShown);  // 161
  if (IsElevation(type) && d.FreqShown) {
    w.Int(d.FreqPage);
    w.Bool(d.SpectrumActive);
    w.Bool(d.TargetActive);
    w.Points(d.TargetPoints);
    if (v >= g::kErrorSeries) w.Bool(d.ErrorActive);
    w.Int(d.FreqSortColumn);
    w.Int(d.FreqSortAscDesc);
  }
  if (type == kDataTypeForcesAndMoments) {  // 163
    w.Int(P.ForceMomentSortColumn);
    w.Int(P.ForceMomentSortAscDesc);
  }
  w.Bool(d.TimeShown);  // 164
  if (d.TimeShown) {
    w.Int(d.TimePage);
    w.Int(d.TimeGraphType);
    w.Int(d.XAxisTimeDomain);
    w.Int(d.PlottingPaper);
    w.Int(d.ShowDistribution);
    w.Bool(d.AutomaticGridSize);
    w.Str(d.PeriodInc);
    w.Str(d.HeightInc);
    w.Bool(d.WL);
    w.Str(d.WLForceAndMoments);
    for (std::size_t k = 0; k < d.TimeSeriesActive.size(); ++k)
      if (k != 6 || v >= g::kWaveModelSeries) w.Bool(d.TimeSeriesActive[k]);
    w.Points(d.GlukhovskiyPoints);
    w.Points(d.BattjesPoints);
    w.Int(d.TimeSortColumn);
    w.Int(d.TimeSortAscDesc);
  }
  // Old layouts hold no results, so their selectors select nothing.
  if (IsElevation(type) && d.FreqShown) w.Int(shown ? d.SpectraFile : -1);  // 166
  if (d.TimeShown) w.Int(shown ? d.TimeFile : -1);                          // 167
}

std::string TimeSeriesProjectBytes(const TTimeSeriesProject& P, double Version,
                                   const std::string& ProjectFileName) {
  TMyFileStream s;
  s.WriteAnsiString(kProjectHeaderText);
  s.WriteExtended80(DoubleToExtended80(Version));
  if (Version < kDoubleAndUnicodeVersion) {
    s.WriteAnsiString(kTimeSeriesProjectName);
  } else {
    s.WriteString(kTimeSeriesProjectName);
  }
  s.WriteInteger(0);
  if (Version < kDoubleAndUnicodeVersion) {
    s.WriteAnsiString(ProjectFileName);
  } else {
    s.WriteString(ProjectFileName);
  }
  WriteTimeSeriesSection(s, P, Version);
  return s.Bytes();
}

// ---- reading ----------------------------------------------------------------------------------

namespace {

// Rows of the file selectors: one per analysed channel of every stored file (data type 3: one
// per file).
template <typename A>
std::size_t RowsOf(const A& files) {
  std::size_t rows = 0;
  for (const auto& f : files) rows += f.size();
  return rows;
}

std::size_t StoredRows(const TTimeSeriesRunModel& M) {
  const TTimeSeriesResults& R = M.Results;
  switch (M.Choices.DataType) {
    case kDataTypeForces:
      return RowsOf(R.TimeSeriesAnalysisResultsOutputForceArray);
    case kDataTypeForcesAndMoments:
      return R.TimeSeriesAnalysisResultsOutputForceMomentArray.size();
    case kDataTypeRunUpDown:
      return RowsOf(R.TimeSeriesAnalysisResultsOutputRunUpDownArray);
    default:
      break;
  }
  if (M.Choices.WaveType == kWaveTypeRegular)
    return RowsOf(R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray);
  if (M.Choices.WaveType == kWaveTypeBichromatic)
    return RowsOf(R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray);
  return RowsOf(R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray);
}

}  // namespace

void ReadTimeSeriesSection(TMyFileStream& s, TTimeSeriesProject& P, double v,
                           const std::string& StoredProjectName, const TTimeSeriesRebase& Rebase) {
  TTimeSeriesRunModel& M = P.Model;
  TTimeSeriesFileInputs& In = M.Inputs;
  TTimeSeriesResults& R = M.Results;
  TProjectSectionReader r(s, v, "list ");

  const std::int32_t type = r.Item(kDataTypeRunUpDown, "data type");  // 1
  M.Choices.DataType = type;
  if (IsElevation(type)) {
    ReadTTimeSeriesAnalysisResultsInputWaveElevationArray(
        s, R.TimeSeriesAnalysisResultsInputWaveElevationArray, v);
    ReadTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray(
        s, R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, v);
    if (v >= g::kWaveType)
      ReadTTimeSeriesAnalysisRegularResultsOutputWaveElevationArray(
          s, R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray, v);
    if (v >= g::kBichromatic)
      ReadTTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray(
          s, R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray, v);
  } else if (type == kDataTypeForces) {
    ReadTTimeSeriesAnalysisResultsInputForceArray(s, R.TimeSeriesAnalysisResultsInputForceArray, v);
    ReadTTimeSeriesAnalysisResultsOutputForceArray(s, R.TimeSeriesAnalysisResultsOutputForceArray,
                                                   v);
  } else if (type == kDataTypeForcesAndMoments) {
    ReadTTimeSeriesAnalysisResultsInputForceMomentArray(
        s, R.TimeSeriesAnalysisResultsInputForceMomentArray, v);
    ReadTTimeSeriesAnalysisResultsOutputForceMomentArray(
        s, R.TimeSeriesAnalysisResultsOutputForceMomentArray, v);
  } else {
    ReadTTimeSeriesAnalysisResultsInputRunUpDownArray(
        s, R.TimeSeriesAnalysisResultsInputRunUpDownArray, v);
    ReadTTimeSeriesAnalysisResultsOutputRunUpDownArray(
        s, R.TimeSeriesAnalysisResultsOutputRunUpDownArray, v);
  }
  if (v >= g::kExtraPage) P.ShowExtraTimeSeriesPageInReports = r.Bool();
  if (v >= g::kDistributions) {
    P.ShowBattjesDistInReports = r.Bool();
    P.ShowGlukhovskyDistInReports = r.Bool();
  }
  r.n = r.Int();  // 15
  s.CheckCount(r.n, 8);
  const std::int32_t n = r.n;
  In.NoDataFiles = n;
  In.ProjectReportRangeEnd = n;
  In.Files.clear();
  for (std::int32_t i = 0; i < n; ++i) {
    const std::string name = r.Str();
    In.Files.push_back(Rebase ? Rebase(StoredProjectName, name) : name);
  }
  if (v >= g::kWaveType) M.Choices.WaveType = r.Item(kWaveTypeBichromatic, "wave type");
  TTimeSeriesEditTexts& e = P.Edits;
  M.Choices.EditDataFiles = r.Str();  // 18
  if (n == 1) M.Choices.EditDataFiles = In.Files[0];
  e.DataFiles = M.Choices.EditDataFiles;
  for (std::string* t : {&e.NoHeadlines, &e.Gauge1CoulumnNo, &e.Gauge2CoulumnNo, &e.SampleFreq,
                         &e.Offset, &e.Offset2, &e.Gauge1CalibCoef, &e.Gauge2CalibCoef,
                         &e.LengthScale, &e.PointsToSkipStart, &e.PointsToSkipEnd})
    *t = r.Str();
  if (e.Offset == "AUTOMATIC") e.Offset = "0";
  if (v >= g::kPeriod1) e.RegularWavePeriod1 = r.Str();
  if (v >= g::kBichromatic) e.RegularWavePeriod2 = r.Str();
  e.ElevationPressureTransducer = r.Str();
  M.Choices.AutomaticWaterDepth = r.Bool();
  e.WaterDepth = r.Str();
  if (v >= g::kDistributions) e.SeaBedSlope = r.Str();
  M.Choices.ThresholdForce = r.Item(2, "force threshold item");
  e.MinForceThreshold = r.Str();
  e.MaxForceThreshold = r.Str();
  M.Choices.ThresholdMoments = r.Item(2, "moment threshold item");
  e.MinMomentThreshold = r.Str();
  e.MaxMomentThreshold = r.Str();
  M.Choices.DynamicalAmpCorrection = r.Bool();
  e.EigenFreq = r.Str();
  e.DampingRatio = r.Str();  // 44

  const bool legacy = v <= g::kLegacyListsUpTo;
  TDynamicVectorDataFileTestParameters second;
  TDynamicVectorString formats, extended;
  TDynamicVectorBoolean firstTime;
  std::vector<ChannelArray> channels;
  if (!legacy) {
    ReadFilesTestParameters(s, In.FilesTestParameters, v);  // 45
    r.PerFile(In.FilesTestParameters, "of test parameters");
    if (v < MarelogVersion)
      for (std::int32_t i = 0; i < n; ++i) In.FilesTestParameters[i].FileName = In.Files[i];
    if (v < g::kSecondTestParametersBelow) ReadFilesTestParameters(s, second, v);  // 45a
    if (second.size() > static_cast<std::size_t>(n))
      s.FormatError("second test parameter list longer than the file list");
  } else {
    formats = r.Strs("of data file formats");       // 45b
    extended = r.Strs("of extended file formats");  // 45c
  }
  if (v >= g::kSampleTimes) {
    In.ProjectInfoSampleTime = r.Strs("of sample times");
  } else {
    // Older files have none: one empty entry per file keeps the lists of equal length.
    In.ProjectInfoSampleTime.resize(static_cast<std::size_t>(n));
  }
  In.HeadLineNo = r.Ints("HeadLineNo");  // 47
  if (legacy) {
    s.ReadArrayOfBoolean(firstTime);  // 47a
    r.PerFile(firstTime, "of time columns");
    channels.resize(static_cast<std::size_t>(n));
    for (ChannelArray& c : channels) ReadChannelArray(s, c, v);  // 47b
  }
  s.ReadArrayOfArrayOfInteger(In.Gauge1ChannelNo);  // 48
  r.PerFile(In.Gauge1ChannelNo, "Gauge1ChannelNo");
  In.Gauge1ChannelNoForcesAndMoments = r.Ints("Gauge1ChannelNoForcesAndMoments");
  In.Gauge2ChannelNoForcesAndMoments = r.Ints("Gauge2ChannelNoForcesAndMoments");
  In.SampleFreq = r.Reals("SampleFreq");
  In.Offset = r.RealMatrix("Offset");
  In.Offset1ForcesAndMoments = r.Reals("Offset1ForcesAndMoments");
  In.Offset2ForcesAndMoments = r.Reals("Offset2ForcesAndMoments");
  In.Gauge1CalibFunction = r.StrMatrix("Gauge1CalibFunction");
  In.Gauge1CalibFunctionForcesAndMoments = r.Strs("Gauge1CalibFunctionForcesAndMoments");
  In.Gauge2CalibFunctionForcesAndMoments = r.Strs("Gauge2CalibFunctionForcesAndMoments");
  In.WaterDepth = r.RealMatrix("WaterDepth");
  if (v >= g::kDistributions) {
    In.SeaBedSlope = r.RealMatrix("SeaBedSlope");
  } else {
    In.SeaBedSlope.resize(static_cast<std::size_t>(n));
  }
  In.LengthScale = r.Reals("LengthScale");  // 60
  const bool seaState = legacy && v >= g::kPerFileSeaState;
  TDynamicVectorInteger spectrum, spreadingDist;
  TDynamicVector gamma, height, direction, spreading, depthRef, waf;
  if (seaState) {
    spectrum = r.Ints("of spectra");
    spreadingDist = r.Ints("of spreading functions");
    gamma = r.Reals("of gammas");
    height = r.Reals("of wave heights");
  }
  if (v >= g::kPerFileSeaState) {
    In.WavePeriod1 = r.Reals("WavePeriod1");
  } else {
    In.WavePeriod1.assign(static_cast<std::size_t>(n), 0.0);
  }
  if (seaState) {
    direction = r.Reals("of directions");
    spreading = r.Reals("of spreadings");
    depthRef = r.Reals("of reference depths");
    waf = r.Reals("of WAF values");
  }
  if (v >= g::kBichromatic) {
    In.WavePeriod2 = r.Reals("WavePeriod2");
  } else {
    In.WavePeriod2.assign(static_cast<std::size_t>(n), 0.0);
  }
  In.PointsToSkipStart = r.Ints("PointsToSkipStart");
  In.PointsToSkipEnd = r.Ints("PointsToSkipEnd");
  In.ProjectInfoTitle = r.Strs("ProjectInfoTitle");
  In.ProjectInfoDrawnBy = r.Strs("ProjectInfoDrawnBy");
  In.ProjectInfoDate = r.Strs("ProjectInfoDate");
  In.ProjectInfoRemarks = r.Strs("ProjectInfoRemarks");
  TDynamicVectorInteger totalChannels;
  if (legacy) totalChannels = r.Ints("of channel counts");  // 68a

  if (legacy) {
    // The test parameters of files that kept them in separate lists.
    In.FilesTestParameters.assign(static_cast<std::size_t>(n), TDataFileTestParameters{});
    for (std::int32_t i = 0; i < n; ++i) {
      TDataFileTestParameters& p = In.FilesTestParameters[i];
      const auto k = static_cast<std::size_t>(i);
      ClearDataFileTestParameters(p);
      p.FileName = In.Files[k];
      p.TotalChanNo = totalChannels[k];
      CopyChannelArray(channels[k], p.Channel);
      if (k < In.WaterDepth.size() && !In.WaterDepth[k].empty())
        p.TestSpecPar.WaterDepth = In.WaterDepth[k][0];
      p.FirstColumnTime = firstTime[k] != 0;
      p.FormatDataFile = formats[k];
      p.ExtendedFileFormatInfo = extended[k];
      if (p.ExtendedFileFormatInfo.empty())
        p.ExtendedFileFormatInfo = formats[k] == "ASCII" ? "ASCII" : "Binaer";
      p.HeadLineNo = In.HeadLineNo[k];
      p.SampleFreq = In.SampleFreq[k];
      if (seaState) {
        p.TestSpecPar.Spectrum = spectrum[k];
        p.SpreadingDist = spreadingDist[k];
        p.TestSpecPar.Gamma = gamma[k];
        p.TestSpecPar.WaveHeight = height[k];
        p.Direction = direction[k];
        p.Spreading = spreading[k];
        p.WaterDepthRef = depthRef[k];
        p.WAF = waf[k];
      }
      p.TestSpecPar.WavePeriod = In.WavePeriod1[k];
      p.LengthScale = In.LengthScale[k];
      if (k < In.ProjectInfoSampleTime.size()) p.SampleTimeStr = In.ProjectInfoSampleTime[k];
      p.ProjectTitle = In.ProjectInfoTitle[k];
      p.TestDescription = In.ProjectInfoRemarks[k];
    }
  }
  // Files between 3.855 and 3.857 kept the sea state of a second list: one override per channel.
  for (std::size_t i = 0; i < second.size(); ++i) {
    const TSpecParameters& src = second[i].TestSpecPar;
    TSpecParameters o;
    o.Spectrum = src.Spectrum;
    o.Gamma = src.Gamma;
    o.WaveHeight = src.WaveHeight;
    o.WavePeriod = src.WavePeriod;
    o.WaterDepth = src.WaterDepth;
    In.FilesTestParameters[i].ChannelSpecParOverride.assign(In.Gauge1ChannelNo[i].size(),
                                                            TSpecParametersArray{o});
  }

  In.ElevationPressure = r.RealMatrix("ElevationPressure");  // 69
  In.MinForceThreshold = r.RealMatrix("MinForceThreshold");
  In.MaxForceThreshold = r.RealMatrix("MaxForceThreshold");
  In.MinForceThresholdForcesAndMoments = r.Reals("MinForceThresholdForcesAndMoments");
  In.MaxForceThresholdForcesAndMoments = r.Reals("MaxForceThresholdForcesAndMoments");
  In.MinMomentThresholdForcesAndMoments = r.Reals("MinMomentThresholdForcesAndMoments");
  In.MaxMomentThresholdForcesAndMoments = r.Reals("MaxMomentThresholdForcesAndMoments");
  M.Choices.Pos1 = r.Real();
  M.Choices.Pos2 = r.Real();
  M.Choices.PosResults = r.Real();
  M.Choices.MomentPosDirection = r.Int();
  if (M.Choices.MomentPosDirection < -1 || M.Choices.MomentPosDirection > 1)
    s.FormatError("moment direction out of range");
  In.EigenFreq = r.Reals("EigenFreq");
  In.DampingRatio = r.Reals("DampingRatio");
  M.Choices.OffsetAdjustment = r.Item(2, "offset adjustment item");  // 82

  TTimeSeriesOptions& o = M.Options;
  o.DoBandPassFiltElevationDefault = r.Bool();
  o.DoFreqDomainAnalysisElevationDefault = r.Bool();
  o.DoTimeDomainAnalysisElevationDefault = r.Bool();
  o.EnableDownSamplingElevationsDefault = r.Bool();
  o.DownSamplingFrequencyElevationsDefault = r.Real();
  if (v >= g::kChannelDescriptions) o.ShowChDescrpInListViews = r.Bool();
  o.DensityDefault = r.Real();
  o.PresConvCutOffHValueDefault = r.Real();
  o.DoPresConvCutOffDefault = r.Bool();
  o.BandpassAllowPointsToBeSkippedElevationDefault = r.Bool();
  o.BandpassOnlyForPeriodCalcElevationDefault = v >= g::kBandpassPeriodOnly ? r.Bool() : false;
  o.HighpassMinMaxElevationDefault = r.Int();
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
  o.DataNoInFFTBlockDefault = r.Int();
  o.TaperWidthDefault = r.Real();
  o.OverlapDefault = r.Real();
  o.FilterConstElevationDefault = r.Int();
  o.HilbertFilterLengthDefault = r.Int();
  o.GFWindowSizeDefault = r.Int();
  o.RegularAnalysisOrderDefault = v >= g::kWaveType ? r.Int() : 5;
  o.RegularUOrQ_ZeroDefault = v >= g::kLegacyListsUpTo ? r.Int() : 0;
  o.AutomaticDataNoInFFTBlockDefault = r.Bool();
  o.AutomaticHilbertFilterLengthDefault = r.Bool();
  o.AutomaticGFWindowSizeDefault = r.Bool();
  o.AutomaticFilterConstElevationDefault = r.Bool();
  o.DoBandPassFiltForcesDefault = r.Bool();
  o.EnableDownSamplingForcesDefault = r.Bool();
  o.DownSamplingFrequencyForcesDefault = r.Real();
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
  o.ForceDynAmpCorAutomaticFilterLengthDefault = r.Bool();
  o.ForceDynAmpCorFilterLengthDefault = r.Int();
  o.ForceDynAmpCorFilterTaperFilterDefault = r.Bool();
  o.ForceDynAmpCorFilterTaperWidthDefault = r.Real();
  o.ForceDynAmpCorFilterCutOffFactorDefault = r.Real();
  o.AutomaticMinForceFilterConstDefault = r.Bool();
  o.AutomaticMaxForceFilterConstDefault = r.Bool();
  o.MinForceFilterConstDefault = r.Int();
  o.MaxForceFilterConstDefault = r.Int();
  o.DoBandPassFiltRunUpDownDefault = r.Bool();
  o.EnableDownSamplingRunUpDefault = r.Bool();
  o.DownSamplingFrequencyRunUpDefault = r.Real();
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
  o.FilterConstRunUpDownDefault = r.Int();  // 160

  TTimeSeriesDisplayState& d = P.Display;
  d.FreqShown = r.Bool();  // 161
  if (IsElevation(type) && d.FreqShown) {
    d.FreqPage = r.Int();
    d.SpectrumActive = r.Bool();
    d.TargetActive = r.Bool();
    d.TargetPoints = r.Points();
    if (v >= g::kErrorSeries) d.ErrorActive = r.Bool();
    d.FreqSortColumn = r.Int();
    d.FreqSortAscDesc = r.Int();
  }
  if (type == kDataTypeForcesAndMoments) {
    P.ForceMomentSortColumn = r.Int();
    P.ForceMomentSortAscDesc = r.Int();
  }
  d.TimeShown = r.Bool();  // 164
  if (d.TimeShown) {
    d.TimePage = r.Int();
    // Negative items leave the combos; larger ones than the combos hold are damage.
    auto combo = [&](std::int32_t last, const char* what) {
      const std::int32_t i = r.Int();
      if (i > last) s.FormatError(std::string(what) + " out of range");
      return i;
    };
    d.TimeGraphType = combo(type == kDataTypeForcesAndMoments ? 4 : 2, "graph type");
    d.XAxisTimeDomain = combo(1, "x axis item");
    d.PlottingPaper = combo(2, "plotting paper item");
    d.ShowDistribution = combo(3, "distribution item");
    d.AutomaticGridSize = r.Bool();
    d.PeriodInc = r.Str();
    d.HeightInc = r.Str();
    d.WL = r.Bool();
    d.WLForceAndMoments = r.Str();
    for (std::size_t k = 0; k < d.TimeSeriesActive.size(); ++k)
      if (k != 6 || v >= g::kWaveModelSeries) d.TimeSeriesActive[k] = r.Bool();
    d.GlukhovskiyPoints = r.Points();
    d.BattjesPoints = r.Points();
    d.TimeSortColumn = r.Int();
    d.TimeSortAscDesc = r.Int();
  }
  const auto rows = static_cast<std::int64_t>(StoredRows(M));
  auto selector = [&]() {
    const std::int32_t i = r.Int();
    if (i < -1 || i >= rows) s.FormatError("file selector out of range");
    return i;
  };
  if (IsElevation(type) && d.FreqShown) d.SpectraFile = selector();  // 166
  if (d.TimeShown) d.TimeFile = selector();                          // 167
}

// ---- open and save ----------------------------------------------------------------------------

TTimeSeriesOpenResult OpenTimeSeriesProject(const std::filesystem::path& FileName,
                                            std::int32_t Format, TTimeSeriesProject& P,
                                            TProjectFileState& State, TUserPrompt& Prompt,
                                            const TTimeSeriesRebase& Rebase) {
  TMyFileStream stream(FileName, TMyFileStream::fmOpenRead);
  TTimeSeriesProject read = P;
  bool newer = false;
  try {
    const double v = ReadProjectFileVersion(stream, Format);
    newer = v > MarelogVersion;
    if (v <= 3.2) {
      // Older layouts: binary and text files above 2.55, text files only up to 2.55.
      if (Format == 0 && !(v > 2.55))
        throw EFileFormatError("Error in file format: binary project of version 2.55 or below");
      const std::int32_t format =
          v > 2.55 ? ReadTimeSeriesProject320AndBelow(stream.Bytes(), Format, read, Rebase)
                   : (ReadTimeSeriesProject255AndBelow(stream.Bytes(), read), Format);
      State.ProjectVersion = v;
      State.ProjectFormat = format;
      P = std::move(read);
      return TTimeSeriesOpenResult::Opened;
    }
    if (Format != 0) throw EFileFormatError("Error in file format: text form above version 3.2");
    std::string component, storedName;
    stream.ReadString(component, v);
    std::int32_t format = 0;
    stream.ReadInteger(format);
    stream.ReadString(storedName, v);
    ReadTimeSeriesSection(stream, read, v, storedName, Rebase);
    State.ProjectVersion = v;
    State.ProjectFormat = format;
    P = std::move(read);
    return TTimeSeriesOpenResult::Opened;
  } catch (const EMarelogError&) {
    if (newer) {
      const TPromptAnswer answer = Prompt.Ask(
          "File is saved with a newer version of Marelog. Which seems not to be compatible with "
          "the version you are running\r\rDo you want to try to open it anyway?",
          TPromptKind::Error, TPromptButtons::YesNoCancel);
      if (answer == TPromptAnswer::Yes) {
        double v = 0.0;
        stream.SetPosition(0);
        std::string header;
        stream.ReadAnsiString(header);
        stream.ReadExtended(v, 0.0);
        State.ProjectVersion = v;
        try {
          // The stored form follows the component name, when the file holds them.
          std::string component;
          stream.ReadString(component, v);
          std::int32_t format = 0;
          stream.ReadInteger(format);
          State.ProjectFormat = format;
        } catch (const EMarelogError&) {
        }
        P = std::move(read);
        return TTimeSeriesOpenResult::OpenedPartly;
      }
    } else {
      Prompt.Ask(ProjectFormatErrorMessage(), TPromptKind::Error, TPromptButtons::OK);
    }
    State.CloseWithoutSave = true;
    return TTimeSeriesOpenResult::Failed;
  }
}

bool SaveTimeSeriesProject(const std::filesystem::path& FileName, std::int32_t Format,
                           const TTimeSeriesProject& P, TProjectFileState& State,
                           TUserPrompt& Prompt) {
  // A project of a newer version was read only in part: replacing its file loses what was not
  // read, so the same question as for older versions is asked.
  if (State.ProjectVersion > MarelogVersion) {
    std::error_code ec;
    if (std::filesystem::exists(FileName, ec)) {
      const std::string message =
          "The existing file is saved with version " + FloatToStrGeneral(State.ProjectVersion) +
          " of Marelog. If you overwrite this file you cannot open it in the older version "
          "again.\r\rDo you want to replace the existing file?";
      if (Prompt.Ask(message, TPromptKind::Warning, TPromptButtons::YesNo) != TPromptAnswer::Yes)
        return false;
    }
  }
  return SaveProjectFrame(FileName, Format, kTimeSeriesProjectName, State, Prompt,
                          [&](TMyFileStream& s) { WriteTimeSeriesSection(s, P, MarelogVersion); });
}
