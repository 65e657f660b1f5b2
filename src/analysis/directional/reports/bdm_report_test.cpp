/*
 * Tests the BDM report from its source data to the finished files, and the options dialog that
 * sets the report's range and footer texts. The layout tests build a report through Source and
 * BuildBDMReport, then compare label, band and chart positions with fixed pixel values. The PDF
 * test saves such a report and reads it back with the poppler command line tools, so it is skipped
 * where they are missing. The dialog tests call the handlers directly on a dialog that is never
 * shown, with OptionsFixture standing in for the owner and recording messages and report discards.
 */
#include "analysis/directional/reports/bdm_report.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <filesystem>

#include "analysis/directional/bdm_report_test_support.h"
#include "analysis/directional/bdm_report_text.h"
#include "analysis/directional/reports/bdm_report_options_dialog.h"
#include "testing/test_support.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

using bdm_report_test::TTwoFiles;

// Six files (three copies of the two), each with its own project texts.
struct TSixFiles : TTwoFiles {
  // The originals are copied first because inserting a vector's own range into itself is undefined
  // once it reallocates. Two rounds of two files on top of the first two give six, so odd file
  // numbers repeat file 1 and even ones repeat file 2.
  TSixFiles() {
    const auto in = In;
    const auto out = Out;
    for (int k = 0; k < 2; ++k) {
      In.insert(In.end(), in.begin(), in.end());
      Out.insert(Out.end(), out.begin(), out.end());
    }
    Info.Title = {"T1", "T2", "T3", "T4", "T5", "T6"};
    Info.DrawnBy = {"D1", "D2", "D3", "D4", "D5", "D6"};
    Info.Date = {"1. Dec 2026", "2. Dec 2026", "3. Dec 2026",
                 "4. Dec 2026", "5. Dec 2026", "6. Dec 2026"};
    // Only file 4 has a non-empty acquisition time, so it alone gets an "(Acq: ...)" suffix in the
    // footer test. The list is one short on purpose, to cover an index past its end.
    Info.DateAcq = {"", "", "", "04-12-2026 10:00", ""};  // file 6 has no element
    Info.Remarks = {"R1", "R2", "R3", "R4", "R5", "R6"};
  }
};

// The range is one-based and includes both ends: 1, 2 selects both files of TTwoFiles. The source
// points at the fixture's arrays instead of copying them, so t must outlive it.
TBDMReportSource Source(const TTwoFiles& t, int start, int end) {
  TBDMReportSource s;
  s.InputArray = &t.In;
  s.OutputArray = &t.Out;
  s.RangeStart = start;
  s.RangeEnd = end;
  s.ProjectInfo = t.Info;
  return s;
}

