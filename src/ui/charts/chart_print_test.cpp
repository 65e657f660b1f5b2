// Printing a chart: the page shows the chart with the fonts it has on screen, whatever the
// printer's resolution, as large as the page allows within margins.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <memory>

#include "testing/test_support.h"
#include "ui/charts/chart.h"
#include "ui/charts/chart_popup.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

using marelog::testing::TempDir;

constexpr int kTitlePoints = 20;

// A chart of 800 x 500 pixels with a title "HHHH" of kTitlePoints points over a line that
// stays in the lower half of the plot.
void FillChart(QCustomPlot& Plot, bool Marelog) {
  QCPTextElement* title = nullptr;
  if (Marelog) {
    auto& chart = static_cast<TMarelogChart&>(Plot);
    chart.SetChartTitle("HHHH");
    title = chart.TitleElement();
    TChartSeries* s = chart.AddSeries(TSeriesKind::Line, "Eta");
    for (int i = 0; i <= 2000; ++i) s->AddXY(i * 0.01, 0.5 + 0.4 * std::sin(i * 0.05));
  } else {
    Plot.plotLayout()->insertRow(0);
    title = new QCPTextElement(&Plot, QStringLiteral("HHHH"));
    Plot.plotLayout()->addElement(0, 0, title);
    QCPGraph* g = Plot.addGraph();
    for (int i = 0; i <= 2000; ++i) g->addData(i * 0.01, 0.5 + 0.4 * std::sin(i * 0.05));
  }
  title->setFont(QFont(Plot.font().family(), kTitlePoints, QFont::Bold));
  title->setTextColor(Qt::black);
  Plot.xAxis->setLabel(QStringLiteral("Time [s]"));
  Plot.yAxis->setLabel(QStringLiteral("Elevation [m]"));
  Plot.xAxis->setRange(0, 20);
  Plot.yAxis->setRange(0, 2);
  Plot.resize(800, 500);
}

bool Dark(QRgb c) { return qGray(c) < 100; }

// Height in pixels of the first band of dark rows from the top within the middle fifth of the
// columns (the title's capitals); 0 when there is none.
int TopBandHeight(const QImage& Image) {
  const int x0 = Image.width() * 2 / 5, x1 = Image.width() * 3 / 5;
  int first = -1;
  for (int y = 0; y < Image.height(); ++y) {
    bool dark = false;
    for (int x = x0; x < x1 && !dark; ++x) dark = Dark(Image.pixel(x, y));
    if (dark && first < 0) first = y;
    if (!dark && first >= 0) return y - first;
  }
  return 0;
}

// The smallest rectangle that holds every dark pixel (empty when there is none).
QRect DarkBounds(const QImage& Image) {
  int left = Image.width(), right = -1, top = Image.height(), bottom = -1;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (Dark(Image.pixel(x, y))) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  return right >= left ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
}
int DarkWidth(const QImage& Image) { return DarkBounds(Image).width(); }

TEST(ChartPrint, TextKeepsItsScreenSizeInPointsAndTheChartFillsThePage) {
  const QString toppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  if (toppm.isEmpty()) GTEST_SKIP() << "pdftoppm is not installed";
  const QString artefacts = QDir::currentPath() + "/test-artefacts/chart-print";
  QDir().mkpath(artefacts);
  struct TCase {
    bool Marelog;
    int Resolution;
  };
  for (const TCase c : {TCase{true, 1200}, TCase{true, 300}, TCase{false, 1200}}) {
    const std::string name =
        std::string(c.Marelog ? "chart" : "plot") + "-" + std::to_string(c.Resolution);
    SCOPED_TRACE(name);
    TempDir dir;
    TRecordingPrompt prompt;
    std::unique_ptr<QCustomPlot> plot(c.Marelog ? new TMarelogChart : new QCustomPlot);
    FillChart(*plot, c.Marelog);
    plot->replot();

    // The screen: the title's capitals in points.
    const QImage screen = plot->toPixmap(800, 500, 1.0).toImage();
    const double screenPoints = TopBandHeight(screen) * 72.0 / plot->logicalDpiY();
    ASSERT_GT(screenPoints, kTitlePoints * 0.5);

    const QString pdf = QString::fromStdString((dir / "printed.pdf").string());
    QRectF paint;
    ChartMenuPrompts().ChoosePrinter = [&](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(pdf);
      p.setResolution(c.Resolution);
      paint = p.pageLayout().paintRect(QPageLayout::Point);
      return true;
    };
    PrintChartOnPrinter(plot.get(), nullptr);
    ChartMenuPrompts() = {};
    EXPECT_TRUE(prompt.Messages.empty());

    // The page at 72 dots per inch: one pixel is one point.
    const QString png = artefacts + "/" + QString::fromStdString(name);
    ASSERT_EQ(QProcess::execute(toppm, {"-png", "-r", "72", "-singlefile", pdf, png}), 0);
    const QImage page(png + ".png");
    ASSERT_FALSE(page.isNull());
    const double printedPoints = TopBandHeight(page);
    EXPECT_NEAR(printedPoints, screenPoints, std::max(1.5, 0.1 * screenPoints))
        << "the title's capitals are " << printedPoints << " pt on paper and " << screenPoints
        << " pt on screen";
    // 800 x 500 is wider than the printable part of a landscape page: the chart takes its
    // width, the axis line nearly all of it.
    EXPECT_GT(DarkWidth(page), 0.85 * paint.width());
    EXPECT_LE(DarkWidth(page), paint.width() + 2);
    // Margins on the sheet also where the PDF printer prints up to its edges: the chart starts
    // at the top margin and is centred across.
    const double margin = std::max(paint.top(), kPrintMarginMm / 25.4 * 72.0);
    const QRect ink = DarkBounds(page);
    EXPECT_GE(ink.top(), margin - 1.5) << "the chart touches the top of the sheet";
    EXPECT_LE(ink.top(), margin + 12) << "the chart starts at the top margin";
    EXPECT_GE(ink.left(), kPrintMarginMm / 25.4 * 72.0 - 1.5);
    EXPECT_LE(ink.right(), page.width() - kPrintMarginMm / 25.4 * 72.0 + 1.5);
    EXPECT_NEAR(ink.left(), page.width() - 1 - ink.right(), 12) << "the chart is centred across";
    EXPECT_LE(ink.bottom(), page.height() - kPrintMarginMm / 25.4 * 72.0 + 1.5);
  }
}

}  // namespace
