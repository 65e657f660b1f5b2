/*
 * Turns wave elevation analysis results into page models for three printed reports: irregular,
 * regular and bichromatic waves. The three Make functions take the same route: CheckedPages
 * validates the request and lists the pages, then for each page the flags are read from the input
 * record, the placeholder captions are laid down, the real values overwrite them by name, and the
 * chart series are filled. The order matters because placeholders and values share caption names,
 * and because row counts must be set on the page before its placeholders are made. Frequencies and
 * times in the charts are converted to prototype scale with the square root of the length scale. A
 * failed analysis shows up as "ERR" texts and empty series, while missing results or a missing
 * required input entry throw EMarelogError and end the whole report.
 */
#include "analysis/timeseries/elevation_report_values.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "analysis/shared/theoretical_wave.h"
#include "numeric/target_spectrum.h"
#include "numeric/wave_height_distributions.h"
#include "presentation/report_rules.h"
#include "types/errors.h"
#include "types/mode_codes.h"
#include "types/number_text.h"
#include "types/rounding.h"
#include "types/wave_statistics.h"

// The order is shared with the kRow and kCol tables in BichromaticAmplitude, as the same row
// number indexes both. Row 4, for example, prints "n+m" here and reads matrix element [2][0]
// there, so an entry moved in one place must be moved in the other.
const char* const kBichromaticComponentNames[12] = {"n",  "m",  "2n",   "2m",   "n+m",  "m-n",
                                                    "3n", "3m", "n+2m", "2n+m", "m-2n", "n-2m"};

namespace {

using TInput = TTimeSeriesAnalysisResultsInputWaveElevationRecord;

// G4 serves the calculated figures and the water depth, G5 the downsampled rate and F3 the filter
// bounds, while Plain serves mostly settings taken over from the input, such as length scale and
// density.
std::string G4(double v) { return FloatToStrReportGeneral(v, 4); }
std::string G5(double v) { return FloatToStrReportGeneral(v, 5); }
std::string Plain(double v) { return FloatToStrReportGeneral(v, 15); }
std::string F3(double v) { return FloatToStrReportFixed(v, 5, 3); }
std::string Int(long long v) { return IntToStr(v); }

constexpr std::uint32_t kGreen = 0x008000, kRed = 0xFF0000, kBlue = 0x0000FF, kFuchsia = 0xFF00FF,
                        kBlack = 0x000000;
constexpr const char* kNotEnoughData = "Not enough data";

// Lookup for entries a page cannot do without. It throws EMarelogError with the given noun in the
// message, so a short input vector stops the report with a readable text instead of reading out of
// bounds.
template <typename T>
const T& At(const std::vector<T>& v, int i, const char* what) {
  // The sign is tested before the cast, since a negative int would turn into a huge unsigned
  // value.
  if (i < 0 || static_cast<std::size_t>(i) >= v.size()) {
    throw EMarelogError(std::string("The results hold no ") + what + " for a page of the report");
  }
  return v[static_cast<std::size_t>(i)];
}

// The forgiving counterpart of At: an index outside the vector gives the fallback instead of an
// exception.
double AtOr(const TDynamicVector& v, int i, double fallback) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)]
                                                          : fallback;
}

// The page walk of the request, checked against the input records, the output records of each
// page's file and the project texts, before anything is built.
template <typename TOutputArray>
std::vector<TReportPageRef> CheckedPages(const TElevationReportRequest& r,
                                         const TOutputArray* outputs) {
  // Both arrays arrive as pointers, so they are tested before the first dereference; the Make
  // functions then dereference them without a further test.
  if (!r.InputArray || !outputs) throw EMarelogError("The report has no analysis results");
  std::vector<int> channels;
  // The number of pages a file can supply is the number of gauge channels chosen for it, not the
  // number of channels it contains.
  for (const TInput& in : *r.InputArray) {
    channels.push_back(static_cast<int>(in.Gauge1ChannelNo.size()));
  }
  std::vector<TReportPageRef> pages = WalkReportPages(channels, r.StartPageIndex, r.NoPages);
  for (const TReportPageRef& p : pages) {
    // The Make functions index the outputs by file and channel position unchecked and rely on this
    // test. Both indices count from 0, while the message adds 1 to them for the reader.
    if (static_cast<std::size_t>(p.File) >= outputs->size() ||
        static_cast<std::size_t>(p.Channel) >=
            (*outputs)[static_cast<std::size_t>(p.File)].size()) {
      throw EMarelogError("The results of data file " + Int(p.File + 1) +
                          " hold no output for channel position " + Int(p.Channel + 1));
    }
  }
  CheckReportProjectInfo(pages, r.ProjectInfo);
  return pages;
}

// Condenses the input record into the switches that decide which captions are enabled. The format
// test is an exact, case-sensitive comparison with "ASCII", the same one SkipValue makes, so the
// caption "Skipped lines" and the "Header:" value appear together.
TElevationPageFlags FlagsOf(const TInput& in) {
  TElevationPageFlags f;
  f.FromPressure = DataTypeOf(in.DataType) == TDataType::ElevationFromPressure;
  f.Ascii = in.FormatDataFile == "ASCII";
  f.BandPass = in.DoBandPassFiltElevation;
  f.BandPassOnlyForPeriod = in.BandpassOnlyForPeriodCalcElevation;
  f.FreqDomain = in.DoFreqDomainAnalysisElevation;
  f.TimeDomain = in.DoTimeDomainAnalysisElevation;
  return f;
}

// Caption items: name, caption, printed.
struct TItem {
  // The pointer is stored without copying the text, so it must outlive the item; the callers here
  // pass string literals.
  const char* name;
  std::string caption;
  bool enabled;
};
// Disabled items get their text too, so the name exists in the captions whatever the flags are and
// the enabled state alone tells whether it is to be printed.
void AddItems(TReportCaptions& c, const std::vector<TItem>& items) {
  for (const TItem& i : items) {
    c.Set(i.name, i.caption);
    c.SetEnabled(i.name, i.enabled);
  }
}
// A caption row and its value row with the caption as placeholder.
void AddRow(TReportCaptions& c, const char* caption, const char* value, const std::string& text,
            bool enabled, const std::string& placeholder = {}) {
  c.Set(caption, text);
  c.SetEnabled(caption, enabled);
  // An empty placeholder counts as not given, so the value row starts with the caption text until
  // a later Set replaces it.
  c.Set(value, placeholder.empty() ? text : placeholder);
  c.SetEnabled(value, enabled);
}

std::string SkipCaption(bool ascii) { return ascii ? "Skipped lines" : "Skipped data points"; }

// The rows at the top of the input section that every elevation report shares.
void AddGeneralRows(TReportCaptions& c, const TElevationPageFlags& f) {
  AddItems(c, {{"QRLabelInputParam", "Input Parameters", true},
               {"QRLabelInputGenerel", "General", true}});
  AddRow(c, "QRLabelInputDataFile", "QRLabelInputDataFileValue", "Data file:", true);
  AddRow(c, "QRLabelInputSampleFreq", "QRLabelInputSampleFreqValue", "Sample frequency:", true);
}
void AddChannelRows(TReportCaptions& c, const TElevationPageFlags& f) {
  AddRow(c, "QRLabelInputLengthScale", "QRLabelInputLengthScaleValue",
         "Length scale (Prototype/Model):", true);
  AddRow(c, "QRLabelInputGaugeChannelNumber", "QRLabelInputGauge1ChannelNumberValue",
         "Channel number/name:", true, "g1ch");
  AddRow(c, "QRLabelInputGaugeCalibCoef", "QRLabelInputGauge1CalibCoefValue",
         "Calibration function:", true, "g1calib");
  // The voltage offset row is tied to pressure data; WriteChannelValues fills its value under the
  // same condition.
  AddRow(c, "QRLabelInputGauge1Offset", "QRLabelInputGauge1OffsetValue", "Offset (V)",
         f.FromPressure);
  AddRow(c, "QRLabelInputSkip", "QRLabelInputSkipValue", SkipCaption(f.Ascii), true);
}

// Without a DataFileWidth in the request there is nothing to fit the path by, and it goes out
// uncut.
std::string DataFileCaption(const TElevationReportRequest& r, const std::string& path) {
  if (!r.DataFileWidth) return path;
  return FitPathCaption(path, 198, r.DataFileWidth);
}

// Shows the rate that results from the whole-number step, not the one asked for. With 100 Hz
// sampled and 30 Hz requested the step is 4, so the note gives 100 / 4 = 25 Hz. Callers that pass
// false get the plain sample rate even when downsampling is on.
std::string SampleFreqCaption(const TInput& in, bool downsamplingNote) {
  std::string s = Plain(in.SampleFreq) + " Hz";
  const int step = ElevationDownsamplingStep(in);
  if (downsamplingNote && step > 1) s += " (Downsampled to " + G5(in.SampleFreq / step) + " Hz)";
  return s;
}

