/*
 * Builds the printed report of a force analysis in three passes that must run in order.
 * MakeReportPages computes the page values into values_ and creates the bands, labels, charts and
 * peak tables; MakeReportValues then writes texts and point series into those items, and
 * MakeReportLayout gives most of them their final positions. The passes meet in pages_ and
 * values_.Pages, where equal indices mean the same page. Saving as text needs only values_ and
 * info_, while the PDF export works on the finished items.
 */
#include "analysis/timeseries/reports/force_report.h"

#include "analysis/timeseries/load_report_text.h"
#include "ui/report/report_helpers.h"

using namespace load_report_layout;

TFormQReportForce::TFormQReportForce(TReportSettings settings)
    : TReportFrame("Time Series Analysis - Forces", std::move(settings)) {
  Report.MarginTopMM = 10.054;
  Report.MarginBottomMM = Report.MarginLeftMM = Report.MarginRightMM = 10.0;
}

void TFormQReportForce::MakeReportPages(
    int StartPageIndex, int NoPages, const TTimeSeriesAnalysisResultsInputForceArray& InputArray,
    const TTimeSeriesAnalysisResultsOutputForceArray& OutputArray,
    const TReportProjectInfo& ProjectInfo) {
  // The values come first because captions and row visibility below are chosen from them. pages_
  // is only appended to, so it matches values_.Pages when this runs once per report object.
  values_ = MakeForceReportValues(StartPageIndex, NoPages, InputArray, OutputArray, ProjectInfo);
  info_ = ProjectInfo;
  std::vector<int> channels;
  // A record gives one page per entry in its Gauge1ChannelNo, so records with 2 and 1 channels
  // make three pages in all.
  for (const auto& in : InputArray) channels.push_back(static_cast<int>(in.Gauge1ChannelNo.size()));
  BeginPages(WalkReportPages(channels, StartPageIndex, NoPages), false,
             kForceReportBands.PageHeader);
  if (PageTitle) Place(PageTitle, 190, 8);
  const QFont italic = Italic(8), bold = Bold(8), regular = Regular(8);
  std::vector<TReportBand*> timeBands;
  for (int i = 0; i < NoPages; ++i) {
    PageProgress(i);
    // Pages counts from 0 within the requested range, so StartPageIndex is not added here.
    const TForceReportPage& v = values_.Pages[static_cast<std::size_t>(i)];
    TPage p;
    p.InputBand = AddPageBand(kForceReportBands.Input);
    p.TimeBand = AddChildBand(p.InputBand, kForceReportBands.Time);
    timeBands.push_back(p.TimeBand);
    AddSeparatorLine(p.TimeBand);
    p.InputParam = Label(p.InputBand, 0, 20, "Input Parameters", Regular(12));
    CentreOnBand(p.InputParam);

    const std::string left[] = {"General",
                                "Data file:",
                                "Sample frequency:",
                                "Length scale (Prototype/Model):",
                                "Channel number/name:",
                                "Offset in volt:",
                                "Calibration function:",
                                v.SkipCaption,
                                "Correction for dynamic amplifications",
                                v.EigenFreqCaption,
                                "Damping ratio:",
                                "Cut-off freq.:",
                                "Filter length:",
                                "Filter taper width:"};
    // These texts fill the value labels only until MakeReportValues replaces them. The row order
    // must stay the same here, in left and in the left array of MakeReportValues.
    const std::string leftPlaceholder[] = {"",
                                           "Data file:",
                                           "Sample frequency:",
                                           "Length scale (Prototype/Model):",
                                           "g1ch",
                                           "Offset in volt:",
                                           "g1calib",
                                           v.SkipCaption,
                                           "",
                                           "Eigen frequency:",
                                           "Damping ratio:",
                                           "Cut-off freq.:",
                                           "Filter length:",
                                           "Filter taper width:"};
    for (int r = 0; r < 14; ++r) {
      const bool heading = r == 0 || r == 8;
      const bool dyn = r >= 10;
      // Row 9 keeps its caption without the correction, since that caption then says that none was
      // performed; rows 10 to 13 are switched off.
      p.LeftCaptions.push_back(
          Label(p.InputBand, 0, 0, left[r], heading ? bold : italic, !dyn || v.DynAmp));
      // Headings push a null pointer so that a row number finds the same row in both vectors, and
      // later loops have to test for it. Unlike its caption, the value of row 9 is hidden without
      // the correction.
      p.LeftValues.push_back(
          heading ? nullptr
                  : Label(p.InputBand, 0, 0, leftPlaceholder[r], italic, r < 9 || v.DynAmp));
    }
    // A provisional position: MakeReportLayout moves this heading to the left edge of the other
    // captions.
    Place(p.LeftCaptions[0], 15, 40);
    const std::string right[] = {"Filtering",
                                 v.LowerBoundCaption,
                                 "Freq. upper bound:",
                                 "Time Domain Analysis",
                                 "Min. points between min. peaks:",
                                 "Min. points between max. peaks:",
                                 "Threshold min. peaks",
                                 "Threshold max. peaks"};
    const std::string rightPlaceholder[] = {
        "", "Freq. lower bound:", "Freq. upper bound:", "", right[4], right[5], right[6], right[7]};
    for (int r = 0; r < 8; ++r) {
      const bool heading = r == 0 || r == 3;
      // Without band-pass filtering row 1 still prints, because its caption then says that no
      // filtering was done; only row 2 is hidden.
      p.RightCaptions.push_back(
          Label(p.InputBand, 0, 0, right[r], heading ? bold : italic, r != 2 || v.BandPass));
      // The values of rows 1 and 2 both depend on the filter, as there are no bounds to show
      // without one.
      p.RightValues.push_back(heading ? nullptr
                                      : Label(p.InputBand, 0, 0, rightPlaceholder[r], italic,
                                              (r != 1 && r != 2) || v.BandPass));
    }

    p.CorrectionNote = Label(p.InputBand, 0, 0, v.CorrectionNote, Italic(7),
                             v.DynAmp && !v.CorrectionNote.empty());
    // The note gets a fixed box from MakeReportLayout, so its text has to wrap inside that box
    // instead of the label growing with the text.
    p.CorrectionNote->WordWrap = true;
    p.CorrectionNote->SetAutoSize(false);

    p.TimeDomainAnalysis = Label(p.TimeBand, 0, 20, "Time Domain Analysis", Regular(12));
    CentreOnBand(p.TimeDomainAnalysis);
    // Both charts start on the same rectangle and lie side by side only after MakeReportLayout has
    // run.
    p.MinPeakDistribution = AddChart(p.TimeBand, 90, 70, 520, 330);
    p.MaxPeakDistribution = AddChart(p.TimeBand, 90, 70, 520, 330);
    // The drift labels, the headings and the peak table get their final positions here; the layout
    // pass does not touch them.
    p.Drift = Label(p.TimeBand, 66, 52, "Time averaged force (drift) (N):", bold);
    p.DriftValue = Label(p.TimeBand, 266, 52, "Drift", regular);
    p.Headings = {Label(p.TimeBand, 66, 89, "Peak analysis", bold),
                  Label(p.TimeBand, 266, 89, "Minimum", bold),
                  Label(p.TimeBand, 368, 89, "Maximum", bold)};
    // The table's values are written at creation, so MakeReportValues has nothing to do for it.
    // Its fourteen rows start at 106 and the last one at 106 + 17 * 13 = 327, which leaves room
    // above the charts at 350.
    p.Rows = AddPeakTable(p.TimeBand, v.Rows, 66, 266, 368, 106, true);
    pages_.push_back(std::move(p));
  }
  for (TReportBand* band : timeBands) AddFooterBlock(band);
}

