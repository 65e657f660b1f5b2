/*
 * Exercises the chart class and its helper functions from the outside: charts are built in memory,
 * then exported, recorded, covered with shapes, edited through the properties dialog or driven
 * with simulated mouse events, and the outcome is read back. Export tests inspect the files on
 * disk. The reduction tests record one chart twice with RecordPicture, with scale 0 as the
 * reference and a device scale for the reduced form, rasterise both through Render and count the
 * pixels that differ. Each test builds its own chart, so none depends on another having run.
 */
#include "ui/charts/chart.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cmath>

#include "testing/planted_names.h"
#include "testing/test_support.h"
#include "ui/charts/chart_properties_dialog.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

using marelog::testing::kPlants;
using marelog::testing::PlantName;
using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::TPlant;
using marelog::testing::TPlantedName;

// Adds 201 points from x = 0 to 2 on a bell curve that reaches 1 at x = 0.8. Callers depend on the
// details: the red line is found by colour, the bottom axis title is searched for in the PDF text,
// and the curve must stay series 0 with the title "Spectrum".
void FillSpectrumChart(TMarelogChart& chart) {
  TChartSeries* s = chart.AddSeries(TSeriesKind::Line, "Spectrum");
  for (int i = 0; i <= 200; ++i) s->AddXY(i * 0.01, std::exp(-std::pow((i * 0.01 - 0.8) / 0.2, 2)));
  s->SetColor(Qt::red);
  TMarelogChart::SetAxisTitle(chart.BottomAxis(), "Frequency [Hz]");
  TMarelogChart::SetAxisTitle(chart.LeftAxis(), "Density [m2/Hz]");
  chart.RescaleToSeries();
}

// Visits each pixel once and counts those the predicate accepts. A predicate instead of one exact
// colour lets the caller admit the blended shades that antialiasing leaves along a line.
int CountColor(const QImage& image, bool (*match)(QRgb)) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += match(image.pixel(x, y)) ? 1 : 0;
  return n;
}

TEST(ChartExport, PictureFilesAndPdf) {
  TempDir dir;
  TMarelogChart chart;
  FillSpectrumChart(chart);
  SaveChartToFile(&chart, (dir / "c.png").string(), 400, 300);
  const QImage png(QString::fromStdString((dir / "c.png").string()));
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), QSize(400, 300));
  EXPECT_GT(
      CountColor(png, [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }), 100)
      << "the red line is drawn";
  // Only the file name differs between these calls, so the extension decides the format. The size
  // alone is compared, which also holds for a lossy format.
  for (const char* name : {"c.jpg", "c.bmp"}) {
    SaveChartToFile(&chart, (dir / name).string(), 320, 240);
    EXPECT_EQ(QImage(QString::fromStdString((dir / name).string())).size(), QSize(320, 240))
        << name;
  }
  const std::string pdf = (dir / "c.pdf").string();
  SaveChartToFile(&chart, pdf, 400, 300);
  QFile f(QString::fromStdString(pdf));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5).startsWith("%PDF"));
  EXPECT_FALSE(QFile::exists(QString::fromStdString((dir / ".c.pdf.part").string())));
  // A failed save must reach the caller as an exception, both for an extension that names no known
  // format and for a directory that does not exist.
  EXPECT_THROW(SaveChartToFile(&chart, (dir / "c.xyz").string()), std::exception);
  EXPECT_THROW(SaveChartToFile(&chart, (dir / "none" / "c.png").string()), std::exception);

  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  // GTEST_SKIP leaves the test at once, so the text check stands last: the assertions above have
  // already run on a machine without the tool.
  if (tool.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  QProcess p;
  // The "-" makes pdftotext write to standard output. Finding the axis title there shows that the
  // PDF holds it as text and not merely as drawn outlines.
  p.start(tool, {QString::fromStdString(pdf), QStringLiteral("-")});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_TRUE(
      QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("Frequency [Hz]")));
}