// Pins the layout in pixels. Page 1 is checked against tables of expected positions; page 2 then
// shows how rows move or switch off for a file with other settings. A deliberate layout change has
// to update these numbers.
TEST(BDMReportLayout, ItemGeometryOfOnePageAt96Dpi) {
  TTwoFiles t;
  auto rep = BuildBDMReport(Source(t, 1, 2));
  ASSERT_TRUE(rep);
  ASSERT_EQ(rep->PageItems.size(), 2u);
  EXPECT_EQ(rep->PageTitle->Caption(), "3D Wave Analysis (BDM)");
  EXPECT_EQ(rep->PageTitle->Left, 248);
  EXPECT_EQ(rep->PageTitle->Top, 8);
  EXPECT_EQ(rep->PageHeaderBand->Height, 39);
  const TBDMReportPageItems& p = rep->PageItems[0];
  EXPECT_EQ(p.InputBand->Height, 290);
  EXPECT_TRUE(p.InputBand->ForceNewPage);
  EXPECT_EQ(p.BDMBand->Height, 602);
  EXPECT_EQ(p.BDMBand->ParentBand, p.InputBand);
  EXPECT_EQ(rep->Footers()[0].Band->ParentBand, p.BDMBand);
  EXPECT_EQ(rep->Footers()[0].Band->Height, 113);
  struct Pos {
    const char* Name;
    int Left, Top;
    const char* Caption;  // null: not checked
  } table[] = {
      {"QRLabelInputGenerel", 30, 52, "General"},
      {"QRLabelInputDataFileValue", 195, 69, "/lab/basin/run07.dat"},
      {"QRLabelInputLengthScale", 30, 120, "Length scale (Prototype/Model):"},
      {"QRLabelInputGaugeCalibCoef", 170, 147, "Calib. fct."},
      {"QRLabelInputGauge[0]", 30, 164, "Gauge 1 (eta)"},
      {"QRLabelInputPosZValue[1]", 380, 181, "0.35"},
      {"QRLabelInputPosXValue[2]", 260, 198, "-1.25"},
      {"QRLabelInputSkip", 30, 225, "Skipped lines:"},
      {"QRLabelInputSkipValue", 160, 225, nullptr},
      {"QRLabelInputFreqLowerBound", 470, 69, "Freq. lower bound:"},
      {"QRLabelInputFreqUpperBoundValue", 630, 86, "1.250 Hz"},
      {"QRLabelInputCrossSpectralAnalysis", 470, 113, "Cross Spectral Analysis"},
      {"QRLabelInputTaperWidthValue", 630, 147, "10%"},
      {"QRLabelInputBDM", 470, 208, "BDM Analysis"},
      {"QRLabelInputBDMWeightValue", 630, 259, "Si * Sr"},
  };
  // The result columns start at 340, 540 and 635 and give way where a text needs more room
  // (ResultColumnsFitTheirLongestTexts): here the long spreading titles move the values right
  // and the columns left.
  const struct {
    // These labels get a range for Left because their columns depend on measured text widths,
    // which vary with the installed fonts. Top stays exact, since the rows do not move.
    const char* Name;
    int Top, MinLeft, MaxLeft;
    const char* Caption;
  } results[] = {
      {"QRLabelBDMOverallReflCoefValue", 52, 600, 660, "23.5%"},
      {"QRLabelBDMReflected", 77, 600, 660, "Reflected"},
      {"QRLabelBDMHm0", 94, 300, 340, "Sig. wave height H    (m):"},
      {"QRLabelBDMT02IncidentValue", 162, 500, 600, "1.2"},
      {"QRLabelBDMSpreadingL3ReflectedValue", 298, 600, 660, "30.00 (s = 2.25)"},
      {"QRLabelBDMSpreadingL1", 264, 300, 340,
       "Directional Spreading (\xCF\x83) - Level 1 (Deg.):"},
  };
  for (const auto& q : results) {
    const TReportLabel* l = p.Label(q.Name);
    EXPECT_EQ(l->Top, q.Top) << q.Name;
    EXPECT_GE(l->Left, q.MinLeft) << q.Name;
    EXPECT_LE(l->Left, q.MaxLeft) << q.Name;
    EXPECT_EQ(l->Caption(), q.Caption) << q.Name;
  }
  for (const Pos& q : table) {
    const TReportLabel* l = p.Label(q.Name);
    EXPECT_EQ(l->Left, q.Left) << q.Name;
    EXPECT_EQ(l->Top, q.Top) << q.Name;
    if (q.Caption) {
      EXPECT_EQ(l->Caption(), q.Caption) << q.Name;
    }
  }
  // Centred headings and the subscripts after their measured title text.
  const TReportLabel* param = p.Label("QRLabelInputParam");
  // A centred label satisfies 2 * Left + Width == band width. The tolerance of 1 covers integer
  // halving: a label 101 wide in a band of 700 gets Left 299, and 598 + 101 = 699.
  EXPECT_LE(std::abs(2 * param->Left + param->Width - p.InputBand->Width), 1);
  const TReportLabel* t02 = p.Label("QRLabelBDMT02Index");
  EXPECT_EQ(t02->Left, p.Label("QRLabelBDMT02")->Left +
                           GetTextWidth("Mean wave period T", p.Label("QRLabelBDMT02")->Font()));
  // The subscript is a label of its own, set 5 pixels below its row, whose value label is at 162.
  EXPECT_EQ(t02->Top, 167);
  EXPECT_EQ(p.Label("QRLabelBDMTPIndex")->Top, 117);
  EXPECT_EQ(p.Label("QRLabelBDMTPIndex")->Font().pixelSize(),
            ReportFont("Arial", 5, false, true).pixelSize());
  const struct {
    const TReportChart* Chart;
    int L, T, W, H;
  } charts[] = {{p.WaveRose, 20, 45, 277, 277},
                {p.Spectrum, 20, 330, 310, 280},
                {p.MainDirections, 350, 320, 310, 105},
                {p.Spreading, 350, 425, 310, 190}};
  for (const auto& c : charts) {
    EXPECT_EQ(c.Chart->Left, c.L);
    EXPECT_EQ(c.Chart->Top, c.T);
    EXPECT_EQ(c.Chart->Width, c.W);
    EXPECT_EQ(c.Chart->Height, c.H);
  }
  // Counts what each chart holds, so a curve that is dropped or added twice fails here even though
  // the chart's frame is right.
  EXPECT_EQ(p.WaveRose->Chart()->plottableCount(), 1);
  EXPECT_EQ(p.Spectrum->Chart()->graphCount(), 4);
  EXPECT_EQ(p.Spreading->Chart()->graphCount(), 6);

  // The second file: no band-pass, not ASCII, failed.
  const TBDMReportPageItems& q = rep->PageItems[1];
  EXPECT_EQ(q.Label("QRLabelInputFreqLowerBound")->Caption(), "No filtering done");
  // Without filtering the upper bound moves onto the row of the lower bound (69) and is disabled,
  // so the heading below moves up one 17 pixel row, from 113 to 96.
  EXPECT_EQ(q.Label("QRLabelInputFreqUpperBound")->Top, 69);
  EXPECT_FALSE(q.Label("QRLabelInputFreqUpperBound")->Enabled);
  EXPECT_FALSE(q.Label("QRLabelInputFreqUpperBoundValue")->Enabled);
  EXPECT_EQ(q.Label("QRLabelInputCrossSpectralAnalysis")->Top, 96);
  EXPECT_EQ(q.Label("QRLabelInputSkip")->Caption(), "Skipped data points:");
  // The row below the gauge table follows the gauge count as 174 + 17 * gauges: three gauges give
  // the 225 of the first page, one gives 191.
  EXPECT_EQ(q.Label("QRLabelInputSkip")->Top, 191);
  EXPECT_EQ(q.Label("QRLabelBDMHmoIncidentValue")->Caption(), "ERR");
  EXPECT_EQ(q.Label("QRLabelInputPosZValue[0]")->Caption(), "-");
}

