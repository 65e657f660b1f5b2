#pragma once
// The option values of the settings group "Reflection" in the program's settings file.
#include <QSettings>
#include <memory>

#include "analysis/reflection/reflection_options.h"

class TReflectionSettingsStore : public TOptionsStore {
 public:
  explicit TReflectionSettingsStore(std::unique_ptr<QSettings> Settings);
  std::optional<std::string> Read(const std::string& name) override;
  void Write(const std::string& name, const std::string& text) override;
  void Sync() { settings_->sync(); }

 private:
  std::unique_ptr<QSettings> settings_;
};

// The store of the program's settings file (HostOpenSettings).
std::unique_ptr<TReflectionSettingsStore> OpenReflectionSettings();