// "Save as picture" makes its temporary file through the atomic writer: a link, a dangling link,
// a hard link or a FIFO planted where the picture's temporary file used to be made
// (".<name>.part") is never opened, and the picture is written whole.
TEST(ChartExport, NamesPlantedBesideThePictureAreNeverWrittenThrough) {
  TMarelogChart chart;
  FillSpectrumChart(chart);
  for (const char* name : {"c.png", "c.jpg", "c.bmp", "c.pdf", "c.svg"}) {
    for (const TPlant plant : kPlants) {
      SCOPED_TRACE(std::string(name) + " beside " + PlantName(plant));
      // A new directory for each pair of picture and plant keeps the files of one round from
      // influencing the next.
      TempDir dir;
      std::filesystem::create_directory(dir / "data");
      const auto target = dir / "data" / name;
      TPlantedName planted(plant, dir / "data" / ("." + std::string(name) + ".part"),
                           dir / "outside");
      SaveChartToFile(&chart, target.string(), 320, 240);
      planted.ExpectUntouched();
      // symlink_status looks at the name itself and follows no link, so a link left in the
      // target's place fails here even if it leads to a regular file.
      if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(target))) {
        ADD_FAILURE() << "the target is no regular file of its own";
        continue;  // a FIFO renamed onto it would block a read
      }
      const std::string bytes = ReadFileBytes(target);
      const std::string ext = target.extension().string();
      if (ext == ".pdf") {
        EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
        // The search starts 8 bytes before the end, so the 5-byte marker may be followed by at
        // most 3 more bytes, such as a line end. A file cut off earlier has no marker there.
        EXPECT_NE(bytes.find("%%EOF", bytes.size() - 8), std::string::npos) << "a whole PDF";
      } else if (ext == ".svg") {
        EXPECT_NE(bytes.find("</svg>"), std::string::npos) << "a whole picture";
      } else {
        EXPECT_EQ(QImage(QString::fromStdString(target.string())).size(), QSize(320, 240));
      }
    }
  }
}

// Replays a recorded picture at the given number of device pixels per unit: 600 x 400 at scale 2
// gives an image of 1200 x 800. The white fill is needed because a new QImage holds undefined
// pixels and the callers count everything that is not white as ink.
QImage Render(const QPicture& pic, int w, int h, double scale) {
  QImage image(static_cast<int>(w * scale), static_cast<int>(h * scale), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.scale(scale, scale);
  p.drawPicture(QPointF(0, 0), pic);
  return image;
}

TEST(ChartReduction, LongSeriesDrawsTheSamePicture) {
  TMarelogChart chart;
  // Without antialiasing a pixel is either drawn or not, so the two pictures can be compared for
  // exact equality.
  chart.setNotAntialiasedElements(QCP::aeAll);
  TChartSeries* s = chart.AddSeries(TSeriesKind::Line, "eta");
  TDynamicVector x(200000), y(200000);
  // A fixed seed and unsigned arithmetic, which wraps modulo 2^32, give the same noise on every
  // run. Shifting by 8 leaves 24 bits, and dividing by 2^24 gives a value from 0 to just under 1,
  // so the noise term stays within -0.1 to 0.1.
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < x.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    x[i] = i * 0.005;
    y[i] =
        std::sin(x[i] * 0.7) + 0.3 * std::sin(x[i] * 13.1) + 0.2 * ((seed >> 8) / 16777216.0 - 0.5);
  }
  s->SetData(x, y);
  // A line one device pixel wide, so that every pixel the full series touches can be compared.
  s->Graph()->setPen(QPen(Qt::red, 0));
  chart.RescaleToSeries();
  const double scale = 2.0;
  // Scale 0 gives the unreduced reference. At scale 2 the chart is at most 600 * 2 = 1200 device
  // pixels wide, so 200000 samples put more than 160 on each pixel column, which is where the
  // large saving comes from.
  const QPicture full = chart.RecordPicture(600, 400, 0);
  const QPicture reduced = chart.RecordPicture(600, 400, scale);
  EXPECT_LT(reduced.size() * 20, full.size()) << "the reduced picture holds far fewer points";
  EXPECT_EQ(s->Count(), 200000u) << "the series keeps its points";
  const QImage a = Render(full, 600, 400, scale);
  const QImage b = Render(reduced, 600, 400, scale);
  int differing = 0, ink = 0;
  for (int yy = 0; yy < a.height(); ++yy) {
    for (int xx = 0; xx < a.width(); ++xx) {
      differing += a.pixel(xx, yy) != b.pixel(xx, yy) ? 1 : 0;
      ink += a.pixel(xx, yy) != qRgb(255, 255, 255) ? 1 : 0;
    }
  }
  // Two blank images would not differ at all, so enough ink is required first. More than 10000
  // inked pixels also make the allowance below, ink / 1000 in whole numbers, at least 10.
  EXPECT_GT(ink, 10000);
  EXPECT_LE(differing, ink / 1000) << "the picture does not change";
}

