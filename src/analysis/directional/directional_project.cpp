/*
 * Streams the whole state of the directional analysis window to and from a project file. One
 * template, Section, names the fields in file order and runs with either a writer or a reader, so
 * both directions share one layout, and tests on the version admit older files. Saving walks a
 * copy, because the template takes its project by mutable reference. Opening also fills a copy and
 * moves it into the caller's project only when the result is not Failed. The text form, and binary
 * files of version 3.2 and below, go to ReadOldDirectionalProject instead.
 */
#include "analysis/directional/directional_project.h"

#include <algorithm>

#include "analysis/directional/directional_streams.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/project_archive.h"
#include "types/shared_record_streams.h"
#include "types/text_project.h"

// Both lists start at full chart size with every series active. The reader of old projects sets
// positions with at(), which would throw on a shorter list.
TDirectionalProject::TDirectionalProject() {
  BDM.SeriesActive.assign(kBDMChartSeries, true);
  MLM.SeriesActive.assign(kMLMChartSeries, true);
}

namespace {

// Series positions whose active state the display state stores, in stream order.
constexpr std::size_t kBDMStoredSeries[] = {16, 15, 17, 21, 0,  3,  4, 5,  6,  7,
                                            8,  2,  1,  9,  10, 11, 9, 12, 13, 14};
// Positions 4, 6, 7 and 8 of the ten MLM series are not stored and keep the state they had before
// reading.
constexpr std::size_t kMLMStoredSeries[] = {9, 0, 3, 2, 1, 5};

// A position beyond the list counts as active, so a short list still writes one Boolean for each
// stored position.
bool SeriesState(const std::vector<bool>& states, std::size_t position) {
  return position < states.size() ? states[position] : true;
}

// Grows the list on demand and marks the gap as active: setting position 21 in an empty list gives
// 22 entries, of which 0 to 20 are true.
void SetSeriesState(std::vector<bool>& states, std::size_t position, bool value) {
  if (states.size() <= position) states.resize(position + 1, true);
  states[position] = value;
}

// The shown/hidden states of a window's series, one Boolean per stored position.
template <class A, std::size_t N>
void SeriesStates(A& a, std::vector<bool>& states, const std::size_t (&positions)[N]) {
  // Position 9 occurs twice in the BDM list, so its state is written twice and the second value
  // read wins. Removing the repeat would shift every later item of the stream by one Boolean.
  for (std::size_t pos : positions) {
    // vector<bool> packs its elements and cannot hand out a bool&, hence the local that is stored
    // back after reading.
    bool b = SeriesState(states, pos);
    a.Bool(b);
    if constexpr (A::Reading) SetSeriesState(states, pos, b);
  }
}

// A point list; read, it is appended to the target series.
template <class A>
void TargetPoints(A& a, TChartPoints& target) {
  // Points the target held before reading stay in front: two present and three read give five.
  if constexpr (A::Reading) {
    TChartPoints points;
    a.Points(points);
    target.insert(target.end(), points.begin(), points.end());
  } else {
    a.Points(target);
  }
}

// A page item: read, only 1 (table) or 2 (graph) replace the window's page.
template <class A>
void Page(A& a, std::int32_t& page) {
  // The item goes through a local, so a stored 0 or 7 is consumed from the stream but leaves the
  // page as it was.
  std::int32_t stored = page;
  a.Int(stored);
  if constexpr (A::Reading)
    if (stored == 1 || stored == 2) page = stored;
}

// Every per-file list that the file count needs must have an element for every file.
template <typename V>
void NeedPerFile(const TMyFileStream& s, const V& v, std::size_t n, const char* what) {
  // Only a shorter list is refused. For three files, lists of three or five entries pass and a
  // list of two does not.
  if (v.size() < n) s.FormatError(std::string(what) + " shorter than the file list");
}

// The older per-file lists of files up to 3.855, from which the file descriptions are rebuilt.
struct TOldLists {
  // Filled by Section in stream order and indexed by file. A list the version lacks stays empty,
  // such as gamma before 3.666.
  TDynamicVectorString formats, details;
  TDynamicVectorBoolean firstColumnTime;
  std::vector<ChannelArray> channels;
  TDynamicVectorInteger channelCounts, spectrum, spreadingDist;
  TDynamicVector gamma, waveHeight, wavePeriod, direction, spreading, depthRef, waf;
};

// Only the format details must cover every file. Each other list is tested per index, and where it
// is too short the field keeps what the clear left in it.
void RebuildFileDescriptions(const TMyFileStream& s, const TOldLists& o, std::size_t count,
                             TDirectionalInputs& In) {
  NeedPerFile(s, o.details, count, "format details");
  In.FilesTestParameters.assign(count, {});
  for (std::size_t i = 0; i < count; ++i) {
    TDataFileTestParameters& f = In.FilesTestParameters[i];
    ClearDataFileTestParameters(f);
    f.FileName = In.FileNames[i];
    if (i < o.channelCounts.size()) f.TotalChanNo = o.channelCounts[i];
    if (i < o.channels.size()) f.Channel = o.channels[i];
    if (i < In.WaterDepth.size()) f.TestSpecPar.WaterDepth = In.WaterDepth[i];
    if (i < o.firstColumnTime.size()) f.FirstColumnTime = o.firstColumnTime[i] != 0;
    if (i < o.formats.size()) f.FormatDataFile = o.formats[i];
    f.ExtendedFileFormatInfo = o.details[i];
    // An empty detail is derived from the format: "ASCII" stays "ASCII", and any other format text
    // becomes "Binaer".
    if (f.ExtendedFileFormatInfo.empty())
      f.ExtendedFileFormatInfo = f.FormatDataFile == "ASCII" ? "ASCII" : "Binaer";
    if (i < In.HeadLineNo.size()) f.HeadLineNo = In.HeadLineNo[i];
    if (i < In.SampleFreq.size()) f.SampleFreq = In.SampleFreq[i];
    if (i < o.spectrum.size()) f.TestSpecPar.Spectrum = o.spectrum[i];
    if (i < o.spreadingDist.size()) f.SpreadingDist = o.spreadingDist[i];
    if (i < o.gamma.size()) f.TestSpecPar.Gamma = o.gamma[i];
    if (i < o.waveHeight.size()) f.TestSpecPar.WaveHeight = o.waveHeight[i];
    if (i < o.wavePeriod.size()) f.TestSpecPar.WavePeriod = o.wavePeriod[i];
    if (i < o.direction.size()) f.Direction = o.direction[i];
    if (i < o.spreading.size()) f.Spreading = o.spreading[i];
    if (i < o.depthRef.size()) f.WaterDepthRef = o.depthRef[i];
    if (i < o.waf.size()) f.WAF = o.waf[i];
    if (i < In.LengthScale.size()) f.LengthScale = In.LengthScale[i];
    if (i < In.ProjectInfoSampleTime.size()) f.SampleTimeStr = In.ProjectInfoSampleTime[i];
    if (i < In.ProjectInfoTitle.size()) f.ProjectTitle = In.ProjectInfoTitle[i];
    if (i < In.ProjectInfoRemarks.size()) f.TestDescription = In.ProjectInfoRemarks[i];
  }
}

// What reading needs besides the stream: how stored data file names are re-based.
struct TNames {
  // These are references only, so the object must not outlive the strings and the function it was
  // built from. Both callers build it inside the call to Section.
  const std::string& Stored;
  const std::string& Actual;
  const TRebaseFileName& Rebase;
};

// The section's fields in file order. The writer always writes the current layout; the gates
// serve the reading of older files.
template <class A>
void Section(A& a, double v, TDirectionalProject& P, const TNames& names) {
  TDirectionalInputs& In = P.Inputs;
  TDirectionalOptions& O = P.Options;
  // Taken before the two Shown flags are streamed further down, so it has a meaning only when
  // writing. The read lambdas do not use it.
  const bool results = P.BDM.Shown || P.MLM.Shown;
  a.Record(
      P.InputArray,
      [results](TMyFileStream& s, auto& x) {
        WriteT3DWaveAnalysisResultsInputArray(s, results, x);
      },
      [](TMyFileStream& s, auto& x, double ver) {
        ReadT3DWaveAnalysisResultsInputArray(s, x, ver);
      });
  a.Record(
      P.OutputArray,
      [results](TMyFileStream& s, auto& x) {
        WriteT3DWaveAnalysisResultsOutputArray(s, results, x);
      },
      [](TMyFileStream& s, auto& x, double ver) {
        ReadT3DWaveAnalysisResultsOutputArray(s, x, ver);
      });
  std::int32_t n = In.NoDataFiles;
  a.Int(n);
  if constexpr (A::Reading) {
    a.s.CheckCount(n, 8);  // every name is at least its count
    In.NoDataFiles = n;
    // The range end is not an item of the stream; it is set to the number of files just read.
    In.ProjectReportRangeEnd = n;
    // Fewer records than files are accepted, for example two records for five files.
    if (P.OutputArray.size() > static_cast<std::size_t>(n))
      a.Fail("more result records than data files");
    In.FileNames.clear();
  }
  // The writer takes n unchecked from the inputs; max keeps a negative count from turning into a
  // huge size_t.
  const std::size_t count = static_cast<std::size_t>(std::max(n, 0));
  for (std::size_t i = 0; i < count; ++i) {
    std::string name;
    // A single file is written from the edit field, not from the list. With several files, the
    // edit text also fills in where the list is too short.
    if constexpr (!A::Reading)
      name = n > 1 && i < In.FileNames.size() ? In.FileNames[i] : In.EditDataFiles;
    a.Str(name);
    if constexpr (A::Reading) {
      // An empty function is allowed and leaves the names as stored.
      if (names.Rebase) names.Rebase(names.Stored, names.Actual, name);
      In.FileNames.push_back(std::move(name));
    }
  }
  for (std::string* t :
       {&In.EditDataFiles, &In.EditNoHeadlines, &In.EditSampleFreq, &In.EditWaterDepth,
        &In.EditLengthScale, &In.EditPointsToSkipStart, &In.EditPointsToSkipEnd})
    a.Str(*t);
  // The edit text just read still holds the stored name, so with one file it is replaced by the
  // re-based one.
  if constexpr (A::Reading)
    if (n == 1) In.EditDataFiles = In.FileNames[0];

  TOldLists old;
  // The version selects one of three layouts: the separate old lists up to 3.855, two description
  // lists below 3.857, and a single description list from 3.857 on.
  const bool oldLists = v <= 3.855;
  if (!oldLists) {
    a.Record(In.FilesTestParameters, WriteFilesTestParameters, ReadFilesTestParameters);
    if (v < 3.857) {
      // The second list of these versions holds the target sea state of each file.
      TDynamicVectorDataFileTestParameters second;
      a.Record(second, WriteFilesTestParameters, ReadFilesTestParameters);
      if constexpr (A::Reading) {
        // The loop runs over the second list but indexes the first, so the first must be at least
        // as long. The test against the file count comes later.
        NeedPerFile(a.s, In.FilesTestParameters, second.size(), "file descriptions");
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
    }
    // Before 3.863 the names inside the descriptions are replaced by the re-based names of the
    // file list; from 3.863 on they stay as read. Both sizes limit the loop because the length
    // check has not run yet.
    if constexpr (A::Reading)
      if (v < 3.863)
        for (std::size_t i = 0; i < In.FilesTestParameters.size() && i < count; ++i)
          In.FilesTestParameters[i].FileName = In.FileNames[i];
  } else {
    a.Strings(old.formats);
    a.Strings(old.details);
  }
  // Files before 3.668 lack this list, so it keeps its earlier values and is only lengthened
  // below.
  if (v >= 3.668) a.Strings(In.ProjectInfoSampleTime);
  a.Ints(In.HeadLineNo);
  if (oldLists) {
    a.Bools(old.firstColumnTime);
    // The number of channel tables comes from the file count, so the list must be sized before the
    // loop.
    old.channels.resize(count);
    for (ChannelArray& c : old.channels) a.Record(c, WriteChannelArray, ReadChannelArray);
  }
  a.Dbls(In.SampleFreq);
  a.Dbls(In.WaterDepth);
  a.Dbls(In.LengthScale);
  a.Ints(In.PointsToSkipStart);
  a.Ints(In.PointsToSkipEnd);
  a.Strings(In.ProjectInfoTitle);
  a.Strings(In.ProjectInfoDrawnBy);
  a.Strings(In.ProjectInfoDate);
  a.Strings(In.ProjectInfoRemarks);
  if (oldLists) {
    a.Ints(old.channelCounts);
    if (v >= 3.666) {
      a.Ints(old.spectrum);
      a.Ints(old.spreadingDist);
      for (TDynamicVector* l : {&old.gamma, &old.waveHeight, &old.wavePeriod, &old.direction,
                                &old.spreading, &old.depthRef, &old.waf})
        a.Dbls(*l);
    }
    // The rebuild has to wait until here, because it also draws on the header lines, frequencies,
    // depths, scales and project texts read above.
    if constexpr (A::Reading) RebuildFileDescriptions(a.s, old, count, In);
  }
  a.Record(In.WaveGaugeSetup, WriteWaveGaugeArray, ReadWaveGaugeArray);
  if constexpr (A::Reading) {
    // The window keeps one entry per file in every per-file array.
    NeedPerFile(a.s, In.FilesTestParameters, count, "file descriptions");
    NeedPerFile(a.s, In.HeadLineNo, count, "header lines");
    NeedPerFile(a.s, In.SampleFreq, count, "sample frequencies");
    NeedPerFile(a.s, In.WaterDepth, count, "water depths");
    NeedPerFile(a.s, In.LengthScale, count, "length scales");
    NeedPerFile(a.s, In.PointsToSkipStart, count, "points to skip");
    NeedPerFile(a.s, In.PointsToSkipEnd, count, "points to skip");
    NeedPerFile(a.s, In.WaveGaugeSetup, count, "gauge arrays");
    // Missing texts are tolerated and padded with empty strings. Taking the maximum never cuts a
    // list: two texts for five files become five, and seven stay seven.
    In.ProjectInfoSampleTime.resize(std::max(In.ProjectInfoSampleTime.size(), count));
    for (auto* t : {&In.ProjectInfoTitle, &In.ProjectInfoDrawnBy, &In.ProjectInfoDate,
                    &In.ProjectInfoRemarks})
      t->resize(std::max(t->size(), count));
  }

  // The order of these calls is the file layout. Swapping two neighbours of the same type would
  // still compile but exchange their values in existing files. An item behind a version gate keeps
  // its earlier value when the file lacks it, unless a branch sets it.
  a.Int(O.SystemDefault);
  a.Dbl(O.CustomIncLowerBoundDefault);
  a.Dbl(O.CustomIncUpperBoundDefault);
  a.Dbl(O.CustomReflLowerBoundDefault);
  a.Dbl(O.CustomReflUpperBoundDefault);
  if (v >= 3.65) {
    a.Dbl(O.ReflectionLineX1Default);
    a.Dbl(O.ReflectionLineX2Default);
    a.Dbl(O.ReflectionLineY1Default);
    a.Dbl(O.ReflectionLineY2Default);
  }
  a.Bool(O.DoBandPassFiltDefault);
  a.Bool(O.DoBDMAnalysisDefault);
  a.Bool(O.DoMLMAnalysisDefault);
  a.Bool(O.EnableDownSamplingDefault);
  a.Dbl(O.DownSamplingFrequencyDefault);
  a.Dbl(O.DensityDefault);
  a.Bool(O.BandpassAllowPointsToBeSkippedDefault);
  a.Int(O.HighpassMinMaxDefault);
  a.Int(O.LowpassMinMaxDefault);
  a.Bool(O.DoHighPassFiltfpDependentDefault);
  a.Bool(O.DoHighPassFiltfpIndependentDefault);
  a.Bool(O.DoLowPassFiltfpDependentDefault);
  a.Bool(O.DoLowPassFiltfpIndependentDefault);
  a.Int(O.HighPassFiltfpIndependentScaleDefault);
  a.Int(O.LowPassFiltfpIndependentScaleDefault);
  a.Dbl(O.CutOffLowBoundLimitFactorDefault);
  a.Dbl(O.CutOffLowBoundLimitDefault);
  a.Dbl(O.CutOffTopBoundLimitFactorDefault);
  a.Dbl(O.CutOffTopBoundLimitDefault);
  a.Int(O.DataNoInFFTBlockDefault);
  a.Bool(O.AutomaticDataNoInFFTBlockDefault);
  a.Dbl(O.TaperWidthDefault);
  a.Dbl(O.OverlapDefault);
  a.Int(O.BDMDirNoDefault);
  a.Dbl(O.BDM_u_initDefault);
  std::int32_t dropped = 0;  // items of files before 3.65 that no longer have a use
  // Before 3.65 two integers stand here and four more follow the perturbation value. All six must
  // be consumed, or every later item would be read from the wrong place.
  if (v >= 3.65) {
    a.Int(O.MLM_NumberOfParametersDefault);
  } else {
    for (int k = 0; k < 2; ++k) a.Int(dropped);
  }
  a.Dbl(O.MLM_PerturbationValueDefault);
  if (v < 3.65)
    for (int k = 0; k < 4; ++k) a.Int(dropped);
  if (v >= 3.65)
    a.Bool(O.MLM_AutomaticRangesDefault);
  else if constexpr (A::Reading)
    O.MLM_AutomaticRangesDefault = false;
  a.DblMatrix(O.MLM_RangeDefault);
  a.Int(O.WeightDefault);

  // The flag is streamed first and then decides, in both directions, whether the block follows.
  // For a hidden group the other display values stay as they were.
  a.Bool(P.BDM.Shown);
  if (P.BDM.Shown) {
    Page(a, P.BDM.Page);
    a.Int(P.BDM.GraphType);
    a.Int(P.BDM.Level);
    SeriesStates(a, P.BDM.SeriesActive, kBDMStoredSeries);
    TargetPoints(a, P.BDM.Target);
    TargetPoints(a, P.BDM.TargetSpreading);
    a.Int(P.BDM.SortColumn);
    a.Int(P.BDM.SortColumnAscDesc);
  }
  a.Bool(P.MLM.Shown);
  if (P.MLM.Shown) {
    Page(a, P.MLM.Page);
    a.Int(P.MLM.GraphType);
    SeriesStates(a, P.MLM.SeriesActive, kMLMStoredSeries);
    TargetPoints(a, P.MLM.Target);
    a.Int(P.MLM.SortColumn);
    a.Int(P.MLM.SortColumnAscDesc);
  }
  a.Str(P.HideIncidentBDM);
  a.Str(P.HideReflectedBDM);
  a.Str(P.HideIncidentMLM);
  a.Str(P.HideReflectedMLM);
  // The file selectors stand after the captions and outside the group blocks, so Shown is tested
  // again.
  if (P.BDM.Shown) a.Int(P.BDM.SelectedFile);
  // The MLM file selector is written whenever its group is shown, and read back only when the
  // MLM analysis is on: a file without it ends before it.
  if (P.MLM.Shown && (!A::Reading || O.DoMLMAnalysisDefault)) a.Int(P.MLM.SelectedFile);
  // This layout holds result records, not tables as text, so a flag left by an older project must
  // be cleared.
  if constexpr (A::Reading) P.StoredTables = false;
}

}  // namespace

// The copy lets the shared template run on a const project. The empty names and the empty function
// only complete TNames, since re-basing happens when reading.
void WriteDirectionalProjectBody(TMyFileStream& s, const TDirectionalProject& P) {
  TDirectionalProject copy = P;
  TProjectBinWriter w{s};
  const std::string none;
  const TRebaseFileName noRebase;
  Section(w, MarelogVersion, copy, TNames{none, none, noRebase});
}

// Supplies only the body. The lambda holds P by reference, so it must run before this call
// returns.
bool SaveDirectionalProject(const std::filesystem::path& FileName, std::int32_t Format,
                            const TDirectionalProject& P, TProjectFileState& state,
                            TUserPrompt& prompt) {
  return SaveProjectFrame(FileName, Format, kDirectionalComponentName, state, prompt,
                          [&P](TMyFileStream& s) { WriteDirectionalProjectBody(s, P); });
}

// Fills P in place without undoing anything on an exception, so a caller that needs all or nothing
// must pass a copy, as OpenDirectionalProject does.
void ReadDirectionalProjectBody(TMyFileStream& s, double v,
                                const std::string& StoredProjectFileName,
                                const std::string& ProjectFileName, const TRebaseFileName& Rebase,
                                std::int32_t MainKVXFormat, TDirectionalProject& P) {
  (void)MainKVXFormat;
  TProjectBinReader r{s, v};
  Section(r, v, P, TNames{StoredProjectFileName, ProjectFileName, Rebase});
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
      // The header is parsed here from the same bytes only to test the version. The old reader
      // gets all the bytes and starts again at the first one.
      const std::string bytes = f.Bytes();
      TTextFile header(bytes);
      const TTextProjectHeader h = TextReadProjectHeader(header);
      // Written as a negated comparison, so a version that is not a number is turned away as well.
      if (!(h.Version <= 3.2)) header.FormatError("a text project above version 3.2");
      ReadOldDirectionalProject(bytes, Format, projectFileName, Rebase, MainKVXFormat, read,
                                readState);
      result = TOpenProjectResult::Opened;
    } catch (const std::exception&) {
      // Any std::exception of the text branch ends in this one message, and CloseWithoutSave is
      // then the only field of the caller's state that changes.
      prompt.Ask(ProjectFormatErrorMessage(), TPromptKind::Error, TPromptButtons::OK);
      state.CloseWithoutSave = true;
      return TOpenProjectResult::Failed;
    }
  } else {
    result = OpenProjectFrame(FileName, readState, prompt, [&](TMyFileStream& s, double version) {
      // The callback receives only the version, so the header is parsed a second time for the
      // stored project name. A separate stream is used to leave the position of s at the body.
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
  // Also reached when the user kept the readable part of a newer file; the copy then holds what
  // was read up to that point.
  Project = std::move(read);
  state = readState;
  return result;
}
