#include "analysis/directional/directional_project.h"

#include <algorithm>

#include "types/directional_streams.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/project_section_reader.h"
#include "types/shared_record_streams.h"
#include "types/text_project.h"
#include "types/versioned_writer.h"

TDirectionalProject::TDirectionalProject() {
  BDM.SeriesActive.assign(kBDMChartSeries, true);
  MLM.SeriesActive.assign(kMLMChartSeries, true);
}

namespace {

// Series positions whose active state the display state stores, in stream order.
constexpr std::size_t kBDMStoredSeries[] = {16, 15, 17, 21, 0,  3,  4, 5,  6,  7,
                                            8,  2,  1,  9,  10, 11, 9, 12, 13, 14};
constexpr std::size_t kMLMStoredSeries[] = {9, 0, 3, 2, 1, 5};

bool SeriesState(const std::vector<bool>& states, std::size_t position) {
  return position < states.size() ? states[position] : true;
}

void SetSeriesState(std::vector<bool>& states, std::size_t position, bool value) {
  if (states.size() <= position) states.resize(position + 1, true);
  states[position] = value;
}

// The stored shown/hidden states of a window's series, one Boolean per stored position.
template <std::size_t N>
void ReadSeriesStates(TMyFileStream& s, std::vector<bool>& states,
                      const std::size_t (&positions)[N]) {
  for (std::size_t pos : positions) {
    bool b = false;
    s.ReadBoolean(b);
    SetSeriesState(states, pos, b);
  }
}

// A stored point list, appended to the target series.
template <typename TTarget>
void AppendPoints(TMyFileStream& s, TTarget& target) {
  const TChartPoints points = ReadPointList(s);
  target.insert(target.end(), points.begin(), points.end());
}

// Every per-file list that the file count needs must have an element for every file.
template <typename V>
void NeedPerFile(const TMyFileStream& s, const V& v, std::size_t n, const char* what) {
  if (v.size() < n) s.FormatError(std::string(what) + " shorter than the file list");
}

}  // namespace

