#pragma once
// The option values of the settings group "PressureToElevation" in the program's settings file.
#include <QSettings>
#include <memory>

#include "processing/pressure_run.h"

class TPressureSettingsStore : public TOptionsStore {
 public:
  explicit TPressureSettingsStore(std::unique_ptr<QSettings> Settings);
  std::optional<std::string> Read(const std::string& name) override;
  void Write(const std::string& name, const std::string& text) override;
  void Sync() { settings_->sync(); }

 private:
  std::unique_ptr<QSettings> settings_;
};

// The store of the program's settings file; null when no settings file is open.
std::unique_ptr<TPressureSettingsStore> OpenPressureSettings();
