/*
 * Turns a built wave elevation report into lines of text and hands them to the file writer. Three
 * builders, for irregular, regular and bichromatic waves, share one path: the project header
 * first, then for each page a block head, the input rows and the result rows. The printed values
 * come from the captions stored in the page, while the request supplies the project texts and the
 * reliability codes that decide between result rows and an error line. The page's file and channel
 * indices tie the two together, so the report and the request must belong to the same analysis.
 */
#include "analysis/timeseries/elevation_report_text.h"

#include "types/errors.h"
#include "types/number_text.h"

namespace {

const char* const kStars = "**********************************************************";
// Stands in place of the result rows of an analysis whose reliability code is above 2; the heading
// of that analysis is still written.
const char* const kError = "Error in calculation for this file";

// The header carries the project texts of the first reported data file.
void Header(std::vector<std::string>& out, const TElevationReportRequest& r,
            const std::vector<TReportPageRef>& pages) {
  // The index is that of the data file, not of the page: a report that starts at the second file
  // shows the second set of project texts. With no pages it falls back to file 0.
  const std::size_t f = pages.empty() ? 0 : static_cast<std::size_t>(pages.front().File);
  // A project list that is shorter than the file index gives an empty text, so the row is still
  // written with its label alone.
  const auto text = [&](const TDynamicVectorString& v) { return f < v.size() ? v[f] : ""; };
  out.push_back(kStars);
  out.push_back("---------- OUTPUT FILE FROM TIME SERIES ANALYSIS ---------");
  out.push_back("Project:             " + text(r.ProjectInfo.Title));
  out.push_back("Drawn by:            " + text(r.ProjectInfo.DrawnBy));
  out.push_back("Date:                " + text(r.ProjectInfo.Date));
  // This counts the report pages, one for each reported channel: three channels of one file give
  // 3.
  out.push_back("Number of datafiles: " + IntToStr(static_cast<long long>(pages.size())));
  out.push_back(kStars);
}

// Writes eight lines, four of them blank to set the block apart from what precedes it. The number
// is the position in this report, starting at 1 for p = 0, and does not depend on which file or
// channel the page shows.
void BlockHead(std::vector<std::string>& out, std::size_t p) {
  out.insert(out.end(), 4, "");
  out.push_back(kStars);
  out.push_back("                     File No. " + IntToStr(static_cast<long long>(p) + 1) +
                "           ");
  out.push_back(kStars);
  out.push_back("------------------------- INPUT --------------------------");
}

// The output record of a page; a report built from other records raises instead of reading
// beyond them.
template <typename TOutputArray>
const auto& OutputOf(const TOutputArray* outputs, const TReportPageRef& ref) {
  // The order matters: the null test comes before the size test, and the file index is checked
  // before it is used to reach the channel list. A negative index turns into a very large unsigned
  // value in the cast and is refused as well.
  if (!outputs || static_cast<std::size_t>(ref.File) >= outputs->size() ||
      static_cast<std::size_t>(ref.Channel) >=
          (*outputs)[static_cast<std::size_t>(ref.File)].size()) {
    throw EMarelogError("The report text does not match the analysis results");
  }
  // The result is a reference into the caller's output array, so that array must stay alive and
  // unchanged while the page is written.
  return (*outputs)[static_cast<std::size_t>(ref.File)][static_cast<std::size_t>(ref.Channel)];
}

// Copies the references out of the pages in their order, so that one Header can serve the three
// page types.
template <typename TPage>
std::vector<TReportPageRef> Refs(const std::vector<TPage>& pages) {
  std::vector<TReportPageRef> refs;
  for (const TPage& p : pages) refs.push_back(p.Ref);
  return refs;
}

// Writes rows for one page. It holds references to the line list and to the page's captions, so it
// is made anew for each page and must not outlive either. Labels carry their own dots and trailing
// space; the value follows directly.
struct TLines {
  std::vector<std::string>& out;
  const TReportCaptions& c;
  void Line(const char* label, const char* item) { out.push_back(label + c.Caption(item)); }
  void Unit(const char* label, const char* item, const char* unit) {
    out.push_back(label + CaptionWithUnit(c.Caption(item), unit));
  }
  // The gauge rows of the input block: channel, calibration, offset (pressure only), skip.
  void Gauge(const TElevationPageFlags& f) {
    Line("Channel number....................... ", "QRLabelInputGauge1ChannelNumberValue");
    // The unit is joined to the calibration expression itself: 0.05*X is written as 0.05*X m/V.
    out.push_back("Calibration coefficient.............. " +
                  CalibrationWithUnit(c.Caption("QRLabelInputGauge1CalibCoefValue")));
    if (f.FromPressure)
      Unit("Offset............................... ", "QRLabelInputGauge1OffsetValue", "V");
    Line("Skipped lines........................ ", "QRLabelInputSkipValue");
  }
  // The rows of the pressure conversion.
  void Pressure() {
    Unit("Elevation of transducer.............. ", "QRLabelPressureElevationValue", "m");
    Unit("Water depth.......................... ", "QRLabelPressureWaterDepthValue", "m");
    Unit("Water density........................ ", "QRLabelPressureWaterDensityValue", "kg/m3");
  }
};

// The rows of the time domain statistics in output order, shared by the irregular and the
// bichromatic text; a change here alters both. The units stand in the labels, so the captions are
// added as they are. Each item name must match one that the report builder stores, as it is the
// key for the lookup.
const struct {
  const char* label;
  const char* item;
} kStatLines[] = {
    {"Number of waves...................... ", "QRLabelTimeDomainN0WavesValue"},
    {"Mean wave height Hm (m).............. ", "QRLabelTimeDomainHmValue"},
    {"Mean wave period Tm (s).............. ", "QRLabelTimeDomainTmValue"},
    {"Sig. wave height Hs (m).............. ", "QRLabelTimeDomainHsValue"},
    {"T_H13 (s)............................ ", "QRLabelTimeDomainTH13Value"},
    {"Hmax (m)............................. ", "QRLabelTimeDomainHmaxValue"},
    {"THMax (s)............................ ", "QRLabelTimeDomainTHmaxValue"},
    {"H1/10 (m)............................ ", "QRLabelTimeDomainH1_10Value"},
    {"H1/50 (m)............................ ", "QRLabelTimeDomainH1_50Value"},
    {"H1/100 (m)........................... ", "QRLabelTimeDomainH1_100Value"},
    {"H1/250 (m)........................... ", "QRLabelTimeDomainH1_250Value"},
    {"H0.1% (m)............................ ", "QRLabelTimeDomainH01pValue"},
    {"H1% (m).............................. ", "QRLabelTimeDomainH1pValue"},
    {"H2% (m).............................. ", "QRLabelTimeDomainH2pValue"},
    {"H10% (m)............................. ", "QRLabelTimeDomainH10pValue"},
    {"Groupiness factor GF................. ", "QRLabelTimeDomainGFValue"},
    {"Skewness b1.......................... ", "QRLabelTimeDomainSkewnessValue"},
    {"Kurtosis b2.......................... ", "QRLabelTimeDomainKurtosisValue"},
};

const char* const kTimeHeading =
    "--------------------- TIME DOMAIN ANALYSIS ----------------------";

}  // namespace

