// The reader of "3D Wave Analysis" projects of version 3.2 and below, in the binary stream and in
// the text form. These projects hold no input records and no scalar results: the result tables
// as text and the chart arrays of every file. The tables are kept as stored and the BDM output
// records are rebuilt from their cells.
#include <algorithm>
#include <memory>

#include "analysis/directional/directional_project.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/project_section_reader.h"
#include "types/shared_record_streams.h"
#include "types/text_project.h"

namespace {

// Reports through the source, so one check serves the binary and the text form.
template <typename V>
void NeedPerFile(TOldSectionSource& src, const V& v, std::size_t n, const char* what) {
  if (v.size() < n) src.Fail(std::string(what) + " shorter than the file list");
}

TChartPoints ReadPoints(TOldSectionSource& src) {
  const std::int32_t n = src.Int();
  // Must come before the vector is sized: n is taken straight from the file, and a negative value
  // would become a huge size_t.
  src.CheckCount(n);
  TChartPoints points(static_cast<std::size_t>(n));
  for (auto& [x, y] : points) {
    x = src.Single();
    y = src.Single();
  }
  return points;
}

// Skips an item list: count and strings.
std::vector<std::string> ReadItems(TOldSectionSource& src) {
  // Some callers drop the result and call this only to move past the items.
  const std::int32_t n = src.Int();
  src.CheckCount(n);
  std::vector<std::string> items(static_cast<std::size_t>(n));
  for (std::string& t : items) t = src.Str();
  return items;
}

// A stored table of rows + 1 rows (the caption row first) and `columns` cells each.
void ReadStoredTable(TOldSectionSource& src, double v, std::int32_t rows, std::int32_t columns,
                     const TDynamicVectorString& storedNames, const TDynamicVectorString& names,
                     TDirectionalTable& T) {
  // Row 0 holds the captions. In every later row the first cell selects the file and opens a table
  // row, and the remaining cells are appended to that row.
  if (rows < 0 || columns < 0) src.Fail("a negative table size");
  // The product is formed in 64 bits, because rows + 1 alone could overflow 32 bits.
  src.CheckCount((static_cast<std::int64_t>(rows) + 1) * columns);
  T.Columns.clear();
  T.Rows.clear();
  // Tables before 2.57 lack the direction and eps2 columns. Captions and cells are inserted while
  // reading, so that both match the later column order.
  const bool oldLayout = v < 2.57;
  for (std::int32_t r = 0; r <= rows; ++r) {
    for (std::int32_t c = 0; c < columns; ++c) {
      const std::string cell = src.Str();
      if (r == 0) {
        if (oldLayout && c == 1) T.Columns.emplace_back("Dir.");
        // The stored caption of column 7 is replaced by the eps4 text. The eps2 caption is added
        // here when there are just 8 columns, as c then never reaches 8, and otherwise ahead of
        // column 8. So 8 stored captions become 10, and 10 become 12.
        if (oldLayout && c == 7) {
          T.Columns.emplace_back("eps4 (Broadness Factor)");
          if (columns == 8) T.Columns.emplace_back("eps2 (Narrowness Par.)");
          continue;
        }
        if (oldLayout && c == 8) T.Columns.emplace_back("eps2 (Narrowness Par.)");
        T.Columns.push_back(cell);
        continue;
      }
      if (c == 0) {
        if (!oldLayout) {
          // Looks the cell up among the names as stored and adds the row under the re-based name
          // at the same index, so the two lists must run in parallel. The first match wins, and no
          // match adds no row.
          for (std::size_t k = 0; k < storedNames.size() && k < names.size(); ++k) {
            if (storedNames[k] == cell) {
              T.Rows.push_back({names[k], {}});
              break;
            }
          }
        } else {
          // In the old layout one cell holds the name and the kind: "a.dat - Incident" gives the
          // base "a.dat" and the kind "Incident", which becomes the first sub-item, under "Dir.".
          for (const char* kind : {"Incident", "Reflected"}) {
            const std::string suffix = std::string(" - ") + kind;
            const std::size_t at = cell.find(suffix);
            if (at == std::string::npos) continue;
            const std::string base = cell.substr(0, at);
            for (std::size_t k = 0; k < storedNames.size() && k < names.size(); ++k) {
              // The cell is compared with the stored name stripped of its folder.
              if (FileNameWithoutFolder(storedNames[k]) == base) {
                T.Rows.push_back({names[k], {kind}});
                break;
              }
            }
            // Ends the search once a suffix was found, whether or not a file matched it.
            break;
          }
        }
        continue;
      }
      const std::size_t row = static_cast<std::size_t>(r - 1);
      // Row r must have added entry r - 1. If its first cell matched no file, the next cell ends
      // here: in row 3 with two entries present, index 2 is out of range.
      if (row >= T.Rows.size()) src.Fail("a table row for a file that is not in the file list");
      // Fills the eps2 cell that the old layout lacks, so that the cells from column 8 on stay
      // under their captions.
      if (oldLayout && c == 8) T.Rows[row].SubItems.emplace_back("??");
      T.Rows[row].SubItems.push_back(cell);
    }
  }
}

// One row per file of a chart array: row i of `rows` into field i of the output records.
template <typename Row>
void PerFileRows(TOldSectionSource& src, const std::vector<Row>& rows, std::size_t n,
                 const char* what, T3DWaveAnalysisResultsOutputArray& out,
                 Row T3DWaveAnalysisResultsOutputRecord::*field) {
  // Surplus rows are ignored. The output array must already hold n records, which is why the
  // callers resize it first.
  NeedPerFile(src, rows, n, what);
  for (std::size_t i = 0; i < n; ++i) out[i].*field = rows[i];
}

}  // namespace