// Here c is a position in the list of chosen gauges, while the number found there counts from 1
// and selects the entry n - 1 of Channel. A channel 3 named "WG" prints as "3   -   WG"; a number
// outside the list or an empty name leaves the number alone.
std::string ChannelCaption(const TInput& in, int c) {
  const int n = At(in.Gauge1ChannelNo, c, "channel number");
  std::string s = Int(n);
  if (n >= 1 && static_cast<std::size_t>(n) <= in.Channel.size() &&
      !in.Channel[static_cast<std::size_t>(n - 1)].ChannelName.empty()) {
    s += "   -   " + in.Channel[static_cast<std::size_t>(n - 1)].ChannelName;
  }
  return s;
}

// The offset list is read just for modes other than 0 and 1, so it may be shorter than the channel
// list in those two modes without raising an exception.
std::string OffsetCaption(const TInput& in, int c) {
  if (in.OffsetAdjustment == 0) return "Offset not modified";
  if (in.OffsetAdjustment == 1) return "Remove mean of signal";
  return Plain(At(in.Offset, c, "offset"));
}

// The skip counts are parameters because the irregular report passes values merged from input and
// output, whereas the other two pass the input settings. The header part is added for ASCII data,
// as in "Header: 2     Start: 100     End: 0".
std::string SkipValue(const TInput& in, int start, int end) {
  std::string s = in.FormatDataFile == "ASCII" ? "Header: " + Int(in.HeadLineNo) + "     " : "";
  return s + "Start: " + Int(start) + "     End: " + Int(end);
}

// Input values that every elevation report writes alike.
void WriteChannelValues(TReportCaptions& c, const TElevationReportRequest& r, const TInput& in,
                        int ch) {
  // Runs after the placeholders, whose texts it replaces. The sample rate and skip values are left
  // to the callers, since their wording differs between the reports.
  c.Set("QRLabelInputDataFileValue", DataFileCaption(r, in.FileName));
  c.Set("QRLabelInputLengthScaleValue", Plain(in.LengthScale));
  c.Set("QRLabelInputGauge1ChannelNumberValue", ChannelCaption(in, ch));
  c.Set("QRLabelInputGauge1CalibCoefValue", At(in.Gauge1CalibFunction, ch, "calibration"));
  // Restricting this to pressure data also avoids the At lookup in OffsetCaption, which would
  // throw for an elevation record that carries no offsets.
  if (DataTypeOf(in.DataType) == TDataType::ElevationFromPressure)
    c.Set("QRLabelInputGauge1OffsetValue", OffsetCaption(in, ch));
}

std::string WaterDepthCaption(double depth, bool automatic) {
  return G4(depth) + (automatic ? " (Auto)" : "");
}

// The first element seeds the maximum, so a vector of negative values gives its true maximum: {-3,
// -1} yields -1, not 0. An empty vector yields 0, which the axis code takes as "no range to set".
double MaxOf(const TDynamicVector& v) {
  double m = 0;
  bool any = false;
  for (double x : v) {
    if (!any || x > m) m = x;
    any = true;
  }
  return m;
}

// The time-domain statistics rows of the irregular and bichromatic reports.
struct TStatRow {
  // One printed line of statistics: a caption, its subscripts as separate captions with their own
  // names, and a value. The subscript list may be empty, as for the number of waves, or hold two
  // entries, as for the period belonging to H1/3.
  const char* caption;
  const char* text;
  std::vector<std::pair<const char*, const char*>> indices;
  const char* value;
  const char* placeholder;
};
// The table is built on the first call and kept for the life of the program, so the reference
// stays valid. WriteStatValues repeats the value names as literals; a name changed in one of the
// two places would leave the placeholder standing.
const std::vector<TStatRow>& StatRows() {
  static const std::vector<TStatRow> rows = {
      {"QRLabelTimeDomainN0Waves",
       "Number of waves:",
       {},
       "QRLabelTimeDomainN0WavesValue",
       "NoWaves"},
      {"QRLabelTimeDomainHm",
       "Mean wave height H   (m):",
       {{"QRLabelTimeDomainHmIndex", "m"}},
       "QRLabelTimeDomainHmValue",
       "Hm"},
      {"QRLabelTimeDomainTm",
       "Mean wave period T   (s):",
       {{"QRLabelTimeDomainTmIndex", "m"}},
       "QRLabelTimeDomainTmValue",
       "Tm"},
      {"QRLabelTimeDomainHs",
       "Sig. wave height H   (m):",
       {{"QRLabelTimeDomainHsIndex", "s"}},
       "QRLabelTimeDomainHsValue",
       "Hs"},
      {"QRLabelTimeDomainTH13",
       "T      (s):",
       {{"QRLabelTimeDomainTH13Index", "H"}, {"QRLabelTimeDomainTH13Index2", "1/3"}},
       "QRLabelTimeDomainTH13Value",
       "TH13"},
      {"QRLabelTimeDomainHmax",
       "H      (m):",
       {{"QRLabelTimeDomainHmaxIndex", "max"}},
       "QRLabelTimeDomainHmaxValue",
       "Hmax"},
      {"QRLabelTimeDomainTHmax",
       "T        (s):",
       {{"QRLabelTimeDomainTHmaxIndex", "Hmax"}},
       "QRLabelTimeDomainTHmaxValue",
       "THmax"},
      {"QRLabelTimeDomainH1_10",
       "H      (m):",
       {{"QRLabelTimeDomainH1_10index", "1/10"}},
       "QRLabelTimeDomainH1_10Value",
       "H1/10"},
      {"QRLabelTimeDomainH1_50",
       "H      (m):",
       {{"QRLabelTimeDomainH1_50index", "1/50"}},
       "QRLabelTimeDomainH1_50Value",
       "H1/50"},
      {"QRLabelTimeDomainH1_100",
       "H        (m)",
       {{"QRLabelTimeDomainH1_100index", "1/100"}},
       "QRLabelTimeDomainH1_100Value",
       "H1/100"},
      {"QRLabelTimeDomainH1_250",
       "H        (m):",
       {{"QRLabelTimeDomainH1_250index", "1/250"}},
       "QRLabelTimeDomainH1_250Value",
       "H1/250"},
      {"QRLabelTimeDomainH01p",
       "H       (m):",
       {{"QRLabelTimeDomainH01pindex", "0.1%"}},
       "QRLabelTimeDomainH01pValue",
       "H0.1%"},
      {"QRLabelTimeDomainH1p",
       "H     (m):",
       {{"QRLabelTimeDomainH1pindex", "1%"}},
       "QRLabelTimeDomainH1pValue",
       "H1%"},
      {"QRLabelTimeDomainH2p",
       "H     (m):",
       {{"QRLabelTimeDomainH2pindex", "2%"}},
       "QRLabelTimeDomainH2pValue",
       "H2%"},
      {"QRLabelTimeDomainH10p",
       "H       (m)",
       {{"QRLabelTimeDomainH10pindex", "10%"}},
       "QRLabelTimeDomainH10pValue",
       "H10%"},
      {"QRLabelTimeDomainGF", "Groupiness factor GF:", {}, "QRLabelTimeDomainGFValue", "GF"},
      {"QRLabelTimeDomainSkewness", "Skewness b1:", {}, "QRLabelTimeDomainSkewnessValue", "b1:"},
      {"QRLabelTimeDomainKurtosis", "Kurtosis b2:", {}, "QRLabelTimeDomainKurtosisValue", "b2"},
  };
  return rows;
}

void AddStatRows(TReportCaptions& c, bool enabled) {
  for (const TStatRow& row : StatRows()) {
    c.Set(row.caption, row.text);
    c.SetEnabled(row.caption, enabled);
    // Subscripts follow the state of their row, so a disabled row leaves no loose index text on
    // the page.
    for (const auto& [name, text] : row.indices) {
      c.Set(name, text);
      c.SetEnabled(name, enabled);
    }
    c.Set(row.value, row.placeholder);
    c.SetEnabled(row.value, enabled);
  }
}

// The statistics of a zero-crossing analysis shown in the reports.
struct TStats {
  int NumOfWaves;
  // StatsOf fills these members by position, so their order here is part of its contract.
  double Hm, Tm, Hs, T_H13, Hmax, THmax, H_1_10, H_1_50, H_1_100, H_1_250, H_0_1procent, H_1procent,
      H_2procent, H_10procent, GF, Skewness, Kurtosis;
};
TStats StatsOf(const TWaveStatistics& o) {
  // Positional initialisation: the values must follow the declaration order of TStats. Two swapped
  // doubles would still compile and print under each other's captions.
  return {
      o.NumOfWaves, o.Hm,         o.Tm,          o.Hs,           o.T_H13,          o.Hmax,
      o.THmax,      o.H_1_10,     o.H_1_50,      o.H_1_100,      o.H_1_250,        o.H_0_1procent,
      o.H_1procent, o.H_2procent, o.H_10procent, o.GFTimeDomain, o.Skewness_beta1, o.Kutosis_beta2};
}

