/*
 * Reads and writes one calculator's options as text under "group/name" keys of a QSettings object
 * the store owns; without that object reads find nothing and writes are dropped.
 */
#include "tools/forms/wave_calc_settings_store.h"

#include "datafiles/forms/data_file_host.h"

TCalculatorSettingsStore::TCalculatorSettingsStore(std::unique_ptr<QSettings> Settings,
                                                   std::string Group)
    : settings_(std::move(Settings)), group_(std::move(Group)) {}

std::optional<std::string> TCalculatorSettingsStore::Read(const std::string& name) {
  const QString key = QString::fromStdString(group_ + "/" + name);
  if (!settings_ || !settings_->contains(key)) return std::nullopt;
  const QVariant v = settings_->value(key);
  // An INI file yields a list for unquoted text with commas; the control character keeps such a
  // value distinct from a missing one, which is nullopt.
  if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList ||
      !v.canConvert<QString>())
    return std::string("\x01");
  return v.toString().toStdString();
}

void TCalculatorSettingsStore::Write(const std::string& name, const std::string& text) {
  if (!settings_) return;
  settings_->setValue(QString::fromStdString(group_ + "/" + name), QString::fromStdString(text));
}

std::unique_ptr<TCalculatorSettingsStore> OpenCalculatorSettings(const std::string& Group) {
  return std::make_unique<TCalculatorSettingsStore>(HostOpenSettings(), Group);
}