std::vector<std::string> IrregularElevationReportText(const TIrregularElevationReport& report,
                                                      const TIrregularElevationReportRequest& r) {
  std::vector<std::string> out;
  Header(out, r, Refs(report.Pages));
  for (std::size_t p = 0; p < report.Pages.size(); ++p) {
    const TIrregularElevationReportPage& page = report.Pages[p];
    // Fetched before the block head, so a page that does not fit the results raises before any of
    // its lines are added. The record is used here for its two reliability codes alone; the
    // numbers come from the captions.
    const auto& o = OutputOf(r.OutputArray, page.Ref);
    const TElevationPageFlags& f = page.Flags;
    TLines l{out, page.Captions};
    BlockHead(out, p);
    l.Line("Data file............................ ", "QRLabelInputDataFileValue");
    l.Line("Sample frequency..................... ", "QRLabelInputSampleFreqValue");
    l.Line("Length scale (Prototype/Model)....... ", "QRLabelInputLengthScaleValue");
    l.Gauge(f);
    // The conversion rows depend on the same flag as the offset row in Gauge, so a page shows both
    // or neither. The cut-off row is added here because the regular text uses Pressure without it.
    if (f.FromPressure) {
      l.Pressure();
      l.Line("Cut-off value of transfer function... ", "QRLabelPressureCutOffValue");
    }
    if (f.BandPass) {
      l.Line("Freq. lower bound.................... ", "QRLabelInputFreqLowerBoundValue");
      // Pads the label with dots to the 38 characters of the written-out labels, so the value
      // stands in the same column as the lower bound above it.
      out.push_back(DotPaddedLine("Freq. upper bound", 38,
                                  page.Captions.Caption("QRLabelInputFreqUpperBoundValue")));
    }
    if (f.FreqDomain) {
      l.Line("Overlap of subseries................. ", "QRLabelInputOverlapSubseriesValue");
      l.Line("Cosine taper width................... ", "QRLabelInputTaperWidthValue");
      l.Line("Data no. in FFT block................ ", "QRLabelInputDataNoInFFTValue");
      l.Line("Number of FFT blocks................. ", "QRLabelInputNumberFFTBlocksValue");
    }
    if (f.TimeDomain) {
      l.Line("Min. points between downcrossings.... ",
             "QRLabelInputMinimumPointsBetweenDowncrossingsValue");
      l.Line("Hilbert filter length................ ", "QRLabelInputHilbertFilterLengthValue");
    }
    // These two blank lines close the input rows whether or not an analysis follows.
    out.insert(out.end(), 2, "");
    if (f.FreqDomain) {
      out.push_back("----------------- FREQUENCY DOMAIN ANALYSIS ---------------");
      // The two analyses have separate codes here, so one can fail while the other still shows its
      // results. Codes up to 2 print the rows; 3 gives the error line.
      if (o.ReliabillityFreqDomain > 2) {
        out.push_back(kError);
      } else {
        l.Line("Sig. wave height Hm0 (m)............. ", "QRLabelFreqDomainHm0Value");
        l.Line("Peak wave period TP (s).............. ", "QRLabelFreqDomainTPValue");
        l.Line("Mean wave period T-10 (s)............ ", "QRLabelFreqDomainT_10Value");
        l.Line("Mean wave period T01 (s)............. ", "QRLabelFreqDomainT01Value");
        l.Line("Mean wave period T02 (s)............. ", "QRLabelFreqDomainT02Value");
        l.Line("Broadness factor..................... ", "QRLabelFreqDomainSpektralWidth4Value");
        l.Line("Narrowness parameter................. ", "QRLabelFreqDomainSpektralWidth2Value");
      }
      // Belongs to the frequency part and follows its error line too. The time domain part adds no
      // blank lines of its own, since the next block head brings four.
      out.insert(out.end(), 2, "");
    }
    if (f.TimeDomain) {
      out.push_back(kTimeHeading);
      if (o.ReliabillityTimeDomain > 2) {
        out.push_back(kError);
      } else {
        for (const auto& s : kStatLines) l.Line(s.label, s.item);
      }
    }
  }
  return out;
}