TEST(ChartReduction, MarksOnTheSameDevicePixelAreDrawnOnce) {
  TMarelogChart chart;
  chart.setNotAntialiasedElements(QCP::aeAll);
  TChartSeries* s = chart.AddSeries(TSeriesKind::Points, "M(F)");
  s->Graph()->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, Qt::black, 4));
  // 10^5 samples of an ellipse: many fall on the same pixels; some lie outside the range.
  TDynamicVector x(100000), y(100000);
  // The angle runs to 100 radians, almost 16 turns over the same ellipse, which stacks the marks.
  // Every 1000th sample, 100 in all, is lifted by 1e6 and so falls far outside the value range of
  // -6 to 6 set below.
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = 10 * std::sin(i * 0.001);
    y[i] = 5 * std::cos(i * 0.001) + (i % 1000 == 0 ? 1e6 : 0.0);
  }
  s->SetData(x, y);
  chart.BottomAxis()->setRange(-11, 11);
  chart.LeftAxis()->setRange(-6, 6);
  const double scale = 2.0;
  const QPicture full = chart.RecordPicture(400, 300, 0);
  const QPicture reduced = chart.RecordPicture(400, 300, scale);
  EXPECT_LT(reduced.size() * 5, full.size());
  EXPECT_EQ(s->Count(), 100000u);
  EXPECT_EQ(s->Graph()->data()->size(), 100000) << "the graph gets its points back";
  const QImage a = Render(full, 400, 300, scale);
  const QImage b = Render(reduced, 400, 300, scale);
  // Marks drawn once differ from the stacked ones by sub-pixel offsets only: every differing
  // pixel lies next to ink of both pictures, so no mark is lost or added.
  const auto ink = [](const QImage& im, int x, int y) {
    // The bounds are tested first because the neighbour search asks for positions such as x = -1
    // at the image border. Those count as blank, and pixel() is not called for them.
    return x >= 0 && y >= 0 && x < im.width() && y < im.height() &&
           im.pixel(x, y) != qRgb(255, 255, 255);
  };
  int differing = 0, inked = 0, stray = 0;
  for (int yy = 0; yy < a.height(); ++yy)
    for (int xx = 0; xx < a.width(); ++xx) {
      inked += ink(a, xx, yy) ? 1 : 0;
      if (a.pixel(xx, yy) == b.pixel(xx, yy)) continue;
      ++differing;
      bool near = false;
      // The search includes the pixel itself (dx = dy = 0), so a pixel inked in both pictures but
      // in different colours is not stray. One and the same position must be inked in both; ink in
      // just one picture does not count.
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx)
          near = ink(a, xx + dx, yy + dy) && ink(b, xx + dx, yy + dy);
      stray += near ? 0 : 1;
    }
  EXPECT_GT(inked, 2000);
  EXPECT_LE(differing, inked / 10);
  EXPECT_EQ(stray, 0);
}

