/*
 * Turns analysis results into the finished texts, table cells and chart points of the force,
 * force-and-moment and run-up reports. The report functions share one scheme: they list the
 * requested pages, check the arrays those pages will read, and only then fill one page record
 * after another. A mismatch found by these checks is thrown as EMarelogError before the first page
 * exists. Small helpers format single fields or compute row positions and keep no state, so pages
 * don't influence each other. What a page prints depends on its filter and correction switches,
 * its reliability grades and the success flag of the time domain analysis.
 */
#include "analysis/timeseries/load_report_values.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "analysis/timeseries/load_channel_pipeline.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

// Values echoed from the input mostly go through G15 and computed statistics through G4, so what
// the user entered keeps its digits while results are rounded for reading.
std::string G15(double v) { return FloatToStrReportGeneral(v, 15); }
std::string G4(double v) { return FloatToStrReportGeneral(v, 4); }
std::string Fix3(double v) { return FloatToStrReportFixed(v, 5, 3); }

// Callers place no return behind this call; the checks rely on it leaving by exception, so the
// code after a failed check is not reached.
[[noreturn]] void RangeError(const std::string& what) {
  throw EMarelogError("The report range does not match the results: " + what);
}

std::string Sz(std::size_t n) { return IntToStr(static_cast<std::int64_t>(n)); }

// Guards the reads of ExceedancePoints, which takes column 0 of the first count rows. A negative
// count or too few rows throws; surplus rows are accepted, and a count of 0 passes with any
// matrix. The file number is zero-based and printed from 1.
void CheckPeakRows(const TDynamicMatrix& rows, std::int32_t count, const std::string& what,
                   int file) {
  if (count < 0 || rows.size() < static_cast<std::size_t>(count))
    RangeError(what + " of data file " + IntToStr(file + 1) + " holds " + Sz(rows.size()) +
               " rows for " + IntToStr(count) + " peaks");
  for (std::int32_t j = 0; j < count; ++j)
    if (rows[static_cast<std::size_t>(j)].empty())
      RangeError(what + " of data file " + IntToStr(file + 1) + " has an empty row");
}

// Exceedance limit of each row: a column shows "Not enough data" with at most that many
// peaks (0: no limit).
constexpr std::int32_t kRowLimits[kPeakTableRows] = {0, 0, 0, 0,    0,   0,  0,
                                                     0, 0, 0, 1000, 100, 50, 10};
// Entry i belongs to table row i + 4, so the last four match the non-zero limits above. Each of
// those limits is the count at which the fraction amounts to exactly one peak: 0.1% of 1000, 1% of
// 100, 2% of 50, 10% of 10.
constexpr const char* kSubscripts[10] = {"1/3",   "1/10", "1/20", "1/50", "1/100",
                                         "1/250", "0.1%", "1%",   "2%",   "10%"};

// Captions of the F rows of the force report (8 blanks) and of the force-and-moment report (6).
TPeakTable PeakTableTexts(char symbol, bool moment, bool forceReport) {
  const std::string s(1, symbol);
  const std::string unit = moment ? "(Nm)" : "(N)";
  const std::string noun = moment ? "moment" : "force";
  TPeakTable t;
  // The row index is the link between these texts, kRowLimits and the Min and Max arrays of
  // TSideValues. Moving a row here means moving it in all of them.
  t[0].Caption = "Number of peaks:";
  t[0].TextLead = "Number of peaks.....................: ";
  t[1].Caption = "Average peak " + noun + " " + s + "   " + unit + ":";
  t[1].Subscript = "m";
  // Each lead repeats its caption literally up to the place where the subscript follows. A change
  // to the wording or the blanks of a caption has to be made in the lead as well.
  t[1].SubscriptLead = "Average peak " + noun + " " + s;
  t[2].Caption = "RMS peak " + noun + " " + s + (moment ? "       " : "      ") + unit + ":";
  t[2].Subscript = "RMS";
  t[2].SubscriptLead = "RMS peak " + noun + " " + s;
  t[3].Caption = "Minimum/maximum " + noun + " " + s + "     / " + s + "     " + unit + ":";
  t[3].Subscript = "Min";
  t[3].Subscript2 = "Max";
  t[3].SubscriptLead = "Minimum/maximum " + noun + " " + s;
  // The second subscript follows the second symbol, so this lead includes the five blanks and the
  // slash between the two symbols.
  t[3].Subscript2Lead = "Minimum/maximum " + noun + " " + s + "     / " + s;
  // The remaining rows share one caption and differ only in the subscript: row 4 takes
  // kSubscripts[0], \"1/3\", and row 13 takes kSubscripts[9], \"10%\".
  for (int r = 4; r < kPeakTableRows; ++r) {
    t[r].Caption = s + (forceReport ? "        " : "      ") + unit + ":";
    t[r].Subscript = kSubscripts[r - 4];
    t[r].SubscriptLead = s;
  }
  // The text leads are padded with dots so that the colons stand in one column, also with the lead
  // of row 0. Their F and M are written out and do not follow the symbol argument.
  if (!moment) {
    t[1].TextLead = "Average peak force (N)..............: ";
    t[2].TextLead = "RMS peak force (N)..................: ";
    t[3].TextLead = "Minimum/maximum force (N)...........: ";
    t[4].TextLead = "F1/3 (N)............................: ";
    t[5].TextLead = "F1/10 (N)...........................: ";
    t[6].TextLead = "F1/20 (N)...........................: ";
    t[7].TextLead = "F1/50 (N)...........................: ";
    t[8].TextLead = "F1/100 (N)..........................: ";
    t[9].TextLead = "F1/250 (N)..........................: ";
    t[10].TextLead = "F0.1% (N)...........................: ";
    t[11].TextLead = "F1% (N).............................: ";
    t[12].TextLead = "F2% (N).............................: ";
    t[13].TextLead = "F10% (N)............................: ";
  } else {
    t[1].TextLead = "Average peak moment (Nm)............: ";
    t[2].TextLead = "RMS peak moment (Nm)................: ";
    t[3].TextLead = "Minimum/maximum moment (Nm).........: ";
    t[4].TextLead = "M1/3 (Nm)...........................: ";
    t[5].TextLead = "M1/10 (Nm)..........................: ";
    t[6].TextLead = "M1/20 (Nm)..........................: ";
    t[7].TextLead = "M1/50 (Nm)..........................: ";
    t[8].TextLead = "M1/100 (Nm).........................: ";
    t[9].TextLead = "M1/250 (Nm).........................: ";
    t[10].TextLead = "M0.1% (Nm)..........................: ";
    t[11].TextLead = "M1% (Nm)............................: ";
    t[12].TextLead = "M2% (Nm)............................: ";
    t[13].TextLead = "M10% (Nm)...........................: ";
  }
  return t;
}

