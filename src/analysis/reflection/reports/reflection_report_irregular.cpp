/*
 * Builds and fills the irregular-wave reflection report in three passes that run in a fixed order.
 * MakeReportPages walks the chosen files, creates the bands, labels and still empty charts, and
 * keeps their pointers in Items. MakeReportValues then works out one set of captions and chart
 * points per page, stores it in PageValues and writes it into those items, after which
 * MakeReportLayout spaces the gauge columns by the final caption widths. Items, Pages and
 * PageValues share the page index, while Pages[i].File tells which entry of the input and output
 * arrays a page shows. The text export works from PageValues, so it needs the second pass but not
 * the third.
 */
#include "analysis/reflection/reports/reflection_report_irregular.h"

#include <algorithm>
#include <cmath>

#include "analysis/reflection/reflection_report_text.h"
#include "types/errors.h"
#include "types/rounding.h"

using namespace reflection_report;

namespace {

// Label and UpwardText scale their coordinates themselves and take plain design units. Coordinates
// that go straight to AddLabel, or that are mixed with measured sizes, must pass through S first.
int S(int x) { return TReport::ScaleDimension(x); }

const QColor kGreen(0, 128, 0), kBlue(0, 0, 255), kOrange(255, 128, 0), kRed(255, 0, 0),
    kYellow(255, 255, 0), kFuchsia(255, 0, 255);

// The title of a sheet, drawn over the page header band (which every sheet begins with).
TReportLabel* SheetTitle(TReportBand* band, const std::string& title) {
  const bool nonlinear = title == "Nonlinear Reflection Analysis";
  // The band starts below the page header, so y is negative to reach back up into it. The longer
  // nonlinear title starts further left, at 190 instead of 248; the choice hangs on the exact
  // title text, so a reworded title must be changed here too.
  TReportLabel* l = band->AddLabel(S(nonlinear ? 190 : 248), S(8) - S(kReportPageHeaderHeight),
                                   title, ReportFont("Arial", 18, true));
  l->FontColor = Qt::white;
  l->Transparent = false;
  l->Color = QColor(50, 50, 50);
  return l;
}

// One line of a result table. The caption is drawn whole, with blanks left in it where the
// subscript goes, and the subscript is a second, smaller label placed over that gap. A null stem
// means the row has no subscript. The incident and reflected texts are placeholders until the
// values are written.
struct TRow {
  int y;
  const char* caption;
  const char* stem;   // the caption's text before the subscript
  const char* index;  // the subscript
  // Distance of the subscript below the top of the caption, in design units.
  int indexDy;
  const char* incident;
  const char* reflected;
  bool plain = false;
};

// Appends one label pair per row to out in row order. The values are later matched to these pairs
// by position alone, so the order of the rows is part of the contract with MakeReportValues.
void MakeRows(TReportBand* band, const std::vector<TRow>& rows,
              std::vector<std::pair<TReportLabel*, TReportLabel*>>& out) {
  for (const TRow& r : rows) {
    const QFont f = r.plain ? FontR() : FontI();
    Label(band, 400, r.y, r.caption, f);
    if (r.stem) {
      // The subscript starts where the stem ends, so the stem must repeat the beginning of the
      // caption exactly. The width is measured in FontI, which suits rows that are not plain. For
      // "Sig. wave height H" at y 94 with an offset of 6, "m0" lands at 100, right after the H.
      band->AddLabel(S(400) + GetTextWidth(r.stem, FontI()), S(r.y + r.indexDy), r.index, FontS());
    }
    out.emplace_back(Label(band, 550, r.y, r.incident, f), Label(band, 635, r.y, r.reflected, f));
  }
}

void Set(const std::pair<TReportLabel*, TReportLabel*>& labels, const TReflectionValuePair& v) {
  labels.first->SetCaption(v.Incident);
  labels.second->SetCaption(v.Reflected);
}

// The charts fill the sections' left columns and the tables their right ones: a result's comment
// stands at the head of its section, left of the section's title and above its first chart or
// line (at 37).
TReportLabel* SectionHeadComment(const TReportLabel* title, const TReflectionResultComment& c) {
  // The box reaches from 30 to 12 units before the section title and from 5 down to 36, which is
  // 31 units high and ends just above the chart at 37. The title must already be centred, because
  // its Left sets the width.
  const int left = S(30), top = S(5);
  return CommentInBox(title->Band(), left, top, title->Left - S(12) - left, S(36) - top, c);
}

}  // namespace