// Fills the items of every page from the values with the same index. It adds series to the charts,
// so a second call would draw the points twice.
void TFormQReportForce::MakeReportValues() {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    TPage& p = pages_[i];
    const TForceReportPage& v = values_.Pages[i];
    const std::string left[] = {"",
                                v.DataFile,
                                v.SampleFreq,
                                v.LengthScale,
                                v.ChannelNumber,
                                v.Offset,
                                v.CalibFunction,
                                v.Skip,
                                "",
                                v.EigenFreq,
                                v.DampingRatio,
                                v.CutOffFreq,
                                v.FilterLength,
                                v.TaperWidth};
    for (int r = 0; r < 14; ++r)
      if (p.LeftValues[r]) p.LeftValues[r]->SetCaption(left[r]);
    const std::string right[] = {"",
                                 v.LowerBound,
                                 v.UpperBound,
                                 "",
                                 v.MinPointsMinPeaks,
                                 v.MinPointsMaxPeaks,
                                 v.MinThreshold,
                                 v.MaxThreshold};
    for (int r = 0; r < 8; ++r)
      if (p.RightValues[r]) p.RightValues[r]->SetCaption(right[r]);
    // The threshold captions depend on the page, so they replace the general ones given at
    // creation.
    p.RightCaptions[6]->SetCaption(v.MinThresholdCaption);
    p.RightCaptions[7]->SetCaption(v.MaxThresholdCaption);
    p.DriftValue->SetCaption(v.Drift);
    // One colour gives exactly one series, even for a channel without peaks, so element 0 exists
    // in both charts.
    auto minSeries =
        SetUpExceedanceChart(p.MinPeakDistribution, "Distribution of minimum peak forces",
                             "Force [N]", {Qt::black}, {v.MinPeaks});
    minSeries[0]->SetTitle("Min. Peak Force");
    auto maxSeries =
        SetUpExceedanceChart(p.MaxPeakDistribution, "Distribution of maximum peak forces",
                             "Force [N]", {Qt::black}, {v.MaxPeaks});
    maxSeries[0]->SetTitle("Max. Peak Force");
  }
  UpdateReportHeader(info_);
}

