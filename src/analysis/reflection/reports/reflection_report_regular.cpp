/*
 * Builds the regular-wave report in three steps that must run in this order. MakeReportPages
 * creates the bands, labels and charts of each page and keeps pointers to them in Items.
 * MakeReportValues computes one entry of PageValues per page and writes it into those labels and
 * charts. MakeReportLayout then moves the gauge columns, whose places depend on the widths of the
 * captions written before. Pages, Items and PageValues run in parallel by page index, while
 * Pages[i].File selects the input and output record. The text export reads PageValues, so it needs
 * the second step but not the third.
 */
#include "analysis/reflection/reports/reflection_report_regular.h"

#include <algorithm>

#include "analysis/reflection/reflection_report_text.h"
#include "types/errors.h"

using namespace reflection_report;

namespace {
// Layout constants pass through here where they are assigned to a Left or combined with a band's
// Width and Height.
int S(int x) { return TReport::ScaleDimension(x); }
const QColor kGreen(0, 128, 0), kBlue(0, 0, 255), kRed(255, 0, 0);
}  // namespace

TFormQReportReflectionRegular::TFormQReportReflectionRegular(TReportSettings Settings)
    : TReportFrame("Nonlinear Reflection Analysis", std::move(Settings)) {}

void TFormQReportReflectionRegular::MakeReportPages(
    int StartPageIndex, int NoPages, const TReflectionAnalysisResultsInputArray& InputArray,
    const TReflectionAnalysisRegularResultsOutputArray& OutputArray,
    bool UpdateFormInfoPrepareReport) {
  // Taking the shorter array keeps every file index valid for both; surplus records get no page.
  const int files = static_cast<int>(std::min(InputArray.size(), OutputArray.size()));
  BeginPages(WalkReportFiles(files, StartPageIndex, std::max(0, NoPages)), false);
  if (PageTitle) PageTitle->Left = S(200);
  if (!UpdateFormInfoPrepareReport) Progress = nullptr;
  // Replaces the items of an earlier call; all pointers start null, one entry per page.
  Items.assign(static_cast<std::size_t>(this->NoPages()), {});
  std::vector<TReportBand*> last;
  for (int i = 0; i < this->NoPages(); ++i) {
    PageProgress(i);
    // The file index differs from the page index when the range starts later: with start index 2,
    // page 0 shows file 2.
    const std::size_t k = static_cast<std::size_t>(Pages[static_cast<std::size_t>(i)].File);
    const auto& in = InputArray[k];
    const auto& out = OutputArray[k];
    TPageItems& it = Items[static_cast<std::size_t>(i)];
    const bool F = in.DoFreqDomainAnalysis, T = in.DoTimeDomainAnalysis;
    // With both domains on, the frequency section gets 294 pixels and the time section 293, which
    // together make the 587 of the last argument.
    const TSectionHeights h = SplitSectionHeights(F, T, 294, 293, 587);
    // The incident bound amplitudes alone decide the number of rows. Twelve orders need 123 + 17 *
    // 12 = 327 pixels, more than the 294 of the usual band.
    const int orders = static_cast<int>(out.AmpBoundIFreqDomain.size());
    // Amplitude rows (17 pixels each from 123) below the band's foot make the band grow; it then
    // moves to the next sheet. Ten rows end at 293 and fit.
    const int freqHeight = F ? std::max(h.First, 123 + 17 * orders) : 0;
    // Each band is the child of the one before, so the time band closes the page and carries the
    // footer even when it is disabled.
    it.Input = AddPageBand(305);
    it.Freq = AddChildBand(it.Input, freqHeight, F);
    it.Time = AddChildBand(it.Freq, h.Second, T);
    last.push_back(it.Time);
    AddSeparatorLine(it.Freq);
    AddSeparatorLine(it.Time);

    TReportBand* b = it.Input;
    CentredTitle(b, "Input Parameters");
    Label(b, 66, 52, "General", FontB());
    // Writes a fixed caption and returns only the value label to its right, whose placeholder
    // MakeReportValues replaces.
    auto row = [&](int y, const std::string& caption, const std::string& placeholder) {
      Label(b, 66, y, caption, FontI());
      return Label(b, 240, y, placeholder, FontI());
    };
    it.DataFile = row(69, "Data file:", "Data file:");
    it.SampleFreq = row(86, "Sample frequency:", "Sample frequency:");
    // Over a sloping bed the depth changes from gauge to gauge, so the caption names the gauge it
    // holds for.
    it.WaterDepth = row(
        103, in.SeaBedSlope != 0.0 ? "Water depth at Gauge 1:" : "Water depth:", "Water depth:");
    it.LengthScale = row(120, "Length scale (Prototype/Model):", "Length scale (Prototype/Model):");
    const char* skip = in.FormatDataFile == "ASCII" ? "Skipped lines" : "Skipped data points";
    it.Skip = row(137, skip, skip);
    it.Order = row(164, "Analysis Order", "Analysis Order");
    // The columns start at 201 and step by 17, so their lower three rows meet the captions at 218,
    // 235 and 252. A negative gauge count gives no columns.
    it.Gauges = MakeGaugeColumns(b, static_cast<std::size_t>(std::max(0, in.NoGauges)), 201);
    Label(b, 66, 218, "Channel number:", FontI());
    Label(b, 66, 235, "Calibration function:", FontI());
    Label(b, 66, 252, "X-coordinate:", FontI());

    b = it.Freq;
    CentredTitle(b, "Frequency Domain Analysis");
    // The charts end above the rule that follows their section.
    it.Spectrum =
        AddChart(b, 10, 37, 325, F ? std::min(265, freqHeight - kClearOfNextRule - 37) : 265);
    // FillStairsSpectrumChart expects three series: incident, reflected and noise. In a 294-pixel
    // band the chart is 294 - 6 - 37 = 251 high; it reaches its full 265 once the band has 308.
    for (int s = 0; s < 3; ++s) it.Spectrum->Chart()->AddSeries(TSeriesKind::Area);
    Label(b, 345, 52, "Overall amplitude reflection coefficient:", FontI());
    it.FreqOverall = Label(b, 635, 52, "Overall amplitude reflection coefficient:", FontI());
    Label(b, 345, 69, "Wave Period, primary component (s):", FontI());
    it.FreqPeriod = Label(b, 635, 69, "Wave Period, primary component (s):", FontI());
    Label(b, 380, 106, "Inc. bound", FontB());
    Label(b, 465, 106, "Inc. free", FontB());
    Label(b, 550, 106, "Refl. bound", FontB());
    Label(b, 635, 106, "Refl. free", FontB());
    for (int j = 1; j <= orders; ++j) {
      const int y = 123 + 17 * (j - 1);
      const std::string a = "a" + std::to_string(j);
      // The order follows the fields of TAmp and the four headings above: bound before free,
      // incident before reflected.
      it.Amplitudes.push_back({Label(b, 345, y, a, FontI()), Label(b, 380, y, a, FontI()),
                               Label(b, 465, y, a, FontI()), Label(b, 550, y, a, FontI()),
                               Label(b, 635, y, a, FontI())});
    }

    b = it.Time;
    CentredTitle(b, "Time Domain Analysis");
    it.TimeChart =
        AddChart(b, 10, 37, 325, T ? std::min(265, h.Second - kClearOfNextRule - 37) : 265);
    // The series are total, incident bound, reflected bound and the theoretical wave, addressed by
    // these indexes in MakeReportValues.
    for (int s = 0; s < 4; ++s) it.TimeChart->Chart()->AddSeries(TSeriesKind::Line);
    Label(b, 380, 52, "Overall amplitude reflection coefficient:", FontI());
    it.TimeOverall = Label(b, 635, 52, "Overall amplitude reflection coefficient:", FontI());
    Label(b, 380, 69, "Wave Period, primary component (s):", FontI());
    it.TimePeriod = Label(b, 635, 69, "Wave Period, primary component (s):", FontI());
    Label(b, 550, 106, "Incident", FontB());
    Label(b, 635, 106, "Reflected", FontB());
    const char* rows[] = {"Height of total wave:", "Height of bound wave:", "Height of free waves:",
                          "Skewness b1:", "Kurtosis b2:"};
    // The row order must match the value pairs listed in MakeReportValues, which are assigned by
    // index.
    for (int r = 0; r < 5; ++r) {
      const int y = 123 + 17 * r;
      Label(b, 380, y, rows[r], FontI());
      it.TimeRows.emplace_back(Label(b, 550, y, "", FontI()), Label(b, 635, y, "", FontI()));
    }
  }
  for (TReportBand* band : last) AddFooterBlock(band);
}