void WriteDirectionalProjectBody(TMyFileStream& s, const TDirectionalProject& P) {
  const TDirectionalInputs& In = P.Inputs;
  const TDirectionalOptions& O = P.Options;
  const bool results = P.BDM.Shown || P.MLM.Shown;
  WriteT3DWaveAnalysisResultsInputArray(s, results, P.InputArray);
  WriteT3DWaveAnalysisResultsOutputArray(s, results, P.OutputArray);
  const std::int32_t n = In.NoDataFiles;
  s.WriteInteger(n);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    s.WriteString(n > 1 && u < In.FileNames.size() ? In.FileNames[u] : In.EditDataFiles);
  }
  for (const std::string* t :
       {&In.EditDataFiles, &In.EditNoHeadlines, &In.EditSampleFreq, &In.EditWaterDepth,
        &In.EditLengthScale, &In.EditPointsToSkipStart, &In.EditPointsToSkipEnd})
    s.WriteString(*t);
  WriteFilesTestParameters(s, In.FilesTestParameters);
  s.WriteArrayOfString(In.ProjectInfoSampleTime);
  s.WriteArrayOfInteger(In.HeadLineNo);
  s.WriteArrayOfExtended(In.SampleFreq);
  s.WriteArrayOfExtended(In.WaterDepth);
  s.WriteArrayOfExtended(In.LengthScale);
  s.WriteArrayOfInteger(In.PointsToSkipStart);
  s.WriteArrayOfInteger(In.PointsToSkipEnd);
  s.WriteArrayOfString(In.ProjectInfoTitle);
  s.WriteArrayOfString(In.ProjectInfoDrawnBy);
  s.WriteArrayOfString(In.ProjectInfoDate);
  s.WriteArrayOfString(In.ProjectInfoRemarks);
  WriteWaveGaugeArray(s, In.WaveGaugeSetup);
  s.WriteInteger(O.SystemDefault);
  s.WriteExtended(O.CustomIncLowerBoundDefault);
  s.WriteExtended(O.CustomIncUpperBoundDefault);
  s.WriteExtended(O.CustomReflLowerBoundDefault);
  s.WriteExtended(O.CustomReflUpperBoundDefault);
  s.WriteExtended(O.ReflectionLineX1Default);
  s.WriteExtended(O.ReflectionLineX2Default);
  s.WriteExtended(O.ReflectionLineY1Default);
  s.WriteExtended(O.ReflectionLineY2Default);
  s.WriteBoolean(O.DoBandPassFiltDefault);
  s.WriteBoolean(O.DoBDMAnalysisDefault);
  s.WriteBoolean(O.DoMLMAnalysisDefault);
  s.WriteBoolean(O.EnableDownSamplingDefault);
  s.WriteExtended(O.DownSamplingFrequencyDefault);
  s.WriteExtended(O.DensityDefault);
  s.WriteBoolean(O.BandpassAllowPointsToBeSkippedDefault);
  s.WriteInteger(O.HighpassMinMaxDefault);
  s.WriteInteger(O.LowpassMinMaxDefault);
  s.WriteBoolean(O.DoHighPassFiltfpDependentDefault);
  s.WriteBoolean(O.DoHighPassFiltfpIndependentDefault);
  s.WriteBoolean(O.DoLowPassFiltfpDependentDefault);
  s.WriteBoolean(O.DoLowPassFiltfpIndependentDefault);
  s.WriteInteger(O.HighPassFiltfpIndependentScaleDefault);
  s.WriteInteger(O.LowPassFiltfpIndependentScaleDefault);
  s.WriteExtended(O.CutOffLowBoundLimitFactorDefault);
  s.WriteExtended(O.CutOffLowBoundLimitDefault);
  s.WriteExtended(O.CutOffTopBoundLimitFactorDefault);
  s.WriteExtended(O.CutOffTopBoundLimitDefault);
  s.WriteInteger(O.DataNoInFFTBlockDefault);
  s.WriteBoolean(O.AutomaticDataNoInFFTBlockDefault);
  s.WriteExtended(O.TaperWidthDefault);
  s.WriteExtended(O.OverlapDefault);
  s.WriteInteger(O.BDMDirNoDefault);
  s.WriteExtended(O.BDM_u_initDefault);
  s.WriteInteger(O.MLM_NumberOfParametersDefault);
  s.WriteExtended(O.MLM_PerturbationValueDefault);
  s.WriteBoolean(O.MLM_AutomaticRangesDefault);
  s.WriteArrayOfArrayOfExtended(O.MLM_RangeDefault);
  s.WriteInteger(O.WeightDefault);
  s.WriteBoolean(P.BDM.Shown);
  if (P.BDM.Shown) {
    s.WriteInteger(P.BDM.Page);
    s.WriteInteger(P.BDM.GraphType);
    s.WriteInteger(P.BDM.Level);
    for (std::size_t pos : kBDMStoredSeries) s.WriteBoolean(SeriesState(P.BDM.SeriesActive, pos));
    WritePointList(s, P.BDM.Target);
    WritePointList(s, P.BDM.TargetSpreading);
    s.WriteInteger(P.BDM.SortColumn);
    s.WriteInteger(P.BDM.SortColumnAscDesc);
  }
  s.WriteBoolean(P.MLM.Shown);
  if (P.MLM.Shown) {
    s.WriteInteger(P.MLM.Page);
    s.WriteInteger(P.MLM.GraphType);
    for (std::size_t pos : kMLMStoredSeries) s.WriteBoolean(SeriesState(P.MLM.SeriesActive, pos));
    WritePointList(s, P.MLM.Target);
    s.WriteInteger(P.MLM.SortColumn);
    s.WriteInteger(P.MLM.SortColumnAscDesc);
  }
  s.WriteString(P.HideIncidentBDM);
  s.WriteString(P.HideReflectedBDM);
  s.WriteString(P.HideIncidentMLM);
  s.WriteString(P.HideReflectedMLM);
  if (P.BDM.Shown) s.WriteInteger(P.BDM.SelectedFile);
  if (P.MLM.Shown) s.WriteInteger(P.MLM.SelectedFile);
}

