/*
 * Creates the force and moment report in three passes over the pages. MakeReportPages computes the
 * values of the whole range and creates bands, labels and charts; MakeReportValues fills in
 * captions and chart points; MakeReportLayout sets the positions that depend on them. The passes
 * share values_ and pages_, which run in parallel: entry u of both belongs to page u of the range,
 * not to file u. Because the second pass moves points out of values_ and the third shortens the
 * file path in it, the order matters and a report object is built once. The text output afterwards
 * reads values_ and info_, not the labels.
 */
#include "analysis/timeseries/reports/force_moment_report.h"

#include "analysis/timeseries/load_report_text.h"
#include "ui/report/report_helpers.h"

using namespace load_report_layout;

namespace {
// In the distribution charts green is the series of minimum peaks and red that of maximum peaks,
// matched by their order in the two lists given to SetUpExceedanceChart.
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);
}  // namespace

TFormQReportForcesAndMoments::TFormQReportForcesAndMoments(TReportSettings settings)
    : TReportFrame("Time Series Analysis - Forces & Moments", std::move(settings)) {
  Report.MarginTopMM = Report.MarginBottomMM = Report.MarginLeftMM = Report.MarginRightMM = 10.0;
}

// Creates all items, most of them at 0, 0 and with provisional captions that the later passes
// replace. Pages are appended to pages_ while values_ is replaced, so the two stay in step for one
// call per object. Items that should not print are created too and merely disabled, which lets the
// later passes use their pointers without testing them.
void TFormQReportForcesAndMoments::MakeReportPages(
    int StartPageIndex, int NoPages,
    const TTimeSeriesAnalysisResultsInputForceMomentArray& InputArray,
    const TTimeSeriesAnalysisResultsOutputForceMomentArray& OutputArray,
    const TReportProjectInfo& ProjectInfo) {
  // The values first: a range beyond the records fails here, before any page exists.
  values_ =
      MakeForceMomentReportValues(StartPageIndex, NoPages, InputArray, OutputArray, ProjectInfo);
  // Kept because the header update at the end of MakeReportValues and the text output need it
  // after this call has returned.
  info_ = ProjectInfo;
  BeginPages(WalkReportFiles(static_cast<int>(InputArray.size()), StartPageIndex, NoPages), false,
             kForceMomentReportBands.PageHeader);
  if (PageTitle) Place(PageTitle, 140, 8);
  const QFont italic = Italic(8), bold = Bold(8), regular = Regular(8);
  std::vector<TReportBand*> timeBands;
  for (int u = 0; u < NoPages; ++u) {
    PageProgress(u);
    const TForceMomentReportPage& v = values_.Pages[static_cast<std::size_t>(u)];
    TPage p;
    p.InputBand = AddPageBand(kForceMomentReportBands.Input);
    p.TimeBand = AddChildBand(p.InputBand, kForceMomentReportBands.Time);
    timeBands.push_back(p.TimeBand);
    AddSeparatorLine(p.TimeBand);

    p.InputParam = Label(p.InputBand, 0, 10, "Input Parameters", Regular(12));
    CentreOnBand(p.InputParam);
    const char* left[] = {"General",
                          "Data file:",
                          "Sample frequency:",
                          "Length scale (Prototype/Model):",
                          "Channel numbers:",
                          "Offsets in volt:",
                          "Calibration function:",
                          "Gauge Positions (m):",
                          "Position of results (m):",
                          nullptr};
    // The null entry in last place marks the row whose caption comes from the values, as it varies
    // with the input. Row 0 is a heading without a value; a null pointer is stored for it so that
    // captions and values keep the same index.
    for (int r = 0; r < 10; ++r) {
      const std::string caption = left[r] ? left[r] : v.SkipCaption;
      p.LeftCaptions.push_back(Label(p.InputBand, 0, 0, caption, r == 0 ? bold : italic));
      p.LeftValues.push_back(r == 0 ? nullptr : Label(p.InputBand, 0, 0, caption, italic));
    }
    Place(p.LeftCaptions[0], 15, 40);
    // The row numbers of this column are used as fixed indices below, in MakeReportValues and in
    // MakeReportLayout. A row added in the middle shifts them all, and the heading table has to
    // grow with it.
    const std::string right[] = {"Filtering",
                                 v.Filter.LowerCaption,
                                 "Bandpass freq. upper bound:",
                                 v.Filter.EigenCaption,
                                 "Damping ratio",
                                 "Time Domain Analysis",
                                 "Min. points between min. peaks:",
                                 "Min. points between max. peaks:",
                                 "Force threshold min. peaks",
                                 "Force threshold max. peaks",
                                 "Moment threshold min. peaks",
                                 "Moment threshold max. peaks"};
    const bool heading[] = {true,  false, false, false, false, true,
                            false, false, false, false, false, false};
    for (int r = 0; r < 12; ++r) {
      p.RightCaptions.push_back(Label(p.InputBand, 0, 0, right[r], heading[r] ? bold : italic));
      p.RightValues.push_back(heading[r] ? nullptr : Label(p.InputBand, 0, 0, right[r], italic));
    }
    // The lower-bound row has one switch for the caption and another for the value, so its caption
    // can print alone. The upper-bound and damping rows are switched as pairs.
    p.RightCaptions[1]->Enabled = v.Filter.LowerCaptionPrints;
    p.RightValues[1]->Enabled = v.Filter.LowerValuePrints;
    p.RightCaptions[2]->Enabled = p.RightValues[2]->Enabled = v.Filter.UpperPrints;
    p.RightCaptions[4]->Enabled = p.RightValues[4]->Enabled = v.Filter.DampingPrints;
    // Stands until MakeReportValues writes the eigenfrequency text.
    p.RightValues[3]->SetCaption("None");

    p.TimeDomainAnalysis = Label(p.TimeBand, 0, 20, "Time Domain Analysis", Regular(12));
    CentreOnBand(p.TimeDomainAnalysis);
    // Four charts of height 150 are stacked with a gap of 3, hence the step of 153: 45, 198, 351,
    // 504.
    p.ForceDistribution = AddChart(p.TimeBand, 30, 45, 300, 150);
    p.MomentDistribution = AddChart(p.TimeBand, 30, 198, 300, 150);
    p.ForceAndMoment = AddChart(p.TimeBand, 30, 351, 300, 150);
    p.ForceAndArm = AddChart(p.TimeBand, 30, 504, 300, 150);
    p.ForceDistribution->Enabled = v.ForcesPrint;
    p.MomentDistribution->Enabled = v.MomentsPrint;
    // Both combined charts share one switch, apart from those of the force and the moment block.
    p.ForceAndMoment->Enabled = p.ForceAndArm->Enabled = v.CombinedChartsPrint;

    p.DriftForce = Label(p.TimeBand, 0, 0, "Time averaged force (drift) (N):", bold, v.ForcesPrint);
    p.DriftForceValue = Label(p.TimeBand, 0, 0, "Drift", regular, v.ForcesPrint);
    for (const char* h : {"Peak analysis forces", "Minimum", "Maximum"})
      p.ForceHeadings.push_back(Label(p.TimeBand, 0, 0, h, bold, v.ForcesPrint));
    // The table gets its final place here, and MakeReportLayout does not touch it. Its columns
    // 356, 576 and 658 and its top of 111 have to agree with the headings set there, which stand
    // 17 pixels higher at 94.
    p.ForceRows = AddPeakTable(p.TimeBand, v.ForceRows, 356, 576, 658, 111, v.ForcesPrint);
    p.DriftMoment =
        Label(p.TimeBand, 0, 0, "Time averaged moment (drift) (Nm):", bold, v.MomentsPrint);
    p.DriftMomentValue = Label(p.TimeBand, 0, 0, "Drift", regular, v.MomentsPrint);
    for (const char* h : {"Peak analysis moments", "Minimum", "Maximum"})
      p.MomentHeadings.push_back(Label(p.TimeBand, 0, 0, h, bold, v.MomentsPrint));
    p.MomentRows = AddPeakTable(p.TimeBand, v.MomentRows, 356, 576, 658, 413, v.MomentsPrint);
    pages_.push_back(std::move(p));
  }
  for (TReportBand* band : timeBands) AddFooterBlock(band);
}

