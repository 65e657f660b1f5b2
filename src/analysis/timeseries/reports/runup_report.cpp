/*
 * Builds the printed report of a run-up and run-down analysis, one page per channel, with the same
 * three ordered passes as the other load reports. MakeReportPages creates the items from the
 * computed values, MakeReportValues fills in texts and the common chart, and MakeReportLayout
 * places the labels. The passes share values_ and pages_, matched by index. Most labels are
 * created at 0, 0, so a report is not ready to print until the last pass has run.
 */
#include "analysis/timeseries/reports/runup_report.h"

#include "analysis/timeseries/load_report_text.h"
#include "ui/report/report_helpers.h"

using namespace load_report_layout;

TFormQReportRunUp::TFormQReportRunUp(TReportSettings settings)
    : TReportFrame("Time Series Analysis - Run-Up & Run-Down", std::move(settings)) {
  Report.MarginTopMM = Report.MarginBottomMM = Report.MarginLeftMM = Report.MarginRightMM = 10.0;
}

void TFormQReportRunUp::MakeReportPages(
    int StartPageIndex, int NoPages,
    const TTimeSeriesAnalysisResultsInputRunUpDownArray& InputArray,
    const TTimeSeriesAnalysisResultsOutputRunUpDownArray& OutputArray,
    const TReportProjectInfo& ProjectInfo) {
  // Every index is checked against the records and project texts before the first page.
  values_ = MakeRunUpReportValues(StartPageIndex, NoPages, InputArray, OutputArray, ProjectInfo);
  // Kept for the page header, which is updated at the end of MakeReportValues, and for the text
  // export.
  info_ = ProjectInfo;
  std::vector<int> channels;
  // The channel count of each record tells how many pages it contributes to the walk over files
  // and channels.
  for (const auto& in : InputArray) channels.push_back(static_cast<int>(in.Gauge1ChannelNo.size()));
  BeginPages(WalkReportPages(channels, StartPageIndex, NoPages), false,
             kRunUpReportBands.PageHeader);
  if (PageTitle) Place(PageTitle, 100, 8);
  const QFont italic = Italic(8), bold = Bold(8), regular = Regular(8);
  std::vector<TReportBand*> timeBands;
  for (int i = 0; i < NoPages; ++i) {
    PageProgress(i);
    const TRunUpReportPage& v = values_.Pages[static_cast<std::size_t>(i)];
    TPage p;
    p.InputBand = AddPageBand(kRunUpReportBands.Input);
    p.TimeBand = AddChildBand(p.InputBand, kRunUpReportBands.Time);
    timeBands.push_back(p.TimeBand);
    AddSeparatorLine(p.TimeBand);
    p.InputParam = Label(p.InputBand, 0, 20, "Input Parameters", Regular(12));
    CentreOnBand(p.InputParam);
    const std::string left[] = {"General",
                                "Data file:",
                                "Sample frequency:",
                                "Length scale (Prototype/Model):",
                                "Channel number/name:",
                                "Offset in volt (still water):",
                                "Calibration function:",
                                v.SkipCaption};
    // Value labels hold these texts only until MakeReportValues runs.
    const std::string placeholder[] = {"",     left[1], left[2],   left[3],
                                       "g1ch", left[5], "g1calib", left[7]};
    for (int r = 0; r < 8; ++r) {
      p.LeftCaptions.push_back(Label(p.InputBand, 0, 0, left[r], r == 0 ? bold : italic));
      // The heading gets a null entry, so that row numbers agree between captions and values.
      p.LeftValues.push_back(r == 0 ? nullptr : Label(p.InputBand, 0, 0, placeholder[r], italic));
    }
    const std::string right[] = {"Bandpass filtering", v.LowerBoundCaption,
                                 "Freq. upper bound:", "Time Domain Analysis",
                                 "Min. points between downcrossings:"};
    const std::string rightPlaceholder[] = {"", "Freq. lower bound:", right[2], "", right[4]};
    for (int r = 0; r < 5; ++r) {
      const bool heading = r == 0 || r == 3;
      // Row 1 stays visible without the filter because its caption then states that there was
      // none; row 2 is hidden.
      p.RightCaptions.push_back(
          Label(p.InputBand, 0, 0, right[r], heading ? bold : italic, r != 2 || v.BandPass));
      // Without the filter both bounds lose their values, including the one in row 1 whose caption
      // still prints.
      p.RightValues.push_back(heading ? nullptr
                                      : Label(p.InputBand, 0, 0, rightPlaceholder[r], italic,
                                              (r != 1 && r != 2) || v.BandPass));
    }

    p.TimeDomainAnalysis = Label(p.TimeBand, 0, 20, "Time Domain Analysis", Regular(12));
    CentreOnBand(p.TimeDomainAnalysis);
    // This is the chart's final place, as the layout pass does not move it. It ends at 70 + 330 =
    // 400, above the table headings at 417.
    p.Chart = AddChart(p.TimeBand, 90, 70, 520, 330);
    p.RunUpHead = Label(p.TimeBand, 0, 0, "Run-up (m):", regular);
    p.RunDownHead = Label(p.TimeBand, 0, 0, "Run-down (m)", regular);
    // The order of these rows must match the order of RunUp and RunDown in the page values, which
    // MakeReportValues copies by index. The captions serve as first text of the value labels too.
    for (const char* c : {"Maximum", "1% exceedance prob.", "2% exceedance prob.",
                          "10% exceedance prob.", "Significant", "Average"}) {
      p.RowCaptions.push_back(Label(p.TimeBand, 0, 0, c, regular));
      p.RunUpValues.push_back(Label(p.TimeBand, 0, 0, c, regular));
      p.RunDownValues.push_back(Label(p.TimeBand, 0, 0, c, regular));
    }
    p.NumberOfEvents = Label(p.TimeBand, 0, 0, "Total number of run-up or run-down:", regular);
    p.NumberOfEventsValue = Label(p.TimeBand, 0, 0, "Total number of run-up or run-down:", regular);
    pages_.push_back(std::move(p));
  }
  for (TReportBand* band : timeBands) AddFooterBlock(band);
}

