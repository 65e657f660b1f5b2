/*
 * Tests the report from layout to output: bands flow into sheets, and the prepared sheets are
 * exported to PDF, saved and reopened, rendered to images and shown in the preview window. Most
 * cases start from TwoPageReport, whose bands nearly fill two A4 sheets, and call Prepare() to get
 * the pages they check. Files go into temporary directories, and the PDF text check needs the
 * external pdftotext program. The preview cases also use the global Options hook, which has to be
 * empty when its test starts and is cleared again before it ends.
 */
#include "ui/report/report.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <filesystem>

#include "testing/planted_names.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "ui/report/report_helpers.h"
#include "ui/report/report_preview.h"

namespace {

using marelog::testing::kPlants;
using marelog::testing::PlantName;
using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::TPlant;
using marelog::testing::TPlantedName;

// Draws 5000 points of a sine over 0 to 49.99; a different freq gives each sheet a different
// curve.
void FillChart(TMarelogChart* chart, double freq) {
  TChartSeries* s = chart->AddSeries(TSeriesKind::Line, "eta");
  for (int i = 0; i < 5000; ++i) s->AddXY(i * 0.01, std::sin(i * 0.01 * freq));
  TMarelogChart::SetAxisTitle(chart->BottomAxis(), "Time [s]");
  chart->RescaleToSeries();
}

// A report of two sheets: a page header on both, then per sheet a detail band that begins a new
// sheet, with labels, a line, an image and a chart, and a footer block.
struct TwoPageReport {
  TReport report;
  TReportChart* chart1 = nullptr;
  TwoPageReport() {
    report.Title = "Test Report";
    TReportBand* header = report.AddBand(TBandType::PageHeader, 39);
    header->Color = QColor(50, 50, 50);
    TReportLabel* title = header->AddLabel(137, 8, "Time Series Analysis - Wave Elevations",
                                           ReportFont("Arial", 18, true));
    title->FontColor = Qt::white;
    for (int page = 0; page < 2; ++page) {
      TReportBand* input = report.AddBand(TBandType::SubDetail, 280);
      // Starts a sheet for each pass of the loop, so the loop count sets the number of sheets.
      input->ForceNewPage = true;
      input->AddLabel(10, 10, page == 0 ? "Input Parameters first" : "Second sheet parameters",
                      ReportFont("Arial", 12));
      input->AddLabel(10, 40, "Water depth", ReportFont("Arial", 8, false, true));
      // Each Child band names the band it follows: input, then freq, then footer, which keeps one
      // sheet's blocks in that order.
      TReportBand* freq = report.AddBand(TBandType::Child, 612, input);
      freq->AddShape(TShapeKind::HorLine, 0, 0, freq->Width, 4);
      TReportImage* image = freq->AddImage(20, 20, 84, 84);
      image->Picture = QImage(40, 40, QImage::Format_RGB32);
      image->Picture.fill(QColor(0, 0, 255));
      image->Stretch = true;
      TReportChart* chart = freq->AddChart(120, 20, 560, 400);
      FillChart(chart->Chart(), page + 1.0);
      // Keeps the first sheet's chart for the test that covers it with a picture; the report's
      // band still holds it.
      if (page == 0) chart1 = chart;
      TReportBand* footer = report.AddBand(TBandType::Child, 113, freq);
      footer->AddLabel(410, 95, "Page", ReportFont("Arial", 8, false, true));
      footer->AddLabel(482, 95, std::to_string(page + 1) + " of 2",
                       ReportFont("Arial", 8, false, true));
    }
    report.AddBand(TBandType::PageFooter, 1);
  }
};

// Returns the text of one PDF page: -f and -l name the same page, and "-" sends the text to
// standard output. A run that fails or exceeds 30 seconds can give an empty string, so a check
// that a text is absent means something only beside one that finds a text.
QString PdfPageText(const std::string& pdf, int page) {
  QProcess p;
  p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
          {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
           QString::fromStdString(pdf), QStringLiteral("-")});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(Report, BandsFlowIntoSheets) {
  TwoPageReport r;
  const TPreparedReport prepared = r.report.Prepare();
  ASSERT_EQ(prepared.Pages.size(), 2u);
  // 39 + 280 + 612 + 113 layout pixels fit in the printable height of an A4 sheet.
  EXPECT_GT(r.report.PrintableHeight(), 1044);
  // A4 less 10 mm on every side is 190 by 277 mm, which at 96 pixels per inch is 718.1 by 1046.9
  // layout pixels.
  EXPECT_LT(r.report.PrintableHeight(), 1047);
  EXPECT_EQ(r.report.PrintableWidth(), 718);

  TReport flow;
  TReportBand* a = flow.AddBand(TBandType::SubDetail, 600);
  a->AddLabel(0, 0, "A", ReportFont("Arial", 8));
  // B hangs on a disabled band to show two things at once: the chain goes on past that band, and
  // its 900 pixels take no room. Were they counted, B would land on a third sheet.
  TReportBand* off = flow.AddBand(TBandType::Child, 900, a);
  off->Enabled = false;  // skipped, but its child still prints
  TReportBand* b = flow.AddBand(TBandType::Child, 600, off);
  b->AddLabel(0, 0, "B", ReportFont("Arial", 8));
  const TPreparedReport f = flow.Prepare();
  // 600 + 600 = 1200 pixels exceed the printable height of less than 1047, so B starts the second
  // sheet.
  ASSERT_EQ(f.Pages.size(), 2u) << "a band that does not fit moves to the next sheet";
  // Returns a copy, so a sheet without any text can yield a default element instead of a dangling
  // reference.
  auto firstText = [](const TReportPage& p) {
    for (const auto& e : p.Elements)
      if (e.Kind == TReportElement::TKind::Text) return e;
    return TReportElement{};
  };
  EXPECT_EQ(firstText(f.Pages[1]).Text, "B");
  // B sits at the very top of its band, so its position is the 10 mm top margin, about 37.8 layout
  // pixels.
  EXPECT_NEAR(firstText(f.Pages[1]).Rect.top(), 10.0 / 25.4 * 96, 1e-9);

  TReport empty;
  EXPECT_EQ(empty.Prepare().Pages.size(), 1u) << "an empty report still prints one sheet";
}

TEST(Report, PdfHasTheTextsOnTheRightPages) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
    GTEST_SKIP() << "pdftotext is not installed";
  TempDir dir;
  TwoPageReport r;
  const std::string pdf = (dir / "report.pdf").string();
  ExportReportToPdf(r.report.Prepare(), pdf);
  const QString p1 = PdfPageText(pdf, 1), p2 = PdfPageText(pdf, 2);
  EXPECT_TRUE(p1.contains("Time Series Analysis - Wave Elevations"));
  EXPECT_TRUE(p1.contains("Input Parameters first"));
  EXPECT_TRUE(p1.contains("1 of 2"));
  EXPECT_TRUE(p1.contains("Time [s]")) << "the chart's axis title is text in the PDF:\n"
                                       << p1.toStdString();
  EXPECT_FALSE(p1.contains("Second sheet parameters"));
  EXPECT_TRUE(p2.contains("Time Series Analysis - Wave Elevations"));
  EXPECT_TRUE(p2.contains("Second sheet parameters"));
  EXPECT_TRUE(p2.contains("2 of 2"));
  EXPECT_FALSE(p2.contains("Input Parameters first"));
  // Text here would mean that the export added a third sheet.
  EXPECT_TRUE(PdfPageText(pdf, 3).trimmed().isEmpty());
}

