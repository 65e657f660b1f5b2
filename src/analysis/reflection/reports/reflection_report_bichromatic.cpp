/*
 * Lays out and fills the report pages for bichromatic waves, one data file per page.
 * MakeReportPages creates the bands, labels and empty charts and keeps pointers to them in Items.
 * MakeReportValues then computes the page values, stores them in PageValues and writes them into
 * those labels and charts, and MakeReportLayout arranges the gauge columns last. Pages, Items and
 * PageValues share the page index, so the three steps must run in this order. The text output is
 * made from PageValues and does not read the labels.
 */
#include "analysis/reflection/reports/reflection_report_bichromatic.h"

#include <algorithm>

#include "analysis/reflection/reflection_report_text.h"

using namespace reflection_report;

namespace {
// Converts design units to report units. Label and AddChart are given design units here, while
// b->AddLabel is given values already scaled with S.
int S(int x) { return TReport::ScaleDimension(x); }
const QColor kGreen(0, 128, 0), kBlue(0, 0, 255);
}  // namespace

TFormQReportReflectionBichromatic::TFormQReportReflectionBichromatic(TReportSettings Settings)
    : TReportFrame("Nonlinear Reflection Analysis", std::move(Settings)) {}

void TFormQReportReflectionBichromatic::MakeReportPages(
    int StartPageIndex, int NoPages, const TReflectionAnalysisResultsInputArray& InputArray,
    const TReflectionAnalysisBichromaticResultsOutputArray& OutputArray,
    bool UpdateFormInfoPrepareReport) {
  // The smaller size is used so that a file index is valid in both arrays.
  const int files = static_cast<int>(std::min(InputArray.size(), OutputArray.size()));
  BeginPages(WalkReportFiles(files, StartPageIndex, std::max(0, NoPages)), false);
  if (PageTitle) PageTitle->Left = S(200);
  // Dropping the callback keeps PageProgress from reporting when the caller wants no updates.
  if (!UpdateFormInfoPrepareReport) Progress = nullptr;
  // this-> is needed because the parameter NoPages hides the method: the parameter is the
  // requested count, the method gives the pages BeginPages has set up.
  Items.assign(static_cast<std::size_t>(this->NoPages()), {});
  std::vector<TReportBand*> last;
  for (int i = 0; i < this->NoPages(); ++i) {
    PageProgress(i);
    // i counts pages and k counts data files. For a range starting at test 3, page 0 reads the
    // arrays at index 2.
    const std::size_t k = static_cast<std::size_t>(Pages[static_cast<std::size_t>(i)].File);
    const auto& in = InputArray[k];
    const auto& out = OutputArray[k];
    TPageItems& it = Items[static_cast<std::size_t>(i)];
    const bool F = in.DoFreqDomainAnalysis, T = in.DoTimeDomainAnalysis;
    // The full height 642 is the sum of the two section heights, 274 + 368. The result also limits
    // the chart heights further down.
    const TSectionHeights h = SplitSectionHeights(F, T, 274, 368, 642);
    it.Input = AddPageBand(250);
    // Both section bands and their labels are created even when a domain was not analysed, so
    // MakeReportValues can set the captions without null checks.
    it.Freq = AddChildBand(it.Input, h.First, F);
    it.Time = AddChildBand(it.Freq, h.Second, T);
    last.push_back(it.Time);
    AddSeparatorLine(it.Freq);
    AddSeparatorLine(it.Time);

    TReportBand* b = it.Input;
    CentredTitle(b, "Input Parameters");
    Label(b, 46, 52, "General", FontB());
    // Adds a caption at x and a value label at vx, and returns the value label. Its placeholder
    // text stands only until MakeReportValues replaces it.
    auto row = [&](int x, int vx, int y, const std::string& caption, const std::string& placeholder,
                   bool on = true) {
      Label(b, x, y, caption, FontI(), on);
      return Label(b, vx, y, placeholder, FontI(), on);
    };
    it.DataFile = row(46, 220, 69, "Data file:", "Data file:");
    it.SampleFreq = row(46, 220, 86, "Sample frequency:", "Sample frequency:");
    // On a sloping bed the depth varies with position, so the caption names the gauge it applies
    // to.
    it.WaterDepth =
        row(46, 220, 103,
            in.SeaBedSlope != 0.0 ? "Water depth at Gauge 1:" : "Water depth:", "Water depth:");
    it.LengthScale =
        row(46, 220, 120, "Length scale (Prototype/Model):", "Length scale (Prototype/Model):");
    const char* skip = in.FormatDataFile == "ASCII" ? "Skipped lines" : "Skipped data points";
    it.Skip = row(46, 220, 137, skip, skip);
    it.Order = row(46, 220, 154, "Analysis Order", "Analysis Order");
    // A negative gauge count is treated as none. The row captions below continue from 181 in steps
    // of 17: 198, 215 and 232.
    it.Gauges = MakeGaugeColumns(b, static_cast<std::size_t>(std::max(0, in.NoGauges)), 181);
    Label(b, 46, 198, "Channel number:", FontI());
    Label(b, 46, 215, "Calibration function:", FontI());
    Label(b, 46, 232, "X-coordinate:", FontI());
    Label(b, 400, 52, "Time Domain Analysis", FontB(), T);
    it.XCoord = row(400, 600, 69,
                    "Output timeseries at x-coordinate:", "Output timeseries at x-coordinate:", T);
    it.MinPoints =
        row(400, 600, 86,
            "Min. points between downcrossings:", "Min. points between downcrossings:", T);
    it.Hilbert = row(400, 600, 103, "Hilbert filter length:", "Hilbert filter length:", T);

    b = it.Freq;
    CentredTitle(b, "Frequency Domain Analysis");
    Label(b, 46, 35, "Period of first primary component Tn (s):", FontI());
    it.Period1 = Label(b, 270, 35, "Period of first primary component Tn (s):", FontI());
    Label(b, 46, 52, "Period of second primary component Tm (s):", FontI());
    it.Period2 = Label(b, 270, 52, "Period of second primary component Tm (s):", FontI());
    Label(b, 380, 35, "Inc. bound", FontB());
    Label(b, 465, 35, "Inc. free", FontB());
    Label(b, 550, 35, "Refl. bound", FontB());
    Label(b, 635, 35, "Refl. free", FontB());
    // The number of amplitude rows comes from the results, so it can differ between pages.
    const int rows = BichromaticAmplitudeRows(out);
    for (int r = 0; r < rows; ++r) {
      const int y = 52 + 17 * r;
      const std::string a = "a" + std::to_string(r + 1);
      TPageItems::TAmp amp;
      amp.Amp = Label(b, 345, y, "a", FontI());
      // Forms a subscript: the small index starts where the measured "a" ends and sits 6 units
      // lower. Row r = 2 has its text at y = 52 + 34 = 86 and its index at 92. The text width is
      // added outside S() because it is already in report units.
      amp.Index = b->AddLabel(S(345) + GetTextWidth("a", FontI()), S(58 + 17 * r),
                              std::to_string(r + 1), FontS());
      amp.IB = Label(b, 380, y, a, FontI());
      amp.IF = Label(b, 465, y, a, FontI());
      amp.RB = Label(b, 550, y, a, FontI());
      amp.RF = Label(b, 635, y, a, FontI());
      it.Amplitudes.push_back(amp);
    }
    // The charts end above the rule that follows their section.
    it.Spectrum =
        AddChart(b, 10, 80, 325, F ? std::min(200, h.First - kClearOfNextRule - 80) : 200);
    // The series are created empty here and filled by FillStairsSpectrumChart in MakeReportValues.
    for (int s = 0; s < 3; ++s) it.Spectrum->Chart()->AddSeries(TSeriesKind::Area);

    b = it.Time;
    CentredTitle(b, "Time Domain Analysis");
    Label(b, 46, 39, "Overall amplitude reflection coefficient:", FontI());
    it.TimeOverall = Label(b, 270, 39, "Overall amplitude reflection coefficient:", FontI());
    Label(b, 550, 22, "Incident", FontB());
    Label(b, 635, 22, "Reflected", FontB());
    // With a section height of 368, the chart gets 368 - 208 = 160 less the clearance, which is
    // below the cap of 168. Without a time domain the section height is ignored and 168 is used.
    it.TimeChart =
        AddChart(b, 10, 208, 700, T ? std::min(168, h.Second - kClearOfNextRule - 208) : 168);
    for (int s = 0; s < 2; ++s) it.TimeChart->Chart()->AddSeries(TSeriesKind::Line);
    // The gaps in the captions leave room for a subscript. stem is the text before the gap, and
    // its width gives the subscript's position; a null stem means no subscript. The row order must
    // match the rows array in MakeReportValues.
    const struct {
      int y;
      const char *caption, *stem, *index, *placeholder;
      bool plain;
    } trows[] = {{39, "Number of waves:", nullptr, nullptr, "NoWaves", true},
                 {56, "Mean wave height H   (m):", "Mean wave height H", "m", "Hm", false},
                 {73, "Mean wave period T   (s):", "Mean wave period T", "m", "Tm", false},
                 {90, "Sig. wave height H   (m):", "Sig. wave height H", "s", "Hs", false},
                 {107, "T      (s):", "T", "H", "TH13", false},
                 {124, "H      (m):", "H", "max", "Hmax", false},
                 {141, "T        (s):", "T", "Hmax", "THmax", false},
                 {158, "Groupiness factor GF:", nullptr, nullptr, "GF", false},
                 {175, "Skewness b1:", nullptr, nullptr, "ß1", false},
                 {192, "Kurtosis b2:", nullptr, nullptr, "ß2", false}};
    for (const auto& r : trows) {
      const QFont f = r.plain ? FontR() : FontI();
      Label(b, 380, r.y, r.caption, f);
      if (r.stem) b->AddLabel(S(380) + GetTextWidth(r.stem, FontI()), S(r.y + 6), r.index, FontS());
      // The first label of the pair takes the incident value, the second the reflected one.
      it.TimeRows.emplace_back(Label(b, 550, r.y, r.placeholder, f),
                               Label(b, 635, r.y, r.placeholder, f));
    }
    // Completes the subscript of the row at y = 107: "H" is already placed after "T", and "1/3"
    // goes 5 units further right and 3 units lower.
    b->AddLabel(S(385) + GetTextWidth("T", FontI()), S(116), "1/3", FontS());
  }
  // The footer goes into the time band because it is the last one in the chain of a page.
  for (TReportBand* band : last) AddFooterBlock(band);
}

