#include "analysis/reflection/reflection_project.h"

#include <cmath>
#include <system_error>

#include "analysis/reflection/reflection_project_old.h"
#include "types/errors.h"
#include "types/extended80.h"
#include "types/mode_codes.h"
#include "types/number_text.h"
#include "types/project_section_reader.h"
#include "types/reflection_streams.h"
#include "types/shared_record_streams.h"
#include "types/text_project.h"
#include "types/versioned_writer.h"

namespace g = reflection_gates;

namespace {

// The versioned writer with the channel tables and test parameters of the file versions before
// the shared record streams.
struct TReflectionWriter : TVersionedWriter {
  void Channels(const ChannelArray& a) {
    s.WriteInt64(static_cast<std::int64_t>(a.size()));
    for (const ChannelRecord& c : a) {
      s.WriteInteger(c.ChannelNo);
      Str(c.ChannelName);
      s.WriteInteger(c.Range);
      if (v >= kChannelRangeVoltVersion) Real(c.RangeVolt);
      Str(c.CalibFunction);
      Real(c.ZeroVolt);
      Real(c.XCoord);
      Real(c.YCoord);
      if (v >= kChannelZCoordVersion) Real(c.ZCoord);
      if (v >= kChannelSkipPointsVersion) s.WriteInteger(c.SkipStoreXXPoints);
    }
  }
  void TestParameters(const TDynamicVectorDataFileTestParameters& a) {
    if (v >= MarelogVersion) {
      WriteFilesTestParameters(s, a);
      return;
    }
    s.WriteInt64(static_cast<std::int64_t>(a.size()));
    for (const TDataFileTestParameters& p : a) {
      Str(p.FileName);
      Str(p.FormatDataFile);
      Str(p.ExtendedFileFormatInfo);
      Str(p.SampleTimeStr);
      s.WriteInteger(p.HeadLineNo);
      s.WriteInteger(p.TotalChanNo);
      s.WriteBoolean(p.FirstColumnTime);
      s.WriteInteger(p.TestSpecPar.Spectrum);
      s.WriteInteger(p.SpreadingDist);
      for (double d : {p.TestSpecPar.Gamma, p.TestSpecPar.WaveHeight, p.TestSpecPar.WavePeriod,
                       p.Direction, p.Spreading, p.TestSpecPar.WaterDepth, p.WaterDepthRef, p.WAF,
                       p.SampleFreq, p.LengthScale})
        Real(d);
      Str(p.ProjectTitle);
      Str(p.TestDescription);
      Channels(p.Channel);
      if (v >= kChannelSpecParOverrideVersion)
        WriteChannelSpecParOverride(s, p.ChannelSpecParOverride);
    }
  }
};

template <typename T>
T At(const std::vector<T>& v, std::size_t i) {
  return i < v.size() ? v[i] : T{};
}

}  // namespace

void SizeGaugeEdits(TReflectionProject& P, std::int32_t Gauges) {
  const std::size_t n = static_cast<std::size_t>(std::max(Gauges, 1));
  P.EditGaugeChannel.resize(n);
  P.EditGaugeCalib.resize(n);
  P.EditGaugeDistance.resize(n - 1);
  ResizeGaugeArrays(P.Inputs, Gauges);
}

