/*
 * Maps each option name to a "group/name" key in a QSettings object that the store owns. Read and
 * Write build the key the same way, so stores with different groups can share one file. Sync
 * passes pending writes on to the file.
 */
#include "analysis/shared/forms/settings_group_store.h"

#include "datafiles/forms/data_file_host.h"

TSettingsGroupStore::TSettingsGroupStore(std::unique_ptr<QSettings> Settings, std::string Group)
    : settings_(std::move(Settings)), group_(std::move(Group)) {}

QString TSettingsGroupStore::Key(const std::string& name) const {
  return QString::fromStdString(group_ + "/" + name);
}

std::optional<std::string> TSettingsGroupStore::Read(const std::string& name) {
  const QString key = Key(name);
  // An absent name gives nullopt, which differs from a name stored with an empty text.
  if (!settings_ || !settings_->contains(key)) return std::nullopt;
  const QVariant v = settings_->value(key);
  // Lists are tested by type first, because canConvert accepts a QStringList as convertible to
  // QString.
  if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList ||
      !v.canConvert<QString>())
    return std::string("\x01");
  return v.toString().toStdString();
}

void TSettingsGroupStore::Write(const std::string& name, const std::string& text) {
  if (!settings_) return;
  settings_->setValue(Key(name), QString::fromStdString(text));
}

void TSettingsGroupStore::Sync() {
  if (settings_) settings_->sync();
}

std::unique_ptr<TSettingsGroupStore> OpenSettingsGroup(const std::string& Group) {
  return std::make_unique<TSettingsGroupStore>(HostOpenSettings(), Group);
}
