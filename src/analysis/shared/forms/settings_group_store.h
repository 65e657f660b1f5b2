#pragma once
// The values of one settings group in the program's settings file, one text per name. A value of
// another kind (a list) reads as a text no option parses, so the reader keeps its default.
#include <QSettings>
#include <memory>
#include <string>

#include "analysis/shared/options_store.h"

class TSettingsGroupStore : public TOptionsStore {
 public:
  // A null Settings reads nothing and writes nowhere.
  TSettingsGroupStore(std::unique_ptr<QSettings> Settings, std::string Group);
  std::optional<std::string> Read(const std::string& name) override;
  void Write(const std::string& name, const std::string& text) override;
  void Sync();

 private:
  QString Key(const std::string& name) const;
  std::unique_ptr<QSettings> settings_;
  std::string group_;
};

// The store of group Group over the program's settings (the data-file host's settings hook).
std::unique_ptr<TSettingsGroupStore> OpenSettingsGroup(const std::string& Group);