// Wraps either form in one source and then reads a single sequence of items, with version tests
// for what older files lack. P and State are filled in place, so a failure midway leaves them
// partly changed and callers pass copies. For version 2.55 and below only State.ProjectFormat is
// set and P stays untouched.
void ReadOldDirectionalProject(const std::string& Bytes, std::int32_t Format,
                               const std::string& ProjectFileName, const TRebaseFileName& Rebase,
                               std::int32_t MainKVXFormat, TDirectionalProject& P,
                               TProjectFileState& State) {
  // The source is built on the stream or the text, so it is declared last and therefore destroyed
  // first.
  std::unique_ptr<TMyFileStream> stream;
  std::unique_ptr<TTextFile> text;
  std::unique_ptr<TOldSectionSource> src;
  double v = 0.0;
  std::string storedProjectName;
  if (Format == 0) {
    stream = std::make_unique<TMyFileStream>(Bytes);
    const TProjectHeader h = ReadProjectHeader(*stream);
    v = h.Version;
    State.ProjectFormat = h.Format;
    storedProjectName = h.ProjectFileName;
    if (v <= 2.55) return;
    src = std::make_unique<TBinaryOldSectionSource>(*stream, v);
  } else {
    text = std::make_unique<TTextFile>(Bytes);
    const TTextProjectHeader h = TextReadProjectHeader(*text);
    v = h.Version;
    State.ProjectFormat = h.Format;
    if (v <= 2.55) return;
    src = std::make_unique<TTextOldSectionSource>(*text);
    // The text form has the project name as the first item after its header, and only from 2.67
    // on; the binary form has it in the header.
    if (v >= 2.67) storedProjectName = src->Str();
  }
  State.ProjectVersion = v;
  TOldSectionSource& s = *src;
  TDirectionalInputs& In = P.Inputs;
  TDirectionalOptions& O = P.Options;

  const std::int32_t n = s.Int();
  s.CheckCount(n);
  const std::size_t count = static_cast<std::size_t>(n);
  In.NoDataFiles = n;
  In.ProjectReportRangeEnd = n;
  TDynamicVectorString storedNames;
  In.FileNames.clear();
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = s.Str();
    // The name is kept as it was before re-basing, because the stored tables refer to their files
    // by it.
    storedNames.push_back(name);
    if (v >= 2.67 && Rebase) Rebase(storedProjectName, ProjectFileName, name);
    In.FileNames.push_back(std::move(name));
  }
  for (std::string* t :
       {&In.EditDataFiles, &In.EditNoHeadlines, &In.EditSampleFreq, &In.EditWaterDepth,
        &In.EditLengthScale, &In.EditPointsToSkipStart, &In.EditPointsToSkipEnd})
    *t = s.Str();
  if (n == 1) In.EditDataFiles = In.FileNames[0];
  // The lists without a field of their own are held in locals until the descriptions are built. F
  // and C are needed again for the input records at the end.
  const TDynamicVectorString F = s.Strs();
  const TDynamicVectorString E = s.Strs();
  In.HeadLineNo = s.Ints();
  const TDynamicVectorBoolean T = s.Bools();
  std::vector<ChannelArray> C(count);
  for (ChannelArray& c : C) c = s.Channels(v);
  In.SampleFreq = s.Reals();
  In.WaterDepth = s.Reals();
  In.LengthScale = s.Reals();
  In.PointsToSkipStart = s.Ints();
  In.PointsToSkipEnd = s.Ints();
  In.ProjectInfoTitle = s.Strs();
  In.ProjectInfoDrawnBy = s.Strs();
  In.ProjectInfoDate = s.Strs();
  In.ProjectInfoRemarks = s.Strs();
  const TDynamicVectorInteger N = s.Ints();

  // Only the format details must cover every file here. The channel tables have one entry per file
  // by construction, and the other lists are tested per index.
  NeedPerFile(s, E, count, "format details");
  In.FilesTestParameters.assign(count, {});
  for (std::size_t i = 0; i < count; ++i) {
    TDataFileTestParameters& f = In.FilesTestParameters[i];
    ClearDataFileTestParameters(f);
    f.FileName = In.FileNames[i];
    if (i < N.size()) f.TotalChanNo = N[i];
    f.Channel = C[i];
    if (i < In.WaterDepth.size()) f.TestSpecPar.WaterDepth = In.WaterDepth[i];
    if (i < T.size()) f.FirstColumnTime = T[i] != 0;
    if (i < F.size()) f.FormatDataFile = F[i];
    f.ExtendedFileFormatInfo = E[i];
    // A format list too short for this file also leads to "Binaer".
    if (f.ExtendedFileFormatInfo.empty())
      f.ExtendedFileFormatInfo = i < F.size() && F[i] == "ASCII" ? "ASCII" : "Binaer";
    if (i < In.HeadLineNo.size()) f.HeadLineNo = In.HeadLineNo[i];
    if (i < In.SampleFreq.size()) f.SampleFreq = In.SampleFreq[i];
    if (i < In.LengthScale.size()) f.LengthScale = In.LengthScale[i];
    // The sample times are not read from these projects, so this takes what P held on entry.
    if (i < In.ProjectInfoSampleTime.size()) f.SampleTimeStr = In.ProjectInfoSampleTime[i];
    if (i < In.ProjectInfoTitle.size()) f.ProjectTitle = In.ProjectInfoTitle[i];
    if (i < In.ProjectInfoRemarks.size()) f.TestDescription = In.ProjectInfoRemarks[i];
  }

  // Gauge arrays in their own layout.
  const std::int32_t sets = s.Int();
  // The gauge arrays carry their own count, which is compared with the number of files only after
  // they have been read.
  s.CheckCount(sets);
  In.WaveGaugeSetup.assign(static_cast<std::size_t>(sets), {});
  for (WaveGaugeRecordArray& set : In.WaveGaugeSetup) {
    const std::int32_t gauges = s.Int();
    s.CheckCount(gauges);
    set.assign(static_cast<std::size_t>(gauges), {});
    for (WaveGaugeRecord& g : set) {
      g.ChannelNo = s.Int();
      g.XCoord = s.Real();
      g.YCoord = s.Real();
      if (v >= 2.78) {
        g.CalibFunction = s.Str();
      } else {
        // Before 2.78 a plain factor is stored. It becomes a formula: the text of the number
        // followed by "*X".
        g.CalibFunction = FloatToStrGeneral(s.Real()) + "*X";
      }
      // Neither the type nor the Z coordinate is read from these projects, so both are set to
      // zero.
      g.GaugeType = 0;
      g.ZCoord = 0.0;
    }
  }
  for (const auto* a : {&In.HeadLineNo, &In.PointsToSkipStart, &In.PointsToSkipEnd})
    NeedPerFile(s, *a, count, "per-file integers");
  for (const auto* a : {&In.SampleFreq, &In.WaterDepth, &In.LengthScale})
    NeedPerFile(s, *a, count, "per-file numbers");
  NeedPerFile(s, In.WaveGaugeSetup, count, "gauge arrays");
  for (auto* t : {&In.ProjectInfoSampleTime, &In.ProjectInfoTitle, &In.ProjectInfoDrawnBy,
                  &In.ProjectInfoDate, &In.ProjectInfoRemarks})
    t->resize(std::max(t->size(), count));

  // Options that a version lacks keep the value P held on entry, except the automatic block length
  // and the automatic MLM ranges, which become false.
  O.SystemDefault = s.Int();
  if (v >= 2.943) {
    O.CustomIncLowerBoundDefault = s.Real();
    O.CustomIncUpperBoundDefault = s.Real();
    O.CustomReflLowerBoundDefault = s.Real();
    O.CustomReflUpperBoundDefault = s.Real();
  }
  O.DoBandPassFiltDefault = s.Bool();
  O.DoBDMAnalysisDefault = s.Bool();
  O.DoMLMAnalysisDefault = s.Bool();
  if (v >= 2.71) {
    O.EnableDownSamplingDefault = s.Bool();
    O.DownSamplingFrequencyDefault = s.Real();
  }
  if (v >= 2.98) O.DensityDefault = s.Real();
  O.BandpassAllowPointsToBeSkippedDefault = s.Bool();
  O.HighpassMinMaxDefault = s.Int();
  O.LowpassMinMaxDefault = s.Int();
  O.DoHighPassFiltfpDependentDefault = s.Bool();
  O.DoHighPassFiltfpIndependentDefault = s.Bool();
  O.DoLowPassFiltfpDependentDefault = s.Bool();
  O.DoLowPassFiltfpIndependentDefault = s.Bool();
  O.HighPassFiltfpIndependentScaleDefault = s.Int();
  O.LowPassFiltfpIndependentScaleDefault = s.Int();
  O.CutOffLowBoundLimitFactorDefault = s.Real();
  O.CutOffLowBoundLimitDefault = s.Real();
  O.CutOffTopBoundLimitFactorDefault = s.Real();
  O.CutOffTopBoundLimitDefault = s.Real();
  O.DataNoInFFTBlockDefault = s.Int();
  O.AutomaticDataNoInFFTBlockDefault = v >= 2.67 ? s.Bool() : false;
  O.TaperWidthDefault = s.Real();
  O.OverlapDefault = s.Real();
  O.BDMDirNoDefault = s.Int();
  O.BDM_u_initDefault = s.Real();
  // Integers without a target must still be consumed to keep the position: from 2.68 two here and
  // four after the perturbation value, in earlier versions one and three.
  if (v >= 2.68) s.Int();
  s.Int();
  O.MLM_PerturbationValueDefault = s.Real();
  if (v >= 2.68) s.Int();
  for (int k = 0; k < 3; ++k) s.Int();
  O.MLM_RangeDefault = s.RealMatrix();
  O.WeightDefault = s.Int();
  O.MLM_AutomaticRangesDefault = false;
  // The cut-off bounds are held back until the records at the end can take them.
  const TDynamicVector L = s.Reals();
  const TDynamicVector U = s.Reals();
  TDynamicVectorInteger S, B;
  if (v >= 2.67) {
    S = s.Ints();
    B = s.Ints();
  } else {
    // Before 2.67 there is no block length per file, so every file gets the one from the options.
    // The sub-series list stays empty and later yields 0.
    B.assign(count, O.DataNoInFFTBlockDefault);
  }

  T3DWaveAnalysisResultsOutputArray& out = P.OutputArray;
  P.StoredTables = true;
  P.BDM.Shown = s.Bool();
  // With the analysis on, versions before 2.61 hold this block even for a hidden group; from 2.61
  // on it is present only when the group is shown.
  if (O.DoBDMAnalysisDefault && (v < 2.61 || P.BDM.Shown)) {
    TDirectionalDisplay& d = P.BDM;
    const std::int32_t page = s.Int();
    if (page == 1 || page == 2) d.Page = page;
    d.ComboItems = ReadItems(s);
    d.SelectedFile = s.Int();
    // The items of the graph type and level lists are passed over; only the index that follows
    // each is kept.
    ReadItems(s);
    d.GraphType = s.Int();
    ReadItems(s);
    d.Level = s.Int();
    // The order is that of kBDMStoredSeries, with position 21 present only from 3.06 on. Position
    // 9 is again read twice, and the second value stays.
    for (std::size_t pos : {16, 15, 17}) d.SeriesActive.at(pos) = s.Bool();
    if (v >= 3.06) d.SeriesActive.at(21) = s.Bool();
    for (std::size_t pos : {0, 3, 4, 5, 6, 7, 8, 2, 1, 9, 10, 11, 9, 12, 13, 14})
      d.SeriesActive.at(pos) = s.Bool();
    const TChartPoints target = ReadPoints(s);
    d.Target.insert(d.Target.end(), target.begin(), target.end());
    if (v >= 3.06) {
      const TChartPoints spreading = ReadPoints(s);
      d.TargetSpreading.insert(d.TargetSpreading.end(), spreading.begin(), spreading.end());
    }
    const std::int32_t rows = s.Int();
    const std::int32_t columns = s.Int();
    const TDynamicVectorInteger RB = s.Ints();
    TDynamicVectorInteger RM;
    // Only 2.67 has the MLM reliabilities inside the BDM block; the MLM block itself is read from
    // 2.68 on.
    if (v == 2.67) RM = s.Ints();
    // Gives every file a record before the chart rows are assigned, and never shortens the array.
    out.resize(std::max(out.size(), count));
    d.SortColumn = s.Int();
    d.SortColumnAscDesc = s.Int();
    ReadStoredTable(s, v, rows, columns, storedNames, In.FileNames, P.BDMTable);
    const std::int32_t tempRows = s.Int();
    const std::int32_t tempColumns = s.Int();
    ReadStoredTable(s, v, tempRows, tempColumns, storedNames, In.FileNames, P.BDMTemp);
    P.BDMTable.SortColumn = d.SortColumn;
    P.BDMTable.SortColumnAscDesc = d.SortColumnAscDesc;
    P.HideIncidentBDM = s.Str();
    P.HideReflectedBDM = s.Str();
    const TDynamic3DMatrixSingle spectra3D = s.Single3D();
    using R = T3DWaveAnalysisResultsOutputRecord;
    // Each call reads the next matrix and hands row i to record i, so the order of the calls below
    // is the file layout.
    auto vec = [&](TDynamicVectorSingle R::*field, const char* what) {
      PerFileRows(s, s.SingleMatrix(), count, what, out, field);
    };
    PerFileRows(s, spectra3D, count, "3D spectra", out, &R::Series3DSpectraBDMArray);
    vec(&R::SeriesIncidentSpectraBDMArray, "incident spectra");
    vec(&R::SeriesReflectedSpectraBDMArray, "reflected spectra");
    if (v >= 3.05) vec(&R::SeriesNormalisedSpreadingFunctionBDMArray, "spreading functions");
    vec(&R::SeriesRefCoefBDMArray, "reflection coefficients");
    vec(&R::SeriesMainDirectionIncidentLevel1BDMArray, "main directions");
    vec(&R::SeriesMainDirectionIncidentLevel2BDMArray, "main directions");
    // Before 2.68 one more matrix follows. It goes into the same field, so its rows replace those
    // just read; skipping the call would misplace all that comes after.
    if (v < 2.68) vec(&R::SeriesMainDirectionIncidentLevel2BDMArray, "main directions");
    vec(&R::SeriesMainDirectionReflectedLevel1BDMArray, "main directions");
    vec(&R::SeriesMainDirectionReflectedLevel2BDMArray, "main directions");
    if (v < 2.68) vec(&R::SeriesMainDirectionReflectedLevel2BDMArray, "main directions");
    vec(&R::SeriesSpreadingIncidentLevel1BDMArray, "spreading");
    vec(&R::SeriesSpreadingIncidentLevel2BDMArray, "spreading");
    vec(&R::SeriesSpreadingIncidentLevel3BDMArray, "spreading");
    vec(&R::SeriesSpreadingReflectedLevel1BDMArray, "spreading");
    vec(&R::SeriesSpreadingReflectedLevel2BDMArray, "spreading");
    vec(&R::SeriesSpreadingReflectedLevel3BDMArray, "spreading");
    // The output records from the stored cells.
    if (P.BDMTemp.Columns.size() <= 10) s.Fail("the stored table has no column 10");
    // Index 10 counts the inserted captions: in the layout before 2.57 it is the stored column 8.
    const bool wp = P.BDMTemp.Columns[10] == "Wave power";
    NeedPerFile(s, RB, count, "BDM reliabilities");
    for (std::size_t i = 0; i < count; ++i) {
      // The lookup uses the re-based name, since ReadStoredTable entered the rows under it. The
      // reliability is set after the rebuild, so the stored value is the one that stays.
      RebuildBDMRecordFromTable(P.BDMTemp, In.FileNames[i], wp, out[i]);
      out[i].ReliabillityBDM = RB[i];
    }
    if (v == 2.67) {
      NeedPerFile(s, RM, count, "MLM reliabilities");
      for (std::size_t i = 0; i < count; ++i) out[i].ReliabillityMLM = RM[i];
    }
  }
  P.MLM.Shown = s.Bool();
  // The Shown flag is read for every version handled here, but the block behind it only from 2.68
  // on.
  if (O.DoMLMAnalysisDefault && v >= 2.68 && P.MLM.Shown) {
    TDirectionalDisplay& d = P.MLM;
    const std::int32_t page = s.Int();
    if (page == 1 || page == 2) d.Page = page;
    d.ComboItems = ReadItems(s);
    d.SelectedFile = s.Int();
    ReadItems(s);
    d.GraphType = s.Int();
    // Same order as kMLMStoredSeries.
    for (std::size_t pos : {9, 0, 3, 2, 1, 5}) d.SeriesActive.at(pos) = s.Bool();
    const TChartPoints target = ReadPoints(s);
    d.Target.insert(d.Target.end(), target.begin(), target.end());
    const std::int32_t rows = s.Int();
    const std::int32_t columns = s.Int();
    const TDynamicVectorInteger RM = s.Ints();
    out.resize(std::max(out.size(), count));
    d.SortColumn = s.Int();
    d.SortColumnAscDesc = s.Int();
    ReadStoredTable(s, v, rows, columns, storedNames, In.FileNames, P.MLMTable);
    const std::int32_t tempRows = s.Int();
    const std::int32_t tempColumns = s.Int();
    ReadStoredTable(s, v, tempRows, tempColumns, storedNames, In.FileNames, P.MLMTemp);
    P.MLMTable.SortColumn = d.SortColumn;
    P.MLMTable.SortColumnAscDesc = d.SortColumnAscDesc;
    P.HideIncidentMLM = s.Str();
    P.HideReflectedMLM = s.Str();
    using R = T3DWaveAnalysisResultsOutputRecord;
    auto vec = [&](TDynamicVectorSingle R::*field, const char* what) {
      PerFileRows(s, s.SingleMatrix(), count, what, out, field);
    };
    vec(&R::SeriesIncidentSpectraMLMArray, "incident spectra");
    vec(&R::SeriesReflectedSpectraMLMArray, "reflected spectra");
    vec(&R::SeriesRefCoefMLMArray, "reflection coefficients");
    vec(&R::SeriesMainDirectionIncidentLevel3MLMArray, "main directions");
    vec(&R::SeriesSpreadingIncidentLevel3MLMArray, "spreading");
    NeedPerFile(s, RM, count, "MLM reliabilities");
    for (std::size_t i = 0; i < count; ++i) {
      // No success flag is read from these projects, so every file counts as successful once the
      // MLM block is there.
      out[i].SuccesfullMLM = true;
      out[i].ReliabillityMLM = RM[i];
    }
  }

  if (P.BDM.Shown || P.MLM.Shown) {
    // The loop below indexes these lists without a test, so each must cover every file first. The
    // sub-series counts are left out before 2.67, where the list is empty.
    NeedPerFile(s, F, count, "data formats");
    NeedPerFile(s, C, count, "channel tables");
    NeedPerFile(s, L, count, "cut-off bounds");
    NeedPerFile(s, U, count, "cut-off bounds");
    NeedPerFile(s, B, count, "block lengths");
    if (v >= 2.67) NeedPerFile(s, S, count, "sub-series counts");
    // Needed when a group is shown but its block was not read, because the array may then hold
    // fewer records than there are files.
    out.resize(std::max(out.size(), count));
    P.InputArray.assign(count, {});
    for (std::size_t i = 0; i < count; ++i) {
      // The record is built from the shared inputs and then corrected: version, file times and
      // size are zeroed, and format, channels and range are set to the values read above.
      T3DWaveAnalysisResultsInputRecord r = BuildDirectionalInputRecord(In, i, O, MainKVXFormat);
      r.MarelogResultVersion = 0.0;
      r.FileCreated = r.FileLastModified = 0.0;
      r.FileSize = 0;
      r.KVXFormat = MainKVXFormat;
      r.FormatDataFile = F[i];
      r.Channel = C[i];
      r.MLM_Range = O.MLM_RangeDefault;
      P.InputArray[i] = std::move(r);
      out[i].SubSeriesNo = i < S.size() ? S[i] : 0;
      out[i].CutOffLowBound = L[i];
      out[i].CutOffTopBound = U[i];
      out[i].DataNoInFFTBlock = B[i];
    }
  }
}