TEST(ChartReduction, VerticalKeyAxisReducesPerPixelRow) {
  // Time running up a tall chart (key on the left axis): the rows of the plot, not its width,
  // decide the reduction, and the picture stays the same.
  TMarelogChart chart;
  chart.setNotAntialiasedElements(QCP::aeAll);
  TChartSeries* s = chart.AddSeries(TSeriesKind::Line, "eta");
  s->Graph()->setKeyAxis(chart.yAxis);
  s->Graph()->setValueAxis(chart.xAxis);
  TDynamicVector t(200000), eta(200000);
  for (std::size_t i = 0; i < t.size(); ++i) {
    t[i] = i * 0.005;
    eta[i] = std::sin(t[i] * 0.9) + 0.3 * std::sin(t[i] * 17.3);
  }
  s->SetData(t, eta);
  s->Graph()->setPen(QPen(Qt::red, 0));
  chart.RescaleToSeries();
  const double scale = 2.0;
  // At scale 2 the plot has at most 884 * 2 = 1768 device rows but only 320 * 2 = 640 columns.
  // With time running upwards, 200000 samples put over 110 on each row, and choosing the groups by
  // width would merge samples from different rows.
  const QPicture full = chart.RecordPicture(320, 884, 0);
  const QPicture reduced = chart.RecordPicture(320, 884, scale);
  EXPECT_LT(reduced.size() * 10, full.size());
  const QImage a = Render(full, 320, 884, scale);
  const QImage b = Render(reduced, 320, 884, scale);
  int differing = 0, ink = 0;
  for (int yy = 0; yy < a.height(); ++yy) {
    for (int xx = 0; xx < a.width(); ++xx) {
      differing += a.pixel(xx, yy) != b.pixel(xx, yy) ? 1 : 0;
      ink += a.pixel(xx, yy) != qRgb(255, 255, 255) ? 1 : 0;
    }
  }
  EXPECT_GT(ink, 5000);
  // Near-horizontal zigzags inside one device row rasterise a little differently at the row ends.
  EXPECT_LE(differing, ink / 200) << "the picture does not change";
}

TEST(ChartShapes, JointDistributionBoxes) {
  TMarelogChart chart;
  FillSpectrumChart(chart);
  double binX = 0, binY = 0;
  DrawJointDistributionCounts({{1.0, 0.1}, {2.0, 0.2}, {2.0, 0.25}}, &chart, true, binX, binY);
  EXPECT_NEAR(binX, 0.2, 1e-12);
  EXPECT_NEAR(binY, 0.04, 1e-12);
  // The spectrum is followed by 11 * 8 = 88 cells, empty ones included. With bins of 0.2 by 0.04
  // the point (1.0, 0.1) lies in cell (5, 2), since 1.0 / 0.2 = 5 and 0.1 / 0.04 = 2.5, and (2.0,
  // 0.25) lies in cell (10, 6), since 0.25 / 0.04 = 6.25.
  ASSERT_EQ(chart.SeriesCount(), 1 + 11 * 8);
  // Column by column: cell (ix, iy) is series 1 + ix * 8 + iy.
  EXPECT_EQ(chart.Series(1 + 5 * 8 + 2)->ShapeText(), "1");
  EXPECT_EQ(chart.Series(1 + 10 * 8 + 6)->ShapeText(), "1");
  EXPECT_EQ(chart.Series(1)->ShapeText(), "");
  // Every cell border in one colour, and none of the cells in the legend.
  for (int i = 1; i < chart.SeriesCount(); ++i) {
    EXPECT_EQ(chart.Series(i)->Color(), chart.Series(1)->Color()) << i;
    EXPECT_FALSE(chart.Series(i)->ShowInLegend()) << i;
  }
  // Series 5 is a box and series 0 the curve, so the switch has to pick out the shapes and leave
  // ordinary series as they were.
  SetChartShapesActive(&chart, false);
  EXPECT_FALSE(chart.Series(5)->Active());
  EXPECT_TRUE(chart.Series(0)->Active());
  DrawJointDistributionCounts({}, &chart, true, binX, binY);
  EXPECT_EQ(chart.SeriesCount(), 1) << "old boxes removed, none added";
  EXPECT_EQ(chart.Series(0)->Title(), "Spectrum");
}

