#include "app/forms/theme_icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

// An icon whose left half is red and right half blue comes back with red on top, blue below
// (a quarter turn clockwise), at every size asked for, and disabled like the upright one.
TEST(ThemeIcons, TheQuarterTurnedIconTurnsClockwiseAtEverySize) {
  QPixmap upright(32, 32);
  upright.fill(Qt::blue);
  {
    QPainter p(&upright);
    p.fillRect(0, 0, 16, 32, Qt::red);
  }
  const QIcon turned = QuarterTurnedIcon(QIcon(upright));
  ASSERT_FALSE(turned.isNull());
  for (const int size : {16, 24, 32}) {
    SCOPED_TRACE(size);
    const QImage image = turned.pixmap(size, size).toImage();
    ASSERT_EQ(image.width(), size);
    ASSERT_EQ(image.height(), size);
    EXPECT_EQ(QColor(image.pixel(size / 2, 1)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(size / 2, size - 2)), QColor(Qt::blue));
    EXPECT_EQ(QColor(image.pixel(1, size / 4)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(size - 2, 3 * size / 4)), QColor(Qt::blue));
  }
  const QImage disabled = turned.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
  EXPECT_NE(QColor(disabled.pixel(16, 1)), QColor(Qt::red));
  EXPECT_TRUE(QuarterTurnedIcon(QIcon()).isNull());
}

}  // namespace