// The PDF report makes its temporary file through the atomic writer: a link, a dangling link, a
// hard link or a FIFO planted where its temporary file used to be made (".<report>.part") is
// never opened (a planted link once turned a report into an overwrite of a thesis outside), and
// the report is written whole.
TEST(Report, NamesPlantedBesideThePdfAreNeverWrittenThrough) {
  TwoPageReport r;
  const TPreparedReport prepared = r.report.Prepare();
  for (const TPlant plant : kPlants) {
    SCOPED_TRACE(PlantName(plant));
    // A fresh directory for each plant, so nothing left by one round can affect the next.
    TempDir dir;
    std::filesystem::create_directory(dir / "data");
    const auto pdf = dir / "data" / "t08.dat.pdf";
    // The name has to be planted before the export runs, since the test is about what the export
    // does when it meets it.
    TPlantedName planted(plant, dir / "data" / ".t08.dat.pdf.part", dir / "outside");
    ExportReportToPdf(prepared, pdf.string());
    planted.ExpectUntouched();
    // symlink_status does not follow links, so a link left at the target fails here even if it
    // points to a regular file.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(pdf))) {
      ADD_FAILURE() << "the target is no regular file of its own";
      continue;  // a FIFO renamed onto it would block a read
    }
    const std::string bytes = ReadFileBytes(pdf);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    // The search starts 8 bytes before the end, which leaves up to 3 bytes for a line ending after
    // the 5-character marker. With fewer than 8 bytes the unsigned subtraction wraps to a huge
    // position, find returns npos and the check fails.
    EXPECT_NE(bytes.find("%%EOF", bytes.size() - 8), std::string::npos) << "a whole PDF";
    EXPECT_GT(bytes.size(), 1000u);
  }
}