TEST(ChartSeries, WrittenToFile) {
  TempDir dir;
  TMarelogChart chart;
  TChartSeries* s = chart.AddSeries(TSeriesKind::Points);
  s->AddXYZ(1.25, 2, 3);
  // The comparison is byte for byte: 15 significant digits, a four-digit exponent, a leading blank
  // and a CRLF line end. The z value of the point appears only in the three-column form written
  // next.
  WriteSeriesToFile(*s, (dir / "p.dat").string());
  EXPECT_EQ(marelog::testing::ReadFileBytes(dir / "p.dat"),
            " 1.25000000000000E+0000   2.00000000000000E+0000\r\n");
  WriteSeries3DToFile(*s, (dir / "p3.dat").string());
  EXPECT_EQ(marelog::testing::ReadFileBytes(dir / "p3.dat"),
            " 1.25000000000000E+0000   2.00000000000000E+0000   3.00000000000000E+0000\r\n");
}

TEST(ChartProperties, AppliesTitlesRangesAndVisibility) {
  TRecordingPrompt prompt;
  TMarelogChart chart;
  FillSpectrumChart(chart);
  TFormChartProperties dialog(&chart);
  ASSERT_GE(dialog.Axes.size(), 2u);
  dialog.EditChartTitle->setText("Spectra");
  dialog.Axes[0].Title->setText("f [Hz]");
  // The comma is deliberate: an entry with a decimal comma must be read as 0.5, just as one with a
  // point is.
  dialog.Axes[0].Min->setText("0,5");
  dialog.Axes[0].Max->setText("1.5");
  dialog.Axes[1].Logarithmic->setChecked(true);
  dialog.Axes[1].Min->setText("0.001");
  dialog.Axes[1].Max->setText("2");
  ASSERT_EQ(dialog.SeriesRows.size(), 1u);
  dialog.SeriesRows[0].Visible->setChecked(false);
  ASSERT_TRUE(dialog.Apply());
  EXPECT_EQ(chart.ChartTitle(), "Spectra");
  EXPECT_EQ(chart.BottomAxis()->label(), "f [Hz]");
  EXPECT_DOUBLE_EQ(chart.BottomAxis()->range().lower, 0.5);
  EXPECT_TRUE(TMarelogChart::AxisLogarithmic(chart.LeftAxis()));
  EXPECT_FALSE(chart.Series(0)->Active());
  // The minimum entry still holds 0.5, so a maximum of 0.1 turns the range upside down. Apply must
  // refuse it with a single message and leave the axis at its earlier upper end of 1.5.
  dialog.Axes[0].Max->setText("0.1");
  EXPECT_FALSE(dialog.Apply());
  EXPECT_EQ(prompt.Messages.size(), 1u);
  EXPECT_DOUBLE_EQ(chart.BottomAxis()->range().upper, 1.5);
}

}  // namespace

