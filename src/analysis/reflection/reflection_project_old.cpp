/*
 * Restores a Reflection window from the project files of version 3.2 and below, with one reader
 * for 2.55 and below that goes line by line and one for the later files. Both consume the items
 * strictly in file order, so an item without a place in the project is still read or skipped to
 * keep the position. Values go straight into the project, and lists needed only during the read
 * wait in a temporary set. The result tables are kept as stored, and the numeric result records
 * are rebuilt from the cells of the second, hidden table of each domain. Input records come last,
 * when results are shown, because they combine the per-file lists with the options. A mismatch
 * throws EFileFormatError and leaves the project filled up to that point.
 */
#include "analysis/reflection/reflection_project_old.h"

#include <array>
#include <cctype>
#include <cmath>
#include <memory>

#include "analysis/reflection/reflection_inputs.h"
#include "analysis/reflection/reflection_results_tables.h"
#include "analysis/shared/old_result_table.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/project_section_reader.h"
#include "types/rounding.h"
#include "types/shared_record_streams.h"
#include "types/text_project.h"

namespace {

// Because this never returns, callers may use the checked value straight after it, as TakeCell
// does when it dereferences its parsed number.
[[noreturn]] void Fail(const std::string& what) {
  throw EFileFormatError("Error in file format: " + what);
}

// Checked access by file index. A list longer than the file count passes, a shorter one ends the
// read. The result refers into the list, so the list must outlive it.
template <typename T>
const T& Entry(const std::vector<T>& v, std::size_t i, const char* what) {
  if (i >= v.size()) Fail(std::string("list ") + what + " without an entry for every file");
  return v[i];
}

// A cell of a rebuilt result: "ERR" leaves the field and marks the domain failed; "??" (a column
// that the file's version did not have) and a cell that the stored table does not hold leave
// the field.
bool TakeCell(const std::vector<std::string>& subItems, std::size_t column, double& field) {
  // Columns are counted from the caption at 0, which is not among the sub-items, so column 3 is
  // subItems[2]. With 5 sub-items, column 6 does not exist: the field stays as it is and the
  // domain still counts as successful.
  if (column == 0 || column > subItems.size()) return true;
  const std::string& t = subItems[column - 1];
  if (t == "ERR") return false;
  if (t == "??") return true;
  const auto d = TryStrToFloat(t);
  if (!d) Fail("result cell '" + t + "' is no number");
  field = *d;
  return true;
}
bool TakeIntCell(const std::vector<std::string>& subItems, std::size_t column,
                 std::int32_t& field) {
  double d = 0.0;
  if (!TakeCell(subItems, column, d)) return false;
  field = RoundToInt(d);
  return true;
}

// The last row of the table for the file and kind, or null.
const TReflectionTableRow* FindRow(const std::vector<TReflectionTableRow>& rows,
                                   const std::string& caption, const char* kind) {
  // The search runs to the end, so of several matching rows the last one wins. The pointer refers
  // into rows and becomes invalid when that vector changes. Sub-item 0 holds the direction, and a
  // row without sub-items is passed over before it is looked at.
  const TReflectionTableRow* found = nullptr;
  for (const TReflectionTableRow& r : rows)
    if (r.Caption == caption && !r.SubItems.empty() && r.SubItems[0] == kind) found = &r;
  return found;
}

using TIrr = TReflectionAnalysisIrregularResultsOutputRecord;

// The frequency-domain values of file i from the hidden table; columns counted from 0 at the
// caption, so sub-item c - 1.
void RebuildFrequencyValues(TIrr& o, const std::vector<TReflectionTableRow>& rows,
                            const std::string& caption) {
  o.SuccesfullFreqDomain = true;
  const TReflectionTableRow* inc = FindRow(rows, caption, "Incident");
  const TReflectionTableRow* ref = FindRow(rows, caption, "Reflected");
  // Both directions are required. With one row missing, no value is taken at all, not even from
  // the row that exists.
  if (!inc || !ref) {
    o.SuccesfullFreqDomain = false;
    return;
  }
  // One "ERR" cell only clears this flag. The remaining cells are still taken, so a failed domain
  // keeps the numbers that the table does have.
  bool ok = true;
  auto take = [&](const TReflectionTableRow* r, std::size_t c, double& f) {
    if (!TakeCell(r->SubItems, c, f)) ok = false;
  };
  // The total coefficient is taken from the incident row alone; the reflected row's cell in that
  // column is not read.
  take(inc, 2, o.TotalReflectionCoef);
  const auto spectral = [](TSpectralParameters& p) {
    return std::array<double*, 7>{
        &p.Hm0, &p.Tp, &p.T_10, &p.T01, &p.T02, &p.SpectrumWidth4, &p.SpectrumWidth2};
  };
  const auto incFields = spectral(o.SpectralI);
  const auto refFields = spectral(o.SpectralR);
  // The order of the pointer array is the column order: k = 0 reads column 3 into Hm0 and k = 6
  // reads column 9 into SpectrumWidth2. Reordering the array would put values into the wrong
  // fields without any error.
  for (std::size_t k = 0; k < 7; ++k) {
    take(inc, 3 + k, *incFields[k]);
    take(ref, 3 + k, *refFields[k]);
  }
  o.SuccesfullFreqDomain = ok;
}

// Pointers to the statistics in table column order, starting at column 4: entry 0 (Hm) is column
// 4, entry 3 (T_H13) column 7 and entry 21 (Kutosis_beta2) column 25. They point into s, so s must
// outlive the array.
std::array<double*, 22> TimeValues(TWaveStatistics& s) {
  return {&s.Hm,           &s.Tm,           &s.Hs,
          &s.T_H13,        &s.Ts,           &s.Hmax,
          &s.THmax,        &s.H_1_10,       &s.H_1_20,
          &s.H_1_50,       &s.H_1_100,      &s.H_1_250,
          &s.H_1_500,      &s.H_1_1000,     &s.H_10procent,
          &s.H_5procent,   &s.H_2procent,   &s.H_1procent,
          &s.H_0_1procent, &s.GFTimeDomain, &s.Skewness_beta1,
          &s.Kutosis_beta2};
}

// Time-domain values. FirstColumn: the column of NumOfWaves (2 in files above 2.55, whose
// column 1 is "Dir.").
void RebuildTimeValues(TIrr& o, const std::vector<TReflectionTableRow>& rows,
                       const std::string& caption) {
  o.SuccesfullTimeDomain = true;
  const TReflectionTableRow* inc = FindRow(rows, caption, "Incident");
  const TReflectionTableRow* ref = FindRow(rows, caption, "Reflected");
  if (!inc || !ref) {
    o.SuccesfullTimeDomain = false;
    return;
  }
  bool ok = TakeIntCell(inc->SubItems, 2, o.StatisticsI.NumOfWaves);
  // The call stands before "&& ok" on purpose. The other way round, short-circuiting would skip
  // the remaining cells after the first "ERR".
  ok = TakeIntCell(ref->SubItems, 2, o.StatisticsR.NumOfWaves) && ok;
  ok = TakeCell(inc->SubItems, 3, o.ReflectionCoefTimeDomain) && ok;
  const auto incF = TimeValues(o.StatisticsI);
  const auto refF = TimeValues(o.StatisticsR);
  for (std::size_t k = 0; k < incF.size(); ++k) {
    ok = TakeCell(inc->SubItems, 4 + k, *incF[k]) && ok;
    ok = TakeCell(ref->SubItems, 4 + k, *refF[k]) && ok;
  }
  o.SuccesfullTimeDomain = ok;
}

// Every float is exactly representable as a double, so widening the stored single-precision series
// changes no value.
TDynamicVector Widen(const TDynamicVectorSingle& v) { return TDynamicVector(v.begin(), v.end()); }
TDynamicMatrix Widen(const TDynamicMatrixSingle& m) {
  TDynamicMatrix out;
  for (const auto& row : m) out.push_back(Widen(row));
  return out;
}

// Temporary lists of an old read.
struct TOldLists {
  // The names as the file holds them, before any re-basing. The table reader gets them together
  // with the names in use. Only the reader of the later files fills this list.
  TDynamicVectorString StoredNames;
  // An empty extended format is allowed and is then derived from the plain format of the same
  // file.
  TDynamicVectorString Format, ExtendedFormat;
  TDynamicVectorBoolean FirstColumnTime;
  ChannelArrayFiles Channels;
  TDynamicVectorInteger TotalChanNo;
  // These two have no place in the window's inputs. They end up in the irregular result records
  // when the input records are built.
  TDynamicVector CutOffLow, CutOffTop;
};

// Builds one parameter record per file out of the separate lists. It must run after the last
// per-file list, which is the total channel count, has been read, and it does not depend on the
// options.
void RebuildTestParameters(TReflectionProject& P, const TOldLists& L) {
  TReflectionInputs& In = P.Inputs;
  const std::size_t n = static_cast<std::size_t>(In.NoDataFiles);
  In.FilesTestParameters.assign(n, TDataFileTestParameters{});
  for (std::size_t i = 0; i < n; ++i) {
    TDataFileTestParameters& p = In.FilesTestParameters[i];
    // Clearing comes before the first assignment, so whatever a missing list entry does not supply
    // keeps the cleared value.
    ClearDataFileTestParameters(p);
    p.FileName = In.FileNames[i];
    // Lists read from the file replace the pre-sized ones and can have any length, so each is
    // tested separately. A short list is tolerated here, except for the extended formats.
    // BuildOldInputRecords is stricter about many of the same lists.
    if (i < L.TotalChanNo.size()) p.TotalChanNo = L.TotalChanNo[i];
    if (i < L.Channels.size()) CopyChannelArray(L.Channels[i], p.Channel);
    if (i < In.WaterDepth.size()) p.TestSpecPar.WaterDepth = In.WaterDepth[i];
    if (i < L.FirstColumnTime.size()) p.FirstColumnTime = L.FirstColumnTime[i] != 0;
    const std::string format = i < L.Format.size() ? L.Format[i] : std::string();
    if (i < L.Format.size()) p.FormatDataFile = format;
    std::string ext = Entry(L.ExtendedFormat, i, "of extended formats");
    // Without an extended format, "ASCII" stays "ASCII" and any other format gives "Binaer". For
    // example "BinaerGWK16Bit", which files up to 2.5 get for their binary data, becomes "Binaer".
    if (ext.empty()) {
      if (i >= L.Format.size()) Fail("list of data file formats without an entry for every file");
      ext = format == "ASCII" ? "ASCII" : "Binaer";
    }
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

// The input records of an old project: every field from the window's lists and options.
void BuildOldInputRecords(TReflectionProject& P, const TOldLists& L, std::int32_t KVXFormat,
                          double TimeDomainXCoord) {
  // Precondition: all per-file lists and all options are final, since both are copied into the
  // records. The checks made through Entry therefore apply only to projects that show results.
  TReflectionInputs& In = P.Inputs;
  const TReflectionOptions& o = P.Options;
  const std::size_t n = static_cast<std::size_t>(In.NoDataFiles);
  P.InputArray.assign(n, TReflectionAnalysisResultsInputRecord{});
  // Only grows the array. The domain sections may already have put rebuilt results into it, and
  // assigning it anew would lose them.
  if (P.IrregularArray.size() < n) P.IrregularArray.resize(n);
  const std::size_t g = static_cast<std::size_t>(In.NoGauges);
  for (std::size_t i = 0; i < n; ++i) {
    P.IrregularArray[i].CutOffLowBound = Entry(L.CutOffLow, i, "of cut-off frequencies");
    P.IrregularArray[i].CutOffTopBound = Entry(L.CutOffTop, i, "of cut-off frequencies");
    TReflectionAnalysisResultsInputRecord& r = P.InputArray[i];
    r.MarelogResultVersion = 0;
    r.DoBandPassFilt = o.DoBandPassFiltDefault;
    r.DoFreqDomainAnalysis = o.DoFreqDomainAnalysisDefault;
    r.DoTimeDomainAnalysis = o.DoTimeDomainAnalysisDefault;
    // With a single file the name comes from the edit text instead of the list.
    r.FileName = n < 2 ? P.EditDataFiles : In.FileNames[i];
    r.FormatDataFile = Entry(L.Format, i, "of data file formats");
    // The files read here supply no such value, so it is the main window's setting that the caller
    // placed in the project.
    r.KVXFormat = KVXFormat;
    r.HeadLineNo = Entry(In.HeadLineNo, i, "of header lines");
    r.PointsToSkipStart = Entry(In.PointsToSkipStart, i, "of points to skip");
    r.PointsToSkipEnd = Entry(In.PointsToSkipEnd, i, "of points to skip");
    r.EnableDownSampling = o.EnableDownSamplingDefault;
    r.DownSamplingFrequency = o.DownSamplingFrequencyDefault;
    CopyChannelArray(Entry(L.Channels, i, "of channel tables"), r.Channel);
    r.LengthScale = Entry(In.LengthScale, i, "of length scales");
    r.SampleFreq = Entry(In.SampleFreq, i, "of sample frequencies");
    r.WaterDepth = Entry(In.WaterDepth, i, "of water depths");
    r.SeaBedSlope = Entry(In.SeaBedSlope, i, "of seabed slopes");
    r.Density = o.DensityDefault;
    const auto& ch = Entry(In.GaugeChannelNo, i, "of gauge channels");
    const auto& cal = Entry(In.GaugeCalibFunction, i, "of calibration functions");
    const auto& dist = Entry(In.DistanceGauges1N, i, "of gauge distances");
    // The lists can be wider than the gauge count, because the oldest reader always keeps 3
    // channels and 2 distances per file. For 2 gauges this cuts them to 2 channels and 1 distance.
    r.GaugeChannelNo.assign(ch.begin(), ch.begin() + std::min(g, ch.size()));
    r.GaugeCalibFunction.assign(cal.begin(), cal.begin() + std::min(g, cal.size()));
    // g is unsigned, so g - 1 needs at least one gauge. Both readers produce gauge counts of 2 or
    // more.
    r.DistanceGauges1N.assign(dist.begin(), dist.begin() + std::min(g - 1, dist.size()));
    FillReflectionFilterOptions(o, r);
    r.NoGauges = In.NoGauges;
    r.TimeDomainXCoord = TimeDomainXCoord;
    // Fixed for all these versions and not taken from the options, so results of old projects are
    // described as uniformly weighted, without cross modes and linear.
    r.ForceUniformWeights = true;
    r.CrossModeSeparation = false;
    r.NonLinearOptimized = false;
  }
}

// Fills a stored table of files of 3.2 and below: before 2.57 the frequency tables lack eps2,
// before 2.64 the time tables the skewness and kurtosis.
enum class TTableRules { Freq320, Time320 };

// R and C are parameters because the file keeps other items, the reliabilities and the sort state,
// between the table size and its cells. The source must stand at the first cell when this is
// called.
void FillTable320(TOldSectionSource& r, std::int32_t R, std::int32_t C, double v, TTableRules rules,
                  const TOldLists& L, const TDynamicVectorString& files,
                  TStoredReflectionTable& t) {
  TOldTableLayout layout;
  layout.Rows = R;
  layout.Columns = C;
  // Examples: a frequency table of version 2.56 gets column 7 marked and one of 2.6 does not. A
  // time table of 2.6 gets the skewness and kurtosis handling and one of 2.64 does not.
  if (rules == TTableRules::Freq320 && v < 2.57) layout.Eps4Column = 7;
  layout.SkewnessKurtosis = rules == TTableRules::Time320 && v < 2.64;
  // The member pointer tells the shared reader which vector of the row type receives the cells
  // after the caption.
  ReadOldResultTable(r, layout, L.StoredNames, files, t.Columns, t.Rows,
                     &TReflectionTableRow::SubItems);
}

}  // namespace

// Each call on the source takes the next item, so the statements below are the file layout and
// cannot be reordered or dropped. P must arrive as the window was created, with KVXFormat set:
// items that a version lacks keep those values.
void ReadReflectionProject320AndBelow(const std::string& Bytes, std::int32_t Format,
                                      TReflectionProject& P, const std::string& FileName,
                                      const TRebaseFileName& Rebase) {
  // The section source is a reference obtained from this object, which therefore has to live until
  // the last read.
  TOldProjectSource project(Bytes, Format);
  const double v = project.Version();
  TOldSectionSource& r = project.Source();
  TReflectionInputs& In = P.Inputs;
  TOldLists L;
  r.Int();  // H4 Format
  std::string storedProject;
  // The project's own stored name exists from 2.67 on. Without it there is nothing to re-base
  // against, so file names of earlier versions are used as they stand.
  if (v >= 2.67) storedProject = r.Str();

  // F1, F2
  const std::int32_t n = r.Int();
  // The count is refused before any list is sized by it.
  if (n < 0) Fail("file count out of range");
  r.CheckCount(n);
  In.NoDataFiles = n;
  P.ProjectReportRangeEnd = n;
  In.FileNames.clear();
  for (std::int32_t i = 0; i < n; ++i) {
    std::string name = r.Str();
    // Stored before re-basing on purpose: the table reader further down needs both forms of the
    // name.
    L.StoredNames.push_back(name);
    if (v >= 2.67 && Rebase) name = Rebase(storedProject, name);
    In.FileNames.push_back(name);
  }
  (void)FileName;
  SizeReflectionInputs(In, static_cast<std::size_t>(n));
  P.EditDataFiles = r.Str();
  // With one file the edit must show the re-based name and not the text that was saved with the
  // project.
  if (n == 1) P.EditDataFiles = In.FileNames[0];
  P.EditNoHeadlines = r.Str();
  // The file holds a selection index, not the count: 0 means 2 gauges and 98 means 100, which are
  // the limits of the range check.
  const std::int32_t k = r.Int();
  if (k < 0 || k > 98) Fail("number of gauges out of range");
  const std::int32_t gauges = k + 2;
  P.EditNoGauges = IntToStr(gauges);
  // Must precede the edit assignments below, which index into the lists sized here, and follow the
  // sizing by file count, because the per-file gauge arrays take their width from this call.
  SizeGaugeEdits(P, gauges);
  P.CrossModeSeparation = false;
  P.NonLinearOptimized = false;
  const std::size_t ug = static_cast<std::size_t>(gauges);
  // The file always holds three channel texts. All three are read to keep the position, and for 2
  // gauges the third is dropped. With more than 3 gauges the further edits are not filled from the
  // file.
  for (std::size_t c = 0; c < 3; ++c) {
    const std::string t = r.Str();
    if (c < ug) P.EditGaugeChannel[c] = t;
  }
  P.EditSampleFreq = r.Str();
  for (std::size_t c = 0; c < 3; ++c) {
    std::string t = r.Str();
    if (v < 2.78) t = ConvertOldCalibrationText(t);
    if (c < ug) P.EditGaugeCalib[c] = t;
  }
  for (std::size_t c = 0; c < 2; ++c) {
    const std::string t = r.Str();
    // There is one distance fewer than gauges, so 2 gauges keep only the first of the two stored
    // texts.
    if (c + 1 < ug) P.EditGaugeDistance[c] = t;
  }
  P.EditWaterDepth = r.Str();
  P.EditLengthScale = r.Str();
  P.EditPointsToSkipStart = r.Str();
  P.EditPointsToSkipEnd = r.Str();

  // Per-file items
  L.Format = r.Strs();
  L.ExtendedFormat = r.Strs();
  In.HeadLineNo = r.Ints();
  L.FirstColumnTime = r.Bools();
  r.CheckCount(n);
  for (std::int32_t i = 0; i < n; ++i) L.Channels.push_back(r.Channels(v));
  // Puts one stored list, which holds one gauge's values for all files, into column c of a matrix
  // with one row per file. The list is read as the argument of the call, so the position advances
  // even when the gauge does not exist. A shorter list leaves the other rows as they were.
  auto column = [&](auto values, auto& matrix, std::size_t c, std::size_t width) {
    if (values.size() > static_cast<std::size_t>(n))
      Fail("column list with more entries than files");
    // This comes after the length check, so even a list that is going to be dropped must not have
    // more entries than there are files.
    if (c >= width) return;
    for (std::size_t i = 0; i < values.size(); ++i) matrix[i][c] = values[i];
  };
  for (std::size_t c = 0; c < 3; ++c) column(r.Ints(), In.GaugeChannelNo, c, ug);
  In.SampleFreq = r.Reals();
  for (std::size_t c = 0; c < 3; ++c) {
    TDynamicVectorString texts;
    if (v >= 2.78) {
      texts = r.Strs();
    } else {
      // Below 2.78 a calibration is a plain factor. It becomes a function text, so 2.5 turns into
      // "2.5*X".
      for (double f : r.Reals()) texts.push_back(FloatToStrGeneral(f) + "*X");
    }
    column(texts, In.GaugeCalibFunction, c, ug);
  }
  for (std::size_t c = 0; c < 2; ++c) column(r.Reals(), In.DistanceGauges1N, c, ug - 1);
  In.WaterDepth = r.Reals();
  // These files have no seabed slope; every file gets a flat bed.
  In.SeaBedSlope.assign(static_cast<std::size_t>(n), 0.0);
  In.LengthScale = r.Reals();
  In.PointsToSkipStart = r.Ints();
  In.PointsToSkipEnd = r.Ints();
  In.ProjectInfoTitle = r.Strs();
  In.ProjectInfoDrawnBy = r.Strs();
  In.ProjectInfoDate = r.Strs();
  In.ProjectInfoRemarks = r.Strs();
  L.TotalChanNo = r.Ints();
  RebuildTestParameters(P, L);

  // Options
  TReflectionOptions& o = P.Options;
  o.DoBandPassFiltDefault = r.Bool();
  o.DoFreqDomainAnalysisDefault = r.Bool();
  o.DoTimeDomainAnalysisDefault = r.Bool();
  // An item behind a version gate keeps the window's initial value when the file is too old to
  // hold it.
  if (v >= 2.71) {
    o.EnableDownSamplingDefault = r.Bool();
    o.DownSamplingFrequencyDefault = r.Real();
  }
  if (v >= 2.98) o.DensityDefault = r.Real();
  o.ForceUniformWeightsDefault = true;
  // Read and discarded: the item exists from 2.6 on and the option it would set is fixed above.
  // Leaving the read out would shift everything that follows. The other unassigned reads in this
  // part serve the same purpose.
  if (v >= 2.6) r.Bool();
  o.BandpassAllowPointsToBeSkippedDefault = r.Bool();
  o.BandpassOnlyForPeriodCalcDefault = false;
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
  if (v >= 2.77) r.Int();
  r.Int();
  r.Bool();
  r.Real();
  o.FilterConstDefault = r.Int();
  for (int j = 0; j < 3; ++j) r.Bool();
  o.RefCoefTimeDomainWindowSizeDefault = r.Int();
  o.RegularAnalysisOrderDefault = 0;
  o.RegularUOrQ_ZeroDefault = 0;
  o.HilbertFilterLengthDefault = r.Int();
  o.GFWindowSizeDefault = r.Int();
  o.AutomaticDataNoInFFTBlockDefault = r.Bool();
  r.Bool();
  // From 2.68 on a coordinate is stored but no type, so the type is set to 3 to go with it.
  // Earlier files get type 0 and coordinate 0.
  if (v >= 2.68) {
    o.TimeDomainCustomXCoordTypeDefault = 3;
    o.TimeDomainCustomXCoordDefault = r.Real();
    r.Bool();
  } else {
    o.TimeDomainCustomXCoordTypeDefault = 0;
    o.TimeDomainCustomXCoordDefault = 0.0;
  }
  o.AutomaticHilbertFilterLengthDefault = r.Bool();
  o.AutomaticGFWindowSizeDefault = r.Bool();
  o.AutomaticRefCoefTimeDomainWindowSizeDefault = r.Bool();
  o.AutomaticFilterConstDefault = r.Bool();

  // X1 to X10
  L.CutOffLow = r.Reals();
  L.CutOffTop = r.Reals();
  // These lists stand before the result sections but belong to the result records, so they are
  // held in locals until the records are filled. The lists read without a name in between are
  // discarded.
  const TDynamicVectorInteger subSeries = r.Ints();
  for (int j = 0; j < 3; ++j) r.Bools();
  const TDynamicVectorInteger blocks = r.Ints();
  r.Ints();
  const TDynamicVectorInteger filterConst = r.Ints();
  const TDynamicVectorInteger refCoefWindow = r.Ints();
  const TDynamicVectorInteger hilbert = r.Ints();
  const TDynamicVectorInteger gfWindow = r.Ints();

  TReflectionDisplayState& d = P.Display;
  // Set even if neither section below is present, so for these files the window never builds its
  // tables from the records.
  P.HasStoredTables = true;
  auto& irr = P.IrregularArray;
  const std::size_t un = static_cast<std::size_t>(n);
  // Frequency domain
  d.FreqShown = r.Bool();
  // Below 2.61 the section exists whenever the analysis is switched on; from 2.61 on it must also
  // have been shown. For a 2.7 file with the analysis on but nothing shown, the next item is
  // already the time-domain flag.
  if (o.DoFreqDomainAnalysisDefault && (v < 2.61 || d.FreqShown)) {
    d.FreqPage = r.Int();
    P.StoredFreqFiles = r.Names();
    d.FreqFile = r.Int();
    // Only five flags are stored. They go to entries 0, 1, 2, 4 and 5, and entry 3, the cross
    // modes, is switched off because these files have none.
    const std::size_t map[] = {0, 1, 2, 4, 5};
    for (std::size_t j : map) d.FreqSeriesActive[j] = r.Bool();
    d.FreqSeriesActive[3] = false;
    d.TargetPoints = r.Points();
    // Each declarator is completed before the next one starts, so R is certainly read before C.
    // Moving the two reads into the arguments of one call would lose that order.
    const std::int32_t R = r.Int(), C = r.Int();
    const TDynamicVectorInteger reliability = r.Ints();
    if (irr.size() < un) irr.resize(un);
    d.FreqSortColumn = r.Int();
    d.FreqSortAscDesc = r.Int();
    FillTable320(r, R, C, v, TTableRules::Freq320, L, In.FileNames, P.FreqVisible);
    // The second table is the one the numeric values are rebuilt from; the first is only kept for
    // display.
    const std::int32_t R2 = r.Int(), C2 = r.Int();
    FillTable320(r, R2, C2, v, TTableRules::Freq320, L, In.FileNames, P.FreqTemp);
    d.HideCaptions[0] = r.Str();
    d.HideCaptions[1] = r.Str();
    const TDynamicMatrixSingle incident = r.SingleMatrix(), reflected = r.SingleMatrix(),
                               error = r.SingleMatrix();
    // Runs once the whole section has been read, because each record combines a table row with
    // entries of several lists. A list that is too short for some file ends the read here.
    for (std::size_t i = 0; i < un; ++i) {
      TIrr& rec = irr[i];
      RebuildFrequencyValues(rec, P.FreqTemp.Rows, In.FileNames[i]);
      rec.ReliabillityFreqDomain = Entry(reliability, i, "of reliabilities");
      rec.SubSeriesNo = Entry(subSeries, i, "of sub-series counts");
      rec.DataNoInFFTBlock = Entry(blocks, i, "of block lengths");
      rec.IncidentArray = Widen(Entry(incident, i, "of spectra"));
      rec.ReflectedArray = Widen(Entry(reflected, i, "of spectra"));
      // The error spectrum is kept from 3 gauges on. With 2 gauges the stored matrix has been read
      // but does not need an entry per file.
      if (In.NoGauges >= 3) rec.ErrorArray = Widen(Entry(error, i, "of spectra"));
    }
  }
  // Time domain
  d.TimeShown = r.Bool();
  // Same presence rule as for the frequency section, including the change at 2.61.
  if (o.DoTimeDomainAnalysisDefault && (v < 2.61 || d.TimeShown)) {
    d.TimePage = r.Int();
    P.StoredTimeFiles = r.Names();
    d.TimeFile = r.Int();
    d.TimeGraphType = r.Int();
    // Below 2.65 the axis keeps its initial value, and the range check that follows covers that
    // value too.
    if (v >= 2.65) d.TimeXAxis = r.Int();
    if (d.TimeGraphType < 0 || d.TimeGraphType > 3 || d.TimeXAxis < 0 || d.TimeXAxis > 1)
      Fail("graph type out of range");
    if (v >= 2.57) {
      d.AutomaticGridSize = r.Bool();
      d.PeriodInc = r.Str();
      d.HeightInc = r.Str();
    }
    auto& a = d.TimeSeriesActive;
    a[0] = r.Bool();
    a[1] = r.Bool();
    a[2] = r.Bool();
    a[3] = false;
    a[4] = r.Bool();
    a[5] = r.Bool();
    a[6] = r.Bool();
    // Two distribution curves were added later, at 2.57 and 2.6. For older files entries 7 and 8
    // keep their initial state, as entry 10 does for all files read here.
    if (v >= 2.57) a[7] = r.Bool();
    if (v >= 2.6) a[8] = r.Bool();
    a[9] = r.Bool();
    for (int j = 0; j < 3; ++j) r.Bool();
    if (v >= 2.57) d.GlukhovskiyTitle = r.Str();
    if (v >= 2.6) d.BattjesTitle = r.Str();
    if (v >= 2.57) d.GlukhovskiyPoints = r.Points();
    if (v >= 2.6) d.BattjesPoints = r.Points();
    const std::int32_t R = r.Int(), C = r.Int();
    const TDynamicVectorInteger reliability = r.Ints();
    if (irr.size() < un) irr.resize(un);
    d.TimeSortColumn = r.Int();
    d.TimeSortAscDesc = r.Int();
    FillTable320(r, R, C, v, TTableRules::Time320, L, In.FileNames, P.TimeVisible);
    const std::int32_t R2 = r.Int(), C2 = r.Int();
    FillTable320(r, R2, C2, v, TTableRules::Time320, L, In.FileNames, P.TimeTemp);
    d.HideCaptions[2] = r.Str();
    d.HideCaptions[3] = r.Str();
    const TDynamicMatrixSingle eta = r.SingleMatrix(), etai = r.SingleMatrix(),
                               coef = r.SingleMatrix();
    // The outer index is the file, so each file gets its own matrix with one row per stored entry.
    const TDynamic3DMatrixSingle dist = r.Single3D();
    const TDynamicMatrixSingle gf = r.SingleMatrix();
    for (std::size_t i = 0; i < un; ++i) {
      TIrr& rec = irr[i];
      RebuildTimeValues(rec, P.TimeTemp.Rows, In.FileNames[i]);
      rec.ReliabillityTimeDomain = Entry(reliability, i, "of reliabilities");
      rec.FilterConst = Entry(filterConst, i, "of filter constants");
      rec.GFWindowSize = Entry(gfWindow, i, "of window sizes");
      rec.HilbertFilterLength = Entry(hilbert, i, "of filter lengths");
      rec.RefCoefTimeDomainWindowSize = Entry(refCoefWindow, i, "of window sizes");
      rec.ArrayWaveDistribution = Widen(Entry(dist, i, "of wave distributions"));
      rec.GFArray = Entry(gf, i, "of groupiness series");
      rec.EtaArray = Entry(eta, i, "of elevation series");
      rec.EtaiArray = Entry(etai, i, "of elevation series");
      rec.ReflectionCoefArray = Entry(coef, i, "of coefficient series");
    }
  }
  // Left to the end because it uses the options, the lists and the result array that the sections
  // above may have filled. Without shown results no input records are made.
  if (ResultsShown(P)) BuildOldInputRecords(P, L, P.KVXFormat, o.TimeDomainCustomXCoordDefault);
}

// ---- version 2.55 and below -------------------------------------------------------------------

namespace {

// Single matrix: rows, then per row its element count and elements (below 2.54 each element
// preceded by a skipped line).
TDynamicMatrixSingle OldSingleMatrix(TOldTextLines& t, double v) {
  // Every row carries its own count, so rows may differ in length, as series of different files
  // do.
  TDynamicMatrixSingle m(static_cast<std::size_t>(t.Count()));
  for (auto& row : m) {
    row.resize(static_cast<std::size_t>(t.Count()));
    for (float& x : row) {
      if (v < 2.54) t.Skip();
      x = static_cast<float>(t.Real());
    }
  }
  return m;
}

// Steps over a block that is not restored: a group count, then for each group a count m and m
// pairs of lines. For m = 3 it passes 6 lines.
void OldPairBlock(TOldTextLines& t) {
  const std::int32_t n = t.Count();
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t m = t.Count();
    // The doubled count is formed in 64 bits, since a damaged count such as 1500000000 would
    // overflow a 32-bit product before it could be refused.
    t.CheckCount(2 * static_cast<std::int64_t>(m));
    t.Skip(2 * m);
  }
}

// Table block under the frequency or time rules.
void OldTableBlock(TOldTextLines& t, double v, bool freq, bool visible,
                   const TDynamicVectorString& files, TStoredReflectionTable& table) {
  const std::int32_t R = t.Int(), C = t.Int();
  if (R < 0 || C < 1) Fail("table size out of range");
  // One header line of C captions and R rows of C cells, one cell per text line: R = 4 and C = 8
  // need 40 lines.
  t.CheckCount(static_cast<std::int64_t>(R + 1) * C);
  table.Columns.clear();
  table.Rows.clear();
  // Marks the place where files below 2.55 lack a column. The index differs because tables below
  // 2.51 also have no "Dir." column: 6 there and 7 later are the same place once that caption has
  // been inserted.
  auto isTH13 = [&](std::int32_t c) {
    return v < 2.55 && ((c == 6 && v < 2.51) || (c == 7 && v >= 2.51));
  };
  for (std::int32_t c = 0; c < C; ++c) {
    const std::string cell = t.Line();
    if (freq) {
      if (c == 1 && v < 2.51) table.Columns.push_back("Dir.");
      // The stored caption 7 is replaced by the eps4 text, and eps2 follows it, either ahead of
      // caption 8 or, when C is 8, at once because no column 8 comes. For C = 8 from 2.51 on,
      // captions 0 to 6 plus these two give 9 columns.
      if (c == 7) table.Columns.push_back("eps4 (Broadness Factor)");
      if (c == 8 || (C == 8 && c == 7)) table.Columns.push_back("eps2 (Narrowness Par.)");
      if (c != 7) table.Columns.push_back(cell);
    } else {
      if (isTH13(c)) table.Columns.push_back("T_H1/3");
      if (c == 1 && v < 2.51) table.Columns.push_back("Dir.");
      table.Columns.push_back(cell);
      if (c == (visible ? C - 1 : C - 2)) {
        table.Columns.push_back(
            "Skewness (\xC3\x9F"
            "1)");
        table.Columns.push_back(
            "Kurtosis (\xC3\x9F"
            "2)");
      }
    }
  }
  for (std::int32_t r = 0; r < R; ++r) {
    TReflectionTableRow row;
    for (std::int32_t c = 0; c < C; ++c) {
      const std::string cell = t.Line();
      if (c == 0) {
        if (v >= 2.51) {
          row.Caption = cell;
        } else {
          // Below 2.51 the first cell joins name and direction. "wave1.dat - Incident" splits into
          // "wave1.dat" and "Incident"; substr(3) removes the " - " in front of the direction.
          std::string kind;
          std::string name;
          for (const char* suffix : {" - Incident", " - Reflected"}) {
            const std::string s(suffix);
            if (cell.size() >= s.size() && cell.compare(cell.size() - s.size(), s.size(), s) == 0) {
              name = cell.substr(0, cell.size() - s.size());
              kind = s.substr(3);
            }
          }
          // The cell has only the name part, so the list is searched by that part and the first
          // match supplies the full name. FindRow later compares captions with the full names, and
          // the direction goes to sub-item 0, where it looks for it.
          std::size_t k = 0;
          while (k < files.size() && ReflectionFileNamePart(files[k]) != name) ++k;
          if (kind.empty() || k >= files.size())
            Fail("table row of a file that is not in the list");
          row.Caption = files[k];
          row.SubItems.push_back(kind);
        }
        continue;
      }
      if (freq) {
        if (c == 8) row.SubItems.push_back("??");
        row.SubItems.push_back(cell);
        if (C == 8 && c == 7) row.SubItems.push_back("??");
      } else {
        row.SubItems.push_back(cell);
        if (isTH13(c)) row.SubItems.push_back("0");
        // Fillers for skewness and kurtosis, which these files do not have.
        if (c == C - 1) {
          row.SubItems.push_back("??");
          row.SubItems.push_back("??");
        }
      }
    }
    table.Rows.push_back(std::move(row));
  }
}

}  // namespace

// The layout has no markers, only a sequence of lines, so each version gate below decides how many
// lines are taken. One wrong gate would misread everything after it.
void ReadReflectionProject255AndBelow(const std::string& Bytes, TReflectionProject& P,
                                      const std::string& FileName) {
  (void)FileName;
  TOldTextLines t(Bytes);
  TReflectionInputs& In = P.Inputs;
  TOldLists L;
  t.Skip();
  const std::string versionLine = t.Line();
  // The number starts at the tenth character. The length is tested first because substr(9) throws
  // std::out_of_range on a line shorter than 9 characters, which would not be reported as a format
  // error.
  const auto version = TryStrToFloat(versionLine.size() > 9 ? versionLine.substr(9) : "");
  if (!version) Fail("version line");
  const double v = *version;
  t.Skip();
  std::string format0;
  // Up to 2.5 one line gives the data format for the whole project; it is copied to every file
  // further down.
  if (v <= 2.5) format0 = t.Line() == "0" ? "ASCII" : "BinaerGWK16Bit";
  const std::int32_t n = t.Int();
  if (n < 0) Fail("file count out of range");
  t.CheckCount(n);
  const std::size_t un = static_cast<std::size_t>(n);
  In.NoDataFiles = n;
  P.ProjectReportRangeEnd = n;
  In.FileNames.clear();
  P.StoredFreqFiles.clear();
  P.StoredTimeFiles.clear();
  for (std::int32_t i = 0; i < n; ++i) {
    const std::string name = t.Line();
    In.FileNames.push_back(name);
    // These files hold no selector items, so they are made from the name parts of the file list.
    P.StoredFreqFiles.push_back(ReflectionFileNamePart(name));
    P.StoredTimeFiles.push_back(ReflectionFileNamePart(name));
  }
  P.EditDataFiles = t.Line();
  P.EditNoHeadlines = t.Line();
  // The line is a choice and not a count: 0 means 2 gauges, anything else 3.
  const std::int32_t gauges = t.Int() == 0 ? 2 : 3;
  P.CrossModeSeparation = false;
  P.NonLinearOptimized = false;
  P.EditNoGauges = IntToStr(gauges);
  SizeGaugeEdits(P, gauges);
  const std::size_t ug = static_cast<std::size_t>(gauges);
  for (std::size_t c = 0; c < 3; ++c) {
    const std::string s = t.Line();
    if (c < ug) P.EditGaugeChannel[c] = s;
  }
  P.EditSampleFreq = t.Line();
  for (std::size_t c = 0; c < 3; ++c) {
    const std::string s = ConvertOldCalibrationText(t.Line());
    if (c < ug) P.EditGaugeCalib[c] = s;
  }
  for (std::size_t c = 0; c < 2; ++c) {
    const std::string s = t.Line();
    if (c + 1 < ug) P.EditGaugeDistance[c] = s;
  }
  P.EditWaterDepth = t.Line();
  P.EditLengthScale = t.Line();
  P.EditPointsToSkipStart = v >= 2.5 ? t.Line() : "0";
  P.EditPointsToSkipEnd = v >= 2.5 ? t.Line() : "0";

  // Part 2: per-file lists (gauge matrices always 3 and 2 wide here)
  SizeReflectionInputs(In, un);
  // Full width even for 2 gauges, so the loops below can store all three channel columns and both
  // distance columns without a test. This has to come after both sizing calls, which would
  // otherwise set the width again.
  In.GaugeChannelNo.assign(un, TDynamicVectorInteger(3, 0));
  In.GaugeCalibFunction.assign(un, TDynamicVectorString(3));
  In.DistanceGauges1N.assign(un, TDynamicVector(2, 0.0));
  if (v >= 2.51) {
    for (std::size_t i = 0; i < un; ++i) L.Format.push_back(t.Line());
    for (std::size_t i = 0; i < un; ++i) L.ExtendedFormat.push_back(t.Line());
  } else {
    L.Format.assign(un, format0);
    L.ExtendedFormat.assign(un, std::string());
  }
  L.FirstColumnTime.assign(un, 0);
  // Header line counts are present for ASCII data or from 2.51 on. Below 2.51 all files share one
  // format, so looking at the first is enough, and n > 0 protects that access. A 2.5 project with
  // ASCII data has the time-column flags as well; one with binary data has neither list.
  if (n > 0 && (L.Format[0] == "ASCII" || v >= 2.51)) {
    for (auto& h : In.HeadLineNo) h = t.Int();
    if (v >= 2.5)
      for (auto& b : L.FirstColumnTime) b = t.Bool() ? 1 : 0;
  }
  L.Channels.assign(un, ChannelArray{});
  if (v >= 2.5) {
    // The counts of all files come first and the channel records follow file by file, so the
    // counts have to be kept.
    std::vector<std::int32_t> counts(un);
    for (auto& c : counts) {
      c = t.Int();
      if (c < 0 || c > kMaxDataFileChannels) Fail("channel count out of range");
      // A channel takes 7 lines, one for each read in the loop below: 4 channels need 28 lines.
      t.CheckCount(7 * static_cast<std::int64_t>(c));
    }
    for (std::size_t i = 0; i < un; ++i) {
      for (std::int32_t c = 0; c < counts[i]; ++c) {
        ChannelRecord ch;
        ch.ChannelNo = t.Int();
        ch.ChannelName = t.Line();
        ch.Range = t.Int();
        ch.CalibFunction = FloatToStrGeneral(t.Real()) + "*X";
        ch.ZeroVolt = t.Real();
        ch.XCoord = t.Real();
        ch.YCoord = t.Real();
        // The voltage range is not stored in these files, so each channel gets the same fixed
        // value.
        ch.RangeVolt = 10.0;
        L.Channels[i].push_back(std::move(ch));
      }
    }
  }
  // The values lie gauge by gauge, not file by file. With 2 files the lines are gauge 1 of file 1,
  // gauge 1 of file 2, gauge 2 of file 1 and so on, which is why the gauge loop is the outer one.
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t i = 0; i < un; ++i) In.GaugeChannelNo[i][c] = t.Int();
  for (auto& f : In.SampleFreq) f = t.Real();
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t i = 0; i < un; ++i)
      In.GaugeCalibFunction[i][c] = FloatToStrGeneral(t.Real()) + "*X";
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t i = 0; i < un; ++i) In.DistanceGauges1N[i][c] = t.Real();
  for (auto& d : In.WaterDepth) d = t.Real();
  In.SeaBedSlope.assign(un, 0.0);
  for (auto& d : In.LengthScale) d = t.Real();
  if (v >= 2.5) {
    for (auto& p : In.PointsToSkipStart) p = t.Int();
    for (auto& p : In.PointsToSkipEnd) p = t.Int();
  }
  // Each list is complete before the next begins: the titles of all files, then the next text for
  // all files.
  for (auto* list :
       {&In.ProjectInfoTitle, &In.ProjectInfoDrawnBy, &In.ProjectInfoDate, &In.ProjectInfoRemarks})
    for (auto& s : *list) s = t.Line();
  L.CutOffLow.resize(un);
  L.CutOffTop.resize(un);
  for (auto& d : L.CutOffLow) d = t.Real();
  for (auto& d : L.CutOffTop) d = t.Real();
  L.TotalChanNo.resize(un);
  for (auto& c : L.TotalChanNo) c = t.Int();
  TDynamicVectorInteger subSeries(un, 0);
  if (v >= 2.5)
    for (auto& s : subSeries) s = t.Int();
  RebuildTestParameters(P, L);

  // Part 3: options
  TReflectionOptions& o = P.Options;
  o.DoBandPassFiltDefault = t.Bool();
  o.DoFreqDomainAnalysisDefault = t.Bool();
  o.DoTimeDomainAnalysisDefault = t.Bool();
  o.DoHighPassFiltfpDependentDefault = t.Bool();
  o.DoHighPassFiltfpIndependentDefault = t.Bool();
  o.DoLowPassFiltfpDependentDefault = t.Bool();
  o.DoLowPassFiltfpIndependentDefault = t.Bool();
  o.HighPassFiltfpIndependentScaleDefault = t.Int();
  o.LowPassFiltfpIndependentScaleDefault = t.Int();
  o.CutOffLowBoundLimitFactorDefault = t.Real();
  o.CutOffLowBoundLimitDefault = t.Real();
  o.CutOffTopBoundLimitFactorDefault = t.Real();
  o.CutOffTopBoundLimitDefault = t.Real();
  o.DataNoInFFTBlockDefault = t.Int();
  o.TaperWidthDefault = t.Real();
  o.OverlapDefault = t.Real();
  t.Skip(3);
  o.FilterConstDefault = t.Int();
  o.TimeDomainCustomXCoordTypeDefault = 0;
  o.TimeDomainCustomXCoordDefault = 0.0;
  t.Skip(3);
  // Three lines per file that have no place in the project. The product is checked in 64 bits
  // before the skip.
  if (v >= 2.52) {
    t.CheckCount(3 * static_cast<std::int64_t>(n));
    t.Skip(3 * n);
  }
  o.RefCoefTimeDomainWindowSizeDefault = t.Int();
  o.HilbertFilterLengthDefault = t.Int();
  o.GFWindowSizeDefault = t.Int();
  if (v >= 2.51) {
    o.AutomaticDataNoInFFTBlockDefault = t.Bool();
    t.Skip();
    o.AutomaticHilbertFilterLengthDefault = t.Bool();
    o.AutomaticGFWindowSizeDefault = t.Bool();
    o.AutomaticRefCoefTimeDomainWindowSizeDefault = t.Bool();
    o.AutomaticFilterConstDefault = t.Bool();
  }
  std::array<TDynamicVectorInteger, 6> windows;
  // Lists 0 and 2 to 5 are block lengths, filter constants, coefficient windows, Hilbert lengths
  // and groupiness windows. List 1 is read only to keep the position. A stored list has its own
  // count, which is compared with the file count only when a result record asks for its entry.
  if (v >= 2.53) {
    for (auto& list : windows) {
      const std::int32_t count = t.Int();
      if (count < 0) Fail("count out of range");
      t.CheckCount(count);
      list.resize(static_cast<std::size_t>(count));
      for (auto& x : list) x = t.Int();
    }
  } else {
    // Before 2.53 one setting applied to all files, so each file gets the project-wide option.
    // This works only because those options have been read by now.
    windows[0].assign(un, o.DataNoInFFTBlockDefault);
    windows[2].assign(un, o.FilterConstDefault);
    windows[3].assign(un, o.RefCoefTimeDomainWindowSizeDefault);
    windows[4].assign(un, o.HilbertFilterLengthDefault);
    windows[5].assign(un, o.GFWindowSizeDefault);
  }
  o.RegularAnalysisOrderDefault = 0;
  o.RegularUOrQ_ZeroDefault = 0;

  TReflectionDisplayState& d = P.Display;
  P.HasStoredTables = true;
  auto& irr = P.IrregularArray;
  // Part 4: frequency domain
  d.FreqShown = t.Bool();
  // Here the section depends on the analysis option alone, whether or not its results were shown.
  if (o.DoFreqDomainAnalysisDefault) {
    TDynamicVectorInteger reliability(un, 0);
    if (v >= 2.51)
      for (auto& r : reliability) r = t.Int();
    if (irr.size() < un) irr.resize(un);
    d.FreqPage = t.Int() == 1 ? 1 : 2;
    d.FreqFile = t.Int();
    // Four extra lines stand here below 2.54; the time-domain section has the same gap.
    if (v < 2.54) t.Skip(4);
    d.FreqSeriesActive[0] = t.Bool();
    d.FreqSeriesActive[1] = t.Bool();
    d.FreqSeriesActive[2] = t.Bool();
    d.FreqSeriesActive[3] = false;
    d.FreqSeriesActive[4] = t.Bool();
    d.FreqSeriesActive[5] = t.Bool();
    const std::int32_t points = t.Int();
    if (points < 0) Fail("point count out of range");
    t.CheckCount(2 * static_cast<std::int64_t>(points));
    d.TargetPoints.clear();
    for (std::int32_t k = 0; k < points; ++k) {
      const float x = static_cast<float>(t.Real());
      const float y = static_cast<float>(t.Real());
      d.TargetPoints.emplace_back(x, y);
    }
    OldTableBlock(t, v, true, true, In.FileNames, P.FreqVisible);
    OldTableBlock(t, v, true, false, In.FileNames, P.FreqTemp);
    d.HideCaptions[0] = t.Line();
    d.HideCaptions[1] = t.Line();
    const TDynamicMatrixSingle incident = OldSingleMatrix(t, v), reflected = OldSingleMatrix(t, v),
                               error = OldSingleMatrix(t, v);
    for (std::size_t i = 0; i < un; ++i) {
      TIrr& rec = irr[i];
      // The old tables have no "Dir." shift: sub-item 1 is the coefficient, as in later files.
      RebuildFrequencyValues(rec, P.FreqTemp.Rows, In.FileNames[i]);
      rec.ReliabillityFreqDomain = reliability[i];
      rec.SubSeriesNo = subSeries[i];
      rec.DataNoInFFTBlock = Entry(windows[0], i, "of block lengths");
      rec.IncidentArray = Widen(Entry(incident, i, "of spectra"));
      rec.ReflectedArray = Widen(Entry(reflected, i, "of spectra"));
      if (In.NoGauges >= 3) rec.ErrorArray = Widen(Entry(error, i, "of spectra"));
    }
  }
  // Part 5: time domain
  d.TimeShown = t.Bool();
  if (o.DoTimeDomainAnalysisDefault) {
    TDynamicVectorInteger reliability(un, 0);
    if (v >= 2.51)
      for (auto& r : reliability) r = t.Int();
    if (irr.size() < un) irr.resize(un);
    // The page numbering differs from the frequency section: 3 is the graph page here, and any
    // other number gives the table page.
    d.TimePage = t.Int() == 3 ? 1 : 2;
    d.TimeFile = t.Int();
    d.TimeGraphType = t.Int();
    if (d.TimeGraphType < 0 || d.TimeGraphType > 3) Fail("graph type out of range");
    if (v < 2.54) t.Skip(4);
    auto& a = d.TimeSeriesActive;
    a[0] = t.Bool();
    a[1] = t.Bool();
    a[2] = t.Bool();
    a[3] = false;
    a[4] = t.Bool();
    a[5] = t.Bool();
    a[6] = t.Bool();
    a[9] = t.Bool();
    t.Skip(3);
    OldTableBlock(t, v, false, true, In.FileNames, P.TimeVisible);
    OldTableBlock(t, v, false, false, In.FileNames, P.TimeTemp);
    d.HideCaptions[2] = t.Line();
    d.HideCaptions[3] = t.Line();
    const TDynamicMatrixSingle eta = OldSingleMatrix(t, v), etai = OldSingleMatrix(t, v);
    // Below 2.54 a block of pairs lies between the elevation series and the coefficients, and
    // another one before the groupiness series. Both must be passed over for the matrices to line
    // up.
    if (v < 2.54) OldPairBlock(t);
    const TDynamicMatrixSingle coef = OldSingleMatrix(t, v);
    // Distribution block
    const std::int32_t F = t.Count();
    std::vector<TDynamicMatrix> dist(static_cast<std::size_t>(F));
    for (auto& m : dist) {
      const std::int32_t R = t.Count();
      m.assign(static_cast<std::size_t>(R), TDynamicVector(2, 0.0));
      for (auto& row : m) {
        if (v >= 2.54) {
          // Going through float gives these values the same single precision as the distributions
          // of later files.
          row[0] = static_cast<float>(t.Real());
          row[1] = static_cast<float>(t.Real());
        } else {
          t.Real();  // heights without periods: not restored
          t.Skip();
        }
      }
      // The lines had to be consumed, but the rows would hold nothing but zeros. The record
      // therefore gets an empty distribution instead of one that looks like data.
      if (v < 2.54) m.clear();
    }
    if (v < 2.54) OldPairBlock(t);
    const TDynamicMatrixSingle gf = OldSingleMatrix(t, v);
    for (std::size_t i = 0; i < un; ++i) {
      TIrr& rec = irr[i];
      RebuildTimeValues(rec, P.TimeTemp.Rows, In.FileNames[i]);
      rec.ReliabillityTimeDomain = reliability[i];
      rec.FilterConst = Entry(windows[2], i, "of filter constants");
      rec.RefCoefTimeDomainWindowSize = Entry(windows[3], i, "of window sizes");
      rec.HilbertFilterLength = Entry(windows[4], i, "of filter lengths");
      rec.GFWindowSize = Entry(windows[5], i, "of window sizes");
      rec.ArrayWaveDistribution = Entry(dist, i, "of wave distributions");
      rec.GFArray = Entry(gf, i, "of groupiness series");
      rec.EtaArray = Entry(eta, i, "of elevation series");
      rec.EtaiArray = Entry(etai, i, "of elevation series");
      rec.ReflectionCoefArray = Entry(coef, i, "of coefficient series");
    }
  }
  // Without an analysis neither section was read, so there would be nothing behind the shown
  // results.
  if (ResultsShown(P) && !o.DoFreqDomainAnalysisDefault && !o.DoTimeDomainAnalysisDefault)
    Fail("results shown without an analysis");
  // Part 6
  o.BandpassAllowPointsToBeSkippedDefault = t.Bool();
  o.BandpassOnlyForPeriodCalcDefault = false;
  // Below 2.54 the two choices are not stored and get the fixed values 1 and 0.
  o.HighpassMinMaxDefault = v >= 2.54 ? t.Int() : 1;
  o.LowpassMinMaxDefault = v >= 2.54 ? t.Int() : 0;
  // This is the last step because the filter options set just above are copied into the records.
  // The coordinate is 0, in line with the type 0 set for all these files.
  if (ResultsShown(P)) BuildOldInputRecords(P, L, P.KVXFormat, 0.0);
}
