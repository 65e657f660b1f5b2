/*
 * Tests the report frame through a small layout that builds pages the way a real report does.
 * TTestLayout walks the pages, chains the bands and adds the footers in its constructor; the tests
 * then prepare the report and look at the texts and positions of the resulting sheets. Further
 * tests cover the temporary export pictures, the axis labels and the handover of calls and
 * exceptions to the GUI thread, which here is the thread that runs the tests.
 */
#include "ui/report/report_frame.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <thread>

#include "testing/qt_wait.h"
#include "types/errors.h"
#include "ui/report/report_preview.h"

namespace {

// A layout of the frame's kind: per page an input band, two section bands that share the sheet,
// the footer, and with the extra sheet a tall band and its own footer.
struct TTestLayout : TReportFrame {
  std::vector<int> progress;
  TReportChart* firstChart = nullptr;
  TTestLayout(const std::vector<int>& channels, int start, int count, bool extra, bool first,
              bool second)
      : TReportFrame("Time Series Analysis - Wave Elevations", TReportSettings{}) {
    // Must be set before the page loop, since PageProgress does nothing while Progress is empty.
    Progress = [this](int v) { progress.push_back(v); };
    BeginPages(WalkReportPages(channels, start, count), extra);
    // 215 + 397 = 612, the height the two sections share on a sheet. With the header 39, the input
    // band 280 and the footer 113 this makes 1044.
    const TSectionHeights h = SplitSectionHeights(first, second, 215, 397, 612);
    std::vector<TReportBand*> lastOfPage;
    for (int p = 0; p < NoPages(); ++p) {
      PageProgress(p);
      TReportBand* input = AddPageBand(280);
      input->AddLabel(66, 37, "Page band " + std::to_string(p), ReportFont("Arial", 8));
      TReportBand* freq = AddChildBand(input, h.First, first);
      AddSeparatorLine(freq);
      TReportChart* c = AddChart(freq, 30, 30, 300, 150);
      c->Chart()->AddSeries(TSeriesKind::Line)->AddXY(0, 1);
      if (!firstChart) firstChart = c;
      // Hangs on the first section even when that one is disabled, because children of a disabled
      // band are still printed.
      TReportBand* time = AddChildBand(freq, h.Second, second);
      lastOfPage.push_back(time);
    }
    // A separate loop over all pages gives page p footer p; the extra sheets follow from index
    // NoPages() on, as UpdateReportHeader expects.
    for (int p = 0; p < NoPages(); ++p) AddFooterBlock(lastOfPage[p]);
    if (extra) {
      for (int p = 0; p < NoPages(); ++p) {
        // The first sheet is already filled to 1044 pixels and A4 is about 1123 high, so a band of
        // 894 has to move to a sheet of its own.
        TReportBand* series = AddChildBand(Footers()[p].Band, 894);
        AddFooterBlock(series);
      }
    }
  }
};

std::vector<std::string> PageTexts(const TPreparedReport& r, int page) {
  std::vector<std::string> texts;
  for (const TReportElement& e : r.Pages[page].Elements) {
    if (e.Kind == TReportElement::TKind::Text) texts.push_back(e.Text.toStdString());
  }
  return texts;
}

// Compares whole texts: a substring search would find "1 of 12" inside "11 of 12" as well.
bool Has(const std::vector<std::string>& texts, const std::string& t) {
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}

}  // namespace

TEST(ReportFrame, PageNumbersOnEverySheet) {
  TReportProjectInfo info;
  // One entry per file, so a footer's text tells which file its page came from.
  info.Title = info.DrawnBy = info.Date = info.Remarks = {"t", "u", "v"};
  const struct {
    std::vector<int> channels;
    int start, count;
    bool extra;
    std::vector<std::string> numbers;  // per prepared sheet
  } cases[] = {
      {{12},
       0,
       12,
       false,
       {"1 of 12", "2 of 12", "3 of 12", "4 of 12", "5 of 12", "6 of 12", "7 of 12", "8 of 12",
        "9 of 12", "10 of 12", "11 of 12", "12 of 12"}},
      {{1, 2},
       0,
       3,
       true,
       {"1.a of 3", "1.b of 3", "2.a of 3", "2.b of 3", "3.a of 3", "3.b of 3"}},
      {{2, 2, 2}, 4, 2, false, {"1 of 2", "2 of 2"}},
  };
  // Page numbers count within the printed range: the last case starts at page 4 yet expects "1 of
  // 2". An extra sheet adds a letter, not a number, so 3 pages give 6 sheets.
  for (const auto& c : cases) {
    TTestLayout layout(c.channels, c.start, c.count, c.extra, true, true);
    layout.UpdateReportHeader(info);
    const TPreparedReport r = layout.PrepareReport();
    ASSERT_EQ(r.Pages.size(), c.numbers.size());
    for (std::size_t s = 0; s < c.numbers.size(); ++s) {
      const auto texts = PageTexts(r, static_cast<int>(s));
      EXPECT_TRUE(Has(texts, c.numbers[s])) << c.numbers[s];
      EXPECT_TRUE(Has(texts, "Time Series Analysis - Wave Elevations"));
      EXPECT_TRUE(Has(texts, "Department of Coastal Engineering"));
    }
  }
  // The later range shows the project texts of its own files.
  TTestLayout later({2, 2, 2}, 4, 2, false, true, true);
  later.UpdateReportHeader(info);
  // With two channels per file, pages 0 and 1 belong to the first file, 2 and 3 to the second, 4
  // and 5 to the third, whose title is "v".
  EXPECT_EQ(later.Footers()[0].ProjectTitleValue->Caption(), "v");
}