bool SaveDirectionalProject(const std::filesystem::path& FileName, std::int32_t Format,
                            const TDirectionalProject& P, TProjectFileState& state,
                            TUserPrompt& prompt) {
  return SaveProjectFrame(FileName, Format, kDirectionalComponentName, state, prompt,
                          [&P](TMyFileStream& s) { WriteDirectionalProjectBody(s, P); });
}

void ReadDirectionalProjectBody(TMyFileStream& s, double v,
                                const std::string& StoredProjectFileName,
                                const std::string& ProjectFileName, const TRebaseFileName& Rebase,
                                std::int32_t MainKVXFormat, TDirectionalProject& P) {
  (void)MainKVXFormat;
  TDirectionalInputs& In = P.Inputs;
  TDirectionalOptions& O = P.Options;
  ReadT3DWaveAnalysisResultsInputArray(s, P.InputArray, v);
  ReadT3DWaveAnalysisResultsOutputArray(s, P.OutputArray, v);
  std::int32_t n = 0;
  s.ReadInteger(n);
  s.CheckCount(n, 8);  // every name is at least its count
  In.NoDataFiles = n;
  In.ProjectReportRangeEnd = n;
  const std::size_t count = static_cast<std::size_t>(n);
  if (P.OutputArray.size() > count) s.FormatError("more result records than data files");
  In.FileNames.clear();
  for (std::size_t i = 0; i < count; ++i) {
    std::string name;
    s.ReadString(name, v);
    if (Rebase) Rebase(StoredProjectFileName, ProjectFileName, name);
    In.FileNames.push_back(std::move(name));
  }
  for (std::string* t :
       {&In.EditDataFiles, &In.EditNoHeadlines, &In.EditSampleFreq, &In.EditWaterDepth,
        &In.EditLengthScale, &In.EditPointsToSkipStart, &In.EditPointsToSkipEnd})
    s.ReadString(*t, v);
  if (n == 1) In.EditDataFiles = In.FileNames[0];

  // The older per-file lists, from which the file descriptions are rebuilt.
  TDynamicVectorString formats, details;
  TDynamicVectorBoolean firstColumnTime;
  std::vector<ChannelArray> channels;
  TDynamicVectorInteger channelCounts, spectrum, spreadingDist;
  TDynamicVector gamma, waveHeight, wavePeriod, direction, spreading, depthRef, waf;
  const bool oldLists = v <= 3.855;
  if (v > 3.855) {
    ReadFilesTestParameters(s, In.FilesTestParameters, v);
    if (v < 3.857) {
      TDynamicVectorDataFileTestParameters second;
      ReadFilesTestParameters(s, second, v);
      NeedPerFile(s, In.FilesTestParameters, second.size(), "file descriptions");
      for (std::size_t i = 0; i < second.size(); ++i) {
        TSpecParameters specPar;
        specPar.Spectrum = second[i].TestSpecPar.Spectrum;
        specPar.Gamma = second[i].TestSpecPar.Gamma;
        specPar.WaveHeight = second[i].TestSpecPar.WaveHeight;
        specPar.WavePeriod = second[i].TestSpecPar.WavePeriod;
        specPar.WaterDepth = second[i].TestSpecPar.WaterDepth;
        In.FilesTestParameters[i].ChannelSpecParOverride.assign(1, {specPar});
      }
    }
    if (v < 3.863) {
      for (std::size_t i = 0; i < In.FilesTestParameters.size() && i < count; ++i)
        In.FilesTestParameters[i].FileName = In.FileNames[i];
    }
  } else {
    s.ReadArrayOfString(formats, v);
    s.ReadArrayOfString(details, v);
  }
  if (v >= 3.668) s.ReadArrayOfString(In.ProjectInfoSampleTime, v);
  s.ReadArrayOfInteger(In.HeadLineNo);
  if (oldLists) {
    s.ReadArrayOfBoolean(firstColumnTime);
    channels.resize(count);
    for (ChannelArray& c : channels) ReadChannelArray(s, c, v);
  }
  s.ReadArrayOfExtended(In.SampleFreq, v);
  s.ReadArrayOfExtended(In.WaterDepth, v);
  s.ReadArrayOfExtended(In.LengthScale, v);
  s.ReadArrayOfInteger(In.PointsToSkipStart);
  s.ReadArrayOfInteger(In.PointsToSkipEnd);
  s.ReadArrayOfString(In.ProjectInfoTitle, v);
  s.ReadArrayOfString(In.ProjectInfoDrawnBy, v);
  s.ReadArrayOfString(In.ProjectInfoDate, v);
  s.ReadArrayOfString(In.ProjectInfoRemarks, v);
  if (oldLists) {
    s.ReadArrayOfInteger(channelCounts);
    if (v >= 3.666) {
      s.ReadArrayOfInteger(spectrum);
      s.ReadArrayOfInteger(spreadingDist);
      s.ReadArrayOfExtended(gamma, v);
      s.ReadArrayOfExtended(waveHeight, v);
      s.ReadArrayOfExtended(wavePeriod, v);
      s.ReadArrayOfExtended(direction, v);
      s.ReadArrayOfExtended(spreading, v);
      s.ReadArrayOfExtended(depthRef, v);
      s.ReadArrayOfExtended(waf, v);
    }
    NeedPerFile(s, details, count, "format details");
    In.FilesTestParameters.assign(count, {});
    for (std::size_t i = 0; i < count; ++i) {
      TDataFileTestParameters& f = In.FilesTestParameters[i];
      ClearDataFileTestParameters(f);
      f.FileName = In.FileNames[i];
      if (i < channelCounts.size()) f.TotalChanNo = channelCounts[i];
      if (i < channels.size()) f.Channel = channels[i];
      if (i < In.WaterDepth.size()) f.TestSpecPar.WaterDepth = In.WaterDepth[i];
      if (i < firstColumnTime.size()) f.FirstColumnTime = firstColumnTime[i] != 0;
      if (i < formats.size()) f.FormatDataFile = formats[i];
      f.ExtendedFileFormatInfo = details[i];
      if (f.ExtendedFileFormatInfo.empty())
        f.ExtendedFileFormatInfo = f.FormatDataFile == "ASCII" ? "ASCII" : "Binaer";
      if (i < In.HeadLineNo.size()) f.HeadLineNo = In.HeadLineNo[i];
      if (i < In.SampleFreq.size()) f.SampleFreq = In.SampleFreq[i];
      if (i < spectrum.size()) f.TestSpecPar.Spectrum = spectrum[i];
      if (i < spreadingDist.size()) f.SpreadingDist = spreadingDist[i];
      if (i < gamma.size()) f.TestSpecPar.Gamma = gamma[i];
      if (i < waveHeight.size()) f.TestSpecPar.WaveHeight = waveHeight[i];
      if (i < wavePeriod.size()) f.TestSpecPar.WavePeriod = wavePeriod[i];
      if (i < direction.size()) f.Direction = direction[i];
      if (i < spreading.size()) f.Spreading = spreading[i];
      if (i < depthRef.size()) f.WaterDepthRef = depthRef[i];
      if (i < waf.size()) f.WAF = waf[i];
      if (i < In.LengthScale.size()) f.LengthScale = In.LengthScale[i];
      if (i < In.ProjectInfoSampleTime.size()) f.SampleTimeStr = In.ProjectInfoSampleTime[i];
      if (i < In.ProjectInfoTitle.size()) f.ProjectTitle = In.ProjectInfoTitle[i];
      if (i < In.ProjectInfoRemarks.size()) f.TestDescription = In.ProjectInfoRemarks[i];
    }
  }
  ReadWaveGaugeArray(s, In.WaveGaugeSetup, v);
  // The window keeps one entry per file in every per-file array.
  NeedPerFile(s, In.FilesTestParameters, count, "file descriptions");
  NeedPerFile(s, In.HeadLineNo, count, "header lines");
  NeedPerFile(s, In.SampleFreq, count, "sample frequencies");
  NeedPerFile(s, In.WaterDepth, count, "water depths");
  NeedPerFile(s, In.LengthScale, count, "length scales");
  NeedPerFile(s, In.PointsToSkipStart, count, "points to skip");
  NeedPerFile(s, In.PointsToSkipEnd, count, "points to skip");
  NeedPerFile(s, In.WaveGaugeSetup, count, "gauge arrays");
  In.ProjectInfoSampleTime.resize(std::max(In.ProjectInfoSampleTime.size(), count));
  for (auto* t :
       {&In.ProjectInfoTitle, &In.ProjectInfoDrawnBy, &In.ProjectInfoDate, &In.ProjectInfoRemarks})
    t->resize(std::max(t->size(), count));

  s.ReadInteger(O.SystemDefault);
  s.ReadExtended(O.CustomIncLowerBoundDefault, v);
  s.ReadExtended(O.CustomIncUpperBoundDefault, v);
  s.ReadExtended(O.CustomReflLowerBoundDefault, v);
  s.ReadExtended(O.CustomReflUpperBoundDefault, v);
  if (v >= 3.65) {
    s.ReadExtended(O.ReflectionLineX1Default, v);
    s.ReadExtended(O.ReflectionLineX2Default, v);
    s.ReadExtended(O.ReflectionLineY1Default, v);
    s.ReadExtended(O.ReflectionLineY2Default, v);
  }
  s.ReadBoolean(O.DoBandPassFiltDefault);
  s.ReadBoolean(O.DoBDMAnalysisDefault);
  s.ReadBoolean(O.DoMLMAnalysisDefault);
  s.ReadBoolean(O.EnableDownSamplingDefault);
  s.ReadExtended(O.DownSamplingFrequencyDefault, v);
  s.ReadExtended(O.DensityDefault, v);
  s.ReadBoolean(O.BandpassAllowPointsToBeSkippedDefault);
  s.ReadInteger(O.HighpassMinMaxDefault);
  s.ReadInteger(O.LowpassMinMaxDefault);
  s.ReadBoolean(O.DoHighPassFiltfpDependentDefault);
  s.ReadBoolean(O.DoHighPassFiltfpIndependentDefault);
  s.ReadBoolean(O.DoLowPassFiltfpDependentDefault);
  s.ReadBoolean(O.DoLowPassFiltfpIndependentDefault);
  s.ReadInteger(O.HighPassFiltfpIndependentScaleDefault);
  s.ReadInteger(O.LowPassFiltfpIndependentScaleDefault);
  s.ReadExtended(O.CutOffLowBoundLimitFactorDefault, v);
  s.ReadExtended(O.CutOffLowBoundLimitDefault, v);
  s.ReadExtended(O.CutOffTopBoundLimitFactorDefault, v);
  s.ReadExtended(O.CutOffTopBoundLimitDefault, v);
  s.ReadInteger(O.DataNoInFFTBlockDefault);
  s.ReadBoolean(O.AutomaticDataNoInFFTBlockDefault);
  s.ReadExtended(O.TaperWidthDefault, v);
  s.ReadExtended(O.OverlapDefault, v);
  s.ReadInteger(O.BDMDirNoDefault);
  s.ReadExtended(O.BDM_u_initDefault, v);
  if (v >= 3.65) {
    s.ReadInteger(O.MLM_NumberOfParametersDefault);
  } else {
    std::int32_t skipped = 0;
    s.ReadInteger(skipped);
    s.ReadInteger(skipped);
  }
  s.ReadExtended(O.MLM_PerturbationValueDefault, v);
  if (v < 3.65) {
    std::int32_t skipped = 0;
    for (int k = 0; k < 4; ++k) s.ReadInteger(skipped);
  }
  if (v >= 3.65) {
    s.ReadBoolean(O.MLM_AutomaticRangesDefault);
  } else {
    O.MLM_AutomaticRangesDefault = false;
  }
  s.ReadArrayOfArrayOfExtended(O.MLM_RangeDefault, v);
  s.ReadInteger(O.WeightDefault);

  s.ReadBoolean(P.BDM.Shown);
  if (P.BDM.Shown) {
    std::int32_t page = 0;
    s.ReadInteger(page);
    if (page == 1 || page == 2) P.BDM.Page = page;
    s.ReadInteger(P.BDM.GraphType);
    s.ReadInteger(P.BDM.Level);
    ReadSeriesStates(s, P.BDM.SeriesActive, kBDMStoredSeries);
    AppendPoints(s, P.BDM.Target);
    AppendPoints(s, P.BDM.TargetSpreading);
    s.ReadInteger(P.BDM.SortColumn);
    s.ReadInteger(P.BDM.SortColumnAscDesc);
  }
  s.ReadBoolean(P.MLM.Shown);
  if (P.MLM.Shown) {
    std::int32_t page = 0;
    s.ReadInteger(page);
    if (page == 1 || page == 2) P.MLM.Page = page;
    s.ReadInteger(P.MLM.GraphType);
    ReadSeriesStates(s, P.MLM.SeriesActive, kMLMStoredSeries);
    AppendPoints(s, P.MLM.Target);
    s.ReadInteger(P.MLM.SortColumn);
    s.ReadInteger(P.MLM.SortColumnAscDesc);
  }
  s.ReadString(P.HideIncidentBDM, v);
  s.ReadString(P.HideReflectedBDM, v);
  s.ReadString(P.HideIncidentMLM, v);
  s.ReadString(P.HideReflectedMLM, v);
  if (P.BDM.Shown) s.ReadInteger(P.BDM.SelectedFile);
  if (P.MLM.Shown && O.DoMLMAnalysisDefault) s.ReadInteger(P.MLM.SelectedFile);
  P.StoredTables = false;
}

