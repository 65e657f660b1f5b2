#include "app/forms/theme_icons.h"

#include <QDir>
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

QIcon QuarterTurnedIcon(const QIcon& icon) {
  if (icon.isNull()) return {};
  QIcon turned;
  for (const int size : {16, 22, 24, 32, 48}) {
    const QPixmap pixmap = icon.pixmap(size, size);
    if (!pixmap.isNull()) turned.addPixmap(pixmap.transformed(QTransform().rotate(90)));
  }
  return turned;
}
