/*
 * Builds the BDM report as a list of text lines and hands it to the file writer. Values come from
 * the captions of the report pages, looked up by name, so the numbers arrive here already
 * formatted and only the fixed titles and the order of lines are decided in this code. A heading
 * with the project data comes first, then one block per page with its input and its results or an
 * error line. Caption names are plain strings put together at run time, so the compiler does not
 * notice a misspelled or renamed one.
 */
#include "analysis/directional/bdm_report_text.h"

#include "types/errors.h"
#include "types/number_text.h"

namespace {

// As wide as the title line below it. The parentheses matter: with braces the string would hold
// two characters, code 58 and a star.
const std::string kStars(58, '*');

// Pads the incident value to 12 characters so that the reflected one starts at a fixed distance:
// "0.123" gets 7 blanks. Longer texts get none, and the test keeps the unsigned subtraction from
// wrapping round.
std::string ResultRow(const std::string& title, const std::string& inc, const std::string& refl) {
  const std::size_t pad = inc.size() < 12 ? 12 - inc.size() : 0;
  return title + inc + std::string(pad, ' ') + refl;
}

}  // namespace

std::vector<std::string> BDMReportText(const TBDMReport& Report, const TReportProjectInfo& Info) {
  // Element 0 of these three lists is read below for the whole report, whatever the number of
  // pages; the other project lists are not used. Throwing here, before a line is built, also means
  // that SaveBDMReportAsText does not reach the writer.
  if (Info.Title.empty() || Info.DrawnBy.empty() || Info.Date.empty())
    throw EMarelogError("The BDM report text needs a project title, drawn-by and date");
  std::vector<std::string> l;
  l.push_back(kStars);
  l.push_back("--------- OUTPUT FILE FROM 3D WAVE ANALYSIS (BDM) --------");
  l.push_back("Project:             " + Info.Title[0]);
  l.push_back("Drawn by:            " + Info.DrawnBy[0]);
  l.push_back("Date:                " + Info.Date[0]);
  l.push_back("Number of datafiles: " + IntToStr(static_cast<std::int64_t>(Report.Pages.size())));
  l.push_back(kStars);
  for (std::size_t i = 0; i < Report.Pages.size(); ++i) {
    const TBDMReportPage& p = Report.Pages[i];
    // Bound to the page of this pass, so each lookup below reads the captions of the current file.
    auto c = [&p](const std::string& name) { return p.Captions.Caption(name); };
    for (int k = 0; k < 4; ++k) l.emplace_back();
    l.push_back(kStars);
    l.push_back("                     File No. " + IntToStr(static_cast<std::int64_t>(i + 1)) +
                "           ");
    l.push_back(kStars);
    l.push_back("------------------------- INPUT --------------------------");
    l.push_back("Data file........................ " + c("QRLabelInputDataFileValue"));
    l.push_back("Sample frequency................. " + c("QRLabelInputSampleFreqValue"));
    l.push_back("Water depth...................... " + c("QRLabelInputWaterDepthValue"));
    l.push_back("Length scale (Prototype/Model)... " + c("QRLabelInputLengthScaleValue"));
    for (int g = 0; g < p.GaugeCount; ++g) {
      // Adds the zero-based gauge index to the base name through BDMGaugeCaptionName, so one set
      // of base names serves all gauges of the page.
      auto gc = [&](const char* base) { return c(BDMGaugeCaptionName(base, g)); };
      l.push_back(
          gc("QRLabelInputGauge") + "Channel No: " + gc("QRLabelInputGaugeChannelNumberValue") +
          " Calib. Coef.: " + gc("QRLabelInputGaugeCalibCoefValue") +
          " X-Pos: " + gc("QRLabelInputPosXValue") + " Y-Pos: " + gc("QRLabelInputPosYValue") +
          " Z-Pos: " + gc("QRLabelInputPosZValue"));
    }
    l.push_back("Skipped lines........................ " + c("QRLabelInputSkipValue"));
    // Without a band-pass filter both bounds are left out, so the lines that follow have no fixed
    // position in the block.
    if (p.BandPass) {
      l.push_back("Freq. lower bound................ " + c("QRLabelInputFreqLowerBoundValue"));
      l.push_back("Freq. upper bound................ " + c("QRLabelInputFreqUpperBoundValue"));
    }
    l.push_back("Overlap of subseries............. " + c("QRLabelInputOverlapSubseriesValue"));
    l.push_back("Cosine taper width............... " + c("QRLabelInputTaperWidthValue"));
    l.push_back("Data no. in FFT block............ " + c("QRLabelInputDataNoInFFTValue"));
    l.push_back("Number of FFT blocks............. " + c("QRLabelInputNumberFFTBlocksValue"));
    l.push_back("Number of directions............. " + c("QRLabelInputBDMNumberOfDirectionsValue"));
    l.push_back("Initial smoothness factor........ " +
                c("QRLabelInputBDMInitialSmotthessFactorValue"));
    l.push_back("Weight........................... " + c("QRLabelInputBDMWeightValue"));
    l.push_back("Direction ranges................. " + c("QRLabelInputBDMSystemValue"));
    l.emplace_back();
    l.emplace_back();
    l.push_back("--------------------- BDM Analysis ---------------------");
    // Reliability 3 or more replaces the whole result table, the overall coefficient included, by
    // one line; the input part above is printed in either case.
    if (p.ReliabilityBDM > 2) {
      l.push_back("Error in calculation for this file");
    } else {
      l.push_back("Overall reflection coefficient... " + c("QRLabelBDMOverallReflCoefValue"));
      l.emplace_back();
      // "Incident" and the four blanks after it make 12 characters, the width ResultRow pads to;
      // change both together.
      l.push_back("                                  Incident    Reflected");
      static const struct {
        const char* Title;
        const char* Base;
      } rows[13] = {
          {"Sig. wave height Hm0 (m)......... ", "Hmo"},
          {"Peak wave period TP (s).......... ", "TP"},
          {"Mean wave period T_10 (s)......... ", "T_10"},
          {"Mean wave period T01 (s)......... ", "T01"},
          {"Mean wave period T02 (s)......... ", "T02"},
          {"Broadness factor................. ", "SpektralWidth4"},
          {"Narrowness parameter............. ", "SpektralWidth2"},
          {"Main direction - Level 1 (Deg)... ", "MainDirL1"},
          {"Main direction - Level 2 (Deg)... ", "MainDirL2"},
          {"Main direction - Level 3 (Deg)... ", "MainDirL3"},
          {"Spreading - Level 1 (Deg)........ ", "SpreadingL1"},
          {"Spreading - Level 2 (Deg)........ ", "SpreadingL2"},
          {"Spreading - Level 3 (Deg)........ ", "SpreadingL3"},
      };
      for (const auto& row : rows) {
        // Each row yields two names: base "Hmo" gives QRLabelBDMHmoIncidentValue and
        // QRLabelBDMHmoReflectedValue. The Base texts must therefore keep the spelling of the
        // captions, while the titles can change freely.
        const std::string base = std::string("QRLabelBDM") + row.Base;
        l.push_back(ResultRow(row.Title, c(base + "IncidentValue"), c(base + "ReflectedValue")));
      }
    }
    // These two and the four at the start of the next block leave six empty lines between files.
    l.emplace_back();
    l.emplace_back();
  }
  return l;
}

void SaveBDMReportAsText(const std::string& FileName, const TBDMReport& Report,
                         const TReportProjectInfo& Info) {
  // The text is complete before the writer is called, so an exception while building it leaves an
  // existing file as it was.
  WriteReportTextFile(FileName, BDMReportText(Report, Info));
}