TEST(Report, ReportFileReopensToTheSamePages) {
  TempDir dir;
  TwoPageReport r;
  const TPreparedReport prepared = r.report.Prepare();
  const std::string file = (dir / "report.qrp").string();
  SaveReportFile(prepared, file);
  const TPreparedReport reopened = LoadReportFile(file);
  ASSERT_EQ(reopened.Pages.size(), 2u);
  EXPECT_EQ(reopened.Title, "Test Report");
  for (int page = 0; page < 2; ++page) {
    const QImage a = RenderReportPageImage(prepared, page, 100);
    const QImage b = RenderReportPageImage(reopened, page, 100);
    // Compares the rendered pixels, so a lost font, colour, position or picture that shows on the
    // sheet is noticed.
    EXPECT_EQ(a, b) << "page " << page + 1;
  }
  // The sheet shows the blue image, the dark header band and the chart's line.
  const QImage img = RenderReportPageImage(reopened, 0, 96);
  // At 96 one image pixel is one layout pixel. The blue image begins at 37.8 + 20 = 57.8 across
  // and at 37.8 + 39 + 280 + 20 = 376.8 down, and is 84 wide and high, so (100, 400) lies inside
  // it.
  EXPECT_EQ(img.pixel(100, 400), qRgb(0, 0, 255));
  // Just inside the header band, which begins at 37.8 both ways, and well left of the title at
  // 137.
  EXPECT_EQ(img.pixel(45, 45), qRgb(50, 50, 50));
}

TEST(Report, BadReportFilesAreRefused) {
  TempDir dir;
  marelog::testing::WriteFileBytes(dir / "junk.qrp", "not a report at all");
  // The two error types tell a file that was read but is no report from one that could not be
  // opened.
  EXPECT_THROW(LoadReportFile((dir / "junk.qrp").string()), EFileFormatError);
  EXPECT_THROW(LoadReportFile((dir / "missing.qrp").string()), EFileIOError);
  TwoPageReport r;
  SaveReportFile(r.report.Prepare(), (dir / "good.qrp").string());
  const std::string bytes = marelog::testing::ReadFileBytes(dir / "good.qrp");
  // Cuts near the start, in the middle and one byte before the end; the last shows that even a
  // single missing byte is noticed.
  for (std::size_t cut : {std::size_t{12}, bytes.size() / 2, bytes.size() - 1}) {
    marelog::testing::WriteFileBytes(dir / "cut.qrp", bytes.substr(0, cut));
    EXPECT_THROW(LoadReportFile((dir / "cut.qrp").string()), EFileFormatError) << cut;
  }
}

