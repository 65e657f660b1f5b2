/*
 * Lays out prepared report values as lines of text and hands them to the file writer. The three
 * report functions follow one path: a head with project texts, then for each page a page head, the
 * inputs and the results, gathered in a TLines and moved out at the end. The values arrive as
 * finished texts, so the work here is labels, units, column padding and the choice of which lines
 * appear. A failed analysis replaces its results with one error line, and the remaining pages
 * still follow.
 */
#include "analysis/timeseries/load_report_text.h"

#include "types/errors.h"
#include "types/number_text.h"

namespace {

// The parentheses matter: with braces this would be a string of two characters instead of 58
// stars.
const std::string kStars(58, '*');

// Collects the lines of one report in the order in which they are added. Line ends are not part of
// the lines.
class TLines {
 public:
  void Add(const std::string& line) { lines_.push_back(line); }
  // Adds n empty lines; zero or a negative n adds none.
  void Empty(int n = 1) {
    for (int i = 0; i < n; ++i) Add({});
  }
  // Moves the list out without copying it, so this must be the last call on the object. The report
  // functions use it only in their return statement.
  std::vector<std::string> Take() { return std::move(lines_); }

 private:
  std::vector<std::string> lines_;
};

void Head(TLines& out, const char* title, const TReportProjectInfo& info, int firstFile,
          int NoPages) {
  // A negative index turns into a very large one here and so fails the size check below instead of
  // reading before the list.
  const auto k = static_cast<std::size_t>(firstFile);
  // All three lists are checked before the first line is added, since indexing past their end
  // would be undefined. Only the lists printed in the head are checked. The message counts files
  // from one: index 0 with empty lists reports data file 1.
  if (info.Title.size() <= k || info.DrawnBy.size() <= k || info.Date.size() <= k)
    throw EMarelogError("The project information has no entry for data file " +
                        IntToStr(firstFile + 1));
  out.Add(kStars);
  out.Add(title);
  out.Add("Project:             " + info.Title[k]);
  out.Add("Drawn by:            " + info.DrawnBy[k]);
  out.Add("Date:                " + info.Date[k]);
  // The number is the page count of the values, not a count of distinct files: two files with
  // three channels each give 6.
  out.Add("Number of datafiles: " + IntToStr(NoPages));
  out.Add(kStars);
}

// Takes the zero-based position of the page within the report and prints it counted from one. It
// is not the file's index in the input: a report that starts at the second file still begins with
// "File No. 1".
void PageHead(TLines& out, int page) {
  out.Empty(4);
  out.Add(kStars);
  out.Add("                     File No. " + IntToStr(page + 1) + "           ");
  out.Add(kStars);
  out.Add("------------------------- INPUT --------------------------");
}

void PeakRows(TLines& out, const TPeakTable& rows) {
  for (const TPeakTableRow& r : rows) {
    std::string line = r.TextLead + r.MinValue;
    // Pads the minimum to 12 characters so that the maxima line up: "-2.5" gets 8 blanks. Longer
    // texts such as "Not enough data" (15) get none, and the maximum follows directly. The test is
    // needed because the subtraction is unsigned and would wrap to a huge count for them.
    if (r.MinValue.size() < 12) line.append(12 - r.MinValue.size(), ' ');
    out.Add(line + r.MaxValue);
  }
}

// The correction, band-pass and peak-spacing lines of a force or force-and-moment page.
template <class TPage>
void CorrectionAndPeakSpacingLines(TLines& out, const TPage& p) {
  // A page without the correction still gets a line saying so, whereas a page without band-pass
  // filtering has no line about it at all. The peak spacing is printed in every case. TPage can be
  // any page type with these members.
  if (!p.DynAmp) {
    out.Add("Correction for dynamical amp. ... Not performed");
  } else {
    out.Add("Eigen frequency.................. " + p.EigenFreq);
    out.Add("Damping ratio.................... " + p.DampingRatio);
    out.Add("Cut-off frequency................ " + p.CutOffFreq);
    out.Add("Dyn. amp. filter length.......... " + p.FilterLength);
    out.Add("Dyn. amp. taper width............ " + p.TaperWidth);
    // The note is optional; without one the whole line is left out.
    if (!p.CorrectionNote.empty()) out.Add("Dyn. amp. warning................ " + p.CorrectionNote);
  }
  if (p.BandPass) {
    out.Add("Freq. lower bound................ " + p.LowerBound);
    out.Add("Freq. upper bound................ " + p.UpperBound);
  }
  out.Add("Min. points between min. peaks " + p.MinPointsMinPeaks);
  out.Add("Min. points between max. peaks " + p.MinPointsMaxPeaks);
}

}  // namespace