void WriteReflectionSection(TMyFileStream& s, const TReflectionProject& P, double v) {
  TReflectionWriter w{{s, v}};
  const TReflectionInputs& In = P.Inputs;
  const std::int32_t n = In.NoDataFiles;
  const std::size_t un = static_cast<std::size_t>(std::max(n, 0));
  RequireOnePerFile(In.FileNames.size(), n, "of file names");
  for (const auto* a : {&In.SampleFreq, &In.WaterDepth, &In.SeaBedSlope, &In.LengthScale,
                        &In.WavePeriod1, &In.WavePeriod2})
    RequireOnePerFile(a->size(), n, "of reals");
  for (const auto* a : {&In.HeadLineNo, &In.PointsToSkipStart, &In.PointsToSkipEnd})
    RequireOnePerFile(a->size(), n, "of integers");
  for (const auto* a : {&In.ProjectInfoTitle, &In.ProjectInfoDrawnBy, &In.ProjectInfoDate,
                        &In.ProjectInfoRemarks, &In.ProjectInfoSampleTime})
    RequireOnePerFile(a->size(), n, "of texts");
  RequireOnePerFile(In.FilesTestParameters.size(), n, "of test parameters");
  RequireOnePerFile(In.GaugeChannelNo.size(), n, "of gauge channels");
  RequireOnePerFile(In.GaugeCalibFunction.size(), n, "of calibration functions");
  RequireOnePerFile(In.DistanceGauges1N.size(), n, "of gauge distances");
  const std::int32_t gauges = In.NoGauges;
  if (v < g::kGaugesAsText && (gauges < 2 || gauges > 3))
    throw EMarelogError("Files of this version hold two or three gauges only");

  const bool results = ResultsShown(P) && v >= MarelogVersion;
  // R1 to R7
  WriteTReflectionAnalysisResultsInputArray(s, results, P.InputArray);
  WriteTReflectionAnalysisIrregularResultsOutputArray(s, results, P.IrregularArray);
  if (v >= g::kRegularResults)
    WriteTReflectionAnalysisRegularResultsOutputArray(s, results, P.RegularArray);
  if (v >= g::kBichromatic)
    WriteTReflectionAnalysisBichromaticResultsOutputArray(s, results, P.BichromaticArray);
  if (v >= g::kExtraPage) s.WriteBoolean(P.ShowExtraTimeSeriesPageInReports);
  if (v >= g::kDistributionPages) {
    s.WriteBoolean(P.ShowBattjesDistInReports);
    s.WriteBoolean(P.ShowGlukhovskyDistInReports);
  }
  // F1 to F19
  s.WriteInteger(n);
  for (std::size_t i = 0; i < un; ++i) w.Str(n >= 2 ? In.FileNames[i] : P.EditDataFiles);
  if (v >= g::kWaveType) s.WriteInteger(P.WaveType);
  w.Str(P.EditDataFiles);
  w.Str(P.EditNoHeadlines);
  if (v >= g::kGaugesAsText) {
    w.Str(P.EditNoGauges);
  } else {
    s.WriteInteger(gauges - 2);
  }
  const std::size_t ug = static_cast<std::size_t>(v >= g::kGaugesAsText ? gauges : 3);
  for (std::size_t k = 0; k < ug; ++k) w.Str(At(P.EditGaugeChannel, k));
  w.Str(P.EditSampleFreq);
  for (std::size_t k = 0; k < ug; ++k) w.Str(At(P.EditGaugeCalib, k));
  for (std::size_t k = 0; k + 1 < ug; ++k) w.Str(At(P.EditGaugeDistance, k));
  w.Str(P.EditWaterDepth);
  if (v >= g::kSeabedSlope) w.Str(P.EditSeabedSlope);
  w.Str(P.EditLengthScale);
  w.Str(P.EditPointsToSkipStart);
  w.Str(P.EditPointsToSkipEnd);
  if (v >= g::kPeriod1) w.Str(P.EditRegularWavePeriod1);
  if (v >= g::kPeriod2) w.Str(P.EditRegularWavePeriod2);
  if (v >= g::kGaugesAsText) s.WriteBoolean(P.CrossModeSeparation);
  if (v >= g::kNonLinear) s.WriteBoolean(P.NonLinearOptimized);

  // A1 to A18 (and the legacy lists of older files)
  const bool legacy = v <= g::kLegacyListsUpTo;
  const auto& tp = In.FilesTestParameters;
  auto column = [&](auto get) {
    using T = decltype(get(tp[0]));
    std::vector<T> out;
    for (const auto& p : tp) out.push_back(get(p));
    return out;
  };
  if (!legacy) {
    w.TestParameters(tp);
    if (v < g::kSecondTestParametersBelow) w.TestParameters(tp);
  } else {
    w.Strs(column([](const TDataFileTestParameters& p) { return p.FormatDataFile; }));
    w.Strs(column([](const TDataFileTestParameters& p) { return p.ExtendedFileFormatInfo; }));
  }
  if (v >= g::kSampleTimes) w.Strs(In.ProjectInfoSampleTime);
  w.Ints(In.HeadLineNo);
  if (legacy) {
    TDynamicVectorBoolean firstColumnTime;
    for (const auto& p : tp) firstColumnTime.push_back(p.FirstColumnTime ? 1 : 0);
    s.WriteArrayOfBoolean(firstColumnTime);
    for (const auto& p : tp) w.Channels(p.Channel);
  }
  if (v >= g::kGaugesAsText) {
    s.WriteArrayOfArrayOfInteger(In.GaugeChannelNo);
  } else {
    for (std::size_t k = 0; k < 3; ++k) {
      TDynamicVectorInteger c;
      for (const auto& row : In.GaugeChannelNo) c.push_back(At(row, k));
      w.Ints(c);
    }
  }
  w.Reals(In.SampleFreq);
  if (v >= g::kGaugesAsText) {
    s.WriteInt64(static_cast<std::int64_t>(In.GaugeCalibFunction.size()));
    for (const auto& row : In.GaugeCalibFunction) w.Strs(row);
  } else {
    for (std::size_t k = 0; k < 3; ++k) {
      TDynamicVectorString c;
      for (const auto& row : In.GaugeCalibFunction) c.push_back(At(row, k));
      w.Strs(c);
    }
  }
  if (v >= g::kGaugesAsText) {
    s.WriteInt64(static_cast<std::int64_t>(In.DistanceGauges1N.size()));
    for (const auto& row : In.DistanceGauges1N) w.Reals(row);
  } else {
    for (std::size_t k = 0; k < 2; ++k) {
      TDynamicVector c;
      for (const auto& row : In.DistanceGauges1N) c.push_back(At(row, k));
      w.Reals(c);
    }
  }
  w.Reals(In.WaterDepth);
  if (v >= g::kSeabedSlope) w.Reals(In.SeaBedSlope);
  w.Reals(In.LengthScale);
  const bool seaStateLists = legacy && v >= g::kPerFileSeaState;
  if (seaStateLists) {
    w.Ints(column([](const TDataFileTestParameters& p) { return p.TestSpecPar.Spectrum; }));
    w.Ints(column([](const TDataFileTestParameters& p) { return p.SpreadingDist; }));
    w.Reals(column([](const TDataFileTestParameters& p) { return p.TestSpecPar.Gamma; }));
    w.Reals(column([](const TDataFileTestParameters& p) { return p.TestSpecPar.WaveHeight; }));
  }
  if (v >= g::kPerFileSeaState) w.Reals(In.WavePeriod1);
  if (v >= g::kPeriod2) w.Reals(In.WavePeriod2);
  if (seaStateLists) {
    w.Reals(column([](const TDataFileTestParameters& p) { return p.Direction; }));
    w.Reals(column([](const TDataFileTestParameters& p) { return p.Spreading; }));
    w.Reals(column([](const TDataFileTestParameters& p) { return p.WaterDepthRef; }));
    w.Reals(column([](const TDataFileTestParameters& p) { return p.WAF; }));
  }
  w.Ints(In.PointsToSkipStart);
  w.Ints(In.PointsToSkipEnd);
  w.Strs(In.ProjectInfoTitle);
  w.Strs(In.ProjectInfoDrawnBy);
  w.Strs(In.ProjectInfoDate);
  w.Strs(In.ProjectInfoRemarks);
  if (legacy) w.Ints(column([](const TDataFileTestParameters& p) { return p.TotalChanNo; }));

  // O1 to O37
  const TReflectionOptions& o = P.Options;
  const bool old = v < g::kGaugesAsText;
  s.WriteBoolean(o.DoBandPassFiltDefault);
  s.WriteBoolean(o.DoFreqDomainAnalysisDefault);
  s.WriteBoolean(o.DoTimeDomainAnalysisDefault);
  s.WriteBoolean(o.EnableDownSamplingDefault);
  w.Real(o.DownSamplingFrequencyDefault);
  w.Real(o.DensityDefault);
  if (v >= g::kUniformWeights) s.WriteBoolean(o.ForceUniformWeightsDefault);
  if (old) s.WriteBoolean(false);
  s.WriteBoolean(o.BandpassAllowPointsToBeSkippedDefault);
  if (v >= g::kBandpassPeriodOnly) s.WriteBoolean(o.BandpassOnlyForPeriodCalcDefault);
  s.WriteInteger(o.HighpassMinMaxDefault);
  s.WriteInteger(o.LowpassMinMaxDefault);
  s.WriteBoolean(o.DoHighPassFiltfpDependentDefault);
  s.WriteBoolean(o.DoHighPassFiltfpIndependentDefault);
  s.WriteBoolean(o.DoLowPassFiltfpDependentDefault);
  s.WriteBoolean(o.DoLowPassFiltfpIndependentDefault);
  s.WriteInteger(o.HighPassFiltfpIndependentScaleDefault);
  s.WriteInteger(o.LowPassFiltfpIndependentScaleDefault);
  w.Real(o.CutOffLowBoundLimitFactorDefault);
  w.Real(o.CutOffLowBoundLimitDefault);
  w.Real(o.CutOffTopBoundLimitFactorDefault);
  w.Real(o.CutOffTopBoundLimitDefault);
  s.WriteInteger(o.DataNoInFFTBlockDefault);
  w.Real(o.TaperWidthDefault);
  w.Real(o.OverlapDefault);
  if (old) {
    s.WriteInteger(0);
    s.WriteInteger(0);
    s.WriteBoolean(false);
    w.Real(0.0);
  }
  s.WriteInteger(o.FilterConstDefault);
  if (old)
    for (int k = 0; k < 3; ++k) s.WriteBoolean(false);
  s.WriteInteger(o.RefCoefTimeDomainWindowSizeDefault);
  if (v >= g::kAnalysisOrder) s.WriteInteger(o.RegularAnalysisOrderDefault);
  if (v >= g::kLegacyListsUpTo) s.WriteInteger(o.RegularUOrQ_ZeroDefault);
  s.WriteInteger(o.HilbertFilterLengthDefault);
  s.WriteInteger(o.GFWindowSizeDefault);
  s.WriteBoolean(o.AutomaticDataNoInFFTBlockDefault);
  if (old) s.WriteBoolean(false);
  if (v >= g::kCustomXType) s.WriteInteger(o.TimeDomainCustomXCoordTypeDefault);
  w.Real(o.TimeDomainCustomXCoordDefault);
  if (old) s.WriteBoolean(false);
  s.WriteBoolean(o.AutomaticHilbertFilterLengthDefault);
  s.WriteBoolean(o.AutomaticGFWindowSizeDefault);
  s.WriteBoolean(o.AutomaticRefCoefTimeDomainWindowSizeDefault);
  s.WriteBoolean(o.AutomaticFilterConstDefault);

  // D1 to D16
  const TReflectionDisplayState& d = P.Display;
  s.WriteBoolean(d.FreqShown);
  if (d.FreqShown) {
    s.WriteInteger(d.FreqPage);
    for (std::size_t k = 0; k < 6; ++k)
      if (k != 3 || !old) s.WriteBoolean(d.FreqSeriesActive[k]);
    w.Points(d.TargetPoints);
    s.WriteInteger(d.FreqSortColumn);
    s.WriteInteger(d.FreqSortAscDesc);
  }
  s.WriteBoolean(d.TimeShown);
  if (d.TimeShown) {
    s.WriteInteger(d.TimePage);
    s.WriteInteger(d.TimeGraphType);
    s.WriteInteger(d.TimeXAxis);
    s.WriteBoolean(d.AutomaticGridSize);
    w.Str(d.PeriodInc);
    w.Str(d.HeightInc);
    for (std::size_t k = 0; k < 11; ++k) {
      if (k == 3 && old) continue;
      if (k == 10 && v < g::kWaveModelSeries) continue;
      s.WriteBoolean(d.TimeSeriesActive[k]);
    }
    if (old)
      for (int k = 0; k < 3; ++k) s.WriteBoolean(false);
    w.Str(d.GlukhovskiyTitle);
    w.Str(d.BattjesTitle);
    w.Points(d.GlukhovskiyPoints);
    w.Points(d.BattjesPoints);
    s.WriteInteger(d.TimeSortColumn);
    s.WriteInteger(d.TimeSortAscDesc);
  }
  for (const std::string& c : d.HideCaptions) w.Str(c);
  // Without stored results the file selectors are empty: no file is selected.
  if (d.FreqShown) s.WriteInteger(results ? d.FreqFile : -1);
  if (d.TimeShown) s.WriteInteger(results ? d.TimeFile : -1);
}

