/*
 * Lays out the results of a reflection analysis as the lines of a plain text report, with one
 * public function for each wave type. The measured and computed values arrive as finished text in
 * page records, so the code here only picks, labels and pads them; the numbers it formats itself
 * are counts and positions. Each report function fills a local line collector in print order: the
 * report head once, then for each page a file head, the input settings and the result sections
 * that its flags ask for. Failure flags on a page replace result rows with an error line but leave
 * the settings and the following pages in place.
 */
#include "analysis/reflection/reflection_report_text.h"

#include <algorithm>

#include "types/number_text.h"

namespace {

// The rule is 58 characters wide, the same as the title line of the report and the dashed section
// titles, so a change of width has to be made in all of them.
const std::string kStars(58, '*');

// Collects the report in print order. Lines are kept without line ends, so whoever writes them out
// has to add these.
class TLines {
 public:
  void Add(const std::string& line) { lines_.push_back(line); }
  void Empty(int n = 1) {
    for (int i = 0; i < n; ++i) Add("");
  }
  // Moves the lines out instead of copying them, so it belongs at the very end of a report, after
  // the last Add.
  std::vector<std::string> Take() { return std::move(lines_); }

 private:
  std::vector<std::string> lines_;
};

// The caption length as the file counts it: one per character.
std::size_t Chars(const std::string& s) {
  // Counts the bytes that start a UTF-8 character and passes over continuation bytes, which have
  // the form 10xxxxxx. The text "m³" has three bytes but counts as 2.
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// A value followed by blanks up to 12 characters.
std::string Padded(const std::string& v) {
  const std::size_t n = Chars(v);
  // A value of 5 characters gets 7 blanks. The test comes before the subtraction because the
  // lengths are unsigned: 12 - 13 would wrap to a huge count. A value of 12 or more characters
  // gets no blank, so the next text follows it directly.
  return v + std::string(n < 12 ? 12 - n : 0, ' ');
}

// Only the incident value is padded, since the reflected one ends the line. The label is taken as
// it is, so each caller must bring labels of equal length within a table, including the closing
// blank.
std::string Row(const std::string& label, const TReflectionValuePair& v) {
  return label + Padded(v.Incident) + v.Reflected;
}

void Head(TLines& out, const TReflectionReportTextHead& h, std::size_t files) {
  out.Add(kStars);
  out.Add("---------- OUTPUT FILE FROM REFLECTION ANALYSIS ----------");
  out.Add("Project:             " + h.Title);
  out.Add("Drawn by:            " + h.DrawnBy);
  out.Add("Date:                " + h.Date);
  // The count is the number of pages handed in, not a value from the head record.
  out.Add("Number of datafiles: " + IntToStr(static_cast<std::int64_t>(files)));
  out.Add(kStars);
}

// The number k is printed unchanged, so callers pass the page index plus 1.
void FileHead(TLines& out, std::size_t k) {
  out.Empty(4);
  out.Add(kStars);
  out.Add("                     File No. " + IntToStr(static_cast<std::int64_t>(k)) +
          "           ");
  out.Add(kStars);
  out.Add("------------------------- INPUT --------------------------");
}

// The caption for skipped lines is a parameter because the irregular report uses a longer run of
// dots than the other two.
void CommonInput(TLines& out, const TReflectionInputCaptions& in, const char* skipLabel) {
  out.Add("Data file........................ " + in.DataFileValue);
  out.Add("Sample frequency................. " + in.SampleFreqValue);
  out.Add("Water depth at Gauge 1........... " + in.WaterDepthValue);
  out.Add("Length scale (Prototype/Model)... " + in.LengthScaleValue);
  out.Add(std::string(skipLabel) + in.SkipValue);
}

void GaugeLines(TLines& out, const TReflectionInputCaptions& in, const char* calibLabel) {
  // Three separate passes group the lines by quantity rather than by gauge: with two gauges the
  // order is channel 1, channel 2, calibration 1, calibration 2, position 1, position 2. Without
  // gauges nothing is written.
  for (std::size_t j = 0; j < in.Gauges.size(); ++j) {
    out.Add("Gauge " + IntToStr(static_cast<std::int64_t>(j) + 1) + " channel number........... " +
            in.Gauges[j].ChannelNumber);
  }
  for (std::size_t j = 0; j < in.Gauges.size(); ++j) {
    out.Add("Gauge " + IntToStr(static_cast<std::int64_t>(j) + 1) + calibLabel +
            in.Gauges[j].CalibCoef);
  }
  for (std::size_t j = 0; j < in.Gauges.size(); ++j) {
    out.Add("Gauge " + IntToStr(static_cast<std::int64_t>(j) + 1) + " position................. " +
            in.Gauges[j].Position);
  }
}

const char* const kFreqHead = "--------------- FREQUENCY DOMAIN ANALYSIS ----------------";
const char* const kTimeHead = "------------------- TIME ANALYSIS ------------------------";
const char* const kError = "Error in calculation for this file";
// The second title starts 12 characters after the first, which matches the width that Padded gives
// the incident value.
const char* const kColumns = "                                  Incident    Reflected";

// The head of a result section: its title, then the error line (false: no rows follow) or the
// overall reflection coefficient over the column titles (true).
bool ResultHead(TLines& out, const char* title, bool failed, const std::string& overall) {
  out.Add(title);
  if (failed) {
    out.Add(kError);
    return false;
  }
  out.Add("Overall amplitude reflection coefficient " + overall);
  out.Empty();
  out.Add(kColumns);
  return true;
}

}  // namespace

// Takes the head texts from one file's entry in three parallel lists.
TReflectionReportTextHead ReflectionReportTextHead(const TDynamicVectorString& Title,
                                                   const TDynamicVectorString& DrawnBy,
                                                   const TDynamicVectorString& Date,
                                                   std::int32_t FirstFile) {
  auto at = [&](const TDynamicVectorString& v) {
    // Each list is checked on its own, so a short list blanks only its own field. Index 2 in a
    // list of two entries gives an empty text, as does a negative index.
    return FirstFile >= 0 && static_cast<std::size_t>(FirstFile) < v.size()
               ? v[static_cast<std::size_t>(FirstFile)]
               : std::string();
  };
  // The braces fill the head by position, so this order has to follow that of its members.
  return {at(Title), at(DrawnBy), at(Date)};
}

std::vector<std::string> ReflectionIrregularReportText(
    const TReflectionReportTextHead& H, const std::vector<TReflectionIrregularPage>& Pages) {
  TLines out;
  Head(out, H, Pages.size());
  for (std::size_t k = 0; k < Pages.size(); ++k) {
    const auto& p = Pages[k];
    FileHead(out, k + 1);
    CommonInput(out, p.Input, "Skipped lines........................ ");
    GaugeLines(out, p.Input, " calibration coefficient.. ");
    if (p.DoBandPass) {
      out.Add("Freq. lower bound................ " + p.FreqLowerBoundValue);
      out.Add("Freq. upper bound................ " + p.FreqUpperBoundValue);
    }
    // Settings depend only on whether the analysis was requested, so they are printed even when
    // its result section below reports a failure.
    if (p.DoFreq) {
      out.Add("Overlap of subseries............. " + p.OverlapSubseriesValue);
      out.Add("Cosine taper width............... " + p.TaperWidthValue);
      out.Add("Data no. in FFT block............ " + p.DataNoInFFTValue);
      out.Add("Number of FFT blocks............. " + p.NumberFFTBlocksValue);
    }
    if (p.DoTime) {
      out.Add("Output timeseries at x-coordinate " + p.TimeSeriesOutputXCoordValue);
      out.Add("Min. points between downcrossings " + p.MinimumPointsBetweenDowncrossingsValue);
      out.Add("Hilbert filter length............ " + p.HilbertFilterLengthValue);
    }
    out.Empty(2);
    if (p.DoFreq) {
      // The two analyses have separate failure flags here, so a failed frequency section does not
      // suppress the time section.
      if (ResultHead(out, kFreqHead, p.FreqFailed, p.FreqOverallReflCoefValue)) {
        out.Add(Row("Sig. wave height Hm0 (m)................ ", p.Hmo));
        out.Add(Row("Peak wave period TP (s)................. ", p.TP));
        out.Add(Row("Mean wave period T_10 (s)............... ", p.T_10));
        out.Add(Row("Mean wave period T01 (s)................ ", p.T01));
        out.Add(Row("Mean wave period T02 (s)................ ", p.T02));
        out.Add(Row("Broadness factor........................ ", p.SpektralWidth4));
        out.Add(Row("Narrowness parameter.................... ", p.SpektralWidth2));
      }
      // This gap follows the error line as well as the table. The time section needs none, because
      // the next file head begins with its own four empty lines.
      out.Empty(2);
    }
    if (p.DoTime) {
      if (ResultHead(out, kTimeHead, p.TimeFailed, p.TimeOverallReflCoefValue)) {
        out.Add(Row("Number of waves......................... ", p.N0Waves));
        out.Add(Row("Mean wave height Hm (m)................. ", p.Hm));
        out.Add(Row("Mean wave period Tm (s)................. ", p.Tm));
        out.Add(Row("Sig. wave height Hs (m)................. ", p.Hs));
        out.Add(Row("T_H1/3 (s).............................. ", p.TH13));
        out.Add(Row("THMax (s)............................... ", p.THmax));
        out.Add(Row("H1/10 (m)............................... ", p.H1_10));
        out.Add(Row("H1/50 (m)............................... ", p.H1_50));
        out.Add(Row("H1/100 (m).............................. ", p.H1_100));
        out.Add(Row("H1/250 (m).............................. ", p.H1_250));
        out.Add(Row("H0.1% (m)............................... ", p.H01p));
        out.Add(Row("H1% (m)................................. ", p.H1p));
        out.Add(Row("H2% (m)................................. ", p.H2p));
        out.Add(Row("H10% (m)................................ ", p.H10p));
        out.Add(Row("Groupiness factor GF.................... ", p.GF));
        out.Add(Row("Skewness b1............................. ", p.Skewness));
        out.Add(Row("Kurtosis b2............................. ", p.Kurtosis));
      }
    }
  }
  return out.Take();
}

// Unlike the irregular page, this one has a single failure flag for both domains, so a failure
// puts the error line under each requested section title.
std::vector<std::string> ReflectionRegularReportText(
    const TReflectionReportTextHead& H, const std::vector<TReflectionRegularPage>& Pages) {
  TLines out;
  Head(out, H, Pages.size());
  for (std::size_t k = 0; k < Pages.size(); ++k) {
    const auto& p = Pages[k];
    FileHead(out, k + 1);
    CommonInput(out, p.Input, "Skipped lines.................... ");
    out.Add("Analysis order................... " + p.OrderValue);
    GaugeLines(out, p.Input, " calibration function..... ");
    out.Empty(2);
    if (p.DoFreq) {
      out.Add(kFreqHead);
      if (p.Failed) {
        out.Add(kError);
      } else {
        // The section is written out here instead of through ResultHead, because its captions
        // differ and it has no incident and reflected column titles.
        out.Add("Overall amplitude reflection coefficient..... " + p.FreqOverallReflCoefValue);
        out.Add("Wave period, primary component............... " + p.FreqWavePeriodValue + " s");
        out.Empty();
        out.Add("Amplitudes of components (m):");
        for (std::size_t c = 0; c < p.Amplitudes.size(); ++c) {
          const auto& a = p.Amplitudes[c];
          // The harmonic number is the position in the list plus 1, so the first entry gives the
          // labels a1I,B, a1I,F, a1R,B and a1R,F. From a10 on, each label is one character longer
          // and the columns shift accordingly.
          const std::string n = IntToStr(static_cast<std::int64_t>(c) + 1);
          out.Add("   a" + n + "I,B = " + Padded(a.IncidentBound) + "a" + n +
                  "I,F = " + Padded(a.IncidentFree) + "a" + n +
                  "R,B = " + Padded(a.ReflectedBound) + "a" + n + "R,F = " + a.ReflectedFree);
        }
      }
      out.Empty(2);
    }
    if (p.DoTime) {
      out.Add(kTimeHead);
      if (p.Failed) {
        out.Add(kError);
      } else {
        out.Add("Overall amplitude reflection coefficient..... " + p.TimeOverallReflCoefValue);
        // The time section repeats the period text of the frequency section; the unit stands in
        // the caption here, not after the value.
        out.Add("Wave period, primary component (s)........... " + p.FreqWavePeriodValue);
        out.Empty();
        out.Add(kColumns);
        out.Add(Row("Height of total wave (m).......... ", p.Htotal));
        out.Add(Row("Height of bound wave (m).......... ", p.Hbound));
        out.Add(Row("Height of free waves (m)........... ", p.Hfree));
        out.Add(Row("Skewness b1....................... ", p.Skewness));
        out.Add(Row("Kurtosis b2....................... ", p.Kurtosis));
      }
    }
  }
  return out.Take();
}

std::vector<std::string> ReflectionBichromaticReportText(
    const TReflectionReportTextHead& H, const std::vector<TReflectionBichromaticPage>& Pages) {
  TLines out;
  Head(out, H, Pages.size());
  for (std::size_t k = 0; k < Pages.size(); ++k) {
    const auto& p = Pages[k];
    FileHead(out, k + 1);
    CommonInput(out, p.Input, "Skipped lines.................... ");
    out.Add("Analysis order................... " + p.OrderValue);
    // These time-domain settings are printed for every bichromatic page, whether or not the time
    // section is requested.
    out.Add("Output timeseries at x-coordinate " + p.TimeSeriesOutputXCoordValue);
    out.Add("Min. points between downcrossings " + p.MinimumPointsBetweenDowncrossingsValue);
    out.Add("Hilbert filter length............ " + p.HilbertFilterLengthValue);
    GaugeLines(out, p.Input, " calibration function..... ");
    out.Empty(2);
    if (p.DoFreq) {
      out.Add(kFreqHead);
      if (p.Failed) {
        out.Add(kError);
      } else {
        out.Add("Wave period, primary component n............. " + p.WavePeriod1Value + " s");
        out.Add("Wave period, primary component m............. " + p.WavePeriod2Value + " s");
        out.Empty();
        out.Add("Amplitudes of components:");
        // The component labels come from the index text of each entry, not from its position in
        // the list.
        for (const auto& a : p.Amplitudes) {
          const std::string& i = a.Index;
          const std::size_t len = Chars(i);
          // Fills the index up to 4 characters so that the equals signs line up: an index of 3
          // characters gets one blank, one of 4 or more gets none. The blanks go after the whole
          // label, not inside it.
          const std::string q(len < 4 ? 4 - len : 0, ' ');
          out.Add("   a" + i + "I,B " + q + "= " + Padded(a.IncidentBound) + "a" + i + "I,F " + q +
                  "= " + Padded(a.IncidentFree) + "a" + i + "R,B " + q + "= " +
                  Padded(a.ReflectedBound) + "a" + i + "R,F " + q + "= " + a.ReflectedFree);
        }
      }
      out.Empty(2);
    }
    if (p.DoTime) {
      // The same failure flag as in the frequency section decides here, and the table is a shorter
      // selection of the irregular time-domain rows.
      if (ResultHead(out, kTimeHead, p.Failed, p.TimeOverallReflCoefValue)) {
        out.Add(Row("Number of waves......................... ", p.N0Waves));
        out.Add(Row("Mean wave height Hm (m)................. ", p.Hm));
        out.Add(Row("Mean wave period Tm (s)................. ", p.Tm));
        out.Add(Row("Sig. wave height Hs (m)................. ", p.Hs));
        out.Add(Row("T_H1/3 (s).............................. ", p.TH13));
        out.Add(Row("THMax (s)............................... ", p.THmax));
        out.Add(Row("Groupiness factor GF.................... ", p.GF));
        out.Add(Row("Skewness b1............................. ", p.Skewness));
        out.Add(Row("Kurtosis b2............................. ", p.Kurtosis));
      }
    }
  }
  return out.Take();
}