// The input band keeps its 290 pixels up to six gauges and then grows by 17 per gauge. The two
// rules meet without a jump, as 188 + 17 * 6 = 290; seven gauges give 307. The counts 6 and 7 test
// both sides of that switch.
TEST(BDMReportLayout, LargeArraysGrowTheInputBandInsteadOfOverlappingItsEdge) {
  for (int gauges : {4, 6, 7, 12}) {
    TTwoFiles t;
    t.In[0].WaveGaugeSetup.clear();
    for (int g = 0; g < gauges; ++g)
      t.In[0].WaveGaugeSetup.push_back(bdm_report_test::Gauge(g + 2, 0, g, 0, 0, "1.0*X"));
    auto rep = BuildBDMReport(Source(t, 1, 1));
    const TBDMReportPageItems& p = rep->PageItems[0];
    EXPECT_EQ(p.InputBand->Height, gauges <= 6 ? 290 : 188 + 17 * gauges) << gauges;
    for (const auto& item : p.InputBand->Items())
      EXPECT_LE(item->Top + item->Height, p.InputBand->Height) << gauges;
    EXPECT_EQ(p.Label(BDMGaugeCaptionName("QRLabelInputGauge", gauges - 1))->Top,
              164 + 17 * (gauges - 1));
    EXPECT_EQ(p.Label("QRLabelInputSkip")->Top, 174 + 17 * gauges);
    // Nothing is lost: every gauge row and the BDM band are on the prepared sheets.
    const TPreparedReport prepared = rep->PrepareReport();
    // Header, input, BDM and footer bands add up to 39 + 290 + 602 + 113 = 1044 pixels with up to
    // six gauges and to 1061 with seven. From there on the report is expected to need a second
    // sheet.
    EXPECT_EQ(prepared.Pages.size(), gauges <= 6 ? 1u : 2u) << gauges;
  }
}

