/*
 * Keeps option texts in a QSettings object the store owns, under keys made of the group name, a
 * slash and the option name.
 */
#include "processing/forms/pressure_settings_store.h"

#include "datafiles/forms/data_file_host.h"

TPressureSettingsStore::TPressureSettingsStore(std::unique_ptr<QSettings> Settings)
    : settings_(std::move(Settings)) {}

std::optional<std::string> TPressureSettingsStore::Read(const std::string& name) {
  const QString key = QString(kPressureSettingsGroup) + "/" + QString::fromStdString(name);
  // An absent key gives nullopt, which a stored empty text does not.
  if (!settings_->contains(key)) return std::nullopt;
  const QVariant v = settings_->value(key);
  // A list or other non-scalar value is of another kind: the caller takes the default.
  if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList ||
      !v.canConvert<QString>())
    return std::string("\x01");
  return v.toString().toStdString();
}

void TPressureSettingsStore::Write(const std::string& name, const std::string& text) {
  settings_->setValue(QString(kPressureSettingsGroup) + "/" + QString::fromStdString(name),
                      QString::fromStdString(text));
}

std::unique_ptr<TPressureSettingsStore> OpenPressureSettings() {
  // With no settings object the caller gets null, so the result must be tested before use.
  std::unique_ptr<QSettings> s = HostOpenSettings();
  if (!s) return nullptr;
  return std::make_unique<TPressureSettingsStore>(std::move(s));
}
