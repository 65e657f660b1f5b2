#include "app/forms/theme_icons.h"

#include <QDir>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QStringList>
#include <QTransform>

namespace {
constexpr const char* kFallbackTheme = "Adwaita";
}

void UseDesktopIconTheme() {
  // Platforms without a desktop theme plug-in search only the built-in resources: add the
  // system's icon folders (XDG data folders), where the themes are installed.
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& data :
       QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    const QString icons = QDir(data).filePath("icons");
    if (!paths.contains(icons) && QDir(icons).exists()) paths << icons;
  }
  if (paths != QIcon::themeSearchPaths()) QIcon::setThemeSearchPaths(paths);
  QIcon::setFallbackThemeName(kFallbackTheme);
  const QString current = QIcon::themeName();
  if (current.isEmpty() || current == "hicolor") QIcon::setThemeName(kFallbackTheme);
}

QIcon ThemeIcon(const QString& name) {
  if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  const QString symbolic = name + "-symbolic";
  if (QIcon::hasThemeIcon(symbolic)) return QIcon::fromTheme(symbolic);
  return {};
}

namespace {
// Draws the turned icon at the size asked for when it is first shown, instead of rendering every
// size of it (for a scalable theme icon, each a rendering of the drawing) at start.
class TQuarterTurnedIconEngine : public QIconEngine {
 public:
  explicit TQuarterTurnedIconEngine(QIcon icon) : FIcon(std::move(icon)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const QPixmap upright = FIcon.pixmap(size.transposed(), mode, state);
    return upright.isNull() ? upright : upright.transformed(QTransform().rotate(90));
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return FIcon.actualSize(size.transposed(), mode, state).transposed();
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    QList<QSize> sizes = FIcon.availableSizes(mode, state);
    for (QSize& s : sizes) s.transpose();
    return sizes;
  }
  QIconEngine* clone() const override { return new TQuarterTurnedIconEngine(FIcon); }
  QString key() const override { return QStringLiteral("TQuarterTurnedIconEngine"); }

 private:
  QIcon FIcon;
};
}  // namespace

QIcon QuarterTurnedIcon(const QIcon& icon) {
  if (icon.isNull()) return {};
  return QIcon(new TQuarterTurnedIconEngine(icon));
}