// Page numbers count within the chosen range while the project texts follow the file number: with
// range 3 to 5, file 3 is "1 of 3" but carries T3 and R3.
TEST(BDMReportLayout, FootersNumberThePagesOfTheRange) {
  TSixFiles t;
  auto rep = BuildBDMReport(Source(t, 3, 5));
  ASSERT_TRUE(rep);
  ASSERT_EQ(rep->Footers().size(), 3u);
  const char* dates[] = {"3. Dec 2026", "4. Dec 2026 (Acq: 04-12-2026 10:00)", "5. Dec 2026"};
  for (int k = 0; k < 3; ++k) {
    const TReportFooterBlock& f = rep->Footers()[static_cast<std::size_t>(k)];
    EXPECT_EQ(f.PageNoValue->Caption(), std::to_string(k + 1) + " of 3");
    EXPECT_EQ(f.ProjectTitleValue->Caption(), "T" + std::to_string(k + 3));
    EXPECT_EQ(f.RemarksValue->Caption(), "R" + std::to_string(k + 3));
    EXPECT_EQ(f.DateValue->Caption(), dates[k]);
  }
  EXPECT_EQ(rep->PageItems[0].Label("QRLabelInputDataFileValue")->Caption(),
            "/lab/basin/run07.dat");  // file 3 is a copy of the first
  // File 6 lies beyond the acquisition list: its date alone.
  auto last = BuildBDMReport(Source(t, 6, 6));
  EXPECT_EQ(last->Footers()[0].DateValue->Caption(), "6. Dec 2026");
  EXPECT_EQ(last->Footers()[0].PageNoValue->Caption(), "1 of 1");
  // A range start beyond the end (the list got shorter) builds nothing.
  EXPECT_EQ(BuildBDMReport(Source(t, 7, 9)), nullptr);
  // A reversed range yields a null report as well, so callers have to test the pointer before
  // using it.
  EXPECT_EQ(BuildBDMReport(Source(t, 4, 2)), nullptr);
  // The post-analysis runner's one page: empty footers, 1 of 1.
  auto single = BuildSingleFileBDMReport(t.In[1], t.Out[1], {});
  ASSERT_EQ(single->Footers().size(), 1u);
  EXPECT_EQ(single->Footers()[0].PageNoValue->Caption(), "1 of 1");
  EXPECT_EQ(single->Footers()[0].ProjectTitleValue->Caption(), "");
  EXPECT_EQ(single->Footers()[0].DateValue->Caption(), "");
}

