/*
 * Reads and writes the reflection project file in the layouts of several program versions. One
 * template, Section, lists the fields in file order and serves both directions: a writer or reader
 * archive is passed in, and each call either stores a field or fills it. Version gates decide
 * which fields a layout has, and fields missing from an older file get defaults or keep their
 * values. Up to the legacy version the test parameters are stored as separate per-file lists,
 * collected while reading and put together at the end. Opening picks a reader by version, while
 * saving uses the current layout.
 */
#include "analysis/reflection/reflection_project.h"

#include <cmath>
#include <system_error>

#include "analysis/reflection/reflection_project_old.h"
#include "analysis/reflection/reflection_streams.h"
#include "types/errors.h"
#include "types/extended80.h"
#include "types/mode_codes.h"
#include "types/number_text.h"
#include "types/project_archive.h"
#include "types/shared_record_streams.h"
#include "types/text_project.h"

namespace g = reflection_gates;

namespace {

// The channel tables of the file versions before the shared record streams.
void WriteVersionedChannels(TMyFileStream& s, double v, const ChannelArray& a) {
  TProjectBinWriter w{s, v};
  s.WriteInt64(static_cast<std::int64_t>(a.size()));
  // The fields must stay in this order, and each gated field sits at the place where its version
  // introduced it, because the file holds no field names to find them by.
  for (ChannelRecord c : a) {
    s.WriteInteger(c.ChannelNo);
    w.Str(c.ChannelName);
    s.WriteInteger(c.Range);
    if (v >= kChannelRangeVoltVersion) w.Dbl(c.RangeVolt);
    w.Str(c.CalibFunction);
    w.Dbl(c.ZeroVolt);
    w.Dbl(c.XCoord);
    w.Dbl(c.YCoord);
    if (v >= kChannelZCoordVersion) w.Dbl(c.ZCoord);
    if (v >= kChannelSkipPointsVersion) s.WriteInteger(c.SkipStoreXXPoints);
  }
}

// The test parameters in the layout of version v (the shared record stream in the current one).
void WriteVersionedTestParameters(TMyFileStream& s, double v,
                                  const TDynamicVectorDataFileTestParameters& a) {
  if (v >= MarelogVersion) {
    WriteFilesTestParameters(s, a);
    return;
  }
  TProjectBinWriter w{s, v};
  s.WriteInt64(static_cast<std::int64_t>(a.size()));
  for (TDataFileTestParameters p : a) {
    // Both pointer lists follow the file order of the fields; reordering them would change the
    // layout.
    for (std::string* t :
         {&p.FileName, &p.FormatDataFile, &p.ExtendedFileFormatInfo, &p.SampleTimeStr})
      w.Str(*t);
    s.WriteInteger(p.HeadLineNo);
    s.WriteInteger(p.TotalChanNo);
    s.WriteBoolean(p.FirstColumnTime);
    s.WriteInteger(p.TestSpecPar.Spectrum);
    s.WriteInteger(p.SpreadingDist);
    for (double* d : {&p.TestSpecPar.Gamma, &p.TestSpecPar.WaveHeight, &p.TestSpecPar.WavePeriod,
                      &p.Direction, &p.Spreading, &p.TestSpecPar.WaterDepth, &p.WaterDepthRef,
                      &p.WAF, &p.SampleFreq, &p.LengthScale})
      w.Dbl(*d);
    w.Str(p.ProjectTitle);
    w.Str(p.TestDescription);
    WriteVersionedChannels(s, v, p.Channel);
    if (v >= kChannelSpecParOverrideVersion)
      WriteChannelSpecParOverride(s, p.ChannelSpecParOverride);
  }
}

// Reads past the end give a default value (0, false or an empty text), so short lists can be
// written into layouts with a fixed number of entries.
template <typename T>
T At(const std::vector<T>& v, std::size_t i) {
  return i < v.size() ? v[i] : T{};
}

std::int32_t GaugeCountOf(TMyFileStream& s, const std::string& text) {
  // Accepts whole numbers from 2 to 100. The value is dereferenced right after the check, so this
  // relies on FormatError not returning.
  const auto k = TryStrToInt(text);
  if (!k || *k < 2 || *k > 100) s.FormatError("number of gauges out of range");
  return *k;
}

// Read, a per-file list must hold one entry per data file.
template <class A, typename V>
void PerFile(A& a, const V& list, std::int32_t n, const char* what) {
  // Does nothing when writing, where Section compares the list lengths before the first byte. When
  // reading, the check lets later code index the list by file number.
  if constexpr (A::Reading)
    if (list.size() != static_cast<std::size_t>(n))
      a.Fail(std::string("per-file list ") + what + " without one entry per file");
}

// Read, a per-file table must hold one row per file of `columns` entries each.
template <class A, typename M>
void MatrixShape(A& a, const M& m, std::int32_t n, std::size_t columns, const char* what) {
  // The row count is checked first, then the width of each row, so that a table read from a file
  // can be indexed by file and gauge.
  PerFile(a, m, n, what);
  if constexpr (A::Reading)
    for (const auto& row : m)
      if (row.size() != columns) a.Fail(std::string(what) + " without one entry per gauge");
}

// Entry k of every file's row of a per-file table, as one list (files before 3.5 store a list
// per gauge).
template <class A, typename M>
void GaugeColumn(A& a, M& m, std::size_t k, bool kept, std::int32_t n, const char* what,
                 void (A::*list)(typename M::value_type&)) {
  // Writing gathers entry k of each row into one list; reading spreads the list back over the
  // rows. The table must already have its rows and columns, since entries are assigned and not
  // appended. A list for a gauge the project lacks is still read, to keep the stream position, and
  // then dropped: with 2 gauges the third list has `kept` false.
  typename M::value_type c;
  if constexpr (!A::Reading)
    for (const auto& row : m) c.push_back(At(row, k));
  (a.*list)(c);
  PerFile(a, c, n, what);
  if constexpr (A::Reading)
    if (kept)
      for (std::size_t i = 0; i < c.size(); ++i) m[i][k] = c[i];
}

// One field of every file's test parameters, as one per-file list (files up to 3.855).
template <class A, typename T, typename Get>
void TestParameterList(A& a, std::vector<T>& list, const TDynamicVectorDataFileTestParameters& tp,
                       Get get, std::int32_t n, const char* what,
                       void (A::*field)(std::vector<T>&)) {
  // Writing collects the field from the test parameters through `get`. Reading fills only the
  // list; RebuildTestParameters later moves the values into the test parameters.
  if constexpr (!A::Reading)
    for (const auto& p : tp) list.push_back(static_cast<T>(get(p)));
  (a.*field)(list);
  PerFile(a, list, n, what);
}

// The per-file lists of files up to 3.855 from which the test parameters are rebuilt.
struct TOldLists {
  // By number: 1 data format, 2 extended format, 3 time column flag, 4 channels, 5 spectrum, 6
  // spreading function, 7 gamma, 8 wave height, 9 direction, 10 spreading, 11 reference depth, 12
  // WAF, 13 channel count.
  TDynamicVectorString l1, l2;
  TDynamicVectorBoolean l3;
  ChannelArrayFiles l4;
  TDynamicVectorInteger l5, l6, l13;
  TDynamicVector l7, l8, l9, l10, l11, l12;
};

// Runs after all lists are read and the inputs are sized, because it indexes the lists of `In`
// without a check. Lists tested for length can be absent from the file's version, and the field
// then keeps its cleared value.
void RebuildTestParameters(const TOldLists& o, TReflectionInputs& In) {
  In.FilesTestParameters.assign(In.FileNames.size(), TDataFileTestParameters{});
  for (std::size_t i = 0; i < In.FilesTestParameters.size(); ++i) {
    TDataFileTestParameters& p = In.FilesTestParameters[i];
    ClearDataFileTestParameters(p);
    p.FileName = In.FileNames[i];
    if (i < o.l13.size()) p.TotalChanNo = o.l13[i];
    if (i < o.l4.size()) CopyChannelArray(o.l4[i], p.Channel);
    p.TestSpecPar.WaterDepth = In.WaterDepth[i];
    if (i < o.l3.size()) p.FirstColumnTime = o.l3[i] != 0;
    if (i < o.l1.size()) p.FormatDataFile = o.l1[i];
    std::string ext = o.l2[i];
    // An empty extended format is replaced by one derived from the data format: "ASCII" stays
    // "ASCII", and any other format becomes "Binaer".
    if (ext.empty()) ext = At(o.l1, i) == "ASCII" ? "ASCII" : "Binaer";
    p.ExtendedFileFormatInfo = ext;
    p.HeadLineNo = In.HeadLineNo[i];
    p.SampleFreq = In.SampleFreq[i];
    if (i < o.l5.size()) p.TestSpecPar.Spectrum = o.l5[i];
    if (i < o.l6.size()) p.SpreadingDist = o.l6[i];
    if (i < o.l7.size()) p.TestSpecPar.Gamma = o.l7[i];
    if (i < o.l8.size()) p.TestSpecPar.WaveHeight = o.l8[i];
    p.TestSpecPar.WavePeriod = In.WavePeriod1[i];
    if (i < o.l9.size()) p.Direction = o.l9[i];
    if (i < o.l10.size()) p.Spreading = o.l10[i];
    if (i < o.l11.size()) p.WaterDepthRef = o.l11[i];
    if (i < o.l12.size()) p.WAF = o.l12[i];
    p.LengthScale = In.LengthScale[i];
    p.SampleTimeStr = In.ProjectInfoSampleTime[i];
    p.ProjectTitle = In.ProjectInfoTitle[i];
    p.TestDescription = In.ProjectInfoRemarks[i];
  }
}

// What reading needs besides the stream: how stored data file names are re-based.
struct TNames {
  // Both members are references, so the stored name and the function must outlive the Section
  // call.
  const std::string& Stored;
  const TRebaseFileName& Rebase;
};

// The section's fields in file order (R1 to R7, F1 to F19, A1 to A18 with the legacy lists L1 to
// L13, O1 to O37, D1 to D16), written in the layout of version v and read from it.
template <class A>
void Section(A& a, double v, TReflectionProject& P, const TNames& names) {
  // Being a compile-time constant, this lets each archive drop the other direction's branches. A
  // field added here has to be handled for both, or files written would no longer read back.
  constexpr bool reading = A::Reading;
  TReflectionInputs& In = P.Inputs;
  // All per-file lists are compared with the file count before anything is written, since the code
  // below indexes them by file and a wrong length would shift the fields behind it.
  if constexpr (!reading) {
    const std::int32_t n = In.NoDataFiles;
    RequireOnePerFile(In.FileNames.size(), n, "of file names");
    for (const auto* l : {&In.SampleFreq, &In.WaterDepth, &In.SeaBedSlope, &In.LengthScale,
                          &In.WavePeriod1, &In.WavePeriod2})
      RequireOnePerFile(l->size(), n, "of reals");
    for (const auto* l : {&In.HeadLineNo, &In.PointsToSkipStart, &In.PointsToSkipEnd})
      RequireOnePerFile(l->size(), n, "of integers");
    for (const auto* l : {&In.ProjectInfoTitle, &In.ProjectInfoDrawnBy, &In.ProjectInfoDate,
                          &In.ProjectInfoRemarks, &In.ProjectInfoSampleTime})
      RequireOnePerFile(l->size(), n, "of texts");
    RequireOnePerFile(In.FilesTestParameters.size(), n, "of test parameters");
    RequireOnePerFile(In.GaugeChannelNo.size(), n, "of gauge channels");
    RequireOnePerFile(In.GaugeCalibFunction.size(), n, "of calibration functions");
    RequireOnePerFile(In.DistanceGauges1N.size(), n, "of gauge distances");
    // Layouts before the gauge count was stored as text have three gauge slots, so a project with,
    // say, 5 gauges cannot be expressed in them and is refused.
    if (v < g::kGaugesAsText && (In.NoGauges < 2 || In.NoGauges > 3))
      throw EMarelogError("Files of this version hold two or three gauges only");
  }
  // Result records are written only in the current layout.
  const bool results = ResultsShown(P) && v >= MarelogVersion;
  // Joins a write and a read function to one record call. The writer also gets the results flag,
  // and the reader the version it is given by the archive.
  const auto records = [&](auto& array, auto write, auto read) {
    a.Record(
        array, [&](TMyFileStream& s, auto& x) { write(s, results, x); },
        [&](TMyFileStream& s, auto& x, double ver) { read(s, x, ver); });
  };
  // R1 to R7
  records(
      P.InputArray,
      [](TMyFileStream& s, bool r, auto& x) { WriteTReflectionAnalysisResultsInputArray(s, r, x); },
      [](TMyFileStream& s, auto& x, double ver) {
        ReadTReflectionAnalysisResultsInputArray(s, x, ver);
      });
  records(
      P.IrregularArray,
      [](TMyFileStream& s, bool r, auto& x) {
        WriteTReflectionAnalysisIrregularResultsOutputArray(s, r, x);
      },
      [](TMyFileStream& s, auto& x, double ver) {
        ReadTReflectionAnalysisIrregularResultsOutputArray(s, x, ver);
      });
  if (v >= g::kRegularResults)
    records(
        P.RegularArray,
        [](TMyFileStream& s, bool r, auto& x) {
          WriteTReflectionAnalysisRegularResultsOutputArray(s, r, x);
        },
        [](TMyFileStream& s, auto& x, double ver) {
          ReadTReflectionAnalysisRegularResultsOutputArray(s, x, ver);
        });
  if (v >= g::kBichromatic)
    records(
        P.BichromaticArray,
        [](TMyFileStream& s, bool r, auto& x) {
          WriteTReflectionAnalysisBichromaticResultsOutputArray(s, r, x);
        },
        [](TMyFileStream& s, auto& x, double ver) {
          ReadTReflectionAnalysisBichromaticResultsOutputArray(s, x, ver);
        });
  if (v >= g::kExtraPage) a.Bool(P.ShowExtraTimeSeriesPageInReports);
  if (v >= g::kDistributionPages) {
    a.Bool(P.ShowBattjesDistInReports);
    a.Bool(P.ShowGlukhovskyDistInReports);
  }

  // F1, F2
  const std::int32_t n = a.Count(static_cast<std::size_t>(std::max(In.NoDataFiles, 0)), 8);
  const std::size_t un = static_cast<std::size_t>(std::max(n, 0));
  if constexpr (reading) {
    In.NoDataFiles = n;
    P.ProjectReportRangeEnd = n;
    In.FileNames.clear();
  }
  for (std::size_t i = 0; i < un; ++i) {
    std::string name;
    // With fewer than two files the name comes from the edit field and not from the list, so the
    // text shown to the user is what gets stored.
    if constexpr (!reading) name = n >= 2 ? In.FileNames[i] : P.EditDataFiles;
    a.Str(name);
    if constexpr (reading) {
      // Names are re-based as they are read, so everything derived from them below, such as the
      // edit field and the test parameters, already uses the new path.
      if (names.Rebase) name = names.Rebase(names.Stored, name);
      In.FileNames.push_back(name);
    }
  }
  if constexpr (reading) {
    if (In.FileNames.size() != un) a.Fail("file list of another length than the file count");
    // The per-file arrays are sized here because the gauge columns of older layouts are later
    // assigned into existing rows.
    SizeReflectionInputs(In, un);
  }
  // F3 to F19
  if (v >= g::kWaveType) a.Item(P.WaveType, 2, "wave type");
  a.Str(P.EditDataFiles);
  // For a single file the edit field follows the re-based name, not the text just read, so that
  // both keep naming the same file.
  if constexpr (reading)
    if (n == 1) P.EditDataFiles = In.FileNames[0];
  a.Str(P.EditNoHeadlines);
  // Holds the project's count when writing; when reading it is replaced by the file's value before
  // any gauge field is sized.
  std::int32_t gauges = In.NoGauges;
  if (v >= g::kGaugesAsText) {
    a.Str(P.EditNoGauges);
    if constexpr (reading) gauges = GaugeCountOf(a.s, P.EditNoGauges);
  } else {
    // Older layouts store the count as an offset from 2: 3 gauges are written as 1, and a stored 1
    // is read as 3. The allowed 0 to 98 matches the 2 to 100 of the text form.
    std::int32_t k = gauges - 2;
    a.Int(k);
    if constexpr (reading) {
      if (k < 0 || k > 98) a.Fail("number of gauges out of range");
      gauges = k + 2;
      P.EditNoGauges = IntToStr(gauges);
    }
  }
  // Must come before the gauge texts and tables, which are assigned by index into the sizes set
  // here.
  if constexpr (reading) SizeGaugeEdits(P, gauges);
  const std::size_t ug = static_cast<std::size_t>(std::max(gauges, 0));
  // Number of gauge slots in the file, which can differ from the number of gauges: older layouts
  // have 3 even for a project with 2.
  const std::size_t stored = v >= g::kGaugesAsText ? ug : 3;
  // Files before 3.5 store three gauges' texts; the gauges the file has keep theirs.
  const auto gaugeTexts = [&](std::vector<std::string>& edits, std::size_t count,
                              std::size_t kept) {
    for (std::size_t k = 0; k < count; ++k) {
      std::string t;
      if constexpr (!reading) t = At(edits, k);
      a.Str(t);
      if constexpr (reading)
        if (k < kept) edits[k] = t;
    }
  };
  gaugeTexts(P.EditGaugeChannel, stored, ug);
  a.Str(P.EditSampleFreq);
  gaugeTexts(P.EditGaugeCalib, stored, ug);
  // Distances are measured from the first gauge, so there is one fewer than gauges: 4 gauges store
  // 3 distances. The tests for 0 keep the unsigned subtraction from wrapping.
  gaugeTexts(P.EditGaugeDistance, stored > 0 ? stored - 1 : 0, ug > 0 ? ug - 1 : 0);
  a.Str(P.EditWaterDepth);
  if (v >= g::kSeabedSlope) a.Str(P.EditSeabedSlope);
  a.Str(P.EditLengthScale);
  a.Str(P.EditPointsToSkipStart);
  a.Str(P.EditPointsToSkipEnd);
  if (v >= g::kPeriod1) a.Str(P.EditRegularWavePeriod1);
  if (v >= g::kPeriod2) a.Str(P.EditRegularWavePeriod2);
  if (v >= g::kGaugesAsText)
    a.Bool(P.CrossModeSeparation);
  else if constexpr (reading)
    P.CrossModeSeparation = false;
  // Files without this field get the nonlinear method only for regular waves, which is why the
  // wave type has to be read first.
  if (v >= g::kNonLinear)
    a.Bool(P.NonLinearOptimized);
  else if constexpr (reading)
    P.NonLinearOptimized = WaveTypeOf(P.WaveType) == TWaveType::Regular;

  // A1 (A1b) or the legacy lists
  const bool legacy = v <= g::kLegacyListsUpTo;
  TDynamicVectorDataFileTestParameters& tp = In.FilesTestParameters;
  const auto writeTestParameters = [v](TMyFileStream& s,
                                       const TDynamicVectorDataFileTestParameters& x) {
    WriteVersionedTestParameters(s, v, x);
  };
  TOldLists old;
  if (!legacy) {
    a.Record(tp, writeTestParameters, ReadFilesTestParameters);
    PerFile(a, tp, n, "of test parameters");
    if (v < g::kSecondTestParametersBelow) {
      // The second list of these versions: the target sea state of each file (written as the
      // first list again).
      TDynamicVectorDataFileTestParameters second;
      if constexpr (!reading) second = tp;
      // The second list is read even though only its sea state is used, because the stream has to
      // move past it.
      a.Record(second, writeTestParameters, ReadFilesTestParameters);
      PerFile(a, second, n, "of test parameters");
      if constexpr (reading)
        for (std::size_t i = 0; i < second.size(); ++i) {
          TSpecParameters spec;
          const TSpecParameters& t = second[i].TestSpecPar;
          spec.Spectrum = t.Spectrum;
          spec.Gamma = t.Gamma;
          spec.WaveHeight = t.WaveHeight;
          spec.WavePeriod = t.WavePeriod;
          spec.WaterDepth = t.WaterDepth;
          // The target sea state becomes the file's only override and replaces those read with the
          // first list.
          tp[i].ChannelSpecParOverride = {{spec}};
        }
    }
    // In older layouts the test parameters hold their own copy of the file name, which was not
    // re-based; it is replaced by the re-based name.
    if constexpr (reading)
      if (v < MarelogVersion)
        for (std::size_t i = 0; i < tp.size(); ++i) tp[i].FileName = In.FileNames[i];
  } else {
    TestParameterList(
        a, old.l1, tp, [](const auto& p) { return p.FormatDataFile; }, n, "of data file formats",
        &A::Strings);
    TestParameterList(
        a, old.l2, tp, [](const auto& p) { return p.ExtendedFileFormatInfo; }, n,
        "of extended formats", &A::Strings);
  }
  if (v >= g::kSampleTimes) {
    a.Strings(In.ProjectInfoSampleTime);
    PerFile(a, In.ProjectInfoSampleTime, n, "of sample times");
  }
  a.Ints(In.HeadLineNo);
  PerFile(a, In.HeadLineNo, n, "of header lines");
  if (legacy) {
    // The time column flags are collected by hand as 0 or 1, because the list type differs from
    // the bool field.
    if constexpr (!reading)
      for (const auto& p : tp) old.l3.push_back(p.FirstColumnTime ? 1 : 0);
    a.Bools(old.l3);
    PerFile(a, old.l3, n, "of time columns");
    if constexpr (reading) {
      // No count is stored in front of the channel tables, so the list must have one entry per
      // file before the loop; its length decides how many tables are read.
      old.l4.resize(un);
    } else {
      for (const auto& p : tp) old.l4.push_back(p.Channel);
    }
    for (ChannelArray& c : old.l4)
      a.Record(
          c, [v](TMyFileStream& s, const ChannelArray& x) { WriteVersionedChannels(s, v, x); },
          ReadChannelArray);
  }
  if (v >= g::kGaugesAsText) {
    a.IntMatrix(In.GaugeChannelNo);
    MatrixShape(a, In.GaugeChannelNo, n, ug, "gauge channels");
  } else {
    // All three slots are passed even for two gauges, and `k < ug` tells which are kept. When
    // writing, a missing third gauge is stored as a default value.
    for (std::size_t k = 0; k < 3; ++k)
      GaugeColumn(a, In.GaugeChannelNo, k, k < ug, n, "of gauge channels", &A::Ints);
  }
  a.Dbls(In.SampleFreq);
  PerFile(a, In.SampleFreq, n, "of sample frequencies");
  if (v >= g::kGaugesAsText) {
    a.StrMatrix(In.GaugeCalibFunction);
    MatrixShape(a, In.GaugeCalibFunction, n, ug, "calibration functions");
  } else {
    for (std::size_t k = 0; k < 3; ++k)
      GaugeColumn(a, In.GaugeCalibFunction, k, k < ug, n, "of calibration functions", &A::Strings);
  }
  if (v >= g::kGaugesAsText) {
    a.DblMatrix(In.DistanceGauges1N);
    // The gauge count was checked to be at least 2 when read, so `ug - 1` cannot wrap to a huge
    // column count.
    MatrixShape(a, In.DistanceGauges1N, n, ug - 1, "gauge distances");
  } else {
    // Three gauge slots have two distances, and distance k belongs to gauge k + 2, hence the test
    // with k + 1: a project with 2 gauges keeps only the first.
    for (std::size_t k = 0; k < 2; ++k)
      GaugeColumn(a, In.DistanceGauges1N, k, k + 1 < ug, n, "of gauge distances", &A::Dbls);
  }
  a.Dbls(In.WaterDepth);
  PerFile(a, In.WaterDepth, n, "of water depths");
  if (v >= g::kSeabedSlope) {
    a.Dbls(In.SeaBedSlope);
    PerFile(a, In.SeaBedSlope, n, "of seabed slopes");
  } else if constexpr (reading) {
    In.SeaBedSlope.assign(un, 0.0);
  }
  a.Dbls(In.LengthScale);
  PerFile(a, In.LengthScale, n, "of length scales");
  // These lists are split around the wave periods because that is their order in the file; they
  // cannot be merged into one block.
  const bool seaStateLists = legacy && v >= g::kPerFileSeaState;
  if (seaStateLists) {
    TestParameterList(
        a, old.l5, tp, [](const auto& p) { return p.TestSpecPar.Spectrum; }, n, "of spectra",
        &A::Ints);
    TestParameterList(
        a, old.l6, tp, [](const auto& p) { return p.SpreadingDist; }, n, "of spreading functions",
        &A::Ints);
    TestParameterList(
        a, old.l7, tp, [](const auto& p) { return p.TestSpecPar.Gamma; }, n, "of peak enhancements",
        &A::Dbls);
    TestParameterList(
        a, old.l8, tp, [](const auto& p) { return p.TestSpecPar.WaveHeight; }, n, "of wave heights",
        &A::Dbls);
  }
  // Outside the legacy block, as the first wave period is stored as a list of its own in the newer
  // layouts too.
  if (v >= g::kPerFileSeaState) {
    a.Dbls(In.WavePeriod1);
    PerFile(a, In.WavePeriod1, n, "of wave periods");
  }
  if (v >= g::kPeriod2) {
    a.Dbls(In.WavePeriod2);
    PerFile(a, In.WavePeriod2, n, "of second wave periods");
  } else if constexpr (reading) {
    if (v >= g::kPerFileSeaState) In.WavePeriod2.assign(un, 0.0);
  }
  if (seaStateLists) {
    TestParameterList(
        a, old.l9, tp, [](const auto& p) { return p.Direction; }, n, "of directions", &A::Dbls);
    TestParameterList(
        a, old.l10, tp, [](const auto& p) { return p.Spreading; }, n, "of spreadings", &A::Dbls);
    TestParameterList(
        a, old.l11, tp, [](const auto& p) { return p.WaterDepthRef; }, n, "of reference depths",
        &A::Dbls);
    TestParameterList(
        a, old.l12, tp, [](const auto& p) { return p.WAF; }, n, "of WAF values", &A::Dbls);
  }
  a.Ints(In.PointsToSkipStart);
  PerFile(a, In.PointsToSkipStart, n, "of points to skip");
  a.Ints(In.PointsToSkipEnd);
  PerFile(a, In.PointsToSkipEnd, n, "of points to skip");
  a.Strings(In.ProjectInfoTitle);
  PerFile(a, In.ProjectInfoTitle, n, "of titles");
  a.Strings(In.ProjectInfoDrawnBy);
  PerFile(a, In.ProjectInfoDrawnBy, n, "of authors");
  a.Strings(In.ProjectInfoDate);
  PerFile(a, In.ProjectInfoDate, n, "of dates");
  a.Strings(In.ProjectInfoRemarks);
  PerFile(a, In.ProjectInfoRemarks, n, "of remarks");
  if (legacy)
    TestParameterList(
        a, old.l13, tp, [](const auto& p) { return p.TotalChanNo; }, n, "of channel counts",
        &A::Ints);
  if constexpr (reading) {
    // Sized again before the rebuild, which reads lists by file index that this version may not
    // have stored, such as the first wave period.
    SizeReflectionInputs(In, un);
    if (legacy) RebuildTestParameters(old, In);
  }

  // O1 to O37; files before 3.5 hold items since dropped (written as false or 0).
  TReflectionOptions& o = P.Options;
  const bool before35 = v < g::kGaugesAsText;
  // Takes up the place of a removed item: writes false, or reads a value and throws it away, so
  // that the following fields stay aligned.
  const auto droppedBool = [&] {
    bool b = false;
    a.Bool(b);
  };
  const auto droppedInt = [&] {
    std::int32_t i = 0;
    a.Int(i);
  };
  a.Bool(o.DoBandPassFiltDefault);
  a.Bool(o.DoFreqDomainAnalysisDefault);
  a.Bool(o.DoTimeDomainAnalysisDefault);
  a.Bool(o.EnableDownSamplingDefault);
  a.Dbl(o.DownSamplingFrequencyDefault);
  a.Dbl(o.DensityDefault);
  // Three cases when reading: the stored value from the gate on, false between 3.5 and the gate,
  // and true before 3.5.
  if (v >= g::kUniformWeights)
    a.Bool(o.ForceUniformWeightsDefault);
  else if constexpr (reading)
    o.ForceUniformWeightsDefault = before35;
  if (before35) droppedBool();
  a.Bool(o.BandpassAllowPointsToBeSkippedDefault);
  if (v >= g::kBandpassPeriodOnly)
    a.Bool(o.BandpassOnlyForPeriodCalcDefault);
  else if constexpr (reading)
    o.BandpassOnlyForPeriodCalcDefault = false;
  a.Int(o.HighpassMinMaxDefault);
  a.Int(o.LowpassMinMaxDefault);
  a.Bool(o.DoHighPassFiltfpDependentDefault);
  a.Bool(o.DoHighPassFiltfpIndependentDefault);
  a.Bool(o.DoLowPassFiltfpDependentDefault);
  a.Bool(o.DoLowPassFiltfpIndependentDefault);
  a.Int(o.HighPassFiltfpIndependentScaleDefault);
  a.Int(o.LowPassFiltfpIndependentScaleDefault);
  a.Dbl(o.CutOffLowBoundLimitFactorDefault);
  a.Dbl(o.CutOffLowBoundLimitDefault);
  a.Dbl(o.CutOffTopBoundLimitFactorDefault);
  a.Dbl(o.CutOffTopBoundLimitDefault);
  a.Int(o.DataNoInFFTBlockDefault);
  a.Dbl(o.TaperWidthDefault);
  a.Dbl(o.OverlapDefault);
  if (before35) {
    droppedInt();
    droppedInt();
    droppedBool();
    double d = 0.0;
    a.Dbl(d);
  }
  a.Int(o.FilterConstDefault);
  if (before35)
    for (int k = 0; k < 3; ++k) droppedBool();
  a.Int(o.RefCoefTimeDomainWindowSizeDefault);
  if (v >= g::kAnalysisOrder)
    a.Int(o.RegularAnalysisOrderDefault);
  else if constexpr (reading)
    o.RegularAnalysisOrderDefault = 0;
  // The gate is the last legacy version and counts as included, so a file of exactly that version
  // has both the separate lists and this field.
  if (v >= g::kLegacyListsUpTo)
    a.Int(o.RegularUOrQ_ZeroDefault);
  else if constexpr (reading)
    o.RegularUOrQ_ZeroDefault = 0;
  a.Int(o.HilbertFilterLengthDefault);
  a.Int(o.GFWindowSizeDefault);
  a.Bool(o.AutomaticDataNoInFFTBlockDefault);
  if (before35) droppedBool();
  if (v >= g::kCustomXType)
    a.Int(o.TimeDomainCustomXCoordTypeDefault);
  else if constexpr (reading)
    o.TimeDomainCustomXCoordTypeDefault = 3;
  a.Dbl(o.TimeDomainCustomXCoordDefault);
  if (before35) droppedBool();
  a.Bool(o.AutomaticHilbertFilterLengthDefault);
  a.Bool(o.AutomaticGFWindowSizeDefault);
  a.Bool(o.AutomaticRefCoefTimeDomainWindowSizeDefault);
  a.Bool(o.AutomaticFilterConstDefault);

  // D1 to D16
  TReflectionDisplayState& d = P.Display;
  // The flag comes first because it decides whether the page's fields exist in the file at all.
  // Read as false, the display fields behind it keep their values.
  a.Bool(d.FreqShown);
  if (d.FreqShown) {
    a.Int(d.FreqPage);
    for (std::size_t k = 0; k < d.FreqSeriesActive.size(); ++k) {
      // Series 3 has no place in files before 3.5. It is switched off when read and skipped when
      // written, so the later series keep their positions.
      if (k == 3 && before35) {
        if constexpr (reading) d.FreqSeriesActive[k] = false;
        continue;
      }
      a.Bool(d.FreqSeriesActive[k]);
    }
    a.Points(d.TargetPoints);
    a.Int(d.FreqSortColumn);
    a.Int(d.FreqSortAscDesc);
  }
  a.Bool(d.TimeShown);
  if (d.TimeShown) {
    a.Int(d.TimePage);
    a.Int(d.TimeGraphType);
    a.Int(d.TimeXAxis);
    // Checked here, as both numbers come straight from the file and select a chart form: 0 to 3
    // for the graph type, 0 or 1 for the axis.
    if constexpr (reading)
      if (d.TimeGraphType < 0 || d.TimeGraphType > 3 || d.TimeXAxis < 0 || d.TimeXAxis > 1)
        a.Fail("graph type out of range");
    a.Bool(d.AutomaticGridSize);
    a.Str(d.PeriodInc);
    a.Str(d.HeightInc);
    for (std::size_t k = 0; k < d.TimeSeriesActive.size(); ++k) {
      if (k == 3 && before35) {
        if constexpr (reading) d.TimeSeriesActive[k] = false;
        continue;
      }
      if (k == 10 && v < g::kWaveModelSeries) continue;  // kept as it is
      a.Bool(d.TimeSeriesActive[k]);
    }
    if (before35)
      for (int k = 0; k < 3; ++k) droppedBool();
    a.Str(d.GlukhovskiyTitle);
    a.Str(d.BattjesTitle);
    a.Points(d.GlukhovskiyPoints);
    a.Points(d.BattjesPoints);
    a.Int(d.TimeSortColumn);
    a.Int(d.TimeSortAscDesc);
  }
  for (std::string& c : d.HideCaptions) a.Str(c);
  // The files shown in the charts are item indexes of the file selectors, which list the stored
  // results of the wave type; without stored results no file is selected.
  std::size_t stored_records = P.IrregularArray.size();
  if (WaveTypeOf(P.WaveType) == TWaveType::Regular) stored_records = P.RegularArray.size();
  if (WaveTypeOf(P.WaveType) == TWaveType::Bichromatic) stored_records = P.BichromaticArray.size();
  const auto fileIndex = [&](std::int32_t& file) {
    // Without stored results -1 is written in place of the selected file, so that the file read
    // back does not point to a record it lacks.
    std::int32_t i = results ? file : -1;
    a.Int(i);
    if constexpr (reading) {
      // With 3 stored records, -1 to 2 are accepted. The sign is tested before the cast, since -1
      // would turn into a huge unsigned number.
      if (i < -1 || (i >= 0 && static_cast<std::size_t>(i) >= stored_records))
        a.Fail("file shown in a chart out of range");
      file = i;
    }
  };
  // The indexes stand at the very end of the section, apart from the other page fields, so the two
  // flags are tested a second time.
  if (d.FreqShown) fileIndex(d.FreqFile);
  if (d.TimeShown) fileIndex(d.TimeFile);
}

}  // namespace

