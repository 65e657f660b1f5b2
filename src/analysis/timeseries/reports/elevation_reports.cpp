/*
 * Turns the results of a wave elevation analysis into a finished, paged report for irregular,
 * regular or bichromatic waves. BuildElevationReport copies its sources into the request of the
 * chosen wave type, creates the matching window and runs Build. Build computes values_ first; its
 * pages then drive the creation of bands and charts, the filling of the charts and the placing of
 * the labels, in that order, since each step uses what the one before it made. The vectors bands_
 * and charts_ share their index with values_.Pages. Filling the charts empties most of the chart
 * models in values_, so the points are afterwards found in the charts.
 */
#include "analysis/timeseries/reports/elevation_reports.h"

#include <algorithm>
#include <cmath>

#include "analysis/timeseries/elevation_report_text.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {

// Gives the name of one label in a numbered series, counted from 0:
// Indexed("QRLabelFreqDomainAmp", 2) is "QRLabelFreqDomainAmp[2]". The result must match the
// caption names of the page exactly, as labels are looked up by name.
std::string Indexed(const char* name, int i) { return std::string(name) + "[" + IntToStr(i) + "]"; }

// Shortening of the data file path: the width of a value caption.
int ValueWidth(const std::string& s) {
  // The font must stay the one ElevationItemFont gives ordinary items (Arial 8 italic); with
  // another font the path would be shortened to a width that differs from the printed one.
  return GetTextWidth(s, ReportFont("Arial", 8, false, true));
}

// The statistics rows of the time section: caption, value and subscripts after the letter.
struct TStatPlace {
  // The name of the caption label; the value label beside it shares its top.
  const char* caption;
  const char* value;
  int top;
  // Null when the row has no subscript; the loops over the table test this before they call
  // PlaceIndex.
  const char* index;
  // The caption text up to and including the letter that carries the subscript. Its measured width
  // gives the subscript's position, so it has to change together with the caption's wording.
  const char* measure;
  // How far the subscript sits below the top of its row.
  int indexDy;
};
// Shared by the irregular and the bichromatic layout, which add their own column positions. The
// tops run from 44 to 333 in steps of 17, so a row inserted in the middle means moving all rows
// after it. The second subscript of QRLabelTimeDomainTH13 does not fit this shape and is placed
// separately after each loop.
const TStatPlace kStatPlaces[] = {
    {"QRLabelTimeDomainN0Waves", "QRLabelTimeDomainN0WavesValue", 44, nullptr, nullptr, 0},
    {"QRLabelTimeDomainHm", "QRLabelTimeDomainHmValue", 61, "QRLabelTimeDomainHmIndex",
     "Mean wave height H", 6},
    {"QRLabelTimeDomainTm", "QRLabelTimeDomainTmValue", 78, "QRLabelTimeDomainTmIndex",
     "Mean wave period T", 6},
    {"QRLabelTimeDomainHs", "QRLabelTimeDomainHsValue", 95, "QRLabelTimeDomainHsIndex",
     "Sig. wave height H", 6},
    {"QRLabelTimeDomainTH13", "QRLabelTimeDomainTH13Value", 112, "QRLabelTimeDomainTH13Index", "T",
     6},
    {"QRLabelTimeDomainHmax", "QRLabelTimeDomainHmaxValue", 129, "QRLabelTimeDomainHmaxIndex", "H",
     6},
    {"QRLabelTimeDomainTHmax", "QRLabelTimeDomainTHmaxValue", 146, "QRLabelTimeDomainTHmaxIndex",
     "T", 6},
    {"QRLabelTimeDomainH1_10", "QRLabelTimeDomainH1_10Value", 163, "QRLabelTimeDomainH1_10index",
     "H", 6},
    {"QRLabelTimeDomainH1_50", "QRLabelTimeDomainH1_50Value", 180, "QRLabelTimeDomainH1_50index",
     "H", 6},
    {"QRLabelTimeDomainH1_100", "QRLabelTimeDomainH1_100Value", 197, "QRLabelTimeDomainH1_100index",
     "H", 6},
    {"QRLabelTimeDomainH1_250", "QRLabelTimeDomainH1_250Value", 214, "QRLabelTimeDomainH1_250index",
     "H", 6},
    {"QRLabelTimeDomainH01p", "QRLabelTimeDomainH01pValue", 231, "QRLabelTimeDomainH01pindex", "H",
     6},
    {"QRLabelTimeDomainH1p", "QRLabelTimeDomainH1pValue", 248, "QRLabelTimeDomainH1pindex", "H", 6},
    {"QRLabelTimeDomainH2p", "QRLabelTimeDomainH2pValue", 265, "QRLabelTimeDomainH2pindex", "H", 6},
    {"QRLabelTimeDomainH10p", "QRLabelTimeDomainH10pValue", 282, "QRLabelTimeDomainH10pindex", "H",
     6},
    {"QRLabelTimeDomainGF", "QRLabelTimeDomainGFValue", 299, nullptr, nullptr, 0},
    {"QRLabelTimeDomainSkewness", "QRLabelTimeDomainSkewnessValue", 316, nullptr, nullptr, 0},
    {"QRLabelTimeDomainKurtosis", "QRLabelTimeDomainKurtosisValue", 333, nullptr, nullptr, 0},
};

