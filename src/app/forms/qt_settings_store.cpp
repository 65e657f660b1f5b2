#include "app/forms/qt_settings_store.h"

#include <QMetaType>
#include <QStringList>
#include <charconv>
#include <mutex>

namespace {
std::mutex gPathMutex;
QString gSettingsFile;
}  // namespace

void SetProgramSettingsFile(const QString& fileName) {
  std::lock_guard lock(gPathMutex);
  gSettingsFile = fileName;
}

std::unique_ptr<QSettings> OpenProgramSettings() {
  QString file;
  {
    std::lock_guard lock(gPathMutex);
    file = gSettingsFile;
  }
  if (!file.isEmpty()) return std::make_unique<QSettings>(file, QSettings::IniFormat);
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Marelog3",
                                     "Marelog3");
}

QString TQtSettingsStore::Key(const std::string& group, const std::string& name) const {
  const QString n = QString::fromStdString(name);
  return group.empty() ? n : QString::fromStdString(group) + "/" + n;
}

TStoredValue TQtSettingsStore::Read(const std::string& group, const std::string& name) {
  const QString key = Key(group, name);
  if (!FSettings.contains(key)) return TStoredValue::Missing();
  const QVariant v = FSettings.value(key);
  switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
      return TStoredValue::OfText(v.toString().toStdString());
    case QMetaType::QStringList: {
      // A text holding commas, written by hand without quotes, comes back as a list.
      return TStoredValue::OfText(v.toStringList().join(", ").toStdString());
    }
    default:
      return TStoredValue::OfOther();
  }
}

void TQtSettingsStore::WriteText(const std::string& group, const std::string& name,
                                 const std::string& value) {
  FSettings.setValue(Key(group, name), QString::fromStdString(value));
}

void TQtSettingsStore::WriteInteger(const std::string& group, const std::string& name,
                                    std::int32_t value) {
  FSettings.setValue(Key(group, name), QString::number(value));
}

void TQtSettingsStore::WriteBool(const std::string& group, const std::string& name, bool value) {
  FSettings.setValue(Key(group, name), value ? QString("1") : QString("0"));
}

void TQtSettingsStore::WriteFloat(const std::string& group, const std::string& name, double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  FSettings.setValue(Key(group, name),
                     QString::fromLatin1(buffer, ec == std::errc() ? int(end - buffer) : 0));
}
