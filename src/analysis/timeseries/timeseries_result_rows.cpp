/*
 * Fills the result tables of a time series run as text, together with their file selectors and
 * error lines, all held in the run model. ClearListViewsAndAddDefaultColumns sets the headers for
 * the chosen data and wave type, a Prepare function then appends rows with a caption and leading
 * cells, and an Update function later appends the results to those rows. Rows are found by
 * position, worked out from the file number and channel index, so the order of preparation
 * matters. Headers and cells are matched by order alone: changing a column list means changing the
 * writer that fills it. Redrawing and selection are only requested here, through flags.
 */
#include "analysis/timeseries/timeseries_result_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analysis/timeseries/timeseries_jobs.h"
#include "presentation/channel_hints.h"
#include "types/number_text.h"
#include "types/wave_statistics.h"

// Formats a value with at most four significant digits, without trailing zeros after the point.
// FloatToStrScientific does the rounding, and the text is then rebuilt from its digits and
// exponent. Because the exponent is read after rounding, 9999.6 becomes 1.000e4 and is shown as
// "1E4", not as "10000".
std::string ResultCellText(double Value) {
  // Non-finite values leave first, since their text would have no mantissa and exponent to take
  // apart below.
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  // Catches negative zero as well, which compares equal to 0.0, so no "-0" can appear.
  if (Value == 0.0) return "0";
  // Correctly rounded to 4 significant digits: d.ddde<exp>.
  std::string s = FloatToStrScientific(Value, 3);
  const bool negative = s[0] == '-';
  // The sign is put back at the end. Removing it here keeps the first digit at index 0 and the
  // decimal point at index 1, which the substr calls below depend on.
  if (negative) s.erase(0, 1);
  const auto epos = s.find('e');
  // atoi accepts a leading plus sign and leading zeros, so an exponent written as +03 is read as
  // 3.
  const int exponent = std::atoi(s.c_str() + epos + 1);
  // Joins the digit before the point with those after it: for 1.235e4, epos is 5 and the second
  // part takes three characters from index 2, giving "1235".
  std::string digits = s.substr(0, 1) + s.substr(2, epos - 2);  // four digits
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  // Plain notation covers rounded magnitudes from 0.0001 up to 9999; outside that range the E form
  // is used.
  if (exponent >= -4 && exponent <= 3) {
    if (exponent >= 0) {
      // Digits needed before the point. 1500 was trimmed to "15" and has exponent 3, so it is
      // padded back to "1500"; 12.5 has digits "125" and exponent 1, so it splits into "12" and
      // ".5".
      const std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
      while (digits.size() < intLen) digits += '0';
      out = digits.substr(0, intLen);
      if (digits.size() > intLen) out += "." + digits.substr(intLen);
    } else {
      // Zeros between the point and the first significant digit: 0.0123 has exponent -2, so one
      // zero goes before "123".
      out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
  } else {
    // Here 12346 becomes "1.235E4", and 1000000, trimmed to the single digit "1", becomes "1E6"
    // without a point.
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + IntToStr(exponent);
  }
  return negative ? "-" + out : out;
}

// Counts are written in full; ResultCellText would round a count of 12346 to "1.235E4".
std::string ResultCountText(std::int64_t Value) { return IntToStr(Value); }

namespace {

using TCols = std::vector<std::string>;

// The two vectors must be different objects, since insert must not be given iterators into the
// vector it is growing.
template <class T>
void Append(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// The first header belongs to the row's Caption, the others to its Cells. AddChannelRows fills the
// channel number and description, while the water depth is known only after the analysis and comes
// from the irregular writer.
TCols ElevationLeading(const TTimeSeriesRunModel& m) {
  TCols c{"File", "Ch."};
  if (m.Options.ShowChDescrpInListViews) c.push_back("Ch. Descr.");
  if (m.Choices.DataType == kDataTypeElevationFromPressure) c.push_back("Water Depth");
  return c;
}
// Leading headers for tables with one row per channel of force or run-up data. They must agree
// with the cells AddChannelRows writes, including the optional description.
TCols LoadLeading(const TTimeSeriesRunModel& m) {
  TCols c{"File name", "Ch."};
  if (m.Options.ShowChDescrpInListViews) c.push_back("Ch. Descr.");
  return c;
}

// The irregular writer lists its values in this order. "Wave power" has to stay last, because that
// writer blanks it by its position just before the comment cell.
const TCols kIrregularSpectral{
    "Hm0",       "Tp", "T-1,0", "T0,1", "T0,2", "eps4 (Broadness Factor)", "eps2 (Narrowness Par.)",
    "Wave power"};
// One count followed by 25 values, in the order of WaveStatisticValues. The irregular and
// bichromatic time-domain tables share this list, so a new column affects both.
const TCols kWaveStatistics{"No. waves",
                            "Hm",
                            "Tm",
                            "Hs",
                            "T_H1/3",
                            "T1/3",
                            "Hmax",
                            "THmax",
                            "H_1/10",
                            "H_1/20",
                            "H_1/50",
                            "H_1/100",
                            "H_1/250",
                            "H_1/500",
                            "H_1/1000",
                            "H_10%",
                            "H_5%",
                            "H_2%",
                            "H_1%",
                            "H_0.1%",
                            "GF",
                            "Skewness (b1)",
                            "Kurtosis (b2)",
                            "Atiltness (b3)",
                            "Min. Eta",
                            "Max. Eta"};
// One count, then seven run-up and seven run-down values, in the order of the value list in the
// run-up writer.
const TCols kRunUp{"No. Run-Up/Run-Down",
                   "Ru Average",
                   "Ru Max",
                   "Ru 1%",
                   "Ru 2%",
                   "Ru 10%",
                   "Ru 50%",
                   "Ru sign.",
                   "Rd Average",
                   "Rd Max",
                   "Rd 1%",
                   "Rd 2%",
                   "Rd 10%",
                   "Rd 50%",
                   "Rd sign."};

// Force (letter F, word Force) or moment (M, Moment) statistics columns.
TCols PeakColumns(const char* letter, const char* word) {
  const std::string w = word, l = letter;
  TCols c{"No. Peaks Min",
          "No. Peaks Max",
          "Mean " + w,
          "Min. " + w,
          "Max. " + w,
          "Ave " + w + " Min. Peaks",
          "Ave " + w + " Max. Peaks",
          "RMS " + w + " Min. Peaks",
          "RMS " + w + " Max. Peaks"};
  for (const char* level : {"1/3", "1/10", "1/20", "1/50", "1/100", "1/250", "1/500", "1/1000",
                            "10%", "5%", "2%", "1%", "0.1%"}) {
    c.push_back(l + level + " Min. Peaks");
    c.push_back(l + level + " Max. Peaks");
  }
  return c;
}

// A = the order of the bichromatic columns: the regular order, or 3 when it is 0.
std::int32_t BichromaticOrder(const TTimeSeriesRunModel& m) {
  // Both the header builder and the bichromatic writer take the order from here, which keeps their
  // column counts equal when the option is 0.
  const std::int32_t a = m.Options.RegularAnalysisOrderDefault;
  return a == 0 ? 3 : a;
}

// For A = 3 this gives N, Tn, Tm, three n amplitudes, three m amplitudes, two second-order and
// four third-order interaction terms, 15 in all. The writer computes the same number for its error
// cells, so the two must be changed together.
TCols BichromaticSpectral(std::int32_t A) {
  TCols c{"N", "Tn", "Tm", "an"};
  for (std::int32_t k = 2; k <= A; ++k) c.push_back("a," + IntToStr(k) + "n");
  c.push_back("am");
  for (std::int32_t k = 2; k <= A; ++k) c.push_back("a," + IntToStr(k) + "m");
  if (A >= 2) Append(c, TCols{"an+m", "am-n"});
  if (A >= 3) Append(c, TCols{"an+2m", "a2n+m", "am-2n", "an-2m"});
  return c;
}

// Returns null for a file number outside the list, which callers must check. The pointer refers
// into the model's vector and becomes invalid if that vector reallocates.
const TDataFileTestParameters* HeaderOf(const TTimeSeriesRunModel& m, std::int32_t FileNo) {
  const auto& v = m.Inputs.FilesTestParameters;
  return FileNo >= 0 && static_cast<std::size_t>(FileNo) < v.size()
             ? &v[static_cast<std::size_t>(FileNo)]
             : nullptr;
}

const TDynamicVectorInteger& ChannelsOf(const TTimeSeriesRunModel& m, std::int32_t FileNo) {
  // Static so that a reference to it stays valid after the return; callers can loop over the
  // result without testing the file number first.
  static const TDynamicVectorInteger kNone;
  const auto& v = m.Inputs.Gauge1ChannelNo;
  return FileNo >= 0 && static_cast<std::size_t>(FileNo) < v.size()
             ? v[static_cast<std::size_t>(FileNo)]
             : kNone;
}

// One row per channel of the file, and its selector entries.
void AddChannelRows(TTimeSeriesRunModel& m, std::int32_t FileNo, TResultTable& table,
                    TFileSelector& selector) {
  const std::string full = DataFileNameOf(m, FileNo);
  const std::string name = NameWithoutFolder(full);
  const TDataFileTestParameters* P = HeaderOf(m, FileNo);
  // Each pass adds one row and one selector item, so that a single row number can address both in
  // the writers. Rows hold only leading cells at this stage.
  for (std::int32_t chNo : ChannelsOf(m, FileNo)) {
    TResultRow row;
    row.Caption = full;
    row.Cells.push_back(IntToStr(chNo));
    // An unknown file header still gets an empty cell; leaving it out would shift every later
    // result one column to the left.
    if (m.Options.ShowChDescrpInListViews)
      row.Cells.push_back(P ? GetChannelNameByNo(P->Channel, chNo) : std::string());
    table.Rows.push_back(std::move(row));
    selector.Items.push_back(name + " Ch: " + IntToStr(chNo));
  }
  table.RefillRequested = true;
}

// Name of the file's input record without folder (rows and error lines of the writers).
template <class InputArray>
std::string RecordName(const InputArray& inputs, std::int32_t FileNo) {
  // An out-of-range file number gives an empty name instead of an access past the end.
  return FileNo >= 0 && static_cast<std::size_t>(FileNo) < inputs.size()
             ? NameWithoutFolder(inputs[static_cast<std::size_t>(FileNo)].FileName)
             : std::string();
}

// Returns null when the row was never prepared; AppendCells accepts that and writes nothing. The
// pointer is for immediate use, since adding rows can move the row storage.
std::vector<std::string>* RowCells(TResultTable& t, std::int32_t row) {
  return row >= 0 && static_cast<std::size_t>(row) < t.Rows.size()
             ? &t.Rows[static_cast<std::size_t>(row)].Cells
             : nullptr;
}

// A row without a selector item is ignored, so writers can mark failures without checking whether
// the item exists.
void SetItem(TFileSelector& s, std::int32_t row, const std::string& text) {
  if (row >= 0 && static_cast<std::size_t>(row) < s.Items.size())
    s.Items[static_cast<std::size_t>(row)] = text;
}

// Leaves an empty selector untouched, so the index never points at a missing item.
void SelectFirst(TFileSelector& s) {
  if (s.Items.empty()) return;
  s.ItemIndex = 0;
  s.ChangeRequested = true;
}

// Appends the value cells (or as many "ERR" cells when failed) and the comment cell.
void AppendCells(std::vector<std::string>* cells, bool ok, const std::vector<double>& values,
                 const std::vector<std::int64_t>& countsFirst, const std::string& comment,
                 const std::string& error) {
  if (!cells) return;
  for (std::int64_t c : countsFirst) cells->push_back(ok ? ResultCountText(c) : kErrCell);
  for (double v : values) cells->push_back(ok ? ResultCellText(v) : kErrCell);
  cells->push_back(ok ? comment : error);
}

// The wave count is missing here on purpose: it is an integer and is passed separately as a count,
// which AppendCells writes first.
std::vector<double> WaveStatisticValues(const TWaveStatistics& r) {
  return {r.Hm,
          r.Tm,
          r.Hs,
          r.T_H13,
          r.Ts,
          r.Hmax,
          r.THmax,
          r.H_1_10,
          r.H_1_20,
          r.H_1_50,
          r.H_1_100,
          r.H_1_250,
          r.H_1_500,
          r.H_1_1000,
          r.H_10procent,
          r.H_5procent,
          r.H_2procent,
          r.H_1procent,
          r.H_0_1procent,
          r.GFTimeDomain,
          r.Skewness_beta1,
          r.Kutosis_beta2,
          r.Atiltness_beta3,
          r.EtaMin,
          r.EtaMax};
}

// Water depth and override of one channel (irregular and regular writers).
void StoreWaterDepth(TTimeSeriesRunModel& m, std::int32_t FileNo, std::size_t c, double depth,
                     bool replaceExisting) {
  auto& wd = m.Inputs.WaterDepth;
  const std::size_t f = static_cast<std::size_t>(FileNo);
  // Depths outside the table are dropped, so ResizeWaterDepthRow has to run before this.
  if (f < wd.size() && c < wd[f].size()) wd[f][c] = depth;
  auto& files = m.Inputs.FilesTestParameters;
  if (f >= files.size()) return;
  TDataFileTestParameters& P = files[f];
  // Exact comparison: a depth equal to the reference creates no override, and the channel keeps
  // using what it already has.
  if (depth == ReferenceWaterDepth(P)) return;
  const bool hasOverride =
      P.ChannelSpecParOverride.size() > c && !P.ChannelSpecParOverride[c].empty();
  // The irregular writer passes false and preserves an existing override; the regular writer
  // passes true and lets the analysed depth replace it.
  if (hasOverride && !replaceExisting) return;
  // Channels before c that gain an entry here get an empty array, which counts as having no
  // override.
  if (P.ChannelSpecParOverride.size() < c + 1) P.ChannelSpecParOverride.resize(c + 1);
  // The override is a full copy of the file's parameters in which only the depth differs.
  TSpecParametersArray one(1);
  CopySpecParameters(P.TestSpecPar, one[0]);
  one[0].WaterDepth = depth;
  P.ChannelSpecParOverride[c] = std::move(one);
}

// Gives the file one depth per record. Existing depths within the new length survive, new places
// start at 0. FileNo must not be negative, as it is used as an index without a check.
void ResizeWaterDepthRow(TTimeSeriesRunModel& m, std::int32_t FileNo, std::size_t n) {
  auto& wd = m.Inputs.WaterDepth;
  const std::size_t f = static_cast<std::size_t>(FileNo);
  if (wd.size() < f + 1) wd.resize(f + 1);
  wd[f].resize(n, 0.0);
}

// Lets a writer fill a fixed number of columns even when a record holds fewer values; the missing
// ones are shown as "0".
template <class T>
double AtOr0(const std::vector<T>& v, std::size_t i) {
  return i < v.size() ? static_cast<double>(v[i]) : 0.0;
}

}  // namespace

// Must run before rows are added, because both tables are replaced by empty ones. Selectors and
// message lists are not touched here.
void ClearListViewsAndAddDefaultColumns(TTimeSeriesRunModel& Model) {
  auto& t = Model.Tables;
  t.FreqDomain = TResultTable{};
  t.TimeDomain = TResultTable{};
  // Set after the assignments above, which would otherwise overwrite the flags.
  t.FreqDomain.RefillRequested = t.TimeDomain.RefillRequested = true;
  const auto& o = Model.Options;
  const std::int32_t dt = Model.Choices.DataType;
  TCols& freq = t.FreqDomain.Columns;
  TCols& time = t.TimeDomain.Columns;
  if (dt == kDataTypeElevation || dt == kDataTypeElevationFromPressure) {
    // Data converted from pressure ignores the wave type choice.
    const std::int32_t wt = dt == kDataTypeElevationFromPressure ? 0 : Model.Choices.WaveType;
    if (wt == kWaveTypeIrregular) {
      // A disabled analysis leaves its table without headers; the Prepare and Update functions
      // test the same option and add no rows or cells.
      if (o.DoFreqDomainAnalysisElevationDefault) {
        freq = ElevationLeading(Model);
        Append(freq, kIrregularSpectral);
        freq.push_back("Comments");
      }
      if (o.DoTimeDomainAnalysisElevationDefault) {
        time = ElevationLeading(Model);
        Append(time, kWaveStatistics);
        time.push_back("Comments");
      }
    } else if (wt == kWaveTypeRegular) {
      freq = ElevationLeading(Model);
      // Order 3 gives a1, a2 and a3. The regular writer sizes its value list from the same option;
      // with order 0 both have no amplitudes.
      for (std::int32_t k = 1; k <= o.RegularAnalysisOrderDefault; ++k)
        freq.push_back("a" + IntToStr(k));
      freq.push_back("Comments");
      time = ElevationLeading(Model);
      Append(time, TCols{"T", "H", "Skewness (b1)", "Kurtosis (b2)", "Atiltness (b3)", "Min. Eta",
                         "Max. Eta", "Comments"});
    } else {
      freq = ElevationLeading(Model);
      Append(freq, BichromaticSpectral(BichromaticOrder(Model)));
      freq.push_back("Comments");
      time = ElevationLeading(Model);
      Append(time, kWaveStatistics);
      time.push_back("Comments");
    }
  } else if (dt == kDataTypeForces) {
    time = LoadLeading(Model);
    Append(time, PeakColumns("F", "Force"));
    time.push_back("Comments");
  } else if (dt == kDataTypeForcesAndMoments) {
    // Moments use the frequency table, as this data type has no spectra to show. Each file has one
    // row in either table, so there are no channel headers.
    freq = {"File name"};
    Append(freq, PeakColumns("M", "Moment"));
    freq.push_back("Comments");
    time = {"File name"};
    Append(time, PeakColumns("F", "Force"));
    time.push_back("Comments");
  } else {
    // Reached for every data type not tested above, with the run-up headers.
    time = LoadLeading(Model);
    Append(time, kRunUp);
    time.push_back("Comments");
  }
}

// A file without channels produces a message and no rows. Otherwise only the enabled analyses get
// rows, matching the headers and the later writers.
void PrepareUserInterfaceForNewFileElevation(TTimeSeriesRunModel& Model, std::int32_t FileNo) {
  if (ChannelsOf(Model, FileNo).empty()) {
    Model.Tables.Messages.push_back("Error in number of channels to analyse for file no " +
                                    IntToStr(FileNo) +
                                    " with file name: " + DataFileNameOf(Model, FileNo));
    return;
  }
  auto& t = Model.Tables;
  if (Model.Options.DoFreqDomainAnalysisElevationDefault)
    AddChannelRows(Model, FileNo, t.FreqDomain, t.SpectraSelectDataFile);
  if (Model.Options.DoTimeDomainAnalysisElevationDefault)
    AddChannelRows(Model, FileNo, t.TimeDomain, t.TimedomainSelectDataFile);
}

void PrepareUserInterfaceForNewFileForce(TTimeSeriesRunModel& Model, std::int32_t FileNo) {
  AddChannelRows(Model, FileNo, Model.Tables.TimeDomain, Model.Tables.TimedomainSelectDataFile);
}

void PrepareUserInterfaceForNewFileRunUpDown(TTimeSeriesRunModel& Model, std::int32_t FileNo) {
  AddChannelRows(Model, FileNo, Model.Tables.TimeDomain, Model.Tables.TimedomainSelectDataFile);
}

// Adds one row per file to both tables. The writer uses FileNo itself as the row number, so files
// must be prepared in ascending order from 0 with none skipped.
void PrepareUserInterfaceForNewFileForceMoment(TTimeSeriesRunModel& Model, std::int32_t FileNo) {
  auto& t = Model.Tables;
  const std::string full = DataFileNameOf(Model, FileNo);
  t.TimeDomain.Rows.push_back({full, {}});
  t.FreqDomain.Rows.push_back({full, {}});
  t.TimeDomain.RefillRequested = t.FreqDomain.RefillRequested = true;
  t.TimedomainSelectDataFile.Items.push_back(NameWithoutFolder(full));
  t.SpectraSelectDataFile.Items.push_back(NameWithoutFolder(full));
}

// Writes one record per channel to the rows prepared for the file. The two analyses carry separate
// success flags, comments and errors, so one table can show results while the other shows errors
// for the same channel.
void UpdateUserInterfaceIrregularFromOutputRecordArrayElevation(
    TTimeSeriesRunModel& Model, std::int32_t FileNo,
    const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh& Records,
    bool UpdateGraphs) {
  auto& t = Model.Tables;
  const auto& o = Model.Options;
  const std::string name =
      RecordName(Model.Results.TimeSeriesAnalysisResultsInputWaveElevationArray, FileNo);
  const std::int32_t base = CalcNoOf(Model, FileNo, 0);
  const auto& channels = ChannelsOf(Model, FileNo);
  const bool pressure = Model.Choices.DataType == kDataTypeElevationFromPressure;
  // Done before the loop, because StoreWaterDepth ignores channels beyond the row's length.
  ResizeWaterDepthRow(Model, FileNo, Records.size());
  for (std::size_t c = 0; c < Records.size(); ++c) {
    const auto& r = Records[c];
    const std::int32_t row = base + static_cast<std::int32_t>(c);
    // The number shown in messages; a record without a matching channel entry is labelled 0.
    const std::string chNo = IntToStr(c < channels.size() ? channels[c] : 0);
    StoreWaterDepth(Model, FileNo, c, r.WaterDepth, false);
    if (o.DoFreqDomainAnalysisElevationDefault) {
      std::vector<double> v;
      // Goes first to stand under "Water Depth", the last leading header for pressure data.
      if (pressure) v.push_back(r.WaterDepth);
      Append(v, std::vector<double>{r.Hm0, r.Tp, r.T_10, r.T01, r.T02, r.SpectrumWidth4,
                                    r.SpectrumWidth2, r.WavePower});
      auto* cells = RowCells(t.FreqDomain, row);
      AppendCells(cells, r.SuccesfullFreqDomain, v, {}, r.CommentsFreqDomain, r.ErrorStrFreqDomain);
      // Without a positive depth there is no wave power: its cell (before the comment) is empty.
      if (cells && r.SuccesfullFreqDomain && !(r.WaterDepth > 0.0) && cells->size() >= 2)
        (*cells)[cells->size() - 2].clear();
      if (!r.SuccesfullFreqDomain) {
        SetItem(t.SpectraSelectDataFile, row, name + " Ch: " + chNo + " (ERR)");
        t.ErrorStrList.push_back("Freq. domain " + name + " Ch: " + chNo + ": " +
                                 r.ErrorStrFreqDomain);
      }
      if (FileNo == 0 && c == 0) SelectFirst(t.SpectraSelectDataFile);
    }
    if (o.DoTimeDomainAnalysisElevationDefault) {
      // AppendCells writes counts ahead of values, so the depth cannot go into the value list as
      // it does for the spectral cells and is pushed separately.
      auto* cells = RowCells(t.TimeDomain, row);
      if (cells && pressure) {  // the depth comes before the wave count
        cells->push_back(r.SuccesfullTimeDomain ? ResultCellText(r.WaterDepth) : kErrCell);
      }
      AppendCells(cells, r.SuccesfullTimeDomain, WaveStatisticValues(r.Statistics),
                  {r.Statistics.NumOfWaves}, r.CommentsTimeDomain, r.ErrorStrTimeDomain);
      if (!r.SuccesfullTimeDomain) {
        SetItem(t.TimedomainSelectDataFile, row, name + " Ch: " + chNo + " (ERR)");
        t.ErrorStrList.push_back("Time domain " + name + " Ch: " + chNo + ": " +
                                 r.ErrorStrTimeDomain);
      }
      if (FileNo == 0 && c == 0) SelectFirst(t.TimedomainSelectDataFile);
    }
  }
  // Cells are written either way; this only decides whether a redraw is requested now.
  if (UpdateGraphs) {
    if (o.DoFreqDomainAnalysisElevationDefault) t.FreqDomain.RefillRequested = true;
    if (o.DoTimeDomainAnalysisElevationDefault) t.TimeDomain.RefillRequested = true;
  }
}

// Works like the irregular writer, but a single success flag covers both tables. Its depths
// replace existing channel overrides.
void UpdateUserInterfaceRegularFromOutputRecordArrayElevation(
    TTimeSeriesRunModel& Model, std::int32_t FileNo,
    const TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh& Records, bool UpdateGraphs) {
  auto& t = Model.Tables;
  const auto& o = Model.Options;
  const std::string name =
      RecordName(Model.Results.TimeSeriesAnalysisResultsInputWaveElevationArray, FileNo);
  const std::int32_t base = CalcNoOf(Model, FileNo, 0);
  const auto& channels = ChannelsOf(Model, FileNo);
  ResizeWaterDepthRow(Model, FileNo, Records.size());
  const std::size_t order =
      static_cast<std::size_t>(std::max<std::int32_t>(0, o.RegularAnalysisOrderDefault));
  for (std::size_t c = 0; c < Records.size(); ++c) {
    const auto& r = Records[c];
    const std::int32_t row = base + static_cast<std::int32_t>(c);
    const std::string chNo = IntToStr(c < channels.size() ? channels[c] : 0);
    StoreWaterDepth(Model, FileNo, c, r.WaterDepth, true);
    if (o.DoFreqDomainAnalysisElevationDefault) {
      std::vector<double> v(order);
      // Index 0 holds the value for column a1. A record with fewer amplitudes than the order is
      // filled up with zeros, so the comment stays in its column.
      for (std::size_t i = 0; i < order; ++i) v[i] = AtOr0(r.AmpFreqDomain, i);
      AppendCells(RowCells(t.FreqDomain, row), r.Succesfull, v, {}, r.Comments, r.ErrorStr);
      if (FileNo == 0 && c == 0) SelectFirst(t.SpectraSelectDataFile);
    }
    if (o.DoTimeDomainAnalysisElevationDefault) {
      AppendCells(RowCells(t.TimeDomain, row), r.Succesfull,
                  {r.WavePeriod, r.H, r.Skewness_beta1, r.Kutosis_beta2, r.Atiltness_beta3,
                   r.EtaMin, r.EtaMax},
                  {}, r.Comments, r.ErrorStr);
      // Selector mark and error line are made only in the time-domain branch, so a failure shown
      // in both tables is logged once.
      if (!r.Succesfull) {
        SetItem(t.TimedomainSelectDataFile, row, name + " Ch: " + chNo + " (ERR)");
        t.ErrorStrList.push_back(name + " Ch: " + chNo + ": " + r.ErrorStr);
      }
      if (FileNo == 0 && c == 0) SelectFirst(t.TimedomainSelectDataFile);
    }
  }
  if (UpdateGraphs) {
    if (o.DoFreqDomainAnalysisElevationDefault) t.FreqDomain.RefillRequested = true;
    if (o.DoTimeDomainAnalysisElevationDefault) t.TimeDomain.RefillRequested = true;
  }
}

// Builds the spectral cells itself, since the amplitudes come in several rows and the first cell
// is a combined text. Unlike the other elevation writers it stores no water depth.
void UpdateUserInterfaceBichromaticFromOutputRecordArrayElevation(
    TTimeSeriesRunModel& Model, std::int32_t FileNo,
    const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh& Records,
    bool UpdateGraphs) {
  auto& t = Model.Tables;
  const auto& o = Model.Options;
  const std::string name =
      RecordName(Model.Results.TimeSeriesAnalysisResultsInputWaveElevationArray, FileNo);
  const std::int32_t base = CalcNoOf(Model, FileNo, 0);
  const auto& channels = ChannelsOf(Model, FileNo);
  const std::size_t A =
      static_cast<std::size_t>(std::max<std::int32_t>(0, BichromaticOrder(Model)));
  for (std::size_t c = 0; c < Records.size(); ++c) {
    const auto& r = Records[c];
    const std::int32_t row = base + static_cast<std::int32_t>(c);
    const std::string chNo = IntToStr(c < channels.size() ? channels[c] : 0);
    if (o.DoFreqDomainAnalysisElevationDefault) {
      if (auto* cells = RowCells(t.FreqDomain, row)) {
        // Must equal the length of BichromaticSpectral: three leading cells, two series of A
        // amplitudes, then the interaction terms. A = 1 gives 5, A = 2 gives 9 and A = 3 gives 15.
        const std::size_t columns = 3 + 2 * A + (A >= 2 ? 2 : 0) + (A >= 3 ? 4 : 0);
        if (!r.Succesfull) {
          for (std::size_t i = 0; i < columns; ++i) cells->push_back(kErrCell);
          cells->push_back(r.ErrorStr);
        } else {
          // A successful record is expected to hold 8 rows (2 when A is 1); missing ones read 0.
          const auto rowOf = [&r](std::size_t k) -> const TDynamicVector& {
            // Static because the lambda returns a reference, which has to outlive the call.
            static const TDynamicVector kEmpty;
            return k < r.AmpFreqDomain.size() ? r.AmpFreqDomain[k] : kEmpty;
          };
          // The "N" cell joins the lengths of the first two amplitude rows, for example "3;3".
          cells->push_back(IntToStr(static_cast<std::int64_t>(rowOf(0).size())) + ";" +
                           IntToStr(static_cast<std::int64_t>(rowOf(1).size())));
          cells->push_back(ResultCellText(r.WavePeriod1));
          cells->push_back(ResultCellText(r.WavePeriod2));
          // Row 0 fills the n amplitudes and row 1 the m amplitudes, each with exactly A cells.
          for (std::size_t k = 0; k < 2; ++k)
            for (std::size_t i = 0; i < A; ++i)
              cells->push_back(ResultCellText(AtOr0(rowOf(k), i)));
          // Rows 2 and 3 supply one value each, for "an+m" and "am-n".
          if (A >= 2)
            for (std::size_t k = 2; k < 4; ++k)
              cells->push_back(ResultCellText(AtOr0(rowOf(k), 0)));
          // Rows 4 to 7 supply the four third-order terms, in header order.
          if (A >= 3)
            for (std::size_t k = 4; k < 8; ++k)
              cells->push_back(ResultCellText(AtOr0(rowOf(k), 0)));
          cells->push_back(r.Comments);
        }
      }
      if (FileNo == 0 && c == 0) SelectFirst(t.SpectraSelectDataFile);
    }
    if (o.DoTimeDomainAnalysisElevationDefault) {
      AppendCells(RowCells(t.TimeDomain, row), r.Succesfull, WaveStatisticValues(r.Statistics),
                  {r.Statistics.NumOfWaves}, r.Comments, r.ErrorStr);
      if (!r.Succesfull) {
        SetItem(t.TimedomainSelectDataFile, row, name + " Ch: " + chNo + " (ERR)");
        t.ErrorStrList.push_back(name + " Ch: " + chNo + ": " + r.ErrorStr);
      }
      if (FileNo == 0 && c == 0) SelectFirst(t.TimedomainSelectDataFile);
    }
  }
  if (UpdateGraphs) {
    if (o.DoFreqDomainAnalysisElevationDefault) t.FreqDomain.RefillRequested = true;
    if (o.DoTimeDomainAnalysisElevationDefault) t.TimeDomain.RefillRequested = true;
  }
}

namespace {
// A template because the force record and the combined force and moment record share these field
// names. The 33 values follow PeakColumns after its two counts.
template <class Rec>
std::vector<double> ForceValues(const Rec& r) {
  return {r.FTimeAve,  r.FMin,      r.FMax,      r.FMinAve,    r.FMaxAve,    r.FMinRMS,
          r.FMaxRMS,   r.F1_3Min,   r.F1_3Max,   r.F1_10Min,   r.F1_10Max,   r.F1_20Min,
          r.F1_20Max,  r.F1_50Min,  r.F1_50Max,  r.F1_100Min,  r.F1_100Max,  r.F1_250Min,
          r.F1_250Max, r.F1_500Min, r.F1_500Max, r.F1_1000Min, r.F1_1000Max, r.F10pMin,
          r.F10pMax,   r.F5pMin,    r.F5pMax,    r.F2pMin,     r.F2pMax,     r.F1pMin,
          r.F1pMax,    r.F01pMin,   r.F01pMax};
}
// Mirrors ForceValues field by field for the moment table, so both must keep the same order.
std::vector<double> MomentValues(const TTimeSeriesAnalysisResultsOutputForceMomentRecord& r) {
  return {r.MTimeAve,  r.MMin,      r.MMax,      r.MMinAve,    r.MMaxAve,    r.MMinRMS,
          r.MMaxRMS,   r.M1_3Min,   r.M1_3Max,   r.M1_10Min,   r.M1_10Max,   r.M1_20Min,
          r.M1_20Max,  r.M1_50Min,  r.M1_50Max,  r.M1_100Min,  r.M1_100Max,  r.M1_250Min,
          r.M1_250Max, r.M1_500Min, r.M1_500Max, r.M1_1000Min, r.M1_1000Max, r.M10pMin,
          r.M10pMax,   r.M5pMin,    r.M5pMax,    r.M2pMin,     r.M2pMax,     r.M1pMin,
          r.M1pMax,    r.M01pMin,   r.M01pMax};
}

// Force and run-up writers: one row per channel of the time-domain table.
template <class Records, class Cells>
void WriteChannelRows(TTimeSeriesRunModel& Model, std::int32_t FileNo, const Records& records,
                      const std::string& name, bool UpdateGraphs, Cells cellsOf) {
  auto& t = Model.Tables;
  const std::int32_t base = CalcNoOf(Model, FileNo, 0);
  const auto& channels = ChannelsOf(Model, FileNo);
  for (std::size_t c = 0; c < records.size(); ++c) {
    const auto& r = records[c];
    const std::int32_t row = base + static_cast<std::int32_t>(c);
    const std::string chNo = IntToStr(c < channels.size() ? channels[c] : 0);
    // The pointer may be null when the row was not prepared, so cellsOf has to tolerate that; both
    // callers pass it straight to AppendCells.
    cellsOf(RowCells(t.TimeDomain, row), r);
    if (!r.SuccesfullTimeDomain) {
      SetItem(t.TimedomainSelectDataFile, row, name + " Ch: " + chNo + " (ERR)");
      t.ErrorStrList.push_back(name + " Ch: " + chNo + ": " + r.ErrorStrTimeDomain);
    }
    if (FileNo == 0 && c == 0) SelectFirst(t.TimedomainSelectDataFile);
  }
  if (UpdateGraphs) t.TimeDomain.RefillRequested = true;
}
}  // namespace

void UpdateUserInterfaceFromOutputRecordArrayForce(
    TTimeSeriesRunModel& Model, std::int32_t FileNo,
    const TTimeSeriesAnalysisResultsOutputForceArrayCh& Records, bool UpdateGraphs) {
  WriteChannelRows(Model, FileNo, Records,
                   RecordName(Model.Results.TimeSeriesAnalysisResultsInputForceArray, FileNo),
                   UpdateGraphs, [](std::vector<std::string>* cells, const auto& r) {
                     // The two counts are braced in the order of the "No. Peaks Min" and "No.
                     // Peaks Max" headers.
                     AppendCells(cells, r.SuccesfullTimeDomain, ForceValues(r),
                                 {r.NumOfMinPeaks, r.NumOfMaxPeaks}, r.CommentsTimeDomain,
                                 r.ErrorStrTimeDomain);
                   });
}

void UpdateUserInterfaceFromOutputRecordArrayRunUpDown(
    TTimeSeriesRunModel& Model, std::int32_t FileNo,
    const TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& Records, bool UpdateGraphs) {
  WriteChannelRows(Model, FileNo, Records,
                   RecordName(Model.Results.TimeSeriesAnalysisResultsInputRunUpDownArray, FileNo),
                   UpdateGraphs, [](std::vector<std::string>* cells, const auto& r) {
                     AppendCells(cells, r.SuccesfullTimeDomain,
                                 {r.RuAve, r.RuMax, r.Ru1percent, r.Ru2percent, r.Ru10percent,
                                  r.Ru50percent, r.Rus, r.RdAve, r.RdMax, r.Rd1percent,
                                  r.Rd2percent, r.Rd10percent, r.Rd50percent, r.Rds},
                                 {r.NumOfWaves}, r.CommentsTimeDomain, r.ErrorStrTimeDomain);
                   });
}

// One record fills a row in both tables: forces in the time table, moments in the frequency table.
// A single flag and error text serve both, while each has its own comment.
void UpdateUserInterfaceFromOutputRecordArrayForceMoment(
    TTimeSeriesRunModel& Model, std::int32_t FileNo,
    const TTimeSeriesAnalysisResultsOutputForceMomentRecord& Record, bool UpdateGraphs) {
  auto& t = Model.Tables;
  const auto& r = Record;
  AppendCells(RowCells(t.TimeDomain, FileNo), r.SuccesfullTimeDomain, ForceValues(r),
              {r.NumOfMinPeaksForces, r.NumOfMaxPeaksForces}, r.CommentsForces, r.ErrorStr);
  AppendCells(RowCells(t.FreqDomain, FileNo), r.SuccesfullTimeDomain, MomentValues(r),
              {r.NumOfMinPeaksMoments, r.NumOfMaxPeaksMoments}, r.CommentsMoments, r.ErrorStr);
  if (UpdateGraphs) t.TimeDomain.RefillRequested = t.FreqDomain.RefillRequested = true;
  if (!r.SuccesfullTimeDomain) {
    const std::string name =
        RecordName(Model.Results.TimeSeriesAnalysisResultsInputForceMomentArray, FileNo);
    // Both selectors are marked, but the failure adds just one error line, without a channel
    // number because the record covers the whole file.
    SetItem(t.TimedomainSelectDataFile, FileNo, name + " (ERR)");
    SetItem(t.SpectraSelectDataFile, FileNo, name + " (ERR)");
    t.ErrorStrList.push_back(name + ": " + r.ErrorStr);
  }
  if (FileNo == 0) SelectFirst(t.TimedomainSelectDataFile);
}