// Frees the point storage of a chart model but keeps its series entries. Call it only after
// ApplyReportChartModel has copied the points.
template <typename TModel>
void ReleasePoints(TModel& chart) {
  // Swapping with an empty temporary hands the old storage to the temporary, which frees it at the
  // end of the statement; clear() alone may keep the capacity.
  for (TReportSeriesModel& s : chart.Series) {
    TDynamicVector().swap(s.X);
    TDynamicVector().swap(s.Y);
  }
}

}  // namespace

// ---------------- irregular ----------------

TIrregularElevationReportWindow::TIrregularElevationReportWindow(
    TIrregularElevationReportRequest request)
    : TElevationReportWindow(kElevationReportTitle, request.Settings),
      request_(std::move(request)) {
  // The callback moves to the frame, which PageProgress belongs to, and request_ keeps none, so
  // the value calculation in Build gets a request without a callback. Reading request.Settings in
  // the initializer list is fine although request is moved there too, because the base class is
  // initialised before request_.
  Progress = request_.Progress;
  request_.Progress = nullptr;
  // Lets the value calculation measure the data file path in the printed font without depending on
  // the drawing code itself.
  request_.DataFileWidth = ValueWidth;
}

// The text output and Values() have content only after this has run. Each step indexes vectors
// that the earlier ones sized, so the order cannot be changed.
void TIrregularElevationReportWindow::Build() {
  values_ = MakeIrregularElevationReport(request_);
  MakeReportPages();
  MakeReportValues();
  MakeReportLayout();
}