void TFormQReportRunUp::MakeReportValues() {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    TPage& p = pages_[i];
    const TRunUpReportPage& v = values_.Pages[i];
    const std::string left[] = {
        "",       v.DataFile,      v.SampleFreq, v.LengthScale, v.ChannelNumber,
        v.Offset, v.CalibFunction, v.Skip};
    // Starts at 1 because entry 0 belongs to the heading and is null.
    for (int r = 1; r < 8; ++r) p.LeftValues[r]->SetCaption(left[r]);
    // Rows 0 and 3 are headings with null values, so the other three are addressed directly.
    p.RightValues[1]->SetCaption(v.LowerBound);
    p.RightValues[2]->SetCaption(v.UpperBound);
    p.RightValues[4]->SetCaption(v.MinPointsBetweenDowncrossings);
    for (int r = 0; r < 6; ++r) {
      p.RunUpValues[r]->SetCaption(v.RunUp[r]);
      p.RunDownValues[r]->SetCaption(v.RunDown[r]);
    }
    p.NumberOfEventsValue->SetCaption(v.NumberOfEvents);

    // The empty title leaves the chart without a title line. Colours and point sets pair up by
    // position: red for run-up, green for run-down. The legend is switched on to tell the two
    // apart.
    auto series = SetUpExceedanceChart(p.Chart, "", "Run-Up/Run-Down [m]",
                                       {QColor(255, 0, 0), QColor(0, 128, 0)},
                                       {v.RunUpPoints, v.RunDownPoints}, true);
    series[0]->SetTitle("Run-up");
    series[1]->SetTitle("Run-down");
    // The bottom axis starts at 0; its maximum stays automatic.
    QCPAxis* bottom = p.Chart->Chart()->BottomAxis();
    // Setting only the lower end to 0 would leave an empty or reversed range when the upper end is
    // not above 0, so 0 to 1 is used then. An axis scaled to 0.4 to 2.1 simply becomes 0 to 2.1.
    if (bottom->range().upper <= 0.0) bottom->setRange(0.0, 1.0);
    bottom->setRangeLower(0.0);
  }
  UpdateReportHeader(info_);
}

void TFormQReportRunUp::MakeReportLayout() {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    TPage& p = pages_[i];
    TRunUpReportPage& v = values_.Pages[i];
    for (int r = 0; r < 8; ++r) {
      // Rows are 17 apart, from 67 for the heading to 67 + 17 * 7 = 186 for the last one.
      Place(p.LeftCaptions[r], 66, 67 + 17 * r);
      if (p.LeftValues[r]) Place(p.LeftValues[r], 240, 67 + 17 * r);
    }
    // The top of the upper bound row depends on the filter, and the heading and the row after it
    // follow at fixed distances, so the whole lower part of the column moves together.
    const int B = RunUpUpperBoundTop(v.BandPass);
    const int tops[] = {67, 84, B, B + 27, B + 44};
    for (int r = 0; r < 5; ++r) {
      Place(p.RightCaptions[r], 445, tops[r]);
      if (p.RightValues[r]) Place(p.RightValues[r], 630, tops[r]);
    }
    // Fits the path into the space before the right column, 240 + 198 = 438 against 445, and keeps
    // the fitted text in values_ for the text export as well.
    SetPathCaptionToFit(v.DataFile, TReport::ScaleDimension(198), *p.LeftValues[1]);
    v.DataFile = p.LeftValues[1]->Caption();
    Place(p.RunUpHead, 400, 417);
    Place(p.RunDownHead, 500, 417);
    for (int r = 0; r < 6; ++r) {
      // The six rows run from 434 to 434 + 17 * 5 = 519. The total below stands at 553, two row
      // heights further down, which leaves one row empty between them.
      Place(p.RowCaptions[r], 180, 434 + 17 * r);
      Place(p.RunUpValues[r], 400, 434 + 17 * r);
      Place(p.RunDownValues[r], 500, 434 + 17 * r);
    }
    Place(p.NumberOfEvents, 180, 553);
    Place(p.NumberOfEventsValue, 400, 553);
  }
}

// Writes from the stored values, not from the labels. After the layout pass these include the
// fitted file path.
void TFormQReportRunUp::SaveReportAsText(const std::string& FileName) const {
  SaveRunUpReportAsText(FileName, values_, info_);
}

void TFormQReportRunUp::ExportPdf(const std::string& FileName) {
  ExportPdfSkippingHiddenCharts(*this, FileName);
}

// Returns a report that has been through all three passes, owned by the caller.
std::unique_ptr<TFormQReportRunUp> BuildRunUpReport(
    int StartPageIndex, int NoPages,
    const TTimeSeriesAnalysisResultsInputRunUpDownArray& InputArray,
    const TTimeSeriesAnalysisResultsOutputRunUpDownArray& OutputArray,
    const TReportProjectInfo& ProjectInfo, const TReportSettings& Settings,
    std::function<void(int)> Progress) {
  return BuildLoadReport<TFormQReportRunUp>(StartPageIndex, NoPages, InputArray, OutputArray,
                                            ProjectInfo, Settings, std::move(Progress));
}