void TFormQReportReflectionRegular::MakeReportValues(
    int StartPageIndex, int NoPages, const TReflectionAnalysisResultsInputArray& InputArray,
    const TReflectionAnalysisRegularResultsOutputArray& OutputArray,
    const TReportProjectInfo& ProjectInfo) {
  (void)StartPageIndex;
  (void)NoPages;
  CheckReportProjectInfo(Pages, ProjectInfo);
  TReflectionReportValueOptions o;
  SetPathWidthInValueFont(o);
  PageValues.clear();
  for (int i = 0; i < this->NoPages(); ++i) {
    const std::size_t k = static_cast<std::size_t>(Pages[static_cast<std::size_t>(i)].File);
    // The at() calls throw if these arrays are shorter than those the pages were made from.
    PageValues.push_back(
        MakeReflectionRegularPage(InputArray.at(k), OutputArray.at(k), static_cast<int>(k), o));
    // The reference holds only until the next push_back, so it is used within this pass alone.
    const TReflectionRegularPage& p = PageValues.back();
    TPageItems& it = Items[static_cast<std::size_t>(i)];
    it.DataFile->SetCaption(p.Input.DataFileValue);
    it.SampleFreq->SetCaption(p.Input.SampleFreqValue);
    it.WaterDepth->SetCaption(p.Input.WaterDepthValue);
    it.LengthScale->SetCaption(p.Input.LengthScaleValue);
    it.Skip->SetCaption(p.Input.SkipValue);
    it.Order->SetCaption(p.OrderValue);
    FillGaugeColumns(it.Gauges, p.Input);
    it.FreqOverall->SetCaption(p.FreqOverallReflCoefValue);
    it.FreqPeriod->SetCaption(p.FreqWavePeriodValue);
    it.TimeOverall->SetCaption(p.TimeOverallReflCoefValue);
    it.TimePeriod->SetCaption(p.TimeWavePeriodValue);
    // Stops at the shorter list, because the rows were counted before the values were computed.
    for (std::size_t r = 0; r < it.Amplitudes.size() && r < p.Amplitudes.size(); ++r) {
      it.Amplitudes[r].IB->SetCaption(p.Amplitudes[r].IncidentBound);
      it.Amplitudes[r].IF->SetCaption(p.Amplitudes[r].IncidentFree);
      it.Amplitudes[r].RB->SetCaption(p.Amplitudes[r].ReflectedBound);
      it.Amplitudes[r].RF->SetCaption(p.Amplitudes[r].ReflectedFree);
    }
    const TReflectionValuePair* rows[] = {&p.Htotal, &p.Hbound, &p.Hfree, &p.Skewness, &p.Kurtosis};
    for (std::size_t r = 0; r < 5; ++r) {
      it.TimeRows[r].first->SetCaption(rows[r]->Incident);
      it.TimeRows[r].second->SetCaption(rows[r]->Reflected);
    }

    FillStairsSpectrumChart(it.Spectrum->Chart(), p.Spectrum, p.SpectrumBottom, p.SpectrumLeft);

    TMarelogChart* t = it.TimeChart->Chart();
    StyleChart(t, true, 15);
    const char* ttitles[] = {"Total", "Incident (bound)", "Reflected (bound)", ""};
    const QColor tcolours[] = {Qt::black, kGreen, kBlue, kRed};
    for (int s = 0; s < 4; ++s) {
      TChartSeries* series = t->Series(s);
      series->SetTitle(s == 3 ? p.ModelTitle : ttitles[s]);
      series->SetColor(tcolours[s]);
      SetSeries(series, p.TimeSeries[static_cast<std::size_t>(s)]);
    }
    // setPen replaces the whole pen, so the dotted line repeats the red and comes after SetColor.
    t->Series(3)->Graph()->setPen(QPen(kRed, 1, Qt::DotLine));
    // Without a theoretical wave title the series gets no legend entry, which would otherwise be
    // blank.
    t->Series(3)->SetShowInLegend(!p.ModelTitle.empty());
    TMarelogChart::SetAxisTitle(t->LeftAxis(), "Elevation [m]");
    TMarelogChart::SetAxisTitle(t->BottomAxis(), "Time [s]");
    t->RescaleToSeries();
    // With a time domain the comment stands beside its chart, under the time-domain table.
    if (p.DoTime) {
      // The table's five rows end at 123 + 85 = 208, so the box starts two pixels lower, at 210.
      // It runs from 380 to 10 pixels before the band's right edge.
      const int top = S(123 + 17 * 5 + 2);
      it.Comment = CommentInBox(it.Time, S(380), top, it.Time->Width - S(390),
                                it.Time->Height - S(kClearOfNextRule) - top, p.Comment);
    } else {
      // The time band is disabled here, so the comment goes to the frequency section, where the
      // spectrum may give up height for it.
      it.Comment = CommentUnderChart(it.Spectrum, p.Comment);
    }
    UpdateReportHeader(ProjectInfo);
  }
}

void TFormQReportReflectionRegular::MakeReportLayout(int, int,
                                                     const TReflectionAnalysisResultsInputArray&) {
  for (TPageItems& it : Items) LayoutGaugeColumns(it.Gauges);
}

std::vector<std::string> TFormQReportReflectionRegular::ReportTextLines(
    const TReportProjectInfo& ProjectInfo) const {
  // The head takes the project texts of the first reported file, or of file 0 when there are no
  // pages.
  const int first = Pages.empty() ? 0 : Pages.front().File;
  return ReflectionRegularReportText(
      ReflectionReportTextHead(ProjectInfo.Title, ProjectInfo.DrawnBy, ProjectInfo.Date, first),
      PageValues);
}

void TFormQReportReflectionRegular::SaveReportAsText(const std::string& FileName,
                                                     const TReportProjectInfo& ProjectInfo) const {
  WriteReportTextFile(FileName, ReportTextLines(ProjectInfo));
}