TEST(ReportHelpers, ChartPictureCoversTheChart) {
  TwoPageReport r;
  // Prepares the report again on each call, so the count follows changes to the bands. Each
  // comparison adds 0 or 1.
  auto pictures = [&] {
    int n = 0;
    const TPreparedReport prepared = r.report.Prepare();
    for (const auto& e : prepared.Pages[0].Elements) n += e.Kind == TReportElement::TKind::Picture;
    return n;
  };
  // The chart is the one picture here; the blue image is an element of another kind.
  EXPECT_EQ(pictures(), 1);
  TReportImage* image = CopyQRChartToMetafileImage(*r.chart1);
  EXPECT_EQ(image->Left, r.chart1->Left);
  EXPECT_EQ(image->Width, r.chart1->Width);
  EXPECT_EQ(image->Band(), r.chart1->Band());
  // A count of 2 would mean that the chart is still drawn under its picture.
  EXPECT_EQ(pictures(), 1) << "the picture stands in for the chart";
  // The image pointer must not be used after this call. The count then stays 1 because the chart
  // is drawn again; 0 would mean that it was still treated as covered.
  image->Band()->FreeItem(image);
  EXPECT_EQ(pictures(), 1);
}

TEST(ReportHelpers, LabelsPathsAndLogo) {
  TReport report;
  TReportBand* band = report.AddBand(TBandType::SubDetail, 100);
  TReportLabel* label = band->AddLabel(0, 0, "", ReportFont("Arial", 8, false, true));
  label->SetCaption("Hm0");
  EXPECT_EQ(label->Width, GetTextWidth("Hm0", label->Font()));
  EXPECT_GT(label->Width, 5);
  const std::string path = "C:\\Data\\Tests\\Run1\\wave.dat";
  SetPathCaptionToFit(path, 1000, *label);
  EXPECT_EQ(label->Caption(), path);
  // The limit is the exact width of the expected text, so this also shows that a caption just as
  // wide as the limit is accepted.
  const int target = GetTextWidth("C:\\...\\wave.dat", label->Font());
  SetPathCaptionToFit(path, target, *label);
  EXPECT_EQ(label->Caption(), "C:\\...\\wave.dat");
  EXPECT_LE(label->Width, target);

  TempDir dir;
  QImage logo(16, 8, QImage::Format_RGB32);
  logo.fill(QColor(10, 200, 30));
  // Writes BMP content under another extension, which works because the format is passed
  // explicitly.
  ASSERT_TRUE(logo.save(QString::fromStdString((dir / "DefLogo.str").string()), "BMP"));
  TReportImage* image = band->AddImage(48, 15, 84, 84);
  // Logo number 1 is looked up in the user directory, which does not exist yet, so the file cannot
  // be opened.
  LoadReportLogo(*image, 1, dir.path().string(), (dir / "nouser").string());
  EXPECT_TRUE(image->Picture.isNull()) << "a missing user logo leaves the image empty";
  // Number 0 takes DefLogo.str from the program directory. It also gives the image a picture that
  // the garbage file below must not replace.
  LoadReportLogo(*image, 0, dir.path().string(), (dir / "nouser").string());
  ASSERT_FALSE(image->Picture.isNull());
  EXPECT_EQ(image->Picture.size(), QSize(16, 8));
  std::filesystem::create_directory(dir / "nouser");
  marelog::testing::WriteFileBytes(dir / "nouser" / "UserLogo.str", "garbage");
  // This time the file opens but cannot be decoded, which is a different way to fail than the
  // missing file above.
  LoadReportLogo(*image, 1, dir.path().string(), (dir / "nouser").string());
  EXPECT_EQ(image->Picture.size(), QSize(16, 8)) << "an unreadable logo keeps the old picture";

  // The default logo installed beside the program is one the reader takes.
  const auto shipped = marelog::testing::TestDataDir() / ".." / "src" / "app" / "DefLogo.bmp";
  std::filesystem::create_directory(dir / "program");
  // The loader looks for the .str name, so the bitmap is copied under it.
  std::filesystem::copy_file(shipped, dir / "program" / "DefLogo.str");
  TReportImage* installed = band->AddImage(48, 15, 84, 84);
  LoadReportLogo(*installed, 0, (dir / "program").string(), (dir / "nouser").string());
  EXPECT_EQ(installed->Picture.size(), QSize(160, 48));

  // Linux paths are shortened at '/'.
  const std::string linuxPath = "/home/lab/Tests/Run1/wave.dat";
  // The leading '/' is kept as the root, as "C:\" is in the Windows path.
  SetPathCaptionToFit(linuxPath, GetTextWidth("/.../wave.dat", label->Font()), *label);
  EXPECT_EQ(label->Caption(), "/.../wave.dat");
}