// The statistics of one side, in table order from the average row (rows 1 ... 13; row 0 is the
// number of peaks).
struct TSideValues {
  std::int32_t MinCount = 0, MaxCount = 0;
  std::array<double, kPeakTableRows> Min{}, Max{};
};

// Writes only the value cells and leaves the texts of PeakTableTexts alone. Without success every
// cell becomes \"ERR\" and v is not read.
void FillPeakTable(TPeakTable& t, bool successful, const TSideValues& v) {
  for (int r = 0; r < kPeakTableRows; ++r) {
    if (!successful) {
      t[r].MinValue = t[r].MaxValue = "ERR";
      continue;
    }
    if (r == 0) {
      t[r].MinValue = IntToStr(v.MinCount);
      t[r].MaxValue = IntToStr(v.MaxCount);
      continue;
    }
    const std::int32_t limit = kRowLimits[r];
    // Minima and maxima are judged by their own counts, so one side of a row can show a number
    // while the other does not. With 50 peaks the 2% cell reads \"Not enough data\", with 51 it
    // shows the value; the 10% cell is filled from 11 peaks on.
    t[r].MinValue = (limit > 0 && v.MinCount <= limit) ? "Not enough data" : G4(v.Min[r]);
    t[r].MaxValue = (limit > 0 && v.MaxCount <= limit) ? "Not enough data" : G4(v.Max[r]);
  }
}

// A template because the force and the force-and-moment records share these field names but not
// the names of their peak counts, which is why the caller passes the counts.
template <class R>
TSideValues ForceSide(const R& o, std::int32_t minCount, std::int32_t maxCount) {
  TSideValues v;
  v.MinCount = minCount;
  v.MaxCount = maxCount;
  // The order must be that of the table rows in PeakTableTexts. The leading 0 only holds the place
  // of row 0, which FillPeakTable prints from the counts.
  v.Min = {0,          o.FMinAve,   o.FMinRMS,   o.FMin,    o.F1_3Min, o.F1_10Min, o.F1_20Min,
           o.F1_50Min, o.F1_100Min, o.F1_250Min, o.F01pMin, o.F1pMin,  o.F2pMin,   o.F10pMin};
  v.Max = {0,          o.FMaxAve,   o.FMaxRMS,   o.FMax,    o.F1_3Max, o.F1_10Max, o.F1_20Max,
           o.F1_50Max, o.F1_100Max, o.F1_250Max, o.F01pMax, o.F1pMax,  o.F2pMax,   o.F10pMax};
  return v;
}

TSideValues MomentSide(const TTimeSeriesAnalysisResultsOutputForceMomentRecord& o) {
  TSideValues v;
  v.MinCount = o.NumOfMinPeaksMoments;
  v.MaxCount = o.NumOfMaxPeaksMoments;
  v.Min = {0,          o.MMinAve,   o.MMinRMS,   o.MMin,    o.M1_3Min, o.M1_10Min, o.M1_20Min,
           o.M1_50Min, o.M1_100Min, o.M1_250Min, o.M01pMin, o.M1pMin,  o.M2pMin,   o.M10pMin};
  v.Max = {0,          o.MMaxAve,   o.MMaxRMS,   o.MMax,    o.M1_3Max, o.M1_10Max, o.M1_20Max,
           o.M1_50Max, o.M1_100Max, o.M1_250Max, o.M01pMax, o.M1pMax,  o.M2pMax,   o.M10pMax};
  return v;
}

// Every adjustment other than 0 and 1 means offsets given by the user. UserOffsets makes the same
// distinction and must stay in step, because it decides whether the offset list is checked and
// read.
std::string OffsetText(std::int32_t adjustment, const std::string& userOffsets) {
  if (adjustment == 0) return "Offset not modified";
  if (adjustment == 1) return "Remove mean of signal";
  return userOffsets;
}

