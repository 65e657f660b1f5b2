#include "ui/charts/surface_3d_plot.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <cmath>

#include "ui/charts/chart.h"

namespace {

// A single peak on a 60 x 36 grid: frequency 0 .. 0.59 Hz, directions 5 .. 355 degrees.
std::vector<double> PeakGrid(int rows, int columns) {
  std::vector<double> v(static_cast<std::size_t>(rows) * columns);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j)
      v[static_cast<std::size_t>(i) * columns + j] =
          std::exp(-std::pow((i - 20) / 5.0, 2) - std::pow((j - 12) / 4.0, 2));
  return v;
}

TSurface3DPlot* AddSurface(TMarelogChart& chart) {
  chart.BottomAxis()->setVisible(false);
  chart.LeftAxis()->setVisible(false);
  auto* s = new TSurface3DPlot(chart.BottomAxis(), chart.LeftAxis());
  s->SetGrid(60, 36, QCPRange(0, 0.59), QCPRange(5, 355), PeakGrid(60, 36));
  s->SetXRange(QCPRange(0, 0.6));
  s->SetDepthRange(QCPRange(0, 360));
  s->SetDepthTicks({0, 90, 180, 270, 360});
  s->SetTitles({"Frequency [Hz]"}, {"Direction", Qt::white, Qt::black, 13, -8}, "Spectral Density");
  return s;
}

QImage Picture(TMarelogChart& chart) {
  chart.replot();
  return chart.toPixmap(640, 480).toImage();
}

// Independent geometry: seen from the front, depth does not move a point sideways or up; seen
// from the top, height does not move it; a quarter turn puts the width axis into the depth.
TEST(Surface3D, ProjectionFollowsTheViewAngles) {
  TMarelogChart chart;
  TSurface3DPlot* s = AddSurface(chart);
  const QRectF rect(0, 0, 600, 400);
  auto view = [&](double rotation, double elevation) {
    TSurfaceView v;
    v.Rotation = rotation, v.Elevation = elevation, v.Perspective = 0, v.VerticalOffset = 0;
    s->SetView(v);
  };
  view(360, 360);  // front
  TProjectedPoint a = s->Project(0.3, 0.5, 0, rect), b = s->Project(0.3, 0.5, 360, rect);
  EXPECT_NEAR(a.Pixel.x(), b.Pixel.x(), 1e-9);
  EXPECT_NEAR(a.Pixel.y(), b.Pixel.y(), 1e-9);
  EXPECT_LT(a.Depth, b.Depth);                                      // direction 0 in front
  EXPECT_LT(s->Project(0.3, 1.0, 0, rect).Pixel.y(), a.Pixel.y());  // higher value, higher up
  EXPECT_LT(s->Project(0.0, 0.5, 0, rect).Pixel.x(), s->Project(0.6, 0.5, 0, rect).Pixel.x());
  view(360, 270);  // top
  a = s->Project(0.3, 0.0, 90, rect), b = s->Project(0.3, 1.0, 90, rect);
  EXPECT_NEAR(a.Pixel.x(), b.Pixel.x(), 1e-9);
  EXPECT_NEAR(a.Pixel.y(), b.Pixel.y(), 1e-9);
  EXPECT_GT(s->Project(0.3, 0.0, 0, rect).Pixel.y(), s->Project(0.3, 0.0, 360, rect).Pixel.y());
  view(270, 360);  // a quarter turn: the width axis runs away from the viewer
  a = s->Project(0.0, 0.5, 180, rect), b = s->Project(0.6, 0.5, 180, rect);
  EXPECT_NEAR(a.Pixel.x(), b.Pixel.x(), 1e-9);
  EXPECT_NE(a.Depth, b.Depth);
  // Perspective: the far edge of the floor looks shorter than the near one.
  TSurfaceView v;  // the default view, perspective 10
  s->SetView(v);
  auto length = [&](double depth) {
    const QPointF p =
        s->Project(0.0, 0.0, depth, rect).Pixel - s->Project(0.6, 0.0, depth, rect).Pixel;
    return std::hypot(p.x(), p.y());
  };
  const double near0 = s->Project(0.3, 0.0, 0, rect).Depth,
               far0 = s->Project(0.3, 0.0, 360, rect).Depth;
  EXPECT_LT(near0 < far0 ? length(360) : length(0), near0 < far0 ? length(0) : length(360));
}

