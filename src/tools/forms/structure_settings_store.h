#pragma once
// The settings of one calculator in the program's settings file: group Group, one value per name.
// A value of another kind (a list) reads as a text no number parses, so its default is taken.
#include <QSettings>
#include <memory>
#include <string>

#include "analysis/shared/options_store.h"

class TGroupSettingsStore : public TOptionsStore {
 public:
  TGroupSettingsStore(std::unique_ptr<QSettings> Settings, std::string Group);
  std::optional<std::string> Read(const std::string& name) override;
  void Write(const std::string& name, const std::string& text) override;

 private:
  std::unique_ptr<QSettings> settings_;
  std::string group_;
};

std::unique_ptr<TOptionsStore> OpenGroupSettings(const std::string& Group);