void SizeGaugeEdits(TReflectionProject& P, std::int32_t Gauges) {
  // At least 1, so that `n - 1` does not wrap: a count of 0 leaves one channel field and no
  // distance field. The gauge arrays receive the count as it was given.
  const std::size_t n = static_cast<std::size_t>(std::max(Gauges, 1));
  P.EditGaugeChannel.resize(n);
  P.EditGaugeCalib.resize(n);
  P.EditGaugeDistance.resize(n - 1);
  ResizeGaugeArrays(P.Inputs, Gauges);
}

void WriteReflectionSection(TMyFileStream& s, const TReflectionProject& P, double v) {
  // Section takes a project it may change, because the same code also reads; the copy keeps the
  // caller's project constant.
  TReflectionProject copy = P;
  TProjectBinWriter w{s, v};
  const std::string none;
  const TRebaseFileName noRebase;
  Section(w, v, copy, TNames{none, noRebase});
}

// Builds a whole project file in memory for a chosen version: header text, version as an 80-bit
// real, component name, format number 0, the project name from 2.67 on, then the section.
// OpenReflectionProject reads name, format and stored name in the same order above version 3.2.
std::string ReflectionProjectBytes(const TReflectionProject& P, double Version,
                                   const std::string& ProjectFileName) {
  TMyFileStream s;
  s.WriteAnsiString(kProjectHeaderText);
  s.WriteExtended80(DoubleToExtended80(Version));
  TProjectBinWriter w{s, Version};
  std::string type = kReflectionProjectName, name = ProjectFileName;
  w.Str(type);
  s.WriteInteger(0);
  if (Version >= 2.67) w.Str(name);
  WriteReflectionSection(s, P, Version);
  return s.Bytes();
}

