#pragma once
// The advanced options of the generator in the program's settings file, group
// "GenerateTimeSeries", one value per field name.
#include <QSettings>
#include <memory>

#include "analysis/shared/options_store.h"
#include "tools/generator_model.h"

class TGeneratorSettingsStore : public TOptionsStore {
 public:
  explicit TGeneratorSettingsStore(std::unique_ptr<QSettings> Settings);
  std::optional<std::string> Read(const std::string& name) override;
  void Write(const std::string& name, const std::string& text) override;

 private:
  std::unique_ptr<QSettings> settings_;
};

// The store over the program's settings (the data-file host's settings hook).
std::unique_ptr<TGeneratorSettingsStore> OpenGeneratorSettings();