std::vector<std::string> RegularElevationReportText(const TRegularElevationReport& report,
                                                    const TRegularElevationReportRequest& r) {
  std::vector<std::string> out;
  Header(out, r, Refs(report.Pages));
  for (std::size_t p = 0; p < report.Pages.size(); ++p) {
    const TRegularElevationReportPage& page = report.Pages[p];
    // One reliability code covers both analyses of a regular wave, so a code above 2 puts the
    // error line under each heading that the flags allow.
    const auto& o = OutputOf(r.OutputArray, page.Ref);
    const TElevationPageFlags& f = page.Flags;
    TLines l{out, page.Captions};
    BlockHead(out, p);
    l.Line("Data file............................ ", "QRLabelInputDataFileValue");
    l.Line("Sample frequency..................... ", "QRLabelInputSampleFreqValue");
    l.Line("Length scale (Prototype/Model)....... ", "QRLabelInputLengthScaleValue");
    l.Gauge(f);
    l.Line("Analysis order....................... ", "QRLabelInputOrderValue");
    if (f.FromPressure) {
      l.Pressure();
    }
    out.insert(out.end(), 2, "");
    if (f.FreqDomain) {
      out.push_back("----------------- FREQUENCY DOMAIN ANALYSIS ---------------");
      if (o.Reliabillity > 2) {
        out.push_back(kError);
      } else {
        l.Line("Wave period, primary component (s)... ", "QRLabelFreqDomainWavePeriodValue");
        out.push_back("");
        out.push_back("Amplitudes of components (m):");
        // Items are counted from 0 but components are named from 1: j = 0 reads the item with
        // index [0] and writes the row a1. The number of rows is the order stored in the page, so
        // it follows the built report and not the length of the amplitude list in the output
        // record.
        for (int j = 0; j < page.Order; ++j) {
          out.push_back("   a" + IntToStr(j + 1) + " = " +
                        page.Captions.Caption("QRLabelFreqDomainAmpValue[" + IntToStr(j) + "]"));
        }
      }
      out.insert(out.end(), 2, "");
    }
    if (f.TimeDomain) {
      out.push_back(kTimeHeading);
      if (o.Reliabillity > 2) {
        out.push_back(kError);
      } else {
        l.Line("Wave height (m)...................... ", "QRLabelTimeDomainHmValue");
        l.Line("Wave period, primary component (s)... ", "QRLabelTimeDomainTmValue");
        l.Line("Skewness b1.......................... ", "QRLabelTimeDomainSkewnessValue");
        l.Line("Kurtosis b2.......................... ", "QRLabelTimeDomainKurtosisValue");
      }
    }
  }
  return out;
}