namespace {

TEST(ChartMarks, FollowTheSeriesAndDragWithTheMouse) {
  TMarelogChart chart;
  chart.resize(400, 300);
  TChartSeries* left = chart.AddSeries(TSeriesKind::Points, "Peaks");
  TChartSeries* right = chart.AddSeries(TSeriesKind::Points, "Right");
  right->Graph()->setValueAxis(chart.RightAxis());
  left->SetData({1.0, 2.0, 3.0}, {10.0, 20.0, 30.0});
  right->SetData({2.0}, {0.5});
  // Point 1 of the left series has no text, so no mark.
  chart.SetMarks({left, right}, [&](const TChartSeries& s, std::size_t k) -> std::string {
    // The "\r" in the returned text separates lines and must arrive in the drawn item as a
    // newline. An empty string means that the point gets no mark.
    if (&s == right) return "R";
    return k == 1 ? "" : "F = " + std::to_string(k) + "\rt = 1";
  });
  EXPECT_TRUE(chart.MarkItems().empty());  // shown only once switched on
  chart.SetMarksVisible(true);
  // The marks come series by series and then point by point: the first two belong to points 0 and
  // 2 of the left series, the third to the right one.
  const std::vector<QCPItemText*>& m = chart.MarkItems();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0]->text(), "F = 0\nt = 1");
  EXPECT_EQ(m[0]->position->coords(), QPointF(1.0, 10.0));
  EXPECT_EQ(m[1]->position->coords(), QPointF(3.0, 30.0));
  EXPECT_EQ(m[2]->position->valueAxis(), chart.RightAxis());  // on its series' own axis
  // New points: the marks follow; an inactive series has none.
  left->SetData({5.0}, {50.0});
  right->SetActive(false);
  ASSERT_EQ(chart.MarkItems().size(), 1u);
  EXPECT_EQ(chart.MarkItems()[0]->position->coords(), QPointF(5.0, 50.0));
  EXPECT_EQ(chart.itemCount(), 1);  // the old boxes are gone from the chart

  // Dragging the mark moves it by the mouse's path; the axes stay where they were.
  chart.SetZoomPan(true);
  // With these ranges the point (5, 50) sits in the middle of the plot, leaving room for the drag,
  // and a pan by mistake would show up as a changed range.
  chart.BottomAxis()->setRange(0.0, 10.0);
  chart.LeftAxis()->setRange(0.0, 100.0);
  chart.show();
  chart.replot();
  QCPItemText* mark = chart.MarkItems()[0];
  const QPointF from = mark->position->pixelPosition();
  // The press goes to the centre of the text box, which is inside it however the text is aligned
  // to its position.
  const QPoint inside =
      ((mark->topLeft->pixelPosition() + mark->bottomRight->pixelPosition()) / 2).toPoint();
  QTest::mousePress(&chart, Qt::LeftButton, {}, inside);
  QTest::mouseMove(&chart, inside + QPoint(30, 20));
  QTest::mouseRelease(&chart, Qt::LeftButton, {}, inside + QPoint(30, 20));
  EXPECT_NEAR(mark->position->pixelPosition().x() - from.x(), 30.0, 0.5);
  EXPECT_NEAR(mark->position->pixelPosition().y() - from.y(), 20.0, 0.5);
  EXPECT_EQ(chart.BottomAxis()->range(), QCPRange(0.0, 10.0));
  EXPECT_EQ(chart.LeftAxis()->range(), QCPRange(0.0, 100.0));
  // Switched off: none is left.
  chart.SetMarksVisible(false);
  EXPECT_TRUE(chart.MarkItems().empty());
  EXPECT_EQ(chart.itemCount(), 0);
}

}  // namespace

namespace {

TEST(ChartAxisFormat, FixedFormLikeAPattern) {
  struct TCase {
    double value;
    int minDecimals, maxDecimals;
    const char* text;
  };
  // Decimals are rounded to the maximum and trailing zeros dropped down to the minimum. Rounding
  // comes before the grouping, so 999.999 with two decimals becomes "1,000", and -2.5e-11 rounds
  // to zero at ten decimals and loses its sign.
  for (const TCase& c :
       {TCase{0.00012, 0, 10, "0.00012"}, TCase{1234567.5, 0, 10, "1,234,567.5"},
        TCase{0.0, 0, 10, "0"}, TCase{-2.5e-11, 0, 10, "0"}, TCase{1e-10, 0, 10, "0.0000000001"},
        TCase{-0.125, 0, 10, "-0.125"}, TCase{2.0, 2, 2, "2.00"}, TCase{0.456, 2, 2, "0.46"},
        TCase{999.999, 0, 2, "1,000"}, TCase{100.0, 0, 10, "100"}}) {
    EXPECT_EQ(FormatAxisNumber(c.value, c.minDecimals, c.maxDecimals), c.text) << c.value;
  }
  // On an axis: the labels drawn are in that form.
  TMarelogChart chart;
  TMarelogChart::SetAxisLabelFormat(chart.LeftAxis(), 0, 10);
  // The range is this small because general number formatting turns to exponents here: 0.00005
  // would print as 5e-05.
  chart.LeftAxis()->setRange(0.0, 0.0004);
  chart.resize(300, 200);
  chart.replot();
  const QVector<QString> labels = chart.LeftAxis()->tickVectorLabels();
  ASSERT_FALSE(labels.isEmpty());
  for (const QString& l : labels) EXPECT_FALSE(l.contains('e')) << l.toStdString();
}

}  // namespace
