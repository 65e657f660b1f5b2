/*
 * Checks the irregular, regular and bichromatic reflection reports on made-up inputs and results.
 * Some tests drive a form directly through MakeReportPages, MakeReportValues, MakeReportLayout and
 * PrepareReport, in that order; others let TReflectionReport::Build do the work. The checks then
 * read the prepared sheets as lists of texts, lines and pictures, or the exported PDF, text and
 * report files. The geometry tests find the sections by the wide horizontal rules and lay each
 * chart out again at its page size to learn where its legend and axis titles fall. When
 * MARELOG_KEEP_REPORT_PNG names a folder, some tests also copy their output there.
 */
#include "analysis/reflection/reports/reflection_report.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "analysis/reflection/reports/reflection_report_bichromatic.h"
#include "analysis/reflection/reports/reflection_report_irregular.h"
#include "analysis/reflection/reports/reflection_report_regular.h"
#include "ui/report/report_preview.h"

namespace fs = std::filesystem;

namespace {

// An input with three gauges and both domains on. There are two distances for three gauges because
// they are measured from gauge 1, which itself stands at 0. The nonlinear flag changes the title
// printed on an irregular sheet.
TReflectionAnalysisResultsInputRecord Input(const std::string& name, bool nonlinear = false) {
  TReflectionAnalysisResultsInputRecord in;
  in.FileName = "/lab/flume/tests/" + name;
  in.FormatDataFile = "ASCII";
  in.SampleFreq = 20.0;
  in.WaterDepth = 0.6;
  in.LengthScale = 1.0;
  in.NoGauges = 3;
  in.GaugeChannelNo = {1, 2, 3};
  in.GaugeCalibFunction = {"0.05*X", "0.05*X+0.001", "0.049*X"};
  in.DistanceGauges1N = {0.3, 0.75};
  in.DoFreqDomainAnalysis = in.DoTimeDomainAnalysis = true;
  in.Overlap = 0.5;
  in.TaperWidth = 0.1;
  in.NonLinearOptimized = nonlinear;
  return in;
}

// An irregular result with a spectrum, 60 waves and 2000 elevation samples.
TReflectionAnalysisIrregularResultsOutputRecord IrregularOutput(double scale = 1.0) {
  TReflectionAnalysisIrregularResultsOutputRecord out;
  out.SuccesfullFreqDomain = out.SuccesfullTimeDomain = true;
  // A block of 256 points gives 256 / 2 + 1 = 129 frequency bins, the count the loop below fills.
  out.DataNoInFFTBlock = 256;
  out.SubSeriesNo = 8;
  for (int j = 0; j < 129; ++j) {
    // At 20 Hz the bins are 20 / 256 = 0.078125 Hz apart, so the last one, j = 128, lies at 10 Hz,
    // half the sampling rate.
    const double f = j * 20.0 / 256;
    // A bell curve around 0.6 Hz. Bin 8 at 0.625 Hz is nearest the peak and gets about 0.00097 at
    // scale 1; bin 0 is set to zero.
    const double s = f > 0 ? 0.001 * std::exp(-std::pow((f - 0.6) / 0.15, 2)) * scale : 0.0;
    out.IncidentArray.push_back(s);
    out.ReflectedArray.push_back(0.1 * s);
    out.CrossModesArray.push_back(0.01 * s);
    out.ErrorArray.push_back(0.02 * s);
  }
  // The reflected spectrum is 0.1 times the incident one, and the square root of 0.1 is 0.3162.
  // The two Hm0 values, 0.1 and 0.0316, keep the same ratio.
  out.TotalReflectionCoef = 0.3162;
  out.SpectralI.Hm0 = 0.1, out.SpectralR.Hm0 = 0.0316;
  out.StatisticsI.NumOfWaves = 60, out.StatisticsR.NumOfWaves = 58;
  out.StatisticsI.Hm = 0.06;
  // One row for each of the 60 incident waves, with the second value rising evenly from 0.02 to
  // 0.138.
  for (int j = 0; j < 60; ++j)
    out.ArrayWaveDistribution.push_back({1.6, 0.02 + 0.002 * j, 0, 0, 0, 0});
  // At 20 Hz these samples last 100 s. The sine repeats about every 21 samples, and the total
  // elevation is 1.3 times the incident one.
  for (int j = 0; j < 2000; ++j) {
    const float e = static_cast<float>(0.05 * std::sin(j * 0.3));
    out.EtaiArray.push_back(e);
    out.EtaArray.push_back(e * 1.3f);
  }
  return out;
}

// Fills what the three wave types have in common; the caller still sets the wave type and the
// matching output pointer. The source stores the address of the input array, so that array must
// outlive it. Every input file gets project texts, even outside the range, and its number in the
// title shows which file a sheet took them from.
TReflectionReportSource Source(const TReflectionAnalysisResultsInputArray& in, int files) {
  TReflectionReportSource s;
  s.InputArray = &in;
  s.Range = ReflectionReportRange(1, files, static_cast<int>(in.size()));
  for (int f = 0; f < static_cast<int>(in.size()); ++f) {
    s.ProjectInfoTitle.push_back("Project " + std::to_string(f + 1));
    s.ProjectInfoDrawnBy.push_back("JS");
    s.ProjectInfoDate.push_back("15. Dec 2026");
    s.ProjectInfoRemarks.push_back("");
  }
  return s;
}

// Returns each text element of a sheet as its own string, in drawing order.
std::vector<std::string> SheetTexts(const TPreparedReport& r, int page) {
  std::vector<std::string> t;
  for (const auto& e : r.Pages[static_cast<std::size_t>(page)].Elements) {
    if (e.Kind == TReportElement::TKind::Text) t.push_back(e.Text.toStdString());
  }
  return t;
}

// Compares whole strings, so a caption matches only when an element holds exactly that text.
bool Has(const std::vector<std::string>& t, const std::string& s) {
  return std::find(t.begin(), t.end(), s) != t.end();
}

// Binary mode keeps the line ends as written, which the text export test checks.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The process number in the folder name keeps test programs that run side by side apart. The
// destructor removes the folder when the test body ends, also after a failed ASSERT or a skip, so
// files worth keeping must be copied out before that.
struct TTempDir {
  fs::path path;
  TTempDir() {
    path = fs::temp_directory_path() / ("marelog_reflection_reports_" + std::to_string(::getpid()));
    fs::create_directories(path);
  }
  ~TTempDir() { fs::remove_all(path); }
};

// The outcome of a regular or bichromatic result for the page-layout checks: success, warning
// level and texts, and EtaSamples samples of its bound waves (none: no time-domain curve).
template <class TResult>
void SetLayoutOutcomeOfReflectionReport(TResult& R, bool Ok, std::int32_t Level,
                                        const std::string& Comments, const std::string& Error,
                                        int EtaSamples) {
  R.Succesfull = Ok;
  R.Reliabillity = Level;
  R.Comments = Comments;
  R.ErrorStr = Error;
  for (int j = 0; j < EtaSamples; ++j) {
    // The sine repeats after about 40 samples, since 40 * 0.157 is 6.28. At 20 Hz that is 2 s.
    R.EtaBoundIArray.push_back(0.05 * std::sin(j * 0.157));
    R.EtaBoundRArray.push_back(0.01 * std::sin(j * 0.157));
  }
}

// A regular result of a 2 s wave for the page-layout checks: its amplitudes, a flat spectrum
// error and 40 samples of the bound waves, with the given outcome, warning level and texts.
TReflectionAnalysisRegularResultsOutputArray RegularLayoutResultOfReflectionReport(
    bool Ok, std::int32_t Level, const std::string& Comments, const std::string& Error) {
  TReflectionAnalysisRegularResultsOutputArray reg(1);
  // Forty samples cover one period of the 2 s wave at the input's 20 Hz.
  SetLayoutOutcomeOfReflectionReport(reg[0], Ok, Level, Comments, Error, 40);
  reg[0].WavePeriod = 2.0;
  // Two entries per array give the page two amplitude rows, a1 and a2.
  reg[0].AmpBoundIFreqDomain = reg[0].AmpBoundRFreqDomain = {0.05, 0.01};
  reg[0].AmpFreeIFreqDomain = reg[0].AmpFreeRFreqDomain = {0.001, 0.0};
  reg[0].AmpTotalIFreqDomain = reg[0].AmpTotalRFreqDomain = {0.05, 0.01};
  reg[0].SpecErrorFreqDomain.assign(64, 1e-6);
  reg[0].StatisticsI.Htotal = 0.1;
  return reg;
}

// A bichromatic result of 2 s and 1.6 s waves for the page-layout checks, with the given outcome,
// warning level and texts and EtaSamples samples of the bound waves.
TReflectionAnalysisBichromaticResultsOutputArray BichromaticLayoutResultOfReflectionReport(
    bool Ok, std::int32_t Level, const std::string& Comments, const std::string& Error,
    int EtaSamples) {
  TReflectionAnalysisBichromaticResultsOutputArray bic(1);
  SetLayoutOutcomeOfReflectionReport(bic[0], Ok, Level, Comments, Error, EtaSamples);
  bic[0].WavePeriod1 = 2.0;
  bic[0].WavePeriod2 = 1.6;
  // The outer list has one entry per primary wave, each here with a single amplitude.
  bic[0].AmpBoundIFreqDomain = bic[0].AmpTotalIFreqDomain =
      bic[0].AmpTotalRFreqDomain = {{0.05}, {0.04}};
  return bic;
}

// The one-page regular or bichromatic report of one file as the results window prepares it.
template <class TForm, class TOutputs>
TPreparedReport PrepareOneFileReflectionReport(TForm& Form,
                                               const TReflectionAnalysisResultsInputArray& In,
                                               const TOutputs& Out,
                                               const TReportProjectInfo& Info) {
  // Labels must exist before they are filled, and filled before the gauge columns are placed by
  // their widths, so these calls cannot change places.
  Form.MakeReportPages(0, 1, In, Out, false);
  Form.MakeReportValues(0, 1, In, Out, Info);
  Form.MakeReportLayout(0, 1, In);
  return Form.PrepareReport();
}

}  // namespace