// Runs a command line tool, waits up to 60 seconds and returns its standard output. The exit code
// is not passed on: a tool that cannot start simply gives an empty string, which then fails the
// caller's text checks.
QString RunTool(const char* program, const QStringList& args) {
  QProcess p;
  p.start(QStandardPaths::findExecutable(QString::fromLatin1(program)), args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Long spreading values ("16.30 (s = 23.50)") and the long spreading titles: no title runs into
// its value, no value into the next, and the reflected values end inside the band.
TEST(BDMReportLayout, ResultColumnsFitTheirLongestTexts) {
  // Only the level 3 spreading of file 1 is made long. The columns are shared by all result rows,
  // so the loops below check every row against the positions this one text forces.
  TTwoFiles t;
  t.Out[0].BDM_sigma_I3 = 16.3;
  t.Out[0].BDM_SI3 = 23.5;
  t.Out[0].BDM_sigma_R3 = 116.3;
  t.Out[0].BDM_SR3 = 23.5;
  auto rep = BuildBDMReport(Source(t, 1, 2));
  ASSERT_TRUE(rep);
  const TBDMReportPageItems& p = rep->PageItems[0];
  EXPECT_EQ(p.Label("QRLabelBDMSpreadingL3IncidentValue")->Caption(), "16.30 (s = 23.50)");
  for (const char* base :
       {"Hmo", "TP", "T_10", "T01", "T02", "SpektralWidth4", "SpektralWidth2", "MainDirL1",
        "MainDirL2", "MainDirL3", "SpreadingL1", "SpreadingL2", "SpreadingL3"}) {
    const TReportLabel* inc = p.Label(std::string("QRLabelBDM") + base + "IncidentValue");
    const TReportLabel* refl = p.Label(std::string("QRLabelBDM") + base + "ReflectedValue");
    // Each text is given 6 % more than its measured width plus an 8 pixel gap. A value 100 wide at
    // Left 500 therefore needs the next column at 614 or later.
    EXPECT_GE(refl->Left, inc->Left + inc->Width * 106 / 100 + 8) << base;
    EXPECT_LE(refl->Left + refl->Width * 106 / 100, p.BDMBand->Width) << base;
  }
  for (const char* title : {"QRLabelBDMSpreadingL1", "QRLabelBDMSpreadingL3", "QRLabelBDMHm0"}) {
    const TReportLabel* l = p.Label(title);
    EXPECT_LE(l->Left + l->Width * 106 / 100 + 8,
              p.Label("QRLabelBDMSpreadingL1IncidentValue")->Left)
        << title;
    // Making room must not push the titles into the wave rose, whose right edge is at 20 + 277 =
    // 297.
    EXPECT_GE(l->Left, p.WaveRose->Left + p.WaveRose->Width) << title;
  }
  // The subscripts follow their titles.
  EXPECT_EQ(p.Label("QRLabelBDMT02Index")->Left,
            p.Label("QRLabelBDMT02")->Left +
                GetTextWidth("Mean wave period T", p.Label("QRLabelBDMT02")->Font()));
  // The measured checks are complete at this point. What follows only renders a picture for a
  // person to look at, so a missing tool ends the test without marking it skipped.
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) return;
  marelog::testing::TempDir dir;
  const std::string pdf = (dir / "long.pdf").string();
  SaveBDMReportPdf(*rep, pdf);
  std::filesystem::create_directories("test-artefacts");
  RunTool("pdftoppm", {"-png", "-r", "110", "-f", "1", "-l", "1", QString::fromStdString(pdf),
                       "test-artefacts/bdm-report-long-values"});
}

TEST(BDMReportLayout, TwoFilePdfHasTwoPagesWithTheirTexts) {
  if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||
      QStandardPaths::findExecutable("pdftoppm").isEmpty())
    GTEST_SKIP() << "poppler-utils is not installed";
  TTwoFiles t;
  TDynamicVectorDataFileTestParameters none;
  auto rep = BuildBDMReport(Source(t, 1, 2));
  marelog::testing::TempDir dir;
  const std::string pdf = (dir / "bdm.pdf").string();
  SaveBDMReportPdf(*rep, pdf);
  EXPECT_EQ(rep->ExportImageCount(), 0);
  const QString info = RunTool("pdfinfo", {QString::fromStdString(pdf)});
  // The word boundary keeps a page count such as 20 from matching.
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\b"))) << info.toStdString();
  // The -f and -l options limit the output to one page, so a text printed on the wrong page is
  // noticed. The final "-" sends the text to standard output, where RunTool collects it.
  const QString page1 =
      RunTool("pdftotext", {"-f", "1", "-l", "1", QString::fromStdString(pdf), "-"});
  const QString page2 =
      RunTool("pdftotext", {"-f", "2", "-l", "2", QString::fromStdString(pdf), "-"});
  for (const char* text : {"3D Wave Analysis (BDM)", "Input Parameters", "run07.dat",
                           "100 Hz (Downsampled to 33.333 Hz)", "23.5%", "0.1234", "1 of 2", "Pier",
                           "Frequency [Hz]", "1.5Hz"})
    EXPECT_TRUE(page1.contains(QString::fromUtf8(text))) << text;
  for (const char* text : {"run08.kvx", "No filtering done", "ERR", "2 of 2", "Quay"})
    EXPECT_TRUE(page2.contains(QString::fromUtf8(text))) << text;
  // The label still exists on page 2 but is disabled there, and a disabled label must not be
  // printed.
  EXPECT_FALSE(page2.contains("Freq. upper bound"));
  // The first page as a picture, rendered in the test's own folder (another run of the tests may
  // render at the same time) and kept beside the test program for a person to look at.
  RunTool("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "2", QString::fromStdString(pdf),
                       QString::fromStdString((dir / "bdm-report").string())});
  // pdftoppm adds the page number to the given prefix, which turns "bdm-report" into
  // "bdm-report-1.png". A null image means that the tool wrote nothing readable.
  QImage shot(QString::fromStdString((dir / "bdm-report-1.png").string()));
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(shot.height(), shot.width());
  // The error code overloads do not throw on a file system error, so failing to keep the picture
  // does not fail the test.
  std::error_code kept;
  std::filesystem::create_directories("test-artefacts", kept);
  std::filesystem::copy_file(dir / "bdm-report-1.png", "test-artefacts/bdm-report-1.png",
                             std::filesystem::copy_options::overwrite_existing, kept);
  // The report file and the text of the same report.
  const std::string qrp = (dir / "bdm.qrp").string();
  SaveBDMReportFile(*rep, qrp);
  EXPECT_GT(std::filesystem::file_size(qrp), 0u);
  const std::string txt = (dir / "bdm.txt").string();
  SaveBDMReportText(*rep, txt, t.Info);
  // The failed second file must appear in the text output with its error line instead of being
  // left out.
  EXPECT_NE(marelog::testing::ReadFileBytes(txt).find("Error in calculation for this file"),
            std::string::npos);
}