// Works in two passes: first the normal sheet of each page, then, if requested, the extra time
// series sheets.
void TIrregularElevationReportWindow::MakeReportPages() {
  std::vector<TReportPageRef> refs;
  for (const auto& page : values_.Pages) refs.push_back(page.Ref);
  BeginPages(refs, values_.ShowTimeSeries);
  const int n = NoPages();
  // Sized before the loop because b and c below are references into these vectors, which a later
  // resize could invalidate.
  bands_.resize(static_cast<std::size_t>(n));
  charts_.resize(static_cast<std::size_t>(n));
  for (int p = 0; p < n; ++p) {
    PageProgress(p);
    const TIrregularElevationReportPage& page = values_.Pages[static_cast<std::size_t>(p)];
    TPageBands& b = bands_[static_cast<std::size_t>(p)];
    // The last three numbers are the heights of the frequency section and the time section when
    // both are present, and of a section standing alone. As 215 + 397 = 612, a page keeps the same
    // total height in either case.
    b = AddPageSections(p, page, 280, 215, 397, 612);
    TCharts& c = charts_[static_cast<std::size_t>(p)];
    c.Spectrum = AddChart(b.Freq, 30, 39, 320, 175);
    c.Distribution = AddChart(b.Time, 30, 39, 320, 190);
    // Starts at 229 because the distribution chart above it ends there (39 + 190). The charts end
    // at 350 across the page, which leaves the columns from 400 on free for the results.
    c.Joint = AddChart(b.Time, 30, 229, 320, 170);
    AddFooterBlock(b.Time);
  }
  if (values_.ShowTimeSeries) {
    // A loop of its own, run when the footer blocks of all pages exist: Footers()[p] is taken as
    // the footer of page p, while this loop adds further footer blocks for the extra sheets.
    for (int p = 0; p < n; ++p) {
      TReportBand* series = AddChildBand(Footers()[static_cast<std::size_t>(p)].Band, 894);
      charts_[static_cast<std::size_t>(p)].TimeSeries = AddChart(series, 50, 5, 320, 884);
      // The rotated caption, centred along the sheet.
      const std::string caption = values_.Pages[static_cast<std::size_t>(p)].Captions.Caption(
          "QRLabelTimeDomainAnalysisPage2");
      const QFont font = ReportFont("Arial", 12);
      const int w = GetTextWidth(caption, font);
      // The band height is scaled here because it is combined with w, the measured width of the
      // text.
      const int s894 = TReport::ScaleDimension(894);
      // Despite its name, top is the lower end of the caption, which reads upwards. With a scale
      // of 1 and w = 200 it is min(894, 547) - 30 = 517, so the text runs from 317 to 517, 30
      // above the exact centre. With w = 1000 the minimum gives 894 - 30 = 864, and since 864 -
      // 1000 is negative the caption starts at 0.
      const int top = std::min(s894, RoundToInt((s894 + w) / 2.0)) - TReport::ScaleDimension(30);
      AddVerticalCaption(series, TReport::ScaleDimension(25), std::max(0, top - w), caption, font);
      AddFooterBlock(series);
    }
  }
}

// Fills the charts made by MakeReportPages and then drops the copies of the points still held by
// the models.
void TIrregularElevationReportWindow::MakeReportValues() {
  for (std::size_t p = 0; p < values_.Pages.size(); ++p) {
    TIrregularElevationReportPage& page = values_.Pages[p];
    TCharts& c = charts_[p];
    ApplyReportChartModel(*c.Spectrum, page.Spectrum);
    ApplyReportChartModel(*c.Distribution, page.HeightDistribution);
    ApplyReportChartModel(*c.Joint, page.JointDistribution);
    // The pointer stays null unless ShowTimeSeries made the extra sheet.
    if (c.TimeSeries) ApplyReportChartModel(*c.TimeSeries, page.TimeSeries);
    // The charts hold the points now.
    ReleasePoints(page.Spectrum);
    ReleasePoints(page.HeightDistribution);
    // Done even without an extra sheet, so after Build the series handed out by Values() have
    // empty X and Y here whether or not a chart took them over.
    ReleasePoints(page.TimeSeries);
  }
  UpdateReportHeader(request_.ProjectInfo);
}