TEST(ReportPreview, PagesZoomAndSave) {
  TempDir dir;
  TwoPageReport r;
  TFormReportPreview preview(r.report.Prepare());
  preview.show();
  EXPECT_EQ(preview.PageCount(), 2);
  EXPECT_EQ(preview.CurrentPage(), 1);
  EXPECT_FALSE(preview.ActionPrevious->isEnabled());
  preview.ShowPage(2);
  EXPECT_EQ(preview.CurrentPage(), 2);
  EXPECT_FALSE(preview.ActionNext->isEnabled());
  EXPECT_TRUE(preview.LabelPage->text().contains("Page 2 of 2"));
  // Past the last page, so the request is clamped to 2.
  preview.ShowPage(7);
  EXPECT_EQ(preview.CurrentPage(), 2);
  const double before = preview.ZoomFactor();
  preview.ZoomIn();
  EXPECT_GT(preview.ZoomFactor(), before);

  const std::string file = (dir / "saved.qrp").string();
  // The name does not end in .pdf, so this writes a report file, which OpenReportFile can read
  // back.
  preview.SaveTo(file);
  auto reopened = TFormReportPreview::OpenReportFile(file);
  EXPECT_EQ(reopened->PageCount(), 2);
  preview.SaveTo((dir / "saved.pdf").string());
  QFile pdf(QString::fromStdString((dir / "saved.pdf").string()));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(4) == "%PDF");
}

// Save in the preview offers both formats; the format picked decides a name typed without an
// extension. The program's Options dialog is one click away when the program installs it.
TEST(ReportPreview, SaveTakesTheChosenFormatAndOptionsAreReachable) {
  TempDir dir;
  TwoPageReport r;
  {
    // Built before the hook is set, because the constructor decides whether the action exists.
    TFormReportPreview plain(r.report.Prepare());
    EXPECT_EQ(plain.ActionOptions, nullptr);  // no Options dialog installed
  }
  int optionsOpened = 0;
  ReportPreviewOptionsDialog() = [&](QWidget*) {
    ++optionsOpened;
    return true;
  };
  TFormReportPreview preview(r.report.Prepare());
  QString offered;
  // Each case gives the typed name, the filter picked, the file expected and its first bytes.
  // "plain" gains .pdf and "pack" gains .qrp from the filter, while "named.pdf" stays a PDF
  // although the report filter is picked. A null magic means the file is checked by opening it as
  // a report.
  const struct {
    const char* name;
    int pick;  // index into the offered list: 0 report file, 1 PDF
    const char* written;
    const char* magic;
  } cases[] = {{"plain", 1, "plain.pdf", "%PDF"},
               {"pack", 0, "pack.qrp", nullptr},
               {"named.pdf", 0, "named.pdf", "%PDF"}};
  for (const auto& k : cases) {
    preview.ChooseSaveName = [&](const QString& filters, QString& selected) {
      offered = filters;
      // Stands in for the user's pick: ";;" separates the filters, and the text must equal one of
      // them exactly because SaveWithDialog compares it with its PDF filter.
      selected = filters.split(";;").at(k.pick);
      return QString::fromStdString((dir / k.name).string());
    };
    preview.ActionSave->trigger();
    QFile f(QString::fromStdString((dir / k.written).string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << k.written;
    if (k.magic) {
      EXPECT_TRUE(f.read(4) == k.magic) << k.written;
    } else {
      EXPECT_EQ(TFormReportPreview::OpenReportFile(f.fileName().toStdString())->PageCount(), 2);
    }
  }
  EXPECT_TRUE(offered.startsWith("Report file (*.qrp)")) << offered.toStdString();
  EXPECT_TRUE(offered.contains("PDF file (*.pdf)"));
  ASSERT_NE(preview.ActionOptions, nullptr);
  preview.ActionOptions->trigger();
  EXPECT_EQ(optionsOpened, 1);
  // The hook is static and its lambda refers to the local optionsOpened, so it must be cleared
  // before this test returns.
  ReportPreviewOptionsDialog() = nullptr;
  preview.ActionOptions->trigger();  // the program's dialog gone: nothing happens
  EXPECT_EQ(optionsOpened, 1);
}

}  // namespace