std::string ReflectionProjectBytes(const TReflectionProject& P, double Version,
                                   const std::string& ProjectFileName) {
  TMyFileStream s;
  s.WriteAnsiString(kProjectHeaderText);
  s.WriteExtended80(DoubleToExtended80(Version));
  TReflectionWriter w{{s, Version}};
  w.Str(kReflectionProjectName);
  s.WriteInteger(0);
  if (Version >= 2.67) w.Str(ProjectFileName);
  WriteReflectionSection(s, P, Version);
  return s.Bytes();
}

// ---- reading ----------------------------------------------------------------------------------

namespace {

std::int32_t GaugeCountOf(TMyFileStream& s, const std::string& text) {
  const auto k = TryStrToInt(text);
  if (!k || *k < 2 || *k > 100) s.FormatError("number of gauges out of range");
  return *k;
}

}  // namespace

void ReadReflectionSection(TMyFileStream& s, TReflectionProject& P, double v,
                           const std::string& StoredProjectName, const TRebaseFileName& Rebase) {
  TProjectSectionReader r(s, v, "per-file list ");
  TReflectionInputs& In = P.Inputs;
  // R1 to R7
  ReadTReflectionAnalysisResultsInputArray(s, P.InputArray, v);
  ReadTReflectionAnalysisIrregularResultsOutputArray(s, P.IrregularArray, v);
  if (v >= g::kRegularResults)
    ReadTReflectionAnalysisRegularResultsOutputArray(s, P.RegularArray, v);
  if (v >= g::kBichromatic)
    ReadTReflectionAnalysisBichromaticResultsOutputArray(s, P.BichromaticArray, v);
  if (v >= g::kExtraPage) P.ShowExtraTimeSeriesPageInReports = r.Bool();
  if (v >= g::kDistributionPages) {
    P.ShowBattjesDistInReports = r.Bool();
    P.ShowGlukhovskyDistInReports = r.Bool();
  }
  // F1, F2
  const std::int32_t n = s.ReadCount32(8);
  r.n = n;
  In.NoDataFiles = n;
  P.ProjectReportRangeEnd = n;
  In.FileNames.clear();
  for (std::int32_t i = 0; i < n; ++i) {
    std::string name = r.Str();
    if (Rebase) name = Rebase(StoredProjectName, name);
    In.FileNames.push_back(name);
  }
  if (In.FileNames.size() != static_cast<std::size_t>(n))
    s.FormatError("file list of another length than the file count");
  SizeReflectionInputs(In, static_cast<std::size_t>(n));
  // F3 to F19
  if (v >= g::kWaveType) {
    P.WaveType = r.Int();
    if (P.WaveType < 0 || P.WaveType > 2) s.FormatError("wave type out of range");
  }
  P.EditDataFiles = r.Str();
  if (n == 1) P.EditDataFiles = In.FileNames[0];
  P.EditNoHeadlines = r.Str();
  std::int32_t gauges = 0;
  if (v >= g::kGaugesAsText) {
    P.EditNoGauges = r.Str();
    gauges = GaugeCountOf(s, P.EditNoGauges);
  } else {
    const std::int32_t k = r.Int();
    if (k < 0 || k > 98) s.FormatError("number of gauges out of range");
    gauges = k + 2;
    P.EditNoGauges = IntToStr(gauges);
  }
  SizeGaugeEdits(P, gauges);
  const std::size_t ug = static_cast<std::size_t>(gauges);
  const std::size_t stored = v >= g::kGaugesAsText ? ug : 3;
  for (std::size_t k = 0; k < stored; ++k) {
    std::string t = r.Str();
    if (k < ug) P.EditGaugeChannel[k] = t;
  }
  P.EditSampleFreq = r.Str();
  for (std::size_t k = 0; k < stored; ++k) {
    std::string t = r.Str();
    if (k < ug) P.EditGaugeCalib[k] = t;
  }
  for (std::size_t k = 0; k + 1 < stored; ++k) {
    std::string t = r.Str();
    if (k + 1 < ug) P.EditGaugeDistance[k] = t;
  }
  P.EditWaterDepth = r.Str();
  if (v >= g::kSeabedSlope) P.EditSeabedSlope = r.Str();
  P.EditLengthScale = r.Str();
  P.EditPointsToSkipStart = r.Str();
  P.EditPointsToSkipEnd = r.Str();
  if (v >= g::kPeriod1) P.EditRegularWavePeriod1 = r.Str();
  if (v >= g::kPeriod2) P.EditRegularWavePeriod2 = r.Str();
  P.CrossModeSeparation = v >= g::kGaugesAsText ? r.Bool() : false;
  P.NonLinearOptimized =
      v >= g::kNonLinear ? r.Bool() : WaveTypeOf(P.WaveType) == TWaveType::Regular;

  // A1 (A1b) or the legacy lists
  const bool legacy = v <= g::kLegacyListsUpTo;
  TDynamicVectorString l1, l2;
  TDynamicVectorBoolean l3;
  ChannelArrayFiles l4;
  if (!legacy) {
    ReadFilesTestParameters(s, In.FilesTestParameters, v);
    r.PerFile(In.FilesTestParameters, "of test parameters");
    if (v < g::kSecondTestParametersBelow) {
      TDynamicVectorDataFileTestParameters second;
      ReadFilesTestParameters(s, second, v);
      r.PerFile(second, "of test parameters");
      for (std::size_t i = 0; i < second.size(); ++i) {
        TSpecParameters spec;
        const TSpecParameters& t = second[i].TestSpecPar;
        spec.Spectrum = t.Spectrum;
        spec.Gamma = t.Gamma;
        spec.WaveHeight = t.WaveHeight;
        spec.WavePeriod = t.WavePeriod;
        spec.WaterDepth = t.WaterDepth;
        In.FilesTestParameters[i].ChannelSpecParOverride = {{spec}};
      }
    }
    if (v < MarelogVersion)
      for (std::size_t i = 0; i < In.FilesTestParameters.size(); ++i)
        In.FilesTestParameters[i].FileName = In.FileNames[i];
  } else {
    l1 = r.Strs("of data file formats");
    l2 = r.Strs("of extended formats");
  }
  if (v >= g::kSampleTimes) In.ProjectInfoSampleTime = r.Strs("of sample times");
  In.HeadLineNo = r.Ints("of header lines");
  if (legacy) {
    s.ReadArrayOfBoolean(l3);
    r.PerFile(l3, "of time columns");
    l4.resize(static_cast<std::size_t>(n));
    for (ChannelArray& c : l4) ReadChannelArray(s, c, v);
  }
  if (v >= g::kGaugesAsText) {
    s.ReadArrayOfArrayOfInteger(In.GaugeChannelNo);
    r.MatrixShape(In.GaugeChannelNo, ug, "gauge channels");
  } else {
    for (std::size_t k = 0; k < 3; ++k) {
      const TDynamicVectorInteger c = r.Ints("of gauge channels");
      if (k < ug)
        for (std::size_t i = 0; i < c.size(); ++i) In.GaugeChannelNo[i][k] = c[i];
    }
  }
  In.SampleFreq = r.Reals("of sample frequencies");
  if (v >= g::kGaugesAsText) {
    s.ReadArrayOfArrayOfString(In.GaugeCalibFunction, v);
    r.MatrixShape(In.GaugeCalibFunction, ug, "calibration functions");
  } else {
    for (std::size_t k = 0; k < 3; ++k) {
      const TDynamicVectorString c = r.Strs("of calibration functions");
      if (k < ug)
        for (std::size_t i = 0; i < c.size(); ++i) In.GaugeCalibFunction[i][k] = c[i];
    }
  }
  if (v >= g::kGaugesAsText) {
    s.ReadArrayOfArrayOfExtended(In.DistanceGauges1N, v);
    r.MatrixShape(In.DistanceGauges1N, ug - 1, "gauge distances");
  } else {
    for (std::size_t k = 0; k < 2; ++k) {
      const TDynamicVector c = r.Reals("of gauge distances");
      if (k + 1 < ug)
        for (std::size_t i = 0; i < c.size(); ++i) In.DistanceGauges1N[i][k] = c[i];
    }
  }
  In.WaterDepth = r.Reals("of water depths");
  In.SeaBedSlope = v >= g::kSeabedSlope ? r.Reals("of seabed slopes")
                                        : TDynamicVector(static_cast<std::size_t>(n), 0.0);
  In.LengthScale = r.Reals("of length scales");
  const bool seaStateLists = legacy && v >= g::kPerFileSeaState;
  TDynamicVectorInteger l5, l6, l13;
  TDynamicVector l7, l8, l9, l10, l11, l12;
  if (seaStateLists) {
    l5 = r.Ints("of spectra");
    l6 = r.Ints("of spreading functions");
    l7 = r.Reals("of peak enhancements");
    l8 = r.Reals("of wave heights");
  }
  if (v >= g::kPerFileSeaState) {
    In.WavePeriod1 = r.Reals("of wave periods");
    In.WavePeriod2 = v >= g::kPeriod2 ? r.Reals("of second wave periods")
                                      : TDynamicVector(static_cast<std::size_t>(n), 0.0);
  }
  if (seaStateLists) {
    l9 = r.Reals("of directions");
    l10 = r.Reals("of spreadings");
    l11 = r.Reals("of reference depths");
    l12 = r.Reals("of WAF values");
  }
  In.PointsToSkipStart = r.Ints("of points to skip");
  In.PointsToSkipEnd = r.Ints("of points to skip");
  In.ProjectInfoTitle = r.Strs("of titles");
  In.ProjectInfoDrawnBy = r.Strs("of authors");
  In.ProjectInfoDate = r.Strs("of dates");
  In.ProjectInfoRemarks = r.Strs("of remarks");
  if (legacy) l13 = r.Ints("of channel counts");
  SizeReflectionInputs(In, static_cast<std::size_t>(n));

  if (legacy) {
    In.FilesTestParameters.assign(static_cast<std::size_t>(n), TDataFileTestParameters{});
    for (std::size_t i = 0; i < In.FilesTestParameters.size(); ++i) {
      TDataFileTestParameters& p = In.FilesTestParameters[i];
      ClearDataFileTestParameters(p);
      p.FileName = In.FileNames[i];
      if (i < l13.size()) p.TotalChanNo = l13[i];
      if (i < l4.size()) CopyChannelArray(l4[i], p.Channel);
      p.TestSpecPar.WaterDepth = In.WaterDepth[i];
      if (i < l3.size()) p.FirstColumnTime = l3[i] != 0;
      if (i < l1.size()) p.FormatDataFile = l1[i];
      std::string ext = l2[i];
      if (ext.empty()) ext = At(l1, i) == "ASCII" ? "ASCII" : "Binaer";
      p.ExtendedFileFormatInfo = ext;
      p.HeadLineNo = In.HeadLineNo[i];
      p.SampleFreq = In.SampleFreq[i];
      if (i < l5.size()) p.TestSpecPar.Spectrum = l5[i];
      if (i < l6.size()) p.SpreadingDist = l6[i];
      if (i < l7.size()) p.TestSpecPar.Gamma = l7[i];
      if (i < l8.size()) p.TestSpecPar.WaveHeight = l8[i];
      p.TestSpecPar.WavePeriod = In.WavePeriod1[i];
      if (i < l9.size()) p.Direction = l9[i];
      if (i < l10.size()) p.Spreading = l10[i];
      if (i < l11.size()) p.WaterDepthRef = l11[i];
      if (i < l12.size()) p.WAF = l12[i];
      p.LengthScale = In.LengthScale[i];
      p.SampleTimeStr = In.ProjectInfoSampleTime[i];
      p.ProjectTitle = In.ProjectInfoTitle[i];
      p.TestDescription = In.ProjectInfoRemarks[i];
    }
  }

  // O1 to O37
  TReflectionOptions& o = P.Options;
  const bool old = v < g::kGaugesAsText;
  o.DoBandPassFiltDefault = r.Bool();
  o.DoFreqDomainAnalysisDefault = r.Bool();
  o.DoTimeDomainAnalysisDefault = r.Bool();
  o.EnableDownSamplingDefault = r.Bool();
  o.DownSamplingFrequencyDefault = r.Real();
  o.DensityDefault = r.Real();
  o.ForceUniformWeightsDefault = v >= g::kUniformWeights ? r.Bool() : old;
  if (old) r.Bool();
  o.BandpassAllowPointsToBeSkippedDefault = r.Bool();
  o.BandpassOnlyForPeriodCalcDefault = v >= g::kBandpassPeriodOnly ? r.Bool() : false;
  o.HighpassMinMaxDefault = r.Int();
  o.LowpassMinMaxDefault = r.Int();
  o.DoHighPassFiltfpDependentDefault = r.Bool();
  o.DoHighPassFiltfpIndependentDefault = r.Bool();
  o.DoLowPassFiltfpDependentDefault = r.Bool();
  o.DoLowPassFiltfpIndependentDefault = r.Bool();
  o.HighPassFiltfpIndependentScaleDefault = r.Int();
  o.LowPassFiltfpIndependentScaleDefault = r.Int();
  o.CutOffLowBoundLimitFactorDefault = r.Real();
  o.CutOffLowBoundLimitDefault = r.Real();
  o.CutOffTopBoundLimitFactorDefault = r.Real();
  o.CutOffTopBoundLimitDefault = r.Real();
  o.DataNoInFFTBlockDefault = r.Int();
  o.TaperWidthDefault = r.Real();
  o.OverlapDefault = r.Real();
  if (old) {
    r.Int();
    r.Int();
    r.Bool();
    r.Real();
  }
  o.FilterConstDefault = r.Int();
  if (old)
    for (int k = 0; k < 3; ++k) r.Bool();
  o.RefCoefTimeDomainWindowSizeDefault = r.Int();
  o.RegularAnalysisOrderDefault = v >= g::kAnalysisOrder ? r.Int() : 0;
  o.RegularUOrQ_ZeroDefault = v >= g::kLegacyListsUpTo ? r.Int() : 0;
  o.HilbertFilterLengthDefault = r.Int();
  o.GFWindowSizeDefault = r.Int();
  o.AutomaticDataNoInFFTBlockDefault = r.Bool();
  if (old) r.Bool();
  o.TimeDomainCustomXCoordTypeDefault = v >= g::kCustomXType ? r.Int() : 3;
  o.TimeDomainCustomXCoordDefault = r.Real();
  if (old) r.Bool();
  o.AutomaticHilbertFilterLengthDefault = r.Bool();
  o.AutomaticGFWindowSizeDefault = r.Bool();
  o.AutomaticRefCoefTimeDomainWindowSizeDefault = r.Bool();
  o.AutomaticFilterConstDefault = r.Bool();

  // D1 to D16
  TReflectionDisplayState& d = P.Display;
  d.FreqShown = r.Bool();
  if (d.FreqShown) {
    d.FreqPage = r.Int();
    for (std::size_t k = 0; k < 6; ++k) d.FreqSeriesActive[k] = (k == 3 && old) ? false : r.Bool();
    d.TargetPoints = r.Points();
    d.FreqSortColumn = r.Int();
    d.FreqSortAscDesc = r.Int();
  }
  d.TimeShown = r.Bool();
  if (d.TimeShown) {
    d.TimePage = r.Int();
    d.TimeGraphType = r.Int();
    d.TimeXAxis = r.Int();
    if (d.TimeGraphType < 0 || d.TimeGraphType > 3 || d.TimeXAxis < 0 || d.TimeXAxis > 1)
      s.FormatError("graph type out of range");
    d.AutomaticGridSize = r.Bool();
    d.PeriodInc = r.Str();
    d.HeightInc = r.Str();
    for (std::size_t k = 0; k < 11; ++k) {
      if (k == 3 && old) {
        d.TimeSeriesActive[k] = false;
      } else if (k == 10 && v < g::kWaveModelSeries) {
        // unchanged
      } else {
        d.TimeSeriesActive[k] = r.Bool();
      }
    }
    if (old)
      for (int k = 0; k < 3; ++k) r.Bool();
    d.GlukhovskiyTitle = r.Str();
    d.BattjesTitle = r.Str();
    d.GlukhovskiyPoints = r.Points();
    d.BattjesPoints = r.Points();
    d.TimeSortColumn = r.Int();
    d.TimeSortAscDesc = r.Int();
  }
  for (std::string& c : d.HideCaptions) c = r.Str();
  // The files shown in the charts are item indexes of the file selectors, which list the stored
  // results of the wave type.
  std::size_t records = P.IrregularArray.size();
  if (WaveTypeOf(P.WaveType) == TWaveType::Regular) records = P.RegularArray.size();
  if (WaveTypeOf(P.WaveType) == TWaveType::Bichromatic) records = P.BichromaticArray.size();
  auto fileIndex = [&]() {
    const std::int32_t i = r.Int();
    if (i < -1 || (i >= 0 && static_cast<std::size_t>(i) >= records))
      s.FormatError("file shown in a chart out of range");
    return i;
  };
  if (d.FreqShown) d.FreqFile = fileIndex();
  if (d.TimeShown) d.TimeFile = fileIndex();
}