// The finite (force, moment) pairs sorted by force, equal forces in sample order: a radix sort
// on the bit patterns of the forces, linear in the number of samples.
std::vector<std::pair<float, float>> SortedByForce(const TDynamicVectorSingle& F,
                                                   const TDynamicVectorSingle& M) {
  std::vector<std::pair<float, float>> a, b;
  std::vector<std::uint32_t> keyA, keyB;
  a.reserve(F.size());
  keyA.reserve(F.size());
  for (std::size_t s = 0; s < F.size(); ++s) {
    // A pair is dropped when either half is not finite. This also keeps NaN out of the keys, where
    // it would be sorted by its bit pattern.
    if (!std::isfinite(F[s]) || !std::isfinite(M[s])) continue;
    const float f = F[s] == 0.0f ? 0.0f : F[s];  // -0 sorts with 0
    std::uint32_t bits;
    // Negative floats grow in bit pattern as they fall in value, so their bits are inverted; the
    // others only get the top bit set. The keys of -2, -1, 0 and 1 become 0x3FFFFFFF, 0x407FFFFF,
    // 0x80000000 and 0xBF800000, in ascending order.
    std::memcpy(&bits, &f, sizeof bits);
    // Ascending unsigned order of the keys is ascending order of the floats.
    keyA.push_back((bits & 0x80000000u) ? ~bits : (bits | 0x80000000u));
    // The pair keeps the force as it was; only the key uses the normalised zero. Pairs and keys
    // are pushed together and must stay parallel through all passes.
    a.push_back({F[s], M[s]});
  }
  b.resize(a.size());  // every element is written by the first pass
  keyB.resize(a.size());
  // Four passes, from the lowest byte to the highest. Each pass keeps the order of equal digits,
  // and that is what preserves the work of the earlier passes and leaves equal forces in sample
  // order.
  for (int shift = 0; shift < 32; shift += 8) {
    // Digit d is counted in slot d + 1, so after the running sum slot d holds the first target
    // index of digit d. For the digits 2, 0, 2 the sum gives slot 0 = 0 and slot 2 = 1: the 0 goes
    // to index 0, the twos to 1 and 2.
    std::array<std::size_t, 257> count{};
    for (std::uint32_t k : keyA) ++count[((k >> shift) & 0xFFu) + 1];
    for (int d = 0; d < 256; ++d) count[d + 1] += count[d];
    for (std::size_t i = 0; i < a.size(); ++i) {
      // The increment moves the slot on to the next free place of this digit. Going through the
      // elements from front to back is what makes the pass stable.
      const std::size_t to = count[(keyA[i] >> shift) & 0xFFu]++;
      b[to] = a[i];
      keyB[to] = keyA[i];
    }
    // After the swap a and keyA hold the result of this pass, so a is the right vector to return
    // after any number of passes.
    a.swap(b);
    keyA.swap(keyB);
  }
  return a;
}

bool UserOffsets(std::int32_t adjustment) { return adjustment != 0 && adjustment != 1; }

}  // namespace

// ---------------------------------------------------------------------------------------------

TLoadReportRange ReportRangeOfFiles(int fileCount, int RangeStart, int RangeEnd) {
  // Turns a range counted from 1, both ends included, into a zero-based start and a count. An end
  // beyond the last file is cut back: 3 to 9 of 5 files gives start 2 and 3 files. A start beyond
  // the last file, or no files at all, throws.
  const int end = std::min(RangeEnd, fileCount);
  if (RangeStart < 1 || RangeStart > end)
    throw EMarelogError("The report range " + IntToStr(RangeStart) + " to " + IntToStr(RangeEnd) +
                        " holds none of the " + IntToStr(fileCount) + " data files");
  return {RangeStart - 1, end - RangeStart + 1};
}

TLoadReportRange ReportRangeOfChannels(const std::vector<int>& channelsPerFile, int RangeStart,
                                       int RangeEnd) {
  const TLoadReportRange files =
      ReportRangeOfFiles(static_cast<int>(channelsPerFile.size()), RangeStart, RangeEnd);
  TLoadReportRange pages;
  // Channels of files before the range move the first page, those of files inside it add pages.
  // With 2, 3 and 1 channels and files 2 to 3, the start index is 2 and the page count 3 + 1 = 4.
  // A selected file without channels adds nothing.
  for (int f = 0; f < files.StartPageIndex + files.NoPages; ++f)
    (f < files.StartPageIndex ? pages.StartPageIndex : pages.NoPages) +=
        channelsPerFile[static_cast<std::size_t>(f)];
  return pages;
}

std::string SampleFrequencyText(double SampleFreq, bool EnableDownSampling,
                                double DownSamplingFrequency) {
  std::string text = G15(SampleFreq) + " Hz";
  // The comparison is written as a negation so that a NaN frequency also ends here, together with
  // zero and negative ones.
  if (!EnableDownSampling || !(DownSamplingFrequency > 0.0)) return text;
  const double r = SampleFreq / DownSamplingFrequency;
  if (!std::isfinite(r) || r <= 1.0) return text;
  // Only whole steps are possible, so the printed rate can be lower than the one asked for: 1000
  // Hz with 300 Hz wanted gives a ratio of 3.33, a step of 4 and the text \"250 Hz\".
  const double step = std::ceil(r);  // every step-th sample is kept
  if (step > 1.0)
    text += " (Downsampled to " + FloatToStrReportGeneral(SampleFreq / step, 5) + " Hz)";
  return text;
}

// The header count appears only for the exact text \"ASCII\". SkippedPointsCaption makes the same
// test, so that caption and value agree; extend both for another text format.
std::string SkippedPointsText(const std::string& FormatDataFile, std::int32_t HeadLineNo,
                              std::int32_t PointsToSkipStart, std::int32_t PointsToSkipEnd) {
  std::string text;
  if (FormatDataFile == "ASCII") text = "Header: " + IntToStr(HeadLineNo) + "     ";
  return text + "Start: " + IntToStr(PointsToSkipStart) + "     End: " + IntToStr(PointsToSkipEnd);
}

std::string SkippedPointsCaption(const std::string& FormatDataFile) {
  return FormatDataFile == "ASCII" ? "Skipped lines" : "Skipped data points";
}

std::string ChannelNumberText(std::int32_t ChannelNo, const ChannelArray& Channel) {
  std::string text = IntToStr(ChannelNo);
  // Channel numbers count from 1. The test for at least 1 comes first because a negative number
  // would become a huge index in the cast. A number outside the list, or a channel without a name,
  // prints as the bare number.
  if (ChannelNo >= 1 && Channel.size() >= static_cast<std::size_t>(ChannelNo)) {
    const std::string& name = Channel[static_cast<std::size_t>(ChannelNo) - 1].ChannelName;
    if (!name.empty()) text += "   -   " + name;
  }
  return text;
}