TFormQReportReflection::TFormQReportReflection(TReportSettings Settings)
    : TReportFrame("", std::move(Settings)) {}

// Creates every item a page can need, including those of analyses that were not done; these are
// created disabled, so the pointers in Items stay usable. The three Show flags and the start index
// are kept for MakeReportValues, which must be called for the same range.
void TFormQReportReflection::MakeReportPages(
    bool ShowTimeSeriesInput, bool ShowBattjesDistInput, bool ShowGlukhovskyDistInput,
    int StartPageIndex, int NoPages, const TReflectionAnalysisResultsInputArray& InputArray,
    const TReflectionAnalysisIrregularResultsOutputArray& OutputArray,
    bool UpdateFormInfoPrepareReport) {
  ShowTimeSeries = ShowTimeSeriesInput;
  ShowBattjesDist = ShowBattjesDistInput;
  ShowGlukhovskyDist = ShowGlukhovskyDistInput;
  startPageIndex_ = StartPageIndex;
  // Only files that have both an input and an output entry count. A negative NoPages is treated as
  // zero pages.
  const int files = static_cast<int>(std::min(InputArray.size(), OutputArray.size()));
  BeginPages(WalkReportFiles(files, StartPageIndex, std::max(0, NoPages)), ShowTimeSeries);
  if (PageTitle) PageTitle->SetCaption("");
  // The page header stays blank (each sheet carries its own title), but the document keeps a
  // title for PDF viewers and the preview: that of the first sheet.
  if (!Pages.empty()) {
    const auto& first = InputArray[static_cast<std::size_t>(Pages.front().File)];
    Report.Title =
        first.NonLinearOptimized ? "Nonlinear Reflection Analysis" : "Reflection Analysis";
  }
  if (!UpdateFormInfoPrepareReport) Progress = nullptr;
  Items.assign(static_cast<std::size_t>(this->NoPages()), {});
  std::vector<TReportBand*> lastBands;
  for (int i = 0; i < this->NoPages(); ++i) {
    PageProgress(i);
    const auto& in = InputArray[static_cast<std::size_t>(Pages[static_cast<std::size_t>(i)].File)];
    TPageItems& it = Items[static_cast<std::size_t>(i)];
    const bool F = in.DoFreqDomainAnalysis, T = in.DoTimeDomainAnalysis, P = in.DoBandPassFilt;
    const TSectionHeights h = SplitSectionHeights(F, T, 226, 361, 587);
    // The two result sections share the height below the input block, so their heights depend on
    // which analyses were done.
    it.Input = AddPageBand(305);
    it.Freq = AddChildBand(it.Input, h.First, F);
    it.Time = AddChildBand(it.Freq, h.Second, T);
    // The time band ends the chain Input, Freq, Time even when that analysis is off, so the footer
    // can hang below it in every case.
    lastBands.push_back(it.Time);
    it.Title = SheetTitle(
        it.Input, in.NonLinearOptimized ? "Nonlinear Reflection Analysis" : "Reflection Analysis");
    AddSeparatorLine(it.Freq);
    AddSeparatorLine(it.Time);

    // Input block.
    TReportBand* b = it.Input;
    CentredTitle(b, "Input Parameters");
    // Row of the upper frequency bound. Without filtering that row is dropped and the gauge table
    // moves up by 17: its heading row U + 37 is at 235 with filtering and at 218 without.
    const int U = P ? 198 : 181;
    Label(b, 40, 52, "General", FontB());
    Label(b, 40, 69, "Data file:", FontI());
    it.DataFile = Label(b, 220, 69, "Data file:", FontI());
    Label(b, 40, 86, "Sample frequency:", FontI());
    it.SampleFreq = Label(b, 220, 86, "Sample frequency:", FontI());
    // On a sloping bed the depth differs from gauge to gauge, so the caption names the gauge it
    // belongs to.
    Label(b, 40, 103, in.SeaBedSlope != 0.0 ? "Water depth at Gauge 1:" : "Water depth:", FontI());
    it.WaterDepth = Label(b, 220, 103, "Water depth:", FontI());
    Label(b, 40, 120, "Length scale (Prototype/Model):", FontI());
    it.LengthScale = Label(b, 220, 120, "Length scale (Prototype/Model):", FontI());
    const char* skip = in.FormatDataFile == "ASCII" ? "Skipped lines" : "Skipped data points";
    Label(b, 40, 137, skip, FontI());
    it.Skip = Label(b, 220, 137, skip, FontI());
    Label(b, 40, 164,
          std::string("Bandpass filtering") +
              (in.BandpassOnlyForPeriodCalc ? " (Only for period calc.)" : ""),
          FontB());
    Label(b, 40, 181, P ? "Freq. lower bound:" : "No filtering done", FontI());
    it.LowerBound = Label(b, 220, 181, "Freq. lower bound:", FontI());
    Label(b, 40, U, "Freq. upper bound:", FontI(), P);
    it.UpperBound = Label(b, 220, U, "Freq. upper bound:", FontI());
    it.Gauges = MakeGaugeColumns(b, static_cast<std::size_t>(std::max(0, in.NoGauges)), U + 37);
    // These row captions line up with the cells from MakeGaugeColumns, which start at U + 37 and
    // step by 17: 54, 71 and 88 are 37 plus one, two and three steps. Change both together.
    Label(b, 40, U + 54, "Channel number:", FontI());
    Label(b, 40, U + 71, "Calibration function:", FontI());
    Label(b, 40, U + 88, "X-coordinate:", FontI());
    // Rows of the right column, closed up when an analysis is missing. With both analyses the
    // frequency rows are 69, 86, 103 and 120, the time heading is at 147 and its rows at 164, 181
    // and 198. Without the frequency domain r1 to r4 collapse to 52 and the time heading moves up
    // to 79.
    const int r1 = F ? 69 : 52, r2 = F ? r1 + 17 : r1, r3 = F ? r2 + 17 : r2, r4 = F ? r3 + 17 : r3;
    const int r5 = T ? r4 + 27 : r4, r6 = T ? r5 + 17 : r5, r7 = T ? r6 + 17 : r6,
              r8 = T ? r7 + 17 : r7;
    Label(b, 440, 52, "Freq. Domain Analysis", FontB(), F);
    // Adds a caption and returns only the value label beside it. The value starts with the
    // caption's text, which MakeReportValues replaces when the analysis was done.
    auto pair = [&](int y, const char* text, bool on) {
      Label(b, 440, y, text, FontI(), on);
      return Label(b, 625, y, text, FontI(), on);
    };
    it.Overlap = pair(r1, "Overlap of subseries:", F);
    it.Taper = pair(r2, "Cosine taper width:", F);
    it.DataNoInFFT = pair(r3, "Data No. in FFT block:", F);
    it.FFTBlocks = pair(r4, "Number of FFT blocks:", F);
    Label(b, 440, r5, "Time Domain Analysis", FontB(), T);
    it.XCoord = pair(r6, "Output timeseries at x-coordinate:", T);
    it.MinPoints = pair(r7, "Min. points between downcrossings:", T);
    it.Hilbert = pair(r8, "Hilbert filter length:", T);

    // Frequency-domain block.
    b = it.Freq;
    it.FreqTitle = CentredTitle(b, "Frequency Domain Analysis");
    Label(b, 400, 52, "Overall amplitude reflection coefficient:", FontI());
    it.FreqOverall = Label(b, 635, 52, "Overall amplitude reflection coefficient:", FontI());
    Label(b, 550, 77, "Incident", FontB());
    Label(b, 635, 77, "Reflected", FontB());
    // The order must match the array of value pairs in the frequency part of MakeReportValues,
    // from Hmo to SpektralWidth2.
    MakeRows(
        b,
        {{94, "Sig. wave height H    (m):", "Sig. wave height H", "m0", 6, "Hmo", "Hm0"},
         {111, "Peak wave period T   (s):", "Peak wave period T", "P", 6, "TP", "TP"},
         {128, "Energy wave period T     (s):", "Energy wave period T", "-1,0", 6, "T_10", "T_10"},
         {145, "Mean wave period T    (s):", "Mean wave period T", "0,1", 6, "T01", "T01"},
         {162, "Mean wave period T    (s):", "Mean wave period T", "0,2", 5, "T02", "T02"},
         {179, "Spectral width (Broadness):", nullptr, nullptr, 0, "eps", "eps"},
         {196, "Spectral width (Narrowness):", nullptr, nullptr, 0, "eps", "eps"}},
        it.FreqRows);
    // Its legend ends above the rule that opens the time-domain section.
    it.Spectrum =
        AddChart(b, 30, 37, 320, F ? std::min(200, h.First - kClearOfNextRule - 37) : 200);
    {
      // Series are addressed by number later: 0 to 3 are the spectra, 4 the reflection coefficient
      // and 5 the target spectrum. Adding one in between would shift titles, colours and data.
      TMarelogChart* c = it.Spectrum->Chart();
      for (int s = 0; s < 4; ++s) c->AddSeries(TSeriesKind::Area);
      c->AddSeries(TSeriesKind::Line);
      c->AddSeries(TSeriesKind::Line);
      // The coefficient has a range of 0 to 1 and would be unreadable on the scale of the spectral
      // density, so it gets the right axis.
      c->Series(4)->Graph()->setValueAxis(c->RightAxis());
    }

    // Time-domain block.
    b = it.Time;
    it.TimeTitle = CentredTitle(b, "Time Domain Analysis");
    Label(b, 75, 39, "Overall amplitude reflection coefficient:", FontI());
    it.TimeOverall = Label(b, 270, 39, "Overall amplitude reflection coefficient:", FontI());
    Label(b, 550, 22, "Incident", FontB());
    Label(b, 635, 22, "Reflected", FontB());
    // These 18 rows pair by position with the 18 value pairs in the time part of MakeReportValues,
    // so a row added, removed or moved here needs the same change there.
    std::vector<TRow> rows = {
        {39, "Number of waves:", nullptr, nullptr, 0, "NoWaves", "NoWaves", true},
        {56, "Mean wave height H   (m):", "Mean wave height H", "m", 6, "Hm", "Hm"},
        {73, "Mean wave period T   (s):", "Mean wave period T", "m", 6, "Tm", "Tm"},
        {90, "Sig. wave height H   (m):", "Sig. wave height H", "s", 6, "Hs", "Hs"},
        {107, "T      (s):", "T", "H", 6, "TH13", "TH13"},
        {124, "H      (m):", "H", "max", 6, "Hmax", "Hmax"},
        {141, "T        (s):", "T", "Hmax", 6, "THmax", "THmax"},
        {158, "H      (m):", "H", "1/10", 6, "H1/10", "H1/10"},
        {175, "H      (m):", "H", "1/50", 6, "H1/50", "H1/50"},
        {192, "H        (m)", "H", "1/100", 6, "H1/100", "H1/100"},
        {209, "H        (m):", "H", "1/250", 6, "H1/250", "H1/250"},
        {226, "H       (m):", "H", "0.1%", 6, "H0.1%", "H0.1%"},
        {243, "H     (m):", "H", "1%", 6, "H1%", "H1%"},
        {260, "H     (m):", "H", "2%", 6, "H2%", "H2%"},
        {277, "H       (m)", "H", "10%", 6, "H10%", "H10%"},
        {294, "Groupiness factor GF:", nullptr, nullptr, 0, "GF", "GF"},
        {311, "Skewness b1:", nullptr, nullptr, 0, "ß1", "ß1"},
        {328, "Kurtosis b2:", nullptr, nullptr, 0, "ß2", "ß2"}};
    MakeRows(b, rows, it.TimeRows);
    // MakeRows can place one subscript per row. The row at 107 needs a second level, T with index
    // H and that index in turn with 1/3, so the 1/3 is added by hand, 5 units further right and 3
    // lower than the H at 113.
    b->AddLabel(S(405) + GetTextWidth("T", FontI()), S(116), "1/3", FontS());
    // The two charts share the left column down to kClearOfNextRule above the footer; the
    // exceedance chart is the taller for the two rows of its legend.
    it.Exceedance = AddChart(b, 30, 53, 320, 186);
    {
      // Series 0 holds the measured heights as points; series 1 to 3 are the theoretical
      // distributions. MakeReportValues relies on this order.
      TMarelogChart* c = it.Exceedance->Chart();
      c->AddSeries(TSeriesKind::Points);
      for (int s = 0; s < 3; ++s) c->AddSeries(TSeriesKind::Line);
    }
    // The exceedance chart ends at 53 + 186 = 239, so this one starts 3 units below it and takes
    // the rest of the section.
    it.Joint = AddChart(b, 30, 242, 320, T ? h.Second - kClearOfNextRule - 242 : 113);
  }
  // Footers()[i] is read below as the footer of page i's first sheet. All of these must therefore
  // be added before the first extra sheet gets its own footer.
  for (int i = 0; i < this->NoPages(); ++i) AddFooterBlock(lastBands[static_cast<std::size_t>(i)]);
  if (ShowTimeSeries) {
    for (int i = 0; i < this->NoPages(); ++i) {
      TPageItems& it = Items[static_cast<std::size_t>(i)];
      it.Page2 = AddChildBand(Footers()[static_cast<std::size_t>(i)].Band, 894);
      it.Page2Title = SheetTitle(it.Page2, it.Title->Caption());
      UpwardText(it.Page2, 25, 600, "Calculated incident and reflected time series", FontT());
      it.Page2Incident = AddChart(it.Page2, 50, 5, 320, 884);
      it.Page2Reflected = AddChart(it.Page2, 385, 5, 320, 884);
      for (TReportChart* rc : {it.Page2Incident, it.Page2Reflected}) {
        TMarelogChart* c = rc->Chart();
        TChartSeries* s = c->AddSeries(TSeriesKind::Line);
        // Swapping the axes turns the chart upright: time, the key, runs along the right axis and
        // the elevation along the bottom.
        s->Graph()->setKeyAxis(c->RightAxis());
        s->Graph()->setValueAxis(c->BottomAxis());
      }
      AddFooterBlock(it.Page2);
    }
  }
}