std::vector<std::string> ForceReportLines(const TForceReportValues& Values,
                                          const TReportProjectInfo& Info) {
  TLines out;
  // An empty report has no front page to ask, so the head falls back to file 0. The project
  // information therefore needs an entry for it even when there are no pages.
  Head(out, "------------- OUTPUT FILE FROM FORCE ANALYSIS ------------", Info,
       Values.Pages.empty() ? 0 : Values.Pages.front().File, Values.NoPages);
  for (std::size_t i = 0; i < Values.Pages.size(); ++i) {
    const TForceReportPage& p = Values.Pages[i];
    PageHead(out, static_cast<int>(i));
    out.Add("Data file........................ " + p.DataFile);
    out.Add("Sample frequency................. " + p.SampleFreq);
    out.Add("Length scale (Prototype/Model)... " + p.LengthScale);
    out.Add("Channel number................... " + p.ChannelNumber);
    out.Add("Offset in volt .................. " + p.Offset);
    // The unit comes with the calibration text, not from the label: "0.0125*X" ends as "0.0125*X
    // m/V", and an empty calibration leaves the line without a unit.
    out.Add("Calibration coefficient.......... " + CalibrationWithUnit(p.CalibFunction));
    out.Add("Skipped lines.................... " + p.Skip);
    CorrectionAndPeakSpacingLines(out, p);
    out.Empty(2);
    out.Add("--------------------- TIME DOMAIN ANALYSIS ----------------------");
    // Ends this page after the error line, because drift and peak rows have no valid results to
    // show. The loop goes on with the next page.
    if (p.TimeDomainError) {
      out.Add("Error in calculation for this file");
      continue;
    }
    out.Add("Time averaged force (drift) (N)...... " + p.Drift);
    out.Empty();
    out.Add("Peak analysis                         Minimum    Maximum");
    PeakRows(out, p.Rows);
  }
  return out.Take();
}

std::vector<std::string> ForceMomentReportLines(const TForceMomentReportValues& Values,
                                                const TReportProjectInfo& Info) {
  TLines out;
  // The title is the same as in the force report.
  Head(out, "------------- OUTPUT FILE FROM FORCE ANALYSIS ------------", Info,
       Values.Pages.empty() ? 0 : Values.Pages.front().File, Values.NoPages);
  for (std::size_t i = 0; i < Values.Pages.size(); ++i) {
    const TForceMomentReportPage& p = Values.Pages[i];
    PageHead(out, static_cast<int>(i));
    out.Add("Data file........................ " + p.DataFile);
    out.Add("Sample frequency................. " + p.SampleFreq);
    out.Add("Length scale (Prototype/Model)... " + p.LengthScale);
    out.Add("Channel numbers.................. " + p.ChannelNumbers);
    out.Add("Offsets in volt ................. " + p.Offsets);
    out.Add("Calibration function............. " + CalibrationWithUnit(p.CalibFunctions));
    // The unit stands once behind the whole list, as in "0.1 , 0.3 m".
    out.Add("Gauge positions ................. " + UnitBehindNumbers(p.GaugePositions, "m"));
    out.Add("Result position ................. " + UnitBehindNumbers(p.ResultsPosition, "m"));
    out.Add("Skipped lines.................... " + p.Skip);
    CorrectionAndPeakSpacingLines(out, p);
    out.Add("Force threshold min. peaks " + p.MinForceThreshold);
    out.Add("Force threshold max. peaks " + p.MaxForceThreshold);
    out.Add("Moments threshold min. peaks " + p.MinMomentThreshold);
    out.Add("Moments threshold max. peaks " + p.MaxMomentThreshold);
    out.Empty(2);
    out.Add("-------------- TIME DOMAIN ANALYSIS FORCES ---------------");
    // Forces and moments succeed or fail separately, so each section has its own branch and a
    // failed one must not skip the other. These flags are true when the results can be printed,
    // the reverse of TimeDomainError on the other pages.
    if (!p.ForcesPrint) {
      out.Add("Error in calculation for this file");
    } else {
      out.Add("Time averaged force (drift) (N)...... " + p.DriftForce);
      out.Empty();
      out.Add("Peak analysis forces                  Minimum    Maximum");
      PeakRows(out, p.ForceRows);
    }
    out.Empty();
    out.Add("--------------- TIME DOMAIN ANALYSIS MOMENTS -------------");
    if (!p.MomentsPrint) {
      out.Add("Error in calculation for this file");
    } else {
      out.Add("Time averaged moment (drift) (Nm).... " + p.DriftMoment);
      out.Empty();
      out.Add("Peak analysis moments           Minimum    Maximum");
      PeakRows(out, p.MomentRows);
    }
  }
  return out.Take();
}