// Plays the dialog's owner. Dialog is declared last, so it is destroyed before the Options it
// points to, and the prompt exists before the dialog can raise a message. The host's lambda
// captures this, so a fixture must not be copied or moved. ShowDetails stays empty, as no test
// here presses a Details button.
struct OptionsFixture {
  TRecordingPrompt Prompt;
  TBDMReportOptions Options;
  int Freed = 0;
  TFormQROptions3DWaveAnalysis Dialog;
  OptionsFixture(int files, std::vector<std::string> titles) {
    Options.NoDataFiles = files;
    Options.ProjectReportRangeStart = 1;
    Options.ProjectReportRangeEnd = files;
    Options.ProjectInfoTitle = titles;
    Options.ProjectInfoDrawnBy.assign(static_cast<std::size_t>(files), "AB");
    Options.ProjectInfoDate.assign(static_cast<std::size_t>(files), "1. Dec 2026");
    Options.ProjectInfoRemarks.assign(static_cast<std::size_t>(files), "");
    // The host has to be set before FormShow, which fills the edits from Options.
    Dialog.SetHost({&Options, [this] { ++Freed; }, {}});
    Dialog.FormShow();
  }
};

TEST(BDMReportOptions, SeeDetailsAndOkWritesTheCommonTextsAndFreesTheReport) {
  {
    OptionsFixture f(3, {"Pier", "Quay", "Pier"});
    EXPECT_EQ(f.Dialog.EditQROptionsProjectTitle->text(), "See Details");
    EXPECT_EQ(f.Dialog.EditQROptionsDrawnBy->text(), "AB");
    // isVisibleTo tells whether the button would show along with the dialog; isVisible would be
    // false here because the dialog itself is never opened.
    EXPECT_TRUE(f.Dialog.ButtonDetails101->isVisibleTo(&f.Dialog));
    f.Dialog.EditQROptionsRemarks->setText("calm sea");
    f.Dialog.ButtonOKClick();
    EXPECT_TRUE(f.Prompt.Messages.empty());
    // "See Details" only stands for differing texts. Left unedited, it must not overwrite the
    // per-file titles, whereas the edited remark goes to all three files.
    EXPECT_EQ(f.Options.ProjectInfoTitle, (TDynamicVectorString{"Pier", "Quay", "Pier"}));
    EXPECT_EQ(f.Options.ProjectInfoRemarks, (TDynamicVectorString(3, "calm sea")));
    EXPECT_EQ(f.Freed, 1);  // the built report would keep the old footers
    EXPECT_EQ(f.Dialog.result(), QDialog::Accepted);
  }
  {
    OptionsFixture f(3, {"Pier", "Pier", "Pier"});
    EXPECT_EQ(f.Dialog.EditQROptionsProjectTitle->text(), "Pier");
    f.Dialog.EditQROptionsProjectTitle->setText("Breakwater");
    f.Dialog.ButtonOKClick();
    EXPECT_EQ(f.Options.ProjectInfoTitle, (TDynamicVectorString(3, "Breakwater")));
  }
  {
    OptionsFixture f(1, {"Pier"});
    // With a single file there is nothing that could differ, so the button is hidden.
    EXPECT_FALSE(f.Dialog.ButtonDetails101->isVisibleTo(&f.Dialog));
  }
}

