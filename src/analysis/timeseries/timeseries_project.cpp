/*
 * Reads and writes the time series part of a project file and opens and saves whole projects. One
 * template, Section, walks the fields in file order for both directions; the archive type passed
 * in decides at compile time whether a field is read or written, and the version decides which
 * fields exist. Opening reads into a copy of the project and hands it over on success, or after a
 * failure in a newer file if the user agrees. Saving writes the section in the current layout
 * through the shared project frame.
 */
#include "analysis/timeseries/timeseries_project.h"

#include <cmath>
#include <system_error>

#include "analysis/shared/old_project_text.h"
#include "analysis/timeseries/load_streams.h"
#include "analysis/timeseries/timeseries_project_old.h"
#include "analysis/timeseries/timeseries_streams.h"
#include "types/errors.h"
#include "types/extended80.h"
#include "types/number_text.h"
#include "types/project_archive.h"
#include "types/shared_record_streams.h"

namespace g = timeseries_gates;

namespace {

bool IsElevation(std::int32_t dataType) {
  return dataType == kDataTypeElevation || dataType == kDataTypeElevationFromPressure;
}

// Rows of the file selectors: one per analysed channel of every stored file (data type 3: one
// per file).
template <typename A>
std::size_t RowsOf(const A& files) {
  std::size_t rows = 0;
  for (const auto& f : files) rows += f.size();
  return rows;
}

// Upper bound for the file selectors stored at the end of the section. It picks the array by data
// type and, for elevations, by wave type, so both choices and the result records must have been
// read before the call.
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

// Read, a per-file list must hold one entry per data file.
template <class A, typename V>
void PerFile(A& a, const V& list, std::int32_t n, const char* what) {
  // Later code indexes these lists by file number without its own bounds check, so a list of
  // another length has to stop the reading here. For writing, Section checks the lengths itself
  // before the lists go out.
  if constexpr (A::Reading)
    if (list.size() != static_cast<std::size_t>(n))
      a.Fail(std::string("list ") + what + " without one entry per file");
}

// A per-file list read and written whole.
template <class A, typename V>
void List(A& a, V& list, std::int32_t n, const char* what, void (A::*field)(V&)) {
  (a.*field)(list);
  PerFile(a, list, n, what);
}

// One field of every file's test parameters, as one per-file list (files up to 3.855).
template <class A, typename T, typename Get>
void TestParameterList(A& a, std::vector<T>& list, const TDynamicVectorDataFileTestParameters& tp,
                       Get get, std::int32_t n, const char* what,
                       void (A::*field)(std::vector<T>&)) {
  // Writing collects the field from the test parameters first; reading starts with the empty list
  // and lets the archive fill it. The cast covers fields whose type differs from the list's
  // element type.
  if constexpr (!A::Reading)
    for (const auto& p : tp) list.push_back(static_cast<T>(get(p)));
  List(a, list, n, what, field);
}

// A combo item: negative leaves the combo, larger than the combo holds is damage.
template <class A>
void Combo(A& a, std::int32_t& item, std::int32_t last, const char* what) {
  a.Int(item);
  // Only the upper end is checked, as a negative item is a valid state: with last = 2 the values
  // 0, 1, 2 and anything below 0 pass, and 3 fails.
  if constexpr (A::Reading)
    if (item > last) a.Fail(std::string(what) + " out of range");
}

// The per-file lists of files up to 3.855 from which the test parameters are rebuilt.
struct TOldLists {
  // Entry i of each list belongs to data file i. The sea state lists, from spectrum to waf without
  // totalChannels, stay empty when the layout has no sea state per file.
  TDynamicVectorString formats, extended;
  TDynamicVectorBoolean firstTime;
  std::vector<ChannelArray> channels;
  TDynamicVectorInteger spectrum, spreadingDist, totalChannels;
  TDynamicVector gamma, height, direction, spreading, depthRef, waf;
};

// Joins the separate lists of an old layout into one test parameter entry per file. It must run
// after the last of the lists it takes from, the channel counts, has been read, and it relies on
// the length checks made while reading, since most lists are indexed directly.
void RebuildTestParameters(const TOldLists& o, bool seaState, std::int32_t n,
                           TTimeSeriesFileInputs& In) {
  // Drops whatever entries the project held before the read and makes room for index i.
  In.FilesTestParameters.assign(static_cast<std::size_t>(n), TDataFileTestParameters{});
  for (std::int32_t i = 0; i < n; ++i) {
    TDataFileTestParameters& p = In.FilesTestParameters[i];
    const auto k = static_cast<std::size_t>(i);
    ClearDataFileTestParameters(p);
    p.FileName = In.Files[k];
    p.TotalChanNo = o.totalChannels[k];
    CopyChannelArray(o.channels[k], p.Channel);
    // The depths are kept per channel while the test parameters have one per file, so the first
    // channel's value is taken. A file without channels has an empty row and keeps the cleared
    // value.
    if (k < In.WaterDepth.size() && !In.WaterDepth[k].empty())
      p.TestSpecPar.WaterDepth = In.WaterDepth[k][0];
    p.FirstColumnTime = o.firstTime[k] != 0;
    p.FormatDataFile = o.formats[k];
    p.ExtendedFileFormatInfo = o.extended[k];
    // An entry without extended information gets it from the plain format: "ASCII" stays "ASCII",
    // and any other format becomes "Binaer".
    if (p.ExtendedFileFormatInfo.empty())
      p.ExtendedFileFormatInfo = o.formats[k] == "ASCII" ? "ASCII" : "Binaer";
    p.HeadLineNo = In.HeadLineNo[k];
    p.SampleFreq = In.SampleFreq[k];
    // Without this test the lists below would be indexed while empty, because a layout without sea
    // state per file never fills them.
    if (seaState) {
      p.TestSpecPar.Spectrum = o.spectrum[k];
      p.SpreadingDist = o.spreadingDist[k];
      p.TestSpecPar.Gamma = o.gamma[k];
      p.TestSpecPar.WaveHeight = o.height[k];
      p.Direction = o.direction[k];
      p.Spreading = o.spreading[k];
      p.WaterDepthRef = o.depthRef[k];
      p.WAF = o.waf[k];
    }
    // Stands outside the sea state block because WavePeriod1 has an entry per file in every
    // layout; Section fills it with 0.0 where the file has none.
    p.TestSpecPar.WavePeriod = In.WavePeriod1[k];
    p.LengthScale = In.LengthScale[k];
    if (k < In.ProjectInfoSampleTime.size()) p.SampleTimeStr = In.ProjectInfoSampleTime[k];
    p.ProjectTitle = In.ProjectInfoTitle[k];
    p.TestDescription = In.ProjectInfoRemarks[k];
  }
}

// What reading needs besides the stream: how stored data file names are re-based.
struct TNames {
  // Both members are references, so a TNames must not outlive the strings and the function it was
  // made from. Here it lives just for the call of Section.
  const std::string& Stored;
  const TTimeSeriesRebase& Rebase;
};

// The section's fields in file order (the numbers are the items of the layout), written in the
// layout of version v and read from it.
template <class A>
void Section(A& a, double v, TTimeSeriesProject& P, const TNames& names) {
  // The order of the statements below is the file format: moving, adding or dropping one without a
  // version gate makes existing files unreadable. Branches on reading are resolved at compile
  // time, so reader and writer cannot drift apart in the shared lines.
  constexpr bool reading = A::Reading;
  TTimeSeriesRunModel& M = P.Model;
  TTimeSeriesFileInputs& In = M.Inputs;
  TTimeSeriesResults& R = M.Results;
  // Result records exist only in the current layout.
  const bool shown = ResultsShown(P) && v >= MarelogVersion;
  // Binds a record array to its pair of stream functions. The writer also gets shown, which is
  // false for older layouts, while the reader gets the version passed on by the archive.
  const auto records = [&](auto& array, auto write, auto read) {
    a.Record(
        array, [&](TMyFileStream& s, auto& x) { write(s, shown, x); },
        [&](TMyFileStream& s, auto& x, double ver) { read(s, x, ver); });
  };
// Builds the function names from Kind: TTimeSeriesAnalysisResultsInputForce leads to
// WriteTTimeSeriesAnalysisResultsInputForceArray and the matching Read function. A new record type
// needs both under this pattern.
#define MARELOG_RESULTS(Member, Kind)                                                   \
  records(                                                                              \
      R.Member, [](TMyFileStream& s, bool r, auto& x) { Write##Kind##Array(s, r, x); }, \
      [](TMyFileStream& s, auto& x, double ver) { Read##Kind##Array(s, x, ver); })

  // Must come first, as it decides which record arrays follow and later which display fields and
  // selectors are present.
  a.Item(M.Choices.DataType, kDataTypeRunUpDown, "data type");  // 1
  const std::int32_t type = M.Choices.DataType;
  // Only the arrays of the chosen data type are in the file. The arrays of the other types are not
  // touched by reading and keep what P held on entry.
  if (IsElevation(type)) {
    MARELOG_RESULTS(TimeSeriesAnalysisResultsInputWaveElevationArray,
                    TTimeSeriesAnalysisResultsInputWaveElevation);
    MARELOG_RESULTS(TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray,
                    TTimeSeriesAnalysisIrregularResultsOutputWaveElevation);
    // Regular and bichromatic results entered the layout at different versions, so each has its
    // own gate.
    if (v >= g::kWaveType)
      MARELOG_RESULTS(TimeSeriesAnalysisRegularResultsOutputWaveElevationArray,
                      TTimeSeriesAnalysisRegularResultsOutputWaveElevation);
    if (v >= g::kBichromatic)
      MARELOG_RESULTS(TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray,
                      TTimeSeriesAnalysisBichromaticResultsOutputWaveElevation);
  } else if (type == kDataTypeForces) {
    MARELOG_RESULTS(TimeSeriesAnalysisResultsInputForceArray, TTimeSeriesAnalysisResultsInputForce);
    MARELOG_RESULTS(TimeSeriesAnalysisResultsOutputForceArray,
                    TTimeSeriesAnalysisResultsOutputForce);
  } else if (type == kDataTypeForcesAndMoments) {
    MARELOG_RESULTS(TimeSeriesAnalysisResultsInputForceMomentArray,
                    TTimeSeriesAnalysisResultsInputForceMoment);
    MARELOG_RESULTS(TimeSeriesAnalysisResultsOutputForceMomentArray,
                    TTimeSeriesAnalysisResultsOutputForceMoment);
  } else if (type == kDataTypeRunUpDown) {
    MARELOG_RESULTS(TimeSeriesAnalysisResultsInputRunUpDownArray,
                    TTimeSeriesAnalysisResultsInputRunUpDown);
    MARELOG_RESULTS(TimeSeriesAnalysisResultsOutputRunUpDownArray,
                    TTimeSeriesAnalysisResultsOutputRunUpDown);
  }
#undef MARELOG_RESULTS
  if (v >= g::kExtraPage) a.Bool(P.ShowExtraTimeSeriesPageInReports);  // 12
  if (v >= g::kDistributions) {
    a.Bool(P.ShowBattjesDistInReports);
    a.Bool(P.ShowGlukhovskyDistInReports);
  }
  // A local copy, so that a count read from the file goes through CheckCount before it reaches the
  // model and drives the loops and resizes below.
  std::int32_t n = In.NoDataFiles;
  a.Int(n);  // 15
  if constexpr (reading) {
    a.s.CheckCount(n, 8);
    In.NoDataFiles = n;
    // The report range is not taken from the file; its end is set to the last file.
    In.ProjectReportRangeEnd = n;
    In.Files.clear();
  } else {
    if (n < 0) throw EMarelogError("The number of data files is negative.");
    // Not needed for a single file, since its name is then written from the edit text and not from
    // the list.
    if (n > 1) RequireOnePerFile(In.Files.size(), n, "of data files");
  }
  for (std::int32_t i = 0; i < n; ++i) {
    std::string name;
    if constexpr (!reading) name = n <= 1 ? M.Choices.EditDataFiles : In.Files[i];
    a.Str(name);
    // The list was cleared above, so names are appended in file order. Without a rebase function
    // the stored name is kept as it is.
    if constexpr (reading)
      In.Files.push_back(names.Rebase ? names.Rebase(names.Stored, name) : name);
  }
  if (v >= g::kWaveType) a.Item(M.Choices.WaveType, kWaveTypeBichromatic, "wave type");  // 17
  TTimeSeriesEditTexts& e = P.Edits;
  a.Str(M.Choices.EditDataFiles);  // 18
  if constexpr (reading) {
    // The edit text was stored with the old location. With one file it has to follow the re-based
    // name, or the edit and the file list would point to different files.
    if (n == 1) M.Choices.EditDataFiles = In.Files[0];
    e.DataFiles = M.Choices.EditDataFiles;
  }
  // The order in this list is the order in the file, so a new text must not be inserted here
  // without a new layout version.
  for (std::string* t : {&e.NoHeadlines, &e.Gauge1CoulumnNo, &e.Gauge2CoulumnNo, &e.SampleFreq,
                         &e.Offset, &e.Offset2, &e.Gauge1CalibCoef, &e.Gauge2CalibCoef,
                         &e.LengthScale, &e.PointsToSkipStart, &e.PointsToSkipEnd})
    a.Str(*t);
  // A stored offset text of "AUTOMATIC" is turned into the number text "0" on reading; the second
  // offset is left as read.
  if constexpr (reading)
    if (e.Offset == "AUTOMATIC") e.Offset = "0";
  if (v >= g::kPeriod1) a.Str(e.RegularWavePeriod1);
  if (v >= g::kBichromatic) a.Str(e.RegularWavePeriod2);
  a.Str(e.ElevationPressureTransducer);
  a.Bool(M.Choices.AutomaticWaterDepth);
  a.Str(e.WaterDepth);
  if (v >= g::kDistributions) a.Str(e.SeaBedSlope);
  a.Item(M.Choices.ThresholdForce, 2, "force threshold item");
  a.Str(e.MinForceThreshold);
  a.Str(e.MaxForceThreshold);
  a.Item(M.Choices.ThresholdMoments, 2, "moment threshold item");
  a.Str(e.MinMomentThreshold);
  a.Str(e.MaxMomentThreshold);
  a.Bool(M.Choices.DynamicalAmpCorrection);
  a.Str(e.EigenFreq);
  a.Str(e.DampingRatio);  // 44

  if constexpr (!reading) {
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
  }
  // Up to and including this version the test parameters are spread over separate lists; above it
  // they are stored as whole entries.
  const bool legacy = v <= g::kLegacyListsUpTo;
  TDynamicVectorDataFileTestParameters& tp = In.FilesTestParameters;
  // Stays empty unless the layout has a second list, and then the loop over it near the end of the
  // list section does nothing.
  TDynamicVectorDataFileTestParameters second;
  TOldLists old;
  if (!legacy) {
    // Before the channel overrides an entry ended with its channel table and the sea state went
    // to a second list (45a), one entry per file: written as the first without the overrides.
    const auto write = [v, n](TMyFileStream& s, const TDynamicVectorDataFileTestParameters& x) {
      // From this version on the shared writer already produces the wanted layout; the code below
      // imitates the older entries by hand.
      if (v >= g::kSecondTestParametersBelow) return WriteFilesTestParameters(s, x);
      s.WriteInt64(static_cast<std::int64_t>(n));
      // Taken by value, because the overrides are cleared for writing and the caller's list must
      // keep them.
      for (TDataFileTestParameters p : x) {
        p.ChannelSpecParOverride.clear();
        // Each entry goes to a stream of its own first, so that its length is known and the last 8
        // bytes can be cut off before it joins the file.
        TMyFileStream entry;
        WriteFileTestParameters(entry, p);
        s.Write(entry.Bytes().data(), entry.Bytes().size() - 8);  // without the empty overrides
      }
    };
    a.Record(tp, write, ReadFilesTestParameters);  // 45
    PerFile(a, tp, n, "of test parameters");
    // The names inside older entries are replaced by the re-based ones of the file list, so both
    // agree. This needs the length check just above, as tp is indexed up to n.
    if constexpr (reading)
      if (v < MarelogVersion)
        for (std::int32_t i = 0; i < n; ++i) tp[i].FileName = In.Files[i];
    if (v < g::kSecondTestParametersBelow) {
      // The layout expects two lists, and the project has one set of test parameters, so the same
      // entries are written twice.
      if constexpr (!reading) second = tp;
      a.Record(second, write, ReadFilesTestParameters);  // 45a
      // Its entries are later matched to tp by index, so a longer list would run past the end of
      // tp. A shorter one is accepted, and the files beyond it get no override from it.
      if constexpr (reading)
        if (second.size() > static_cast<std::size_t>(n))
          a.Fail("second test parameter list longer than the file list");
    }
  } else {
    TestParameterList(
        a, old.formats, tp, [](const auto& p) { return p.FormatDataFile; }, n,
        "of data file formats", &A::Strings);  // 45b
    TestParameterList(
        a, old.extended, tp, [](const auto& p) { return p.ExtendedFileFormatInfo; }, n,
        "of extended file formats", &A::Strings);  // 45c
  }
  if (v >= g::kSampleTimes) {
    List(a, In.ProjectInfoSampleTime, n, "of sample times", &A::Strings);  // 46
  } else if constexpr (reading) {
    // Older files have none: one empty entry per file keeps the lists of equal length.
    In.ProjectInfoSampleTime.resize(static_cast<std::size_t>(n));
  }
  if constexpr (!reading) RequireOnePerFile(In.HeadLineNo.size(), n, "HeadLineNo");
  List(a, In.HeadLineNo, n, "HeadLineNo", &A::Ints);  // 47
  if (legacy) {
    if constexpr (!reading)
      for (const auto& p : tp) old.firstTime.push_back(p.FirstColumnTime ? 1 : 0);
    List(a, old.firstTime, n, "of time columns", &A::Bools);  // 47a
    // 47b: written as empty channel tables.
    old.channels.resize(static_cast<std::size_t>(std::max(n, 0)));
    // Reading fills one channel table per file here, which RebuildTestParameters later copies.
    // Writing puts a count of 0 for each, so the reader gets as many tables as there are files.
    for (ChannelArray& c : old.channels)
      a.Record(
          c, [](TMyFileStream& s, const ChannelArray&) { s.WriteInt64(0); }, ReadChannelArray);
  }
  // In the matrix lists the outer index is the file and the inner one the channel; the lists for
  // forces and moments hold a single value per file.
  List(a, In.Gauge1ChannelNo, n, "Gauge1ChannelNo", &A::IntMatrix);  // 48
  List(a, In.Gauge1ChannelNoForcesAndMoments, n, "Gauge1ChannelNoForcesAndMoments", &A::Ints);
  List(a, In.Gauge2ChannelNoForcesAndMoments, n, "Gauge2ChannelNoForcesAndMoments", &A::Ints);
  List(a, In.SampleFreq, n, "SampleFreq", &A::Dbls);  // 51
  List(a, In.Offset, n, "Offset", &A::DblMatrix);
  List(a, In.Offset1ForcesAndMoments, n, "Offset1ForcesAndMoments", &A::Dbls);
  List(a, In.Offset2ForcesAndMoments, n, "Offset2ForcesAndMoments", &A::Dbls);
  List(a, In.Gauge1CalibFunction, n, "Gauge1CalibFunction", &A::StrMatrix);  // 55
  List(a, In.Gauge1CalibFunctionForcesAndMoments, n, "Gauge1CalibFunctionForcesAndMoments",
       &A::Strings);
  List(a, In.Gauge2CalibFunctionForcesAndMoments, n, "Gauge2CalibFunctionForcesAndMoments",
       &A::Strings);
  List(a, In.WaterDepth, n, "WaterDepth", &A::DblMatrix);  // 58
  if (v >= g::kDistributions) {
    // The gate matches the one of the sea bed slope edit text, so both are present or both are
    // absent.
    List(a, In.SeaBedSlope, n, "SeaBedSlope", &A::DblMatrix);
  } else if constexpr (reading) {
    // One empty row per file keeps the list as long as the others; reading leaves the slopes
    // themselves out.
    In.SeaBedSlope.resize(static_cast<std::size_t>(n));
  }
  List(a, In.LengthScale, n, "LengthScale", &A::Dbls);  // 60
  // Needs both bounds: the version must be new enough to have sea state per file and old enough to
  // keep it in separate lists. Above that range the same values are inside the test parameter
  // entries.
  const bool seaState = legacy && v >= g::kPerFileSeaState;
  if (seaState) {  // 60a
    TestParameterList(
        a, old.spectrum, tp, [](const auto& p) { return p.TestSpecPar.Spectrum; }, n, "of spectra",
        &A::Ints);
    TestParameterList(
        a, old.spreadingDist, tp, [](const auto& p) { return p.SpreadingDist; }, n,
        "of spreading functions", &A::Ints);
    TestParameterList(
        a, old.gamma, tp, [](const auto& p) { return p.TestSpecPar.Gamma; }, n, "of gammas",
        &A::Dbls);
    TestParameterList(
        a, old.height, tp, [](const auto& p) { return p.TestSpecPar.WaveHeight; }, n,
        "of wave heights", &A::Dbls);
  }
  if (v >= g::kPerFileSeaState) {
    // Not tied to the separate lists: once introduced, this list is in every later layout too. It
    // sits between the two halves of the old sea state lists, which is why those are split into
    // two blocks.
    List(a, In.WavePeriod1, n, "WavePeriod1", &A::Dbls);  // 61
  } else if constexpr (reading) {
    In.WavePeriod1.assign(static_cast<std::size_t>(n), 0.0);
  }
  if (seaState) {  // 61a
    TestParameterList(
        a, old.direction, tp, [](const auto& p) { return p.Direction; }, n, "of directions",
        &A::Dbls);
    TestParameterList(
        a, old.spreading, tp, [](const auto& p) { return p.Spreading; }, n, "of spreadings",
        &A::Dbls);
    TestParameterList(
        a, old.depthRef, tp, [](const auto& p) { return p.WaterDepthRef; }, n,
        "of reference depths", &A::Dbls);
    TestParameterList(
        a, old.waf, tp, [](const auto& p) { return p.WAF; }, n, "of WAF values", &A::Dbls);
  }
  if (v >= g::kBichromatic) {
    List(a, In.WavePeriod2, n, "WavePeriod2", &A::Dbls);  // 62
  } else if constexpr (reading) {
    // Files without a second period get 0.0 for each file, so the length still matches when the
    // project is saved again.
    In.WavePeriod2.assign(static_cast<std::size_t>(n), 0.0);
  }
  List(a, In.PointsToSkipStart, n, "PointsToSkipStart", &A::Ints);
  List(a, In.PointsToSkipEnd, n, "PointsToSkipEnd", &A::Ints);
  List(a, In.ProjectInfoTitle, n, "ProjectInfoTitle", &A::Strings);  // 65
  List(a, In.ProjectInfoDrawnBy, n, "ProjectInfoDrawnBy", &A::Strings);
  List(a, In.ProjectInfoDate, n, "ProjectInfoDate", &A::Strings);
  List(a, In.ProjectInfoRemarks, n, "ProjectInfoRemarks", &A::Strings);
  if (legacy)  // 68a
    TestParameterList(
        a, old.totalChannels, tp, [](const auto& p) { return p.TotalChanNo; }, n,
        "of channel counts", &A::Ints);
  if constexpr (reading) {
    // The test parameters of files that kept them in separate lists.
    if (legacy) RebuildTestParameters(old, seaState, n, In);
    // Files between 3.855 and 3.857 kept the sea state of a second list: one override per
    // channel.
    for (std::size_t i = 0; i < second.size(); ++i) {
      // Gauge1ChannelNo has been read by now, which the number of overrides depends on; the loop
      // cannot move up to where the second list is read.
      const TSpecParameters& src = second[i].TestSpecPar;
      TSpecParameters o;
      o.Spectrum = src.Spectrum;
      o.Gamma = src.Gamma;
      o.WaveHeight = src.WaveHeight;
      o.WavePeriod = src.WavePeriod;
      o.WaterDepth = src.WaterDepth;
      // All channels of a file get the same sea state: a file with 3 analysed channels ends with 3
      // equal overrides. Overrides already in the entry are replaced.
      tp[i].ChannelSpecParOverride.assign(In.Gauge1ChannelNo[i].size(), TSpecParametersArray{o});
    }
  }
  List(a, In.ElevationPressure, n, "ElevationPressure", &A::DblMatrix);  // 69
  List(a, In.MinForceThreshold, n, "MinForceThreshold", &A::DblMatrix);
  List(a, In.MaxForceThreshold, n, "MaxForceThreshold", &A::DblMatrix);
  List(a, In.MinForceThresholdForcesAndMoments, n, "MinForceThresholdForcesAndMoments", &A::Dbls);
  List(a, In.MaxForceThresholdForcesAndMoments, n, "MaxForceThresholdForcesAndMoments", &A::Dbls);
  List(a, In.MinMomentThresholdForcesAndMoments, n, "MinMomentThresholdForcesAndMoments", &A::Dbls);
  List(a, In.MaxMomentThresholdForcesAndMoments, n, "MaxMomentThresholdForcesAndMoments", &A::Dbls);
  a.Dbl(M.Choices.Pos1);  // 76
  a.Dbl(M.Choices.Pos2);
  a.Dbl(M.Choices.PosResults);
  a.Int(M.Choices.MomentPosDirection);
  // Only -1, 0 and 1 are accepted; any other number is treated as damage and not clamped.
  if constexpr (reading)
    if (M.Choices.MomentPosDirection < -1 || M.Choices.MomentPosDirection > 1)
      a.Fail("moment direction out of range");
  List(a, In.EigenFreq, n, "EigenFreq", &A::Dbls);  // 80
  List(a, In.DampingRatio, n, "DampingRatio", &A::Dbls);
  a.Item(M.Choices.OffsetAdjustment, 2, "offset adjustment item");  // 82

  TTimeSeriesOptions& o = M.Options;
  a.Bool(o.DoBandPassFiltElevationDefault);  // 83
  a.Bool(o.DoFreqDomainAnalysisElevationDefault);
  a.Bool(o.DoTimeDomainAnalysisElevationDefault);
  a.Bool(o.EnableDownSamplingElevationsDefault);
  a.Dbl(o.DownSamplingFrequencyElevationsDefault);
  // There is no else branch, so reading an older file leaves this option at the value the project
  // had before.
  if (v >= g::kChannelDescriptions) a.Bool(o.ShowChDescrpInListViews);  // 88
  a.Dbl(o.DensityDefault);
  a.Dbl(o.PresConvCutOffHValueDefault);
  a.Bool(o.DoPresConvCutOffDefault);
  a.Bool(o.BandpassAllowPointsToBeSkippedElevationDefault);
  // Here older files do set a value. Without the else branch the setting of the project that was
  // open before would leak into the opened one.
  if (v >= g::kBandpassPeriodOnly)
    a.Bool(o.BandpassOnlyForPeriodCalcElevationDefault);
  else if constexpr (reading)
    o.BandpassOnlyForPeriodCalcElevationDefault = false;
  a.Int(o.HighpassMinMaxElevationDefault);  // 94
  a.Int(o.LowpassMinMaxElevationDefault);
  a.Bool(o.DoHighPassFiltfpDependentElevationDefault);
  a.Bool(o.DoHighPassFiltfpIndependentElevationDefault);
  a.Bool(o.DoLowPassFiltfpDependentElevationDefault);
  a.Bool(o.DoLowPassFiltfpIndependentElevationDefault);
  a.Int(o.HighPassFiltfpIndependentScaleElevationDefault);  // 100
  a.Int(o.LowPassFiltfpIndependentScaleElevationDefault);
  a.Dbl(o.CutOffLowBoundLimitFactorElevationDefault);
  a.Dbl(o.CutOffLowBoundLimitElevationDefault);
  a.Dbl(o.CutOffTopBoundLimitFactorElevationDefault);
  a.Dbl(o.CutOffTopBoundLimitElevationDefault);
  a.Int(o.DataNoInFFTBlockDefault);  // 106
  a.Dbl(o.TaperWidthDefault);
  a.Dbl(o.OverlapDefault);
  a.Int(o.FilterConstElevationDefault);
  a.Int(o.HilbertFilterLengthDefault);  // 110
  a.Int(o.GFWindowSizeDefault);
  // Files from before the wave types get order 5.
  if (v >= g::kWaveType)
    a.Int(o.RegularAnalysisOrderDefault);
  else if constexpr (reading)
    o.RegularAnalysisOrderDefault = 5;
  // The gate includes its own version, just as the test for the separate lists does. At exactly
  // that version the file has both the separate lists and this field.
  if (v >= g::kLegacyListsUpTo)
    a.Int(o.RegularUOrQ_ZeroDefault);
  else if constexpr (reading)
    o.RegularUOrQ_ZeroDefault = 0;
  a.Bool(o.AutomaticDataNoInFFTBlockDefault);  // 114
  a.Bool(o.AutomaticHilbertFilterLengthDefault);
  a.Bool(o.AutomaticGFWindowSizeDefault);
  a.Bool(o.AutomaticFilterConstElevationDefault);
  a.Bool(o.DoBandPassFiltForcesDefault);  // 118
  a.Bool(o.EnableDownSamplingForcesDefault);
  a.Dbl(o.DownSamplingFrequencyForcesDefault);
  a.Bool(o.BandpassAllowPointsToBeSkippedForcesDefault);
  a.Int(o.HighpassMinMaxForcesDefault);
  a.Int(o.LowpassMinMaxForcesDefault);
  a.Bool(o.DoHighPassFiltfpDependentForcesDefault);
  a.Bool(o.DoHighPassFiltfpIndependentForcesDefault);
  a.Bool(o.DoLowPassFiltfpDependentForcesDefault);
  a.Bool(o.DoLowPassFiltfpIndependentForcesDefault);
  a.Int(o.HighPassFiltfpIndependentScaleForcesDefault);  // 128
  a.Int(o.LowPassFiltfpIndependentScaleForcesDefault);
  a.Dbl(o.CutOffLowBoundLimitFactorForcesDefault);
  a.Dbl(o.CutOffLowBoundLimitForcesDefault);
  a.Dbl(o.CutOffTopBoundLimitFactorForcesDefault);
  a.Dbl(o.CutOffTopBoundLimitForcesDefault);
  a.Bool(o.ForceDynAmpCorAutomaticFilterLengthDefault);  // 134
  a.Int(o.ForceDynAmpCorFilterLengthDefault);
  a.Bool(o.ForceDynAmpCorFilterTaperFilterDefault);
  a.Dbl(o.ForceDynAmpCorFilterTaperWidthDefault);
  a.Dbl(o.ForceDynAmpCorFilterCutOffFactorDefault);
  a.Bool(o.AutomaticMinForceFilterConstDefault);
  a.Bool(o.AutomaticMaxForceFilterConstDefault);
  a.Int(o.MinForceFilterConstDefault);
  a.Int(o.MaxForceFilterConstDefault);
  a.Bool(o.DoBandPassFiltRunUpDownDefault);  // 143
  a.Bool(o.EnableDownSamplingRunUpDefault);
  a.Dbl(o.DownSamplingFrequencyRunUpDefault);
  a.Bool(o.BandpassAllowPointsToBeSkippedRunUpDownDefault);
  a.Int(o.HighpassMinMaxRunUpDownDefault);
  a.Int(o.LowpassMinMaxRunUpDownDefault);
  a.Bool(o.DoHighPassFiltfpDependentRunUpDownDefault);
  a.Bool(o.DoHighPassFiltfpIndependentRunUpDownDefault);
  a.Bool(o.DoLowPassFiltfpDependentRunUpDownDefault);
  a.Bool(o.DoLowPassFiltfpIndependentRunUpDownDefault);
  a.Int(o.HighPassFiltfpIndependentScaleRunUpDownDefault);  // 153
  a.Int(o.LowPassFiltfpIndependentScaleRunUpDownDefault);
  a.Dbl(o.CutOffLowBoundLimitFactorRunUpDownDefault);
  a.Dbl(o.CutOffLowBoundLimitRunUpDownDefault);
  a.Dbl(o.CutOffTopBoundLimitFactorRunUpDownDefault);
  a.Dbl(o.CutOffTopBoundLimitRunUpDownDefault);
  a.Bool(o.AutomaticFilterConstRunUpDownDefault);
  a.Int(o.FilterConstRunUpDownDefault);  // 160

  TTimeSeriesDisplayState& d = P.Display;
  // The flag is stored for every data type, but the fields after it only for elevations, so a
  // shown page of another type adds nothing here.
  a.Bool(d.FreqShown);  // 161
  if (IsElevation(type) && d.FreqShown) {
    a.Int(d.FreqPage);
    a.Bool(d.SpectrumActive);
    a.Bool(d.TargetActive);
    a.Points(d.TargetPoints);
    // Sits in the middle of the block, so for older files the sort column follows the target
    // points directly.
    if (v >= g::kErrorSeries) a.Bool(d.ErrorActive);
    a.Int(d.FreqSortColumn);
    a.Int(d.FreqSortAscDesc);
  }
  if (type == kDataTypeForcesAndMoments) {  // 163
    a.Int(P.ForceMomentSortColumn);
    a.Int(P.ForceMomentSortAscDesc);
  }
  a.Bool(d.TimeShown);  // 164
  if (d.TimeShown) {
    a.Int(d.TimePage);
    // The graph type combo has more items for forces and moments, so items up to 4 are valid there
    // and up to 2 otherwise.
    Combo(a, d.TimeGraphType, type == kDataTypeForcesAndMoments ? 4 : 2, "graph type");
    Combo(a, d.XAxisTimeDomain, 1, "x axis item");
    Combo(a, d.PlottingPaper, 2, "plotting paper item");
    Combo(a, d.ShowDistribution, 3, "distribution item");
    a.Bool(d.AutomaticGridSize);
    a.Str(d.PeriodInc);
    a.Str(d.HeightInc);
    a.Bool(d.WL);
    a.Str(d.WLForceAndMoments);
    // Index 6 was added later than its neighbours. For older files it is skipped without using up
    // a byte, and the flags after it still land at their own index.
    for (std::size_t k = 0; k < d.TimeSeriesActive.size(); ++k)
      if (k != 6 || v >= g::kWaveModelSeries) a.Bool(d.TimeSeriesActive[k]);
    a.Points(d.GlukhovskiyPoints);
    a.Points(d.BattjesPoints);
    a.Int(d.TimeSortColumn);
    a.Int(d.TimeSortAscDesc);
  }
  // Old layouts hold no results, so their selectors select nothing.
  const auto rows = static_cast<std::int64_t>(StoredRows(M));
  // A selector is the row in the file list, with -1 for none. Two files with 3 and 2 analysed
  // channels give 5 rows, so -1 to 4 are accepted. The row count needs the result records, which
  // is why selectors close the section.
  const auto selector = [&](std::int32_t& file) {
    std::int32_t i = shown ? file : -1;
    a.Int(i);
    if constexpr (reading) {
      if (i < -1 || i >= rows) a.Fail("file selector out of range");
      file = i;
    }
  };
  // The conditions repeat those of the display blocks above, so a selector is in the file exactly
  // when its page is.
  if (IsElevation(type) && d.FreqShown) selector(d.SpectraFile);  // 166
  if (d.TimeShown) selector(d.TimeFile);                          // 167
}

}  // namespace

// Section takes the project by non-const reference because it also reads, so writing works on a
// copy and the caller's project stays unchanged. The empty name and rebase function only fill the
// parameter; the writing branch does not use them.
void WriteTimeSeriesSection(TMyFileStream& s, const TTimeSeriesProject& P, double v) {
  TTimeSeriesProject copy = P;
  TProjectBinWriter w{s, v};
  const std::string none;
  const TTimeSeriesRebase noRebase;
  Section(w, v, copy, TNames{none, noRebase});
}

// Builds a complete binary project in memory: header text, version, component name, form number,
// project name, then the section. OpenTimeSeriesProject takes the fields in this same order, so a
// change here needs the same change there.
std::string TimeSeriesProjectBytes(const TTimeSeriesProject& P, double Version,
                                   const std::string& ProjectFileName) {
  TMyFileStream s;
  s.WriteAnsiString(kProjectHeaderText);
  s.WriteExtended80(DoubleToExtended80(Version));
  TProjectBinWriter w{s, Version};
  std::string type = kTimeSeriesProjectName, name = ProjectFileName;
  w.Str(type);
  // The form number; 0 is the binary form, the one that may carry a version above 3.2.
  s.WriteInteger(0);
  w.Str(name);
  WriteTimeSeriesSection(s, P, Version);
  return s.Bytes();
}

// Fills P field by field, so an exception leaves it partly read. Pass a scratch project, as
// OpenTimeSeriesProject does, if the old state matters.
void ReadTimeSeriesSection(TMyFileStream& s, TTimeSeriesProject& P, double v,
                           const std::string& StoredProjectName, const TTimeSeriesRebase& Rebase) {
  TProjectBinReader r{s, v};
  Section(r, v, P, TNames{StoredProjectName, Rebase});
}

// ---- open and save ----------------------------------------------------------------------------

TTimeSeriesOpenResult OpenTimeSeriesProject(const std::filesystem::path& FileName,
                                            std::int32_t Format, TTimeSeriesProject& P,
                                            TProjectFileState& State, TUserPrompt& Prompt,
                                            const TTimeSeriesRebase& Rebase) {
  // Opened before the try block, so an exception from opening the file goes to the caller and does
  // not lead to the format message.
  TMyFileStream stream(FileName, TMyFileStream::fmOpenRead);
  // Reading works on this copy, so P keeps its state if the file turns out to be unreadable.
  // Fields that the file's version lacks and that get no default start from the current project's
  // values.
  TTimeSeriesProject read = P;
  bool newer = false;
  try {
    const double v = ReadProjectFileVersion(stream, Format);
    // Set before any content is read, because the handler below needs it to tell a newer layout
    // from a damaged file. If reading the version itself fails, it stays false.
    newer = v > MarelogVersion;
    // Files up to 3.2 have readers of their own and never reach Section. Version 2.55 goes to the
    // text reader, anything above it up to 3.2 to the other one.
    if (v <= 3.2) {
      // Older layouts: binary and text files above 2.55, text files only up to 2.55.
      if (Format == 0 && !(v > 2.55))
        throw EFileFormatError("Error in file format: binary project of version 2.55 or below");
      // The reader above 2.55 returns the form to remember. The other gives none, so the comma
      // expression calls it and then yields the Format passed in.
      const std::int32_t format =
          v > 2.55 ? ReadTimeSeriesProject320AndBelow(stream.Bytes(), Format, read, Rebase)
                   : (ReadTimeSeriesProject255AndBelow(stream.Bytes(), read), Format);
      // The state changes only after the reader has returned, so a failed read leaves the old
      // version and form in place.
      State.ProjectVersion = v;
      State.ProjectFormat = format;
      P = std::move(read);
      return TTimeSeriesOpenResult::Opened;
    }
    if (Format != 0) throw EFileFormatError("Error in file format: text form above version 3.2");
    std::string component, storedName;
    // The component name is read to move past it and is not compared. The stored project name
    // after the form number is needed to re-base the data file names.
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
        // The version read in the try block is out of scope and the stream stands somewhere in the
        // content, so the header is read again from the start.
        stream.SetPosition(0);
        std::string header;
        stream.ReadAnsiString(header);
        stream.ReadExtended(v, 0.0);
        State.ProjectVersion = v;
        // A file that ends early may lack these fields. The failure is ignored, and ProjectFormat
        // then keeps its earlier value.
        try {
          // The stored form follows the component name, when the file holds them.
          std::string component;
          stream.ReadString(component, v);
          std::int32_t format = 0;
          stream.ReadInteger(format);
          State.ProjectFormat = format;
        } catch (const EMarelogError&) {
        }
        // Holds the fields read before the exception; the rest still has the values of the project
        // that was open. The result OpenedPartly lets the caller tell this from a full read.
        P = std::move(read);
        return TTimeSeriesOpenResult::OpenedPartly;
      }
    } else {
      Prompt.Ask(ProjectFormatErrorMessage(), TPromptKind::Error, TPromptButtons::OK);
    }
    // Reached for a damaged file and for any answer but Yes to the question about a newer one. P
    // is unchanged in both cases.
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
    // The overload with an error code reports a failed lookup as not existing, so no exception
    // leaves here; the question is then skipped and saving goes on.
    std::error_code ec;
    if (std::filesystem::exists(FileName, ec)) {
      const std::string message =
          "The existing file is saved with version " + FloatToStrGeneral(State.ProjectVersion) +
          " of Marelog. If you overwrite this file you cannot open it in the older version "
          "again.\r\rDo you want to replace the existing file?";
      // Any answer but Yes ends the save before the file is touched.
      if (Prompt.Ask(message, TPromptKind::Warning, TPromptButtons::YesNo) != TPromptAnswer::Yes)
        return false;
    }
  }
  // The section is written in the current layout whatever version the project was read from. The
  // lambda only borrows P, so it is valid for the duration of this call.
  return SaveProjectFrame(FileName, Format, kTimeSeriesProjectName, State, Prompt,
                          [&](TMyFileStream& s) { WriteTimeSeriesSection(s, P, MarelogVersion); });
}