// Moves the labels to their places; it creates nothing. Tops count from the band a label belongs
// to, so the input, frequency and time rows can use the same numbers without meeting.
void TIrregularElevationReportWindow::MakeReportLayout() {
  for (int p = 0; p < NoPages(); ++p) {
    const TElevationPageFlags& f = values_.Pages[static_cast<std::size_t>(p)].Flags;
    CentreHeading(p, "QRLabelInputParam");
    CentreHeading(p, "QRLabelFreqDomainAnalysis");
    CentreHeading(p, "QRLabelTimeDomainAnalysis");
    // Left column.
    int y = 40;
    // Advances y before placing, so the first row lands at 40 + 17 = 57. With step false the row
    // shares the top of the one before it and takes up no space. A null value marks a group
    // heading, passed on as an empty name.
    const auto row = [&](const char* caption, const char* value, bool step = true) {
      if (step) y += 17;
      PlaceRow(p, caption, value ? value : "", 66, 240, y);
    };
    row("QRLabelInputGenerel", nullptr);
    row("QRLabelInputDataFile", "QRLabelInputDataFileValue");
    row("QRLabelInputSampleFreq", "QRLabelInputSampleFreqValue");
    row("QRLabelInputLengthScale", "QRLabelInputLengthScaleValue");
    row("QRLabelInputGaugeChannelNumber", "QRLabelInputGauge1ChannelNumberValue");
    row("QRLabelInputGaugeCalibCoef", "QRLabelInputGauge1CalibCoefValue");
    // Takes a line of its own only for pressure data: it then sits at 159 and the skip row at 176;
    // otherwise it stays at 142 with the calibration row and the skip row moves up to 159.
    row("QRLabelInputGauge1Offset", "QRLabelInputGauge1OffsetValue", f.FromPressure);
    row("QRLabelInputSkip", "QRLabelInputSkipValue");
    row("QRLabelPressureConv", nullptr);
    row("QRLabelPressureElevation", "QRLabelPressureElevationValue");
    row("QRLabelPressureWaterDepth", "QRLabelPressureWaterDepthValue");
    row("QRLabelPressureWaterDensity", "QRLabelPressureWaterDensityValue");
    row("QRLabelPressureCutOff", "QRLabelPressureCutOffValue");
    // Right column.
    y = 40;
    // Like row, but with the step as a number: 17 for the next line, 27 to leave a gap before a
    // new group, 0 for an item whose part of the analysis is absent.
    const auto right = [&](const char* caption, const char* value, int step) {
      y += step;
      PlaceRow(p, caption, value ? value : "", 445, 630, y);
    };
    right("QRLabelInputBandpassFiltering", nullptr, 17);
    right("QRLabelInputFreqLowerBound", "QRLabelInputFreqLowerBoundValue", 17);
    right("QRLabelInputFreqUpperBound", "QRLabelInputFreqUpperBoundValue", f.BandPass ? 17 : 0);
    // With all flags set this heading is at 118 and the time domain heading at 213. Without
    // FreqDomain the five rows of this group add nothing, and the time domain heading takes over
    // 118.
    right("QRLabelInputFrequencyDomainAnalysis", nullptr, f.FreqDomain ? 27 : 0);
    right("QRLabelInputOverlapSubseries", "QRLabelInputOverlapSubseriesValue",
          f.FreqDomain ? 17 : 0);
    right("QRLabelInputTaperWidth", "QRLabelInputTaperWidthValue", f.FreqDomain ? 17 : 0);
    right("QRLabelInputDataNoInFFT", "QRLabelInputDataNoInFFTValue", f.FreqDomain ? 17 : 0);
    right("QRLabelInputNumberFFTBlocks", "QRLabelInputNumberFFTBlocksValue", f.FreqDomain ? 17 : 0);
    right("QRLabelInputTimeDomainAnalysis", nullptr, f.TimeDomain ? 27 : 0);
    right("QRLabelInputMinimumPointsBetweenDowncrossings",
          "QRLabelInputMinimumPointsBetweenDowncrossingsValue", f.TimeDomain ? 17 : 0);
    right("QRLabelInputHilbertFilterLength", "QRLabelInputHilbertFilterLengthValue",
          f.TimeDomain ? 17 : 0);
    // Spectral results.
    const struct {
      // The same fields as TStatPlace, but for the spectral results.
      const char *caption, *value, *index, *measure;
      int top, indexDy;
    } spectral[] = {
        {"QRLabelFreqDomainHm0", "QRLabelFreqDomainHm0Value", "QRLabelFreqDomainHm0Index",
         "Sig. wave height H", 45, 6},
        {"QRLabelFreqDomainTP", "QRLabelFreqDomainTPValue", "QRLabelFreqDomainTPIndex",
         "Peak wave period T", 62, 6},
        {"QRLabelFreqDomainT_10", "QRLabelFreqDomainT_10Value", "QRLabelFreqDomainT_10Index",
         "Energy wave period T", 79, 6},
        {"QRLabelFreqDomainT01", "QRLabelFreqDomainT01Value", "QRLabelFreqDomainT01Index",
         "Mean wave period T", 96, 6},
        {"QRLabelFreqDomainT02", "QRLabelFreqDomainT02Value", "QRLabelFreqDomainT02Index",
         "Mean wave period T", 113, 5},
        {"QRLabelFreqDomainSpektralWidth4", "QRLabelFreqDomainSpektralWidth4Value", nullptr,
         nullptr, 130, 0},
        {"QRLabelFreqDomainSpektralWidth2", "QRLabelFreqDomainSpektralWidth2Value", nullptr,
         nullptr, 147, 0},
    };
    for (const auto& s : spectral) {
      PlaceRow(p, s.caption, s.value, 400, 570, s.top);
      // The base must equal the caption's left position in PlaceRow, here 400, because the
      // subscript is set off from it by the width of s.measure. For the first row the caption is
      // at top 45 and the subscript at 51.
      if (s.index) PlaceIndex(p, s.index, s.caption, 400, s.measure, s.top + s.indexDy);
    }
    for (const TStatPlace& s : kStatPlaces) {
      PlaceRow(p, s.caption, s.value, 400, 570, s.top);
      if (s.index) PlaceIndex(p, s.index, s.caption, 400, s.measure, s.top + s.indexDy);
    }
    // The second subscript after the same T: its base is 5 further right and its top, 121, is 3
    // below that of the first one at 118.
    PlaceIndex(p, "QRLabelTimeDomainTH13Index2", "QRLabelTimeDomainTH13", 405, "T", 112 + 9);
  }
}