std::string ThresholdScaleSuffix(std::int32_t ScaleType, double LengthScale) {
  // At a length scale of exactly 1 model and prototype values are the same, so the suffix would
  // say nothing. Scale type 0 means no threshold is set, and the value then prints as \"None\".
  if (ScaleType == 0 || LengthScale == 1.0) return {};
  return ScaleType == 1 ? " (model)" : " (prototype)";
}

// Pairs each value with the percentage that exceeds it, taking the rows in the order given.
// Nothing is sorted here, so the row order alone decides which percentage a value gets. A count of
// zero or less gives empty lists.
TExceedancePoints ExceedancePoints(const TDynamicMatrix& rows, std::int32_t count) {
  TExceedancePoints p;
  if (count <= 0) return p;
  p.X.reserve(static_cast<std::size_t>(count));
  p.Y.reserve(static_cast<std::size_t>(count));
  // Dividing by count + 1 keeps the percentages strictly between 0 and 100, so neither end of the
  // curve lies on a limit. Four rows give 80, 60, 40 and 20.
  const double n1 = static_cast<double>(count) + 1.0;
  for (std::int32_t j = 0; j < count; ++j) {
    p.X.push_back(rows.at(static_cast<std::size_t>(j)).at(0));
    p.Y.push_back(100.0 * (1.0 - (j + 1.0) / n1));
  }
  return p;
}

// Adds the unit once behind the whole list, and only if CaptionWithUnit would change every part
// between the \" , \" separators. A single part that it returns unchanged leaves the complete text
// as it was.
std::string UnitBehindNumbers(const std::string& text, const std::string& unit) {
  if (text.empty()) return text;
  std::size_t start = 0;
  while (true) {
    const std::size_t sep = text.find(" , ", start);
    const std::string part = text.substr(start, sep == std::string::npos ? sep : sep - start);
    if (CaptionWithUnit(part, unit) == part) return text;
    if (sep == std::string::npos) break;
    // Steps over the three characters of the separator. A text that ends with one leaves an empty
    // last part, which is tested like the others.
    start = sep + 3;
  }
  return text + " " + unit;
}

// ---------------------------------------------------------------------------------------------
// Force report

