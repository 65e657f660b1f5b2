/*
 * Checks the report menu at two levels: the page range and the choice of kind on bare models, and
 * the commands on a real window. The window tests trigger the menu actions and replace the dialog
 * hooks by lambdas, so no dialog waits for a user. BuildCount shows whether a command reused the
 * report or built a new one. Steps within a window test build on each other: counts add up and an
 * assigned hook stays in place until the next one replaces it.
 */
#include "analysis/timeseries/forms/form_timeseries_reports.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPrinter>
#include <QSplitter>
#include <filesystem>

#include "analysis/timeseries/forms/form_qr_options_timeseries.h"
#include "analysis/timeseries/forms/form_timeseries_tables_test_support.h"
#include "presentation/main_window_values.h"
#include "ui/report/pdf_check_test_support.h"
#include "ui/report/report_frame.h"
#include "ui/report/report_preview.h"

namespace {

using timeseries_window_test::TWindowFixture;
using K = TTimeSeriesReportKind;

// A model of `files` files whose output arrays of every kind hold `channels` records a file.
TTimeSeriesRunModel ModelOf(int files, int channels, int start, int end) {
  // The range is stored as given, without any check, so a case can hold a start or an end outside
  // the file list.
  TTimeSeriesRunModel m;
  m.Inputs.NoDataFiles = files;
  for (int f = 0; f < files; ++f) m.Inputs.Files.push_back("/lab/run" + std::to_string(f));
  auto& R = m.Results;
  R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray.resize(files);
  R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray.resize(files);
  R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray.resize(files);
  R.TimeSeriesAnalysisResultsOutputForceArray.resize(files);
  R.TimeSeriesAnalysisResultsOutputRunUpDownArray.resize(files);
  R.TimeSeriesAnalysisResultsOutputForceMomentArray.resize(files);
  // The force and moment array gets no records per file, because that kind counts one entry per
  // file without looking at it.
  for (int f = 0; f < files; ++f) {
    R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[f].resize(channels);
    R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray[f].resize(channels);
    R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray[f].resize(channels);
    R.TimeSeriesAnalysisResultsOutputForceArray[f].resize(channels);
    R.TimeSeriesAnalysisResultsOutputRunUpDownArray[f].resize(channels);
  }
  m.Inputs.ProjectReportRangeStart = start;
  m.Inputs.ProjectReportRangeEnd = end;
  return m;
}

TEST(TimeSeriesReportRange, TestRangeAsReportEntries) {
  struct TCase {
    int Files, Channels, Start, End;
    K Kind;
    int StartPageIndex, NoPages;
  };
  // In the first row the two files before file 3 hold 2 x 2 = 4 entries, the start index, and
  // files 3 to 5 hold 6 pages. With three channels the same range gives 6 and 9. When the start
  // lies beyond the last file, the index stops at the total number of entries, 8 for four files of
  // two.
  const TCase cases[] = {
      {10, 2, 3, 5, K::Irregular, 4, 6},
      {10, 2, 3, 5, K::ForceMoment, 2, 3},
      {10, 2, 3, 5, K::Force, 4, 6},
      {10, 3, 3, 5, K::RunUp, 6, 9},
      {10, 1, 3, 5, K::Bichromatic, 2, 3},
      // The end beyond the last file is cut to it.
      {10, 2, 9, 20, K::Regular, 16, 4},
      {10, 2, 9, 20, K::ForceMoment, 8, 2},
      // A start left behind by a shorter file list: no pages, never a negative count.
      {4, 2, 7, 10, K::Irregular, 8, 0},
      {4, 2, 7, 10, K::ForceMoment, 4, 0},
      {4, 2, 5, 5, K::ForceMoment, 4, 0},
      // A start before the first file counts from the first; an end before the start is empty.
      {4, 2, 0, 2, K::Irregular, 0, 4},
      {4, 2, 3, 2, K::ForceMoment, 2, 0},
      {0, 2, 1, 0, K::Irregular, 0, 0},
  };
  for (const TCase& c : cases) {
    // Names the row in a failure message, since all rows share the same two expectations.
    SCOPED_TRACE(std::to_string(c.Files) + " files, " + std::to_string(c.Start) + ".." +
                 std::to_string(c.End) + ", kind " + std::to_string(static_cast<int>(c.Kind)));
    const TReportPageRange r =
        GetReportPageRange(ModelOf(c.Files, c.Channels, c.Start, c.End), c.Kind);
    EXPECT_EQ(r.StartPageIndex, c.StartPageIndex);
    EXPECT_EQ(r.NoPages, c.NoPages);
  }
  // A file whose output array is shorter (a file without results) counts its own records.
  TTimeSeriesRunModel m = ModelOf(3, 2, 2, 3);
  // The second file drops to one record and the third loses its array element, which exercises the
  // bounds check in CountAt. Range 2 to 3 then starts after the two entries of file 1 and has 1 +
  // 0 = 1 page.
  m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[1].resize(1);
  m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray.pop_back();
  EXPECT_EQ(ReportEntriesPerFile(m, K::Irregular), (std::vector<int>{2, 1, 0}));
  const TReportPageRange r = GetReportPageRange(m, K::Irregular);
  EXPECT_EQ(r.StartPageIndex, 2);
  EXPECT_EQ(r.NoPages, 1);
}

TEST(TimeSeriesReportRange, ReportKindByDataTypeAndWaveType) {
  struct TCase {
    int DataType, WaveType;
    K Kind;
  };
  // Data types 0 and 1 follow the wave type. The rows for 2, 3 and 4 carry differing wave types to
  // show that these have no influence there.
  const TCase cases[] = {{0, 0, K::Irregular},   {0, 1, K::Regular},     {0, 2, K::Bichromatic},
                         {1, 0, K::Irregular},   {1, 2, K::Bichromatic}, {2, 1, K::Force},
                         {3, 2, K::ForceMoment}, {4, 0, K::RunUp}};
  for (const TCase& c : cases)
    EXPECT_EQ(ReportKindOf(c.DataType, c.WaveType), c.Kind) << c.DataType << " " << c.WaveType;
}

class TimeSeriesReportsWindow : public ::testing::Test {
 protected:
  TWindowFixture W;
  TFormTimeSeriesMain& F() { return *W.Form; }
  TTimeSeriesReports& R() { return *W.Form->Reports; }
  std::vector<QAction*> Outputs() {
    return {R().MainMenuPreviewReport, R().MainMenuPrintReport, R().MainMenuSaveReport,
            R().MainMenuSaveReportAsPDF, R().MainMenuSaveReportAsText};
  }
  // True only when all five actions have the given state. A mixture gives false for either
  // argument, so OutputsEnabled(false) is not the opposite of OutputsEnabled(true).
  bool OutputsEnabled(bool enabled) {
    for (QAction* a : Outputs())
      if (a->isEnabled() != enabled) return false;
    return true;
  }
  // The Report Options dialog answered with the range typed in and OK.
  void SetRangeByDialog(const char* start, const char* end) {
    // The hook stays installed after this method returns and captures the bare pointers, so the
    // arguments have to outlive it; string literals do.
    F().ExecDialog = [start, end](QDialog* d) {
      auto* o = static_cast<TFormQROptionsTimeSeries*>(d);
      o->EditTestRangeStart->setText(start);
      o->EditTestRangeEnd->setText(end);
      o->ButtonOKClick();
    };
    // The trigger runs the slot directly, so the new range is in the model when this call returns.
    R().MainMenuReportOptions->trigger();
  }
};

TEST_F(TimeSeriesReportsWindow, ElevationReportBuiltOnceForPreviewPrintPdfTextAndReportFile) {
  // Pins the order and the texts of the menu, with "-" standing for a separator.
  std::vector<std::string> items;
  for (QAction* a : R().Report1->actions())
    items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"&Preview Report", "P&rint Report...", "-", "&Save",
                                             "Save &As PDF", "Save As Text", "-", "&Options..."}));
  EXPECT_TRUE(R().MainMenuSaveReport->shortcut().isEmpty()) << "Ctrl+S is the project's Save";
  // Before a run there is nothing to put out, yet the options can already be edited.
  EXPECT_TRUE(OutputsEnabled(false));
  EXPECT_TRUE(R().MainMenuReportOptions->isEnabled());

  ASSERT_TRUE(W.Run(5)) << (W.Prompt.Messages.empty() ? "" : W.Prompt.Messages.back());
  EXPECT_TRUE(OutputsEnabled(true));
  SetRangeByDialog("3", "5");
  EXPECT_EQ(F().Model.Inputs.ProjectReportRangeStart, 3);
  EXPECT_EQ(F().Model.Inputs.ProjectReportRangeEnd, 5);

  // The report's title lines are the main window's.
  MainWindowValues().ReportHeaders = [] {
    return std::pair<std::string, std::string>{"Coastal Model Hall", "Basin Group 2"};
  };
  // MainWindowValues is shared beyond this test, so the function is taken out again by a
  // destructor, which also runs when an ASSERT or the skip below leaves the test early.
  struct TResetHeaders {
    ~TResetHeaders() { MainWindowValues().ReportHeaders = nullptr; }
  } resetHeaders;

  // Preview: files 3 to 5 with two channels each are six pages.
  R().MainMenuPreviewReport->trigger();
  ASSERT_NE(R().Preview(), nullptr) << (W.Prompt.Messages.empty() ? "" : W.Prompt.Messages.back());
  EXPECT_EQ(R().Preview()->PageCount(), 6);
  EXPECT_EQ(R().BuildCount(), 1);
  EXPECT_TRUE(F().ReportDone);
  EXPECT_EQ(F().ReportDoneIndex, 0);
  // The range limits the pages of the report, not the results: all five files keep their output.
  EXPECT_EQ(F().Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray.size(),
            5u);
  R().Preview()->close();

  // Print (the printer dialog confirmed, the printer writing PDF), then PDF, text and report file:
  // the same built report.
  const std::string printed = (W.Dir / "printed.pdf").string();
  int prints = 0;
  // Renders to a PDF file instead of a printer, so the printed pages can be checked at the end. It
  // captures locals by reference and may only be called while this test body runs.
  R().PrintReport = [&](const TReportFrame& r) {
    ++prints;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(printed));
    r.PrintTo(printer);
    return true;
  };
  R().MainMenuPrintReport->trigger();
  EXPECT_EQ(prints, 1);

  std::vector<TSaveDialogRequest> asked;
  std::string answer;
  // Reads answer by reference at the time of the call, so setting answer before each trigger
  // chooses the next file. The requests are collected in the order of the commands: PDF, text,
  // report file.
  R().ChooseSaveFile = [&](const TSaveDialogRequest& r) {
    asked.push_back(r);
    return answer;
  };
  answer = (W.Dir / "report.pdf").string();
  R().MainMenuSaveReportAsPDF->trigger();
  answer = (W.Dir / "report.txt").string();
  R().MainMenuSaveReportAsText->trigger();
  // A folder of its own for the report file keeps the two remembered folders apart: the reports
  // folder must become this one, while the table folder stays the one of the text file.
  std::filesystem::create_directories(W.Dir / "reports");
  answer = (W.Dir / "reports" / "report.QRP").string();
  R().MainMenuSaveReport->trigger();
  // Preview, print, PDF, text and report file have all run by now on a single build.
  EXPECT_EQ(R().BuildCount(), 1);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].Filter, "PDF|*.PDF|All Files|*.*");
  EXPECT_EQ(asked[0].Folder, "") << "the PDF dialog opens in no preset folder";
  EXPECT_EQ(asked[0].DefaultExt, "pdf");
  EXPECT_EQ(asked[1].Filter, "Text Document|*.txt|All Files|*.*");
  EXPECT_EQ(asked[2].Filter, "Quick Report|*.QRP|All Files|*.*");
  EXPECT_EQ(R().DefaultReportsDir, (W.Dir / "reports").string() + "/");
  EXPECT_EQ(F().ResultTables->DefaultTableDir, W.Dir.path().string() + "/");
  EXPECT_GT(std::filesystem::file_size(W.Dir / "report.txt"), 0u);
  // answer still holds the path of the report file, so this reads back what was just saved and
  // expects the same six pages.
  EXPECT_EQ(TFormReportPreview::OpenReportFile(answer)->PageCount(), 6);

  const TPdfCheck pdf = CheckPdf((W.Dir / "report.pdf").string(), "timeseries-window-elevation");
  // The skip leaves the test here, which is why the checks that need no PDF tools stand before it.
  if (!pdf.ToolsPresent) GTEST_SKIP() << "poppler-utils are not installed";
  EXPECT_EQ(pdf.PngPages, 6);
  ASSERT_EQ(pdf.PageTexts.size(), 6u);
  for (int p = 0; p < 6; ++p) {
    SCOPED_TRACE(p);
    const std::string& text = pdf.PageTexts[static_cast<std::size_t>(p)];
    EXPECT_NE(text.find(std::to_string(p + 1) + " of 6"), std::string::npos) << text;
    // Two channels per file put two pages on each: p = 0 and 1 show sea3.dat, 2 and 3 sea4.dat, 4
    // and 5 sea5.dat.
    EXPECT_NE(text.find("sea" + std::to_string(3 + p / 2) + ".dat"), std::string::npos) << text;
    EXPECT_NE(text.find("Frequency Domain Analysis"), std::string::npos);
    EXPECT_NE(text.find("Coastal Model Hall"), std::string::npos) << text;
    EXPECT_NE(text.find("Basin Group 2"), std::string::npos) << text;
  }
  const TPdfCheck print = CheckPdf(printed, "timeseries-window-printed");
  EXPECT_EQ(print.PngPages, 6);
}