// Needs a built report, as it writes from values_ and request_. The released chart points are no
// longer there, so the text must not depend on them.
void TIrregularElevationReportWindow::SaveReportAsText(const std::string& FileName) const {
  SaveIrregularElevationReportAsText(FileName, values_, request_);
}

// ---------------- regular ----------------

TRegularElevationReportWindow::TRegularElevationReportWindow(TRegularElevationReportRequest request)
    : TElevationReportWindow(kElevationReportTitle, request.Settings),
      request_(std::move(request)) {
  Progress = request_.Progress;
  request_.Progress = nullptr;
  request_.DataFileWidth = ValueWidth;
}

void TRegularElevationReportWindow::Build() {
  values_ = MakeRegularElevationReport(request_);
  MakeReportPages();
  MakeReportValues();
  MakeReportLayout();
}

void TRegularElevationReportWindow::MakeReportPages() {
  std::vector<TReportPageRef> refs;
  for (const auto& page : values_.Pages) refs.push_back(page.Ref);
  // No extra sheets here, so bands_ and charts_ need just one entry per page.
  BeginPages(refs, false);
  bands_.resize(refs.size());
  charts_.resize(refs.size());
  for (int p = 0; p < NoPages(); ++p) {
    PageProgress(p);
    const TRegularElevationReportPage& page = values_.Pages[static_cast<std::size_t>(p)];
    TPageBands& b = bands_[static_cast<std::size_t>(p)];
    // The two sections share the height equally: 307 + 307 = 614, the height of a section standing
    // alone.
    b = AddPageSections(p, page, 278, 307, 307, 614);
    // The order of the pair matters: first is the spectrum on the frequency band, second the
    // elevation on the time band, and MakeReportValues relies on it.
    charts_[static_cast<std::size_t>(p)] = {AddChart(b.Freq, 10, 39, 325, 265),
                                            AddChart(b.Time, 10, 39, 325, 265)};
    AddFooterBlock(b.Time);
  }
}

void TRegularElevationReportWindow::MakeReportValues() {
  for (std::size_t p = 0; p < values_.Pages.size(); ++p) {
    TRegularElevationReportPage& page = values_.Pages[p];
    ApplyReportChartModel(*charts_[p].first, page.Spectrum);
    ApplyReportChartModel(*charts_[p].second, page.Elevation);
    ReleasePoints(page.Spectrum);
    ReleasePoints(page.Elevation);
  }
  UpdateReportHeader(request_.ProjectInfo);
}