// Writes the computed texts and points into the items of MakeReportPages. It is meant to run once:
// the scatter points are moved out of values_, and each run adds another line series to the attack
// point chart.
void TFormQReportForcesAndMoments::MakeReportValues() {
  for (std::size_t u = 0; u < pages_.size(); ++u) {
    TPage& p = pages_[u];
    TForceMomentReportPage& v = values_.Pages[u];
    const std::string leftValues[] = {
        "",        v.DataFile,       v.SampleFreq,     v.LengthScale,     v.ChannelNumbers,
        v.Offsets, v.CalibFunctions, v.GaugePositions, v.ResultsPosition, v.Skip};
    // Starts at 1 because the heading in row 0 has no value label; the empty first entry of
    // leftValues just keeps the indices equal.
    for (int r = 1; r < 10; ++r) p.LeftValues[r]->SetCaption(leftValues[r]);
    p.RightValues[1]->SetCaption(v.LowerBound);
    p.RightValues[2]->SetCaption(v.UpperBound);
    p.RightValues[3]->SetCaption(v.EigenFreq);
    // Without DynAmp the label keeps the text it was created with; whether it prints was settled
    // by DampingPrints.
    if (v.DynAmp) p.RightValues[4]->SetCaption(v.DampingRatio);
    // Index 5 is left out here, since that row is the "Time Domain Analysis" heading and its value
    // pointer is null.
    p.RightValues[6]->SetCaption(v.MinPointsMinPeaks);
    p.RightValues[7]->SetCaption(v.MinPointsMaxPeaks);
    p.RightCaptions[8]->SetCaption(v.MinForceThresholdCaption);
    p.RightCaptions[9]->SetCaption(v.MaxForceThresholdCaption);
    p.RightCaptions[10]->SetCaption(v.MinMomentThresholdCaption);
    p.RightCaptions[11]->SetCaption(v.MaxMomentThresholdCaption);
    p.RightValues[8]->SetCaption(v.MinForceThreshold);
    p.RightValues[9]->SetCaption(v.MaxForceThreshold);
    p.RightValues[10]->SetCaption(v.MinMomentThreshold);
    p.RightValues[11]->SetCaption(v.MaxMomentThreshold);
    if (v.ForcesPrint) p.DriftForceValue->SetCaption(v.DriftForce);
    if (v.MomentsPrint) p.DriftMomentValue->SetCaption(v.DriftMoment);

    SetUpExceedanceChart(p.ForceDistribution, "Distribution of peak forces", "Force [N]",
                         {kGreen, kRed}, {v.MinForcePeaks, v.MaxForcePeaks});
    SetUpExceedanceChart(p.MomentDistribution, "Distribution of peak moments", "Moment [Nm]",
                         {kGreen, kRed}, {v.MinMomentPeaks, v.MaxMomentPeaks});
    // Moved rather than copied, as a record can hold hundreds of thousands of samples. The rest of
    // values_ stays in place for the text output.
    SetUpScatterChart(p.ForceAndMoment, "Moment vs. Force", "Moment [Nm]", "Force [N]",
                      std::move(v.ScatterForce), std::move(v.ScatterMoment));
    SetUpScatterChart(p.ForceAndArm, "Attack Point vs. Force", "Attack Point [m]", "Force [N]",
                      std::move(v.ArmForce), std::move(v.ArmPoint));
    p.ForceAndArm->Chart()->AddSeries(TSeriesKind::Line);  // the fast line, left empty
    if (v.ArmAxisFixed) p.ForceAndArm->Chart()->LeftAxis()->setRange(v.ArmAxisMin, v.ArmAxisMax);
  }
  UpdateReportHeader(info_);
}