// Fills the value captions made by AddStatRows. With ok false the whole block reads "ERR",
// including the rows that depend on the number of waves.
void WriteStatValues(TReportCaptions& c, bool ok, const TStats& s) {
  // The "ERR" choice sits in this one helper, and the limited helper goes through it, so a failed
  // analysis takes precedence over the "Not enough data" text.
  const auto v = [&](const char* name, const std::string& text) { c.Set(name, ok ? text : "ERR"); };
  // An exceedance height needs more waves than the limit. The limits are the counts at which the
  // percentage equals one wave: 0.1% of 1000, 1% of 100, 2% of 50, 10% of 10. With exactly 50
  // waves H2% therefore prints "Not enough data", with 51 it prints a figure.
  const auto limited = [&](const char* name, double value, int limit) {
    v(name, s.NumOfWaves > limit ? G4(value) : kNotEnoughData);
  };
  v("QRLabelTimeDomainN0WavesValue", Int(s.NumOfWaves));
  v("QRLabelTimeDomainHmValue", G4(s.Hm));
  v("QRLabelTimeDomainTmValue", G4(s.Tm));
  v("QRLabelTimeDomainHsValue", G4(s.Hs));
  v("QRLabelTimeDomainTH13Value", G4(s.T_H13));
  v("QRLabelTimeDomainHmaxValue", G4(s.Hmax));
  v("QRLabelTimeDomainTHmaxValue", G4(s.THmax));
  v("QRLabelTimeDomainH1_10Value", G4(s.H_1_10));
  v("QRLabelTimeDomainH1_50Value", G4(s.H_1_50));
  v("QRLabelTimeDomainH1_100Value", G4(s.H_1_100));
  v("QRLabelTimeDomainH1_250Value", G4(s.H_1_250));
  limited("QRLabelTimeDomainH01pValue", s.H_0_1procent, 1000);
  limited("QRLabelTimeDomainH1pValue", s.H_1procent, 100);
  limited("QRLabelTimeDomainH2pValue", s.H_2procent, 50);
  limited("QRLabelTimeDomainH10pValue", s.H_10procent, 10);
  v("QRLabelTimeDomainGFValue", G4(s.GF));
  v("QRLabelTimeDomainSkewnessValue", G4(s.Skewness));
  v("QRLabelTimeDomainKurtosisValue", G4(s.Kurtosis));
}

// Sets the three properties common to the series here; the rest keep their defaults, and callers
// set pen width, stairs or axis afterwards.
TReportSeriesModel Series(TReportSeriesKind kind, const std::string& title, std::uint32_t color) {
  TReportSeriesModel s;
  s.Kind = kind;
  s.Title = title;
  s.Color = color;
  return s;
}

// ---------------- irregular ----------------

void IrregularPlaceholders(TIrregularElevationReportPage& page) {
  // Needs page.Flags to be filled already. Captions of sections that are switched off are created
  // as well, but disabled.
  TReportCaptions& c = page.Captions;
  const TElevationPageFlags& f = page.Flags;
  AddGeneralRows(c, f);
  AddChannelRows(c, f);
  AddItems(c, {{"QRLabelPressureConv", "Pressure Conversion", f.FromPressure}});
  AddRow(c, "QRLabelPressureElevation", "QRLabelPressureElevationValue",
         "Elevation of transducer (m)", f.FromPressure);
  AddRow(c, "QRLabelPressureWaterDepth", "QRLabelPressureWaterDepthValue", "Water depth (m)",
         f.FromPressure);
  AddRow(c, "QRLabelPressureWaterDensity", "QRLabelPressureWaterDensityValue",
         "Density of Water (kg/m\xC2\xB3)", f.FromPressure);
  AddRow(c, "QRLabelPressureCutOff", "QRLabelPressureCutOffValue",
         "Cut-off value of transfer function", f.FromPressure, "xx/gamma");
  // The lower bound caption does double duty: without filtering it reads "No filtering done", so
  // it stays enabled in both cases while its value and the upper bound row follow the BandPass
  // flag.
  AddItems(c, {{"QRLabelInputBandpassFiltering",
                std::string("Bandpass filtering") +
                    (f.BandPassOnlyForPeriod ? " (Only for period calc.)" : ""),
                true},
               {"QRLabelInputFreqLowerBound",
                f.BandPass ? "Freq. lower bound:" : "No filtering done", true},
               {"QRLabelInputFreqLowerBoundValue", "Freq. lower bound:", f.BandPass}});
  AddRow(c, "QRLabelInputFreqUpperBound", "QRLabelInputFreqUpperBoundValue",
         "Freq. upper bound:", f.BandPass);
  AddItems(c, {{"QRLabelInputFrequencyDomainAnalysis", "Frequency Domain Analysis", f.FreqDomain}});
  AddRow(c, "QRLabelInputOverlapSubseries", "QRLabelInputOverlapSubseriesValue",
         "Overlap of subseries:", f.FreqDomain);
  AddRow(c, "QRLabelInputTaperWidth", "QRLabelInputTaperWidthValue",
         "Cosine taper width:", f.FreqDomain);
  AddRow(c, "QRLabelInputDataNoInFFT", "QRLabelInputDataNoInFFTValue",
         "Data No. in FFT block:", f.FreqDomain);
  AddRow(c, "QRLabelInputNumberFFTBlocks", "QRLabelInputNumberFFTBlocksValue",
         "Number of FFT blocks:", f.FreqDomain);
  AddItems(c, {{"QRLabelInputTimeDomainAnalysis", "Time Domain Analysis", f.TimeDomain}});
  AddRow(c, "QRLabelInputMinimumPointsBetweenDowncrossings",
         "QRLabelInputMinimumPointsBetweenDowncrossingsValue",
         "Min. points between downcrossings:", f.TimeDomain);
  AddRow(c, "QRLabelInputHilbertFilterLength", "QRLabelInputHilbertFilterLengthValue",
         "Hilbert filter length:", f.TimeDomain);

  AddItems(c, {{"QRLabelFreqDomainAnalysis", "Frequency Domain Analysis", f.FreqDomain}});
  // The caption table of the spectral results. The two width rows have no subscript and carry null
  // pointers there, which the loop tests before making an index caption.
  const struct {
    const char *caption, *text, *index, *indexText, *value, *placeholder;
  } spectral[] = {
      {"QRLabelFreqDomainHm0", "Sig. wave height H    (m):", "QRLabelFreqDomainHm0Index", "m0",
       "QRLabelFreqDomainHm0Value", "Hm0"},
      {"QRLabelFreqDomainTP", "Peak wave period T   (s):", "QRLabelFreqDomainTPIndex", "P",
       "QRLabelFreqDomainTPValue", "TP"},
      {"QRLabelFreqDomainT_10", "Energy wave period T     (s):", "QRLabelFreqDomainT_10Index",
       "-1,0", "QRLabelFreqDomainT_10Value", "T01"},
      {"QRLabelFreqDomainT01", "Mean wave period T    (s):", "QRLabelFreqDomainT01Index", "0,1",
       "QRLabelFreqDomainT01Value", "T01"},
      {"QRLabelFreqDomainT02", "Mean wave period T    (s):", "QRLabelFreqDomainT02Index", "0,2",
       "QRLabelFreqDomainT02Value", "T02"},
      {"QRLabelFreqDomainSpektralWidth4", "Spectral width (Broadness):", nullptr, nullptr,
       "QRLabelFreqDomainSpektralWidth4Value", "eps"},
      {"QRLabelFreqDomainSpektralWidth2", "Spectral width (Narrowness):", nullptr, nullptr,
       "QRLabelFreqDomainSpektralWidth2Value", "eps"},
  };
  for (const auto& s : spectral) {
    AddItems(c, {{s.caption, s.text, f.FreqDomain}});
    if (s.index) AddItems(c, {{s.index, s.indexText, f.FreqDomain}});
    AddItems(c, {{s.value, s.placeholder, f.FreqDomain}});
  }
  AddItems(c, {{"QRLabelTimeDomainAnalysis", "Time Domain Analysis", f.TimeDomain}});
  // The statistics rows are shared with the bichromatic report, which enables them by the same
  // flag.
  AddStatRows(c, f.TimeDomain);
}

