#pragma once
// Icons of the menus and tool bars: the desktop's icons by their freedesktop names, with the
// Adwaita theme (installed with the program's dependencies) where the desktop has none.
#include <QIcon>

// Makes the icon lookup fall back to Adwaita, and use it outright when no desktop theme is set.
void UseDesktopIconTheme();

// The theme icon of a freedesktop name, or its "-symbolic" form (themes such as Adwaita hold only
// those); a null icon when neither exists, so that no unrelated symbol stands in for it.
QIcon ThemeIcon(const QString& name);

// The icon turned by a quarter turn clockwise (a theme holds panes side by side, not stacked).
QIcon QuarterTurnedIcon(const QIcon& icon);