// The picture turns with the rotation and elevation, by the view settings or by a left-button
// drag, and differs from the flat colour grid of the same data.
TEST(Surface3D, PictureTurnsAndDiffersFromTheColourGrid) {
  TMarelogChart chart;
  chart.resize(640, 480);
  TSurface3DPlot* s = AddSurface(chart);
  EXPECT_EQ(s->View().Rotation, 320);
  EXPECT_EQ(s->View().Elevation, 320);
  EXPECT_EQ(s->View().Zoom, 60);
  EXPECT_EQ(s->View().Perspective, 10);
  const QImage start = Picture(chart);
  std::vector<QImage> turned;
  for (double r : {320.0, 345.0, 20.0}) {
    TSurfaceView v;
    v.Rotation = r;
    s->SetView(v);
    turned.push_back(Picture(chart));
  }
  EXPECT_EQ(turned[0], start);
  EXPECT_NE(turned[1], turned[0]);
  EXPECT_NE(turned[2], turned[1]);
  EXPECT_NE(turned[2], turned[0]);

  // The rotate tool: a drag to the right and down turns the view and draws it anew.
  s->SetView(TSurfaceView{});
  s->SetRotateToolActive(true);
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(300, 200));
  QTest::mouseMove(&chart, QPoint(340, 220));
  QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(340, 220));
  EXPECT_NE(s->View().Rotation, 320);
  EXPECT_GT(s->View().Elevation, 320);
  EXPECT_NE(Picture(chart), start);
  // Turning stops at the top and front views.
  s->TurnBy(0, 1e6);
  EXPECT_EQ(s->View().Elevation, 360);
  s->TurnBy(0, -1e6);
  EXPECT_EQ(s->View().Elevation, 270);
  // Without the tool a drag does not turn it.
  s->SetRotateToolActive(false);
  const TSurfaceView before = s->View();
  QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(300, 200));
  QTest::mouseMove(&chart, QPoint(360, 240));
  QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(360, 240));
  EXPECT_EQ(s->View().Rotation, before.Rotation);

  // The colour grid of the same data.
  TMarelogChart grid;
  QCPColorMap* map = grid.AddColorMap(60, 36, QCPRange(0, 0.59), QCPRange(5, 355));
  const std::vector<double> v = PeakGrid(60, 36);
  for (int i = 0; i < 60; ++i)
    for (int j = 0; j < 36; ++j)
      map->data()->setCell(i, j, v[static_cast<std::size_t>(i) * 36 + j]);
  map->rescaleDataRange(true);
  grid.ShowColorScale(map, "Spectral Density");
  grid.BottomAxis()->setRange(0, 0.6);
  grid.LeftAxis()->setRange(0, 360);
  EXPECT_NE(Picture(grid), start);
}

// The surface draws its highest cells in the palette's top colour (jet: dark red) and its
// colour scale beside the box; a flat zero surface has no red at all.
TEST(Surface3D, ColoursByValueWithItsScale) {
  auto reds = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y);
        n += qRed(c) > 110 && qGreen(c) < 40 && qBlue(c) < 40;
      }
    return n;
  };
  TMarelogChart chart;
  TSurface3DPlot* s = AddSurface(chart);
  const QImage peak = Picture(chart);
  EXPECT_GT(reds(peak), 50);
  EXPECT_NEAR(s->MaxValue(), 1.0, 1e-12);
  // The scale stands right of the box: red pixels in the right eighth of the picture.
  EXPECT_GT(reds(peak.copy(peak.width() * 7 / 8, 0, peak.width() / 8, peak.height())), 10);
  s->SetGrid(60, 36, QCPRange(0, 0.59), QCPRange(5, 355), std::vector<double>(60 * 36, 0.0));
  const QImage flat = Picture(chart);
  EXPECT_LT(reds(flat.copy(0, 0, flat.width() * 3 / 4, flat.height())), 5);
  // Non-finite values and a short grid never draw garbage: the short grid is dropped.
  std::vector<double> bad = PeakGrid(60, 36);
  bad[5] = std::nan("");
  bad[6] = INFINITY;
  s->SetGrid(60, 36, QCPRange(0, 0.59), QCPRange(5, 355), bad);
  EXPECT_TRUE(std::isfinite(s->MaxValue()));
  s->SetGrid(60, 36, QCPRange(0, 0.59), QCPRange(5, 355), std::vector<double>(10, 1.0));
  EXPECT_EQ(s->MaxValue(), 0.0);
  Picture(chart);
}

TEST(Surface3D, NiceTicks) {
  struct Case {
    double Lower, Upper;
    int Count;
    std::vector<double> Ticks;
  } cases[] = {
      {0, 0.35, 7, {0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35}},
      {0, 0.35, 6, {0, 0.1, 0.2, 0.3}},  // 0.05 would make 7 steps
      {0, 360, 4, {0, 100, 200, 300}},
      {0, 2.5, 5, {0, 0.5, 1, 1.5, 2, 2.5}},
      {-1, 1, 4, {-1, -0.5, 0, 0.5, 1}},
      {1, 1, 4, {}},
  };
  for (const Case& c : cases) {
    const std::vector<double> t = NiceTicks(QCPRange(c.Lower, c.Upper), c.Count);
    ASSERT_EQ(t.size(), c.Ticks.size()) << c.Lower << " " << c.Upper;
    for (std::size_t k = 0; k < t.size(); ++k) EXPECT_NEAR(t[k], c.Ticks[k], 1e-12);
  }
}

}  // namespace