std::vector<std::string> BichromaticElevationReportText(
    const TBichromaticElevationReport& report, const TBichromaticElevationReportRequest& r) {
  std::vector<std::string> out;
  Header(out, r, Refs(report.Pages));
  for (std::size_t p = 0; p < report.Pages.size(); ++p) {
    const TBichromaticElevationReportPage& page = report.Pages[p];
    // As in the regular text, a single code decides for both analyses.
    const auto& o = OutputOf(r.OutputArray, page.Ref);
    const TElevationPageFlags& f = page.Flags;
    const TReportCaptions& c = page.Captions;
    TLines l{out, c};
    BlockHead(out, p);
    l.Line("Data file........................ ", "QRLabelInputDataFileValue");
    l.Line("Sample frequency................. ", "QRLabelInputSampleFreqValue");
    l.Line("Water depth at Gauge 1........... ", "QRLabelInputWaterDepthValue");
    l.Line("Length scale (Prototype/Model)... ", "QRLabelInputLengthScaleValue");
    // The gauge rows keep the wider labels of the other two texts, so their values stand further
    // to the right than those of the rows around them.
    l.Gauge(f);
    l.Line("Analysis order................... ", "QRLabelInputOrderValue");
    // This label fills the narrower column completely, which leaves just the space and no dots
    // before the value.
    l.Line("Min. points between downcrossings ",
           "QRLabelInputMinimumPointsBetweenDowncrossingsValue");
    l.Line("Hilbert filter length............ ", "QRLabelInputHilbertFilterLengthValue");
    out.insert(out.end(), 2, "");
    // The frequency part is written for every page here, without a flag; the time domain part
    // below still depends on one.
    out.push_back("--------------- FREQUENCY DOMAIN ANALYSIS ----------------");
    if (o.Reliabillity > 2) {
      out.push_back(kError);
      // The failed page ends with two blank lines, while a good one ends with the component line
      // and one blank line.
      out.insert(out.end(), 2, "");
    } else {
      l.Unit("Wave period, primary component n............. ", "QRLabelFreqDomainWavePeriod1Value",
             "s");
      l.Unit("Wave period, primary component m............. ", "QRLabelFreqDomainWavePeriod2Value",
             "s");
      out.push_back("");
      out.push_back("Amplitudes of components:");
      // All components are gathered on one line. With zero rows the line stays empty but is still
      // added, so the number of lines does not change.
      std::string line;
      for (int row = 0; row < page.Rows; ++row) {
        const std::string& value = c.Caption("QRLabelFreqDomainAmpValue[" + IntToStr(row) + "]");
        line += "   a" + c.Caption("QRLabelFreqDomainAmpIndex[" + IntToStr(row) + "]");
        // Right-aligns the value in 12 characters: 0.1234 has 6, so 6 spaces go before it. The
        // test is needed because the sizes are unsigned and the subtraction would wrap round for a
        // longer value, which is written whole.
        if (value.size() < 12) line.append(12 - value.size(), ' ');
        line += value;
      }
      out.push_back(line);
      out.push_back("");
    }
    if (f.TimeDomain) {
      out.push_back(kTimeHeading);
      if (o.Reliabillity > 2) {
        out.push_back(kError);
      } else {
        for (const auto& s : kStatLines) l.Line(s.label, s.item);
      }
    }
  }
  return out;
}

void SaveIrregularElevationReportAsText(const std::string& FileName,
                                        const TIrregularElevationReport& report,
                                        const TIrregularElevationReportRequest& r) {
  // The whole text is made before the writer is called, so a mismatch raised by OutputOf leaves an
  // existing target untouched. The same holds for the two functions below.
  WriteReportTextFile(FileName, IrregularElevationReportText(report, r));
}
void SaveRegularElevationReportAsText(const std::string& FileName,
                                      const TRegularElevationReport& report,
                                      const TRegularElevationReportRequest& r) {
  WriteReportTextFile(FileName, RegularElevationReportText(report, r));
}
void SaveBichromaticElevationReportAsText(const std::string& FileName,
                                          const TBichromaticElevationReport& report,
                                          const TBichromaticElevationReportRequest& r) {
  WriteReportTextFile(FileName, BichromaticElevationReportText(report, r));
}