// Each case starts from the stored range 1 to 3. A refused range must give exactly one message,
// leave both stored ends alone and keep the built report. In the case 3 to 2 each number is valid
// by itself and only their order is wrong.
TEST(BDMReportOptions, TestRangeIsValidatedAgainstTheFileCount) {
  const struct {
    const char *Start, *End;
    const char* Message;  // empty: accepted
  } cases[] = {
      {"2", "3", ""},
      {"3", "2", "Invalid test range"},
      {"0", "2", "Must be greater than or equal to 1"},
      {"1", "4", "Must be lower than or equal to 3"},
      {"x", "2", "Must be an integer"},
  };
  for (const auto& c : cases) {
    OptionsFixture f(3, {"A", "B", "C"});
    // setText does not emit editingFinished, so the checks under test are those of the OK button.
    f.Dialog.EditTestRangeStart->setText(c.Start);
    f.Dialog.EditTestRangeEnd->setText(c.End);
    f.Dialog.ButtonOKClick();
    if (*c.Message == 0) {
      EXPECT_TRUE(f.Prompt.Messages.empty()) << c.Start << "-" << c.End;
      EXPECT_EQ(f.Options.ProjectReportRangeStart, 2);
      EXPECT_EQ(f.Options.ProjectReportRangeEnd, 3);
      continue;
    }
    ASSERT_EQ(f.Prompt.Messages.size(), 1u) << c.Start << "-" << c.End;
    EXPECT_NE(f.Prompt.Messages[0].find(c.Message), std::string::npos) << f.Prompt.Messages[0];
    EXPECT_EQ(f.Options.ProjectReportRangeStart, 1);
    EXPECT_EQ(f.Options.ProjectReportRangeEnd, 3);
    EXPECT_EQ(f.Freed, 0);
  }
  // With no files the range 1..0 cannot be confirmed.
  OptionsFixture empty(0, {});
  empty.Dialog.ButtonOKClick();
  ASSERT_FALSE(empty.Prompt.Messages.empty());
  EXPECT_NE(empty.Dialog.result(), QDialog::Accepted);
}

}  // namespace
