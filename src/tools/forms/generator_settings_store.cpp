/*
 * Keeps the generator's options as texts under one group of the program's settings; without a
 * settings object a read finds nothing and a write does nothing.
 */
#include "tools/forms/generator_settings_store.h"

#include "datafiles/forms/data_file_host.h"

TGeneratorSettingsStore::TGeneratorSettingsStore(std::unique_ptr<QSettings> Settings)
    : settings_(std::move(Settings)) {}

// A missing key and a value of the wrong kind come back differently: nullopt for the first, a
// single control character for the second, which the reader cannot take for an option value.
std::optional<std::string> TGeneratorSettingsStore::Read(const std::string& name) {
  const QString key =
      QString(kGenerateTimeSeriesSettingsGroup) + "/" + QString::fromStdString(name);
  if (!settings_ || !settings_->contains(key)) return std::nullopt;
  const QVariant v = settings_->value(key);
  // A list or other non-scalar value is of another kind: the reader keeps the default.
  if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList ||
      !v.canConvert<QString>())
    return std::string("\x01");
  return v.toString().toStdString();
}

void TGeneratorSettingsStore::Write(const std::string& name, const std::string& text) {
  if (!settings_) return;
  settings_->setValue(QString(kGenerateTimeSeriesSettingsGroup) + "/" + QString::fromStdString(name),
                      QString::fromStdString(text));
}

std::unique_ptr<TGeneratorSettingsStore> OpenGeneratorSettings() {
  return std::make_unique<TGeneratorSettingsStore>(HostOpenSettings());
}
