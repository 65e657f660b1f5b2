/*
 * Builds elevation reports from synthetic wave records and checks them at several depths: label
 * positions and captions, prepared page counts, text pulled out of the exported PDF, and rendered
 * pixels. Records go into a TElevationReportSources as pointers, so the arrays have to stay alive
 * while BuildElevationReport runs. The report it returns is then queried through Label and
 * Footers, or turned into prepared sheets, a PDF, a report file or plain text. Checks on PDF
 * content run the poppler tools pdftotext and pdftoppm as separate processes and are left out
 * where these are not installed. The caption drawing test builds a bare TReport instead, without
 * any records.
 */
#include "analysis/timeseries/reports/elevation_reports.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "analysis/timeseries/elevation_report_test_support.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "ui/report/report_preview.h"

namespace {

using marelog::testing::ReportInput;
using marelog::testing::ReportProjectInfo;
using marelog::testing::TempDir;

// Two files of two channels each, with spectra, wave distributions and elevations.
struct TIrregularRecords {
  TTimeSeriesAnalysisResultsInputWaveElevationArray in;
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray out;
  TIrregularRecords() {
    in = {ReportInput(2), ReportInput(2, 1)};
    in[0].FileName = "/data/flume/first_run.dat";
    in[1].FileName = "/data/flume/second_run.dat";
    // The first file keeps the channel names ReportInput gives it, which the tests expect as WG1
    // and WG2. Different names here let a test tell from the printed channel line which file a
    // sheet came from.
    in[1].Channel[0].ChannelName = "Paddle";
    in[1].Channel[1].ChannelName = "Harbour";
    // The results need the same shape as the inputs, two files of two channels, because a report
    // page pairs an input with the output at the same file and channel.
    out.resize(2);
    for (auto& file : out) {
      file.resize(2);
      for (auto& o : file) {
        o.SuccesfullFreqDomain = o.SuccesfullTimeDomain = true;
        o.DataNoInFFTBlock = 256;
        o.SubSeriesNo = 10;
        for (int m = 0; m < 128; ++m) {
          // The step is 40 / 256 = 0.15625, so the 128 lines, half the block of 256, run from 0 to
          // about 19.84. The bell curve peaks at 0.6, which agrees with the Tp of 1.67 set below
          // (1 / 0.6). The line at frequency 0 is forced to zero.
          const double f = m * 40.0 / 256;
          o.SpectraArray.push_back(f > 0 ? 1e-3 * std::exp(-std::pow((f - 0.6) / 0.15, 2)) : 0);
        }
        o.Hm0 = 0.1;
        o.Tp = 1.67;
        o.Statistics.NumOfWaves = 60;
        // Sixty entries, to agree with NumOfWaves. The first members run from 1.5 to 2.09 and the
        // second from 0.02 to 0.138, both rising, so no two entries are equal.
        for (int w = 0; w < 60; ++w)
          o.ArrayWaveDistribution.push_back({1.5 + 0.01 * w, 0.02 + 0.002 * w});
        for (int k = 0; k < 4000; ++k) {
          o.EtaArray.push_back(
              static_cast<float>(0.05 * std::sin(k * 0.157) + 0.01 * std::sin(k * 1.3)));
        }
        o.Statistics.Hm = 0.08;
      }
    }
  }
  // The result points into this object, so the records must outlive its use. NoPages is 2 files x
  // 2 channels = 4. With extra set, a time series sheet follows every page and the same 4 pages
  // give 8 sheets.
  TElevationReportSources Sources(bool extra) const {
    TElevationReportSources s;
    s.InputArray = &in;
    s.Irregular = &out;
    s.NoPages = 4;
    s.ProjectInfo = ReportProjectInfo(2);
    s.ShowTimeSeries = extra;
    s.ShowGlukhovskyDist = true;
    return s;
  }
};

// Page counts from 1, as pdftotext does. Passing it as both first and last page limits the output
// to one sheet, and the final "-" sends the text to standard output instead of a file. If the tool
// produces nothing the result is empty, so the contains checks on it fail.
QString PdfPageText(const std::string& pdf, int page) {
  QProcess p;
  p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
          {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
           QString::fromStdString(pdf), QStringLiteral("-")});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// With MARELOG_KEEP_REPORT_DIR set, the PDFs are kept there to be looked at.
void KeepPdf(const std::string& pdf, const std::string& name) {
  if (const char* keep = std::getenv("MARELOG_KEEP_REPORT_DIR")) {
    // The target directory must exist already, since copy_file throws when it cannot create the
    // file. Overwriting lets a repeated run replace the PDFs of the run before.
    std::filesystem::copy_file(pdf, std::filesystem::path(keep) / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace

TEST(ElevationReports, IrregularWithExtraSheetPreviewPdfAndReportFile) {
  const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  // Both tools are looked up before anything is built, so the whole test is skipped if either is
  // missing.
  if (pdftoppm.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
    GTEST_SKIP() << "poppler-utils are not installed";
  }
  TIrregularRecords records;
  std::vector<int> progress;
  TElevationReportSources sources = records.Sources(true);
  // The callback holds a reference to the vector, which therefore has to live as long as sources
  // may call it.
  sources.Progress = [&](int v) { progress.push_back(v); };
  const std::unique_ptr<TElevationReportWindow> report = BuildElevationReport(sources);
  // Progress is reported per page, not per sheet: -100 + 100 * u / 4 for u = 0 to 3 gives four
  // values although eight sheets are made.
  EXPECT_EQ(progress, (std::vector<int>{-100, -75, -50, -25}));

  const auto preview = report->MakePreview();
  EXPECT_EQ(preview->PageCount(), 8);

  TempDir dir;
  const std::string pdf = (dir / "report.pdf").string();
  report->ExportPdf(pdf);
  EXPECT_EQ(report->ExportImageCount(), 0) << "the export pictures are gone after the export";
  QProcess ppm;
  // The pictures are just counted, so 40 dpi is enough. pdftoppm puts the page number behind the
  // prefix "page", and report.pdf in the same directory does not match the page*.png filter.
  ppm.start(pdftoppm, {"-r", "40", "-png", QString::fromStdString(pdf),
                       QString::fromStdString((dir / "page").string())});
  ASSERT_TRUE(ppm.waitForFinished(120000));
  const QStringList pngs =
      QDir(QString::fromStdString(dir.path().string())).entryList({"page*.png"}, QDir::Files);
  EXPECT_EQ(pngs.size(), 8);
  KeepPdf(pdf, "irregular.pdf");

  const char* numbers[] = {"1.a of 4", "1.b of 4", "2.a of 4", "2.b of 4",
                           "3.a of 4", "3.b of 4", "4.a of 4", "4.b of 4"};
  const char* channels[] = {"1   -   WG1", "2   -   WG2", "1   -   Paddle", "2   -   Harbour"};
  // Even sheets carry the analysis and odd ones the time series of the same page, so sheet / 2 is
  // the page index. Sheet 4, for example, is "3.a of 4" and shows channels[2], the Paddle channel
  // of the second file.
  for (int sheet = 0; sheet < 8; ++sheet) {
    const QString text = PdfPageText(pdf, sheet + 1);
    EXPECT_TRUE(text.contains(numbers[sheet])) << sheet + 1 << ":\n" << text.toStdString();
    if (sheet % 2 == 0) {
      // pdftotext joins runs of blanks.
      EXPECT_TRUE(text.simplified().contains(QString(channels[sheet / 2]).simplified()))
          << sheet + 1;
      EXPECT_TRUE(text.contains("Exceedance prob. [%]")) << sheet + 1;
      EXPECT_TRUE(text.contains("Frequency Domain Analysis")) << sheet + 1;
    } else {
      EXPECT_TRUE(text.contains("Surface elevation [m]")) << sheet + 1;
      EXPECT_EQ(report->Label(0, "QRLabelInputDataFileValue")->Caption(),
                "/data/flume/first_run.dat");
    }
  }
  // The project title follows the data file, not the page. PDF page 3 is sheet 2.a, the second
  // channel of the first file, while PDF page 5 is sheet 3.a, the first channel of the second
  // file.
  EXPECT_TRUE(PdfPageText(pdf, 3).contains("Harbour model 1"));
  EXPECT_TRUE(PdfPageText(pdf, 5).contains("Harbour model 2"));

  // Saved as a report file and reopened: the same sheets.
  const std::string file = (dir / "report.qrp").string();
  report->SaveReportFile(file);
  // Both sides are rendered by the same function at the same resolution, so a difference between
  // the pictures can come only from what saving and loading did to the sheets.
  const TPreparedReport prepared = report->PrepareReport();
  const TPreparedReport reopened = LoadReportFile(file);
  ASSERT_EQ(reopened.Pages.size(), 8u);
  for (int sheet = 0; sheet < 8; ++sheet) {
    EXPECT_EQ(RenderReportPageImage(prepared, sheet, 30),
              RenderReportPageImage(reopened, sheet, 30))
        << sheet + 1;
  }
}

TEST(ElevationReports, SectionsDecideTheBandsAndRows) {
  TIrregularRecords records;
  // Just the second file loses its frequency domain part. Pages 0 and 1 thus show both sections
  // and pages 2 and 3 the time domain alone, which gives both cases in one report.
  records.in[1].DoFreqDomainAnalysisElevation = false;
  const std::unique_ptr<TElevationReportWindow> report =
      BuildElevationReport(records.Sources(false));
  EXPECT_EQ(report->PrepareReport().Pages.size(), 4u);
  // Pressure rows print for the second file only; the offset row closes up without them.
  EXPECT_FALSE(report->Label(0, "QRLabelPressureConv")->Enabled);
  EXPECT_TRUE(report->Label(2, "QRLabelPressureConv")->Enabled);
  // The hidden pressure part moves this row up by 176 - 159 = 17 pixels.
  EXPECT_EQ(report->Label(0, "QRLabelInputSkip")->Top, 159);
  EXPECT_EQ(report->Label(2, "QRLabelInputSkip")->Top, 176);
  // Without the frequency domain the time band takes the whole section.
  EXPECT_FALSE(report->Label(2, "QRLabelFreqDomainHm0Value")->Band()->Enabled);
  // The time band grows from 397 to 612, so it takes over 215 pixels when the frequency band is
  // off.
  EXPECT_EQ(report->Label(2, "QRLabelTimeDomainHmValue")->Band()->Height, 612);
  EXPECT_EQ(report->Label(0, "QRLabelTimeDomainHmValue")->Band()->Height, 397);
  // Subscripts follow the measured letter; headings are centred.
  TReportLabel* caption = report->Label(0, "QRLabelTimeDomainHm");
  TReportLabel* index = report->Label(0, "QRLabelTimeDomainHmIndex");
  // The expected position is measured with the caption's own font rather than written as a number,
  // so the check holds whichever font the machine substitutes.
  EXPECT_EQ(index->Left, 400 + GetTextWidth("Mean wave height H", caption->Font()));
  EXPECT_EQ(index->Top, 67);
  TReportLabel* heading = report->Label(0, "QRLabelInputParam");
  // Twice the left edge plus the width equals the band width for a centred label. One pixel is
  // allowed for integer halving: a label 101 wide on a band of 700 sits at 299, and 598 + 101 =
  // 699.
  EXPECT_LE(std::abs(heading->Left * 2 + heading->Width - heading->Band()->Width), 1);
  // A long data file path is shortened to fit its 198 pixels.
  TIrregularRecords longPath;
  longPath.in[0].FileName =
      "/data/flume/campaign_2026/long/folder/names/that/do/not/fit/the/label/run.dat";
  const auto shortened = BuildElevationReport(longPath.Sources(false));
  TReportLabel* path = shortened->Label(0, "QRLabelInputDataFileValue");
  EXPECT_LE(path->Width, 198);
  EXPECT_NE(path->Caption().find("..."), std::string::npos);
  // The text output reads the same, shortened caption.
  TempDir dir;
  shortened->SaveReportAsText((dir / "r.txt").string());
  EXPECT_NE(marelog::testing::ReadFileBytes(dir / "r.txt").find(path->Caption()),
            std::string::npos);
}

TEST(ElevationReports, RegularAndBichromaticSheets) {
  // Three channels and two channels make five possible pages, one more than the range below
  // prints.
  TTimeSeriesAnalysisResultsInputWaveElevationArray in = {ReportInput(3), ReportInput(2, 1)};
  in[0].DoTimeDomainAnalysisElevation = false;
  TTimeSeriesAnalysisRegularResultsOutputWaveElevationArray regular(2);
  TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray bichromatic(2);
  for (int f = 0; f < 2; ++f) {
    // Each result row has to be as long as the channel list of its input file, 3 and then 2.
    regular[f].resize(f == 0 ? 3 : 2);
    bichromatic[f].resize(f == 0 ? 3 : 2);
    for (auto& o : regular[f]) {
      o.Succesfull = true;
      o.WavePeriod = 2;
      o.H = 0.1;
      o.WaterDepth = 0.6;
      o.AmpFreqDomain = {0.05, 0.01};
      o.ErrorSpectrum.assign(512, 1e-6);
      // The 1000 points span exactly one cosine period, since j * 2 * pi / 1000 runs from 0 to
      // just under 2 * pi.
      for (int j = 0; j < 1000; ++j) o.EtaArray.push_back(0.05 * std::cos(j * 2 * M_PI / 1000));
    }
    for (auto& o : bichromatic[f]) {
      o.Succesfull = true;
      o.WavePeriod1 = 2;
      o.WavePeriod2 = 1.5;
      // The rows have different lengths on purpose: two amplitudes in the first two, one in the
      // last two.
      o.AmpFreqDomain = {{0.05, 0.01}, {0.04, 0.008}, {0.003}, {0.002}};
      o.SpecErrorFreqDomain.assign(256, 1e-7);
      o.Statistics.NumOfWaves = 80;
      for (int k = 0; k < 20000; ++k) o.EtaArray.push_back(0.05 * std::sin(k * 0.157));
    }
  }
  TElevationReportSources s;
  s.InputArray = &in;
  // Both result sets are attached once, and WaveType alone decides which of them the build prints.
  s.Regular = &regular;
  s.Bichromatic = &bichromatic;
  // Starting at index 1 skips the first channel of the first file. Report pages 0 and 1 are then
  // its channels 2 and 3, and pages 2 and 3 are the channels of the second file.
  s.StartPageIndex = 1;
  s.NoPages = 4;
  s.ProjectInfo = ReportProjectInfo(2);
  for (TElevationWaveType type : {TElevationWaveType::Regular, TElevationWaveType::Bichromatic}) {
    s.WaveType = type;
    const auto report = BuildElevationReport(s);
    const TPreparedReport prepared = report->PrepareReport();
    ASSERT_EQ(prepared.Pages.size(), 4u);
    // Page numbers count within the printed range, so the first page reads "1 of 4" although it
    // starts at index 1.
    EXPECT_EQ(report->Footers()[0].PageNoValue->Caption(), "1 of 4");
    EXPECT_EQ(report->Footers()[0].ProjectTitleValue->Caption(), "Harbour model 1");
    EXPECT_EQ(report->Footers()[3].ProjectTitleValue->Caption(), "Harbour model 2");
    EXPECT_EQ(report->Label(0, "QRLabelInputGauge1ChannelNumberValue")->Caption(), "2   -   WG2");
    TempDir dir;
    report->ExportPdf((dir / "r.pdf").string());
    KeepPdf((dir / "r.pdf").string(),
            type == TElevationWaveType::Regular ? "regular.pdf" : "bichromatic.pdf");
    EXPECT_GT(std::filesystem::file_size(dir / "r.pdf"), 1000u);
  }
  s.WaveType = TElevationWaveType::Bichromatic;
  const auto b = BuildElevationReport(s);
  EXPECT_EQ(b->Label(2, "QRLabelFreqDomainAmpIndex[5]")->Caption(), "m-n");
  EXPECT_EQ(b->Label(2, "QRLabelInputWaterDepthValue")->Caption(), "0.6");
  // A range beyond the results raises one clear error before any band is made.
  s.NoPages = 5;
  // Index 1 plus 5 pages would need a sixth page, but the two files have five channels in total.
  EXPECT_THROW(BuildElevationReport(s), EMarelogError);
}

TEST(ElevationReports, VerticalCaptionIsDrawn) {
  TReport report;
  TReportBand* band = report.AddBand(TBandType::SubDetail, 600);
  TReportImage* image = nullptr;
  // The function returns the length of the caption along the band and hands back the picture
  // through the last argument. The picture height has to agree, because the scans below use length
  // as their vertical extent.
  const int length =
      AddVerticalCaption(band, 25, 100, "Measured time series ", ReportFont("Arial", 12), &image);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Height, length);
  const QImage sheet = RenderReportPageImage(report.Prepare(), 0, 96);
  // The 10 mm page margin is 10 / 25.4 * 96, about 37.8 pixels at 96 dpi. The caption at 25, 100
  // on the band thus starts near 62.8, 137.8 on the sheet.
  const double x0 = 10 / 25.4 * 96 + 25, y0 = 10 / 25.4 * 96 + 100;
  int ink = 0;
  for (int y = static_cast<int>(y0); y < static_cast<int>(y0 + length); ++y) {
    for (int x = static_cast<int>(x0); x < static_cast<int>(x0 + image->Width); ++x) {
      // A pixel darker than mid grey counts as ink. Asking for more than 100 of them means that a
      // few stray dots do not pass for text.
      ink += qGray(sheet.pixel(x, y)) < 128 ? 1 : 0;
    }
  }
  EXPECT_GT(ink, 100);

  // In a PDF too.
  const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  // A plain return, not a skip, because the rendering half of the test has already been checked by
  // now.
  if (pdftoppm.isEmpty()) return;
  TempDir dir;
  const std::string pdf = (dir / "caption.pdf").string();
  ExportReportToPdf(report.Prepare(), pdf);
  QProcess ppm;
  // With -singlefile the picture is named caption.png, without a page number. The 96 dpi must
  // match the rendering above, since the same x0 and y0 are used to find the caption.
  ppm.start(pdftoppm, {"-r", "96", "-png", "-singlefile", QString::fromStdString(pdf),
                       QString::fromStdString((dir / "caption").string())});
  ASSERT_TRUE(ppm.waitForFinished(60000));
  const QImage page(QString::fromStdString((dir / "caption.png").string()));
  ASSERT_FALSE(page.isNull());
  int pdfInk = 0;
  for (int y = static_cast<int>(y0); y < static_cast<int>(y0 + length); ++y) {
    for (int x = static_cast<int>(x0); x < static_cast<int>(x0 + image->Width); ++x) {
      pdfInk += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    }
  }
  EXPECT_GT(pdfInk, 100);
}

TEST(ElevationReports, VerticalCaptionAfterAChart) {
  // The caption of the extra sheet stays visible next to the time series chart.
  TIrregularRecords records;
  const auto report = BuildElevationReport(records.Sources(true));
  const TPreparedReport r = report->PrepareReport();
  // Page 1 is the extra sheet of the first report page, the one numbered 1.b.
  const auto& els = r.Pages[1].Elements;
  // The chart and the caption may both be pictures, so the width tells them apart: the vertical
  // caption is a strip less than 30 wide.
  const auto caption = std::find_if(els.begin(), els.end(), [](const TReportElement& e) {
    return e.Kind == TReportElement::TKind::Picture && e.Rect.width() < 30;
  });
  ASSERT_NE(caption, els.end());
  const QImage sheet = RenderReportPageImage(r, 1, 96);
  int ink = 0;
  // The element rectangle is used directly as pixel coordinates, with no margin added, which
  // requires the sheet to be rendered at 96 dpi.
  for (int y = static_cast<int>(caption->Rect.top()); y < static_cast<int>(caption->Rect.bottom());
       ++y) {
    for (int x = static_cast<int>(caption->Rect.left());
         x < static_cast<int>(caption->Rect.right()); ++x) {
      ink += qGray(sheet.pixel(x, y)) < 128 ? 1 : 0;
    }
  }
  EXPECT_GT(ink, 100);
}