void TFormQReportForce::MakeReportLayout() {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    TPage& p = pages_[i];
    TForceReportPage& v = values_.Pages[i];
    // The rows move with the two options: with neither the last left row is at 215, with both it
    // is at 283. Hidden rows are placed too, which does no harm as they do not print.
    const TForceInputLayout l = ForceInputLayout(v.BandPass, v.DynAmp);
    for (int r = 0; r < 14; ++r) {
      Place(p.LeftCaptions[r], 66, l.Left[r]);
      if (p.LeftValues[r]) Place(p.LeftValues[r], 240, l.Left[r]);
    }
    for (int r = 0; r < 8; ++r) {
      Place(p.RightCaptions[r], 445, l.Right[r]);
      if (p.RightValues[r]) Place(p.RightValues[r], 630, l.Right[r]);
    }
    // Below the right column's last row, to the band's right edge and bottom.
    const auto S = TReport::ScaleDimension;
    // The top is 22 below the last row and the height takes off 26, so in layout units the box
    // ends at (Right[7] + 22) + (Input - Right[7] - 26) = Input - 4, just inside the band.
    p.CorrectionNote->SetBounds(S(445), S(l.Right[7] + 22), S(320),
                                S(kForceReportBands.Input - l.Right[7] - 26));
    // The limit of 198 ends the path at 240 + 198 = 438, short of the right column at 445. The
    // fitted caption is stored back, so the text export is handed the same path as the page shows.
    SetPathCaptionToFit(v.DataFile, TReport::ScaleDimension(198), *p.LeftValues[1]);
    v.DataFile = p.LeftValues[1]->Caption();
    // The charts span 30 to 350 and 380 to 700, with a gap of 30 between them.
    p.MinPeakDistribution->SetBounds(S(30), S(350), S(320), S(240));
    p.MaxPeakDistribution->SetBounds(S(380), S(350), S(320), S(240));
  }
}

void TFormQReportForce::SaveReportAsText(const std::string& FileName) const {
  SaveForceReportAsText(FileName, values_, info_);
}

void TFormQReportForce::ExportPdf(const std::string& FileName) {
  ExportPdfSkippingHiddenCharts(*this, FileName);
}

// Hands the finished report to the caller. Progress is set before the pages are made, so it is
// called during that pass.
std::unique_ptr<TFormQReportForce> BuildForceReport(
    int StartPageIndex, int NoPages, const TTimeSeriesAnalysisResultsInputForceArray& InputArray,
    const TTimeSeriesAnalysisResultsOutputForceArray& OutputArray,
    const TReportProjectInfo& ProjectInfo, const TReportSettings& Settings,
    std::function<void(int)> Progress) {
  return BuildLoadReport<TFormQReportForce>(StartPageIndex, NoPages, InputArray, OutputArray,
                                            ProjectInfo, Settings, std::move(Progress));
}