TForceReportValues MakeForceReportValues(
    int StartPageIndex, int NoPages, const TTimeSeriesAnalysisResultsInputForceArray& InputArray,
    const TTimeSeriesAnalysisResultsOutputForceArray& OutputArray,
    const TReportProjectInfo& ProjectInfo) {
  // One page per channel entry: the length of Gauge1ChannelNo sets the number of pages of a file,
  // and the other lists of that file are then checked against it.
  std::vector<int> channels;
  channels.reserve(InputArray.size());
  for (const auto& in : InputArray) channels.push_back(static_cast<int>(in.Gauge1ChannelNo.size()));
  const std::vector<TReportPageRef> walk = WalkReportPages(channels, StartPageIndex, NoPages);

  // Every index the pages read is checked before the first page is made.
  for (const TReportPageRef& pg : walk) {
    const auto k = static_cast<std::size_t>(pg.File);
    const auto l = static_cast<std::size_t>(pg.Channel);
    const auto& in = InputArray[k];
    const std::string f = " of data file " + IntToStr(pg.File + 1);
    if (OutputArray.size() <= k || OutputArray[k].size() <= l)
      RangeError("no results for channel entry " + Sz(l + 1) + f);
    if (in.Gauge1CalibFunction.size() <= l)
      RangeError("no calibration function for channel entry " + Sz(l + 1) + f);
    // The offset list is needed only for user offsets, since the page reads it only in that case.
    // The threshold lists below are treated in the same way for scale type 0.
    if (UserOffsets(in.OffsetAdjustment) && in.Offset.size() <= l)
      RangeError("no offset for channel entry " + Sz(l + 1) + f);
    if (in.ThresholdForceScaleType != 0 &&
        (in.MinForceThreshold.size() <= l || in.MaxForceThreshold.size() <= l))
      RangeError("no threshold for channel entry " + Sz(l + 1) + f);
    const auto& out = OutputArray[k][l];
    // Peak rows of a failed analysis are not read by the page, so they may have any size.
    if (out.SuccesfullTimeDomain) {
      CheckPeakRows(out.MinForceArray, out.NumOfMinPeaks, "the minimum peaks", pg.File);
      CheckPeakRows(out.MaxForceArray, out.NumOfMaxPeaks, "the maximum peaks", pg.File);
    }
  }
  CheckReportProjectInfo(walk, ProjectInfo);

  TForceReportValues values;
  values.StartPageIndex = StartPageIndex;
  values.NoPages = NoPages;
  values.Pages.reserve(walk.size());
  for (std::size_t i = 0; i < walk.size(); ++i) {
    const TReportPageRef& pg = walk[i];
    const auto l = static_cast<std::size_t>(pg.Channel);
    const auto& in = InputArray[static_cast<std::size_t>(pg.File)];
    const auto& out = OutputArray[static_cast<std::size_t>(pg.File)][l];
    TForceReportPage p;
    p.File = pg.File;
    p.Channel = pg.Channel;
    p.BandPass = in.DoBandPassFiltForces;
    p.DynAmp = in.DynamicalAmpCorrection;
    // The reliability grade and the success flag are separate: a page can carry this error mark
    // and still show values, because the \"ERR\" cells depend on the flag alone.
    p.TimeDomainError = out.ReliabillityTimeDomain > 2;

    p.SkipCaption = SkippedPointsCaption(in.FormatDataFile);
    p.EigenFreqCaption = p.DynAmp ? "Eigen frequency:" : "No corrections performed";
    p.LowerBoundCaption = p.BandPass ? "Freq. lower bound:" : "No filtering done";
    const std::string suffix = ThresholdScaleSuffix(in.ThresholdForceScaleType, in.LengthScale);
    p.MinThresholdCaption = "Threshold min. peaks" + suffix;
    p.MaxThresholdCaption = "Threshold max. peaks" + suffix;

    p.DataFile = in.FileName;
    p.SampleFreq =
        SampleFrequencyText(in.SampleFreq, in.EnableDownSampling, in.DownSamplingFrequency);
    p.LengthScale = G15(in.LengthScale);
    p.ChannelNumber = ChannelNumberText(in.Gauge1ChannelNo[l], in.Channel);
    p.Offset = OffsetText(in.OffsetAdjustment,
                          UserOffsets(in.OffsetAdjustment) ? G15(in.Offset[l]) : std::string());
    p.CalibFunction = in.Gauge1CalibFunction[l];
    p.Skip = SkippedPointsText(in.FormatDataFile, in.HeadLineNo, in.PointsToSkipStart,
                               in.PointsToSkipEnd);
    // The correction fields are filled only with the correction on; otherwise they keep their
    // initial state and the caption above says that no correction was made.
    if (p.DynAmp) {
      p.EigenFreq = Fix3(in.EigenFreq) + " Hz";
      p.DampingRatio = FloatToStrReportFixed(in.DampingRatio, 7, 5);
      p.CutOffFreq = Fix3(in.ForceDynAmpCorFilterCutOffFactor * in.EigenFreq) + "Hz";
      p.CorrectionNote = DynamicAmplificationRemarks(out.CommentsTimeDomain);
      p.FilterLength = IntToStr(out.ForceDynAmpCorFilterLength);
      p.TaperWidth =
          in.ForceDynAmpCorFilterTaperFilter
              ? FloatToStrReportFixed(in.ForceDynAmpCorFilterTaperWidth * 100.0, 5, 2) + "%"
              : "0%";
    }
    if (p.BandPass) {
      // The printed band limits are those stored with the results, not taken from the input
      // settings.
      p.LowerBound = Fix3(out.CutOffLowBound) + " Hz";
      p.UpperBound = Fix3(out.CutOffTopBound) + " Hz";
    }
    p.MinPointsMinPeaks = IntToStr(out.MinForceFilterConst);
    p.MinPointsMaxPeaks = IntToStr(out.MaxForceFilterConst);
    if (in.ThresholdForceScaleType == 0) {
      p.MinThreshold = p.MaxThreshold = "None";
    } else {
      p.MinThreshold = G15(in.MinForceThreshold[l]) + " N";
      p.MaxThreshold = G15(in.MaxForceThreshold[l]) + " N";
    }

    p.Drift = out.SuccesfullTimeDomain ? G4(out.FTimeAve) : "ERR";
    p.Rows = PeakTableTexts('F', false, true);
    // Called after a failure too, because this is the call that writes \"ERR\" into the cells. The
    // chart points below are then simply left empty.
    FillPeakTable(p.Rows, out.SuccesfullTimeDomain,
                  ForceSide(out, out.NumOfMinPeaks, out.NumOfMaxPeaks));
    if (out.SuccesfullTimeDomain) {
      p.MinPeaks = ExceedancePoints(out.MinForceArray, out.NumOfMinPeaks);
      p.MaxPeaks = ExceedancePoints(out.MaxForceArray, out.NumOfMaxPeaks);
    }
    // The footer gets the position within this report, counted from 0, together with the data file
    // the page belongs to.
    p.Footer =
        ReportFooterTexts(ProjectInfo, pg.File, static_cast<int>(i), NoPages, TReportSheet::Single);
    values.Pages.push_back(std::move(p));
  }
  return values;
}

// Tops of the rows in the two columns of the input block: 17 from row to row, 27 where a new group
// begins. Rows of a switched-off option collapse onto the row above instead of leaving a gap.
TForceInputLayout ForceInputLayout(bool BandPass, bool DynAmp) {
  TForceInputLayout l;
  for (int r = 0; r < 8; ++r) l.Left[r] = 52 + 17 * r;  // 52 ... 171
  l.Left[8] = 198;
  l.Left[9] = 215;
  // With the correction on these rows continue at 232, 249, 266 and 283; without it all four rest
  // at 215.
  for (int r = 10; r < 14; ++r) l.Left[r] = DynAmp ? l.Left[r - 1] + 17 : 215;
  l.Right[0] = 52;
  l.Right[1] = 69;
  // Without band pass the upper bound shares the top of the lower bound, 69, and everything below
  // moves up by one row: the next group starts at 96 instead of 113.
  const int u = BandPass ? 86 : 69;
  l.Right[2] = u;
  l.Right[3] = u + 27;
  for (int r = 4; r < 8; ++r) l.Right[r] = u + 44 + 17 * (r - 4);
  return l;
}

// ---------------------------------------------------------------------------------------------
// Force-and-moment report

TForceMomentFilterRows ForceMomentFilterRows(bool BandPass, bool DynAmp) {
  TForceMomentFilterRows f;
  f.LowerCaption = BandPass ? "Bandpass freq. lower bound:" : "No bandpass filtering done";
  // The caption \"No bandpass filtering done\" is left out when only the amplitude correction is
  // active, because that correction also sets an upper frequency limit.
  f.LowerCaptionPrints = BandPass || !DynAmp;
  f.LowerValuePrints = BandPass || DynAmp;
  f.UpperPrints = BandPass || DynAmp;
  f.EigenCaption = DynAmp ? "Dyn. amp. eigen frequency:" : "Dynamic amplification correction";
  f.DampingPrints = DynAmp;
  return f;
}

