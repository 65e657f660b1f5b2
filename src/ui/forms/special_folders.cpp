/*
 * Maps four shell folder numbers to Qt's standard locations and returns the writable path with
 * native separators; any other number gives an empty string.
 */
#include "ui/forms/special_folders.h"

#include <QDir>
#include <QStandardPaths>

std::string GetSpecialFolderPath(int CSIDL) {
  QStandardPaths::StandardLocation location;
  switch (CSIDL) {
    case CSIDL_PERSONAL:
      location = QStandardPaths::DocumentsLocation;
      break;
    case CSIDL_DESKTOPDIRECTORY:
      location = QStandardPaths::DesktopLocation;
      break;
    case CSIDL_APPDATA:
      location = QStandardPaths::GenericConfigLocation;
      break;
    case CSIDL_LOCAL_APPDATA:
      location = QStandardPaths::GenericDataLocation;
      break;
    default:
      return {};
  }
  QString path = QStandardPaths::writableLocation(location);
  if (path.isEmpty()) return {};
  path = QDir::toNativeSeparators(path);
  // A root such as "/" already ends with the separator and must not get a second.
  if (!path.endsWith(QDir::separator())) path += QDir::separator();
  return path.toStdString();
}