TEST(ReportFrame, ProgressAndSheetHeights) {
  TTestLayout layout({4}, 0, 4, false, true, true);
  // Progress is reported before a page is made, so four pages start at -100 and end at -25, not at
  // 0.
  EXPECT_EQ(layout.progress, (std::vector<int>{-100, -75, -50, -25}));
  // Every combination of sections keeps one sheet per page: the footer block at the sheet's
  // foot, 1044 pixels below the top margin.
  for (int mask = 0; mask < 4; ++mask) {
    // Bit 0 of the mask enables the first section, bit 1 the second.
    TTestLayout l({2}, 0, 2, false, mask & 1, mask & 2);
    const TPreparedReport r = l.PrepareReport();
    ASSERT_EQ(r.Pages.size(), 2u) << mask;
    // Stays negative when the caption is missing, which makes the position check below fail.
    double footerTop = -1;
    for (const TReportElement& e : r.Pages[0].Elements) {
      if (e.Kind == TReportElement::TKind::Text && e.Text == QStringLiteral("Project title")) {
        // The caption lies 7 pixels below the top of its footer block.
        footerTop = e.Rect.top() - 7;
      }
    }
    // The 10 mm top margin in layout pixels, about 37.8.
    const double top = 10.0 / 25.4 * 96.0;
    // With at least one section the footer starts at 1044 - 113 = 931, which is 39 + 280 + 612.
    // With none it moves up to directly below the input band, at 319.
    const int expectedFooter = (mask & 3) ? 1044 - 113 : 39 + 280;
    EXPECT_NEAR(footerTop - top, expectedFooter, 0.5) << mask;
  }
  // A count of zero pages makes BeginPages return before it adds a band, and the page loops do not
  // run.
  TTestLayout empty({3}, 3, 0, false, true, true);
  EXPECT_TRUE(empty.Report.Bands().empty());
  EXPECT_TRUE(empty.progress.empty());
}

TEST(ReportFrame, PdfPicturesCoverChartsOnlyDuringExport) {
  TTestLayout layout({2}, 0, 2, false, true, false);
  layout.PreparePDFExport();
  // Two pages with one chart each.
  EXPECT_EQ(layout.ExportImageCount(), 2);
  layout.PreparePDFExport();  // a second export makes its own pictures
  EXPECT_EQ(layout.ExportImageCount(), 2);
  layout.ClearPDFExport();
  EXPECT_EQ(layout.ExportImageCount(), 0);
  // No picture is left on the chart's band after the export.
  for (const auto& item : layout.firstChart->Band()->Items()) {
    // The logo is a TReportImage too, but it sits on the footer's band and does not disturb this
    // check.
    EXPECT_EQ(dynamic_cast<const TReportImage*>(item.get()), nullptr);
  }
  // A section that is not printed gets no picture.
  TTestLayout off({2}, 0, 2, false, false, true);
  off.PreparePDFExport();
  EXPECT_EQ(off.ExportImageCount(), 0);
}

TEST(ReportFrame, ExceedanceLabelsOnAChartAxis) {
  TTestLayout layout({1}, 0, 1, false, true, true);
  TMarelogChart* chart = layout.firstChart->Chart();
  QCPAxis* axis = chart->LeftAxis();
  TMarelogChart::SetAxisLogarithmic(axis, true);
  TMarelogChart::SetAxisTitle(axis, kExceedanceAxisTitle);
  // Range, scale and title are set first because the label choice reads all three.
  axis->setRange(0.01, 25);
  TReportFrame::ApplyExceedanceAxisLabels(axis);
  const auto ticker = axis->ticker().dynamicCast<QCPAxisTickerText>();
  ASSERT_TRUE(ticker);
  QStringList labels;
  for (auto it = ticker->ticks().begin(); it != ticker->ticks().end(); ++it)
    labels.push_back(it.value());
  EXPECT_EQ(labels.size(), 8);
  EXPECT_TRUE(labels.contains("20"));
  EXPECT_TRUE(labels.contains("0.01"));
  // 50 lies above the upper end of the range, 25.
  EXPECT_FALSE(labels.contains("50"));
  // A linear axis keeps its automatic ticker.
  QCPAxis* bottom = chart->BottomAxis();
  TMarelogChart::SetAxisTitle(bottom, kExceedanceAxisTitle);
  bottom->setRange(0.01, 25);
  TReportFrame::ApplyExceedanceAxisLabels(bottom);
  EXPECT_FALSE(bottom->ticker().dynamicCast<QCPAxisTickerText>());
}

TEST(ReportFrame, RunOnGuiThreadCarriesErrors) {
  int calls = 0;
  // Already on the GUI thread, so the call has run by the time RunOnGuiThread returns.
  RunOnGuiThread([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_THROW(RunOnGuiThread([] { throw EMarelogError("x"); }), EMarelogError);
  // From a worker thread the call runs on the GUI thread and the worker waits for it.
  std::atomic<bool> done{false};
  // Plain variables suffice here: they are read only after join(), which orders the worker's
  // writes before the reads.
  bool onGui = false;
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      RunOnGuiThread([&] { onGui = QThread::currentThread() == qApp->thread(); });
      RunOnGuiThread([] { throw EMarelogError("from the GUI thread"); });
    } catch (...) {
      error = std::current_exception();
    }
    // Set outside the try block, so the wait ends whether or not an exception arrived.
    done = true;
  });
  // The wait has to process events, because the worker's calls are queued to this thread; joining
  // at once would deadlock.
  ASSERT_TRUE(marelog::testing::QtWaitUntil([&] { return done.load(); },
                                            "the calls from the worker thread"));
  worker.join();
  EXPECT_TRUE(onGui);
  EXPECT_TRUE(error);
}