void IrregularSpectrum(TIrregularElevationReportPage& page,
                       const TIrregularElevationReportRequest& r, const TInput& in,
                       const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord& o,
                       double fsEff, double sqrtScale) {
  TReportChartModel& chart = page.Spectrum;
  // Plot mode 0 draws a stepped area, 1 a plain area, 2 a line of double width, and higher values
  // draw points.
  const int mode = r.Settings.SpectraPlotMode;
  TReportSeriesModel measured = Series(mode <= 1   ? TReportSeriesKind::Area
                                       : mode == 2 ? TReportSeriesKind::Line
                                                   : TReportSeriesKind::Points,
                                       "", kGreen);
  measured.Stairs = mode == 0;
  measured.PenWidth = mode == 2 ? 2 : 1;
  TReportSeriesModel target = Series(TReportSeriesKind::Line, "", kBlack);
  target.PenWidth = 2;
  chart.Left.Title = "Spectral Density [m\xC2\xB2\xC2\xB7s]";
  chart.Right.Title = "Reflection Coefficient";
  chart.Bottom.Title = "Frequency [Hz]";
  chart.LegendVisible = false;

  double smax = 0, fp = 0, e = 0, cum = 0, f99 = 0;
  // Half the FFT block gives the number of spectral bins, 512 for a block of 1024. The stored
  // array may be shorter, so the smaller of the two limits the loops.
  const int n = o.DataNoInFFTBlock / 2;
  const int bins = std::min<long long>(n, static_cast<long long>(o.SpectraArray.size()));
  // Gathers the conditions that the divisions and array reads below depend on. When one fails, the
  // chart keeps its titles and gets empty series.
  const bool usable = o.SuccesfullFreqDomain && o.DataNoInFFTBlock > 0 && bins > 0 &&
                      std::isfinite(fsEff) && fsEff > 0 && sqrtScale > 0;
  if (usable) {
    // Model times grow with the square root of the length scale (Froude scaling), so frequencies
    // shrink by it. At 20 Hz, scale 25 and a block of 1024 the bin width is 20 / 5 / 1024 = 0.0039
    // Hz.
    const double df = fsEff / sqrtScale / o.DataNoInFFTBlock;
    // The total has to be known before the second pass can tell where 99% of it is reached.
    for (int m = 0; m < bins; ++m) e += o.SpectraArray[static_cast<std::size_t>(m)];
    for (int m = 0; m < bins; ++m) {
      const double s = o.SpectraArray[static_cast<std::size_t>(m)];
      // The test comes before the addition, so f99 ends on the bin whose energy carries the sum to
      // 99% or beyond. For densities 10, 80, 9.5 and 0.5 the total is 100; the sum stands at 90
      // before the third bin and 99.5 after it, so f99 is 2 * df.
      if (0.99 * e > cum) {
        cum += s;
        f99 = m * df;
      }
      // The strict comparison keeps the first of several equal peaks, that is, the lowest
      // frequency.
      if (s > smax) {
        smax = s;
        fp = m * df;
      }
    }
    // A stair holds its value from its own point to the next one. Moving the points half a bin to
    // the left centres each step on its frequency; the first then starts at -0.5 * df. The other
    // modes plot at the bin frequency itself.
    const double d = mode == 0 ? 0.5 : 0.0;
    measured.X.reserve(static_cast<std::size_t>(bins));
    measured.Y.reserve(static_cast<std::size_t>(bins));
    for (int m = 0; m < bins; ++m) {
      measured.X.push_back((m - d) * df);
      measured.Y.push_back(o.SpectraArray[static_cast<std::size_t>(m)]);
    }
  }
  // A failed spectrum, or all energy in the first bin, leaves the axis automatic.
  const double fmax = std::max(3 * fp, f99);
  if (fmax > 0) chart.Bottom.SetRange(0, fmax);

  target.Active = false;
  // The target curve needs test data for this file, and its upper frequency is taken from the
  // measured points, so those must have been filled first.
  if (usable && r.TestData && static_cast<std::size_t>(page.Ref.File) < r.TestData->size() &&
      !measured.X.empty()) {
    double dmax = 0;
    std::vector<TTargetSpectrumPoint> points;
    std::string description;
    bool shown = false;
    MakeTargetSpectrumSeries(in.LengthScale, (*r.TestData)[static_cast<std::size_t>(page.Ref.File)],
                             page.Ref.Channel, MaxOf(measured.X), 4096, dmax, points, description,
                             shown);
    target.Active = shown;
    for (const TTargetSpectrumPoint& p : points) {
      target.X.push_back(p.Frequency);
      target.Y.push_back(p.Density);
    }
    // The target may peak higher than the measurement, so the vertical range covers both, with 10%
    // headroom. In the branch without test data the left axis keeps its automatic range.
    smax = std::max(smax, dmax);
    if (smax > 0) chart.Left.SetRange(0, 1.1 * smax);
    chart.TextBox = description;
  }
  chart.Series = {std::move(measured), std::move(target)};
}

void IrregularDistributions(TIrregularElevationReportPage& page,
                            const TIrregularElevationReport& report, const TInput& in,
                            const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord& o) {
  const int k = page.Ref.Channel;
  // This curve needs a sea bed slope for the channel, and also the frequency domain analysis,
  // because its variance m0 is derived from Hm0 further down.
  const bool bg = report.ShowBattjesDist && static_cast<std::size_t>(k) < in.SeaBedSlope.size() &&
                  in.DoFreqDomainAnalysisElevation;
  const bool gl = report.ShowGlukhovskyDist;
  TReportChartModel& chart = page.HeightDistribution;
  TReportSeriesModel measured = Series(TReportSeriesKind::Points, "Measured", kBlack);
  TReportSeriesModel rayleigh = Series(TReportSeriesKind::Line, "Rayleigh", kBlue);
  TReportSeriesModel glukhovsky = Series(TReportSeriesKind::Line, "Glukhovsky (1966)", kFuchsia);
  TReportSeriesModel battjes =
      Series(TReportSeriesKind::Line, "Battjes & Groenendijk (2000)", kRed);
  // The theoretical curves are drawn thicker than the default; the flags below decide which of the
  // two optional ones are active. Rayleigh has no switch.
  rayleigh.PenWidth = glukhovsky.PenWidth = battjes.PenWidth = 2;
  glukhovsky.Active = gl;
  battjes.Active = bg;
  chart.Left.Title = kExceedanceAxisTitle;
  chart.Left.Logarithmic = true;
  chart.Bottom.Title = "(H/Hm)\xC2\xB2";  // the points are (H/Hmean) squared
  chart.Bottom.MinOnly = true;
  chart.Bottom.Min = 0;
  chart.LegendVisible = true;
  chart.LegendColorWidth = 30;

  if (o.SuccesfullTimeDomain) {
    // No waves: the axis keeps its automatic range.
    if (o.Statistics.NumOfWaves > 0) {
      // Puts the lower end of the exceedance axis a little under the rarest wave. With 200 waves
      // it is 100 / 300 = 0.33%, while the highest of 200 matrix rows is plotted at 100 / 201 =
      // 0.50%. The count is a divisor, hence the test for waves above.
      chart.Left.SetRange(100.0 / (1.5 * o.Statistics.NumOfWaves), 90);
    }
    const TDynamicMatrix& a = o.ArrayWaveDistribution;
    const std::size_t rows = a.size();
    // The mean height comes from column 1 of the wave matrix itself, not from the statistics, so
    // the normalised points and the curves share one reference. A single row with fewer than two
    // columns clears the shaped flag, and then no curve is made.
    double sum = 0;
    bool shaped = true;
    for (const TDynamicVector& row : a) {
      if (row.size() < 2)
        shaped = false;
      else
        sum += row[1];
    }
    const double hmean = rows > 0 ? sum / static_cast<double>(rows) : 0.0;
    // The mean is the divisor of the horizontal scale, so zero, negative and non-finite means are
    // turned away here.
    if (shaped && rows > 0 && hmean > 0 && std::isfinite(hmean)) {
      // The input depth is converted from model to prototype size. A channel without a depth gets
      // 0, which switches the Glukhovsky curve off below.
      const double depth = AtOr(in.WaterDepth, k, 0.0) * in.LengthScale;
      // Inverts Hm0 = 4 * sqrt(m0): an Hm0 of 2 m gives m0 = 0.25.
      const double m0 = (o.Hm0 / 4) * (o.Hm0 / 4);
      double htr = 0, h1 = 0, h2 = 0, ptr = 0;
      bool valid = false;
      // The request and the outcome are kept apart: bg says whether the curve is wanted, bgOk
      // whether it can still be calculated. A parameter failure drops this curve and leaves the
      // others in place.
      bool bgOk = bg;
      if (bg) {
        try {
          BattjesGroenendijkParameters(m0, depth, in.SeaBedSlope[static_cast<std::size_t>(k)], htr,
                                       h1, h2, ptr, valid);
        } catch (const EMarelogError&) {
          bgOk = false;
        }
      }
      bool glOk = gl && depth > 0;
      // Plotting against the squared relative height turns a Rayleigh distribution into a straight
      // line on the logarithmic axis. A 3 m wave with a mean of 2 m lies at 2.25.
      const auto x = [&](double h) { return (h / hmean) * (h / hmean); };
      for (std::size_t m = 0; m < rows; ++m) {
        // Row m gets the exceedance probability 1 - (m + 1) / (rows + 1), which treats the rows as
        // sorted by rising height. Four rows give 0.8, 0.6, 0.4 and 0.2. Dividing by rows + 1
        // keeps p away from 0 and 1, and 0 could not be shown on a logarithmic axis.
        const double p = 1.0 - static_cast<double>(m + 1) / static_cast<double>(rows + 1);
        const double y = 100 * p;
        measured.X.push_back(x(a[m][1]));
        measured.Y.push_back(y);
        // The theoretical curves are evaluated at the probabilities of the measured points, so the
        // series have a common set of vertical values.
        rayleigh.X.push_back(x(RayleighWaveHeightFromHmean(p, hmean)));
        rayleigh.Y.push_back(y);
        if (glOk) {
          try {
            glukhovsky.X.push_back(x(GlukhovskyWaveHeight(p, hmean, depth)));
            glukhovsky.Y.push_back(y);
          } catch (const EMarelogError&) {
            // One failing point discards the whole curve. Clearing both vectors removes the points
            // made so far and keeps X and Y equally long; the cleared flag stops further attempts
            // on the remaining rows.
            glOk = false;
            glukhovsky.X.clear();
            glukhovsky.Y.clear();
          }
        }
        if (bgOk) {
          try {
            // Uses the parameters calculated before the loop, as they depend on the channel and
            // not on the probability. A failure here is treated like one of the Glukhovsky curve.
            battjes.X.push_back(x(BattjesGroenendijkWaveHeight(p, ptr, h1, h2, hmean, valid)));
            battjes.Y.push_back(y);
          } catch (const EMarelogError&) {
            bgOk = false;
            battjes.X.clear();
            battjes.Y.clear();
          }
        }
      }
      // The measured points get 10% headroom and the Rayleigh curve is fully covered. The other
      // two curves do not influence the range and may run out of it.
      const double xmax = std::max(1.1 * MaxOf(measured.X), MaxOf(rayleigh.X));
      if (xmax > 0) chart.Bottom.SetRange(0, xmax);
    }
  }
  chart.Series = {std::move(measured), std::move(rayleigh), std::move(glukhovsky),
                  std::move(battjes)};

  TReportChartModel& joint = page.JointDistribution;
  joint.Left.Title = "Wave height (m)";
  joint.Bottom.Title = "Wave period (s)";
  // Stores a pointer into the request's output array instead of a copy, so the analysis results
  // must stay alive and unmoved for as long as the report is used. After a failed analysis the
  // pointer is left as it was.
  if (o.SuccesfullTimeDomain) joint.JointCounts = &o.ArrayWaveDistribution;
}