// ---- open and save ----------------------------------------------------------------------------

TReflectionOpenResult OpenReflectionProject(const std::filesystem::path& FileName,
                                            std::int32_t Format, TReflectionProject& P,
                                            TProjectFileState& State, TUserPrompt& Prompt,
                                            const TRebaseFileName& Rebase) {
  TMyFileStream stream(FileName, TMyFileStream::fmOpenRead);
  bool newer = false;
  try {
    const double v = ReadProjectFileVersion(stream, Format);
    State.ProjectVersion = v;
    newer = v > MarelogVersion;
    if (v <= 2.55) {
      if (Format == 0) throw EFileFormatError("Error in file format: binary file of version 2.55");
      ReadReflectionProject255AndBelow(stream.Bytes(), P, FileName.string());
    } else if (v <= 3.2) {
      ReadReflectionProject320AndBelow(stream.Bytes(), Format, P, FileName.string(), Rebase);
    } else {
      if (Format != 0) throw EFileFormatError("Error in file format: text form above version 3.2");
      std::string component, storedName;
      stream.ReadString(component, v);
      std::int32_t format = 0;
      stream.ReadInteger(format);
      State.ProjectFormat = format;
      stream.ReadString(storedName, v);
      ReadReflectionSection(stream, P, v, storedName,
                            [&](const std::string& stored, const std::string& name) {
                              return Rebase ? Rebase(stored, name) : name;
                            });
    }
    return TReflectionOpenResult::Opened;
  } catch (const std::exception&) {
    return ProjectReadFailed(newer, State, Prompt) == TOpenProjectResult::OpenedPartly
               ? TReflectionOpenResult::OpenedPartly
               : TReflectionOpenResult::Failed;
  }
}

bool SaveReflectionProject(const std::filesystem::path& FileName, std::int32_t Format,
                           const TReflectionProject& P, TProjectFileState& State,
                           TUserPrompt& Prompt, const std::string& PartlyReadFrom) {
  if (!PartlyReadFrom.empty()) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(FileName, PartlyReadFrom, ec) ||
                      std::filesystem::path(FileName).lexically_normal() ==
                          std::filesystem::path(PartlyReadFrom).lexically_normal();
    if (same) throw EMarelogError(kPartlyReadSaveRefused);
  }
  return SaveProjectFrame(FileName, Format, kReflectionProjectName, State, Prompt,
                          [&](TMyFileStream& s) { WriteReflectionSection(s, P, MarelogVersion); });
}
