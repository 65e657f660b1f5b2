#pragma once
// The options of one calculator in the program's settings file: one group, one value per name.
#include <QSettings>
#include <memory>
#include <string>

#include "analysis/shared/options_store.h"

class TCalculatorSettingsStore : public TOptionsStore {
 public:
  TCalculatorSettingsStore(std::unique_ptr<QSettings> Settings, std::string Group);
  // A value of another kind (a list) reads as a text no number parses.
  std::optional<std::string> Read(const std::string& name) override;
  void Write(const std::string& name, const std::string& text) override;

 private:
  std::unique_ptr<QSettings> settings_;
  std::string group_;
};

// The store over the program's settings (the data-file host's settings hook).
std::unique_ptr<TCalculatorSettingsStore> OpenCalculatorSettings(const std::string& Group);