TOpenProjectResult OpenDirectionalProject(const std::filesystem::path& FileName,
                                          std::int32_t Format, TProjectFileState& state,
                                          TUserPrompt& prompt, const TRebaseFileName& Rebase,
                                          std::int32_t MainKVXFormat,
                                          TDirectionalProject& Project) {
  const std::string projectFileName = FileName.string();
  // Read into a copy: the window's state changes only when the file has been read.
  TDirectionalProject read = Project;
  TProjectFileState readState = state;
  TOpenProjectResult result = TOpenProjectResult::Failed;
  if (Format != 0) {
    // The text form is read only for versions up to 3.2.
    try {
      TTextFile f(FileName, TTextFile::fmOpenRead);
      const std::string bytes = f.Bytes();
      TTextFile header(bytes);
      const TTextProjectHeader h = TextReadProjectHeader(header);
      if (!(h.Version <= 3.2)) header.FormatError("a text project above version 3.2");
      ReadOldDirectionalProject(bytes, Format, projectFileName, Rebase, MainKVXFormat, read,
                                readState);
      result = TOpenProjectResult::Opened;
    } catch (const std::exception&) {
      prompt.Ask(ProjectFormatErrorMessage(), TPromptKind::Error, TPromptButtons::OK);
      state.CloseWithoutSave = true;
      return TOpenProjectResult::Failed;
    }
  } else {
    result = OpenProjectFrame(FileName, readState, prompt, [&](TMyFileStream& s, double version) {
      TMyFileStream header(s.Bytes());
      const TProjectHeader h = ReadProjectHeader(header);
      if (version <= 3.2) {
        ReadOldDirectionalProject(s.Bytes(), 0, projectFileName, Rebase, MainKVXFormat, read,
                                  readState);
        return;
      }
      ReadDirectionalProjectBody(s, version, h.ProjectFileName, projectFileName, Rebase,
                                 MainKVXFormat, read);
    });
  }
  if (result == TOpenProjectResult::Failed) {
    state.CloseWithoutSave = true;
    return result;
  }
  Project = std::move(read);
  state = readState;
  return result;
}