TEST_F(TimeSeriesReportsWindow, OptionEditsInputChangesAndRangesFreeOrRefuseTheReport) {
  ASSERT_TRUE(W.Run(2));
  // Shown: the builds go through the "Preparing Report" progress window.
  F().show();
  QApplication::processEvents();
  const std::string pdf = (W.Dir / "r.pdf").string();
  R().ChooseSaveFile = [&](const TSaveDialogRequest&) { return pdf; };
  R().MainMenuSaveReportAsPDF->trigger();
  ASSERT_NE(R().Report(), nullptr);
  // Two files with two channels each give four pages.
  EXPECT_EQ(R().Report()->NoPages(), 4);
  // The cursor and the enabled state show that the busy state ended with the build.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(F().isEnabled());

  // Opening the options dialog and closing it without OK keeps the report; OK frees it.
  F().ExecDialog = [](QDialog*) {};
  // The replaced hook sets no result, so the Rejected set before the call stands and the report is
  // kept.
  R().MainMenuReportOptions->trigger();
  EXPECT_NE(R().Report(), nullptr);
  F().ExecDialog = [](QDialog* d) {
    auto* o = static_cast<TFormQROptionsTimeSeries*>(d);
    o->EditQROptionsProjectTitle->setText("Breakwater, test series B");
    o->ButtonOKClick();
  };
  R().MainMenuReportOptions->trigger();
  EXPECT_EQ(R().Report(), nullptr);
  EXPECT_FALSE(F().ReportDone);
  EXPECT_EQ(F().ReportDoneIndex, -1);
  R().MainMenuSaveReportAsPDF->trigger();
  // The first build was dropped by OK in the options, so this save needed a second one.
  EXPECT_EQ(R().BuildCount(), 2);
  // Editing a test range field frees the report at once, whatever the dialog ends with.
  F().ExecDialog = [](QDialog* d) {
    // OK is never clicked here; the change of the field alone calls the FreeReport function that
    // the options command installed before opening the dialog.
    static_cast<TFormQROptionsTimeSeries*>(d)->EditTestRangeEnd->setText("1");
  };
  R().MainMenuReportOptions->trigger();
  EXPECT_EQ(R().Report(), nullptr);

  // Save As Text with a cancelled dialog builds the report and writes nothing.
  int textDialogs = 0;
  R().ChooseSaveFile = [&](const TSaveDialogRequest&) {
    ++textDialogs;
    return std::string();
  };
  R().MainMenuSaveReportAsText->trigger();
  EXPECT_EQ(textDialogs, 1);
  EXPECT_NE(R().Report(), nullptr);
  // The text command builds before it asks for a name, so the count rises although the dialog was
  // cancelled.
  EXPECT_EQ(R().BuildCount(), 3);

  // A range left behind by a shorter file list gives a message, no report.
  R().ReleaseReport();
  // The range is written past the dialog, which frees nothing by itself. The release above is
  // needed, because MakeReport would otherwise hand out the built report without looking at the
  // range.
  F().Model.Inputs.ProjectReportRangeStart = 7;
  F().Model.Inputs.ProjectReportRangeEnd = 9;
  W.Prompt.Messages.clear();
  R().MainMenuPreviewReport->trigger();
  EXPECT_EQ(W.Prompt.Messages, std::vector<std::string>{kNoFilesInReportRange});
  EXPECT_EQ(R().Report(), nullptr);
  // No preview was opened earlier in this test, and the refused command must not create one.
  EXPECT_EQ(R().Preview(), nullptr);

  // A report that fails to build leaves the window usable and nothing built.
  F().Model.Inputs.ProjectReportRangeStart = 1;
  // The range is valid again, so the failure comes from the build itself, provoked by the emptied
  // title list below, and not from the range check.
  F().Model.Inputs.ProjectReportRangeEnd = 2;
  F().Model.Inputs.ProjectInfoTitle.clear();
  W.Prompt.Messages.clear();
  R().MainMenuPrintReport->trigger();
  // Exactly one message: the exception is reported in MakeReport, and the print command adds none
  // of its own.
  EXPECT_EQ(W.Prompt.Messages.size(), 1u);
  EXPECT_EQ(R().Report(), nullptr);
  EXPECT_FALSE(F().ReportDone);
  EXPECT_TRUE(F().window()->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // Any input change disables the outputs and frees a built report.
  F().Model.Inputs.ProjectInfoTitle.assign(2, "");
  // The hook still returned an empty name from the cancelled text dialog, which would stop the PDF
  // command before any build.
  R().ChooseSaveFile = [&](const TSaveDialogRequest&) { return pdf; };
  R().MainMenuSaveReportAsPDF->trigger();
  // A report must exist before the edit, or finding none afterwards would prove nothing.
  ASSERT_NE(R().Report(), nullptr);
  F().EditChange();
  EXPECT_EQ(R().Report(), nullptr);
  EXPECT_TRUE(OutputsEnabled(false));
}

TEST_F(TimeSeriesReportsWindow, ResizeSplitsTheOutputAreaByDataType) {
  ASSERT_TRUE(W.Run(1));
  F().resize(1100, 800);
  F().show();
  QApplication::processEvents();
  auto* splitter = qobject_cast<QSplitter*>(F().GroupBoxOutputFreqDomainAnalysis->parentWidget());
  ASSERT_NE(splitter, nullptr);
  // Both elevation domains: an even split, whatever the splitter was moved to.
  splitter->setSizes({100, 500});
  // The height has to differ from the 800 set before, since only a real change of size sends the
  // resize event that evens out the 100 to 500 split.
  F().resize(1100, 760);
  QApplication::processEvents();
  QList<int> s = splitter->sizes();
  // An odd total cannot be halved exactly, so one pixel of difference is allowed.
  EXPECT_LE(std::abs(s[0] - s[1]), 1) << s[0] << " " << s[1];
  // Forces: the frequency group gets no height.
  F().ComboBoxDataTypeToAnalyse->setCurrentIndex(2);
  // A hidden splitter child has size 0 anyway. Showing both groups makes sure the 0 below comes
  // from FormResize.
  F().GroupBoxOutputFreqDomainAnalysis->show();
  F().GroupBoxOutputTimeDomainAnalysis->show();
  F().resize(1100, 800);
  QApplication::processEvents();
  s = splitter->sizes();
  EXPECT_EQ(s[0], 0);
  EXPECT_GT(s[1], 0);
}

}  // namespace