void IrregularTimeSeries(TIrregularElevationReportPage& page, const TInput& in,
                         const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord& o,
                         int step, double sqrtScale) {
  TReportChartModel& chart = page.TimeSeries;
  TReportSeriesModel eta = Series(TReportSeriesKind::Line, "", kBlack);
  // The chart is turned by a quarter: elevation runs along the reversed bottom axis and time along
  // the right axis. X therefore holds the elevation and Y the time, the opposite of the usual
  // arrangement.
  eta.OnRightAxis = true;
  chart.Bottom.Title = "Surface elevation [m]";
  chart.Bottom.TitleAngle = 180;
  chart.Bottom.LabelAngle = 90;
  chart.Bottom.Inverted = true;
  chart.Right.Title = "Time [s]";
  chart.Right.TitleAngle = 90;
  chart.Right.LabelAngle = 90;
  chart.Right.MinOnly = true;
  chart.Right.Min = 0;
  if (o.SuccesfullTimeDomain && in.SampleFreq > 0) {
    // Time between the stored samples in prototype seconds. With a step of 4, 100 Hz and a length
    // scale of 25 it is 4 / 100 * 5 = 0.2 s.
    const double dt = step / in.SampleFreq * sqrtScale;
    eta.X.resize(o.EtaArray.size());
    eta.Y.resize(o.EtaArray.size());
    for (std::size_t m = 0; m < o.EtaArray.size(); ++m) {
      eta.X[m] = o.EtaArray[m];
      eta.Y[m] = static_cast<double>(m) * dt;
    }
  }
  chart.Series = {std::move(eta)};
  std::string caption = "Measured time series ";
  // A missing entry becomes 0, which the test below rejects because channel numbers start at 1;
  // the caption then goes without a gauge name.
  const int n = static_cast<std::size_t>(page.Ref.Channel) < in.Gauge1ChannelNo.size()
                    ? in.Gauge1ChannelNo[static_cast<std::size_t>(page.Ref.Channel)]
                    : 0;
  if (n >= 1 && static_cast<std::size_t>(n) <= in.Channel.size() &&
      !in.Channel[static_cast<std::size_t>(n - 1)].ChannelName.empty()) {
    caption += "(gauge: " + in.Channel[static_cast<std::size_t>(n - 1)].ChannelName + ")";
  }
  page.Captions.Set("QRLabelTimeDomainAnalysisPage2", caption);
}

// Scale factor for times, 5 for a length scale of 25. A scale that is zero, negative or NaN gives
// 0, and the spectrum functions test for that before they divide by it.
double SqrtScale(double lambda) { return lambda > 0 ? std::sqrt(lambda) : 0.0; }

// Builds names such as "QRLabelFreqDomainAmp[0]". The index counts from 0, although the texts
// shown for the same row count from 1.
std::string Indexed(const char* name, int i) { return std::string(name) + "[" + Int(i) + "]"; }

// ---------------- regular ----------------

void RegularPlaceholders(TRegularElevationReportPage& page) {
  // Reads page.Flags and page.Order, so both must be set before the call; Order determines how
  // many amplitude rows exist.
  TReportCaptions& c = page.Captions;
  const TElevationPageFlags& f = page.Flags;
  AddGeneralRows(c, f);
  AddChannelRows(c, f);
  AddRow(c, "QRLabelInputOrder", "QRLabelInputOrderValue", "Analysis Order", true);
  AddItems(c, {{"QRLabelPressureConv", "Pressure Conversion", f.FromPressure}});
  AddRow(c, "QRLabelPressureElevation", "QRLabelPressureElevationValue",
         "Elevation of transducer (m)", f.FromPressure);
  AddRow(c, "QRLabelPressureWaterDepth", "QRLabelPressureWaterDepthValue", "Water depth (m)",
         f.FromPressure);
  AddRow(c, "QRLabelPressureWaterDensity", "QRLabelPressureWaterDensityValue",
         "Density of Water (kg/m\xC2\xB3)", f.FromPressure);
  AddItems(c, {{"QRLabelFreqDomainAnalysis", "Frequency Domain Analysis", f.FreqDomain}});
  AddRow(c, "QRLabelFreqDomainWavePeriod", "QRLabelFreqDomainWavePeriodValue",
         "Wave Period, primary component (s):", f.FreqDomain);
  // Row j belongs to harmonic j + 1, so the caption named with index 0 reads "a1 (m)". The value
  // caption starts with the same text and is overwritten by the builder.
  for (int j = 0; j < page.Order; ++j) {
    const std::string text = "a" + Int(j + 1) + " (m)";
    c.Set(Indexed("QRLabelFreqDomainAmp", j), text);
    c.SetEnabled(Indexed("QRLabelFreqDomainAmp", j), f.FreqDomain);
    c.Set(Indexed("QRLabelFreqDomainAmpValue", j), text);
    c.SetEnabled(Indexed("QRLabelFreqDomainAmpValue", j), f.FreqDomain);
  }
  AddItems(c, {{"QRLabelTimeDomainAnalysis", "Time Domain Analysis", f.TimeDomain}});
  AddRow(c, "QRLabelTimeDomainHm", "QRLabelTimeDomainHmValue", "Wave height H (m):", f.TimeDomain);
  AddRow(c, "QRLabelTimeDomainTm", "QRLabelTimeDomainTmValue",
         "Wave Period, primary component (s):", f.TimeDomain);
  AddRow(c, "QRLabelTimeDomainSkewness", "QRLabelTimeDomainSkewnessValue",
         "Skewness b1:", f.TimeDomain, "b1:");
  AddRow(c, "QRLabelTimeDomainKurtosis", "QRLabelTimeDomainKurtosisValue",
         "Kurtosis b2:", f.TimeDomain, "b2");
}