std::vector<std::string> RunUpReportLines(const TRunUpReportValues& Values,
                                          const TReportProjectInfo& Info) {
  // The order is tied to the RunUp and RunDown arrays of the page, which are read with the same
  // index: 0 is the maximum, 5 the average. Reordering one side alone would put values under wrong
  // titles.
  static const char* const kRowTitles[6] = {"Maximum............... ", "1% exceedance prob.... ",
                                            "2% exceedance prob.... ", "10% exceedance prob... ",
                                            "Significant........... ", "Average............... "};
  TLines out;
  Head(out, "------- OUTPUT FILE FROM RUN-UP & RUN-DOWN ANALYSIS ------", Info,
       Values.Pages.empty() ? 0 : Values.Pages.front().File, Values.NoPages);
  for (std::size_t i = 0; i < Values.Pages.size(); ++i) {
    const TRunUpReportPage& p = Values.Pages[i];
    PageHead(out, static_cast<int>(i));
    out.Add("Data file........................ " + p.DataFile);
    out.Add("Sample frequency................. " + p.SampleFreq);
    out.Add("Length scale (Prototype/Model)... " + p.LengthScale);
    out.Add("Channel number................... " + p.ChannelNumber);
    out.Add("Offset in volt (still water)..... " + p.Offset);
    out.Add("Calibration coefficient.......... " + CalibrationWithUnit(p.CalibFunction));
    out.Add("Skipped lines........................ " + p.Skip);
    // Run-up pages have no amplitude correction, so the band-pass lines are written here and not
    // through the helper shared by the force pages.
    if (p.BandPass) {
      out.Add("Freq. lower bound................ " + p.LowerBound);
      out.Add("Freq. upper bound................ " + p.UpperBound);
    }
    out.Add("Min. points between downcrossings " + p.MinPointsBetweenDowncrossings);
    out.Empty(2);
    out.Add("--------------------- TIME DOMAIN ANALYSIS ----------------------");
    if (p.TimeDomainError) {
      out.Add("Error in calculation for this file");
      continue;
    }
    out.Add("                      Run-Up [m] Run-Down [m]");
    // The gap between the two values is fixed, unlike the padded peak rows, so the second value
    // moves with the length of the first.
    for (int r = 0; r < 6; ++r) out.Add(kRowTitles[r] + p.RunUp[r] + "       " + p.RunDown[r]);
    out.Empty();
    out.Add("Total number of run-up or run-down.... " + p.NumberOfEvents);
  }
  return out.Take();
}

void SaveForceReportAsText(const std::string& FileName, const TForceReportValues& Values,
                           const TReportProjectInfo& Info) {
  // The lines are complete before the writer is called. If the project information lacks an entry,
  // the exception leaves here and the target is not touched.
  WriteReportTextFile(FileName, ForceReportLines(Values, Info));
}
void SaveForceMomentReportAsText(const std::string& FileName,
                                 const TForceMomentReportValues& Values,
                                 const TReportProjectInfo& Info) {
  WriteReportTextFile(FileName, ForceMomentReportLines(Values, Info));
}
void SaveRunUpReportAsText(const std::string& FileName, const TRunUpReportValues& Values,
                           const TReportProjectInfo& Info) {
  WriteReportTextFile(FileName, RunUpReportLines(Values, Info));
}