// File numbers count from 1 and start indexes from 0, so files 3 to 5 give index 2 and three
// pages. An end past the last file is cut back: 1 to 12 of 4 files gives four pages. A start past
// the last file gives no pages, with the index resting at the file count.
TEST(ReflectionReportFrame, RangeOfTheReportOptions) {
  struct Case {
    int start, end, files, startIndex, pages;
  } cases[] = {
      {3, 5, 8, 2, 3}, {1, 0, 0, 0, 0}, {1, 12, 4, 0, 4}, {6, 8, 4, 4, 0}, {2, 2, 3, 1, 1}};
  for (const auto& c : cases) {
    const auto r = ReflectionReportRange(c.start, c.end, c.files);
    EXPECT_EQ(r.StartPageIndex, c.startIndex);
    EXPECT_EQ(r.NoPages, c.pages);
  }
}

// Page numbers count the printed pages, whereas the project texts follow the file. The first sheet
// therefore reads "1 of 3" but carries the title of file 3.
TEST(ReflectionReportFrame, FooterPagesProjectTextsAndAcquisitionTime) {
  // Files 3 to 5 of 8 on a regular report.
  TReflectionAnalysisResultsInputArray in;
  TReflectionAnalysisRegularResultsOutputArray out(8);
  // The file names r1 to r8 run parallel to the eight default-made results.
  for (int f = 0; f < 8; ++f) in.push_back(Input("r" + std::to_string(f + 1) + ".dat"));
  auto s = Source(in, 8);
  s.WaveType = 1;
  s.RegularOutput = &out;
  s.Range = ReflectionReportRange(3, 5, 8);
  s.ProjectInfoDateAcq = {"", "", "10:00", ""};  // shorter than the file list; file 4 empty
  const auto report = TReflectionReport::Build(s);
  ASSERT_EQ(report->NoPages(), 3);
  const TPreparedReport r = report->Prepared();
  ASSERT_EQ(r.Pages.size(), 3u);
  const char* pages[] = {"1 of 3", "2 of 3", "3 of 3"};
  const char* titles[] = {"Project 3", "Project 4", "Project 5"};
  // Only file 3 has an acquisition time. The empty entry of file 4 and the absent one of file 5
  // both leave the plain date.
  const char* dates[] = {"15. Dec 2026 (Acq: 10:00)", "15. Dec 2026", "15. Dec 2026"};
  for (int p = 0; p < 3; ++p) {
    const auto t = SheetTexts(r, p);
    EXPECT_TRUE(Has(t, pages[p])) << p;
    EXPECT_TRUE(Has(t, titles[p])) << p;
    EXPECT_TRUE(Has(t, dates[p])) << p;
    EXPECT_TRUE(Has(t, "Nonlinear Reflection Analysis"));
  }
  // The text head shows the first reported file's texts.
  EXPECT_EQ(report->ReportTextLines()[2], "Project:             Project 3");
}