void RegularSpectrum(TRegularElevationReportPage& page, const TInput& in,
                     const TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord& o) {
  TReportChartModel& chart = page.Spectrum;
  TReportSeriesModel incident = Series(TReportSeriesKind::Area, "Incident", kGreen);
  TReportSeriesModel noise = Series(TReportSeriesKind::Area, "Noise", kRed);
  incident.Stairs = noise.Stairs = true;
  chart.Left.Title = "Spectral Density [m\xC2\xB2\xC2\xB7s]";
  chart.Bottom.Title = "Frequency [Hz]";
  chart.LegendVisible = true;
  if (o.Succesfull) {
    const double sqrtScale = SqrtScale(in.LengthScale);
    const std::size_t ne = o.ErrorSpectrum.size();
    // The base frequency of the wave. A period that is not positive gives 0, which results in no
    // harmonic bars and an automatic frequency axis.
    const double f1 = o.WavePeriod > 0 ? 1 / o.WavePeriod : 0.0;
    // The error spectrum covers zero to half the prototype sample rate. With 20 Hz, scale 25 and
    // 1000 entries that is 2 Hz in steps of 0.002 Hz.
    const double fN = sqrtScale > 0 ? in.SampleFreq / sqrtScale / 2 : 0.0;
    const double df = ne > 0 ? fN / static_cast<double>(ne) : 0.0;
    // Bins per harmonic; none when the period exceeds twice the record (M rounds to 0).
    const double bins = df > 0 && std::isfinite(f1 / df) ? std::nearbyint(f1 / df) : 0.0;
    // The upper bound keeps the cast to int valid and limits the number of points made per
    // harmonic.
    if (bins >= 1 && bins < 1e7) {
      const int m = static_cast<int>(bins);
      // The bin width is adjusted so that a whole number of bins fits the base frequency and the
      // bars sit exactly on the harmonics. For a period of 7 s and df = 0.002 Hz, 71.4 is rounded
      // to 71 bins, and d becomes 0.1429 / 71 = 0.00201 Hz.
      const double d = f1 / m;
      for (std::size_t h = 0; h < o.AmpFreqDomain.size(); ++h) {
        const double base = static_cast<double>(h) * m;
        // Zero points fill the bins between two harmonics. From the second harmonic on, the first
        // of them also ends the previous bar, as a stair runs on until the next point.
        for (int j = 1; j < m; ++j) {
          incident.X.push_back((base + j - 0.5) * d);
          incident.Y.push_back(0);
        }
        const double a = o.AmpFreqDomain[h];
        incident.X.push_back((base + m - 0.5) * d);
        // A component of amplitude a has the variance a * a / 2; dividing by the bin width makes
        // the bar's area equal to it. An amplitude of 0.5 m with d = 0.002 Hz gives 0.125 / 0.002
        // = 62.5.
        incident.Y.push_back(a * a / 2 / d);
      }
      // A stair holds its value up to the next point: the top harmonic's bar is closed one bin
      // on, or it would have no width and not be drawn.
      if (!o.AmpFreqDomain.empty()) {
        incident.X.push_back((static_cast<double>(o.AmpFreqDomain.size()) * m + 0.5) * d);
        incident.Y.push_back(0);
      }
    }
    // Starts at 1 and so leaves out the zero-frequency entry. The half-bin shift centres the steps
    // as in the harmonic bars.
    for (std::size_t n = 1; n < ne && df > 0; ++n) {
      noise.X.push_back((static_cast<double>(n) - 0.5) * df);
      noise.Y.push_back(o.ErrorSpectrum[n]);
    }
    const double ymax = std::max(MaxOf(incident.Y), MaxOf(noise.Y));
    if (ymax > 0 && std::isfinite(ymax)) chart.Left.SetRange(0, 1.1 * ymax);
    if (f1 > 0 && std::isfinite(f1)) {
      // Ends half a base frequency beyond the top harmonic: three harmonics of 0.1 Hz give an axis
      // up to 0.35 Hz.
      chart.Bottom.SetRange(0, (static_cast<double>(o.AmpFreqDomain.size()) + 0.5) * f1);
    }
  }
  chart.Series = {std::move(incident), std::move(noise)};
}

void RegularElevation(TRegularElevationReportPage& page, const TInput& in,
                      const TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord& o) {
  TReportChartModel& chart = page.Elevation;
  TReportSeriesModel total = Series(TReportSeriesKind::Line, "Total", kBlack);
  TReportSeriesModel model = Series(TReportSeriesKind::Line, "", kRed);
  // The model curve is drawn as small dots over the solid measured line so that the two can be
  // told apart where they coincide.
  model.SmallDots = true;
  chart.Left.Title = "Elevation [m]";
  chart.Bottom.Title = "Time [s]";
  chart.LegendVisible = true;
  if (o.Succesfull) {
    for (std::size_t j = 0; j < o.EtaArray.size(); ++j) {
      // The samples are spaced at a thousandth of the wave period, not at the sample rate: for a
      // period of 10 s the points lie 0.01 s apart.
      total.X.push_back(o.WavePeriod / 1000 * static_cast<double>(j));
      total.Y.push_back(o.EtaArray[j]);
    }
    TWaveModelCurve curve;
    try {
      // The theoretical curve is an extra. If it cannot be calculated, the page still shows the
      // measured line.
      PlotWaveModelTimeSeries(in.RegularUOrQ_Zero, o.WavePeriod, o.H, o.WaterDepth, o.EtaArray, "",
                              curve);
    } catch (const EMarelogError&) {
      // Resets the curve in case it was partly filled before the exception.
      curve = {};
    }
    model.X = std::move(curve.Time);
    model.Y = std::move(curve.Eta);
    model.Title = curve.Title;
    // Without points there is no line to explain, so the legend entry is dropped as well.
    model.ShowInLegend = !model.X.empty();
  }
  chart.Series = {std::move(total), std::move(model)};
}

// ---------------- bichromatic ----------------

int BichromaticRows(const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord& o) {
  // Number of amplitude rows to print, matched to the order found in the first matrix row: one
  // column gives the 2 primary components, two columns give 6 rows, other counts give 12. A failed
  // analysis keeps two rows, which are needed to show "ERR".
  if (!o.Succesfull) return 2;
  const std::size_t n = o.AmpFreqDomain.empty() ? 0 : o.AmpFreqDomain[0].size();
  return n == 1 ? 2 : n == 2 ? 6 : 12;
}

void BichromaticPlaceholders(TBichromaticElevationReportPage& page) {
  // Depends on page.Flags and page.Rows, which the builder sets beforehand.
  TReportCaptions& c = page.Captions;
  const TElevationPageFlags& f = page.Flags;
  AddGeneralRows(c, f);
  AddRow(c, "QRLabelInputWaterDepth", "QRLabelInputWaterDepthValue", "Water depth:", true);
  AddChannelRows(c, f);
  AddRow(c, "QRLabelInputOrder", "QRLabelInputOrderValue", "Analysis Order", true);
  AddItems(c, {{"QRLabelInputTimeDomain", "Time Domain Analysis", f.TimeDomain}});
  AddRow(c, "QRLabelInputMinimumPointsBetweenDowncrossings",
         "QRLabelInputMinimumPointsBetweenDowncrossingsValue",
         "Min. points between downcrossings:", f.TimeDomain);
  AddRow(c, "QRLabelInputHilbertFilterLength", "QRLabelInputHilbertFilterLengthValue",
         "Hilbert filter length:", f.TimeDomain);
  AddItems(c, {{"QRLabelFreqDomainAnalysis", "Frequency Domain Analysis", f.FreqDomain}});
  AddRow(c, "QRLabelFreqDomainWavePeriod1", "QRLabelFreqDomainWavePeriod1Value",
         "Period of first primary component Tn (s):", f.FreqDomain);
  AddRow(c, "QRLabelFreqDomainWavePeriod2", "QRLabelFreqDomainWavePeriod2Value",
         "Period of second primary component Tm (s):", f.FreqDomain);
  // The index caption begins as a running number and is replaced by the component name, such as
  // "n+m", once the amplitude is known. After a failed analysis the number remains.
  for (int r = 0; r < page.Rows; ++r) {
    const std::string caption = Indexed("QRLabelFreqDomainAmp", r);
    const std::string index = Indexed("QRLabelFreqDomainAmpIndex", r);
    const std::string value = Indexed("QRLabelFreqDomainAmpValue", r);
    c.Set(caption, "a       (m):");
    c.Set(index, Int(r + 1));
    c.Set(value, "a" + Int(r + 1));
    for (const std::string* name : {&caption, &index, &value}) c.SetEnabled(*name, f.FreqDomain);
  }
  AddItems(c, {{"QRLabelTimeDomainAnalysis", "Time Domain Analysis", f.TimeDomain}});
  AddStatRows(c, f.TimeDomain);
}

// The matrix element of component row r (0-based), or nothing.
std::optional<double> BichromaticAmplitude(const TDynamicMatrix& a, int r) {
  // Matrix rows 0 and 1 hold the primaries n and m with their higher harmonics in the columns,
  // rows 2 to 7 the combinations in column 0. Component 7, "3m", is thus found at row 1, column 2.
  // The argument must lie between 0 and 11, as the tables are indexed unchecked.
  static const int kRow[12] = {0, 1, 0, 1, 2, 3, 0, 1, 4, 5, 6, 7};
  static const int kCol[12] = {0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 0, 0};
  const std::size_t row = static_cast<std::size_t>(kRow[r]);
  const std::size_t col = static_cast<std::size_t>(kCol[r]);
  // An analysis of lower order has a smaller matrix; the empty result lets the caller print "ERR"
  // for that component.
  if (row >= a.size() || col >= a[row].size()) return std::nullopt;
  return a[row][col];
}

// Appends one bar of width w centred on f as three stair points: zero just left of the edge, the
// height at f - w / 2, and zero at f + w / 2. For f = 0.1 and w = 0.004 they lie at 0.097998,
// 0.098 and 0.102. With a = 0.2 the height is 0.04 / 0.008 = 5, so the area is 0.02, the
// component's variance.
void AddBox(TReportSeriesModel& s, double f, double w, double a) {
  const double x0 = f - w * 1.001 / 2;
  const double x1 = x0 + 0.0005 * w;
  s.X.insert(s.X.end(), {x0, x1, x1 + w});
  s.Y.insert(s.Y.end(), {0.0, a * a / (2 * w), 0.0});
}