void TFormQReportForcesAndMoments::MakeReportLayout() {
  for (std::size_t u = 0; u < pages_.size(); ++u) {
    TPage& p = pages_[u];
    TForceMomentReportPage& v = values_.Pages[u];
    // Rows are 17 pixels apart from 37 down, so the last one, row 9, lies at 37 + 153 = 190.
    for (int r = 0; r < 10; ++r) {
      Place(p.LeftCaptions[r], 66, 37 + 17 * r);
      if (p.LeftValues[r]) Place(p.LeftValues[r], 240, 37 + 17 * r);
    }
    // The tops depend on which filter rows print. With neither filter in use, the hidden
    // upper-bound row shares the top of the lower-bound row and the heading in row 5 moves up to
    // 98.
    const auto tops = ForceMomentRightColumnTops(v.BandPass, v.DynAmp);
    for (int r = 0; r < 12; ++r) {
      Place(p.RightCaptions[r], 445, tops[r]);
      if (p.RightValues[r]) Place(p.RightValues[r], 630, tops[r]);
    }
    // The data file shortened to the column; the text output writes it as shown.
    SetPathCaptionToFit(v.DataFile, TReport::ScaleDimension(198), *p.LeftValues[1]);
    // Copied back because SaveReportAsText reads values_ and not the label. From here on values_
    // no longer holds the full path.
    v.DataFile = p.LeftValues[1]->Caption();

    Place(p.DriftForce, 356, 62);
    Place(p.DriftForceValue, 576, 62);
    Place(p.ForceHeadings[0], 356, 94);
    Place(p.ForceHeadings[1], 576, 94);
    Place(p.ForceHeadings[2], 658, 94);
    // The moment block repeats the force block 302 pixels lower: 62 becomes 364, 94 becomes 396,
    // and the table top 111 becomes 413.
    Place(p.DriftMoment, 356, 364);
    Place(p.DriftMomentValue, 576, 364);
    Place(p.MomentHeadings[0], 356, 396);
    Place(p.MomentHeadings[1], 576, 396);
    Place(p.MomentHeadings[2], 658, 396);
  }
}

// Call it after MakeReportLayout, or the file path is written in full instead of as the page shows
// it.
void TFormQReportForcesAndMoments::SaveReportAsText(const std::string& FileName) const {
  SaveForceMomentReportAsText(FileName, values_, info_);
}

// Disabled charts leave no picture in the PDF, which matters when the force or the moment block is
// hidden.
void TFormQReportForcesAndMoments::ExportPdf(const std::string& FileName) {
  ExportPdfSkippingHiddenCharts(*this, FileName);
}

// A range that goes beyond the records ends in an EMarelogError, and no report is returned.
std::unique_ptr<TFormQReportForcesAndMoments> BuildForceMomentReport(
    int StartPageIndex, int NoPages,
    const TTimeSeriesAnalysisResultsInputForceMomentArray& InputArray,
    const TTimeSeriesAnalysisResultsOutputForceMomentArray& OutputArray,
    const TReportProjectInfo& ProjectInfo, const TReportSettings& Settings,
    std::function<void(int)> Progress) {
  return BuildLoadReport<TFormQReportForcesAndMoments>(
      StartPageIndex, NoPages, InputArray, OutputArray, ProjectInfo, Settings, std::move(Progress));
}