std::array<int, 12> ForceMomentRightColumnTops(bool BandPass, bool DynAmp) {
  // The running y makes each top depend on the ones before it, so the order of these statements is
  // the order on paper. With both options on, the tops run 37, 54, 71, 88, 105, 132 and on to 234;
  // with both off, 37, 54, 54, 71, 71, 98 and on to 200.
  std::array<int, 12> t{};
  int y = 37;
  t[0] = y;          // Filtering
  t[1] = (y += 17);  // lower bound
  t[2] = BandPass ? (y += 17) : y;
  t[3] = (y += 17);  // eigen frequency
  t[4] = DynAmp ? (y += 17) : y;
  t[5] = (y += 27);  // Time Domain Analysis
  for (int r = 6; r < 12; ++r) t[r] = (y += 17);
  return t;
}

TForceMomentReportValues MakeForceMomentReportValues(
    int StartPageIndex, int NoPages,
    const TTimeSeriesAnalysisResultsInputForceMomentArray& InputArray,
    const TTimeSeriesAnalysisResultsOutputForceMomentArray& OutputArray,
    const TReportProjectInfo& ProjectInfo) {
  // One page per data file here, whatever its channels. Taking the shorter of the two arrays means
  // that a file index below this count is valid in both.
  const std::vector<TReportPageRef> walk = WalkReportFiles(
      static_cast<int>(std::min(InputArray.size(), OutputArray.size())), StartPageIndex, NoPages);
  for (int i = 0; i < NoPages; ++i) {
    const int f = StartPageIndex + i;
    const auto& out = OutputArray[static_cast<std::size_t>(f)];
    // These conditions repeat the ones under which the pages below read the arrays. Whoever
    // changes when a chart is filled must change the matching check too.
    if (out.ReliabillityForces <= 2 && out.SuccesfullTimeDomain) {
      CheckPeakRows(out.MinForceArray, out.NumOfMinPeaksForces, "the minimum force peaks", f);
      CheckPeakRows(out.MaxForceArray, out.NumOfMaxPeaksForces, "the maximum force peaks", f);
    }
    if (out.ReliabillityForces <= 2 && out.ReliabillityMoments <= 2 && out.SuccesfullTimeDomain) {
      CheckPeakRows(out.MinMomentArray, out.NumOfMinPeaksMoments, "the minimum moment peaks", f);
      CheckPeakRows(out.MaxMomentArray, out.NumOfMaxPeaksMoments, "the maximum moment peaks", f);
      // SortedByForce and the search for the largest force use one index for both series, so
      // unequal lengths would read past the shorter one.
      if (out.TimeSeriesForceArray.size() != out.TimeSeriesMomentArray.size())
        RangeError("the force and moment series of data file " + IntToStr(f + 1) +
                   " differ in length");
    }
  }
  CheckReportProjectInfo(walk, ProjectInfo);

  TForceMomentReportValues values;
  values.StartPageIndex = StartPageIndex;
  values.NoPages = NoPages;
  values.Pages.reserve(static_cast<std::size_t>(NoPages));
  for (int i = 0; i < NoPages; ++i) {
    const int f = StartPageIndex + i;
    const auto& in = InputArray[static_cast<std::size_t>(f)];
    const auto& out = OutputArray[static_cast<std::size_t>(f)];
    TForceMomentReportPage p;
    p.File = f;
    p.BandPass = in.DoBandPassFiltForces;
    p.DynAmp = in.DynamicalAmpCorrection;
    p.ForcesPrint = out.ReliabillityForces <= 2;
    p.MomentsPrint = out.ReliabillityMoments <= 2;
    p.CombinedChartsPrint = p.ForcesPrint && p.MomentsPrint;
    p.Filter = ForceMomentFilterRows(p.BandPass, p.DynAmp);

    p.SkipCaption = SkippedPointsCaption(in.FormatDataFile);
    const std::string fs = ThresholdScaleSuffix(in.ThresholdForceScaleType, in.LengthScale);
    const std::string ms = ThresholdScaleSuffix(in.ThresholdMomentScaleType, in.LengthScale);
    p.MinForceThresholdCaption = "Force threshold min. peaks" + fs;
    p.MaxForceThresholdCaption = "Force threshold max. peaks" + fs;
    p.MinMomentThresholdCaption = "Moment threshold min. peaks" + ms;
    p.MaxMomentThresholdCaption = "Moment threshold max. peaks" + ms;

    p.DataFile = in.FileName;
    p.SampleFreq =
        SampleFrequencyText(in.SampleFreq, in.EnableDownSampling, in.DownSamplingFrequency);
    p.LengthScale = G15(in.LengthScale);
    p.ChannelNumbers = IntToStr(in.Gauge1ChannelNoForcesAndMoments) + " , " +
                       IntToStr(in.Gauge2ChannelNoForcesAndMoments);
    // Each gauge has a single offset field here instead of a list, so both can be formatted
    // without a check; OffsetText drops the text when it is not needed.
    p.Offsets = OffsetText(in.OffsetAdjustment, G15(in.Offset1ForcesAndMoments) + " , " +
                                                    G15(in.Offset2ForcesAndMoments));
    p.CalibFunctions =
        in.Gauge1CalibFunctionForcesAndMoments + " , " + in.Gauge2CalibFunctionForcesAndMoments;
    p.GaugePositions = G15(in.Pos1) + " , " + G15(in.Pos2);
    p.ResultsPosition = G15(in.PosResults);
    p.Skip = SkippedPointsText(in.FormatDataFile, in.HeadLineNo, in.PointsToSkipStart,
                               in.PointsToSkipEnd);
    if (p.BandPass) p.LowerBound = Fix3(out.CutOffLowBound) + " Hz";
    if (p.BandPass || p.DynAmp) {
      // The upper limit is the lower of the band top and the correction cut-off. 1E99 stands for
      // no band limit, so the cut-off replaces it. With a factor of 0.5 and an eigen frequency of
      // 20 Hz, a band top of 15 prints as 10 and one of 5 stays 5.
      double upper = p.BandPass ? out.CutOffTopBound : 1E99;
      const double dynCutOff = in.ForceDynAmpCorFilterCutOffFactor * in.EigenFreq;
      if (p.DynAmp && upper > dynCutOff) upper = dynCutOff;
      p.UpperBound = Fix3(upper) + " Hz";
    }
    p.EigenFreq = p.DynAmp ? Fix3(in.EigenFreq) + " Hz" : "None";
    if (p.DynAmp) {
      p.DampingRatio = Fix3(in.DampingRatio);
      p.CutOffFreq = Fix3(in.ForceDynAmpCorFilterCutOffFactor * in.EigenFreq) + " Hz";
      p.CorrectionNote = DynamicAmplificationRemarks(out.CommentsForces);
      p.FilterLength = IntToStr(out.ForceDynAmpCorFilterLength);
      p.TaperWidth =
          in.ForceDynAmpCorFilterTaperFilter ? Fix3(in.ForceDynAmpCorFilterTaperWidth) + "%" : "0%";
    }
    p.MinPointsMinPeaks = IntToStr(out.MinForceFilterConst);
    p.MinPointsMaxPeaks = IntToStr(out.MaxForceFilterConst);
    if (in.ThresholdForceScaleType == 0) {
      p.MinForceThreshold = p.MaxForceThreshold = "None";
    } else {
      p.MinForceThreshold = G15(in.MinForceThresholdForcesAndMoments) + " N";
      p.MaxForceThreshold = G15(in.MaxForceThresholdForcesAndMoments) + " N";
    }
    if (in.ThresholdMomentScaleType == 0) {
      p.MinMomentThreshold = p.MaxMomentThreshold = "None";
    } else {
      p.MinMomentThreshold = G15(in.MinMomentThresholdForcesAndMoments) + " Nm";
      p.MaxMomentThreshold = G15(in.MaxMomentThresholdForcesAndMoments) + " Nm";
    }

    const bool ok = out.SuccesfullTimeDomain;
    // The row captions are set in any case, the value cells only for the quantity that is reliable
    // enough to print.
    p.ForceRows = PeakTableTexts('F', false, false);
    p.MomentRows = PeakTableTexts('M', true, false);
    if (p.ForcesPrint) {
      p.DriftForce = ok ? G4(out.FTimeAve) : "ERR";
      FillPeakTable(p.ForceRows, ok,
                    ForceSide(out, out.NumOfMinPeaksForces, out.NumOfMaxPeaksForces));
      if (ok) {
        p.MinForcePeaks = ExceedancePoints(out.MinForceArray, out.NumOfMinPeaksForces);
        p.MaxForcePeaks = ExceedancePoints(out.MaxForceArray, out.NumOfMaxPeaksForces);
      }
    }
    if (p.MomentsPrint) {
      p.DriftMoment = ok ? G4(out.MTimeAve) : "ERR";
      FillPeakTable(p.MomentRows, ok, MomentSide(out));
    }
    // The moment charts also need reliable forces, although the moment table above does not. That
    // table can therefore be filled while these point lists stay empty.
    if (p.CombinedChartsPrint && ok) {
      p.MinMomentPeaks = ExceedancePoints(out.MinMomentArray, out.NumOfMinPeaksMoments);
      p.MaxMomentPeaks = ExceedancePoints(out.MaxMomentArray, out.NumOfMaxPeaksMoments);
      const auto& F = out.TimeSeriesForceArray;
      const auto& M = out.TimeSeriesMomentArray;
      const std::size_t n = F.size();
      // Index of the largest force; the strict comparison keeps the earliest of equal maxima. For
      // an empty series it stays 0, which is why n is tested before it is used further down.
      std::size_t largest = 0;
      for (std::size_t s = 1; s < n; ++s)
        if (F[s] > F[largest]) largest = s;
      // The scatter points in ascending order of force (the charts keep them so), samples that
      // are not finite left out.
      const std::vector<std::pair<float, float>> sorted = SortedByForce(F, M);
      p.ScatterForce.reserve(sorted.size());
      p.ScatterMoment.reserve(sorted.size());
      p.ArmForce.reserve(sorted.size());
      p.ArmPoint.reserve(sorted.size());
      for (std::size_t s = 0; s < sorted.size(); ++s) {
        const double force = sorted[s].first;
        const double moment = sorted[s].second;
        p.ScatterForce.push_back(force);
        p.ScatterMoment.push_back(moment);
        // A force of exactly zero has no point of attack.
        if (force != 0.0) {
          // Zero forces are skipped, so the arm lists can be shorter than the scatter lists, and
          // their indices do not correspond.
          p.ArmForce.push_back(force);
          p.ArmPoint.push_back(moment / force);
        }
      }
      if (n > 0 && F[largest] != 0.0) {
        // The axis is centred on the point of attack at the largest force and reaches one length
        // scale to either side. A moment of 6 at a force of 3 with a length scale of 10 gives -8
        // to 12.
        const double a = static_cast<double>(M[largest]) / F[largest];
        const double lo = a - in.LengthScale, hi = a + in.LengthScale;
        // Rejects limits spoiled by samples that are not finite, and a length scale of zero or
        // less, which would give an empty or reversed axis. ArmAxisFixed is then not set.
        if (std::isfinite(lo) && std::isfinite(hi) && lo < hi) {
          p.ArmAxisFixed = true;
          p.ArmAxisMin = lo;
          p.ArmAxisMax = hi;
        }
      }
    }
    p.Footer = ReportFooterTexts(ProjectInfo, f, i, NoPages, TReportSheet::Single);
    values.Pages.push_back(std::move(p));
  }
  return values;
}