void BichromaticSpectrum(TBichromaticElevationReportPage& page, const TInput& in,
                         const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord& o) {
  TReportChartModel& chart = page.Spectrum;
  TReportSeriesModel incident = Series(TReportSeriesKind::Area, "Incident", kGreen);
  TReportSeriesModel noise = Series(TReportSeriesKind::Area, "Noise", kRed);
  incident.Stairs = noise.Stairs = true;
  chart.Left.Title = "Spectral Density [m\xC2\xB2\xC2\xB7s]";
  chart.Bottom.Title = "Frequency [Hz]";
  chart.LegendVisible = true;
  if (o.Succesfull) {
    const TDynamicMatrix& a = o.AmpFreqDomain;
    const double fn = o.WavePeriod1 > 0 ? 1 / o.WavePeriod1 : 0.0;
    const double fm = o.WavePeriod2 > 0 ? 1 / o.WavePeriod2 : 0.0;
    // The periods may come in either order (as in the window's chart); equal periods give no
    // box width and no boxes.
    const double w = std::min(0.04 * fm, 0.25 * std::abs(fm - fn));
    if (fn > 0 && fm > 0 && w > 0 && std::isfinite(w)) {
      // Base frequency of the first four matrix rows; column k stands for the multiple k + 1, so
      // row 0, column 1 lands on twice fn. Rows beyond the fourth get no box. The difference is
      // taken absolute because the periods may come in either order.
      const double base[4] = {fn, fm, fn + fm, std::abs(fm - fn)};
      for (std::size_t row = 0; row < std::min<std::size_t>(4, a.size()); ++row) {
        for (std::size_t k = 0; k < a[row].size(); ++k) {
          AddBox(incident, static_cast<double>(k + 1) * base[row], w, a[row][k]);
        }
      }
    }
    const std::size_t n = o.SpecErrorFreqDomain.size();
    const double sqrtScale = SqrtScale(in.LengthScale);
    if (n > 0 && sqrtScale > 0 && in.SampleFreq > 0) {
      // Half the prototype sample rate divided over the error spectrum: 20 Hz, scale 25 and 1000
      // entries give 0.002 Hz. The zero-frequency entry is left out by the loop that follows.
      const double d = in.SampleFreq / (2 * sqrtScale * static_cast<double>(n));
      for (std::size_t j = 1; j < n; ++j) {
        noise.X.push_back((static_cast<double>(j) - 0.5) * d);
        noise.Y.push_back(o.SpecErrorFreqDomain[j]);
      }
    }
    const double y = std::max(MaxOf(incident.Y), MaxOf(noise.Y));
    if (y > 0 && std::isfinite(y)) chart.Left.SetRange(0, 1.1 * y);
    const double l0 = a.size() > 0 ? static_cast<double>(a[0].size()) : 0.0;
    const double l1 = a.size() > 1 ? static_cast<double>(a[1].size()) : 0.0;
    // Leaves half a base frequency after the highest multiple of either primary. Two columns each
    // at 0.1 and 0.12 Hz give max(0.25, 0.3) = 0.3 Hz.
    const double xmax = std::max((l0 + 0.5) * fn, (l1 + 0.5) * fm);
    if (xmax > 0 && std::isfinite(xmax)) chart.Bottom.SetRange(0, xmax);
  }
  chart.Series = {std::move(incident), std::move(noise)};
}

void BichromaticElevation(TBichromaticElevationReportPage& page, const TInput& in,
                          const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord& o) {
  TReportChartModel& chart = page.Elevation;
  TReportSeriesModel total = Series(TReportSeriesKind::Line, "Total", kBlack);
  chart.Left.Title = "Elevation [m]";
  chart.Bottom.Title = "Time [s]";
  chart.LegendVisible = false;
  // The sample rate is a divisor below; if it is not positive, or the analysis failed, the page
  // gets a titled chart with an empty line.
  if (o.Succesfull && in.SampleFreq > 0) {
    const double dt = SqrtScale(in.LengthScale) / in.SampleFreq;
    total.X.resize(o.EtaArray.size());
    total.Y = o.EtaArray;
    for (std::size_t k = 0; k < o.EtaArray.size(); ++k) total.X[k] = static_cast<double>(k) * dt;
  }
  chart.Series = {std::move(total)};
}

}  // namespace

int ElevationDownsamplingStep(const TInput& in) {
  // The comparisons are written as negated "greater than" tests so that NaN settings also end in
  // step 1, meaning no downsampling.
  if (!in.EnableDownSampling || !(in.DownSamplingFrequency > 0) || !(in.SampleFreq > 0)) {
    return 1;
  }
  const double q = in.SampleFreq / in.DownSamplingFrequency;
  // A requested rate at or above the sample rate leaves nothing to thin out.
  if (!std::isfinite(q) || q <= 1) return 1;
  // Rounding up keeps the resulting rate at or below the requested one: 100 Hz to 30 Hz gives a
  // ratio of 3.33, step 4 and 25 Hz. The ratio is capped before the cast because a double beyond
  // the int range cannot be converted validly.
  return std::max(1, static_cast<int>(std::min(std::ceil(q), 1e9)));
}

TIrregularElevationReport MakeIrregularElevationReport(const TIrregularElevationReportRequest& r) {
  // Runs before the first page is built, so a request with missing results fails at once and not
  // halfway through the progress display.
  const std::vector<TReportPageRef> refs = CheckedPages(r, r.OutputArray);
  TIrregularElevationReport report;
  report.ShowTimeSeries = r.ShowTimeSeries;
  report.ShowBattjesDist = r.ShowBattjesDist;
  report.ShowGlukhovskyDist = r.ShowGlukhovskyDist;
  report.Pages.reserve(refs.size());
  for (std::size_t p = 0; p < refs.size(); ++p) {
    // Progress is optional and reported before the page is built, against the number of pages
    // requested.
    if (r.Progress) r.Progress(ReportProgressValue(static_cast<int>(p), r.NoPages));
    const TInput& in = (*r.InputArray)[static_cast<std::size_t>(refs[p].File)];
    const auto& o = (*r.OutputArray)[static_cast<std::size_t>(refs[p].File)]
                                    [static_cast<std::size_t>(refs[p].Channel)];
    const int k = refs[p].Channel;
    TIrregularElevationReportPage page;
    page.Ref = refs[p];
    page.Flags = FlagsOf(in);
    // Must come after Ref and Flags are set and before the values below, which it would otherwise
    // overwrite with placeholder texts.
    IrregularPlaceholders(page);
    TReportCaptions& c = page.Captions;
    const int step = ElevationDownsamplingStep(in);
    const double sqrtScale = SqrtScale(in.LengthScale);

    WriteChannelValues(c, r, in, k);
    c.Set("QRLabelInputSampleFreqValue", SampleFreqCaption(in, true));
    // The larger of the requested and the actually applied skip is shown: 100 in the input and 250
    // in the output prints 250.
    c.Set("QRLabelInputSkipValue",
          SkipValue(in, std::max(in.PointsToSkipStart, o.PointsToSkipStart),
                    std::max(in.PointsToSkipEnd, o.PointsToSkipEnd)));
    if (DataTypeOf(in.DataType) == TDataType::ElevationFromPressure) {
      c.Set("QRLabelPressureElevationValue",
            Plain(At(in.ElevationPressure, k, "transducer elevation")) + " (above bottom)");
      c.Set("QRLabelPressureWaterDepthValue",
            WaterDepthCaption(o.WaterDepth, in.AutomaticWaterDepth));
      c.Set("QRLabelPressureWaterDensityValue", Plain(in.Density));
      c.Set("QRLabelPressureCutOffValue", Plain(in.PresConvCutOffHValue) + "/gamma");
    }
    // Without filtering the values are emptied, which removes the placeholder text from the
    // disabled captions.
    c.Set("QRLabelInputFreqLowerBoundValue",
          in.DoBandPassFiltElevation ? F3(o.CutOffLowBound) + " Hz" : "");
    c.Set("QRLabelInputFreqUpperBoundValue",
          in.DoBandPassFiltElevation ? F3(o.CutOffTopBound) + " Hz" : "");

    if (in.DoFreqDomainAnalysisElevation) {
      c.Set("QRLabelInputOverlapSubseriesValue", Plain(in.Overlap * 100) + "%");
      c.Set("QRLabelInputTaperWidthValue", Plain(in.TaperWidth * 100) + "%");
      c.Set("QRLabelInputDataNoInFFTValue", Plain(o.DataNoInFFTBlock));
      c.Set("QRLabelInputNumberFFTBlocksValue", Plain(o.SubSeriesNo));
      // The settings above are printed in either case; only the calculated figures turn into "ERR"
      // when the analysis failed. Frequency and time domain have separate success flags in this
      // report.
      const bool ok = o.SuccesfullFreqDomain;
      const auto v = [&](const char* name, double value) { c.Set(name, ok ? G4(value) : "ERR"); };
      v("QRLabelFreqDomainHm0Value", o.Hm0);
      v("QRLabelFreqDomainTPValue", o.Tp);
      v("QRLabelFreqDomainT_10Value", o.T_10);
      v("QRLabelFreqDomainT01Value", o.T01);
      v("QRLabelFreqDomainT02Value", o.T02);
      v("QRLabelFreqDomainSpektralWidth4Value", o.SpectrumWidth4);
      v("QRLabelFreqDomainSpektralWidth2Value", o.SpectrumWidth2);
      // Passes the rate after downsampling, as the FFT bin width depends on the samples that were
      // really used.
      IrregularSpectrum(page, r, in, o, in.SampleFreq / step, sqrtScale);
    }
    if (in.DoTimeDomainAnalysisElevation) {
      c.Set("QRLabelInputMinimumPointsBetweenDowncrossingsValue", Int(o.FilterConstElevation));
      c.Set("QRLabelInputHilbertFilterLengthValue", Int(o.HilbertFilterLength));
      WriteStatValues(c, o.SuccesfullTimeDomain, StatsOf(o.Statistics));
      // The report is passed along for its distribution switches, which were copied from the
      // request before the page loop.
      IrregularDistributions(page, report, in, o);
    }
    // Sets a neutral caption first, so the name exists even if the time series is not wanted;
    // IrregularTimeSeries replaces it with one that may carry the gauge name.
    c.Set("QRLabelTimeDomainAnalysisPage2", "Measured time series ");
    c.SetEnabled("QRLabelTimeDomainAnalysisPage2", r.ShowTimeSeries);
    if (r.ShowTimeSeries) IrregularTimeSeries(page, in, o, step, sqrtScale);
    report.Pages.push_back(std::move(page));
  }
  return report;
}