// The page range arguments are ignored, since Pages already fixes which files are shown.
void TFormQReportReflectionBichromatic::MakeReportValues(
    int, int, const TReflectionAnalysisResultsInputArray& InputArray,
    const TReflectionAnalysisBichromaticResultsOutputArray& OutputArray,
    const TReportProjectInfo& ProjectInfo) {
  // Comes first so that the project texts are checked against the pages before any caption is
  // written.
  CheckReportProjectInfo(Pages, ProjectInfo);
  TReflectionReportValueOptions o;
  // Must precede the page calls below, which receive these options.
  SetPathWidthInValueFont(o);
  // Starting empty keeps PageValues[i] in step with page i if the values are made again.
  PageValues.clear();
  for (int i = 0; i < this->NoPages(); ++i) {
    const std::size_t k = static_cast<std::size_t>(Pages[static_cast<std::size_t>(i)].File);
    // at() throws if an array is shorter than the one the pages were made from.
    PageValues.push_back(
        MakeReflectionBichromaticPage(InputArray.at(k), OutputArray.at(k), static_cast<int>(k), o));
    // Use this reference within the current pass only, as the next push_back may move the
    // elements.
    const TReflectionBichromaticPage& p = PageValues.back();
    TPageItems& it = Items[static_cast<std::size_t>(i)];
    it.DataFile->SetCaption(p.Input.DataFileValue);
    it.SampleFreq->SetCaption(p.Input.SampleFreqValue);
    it.WaterDepth->SetCaption(p.Input.WaterDepthValue);
    it.LengthScale->SetCaption(p.Input.LengthScaleValue);
    it.Skip->SetCaption(p.Input.SkipValue);
    it.Order->SetCaption(p.OrderValue);
    it.XCoord->SetCaption(p.TimeSeriesOutputXCoordValue);
    it.MinPoints->SetCaption(p.MinimumPointsBetweenDowncrossingsValue);
    it.Hilbert->SetCaption(p.HilbertFilterLengthValue);
    FillGaugeColumns(it.Gauges, p.Input);
    it.Period1->SetCaption(p.WavePeriod1Value);
    it.Period2->SetCaption(p.WavePeriod2Value);
    // Stops at the shorter list, so neither surplus labels nor surplus values are accessed out of
    // bounds.
    for (std::size_t r = 0; r < it.Amplitudes.size() && r < p.Amplitudes.size(); ++r) {
      it.Amplitudes[r].Index->SetCaption(p.Amplitudes[r].Index);
      it.Amplitudes[r].IB->SetCaption(p.Amplitudes[r].IncidentBound);
      it.Amplitudes[r].IF->SetCaption(p.Amplitudes[r].IncidentFree);
      it.Amplitudes[r].RB->SetCaption(p.Amplitudes[r].ReflectedBound);
      it.Amplitudes[r].RF->SetCaption(p.Amplitudes[r].ReflectedFree);
    }
    it.TimeOverall->SetCaption(p.TimeOverallReflCoefValue);
    // Ten entries in the order of the table in MakeReportPages; index 4, TH13, fills the row at y
    // = 107. The loop runs over TimeRows, so a row added there needs an entry here too.
    const TReflectionValuePair* rows[] = {&p.N0Waves, &p.Hm,    &p.Tm, &p.Hs,       &p.TH13,
                                          &p.Hmax,    &p.THmax, &p.GF, &p.Skewness, &p.Kurtosis};
    for (std::size_t r = 0; r < it.TimeRows.size(); ++r) {
      it.TimeRows[r].first->SetCaption(rows[r]->Incident);
      it.TimeRows[r].second->SetCaption(rows[r]->Reflected);
    }

    FillStairsSpectrumChart(it.Spectrum->Chart(), p.Spectrum, p.SpectrumBottom, p.SpectrumLeft);

    TMarelogChart* t = it.TimeChart->Chart();
    StyleChart(t, true, 30);
    const char* ttitles[] = {"Incident (bound+free)", "Reflected (bound+free)"};
    const QColor tcolours[] = {kGreen, kBlue};
    for (int s = 0; s < 2; ++s) {
      t->Series(s)->SetTitle(ttitles[s]);
      t->Series(s)->SetColor(tcolours[s]);
      SetSeries(t->Series(s), p.TimeSeries[static_cast<std::size_t>(s)]);
    }
    TMarelogChart::SetAxisTitle(t->LeftAxis(), "Surface elevation [m]");
    TMarelogChart::SetAxisTitle(t->BottomAxis(), "Time [s]");
    t->RescaleToSeries();
    // Must follow RescaleToSeries, which would otherwise replace the fixed start at 0 with one
    // taken from the data.
    t->BottomAxis()->setRangeLower(0);
    // With a time domain the comment stands above the time-domain chart, left of the table.
    if (p.DoTime) {
      // The box is 370 - 46 = 324 units wide and ends before the table at 380. Its height runs
      // from 58 to 2 units above the chart, about 208 - 2 - 58 = 148 units.
      const int top = S(58);
      it.Comment =
          CommentInBox(it.Time, S(46), top, S(370 - 46), it.TimeChart->Top - S(2) - top, p.Comment);
    } else {
      // Without a time domain the time section is not in use, so the comment moves to the
      // frequency section.
      it.Comment = CommentUnderChart(it.Spectrum, p.Comment);
    }
    UpdateReportHeader(ProjectInfo);
  }
}

void TFormQReportReflectionBichromatic::MakeReportLayout(
    int, int, const TReflectionAnalysisResultsInputArray&) {
  // Runs after MakeReportValues so that the columns are arranged with their final captions.
  for (TPageItems& it : Items) LayoutGaugeColumns(it.Gauges);
}

std::vector<std::string> TFormQReportReflectionBichromatic::ReportTextLines(
    const TReportProjectInfo& ProjectInfo) const {
  // The file of the first page selects the project texts for the heading. An empty report falls
  // back to index 0, because front() needs at least one page.
  const int first = Pages.empty() ? 0 : Pages.front().File;
  return ReflectionBichromaticReportText(
      ReflectionReportTextHead(ProjectInfo.Title, ProjectInfo.DrawnBy, ProjectInfo.Date, first),
      PageValues);
}

void TFormQReportReflectionBichromatic::SaveReportAsText(
    const std::string& FileName, const TReportProjectInfo& ProjectInfo) const {
  // Writes the same lines that ReportTextLines returns, so the file and the in-memory text agree.
  WriteReportTextFile(FileName, ReportTextLines(ProjectInfo));
}