// Two files with an extra page each give four sheets. The footers are kept with all first pages
// before all extra pages, but the prepared report puts both sheets of a file together.
TEST(ReflectionReportFrame, ExtraPageFootersAndSheetOrder) {
  // Only the second file is nonlinear, so the two files must show different titles.
  TReflectionAnalysisResultsInputArray in = {Input("a.dat"), Input("b.dat", true)};
  TReflectionAnalysisIrregularResultsOutputArray out = {IrregularOutput(), IrregularOutput()};
  auto s = Source(in, 2);
  s.IrregularOutput = &out;
  s.ShowExtraTimeSeriesPage = true;
  TFormQReportReflection form;
  form.MakeReportPages(true, false, false, 0, 2, in, out, false);
  // The empty fourth list stands for the acquisition times, so the dates get no addition.
  form.MakeReportValues(
      0, 2, in, out, nullptr,
      {s.ProjectInfoTitle, s.ProjectInfoDrawnBy, s.ProjectInfoDate, {}, s.ProjectInfoRemarks});
  form.MakeReportLayout(0, 2, in);
  ASSERT_EQ(form.Footers().size(), 4u);
  const char* numbers[] = {"1.a of 2", "2.a of 2", "1.b of 2", "2.b of 2"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(form.Footers()[k].PageNoValue->Caption(), numbers[k]);
  const TPreparedReport r = form.PrepareReport();
  ASSERT_EQ(r.Pages.size(), 4u);
  // The sheet order differs from the footer order above in its two middle entries.
  const char* order[] = {"1.a of 2", "1.b of 2", "2.a of 2", "2.b of 2"};
  // Each sheet takes the title of its own file.
  const char* title[] = {"Reflection Analysis", "Reflection Analysis",
                         "Nonlinear Reflection Analysis", "Nonlinear Reflection Analysis"};
  for (int p = 0; p < 4; ++p) {
    const auto t = SheetTexts(r, p);
    EXPECT_TRUE(Has(t, order[p])) << p;
    EXPECT_TRUE(Has(t, title[p])) << p;
  }
  // The spectrum's legend lists its entries in one row, which stays above the section border.
  const auto& it = form.Items[0];
  EXPECT_GE(it.Spectrum->Chart()->legend->itemCount(), 3);
  EXPECT_EQ(it.Spectrum->Chart()->legend->rowCount(), 1);
  // Sheet heights: 39 + 305 + 226 + 361 + 113 on the first page, 39 + 894 + 113 on the second.
  EXPECT_EQ(it.Input->Height + it.Freq->Height + it.Time->Height + kReportFooterHeight +
                kReportPageHeaderHeight,
            1044);
  // The extra page consists of one tall band between page header and footer.
  EXPECT_EQ(it.Page2->Height + kReportFooterHeight + kReportPageHeaderHeight, 1046);
}

// The height of a page is the same with one domain or with both, because a section on its own
// takes the room of the missing one. With neither domain only the input block and the fixed parts
// remain: 39 + 305 + 113 = 457 on the irregular page. The bichromatic sums leave out the 39 of the
// page header.
TEST(ReflectionReportFrame, BandHeightsByDomain) {
  struct Case {
    bool freq, time;
    int irregular, bichromatic;
  } cases[] = {{true, true, 1044, 1005},
               {true, false, 1044, 1005},
               {false, true, 1044, 1005},
               {false, false, 457, 363}};
  for (const auto& c : cases) {
    auto in = Input("x.dat");
    in.DoFreqDomainAnalysis = c.freq;
    in.DoTimeDomainAnalysis = c.time;
    TReflectionAnalysisResultsInputArray ins = {in};
    TReflectionAnalysisIrregularResultsOutputArray irr(1);
    TReflectionAnalysisBichromaticResultsOutputArray bic(1);
    TFormQReportReflection a;
    // The heights are settled while the pages are made, so neither values nor layout are needed
    // here.
    a.MakeReportPages(false, false, false, 0, 1, ins, irr, false);
    const auto& ia = a.Items[0];
    EXPECT_EQ(kReportPageHeaderHeight + ia.Input->Height + ia.Freq->Height + ia.Time->Height +
                  kReportFooterHeight,
              c.irregular);
    TFormQReportReflectionBichromatic b;
    b.MakeReportPages(0, 1, ins, bic, false);
    const auto& ib = b.Items[0];
    EXPECT_EQ(ib.Input->Height + ib.Freq->Height + ib.Time->Height + kReportFooterHeight,
              c.bichromatic);
    // A section that is off keeps its band, with Enabled false, so the pointers in Items stay
    // usable.
    EXPECT_EQ(ib.Freq->Enabled, c.freq);
    EXPECT_EQ(ib.Time->Enabled, c.time);
  }
}

TEST(ReflectionReportLayout, RegularAmplitudeRowsUpToTenFitTheBand) {
  // Rows of 17 pixels from 123: ten orders end at 293, inside the 294-pixel band, so the page
  // stays one sheet; eleven need a taller band.
  for (const auto& [orders, height] : {std::pair{1, 294}, std::pair{10, 294}, std::pair{11, 310}}) {
    TReflectionAnalysisResultsInputArray in = {Input("r.dat")};
    TReflectionAnalysisRegularResultsOutputArray out(1);
    // This array alone sets the number of rows. Eleven orders need 123 + 17 * 11 = 310 pixels.
    out[0].AmpBoundIFreqDomain.assign(static_cast<std::size_t>(orders), 0.01);
    TFormQReportReflectionRegular r;
    r.MakeReportPages(0, 1, in, out, false);
    EXPECT_EQ(r.Items[0].Freq->Height, height) << orders;
  }
}

TEST(ReflectionReportLayout, RegularAmplitudeRowsAboveTenMoveOn) {
  // Order 12: the rows no longer fit the 294-pixel band; the band grows and prints them all.
  TReflectionAnalysisResultsInputArray in = {Input("r.dat")};
  TReflectionAnalysisRegularResultsOutputArray out(1);
  out[0].Succesfull = true;
  out[0].WavePeriod = 2.0;
  out[0].AmpBoundIFreqDomain.assign(12, 0.01);
  // All four arrays have the same length, so each of the twelve rows has a value in every column.
  out[0].AmpBoundRFreqDomain = out[0].AmpFreeIFreqDomain = out[0].AmpFreeRFreqDomain =
      out[0].AmpBoundIFreqDomain;
  out[0].SpecErrorFreqDomain.assign(64, 1e-6);
  out[0].StatisticsI.Htotal = 0.1;
  auto s = Source(in, 1);
  s.WaveType = 1;
  s.RegularOutput = &out;
  const auto report = TReflectionReport::Build(s);
  const TPreparedReport r = report->Prepared();
  // The taller band can push the time section to a further sheet, so the texts of all sheets are
  // gathered before the search.
  std::vector<std::string> all;
  for (std::size_t p = 0; p < r.Pages.size(); ++p) {
    const auto t = SheetTexts(r, static_cast<int>(p));
    all.insert(all.end(), t.begin(), t.end());
  }
  EXPECT_TRUE(Has(all, "a12"));
  EXPECT_TRUE(Has(all, "Height of total wave:"));
  // The footer counts report pages, one per file, and not the sheets a page spreads over.
  EXPECT_TRUE(Has(all, "1 of 1"));
}

// The columns can be placed only after their captions are written, so the test runs all three
// steps before it measures.
TEST(ReflectionReportLayout, GaugeColumnsFollowTheirCaptions) {
  auto in = Input("g.dat");
  // The long function in the middle is wider than its gauge label, while the short ones beside it
  // are narrower than theirs. Both cases of the column width are covered that way.
  in.GaugeCalibFunction = {"X", "0.0512345*X+0.00123456", "X"};
  TReflectionAnalysisResultsInputArray ins = {in};
  TReflectionAnalysisBichromaticResultsOutputArray out(1);
  TFormQReportReflectionBichromatic f;
  f.MakeReportPages(0, 1, ins, out, false);
  f.MakeReportValues(0, 1, ins, out, {{""}, {""}, {""}, {}, {""}});
  f.MakeReportLayout(0, 1, ins);
  const auto& g = f.Items[0].Gauges;
  ASSERT_EQ(g.size(), 3u);
  // Gauge 1 (narrow): its label's half; gauge 2 widened by its calibration function.
  const int h0 = static_cast<int>(std::nearbyint(g[0].GaugeNo->Width / 2.0));
  const int h1 = static_cast<int>(std::nearbyint(g[1].CalibCoef->Width / 2.0));
  const int h2 = static_cast<int>(std::nearbyint(g[2].GaugeNo->Width / 2.0));
  // Each label starts one half-width of the previous column, a gap of 10 and its own half-width
  // after the previous label. With halves of 20 and 50 the first starts at 210 and the second at
  // 210 + 20 + 10 + 50 = 290.
  EXPECT_EQ(g[0].GaugeNo->Left, 180 + h0 + 10);
  EXPECT_EQ(g[1].GaugeNo->Left, g[0].GaugeNo->Left + h0 + 10 + h1);
  EXPECT_EQ(g[2].GaugeNo->Left, g[1].GaugeNo->Left + h1 + 10 + h2);
  const double centre = g[1].GaugeNo->Left + g[1].GaugeNo->Width / 2.0;
  // Positions are whole pixels, so centring an odd width under an even one may be off by up to one
  // pixel.
  EXPECT_NEAR(g[1].CalibCoef->Left + g[1].CalibCoef->Width / 2.0, centre, 1.0);
  // Gauge 1 is the origin of the distances.
  EXPECT_EQ(g[0].Position->Caption(), "0.0 m");
}

// Results with next to nothing in them must still give a report for each wave type, and no sheet
// may show an upper-case NAN or INF. The inputs aim at divisions by zero and at empty lists.
TEST(ReflectionReportLayout, DegenerateResultsBuildEveryWaveType) {
  auto in = Input("d.dat");
  in.EnableDownSampling = true;
  // A sampling frequency of zero while down-sampling is switched on would spoil any value divided
  // by it.
  in.DownSamplingFrequency = 0.0;
  TReflectionAnalysisResultsInputArray ins = {in};
  TReflectionAnalysisIrregularResultsOutputArray irr(1);
  irr[0].SuccesfullFreqDomain = irr[0].SuccesfullTimeDomain = true;  // no waves, no bins
  TReflectionAnalysisRegularResultsOutputArray reg(1);
  reg[0].Succesfull = true;
  // A period of a million seconds puts the wave's frequency at 0.000001 Hz, next to zero.
  reg[0].WavePeriod = 1e6;
  reg[0].AmpBoundIFreqDomain = {0.1};
  reg[0].SpecErrorFreqDomain = {1.0, 1.0};
  TReflectionAnalysisBichromaticResultsOutputArray bic(1);
  bic[0].Succesfull = true;
  // Equal periods make the difference between the two wave frequencies zero.
  bic[0].WavePeriod1 = bic[0].WavePeriod2 = 2.0;
  bic[0].AmpBoundIFreqDomain = bic[0].AmpTotalIFreqDomain =
      bic[0].AmpTotalRFreqDomain = {{0.1}, {0.1}};
  auto s = Source(ins, 1);
  s.IrregularOutput = &irr;
  s.RegularOutput = &reg;
  s.BichromaticOutput = &bic;
  s.ShowExtraTimeSeriesPage = s.ShowBattjesDist = s.ShowGlukhovskyDist = true;
  // The wave types are 0 irregular, 1 regular and 2 bichromatic. All three outputs are set once,
  // and the type picks the one in use.
  for (int w = 0; w < 3; ++w) {
    s.WaveType = w;
    std::unique_ptr<TReflectionReport> report;
    // The assignment stands inside the macro, so the report is still there for the checks below.
    ASSERT_NO_THROW(report = TReflectionReport::Build(s)) << w;
    const TPreparedReport r = report->Prepared();
    ASSERT_GE(r.Pages.size(), 1u);
    for (std::size_t p = 0; p < r.Pages.size(); ++p) {
      for (const auto& t : SheetTexts(r, static_cast<int>(p))) {
        EXPECT_EQ(t.find("NAN"), std::string::npos) << t;
        EXPECT_EQ(t.find("INF"), std::string::npos) << t;
      }
    }
  }
}

// Takes one report of three files through preview, PDF and report file. Each file has an extra
// page, so every output must have six sheets.
TEST(ReflectionReportOutputs, IrregularReportToPdfPreviewAndReportFile) {
  TTempDir dir;
  TReflectionAnalysisResultsInputArray in = {Input("first_run.dat"), Input("second_run.dat"),
                                             Input("third_run.dat")};
  // The different scales give each file its own spectrum, so the sheets do not all look alike.
  TReflectionAnalysisIrregularResultsOutputArray out = {IrregularOutput(1.0), IrregularOutput(2.0),
                                                        IrregularOutput(3.0)};
  auto s = Source(in, 3);
  s.IrregularOutput = &out;
  s.ShowExtraTimeSeriesPage = true;
  s.ShowGlukhovskyDist = true;
  auto report = TReflectionReport::Build(s);

  // Preview offscreen: six sheets.
  auto preview = report->MakePreview();
  preview->show();
  EXPECT_EQ(preview->PageCount(), 6);
  preview->grab().save(QString::fromStdString((dir.path / "preview.png").string()));

  const fs::path pdf = dir.path / "report.pdf";
  report->SavePdf(pdf.string());
  const fs::path pdf2 = dir.path / "report2.pdf";
  report->SavePdf(pdf2.string());
  // Two exports give equal files, but for the creation time the PDF writer records.
  auto withoutDate = [](std::string b) {
    // Cuts from the key up to, but not including, the closing bracket of the date. Without the key
    // the bytes stay as they are.
    const auto at = b.find("/CreationDate (");
    if (at != std::string::npos) b.erase(at, b.find(')', at) - at);
    return b;
  };
  const std::string bytes1 = withoutDate(ReadFile(pdf)), bytes2 = withoutDate(ReadFile(pdf2));
  EXPECT_EQ(bytes1.size(), bytes2.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing two whole PDF files; the sizes
  // above already give a short hint.
  EXPECT_TRUE(bytes1 == bytes2) << "two exports give equal files";
  // The export left no pictures over the charts.
  EXPECT_EQ(report->Prepared().Pages.size(), 6u);
  // The document is titled although the sheets' page header is blank.
  EXPECT_EQ(report->Prepared().Title, "Reflection Analysis");

  // The external tools read the PDF independently of the code that wrote it.
  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  // GTEST_SKIP leaves the test, so everything further down, including the report file, runs only
  // where both tools are found.
  if (pdftoppm.isEmpty() || pdftotext.isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
  QProcess ppm;
  // The tool writes one picture per page, with names that begin with the given prefix "sheet".
  ppm.start(pdftoppm, {"-r", "40", "-png", QString::fromStdString(pdf.string()),
                       QString::fromStdString((dir.path / "sheet").string())});
  ASSERT_TRUE(ppm.waitForFinished(60000));
  int sheets = 0;
  for (const auto& e : fs::directory_iterator(dir.path)) {
    // rfind with position 0 tests only the start of the name, so the PDF and preview files in the
    // same folder are not counted.
    sheets += e.path().filename().string().rfind("sheet", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(sheets, 6);
  // This tool is optional: without it only the title check is left out.
  if (const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo"); !pdfinfo.isEmpty()) {
    QProcess info;
    info.start(pdfinfo, {QString::fromStdString(pdf.string())});
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_NE(info.readAllStandardOutput().toStdString().find("Reflection Analysis"),
              std::string::npos);
  }
  const char* names[] = {"first_run.dat", "second_run.dat", "third_run.dat"};
  for (int p = 1; p <= 6; ++p) {
    QProcess text;
    // Equal first and last page numbers limit the output to one sheet, and the closing dash sends
    // the text to standard output.
    text.start(pdftotext, {"-f", QString::number(p), "-l", QString::number(p), "-layout",
                           QString::fromStdString(pdf.string()), "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const std::string t = text.readAllStandardOutput().toStdString();
    // Two sheets belong to each file: sheets 1 and 2 to index 0, 3 and 4 to index 1. Sheet 4
    // therefore has to read "2.b of 3".
    const int file = (p - 1) / 2;
    const std::string number = std::to_string(file + 1) + ((p - 1) % 2 ? ".b" : ".a") + " of 3";
    EXPECT_NE(t.find(number), std::string::npos) << "sheet " << p;
    // Odd sheets are the first pages, which carry the input block with the file name and the
    // frequency section.
    if ((p - 1) % 2 == 0) {
      EXPECT_NE(t.find(names[file]), std::string::npos) << "sheet " << p;
      EXPECT_NE(t.find("Frequency Domain Analysis"), std::string::npos);
    }
  }

  // Saved as report file and opened again: the same sheets.
  const fs::path qrp = dir.path / "report.qrp";
  report->SaveReportFile(qrp.string());
  const auto reopened = TFormReportPreview::OpenReportFile(qrp.string());
  const TPreparedReport a = report->Prepared();
  // The loop below indexes both reports with the same page number, so the counts must agree first.
  ASSERT_EQ(reopened->Report().Pages.size(), a.Pages.size());
  for (int p = 0; p < 6; ++p) {
    // Comparing drawn pictures covers texts, lines and charts at once, whatever form the file
    // stores them in.
    const QImage x = RenderReportPageImage(a, p, 30);
    const QImage y = RenderReportPageImage(reopened->Report(), p, 30);
    EXPECT_EQ(x, y) << "sheet " << p + 1;
    if (p < 2)
      x.save(QString::fromStdString((dir.path / ("page" + std::to_string(p) + ".png")).string()));
  }
  // Keep the first two sheets for a look when asked.
  if (const char* keep = std::getenv("MARELOG_KEEP_REPORT_PNG")) {
    for (const char* f : {"page0.png", "page1.png", "preview.png"}) {
      fs::copy_file(dir.path / f, fs::path(keep) / f, fs::copy_options::overwrite_existing);
    }
    fs::copy_file(pdf, fs::path(keep) / "reflection_report.pdf",
                  fs::copy_options::overwrite_existing);
  }
}

// Reports only the second of two files, which has no time domain. The text must therefore count
// one data file, name b.dat and leave out the time-domain lines.
TEST(ReflectionReportOutputs, TextFileOfTheBuiltReport) {
  TTempDir dir;
  auto a = Input("a.dat");
  auto b = Input("b.dat");
  b.DoTimeDomainAnalysis = false;
  TReflectionAnalysisResultsInputArray in = {a, b};
  TReflectionAnalysisIrregularResultsOutputArray out = {IrregularOutput(), IrregularOutput()};
  auto s = Source(in, 2);
  s.IrregularOutput = &out;
  s.Range = ReflectionReportRange(2, 2, 2);
  // Both files carry the remark, so it would show up whichever of them the export took.
  s.ProjectInfoRemarks = {"secret", "secret"};
  const auto report = TReflectionReport::Build(s);
  const fs::path file = dir.path / "report.txt";
  report->SaveReportAsText(file.string());
  const std::string bytes = ReadFile(file);
  // The expected strings include the carriage return, so the line ends are checked together with
  // the words.
  EXPECT_NE(bytes.find("Project:             Project 2\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("Number of datafiles: 1\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("Data file........................ /lab/flume/tests/b.dat\r\n"),
            std::string::npos);
  EXPECT_EQ(bytes.find("secret"), std::string::npos) << "remarks stay out of the text file";
  EXPECT_EQ(bytes.find("Min. points"), std::string::npos) << "no time domain, no placeholder";
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

namespace {

// Where the page draws a chart's legend: the chart laid out at its size, moved to the n-th
// picture of that size on the page. Empty when the page has no such picture or no legend shows.
std::optional<QRectF> LegendOnPage(const TPreparedReport& r, int page, const TReportChart* chart,
                                   int nth) {
  // The counter goes down only for pictures of the right size, because the tests before it fail
  // first for the others. With nth = 1 the first match is passed over and the second one taken.
  const TReportElement* picture = nullptr;
  for (const auto& e : r.Pages[static_cast<std::size_t>(page)].Elements) {
    if (e.Kind == TReportElement::TKind::Picture &&
        e.Rect.size() == QSizeF(chart->Width, chart->Height) && nth-- == 0) {
      picture = &e;
      break;
    }
  }
  TMarelogChart* plot = chart->Chart();
  if (!picture || !plot->legend->visible()) return std::nullopt;
  // The legend's place is known only after a layout at the printed size, so the chart is redrawn
  // at once before its rectangle is read and moved to the picture's corner.
  plot->setViewport(QRect(0, 0, chart->Width, chart->Height));
  plot->replot(QCustomPlot::rpImmediateRefresh);
  return QRectF(plot->legend->outerRect()).translated(picture->Rect.topLeft());
}

// The heights of the rules across the page (section and footer rules).
std::vector<double> RuleHeights(const TPreparedReport& r, int page) {
  std::vector<double> y;
  for (const auto& e : r.Pages[static_cast<std::size_t>(page)].Elements) {
    // Rules are told from shorter lines by their length: level, and at least half the page width.
    if (e.Kind == TReportElement::TKind::Line && e.P1.y() == e.P2.y() &&
        std::abs(e.P2.x() - e.P1.x()) >= r.PageWidthPx() / 2)
      y.push_back(e.P1.y());
  }
  return y;
}

}  // namespace

namespace {

// The page texts of an element kind Text, with their colours.
struct TPageText {
  std::string Text;
  QColor Color;
  QRectF Rect;
};
// Unlike SheetTexts, this keeps colour and place, which tell a comment from the black captions and
// show its section.
std::vector<TPageText> PageTexts(const TPreparedReport& r, int page) {
  std::vector<TPageText> t;
  for (const auto& e : r.Pages[static_cast<std::size_t>(page)].Elements) {
    if (e.Kind == TReportElement::TKind::Text) t.push_back({e.Text.toStdString(), e.Color, e.Rect});
  }
  return t;
}

// Counts exact matches, so a warning joined with another into one text is not counted as either of
// them.
int Count(const std::vector<TPageText>& t, const std::string& s) {
  return static_cast<int>(
      std::count_if(t.begin(), t.end(), [&](const TPageText& x) { return x.Text == s; }));
}

}  // namespace

// The page of each file carries what the results window shows in its comment column for each of
// the two results it prints (the warnings, or the error of a failed analysis), in the window's
// warning colour, within its section; and the spectrum chart's legend stands clear of the rule
// that opens the time-domain section.
TEST(ReflectionReportLayout, IrregularPagesCarryTheResultsWarningsAndTheLegendClearsTheRule) {
  const std::string variance =
      "Variance of raw data from the different gauges varies very significantly.";
  const std::string waves =
      "Not enough waves to give reliable estimates on waves with a low exceedance probabillity "
      "(<3.3%).";
  const std::string failed = "Division by zero while separating the waves";
  struct Case {
    // The levels and texts go into the result; the list of expected texts says which must appear,
    // in which colour and in which section.
    const char* what;
    std::int32_t freqLevel, timeLevel;
    bool freqOk;
    std::string freqComments, freqError, timeComments;
    struct TShown {
      std::string text;
      QColor colour;
      bool freq;  // in the frequency-domain section (else the time-domain one)
    };
    std::vector<TShown> expected;
  };
  // The cases expect amber for level 1 and red for levels 2 and 3.
  const QColor red(250, 58, 0), amber(176, 120, 0);
  const Case cases[] = {
      {"both unreliable",
       2,
       2,
       true,
       variance,
       "",
       variance,
       {{variance, red, true}, {variance, red, false}}},
      {"two warnings on one result",
       1,
       2,
       true,
       "",
       "",
       variance + " " + waves,
       {{variance + " " + waves, red, false}}},
      {"frequency domain failed, time domain doubtful",
       3,
       1,
       false,
       "ignored",
       failed,
       waves,
       {{failed, red, true}, {waves, amber, false}}},
      {"reliable", 0, 0, true, "", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TReflectionAnalysisResultsInputArray in = {Input("warned.dat")};
    TReflectionAnalysisIrregularResultsOutputArray out = {IrregularOutput()};
    out[0].ReliabillityFreqDomain = c.freqLevel;
    out[0].ReliabillityTimeDomain = c.timeLevel;
    out[0].SuccesfullFreqDomain = c.freqOk;
    out[0].CommentsFreqDomain = c.freqComments;
    // Where the analysis failed, both a comment and an error are set, and only the error may be
    // printed.
    out[0].ErrorStrFreqDomain = c.freqError;
    out[0].CommentsTimeDomain = c.timeComments;
    TFormQReportReflection f;
    f.MakeReportPages(false, false, false, 0, 1, in, out, false);
    f.MakeReportValues(0, 1, in, out, nullptr, TReportProjectInfo{{"P"}, {"JS"}, {"D"}, {}, {""}});
    f.MakeReportLayout(0, 1, in);
    const TPreparedReport r = f.PrepareReport();
    ASSERT_EQ(r.Pages.size(), 1u) << "the page still fits one sheet";
    // Keep the page for a look when asked.
    if (const char* keep = std::getenv("MARELOG_KEEP_REPORT_PNG")) {
      std::string name = c.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      ExportReportToPdf(r, (fs::path(keep) / ("warnings_" + name + ".pdf")).string());
    }
    const std::vector<TPageText> t = PageTexts(r, 0);
    // The value -1 means that the title was not found, which the assertions below turn into a
    // failure.
    double freqTop = -1, timeTop = -1;
    for (const TPageText& x : t) {
      if (x.Text == "Frequency Domain Analysis") freqTop = x.Rect.top();
      if (x.Text == "Time Domain Analysis") timeTop = x.Rect.top();
    }
    ASSERT_GT(freqTop, 0);
    ASSERT_GT(timeTop, freqTop);
    // The sections begin at the rules above their titles.
    double freqRule = -1, timeRule = -1;
    for (const double y : RuleHeights(r, 0)) {
      // The lowest rule above a title opens its section. With rules at 300, 520 and 900 and titles
      // at 310 and 530, the sections start at 300 and 520.
      if (y < freqTop) freqRule = std::max(freqRule, y);
      if (y < timeTop) timeRule = std::max(timeRule, y);
    }
    ASSERT_GT(freqRule, 0);
    // The rule must lie below the first title; otherwise both sections would share one rule and
    // could not be told apart.
    ASSERT_GT(timeRule, freqTop);
    // Each expected text once per result that shows it, in its section, in its colour.
    for (const auto& [text, colour, freq] : c.expected) {
      std::vector<const TPageText*> found;
      for (const TPageText& x : t) {
        // A text above the time section's rule counts as part of the frequency section, and the
        // entry's flag must agree with that.
        if (x.Text == text && (x.Rect.top() < timeRule) == freq) found.push_back(&x);
      }
      EXPECT_EQ(found.size(), 1u) << text << (freq ? " (frequency domain)" : " (time domain)");
      // Without exactly one match there is no single element to examine, and found[0] might not
      // exist.
      if (found.size() != 1) continue;
      EXPECT_EQ(found[0]->Color, colour) << text;
      EXPECT_GT(found[0]->Rect.top(), freq ? freqRule : timeRule) << text;
    }
    EXPECT_EQ(Count(t, "ignored"), 0) << "a failed result shows its error, not its comments";
    // Counts over the whole page, so a copy in the wrong section is noticed too. In the case with
    // two warnings the joined text differs from both single ones, so each of those must occur zero
    // times.
    for (const std::string& s : {variance, waves, failed}) {
      int expected = 0;
      for (const auto& e : c.expected) expected += e.text == s ? 1 : 0;
      EXPECT_EQ(Count(t, s), expected) << s;
    }

    // The spectrum chart as drawn: its legend, laid out at the chart's size on the page.
    const TReportChart* chart = f.Items[0].Spectrum;
    const TReportElement* picture = nullptr;
    for (const auto& e : r.Pages[0].Elements) {
      if (e.Kind == TReportElement::TKind::Picture && e.Rect.top() > freqRule &&
          e.Rect.top() < timeRule && e.Rect.size() == QSizeF(chart->Width, chart->Height)) {
        picture = &e;
      }
    }
    ASSERT_NE(picture, nullptr);
    TMarelogChart* plot = chart->Chart();
    // A legend has no valid rectangle at this size until the chart has been laid out and drawn
    // with it.
    plot->setViewport(QRect(0, 0, chart->Width, chart->Height));
    plot->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_TRUE(plot->legend->visible());
    const QRectF legend = QRectF(plot->legend->outerRect()).translated(picture->Rect.topLeft());
    double ruleAboveTime = -1;
    for (const auto& e : r.Pages[0].Elements) {
      if (e.Kind != TReportElement::TKind::Line || e.P1.y() != e.P2.y()) continue;
      if (std::abs(e.P2.x() - e.P1.x()) < r.PageWidthPx() / 2) continue;  // not a section rule
      if (e.P1.y() < timeTop) ruleAboveTime = std::max(ruleAboveTime, e.P1.y());
      // A rule strikes the legend when its height falls between the legend's top and bottom, both
      // edges included.
      const bool across = e.P1.y() >= legend.top() && e.P1.y() <= legend.bottom();
      EXPECT_FALSE(across) << "the rule at " << e.P1.y() << " strikes the legend from "
                           << legend.top() << " to " << legend.bottom();
    }
    ASSERT_GT(ruleAboveTime, freqTop) << "the rule that opens the time-domain section";
    // A comment in the section stays clear of the chart and of the rule below it.
    for (const TPageText& x : t) {
      // Comments are the texts of this section that are not black.
      if (x.Rect.top() > freqRule && x.Rect.top() < timeRule && x.Color != Qt::black) {
        EXPECT_FALSE(x.Rect.intersects(picture->Rect)) << x.Text;
        EXPECT_LT(x.Rect.bottom(), ruleAboveTime) << x.Text;
      }
    }
  }
}

// The regular and bichromatic pages carry the results window's comment on the file (its
// warnings, or the error of a failed analysis) once, in the window's warning colour, below the
// time-domain chart (below the spectrum when the time domain is off); no chart legend lies on a
// rule.
TEST(ReflectionReportLayout, RegularAndBichromaticPagesCarryTheCommentAndLegendsClearTheRules) {
  const std::string variance =
      "Variance of raw data from the different gauges varies very significantly.";
  const std::string failed = "The wave period could not be found";
  // The field "shown" is the one text expected on the page, whether it comes from the comments or
  // from the error.
  struct Case {
    int waveType;
    bool time;
    bool ok;
    std::int32_t level;
    std::string comments, error, shown;
    QColor colour;
  };
  const QColor red(250, 58, 0), amber(176, 120, 0);
  const Case cases[] = {
      {1, true, true, 2, variance, "", variance, red},
      {1, false, true, 1, variance, "", variance, amber},
      {1, true, false, 3, "ignored", failed, failed, red},
      {1, true, true, 0, "", "", "", Qt::black},
      {2, true, true, 2, variance, "", variance, red},
      {2, false, true, 1, variance, "", variance, amber},
      {2, true, false, 3, "ignored", failed, failed, red},
      {2, true, true, 0, "", "", "", Qt::black},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.waveType) + (c.time ? " with" : " without") +
                 " time domain, level " + std::to_string(c.level));
    auto input = Input("warned.dat", true);
    input.DoTimeDomainAnalysis = c.time;
    TReflectionAnalysisResultsInputArray in = {input};
    // The regular result has 40 samples of the bound waves and the bichromatic one none, so a time
    // chart without those curves is covered as well.
    const TReflectionAnalysisRegularResultsOutputArray reg =
        RegularLayoutResultOfReflectionReport(c.ok, c.level, c.comments, c.error);
    const TReflectionAnalysisBichromaticResultsOutputArray bic =
        BichromaticLayoutResultOfReflectionReport(c.ok, c.level, c.comments, c.error, 0);
    const TReportProjectInfo info{{"P"}, {"JS"}, {"D"}, {}, {""}};
    TPreparedReport r;
    const TReportChart *spectrum = nullptr, *timeChart = nullptr;
    // Both forms live outside the branches, because the chart pointers taken from them are used
    // until the end of the pass.
    TFormQReportReflectionRegular regular;
    TFormQReportReflectionBichromatic bichromatic;
    if (c.waveType == 1) {
      r = PrepareOneFileReflectionReport(regular, in, reg, info);
      spectrum = regular.Items[0].Spectrum;
      timeChart = regular.Items[0].TimeChart;
    } else {
      r = PrepareOneFileReflectionReport(bichromatic, in, bic, info);
      spectrum = bichromatic.Items[0].Spectrum;
      timeChart = bichromatic.Items[0].TimeChart;
    }
    ASSERT_EQ(r.Pages.size(), 1u) << "the page still fits one sheet";
    if (const char* keep = std::getenv("MARELOG_KEEP_REPORT_PNG")) {
      ExportReportToPdf(
          r, (fs::path(keep) / ("comment_" + std::to_string(c.waveType) + "_" +
                                std::to_string(c.level) + (c.time ? "_t" : "_f") + ".pdf"))
                 .string());
    }
    const std::vector<TPageText> t = PageTexts(r, 0);
    // Each known text must occur exactly once if it is the expected one, and otherwise not at all.
    for (const std::string& s : {variance, failed, std::string("ignored")}) {
      EXPECT_EQ(Count(t, s), s == c.shown ? 1 : 0) << s;
    }
    double timeTop = -1;
    for (const TPageText& x : t) {
      if (x.Text == "Time Domain Analysis") timeTop = x.Rect.top();
      if (x.Text == c.shown) EXPECT_EQ(x.Color, c.colour);
    }
    const auto at =
        std::find_if(t.begin(), t.end(), [&](const auto& x) { return x.Text == c.shown; });
    if (!c.shown.empty() && at != t.end()) {
      // In the time-domain section with a time domain, else in the frequency-domain one.
      if (c.time) {
        EXPECT_GT(at->Rect.top(), timeTop);
      } else {
        // A section that is switched off prints no title, so the start value is still there.
        EXPECT_EQ(timeTop, -1) << "no time-domain section";
      }
    }

    const std::vector<double> rules = RuleHeights(r, 0);
    // At least the rule between sections and the footer's rule are expected; with fewer, the
    // legend check would prove little.
    EXPECT_GE(rules.size(), 2u);
    // Equal sizes (the regular charts): the spectrum is the first such picture on the page.
    const bool sameSize =
        spectrum->Width == timeChart->Width && spectrum->Height == timeChart->Height;
    // Pictures are found by size alone. When both charts are equally large, the time chart is the
    // second match, otherwise the first of its own size.
    const std::pair<const TReportChart*, int> charts[] = {{spectrum, 0},
                                                          {timeChart, sameSize ? 1 : 0}};
    for (const auto& [chart, nth] : charts) {
      // A disabled section draws no picture, so there is nothing to look up.
      if (!chart->Band()->Enabled) continue;
      const auto legend = LegendOnPage(r, 0, chart, nth);
      ASSERT_TRUE(legend.has_value());
      for (const double y : rules) {
        EXPECT_FALSE(y >= legend->top() && y <= legend->bottom())
            << "the rule at " << y << " strikes the legend from " << legend->top() << " to "
            << legend->bottom();
      }
    }
  }
}

namespace {

// One report built for the page-geometry check: its sheets and, per sheet, the charts it draws
// in the order the sheet draws them.
struct TBuiltReport {
  TPreparedReport Prepared;
  std::vector<std::vector<const TReportChart*>> Charts;
};

// Leaves out charts that are null, disabled or in a disabled band. The result must match the
// pictures on the sheet one by one, so callers list the charts in drawing order.
std::vector<const TReportChart*> Drawn(std::initializer_list<const TReportChart*> charts) {
  std::vector<const TReportChart*> v;
  for (const TReportChart* c : charts) {
    if (c && c->Enabled && c->Band()->Enabled) v.push_back(c);
  }
  return v;
}

// What a visible axis shows as its title: its width, and where the chart centres it (the axis'
// centre) in the chart's extent along that axis; the title is whole when it lies in that extent.
struct TAxisTitle {
  QString Text;
  int Width;
  double Centre;
  int Extent;
};
std::vector<TAxisTitle> AxisTitles(const TReportChart* chart) {
  TMarelogChart* plot = chart->Chart();
  // Besides measuring, this leaves the chart laid out at its page size, and the caller reads the
  // legend right afterwards without drawing again.
  plot->setViewport(QRect(0, 0, chart->Width, chart->Height));
  plot->replot(QCustomPlot::rpImmediateRefresh);
  std::vector<TAxisTitle> titles;
  for (QCPAxis* a : plot->axisRect()->axes()) {
    if (!a->visible() || a->label().isEmpty()) continue;
    const bool vertical = a->orientation() == Qt::Vertical;
    const QRect axis = plot->axisRect()->rect();
    // A title on a vertical axis is turned, so its text width is held against the chart's height
    // instead of its width.
    titles.push_back({a->label(), QFontMetrics(a->labelFont()).horizontalAdvance(a->label()),
                      vertical ? axis.center().y() + 0.5 : axis.center().x() + 0.5,
                      vertical ? chart->Height : chart->Width});
  }
  return titles;
}

}  // namespace

// Every chart of the three reports, with and without the results' warnings, stands inside its
// section (between two rules) and above the footer rule, shows its axis titles whole (each within
// the chart's extent along its axis) and its legend, each entry whole, clear of every rule; each
// warning stands inside its section as well, on no chart and on no other text.
TEST(ReflectionReportLayout, ChartsAndWarningsStandInsideTheirSectionsWithWholeAxisTitles) {
  // Two warnings in one text make a long comment that has to wrap, which puts more strain on the
  // room beside or below the charts.
  const std::string warning =
      "Variance of raw data from the different gauges varies very significantly. Not enough "
      "waves to give reliable estimates on waves with a low exceedance probabillity (<3.3%).";
  const struct {
    int waveType;
    bool warned, time;
  } cases[] = {{0, false, true}, {0, true, true},  {1, false, true}, {1, true, true},
               {1, true, false}, {2, false, true}, {2, true, true},  {2, true, false}};
  const TReportProjectInfo info{{"P"}, {"JS"}, {"D"}, {}, {""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.waveType == 0   ? "irregular"
                             : c.waveType == 1 ? "regular"
                                               : "bichromatic") +
                 (c.warned ? " with warnings" : " without warnings") +
                 (c.time ? "" : ", no time domain"));
    auto input = Input("warned.dat", c.waveType != 0);
    input.DoTimeDomainAnalysis = c.time;
    TReflectionAnalysisResultsInputArray in = {input};
    const std::int32_t level = c.warned ? 2 : 0;
    const std::string comments = c.warned ? warning : "";
    TBuiltReport b;
    TFormQReportReflection irregular;
    TFormQReportReflectionRegular regular;
    TFormQReportReflectionBichromatic bichromatic;
    if (c.waveType == 0) {
      TReflectionAnalysisIrregularResultsOutputArray out = {IrregularOutput()};
      out[0].ReliabillityFreqDomain = out[0].ReliabillityTimeDomain = level;
      out[0].CommentsFreqDomain = out[0].CommentsTimeDomain = comments;
      // All three options are on, so the irregular report has its extra page and the largest set
      // of charts.
      irregular.MakeReportPages(true, true, true, 0, 1, in, out, false);
      irregular.MakeReportValues(0, 1, in, out, nullptr, info);
      irregular.MakeReportLayout(0, 1, in);
      b.Prepared = irregular.PrepareReport();
      const auto& it = irregular.Items[0];
      // One list per sheet, in the order the sheet draws them, because charts and pictures are
      // paired by index below.
      b.Charts = {Drawn({it.Spectrum, it.Exceedance, it.Joint}),
                  Drawn({it.Page2Incident, it.Page2Reflected})};
    } else if (c.waveType == 1) {
      const TReflectionAnalysisRegularResultsOutputArray reg =
          RegularLayoutResultOfReflectionReport(true, level, comments, "");
      b.Prepared = PrepareOneFileReflectionReport(regular, in, reg, info);
      b.Charts = {Drawn({regular.Items[0].Spectrum, regular.Items[0].TimeChart})};
    } else {
      const TReflectionAnalysisBichromaticResultsOutputArray bic =
          BichromaticLayoutResultOfReflectionReport(true, level, comments, "", 80);
      b.Prepared = PrepareOneFileReflectionReport(bichromatic, in, bic, info);
      b.Charts = {Drawn({bichromatic.Items[0].Spectrum, bichromatic.Items[0].TimeChart})};
    }
    const TPreparedReport& r = b.Prepared;
    ASSERT_EQ(r.Pages.size(), b.Charts.size()) << "each sheet still fits one page";
    if (const char* keep = std::getenv("MARELOG_KEEP_REPORT_PNG")) {
      ExportReportToPdf(r, (fs::path(keep) / ("geometry_" + std::to_string(c.waveType) +
                                              (c.warned ? "_warned" : "_plain") +
                                              (c.time ? "" : "_notime") + ".pdf"))
                               .string());
    }
    int commentsShown = 0;
    for (std::size_t page = 0; page < r.Pages.size(); ++page) {
      SCOPED_TRACE("sheet " + std::to_string(page + 1));
      std::vector<double> rules = RuleHeights(r, static_cast<int>(page));
      ASSERT_FALSE(rules.empty());
      // Heights grow downwards, so the largest one is the lowest rule, that of the footer.
      const double footer = *std::max_element(rules.begin(), rules.end());
      // Returns the height of the first rule that touches the rectangle, or -1. One pixel is added
      // on both sides: a box from 100 to 200 already fails with a rule at 201.
      const auto crossesRule = [&](const QRectF& rect) {
        for (const double y : rules) {
          if (y >= rect.top() - 1 && y <= rect.bottom() + 1) return y;
        }
        return -1.0;
      };
      std::vector<QRectF> pictures;
      for (const auto& e : r.Pages[page].Elements) {
        if (e.Kind == TReportElement::TKind::Picture) pictures.push_back(e.Rect);
      }
      const auto& charts = b.Charts[page];
      // The loop pairs picture n with chart n, so unequal counts have to stop the test here.
      ASSERT_EQ(pictures.size(), charts.size());
      for (std::size_t n = 0; n < charts.size(); ++n) {
        const TReportChart* chart = charts[n];
        const QRectF& at = pictures[n];
        ASSERT_EQ(at.size(), QSizeF(chart->Width, chart->Height)) << "chart " << n;
        EXPECT_LT(at.bottom(), footer) << "chart " << n << " runs into the footer";
        EXPECT_EQ(crossesRule(at), -1.0)
            << "chart " << n << " from " << at.top() << " to " << at.bottom() << " crosses a rule";
        // Comparing only with earlier charts tests each pair once.
        for (std::size_t m = 0; m < n; ++m) {
          EXPECT_FALSE(at.intersects(pictures[m])) << "charts " << m << " and " << n;
        }
        for (const TAxisTitle& a : AxisTitles(chart)) {
          // The title is centred on its axis, not on the chart. One 120 pixels wide centred at 50
          // would begin at -10 and lose its start.
          EXPECT_GE(a.Centre - a.Width / 2.0, 0.0)
              << "chart " << n << ": \"" << a.Text.toStdString() << "\" (" << a.Width
              << " px) centred at " << a.Centre << " of " << a.Extent << " px";
          EXPECT_LE(a.Centre + a.Width / 2.0, a.Extent)
              << "chart " << n << ": \"" << a.Text.toStdString() << "\" (" << a.Width
              << " px) centred at " << a.Centre << " of " << a.Extent << " px";
        }
        // AxisTitles laid the chart out at its size on the page.
        if (chart->Chart()->legend->visible()) {
          const QRectF l = QRectF(chart->Chart()->legend->outerRect()).translated(at.topLeft());
          EXPECT_EQ(crossesRule(l), -1.0) << "a rule strikes the legend of chart " << n;
          // Each entry has the room its symbol and text need: none is cut short.
          for (int e = 0; e < chart->Chart()->legend->itemCount(); ++e) {
            const QCPAbstractLegendItem* item = chart->Chart()->legend->item(e);
            if (!item) continue;  // an empty cell of the legend's grid
            // A row with too little room squeezes its entries below the least width their content
            // asks for.
            EXPECT_GE(item->outerRect().width(), item->minimumOuterSizeHint().width())
                << "chart " << n << ": legend entry " << e << " cut short";
          }
        }
      }
      const auto texts = PageTexts(r, static_cast<int>(page));
      for (const TPageText& x : texts) {
        // Every text that is neither black nor white is taken for a comment, so a new coloured
        // caption on these pages would be counted here too.
        if (x.Color == Qt::black || x.Color == Qt::white) continue;
        ++commentsShown;
        EXPECT_LT(x.Rect.bottom(), footer) << x.Text;
        EXPECT_EQ(crossesRule(x.Rect), -1.0) << x.Text << " crosses a rule";
        for (const QRectF& p : pictures) EXPECT_FALSE(x.Rect.intersects(p)) << x.Text;
        for (const TPageText& y : texts) {
          // The address tells an element from itself, so a second text with the same words is
          // still compared.
          if (&y != &x && !y.Text.empty()) {
            EXPECT_FALSE(x.Rect.intersects(y.Rect)) << x.Text << " lies on " << y.Text;
          }
        }
      }
    }
    // A warned irregular page shows the text twice, once for each domain's result; the other two
    // types have one result and show it once.
    EXPECT_EQ(commentsShown, !c.warned ? 0 : c.waveType == 0 ? 2 : 1);
  }
}