TRegularElevationReport MakeRegularElevationReport(const TRegularElevationReportRequest& r) {
  const std::vector<TReportPageRef> refs = CheckedPages(r, r.OutputArray);
  TRegularElevationReport report;
  report.Pages.reserve(refs.size());
  for (std::size_t p = 0; p < refs.size(); ++p) {
    if (r.Progress) r.Progress(ReportProgressValue(static_cast<int>(p), r.NoPages));
    const TInput& in = (*r.InputArray)[static_cast<std::size_t>(refs[p].File)];
    const auto& o = (*r.OutputArray)[static_cast<std::size_t>(refs[p].File)]
                                    [static_cast<std::size_t>(refs[p].Channel)];
    const int c = refs[p].Channel;
    TRegularElevationReportPage page;
    page.Ref = refs[p];
    page.Flags = FlagsOf(in);
    // Limits the number of amplitude captions for negative or very large settings. It must precede
    // the placeholders, which make one row per order, while the order value below prints the
    // setting as entered.
    page.Order = std::clamp(in.RegularAnalysisOrder, 0, 1000);
    RegularPlaceholders(page);
    TReportCaptions& cap = page.Captions;
    WriteChannelValues(cap, r, in, c);
    // The regular report prints the sample rate without the downsampling note.
    cap.Set("QRLabelInputSampleFreqValue", SampleFreqCaption(in, false));
    cap.Set("QRLabelInputSkipValue", SkipValue(in, in.PointsToSkipStart, in.PointsToSkipEnd));
    cap.Set("QRLabelInputOrderValue", Int(in.RegularAnalysisOrder));
    if (DataTypeOf(in.DataType) == TDataType::ElevationFromPressure) {
      cap.Set("QRLabelPressureElevationValue",
              Plain(At(in.ElevationPressure, c, "transducer elevation")) + " (above bottom)");
      cap.Set("QRLabelPressureWaterDepthValue",
              WaterDepthCaption(o.WaterDepth, in.AutomaticWaterDepth));
      cap.Set("QRLabelPressureWaterDensityValue", Plain(in.Density));
    }
    // One flag covers both domains here, unlike in the irregular report.
    const bool ok = o.Succesfull;
    if (in.DoFreqDomainAnalysisElevation) {
      cap.Set("QRLabelFreqDomainWavePeriodValue", ok ? G4(o.WavePeriod) : "ERR");
      for (int j = 0; j < page.Order; ++j) {
        // The analysis may have delivered fewer amplitudes than the requested order; the surplus
        // rows print "ERR" instead of being read out of bounds.
        const bool has = static_cast<std::size_t>(j) < o.AmpFreqDomain.size();
        cap.Set(Indexed("QRLabelFreqDomainAmpValue", j),
                ok && has ? G4(o.AmpFreqDomain[static_cast<std::size_t>(j)]) : "ERR");
      }
      RegularSpectrum(page, in, o);
    }
    if (in.DoTimeDomainAnalysisElevation) {
      cap.Set("QRLabelTimeDomainHmValue", ok ? G4(o.H) : "ERR");
      cap.Set("QRLabelTimeDomainTmValue", ok ? G4(o.WavePeriod) : "ERR");
      cap.Set("QRLabelTimeDomainSkewnessValue", ok ? G4(o.Skewness_beta1) : "ERR");
      cap.Set("QRLabelTimeDomainKurtosisValue", ok ? G4(o.Kutosis_beta2) : "ERR");
      RegularElevation(page, in, o);
    }
    report.Pages.push_back(std::move(page));
  }
  return report;
}

TBichromaticElevationReport MakeBichromaticElevationReport(
    const TBichromaticElevationReportRequest& r) {
  const std::vector<TReportPageRef> refs = CheckedPages(r, r.OutputArray);
  TBichromaticElevationReport report;
  report.Pages.reserve(refs.size());
  for (std::size_t p = 0; p < refs.size(); ++p) {
    if (r.Progress) r.Progress(ReportProgressValue(static_cast<int>(p), r.NoPages));
    const TInput& in = (*r.InputArray)[static_cast<std::size_t>(refs[p].File)];
    const auto& o = (*r.OutputArray)[static_cast<std::size_t>(refs[p].File)]
                                    [static_cast<std::size_t>(refs[p].Channel)];
    const int c = refs[p].Channel;
    TBichromaticElevationReportPage page;
    page.Ref = refs[p];
    page.Flags = FlagsOf(in);
    // The row count comes from the results rather than from the input setting, and the
    // placeholders need it.
    page.Rows = BichromaticRows(o);
    BichromaticPlaceholders(page);
    TReportCaptions& cap = page.Captions;
    WriteChannelValues(cap, r, in, c);
    cap.Set("QRLabelInputSampleFreqValue", SampleFreqCaption(in, true));
    // The depth is taken from the input, not from the output as in the other two reports, and a
    // missing entry is shown as "ERR" instead of ending the report.
    cap.Set(
        "QRLabelInputWaterDepthValue",
        static_cast<std::size_t>(c) < in.WaterDepth.size()
            ? WaterDepthCaption(in.WaterDepth[static_cast<std::size_t>(c)], in.AutomaticWaterDepth)
            : "ERR");
    cap.Set("QRLabelInputSkipValue", SkipValue(in, in.PointsToSkipStart, in.PointsToSkipEnd));
    const bool ok = o.Succesfull;
    // The printed order is the number of columns in the first matrix row. It falls back to 1 when
    // the analysis failed or the matrix is empty.
    const int order =
        ok && !o.AmpFreqDomain.empty() ? static_cast<int>(o.AmpFreqDomain[0].size()) : 1;
    cap.Set("QRLabelInputOrderValue", Int(order));
    cap.Set("QRLabelFreqDomainWavePeriod1Value", ok ? G4(o.WavePeriod1) : "ERR");
    cap.Set("QRLabelFreqDomainWavePeriod2Value", ok ? G4(o.WavePeriod2) : "ERR");
    for (int row = 0; row < page.Rows; ++row) {
      const std::string value = Indexed("QRLabelFreqDomainAmpValue", row);
      if (!ok) {
        cap.Set(value, "ERR");
        continue;
      }
      // Rows 0 and 1 are printed for any order, rows 2 to 5 from second order and rows 6 to 11
      // from third order on. These are the same bounds as in BichromaticRows, so the skip takes
      // effect when the matrix or its first row is empty.
      const int needs = row < 2 ? 0 : row < 6 ? 2 : 3;
      if (order < needs) continue;
      cap.Set(Indexed("QRLabelFreqDomainAmpIndex", row), kBichromaticComponentNames[row]);
      const std::optional<double> a = BichromaticAmplitude(o.AmpFreqDomain, row);
      cap.Set(value, a ? G4(*a) : "ERR");
    }
    // Filled whatever the frequency domain flag says, in contrast to the other two reports; the
    // flag still governs the amplitude captions.
    BichromaticSpectrum(page, in, o);
    if (in.DoTimeDomainAnalysisElevation) {
      cap.Set("QRLabelInputMinimumPointsBetweenDowncrossingsValue", Int(o.FilterConst));
      cap.Set("QRLabelInputHilbertFilterLengthValue", Int(o.HilbertFilterLength));
      WriteStatValues(cap, ok, StatsOf(o.Statistics));
      BichromaticElevation(page, in, o);
    }
    report.Pages.push_back(std::move(page));
  }
  return report;
}