void TRegularElevationReportWindow::MakeReportLayout() {
  for (int p = 0; p < NoPages(); ++p) {
    const TRegularElevationReportPage& page = values_.Pages[static_cast<std::size_t>(p)];
    CentreHeading(p, "QRLabelInputParam");
    CentreHeading(p, "QRLabelFreqDomainAnalysis");
    CentreHeading(p, "QRLabelTimeDomainAnalysis");
    int y = 57;
    // Here y starts at the first row's own top, so that row passes step 0. With FromPressure set
    // the skip row comes to 176 and the order row, after a gap of 27, to 203; otherwise both are
    // 17 higher.
    const auto row = [&](const char* caption, const char* value, int step) {
      y += step;
      PlaceRow(p, caption, value ? value : "", 66, 240, y);
    };
    row("QRLabelInputGenerel", nullptr, 0);
    row("QRLabelInputDataFile", "QRLabelInputDataFileValue", 17);
    row("QRLabelInputSampleFreq", "QRLabelInputSampleFreqValue", 17);
    row("QRLabelInputLengthScale", "QRLabelInputLengthScaleValue", 17);
    row("QRLabelInputGaugeChannelNumber", "QRLabelInputGauge1ChannelNumberValue", 17);
    row("QRLabelInputGaugeCalibCoef", "QRLabelInputGauge1CalibCoefValue", 17);
    row("QRLabelInputGauge1Offset", "QRLabelInputGauge1OffsetValue",
        page.Flags.FromPressure ? 17 : 0);
    row("QRLabelInputSkip", "QRLabelInputSkipValue", 17);
    row("QRLabelInputOrder", "QRLabelInputOrderValue", 27);
    row("QRLabelPressureConv", nullptr, 27);
    row("QRLabelPressureElevation", "QRLabelPressureElevationValue", 17);
    row("QRLabelPressureWaterDepth", "QRLabelPressureWaterDepthValue", 17);
    row("QRLabelPressureWaterDensity", "QRLabelPressureWaterDensityValue", 17);
    PlaceRow(p, "QRLabelFreqDomainWavePeriod", "QRLabelFreqDomainWavePeriodValue", 400, 610, 45);
    // One row per order, starting 27 below the wave period: for Order 3 the tops are 72, 89 and
    // 106. With Order 0 no amplitude row is placed.
    for (int j = 0; j < page.Order; ++j) {
      PlaceRow(p, Indexed("QRLabelFreqDomainAmp", j), Indexed("QRLabelFreqDomainAmpValue", j), 400,
               610, 72 + 17 * j);
    }
    // Placed by hand and not from kStatPlaces, because only four statistics appear here and they
    // close up: skewness is at 78, not at 316 as in the table.
    PlaceRow(p, "QRLabelTimeDomainHm", "QRLabelTimeDomainHmValue", 400, 610, 44);
    PlaceRow(p, "QRLabelTimeDomainTm", "QRLabelTimeDomainTmValue", 400, 610, 61);
    PlaceRow(p, "QRLabelTimeDomainSkewness", "QRLabelTimeDomainSkewnessValue", 400, 610, 78);
    PlaceRow(p, "QRLabelTimeDomainKurtosis", "QRLabelTimeDomainKurtosisValue", 400, 610, 95);
  }
}

void TRegularElevationReportWindow::SaveReportAsText(const std::string& FileName) const {
  SaveRegularElevationReportAsText(FileName, values_, request_);
}

// ---------------- bichromatic ----------------

TBichromaticElevationReportWindow::TBichromaticElevationReportWindow(
    TBichromaticElevationReportRequest request)
    : TElevationReportWindow(kElevationReportTitle, request.Settings),
      request_(std::move(request)) {
  Progress = request_.Progress;
  request_.Progress = nullptr;
  request_.DataFileWidth = ValueWidth;
}