// ---------------------------------------------------------------------------------------------
// Run-up report

TRunUpReportValues MakeRunUpReportValues(
    int StartPageIndex, int NoPages,
    const TTimeSeriesAnalysisResultsInputRunUpDownArray& InputArray,
    const TTimeSeriesAnalysisResultsOutputRunUpDownArray& OutputArray,
    const TReportProjectInfo& ProjectInfo) {
  // Follows the same steps as MakeForceReportValues, with one page per channel entry, but has no
  // thresholds and no amplitude correction.
  std::vector<int> channels;
  channels.reserve(InputArray.size());
  for (const auto& in : InputArray) channels.push_back(static_cast<int>(in.Gauge1ChannelNo.size()));
  const std::vector<TReportPageRef> walk = WalkReportPages(channels, StartPageIndex, NoPages);

  for (const TReportPageRef& pg : walk) {
    const auto k = static_cast<std::size_t>(pg.File);
    const auto j = static_cast<std::size_t>(pg.Channel);
    const auto& in = InputArray[k];
    const std::string f = " of data file " + IntToStr(pg.File + 1);
    if (OutputArray.size() <= k || OutputArray[k].size() <= j)
      RangeError("no results for channel entry " + Sz(j + 1) + f);
    if (in.Gauge1CalibFunction.size() <= j)
      RangeError("no calibration function for channel entry " + Sz(j + 1) + f);
    if (UserOffsets(in.OffsetAdjustment) && in.Offset.size() <= j)
      RangeError("no offset for channel entry " + Sz(j + 1) + f);
    const auto& out = OutputArray[k][j];
    if (out.SuccesfullTimeDomain) {
      // Run-up and run-down share the one count NumOfWaves, so both arrays need at least that many
      // rows.
      CheckPeakRows(out.LineRunUpArray, out.NumOfWaves, "the run-up events", pg.File);
      CheckPeakRows(out.LineRunDownArray, out.NumOfWaves, "the run-down events", pg.File);
    }
  }
  CheckReportProjectInfo(walk, ProjectInfo);

  TRunUpReportValues values;
  values.StartPageIndex = StartPageIndex;
  values.NoPages = NoPages;
  values.Pages.reserve(walk.size());
  for (std::size_t i = 0; i < walk.size(); ++i) {
    const TReportPageRef& pg = walk[i];
    const auto j = static_cast<std::size_t>(pg.Channel);
    const auto& in = InputArray[static_cast<std::size_t>(pg.File)];
    const auto& out = OutputArray[static_cast<std::size_t>(pg.File)][j];
    TRunUpReportPage p;
    p.File = pg.File;
    p.Channel = pg.Channel;
    p.BandPass = in.DoBandPassFiltRunUpDown;
    p.TimeDomainError = out.ReliabillityTimeDomain > 2;
    p.SkipCaption = SkippedPointsCaption(in.FormatDataFile);
    p.LowerBoundCaption = p.BandPass ? "Freq. lower bound:" : "No filtering done";
    p.DataFile = in.FileName;
    p.SampleFreq =
        SampleFrequencyText(in.SampleFreq, in.EnableDownSampling, in.DownSamplingFrequency);
    p.LengthScale = G15(in.LengthScale);
    p.ChannelNumber = ChannelNumberText(in.Gauge1ChannelNo[j], in.Channel);
    p.Offset = OffsetText(in.OffsetAdjustment,
                          UserOffsets(in.OffsetAdjustment) ? G15(in.Offset[j]) : std::string());
    p.CalibFunction = in.Gauge1CalibFunction[j];
    p.Skip = SkippedPointsText(in.FormatDataFile, in.HeadLineNo, in.PointsToSkipStart,
                               in.PointsToSkipEnd);
    if (p.BandPass) {
      p.LowerBound = Fix3(out.CutOffLowBound) + " Hz";
      p.UpperBound = Fix3(out.CutOffTopBound) + " Hz";
    } else {
      p.LowerBound = "Freq. lower bound:";  // not printed
    }
    p.MinPointsBetweenDowncrossings = IntToStr(out.FilterConstRunUpDown);

    if (!out.SuccesfullTimeDomain) {
      p.RunUp.fill("ERR");
      p.RunDown.fill("ERR");
      p.NumberOfEvents = "ERR";
    } else {
      const std::int32_t n = out.NumOfWaves;
      // The limits passed below are those of the 1%, 2% and 10% rows in kRowLimits, repeated here
      // because this table has its own layout. An event count equal to the limit is still too few:
      // 50 events give no 2% value.
      auto limited = [n](double v, std::int32_t limit) {
        return n <= limit ? std::string("Not enough data") : G4(v);
      };
      p.NumberOfEvents = IntToStr(n);
      // The position in the list is the table row: maximum, 1%, 2%, 10%, then Rus and the average.
      // RunDown must keep the same order.
      p.RunUp = {G4(out.RuMax),
                 limited(out.Ru1percent, 100),
                 limited(out.Ru2percent, 50),
                 limited(out.Ru10percent, 10),
                 G4(out.Rus),
                 G4(out.RuAve)};
      p.RunDown = {G4(out.RdMax),
                   limited(out.Rd1percent, 100),
                   limited(out.Rd2percent, 50),
                   limited(out.Rd10percent, 10),
                   G4(out.Rds),
                   G4(out.RdAve)};
      p.RunUpPoints = ExceedancePoints(out.LineRunUpArray, n);
      p.RunDownPoints = ExceedancePoints(out.LineRunDownArray, n);
    }
    p.Footer =
        ReportFooterTexts(ProjectInfo, pg.File, static_cast<int>(i), NoPages, TReportSheet::Single);
    values.Pages.push_back(std::move(p));
  }
  return values;
}

// The two tops differ by one row of 17: without band pass the upper bound falls back onto the row
// above.
int RunUpUpperBoundTop(bool BandPass) { return BandPass ? 101 : 84; }