void ReadReflectionSection(TMyFileStream& s, TReflectionProject& P, double v,
                           const std::string& StoredProjectName, const TRebaseFileName& Rebase) {
  // Fills P field by field, so when the stream fails part way through, P holds what was read up to
  // that point.
  TProjectBinReader r{s, v};
  Section(r, v, P, TNames{StoredProjectName, Rebase});
}

// ---- open and save ----------------------------------------------------------------------------

TReflectionOpenResult OpenReflectionProject(const std::filesystem::path& FileName,
                                            std::int32_t Format, TReflectionProject& P,
                                            TProjectFileState& State, TUserPrompt& Prompt,
                                            const TRebaseFileName& Rebase) {
  // Opened outside the try block, so a file that cannot be opened throws to the caller and does
  // not count as a failed or partial reading.
  TMyFileStream stream(FileName, TMyFileStream::fmOpenRead);
  bool newer = false;
  try {
    const double v = ReadProjectFileVersion(stream, Format);
    // Kept in the state before any field is read, so it is known even when the reading below
    // fails.
    State.ProjectVersion = v;
    newer = v > MarelogVersion;
    // Three ranges with three readers: up to 2.55 text form only, up to 3.2 either form, and above
    // that binary only through ReadReflectionSection. The order matters, as each test relies on
    // the one before having failed.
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
                              // The wrapper passed on is never empty, so the case without a
                              // re-base function is handled here by returning the name as it was
                              // stored.
                              return Rebase ? Rebase(stored, name) : name;
                            });
    }
    return TReflectionOpenResult::Opened;
  } catch (const std::exception&) {
    // `newer` is still false if the version itself could not be read. The outcome tells the caller
    // whether P holds a partly read project or none that can be used.
    return ProjectReadFailed(newer, State, Prompt) == TOpenProjectResult::OpenedPartly
               ? TReflectionOpenResult::OpenedPartly
               : TReflectionOpenResult::Failed;
  }
}

bool SaveReflectionProject(const std::filesystem::path& FileName, std::int32_t Format,
                           const TReflectionProject& P, TProjectFileState& State,
                           TUserPrompt& Prompt, const std::string& PartlyReadFrom) {
  // A partly read project lacks data its source file still has, so saving over that file would
  // lose it; any other target is allowed.
  if (!PartlyReadFrom.empty()) {
    std::error_code ec;
    // The first test finds one file behind two different paths, but gives false with an error code
    // when a path does not exist. The comparison of the normalized paths then still catches equal
    // names.
    const bool same = std::filesystem::equivalent(FileName, PartlyReadFrom, ec) ||
                      std::filesystem::path(FileName).lexically_normal() ==
                          std::filesystem::path(PartlyReadFrom).lexically_normal();
    if (same) throw EMarelogError(kPartlyReadSaveRefused);
  }
  // The section is always written in the current layout, even if the project was opened from an
  // older version.
  return SaveProjectFrame(FileName, Format, kReflectionProjectName, State, Prompt,
                          [&](TMyFileStream& s) { WriteReflectionSection(s, P, MarelogVersion); });
}