void TBichromaticElevationReportWindow::Build() {
  values_ = MakeBichromaticElevationReport(request_);
  MakeReportPages();
  MakeReportValues();
  MakeReportLayout();
}

void TBichromaticElevationReportWindow::MakeReportPages() {
  std::vector<TReportPageRef> refs;
  for (const auto& page : values_.Pages) refs.push_back(page.Ref);
  BeginPages(refs, false);
  bands_.resize(refs.size());
  charts_.resize(refs.size());
  for (int p = 0; p < NoPages(); ++p) {
    PageProgress(p);
    const TBichromaticElevationReportPage& page = values_.Pages[static_cast<std::size_t>(p)];
    TPageBands& b = bands_[static_cast<std::size_t>(p)];
    // Again the two heights add up to that of a single section: 274 + 368 = 642.
    b = AddPageSections(p, page, 250, 274, 368, 642);
    // The spectrum starts at 80 to leave room above it for the two wave period rows at 35 and 52,
    // and ends at 510 across the page, short of the amplitude column at 530.
    charts_[static_cast<std::size_t>(p)] = {AddChart(b.Freq, 10, 80, 500, 200),
                                            AddChart(b.Time, 10, 39, 420, 330)};
    AddFooterBlock(b.Time);
  }
}

void TBichromaticElevationReportWindow::MakeReportValues() {
  for (std::size_t p = 0; p < values_.Pages.size(); ++p) {
    TBichromaticElevationReportPage& page = values_.Pages[p];
    ApplyReportChartModel(*charts_[p].first, page.Spectrum);
    // The elevation model is drawn only when the page has a time domain analysis; the points are
    // released below in both cases.
    if (page.Flags.TimeDomain) ApplyReportChartModel(*charts_[p].second, page.Elevation);
    ReleasePoints(page.Spectrum);
    ReleasePoints(page.Elevation);
  }
  UpdateReportHeader(request_.ProjectInfo);
}

void TBichromaticElevationReportWindow::MakeReportLayout() {
  for (int p = 0; p < NoPages(); ++p) {
    const TBichromaticElevationReportPage& page = values_.Pages[static_cast<std::size_t>(p)];
    CentreHeading(p, "QRLabelInputParam");
    CentreHeading(p, "QRLabelFreqDomainAnalysis");
    CentreHeading(p, "QRLabelTimeDomainAnalysis");
    int y = 52;
    // Starts at 52 with step 0. With FromPressure set the order row ends up at 205, without it at
    // 188; unlike in the regular report no gap precedes it.
    const auto row = [&](const char* caption, const char* value, int step) {
      y += step;
      PlaceRow(p, caption, value ? value : "", 46, 220, y);
    };
    row("QRLabelInputGenerel", nullptr, 0);
    row("QRLabelInputDataFile", "QRLabelInputDataFileValue", 17);
    row("QRLabelInputSampleFreq", "QRLabelInputSampleFreqValue", 17);
    row("QRLabelInputWaterDepth", "QRLabelInputWaterDepthValue", 17);
    row("QRLabelInputLengthScale", "QRLabelInputLengthScaleValue", 17);
    row("QRLabelInputGaugeChannelNumber", "QRLabelInputGauge1ChannelNumberValue", 17);
    row("QRLabelInputGaugeCalibCoef", "QRLabelInputGauge1CalibCoefValue", 17);
    row("QRLabelInputGauge1Offset", "QRLabelInputGauge1OffsetValue",
        page.Flags.FromPressure ? 17 : 0);
    row("QRLabelInputSkip", "QRLabelInputSkipValue", 17);
    row("QRLabelInputOrder", "QRLabelInputOrderValue", 17);
    const bool t = page.Flags.TimeDomain;
    PlaceRow(p, "QRLabelInputTimeDomain", "", 400, 600, 52);
    // Without a time domain analysis both rows fall back to the heading's top, 52, and take up no
    // space; with one they follow it at 69 and 86.
    PlaceRow(p, "QRLabelInputMinimumPointsBetweenDowncrossings",
             "QRLabelInputMinimumPointsBetweenDowncrossingsValue", 400, 600, t ? 69 : 52);
    PlaceRow(p, "QRLabelInputHilbertFilterLength", "QRLabelInputHilbertFilterLengthValue", 400, 600,
             t ? 86 : 52);
    PlaceRow(p, "QRLabelFreqDomainWavePeriod1", "QRLabelFreqDomainWavePeriod1Value", 46, 270, 35);
    PlaceRow(p, "QRLabelFreqDomainWavePeriod2", "QRLabelFreqDomainWavePeriod2Value", 46, 270, 52);
    // Each amplitude has its subscript 6 below the top of its row: for r = 2 the row is at 69 and
    // the subscript at 75. The caption's left position and the subscript's base must both stay
    // 530.
    for (int r = 0; r < page.Rows; ++r) {
      const std::string caption = Indexed("QRLabelFreqDomainAmp", r);
      PlaceRow(p, caption, Indexed("QRLabelFreqDomainAmpValue", r), 530, 600, 35 + 17 * r);
      PlaceIndex(p, Indexed("QRLabelFreqDomainAmpIndex", r), caption, 530, "a", 41 + 17 * r);
    }
    // The same rows as in the irregular report, moved right to 460 because the elevation chart
    // reaches to 430 here.
    for (const TStatPlace& s : kStatPlaces) {
      PlaceRow(p, s.caption, s.value, 460, 600, s.top);
      if (s.index) PlaceIndex(p, s.index, s.caption, 460, s.measure, s.top + s.indexDy);
    }
    // The base keeps the distance of 5 from the caption column, so it has to move along if 460
    // changes.
    PlaceIndex(p, "QRLabelTimeDomainTH13Index2", "QRLabelTimeDomainTH13", 465, "T", 112 + 9);
  }
}