// Writes the values into the items made by MakeReportPages. Besides setting captions it adds
// comment labels, legend rows and the target's text box, so it is meant to run once after each
// MakeReportPages.
void TFormQReportReflection::MakeReportValues(
    int StartPageIndex, int NoPages, const TReflectionAnalysisResultsInputArray& InputArray,
    const TReflectionAnalysisIrregularResultsOutputArray& OutputArray,
    const TDynamicVectorDataFileTestParameters* TestData, const TReportProjectInfo& ProjectInfo) {
  // The range must be the one the pages were built for, since Items and Pages are indexed by it. A
  // report without pages accepts any start index, provided that NoPages is zero or negative.
  if (StartPageIndex != startPageIndex_ || NoPages != this->NoPages()) {
    if (!(NoPages <= 0 && this->NoPages() == 0)) {
      throw EMarelogError("The report values are for another range than its pages");
    }
  }
  CheckReportProjectInfo(Pages, ProjectInfo);
  TReflectionIrregularOptions o;
  o.ShowTimeSeries = ShowTimeSeries;
  o.ShowBattjesDist = ShowBattjesDist;
  o.ShowGlukhovskyDist = ShowGlukhovskyDist;
  o.SpectraPlotMode = Settings.SpectraPlotMode;
  o.TestData = TestData;
  SetPathWidthInValueFont(o);
  // Emptied first so that PageValues[i] belongs to page i again; the text export would otherwise
  // repeat the pages of an earlier run.
  PageValues.clear();
  for (int i = 0; i < this->NoPages(); ++i) {
    // The file's place in the arrays, which differs from the page index i as soon as the report
    // does not start at the first file.
    const std::size_t k = static_cast<std::size_t>(Pages[static_cast<std::size_t>(i)].File);
    const auto& in = InputArray.at(k);
    const auto& out = OutputArray.at(k);
    PageValues.push_back(MakeReflectionIrregularPage(in, out, static_cast<std::int32_t>(k), o));
    // The reference holds until the next push_back, which comes only in the next round of the
    // loop.
    const TReflectionIrregularPage& p = PageValues.back();
    TPageItems& it = Items[static_cast<std::size_t>(i)];

    it.DataFile->SetCaption(p.Input.DataFileValue);
    it.SampleFreq->SetCaption(p.Input.SampleFreqValue);
    it.WaterDepth->SetCaption(p.Input.WaterDepthValue);
    it.LengthScale->SetCaption(p.Input.LengthScaleValue);
    it.Skip->SetCaption(p.Input.SkipValue);
    it.LowerBound->SetCaption(p.FreqLowerBoundValue);
    it.UpperBound->SetCaption(p.FreqUpperBoundValue);
    FillGaugeColumns(it.Gauges, p.Input);

    if (p.DoFreq) {
      it.Overlap->SetCaption(p.OverlapSubseriesValue);
      it.Taper->SetCaption(p.TaperWidthValue);
      it.DataNoInFFT->SetCaption(p.DataNoInFFTValue);
      it.FFTBlocks->SetCaption(p.NumberFFTBlocksValue);
      it.FreqOverall->SetCaption(p.FreqOverallReflCoefValue);
      const TReflectionValuePair* rows[] = {
          &p.Hmo, &p.TP, &p.T_10, &p.T01, &p.T02, &p.SpektralWidth4, &p.SpektralWidth2};
      // The loop is bounded by the label pairs, so the array above must hold at least as many
      // entries.
      for (std::size_t r = 0; r < it.FreqRows.size(); ++r) Set(it.FreqRows[r], *rows[r]);

      TMarelogChart* c = it.Spectrum->Chart();
      StyleChart(c, true, 15);
      // At most four entries are listed: one legend row keeps them above the section's border.
      c->legend->setWrap(4);
      // StyleChart has already laid out the legend with two entries per row, because the chart has
      // more than three plottables. Setting the fill order again rearranges the entries by the new
      // wrap of four.
      c->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
      const char* titles[] = {"Incident", "Reflected", "Cross Modes", "Noise", "Refl. coef.", ""};
      const QColor colours[] = {kGreen, kBlue, kOrange, kRed, kYellow, Qt::black};
      for (int s = 0; s < 6; ++s) {
        TChartSeries* series = c->Series(s);
        series->SetTitle(titles[s]);
        // Only the four spectra follow the user's plot mode. The coefficient and the target stay
        // lines, so they can be told apart from the areas beneath them.
        if (s < 4) {
          StyleSpectrumSeries(series, colours[s], Settings.SpectraPlotMode);
        } else {
          series->SetColor(colours[s]);
          series->Graph()->setPen(QPen(colours[s], 2));
        }
        SetSeries(series, p.Spectrum[static_cast<std::size_t>(s)]);
        series->SetShowInLegend(p.SpectrumInLegend[static_cast<std::size_t>(s)]);
      }
      c->Series(5)->SetActive(p.SpectrumTargetActive);
      TMarelogChart::SetAxisTitle(c->LeftAxis(), "Spectral Density [m²·s]");
      TMarelogChart::SetAxisTitle(c->RightAxis(), "Reflection Coefficient");
      TMarelogChart::SetAxisTitle(c->BottomAxis(), "Frequency [Hz]");
      c->RightAxis()->setVisible(true);
      c->RightAxis()->setRange(0, 1);
      c->RightAxis()->grid()->setVisible(false);
      c->RightAxis()->ticker()->setTickCount(5);
      // Rescaling needs the data and the active flags set above. A fixed maximum then replaces
      // only the upper end, and the lower end stays as rescaled.
      c->LeftAxis()->rescale();
      if (p.SpectrumLeftMaxFixed) c->LeftAxis()->setRangeUpper(p.SpectrumLeftMax);
      ApplyRange(c->BottomAxis(), p.SpectrumBottom);
      it.FreqComment = SectionHeadComment(it.FreqTitle, p.FreqComment);
      if (!p.TargetDescription.empty()) {
        QCPItemText* box = c->AddTextBox(0, 0, p.TargetDescription);
        box->setFont(c->font());
        // The extra 14 units are the left and right padding of 7 each. Taking another 52 off the
        // chart's width keeps the box away from the right axis: at scale 1, a text 100 wide in a
        // chart of 320 puts x at 320 - 114 - 52 = 154.
        const int w = GetTextWidth(p.TargetDescription, c->font()) + S(14);
        // Pixel coordinates keep the box in its corner whatever the axis ranges are.
        box->position->setType(QCPItemPosition::ptAbsolute);
        box->position->setCoords(it.Spectrum->Width - w - S(52), S(12));
        box->setPadding(QMargins(S(7), 2, S(7), 2));
      }
    }

    if (p.DoTime) {
      it.XCoord->SetCaption(p.TimeSeriesOutputXCoordValue);
      it.MinPoints->SetCaption(p.MinimumPointsBetweenDowncrossingsValue);
      it.Hilbert->SetCaption(p.HilbertFilterLengthValue);
      it.TimeOverall->SetCaption(p.TimeOverallReflCoefValue);
      const TReflectionValuePair* rows[] = {
          &p.N0Waves, &p.Hm,    &p.Tm,    &p.Hs,     &p.TH13,     &p.Hmax,
          &p.THmax,   &p.H1_10, &p.H1_50, &p.H1_100, &p.H1_250,   &p.H01p,
          &p.H1p,     &p.H2p,   &p.H10p,  &p.GF,     &p.Skewness, &p.Kurtosis};
      for (std::size_t r = 0; r < it.TimeRows.size(); ++r) Set(it.TimeRows[r], *rows[r]);

      // Exceedance chart.
      TMarelogChart* c = it.Exceedance->Chart();
      // Short symbols: two entries side by side fit the chart's width.
      StyleChart(c, true, 15);
      // Replaces the wrap chosen by StyleChart, giving four entries in two rows of two when all
      // are listed.
      c->legend->setWrap(2);
      c->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
      const char* titles[] = {"Measured incident  ", "Rayleigh incident", "Glukhovsky (1966)",
                              "Battjes & Groenendijk (2000)"};
      const QColor colours[] = {Qt::black, kBlue, kFuchsia, kRed};
      for (int s = 0; s < 4; ++s) {
        TChartSeries* series = c->Series(s);
        series->SetTitle(titles[s]);
        series->SetColor(colours[s]);
        if (s == 0) {
          series->Graph()->setScatterStyle(
              QCPScatterStyle(QCPScatterStyle::ssCross, Qt::black, Qt::black, 2));
        } else {
          series->Graph()->setPen(QPen(colours[s], 2));
        }
        SetSeries(series, p.Exceedance[static_cast<std::size_t>(s)]);
        // A distribution that is not active leaves both the plot and the legend, so no entry
        // stands without its curve.
        series->SetActive(p.ExceedanceActive[static_cast<std::size_t>(s)]);
        series->SetShowInLegend(p.ExceedanceActive[static_cast<std::size_t>(s)]);
      }
      // Probabilities on the left axis, (H / Hm)^2 at the bottom.
      for (int s = 0; s < 4; ++s) c->Series(s)->Graph()->setKeyAxis(c->BottomAxis());
      TMarelogChart::SetAxisLogarithmic(c->LeftAxis(), true);
      c->LeftAxis()->setSubTicks(false);
      TMarelogChart::SetAxisTitle(c->LeftAxis(), kExceedanceAxisTitle);
      TMarelogChart::SetAxisTitle(c->BottomAxis(), "(H/Hm)²");
      if (p.ExceedanceLeft.Fixed) {
        c->LeftAxis()->setRange(p.ExceedanceLeft.Min, p.ExceedanceLeft.Max);
      } else {
        // A logarithmic axis cannot show zero, so the default range starts at 1.
        c->LeftAxis()->setRange(1, 90);
      }
      if (p.ExceedanceBottom.Fixed) {
        ApplyRange(c->BottomAxis(), p.ExceedanceBottom);
      } else {
        c->BottomAxis()->setRangeLower(0);
      }
      ApplyExceedanceAxisLabels(c->LeftAxis());

      it.TimeComment = SectionHeadComment(it.TimeTitle, p.TimeComment);
      // Joint distribution.
      TMarelogChart* j = it.Joint->Chart();
      StyleChart(j, false, 15);
      TMarelogChart::SetAxisTitle(j->LeftAxis(), "Wave height (m)");
      // Fewer heights on the short axis keep its labels apart.
      j->LeftAxis()->ticker()->setTickCount(4);
      TMarelogChart::SetAxisTitle(j->BottomAxis(), "Wave period (s)");
      if (p.DrawJointDistribution && !out.ArrayWaveDistribution.empty()) {
        // Filled by the call below with the bin widths in period and height, which the axis ranges
        // are then built from.
        double bx = 0.0, by = 0.0;
        DrawJointDistributionCounts(out.ArrayWaveDistribution, j, true, bx, by);
        // The boxes are no series: the axes enclose the counted bins.
        double x0 = 0, x1 = 0, y1 = 0;
        bool first = true;
        for (const auto& row : out.ArrayWaveDistribution) {
          // Rows without a finite period and height are passed over. If none is left, first stays
          // true and the axes keep their ranges.
          if (row.size() < 2 || !std::isfinite(row[0]) || !std::isfinite(row[1])) continue;
          x0 = first ? row[0] : std::min(x0, row[0]);
          x1 = first ? row[0] : std::max(x1, row[0]);
          y1 = first ? row[1] : std::max(y1, row[1]);
          first = false;
        }
        if (!first && std::isfinite(bx) && std::isfinite(by)) {
          // Rounds outwards to whole bins with at least one spare bin on each side. With bx = 0.5
          // and periods from 4.2 to 7.6 the axis runs from floor(7.4) * 0.5 = 3.5 to ceil(16.2) *
          // 0.5 = 8.5. Heights work the same way at the top but start at 0.
          j->BottomAxis()->setRange(std::floor(x0 / bx - 1) * bx, std::ceil(x1 / bx + 1) * bx);
          j->LeftAxis()->setRange(0, std::ceil(y1 / by + 1) * by);
        }
      }

      // The extra page: elevations along a vertical time axis.
      if (ShowTimeSeries && it.Page2Incident) {
        const char* bottom[] = {"Incident surface elevation [m]",
                                "Reflected surface elevation [m]"};
        const QColor colours2[] = {kGreen, kBlue};
        TReportChart* charts[] = {it.Page2Incident, it.Page2Reflected};
        for (int s = 0; s < 2; ++s) {
          TMarelogChart* pc = charts[s]->Chart();
          StyleChart(pc, false, 15);
          TChartSeries* series = pc->Series(0);
          series->SetColor(colours2[s]);
          series->Graph()->setPen(QPen(Qt::black, 1));
          pc->LeftAxis()->setVisible(false);
          pc->RightAxis()->setVisible(true);
          pc->RightAxis()->setTickLabelRotation(90);
          pc->BottomAxis()->setTickLabelRotation(90);
          // With time running up the sheet and elevation growing to the left, a reader who turns
          // the sheet a quarter clockwise sees time from left to right and crests pointing up.
          pc->BottomAxis()->setRangeReversed(true);
          TMarelogChart::SetAxisTitle(pc->BottomAxis(), bottom[s]);
          TMarelogChart::SetAxisTitle(pc->RightAxis(), "Time [s]");
          if (p.FillPage2) {
            const auto& etai = out.EtaiArray;
            TDynamicVector t(etai.size()), eta(etai.size());
            for (std::size_t n = 0; n < etai.size(); ++n) {
              t[n] = static_cast<double>(n) * p.Page2TimeStep;
              const double e = n < out.EtaArray.size() ? out.EtaArray[n] : 0.0;
              // The reflected wave is the total elevation minus the incident one: 0.30 m in total
              // with 0.22 m incident leaves 0.08 m. Samples past the end of EtaArray count as a
              // total of 0.
              eta[n] = s == 0 ? etai[n] : e - etai[n];
            }
            series->SetData(t, eta);
            pc->RightAxis()->rescale();
          }
          pc->RightAxis()->setRangeLower(0);
          // Both charts get the same elevation range, so the incident and reflected heights can be
          // compared by eye.
          if (p.Page2Max > p.Page2Min) {
            pc->BottomAxis()->setRange(p.Page2Min, p.Page2Max);
          } else {
            pc->BottomAxis()->setRange(0, 0);
          }
        }
      }
    }
    UpdateReportHeader(ProjectInfo);
  }
}

// Must follow MakeReportValues, because the columns are spaced by the widths of the captions
// written there. The arguments are not used; the pages in Items decide what is laid out.
void TFormQReportReflection::MakeReportLayout(int, int,
                                              const TReflectionAnalysisResultsInputArray&) {
  for (TPageItems& it : Items) LayoutGaugeColumns(it.Gauges);
}

std::vector<std::string> TFormQReportReflection::ReportTextLines(
    const TReportProjectInfo& ProjectInfo) const {
  // Index of the file whose project texts head the text file. Without pages the requested start
  // index stands in for it.
  const std::int32_t first = Pages.empty() ? startPageIndex_ : Pages.front().File;
  return ReflectionIrregularReportText(
      ReflectionReportTextHead(ProjectInfo.Title, ProjectInfo.DrawnBy, ProjectInfo.Date, first),
      PageValues);
}

void TFormQReportReflection::SaveReportAsText(const std::string& FileName,
                                              const TReportProjectInfo& ProjectInfo) const {
  WriteReportTextFile(FileName, ReportTextLines(ProjectInfo));
}