void TBichromaticElevationReportWindow::SaveReportAsText(const std::string& FileName) const {
  SaveBichromaticElevationReportAsText(FileName, values_, request_);
}

// ---------------- entry point ----------------

std::unique_ptr<TElevationReportWindow> BuildElevationReport(const TElevationReportSources& s) {
  // Fills the fields shared by the three request types through their base class. The record arrays
  // are passed on as pointers and are not copied.
  const auto common = [&](TElevationReportRequest& r) {
    r.InputArray = s.InputArray;
    r.StartPageIndex = s.StartPageIndex;
    r.NoPages = s.NoPages;
    r.ProjectInfo = s.ProjectInfo;
    r.Settings = s.Settings;
    r.Progress = s.Progress;
  };
  std::unique_ptr<TElevationReportWindow> window;
  // WaveType must be one of the three enumerators, as window is set nowhere else. Only the result
  // pointer of the chosen type is read; TestData and the Show flags count for irregular waves
  // alone.
  switch (s.WaveType) {
    case TElevationWaveType::Irregular: {
      TIrregularElevationReportRequest r;
      common(r);
      r.OutputArray = s.Irregular;
      r.TestData = s.TestData;
      r.ShowTimeSeries = s.ShowTimeSeries;
      r.ShowBattjesDist = s.ShowBattjesDist;
      r.ShowGlukhovskyDist = s.ShowGlukhovskyDist;
      window = std::make_unique<TIrregularElevationReportWindow>(std::move(r));
      break;
    }
    case TElevationWaveType::Regular: {
      TRegularElevationReportRequest r;
      common(r);
      r.OutputArray = s.Regular;
      window = std::make_unique<TRegularElevationReportWindow>(std::move(r));
      break;
    }
    case TElevationWaveType::Bichromatic: {
      TBichromaticElevationReportRequest r;
      common(r);
      r.OutputArray = s.Bichromatic;
      window = std::make_unique<TBichromaticElevationReportWindow>(std::move(r));
      break;
    }
  }
  // Runs before the window is handed out, so the caller gets a complete report. If Build throws,
  // the unique_ptr deletes the window and the exception reaches the caller.
  window->Build();
  return window;
}
